// The camera object o_camera: its start values, the window and pixel-scale
// events (Begin Step, alarms 0 and 1, the F4 key), and the order of its Step's
// stages with the rotation, zoom and pitch values it computes itself.
#include "game/Game_Camera.h"

using namespace game;

VLS_FUNCTION(vls_Script_find_camera);
VLS_FUNCTION(vls_Script_set_aspect_zoom);
VLS_FUNCTION(vls_Script_toggle_fullscreen);
VLS_FUNCTION(vls_Script_set_pixel_size);
VLS_FUNCTION(vls_Script_resize_application_surface);
VLS_FUNCTION(vls_Script_check_window_resize);

namespace {
GValue View(CInstance* self, GameBuiltinVariable variable) { return GameCode_GetBuiltin(self, variable, 0); }
void SetViewSize(CInstance* self)
{
    GameCode_Set(self, VAR_width, View(self, BVAR_view_wview));
    GameCode_Set(self, VAR_height, View(self, BVAR_view_hview));
}
} // namespace

bool GameCamera_PlayerExists(CInstance* self, CInstance* other) { return ExistsReal(self, other, OBJ_man); }

// Start values: projection, window, follow, menu and input values; alarm 1
// makes the first step switch to full screen.
VLS_FUNCTION(vls_Object_o_camera_Create_0)
{
    GameScript script("vls_Object_o_camera_Create_0", result);
    const GValue zero(0);
    GameCode_Set(self, VAR_dont_clear, GValue(1));
    GameCode_Set(self, VAR_z, zero);
    GameCode_Set(self, VAR_brieven_wobble, zero);
    GameCode_CallScript(vls_Script_find_camera, self, other);
    GameCode_SetBuiltin(self, BVAR_alarm, 1, GValue(1));
    for (GameVariable v : {VAR_menu, VAR_escape_menu, VAR_opties, VAR_ga_uit_menu, VAR_title_t, VAR_gamepad_down_last,
                           VAR_gamepad_down, VAR_gamepad_up_last, VAR_gamepad_up})
        GameCode_Set(self, v, zero);
    for (int pad = 0; pad < 2; ++pad) {
        GameCode_Set(self, VAR_gamepad_controls, pad, GameCode_Call(self, other, BFN_gamepad_is_connected, pad));
        GameCode_Set(self, VAR_gamepad_connected_last, pad, GameCode_Get(self, VAR_gamepad_controls, pad));
    }
    GameCode_Set(self, VAR_use_button, 0, GValue("z"));
    GameCode_Set(self, VAR_use_button, 1, GValue("n"));
    for (GameVariable v : {VAR_brief_teken_timer, VAR_xz_pressed, VAR_menu_sel}) GameCode_Set(self, v, zero);
    GameCode_Set(self, VAR_menu_count, 0, GValue(3));
    GameCode_Set(self, VAR_menu_count, 1, GValue(5));
    static const char* const kEntries[5][2] = {{"play", "fullscreen: on"},
                                               {"options", "pixel scale: 2x"},
                                               {"quit", "music: on"},
                                               {nullptr, "mirlen: AI"},
                                               {nullptr, "back"}};
    for (int entry = 0; entry < 5; ++entry)
        for (int list = 0; list < 2; ++list)
            if (kEntries[entry][list] != nullptr)
                GameCode_Set(self, VAR_menu_main, GameIndex(entry, list), GValue(kEntries[entry][list]));
    GameCode_Set(self, VAR_menu_main_lerp, 0, GValue(1));
    for (int entry = 1; entry < 5; ++entry) GameCode_Set(self, VAR_menu_main_lerp, entry, zero);
    GameCode_Set(self, VAR_in_intro, GValue(1));
    GameCode_Set(self, VAR_intro_lerp, GValue(1));
    GameCode_Set(self, VAR_zoom, GValue(1));
    GameCode_Set(self, VAR_game_zoom, GValue(0.66));
    GameCode_Set(self, VAR_aspect_zoom, GValue(1));
    GameCode_Set(self, VAR_mirlen_AI, GValue(1));
    for (GameVariable v : {VAR_mirlen_lerp, VAR_schatkaart_complete, VAR_in_einde, VAR_einde_lerp})
        GameCode_Set(self, v, zero);
    GameCode_Set(self, VAR_rotation, GValue(-120));
    GameCode_Set(self, VAR_yscale, GValue(0.5));
    GameCode_Set(self, VAR_zscale, GValue(0.5));
    GameCode_Set(self, VAR_text_scale, GValue(1));
    GameCode_Set(self, VAR_pixel_scale, GValue(1));
    SetViewSize(self);
    const GValue rotation = GameCode_Get(self, VAR_rotation);
    GameCode_Set(self, VAR_m00, Ldx(1, rotation));
    GameCode_Set(self, VAR_m01, Ldy(-1, rotation));
    GameCode_Set(self, VAR_m10, Ldy(1, rotation));
    GameCode_Set(self, VAR_m11, Ldx(1, rotation));
    GameCode_Set(self, VAR_pitch, GValue(-45));
    GameCode_Set(self, VAR_should_cull, zero);
    GameCode_Set(self, VAR_current_arena, GValue(GAME_NOONE));
    GameCode_Set(self, VAR_last_arena, GValue(GAME_NOONE));
    GameCode_Set(self, VAR_cam_lerp_t, zero);
    GameCode_Set(self, VAR_old_h, View(self, BVAR_view_hview));
    GameCode_Set(self, VAR_old_w, View(self, BVAR_view_wview));
    GameCode_Set(self, VAR_new_pixel_scale, GameCode_Get(self, VAR_pixel_scale));
    return result;
}

