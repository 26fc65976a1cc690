// The hand tools in the running game: the game's own room with its objects
// cleared away (or, for the world's saw, as the layout places it), the tools
// made with instance_create and run by the engine's stages frame by frame, or
// one event performed at a time where a test sets up one step. Partners that
// other areas build (trees, holes, planted apples, weeds, ropes, sticks, the
// football field, drawing targets) are instances of their objects given the
// variables the tools read. Sounds are counted by the voice ids the silent
// output hands out.
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "Files/Event/Event_Perform.h"
#include "Files/IO/IO_Main.h"
#include "Files/Sound/SoundHardware.h"
#include "GameFixture.h"
#include "Host/Audio/HostAudio.h"
#include "game/Game_Tools.h"

VLS_FUNCTION(vls_Script_paintable_init);

namespace {

constexpr int kStep = 3, kAlarm = 2;

class Tools : public GameFixture {
protected:
    explicit Tools(bool clear = true) : m_clear(clear) {}
    void SetUp() override
    {
        ownInstances = false;
        GameFixture::SetUp();
        HostAudio_SetBackend(Host::AudioBackend::Null);
        ASSERT_TRUE(SoundSystem_Prepare());
        m_sound = true;
        harness.Start();
        for (const std::string& e : errors) ADD_FAILURE() << "start-up: " << e;
        ASSERT_NO_FATAL_FAILURE(TakeRoom(false, m_clear));
        // The camera over the tools' ground, so that their sounds are heard.
        GameCode_SetBuiltin(camera, BVAR_x, GValue(400));
        GameCode_SetBuiltin(camera, BVAR_y, GValue(300));
        GameCode_Call(world, world, BFN_random_set_seed, 53);
    }
    void TearDown() override
    {
        harness.End();
        if (m_sound) {
            SoundSystem_Quit();
            HostAudio_SetBackend(Host::AudioBackend::SDL);
        }
        for (const std::string& e : errors) ADD_FAILURE() << e;
        GameFixture::TearDown();
    }

    // One event of the instance, performed as the engine performs it.
    void Perform(CInstance* i, int type, int subtype = 0)
    {
        try {
            PerformEvent(i, i, i->objectIndex, type, subtype);
        } catch (const ScriptStopped&) {
            StoppedFailure();
        }
    }
    void Step(CInstance* i) { Perform(i, kStep, 0); }

    static double Of(CInstance* i, GameVariable v) { return GameCode_Get(i, v).Real(); }
    static double Of(CInstance* i, GameVariable v, int k) { return GameCode_Get(i, v, k).Real(); }
    static void Put(CInstance* i, GameVariable v, const GValue& value) { GameCode_Set(i, v, value); }
    static void Put(CInstance* i, GameVariable v, int k, double value) { GameCode_Set(i, v, k, GValue(value)); }
    static double X(CInstance* i) { return GameCode_GetBuiltin(i, BVAR_x).Real(); }
    static double Y(CInstance* i) { return GameCode_GetBuiltin(i, BVAR_y).Real(); }
    static CInstance* Ander(CInstance* i) { return Instance_FindById(GameCode_Get(i, VAR_ander).Int32()); }
    int Count(int object) { return int(GameCode_Call(world, world, BFN_instance_number, object).Real()); }
    CInstance* First(int object)
    {
        return Instance_FindById(GameCode_Call(world, world, BFN_instance_find, object, 0).Int32());
    }
    // The voice ids the engine hands out count the sounds started in between.
    double Probe() { return GameCode_Call(world, world, BFN_audio_play_sound, int(SND_snd_letterAppear0), 1, 0).Real(); }

