// The characters' scripts through the game's own container: the body frame,
// the step logic's movement, prompts and grabbing, picking up, letting go and
// jumping, holding, foot steps, landing, climbing, the gamepad choice and the
// item queries, on characters made with the variables their Create event
// gives them.
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <utility>

#include "Files/IO/Gamepad_Class.h"
#include "Files/IO/IO_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Runner/CommandLine.h"
#include "GameFixture.h"
#include "game/Game_World.h"

// Runs the characters' scripts one call at a time and compares the variables they leave behind
// with numbers worked out by hand. A test builds its cast with Character, Item, Capsule and Make,
// changes a few variables, and runs a script through RunOn or Logic. It then reads the outcome
// back with Of. The scripts and the tests meet in the instances' variables and in the camera of
// the base fixture, whose menu and AI flags change what the step logic does. SetUp gives the
// scripts a current room, an id range of their own and a world with a cull map, and TearDown takes
// the room and id range away again.
VLS_FUNCTION(vls_Script_man_logic);
VLS_FUNCTION(vls_Script_man_pick_up);
VLS_FUNCTION(vls_Script_man_let_go);
VLS_FUNCTION(vls_Script_man_jump);
VLS_FUNCTION(vls_Script_man_set_positioning_vars);
VLS_FUNCTION(vls_Script_man_hold_item);
VLS_FUNCTION(vls_Script_stap_voet);
VLS_FUNCTION(vls_Script_add_voetstap);
VLS_FUNCTION(vls_Script_man_spring_op_iets);
VLS_FUNCTION(vls_Script_man_ga_op_ladder);
VLS_FUNCTION(vls_Script_man_klim_state);
VLS_FUNCTION(vls_Script_set_gamepad_controls);
VLS_FUNCTION(vls_Script_nearest_item);
VLS_FUNCTION(vls_Script_opgepakt);
VLS_FUNCTION(vls_Script_buur_try_pick_up);
VLS_FUNCTION(vls_Script_nearest_ladderable);
VLS_FUNCTION(vls_Script_nearest_ropeable);
VLS_FUNCTION(vls_Script_closest_waypoint_to_target);

