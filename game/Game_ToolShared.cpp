// What the hand tools share: the use motion's settings, the push out of the
// world's edges at twice the body radius, and the use prompt.
#include "game/Game_Tools.h"

namespace GameTools {

// Works on whichever instance is `self`, so a two-ended tool calls it again for its other end
// inside a GameWith.
void CollideBoundaryDoubled(CInstance* self, CInstance* other)
{
    Set(self, VAR_radius, Get(self, VAR_radius) * GValue(2));
    GameCode_CallScript(vls_Script_collide_boundary, self, other);
    // Doubling and halving are exact in floating point, so a radius of 15 goes to 30 and back to
    // 15 without drifting over repeated steps.
    Set(self, VAR_radius, Get(self, VAR_radius) / GValue(2));
}

void SetArray(CInstance* self, GameVariable v, std::initializer_list<double> values)
{
    int32_t i = 0;
    for (double value : values) Set(self, v, i++, GValue(value));
}

// Each pose list needs an entry for every step: with 4 steps, an `animation_t` of 3.5 blends pose
// 3 halfway into pose 0.
void SetUseMotion(CInstance* self, const UseMotion& motion)
{
    auto set = [&](GameVariable v, const GValue& value) { Set(self, v, value); };
    set(VAR_is_tool, 1);
    set(VAR_use_type, "animation");
    set(VAR_hold_t, 0.4);
    SetArray(self, VAR_hand_t, motion.hands);
    set(VAR_hold_angle, 20);
    set(VAR_hold_side_angle, 0);
    set(VAR_hold_z_angle, 0);
    set(VAR_sleep_item, 0);
    set(VAR_do_animation, 0);
    set(VAR_do_animation_prev, 0);
    set(VAR_animation_t, 0);
    set(VAR_animation_steps, motion.steps);
    SetArray(self, VAR_anim_angle, motion.angle);
    SetArray(self, VAR_anim_side_angle, motion.sideAngle);
    SetArray(self, VAR_anim_z_angle, motion.zAngle);
    set(VAR_anim_man_start_angle, 0);
    SetArray(self, VAR_anim_man_angle, motion.manAngle);
    set(VAR_loop_anim, motion.loop ? 1 : 0);
}

GValue ItemOf(CInstance* self, CInstance* other, int character)
{
    if (!Exists(self, other, character)) return Noone();
    const GValue item = On(GValue(character), VAR_item);
    // A value that is not of a plain kind counts as holding nothing, so callers can compare the
    // result with an id directly.
    return GameCode_IsPlainKind(item.value.kind) ? item : Noone();
}

GValue UsePrompt(CInstance* self, const char* verb)
{
    const GValue label = GameCode_GetOn(Get(self, VAR_camera), VAR_use_button, 0);
    // The verb brings its own leading space: a label "E" with " to dig" gives "E to dig".
    return (label.IsString() ? label : GValue("")) + GValue(verb);
}

} // namespace GameTools
