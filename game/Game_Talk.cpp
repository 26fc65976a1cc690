// The talk box (talkie: a prompt over its target typed one character a frame
// with a click, drawn as text with a cream copy or with the arrow sprite) and
// the neighbour's speech bubble (bubble: a timer that grows a white bubble
// over the neighbour's head and shrinks it again).
#include <cstring>

#include "game/Game_Character.h"

using namespace game;

namespace {
GValue AspectZoom(CInstance* self) { return On(Get(self, VAR_camera), VAR_aspect_zoom); }

// Where the box hangs: along a capsule target by target_t (off screen when its
// other end is gone), above any other target by target_z_offset.
void Anchor(CInstance* self, CInstance* other, const GValue& target)
{
    if (True(On(target, VAR_is_capsule))) {
        const GValue end = On(target, VAR_ander);
        if (!Exists(self, other, end)) {
            // The off-screen position goes into the same two fields the talkie's Draw reads after
            // a projection, so the caller needs no separate case for a missing end.
            Set(self, VAR_res_screen_x, GValue(-1000));
            Set(self, VAR_res_screen_y, GValue(-1000));
            return;
        }
        const GValue t = Get(self, VAR_target_t);
        GameCode_CallScript(vls_Script_world_pos_to_screen_pos, self, other, Lerp(XOn(target), XOn(end), t),
                            Lerp(YOn(target), YOn(end), t), Lerp(On(target, VAR_z), On(end, VAR_z), t));
        return;
    }
    GameCode_CallScript(vls_Script_world_pos_to_screen_pos, self, other, XOn(target), YOn(target),
                        On(target, VAR_z) + Get(self, VAR_target_z_offset));
}

// One more character while talking for a player who can act (a space or "#"
// is passed over with the next one), with a click; otherwise the text empties.
void Type(CInstance* self, CInstance* other)
{
    const GValue player(OBJ_man);
    if (GameCode_FlagOn(Get(self, VAR_talking)) && GameCode_FlagOn(On(player, VAR_controlled))) {
        // Character positions count from 1, while a new target or an emptied text leaves t at 0,
        // so t is lifted to 1 before it is used as an index.
        Set(self, VAR_t, GameCode_Call(self, other, BFN_max, 1, Get(self, VAR_t)));
        const GValue text = Get(self, VAR_text);
        // Once t is past the last character the text stays whole and no more clicks sound. With "a
        // b", t goes 1 to 2, then 2 to 4 across the space, and 4 is over the length of 3.
        if (GameCode_Greater(Get(self, VAR_t), GameCode_Call(self, other, BFN_string_length, text))) return;
        const GValue c = GameCode_Call(self, other, BFN_string_char_at, text, Get(self, VAR_t));
        const char* ch = c.Text();
        if (ch != nullptr && (std::strcmp(ch, "#") == 0 || std::strcmp(ch, " ") == 0)) Add(self, VAR_t, GValue(1));
        Add(self, VAR_t, GValue(1));
        const GValue click = GameCode_Call(self, other, BFN_choose, int(SND_snd_letterAppear0),
                                           int(SND_snd_letterAppear1), int(SND_snd_letterAppear2));
        GameCode_CallScript(vls_Script_sound, self, other, click,
                            GameCode_Call(self, other, BFN_random_range, 0.9, 1.1), GValue(0.1), GValue(0));
        return;
    }
    // Reached when either talking or the player's controlled flag is off. The next text then
    // starts typing from its beginning.
    Set(self, VAR_text, "");
    Set(self, VAR_t, GValue(0));
}
} // namespace

