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
GValue Radius(const GameTarget& i) { return i.Get(VAR_radius); }
GValue Mass(const GameTarget& i) { return i.Get(VAR_mass); }
// The position of a body, as x, y and z of it read by target give it.
GValue XOf(const GameTarget& i) { return i.Builtin(BVAR_x); }
GValue YOf(const GameTarget& i) { return i.Builtin(BVAR_y); }
GValue ZOf(const GameTarget& i) { return i.Get(VAR_z); }
using Axis = GValue (*)(const GameTarget&);

// Whether |d| exceeds the limit: d > limit or -d > limit.
bool Apart(const GValue& d, const GValue& limit) { return GameCode_Greater(d, limit) || GameCode_Greater(-d, limit); }

// The extent of a capsule (end c, other end e) along one axis: the min of its
// ends less their radii and the max of its ends plus their radii, as Min and
// Max give them. On numbers whose four bounds are finite it is worked out on
// their doubles (Spans); otherwise false, and the value path below is taken.
bool Spans(const GameTarget& c, const GameTarget& e, Axis axis, double& low, double& high)
{
    const GValue rc = Radius(c), re = Radius(e), ac = axis(c), ae = axis(e);
    if ((rc.value.kind | re.value.kind | ac.value.kind | ae.value.kind) != KIND_NUMBER) return false;
    const double lowC = ac.value.val - rc.value.val, lowE = ae.value.val - re.value.val;
    const double highC = ac.value.val + rc.value.val, highE = ae.value.val + re.value.val;
    if (!std::isfinite(lowC) || !std::isfinite(lowE) || !std::isfinite(highC) || !std::isfinite(highE)) return false;
    low = lowE < lowC ? lowE : lowC;
    high = highE > highC ? highE : highC;
    return true;
}
void Span(const GameTarget& c, const GameTarget& e, Axis axis, GValue& low, GValue& high)
{
    const GValue rc = Radius(c), re = Radius(e), ac = axis(c), ae = axis(e);
    low = Min(ac - rc, ae - re);
    high = Max(ac + rc, ae + re);
}
// a < b as GameCode_Less compares two numbers.
bool Below(double a, double b) { return RValue_RealOrder(a - b, MathEpsilon) < 0; }

// The capsule's interval on one axis against the other body's: false when they are apart.
bool BoxesMeet(const GameTarget& c, const GameTarget& e, const GameTarget& b, Axis axis)
{
    const GValue rb = Radius(b), ab = axis(b);
    if (double low, high; (rb.value.kind | ab.value.kind) == KIND_NUMBER && Spans(c, e, axis, low, high))
        return !Below(high, ab.value.val - rb.value.val) && !Below(ab.value.val + rb.value.val, low);
    GValue low, high;
    Span(c, e, axis, low, high);
    return !GameCode_Less(high, ab - rb) && !GameCode_Less(ab + rb, low);
}

// A change of speed along the three axes.
struct Push {
    GValue x, y, z;
};
Push Times(const Push& p, const GValue& f) { return {p.x * f, p.y * f, p.z * f}; }
// v += change on a body.
void AddTo(const GameTarget& body, GameVariable v, const GValue& change) { body.Set(v, body.Get(v) + change); }
// Adds the push times f to the body's hspd, vspd and zspd.
void AddSpeed(const GameTarget& body, const Push& p, const GValue& f)
{
    AddTo(body, VAR_hspd, p.x * f);
    AddTo(body, VAR_vspd, p.y * f);
    AddTo(body, VAR_zspd, p.z * f);
}

void BallBall(CInstance* self, CInstance* other, const GameTarget& a, const GameTarget& b)
{
    GameCode_Set(self, VAR_radii, Radius(a) + Radius(b));
    const GValue radii = GameCode_Get(self, VAR_radii);
    const GValue dx = XOf(a) - XOf(b);
    if (Apart(dx, radii)) return;
    const GValue dy = YOf(a) - YOf(b);
    if (Apart(dy, radii)) return;
    const GValue dz = ZOf(a) - ZOf(b);
    if (Apart(dz, radii)) return;
    const GValue d2 = dx * dx + dy * dy + dz * dz;
    if (!GameCode_Less(d2, radii * radii)) return;
    const GValue d = GameCode_CallScript(vls_Script_sqrt_, self, other, d2);
    if (d.Real() == 0) return;
    GameCode_Set(self, VAR_diff, d - radii);
    const GValue diff = GameCode_Get(self, VAR_diff);
    const Push p = {(dx / d) * diff, (dy / d) * diff, (dz / d) * diff};
    const GValue massA = Mass(a), massB = Mass(b);
    const GValue sum = massB + massA;
    if (sum.Real() == 0) return;
    const GValue k = GValue(1) / sum;
    const GValue shareA = massB * k, shareB = massA * k;
    AddSpeed(a, p, -shareA);
    AddSpeed(b, p, shareB);
}