namespace {
using Vars = std::initializer_list<std::pair<GameVariable, double>>;

// Adds the characters' world to the base fixture: a current room, a separate id range, and
// builders that fill in the variables the scripts read. Instances live as long as one test, so
// tests with several cases place later casts far apart or use a fresh character for a case.
class Player : public GameFixture {
protected:
    // The base SetUp has to run first, because the camera, the caller and the harness used below
    // come from it. The first number given to SetCamera is the rotation that turns the arrow keys.
    // A failed ASSERT here returns at once, and gtest then skips the test body.
    void SetUp() override
    {
        GameFixture::SetUp();
        SetCamera(0, 1, 0.5, 0.5);
        for (const char* name : {"menu", "escape_menu", "mirlen_AI"}) ASSERT_TRUE(harness.Set(camera, name, 0));
        // The fixture's own movable instance: no item, as its Create event would leave it.
        for (const GameVariable v :
             {VAR_is_crafting, VAR_can_be_picked_up, VAR_ladderable, VAR_can_attach_rope, VAR_craftable})
            GameCode_Set(caller, v, GValue(0));
        // A current room (so that scripts can create instances; they join the harness's lists)
        // and the world's cull map, which tells a culled instance from a destroyed one.
        RoomInstances* lists = Instance_RoomLists();
        // The instance lists are read before the room becomes current and put back after it.
        // Without that order, instances made by scripts could end up in lists the harness does not
        // look at.
        Room_SetCurrent(&m_room, 0);
        Instance_SetRoomLists(lists);
        // Instances the scripts create take ids far above the fixture's own.
        m_idCounter = g_InstanceIdCounter;
        // The old counter is kept in m_idCounter so that TearDown can restore it; otherwise the
        // high range would leak into later tests of the same process.
        g_InstanceIdCounter = 900000;
        CInstance* world = harness.CreateInstance(OBJ_world);
        // The map has to be a real, empty ds_map. Scripts that look up a held item's id then find
        // nothing in it, which is how an item that was destroyed counts as gone.
        GameCode_Set(world, VAR_cull_dict, GameCode_Call(world, world, BFN_ds_map_create));
    }
    // The room is taken out of use while m_room still exists, with the same save and restore of
    // the lists as in SetUp. The base TearDown comes last because it ends what the lines above
    // still work with.
    void TearDown() override
    {
        RoomInstances* lists = Instance_RoomLists();
        Room_SetCurrent(nullptr, -1);
        Instance_SetRoomLists(lists);
        g_InstanceIdCounter = m_idCounter;
        GameFixture::TearDown();
    }
    // Scripts handle ids as real numbers, so an id is passed as a double. A 32-bit id fits a
    // double exactly, which is why tests can compare ids with EXPECT_EQ.
    GValue Id(CInstance* i) { return GValue(double(i->id)); }
    // Reads go through Real(), so these helpers suit numbers and ids. Tests fetch text variables
    // with GameCode_Get and Text() instead.
    double Of(CInstance* i, GameVariable v) { return GameCode_Get(i, v).Real(); }
    double Of(CInstance* i, GameVariable v, int k) { return GameCode_Get(i, v, k).Real(); }
    void Set(CInstance* i, GameVariable v, const GValue& value) { GameCode_Set(i, v, value); }
    void Set(CInstance* i, GameVariable v, int k, const GValue& value) { GameCode_Set(i, v, k, value); }
    // Sets nothing beyond what the caller lists, so a script that reads another variable of such
    // an instance needs it named in vars. The list is applied in order, and a later entry for the
    // same variable wins.
    CInstance* Make(int object, double x, double y, Vars vars = {})
    {
        CInstance* i = harness.CreateInstance(object, float(x), float(y));
        for (const auto& [v, value] : vars) GameCode_Set(i, v, GValue(value));
        return i;
    }
    // A movable item with the defaults of its Create event.
    CInstance* Item(int object, double x, double y, double z, Vars vars = {})
    {
        // The defaults go in first and the caller's vars at the very end, so an entry such as
        // {VAR_standable, 0} replaces the default 1. Vars holds doubles, so name, use_type and
        // use_text can be changed only with Set after the item is made.
        CInstance* i =
            Make(object, x, y,
                 {{VAR_z, z},          {VAR_hspd, 0},           {VAR_vspd, 0},          {VAR_zspd, 0},
                  {VAR_is_capsule, 0}, {VAR_is_tool, 0},        {VAR_pick_up_count, 0}, {VAR_can_be_picked_up, 1},
                  {VAR_is_item, 1},    {VAR_is_crafting, 0},    {VAR_pak_priority, 0},  {VAR_midden_pak, 0},
                  {VAR_mass, 10},      {VAR_hold_radius, 10},   {VAR_hold_z_angle, 0},  {VAR_hold_side_angle, 0},
                  {VAR_sleep_item, 0}, {VAR_do_animation, 0},   {VAR_prevent_jump, 0},  {VAR_jump_met_capsule, 0},
                  {VAR_standable, 1},  {VAR_radius, 8},         {VAR_craftable, 0},     {VAR_ander, GAME_NOONE},
                  {VAR_ladderable, 0}, {VAR_can_attach_rope, 0}});
        Set(i, VAR_name, GValue(""));
        Set(i, VAR_use_type, GValue("hold up"));
        Set(i, VAR_use_text, GValue(""));
        for (const auto& [v, value] : vars) GameCode_Set(i, v, GValue(value));
        return i;
    }
    // A capsule from (x, y, z) to (x2, y2, z2): two ends that name each other.
    std::pair<CInstance*, CInstance*> Capsule(int object, double x, double y, double z, double x2, double y2, double z2,
                                              Vars vars = {})
    {
        // The extra vars reach the first end alone. The second end is a plain OBJ_obj_moveable
        // with Item's defaults, and a test that needs a flag on both ends has to set it there
        // itself, as the ladder query test does with ladderable.
        CInstance* a = Item(object, x, y, z, vars);
        CInstance* b = Item(OBJ_obj_moveable, x2, y2, z2);
        // The length is the distance in three dimensions: a beam from (0, 0, 10) to (100, 0, 110)
        // is about 141.4 long, not 100. Positions along a capsule run from 0 at the first end to 1
        // at the second, so the length turns a share into a distance.
        const double length = std::sqrt((x2 - x) * (x2 - x) + (y2 - y) * (y2 - y) + (z2 - z) * (z2 - z));
        for (CInstance* e : {a, b}) {
            Set(e, VAR_is_capsule, GValue(1));
            Set(e, VAR_length, GValue(length));
            Set(e, VAR_min_sta_t, GValue(0));
            Set(e, VAR_max_sta_t, GValue(1));
            Set(e, VAR_ignore_list_length, GValue(0));
            Set(e, VAR_ignore_list, 0, GValue(GAME_NOONE));
        }
        // The first end is the leader. Landing, ladder and rope queries answer with the leader's
        // id, so tests compare with the first of the returned pair even when a script was given
        // the second.
        Set(a, VAR_leader, GValue(1));
        Set(b, VAR_leader, GValue(0));
        Set(a, VAR_touwen, GValue(0)); // no rope points until a test gives some
        Set(a, VAR_ander, Id(b));
        Set(b, VAR_ander, Id(a));
        return {a, b};
    }
    // A character of the object (man or buurman) standing upright at (x, y, z)
    // with its head 40 above, as its Create event leaves it.
    CInstance* Character(int object, double x, double y, double z = 20, double radius = 16)
    {
        // Head and talkie are made before the body because the body stores their ids. The head's
        // grav is the opposite of the body's 0.5, and the two are tied together through ander like
        // the ends of a capsule.
        CInstance* head = Item(OBJ_obj_moveable, x, y, z + 40, {{VAR_grav, -0.5}});
        CInstance* talkie = Make(OBJ_talkie, x, y, {{VAR_talking, 0}, {VAR_target_t, 0}, {VAR_target_z_offset, 0}});
        // These entries override Item's defaults. A character is thus a capsule leader that cannot
        // be stood on, and it starts on the ground, controlled and with empty hands. Tests of
        // falling or catching must therefore clear on_ground themselves.
        CInstance* c = Item(object, x, y, z,
                            {{VAR_radius, radius},
                             {VAR_draw_radius, radius + 4},
                             {VAR_angle, 0},
                             {VAR_is_capsule, 1},
                             {VAR_leader, 1},
                             {VAR_standable, 0},
                             {VAR_item, GAME_NOONE},
                             {VAR_staat_op, GAME_NOONE},
                             {VAR_stond_op, GAME_NOONE},
                             {VAR_on_ground, 1},
                             {VAR_controlled, 1},
                             {VAR_hold_up, 0},
                             {VAR_man_pitch, 1},
                             {VAR_buur, GAME_NOONE},
                             {VAR_forced_let_go, 0},
                             {VAR_grab_down, 0},
                             {VAR_jump_pressed, 0},
                             {VAR_jump_down, 0},
                             {VAR_op_schouders, 0},
                             {VAR_van_schouders_afgesprongen, 0},
                             {VAR_van_ladder_afgesprongen, 0},
                             {VAR_hold_angle, 0},
                             {VAR_hold_t, 0},
                             {VAR_hold_dist, 0},
                             {VAR_hold_lerp, 0},
                             {VAR_hand_stap_teller, 0},
                             {VAR_hand_stap_index, 0},
                             {VAR_hand_stap_snelheid, 100},
                             {VAR_opgepakt_count, 0},
                             {VAR_can_be_picked_up, 1},
                             {VAR_sta_dir, 0},
                             {VAR_grav, 0.5},
                             {VAR_ooo_timer, 0},
                             {VAR_ng_timer, 0},
                             {VAR_klim_targ, GAME_NOONE},
                             {VAR_stap_teller, 0},
                             {VAR_mass, 20}});
        // The body reaches its head through both hoofd and ander. The head gets its capsule flag
        // and length here because Item made it with is_capsule 0 and no length.
        Set(c, VAR_hoofd, Id(head));
        Set(c, VAR_ander, Id(head));
        Set(head, VAR_ander, Id(c));
        Set(head, VAR_is_capsule, GValue(1));
        Set(c, VAR_length, GValue(40));
        Set(head, VAR_length, GValue(40));
        Set(c, VAR_camera, Id(camera));
        Set(c, VAR_my_talkie, Id(talkie));
        Set(c, VAR_talk_type, GValue(""));
        Set(c, VAR_opgepakte_items, 0, GValue(0));
        // Hands and feet are two-element arrays. They start at 0, so a test can tell a slot that a
        // script wrote from one it left alone.
        for (int k = 0; k < 2; ++k) {
            Set(c, VAR_hand_t, k, GValue(0));
            for (GameVariable v : {VAR_hand_x, VAR_hand_y, VAR_hand_z, VAR_voet_t, VAR_voet_x, VAR_voet_y, VAR_voet_z,
                                   VAR_voet_xprev, VAR_voet_yprev, VAR_voet_zprev, VAR_voet_lerp_t})
                Set(c, v, k, GValue(0));
        }
        // Forty is the size of the footprint ring: after slot 39 the index goes back to 0.
        Set(c, VAR_voetstap_count, GValue(40));
        Set(c, VAR_voetstap_index, GValue(0));
        // This has to come last, since hips, shoulders and axes are worked out from the angle,
        // radius and head set above. A test that changes the angle afterwards and wants the frame
        // to match must run the script again.
        GameCode_CallScript(vls_Script_man_set_positioning_vars, c, c);
        return c;
    }
    // The instance serves as both self and other. A script error arrives as ScriptStopped and
    // becomes a non-fatal failure with the last message, so the test goes on with a default GValue
    // and its later checks may fail as a result.
    template <class... A> GValue RunOn(CInstance* self, CompiledFunction script, A&&... arguments)
    {
        try {
            return GameCode_CallScript(script, self, self, std::forward<A>(arguments)...);
        } catch (const ScriptStopped&) {
            ADD_FAILURE() << "the game stopped: " << (errors.empty() ? "" : errors.back());
        }
        return GValue();
    }
    // Runs one step of the character's logic. The key values are -1, 0 or 1, with negative y
    // meaning up. The buttons are not arguments: tests set grab_down, jump_pressed and jump_down
    // on the character beforehand.
    void Logic(CInstance* c, double keyX, double keyY) { RunOn(c, vls_Script_man_logic, keyX, keyY, 0); }
    CInstance* Head(CInstance* c) { return Instance_FindById(GameCode_Get(c, VAR_hoofd).Int32()); }
    CRoom m_room;
    int32_t m_idCounter = 0;
    // The newest instance of the object, as a with-loop visits it first.
    CInstance* Newest(int object)
    {
        // GameWith changes the self and other it is given, so the loop works on local copies and
        // the fixture's caller stays as it was. The first instance visited is kept, and nullptr
        // comes back when there is none.
        CInstance* self = caller;
        CInstance* other = caller;
        CInstance* found = nullptr;
        for (GameWith with(self, other, object); with.Next();)
            if (found == nullptr) found = self;
        return found;
    }
    int Count(int object)
    {
        CInstance* self = caller;
        CInstance* other = caller;
        int count = 0;
        for (GameWith with(self, other, object); with.Next();) ++count;
        return count;
    }
};

// ---------------------------------------------------------------------------------------- body frame

TEST_F(Player, AnUprightBodyGetsItsAxesHipsAndShouldersFromItsAngleAndRadius)
{
    // The widths follow from the radius: hips lie 1.3 radii apart and shoulders 1.9, so 16 gives
    // 20.8 and 30.4, and 21 gives 27.3 and 39.9. At angle 90 the forward axis is (0, -1), because
    // y grows downward while angles turn counter-clockwise.
    struct Case {
        double angle, radius, side[3], forward[3], hips, shoulders;
    };
    const Case cases[] = {
        {0, 16, {0, -1, 0}, {1, 0, 0}, 20.8, 30.4},
        {90, 16, {-1, 0, 0}, {0, -1, 0}, 20.8, 30.4},
        {0, 21, {0, -1, 0}, {1, 0, 0}, 27.3, 39.9},
    };
    for (const Case& c : cases) {
        CInstance* man = Character(OBJ_man, 100, 200, 20, c.radius);
        Set(man, VAR_angle, GValue(c.angle));
        // Character already ran the script at angle 0, so it must run again after the angle is
        // changed.
        RunOn(man, vls_Script_man_set_positioning_vars);
        EXPECT_NEAR(Of(man, VAR_up_z), 1, 1e-9);
        const GameVariable side[] = {VAR_side_x, VAR_side_y, VAR_side_z}, fwd[] = {VAR_for_x, VAR_for_y, VAR_for_z};
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(Of(man, side[a]), c.side[a], 1e-6) << c.angle;
            EXPECT_NEAR(Of(man, fwd[a]), c.forward[a], 1e-6) << c.angle;
        }
        // The navel lies halfway between the body at 20 and the head at 60. With radius 16 the
        // hips are at 20 - 8 = 12 and the shoulders at 20 + 12.8 = 32.8.
        EXPECT_NEAR(Of(man, VAR_navel_z), 40, 1e-9);
        EXPECT_NEAR(Of(man, VAR_heup_z, 0), 20 - c.radius * 0.5, 1e-9);
        EXPECT_NEAR(Of(man, VAR_schouder_z, 1), 20 + c.radius * 0.8, 1e-9);
        // Measures from index 0 to index 1 in the ground plane, so the width can be checked
        // whatever way the body faces.
        auto apart = [&](GameVariable x, GameVariable y) {
            return std::hypot(Of(man, x, 0) - Of(man, x, 1), Of(man, y, 0) - Of(man, y, 1));
        };
        EXPECT_NEAR(apart(VAR_heup_x, VAR_heup_y), c.hips, 1e-6);
        EXPECT_NEAR(apart(VAR_schouder_x, VAR_schouder_y), c.shoulders, 1e-6);
    }
    // Index 0 lies on the +y side at angle 0.
    CInstance* man = Character(OBJ_man, 0, 0);
    EXPECT_GT(Of(man, VAR_heup_y, 0), 0);
    EXPECT_LT(Of(man, VAR_heup_y, 1), 0);
}

// ------------------------------------------------------------------------------------ movement

TEST_F(Player, TheArrowKeysWalkAlongTheCameraTurnedAxes)
{
    struct Case {
        double rotation, keyX, keyY, dir;
    };
    // The expected direction is the key's own direction minus the camera rotation. The up key
    // points to 90; with the camera at 90 it becomes 0, and the right key becomes -90, which is
    // 270.
    const Case cases[] = {{0, 1, 0, 0}, {0, 0, -1, 90}, {90, 1, 0, 270}, {90, 0, -1, 0}, {180, 1, 0, 180}};
    for (const Case& c : cases) {
        SetCamera(c.rotation, 1, 0.5, 0.5);
        CInstance* man = Character(OBJ_man, 0, 0);
        Logic(man, c.keyX, c.keyY);
        const double r = c.dir * M_PI / 180;
        // On the ground one step from rest gives a push of 0.55. The sine is negated because a
        // positive vspd moves down the screen.
        EXPECT_NEAR(Of(man, VAR_hspd), 0.55 * std::cos(r), 1e-6) << c.rotation << " " << c.keyX << c.keyY;
        EXPECT_NEAR(Of(man, VAR_vspd), -0.55 * std::sin(r), 1e-6) << c.rotation << " " << c.keyX << c.keyY;
        // The head is pushed 5 % harder than the body, 0.5775 against 0.55. The body also keeps
        // its own push apart from its speed in hspd_plus.
        EXPECT_NEAR(Of(Head(man), VAR_hspd), 1.05 * 0.55 * std::cos(r), 1e-6);
        EXPECT_NEAR(Of(man, VAR_hspd_plus), 0.55 * std::cos(r), 1e-6);
    }
}

