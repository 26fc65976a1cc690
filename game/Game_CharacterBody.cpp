// The character body (man_parent): its Create event with every variable of a
// character, its head, two hands and two feet and the footprint ring; its
// Alarm 0 (the head's mass once the capsule has placed it) and its End Step
// (the movable motion, then the pushes out of world edges, fences and
// cylinders). The children's Creates (player, neighbour) with their talk
// boxes, and the limbs' and talk box's Creates.
#include "game/Game_Character.h"

using namespace game;

namespace {
// A man_hand_voet of this character at its position.
GValue NewLimb(CInstance* self, CInstance* other, int index, bool foot)
{
    // instance_create runs the limb's Create before it returns, and that event resets index and
    // is_voet to 0. The values below must therefore be written afterwards; a hand simply keeps the
    // 0 in is_voet, which is what tells hand 0 from foot 0.
    const GValue limb = GameCode_Call(self, other, BFN_instance_create, X(self), Y(self), int(OBJ_man_hand_voet));
    if (foot) SetOn(limb, VAR_is_voet, GValue(1));
    SetOn(limb, VAR_index, GValue(index));
    SetOn(limb, VAR_parent, Id(self));
    return limb;
}

// The character's talk box, made at its position and pointing at it.
void MakeTalkBox(CInstance* self, CInstance* other)
{
    // The box's own Create sets its target to noone, so the target can only be filled in once the
    // box has been made.
    Set(self, VAR_my_talkie, GameCode_Call(self, other, BFN_instance_create, X(self), Y(self), int(OBJ_talkie)));
    SetOn(Get(self, VAR_my_talkie), VAR_target, Id(self));
}
} // namespace

