// Details of particular objects drawn from the general shapes: a sheep's wool
// and eyes, a hole in the ground, and two scripts that only set white.
#include "Files/Graphics/Graphics_Draw.h"
#include "game/Game_Draw.h"

using namespace game;

VLS_FUNCTION(vls_Script_circle);
VLS_FUNCTION(vls_Script_circle_screen);
VLS_FUNCTION(vls_Script_world_pos_to_screen_pos);

namespace {
// Sets the draw colour from a script number (as an unsigned 32-bit colour word).
void SetColour(const GValue& colour) { Draw_SetColour(uint32_t(colour.Int64Value())); }
} // namespace

// The sheep's wool: wols discs on the line from the body to its head, each at
// its own offset and radius, all scaled by wol_scale; no shadows.
VLS_FUNCTION(vls_Script_draw_wol)
{
    GameScript script("vls_Script_draw_wol", result);
    SetColour(GameCode_Get(self, VAR_wol_color));
    const GValue zero(0), one(1);
    for (GValue i(0); GameCode_Less(i, GameCode_Get(self, VAR_wols)); i = i + one) {
        const int32_t k = i.Int32();
        const GValue head = GameCode_Get(self, VAR_hoofd);
        const GValue t = GameCode_Get(self, VAR_wol_t, k);
        const GValue px = Lerp(GameCode_GetBuiltin(self, BVAR_x, VARIABLE_NO_INDEX),
                               GameCode_GetBuiltinOn(head, BVAR_x, VARIABLE_NO_INDEX), t);
        const GValue py = Lerp(GameCode_GetBuiltin(self, BVAR_y, VARIABLE_NO_INDEX),
                               GameCode_GetBuiltinOn(head, BVAR_y, VARIABLE_NO_INDEX), t);
        const GValue pz = Lerp(GameCode_Get(self, VAR_z), GameCode_GetOn(head, VAR_z), t);
        const GValue scale = GameCode_Get(self, VAR_wol_scale);
        GameCode_CallScript(vls_Script_circle, self, other, px + Lerp(zero, GameCode_Get(self, VAR_wol_xoff, k), scale),
                            py + Lerp(zero, GameCode_Get(self, VAR_wol_yoff, k), scale),
                            pz + Lerp(zero, GameCode_Get(self, VAR_wol_zoff, k), scale),
                            GameCode_Get(self, VAR_wol_radius, k) * GameCode_Get(self, VAR_wol_scale), one, one, zero,
                            zero);
    }
    return result;
}

// The sheep's eyes, black: with front 0 those deeper than the head (drawn
// before it), with front 1 those less deep (drawn after it).
VLS_FUNCTION(vls_Script_draw_schaap_ogen)
{
    GameScript script("vls_Script_draw_schaap_ogen", result);
    const GValue s = (GameCode_Arg(args, 0) * GValue(2) - GValue(1)) * GValue(-1);
    for (GValue i(0); GameCode_Less(i, GValue(2)); i = i + GValue(1)) {
        const int32_t k = i.Int32();
        SetColour(self, other, GValue(0));
        if (GameCode_Greater(GameCode_Get(self, VAR_oog_depth, k) * s, GameCode_Get(self, VAR_hoofd_depth) * s))
            GameCode_CallScript(vls_Script_circle, self, other, GameCode_Get(self, VAR_oog_x, k), GameCode_Get(self, VAR_oog_y, k),
                                 GameCode_Get(self, VAR_oog_z, k), GValue(2));
    }
    return result;
}

// A hole: three nested ground ellipses from sand to dark brown, each one unit
// of height lower on the screen than the one before.
VLS_FUNCTION(vls_Script_gat_draw)
{
    GameScript script("vls_Script_gat_draw", result);
    const GValue c = GameDraw_CameraOf(self);
    GameCode_CallScript(vls_Script_world_pos_to_screen_pos, self, other, GameCode_GetBuiltin(self, BVAR_x, VARIABLE_NO_INDEX),
                         GameCode_GetBuiltin(self, BVAR_y, VARIABLE_NO_INDEX), GValue(0));
    const GValue sx = GameCode_Get(self, VAR_res_screen_x);
    const GValue sy = GameCode_Get(self, VAR_res_screen_y);
    struct Ring {
        double colour, lift, factor, less;
    };
    const Ring rings[] = {{0xF2D296, 0, 1, 0}, {0xDDBC7E, 1, 0.85, 6}, {0x9B7B53, 2, 0.8, 9}};
    for (const Ring& ring : rings) {
        SetColour(Hex(self, other, GValue(ring.colour)));
        const GValue zoom = GameCode_GetOn(c, VAR_zoom);
        const GValue radius = GameCode_Get(self, VAR_radius);
        // The outer ellipse takes the radius as it is.
        const GValue inner = ring.lift == 0 ? radius
                                            : GameDraw_Max({GValue(0), radius * GValue(ring.factor) - GValue(ring.less)});
        const GValue y = ring.lift == 0 ? sy : sy + (GValue(ring.lift) * zoom) * GameCode_GetOn(c, VAR_zscale);
        GameCode_CallScript(vls_Script_circle_screen, self, other, sx, y, inner * zoom, GValue(1), GameCode_GetOn(c, VAR_yscale));
    }
    return result;
}

VLS_FUNCTION(vls_Script_draw_world)
{
    GameScript script("vls_Script_draw_world", result);
    Draw_SetColour(0xFFFFFF);
    return result;
}

VLS_FUNCTION(vls_Script_draw_kleed)
{
    GameScript script("vls_Script_draw_kleed", result);
    Draw_SetColour(0xFFFFFF);
    return result;
}