TEST_F(Player, WalkingPushDependsOnHoldingUpStandingAndControl)
{
    // Held up: 0.4; in the air: no push; not controlled: no push; the menu takes control.
    CInstance* up = Character(OBJ_man, 0, 0);
    // With hold_up set the push drops from 0.55 to 0.4, even though this character carries no
    // item.
    Set(up, VAR_hold_up, GValue(1));
    Logic(up, 1, 0);
    EXPECT_NEAR(Of(up, VAR_hspd), 0.4, 1e-6);
    CInstance* air = Character(OBJ_man, 0, 0);
    // Without ground and without anything in staat_op there is nothing to push off from, so the
    // key has no effect on the speed.
    Set(air, VAR_on_ground, GValue(0));
    Logic(air, 1, 0);
    EXPECT_EQ(Of(air, VAR_hspd), 0);
    EXPECT_NEAR(Of(air, VAR_angle), 0, 1e-9);
    CInstance* idle = Character(OBJ_man, 0, 0);
    Set(idle, VAR_angle, GValue(90));
    Logic(idle, 0, 0);
    EXPECT_EQ(Of(idle, VAR_hspd), 0);
    // Turning toward the input: 5 % of the way.
    CInstance* turn = Character(OBJ_man, 0, 0);
    // The input points to 0 and the body to 90. One step covers 5 % of the difference: 90 - 4.5 =
    // 85.5.
    Set(turn, VAR_angle, GValue(90));
    Logic(turn, 1, 0);
    EXPECT_NEAR(Of(turn, VAR_angle), 85.5, 1e-4);
    // The flag sits on the shared camera and is not set back, so it affects every character
    // stepped after this line. The cases that need control therefore come first.
    ASSERT_TRUE(harness.Set(camera, "escape_menu", 1));
    CInstance* paused = Character(OBJ_man, 0, 0);
    Logic(paused, 1, 0);
    EXPECT_EQ(Of(paused, VAR_controlled), 0);
    EXPECT_EQ(Of(paused, VAR_hspd), 0);
}

TEST_F(Player, TheTitleMenuWalksTheCharacterToThePointNearTheIntroArea)
{
    CInstance* arena = Make(OBJ_obj_intro_arena, 1000, 1000, {{VAR_radius, 100}});
    (void)arena;
    // With the menu open the logic clears controlled and steers by itself, so the right key passed
    // below has to leave no trace in hspd.
    ASSERT_TRUE(harness.Set(camera, "menu", 1));
    CInstance* man = Character(OBJ_man, 760, 0);
    Logic(man, 1, 0);
    EXPECT_EQ(Of(man, VAR_controlled), 0);
    // Straight down toward (760, 840): direction 270.
    EXPECT_NEAR(Of(man, VAR_hspd), 0, 1e-6);
    // The walk in the menu uses a push of 0.45 instead of 0.55, and the head again gets 1.05 times
    // as much. Down is positive vspd.
    EXPECT_NEAR(Of(man, VAR_vspd), 0.45, 1e-6);
    EXPECT_NEAR(Of(Head(man), VAR_vspd), 0.45 * 1.05, 1e-6);
    // Within 10 of the point: no push.
    CInstance* there = Character(OBJ_man, 765, 840);
    Logic(there, 0, 0);
    EXPECT_EQ(Of(there, VAR_vspd), 0);
    // After the menu: control comes back beyond twice the radius, below and right of the centre.
    ASSERT_TRUE(harness.Set(camera, "menu", 0));
    // At the centre of the arena the menu is closed but control is not yet given back, and the
    // logic still walks the character out toward positive x.
    CInstance* intro = Character(OBJ_man, 1000, 1000);
    Set(intro, VAR_controlled, GValue(0));
    Logic(intro, 0, 0);
    EXPECT_EQ(Of(intro, VAR_controlled), 0);
    EXPECT_GT(Of(intro, VAR_hspd), 0);
    // The offset (250, 250) is about 354 from the centre, beyond twice the radius of 100. Control
    // returns within the same step as the key is read, so the full push of 0.55 shows up at once.
    CInstance* out = Character(OBJ_man, 1250, 1250);
    Set(out, VAR_controlled, GValue(0));
    Logic(out, 1, 0);
    EXPECT_EQ(Of(out, VAR_controlled), 1);
    EXPECT_NEAR(Of(out, VAR_hspd), 0.55, 1e-6);
}

TEST_F(Player, StandingOnABeamHalvesThePushAndTiltsItUpTheSlope)
{
    // The beam rises 100 over a run of 100, which is the 45 degrees the expected numbers use. The
    // character is off the ground, so the push can come only from what staat_op names.
    auto [low, high] = Capsule(OBJ_obj_balk, 0, 0, 10, 100, 0, 110);
    CInstance* man = Character(OBJ_man, 50, 0, 80);
    Set(man, VAR_on_ground, GValue(0));
    Set(man, VAR_staat_op, Id(low));
    Logic(man, 1, 0);
    // Along the beam at 45 degrees: the halved 0.275 split into x and z.
    EXPECT_NEAR(Of(man, VAR_hspd), 0.275 * std::cos(M_PI / 4), 1e-6);
    // On the beam the 0.55 is halved to 0.275 and then split, about 0.194 along x and as much
    // along z. The head takes 0.8 of the vertical part, about 0.156.
    EXPECT_NEAR(Of(man, VAR_zspd), 0.275 * std::sin(M_PI / 4), 1e-6);
    EXPECT_NEAR(Of(Head(man), VAR_zspd), 0.8 * 0.275 * std::sin(M_PI / 4), 1e-6);
    // Jumping off with input: 2.5 along the input, 9 up; standing still on the kart: 2.25 and 7.5.
    Set(man, VAR_jump_pressed, GValue(1));
    // Standing on the second end works just like standing on the leader. The 9 is compared exactly
    // although the step before left some zspd on the character, so the jump sets the vertical
    // speed and does not add to it.
    Set(man, VAR_staat_op, Id(high));
    Logic(man, 0, -1);
    EXPECT_NEAR(Of(man, VAR_vspd), -2.5, 1e-6);
    EXPECT_EQ(Of(man, VAR_zspd), 9);
    EXPECT_EQ(Of(man, VAR_staat_op), GAME_NOONE);
    auto [kart, kartEnd] = Capsule(OBJ_obj_skelter, 0, 0, 10, 50, 0, 10);
    (void)kartEnd;
    // Item does not create these three variables, so the kart is given them here before the logic
    // runs with it as the ground.
    for (const auto v : {VAR_trapper_rot, VAR_real_speed, VAR_angle}) Set(kart, v, GValue(0));
    CInstance* rider = Character(OBJ_man, 20, 0, 60);
    Set(rider, VAR_staat_op, Id(kart));
    // With no input the jump goes along the facing, which is angle 0 for both rider and kart,
    // hence a positive hspd. It is weaker than a jump with a key down: 2.25 and 7.5 against 2.5
    // and 9.
    Set(rider, VAR_jump_pressed, GValue(1));
    Logic(rider, 0, 0);
    EXPECT_NEAR(Of(rider, VAR_hspd), 2.25, 1e-6);
    EXPECT_NEAR(Of(rider, VAR_zspd), 7.5, 1e-9);
    // A thing that is not standable is left without a jump, and gives no ground push.
    CInstance* ball = Item(OBJ_obj_ball, 0, 0, 10, {{VAR_standable, 0}});
    // This character starts with on_ground 1 and loses it together with staat_op. The speed it
    // gets is the halved 0.275, not the 0.55 of plain ground.
    CInstance* slip = Character(OBJ_man, 0, 0, 50);
    Set(slip, VAR_staat_op, Id(ball));
    Logic(slip, 1, 0);
    EXPECT_EQ(Of(slip, VAR_staat_op), GAME_NOONE);
    EXPECT_EQ(Of(slip, VAR_on_ground), 0);
    EXPECT_NEAR(Of(slip, VAR_hspd), 0.275, 1e-6);
}

// ------------------------------------------------------------------------ picking up, letting go, jumping

TEST_F(Player, TheJumpSpeedFallsWithWhatTheCharacterCarries)
{
    // The jump speeds add up from two costs: being on someone's shoulders takes 2 and carrying an
    // item takes 4. With both, 9 - 2 - 4 leaves 3.
    struct Case {
        double shoulders;
        bool item;
        double zspd;
    };
    for (const Case& c : {Case{0, false, 9}, Case{1, false, 7}, Case{0, true, 5}, Case{1, true, 3}}) {
        CInstance* man = Character(OBJ_man, 0, 0);
        Set(man, VAR_op_schouders, GValue(c.shoulders));
        if (c.item) Set(man, VAR_item, Id(Item(OBJ_obj_ball, 0, 0, 0)));
        RunOn(man, vls_Script_man_jump);
        EXPECT_EQ(Of(man, VAR_zspd), c.zspd);
        EXPECT_EQ(Of(Head(man), VAR_zspd), c.zspd);
        EXPECT_EQ(Of(man, VAR_on_ground), 0);
    }
    // Refused: a capsule without jump_met_capsule, an item in use, prevent_jump, or in the air.
    auto [beam, end] = Capsule(OBJ_obj_balk, 0, 0, 0, 100, 0, 0);
    (void)end;
    // This ball differs from the one that allowed a jump of 5 only in its use_type. The beam is
    // refused because Item sets jump_met_capsule to 0, and the third item because of its
    // prevent_jump flag.
    CInstance* tool = Item(OBJ_obj_ball, 0, 0, 0);
    Set(tool, VAR_use_type, GValue("animation"));
    CInstance* held = Item(OBJ_obj_ball, 0, 0, 0, {{VAR_prevent_jump, 1}});
    for (CInstance* item : {beam, tool, held}) {
        CInstance* man = Character(OBJ_man, 0, 0);
        // The item is put straight into the character's variable, without the pick-up script, so
        // counts and hand positions stay untouched and the jump script is tested alone.
        Set(man, VAR_item, Id(item));
        RunOn(man, vls_Script_man_jump);
        EXPECT_EQ(Of(man, VAR_zspd), 0);
        EXPECT_EQ(Of(man, VAR_on_ground), 1);
    }
    CInstance* air = Character(OBJ_man, 0, 0);
    // on_ground is a number and not a plain flag: 0.9 is already treated as being in the air.
    Set(air, VAR_on_ground, GValue(0.9));
    RunOn(air, vls_Script_man_jump);
    EXPECT_EQ(Of(air, VAR_zspd), 0);
}

