// Paintable instances: a surface of their own laid flat on the ground under
// them, one surface pixel a world unit, on which tools paint white circles.
#include "Files/Function/Function_Graphics.h"
#include "Files/Function/Function_Math.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "game/Game_Draw.h"

using namespace game;

VLS_FUNCTION(vls_Script_circle_screen);
VLS_FUNCTION(vls_Script_surface_grounded);

// Records the surface's size and angle and creates it.
VLS_FUNCTION(vls_Script_paintable_init)
{
    GameScript script("vls_Script_paintable_init", result);
    GameCode_Set(self, VAR_paint_w, GameCode_Arg(args, 0));
    GameCode_Set(self, VAR_paint_h, GameCode_Arg(args, 1));
    GameCode_Set(self, VAR_paint_angle, GameCode_Arg(args, 2));
    GameCode_Set(self, VAR_paint_surface, GameCode_Call(self, other, BFN_surface_create, GameCode_Get(self, VAR_paint_w), GameCode_Get(self, VAR_paint_h)));
    return result;
}

// Lays the surface on the ground at the instance's position, creating it anew
// (unpainted) when it was lost.
VLS_FUNCTION(vls_Script_paintable_draw)
{
    GameScript script("vls_Script_paintable_draw", result);
    if (!GameCode_True(GameCode_Call(self, other, BFN_surface_exists, GameCode_Get(self, VAR_paint_surface))))
        GameCode_Set(self, VAR_paint_surface, GameCode_Call(self, other, BFN_surface_create, GameCode_Get(self, VAR_paint_w), GameCode_Get(self, VAR_paint_h)));
    GameCode_CallScript(vls_Script_surface_grounded, self, other, GameCode_Get(self, VAR_paint_surface), GameCode_GetBuiltin(self, BVAR_x, VARIABLE_NO_INDEX),
                         GameCode_GetBuiltin(self, BVAR_y, VARIABLE_NO_INDEX), GValue(0), GValue(1), GValue(1),
                         GameCode_Get(self, VAR_paint_angle));
    return result;
}

// Paints a white circle of the radius on the surface of every instance the
// target names, at the surface pixel that lies under the world point (x, y);
// instances whose surface is gone are left alone until paintable_draw makes a
// new one.
VLS_FUNCTION(vls_Script_circle_on_paintable)
{
    GameScript script("vls_Script_circle_on_paintable", result);
    const GValue target = GameCode_Arg(args, 0);
    const GValue x = GameCode_Arg(args, 1);
    const GValue y = GameCode_Arg(args, 2);
    const GValue radius = GameCode_Arg(args, 3);
    for (GameWith with(self, other, target.Int32()); with.Next();) {
        const GValue surface = GameCode_Get(self, VAR_paint_surface);
        // A lost surface is skipped: the circle would land on whatever target
        // is current, and the reset would take someone else's target off the stack.
        if (!Direct_surface_set_target(surface.Int32())) continue;
        const GValue px0 = GameCode_GetBuiltin(self, BVAR_x, VARIABLE_NO_INDEX);
        const GValue py0 = GameCode_GetBuiltin(self, BVAR_y, VARIABLE_NO_INDEX);
        const GValue d = Dist(self, other, px0, py0, x, y);
        const GValue direction(double(
            Math_PointDirection(float(px0.Real()), float(py0.Real()), float(x.Real()), float(y.Real()))));
        const GValue phi = direction - GameCode_Get(self, VAR_paint_angle);
        const GValue half(0.5);
        const GValue px = GameCode_Call(self, other, BFN_surface_get_width, surface) * half +
                          GValue(double(Math_LengthdirX(float(d.Real()), float(phi.Real()))));
        const GValue py = GameCode_Call(self, other, BFN_surface_get_height, surface) * half +
                          GValue(double(Math_LengthdirY(float(d.Real()), float(phi.Real()))));
        Draw_SetColour(16777215);
        GameCode_CallScript(vls_Script_circle_screen, self, other, px, py, radius);
        Surface_ResetTarget();
    }
    return result;
}
