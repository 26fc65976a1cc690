// The computer-driven neighbour's step logic buurman_logic: the stages at the
// top of every step (how far the player is, the pause countdown, reaching for
// an item the player offers, being an item, the shoulders), then the cart's
// riding stage, the idle stages and the second half of the step.
#include "game/Game_Neighbour.h"

namespace neighbour {

void Push(CInstance* self, CInstance* other, const GValue& direction, const GValue& body, const GValue& headX,
          const GValue& headY)
{
    Add(self, VAR_hspd, Ldx(body, direction));
    Add(self, VAR_vspd, Ldy(body, direction));
    const GValue head = Get(self, VAR_hoofd);
    game::AddOn(head, VAR_hspd, Ldx(headX, direction));
    game::AddOn(head, VAR_vspd, Ldy(headY, direction));
}

void LetGo(CInstance* self, CInstance* other) { GameCode_CallScript(vls_Script_man_let_go, self, other); }
void Jump(CInstance* self, CInstance* other) { GameCode_CallScript(vls_Script_man_jump, self, other); }

namespace {
// Reaching for the item the player holds out: the hands go up and the
// neighbour turns toward it while it is within 70 of the hand point.
void ReachForOffer(CInstance* self, CInstance* other)
{
    const GValue offered = On(GValue(OBJ_man), VAR_item);
    if (!IsNoone(Get(self, VAR_item)) || !StateIs(self, "idle") || IsNoone(offered) ||
        GameCode_Greater(Get(self, VAR_drop_timer), 0))
        return;
    const GValue reach = Get(self, VAR_draw_radius) * GValue(0.5);
    const bool carriedByTwo =
        True(On(offered, VAR_is_capsule)) && True(On(offered, VAR_til_samen)) && !True(On(offered, VAR_is_tool));
    const bool qualifies = !carriedByTwo && True(On(offered, VAR_giveable));
    const GValue angle = Get(self, VAR_angle);
    const GValue hx = X(self) + Ldx(reach, angle), hy = Y(self) + Ldy(reach, angle);
    if (!qualifies) return;
    const GValue d = GameCode_CallScript(vls_Script_point_dist_3d, self, other, XOn(offered), YOn(offered),
                                         ZOn(offered), hx, hy, Get(self, VAR_z));
    if (!GameCode_Less(d, 70)) return;
    Set(self, VAR_houd_handen_op, GValue(1));
    const GValue turn = TurnToward(self, other, Dir(X(self), Y(self), XOn(offered), YOn(offered)), GValue(0.1));
    Add(self, VAR_stap_teller, GameCode_Call(self, other, BFN_abs, turn) * GValue(1.3));
}
} // namespace
} // namespace neighbour

using namespace neighbour;

VLS_FUNCTION(vls_Script_buurman_logic)
{
    GameScript script("vls_Script_buurman_logic", result);
    const GValue buur = Get(self, VAR_buur);
    // The player is far beyond 350 and stays far until within 300.
    const GValue far = GValue(350) - GValue(50) * Get(self, VAR_man_ver_weg);
    Set(self, VAR_man_ver_weg, GValue(GameCode_Greater(DistToPlayer(self, other), far) ? 1 : 0));
    if (GameCode_Greater(Get(self, VAR_pause_timer), 0)) Add(self, VAR_pause_timer, GValue(-1.0 / 60));
    Set(self, VAR_houd_handen_op, GValue(0));
    ReachForOffer(self, other);
    const bool onShoulders = True(On(buur, VAR_op_schouders)) || True(On(buur, VAR_van_schouders_afgesprongen));
    Set(self, VAR_is_item, GValue(onShoulders ? 0 : 1));
    if (True(Get(self, VAR_op_schouders)) && !Same(On(buur, VAR_item), Id(self)))
        Set(self, VAR_op_schouders, GValue(0));
    if (True(Get(self, VAR_op_schouders))) Set(self, VAR_state, "idle");
    if (StateIs(self, "kar")) KarStage(self, other);
    Step step;
    if (StateIs(self, "idle") && !GameCode_Greater(Get(self, VAR_pause_timer), 0)) IdleStages(self, other, step);
    SecondHalf(self, other, step);
    return result;
}
