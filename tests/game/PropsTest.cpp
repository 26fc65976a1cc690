// The fences, fixtures and props through the game's own container: their
// events run on instances made with instance_create in the running game's
// room, one event at a time or through the real frame loop.
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "Files/Event/Event_Class.h"
#include "Files/Event/Event_Perform.h"
#include "Files/Object/Object_Main.h"
#include "GameFixture.h"
#include "game/Game_Character.h"

VLS_FUNCTION(vls_Script_cull_object);
VLS_FUNCTION(vls_Script_color_hex);
VLS_FUNCTION(vls_Script_create_obj);

namespace {

class Props : public RunningRoom {
protected:
    int Number(int object) { return GameCode_Call(caller, caller, BFN_instance_number, object).Int32(); }
    // One event of the instance as the engine dispatches it (event_inherited
    // runs the parent's handler of that same event).
    void Event(int type, int number, CInstance* self)
    {
        try {
            PerformInstanceEvent(self, self, type, number);
        } catch (const ScriptStopped&) {
            ADD_FAILURE() << "the game stopped: " << (errors.empty() ? "" : errors.back());
        }
    }
    // Steps (its Step event, repeated) until the instance is marked for deletion; the number of steps.
    int Lifetime(CInstance* self, int limit = 1000)
    {
        int n = 0;
        while (!self->markedForDeletion && n < limit) {
            Event(ev_step, 0, self);
            ++n;
        }
        return n;
    }
};

// --- Fence chain -----------------------------------------------------------------------------------

// The link invariants of a segment's step: a fresh segment, a destroyed far
// end, a culled far end, and the height handed along A -> B.
TEST_F(Props, FenceSegmentStepKeepsTheChainInvariants)
{
    CInstance* fresh = Create(OBJ_obj_hek, 0, 0);
    Event(ev_step, 0, fresh);
    EXPECT_EQ(Get(fresh, VAR_next), GAME_NOONE);
    EXPECT_EQ(Get(fresh, VAR_ander), GAME_NOONE);
    EXPECT_EQ(Get(fresh, VAR_z), 0);
    EXPECT_EQ(Get(fresh, VAR_height), 0);

    // The far end is destroyed: the link goes, no z is written.
    CInstance* seg = Create(OBJ_obj_hek, 0, 0);
    CInstance* post = Create(OBJ_obj_paaltje, 100, 0);
    const int gone = post->id;
    Put(seg, VAR_next, gone);
    Put(seg, VAR_height, 30);
    Destroy(post);
    Frames(1);
    Put(seg, VAR_next, gone);
    Event(ev_step, 0, seg);
    EXPECT_EQ(Get(seg, VAR_next), GAME_NOONE);
    EXPECT_EQ(Get(seg, VAR_ander), GAME_NOONE);
    EXPECT_EQ(Get(seg, VAR_z), 30);

    // A culled far end keeps the link and still takes the height.
    CInstance* far = Create(OBJ_obj_paaltje, 5000, 0);
    Put(seg, VAR_next, far->id);
    GameCode_CallScript(vls_Script_cull_object, world, world, Id(far));
    ASSERT_TRUE(far->deactivated);
    Event(ev_step, 0, seg);
    EXPECT_EQ(Get(seg, VAR_next), far->id);
    EXPECT_EQ(Get(seg, VAR_ander), far->id);
    EXPECT_EQ(Get(far, VAR_z), 30);

    // A -> B: after A's step B has A's height, after B's its own.
    CInstance* a = Create(OBJ_obj_hek, 0, 300);
    CInstance* b = Create(OBJ_obj_hek, 50, 300);
    Put(a, VAR_height, 12);
    Put(b, VAR_height, 20);
    Put(a, VAR_next, b->id);
    Event(ev_step, 0, a);
    EXPECT_EQ(Get(b, VAR_z), 12);
    Event(ev_step, 0, b);
    EXPECT_EQ(Get(b, VAR_z), 20);
    EXPECT_TRUE(errors.empty());
}

// --- Posts -----------------------------------------------------------------------------------------

// A hole strictly nearer than 30 knocks a post down; exactly 30 does not.
TEST_F(Props, AHoleKnocksAPostDownOnlyWhenNearerThanThirty)
{
    for (double d : {30.0, 29.9}) {
        SCOPED_TRACE(d);
        CInstance* post = Create(OBJ_obj_paaltje, 1000, 1000);
        CInstance* hole = Create(OBJ_obj_gat, 1000 + d, 1000);
        Event(ev_step, 0, post);
        EXPECT_EQ(post->markedForDeletion, d < 30);
        Destroy(hole);
        Frames(1);
    }
    EXPECT_TRUE(errors.empty());
}

// Two rails out of the post and one into it: four sticks (three at the rails'
// midpoints, one at the post), the incoming rail leaves the other post's list.
TEST_F(Props, APostWithTwoRailsOutAndOneInLeavesFourSticks)
{
    CInstance* post = Create(OBJ_obj_paaltje, 0, 0);
    CInstance* east = Create(OBJ_obj_paaltje, 100, 0);
    CInstance* south = Create(OBJ_obj_paaltje, 0, 100);
    CInstance* west = Create(OBJ_obj_paaltje, -100, 0);
    auto rail = [](CInstance* from, CInstance* to) {
        const int n = int(Get(from, VAR_next_hekjes_count));
        GameCode_Set(from, VAR_next_hekjes, n, Id(to));
        Put(from, VAR_next_hekjes_count, n + 1);
    };
    rail(post, east);
    rail(post, south);
    rail(west, post);
    rail(west, south);
    Event(ev_step, 0, post);
    EXPECT_EQ(Get(post, VAR_standable), 0) << "rails leave it";
    EXPECT_FALSE(post->markedForDeletion);
    const int before = Number(OBJ_obj_stok);
    Create(OBJ_obj_gat, 10, 10);
    Event(ev_step, 0, post);
    EXPECT_TRUE(post->markedForDeletion);
    EXPECT_EQ(Number(OBJ_obj_stok), before + 4);
    EXPECT_EQ(Get(west, VAR_next_hekjes_count), 1);
    EXPECT_EQ(Get(west, VAR_next_hekjes, 0), south->id);
    // The sticks: at (50, 0), (0, 50), (-50, 0) turned along their rails, and at the post.
    std::vector<std::vector<double>> sticks;
    CInstance* self = caller;
    CInstance* other = caller;
    for (GameWith with(self, other, OBJ_obj_stok); with.Next();)
    {
        const GValue angle = GameCode_Get(self, VAR_angle); // the stick's Create gives the one at the post its angle
        sticks.push_back({Pos(self, BVAR_x), Pos(self, BVAR_y), angle.IsNumber() ? angle.Real() : -1,
                          GameCode_GetBuiltin(self, BVAR_alarm, 0).Real()});
    }
    ASSERT_EQ(sticks.size(), 4u);
    std::sort(sticks.begin(), sticks.end());
    EXPECT_EQ(sticks[0][0], -50);
    EXPECT_EQ(sticks[0][2], 0) << "from the west post toward this one";
    EXPECT_EQ(sticks[1][0], 0);
    EXPECT_EQ(sticks[1][1], 0);
    EXPECT_EQ(sticks[2][1], 50);
    EXPECT_EQ(sticks[2][2], 270);
    EXPECT_EQ(sticks[3][0], 50);
    for (const auto& s : sticks) EXPECT_LE(s[3], 0) << "alarm cancelled";
    EXPECT_TRUE(errors.empty());
}

// A post's draw puts it at its leaning top; a fresh post is standable and has z 0 until then.
TEST_F(Props, APostStandsAtItsLeanFromItsFirstDraw)
{
    CInstance* post = Create(OBJ_obj_paaltje, 200, 200);
    EXPECT_EQ(Get(post, VAR_z), 0);
    EXPECT_GE(Get(post, VAR_height), 40);
    EXPECT_LT(Get(post, VAR_height), 50);
    Event(ev_step, 0, post);
    EXPECT_EQ(Get(post, VAR_standable), 1);
    EXPECT_EQ(Get(post, VAR_ground_z), 16);
    Event(ev_draw, 0, post);
    EXPECT_NEAR(Pos(post, BVAR_x), 200 + Get(post, VAR_xoff), 1e-4);
    EXPECT_EQ(Get(post, VAR_z), Get(post, VAR_height));
    EXPECT_TRUE(errors.empty());
}

// --- Fence options ----------------------------------------------------------------------------------

// Posts 31 and 149 apart get an option between them from their steps; 30 and 150 do not.
TEST_F(Props, PostsOfferAnOptionStrictlyBetweenThirtyAndOneHundredFifty)
{
    for (double d : {30.0, 31.0, 149.0, 150.0}) {
        SCOPED_TRACE(d);
        CInstance* a = Create(OBJ_obj_paaltje, 3000, 3000);
        CInstance* b = Create(OBJ_obj_paaltje, 3000 + d, 3000);
        const int before = Number(OBJ_obj_hek_optie);
        Event(ev_step, 0, a);
        Event(ev_step, 0, b);
        EXPECT_EQ(Number(OBJ_obj_hek_optie), before + (d > 30 && d < 150 ? 1 : 0));
        Destroy(a);
        Destroy(b);
        Frames(1);
    }
}

// An option goes with either post, taking its fence segment; a culled post keeps it.
TEST_F(Props, AnOptionGoesWithItsPostAndTakesItsFence)
{
    struct Case {
        const char* name;
        bool used, fenceGone, cull;
        bool optionStays;
    } cases[] = {{"a used option", true, false, false, false},
                 {"a fence destroyed before", true, true, false, false},
                 {"a culled post", true, false, true, true},
                 {"a free option", false, false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CInstance* p1 = Create(OBJ_obj_paaltje, 0, 500);
        CInstance* p2 = Create(OBJ_obj_paaltje, 100, 500);
        CInstance* option = Create(OBJ_obj_hek_optie, 50, 500);
        CInstance* fence = Create(OBJ_obj_hek, 0, 500);
        GameCode_Set(option, VAR_paaltje1, Id(p1));
        GameCode_Set(option, VAR_paaltje2, Id(p2));
        Put(option, VAR_used, c.used);
        Put(option, VAR_hek, c.used ? fence->id : GAME_NOONE);
        Event(ev_step, 0, option);
        EXPECT_FALSE(option->markedForDeletion) << "both posts stand";
        if (c.fenceGone) Destroy(fence);
        if (c.cull)
            GameCode_CallScript(vls_Script_cull_object, world, world, Id(p2));
        else
            Destroy(p2);
        Frames(0);
        Event(ev_step, 0, option);
        EXPECT_EQ(!option->markedForDeletion, c.optionStays);
        EXPECT_EQ(fence->markedForDeletion, !c.optionStays && c.used);
        for (CInstance* i : {p1, option, fence})
            if (!i->markedForDeletion) Destroy(i);
        Frames(1);
    }
    EXPECT_TRUE(errors.empty());
}

// --- Gate -------------------------------------------------------------------------------------------

// The latch end is the only item; both ends hang at 21 and the hinge is pulled back and damped.
TEST_F(Props, AGateHangsAtItsHingeAndSwingsLevel)
{
    CInstance* gate = Create(OBJ_obj_hek_gate, 0, 800);
    CInstance* latch = Instance_FindById(GameCode_Get(gate, VAR_ander).Int32());
    ASSERT_NE(latch, nullptr);
    EXPECT_EQ(Get(gate, VAR_is_item), 0);
    EXPECT_EQ(Get(latch, VAR_is_item), 1);
    EXPECT_EQ(Text(latch, VAR_custom_talk), "hold gate");
    Move(latch, 100, 800);
    Put(gate, VAR_length, 100);
    Move(gate, 10, 800);
    Put(latch, VAR_z, 60);
    Event(ev_step, 0, gate);
    EXPECT_EQ(Get(gate, VAR_z), 21);
    EXPECT_EQ(Get(latch, VAR_z), 21);
    EXPECT_LT(Get(gate, VAR_hspd), 0) << "pulled back toward its hinge at x 0";
    EXPECT_TRUE(errors.empty());
}

// A knocked-down post destroys the gates hung on it in that step.
TEST_F(Props, AKnockedDownPostTakesItsGates)
{
    CInstance* post = Create(OBJ_obj_paaltje, 4000, 800);
    CInstance* gate = Create(OBJ_obj_hek_gate, 4000, 800);
    GameCode_Set(post, VAR_gates, 0, Id(gate));
    Put(post, VAR_gate_count, 1);
    Create(OBJ_obj_gat, 4010, 800);
    Event(ev_step, 0, post);
    EXPECT_TRUE(post->markedForDeletion);
    EXPECT_TRUE(gate->markedForDeletion);
    EXPECT_TRUE(errors.empty());
}

// An old fence is static from its Create: in the world's static capsules, not the moving ones,
// standable between 0.1 and 0.9 of its length, neither end an item.
TEST_F(Props, AnOldFenceIsStaticFromItsCreate)
{
    CInstance* fence = Create(OBJ_obj_hek_oud, 4500, 800);
    CInstance* end = Instance_FindById(GameCode_Get(fence, VAR_ander).Int32());
    ASSERT_NE(end, nullptr);
    auto listed = [&](GameVariable list, GameVariable count) {
        for (int k = 0; k < int(Get(world, count)); ++k)
            if (int(Get(world, list, k)) == fence->id) return true;
        return false;
    };
    EXPECT_TRUE(listed(VAR_static_capsule_obj, VAR_static_capsule_count));
    EXPECT_FALSE(listed(VAR_capsule_obj, VAR_capsule_count));
    EXPECT_EQ(Get(fence, VAR_is_static), 1);
    EXPECT_EQ(Get(fence, VAR_min_sta_t), 0.1);
    EXPECT_EQ(Get(fence, VAR_max_sta_t), 0.9);
    EXPECT_EQ(Get(fence, VAR_is_item), 0);
    EXPECT_EQ(Get(end, VAR_is_item), 0);
    EXPECT_TRUE(errors.empty());
}

// --- Walls and iron fences ----------------------------------------------------------------------------

// Two uprights link strictly within their reach: walls 120, iron fences 200.
TEST_F(Props, UprightsLinkStrictlyWithinTheirReach)
{
    const struct {
        int object;
        double d;
        bool linked;
    } cases[] = {{OBJ_obj_muur, 119.9, true},
                 {OBJ_obj_muur, 120, false},
                 {OBJ_obj_ijzeren_hek, 199.9, true},
                 {OBJ_obj_ijzeren_hek, 200, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.object) + " at " + std::to_string(c.d));
        CInstance* a = Create(c.object, 6000, 6000);
        CInstance* b = Create(c.object, 6000 + c.d, 6000);
        const bool linked = int(Get(a, VAR_next)) == b->id || int(Get(b, VAR_next)) == a->id;
        EXPECT_EQ(linked, c.linked);
        Destroy(a);
        Destroy(b);
        Frames(1);
    }
    EXPECT_TRUE(errors.empty());
}

// A destroyed upright still takes part in the relink of its Destroy: its
// neighbour drops it at its next step, and the next creation relinks without it.
TEST_F(Props, ADestroyedWallIsDroppedAndTheNextCreationRelinks)
{
    CInstance* a = Create(OBJ_obj_muur, 7000, 7000);
    CInstance* b = Create(OBJ_obj_muur, 7100, 7000);
    CInstance* linked = int(Get(a, VAR_next)) == b->id ? a : b;
    CInstance* target = linked == a ? b : a;
    ASSERT_EQ(int(Get(linked, VAR_next)), target->id);
    Destroy(target);
    EXPECT_EQ(int(Get(linked, VAR_next)), target->id) << "the relink of the Destroy still counts it";
    Frames(1);
    EXPECT_EQ(Get(linked, VAR_next), GAME_NOONE);
    CInstance* c = Create(OBJ_obj_muur, Pos(linked, BVAR_x) + 50, 7000);
    EXPECT_TRUE(int(Get(linked, VAR_next)) == c->id || int(Get(c, VAR_next)) == linked->id);
    Event(ev_step, 0, linked);
    EXPECT_TRUE(errors.empty());
}

// --- Letters, maps, mailbox --------------------------------------------------------------------------

// A new letter waits in the mailbox: after its first step it cannot be picked up and is fixed.
TEST_F(Props, ANewLetterCannotBePickedUpAfterItsFirstStep)
{
    CInstance* letter = Create(OBJ_obj_letter, 300, 300);
    EXPECT_EQ(Get(letter, VAR_in_brievenbus), 1);
    Event(ev_step, 0, letter);
    EXPECT_EQ(Get(letter, VAR_can_be_picked_up), 0);
    EXPECT_EQ(Get(letter, VAR_is_static), 1);
    EXPECT_EQ(Text(letter, VAR_use_text), "z to read");
    EXPECT_EQ(Get(letter, VAR_ground_z), -16);
    // Out of the mailbox it can be picked up, and its card turns up a tenth per frame.
    Put(letter, VAR_in_brievenbus, 0);
    Event(ev_step, 0, letter);
    EXPECT_EQ(Get(letter, VAR_can_be_picked_up), 1);
    EXPECT_EQ(Get(letter, VAR_hold_z_angle), -10);
    Put(letter, VAR_normal_x, 1);
    Put(letter, VAR_normal_z, 0);
    Event(ev_draw, 0, letter);
    EXPECT_NEAR(Get(letter, VAR_normal_x), 0.9, 1e-12);
    EXPECT_NEAR(Get(letter, VAR_normal_z), 0.0999, 1e-12);
    EXPECT_TRUE(errors.empty());
}

// Held by the neighbour while the player holds something else, the card
// turns toward the neighbour's facing, but the reading is cleared every step;
// after the use control is let go the tilt returns toward -10.
TEST_F(Props, ALetterFacesItsHolderAndTheTiltEasesBack)
{
    CInstance* letter = Create(OBJ_obj_letter, 300, 300);
    Put(letter, VAR_in_brievenbus, 0);
    CInstance* man = Create(OBJ_man, 2000, 2000);
    CInstance* neighbour = Create(OBJ_buurman, 2100, 2000);
    CInstance* other = Create(OBJ_obj_ball, 2200, 2000);
    Put(man, VAR_item, other->id);
    Put(neighbour, VAR_item, letter->id);
    for (auto [v, value] : {std::make_pair(VAR_for_x, 0.6), std::make_pair(VAR_for_y, 0.8), std::make_pair(VAR_for_z, 0.0)})
        Put(neighbour, v, value);
    Put(letter, VAR_do_animation, 1);
    Event(ev_step, 0, letter);
    EXPECT_EQ(Get(letter, VAR_do_animation), 0) << "the player does not hold it";
    Event(ev_draw, 0, letter);
    EXPECT_EQ(Get(letter, VAR_target_nx), 0.6);
    EXPECT_EQ(Get(letter, VAR_target_ny), 0.8);
    EXPECT_NEAR(Get(letter, VAR_normal_x), 0.06, 1e-12);
    // The player reads it: the reading amount rises; let go, the tilt eases back.
    Put(man, VAR_item, letter->id);
    for (int k = 0; k < 60; ++k) {
        Put(letter, VAR_do_animation, 1);
        Event(ev_step, 0, letter);
    }
    EXPECT_GT(Get(letter, VAR_hold_z_angle), 19.9);
    Put(man, VAR_item, GAME_NOONE);
    // The step that finds it let go still eases with the last reading, then clears it.
    Event(ev_step, 0, letter);
    EXPECT_EQ(Get(letter, VAR_do_animation), 0);
    double tilt = Get(letter, VAR_hold_z_angle);
    for (int k = 0; k < 10; ++k) {
        Event(ev_step, 0, letter);
        EXPECT_LT(Get(letter, VAR_hold_z_angle), tilt);
        tilt = Get(letter, VAR_hold_z_angle);
    }
    EXPECT_GT(tilt, -10);
    EXPECT_TRUE(errors.empty());
}

// Radius 10 + 4 per piece held; all four name the map and complete it on the camera.
TEST_F(Props, MapPiecesGrowWithTheirCountAndFourMakeTheTreasureMap)
{
    CInstance* first = Create(OBJ_obj_treasure_map, 0, 0);
    EXPECT_EQ(Pos(first, BVAR_image_index), 0);
    EXPECT_EQ(GameCode_GetGlobal(VAR_treasure_maps_spawned).Real(), 1);
    Event(ev_step, 0, first);
    EXPECT_EQ(Get(first, VAR_radius), 14);
    const GValue cam = GameCode_Get(first, VAR_camera);
    const struct {
        int count;
        double radius;
        const char* name;
        double complete;
    } cases[] = {{1, 14, "piece of map", 0}, {2, 18, "piece of map", 0}, {3, 22, "piece of map", 0},
                 {4, 26, "treasure map!", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        CInstance* map = Create(OBJ_obj_treasure_map, 0, 0);
        for (int i = 0; i < 4; ++i) GameCode_Set(map, VAR_pieces, i, GValue(i < c.count ? 1 : 0));
        Event(ev_step, 0, map);
        EXPECT_EQ(Get(map, VAR_radius), c.radius);
        EXPECT_EQ(Get(map, VAR_hold_radius), c.radius);
        EXPECT_EQ(Text(map, VAR_name), c.name);
        EXPECT_EQ(Text(map, VAR_use_text), "z to show map");
        EXPECT_EQ(GameCode_GetOn(cam, VAR_schatkaart_complete).Real(), c.complete);
    }
    // A fifth piece sets a flag outside the four counted ones.
    CInstance* extra = Create(OBJ_obj_treasure_map, 0, 0);
    EXPECT_EQ(Get(extra, VAR_pieces, 5), 1);
    Event(ev_step, 0, extra);
    EXPECT_EQ(Get(extra, VAR_radius), 10);
    EXPECT_TRUE(errors.empty());
}

// Pulled just over 60 from its foot by the player, the mailbox tears loose:
// both characters let go (the neighbour of something else); exactly 60 does not.
TEST_F(Props, TheMailboxTearsLooseBeyondSixtyAndBothCharactersLetGo)
{
    for (double d : {60.0, 60.01}) {
        SCOPED_TRACE(d);
        CInstance* box = Create(OBJ_obj_brievenbus, 466, -300);
        CInstance* man = Create(OBJ_man, 2466, -300);
        CInstance* neighbour = Create(OBJ_buurman, 2466, 300);
        CInstance* ball = Create(OBJ_obj_ball, 2400, 300);
        Put(man, VAR_item, box->id);
        Put(neighbour, VAR_item, ball->id);
        Put(box, VAR_pick_up_count, 1);
        Put(ball, VAR_pick_up_count, 1);
        Move(box, 466 + d, -300);
        Put(box, VAR_z, 35);
        Event(ev_step, 0, box);
        const bool torn = d > 60;
        EXPECT_EQ(Get(box, VAR_doe_het), torn ? 1 : 0);
        EXPECT_EQ(Get(box, VAR_can_be_picked_up), torn ? 0 : 1);
        EXPECT_EQ(Get(man, VAR_item), torn ? GAME_NOONE : box->id);
        EXPECT_EQ(Get(neighbour, VAR_item), torn ? GAME_NOONE : ball->id);
        for (CInstance* i : {box, man, neighbour, ball}) Destroy(i);
        Frames(1);
    }
    EXPECT_TRUE(errors.empty());
}

// With a letter inside and nobody holding it, the box jolts at once and every
// 91 steps; its alarm throws the letter out from height 35 at most 5 fast.
TEST_F(Props, TheMailboxJoltsWhileFullAndThrowsItsLettersOut)
{
    CInstance* box = Create(OBJ_obj_brievenbus, 466, -300);
    CInstance* letter = Create(OBJ_obj_letter, 496, -243);
    Put(box, VAR_z, 35);
    std::vector<int> jolts;
    for (int step = 1; step <= 200; ++step) {
        const double before = Get(box, VAR_wobble_timer);
        Event(ev_step, 0, box);
        if (Get(box, VAR_wobble_timer) > before) jolts.push_back(step);
    }
    EXPECT_EQ(Get(box, VAR_has_letter), 1);
    ASSERT_GE(jolts.size(), 3u);
    EXPECT_EQ(jolts[0], 1);
    EXPECT_EQ(jolts[1], 92);
    EXPECT_EQ(jolts[2], 183);
    Put(box, VAR_hspd, 3);
    Put(box, VAR_vspd, 0);
    Put(box, VAR_doe_het, 1);
    Event(ev_alarm, 0, box);
    EXPECT_EQ(Get(letter, VAR_in_brievenbus), 0);
    EXPECT_EQ(Get(letter, VAR_z), 35);
    EXPECT_EQ(Pos(letter, BVAR_x), Pos(box, BVAR_x));
    const double speed = std::hypot(Get(letter, VAR_hspd), Get(letter, VAR_vspd));
    EXPECT_GT(speed, 0);
    EXPECT_LE(speed, 5 + 1e-4);
    EXPECT_GT(Get(letter, VAR_hspd), 0) << "thrown the way the box moves, within 30 degrees";
    EXPECT_EQ(Get(box, VAR_doe_het), 0);
    EXPECT_EQ(Get(box, VAR_can_be_picked_up), 1);
    EXPECT_TRUE(errors.empty());
}

// The exclamation mark grows while something is inside and nobody holds the
// box, and shrinks away while it is held, even with the letter inside.
TEST_F(Props, TheMailboxExclamationMarkShowsOnlyWhileFullAndFree)
{
    CInstance* box = Create(OBJ_obj_brievenbus, 466, -300);
    Create(OBJ_obj_letter, 496, -243);
    Put(box, VAR_z, 35);
    Event(ev_step, 0, box);
    Event(ev_draw, 0, box);
    EXPECT_NEAR(Get(box, VAR_scale), 0.4, 1e-12);
    Event(ev_draw, 0, box);
    EXPECT_NEAR(Get(box, VAR_scale), 0.64, 1e-12);
    Put(box, VAR_pick_up_count, 1);
    Event(ev_draw, 0, box);
    EXPECT_NEAR(Get(box, VAR_scale), 0.384, 1e-12);
    EXPECT_TRUE(errors.empty());
}

// --- Signs ------------------------------------------------------------------------------------------

// The first sign says sign1, the third sign3; the text shows at 69.9 from the player, not at 70.
TEST_F(Props, SignsAreNumberedAndShowTheirTextWithinSeventy)
{
    CInstance* first = Create(OBJ_obj_bord, 0, 0);
    Create(OBJ_obj_bord, 400, 0);
    CInstance* third = Create(OBJ_obj_bord, 800, 0);
    EXPECT_EQ(Text(first, VAR_bord_tekst), "sign1");
    EXPECT_EQ(Text(third, VAR_bord_tekst), "sign3");
    CInstance* man = Create(OBJ_man, 2000, 2000);
    for (double d : {69.9, 70.0}) {
        SCOPED_TRACE(d);
        Move(man, d, 0);
        Event(ev_step, 0, first);
        EXPECT_EQ(Get(first, VAR_text_scale), d < 70 ? 1 : 0);
    }
    EXPECT_TRUE(errors.empty());
}

// --- Smoke and streaks ---------------------------------------------------------------------------------

// A craft puff lives 67 to 122 steps: the extremes of its start radius and
// shrink factor, and seeded puffs in between.
TEST_F(Props, ACraftPuffLivesSixtySevenToOneHundredTwentyTwoSteps)
{
    const struct {
        double radius, factor;
        int steps;
    } extremes[] = {{30, 0.95, 67}, {40, 0.97, 122}};
    for (const auto& e : extremes) {
        CInstance* puff = Create(OBJ_obj_smoke, 0, 0);
        for (int i = 0; i < 6; ++i) {
            GameCode_Set(puff, VAR_part_radius, i, GValue(e.radius));
            GameCode_Set(puff, VAR_part_radius_dec, i, GValue(e.factor));
        }
        EXPECT_EQ(Lifetime(puff), e.steps);
    }
    GameCode_Call(caller, caller, BFN_random_set_seed, 55);
    for (int k = 0; k < 20; ++k) {
        CInstance* puff = Create(OBJ_obj_smoke, 0, 0);
        Put(puff, VAR_part_speed, 0.2);
        const int steps = Lifetime(puff);
        EXPECT_GE(steps, 67);
        EXPECT_LE(steps, 122);
    }
    EXPECT_TRUE(errors.empty());
}

// A footstep puff lives 86 to 158 steps (its step and the item base's end step),
// never falls below ground_z + radius and keeps its place when nothing pushes it.
TEST_F(Props, AFootstepPuffLivesEightySixToOneHundredFiftyEightSteps)
{
    const struct {
        double radius, decay;
        int steps;
    } extremes[] = {{4, 0.05, 86}, {6, 0.03, 158}};
    auto life = [&](CInstance* puff) {
        int n = 0;
        while (!puff->markedForDeletion && n < 1000) {
            Event(ev_step, 0, puff);
            Event(ev_step, 2, puff);
            EXPECT_GE(Get(puff, VAR_z), Get(puff, VAR_ground_z) + Get(puff, VAR_radius) - 1e-9);
            ++n;
        }
        return n;
    };
    for (const auto& e : extremes) {
        CInstance* puff = Create(OBJ_obj_voetstap_smoke, 100, 100);
        Put(puff, VAR_radius, e.radius);
        Put(puff, VAR_rad_decay, e.decay);
        EXPECT_EQ(life(puff), e.steps);
        EXPECT_EQ(Pos(puff, BVAR_x), 100);
        EXPECT_EQ(Pos(puff, BVAR_y), 100);
    }
    GameCode_Call(caller, caller, BFN_random_set_seed, 55);
    for (int k = 0; k < 10; ++k) {
        CInstance* puff = Create(OBJ_obj_voetstap_smoke, 100, 100);
        EXPECT_EQ(Get(puff, VAR_can_be_picked_up), 0);
        EXPECT_EQ(Get(puff, VAR_standable), 0);
        const int steps = life(puff);
        EXPECT_GE(steps, 86);
        EXPECT_LE(steps, 158);
    }
    EXPECT_TRUE(errors.empty());
}

// A streak holds 20 points after its 21st step and goes beyond 2000 from the camera.
TEST_F(Props, AWindStreakKeepsTwentyPointsAndGoesFarFromTheCamera)
{
    CInstance* streak = Create(OBJ_obj_windstreak, 400, 300);
    const GValue cam = GameCode_Get(streak, VAR_camera);
    const GValue xs = GameCode_Get(streak, VAR_xprev);
    for (int step = 1; step <= 21; ++step) {
        Event(ev_step, 0, streak);
        EXPECT_EQ(GameCode_Call(caller, caller, BFN_ds_list_size, xs).Real(), std::min(step, 20)) << step;
    }
    EXPECT_EQ(GameCode_Call(caller, caller, BFN_ds_list_find_value, xs, 19).Real(), Pos(streak, BVAR_x));
    EXPECT_FALSE(streak->markedForDeletion);
    // 1990 away in x and moving away by at least 2 a step: gone after its step.
    const double cx = GameCode_GetBuiltinOn(cam, BVAR_x).Real(), cy = GameCode_GetBuiltinOn(cam, BVAR_y).Real();
    Move(streak, cx + 1990, cy);
    Event(ev_step, 0, streak);
    EXPECT_FALSE(streak->markedForDeletion) << "still within 2000";
    Move(streak, cx + 1999, cy);
    Event(ev_step, 0, streak);
    EXPECT_TRUE(streak->markedForDeletion);
    EXPECT_FALSE(GameCode_True(GameCode_Call(caller, caller, BFN_ds_exists, xs, 2))) << "its lists are freed";
    EXPECT_TRUE(errors.empty());
}

// The spawner sends a streak at once and then every 120 to 300 steps, each
// 500 to 800 upwind of the camera (against the streaks' heading, towards
// smaller x and y) and at most 500 to either side of that line, so that it
// drifts towards the camera's view.
TEST_F(Props, TheSpawnerSendsAStreakEveryFewSecondsFromUpwindOfTheCamera)
{
    CInstance* spawner = Create(OBJ_obj_windstreakspawner, 0, 0);
    EXPECT_EQ(Get(spawner, VAR_spawn_time), 0);
    // The camera the streaks go by: the first o_camera (the room's).
    CInstance* cam = Instance_FindById(GameCode_Call(caller, caller, BFN_instance_find, int(OBJ_o_camera), 0).Int32());
    ASSERT_NE(cam, nullptr);
    const double cx = Pos(cam, BVAR_x), cy = Pos(cam, BVAR_y);
    std::vector<int> spawnedAt;
    int32_t newest = 0;
    for (int step = 1; step <= 1300; ++step) {
        Event(ev_step, 0, spawner);
        CInstance* self = caller;
        CInstance* other = caller;
        CInstance* streak = nullptr;
        for (GameWith with(self, other, OBJ_obj_windstreak); with.Next();)
            if (self->id > newest) streak = self;
        if (!streak) continue;
        newest = streak->id;
        spawnedAt.push_back(step);
        const double dx = Pos(streak, BVAR_x) - cx, dy = Pos(streak, BVAR_y) - cy;
        const double upwind = -(dx + dy) / std::sqrt(2.0), across = (dx - dy) / std::sqrt(2.0);
        EXPECT_GE(upwind, 500 - 1e-3) << step;
        EXPECT_LE(upwind, 800 + 1e-3) << step;
        EXPECT_LE(std::abs(across), 500 + 1e-3) << step;
        // Its own heading (towards larger x and y) brings it towards the camera.
        EXPECT_GT(Get(streak, VAR_hspd), 0);
        EXPECT_GT(Get(streak, VAR_vspd), 0);
    }
    ASSERT_GE(spawnedAt.size(), 5u);
    EXPECT_EQ(spawnedAt.front(), 1) << "the first at once";
    for (size_t k = 1; k < spawnedAt.size(); ++k) {
        EXPECT_GE(spawnedAt[k] - spawnedAt[k - 1], 120) << k;
        EXPECT_LE(spawnedAt[k] - spawnedAt[k - 1], 300) << k;
    }
    EXPECT_TRUE(errors.empty());
}

// --- Scarecrow, delivery point ---------------------------------------------------------------------------

// Displaced 10 along x, the scarecrow gains 0.4 toward its start before the damping.
TEST_F(Props, TheScarecrowSpringsBackToItsStart)
{
    CInstance* crow = Create(OBJ_obj_scarecrow, 1500, 1500);
    Event(ev_step, 0, crow);
    EXPECT_EQ(Get(crow, VAR_init), 1);
    Put(crow, VAR_hspd, 0);
    Move(crow, 1510, 1500);
    Event(ev_step, 0, crow);
    EXPECT_NEAR(Get(crow, VAR_hspd), -0.4 * 0.94, 1e-9);
    EXPECT_TRUE(errors.empty());
}

// Apples at 80 (in space) are delivered, at 80.01 not; delivered stays delivered.
TEST_F(Props, TheDeliveryPointMarksApplesWithinEighty)
{
    CInstance* point = Create(OBJ_obj_deliverpoint, 0, 2000);
    CInstance* near = Create(OBJ_obj_apple, 0, 2000);
    CInstance* far = Create(OBJ_obj_apple, 0, 2000);
    Move(near, 0, 2000 + 80);
    Move(far, 0, 2000 + 80.01);
    for (CInstance* a : {near, far}) {
        Put(a, VAR_z, 0);
        Put(a, VAR_delivered, 0);
    }
    Event(ev_step, 0, point);
    EXPECT_EQ(Get(near, VAR_delivered), 1);
    EXPECT_EQ(Get(far, VAR_delivered), 0);
    Move(near, 0, 5000);
    Event(ev_step, 0, point);
    EXPECT_EQ(Get(near, VAR_delivered), 1);
    EXPECT_TRUE(errors.empty());
}

// --- Boulder, navigation pole, barrel -------------------------------------------------------------

// What the three props' Create events leave, over their parents' values: the
// boulder's seeded draws in their ranges (and a height that stays the
// cylinder's), the pole's fixed size and random arm, the barrel's radius with
// the ball's standing radius and name; where each body is registered; and the
// pole's height taking hold only at its first Step.
TEST_F(Props, BoulderPoleAndBarrelCreateAsTheirParentsBodiesWithTheirOwnSizes)
{
    Create(OBJ_man, 3000, 3000); // the cylinders' step reads the player
    const GValue hex = GameCode_CallScript(vls_Script_color_hex, caller, caller, 0xFFDECC);
    ASSERT_EQ(hex.Real(), 204 << 16 | 222 << 8 | 255);
    struct Case {
        int object;
        double radiusLow, radiusHigh, height, staRadius;
        bool inCylinders, inBalls;
        const char* name;
    } cases[] = {
        {OBJ_obj_boulder, 50, 100, 999999, 24, true, false, nullptr},
        {OBJ_obj_navigationpole, 4, 4, 120, 4, true, false, nullptr},
        {OBJ_obj_barrel, 16, 16, -1, 24, false, true, "ball"},
    };
    auto listed = [&](GameVariable list, GameVariable count, CInstance* i) {
        for (int k = 0; k < int(Get(world, count)); ++k)
            if (GameCode_Get(world, list, k).Real() == i->id) return true;
        return false;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Object_GetName(c.object));
        CInstance* prop = Create(c.object, 500, 400);
        ASSERT_NE(prop, nullptr);
        EXPECT_GE(Get(prop, VAR_radius), c.radiusLow);
        EXPECT_LE(Get(prop, VAR_radius), c.radiusHigh);
        if (c.height >= 0) EXPECT_EQ(Get(prop, VAR_height), c.height);
        EXPECT_EQ(Get(prop, VAR_sta_radius), c.staRadius);
        EXPECT_EQ(listed(VAR_misc_collider, VAR_misc_collider_count, prop), c.inCylinders);
        EXPECT_EQ(listed(VAR_ball_obj, VAR_ball_count, prop), c.inBalls);
        if (c.name) EXPECT_EQ(Text(prop, VAR_name), c.name);
        EXPECT_EQ(prop->depth, 0);
    }
    // The boulder's draws: a colour of one choice, a turn, a mirroring.
    CInstance* boulder = Create(OBJ_obj_boulder, 700, 400);
    EXPECT_EQ(Get(boulder, VAR_c), hex.Real());
    EXPECT_GE(Get(boulder, VAR_bottom_rot), 0);
    EXPECT_LT(Get(boulder, VAR_bottom_rot), 360);
    EXPECT_TRUE(Get(boulder, VAR_flip_top) == -1 || Get(boulder, VAR_flip_top) == 1);
    EXPECT_EQ(Get(boulder, VAR_z), 999999);
    // The pole: z is the cylinder's until its first Step sets it to the pole's height.
    CInstance* pole = Create(OBJ_obj_navigationpole, 700, 500);
    EXPECT_EQ(Get(pole, VAR_z), 999999);
    EXPECT_GE(Get(pole, VAR_angle), 0);
    EXPECT_LT(Get(pole, VAR_angle), 360);
    Event(ev_step, 0, pole);
    EXPECT_EQ(Get(pole, VAR_z), 120);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// The world's layout places props through create_obj, which seeds the
// generator from the place: two boulders made at one place are the same
// boulder, and poles at two places point their arms their own ways.
TEST_F(Props, PropsPlacedByTheLayoutAreTheSameEveryGame)
{
    auto place = [&](int object, double x, double y) {
        return Instance_FindById(GameCode_CallScript(vls_Script_create_obj, world, world, x, y, object, "").Int32());
    };
    CInstance* a = place(OBJ_obj_boulder, 640, 520);
    CInstance* b = place(OBJ_obj_boulder, 640, 520);
    for (GameVariable v : {VAR_radius, VAR_c, VAR_bottom_rot, VAR_flip_top})
        EXPECT_EQ(Get(a, v), Get(b, v));
    CInstance* p = place(OBJ_obj_navigationpole, 300, 300);
    CInstance* q = place(OBJ_obj_navigationpole, 300, 300);
    CInstance* r = place(OBJ_obj_navigationpole, 900, 300);
    EXPECT_EQ(Get(p, VAR_angle), Get(q, VAR_angle));
    EXPECT_NE(Get(p, VAR_angle), Get(r, VAR_angle));
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// The real frame loop runs every prop's events together without a runtime error.
TEST_F(Props, EveryPropRunsInTheFrameLoop)
{
    const int objects[] = {OBJ_obj_hek,      OBJ_obj_paaltje,     OBJ_obj_hek_gate,      OBJ_obj_hek_oud,
                           OBJ_obj_muur,     OBJ_obj_ijzeren_hek, OBJ_obj_letter,        OBJ_obj_treasure_map,
                           OBJ_obj_brievenbus, OBJ_obj_bord,      OBJ_obj_smoke,         OBJ_obj_voetstap_smoke,
                           OBJ_obj_windstreak, OBJ_obj_boulder,   OBJ_obj_navigationpole, OBJ_obj_barrel,
                           OBJ_obj_zand_patch, OBJ_obj_fundering, OBJ_obj_waypoint,      OBJ_obj_doel_target,
                           OBJ_obj_teken_target, OBJ_obj_scarecrow, OBJ_obj_deliverpoint, OBJ_obj_battery,
                           OBJ_obj_windstreakspawner};
    Create(OBJ_man, 3000, 3000); // the cylinders' step reads the player
    int k = 0;
    for (int object : objects) {
        Create(object, 300 + 60 * (k % 5), 200 + 60 * (k / 5));
        ++k;
    }
    Put(harness.FirstInstanceOf(OBJ_editor), VAR_is_active, 1);
    Frames(120);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

} // namespace