void CapsuleBall(CInstance* self, CInstance* other, const GameTarget& c, const GameTarget& b)
{
    const GameTarget e(c.Get(VAR_ander));
    const GValue reach = Radius(b) + Radius(c);
    if (!BoxesMeet(c, e, b, XOf) || !BoxesMeet(c, e, b, YOf) || !BoxesMeet(c, e, b, ZOf)) return;
    const GValue bx = XOf(b), by = YOf(b), bz = ZOf(b);
    GValue d2 = GameCode_CallScript(vls_Script_point_line_distance_3d_squared, self, other, bx, by, bz, XOf(c), YOf(c),
                                    ZOf(c), XOf(e), YOf(e), ZOf(e), 1);
    GValue projX = GameCode_Get(self, VAR_res_proj_x), projY = GameCode_Get(self, VAR_res_proj_y);
    GValue projZ = GameCode_Get(self, VAR_res_proj_z);
    GValue t;
    const GValue length = GameCode_Get(self, VAR_res_line_length);
    if (length.Real() == 0) {
        // Ends at one point: a ball at c.
        projX = XOf(c);
        projY = YOf(c);
        projZ = ZOf(c);
        const GValue vx = bx - projX, vy = by - projY, vz = bz - projZ;
        d2 = vx * vx + vy * vy + vz * vz;
        t = GValue(1);
    } else {
        t = Clamp(GValue(1) - GameCode_Get(self, VAR_res_proj_dot) / length, 0, 1);
    }
    if (!GameCode_Less(d2, reach * reach)) return;
    const GValue d = GameCode_CallScript(vls_Script_sqrt_, self, other, d2);
    if (d.Real() == 0) return;
    const GValue gap = d - reach;
    const Push p = {((bx - projX) / d) * gap, ((by - projY) / d) * gap, ((bz - projZ) / d) * gap};
    const GValue massB = Mass(b), massC = Mass(c), massE = Mass(e);
    const GValue sum = massB + massC + massE;
    if (sum.Real() == 0) return;
    const GValue k = GValue(1) / sum;
    const GValue shareC = (massB * k) * GValue(0.5), shareB = ((massC + massE) * k) * GValue(0.5);
    const GValue rest = GValue(1) - t;
    AddSpeed(c, Times(p, t), shareC);
    AddSpeed(e, Times(p, rest), shareC);
    AddSpeed(b, p, -shareB);
}

void CylinderBall(CInstance* self, CInstance* other, const GameTarget& k, const GameTarget& b)
{
    GameCode_Set(self, VAR_radii, Radius(k) + Radius(b));
    const GValue radii = GameCode_Get(self, VAR_radii);
    const GValue dx = XOf(k) - XOf(b);
    if (Apart(dx, radii)) return;
    const GValue dy = YOf(k) - YOf(b);
    if (Apart(dy, radii)) return;
    const GValue bz = ZOf(b);
    const GValue dz = Clamp(bz, 0, k.Get(VAR_height)) - bz;
    const GValue d2 = dx * dx + dy * dy + dz * dz;
    if (!GameCode_Less(d2, radii * radii)) return;
    const GValue d = GameCode_CallScript(vls_Script_sqrt_, self, other, d2);
    if (d.Real() == 0) return;
    GameCode_Set(self, VAR_diff, d - radii);
    const GValue diff = GameCode_Get(self, VAR_diff);
    GameCode_SetBuiltinOn(b.Value(), BVAR_x, XOf(b) + (dx / d) * diff);
    GameCode_SetBuiltinOn(b.Value(), BVAR_y, YOf(b) + (dy / d) * diff);
    b.Set(VAR_z, ZOf(b) + (dz / d) * diff);
}

void CylinderCapsule(CInstance* self, CInstance* other, const GameTarget& k, const GameTarget& c)
{
    const GameTarget e(c.Get(VAR_ander));
    if (!BoxesMeet(c, e, k, XOf) || !BoxesMeet(c, e, k, YOf)) return;
    const GValue reach = Radius(k) + Radius(c);
    const GValue kx = XOf(k), ky = YOf(k);
    GValue d2 = GameCode_CallScript(vls_Script_point_line_distance_2d_squared, self, other, kx, ky, XOf(c), YOf(c),
                                    XOf(e), YOf(e), 1);
    GValue projX = GameCode_Get(self, VAR_res_proj_x), projY = GameCode_Get(self, VAR_res_proj_y);
    GValue t;
    const GValue length = GameCode_Get(self, VAR_res_line_length);
    if (length.Real() == 0) {
        // Ends at one point in the plane: a circle at c.
        projX = XOf(c);
        projY = YOf(c);
        const GValue vx = kx - projX, vy = ky - projY;
        d2 = vx * vx + vy * vy;
        t = GValue(1);
    } else {
        t = Clamp(GValue(1) - GameCode_Get(self, VAR_res_proj_dot) / length, 0, 1);
    }
    if (!GameCode_Less(d2, reach * reach)) return;
    const GValue d = GameCode_CallScript(vls_Script_sqrt_, self, other, d2);
    if (d.Real() == 0) return;
    const GValue gap = d - reach;
    const GValue px = ((kx - projX) / d) * gap, py = ((ky - projY) / d) * gap;
    const GValue rest = GValue(1) - t;
    AddTo(c, VAR_hspd, t * px);
    AddTo(c, VAR_vspd, t * py);
    AddTo(e, VAR_hspd, rest * px);
    AddTo(e, VAR_vspd, rest * py);
}

