// The steps the drawing scripts share: draw colour and alpha, the typed sprite
// draw, the disc sprites, the test against view 0 and the world object's
// shadow stores.
#include <cmath>
#include <cstring>

#include "Files/Function/Function_Graphics.h"
#include "Files/Function/Function_Math.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "game/Game_Draw.h"

namespace {
// The scripts take the max or min of two or four values. Finite numbers, the
// common case, are compared as the engine's routine compares them (the first
// of equal ones is kept); other values go to that routine.
constexpr size_t kMostValues = 4;
template <bool Largest>
GValue Extreme(void (*pick)(RValue*, int, RValue**), std::initializer_list<GValue> values)
{
    const GValue* best = nullptr;
    for (const GValue& value : values) {
        if (!game::FiniteNumber(value)) {
            best = nullptr;
            break;
        }
        if (best == nullptr || (Largest ? value.value.val > best->value.val : value.value.val < best->value.val))
            best = &value;
    }
    if (best != nullptr)
        return *best;
    RValue* pointers[kMostValues];
    int count = 0;
    for (const GValue& value : values)
        if (size_t(count) < kMostValues) pointers[count++] = const_cast<RValue*>(&value.value);
    GValue result;
    pick(&result.value, count, pointers);
    return result;
}
} // namespace

GValue GameDraw_Max(std::initializer_list<GValue> values) { return Extreme<true>(Math_MaxValue, values); }
GValue GameDraw_Min(std::initializer_list<GValue> values) { return Extreme<false>(Math_MinValue, values); }

// What draw_get_colour and draw_get_alpha give, read from the draw state.
int GameDraw_Colour() { return int(Draw_GetColour() & 0xFFFFFFu); }
float GameDraw_Alpha() { return Draw_GetAlpha(); }

void GameDraw_Sprite(CInstance* self, const GValue& sprite, const GValue& frame, const GValue& x, const GValue& y,
                     const GValue& xscale, const GValue& yscale, const GValue& angle, int colour, float alpha)
{
    Direct_draw_sprite_ext(self, sprite.Int32(), frame.Int32(), float(x.Real()), float(y.Real()), float(xscale.Real()),
                           float(yscale.Real()), float(angle.Real()), colour, alpha);
}

DiscSprite GameDraw_Disc(const GValue& size)
{
    static const DiscSprite kDiscs[] = {
        {SPR_spr_circle_8, 8}, {SPR_spr_circle_16, 16}, {SPR_spr_circle_32, 32},
        {SPR_spr_circle_64, 64}, {SPR_spr_circle_128, 128},
    };
    for (const DiscSprite& disc : kDiscs)
        if (!GameCode_Greater(size, GValue(disc.base))) return disc;
    return {SPR_spr_circle_256, 256};
}

bool GameDraw_OffView(CInstance* self, const GValue& left, const GValue& top, const GValue& right,
                      const GValue& bottom)
{
    return GameCode_Less(right, GValue(0)) || GameCode_Less(bottom, GValue(0)) ||
           GameCode_Greater(left, GameCode_GetBuiltin(self, BVAR_view_wview, 0)) ||
           GameCode_Greater(top, GameCode_GetBuiltin(self, BVAR_view_hview, 0));
}

bool GameDraw_IsBezier(const GValue& shadow)
{
    return shadow.IsString() && shadow.Text() != nullptr && std::strcmp(shadow.Text(), "bezier") == 0;
}

bool GameDraw_AsksForShadowBall(const GValue& shadow)
{
    return GameDraw_IsBezier(shadow) || std::trunc(shadow.Real()) >= 1;
}

void GameDraw_AddShadowBall(const GValue& x, const GValue& y, const GValue& z, const GValue& r, bool bezier)
{
    const GValue world(OBJ_world);
    GValue n = GameCode_GetOn(world, VAR_shadow_balls);
    const int32_t i = n.Int32();
    GameCode_SetOn(world, VAR_shadow_bal_x, i, x);
    GameCode_SetOn(world, VAR_shadow_bal_y, i, y);
    GameCode_SetOn(world, VAR_shadow_bal_z, i, z);
    GameCode_SetOn(world, VAR_shadow_bal_r, i, r);
    GameCode_SetOn(world, VAR_shadow_bal_bezier, i, GValue(bezier ? 1 : 0));
    ++n;
    GameCode_SetOn(world, VAR_shadow_balls, n);
}

void GameDraw_AddShadowLine(const GValue& x1, const GValue& y1, const GValue& z1, const GValue& x2, const GValue& y2,
                            const GValue& z2, const GValue& width)
{
    const GValue world(OBJ_world);
    GValue n = GameCode_GetOn(world, VAR_shadow_lines);
    const int32_t i = n.Int32();
    GameCode_SetOn(world, VAR_shadow_line_x1, i, x1);
    GameCode_SetOn(world, VAR_shadow_line_y1, i, y1);
    GameCode_SetOn(world, VAR_shadow_line_z1, i, z1);
    GameCode_SetOn(world, VAR_shadow_line_x2, i, x2);
    GameCode_SetOn(world, VAR_shadow_line_y2, i, y2);
    GameCode_SetOn(world, VAR_shadow_line_z2, i, z2);
    GameCode_SetOn(world, VAR_shadow_line_w, i, width);
    ++n;
    GameCode_SetOn(world, VAR_shadow_lines, n);
}
