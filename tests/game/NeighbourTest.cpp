// The computer-driven neighbour in the running game: the game's own room,
// emptied of its layout, with the real player and neighbour; its step logic
// run whole by the frames or once by a direct call: how far the player is,
// following, "go to item", the cart, the tyre chase, the orchard errand.
#include <set>

#include "NeighbourFixture.h"

VLS_FUNCTION(vls_Object_buurman_Alarm_7);

namespace {

using Neighbour = NeighbourRoom;

TEST_F(Neighbour, ThePlayerIsFarBeyond350AndNearAgainWithin300)
{
    struct Case {
        double distance, before, after;
    };
    const Case cases[] = {{320, 0, 0}, {320, 1, 1}, {351, 0, 1}, {349, 0, 0}, {301, 1, 1}, {299, 1, 0}, {500, 1, 1}};
    for (const Case& c : cases) {
        Move(buurman, 0, 0);
        Move(man, c.distance, 0);
        Put(buurman, VAR_man_ver_weg, c.before);
        Logic();
        EXPECT_EQ(Of(buurman, VAR_man_ver_weg), c.after) << c.distance << " from " << c.before;
    }
}

TEST_F(Neighbour, APauseBlocksTheIdleStagesUntilItHasRunOut)
{
    // Far from the player and not following: the follow decision turns following on once the idle stages run.
    Move(buurman, 0, 0);
    Move(man, 600, 0);
    Put(buurman, VAR_pause_timer, 0.5);
    int steps = 0;
    for (; steps < 40; ++steps) {
        Put(buurman, VAR_volgen, 0);
        Logic();
        if (Of(buurman, VAR_volgen) == 1) break;
    }
    EXPECT_EQ(steps + 1, 30);
    // A negative pause stays and blocks nothing.
    Put(buurman, VAR_pause_timer, -1);
    Put(buurman, VAR_volgen, 0);
    Logic();
    EXPECT_EQ(Of(buurman, VAR_pause_timer), -1);
    EXPECT_EQ(Of(buurman, VAR_volgen), 1);
}

TEST_F(Neighbour, GoToItemPicksTheItemUpWithinReachAndPausesForEightTenths)
{
    Frames(60);
    CInstance* ball = Create(OBJ_obj_ball, X(buurman) + 40, Y(buurman));
    ASSERT_NE(ball, nullptr);
    Move(man, X(buurman) - 60, Y(buurman));
    Put(buurman, VAR_item_targ, ball->id);
    Put(buurman, VAR_next_state, "idle");
    Put(buurman, VAR_state, "go to item");
    Logic();
    EXPECT_EQ(Of(buurman, VAR_item), ball->id);
    EXPECT_EQ(Text(buurman, VAR_state), "idle");
    EXPECT_NEAR(Of(buurman, VAR_pause_timer), 0.8, 1e-12);
    EXPECT_EQ(Of(buurman, VAR_lopen), 0);
    // A target gone ends the walk in idle.
    CInstance* far = Create(OBJ_obj_ball, X(buurman) + 300, Y(buurman));
    Put(buurman, VAR_pause_timer, 0);
    Put(buurman, VAR_item_targ, far->id);
    Put(buurman, VAR_state, "go to item");
    Put(buurman, VAR_next_state, "hold with buur");
    GameCode_Call(world, world, BFN_instance_destroy, GValue(double(far->id)));
    Logic();
    EXPECT_EQ(Text(buurman, VAR_state), "idle");
}

TEST_F(Neighbour, GoToItemWalksToABallTakesItAndWaitsBeforeWalkingOn)
{
    Frames(60);
    CInstance* ball = Create(OBJ_obj_ball, X(buurman) + 250, Y(buurman) + 60);
    ASSERT_NE(ball, nullptr);
    Move(man, X(buurman) + 120, Y(buurman) + 40);
    Put(buurman, VAR_item_targ, ball->id);
    Put(buurman, VAR_next_state, "idle");
    Put(buurman, VAR_state, "go to item");
    Put(buurman, VAR_volgen, 0);
    int steps = 0;
    while (Of(buurman, VAR_item) != ball->id && steps < 600) {
        Frames(1);
        ++steps;
    }
    ASSERT_EQ(Of(buurman, VAR_item), ball->id) << "not taken after " << steps << " steps";
    EXPECT_GT(steps, 20);
    EXPECT_EQ(Text(buurman, VAR_state), "idle");
    // Picked up in the step's go-to stage, after the countdown: 0.8 stays for this step.
    EXPECT_NEAR(Of(buurman, VAR_pause_timer), 0.8, 1e-9);
    Frames(1);
    EXPECT_NEAR(Of(buurman, VAR_pause_timer), 0.8 - 1.0 / 60, 1e-9);
}

TEST_F(Neighbour, TheNeighbourFollowsThePlayerToWithin120)
{
    Frames(30);
    Move(man, X(buurman) + 500, Y(buurman) + 200);
    Frames(30);
    EXPECT_EQ(Of(buurman, VAR_volgen), 1);
    EXPECT_EQ(Of(buurman, VAR_man_ver_weg), 1);
    int steps = 0;
    while (Of(buurman, VAR_volgen) == 1 && steps < 900) {
        Frames(1);
        ++steps;
    }
    ASSERT_EQ(Of(buurman, VAR_volgen), 0) << "still following after " << steps << " steps";
    EXPECT_LT(Distance(buurman, man), 120);
    // It stops there: standing still, at most drifting to a halt.
    Frames(120);
    EXPECT_EQ(Of(buurman, VAR_volgen), 0);
    EXPECT_LT(Distance(buurman, man), 120);
    EXPECT_GT(Distance(buurman, man), 40);
}

TEST_F(Neighbour, AHeldItemWithinReachOfTheHandRaisesTheHands)
{
    struct Case {
        bool capsule, together, tool, giveable, raised;
    };
    const Case cases[] = {{false, false, false, true, true},  {true, true, false, true, false},
                          {true, true, true, true, true},     {false, false, false, false, false}};
    for (const Case& c : cases) {
        Move(buurman, 0, 0);
        Put(buurman, VAR_angle, 0);
        Put(buurman, VAR_z, 20);
        Put(buurman, VAR_state, "idle");
        Put(buurman, VAR_item, GAME_NOONE);
        Put(buurman, VAR_pause_timer, 0);
        // A capsule is a real one, with its other end.
        CInstance* ball = Create(c.capsule ? OBJ_obj_capsule : OBJ_obj_ball, 12, -20);
        Put(ball, VAR_z, 20);
        Put(ball, VAR_is_capsule, c.capsule);
        Put(ball, VAR_til_samen, c.together);
        Put(ball, VAR_is_tool, c.tool);
        Put(ball, VAR_giveable, c.giveable);
        Put(man, VAR_item, ball->id);
        Move(man, 60, 0);
        Logic();
        EXPECT_EQ(Of(buurman, VAR_houd_handen_op), c.raised) << c.capsule << c.together << c.tool << c.giveable;
        if (c.raised) EXPECT_GT(Of(buurman, VAR_angle), 0);
        // Out of reach, the hands stay down.
        Move(ball, 200, 0);
        Logic();
        EXPECT_EQ(Of(buurman, VAR_houd_handen_op), 0);
        Put(man, VAR_item, GAME_NOONE);
        GameCode_Call(world, world, BFN_instance_destroy, GValue(double(ball->id)));
    }
}

TEST_F(Neighbour, StandingInTheCartRidesAndSchedulesTheJumpOutIn24To60Steps)
{
    CInstance* cart = Create(OBJ_obj_karretje, 100, 0);
    CInstance* kart = Create(OBJ_obj_skelter, 200, 0);
    ASSERT_NE(cart, nullptr);
    ASSERT_NE(kart, nullptr);
    Put(cart, VAR_attached_to, kart->id);
    Put(cart, VAR_angle, 30);
    Move(man, 250, 0);
    std::set<int> alarms;
    for (int seed = 1; seed <= 12; ++seed) {
        GameCode_Call(world, world, BFN_random_set_seed, seed);
        Move(buurman, 100, 0);
        Put(buurman, VAR_state, "idle");
        Put(buurman, VAR_maybe_spring_af, 0);
        Put(buurman, VAR_staat_op, cart->id);
        GameCode_SetBuiltin(buurman, BVAR_alarm, 7, GValue(-1));
        // The player drives the go-kart: in the cart, nothing is scheduled.
        Put(man, VAR_staat_op, kart->id);
        Logic();
        EXPECT_EQ(Text(buurman, VAR_state), "kar");
        Logic();
        EXPECT_EQ(Of(buurman, VAR_maybe_spring_af), 0);
        EXPECT_LT(GameCode_GetBuiltin(buurman, BVAR_alarm, 7).Real(), 0);
        // The player gets out: the jump is scheduled once.
        Put(man, VAR_staat_op, GAME_NOONE);
        Logic();
        const double alarm = GameCode_GetBuiltin(buurman, BVAR_alarm, 7).Real();
        EXPECT_GE(alarm, 24);
        EXPECT_LE(alarm, 60);
        EXPECT_EQ(Of(buurman, VAR_maybe_spring_af), 1);
        alarms.insert(int(alarm));
        Logic();
        EXPECT_EQ(GameCode_GetBuiltin(buurman, BVAR_alarm, 7).Real(), alarm) << "scheduled once";
        EXPECT_GT(Of(buurman, VAR_angle), 0) << "turning with the cart";
        // The alarm: out of the cart and idle.
        RunOn(vls_Object_buurman_Alarm_7, buurman);
        EXPECT_EQ(Text(buurman, VAR_state), "idle");
        EXPECT_EQ(Of(buurman, VAR_staat_op), GAME_NOONE);
        EXPECT_EQ(Of(buurman, VAR_maybe_spring_af), 0);
    }
    EXPECT_GT(alarms.size(), 3u) << "the delay is drawn";
}

TEST_F(Neighbour, ThePlayerDrivingTheKartSendsTheNeighbourToAHitchedCart)
{
    CInstance* cart = Create(OBJ_obj_karretje, 300, 0);
    CInstance* kart = Create(OBJ_obj_skelter, 400, 0);
    CInstance* ball = Create(OBJ_obj_ball, 0, 0);
    Move(buurman, 0, 0);
    Move(man, 400, 0);
    Put(man, VAR_staat_op, kart->id);
    // Loose, the cart draws nobody.
    Put(cart, VAR_attached_to, GAME_NOONE);
    Logic();
    EXPECT_EQ(Of(buurman, VAR_ga_naar_karretje), 0);
    Put(cart, VAR_attached_to, kart->id);
    Put(buurman, VAR_item, ball->id);
    Put(buurman, VAR_on_ground, 1);
    Put(buurman, VAR_hspd, 0);
    Logic();
    EXPECT_EQ(Of(buurman, VAR_ga_naar_karretje), 1);
    EXPECT_EQ(Of(buurman, VAR_volgen), 0);
    EXPECT_EQ(Of(buurman, VAR_item), GAME_NOONE) << "the held item is dropped";
    EXPECT_GT(Of(buurman, VAR_hspd), 0.3) << "pushed toward the cart";
    // Standing on something already, it does not start.
    Put(buurman, VAR_staat_op, ball->id);
    Logic();
    EXPECT_EQ(Of(buurman, VAR_ga_naar_karretje), 0);
}

TEST_F(Neighbour, TheTyreRunGoesToTheFarthestPointButNeverToTheLastTwo)
{
    CInstance* playground = Create(OBJ_camera_arena_playground, 1000, 1000);
    ASSERT_NE(playground, nullptr);
    CInstance* tyre = Tyre(0, 0);
    Put(buurman, VAR_item, tyre->id);
    Put(buurman, VAR_on_ground, 0);
    const double angles[4] = {10, 90, 170, 240};
    auto point = [&](int k, double& px, double& py) {
        px = 1000 + 300 * std::cos(angles[k] * M_PI / 180);
        py = 1000 - 300 * std::sin(angles[k] * M_PI / 180);
    };
    double x = 1040, y = 1010; // near the centre, off every tie
    int last = -1, lastLast = -1;
    for (int choice = 0; choice < 8; ++choice) {
        Move(buurman, x, y);
        Move(man, x + 50, y);
        Put(buurman, VAR_state, "idle");
        Logic();
        const int chosen = int(Of(buurman, VAR_t_last));
        ASSERT_GE(chosen, 0);
        ASSERT_LT(chosen, 4);
        EXPECT_NE(chosen, last) << "choice " << choice;
        EXPECT_NE(chosen, lastLast) << "choice " << choice;
        EXPECT_EQ(Of(buurman, VAR_t_last_last), last);
        double best = -1;
        int expected = -1;
        for (int k = 0; k < 4; ++k) {
            double px, py;
            point(k, px, py);
            const double d = std::hypot(px - x, py - y);
            if (k != last && k != lastLast && d > best) {
                best = d;
                expected = k;
            }
        }
        EXPECT_EQ(chosen, expected) << "choice " << choice;
        double px, py;
        point(chosen, px, py);
        EXPECT_NEAR(Of(buurman, VAR_t_x), px, 1e-3);
        EXPECT_NEAR(Of(buurman, VAR_t_y), py, 1e-3);
        lastLast = last;
        last = chosen;
        x = px;
        y = py;
    }
    // With the player 250 away no new point is chosen, even at the target.
    Move(buurman, x, y);
    Move(man, x + 250, y);
    Logic();
    EXPECT_EQ(Of(buurman, VAR_t_last), last);
}

TEST_F(Neighbour, TheOrchardErrandTakesTheAppleNearestTheOrchardsCentre)
{
    Frames(1); // the world's goal check sets the orchard circle
    const double cx = Of(world, VAR_orchard_check_x), cy = Of(world, VAR_orchard_check_y);
    ASSERT_EQ(cx, -643);
    ASSERT_EQ(cy, 543);
    Move(buurman, cx + 150, cy);
    Move(man, cx + 200, cy + 40);
    CInstance* central = Create(OBJ_obj_apple, cx - 20, cy);
    CInstance* near = Create(OBJ_obj_apple, cx + 170, cy);
    for (CInstance* apple : {central, near}) Put(apple, VAR_my_tree_top, GAME_NOONE);
    Logic();
    EXPECT_EQ(Of(buurman, VAR_item_targ), central->id) << "the apple nearest the centre, not the neighbour";
    EXPECT_EQ(Text(buurman, VAR_state), "go to item");
    EXPECT_EQ(Text(buurman, VAR_next_state), "idle");
    EXPECT_EQ(Of(buurman, VAR_pause_timer), 1);
    // The central apple more than 400 from the neighbour: no apple is fetched.
    Put(buurman, VAR_state, "idle");
    Put(buurman, VAR_pause_timer, 0);
    Move(buurman, cx + 250, cy + 100);
    Move(near, cx + 260, cy + 100);
    Move(central, cx - 200, cy - 100);
    Logic();
    EXPECT_EQ(Of(buurman, VAR_item_targ), GAME_NOONE);
    EXPECT_EQ(Text(buurman, VAR_state), "idle");
    // A central apple still hanging in a crown keeps the neighbour idle too.
    Move(buurman, cx + 150, cy);
    Put(central, VAR_my_tree_top, near->id);
    Logic();
    EXPECT_EQ(Of(buurman, VAR_item_targ), GAME_NOONE);
}

TEST_F(Neighbour, TheNeighbourRunsInTheRoomForAWhileWithoutAnError)
{
    Create(OBJ_obj_ball, 300, 50);
    Tyre(-200, 100);
    Move(man, 600, 300);
    Frames(600);
    EXPECT_TRUE(errors.empty()) << errors.back();
}

} // namespace

