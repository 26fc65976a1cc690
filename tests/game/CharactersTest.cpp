// The characters and animals through the game's own container: the character
// body's creation, alarm and step (standing on a capsule, falling and landing,
// walking along a beam, hands and footprints), the sheep (seeded look, end
// step, apples, the pen), the wool's flight to a beam, the talk box's typing,
// the bubble's timer and the ant, created with instance_create as the game
// creates them.
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "Files/IO/IO_Main.h"
#include "Files/Sound/SoundHardware.h"
#include "GameFixture.h"
#include "game/Game_Character.h"
#include "Host/Audio/HostAudio.h"

VLS_FUNCTION(vls_Object_man_parent_Step_0);
VLS_FUNCTION(vls_Object_obj_schaap_Step_0);
VLS_FUNCTION(vls_Object_obj_schaap_Step_2);
VLS_FUNCTION(vls_Object_obj_wol_Step_2);
VLS_FUNCTION(vls_Object_talkie_Draw_73);
VLS_FUNCTION(vls_Object_bubble_Step_0);
VLS_FUNCTION(vls_Object_obj_ant_Step_0);
VLS_FUNCTION(vls_Script_mark_as_static);
VLS_FUNCTION(vls_Object_man_Step_0);
VLS_FUNCTION(vls_Object_buurman_Alarm_7);
VLS_FUNCTION(vls_Object_man_parent_Step_2);

namespace {

class Characters : public RunningRoom {
protected:
    // An upright body frame facing +x (side +y), shoulders and hips about the
    // body point, as the frame script leaves them for a character at rest.
    static void UprightFrame(CInstance* c)
    {
        const double values[][2] = {{VAR_up_z, 1}, {VAR_up_x, 0}, {VAR_up_y, 0}, {VAR_side_y, 1}, {VAR_side_x, 0},
                                    {VAR_side_z, 0}, {VAR_for_x, 1}, {VAR_for_y, 0}, {VAR_for_z, 0}};
        for (const auto& v : values) Put(c, GameVariable(int(v[0])), v[1]);
        for (int i = 0; i < 2; ++i) {
            const double s = 2 * i - 1;
            Put(c, VAR_schouder_x, i, Pos(c, BVAR_x));
            Put(c, VAR_schouder_y, i, Pos(c, BVAR_y) + 12 * s);
            Put(c, VAR_schouder_z, i, Get(c, VAR_z) + 20);
            Put(c, VAR_heup_x, i, Pos(c, BVAR_x));
            Put(c, VAR_heup_y, i, Pos(c, BVAR_y) + 8 * s);
            Put(c, VAR_heup_z, i, Get(c, VAR_z) - 10);
        }
    }
    CInstance* Character(int object, double x = 200, double y = 200)
    {
        CInstance* c = Create(object, x, y);
        UprightFrame(c);
        return c;
    }
    // A static level capsule from (x0, y, z) to (x1, y, z) of the given radius,
    // its other end in `end`.
    CInstance* Beam(double x0, double x1, double y, double z, double radius, CInstance*& end)
    {
        CInstance* beam = Create(OBJ_obj_capsule, x0, y);
        end = Of(GameCode_Get(beam, VAR_ander));
        Move(beam, x0, y, z);
        Move(end, x1, y, z);
        for (CInstance* i : {beam, end}) {
            Put(i, VAR_radius, radius);
            Put(i, VAR_sta_radius, radius);
        }
        Put(beam, VAR_length, x1 - x0);
        Put(beam, VAR_set_ander_pos, 0);
        GameCode_CallScript(vls_Script_mark_as_static, caller, caller, Id(beam));
        return beam;
    }
    void StandOn(CInstance* c, CInstance* thing, double t)
    {
        Put(c, VAR_staat_op, thing->id);
        Put(c, VAR_sta_t, t);
        Put(c, VAR_sta_kant, 1);
        for (int i = 0; i < 2; ++i) Put(c, VAR_voet_t, i, t);
    }