// Gives the body, its head and its limbs their start values. The children run this event first and
// then override some of them, but a value derived here does not follow: mass is taken from radius
// 16, so a child that later sets radius to 21 still has mass 16 unless it sets that too.
VLS_FUNCTION(vls_Object_man_parent_Create_0)
{
    GameScript event("vls_Object_man_parent_Create_0", result);
    auto set = [&](GameVariable v, const GValue& value) { Set(self, v, value); };
    // Has to come first: the head is read from ander further down, and this event never assigns
    // ander itself.
    GameCode_Call(self, other, BFN_event_inherited);
    set(VAR_shirt_color, Hex(self, other, 0xEA883C));
    set(VAR_neus_color, Hex(self, other, 0xEA9859));
    set(VAR_kraag_color, Hex(self, other, 0xC15F49));
    set(VAR_shirt_binnen_color, Hex(self, other, 0x9B3B3F));
    set(VAR_huid_color, Hex(self, other, 0x423227));
    set(VAR_hoofd_color, Hex(self, other, 0x5B492D));
    set(VAR_mouw_part, 0.65);
    set(VAR_angle, 0);
    set(VAR_grav, 0.5);
    for (GameVariable v : {VAR_sleep_item, VAR_standable, VAR_ng_timer, VAR_ooo_timer, VAR_man_ver_weg, VAR_on_ground,
                           VAR_op_schouders})
        set(v, 0);
    set(VAR_air_friction, 0.98);
    set(VAR_radius, 16);
    set(VAR_draw_radius, 20);
    set(VAR_hoofd_radius, 13.2);
    set(VAR_mass, Get(self, VAR_radius));
    set(VAR_rigidity, 0.8);
    set(VAR_vallen, 0);
    set(VAR_hold_up, 0);
    set(VAR_buur, Noone());
    set(VAR_length, Get(self, VAR_draw_radius) * GValue(2));
    // The head: the capsule's other end floats upward and keeps the body upright.
    set(VAR_hoofd, Get(self, VAR_ander));
    // hoofd and ander now name the same instance, so a write through either one reaches the head.
    // The children use ander for it.
    const GValue head = Get(self, VAR_hoofd);
    SetOn(head, VAR_grav, GValue(-0.5));
    SetOn(head, VAR_radius, Get(self, VAR_radius));
    // A body mass of 16 gives the head 0.16 for now; Alarm 0 later replaces this with a tenth of
    // the body's mass.
    SetOn(head, VAR_mass, Get(self, VAR_mass) * GValue(0.01));
    SetOn(head, VAR_air_friction, GValue(0.97));
    SetOn(head, VAR_can_attach_rope, GValue(0));
    SetOn(head, VAR_is_item, GValue(0));
    SetOn(head, VAR_can_be_picked_up, GValue(0));
    // Holding.
    set(VAR_item, Noone());
    for (GameVariable v : {VAR_hold_t, VAR_hold_angle, VAR_hold_dist, VAR_hold_lerp, VAR_hand_stap_teller}) set(v, 0);
    set(VAR_hand_stap_snelheid, 100);
    set(VAR_hand_stap_index, 0);
    // Feet.
    for (int i = 0; i < 2; ++i) {
        // NewLimb makes a separate instance, while the foot's position and step state stay in
        // arrays on the body, under the same index 0 or 1.
        Set(self, VAR_voet, i, NewLimb(self, other, i, true));
        Set(self, VAR_voet_x, i, X(self));
        Set(self, VAR_voet_y, i, Y(self));
        Set(self, VAR_voet_z, i, GValue(0));
        Set(self, VAR_voet_xprev, i, X(self));
        Set(self, VAR_voet_yprev, i, Y(self));
        // The previous height starts at the body's z although the current one starts at 0, so the
        // two differ until something updates them.
        Set(self, VAR_voet_zprev, i, Get(self, VAR_z));
        Set(self, VAR_voet_t, i, GValue(0));
        Set(self, VAR_voet_lerp_t, i, GValue(0));
    }
    set(VAR_stap_teller, 0);
    set(VAR_stap_index, 0);
    // Not climbing: catching a rung looks for one only while the climbing target is noone.
    set(VAR_klim_targ, Noone());
    set(VAR_stap_snelheid, 25);
    set(VAR_stap_snelheid_balk, 33);
    // Hands.
    for (int i = 0; i < 2; ++i) {
        // Hands share the indices 0 and 1 with the feet. Unlike a foot, a hand starts at the
        // body's own height.
        Set(self, VAR_hand, i, NewLimb(self, other, i, false));
        Set(self, VAR_hand_x, i, X(self));
        Set(self, VAR_hand_y, i, Y(self));
        Set(self, VAR_hand_z, i, Get(self, VAR_z));
        Set(self, VAR_hand_t, i, GValue(0));
    }
    // Standing on something, and the body frame.
    set(VAR_houd_handen_op, 0);
    set(VAR_staat_op, Noone());
    set(VAR_stond_op, Noone());
    for (GameVariable v : {VAR_sta_wobble_rot, VAR_sta_t, VAR_sta_dir}) set(v, 0);
    set(VAR_sta_kant, 1);
    for (GameVariable v : {VAR_up_x, VAR_up_y, VAR_up_z, VAR_side_x, VAR_side_y, VAR_side_z, VAR_for_x, VAR_for_y,
                           VAR_for_z})
        set(v, 0);
    // The footprint ring.
    set(VAR_voetstap_count, 40);
    set(VAR_voetstap_index, 0);
    // The limit is read back from the instance, so the four arrays get exactly as many entries as
    // voetstap_count says, here 0 to 39. Raising the count above is enough to lengthen the ring.
    // An unused entry lies at -1, -1 with zero r and t.
    for (int32_t i = 0; GameCode_Less(GValue(i), Get(self, VAR_voetstap_count)); ++i) {
        Set(self, VAR_voetstap_x, i, GValue(-1));
        Set(self, VAR_voetstap_y, i, GValue(-1));
        Set(self, VAR_voetstap_r, i, GValue(0));
        Set(self, VAR_voetstap_t, i, GValue(0));
    }
    // Runs after the limbs, the body frame and the ring arrays have their first values; keep that
    // order if the script may read them.
    GameCode_CallScript(vls_Script_man_set_positioning_vars, self, other);
    set(VAR_can_be_brought, 0);
    // The head is an instance of its own and does not share the body's variables, so a setting
    // meant for both is written twice.
    SetOn(head, VAR_can_be_brought, GValue(0));
    set(VAR_should_cull, 0);
    set(VAR_collide_only_with_statics, 0);
    set(VAR_drop_sound, Noone());
    SetOn(head, VAR_drop_sound, Noone());
    set(VAR_man_pitch, 1);
    return result;
}

