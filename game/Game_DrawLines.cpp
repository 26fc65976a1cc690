// Strokes between world points (plain, with round ends, or a stretched
// sprite) and between screen points, with the shadow lines they register.
#include <algorithm>

#include "Files/Function/Function_Math.h"
#include "game/Game_Draw.h"

using namespace game;

VLS_FUNCTION(vls_Script_circle);

namespace {
// The two ends projected through the caller's camera, on copies of the
// arguments, and the camera's zoom.
struct ScreenSegment {
    GValue x1, y1, x2, y2, zoom;
};
ScreenSegment Project(const GameDrawView& view, RValue** args, int first)
{
    ScreenSegment s{GameCode_Arg(args, first), GameCode_Arg(args, first + 1), GameCode_Arg(args, first + 3),
                    GameCode_Arg(args, first + 4), view->zoom};
    GameDraw_Project(view, s.x1, s.y1, GameCode_Arg(args, first + 2));
    GameDraw_Project(view, s.x2, s.y2, GameCode_Arg(args, first + 5));
    return s;
}
// Wholly outside view 0 by more than the margin.
bool OffView(CInstance* self, const ScreenSegment& s, const GValue& margin)
{
    return GameDraw_OffView(self, Min(s.x1, s.x2) - margin, Min(s.y1, s.y2) - margin, Max(s.x1, s.x2) + margin,
                            Max(s.y1, s.y2) + margin);
}
// A shadow flag asks for a line when its number is above 0.5.
GValue LineShadowFlag(int argc, RValue** args, int position) { return GameCode_ArgOr(argc, args, position, GValue(0)); }

// The segment's ends on screen as plain numbers, when the ends and the
// camera's values are all numbers and both ends come out finite; what the
// value path computes from them is then the plain double arithmetic below (min
// and max of finite numbers, the single-precision direction and distance).
struct NumberSegment {
    double x1, y1, x2, y2;
};
bool ProjectNumbers(const GameDrawView& view, const double (&ends)[6], NumberSegment& s)
{
    if (!view->numbers) return false;
    const GameScreenPoint a = GameDraw_ProjectNumbers(*view, ends[0], ends[1], ends[2]);
    const GameScreenPoint b = GameDraw_ProjectNumbers(*view, ends[3], ends[4], ends[5]);
    s = {a.x, a.y, b.x, b.y};
    return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) && std::isfinite(b.y);
}
// The same of arguments first to first + 5, when they and the `more` ones after them are numbers.
bool ProjectNumbers(const GameDrawView& view, RValue** args, int first, int more, NumberSegment& s)
{
    uint32_t kinds = 0;
    for (int k = first; k < first + 6 + more; ++k) kinds |= args[k]->kind;
    if (kinds != KIND_NUMBER) return false;
    const double ends[6] = {args[first]->val,     args[first + 1]->val, args[first + 2]->val,
                            args[first + 3]->val, args[first + 4]->val, args[first + 5]->val};
    return ProjectNumbers(view, ends, s);
}
// Wholly outside view 0 by more than the margin, on numbers.
bool OffView(CInstance* self, const NumberSegment& s, double margin)
{
    // min and max of finite numbers give what the built-ins give (of equal ones the first).
    return GameDraw_OffView(self, std::min(s.x1, s.x2) - margin, std::min(s.y1, s.y2) - margin,
                            std::max(s.x1, s.x2) + margin, std::max(s.y1, s.y2) + margin);
}
// point_direction and point_dist of the segment's screen ends: single
// precision, a distance not above the epsilon counts as 0.
float Direction(const NumberSegment& s) { return Math_PointDirection(float(s.x1), float(s.y1), float(s.x2), float(s.y2)); }
double Length(const NumberSegment& s)
{
    const double d = double(Math_PointDistance(float(s.x1), float(s.y1), float(s.x2), float(s.y2)));
    return RValue_RealOrder(d, MathEpsilon) > 0 ? d : 0.0;
}

// The stroke of line on numbers: its screen segment and its width.
void StrokeNumbers(CInstance* self, const GameDrawView& view, const NumberSegment& n, double width)
{
    const double thickness = (width / 2.0) * view->zoom.value.val;
    if (OffView(self, n, thickness / 2.0)) return;
    const float dir = Direction(n);
    const double len = Length(n);
    GameCode_Set(self, VAR_res_line_screen_dir, GValue(double(dir)));
    GameDraw_SpriteAt(self, SPR_spr_pixel, 0, float((n.x1 + n.x2) / 2.0), float((n.y1 + n.y2) / 2.0),
                      float(len / 2.0), float(thickness), dir, GameDraw_Colour(), GameDraw_Alpha());
}

// The stroke of line on values: the two ends as arguments 0 to 5, w half its width.
void StrokeValues(CInstance* self, CInstance* other, const GameDrawView& view, RValue** args, const GValue& w)
{
    const ScreenSegment s = Project(view, args, 0);
    const GValue thickness = w * s.zoom;
    if (OffView(self, s, thickness / GValue(2))) return;
    const float dir = float(Dir(s.x1, s.y1, s.x2, s.y2).Real());
    const GValue len = Dist(self, other, s.x1, s.y1, s.x2, s.y2);
    GameCode_Set(self, VAR_res_line_screen_dir, GValue(double(dir)));
    const float alpha = GameDraw_Alpha();
    const int colour = GameDraw_Colour();
    const GValue two(2);
    GameDraw_Sprite(self, GValue(SPR_spr_pixel), GValue(0), (s.x1 + s.x2) / two, (s.y1 + s.y2) / two, len / two,
                    thickness, GValue(double(dir)), colour, alpha);
}
} // namespace

