// The vehicles and toys through the game's own container: the go-kart (its
// creation, sag and drag on missing tyres, the wheels' sideways grip, the
// steering, the drive sound's targets, the wheel depths and its drawing's
// points), the wheels, the tyre in its three modes, the cart, the balloon, the
// football and field and the car, created with instance_create as the game
// creates them; events called one by one for the worked values and the room's
// own frames for the behaviours that span steps.
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "Files/Event/Event_Class.h"
#include "Files/Event/Event_Perform.h"
#include "GameFixture.h"
#include "game/Game_Character.h"
#include "game/Game_Kart.h"

namespace {

// Each test starts with a running room and can drive an instance in two ways: Event performs a
// single event on it, so worked values see nothing but that event, while Frames runs whole steps
// of the room. Script errors gather in errors, which the tests check at their end.
class Toys : public GameFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes up first and the room second, because the lines below need the
        // room's camera. ASSERT_NO_FATAL_FAILURE leaves SetUp at once if the room does not start,
        // so camera is not touched then.
        GameFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(StartRoom());
        Put(camera, VAR_menu, 0);
        Put(camera, VAR_escape_menu, 0);
        // Near the room's camera, so that the world's culling keeps what the tests make.
        cx = Pos(camera, BVAR_x);
        cy = Pos(camera, BVAR_y);
    }
    void TearDown() override
    {
        // The reverse of SetUp: the room is ended while the base fixture it was started on still
        // stands.
        harness.End();
        GameFixture::TearDown();
    }
    bool Exists(int32_t id) { return GameCode_True(GameCode_Call(caller, caller, BFN_instance_exists, id)); }
    // Performs one event of the instance's object as the dispatch does, so that
    // event_inherited reaches the parent's event.
    void Event(CInstance* self, int type, int number)
    {
        // A stopped script arrives here as an exception. It is turned into a failure through
        // StoppedFailure, so it does not unwind out of the test body.
        try {
            PerformEventGuarded(self, self, self->objectIndex, type, number);
        } catch (const ScriptStopped&) {
            StoppedFailure();
        }
    }
    // A go-kart at (x, y) lying level on the ground with its front end 65 along
    // +x, at rest, its wheels' tyres as given.
    CInstance* Kart(double x, double y, std::vector<int> tyres = {0, 0, 0, 0})
    {
        // Wheels 0 and 1 belong to the back end, which is the kart instance itself, and 2 and 3 to
        // the front end, a second instance named by ander. The even wheels lie on the side of
        // smaller y when the kart faces +x. The tyres list needs four entries in that order.
        CInstance* kart = Create(OBJ_obj_skelter, x, y);
        CInstance* front = Of(GameCode_Get(kart, VAR_ander));
        Put(kart, VAR_set_ander_pos, 0);
        Move(kart, x, y, 18);
        Move(front, x + 65, y, 18);
        // No frame has run yet, so the kart's alarm is performed by hand. It has to follow the two
        // Moves, since it turns the kart to face its front end, and it also gives the front end
        // the back end's radius.
        Event(kart, ev_alarm, 0);
        // The heights are written after the alarm, so that both ends start at 18 above a ground of
        // 0 whatever the alarm leaves there.
        for (CInstance* end : {kart, front}) {
            Put(end, VAR_z, 18);
            Put(end, VAR_ground_z, 0);
        }
        for (int i = 0; i < 4; ++i) Put(Wheel(kart, i), VAR_attached, tyres[i]);
        return kart;
    }
    static CInstance* Wheel(CInstance* vehicle, int i) { return Of(GameCode_Get(vehicle, VAR_wiel, i)); }
    // The remainder brings the difference into -180 to 180, so angles on either side of the wrap
    // compare correctly: 5 against 350 is -345, which becomes 15.
    static double AngleDifference(double a, double b) { return std::remainder(a - b, 360.0); }

    double cx = 0, cy = 0;
};

// --- Go-kart ---------------------------------------------------------------------------------------

TEST_F(Toys, TheKartStartsWithFourWheelsWithoutTyresAndItsSettingsOnBothEnds)
{
    // Made with Create and not with Kart, so the values below are those of the Create event alone,
    // before an alarm or step has changed them.
    CInstance* kart = Create(OBJ_obj_skelter, 300, 200);
    ASSERT_NE(kart, nullptr);
    CInstance* front = Of(GameCode_Get(kart, VAR_ander));
    ASSERT_NE(front, nullptr);
    const std::pair<GameVariable, double> values[] = {
        {VAR_radius, 18},      {VAR_back_r, 20},          {VAR_front_r, 15},      {VAR_craftable, 1},
        {VAR_angle, 0},        {VAR_rij_angle, 0},        {VAR_rij_angle_targ, 0}, {VAR_collide_only_with_statics, 0},
        {VAR_real_speed, 0},   {VAR_capsule_collide_cylinders, 1}, {VAR_wiel_radius, 18}, {VAR_trapper_rot, 0},
        {VAR_drive_vol, 0},    {VAR_target_drive_vol, 0}, {VAR_drive_sound, -4},  {VAR_drive_pitch, 0},
        {VAR_target_drive_pitch, 0}};
    // The streamed v is the number of the variable, which tells the failing row apart.
    for (const auto& [v, value] : values) EXPECT_DOUBLE_EQ(Get(kart, v), value) << v;
    for (CInstance* end : {kart, front}) {
        EXPECT_DOUBLE_EQ(Get(end, VAR_mass), 100);
        EXPECT_DOUBLE_EQ(Get(end, VAR_sta_z_offset), -40);
        EXPECT_DOUBLE_EQ(Get(end, VAR_length), 65);
        EXPECT_DOUBLE_EQ(Get(end, VAR_til_samen), 0);
        EXPECT_DOUBLE_EQ(Get(end, VAR_ground_friction), 1);
        EXPECT_EQ(Text(end, VAR_name), "skelter");
    }
    // Still the front end's own 15, because the alarm that copies the back end's 18 has not run
    // here.
    EXPECT_DOUBLE_EQ(Get(front, VAR_radius), 15);
    for (int i = 0; i < 4; ++i) {
        CInstance* wheel = Wheel(kart, i);
        ASSERT_NE(wheel, nullptr);
        EXPECT_EQ(wheel->objectIndex, OBJ_obj_skelter_wiel);
        EXPECT_DOUBLE_EQ(Get(wheel, VAR_index), i);
        EXPECT_DOUBLE_EQ(Get(wheel, VAR_parent), kart->id);
        EXPECT_DOUBLE_EQ(Get(wheel, VAR_attached), 0);
        EXPECT_DOUBLE_EQ(Get(wheel, VAR_craftable), 1);
        EXPECT_DOUBLE_EQ(Get(wheel, VAR_is_static), 1);
        EXPECT_DOUBLE_EQ(Get(wheel, VAR_is_item), 0);
        // Until the first Draw works out the hubs, all four wheel points stand at the kart's own
        // position.
        EXPECT_DOUBLE_EQ(Get(kart, VAR_wiel_x, i), 300);
        EXPECT_DOUBLE_EQ(Get(kart, VAR_wiel_y, i), 200);
        EXPECT_DOUBLE_EQ(Get(kart, VAR_wiel_z, i), Get(kart, VAR_z));
    }
    EXPECT_TRUE(errors.empty()) << errors.back();
}

