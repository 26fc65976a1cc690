// Motion built-ins (all act on the calling instance) and the collision
// searches and shape tests.
#include <cmath>
#include <cstdint>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Function/Function_GameGroup.h"
#include "Files/Function/Function_Instance.h"
#include "Files/Motion/Motion_Geometry.h"
#include "Files/Motion/Motion_Instance.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_CollisionQuery.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_Motion.h"

namespace {

// One handler shape for the whole file, so that Function_Add can take each of them. A handler
// converts its arguments from args by position, without looking at argc, then passes the calling
// instance to a Motion_, Command_ or Instance_ routine, or works out the answer here. The macro
// starts at the return type, so a template line can stand before it.
#define HANDLER(name) void name(RValue& result, CInstance* self, CInstance* other, [[maybe_unused]] int argc, RValue* args)

// Reported by distance_to_object when there is nothing to measure to. It is also the ceiling of
// that search, which starts from this value and takes minimums, so an instance 2000000 away is
// reported as 1000000 too.
constexpr double kFar = 1000000.0;

// --- Place tests ------------------------------------------------------------------------

HANDLER(F_PlaceFree)
{
    const float x = OBGF(args, 0), y = OBGF(args, 1);
    // The && binds tighter than the ?:, so a null self gives 0, the same answer as an occupied
    // place.
    RValue_SetReal(&result, self != nullptr && Motion_PlaceFree(self, x, y) ? 1 : 0);
}

HANDLER(F_PlaceEmpty)
{
    const float x = OBGF(args, 0), y = OBGF(args, 1);
    RValue_SetReal(&result, self != nullptr && Motion_PlaceEmpty(self, x, y) ? 1 : 0);
}

HANDLER(F_PlaceMeeting)
{
    const float x = OBGF(args, 0), y = OBGF(args, 1);
    int32_t target = OBGI32(args, 2);
    // The self and other constants are replaced by real instance ids before the search. Without
    // such an instance the constant goes on unchanged.
    if (target == TARGET_SELF && self != nullptr)
        target = self->id;
    else if (target == TARGET_OTHER && other != nullptr)
        target = other->id;
    // A target of noone answers 0 without a search, and so does a null self.
    const bool meets = target != TARGET_NOONE && self != nullptr && Motion_PlaceMeeting(self, target, x, y);
    RValue_SetReal(&result, meets ? 1 : 0);
}

HANDLER(F_PlaceSnapped)
{
    const double hsnap = OBGR(args, 0), vsnap = OBGR(args, 1);
    // Both axes must lie on their own grid; an instance aligned in x alone gives 0.
    RValue_SetReal(&result, self != nullptr && Motion_OnGrid(self->x, hsnap) && Motion_OnGrid(self->y, vsnap) ? 1 : 0);
}

// --- Snapping and random placement -------------------------------------------------------

HANDLER(F_MoveRandom)
{
    // The snaps are read as whole numbers here, while move_snap takes fractional ones.
    const int32_t hsnap = OBGI32(args, 0), vsnap = OBGI32(args, 1);
    if (self != nullptr)
        Motion_MoveRandom(self, hsnap, vsnap, 100);
}

HANDLER(F_MoveSnap)
{
    const float h = OBGF(args, 0), v = OBGF(args, 1);
    if (self != nullptr)
        Command_MoveSnap(self, h, v);
}

HANDLER(F_MoveTowardsPoint)
{
    const float x = OBGF(args, 0), y = OBGF(args, 1), speed = OBGF(args, 2);
    if (self != nullptr)
        Command_MoveTowardsPoint(self, x, y, speed);
}

// --- Contact, outside, bounce ---------------------------------------------------------------

HANDLER(F_MoveContact)
{
    const float direction = OBGF(args, 0);
    if (self == nullptr)
        return;
    // The current position picks the movement. From a free place the instance advances until
    // contact, from an occupied one it is moved out of the overlap. Both calls get the same
    // direction, distance and solid-only flag.
    if (Motion_PlaceFree(self, self->x, self->y))
        Motion_MoveContact(self, direction, -1, true);
    else
        Motion_MoveOutside(self, direction, -1, true);
}

// The movement and the solid flag are fixed at registration, so four script names share this body:
// contact or outside, each against solid instances or against all. Move must keep exactly this
// signature.
template <void (*Move)(CInstance*, float, float, bool), bool SolidOnly>
HANDLER(F_MoveSteps)
{
    const float direction = OBGF(args, 0), maxDistance = OBGF(args, 1);
    if (self != nullptr)
        Move(self, direction, maxDistance, SolidOnly);
}

template <bool SolidOnly>
HANDLER(F_MoveBounce)
{
    const bool advanced = OBGB(args, 0);
    if (self != nullptr)
        Motion_MoveBounce(self, advanced, SolidOnly);
}

HANDLER(F_MoveWrap)
{
    const bool horizontal = OBGB(args, 0), vertical = OBGB(args, 1);
    // The margin is how far past the room edge an instance may go before it wraps; a position
    // exactly on that limit stays where it is.
    const float margin = OBGF(args, 2);
    CRoom* room = Room_Current();
    if (self == nullptr || room == nullptr)
        return;
    // A wrap shifts by size + 2 * margin, so the instance reappears as far inside the opposite
    // limit as it had overshot. With size 640 and margin 10, -15 becomes 645 and 655 becomes -5.
    // There is one shift per call: -700 becomes -40 and is still outside.
    const auto wrap = [margin](float c, float size) {
        if (c < -margin)
            c = size + c + 2 * margin;
        if (c > size + margin)
            c = c - size - 2 * margin;
        return c;
    };
    if (horizontal)
        self->SetPosition(wrap(self->x, float(room->width)), self->y);
    // This reads self->x again after the horizontal wrap has stored it, so wrapping on both axes
    // keeps the new x.
    if (vertical)
        self->SetPosition(self->x, wrap(self->y, float(room->height)));
}

// --- Motion and distances ---------------------------------------------------------------------

HANDLER(F_MotionSet)
{
    const float direction = OBGF(args, 0), speed = OBGF(args, 1);
    if (self == nullptr)
        return;
    self->SetDirection(direction);
    self->SetSpeed(speed);
}

HANDLER(F_MotionAdd)
{
    const float direction = OBGF(args, 0), speed = OBGF(args, 1);
    if (self != nullptr)
        Instance_AddMotion(self, direction, speed);
}

// The gap from a value to the span [low, high]: 0 inside.
double Gap(double value, double low, double high) { return value > high ? value - high : value < low ? value - low : 0; }

HANDLER(F_DistanceToPoint)
{
    const double x = OBGR(args, 0), y = OBGR(args, 1);
    if (self == nullptr)
        return;
    // The box is refreshed before its edges are read, so that the distance is not taken from an
    // outdated one.
    Instance_RefreshBox(self);
    // Gaps may be negative, which the squaring removes. For a box from 10 to 20 on both axes and
    // the point (23, 6), dx is 3 and dy is -4, so the distance is 5.
    const double dx = Gap(x, self->bbox[0], self->bbox[2]), dy = Gap(y, self->bbox[1], self->bbox[3]);
    RValue_SetReal(&result, std::sqrt(dx * dx + dy * dy));
}

// Box to box: the gaps between the nearer edges where the boxes do not overlap.
double Instance_DistanceToInstance(CInstance* self, CInstance* other)
{
    // The caller itself counts as far away. Otherwise a search that includes it would find
    // distance 0 and hide the real neighbours.
    if (other == nullptr || other == self || !Instance_IsLive(other))
        return kFar;
    Instance_RefreshBox(self);
    Instance_RefreshBox(other);
    // Edges are compared and subtracted as 64-bit integers. Spans 0 to 10 and 14 to 20 give 4;
    // spans that overlap or share an edge value give 0.
    const auto gap = [](int64_t lowA, int64_t highA, int64_t lowB, int64_t highB) -> int64_t {
        if (highA < lowB)
            return lowB - highA;
        if (highB < lowA)
            return lowA - highB;
        return 0;
    };
    const int64_t dx = gap(self->bbox[0], self->bbox[2], other->bbox[0], other->bbox[2]);
    const int64_t dy = gap(self->bbox[1], self->bbox[3], other->bbox[1], other->bbox[3]);
    // The root is rounded to single precision before it is returned as a double, whereas
    // distance_to_point keeps the full double.
    return static_cast<float>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
}

HANDLER(F_DistanceToObject)
{
    const int32_t target = OBGI32(args, 0);
    if (self == nullptr)
        return;
    // If the iterator yields no live instance other than the caller, this starting value is the
    // answer.
    double best = kFar;
    CInstanceIterator it;
    it.Init(target, self, other, false);
    for (CInstance* instance = it.Current(); instance != nullptr; instance = it.Next())
        if (Instance_IsLive(instance))
            best = std::fmin(best, Instance_DistanceToInstance(self, instance));
    RValue_SetReal(&result, best);
}

HANDLER(F_PathStart)
{
    const int32_t path = OBGI32(args, 0);
    const float speed = OBGF(args, 1);
    const int32_t endAction = OBGI32(args, 2);
    const bool absolute = OBGB(args, 3);
    // The script's flag means absolute while the routine is given its negation, so the flag has to
    // be inverted here and nowhere else.
    if (self != nullptr)
        Instance_StartPath(self, path, speed, 1, 0, !absolute, endAction);
}

HANDLER(F_PathEnd)
{
    // Ending a path goes through the same routine as starting one, with path -1 and speed 0. The
    // instance's own end action is handed back, so the call brings in no new one.
    if (self != nullptr)
        Instance_StartPath(self, -1, 0, 1, 0, true, self->pathEndAction);
}

// --- Collision searches -----------------------------------------------------------------------

HANDLER(F_CollisionPoint)
{
    const float x = OBGF(args, 0), y = OBGF(args, 1);
    const int32_t target = OBGI32(args, 2);
    const bool precise = OBGB(args, 3), notMe = OBGB(args, 4);
    Instance_SetIdResult(result, Command_CollisionPoint(self, x, y, target, precise, notMe));
}

// Rectangle, ellipse and line searches take the same seven arguments, so the search routine is a
// template parameter chosen at registration. The found instance is turned into the script's value
// by Instance_SetIdResult.
template <CInstance* (*Search)(CInstance*, float, float, float, float, int32_t, bool, bool)>
HANDLER(F_CollisionBox)
{
    const float x1 = OBGF(args, 0), y1 = OBGF(args, 1), x2 = OBGF(args, 2), y2 = OBGF(args, 3);
    const int32_t target = OBGI32(args, 4);
    const bool precise = OBGB(args, 5), notMe = OBGB(args, 6);
    Instance_SetIdResult(result, Search(self, x1, y1, x2, y2, target, precise, notMe));
}

HANDLER(F_CollisionCircle)
{
    const float x = OBGF(args, 0), y = OBGF(args, 1), radius = OBGF(args, 2);
    const int32_t target = OBGI32(args, 3);
    const bool precise = OBGB(args, 4), notMe = OBGB(args, 5);
    // A circle is searched as the ellipse in its bounding square: centre (50, 40) with radius 10
    // gives the box from (40, 30) to (60, 50).
    Instance_SetIdResult(result,
                Command_CollisionEllipse(self, x - radius, y - radius, x + radius, y + radius, target, precise, notMe));
}

// --- Shape tests (single precision) -------------------------------------------------------------

bool InRectangle(float px, float py, float x1, float y1, float x2, float y2)
{
    // The borders belong to the rectangle. The corners must come in ascending order, because with
    // x1 > x2 or y1 > y2 no point can pass.
    return x1 <= px && px <= x2 && y1 <= py && py <= y2;
}

HANDLER(F_PointInRectangle)
{
    const float px = OBGF(args, 0), py = OBGF(args, 1), x1 = OBGF(args, 2), y1 = OBGF(args, 3), x2 = OBGF(args, 4),
                y2 = OBGF(args, 5);
    RValue_SetReal(&result, InRectangle(px, py, x1, y1, x2, y2) ? 1 : 0);
}

HANDLER(F_PointInTriangle)
{
    // The order is the point first, then the three corners as x, y pairs.
    float v[8];
    for (int i = 0; i < 8; ++i)
        v[i] = OBGF(args, i);
    RValue_SetReal(&result, Triangle_ContainsPoint(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]));
}

