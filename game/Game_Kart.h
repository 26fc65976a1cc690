#pragma once
// What the vehicles' and toys' events share (go-kart, its wheels, the cart,
// the tyre, the balloon, the football and the car): the scripts they call.
#include "game/Game_Bodies.h"
#include "game/Game_Character.h"

VLS_FUNCTION(vls_Script_getsign);
VLS_FUNCTION(vls_Script_spring);
VLS_FUNCTION(vls_Script_capsule_ball_collision);
VLS_FUNCTION(vls_Script_sprite);
VLS_FUNCTION(vls_Script_sprite_normal);
VLS_FUNCTION(vls_Script_sprite_line);
VLS_FUNCTION(vls_Script_quad);
VLS_FUNCTION(vls_Script_paintable_init);
