/*
 * Moves instances under collision tests, and plans walks whose places become the points of a path.
 * The contact, outside and bounce functions ask FreeAt about solid instances or all of them and
 * move the instance directly. The path functions walk the instance itself with the step functions,
 * record each place, and rely on SavedPlace to put position and direction back on every return.
 * Potential steps and paths share g_PotentialSettings, so a change there alters every later one.
 */
#include "Files/Run/Run_Motion.h"

#include <cmath>

#include "Files/Base/Random.h"
#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_Math.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Motion/Motion_Instance.h"
#include "Files/Motion/Motion_Mask.h"
#include "Files/Path/Path_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_CollisionQuery.h"

namespace {

// nearest(v): halves go to the even integer.
int32_t Nearest(double value) { return Real_ToInt32Trunc(std::nearbyint(value)); }

bool SpriteExists(int32_t sprite)
{
    CollisionSpriteInfo info;
    return Motion_SpriteInfo(sprite, &info);
}

// A draw in [low, high) (the span's sign ignored, as the generator does).
double DrawBetween(int32_t low, int32_t high)
{
    // Taken in 64 bits because the span can pass the int32_t range: from -2000000000 to 2000000000
    // it is 4000000000, which is cut to INT32_MAX. The lower bound is -INT32_MAX, whose sign can
    // be dropped without overflow.
    const int64_t span = int64_t(high) - low;
    const int32_t bounded = span > INT32_MAX ? INT32_MAX : span < -INT32_MAX ? -INT32_MAX : int32_t(span);
    return double(low) + Random_Int(bounded);
}

constexpr float kPi = 3.1415927f;

bool FreeAt(CInstance* instance, float x, float y, bool solidOnly)
{
    return solidOnly ? Motion_PlaceFree(instance, x, y) : Motion_PlaceEmpty(instance, x, y);
}

// Halves go to the even integer: 2.5 gives 2 steps, 3.5 gives 4, and 0.4 gives none.
int32_t StepCount(float maxDistance)
{
    return maxDistance <= 0 ? 1000 : Real_ToInt32Trunc(std::nearbyint(static_cast<double>(maxDistance)));
}

struct UnitStep {
    float dx, dy;
};

// The sine is negated because y grows downwards: 90 degrees gives about (0, -1), a step up the
// room.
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
    // The loop tests only places ahead, so without this an overlapping instance could walk on as
    // if it had started free.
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
    // The place is tested before each step but not after the last: when the steps run out the
    // instance stays where it got to, free or not.
    for (int32_t n = 0; n < steps && !FreeAt(instance, instance->x, instance->y, solidOnly); ++n)
        instance->SetPosition(instance->x + step.dx, instance->y + step.dy);
}