    // Each hand moved k of the way from `start` to its shoulder plus D, with the
    // shoulders and axes as the step left them: D along the side, up and forward
    // axes by the factors given, or (alongAxes false) D as a world vector.
    void ExpectHandsMoved(CInstance* c, const double start[2][3], const double d[2][3], bool alongAxes, double k)
    {
        const GameVariable hand[3] = {VAR_hand_x, VAR_hand_y, VAR_hand_z};
        const GameVariable shoulder[3] = {VAR_schouder_x, VAR_schouder_y, VAR_schouder_z};
        const GameVariable side[3] = {VAR_side_x, VAR_side_y, VAR_side_z}, up[3] = {VAR_up_x, VAR_up_y, VAR_up_z},
                           forward[3] = {VAR_for_x, VAR_for_y, VAR_for_z};
        for (int i = 0; i < 2; ++i)
            for (int a = 0; a < 3; ++a) {
                const double offset = alongAxes ? Get(c, side[a]) * d[i][0] + Get(c, up[a]) * d[i][1] +
                                                      Get(c, forward[a]) * d[i][2]
                                                : d[i][a];
                const double target = Get(c, shoulder[a], i) + offset;
                EXPECT_NEAR(Get(c, hand[a], i), start[i][a] + (target - start[i][a]) * k, 1e-4)
                    << "hand " << i << " axis " << a;
            }
    }
    // The head straight above the body point, so that the body stands upright.
    void HeadAbove(CInstance* c)
    {
        Move(Of(GameCode_Get(c, VAR_hoofd)), Pos(c, BVAR_x), Pos(c, BVAR_y), Get(c, VAR_z) + Get(c, VAR_length));
    }

};

// --- Creation ------------------------------------------------------------------------------------

TEST_F(Characters, BothCharactersStartWithTheirBodyHeadLimbsAndTalkBox)
{
    struct Want {
        int object;
        double radius, length, drawRadius, pitch, controlled, sleeve, handStep, rope, headRadiusAfterAlarm;
        int shirt;
    };
    const Want wants[] = {{OBJ_man, 16, 40, 20, 1, 1, 0.25, 100, 1, 16, 0x3C88EA},
                          {OBJ_buurman, 21, 43.75, 25, 0.75, 0, 0.8, 50, 0, 21, 0xBDBF65}};
    for (const Want& w : wants) {
        SCOPED_TRACE(w.object);
        CInstance* c = Character(w.object);
        CInstance* head = Of(GameCode_Get(c, VAR_hoofd));
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(head->id, Get(c, VAR_ander));
        EXPECT_DOUBLE_EQ(Get(c, VAR_radius), w.radius);
        EXPECT_DOUBLE_EQ(Get(c, VAR_mass), 16);
        EXPECT_DOUBLE_EQ(Get(c, VAR_length), w.length);
        EXPECT_DOUBLE_EQ(Get(c, VAR_draw_radius), w.drawRadius);
        EXPECT_DOUBLE_EQ(Get(c, VAR_man_pitch), w.pitch);
        EXPECT_DOUBLE_EQ(Get(c, VAR_controlled), w.controlled);
        EXPECT_DOUBLE_EQ(Get(c, VAR_mouw_part), w.sleeve);
        EXPECT_DOUBLE_EQ(Get(c, VAR_hand_stap_snelheid), w.handStep);
        EXPECT_DOUBLE_EQ(Get(c, VAR_can_attach_rope), w.rope);
        EXPECT_EQ(int(Get(c, VAR_shirt_color)), w.shirt);
        EXPECT_DOUBLE_EQ(Get(c, VAR_grav), 0.5);
        EXPECT_DOUBLE_EQ(Get(c, VAR_rigidity), 0.8);
        EXPECT_DOUBLE_EQ(Get(c, VAR_should_cull), 0);
        EXPECT_TRUE(GameCode_Equal(GameCode_Get(c, VAR_drop_sound), GValue(GAME_NOONE)));
        EXPECT_DOUBLE_EQ(Get(head, VAR_grav), -0.5);
        EXPECT_DOUBLE_EQ(Get(head, VAR_radius), 16);
        EXPECT_DOUBLE_EQ(Get(head, VAR_mass), 0.16);
        EXPECT_DOUBLE_EQ(Get(head, VAR_can_be_picked_up), 0);
        // The footprint ring: 40 empty slots.
        EXPECT_DOUBLE_EQ(Get(c, VAR_voetstap_count), 40);
        for (int i = 0; i < 40; ++i) {
            EXPECT_DOUBLE_EQ(Get(c, VAR_voetstap_x, i), -1);
            EXPECT_DOUBLE_EQ(Get(c, VAR_voetstap_r, i), 0);
        }
        EXPECT_DOUBLE_EQ(GameCode_Call(caller, caller, BFN_array_length_1d, GameCode_Get(c, VAR_voetstap_x)).Real(), 40);
        for (int i = 0; i < 2; ++i) {
            CInstance* foot = Of(GameCode_Get(c, VAR_voet, i));
            CInstance* hand = Of(GameCode_Get(c, VAR_hand, i));
            ASSERT_NE(foot, nullptr);
            ASSERT_NE(hand, nullptr);
            EXPECT_EQ(foot->objectIndex, OBJ_man_hand_voet);
            EXPECT_DOUBLE_EQ(Get(foot, VAR_is_voet), 1);
            EXPECT_DOUBLE_EQ(Get(hand, VAR_is_voet), 0);
            EXPECT_DOUBLE_EQ(Get(foot, VAR_index), i);
            EXPECT_DOUBLE_EQ(Get(hand, VAR_index), i);
            EXPECT_DOUBLE_EQ(Get(foot, VAR_parent), c->id);
            EXPECT_DOUBLE_EQ(Get(hand, VAR_parent), c->id);
        }
        CInstance* box = Of(GameCode_Get(c, VAR_my_talkie));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->objectIndex, OBJ_talkie);
        EXPECT_DOUBLE_EQ(Get(box, VAR_target), c->id);
        // The alarm one step later: the capsule's sizes the head, the body's raises its mass.
        GameCode_Call(c, c, BFN_event_perform, 2, 0);
        EXPECT_NEAR(Get(head, VAR_mass), 1.6, 1e-12);
        EXPECT_DOUBLE_EQ(Get(head, VAR_radius), w.headRadiusAfterAlarm);
        EXPECT_TRUE(errors.empty()) << errors.back();
        GameCode_Call(caller, caller, BFN_instance_destroy, Id(c));
    }
}

// --- The characters' own events -----------------------------------------------------------------------

TEST_F(Characters, ThePlayersButtonsFollowTheKeysControlAndTheJumpBlock)
{
    CInstance* c = Character(OBJ_man, 200, 200);
    CInstance* box = Of(GameCode_Get(c, VAR_my_talkie));
    // Where the character logic walks a character that may not act.
    Put(Create(OBJ_obj_intro_arena, 5000, 5000), VAR_radius, 100);
    auto step = [&] {
        IO_Update();
        UprightFrame(c);
        Event(vls_Object_man_Step_0, c);
        return std::vector<double>{Get(c, VAR_grab_down), Get(c, VAR_jump_pressed), Get(c, VAR_jump_down)};
    };
    IO_ResetKeyMap();
    IO_Update(); // the first update of a run copies the step's keys into the pending ones
    IO_OnKeyDown(90, false); // Z
    IO_OnKeyDown(190, false); // full stop
    Put(box, VAR_talking, 1);
    EXPECT_EQ(step(), (std::vector<double>{1, 1, 1}));
    EXPECT_DOUBLE_EQ(Get(box, VAR_talking), 0);
    // Held: pressed only in the step it went down.
    EXPECT_EQ(step(), (std::vector<double>{1, 0, 1}));
    // The jump block drops one step's jump input and clears itself.
    Put(c, VAR_prevent_jump, 1);
    EXPECT_EQ(step(), (std::vector<double>{1, 0, 0}));
    EXPECT_DOUBLE_EQ(Get(c, VAR_prevent_jump), 0);
    EXPECT_EQ(step(), (std::vector<double>{1, 0, 1}));
    // A player who may not act gets no buttons.
    Put(c, VAR_controlled, 0);
    EXPECT_EQ(step(), (std::vector<double>{0, 0, 0}));
    IO_OnKeyUp(90);
    IO_OnKeyUp(190);
    IO_Update();
    EXPECT_TRUE(errors.empty()) << errors.back();
}

TEST_F(Characters, TheNeighbourHopsOffTheCartOnlyWhenComputerDrivenAndThePlayerIsNotDriving)
{
    CInstance* player = Character(OBJ_man, 200, 200);
    CInstance* n = Character(OBJ_buurman, 300, 200);
    CInstance* head = Of(GameCode_Get(n, VAR_hoofd));
    CInstance* kart = Create(OBJ_obj_skelter, 500, 500);
    // Player-driven: nothing happens, the jump stays scheduled.
    Put(n, VAR_ai_controlled, 0);
    Put(n, VAR_maybe_spring_af, 1);
    Event(vls_Object_buurman_Alarm_7, n);
    EXPECT_DOUBLE_EQ(Get(n, VAR_maybe_spring_af), 1);
    EXPECT_DOUBLE_EQ(Get(n, VAR_zspd), 0);
    // The player drives the go-kart: only the schedule is cleared.
    Put(n, VAR_ai_controlled, 1);
    Put(player, VAR_staat_op, kart->id);
    Event(vls_Object_buurman_Alarm_7, n);
    EXPECT_DOUBLE_EQ(Get(n, VAR_maybe_spring_af), 0);
    EXPECT_DOUBLE_EQ(Get(n, VAR_zspd), 0);
    // The player on foot: a hop to the right (angle 90 -> towards angle 0) and up.
    Put(player, VAR_staat_op, GAME_NOONE);
    Put(n, VAR_maybe_spring_af, 1);
    Put(n, VAR_angle, 90);
    Put(n, VAR_staat_op, kart->id);
    Put(n, VAR_on_ground, 1);
    GameCode_Set(n, VAR_state, GValue("go to target"));
    Event(vls_Object_buurman_Alarm_7, n);
    EXPECT_NEAR(Get(n, VAR_hspd), 3, 1e-6);
    EXPECT_NEAR(Get(n, VAR_vspd), 0, 1e-6);
    EXPECT_DOUBLE_EQ(Get(n, VAR_zspd), 7);
    EXPECT_NEAR(Get(head, VAR_hspd), 3.3, 1e-6);
    EXPECT_DOUBLE_EQ(Get(head, VAR_zspd), 7);
    EXPECT_DOUBLE_EQ(Get(n, VAR_on_ground), 0);
    EXPECT_TRUE(GameCode_Equal(GameCode_Get(n, VAR_staat_op), GValue(GAME_NOONE)));
    EXPECT_STREQ(GameCode_Get(n, VAR_state).Text(), "idle");
    EXPECT_DOUBLE_EQ(Get(n, VAR_maybe_spring_af), 0);
    EXPECT_TRUE(errors.empty()) << errors.back();
}

