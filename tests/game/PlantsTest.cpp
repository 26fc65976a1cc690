// The plants through the game's own container, made as the game makes them
// (create_obj under a position's seed, instance_create) in the running game's
// room, their events run by the engine's dispatch: seeded looks, growth, leaf
// stores, hanging apples, planted apples, holes, mushrooms, weeds, bushes'
// view margins, grass patches, flowers, stumps and trunk lines.
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "Files/Event/Event_Class.h"
#include "Files/Event/Event_Perform.h"
#include "GameFixture.h"
#include "game/Game_World.h"

VLS_FUNCTION(vls_Script_create_obj);
VLS_FUNCTION(vls_Script_world_pos_to_screen_pos);
VLS_FUNCTION(vls_Script_add_blad);

namespace {

class Plants : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        CInstance* fixtureCamera = camera;
        ASSERT_NO_FATAL_FAILURE(StartRoom());
        GameCode_Set(world, VAR_wind_x, GValue(0));
        GameCode_Set(world, VAR_wind_y, GValue(0));
        // The fixture's camera is the tests' camera and the world's.
        camera = fixtureCamera;
        GameCode_Set(world, VAR_camera, GValue(double(camera->id)));
        // create_obj records what it places with the editor.
        ASSERT_NE(Create(OBJ_editor), nullptr);
        GameCode_SetGlobal(VAR_player_trees_made, GValue(0));
        FindCamera();
    }
    void TearDown() override
    {
        harness.End();
        GameFixture::TearDown();
    }
    CInstance* Place(int object, double x, double y)
    {
        return Instance_FindById(Run(vls_Script_create_obj, x, y, object, "").Int32());
    }
    static double X(CInstance* i) { return GameCode_GetBuiltin(i, BVAR_x).Real(); }
    static double Y(CInstance* i) { return GameCode_GetBuiltin(i, BVAR_y).Real(); }
    int Count(int object) { return int(GameCode_Call(caller, caller, BFN_instance_number, object).Real()); }
    bool Exists(int32_t id)
    {
        return GameCode_True(GameCode_Call(caller, caller, BFN_instance_exists, GValue(double(id))));
    }
    // One event of the instance through the engine's dispatch (its parents' handlers as the game finds them).
    void Event(CInstance* i, int type, int number = 0) { PerformEvent(i, i, i->objectIndex, type, number); }
    // Keeps the instance's on-screen flag as set: its alternate-step test never runs.
    static void HoldInScreen(CInstance* i, bool in)
    {
        Put(i, VAR_cull_index, 7);
        Put(i, VAR_in_screen, in ? 1 : 0);
    }
};

// --- Seeded looks --------------------------------------------------------------------------------

