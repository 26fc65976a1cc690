/*
 * Declares scripts for callers that hand them by name to GameCode_CallScript along with self,
 * other and the script's arguments. VLS_FUNCTION is the same macro that opens the event
 * definitions and takes the name alone, so a declaration here shows neither how many arguments a
 * script expects nor their order; check both against the script's body.
 */
#pragma once
// The scripts that the characters', sheep's, talk boxes' and the world's
// objects call (their short forms are the helper layer's, game/Game_Runtime.h).
#include "game/Game_Runtime.h"
#include "game/Game_World.h"

VLS_FUNCTION(vls_Script_find_camera);
VLS_FUNCTION(vls_Script_point_dist_3d);
VLS_FUNCTION(vls_Script_ease);
VLS_FUNCTION(vls_Script_sound_world);
VLS_FUNCTION(vls_Script_sound);
// Leaves its answer in the caller's res_screen_x and res_screen_y, so copy both before projecting
// a second point.
VLS_FUNCTION(vls_Script_world_pos_to_screen_pos);
VLS_FUNCTION(vls_Script_stap_voet);
VLS_FUNCTION(vls_Script_add_voetstap);
VLS_FUNCTION(vls_Script_man_set_positioning_vars);
VLS_FUNCTION(vls_Script_man_spring_op_iets);
VLS_FUNCTION(vls_Script_man_hold_item);
VLS_FUNCTION(vls_Script_man_logic);
VLS_FUNCTION(vls_Script_buurman_logic);
VLS_FUNCTION(vls_Script_collide_boundary);
VLS_FUNCTION(vls_Script_collide_hek);
VLS_FUNCTION(vls_Script_cylinder_ball_collision);
VLS_FUNCTION(vls_Script_circle);
VLS_FUNCTION(vls_Script_circle_half);
VLS_FUNCTION(vls_Script_circle_screen);
VLS_FUNCTION(vls_Script_line);
VLS_FUNCTION(vls_Script_line_rounded);
VLS_FUNCTION(vls_Script_line_screen);
VLS_FUNCTION(vls_Script_triangle_screen);
VLS_FUNCTION(vls_Script_bezier_screen);
VLS_FUNCTION(vls_Script_bezier_part);
VLS_FUNCTION(vls_Script_draw_shadow);
VLS_FUNCTION(vls_Script_draw_man_ledematen);
VLS_FUNCTION(vls_Script_draw_wol);
VLS_FUNCTION(vls_Script_draw_schaap_ogen);
VLS_FUNCTION(vls_Script_text_draw);
VLS_FUNCTION(vls_Script_sprite_screen);
VLS_FUNCTION(vls_Script_slow_capsule);
VLS_FUNCTION(vls_Script_sqrt_);
VLS_FUNCTION(vls_Script_point_line_projection_3d);
VLS_FUNCTION(vls_Script_point_line_distance_3d_squared);
VLS_FUNCTION(vls_Script_balk_add_touw);
