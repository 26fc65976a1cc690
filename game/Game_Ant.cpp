// The ant (obj_ant): a black dot on the ground that runs straight at 5 to 8
// units a step and takes a new random direction after 6 to 60 steps. An ant
// whose ground point lies outside view 0 ends itself (the rest of its step
// still runs), so ants only live where they can be seen. It keeps the camera
// its projection needs.
#include "game/Game_Character.h"

using namespace game;

VLS_FUNCTION(vls_Object_obj_ant_Create_0)
{
    GameScript event("vls_Object_obj_ant_Create_0", result);
    for (GameVariable v : {VAR_move_dir_time, VAR_hspd, VAR_vspd}) Set(self, v, GValue(0));
    // Its step and drawing project through the camera.
    GameCode_CallScript(vls_Script_find_camera, self, other);
    return result;
}

VLS_FUNCTION(vls_Object_obj_ant_Step_0)
{
    GameScript event("vls_Object_obj_ant_Step_0", result);
    GameCode_CallScript(vls_Script_world_pos_to_screen_pos, self, other, X(self), Y(self), GValue(0));
    const GValue sx = Get(self, VAR_res_screen_x), sy = Get(self, VAR_res_screen_y), zero(0);
    const bool outside = GameCode_Less(sx, zero) || GameCode_Greater(sx, GameCode_GetBuiltin(self, BVAR_view_wview, 0)) ||
                         GameCode_Less(sy, zero) || GameCode_Greater(sy, GameCode_GetBuiltin(self, BVAR_view_hview, 0));
    if (outside) GameCode_Call(self, other, BFN_instance_destroy);
    SetX(self, X(self) + Get(self, VAR_hspd));
    SetY(self, Y(self) + Get(self, VAR_vspd));
    Add(self, VAR_move_dir_time, GValue(-1));
    if (GameCode_Less(Get(self, VAR_move_dir_time), zero)) {
        Set(self, VAR_move_dir_time,
            GameCode_Call(self, other, BFN_round,
                          GameCode_Call(self, other, BFN_random_range, 0.1, 1) *
                              GameCode_GetBuiltin(self, BVAR_room_speed)));
        const GValue speed = GameCode_Call(self, other, BFN_random_range, 5, 8);
        const GValue dir = GameCode_Call(self, other, BFN_random, 360);
        Set(self, VAR_hspd, Ldx(speed, dir));
        Set(self, VAR_vspd, Ldy(speed, dir));
    }
    return result;
}

VLS_FUNCTION(vls_Object_obj_ant_Draw_0)
{
    GameScript event("vls_Object_obj_ant_Draw_0", result);
    SetColour(self, other, 0);
    GameCode_CallScript(vls_Script_circle, self, other, X(self), Y(self), GValue(0), GValue(1));
    return result;
}
