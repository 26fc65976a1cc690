// Crafting and the beams through the game's own container, in the running
// game's room: the recipe list over ordered pairs, the partner search, the
// crafting start, every craft outcome through the moving item's end step,
// tree felling, fence options, the item queries' edge cases, the beam's
// Create and Step, setting beams in holes, joints and rope points, and the
// shed's placers.
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "game/Game_World.h"

// These declarations let RunOn call a script or event directly on a chosen instance. The outcome
// scripts of the recipes are not among them: the tests know those by their SCR_ ids, and they run
// when the moving item's end step finishes a craft.
VLS_FUNCTION(vls_Script_check_craft);
VLS_FUNCTION(vls_Script_nearest_craftable);
VLS_FUNCTION(vls_Script_start_craft);
VLS_FUNCTION(vls_Script_nearest_item);
VLS_FUNCTION(vls_Script_nearest_ropeable);
VLS_FUNCTION(vls_Script_closest_waypoint_to_target);
VLS_FUNCTION(vls_Script_maak_gate);
VLS_FUNCTION(vls_Script_feed_sheep);
VLS_FUNCTION(vls_Script_place_head_on_scarecrow);
VLS_FUNCTION(vls_Script_boom_val_om);
VLS_FUNCTION(vls_Script_create_hek_optie);
VLS_FUNCTION(vls_Script_connect_balken);
VLS_FUNCTION(vls_Script_disconnect_balken);
VLS_FUNCTION(vls_Script_disconnect_golfplaat);
VLS_FUNCTION(vls_Script_balk_add_touw);
VLS_FUNCTION(vls_Script_balk_knip);
VLS_FUNCTION(vls_Script_balk_remove_touw);
VLS_FUNCTION(vls_Script_detach_rope);
VLS_FUNCTION(vls_Script_plaats_balk_in_gat);
VLS_FUNCTION(vls_Script_balk_uitgraven);
VLS_FUNCTION(vls_Script_is_in_ignore_list);
VLS_FUNCTION(vls_Object_obj_moveable_Step_2);
VLS_FUNCTION(vls_Object_obj_balk_Step_0);
VLS_FUNCTION(vls_Script_cull_object);

namespace {

// The tests run scripts on the caller instance, and the scripts leave their results in caller's
// VAR_res_ variables, so a result has to be read before the next query overwrites it. Instances
// made in one test section stay in the room for the later ones, which is why the sections use
// spread-out positions and compare counts with a number taken beforehand.
class Craft : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        // A fatal assertion inside StartRoom returns only from StartRoom. The wrapper makes SetUp
        // stop too, so the lines below don't touch a room that failed to start.
        ASSERT_NO_FATAL_FAILURE(StartRoom());
        // The fixture's own movable instance takes part in no craft.
        for (GameVariable v : {VAR_craftable, VAR_is_crafting, VAR_pick_up_count, VAR_ladderable, VAR_can_attach_rope})
            GameCode_Set(caller, v, GValue(0));
        // Together with the loop above, this keeps caller out of the searches. The partner and
        // item queries walk OBJ_obj_moveable instances, and a caller that could be picked up might
        // be found as the nearest item in place of the one a test placed.
        GameCode_Set(caller, VAR_can_be_picked_up, GValue(0));
    }
    void TearDown() override
    {
        // The harness ends while the base fixture is still up; SetUp built the two in the opposite
        // order.
        harness.End();
        GameFixture::TearDown();
    }
    // Hides the base fixture's Create to add a height. The default z of 8 is also the height the
    // partner search is asked from, so with default items the distances in those tests are purely
    // horizontal. A null result is handed on, so a test can assert on it. For a body with two ends
    // only the created end gets z.
    CInstance* Create(int object, double x = 0, double y = 0, double z = 8)
    {
        CInstance* i = GameFixture::Create(object, x, y);
        if (i != nullptr) Put(i, VAR_z, z);
        return i;
    }
    // A craftable item of the object, lying free.
    CInstance* Item(int object, double x = 0, double y = 0, double z = 8)
    {
        // Only the created end becomes craftable. A recipe that is met by a body's other end needs
        // the flag set there as well, as Ladder and the kart section do.
        CInstance* i = Create(object, x, y, z);
        GameCode_Set(i, VAR_craftable, GValue(1));
        return i;
    }
    static double Of(CInstance* i, GameVariable v) { return GameCode_Get(i, v).Real(); }
    static double Of(CInstance* i, GameVariable v, int k) { return GameCode_Get(i, v, k).Real(); }
    static void Set(CInstance* i, GameVariable v, const GValue& value) { GameCode_Set(i, v, value); }
    // The other end is held as an id, so it is looked up afresh each time. After the end is
    // destroyed this no longer leads to a usable instance, so a test that needs the end later
    // keeps its pointer or id from before.
    static CInstance* Ander(CInstance* i) { return Instance_FindById(GameCode_Get(i, VAR_ander).Int32()); }
    static double X(CInstance* i) { return GameCode_GetBuiltin(i, BVAR_x).Real(); }
    static double Y(CInstance* i) { return GameCode_GetBuiltin(i, BVAR_y).Real(); }
    // Asks the game by id, so the check stays valid after the instance behind a pointer is gone.
    // False doesn't prove destruction: a culled instance answers false too, as
    // ABeamKeepsItsCulledHoleAndStump relies on.
    bool Exists(double id) { return GameCode_True(GameCode_Call(caller, caller, BFN_instance_exists, id)); }
    // The first live instance of the object (destroyed ones may linger in the lists until the frame ends).
    CInstance* First(int object)
    {
        return Instance_FindById(GameCode_Call(caller, caller, BFN_instance_find, object, 0).Int32());
    }
    int Count(int object) { return int(GameCode_Call(caller, caller, BFN_instance_number, object).Real()); }
    // The end step of one body, as the frame runs it.
    void EndStep(CInstance* body) { RunOn(vls_Object_obj_moveable_Step_2, body); }
    // Offers and starts the craft of a held item into b, then runs the moving
    // item's end step until the craft completes; false when no recipe matched.
    bool CraftInto(CInstance* a, CInstance* b)
    {
        // The check must come first, because a match leaves the object, script, sound and smoke
        // flag in caller's VAR_res_craft_ variables, and the start below is fed from exactly
        // those. Without a match nothing is started and neither item is marked as crafting.
        if (!GameCode_True(RunOn(vls_Script_check_craft, caller, Id(a), Id(b)))) return false;
        // Copied now because finishing the craft may destroy a, and the loop below still has to
        // ask whether it exists.
        const double moving = a->id;
        RunOn(vls_Script_start_craft, caller, Id(a), Id(b), GameCode_Get(caller, VAR_res_craft_object),
              GameCode_Get(caller, VAR_res_craft_script), GameCode_Get(caller, VAR_res_craft_sound),
              GameCode_Get(caller, VAR_res_craft_show_smoke));
        // Existence is tested before is_crafting, so the variable isn't read from an item that the
        // finished craft has destroyed. The loop ends on destruction, on a cleared flag, or after
        // 100 end steps as a guard against a craft that never arrives. Running out of steps still
        // returns true, so the tests assert the outcome themselves.
        for (int k = 0; k < 100 && Exists(moving) && GameCode_True(GameCode_Get(a, VAR_is_crafting)); ++k) EndStep(a);
        return true;
    }
    // A capsule of the object from (x, y, z) to (x2, y2, z2), its other end placed by hand.
    CInstance* Capsule(int object, double x, double y, double z, double x2, double y2, double z2)
    {
        // VAR_length is not touched here. A beam made this way keeps the 240 of its Create even
        // when its ends are put 200 apart or on the same spot, and rules that use the length, such
        // as the upright limit, go by 240 and not by the distance between the ends.
        CInstance* c = Create(object, x, y, z);
        Set(c, VAR_set_ander_pos, GValue(0));
        CInstance* end = Ander(c);
        GameCode_SetBuiltin(end, BVAR_x, GValue(x2));
        GameCode_SetBuiltin(end, BVAR_y, GValue(y2));
        Set(end, VAR_z, GValue(z2));
        return c;
    }
    // A ladder of the length: both ends named "ladder" and carrying it.
    CInstance* Ladder(double x, double y, double length, double dir = 0)
    {
        // The direction is in degrees and counted with y growing down the screen, hence the minus
        // sign on the sine. Direction 0 and length 150 from (0, 0) puts the other end at (150, 0).
        CInstance* l = Capsule(OBJ_obj_ladder, x, y, 8, x + length * std::cos(dir * M_PI / 180),
                               y - length * std::sin(dir * M_PI / 180), 8);
        // Either end can be the one handed to the recipe check, so each must satisfy the name,
        // length and craftable conditions by itself. The row "ladders by their other ends" depends
        // on this.
        for (CInstance* e : {l, Ander(l)}) {
            Set(e, VAR_name, GValue("ladder"));
            Set(e, VAR_length, GValue(length));
            Set(e, VAR_craftable, GValue(1));
        }
        // Set on the leading end only. The guard "ladder springing" shows that this one value also
        // decides for the other end: with a spring recorded here, the recipe is refused through
        // Ander(ladder) as well.
        Set(l, VAR_springing_moveable, GValue(GAME_NOONE));
        return l;
    }
};

// ------------------------------------------------------------------------------ recipes

