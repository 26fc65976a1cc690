// The editor's overlay on the recording device: with the editor on, its Draw
// End draws the mouse and selection markers, the chosen kind, the position
// line, the camera line and the status column, in red, exactly as the same
// built-ins called with the expected texts; off, and in its Draw, nothing.
#include <gtest/gtest.h>
#include <string>

#include "DrawScriptsFixture.h"
#include "Files/IO/IO_Main.h"

// Each test runs the editor's events by hand and compares what reaches the recording device with
// the draws of a hand-written list of calls. SetUp first fixes the inputs that the overlay prints
// or marks: the mouse position, the world's counts and the camera's rotation and pitch. A test
// then sets the active flag, the selection or the chosen index on the editor instance and hands
// Event to DrawsOf or ExpectDrawsAs. The expected side goes through Call, Text and Run, setting
// colour, alignment and font at the points where the overlay changes them.
VLS_FUNCTION(vls_Script_circle);
VLS_FUNCTION(vls_Object_editor_Create_0);
VLS_FUNCTION(vls_Object_editor_Draw_0);
VLS_FUNCTION(vls_Object_editor_Draw_73);

namespace {

class EditorOverlay : public DrawScriptsTest {
protected:
    void SetUp() override
    {
        DrawScriptsTest::SetUp();
        IO_Init();
        // The move is handed in before IO_Update so that it is the current mouse position when the
        // events run; the first drawing test asserts this before it relies on it.
        IO_OnMouseMove(100, 200);
        IO_Update();
        editor = harness().CreateInstance(OBJ_editor);
        // Create has to run before any draw: the second drawing test uses the values it leaves,
        // spawn index 0 (obj_karretje) and no live selection.
        Event(vls_Object_editor_Create_0);
        // The six counts all differ, so a status line that read the wrong counter would print a
        // wrong number.
        const std::pair<GameVariable, double> counts[] = {{VAR_capsule_count, 3},    {VAR_static_capsule_count, 1},
                                                           {VAR_ball_count, 12},      {VAR_static_ball_count, 2},
                                                           {VAR_misc_collider_count, 7}, {VAR_culled_obj_count, 40}};
        for (const auto& [variable, value] : counts) GameCode_SetOn(GValue(world->id), variable, GValue(value));
        GameCode_Set(camera(), VAR_rotation, GValue(0));
        // Rotation 0 and pitch 30 come back in the camera line as "(1,0,30)", after the zoom of 1.
        GameCode_Set(camera(), VAR_pitch, GValue(30));
    }
    void TearDown() override
    {
        IO_Shutdown();
        DrawScriptsTest::TearDown();
    }
    // Runs one compiled event with the editor as both self and other and with no arguments. The
    // result value is set to undefined before the call and freed after it, so a test can run
    // events repeatedly.
    void Event(CompiledFunction event)
    {
        RValue r;
        RValue_SetUndefined(&r);
        event(editor, editor, &r, 0, nullptr);
        RValue_Free(&r);
    }
    void Call(GameBuiltinFunction f, const GValue& a) { GameCode_Call(caller(), caller(), f, a); }
    void Text(double x, double y, const char* text) { GameCode_Call(caller(), caller(), BFN_draw_text, x, y, text); }
    CInstance* editor = nullptr;
};

TEST_F(EditorOverlay, OnItDrawsTheMarkersAndTheOverlayInRed)
{
    // The camera at (400, 300) with zoom 1 and yscale 0.5: screen (100, 200) is world (100, 100).
    ASSERT_EQ(GameCode_GetBuiltin(editor, BVAR_mouse_x).Real(), 100);
    CInstance* patch = harness().CreateInstance(OBJ_obj_zand_patch, 420, 310);
    // The selection is held as an instance id in a number, not as a pointer. This one gives the
    // second circle at (420, 310) and the name after the mouse's world point.
    GameCode_Set(editor, VAR_selected_obj, GValue(double(patch->id)));
    GameCode_Set(editor, VAR_spawnable_index, GValue(38));
    GameCode_Set(editor, VAR_is_active, GValue(1));
    ExpectDrawsAs([&] { Event(vls_Object_editor_Draw_73); },
                  [&] {
                      Call(BFN_draw_set_colour, GValue(255));
                      Run(vls_Script_circle, 100.0, 100.0, 0.0, 5.0);
                      Run(vls_Script_circle, 420.0, 310.0, 0.0, 5.0);
                      Call(BFN_draw_set_valign, GValue(2));
                      Call(BFN_draw_set_halign, GValue(1));
                      Call(BFN_draw_set_font, GValue(FNT_fnt_editor));
                      Text(400, 570, "(RMB) create obj_brievenbus_area");
                      GameCode_Call(caller(), caller(), BFN_draw_text_transformed, 400, 590, "(100,100)obj_zand_patch",
                                    0.8, 0.8, 0);
                      Call(BFN_draw_set_valign, GValue(0));
                      Call(BFN_draw_set_halign, GValue(2));
                      Text(800, 0, "(1,0,30)");
                      Call(BFN_draw_set_halign, GValue(0));
                      Text(0, 40, "capsules: 3");
                      Text(0, 80, "s capsules: 1");
                      Text(0, 120, "balls: 12");
                      Text(0, 160, "s balls: 2");
                      Text(0, 200, "cylinders: 7");
                      // (0, 0) is world (0, -300), (800, 600) world (800, 900): half of 1442.22.
                      Text(0, 240, "allowed cull dist 721.11");
                      Text(0, 280, "culled objs: 40");
                      Call(BFN_draw_set_font, GValue(FNT_fnt_waku));
                  });
    // After the event the world point is that of the view's far corner.
    EXPECT_EQ(GameCode_Get(editor, VAR_res_world_x).Real(), 800);
    EXPECT_EQ(GameCode_Get(editor, VAR_res_world_y).Real(), 900);
    // The mask drops the top byte; red sits in the lowest byte of a colour, so 255 is pure red.
    // The event puts the font and alignment back but leaves this colour set.
    EXPECT_EQ(Draw_GetColour() & 0xFFFFFFu, 255u);
    EXPECT_TRUE(errors().empty());
}

// Without a live selection there is no second marker and no name.
TEST_F(EditorOverlay, AGoneSelectionDrawsNoMarkerAndNoName)
{
    GameCode_Set(editor, VAR_is_active, GValue(1));
    const std::vector<RecordedDraw> draws = DrawsOf([&] { Event(vls_Object_editor_Draw_73); });
    GameCode_Set(editor, VAR_selected_obj, GValue(999999));
    // An id that belongs to no instance must give as many draws as the state Create left, so a
    // dead selection counts as none.
    EXPECT_EQ(DrawsOf([&] { Event(vls_Object_editor_Draw_73); }).size(), draws.size());
    ExpectDrawsAs([&] { Event(vls_Object_editor_Draw_73); },
                  [&] {
                      Call(BFN_draw_set_colour, GValue(255));
                      Run(vls_Script_circle, 100.0, 100.0, 0.0, 5.0);
                      Call(BFN_draw_set_valign, GValue(2));
                      Call(BFN_draw_set_halign, GValue(1));
                      Call(BFN_draw_set_font, GValue(FNT_fnt_editor));
                      Text(400, 570, "(RMB) create obj_karretje");
                      GameCode_Call(caller(), caller(), BFN_draw_text_transformed, 400, 590, "(100,100)", 0.8, 0.8, 0);
                      Call(BFN_draw_set_valign, GValue(0));
                      Call(BFN_draw_set_halign, GValue(2));
                      Text(800, 0, "(1,0,30)");
                      Call(BFN_draw_set_halign, GValue(0));
                      Text(0, 40, "capsules: 3");
                      Text(0, 80, "s capsules: 1");
                      Text(0, 120, "balls: 12");
                      Text(0, 160, "s balls: 2");
                      Text(0, 200, "cylinders: 7");
                      Text(0, 240, "allowed cull dist 721.11");
                      Text(0, 280, "culled objs: 40");
                      Call(BFN_draw_set_font, GValue(FNT_fnt_waku));
                  });
}

TEST_F(EditorOverlay, OffNothingIsDrawnAndItsDrawNeverDraws)
{
    GameCode_Set(editor, VAR_is_active, GValue(0));
    EXPECT_TRUE(DrawsOf([&] { Event(vls_Object_editor_Draw_73); }).empty());
    GameCode_Set(editor, VAR_is_active, GValue(1));
    EXPECT_TRUE(DrawsOf([&] { Event(vls_Object_editor_Draw_0); }).empty());
    // The counterpart of the check before it: the same active editor does draw in Draw End, so the
    // empty result of its Draw is not due to the flag.
    EXPECT_FALSE(DrawsOf([&] { Event(vls_Object_editor_Draw_73); }).empty());
}

} // namespace
