// The two characters' own Step events (the player's and the second player's
// input read into the button flags around the body's step and the character
// logic; the computer-driven neighbour's logic), the neighbour's timed jump
// off the cart (Alarm 7), End Step and Draw, and the limbs' Step and Draw
// (depth, the arm or leg from shoulder or hip with its shadow line).
#include "game/Game_Character.h"
#include "game/Game_Draw.h"

using namespace game;

namespace {
constexpr int kGpFace1 = 32769, kGpShoulderLb = 32775, kGpShoulderRb = 32776;
constexpr int kVkLeft = 37, kVkUp = 38, kVkRight = 39, kVkDown = 40;

GValue Flag(bool on) { return GValue(on ? 1 : 0); }
double Axis(CInstance* self, CInstance* other, int plus, int minus)
{
    return GameCode_Call(self, other, BFN_keyboard_check, plus).Real() -
           GameCode_Call(self, other, BFN_keyboard_check, minus).Real();
}

// The button flags of this step from keys and a gamepad slot (each or stops at
// its first true term), then the controlled and prevent_jump rules.
void ReadButtons(CInstance* self, CInstance* other, int grabKey1, int grabKey2, int jumpKey1, int jumpKey2, int pad)
{
    auto any = [&](std::initializer_list<int> keys, auto test) {
        for (int k : keys)
            if (k >= 0 && test(k)) return true;
        return false;
    };
    const bool grab = any({grabKey1, grabKey2}, [&](int k) { return Key(self, other, k); }) ||
                      Button(self, other, pad, kGpShoulderRb) || Button(self, other, pad, kGpShoulderLb);
    const bool jumpPressed = any({jumpKey1, jumpKey2}, [&](int k) { return KeyPressed(self, other, k); }) ||
                             ButtonPressed(self, other, pad, kGpFace1);
    const bool jumpDown =
        any({jumpKey1, jumpKey2}, [&](int k) { return Key(self, other, k); }) || Button(self, other, pad, kGpFace1);
    Set(self, VAR_grab_down, Flag(grab));
    Set(self, VAR_jump_pressed, Flag(jumpPressed));
    Set(self, VAR_jump_down, Flag(jumpDown));
    if (!True(Get(self, VAR_controlled)))
        for (GameVariable v : {VAR_grab_down, VAR_jump_pressed, VAR_jump_down}) Set(self, v, GValue(0));
    if (True(Get(self, VAR_prevent_jump)))
        for (GameVariable v : {VAR_jump_pressed, VAR_jump_down}) Set(self, v, GValue(0));
    Set(self, VAR_prevent_jump, GValue(0));
}
} // namespace

VLS_FUNCTION(vls_Object_man_Step_0)
{
    GameScript event("vls_Object_man_Step_0", result);
    // With a second player steering the neighbour on pad 0 the player reads pad 1.
    const int pad = True(On(Get(self, VAR_camera), VAR_mirlen_AI)) ? 0 : 1;
    ReadButtons(self, other, 88, 190, 90, 188, pad);
    SetOn(Get(self, VAR_my_talkie), VAR_talking, GValue(0));
    GameCode_Call(self, other, BFN_event_inherited);
    GameCode_CallScript(vls_Script_man_logic, self, other, GValue(Axis(self, other, kVkRight, kVkLeft)),
                        GValue(Axis(self, other, kVkDown, kVkUp)), GValue(pad));
    return result;
}

VLS_FUNCTION(vls_Object_buurman_Step_0)
{
    GameScript event("vls_Object_buurman_Step_0", result);
    if (!Exists(self, other, Get(self, VAR_item))) Set(self, VAR_item, Noone());
    // Player two resets the talk box before the body's step, as the player does,
    // so that the held item's use text (set by the body's holding) shows too.
    const bool playerTwo = !True(On(Get(self, VAR_camera), VAR_mirlen_AI));
    if (playerTwo) SetOn(Get(self, VAR_my_talkie), VAR_talking, GValue(0));
    GameCode_Call(self, other, BFN_event_inherited);
    Set(self, VAR_ai_controlled, On(Get(self, VAR_camera), VAR_mirlen_AI));
    if (True(Get(self, VAR_ai_controlled))) {
        GameCode_CallScript(vls_Script_buurman_logic, self, other);
        return result;
    }
    // Player two: M grabs, N jumps, gamepad 0.
    ReadButtons(self, other, 77, -1, 78, -1, 0);
    GameCode_CallScript(vls_Script_man_logic, self, other, GValue(Axis(self, other, 68, 65)),
                        GValue(Axis(self, other, 83, 87)), GValue(0));
    return result;
}

VLS_FUNCTION(vls_Object_buurman_Step_2)
{
    GameScript event("vls_Object_buurman_Step_2", result);
    GameCode_Call(self, other, BFN_event_inherited);
    return result;
}