// Two placements through create_obj at one point draw the same values in the
// same order: trees with their crowns and branches, decorative trees, trunk
// lines, mushrooms and bushes; another point gives another look.
TEST_F(Plants, TwoPlacementsAtOnePointLookTheSame)
{
    const std::vector<GameVariable> branches = {VAR_tak_t,      VAR_tak_length,    VAR_tak_radius,
                                                VAR_tak_xoff,   VAR_tak_yoff,      VAR_tak_zoff,
                                                VAR_tak_wobblerot, VAR_tak_blad_angle};
    const struct {
        int object;
        std::vector<GameVariable> own;
        GameVariable companion; // the instance it makes, compared too
        std::vector<GameVariable> theirs;
        bool arrays;
    } cases[] = {
        {OBJ_obj_tree, {VAR_target_height, VAR_top_xoff, VAR_top_yoff, VAR_leaf_color}, VAR_top,
         {VAR_shadow_xs, VAR_shadow_ys, VAR_shadow_im, VAR_apple_count, VAR_blad_timer}, true},
        {OBJ_obj_tree_fake, {VAR_height, VAR_top_xoff, VAR_top_yoff, VAR_leaf_color}, VAR_top, {VAR_blad_timer}, true},
        {OBJ_obj_boomstronk, {VAR_angle, VAR_length}, VAR_next, {VAR_z}, false},
        {OBJ_obj_mushroom, {VAR_radius, VAR_bottom_rot, VAR_flip_top, VAR_steeltje_length, VAR_top_color}, VAR_top, {},
         false},
        {OBJ_obj_bush, {VAR_radius, VAR_flip_top, VAR_im}, VAR_top, {}, false},
        {OBJ_obj_big_bush, {VAR_draw_radius, VAR_bottom_rot, VAR_flip_top, VAR_im}, VAR_top, {}, false},
        {OBJ_obj_really_big_bush, {VAR_draw_radius, VAR_flip_top, VAR_im}, VAR_top, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("object " + std::to_string(c.object));
        CInstance* a = Place(c.object, 300, -120);
        CInstance* b = Place(c.object, 300, -120);
        CInstance* elsewhere = Place(c.object, 301, -120);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        for (GameVariable v : c.own) EXPECT_EQ(Get(a, v), Get(b, v)) << v;
        EXPECT_NE(Get(a, c.own[0]), Get(elsewhere, c.own[0]));
        if (c.arrays) {
            for (GameVariable v : branches)
                for (int k = 0; k < 4; ++k) EXPECT_EQ(Get(a, v, k), Get(b, v, k)) << v << "[" << k << "]";
        }
        if (c.theirs.empty()) continue;
        CInstance* ca = Of(a, c.companion);
        CInstance* cb = Of(b, c.companion);
        ASSERT_NE(ca, nullptr);
        ASSERT_NE(cb, nullptr);
        EXPECT_NE(ca, cb);
        for (GameVariable v : c.theirs) EXPECT_EQ(Get(ca, v), Get(cb, v)) << v;
        EXPECT_EQ(X(ca), X(cb));
        EXPECT_EQ(Y(ca), Y(cb));
    }
    // The editor's tree keeps growing from nothing.
    EXPECT_EQ(Get(Place(OBJ_obj_tree, 300, -120), VAR_grow_t), 0);
}

// A tree's branches: four, high on the trunk, pointing about i x 90 degrees
// and rising; the crown, the handle and the trunk's body as the tree sets them.
TEST_F(Plants, ATreeMakesItsCrownItsHandleAndFourBranches)
{
    CInstance* tree = Place(OBJ_obj_tree, 40, 70);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(Get(tree, VAR_takken_count), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(Get(tree, VAR_tak_t, i), 0.75);
        EXPECT_LT(Get(tree, VAR_tak_t, i), 1);
        const double length = Get(tree, VAR_tak_length, i);
        const double h = std::hypot(Get(tree, VAR_tak_xoff, i), Get(tree, VAR_tak_yoff, i));
        EXPECT_NEAR(std::hypot(h, Get(tree, VAR_tak_zoff, i)), length, 1e-3);
        EXPECT_GT(Get(tree, VAR_tak_zoff, i), 0);
        const double d = std::atan2(-Get(tree, VAR_tak_yoff, i), Get(tree, VAR_tak_xoff, i)) * 180 / M_PI;
        EXPECT_LE(std::abs(std::remainder(d - 90 * i, 360)), 18 + 1e-3);
        EXPECT_EQ(Get(tree, VAR_tak_wobble, i), 0);
    }
    EXPECT_EQ(Get(tree, VAR_radius), 9);
    EXPECT_EQ(Get(tree, VAR_sta_radius), 24);
    EXPECT_EQ(Get(tree, VAR_height), 0);
    EXPECT_STREQ(GameCode_Get(tree, VAR_name).Text(), "tree");
    CInstance* top = Of(tree, VAR_top);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->objectIndex, OBJ_obj_tree_top);
    EXPECT_EQ(Get(top, VAR_parent), tree->id);
    EXPECT_EQ(Get(top, VAR_is_item), 0);
    CInstance* handle = Of(tree, VAR_fake_moveable);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->objectIndex, OBJ_obj_moveable);
    EXPECT_EQ(Get(handle, VAR_mass), 15);
    EXPECT_EQ(Get(handle, VAR_prevent_jump), 1);
    // Destroying the tree takes its crown and handle with it.
    const int32_t topId = top->id, handleId = handle->id;
    GameCode_Call(caller, caller, BFN_instance_destroy, GValue(double(tree->id)));
    EXPECT_FALSE(Exists(topId));
    EXPECT_FALSE(Exists(handleId));
}

// --- Growth and shaking --------------------------------------------------------------------------

// grow_t += (1 - grow_t) * 0.005 every step from 0: about 0.202 after 45 steps, 0.950 after 598.
TEST_F(Plants, ATreeGrowsFromNothingByTheGrowthLaw)
{
    CInstance* tree = Create(OBJ_obj_tree, 500, 500);
    ASSERT_NE(tree, nullptr);
    Frames(45);
    EXPECT_NEAR(Get(tree, VAR_grow_t), 0.202, 0.0005);
    Frames(598 - 45);
    EXPECT_NEAR(Get(tree, VAR_grow_t), 0.950, 0.0005);
    EXPECT_LT(Get(tree, VAR_grow_t), 1);
}