// With the kart level at rest length (k = 0.99: both ends keep (1 + k) / 2)
// and on the ground, an end keeps 20 %, 60 % or all of its sideways speed with
// two, one or no tyres, on top of the drag of 0.9 per missing tyre; the speed
// along the rolling direction keeps only the drag.
TEST_F(Toys, AKartEndKeepsTwentySixtyOrAllOfItsSidewaysSpeedWithTwoOneOrNoTyres)
{
    // The tyres {1, 0, 1, 0} mount one wheel at each end, so both ends miss one and get the same
    // grip and drag. With none mounted the drag applies twice: 0.9 x 0.9 = 0.81.
    const struct {
        std::vector<int> tyres;
        double grip, drag;
    } rows[] = {{{1, 1, 1, 1}, 0.2, 1}, {{1, 0, 1, 0}, 0.6, 0.9}, {{0, 0, 0, 0}, 1.0, 0.81}};
    double y = 200;
    for (const auto& row : rows) {
        CInstance* kart = Kart(300, y, row.tyres);
        CInstance* front = Of(GameCode_Get(kart, VAR_ander));
        // The karts of earlier rows stay in the room, so each new one is set 150 further on, clear
        // of the last.
        y += 150;
        for (CInstance* end : {kart, front}) {
            Put(end, VAR_hspd, 1);
            Put(end, VAR_vspd, 2);
        }
        Event(kart, ev_step, 0);
        // 0.995 is (1 + 0.99) / 2, the share the spring between the ends leaves. For the second
        // row keep is 0.995 x 0.9 = 0.8955, so hspd goes from 1 to 0.8955 and vspd from 2 to 2 x
        // 0.8955 x 0.6 = 1.0746.
        const double keep = 0.995 * row.drag;
        for (CInstance* end : {kart, front}) {
            EXPECT_NEAR(Get(end, VAR_hspd), 1 * keep, 1e-5) << row.grip;
            EXPECT_NEAR(Get(end, VAR_vspd), 2 * keep * row.grip, 1e-5) << row.grip;
            EXPECT_DOUBLE_EQ(Get(end, VAR_on_ground), 1);
        }
        // The kart faces +x, so its real speed is the hspd that is left, without the sideways
        // part. The crank turns two degrees for each unit of that speed: from 0 to 1.99 in the
        // first row.
        EXPECT_NEAR(Get(kart, VAR_real_speed), keep, 1e-5);
        EXPECT_NEAR(Get(kart, VAR_trapper_rot), 2 * keep, 1e-5);
        // An end sinks by half its radius per missing tyre.
        const double missing = 2 - row.tyres[0] - row.tyres[1];
        EXPECT_DOUBLE_EQ(Get(kart, VAR_ground_z), -9 * missing);
        // The front end's radius is the back end's 18 once the alarm has run.
        EXPECT_DOUBLE_EQ(Get(front, VAR_ground_z), -9 * missing);
    }
    EXPECT_TRUE(errors.empty()) << errors.back();
}

TEST_F(Toys, MountingAllFourTyresEndsTheSagAndEveryWheelIsDrawnAtItsHub)
{
    CInstance* kart = Kart(300, 200);
    // What the four "fix wheel" crafts leave on the wheels.
    for (int i = 0; i < 4; ++i) {
        Put(Wheel(kart, i), VAR_destroy_on_craft, 0);
        Put(Wheel(kart, i), VAR_attached, 1);
    }
    Event(kart, ev_step, 0);
    CInstance* front = Of(GameCode_Get(kart, VAR_ander));
    EXPECT_DOUBLE_EQ(Get(kart, VAR_ground_z), 0);
    EXPECT_DOUBLE_EQ(Get(front, VAR_ground_z), 0);
    // The kart is drawn before its wheels because its Draw works out the hub points and each
    // wheel's Draw then moves the wheel to its own. In the other order the wheels would take the
    // points of an earlier drawing.
    Event(kart, ev_draw, 0);
    // The hubs 28 (back) and 23 (front) from the middle line, never lower than the wheel radius.
    const double hubs[4][2] = {{300, 172}, {300, 228}, {365, 177}, {365, 223}};
    for (int i = 0; i < 4; ++i) {
        CInstance* wheel = Wheel(kart, i);
        Event(wheel, ev_draw, 0);
        EXPECT_NEAR(Pos(wheel, BVAR_x), hubs[i][0], 1e-4) << i;
        EXPECT_NEAR(Pos(wheel, BVAR_y), hubs[i][1], 1e-4) << i;
        // The frame's height and the wheel radius are both 18 here, so the lower limit and the
        // frame give the same value.
        EXPECT_DOUBLE_EQ(Get(wheel, VAR_z), 18) << i;
        EXPECT_TRUE(GameCode_True(GameCode_Get(wheel, VAR_attached)));
    }
    EXPECT_TRUE(errors.empty()) << errors.back();
}

