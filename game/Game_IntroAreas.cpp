// The zones of the start and the end: the intro arena, the ending arena that
// digs up the ending letter and a cart, the mailbox areas, the press-z area
// that puts up the jump prompt and starts the soundtracks once the player has
// walked past it, and the ending letter.
#include <utility>

#include "game/Game_Camera.h"

using namespace game;

VLS_FUNCTION(vls_Script_find_camera);
VLS_FUNCTION(vls_Script_sound);

namespace {
void Zone(CInstance* self, CInstance* other, double radius)
{
    GameCode_Set(self, VAR_radius, GValue(radius));
    GameCode_CallScript(vls_Script_find_camera, self, other);
}
} // namespace

VLS_FUNCTION(vls_Object_obj_intro_arena_Create_0)
{
    GameScript script("vls_Object_obj_intro_arena_Create_0", result);
    Zone(self, other, 100);
    return result;
}

VLS_FUNCTION(vls_Object_obj_brievenbus_area_Create_0)
{
    GameScript script("vls_Object_obj_brievenbus_area_Create_0", result);
    Zone(self, other, 150);
    return result;
}

VLS_FUNCTION(vls_Object_obj_einde_arena_Create_0)
{
    GameScript script("vls_Object_obj_einde_arena_Create_0", result);
    GameCode_Set(self, VAR_radius, GValue(300));
    GameCode_Set(self, VAR_dig_radius, GValue(90));
    GameCode_Set(self, VAR_dug_out, GValue(0));
    GameCode_CallScript(vls_Script_find_camera, self, other);
    return result;
}

// A hole dug within dig_radius of the spot brings up the ending letter, which
// jumps out in a random direction, and a cart sunk 50 below the ground; once.
VLS_FUNCTION(vls_Object_obj_einde_arena_Step_0)
{
    GameScript script("vls_Object_obj_einde_arena_Step_0", result);
    if (GameCode_True(GameCode_Get(self, VAR_dug_out))) return result;
    const GValue hole = GameCode_Call(self, other, BFN_instance_nearest, X(self), Y(self), int(OBJ_obj_gat));
    if (IsNoone(hole)) return result;
    const GValue hx = GameCode_GetBuiltinOn(hole, BVAR_x), hy = GameCode_GetBuiltinOn(hole, BVAR_y);
    if (!GameCode_Less(Dist(self, other, X(self), Y(self), hx, hy), GameCode_Get(self, VAR_dig_radius))) return result;
    GameCode_Set(self, VAR_dug_out, GValue(1));
    const GValue letter = GameCode_Call(self, other, BFN_instance_create, hx, hy, int(OBJ_obj_end_letter));
    GameCode_SetOn(letter, VAR_z, GValue(0));
    GameCode_SetOn(letter, VAR_in_brievenbus, GValue(0));
    const GValue d = GameCode_Call(self, other, BFN_random, 360);
    const GValue s = GameCode_Call(self, other, BFN_random_range, 1, 3);
    GameCode_SetOn(letter, VAR_hspd, Ldx(s, d));
    GameCode_SetOn(letter, VAR_vspd, Ldy(s, d));
    GameCode_SetOn(letter, VAR_zspd, GValue(4));
    const GValue cart = GameCode_Call(self, other, BFN_instance_create, hx, hy, int(OBJ_obj_karretje));
    CInstance* c = self;
    CInstance* o = other;
    for (GameWith with(c, o, cart.Int32()); with.Next();) {
        GameCode_Set(c, VAR_ground_z, GValue(-50));
        const GValue end = GameCode_Get(c, VAR_ander);
        // A cart whose own Create has not given it its other end has only this one.
        const bool twoEnds = end.IsNumber();
        if (twoEnds) GameCode_SetOn(end, VAR_ground_z, GValue(-50));
        GameCode_Set(c, VAR_z, GameCode_Get(c, VAR_ground_z));
        if (twoEnds) GameCode_SetOn(end, VAR_z, GameCode_Get(c, VAR_ground_z));
    }
    return result;
}

VLS_FUNCTION(vls_Object_obj_press_z_area_Create_0)
{
    GameScript script("vls_Object_obj_press_z_area_Create_0", result);
    GameCode_Set(self, VAR_radius, GValue(180));
    GameCode_Set(self, VAR_active, GValue(0));
    GameCode_CallScript(vls_Script_find_camera, self, other);
    return result;
}

// The player coming near arms the prompt (once); the player past the area
// starts the three soundtracks, silent, for the world to fade, and the area goes.
VLS_FUNCTION(vls_Object_obj_press_z_area_Step_0)
{
    GameScript script("vls_Object_obj_press_z_area_Step_0", result);
    if (!GameCamera_PlayerExists(self, other)) return result;
    const GValue man(OBJ_man);
    const GValue mx = GameCode_GetBuiltinOn(man, BVAR_x), my = GameCode_GetBuiltinOn(man, BVAR_y);
    const GValue radius = GameCode_Get(self, VAR_radius);
    if (GameCode_Less(Dist(self, other, X(self), Y(self), mx, my), radius) &&
        !GameCode_True(GameCode_Get(self, VAR_active))) {
        GameCode_Set(self, VAR_active, GValue(1));
        GameCode_SetBuiltin(self, BVAR_alarm, 0, GValue(60));
    }
    if (GameCode_Greater(Dist(self, other, X(self), Y(self), mx, my), radius) &&
        GameCode_Greater(my, Y(self) + GValue(100))) {
        const GValue world(OBJ_world);
        const std::pair<GameVariable, int> tracks[3] = {{VAR_orchard_music, SND_snd_buurmanSoundtrack2},
                                                        {VAR_normal_music, SND_snd_buurmanSoundtrack1},
                                                        {VAR_forest_music, SND_snd_buurmanSoundtrack0}};
        for (const auto& [variable, sound] : tracks)
            GameCode_SetOn(world, variable, GameCode_CallScript(vls_Script_sound, self, other, sound, 1, 0, 1));
        GameCode_Call(self, other, BFN_instance_destroy);
    }
    return result;
}

VLS_FUNCTION(vls_Object_obj_press_z_area_Alarm_0)
{
    GameScript script("vls_Object_obj_press_z_area_Alarm_0", result);
    GameCode_Call(self, other, BFN_instance_create, X(self), Y(self), int(OBJ_obj_ztje));
    return result;
}

// The ending letter: a letter showing the ending's sheet.
VLS_FUNCTION(vls_Object_obj_end_letter_Create_0)
{
    GameScript script("vls_Object_obj_end_letter_Create_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    GameCode_Set(self, VAR_letter_sprite, GValue(SPR_spr_letter_end));
    return result;
}
