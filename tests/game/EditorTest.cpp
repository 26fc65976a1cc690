// The in-game editor through the game's own room: choosing a kind with K and
// L, placing at the mouse, picking the latest recorded instance within 80,
// dragging with the middle button, deleting with Delete, and the overlay it
// draws; with the editor off nothing happens while create_obj still records.
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

#include "Files/IO/IO_Main.h"
#include "Files/Object/Instance_Class.h"
#include "GameFixture.h"

VLS_FUNCTION(vls_Script_create_obj);
VLS_FUNCTION(vls_Script_cull_object);
VLS_FUNCTION(vls_Script_clear_objects);
VLS_FUNCTION(vls_Script_uncull_object);
VLS_FUNCTION(vls_Object_editor_Step_0);
VLS_FUNCTION(vls_Object_obj_ball_Step_0);
VLS_FUNCTION(vls_Object_editor_Draw_0);
VLS_FUNCTION(vls_Object_editor_Draw_73);

namespace {

constexpr int kKeyK = 75, kKeyL = 76, kKeyDelete = 46;
// The camera: no rotation, zoom 1, yscale 1, an 800 x 600 view centred on (11000, 11000),
// beyond the world's layout, so screen (sx, sy) is world (sx + 10600, sy + 10700).
constexpr double kCameraX = 11000, kCameraY = 11000;

class Editor : public GameFixture {
protected:
    void SetUp() override
    {
        ownInstances = false;
        GameFixture::SetUp();
        // The game starts as the runner starts it: the register holds the world's layout.
        harness.Start();
        for (const std::string& e : errors) ADD_FAILURE() << "start-up: " << e;
        ASSERT_TRUE(errors.empty());
        IO_Init();
        IO_Update();
        world = harness.FirstInstanceOf(OBJ_world);
        editor = harness.FirstInstanceOf(OBJ_editor);
        ASSERT_NE(world, nullptr);
        ASSERT_NE(editor, nullptr);
        camera = Instance_FindById(GameCode_Get(editor, VAR_camera).Int32());
        ASSERT_NE(camera, nullptr);
        ASSERT_EQ(camera->objectIndex, OBJ_o_camera);
        caller = editor;
        base = int(Of(editor, VAR_created_obj_count));
        ASSERT_GT(base, 100);
        const std::pair<GameVariable, double> values[] = {
            {VAR_m00, 1},      {VAR_m11, 1},      {VAR_m01, 0},        {VAR_m10, 0},       {VAR_zoom, 1},
            {VAR_yscale, 1},   {VAR_zscale, 1},   {VAR_z, 0},          {VAR_width, 800},   {VAR_height, 600},
            {VAR_rotation, 0}, {VAR_pitch, 0},    {VAR_menu, 0},       {VAR_text_scale, 1}, {VAR_current_arena, -4},
        };
        for (const auto& [variable, value] : values) GameCode_Set(camera, variable, GValue(value));
        // The camera's own step keeps these over the frames: its rotation values from the rotation,
        // its zoom from its game zoom, yscale 1 from a pitch of -90 (its height scale then 0); its
        // full-screen switch of the first step is left out.
        GameCode_Set(camera, VAR_pitch, GValue(-90));
        GameCode_Set(camera, VAR_game_zoom, GValue(1));
        GameCode_Set(camera, VAR_aspect_zoom, GValue(1));
        GameCode_SetBuiltin(camera, BVAR_alarm, 1, GValue(-1));
        GameCode_SetBuiltin(camera, BVAR_x, GValue(kCameraX));
        GameCode_SetBuiltin(camera, BVAR_y, GValue(kCameraY));
    }
    void TearDown() override
    {
        IO_Shutdown();
        harness.End();
        for (const std::string& e : errors) ADD_FAILURE() << e;
        GameFixture::TearDown();
    }
    double Of(CInstance* i, GameVariable v) { return GameCode_Get(i, v).Real(); }
    double Of(CInstance* i, GameVariable v, int k) { return GameCode_Get(i, v, k).Real(); }
    double X(CInstance* i) { return GameCode_GetBuiltin(i, BVAR_x).Real(); }
    double Y(CInstance* i) { return GameCode_GetBuiltin(i, BVAR_y).Real(); }
    GValue Id(CInstance* i) { return GValue(double(i->id)); }
    bool Exists(double id) { return GameCode_True(GameCode_Call(world, world, BFN_instance_exists, id)); }
    void Active(bool on) { GameCode_Set(editor, VAR_is_active, GValue(on ? 1 : 0)); }
    // An instance placed through create_obj, as the layout places it (recorded with the editor).
    CInstance* Place(int object, double x, double y, const char* tag = "")
    {
        return Instance_FindById(GameCode_CallScript(vls_Script_create_obj, world, world, x, y, object, tag).Int32());
    }
    // The step's input: keys that go down, the mouse at screen (sx, sy), the buttons held.
    void Input(std::vector<int> keys, double sx, double sy, bool left = false, bool middle = false)
    {
        IO_ClearKeys();
        for (int button : {1, 3}) IO_OnMouseUp(button, int(sx), int(sy));
        IO_Update();
        for (int key : keys) IO_OnKeyDown(key, false);
        IO_OnMouseMove(int(sx), int(sy));
        if (left) IO_OnMouseDown(1, int(sx), int(sy));
        if (middle) IO_OnMouseDown(3, int(sx), int(sy));
        IO_Update();
    }
    // The editor's Step alone, with this step's input.
    void Step(std::vector<int> keys, double sx = 0, double sy = 0, bool left = false, bool middle = false)
    {
        Input(std::move(keys), sx, sy, left, middle);
        Event(vls_Object_editor_Step_0);
    }
    void Event(CompiledFunction event)
    {
        RValue r;
        RValue_SetUndefined(&r);
        try {
            event(editor, editor, &r, 0, nullptr);
        } catch (const ScriptStopped&) {
            ADD_FAILURE() << "the game stopped: " << (errors.empty() ? "" : errors.back());
        }
        RValue_Free(&r);
    }
    // The tests' own entries of the register, after the layout's.
    std::vector<double> Register()
    {
        std::vector<double> out;
        for (int i = base; i < int(Of(editor, VAR_created_obj_count)); ++i) out.push_back(Of(editor, VAR_created_obj, i));
        return out;
    }
    int Count() { return int(Of(editor, VAR_created_obj_count)) - base; }
    GValue Entry(int k) { return GameCode_Get(editor, VAR_created_obj, base + k); }
    GValue Record(int k) { return GameCode_Get(editor, VAR_create_data, base + k); }
    double Selected() { return Of(editor, VAR_selected_obj); }

