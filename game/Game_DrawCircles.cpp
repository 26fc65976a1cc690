// Colours, discs and half discs at world points, shadow balls, and the screen
// circles and rounded rectangles.
#include <cmath>
#include <utility>

#include "game/Game_Draw.h"

VLS_FUNCTION(vls_Script_line_screen);
VLS_FUNCTION(vls_Script_circle_screen);

// 0xRRGGBB as the game writes colours -> the engine's 0xBBGGRR, as a 64-bit
// integer; bits above the low 24 are dropped.
VLS_FUNCTION(vls_Script_color_hex)
{
    GameScript script("vls_Script_color_hex", result);
    const GValue value = GameCode_Arg(args, 0);
    // The value is converted once for each byte, as the game's code does.
    const int64_t colour = ((value.Int64Value() << 16) & 0xFF0000) | (value.Int64Value() & 0xFF00) |
                           ((value.Int64Value() >> 16) & 0xFF);
    script.Return(GValue::Int64(colour));
    return result;
}

// A filled disc at a world point, its screen radius r * zoom before the
// stretches, drawn with the smallest disc sprite that holds it; optionally a
// shadow ball, registered before anything else.
VLS_FUNCTION(vls_Script_circle)
{
    GameScript script("vls_Script_circle", result);
    GValue x = GameCode_Arg(args, 0);
    GValue y = GameCode_Arg(args, 1);
    const GValue z = GameCode_Arg(args, 2);
    const GValue r = GameCode_Arg(args, 3);
    const GValue xs = GameCode_ArgOr(argc, args, 4, GValue(1));
    const GValue ys = GameCode_ArgOr(argc, args, 5, GValue(1));
    const GValue angle = GameCode_ArgOr(argc, args, 6, GValue(0));
    const GValue shadow = GameCode_ArgOr(argc, args, 7, GValue(0));
    if (GameDraw_AsksForShadowBall(shadow)) GameDraw_AddShadowBall(x, y, z, r, GameDraw_IsBezier(shadow));
    const GameDrawView view(self);
    if (view->numbers && (x.value.kind | y.value.kind | z.value.kind | r.value.kind | xs.value.kind | ys.value.kind) ==
                             KIND_NUMBER) {
        // Numbers: the value path below on their doubles, while the max of
        // the stretched radii is that of finite numbers.
        const double rx = r.value.val * xs.value.val, ry = r.value.val * ys.value.val;
        if (std::isfinite(rx) && std::isfinite(ry)) {
            const GameScreenPoint p = GameDraw_ProjectNumbers(*view, x.value.val, y.value.val, z.value.val);
            const double zoom = view->zoom.value.val;
            const double radius = (ry > rx ? ry : rx) * zoom;
            if (GameDraw_OffView(self, p.x - radius, p.y - radius, p.x + radius, p.y + radius)) return result;
            const DiscSprite disc = GameDraw_Disc(GValue(radius));
            const double scale = r.value.val / disc.base;
            GameDraw_SpriteAt(self, disc.sprite, 0, float(p.x), float(p.y), float((xs.value.val * scale) * zoom),
                              float((ys.value.val * scale) * zoom), float(angle.Real()), GameDraw_Colour(),
                              GameDraw_Alpha());
            return result;
        }
    }
    GameDraw_Project(view, x, y, z);
    const GValue zoom = view->zoom;
    const GValue radius = GameDraw_Max({r * xs, r * ys}) * zoom;
    if (GameDraw_OffView(self, x - radius, y - radius, x + radius, y + radius)) return result;
    const DiscSprite disc = GameDraw_Disc(radius);
    const GValue scale = r / GValue(disc.base);
    const int colour = GameDraw_Colour();
    const float alpha = GameDraw_Alpha();
    GameDraw_Sprite(self, GValue(disc.sprite), GValue(0), x, y, (xs * scale) * zoom, (ys * scale) * zoom, angle, colour,
                    alpha);
    return result;
}

// A shadow ball without drawing.
VLS_FUNCTION(vls_Script_draw_shadow)
{
    GameScript script("vls_Script_draw_shadow", result);
    GameDraw_AddShadowBall(GameCode_Arg(args, 0), GameCode_Arg(args, 1), GameCode_Arg(args, 2), GameCode_Arg(args, 3),
                           false);
    return result;
}

