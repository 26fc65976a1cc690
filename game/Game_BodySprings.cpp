// Springs: velocity changes that move the distance between two ends toward a
// rest length (two bodies shared by their masses, a body and a fixed point,
// two rope nodes of self, a node and a point, a point along a capsule and a
// ball, a fixed point or a point along another capsule, the change shared
// between the capsule's ends by the position), and the damping of a capsule's
// two ends weighted by a position along it. Positions are never written.
//
// Two ends at one point (distance 0) would divide by zero: the change is
// skipped, so velocities stay finite. So is the change of two bodies whose
// masses sum to zero.
#include "game/Game_Bodies.h"

using namespace game;

VLS_FUNCTION(vls_Script_sqrt_);

namespace {

// Whether the law acts on a difference with squared length d2: compressed with
// push on, or stretched with pull on.
bool Acts(const GValue& d2, const GValue& length, bool push, bool pull)
{
    const GValue rest = length * length;
    if (GameCode_Less(d2, rest)) return push;
    if (GameCode_Greater(d2, rest)) return pull;
    return false;
}

GValue SquaredLength(const Point& d) { return d.x * d.x + d.y * d.y + d.z * d.z; }

// The body law's change: each component times (k * (dist - len)) / dist; false at distance 0.
bool BodyChange(CInstance* self, CInstance* other, Point& d, const GValue& d2, const GValue& length, const GValue& k)
{
    const GValue dist = GameCode_CallScript(vls_Script_sqrt_, self, other, d2);
    if (dist.Real() == 0) return false;
    const GValue f = (k * (dist - length)) / dist;
    d.x = d.x * f;
    d.y = d.y * f;
    d.z = d.z * f;
    return true;
}

// The node law's change: each component ((k * (dist - len)) * component) / dist; false at distance 0.
bool NodeChange(CInstance* self, CInstance* other, Point& d, const GValue& k, const GValue& length)
{
    const GValue dist = GameCode_CallScript(vls_Script_sqrt_, self, other, SquaredLength(d));
    if (dist.Real() == 0) return false;
    d.x = ((k * (dist - length)) * d.x) / dist;
    d.y = ((k * (dist - length)) * d.y) / dist;
    d.z = ((k * (dist - length)) * d.z) / dist;
    return true;
}

void AddToBody(const GValue& body, const Point& d, const GValue& share)
{
    game::AddOn(body, VAR_hspd, d.x * share);
    game::AddOn(body, VAR_vspd, d.y * share);
    game::AddOn(body, VAR_zspd, d.z * share);
}

// Adds sign * the change to node i's velocities.
void AddToNode(CInstance* self, int32_t i, const Point& d, double sign)
{
    GameCode_Set(self, VAR_node_hspd, i, GameCode_Get(self, VAR_node_hspd, i) + d.x * GValue(sign));
    GameCode_Set(self, VAR_node_vspd, i, GameCode_Get(self, VAR_node_vspd, i) + d.y * GValue(sign));
    GameCode_Set(self, VAR_node_zspd, i, GameCode_Get(self, VAR_node_zspd, i) + d.z * GValue(sign));
}

Point NodeMinus(CInstance* self, int32_t i, const GValue& x, const GValue& y, const GValue& z)
{
    return {GameCode_Get(self, VAR_node_x, i) - x, GameCode_Get(self, VAR_node_y, i) - y,
            GameCode_Get(self, VAR_node_z, i) - z};
}
} // namespace

// A spring between bodies a and b (rest length, stiffness, push and pull flags).
VLS_FUNCTION(vls_Script_spring)
{
    GameScript script("vls_Script_spring", result);
    const GValue a = GameCode_Arg(args, 0), b = GameCode_Arg(args, 1);
    const GValue length = GameCode_Arg(args, 2), k = GameCode_Arg(args, 3);
    const bool push = argc > 4 ? GameCode_FlagOn(GameCode_Arg(args, 4)) : true;
    const bool pull = argc > 5 ? GameCode_FlagOn(GameCode_Arg(args, 5)) : true;
    Point d{GameCode_GetBuiltinOn(a, BVAR_x) - GameCode_GetBuiltinOn(b, BVAR_x),
            GameCode_GetBuiltinOn(a, BVAR_y) - GameCode_GetBuiltinOn(b, BVAR_y),
            GameCode_GetOn(a, VAR_z) - GameCode_GetOn(b, VAR_z)};
    const GValue d2 = SquaredLength(d);
    if (!Acts(d2, length, push, pull) || !BodyChange(self, other, d, d2, length, k)) return result;
    const GValue massA = GameCode_GetOn(a, VAR_mass), massB = GameCode_GetOn(b, VAR_mass);
    const GValue sum = massB + massA;
    if (sum.Real() == 0) return result;
    const GValue inv = GValue(1) / sum;
    AddToBody(a, d, -(massB * inv));
    AddToBody(b, d, massA * inv);
    return result;
}