TEST_F(Player, PickingUpHoldsACapsuleWhereTheCharacterIsAndListsTheKindOnce)
{
    CInstance* man = Character(OBJ_man, 30, 10, 0);
    // The beam runs along x from 0 to 100 and the character stands at x = 30, so the grip falls at
    // 30 / 100 = 0.3, and the hand position is set to match.
    auto [beam, end] = Capsule(OBJ_obj_balk, 0, 0, 0, 100, 0, 0);
    Set(beam, VAR_name, GValue("beam"));
    RunOn(man, vls_Script_man_pick_up, Id(beam));
    EXPECT_EQ(Of(man, VAR_item), beam->id);
    EXPECT_EQ(Of(beam, VAR_pick_up_count), 1);
    EXPECT_NEAR(Of(man, VAR_hold_t), 0.3, 1e-9);
    EXPECT_NEAR(Of(man, VAR_hand_t, 1), 0.3, 1e-9);
    // The distance is measured to the beam's first end, about 31.6, and not to the grip point,
    // which is only 10 away.
    EXPECT_NEAR(Of(man, VAR_hold_dist), std::hypot(30, 10), 1e-6);
    EXPECT_EQ(Of(man, VAR_ooo_timer), 1.5);
    EXPECT_EQ(Of(man, VAR_opgepakt_count), 1);
    // Full hands: nothing changes.
    CInstance* ball = Item(OBJ_obj_ball, 0, 0, 0);
    // A pick-up with an item already in hand does nothing at all; the new item's count stays 0, so
    // a later release cannot drive it below zero.
    RunOn(man, vls_Script_man_pick_up, Id(ball));
    EXPECT_EQ(Of(man, VAR_item), beam->id);
    EXPECT_EQ(Of(ball, VAR_pick_up_count), 0);
    // Let go: 30 % of the motion stays, the count falls, the list keeps the kind.
    Set(beam, VAR_hspd, GValue(10));
    Set(beam, VAR_zspd, GValue(-4));
    RunOn(man, vls_Script_man_let_go);
    EXPECT_EQ(Of(man, VAR_item), GAME_NOONE);
    EXPECT_NEAR(Of(beam, VAR_hspd), 3, 1e-9);
    EXPECT_NEAR(Of(beam, VAR_zspd), -1.2, 1e-9);
    EXPECT_EQ(Of(beam, VAR_pick_up_count), 0);
    // Taking the far end and then the beam again leaves the list at one entry, so a kind is
    // recorded once however often it is picked up.
    RunOn(man, vls_Script_man_pick_up, Id(end));
    RunOn(man, vls_Script_man_let_go);
    RunOn(man, vls_Script_man_pick_up, Id(beam));
    EXPECT_EQ(Of(man, VAR_opgepakt_count), 1);
    EXPECT_EQ(RunOn(man, vls_Script_opgepakt, "beam").Real(), 1);
    EXPECT_EQ(RunOn(man, vls_Script_opgepakt, "rope").Real(), 0);
    // A capsule whose other end is the cart is held at its own end.
    auto [pole, poleEnd] = Capsule(OBJ_obj_balk, 0, 0, 0, 100, 0, 0);
    (void)poleEnd;
    CInstance* pusher = Character(OBJ_man, 80, 0, 0);
    // At x = 80 the grip would normally be 0.8. Because the far end is now the cart, the grip is
    // forced to 0 instead.
    CInstance* cartEnd = Item(OBJ_obj_karretje, 100, 0, 0);
    Set(pole, VAR_ander, Id(cartEnd));
    RunOn(pusher, vls_Script_man_pick_up, Id(pole));
    EXPECT_EQ(Of(pusher, VAR_hold_t), 0);
    // The computer-controlled neighbour keeps no list; an empty name never enters it.
    ASSERT_TRUE(harness.Set(camera, "mirlen_AI", 1));
    // The beam has a name and would be listed for the player, so the count of 0 here comes from
    // the AI setting. The nameless ball below tests the other reason for staying off the list.
    CInstance* buurman = Character(OBJ_buurman, 0, 0, 0, 21);
    RunOn(buurman, vls_Script_man_pick_up, Id(beam));
    EXPECT_EQ(Of(buurman, VAR_opgepakt_count), 0);
    CInstance* nameless = Character(OBJ_man, 0, 0);
    RunOn(nameless, vls_Script_man_pick_up, Id(ball));
    EXPECT_EQ(Of(nameless, VAR_opgepakt_count), 0);
}

TEST_F(Player, CarryingTheOtherCharacterSetsAndClearsTheShoulderFlags)
{
    CInstance* buurman = Character(OBJ_buurman, 0, 0, 20, 21);
    CInstance* man = Character(OBJ_man, 0, 0, 60);
    // Each character names the other by object and not by instance id. This works with just one of
    // each in the room.
    Set(buurman, VAR_buur, GValue(OBJ_man));
    Set(man, VAR_buur, GValue(OBJ_buurman));
    RunOn(buurman, vls_Script_man_pick_up, Id(man));
    // Picking up a character marks both sides: the carried one is on shoulders and off the ground,
    // and the carrier can no longer be picked up itself. Letting go has to undo the carrier's
    // flag, or it would stay out of reach for good.
    EXPECT_EQ(Of(man, VAR_op_schouders), 1);
    EXPECT_EQ(Of(man, VAR_on_ground), 0);
    EXPECT_EQ(Of(buurman, VAR_can_be_picked_up), 0);
    RunOn(buurman, vls_Script_man_let_go);
    EXPECT_EQ(Of(man, VAR_op_schouders), 0);
    EXPECT_EQ(Of(man, VAR_van_schouders_afgesprongen), 1);
    EXPECT_EQ(Of(buurman, VAR_can_be_picked_up), 1);
}

TEST_F(Player, TheNeighbourWithItsHandsUpCatchesWhatThePlayerReleases)
{
    ASSERT_TRUE(harness.Set(camera, "mirlen_AI", 1));
    CInstance* buurman = Character(OBJ_buurman, 50, 0, 20, 21);
    CInstance* man = Character(OBJ_man, 0, 0);
    CInstance* ball = Item(OBJ_obj_ball, 20, 0, 20);
    CInstance* own = Item(OBJ_obj_ball, 60, 0, 20);
    // The neighbour's hands are filled first to show that a catch makes it drop what it holds: own
    // falls back to count 0 while the caught ball ends at 1.
    RunOn(buurman, vls_Script_man_pick_up, Id(own));
    Set(buurman, VAR_houd_handen_op, GValue(1));
    RunOn(man, vls_Script_man_pick_up, Id(ball));
    RunOn(man, vls_Script_man_let_go);
    EXPECT_EQ(Of(buurman, VAR_item), ball->id);
    EXPECT_EQ(Of(own, VAR_pick_up_count), 0);
    EXPECT_EQ(Of(ball, VAR_pick_up_count), 1);
    // Hands down: nothing is caught.
    Set(buurman, VAR_houd_handen_op, GValue(0));
    // A second ball at the same place, with the same player, changes only the flag for raised
    // hands, so the neighbour keeping the first ball is due to that flag.
    CInstance* other = Item(OBJ_obj_ball, 20, 0, 20);
    RunOn(man, vls_Script_man_pick_up, Id(other));
    RunOn(man, vls_Script_man_let_go);
    EXPECT_EQ(Of(buurman, VAR_item), ball->id);
}

// ------------------------------------------------------------------------------- holding

