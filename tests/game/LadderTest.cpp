// The ladder in the game's running room: its values, mass and lift-together
// flag by length, the climbing frame, the support search for the end the
// player lifts, placing on release against a tree and its end, and the rungs
// its drawing lays out.
#include <cmath>
#include <vector>

#include "ConstructionFixture.h"

VLS_FUNCTION(vls_Object_obj_ladder_Step_0);
VLS_FUNCTION(vls_Object_obj_ladder_Step_2);
VLS_FUNCTION(vls_Object_obj_ladder_Draw_0);
VLS_FUNCTION(vls_Object_obj_moveable_Step_2);

namespace {

class Ladder : public Construction {
protected:
    void SetUp() override
    {
        Construction::SetUp();
        // The player far away, standing, holding nothing.
        player = Create(OBJ_man, 3000, 3000);
        ASSERT_NE(player, nullptr);
        Put(player, VAR_on_ground, 1);
        Put(player, VAR_hold_up, 0);
        Put(player, VAR_item, GAME_NOONE);
    }
    // A ladder of the given length lying level from (x, y) along +x.
    CInstance* NewLadder(double x, double y, double length = 60)
    {
        CInstance* ladder = Create(OBJ_obj_ladder, x, y);
        Put(ladder, VAR_length, length);
        CInstance* end = Of(ladder, VAR_ander);
        Put(ladder, VAR_set_ander_pos, 0);
        Move(ladder, x, y, 0);
        Move(end, x + length, y, 0);
        return ladder;
    }
    void StepAll(CInstance* ladder)
    {
        Event(vls_Object_obj_ladder_Step_0, ladder);
        Event(vls_Object_obj_ladder_Step_2, ladder);
        Event(vls_Object_obj_moveable_Step_2, Of(ladder, VAR_ander));
    }
    void Draw(CInstance* ladder) { Event(vls_Object_obj_ladder_Draw_0, ladder); }
    // A tree trunk (its own Create gives its height and crown; here a plain
    // trunk standing at the ground with a crown at rest).
    CInstance* Tree(double x, double y)
    {
        CInstance* tree = Create(OBJ_obj_tree, x, y);
        Put(tree, VAR_ladderable, 1);
        Put(tree, VAR_z, 0);
        // A plain item in place of the crown: on screen, so the tree's step leaves its height alone.
        CInstance* crown = Create(OBJ_obj_moveable, x, y);
        Put(crown, VAR_in_screen, 1);
        ReplaceCrown(tree, crown);
        return tree;
    }
    CInstance* player = nullptr;
};

TEST_F(Ladder, ANewLadderCarriesItsValuesOnBothEnds)
{
    CInstance* ladder = Create(OBJ_obj_ladder, 400, 300);
    CInstance* end = Of(ladder, VAR_ander);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(Get(ladder, VAR_length), 60);
    EXPECT_EQ(Get(ladder, VAR_width), 30);
    for (CInstance* i : {ladder, end}) {
        EXPECT_EQ(Get(i, VAR_radius), 15);
        EXPECT_EQ(Get(i, VAR_ground_z), -15);
        EXPECT_EQ(Get(i, VAR_hold_radius), 15);
        EXPECT_EQ(Get(i, VAR_giveable), 0);
        EXPECT_EQ(Get(i, VAR_collide_only_with_statics), 0);
        EXPECT_EQ(Get(i, VAR_craftable), 1);
        EXPECT_EQ(Get(i, VAR_drop_sound), SND_snd_objectLand_wood0);
        EXPECT_EQ(Get(i, VAR_drop_sound_vol_factor), 0.2);
        EXPECT_EQ(Get(i, VAR_pick_up_sound), SND_snd_grab_wood0);
        EXPECT_EQ(Text(i, VAR_name), "ladder");
    }
    EXPECT_EQ(Text(ladder, VAR_use_text), "oomf");
    EXPECT_EQ(Text(end, VAR_use_text), "ooemf");
    EXPECT_EQ(Get(ladder, VAR_capsule_collide_cylinders), 1);
    for (GameVariable v : {VAR_held, VAR_springing_moveable, VAR_other_moveable, VAR_springing_target,
                           VAR_nearest_lad})
        EXPECT_TRUE(IsNoone(ladder, v));
    const double seed = Get(ladder, VAR_random_int);
    EXPECT_GE(seed, 0);
    EXPECT_LT(seed, 360);
    // The first step: the player's prompt, the player's standing as the pick-up flag.
    Put(player, VAR_on_ground, 0);
    Event(vls_Object_obj_ladder_Step_0, ladder);
    EXPECT_EQ(Text(ladder, VAR_use_text), "z to lift");
    EXPECT_EQ(Text(end, VAR_use_text), "z to lift");
    EXPECT_EQ(Get(ladder, VAR_can_be_picked_up), 0);
    EXPECT_EQ(Get(end, VAR_can_be_picked_up), 0);
    Put(player, VAR_hold_up, 1);
    Put(player, VAR_on_ground, 1);
    Event(vls_Object_obj_ladder_Step_0, ladder);
    EXPECT_EQ(Text(ladder, VAR_use_text), "");
    EXPECT_EQ(Get(end, VAR_can_be_picked_up), 1);
    EXPECT_TRUE(errors.empty()) << errors.back();
}

TEST_F(Ladder, MassIsAQuarterOfTheLengthAndLongLaddersAreLiftedTogether)
{
    const struct {
        double length, mass, together;
    } cases[] = {{60, 15, 0}, {80, 20, 0}, {80.5, 20.125, 1}, {120, 30, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        CInstance* ladder = NewLadder(400, 300, c.length);
        StepAll(ladder);
        for (CInstance* i : {ladder, Of(ladder, VAR_ander)}) {
            EXPECT_DOUBLE_EQ(Get(i, VAR_mass), c.mass);
            EXPECT_EQ(Get(i, VAR_til_samen), c.together);
        }
    }
    EXPECT_TRUE(errors.empty()) << errors.back();
}

// The forward and side vectors of a level ladder and of one rising at 45 degrees.
TEST_F(Ladder, TheClimbingFrameFollowsTheTilt)
{
    const double h = 60 / std::sqrt(2.0);
    const struct {
        const char* name;
        double dir, dx, dy, dz, dirZ, xf, yf, zf;
    } cases[] = {
        {"level", 0, 60, 0, 0, 0, 0, 0, 1},
        {"45 degrees, the other end higher", 30, h * std::cos(M_PI / 6), -h * std::sin(M_PI / 6), h, 315,
         0.70710678 * std::cos(M_PI / 6), -0.70710678 * std::sin(M_PI / 6), 0.70710678},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CInstance* ladder = NewLadder(400, 300);
        Move(Of(ladder, VAR_ander), 400 + c.dx, 300 + c.dy, c.dz);
        Put(ladder, VAR_dir, c.dir);
        Event(vls_Object_obj_ladder_Step_2, ladder);
        EXPECT_NEAR(Get(ladder, VAR_dir_z), c.dirZ, 1e-3);
        EXPECT_NEAR(Get(ladder, VAR_xf), c.xf, 1e-4);
        EXPECT_NEAR(Get(ladder, VAR_yf), c.yf, 1e-4);
        EXPECT_NEAR(Get(ladder, VAR_zf), c.zf, 1e-4);
        EXPECT_NEAR(Get(ladder, VAR_xs), std::cos((c.dir + 90) * M_PI / 180), 1e-4);
        EXPECT_NEAR(Get(ladder, VAR_ys), -std::sin((c.dir + 90) * M_PI / 180), 1e-4);
        EXPECT_EQ(Get(ladder, VAR_zs), 0);
    }
    EXPECT_TRUE(errors.empty()) << errors.back();
}

// The held end is searched from above 30 only; a tree within 40 (on the
// ground plane) is taken, its contact at the held end's height.
TEST_F(Ladder, TheSupportSearchStartsAboveThirty)
{
    CInstance* tree = Tree(470, 300);
    for (double z : {30.0, 30.001}) {
        SCOPED_TRACE(z);
        CInstance* ladder = NewLadder(400, 300);
        Move(ladder, 440, 300, z);
        Put(player, VAR_item, ladder->id);
        Event(vls_Object_obj_ladder_Step_2, ladder);
        EXPECT_EQ(Get(ladder, VAR_held), ladder->id);
        if (z == 30) {
            EXPECT_TRUE(IsNoone(ladder, VAR_nearest_lad));
        } else {
            EXPECT_EQ(Get(ladder, VAR_nearest_lad), tree->id);
            EXPECT_DOUBLE_EQ(Get(ladder, VAR_spring_target_z), z);
            const double reach = Get(tree, VAR_radius) + 15;
            EXPECT_NEAR(Get(ladder, VAR_spring_target_x), 470 - reach, 1e-4);
            EXPECT_NEAR(Get(ladder, VAR_spring_target_y), 300, 1e-4);
        }
        Put(player, VAR_item, GAME_NOONE);
        Destroy(ladder);
    }
    EXPECT_TRUE(errors.empty()) << errors.back();
}

// A beam is taken when the held end is less than 40 from its axis, its
// contact point on the axis moved out by both radii and kept below 0.95 of
// the ladder's length.
TEST_F(Ladder, ABeamIsTakenWithinFortyOfItsAxis)
{
    CInstance* beam = Create(OBJ_obj_balk, 300, 200);
    CInstance* far = Of(beam, VAR_ander);
    Put(beam, VAR_set_ander_pos, 0);
    Move(beam, 300, 200, 50);
    Move(far, 540, 200, 50);
    for (CInstance* i : {beam, far}) Put(i, VAR_ladderable, 1);
    for (double gap : {40.0, 39.999}) {
        SCOPED_TRACE(gap);
        CInstance* ladder = NewLadder(420, 300);
        Move(ladder, 420, 200 + gap, 50);
        Put(player, VAR_item, ladder->id);
        Event(vls_Object_obj_ladder_Step_2, ladder);
        if (gap == 40) {
            EXPECT_TRUE(IsNoone(ladder, VAR_nearest_lad));
        } else {
            EXPECT_EQ(Get(ladder, VAR_nearest_lad), beam->id);
            EXPECT_NEAR(Get(ladder, VAR_target_t), 0.5, 1e-9);
            EXPECT_NEAR(Get(ladder, VAR_spring_target_x), 420, 1e-4);
            EXPECT_NEAR(Get(ladder, VAR_spring_target_y), 200 + Get(beam, VAR_radius) + 15, 1e-4);
            EXPECT_DOUBLE_EQ(Get(ladder, VAR_spring_target_z), 50);
        }
        Put(player, VAR_item, GAME_NOONE);
        Destroy(ladder);
    }
    // A contact higher than 0.95 of the length is lowered to it.
    CInstance* ladder = NewLadder(420, 300);
    Move(beam, 300, 200, 80);
    Move(far, 540, 200, 80);
    Move(ladder, 420, 220, 80);
    Put(player, VAR_item, ladder->id);
    Event(vls_Object_obj_ladder_Step_2, ladder);
    EXPECT_EQ(Get(ladder, VAR_nearest_lad), beam->id);
    EXPECT_DOUBLE_EQ(Get(ladder, VAR_spring_target_z), 57);
    EXPECT_TRUE(errors.empty()) << errors.back();
}

// Let go of while a tree is found, the ladder plays one placing sound and
// springs against the tree, its foot aiming at the ground on its own side;
// a hand on it ends placing, and so does a shaking crown.
TEST_F(Ladder, LetGoOfNearATreeItLeansAgainstItUntilDisturbed)
{
    SoundCounter sounds(caller);
    ASSERT_TRUE(sounds.ready);
    CInstance* tree = Tree(470, 300);
    CInstance* crown = Of(tree, VAR_top);
    CInstance* ladder = NewLadder(400, 300);
    CInstance* foot = Of(ladder, VAR_ander);
    GameCode_SetBuiltin(Of(ladder, VAR_camera), BVAR_x, GValue(400));
    GameCode_SetBuiltin(Of(ladder, VAR_camera), BVAR_y, GValue(300));
    // The player lifts the leader end beside the tree, the foot behind it.
    Move(ladder, 445, 300, 40);
    Move(foot, 400, 300, 0);
    Put(player, VAR_item, ladder->id);
    Put(ladder, VAR_pick_up_count, 1);
    Event(vls_Object_obj_ladder_Step_2, ladder);
    ASSERT_EQ(Get(ladder, VAR_nearest_lad), tree->id);
    const double topZ = Get(ladder, VAR_spring_target_z);
    sounds.Played();
    Put(player, VAR_item, GAME_NOONE);
    Put(ladder, VAR_pick_up_count, 0);
    Event(vls_Object_obj_ladder_Step_2, ladder);
    EXPECT_EQ(sounds.Played(), 1);
    EXPECT_EQ(Get(ladder, VAR_springing_target), tree->id);
    EXPECT_EQ(Get(ladder, VAR_springing_moveable), ladder->id);
    EXPECT_EQ(Get(ladder, VAR_other_moveable), foot->id);
    const double reach = std::sqrt(60 * 60 - topZ * topZ);
    EXPECT_NEAR(Get(ladder, VAR_other_target_x), 470 - reach, 1e-3);
    EXPECT_NEAR(Get(ladder, VAR_other_target_y), 300, 1e-3);
    EXPECT_EQ(Get(ladder, VAR_other_target_z), 0);
    // Whole frames: the capsule's own step and the items' motion run as inherited events.
    Frames(120);
    EXPECT_EQ(Get(ladder, VAR_springing_target), tree->id) << "still leaning";
    EXPECT_NEAR(Pos(ladder, BVAR_x), Get(ladder, VAR_spring_target_x), 3);
    EXPECT_NEAR(Get(ladder, VAR_z), topZ, 3);
    EXPECT_LT(Pos(foot, BVAR_x), Pos(ladder, BVAR_x));
    // The crown shakes: placing ends.
    Put(crown, VAR_hspd, 1.5);
    Event(vls_Object_obj_ladder_Step_2, ladder);
    EXPECT_TRUE(IsNoone(ladder, VAR_springing_moveable));
    EXPECT_TRUE(IsNoone(ladder, VAR_springing_target));
    EXPECT_TRUE(IsNoone(ladder, VAR_other_moveable));
    EXPECT_TRUE(errors.empty()) << errors.back();
}

TEST_F(Ladder, PickingAnEndUpEndsPlacing)
{
    CInstance* tree = Tree(470, 300);
    CInstance* ladder = NewLadder(400, 300);
    Move(ladder, 445, 300, 40);
    Put(player, VAR_item, ladder->id);
    Put(ladder, VAR_pick_up_count, 1);
    Event(vls_Object_obj_ladder_Step_2, ladder);
    Put(player, VAR_item, GAME_NOONE);
    Put(ladder, VAR_pick_up_count, 0);
    Event(vls_Object_obj_ladder_Step_2, ladder);
    ASSERT_EQ(Get(ladder, VAR_springing_target), tree->id);
    Put(Of(ladder, VAR_ander), VAR_pick_up_count, 1);
    Event(vls_Object_obj_ladder_Step_2, ladder);
    EXPECT_TRUE(IsNoone(ladder, VAR_springing_target));
    EXPECT_TRUE(errors.empty()) << errors.back();
}

// The rungs: one every 18 pixels of length, none closer than one spacing to
// an end, each skewed by at most a tenth of the spacing, the same in every frame.
TEST_F(Ladder, RungsAreLaidOutEveryEighteenPixels)
{
    const struct {
        double length;
        int rungs;
    } cases[] = {{60, 2}, {80, 3}, {120, 5}, {36, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        CInstance* ladder = NewLadder(400, 300, c.length);
        Draw(ladder);
        const double part = 18 / c.length;
        EXPECT_DOUBLE_EQ(Get(ladder, VAR_tree_part), part);
        ASSERT_EQ(Get(ladder, VAR_allowed_sta_t_count), c.rungs);
        std::vector<double> first;
        for (int k = 0; k < c.rungs; ++k) {
            const double t = Get(ladder, VAR_allowed_sta_t, k);
            EXPECT_LE(std::fabs(t - (k + 1) * part), 0.1 * part + 1e-12) << k;
            first.push_back(t);
        }
        if (c.rungs > 0) EXPECT_NEAR(Get(ladder, VAR_i2) - (c.rungs * part), (c.rungs * part) - Get(ladder, VAR_i1), 1e-12);
        Draw(ladder);
        for (int k = 0; k < c.rungs; ++k) EXPECT_EQ(Get(ladder, VAR_allowed_sta_t, k), first[size_t(k)]) << k;
        if (c.rungs > 0) {
            Put(ladder, VAR_random_int, Get(ladder, VAR_random_int) + 17);
            Draw(ladder);
            EXPECT_NE(Get(ladder, VAR_allowed_sta_t, 0), first[0]) << "another ladder, another skew";
        }
    }
    EXPECT_TRUE(errors.empty()) << errors.back();
}

} // namespace
