// Bezier curves as chains of strokes with discs at their inner joints, in the
// world (line and circle) or on the screen (line_screen and circle_screen).
// Curves register no shadows.
#include "game/Game_Draw.h"

using namespace game;

VLS_FUNCTION(vls_Script_line);
VLS_FUNCTION(vls_Script_circle);
VLS_FUNCTION(vls_Script_line_screen);
VLS_FUNCTION(vls_Script_circle_screen);
VLS_FUNCTION(vls_Script_bezier);
VLS_FUNCTION(vls_Script_cubic_bezier);

namespace {

// The walk shared by every curve: t from 0 by 1 / steps while t - 1 <= epsilon
// (or, with an end fraction, up to it); a disc at each inner point, drawn
// before the segment that ends there. pointAt computes the point of t.
template <typename PointAt>
void Walk(CInstance* self, CInstance* other, bool world, const GValue& width, const GValue& steps, PointAt pointAt,
          const GValue* endFraction = nullptr)
{
    const GValue step = GValue(1) / steps;
    // A negative step would walk forever: such a curve draws nothing.
    if (step.Real() < 0) return;
    const GValue zero(0), one(1), half = width / GValue(2);
    GValue t(0);
    Point previous;
    bool last = false;
    while (!GameCode_Greater(t, one)) {
        if (endFraction != nullptr && !GameCode_Less(t, *endFraction)) {
            t = *endFraction;
            last = true;
        }
        const Point p = pointAt(t);
        if (GameCode_Greater(t, zero) && GameCode_Less(t, one)) {
            if (world)
                GameCode_CallScript(vls_Script_circle, self, other, p.x, p.y, p.z, half, one, one, zero, zero);
            else
                GameCode_CallScript(vls_Script_circle_screen, self, other, p.x, p.y, half, one, one, zero);
        }
        if (GameCode_Greater(t, zero)) {
            if (world)
                GameCode_CallScript(vls_Script_line, self, other, previous.x, previous.y, previous.z, p.x, p.y, p.z, width, zero);
            else
                GameCode_CallScript(vls_Script_line_screen, self, other, previous.x, previous.y, p.x, p.y, width);
        }
        previous = p;
        if (last) return;
        t = t + step;
    }
}

// One coordinate of the quadratic curve: lerp of the lerps.
GValue Quadratic(CInstance* self, CInstance* other, const GValue& p0, const GValue& p1, const GValue& p2,
                 const GValue& t)
{
    const GValue a = Lerp(p0, p1, t);
    const GValue b = Lerp(p1, p2, t);
    return Lerp(a, b, t);
}

// A quadratic world curve (start, control, end, width, steps), whole or up to an end fraction.
void WorldQuadratic(CInstance* self, CInstance* other, RValue** args, const GValue* endFraction)
{
    GValue p[9];
    for (int i = 0; i < 9; ++i) p[i] = GameCode_Arg(args, i);
    Walk(
        self, other, true, GameCode_Arg(args, 9), GameCode_Arg(args, 10),
        [&](const GValue& t) {
            return Point{Quadratic(self, other, p[0], p[3], p[6], t), Quadratic(self, other, p[1], p[4], p[7], t),
                         Quadratic(self, other, p[2], p[5], p[8], t)};
        },
        endFraction);
}

} // namespace

VLS_FUNCTION(vls_Script_bezier)
{
    GameScript script("vls_Script_bezier", result);
    WorldQuadratic(self, other, args, nullptr);
    return result;
}

// The leading part of a quadratic world curve, from its start to the end fraction.
VLS_FUNCTION(vls_Script_bezier_part)
{
    GameScript script("vls_Script_bezier_part", result);
    const GValue endFraction = GameCode_Arg(args, 11);
    WorldQuadratic(self, other, args, &endFraction);
    return result;
}

