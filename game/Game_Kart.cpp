// The go-kart (obj_skelter) and the vehicles' wheels (obj_skelter_wiel). The
// kart is a capsule of two ends: the kart instance is the back end with the
// seat, `ander` the front end with the steering column. Its Create makes four
// wheels without tyres; its Alarm 0 sets it down at rest; its Step sags and
// slows an end for every missing tyre, turns the front wheels toward the
// rider's request, lets the wheels grip across their rolling direction, eases
// the drive sound and puts the wheels in front of or behind the body; its End
// Step keeps both ends inside the world edges and out of the fences. A wheel
// copies its vehicle's wheel point in every Draw and draws its tyre when one
// is mounted (`attached`).
#include "game/Game_Kart.h"

using namespace game;

namespace {
// Wheels 0 and 1 belong to the back end and 2 and 3 to the front end. Step pairs them that way for
// Sag and Grip, and the wheel's Draw takes the steering angle from index 2 on.
constexpr int kWheels = 4;

bool Attached(const GValue& wheel) { return True(On(wheel, VAR_attached)); }

// Velocity of one end split along heading and across it; the sideways part
// keeps 1 - 0.4 per mounted tyre while the end is on the ground. Returns the
// forward part.
GValue Grip(CInstance* self, CInstance* other, const GValue& end, const GValue& heading, const GValue& wheelA,
            const GValue& wheelB)
{
    const GValue zero(0);
    const GValue hspd = On(end, VAR_hspd), vspd = On(end, VAR_vspd);
    const GValue v = Dist(self, other, zero, zero, hspd, vspd);
    // The travel direction relative to the heading, so Ldx gives the speed along the heading
    // (negative when rolling backwards) and Ldy the speed across it.
    const GValue a = Dir(zero, zero, hspd, vspd) - heading;
    const GValue forward = Ldx(v, a);
    GValue side = Ldy(v, a);
    // `attached` is used as a number here: no tyre keeps all of the sideways speed, one keeps 0.6
    // and two keep 0.2, so a slide of 10 becomes 2 in one step. An end in the air keeps its slide.
    if (True(On(end, VAR_on_ground)))
        side *= GValue(1) - GValue(0.4) * On(wheelA, VAR_attached) - GValue(0.4) * On(wheelB, VAR_attached);
    // Minus 90 matches the sign Ldy gave `side`: with a factor of 1 the two parts add up to the
    // old hspd and vspd again. Plus 90 would mirror the slide.
    const GValue across = heading - GValue(90);
    SetOn(end, VAR_hspd, Ldx(forward, heading) + Ldx(side, across));
    SetOn(end, VAR_vspd, Ldy(forward, heading) + Ldy(side, across));
    return forward;
}

// An end without tyres rests radius / 2 lower per missing tyre and drags on the ground.
void Sag(const GValue& end, const GValue& wheelA, const GValue& wheelB)
{
    for (const GValue* wheel : {&wheelA, &wheelB}) {
        if (Attached(*wheel)) continue;
        // This subtracts from the present ground_z, so the caller must reset it to 0 first or the
        // end would sink further every step. With radius 18, one missing tyre gives -9 and two
        // give -18.
        AddOn(end, VAR_ground_z, -(On(end, VAR_radius) / GValue(2)));
        if (!True(On(end, VAR_on_ground))) continue;
        // The factor applies once per missing tyre, so an end with neither keeps 0.9 * 0.9 = 0.81
        // of its speed each step.
        ScaleOn(end, VAR_hspd, GValue(0.9));
        ScaleOn(end, VAR_vspd, GValue(0.9));
    }
}

// Picks a target volume and pitch from the front end's speed, makes sure a sound is playing, then
// eases the stored volume and pitch toward the targets and applies them. It needs to run every
// step for the easing to progress.
void DriveSound(CInstance* self, CInstance* other, const GValue& frontSpeed)
{
    // Volume grows with speed in either direction up to the cap: speed 2 gives 0.026, and from
    // about 5.1 on it stays at 0.066.
    GValue target =
        GameCode_Call(self, other, BFN_min, 0.066, GameCode_Call(self, other, BFN_abs, frontSpeed) * GValue(0.013));
    Set(self, VAR_target_drive_pitch, GValue(1));
    const GValue rider = On(GValue(OBJ_man), VAR_staat_op);
    // Only a rider standing on this very kart makes it audible. A value that is not a number
    // counts as no rider, and the sound fades out instead of stopping.
    if (!rider.IsNumber() || !GameCode_Equal(rider, Id(self))) target = GValue(0);
    if (GameCode_Less(GameCode_Call(self, other, BFN_abs, frontSpeed), GValue(0.1))) target = GValue(0);
    Set(self, VAR_target_drive_vol, target);
    const GValue sound = Get(self, VAR_drive_sound);
    // The noone test comes first so that the audio call only gets a real handle. A sound that has
    // ended is started again and its new handle stored, because the gain and pitch calls below use
    // it.
    if (IsNoone(sound) || !True(GameCode_Call(self, other, BFN_audio_is_playing, sound)))
        Set(self, VAR_drive_sound,
            GameCode_CallScript(vls_Script_sound_world, self, other, X(self), Y(self), Z(self),
                                GValue(SND_snd_skelterDrive0), 1.6, 0, 1));
    // Each step closes a fifth of the remaining gap: from 0 toward 1 the pitch goes 0.2, 0.36,
    // 0.488.
    Add(self, VAR_drive_pitch, (Get(self, VAR_target_drive_pitch) - Get(self, VAR_drive_pitch)) * GValue(0.2));
    Add(self, VAR_drive_vol, (Get(self, VAR_target_drive_vol) - Get(self, VAR_drive_vol)) * GValue(0.2));
    GameCode_Call(self, other, BFN_audio_sound_gain, Get(self, VAR_drive_sound), Get(self, VAR_drive_vol), 1);
    GameCode_Call(self, other, BFN_audio_sound_pitch, Get(self, VAR_drive_sound), Get(self, VAR_drive_pitch));
}
} // namespace