TEST_F(Characters, OnTheGoKartTheHandsGripTheWheelAndNothingWobbles)
{
    CInstance* kart = Create(OBJ_obj_skelter, 200, 200);
    const std::pair<GameVariable, double> values[] = {
        {VAR_z, 30},      {VAR_is_capsule, 0}, {VAR_sta_radius, 10}, {VAR_sta_z_offset, 0}, {VAR_zspd, 0},
        {VAR_stuur_x, 220}, {VAR_stuur_y, 200}, {VAR_stuur_z, 60},    {VAR_rij_angle, 0}};
    for (const auto& [v, value] : values) Put(kart, v, value);
    CInstance* c = Character(OBJ_man, 200, 200);
    Move(c, 200, 200, 30 + 10 + 50);
    StandOn(c, kart, 0.15);
    for (GameVariable v : {VAR_hspd, VAR_vspd, VAR_zspd}) Put(c, v, 0);
    Event(vls_Object_man_parent_Step_0, c);
    // Grips 20 to either side of the wheel, across the driving direction; hand 1 on the side of rij_angle + 90.
    EXPECT_NEAR(Get(c, VAR_hand_x, 0), 220, 1e-4);
    EXPECT_NEAR(Get(c, VAR_hand_y, 0), 220, 1e-4);
    EXPECT_NEAR(Get(c, VAR_hand_y, 1), 180, 1e-4);
    EXPECT_NEAR(Get(c, VAR_hand_z, 1), 60, 1e-12);
    // No wobble: the body is at its standing point, so only the gravity given back remains.
    EXPECT_NEAR(Get(c, VAR_hspd), 0, 1e-12);
    EXPECT_NEAR(Get(c, VAR_zspd), 0.45, 1e-9);
    EXPECT_NEAR(Get(kart, VAR_zspd), -0.5, 1e-12);
    EXPECT_DOUBLE_EQ(Get(c, VAR_sta_wobble_rot), 0);
    EXPECT_TRUE(errors.empty()) << errors.back();
}

// --- Standing, falling, landing --------------------------------------------------------------------

TEST_F(Characters, StandingOnALevelCapsulePullsTowardsFiftyFiveAboveItsAxis)
{
    CInstance* end = nullptr;
    CInstance* beam = Beam(100, 300, 200, 100, 10, end);
    CInstance* c = Character(OBJ_man, 200, 200);
    StandOn(c, beam, 0.5);
    // (z above the axis, zspd after the step): the gravity given back and the
    // spring's 0.02 of the gap, damped by 0.9.
    const double cases[][2] = {{55, 0.5 * 0.9}, {45, (0.5 + 10 * 0.02) * 0.9}, {65, (0.5 - 10 * 0.02) * 0.9}};
    for (const auto& k : cases) {
        Move(c, 200, 200, 100 + k[0]);
        for (GameVariable v : {VAR_hspd, VAR_vspd, VAR_zspd}) Put(c, v, 0);
        Put(beam, VAR_zspd, 0);
        Put(end, VAR_zspd, 0);
        Event(vls_Object_man_parent_Step_0, c);
        EXPECT_NEAR(Get(c, VAR_zspd), k[1], 1e-9) << k[0];
        // The weight shared half and half; the feet on the beam's top.
        EXPECT_NEAR(Get(beam, VAR_zspd), -0.25, 1e-12);
        EXPECT_NEAR(Get(end, VAR_zspd), -0.25, 1e-12);
        EXPECT_NEAR(Get(c, VAR_voet_z, 0), 110, 1e-9);
        // Facing along +x: foot 0 at sta_dir - 90 (towards +y), foot 1 at sta_dir + 90.
        EXPECT_NEAR(Get(c, VAR_voet_y, 0) - 200, 6.6, 1e-6);
        EXPECT_NEAR(Get(c, VAR_voet_y, 1) - 200, -6.6, 1e-6);
    }
    // At the stood-on end the whole weight is on it.
    StandOn(c, beam, 0);
    Put(beam, VAR_zspd, 0);
    Put(end, VAR_zspd, 0);
    Event(vls_Object_man_parent_Step_0, c);
    EXPECT_NEAR(Get(beam, VAR_zspd), -0.5, 1e-12);
    EXPECT_NEAR(Get(end, VAR_zspd), 0, 1e-12);
}

TEST_F(Characters, ACharacterPutOnACapsuleStandsOnIt)
{
    CInstance* end = nullptr;
    CInstance* beam = Beam(100, 300, 200, 100, 10, end);
    CInstance* c = Character(OBJ_man, 200, 200);
    Move(c, 200, 200, 150);
    StandOn(c, beam, 0.5);
    Frames(400);
    EXPECT_DOUBLE_EQ(Get(c, VAR_staat_op), beam->id);
    // The body rests near the standing point; the head's float lifts it a little.
    EXPECT_NEAR(Get(c, VAR_z), 155, 3);
    EXPECT_NEAR(Pos(c, BVAR_y), 200, 5); // the wobble rocks it across the beam
    EXPECT_TRUE(errors.empty()) << errors.back();
}

TEST_F(Characters, WalkingAlongABeamStepsTheFeetInTurn)
{
    CInstance* end = nullptr;
    CInstance* beam = Beam(100, 600, 200, 100, 10, end);
    CInstance* c = Character(OBJ_man, 150, 200);
    Move(c, 150, 200, 155);
    StandOn(c, beam, 0.1);
    int steps = 0;
    double last = Get(c, VAR_stap_index);
    for (int f = 0; f < 240; ++f) {
        Put(c, VAR_hspd, Get(c, VAR_hspd) + 0.15);
        Frames(1);
        if (Get(c, VAR_stap_index) != last) {
            ++steps;
            last = Get(c, VAR_stap_index);
            // The foot that stepped lifted off (0) and swung its first tenth in the same step.
            const int stepped = 1 - int(last);
            EXPECT_DOUBLE_EQ(Get(c, VAR_voet_lerp_t, stepped), 0.1);
            EXPECT_DOUBLE_EQ(Get(c, VAR_voet_lerp_t, 1 - stepped), 1);
        }
    }
    EXPECT_GE(steps, 4);
    EXPECT_GT(Get(c, VAR_voet_t, 0), 0.2);
    EXPECT_GT(Get(c, VAR_voet_t, 1), 0.2);
    EXPECT_GT(Get(c, VAR_sta_t), 0.2);
    EXPECT_TRUE(errors.empty()) << errors.back();
}