VLS_FUNCTION(vls_Object_talkie_Draw_73)
{
    GameScript event("vls_Object_talkie_Draw_73", result);
    // The font must be set first, because string_height and string_width below measure with the
    // current font.
    GameCode_Call(self, other, BFN_draw_set_font, int(FNT_fnt_waku));
    // A changed target restarts the typing. The comparison needs last_target from the previous
    // draw, which is why that field is written only at the end.
    if (!GameCode_Equal(Get(self, VAR_target), Get(self, VAR_last_target))) Set(self, VAR_t, GValue(0));
    if (!Exists(self, other, Get(self, VAR_target))) Set(self, VAR_target, Noone());
    const GValue target = Get(self, VAR_target);
    if (!IsNoone(target)) {
        const GValue az = AspectZoom(self), eighth = GValue(8);
        Anchor(self, other, target);
        SetX(self, Get(self, VAR_res_screen_x));
        // The box is raised by its text height plus 5, scaled by an eighth of the aspect zoom: a
        // height of 35 at zoom 1 gives 40 / 8 = 5 screen units.
        SetY(self, Get(self, VAR_res_screen_y) -
                       (GValue(5) + GameCode_Call(self, other, BFN_string_height, Get(self, VAR_text))) * az / eighth);
        // The visible part is cut before Type advances t, so a newly typed character appears on
        // the next draw.
        const GValue shown = GameCode_Call(self, other, BFN_string_copy, Get(self, VAR_text), 0, Get(self, VAR_t));
        Type(self, other);
        // Width and height come from the whole text, not the part shown, so the left edge stays
        // put while characters are added.
        Set(self, VAR_width, GameCode_Call(self, other, BFN_string_width, Get(self, VAR_text)) * az / eighth);
        Set(self, VAR_height, GameCode_Call(self, other, BFN_string_height, Get(self, VAR_text)) * az / eighth);
        // Alignment 0 is left and top, which makes the coordinates passed to the text script the
        // text's upper left corner.
        GameCode_Call(self, other, BFN_draw_set_halign, 0);
        GameCode_Call(self, other, BFN_draw_set_valign, 0);
        if (True(Get(self, VAR_talking))) {
            const GValue s = GValue(0.25) * az, zero(0);
            const GValue left = X(self) - Get(self, VAR_width) / GValue(2);
            const GValue top = Y(self) - Get(self, VAR_height) / GValue(2);
            SetColour(self, other, 0);
            GameCode_CallScript(vls_Script_text_draw, self, other, left, top, shown, s, s, zero);
            const GValue type = On(GValue(OBJ_man), VAR_talk_type);
            // Only a talk_type holding a zero-length string gets the cream copy, laid up and to
            // the left so the black text remains as its shadow. A null Text() or any longer string
            // gets the arrow.
            if (type.Text() != nullptr && type.Text()[0] == '\0') {
                SetColour(self, other, Hex(self, other, 0xFFEECE));
                GameCode_CallScript(vls_Script_text_draw, self, other, left - GValue(2) * az, top - GValue(2) * az,
                                    shown, s, s, zero);
            } else {
                SetColour(self, other, Hex(self, other, 0xE56947));
                GameCode_CallScript(vls_Script_sprite_screen, self, other, GValue(SPR_spr_pijltje), zero, X(self),
                                    Y(self), s, s);
            }
        }
    }
    // Stored after a vanished target has become noone, so the next real target counts as new and
    // resets t.
    Set(self, VAR_last_target, Get(self, VAR_target));
    return result;
}

VLS_FUNCTION(vls_Object_bubble_Create_0)
{
    GameScript event("vls_Object_bubble_Create_0", result);
    // Lower depths are drawn later, so this large negative value puts the bubble in front of
    // instances with higher depths.
    GameCode_SetBuiltin(self, BVAR_depth, GValue(-100000));
    SetX(self, GValue(0));
    SetY(self, GValue(0));
    // A yscale of 0 is below the Draw's threshold, so the bubble starts hidden.
    for (GameVariable v : {VAR_z, VAR_yscale, VAR_target_yscale, VAR_anim_ind, VAR_is_visible, VAR_visible_timer})
        Set(self, v, GValue(0));
    GameCode_CallScript(vls_Script_find_camera, self, other);
    return result;
}