HANDLER(F_PointInCircle)
{
    const float px = OBGF(args, 0), py = OBGF(args, 1), cx = OBGF(args, 2), cy = OBGF(args, 3), radius = OBGF(args, 4);
    const float dx = px - cx, dy = py - cy;
    // The rim counts as inside: an offset of (3, 4) has length 5, which passes for radius 5. A
    // negative radius contains nothing.
    RValue_SetReal(&result, radius >= std::sqrt(dx * dx + dy * dy) ? 1 : 0);
}

// Answers 1 when the first rectangle lies wholly in the second, 2 when they meet in some other way
// and 0 when they are apart. The order of the two matters: a source that surrounds the destination
// gives 2, not 1.
HANDLER(F_RectangleInRectangle)
{
    float v[8];
    for (int i = 0; i < 8; ++i)
        v[i] = OBGF(args, i);
    // Both rectangles are sorted into left, right, top and bottom first, because InRectangle and
    // the span tests below need low before high. Scripts may therefore pass opposite corners in
    // either order.
    const float sl = std::fmin(v[0], v[2]), sr = std::fmax(v[0], v[2]), st = std::fmin(v[1], v[3]),
                sb = std::fmax(v[1], v[3]);
    const float dl = std::fmin(v[4], v[6]), dr = std::fmax(v[4], v[6]), dt = std::fmin(v[5], v[7]),
                db = std::fmax(v[5], v[7]);
    const auto inDest = [&](float x, float y) { return InRectangle(x, y, dl, dt, dr, db); };
    const auto inSource = [&](float x, float y) { return InRectangle(x, y, sl, st, sr, sb); };
    // Each test adds 0 or 1. A count of 4 means full containment, since a rectangle holds
    // everything between its corners.
    const int sourceCorners = inDest(sl, st) + inDest(sr, st) + inDest(sl, sb) + inDest(sr, sb);
    if (sourceCorners == 4) {
        RValue_SetReal(&result, 1);
        return;
    }
    // Needed for a destination inside the source, as with 3 to 5 inside 0 to 10, where no source
    // corner lies in the destination.
    const bool destCorner = inSource(dl, dt) || inSource(dr, dt) || inSource(dl, db) || inSource(dr, db);
    const auto within = [](float v, float low, float high) { return low <= v && v <= high; };
    // A vertical edge of one within the other's horizontal span while a
    // horizontal edge of the other lies within the first one's vertical span.
    const auto crosses = [&](float l1, float r1, float t1, float b1, float l2, float r2, float t2, float b2) {
        return (within(l1, l2, r2) || within(r1, l2, r2)) && (within(t2, t1, b1) || within(b2, t1, b1));
    };
    // Catches a plus shape, where neither rectangle has a corner in the other. A source from (0,
    // 4) to (10, 6) and a destination from (4, 0) to (6, 10) meet this way and give 2. The second
    // call swaps the roles.
    const bool edges = crosses(dl, dr, dt, db, sl, sr, st, sb) || crosses(sl, sr, st, sb, dl, dr, dt, db);
    RValue_SetReal(&result, sourceCorners > 0 || destCorner || edges ? 2 : 0);
}