TEST_F(Characters, BeamStepWorkedValues)
{
    CInstance* end = nullptr;
    CInstance* beam = Beam(0, 100, 200, 100, 10, end);
    CInstance* c = Character(OBJ_man, 60, 200);
    // The point 30 below the body projects to 0.6; standing at 0.5 the body moved 0.1 of a beam of 100.
    Move(c, 60, 200, 130);
    StandOn(c, beam, 0.5);
    Event(vls_Object_man_parent_Step_0, c);
    EXPECT_NEAR(Get(c, VAR_stap_teller), 2, 1e-9);
    EXPECT_NEAR(Get(c, VAR_sta_t), 0.505, 1e-9);
    // A foot aimed at a position lands on the nearest allowed one; of equals the first.
    Put(beam, VAR_allowed_sta_t_count, 3);
    const double allowed[] = {0.2, 0.5, 0.8};
    for (int i = 0; i < 3; ++i) Put(beam, VAR_allowed_sta_t, i, allowed[i]);
    const double aims[][2] = {{0.64, 0.5}, {0.66, 0.8}, {0.35, 0.2}};
    for (const auto& a : aims) {
        Move(c, 100 * a[0], 200, 130);
        StandOn(c, beam, a[0]);
        Put(c, VAR_stap_teller, 33);
        Put(c, VAR_stap_index, 0);
        Event(vls_Object_man_parent_Step_0, c);
        EXPECT_NEAR(Get(c, VAR_voet_t, 0), a[1], 1e-12) << a[0];
        EXPECT_DOUBLE_EQ(Get(c, VAR_stap_index), 1);
        EXPECT_DOUBLE_EQ(Get(c, VAR_voet_lerp_t, 0), 0.1);
        EXPECT_DOUBLE_EQ(Get(c, VAR_voet_lerp_t, 1), 1);
    }
}

TEST_F(Characters, AFallingCharacterLandsBelowOneAndAQuarterRadii)
{
    CInstance* c = Character(OBJ_man, 200, 200);
    Move(c, 200, 200, 120);
    Put(c, VAR_on_ground, 0);
    Put(Of(GameCode_Get(c, VAR_hoofd)), VAR_z, 160);
    int landedAt = -1;
    for (int f = 0; f < 200 && landedAt < 0; ++f) {
        const double before = Get(c, VAR_z);
        Frames(1);
        if (Get(c, VAR_on_ground) > 0.5) {
            landedAt = f;
            // The body's height when the step ran is the height the End Step left before.
            EXPECT_LT(before, 25);
        }
    }
    ASSERT_GE(landedAt, 0) << "never landed";
    // On the ground the height spring keeps the body up near twice its drawn radius.
    Frames(300);
    EXPECT_DOUBLE_EQ(Get(c, VAR_on_ground), 1);
    EXPECT_GT(Get(c, VAR_z), 30);
    EXPECT_LT(Get(c, VAR_z), 45);
    EXPECT_TRUE(errors.empty()) << errors.back();
}

TEST_F(Characters, TheEndStepPushesBodyAndHeadOutOfACylinder)
{
    CInstance* c = Character(OBJ_man, 200, 200);
    CInstance* head = Of(GameCode_Get(c, VAR_hoofd));
    Move(head, 210, 200, 80);
    CInstance* post = Create(OBJ_obj_cylinder, 220, 200);
    Put(post, VAR_radius, 10);
    Move(c, 200, 200, 40);
    for (GameVariable v : {VAR_hspd, VAR_vspd, VAR_zspd}) Put(c, v, 0);
    const double bodyGap = 220 - Pos(c, BVAR_x), headGap = 220 - Pos(head, BVAR_x);
    Event(vls_Object_man_parent_Step_2, c);
    // Both were inside the cylinder's reach (10 + 16); both are pushed away from it along -x.
    EXPECT_LT(Pos(c, BVAR_x) + Get(c, VAR_hspd), 220 - bodyGap + 1e-9);
    EXPECT_LT(Pos(head, BVAR_x) + Get(head, VAR_hspd), 220 - headGap);
    EXPECT_TRUE(errors.empty()) << errors.back();
}

// --- Hands and footprints ------------------------------------------------------------------------------

TEST_F(Characters, FreeHandsAtRestHangBesideTheShoulders)
{
    CInstance* c = Character(OBJ_man, 200, 200);
    Put(c, VAR_on_ground, 1);
    Move(c, 200, 200, 40);
    HeadAbove(c);
    UprightFrame(c);
    for (GameVariable v : {VAR_hspd, VAR_vspd, VAR_zspd, VAR_stap_teller}) Put(c, v, 0);
    const double start[2][3] = {{200, 200, 40}, {200, 200, 40}};
    for (int i = 0; i < 2; ++i) {
        Put(c, VAR_hand_x, i, start[i][0]);
        Put(c, VAR_hand_y, i, start[i][1]);
        Put(c, VAR_hand_z, i, start[i][2]);
    }
    Event(vls_Object_man_parent_Step_0, c);
    // Targets: 12 out along the side axis and 20 down the body axis from each shoulder; half the way in one step.
    const double d[2][3] = {{-12, -20, 0}, {12, -20, 0}};
    ExpectHandsMoved(c, start, d, true, 0.5);
    for (int i = 0; i < 2; ++i) {
        CInstance* hand = Of(GameCode_Get(c, VAR_hand, i));
        EXPECT_NEAR(Pos(hand, BVAR_y), Get(c, VAR_hand_y, i), 1e-4);
        EXPECT_DOUBLE_EQ(Get(hand, VAR_z), Get(c, VAR_hand_z, i));
    }
}