TEST_F(Player, AHeldBallSettlesAsTheGripGrowsAndAFarHandLetsGo)
{
    CInstance* man = Character(OBJ_man, 0, 0, 20);
    CInstance* ball = Item(OBJ_obj_ball, 30, 0, 30);
    RunOn(man, vls_Script_man_pick_up, Id(ball));
    RunOn(man, vls_Script_man_hold_item);
    // The grip closes a tenth of the remaining gap to 1 per step: 0.1, then 0.1 + 0.09 = 0.19. The
    // step logic later uses this value to decide when a release is allowed.
    EXPECT_NEAR(Of(man, VAR_hold_lerp), 0.1, 1e-12);
    // The first step pulls nothing (strength 0) and leaves the hands; the reach is 20 * 1.5 + 10.
    EXPECT_EQ(Of(man, VAR_hand_x, 0), 0);
    const double d0 = std::hypot(30, 10);
    // The distance covers 35 % of the way to the reach of 40, from about 31.62 to 34.55.
    EXPECT_NEAR(Of(man, VAR_hold_dist), d0 + (40 - d0) * 0.35, 1e-5);
    RunOn(man, vls_Script_man_hold_item);
    EXPECT_NEAR(Of(man, VAR_hold_lerp), 0.19, 1e-12);
    // The item's motion is damped to 65 % each step.
    Set(ball, VAR_hspd, GValue(0));
    Set(ball, VAR_zspd, GValue(2));
    RunOn(man, vls_Script_man_hold_item);
    // The hold point is in front of the navel: the ball is pulled toward it.
    EXPECT_GT(Of(man, VAR_hand_x, 1), 0);
    // With hold_angle 90 the reach is 20 * (1.5 + 0.8) + 10 = 56.
    Set(man, VAR_hold_angle, GValue(90));
    // The distance starts at the new reach, so it must stay there. Any other value would show that
    // the reach was worked out differently.
    Set(man, VAR_hold_dist, GValue(56));
    RunOn(man, vls_Script_man_hold_item);
    EXPECT_NEAR(Of(man, VAR_hold_dist), 56, 1e-5);
    // A hand 120 away lets go; 111.8 does not.
    Set(man, VAR_hold_lerp, GValue(0));
    Set(man, VAR_hand_x, 0, GValue(110));
    Set(man, VAR_hand_z, 0, GValue(60));
    Set(man, VAR_hand_x, 1, GValue(0));
    Set(man, VAR_hand_z, 1, GValue(20));
    RunOn(man, vls_Script_man_hold_item);
    EXPECT_EQ(Of(man, VAR_item), ball->id);
    Set(man, VAR_hold_lerp, GValue(0));
    // Here the script itself lets go, and the ball's count returns to 0 as it does after a release
    // by the player.
    Set(man, VAR_hand_x, 0, GValue(120));
    Set(man, VAR_hand_z, 0, GValue(20));
    RunOn(man, vls_Script_man_hold_item);
    EXPECT_EQ(Of(man, VAR_item), GAME_NOONE);
    EXPECT_EQ(Of(ball, VAR_pick_up_count), 0);
}

TEST_F(Player, AHeldItemThatIsDestroyedIsDroppedSilently)
{
    CInstance* man = Character(OBJ_man, 0, 0, 20);
    CInstance* ball = Item(OBJ_obj_moveable, 30, 0, 30);
    RunOn(man, vls_Script_man_pick_up, Id(ball));
    try {
        // The character still holds the id of an instance that no longer exists. The next hold
        // step has to notice this before it reads anything from the item, then clear both the item
        // and the grip.
        GameCode_Call(caller, caller, BFN_instance_destroy, Id(ball));
    } catch (const ScriptStopped&) {
        FAIL() << errors.back();
    }
    RunOn(man, vls_Script_man_hold_item);
    EXPECT_EQ(Of(man, VAR_item), GAME_NOONE);
    EXPECT_EQ(Of(man, VAR_hold_lerp), 0);
    // The step logic then runs with empty hands.
    Logic(man, 1, 0);
    EXPECT_EQ(Of(man, VAR_hold_angle), 0);
}

TEST_F(Player, GripPositionsAverageAndAHeldCapsuleEasesItsElevation)
{
    CInstance* man = Character(OBJ_man, 0, 0, 20);
    auto [beam, end] = Capsule(OBJ_obj_balk, 10, 0, 30, 110, 0, 30);
    (void)end;
    RunOn(man, vls_Script_man_pick_up, Id(beam));
    // The hold position is the mean of both hands: (0.2 + 0.9) / 2 = 0.55. With the second hand at
    // 1.9 the mean is 1.05 and is clamped to 1, the far end of the beam.
    Set(man, VAR_hand_t, 0, GValue(0.2));
    Set(man, VAR_hand_t, 1, GValue(0.9));
    RunOn(man, vls_Script_man_hold_item);
    EXPECT_NEAR(Of(man, VAR_hold_t), 0.55, 1e-12);
    Set(man, VAR_hand_t, 1, GValue(1.9));
    RunOn(man, vls_Script_man_hold_item);
    EXPECT_NEAR(Of(man, VAR_hold_t), 1, 1e-12);
    // man_logic: the target elevation lerp(0, 60, hold_t), approached by 5 %.
    Set(man, VAR_hand_t, 1, GValue(0.9));
    // Hold_t is set directly, since averaging the hands belongs to the hold script, which is not
    // run here. The target is 60 * 0.5 = 30 and one step covers 5 % of it, which gives 1.5.
    Set(man, VAR_hold_t, GValue(0.5));
    Set(man, VAR_grab_down, GValue(1));
    Logic(man, 0, 0);
    EXPECT_NEAR(Of(man, VAR_hold_angle), 1.5, 1e-9);
    // Jump held with a "hold up" item: target lerp(90, 30, 0.5) = 60.
    Set(man, VAR_jump_down, GValue(1));
    // The angle is put back to 0 so that the step is again 5 % of the whole target: 60 * 0.05 = 3.
    // Holding jump also turns hold_up on.
    Set(man, VAR_hold_angle, GValue(0));
    Logic(man, 0, 0);
    EXPECT_EQ(Of(man, VAR_hold_up), 1);
    EXPECT_NEAR(Of(man, VAR_hold_angle), 3, 1e-9);
}

// -------------------------------------------------------------------------------- grabbing

TEST_F(Player, GrabPicksUpTheItemInFrontAndReleaseWaitsForTheGrip)
{
    CInstance* man = Character(OBJ_man, 0, 0, 20);
    CInstance* ball = Item(OBJ_obj_ball, 30, 0, 20);
    Set(ball, VAR_name, GValue("ball"));
    // The character faces angle 0, so the ball at x = 30 is straight ahead. The button alone
    // raises the hands, and the pick-up happens in the same step.
    Set(man, VAR_grab_down, GValue(1));
    Logic(man, 0, 0);
    EXPECT_EQ(Of(man, VAR_item), ball->id);
    EXPECT_EQ(Of(man, VAR_houd_handen_op), 1);
    Set(man, VAR_grab_down, GValue(0));
    int steps = 0;
    // The button is already up, but the logic keeps the item until the grip has passed one half:
    // 0.469 after six steps, 0.522 after seven. The hold script runs before the logic, so the
    // logic sees the new grip. The limit of 20 ends the loop if the release does not come.
    while (Of(man, VAR_item) == ball->id && steps < 20) {
        RunOn(man, vls_Script_man_hold_item);
        Logic(man, 0, 0);
        ++steps;
    }
    // hold_lerp after n steps is 1 - 0.9^n: above 0.5 from the 7th.
    EXPECT_EQ(steps, 7);
    EXPECT_EQ(Of(man, VAR_item), GAME_NOONE);
    EXPECT_EQ(Of(man, VAR_houd_handen_op), 0);
    // forced_let_go: no hands out and no pick-up until the button is up once.
    Set(man, VAR_forced_let_go, GValue(1));
    Set(man, VAR_grab_down, GValue(1));
    Logic(man, 0, 0);
    EXPECT_EQ(Of(man, VAR_item), GAME_NOONE);
    EXPECT_EQ(Of(man, VAR_houd_handen_op), 0);
    Set(man, VAR_grab_down, GValue(0));
    Logic(man, 0, 0);
    EXPECT_EQ(Of(man, VAR_forced_let_go), 0);
}

TEST_F(Player, TheFirstTimeAKindIsInReachTheHintAppearsOnce)
{
    CInstance* man = Character(OBJ_man, 0, 0, 20);
    CInstance* ball = Item(OBJ_obj_ball, 30, 0, 20);
    Set(ball, VAR_name, GValue("ball"));
    // The grab button is not pressed: being near an item whose name is not yet in the character's
    // list is enough to create the hint. The hint carries the item's name, and no talkie prompt is
    // started.
    Logic(man, 0, 0);
    CInstance* hint = Newest(OBJ_obj_xje);
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(Of(hint, VAR_z), 20);
    const GValue name = GameCode_Get(hint, VAR_target_name);
    ASSERT_TRUE(name.IsString());
    EXPECT_STREQ(name.Text(), "ball");
    EXPECT_STREQ(GameCode_Get(man, VAR_talk_type).Text(), "");
}

TEST_F(Player, HoldingABeamNearAnotherBeamsRopePointOffersToConnect)
{
    // The limit is strict: 49.9 connects and 50.0 does not. The second pass plays at x = 5000
    // because the beams of the first pass are still in the room and would otherwise be in reach.
    for (const double gap : {49.9, 50.0}) {
        const double x0 = gap < 50 ? 0 : 5000;
        CInstance* man = Character(OBJ_man, x0, 0, 20);
        auto [held, heldEnd_] = Capsule(OBJ_obj_balk, x0, 0, 40, x0 + 100, 0, 40);
        auto [target, targetEnd_] = Capsule(OBJ_obj_balk, x0, gap, 40, x0 + 100, gap, 40);
        (void)heldEnd_;
        (void)targetEnd_;
        for (CInstance* b : {held, target}) {
            Set(b, VAR_touwen, GValue(1));
            // Both rope points sit at the middle of their beams, so the distance between them is
            // exactly the gap.
            Set(b, VAR_touw_t, 0, GValue(0.5));
        }
        RunOn(man, vls_Script_man_pick_up, Id(held));
        // The grab button is up, yet the beam is kept since the grip is still 0, so the prompt can
        // be checked after a single step.
        Logic(man, 0, 0);
        CInstance* talkie = Instance_FindById(GameCode_Get(man, VAR_my_talkie).Int32());
        if (gap < 50) {
            EXPECT_STREQ(GameCode_Get(man, VAR_talk_type).Text(), "connect");
            EXPECT_STREQ(GameCode_Get(talkie, VAR_text).Text(), "release to connect");
            EXPECT_EQ(Of(talkie, VAR_target), target->id);
            EXPECT_EQ(Of(talkie, VAR_talking), 1);
        } else {
            EXPECT_STREQ(GameCode_Get(man, VAR_talk_type).Text(), "");
        }
    }
}

