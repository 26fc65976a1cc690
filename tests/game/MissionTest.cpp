// The world's tasks, the goal sound, the orchard's apple supply and the
// missions, run in the game's own room with the real world, player and
// neighbour; the partners of other areas as instances with the variables
// their own events would give them.
#include <cmath>
#include <set>

#include "Files/Sound/SoundHardware.h"
#include "Host/Audio/HostAudio.h"
#include "NeighbourFixture.h"

// Each test prepares a scene by writing instance variables, runs one of the game's scripts with
// RunOn as the world or the neighbour, and reads the outcome back from variables, instance counts
// or playing sounds. The scripts meet in the world's variables: active_mission says which mission
// runs, cur_mission_completed that it is done, and the level_obj map leads from a tag to a
// waypoint or goal target. Completion flags keep their value between runs, so a test checks the
// failing scenes before the passing one or clears the flag itself. The fixtures build on
// NeighbourRoom, one adding a silent sound system and one a crown ready for apples.
VLS_FUNCTION(vls_Script_check_goals);
VLS_FUNCTION(vls_Script_zorg_voor_genoeg_appels);
VLS_FUNCTION(vls_Script_apples_in_tree);
VLS_FUNCTION(vls_Script_handle_missions);
VLS_FUNCTION(vls_Script_complete_mission);
VLS_FUNCTION(vls_Script_init_mission);
VLS_FUNCTION(vls_Script_mission_voetbal);
VLS_FUNCTION(vls_Script_mission_voetbal_start);
VLS_FUNCTION(vls_Script_buurman_voetbal);
VLS_FUNCTION(vls_Script_mission_apples);
VLS_FUNCTION(vls_Script_buurman_apples);
VLS_FUNCTION(vls_Script_mission_tuin);
VLS_FUNCTION(vls_Script_mission_tuin_init);
VLS_FUNCTION(vls_Script_buurman_tuin);
VLS_FUNCTION(vls_Script_buurman_follow_player);
VLS_FUNCTION(vls_Script_plaats_balk_in_gat);
VLS_FUNCTION(vls_Script_balk_uitgraven);
VLS_FUNCTION(vls_Script_balk_add_touw);
VLS_FUNCTION(vls_Script_connect_balken);
VLS_FUNCTION(vls_Script_create_hek_optie);
VLS_FUNCTION(vls_Script_maak_hekje);