// In the room's frames: a kart without tyres settles a radius lower than one
// with all four, and only the one with tyres keeps its wheels' hubs above its frame.
TEST_F(Toys, WithoutTyresTheKartSettlesARadiusLowerThanWithAllFour)
{
    CInstance* bare = Create(OBJ_obj_skelter, cx - 100, cy + 60);
    CInstance* shod = Create(OBJ_obj_skelter, cx + 100, cy + 60);
    // The front end and the wheels are instances of their own, each with its own culling flag, so
    // switching it off on the kart alone would leave the rest to the camera's culling.
    for (CInstance* kart : {bare, shod}) {
        Put(kart, VAR_should_cull, 0);
        Put(Of(GameCode_Get(kart, VAR_ander)), VAR_should_cull, 0);
        for (int i = 0; i < 4; ++i) Put(Wheel(kart, i), VAR_should_cull, 0);
    }
    for (int i = 0; i < 4; ++i) Put(Wheel(shod, i), VAR_attached, 1);
    // The ground level is compared exactly afterwards, but the height only approaches its resting
    // value, hence the many frames and the tolerance of 0.5.
    Frames(120);
    for (CInstance* end : {shod, Of(GameCode_Get(shod, VAR_ander))}) {
        EXPECT_DOUBLE_EQ(Get(end, VAR_ground_z), 0);
        EXPECT_NEAR(Get(end, VAR_z), 18, 0.5);
    }
    for (CInstance* end : {bare, Of(GameCode_Get(bare, VAR_ander))}) {
        // Two missing tyres lower the ground by 2 x 9 = 18, and an end of radius 18 rests with its
        // centre at -18 + 18 = 0.
        EXPECT_DOUBLE_EQ(Get(end, VAR_ground_z), -18);
        EXPECT_NEAR(Get(end, VAR_z), 0, 0.5);
    }
    // The hubs of the sunken kart stay at the wheel radius, the others at the frame's height.
    for (int i = 0; i < 4; ++i) {
        // The comparisons act as factors of 1 or 0: wheels 0 and 1 are held to the back end's
        // height, wheels 2 and 3 to the front end's.
        EXPECT_NEAR(Get(Wheel(shod, i), VAR_z), Get(shod, VAR_z) * (i < 2) +
                                                    Get(Of(GameCode_Get(shod, VAR_ander)), VAR_z) * (i >= 2), 1e-9)
            << i;
        EXPECT_DOUBLE_EQ(Get(Wheel(bare, i), VAR_z), 18) << i;
    }
    EXPECT_TRUE(errors.empty()) << errors.back();
}

TEST_F(Toys, AWheelWithoutTyreOrWithoutItsVehicleDrawsNothingAndOnlyTheFirstFollowsTheHub)
{
    CInstance* kart = Kart(300, 200);
    Event(kart, ev_draw, 0);
    CInstance* wheel = Wheel(kart, 2);
    // The draw colour is shared by everything that draws, so it is kept here and put back at the
    // end. The odd colour set next works as a probe: only a wheel that really draws replaces it.
    const int before = GameCode_Call(caller, caller, BFN_draw_get_colour).Int32();
    GameCode_Call(caller, caller, BFN_draw_set_colour, 0x123456);
    Event(wheel, ev_draw, 0);
    // Not drawn: the colour is left as it was, yet the wheel stands at its hub.
    EXPECT_EQ(GameCode_Call(caller, caller, BFN_draw_get_colour).Int32(), 0x123456);
    EXPECT_NEAR(Pos(wheel, BVAR_x), 365, 1e-4);
    EXPECT_NEAR(Pos(wheel, BVAR_y), 177, 1e-4);
    // A drawn wheel leaves white.
    Put(wheel, VAR_attached, 1);
    Event(wheel, ev_draw, 0);
    EXPECT_EQ(GameCode_Call(caller, caller, BFN_draw_get_colour).Int32(), 0xFFFFFF);
    // Its vehicle gone: nothing moves.
    Put(wheel, VAR_parent, GAME_NOONE);
    // A place far from the hub at (365, 177), so that a wheel still following its vehicle would
    // show up as moved.
    Move(wheel, 1, 2, 3);
    Event(wheel, ev_draw, 0);
    EXPECT_DOUBLE_EQ(Pos(wheel, BVAR_x), 1);
    EXPECT_DOUBLE_EQ(Get(wheel, VAR_z), 3);
    GameCode_Call(caller, caller, BFN_draw_set_colour, before);
    EXPECT_TRUE(errors.empty()) << errors.back();
}

TEST_F(Toys, ASteadyMinusFortySteeringRequestHasTurnedTheFrontWheelsThirtySixDegreesAfterTwentyTwoSteps)
{
    CInstance* kart = Create(OBJ_obj_skelter, cx + 100, cy + 100);
    CInstance* front = Of(GameCode_Get(kart, VAR_ander));
    for (CInstance* end : {kart, front}) Put(end, VAR_should_cull, 0);
    // The first frame's alarm sets the kart down facing its front end.
    Frames(1);
    // Read only after the first frame, because the alarm in it decides the heading. The steering
    // angle starts out equal to it.
    const double angle = Get(kart, VAR_angle);
    EXPECT_DOUBLE_EQ(Get(kart, VAR_rij_angle), angle);
    // The request is relative to the kart's heading, not an angle in the room. Each step closes a
    // tenth of the remaining gap: -4 after one step, -7.6 after two, and 40 x (1 - 0.9^22), about
    // 36.06 degrees, after 22.
    Put(kart, VAR_rij_angle_targ, -40);
    for (int step = 1; step <= 22; ++step) {
        Frames(1);
        // The heading is the base of the next comparison, so a kart that turned would spoil the
        // steering values.
        EXPECT_NEAR(Get(kart, VAR_angle), angle, 1e-9) << "the kart stays at rest";
        EXPECT_NEAR(AngleDifference(Get(kart, VAR_rij_angle), angle), -40 * (1 - std::pow(0.9, step)), 1e-4)
            << step;
    }
    EXPECT_NEAR(AngleDifference(Get(kart, VAR_rij_angle), angle), -36, 0.1);
    EXPECT_TRUE(errors.empty()) << errors.back();
}

TEST_F(Toys, TheWheelsOnOneSideAreDrawnBehindTheBodyAndTheSidesSwapWithTheCamera)
{
    // A sign of 1 puts wheels 0 and 2 behind the body and 1 and 3 in front of it, as a greater
    // depth is drawn earlier. The signs follow the cosine of angle plus rotation: 30 + 90 = 120
    // degrees has a negative cosine and gives -1.
    const struct {
        double angle, rotation, sign;
    } rows[] = {{0, 0, 1}, {180, 0, -1}, {0, 180, -1}, {30, 90, -1}};
    for (const auto& row : rows) {
        CInstance* kart = Kart(300, 200, {1, 1, 1, 1});
        CInstance* front = Of(GameCode_Get(kart, VAR_ander));
        // The sine is subtracted because y grows downwards in the room while angles turn
        // counter-clockwise. For 30 degrees the front end comes to about (356.29, 167.5).
        Move(front, 300 + 65 * std::cos(row.angle * M_PI / 180), 200 - 65 * std::sin(row.angle * M_PI / 180), 18);
        Put(camera, VAR_rotation, row.rotation);
        Put(kart, VAR_camera, camera->id);
        Event(kart, ev_step, 0);
        // Read after the step and used as the base, so that the check holds the wheels to the
        // kart's current depth and not to a fixed number.
        const double depth = Pos(kart, BVAR_depth);
        for (int i = 0; i < 4; ++i)
            EXPECT_DOUBLE_EQ(Pos(Wheel(kart, i), BVAR_depth), depth + (i % 2 == 0 ? 4 : -4) * row.sign)
                << row.angle << " " << row.rotation << " wheel " << i;
        // Every row puts its kart on the same spot, so the last one has to go before the next is
        // made.
        Destroy(kart);
    }
    EXPECT_TRUE(errors.empty()) << errors.back();
}

