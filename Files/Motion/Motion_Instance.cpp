/*
 * Tests instances for collisions with points, rectangles, ellipses, lines and each other, and
 * moves the active instances of a room. A test brings the bounding box up to date, rejects on it,
 * and only then turns to the costlier mask or skeleton services. Boxes hold whole pixels with both
 * ends included, which is why the tests add 1 to the right and bottom. Movement works on the speed
 * fields and the path state, and a path step replaces the instance's own speed with a placement
 * along the path.
 */
#include "Files/Motion/Motion_Instance.h"

#include "Files/Code/Code_Value.h"

#include <algorithm>
#include <cmath>

#include "Files/Debug/Debug_Profiler.h"
#include "Files/Event/Event_Class.h"
#include "Files/Event/Event_Perform.h"
#include "Files/Motion/Motion_Mask.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Option/Option_Main.h"
#include "Files/Path/Path_Class.h"
#include "Files/Path/Path_Main.h"
#include "Files/Run/Run_Collision.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr float kPiFloat = 3.1415927f;

int32_t BoxRound(float value, bool truncate)
{
    // 2.7 gives 2 when truncated and 3 when rounded. In the default rounding mode halves go to the
    // even number, so 2.5 gives 2 and 3.5 gives 4.
    return Motion_BoxCoordinate(truncate ? double(value) : std::nearbyint(double(value)));
}

int32_t Nearest(float value) { return Motion_BoxCoordinate(std::nearbyint(double(value))); }

// The collision sprite's facts when it exists and has frames.
bool SpriteWithFrames(const CInstance* instance, CollisionSpriteInfo* info)
{
    return Motion_SpriteInfo(Motion_CollisionSprite(instance), info) && info->frames > 0;
}

MaskPlacement Placement(const CInstance* instance, bool round)
{
    MaskPlacement at;
    // The floor comes before the conversion so that an image index of -0.5 becomes -1 and not 0.
    // The box is taken as it stands, so it has to be refreshed before this call.
    at.image = Real_ToInt32Trunc(std::floor(double(instance->imageIndex)));
    at.bbox = instance->bbox;
    at.x = round ? float(Nearest(instance->x)) : instance->x;
    at.y = round ? float(Nearest(instance->y)) : instance->y;
    at.xscale = instance->imageXScale;
    at.yscale = instance->imageYScale;
    at.angle = instance->imageAngle;
    return at;
}

// An instance with a skeleton state takes its box from the skeleton when the
// skeleton gives one (its tests are then precise).
void SkeletonBox(CInstance* instance)
{
    int32_t box[4];
    if (instance->skeleton == nullptr || g_SkeletonCollision.box == nullptr || !g_SkeletonCollision.box(instance, box))
        return;
    int32_t old[4];
    std::copy(instance->bbox, instance->bbox + 4, old);
    std::copy(box, box + 4, instance->bbox);
    // Clearing the flag makes the Instance_RefreshBox that follows in the callers leave this box
    // alone; otherwise the sprite's box would replace it. When the skeleton gives no box the flag
    // is untouched and the sprite's box is used.
    instance->bboxDirty = 0;
    instance->preciseCollision = 1;
    Collision_UpdateInstance(instance, old);
}

// The common start of the shape tests: false for an instance marked for
// deletion; otherwise the box is brought up to date.
bool PrepareShapeTest(CInstance* instance)
{
    if (instance->markedForDeletion)
        return false;
    SkeletonBox(instance);
    Instance_RefreshBox(instance);
    return true;
}

// The precise stage of the rectangle, ellipse and line tests, once the box
// test held: true unless precise collision is asked for and the instance
// uses it, in which case the collision sprite needs frames and the skeleton's
// test (an instance with a skeleton state) or the installed service (a
// missing one answers true) decides.
template <class Service, class SkeletonTest, class... Args>
bool PreciseStage(CInstance* instance, bool precise, Service CollisionMaskServices::*service,
                  SkeletonTest SkeletonCollisionServices::*skeletonTest, Args... args)
{
    // preciseCollision is written along with the box, so PrepareShapeTest has to come first.
    // Leaving here also means that an instance whose sprite has no frames is still hit by its box
    // when precision is not asked for.
    if (!precise || instance->preciseCollision != 1)
        return true;
    CollisionSpriteInfo sprite;
    if (!SpriteWithFrames(instance, &sprite))
        return false;
    if (instance->skeleton != nullptr && g_SkeletonCollision.*skeletonTest != nullptr)
        return (g_SkeletonCollision.*skeletonTest)(instance, args...);
    const Service test = Motion_MaskServices().*service;
    return test == nullptr || test(Motion_CollisionSprite(instance), Placement(instance, true), args...);
}