    CInstance* world = nullptr;
    CInstance* editor = nullptr;
    int base = 0; // the layout's entries in the register
};

TEST_F(Editor, CreateLeavesItOffWithTheSpawnListAndTheLayoutRecorded)
{
    EXPECT_EQ(Of(editor, VAR_is_active), 0);
    EXPECT_EQ(GameCode_GetBuiltin(editor, BVAR_depth).Real(), -10000);
    EXPECT_EQ(Of(editor, VAR_spawnable_count), 39);
    EXPECT_EQ(Of(editor, VAR_spawnable_obj, 0), OBJ_obj_karretje);
    EXPECT_EQ(Of(editor, VAR_spawnable_obj, 38), OBJ_obj_brievenbus_area);
    EXPECT_EQ(Selected(), GAME_NOONE);
}

// K and L step through the 39 kinds and wrap both ways; together they cancel.
TEST_F(Editor, KAndLChooseTheKindAndWrapAround)
{
    Active(true);
    const struct {
        double from;
        std::vector<int> keys;
        double to;
    } rows[] = {
        {0, {kKeyK}, 38}, {38, {kKeyL}, 0}, {5, {kKeyL}, 6}, {5, {kKeyK}, 4},
        {0, {kKeyK, kKeyL}, 0}, {38, {kKeyK, kKeyL}, 38}, {7, {}, 7},
    };
    for (const auto& row : rows) {
        GameCode_Set(editor, VAR_spawnable_index, GValue(row.from));
        Step(row.keys);
        EXPECT_EQ(Of(editor, VAR_spawnable_index), row.to) << "from " << row.from << ", " << row.keys.size() << " keys";
    }
    // Off: the keys change nothing.
    Active(false);
    GameCode_Set(editor, VAR_spawnable_index, GValue(0));
    Step({kKeyK});
    EXPECT_EQ(Of(editor, VAR_spawnable_index), 0);
}

// The left button places the chosen kind at the rounded mouse position through
// create_obj; with the middle button up the new instance is picked in the same step.
TEST_F(Editor, TheLeftButtonPlacesTheChosenKindAndPicksIt)
{
    Active(true);
    const int kind = 27; // obj_zand_patch
    ASSERT_EQ(Of(editor, VAR_spawnable_obj, kind), OBJ_obj_zand_patch);
    GameCode_Set(editor, VAR_spawnable_index, GValue(kind));
    // The camera off by fractions (its position is single precision): the world
    // point, about (10723.4, 10744.6), is placed rounded.
    GameCode_SetBuiltin(camera, BVAR_x, GValue(kCameraX + 0.4));
    GameCode_SetBuiltin(camera, BVAR_y, GValue(kCameraY - 0.4));
    Step({}, 123, 45, true);
    ASSERT_EQ(GameCode_GetBuiltin(editor, BVAR_mouse_x).Real(), 123);
    EXPECT_EQ(Of(editor, VAR_res_world_x), double(float(kCameraX + 0.4)) - 277);
    EXPECT_EQ(Of(editor, VAR_res_world_y), double(float(kCameraY - 0.4)) - 255);
    ASSERT_EQ(Count(), 1);
    CInstance* placed = Instance_FindById(Entry(0).Int32());
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->objectIndex, OBJ_obj_zand_patch);
    EXPECT_EQ(X(placed), 10723);
    EXPECT_EQ(Y(placed), 10745);
    const GValue record = Record(0);
    EXPECT_EQ(GameCode_Element(record, 2).Real(), OBJ_obj_zand_patch);
    EXPECT_STREQ(GameCode_Element(record, 3).Text(), "");
    EXPECT_EQ(Selected(), placed->id);
    // Off, the button places nothing, while create_obj still records.
    Active(false);
    Step({}, 10, 10, true);
    EXPECT_EQ(Count(), 1);
    Place(OBJ_obj_zand_patch, 10000, 10000);
    EXPECT_EQ(Count(), 2);
}