TEST_F(Toys, TheDriveSoundAimsAtSilenceWithoutTheRiderAndAtMostPointZeroSixSixWithHim)
{
    CInstance* kart = Kart(300, 200, {1, 1, 1, 1});
    CInstance* front = Of(GameCode_Get(kart, VAR_ander));
    // The room may already hold a player. He is used if so, and one is made well away from the
    // kart if not.
    CInstance* player = harness.FirstInstanceOf(OBJ_man);
    if (player == nullptr) player = Create(OBJ_man, 600, 600);
    ASSERT_NE(player, nullptr);
    // The target is 0.013 for each unit of speed, whichever way the kart rolls: 3 and -3 both give
    // 0.039. At 8 it would be 0.104 and is held at 0.066, while the crawl of 0.05 gives plain
    // silence and not 0.00065.
    const struct {
        bool riding;
        double speed, target;
    } rows[] = {{false, 3, 0}, {true, 3, 0.039}, {true, 8, 0.066}, {true, 0.05, 0}, {true, -3, 0.039}};
    for (const auto& row : rows) {
        Put(player, VAR_staat_op, row.riding ? kart->id : GAME_NOONE);
        for (CInstance* end : {kart, front}) {
            // The step keeps 0.995 of the speed, so dividing by that first leaves exactly the
            // row's speed when the sound target is worked out. All tyres are mounted, so there is
            // no further drag.
            Put(end, VAR_hspd, row.speed / 0.995);
            Put(end, VAR_vspd, 0);
        }
        Event(kart, ev_step, 0);
        EXPECT_NEAR(Get(kart, VAR_target_drive_vol), row.target, 1e-6) << row.speed;
        EXPECT_DOUBLE_EQ(Get(kart, VAR_target_drive_pitch), 1);
    }
    Put(player, VAR_staat_op, GAME_NOONE);
    EXPECT_TRUE(errors.empty()) << errors.back();
}

TEST_F(Toys, TheKartsDrawingPublishesItsPedalSteeringAndWheelPoints)
{
    // The pedals sit 10 from the crank's centre on opposite sides. At 0 degrees the first is 10
    // ahead, at 343.55 + 10 = 353.55, and level with the centre; at 90 it is 10 below, at 23 - 10
    // = 13, and the second 10 above, at 33.
    const struct {
        double rot;
        double pedal0[3], pedal1[3];
    } rows[] = {
        // Crank centre at (343.55, 200, 23); roots 9 to either side across the kart.
        {0, {353.55, 209, 23}, {333.55, 191, 23}},
        {90, {343.55, 209, 13}, {343.55, 191, 33}},
    };
    for (const auto& row : rows) {
        CInstance* kart = Kart(300, 200);
        Put(kart, VAR_trapper_rot, row.rot);
        // The front wheels are turned as well, to show that the pedal and steering points do not
        // move with them.
        Put(kart, VAR_rij_angle, 30);
        Event(kart, ev_draw, 0);
        for (int a = 0; a < 3; ++a) {
            const GameVariable axis[3] = {VAR_trapper_x, VAR_trapper_y, VAR_trapper_z};
            EXPECT_NEAR(Get(kart, axis[a], 0), row.pedal0[a], 1e-4) << row.rot << " axis " << a;
            EXPECT_NEAR(Get(kart, axis[a], 1), row.pedal1[a], 1e-4) << row.rot << " axis " << a;
        }
        // The steering point stands straight above the crank's centre, 43.55 along the kart, which
        // is 0.67 of its length of 65. Its height is 40 above the frame's 18.
        EXPECT_NEAR(Get(kart, VAR_stuur_x), 343.55, 1e-9);
        EXPECT_NEAR(Get(kart, VAR_stuur_y), 200, 1e-9);
        EXPECT_NEAR(Get(kart, VAR_stuur_z), 58, 1e-9);
        Destroy(kart);
    }
    // A sunken frame: the hubs stay at the wheel radius; a tilted one puts the front hubs at the front's height.
    CInstance* kart = Kart(300, 200);
    CInstance* front = Of(GameCode_Get(kart, VAR_ander));
    Put(kart, VAR_z, 9);
    Put(front, VAR_z, 30);
    Event(kart, ev_draw, 0);
    EXPECT_DOUBLE_EQ(Get(kart, VAR_wiel_z, 0), 18);
    EXPECT_DOUBLE_EQ(Get(kart, VAR_wiel_z, 1), 18);
    EXPECT_DOUBLE_EQ(Get(kart, VAR_wiel_z, 2), 30);
    EXPECT_DOUBLE_EQ(Get(kart, VAR_wiel_z, 3), 30);
    EXPECT_TRUE(errors.empty()) << errors.back();
}

// --- Tyre ------------------------------------------------------------------------------------------

TEST_F(Toys, ATyreStartsFreeWithItsSettingsAndTheMarkerBuriesItsOwn)
{
    // The tyre's ground level starts at minus its radius of 16, so a fresh tyre rests with its
    // centre at 0 until a Draw changes that level.
    CInstance* tyre = Create(OBJ_obj_autoband, 300, 200);
    const std::pair<GameVariable, double> values[] = {
        {VAR_radius, 16},   {VAR_draw_radius, 18}, {VAR_hold_radius, 18}, {VAR_dik_r, 5},  {VAR_ground_z, -16},
        {VAR_set_depth, 1}, {VAR_ingegraven, 0},   {VAR_air_friction, 0.97}, {VAR_my_tree, -4}, {VAR_wobble, 0},
        {VAR_wobblerot, 0}, {VAR_start_dropping, 0}, {VAR_drop_timer, 0}, {VAR_do_collision, 0}};
    for (const auto& [v, value] : values) EXPECT_DOUBLE_EQ(Get(tyre, v), value) << v;
    EXPECT_EQ(Text(tyre, VAR_name), "tire");
    EXPECT_EQ(GameCode_Get(tyre, VAR_color_dk).Int32(), 0x2A2F38);
    EXPECT_EQ(GameCode_Get(tyre, VAR_color).Int32(), 0x554D68);
    CInstance* marker = Create(OBJ_obj_autoband_in, 500, 200);
    ASSERT_NE(marker, nullptr);
    // The marker is a different instance from the tyre it makes, so the tyre is looked up by
    // place. The first tyre is 200 away and cannot be mistaken for it.
    const GValue buried = GameCode_Call(caller, caller, BFN_instance_nearest, 500, 200, OBJ_obj_autoband);
    EXPECT_DOUBLE_EQ(GameCode_GetOn(buried, VAR_ingegraven).Real(), 1);
    EXPECT_DOUBLE_EQ(GameCode_GetBuiltinOn(buried, BVAR_x).Real(), 500);
    EXPECT_TRUE(errors.empty()) << errors.back();
}

