// The character's step logic man_logic and its first stage: the keyboard and
// stick input turned into world directions by the camera, the automatic walks
// of the title menu and the intro, the walking push, walking on and driving
// what the character stands on, jumping off it, and the push on the ground.
#include "game/Game_Player.h"

namespace player {

void PlayAt(CInstance* self, CInstance* other, const GValue& x, const GValue& y, const GValue& z, const GValue& sound,
            const GValue& pitch, const GValue& gain)
{
    GameCode_CallScript(vls_Script_sound_world, self, other, x, y, z, sound, pitch, gain);
}

namespace {
GValue LengthX(CInstance* self, CInstance* other, const GValue& length, const GValue& direction)
{
    return GameCode_Call(self, other, BFN_lengthdir_x, length, direction);
}
GValue LengthY(CInstance* self, CInstance* other, const GValue& length, const GValue& direction)
{
    return GameCode_Call(self, other, BFN_lengthdir_y, length, direction);
}
// angle += lerp_angle(angle, direction, t).
void TurnToward(CInstance* self, CInstance* other, const GValue& direction, double t)
{
    const GValue angle = GameCode_Get(self, VAR_angle);
    GameCode_Set(self, VAR_angle,
                 angle + GameCode_CallScript(vls_Script_lerp_angle, self, other, angle, direction, GValue(t)));
}

// The walk toward a point of the menu or the intro: a turn and a 0.45 push, the head 5 % stronger.
void WalkToward(CInstance* self, CInstance* other, const GValue& gx, const GValue& gy, double turn)
{
    const GValue x = SelfX(self), y = SelfY(self);
    if (!GameCode_Greater(GameCode_CallScript(vls_Script_point_dist, self, other, x, y, gx, gy), GValue(10))) return;
    const GValue dir = GameCode_Call(self, other, BFN_point_direction, x, y, gx, gy);
    TurnToward(self, other, dir, turn);
    const GValue px = LengthX(self, other, GValue(0.45), dir), py = LengthY(self, other, GValue(0.45), dir);
    const GValue hoofd = GameCode_Get(self, VAR_hoofd);
    GameBodies_Add(Id(self), VAR_hspd, px);
    GameBodies_Add(Id(self), VAR_vspd, py);
    GameBodies_Add(hoofd, VAR_hspd, GValue(1.05) * px);
    GameBodies_Add(hoofd, VAR_vspd, GValue(1.05) * py);
}

// The title menu and the intro take the controls and walk the character.
void MenusAndIntro(CInstance* self, CInstance* other, const GValue& camera)
{
    const GValue arena(OBJ_obj_intro_arena);
    if (On(Of(camera, VAR_escape_menu))) GameCode_Set(self, VAR_controlled, GValue(0));
    if (On(Of(camera, VAR_menu))) {
        GameCode_Set(self, VAR_controlled, GValue(0));
        WalkToward(self, other, X(arena) - GValue(240), Y(arena) - GValue(160), 0.05);
    } else if (!On(GameCode_Get(self, VAR_controlled)) && !On(Of(camera, VAR_escape_menu))) {
        const GValue ax = X(arena), ay = Y(arena), r = Of(arena, VAR_radius);
        const GValue x = SelfX(self), y = SelfY(self);
        if (GameCode_Greater(GameCode_CallScript(vls_Script_point_dist, self, other, x, y, ax, ay), GValue(2) * r) &&
            GameCode_Greater(y, ay) && GameCode_Greater(x, ax))
            GameCode_Set(self, VAR_controlled, GValue(1));
        else
            WalkToward(self, other, ax + GValue(300), ay + GValue(200), 0.15);
    }
}

// Pedalling the go-kart stood on, with the input in screen axes.
void DriveKart(CInstance* self, CInstance* other, const GValue& kart, const GValue& inputX, const GValue& inputY)
{
    const GValue rot = Of(kart, VAR_trapper_rot), kartAngle = Of(kart, VAR_angle);
    const GValue gain = GValue(1.5) * (LengthY(self, other, GValue(0.03), GValue(2) * rot - GValue(30)) + GValue(0.04));
    const GValue pushX = gain * LengthX(self, other, -inputY, kartAngle);
    const GValue pushY = gain * LengthY(self, other, -inputY, kartAngle);
    GameBodies_Add(kart, VAR_hspd, pushX);
    GameBodies_Add(kart, VAR_vspd, pushY);
    GameCode_SetOn(kart, VAR_rij_angle_targ, GValue(-40) * inputX);
    GValue pedal(0);
    if (!GameCode_Equal(inputY, GValue(0))) {
        const GValue slow = GameCode_Call(self, other, BFN_max, 0, GValue(4) - Of(kart, VAR_real_speed)) / GValue(4);
        pedal = -LengthX(self, other, GValue(0.2) * GameCode_CallScript(vls_Script_sqrt_, self, other, slow),
                         rot + GValue(60));
        if (GameCode_Greater(inputY, GValue(0))) pedal = pedal * GValue(0.5);
    }
    const GValue side = pedal + GValue(0.1) * inputX;
    const GValue sideX = LengthX(self, other, side, kartAngle + GValue(90));
    const GValue sideY = LengthY(self, other, side, kartAngle + GValue(90));
    const GValue kh = Of(kart, VAR_hspd), kv = Of(kart, VAR_vspd), kz = Of(kart, VAR_zspd);
    GameBodies_Add(Id(self), VAR_hspd, GValue(0.08) * kh + GValue(0.5) * sideX);
    GameBodies_Add(Id(self), VAR_vspd, GValue(0.08) * kv + GValue(0.5) * sideY);
    GameBodies_Add(Id(self), VAR_zspd, GValue(0.08) * kz);
    const GValue hoofd = GameCode_Get(self, VAR_hoofd);
    GameBodies_Add(hoofd, VAR_hspd, GValue(0.1) * kh + GValue(2) * pushX + GValue(2) * sideX);
    GameBodies_Add(hoofd, VAR_vspd, GValue(0.1) * kv + GValue(2) * pushY + GValue(2) * sideY);
    GameBodies_Add(hoofd, VAR_zspd, GValue(0.1) * kz);
}

// Walking along a capsule stood on: the push split along and across it, the
// along part tilted with its slope.
void WalkOnCapsule(CInstance* self, CInstance* other, const GValue& staatOp, const ManStep& step)
{
    GValue low = staatOp, high = Of(staatOp, VAR_ander);
    if (GameCode_Greater(Z(low), Z(high))) std::swap(low, high);
    const GValue beamDir = GameCode_Call(self, other, BFN_point_direction, X(low), Y(low), X(high), Y(high));
    const GValue beamLen = GameCode_CallScript(vls_Script_point_dist, self, other, X(low), Y(low), X(high), Y(high));
    const GValue beamPitch = GameCode_Call(self, other, BFN_point_direction, 0, Z(low), beamLen, Z(high));
    const GValue along = LengthX(self, other, step.walkAccel, step.walkDir - beamDir);
    const GValue across = LengthY(self, other, step.walkAccel, step.walkDir - beamDir);
    const GValue pushZ = LengthY(self, other, along, beamPitch);
    const GValue alongFlat = LengthX(self, other, along, beamPitch);
    const GValue pushX = LengthX(self, other, across, beamDir - GValue(90)) + LengthX(self, other, alongFlat, beamDir);
    const GValue pushY = LengthY(self, other, across, beamDir - GValue(90)) + LengthY(self, other, alongFlat, beamDir);
    if (IsObject(staatOp, OBJ_obj_skelter)) return;
    const GValue hoofd = GameCode_Get(self, VAR_hoofd);
    GameBodies_Add(Id(self), VAR_hspd, pushX);
    GameBodies_Add(Id(self), VAR_vspd, pushY);
    GameBodies_Add(Id(self), VAR_zspd, pushZ);
    GameBodies_Add(hoofd, VAR_hspd, GValue(0.8) * pushX);
    GameBodies_Add(hoofd, VAR_vspd, GValue(0.8) * pushY);
    GameBodies_Add(hoofd, VAR_zspd, GValue(0.8) * pushZ);
}

// Jumping off what the character stands on, or stepping off a thing that is not standable.
void JumpOff(CInstance* self, CInstance* other, const GValue& staatOp, ManStep& step)
{
    if (!On(GameCode_Get(self, VAR_jump_pressed))) {
        if (!On(Of(staatOp, VAR_standable))) {
            GameCode_Set(self, VAR_staat_op, GValue(GAME_NOONE));
            GameCode_Set(self, VAR_on_ground, GValue(0));
        }
        return;
    }
    const GValue angle = GameCode_Get(self, VAR_angle);
    step.jumpX = LengthX(self, other, GValue(1.5), angle);
    step.jumpY = LengthY(self, other, GValue(1.5), angle);
    step.jumpZ = GValue(5);
    if (!GameCode_Equal(step.walkX, GValue(0)) || !GameCode_Equal(step.walkY, GValue(0))) {
        step.jumpX = LengthX(self, other, GValue(2.5), step.walkDir);
        step.jumpY = LengthY(self, other, GValue(2.5), step.walkDir);
        step.jumpZ = GValue(9);
    } else if (IsObject(staatOp, OBJ_obj_skelter)) {
        step.jumpX = step.jumpX * GValue(1.5);
        step.jumpY = step.jumpY * GValue(1.5);
        step.jumpZ = step.jumpZ * GValue(1.5);
    }
    const GValue hoofd = GameCode_Get(self, VAR_hoofd);
    GameCode_Set(self, VAR_hspd, step.jumpX);
    GameCode_Set(self, VAR_vspd, step.jumpY);
    GameCode_Set(self, VAR_zspd, step.jumpZ);
    GameCode_SetOn(hoofd, VAR_hspd, GValue(1.1) * step.jumpX);
    GameCode_SetOn(hoofd, VAR_vspd, GValue(1.1) * step.jumpY);
    GameCode_SetOn(hoofd, VAR_zspd, step.jumpZ);
    GameCode_Set(self, VAR_on_ground, GValue(0));
    PlayAt(self, other, SelfX(self), SelfY(self), GameCode_Get(self, VAR_z), GValue(SND_snd_buurman_jump),
           GValue(0.8) * GameCode_Get(self, VAR_man_pitch), GValue(0.15));
    GameCode_Set(self, VAR_staat_op, GValue(GAME_NOONE));
}
} // namespace

void ManMovement(CInstance* self, CInstance* other, ManStep& step, const GValue& keyX, const GValue& keyY,
                 const GValue& pad)
{
    auto get = [&](GameVariable variable) { return GameCode_Get(self, variable); };
    const GValue item = get(VAR_item);
    const bool stopMove = !Noone(item) && On(Of(item, VAR_is_capsule)) && On(Of(item, VAR_is_tool)) &&
                          On(Of(item, VAR_do_animation)) && On(Of(item, VAR_stop_movement));

    // Keyboard and stick add up; a stick within 0.2 of the centre counts as released.
    GValue inputX = keyX, inputY = keyY;
    const GValue padX = GameCode_Call(self, other, BFN_gamepad_axis_value, pad, 32785);
    const GValue padY = GameCode_Call(self, other, BFN_gamepad_axis_value, pad, 32786);
    if (GameCode_Greater(GameCode_Call(self, other, BFN_abs, padX), GValue(0.2))) inputX = inputX + padX;
    if (GameCode_Greater(GameCode_Call(self, other, BFN_abs, padY), GValue(0.2))) inputY = inputY + padY;
    inputX = GameCode_Call(self, other, BFN_clamp, inputX, -1, 1);
    inputY = GameCode_Call(self, other, BFN_clamp, inputY, -1, 1);

    const GValue camera = get(VAR_camera);
    step.walkX = inputX * Of(camera, VAR_m00) + inputY * Of(camera, VAR_m01);
    step.walkY = inputX * Of(camera, VAR_m10) + inputY * Of(camera, VAR_m11);
    MenusAndIntro(self, other, camera);
    if (!On(get(VAR_controlled))) {
        step.walkX = GValue(0);
        step.walkY = GValue(0);
    }

    step.walkAccel = GValue(0);
    step.walkDir = GValue(0);
    step.walking = false;
    if ((!GameCode_Equal(step.walkX, GValue(0)) || !GameCode_Equal(step.walkY, GValue(0))) && !stopMove) {
        step.walkDir = GameCode_Call(self, other, BFN_point_direction, 0, 0, step.walkX, step.walkY);
        step.walking = true;
        step.walkAccel = GValue(0.55) - GValue(0.15) * get(VAR_hold_up);
        if (Noone(get(VAR_staat_op)) && (Noone(item) || !On(Of(item, VAR_sleep_item))))
            TurnToward(self, other, step.walkDir, 0.05);
    }

    const GValue staatOp = get(VAR_staat_op);
    if (!Noone(staatOp)) {
        step.walkAccel = step.walkAccel * GValue(0.5);
        if (On(Of(staatOp, VAR_is_capsule))) {
            TurnToward(self, other, get(VAR_sta_dir), 0.45);
            WalkOnCapsule(self, other, staatOp, step);
            if (IsObject(staatOp, OBJ_obj_skelter)) DriveKart(self, other, staatOp, inputX, inputY);
        } else {
            const GValue px = LengthX(self, other, step.walkAccel, step.walkDir);
            const GValue py = LengthY(self, other, step.walkAccel, step.walkDir);
            GameBodies_Add(Id(self), VAR_hspd, px);
            GameBodies_Add(Id(self), VAR_vspd, py);
            GameBodies_Add(get(VAR_hoofd), VAR_hspd, px);
            GameBodies_Add(get(VAR_hoofd), VAR_vspd, py);
        }
        JumpOff(self, other, staatOp, step);
    }

    if (On(get(VAR_on_ground))) {
        GameCode_Set(self, VAR_van_schouders_afgesprongen, GValue(0));
        GameCode_Set(self, VAR_van_ladder_afgesprongen, GValue(0));
        const GValue px = LengthX(self, other, step.walkAccel, step.walkDir);
        const GValue py = LengthY(self, other, step.walkAccel, step.walkDir);
        GameCode_Set(self, VAR_hspd_plus, px);
        GameCode_Set(self, VAR_vspd_plus, py);
        GameBodies_Add(Id(self), VAR_hspd, px);
        GameBodies_Add(Id(self), VAR_vspd, py);
        GameBodies_Add(get(VAR_hoofd), VAR_hspd, GValue(1.05) * px);
        GameBodies_Add(get(VAR_hoofd), VAR_vspd, GValue(1.05) * py);
    }
    step.interactTarget = GValue(GAME_NOONE);
}
} // namespace player

// The character's whole step logic: input and movement, prompts, then grabbing and carrying.
VLS_FUNCTION(vls_Script_man_logic)
{
    GameScript script("vls_Script_man_logic", result);
    player::ManStep step;
    player::ManMovement(self, other, step, GameCode_ArgOr(argc, args, 0, GValue(0)),
                        GameCode_ArgOr(argc, args, 1, GValue(0)), GameCode_ArgOr(argc, args, 2, GValue(0)));
    player::ManPrompts(self, other, step);
    player::ManGrab(self, other, step);
    return result;
}