// Picking: the most recently recorded live instance strictly within 80 wins,
// even when an earlier one is nearer; exactly 80 does not count; a destroyed
// entry is skipped; nothing within reach leaves noone.
TEST_F(Editor, PickingTakesTheLatestRecordedInstanceStrictlyWithin80)
{
    Active(true);
    // Mouse at screen (400, 300): world (11000, 11000); the layout's hundreds of entries are out of reach.
    CInstance* near = Place(OBJ_obj_zand_patch, 11001, 11000);
    CInstance* later = Place(OBJ_obj_zand_patch, 11050, 11000);
    CInstance* atEighty = Place(OBJ_obj_zand_patch, 11080, 11000);
    Step({}, 400, 300);
    EXPECT_EQ(Selected(), later->id);
    CInstance* latest = Place(OBJ_obj_zand_patch, 11000, 11079.5);
    Step({}, 400, 300);
    EXPECT_EQ(Selected(), latest->id);
    GameCode_Call(world, world, BFN_instance_destroy, Id(latest));
    Step({}, 400, 300);
    EXPECT_EQ(Selected(), later->id) << "a destroyed entry is skipped";
    EXPECT_EQ(Count(), 4) << "and stays in the register";
    Step({}, 0, 0); // world (10600, 10700): nothing within reach
    EXPECT_EQ(Selected(), GAME_NOONE);
    (void)near;
    (void)atEighty;
}