bool BoxesOverlap(const CInstance* self, const CInstance* other)
{
    const int32_t* a = self->bbox;
    const int32_t* b = other->bbox;
    // Sharing a pixel counts, touching does not: 0 to 9 and 9 to 19 overlap (9 < 10), 0 to 9 and
    // 10 to 19 do not (10 < 10 fails).
    return b[0] < a[2] + 1 && a[0] < b[2] + 1 && b[1] < a[3] + 1 && a[1] < b[3] + 1;
}

// self has a skeleton state: both skeletons give their boxes, and the precise
// stage is self's skeleton against other's skeleton or collision sprite mask.
bool CollisionSkeleton(CInstance* self, CInstance* other, bool precise)
{
    SkeletonBox(self);
    SkeletonBox(other);
    Instance_RefreshBox(self);
    Instance_RefreshBox(other);
    if (!BoxesOverlap(self, other))
        return false;
    CollisionSpriteInfo otherSprite, selfSprite;
    if (!SpriteWithFrames(other, &otherSprite))
        return false;
    // self needs no frames, as its skeleton stands in for the mask; its own sprite just supplies
    // the precise flag.
    const bool selfPrecise = Motion_SpriteInfo(self->spriteIndex, &selfSprite) && selfSprite.precise;
    if (!precise || (!selfPrecise && !otherSprite.precise))
        return true;
    // The service pointers are called without a null test. Collision_Instance comes here only
    // after Motion_SkeletonServicesConnected has answered true, and a new caller has to do the
    // same.
    return other->skeleton != nullptr ? g_SkeletonCollision.skeletons(self, other)
                                      : g_SkeletonCollision.spriteMask(self, other);
}

// The box rejection of the rectangle, ellipse and line tests: true when the
// shape's extent misses the box.
bool MissesBox(const CInstance* instance, float x1, float y1, float x2, float y2)
{
    const int32_t* b = instance->bbox;
    // For a box from 0 to 9, a shape starting at 10 misses and one starting at 9.5 does not; one
    // ending exactly at 0 still touches. The corners may come in any order.
    return float(b[2] + 1) <= std::min(x1, x2) || float(b[0]) > std::max(x1, x2) || float(b[3] + 1) <= std::min(y1, y2) ||
           float(b[1]) > std::max(y1, y2);
}

} // namespace

int32_t Motion_BoxCoordinate(double value)
{
    // The limit is 2^30 - 1, so the sum or difference of two box coordinates, as
    // Ellipse_ContainsPoint forms them, still fits 32 bits. NaN is sorted out first because a
    // clamp does not bring it into range.
    constexpr double kLimit = 1073741823.0;
    return Real_ToInt32Trunc(std::isnan(value) ? -kLimit : std::clamp(value, -kLimit, kLimit));
}

bool Motion_BoxTruncates() { return g_GameOptions.collisionTree && !g_GameOptions.boundingBoxMode; }

