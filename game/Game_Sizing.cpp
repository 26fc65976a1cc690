// The camera's sizing scripts: view 0 and the application surface at the
// window's size divided by a whole pixel scale, the pixel scale chosen from
// the window's width, the full-screen toggle, and a zoom that follows the
// view's diagonal.
#include "game/Game_Draw.h"

using namespace game;

VLS_FUNCTION(vls_Script_free_surfaces);

namespace {
GValue View(CInstance* self, GameBuiltinVariable variable) { return GameCode_GetBuiltin(self, variable, 0); }
GValue WindowOver(CInstance* self, CInstance* other, GameBuiltinFunction size, const GValue& scale)
{
    return GameCode_Call(self, other, BFN_floor, GameCode_Call(self, other, size) / scale);
}
} // namespace

// View 0, its port and the application surface at the window's size divided by
// the camera's pixel scale; then the game's surfaces are freed.
VLS_FUNCTION(vls_Script_resize_application_surface)
{
    GameScript script("vls_Script_resize_application_surface", result);
    const GValue c = GameDraw_CameraOf(self);
    GameCode_SetBuiltin(self, BVAR_view_wview, 0,
                        WindowOver(self, other, BFN_window_get_width, GameCode_GetOn(c, VAR_pixel_scale)));
    GameCode_SetBuiltin(self, BVAR_view_hview, 0,
                        WindowOver(self, other, BFN_window_get_height, GameCode_GetOn(c, VAR_pixel_scale)));
    GameCode_SetBuiltin(self, BVAR_view_wport, 0, View(self, BVAR_view_wview));
    GameCode_SetBuiltin(self, BVAR_view_hport, 0, View(self, BVAR_view_hview));
    GameCode_Call(self, other, BFN_surface_resize, GameCode_GetBuiltin(self, BVAR_application_surface, VARIABLE_NO_INDEX), View(self, BVAR_view_wview),
                   View(self, BVAR_view_hview));
    GameCode_CallScript(vls_Script_free_surfaces, self, other);
    return result;
}

// The pixel scale by the window's width (above 4000: 4, above 2800: 3, above
// 1650: 2, else 1), applied at once, with the camera as self.
VLS_FUNCTION(vls_Script_set_pixel_size)
{
    GameScript script("vls_Script_set_pixel_size", result);
    for (GameWith with(self, other, GameDraw_CameraOf(self).Int32()); with.Next();) {
        const GValue w = GameCode_Call(self, other, BFN_window_get_width);
        const double scale = GameCode_Greater(w, GValue(4000))   ? 4
                             : GameCode_Greater(w, GValue(2800)) ? 3
                             : GameCode_Greater(w, GValue(1650)) ? 2
                                                                 : 1;
        GameCode_Set(self, VAR_pixel_scale, GValue(scale));
        GameCode_CallScript(vls_Script_resize_application_surface, self, other);
        GameCode_Set(self, VAR_width, View(self, BVAR_view_wview));
        GameCode_Set(self, VAR_height, View(self, BVAR_view_hview));
        GameCode_Set(self, VAR_new_pixel_scale, GameCode_Get(self, VAR_pixel_scale));
    }
    return result;
}

// Resizes when the window divided by the pixel scale no longer matches view 0,
// unless that size is 0 in either direction (a minimised window).
VLS_FUNCTION(vls_Script_check_window_resize)
{
    GameScript script("vls_Script_check_window_resize", result);
    const GValue w = WindowOver(self, other, BFN_window_get_width, GameCode_Get(self, VAR_pixel_scale));
    const GValue h = WindowOver(self, other, BFN_window_get_height, GameCode_Get(self, VAR_pixel_scale));
    if ((!GameCode_Equal(View(self, BVAR_view_wview), w) || !GameCode_Equal(View(self, BVAR_view_hview), h)) &&
        GameCode_Greater(w, GValue(0)) && GameCode_Greater(h, GValue(0)))
        GameCode_CallScript(vls_Script_resize_application_surface, self, other);
    return result;
}

// Flips full-screen mode and sets the camera's alarm 0, whose event chooses the
// pixel scale one step later, when the window has its new size.
VLS_FUNCTION(vls_Script_toggle_fullscreen)
{
    GameScript script("vls_Script_toggle_fullscreen", result);
    for (GameWith with(self, other, GameDraw_CameraOf(self).Int32()); with.Next();) {
        GameCode_Set(self, VAR_old_w, View(self, BVAR_view_wview));
        GameCode_Set(self, VAR_old_h, View(self, BVAR_view_hview));
        const bool full = GameCode_True(GameCode_Call(self, other, BFN_window_get_fullscreen));
        GameCode_Call(self, other, BFN_window_set_fullscreen, GValue(full ? 0 : 1));
        GameCode_SetBuiltin(self, BVAR_alarm, 0, GValue(1));
    }
    return result;
}

// aspect_zoom follows the ratio of view 0's diagonal to the one it had at the
// last call.
VLS_FUNCTION(vls_Script_set_aspect_zoom)
{
    GameScript script("vls_Script_set_aspect_zoom", result);
    const GValue zero(0);
    const GValue before = Dist(self, other, zero, zero, GameCode_Get(self, VAR_old_w), GameCode_Get(self, VAR_old_h));
    const GValue after = Dist(self, other, zero, zero, View(self, BVAR_view_wview), View(self, BVAR_view_hview));
    GameCode_Set(self, VAR_aspect_zoom, GameCode_Get(self, VAR_aspect_zoom) * (after / before));
    GameCode_Set(self, VAR_old_w, View(self, BVAR_view_wview));
    GameCode_Set(self, VAR_old_h, View(self, BVAR_view_hview));
    return result;
}