TEST_F(Player, HeldRopesLaddersAndWoolOfferTheirPrompts)
{
    auto talkieOf = [&](CInstance* c) { return Instance_FindById(GameCode_Get(c, VAR_my_talkie).Int32()); };
    auto text = [&](CInstance* c) { return std::string(GameCode_Get(talkieOf(c), VAR_text).Text()); };
    auto type = [&](CInstance* c) { return std::string(GameCode_Get(c, VAR_talk_type).Text()); };
    // A rope whose end has something to tie to.
    CInstance* post = Item(OBJ_obj_ball, 500, 0, 0);
    CInstance* rope = Item(OBJ_obj_rope, 20, 0, 20);
    Set(rope, VAR_name, GValue("rope"));
    Set(rope, VAR_closest_ropeable, Id(post));
    CInstance* man = Character(OBJ_man, 0, 0, 20);
    RunOn(man, vls_Script_man_pick_up, Id(rope));
    Set(man, VAR_grab_down, GValue(1));
    Logic(man, 0, 0);
    EXPECT_EQ(type(man), "rope");
    EXPECT_EQ(text(man), "attach rope");
    EXPECT_EQ(Of(talkieOf(man), VAR_target), post->id);
    // A ladder with a place to lean: a capsule takes its target_t, anything else a height offset.
    auto [ladder, ladderEnd] = Capsule(OBJ_obj_ladder, 1000, 0, 30, 1100, 0, 30);
    (void)ladderEnd;
    CInstance* tree = Item(OBJ_obj_ball, 1200, 0, 0);
    Set(ladder, VAR_nearest_lad, Id(tree));
    Set(ladder, VAR_target_t, GValue(0.7));
    CInstance* climber = Character(OBJ_man, 1000, 0, 50);
    Set(ladder, VAR_held, Id(climber));
    // The climber holds the second end, while nearest_lad, target_t and held are set on the
    // leader. The prompt appears all the same, so the logic finds these values from either end.
    RunOn(climber, vls_Script_man_pick_up, Id(ladderEnd));
    Set(climber, VAR_grab_down, GValue(1));
    Logic(climber, 0, 0);
    EXPECT_EQ(type(climber), "ladder");
    EXPECT_EQ(text(climber), "place ladder");
    EXPECT_EQ(Of(talkieOf(climber), VAR_target), tree->id);
    EXPECT_EQ(Of(talkieOf(climber), VAR_target_z_offset), 20);
    auto [beam, beamEnd] = Capsule(OBJ_obj_balk, 1200, 100, 30, 1300, 100, 30);
    (void)beamEnd;
    // The target changes from a plain item to a capsule. The height offset of 20 has to go back to
    // 0, or the prompt would float beside the place that target_t gives.
    Set(ladder, VAR_nearest_lad, Id(beam));
    Logic(climber, 0, 0);
    EXPECT_EQ(Of(talkieOf(climber), VAR_target_z_offset), 0);
    EXPECT_EQ(Of(talkieOf(climber), VAR_target_t), 0.7);
    // Wool with a beam to become a rope on; without one, no prompt.
    CInstance* wool = Item(OBJ_obj_wol, 2020, 0, 20, {{VAR_target_balk, GAME_NOONE}, {VAR_target_balk_t, 0.25}});
    CInstance* shearer = Character(OBJ_man, 2000, 0, 20);
    RunOn(shearer, vls_Script_man_pick_up, Id(wool));
    Set(shearer, VAR_grab_down, GValue(1));
    Logic(shearer, 0, 0);
    EXPECT_EQ(type(shearer), "");
    Set(wool, VAR_target_balk, Id(beam));
    Logic(shearer, 0, 0);
    EXPECT_EQ(type(shearer), "addrope");
    EXPECT_EQ(text(shearer), "add rope");
    EXPECT_EQ(Of(talkieOf(shearer), VAR_target_t), 0.25);
}

TEST_F(Player, AJumpNearTheIdleNeighboursHeadLandsOnItsShouldersAndAJumpGetsOff)
{
    CInstance* buurman = Character(OBJ_buurman, 0, 0, 20, 21);
    // These settings make the neighbour climbable: it is idle, run by the AI, and the two
    // characters name each other through buur.
    Set(buurman, VAR_state, GValue("idle"));
    Set(buurman, VAR_ai_controlled, GValue(1));
    Set(buurman, VAR_buur, GValue(OBJ_man));
    ASSERT_TRUE(harness.Set(camera, "mirlen_AI", 1));
    // On the ground beside it: no climbing up.
    CInstance* man = Character(OBJ_man, 30, 0, 20);
    Set(man, VAR_buur, GValue(OBJ_buurman));
    Logic(man, 0, 0);
    EXPECT_EQ(Of(man, VAR_op_schouders), 0);
    // In the air, 40 from its head at three quarters height (less than 44.4): up it goes.
    Set(man, VAR_on_ground, GValue(0));
    GameCode_SetBuiltin(man, BVAR_x, GValue(40));
    // Three quarters of 80 is 60, which is exactly the height of the neighbour's head at 20 + 40.
    // The distance that counts is then the 40 along x.
    Set(man, VAR_z, GValue(60 / 0.75));
    Logic(man, 0, 0);
    EXPECT_EQ(Of(man, VAR_op_schouders), 1);
    // The rider is held as the neighbour's item, so the carrier's own pick-up state changes as
    // well.
    EXPECT_EQ(Of(buurman, VAR_item), man->id);
    EXPECT_EQ(Of(buurman, VAR_can_be_picked_up), 0);
    // Riding with the arrow key: the carrier is pushed half as much when heading the same way.
    Set(buurman, VAR_angle, GValue(0));
    Set(man, VAR_angle, GValue(0));
    // The carrier starts from rest and both face angle 0, so its new speed is the rider's push
    // alone: 0.55 * 0.5 = 0.275.
    Set(buurman, VAR_hspd, GValue(0));
    Logic(man, 1, 0);
    EXPECT_NEAR(Of(buurman, VAR_hspd), 0.55 * 0.5, 1e-6);
    // The jump button gets off: 1.5 along the facing without input, 8 up.
    Set(man, VAR_jump_pressed, GValue(1));
    Logic(man, 0, 0);
    EXPECT_EQ(Of(man, VAR_op_schouders), 0);
    EXPECT_EQ(Of(man, VAR_van_schouders_afgesprongen), 1);
    EXPECT_EQ(Of(man, VAR_zspd), 8);
    EXPECT_NEAR(Of(man, VAR_hspd), 1.5, 1e-6);
    EXPECT_EQ(Of(buurman, VAR_item), GAME_NOONE);
    // A neighbour that is busy, or carries a tyre, is not climbed.
    Set(man, VAR_jump_pressed, GValue(0));
    // The jumped-off flag is cleared so that the neighbour's state, and not this flag, is what the
    // refusal tests.
    Set(man, VAR_van_schouders_afgesprongen, GValue(0));
    Set(buurman, VAR_state, GValue("walk"));
    Logic(man, 0, 0);
    EXPECT_EQ(Of(man, VAR_op_schouders), 0);
}

TEST_F(Player, TheHandsStepAlongALongCapsuleInTurn)
{
    CInstance* man = Character(OBJ_man, 100, 0, 20);
    // The beam is 300 long, so the hands start at 100 / 300. Moving the body to x = 40 afterwards
    // puts it at 40 / 300, behind the grip in the direction of walking.
    auto [beam, end] = Capsule(OBJ_obj_balk, 0, 0, 30, 300, 0, 30);
    (void)end;
    RunOn(man, vls_Script_man_pick_up, Id(beam));
    EXPECT_NEAR(Of(man, VAR_hold_t), 1.0 / 3, 1e-9);
    Set(man, VAR_grab_down, GValue(1));
    // Walking toward the beam's own end: the body's place (clamped to 0.75) falls behind the grip.
    GameCode_SetBuiltin(man, BVAR_x, GValue(40));
    Logic(man, -1, 0);
    const double t = 40.0 / 300;
    // The gap of 0.2 on a length of 300 is 60 units. The counter takes it in and is damped by
    // 0.98, which leaves 58.8, still below the 100 in hand_stap_snelheid, so no hand moves yet.
    EXPECT_NEAR(Of(man, VAR_hand_stap_teller), (1.0 / 3 - t) * 300 * 0.98, 1e-6);
    EXPECT_EQ(Of(man, VAR_hand_stap_index), 0);
    // From 99 the next step passes the limit of 100. Hand 0 then moves to the body's place and the
    // index turns to hand 1, which takes the following step.
    Set(man, VAR_hand_stap_teller, GValue(99));
    Logic(man, -1, 0);
    EXPECT_EQ(Of(man, VAR_hand_stap_index), 1);
    EXPECT_NEAR(Of(man, VAR_hand_t, 0), t, 1e-9);
    // A capsule of 160 or less never steps the hands.
    CInstance* other = Character(OBJ_man, 50, 200, 20);
    // This capsule is exactly 160 long, which still falls on the side where the counter stays at 0
    // although the body has moved away from the grip.
    auto [stick, stickEnd] = Capsule(OBJ_obj_balk, 0, 200, 30, 160, 200, 30);
    (void)stickEnd;
    RunOn(other, vls_Script_man_pick_up, Id(stick));
    Set(other, VAR_grab_down, GValue(1));
    GameCode_SetBuiltin(other, BVAR_x, GValue(10));
    Logic(other, -1, 0);
    EXPECT_EQ(Of(other, VAR_hand_stap_teller), 0);
}

// ------------------------------------------------------------------------------ foot steps

