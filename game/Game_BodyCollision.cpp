// Collision responses: two balls, a capsule and a ball, two capsules (an
// overlap becomes speed shared by the masses and, along a capsule, between its
// two ends; the end step moves the bodies apart), a cylinder
// and a ball (the ball is moved out at once) and a cylinder and a capsule (the
// overlap becomes the capsule ends' horizontal speed). Callers choose the pairs.
//
// Guards, so that speeds and positions stay finite: a pair whose centres
// coincide (or a centre on the other's axis) has no direction and is left
// alone; a capsule whose ends coincide (in the plane, against a cylinder)
// counts as a ball (a circle) at its first end, and against another capsule
// (as b) takes the whole change at its first end; a total mass of 0 gives no response.
#include "game/Game_Bodies.h"

using namespace game;

VLS_FUNCTION(vls_Script_sqrt_);
VLS_FUNCTION(vls_Script_point_line_distance_3d_squared);
VLS_FUNCTION(vls_Script_point_line_distance_2d_squared);
VLS_FUNCTION(vls_Script_line_line_distance_3d_squared);
VLS_FUNCTION(vls_Script_point_dist_3d);

namespace {
GValue Radius(const GValue& i) { return GameCode_GetOn(i, VAR_radius); }
GValue Mass(const GValue& i) { return GameCode_GetOn(i, VAR_mass); }

// Whether |d| exceeds the limit: d > limit or -d > limit.
bool Apart(const GValue& d, const GValue& limit) { return GameCode_Greater(d, limit) || GameCode_Greater(-d, limit); }

// The capsule's interval on one axis against the other body's: false when they are apart.
bool BoxesMeet(CInstance* self, CInstance* other, const GValue& c, const GValue& e, const GValue& b,
               GValue (*axis)(const GValue&))
{
    const GValue rc = Radius(c), re = Radius(e), rb = Radius(b);
    const GValue low = GameCode_Call(self, other, BFN_min, axis(c) - rc, axis(e) - re);
    const GValue high = GameCode_Call(self, other, BFN_max, axis(c) + rc, axis(e) + re);
    return !GameCode_Less(high, axis(b) - rb) && !GameCode_Less(axis(b) + rb, low);
}

// A change of speed along the three axes.
struct Push {
    GValue x, y, z;
};
Push Times(const Push& p, const GValue& f) { return {p.x * f, p.y * f, p.z * f}; }
// Adds the push times f to the body's hspd, vspd and zspd.
void AddSpeed(const GValue& body, const Push& p, const GValue& f)
{
    game::AddOn(body, VAR_hspd, p.x * f);
    game::AddOn(body, VAR_vspd, p.y * f);
    game::AddOn(body, VAR_zspd, p.z * f);
}
} // namespace

VLS_FUNCTION(vls_Script_ball_ball_collision)
{
    GameScript script("vls_Script_ball_ball_collision", result);
    const GValue a = GameCode_Arg(args, 0), b = GameCode_Arg(args, 1);
    GameCode_Set(self, VAR_radii, Radius(a) + Radius(b));
    const GValue radii = GameCode_Get(self, VAR_radii);
    const GValue dx = XOn(a) - XOn(b);
    if (Apart(dx, radii)) return result;
    const GValue dy = YOn(a) - YOn(b);
    if (Apart(dy, radii)) return result;
    const GValue dz = ZOn(a) - ZOn(b);
    if (Apart(dz, radii)) return result;
    const GValue d2 = dx * dx + dy * dy + dz * dz;
    if (!GameCode_Less(d2, radii * radii)) return result;
    const GValue d = GameCode_CallScript(vls_Script_sqrt_, self, other, d2);
    if (d.Real() == 0) return result;
    GameCode_Set(self, VAR_diff, d - radii);
    const GValue diff = GameCode_Get(self, VAR_diff);
    const Push p = {(dx / d) * diff, (dy / d) * diff, (dz / d) * diff};
    const GValue massA = Mass(a), massB = Mass(b);
    const GValue sum = massB + massA;
    if (sum.Real() == 0) return result;
    const GValue k = GValue(1) / sum;
    const GValue shareA = massB * k, shareB = massA * k;
    AddSpeed(a, p, -shareA);
    AddSpeed(b, p, shareB);
    return result;
}

