#pragma once
// What the computer-driven neighbour's step logic (buurman_logic) and the
// mission behaviours share: short forms of the built-ins and scripts they
// call, the pushes that move the body and its head, and the values that one
// step hands from stage to stage.
#include "game/Game_Character.h"
#include "game/Game_Player.h"

VLS_FUNCTION(vls_Script_collide_hek);
VLS_FUNCTION(vls_Script_complete_mission);

namespace neighbour {
using namespace game;
using player::TurnToward;

// Distance from self to the player (buur).
inline GValue DistToPlayer(CInstance* self, CInstance* other)
{
    const GValue buur = Get(self, VAR_buur);
    return Dist(self, other, X(self), Y(self), XOn(buur), YOn(buur));
}
// hspd and vspd of self += lengthdir(body, direction); of its head += lengthdir(head x, head y, direction).
void Push(CInstance* self, CInstance* other, const GValue& direction, const GValue& body, const GValue& headX,
          const GValue& headY);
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

