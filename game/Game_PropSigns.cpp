// The sign board (obj_bord): a leaning post with a board that carries a
// texture of writing on its front, and a text that floats above it while the
// player stands within 70.
#include "game/Game_Fence.h"

using namespace game;

// Builds a sign whose random shape is rolled once in Create and stored, so each draw shows the
// same board. Step sets the text scale from the player's distance. Draw rebuilds x, y and z from
// the stored foot and offsets, and the floating text then uses that position. Both draw events
// read self's camera, which must be set by then.
VLS_FUNCTION(vls_Object_obj_bord_Create_0)
{
    GameScript event("vls_Object_obj_bord_Create_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    Set(self, VAR_z, 0);
    Set(self, VAR_sta_radius, 8);
    Set(self, VAR_x_start, X(self));
    Set(self, VAR_y_start, Y(self));
    Set(self, VAR_height, GameCode_Call(self, other, BFN_random_range, 50, 60));
    Set(self, VAR_xoff, GameCode_Call(self, other, BFN_random_range, -3, 3));
    Set(self, VAR_yoff, GameCode_Call(self, other, BFN_random_range, -3, 3));
    Set(self, VAR_next, Noone());
    Set(self, VAR_angle, GameCode_Call(self, other, BFN_random, 360));
    Set(self, VAR_radius, 20);
    Set(self, VAR_bord_w, 45);
    Set(self, VAR_bord_height, 30);
    for (int32_t i = 0; i < 4; ++i) {
        Set(self, VAR_xyoff, i, GameCode_Call(self, other, BFN_random_range, 0.9, 1.1));
        Set(self, VAR_zoff, i, GameCode_Call(self, other, BFN_random_range, -2, 2));
    }
    Set(self, VAR_bord_tekst,
        GValue("sign") + GameCode_Call(self, other, BFN_string,
                                       GameCode_Call(self, other, BFN_instance_number, int(OBJ_obj_bord))));
    Set(self, VAR_text_scale, 1);
    return result;
}

// The text shows at once within 70 of the player and vanishes at once beyond.
VLS_FUNCTION(vls_Object_obj_bord_Step_0)
{
    GameScript event("vls_Object_obj_bord_Step_0", result);
    // Sorted by height 0, although Draw leaves z at the board's height.
    SetDepth(self, other, X(self), Y(self), GValue(0));
    Set(self, VAR_target_scale, 0);
    if (Exists(self, other, OBJ_man)) {
        const GValue man(OBJ_man);
        // At exactly 70 the text is already hidden. Without a man the target stays 0 and no
        // position is read.
        if (GameCode_Less(Dist(self, other, X(self), Y(self), XOn(man), YOn(man)), GValue(70)))
            Set(self, VAR_target_scale, 1);
    }
    Set(self, VAR_text_scale, Get(self, VAR_target_scale));
    return result;
}

VLS_FUNCTION(vls_Object_obj_bord_Draw_0)
{
    GameScript event("vls_Object_obj_bord_Draw_0", result);
    SetColour(self, other, Hex(self, other, 0x705142));
    // Starts from the stored foot on each draw, so the offset of up to 3 does not add up.
    SetX(self, Get(self, VAR_x_start) + Get(self, VAR_xoff));
    SetY(self, Get(self, VAR_y_start) + Get(self, VAR_yoff));
    Set(self, VAR_z, Get(self, VAR_height));
    GValue x = X(self), y = Y(self);
    const GValue z = Get(self, VAR_z), angle = Get(self, VAR_angle), bh = Get(self, VAR_bord_height);
    GameCode_CallScript(vls_Script_line, self, other, Get(self, VAR_x_start), Get(self, VAR_y_start), 0, x, y,
                        z + GValue(8), 8, 0);
    // Half the board as a vector along its angle: 22.5 long for width 45.
    GValue dx = Ldx(Get(self, VAR_bord_w) / GValue(2), angle);
    GValue dy = Ldy(Get(self, VAR_bord_w) / GValue(2), angle);
    GValue k[4], h[4];
    for (int32_t i = 0; i < 4; ++i) {
        k[i] = Get(self, VAR_xyoff, i);
        h[i] = Get(self, VAR_zoff, i);
    }
    SetColour(self, other, Hex(self, other, 0x936B57));
    // Corners go top then bottom at one end, then top and bottom at the other. Each has its own
    // factor and height shift, so a half width of 22.5 becomes 20.25 to 24.75.
    GameCode_CallScript(vls_Script_quad, self, other, x + dx * k[0], y + dy * k[0], z + h[0], x + dx * k[1],
                        y + dy * k[1], z - bh + h[1], x - dx * k[2], y - dy * k[2], z + h[2], x - dx * k[3],
                        y - dy * k[3], z - bh + h[3]);
    GameCode_CallScript(vls_Script_line, self, other, x + dx, y + dy, z, x - dx, y - dy, z, 3);
    SetColour(self, other, 0xFFFFFF);
    const GValue rotation = On(Get(self, VAR_camera), VAR_rotation);
    // Draws the writing only when the cosine of angle plus camera rotation is negative: a sum of
    // 180 shows it, a sum of 0 does not. Leaving here is harmless to the position, which has not
    // been shifted yet.
    if (!GameCode_Less(Ldx(1, angle + rotation), GValue(0))) return result;
    // The written side faces the camera: the writing, 85 % as wide, 2 in from
    // the top and bottom edges and 2 in front of the board.
    const GValue nx = Ldx(1, angle + GValue(90));
    const GValue ny = Ldy(1, angle + GValue(90));
    dx = dx * GValue(0.85);
    dy = dy * GValue(0.85);
    SetX(self, X(self) + GValue(2) * nx);
    SetY(self, Y(self) + GValue(2) * ny);
    x = X(self);
    y = Y(self);
    const GValue inset(2);
    // These corners run round the edge, unlike the quad's order. At height 55 with board height
    // 30, the top lies at 53 and the bottom at 27 before the random shifts.
    GameCode_CallScript(vls_Script_sprite_perspective, self, other, int(SPR_spr_bord_tekst), 0, x - dx * k[0],
                        y - dy * k[0], z - inset + h[0], x + dx * k[1], y + dy * k[1], z - inset + h[1], x + dx * k[2],
                        y + dy * k[2], z - bh + inset + h[2], x - dx * k[3], y - dy * k[3], z - bh + inset + h[3]);
    // Takes back the shift toward the front, so the floating text and the next distance test use
    // the board's own position.
    SetX(self, X(self) - GValue(2) * nx);
    SetY(self, Y(self) - GValue(2) * ny);
    return result;
}

// The floating text, on top of the world; none while a talk box talks.
VLS_FUNCTION(vls_Object_obj_bord_Draw_73)
{
    GameScript event("vls_Object_obj_bord_Draw_73", result);
    const GValue text = Get(self, VAR_bord_tekst);
    if (text.IsString() && GameCode_Equal(text, GValue(""))) return result;
    // The existence test comes first, so talking is read only when there is a talkie.
    if (Exists(self, other, OBJ_talkie) && True(On(GValue(OBJ_talkie), VAR_talking))) return result;
    SetColour(self, other, 0xFFFFFF);
    // Leaves its answer in self's res_screen_x and res_screen_y, which the text call below reads,
    // so it must run before it.
    GameCode_CallScript(vls_Script_world_pos_to_screen_pos, self, other, X(self), Y(self),
                        Get(self, VAR_height) + GValue(30));
    GameCode_Call(self, other, BFN_draw_set_valign, 1);
    GameCode_Call(self, other, BFN_draw_set_halign, 1);
    SetColour(self, other, Hex(self, other, 0xFFEECE));
    // Beyond 70 text_scale is 0 and so is the size. Up close, an aspect_zoom of 1 gives 0.25.
    const GValue s = Get(self, VAR_text_scale) * On(Get(self, VAR_camera), VAR_aspect_zoom) / GValue(4);
    GameCode_CallScript(vls_Script_text_draw, self, other, Get(self, VAR_res_screen_x), Get(self, VAR_res_screen_y),
                        text, s, s, 0);
    return result;
}
