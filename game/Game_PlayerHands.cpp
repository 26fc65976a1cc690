// Taking an item into a character's empty hands, letting it go and jumping
// from the ground. Run on a character (man or buurman), by its own logic or
// inside a with-block of another object.
#include "game/Game_Player.h"

namespace player {
namespace {
// A buried tyre or a tree: picking up and releasing it sound heavy.
bool Heavy(const GValue& item)
{
    return (IsObject(item, OBJ_obj_autoband) && True(On(item, VAR_ingegraven))) || TextIs(On(item, VAR_name), "tree");
}

void Voice(CInstance* self, CInstance* other, const GValue& sound)
{
    // The pitch varies by up to a tenth around the character's own man_pitch.
    const GValue pitch = GameCode_Call(self, other, BFN_random_range, 0.9, 1.1) * GameCode_Get(self, VAR_man_pitch);
    PlayAt(self, other, X(self), Y(self), GameCode_Get(self, VAR_z), sound, pitch, GValue(0.05));
}
} // namespace
} // namespace player

using namespace player;

// Does nothing without an argument, with an empty target, or when the hands are already full, so a
// swap needs man_let_go first. It sets the starting values that man_hold_item then eases from.
VLS_FUNCTION(vls_Script_man_pick_up)
{
    GameScript script("vls_Script_man_pick_up", result);
    const GValue item = GameCode_ArgOr(argc, args, 0, GValue(GAME_NOONE));
    if (IsNoone(item) || !IsNoone(GameCode_Get(self, VAR_item))) return result;
    GameCode_Set(self, VAR_item, item);
    // Counts the holders, since both characters can hold the same item. man_let_go takes one off
    // again, so the two must stay paired.
    game::AddOn(item, VAR_pick_up_count, GValue(1));
    const GValue x = X(self), y = Y(self), z = GameCode_Get(self, VAR_z);
    if (True(On(item, VAR_is_capsule))) {
        const GValue ander = On(item, VAR_ander);
        // The grip starts where the body is closest along the line between both ends: 0 is the
        // item itself, 1 its partner.
        GValue holdT = GameCode_CallScript(vls_Script_point_line_projection_3d, self, other, x, y, z, XOn(item),
                                           YOn(item), ZOn(item), XOn(ander), YOn(ander), ZOn(ander), 1);
        if (IsObject(ander, OBJ_obj_karretje)) holdT = GValue(0);
        GameCode_Set(self, VAR_hold_t, holdT);
        // Both hands need the same start value, because man_hold_item recomputes hold_t as their
        // average and would otherwise bring back the previous item's grip.
        GameCode_Set(self, VAR_hand_t, 0, holdT);
        GameCode_Set(self, VAR_hand_t, 1, holdT);
    }
    if (IsCharacter(item)) {
        const GValue itsItem = On(item, VAR_item);
        // A picked-up character counts as riding only if its hands are empty or its item may be
        // held along with it.
        if (IsNoone(itsItem) || True(On(itsItem, VAR_can_hold_while_held))) {
            GameCode_SetOn(item, VAR_op_schouders, GValue(1));
            GameCode_SetOn(item, VAR_on_ground, GValue(0));
            // The carrier can't be picked up while it carries someone; man_let_go sets this back
            // to 1.
            GameCode_Set(self, VAR_can_be_picked_up, GValue(0));
        }
    }
    // Starts at the real distance, so the item is drawn in gradually instead of jumping to the
    // holding distance.
    GameCode_Set(self, VAR_hold_dist,
                 GameCode_CallScript(vls_Script_point_dist_3d, self, other, x, y, z, XOn(item), YOn(item), ZOn(item)));
    // The springs and the hands are scaled by this value, so the grip starts without force and
    // grows over the next steps.
    GameCode_Set(self, VAR_hold_lerp, GValue(0));
    GameCode_Set(self, VAR_ooo_timer, GValue(1.5));
    GValue sound;
    if (Heavy(item)) {
        // Restarts the count for the straining sound, so it doesn't follow right after this grab
        // sound.
        GameCode_Set(self, VAR_ng_timer, GValue(0));
        sound = GameCode_Call(self, other, BFN_choose, SND_snd_zwaarGrab0, SND_snd_zwaarGrab1);
    } else if (IsObject(Id(self), OBJ_man)) {
        sound = GameCode_Call(self, other, BFN_choose, SND_snd_tarvoGrab0, SND_snd_tarvoGrab1, SND_snd_tarvoGrab2);
    } else {
        sound = GameCode_Call(self, other, BFN_choose, SND_snd_mirlenGrab0, SND_snd_mirlenGrab1);
    }
    Voice(self, other, sound);
    const GValue name = On(item, VAR_name);
    // The man keeps a list of picked-up names in each case, the buurman only while MirlenAI is not
    // true for the camera.
    const bool keepsList =
        IsObject(Id(self), OBJ_man) || (IsObject(Id(self), OBJ_buurman) && !MirlenAI(GameCode_Get(self, VAR_camera)));
    // Unnamed items and names already listed are skipped. With three names stored, the new one
    // goes into slot 3 and the count becomes 4.
    if (!TextIs(name, "") && keepsList && !True(GameCode_CallScript(vls_Script_opgepakt, self, other, name))) {
        const GValue count = GameCode_Get(self, VAR_opgepakt_count);
        GameCode_Set(self, VAR_opgepakte_items, count.Int32(), name);
        GameCode_Set(self, VAR_opgepakt_count, count + GValue(1));
    }
    return result;
}

