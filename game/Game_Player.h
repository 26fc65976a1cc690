#pragma once
// What the characters' scripts share (game/Game_Player*.cpp): the step-local
// values that the three stages of man_logic (movement, prompts, grabbing) pass
// from one to the next.
#include "game/Game_Bodies.h"
#include "game/Game_Functions.h"
#include "game/Game_World.h"

namespace player {
using namespace game;

inline bool IsCharacter(const GValue& target) { return IsObject(target, OBJ_man) || IsObject(target, OBJ_buurman); }
inline bool MirlenAI(const GValue& camera) { return True(On(camera, VAR_mirlen_AI)); }
// angle += lerp_angle(angle, direction, t); the turn made.
GValue TurnToward(CInstance* self, CInstance* other, const GValue& direction, const GValue& t);
// Plays a sound at a world point through the world's positional sound.
void PlayAt(CInstance* self, CInstance* other, const GValue& x, const GValue& y, const GValue& z, const GValue& sound,
            const GValue& pitch, const GValue& gain);

// The values that one run of man_logic hands from stage to stage.
struct ManStep {
    GValue walkX{0}, walkY{0}, walkDir{0}, walkAccel{0};
    bool walking = false;
    GValue jumpX{0}, jumpY{0}, jumpZ{0};
    GValue interactTarget{GAME_NOONE};
    GValue craftPossible{0};
    GValue connectTarget{GAME_NOONE};
    GValue targetPointIndex{0}, heldPointIndex{0};
    GValue heldLeader{GAME_NOONE};
};
// The stages of man_logic, in the order it runs them.
void ManMovement(CInstance* self, CInstance* other, ManStep& step, const GValue& inputX, const GValue& inputY,
                 const GValue& pad);
void ManPrompts(CInstance* self, CInstance* other, ManStep& step);
void ManGrab(CInstance* self, CInstance* other, ManStep& step);
} // namespace player

VLS_FUNCTION(vls_Script_man_pick_up);
VLS_FUNCTION(vls_Script_man_let_go);
VLS_FUNCTION(vls_Script_man_jump);
VLS_FUNCTION(vls_Script_nearest_item);
VLS_FUNCTION(vls_Script_nearest_craftable);
VLS_FUNCTION(vls_Script_check_craft);
VLS_FUNCTION(vls_Script_start_craft);
VLS_FUNCTION(vls_Script_connect_balken);
VLS_FUNCTION(vls_Script_opgepakt);
VLS_FUNCTION(vls_Script_buur_try_pick_up);
VLS_FUNCTION(vls_Script_sound_world);
VLS_FUNCTION(vls_Script_point_dist_3d);
VLS_FUNCTION(vls_Script_point_line_projection_3d);
VLS_FUNCTION(vls_Script_point_line_distance_3d);
VLS_FUNCTION(vls_Script_point_line_distance_3d_squared);
VLS_FUNCTION(vls_Script_sqrt_);
VLS_FUNCTION(vls_Script_getsign);
VLS_FUNCTION(vls_Script_is_in_ignore_list);
