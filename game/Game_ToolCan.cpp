// The watering can (obj_gieter): the shovel's use motion set to tip the can
// once and hold it; from the 41st step of a use it pours: a looping pouring
// voice, cycling frames, the holding player slowed, the nearest planted apple
// watered toward growing and the nearest weed made taller.
#include "game/Game_Tools.h"

using namespace GameTools;

namespace {
// The nearest instance of the object within 50 of the can (squared distance at most 2500), or noone.
GValue NearestWithin50(CInstance* self, CInstance* other, int object)
{
    const GValue x = X(self), y = Y(self);
    const GValue n = GameCode_Call(self, other, BFN_instance_nearest, x, y, object);
    if (IsNoone(n)) return n;
    const GValue d2 = GameCode_CallScript(vls_Script_point_dist_squared, self, other, x, y, XOn(n), YOn(n));
    return GameCode_Greater(d2, GValue(2500)) ? Noone() : n;
}
} // namespace

VLS_FUNCTION(vls_Object_obj_gieter_Create_0)
{
    GameScript event("vls_Object_obj_gieter_Create_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    auto set = [&](GameVariable v, const GValue& value) { Set(self, v, value); };
    const GValue ander = Get(self, VAR_ander);
    set(VAR_flip_angle, 0);
    set(VAR_use_text, "fotuje");
    set(VAR_can_be_picked_up, 1);
    set(VAR_standable, 0);
    set(VAR_name, "watering can");
    set(VAR_radius, 10);
    set(VAR_hold_radius, 5);
    set(VAR_length, 40);
    set(VAR_mass, 5);
    SetOn(ander, VAR_mass, 5);
    SetOn(ander, VAR_is_item, 0);
    set(VAR_stop_movement, 0);
    SetUseMotion(self, {{0.2, 0.4}, 2, {0, 40, 60}, {0, 0, 0}, {30, 30, 30}, {0, 0, 0}, false});
    set(VAR_maak_gat, 0);
    set(VAR_do_collision, 0);
    set(VAR_ind, 0);
    set(VAR_drop_sound, int(SND_snd_objectLand_gieter0));
    SetOn(ander, VAR_drop_sound, Noone());
    set(VAR_cur_playing_sound, Noone());
    SetBoth(self, VAR_pak_priority, 10);
    return result;
}

namespace {
// One pouring step: the holding player slowed, the voice faded in (or
// started), the frames cycled, the nearest planted apple and weed watered.
void Pour(CInstance* self, CInstance* other)
{
    auto get = [&](GameVariable v) { return Get(self, v); };
    const GValue man(OBJ_man);
    const GValue held = ItemOf(self, other, OBJ_man);
    if (GameCode_Equal(held, Id(self)) || GameCode_Equal(held, get(VAR_ander))) {
        ScaleOn(man, VAR_hspd, GValue(0.9));
        ScaleOn(man, VAR_vspd, GValue(0.9));
    }
    const GValue voice = get(VAR_cur_playing_sound);
    if (!IsNoone(voice) && True(GameCode_Call(self, other, BFN_audio_is_playing, voice)))
        GameCode_Call(self, other, BFN_audio_sound_gain, voice, 0.05, 100);
    else
        Set(self, VAR_cur_playing_sound,
            GameCode_CallScript(vls_Script_sound_world, self, other, X(self), Y(self), get(VAR_z),
                                int(SND_snd_gieterNew), GameCode_Call(self, other, BFN_random_range, 0.95, 1), 0.3,
                                1));
    Add(self, VAR_ind, GValue(0.12));
    if (!GameCode_Less(get(VAR_ind), GValue(5))) Set(self, VAR_ind, 1);
    const GValue apple = NearestWithin50(self, other, OBJ_obj_applehole);
    if (!IsNoone(apple)) {
        AddOn(apple, VAR_water_timer, GValue(1));
        if (GameCode_Greater(On(apple, VAR_water_timer), GValue(50))) {
            const GValue ax = XOn(apple), ay = YOn(apple);
            const GValue smoke = GameCode_Call(self, other, BFN_instance_create, ax, ay, int(OBJ_obj_smoke));
            SetOn(smoke, VAR_z, 0);
            SetOn(apple, VAR_grow, 1);
            GameCode_CallScript(vls_Script_sound_world, self, other, ax, ay, 0, int(SND_snd_seedToFlower0),
                                GameCode_Call(self, other, BFN_random_range, 0.8, 1.2), 0.2);
        }
    }
    const GValue weed = NearestWithin50(self, other, OBJ_obj_onkruid);
    if (!IsNoone(weed)) AddOn(weed, VAR_height, GValue(0.5));
}
} // namespace

VLS_FUNCTION(vls_Object_obj_gieter_Step_0)
{
    GameScript event("vls_Object_obj_gieter_Step_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    auto get = [&](GameVariable v) { return Get(self, v); };
    SetBoth(self, VAR_ground_z, GValue(GameCode_Greater(get(VAR_pick_up_count), GValue(0)) ? 0 : 40));
    Set(self, VAR_use_text, UsePrompt(self, " to water"));
    if (GameCode_Greater(get(VAR_animation_t), GValue(1.8))) {
        Pour(self, other);
    } else {
        Set(self, VAR_ind, 0);
        if (!IsNoone(get(VAR_cur_playing_sound)))
            GameCode_Call(self, other, BFN_audio_sound_gain, get(VAR_cur_playing_sound), 0, 100);
    }
    // The can turns half the remaining way to face away from its holder.
    if (GameCode_Greater(get(VAR_pick_up_count), GValue(0))) {
        GValue holder = Noone();
        if (GameCode_Equal(ItemOf(self, other, OBJ_man), Id(self)))
            holder = GValue(OBJ_man);
        else if (GameCode_Equal(ItemOf(self, other, OBJ_buurman), Id(self)))
            holder = GValue(OBJ_buurman);
        if (!IsNoone(holder)) {
            const GValue d = Dir(XOn(holder), YOn(holder), X(self), Y(self));
            const GValue flip = get(VAR_flip_angle);
            Set(self, VAR_flip_angle, flip + LerpAngle(self, other, flip, d, 0.5));
        }
    }
    return result;
}

// One sprite that follows the body's tilt and flips to face away from the
// holder; the body as a red line while the editor is on.
VLS_FUNCTION(vls_Object_obj_gieter_Draw_0)
{
    GameScript event("vls_Object_obj_gieter_Draw_0", result);
    const GValue ander = Get(self, VAR_ander);
    const GValue x = X(self), y = Y(self), z = Z(self);
    const GValue editor(OBJ_editor);
    if (Exists(self, other, editor) && True(On(editor, VAR_is_active))) {
        SetColour(self, other, Hex(self, other, 0xFF0000));
        GameCode_CallScript(vls_Script_line, self, other, x, y, z, XOn(ander), YOn(ander), ZOn(ander),
                            Get(self, VAR_radius));
    }
    const GValue ang = -Dir(0, z, Get(self, VAR_length), ZOn(ander));
    GValue xs(1);
    const GValue facing = Get(self, VAR_flip_angle) + On(Get(self, VAR_camera), VAR_rotation);
    if (GameCode_Less(Ldx(1, facing), GValue(0))) xs = GValue(-1);
    SetDepth(self, other, x, y, z);
    GameCode_CallScript(vls_Script_sprite, self, other, int(SPR_spr_gieter), Get(self, VAR_ind), x, y, z, xs, 1,
                        ang * xs, 0xFFFFFF, 0);
    return result;
}
