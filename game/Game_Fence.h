#pragma once
// What the fences, fixtures and props share: the character helpers' short
// forms (GameChar), the drawing and body scripts they call, and a few small
// steps every one of them repeats.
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
// draw_set_colour of a colour written 0xRRGGBB (through color_hex).
void GameFence_Colour(CInstance* self, CInstance* other, int rgb);
// depth = position_to_depth(x, y, z) of self.
void GameFence_Depth(CInstance* self, CInstance* other, const GValue& x, const GValue& y, const GValue& z);
// instance_exists_real: the instance is live or only culled.
bool GameFence_ExistsReal(CInstance* self, CInstance* other, const GValue& id);