// The handle's speed goes to the crown at a fifth, and the handle keeps still
// on the trunk, 40 up the line from the foot to the crown.
TEST_F(Plants, PullingTheTrunkHandleSwaysTheCrown)
{
    CInstance* tree = Create(OBJ_obj_tree, 0, 0);
    Put(tree, VAR_grow_t, 1);
    HoldInScreen(tree, true);
    CInstance* top = Of(tree, VAR_top);
    CInstance* handle = Of(tree, VAR_fake_moveable);
    HoldInScreen(top, false);
    Event(tree, ev_step);
    const double height = Get(tree, VAR_target_height);
    EXPECT_EQ(Get(tree, VAR_height), height * Get(tree, VAR_grow_t));
    Put(top, VAR_hspd, 0);
    Put(handle, VAR_hspd, 10);
    Put(handle, VAR_vspd, -5);
    Event(tree, ev_step);
    EXPECT_DOUBLE_EQ(Get(top, VAR_hspd), 2);
    EXPECT_DOUBLE_EQ(Get(top, VAR_vspd), -1);
    EXPECT_EQ(Get(handle, VAR_hspd), 0);
    EXPECT_EQ(Get(handle, VAR_vspd), 0);
    EXPECT_DOUBLE_EQ(Get(handle, VAR_z), 40);
    // The crown off screen is held at its rest height.
    EXPECT_EQ(Get(top, VAR_z), Get(top, VAR_target_z));
    EXPECT_EQ(Get(top, VAR_target_z), Get(tree, VAR_height));
}

// A crown bears its first apples once, on its first visible step with its
// tree grown past 0.9: a player's tree while fewer than two were made gets
// one whatever was drawn; a tyre swing in the tree takes them all away.
TEST_F(Plants, ACrownBearsItsFirstApplesOnceSeenWithItsTreeGrown)
{
    const struct {
        double grow, inScreen, playerMade, treesMade;
        bool tyre;
        double init, apples;
    } cases[] = {
        {1, 1, 0, 0, false, 1, 2.5},   {1, 0, 0, 0, false, 0, 2.5}, // off screen: waits
        {0.9, 1, 0, 0, false, 0, 2.5}, {0.95, 1, 0, 0, false, 1, 2.5},
        {1, 1, 1, 1, false, 1, 1},     {1, 1, 1, 2, false, 1, 2.5}, // a player's tree
        {1, 1, 0, 0, true, 1, 0},                                    // a tyre swing in the tree
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("grow " + std::to_string(c.grow) + " seen " + std::to_string(c.inScreen) + " player " +
                     std::to_string(c.playerMade) + "/" + std::to_string(c.treesMade) + (c.tyre ? " tyre" : ""));
        CInstance* tree = Create(OBJ_obj_tree, 0, 0);
        Put(tree, VAR_grow_t, c.grow);
        Put(tree, VAR_player_made, c.playerMade);
        GameCode_SetGlobal(VAR_player_trees_made, GValue(c.treesMade));
        CInstance* top = Of(tree, VAR_top);
        HoldInScreen(top, c.inScreen > 0.5);
        Put(top, VAR_apple_count, 2.5);
        CInstance* tyre = c.tyre ? Create(OBJ_obj_autoband, 0, 0) : nullptr;
        if (tyre) Put(tyre, VAR_my_tree, tree->id);
        Event(top, ev_step);
        EXPECT_EQ(Get(top, VAR_init), c.init);
        EXPECT_EQ(Get(top, VAR_apple_count), c.apples);
        if (tyre) GameCode_Call(caller, caller, BFN_instance_destroy, GValue(double(tyre->id)));
        GameCode_Call(caller, caller, BFN_instance_destroy, GValue(double(tree->id)));
    }
    // With more than 20 apples in the world a new crown draws none.
    for (int k = 0; k < 21; ++k) Create(OBJ_obj_apple, 10 * k, 900);
    EXPECT_EQ(Get(Of(Create(OBJ_obj_tree, 0, 0), VAR_top), VAR_apple_count), 0);
}

// A young tree's first visible step sets its height from its growth: about one unit.
TEST_F(Plants, AYoungTreesFirstVisibleStepIsAboutOneUnitTall)
{
    CInstance* tree = Create(OBJ_obj_tree, 0, 0);
    HoldInScreen(tree, true);
    CInstance* top = Of(tree, VAR_top);
    HoldInScreen(top, false);
    Event(tree, ev_step);
    EXPECT_DOUBLE_EQ(Get(tree, VAR_grow_t), 0.005);
    EXPECT_DOUBLE_EQ(Get(tree, VAR_height), Get(tree, VAR_target_height) * 0.005);
    EXPECT_EQ(Get(top, VAR_target_z), Get(tree, VAR_height));
    // Below the handle's 40 the handle lies beyond the crown on the same line, 40 up.
    EXPECT_DOUBLE_EQ(Get(Of(tree, VAR_fake_moveable), VAR_z), 40);
}

