#pragma once
// What the fences, fixtures and props share: the drawing and body scripts they
// call and the editor's switch.
#include "game/Game_Character.h"

VLS_FUNCTION(vls_Script_quad);
VLS_FUNCTION(vls_Script_bezier);
VLS_FUNCTION(vls_Script_sprite);
VLS_FUNCTION(vls_Script_sprite_normal);
VLS_FUNCTION(vls_Script_sprite_perspective);
VLS_FUNCTION(vls_Script_point_dist_squared);
VLS_FUNCTION(vls_Script_point_dist_3d_squared);
VLS_FUNCTION(vls_Script_man_let_go);

// The editor's `is_active` is set.
bool GameFence_EditorActive();