void Compute_BoundingBox(CInstance* instance, bool updateTracking)
{
    ProfileEngineMark mark(PROFILE_MARK_COMPUTE_BOUNDING_BOX);
    int32_t old[4];
    // Kept because Collision_UpdateInstance is given the former box along with the changed
    // instance.
    std::copy(instance->bbox, instance->bbox + 4, old);
    int32_t* box = instance->bbox;
    CollisionSpriteInfo sprite;
    if (!Motion_SpriteInfo(Motion_CollisionSprite(instance), &sprite)) {
        // Without a collision sprite the box is the single pixel at the position, and precise
        // tests are off.
        box[0] = box[2] = Motion_BoxCoordinate(instance->x);
        box[1] = box[3] = Motion_BoxCoordinate(instance->y);
        instance->preciseCollision = 0;
    } else {
        const bool truncate = Motion_BoxTruncates();
        const float l = float(sprite.bbox[0]), t = float(sprite.bbox[1]);
        const float r = float(sprite.bbox[2]), b = float(sprite.bbox[3]);
        const float ox = float(sprite.xorigin), oy = float(sprite.yorigin);
        const float sx = instance->imageXScale, sy = instance->imageYScale;
        const float x = instance->x, y = instance->y;
        if (instance->imageAngle == 0) {
            // Sprite box 0 to 31, origin 16, scale 1 and x 100 give left 84, then right 32 + 84 =
            // 116, stored as 115. Measuring the right edge from the rounded left keeps the width
            // steady while x moves by fractions.
            box[0] = BoxRound((l - ox) * sx + x, truncate);
            box[2] = BoxRound((r - l + 1) * sx + float(box[0]), truncate);
            // A negative scale mirrors the edges: at scale -1 the example gives 116 and 84. The
            // swap has to precede the subtraction below, which turns the larger edge into the last
            // included pixel.
            if (box[2] < box[0])
                std::swap(box[0], box[2]);
            box[1] = BoxRound((t - oy) * sy + y, truncate);
            box[3] = BoxRound((b - t + 1) * sy + float(box[1]), truncate);
            if (box[3] < box[1])
                std::swap(box[1], box[3]);
            box[2] -= 1;
            box[3] -= 1;
        } else {
            const float theta = instance->imageAngle * kPiFloat / 180.0f;
            const float c = std::cos(theta), s = std::sin(theta);
            // The box edges relative to the origin, scaled but not yet turned. A negative scale
            // needs no swap, since the minima and maxima below take the edges in either order.
            const float x0 = (std::min(l, r) - ox) * sx, x1 = (std::max(l, r) - ox + 1) * sx;
            const float y0 = (std::min(t, b) - oy) * sy, y1 = (std::max(t, b) - oy + 1) * sy;
            // A corner turns to (c * x + s * y, c * y - s * x), and as x and y vary independently,
            // the extremes of the two products can be added. At 90 degrees, a 32 by 16 box with
            // its origin and position at 0 comes out as 0 to 15 across and -32 to -1 down.
            box[0] = BoxRound(x + std::min(c * x0, c * x1) + std::min(s * y0, s * y1), truncate);
            box[2] = BoxRound(x + std::max(c * x0, c * x1) + std::max(s * y0, s * y1), truncate) - 1;
            box[1] = BoxRound(y + std::min(c * y0, c * y1) - std::max(s * x0, s * x1), truncate);
            box[3] = BoxRound(y + std::max(c * y0, c * y1) - std::min(s * x0, s * x1), truncate) - 1;
        }
        instance->preciseCollision = sprite.precise ? 1 : 0;
    }
    instance->bboxDirty = 0;
    if (updateTracking)
        Collision_UpdateInstance(instance, old);
}

void Instance_RefreshBox(CInstance* instance)
{
    if (instance->bboxDirty)
        Compute_BoundingBox(instance, true);
}

bool Instance_CollisionPoint(CInstance* instance, float px, float py, bool precise)
{
    if (!PrepareShapeTest(instance))
        return false;
    const int32_t* b = instance->bbox;
    if (px >= float(b[2] + 1) || px < float(b[0]) || py >= float(b[3] + 1) || py < float(b[1]))
        return false;
    CollisionSpriteInfo sprite;
    // Unlike the other shape tests, this one needs frames even when precision is not asked for,
    // and it goes by the sprite's precise flag instead of the instance's.
    if (!SpriteWithFrames(instance, &sprite))
        return false;
    if (!precise || !sprite.precise)
        return true;
    if (instance->skeleton != nullptr && g_SkeletonCollision.point != nullptr)
        return g_SkeletonCollision.point(instance, px, py);
    const auto& services = Motion_MaskServices();
    // With no service installed, the box result stands.
    return services.point == nullptr ||
           services.point(Motion_CollisionSprite(instance), Placement(instance, true), px, py);
}