// A stroke of the given width between two world points, drawn as the 2 x 2
// pixel sprite stretched along it; self.res_line_screen_dir takes its screen
// direction when it is drawn. A shadow line is registered before any test.
VLS_FUNCTION(vls_Script_line)
{
    GameScript script("vls_Script_line", result);
    const GValue w = GameCode_Arg(args, 6) / GValue(2);
    const GValue shadow = LineShadowFlag(argc, args, 7);
    if (shadow.Real() > 0.5)
        GameDraw_AddShadowLine(GameCode_Arg(args, 0), GameCode_Arg(args, 1), GameCode_Arg(args, 2),
                               GameCode_Arg(args, 3), GameCode_Arg(args, 4), GameCode_Arg(args, 5), w * GValue(2));
    const GameDrawView view(self);
    if (NumberSegment n; ProjectNumbers(view, args, 0, 1, n))
        StrokeNumbers(self, view, n, args[6]->val);
    else
        StrokeValues(self, other, view, args, w);
    return result;
}

void GameDraw_Line(CInstance* self, CInstance* other, const double (&ends)[6], double width, bool shadow)
{
    GValue unused;
    GameScript script("vls_Script_line", &unused.value);
    if (shadow)
        GameDraw_AddShadowLine(GValue(ends[0]), GValue(ends[1]), GValue(ends[2]), GValue(ends[3]), GValue(ends[4]),
                               GValue(ends[5]), GValue((width / 2.0) * 2.0));
    const GameDrawView view(self);
    if (NumberSegment n; ProjectNumbers(view, ends, n)) {
        StrokeNumbers(self, view, n, width);
        return;
    }
    RValue values[6];
    RValue* args[6];
    for (int k = 0; k < 6; ++k) {
        RValue_SetReal(&values[k], ends[k]);
        args[k] = &values[k];
    }
    StrokeValues(self, other, view, args, GValue(width / 2.0));
}

// line with a disc of half its width at each end.
VLS_FUNCTION(vls_Script_line_rounded)
{
    GameScript script("vls_Script_line_rounded", result);
    const GValue r = GameCode_Arg(args, 6) / GValue(2);
    const GValue shadow = LineShadowFlag(argc, args, 7);
    const GValue one(1), zero(0);
    GameCode_CallScript(vls_Script_circle, self, other, GameCode_Arg(args, 0), GameCode_Arg(args, 1), GameCode_Arg(args, 2), r, one, one, zero, zero);
    GameCode_CallScript(vls_Script_line, self, other, GameCode_Arg(args, 0), GameCode_Arg(args, 1), GameCode_Arg(args, 2), GameCode_Arg(args, 3),
                         GameCode_Arg(args, 4), GameCode_Arg(args, 5), r * GValue(2), shadow);
    GameCode_CallScript(vls_Script_circle, self, other, GameCode_Arg(args, 3), GameCode_Arg(args, 4), GameCode_Arg(args, 5), r, one, one, zero, zero);
    return result;
}

// A stroke between two screen points, width pixels thick.
VLS_FUNCTION(vls_Script_line_screen)
{
    GameScript script("vls_Script_line_screen", result);
    const GValue x1 = GameCode_Arg(args, 0);
    const GValue y1 = GameCode_Arg(args, 1);
    const GValue x2 = GameCode_Arg(args, 2);
    const GValue y2 = GameCode_Arg(args, 3);
    const GValue two(2);
    const GValue w = GameCode_Arg(args, 4) / two;
    const int colour = GameDraw_Colour();
    const float dir = float(Dir(x1, y1, x2, y2).Real());
    const GValue len = Dist(self, other, x1, y1, x2, y2);
    const float alpha = GameDraw_Alpha();
    GameDraw_Sprite(self, GValue(SPR_spr_pixel), GValue(0), (x1 + x2) / two, (y1 + y2) / two, len / two, w,
                    GValue(double(dir)), colour, alpha);
    return result;
}

// A sprite stretched between two world points, thickness high, untinted; its
// shadow line is twice the thickness wide.
VLS_FUNCTION(vls_Script_sprite_line)
{
    GameScript script("vls_Script_sprite_line", result);
    const GValue sprite = GameCode_Arg(args, 0);
    const GValue frame = GameCode_Arg(args, 1);
    const GValue thickness = GameCode_Arg(args, 8);
    const GValue shadow = LineShadowFlag(argc, args, 9);
    if (shadow.Real() > 0.5)
        GameDraw_AddShadowLine(GameCode_Arg(args, 2), GameCode_Arg(args, 3), GameCode_Arg(args, 4),
                               GameCode_Arg(args, 5), GameCode_Arg(args, 6), GameCode_Arg(args, 7),
                               thickness * GValue(2));
    const GameDrawView view(self);
    const ScreenSegment s = Project(view, args, 2);
    const GValue height = thickness * s.zoom;
    if (OffView(self, s, height / GValue(2))) return result;
    const float dir = float(Dir(s.x1, s.y1, s.x2, s.y2).Real());
    const GValue len = Dist(self, other, s.x1, s.y1, s.x2, s.y2);
    const GValue two(2);
    GameDraw_Sprite(self, sprite, frame, (s.x1 + s.x2) / two, (s.y1 + s.y2) / two,
                    len / GameCode_SpriteWidth(self, other, sprite),
                    height / GameCode_SpriteHeight(self, other, sprite), GValue(double(dir)), -1, 1.0f);
    return result;
}
