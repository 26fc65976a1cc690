// The brush (obj_brush): the shovel's use motion as a short stroke that does
// not loop; past its middle it paints a white dot at the head onto every
// football field's paint surface each step, slows the holding player and
// satisfies the nearest drawing target the head is inside of.
#include "game/Game_Tools.h"

using namespace GameTools;

VLS_FUNCTION(vls_Object_obj_brush_Create_0)
{
    GameScript event("vls_Object_obj_brush_Create_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    auto set = [&](GameVariable v, const GValue& value) { Set(self, v, value); };
    const GValue head = Get(self, VAR_ander);
    set(VAR_radius, 4);
    set(VAR_length, 30);
    set(VAR_mass, 2);
    SetOn(head, VAR_mass, 2);
    set(VAR_stop_movement, 0);
    SetOn(head, VAR_is_item, 0);
    SetUseMotion(self, {{0.2, 0.7}, 2, {0, 40, 80}, {0, -40, -20}, {0, 20, -25}, {0, -40, -25}, false});
    set(VAR_maak_gat, 0);
    set(VAR_name, "brush");
    set(VAR_drop_sound, int(SND_snd_objectLand_brush0));
    SetOn(head, VAR_drop_sound, Noone());
    return result;
}

VLS_FUNCTION(vls_Object_obj_brush_Step_0)
{
    GameScript event("vls_Object_obj_brush_Step_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    // The brush's own prompt, unless the shovel's step emptied it for a hole near the aim point.
    const GValue prompt = Get(self, VAR_use_text);
    if (!prompt.IsString() || prompt.Text()[0] != '\0') Set(self, VAR_use_text, UsePrompt(self, " to paint"));
    if (!GameCode_Greater(Get(self, VAR_animation_t), GValue(1.4))) return result;
    const GValue head = Get(self, VAR_ander);
    const GValue hx = XOn(head), hy = YOn(head);
    const GValue held = ItemOf(self, other, OBJ_man);
    if (GameCode_Equal(held, Id(self)) || GameCode_Equal(held, head)) {
        const GValue man(OBJ_man);
        ScaleOn(man, VAR_hspd, GValue(0.9));
        ScaleOn(man, VAR_vspd, GValue(0.9));
    }
    for (GameWith with(self, other, OBJ_obj_voetbalveld); with.Next();)
        GameCode_CallScript(vls_Script_circle_on_paintable, self, other, Id(self), hx, hy, 5);
    const GValue target = GameCode_Call(self, other, BFN_instance_nearest, hx, hy, int(OBJ_obj_teken_target));
    if (IsNoone(target)) return result;
    const GValue r = On(target, VAR_radius);
    if (GameCode_Less(GameCode_CallScript(vls_Script_point_dist_squared, self, other, hx, hy, XOn(target), YOn(target)),
                      r * r))
        SetOn(target, VAR_satisfied, 1);
    return result;
}

// A light brown handle with round ends and the bristles' sprite at the head,
// turned along the handle on the screen.
VLS_FUNCTION(vls_Object_obj_brush_Draw_0)
{
    GameScript event("vls_Object_obj_brush_Draw_0", result);
    const GValue head = Get(self, VAR_ander);
    const GValue x = X(self), y = Y(self), z = Z(self), hx = XOn(head), hy = YOn(head), hz = ZOn(head);
    SetColour(self, other, Hex(self, other, 0xD88C56));
    GameCode_CallScript(vls_Script_line_rounded, self, other, x, y, z, hx, hy, hz, 5);
    SetColour(self, other, 0xFFFFFF);
    GameCode_CallScript(vls_Script_world_pos_to_screen_pos, self, other, x, y, z);
    const GValue sx = Get(self, VAR_res_screen_x), sy = Get(self, VAR_res_screen_y);
    GameCode_CallScript(vls_Script_world_pos_to_screen_pos, self, other, hx, hy, hz);
    const GValue dir = Dir(sx, sy, Get(self, VAR_res_screen_x), Get(self, VAR_res_screen_y));
    GameCode_CallScript(vls_Script_sprite, self, other, int(SPR_spr_brush), 0, hx, hy, hz, 0.9, 0.9, dir);
    return result;
}
