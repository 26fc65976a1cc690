// The game's segment and line geometry: a point against a segment (distance,
// squared distance, projection), the closest approach of two segments by an
// interval search, a ray against a sphere; the even-odd polygon test and the
// n-th nearest instance. Further results go into variables of self (res_...).
#include <cmath>

#include "game/Game_Runtime.h"

using namespace game;

VLS_FUNCTION(vls_Script_point_dist_3d);
VLS_FUNCTION(vls_Script_dot);
VLS_FUNCTION(vls_Script_sqrt_);

namespace {
// A length read from res_line_length that still holds the "not given" mark -1.
bool IsUnsetLength(const GValue& length) { return length.IsNumber() && GameCode_Equal(length, GValue(-1)); }

// res_proj_dot clamped to 0..res_line_length by the built-in when the flag is above 0.5.
void ClampProjection(CInstance* self, CInstance* other, const GValue& flag)
{
    if (GameCode_True(flag))
        GameCode_Set(self, VAR_res_proj_dot,
                     GameCode_Call(self, other, BFN_clamp, GameCode_Get(self, VAR_res_proj_dot), 0,
                                   GameCode_Get(self, VAR_res_line_length)));
}

// The point of segment A at fraction t, each coordinate by the built-in lerp.
Point PointAt(CInstance* self, CInstance* other, RValue** args, const GValue& t)
{
    Point p;
    p.x = Lerp(GameCode_Arg(args, 0), GameCode_Arg(args, 3), t);
    p.y = Lerp(GameCode_Arg(args, 1), GameCode_Arg(args, 4), t);
    p.z = Lerp(GameCode_Arg(args, 2), GameCode_Arg(args, 5), t);
    return p;
}
} // namespace

// The squared distance from P to its projection on segment A-B (clamped to the
// segment when the flag is above 0.5); an eleventh argument is the segment's
// length when the caller holds it.
VLS_FUNCTION(vls_Script_point_line_distance_3d_squared)
{
    GameScript script("vls_Script_point_line_distance_3d_squared", result);
    const GValue px = GameCode_Arg(args, 0), py = GameCode_Arg(args, 1), pz = GameCode_Arg(args, 2);
    const GValue ax = GameCode_Arg(args, 3), ay = GameCode_Arg(args, 4), az = GameCode_Arg(args, 5);
    GameCode_Set(self, VAR_res_line_length, GValue(-1));
    if (argc > 10) GameCode_Set(self, VAR_res_line_length, GameCode_Arg(args, 10));
    GValue dx = GameCode_Arg(args, 6) - ax, dy = GameCode_Arg(args, 7) - ay, dz = GameCode_Arg(args, 8) - az;
    if (IsUnsetLength(GameCode_Get(self, VAR_res_line_length)))
        GameCode_Set(self, VAR_res_line_length,
                     GameCode_CallScript(vls_Script_point_dist_3d, self, other, 0, 0, 0, dx, dy, dz));
    const GValue length = GameCode_Get(self, VAR_res_line_length);
    dx = dx / length;
    dy = dy / length;
    dz = dz / length;
    GameCode_Set(self, VAR_res_proj_dot, ((px - ax) * dx + (py - ay) * dy) + (pz - az) * dz);
    ClampProjection(self, other, GameCode_Arg(args, 9));
    const GValue dot = GameCode_Get(self, VAR_res_proj_dot);
    GameCode_Set(self, VAR_res_proj_x, ax + dot * dx);
    GameCode_Set(self, VAR_res_proj_y, ay + dot * dy);
    GameCode_Set(self, VAR_res_proj_z, az + dot * dz);
    const GValue ex = GameCode_Get(self, VAR_res_proj_x) - px;
    const GValue ey = GameCode_Get(self, VAR_res_proj_y) - py;
    const GValue ez = GameCode_Get(self, VAR_res_proj_z) - pz;
    script.Return((ex * ex + ey * ey) + ez * ez);
    return result;
}