// The free hands' targets, as offsets D from the shoulders (along the side, up
// and forward axes, or as world vectors for the reach): each hand starts on
// its shoulder and moves k of the way in one step.
TEST_F(Characters, FreeHandsSwingRiseReachAndLift)
{
    CInstance* player = Character(OBJ_man, 200, 200);
    CInstance* neighbour = Character(OBJ_buurman, 400, 200);
    CInstance* item = Create(OBJ_obj_moveable, 400, 230); // 30 from the neighbour, at 270 degrees
    struct Case {
        const char* name;
        bool neighbourCase, onGround;
        double hspd, stapTeller, holdUp, handsOut, farAway, playerItem;
        bool alongAxes;
        double d[2][3];
        double k;
    };
    const double s5 = std::sin(5 * M_PI / 180), c5 = std::cos(5 * M_PI / 180);
    const Case cases[] = {
        // On the ground at speed 2 after friction (w = 26.4): at the start of a step one hand behind, one ahead.
        {"walking", false, true, 2.5, -2, 0, 0, 0, 0, true, {{-12, -20, -26.4}, {12, -20, 26.4}}, 0.5},
        // Half-way through the step both are level and a little lower.
        {"mid-step", false, true, 2.5, 10.5, 0, 0, 0, 0, true, {{-12, -21.32, 0}, {12, -21.32, 0}}, 0.5},
        // In the air the swing stops: forward by the swing size less 2.
        {"air still", false, false, 0, 0, 0, 0, 0, 0, true, {{-12, -20, -2}, {12, -20, -2}}, 0.5},
        {"air moving", false, false, 2, 0, 0, 0, 0, 0, true, {{-12, -20, 24.4}, {12, -20, 24.4}}, 0.5},
        // Raised: a radius above the shoulders.
        {"hold up", false, false, 0, 0, 1, 0, 0, 0, true, {{-12, 20, -2}, {12, 20, -2}}, 0.5},
        // The player holding its hands out reaches along its facing (angle 0), 44 long, 5 degrees apart.
        {"hands out", false, false, 0, 0, 0, 1, 0, 0, false, {{44 * c5, -44 * s5, -10}, {44 * c5, 44 * s5, -10}}, 0.4},
        // The neighbour reaches towards the player's item (at 270 degrees), no further than it (30).
        {"neighbour reach", true, false, 0, 0, 0, 1, 0, 1, false,
         {{30 * s5, 30 * c5, -12.5}, {-30 * s5, 30 * c5, -12.5}}, 0.4},
        // Far from the player the neighbour lifts its hands: a radius out, one and a half up, half the swing.
        {"far away", true, false, 0, 0, 0, 1, 1, 0, true, {{-25, 37.5, -1}, {25, 37.5, -1}}, 0.4},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CInstance* c = k.neighbourCase ? neighbour : player;
        const double x = Pos(c, BVAR_x);
        Move(c, x, 200, k.onGround ? 40 : 100);
        HeadAbove(c);
        Put(c, VAR_on_ground, k.onGround);
        Put(c, VAR_hspd, k.hspd);
        Put(c, VAR_vspd, 0);
        Put(c, VAR_zspd, 0);
        Put(c, VAR_angle, 0);
        Put(c, VAR_stap_teller, k.stapTeller);
        Put(c, VAR_stap_index, 0);
        Put(c, VAR_hold_up, k.holdUp);
        Put(c, VAR_houd_handen_op, k.handsOut);
        Put(c, VAR_man_ver_weg, k.farAway);
        Put(player, VAR_item, k.playerItem > 0 ? item->id : GAME_NOONE);
        UprightFrame(c);
        double start[2][3];
        for (int i = 0; i < 2; ++i) {
            start[i][0] = Get(c, VAR_schouder_x, i);
            start[i][1] = Get(c, VAR_schouder_y, i);
            start[i][2] = Get(c, VAR_schouder_z, i);
            Put(c, VAR_hand_x, i, start[i][0]);
            Put(c, VAR_hand_y, i, start[i][1]);
            Put(c, VAR_hand_z, i, start[i][2]);
        }
        Event(vls_Object_man_parent_Step_0, c);
        Put(player, VAR_item, GAME_NOONE);
        ExpectHandsMoved(c, start, k.d, k.alongAxes, k.k);
    }
    EXPECT_TRUE(errors.empty()) << errors.back();
}

TEST_F(Characters, FootprintsKeepTheirSizeTenSecondsThenFade)
{
    CInstance* c = Character(OBJ_man, 200, 200);
    Put(c, VAR_on_ground, 1);
    // (radius, age) before the step -> (radius, age) after it.
    const double cases[][4] = {{3.3, 599, 3.3, 600}, {3.3, 600, 3.3 * 0.95, 601}, {0.01, 5, 0.01, 5}, {0, 0, 0, 0}};
    for (int k = 0; k < 4; ++k) {
        Put(c, VAR_voetstap_r, k, cases[k][0]);
        Put(c, VAR_voetstap_t, k, cases[k][1]);
    }
    Event(vls_Object_man_parent_Step_0, c);
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(Get(c, VAR_voetstap_r, k), cases[k][2], 1e-12) << k;
        EXPECT_DOUBLE_EQ(Get(c, VAR_voetstap_t, k), cases[k][3]) << k;
    }
}

// --- Sheep ----------------------------------------------------------------------------------------------

struct SheepLook {
    double radius, loop, bleat;
    std::vector<double> wool;
};

TEST_F(Characters, TheSameSeedAndPlaceGiveTheSameSheep)
{
    auto make = [&](double seed) {
        GameCode_Call(caller, caller, BFN_random_set_seed, seed);
        CInstance* s = Create(OBJ_obj_schaap, 500, 400);
        SheepLook look{Get(s, VAR_radius), Get(s, VAR_loop_timer), Get(s, VAR_beh_timer), {}};
        for (int i = 0; i < 10; ++i)
            for (GameVariable v : {VAR_wol_xoff, VAR_wol_yoff, VAR_wol_zoff, VAR_wol_radius, VAR_wol_t})
                look.wool.push_back(Get(s, v, i));
        GameCode_Call(caller, caller, BFN_instance_destroy, Id(s));
        return look;
    };
    const SheepLook a = make(1234), b = make(1234), c = make(99);
    EXPECT_EQ(a.radius, b.radius);
    EXPECT_EQ(a.loop, b.loop);
    EXPECT_EQ(a.bleat, b.bleat);
    EXPECT_EQ(a.wool, b.wool);
    EXPECT_NE(a.radius, c.radius);
    // The drawn ranges: radius 16..19, idling 2..6 s, bleat 1..9 s, puffs 18..22 along 0..0.48.
    EXPECT_GE(a.radius, 16);
    EXPECT_LT(a.radius, 19);
    EXPECT_GE(a.loop, 2);
    EXPECT_LT(a.loop, 6);
    EXPECT_GE(a.bleat, 60);
    EXPECT_LT(a.bleat, 540);
    for (int i = 0; i < 10; ++i) {
        const double r = a.radius * 0.5;
        EXPECT_NEAR(a.wool[i * 5 + 4], 0.48 * i / 9, 1e-12);
        EXPECT_GE(a.wool[i * 5 + 3], 18);
        EXPECT_LT(a.wool[i * 5 + 3], 22);
        EXPECT_GE(a.wool[i * 5 + 2], -r * 0.5 - 1e-9);
        EXPECT_LE(a.wool[i * 5 + 2], r * 1.5 + 1e-9);
    }
    EXPECT_TRUE(errors.empty()) << errors.back();
}