TEST_F(Player, AStepPutsTheFootAheadOfItsHipAndPlantsThePartner)
{
    CInstance* man = Character(OBJ_man, 0, 0, 20);
    Set(man, VAR_hspd, GValue(2));
    // The foot lands 20 times the speed ahead of its hip: 2 * 20 = 40. Its lerp starts again at 0,
    // while the partner's jumps to 1 and so is planted at once.
    RunOn(man, vls_Script_stap_voet, 1);
    EXPECT_NEAR(Of(man, VAR_voet_x, 1), Of(man, VAR_heup_x, 1) + 40, 1e-9);
    EXPECT_EQ(Of(man, VAR_voet_z, 1), 0);
    EXPECT_EQ(Of(man, VAR_voet_lerp_t, 1), 0);
    EXPECT_EQ(Of(man, VAR_voet_lerp_t, 0), 1);
    CInstance* puff = Newest(OBJ_obj_voetstap_smoke);
    ASSERT_NE(puff, nullptr);
    // The dust drifts against the walk at 0.7 of the speed: 2 * 0.7 = 1.4, with the sign turned.
    EXPECT_NEAR(Of(puff, VAR_hspd), -1.4, 1e-9);
    // A sheep's foot 3: partner 1, no dust.
    CInstance* sheep = Make(OBJ_obj_schaap, 0, 0, {{VAR_hspd, 0}, {VAR_vspd, 0}});
    // The 0.5 is a marker. Foot 3 goes to 0 and foot 1 to 1, while foot 0 keeps 0.5, which shows
    // that feet are paired two apart and the other pair is left alone.
    for (int k = 0; k < 4; ++k)
        for (GameVariable v : {VAR_voet_x, VAR_voet_y, VAR_voet_z, VAR_voet_lerp_t, VAR_heup_x, VAR_heup_y})
            Set(sheep, v, k, GValue(0.5));
    // The one puff is left from the character's step above, so an unchanged count means the
    // sheep's step made none.
    const int puffs = 1;
    RunOn(sheep, vls_Script_stap_voet, 3, 20, 1);
    EXPECT_EQ(Of(sheep, VAR_voet_lerp_t, 3), 0);
    EXPECT_EQ(Of(sheep, VAR_voet_lerp_t, 1), 1);
    EXPECT_EQ(Of(sheep, VAR_voet_lerp_t, 0), 0.5);
    EXPECT_EQ(Count(OBJ_obj_voetstap_smoke), puffs);
}

TEST_F(Player, FootprintsFillARingOfFortySlots)
{
    CInstance* man = Character(OBJ_man, 0, 0, 20);
    for (int k = 0; k < 40; ++k) {
        Set(man, VAR_voetstap_t, k, GValue(0));
        Set(man, VAR_voetstap_r, k, GValue(0));
    }
    // Print k is stored at (k, 2k), so slot 39 holds y = 78 and the index is back at 0 after the
    // fortieth print.
    for (int k = 0; k < 40; ++k) RunOn(man, vls_Script_add_voetstap, k, 2 * k);
    EXPECT_EQ(Of(man, VAR_voetstap_index), 0);
    EXPECT_EQ(Of(man, VAR_voetstap_y, 39), 78);
    // The slot is given an age of 300 first, so the 0 found afterwards proves that reuse resets
    // it. The next print overwrites the oldest one.
    Set(man, VAR_voetstap_t, 0, GValue(300));
    RunOn(man, vls_Script_add_voetstap, 7, 8);
    EXPECT_EQ(Of(man, VAR_voetstap_index), 1);
    EXPECT_EQ(Of(man, VAR_voetstap_x, 0), 7);
    EXPECT_EQ(Of(man, VAR_voetstap_t, 0), 0);
    EXPECT_EQ(Of(man, VAR_voetstap_r, 0), 3.3);
}

// --------------------------------------------------------------------------------- landing

TEST_F(Player, AFallingCharacterLandsOnTheNearestThingUnderItsFeet)
{
    auto [beam, end] = Capsule(OBJ_obj_balk, 0, 0, 10, 100, 0, 10);
    (void)end;
    // The body is at 40 of 100 along the beam, which gives the standing position 0.4. It faces
    // 180, against the beam's direction from first to second end, so sta_kant is -1.
    CInstance* man = Character(OBJ_man, 40, 0, 51);
    Set(man, VAR_zspd, GValue(-2));
    Set(man, VAR_on_ground, GValue(0));
    Set(man, VAR_angle, GValue(180));
    RunOn(man, vls_Script_man_spring_op_iets);
    EXPECT_EQ(Of(man, VAR_staat_op), beam->id);
    EXPECT_EQ(Of(man, VAR_stond_op), beam->id);
    EXPECT_NEAR(Of(man, VAR_sta_t), 0.4, 1e-6);
    EXPECT_EQ(Of(man, VAR_sta_kant), -1);
    EXPECT_NEAR(Of(man, VAR_voet_t, 1), 0.4, 1e-6);
    // The same thing is not found again until the ground clears stond_op.
    Set(man, VAR_staat_op, GValue(GAME_NOONE));
    // The 0.9 is a marker: if the beam were found again, the script would write 0.4 over it.
    Set(man, VAR_sta_t, GValue(0.9));
    RunOn(man, vls_Script_man_spring_op_iets);
    EXPECT_EQ(Of(man, VAR_staat_op), GAME_NOONE);
    EXPECT_EQ(Of(man, VAR_sta_t), 0.9);
    // A held capsule is never landed on; nothing near: nothing written.
    CInstance* holder = Character(OBJ_man, 40, 0, 51);
    // The character holds the second end and the beam is still refused through its leader, so both
    // ends count as the held thing.
    Set(holder, VAR_item, Id(end));
    RunOn(holder, vls_Script_man_spring_op_iets);
    EXPECT_EQ(Of(holder, VAR_staat_op), GAME_NOONE);
}

TEST_F(Player, ATyreBouncesTheCharacterOff)
{
    // The wobble variable is added because the bounce writes to it and Item does not create it.
    CInstance* tyre = Item(OBJ_obj_autoband, 0, 0, 10, {{VAR_radius, 10}, {VAR_wobble, 0}});
    CInstance* man = Character(OBJ_man, 0, 0, 40);
    Set(man, VAR_hspd, GValue(1));
    Set(man, VAR_zspd, GValue(-3));
    RunOn(man, vls_Script_man_spring_op_iets);
    // A bounce is not a landing: neither staat_op nor stond_op is set, so the tyre can be bounced
    // on again. The body and head get the same upward speed, which keeps them from being pulled
    // apart.
    EXPECT_EQ(Of(man, VAR_staat_op), GAME_NOONE);
    EXPECT_EQ(Of(man, VAR_stond_op), GAME_NOONE);
    EXPECT_EQ(Of(man, VAR_zspd), 13);
    EXPECT_EQ(Of(Head(man), VAR_zspd), 13);
    EXPECT_NEAR(Of(man, VAR_hspd), 3, 1e-6);
    EXPECT_EQ(Of(tyre, VAR_wobble), 5);
    EXPECT_EQ(Of(tyre, VAR_zspd), 3);
    EXPECT_EQ(Of(man, VAR_voet_t, 0), 0);
}

// -------------------------------------------------------------------------------- climbing

TEST_F(Player, AFallingCharacterCatchesTheNearestRungOfASteepLadder)
{
    // The ladder stands upright and is 200 long, so the rungs a quarter apart lie at heights 50,
    // 100 and 150. The direction and axis variables are given to the first end only, where the
    // script reads them.
    auto [ladder, top] = Capsule(OBJ_obj_ladder, 0, 0, 0, 0, 0, 200,
                                 {{VAR_tree_part, 0.25},
                                  {VAR_dir, 0},
                                  {VAR_xf, 1},
                                  {VAR_yf, 0},
                                  {VAR_zf, 0},
                                  {VAR_xs, 0},
                                  {VAR_ys, 1},
                                  {VAR_zs, 0}});
    CInstance* man = Character(OBJ_man, 20, 0, 140);
    Set(man, VAR_on_ground, GValue(0));
    Set(man, VAR_zspd, GValue(-1));
    RunOn(man, vls_Script_man_ga_op_ladder);
    // Rungs at 0.25 and 0.5 only: 0.75 (nearest) is no candidate, 0.5 is 43 away (beyond 32).
    EXPECT_EQ(Of(man, VAR_klim_targ), GAME_NOONE);
    // At height 95 the rung at 0.5, height 100, is within reach. The script answers with the
    // ladder's leader and that rung's position.
    CInstance* low = Character(OBJ_man, 20, 0, 95);
    Set(low, VAR_on_ground, GValue(0));
    RunOn(low, vls_Script_man_ga_op_ladder);
    EXPECT_EQ(Of(low, VAR_klim_targ), ladder->id);
    EXPECT_NEAR(Of(low, VAR_klim_t), 0.5, 1e-12);
    EXPECT_EQ(Of(low, VAR_klim_dir), -1);
    // The weight goes half to each end at the middle.
    Set(ladder, VAR_zspd, GValue(0));
    Set(top, VAR_zspd, GValue(0));
    RunOn(low, vls_Script_man_klim_state);
    EXPECT_NEAR(Of(ladder, VAR_zspd), -0.25, 1e-12);
    EXPECT_NEAR(Of(top, VAR_zspd), -0.25, 1e-12);
    EXPECT_EQ(Of(Head(low), VAR_grav), -0.5);
    // A carried ladder is never caught; a fast fall catches nothing.
    CInstance* carrier = Character(OBJ_man, 20, 0, 95);
    Set(carrier, VAR_on_ground, GValue(0));
    // The character carries the top end, and the ladder is refused although the search would find
    // its leader.
    Set(carrier, VAR_item, Id(top));
    RunOn(carrier, vls_Script_man_ga_op_ladder);
    EXPECT_EQ(Of(carrier, VAR_klim_targ), GAME_NOONE);
    CInstance* fast = Character(OBJ_man, 20, 0, 95);
    Set(fast, VAR_on_ground, GValue(0));
    // Everything else matches the character that did catch the rung, so the downward speed of 1.5
    // alone causes the refusal.
    Set(fast, VAR_zspd, GValue(-1.5));
    RunOn(fast, vls_Script_man_ga_op_ladder);
    EXPECT_EQ(Of(fast, VAR_klim_targ), GAME_NOONE);
}