// Returns at once with empty hands, so callers may run it without testing first. VAR_item is
// cleared at the very end, after the sound and the neighbour's attempt to pick the item up.
VLS_FUNCTION(vls_Script_man_let_go)
{
    GameScript script("vls_Script_man_let_go", result);
    const GValue item = GameCode_Get(self, VAR_item);
    if (IsNoone(item)) return result;
    // The item keeps 0.3 of its speed: at 10 it leaves the hands at 3. Its partner end keeps its
    // speed unchanged.
    for (const GameVariable speed : {VAR_hspd, VAR_vspd, VAR_zspd})
        GameCode_SetOn(item, speed, On(item, speed) * GValue(0.3));
    game::AddOn(item, VAR_pick_up_count, GValue(-1));
    // UseAndCarry updates do_animation only on the held item, so a tool released while in use
    // would otherwise go on moving.
    if (True(On(item, VAR_is_capsule)) && True(On(item, VAR_is_tool)))
        GameCode_SetOn(item, VAR_do_animation, GValue(0));
    GameCode_Set(self, VAR_hold_lerp, GValue(0));
    if (IsCharacter(item)) {
        GameCode_SetOn(item, VAR_op_schouders, GValue(0));
        GameCode_Set(self, VAR_can_be_picked_up, GValue(1));
    }
    GValue sound;
    if (Heavy(item))
        sound = GameCode_Call(self, other, BFN_choose, SND_snd_zwaarRelease0, SND_snd_zwaarRelease1);
    else if (IsObject(Id(self), OBJ_man))
        sound = GameCode_Call(self, other, BFN_choose, SND_snd_tarvoRelease0, SND_snd_tarvoRelease1);
    else
        sound = GValue(SND_snd_mirlenRelease0);
    Voice(self, other, sound);
    if (IsObject(Id(self), OBJ_man) && MirlenAI(GameCode_Get(self, VAR_camera)))
        GameCode_CallScript(vls_Script_buur_try_pick_up, self, other, item);
    // The other character comes off the shoulders in every case (no other character: nothing to clear).
    const GValue buur = GameCode_Get(self, VAR_buur);
    if (!IsNoone(buur)) {
        GameCode_SetOn(buur, VAR_op_schouders, GValue(0));
        GameCode_SetOn(buur, VAR_van_schouders_afgesprongen, GValue(1));
    }
    GameCode_Set(self, VAR_item, GValue(GAME_NOONE));
    return result;
}

// Jumps only from the ground, and gives body and head the same upward speed so they leave
// together.
VLS_FUNCTION(vls_Script_man_jump)
{
    GameScript script("vls_Script_man_jump", result);
    if (!GameCode_FlagOn(GameCode_Get(self, VAR_on_ground))) return result;
    const GValue item = GameCode_Get(self, VAR_item);
    if (!IsNoone(item)) {
        // A capsule blocks the jump unless it is marked as one to jump with. Items used by
        // animation block it too, since the jump button works them.
        if (True(On(item, VAR_is_capsule)) && !True(On(item, VAR_jump_met_capsule))) return result;
        if (TextIs(On(item, VAR_use_type), "animation") || True(On(item, VAR_prevent_jump))) return result;
    }
    // The upward speed is 9 with empty hands and 5 with an item. While op_schouders is 1 these
    // become 7 and 3, and the max keeps the result from going below 0.
    GValue weight = GValue(2) * GameCode_Get(self, VAR_op_schouders);
    if (!IsNoone(item)) weight = weight + GValue(4);
    const GValue speed = GameCode_Call(self, other, BFN_max, 0, GValue(9) - weight);
    GameCode_Set(self, VAR_zspd, speed);
    GameCode_SetOn(GameCode_Get(self, VAR_hoofd), VAR_zspd, speed);
    GameCode_Set(self, VAR_on_ground, GValue(0));
    PlayAt(self, other, X(self), Y(self), GameCode_Get(self, VAR_z), GValue(SND_snd_buurman_jump),
           GValue(0.8) * GameCode_Get(self, VAR_man_pitch), GValue(0.15));
    return result;
}