namespace {

// Shared base of the tests here; world, man and buurman come from NeighbourRoom, and the helpers
// make their built-in calls with world as both self and other.
class Missions : public NeighbourRoom {
protected:
    // Counts active instances only: a deactivated one is left out, which the culled apple in
    // ACrownWithATyreSwingOrAnAppleGetsNone relies on.
    int Count(int object)
    {
        return int(GameCode_Call(world, world, BFN_instance_number, object).Real());
    }
    bool Playing(int sound) { return GameCode_True(GameCode_Call(world, world, BFN_audio_is_playing, sound)); }
    // Files an instance in the world's level map under the tag.
    void Tag(const char* tag, CInstance* instance)
    {
        // Replacing adds the key when it is absent and overwrites it otherwise, so a tag can be
        // filed whether or not the room already has one. The id goes in as a real number, the form
        // in which the scripts hold references.
        GameCode_Call(world, world, BFN_ds_map_replace, GameCode_Get(world, VAR_level_obj), tag,
                      GValue(double(instance->id)));
    }
};

// The sound system on the silent device, for the tests that listen to the jingles.
class GoalSounds : public Missions {
protected:
    void SetUp() override
    {
        // The room is built first, and the silent backend has to be chosen before
        // SoundSystem_Prepare, which starts on whichever backend is set. A failed assertion here
        // keeps the test body from running.
        Missions::SetUp();
        HostAudio_SetBackend(Host::AudioBackend::Null);
        ASSERT_TRUE(SoundSystem_Prepare());
    }
    void TearDown() override
    {
        // The room goes while the sound system still exists, then the system is shut down, and
        // only then is the SDL backend put back, so that later tests in the same process do not
        // inherit the silent one.
        Missions::TearDown();
        SoundSystem_Quit();
        HostAudio_SetBackend(Host::AudioBackend::SDL);
    }
};

// The scene with four sheep has to come before the one with three, because sheep_pen_completed
// stays set once reached and would hide a wrong reward for four.
TEST_F(GoalSounds, ThreeSheepInThePenCompleteItWithOneMapPieceAndTheGoalSound)
{
    EXPECT_EQ(Of(world, VAR_sheep_pen_completed), 0);
    std::vector<CInstance*> sheep;
    // Distances 100, 0 and 399.9 from the pen's centre at (1160, 29) all lie inside the radius of
    // 400, the last one only just.
    for (double dx : {-100.0, 0.0, 399.9}) sheep.push_back(Create(OBJ_obj_schaap, 1160 + dx, 29));
    CInstance* fourth = Create(OBJ_obj_schaap, 1160 + 400, 29);
    ASSERT_EQ(Count(OBJ_obj_treasure_map), 0);
    // One sheep at 400 does not count; a fourth inside makes four, and four are no reward.
    Move(fourth, 1160, 29 + 50);
    RunOn(vls_Script_check_goals, world);
    EXPECT_EQ(Of(world, VAR_sheep_pen_completed), 0);
    EXPECT_FALSE(Playing(SND_snd_goalAchieved0));
    // Back at exactly 400 the fourth sheep is outside again, as the distance must be below the
    // radius; that leaves the three that complete the pen.
    Move(fourth, 1160 + 400, 29);
    RunOn(vls_Script_check_goals, world);
    EXPECT_EQ(Of(world, VAR_sheep_check_x), 1160);
    EXPECT_EQ(Of(world, VAR_sheep_check_y), 29);
    EXPECT_EQ(Of(world, VAR_sheep_check_radius), 400);
    EXPECT_EQ(Of(world, VAR_sheep_pen_completed), 1);
    EXPECT_EQ(Count(OBJ_obj_treasure_map), 1);
    EXPECT_TRUE(Playing(SND_snd_goalAchieved0));
    EXPECT_FALSE(Playing(SND_snd_goalAchieved1));
    // Done for good: no second piece.
    RunOn(vls_Script_check_goals, world);
    EXPECT_EQ(Count(OBJ_obj_treasure_map), 1);
}

TEST_F(GoalSounds, TheLastOfTheFourGoalsPlaysTheSpecialJingle)
{
    // With three tasks already marked done, the sheep pen becomes the fourth and last, and
    // snd_goalAchieved1 plays in place of snd_goalAchieved0.
    for (GameVariable flag : {VAR_skelter_completed, VAR_orchard_completed, VAR_house_completed}) Put(world, flag, 1);
    for (double dx : {0.0, 10.0, 20.0}) Create(OBJ_obj_schaap, 1160 + dx, 29);
    RunOn(vls_Script_check_goals, world);
    EXPECT_EQ(Of(world, VAR_sheep_pen_completed), 1);
    EXPECT_TRUE(Playing(SND_snd_goalAchieved1));
    EXPECT_FALSE(Playing(SND_snd_goalAchieved0));
}

TEST_F(Missions, TheOrchardCountsThePlayersTreesAndTheHouseSheetsFastenedTwice)
{
    // Trees of the layout do not count, planted ones do; exactly three.
    std::vector<CInstance*> trees;
    // Four trees stand 50 apart from (-643, 543), and only k = 0 to 2 carry player_made. Were the
    // fourth counted as well, the total would be four and the orchard would stay incomplete.
    for (int k = 0; k < 4; ++k) {
        trees.push_back(Create(OBJ_obj_tree, -643 + 50 * k, 543));
        Put(trees.back(), VAR_player_made, k < 3 ? 1 : 0);
    }
    // Marking the house done beforehand leaves the orchard as the source of the one map piece
    // expected below; the flag is cleared again for the sheets.
    Put(world, VAR_house_completed, 1);
    RunOn(vls_Script_check_goals, world);
    EXPECT_EQ(Of(world, VAR_orchard_completed), 1);
    EXPECT_EQ(Count(OBJ_obj_treasure_map), 1);
    // Sheets: one fastened once, two fastened twice.
    Put(world, VAR_house_completed, 0);
    std::vector<CInstance*> sheets;
    // The count doubles as the offset, so the sheets stand at y 132, 142 and 152 with 1, 2 and 3
    // fastenings; two of them have at least two.
    for (double fastened : {1.0, 2.0, 3.0}) {
        sheets.push_back(Create(OBJ_obj_golfplaat, 235, 122 + 10 * fastened));
        Put(sheets.back(), VAR_vastgemaakt_count, fastened);
    }
    RunOn(vls_Script_check_goals, world);
    EXPECT_EQ(Of(world, VAR_house_completed), 1);
    // The second piece is the house's. The orchard's flag is already set, so its three trees earn
    // nothing more in this run.
    EXPECT_EQ(Count(OBJ_obj_treasure_map), 2);
}

// The kart refers to its wheels by id in its wiel array, slots 0 to 3, while attached is kept on
// each wheel. Three attached wheels leave the task open, and the fourth closes it.
TEST_F(Missions, TheKartsFourWheelsAttachedCompleteTheKartTask)
{
    CInstance* kart = Create(OBJ_obj_skelter, 0, 0);
    std::vector<CInstance*> wheels;
    for (int i = 0; i < 4; ++i) {
        wheels.push_back(Create(OBJ_obj_skelter_wiel, 10 * i, 0));
        Put(wheels.back(), VAR_attached, i < 3 ? 1 : 0);
        GameCode_Set(kart, VAR_wiel, i, GValue(double(wheels.back()->id)));
    }
    RunOn(vls_Script_check_goals, world);
    EXPECT_EQ(Of(world, VAR_skelter_completed), 0);
    Put(wheels[3], VAR_attached, 1);
    RunOn(vls_Script_check_goals, world);
    EXPECT_EQ(Of(world, VAR_skelter_completed), 1);
}

// Sets up one empty crown of radius 40 at height 200, a spawn timer at zero and an apple count of
// 4, the state in which the supply script lets its timer run.
class AppleSupply : public Missions {
protected:
    void SetUp() override
    {
        Missions::SetUp();
        crown = Create(OBJ_obj_tree_top, 500, 400);
        ASSERT_NE(crown, nullptr);
        Put(crown, VAR_radius, 40);
        Put(crown, VAR_z, 200);
        Put(world, VAR_appel_spawn_timer, 0);
        // The script goes by this global, not by the instances in the room, so it can say 4 while
        // no apple exists. The tests change it by hand to act out apples coming and going.
        GameCode_SetGlobal(VAR_appels, GValue(4));
    }
    void Supply() { RunOn(vls_Script_zorg_voor_genoeg_appels, world); }
    CInstance* crown = nullptr;
};

// The timer reaches 240 without an apple; the next run makes one and sets the timer back to 0, so
// the wait is 241 runs in all.
TEST_F(AppleSupply, FourApplesAndAnEmptyCrownGiveTheFirstAppleOnThe241stEndStep)
{
    for (int step = 1; step <= 240; ++step) Supply();
    EXPECT_EQ(Of(world, VAR_appel_spawn_timer), 240);
    EXPECT_EQ(Count(OBJ_obj_apple), 0);
    Supply();
    ASSERT_EQ(Count(OBJ_obj_apple), 1);
    EXPECT_EQ(Of(world, VAR_appel_spawn_timer), 0);
    CInstance* apple = harness.FirstInstanceOf(OBJ_obj_apple);
    EXPECT_EQ(Of(apple, VAR_my_tree_top), crown->id);
    // The direction from the crown's centre is left open, so only the distance is checked: 24 is
    // 0.6 of the radius 40 given in SetUp.
    EXPECT_NEAR(std::hypot(X(apple) - 500, Y(apple) - 400), 24, 1e-3);
    EXPECT_EQ(Of(apple, VAR_z), 200);
    EXPECT_EQ(Of(apple, VAR_tree_top_offset_z), 0);
    EXPECT_EQ(RunOn(vls_Script_apples_in_tree, world, GValue(double(crown->id))).Real(), 1);
}

// A count falling from 4 to 3 leaves the timer going from 100 to 101, while a count of 5 clears it
// and holds it at 0 on further runs.
TEST_F(AppleSupply, TheTimerRunsOnWhenAnAppleGoesAndStopsAtFive)
{
    for (int step = 0; step < 100; ++step) Supply();
    GameCode_SetGlobal(VAR_appels, GValue(3)); // an apple destroyed
    Supply();
    EXPECT_EQ(Of(world, VAR_appel_spawn_timer), 101);
    GameCode_SetGlobal(VAR_appels, GValue(5));
    Supply();
    EXPECT_EQ(Of(world, VAR_appel_spawn_timer), 0);
    Supply();
    EXPECT_EQ(Of(world, VAR_appel_spawn_timer), 0);
}

TEST_F(AppleSupply, ACrownWithATyreSwingOrAnAppleGetsNone)
{
    CInstance* tree = Create(OBJ_obj_tree, 500, 400);
    // The tree's own crown, and any apple its Create hung there, give way to the test's crown.
    const GValue own = GameCode_Get(tree, VAR_top);
    std::vector<double> gone;
    // GameWith points self at each matching instance in turn, so it gets local variables here and
    // the fixture's world pointer stays as it is.
    CInstance* self = world;
    CInstance* other = world;
    // The ids are gathered first and destroyed in a loop of their own, so no instance disappears
    // while the iteration is still walking over them.
    for (GameWith with(self, other, OBJ_obj_apple); with.Next();) gone.push_back(self->id);
    if (own.IsNumber() && own.Real() != crown->id) gone.push_back(own.Real());
    for (double id : gone) GameCode_Call(world, world, BFN_instance_destroy, GValue(id));
    // The script can reach the tyre from the crown only through these links: the tree names the
    // crown as its top, and the tyre names the tree as my_tree.
    Put(tree, VAR_top, crown->id);
    CInstance* tyre = Tyre(500, 400);
    Put(tyre, VAR_my_tree, tree->id);
    // Steps 0 to 240 make 241 runs, exactly the number after which an empty crown receives its
    // apple in the test above.
    for (int step = 0; step <= 240; ++step) Supply();
    EXPECT_EQ(Count(OBJ_obj_apple), 0) << "appel spawn fail";
    // The wait ran out and began again although no apple could be placed, so a blocked crown is
    // not tried anew on every run.
    EXPECT_EQ(Of(world, VAR_appel_spawn_timer), 0);
    // An apple hanging in it, even switched off by culling, fills the crown.
    Put(tyre, VAR_my_tree, GAME_NOONE);
    CInstance* apple = Create(OBJ_obj_apple, 500, 400);
    Put(apple, VAR_my_tree_top, crown->id);
    // Deactivation hides the apple from instance counts. The next two lines enter it in the
    // world's culled list, array slot and count together, which is where apples_in_tree can still
    // find it.
    GameCode_Call(world, world, BFN_instance_deactivate_object, GValue(double(apple->id)));
    GameCode_Set(world, VAR_culled_obj, 0, GValue(double(apple->id)));
    Put(world, VAR_culled_obj_count, 1);
    EXPECT_EQ(Count(OBJ_obj_apple), 0);
    EXPECT_EQ(RunOn(vls_Script_apples_in_tree, world, GValue(double(crown->id))).Real(), 1);
    for (int step = 0; step <= 240; ++step) Supply();
    // The hanging apple is deactivated and not counted, so a wrongly made second one would show
    // here as 1.
    EXPECT_EQ(Count(OBJ_obj_apple), 0);
}

TEST_F(Missions, AMissionStartsWithBothNearItsWaypointAndIsDroppedAt700)
{
    // A ball serves as the waypoint, since the level map holds just an id and the distances are
    // measured from that instance's position.
    CInstance* waypoint = Create(OBJ_obj_ball, 2000, 2000);
    Tag("mission_apples", waypoint);
    Move(man, 2000 + 400, 2000);
    // The player's 400 is near enough, as the later start shows, so the neighbour's 260 alone
    // holds the mission back, and the neighbour keeps following the player.
    Move(buurman, 2000 + 260, 2000);
    RunOn(vls_Script_handle_missions, world);
    EXPECT_EQ(Of(world, VAR_active_mission), GAME_NOONE) << "the neighbour must be within 250";
    EXPECT_EQ(Of(buurman, VAR_behaviour_script), SCR_buurman_follow_player);
    Move(buurman, 2000 + 240, 2000);
    // The neighbour is made to look busy walking, so that the reset to standing and idle at the
    // mission's start can be seen.
    Put(buurman, VAR_lopen, 1);
    Put(buurman, VAR_state, "go to target");
    RunOn(vls_Script_handle_missions, world);
    EXPECT_EQ(Of(world, VAR_active_mission), SCR_mission_apples);
    EXPECT_EQ(Of(buurman, VAR_behaviour_script), SCR_buurman_apples);
    EXPECT_EQ(Of(buurman, VAR_shaken_tree_timer), 360);
    EXPECT_EQ(Of(buurman, VAR_lopen), 0);
    EXPECT_EQ(Text(buurman, VAR_state), "idle");
    // Running: the player 699 away keeps it, 700 drops it (not done).
    Move(man, 2000 + 699, 2000);
    RunOn(vls_Script_handle_missions, world);
    EXPECT_EQ(Of(world, VAR_active_mission), SCR_mission_apples);
    Move(man, 2000 + 700, 2000);
    RunOn(vls_Script_handle_missions, world);
    // Dropping leaves entry 0 of mission_completed_arr, the entry of the apples mission, at 0, so
    // the mission can be offered again.
    EXPECT_EQ(Of(world, VAR_active_mission), GAME_NOONE);
    EXPECT_EQ(GameCode_Get(world, VAR_mission_completed_arr, 0).Real(), 0);
    // init_mission only notes the request.
    RunOn(vls_Script_init_mission, world, GValue(double(SCR_mission_tuin)));
    EXPECT_EQ(Of(world, VAR_next_mission), SCR_mission_tuin);
    EXPECT_EQ(Of(world, VAR_active_mission), GAME_NOONE);
}

TEST_F(Missions, ACompletedMissionPausesFor361RunsAndIsNeverOfferedAgain)
{
    CInstance* waypoint = Create(OBJ_obj_ball, 2000, 2000);
    Tag("mission_apples", waypoint);
    // Both stand 100 from the waypoint and stay there to the end, so distance can neither drop the
    // mission nor prevent a new start.
    Move(man, 2000, 2100);
    Move(buurman, 2000, 1900);
    RunOn(vls_Script_handle_missions, world);
    ASSERT_EQ(Of(world, VAR_active_mission), SCR_mission_apples);
    // Three delivered apples: the mission script completes it in its run.
    for (int k = 0; k < 3; ++k) Put(Create(OBJ_obj_apple, 100 * k, 0), VAR_delivered, 1);
    RunOn(vls_Script_handle_missions, world);
    EXPECT_EQ(Of(world, VAR_cur_mission_completed), 1);
    EXPECT_EQ(GameCode_Get(world, VAR_mission_completed_arr, 0).Real(), 1);
    // The run that completes the mission already counts once on the timer, which is why the loop
    // below starts from runs = 1.
    EXPECT_EQ(Of(world, VAR_mission_complete_timer), 1);
    // A second completion changes nothing.
    RunOn(vls_Script_complete_mission, world);
    int runs = 1;
    // The limit of 1000 ends the loop with a failed expectation, instead of hanging, should the
    // pause never finish.
    while (Of(world, VAR_cur_mission_completed) == 1 && runs < 1000) {
        RunOn(vls_Script_handle_missions, world);
        ++runs;
    }
    EXPECT_EQ(runs, 361);
    EXPECT_EQ(Of(world, VAR_active_mission), GAME_NOONE);
    // Player and neighbour are still beside the waypoint, so only the completed entry keeps the
    // apples mission from starting a second time.
    RunOn(vls_Script_handle_missions, world);
    EXPECT_EQ(Of(world, VAR_active_mission), GAME_NOONE) << "done for good";
}

// Two holes with uprights joined by a crossbar: the goal is the holes' midpoint.
TEST_F(Missions, AGoalWhoseHolesMidpointLiesWithinTheTargetBringsTheBall)
{
    CInstance* target = Create(OBJ_obj_doel_target, 0, 0);
    CInstance* other = Create(OBJ_obj_doel_target, 5000, 0);
    // The radius of 290 is set by hand on both targets; the second one, 5000 away, shows that a
    // goal satisfies only the target it stands at.
    for (CInstance* t : {target, other}) Put(t, VAR_check_radius, 290);
    Tag("doel1", target);
    Tag("doel2", other);
    CInstance* waypoint = Create(OBJ_obj_ball, 100, 100);
    Tag("mission_voetbal", waypoint);
    Put(world, VAR_active_mission, SCR_mission_voetbal);
    // The start script runs after the tags and active_mission are in place, so anything it looks
    // up in the level map is already there.
    RunOn(vls_Script_mission_voetbal_start, world);
    CInstance* h1 = Create(OBJ_obj_gat, 0, 0);
    CInstance* h2 = Create(OBJ_obj_gat, 0, 0);
    CInstance* a = Create(OBJ_obj_ball, 0, 0);
    CInstance* b = Create(OBJ_obj_ball, 0, 0);
    CInstance* c = Create(OBJ_obj_ball, 0, 0);
    // Writes one piece's side of the joints: the ids in my_cons, their number, and the hole it
    // stands in or none. A joint therefore needs a call for both pieces, and a later call replaces
    // the earlier list through the count.
    auto link = [&](CInstance* piece, std::initializer_list<CInstance*> cons, CInstance* hole) {
        int k = 0;
        for (CInstance* con : cons) GameCode_Set(piece, VAR_my_cons, k++, GValue(double(con->id)));
        Put(piece, VAR_my_cons_count, k);
        Put(piece, VAR_my_gat, hole ? hole->id : GAME_NOONE);
    };
    // Hole and upright refer to each other, the hole by occupied_by and the piece by my_gat, and
    // both directions have to be filled in.
    Put(h1, VAR_occupied_by, a->id);
    Put(h2, VAR_occupied_by, c->id);
    link(a, {b}, h1);
    link(b, {a, c}, nullptr);
    link(c, {b}, h2);
    struct Case {
        double x1, x2; // the holes along y = 0; the crossbar's own place does not matter
        bool satisfied;
    };
    // The midpoints are 289, 290 and -289. With a radius of 290 the first and last lie inside,
    // while exactly 290 is already outside. The order 1, 0, 1 also shows that satisfied is worked
    // out afresh in every run.
    const Case cases[] = {{239, 339, true}, {240, 340, false}, {-339, -239, true}};
    for (const Case& k : cases) {
        Move(h1, k.x1, 0);
        Move(h2, k.x2, 0);
        Move(b, 4000, 4000);
        RunOn(vls_Script_mission_voetbal, world);
        EXPECT_EQ(Of(target, VAR_satisfied), k.satisfied) << k.x1;
        EXPECT_EQ(Of(other, VAR_satisfied), 0);
    }
    EXPECT_EQ(Count(OBJ_obj_voetbal), 1) << "the ball is made once";
    CInstance* ball = harness.FirstInstanceOf(OBJ_obj_voetbal);
    EXPECT_EQ(Of(ball, VAR_z), 100);
    EXPECT_EQ(X(ball), 100);
    EXPECT_EQ(Of(world, VAR_cur_mission_completed), 1);
    // A crossbar standing in a hole, or joined to one upright only, makes no goal.
    Move(h1, 239, 0);
    Move(h2, 339, 0);
    // Only the crossbar's my_gat changes; both uprights and all joints remain as in the satisfied
    // case, so this alone undoes the goal.
    Put(b, VAR_my_gat, h1->id);
    RunOn(vls_Script_mission_voetbal, world);
    EXPECT_EQ(Of(target, VAR_satisfied), 0);
    // This call also clears the crossbar's hole, so the missing joint to c is the only reason
    // left. The upright c still lists b, which is not enough by itself.
    link(b, {a}, nullptr);
    RunOn(vls_Script_mission_voetbal, world);
    EXPECT_EQ(Of(target, VAR_satisfied), 0);
    // The idle neighbour fetches the ball once.
    Put(buurman, VAR_state, "idle");
    RunOn(vls_Script_buurman_voetbal, buurman);
    EXPECT_EQ(Text(buurman, VAR_state), "go to item");
    // The target is the object index of the ball, not the id of one instance, unlike the apple and
    // weed errands below.
    EXPECT_EQ(Of(buurman, VAR_item_targ), OBJ_obj_voetbal);
    EXPECT_EQ(Of(buurman, VAR_lopen), 1);
    Put(buurman, VAR_state, "idle");
    // The state is put back to idle by hand, and the neighbour stays put this time: the errand has
    // been given once already.
    RunOn(vls_Script_buurman_voetbal, buurman);
    EXPECT_EQ(Text(buurman, VAR_state), "idle");
}

// The football goal of real beams: two beams set into holes by the script
// that sets a beam into a hole, a third tied to both by connect_balken at
// rope points of their own; the mission finds the goal through the beams'
// joints and brings the ball. Digging an upright out takes the goal away.
TEST_F(Missions, AGoalOfBeamsSetInHolesAndJoinedByConnectBalkenBringsTheBall)
{
    CInstance* target = Create(OBJ_obj_doel_target, 0, 0);
    CInstance* other = Create(OBJ_obj_doel_target, 5000, 0);
    for (CInstance* t : {target, other}) Put(t, VAR_check_radius, 290);
    Tag("doel1", target);
    Tag("doel2", other);
    CInstance* waypoint = Create(OBJ_obj_ball, 100, 100);
    Tag("mission_voetbal", waypoint);
    Put(world, VAR_active_mission, SCR_mission_voetbal);
    RunOn(vls_Script_mission_voetbal_start, world);
    // The holes' midpoint (280, 0) lies 280 from the target, within its 290.
    CInstance* h1 = Create(OBJ_obj_gat, 200, 0);
    CInstance* h2 = Create(OBJ_obj_gat, 360, 0);
    CInstance* a = Create(OBJ_obj_balk, 200, 0);
    CInstance* c = Create(OBJ_obj_balk, 360, 0);
    CInstance* b = Create(OBJ_obj_balk, 200, -60);
    // Each beam runs the script on itself, with its own id and the hole's as arguments; the script
    // fills in both occupied_by and my_gat, which the test above writes by hand.
    RunOn(vls_Script_plaats_balk_in_gat, a, Id(a), Id(h1));
    RunOn(vls_Script_plaats_balk_in_gat, c, Id(c), Id(h2));
    EXPECT_EQ(Of(h1, VAR_occupied_by), a->id);
    EXPECT_EQ(Of(c, VAR_my_gat), h2->id);
    // The order matters, because connect_balken names rope points by their index on a beam: b gets
    // 0.1 as point 0 and 0.9 as point 1, while a and c have one point each, index 0.
    for (const auto& [beam, t] : {std::make_pair(a, 0.9), std::make_pair(c, 0.9), std::make_pair(b, 0.1),
                                  std::make_pair(b, 0.9)})
        RunOn(vls_Script_balk_add_touw, world, Id(beam), t);
    RunOn(vls_Script_mission_voetbal, world);
    EXPECT_EQ(Of(target, VAR_satisfied), 0) << "two posts, no crossbar yet";
    // The arguments are a beam and its rope point, then the other beam and its rope point. The
    // crossbar's two ends go to different uprights, which brings its vastgemaakt_count to 2.
    RunOn(vls_Script_connect_balken, world, Id(b), 0, Id(a), 0);
    RunOn(vls_Script_connect_balken, world, Id(b), 1, Id(c), 0);
    EXPECT_EQ(Of(b, VAR_vastgemaakt_count), 2);
    RunOn(vls_Script_mission_voetbal, world);
    EXPECT_EQ(Of(target, VAR_satisfied), 1);
    EXPECT_EQ(Of(other, VAR_satisfied), 0);
    EXPECT_EQ(Count(OBJ_obj_voetbal), 1);
    EXPECT_EQ(Of(world, VAR_cur_mission_completed), 1);
    // An upright dug out of its hole: no goal in the next run, the ball stays.
    RunOn(vls_Script_balk_uitgraven, a, Id(a));
    EXPECT_EQ(Of(a, VAR_my_gat), GAME_NOONE);
    // Satisfied falls back to 0 with the empty hole, but the ball already made is neither removed
    // nor made again.
    RunOn(vls_Script_mission_voetbal, world);
    EXPECT_EQ(Of(target, VAR_satisfied), 0);
    EXPECT_EQ(Count(OBJ_obj_voetbal), 1);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// The garden's fences of real posts: create_hek_optie, run as each post,
// makes the options between posts 30 to 150 apart (one per pair); the mission
// counts them unbuilt until "make fence" (maak_hekje) has built each.
TEST_F(Missions, TheGardensFenceOptionsComeFromCreateHekOptieAndCountOnceBuilt)
{
    CInstance* waypoint = Create(OBJ_obj_ball, 3000, 3000);
    Tag("mission_tuin", waypoint);
    Put(world, VAR_active_mission, SCR_mission_tuin);
    // Runs the mission once and reports whether it is complete. The flag is not cleared here, so
    // once it has returned true it says nothing about a later scene unless the test resets it.
    auto run = [&] {
        RunOn(vls_Script_mission_tuin, world);
        return Of(world, VAR_cur_mission_completed) == 1;
    };
    // The scarecrow with its head and three grown flowers meet the garden's other demands, so the
    // fences alone decide the result.
    CInstance* scarecrow = Create(OBJ_obj_scarecrow, 3100, 3000);
    Put(scarecrow, VAR_has_head, 1);
    for (double dx : {0.0, 50.0, 100.0}) Put(Create(OBJ_obj_flower, 3000 + dx, 3050), VAR_state, "grown");
    // Three posts in a row 100 apart (the outer two 200 apart): two pairs in range.
    std::vector<CInstance*> posts;
    for (double x : {2900.0, 3000.0, 3100.0}) {
        posts.push_back(Create(OBJ_obj_paaltje, x, 2900));
        // All posts get the same player_made value, because a fence between a player's post and
        // one of the layout is not counted by the mission.
        Put(posts.back(), VAR_player_made, 0);
        Put(posts.back(), VAR_preplaced, 0);
    }
    for (CInstance* p : posts) RunOn(vls_Script_create_hek_optie, p);
    ASSERT_EQ(Count(OBJ_obj_hek_optie), 2);
    std::vector<CInstance*> options;
    CInstance* self = world;
    CInstance* caller = world;
    for (GameWith with(self, caller, OBJ_obj_hek_optie); with.Next();) options.push_back(self);
    for (CInstance* o : options) {
        EXPECT_EQ(Y(o), 2900);
        // An option lies at the midpoint of its pair: 2950 and 3050 for neighbouring posts. The
        // outer posts, 200 apart and beyond the limit of 150, would have given one at 3000.
        EXPECT_TRUE(X(o) == 2950 || X(o) == 3050) << X(o);
        EXPECT_EQ(Of(o, VAR_used), 0);
    }
    // A second run of the posts makes no second option for a pair.
    for (CInstance* p : posts) RunOn(vls_Script_create_hek_optie, p);
    EXPECT_EQ(Count(OBJ_obj_hek_optie), 2);
    EXPECT_FALSE(run()) << "two unbuilt fences";
    RunOn(vls_Script_maak_hekje, world, GValue(GAME_NOONE), Id(options[0]));
    EXPECT_EQ(Of(options[0], VAR_used), 1);
    EXPECT_FALSE(run()) << "one unbuilt fence";
    RunOn(vls_Script_maak_hekje, world, GValue(GAME_NOONE), Id(options[1]));
    EXPECT_TRUE(run());
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(Missions, TheApplesNeighbourFetchesALooseAppleAfter41IdleRunsAndDeliversIt)
{
    CInstance* point = Create(OBJ_obj_deliverpoint, 900, 900);
    ASSERT_NE(point, nullptr);
    Put(buurman, VAR_state, "idle");
    Put(buurman, VAR_state_timer, 0);
    Put(buurman, VAR_apple_timer, 0);
    // The wait for the next tree trip is set far above the 41 runs needed here; the tree trip test
    // below starts from 0 instead.
    Put(buurman, VAR_shaken_tree_timer, 360);
    CInstance* apple = Create(OBJ_obj_apple, 300, 0);
    // An apple without a crown is a loose one, to be fetched from the ground rather than shaken
    // down.
    Put(apple, VAR_my_tree_top, GAME_NOONE);
    Put(apple, VAR_delivered, 0);
    int runs = 0;
    while (Text(buurman, VAR_state) == "idle" && runs < 100) {
        RunOn(vls_Script_buurman_apples, buurman);
        ++runs;
    }
    EXPECT_EQ(runs, 41);
    EXPECT_EQ(Text(buurman, VAR_state), "go to item");
    EXPECT_EQ(Text(buurman, VAR_next_state), "deliver apple");
    EXPECT_EQ(Of(buurman, VAR_item_targ), apple->id);
    // Picked up: the next run sends it to the delivery point.
    Put(buurman, VAR_state, "deliver apple");
    RunOn(vls_Script_buurman_apples, buurman);
    EXPECT_EQ(Text(buurman, VAR_state), "go to target");
    EXPECT_EQ(Of(buurman, VAR_xtarg), 900);
    EXPECT_EQ(Of(buurman, VAR_ytarg), 900);
    // Three delivered apples complete the mission.
    Put(world, VAR_active_mission, SCR_mission_apples);
    // These two and the apple from above make three, but that one is still undelivered, so the
    // first run sees only two and does not complete.
    for (int k = 0; k < 2; ++k) Put(Create(OBJ_obj_apple, 0, 0), VAR_delivered, 1);
    RunOn(vls_Script_mission_apples, world);
    EXPECT_EQ(Of(world, VAR_cur_mission_completed), 0);
    Put(apple, VAR_delivered, 1);
    RunOn(vls_Script_mission_apples, world);
    EXPECT_EQ(Of(world, VAR_cur_mission_completed), 1);
}

TEST_F(Missions, ATreeTripStartedEmptyHandedEndsInTheSameRun)
{
    CInstance* tree = Create(OBJ_obj_tree, 400, 0);
    CInstance* handle = Create(OBJ_obj_ball, 400, 0);
    // The neighbour does not aim at the tree itself but at the item named in its fake_moveable,
    // which therefore has to exist for the trip to start.
    Put(tree, VAR_fake_moveable, handle->id);
    CInstance* crown = Create(OBJ_obj_tree_top, 400, 0);
    Put(crown, VAR_parent, tree->id);
    CInstance* apple = Create(OBJ_obj_apple, 400, 0);
    Put(apple, VAR_my_tree_top, crown->id);
    Put(apple, VAR_delivered, 0);
    Put(buurman, VAR_state, "idle");
    Put(buurman, VAR_state_timer, 71);
    Put(buurman, VAR_shaken_tree_timer, 0);
    Put(buurman, VAR_apple_timer, 0);
    RunOn(vls_Script_buurman_apples, buurman);
    // The item target is the trace that the trip did begin; state, timer and walking flag are
    // already back at rest by the end of the same run.
    EXPECT_EQ(Of(buurman, VAR_item_targ), handle->id);
    EXPECT_EQ(Text(buurman, VAR_state), "idle");
    EXPECT_EQ(Of(buurman, VAR_state_timer), 0);
    EXPECT_EQ(Of(buurman, VAR_lopen), 0);
    // The new wait is drawn at random, so only its range of 300 to 900 can be checked.
    const double wait = Of(buurman, VAR_shaken_tree_timer);
    EXPECT_GE(wait, 300);
    EXPECT_LE(wait, 900);
}

TEST_F(Missions, TheGardenNeedsAScarecrowWithItsHeadThreeFlowersFewWeedsAndItsFences)
{
    CInstance* waypoint = Create(OBJ_obj_ball, 3000, 3000);
    Tag("mission_tuin", waypoint);
    Put(world, VAR_active_mission, SCR_mission_tuin);
    auto run = [&] {
        RunOn(vls_Script_mission_tuin, world);
        return Of(world, VAR_cur_mission_completed) == 1;
    };
    CInstance* scarecrow = Create(OBJ_obj_scarecrow, 3100, 3000);
    Put(scarecrow, VAR_has_head, 0);
    std::vector<CInstance*> flowers;
    // All three flowers are within 700 of the waypoint, the last by a single pixel, and all three
    // are needed.
    for (double dx : {0.0, 50.0, 699.0}) {
        flowers.push_back(Create(OBJ_obj_flower, 3000 + dx, 3000));
        Put(flowers.back(), VAR_state, "grown");
    }
    // Three weeds are one too many: after one is destroyed below, the remaining two no longer
    // stand in the way.
    for (int k = 0; k < 3; ++k) Create(OBJ_obj_onkruid, 3000, 3000 + 100 * k);
    // A fence option between two posts of the layout, not built.
    CInstance* p1 = Create(OBJ_obj_paaltje, 2900, 2900);
    CInstance* p2 = Create(OBJ_obj_paaltje, 2950, 2900);
    for (CInstance* p : {p1, p2}) Put(p, VAR_player_made, 0);
    CInstance* option = Create(OBJ_obj_hek_optie, 2925, 2900);
    Put(option, VAR_paaltje1, p1->id);
    Put(option, VAR_paaltje2, p2->id);
    Put(option, VAR_used, 0);
    // At first the head, the weeds and the fence are all wrong. The following steps put them right
    // one at a time, so each failing run still has a known reason.
    EXPECT_FALSE(run());
    Put(scarecrow, VAR_has_head, 1);
    EXPECT_FALSE(run()) << "three weeds, an unbuilt fence";
    Destroy(harness.FirstInstanceOf(OBJ_obj_onkruid));
    EXPECT_FALSE(run()) << "an unbuilt fence";
    // Between a post of the layout and one the player made, a fence is not counted.
    Put(p2, VAR_player_made, 1);
    EXPECT_TRUE(run());
    // A flower at 700 does not count.
    Put(world, VAR_cur_mission_completed, 0);
    Move(flowers[2], 3700, 3000);
    EXPECT_FALSE(run());
    Move(flowers[2], 3000, 3000 - 699);
    EXPECT_TRUE(run());
}

TEST_F(Missions, TheGardenNeighbourGoesForAWeedOnThe201stIdleRun)
{
    Put(buurman, VAR_state, "idle");
    Put(buurman, VAR_onkruid_timer, 0);
    for (int k = 0; k < 300; ++k) RunOn(vls_Script_buurman_tuin, buurman);
    EXPECT_EQ(Of(buurman, VAR_onkruid_timer), 300) << "no weed: tried on every idle run";
    // The timer went on to 300 without a weed to fetch, so it starts over from 0 to measure the
    // wait. It has to pass 200, which happens on run 201.
    Put(buurman, VAR_onkruid_timer, 0);
    CInstance* weed = Create(OBJ_obj_onkruid, 500, 500);
    int runs = 0;
    while (Text(buurman, VAR_state) == "idle" && runs < 400) {
        RunOn(vls_Script_buurman_tuin, buurman);
        ++runs;
    }
    EXPECT_EQ(runs, 201);
    EXPECT_EQ(Of(buurman, VAR_item_targ), weed->id);
    EXPECT_EQ(Text(buurman, VAR_next_state), "wait");
    Put(buurman, VAR_state, "wait");
    RunOn(vls_Script_buurman_tuin, buurman);
    EXPECT_EQ(Text(buurman, VAR_state), "idle");
    EXPECT_EQ(Of(buurman, VAR_lopen), 0);
}

TEST_F(Missions, TheGardenSetUpPlacesTheSameTwoBallsEveryTime)
{
    CInstance* waypoint = Create(OBJ_obj_ball, 3000, 3000);
    Tag("mission_tuin", waypoint);
    const int before = Count(OBJ_obj_ball);
    RunOn(vls_Script_mission_tuin_init, world);
    ASSERT_EQ(Count(OBJ_obj_ball), before + 2);
    std::set<std::pair<double, double>> first;
    for (int k = 0; k < before + 2; ++k) {
        CInstance* ball = Instance_FindById(GameCode_Call(world, world, BFN_instance_find, int(OBJ_obj_ball), k).Int32());
        // Finding by object can also return instances of descendant objects, so the exact object
        // index is compared, and the waypoint, itself a ball, is left out.
        if (ball != waypoint && ball->objectIndex == OBJ_obj_ball) first.insert({X(ball), Y(ball)});
    }
    RunOn(vls_Script_mission_tuin_init, world);
    int same = 0;
    for (int k = 0; k < Count(OBJ_obj_ball); ++k) {
        CInstance* ball = Instance_FindById(GameCode_Call(world, world, BFN_instance_find, int(OBJ_obj_ball), k).Int32());
        if (first.count({X(ball), Y(ball)})) ++same;
    }
    // The first two balls remain and the second pair lands on exactly the same coordinates, making
    // four matches; freshly drawn places would leave only two.
    EXPECT_EQ(same, 4) << "each ball placed again at its place";
    for (const auto& [x, y] : first) {
        EXPECT_LE(std::fabs(x - 3000), 40);
        EXPECT_LE(std::fabs(y - 3000), 40);
    }
}

TEST_F(Missions, BetweenMissionsTheNeighbourWalksToThePlayerBeyondItsFollowDistance)
{
    Put(buurman, VAR_state, "idle");
    Move(buurman, 0, 0);
    Put(buurman, VAR_follow_dist, 140);
    Put(buurman, VAR_was_close_enough, 0);
    // At exactly the follow distance it is not close and walks.
    Move(man, 140, 0);
    RunOn(vls_Script_buurman_follow_player, buurman);
    EXPECT_EQ(Of(buurman, VAR_lopen), 1);
    EXPECT_EQ(Of(buurman, VAR_xtarg), 140);
    EXPECT_EQ(Of(buurman, VAR_was_close_enough), 0);
    // Arriving draws a new distance once.
    Move(man, 100, 0);
    // At 100 the player is closer than the 140 in force, so the neighbour stops and draws its next
    // follow distance from 100 to 240.
    RunOn(vls_Script_buurman_follow_player, buurman);
    EXPECT_EQ(Of(buurman, VAR_lopen), 0);
    const double drawn = Of(buurman, VAR_follow_dist);
    EXPECT_GE(drawn, 100);
    EXPECT_LE(drawn, 240);
    // A distance of 90 is below every value that can be drawn, so the neighbour is certainly still
    // close and has no reason to draw again.
    Move(man, 90, 0);
    RunOn(vls_Script_buurman_follow_player, buurman);
    EXPECT_EQ(Of(buurman, VAR_follow_dist), drawn);
    // In another state nothing happens.
    Put(buurman, VAR_state, "go to item");
    // At 900 the player is beyond any follow distance, so only the state keeps the neighbour from
    // walking.
    Move(man, 900, 0);
    RunOn(vls_Script_buurman_follow_player, buurman);
    EXPECT_EQ(Of(buurman, VAR_lopen), 0);
}

} // namespace