// A buried tyre pops out when a hole comes strictly within 1.5 x (18 + the hole's radius).
TEST_F(Toys, ABuriedTyrePopsOutOnlyBelowOneAndAHalfTimesTheRadiiFromAHole)
{
    // The limits are 1.5 x (18 + 24) = 63 and 1.5 x (18 + 10) = 42, and a hole exactly at the
    // limit does nothing. The last row shows that an ingegraven of 0.7 does not pop even with a
    // hole only 10 away.
    const struct {
        double holeRadius, distance, buried;
        bool pops;
    } rows[] = {{24, 63, 1, false}, {24, 62.99, 1, true}, {10, 42, 1, false}, {10, 41.9, 1, true},
                {24, 10, 0.7, false}};
    double y = 200;
    for (const auto& row : rows) {
        CInstance* tyre = Create(OBJ_obj_autoband, 300, y);
        Put(tyre, VAR_ingegraven, row.buried);
        Put(tyre, VAR_is_static, 1);
        CInstance* hole = Create(OBJ_obj_gat, 300 + row.distance, y);
        Put(hole, VAR_radius, row.holeRadius);
        Event(tyre, ev_step, 0);
        EXPECT_EQ(Get(tyre, VAR_ingegraven) == 0, row.pops) << row.distance;
        if (row.pops) {
            // The speeds are a push of 3 at 60 degrees to the line towards the hole, turned to the
            // side of growing y: 3 x cos 60 = 1.5 and 3 x sin 60 = 2.598.
            EXPECT_NEAR(Get(tyre, VAR_hspd), 1.5, 1e-6);
            EXPECT_NEAR(Get(tyre, VAR_vspd), 2.598076, 1e-6);
            EXPECT_DOUBLE_EQ(Get(tyre, VAR_zspd), 9);
            EXPECT_DOUBLE_EQ(Get(tyre, VAR_is_static), 0);
            EXPECT_DOUBLE_EQ(Get(tyre, VAR_z), 5);
            EXPECT_DOUBLE_EQ(Get(tyre, VAR_wobble), 5);
        }
        // Both go before the next row, since a hole left behind could also free the tyre of the
        // last check, which needs a room without holes.
        Destroy(tyre);
        Destroy(hole);
        y += 300;
    }
    // No hole at all: it stays buried.
    CInstance* tyre = Create(OBJ_obj_autoband, 300, 200);
    Put(tyre, VAR_ingegraven, 1);
    Event(tyre, ev_step, 0);
    EXPECT_DOUBLE_EQ(Get(tyre, VAR_ingegraven), 1);
    EXPECT_TRUE(errors.empty()) << errors.back();
}

TEST_F(Toys, ADugOutTyreJumpsOutWobblesAndComesToRestEightAboveTheGround)
{
    CInstance* tyre = Create(OBJ_obj_autoband, cx + 60, cy + 40);
    Put(tyre, VAR_should_cull, 0);
    Put(tyre, VAR_ingegraven, 1);
    // The upright height and the static flag are set by the tyre's Draw, so frames have to run
    // before they can be checked.
    Frames(3);
    // Buried: held upright half in the ground.
    EXPECT_DOUBLE_EQ(Get(tyre, VAR_ingegraven), 1);
    EXPECT_DOUBLE_EQ(Get(tyre, VAR_z), -8);
    EXPECT_DOUBLE_EQ(Get(tyre, VAR_is_static), 1);
    // The hole is 40 away with a radius of 20, inside the limit of 1.5 x (18 + 20) = 57, so the
    // next step frees the tyre.
    CInstance* hole = Create(OBJ_obj_gat, cx + 60 + 40, cy + 40);
    Put(hole, VAR_should_cull, 0);
    Put(hole, VAR_radius, 20);
    Put(hole, VAR_is_static, 1);
    Frames(1);
    EXPECT_DOUBLE_EQ(Get(tyre, VAR_ingegraven), 0);
    // The pop sets the height and the wobble to 5. Within the same frame the upward speed lifts
    // the tyre above that and the Draw already takes 3 % off the wobble.
    EXPECT_GT(Get(tyre, VAR_z), 5);
    EXPECT_LT(Get(tyre, VAR_wobble), 5);
    // It flies off, lands and, keeping the buried ground level, rests with its centre at 8.
    Frames(200);
    EXPECT_DOUBLE_EQ(Get(tyre, VAR_ingegraven), 0);
    EXPECT_DOUBLE_EQ(Get(tyre, VAR_craftable), 1);
    EXPECT_DOUBLE_EQ(Get(tyre, VAR_ground_z), -8);
    // The ground level stays at -8 from the buried mode, and the radius of 16 puts the resting
    // centre at -8 + 16 = 8.
    EXPECT_NEAR(Get(tyre, VAR_z), 8, 0.5);
    EXPECT_GT(Pos(tyre, BVAR_x), cx + 60);
    EXPECT_TRUE(errors.empty()) << errors.back();
}

TEST_F(Toys, TheDrawSetsEachModesFlags)
{
    CInstance* tyre = Create(OBJ_obj_autoband, 300, 200);
    Put(tyre, VAR_ingegraven, 1);
    Event(tyre, ev_draw, 0);
    const std::pair<GameVariable, double> buried[] = {{VAR_is_static, 1}, {VAR_sleep_item, 1}, {VAR_craftable, 0},
                                                      {VAR_ground_z, -8}, {VAR_z, -8},         {VAR_hold_radius, 9}};
    for (const auto& [v, value] : buried) EXPECT_DOUBLE_EQ(Get(tyre, v), value) << v;
    // Counted after the buried drawing and before the free one, so that the difference below comes
    // from the free tyre alone.
    const double shadows = GameCode_Get(world, VAR_shadow_balls).Real();
    Put(tyre, VAR_ingegraven, 0);
    Event(tyre, ev_draw, 0);
    const std::pair<GameVariable, double> free[] = {{VAR_is_static, 0}, {VAR_sleep_item, 0}, {VAR_craftable, 1},
                                                    {VAR_ground_z, -8}, {VAR_hold_radius, 18}};
    for (const auto& [v, value] : free) EXPECT_DOUBLE_EQ(Get(tyre, v), value) << v;
    // Only the free tyre casts a shadow.
    EXPECT_DOUBLE_EQ(GameCode_Get(world, VAR_shadow_balls).Real(), shadows + 1);
    // The wobble decays by 3 % a frame, twice that while buried.
    Put(tyre, VAR_wobble, 5);
    Event(tyre, ev_draw, 0);
    EXPECT_NEAR(Get(tyre, VAR_wobble), 5 * 0.97, 1e-12);
    Put(tyre, VAR_ingegraven, 1);
    Event(tyre, ev_draw, 0);
    EXPECT_NEAR(Get(tyre, VAR_wobble), 5 * 0.97 * 0.97 * 0.97, 1e-12);
    EXPECT_TRUE(errors.empty()) << errors.back();
}