// The single-precision distance from P to its projection on segment A-B.
VLS_FUNCTION(vls_Script_point_line_distance_3d)
{
    GameScript script("vls_Script_point_line_distance_3d", result);
    const GValue px = GameCode_Arg(args, 0), py = GameCode_Arg(args, 1), pz = GameCode_Arg(args, 2);
    const GValue ax = GameCode_Arg(args, 3), ay = GameCode_Arg(args, 4), az = GameCode_Arg(args, 5);
    GValue dx = GameCode_Arg(args, 6) - ax, dy = GameCode_Arg(args, 7) - ay, dz = GameCode_Arg(args, 8) - az;
    GameCode_Set(self, VAR_res_line_length,
                 GameCode_CallScript(vls_Script_point_dist_3d, self, other, 0, 0, 0, dx, dy, dz));
    const GValue length = GameCode_Get(self, VAR_res_line_length);
    dx = dx / length;
    dy = dy / length;
    dz = dz / length;
    GameCode_Set(self, VAR_res_proj_dot,
                 GameCode_CallScript(vls_Script_dot, self, other, px - ax, py - ay, pz - az, dx, dy, dz));
    ClampProjection(self, other, GameCode_Arg(args, 9));
    const GValue dot = GameCode_Get(self, VAR_res_proj_dot);
    GameCode_Set(self, VAR_res_proj_x, ax + dot * dx);
    GameCode_Set(self, VAR_res_proj_y, ay + dot * dy);
    GameCode_Set(self, VAR_res_proj_z, az + dot * dz);
    script.Return(GameCode_CallScript(vls_Script_point_dist_3d, self, other, px, py, pz,
                                      GameCode_Get(self, VAR_res_proj_x), GameCode_Get(self, VAR_res_proj_y),
                                      GameCode_Get(self, VAR_res_proj_z)));
    return result;
}

// The two-dimensional squared script; res_proj_z is left alone. An eighth
// argument is the segment's length.
VLS_FUNCTION(vls_Script_point_line_distance_2d_squared)
{
    GameScript script("vls_Script_point_line_distance_2d_squared", result);
    const GValue px = GameCode_Arg(args, 0), py = GameCode_Arg(args, 1);
    const GValue ax = GameCode_Arg(args, 2), ay = GameCode_Arg(args, 3);
    GameCode_Set(self, VAR_res_line_length, GValue(-1));
    if (argc > 7) GameCode_Set(self, VAR_res_line_length, GameCode_Arg(args, 7));
    GValue dx = GameCode_Arg(args, 4) - ax, dy = GameCode_Arg(args, 5) - ay;
    if (IsUnsetLength(GameCode_Get(self, VAR_res_line_length)))
        GameCode_Set(self, VAR_res_line_length, Dist(self, other, 0, 0, dx, dy));
    const GValue length = GameCode_Get(self, VAR_res_line_length);
    dx = dx / length;
    dy = dy / length;
    GameCode_Set(self, VAR_res_proj_dot, (px - ax) * dx + (py - ay) * dy);
    ClampProjection(self, other, GameCode_Arg(args, 6));
    const GValue dot = GameCode_Get(self, VAR_res_proj_dot);
    GameCode_Set(self, VAR_res_proj_x, ax + dot * dx);
    GameCode_Set(self, VAR_res_proj_y, ay + dot * dy);
    const GValue ex = GameCode_Get(self, VAR_res_proj_x) - px;
    const GValue ey = GameCode_Get(self, VAR_res_proj_y) - py;
    script.Return(ex * ex + ey * ey);
    return result;
}