TEST_F(Characters, ASheepsFeetAndHeadAfterCreation)
{
    CInstance* s = Create(OBJ_obj_schaap, 300, 300);
    CInstance* head = Of(GameCode_Get(s, VAR_hoofd));
    ASSERT_NE(head, nullptr);
    EXPECT_DOUBLE_EQ(Get(s, VAR_ander), head->id);
    EXPECT_STREQ(GameCode_Get(head, VAR_name).Text(), "sheep");
    EXPECT_DOUBLE_EQ(Get(head, VAR_can_be_picked_up), 0);
    std::vector<CInstance*> feet;
    for (int i = 0; i < 4; ++i) {
        CInstance* foot = Of(GameCode_Get(s, VAR_voet, i));
        ASSERT_NE(foot, nullptr);
        feet.push_back(foot);
        EXPECT_DOUBLE_EQ(Get(foot, VAR_index), i);
        EXPECT_DOUBLE_EQ(Get(foot, VAR_parent), s->id);
        EXPECT_DOUBLE_EQ(Pos(foot, BVAR_x), 300);
        EXPECT_DOUBLE_EQ(Get(s, VAR_voet_lerp_t, i), 0);
        EXPECT_DOUBLE_EQ(Get(s, VAR_heup_x, i), 0);
    }
    // Its end step keeps its radius; the collision flags are 0 or 1.
    const double radius = Get(s, VAR_radius);
    Event(vls_Object_obj_schaap_Step_2, s);
    EXPECT_EQ(Get(s, VAR_radius), radius);
    for (GameVariable v : {VAR_hek_collide, VAR_boundary_collide}) {
        const double flag = Get(s, v);
        EXPECT_TRUE(flag == 0 || flag == 1);
    }
    // The feet go with the sheep.
    const int32_t footId = feet[2]->id;
    GameCode_Call(caller, caller, BFN_instance_destroy, Id(s));
    EXPECT_FALSE(GameCode_True(GameCode_Call(caller, caller, BFN_instance_exists, footId)));
}

class SheepAndApple : public Characters {
protected:
    // A loose apple at the sheep's head, with what the sheep reads of it; the
    // head its capsule's length ahead of the body, where the spring rests.
    CInstance* Apple(CInstance* sheep)
    {
        CInstance* head = Of(GameCode_Get(sheep, VAR_hoofd));
        Move(head, Pos(sheep, BVAR_x) + 50, Pos(sheep, BVAR_y), Get(sheep, VAR_z));
        CInstance* apple = Create(OBJ_obj_apple, Pos(head, BVAR_x), Pos(head, BVAR_y));
        Put(apple, VAR_z, Get(head, VAR_z));
        Put(apple, VAR_my_tree_top, GAME_NOONE);
        Put(apple, VAR_pick_up_count, 0);
        return apple;
    }
    static std::string State(CInstance* s) { return GameCode_Get(s, VAR_state).Text(); }
};

TEST_F(SheepAndApple, AShornSheepEatsALooseAppleOnTheSixtyFirstStepAndRegrowsWool)
{
    CInstance* s = Create(OBJ_obj_schaap_no_wol, 300, 300);
    CInstance* sheep = harness.FirstInstanceOf(OBJ_obj_schaap);
    ASSERT_NE(sheep, nullptr);
    EXPECT_DOUBLE_EQ(Get(sheep, VAR_has_wol), 0);
    EXPECT_NE(s, nullptr);
    CInstance* apple = Apple(sheep);
    const int32_t appleId = apple->id;
    Event(vls_Object_obj_schaap_Step_0, sheep);
    EXPECT_EQ(State(sheep), "appel lopen");
    Event(vls_Object_obj_schaap_Step_0, sheep);
    EXPECT_EQ(State(sheep), "appel eten");
    for (int k = 1; k <= 60; ++k) Event(vls_Object_obj_schaap_Step_0, sheep);
    EXPECT_EQ(State(sheep), "appel eten");
    EXPECT_DOUBLE_EQ(Get(sheep, VAR_eet_timer), 60);
    EXPECT_TRUE(GameCode_True(GameCode_Call(caller, caller, BFN_instance_exists, appleId)));
    Event(vls_Object_obj_schaap_Step_0, sheep);
    EXPECT_FALSE(GameCode_True(GameCode_Call(caller, caller, BFN_instance_exists, appleId)));
    EXPECT_EQ(State(sheep), "idle");
    EXPECT_DOUBLE_EQ(Get(sheep, VAR_has_wol), 1);
    const double scale = Get(sheep, VAR_wol_scale);
    Event(vls_Object_obj_schaap_Step_0, sheep);
    EXPECT_NEAR(Get(sheep, VAR_wol_scale), scale + (1.14 - scale) * 0.05, 1e-12);
}

TEST_F(SheepAndApple, ASheepWithWoolAndAPennedSheepIgnoreALooseApple)
{
    CInstance* woolly = Create(OBJ_obj_schaap, 300, 300);
    Apple(woolly);
    CInstance* penned = Create(OBJ_obj_schaap_no_wol, 600, 300);
    CInstance* shorn = nullptr;
    CInstance* self = caller;
    CInstance* other = caller;
    for (GameWith with(self, other, OBJ_obj_schaap); with.Next();)
        if (self != woolly) shorn = self;
    ASSERT_NE(shorn, nullptr);
    ASSERT_NE(penned, nullptr);
    Put(shorn, VAR_chase_if_hekjes_destroyed, 1);
    Apple(shorn);
    for (int k = 0; k < 10; ++k) {
        Event(vls_Object_obj_schaap_Step_0, woolly);
        Event(vls_Object_obj_schaap_Step_0, shorn);
    }
    EXPECT_EQ(State(woolly), "idle");
    EXPECT_EQ(State(shorn), "idle");
}