VLS_FUNCTION(vls_Object_obj_skelter_Create_0)
{
    GameScript event("vls_Object_obj_skelter_Create_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    // Read after the inherited event, since nothing in this event creates the front end.
    const GValue ander = Get(self, VAR_ander);
    // Writes one value to both ends. The radius is not set this way because the ends differ: 18 at
    // the back, 15 at the front.
    auto both = [&](GameVariable v, const GValue& value) {
        Set(self, v, value);
        SetOn(ander, v, value);
    };
    Set(self, VAR_radius, GValue(18));
    Set(self, VAR_back_r, GValue(20));
    Set(self, VAR_front_r, GValue(15));
    both(VAR_mass, GValue(100));
    both(VAR_sta_z_offset, GValue(-40));
    Set(self, VAR_craftable, GValue(1));
    both(VAR_length, GValue(65));
    Set(self, VAR_angle, GValue(0));
    Set(self, VAR_rij_angle, Get(self, VAR_angle));
    Set(self, VAR_rij_angle_targ, GValue(0));
    Set(self, VAR_collide_only_with_statics, GValue(0));
    both(VAR_til_samen, GValue(0));
    Set(self, VAR_real_speed, GValue(0));
    SetOn(ander, VAR_radius, GValue(15));
    Set(self, VAR_capsule_collide_cylinders, GValue(1));
    Set(self, VAR_wiel_radius, GValue(18));
    for (int i = 0; i < kWheels; ++i) {
        const GValue wheel = GameCode_Call(self, other, BFN_instance_create, X(self), Y(self), OBJ_obj_skelter_wiel);
        Set(self, VAR_wiel, i, wheel);
        SetOn(wheel, VAR_index, GValue(i));
        SetOn(wheel, VAR_parent, Id(self));
        SetOn(wheel, VAR_attached, GValue(0));
        // The wheel's Draw reads these points by index, so each slot gets a number before the
        // first Draw.
        Set(self, VAR_wiel_x, i, X(self));
        Set(self, VAR_wiel_y, i, Y(self));
        Set(self, VAR_wiel_z, i, Z(self));
    }
    // As a factor on speed, 1 takes nothing away; the kart's slowing comes from Sag, Grip and the
    // capsule damping in Step.
    both(VAR_ground_friction, GValue(1));
    Set(self, VAR_trapper_rot, GValue(0));
    for (int i = 0; i < 2; ++i) {
        Set(self, VAR_trapper_x, i, X(self));
        Set(self, VAR_trapper_y, i, Y(self));
        Set(self, VAR_trapper_z, i, Z(self));
    }
    both(VAR_name, GValue("skelter"));
    Set(self, VAR_drive_vol, GValue(0));
    Set(self, VAR_target_drive_vol, GValue(0));
    // Noone makes the first DriveSound call start the sound.
    Set(self, VAR_drive_sound, Noone());
    Set(self, VAR_drive_pitch, GValue(0));
    Set(self, VAR_target_drive_pitch, GValue(0));
    return result;
}

VLS_FUNCTION(vls_Object_obj_skelter_Alarm_0)
{
    GameScript event("vls_Object_obj_skelter_Alarm_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    const GValue ander = Get(self, VAR_ander);
    Set(self, VAR_z, Get(self, VAR_ground_z));
    SetOn(ander, VAR_z, Z(self));
    Set(self, VAR_angle, Dir(X(self), Y(self), XOn(ander), YOn(ander)));
    // Starting the steering angle at the heading leaves the front wheels straight, with no turn to
    // ease out in the first steps.
    Set(self, VAR_rij_angle, Get(self, VAR_angle));
    GameCode_CallScript(vls_Script_slow_capsule, self, other, Id(self), 0, 0);
    GameCode_CallScript(vls_Script_slow_capsule, self, other, Id(self), 1, 0);
    return result;
}

VLS_FUNCTION(vls_Object_obj_skelter_Step_0)
{
    GameScript event("vls_Object_obj_skelter_Step_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    const GValue ander = Get(self, VAR_ander);
    const GValue one(1);
    // One unit of slack above the resting height: with ground_z 0 and radius 18, a z below 19
    // counts as on the ground.
    auto onGround = [](const GValue& z, const GValue& groundZ, const GValue& radius) {
        return GValue(GameCode_Less(z, groundZ + radius + GValue(1)) ? 1 : 0);
    };
    // Must come before ground_z is reset below, so that a sagging end is measured against its
    // lowered ground. Both Sag and Grip read the flag later in this step.
    Set(self, VAR_on_ground, onGround(Z(self), Get(self, VAR_ground_z), Get(self, VAR_radius)));
    SetOn(ander, VAR_on_ground, onGround(ZOn(ander), On(ander, VAR_ground_z), On(ander, VAR_radius)));
    Set(self, VAR_ground_z, GValue(0));
    const GValue d = GameCode_CallScript(vls_Script_point_dist_3d, self, other, X(self), Y(self), Z(self), XOn(ander),
                                         YOn(ander), ZOn(ander));
    // At a distance up to the length of 65 the factor is 0.99; stretched to 70 it drops to 0.49,
    // so a pulled-apart capsule is damped much harder. The clamp keeps a shortened one from
    // gaining speed.
    const GValue k =
        GValue(0.99) - GameCode_Call(self, other, BFN_clamp, (d - Get(self, VAR_length)) / GValue(10), 0, 1);
    const GValue wheels[kWheels] = {Get(self, VAR_wiel, 0), Get(self, VAR_wiel, 1), Get(self, VAR_wiel, 2),
                                    Get(self, VAR_wiel, 3)};
    Sag(Id(self), wheels[0], wheels[1]);
    SetOn(ander, VAR_ground_z, GValue(0));
    Sag(ander, wheels[2], wheels[3]);
    Set(self, VAR_angle, Dir(X(self), Y(self), XOn(ander), YOn(ander)));
    // The steering angle is a world direction, not an offset from the body, so the request is
    // added to the current heading. It therefore has to follow the angle update above.
    Add(self, VAR_rij_angle,
        LerpAngle(self, other, Get(self, VAR_rij_angle), Get(self, VAR_angle) + Get(self, VAR_rij_angle_targ), 0.1));
    GameCode_CallScript(vls_Script_slow_capsule, self, other, Id(self), 0.5, k);
    // The back end grips along the body and the front end along the steering angle. That
    // difference turns the kart: the front loses its speed across the steered wheels and pulls the
    // heading round.
    const GValue forward = Grip(self, other, Id(self), Get(self, VAR_angle), wheels[0], wheels[1]);
    Add(self, VAR_trapper_rot, GValue(2) * forward);
    Set(self, VAR_real_speed, forward);
    const GValue frontForward = Grip(self, other, ander, Get(self, VAR_rij_angle), wheels[2], wheels[3]);
    DriveSound(self, other, frontForward);
    const GValue s =
        GameCode_CallScript(vls_Script_getsign, self, other,
                            Ldx(one, Get(self, VAR_angle) + GameCode_GetOn(Get(self, VAR_camera), VAR_rotation)));
    // Even and odd wheels lie on opposite sides, and a larger depth is drawn earlier. At depth 100
    // with s = 1, wheels 0 and 2 get 104, behind the body, and 1 and 3 get 96, in front; when s
    // changes sign they swap.
    const GValue depth = GameCode_GetBuiltin(self, BVAR_depth);
    for (int i = 0; i < kWheels; ++i)
        GameCode_SetBuiltinOn(wheels[i], BVAR_depth, depth + GValue(i % 2 == 0 ? 4 : -4) * s);
    return result;
}

VLS_FUNCTION(vls_Object_obj_skelter_Step_2)
{
    GameScript event("vls_Object_obj_skelter_Step_2", result);
    GameCode_Call(self, other, BFN_event_inherited);
    // The corrections follow the inherited event so that they act on the position it leaves.
    GameCode_CallScript(vls_Script_collide_boundary, self, other);
    GameCode_CallScript(vls_Script_collide_hek, self, other, GValue(OBJ_obj_hek), GValue(1));
    // Inside the loop self is the front end, so the same scripts act on it. The order is reversed
    // here: the world edge has the last word for the front end, the fence for the back end.
    for (GameWith with(self, other, Get(self, VAR_ander).Int32()); with.Next();) {
        GameCode_CallScript(vls_Script_collide_hek, self, other, GValue(OBJ_obj_hek), GValue(1));
        GameCode_CallScript(vls_Script_collide_boundary, self, other);
    }
    return result;
}

VLS_FUNCTION(vls_Object_obj_skelter_wiel_Create_0)
{
    GameScript event("vls_Object_obj_skelter_wiel_Create_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    Set(self, VAR_craftable, GValue(1));
    // A static body is skipped by Move in the obj_moveable End Step, so gravity does not act on a
    // wheel whose place is copied from its vehicle.
    Set(self, VAR_is_static, GValue(1));
    Set(self, VAR_is_item, GValue(0));
    return result;
}

VLS_FUNCTION(vls_Object_obj_skelter_wiel_Draw_0)
{
    GameScript event("vls_Object_obj_skelter_wiel_Draw_0", result);
    const GValue parent = Get(self, VAR_parent);
    if (!parent.IsNumber()) return result;
    // Read before the loop, where self becomes the vehicle.
    const int32_t i = Get(self, VAR_index).Int32();
    for (GameWith with(self, other, parent.Int32()); with.Next();) {
        // self is the vehicle, other the wheel.
        const GValue one(1);
        // The hand cart has only wheels 0 and 1, so it never needs a steering angle.
        const GValue a = Get(self, i >= 2 ? VAR_rij_angle : VAR_angle);
        const GValue camera = Get(self, VAR_camera);
        const GValue r = Get(self, VAR_wiel_radius);
        const GValue s = r / GValue(64);
        const GValue nx = Ldx(one, a + GValue(90)), ny = Ldy(one, a + GValue(90));
        GValue tx = Ldx(one, a), ty = Ldy(one, a);
        const GValue turned = a + On(camera, VAR_rotation);
        // Flips the rolling direction where needed so that, with the camera's rotation, it never
        // points down the screen. The top of the tyre band below then always leans the same way.
        if (GameCode_Greater(Ldy(one, turned), GValue(0))) {
            tx = -tx;
            ty = -ty;
        }
        GValue bx = nx, by = ny;
        // Picks the side of the axle that faces down the screen, toward the viewer. The dark disc
        // goes 5 units to the far side and is drawn first, then the band, then the wheel's face 5
        // units to the near side.
        if (GameCode_Greater(Ldx(one, turned), GValue(0))) {
            bx = -bx;
            by = -by;
        }
        const GValue wx = Get(self, VAR_wiel_x, i), wy = Get(self, VAR_wiel_y, i), wz = Get(self, VAR_wiel_z, i);
        if (Attached(Id(other))) {
            const GValue ys = On(camera, VAR_yscale), zs = On(camera, VAR_zscale);
            const GValue five(5);
            SetColour(self, other, Hex(self, other, 0x382F2A));
            GameCode_CallScript(vls_Script_sprite_normal, self, other, GValue(SPR_spr_circle_64), 0, wx - five * bx,
                                wy - five * by, wz, nx, ny, 0, s, s, 0);
            GameCode_CallScript(vls_Script_line, self, other, wx + tx * r * ys, wy + ty * r * ys, wz + r * zs,
                                wx - tx * r * ys, wy - ty * r * ys, wz - r * zs, 11);
            SetColour(self, other, GValue(0xFFFFFF));
            GameCode_CallScript(vls_Script_sprite_normal, self, other, GValue(SPR_spr_wiel_64), 0, wx + five * bx,
                                wy + five * by, wz, nx, ny, 0, s, s, 0);
        }
        // Done with or without a tyre, so a bare wheel still follows its vehicle. The target is
        // `other`, because self is the vehicle here.
        SetX(other, wx);
        SetY(other, wy);
        Set(other, VAR_z, wz);
    }
    return result;
}
