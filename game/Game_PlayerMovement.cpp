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

// LerpAngle gives the turn, not the new angle, so it is added here and also returned. The sum is
// stored without wrapping it into one circle.
GValue TurnToward(CInstance* self, CInstance* other, const GValue& direction, const GValue& t)
{
    const GValue angle = Get(self, VAR_angle);
    const GValue turn = LerpAngle(self, other, angle, direction, t);
    Set(self, VAR_angle, angle + turn);
    return turn;
}

namespace {

// The walk toward a point of the menu or the intro: a turn and a 0.45 push, the head 5 % stronger.
void WalkToward(CInstance* self, CInstance* other, const GValue& gx, const GValue& gy, double turn)
{
    const GValue x = X(self), y = Y(self);
    // At 10 or less from the point there is neither turn nor push, so the walk ends there.
    if (!GameCode_Greater(Dist(self, other, x, y, gx, gy), GValue(10))) return;
    const GValue dir = Dir(x, y, gx, gy);
    TurnToward(self, other, dir, turn);
    const GValue px = Ldx(GValue(0.45), dir), py = Ldy(GValue(0.45), dir);
    const GValue hoofd = GameCode_Get(self, VAR_hoofd);
    game::AddOn(Id(self), VAR_hspd, px);
    game::AddOn(Id(self), VAR_vspd, py);
    game::AddOn(hoofd, VAR_hspd, GValue(1.05) * px);
    game::AddOn(hoofd, VAR_vspd, GValue(1.05) * py);
}

// The title menu and the intro take the controls and walk the character.
void MenusAndIntro(CInstance* self, CInstance* other, const GValue& camera)
{
    const GValue arena(OBJ_obj_intro_arena);
    if (True(On(camera, VAR_escape_menu))) GameCode_Set(self, VAR_controlled, GValue(0));
    if (True(On(camera, VAR_menu))) {
        GameCode_Set(self, VAR_controlled, GValue(0));
        WalkToward(self, other, XOn(arena) - GValue(240), YOn(arena) - GValue(160), 0.05);
    } else if (!True(GameCode_Get(self, VAR_controlled)) && !True(On(camera, VAR_escape_menu))) {
        const GValue ax = XOn(arena), ay = YOn(arena), r = On(arena, VAR_radius);
        const GValue x = X(self), y = Y(self);
        // Control comes back once the character is more than two arena radii from the centre with
        // both x and y beyond it; until then it is walked to a point 300 and 200 past the centre.
        // That point is about 361 away, which limits the radius for which the walk can get there.
        if (GameCode_Greater(Dist(self, other, x, y, ax, ay), GValue(2) * r) && GameCode_Greater(y, ay) &&
            GameCode_Greater(x, ax))
            GameCode_Set(self, VAR_controlled, GValue(1));
        else
            WalkToward(self, other, ax + GValue(300), ay + GValue(200), 0.15);
    }
}

// Pedalling the go-kart stood on, with the input in screen axes.
void DriveKart(CInstance* self, CInstance* other, const GValue& kart, const GValue& inputX, const GValue& inputY)
{
    const GValue rot = On(kart, VAR_trapper_rot), kartAngle = On(kart, VAR_angle);
    // The drive pulses twice per pedal turn because rot is doubled. The Ldy term swings between
    // -0.03 and 0.03, so gain runs from 0.015 to 0.105 and never turns negative.
    const GValue gain = GValue(1.5) * (Ldy(GValue(0.03), GValue(2) * rot - GValue(30)) + GValue(0.04));
    const GValue pushX = gain * Ldx(-inputY, kartAngle);
    const GValue pushY = gain * Ldy(-inputY, kartAngle);
    game::AddOn(kart, VAR_hspd, pushX);
    game::AddOn(kart, VAR_vspd, pushY);
    GameCode_SetOn(kart, VAR_rij_angle_targ, GValue(-40) * inputX);
    GValue pedal(0);
    if (!GameCode_Equal(inputY, GValue(0))) {
        // The pedalling sway fades with speed: slow is 1 at rest, 0.75 at a speed of 1 and 0 from
        // 4 up, where max keeps a negative number out of the root.
        const GValue slow = GameCode_Call(self, other, BFN_max, 0, GValue(4) - On(kart, VAR_real_speed)) / GValue(4);
        pedal = -Ldx(GValue(0.2) * GameCode_CallScript(vls_Script_sqrt_, self, other, slow), rot + GValue(60));
        if (GameCode_Greater(inputY, GValue(0))) pedal = pedal * GValue(0.5);
    }
    // Pedalling and steering add up to one sideways push across the kart. The body gets half of it
    // and the head twice, so the head's share is four times the body's.
    const GValue side = pedal + GValue(0.1) * inputX;
    const GValue sideX = Ldx(side, kartAngle + GValue(90));
    const GValue sideY = Ldy(side, kartAngle + GValue(90));
    // Read after the push above, so these speeds include it. Adding 8 % of them to the body and 10
    // % to the head carries the rider along.
    const GValue kh = On(kart, VAR_hspd), kv = On(kart, VAR_vspd), kz = On(kart, VAR_zspd);
    game::AddOn(Id(self), VAR_hspd, GValue(0.08) * kh + GValue(0.5) * sideX);
    game::AddOn(Id(self), VAR_vspd, GValue(0.08) * kv + GValue(0.5) * sideY);
    game::AddOn(Id(self), VAR_zspd, GValue(0.08) * kz);
    const GValue hoofd = GameCode_Get(self, VAR_hoofd);
    game::AddOn(hoofd, VAR_hspd, GValue(0.1) * kh + GValue(2) * pushX + GValue(2) * sideX);
    game::AddOn(hoofd, VAR_vspd, GValue(0.1) * kv + GValue(2) * pushY + GValue(2) * sideY);
    game::AddOn(hoofd, VAR_zspd, GValue(0.1) * kz);
}

// Walking along a capsule stood on: the push split along and across it, the
// along part tilted with its slope.
void WalkOnCapsule(CInstance* self, CInstance* other, const GValue& staatOp, const ManStep& step)
{
    GValue low = staatOp, high = On(staatOp, VAR_ander);
    // With the low end first, a positive along means walking toward the higher end, whichever half
    // staatOp is.
    if (GameCode_Greater(ZOn(low), ZOn(high))) std::swap(low, high);
    const GValue beamDir = Dir(XOn(low), YOn(low), XOn(high), YOn(high));
    const GValue beamLen = Dist(self, other, XOn(low), YOn(low), XOn(high), YOn(high));
    const GValue beamPitch = Dir(0, ZOn(low), beamLen, ZOn(high));
    // A walk 90 degrees past beamDir gives across as -walkAccel, because Ldy is negative there; a
    // negative length along beamDir - 90 then points along beamDir + 90 again. Changing the sign
    // in one place alone would mirror sideways steps.
    const GValue along = Ldx(step.walkAccel, step.walkDir - beamDir);
    const GValue across = Ldy(step.walkAccel, step.walkDir - beamDir);
    // On a beam that rises as much as it runs, an along of 0.2 splits into about 0.14 upward and
    // 0.14 level, so a slope does not add to the push.
    const GValue pushZ = Ldy(along, beamPitch);
    const GValue alongFlat = Ldx(along, beamPitch);
    const GValue pushX = Ldx(across, beamDir - GValue(90)) + Ldx(alongFlat, beamDir);
    const GValue pushY = Ldy(across, beamDir - GValue(90)) + Ldy(alongFlat, beamDir);
    // DriveKart moves the rider of this kart, so the walking push is dropped for it.
    if (IsObject(staatOp, OBJ_obj_skelter)) return;
    const GValue hoofd = GameCode_Get(self, VAR_hoofd);
    game::AddOn(Id(self), VAR_hspd, pushX);
    game::AddOn(Id(self), VAR_vspd, pushY);
    game::AddOn(Id(self), VAR_zspd, pushZ);
    game::AddOn(hoofd, VAR_hspd, GValue(0.8) * pushX);
    game::AddOn(hoofd, VAR_vspd, GValue(0.8) * pushY);
    game::AddOn(hoofd, VAR_zspd, GValue(0.8) * pushZ);
}

// Jumping off what the character stands on, or stepping off a thing that is not standable.
void JumpOff(CInstance* self, CInstance* other, const GValue& staatOp, ManStep& step)
{
    if (!True(GameCode_Get(self, VAR_jump_pressed))) {
        // Without a jump the character stays on unless the thing has lost its standable flag; then
        // it is let go with its speeds kept.
        if (!True(On(staatOp, VAR_standable))) {
            GameCode_Set(self, VAR_staat_op, GValue(GAME_NOONE));
            GameCode_Set(self, VAR_on_ground, GValue(0));
        }
        return;
    }
    const GValue angle = GameCode_Get(self, VAR_angle);
    step.jumpX = Ldx(GValue(1.5), angle);
    step.jumpY = Ldy(GValue(1.5), angle);
    step.jumpZ = GValue(5);
    // Standing still gives 1.5 forward and 5 up, walking 2.5 along the walk and 9 up. Standing
    // still on obj_skelter raises the first pair to 2.25 and 7.5.
    if (!GameCode_Equal(step.walkX, GValue(0)) || !GameCode_Equal(step.walkY, GValue(0))) {
        step.jumpX = Ldx(GValue(2.5), step.walkDir);
        step.jumpY = Ldy(GValue(2.5), step.walkDir);
        step.jumpZ = GValue(9);
    } else if (IsObject(staatOp, OBJ_obj_skelter)) {
        step.jumpX = step.jumpX * GValue(1.5);
        step.jumpY = step.jumpY * GValue(1.5);
        step.jumpZ = step.jumpZ * GValue(1.5);
    }
    const GValue hoofd = GameCode_Get(self, VAR_hoofd);
    // The speeds are set, not added, so the walking push given earlier in this step is lost. The
    // head gets 10 % more sideways, 2.75 against 2.5 for a walking jump.
    GameCode_Set(self, VAR_hspd, step.jumpX);
    GameCode_Set(self, VAR_vspd, step.jumpY);
    GameCode_Set(self, VAR_zspd, step.jumpZ);
    GameCode_SetOn(hoofd, VAR_hspd, GValue(1.1) * step.jumpX);
    GameCode_SetOn(hoofd, VAR_vspd, GValue(1.1) * step.jumpY);
    GameCode_SetOn(hoofd, VAR_zspd, step.jumpZ);
    GameCode_Set(self, VAR_on_ground, GValue(0));
    PlayAt(self, other, X(self), Y(self), GameCode_Get(self, VAR_z), GValue(SND_snd_buurman_jump),
           GValue(0.8) * GameCode_Get(self, VAR_man_pitch), GValue(0.15));
    // stond_op is left alone here, and while it still names this thing the landing search skips
    // it, so the character does not land straight back on it.
    GameCode_Set(self, VAR_staat_op, GValue(GAME_NOONE));
}
} // namespace