// The projection's position along segment A-B as a fraction (0 at A, 1 at B).
VLS_FUNCTION(vls_Script_point_line_projection_3d)
{
    GameScript script("vls_Script_point_line_projection_3d", result);
    const GValue px = GameCode_Arg(args, 0), py = GameCode_Arg(args, 1), pz = GameCode_Arg(args, 2);
    const GValue ax = GameCode_Arg(args, 3), ay = GameCode_Arg(args, 4), az = GameCode_Arg(args, 5);
    const GValue bx = GameCode_Arg(args, 6), by = GameCode_Arg(args, 7), bz = GameCode_Arg(args, 8);
    GValue dx = bx - ax, dy = by - ay, dz = bz - az;
    GameCode_Set(self, VAR_res_line_length,
                 GameCode_CallScript(vls_Script_point_dist_3d, self, other, 0, 0, 0, dx, dy, dz));
    const GValue length = GameCode_Get(self, VAR_res_line_length);
    dx = dx / length;
    dy = dy / length;
    dz = dz / length;
    GameCode_Set(self, VAR_res_proj_dot, ((px - ax) * dx + (py - ay) * dy) + (pz - az) * dz);
    ClampProjection(self, other, GameCode_Arg(args, 9));
    script.Return(GameCode_Get(self, VAR_res_proj_dot) /
                  GameCode_CallScript(vls_Script_point_dist_3d, self, other, ax, ay, az, bx, by, bz));
    return result;
}

// The squared distance between segments A and B as an interval search along A
// finds it (n halving steps); res_a_t is the fraction along A it settles on,
// and the point-segment results on self belong to that point.
VLS_FUNCTION(vls_Script_line_line_distance_3d_squared)
{
    GameScript script("vls_Script_line_line_distance_3d_squared", result);
    const GValue b1x = GameCode_Arg(args, 6), b1y = GameCode_Arg(args, 7), b1z = GameCode_Arg(args, 8);
    const GValue b2x = GameCode_Arg(args, 9), b2y = GameCode_Arg(args, 10), b2z = GameCode_Arg(args, 11);
    auto distanceAt = [&](const GValue& t) {
        const Point p = PointAt(self, other, args, t);
        return GameCode_CallScript(vls_Script_point_line_distance_3d_squared, self, other, p.x, p.y, p.z, b1x, b1y,
                                   b1z, b2x, b2y, b2z, 1);
    };
    GValue lo = GValue(0), hi = GValue(1);
    GValue best = distanceAt(GValue(0.5));
    const int32_t steps = GameCode_Arg(args, 12).Int32();
    for (int32_t k = 0; k < steps; ++k) {
        const GValue d = distanceAt(Lerp(lo, hi, 0.75));
        if (GameCode_Less(d, best)) {
            lo = Lerp(lo, hi, 0.5);
            best = d;
        } else {
            best = distanceAt(Lerp(lo, hi, 0.25));
            hi = Lerp(lo, hi, 0.5);
        }
    }
    GameCode_Set(self, VAR_res_a_t, Lerp(lo, hi, 0.5));
    script.Return(best);
    return result;
}

// 1 when the ray from A through B (and beyond) meets the sphere at a distance
// not below 0: t0, t1, t and the hit point on self.
VLS_FUNCTION(vls_Script_sphere_line_collision)
{
    GameScript script("vls_Script_sphere_line_collision", result);
    const GValue ax = GameCode_Arg(args, 4), ay = GameCode_Arg(args, 5), az = GameCode_Arg(args, 6);
    const GValue bx = GameCode_Arg(args, 7), by = GameCode_Arg(args, 8), bz = GameCode_Arg(args, 9);
    GValue dx = bx - ax, dy = by - ay, dz = bz - az;
    const GValue length = GameCode_CallScript(vls_Script_point_dist_3d, self, other, ax, ay, az, bx, by, bz);
    dx = dx / length;
    dy = dy / length;
    dz = dz / length;
    const GValue ox = GameCode_Arg(args, 0) - ax, oy = GameCode_Arg(args, 1) - ay, oz = GameCode_Arg(args, 2) - az;
    const GValue r = GameCode_Arg(args, 3);
    const GValue rr = r * r;
    const GValue b = GameCode_CallScript(vls_Script_dot, self, other, ox, oy, oz, dx, dy, dz);
    const GValue c = GameCode_CallScript(vls_Script_dot, self, other, ox, oy, oz, ox, oy, oz) - b * b;
    // A ray of zero length gives a c that is no number: a miss, nothing written.
    if (std::isnan(c.Real()) || GameCode_Greater(c, rr)) {
        script.Return(GValue(0));
        return result;
    }
    const GValue q = GameCode_CallScript(vls_Script_sqrt_, self, other, rr - c);
    GameCode_Set(self, VAR_t0, b - q);
    GameCode_Set(self, VAR_t1, b + q);
    if (GameCode_Less(GameCode_Get(self, VAR_t0), GValue(0))) {
        GameCode_Set(self, VAR_t0, GameCode_Get(self, VAR_t1));
        if (GameCode_Less(GameCode_Get(self, VAR_t0), GValue(0))) {
            script.Return(GValue(0));
            return result;
        }
    }
    GameCode_Set(self, VAR_t, GameCode_Get(self, VAR_t0));
    const GValue t = GameCode_Get(self, VAR_t);
    GameCode_Set(self, VAR_hit_x, ax + dx * t);
    GameCode_Set(self, VAR_hit_y, ay + dy * t);
    GameCode_Set(self, VAR_hit_z, az + dz * t);
    script.Return(GValue(1));
    return result;
}

