#include "Files/Function/Function_AppSurface.h"

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Graphics/Graphics_RoomDraw.h"

namespace {

// on: while the surface is enabled its requested size is kept as the size it
// takes again when re-enabled; then the switch := (on > 0.5). The result is untouched.
void F_ApplicationSurfaceEnable(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    AppSurfaceState& s = g_AppSurface;
    if (s.enabled) {
        s.restoreWidth = s.requestedWidth;
        s.restoreHeight = s.requestedHeight;
    }
    s.enabled = OBGR(args, 0) > 0.5;
}

// on: whether the frame puts the surface on the window by itself. The result is untouched.
void F_ApplicationSurfaceDrawEnable(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    g_AppSurface.autoDraw = OBGR(args, 0) > 0.5;
}

void F_ApplicationSurfaceIsEnabled(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&result, g_AppSurface.enabled ? 1.0 : 0.0);
}

} // namespace

void AppSurface_RegisterFunctions()
{
    Function_Add("application_surface_enable", F_ApplicationSurfaceEnable, 1, 1);
    Function_Add("application_surface_draw_enable", F_ApplicationSurfaceDrawEnable, 1, 1);
    Function_Add("application_surface_is_enabled", F_ApplicationSurfaceIsEnabled, 0, 1);
}