namespace {
// A half disc (dome up at angle 0) at a world point with the sprite whose half
// disc has that radius in pixels; shadow balls as circle registers them.
void HalfCircle(CInstance* self, CInstance* other, int argc, RValue** args, int sprite, double spriteRadius,
                double shadowDefault)
{
    GValue x = GameCode_Arg(args, 0);
    GValue y = GameCode_Arg(args, 1);
    const GValue z = GameCode_Arg(args, 2);
    const GValue r = GameCode_Arg(args, 3);
    const GValue xs = GameCode_ArgOr(argc, args, 4, GValue(1));
    const GValue ys = GameCode_ArgOr(argc, args, 5, GValue(1));
    const GValue angle = GameCode_ArgOr(argc, args, 6, GValue(0));
    const GValue shadow = GameCode_ArgOr(argc, args, 7, GValue(shadowDefault));
    if (GameDraw_AsksForShadowBall(shadow)) GameDraw_AddShadowBall(x, y, z, r, GameDraw_IsBezier(shadow));
    const GameDrawView view(self);
    GameDraw_Project(view, x, y, z);
    const GValue s = r / GValue(spriteRadius);
    const float alpha = GameDraw_Alpha();
    const int colour = GameDraw_Colour();
    const GValue zoom = view->zoom;
    GameDraw_Sprite(self, GValue(sprite), GValue(0), x, y, xs * s * zoom, ys * s * zoom, angle, colour, alpha);
}
} // namespace

VLS_FUNCTION(vls_Script_circle_half)
{
    GameScript script("vls_Script_circle_half", result);
    HalfCircle(self, other, argc, args, SPR_spr_circle_64_half, 64, 0);
    return result;
}

VLS_FUNCTION(vls_Script_circle_half_hires)
{
    GameScript script("vls_Script_circle_half_hires", result);
    HalfCircle(self, other, argc, args, SPR_spr_circle_256_half, 256, 1);
    return result;
}

// A filled circle or ellipse in screen pixels, the disc sprite chosen by the
// larger semi-axis.
VLS_FUNCTION(vls_Script_circle_screen)
{
    GameScript script("vls_Script_circle_screen", result);
    const GValue x = GameCode_Arg(args, 0);
    const GValue y = GameCode_Arg(args, 1);
    const GValue radius = GameCode_Arg(args, 2);
    const GValue xs = GameCode_ArgOr(argc, args, 3, GValue(1));
    const GValue ys = GameCode_ArgOr(argc, args, 4, GValue(1));
    const GValue angle = GameCode_ArgOr(argc, args, 5, GValue(0));
    const DiscSprite disc = GameDraw_Disc(GameDraw_Max({radius * xs, radius * ys}));
    const GValue scale = radius / GValue(disc.base);
    const float alpha = GameDraw_Alpha();
    const int colour = GameDraw_Colour();
    GameDraw_Sprite(self, GValue(disc.sprite), GValue(0), x, y, xs * scale, ys * scale, angle, colour, alpha);
    return result;
}

// A filled rectangle with rounded corners: two crossing bands and four corner
// discs, the radius at most half of either side.
VLS_FUNCTION(vls_Script_roundrect_screen)
{
    GameScript script("vls_Script_roundrect_screen", result);
    GValue x1 = GameCode_Arg(args, 0);
    GValue y1 = GameCode_Arg(args, 1);
    GValue x2 = GameCode_Arg(args, 2);
    GValue y2 = GameCode_Arg(args, 3);
    if (GameCode_Greater(x1, x2)) std::swap(x1, x2);
    if (GameCode_Greater(y1, y2)) std::swap(y1, y2);
    const GValue two(2);
    const GValue radius = GameDraw_Min({(x2 - x1) / two, (y2 - y1) / two, GameCode_Arg(args, 4)});
    const GValue midY = (y1 + y2) / two;
    GameCode_CallScript(vls_Script_line_screen, self, other, x1, midY, x2, midY, (y2 - y1) - radius * two);
    const GValue midX = (x1 + x2) / two;
    GameCode_CallScript(vls_Script_line_screen, self, other, midX, y1, midX, y2, (x2 - x1) - radius * two);
    GameCode_CallScript(vls_Script_circle_screen, self, other, x1 + radius, y1 + radius, radius);
    GameCode_CallScript(vls_Script_circle_screen, self, other, x2 - radius, y1 + radius, radius);
    GameCode_CallScript(vls_Script_circle_screen, self, other, x1 + radius, y2 - radius, radius);
    GameCode_CallScript(vls_Script_circle_screen, self, other, x2 - radius, y2 - radius, radius);
    return result;
}