VLS_FUNCTION(vls_Object_man_parent_Alarm_0)
{
    GameScript event("vls_Object_man_parent_Alarm_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    // Comes after the inherited event and overrides the mass from Create: with a body mass of 16
    // the head goes from 0.16 to 1.6.
    SetOn(Get(self, VAR_hoofd), VAR_mass, GValue(0.1) * Get(self, VAR_mass));
    return result;
}

VLS_FUNCTION(vls_Object_man_parent_Step_2)
{
    GameScript event("vls_Object_man_parent_Step_2", result);
    // Motion comes first so that the pushes below correct the position reached in this step; the
    // other way round, the body could be drawn inside an obstacle it had just moved into.
    GameCode_Call(self, other, BFN_event_inherited);
    GameCode_CallScript(vls_Script_collide_boundary, self, other);
    GameCode_CallScript(vls_Script_collide_hek, self, other, GValue(OBJ_obj_hek), GValue(1));
    // Every cylinder pushes the body and the head out of itself.
    for (GameWith with(self, other, OBJ_obj_cylinder); with.Next();) {
        // Inside the loop self is the cylinder and other is the character, which is why the
        // character's id and head are read through other.
        const GValue cylinder = Id(self);
        GameCode_CallScript(vls_Script_cylinder_ball_collision, self, other, cylinder, Id(other));
        // The head needs its own call because it is a separate body; pushing the character out
        // does not by itself move it.
        GameCode_CallScript(vls_Script_cylinder_ball_collision, self, other, cylinder, Get(other, VAR_hoofd));
    }
    return result;
}

VLS_FUNCTION(vls_Object_man_Create_0)
{
    GameScript event("vls_Object_man_Create_0", result);
    auto set = [&](GameVariable v, const GValue& value) { Set(self, v, value); };
    // The parent's values must be in place before the player's own: called later, this would put
    // mouw_part back from 0.25 to 0.65 and undo the nose colour.
    GameCode_Call(self, other, BFN_event_inherited);
    set(VAR_neus_color, Hex(self, other, 0xFF6868));
    set(VAR_name, "");
    SetOn(Get(self, VAR_ander), VAR_name, GValue(""));
    SetOn(Get(self, VAR_ander), VAR_can_be_picked_up, GValue(0));
    set(VAR_prevent_jump, 0);
    MakeTalkBox(self, other);
    set(VAR_talk_type, "");
    set(VAR_van_schouders_afgesprongen, 0);
    set(VAR_mouw_part, 0.25);
    set(VAR_forced_let_go, 0);
    set(VAR_controlled, 1);
    set(VAR_opgepakt_count, 0);
    // Writes entry 0 so that the array exists from the start. With opgepakt_count at 0 the entry
    // does not stand for an item.
    Set(self, VAR_opgepakte_items, 0, GValue(0));
    for (GameVariable v : {VAR_grab_pressed, VAR_grab_down, VAR_jump_pressed, VAR_jump_down, VAR_buur_give_timer})
        set(v, 0);
    return result;
}

// Overrides the parent's measures after the inherited event. draw_radius is set before length
// because length is computed from it: 25 * 1.75 = 43.75 instead of the parent's 40. The head still
// holds the radius 16 copied in the parent's Create; the capsule's Alarm 0 copies the final radius
// and length to it.
VLS_FUNCTION(vls_Object_buurman_Create_0)
{
    GameScript event("vls_Object_buurman_Create_0", result);
    auto set = [&](GameVariable v, const GValue& value) { Set(self, v, value); };
    GameCode_Call(self, other, BFN_event_inherited);
    // Valid only after the inherited event. The name, pick-up and rope settings below go to the
    // head through this handle as well as to the body.
    const GValue head = Get(self, VAR_ander);
    set(VAR_ai_controlled, 1);
    set(VAR_shirt_color, Hex(self, other, 0x65BFBD));
    set(VAR_kraag_color, Hex(self, other, 0x569E60));
    set(VAR_shirt_binnen_color, Hex(self, other, 0x3F724E));
    set(VAR_mouw_part, 0.8);
    set(VAR_volgen, 1);
    set(VAR_draaien, 0);
    set(VAR_draai_timer, 0);
    set(VAR_radius, 21);
    set(VAR_draw_radius, 25);
    set(VAR_pause_timer, 0);
    set(VAR_t_x, 0);
    set(VAR_t_y, 0);
    set(VAR_length, Get(self, VAR_draw_radius) * GValue(1.75));
    set(VAR_xtarg, X(self));
    set(VAR_ytarg, Y(self));
    set(VAR_state, "idle");
    set(VAR_item_targ, Noone());
    set(VAR_lopen, 0);
    set(VAR_t_last, -1);
    set(VAR_t_last_last, -1);
    set(VAR_trek_timer, 0);
    set(VAR_hand_stap_snelheid, 50);
    set(VAR_name, "");
    SetOn(head, VAR_name, GValue(""));
    set(VAR_next_state, "");
    set(VAR_last_state, "");
    set(VAR_state_timer, 0);
    set(VAR_behaviour_script, Noone());
    set(VAR_follow_dist, 140);
    set(VAR_was_close_enough, 0);
    set(VAR_man_pitch, 0.75);
    set(VAR_drop_timer, 0);
    set(VAR_jump_timer, 0);
    set(VAR_pak_priority, -10);
    SetOn(head, VAR_pak_priority, GValue(-10));
    SetOn(head, VAR_can_be_picked_up, GValue(0));
    set(VAR_ga_naar_karretje, 0);
    set(VAR_maybe_spring_af, 0);
    set(VAR_can_attach_rope, 0);
    SetOn(head, VAR_can_attach_rope, GValue(0));
    set(VAR_prevent_jump, 0);
    MakeTalkBox(self, other);
    set(VAR_talk_type, "");
    set(VAR_van_schouders_afgesprongen, 0);
    set(VAR_forced_let_go, 0);
    set(VAR_opgepakt_count, 0);
    Set(self, VAR_opgepakte_items, 0, GValue(0));
    for (GameVariable v : {VAR_grab_pressed, VAR_grab_down, VAR_jump_pressed, VAR_jump_down, VAR_buur_give_timer})
        set(v, 0);
    set(VAR_controlled, 0);
    return result;
}

// Runs inside NewLimb's instance_create, before the limb has its parent, so nothing here may rely
// on parent.
VLS_FUNCTION(vls_Object_man_hand_voet_Create_0)
{
    GameScript event("vls_Object_man_hand_voet_Create_0", result);
    Set(self, VAR_z, GValue(0));
    Set(self, VAR_index, GValue(0));
    Set(self, VAR_is_voet, GValue(0));
    GameCode_CallScript(vls_Script_find_camera, self, other);
    return result;
}

// Runs before MakeTalkBox has set the target, so the box starts with noone and must not look at
// its character here.
VLS_FUNCTION(vls_Object_talkie_Create_0)
{
    GameScript event("vls_Object_talkie_Create_0", result);
    auto set = [&](GameVariable v, const GValue& value) { Set(self, v, value); };
    set(VAR_text, "");
    for (GameVariable v : {VAR_talking, VAR_t, VAR_width, VAR_height, VAR_target_t, VAR_target_z_offset,
                           VAR_should_cull})
        set(v, 0);
    set(VAR_target, Noone());
    set(VAR_last_target, Noone());
    GameCode_CallScript(vls_Script_find_camera, self, other);
    return result;
}