TEST_F(Craft, EveryRecipeHoldsInBothOrdersAndItsGuardsAndKindsDecide)
{
    CInstance* rock = Item(OBJ_obj_rock);
    CInstance* stick = Item(OBJ_obj_stok);
    CInstance* stick2 = Item(OBJ_obj_stok);
    CInstance* wool = Item(OBJ_obj_wol);
    CInstance* wool2 = Item(OBJ_obj_wol);
    CInstance* tyre = Item(OBJ_obj_autoband);
    CInstance* wheel = Item(OBJ_obj_skelter_wiel);
    // The wheel recipe holds only while this is the number 0. The tests set such flags themselves,
    // so that a refusal can be traced to the one value a guard changes.
    Set(wheel, VAR_attached, GValue(0));
    CInstance* cart = Create(OBJ_obj_karretje);
    // Only the far end of the cart pairs with a kart. The row with the leading end expects no
    // recipe, so the two must not be swapped here.
    CInstance* cartEnd = Ander(cart);
    CInstance* kart = Item(OBJ_obj_skelter);
    CInstance* option = Item(OBJ_obj_hek_optie);
    Set(option, VAR_used, GValue(0));
    CInstance* hole = Item(OBJ_obj_gat);
    Set(hole, VAR_occupied, GValue(0));
    Set(hole, VAR_kan_appel_planten, GValue(1));
    CInstance* seed = Item(OBJ_obj_seed);
    CInstance* apple = Item(OBJ_obj_apple);
    CInstance* grass = Item(OBJ_obj_graspatch);
    // The lengths 150 and 200 add up to 350, under the limit of 400 for combining. The guard with
    // 200 and 200 reaches 400 exactly and is refused, and 150 with 249.9 makes 399.9 and is
    // accepted.
    CInstance* ladder = Ladder(0, 0, 150);
    CInstance* ladder2 = Ladder(300, 0, 200);
    CInstance* map = Item(OBJ_obj_treasure_map);
    CInstance* map2 = Item(OBJ_obj_treasure_map);
    // This sound is expected for the failed checks too: a check without a match resets the results
    // to noone, noone, this sound and smoke on, and doesn't leave them as the previous check had
    // them.
    const int normal = SND_snd_craft_normal0;
    // One pair of items with the results expected from it. An empty name stands for no match,
    // GAME_NOONE for no object or no script, and a negative sound for a choice between two sounds.
    struct Row {
        const char* what;
        CInstance* a;
        CInstance* b;
        const char* name; // "" for no recipe
        int object, script, sound;
    };
    // The order of the rows matters: rows[8], the seed, and rows[11], the two ladders, are used by
    // index further down. A row added before them shifts both.
    const Row rows[] = {
        {"shovel", rock, stick, "make shovel", OBJ_obj_schep, GAME_NOONE, SND_snd_craft_shovel0},
        {"rope", wool, wool2, "make rope", OBJ_obj_rope, SCR_make_rope, normal},
        {"wheel", tyre, wheel, "fix wheel", GAME_NOONE, SCR_craft_attach_wheel, normal},
        {"kart", cartEnd, kart, "attach kart", GAME_NOONE, SCR_attach_kart, normal},
        {"the cart's leader end", cart, kart, "", GAME_NOONE, GAME_NOONE, normal},
        {"ladder", stick, stick2, "make ladder", OBJ_obj_ladder, SCR_craft_small_ladder, normal},
        {"fence", option, stick, "make fence", GAME_NOONE, SCR_maak_hekje, normal},
        {"post", hole, stick, "put stick in ground", OBJ_obj_paaltje, SCR_stick_in_ground, normal},
        {"seed", hole, seed, "plant seed", OBJ_obj_flower, SCR_plant_seed, SND_snd_seedPlant0},
        {"apple", apple, hole, "plant apple", OBJ_obj_applehole, GAME_NOONE, normal},
        {"fill", hole, grass, "fill hole", GAME_NOONE, GAME_NOONE, SND_snd_grassBackInHole0},
        {"ladders", ladder, ladder2, "combine", OBJ_obj_ladder, SCR_combine_ladders, normal},
        {"ladders by their other ends", Ander(ladder), Ander(ladder2), "combine", OBJ_obj_ladder,
         SCR_combine_ladders, normal},
        {"one ladder's two ends", ladder, Ander(ladder), "", GAME_NOONE, GAME_NOONE, normal},
        {"maps", map, map2, "combine pieces", GAME_NOONE, SCR_combine_treasure_maps, -1},
        {"stick and wool", stick, wool, "", GAME_NOONE, GAME_NOONE, normal},
        {"rock and rock", rock, rock, "", GAME_NOONE, GAME_NOONE, normal},
    };
    // Runs each pair as (a, b) and as (b, a) with the same expectations, since a player may carry
    // either item to the other. The lambda is used again for the guards, so refused pairs are also
    // tried both ways.
    auto check = [&](const Row& r) {
        for (int order = 0; order < 2; ++order) {
            SCOPED_TRACE(std::string(r.what) + (order ? " (b, a)" : " (a, b)"));
            CInstance* first = order ? r.b : r.a;
            CInstance* second = order ? r.a : r.b;
            // A marker that no recipe uses. If the check left the name alone when nothing matches,
            // the comparison with the empty name would fail on "stale" and not pass on an old
            // value by luck.
            Set(caller, VAR_res_craft_name, GValue("stale"));
            const bool matched = GameCode_True(RunOn(vls_Script_check_craft, caller, Id(first), Id(second)));
            EXPECT_EQ(matched, std::strlen(r.name) > 0);
            EXPECT_STREQ(GameCode_Get(caller, VAR_res_craft_name).Text(), r.name);
            EXPECT_EQ(Of(caller, VAR_res_craft_object), r.object);
            EXPECT_EQ(Of(caller, VAR_res_craft_script), r.script);
            EXPECT_EQ(Of(caller, VAR_res_craft_show_smoke), 1);
            const double sound = Of(caller, VAR_res_craft_sound);
            // The map recipe picks one of two sounds, so either is accepted and the actual value
            // is printed on failure.
            if (r.sound < 0)
                EXPECT_TRUE(sound == SND_snd_kaartCombine0 || sound == SND_snd_kaartCombine1) << sound;
            else
                EXPECT_EQ(sound, r.sound);
        }
    };
    for (const Row& r : rows) check(r);
    // The guards, one at a time, and values of the wrong kind.
    struct Guard {
        // One variable is changed on one instance, the listed rows are checked, and the variable
        // is put back. The rows hold what is expected while the change is in force, which is
        // mostly a refusal but can also be a recipe that must go on matching.
        const char* what;
        CInstance* owner;
        GameVariable variable;
        GValue value, restore;
        std::vector<Row> rows;
    };
    // The template for a refused pair; the lambda below fills in only the label and the two items.
    // Its remaining fields are the reset results that a failed check leaves.
    const Row none{"", nullptr, nullptr, "", GAME_NOONE, GAME_NOONE, normal};
    auto no = [&](const char* what, CInstance* a, CInstance* b) {
        Row r = none;
        r.what = what;
        r.a = a;
        r.b = b;
        return r;
    };
    // Some rows use text where a number belongs. Text "0" is not taken for the number 0, so a hole
    // whose VAR_occupied is "0" counts as not free. The row without apple planting also checks
    // rows[8], which shows that this flag blocks only the apple and leaves the seed recipe working
    // in the same hole.
    const Guard guards[] = {
        {"wheel attached", wheel, VAR_attached, GValue(1), GValue(0), {no("wheel", tyre, wheel)}},
        {"wheel attached as text", wheel, VAR_attached, GValue("0"), GValue(0), {no("wheel", tyre, wheel)}},
        {"option used", option, VAR_used, GValue(1), GValue(0), {no("fence", option, stick)}},
        {"hole occupied",
         hole,
         VAR_occupied,
         GValue(1),
         GValue(0),
         {no("post", hole, stick), no("seed", hole, seed), no("apple", apple, hole), no("fill", hole, grass)}},
        {"hole occupied as text", hole, VAR_occupied, GValue("0"), GValue(0), {no("post", hole, stick)}},
        {"no apple planting", hole, VAR_kan_appel_planten, GValue(0), GValue(1),
         {no("apple", apple, hole), rows[8]}},
        {"ladder springing", ladder, VAR_springing_moveable, Id(rock), GValue(GAME_NOONE),
         {no("ladders", ladder, ladder2), no("other ends", Ander(ladder), ladder2)}},
        {"ladders of 200 and 200", ladder, VAR_length, GValue(200), GValue(150), {no("ladders", ladder, ladder2)}},
        {"a ladder named by a number", ladder2, VAR_name, GValue(5), GValue("ladder"), {no("ladders", ladder, ladder2)}},
        {"the cart's end not a capsule", cartEnd, VAR_is_capsule, GValue(0), GValue(1), {no("kart", cartEnd, kart)}},
    };
    for (const Guard& g : guards) {
        SCOPED_TRACE(g.what);
        Set(g.owner, g.variable, g.value);
        for (const Row& r : g.rows) check(r);
        // Each guard has to be undone before the next, because they share the same items. A hole
        // left occupied, for example, would make the apple row fail for the wrong reason.
        Set(g.owner, g.variable, g.restore);
    }
    // Just under 400 together still combines (150 + 249.9).
    Set(ladder2, VAR_length, GValue(249.9));
    check(rows[11]);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(Craft, TheNearestPartnerIsFreeStrictlyNearerAndInRange)
{
    CInstance* held = Item(OBJ_obj_stok, 0, 0, 8);
    // The item in hand is marked as held, as it would be in play, and its id is passed to the
    // search as the one that needs a partner.
    Set(held, VAR_pick_up_count, GValue(1));
    auto nearest = [&](auto... range) {
        // The parameter pack lets the same lambda call the script with a reach or with none, so
        // the case of a missing argument can be tested as well.
        return RunOn(vls_Script_nearest_craftable, caller, 0, 0, 8, Id(held), range...).Real();
    };
    EXPECT_EQ(nearest(80), GAME_NOONE);
    // The square root of 48 x 48 + 64 x 64 is exactly 80, so a reach of 80 tests the limit itself:
    // the comparison is strict, and 80.001 is needed to find the item.
    CInstance* far = Item(OBJ_obj_stok, 48, 64, 8); // exactly 80 away
    EXPECT_EQ(nearest(80), GAME_NOONE) << "the reach limit is out";
    EXPECT_EQ(nearest(80.001), far->id);
    EXPECT_EQ(nearest(), far->id) << "no reach: no limit";
    // Two at the same squared distance: the first one visited stays.
    CInstance* a = Item(OBJ_obj_stok, 30, 40, 8);
    // Both are 50 away, 900 + 1600 = 2500 squared, on opposite sides. A later item replaces the
    // best one only if it is strictly nearer, so the winner depends on the order in which the
    // instances are visited.
    CInstance* b = Item(OBJ_obj_stok, -30, -40, 8);
    double firstVisited = 0;
    {
        // The expected winner is found by walking the same object with the game's own loop, so the
        // test doesn't assume that creation order is visiting order. Copies of caller are passed
        // because the loop sets s to each visited instance in turn.
        CInstance* s = caller;
        CInstance* o = caller;
        for (GameWith with(s, o, OBJ_obj_moveable); with.Next();)
            if (firstVisited == 0 && (s == a || s == b)) firstVisited = s->id;
    }
    EXPECT_EQ(nearest(80), firstVisited);
    // Held by somebody, in a craft, or not whole-number craftable: skipped.
    for (CInstance* i : {a, b}) Set(i, VAR_pick_up_count, GValue(1));
    EXPECT_EQ(nearest(80), GAME_NOONE);
    Set(a, VAR_pick_up_count, GValue(0));
    Set(a, VAR_is_crafting, GValue(1));
    EXPECT_EQ(nearest(80), GAME_NOONE);
    Set(a, VAR_is_crafting, GValue(0));
    // The flag is not rounded up: 0.99 does not count as craftable.
    Set(a, VAR_craftable, GValue(0.99));
    EXPECT_EQ(nearest(80), GAME_NOONE);
    Set(a, VAR_craftable, GValue(1));
    Set(a, VAR_pick_up_count, GValue("0"));
    EXPECT_EQ(nearest(80), GAME_NOONE) << "a count that is no number";
    // A wool ball forms no recipe with a stick.
    Item(OBJ_obj_wol, 1, 0, 8);
    // Frees a again while b is still held. The wool at distance 1 is much nearer than a at 50, but
    // a candidate must also form a recipe with the held stick, so a is the answer.
    Set(a, VAR_pick_up_count, GValue(0));
    EXPECT_EQ(nearest(80), a->id);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(Craft, StartingACraftMarksBothItemsAndKeepsARunningCraft)
{
    CInstance* a = Item(OBJ_obj_stok);
    CInstance* b = Item(OBJ_obj_stok);
    CInstance* c = Item(OBJ_obj_stok);
    // The object, script, sound and smoke flag are handed in directly, without a recipe check. The
    // sound 7 and smoke 0 differ from what the stick recipe would give, so the expectations below
    // prove that the script stores its arguments.
    RunOn(vls_Script_start_craft, caller, Id(a), Id(b), OBJ_obj_ladder, SCR_craft_small_ladder, 7, 0);
    for (CInstance* i : {a, b}) {
        EXPECT_EQ(Of(i, VAR_is_crafting), 1);
        // Collision goes off for both items. Left on, the approaching item could be pushed away by
        // its partner before the two meet.
        EXPECT_EQ(Of(i, VAR_do_collision), 0);
    }
    EXPECT_EQ(Of(a, VAR_craft_target), b->id);
    EXPECT_EQ(Of(a, VAR_craft_result), OBJ_obj_ladder);
    EXPECT_EQ(Of(a, VAR_craft_script), SCR_craft_small_ladder);
    EXPECT_EQ(Of(a, VAR_craft_sound), 7);
    EXPECT_EQ(Of(a, VAR_craft_show_smoke), 0);
    EXPECT_EQ(Of(b, VAR_craft_target), GAME_NOONE) << "the partner waits";
    // A second start for the flying item is refused: c stays free.
    RunOn(vls_Script_start_craft, caller, Id(a), Id(c), OBJ_obj_ladder, SCR_craft_small_ladder, 7, 0);
    // The refusal has to happen before anything is written: a keeps its first target, and c is
    // neither marked nor loses its collision. A start that marked c first would leave it stuck in
    // a craft that no item is flying to.
    EXPECT_EQ(Of(a, VAR_craft_target), b->id);
    EXPECT_EQ(Of(c, VAR_is_crafting), 0);
    EXPECT_EQ(Of(c, VAR_do_collision), 1);
}

// ------------------------------------------------------------------------------ outcomes

TEST_F(Craft, EachCraftLeavesItsOutcome)
{
    {
        SCOPED_TRACE("make ladder");
        const int smokes = Count(OBJ_obj_smoke);
        CInstance* a = Item(OBJ_obj_stok, 0, 0);
        CInstance* b = Item(OBJ_obj_stok, 40, 0);
        // The ids are saved because both sticks are gone when the craft is done, and afterwards
        // they can only be asked for by id.
        const double ids[] = {double(a->id), double(b->id)};
        ASSERT_TRUE(CraftInto(a, b));
        EXPECT_FALSE(Exists(ids[0]));
        EXPECT_FALSE(Exists(ids[1]));
        ASSERT_EQ(Count(OBJ_obj_ladder), 1);
        CInstance* ladder = First(OBJ_obj_ladder);
        EXPECT_EQ(Of(ladder, VAR_length), 80);
        EXPECT_DOUBLE_EQ(Of(ladder, VAR_tree_part), 0.225);
        EXPECT_EQ(Count(OBJ_obj_smoke), smokes + 1);
        // The new ladder drifts on toward where the partner was: a unit speed along +x.
        EXPECT_NEAR(Of(ladder, VAR_hspd), 1, 1e-9);
        // The ladder is removed so that the ladder section further down can again expect exactly
        // one in the room and find it with First.
        GameCode_Call(caller, caller, BFN_instance_destroy, Id(ladder));
    }
    {
        SCOPED_TRACE("fill hole");
        CInstance* hole = Item(OBJ_obj_gat, 100, 0);
        Set(hole, VAR_occupied, GValue(0));
        CInstance* grass = Item(OBJ_obj_graspatch, 130, 0);
        const double ids[] = {double(hole->id), double(grass->id)};
        // Taken after both items were made. The craft takes two instances away and adds one smoke
        // puff, so the total must fall by exactly one; any stray result object would show up here.
        const int all = Count(GAME_ALL), smokes = Count(OBJ_obj_smoke);
        ASSERT_TRUE(CraftInto(grass, hole));
        EXPECT_FALSE(Exists(ids[0]));
        EXPECT_FALSE(Exists(ids[1]));
        EXPECT_EQ(Count(OBJ_obj_smoke), smokes + 1);
        EXPECT_EQ(Count(GAME_ALL), all - 1) << "two items gone, one smoke puff, nothing else";
    }
    {
        SCOPED_TRACE("make shovel");
        CInstance* rock = Item(OBJ_obj_rock, 200, 0);
        CInstance* stick = Item(OBJ_obj_stok, 220, 0);
        ASSERT_TRUE(CraftInto(stick, rock));
        EXPECT_EQ(Count(OBJ_obj_schep), 1);
        EXPECT_EQ(Count(OBJ_obj_rock), 0);
        EXPECT_EQ(Count(OBJ_obj_stok), 0);
    }
    {
        SCOPED_TRACE("combine pieces");
        CInstance* carried = Item(OBJ_obj_treasure_map, 300, 0);
        CInstance* partner = Item(OBJ_obj_treasure_map, 330, 0);
        // The carried map has pieces 0 and 1 and the partner has piece 2. The craft merges them
        // into the partner, giving 1, 1, 1, 0, and destroys the carried one.
        for (int k = 0; k < 4; ++k) {
            GameCode_Set(carried, VAR_pieces, k, GValue(k < 2 ? 1 : 0));
            GameCode_Set(partner, VAR_pieces, k, GValue(k == 2 ? 1 : 0));
        }
        const double carriedId = carried->id;
        ASSERT_TRUE(CraftInto(carried, partner));
        EXPECT_FALSE(Exists(carriedId));
        ASSERT_TRUE(Exists(partner->id));
        for (int k = 0; k < 4; ++k) EXPECT_EQ(Of(partner, VAR_pieces, k), k < 3 ? 1 : 0) << k;
        // The partner outlives this craft, so its mark must be cleared. If it stayed set, the
        // third map could not be combined with it, because an item in a craft is not free for
        // another.
        EXPECT_EQ(Of(partner, VAR_is_crafting), 0);
        // It can be combined again.
        CInstance* third = Item(OBJ_obj_treasure_map, 360, 0);
        GameCode_Set(third, VAR_pieces, 3, GValue(1));
        ASSERT_TRUE(CraftInto(third, partner));
        EXPECT_EQ(Of(partner, VAR_pieces, 3), 1);
    }
    {
        SCOPED_TRACE("fix wheel");
        CInstance* wheel = Item(OBJ_obj_skelter_wiel, 400, 0);
        Set(wheel, VAR_attached, GValue(0));
        CInstance* tyre = Item(OBJ_obj_autoband, 430, 0);
        const double tyreId = tyre->id;
        ASSERT_TRUE(CraftInto(tyre, wheel));
        EXPECT_FALSE(Exists(tyreId));
        ASSERT_TRUE(Exists(wheel->id));
        EXPECT_EQ(Of(wheel, VAR_attached), 1);
        // The wheel now has VAR_attached at 1, so the recipe check fails and CraftInto returns
        // false before starting anything. The second tyre stays in the room.
        CInstance* tyre2 = Item(OBJ_obj_autoband, 430, 0);
        EXPECT_FALSE(CraftInto(tyre2, wheel)) << "a second tyre finds no recipe";
    }
    {
        SCOPED_TRACE("attach kart, either one carried");
        // Whichever of the two is carried, both survive, and the link is stored on the cart's
        // leading end although the recipe was met by its far end.
        for (int carryKart = 0; carryKart < 2; ++carryKart) {
            CInstance* cart = Create(OBJ_obj_karretje, 500, 100);
            CInstance* cartEnd = Ander(cart);
            // The cart is made with Create and not with Item, and the end that takes part is the
            // far one, so the flag is set there by hand.
            Set(cartEnd, VAR_craftable, GValue(1));
            CInstance* kart = Item(OBJ_obj_skelter, 530, 100);
            if (carryKart)
                ASSERT_TRUE(CraftInto(kart, cartEnd));
            else
                ASSERT_TRUE(CraftInto(cartEnd, kart));
            ASSERT_TRUE(Exists(cart->id) && Exists(kart->id) && Exists(cartEnd->id));
            EXPECT_EQ(Of(cart, VAR_attached_to), kart->id) << carryKart;
        }
    }
    {
        SCOPED_TRACE("make fence");
        // The posts are 60 apart in x and 80 in y, which gives the fence length of 100 expected
        // below. Their height of 30 is what the fence takes over as its own.
        CInstance* p1 = Create(OBJ_obj_paaltje, 600, 0, 30);
        CInstance* p2 = Create(OBJ_obj_paaltje, 660, 80, 30);
        // Starting from 0 makes the new fence's entry land at index 0 of the post's list, where it
        // is looked up afterwards.
        Set(p1, VAR_next_hekjes_count, GValue(0));
        CInstance* option = Item(OBJ_obj_hek_optie, 630, 40);
        Set(option, VAR_used, GValue(0));
        Set(option, VAR_paaltje1, Id(p1));
        Set(option, VAR_paaltje2, Id(p2));
        CInstance* stick = Item(OBJ_obj_stok, 640, 40);
        const double stickId = stick->id;
        ASSERT_TRUE(CraftInto(stick, option));
        EXPECT_FALSE(Exists(stickId));
        // Only the carried stick is used up. The option stays, now marked as used and holding the
        // fence's id, and the same option serves for the gate below.
        ASSERT_TRUE(Exists(option->id));
        EXPECT_EQ(Of(option, VAR_used), 1);
        CInstance* fence = Instance_FindById(GameCode_Get(option, VAR_hek).Int32());
        ASSERT_NE(fence, nullptr);
        EXPECT_EQ(fence->objectIndex, OBJ_obj_hek);
        EXPECT_EQ(X(fence), 600);
        EXPECT_EQ(Of(fence, VAR_next), p2->id);
        EXPECT_EQ(Of(fence, VAR_height), Of(p1, VAR_z));
        EXPECT_NEAR(Of(fence, VAR_length), 100, 1e-4);
        EXPECT_EQ(Of(p1, VAR_next_hekjes_count), 1);
        EXPECT_EQ(Of(p1, VAR_next_hekjes, 0), p2->id);
        // A gate on the same option: made by maak_gate, which no recipe names.
        Set(p1, VAR_gate_count, GValue(0));
        // The script is called directly with the option as its second argument, the place the
        // craft's partner would have; caller merely fills the place of the moving item.
        RunOn(vls_Script_maak_gate, caller, Id(caller), Id(option));
        ASSERT_EQ(Of(p1, VAR_gate_count), 1);
        CInstance* gate = Instance_FindById(GameCode_Get(p1, VAR_gates, 0).Int32());
        ASSERT_NE(gate, nullptr);
        EXPECT_EQ(gate->objectIndex, OBJ_obj_hek_gate);
        EXPECT_EQ(X(Ander(gate)), 660);
        EXPECT_EQ(Y(Ander(gate)), 80);
        EXPECT_NEAR(Of(gate, VAR_length), 100, 1e-4);
        EXPECT_EQ(Of(option, VAR_destroy_on_craft), 0);
    }
    {
        SCOPED_TRACE("put stick in ground, plant seed");
        CInstance* hole = Item(OBJ_obj_gat, 700, 0);
        Set(hole, VAR_occupied, GValue(0));
        CInstance* stick = Item(OBJ_obj_stok, 720, 0);
        // The two fence posts from the section before are still in the room, so the new post is
        // counted from this number. Holes, sticks and seeds can be compared with 0, because every
        // earlier one was used up by its craft.
        const int posts = Count(OBJ_obj_paaltje);
        ASSERT_TRUE(CraftInto(stick, hole));
        ASSERT_EQ(Count(OBJ_obj_paaltje), posts + 1);
        EXPECT_EQ(Count(OBJ_obj_gat), 0);
        EXPECT_EQ(Count(OBJ_obj_stok), 0);
        CInstance* seedHole = Item(OBJ_obj_gat, 800, 0);
        Set(seedHole, VAR_occupied, GValue(0));
        CInstance* seed = Item(OBJ_obj_seed, 820, 0);
        ASSERT_TRUE(CraftInto(seed, seedHole));
        ASSERT_EQ(Count(OBJ_obj_flower), 1);
        EXPECT_STREQ(GameCode_Get(First(OBJ_obj_flower), VAR_state).Text(), "planted");
        EXPECT_EQ(Count(OBJ_obj_gat), 0);
        EXPECT_EQ(Count(OBJ_obj_seed), 0);
    }
    {
        SCOPED_TRACE("make rope");
        CInstance* a = Item(OBJ_obj_wol, 900, 0);
        CInstance* b = Item(OBJ_obj_wol, 930, 0);
        ASSERT_TRUE(CraftInto(a, b));
        ASSERT_EQ(Count(OBJ_obj_rope), 1);
        EXPECT_EQ(Of(First(OBJ_obj_rope), VAR_player_made), 1);
        EXPECT_EQ(Count(OBJ_obj_wol), 0);
    }
    {
        SCOPED_TRACE("combine ladders of 60 and 80");
        CInstance* carried = Ladder(1000, 0, 60);
        CInstance* partner = Ladder(1100, 0, 80, 90); // from (1100, 0) up the screen to (1100, -80)
        const double ends[] = {double(carried->id), double(Ander(carried)->id), double(partner->id),
                               double(Ander(partner)->id)};
        ASSERT_TRUE(CraftInto(carried, partner));
        // All four ids are checked, since each ladder consists of two instances. Destroying only
        // the ends that met would leave the other two lying in the room.
        for (double id : ends) EXPECT_FALSE(Exists(id)) << id;
        ASSERT_EQ(Count(OBJ_obj_ladder), 1);
        CInstance* ladder = First(OBJ_obj_ladder);
        EXPECT_EQ(Of(ladder, VAR_length), 140);
        EXPECT_DOUBLE_EQ(Of(ladder, VAR_tree_part), 25.0 / 140);
        EXPECT_EQ(Of(ladder, VAR_set_ander_pos), 0);
        // Centred on the partner end that was met, along the partner ladder.
        EXPECT_NEAR(X(ladder), 1100, 1e-4);
        EXPECT_NEAR(Y(ladder), 70, 1e-4);
        EXPECT_NEAR(X(Ander(ladder)), 1100, 1e-4);
        EXPECT_NEAR(Y(Ander(ladder)), -70, 1e-4);
    }
    {
        SCOPED_TRACE("scarecrow and sheep, which no recipe names");
        CInstance* scarecrow = Create(OBJ_obj_scarecrow, 1200, 0);
        CInstance* sheep = Create(OBJ_obj_schaap, 1300, 0);
        // No recipe leads to these two scripts, so they are run by hand with the target as the
        // second argument. Both leave their target's VAR_destroy_on_craft at 0.
        RunOn(vls_Script_place_head_on_scarecrow, caller, Id(caller), Id(scarecrow));
        RunOn(vls_Script_feed_sheep, caller, Id(caller), Id(sheep));
        EXPECT_EQ(Of(scarecrow, VAR_has_head), 1);
        EXPECT_EQ(Of(scarecrow, VAR_destroy_on_craft), 0);
        EXPECT_EQ(Of(sheep, VAR_has_wol), 1);
        EXPECT_EQ(Of(sheep, VAR_destroy_on_craft), 0);
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// ------------------------------------------------------------------------------ felling

TEST_F(Craft, AFelledTreeLeavesAStumpATrunkAndItsBranchSticks)
{
    // The stump's step measures its distance to the player character, as in the game.
    Create(OBJ_man, 100, 100, 0);
    CInstance* tree = Create(OBJ_obj_tree, 500, 400, 0);
    CInstance* top = Create(OBJ_obj_tree_top, 530, 360, 300);
    // The tree made here and the separate top at (530, 360, 300) have to belong together before
    // the felling, since the trunk's far end is expected exactly where this top stands.
    ReplaceCrown(tree, top);
    // Three different numbers for the three colours, so a swap while they are copied to the trunk
    // or the stump would be noticed.
    Set(tree, VAR_tree_color, GValue(111));
    Set(tree, VAR_tree_color_dark, GValue(222));
    Set(tree, VAR_leaf_color, GValue(333));
    Set(tree, VAR_takken_count, GValue(3));
    // Positions of the branches along the line from the trunk's foot to its top, as fractions from
    // 0 to 1.
    const double t[] = {0.5, 0.7, 0.9};
    const GameVariable shape[] = {VAR_tak_length, VAR_tak_radius, VAR_tak_blad_angle, VAR_tak_wobble,
                                  VAR_tak_wobblerot};
    for (int i = 0; i < 3; ++i) {
        GameCode_Set(tree, VAR_tak_t, i, GValue(t[i]));
        GameCode_Set(tree, VAR_tak_xoff, i, GValue(i + 1));
        GameCode_Set(tree, VAR_tak_yoff, i, GValue(-(i + 1)));
        GameCode_Set(tree, VAR_tak_zoff, i, GValue(5 + i));
        // Each value 10k + i occurs once over all properties and branches; property 2 of branch 1
        // gets 21, for example. A mixed-up property or index therefore can't pass the comparison
        // at the end of the test.
        for (int k = 0; k < 5; ++k) GameCode_Set(tree, shape[k], i, GValue(10 * k + i));
    }
    const double treeId = tree->id;
    RunOn(vls_Script_boom_val_om, tree);
    EXPECT_FALSE(Exists(treeId));
    ASSERT_EQ(Count(OBJ_obj_balk), 1);
    CInstance* trunk = First(OBJ_obj_balk);
    // The stump is reached through the trunk's own reference, so this also proves that the link
    // the trunk needs to stand on its stump was set.
    CInstance* stump = Instance_FindById(GameCode_Get(trunk, VAR_my_stump).Int32());
    ASSERT_NE(stump, nullptr);
    EXPECT_EQ(stump->objectIndex, OBJ_tree_stump);
    EXPECT_EQ(Of(stump, VAR_height), 36);
    EXPECT_EQ(Of(stump, VAR_radius), 9);
    EXPECT_EQ(Of(stump, VAR_sta_radius), 9);
    EXPECT_EQ(Of(stump, VAR_color), 111);
    EXPECT_EQ(X(trunk), 500);
    EXPECT_EQ(Y(trunk), 400);
    // The trunk's lower end sits at the stump's height plus its radius, 36 + 9 = 45, and not at
    // the ground height of the tree.
    EXPECT_EQ(Of(trunk, VAR_z), 45);
    EXPECT_EQ(Of(trunk, VAR_set_ander_pos), 0);
    EXPECT_EQ(Of(trunk, VAR_tree_color), 111);
    EXPECT_EQ(Of(trunk, VAR_tree_color_dark), 222);
    EXPECT_EQ(Of(trunk, VAR_leaf_color), 333);
    CInstance* end = Ander(trunk);
    EXPECT_EQ(X(end), 530);
    EXPECT_EQ(Y(end), 360);
    EXPECT_EQ(Of(end, VAR_z), 300);
    // Measured between the real ends: 30 in x, 40 in y and 300 - 45 = 255 in z, which is about
    // 259.9. The length comes from the felled tree here and replaces the 240 a beam's Create
    // gives.
    EXPECT_NEAR(Of(trunk, VAR_length), std::sqrt(30.0 * 30 + 40 * 40 + 255 * 255), 1e-3);
    // The trunk starts out on top of the stump. The pair is put in the ignore list so that
    // collision between the two doesn't throw the trunk off.
    EXPECT_TRUE(GameCode_True(RunOn(vls_Script_is_in_ignore_list, caller, Id(trunk), Id(stump))));
    EXPECT_EQ(Of(trunk, VAR_takken_count), 3);
    EXPECT_EQ(Of(trunk, VAR_takken_count_real), 3);
    EXPECT_EQ(Count(OBJ_obj_stok), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        CInstance* stick = Instance_FindById(GameCode_Get(trunk, VAR_tak, i).Int32());
        ASSERT_NE(stick, nullptr);
        EXPECT_STREQ(GameCode_Get(stick, VAR_state).Text(), "tak");
        EXPECT_EQ(Of(stick, VAR_tak_index), i);
        EXPECT_EQ(Of(stick, VAR_my_balk), trunk->id);
        EXPECT_EQ(Of(stick, VAR_tak_inited), 0);
        EXPECT_LE(GameCode_GetBuiltin(stick, BVAR_alarm, 0).Real(), 0) << "the fence check never runs";
        // Each stick starts at its fraction along the trunk plus the branch's own offset. For
        // branch 0 at 0.5 that is x 500 + 15 + 1 = 516, y 400 - 20 - 1 = 379 and z 45 + 127.5 + 5
        // = 177.5.
        EXPECT_NEAR(X(stick), 500 + 30 * t[i] + (i + 1), 1e-3);
        EXPECT_NEAR(Y(stick), 400 - 40 * t[i] - (i + 1), 1e-3);
        EXPECT_NEAR(Of(stick, VAR_z), 45 + 255 * t[i] + 5 + i, 1e-3);
        EXPECT_EQ(Of(trunk, VAR_tak_t, i), t[i]);
        for (int k = 0; k < 5; ++k) EXPECT_EQ(Of(trunk, shape[k], i), 10 * k + i);
    }
    // The trunk stands on its stump for a while: its lower end is held near 45.
    Frames(5);
    ASSERT_TRUE(Exists(trunk->id));
    EXPECT_EQ(Of(trunk, VAR_my_stump), stump->id);
    EXPECT_NEAR(Of(trunk, VAR_z), 45, 3);
    EXPECT_EQ(Of(end, VAR_is_item), 0) << "a trunk with branches keeps its far end out of the items";
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// ------------------------------------------------------------------------------ fence options

TEST_F(Craft, FenceOptionsAppearBetweenPostsInRangeOnceAPair)
{
    // All flags are written explicitly, because the script decides by them: a pre-laid post is
    // left out, a player-made one is worked through each time, and a plain one only until
    // VAR_checked is set.
    auto post = [&](double x, double y, bool playerMade, bool preplaced = false) {
        CInstance* p = Create(OBJ_obj_paaltje, x, y, 0);
        Set(p, VAR_preplaced, GValue(preplaced ? 1 : 0));
        Set(p, VAR_player_made, GValue(playerMade ? 1 : 0));
        Set(p, VAR_checked, GValue(0));
        return p;
    };
    // Squared ground distances of 900 and 22500 are out; just inside them is in.
    const std::pair<double, int> table[] = {{30, 0}, {150, 0}, {100, 1}, {30.001, 1}, {149.999, 1}, {10, 0}, {400, 0}};
    double x0 = 0;
    for (const auto& [d, made] : table) {
        SCOPED_TRACE(d);
        const int before = Count(OBJ_obj_hek_optie);
        post(x0, 0, true);
        CInstance* b = post(x0 + d, 0, true);
        RunOn(vls_Script_create_hek_optie, b);
        EXPECT_EQ(Count(OBJ_obj_hek_optie), before + made);
        // The next pair starts 1000 further on. The widest pair is 400, so posts of different
        // pairs are at least 600 apart and can't form options with each other.
        x0 += 1000;
    }
    // One pair 100 apart: the option at the midpoint, and no second one from the other post.
    CInstance* a = post(0, 5000, true);
    CInstance* b = post(60, 5080, true);
    const int before = Count(OBJ_obj_hek_optie);
    RunOn(vls_Script_create_hek_optie, a);
    ASSERT_EQ(Count(OBJ_obj_hek_optie), before + 1);
    CInstance* option = nullptr;
    // The options of the table above are still in the room, so the right one is searched for by
    // its post. The post that ran the script is stored as VAR_paaltje2 and the one it found as
    // VAR_paaltje1.
    for (int k = 0; k < Count(OBJ_obj_hek_optie); ++k) {
        CInstance* o = Instance_FindById(
            GameCode_Call(caller, caller, BFN_instance_find, int(OBJ_obj_hek_optie), k).Int32());
        if (Of(o, VAR_paaltje2) == a->id) option = o;
    }
    ASSERT_NE(option, nullptr);
    EXPECT_EQ(Of(option, VAR_paaltje1), b->id);
    EXPECT_EQ(X(option), 30);
    EXPECT_EQ(Y(option), 5040);
    // The existing option is recognised although the roles of the two posts are now reversed, so a
    // pair gets one option no matter which post runs the script.
    RunOn(vls_Script_create_hek_optie, b);
    EXPECT_EQ(Count(OBJ_obj_hek_optie), before + 1);
    // A player-made post that moves takes its options along, even out of range.
    GameCode_SetBuiltin(b, BVAR_x, GValue(400));
    RunOn(vls_Script_create_hek_optie, b);
    EXPECT_EQ(X(option), 200);
    EXPECT_EQ(Count(OBJ_obj_hek_optie), before + 1);
    // A post of a pre-laid fence neither gets options nor makes them.
    CInstance* laid = post(0, 5050, false, true);
    RunOn(vls_Script_create_hek_optie, a);
    RunOn(vls_Script_create_hek_optie, laid);
    EXPECT_EQ(Count(OBJ_obj_hek_optie), before + 1);
    EXPECT_EQ(Of(laid, VAR_checked), 0);
    // A post neither pre-laid nor player-made works once, and again only with the editor on.
    CInstance* editor = First(OBJ_editor) != nullptr ? First(OBJ_editor) : Create(OBJ_editor);
    ASSERT_NE(editor, nullptr);
    Set(editor, VAR_is_active, GValue(0));
    CInstance* plain = post(0, 9000, false);
    post(50, 9000, false);
    RunOn(vls_Script_create_hek_optie, plain);
    EXPECT_EQ(Count(OBJ_obj_hek_optie), before + 2);
    EXPECT_EQ(Of(plain, VAR_checked), 1);
    // A third post 60 from the plain one, in range. While the editor is off nothing happens, since
    // the plain post is already checked. With the editor on one option is added, for this new pair
    // only, because the earlier pair already has its own.
    post(0, 9060, false);
    RunOn(vls_Script_create_hek_optie, plain);
    EXPECT_EQ(Count(OBJ_obj_hek_optie), before + 2);
    Set(editor, VAR_is_active, GValue(1));
    RunOn(vls_Script_create_hek_optie, plain);
    EXPECT_EQ(Count(OBJ_obj_hek_optie), before + 3);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// ------------------------------------------------------------------------------ item queries

TEST_F(Craft, ItemQueriesKeepTheirStartsTiesAndLimits)
{
    Set(caller, VAR_is_capsule, GValue(0));
    auto nearestItem = [&](auto... reach) {
        return RunOn(vls_Script_nearest_item, caller, 0, 0, 0, reach...).Real();
    };
    CInstance* stump = Create(OBJ_obj_ball, 40, 0, 0);
    // The search starts with a best priority of -9999 and needs a strictly higher one. An item at
    // -10 can be found, while one at -10000 is never chosen, even when it is the only one in
    // reach.
    Set(stump, VAR_pak_priority, GValue(-10));
    EXPECT_EQ(nearestItem(48), stump->id) << "-10 beats the start of -9999";
    Set(stump, VAR_pak_priority, GValue(-10000));
    EXPECT_EQ(nearestItem(48), GAME_NOONE) << "below the start: never";
    Set(stump, VAR_pak_priority, GValue(0));
    EXPECT_EQ(nearestItem(40), GAME_NOONE) << "exactly at the reach limit is out";
    EXPECT_EQ(nearestItem(40.001), stump->id);
    // An exact tie of priority and distance keeps the first one visited.
    CInstance* twin = Create(OBJ_obj_ball, -40, 0, 0);
    double firstVisited = 0;
    {
        CInstance* s = caller;
        CInstance* o = caller;
        for (GameWith with(s, o, OBJ_obj_moveable); with.Next();)
            if (firstVisited == 0 && (s == stump || s == twin)) firstVisited = s->id;
    }
    EXPECT_EQ(nearestItem(48), firstVisited);
    // Higher priority inside the reach beats a nearer lower one.
    CInstance* shovel = Create(OBJ_obj_ball, 0, 47, 0);
    // Priority is compared before distance: the item 47 away with priority 10 wins over the two at
    // 40 with priority 0. The reach still comes first, as the next call with exactly 47 shows.
    Set(shovel, VAR_pak_priority, GValue(10));
    EXPECT_EQ(nearestItem(48), shovel->id);
    EXPECT_EQ(nearestItem(47), firstVisited) << "the shovel exactly at the reach is out";
    // A rope end with nothing in reach: noone and the squared reach.
    for (CInstance* i : {stump, twin, shovel}) Set(i, VAR_can_attach_rope, GValue(0));
    // Caller takes the place of the rope here. Its two attachment variables must hold a value that
    // names no item, because the search reads them from the instance it runs on.
    Set(caller, VAR_start_attached_to, GValue(GAME_NOONE));
    Set(caller, VAR_end_attached_to, GValue(GAME_NOONE));
    EXPECT_EQ(RunOn(vls_Script_nearest_ropeable, caller, 0, 0, 0, 80).Real(), GAME_NOONE);
    // With nothing found the result is the reach squared, 80 x 80 = 6400, so whoever reads this
    // variable must not take it for the distance of an item.
    EXPECT_EQ(Of(caller, VAR_res_dist_squared), 6400);
    // Waypoints: a node exactly as far from the target as the walker is not nearer.
    CInstance* level = Create(OBJ_obj_waypoint, 0, 100);
    // The first pair of coordinates is the target and the second the walker. With the target at
    // (0, 0) and the walker at (100, 0), the node at (0, 100) is as far from the target as the
    // walker, so it is no progress. At y 99.5 it is nearer by half a unit and is chosen.
    EXPECT_EQ(RunOn(vls_Script_closest_waypoint_to_target, caller, 0, 0, 100, 0, GAME_NOONE).Real(), GAME_NOONE);
    GameCode_SetBuiltin(level, BVAR_y, GValue(99.5));
    EXPECT_EQ(RunOn(vls_Script_closest_waypoint_to_target, caller, 0, 0, 100, 0, GAME_NOONE).Real(), level->id);
    EXPECT_EQ(RunOn(vls_Script_closest_waypoint_to_target, caller, 0, 0, 0, 0, GAME_NOONE).Real(), GAME_NOONE)
        << "a walker at the target";
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// ------------------------------------------------------------------------------ the beam

TEST_F(Craft, TheBeamsMassFollowsItsLengthFromTheFirstStep)
{
    CInstance* beam = Create(OBJ_obj_balk, 100, 100);
    CInstance* end = Ander(beam);
    // Create leaves 48 on both ends, and this value lasts only until the first Step works it out
    // from the length: 40 for a length of 240 and 30 for 150. Both ends must always be given the
    // same mass.
    EXPECT_EQ(Of(beam, VAR_mass), 48);
    EXPECT_EQ(Of(end, VAR_mass), 48);
    EXPECT_EQ(Of(beam, VAR_length), 240);
    EXPECT_EQ(Of(beam, VAR_radius), 9);
    EXPECT_EQ(Of(beam, VAR_hold_dist), 13.5);
    EXPECT_STREQ(GameCode_Get(end, VAR_name).Text(), "beam");
    EXPECT_STREQ(GameCode_Get(end, VAR_use_text).Text(), "oepsss");
    EXPECT_EQ(Of(beam, VAR_golfplaat_t, 1), 0.66);
    EXPECT_EQ(Of(beam, VAR_golfplaat_point_occupied, 0), GAME_NOONE);
    EXPECT_EQ(Of(end, VAR_ladderable), 1);
    const double leaves = Of(beam, VAR_andere_sound);
    EXPECT_TRUE(leaves == SND_snd_treeLeafFall0 || leaves == SND_snd_treeLeafFall1);
    RunOn(vls_Object_obj_balk_Step_0, beam);
    EXPECT_EQ(Of(beam, VAR_mass), 40);
    EXPECT_EQ(Of(end, VAR_mass), 40);
    Set(beam, VAR_length, GValue(150));
    RunOn(vls_Object_obj_balk_Step_0, beam);
    EXPECT_EQ(Of(beam, VAR_mass), 30);
    // The lift prompt: the camera's use button, or nothing before " to lift" when it is no text.
    CInstance* beamCamera = Instance_FindById(GameCode_Get(beam, VAR_camera).Int32());
    ASSERT_NE(beamCamera, nullptr);
    // The prompt is rebuilt from the camera that the beam itself refers to, so the button is set
    // on that instance. The Step replaces the text Create gave, on both ends.
    GameCode_Set(beamCamera, VAR_use_button, 0, GValue("Z"));
    RunOn(vls_Object_obj_balk_Step_0, beam);
    EXPECT_STREQ(GameCode_Get(beam, VAR_use_text).Text(), "Z to lift");
    EXPECT_STREQ(GameCode_Get(end, VAR_use_text).Text(), "Z to lift");
    GameCode_Set(beamCamera, VAR_use_button, 0, GValue(5));
    RunOn(vls_Object_obj_balk_Step_0, beam);
    EXPECT_STREQ(GameCode_Get(beam, VAR_use_text).Text(), " to lift");
    // A trunk with branches: its far end is no item and lands with leaves; a bare beam overrides every Step.
    Set(beam, VAR_takken_count_real, GValue(2));
    // The Step goes by VAR_takken_count_real and not by VAR_takken_count. With branches left, the
    // far end gets the leaf sound chosen in Create while the leading end keeps the wood sound.
    RunOn(vls_Object_obj_balk_Step_0, beam);
    EXPECT_EQ(Of(end, VAR_is_item), 0);
    EXPECT_EQ(Of(beam, VAR_giveable), 0);
    EXPECT_EQ(Of(end, VAR_til_samen), 0);
    EXPECT_EQ(Of(end, VAR_drop_sound), leaves);
    EXPECT_EQ(Of(end, VAR_drop_sound_vol_factor), 1);
    EXPECT_EQ(Of(beam, VAR_drop_sound), SND_snd_objectLand_wood0);
    Set(beam, VAR_takken_count_real, GValue(0));
    // Written as 0 first, so that the expected 1 below can only come from the Step. A bare beam's
    // Step sets these values each time, so changing them from outside has no lasting effect.
    Set(beam, VAR_til_samen, GValue(0));
    RunOn(vls_Object_obj_balk_Step_0, beam);
    EXPECT_EQ(Of(end, VAR_is_item), 1);
    EXPECT_EQ(Of(beam, VAR_giveable), 1);
    EXPECT_EQ(Of(beam, VAR_til_samen), 1);
    EXPECT_EQ(Of(end, VAR_drop_sound_vol_factor), 0.2);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(Craft, AHeldBeamGoesIntoAFreeHoleOnlyBeyondEightyPercentUpright)
{
    CInstance* hole = Create(OBJ_obj_gat, 0, 0, 0);
    Set(hole, VAR_occupied, GValue(0));
    // Both ends start on the same spot, and each case then sets the rise between them. The length
    // stays at Create's 240, so the upright limit is 0.8 x 240 = 192.
    CInstance* beam = Capsule(OBJ_obj_balk, 20, 0, 10, 20, 0, 10);
    CInstance* end = Ander(beam);
    struct Case {
        double rise, holeDistance;
        int held;
        int standable, placed;
    };
    // The cases run in this order on one beam and one hole. The placing case must stay last,
    // because it occupies the hole and would change the answer for the others.
    const Case cases[] = {
        {192, 20, 1, 0, 0},     // exactly 0.8 x length: neither standable nor placed
        {191.9, 20, 1, 1, 0},   // below: standable
        {192.1, 20, 0, 0, 0},   // upright but nobody holds it
        {192.1, 35, 1, 0, 0},   // 35 from the hole: too far
        {192.1, 34.9, 1, 0, 1}, // held upright near a free hole
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rise);
        SCOPED_TRACE(c.holeDistance);
        GameCode_SetBuiltin(beam, BVAR_x, GValue(c.holeDistance));
        GameCode_SetBuiltin(end, BVAR_x, GValue(c.holeDistance));
        // Both heights are written again for each case, since the Step before may have moved the
        // ends. Otherwise the rise would no longer be the exact value that the limit is tested
        // with.
        Set(beam, VAR_z, GValue(10));
        Set(end, VAR_z, GValue(10 + c.rise));
        // Holding the far end alone is enough; the leading end's own count is not set in these
        // cases.
        Set(end, VAR_pick_up_count, GValue(c.held));
        RunOn(vls_Object_obj_balk_Step_0, beam);
        EXPECT_EQ(Of(beam, VAR_standable), c.standable);
        EXPECT_EQ(Of(beam, VAR_my_gat), c.placed ? hole->id : GAME_NOONE);
    }
    EXPECT_EQ(Of(hole, VAR_occupied), 1);
    EXPECT_EQ(Of(hole, VAR_occupied_by), beam->id);
    EXPECT_NEAR(Of(beam, VAR_gat_lerp), 0.05, 1e-12) << "the placing Step settles too";
    EXPECT_EQ(Of(beam, VAR_ground_z), -14);
    // The settling sound: once, in the 10th Step counting the placing one.
    for (int step = 2; step <= 10; ++step) {
        EXPECT_EQ(Of(beam, VAR_played_sound), 0) << step;
        // The beam is put back to the same place before each Step, so that its own movement toward
        // the hole doesn't affect the counting of the Steps.
        GameCode_SetBuiltin(beam, BVAR_x, GValue(34.9));
        Set(beam, VAR_z, GValue(10));
        RunOn(vls_Object_obj_balk_Step_0, beam);
    }
    EXPECT_NEAR(Of(beam, VAR_gat_lerp), 0.40126, 1e-5);
    EXPECT_EQ(Of(beam, VAR_played_sound), 1);
    // Placing again starts the settling over; digging out frees both, once.
    RunOn(vls_Script_plaats_balk_in_gat, caller, Id(beam), Id(hole));
    EXPECT_EQ(Of(beam, VAR_gat_lerp), 0);
    EXPECT_EQ(Of(beam, VAR_played_sound), 0);
    RunOn(vls_Script_balk_uitgraven, caller, Id(beam));
    EXPECT_EQ(Of(beam, VAR_my_gat), GAME_NOONE);
    EXPECT_EQ(Of(hole, VAR_occupied), 0);
    EXPECT_EQ(Of(hole, VAR_occupied_by), GAME_NOONE);
    // Digging out a beam that is in no hole must do nothing. The hole has already been released,
    // and a second call may not disturb it.
    RunOn(vls_Script_balk_uitgraven, caller, Id(beam));
    EXPECT_EQ(Of(hole, VAR_occupied), 0);
    // Out of the hole (and let go) both ends' ground eases back to 0 by a fifth a Step.
    Set(end, VAR_pick_up_count, GValue(0));
    Set(beam, VAR_ground_z, GValue(-10));
    RunOn(vls_Object_obj_balk_Step_0, beam);
    // A fifth of the way from -10 to 0 is 2, so one Step leads to -8.
    EXPECT_NEAR(Of(beam, VAR_ground_z), -8, 1e-12);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(Craft, PlacingAFlatBeamSinksTheLeaderAndALowerFarEndSinksInstead)
{
    CInstance* hole = Create(OBJ_obj_gat, 0, 0, 0);
    CInstance* flat = Capsule(OBJ_obj_balk, 0, 0, 10, 200, 0, 10);
    RunOn(vls_Script_plaats_balk_in_gat, caller, Id(flat), Id(hole));
    // Both ends are at height 10, and on a tie the leading end is the one that sinks. In the
    // second half the far end is 40 lower, so it gets the -9 and the leading end's ground stays at
    // 0.
    EXPECT_EQ(Of(flat, VAR_ground_z), -9);
    EXPECT_EQ(Of(hole, VAR_occupied_by), flat->id);
    CInstance* tilted = Capsule(OBJ_obj_balk, 0, 0, 50, 200, 0, 10);
    RunOn(vls_Script_plaats_balk_in_gat, caller, Id(tilted), Id(hole));
    EXPECT_EQ(Of(Ander(tilted), VAR_ground_z), -9);
    EXPECT_EQ(Of(tilted, VAR_ground_z), 0);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(Craft, ABeamOutlivesItsDestroyedHoleStumpAndJointPartner)
{
    CInstance* hole = Create(OBJ_obj_gat, 0, 0, 0);
    CInstance* beam = Capsule(OBJ_obj_balk, 0, 0, 10, 0, 0, 250);
    RunOn(vls_Script_plaats_balk_in_gat, caller, Id(beam), Id(hole));
    CInstance* stump = Create(OBJ_tree_stump, 0, 0, 0);
    Set(beam, VAR_my_stump, Id(stump));
    for (CInstance* i : {hole, stump}) GameCode_Call(caller, caller, BFN_instance_destroy, Id(i));
    // The Step finds that both references point to destroyed instances and sets them to noone.
    // Without this the beam would go on being held by a hole that no longer exists.
    RunOn(vls_Object_obj_balk_Step_0, beam);
    EXPECT_EQ(Of(beam, VAR_my_gat), GAME_NOONE);
    EXPECT_EQ(Of(beam, VAR_my_stump), GAME_NOONE);
    // Cutting a knot whose partner is gone drops the record and the count.
    CInstance* partner = Capsule(OBJ_obj_balk, 0, 100, 9, 240, 100, 9);
    RunOn(vls_Script_balk_add_touw, caller, Id(beam), 0.5);
    RunOn(vls_Script_balk_add_touw, caller, Id(partner), 0.5);
    RunOn(vls_Script_connect_balken, caller, Id(beam), 0, Id(partner), 0);
    // Both ends of the partner are destroyed, while the beam still has the joint in its records.
    // The cut below therefore has to work from the beam's own lists alone and may not depend on
    // reading the partner.
    GameCode_Call(caller, caller, BFN_instance_destroy, Id(Ander(partner)));
    GameCode_Call(caller, caller, BFN_instance_destroy, Id(partner));
    RunOn(vls_Script_balk_remove_touw, caller, Id(beam), 0);
    EXPECT_EQ(Of(beam, VAR_touwen), 0);
    EXPECT_EQ(Of(beam, VAR_vastgemaakt_count), 0);
    // The count of joints is kept on both ends of a beam, so the cut must lower both. A count left
    // at 1 would mark the beam as fastened with nothing to release it.
    EXPECT_EQ(Of(Ander(beam), VAR_vastgemaakt_count), 0);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// The culling puts instances away and brings them back a slice at a time, so a
// post can be back a step before its hole: a culled hole or stump is kept, and
// the hole goes on holding the post upright at its point.
TEST_F(Craft, ABeamKeepsItsCulledHoleAndStump)
{
    CInstance* hole = Create(OBJ_obj_gat, 0, 0, 0);
    CInstance* beam = Capsule(OBJ_obj_balk, 0, 0, 10, 0, 0, 250);
    RunOn(vls_Script_plaats_balk_in_gat, caller, Id(beam), Id(hole));
    CInstance* stump = Create(OBJ_tree_stump, 0, 0, 0);
    Set(beam, VAR_my_stump, Id(stump));
    // The world's list of culled instances starts empty, so the hole and the stump are its only
    // entries.
    Set(world, VAR_culled_obj_count, GValue(0));
    for (CInstance* i : {hole, stump}) {
        Set(i, VAR_should_cull, GValue(1));
        RunOn(vls_Script_cull_object, world, Id(i));
        // The game reports a culled instance as not existing, just like the destroyed ones in the
        // test before. The Step therefore can't use that answer alone to drop its references; it
        // has to tell the two states apart.
        ASSERT_FALSE(Exists(i->id));
    }
    // The hole's point is at x 0. Moving the beam to 12 gives the Steps something to correct,
    // which shows up as a negative horizontal speed.
    GameCode_SetBuiltin(beam, BVAR_x, GValue(12));
    for (int k = 0; k < 3; ++k) RunOn(vls_Object_obj_balk_Step_0, beam);
    EXPECT_EQ(Of(beam, VAR_my_gat), hole->id);
    EXPECT_EQ(Of(beam, VAR_my_stump), stump->id);
    EXPECT_EQ(Of(hole, VAR_occupied_by), beam->id);
    // Drawn toward the hole's point: moving back from x 12.
    EXPECT_LT(Of(beam, VAR_hspd), 0);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// ------------------------------------------------------------------------------ joints and rope points

TEST_F(Craft, JointsAreRecordedOnBothBeamsTiedThroughTheirKnotAndCounted)
{
    CInstance* a = Capsule(OBJ_obj_balk, 0, 0, 9, 240, 0, 9);
    CInstance* b = Capsule(OBJ_obj_balk, 0, 100, 9, 240, 100, 9);
    CInstance* c = Capsule(OBJ_obj_balk, 0, 200, 9, 240, 200, 9);
    // Three points per beam, at index 0, 1 and 2. The calls below name points by index, while the
    // records store the fraction of the partner's point.
    for (CInstance* beam : {a, b, c})
        for (double t : {0.1, 0.5, 0.9}) RunOn(vls_Script_balk_add_touw, caller, Id(beam), t);
    EXPECT_EQ(Of(a, VAR_touwen), 3);
    EXPECT_EQ(Of(a, VAR_touw_t, 2), 0.9);
    // Reads record k at a point: the partner beam's id and the fraction along the partner at which
    // the knot sits. Joining a's point 0 to b's point 1 thus gives a the pair (b, 0.5) and b the
    // pair (a, 0.1).
    auto entry = [&](CInstance* beam, int point, int k) {
        return std::make_pair(GameCode_Get(beam, VAR_touw_connections, GameIndex(point, k)).Real(),
                              GameCode_Get(beam, VAR_touw_connections_t, GameIndex(point, k)).Real());
    };
    // Packs the counts of both ends into one number, so that 101 means one joint on each end and
    // 202 two. A change that reached only one end would give something like 102.
    auto count = [&](CInstance* beam) { return Of(beam, VAR_vastgemaakt_count) + 100 * Of(Ander(beam), VAR_vastgemaakt_count); };
    RunOn(vls_Script_connect_balken, caller, Id(a), 0, Id(b), 1);
    EXPECT_EQ(Of(a, VAR_touw_connection_count, 0), 1);
    EXPECT_EQ(entry(a, 0, 0), std::make_pair(double(b->id), 0.5));
    EXPECT_EQ(Of(b, VAR_touw_connection_count, 1), 1);
    EXPECT_EQ(entry(b, 1, 0), std::make_pair(double(a->id), 0.1));
    EXPECT_EQ(count(a), 101);
    EXPECT_EQ(count(b), 101);
    // c tied at the same knot of b is joined to a too, by a joint without records.
    EXPECT_FALSE(GameCode_True(RunOn(vls_Script_is_in_ignore_list, caller, Id(c), Id(a))));
    // Joined at b's point 1, where a is already tied. Three beams in one knot must all hold
    // together, so c and a also get a joint, visible only through the ignore list; their records
    // and counts stay as they were.
    RunOn(vls_Script_connect_balken, caller, Id(c), 2, Id(b), 1);
    EXPECT_EQ(Of(b, VAR_touw_connection_count, 1), 2);
    EXPECT_EQ(entry(b, 1, 1), std::make_pair(double(c->id), 0.9));
    EXPECT_TRUE(GameCode_True(RunOn(vls_Script_is_in_ignore_list, caller, Id(c), Id(a))));
    EXPECT_EQ(Of(a, VAR_touw_connection_count, 0), 1) << "no record of the knot joint";
    EXPECT_EQ(count(a), 101);
    EXPECT_EQ(count(b), 202);
    // b recorded at a's points 0 and 2: the later point's entry goes first.
    RunOn(vls_Script_connect_balken, caller, Id(a), 2, Id(b), 0);
    EXPECT_EQ(count(a), 202);
    // Removes one record per call, and only from the first beam given. The count of a falls to 101
    // while b stays at 303, so undoing a joint fully takes a call for each side.
    RunOn(vls_Script_disconnect_balken, caller, Id(a), Id(b));
    EXPECT_EQ(Of(a, VAR_touw_connection_count, 2), 0);
    EXPECT_EQ(Of(a, VAR_touw_connection_count, 0), 1);
    EXPECT_EQ(count(a), 101);
    EXPECT_EQ(count(b), 303);
    // b holds a at its points 0 and 1: the higher point's entry goes first, and c moves down there.
    RunOn(vls_Script_disconnect_balken, caller, Id(b), Id(a));
    EXPECT_EQ(Of(b, VAR_touw_connection_count, 1), 1);
    EXPECT_EQ(entry(b, 1, 0), std::make_pair(double(c->id), 0.9)) << "the later entry moved down";
    EXPECT_EQ(Of(b, VAR_touw_connection_count, 0), 1);
    EXPECT_EQ(count(b), 202);
    // The second call removes the record at the lower point, 0. After that only c is left in b's
    // lists, at point 1.
    RunOn(vls_Script_disconnect_balken, caller, Id(b), Id(a));
    EXPECT_EQ(Of(b, VAR_touw_connection_count, 0), 0);
    EXPECT_EQ(count(b), 101);
    // No record left: nothing changes.
    RunOn(vls_Script_disconnect_balken, caller, Id(c), Id(a));
    EXPECT_EQ(count(c), 101);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(Craft, ASheetRestsOnSheetPointsAndIsFreedFromEveryBeam)
{
    // The sheet gets its two rope points from Create, unlike the beams, to which the tests add
    // points by hand.
    CInstance* sheet = Capsule(OBJ_obj_golfplaat, 0, 0, 30, 200, 0, 30);
    ASSERT_EQ(Of(sheet, VAR_touwen), 2) << "a sheet's Create ties its two rope points";
    EXPECT_EQ(Of(sheet, VAR_touw_t, 0), 0.05);
    CInstance* b = Capsule(OBJ_obj_balk, 0, 50, 9, 240, 50, 9);
    CInstance* d = Capsule(OBJ_obj_balk, 0, -50, 9, 240, -50, 9);
    RunOn(vls_Script_balk_add_touw, caller, Id(b), 0.5);
    // With a sheet as the first body, the last index picks one of the beam's sheet points and not
    // a rope point. Beam b has a single rope point, so index 1 would not even exist among those.
    RunOn(vls_Script_connect_balken, caller, Id(sheet), 0, Id(b), 1);
    RunOn(vls_Script_connect_balken, caller, Id(sheet), 1, Id(d), 0);
    EXPECT_EQ(Of(b, VAR_golfplaat_point_occupied, 1), sheet->id);
    EXPECT_EQ(Of(d, VAR_golfplaat_point_occupied, 0), sheet->id);
    EXPECT_EQ(Of(b, VAR_touw_connection_count, 0), 0) << "the beam's rope points are not touched";
    // The sheet's record holds the fraction of the beam's sheet point 1, which is 0.66, and not
    // the 0.5 of the rope point added above.
    EXPECT_EQ(GameCode_Get(sheet, VAR_touw_connections_t, GameIndex(0, 0)).Real(), 0.66);
    for (CInstance* i : {sheet, Ander(sheet)}) EXPECT_EQ(Of(i, VAR_vastgemaakt_count), 2);
    for (CInstance* i : {b, Ander(b), d, Ander(d)}) EXPECT_EQ(Of(i, VAR_vastgemaakt_count), 1);
    // One call finds every beam the sheet rests on, frees the occupied points and lowers the
    // counts on both sides. The sheet's own rope points stay, since it needs them to be laid
    // again.
    RunOn(vls_Script_disconnect_golfplaat, caller, Id(sheet));
    EXPECT_EQ(Of(b, VAR_golfplaat_point_occupied, 1), GAME_NOONE);
    EXPECT_EQ(Of(d, VAR_golfplaat_point_occupied, 0), GAME_NOONE);
    EXPECT_EQ(Of(sheet, VAR_touw_connection_count, 0), 0);
    EXPECT_EQ(Of(sheet, VAR_touw_connection_count, 1), 0);
    EXPECT_EQ(Of(sheet, VAR_touwen), 2);
    for (CInstance* i : {sheet, Ander(sheet), b, Ander(b), d, Ander(d)}) EXPECT_EQ(Of(i, VAR_vastgemaakt_count), 0);
    RunOn(vls_Script_disconnect_golfplaat, caller, Id(sheet)); // no joints: nothing
    // Cutting near a sheet's rope point reports a cut but removes nothing.
    EXPECT_EQ(RunOn(vls_Script_balk_knip, caller, 5, 0, 30).Real(), 1);
    EXPECT_EQ(Of(sheet, VAR_touwen), 2);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(Craft, CuttingRemovesNearKnotsAsWoolAndClosesTheGap)
{
    CInstance* beam = Capsule(OBJ_obj_balk, 0, 0, 9, 240, 0, 9);
    // The cutting place at x 120 of 240 is 0.5 along the beam. The limits are strict in both
    // directions: less than 50 from the axis, and less than 0.3 of the length from the point.
    for (double t : {0.2, 0.4, 0.5}) RunOn(vls_Script_balk_add_touw, caller, Id(beam), t);
    const int wool = Count(OBJ_obj_wol), smoke = Count(OBJ_obj_smoke);
    EXPECT_EQ(RunOn(vls_Script_balk_knip, caller, 120, 50, 9).Real(), 0) << "exactly 50 from the axis";
    // At 0.5 along: 0.4 and 0.5 are cut; 0.2 is exactly 0.3 away and stays.
    EXPECT_EQ(RunOn(vls_Script_balk_knip, caller, 120, 10, 9).Real(), 1);
    EXPECT_EQ(Of(beam, VAR_touwen), 1);
    EXPECT_EQ(Of(beam, VAR_touw_t, 0), 0.2);
    EXPECT_EQ(Count(OBJ_obj_wol), wool + 2);
    EXPECT_EQ(Count(OBJ_obj_smoke), smoke + 2);
    // Removing point 0 of three moves the others down with their own lists.
    CInstance* other1 = Capsule(OBJ_obj_balk, 0, 100, 9, 240, 100, 9);
    CInstance* other2 = Capsule(OBJ_obj_balk, 0, 200, 9, 240, 200, 9);
    CInstance* other3 = Capsule(OBJ_obj_balk, 0, 300, 9, 240, 300, 9);
    for (CInstance* o : {other1, other2, other3}) RunOn(vls_Script_balk_add_touw, caller, Id(o), 0.5);
    // The beam now has points at 0.2, 0.5 and 0.8. The joints go to the first and the last one,
    // leaving the middle one empty, so a list that moved to the wrong index is easy to tell.
    RunOn(vls_Script_balk_add_touw, caller, Id(beam), 0.5);
    RunOn(vls_Script_balk_add_touw, caller, Id(beam), 0.8);
    RunOn(vls_Script_connect_balken, caller, Id(beam), 2, Id(other3), 0);
    RunOn(vls_Script_connect_balken, caller, Id(beam), 0, Id(other1), 0);
    RunOn(vls_Script_connect_balken, caller, Id(beam), 0, Id(other2), 0);
    RunOn(vls_Script_balk_remove_touw, caller, Id(beam), 0);
    EXPECT_EQ(Of(beam, VAR_touwen), 2);
    EXPECT_EQ(Of(beam, VAR_touw_t, 0), 0.5);
    EXPECT_EQ(Of(beam, VAR_touw_t, 1), 0.8);
    EXPECT_EQ(Of(beam, VAR_touw_connection_count, 0), 0);
    EXPECT_EQ(Of(beam, VAR_touw_connection_count, 1), 1);
    // The joint made at index 2 is now found at index 1, because the points above the removed one
    // move down together with their records. An index kept from before a cut is no longer valid.
    EXPECT_EQ(GameCode_Get(beam, VAR_touw_connections, GameIndex(1, 0)).Real(), other3->id);
    EXPECT_EQ(GameCode_Get(beam, VAR_touw_connections_t, GameIndex(1, 0)).Real(), 0.5);
    // The cut knot's joints are gone on both sides, with their physics joints; the one at 0.8 stays.
    for (CInstance* o : {other1, other2}) {
        EXPECT_EQ(Of(o, VAR_touw_connection_count, 0), 0);
        EXPECT_EQ(Of(o, VAR_vastgemaakt_count), 0);
        EXPECT_FALSE(GameCode_True(RunOn(vls_Script_is_in_ignore_list, caller, Id(beam), Id(o))));
    }
    EXPECT_EQ(Of(other3, VAR_touw_connection_count, 0), 1);
    // The beam had three joints, two of them at the cut point, so one remains.
    EXPECT_EQ(Of(beam, VAR_vastgemaakt_count), 1);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(Craft, DetachingARopeEndFreesItsItemAndWakesTheOther)
{
    CInstance* rope = Create(OBJ_obj_rope);
    CInstance* start = Create(OBJ_obj_moveable, 10, 0);
    CInstance* end = Create(OBJ_obj_moveable, 90, 0);
    Set(rope, VAR_start_move, Id(start));
    Set(rope, VAR_end_move, Id(end));
    for (CInstance* i : {start, end}) {
        Set(i, VAR_can_be_picked_up, GValue(0));
        Set(i, VAR_sleep_item, GValue(1));
    }
    // Both ends are tied to the same instance, so a mistake between start and end can only show in
    // the two attachment variables and the two items' flags.
    Set(rope, VAR_start_attached_to, Id(caller));
    Set(rope, VAR_end_attached_to, Id(caller));
    // The last argument picks the end: 1 for the start and 0 for the end. The item at the detached
    // end can be picked up again, and the item at the other end is woken, because the pull on it
    // has changed.
    RunOn(vls_Script_detach_rope, caller, Id(rope), 1);
    EXPECT_EQ(Of(start, VAR_can_be_picked_up), 1);
    EXPECT_EQ(Of(end, VAR_sleep_item), 0);
    EXPECT_EQ(Of(rope, VAR_start_attached_to), GAME_NOONE);
    EXPECT_EQ(Of(rope, VAR_end_attached_to), caller->id);
    RunOn(vls_Script_detach_rope, caller, Id(rope), 0);
    EXPECT_EQ(Of(end, VAR_can_be_picked_up), 1);
    EXPECT_EQ(Of(start, VAR_sleep_item), 0);
    EXPECT_EQ(Of(rope, VAR_end_attached_to), GAME_NOONE);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// ------------------------------------------------------------------------------ the shed

// The world's shed as its layout places it: three holes, then the four placers.
TEST_F(Craft, TheShedsPlacersStandPostsInHolesJoinACrossBeamAndLayAShortBeam)
{
    CInstance* holes[] = {Create(OBJ_obj_gat, 290, 3, 0), Create(OBJ_obj_gat, 113, 67, 0),
                          Create(OBJ_obj_gat, 174, 256, 0)};
    // A post is only set into a free hole, so the holes are cleared before the placers are made;
    // these do their work while they are being created.
    for (CInstance* h : holes) Set(h, VAR_occupied, GValue(0));
    // The order counts: the cross beam's placer joins its beam to a post that the placers before
    // it must already have put up.
    CInstance* placers[] = {Create(OBJ_obj_gat_balk, 288, 8), Create(OBJ_obj_gat_balk_kort, 113, 40),
                            Create(OBJ_obj_dwars_balk, 229, 23), Create(OBJ_obj_balk_kort, 206, 223)};
    ASSERT_EQ(Count(OBJ_obj_balk), 4);
    // The posts are found through the holes that hold them, which at the same time proves that
    // each placer filled the hole near it. The third hole has no placer close by and stays free.
    CInstance* tall = Instance_FindById(GameCode_Get(holes[0], VAR_occupied_by).Int32());
    CInstance* shortPost = Instance_FindById(GameCode_Get(holes[1], VAR_occupied_by).Int32());
    ASSERT_NE(tall, nullptr);
    ASSERT_NE(shortPost, nullptr);
    EXPECT_EQ(Of(holes[2], VAR_occupied), 0);
    // The placers move onto the holes they found: the first from x 288 to 290 and the second from
    // y 40 to 67.
    EXPECT_EQ(X(placers[0]), 290);
    EXPECT_EQ(Y(placers[1]), 67);
    EXPECT_EQ(X(tall), 290);
    EXPECT_EQ(Y(tall), 3);
    EXPECT_EQ(Of(tall, VAR_my_gat), holes[0]->id);
    EXPECT_EQ(Of(tall, VAR_touw_t, 0), 0.1);
    EXPECT_EQ(Of(Ander(tall), VAR_z), 240);
    EXPECT_EQ(X(Ander(tall)), 290);
    EXPECT_EQ(Of(shortPost, VAR_length), 156);
    EXPECT_EQ(Of(shortPost, VAR_touw_t, 0), 0.2);
    // The short post's top also starts at 240 although its length is only 156. It is the later
    // frames that draw the top down, which the check after the 60 frames confirms.
    EXPECT_EQ(Of(Ander(shortPost), VAR_z), 240);
    // The cross beam from the tall post's foot to the short post's, joined from its point 1 to the short post's point 0.
    CInstance* cross = nullptr;
    CInstance* lying = nullptr;
    for (int k = 0; k < 4; ++k) {
        CInstance* b = Instance_FindById(GameCode_Call(caller, caller, BFN_instance_find, int(OBJ_obj_balk), k).Int32());
        // Of the two beams that stand in no hole, the cross beam is the one with two rope points.
        // The expression in brackets chooses which of the two pointers is assigned.
        if (b != tall && b != shortPost) (Of(b, VAR_touwen) == 2 ? cross : lying) = b;
    }
    ASSERT_NE(cross, nullptr);
    ASSERT_NE(lying, nullptr);
    EXPECT_EQ(X(placers[2]), 290);
    EXPECT_EQ(X(cross), 290);
    EXPECT_EQ(X(Ander(cross)), 113);
    EXPECT_EQ(Y(Ander(cross)), 67);
    EXPECT_EQ(Of(Ander(cross), VAR_z), 0);
    EXPECT_EQ(Of(cross, VAR_touw_t, 0), 0.9);
    EXPECT_EQ(Of(cross, VAR_touw_t, 1), 0.1);
    EXPECT_EQ(Of(cross, VAR_touw_connection_count, 1), 1);
    EXPECT_EQ(GameCode_Get(cross, VAR_touw_connections, GameIndex(1, 0)).Real(), shortPost->id);
    // The fractions are crossed over: the cross beam's record holds the post's 0.2, and the post's
    // record holds the cross beam's 0.1.
    EXPECT_EQ(GameCode_Get(cross, VAR_touw_connections_t, GameIndex(1, 0)).Real(), 0.2);
    EXPECT_EQ(GameCode_Get(shortPost, VAR_touw_connections, GameIndex(0, 0)).Real(), cross->id);
    EXPECT_EQ(GameCode_Get(shortPost, VAR_touw_connections_t, GameIndex(0, 0)).Real(), 0.1);
    EXPECT_EQ(Of(shortPost, VAR_vastgemaakt_count), 1);
    EXPECT_EQ(Of(lying, VAR_length), 156);
    EXPECT_EQ(Of(lying, VAR_start_dir), 45);
    EXPECT_EQ(Of(lying, VAR_touw_t, 0), 0.8);
    // A second on: the alarm lays the short beam out at 45 degrees; the posts settle upright in their holes.
    Frames(60);
    const double dx = X(Ander(lying)) - X(lying), dy = Y(Ander(lying)) - Y(lying);
    // The y difference is negated because y grows down the screen while the angle is counted
    // upward.
    EXPECT_NEAR(std::atan2(-dy, dx) * 180 / M_PI, 45, 3);
    EXPECT_NEAR(std::hypot(dx, dy), 156, 6);
    for (CInstance* post : {tall, shortPost}) {
        EXPECT_EQ(Of(post, VAR_played_sound), 1);
        // The same limit of 0.8 of the length that decides whether a beam counts as upright: more
        // than 124.8 for the short post's length of 156.
        EXPECT_GT(Of(Ander(post), VAR_z) - Of(post, VAR_z), 0.8 * Of(post, VAR_length));
        EXPECT_NEAR(X(post), X(holes[post == tall ? 0 : 1]), 3);
    }
    EXPECT_LT(Of(Ander(shortPost), VAR_z), 200) << "the short post's top is drawn down to its length";
    // The joint must survive a second of movement, in which the short post's top comes down and
    // the posts settle.
    EXPECT_EQ(Of(cross, VAR_touw_connection_count, 1), 1);
    EXPECT_TRUE(errors.empty()) << errors.front();
}
} // namespace
