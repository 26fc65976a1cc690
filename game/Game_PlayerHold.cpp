// Holding an item for one step: the reach eased, the hold point in front of
// the navel, the springs that pull the item there, its damping, the hands on
// the grip, the turning toward dragged or shared items, the use text, the
// straining sound, a calmed sheep, and letting go when a hand ends too far.
#include "game/Game_Player.h"

using namespace player;

VLS_FUNCTION(vls_Script_spring_capsule_ball);
VLS_FUNCTION(vls_Script_spring_capsules);
VLS_FUNCTION(vls_Script_spring_to_point);
VLS_FUNCTION(vls_Script_spring_capsule_to_point);
VLS_FUNCTION(vls_Script_slow_capsule);

namespace {
bool BuriedTyre(const GValue& item) { return IsObject(item, OBJ_obj_autoband) && True(On(item, VAR_ingegraven)); }
} // namespace

// Runs once per step while something is held. It expects the navel and the side and up axes of
// this step, and works in order: grip and distance first, then the hold point, the pull toward it,
// the damping, and last the hands, which need the item's place.
VLS_FUNCTION(vls_Script_man_hold_item)
{
    GameScript script("vls_Script_man_hold_item", result);
    auto get = [&](GameVariable variable) { return GameCode_Get(self, variable); };
    auto set = [&](GameVariable variable, const GValue& value) { GameCode_Set(self, variable, value); };
    const GValue item = get(VAR_item);
    // The item may have been destroyed while in the hands. Emptying VAR_item here keeps the code
    // below from reading an instance that is gone.
    if (!ExistsReal(self, other, item)) {
        set(VAR_item, GValue(GAME_NOONE));
        return result;
    }
    const GValue me = Id(self);
    const GValue x = X(self), y = Y(self), z = get(VAR_z);
    const GValue camera = get(VAR_camera);
    const bool isMan = IsObject(me, OBJ_man), isBuurman = IsObject(me, OBJ_buurman);
    const bool mirlenAI = MirlenAI(camera);
    const bool capsule = True(On(item, VAR_is_capsule));
    const bool tool = capsule && True(On(item, VAR_is_tool));
    const GValue ander = On(item, VAR_ander);

    if (BuriedTyre(item) || TextIs(On(item, VAR_name), "tree")) {
        set(VAR_ng_timer, get(VAR_ng_timer) + GValue(1));
        // One straining sound per 60 steps of holding; the count then starts over.
        if (!GameCode_Less(get(VAR_ng_timer), GValue(60))) {
            set(VAR_ng_timer, GValue(0));
            const GValue sound = GameCode_Call(self, other, BFN_choose, SND_snd_zwaarGrab0, SND_snd_zwaarGrab1);
            PlayAt(self, other, x, y, z, sound,
                   GameCode_Call(self, other, BFN_random_range, 0.8, 1.2) * get(VAR_man_pitch), GValue(0.05));
        }
    }
    if (capsule) {
        if (IsObject(item, OBJ_obj_schaap)) CalmSheep(item, 0.05);
        if (IsObject(ander, OBJ_obj_schaap)) CalmSheep(ander, 0.05);
    }
    // Set on each step whatever the carried character holds, whereas man_pick_up sets it only
    // under conditions.
    if (IsCharacter(item)) GameCode_SetOn(item, VAR_op_schouders, GValue(1));
    // The man's use text is refreshed even when it is empty, which replaces the previous item's
    // text. The buurman shows one only if the text isn't empty and MirlenAI is not true.
    if (isMan || (!mirlenAI && isBuurman && !TextIs(On(item, VAR_use_text), ""))) {
        const GValue talkie = get(VAR_my_talkie);
        GameCode_SetOn(talkie, VAR_text, On(item, VAR_use_text));
        GameCode_SetOn(talkie, VAR_target, item);
        GameCode_SetOn(talkie, VAR_target_t, GValue(0));
        if (capsule) GameCode_SetOn(talkie, VAR_target_t, get(VAR_hold_t));
        GameCode_SetOn(talkie, VAR_talking, GValue(1));
    }

    // The reach, and the holding distance eased toward it.
    const GValue drawRadius = get(VAR_draw_radius);
    // The reach grows as the item is raised. With a draw radius of 10 and a hold radius of 5 it is
    // 10 * 1.5 + 5 = 20 at angle 0, and 10 * 2.3 + 5 = 28 at 90 degrees.
    GValue reach = drawRadius * (GValue(1.5) + GameCode_Call(self, other, BFN_abs, Ldy(0.8, get(VAR_hold_angle)))) +
                   On(item, VAR_hold_radius);
    if (BuriedTyre(item) && isBuurman && mirlenAI) reach = reach + drawRadius;
    set(VAR_hold_dist, get(VAR_hold_dist) + (reach - get(VAR_hold_dist)) * GValue(0.35));

    set(VAR_hold_t,
        GameCode_Call(self, other, BFN_clamp,
                      (GameCode_Get(self, VAR_hand_t, 0) + GameCode_Get(self, VAR_hand_t, 1)) / GValue(2), 0, 1));
    // A tool brings its own grip position, which replaces the average of the hands computed just
    // above.
    if (tool) set(VAR_hold_t, On(item, VAR_hold_t));

    // The band around the character's middle.
    const GValue k = GValue(0.1) * get(VAR_hold_lerp);
    const GValue holdDist = get(VAR_hold_dist);
    if (capsule) {
        if (tool) set(VAR_hold_t, On(item, VAR_hold_t));
        GameCode_CallScript(vls_Script_spring_capsules, self, other, item, get(VAR_hold_t), me, 0.5,
                            GValue(1.25) * holdDist, k, 0);
    } else {
        // The two lengths lie around the holding distance: at 20 they are 25 and 15.
        GameCode_CallScript(vls_Script_spring_capsule_ball, self, other, me, 0.5, item, GValue(1.25) * holdDist, k, 0);
        GameCode_CallScript(vls_Script_spring_capsule_ball, self, other, me, 0.5, item, GValue(0.75) * holdDist, k, 1,
                            0);
    }
    // A carried character is kept off the ground and turns a twentieth of the way toward its
    // carrier's angle per step.
    if (IsObject(item, OBJ_buurman) || (!mirlenAI && IsObject(item, OBJ_man))) {
        GameCode_SetOn(item, VAR_on_ground, GValue(0));
        const GValue its = On(item, VAR_angle);
        GameCode_SetOn(item, VAR_angle, its + LerpAngle(self, other, its, get(VAR_angle), 0.05));
    }

    const GValue a = get(VAR_hold_angle) + On(item, VAR_hold_z_angle);
    // Splits the holding distance into a part forward and a part upward. At distance 20 and 30
    // degrees that is about 17.3 forward and -10 in oy; heights grow upward, so oy is subtracted
    // from the navel's height below.
    const GValue ox = Ldx(holdDist, a);
    const GValue oy = Ldy(holdDist, a);
    const GValue dItem = Dir(x, y, XOn(item), YOn(item));
    const bool sharedWithBuurman = isMan && Same(On(GValue(OBJ_buurman), VAR_item), item);
    const bool sharedWithMan = mirlenAI && isBuurman && Same(On(GValue(OBJ_man), VAR_item), item);
    GValue d;
    // For an item that is dragged or held by both characters, the character turns to the item.
    // Otherwise the item is brought to where the character faces.
    if (True(On(item, VAR_sleep_item)) || sharedWithBuurman || sharedWithMan) {
        if (capsule) {
            const GValue along = Dir(XOn(item), YOn(item), XOn(ander), YOn(ander));
            const GValue t = get(VAR_hold_t);
            const GValue gx = Lerp(XOn(item), XOn(ander), t);
            const GValue gy = Lerp(YOn(item), YOn(ander), t);
            const GValue toward = Dir(x, y, gx, gy);
            // 0 for a capsule lying flat, 1 for one standing upright; a height difference of 50
            // over a length of 100 gives 0.5. Flat, the character faces along the item, and the
            // steeper it is, the more it faces the grip point, as an upright item has no clear
            // direction on the ground.
            const GValue steep =
                GameCode_Call(self, other, BFN_clamp,
                              GameCode_Call(self, other, BFN_abs, ZOn(item) - ZOn(ander)) / On(item, VAR_length), 0, 1);
            d = along + LerpAngle(self, other, along, toward, steep);
        } else {
            d = dItem;
        }
        const GValue angle = get(VAR_angle);
        set(VAR_angle, angle + LerpAngle(self, other, angle, d, 0.5));
    } else {
        d = get(VAR_angle) + On(item, VAR_hold_side_angle);
        GameCode_SetOn(item, VAR_pick_up_angle, d);
    }
    const GValue gx = get(VAR_navel_x) + Ldx(ox, d);
    const GValue gy = get(VAR_navel_y) + Ldy(ox, d);
    const GValue gz = get(VAR_navel_z) - oy;

    const GValue mass = On(item, VAR_mass);
    // Divides the pull for heavy items. Up to a mass of 20 the pull stays full; a mass of 60 gives
    // 3 and leaves a third of it.
    GValue w = GameCode_Call(self, other, BFN_max, 1, mass / GValue(20));
    const GValue holdLerp = get(VAR_hold_lerp);
    if (tool) {
        // The ends of a tool are pulled to separate points, half its length to either side of the
        // hold point, so its angle is held as well as its place. At a toolAngle of 0 it lies along
        // the side axis.
        const GValue h = On(item, VAR_length) / GValue(2);
        const GValue toolAngle = On(item, VAR_hold_angle);
        const GameVariable sides[3] = {VAR_side_x, VAR_side_y, VAR_side_z};
        const GameVariable ups[3] = {VAR_up_x, VAR_up_y, VAR_up_z};
        GValue e[3];
        for (int axis = 0; axis < 3; ++axis) {
            // The sum is taken in single precision and then widened, so computing it in double
            // would give slightly different end points.
            const float sum =
                float(Ldx(get(sides[axis]) * h, toolAngle).Real()) + float(Ldy(get(ups[axis]) * h, toolAngle).Real());
            e[axis] = GValue(double(sum));
        }
        // The length shrinks to 0 as the holding distance settles. From 40 with a reach of 20, the
        // first easing gives 33 and leaves 13.
        const GValue length = holdDist - reach, strength = GValue(0.05) * holdLerp;
        GameCode_CallScript(vls_Script_spring_to_point, self, other, item, gx - e[0], gy - e[1], gz - e[2], length,
                            strength);
        GameCode_CallScript(vls_Script_spring_to_point, self, other, ander, gx + e[0], gy + e[1], gz + e[2], length,
                            strength);
        GameCode_CallScript(vls_Script_slow_capsule, self, other, item, 0.5,
                            True(On(item, VAR_do_animation)) ? 0.7 : 0.85);
    } else if (capsule) {
        // Gripping farther from the item's first end makes it count as lighter. With a mass of 80
        // the divisor is 4 at hold_t 0 and falls to 1 at hold_t 1.
        w = GameCode_Call(self, other, BFN_max, 1, Lerp(GValue(1) - get(VAR_hold_t), 1, 0.25) * mass / GValue(20));
        GameCode_CallScript(vls_Script_spring_capsule_to_point, self, other, item, get(VAR_hold_t), gx, gy, gz, 0,
                            GValue(0.2) * holdLerp / w);
    } else {
        GameCode_CallScript(vls_Script_spring_to_point, self, other, item, gx, gy, gz, 0, GValue(0.2) * holdLerp / w);
    }

    if (capsule && True(On(item, VAR_sleep_item))) {
        const GValue t = get(VAR_hold_t);
        // The damping follows the grip. At hold_t 0 the first end is slowed to 0.65 and its
        // partner not at all; halfway, both keep 0.825. The far end can thus trail freely.
        const GValue near = Lerp(0.65, 1, t);
        const GValue far = Lerp(0.65, 1, GValue(1) - t);
        for (const GameVariable speed : {VAR_hspd, VAR_vspd, VAR_zspd}) {
            GameCode_SetOn(item, speed, On(item, speed) * near);
            GameCode_SetOn(ander, speed, On(ander, speed) * far);
        }
    } else {
        // Here just the held instance is slowed; a capsule's partner end is left alone.
        for (const GameVariable speed : {VAR_hspd, VAR_vspd, VAR_zspd})
            GameCode_SetOn(item, speed, On(item, speed) * GValue(0.65));
    }

    const GValue holdRadius = On(item, VAR_hold_radius);
    for (int32_t i = 0; i < 2; ++i) {
        const GValue s(2 * i - 1);
        // For an item that isn't a capsule, both hands aim at its centre and are then set apart by
        // its hold radius, hand 0 to the negative side and hand 1 to the positive.
        GValue tx = XOn(item), ty = YOn(item), tz = ZOn(item);
        if (capsule) {
            const GValue t = tool ? On(item, VAR_hand_t, i) : GameCode_Get(self, VAR_hand_t, i);
            tx = Lerp(XOn(item), XOn(ander), t);
            ty = Lerp(YOn(item), YOn(ander), t);
            tz = Lerp(ZOn(item), ZOn(ander), t);
        }
        const GValue target[3] = {tx, ty, tz};
        const GameVariable hands[3] = {VAR_hand_x, VAR_hand_y, VAR_hand_z};
        const GameVariable sides[3] = {VAR_side_x, VAR_side_y, VAR_side_z};
        for (int axis = 0; axis < 3; ++axis) {
            const GValue hand = GameCode_Get(self, hands[axis], i);
            // Moves the hand by the share hold_lerp of its remaining way: not at all just after
            // picking up, and fully onto the grip once the value nears 1.
            GameCode_Set(self, hands[axis], i,
                         hand + (target[axis] + get(sides[axis]) * s * holdRadius - hand) * holdLerp);
        }
    }
    for (int32_t i = 0; i < 2; ++i) {
        // Heights are halved, so a hand 100 above the body counts as 50 away and raised items are
        // not lost too soon.
        const GValue d3 = GameCode_CallScript(
            vls_Script_point_dist_3d, self, other, GameCode_Get(self, VAR_hand_x, i), GameCode_Get(self, VAR_hand_y, i),
            GameCode_Get(self, VAR_hand_z, i) * GValue(0.5), X(self), Y(self), get(VAR_z) * GValue(0.5));
        // From a distance of 120 on, the item is released. If both hands are too far, the second
        // call finds the hands empty and returns.
        if (!GameCode_Less(d3, GValue(120))) GameCode_CallScript(vls_Script_man_let_go, self, other);
    }
    set(VAR_hold_lerp, get(VAR_hold_lerp) + (GValue(1) - get(VAR_hold_lerp)) * GValue(0.1));
    return result;
}