TEST_F(SheepAndApple, AnIdleSheepSetsOffWithinTwoHundredFiftyOfHomeAndTheFirstPenVisitMovesHome)
{
    CInstance* sheep = Create(OBJ_obj_schaap, 300, 300);
    Apple(sheep); // places the head where the spring rests; the apple lies in a tree
    CInstance* apple = harness.FirstInstanceOf(OBJ_obj_apple);
    Put(apple, VAR_my_tree_top, 1);
    Put(sheep, VAR_loop_timer, 1.0 / 60 * 1.5);
    Event(vls_Object_obj_schaap_Step_0, sheep);
    EXPECT_EQ(State(sheep), "idle");
    Event(vls_Object_obj_schaap_Step_0, sheep);
    EXPECT_EQ(State(sheep), "lopen");
    EXPECT_LE(std::hypot(Get(sheep, VAR_xtarg) - 300, Get(sheep, VAR_ytarg) - 300), 250 + 1e-9);
    // The pen around the sheep: its home moves 60 % of the way to the pen's centre, once.
    Put(world, VAR_sheep_check_x, 400);
    Put(world, VAR_sheep_check_y, 300);
    Put(world, VAR_sheep_check_radius, 200);
    Event(vls_Object_obj_schaap_Step_0, sheep);
    EXPECT_DOUBLE_EQ(Get(sheep, VAR_set_start_pos_in_pen), 1);
    EXPECT_NEAR(Pos(sheep, BVAR_xstart), 360, 1e-4);
    Put(world, VAR_sheep_check_x, 600);
    Event(vls_Object_obj_schaap_Step_0, sheep);
    EXPECT_NEAR(Pos(sheep, BVAR_xstart), 360, 1e-4);
    // In panic the steps are longer and the bleat timer runs down three times as fast.
    Put(sheep, VAR_panic_timer, 3);
    Put(sheep, VAR_beh_timer, 100);
    Event(vls_Object_obj_schaap_Step_0, sheep);
    EXPECT_DOUBLE_EQ(Get(sheep, VAR_stap_snelheid), 45);
    EXPECT_DOUBLE_EQ(Get(sheep, VAR_beh_timer), 97);
    EXPECT_NEAR(Get(sheep, VAR_panic_timer), 3 - 1.0 / 60, 1e-12);
    // A bleat: a new timer of 7 to 15 seconds and a hop of the head.
    CInstance* head = Of(GameCode_Get(sheep, VAR_hoofd));
    Put(sheep, VAR_panic_timer, 0);
    Put(sheep, VAR_beh_timer, 1);
    Put(head, VAR_zspd, 0);
    Event(vls_Object_obj_schaap_Step_0, sheep);
    EXPECT_GE(Get(sheep, VAR_beh_timer), 7 * 60);
    EXPECT_LT(Get(sheep, VAR_beh_timer), 15 * 60);
    EXPECT_GT(Get(head, VAR_zspd), 3);
    EXPECT_TRUE(errors.empty()) << errors.back();
}

TEST_F(SheepAndApple, APennedSheepSurveysItsFencesOnTheSixthStepAndChasesOnceOneIsGone)
{
    CInstance* sheep = Create(OBJ_obj_schaap, 300, 300);
    Put(sheep, VAR_chase_if_hekjes_destroyed, 1);
    // Two fence posts within 200 (segment midpoint), one chain far away.
    auto post = [&](double x, double y) {
        CInstance* p = Create(OBJ_obj_hek, x, y);
        Put(p, VAR_next, GAME_NOONE);
        return p;
    };
    CInstance* a = post(250, 400);
    CInstance* b = post(350, 400);
    CInstance* far1 = post(2000, 2000);
    CInstance* far2 = post(2100, 2000);
    Put(a, VAR_next, b->id);
    Put(far1, VAR_next, far2->id);
    for (int k = 0; k < 5; ++k) Event(vls_Object_obj_schaap_Step_0, sheep);
    EXPECT_DOUBLE_EQ(Get(sheep, VAR_start_hekjes_count), 0);
    Event(vls_Object_obj_schaap_Step_0, sheep);
    ASSERT_DOUBLE_EQ(Get(sheep, VAR_start_hekjes_count), 1);
    EXPECT_DOUBLE_EQ(Get(sheep, VAR_start_hekjes, 0), a->id);
    Put(sheep, VAR_has_wol, 0);
    Apple(sheep);
    Event(vls_Object_obj_schaap_Step_0, sheep);
    EXPECT_EQ(State(sheep), "idle");
    GameCode_Call(caller, caller, BFN_instance_destroy, Id(a));
    Event(vls_Object_obj_schaap_Step_0, sheep);
    EXPECT_EQ(State(sheep), "appel lopen");
    EXPECT_TRUE(errors.empty()) << errors.back();
}

// --- Wool ------------------------------------------------------------------------------------------------------

class WoolOnBeam : public Characters {
protected:
    // A beam from (0, 0, 40) to (200, 0, 40) and a tuft held by the player 50 off it at t along it.
    void Hold(double t)
    {
        if (beam == nullptr) {
            beam = Create(OBJ_obj_balk, 0, 0);
            CInstance* end = Create(OBJ_obj_moveable, 200, 0);
            Put(beam, VAR_ander, end->id);
            Put(beam, VAR_z, 40);
            Put(end, VAR_z, 40);
            Put(beam, VAR_touwen, 0);
            player = Character(OBJ_man, 500, 500);
        }
        wool = Create(OBJ_obj_wol, 200 * t, 50);
        Put(wool, VAR_z, 40);
        Put(player, VAR_item, wool->id);
        Put(wool, VAR_pick_up_count, 1);
        Put(wool, VAR_last_pick_up_count, 1);
        Event(vls_Object_obj_wol_Step_2, wool);
    }
    void LetGo()
    {
        Put(player, VAR_item, GAME_NOONE);
        Put(wool, VAR_pick_up_count, 0);
        Event(vls_Object_obj_wol_Step_2, wool);
    }
    CInstance* beam = nullptr;
    CInstance* player = nullptr;
    CInstance* wool = nullptr;
};

TEST_F(WoolOnBeam, LetGoNearAnEndItFliesThereAndInTheMiddleItStays)
{
    const double cases[][2] = {{0.3, 0.1}, {0.7, 0.9}};
    for (const auto& k : cases) {
        Hold(k[0]);
        EXPECT_DOUBLE_EQ(Get(wool, VAR_target_balk), beam->id);
        EXPECT_DOUBLE_EQ(Get(wool, VAR_target_balk_t), k[1]);
        const int32_t id = wool->id;
        LetGo();
        EXPECT_DOUBLE_EQ(Get(wool, VAR_moving_to_balk), 1);
        EXPECT_DOUBLE_EQ(Get(wool, VAR_is_static), 1);
        for (int f = 0; f < 60 && GameCode_True(GameCode_Call(caller, caller, BFN_instance_exists, id)); ++f) {
            const double before = std::hypot(Pos(wool, BVAR_x) - 200 * k[1], Pos(wool, BVAR_y));
            Event(vls_Object_obj_wol_Step_2, wool);
            if (GameCode_True(GameCode_Call(caller, caller, BFN_instance_exists, id)))
                EXPECT_NEAR(std::hypot(Pos(wool, BVAR_x) - 200 * k[1], Pos(wool, BVAR_y)), before * 0.8, 1e-4);
        }
        EXPECT_FALSE(GameCode_True(GameCode_Call(caller, caller, BFN_instance_exists, id))) << k[0];
    }
    Hold(0.5);
    EXPECT_TRUE(GameCode_Equal(GameCode_Get(wool, VAR_target_balk), GValue(GAME_NOONE)));
    LetGo();
    EXPECT_DOUBLE_EQ(Get(wool, VAR_moving_to_balk), 0);
    EXPECT_TRUE(errors.empty()) << errors.back();
}