// While the middle button is held the selection stays, follows the mouse
// unrounded and its record is a new array with the new x and y; the height,
// the kind and the tag stay, and the old record array is untouched.
TEST_F(Editor, TheMiddleButtonDragsTheSelectionAndRewritesItsRecord)
{
    Active(true);
    CInstance* first = Place(OBJ_obj_zand_patch, 11000, 11000, "first");
    CInstance* other = Place(OBJ_obj_zand_patch, 11200, 11000);
    GameCode_Set(first, VAR_z, GValue(17));
    GameCode_Set(first, VAR_moved_in_editor, GValue(0));
    const GValue oldRecord = Record(0);
    Step({}, 400, 300, false, true); // pressed over `first`: a held button keeps the noone selection
    EXPECT_EQ(Selected(), GAME_NOONE);
    Step({}, 400, 300);
    ASSERT_EQ(Selected(), first->id);
    // Camera moved by half a unit: the dragged position is unrounded.
    GameCode_SetBuiltin(camera, BVAR_x, GValue(kCameraX + 0.5));
    Step({}, 600, 300, false, true); // over `other`, but the drag holds `first`
    EXPECT_EQ(Selected(), first->id);
    EXPECT_EQ(X(first), 11200.5);
    EXPECT_EQ(Y(first), 11000);
    EXPECT_EQ(Of(first, VAR_z), 17);
    EXPECT_EQ(Of(first, VAR_moved_in_editor), 1);
    EXPECT_EQ(X(other), 11200) << "only the selection moves";
    const GValue record = Record(0);
    EXPECT_EQ(GameCode_Element(record, 0).Real(), 11200.5);
    EXPECT_EQ(GameCode_Element(record, 1).Real(), 11000);
    EXPECT_EQ(GameCode_Element(record, 2).Real(), OBJ_obj_zand_patch);
    EXPECT_STREQ(GameCode_Element(record, 3).Text(), "first");
    EXPECT_EQ(GameCode_Element(oldRecord, 0).Real(), 11000) << "the old array is not changed";
    // Released over both: the later recorded one is picked again.
    Step({}, 600, 300);
    EXPECT_EQ(Selected(), other->id);
}

// Delete takes the selection out of the register (later entries shift down,
// the old last entry stays beyond the count), destroys it with its Destroy
// event and clears the selection; the next placing overwrites the stale entry.
TEST_F(Editor, DeleteRemovesTheSelectionFromTheRegisterAndTheWorld)
{
    Active(true);
    const double balls = Of(world, VAR_ball_count);
    CInstance* a = Place(OBJ_obj_zand_patch, 10000, 10000);
    CInstance* ball = Place(OBJ_obj_ball, 11000, 11000);
    CInstance* c = Place(OBJ_obj_zand_patch, 13000, 10000);
    const double ids[] = {double(a->id), double(ball->id), double(c->id)};
    ASSERT_EQ(Of(world, VAR_ball_count), balls + 1);
    const GValue recordC = Record(2);
    Step({kKeyDelete}, 400, 300);
    EXPECT_EQ(Register(), (std::vector<double>{ids[0], ids[2]}));
    EXPECT_EQ(Entry(2).Real(), ids[2]) << "the old last entry stays beyond the count";
    EXPECT_EQ(GameCode_Element(Record(1), 0).Real(), GameCode_Element(recordC, 0).Real());
    EXPECT_FALSE(Exists(ids[1]));
    EXPECT_EQ(Of(world, VAR_ball_count), balls) << "the ball's Destroy event left the world's list";
    EXPECT_EQ(Selected(), GAME_NOONE);
    // Nothing selected: Delete does nothing.
    Step({kKeyDelete}, 0, 0);
    EXPECT_EQ(Register().size(), 2u);
    // The next placing writes entry 2 again.
    GameCode_Set(editor, VAR_spawnable_index, GValue(27));
    Step({}, 100, 100, true);
    ASSERT_EQ(Count(), 3);
    EXPECT_NE(Entry(2).Real(), ids[2]);
}

