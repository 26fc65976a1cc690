// The world's release of the game's off-screen surfaces.
#include "game/Game_Runtime.h"

// Frees the world's shadow and world surfaces and every football field's paint
// surface; their owners make new ones when they next need them.
VLS_FUNCTION(vls_Script_free_surfaces)
{
    GameScript script("vls_Script_free_surfaces", result);
    for (GameWith with(self, other, OBJ_world); with.Next();) {
        GameCode_Call(self, other, BFN_surface_free, GameCode_Get(self, VAR_shadow_surface));
        GameCode_Call(self, other, BFN_surface_free, GameCode_Get(self, VAR_world_surface));
    }
    for (GameWith with(self, other, OBJ_obj_voetbalveld); with.Next();)
        GameCode_Call(self, other, BFN_surface_free, GameCode_Get(self, VAR_paint_surface));
    return result;
}