void CapsuleCapsule(CInstance* self, CInstance* other, const GameTarget& a, const GameTarget& b)
{
    const GameTarget ea(a.Get(VAR_ander)), eb(b.Get(VAR_ander));
    const GValue reach = Radius(a) + Radius(b);
    for (Axis axis : {XOf, YOf, ZOf}) {
        if (double loA, hiA, loB, hiB; Spans(a, ea, axis, loA, hiA) && Spans(b, eb, axis, loB, hiB)) {
            if (Below(hiA, loB) || Below(hiB, loA)) return;
            continue;
        }
        GValue loA, hiA, loB, hiB;
        Span(a, ea, axis, loA, hiA);
        Span(b, eb, axis, loB, hiB);
        if (GameCode_Less(hiA, loB) || GameCode_Less(hiB, loA)) return;
    }
    const GValue d2 =
        GameCode_CallScript(vls_Script_line_line_distance_3d_squared, self, other, XOf(a), YOf(a), ZOf(a), XOf(ea),
                            YOf(ea), ZOf(ea), XOf(b), YOf(b), ZOf(b), XOf(eb), YOf(eb), ZOf(eb), 20);
    if (!GameCode_Less(d2, reach * reach)) return;
    const GValue d = GameCode_CallScript(vls_Script_sqrt_, self, other, d2);
    const GValue lengthB =
        GameCode_CallScript(vls_Script_point_dist_3d, self, other, XOf(b), YOf(b), ZOf(b), XOf(eb), YOf(eb), ZOf(eb));
    const GValue massA = Mass(a), massB = Mass(b);
    const GValue sum = massB + massA;
    if (d.Real() == 0 || sum.Real() == 0) return;
    GameCode_Set(self, VAR_diff, d - reach);
    GameCode_Set(self, VAR_res_b_t,
                 lengthB.Real() == 0 ? GValue(0) : GameCode_Get(self, VAR_res_proj_dot) / lengthB);
    const GValue ta = GameCode_Get(self, VAR_res_a_t), tb = GameCode_Get(self, VAR_res_b_t);
    const GValue diff = GameCode_Get(self, VAR_diff);
    const Push p = {((Lerp(XOf(b), XOf(eb), tb) - Lerp(XOf(a), XOf(ea), ta)) / d) * diff,
                    ((Lerp(YOf(b), YOf(eb), tb) - Lerp(YOf(a), YOf(ea), ta)) / d) * diff,
                    ((Lerp(ZOf(b), ZOf(eb), tb) - Lerp(ZOf(a), ZOf(ea), ta)) / d) * diff};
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
}

using Response = void (*)(CInstance*, CInstance*, const GameTarget&, const GameTarget&);
struct ResponseScript {
    const char* frame;
    Response response;
};
// In GameBodyResponse order.
constexpr ResponseScript kResponses[] = {
    {"vls_Script_ball_ball_collision", BallBall},
    {"vls_Script_capsule_ball_collision", CapsuleBall},
    {"vls_Script_cylinder_ball_collision", CylinderBall},
    {"vls_Script_cylinder_capsule_collision", CylinderCapsule},
    {"vls_Script_capsule_capsule_collision", CapsuleCapsule},
};

RValue* RunScript(GameBodyResponse which, CInstance* self, CInstance* other, RValue* result, RValue** args)
{
    const ResponseScript& script = kResponses[which];
    GameScript frame(script.frame, result);
    script.response(self, other, GameTarget(GameCode_Arg(args, 0)), GameTarget(GameCode_Arg(args, 1)));
    return result;
}
} // namespace

void GameBodies_Respond(GameBodyResponse which, CInstance* self, CInstance* other, const GameTarget& first,
                        const GameTarget& second)
{
    GValue result;
    const ResponseScript& script = kResponses[which];
    GameScript frame(script.frame, &result.value);
    script.response(self, other, first, second);
}

VLS_FUNCTION(vls_Script_ball_ball_collision) { return RunScript(GameBody_BallBall, self, other, result, args); }
VLS_FUNCTION(vls_Script_capsule_ball_collision) { return RunScript(GameBody_CapsuleBall, self, other, result, args); }
VLS_FUNCTION(vls_Script_cylinder_ball_collision) { return RunScript(GameBody_CylinderBall, self, other, result, args); }
VLS_FUNCTION(vls_Script_cylinder_capsule_collision)
{
    return RunScript(GameBody_CylinderCapsule, self, other, result, args);
}
VLS_FUNCTION(vls_Script_capsule_capsule_collision)
{
    return RunScript(GameBody_CapsuleCapsule, self, other, result, args);
}