class HangingTyre : public Toys {
protected:
    // A stand-in tree at (300, 200) with its crown 100 above it, and a tyre hanging from it.
    void MakeTree()
    {
        tree = Create(OBJ_obj_tree, 300, 200);
        Put(tree, VAR_z, 0);
        CInstance* top = Create(OBJ_obj_tree_top, 310, 200);
        Put(top, VAR_z, 100);
        // The tree's crown is swapped for one at a known place, 10 to the side of the trunk, so
        // that the point where the tyre hangs can be worked out by hand.
        ReplaceCrown(tree, top);
        tyre = Create(OBJ_obj_autoband, 300, 200);
        Put(tyre, VAR_my_tree, tree->id);
    }
    CInstance* tree = nullptr;
    CInstance* tyre = nullptr;
};

TEST_F(HangingTyre, AGrabbedTyreStaysPinnedSixtyStepsThenDrops)
{
    MakeTree();
    Event(tyre, ev_step, 0);
    // Measured from the crown at (310, 200) and height 100, the tyre hangs 1 to the right, 20 up
    // the screen and 10 higher.
    EXPECT_NEAR(Pos(tyre, BVAR_x), 311, 1e-9);
    EXPECT_NEAR(Pos(tyre, BVAR_y), 180, 1e-9);
    EXPECT_NEAR(Get(tyre, VAR_z), 110, 1e-9);
    Put(tyre, VAR_pick_up_count, 1);
    // The timer counts the steps since the grab. The tyre is still pinned when it reaches 60, and
    // the step after the loop, the sixty-first, lets go.
    for (int step = 1; step <= 60; ++step) {
        Event(tyre, ev_step, 0);
        ASSERT_DOUBLE_EQ(Get(tyre, VAR_my_tree), tree->id) << step;
    }
    EXPECT_DOUBLE_EQ(Get(tyre, VAR_drop_timer), 60);
    Event(tyre, ev_step, 0);
    EXPECT_DOUBLE_EQ(Get(tyre, VAR_my_tree), GAME_NOONE);
    // Together the two values are a speed of 2 at 5 degrees from +x towards growing y: 2 x cos 5 =
    // 1.992 and 2 x sin 5 = 0.174.
    EXPECT_NEAR(Get(tyre, VAR_hspd), 1.992389, 1e-6);
    EXPECT_NEAR(Get(tyre, VAR_vspd), 0.174311, 1e-6);
    EXPECT_DOUBLE_EQ(Get(tyre, VAR_zspd), 4);
    EXPECT_DOUBLE_EQ(Get(tyre, VAR_wobble), 5);
    EXPECT_TRUE(errors.empty()) << errors.back();
}

TEST_F(HangingTyre, AFelledTreeDropsItsTyreAtOnceAndTheSpawnerHangsOneOnTheNearestTree)
{
    MakeTree();
    Event(tyre, ev_step, 0);
    // The tyre still holds the id of a tree that is gone. Its next step has to notice that and let
    // go without the grab or the sixty steps of waiting.
    Destroy(tree);
    Event(tyre, ev_step, 0);
    EXPECT_DOUBLE_EQ(Get(tyre, VAR_my_tree), GAME_NOONE);
    EXPECT_DOUBLE_EQ(Get(tyre, VAR_zspd), 4);
    // The spawner.
    CInstance* near = Create(OBJ_obj_tree, cx, cy);
    Create(OBJ_obj_autoband_boom, cx + 5, cy);
    const GValue hung = GameCode_Call(caller, caller, BFN_instance_nearest, cx + 5, cy, OBJ_obj_autoband);
    EXPECT_DOUBLE_EQ(GameCode_GetOn(hung, VAR_my_tree).Real(), near->id);
    EXPECT_TRUE(errors.empty()) << errors.back();
}

// --- Cart ------------------------------------------------------------------------------------------

TEST_F(Toys, ACartStartsWithTwoMountedWheelsAndAGripThatAloneCanBePickedUp)
{
    CInstance* cart = Create(OBJ_obj_karretje, 300, 200);
    CInstance* grip = Of(GameCode_Get(cart, VAR_ander));
    const std::pair<GameVariable, double> box[] = {
        {VAR_length, 65},       {VAR_radius, 22},       {VAR_draw_radius, 20},  {VAR_wiel_radius, 16},
        {VAR_hold_radius, 5},   {VAR_ground_friction, 0.99}, {VAR_sta_radius, 14}, {VAR_sta_z_offset, -18},
        {VAR_air_friction, 1},  {VAR_mass, 50},         {VAR_back_r, 20},       {VAR_attached_to, -4},
        {VAR_til_samen, 0},     {VAR_can_be_picked_up, 0}, {VAR_start_dir, 50}};
    for (const auto& [v, value] : box) EXPECT_DOUBLE_EQ(Get(cart, v), value) << v;
    const std::pair<GameVariable, double> handle[] = {
        {VAR_ground_friction, 0.9}, {VAR_air_friction, 1}, {VAR_jump_met_capsule, 1}, {VAR_mass, 50},
        {VAR_craftable, 1},        {VAR_ground_z, 0},     {VAR_hold_radius, 5},      {VAR_radius, 5},
        {VAR_til_samen, 0}};
    for (const auto& [v, value] : handle) EXPECT_DOUBLE_EQ(Get(grip, v), value) << v;
    for (int i = 0; i < 2; ++i) {
        EXPECT_DOUBLE_EQ(Get(Wheel(cart, i), VAR_attached), 1);
        EXPECT_DOUBLE_EQ(Get(Wheel(cart, i), VAR_index), i);
    }
    EXPECT_TRUE(errors.empty()) << errors.back();
}