// A selection that is culled is kept while the middle button holds it and not
// picked when it is up; one destroyed elsewhere is dropped at the next step
// even while the button holds it.
TEST_F(Editor, AGoneSelectionIsDroppedAndACulledOneKeptWhileHeld)
{
    Active(true);
    CInstance* a = Place(OBJ_obj_zand_patch, 11000, 11000);
    Step({}, 400, 300);
    ASSERT_EQ(Selected(), a->id);
    GameCode_Set(a, VAR_should_cull, GValue(1));
    GameCode_CallScript(vls_Script_cull_object, world, world, Id(a));
    ASSERT_TRUE(a->deactivated);
    Step({}, 500, 300, false, true); // dragged to (11100, 11000) while culled
    EXPECT_EQ(Selected(), a->id) << "culled: kept while held";
    Step({}, 400, 300);
    EXPECT_EQ(Selected(), GAME_NOONE) << "culled: not picked";
    GameCode_CallScript(vls_Script_uncull_object, world, world, Id(a));
    Step({}, 500, 300);
    ASSERT_EQ(Selected(), a->id);
    GameCode_Call(world, world, BFN_instance_destroy, Id(a));
    Step({}, 500, 300, false, true);
    EXPECT_EQ(Selected(), GAME_NOONE);
}

// The editor in the running game: over real frames it chooses, picks, drags,
// deletes (the deleted ball leaves the world's list) and places.
TEST_F(Editor, InTheRunningGame)
{
    Active(true);
    // The camera stays where the frames put it: with its angle point set aside its follow waits.
    GameCode_Call(camera, camera, BFN_instance_deactivate_object, int(OBJ_camera_angle_point));
    // The mouse stays where the room's window mapping puts it; the camera is
    // moved so that the mouse's world point is (wx, wy).
    auto frame = [&](std::vector<int> keys, double wx, double wy, bool left = false, bool middle = false) {
        const double mx = GameCode_GetBuiltin(editor, BVAR_mouse_x).Real();
        const double my = GameCode_GetBuiltin(editor, BVAR_mouse_y).Real();
        GameCode_SetBuiltin(camera, BVAR_x, GValue(wx - mx + 400));
        GameCode_SetBuiltin(camera, BVAR_y, GValue(wy - my + 300));
        for (int key : keys) IO_OnKeyDown(key, false);
        if (left) IO_OnMouseDown(1, 0, 0);
        if (middle) IO_OnMouseDown(3, 0, 0);
        try {
            harness.RunFrames(1);
        } catch (const ScriptStopped&) {
            ADD_FAILURE() << "the game stopped: " << (errors.empty() ? "" : errors.back());
        }
        for (int key : keys) IO_OnKeyUp(key);
        if (left) IO_OnMouseUp(1, 0, 0);
        if (middle) IO_OnMouseUp(3, 0, 0);
    };
    frame({}, 11000, 11000); // one frame first: the mouse's room position as the frames read it
    const double balls = Of(world, VAR_ball_count);
    CInstance* a = Place(OBJ_obj_ball, 11000, 11000);
    CInstance* b = Place(OBJ_obj_ball, 11300, 11000);
    CInstance* c = Place(OBJ_obj_ball, 12000, 11000);
    const double idC = c->id;
    for (CInstance* i : {a, b, c}) GameCode_Set(i, VAR_collide_only_with_statics, GValue(0));
    frame({kKeyK}, 10000, 10000);
    EXPECT_EQ(Of(editor, VAR_spawnable_index), 38);
    frame({}, 11000, 11000);
    ASSERT_EQ(Selected(), a->id);
    IO_OnMouseDown(3, 0, 0);
    frame({}, 11050, 11000); // held: dragged
    frame({}, 11300, 11000); // still held over b: a follows
    IO_OnMouseUp(3, 0, 0);
    EXPECT_EQ(Selected(), a->id);
    EXPECT_EQ(Of(a, VAR_moved_in_editor), 1);
    EXPECT_EQ(GameCode_Element(Record(0), 0).Real(), 11300);
    frame({}, 11000, 10000);
    EXPECT_EQ(Selected(), GAME_NOONE);
    frame({kKeyDelete}, 12000, 11000);
    EXPECT_FALSE(Exists(idC));
    EXPECT_EQ(Of(world, VAR_ball_count), balls + 2);
    EXPECT_EQ(Register(), (std::vector<double>{double(a->id), double(b->id)}));
    // The left button places the chosen kind (38, the letterbox area) at the mouse.
    frame({}, 10500, 10500, true);
    ASSERT_EQ(Count(), 3);
    CInstance* placed = Instance_FindById(Entry(2).Int32());
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->objectIndex, OBJ_obj_brievenbus_area);
    EXPECT_EQ(X(placed), 10500);
    EXPECT_EQ(Y(placed), 10500);
    EXPECT_TRUE(errors.empty());
}

