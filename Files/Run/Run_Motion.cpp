#include "Files/Run/Run_Motion.h"

#include <cmath>

#include "Files/Code/Code_Value.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Run/Run_CollisionQuery.h"

namespace {

constexpr float kPi = 3.1415927f;

bool FreeAt(CInstance* instance, float x, float y, bool solidOnly)
{
    return solidOnly ? Motion_PlaceFree(instance, x, y) : Motion_PlaceEmpty(instance, x, y);
}

int32_t StepCount(float maxDistance)
{
    return maxDistance <= 0 ? 1000 : Real_ToInt32Trunc(std::nearbyint(static_cast<double>(maxDistance)));
}

struct UnitStep {
    float dx, dy;
};

UnitStep StepOf(float direction)
{
    const float radians = direction * kPi / 180.0f;
    return {std::cos(radians), -std::sin(radians)};
}

} // namespace

void Motion_MoveContact(CInstance* instance, float direction, float maxDistance, bool solidOnly)
{
    const int32_t steps = StepCount(maxDistance);
    const UnitStep step = StepOf(direction);
    if (!FreeAt(instance, instance->x, instance->y, solidOnly))
        return;
    for (int32_t n = 0; n < steps; ++n) {
        const float x = instance->x + step.dx, y = instance->y + step.dy;
        if (!FreeAt(instance, x, y, solidOnly))
            return;
        instance->SetPosition(x, y);
    }
}

void Motion_MoveOutside(CInstance* instance, float direction, float maxDistance, bool solidOnly)
{
    const int32_t steps = StepCount(maxDistance);
    const UnitStep step = StepOf(direction);
    for (int32_t n = 0; n < steps && !FreeAt(instance, instance->x, instance->y, solidOnly); ++n)
        instance->SetPosition(instance->x + step.dx, instance->y + step.dy);
}

void Motion_MoveBounce(CInstance* instance, bool advanced, bool solidOnly)
{
    const bool freeHere = FreeAt(instance, instance->x, instance->y, solidOnly);
    if (!freeHere)
        instance->SetPosition(instance->xprevious, instance->yprevious);
    if (advanced) {
        const float base = static_cast<float>(std::nearbyint(instance->direction / 10.0f) * 10.0);
        const auto freeAhead = [&](float direction) {
            const UnitStep step = StepOf(direction);
            return FreeAt(instance, instance->x + instance->speed * step.dx, instance->y + instance->speed * step.dy,
                          solidOnly);
        };
        // The last direction tried on each side, and whether its first try was free.
        const auto probe = [&](float sign, bool* firstFree) {
            float tried = base;
            for (int k = 1; k <= 35; ++k) {
                tried = base + sign * 10.0f * static_cast<float>(k);
                const bool free = freeAhead(tried);
                if (k == 1)
                    *firstFree = free;
                if (free)
                    break;
            }
            return tried;
        };
        bool clockwiseFree = false, counterFree = false;
        const float g = probe(-1.0f, &clockwiseFree);
        const float h = probe(1.0f, &counterFree);
        if (clockwiseFree && counterFree && freeHere)
            return;
        instance->SetDirection(g + h + 180.0f - base);
        return;
    }
    const float hspeed = instance->hspeed, vspeed = instance->vspeed;
    const bool horizontalFree = FreeAt(instance, instance->x + hspeed, instance->y, solidOnly);
    const bool verticalFree = FreeAt(instance, instance->x, instance->y + vspeed, solidOnly);
    const bool diagonalFree = FreeAt(instance, instance->x + hspeed, instance->y + vspeed, solidOnly);
    const bool both = horizontalFree && verticalFree && !diagonalFree;
    if (!horizontalFree || both)
        instance->SetHSpeed(-hspeed);
    if (!verticalFree || both)
        instance->SetVSpeed(-vspeed);
}