// --- Leaves ---------------------------------------------------------------------------------------

// A crown's store holds ten leaves: the eleventh takes slot 0 and the count stays 10.
TEST_F(Plants, TheEleventhLeafOverwritesSlotZero)
{
    CInstance* tree = Create(OBJ_obj_tree, 0, 0);
    CInstance* top = Of(tree, VAR_top);
    HoldInScreen(top, true);
    Put(top, VAR_init, 1);
    Put(top, VAR_z, 200);
    Put(top, VAR_target_z, 200);
    std::vector<double> first;
    for (int k = 1; k <= 11; ++k) {
        Put(top, VAR_blad_timer, 1);
        Event(top, ev_step);
        EXPECT_EQ(Get(top, VAR_blad_timer), 0);
        EXPECT_EQ(Get(top, VAR_blaadjes), std::min(k, 10)) << k;
        EXPECT_EQ(Get(top, VAR_blaadjes_ind), k % 10) << k;
        if (k == 10) first = {Get(top, VAR_xx, 0), Get(top, VAR_yy, 0), Get(top, VAR_rr, 0)};
    }
    const std::vector<double> now = {Get(top, VAR_xx, 0), Get(top, VAR_yy, 0), Get(top, VAR_rr, 0)};
    EXPECT_NE(now, first);
    // The new leaf fell 20 to 80 from the crown, in the air at the crown's height less one step of fall.
    EXPECT_LT(Get(top, VAR_zz, 0), Get(top, VAR_z));
    const double reach = std::hypot(Get(top, VAR_xx, 0) - X(top), Get(top, VAR_yy, 0) - Y(top));
    EXPECT_GE(reach, 19.9);
    EXPECT_LE(reach, 80.1);
}

// A leaf falls, lands at height 0 and stays there; its wobble never drops
// below 0.5 in the air and dies away on the ground.
TEST_F(Plants, ALeafFallsLandsAndLiesStill)
{
    // The world's Create makes one; this room's world did not run it.
    CInstance* store = Create(OBJ_obj_blaadjes);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(Get(store, VAR_max_blaadjes), 200);
    Put(store, VAR_blaadjes_ind, 0);
    GameCode_CallScript(vls_Script_add_blad, store, store, 10, 10, 30, 255);
    ASSERT_EQ(Get(store, VAR_blaadjes), 1);
    int landedAt = -1;
    for (int step = 1; step <= 200; ++step) {
        Event(store, ev_step);
        const double zz = Get(store, VAR_zz, 0);
        ASSERT_GE(zz, 0);
        if (zz > 0) {
            EXPECT_GE(Get(store, VAR_wobble, 0), 0.5 * 0.95 - 1e-12);
        }
        if (zz == 0 && landedAt < 0) landedAt = step;
    }
    EXPECT_GT(landedAt, 0);
    EXPECT_LT(Get(store, VAR_wobble, 0), 0.01);
    EXPECT_EQ(Get(store, VAR_zz, 0), 0);
}

// --- Apples ---------------------------------------------------------------------------------------