// Bodies deleted with the editor while a cycle of ball steps runs (the Step
// stage's order of objects decides where another object's event falls in it):
// the ball not yet stepped, one already stepped, and the one that would run
// the pass. No runtime error, the world's list keeps exactly the live balls in
// order, and the pass runs when the counter reaches the shortened count.
TEST_F(Editor, DeletingABallWhileTheBallCycleRunsKeepsTheListAndThePass)
{
    struct Case {
        const char* name;
        int stepsBefore; // balls that step before the deletion
        int deleted;     // which ball
        double screenX;  // the mouse over it (only it within 80)
        double counterAfter;
        bool pairAB, pairCD; // which pairs the pass met this frame
    } cases[] = {
        {"not yet stepped", 2, 2, 660, 0, true, false},
        {"already stepped", 2, 0, 360, 1, false, true},
        {"the one that would run the pass", 3, 3, 740, 3, false, false},
    };
    // The world cleared as the game clears it (the camera kept): only these balls are listed.
    GameCode_Set(camera, VAR_dont_clear, GValue(1));
    GameCode_CallScript(vls_Script_clear_objects, world, world);
    ASSERT_EQ(Of(world, VAR_ball_count), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Active(true);
        CInstance* balls[4] = {Place(OBJ_obj_ball, 11000, 11000), Place(OBJ_obj_ball, 11040, 11000),
                               Place(OBJ_obj_ball, 11300, 11000), Place(OBJ_obj_ball, 11340, 11000)};
        double ids[4];
        for (int k = 0; k < 4; ++k) {
            ids[k] = balls[k]->id;
            GameCode_Set(balls[k], VAR_collide_only_with_statics, GValue(0));
        }
        ASSERT_EQ(Of(world, VAR_ball_count), 4);
        auto stepBall = [&](CInstance* ball) {
            RValue r;
            RValue_SetUndefined(&r);
            try {
                vls_Object_obj_ball_Step_0(ball, ball, &r, 0, nullptr);
            } catch (const ScriptStopped&) {
                ADD_FAILURE() << "the game stopped: " << (errors.empty() ? "" : errors.back());
            }
            RValue_Free(&r);
        };
        int k = 0;
        for (; k < c.stepsBefore; ++k) stepBall(balls[k]);
        Step({kKeyDelete}, c.screenX, 300);
        EXPECT_FALSE(Exists(ids[c.deleted]));
        for (; k < 4; ++k)
            if (k != c.deleted) stepBall(balls[k]);
        std::vector<double> live, listed;
        for (int j = 0; j < 4; ++j)
            if (j != c.deleted) live.push_back(ids[j]);
        for (int j = 0; j < int(Of(world, VAR_ball_count)); ++j) listed.push_back(Of(world, VAR_ball_obj, j));
        EXPECT_EQ(listed, live);
        EXPECT_EQ(Of(world, VAR_ball_collision_counter), c.counterAfter);
        auto met = [&](int first, int second) {
            if (first == c.deleted || second == c.deleted) return false;
            return Of(balls[first], VAR_hspd) < 0 && Of(balls[second], VAR_hspd) > 0;
        };
        EXPECT_EQ(met(0, 1), c.pairAB);
        EXPECT_EQ(met(2, 3), c.pairCD);
        // The next cycles run the pass again for the balls left, without error.
        for (int frame = 0; frame < 3; ++frame)
            for (int j = 0; j < 4; ++j)
                if (j != c.deleted) stepBall(balls[j]);
        for (int j = 0; j < 4; ++j)
            if (j != c.deleted) {
                EXPECT_TRUE(std::isfinite(Of(balls[j], VAR_hspd)));
                GameCode_Call(world, world, BFN_instance_destroy, GValue(ids[j]));
            }
        EXPECT_EQ(Of(world, VAR_ball_count), 0);
        GameCode_Set(world, VAR_ball_collision_counter, GValue(0));
        EXPECT_TRUE(errors.empty());
    }
}

} // namespace