HANDLER(F_RectangleInTriangle)
{
    float v[10];
    for (int i = 0; i < 10; ++i)
        v[i] = OBGF(args, i);
    // The four corners are built from two opposite ones. Only their number inside the triangle
    // counts, so the order of the given corners does not matter.
    const float corners[4][2] = {{v[0], v[1]}, {v[2], v[1]}, {v[0], v[3]}, {v[2], v[3]}};
    int inside = 0;
    for (const auto& c : corners)
        inside += Triangle_ContainsPoint(c[0], c[1], v[4], v[5], v[6], v[7], v[8], v[9]);
    RValue_SetReal(&result, inside == 4 ? 1 : inside > 0 ? 2 : 0);
}

HANDLER(F_RectangleInCircle)
{
    float v[7];
    for (int i = 0; i < 7; ++i)
        v[i] = OBGF(args, i);
    const float sx1 = v[0], sy1 = v[1], sx2 = v[2], sy2 = v[3], cx = v[4], cy = v[5], radius = v[6];
    const float r2 = radius * radius;
    const auto distance2 = [&](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy); };
    // Clamping the centre to the rectangle gives the rectangle's point nearest to it, provided sx1
    // <= sx2 and sy1 <= sy2. For a rectangle from (0, 0) to (10, 10) and centre (13, 5) that is
    // (10, 5), at squared distance 9, so radius 4 touches it.
    const float nx = std::fmin(std::fmax(cx, sx1), sx2), ny = std::fmin(std::fmax(cy, sy1), sy2);
    if (distance2(nx, ny) > r2) {
        RValue_SetReal(&result, 0);
        return;
    }
    // A circle is convex, so four corners inside mean the whole rectangle is inside. Squared
    // distances are compared with the squared radius, which saves the roots.
    const bool all = distance2(sx1, sy1) <= r2 && distance2(sx2, sy1) <= r2 && distance2(sx1, sy2) <= r2 &&
                     distance2(sx2, sy2) <= r2;
    RValue_SetReal(&result, all ? 1 : 2);
}

} // namespace