VLS_FUNCTION(vls_Script_capsule_ball_collision)
{
    GameScript script("vls_Script_capsule_ball_collision", result);
    const GValue c = GameCode_Arg(args, 0), b = GameCode_Arg(args, 1);
    const GValue e = GameCode_GetOn(c, VAR_ander);
    const GValue reach = Radius(b) + Radius(c);
    if (!BoxesMeet(self, other, c, e, b, XOn) || !BoxesMeet(self, other, c, e, b, YOn) ||
        !BoxesMeet(self, other, c, e, b, ZOn))
        return result;
    const GValue bx = XOn(b), by = YOn(b), bz = ZOn(b);
    GValue d2 = GameCode_CallScript(vls_Script_point_line_distance_3d_squared, self, other, bx, by, bz, XOn(c), YOn(c),
                                    ZOn(c), XOn(e), YOn(e), ZOn(e), 1);
    GValue projX = GameCode_Get(self, VAR_res_proj_x), projY = GameCode_Get(self, VAR_res_proj_y);
    GValue projZ = GameCode_Get(self, VAR_res_proj_z);
    GValue t;
    const GValue length = GameCode_Get(self, VAR_res_line_length);
    if (length.Real() == 0) {
        // Ends at one point: a ball at c.
        projX = XOn(c);
        projY = YOn(c);
        projZ = ZOn(c);
        const GValue vx = bx - projX, vy = by - projY, vz = bz - projZ;
        d2 = vx * vx + vy * vy + vz * vz;
        t = GValue(1);
    } else {
        t = GameCode_Call(self, other, BFN_clamp, GValue(1) - GameCode_Get(self, VAR_res_proj_dot) / length, 0, 1);
    }
    if (!GameCode_Less(d2, reach * reach)) return result;
    const GValue d = GameCode_CallScript(vls_Script_sqrt_, self, other, d2);
    if (d.Real() == 0) return result;
    const GValue gap = d - reach;
    const Push p = {((bx - projX) / d) * gap, ((by - projY) / d) * gap, ((bz - projZ) / d) * gap};
    const GValue massB = Mass(b), massC = Mass(c), massE = Mass(e);
    const GValue sum = massB + massC + massE;
    if (sum.Real() == 0) return result;
    const GValue k = GValue(1) / sum;
    const GValue shareC = (massB * k) * GValue(0.5), shareB = ((massC + massE) * k) * GValue(0.5);
    const GValue rest = GValue(1) - t;
    AddSpeed(c, Times(p, t), shareC);
    AddSpeed(e, Times(p, rest), shareC);
    AddSpeed(b, p, -shareB);
    return result;
}

VLS_FUNCTION(vls_Script_cylinder_ball_collision)
{
    GameScript script("vls_Script_cylinder_ball_collision", result);
    const GValue k = GameCode_Arg(args, 0), b = GameCode_Arg(args, 1);
    GameCode_Set(self, VAR_radii, Radius(k) + Radius(b));
    const GValue radii = GameCode_Get(self, VAR_radii);
    const GValue dx = XOn(k) - XOn(b);
    if (Apart(dx, radii)) return result;
    const GValue dy = YOn(k) - YOn(b);
    if (Apart(dy, radii)) return result;
    const GValue bz = ZOn(b);
    const GValue dz = GameCode_Call(self, other, BFN_clamp, bz, 0, GameCode_GetOn(k, VAR_height)) - bz;
    const GValue d2 = dx * dx + dy * dy + dz * dz;
    if (!GameCode_Less(d2, radii * radii)) return result;
    const GValue d = GameCode_CallScript(vls_Script_sqrt_, self, other, d2);
    if (d.Real() == 0) return result;
    GameCode_Set(self, VAR_diff, d - radii);
    const GValue diff = GameCode_Get(self, VAR_diff);
    GameCode_SetBuiltinOn(b, BVAR_x, XOn(b) + (dx / d) * diff);
    GameCode_SetBuiltinOn(b, BVAR_y, YOn(b) + (dy / d) * diff);
    GameCode_SetOn(b, VAR_z, ZOn(b) + (dz / d) * diff);
    return result;
}

VLS_FUNCTION(vls_Script_cylinder_capsule_collision)
{
    GameScript script("vls_Script_cylinder_capsule_collision", result);
    const GValue k = GameCode_Arg(args, 0), c = GameCode_Arg(args, 1);
    const GValue e = GameCode_GetOn(c, VAR_ander);
    if (!BoxesMeet(self, other, c, e, k, XOn) || !BoxesMeet(self, other, c, e, k, YOn)) return result;
    const GValue reach = Radius(k) + Radius(c);
    const GValue kx = XOn(k), ky = YOn(k);
    GValue d2 = GameCode_CallScript(vls_Script_point_line_distance_2d_squared, self, other, kx, ky, XOn(c), YOn(c),
                                    XOn(e), YOn(e), 1);
    GValue projX = GameCode_Get(self, VAR_res_proj_x), projY = GameCode_Get(self, VAR_res_proj_y);
    GValue t;
    const GValue length = GameCode_Get(self, VAR_res_line_length);
    if (length.Real() == 0) {
        // Ends at one point in the plane: a circle at c.
        projX = XOn(c);
        projY = YOn(c);
        const GValue vx = kx - projX, vy = ky - projY;
        d2 = vx * vx + vy * vy;
        t = GValue(1);
    } else {
        t = GameCode_Call(self, other, BFN_clamp, GValue(1) - GameCode_Get(self, VAR_res_proj_dot) / length, 0, 1);
    }
    if (!GameCode_Less(d2, reach * reach)) return result;
    const GValue d = GameCode_CallScript(vls_Script_sqrt_, self, other, d2);
    if (d.Real() == 0) return result;
    const GValue gap = d - reach;
    const GValue px = ((kx - projX) / d) * gap, py = ((ky - projY) / d) * gap;
    const GValue rest = GValue(1) - t;
    game::AddOn(c, VAR_hspd, t * px);
    game::AddOn(c, VAR_vspd, t * py);
    game::AddOn(e, VAR_hspd, rest * px);
    game::AddOn(e, VAR_vspd, rest * py);
    return result;
}