// One step after every full-screen switch: the pixel scale for the new window.
VLS_FUNCTION(vls_Object_o_camera_Alarm_0)
{
    GameScript script("vls_Object_o_camera_Alarm_0", result);
    GameCode_CallScript(vls_Script_set_pixel_size, self, other);
    return result;
}

// The first step: full screen, then the pixel scale (chosen again by alarm 0
// once the window has its new size).
VLS_FUNCTION(vls_Object_o_camera_Alarm_1)
{
    GameScript script("vls_Object_o_camera_Alarm_1", result);
    GameCode_CallScript(vls_Script_toggle_fullscreen, self, other);
    GameCode_CallScript(vls_Script_set_pixel_size, self, other);
    return result;
}

// Begin Step: a pixel scale chosen in the options takes effect, the view
// follows the window's size, and the projection reads the view's size.
VLS_FUNCTION(vls_Object_o_camera_Step_1)
{
    GameScript script("vls_Object_o_camera_Step_1", result);
    if (!GameCode_Equal(GameCode_Get(self, VAR_pixel_scale), GameCode_Get(self, VAR_new_pixel_scale))) {
        GameCode_Set(self, VAR_pixel_scale, GameCode_Get(self, VAR_new_pixel_scale));
        GameCode_CallScript(vls_Script_resize_application_surface, self, other);
        SetViewSize(self);
    }
    GameCode_CallScript(vls_Script_check_window_resize, self, other);
    SetViewSize(self);
    return result;
}

// F4: the editor's full-screen key; it does nothing while the editor is off,
// as it always is in play.
VLS_FUNCTION(vls_Object_o_camera_KeyPress_115)
{
    GameScript script("vls_Object_o_camera_KeyPress_115", result);
    const GValue editor(OBJ_editor);
    if (!Exists(self, other, editor)) return result;
    const GValue active = GameCode_GetOn(editor, VAR_is_active);
    if (active.IsNumber() && GameCode_True(active)) GameCode_CallScript(vls_Script_toggle_fullscreen, self, other);
    return result;
}

// The Step's twelve stages in their order.
VLS_FUNCTION(vls_Object_o_camera_Step_0)
{
    GameScript script("vls_Object_o_camera_Step_0", result);
    const GameCameraPad pad = GameCamera_InputStage(self, other);
    GameCode_CallScript(vls_Script_set_aspect_zoom, self, other);
    GameCamera_PauseStage(self, other);
    // The rotation values, taken before the follow turns the camera.
    const GValue rotation = GameCode_Get(self, VAR_rotation);
    GameCode_Set(self, VAR_m00, Ldx(1, rotation));
    GameCode_Set(self, VAR_m10, Ldy(-1, rotation));
    GameCode_Set(self, VAR_m01, Ldy(1, rotation));
    GameCode_Set(self, VAR_m11, Ldx(1, rotation));
    GameCamera_FollowStage(self, other);
    GameCamera_RegionStage(self, other);
    GameCamera_MenuStage(self, other, pad);
    GameCamera_TextStage(self, other);
    GameCamera_BlendStage(self, other);
    GameCode_Set(self, VAR_zoom, GameCode_Get(self, VAR_game_zoom) * GameCode_Get(self, VAR_aspect_zoom));
    GameCamera_SecondPlayerStage(self, other);
    const GValue pitch = GameCode_Get(self, VAR_pitch);
    GameCode_Set(self, VAR_yscale, Ldy(1, pitch));
    GameCode_Set(self, VAR_zscale, Ldx(1, pitch));
    return result;
}