void ManMovement(CInstance* self, CInstance* other, ManStep& step, const GValue& keyX, const GValue& keyY,
                 const GValue& pad)
{
    auto get = [&](GameVariable variable) { return GameCode_Get(self, variable); };
    const GValue item = get(VAR_item);
    const bool stopMove = !IsNoone(item) && True(On(item, VAR_is_capsule)) && True(On(item, VAR_is_tool)) &&
                          True(On(item, VAR_do_animation)) && True(On(item, VAR_stop_movement));

    // Keyboard and stick add up; a stick within 0.2 of the centre counts as released.
    GValue inputX = keyX, inputY = keyY;
    const GValue padX = GameCode_Call(self, other, BFN_gamepad_axis_value, pad, 32785);
    const GValue padY = GameCode_Call(self, other, BFN_gamepad_axis_value, pad, 32786);
    if (GameCode_Greater(GameCode_Call(self, other, BFN_abs, padX), GValue(0.2))) inputX = inputX + padX;
    if (GameCode_Greater(GameCode_Call(self, other, BFN_abs, padY), GValue(0.2))) inputY = inputY + padY;
    // Key and stick together can pass 1, for example 1 + 0.5, and each axis is cut back on its
    // own.
    inputX = GameCode_Call(self, other, BFN_clamp, inputX, -1, 1);
    inputY = GameCode_Call(self, other, BFN_clamp, inputY, -1, 1);

    const GValue camera = get(VAR_camera);
    // The camera's 2 by 2 matrix turns screen input into world axes: with m00 = 0 and m10 = 1, an
    // input of (1, 0) becomes (0, 1).
    step.walkX = inputX * On(camera, VAR_m00) + inputY * On(camera, VAR_m01);
    step.walkY = inputX * On(camera, VAR_m10) + inputY * On(camera, VAR_m11);
    // Has to run before the controlled test: it can take control away or give it back, and either
    // counts in this same step.
    MenusAndIntro(self, other, camera);
    if (!True(get(VAR_controlled))) {
        step.walkX = GValue(0);
        step.walkY = GValue(0);
    }

    step.walkAccel = GValue(0);
    step.walkDir = GValue(0);
    step.walking = false;
    if ((!GameCode_Equal(step.walkX, GValue(0)) || !GameCode_Equal(step.walkY, GValue(0))) && !stopMove) {
        // Just the direction of the walk vector is used, so a half-tilted stick walks as hard as a
        // full one. A hold_up of 1 lowers the push from 0.55 to 0.40.
        step.walkDir = Dir(0, 0, step.walkX, step.walkY);
        step.walking = true;
        step.walkAccel = GValue(0.55) - GValue(0.15) * get(VAR_hold_up);
        if (IsNoone(get(VAR_staat_op)) && (IsNoone(item) || !True(On(item, VAR_sleep_item))))
            TurnToward(self, other, step.walkDir, 0.05);
    }

    const GValue staatOp = get(VAR_staat_op);
    if (!IsNoone(staatOp)) {
        // The halved value also reaches the ground push below if on_ground is set, so on a thing
        // both pushes start from 0.275 instead of 0.55.
        step.walkAccel = step.walkAccel * GValue(0.5);
        if (True(On(staatOp, VAR_is_capsule))) {
            TurnToward(self, other, get(VAR_sta_dir), 0.45);
            WalkOnCapsule(self, other, staatOp, step);
            if (IsObject(staatOp, OBJ_obj_skelter)) DriveKart(self, other, staatOp, inputX, inputY);
        } else {
            const GValue px = Ldx(step.walkAccel, step.walkDir);
            const GValue py = Ldy(step.walkAccel, step.walkDir);
            game::AddOn(Id(self), VAR_hspd, px);
            game::AddOn(Id(self), VAR_vspd, py);
            game::AddOn(get(VAR_hoofd), VAR_hspd, px);
            game::AddOn(get(VAR_hoofd), VAR_vspd, py);
        }
        // Comes after the walking push, which a jump overwrites, and before the ground test, which
        // a jump makes fail by clearing on_ground.
        JumpOff(self, other, staatOp, step);
    }

    if (True(get(VAR_on_ground))) {
        GameCode_Set(self, VAR_van_schouders_afgesprongen, GValue(0));
        GameCode_Set(self, VAR_van_ladder_afgesprongen, GValue(0));
        const GValue px = Ldx(step.walkAccel, step.walkDir);
        const GValue py = Ldy(step.walkAccel, step.walkDir);
        GameCode_Set(self, VAR_hspd_plus, px);
        GameCode_Set(self, VAR_vspd_plus, py);
        game::AddOn(Id(self), VAR_hspd, px);
        game::AddOn(Id(self), VAR_vspd, py);
        game::AddOn(get(VAR_hoofd), VAR_hspd, GValue(1.05) * px);
        game::AddOn(get(VAR_hoofd), VAR_vspd, GValue(1.05) * py);
    }
    step.interactTarget = GValue(GAME_NOONE);
}
} // namespace player

// The character's whole step logic: input and movement, prompts, then grabbing and carrying.
VLS_FUNCTION(vls_Script_man_logic)
{
    GameScript script("vls_Script_man_logic", result);
    player::ManStep step;
    // Missing arguments count as 0, so a bare call means no key input and pad 0.
    player::ManMovement(self, other, step, GameCode_ArgOr(argc, args, 0, GValue(0)),
                        GameCode_ArgOr(argc, args, 1, GValue(0)), GameCode_ArgOr(argc, args, 2, GValue(0)));
    // The same ManStep passes through all three stages, so their order matters: the prompts choose
    // the targets that the grab stage receives.
    player::ManPrompts(self, other, step);
    player::ManGrab(self, other, step);
    return result;
}