VLS_FUNCTION(vls_Script_bezier_screen)
{
    GameScript script("vls_Script_bezier_screen", result);
    GValue p[6];
    for (int i = 0; i < 6; ++i) p[i] = GameCode_Arg(args, i);
    Walk(self, other, false, GameCode_Arg(args, 6), GameCode_Arg(args, 7), [&](const GValue& t) {
        return Point{Quadratic(self, other, p[0], p[2], p[4], t), Quadratic(self, other, p[1], p[3], p[5], t), GValue()};
    });
    return result;
}

// A cubic world curve: u^3 p0 + 3 u^2 t p1 + 3 u t^2 p2 + t^3 p3 with u = 1 - t.
VLS_FUNCTION(vls_Script_cubic_bezier)
{
    GameScript script("vls_Script_cubic_bezier", result);
    GValue p[12];
    for (int i = 0; i < 12; ++i) p[i] = GameCode_Arg(args, i);
    const GValue three(3);
    Walk(self, other, true, GameCode_Arg(args, 12), GameCode_Arg(args, 13), [&](const GValue& t) {
        const GValue u = GValue(1) - t;
        const GValue uu = u * u, tt = t * t;
        const GValue uuu = uu * u, ttt = tt * t;
        auto at = [&](int k) {
            return ((uuu * p[k] + three * uu * t * p[k + 3]) + three * u * tt * p[k + 6]) + ttt * p[k + 9];
        };
        return Point{at(0), at(1), at(2)};
    });
    return result;
}

// A smooth curve through the points of three coordinate arrays: quadratic
// first and last pieces, cubic pieces between.
VLS_FUNCTION(vls_Script_continous_bezier)
{
    GameScript script("vls_Script_continous_bezier", result);
    const GValue xs = GameCode_Arg(args, 0);
    const GValue ys = GameCode_Arg(args, 1);
    const GValue zs = GameCode_Arg(args, 2);
    const GValue width = GameCode_Arg(args, 3);
    const GValue steps = GameCode_Arg(args, 4);
    const GValue n = GameCode_Call(self, other, BFN_array_length_1d, xs);
    const GValue one(1), two(2), half(0.5), third(0.33);
    auto point = [&](const GValue& index) {
        const int32_t k = index.Int32();
        return Point{GameCode_Element(xs, k), GameCode_Element(ys, k), GameCode_Element(zs, k)};
    };
    for (GValue i(0); GameCode_Less(i, n - one); i = i + one) {
        const Point a = point(i), b = point(i + one);
        if (GameCode_Equal(i, GValue(0))) {
            const Point c = point(i + two);
            const Point d{(c.x - a.x) * half * half, (c.y - a.y) * half * half,
                          (c.z - a.z) * half * half};
            GameCode_CallScript(vls_Script_bezier, self, other, a.x, a.y, a.z, b.x - d.x, b.y - d.y, b.z - d.z, b.x, b.y, b.z, width, steps);
        } else if (GameCode_Equal(i, n - two)) {
            const Point before = point(i - one);
            const Point d{(b.x - before.x) * half * half, (b.y - before.y) * half * half,
                          (b.z - before.z) * half * half};
            GameCode_CallScript(vls_Script_bezier, self, other, a.x, a.y, a.z, a.x + d.x, a.y + d.y, a.z + d.z, b.x, b.y, b.z, width, steps);
        } else {
            const Point before = point(i - one), after = point(i + two);
            const Point c1{a.x + (b.x - before.x) * third * half, a.y + (b.y - before.y) * third * half,
                           a.z + (b.z - before.z) * third * half};
            const Point c2{b.x - (after.x - a.x) * third * half, b.y - (after.y - a.y) * third * half,
                           b.z - (after.z - a.z) * third * half};
            GameCode_CallScript(vls_Script_cubic_bezier, self, other, a.x, a.y, a.z, c1.x, c1.y, c1.z, c2.x, c2.y, c2.z, b.x, b.y, b.z, width, steps);
        }
    }
    return result;
}