VLS_FUNCTION(vls_Script_capsule_capsule_collision)
{
    GameScript script("vls_Script_capsule_capsule_collision", result);
    const GValue a = GameCode_Arg(args, 0), b = GameCode_Arg(args, 1);
    const GValue ea = GameCode_GetOn(a, VAR_ander), eb = GameCode_GetOn(b, VAR_ander);
    const GValue reach = Radius(a) + Radius(b);
    for (GValue (*axis)(const GValue&) : {XOn, YOn, ZOn}) {
        const GValue loA = GameCode_Call(self, other, BFN_min, axis(a) - Radius(a), axis(ea) - Radius(ea));
        const GValue hiA = GameCode_Call(self, other, BFN_max, axis(a) + Radius(a), axis(ea) + Radius(ea));
        const GValue loB = GameCode_Call(self, other, BFN_min, axis(b) - Radius(b), axis(eb) - Radius(eb));
        const GValue hiB = GameCode_Call(self, other, BFN_max, axis(b) + Radius(b), axis(eb) + Radius(eb));
        if (GameCode_Less(hiA, loB) || GameCode_Less(hiB, loA)) return result;
    }
    const GValue d2 =
        GameCode_CallScript(vls_Script_line_line_distance_3d_squared, self, other, XOn(a), YOn(a), ZOn(a), XOn(ea),
                            YOn(ea), ZOn(ea), XOn(b), YOn(b), ZOn(b), XOn(eb), YOn(eb), ZOn(eb), 20);
    if (!GameCode_Less(d2, reach * reach)) return result;
    const GValue d = GameCode_CallScript(vls_Script_sqrt_, self, other, d2);
    const GValue lengthB =
        GameCode_CallScript(vls_Script_point_dist_3d, self, other, XOn(b), YOn(b), ZOn(b), XOn(eb), YOn(eb), ZOn(eb));
    const GValue massA = Mass(a), massB = Mass(b);
    const GValue sum = massB + massA;
    if (d.Real() == 0 || sum.Real() == 0) return result;
    GameCode_Set(self, VAR_diff, d - reach);
    GameCode_Set(self, VAR_res_b_t,
                 lengthB.Real() == 0 ? GValue(0) : GameCode_Get(self, VAR_res_proj_dot) / lengthB);
    const GValue ta = GameCode_Get(self, VAR_res_a_t), tb = GameCode_Get(self, VAR_res_b_t);
    const GValue diff = GameCode_Get(self, VAR_diff);
    const Push p = {((Lerp(XOn(b), XOn(eb), tb) - Lerp(XOn(a), XOn(ea), ta)) / d) * diff,
                    ((Lerp(YOn(b), YOn(eb), tb) - Lerp(YOn(a), YOn(ea), ta)) / d) * diff,
                    ((Lerp(ZOn(b), ZOn(eb), tb) - Lerp(ZOn(a), ZOn(ea), ta)) / d) * diff};
    const GValue k = GValue(1) / sum;
    const GValue shareA = massB * k, shareB = massA * k;
    const Push va = Times(p, shareA), vb = Times(p, -shareB);
    GameCode_Set(self, VAR_res_a_t, GValue(1) - GameCode_Get(self, VAR_res_a_t));
    GameCode_Set(self, VAR_res_b_t, GValue(1) - GameCode_Get(self, VAR_res_b_t));
    const GValue wa = GameCode_Get(self, VAR_res_a_t), wb = GameCode_Get(self, VAR_res_b_t);
    AddSpeed(a, va, wa);
    AddSpeed(ea, va, GValue(1) - wa);
    AddSpeed(b, vb, wb);
    AddSpeed(eb, vb, GValue(1) - wb);
    return result;
}