// A hanging apple comes loose when the grown tree's crown moves with
// hspd^2 + vspd^2 above 7 or when it is picked; a shaken apple takes half the
// crown's speed, a picked one none.
TEST_F(Plants, AHangingAppleComesLooseOnlyFromAGrownTreesFastCrownOrAPick)
{
    const struct {
        double grow, hspd, vspd, picked;
        bool loose;
        double expectedHspd;
    } cases[] = {
        {1, 2, std::sqrt(3.0), 0, false, 0}, // s = 7: stays
        {1, 2.65, 0, 0, true, 1.325},       // s = 7.0225
        {1, 0, -3, 0, true, 0},
        {0.9, 3, 0, 0, false, 0}, // the tree not grown past 0.9
        {0.91, 3, 0, 0, true, 1.5},
        {0.5, 0, 0, 1, true, 0}, // picked: no share of the crown's speed
        {1, 3, 0, 1, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("grow " + std::to_string(c.grow) + " speed " + std::to_string(c.hspd) + "," +
                     std::to_string(c.vspd) + " picked " + std::to_string(c.picked));
        CInstance* tree = Create(OBJ_obj_tree, 0, 0);
        HoldInScreen(tree, false);
        Put(tree, VAR_grow_t, c.grow);
        CInstance* top = Of(tree, VAR_top);
        HoldInScreen(top, false);
        Move(top, 100, 100);
        Put(top, VAR_z, 200);
        Put(top, VAR_hspd, c.hspd);
        Put(top, VAR_vspd, c.vspd);
        CInstance* apple = Create(OBJ_obj_apple, 100, 100);
        Put(apple, VAR_my_tree_top, top->id);
        Put(apple, VAR_tree_top_offset_x, 0);
        Put(apple, VAR_z, 201); // one unit from its hanging point: the spring rests
        Put(apple, VAR_pick_up_count, c.picked);
        Event(apple, ev_step);
        EXPECT_EQ(Get(apple, VAR_my_tree_top) == GAME_NOONE, c.loose);
        EXPECT_DOUBLE_EQ(Get(apple, VAR_hspd), c.expectedHspd);
        EXPECT_EQ(Get(apple, VAR_grav), 0) << "falls from the next step on";
        GameCode_Call(caller, caller, BFN_instance_destroy, GValue(double(tree->id)));
        Event(apple, ev_step);
        EXPECT_EQ(Get(apple, VAR_my_tree_top), GAME_NOONE) << "its crown is gone";
        EXPECT_EQ(Get(apple, VAR_grav), 0.5);
        EXPECT_EQ(Get(apple, VAR_do_collision), 1);
        GameCode_Call(caller, caller, BFN_instance_destroy, GValue(double(apple->id)));
    }
}

// The global count follows every apple from its Create to its Destroy; the
// picture grows in by a tenth of the rest each step.
TEST_F(Plants, ApplesAreCountedAndGrowIn)
{
    CInstance* a = Create(OBJ_obj_apple, 0, 0);
    CInstance* b = Create(OBJ_obj_apple, 50, 0);
    EXPECT_EQ(GameCode_GetGlobal(VAR_appels).Real(), 2);
    EXPECT_EQ(Get(a, VAR_radius), 15);
    EXPECT_EQ(Get(a, VAR_craftable), 1);
    Event(b, ev_step);
    EXPECT_DOUBLE_EQ(Get(b, VAR_scale_t), 0.1);
    Event(b, ev_step);
    EXPECT_DOUBLE_EQ(Get(b, VAR_scale_t), 0.19);
    GameCode_Call(caller, caller, BFN_instance_destroy, GValue(double(a->id)));
    EXPECT_EQ(GameCode_GetGlobal(VAR_appels).Real(), 1);
}

// A planted apple whose grow flag is set becomes a young tree of the player's in its place.
TEST_F(Plants, APlantedAppleWateredEnoughBecomesThePlayersTree)
{
    CInstance* planted = Create(OBJ_obj_applehole, 130, -40);
    const int32_t id = planted->id;
    Event(planted, ev_step);
    EXPECT_TRUE(Exists(id));
    EXPECT_EQ(Count(OBJ_obj_tree), 0);
    Put(planted, VAR_grow, 1);
    Event(planted, ev_step);
    EXPECT_FALSE(Exists(id));
    ASSERT_EQ(Count(OBJ_obj_tree), 1);
    CInstance* tree = harness.FirstInstanceOf(OBJ_obj_tree);
    EXPECT_EQ(X(tree), 130);
    EXPECT_EQ(Y(tree), -40);
    EXPECT_EQ(Get(tree, VAR_player_made), 1);
    EXPECT_EQ(Get(tree, VAR_grow_t), 0);
    EXPECT_EQ(GameCode_GetGlobal(VAR_player_trees_made).Real(), 1);
}

// --- Holes, mushrooms, weeds, grass patches ---------------------------------------------------------

// A hole closer than 160 to a house foundation takes no apple; at 160 or
// with no foundation it does. The hole opens by a tenth of the rest a step.
TEST_F(Plants, AHoleNearAFoundationRefusesApples)
{
    const struct {
        double distance; // negative: no foundation
        double canPlant;
    } cases[] = {{-1, 1}, {159.9, 0}, {160, 1}, {0, 0}, {300, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        CInstance* foundation = c.distance >= 0 ? Create(OBJ_obj_fundering, 1000, 1000) : nullptr;
        CInstance* hole = Create(OBJ_obj_gat, 1000 + std::max(c.distance, 0.0), 1000);
        EXPECT_EQ(Get(hole, VAR_kan_appel_planten), 1);
        Event(hole, ev_step);
        EXPECT_EQ(Get(hole, VAR_kan_appel_planten), c.canPlant);
        EXPECT_DOUBLE_EQ(Get(hole, VAR_radius), 2.5);
        EXPECT_DOUBLE_EQ(Get(hole, VAR_ground_z), -2.5);
        if (foundation) GameCode_Call(caller, caller, BFN_instance_destroy, GValue(double(foundation->id)));
        // The test ran once: a later foundation changes nothing.
        CInstance* late = Create(OBJ_obj_fundering, X(hole), Y(hole));
        Event(hole, ev_step);
        EXPECT_EQ(Get(hole, VAR_kan_appel_planten), c.canPlant);
        GameCode_Call(caller, caller, BFN_instance_destroy, GValue(double(late->id)));
        GameCode_Call(caller, caller, BFN_instance_destroy, GValue(double(hole->id)));
    }
}

// A hole within 30 takes a mushroom away in a puff of smoke a fifth of the size; at 30 it stays.
TEST_F(Plants, AMushroomVanishesWithAHoleCloserThanThirty)
{
    const struct {
        double distance; // negative: no hole
        bool gone;
    } cases[] = {{-1, false}, {29.9, true}, {30, false}, {0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        CInstance* mushroom = Place(OBJ_obj_mushroom, -500, 800);
        const int32_t id = mushroom->id;
        CInstance* hole = c.distance >= 0 ? Create(OBJ_obj_gat, -500, 800 + c.distance) : nullptr;
        const int smoke = Count(OBJ_obj_smoke);
        Event(mushroom, ev_step);
        EXPECT_EQ(!Exists(id), c.gone);
        EXPECT_EQ(Count(OBJ_obj_smoke), smoke + (c.gone ? 1 : 0));
        if (c.gone) {
            const int32_t puff = GameCode_Call(caller, caller, BFN_instance_find, int(OBJ_obj_smoke), smoke).Int32();
            EXPECT_EQ(Get(Instance_FindById(puff), VAR_part_scale), 0.2);
        }
        if (!c.gone) GameCode_Call(caller, caller, BFN_instance_destroy, GValue(double(id)));
        if (hole) GameCode_Call(caller, caller, BFN_instance_destroy, GValue(double(hole->id)));
    }
}

// Watering adds 0.5 a step and the weed caps itself at 90 in its next step;
// held for ten steps it stays, the eleventh held step pulls it out in smoke,
// leaving its seed when it carries one.
TEST_F(Plants, AWeedGrowsToNinetyAndIsPulledOnTheEleventhHeldStep)
{
    CInstance* weed = Create(OBJ_obj_onkruid, 200, 200);
    EXPECT_EQ(Get(weed, VAR_is_static), 1);
    EXPECT_EQ(Get(weed, VAR_z), 0);
    Put(weed, VAR_height, 89);
    for (int k = 0; k < 4; ++k) {
        Put(weed, VAR_height, Get(weed, VAR_height) + 0.5); // one pouring step of the can
        Event(weed, ev_step);
    }
    EXPECT_EQ(Get(weed, VAR_height), 90);
    // Held for ten steps, then let go: the count starts again.
    Put(weed, VAR_pick_up_count, 1);
    for (int k = 0; k < 10; ++k) Event(weed, ev_step);
    EXPECT_EQ(Get(weed, VAR_remove_timer), 10);
    Put(weed, VAR_pick_up_count, 0);
    Event(weed, ev_step);
    EXPECT_EQ(Get(weed, VAR_remove_timer), 0);
    for (double hasSeed : {0.0, 1.0}) {
        SCOPED_TRACE(hasSeed);
        CInstance* w = Create(OBJ_obj_onkruid, 250, 200);
        const int32_t id = w->id;
        Put(w, VAR_has_seed, hasSeed);
        Put(w, VAR_pick_up_count, 2);
        const int smoke = Count(OBJ_obj_smoke), seeds = Count(OBJ_obj_seed);
        for (int k = 0; k < 10; ++k) Event(w, ev_step);
        EXPECT_TRUE(Exists(id));
        Event(w, ev_step);
        EXPECT_FALSE(Exists(id));
        EXPECT_EQ(Count(OBJ_obj_smoke), smoke + 1);
        EXPECT_EQ(Count(OBJ_obj_seed), seeds + int(hasSeed));
    }
    CInstance* seed = harness.FirstInstanceOf(OBJ_obj_seed);
    ASSERT_NE(seed, nullptr);
    EXPECT_EQ(Get(seed, VAR_radius), 8.5);
    EXPECT_EQ(Get(seed, VAR_ground_z), -8.5);
}

// A patch left alone counts its untouched steps and shrinks from the 1801st;
// held, it counts from 0 again; below radius 1 it is gone.
TEST_F(Plants, AGrassPatchStartsShrinkingAtUntouchedStep1801)
{
    CInstance* patch = Create(OBJ_obj_graspatch, 0, 0);
    const int32_t id = patch->id;
    EXPECT_EQ(Get(patch, VAR_radius), 9);
    Put(patch, VAR_not_used_timer, 1799);
    Event(patch, ev_step);
    EXPECT_EQ(Get(patch, VAR_not_used_timer), 1800);
    EXPECT_EQ(Get(patch, VAR_radius), 9);
    Event(patch, ev_step);
    EXPECT_DOUBLE_EQ(Get(patch, VAR_radius), 9 * 0.97);
    Put(patch, VAR_pick_up_count, 1);
    Event(patch, ev_step);
    EXPECT_EQ(Get(patch, VAR_not_used_timer), 0);
    EXPECT_DOUBLE_EQ(Get(patch, VAR_radius), 9 * 0.97);
    Put(patch, VAR_pick_up_count, 0);
    Put(patch, VAR_is_crafting, 1);
    Event(patch, ev_step);
    EXPECT_EQ(Get(patch, VAR_not_used_timer), 0);
    Put(patch, VAR_is_crafting, 0);
    Put(patch, VAR_not_used_timer, 1800);
    Put(patch, VAR_radius, 1.02);
    Event(patch, ev_step);
    EXPECT_FALSE(Exists(id));
}

// --- Bushes ---------------------------------------------------------------------------------------

// The smaller bushes count as seen while their ground point lies within the
// view grown by their margins (130, 30, 130 and 120, 50, 150, times the zoom).
TEST_F(Plants, BushVisibilityMarginsAsATable)
{
    CInstance* probe = Create(OBJ_obj_bush, 0, 0);
    const GValue bushCamera = GameCode_Get(probe, VAR_camera);
    GameCode_Set(caller, VAR_camera, bushCamera);
    const double zoom = GameCode_GetOn(bushCamera, VAR_zoom).Real();
    // The projection of the ground plane is affine: two probes give it.
    auto screen = [&](double x, double y) {
        Run(vls_Script_world_pos_to_screen_pos, x, y, 0);
        return std::make_pair(GameCode_Get(caller, VAR_res_screen_x).Real(),
                              GameCode_Get(caller, VAR_res_screen_y).Real());
    };
    const auto o = screen(0, 0), ex = screen(100, 0), ey = screen(0, 100);
    const double ax = (ex.first - o.first) / 100, ay = (ey.second - o.second) / 100;
    ASSERT_NE(ax, 0);
    ASSERT_NE(ay, 0);
    ASSERT_NEAR(ex.second, o.second, 1e-6) << "the camera is not turned";
    const double w = GameCode_GetBuiltin(caller, BVAR_view_wview, 0).Real();
    const double h = GameCode_GetBuiltin(caller, BVAR_view_hview, 0).Real();
    const struct {
        int object;
        double side, up, down;
    } kinds[] = {{OBJ_obj_bush, 130, 30, 130}, {OBJ_obj_big_bush, 120, 50, 150}};
    for (const auto& k : kinds) {
        // Screen points just inside and just outside each margin.
        const struct {
            double sx, sy;
            bool seen;
        } cases[] = {
            {w / 2, h / 2, true},
            {-k.side * zoom + 1, h / 2, true},     {-k.side * zoom - 1, h / 2, false},
            {w + k.side * zoom - 1, h / 2, true},  {w + k.side * zoom + 1, h / 2, false},
            {w / 2, -k.up * zoom + 1, true},       {w / 2, -k.up * zoom - 1, false},
            {w / 2, h + k.down * zoom - 1, true},  {w / 2, h + k.down * zoom + 1, false},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE("object " + std::to_string(k.object) + " at " + std::to_string(c.sx) + "," +
                         std::to_string(c.sy));
            CInstance* bush = Create(k.object, (c.sx - o.first) / ax, (c.sy - o.second) / ay);
            Put(bush, VAR_cull_index, Get(world, VAR_cull_timer));
            EXPECT_EQ(Get(bush, VAR_in_screen), 0);
            Event(bush, ev_draw);
            EXPECT_EQ(Get(bush, VAR_in_screen), c.seen ? 1 : 0);
            EXPECT_EQ(Get(bush, VAR_timer), c.seen ? 1 : 0) << "breathes only while seen";
            // On the other steps the flag holds.
            Put(bush, VAR_cull_index, 1 - Get(world, VAR_cull_timer));
            Move(bush, 1e6, 1e6);
            Event(bush, ev_draw);
            EXPECT_EQ(Get(bush, VAR_in_screen), c.seen ? 1 : 0);
            GameCode_Call(caller, caller, BFN_instance_destroy, GValue(double(bush->id)));
        }
    }
}

// --- Flowers, stumps, trunk lines -------------------------------------------------------------------

// A flower's state decides whether it can be picked up; a grown head springs back toward its rest point.
TEST_F(Plants, AFlowersStateDecidesItsStep)
{
    const struct {
        const char* state;
        double pickable;
    } cases[] = {{"planted", 0}, {"grown", 1}, {"pulled", 1}, {"wilted", 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        CInstance* flower = Create(OBJ_obj_flower, 60, 60);
        EXPECT_STREQ(GameCode_Get(flower, VAR_state).Text(), "grown");
        GameCode_Set(flower, VAR_state, GValue(c.state));
        Put(flower, VAR_can_be_picked_up, 7);
        Event(flower, ev_step);
        EXPECT_EQ(Get(flower, VAR_can_be_picked_up), c.pickable);
        EXPECT_EQ(Get(flower, VAR_fake_z), Get(flower, VAR_height));
        const bool grown = std::string(c.state) == "grown";
        Move(flower, 70, 60);
        Put(flower, VAR_hspd, 0);
        Event(flower, ev_step);
        EXPECT_DOUBLE_EQ(Get(flower, VAR_hspd), grown ? -10 * 0.03 * 0.94 : 0);
    }
}

// A placed stump's cut face lies at 20 + 12 - 5; a felled one's (height 36, radius 9) at 40.
TEST_F(Plants, AStumpStandsOnItsFootWithItsTopAtItsHeight)
{
    Create(OBJ_man, 2000, 2000); // the cylinder's step measures its distance
    CInstance* stump = Place(OBJ_tree_stump, 90, 90);
    EXPECT_EQ(Get(stump, VAR_radius), 12);
    EXPECT_EQ(Get(stump, VAR_height), 20);
    EXPECT_EQ(Get(stump, VAR_ground_z), -12);
    EXPECT_EQ(Get(stump, VAR_sta_radius), 12);
    EXPECT_EQ(Get(stump, VAR_is_static), 1);
    Put(stump, VAR_height, 36);
    Event(stump, ev_step);
    EXPECT_EQ(Get(stump, VAR_z), 36);
}

// A trunk line's far end lies `length` away in its direction; destroying the
// trunk takes its end with it.
TEST_F(Plants, ATrunkLineMakesItsFarEndAndTakesItAlong)
{
    CInstance* trunk = Place(OBJ_obj_boomstronk, -121, 128);
    CInstance* end = Of(trunk, VAR_next);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->objectIndex, OBJ_obj_boomstronk_next);
    const double length = Get(trunk, VAR_length);
    EXPECT_GE(length, 190);
    EXPECT_LT(length, 210);
    EXPECT_NEAR(std::hypot(X(end) + 121, Y(end) - 128), length, 1e-3);
    const double angle = std::atan2(-(Y(end) - 128), X(end) + 121) * 180 / M_PI;
    EXPECT_NEAR(std::remainder(angle - Get(trunk, VAR_angle), 360), 0, 1e-3);
    EXPECT_EQ(Get(trunk, VAR_radius), 20);
    EXPECT_EQ(Get(trunk, VAR_sta_radius), 10);
    EXPECT_EQ(Get(end, VAR_radius), 20);
    EXPECT_NEAR(Get(end, VAR_z), 20, 2);
    const int32_t endId = end->id;
    GameCode_Call(caller, caller, BFN_instance_destroy, GValue(double(trunk->id)));
    EXPECT_FALSE(Exists(endId));
}

// The trees, crowns and the rest keep running with the game's frames.
TEST_F(Plants, ThePlantsRunAThousandFramesWithoutAnError)
{
    Create(OBJ_man, 2000, 2000); // the cylinders' step measures their distance
    for (int object : {OBJ_obj_tree, OBJ_obj_tree_fake, OBJ_obj_bush, OBJ_obj_big_bush, OBJ_obj_really_big_bush,
                       OBJ_obj_mushroom, OBJ_tree_stump, OBJ_obj_gat, OBJ_obj_graspatch, OBJ_obj_flower, OBJ_obj_seed,
                       OBJ_obj_onkruid, OBJ_obj_applehole, OBJ_obj_apple, OBJ_obj_gras_drawer, OBJ_obj_gras_klein,
                       OBJ_obj_grasgebied, OBJ_obj_mosje})
        Place(object, 400 + 37 * object, 300 - 11 * object);
    CInstance* tree = Place(OBJ_obj_tree, 400, 300);
    Put(tree, VAR_grow_t, 1);
    Put(tree, VAR_omzaag_t, 50);
    Put(tree, VAR_omzaag_dir, 30);
    Frames(1000);
    EXPECT_TRUE(errors.empty());
    EXPECT_GT(Get(tree, VAR_height), 189);
}

} // namespace
