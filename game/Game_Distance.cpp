// The game's scalar and distance scripts: the built-in distance in two or
// three dimensions (single precision, 0 when not above the comparison
// epsilon), squared distances and the dot product in double precision, a sign
// that is never 0, a square root that refuses negative numbers, the turn
// toward an angle, the ease-in-out curve and the half chord.
#include "game/Game_Runtime.h"

using game::FiniteNumber;
using game::Single;

namespace {
GValue AboveEpsilonOrZero(GValue d)
{
    if (!GameCode_Greater(d, GValue(0))) d = GValue(0);
    return d;
}
} // namespace

VLS_FUNCTION(vls_Script_point_dist)
{
    GameScript script("vls_Script_point_dist", result);
    const GValue x1 = GameCode_Arg(args, 0), y1 = GameCode_Arg(args, 1), x2 = GameCode_Arg(args, 2),
                 y2 = GameCode_Arg(args, 3);
    // Finite numbers straight to the built-in's routine, anything else through the built-in.
    if (FiniteNumber(x1) && FiniteNumber(y1) && FiniteNumber(x2) && FiniteNumber(y2))
        script.Return(
            AboveEpsilonOrZero(GValue(double(Math_PointDistance(Single(x1), Single(y1), Single(x2), Single(y2))))));
    else
        script.Return(AboveEpsilonOrZero(GameCode_Call(self, other, BFN_point_distance, x1, y1, x2, y2)));
    return result;
}

double GameCode_Distance3D(double x1, double y1, double z1, double x2, double y2, double z2)
{
    // As the built-in converts a number: one that is not finite counts as 0.
    auto single = [](double v) { return float(Real_IsFinite(v) ? v : 0.0); };
    const double d = double(Math_PointDistance3D(single(x1), single(y1), single(z1), single(x2), single(y2), single(z2)));
    return RValue_RealOrder(d, MathEpsilon) > 0 ? d : 0.0;
}

// Numbers straight to the built-in's routine, anything else through the built-in.
VLS_FUNCTION(vls_Script_point_dist_3d)
{
    GameScript script("vls_Script_point_dist_3d", result);
    uint32_t kinds = 0;
    for (int k = 0; k < 6; ++k) kinds |= args[k]->kind;
    if (kinds == KIND_NUMBER)
        script.Return(GValue(GameCode_Distance3D(args[0]->val, args[1]->val, args[2]->val, args[3]->val, args[4]->val,
                                                 args[5]->val)));
    else
        script.Return(AboveEpsilonOrZero(GameCode_Call(self, other, BFN_point_distance_3d, GameCode_Arg(args, 0),
                                                       GameCode_Arg(args, 1), GameCode_Arg(args, 2),
                                                       GameCode_Arg(args, 3), GameCode_Arg(args, 4),
                                                       GameCode_Arg(args, 5))));
    return result;
}

VLS_FUNCTION(vls_Script_point_dist_squared)
{
    GameScript script("vls_Script_point_dist_squared", result);
    const GValue dx = GameCode_Arg(args, 2) - GameCode_Arg(args, 0);
    const GValue dy = GameCode_Arg(args, 3) - GameCode_Arg(args, 1);
    script.Return(dx * dx + dy * dy);
    return result;
}

VLS_FUNCTION(vls_Script_point_dist_3d_squared)
{
    GameScript script("vls_Script_point_dist_3d_squared", result);
    const GValue dx = GameCode_Arg(args, 3) - GameCode_Arg(args, 0);
    const GValue dy = GameCode_Arg(args, 4) - GameCode_Arg(args, 1);
    const GValue dz = GameCode_Arg(args, 5) - GameCode_Arg(args, 2);
    script.Return((dx * dx + dy * dy) + dz * dz);
    return result;
}

VLS_FUNCTION(vls_Script_dot)
{
    GameScript script("vls_Script_dot", result);
    script.Return((GameCode_Arg(args, 0) * GameCode_Arg(args, 3) + GameCode_Arg(args, 1) * GameCode_Arg(args, 4)) +
                  GameCode_Arg(args, 2) * GameCode_Arg(args, 5));
    return result;
}

// -1 for a negative number, else 1 (also for 0).
VLS_FUNCTION(vls_Script_getsign)
{
    GameScript script("vls_Script_getsign", result);
    GValue s = GameCode_Call(self, other, BFN_sign, GameCode_Arg(args, 0));
    if (GameCode_Equal(s, GValue(0))) s = GValue(1);
    script.Return(s);
    return result;
}

// The square root, 0 for every negative number: the built-in never sees one.
VLS_FUNCTION(vls_Script_sqrt_)
{
    GameScript script("vls_Script_sqrt_", result);
    const GValue x = GameCode_Arg(args, 0);
    if (x.Real() < 0)
        script.Return(GValue(0));
    else
        script.Return(GameCode_Call(self, other, BFN_sqrt, x));
    return result;
}

// The turn from direction a toward b by the fraction t along the shorter way;
// the caller adds it to a.
VLS_FUNCTION(vls_Script_lerp_angle)
{
    GameScript script("vls_Script_lerp_angle", result);
    const GValue d = GameCode_Call(self, other, BFN_angle_difference, GameCode_Arg(args, 0), GameCode_Arg(args, 1));
    script.Return(-d * GameCode_Arg(args, 2));
    return result;
}

// The quadratic ease-in-out curve from a to b at the fraction t (clamped to 0..1).
VLS_FUNCTION(vls_Script_ease)
{
    GameScript script("vls_Script_ease", result);
    const GValue a = GameCode_Arg(args, 0);
    GValue u = GameCode_Call(self, other, BFN_clamp, GameCode_Arg(args, 2), 0, 1);
    const GValue c = GameCode_Arg(args, 1) - a;
    u = u * GValue(2);
    if (GameCode_Less(u - GValue(1), GValue(0))) {
        script.Return(((c / GValue(2)) * u) * u + a);
    } else {
        u = u - GValue(1);
        script.Return((c * GValue(-0.5)) * (u * (u - GValue(2)) - GValue(1)) + a);
    }
    return result;
}

// Half the chord of a circle of radius r at depth s below the arc.
VLS_FUNCTION(vls_Script_sagitta)
{
    GameScript script("vls_Script_sagitta", result);
    const GValue r = GameCode_Arg(args, 0), s = GameCode_Arg(args, 1);
    script.Return(GameCode_CallScript(vls_Script_sqrt_, self, other, (GValue(2) * s) * r - s * s));
    return result;
}