bool Instance_CollisionRectangle(CInstance* instance, float x1, float y1, float x2, float y2, bool precise)
{
    // PrepareShapeTest must be evaluated first, because MissesBox reads the box it refreshes.
    if (!PrepareShapeTest(instance) || MissesBox(instance, x1, y1, x2, y2))
        return false;
    return PreciseStage(instance, precise, &CollisionMaskServices::rectangle, &SkeletonCollisionServices::rectangle, Nearest(std::min(x1, x2)),
                        Nearest(std::min(y1, y2)), Nearest(std::max(x1, x2)), Nearest(std::max(y1, y2)));
}

bool Ellipse_ContainsPoint(const int32_t box[4], int32_t x, int32_t y)
{
    // For 0 to 10 both ways the centre and the half sizes are 5: (0, 5) gives exactly 1 and is
    // inside, (0, 0) gives 2 and is outside. A side shorter than 2 halves to 0, and the division
    // then gives NaN or infinity, so no point is inside.
    const int32_t cx = (box[0] + box[2]) / 2, cy = (box[1] + box[3]) / 2;
    const int32_t hx = (box[2] - box[0]) / 2, hy = (box[3] - box[1]) / 2;
    const double dx = double(x - cx) / double(hx), dy = double(y - cy) / double(hy);
    return dx * dx + dy * dy <= 1.0;
}

bool Instance_CollisionEllipse(CInstance* instance, float x1, float y1, float x2, float y2, bool precise)
{
    if (!PrepareShapeTest(instance) || MissesBox(instance, x1, y1, x2, y2))
        return false;
    // An ellipse that rounds to no width or height has no half axis to divide by, so it is tested
    // as a rectangle.
    if (Nearest(x1) == Nearest(x2) || Nearest(y1) == Nearest(y2))
        return Instance_CollisionRectangle(instance, x1, y1, x2, y2, precise);
    const int32_t e[4] = {Nearest(std::min(x1, x2)), Nearest(std::min(y1, y2)), Nearest(std::max(x1, x2)),
                          Nearest(std::max(y1, y2))};
    const int32_t* b = instance->bbox;
    const double cx = (double(e[0]) + e[2]) / 2, cy = (double(e[1]) + e[3]) / 2;
    // When the centre is off the box both across and down, the nearest point of the box is a
    // corner, so an ellipse that holds no corner cannot reach it. Ellipse 0 to 10 against box 9 to
    // 20, both ways: corner (9, 9) gives 0.64 + 0.64 = 1.28, a miss.
    if ((cx < b[0] || cx > b[2]) && (cy < b[1] || cy > b[3])) {
        if (!Ellipse_ContainsPoint(e, b[0], b[1]) && !Ellipse_ContainsPoint(e, b[0], b[3]) &&
            !Ellipse_ContainsPoint(e, b[2], b[1]) && !Ellipse_ContainsPoint(e, b[2], b[3]))
            return false;
    }
    return PreciseStage(instance, precise, &CollisionMaskServices::ellipse, &SkeletonCollisionServices::ellipse, e[0], e[1], e[2], e[3]);
}