// A spring between a body and the fixed point (x, y, z).
VLS_FUNCTION(vls_Script_spring_to_point)
{
    GameScript script("vls_Script_spring_to_point", result);
    const GValue body = GameCode_Arg(args, 0);
    const GValue length = GameCode_Arg(args, 4), k = GameCode_Arg(args, 5);
    const bool push = argc > 6 ? GameCode_FlagOn(GameCode_Arg(args, 6)) : true;
    const bool pull = argc > 7 ? GameCode_FlagOn(GameCode_Arg(args, 7)) : true;
    Point d{GameCode_GetBuiltinOn(body, BVAR_x) - GameCode_Arg(args, 1),
            GameCode_GetBuiltinOn(body, BVAR_y) - GameCode_Arg(args, 2),
            GameCode_GetOn(body, VAR_z) - GameCode_Arg(args, 3)};
    const GValue d2 = SquaredLength(d);
    if (!Acts(d2, length, push, pull) || !BodyChange(self, other, d, d2, length, k)) return result;
    AddToBody(body, d, GValue(-1));
    return result;
}

// A spring between nodes i and j of self's rope arrays (stiffness, rest length).
VLS_FUNCTION(vls_Script_spring_node)
{
    GameScript script("vls_Script_spring_node", result);
    const int32_t i = GameCode_Arg(args, 0).Int32(), j = GameCode_Arg(args, 1).Int32();
    Point d = NodeMinus(self, i, GameCode_Get(self, VAR_node_x, j), GameCode_Get(self, VAR_node_y, j),
                        GameCode_Get(self, VAR_node_z, j));
    if (!NodeChange(self, other, d, GameCode_Arg(args, 2), GameCode_Arg(args, 3))) return result;
    AddToNode(self, i, d, -1);
    AddToNode(self, j, d, 1);
    return result;
}

// A spring between node i of self's rope arrays and the fixed point (x, y, z).
VLS_FUNCTION(vls_Script_spring_node_to_point)
{
    GameScript script("vls_Script_spring_node_to_point", result);
    const int32_t i = GameCode_Arg(args, 0).Int32();
    Point d = NodeMinus(self, i, GameCode_Arg(args, 1), GameCode_Arg(args, 2), GameCode_Arg(args, 3));
    if (!NodeChange(self, other, d, GameCode_Arg(args, 4), GameCode_Arg(args, 5))) return result;
    AddToNode(self, i, d, -1);
    return result;
}

// Damps a capsule's two ends: the factor in full at position t, fading toward the far end.
VLS_FUNCTION(vls_Script_slow_capsule)
{
    GameScript script("vls_Script_slow_capsule", result);
    const GValue capsule = GameCode_Arg(args, 0), t = GameCode_Arg(args, 1), factor = GameCode_Arg(args, 2);
    for (const GameVariable speed : {VAR_hspd, VAR_vspd, VAR_zspd})
        GameCode_SetOn(capsule, speed, GameCode_GetOn(capsule, speed) * Lerp(factor, 1, t));
    for (const GameVariable speed : {VAR_hspd, VAR_vspd, VAR_zspd}) {
        const GValue ander = GameCode_GetOn(capsule, VAR_ander);
        GameCode_SetOn(ander, speed, GameCode_GetOn(ander, speed) * Lerp(1, factor, t));
    }
    return result;
}

