#pragma once
// What the computer-driven neighbour's step logic (buurman_logic) and the
// mission behaviours share: short forms of the built-ins and scripts they
// call, the pushes that move the body and its head, and the values that one
// step hands from stage to stage.
#include "game/Game_Character.h"
#include "game/Game_Player.h"

VLS_FUNCTION(vls_Script_collide_hek);
VLS_FUNCTION(vls_Script_instance_exists_real);
VLS_FUNCTION(vls_Script_complete_mission);

namespace neighbour {
using player::Id;
using player::IsObject;
using player::Noone;
using player::Of;
using player::On;
using player::Same;
using player::TextIs;
using player::X;
using player::Y;
using player::Z;

inline GValue Get(CInstance* self, GameVariable v) { return GameCode_Get(self, v); }
inline void Set(CInstance* self, GameVariable v, const GValue& value) { GameCode_Set(self, v, value); }
inline void Add(CInstance* self, GameVariable v, const GValue& change) { Set(self, v, Get(self, v) + change); }
inline GValue SelfX(CInstance* self) { return GameCode_GetBuiltin(self, BVAR_x); }
inline GValue SelfY(CInstance* self) { return GameCode_GetBuiltin(self, BVAR_y); }
// The state is that text (a state that is no string never is).
inline bool StateIs(CInstance* self, const char* text) { return TextIs(Get(self, VAR_state), text); }
inline bool Greater(const GValue& a, double b) { return GameCode_Greater(a, GValue(b)); }
inline bool Less(const GValue& a, double b) { return GameCode_Less(a, GValue(b)); }

using GameChar::Dir;
using GameChar::Dist;
using GameChar::Ldx;
using GameChar::Ldy;
inline GValue LerpAngle(CInstance* self, CInstance* other, const GValue& from, const GValue& to, const GValue& t)
{
    return GameCode_CallScript(vls_Script_lerp_angle, self, other, from, to, t);
}
inline bool Exists(CInstance* self, CInstance* other, const GValue& target)
{
    return On(GameCode_Call(self, other, BFN_instance_exists, target));
}
// Distance from self to the player (buur).
inline GValue DistToPlayer(CInstance* self, CInstance* other)
{
    const GValue buur = Get(self, VAR_buur);
    return Dist(self, other, SelfX(self), SelfY(self), X(buur), Y(buur));
}
// hspd and vspd of self += lengthdir(body, direction); of its head += lengthdir(head x, head y, direction).
void Push(CInstance* self, CInstance* other, const GValue& direction, const GValue& body, const GValue& headX,
          const GValue& headY);
// angle += lerp_angle(angle, direction, t); the turn made.
GValue TurnToward(CInstance* self, CInstance* other, const GValue& direction, const GValue& t);
// man_let_go, man_jump of self.
void LetGo(CInstance* self, CInstance* other);
void Jump(CInstance* self, CInstance* other);
// The script index held by the neighbour (the first buurman).
inline GValue Buurman() { return GValue(OBJ_buurman); }

// The values of one run of buurman_logic that its stages hand on.
struct Step {
    GValue playerDir{0};
    bool holdsTyre = false;
    bool running = false;
    bool sawFlag = false;
    GValue heldSaw{GAME_NOONE};
};
// The idle stages of following, facing, the cart and the tyre, in their order.
void KarStage(CInstance* self, CInstance* other);
void IdleStages(CInstance* self, CInstance* other, Step& step);
// The second half: errands, mission hook, saw, carrying, go-to states, walking.
void SecondHalf(CInstance* self, CInstance* other, Step& step);
} // namespace neighbour