TEST_F(WoolOnBeam, ARopeNearAnEndTakesNoMoreWoolThere)
{
    Hold(0.3);
    Put(beam, VAR_touwen, 1);
    Put(beam, VAR_touw_t, 0, 0.25);
    Event(vls_Object_obj_wol_Step_2, wool);
    EXPECT_TRUE(GameCode_Equal(GameCode_Get(wool, VAR_target_balk), GValue(GAME_NOONE)));
    GameCode_SetBuiltin(wool, BVAR_x, GValue(140));
    Event(vls_Object_obj_wol_Step_2, wool);
    EXPECT_DOUBLE_EQ(Get(wool, VAR_target_balk_t), 0.9);
}

// --- Talk box, bubble, ant ----------------------------------------------------------------------------------

TEST_F(Characters, ATalkBoxTypesOneCharacterAFrameWithAClick)
{
    CInstance* c = Character(OBJ_man, 200, 200);
    CInstance* box = Of(GameCode_Get(c, VAR_my_talkie));
    ASSERT_NE(box, nullptr);
    const std::string text = "attach";
    GameCode_Set(box, VAR_text, GValue(text.c_str()));
    // The voice ids the engine hands out (on the silent output) count the sounds played in between.
    HostAudio_SetBackend(Host::AudioBackend::Null);
    ASSERT_TRUE(SoundSystem_Prepare());
    struct Quit {
        ~Quit()
        {
            SoundSystem_Quit();
            HostAudio_SetBackend(Host::AudioBackend::SDL);
        }
    } quit;
    auto probe = [&] { return GameCode_Call(caller, caller, BFN_audio_play_sound, int(SND_snd_letterAppear0), 1, 0).Real(); };
    const double before = probe();
    ASSERT_GE(before, 0) << "the sound engine gives no voice ids here";
    const int n = int(text.size());
    for (int frame = 1; frame <= n; ++frame) {
        Put(box, VAR_talking, 1);
        Event(vls_Object_talkie_Draw_73, box);
        EXPECT_DOUBLE_EQ(Get(box, VAR_t), frame + 1) << frame;
    }
    const double after = probe();
    EXPECT_EQ(after - before - 1, n) << "one click per typed frame";
    // Complete: no more typing or clicks.
    Put(box, VAR_talking, 1);
    Event(vls_Object_talkie_Draw_73, box);
    EXPECT_DOUBLE_EQ(Get(box, VAR_t), n + 1);
    EXPECT_EQ(probe() - after, 1);
    // A new target restarts the typing; not talking empties the text.
    CInstance* other = Character(OBJ_buurman, 300, 200);
    Put(box, VAR_target, other->id);
    Put(box, VAR_talking, 1);
    Event(vls_Object_talkie_Draw_73, box);
    EXPECT_DOUBLE_EQ(Get(box, VAR_t), 2);
    Put(box, VAR_talking, 0);
    Event(vls_Object_talkie_Draw_73, box);
    EXPECT_STREQ(GameCode_Get(box, VAR_text).Text(), "");
    EXPECT_DOUBLE_EQ(Get(box, VAR_t), 0);
    EXPECT_TRUE(errors.empty()) << errors.back();
}

TEST_F(Characters, ATalkBoxLosesAGoneTargetAndHangsOffScreenForAHeadlessCapsule)
{
    CInstance* c = Character(OBJ_man, 200, 200);
    CInstance* box = Of(GameCode_Get(c, VAR_my_talkie));
    CInstance* end = nullptr;
    CInstance* rod = Beam(100, 300, 200, 50, 4, end);
    GameCode_Set(box, VAR_text, GValue("attach rope"));
    Put(box, VAR_target, rod->id);
    Put(box, VAR_talking, 1);
    Event(vls_Object_talkie_Draw_73, box);
    EXPECT_DOUBLE_EQ(Get(box, VAR_t), 2);
    // Its other end gone: the box hangs off screen for the frame.
    GameCode_Call(caller, caller, BFN_instance_destroy, Id(end));
    Put(box, VAR_talking, 1);
    Event(vls_Object_talkie_Draw_73, box);
    EXPECT_DOUBLE_EQ(Get(box, VAR_res_screen_x), -1000);
    EXPECT_DOUBLE_EQ(Get(box, VAR_res_screen_y), -1000);
    // The target gone: noone, and the box keeps its text and typing position.
    const double t = Get(box, VAR_t);
    GameCode_Call(caller, caller, BFN_instance_destroy, Id(rod));
    Put(box, VAR_talking, 0);
    Event(vls_Object_talkie_Draw_73, box);
    EXPECT_TRUE(GameCode_Equal(GameCode_Get(box, VAR_target), GValue(GAME_NOONE)));
    EXPECT_STREQ(GameCode_Get(box, VAR_text).Text(), "attach rope");
    EXPECT_DOUBLE_EQ(Get(box, VAR_t), t);
    EXPECT_TRUE(errors.empty()) << errors.back();
}

TEST_F(Characters, ABubbleShowsWhileItsTimerRuns)
{
    CInstance* bubble = Create(OBJ_bubble, 50, 50);
    EXPECT_DOUBLE_EQ(Get(bubble, VAR_yscale), 0);
    Put(bubble, VAR_visible_timer, 720);
    int visible = 0;
    for (int k = 0; k < 800; ++k) {
        Event(vls_Object_bubble_Step_0, bubble);
        visible += Get(bubble, VAR_is_visible) > 0.5;
    }
    EXPECT_EQ(visible, 719);
    EXPECT_DOUBLE_EQ(Get(bubble, VAR_visible_timer), 0);
    EXPECT_DOUBLE_EQ(Get(bubble, VAR_target_yscale), 0);
}

TEST_F(Characters, AnAntInViewRunsAndOneOutOfViewEnds)
{
    CInstance* ant = Create(OBJ_obj_ant, 400, 300);
    Event(vls_Object_obj_ant_Step_0, ant);
    EXPECT_DOUBLE_EQ(Pos(ant, BVAR_x), 400);
    EXPECT_DOUBLE_EQ(Pos(ant, BVAR_y), 300);
    const double speed = std::hypot(Get(ant, VAR_hspd), Get(ant, VAR_vspd));
    EXPECT_GE(speed, 5);
    EXPECT_LE(speed, 8);
    EXPECT_GE(Get(ant, VAR_move_dir_time), 6);
    EXPECT_LE(Get(ant, VAR_move_dir_time), 60);
    Event(vls_Object_obj_ant_Step_0, ant);
    // Positions are kept in single precision.
    EXPECT_NEAR(std::hypot(Pos(ant, BVAR_x) - 400, Pos(ant, BVAR_y) - 300), speed, 1e-4);
    const int32_t inView = ant->id;
    CInstance* away = Create(OBJ_obj_ant, 5000, 5000);
    const int32_t outOfView = away->id;
    Event(vls_Object_obj_ant_Step_0, away);
    EXPECT_FALSE(GameCode_True(GameCode_Call(caller, caller, BFN_instance_exists, outOfView)));
    EXPECT_TRUE(GameCode_True(GameCode_Call(caller, caller, BFN_instance_exists, inView)));
    EXPECT_TRUE(errors.empty()) << errors.back();
}

} // namespace