namespace {

TEST_F(Neighbour, TheSawGoingIntoATreeSendsTheNeighbourAwayAndThePlayerHopsBack)
{
    CInstance* saw = Create(OBJ_obj_zaag, 0, 0);
    ASSERT_NE(saw, nullptr);
    CInstance* tree = Create(OBJ_obj_tree, 40, 0);
    Put(tree, VAR_fake_moveable, GAME_NOONE);
    Put(saw, VAR_in_boom, 1);
    Put(saw, VAR_valt_uit_boom, 0);
    Put(saw, VAR_zaag_targ, tree->id);
    // The player holds the saw by its other end; the neighbour, far from the saw, holds a ball.
    Put(man, VAR_item, Of(saw, VAR_ander));
    Put(man, VAR_angle, 90);
    Put(man, VAR_on_ground, 1);
    Move(man, 20, 20);
    Move(buurman, 600, 0);
    CInstance* ball = Create(OBJ_obj_ball, 600, 10);
    Put(buurman, VAR_item, ball->id);
    Logic();
    EXPECT_EQ(Of(buurman, VAR_item), GAME_NOONE);
    EXPECT_EQ(Text(buurman, VAR_state), "go to target");
    EXPECT_EQ(Text(buurman, VAR_next_state), "idle");
    EXPECT_NEAR(Of(buurman, VAR_xtarg), 40 + 250 * std::cos(50 * M_PI / 180), 1e-3);
    EXPECT_NEAR(Of(buurman, VAR_ytarg), 0 - 250 * std::sin(50 * M_PI / 180), 1e-3);
    EXPECT_EQ(Of(buurman, VAR_houd_handen_op), 0);
    EXPECT_NEAR(Of(man, VAR_hspd), 0, 1e-9);
    EXPECT_NEAR(Of(man, VAR_vspd), -2.5, 1e-9);
    EXPECT_EQ(Of(man, VAR_zspd), 8);
    // Holding nothing, the neighbour only keeps its hands down: the player is not hopped again.
    Put(man, VAR_zspd, 0);
    Put(buurman, VAR_state, "idle");
    Logic();
    EXPECT_EQ(Of(man, VAR_zspd), 0);
    EXPECT_EQ(Text(buurman, VAR_state), "idle");
}

TEST_F(Neighbour, AnErrandFetchesTheTreesHandleWhileThePlayerSaws)
{
    CInstance* saw = Create(OBJ_obj_zaag, 0, 0);
    CInstance* tree = Create(OBJ_obj_tree, 40, 0);
    CInstance* handle = Create(OBJ_obj_ball, 40, 0);
    Put(tree, VAR_fake_moveable, handle->id);
    Put(saw, VAR_in_boom, 1);
    Put(saw, VAR_valt_uit_boom, 0);
    Put(saw, VAR_zaag_targ, tree->id);
    Move(buurman, 300, 0);
    Move(man, 100, 0);
    // The player in the air: no errand.
    Put(man, VAR_on_ground, 0);
    Logic();
    EXPECT_EQ(Text(buurman, VAR_state), "idle");
    Put(man, VAR_on_ground, 1);
    Logic();
    EXPECT_EQ(Text(buurman, VAR_state), "go to item");
    EXPECT_EQ(Of(buurman, VAR_item_targ), handle->id);
    EXPECT_EQ(Of(buurman, VAR_volgen), 0);
    EXPECT_EQ(Of(buurman, VAR_pause_timer), 1);
}

TEST_F(Neighbour, TheLastLooseTyreNearThePlayerIsFetchedAfterAFifthOfASecond)
{
    Move(buurman, 0, 0);
    Move(man, 60, 0);
    CInstance* first = Tyre(100, 0);
    CInstance* second = Tyre(-100, 0);
    CInstance* hanging = Tyre(0, 100);
    CInstance* tree = Create(OBJ_obj_tree, 0, 100);
    Put(hanging, VAR_my_tree, tree->id);
    CInstance* high = Tyre(0, -100);
    Put(high, VAR_z, 100);
    Logic();
    EXPECT_EQ(Text(buurman, VAR_state), "go to item");
    // The with-loop visits the newest first: the last visited is the first made.
    EXPECT_EQ(Of(buurman, VAR_item_targ), first->id);
    EXPECT_NE(Of(buurman, VAR_item_targ), second->id);
    EXPECT_NEAR(Of(buurman, VAR_pause_timer), 0.2, 1e-12);
}

TEST_F(Neighbour, ABeamLiftedByThePlayerIsCarriedTogether)
{
    CInstance* beam = Create(OBJ_obj_balk, 0, 0);
    ASSERT_NE(beam, nullptr);
    CInstance* far = Instance_FindById(int(Of(beam, VAR_ander)));
    ASSERT_NE(far, nullptr);
    Move(beam, 0, 0);
    Move(far, 100, 0);
    Put(far, VAR_z, 10);
    // The capsule's step gives its other end the length.
    Put(far, VAR_length, Of(beam, VAR_length));
    Put(buurman, VAR_z, 20);
    Move(buurman, 100, 200);
    // The body frame's navel, as the character's step leaves it.
    Put(buurman, VAR_navel_x, 100);
    Put(buurman, VAR_navel_y, 200);
    Put(buurman, VAR_navel_z, 20);
    Move(man, -20, 0);
    CInstance* ball = Create(OBJ_obj_ball, 100, 210);
    Put(buurman, VAR_item, ball->id);
    Put(man, VAR_item, beam->id);
    Put(man, VAR_hold_up, 0);
    Logic();
    EXPECT_EQ(Of(buurman, VAR_item), GAME_NOONE) << "a one-ended item is dropped";
    EXPECT_EQ(Text(buurman, VAR_state), "go to item");
    EXPECT_EQ(Text(buurman, VAR_next_state), "hold with buur");
    EXPECT_EQ(Of(buurman, VAR_item_targ), far->id);
    // Holding the far end: pushes along the beam move the neighbour, pushes across do not.
    Put(buurman, VAR_item, far->id);
    Put(buurman, VAR_state, "hold with buur");
    Put(buurman, VAR_on_ground, 1);
    Put(buurman, VAR_lopen, 0);
    // At its spot beyond the far end: the player's radius and a half and the beam's radius out.
    Move(buurman, 100 + Of(man, VAR_radius) * 1.5 + Of(beam, VAR_radius), 0);
    struct Case {
        double px, py, along;
    };
    for (const Case& c : {Case{0, 1, 0}, Case{-1, 0, 1}}) {
        Put(man, VAR_hspd_plus, c.px);
        Put(man, VAR_vspd_plus, c.py);
        Put(buurman, VAR_hspd, 0);
        Put(buurman, VAR_vspd, 0);
        Logic();
        EXPECT_EQ(Text(buurman, VAR_state), "hold with buur");
        EXPECT_NEAR(Of(buurman, VAR_hspd), c.along * -1, 1e-6) << c.px << " " << c.py;
        EXPECT_NEAR(Of(buurman, VAR_vspd), 0, 1e-6);
    }
    // The player lets go: so does the neighbour.
    Put(man, VAR_item, GAME_NOONE);
    Logic();
    EXPECT_EQ(Of(buurman, VAR_item), GAME_NOONE);
    EXPECT_EQ(Text(buurman, VAR_state), "idle");
}

TEST_F(Neighbour, PulledApartBeyondFourRadiiTheNeighbourLetsGoAndTakesNothingForASecond)
{
    CInstance* ball = Create(OBJ_obj_ball, 0, 0);
    Put(man, VAR_item, ball->id);
    Put(buurman, VAR_item, ball->id);
    Move(man, 0, 0);
    Move(buurman, 99, 0); // four draw radii: 100
    Put(buurman, VAR_z, Of(man, VAR_z));
    Logic();
    EXPECT_EQ(Of(buurman, VAR_item), ball->id);
    Move(buurman, 101, 0);
    Logic();
    EXPECT_EQ(Of(buurman, VAR_item), GAME_NOONE);
    EXPECT_EQ(Of(buurman, VAR_drop_timer), 59) << "60, counted down in the same step";
}

TEST_F(Neighbour, PullingTheTyreIsOnlyBackwardAndKeepsItsDistance)
{
    CInstance* tyre = Tyre(0, 0);
    Put(tyre, VAR_sleep_item, 1);
    Put(buurman, VAR_item, tyre->id);
    Put(man, VAR_item, tyre->id);
    Move(man, -30, 0);
    Put(buurman, VAR_on_ground, 0);
    Put(buurman, VAR_angle, 0);
    double phase = Of(buurman, VAR_trek_timer);
    for (int k = 0; k < 90; ++k) {
        Move(buurman, 20, 0);
        Put(buurman, VAR_hspd, 0);
        Put(buurman, VAR_vspd, 0);
        Put(buurman, VAR_angle, 0);
        Put(buurman, VAR_state, "idle");
        Logic();
        EXPECT_LE(Of(buurman, VAR_hspd), 1e-9) << "never forward";
        EXPECT_GE(Of(buurman, VAR_hspd), -std::sqrt(0.2) - 1e-6);
        EXPECT_GE(std::hypot(X(buurman), Y(buurman)), 1.5 * Of(buurman, VAR_draw_radius) - 1e-3);
        EXPECT_EQ(Of(buurman, VAR_trek_timer), phase + 4);
        phase += 4;
    }
    // The player lets go of the tyre: the neighbour does too.
    Put(man, VAR_item, GAME_NOONE);
    Logic();
    EXPECT_EQ(Of(buurman, VAR_item), GAME_NOONE);
}

// The facing half of the idle stages, one step of the logic at a time: the
// turn decision (off more than 60 degrees, or both holding one item; not
// while following, not on or under the player's shoulders, not holding a
// dragged item), the idle glance (off more than 5 degrees once draai_timer has
// run out: a turn and a new wait of 3 to 7 seconds, following or not), the
// countdown of 1/60 a step while neither following nor turning, and the turn
// of 0.05 of the remaining angle, which ends below a quarter degree.
TEST_F(Neighbour, TheNeighbourTurnsToFaceThePlayerByDecisionOrGlance)
{
    enum Holding { Nothing, Shared, Dragged };
    struct Case {
        const char* what;
        double off;      // the player's direction from the neighbour's facing, degrees
        double distance; // from the neighbour to the player
        double timer;    // draai_timer before the step
        bool turning;    // draaien before the step
        Holding holding;
        bool onShoulders, playerOnShoulders;
        // After the step: draaien, the turn made (degrees), draai_timer (-1: a new wait of 3 to 7).
        bool turns;
        double turned, timerAfter;
    };
    constexpr double kStep = 1.0 / 60, kNew = -1;
    const Case cases[] = {
        {"far to the side: a turn at once, the wait kept", 90, 100, 2, false, Nothing, false, false, true, 4.5, 2},
        {"a little off, waiting: nothing; the wait runs down", 30, 100, 2, false, Nothing, false, false, false, 0,
         2 - kStep},
        {"a little off, the wait over: a glance", 30, 100, 0, false, Nothing, false, false, true, 1.5, kNew},
        {"straight ahead, the wait over: no glance", 3, 100, 0, false, Nothing, false, false, false, 0, -kStep},
        {"a little off but both hold one item: a turn", 30, 100, 2, false, Shared, false, false, true, 1.5, 2},
        {"far to the side, on the player's shoulders: no turn", 90, 100, 2, false, Nothing, true, false, false, 0,
         2 - kStep},
        {"far to the side, the player on the neighbour's: no turn", 90, 100, 2, false, Nothing, false, true, false, 0,
         2 - kStep},
        {"holding a dragged item: the glance starts, the pull stops it", 90, 100, 0, false, Dragged, false, false,
         false, 0, kNew},
        {"turning, 6 degrees left: the turn goes on", 6, 100, 2, true, Nothing, false, false, true, 0.3, 2},
        // The countdown comes before the turn: a turn that ends in this step still holds it.
        {"turning, 4 degrees left: the last turn", 4, 100, 2, true, Nothing, false, false, false, 0.2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Move(buurman, 0, 0);
        Move(man, c.distance * std::cos(c.off * M_PI / 180), -c.distance * std::sin(c.off * M_PI / 180));
        Put(buurman, VAR_angle, 0);
        Put(buurman, VAR_hspd, 0);
        Put(buurman, VAR_vspd, 0);
        Put(buurman, VAR_state, "idle");
        Put(buurman, VAR_pause_timer, 0);
        Put(buurman, VAR_volgen, 0);
        Put(buurman, VAR_draaien, c.turning ? 1 : 0);
        Put(buurman, VAR_draai_timer, c.timer);
        // The neighbour stays on the player's shoulders while the player holds it there.
        Put(buurman, VAR_op_schouders, c.onShoulders ? 1 : 0);
        if (c.onShoulders) Put(man, VAR_item, buurman->id);
        Put(man, VAR_op_schouders, c.playerOnShoulders ? 1 : 0);
        CInstance* held = c.holding == Nothing ? nullptr : Create(OBJ_obj_ball, 20, 0);
        if (held != nullptr) {
            Put(held, VAR_sleep_item, c.holding == Dragged ? 1 : 0);
            Put(buurman, VAR_item, held->id);
            if (c.holding == Shared) Put(man, VAR_item, held->id);
        }
        const double steps = Of(buurman, VAR_stap_teller);
        Logic();
        EXPECT_EQ(Of(buurman, VAR_draaien), c.turns ? 1 : 0);
        EXPECT_NEAR(Of(buurman, VAR_angle), c.turned, 1e-5);
        EXPECT_NEAR(Of(buurman, VAR_stap_teller) - steps, 0.6 * c.turned, 1e-5) << "the feet step while turning";
        if (c.timerAfter == kNew) {
            EXPECT_GE(Of(buurman, VAR_draai_timer), 3);
            EXPECT_LE(Of(buurman, VAR_draai_timer), 7);
        } else {
            EXPECT_NEAR(Of(buurman, VAR_draai_timer), c.timerAfter, 1e-12);
        }
        Put(buurman, VAR_item, GAME_NOONE);
        Put(man, VAR_item, GAME_NOONE);
        Put(buurman, VAR_op_schouders, 0);
        Put(man, VAR_op_schouders, 0);
        if (held != nullptr) Destroy(held);
    }
}

// The glance does not wait for the follow: a following neighbour turns by the
// walk's 0.07 and, the wait over, by the glance's 0.05 of what is left.
TEST_F(Neighbour, AFollowingNeighbourStillGlances)
{
    Move(buurman, 0, 0);
    Move(man, 0, -300); // straight up: 90 degrees
    Put(buurman, VAR_angle, 0);
    Put(buurman, VAR_volgen, 1);
    Put(buurman, VAR_on_ground, 1);
    Put(buurman, VAR_draai_timer, 0);
    Put(buurman, VAR_state, "idle");
    Put(buurman, VAR_pause_timer, 0);
    Logic();
    EXPECT_EQ(Of(buurman, VAR_volgen), 1);
    EXPECT_EQ(Of(buurman, VAR_draaien), 1);
    const double walked = 0.07 * 90;
    EXPECT_NEAR(Of(buurman, VAR_angle), walked + 0.05 * (90 - walked), 1e-5);
    EXPECT_GE(Of(buurman, VAR_draai_timer), 3);
}

} // namespace