VLS_FUNCTION(vls_Object_buurman_Draw_0)
{
    GameScript event("vls_Object_buurman_Draw_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    return result;
}

// The computer-driven neighbour hops off the cart to its right unless the
// player is driving the go-kart; the scheduled jump is then done with.
VLS_FUNCTION(vls_Object_buurman_Alarm_7)
{
    GameScript event("vls_Object_buurman_Alarm_7", result);
    // A player-driven neighbour ignores the alarm and keeps the jump scheduled.
    if (!True(Get(self, VAR_ai_controlled))) return result;
    {
        const GValue player(OBJ_man);
        const GValue on = On(player, VAR_staat_op);
        if (IsNoone(on) || !GameCode_Equal(GameCode_GetBuiltinOn(on, BVAR_object_index), GValue(OBJ_obj_skelter))) {
            const GValue dir = Get(self, VAR_angle) - GValue(90);
            Set(self, VAR_hspd, Ldx(3, dir));
            Set(self, VAR_vspd, Ldy(3, dir));
            Set(self, VAR_zspd, GValue(7));
            const GValue head = Get(self, VAR_hoofd);
            SetOn(head, VAR_hspd, Get(self, VAR_hspd) * GValue(1.1));
            SetOn(head, VAR_vspd, Get(self, VAR_vspd) * GValue(1.1));
            SetOn(head, VAR_zspd, GValue(7));
            Set(self, VAR_on_ground, GValue(0));
            GameCode_CallScript(vls_Script_sound_world, self, other, X(self), Y(self), Get(self, VAR_z),
                                GValue(SND_snd_buurman_jump), GValue(0.8) * Get(self, VAR_man_pitch), GValue(0.15));
            Set(self, VAR_staat_op, Noone());
            Set(self, VAR_state, "idle");
        }
    }
    Set(self, VAR_maybe_spring_af, GValue(0));
    return result;
}

VLS_FUNCTION(vls_Object_man_hand_voet_Step_0)
{
    GameScript event("vls_Object_man_hand_voet_Step_0", result);
    // A limb lives as long as its character.
    if (!Exists(self, other, Get(self, VAR_parent))) {
        GameCode_Call(self, other, BFN_instance_destroy);
        return result;
    }
    Set(self, VAR_z, GameCode_Call(self, other, BFN_max, Get(self, VAR_z), 0));
    GValue px = X(self), py = Y(self), pz = Get(self, VAR_z);
    const GValue parent = Get(self, VAR_parent);
    const int32_t index = Get(self, VAR_index).Int32();
    const bool foot = True(Get(self, VAR_is_voet));
    if (!foot) {
        // A hand sorts as the point 30 % of the way to its shoulder.
        px = Lerp(px, On(parent, VAR_schouder_x, index), GValue(0.3));
        py = Lerp(py, On(parent, VAR_schouder_y, index), GValue(0.3));
        pz = Lerp(pz, On(parent, VAR_schouder_z, index), GValue(0.3));
    }
    SetDepth(self, other, px, py, pz);
    if (foot)
        GameCode_SetBuiltin(self, BVAR_depth,
                            GameCode_Call(self, other, BFN_max, GameCode_GetBuiltin(self, BVAR_depth),
                                          GameCode_GetBuiltinOn(parent, BVAR_depth) + GValue(1)));
    return result;
}

// The leg from the hip, or the arm from the shoulder through a dropped elbow
// (bare forearm, then the sleeve and the shoulder in the shirt colour), drawn
// as the character with the limb as other.
VLS_FUNCTION(vls_Object_man_hand_voet_Draw_0)
{
    GameScript event("vls_Object_man_hand_voet_Draw_0", result);
    for (GameWith with(self, other, Get(self, VAR_parent).Int32()); with.Next();) {
        CInstance* limb = other;
        const GValue me = Id(self);
        const int32_t i = Get(limb, VAR_index).Int32();
        const GValue lx = X(limb), ly = Y(limb), lz = Get(limb, VAR_z);
        const bool foot = True(Get(limb, VAR_is_voet));
        const GameVariable ax = foot ? VAR_heup_x : VAR_schouder_x, ay = foot ? VAR_heup_y : VAR_schouder_y,
                           az = foot ? VAR_heup_z : VAR_schouder_z;
        const GValue jx = On(me, ax, i), jy = On(me, ay, i), jz = On(me, az, i);
        GameDraw_AddShadowLine(jx, jy, jz, lx, ly, lz, GValue(foot ? 8 : 6));
        GameCode_CallScript(vls_Script_draw_shadow, self, other, lx, ly, lz, GValue(foot ? 4 : 3));
        SetColour(self, other, Get(self, VAR_huid_color));
        if (foot) {
            GameCode_CallScript(vls_Script_line_rounded, self, other, jx, jy, jz, lx, ly, lz, GValue(6));
            continue;
        }
        const GValue s(2 * i - 1);
        const GValue dr = Get(self, VAR_draw_radius);
        const GValue item = Get(self, VAR_item);
        const bool holds = !IsNoone(item);
        const GValue p = dr * GValue(0.2) * Get(self, VAR_houd_handen_op) * s + dr * GValue(0.2) * GValue(holds ? 1 : 0) * s;
        const GValue ex = Lerp(jx, lx, GValue(0.66)) + Get(self, VAR_side_x) * p;
        const GValue ey = Lerp(jy, ly, GValue(0.66)) + Get(self, VAR_side_y) * p;
        const GValue ez = jz - Get(self, VAR_radius) * GValue(0.3) + Get(self, VAR_side_z) * p;
        const GValue sleeve = Get(self, VAR_mouw_part);
        GameCode_CallScript(vls_Script_bezier_part, self, other, lx, ly, lz, ex, ey, ez, jx, jy, jz, GValue(5), GValue(5),
                            GValue(1) - sleeve);
        SetColour(self, other, Get(self, VAR_shirt_color));
        GameCode_CallScript(vls_Script_bezier_part, self, other, jx, jy, jz, ex, ey, ez, lx, ly, lz, GValue(9), GValue(5),
                            sleeve);
        GameCode_CallScript(vls_Script_circle, self, other, jx, jy, jz, GValue(4.5));
    }
    return result;
}