    // A full-grown tree at (x, y) with a crown above it: the variables the saw
    // reads and writes, as the tree's Create leaves them.
    CInstance* Tree(double x, double y, double height = 240)
    {
        CInstance* tree = Create(OBJ_obj_tree, x, y);
        CInstance* crown = Create(OBJ_obj_moveable, x + 4, y - 3);
        // The tree's step leaves a crown that is on screen where it is.
        Put(crown, VAR_in_screen, 1);
        Put(tree, VAR_radius, 9);
        Put(tree, VAR_z, 0);
        Put(tree, VAR_height, height);
        ReplaceCrown(tree, crown);
        Put(tree, VAR_omzaag_t, 0);
        Put(tree, VAR_omzaag_dir, -1);
        Put(tree, VAR_omzaag_t_targ, 100);
        return tree;
    }
    // A capsule tool laid from (x0, y0, z0) to its other end at (x1, y1, z1), at rest.
    void Lay(CInstance* tool, double x0, double y0, double z0, double x1, double y1, double z1)
    {
        Move(tool, x0, y0, z0);
        Move(Ander(tool), x1, y1, z1);
        for (CInstance* end : {tool, Ander(tool)})
            for (GameVariable s : {VAR_hspd, VAR_vspd, VAR_zspd}) Put(end, s, 0);
    }
    // A tool made near the camera, its first frame run (the capsule's alarm places its other end).
    CInstance* Tool(int object, double x = 400, double y = 300)
    {
        CInstance* tool = Create(object, x, y);
        Frames(1);
        return tool;
    }


private:
    bool m_clear;
    bool m_sound = false;
};

// --- Saw --------------------------------------------------------------------------------------------------

class ToolsWorld : public Tools {
protected:
    ToolsWorld() : Tools(false) {}
};

TEST_F(ToolsWorld, TheWorldsSawStartsPinnedAcrossItsTaggedTreeWithoutGravity)
{
    CInstance* saw = First(OBJ_obj_zaag);
    ASSERT_NE(saw, nullptr);
    const GValue tagged =
        GameCode_Call(world, world, BFN_ds_map_find_value, GameCode_Get(world, VAR_level_obj), "zaag_boom");
    CInstance* tree = Instance_FindById(tagged.Int32());
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(Of(saw, VAR_zaag_targ), tree->id);
    EXPECT_EQ(Of(saw, VAR_z), 150);
    EXPECT_EQ(Of(Ander(saw), VAR_z), 150);
    // The forest lies far from the camera: the tree's height as its first visible step sets it.
    Put(tree, VAR_height, Of(tree, VAR_target_height) * Of(tree, VAR_grow_t));
    // The saw's forest lies far from the camera: kept active for the test.
    for (CInstance* i : {saw, Ander(saw), tree}) Put(i, VAR_should_cull, 0);
    Frames(30);
    CInstance* crown = Instance_FindById(GameCode_Get(tree, VAR_top).Int32());
    ASSERT_NE(crown, nullptr);
    EXPECT_EQ(Of(saw, VAR_in_boom), 1);
    EXPECT_EQ(Of(saw, VAR_grav), 0);
    EXPECT_EQ(Of(saw, VAR_standable), 1);
    EXPECT_EQ(Of(saw, VAR_zaag_targ), tree->id);
    EXPECT_EQ(Of(tree, VAR_omzaag_t), 0) << "a stuck saw cuts nothing";
    EXPECT_DOUBLE_EQ(Of(tree, VAR_omzaag_dir), Of(saw, VAR_boom_dir));
    // The step pins the blade exactly; the end step then moves it by what is left of its speeds.
    Step(saw);
    const double f = 180.0 / Of(tree, VAR_height), dir = Of(saw, VAR_boom_dir) * M_PI / 180;
    const double ax = X(tree) + (X(crown) - X(tree)) * f + 23 * std::cos(dir);
    const double ay = Y(tree) + (Y(crown) - Y(tree)) * f - 23 * std::sin(dir);
    CInstance* end = Ander(saw);
    EXPECT_NEAR((X(saw) + X(end)) / 2, ax, 1e-3);
    EXPECT_NEAR((Y(saw) + Y(end)) / 2, ay, 1e-3);
    EXPECT_DOUBLE_EQ(Of(saw, VAR_z), 185);
    EXPECT_DOUBLE_EQ(Of(end, VAR_z), 175);
    // Across the trunk: the blade is perpendicular to the direction from the trunk.
    const double bx = X(end) - X(saw), by = Y(end) - Y(saw);
    EXPECT_NEAR(std::hypot(bx, by), 120, 1e-3);
    EXPECT_NEAR(bx * std::cos(dir) - by * std::sin(dir), 0, 1e-3);
    Frames(10);
    EXPECT_NEAR((Of(saw, VAR_z) + Of(end, VAR_z)) / 2, 180, 0.5);
}

// The stroke since the last step, measured at the contact point, cuts 0.15 of itself.
TEST_F(Tools, AStrokeAddsFifteenHundredthsOfItsTravelToTheCut)
{
    struct Case {
        const char* what;
        bool engaged, stuck;
        double previousPoint, expectedCut;
    };
    const Case cases[] = {
        {"a stroke of 100", true, false, -40, 15},
        {"a stroke of 100 the other way", true, false, 160, 15},
        {"no stroke", true, false, 60, 0},
        {"the first step of contact cuts nothing", false, false, -40, 0},
        {"a stuck saw cuts nothing", true, true, -40, 0},
    };
    for (const Case& c : cases) {
        CInstance* tree = Tree(400, 300);
        CInstance* saw = Tool(OBJ_obj_zaag, 340, 320);
        Put(saw, VAR_in_boom, c.stuck ? 1 : 0);
        Put(saw, VAR_zaag_targ, c.engaged ? Id(tree) : GValue(GAME_NOONE));
        // The blade level at height 40, 20 from the axis: the contact point 60 along it.
        Lay(saw, 340, 320, 40, 460, 320, 40);
        Put(saw, VAR_zaag_point, c.previousPoint);
        const double before = Probe();
        Step(saw);
        const double sounds = Probe() - before - 1;
        EXPECT_DOUBLE_EQ(Of(tree, VAR_omzaag_t), c.expectedCut) << c.what;
        EXPECT_EQ(Of(saw, VAR_zaag_targ), tree->id) << c.what;
        if (!c.stuck) {
            EXPECT_NEAR(Of(saw, VAR_zaag_point), 60, 1e-4) << c.what;
        }
        EXPECT_EQ(sounds, c.engaged ? 0 : 1) << c.what << ": the start sound plays on a new contact";
        if (!c.stuck) {
            EXPECT_NEAR(Of(saw, VAR_zaag_vol), c.expectedCut * 0.12 * 0.8, 1e-9) << c.what;
            // The cut's direction: from the trunk toward the blade point (t held to 0.5 here).
            EXPECT_NEAR(Of(tree, VAR_omzaag_dir), 270, 1e-3) << c.what;
        }
        for (CInstance* i : {tree, saw}) GameCode_Call(world, world, BFN_instance_destroy, Id(i));
        Frames(1);
    }
}

TEST_F(Tools, WhenItsTreeIsGoneTheSawTakesTheNextTreeInReachSilentlyOrDropsIt)
{
    struct Case {
        const char* what;
        double otherTreeX; // 0: no other tree
        bool switches;
        int sounds;
    };
    const Case cases[] = {
        {"another tree within reach: switched to, no start sound", 410, true, 0},
        {"another tree out of reach: dropped silently", 700, false, 0},
        {"no tree left: the end sound", 0, false, 1},
    };
    for (const Case& c : cases) {
        CInstance* tree = Tree(400, 300);
        CInstance* next = c.otherTreeX != 0 ? Tree(c.otherTreeX, 300) : nullptr;
        CInstance* saw = Tool(OBJ_obj_zaag, 340, 320);
        Put(saw, VAR_in_boom, 0);
        Put(saw, VAR_zaag_targ, Id(tree));
        Lay(saw, 340, 320, 40, 460, 320, 40);
        Put(saw, VAR_zaag_point, 60);
        GameCode_Call(world, world, BFN_instance_destroy, Id(tree));
        Lay(saw, 340, 320, 40, 460, 320, 40);
        Put(saw, VAR_zaag_point, 40);
        const double before = Probe();
        Step(saw);
        EXPECT_EQ(Probe() - before - 1, c.sounds) << c.what;
        EXPECT_EQ(Of(saw, VAR_zaag_targ), c.switches ? next->id : GAME_NOONE) << c.what;
        if (c.switches) {
            // The stroke of that step is measured from the old contact point: 40 to 70 on the new tree.
            EXPECT_NEAR(Of(next, VAR_omzaag_t), 30 * 0.15, 1e-4) << c.what;
        }
        for (CInstance* i : {next, saw})
            if (i) GameCode_Call(world, world, BFN_instance_destroy, Id(i));
        Frames(1);
    }
}

TEST_F(Tools, TheCutTurnsTowardTheBladePointHeldBetweenThreeAndSevenTenthsOfTheBlade)
{
    CInstance* tree = Tree(345, 300);
    CInstance* saw = Tool(OBJ_obj_zaag, 340, 320);
    Put(saw, VAR_in_boom, 0);
    Put(saw, VAR_zaag_targ, Id(tree));
    // The contact point 5 along a blade of 120: t held to 0.3, the blade point (376, 320).
    Lay(saw, 340, 320, 40, 460, 320, 40);
    Put(saw, VAR_zaag_point, 5);
    Step(saw);
    const double a = std::atan2(20.0, 31.0) * 180 / M_PI; // below the trunk: 360 - a
    EXPECT_NEAR(Of(tree, VAR_omzaag_dir), 360 - a, 1e-3);
    // A later stroke turns the cut by |stroke| x 0.05 of the way toward the new blade point.
    Put(tree, VAR_omzaag_dir, 300);
    Lay(saw, 340, 320, 40, 460, 320, 40);
    Put(saw, VAR_zaag_point, 15);
    Step(saw);
    EXPECT_NEAR(Of(tree, VAR_omzaag_dir), 300 + (360 - a - 300) * 0.5, 1e-3);
    EXPECT_NEAR(Of(tree, VAR_omzaag_t), 10 * 0.15, 1e-9);
}

TEST_F(Tools, ABladeOnTheGroundBesideATrunkOrOutOfReachEngagesNoTree)
{
    struct Case {
        const char* what;
        double z, y;
        bool engages;
    };
    // Reach: the saw's radius 14 + the tree's 9 + 2 = 25 from the axis point at height 40.
    const Case cases[] = {{"lying on the ground", 0, 310, false},
                          {"24.9 from the axis point", 40, 324.9, true},
                          {"25 from the axis point", 40, 325, false}};
    for (const Case& c : cases) {
        CInstance* tree = Tree(400, 300);
        CInstance* saw = Tool(OBJ_obj_zaag, 340, c.y);
        Put(saw, VAR_in_boom, 0);
        Lay(saw, 340, c.y, c.z, 460, c.y, c.z);
        Step(saw);
        EXPECT_EQ(Of(saw, VAR_zaag_targ), c.engages ? tree->id : GAME_NOONE) << c.what;
        for (CInstance* i : {tree, saw}) GameCode_Call(world, world, BFN_instance_destroy, Id(i));
        Frames(1);
    }
}

TEST_F(Tools, ASawMadeWithoutATreeIsFreeFromItsFirstStepAndFalls)
{
    CInstance* saw = Create(OBJ_obj_zaag, 400, 300);
    ASSERT_NE(saw, nullptr);
    EXPECT_EQ(Of(saw, VAR_in_boom), 1);
    EXPECT_EQ(Of(saw, VAR_length), 120);
    EXPECT_EQ(Of(Ander(saw), VAR_radius), 14);
    EXPECT_EQ(Of(Ander(saw), VAR_ground_z), -14);
    EXPECT_EQ(Text(Ander(saw), VAR_name), "saw");
    EXPECT_EQ(Text(saw, VAR_use_type), "nothing");
    Frames(1);
    EXPECT_EQ(Of(saw, VAR_in_boom), 0);
    EXPECT_EQ(Of(saw, VAR_grav), 0.25);
    EXPECT_EQ(Of(saw, VAR_standable), 0);
    Frames(120);
    // Lying flat: both ends at height 0 (ground_z + radius).
    EXPECT_NEAR(Of(saw, VAR_z), 0, 0.3);
    EXPECT_NEAR(Of(Ander(saw), VAR_z), 0, 0.3);
    // The voice is silent without a tree and its pitch eases to 0.8.
    EXPECT_EQ(Of(saw, VAR_zaag_vol), 0);
    EXPECT_NEAR(Of(saw, VAR_zaag_pitch), 0.8, 1e-6);
}

TEST_F(Tools, AStuckSawComesLoose120StepsAfterItIsFirstTakenHold)
{
    CInstance* tree = Tree(400, 300);
    CInstance* saw = Create(OBJ_obj_zaag, 400, 300);
    Put(saw, VAR_zaag_targ, Id(tree));
    Frames(5);
    EXPECT_EQ(Of(saw, VAR_in_boom), 1);
    EXPECT_EQ(GameCode_GetBuiltin(saw, BVAR_alarm, 1).Real(), -1);
    // A hand on the other end starts the timer once.
    Put(Ander(saw), VAR_pick_up_count, 1);
    Frames(1);
    EXPECT_EQ(Of(saw, VAR_held_once), 1);
    EXPECT_EQ(GameCode_GetBuiltin(saw, BVAR_alarm, 1).Real(), 120);
    Frames(1);
    EXPECT_EQ(GameCode_GetBuiltin(saw, BVAR_alarm, 1).Real(), 119) << "taking hold again does not restart it";
    // In the last step before it comes loose it is lifted: this end 15 above the
    // anchor height and the other 15 below.
    Frames(118);
    EXPECT_EQ(Of(saw, VAR_in_boom), 1);
    Step(saw);
    EXPECT_DOUBLE_EQ(Of(saw, VAR_z), 195);
    EXPECT_DOUBLE_EQ(Of(Ander(saw), VAR_z), 165);
    Frames(1);
    EXPECT_EQ(Of(saw, VAR_in_boom), 0);
    EXPECT_EQ(Of(saw, VAR_valt_uit_boom), 1);
    EXPECT_EQ(Of(saw, VAR_zaag_targ), GAME_NOONE);
    EXPECT_EQ(Of(saw, VAR_grav), 0.25);
    // Falling out, it passes its tree and is free once below 50.
    Put(Ander(saw), VAR_pick_up_count, 0);
    ASSERT_TRUE(harness.RunFramesUntil([&] { return Of(saw, VAR_valt_uit_boom) == 0; }, 20));
    EXPECT_LT(Of(saw, VAR_z), 50);
    EXPECT_EQ(Of(tree, VAR_omzaag_t), 0);
}

TEST_F(Tools, TheSawComingLooseMakesThePlayerLetGoOfWhatItHolds)
{
    CInstance* saw = Tool(OBJ_obj_zaag);
    CInstance* man = Create(OBJ_man, 300, 300);
    CInstance* ball = Create(OBJ_obj_ball, 320, 300);
    ASSERT_NE(man, nullptr);
    Put(man, VAR_item, Id(ball));
    Put(ball, VAR_pick_up_count, 1);
    Put(man, VAR_forced_let_go, 0);
    Put(saw, VAR_in_boom, 1);
    Perform(saw, kAlarm, 1);
    EXPECT_EQ(Of(man, VAR_item), GAME_NOONE);
    EXPECT_EQ(Of(ball, VAR_pick_up_count), 0);
    EXPECT_EQ(Of(man, VAR_forced_let_go), 1);
    EXPECT_EQ(Of(saw, VAR_in_boom), 0);
    EXPECT_EQ(Of(saw, VAR_valt_uit_boom), 1);
}

TEST_F(Tools, ACompleteCutFellsTheTreeInTheNextBeginStepLeavingAStump)
{
    // The stump's step measures its distance to the player character, as in the game.
    Create(OBJ_man, 100, 100);
    CInstance* tree = Create(OBJ_obj_tree, 400, 300);
    Put(tree, VAR_grow_t, 1);
    Frames(2);
    const int stumps = Count(OBJ_tree_stump);
    CInstance* saw = Tool(OBJ_obj_zaag, 340, 320);
    Put(saw, VAR_in_boom, 0);
    Put(saw, VAR_zaag_targ, Id(tree));
    Put(tree, VAR_omzaag_t, 85);
    Lay(saw, 340, 320, 40, 460, 320, 40);
    Put(saw, VAR_zaag_point, -40);
    Step(saw);
    EXPECT_DOUBLE_EQ(Of(tree, VAR_omzaag_t), 100);
    const int32_t id = tree->id;
    Frames(1);
    EXPECT_EQ(Instance_FindById(id), nullptr) << "felled in the Begin Step";
    EXPECT_EQ(Count(OBJ_tree_stump), stumps + 1);
}

// --- Shovel ----------------------------------------------------------------------------------------------

TEST_F(Tools, HoldingUseDigsOneHoleAndOneGrassPatchInStep56WithOneDigSound)
{
    CInstance* shovel = Tool(OBJ_obj_schep);
    EXPECT_EQ(Text(shovel, VAR_name), "shovel");
    EXPECT_EQ(Of(shovel, VAR_length), 60);
    EXPECT_EQ(Of(Ander(shovel), VAR_is_item), 0);
    Frames(30);
    for (int step = 1; step <= 57; ++step) {
        Put(shovel, VAR_do_animation, 1);
        const double before = Probe();
        Frames(1);
        const double sounds = Probe() - before - 1;
        const int holes = step < 56 ? 0 : 1;
        ASSERT_EQ(Count(OBJ_obj_gat), holes) << "step " << step;
        ASSERT_EQ(Count(OBJ_obj_graspatch), holes) << "step " << step;
        ASSERT_EQ(sounds, step == 56 ? 1 : 0) << "step " << step;
        EXPECT_NEAR(Of(shovel, VAR_animation_t), 0.045 * step, 1e-9);
    }
    // Released: the motion and the pose go back to rest in the same step.
    Put(shovel, VAR_do_animation, 0);
    Frames(1);
    EXPECT_EQ(Of(shovel, VAR_animation_t), 0);
    EXPECT_EQ(Of(shovel, VAR_hold_angle), 0);
    EXPECT_EQ(Of(shovel, VAR_hold_side_angle), 0);
    EXPECT_EQ(Of(shovel, VAR_hold_z_angle), -20);
}

// The player picks the shovel up with the grab key and holds the use key: the
// character logic drives the motion, and the first hole comes 56 steps into the use.
TEST_F(Tools, APlayerHoldingTheUseKeyDigsWithTheShovel)
{
    constexpr int kGrab = 88, kUse = 90;
    struct Keys {
        ~Keys()
        {
            IO_OnKeyUp(kGrab);
            IO_OnKeyUp(kUse);
        }
    } keys;
    CInstance* man = Create(OBJ_man, 400, 300);
    ASSERT_NE(man, nullptr);
    Frames(120);
    CInstance* shovel = Create(OBJ_obj_schep, X(man) + 25, Y(man));
    Frames(30);
    IO_OnKeyDown(kGrab, false);
    // The grab key is held as long as the player holds the shovel.
    for (int k = 0; k < 30 && Of(man, VAR_item) != shovel->id; ++k) Frames(1);
    ASSERT_EQ(Of(man, VAR_item), shovel->id);
    EXPECT_EQ(Of(shovel, VAR_pick_up_count), 1);
    Frames(20);
    EXPECT_EQ(Text(shovel, VAR_use_text), "z to dig");
    // The aim point: 33 ahead of the player and 5 to its left (as it stood in the shovel's step).
    EXPECT_NEAR(Of(shovel, VAR_gat_target_x), X(man) + 33 * Of(man, VAR_for_x) - 5 * Of(man, VAR_side_x), 2);
    EXPECT_NEAR(Of(shovel, VAR_gat_target_y), Y(man) + 33 * Of(man, VAR_for_y) - 5 * Of(man, VAR_side_y), 2);
    IO_OnKeyDown(kUse, false);
    // The character logic copies the key into the tool from its next step on.
    for (int k = 0; k < 5 && Of(shovel, VAR_do_animation) == 0; ++k) Frames(1);
    ASSERT_EQ(Of(shovel, VAR_do_animation), 1);
    int step = 1;
    while (Count(OBJ_obj_gat) == 0 && step < 100) {
        Frames(1);
        ++step;
        ASSERT_EQ(Of(shovel, VAR_do_animation), 1) << "step " << step;
    }
    EXPECT_EQ(step, 56);
    EXPECT_EQ(Count(OBJ_obj_gat), 1);
    EXPECT_EQ(Count(OBJ_obj_graspatch), 1);
    EXPECT_NEAR(Of(shovel, VAR_animation_t), 2.52, 1e-9);
    IO_OnKeyUp(kUse);
    Frames(2);
    EXPECT_EQ(Of(man, VAR_item), shovel->id);
    EXPECT_EQ(Of(shovel, VAR_do_animation), 0);
    EXPECT_EQ(Of(shovel, VAR_animation_t), 0);
}

TEST_F(Tools, AHoleUnder32AndAHalfFromTheAimPointBlocksTheShovel)
{
    struct Case {
        double distance;
        bool blocked;
    };
    for (const Case& c : {Case{32.5, false}, Case{32.49, true}, Case{100, false}}) {
        for (int object : {OBJ_obj_schep, OBJ_obj_gieter, OBJ_obj_brush}) {
            CInstance* tool = Tool(object);
            CInstance* hole = Create(OBJ_obj_gat, Of(tool, VAR_gat_target_x) + c.distance, Of(tool, VAR_gat_target_y));
            Put(tool, VAR_do_animation, 1);
            Step(tool);
            EXPECT_EQ(Of(tool, VAR_do_animation), c.blocked ? 0 : 1) << c.distance << " object " << object;
            EXPECT_EQ(Of(tool, VAR_animation_t), c.blocked ? 0 : 0.045) << c.distance;
            const std::string prompt = Text(tool, VAR_use_text);
            const std::string verb = object == OBJ_obj_schep ? "z to dig" : object == OBJ_obj_gieter ? "z to water"
                                                                                                    : "z to paint";
            // The watering can writes its prompt after the shovel's step, also when blocked.
            EXPECT_EQ(prompt, c.blocked && object != OBJ_obj_gieter ? "" : verb) << c.distance;
            for (CInstance* i : {tool, hole}) GameCode_Call(world, world, BFN_instance_destroy, Id(i));
            Frames(1);
        }
    }
}

TEST_F(Tools, TheDigMakesNoHoleWithinThirtyOfAHoleAndDigsOutItsBeams)
{
    struct Case {
        double distance;
        bool newHole;
    };
    for (const Case& c : {Case{30, true}, Case{29.99, false}}) {
        CInstance* shovel = Tool(OBJ_obj_schep);
        CInstance* blade = Ander(shovel);
        Lay(shovel, 400, 300, 4, 400, 360, 4);
        Put(shovel, VAR_gat_target_x, 0);
        Put(shovel, VAR_gat_target_y, 0);
        CInstance* hole = Create(OBJ_obj_gat, X(blade) + c.distance, Y(blade));
        // The step that passes 2.5.
        Put(shovel, VAR_do_animation, 1);
        Put(shovel, VAR_do_animation_prev, 1);
        Put(shovel, VAR_animation_t, 2.48);
        Step(shovel);
        EXPECT_EQ(Count(OBJ_obj_gat), c.newHole ? 2 : 1) << c.distance;
        EXPECT_EQ(Count(OBJ_obj_graspatch), c.newHole ? 1 : 0) << c.distance;
        if (c.newHole) {
            CInstance* made = Instance_FindById(GameCode_Call(world, world, BFN_instance_nearest, X(blade) - 1,
                                                              Y(blade), int(OBJ_obj_gat))
                                                    .Int32());
            ASSERT_NE(made, nullptr);
            EXPECT_EQ(X(made), X(blade));
            EXPECT_EQ(Of(made, VAR_z), 0);
        }
        for (int object : {OBJ_obj_gat, OBJ_obj_graspatch})
            while (First(object)) GameCode_Call(world, world, BFN_instance_destroy, Id(First(object)));
        GameCode_Call(world, world, BFN_instance_destroy, Id(shovel));
        (void)hole;
        Frames(1);
    }
}

TEST_F(Tools, TheShovelsPoseFollowsItsKeyPosesAndTurnsThePlayer)
{
    CInstance* shovel = Tool(OBJ_obj_schep);
    struct Case {
        double before; // animation_t before the step
        double angle, side, z;
    };
    // After the step animation_t is before + 0.045: 1 (pose 1), 2.5 (between 2 and 3), 3.5 (3 toward 0).
    const Case cases[] = {{0.955, 40, -40, 20}, {2.455, 20, -20, 0}, {3.455, -20, -10, 15}};
    for (const Case& c : cases) {
        Put(shovel, VAR_do_animation, 1);
        Put(shovel, VAR_do_animation_prev, 1);
        Put(shovel, VAR_animation_t, c.before);
        Step(shovel);
        EXPECT_NEAR(Of(shovel, VAR_hold_angle), c.angle, 1e-9) << c.before;
        EXPECT_NEAR(Of(shovel, VAR_hold_side_angle), c.side, 1e-9) << c.before;
        EXPECT_NEAR(Of(shovel, VAR_hold_z_angle), c.z, 1e-9) << c.before;
    }
    // The cycle wraps at 4.
    Put(shovel, VAR_animation_t, 3.98);
    Step(shovel);
    EXPECT_NEAR(Of(shovel, VAR_animation_t), 0.025, 1e-9);
    // A use's first step takes the player's facing; the player turns 0.9 of the way to the pose's.
    CInstance* man = Create(OBJ_man, 100, 100);
    ASSERT_NE(man, nullptr);
    Put(man, VAR_angle, 90);
    Put(shovel, VAR_do_animation_prev, 0);
    Put(shovel, VAR_animation_t, 0.955);
    Step(shovel);
    EXPECT_EQ(Of(shovel, VAR_anim_man_start_angle), 90);
    EXPECT_NEAR(Of(man, VAR_angle), 90 - 0.9 * 40, 1e-4);
}

TEST_F(Tools, ASecondCharacterHoldingTheShovelLeavesTheAimPointAndTheMotionTurnsThePlayer)
{
    CInstance* shovel = Tool(OBJ_obj_schep);
    CInstance* man = Create(OBJ_man, 100, 100);
    CInstance* neighbour = Create(OBJ_buurman, 420, 300);
    ASSERT_NE(man, nullptr);
    ASSERT_NE(neighbour, nullptr);
    const double aimX = Of(shovel, VAR_gat_target_x), aimY = Of(shovel, VAR_gat_target_y);
    Put(shovel, VAR_pick_up_count, 1);
    Put(man, VAR_item, GValue(GAME_NOONE));
    Put(neighbour, VAR_item, Id(shovel));
    Put(man, VAR_angle, 10);
    Put(neighbour, VAR_angle, 200);
    Step(shovel);
    EXPECT_EQ(Of(shovel, VAR_gat_target_x), aimX);
    EXPECT_EQ(Of(shovel, VAR_gat_target_y), aimY);
    EXPECT_EQ(Text(shovel, VAR_use_text), "z to dig");
    Put(shovel, VAR_do_animation, 1);
    Put(shovel, VAR_do_animation_prev, 0);
    Put(shovel, VAR_animation_t, 0.955);
    Step(shovel);
    EXPECT_NEAR(Of(man, VAR_angle), 10 - 0.9 * 40, 1e-4);
    EXPECT_EQ(Of(neighbour, VAR_angle), 200);
}

// --- Watering can -----------------------------------------------------------------------------------------

TEST_F(Tools, TheWateringCanPoursFromUseStep41)
{
    CInstance* can = Tool(OBJ_obj_gieter);
    EXPECT_EQ(Text(can, VAR_name), "watering can");
    EXPECT_EQ(Of(can, VAR_ground_z), 40) << "a can lying free rests 40 up";
    EXPECT_EQ(Of(Ander(can), VAR_ground_z), 40);
    Frames(30);
    CInstance* apple = Create(OBJ_obj_applehole, X(can) + 30, Y(can));
    Put(apple, VAR_water_timer, 0);
    Put(apple, VAR_grow, 0);
    CInstance* weed = Create(OBJ_obj_onkruid, X(can) - 20, Y(can));
    Put(weed, VAR_height, 10);
    for (int step = 1; step <= 45; ++step) {
        Put(can, VAR_do_animation, 1);
        Frames(1);
        const double pouring = step >= 41 ? step - 40 : 0;
        ASSERT_EQ(Of(apple, VAR_water_timer), pouring) << "step " << step;
        ASSERT_DOUBLE_EQ(Of(weed, VAR_height), 10 + 0.5 * pouring) << "step " << step;
        ASSERT_NEAR(Of(can, VAR_ind), 0.12 * pouring, 1e-9) << "step " << step;
    }
    EXPECT_EQ(Of(can, VAR_animation_t), 2) << "the motion stops at its last key pose";
    EXPECT_EQ(Of(can, VAR_hold_angle), 60);
    EXPECT_EQ(Of(can, VAR_hold_z_angle), 30);
    EXPECT_NE(Of(can, VAR_cur_playing_sound), GAME_NOONE);
    EXPECT_EQ(Text(can, VAR_use_text), "z to water");
    Put(can, VAR_do_animation, 0);
    Frames(1);
    EXPECT_EQ(Of(can, VAR_ind), 0);
    EXPECT_EQ(Of(apple, VAR_water_timer), 5);
}

TEST_F(Tools, ThePouringWatersOnlyThePlantedAppleWithinFiftyAndGrowsItAfter51Steps)
{
    struct Case {
        double distance;
        bool watered;
    };
    for (const Case& c : {Case{50, true}, Case{50.01, false}}) {
        CInstance* can = Tool(OBJ_obj_gieter);
        CInstance* apple = Create(OBJ_obj_applehole, X(can), Y(can) + c.distance);
        Put(apple, VAR_water_timer, 0);
        Put(apple, VAR_grow, 0);
        Put(can, VAR_do_animation, 1);
        Put(can, VAR_do_animation_prev, 1);
        Put(can, VAR_animation_t, 1.9);
        Step(can);
        EXPECT_EQ(Of(apple, VAR_water_timer), c.watered ? 1 : 0) << c.distance;
        for (CInstance* i : {can, apple}) GameCode_Call(world, world, BFN_instance_destroy, Id(i));
        Frames(1);
    }
    // 50 pouring steps count; the 51st, after a pause, makes it grow with a smoke puff.
    CInstance* can = Tool(OBJ_obj_gieter);
    CInstance* apple = Create(OBJ_obj_applehole, X(can) + 10, Y(can));
    Put(apple, VAR_water_timer, 0);
    Put(apple, VAR_grow, 0);
    const int smoke = Count(OBJ_obj_smoke);
    Put(can, VAR_animation_t, 1.9);
    for (int k = 0; k < 50; ++k) {
        Put(can, VAR_do_animation, 1);
        Step(can);
    }
    EXPECT_EQ(Of(apple, VAR_grow), 0);
    Put(can, VAR_do_animation, 0);
    Step(can);
    EXPECT_EQ(Of(apple, VAR_water_timer), 50) << "the count stays over a pause";
    Put(can, VAR_do_animation, 1);
    Put(can, VAR_animation_t, 1.9);
    Step(can);
    EXPECT_EQ(Of(apple, VAR_water_timer), 51);
    EXPECT_EQ(Of(apple, VAR_grow), 1);
    EXPECT_EQ(Count(OBJ_obj_smoke), smoke + 1);
}

TEST_F(Tools, TheWateringCanTurnsAwayFromThePlayerHoldingItAndSlowsOnlyThatPlayer)
{
    CInstance* can = Tool(OBJ_obj_gieter);
    CInstance* man = Create(OBJ_man, 300, 300);
    ASSERT_NE(man, nullptr);
    Put(can, VAR_pick_up_count, 1);
    Put(man, VAR_item, Id(can));
    Put(man, VAR_hspd, 2);
    Put(man, VAR_vspd, -1);
    Move(can, 300, 250, 20);
    // The direction from the player to the can is 90: half the way each step.
    Step(can);
    EXPECT_NEAR(Of(can, VAR_flip_angle), 45, 1e-4);
    EXPECT_EQ(Of(can, VAR_ground_z), 0) << "held, both ends may go down to the ground";
    EXPECT_EQ(Of(Ander(can), VAR_ground_z), 0);
    Step(can);
    EXPECT_NEAR(Of(can, VAR_flip_angle), 67.5, 1e-4);
    EXPECT_EQ(Of(man, VAR_hspd), 2) << "not pouring: not slowed";
    Put(can, VAR_do_animation, 1);
    Put(can, VAR_do_animation_prev, 1);
    Put(can, VAR_animation_t, 1.9);
    Step(can);
    EXPECT_NEAR(Of(man, VAR_hspd), 1.8, 1e-9);
    EXPECT_NEAR(Of(man, VAR_vspd), -0.9, 1e-9);
    // Held by someone else, the player keeps its speed; nobody holding: the facing stays.
    Put(man, VAR_item, GValue(GAME_NOONE));
    Put(can, VAR_pick_up_count, 0);
    const double flip = Of(can, VAR_flip_angle);
    Put(can, VAR_do_animation, 1);
    Step(can);
    EXPECT_NEAR(Of(man, VAR_hspd), 1.8, 1e-9);
    EXPECT_EQ(Of(can, VAR_flip_angle), flip);
}

// --- Brush -------------------------------------------------------------------------------------------------

TEST_F(Tools, TheBrushPaintsFromUseStep32AndSatisfiesTheTargetItsHeadIsIn)
{
    CInstance* brush = Tool(OBJ_obj_brush);
    EXPECT_EQ(Text(brush, VAR_name), "brush");
    EXPECT_EQ(Of(brush, VAR_length), 30);
    EXPECT_EQ(Of(brush, VAR_stop_movement), 0);
    Frames(30);
    CInstance* head = Ander(brush);
    CInstance* target = Create(OBJ_obj_teken_target, X(head) + 71.9, Y(head));
    Put(target, VAR_radius, 72);
    Put(target, VAR_satisfied, 0);
    for (int step = 1; step <= 33; ++step) {
        Put(brush, VAR_do_animation, 1);
        // The head kept in place while it strokes.
        const double hx = X(head), hy = Y(head);
        Frames(1);
        GameCode_SetBuiltin(head, BVAR_x, GValue(hx));
        GameCode_SetBuiltin(head, BVAR_y, GValue(hy));
        ASSERT_EQ(Of(target, VAR_satisfied), step >= 32 ? 1 : 0) << "step " << step;
    }
    // Key pose 2 is held from step 45 on.
    Put(brush, VAR_do_animation, 1);
    Frames(12);
    EXPECT_EQ(Of(brush, VAR_animation_t), 2);
    EXPECT_EQ(Of(brush, VAR_hold_angle), 80);
    EXPECT_EQ(Of(brush, VAR_hold_side_angle), -20);
    EXPECT_EQ(Of(brush, VAR_hold_z_angle), -25);
}

TEST_F(Tools, ATargetAtItsRadiusFromTheHeadStaysUnsatisfied)
{
    CInstance* brush = Tool(OBJ_obj_brush);
    CInstance* head = Ander(brush);
    CInstance* target = Create(OBJ_obj_teken_target, X(head), Y(head) + 72);
    Put(target, VAR_radius, 72);
    Put(target, VAR_satisfied, 0);
    Put(brush, VAR_do_animation, 1);
    Put(brush, VAR_do_animation_prev, 1);
    Put(brush, VAR_animation_t, 1.5);
    Step(brush);
    EXPECT_EQ(Of(target, VAR_satisfied), 0);
}

TEST_F(Tools, TheBrushSlowsThePlayerHoldingItOnlyOnItsPaintingSteps)
{
    CInstance* brush = Tool(OBJ_obj_brush);
    CInstance* man = Create(OBJ_man, 300, 300);
    ASSERT_NE(man, nullptr);
    Put(man, VAR_item, Id(brush));
    Put(man, VAR_hspd, 2);
    Put(man, VAR_vspd, 1);
    Put(brush, VAR_do_animation, 1);
    Put(brush, VAR_do_animation_prev, 1);
    // Step 31 of a press (animation_t 1.395): not yet.
    Put(brush, VAR_animation_t, 1.35);
    Step(brush);
    EXPECT_EQ(Of(man, VAR_hspd), 2);
    // Step 32 (1.44) and on: a tenth less each step.
    Step(brush);
    EXPECT_NEAR(Of(man, VAR_hspd), 1.8, 1e-9);
    EXPECT_NEAR(Of(man, VAR_vspd), 0.9, 1e-9);
    Step(brush);
    EXPECT_NEAR(Of(man, VAR_hspd), 1.62, 1e-9);
    // Released: back to rest, no slowing.
    Put(brush, VAR_do_animation, 0);
    Step(brush);
    EXPECT_EQ(Of(brush, VAR_animation_t), 0);
    EXPECT_NEAR(Of(man, VAR_hspd), 1.62, 1e-9);
}

// --- Shears ------------------------------------------------------------------------------------------------

class Shears : public Tools {
protected:
    // A sheep with wool standing at (x, y), its body along +x.
    CInstance* Sheep(double x, double y)
    {
        CInstance* s = Create(OBJ_obj_schaap, x, y);
        Move(s, x, y, 20);
        Move(Ander(s), x + 40, y, 20);
        Put(s, VAR_has_wol, 1);
        return s;
    }
    // One press (do_animation set in the shears' step) with the sounds it starts.
    double Press(CInstance* shears, double value = 1)
    {
        Put(shears, VAR_do_animation, value);
        const double before = Probe();
        Step(shears);
        return Probe() - before - 1;
    }
};

TEST_F(Shears, OneSnipPerPressShearsEverySheepWithinReach)
{
    CInstance* shears = Tool(OBJ_obj_schaar, 400, 300);
    EXPECT_EQ(Text(shears, VAR_name), "scissors");
    EXPECT_EQ(Of(shears, VAR_hold_radius), 15);
    // Reach: twice the sheep's radius from its body segment.
    CInstance* a = Sheep(410, 300);
    CInstance* b = Sheep(335, 305);
    CInstance* far = Sheep(400, 400);
    Move(far, 400, 300 + 2 * Of(far, VAR_radius) + 1, 20);
    Move(Ander(far), 440, 300 + 2 * Of(far, VAR_radius) + 1, 20);
    EXPECT_EQ(Press(shears), 2) << "one sound per shorn sheep";
    EXPECT_EQ(Of(a, VAR_has_wol), 0);
    EXPECT_EQ(Of(b, VAR_has_wol), 0);
    EXPECT_EQ(Of(far, VAR_has_wol), 1);
    EXPECT_EQ(Count(OBJ_obj_wol), 4);
    CInstance* wool = First(OBJ_obj_wol);
    EXPECT_EQ(Of(wool, VAR_zspd), 4);
    const double speed = std::hypot(Of(wool, VAR_hspd), Of(wool, VAR_vspd));
    EXPECT_GE(speed, 1 - 1e-4);
    EXPECT_LT(speed, 3 + 1e-4);
    // Held down: no new snip, even with a sheep brought into reach.
    CInstance* c = Sheep(395, 295);
    EXPECT_EQ(Press(shears), 0);
    EXPECT_EQ(Of(c, VAR_has_wol), 1);
    EXPECT_EQ(Text(shears, VAR_use_text), "") << "no prompt while wool exists";
    // Released for a step, pressed again: a new snip.
    Press(shears, 0);
    EXPECT_EQ(Press(shears), 1);
    EXPECT_EQ(Of(c, VAR_has_wol), 0);
    // The rings close in while the button is held.
    EXPECT_LT(Of(shears, VAR_hold_radius), 15);
}

TEST_F(Shears, APressThatReachesNothingPlaysThePlainSnip)
{
    CInstance* shears = Tool(OBJ_obj_schaar, 400, 300);
    EXPECT_EQ(Text(shears, VAR_use_text), "z to cut");
    EXPECT_EQ(Press(shears), 1);
    EXPECT_EQ(Count(OBJ_obj_wol), 0);
}

TEST_F(Shears, ALooseRopeNearTheShearsIsCutApartAndATiedEndComesLoose)
{
    CInstance* shears = Tool(OBJ_obj_schaar, 400, 300);
    // A rope tied nowhere, made by a player, one node 30 from the shears (its length 35).
    auto rope = [&](double y, GValue startTied, GValue endTied) {
        CInstance* r = Create(OBJ_obj_rope, 400, y);
        CInstance* s = Create(OBJ_obj_moveable, 380, y);
        CInstance* e = Create(OBJ_obj_moveable, 420, y);
        Put(r, VAR_start_move, Id(s));
        Put(r, VAR_end_move, Id(e));
        Put(r, VAR_start_attached_to, startTied);
        Put(r, VAR_end_attached_to, endTied);
        Put(r, VAR_node_count, 2);
        Put(r, VAR_node_x, 0, 380);
        Put(r, VAR_node_y, 0, y);
        Put(r, VAR_node_x, 1, 420);
        Put(r, VAR_node_y, 1, y);
        Put(r, VAR_length, 35);
        Put(r, VAR_player_made, 1);
        return r;
    };
    const GValue noone(GAME_NOONE);
    CInstance* loose = rope(300 + std::sqrt(30.0 * 30 - 20 * 20), noone, noone);
    const int32_t looseId = loose->id;
    const int smoke = Count(OBJ_obj_smoke);
    EXPECT_EQ(Press(shears), 1) << "the rope snip once";
    EXPECT_FALSE(GameCode_True(GameCode_Call(world, world, BFN_instance_exists, looseId)));
    EXPECT_EQ(Count(OBJ_obj_wol), 2);
    EXPECT_EQ(Count(OBJ_obj_smoke), smoke + 2);
    // Tied at both ends, both end items within 30: both come loose by one snip, the rope stays.
    Press(shears, 0);
    CInstance* tied = rope(310, GValue(1), GValue(1));
    EXPECT_EQ(Press(shears), 1);
    EXPECT_TRUE(GameCode_True(GameCode_Call(world, world, BFN_instance_exists, int(tied->id))));
    EXPECT_EQ(Count(OBJ_obj_smoke), smoke + 4);
}

TEST_F(Shears, ARopeTiedAtOneEndLosesOnlyThatEndAndIsCutApartOnceItIsLoose)
{
    CInstance* shears = Tool(OBJ_obj_schaar, 400, 300);
    CInstance* r = Create(OBJ_obj_rope, 400, 300);
    CInstance* s = Create(OBJ_obj_moveable, 420, 300);
    CInstance* e = Create(OBJ_obj_moveable, 520, 300);
    Put(r, VAR_start_move, Id(s));
    Put(r, VAR_end_move, Id(e));
    Put(r, VAR_start_attached_to, GValue(GAME_NOONE));
    Put(r, VAR_end_attached_to, Id(e));
    Put(r, VAR_node_count, 2);
    Put(r, VAR_node_x, 0, 405);
    Put(r, VAR_node_y, 0, 300);
    Put(r, VAR_node_x, 1, 520);
    Put(r, VAR_node_y, 1, 300);
    Put(r, VAR_length, 35);
    Put(r, VAR_player_made, 0);
    // Its tied end is 120 away: nothing of it is cut, although a node lies near.
    EXPECT_EQ(Press(shears), 1) << "the plain snip";
    EXPECT_TRUE(GameCode_True(GameCode_Call(world, world, BFN_instance_exists, int(r->id))));
    // Tied nowhere now: the near node catches it, and a rope no player made leaves no wool.
    Put(r, VAR_end_attached_to, GValue(GAME_NOONE));
    Press(shears, 0);
    EXPECT_EQ(Press(shears), 1);
    EXPECT_FALSE(GameCode_True(GameCode_Call(world, world, BFN_instance_exists, int(r->id))));
    EXPECT_EQ(Count(OBJ_obj_wol), 0);
}

// A cut rope plays its snip as the running instance, through its own camera:
// with the shears' camera out of hearing and the rope's beside it, the rope's
// snip sounds, and the shears' plain snip does not.
TEST_F(Shears, ACutRopeSnipsThroughItsOwnCamera)
{
    CInstance* shears = Tool(OBJ_obj_schaar, 400, 300);
    CInstance* r = Create(OBJ_obj_rope, 400, 300);
    CInstance* near = Create(OBJ_obj_moveable, 400, 300);
    Put(near, VAR_zoom, 1);
    Put(r, VAR_camera, Id(near));
    for (const auto& [end, x] : {std::make_pair(VAR_start_move, 380), std::make_pair(VAR_end_move, 420)})
        Put(r, end, Id(Create(OBJ_obj_moveable, x, 300)));
    Put(r, VAR_start_attached_to, GValue(GAME_NOONE));
    Put(r, VAR_end_attached_to, GValue(GAME_NOONE));
    Put(r, VAR_node_count, 1);
    Put(r, VAR_node_x, 0, 410);
    Put(r, VAR_node_y, 0, 300);
    Put(r, VAR_length, 35);
    Put(r, VAR_player_made, 0);
    const double cx = GameCode_GetBuiltin(camera, BVAR_x).Real();
    GameCode_SetBuiltin(camera, BVAR_x, GValue(cx + 100000));
    EXPECT_EQ(Press(shears), 1) << "the rope's snip, heard through the rope's camera";
    EXPECT_FALSE(GameCode_True(GameCode_Call(world, world, BFN_instance_exists, int(r->id))));
    Press(shears, 0);
    EXPECT_EQ(Press(shears), 0) << "the plain snip, through the shears' camera far away";
    GameCode_SetBuiltin(camera, BVAR_x, GValue(cx));
}

TEST_F(Shears, ABranchOfAFelledTrunkNearTheShearsComesOffSilently)
{
    CInstance* shears = Tool(OBJ_obj_schaar, 400, 300);
    CInstance* trunk = Create(OBJ_obj_moveable, 500, 300);
    Put(trunk, VAR_takken_count_real, 3);
    CInstance* branch = Create(OBJ_obj_stok, 410, 300);
    Put(branch, VAR_state, GValue("tak"));
    Put(branch, VAR_radius, 10);
    Put(branch, VAR_my_balk, Id(trunk));
    Put(branch, VAR_is_item, 1);
    EXPECT_EQ(Press(shears), 1) << "a branch cut alone plays the plain snip";
    EXPECT_EQ(Of(trunk, VAR_takken_count_real), 2);
    EXPECT_EQ(Text(branch, VAR_state), "free");
    EXPECT_EQ(Of(branch, VAR_my_balk), GAME_NOONE);
    EXPECT_EQ(Of(branch, VAR_radius), 16);
    EXPECT_EQ(Of(branch, VAR_is_item), 0);
}

// --- Hammer ------------------------------------------------------------------------------------------------

TEST_F(Tools, TheHammerKeepsItsLastHeldDirection)
{
    CInstance* hammer = Tool(OBJ_obj_hammer);
    EXPECT_EQ(Text(hammer, VAR_name), "hammer");
    EXPECT_EQ(Of(hammer, VAR_radius), 15);
    EXPECT_EQ(Of(hammer, VAR_ground_z), -15);
    EXPECT_EQ(Of(hammer, VAR_hold_offset_side), 15);
    EXPECT_EQ(Of(hammer, VAR_hold_radius), 15) << "the ball's alarm";
    EXPECT_EQ(Of(hammer, VAR_sta_radius), 24);
    const double start = Of(hammer, VAR_angle);
    Frames(2);
    EXPECT_EQ(Of(hammer, VAR_angle), start);
    Put(hammer, VAR_pick_up_count, 1);
    Put(hammer, VAR_pick_up_angle, 30);
    Frames(1);
    EXPECT_EQ(Of(hammer, VAR_angle), 120);
    Put(hammer, VAR_pick_up_count, 0);
    Put(hammer, VAR_pick_up_angle, 200);
    Frames(3);
    EXPECT_EQ(Of(hammer, VAR_angle), 120);
    EXPECT_EQ(GameCode_GetBuiltin(hammer, BVAR_depth).Real(), 0);
}

} // namespace