// The number after each handler is its count of script arguments. It must cover the highest args
// index the handler reads, so change both together.
void Motion_RegisterFunctions()
{
    Function_Add("place_free", F_PlaceFree, 2, 1);
    Function_Add("place_empty", F_PlaceEmpty, 2, 1);
    Function_Add("place_meeting", F_PlaceMeeting, 3, 1);
    Function_Add("place_snapped", F_PlaceSnapped, 2, 1);
    Function_Add("move_random", F_MoveRandom, 2, 1);
    Function_Add("move_snap", F_MoveSnap, 2, 1);
    Function_Add("move_towards_point", F_MoveTowardsPoint, 3, 1);
    Function_Add("move_contact", F_MoveContact, 1, 1);
    Function_Add("move_contact_solid", F_MoveSteps<Motion_MoveContact, true>, 2, 1);
    Function_Add("move_contact_all", F_MoveSteps<Motion_MoveContact, false>, 2, 1);
    Function_Add("move_outside_solid", F_MoveSteps<Motion_MoveOutside, true>, 2, 1);
    Function_Add("move_outside_all", F_MoveSteps<Motion_MoveOutside, false>, 2, 1);
    // The plain name is the solid-only form, the same instantiation as move_bounce_solid.
    Function_Add("move_bounce", F_MoveBounce<true>, 1, 1);
    Function_Add("move_bounce_solid", F_MoveBounce<true>, 1, 1);
    Function_Add("move_bounce_all", F_MoveBounce<false>, 1, 1);
    Function_Add("move_wrap", F_MoveWrap, 3, 1);
    Function_Add("motion_set", F_MotionSet, 2, 1);
    Function_Add("motion_add", F_MotionAdd, 2, 1);
    Function_Add("distance_to_point", F_DistanceToPoint, 2, 1);
    Function_Add("distance_to_object", F_DistanceToObject, 1, 1);
    Function_Add("path_start", F_PathStart, 4, 1);
    Function_Add("path_end", F_PathEnd, 0, 1);
}

// The searches give an instance through Instance_SetIdResult, while the shape tests further down
// use just their numeric arguments and touch no instance.
void Collision_RegisterFunctions()
{
    Function_Add("collision_point", F_CollisionPoint, 5, 1);
    Function_Add("collision_rectangle", F_CollisionBox<Command_CollisionRectangle>, 7, 1);
    Function_Add("collision_circle", F_CollisionCircle, 6, 1);
    Function_Add("collision_ellipse", F_CollisionBox<Command_CollisionEllipse>, 7, 1);
    Function_Add("collision_line", F_CollisionBox<Command_CollisionLine>, 7, 1);
    Function_Add("point_in_rectangle", F_PointInRectangle, 6, 1);
    Function_Add("point_in_triangle", F_PointInTriangle, 8, 1);
    Function_Add("point_in_circle", F_PointInCircle, 5, 1);
    Function_Add("rectangle_in_rectangle", F_RectangleInRectangle, 8, 1);
    Function_Add("rectangle_in_triangle", F_RectangleInTriangle, 10, 1);
    Function_Add("rectangle_in_circle", F_RectangleInCircle, 7, 1);
}
