// The last stage of man_logic: the grab button picks up and, released, crafts,
// connects or drops; the jump button jumps; a character in the air near the
// computer-controlled neighbour's head climbs onto its shoulders and steers
// it; the held item is used; a held capsule is raised or lowered and the
// hands step along it while walking.
#include "game/Game_Player.h"

namespace player {
namespace {

// Runs man_let_go and then, when taking is given, man_pick_up(taking) as the other character.
void AsOther(CInstance* self, const GValue& buur, bool pickUpSelf)
{
    CInstance* withSelf = self;
    CInstance* withOther = self;
    // Taken before the loop, because inside it withSelf is the other character.
    const GValue me = Id(self);
    for (GameWith with(withSelf, withOther, buur.Int32()); with.Next();) {
        // Letting go has to come first: man_pick_up returns without effect while the hands still
        // hold something.
        GameCode_CallScript(vls_Script_man_let_go, withSelf, withOther);
        if (pickUpSelf) GameCode_CallScript(vls_Script_man_pick_up, withSelf, withOther, me);
    }
}

// Works on the state of the button, not on the moment it changes. While it is down, empty hands
// keep trying to pick up the target; while it is up, a held item is used or dropped as soon as the
// grip is firm enough.
void GrabButton(CInstance* self, CInstance* other, ManStep& step)
{
    auto get = [&](GameVariable variable) { return GameCode_Get(self, variable); };
    // Cleared on each run and set again only while the button is down and no forced release is
    // pending. Releasing the button ends that forced state.
    GameCode_Set(self, VAR_houd_handen_op, GValue(0));
    if (True(get(VAR_grab_down))) {
        if (!True(get(VAR_forced_let_go))) GameCode_Set(self, VAR_houd_handen_op, GValue(1));
        if (IsNoone(get(VAR_item)) && !IsNoone(step.interactTarget))
            GameCode_CallScript(vls_Script_man_pick_up, self, other, step.interactTarget);
        return;
    }
    GameCode_Set(self, VAR_forced_let_go, GValue(0));
    const GValue item = get(VAR_item);
    // hold_lerp starts at 0 and man_hold_item closes a tenth of the gap to 1 per step, so it
    // passes 0.5 after seven steps (about 0.52). A quick tap therefore keeps the item in hand
    // until then.
    if (!GameCode_Greater(get(VAR_hold_lerp), GValue(0.5)) || IsNoone(item)) return;
    // Crafting goes before connecting when both are possible. Either way the code continues to
    // man_let_go below.
    if (True(step.craftPossible)) {
        GameCode_CallScript(vls_Script_start_craft, self, other, item, step.interactTarget, get(VAR_res_craft_object),
                            get(VAR_res_craft_script), get(VAR_res_craft_sound), get(VAR_res_craft_show_smoke));
    } else if (!IsNoone(step.connectTarget)) {
        // The connection is made through the leading end, so when the character holds the other
        // end its partner is passed instead.
        step.heldLeader = True(On(item, VAR_leader)) ? item : On(item, VAR_ander);
        GameCode_CallScript(vls_Script_connect_balken, self, other, step.heldLeader, step.heldPointIndex,
                            step.connectTarget, step.targetPointIndex);
    }
    const GValue buur = get(VAR_buur);
    // The item is read again here, after the craft or connect script has run.
    if (!IsNoone(buur) && Same(get(VAR_item), buur)) GameCode_SetOn(buur, VAR_op_schouders, GValue(0));
    GameCode_CallScript(vls_Script_man_let_go, self, other);
}

// In the air near the idle computer-controlled neighbour's head: onto its shoulders.
void ClimbOnShoulders(CInstance* self, CInstance* other)
{
    auto get = [&](GameVariable variable) { return GameCode_Get(self, variable); };
    if (!True(On(GValue(OBJ_buurman), VAR_ai_controlled))) return;
    const GValue buur = get(VAR_buur);
    // The neighbour must not be on shoulders itself, so the two can't carry each other. The flag
    // van_schouders_afgesprongen keeps a character that has just jumped off from being caught
    // again at once.
    if (IsNoone(buur) || !IsNoone(get(VAR_staat_op)) || True(get(VAR_on_ground)) || True(get(VAR_op_schouders)) ||
        True(get(VAR_van_schouders_afgesprongen)) || True(On(buur, VAR_op_schouders)))
        return;
    const GValue item = get(VAR_item);
    // Tools keep the character from climbing; other items may come along.
    if (!IsNoone(item) && True(On(item, VAR_is_capsule)) && True(On(item, VAR_is_tool))) return;
    if (!TextIs(On(buur, VAR_state), "idle")) return;
    const GValue buurItem = On(buur, VAR_item);
    if (!IsNoone(buurItem) && IsObject(buurItem, OBJ_obj_autoband)) return;
    const GValue head = On(buur, VAR_hoofd);
    // Heights are scaled by 0.75, so a vertical gap of 40 counts as 30 and a character above the
    // head is caught more easily than one beside it.
    const GValue d = GameCode_CallScript(vls_Script_point_dist_3d, self, other, X(self), Y(self),
                                         get(VAR_z) * GValue(0.75), XOn(head), YOn(head), ZOn(head) * GValue(0.75));
    // With two radii of 10 the catch distance is (10 + 10) * 1.2 = 24.
    if (!GameCode_Less(d, (get(VAR_radius) + On(buur, VAR_radius)) * GValue(1.2))) return;
    // The neighbour drops what it holds and picks this character up as its item.
    AsOther(self, buur, true);
    // Has to follow AsOther: man_let_go may clear this flag on its way, and man_pick_up sets it
    // only if the character's own item allows it.
    GameCode_Set(self, VAR_op_schouders, GValue(1));
}

// The rider either steers the computer-controlled neighbour or just turns along with it, and can
// jump off in both cases. It relies on walkDir, walkAccel, walkX and walkY already being filled
// in, and writes the jump speeds back into step.
void Ride(CInstance* self, CInstance* other, ManStep& step)
{
    auto get = [&](GameVariable variable) { return GameCode_Get(self, variable); };
    const GValue buur = get(VAR_buur);
    if (!GameCode_FlagOn(get(VAR_op_schouders)) || IsNoone(buur)) return;
    if (MirlenAI(get(VAR_camera))) {
        const GValue angle = get(VAR_angle);
        // Rider and neighbour both turn toward the angle halfway between them, the neighbour
        // faster (0.25) than the rider (0.1). LerpAngle yields a change of angle, so it is added
        // to the start angle.
        const GValue mid = angle + LerpAngle(self, other, angle, On(buur, VAR_angle), 0.5);
        GameCode_Set(self, VAR_angle, angle + LerpAngle(self, other, angle, mid, 0.1));
        const GValue buurAngle = On(buur, VAR_angle);
        GameCode_SetOn(buur, VAR_angle, buurAngle + LerpAngle(self, other, buurAngle, mid, 0.25));
        const GValue apart = GameCode_Call(
            self, other, BFN_abs, GameCode_Call(self, other, BFN_angle_difference, On(buur, VAR_angle), step.walkDir));
        // Scales the push on the neighbour's body by how far it must turn. Facing the walking
        // direction gives 0.5, a right angle about 0.85, and the opposite direction 1.
        const GValue f =
            GValue(0.5) + GValue(0.5) * GameCode_Call(self, other, BFN_max, 0, Ldy(GValue(-1), apart * GValue(0.5)));
        GValue px = Ldx(step.walkAccel, step.walkDir);
        GValue py = Ldy(step.walkAccel, step.walkDir);
        GameCode_Set(self, VAR_hspd_plus, px);
        GameCode_Set(self, VAR_vspd_plus, py);
        game::AddOn(Id(self), VAR_hspd, px);
        game::AddOn(Id(self), VAR_vspd, py);
        game::AddOn(get(VAR_hoofd), VAR_hspd, px * GValue(0.4));
        game::AddOn(get(VAR_hoofd), VAR_vspd, py * GValue(0.4));
        // With empty hands the rider drives the neighbour the way it is facing, so it walks in a
        // curve while turning. With an item in the rider's hands it is pushed straight along the
        // walking direction.
        const GValue d = IsNoone(get(VAR_item)) ? On(buur, VAR_angle) : step.walkDir;
        px = Ldx(step.walkAccel, d);
        py = Ldy(step.walkAccel, d);
        GameCode_Set(self, VAR_hspd_plus, px);
        GameCode_Set(self, VAR_vspd_plus, py);
        game::AddOn(buur, VAR_hspd, px * f);
        game::AddOn(buur, VAR_vspd, py * f);
        // The head gets the full push, without the factor f that the body gets.
        game::AddOn(On(buur, VAR_hoofd), VAR_hspd, px);
        game::AddOn(On(buur, VAR_hoofd), VAR_vspd, py);
    } else {
        const GValue angle = get(VAR_angle);
        GameCode_Set(self, VAR_angle, angle + LerpAngle(self, other, angle, On(buur, VAR_angle), 0.25));
    }
    if (!True(get(VAR_jump_pressed))) return;
    // Must come before the jump speeds are set: man_let_go cuts the speed of the released item,
    // here the rider, to 0.3, which would turn the upward 8 into 2.4.
    AsOther(self, buur, false);
    const GValue angle = get(VAR_angle);
    step.jumpX = Ldx(GValue(1.5), angle);
    step.jumpY = Ldy(GValue(1.5), angle);
    step.jumpZ = GValue(8);
    // Standing still, the jump goes 1.5 forward along the facing angle. With walking input it goes
    // 2.5 along the walking direction instead. The upward speed is 8 in both cases.
    if (!GameCode_Equal(step.walkX, GValue(0)) || !GameCode_Equal(step.walkY, GValue(0))) {
        step.jumpX = Ldx(GValue(2.5), step.walkDir);
        step.jumpY = Ldy(GValue(2.5), step.walkDir);
    }
    const GValue hoofd = get(VAR_hoofd);
    GameCode_Set(self, VAR_hspd, step.jumpX);
    GameCode_Set(self, VAR_vspd, step.jumpY);
    GameCode_Set(self, VAR_zspd, step.jumpZ);
    GameCode_SetOn(hoofd, VAR_hspd, step.jumpX * GValue(1.1));
    GameCode_SetOn(hoofd, VAR_vspd, step.jumpY * GValue(1.1));
    GameCode_SetOn(hoofd, VAR_zspd, step.jumpZ);
    GameCode_Set(self, VAR_op_schouders, GValue(0));
    // Without this flag ClimbOnShoulders could put the character back in the next step, as it is
    // still close to the head.
    GameCode_Set(self, VAR_van_schouders_afgesprongen, GValue(1));
}

// hold_up is worked out anew on each run: from the jump button for items used by holding them up,
// and forced on while the neighbour sits on this character's shoulders.
void UseAndCarry(CInstance* self, CInstance* other, const ManStep& step)
{
    auto get = [&](GameVariable variable) { return GameCode_Get(self, variable); };
    GameCode_Set(self, VAR_hold_up, GValue(0));
    const GValue item = get(VAR_item);
    if (!IsNoone(item)) {
        const GValue use = On(item, VAR_use_type);
        if (TextIs(use, "hold up")) GameCode_Set(self, VAR_hold_up, get(VAR_jump_down));
        if (TextIs(use, "animation")) GameCode_SetOn(item, VAR_do_animation, get(VAR_jump_down));
        const GValue buur = get(VAR_buur);
        if (!IsNoone(buur) && True(On(buur, VAR_op_schouders))) GameCode_Set(self, VAR_hold_up, GValue(1));
    }
    if (!IsNoone(item) && True(On(item, VAR_is_capsule))) {
        const GValue holdT = get(VAR_hold_t), holdAngle = get(VAR_hold_angle);
        // The angle depends on the grip along the item. Held halfway, a raised capsule aims for 60
        // degrees and a lowered one for 30; at the first end those are 90 and 0.
        const GValue target = True(get(VAR_hold_up)) ? Lerp(90, 30, holdT) : Lerp(0, 60, holdT);
        // Closes a twentieth of the gap per step, so from 0 toward 60 the first step turns 3
        // degrees.
        GameCode_Set(self, VAR_hold_angle, holdAngle + (target - holdAngle) * GValue(0.05));
        const GValue ander = On(item, VAR_ander);
        const bool shared = Same(On(get(VAR_buur), VAR_item), ander);
        // The hands walk along the item only if it is longer than 160 or the neighbour holds its
        // other end.
        if (step.walking && (GameCode_Greater(On(item, VAR_length), GValue(160)) || shared)) {
            GValue t =
                GameCode_CallScript(vls_Script_point_line_projection_3d, self, other, X(self), Y(self), get(VAR_z),
                                    XOn(item), YOn(item), ZOn(item), XOn(ander), YOn(ander), ZOn(ander), 1);
            // Keeps the hands off the last quarter, toward the partner end.
            t = GameCode_Call(self, other, BFN_clamp, t, 0, 0.75);
            // While the item is lowered the hands move only toward its first end; while it is
            // raised they may go either way.
            if (GameCode_Less(t, holdT) || GameCode_FlagOn(get(VAR_hold_up))) {
                // Adds up the distance between grip and body along the item. A grip at 0.5, a body
                // at 0.4 and a length of 200 add 20 in one step, and the 2 percent loss below lets
                // small differences fade.
                GValue counter =
                    get(VAR_hand_stap_teller) + GameCode_Call(self, other, BFN_abs, holdT - t) * On(item, VAR_length);
                counter = counter * GValue(0.98);
                const GValue speed = get(VAR_hand_stap_snelheid);
                if (GameCode_Greater(counter, speed)) {
                    counter = counter - speed;
                    const int32_t hand = get(VAR_hand_stap_index).Int32();
                    // One hand jumps to the new place and the index switches to the other, so they
                    // take turns. man_hold_item averages both hand_t values into hold_t, which is
                    // how the grip follows the hands.
                    GameCode_Set(self, VAR_hand_t, hand, t);
                    GameCode_Set(self, VAR_hand_stap_index, GValue(1) - get(VAR_hand_stap_index));
                }
                GameCode_Set(self, VAR_hand_stap_teller, counter);
            }
        }
    }
    // With empty hands the angle returns to 0, so the next item isn't held at the tilt of the last
    // one.
    if (IsNoone(get(VAR_item))) GameCode_Set(self, VAR_hold_angle, GValue(0));
}
} // namespace

// The order matters. The grab button settles what is held before the other parts read it, and
// climbing comes before riding so that a new rider steers in the same step. Use and carry go last
// and see the final item.
void ManGrab(CInstance* self, CInstance* other, ManStep& step)
{
    GrabButton(self, other, step);
    if (True(GameCode_Get(self, VAR_jump_pressed))) GameCode_CallScript(vls_Script_man_jump, self, other);
    ClimbOnShoulders(self, other);
    Ride(self, other, step);
    UseAndCarry(self, other, step);
}
} // namespace player