bool Instance_CollisionLine(CInstance* instance, float x1, float y1, float x2, float y2, bool precise)
{
    if (!PrepareShapeTest(instance) || MissesBox(instance, x1, y1, x2, y2))
        return false;
    // The ends are swapped as pairs, so the clipping below can take the first one as the left end.
    if (x2 < x1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const int32_t* b = instance->bbox;
    const float left = float(b[0]), right = float(b[2] + 1);
    if (x1 < left) {
        // Cuts the line at the left edge: from (0, 0) to (20, 10) with left at 10, the first end
        // becomes (10, 5). The divisor is above 0 because MissesBox has ruled out lines that end
        // before the left edge.
        y1 += (left - x1) * (y2 - y1) / (x2 - x1);
        x1 = left;
    }
    if (x2 > right) {
        y2 += (right - x2) * (y2 - y1) / (x2 - x1);
        x2 = right;
    }
    const float top = float(b[1]), bottom = float(b[3] + 1);
    // What is left spans only the box's width, so it misses just when both ends lie above the box
    // or both below. The precise test receives this clipped line.
    if ((y1 < top && y2 < top) || (y1 >= bottom && y2 >= bottom))
        return false;
    return PreciseStage(instance, precise, &CollisionMaskServices::line, &SkeletonCollisionServices::line, x1, y1, x2, y2);
}

bool Collision_Instance(CInstance* self, CInstance* other, bool precise)
{
    ProfileEngineMark mark(PROFILE_MARK_COLLISION_INSTANCE);
    if (other == self || self->markedForDeletion || other->markedForDeletion)
        return false;
    // The instance with a skeleton is passed first, as CollisionSkeleton expects, so the two may
    // change places.
    if (Motion_SkeletonServicesConnected()) {
        if (self->skeleton != nullptr)
            return CollisionSkeleton(self, other, precise);
        if (other->skeleton != nullptr)
            return CollisionSkeleton(other, self, precise);
    }
    Instance_RefreshBox(self);
    Instance_RefreshBox(other);
    if (!BoxesOverlap(self, other))
        return false;
    CollisionSpriteInfo selfSprite, otherSprite;
    // Two instances need frames even for a plain box test, unlike the rectangle and line tests.
    if (!SpriteWithFrames(self, &selfSprite) || !SpriteWithFrames(other, &otherSprite))
        return false;
    if (!precise || (!selfSprite.precise && !otherSprite.precise))
        return true;
    const auto& services = Motion_MaskServices();
    if (services.instances == nullptr)
        return true;
    // Masks are compared at whole-pixel positions without the collision tree and at the exact
    // positions with it.
    const bool round = !g_GameOptions.collisionTree;
    return services.instances(Motion_CollisionSprite(self), Placement(self, round), Motion_CollisionSprite(other),
                              Placement(other, round));
}

// --- Motion -------------------------------------------------------------------------------

void Instance_AddMotion(CInstance* instance, float direction, float amount)
{
    const double theta = double(direction) * kPi / 180.0;
    instance->hspeed = float(double(instance->hspeed) + std::cos(theta) * amount);
    // Subtracted because y grows downwards: direction 90 lowers vspeed and so moves the instance
    // up.
    instance->vspeed = float(double(instance->vspeed) - std::sin(theta) * amount);
    instance->ComputeDirectionSpeed();
}

void Instance_ApplyFrictionGravity(CInstance* instance)
{
    const float f = instance->friction;
    if (f != 0) {
        const float s = instance->speed;
        // Friction pulls the speed towards 0 from either side: with friction 1, 3 becomes 2 and -3
        // becomes -2. From 0.5 it would give -0.5, so a change of sign stops the instance instead
        // of reversing it. One at rest stays at rest.
        const float n = s > 0 ? s - f : s + f;
        if ((s > 0 && n < 0) || (s < 0 && n > 0)) {
            instance->speed = 0;
            instance->ComputeHVSpeed();
        } else if (s != 0 && n != s) {
            instance->speed = n;
            instance->ComputeHVSpeed();
        }
    }
    // Added after friction, so this step's pull is not slowed until the next step.
    if (instance->gravity != 0)
        Instance_AddMotion(instance, instance->gravityDirection, instance->gravity);
}

void Instance_StartPath(CInstance* instance, int32_t path, float speed, float scale, float orientation, bool relative,
                        int32_t endAction)
{
    instance->pathIndex = path;
    if (path < 0)
        return;
    CPath* p = Path_Get(path);
    // Instance_AdvancePath divides by the length, so a path without length is refused and the
    // instance is left on no path.
    if (p == nullptr || p->GetLength() <= 0 || scale < 0) {
        instance->pathIndex = -1;
        return;
    }
    instance->pathSpeed = speed;
    // A negative speed runs the path backwards, from its end.
    instance->pathPosition = instance->pathPositionPrevious = speed >= 0 ? 0.0f : 1.0f;
    instance->pathScale = scale;
    instance->pathOrientation = orientation;
    instance->pathEndAction = endAction;
    if (relative) {
        instance->pathXStart = instance->x;
        instance->pathYStart = instance->y;
    } else {
        const float at = speed >= 0 ? 0.0f : 1.0f;
        instance->SetPosition(p->GetX(at), p->GetY(at));
        // The start is taken from position 0 even when running backwards, because
        // Instance_AdvancePath measures its offsets from there.
        instance->pathXStart = p->GetX(0);
        instance->pathYStart = p->GetY(0);
    }
}

bool Instance_AdvancePath(CInstance* instance)
{
    if (instance->pathIndex < 0)
        return false;
    CPath* path = Path_Get(instance->pathIndex);
    if (path == nullptr || path->GetLength() <= 0)
        return false;
    const double theta = double(instance->pathOrientation) * kPi / 180.0;
    const float sinT = float(std::sin(theta)), cosT = float(std::cos(theta));
    const float scale = instance->pathScale;
    float px, py, pointSpeed;
    path->GetPosition(instance->pathPosition, &px, &py, &pointSpeed);
    // The point's speed is a percentage: speed 5 at 100 percent on a path of length 200 advances
    // 0.025. At scale 2 the path is twice as long, so the same speed covers half that fraction.
    instance->pathPosition += instance->pathSpeed * (pointSpeed / (scale * 100.0f)) / path->GetLength();

    bool ended = false;
    // A reference, so the end actions below change the instance's position and the placement
    // further down sees it.
    float& position = instance->pathPosition;
    if (position >= 1 || position <= 0) {
        ended = instance->pathSpeed != 0;
        switch (instance->pathEndAction) {
        case 1: // restart
            // The overshoot is kept: 1.02 becomes 0.02 and -0.02 becomes 0.98.
            position = position < 0 ? position + 1 : position - 1;
            break;
        case 2: { // continue from the end
            // The way from the path's first point to its last, turned and scaled like the path.
            // Shifting the start by it makes the next round begin where this one ended.
            const float dx = path->GetX(1) - path->GetX(0), dy = path->GetY(1) - path->GetY(0);
            const float e = (sinT * dy + cosT * dx) * scale;
            const float d = (cosT * dy - sinT * dx) * scale;
            if (position < 0) {
                instance->pathXStart -= e;
                instance->pathYStart -= d;
                position += 1;
            } else {
                instance->pathXStart += e;
                instance->pathYStart += d;
                position -= 1;
            }
            break;
        }
        case 3: // reverse
            if (position < 0) {
                position = -position;
                instance->pathSpeed = std::fabs(instance->pathSpeed);
            } else {
                // Mirrors the overshoot at the end: 1.02 becomes 0.98, and the speed turns
                // negative.
                position = 2 - position;
                instance->pathSpeed = -std::fabs(instance->pathSpeed);
            }
            break;
        case 0: // stop
            if (instance->pathSpeed < 0) {
                position = 0;
                instance->pathIndex = -1;
            } else if (instance->pathSpeed > 0) {
                position = 1;
                instance->pathIndex = -1;
            }
            break;
        // An unknown end action stops at the end of the path, whatever the direction.
        default:
            position = 1;
            instance->pathIndex = -1;
            break;
        }
    }

    // The offset from the path's first point is scaled, turned by the orientation and added to the
    // stored start. This also runs when the path has just ended, so the instance lands on the
    // final point.
    const float rx = path->GetX(position) - path->GetX(0), ry = path->GetY(position) - path->GetY(0);
    const float nx = (sinT * ry + cosT * rx) * scale + instance->pathXStart;
    const float ny = (cosT * ry - sinT * rx) * scale + instance->pathYStart;
    instance->SetHSpeed(nx - instance->x);
    instance->SetVSpeed(ny - instance->y);
    // The step was set as a speed above; it is cleared again so that Room_MoveInstances does not
    // add it a second time.
    if (instance->speed != 0) {
        instance->speed = 0;
        instance->ComputeHVSpeed();
    }
    instance->SetPosition(nx, ny);
    return ended;
}

void Room_MoveInstances(uint64_t dispatchSerial)
{
    RoomInstances* room = Instance_RoomLists();
    if (room == nullptr)
        return;
    for (CInstance* instance = room->active.head; instance != nullptr;) {
        // Read before the path event runs, since the event may change the instance's place in the
        // list.
        CInstance* next = instance->next;
        Instance_ApplyFrictionGravity(instance);
        // Instance_AdvancePath stands first so that it runs for each instance; those created after
        // the given serial move but get no end-of-path event.
        if (Instance_AdvancePath(instance) && instance->createSerial <= dispatchSerial)
            PerformInstanceEvent(instance, instance, ev_other, 8);
        // Comes after the event, so a speed set there already counts in this step.
        instance->SetPosition(instance->x + instance->hspeed, instance->y + instance->vspeed);
        instance = next;
    }
}