// --------------------------------------------------------------------------------- gamepad

TEST_F(Player, AKeyOrAPadDecidesWhichButtonsThePromptsName)
{
    // The order matters: the pool of pads and the backend have to exist before Gamepad_Get can
    // return a pad, and IO has to be started before key events are sent.
    g_Options.noDirectInput = false;
    Gamepad_CreateDIPool();
    Gamepad_InitDirectInput(Host::GamepadBackend::Null);
    Gamepad_LoadXInput();
    IO_Init();
    // Both players start on the keyboard with no pad seen before, so the first connected pad
    // counts as newly plugged in.
    for (int k = 0; k < 2; ++k) {
        GameCode_Set(camera, VAR_gamepad_controls, k, GValue(0));
        GameCode_Set(camera, VAR_gamepad_connected_last, k, GValue(0));
    }
    CGamepad* pad = Gamepad_Get(0);
    ASSERT_NE(pad, nullptr);
    auto step = [&]() {
        try {
            GameCode_CallScript(vls_Script_set_gamepad_controls, camera, camera);
        } catch (const ScriptStopped&) {
            ADD_FAILURE() << errors.back();
        }
    };
    auto controls = [&](int k) { return Of(camera, VAR_gamepad_controls, k); };
    // The null backend finds no device when the input is polled: the test keeps its pad plugged in.
    auto plugIn = [&]() {
        pad->connected = true;
        pad->Resize(16, 4);
    };
    // A key event takes effect at IO_Update, which also polls the pads and would leave this one
    // unplugged. The pad is therefore connected again after each key change.
    auto key = [&](int code, bool down) {
        if (down)
            IO_OnKeyDown(code, false);
        else
            IO_OnKeyUp(code);
        IO_Update();
        plugIn();
    };
    step();
    EXPECT_EQ(controls(0), 0);
    // Plugged in: the pad at once, for its player only.
    plugIn();
    step();
    EXPECT_EQ(controls(0), 1);
    EXPECT_EQ(controls(1), 0);
    // A key of player one switches back; player two's keys do not.
    key(78, true);
    step();
    EXPECT_EQ(controls(0), 1);
    key(78, false);
    key(90, true);
    step();
    EXPECT_EQ(controls(0), 0);
    key(90, false);
    // A stick at exactly 0.5 does not count, 0.6 does; so does a face button.
    pad->Update(std::vector<float>(16, 0.0f), {0.5f, 0, 0, 0});
    step();
    // The camera still has the keyboard chosen from the key before, so a stick at the limit must
    // leave that choice alone.
    EXPECT_EQ(controls(0), 0);
    pad->Update(std::vector<float>(16, 0.0f), {0.6f, 0, 0, 0});
    step();
    EXPECT_EQ(controls(0), 1);
    // The stick moves the character as the right arrow does (beyond the 0.2 dead zone).
    CInstance* man = Character(OBJ_man, 0, 0);
    // The stick is at 0.6 and no key is down, yet the push is the full 0.55: beyond the dead zone
    // the stick gives a direction and does not scale the speed.
    Logic(man, 0, 0);
    EXPECT_NEAR(Of(man, VAR_hspd), 0.55, 1e-6);
    pad->Update(std::vector<float>(16, 0.0f), {0.15f, 0, 0, 0});
    CInstance* still = Character(OBJ_man, 0, 0);
    Logic(still, 0, 0);
    EXPECT_EQ(Of(still, VAR_hspd), 0);
    // Keyboard -1 and a stick at -0.9 add up to the clamped -1.
    pad->Update(std::vector<float>(16, 0.0f), {-0.9f, 0, 0, 0});
    CInstance* both = Character(OBJ_man, 0, 0);
    Logic(both, -1, 0);
    EXPECT_NEAR(Of(both, VAR_hspd), -0.55, 1e-6);
    // Unplugged: the keyboard at once.
    pad->SetConnected(false);
    step();
    EXPECT_EQ(controls(0), 0);
    // Input and pads are global to the process, so they are shut down here to keep them out of the
    // tests that follow.
    IO_Shutdown();
    Gamepad_Shutdown();
}

// ---------------------------------------------------------------------------- item queries

TEST_F(Player, TheNearestItemPrefersPriorityThenDistance)
{
    CInstance* asker = Character(OBJ_man, 0, 0, 0);
    CInstance* stick = Item(OBJ_obj_ball, 1, 0, 0);
    CInstance* shovel = Item(OBJ_obj_ball, 40, 0, 0, {{VAR_pak_priority, 10}});
    // The shovel is 40 away and the stick 1, but priority decides before distance. With a reach of
    // 40 the shovel is out, because an item at exactly the reach does not count; the reach of 1
    // shows the same for the stick.
    EXPECT_EQ(RunOn(asker, vls_Script_nearest_item, 0, 0, 0, 48).Real(), shovel->id);
    EXPECT_EQ(RunOn(asker, vls_Script_nearest_item, 0, 0, 0, 40).Real(), stick->id);
    EXPECT_EQ(RunOn(asker, vls_Script_nearest_item, 0, 0, 0, 1).Real(), GAME_NOONE);
    // An item being used in crafting is passed over despite its higher priority. The calls without
    // a reach argument run with the script's own default.
    Set(shovel, VAR_is_crafting, GValue(1));
    EXPECT_EQ(RunOn(asker, vls_Script_nearest_item, 0, 0, 0).Real(), stick->id);
    Set(stick, VAR_can_be_picked_up, GValue(0));
    EXPECT_EQ(RunOn(asker, vls_Script_nearest_item, 0, 0, 0).Real(), GAME_NOONE) << "itself and its head are skipped";
    // Standing on a beam: neither end is offered to the player.
    auto [beam, end] = Capsule(OBJ_obj_balk, 0, 0, 0, 10, 0, 0);
    // Standing is recorded on the second end, and still neither end is offered. Without this rule
    // the player could pick up the beam under its own feet.
    Set(asker, VAR_staat_op, Id(end));
    EXPECT_EQ(RunOn(asker, vls_Script_nearest_item, 0, 0, 0).Real(), GAME_NOONE);
    Set(asker, VAR_staat_op, GValue(GAME_NOONE));
    EXPECT_EQ(RunOn(asker, vls_Script_nearest_item, 0, 0, 0).Real(), beam->id);
    // A capsule grabbed by its middle is measured there.
    Set(beam, VAR_midden_pak, GValue(1));
    EXPECT_EQ(RunOn(asker, vls_Script_nearest_item, 5, 0, 0, 1).Real(), beam->id);
}

TEST_F(Player, LadderAndRopeTargetsAndWaypoints)
{
    auto [beam, end] = Capsule(OBJ_obj_balk, 0, 0, 0, 100, 0, 0, {{VAR_ladderable, 1}, {VAR_can_attach_rope, 1}});
    // Capsule gave the flag to the first end alone, so the second end needs it separately.
    Set(end, VAR_ladderable, GValue(1));
    CInstance* rope = Item(OBJ_obj_rope, 50, 10, 0);
    Set(rope, VAR_start_attached_to, GValue(GAME_NOONE));
    Set(rope, VAR_end_attached_to, GValue(GAME_NOONE));
    // Beside the middle: the segment is 10 away; the leader end is returned.
    EXPECT_EQ(RunOn(rope, vls_Script_nearest_ladderable, 50, 10, 0, 500).Real(), beam->id);
    // A beam that someone holds is no place to lean a ladder. The count stays at 1 for the rope
    // queries below, which find the beam all the same.
    Set(beam, VAR_pick_up_count, GValue(1));
    EXPECT_EQ(RunOn(rope, vls_Script_nearest_ladderable, 50, 10, 0, 500).Real(), GAME_NOONE);
    // Ropes: the end 50 away is out of an 80 reach only when tied to it.
    EXPECT_EQ(RunOn(rope, vls_Script_nearest_ropeable, 10, 0, 0, 80).Real(), beam->id);
    // The squared distance of the hit is left on the asking instance: 10 * 10 = 100. When nothing
    // is found it keeps the squared reach, 80 * 80 = 6400, so callers have to check the returned
    // id first.
    EXPECT_EQ(Of(rope, VAR_res_dist_squared), 100);
    Set(rope, VAR_start_attached_to, Id(beam));
    EXPECT_EQ(RunOn(rope, vls_Script_nearest_ropeable, 10, 0, 0, 80).Real(), GAME_NOONE);
    EXPECT_EQ(Of(rope, VAR_res_dist_squared), 6400);
    // Waypoints: the nearest of those nearer to the target; the left-out one never.
    CInstance* a = Make(OBJ_obj_waypoint, 100, 0);
    CInstance* b = Make(OBJ_obj_waypoint, 200, 0);
    Make(OBJ_obj_waypoint, -50, 0);
    EXPECT_EQ(RunOn(rope, vls_Script_closest_waypoint_to_target, 300, 0, 0, 0, GAME_NOONE).Real(), a->id);
    EXPECT_EQ(RunOn(rope, vls_Script_closest_waypoint_to_target, 300, 0, 0, 0, Id(a)).Real(), b->id);
    // Here the start is already at the target, so no waypoint can be nearer to it and the answer
    // is GAME_NOONE.
    EXPECT_EQ(RunOn(rope, vls_Script_closest_waypoint_to_target, 300, 0, 300, 0, GAME_NOONE).Real(), GAME_NOONE);
}
} // namespace