void Motion_MoveBounce(CInstance* instance, bool advanced, bool solidOnly)
{
    const bool freeHere = FreeAt(instance, instance->x, instance->y, solidOnly);
    if (!freeHere)
        instance->SetPosition(instance->xprevious, instance->yprevious);
    if (advanced) {
        // Rounded to whole tens, halves to the even one: 47 becomes 50 and 45 becomes 40.
        const float base = static_cast<float>(std::nearbyint(instance->direction / 10.0f) * 10.0);
        const auto freeAhead = [&](float direction) {
            const UnitStep step = StepOf(direction);
            return FreeAt(instance, instance->x + instance->speed * step.dx, instance->y + instance->speed * step.dy,
                          solidOnly);
        };
        // The last direction tried on each side, and whether its first try was free.
        const auto probe = [&](float sign, bool* firstFree) {
            float tried = base;
            // Tries 10 to 350 degrees away from base and not base itself; when none is free, the
            // result is the one 350 away.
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
        // Nothing was hit, so the direction stays. After an overlap the same two free neighbours
        // turn the instance round instead: with base 40, 30 + 50 + 180 - 40 is 220.
        if (clockwiseFree && counterFree && freeHere)
            return;
        // The first free directions on both sides lie along the surface, and this mirrors base in
        // it. Rising at 40 under a flat ceiling that blocks 10 to 170, g is 0 and h is 180, so the
        // new direction is 320.
        instance->SetDirection(g + h + 180.0f - base);
        return;
    }
    const float hspeed = instance->hspeed, vspeed = instance->vspeed;
    const bool horizontalFree = FreeAt(instance, instance->x + hspeed, instance->y, solidOnly);
    const bool verticalFree = FreeAt(instance, instance->x, instance->y + vspeed, solidOnly);
    const bool diagonalFree = FreeAt(instance, instance->x + hspeed, instance->y + vspeed, solidOnly);
    // Each axis alone is free but the diagonal is not, as at an outer corner, so both components
    // are turned back.
    const bool both = horizontalFree && verticalFree && !diagonalFree;
    if (!horizontalFree || both)
        instance->SetHSpeed(-hspeed);
    if (!verticalFree || both)
        instance->SetVSpeed(-vspeed);
}

// --- Motion planning ---------------------------------------------------------------------

PotentialSettings g_PotentialSettings;

namespace {

constexpr int32_t kTargetAll = -3;

// Position and direction, put back when the walk of a path ends.
class SavedPlace {
public:
    explicit SavedPlace(CInstance* instance)
        : m_instance(instance), m_x(instance->x), m_y(instance->y), m_direction(instance->direction)
    {
    }
    ~SavedPlace()
    {
        m_instance->SetPosition(m_x, m_y);
        m_instance->SetDirection(m_direction);
    }
    SavedPlace(const SavedPlace&) = delete;
    SavedPlace& operator=(const SavedPlace&) = delete;

private:
    CInstance* m_instance;
    float m_x, m_y, m_direction;
};

void StartPath(CPath* path, float x, float y)
{
    path->Clear();
    path->SetKind(0);
    path->SetClosed(false);
    path->AddPoint(x, y, 100);
}

float DistanceTo(const CInstance* instance, float x, float y)
{
    const float dx = x - instance->x, dy = y - instance->y;
    return std::sqrt(dx * dx + dy * dy);
}

// An angle brought into [0, 360) (far-off values in one step).
float Turned(float degrees)
{
    degrees = std::fmod(degrees, 360.0f);
    return degrees < 0 ? degrees + 360.0f : degrees;
}

bool PotentialTryDirection(float a, CInstance* instance, float stepSize, int32_t target, bool checkAll)
{
    a = Turned(a);
    // The shorter way round counts: from 350 to 10 the plain difference is 340, which becomes 20
    // and passes a maxRotation of 30.
    float difference = std::fabs(a - Turned(instance->direction));
    if (difference > 180)
        difference = 360 - difference;
    if (difference > g_PotentialSettings.maxRotation)
        return false;
    const UnitStep step = StepOf(a);
    // With ahead 3 and a step of 4, the place 12 units on must be free as well as the place 4
    // units on; what lies between is not tested.
    const float ahead = g_PotentialSettings.ahead * stepSize;
    if (!Motion_IsFree(instance, instance->x + ahead * step.dx, instance->y + ahead * step.dy, target, checkAll))
        return false;
    const float x = instance->x + stepSize * step.dx, y = instance->y + stepSize * step.dy;
    if (!Motion_IsFree(instance, x, y, target, checkAll))
        return false;
    instance->SetDirection(a);
    instance->SetPosition(x, y);
    return true;
}

} // namespace

bool Motion_IsFree(CInstance* instance, float x, float y, int32_t target, bool checkAll)
{
    if (target == kTargetAll)
        return checkAll ? Motion_PlaceEmpty(instance, x, y) : Motion_PlaceFree(instance, x, y);
    return !Motion_PlaceMeeting(instance, target, x, y);
}

bool Motion_LinearStep(CInstance* instance, float xgoal, float ygoal, float stepSize, int32_t target, bool checkAll)
{
    if (instance->x == xgoal && instance->y == ygoal)
        return true;
    const float distance = DistanceTo(instance, xgoal, ygoal);
    const bool reached = stepSize >= distance;
    const float x = reached ? xgoal : instance->x + (xgoal - instance->x) * stepSize / distance;
    const float y = reached ? ygoal : instance->y + (ygoal - instance->y) * stepSize / distance;
    if (Motion_IsFree(instance, x, y, target, checkAll)) {
        // The direction is worked out from the old position, so it has to be set before the move.
        instance->SetDirection(Math_PointDirection(instance->x, instance->y, x, y));
        instance->SetPosition(x, y);
    }
    return reached;
}

bool Motion_LinearPath(CInstance* instance, CPath* path, float xgoal, float ygoal, float stepSize, int32_t target,
                       bool checkAll)
{
    // Written as a negated comparison so that NaN is refused too. A negative step would lead away
    // from the goal and the walk would not end by reaching it.
    if (path == nullptr || !(stepSize > 0))
        return false;
    SavedPlace saved(instance);
    StartPath(path, instance->x, instance->y);
    for (;;) {
        const float x = instance->x, y = instance->y;
        if (Motion_LinearStep(instance, xgoal, ygoal, stepSize, target, checkAll)) {
            path->AddPoint(xgoal, ygoal, 100);
            return true;
        }
        // A blocked step leaves the instance in place, and the next would be the same one again,
        // so the walk gives up here.
        if (instance->x == x && instance->y == y)
            return false;
        path->AddPoint(instance->x, instance->y, 100);
    }
}

bool Motion_PotentialStep(CInstance* instance, float xgoal, float ygoal, float stepSize, int32_t target, bool checkAll)
{
    if (instance->x == xgoal && instance->y == ygoal)
        return true;
    if (stepSize >= DistanceTo(instance, xgoal, ygoal)) {
        if (Motion_IsFree(instance, xgoal, ygoal, target, checkAll)) {
            instance->SetDirection(Math_PointDirection(instance->x, instance->y, xgoal, ygoal));
            instance->SetPosition(xgoal, ygoal);
        }
        return true;
    }
    const float goal = Math_PointDirection(instance->x, instance->y, xgoal, ygoal);
    // The goal's direction comes first, then 10, 20 and up to 170 degrees to either side with the
    // default rotationStep, the lower angle before the higher. The first one that passes is
    // already taken by PotentialTryDirection. A rotationStep above 0 is needed for the loop to
    // advance.
    for (float m = 0; m < 180; m += g_PotentialSettings.rotationStep)
        if (PotentialTryDirection(goal - m, instance, stepSize, target, checkAll) ||
            PotentialTryDirection(goal + m, instance, stepSize, target, checkAll))
            return false;
    // The turn moves the range of directions allowed by maxRotation, so the next step can try
    // others.
    if (g_PotentialSettings.onSpot)
        instance->SetDirection(instance->direction + g_PotentialSettings.maxRotation);
    return false;
}

bool Motion_PotentialPath(CInstance* instance, CPath* path, float xgoal, float ygoal, float stepSize, float factor,
                          int32_t target, bool checkAll)
{
    if (path == nullptr || !(factor >= 1) || !(stepSize > 0))
        return false;
    SavedPlace saved(instance);
    StartPath(path, instance->x, instance->y);
    // Fixed from the starting place: a goal 100 away with a factor of 4 allows a path of 400.
    const float limit = DistanceTo(instance, xgoal, ygoal) * factor;
    float lastLength = path->GetLength();
    int stalls = 0;
    while (!Motion_PotentialStep(instance, xgoal, ygoal, stepSize, target, checkAll)) {
        path->AddPoint(instance->x, instance->y, 100);
        const float length = path->GetLength();
        if (length > limit)
            return false;
        if (length == lastLength) {
            // A step that only turns on the spot adds no length, so up to 100 of them in a row are
            // allowed before the walk fails.
            if (++stalls > 100)
                return false;
        } else {
            stalls = 0;
        }
        lastLength = length;
    }
    path->AddPoint(xgoal, ygoal, 100);
    return true;
}

void Motion_MoveRandom(CInstance* instance, int32_t hsnap, int32_t vsnap, int tries)
{
    CRoom* room = Room_Current();
    if (room == nullptr)
        return;
    int32_t left = 0, right = room->width, top = 0, bottom = room->height;
    if (SpriteExists(instance->spriteIndex) || SpriteExists(instance->maskIndex)) {
        Instance_RefreshBox(instance);
        // The limits are for the instance's origin, not its box. With the box reaching 16 to
        // either side in a room 640 wide, left is 16 and right is 624.
        left = Nearest(double(instance->x) - instance->bbox[0]);
        right = Nearest(double(room->width) + instance->x - instance->bbox[2]);
        top = Nearest(double(instance->y) - instance->bbox[1]);
        bottom = Nearest(double(room->height) + instance->y - instance->bbox[3]);
    }
    for (int attempt = 0; attempt < tries; ++attempt) {
        // Both coordinates are drawn before any test, x first, so each attempt takes two draws
        // whatever its outcome.
        double x = DrawBetween(left, right);
        double y = DrawBetween(top, bottom);
        if (hsnap > 0)
            x = hsnap * std::floor(x / hsnap);
        if (vsnap > 0)
            y = vsnap * std::floor(y / vsnap);
        if (Motion_PlaceFree(instance, float(x), float(y))) {
            instance->SetPosition(float(x), float(y));
            return;
        }
    }
}

bool Motion_OnGrid(double coordinate, double snap)
{
    // The snap test comes first and keeps 0 out of the division. With a snap of 32, 64.0005 is on
    // the grid and 64.01 is not.
    return snap <= 0 || std::fabs(coordinate - std::nearbyint(coordinate / snap) * snap) < 0.001;
}
