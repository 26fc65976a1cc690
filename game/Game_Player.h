#pragma once
// What the characters' scripts share (game/Game_Player*.cpp): small readers
// of other instances and the step-local values that the three stages of
// man_logic (movement, prompts, grabbing) pass from one to the next.
#include <cstring>

#include "game/Game_Bodies.h"
#include "game/Game_Functions.h"
#include "game/Game_World.h"

namespace player {
// A value that is a number within the epsilon of noone; other kinds never are.
inline bool Noone(const GValue& v)
{
    return GameCode_IsPlainKind(v.value.kind) && GameCode_Equal(v, GValue(GAME_NOONE));
}
inline bool On(const GValue& v) { return GameCode_True(v); }
inline GValue Id(CInstance* instance) { return GValue(double(instance->id)); }
inline GValue Of(const GValue& target, GameVariable variable) { return GameCode_GetOn(target, variable); }
inline GValue Of(const GValue& target, GameVariable variable, int32_t index)
{
    return GameCode_GetOn(target, variable, index);
}
inline GValue X(const GValue& target) { return GameCode_GetBuiltinOn(target, BVAR_x); }
inline GValue Y(const GValue& target) { return GameCode_GetBuiltinOn(target, BVAR_y); }
inline GValue Z(const GValue& target) { return GameCode_GetOn(target, VAR_z); }
// The instance's object index is that object (a value that is not a number never is).
inline bool IsObject(const GValue& target, int object)
{
    const GValue index = GameCode_GetBuiltinOn(target, BVAR_object_index);
    return index.IsNumber() && GameCode_Equal(index, GValue(object));
}
inline bool IsCharacter(const GValue& target) { return IsObject(target, OBJ_man) || IsObject(target, OBJ_buurman); }
// Two values that are numbers and equal within the epsilon (instance ids).
inline bool Same(const GValue& a, const GValue& b)
{
    return GameCode_IsPlainKind(a.value.kind) && GameCode_IsPlainKind(b.value.kind) && GameCode_Equal(a, b);
}
// A string value with exactly that text.
inline bool TextIs(const GValue& v, const char* text) { return v.IsString() && std::strcmp(v.Text(), text) == 0; }
inline GValue SelfX(CInstance* self) { return GameCode_GetBuiltin(self, BVAR_x); }
inline GValue SelfY(CInstance* self) { return GameCode_GetBuiltin(self, BVAR_y); }
inline bool MirlenAI(const GValue& camera) { return On(Of(camera, VAR_mirlen_AI)); }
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
VLS_FUNCTION(vls_Script_point_dist);
VLS_FUNCTION(vls_Script_point_dist_3d);
VLS_FUNCTION(vls_Script_point_line_projection_3d);
VLS_FUNCTION(vls_Script_point_line_distance_3d);
VLS_FUNCTION(vls_Script_point_line_distance_3d_squared);
VLS_FUNCTION(vls_Script_lerp_angle);
VLS_FUNCTION(vls_Script_sqrt_);
VLS_FUNCTION(vls_Script_getsign);
VLS_FUNCTION(vls_Script_is_in_ignore_list);
