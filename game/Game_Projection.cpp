// The camera projection scripts: finding the camera, world to screen and back,
// draw depth. Each step keeps the order and grouping of the game's own
// arithmetic, through the runtime's value operators.
#include "game/Game_Objects.h"
#include "game/Game_Runtime.h"

namespace {
// The camera's variables, read at the step that uses them.
GValue Cam(const GValue& camera, GameVariable variable) { return GameCode_GetOn(camera, variable); }
GValue CamBuiltin(const GValue& camera, GameBuiltinVariable variable)
{
    return GameCode_GetBuiltinOn(camera, variable, VARIABLE_NO_INDEX);
}
// The camera instance of self, as an instance id.
GValue CameraOf(CInstance* self) { return GValue(GameCode_Get(self, VAR_camera).Int32()); }
} // namespace

// self.camera = the first instance of o_camera (noone when there is none).
VLS_FUNCTION(vls_Script_find_camera)
{
    GameScript script("vls_Script_find_camera", result);
    GameCode_Set(self, VAR_camera, GameCode_Call(self, other, BFN_instance_find, {GValue(OBJ_o_camera), GValue(0)}));
    return result;
}

// (x, y, z) in the world -> self.res_screen_x, self.res_screen_y in view 0.
VLS_FUNCTION(vls_Script_world_pos_to_screen_pos)
{
    GameScript script("vls_Script_world_pos_to_screen_pos", result);
    GValue c = CameraOf(self);
    GValue x = GameCode_Arg(args, 0);
    GValue y = GameCode_Arg(args, 1);
    GValue z = GameCode_Arg(args, 2);
    x = x - CamBuiltin(c, BVAR_x);
    y = y - CamBuiltin(c, BVAR_y);
    GValue xx = x;
    x = xx * Cam(c, VAR_m00) + y * Cam(c, VAR_m10);
    y = xx * Cam(c, VAR_m01) + y * Cam(c, VAR_m11);
    x = x * Cam(c, VAR_zoom);
    y = y * (Cam(c, VAR_zoom) * Cam(c, VAR_yscale));
    x = x + Cam(c, VAR_width) / GValue(2);
    y = y + Cam(c, VAR_height) / GValue(2);
    y = y - ((z - Cam(c, VAR_z)) * Cam(c, VAR_zoom)) * Cam(c, VAR_zscale);
    GameCode_Set(self, VAR_res_screen_x, x);
    GameCode_Set(self, VAR_res_screen_y, y);
    return result;
}

// (sx, sy) in view 0 -> self.res_world_x, self.res_world_y on the ground at the
// camera's height; self.xaxis_net keeps the scaled screen x.
VLS_FUNCTION(vls_Script_screen_pos_to_world_pos)
{
    GameScript script("vls_Script_screen_pos_to_world_pos", result);
    GValue c = CameraOf(self);
    GValue x = GameCode_Arg(args, 0);
    GValue y = GameCode_Arg(args, 1);
    x = x - Cam(c, VAR_width) / GValue(2);
    y = y - Cam(c, VAR_height) / GValue(2);
    y = y / Cam(c, VAR_zoom);
    y = y / Cam(c, VAR_yscale);
    x = x / Cam(c, VAR_zoom);
    GameCode_Set(self, VAR_xaxis_net, x);
    x = GameCode_Get(self, VAR_xaxis_net) * Cam(c, VAR_m00) + y * Cam(c, VAR_m01);
    y = GameCode_Get(self, VAR_xaxis_net) * Cam(c, VAR_m10) + y * Cam(c, VAR_m11);
    x = x + CamBuiltin(c, BVAR_x);
    y = y + CamBuiltin(c, BVAR_y);
    GameCode_Set(self, VAR_res_world_x, x);
    GameCode_Set(self, VAR_res_world_y, y);
    return result;
}

// The draw depth of a world point: nearer the bottom of the view and higher up
// draws later. The camera's position plays no part.
VLS_FUNCTION(vls_Script_position_to_depth)
{
    GameScript script("vls_Script_position_to_depth", result);
    GValue c = CameraOf(self);
    GValue x = GameCode_Arg(args, 0);
    GValue y = GameCode_Arg(args, 1);
    GValue z = GameCode_Arg(args, 2);
    script.Return(-((x * Cam(c, VAR_m01) + y * Cam(c, VAR_m11)) * Cam(c, VAR_zscale) + z * Cam(c, VAR_yscale)));
    return result;
}