VLS_FUNCTION(vls_Object_bubble_Step_0)
{
    GameScript event("vls_Object_bubble_Step_0", result);
    // The timer drops before it is tested, so a value of 3 shows the bubble for two steps. At the
    // end it is held at 0 rather than running negative.
    Add(self, VAR_visible_timer, GValue(-1));
    if (GameCode_Greater(Get(self, VAR_visible_timer), GValue(0))) {
        Set(self, VAR_is_visible, GValue(1));
    } else {
        Set(self, VAR_visible_timer, GValue(0));
        Set(self, VAR_is_visible, GValue(0));
    }
    // Only the goal changes here; the Draw eases yscale towards it.
    Set(self, VAR_target_yscale, Get(self, VAR_is_visible));
    return result;
}

// The bubble trails the neighbour 120 above its height. Its picture: a white
// oval 28 by 20 units (times the camera's zoom) squashed by yscale, with a
// tail towards the neighbour and three dots that ripple with anim_ind.
VLS_FUNCTION(vls_Object_bubble_Draw_0)
{
    GameScript event("vls_Object_bubble_Draw_0", result);
    const GValue neighbour(OBJ_buurman);
    const GValue tenth(0.1);
    // Each draw closes a tenth of the gap, so 100 becomes 90, then 81. This runs before the early
    // return, so a hidden bubble keeps following too.
    SetX(self, X(self) + (XOn(neighbour) - X(self)) * tenth);
    SetY(self, Y(self) + (YOn(neighbour) - Y(self)) * tenth);
    Set(self, VAR_z, Get(self, VAR_z) + (On(neighbour, VAR_z) + GValue(120) - Get(self, VAR_z)) * tenth);
    GameCode_CallScript(vls_Script_world_pos_to_screen_pos, self, other, X(self), Y(self), Get(self, VAR_z));
    // From 0 towards 1 the scale goes 0.2, 0.36, 0.488. Shrinking from 1, it takes 21 draws to
    // fall below 0.01, where drawing stops.
    Add(self, VAR_yscale, (Get(self, VAR_target_yscale) - Get(self, VAR_yscale)) * GValue(0.2));
    Add(self, VAR_anim_ind, GValue(0.01));
    SetColour(self, other, 16777215);
    const GValue ys = Get(self, VAR_yscale);
    if (!GameCode_Greater(ys, GValue(0.01))) return result;
    const GValue zoom = On(Get(self, VAR_camera), VAR_zoom);
    const GValue sx = Get(self, VAR_res_screen_x), sy = Get(self, VAR_res_screen_y);
    // Half the oval's current height. At zoom 1 and full scale it is 10, so the tail starts 5
    // below the centre, inside the oval, and ends at 18, which is 8 past its edge.
    const GValue h = GValue(10) * zoom * ys;
    GameCode_CallScript(vls_Script_triangle_screen, self, other, sx - GValue(4) * zoom, sy + h * GValue(0.5),
                        sx + GValue(4) * zoom, sy + h * GValue(0.5), sx, sy + h * GValue(1.8));
    GameCode_CallScript(vls_Script_circle_screen, self, other, sx, sy, GValue(10) * zoom, GValue(1.4), ys, GValue(0));
    SetColour(self, other, 0x505050);
    for (int k = -1; k <= 1; ++k) {
        // anim_ind grows 0.01 a draw, which is 36 degrees here, so a ripple repeats every ten
        // draws. The dots are 120 degrees apart, and the lift shrinks with yscale so they stay
        // within the squashed oval.
        const GValue lift = Ldy(GValue(2) * zoom * ys, Get(self, VAR_anim_ind) * GValue(3600) + GValue(120 * k));
        GameCode_CallScript(vls_Script_circle_screen, self, other, sx + GValue(5 * k) * zoom, sy + lift,
                            GValue(1.5) * zoom * ys);
    }
    SetColour(self, other, 16777215);
    return result;
}