namespace {
// The point of capsule c at position t (not clamped), each coordinate by the built-in lerp.
// A change at position t of capsule c: (1 - t) of it to c, t to its other end.
void AddAlong(const GValue& c, const GValue& t, const Point& change)
{
    const GValue own = GValue(1) - t;
    game::AddOn(c, VAR_hspd, change.x * own);
    game::AddOn(c, VAR_vspd, change.y * own);
    game::AddOn(c, VAR_zspd, change.z * own);
    game::AddOn(GameCode_GetOn(c, VAR_ander), VAR_hspd, change.x * (GValue(1) - own));
    game::AddOn(GameCode_GetOn(c, VAR_ander), VAR_vspd, change.y * (GValue(1) - own));
    game::AddOn(GameCode_GetOn(c, VAR_ander), VAR_zspd, change.z * (GValue(1) - own));
}

Point Scaled(const Point& d, const GValue& s) { return {d.x * s, d.y * s, d.z * s}; }
Point Minus(const Point& a, const Point& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
} // namespace

// A spring from the point at t along capsule c to ball b; the ball's velocity is replaced by its share.
VLS_FUNCTION(vls_Script_spring_capsule_ball)
{
    GameScript script("vls_Script_spring_capsule_ball", result);
    const GValue c = GameCode_Arg(args, 0), t = GameCode_Arg(args, 1), b = GameCode_Arg(args, 2);
    const GValue length = GameCode_Arg(args, 3), k = GameCode_Arg(args, 4);
    const bool push = argc > 5 ? GameCode_FlagOn(GameCode_Arg(args, 5)) : true;
    const bool pull = argc > 6 ? GameCode_FlagOn(GameCode_Arg(args, 6)) : true;
    const Point p = Along(c, t);
    Point d = Minus({GameCode_GetBuiltinOn(b, BVAR_x), GameCode_GetBuiltinOn(b, BVAR_y), GameCode_GetOn(b, VAR_z)}, p);
    const GValue d2 = SquaredLength(d);
    if (!Acts(d2, length, push, pull) || !BodyChange(self, other, d, d2, length, k)) return result;
    const GValue massB = GameCode_GetOn(b, VAR_mass), massC = GameCode_GetOn(c, VAR_mass);
    const GValue sum = massB + massC;
    if (sum.Real() == 0) return result;
    const GValue inv = GValue(1) / sum;
    AddAlong(c, t, Scaled(d, massB * inv));
    const GValue shareB = massC * inv;
    GameCode_SetOn(b, VAR_hspd, -d.x * shareB);
    GameCode_SetOn(b, VAR_vspd, -d.y * shareB);
    GameCode_SetOn(b, VAR_zspd, -d.z * shareB);
    return result;
}

// A spring from the point at t along capsule c to the fixed point (x, y, z).
VLS_FUNCTION(vls_Script_spring_capsule_to_point)
{
    GameScript script("vls_Script_spring_capsule_to_point", result);
    const GValue c = GameCode_Arg(args, 0), t = GameCode_Arg(args, 1);
    const GValue length = GameCode_Arg(args, 5), k = GameCode_Arg(args, 6);
    const bool push = argc > 7 ? GameCode_FlagOn(GameCode_Arg(args, 7)) : true;
    const bool pull = argc > 8 ? GameCode_FlagOn(GameCode_Arg(args, 8)) : true;
    const Point p = Along(c, t);
    Point d = Minus({GameCode_Arg(args, 2), GameCode_Arg(args, 3), GameCode_Arg(args, 4)}, p);
    const GValue d2 = SquaredLength(d);
    if (!Acts(d2, length, push, pull) || !BodyChange(self, other, d, d2, length, k)) return result;
    AddAlong(c, t, d);
    return result;
}

// A spring from the point at tA along capsule A to the point at tB along capsule B.
VLS_FUNCTION(vls_Script_spring_capsules)
{
    GameScript script("vls_Script_spring_capsules", result);
    const GValue a = GameCode_Arg(args, 0), ta = GameCode_Arg(args, 1);
    const GValue b = GameCode_Arg(args, 2), tb = GameCode_Arg(args, 3);
    const GValue length = GameCode_Arg(args, 4), k = GameCode_Arg(args, 5);
    const bool push = argc > 6 ? GameCode_FlagOn(GameCode_Arg(args, 6)) : true;
    const bool pull = argc > 7 ? GameCode_FlagOn(GameCode_Arg(args, 7)) : true;
    const Point pa = Along(a, ta);
    const Point pb = Along(b, tb);
    Point d = Minus(pb, pa);
    const GValue d2 = SquaredLength(d);
    if (!Acts(d2, length, push, pull) || !BodyChange(self, other, d, d2, length, k)) return result;
    const GValue massA = GameCode_GetOn(a, VAR_mass), massB = GameCode_GetOn(b, VAR_mass);
    const GValue sum = massB + massA;
    if (sum.Real() == 0) return result;
    const GValue inv = GValue(1) / sum;
    const Point changeA = Scaled(d, massB * inv);
    const GValue shareB = massA * inv;
    const Point changeB{-d.x * shareB, -d.y * shareB, -d.z * shareB};
    AddAlong(a, ta, changeA);
    AddAlong(b, tb, changeB);
    return result;
}