TEST_F(Toys, ACartKeepsItsSpeedAlongItsHeadingATenthAcrossAndSlowsWhenItsHandleIsStretched)
{
    // The handle's rest length is 65. Each unit beyond it takes another 0.05 off the speed, down
    // to a half: 70 keeps 0.75, 75 keeps 0.5, and 90 keeps no less.
    const struct {
        double gripDistance, alongKeep;
    } rows[] = {{65, 1}, {70, 0.75}, {75, 0.5}, {90, 0.5}};
    double y = 200;
    for (const auto& row : rows) {
        CInstance* cart = Create(OBJ_obj_karretje, 300, y);
        CInstance* grip = Of(GameCode_Get(cart, VAR_ander));
        Move(cart, 300, y, 22);
        Move(grip, 300 + row.gripDistance, y, 22);
        for (CInstance* end : {cart, grip}) Put(end, VAR_mass, 0);
        Put(cart, VAR_hspd, 2);
        Put(cart, VAR_vspd, 3);
        Event(cart, ev_step, 0);
        EXPECT_NEAR(Get(cart, VAR_angle), 0, 1e-9);
        // The two losses multiply. With the grip at 70, hspd falls from 2 to 1.5, and vspd from 3
        // to a tenth and then to 0.3 x 0.75 = 0.225.
        EXPECT_NEAR(Get(cart, VAR_hspd), 2 * row.alongKeep, 1e-5) << row.gripDistance;
        EXPECT_NEAR(Get(cart, VAR_vspd), 0.3 * row.alongKeep, 1e-5) << row.gripDistance;
        Destroy(cart);
        y += 200;
    }
    EXPECT_TRUE(errors.empty()) << errors.back();
}

TEST_F(Toys, ACartMadeUndergroundRisesFromMinusFiftyToMinusPointFiveEightInTwentySteps)
{
    CInstance* cart = Create(OBJ_obj_karretje, cx + 100, cy + 50);
    CInstance* grip = Of(GameCode_Get(cart, VAR_ander));
    for (CInstance* end : {cart, grip}) {
        Put(end, VAR_should_cull, 0);
        Put(end, VAR_ground_z, -50);
        Put(end, VAR_z, -50);
    }
    for (int step = 1; step <= 20; ++step) {
        Frames(1);
        // Each frame takes a fifth off the depth: -50, -40, -32 and so on, which leaves about
        // -0.576 after twenty.
        EXPECT_NEAR(Get(cart, VAR_ground_z), -50 * std::pow(0.8, step), 1e-9) << step;
        // The box has to ride up with the ground, its centre at least its radius of 22 above it in
        // every frame. The 1e-9 only allows for rounding.
        EXPECT_GE(Get(cart, VAR_z), Get(cart, VAR_ground_z) + 22 - 1e-9) << step;
    }
    EXPECT_GT(Get(cart, VAR_z), -50 + 22);
    EXPECT_NEAR(Get(cart, VAR_ground_z), -0.58, 0.005);
    EXPECT_TRUE(errors.empty()) << errors.back();
}

TEST_F(Toys, AHitchedGripIsSprungToItsKartAndAGoneKartPullsNoMore)
{
    CInstance* cart = Create(OBJ_obj_karretje, 300, 200);
    CInstance* grip = Of(GameCode_Get(cart, VAR_ander));
    CInstance* kart = Kart(300, 500);
    Move(cart, 300, 200, 22);
    Move(grip, 300, 265, 22);
    Move(kart, 300, 295, 22);
    // The kart starts at rest and all heights are 22, so the speeds after the step come from the
    // hitch alone, along y.
    for (GameVariable v : {VAR_hspd, VAR_vspd, VAR_zspd}) Put(kart, v, 0);
    Put(cart, VAR_attached_to, kart->id);
    Event(cart, ev_step, 0);
    // Rest length 0, strength 1: the grip moves two thirds of the gap, the kart one third.
    EXPECT_NEAR(Get(grip, VAR_vspd), 20, 1e-6);
    EXPECT_NEAR(Get(kart, VAR_vspd), -10, 1e-6);
    Destroy(kart);
    // attached_to still names the destroyed kart here. The step has to cope with that, and the
    // check of errors below is what shows it.
    Event(cart, ev_step, 0);
    EXPECT_TRUE(errors.empty()) << errors.back();
}

// --- Balloon ---------------------------------------------------------------------------------------

TEST_F(Toys, ABalloonRisesOnItsTyreComesLooseWhenTheTyreGoesAndIsRemovedAboveEightHundred)
{
    CInstance* balloon = Create(OBJ_obj_ballon, cx, cy + 50);
    ASSERT_NE(balloon, nullptr);
    CInstance* tyre = Of(GameCode_Get(balloon, VAR_attached_to));
    ASSERT_NE(tyre, nullptr);
    EXPECT_DOUBLE_EQ(Pos(tyre, BVAR_x), cx + 50);
    const std::pair<GameVariable, double> values[] = {{VAR_radius, 24}, {VAR_grav, 0},      {VAR_z_targ, 300},
                                                      {VAR_mass, 30},   {VAR_set_depth, 1}, {VAR_do_collision, 0},
                                                      {VAR_touw_z, 24}};
    for (const auto& [v, value] : values) EXPECT_DOUBLE_EQ(Get(balloon, v), value) << v;
    for (CInstance* i : {balloon, tyre}) Put(i, VAR_should_cull, 0);
    // The id is kept apart because the balloon is removed later in this test, after which the
    // pointer must not be used.
    const int32_t id = balloon->id;
    // Tied: it rises from its start at 24 and the string holds it near its tyre.
    Frames(120);
    ASSERT_TRUE(Exists(id));
    EXPECT_GT(Get(balloon, VAR_z), 60);
    const double string = std::hypot(Pos(balloon, BVAR_x) - Pos(tyre, BVAR_x), Pos(balloon, BVAR_y) - Pos(tyre, BVAR_y),
                                     Get(balloon, VAR_z) - Get(tyre, VAR_z));
    EXPECT_LT(string, 60);
    // The string's end is where the tyre was in this step's Step, before its End Step moved it.
    EXPECT_NEAR(Get(balloon, VAR_touw_x), Pos(tyre, BVAR_x), 2);
    EXPECT_NEAR(Get(balloon, VAR_touw_y), Pos(tyre, BVAR_y), 2);
    // The tyre used up: loose in the next step, aiming at 1000.
    Destroy(tyre);
    Frames(1);
    EXPECT_DOUBLE_EQ(Get(balloon, VAR_attached_to), GAME_NOONE);
    EXPECT_DOUBLE_EQ(Get(balloon, VAR_z_targ), 1000);
    // It climbs and is removed in the first Draw above 800.
    double last = Get(balloon, VAR_z);
    int frames = 0;
    // Bounded at 600 frames, so that a balloon that is never removed fails the test and does not
    // hang it. last is read only while the balloon exists, and one that outlives a frame above 800
    // fails at the top of the next round.
    while (Exists(id) && frames < 600) {
        ASSERT_LE(last, 800) << "drawn above 800 and kept";
        Frames(1);
        ++frames;
        if (Exists(id)) last = Get(balloon, VAR_z);
    }
    EXPECT_FALSE(Exists(id));
    EXPECT_TRUE(errors.empty()) << errors.back();
}

