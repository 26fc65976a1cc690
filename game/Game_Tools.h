#pragma once
// What the hand tools' events share: the tools' own helpers and the scripts
// they call.
#include <initializer_list>

#include "game/Game_Character.h"

VLS_FUNCTION(vls_Script_point_line_distance_3d);
VLS_FUNCTION(vls_Script_point_line_distance_2d_squared);
VLS_FUNCTION(vls_Script_point_dist_squared);
VLS_FUNCTION(vls_Script_spring_capsule_to_point);
VLS_FUNCTION(vls_Script_man_let_go);
VLS_FUNCTION(vls_Script_sprite);
VLS_FUNCTION(vls_Script_sprite_normal);
VLS_FUNCTION(vls_Script_sprite_perspective);
VLS_FUNCTION(vls_Script_balk_uitgraven);
VLS_FUNCTION(vls_Script_balk_knip);
VLS_FUNCTION(vls_Script_detach_rope);
VLS_FUNCTION(vls_Script_circle_on_paintable);

namespace GameTools {
using namespace game;

// Both ends of a capsule tool get the value.
inline void SetBoth(CInstance* s, GameVariable v, const GValue& value)
{
    Set(s, v, value);
    SetOn(Get(s, VAR_ander), v, value);
}
// Elements 0, 1, ... of an own array of self.
void SetArray(CInstance* self, GameVariable v, std::initializer_list<double> values);
// The use motion of a tool that runs through key poses while its holder keeps
// the use button down ("animation" use), as the shovel, the watering can and
// the brush set it in their Create: held at 0.4 of its length and at 20
// degrees, the hands at `hands` along it, at rest; `steps` poses, each pose's
// tool angles and the player's turn, looping or not.
struct UseMotion {
    std::initializer_list<double> hands;
    int steps;
    std::initializer_list<double> angle, sideAngle, zAngle, manAngle;
    bool loop;
};
void SetUseMotion(CInstance* self, const UseMotion& motion);
// The item that the first instance of a character object holds; noone when
// there is no such character or it holds nothing.
GValue ItemOf(CInstance* self, CInstance* other, int character);
// `radius` doubled, the world's edges pushed against, `radius` halved: run as
// self (the tools' End Steps do it for each end).
void CollideBoundaryDoubled(CInstance* self, CInstance* other);
// The camera's first use-button label followed by the verb ("" when the label is no text).
GValue UsePrompt(CInstance* self, const char* verb);
} // namespace GameTools
