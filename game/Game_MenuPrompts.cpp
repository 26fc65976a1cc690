// The button prompts in the world: the pick-up prompt over an item not yet
// picked up (gone once one of that name is, or after 3 seconds) and the jump
// prompt of the press-z area (gone at the player's jump). Both float up,
// wobble as they grow, and show the pad's picture while the first player
// plays with a pad.
#include "game/Game_Camera.h"

using namespace game;

VLS_FUNCTION(vls_Script_find_camera);
VLS_FUNCTION(vls_Script_opgepakt);
VLS_FUNCTION(vls_Script_sprite);

namespace {
void Start(CInstance* self, CInstance* other, double target, double z)
{
    GameCode_CallScript(vls_Script_find_camera, self, other);
    GameCode_Set(self, VAR_scale, GValue(0));
    GameCode_Set(self, VAR_scale_targ, GValue(target));
    GameCode_Set(self, VAR_wobble, GValue(3));
    GameCode_Set(self, VAR_wobblerot, GValue(0));
    GameCode_Set(self, VAR_z, GValue(z));
}
// Drifts by its speeds, which decay by the factor first.
void Drift(CInstance* self, double decay)
{
    GameCode_SetBuiltin(self, BVAR_depth, GValue(-99999999));
    for (GameVariable v : {VAR_hspd, VAR_vspd, VAR_zspd}) GameCode_Set(self, v, GameCode_Get(self, v) * GValue(decay));
    GameCode_SetBuiltin(self, BVAR_x, GameCode_GetBuiltin(self, BVAR_x) + GameCode_Get(self, VAR_hspd));
    GameCode_SetBuiltin(self, BVAR_y, GameCode_GetBuiltin(self, BVAR_y) + GameCode_Get(self, VAR_vspd));
    GameCode_Set(self, VAR_z, GameCode_Get(self, VAR_z) + GameCode_Get(self, VAR_zspd));
}
// Grows toward its target by the ease factor while the wobble dies down, then
// draws the frame of the first player's input.
void Draw(CInstance* self, CInstance* other, double ease, bool padLarger)
{
    const GValue scale = GameCode_Get(self, VAR_scale);
    GameCode_Set(self, VAR_scale, scale + (GameCode_Get(self, VAR_scale_targ) - scale) * GValue(ease));
    GameCode_Set(self, VAR_wobble, GameCode_Get(self, VAR_wobble) * GValue(0.98));
    const GValue wobble = GameCode_Get(self, VAR_wobble);
    GameCode_Set(self, VAR_wobblerot, GameCode_Get(self, VAR_wobblerot) + GValue(4) + GValue(4) * wobble);
    const GValue rot = GameCode_Get(self, VAR_wobblerot), s = GameCode_Get(self, VAR_scale);
    GameCode_Set(self, VAR_xscale, s * (Ldx(wobble * GValue(0.1), rot) + GValue(1)));
    GameCode_Set(self, VAR_yscale, s * (Ldy(wobble * GValue(0.1), rot - GValue(30)) + GValue(1)));
    const GValue pad = GameCode_GetOn(GameCode_Get(self, VAR_camera), VAR_gamepad_controls, 0);
    if (padLarger && GameCode_True(pad)) {
        GameCode_Set(self, VAR_xscale, GameCode_Get(self, VAR_xscale) * GValue(1.2));
        GameCode_Set(self, VAR_yscale, GameCode_Get(self, VAR_yscale) * GValue(1.2));
    }
    GameCode_CallScript(vls_Script_sprite, self, other, GameCode_GetBuiltin(self, BVAR_sprite_index), pad,
                        GameCode_GetBuiltin(self, BVAR_x), GameCode_GetBuiltin(self, BVAR_y), GameCode_Get(self, VAR_z),
                        GameCode_Get(self, VAR_xscale), GameCode_Get(self, VAR_yscale));
}
} // namespace

VLS_FUNCTION(vls_Object_obj_xje_Create_0)
{
    GameScript script("vls_Object_obj_xje_Create_0", result);
    Start(self, other, 0.2, 0);
    const GValue d =
        GameCode_Call(self, other, BFN_choose, 1, -1) * GameCode_GetOn(GameCode_Get(self, VAR_camera), VAR_rotation) +
        GValue(180);
    GameCode_Set(self, VAR_hspd, Ldx(0.2, d));
    GameCode_Set(self, VAR_vspd, Ldy(0.2, d));
    GameCode_Set(self, VAR_zspd, GValue(1));
    GameCode_Set(self, VAR_target_name, GValue(""));
    GameCode_SetBuiltin(self, BVAR_alarm, 0, GValue(180));
    return result;
}

VLS_FUNCTION(vls_Object_obj_xje_Alarm_0)
{
    GameScript script("vls_Object_obj_xje_Alarm_0", result);
    GameCode_Set(self, VAR_scale_targ, GValue(0));
    return result;
}

// Shrinks away once the player has picked up an item of its name; gone when small.
VLS_FUNCTION(vls_Object_obj_xje_Step_0)
{
    GameScript script("vls_Object_obj_xje_Step_0", result);
    Drift(self, 0.99);
    CInstance* s = self;
    CInstance* o = other;
    for (GameWith with(s, o, OBJ_man); with.Next();)
        if (GameCode_True(GameCode_CallScript(vls_Script_opgepakt, s, o, GameCode_Get(o, VAR_target_name))))
            GameCode_Set(o, VAR_scale_targ, GValue(0));
    if (GameCode_Equal(GameCode_Get(self, VAR_scale_targ), GValue(0)) &&
        !GameCode_Greater(GameCode_Get(self, VAR_scale), GValue(0.01)))
        GameCode_Call(self, other, BFN_instance_destroy);
    return result;
}

VLS_FUNCTION(vls_Object_obj_xje_Draw_0)
{
    GameScript script("vls_Object_obj_xje_Draw_0", result);
    Draw(self, other, 0.2, true);
    return result;
}

VLS_FUNCTION(vls_Object_obj_ztje_Create_0)
{
    GameScript script("vls_Object_obj_ztje_Create_0", result);
    Start(self, other, 0.25, 35);
    GameCode_Set(self, VAR_hspd, GValue(0));
    GameCode_Set(self, VAR_vspd, GValue(0));
    GameCode_Set(self, VAR_zspd, GValue(2));
    GameCode_SetBuiltin(self, BVAR_alarm, 0, GValue(120));
    return result;
}

// A fresh, smaller wobble every two seconds.
VLS_FUNCTION(vls_Object_obj_ztje_Alarm_0)
{
    GameScript script("vls_Object_obj_ztje_Alarm_0", result);
    GameCode_SetBuiltin(self, BVAR_alarm, 0, GValue(120));
    GameCode_Set(self, VAR_wobble, GValue(1.5));
    GameCode_Set(self, VAR_wobblerot, GValue(0));
    return result;
}

VLS_FUNCTION(vls_Object_obj_ztje_Step_0)
{
    GameScript script("vls_Object_obj_ztje_Step_0", result);
    Drift(self, 0.97);
    if (GameCamera_PlayerExists(self, other) && GameCode_True(GameCode_GetOn(GValue(OBJ_man), VAR_jump_pressed)))
        GameCode_Call(self, other, BFN_instance_destroy);
    return result;
}

VLS_FUNCTION(vls_Object_obj_ztje_Draw_0)
{
    GameScript script("vls_Object_obj_ztje_Draw_0", result);
    Draw(self, other, 0.1, false);
    return result;
}