// 1 when (px, py) lies inside the polygon of corners (xs[k], ys[k]) by the
// even-odd rule with half-open edges (bottom and left sides inside).
VLS_FUNCTION(vls_Script_is_in_polygon)
{
    GameScript script("vls_Script_is_in_polygon", result);
    const GValue xs = GameCode_Arg(args, 0), ys = GameCode_Arg(args, 1);
    const GValue px = GameCode_Arg(args, 2), py = GameCode_Arg(args, 3);
    const int32_t n = GameCode_Call(self, other, BFN_array_length_1d, xs).Int32();
    GValue inside = GValue(0);
    for (int32_t i = 0, j = n - 1; i < n; j = i, ++i) {
        const GValue yi = GameCode_Element(ys, i), yj = GameCode_Element(ys, j);
        const bool straddles = (!GameCode_Greater(yi, py) && GameCode_Less(py, yj)) ||
                               (!GameCode_Greater(yj, py) && GameCode_Less(py, yi));
        if (!straddles) continue;
        const GValue xi = GameCode_Element(xs, i), xj = GameCode_Element(xs, j);
        const GValue xc = ((xj - xi) * (py - yi)) / (yj - yi) + xi;
        if (GameCode_Less(px, xc)) inside = GValue(GameCode_True(inside) ? 0 : 1);
    }
    script.Return(inside);
    return result;
}

// The id of the n-th nearest instance of obj to (x, y) by the distance to its
// bounding box (ties: the first visited first), or noone.
VLS_FUNCTION(vls_Script_instance_nth_nearest)
{
    GameScript script("vls_Script_instance_nth_nearest", result);
    const GValue x = GameCode_Arg(args, 0), y = GameCode_Arg(args, 1), obj = GameCode_Arg(args, 2);
    const GValue count = GameCode_Call(self, other, BFN_instance_number, obj);
    const GValue n = GameCode_Call(self, other, BFN_min, GameCode_Call(self, other, BFN_max, 1, GameCode_Arg(args, 3)),
                                   count);
    const GValue queue = GameCode_Call(self, other, BFN_ds_priority_create);
    GValue nearest = GValue(GAME_NOONE);
    for (GameWith with(self, other, obj.Int32()); with.Next();)
        GameCode_Call(self, other, BFN_ds_priority_add, queue, GValue(double(self->id)),
                      GameCode_Call(self, other, BFN_distance_to_point, x, y));
    const int32_t repeats = n.Int32();
    for (int32_t k = 0; k < repeats; ++k)
        nearest = GameCode_Call(self, other, BFN_ds_priority_delete_min, queue);
    GameCode_Call(self, other, BFN_ds_priority_destroy, queue);
    script.Return(nearest);
    return result;
}
