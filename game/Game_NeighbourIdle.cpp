// The idle neighbour's stages: following the player and turning to face him,
// riding in the cart behind the go-kart and running to it, helping with a
// dug-in tyre, running off with the tyre from one playground point to
// another, and pulling at a dragged item.
#include "game/Game_Neighbour.h"

namespace neighbour {
namespace {

GValue PlayerDirection(CInstance* self, CInstance* other)
{
    const GValue buur = Get(self, VAR_buur);
    return Dir(X(self), Y(self), XOn(buur), YOn(buur));
}
// The held item is dragged rather than carried.
bool HoldsDragged(CInstance* self)
{
    const GValue item = Get(self, VAR_item);
    return !IsNoone(item) && True(On(item, VAR_sleep_item));
}
// d + 180 + lerp_angle(d + 180, toward, 1): the direction toward the point,
// kept within a whole turn of the player direction d.
GValue Redirect(CInstance* self, CInstance* other, const GValue& d, const GValue& toward)
{
    const GValue back = d + GValue(180);
    return back + LerpAngle(self, other, back, toward, GValue(1));
}
GValue AbsDifference(CInstance* self, CInstance* other, const GValue& a, const GValue& b)
{
    return GameCode_Call(self, other, BFN_abs, GameCode_Call(self, other, BFN_angle_difference, a, b));
}

void FollowDecision(CInstance* self, CInstance* other, const Step& step)
{
    const GValue d = DistToPlayer(self, other);
    if (!step.holdsTyre && !True(Get(self, VAR_ga_naar_karretje)) && GameCode_Greater(d, 170) && !HoldsDragged(self))
        Set(self, VAR_volgen, GValue(1));
    if (step.holdsTyre || GameCode_Less(d, 120)) Set(self, VAR_volgen, GValue(0));
    if (!True(Get(self, VAR_volgen)) || !True(Get(self, VAR_on_ground))) return;
    Set(self, VAR_draaien, GValue(0));
    TurnToward(self, other, step.playerDir, GValue(0.07));
    const GValue far = Get(self, VAR_man_ver_weg);
    const GValue p = GValue(0.4) + GValue(0.15) * far, q = GValue(0.43) + GValue(0.18) * far;
    Push(self, other, Get(self, VAR_angle), p, q, q);
}

// Taking hold of the dug-in tyre the player tugs at.
void HelpWithTyre(CInstance* self)
{
    const GValue held = On(Get(self, VAR_buur), VAR_item);
    if (!IsNoone(Get(self, VAR_item)) || IsNoone(held) || !IsObject(held, OBJ_obj_autoband) ||
        !True(On(held, VAR_ingegraven)))
        return;
    Set(self, VAR_item_targ, held);
    Set(self, VAR_state, "go to item");
    Set(self, VAR_next_state, "idle");
    Set(self, VAR_xtarg, XOn(held));
    Set(self, VAR_ytarg, YOn(held));
    Set(self, VAR_volgen, GValue(0));
}

// The farthest of the four playground points, never one of the last two used.
void ChooseRunPoint(CInstance* self, CInstance* other, const Step& step)
{
    const GValue tx = Get(self, VAR_t_x), ty = Get(self, VAR_t_y);
    if (!step.holdsTyre || !GameCode_Less(DistToPlayer(self, other), 200)) return;
    const GValue x = X(self), y = Y(self);
    if (GameCode_Greater(Dist(self, other, x, y, tx, ty), GValue(45)) && !GameCode_Equal(tx, GValue(0)) &&
        !GameCode_Equal(ty, GValue(0)))
        return;
    // Without a playground there are no points to run to.
    const GValue playground(OBJ_camera_arena_playground);
    if (!Exists(self, other, playground)) return;
    const GValue px = XOn(playground), py = YOn(playground);
    int best = 0;
    Set(self, VAR_t_x, x);
    Set(self, VAR_t_y, y);
    GValue bestDist = Dist(self, other, x, y, x, y);
    const double angles[4] = {10, 90, 170, 240};
    for (int k = 0; k < 4; ++k) {
        const GValue kx = px + Ldx(GValue(300), GValue(angles[k]));
        const GValue ky = py + Ldy(GValue(300), GValue(angles[k]));
        const GValue d = Dist(self, other, x, y, kx, ky);
        if (GameCode_Greater(d, bestDist) && !GameCode_Equal(GValue(k), Get(self, VAR_t_last)) &&
            !GameCode_Equal(GValue(k), Get(self, VAR_t_last_last))) {
            Set(self, VAR_t_x, kx);
            Set(self, VAR_t_y, ky);
            bestDist = d;
            best = k;
        }
    }
    Set(self, VAR_t_last_last, Get(self, VAR_t_last));
    Set(self, VAR_t_last, GValue(best));
}

void RunWithTyre(CInstance* self, CInstance* other, Step& step)
{
    step.running = false;
    if (!step.holdsTyre || !True(Get(self, VAR_on_ground))) return;
    Set(self, VAR_volgen, GValue(0));
    const GValue x = X(self), y = Y(self), tx = Get(self, VAR_t_x), ty = Get(self, VAR_t_y);
    step.playerDir = Redirect(self, other, step.playerDir, Dir(x, y, tx, ty));
    const GValue buur = Get(self, VAR_buur);
    if (GameCode_Greater(Dist(self, other, x, y, tx, ty), 40) && GameCode_Less(DistToPlayer(self, other), 400) &&
        !Same(On(buur, VAR_item), Get(self, VAR_item))) {
        step.running = true;
        Set(self, VAR_draaien, GValue(0));
        TurnToward(self, other, step.playerDir, GValue(0.07));
        Push(self, other, Get(self, VAR_angle), GValue(0.6), GValue(0.65), GValue(0.65));
    } else {
        Set(self, VAR_draaien, GValue(1));
    }
    if (GameCode_Greater(DistToPlayer(self, other), 600)) {
        step.running = false;
        LetGo(self, other);
    }
}

// While the player drives the go-kart with the cart hitched, the neighbour
// drops what it holds, runs to the (first) cart and jumps in.
void HeadForCart(CInstance* self, CInstance* other, Step& step)
{
    Set(self, VAR_ga_naar_karretje, GValue(0));
    const GValue kart = On(Get(self, VAR_buur), VAR_staat_op);
    const GValue cart(OBJ_obj_karretje);
    if (step.running || IsNoone(kart) || !IsObject(kart, OBJ_obj_skelter) || !Exists(self, other, cart) ||
        IsNoone(On(cart, VAR_attached_to)) || !IsNoone(Get(self, VAR_staat_op)))
        return;
    Set(self, VAR_volgen, GValue(0));
    Set(self, VAR_ga_naar_karretje, GValue(1));
    if (!IsNoone(Get(self, VAR_item))) {
        LetGo(self, other);
        Set(self, VAR_ga_naar_karretje, GValue(1));
    }
    const GValue x = X(self), y = Y(self), cx = XOn(cart), cy = YOn(cart);
    step.playerDir = Redirect(self, other, step.playerDir, Dir(x, y, cx, cy));
    TurnToward(self, other, step.playerDir, GValue(0.1));
    if (True(Get(self, VAR_on_ground)))
        Push(self, other, Get(self, VAR_angle), GValue(0.4), GValue(0.43), GValue(0.42));
    if (GameCode_Less(Dist(self, other, X(self), Y(self), cx, cy), 40)) Jump(self, other);
    Set(self, VAR_draaien, GValue(0));
}

void TurnDecision(CInstance* self, CInstance* other, const Step& step)
{
    const GValue item = Get(self, VAR_item), buur = Get(self, VAR_buur);
    const GValue difference = AbsDifference(self, other, step.playerDir, Get(self, VAR_angle));
    const bool shared = !IsNoone(item) && Same(On(buur, VAR_item), item);
    if (!True(Get(self, VAR_volgen)) && !step.running && (GameCode_Greater(difference, 60) || shared) &&
        !True(On(buur, VAR_op_schouders)) && !True(Get(self, VAR_op_schouders)) && !HoldsDragged(self))
        Set(self, VAR_draaien, GValue(1));
    // The idle glance, every 3 to 7 seconds of standing.
    if (GameCode_Greater(difference, 5) && !GameCode_Greater(Get(self, VAR_draai_timer), 0)) {
        Set(self, VAR_draaien, GValue(1));
        Set(self, VAR_draai_timer, GameCode_Call(self, other, BFN_random_range, 3, 7));
    }
}

// Pulling at a dragged item that is no capsule; the tyre only backward.
bool Pull(CInstance* self, CInstance* other)
{
    const GValue item = Get(self, VAR_item);
    if (IsNoone(item) || !True(On(item, VAR_sleep_item)) || True(On(item, VAR_is_capsule))) return false;
    Set(self, VAR_draaien, GValue(0));
    const bool tyre = IsObject(item, OBJ_obj_autoband);
    GValue pull = Ldx(GValue(0.15), Get(self, VAR_trek_timer)) - GValue(0.05);
    if (tyre) pull = GameCode_Call(self, other, BFN_min, 0, pull);
    const GValue force =
        GameCode_Call(self, other, BFN_sign, pull) *
        GameCode_CallScript(vls_Script_sqrt_, self, other, GameCode_Call(self, other, BFN_abs, pull));
    Push(self, other, Get(self, VAR_angle), force, force * GValue(1.2), force * GValue(1.2));
    const GValue buur = Get(self, VAR_buur);
    if (tyre) {
        Add(self, VAR_trek_timer, GValue(4));
        const GValue r = Get(self, VAR_draw_radius) * GValue(1.5);
        if (GameCode_Less(Dist(self, other, X(self), Y(self), XOn(item), YOn(item)), r)) {
            const GValue e = Dir(XOn(item), YOn(item), X(self), Y(self));
            GameCode_SetBuiltin(self, BVAR_x, XOn(item) + Ldx(r, e));
            GameCode_SetBuiltin(self, BVAR_y, YOn(item) + Ldy(r, e));
        }
        if (IsNoone(On(buur, VAR_item))) LetGo(self, other);
    } else {
        const GValue phase = Ldx(GValue(2), Get(self, VAR_trek_timer) * GValue(0.33));
        Add(self, VAR_trek_timer, GValue(5) + GameCode_Call(self, other, BFN_max, -2, phase));
        const GValue saw(OBJ_obj_zaag);
        if (Exists(self, other, saw) &&
            GameCode_Greater(Dist(self, other, XOn(buur), YOn(buur), XOn(saw), YOn(saw)), 280))
            LetGo(self, other);
    }
    if (GameCode_Greater(DistToPlayer(self, other), 600)) LetGo(self, other);
    return true;
}

void Turn(CInstance* self, CInstance* other, Step& step)
{
    if (!True(Get(self, VAR_draaien))) return;
    step.playerDir = PlayerDirection(self, other);
    const GValue turn = TurnToward(self, other, step.playerDir, GValue(0.05));
    const GValue size = GameCode_Call(self, other, BFN_abs, turn);
    Add(self, VAR_stap_teller, size * GValue(0.6));
    if (GameCode_Less(size, 0.25)) Set(self, VAR_draaien, GValue(0));
}
} // namespace

// Riding in the cart: turning with it, the head carried along, and the jump
// out scheduled once the player has left the go-kart.
void KarStage(CInstance* self, CInstance* other)
{
    Set(self, VAR_ga_naar_karretje, GValue(0));
    const GValue on = Get(self, VAR_staat_op);
    // Left standing on nothing, there is no heading to turn to this step.
    if (!IsNoone(on)) TurnToward(self, other, On(on, VAR_angle), GValue(0.2));
    const GValue head = Get(self, VAR_hoofd);
    game::AddOn(head, VAR_hspd, Get(self, VAR_hspd) * GValue(0.1));
    game::AddOn(head, VAR_vspd, Get(self, VAR_vspd) * GValue(0.1));
    const GValue kart = On(GValue(OBJ_man), VAR_staat_op);
    if (!True(Get(self, VAR_maybe_spring_af)) && (IsNoone(kart) || !IsObject(kart, OBJ_obj_skelter))) {
        GameCode_SetBuiltin(self, BVAR_alarm, 7, GameCode_Call(self, other, BFN_random_range, 0.4, 1) * GValue(60));
        Set(self, VAR_maybe_spring_af, GValue(1));
    }
    if (True(Get(self, VAR_op_schouders))) {
        Set(self, VAR_state, "idle");
        Set(self, VAR_staat_op, Noone());
    }
}

void IdleStages(CInstance* self, CInstance* other, Step& step)
{
    const GValue on = Get(self, VAR_staat_op);
    if (!IsNoone(on) && IsObject(on, OBJ_obj_karretje)) Set(self, VAR_state, "kar");
    step.playerDir = PlayerDirection(self, other);
    const GValue item = Get(self, VAR_item);
    step.holdsTyre = !IsNoone(item) && IsObject(item, OBJ_obj_autoband);
    FollowDecision(self, other, step);
    HelpWithTyre(self);
    ChooseRunPoint(self, other, step);
    RunWithTyre(self, other, step);
    HeadForCart(self, other, step);
    TurnDecision(self, other, step);
    // The glance timer runs down while the neighbour neither follows nor turns.
    if (!Pull(self, other) && !True(Get(self, VAR_volgen)) && !True(Get(self, VAR_draaien)))
        Add(self, VAR_draai_timer, GValue(-1.0 / 60));
    Turn(self, other, step);
}
} // namespace neighbour