TEST_F(Toys, TheBalloonsShadowShrinksFromSevenHundredToEightHundred)
{
    CInstance* balloon = Create(OBJ_obj_ballon, 300, 200);
    // The full shadow is 0.8 of the balloon's radius, 24 x 0.8 = 19.2. From 700 it shrinks evenly:
    // halfway, at 750, it is 9.6, and at 800 it is 0.
    const struct {
        double z, radius;
    } rows[] = {{300, 19.2}, {700, 19.2}, {750, 9.6}, {800, 0}};
    for (const auto& row : rows) {
        Put(balloon, VAR_z, row.z);
        // The count before the drawing is also the index of the entry the drawing adds, which is
        // how the radius is found below.
        const int count = GameCode_Get(world, VAR_shadow_balls).Int32();
        Event(balloon, ev_draw, 0);
        ASSERT_EQ(GameCode_Get(world, VAR_shadow_balls).Int32(), count + 1);
        EXPECT_NEAR(GameCode_Get(world, VAR_shadow_bal_r, count).Real(), row.radius, 1e-9) << row.z;
    }
    // Exactly 800 does not remove the balloon; only a greater height does.
    EXPECT_TRUE(Exists(balloon->id));
    EXPECT_TRUE(errors.empty()) << errors.back();
}

// --- Football, field and car ---------------------------------------------------------------------

TEST_F(Toys, TheFootballAndTheFieldTakeTheirSettingsAndTheFieldFreesItsSurface)
{
    CInstance* ball = Create(OBJ_obj_voetbal, 300, 200);
    EXPECT_DOUBLE_EQ(Get(ball, VAR_radius), 12);
    EXPECT_DOUBLE_EQ(Get(ball, VAR_bounciness), 0.4);
    EXPECT_DOUBLE_EQ(Get(ball, VAR_sta_radius), 24);
    EXPECT_EQ(Text(ball, VAR_name), "soccer ball");
    CInstance* field = Create(OBJ_obj_voetbalveld, 300, 200);
    EXPECT_DOUBLE_EQ(Get(field, VAR_should_cull), 1);
    EXPECT_DOUBLE_EQ(Get(field, VAR_paint_w), 400);
    EXPECT_DOUBLE_EQ(Get(field, VAR_paint_h), 600);
    EXPECT_DOUBLE_EQ(Get(field, VAR_paint_angle), 60);
    // The handle is copied while the field exists, because its variable cannot be read once the
    // field is destroyed.
    const GValue surface = GameCode_Get(field, VAR_paint_surface);
    EXPECT_TRUE(GameCode_True(GameCode_Call(caller, caller, BFN_surface_exists, surface)));
    Destroy(field);
    EXPECT_FALSE(GameCode_True(GameCode_Call(caller, caller, BFN_surface_exists, surface)));
    // A field whose surface was freed already (as the world frees its surfaces) gets none
    // back, and goes without an error.
    CInstance* second = Create(OBJ_obj_voetbalveld, 300, 200);
    const GValue freed = GameCode_Get(second, VAR_paint_surface);
    GameCode_Call(caller, caller, BFN_surface_free, freed);
    Event(second, ev_draw, 0);
    Event(second, ev_draw, 72);
    // The variable is read afresh and not compared through the old handle, so a surface made by
    // either drawing would be noticed.
    EXPECT_FALSE(GameCode_True(GameCode_Call(caller, caller, BFN_surface_exists, GameCode_Get(second, VAR_paint_surface))));
    Destroy(second);
    EXPECT_TRUE(errors.empty()) << errors.back();
}

TEST_F(Toys, TheCarMarksLooseItemsStrictlyWithinOneHundredFortyAndNeverItself)
{
    CInstance* car = Create(OBJ_obj_car, 1000, 1000);
    EXPECT_DOUBLE_EQ(Get(car, VAR_mass), 1000);
    EXPECT_DOUBLE_EQ(Get(car, VAR_is_item), 0);
    // The reach is measured on the ground alone, as the item 500 up is marked. A held item is left
    // out. One of the two item flags is enough, so a sleeping item counts with isItem at 0, but an
    // isItem of 0.5 does not.
    const struct {
        double dx, z, held, isItem, sleep;
        bool marked;
    } rows[] = {{140, 0, 0, 1, 0, false}, {139.9, 0, 0, 1, 0, true}, {50, 500, 0, 1, 0, true},
                {50, 0, 1, 1, 0, false},  {50, 0, 0, 0, 0, false},  {50, 0, 0, 0, 1, true},
                {50, 0, 0, 0.5, 0, false}};
    std::vector<CInstance*> items;
    for (const auto& row : rows) {
        CInstance* item = Create(OBJ_obj_moveable, 1000 + row.dx, 1000);
        Put(item, VAR_z, row.z);
        Put(item, VAR_pick_up_count, row.held);
        Put(item, VAR_is_item, row.isItem);
        Put(item, VAR_sleep_item, row.sleep);
        items.push_back(item);
    }
    Event(car, ev_step, 0);
    // The items were added in the order of the rows, so one index serves both.
    for (size_t k = 0; k < items.size(); ++k)
        EXPECT_DOUBLE_EQ(Get(items[k], VAR_will_be_brought), rows[k].marked ? 1 : 0) << k;
    // The car is at distance 0 from itself and would otherwise be the first thing within reach.
    EXPECT_DOUBLE_EQ(Get(car, VAR_will_be_brought), 0);
    EXPECT_DOUBLE_EQ(Pos(car, BVAR_depth), 1e8);
    // A capsule's other end marks the capsule through bring_parent.
    CInstance* capsule = Create(OBJ_obj_capsule, 5000, 5000);
    CInstance* end = Of(GameCode_Get(capsule, VAR_ander));
    // Only the other end comes within reach, 10 from the car; the capsule itself stays thousands
    // of units away.
    Move(end, 1010, 1000, 0);
    // Cleared beforehand, so that a mark left by an earlier event cannot pass for one made by this
    // step.
    Put(capsule, VAR_will_be_brought, 0);
    Event(car, ev_step, 0);
    EXPECT_DOUBLE_EQ(Get(end, VAR_will_be_brought), 1);
    EXPECT_TRUE(errors.empty()) << errors.back();
}

} // namespace
