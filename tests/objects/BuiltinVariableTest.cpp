/*
 * Writes and reads built-in variables by name through Variable_Set and Variable_Get, and checks
 * the conversion, range test or refusal each one applies. Most tests use the one instance made in
 * SetUp; others look at the live room, the globals or the captured console text. Where a variable
 * depends on another part of the runner, the test installs a small function in
 * g_BuiltinVariableServices or g_InstanceServices. Those functions capture nothing, so what they
 * record goes into statics that the test resets first.
 */
#include "objects/ObjectTestSupport.h"

#include <cmath>
#include <functional>

#include "Files/Code/Code_Main.h"
#include "Files/Event/Event_Class.h"
#include "Files/IO/LoadSave.h"
#include "Files/Run/GameLink.h"
#include "Files/Run/Run_FrameClock.h"

namespace {

class BuiltinVariableTest : public ObjectTest {
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        instance = Make(AddObject(-1, 1, 0));
    }

    // An unknown name fails the test here, but the negative id is still returned and the caller
    // goes on with it.
    int Id(const char* name)
    {
        const int id = Variable_FindBuiltin(name);
        EXPECT_GE(id, 0) << name;
        return id;
    }
    // Returns what Variable_Set answers, so false means that the variable refused the value. Tests
    // that expect a refusal compare this result.
    bool Write(const char* name, double number, int32_t index = VARIABLE_NO_INDEX)
    {
        RValue value;
        RValue_SetReal(&value, number);
        return Variable_Set(instance, Id(name), index, &value);
    }
    // The kind starts unset, so the KIND_NUMBER check proves that the getter stored a result.
    // Variables that hold a string, a 64-bit integer or a pointer would fail that check and are
    // read with Variable_Get directly.
    double Read(const char* name, int32_t index = VARIABLE_NO_INDEX)
    {
        RValue out{};
        out.kind = KIND_UNSET;
        EXPECT_TRUE(Variable_Get(instance, Id(name), index, &out)) << name;
        EXPECT_EQ(RValue_Kind(&out), KIND_NUMBER) << name;
        return out.val;
    }

    CInstance* instance = nullptr;
};

// Writes name[index] = input, then reads read[readIndex].
struct ConversionCase {
    // The variable read back may differ from the one written, because some setters show their
    // effect elsewhere: image_xscale = 2 is checked through sprite_width, which becomes 32.
    const char* name;
    int32_t index;
    double input;
    const char* read;
    int32_t readIndex;
    double expected;
};

TEST_F(BuiltinVariableTest, InstanceSettersConvertAsTheirRowSays)
{
    // The rows share one instance and build on each other, so their order matters. Reading alarm
    // -1 gives 8 because the second row left 8 in alarm 0, and direction 90 gives vspeed -4 only
    // because the row before set speed to 4. A direction of -270 is brought into range as -270 +
    // 360 = 90, while gravity_direction keeps 725. An image_blend of -1 reads back as the unsigned
    // 32-bit value 4294967295.
    const ConversionCase cases[] = {
        // Alarm index clamp: 12, none and -1 mean alarm 0.
        {"alarm", 12, 7, "alarm", 0, 7},
        {"alarm", VARIABLE_NO_INDEX, 8, "alarm", 0, 8},
        {"alarm", 3, 2.5, "alarm", 3, 2},  // single rounded, half to even
        {"alarm", 3, 3.5, "alarm", -1, 8}, // reading -1 reads alarm 0
        // on (non-zero): -1 is on; 0.4 rounds to 0.
        {"solid", VARIABLE_NO_INDEX, -1, "solid", VARIABLE_NO_INDEX, 1},
        {"solid", VARIABLE_NO_INDEX, 0.4, "solid", VARIABLE_NO_INDEX, 0},
        {"solid", VARIABLE_NO_INDEX, 0.6, "solid", VARIABLE_NO_INDEX, 1},
        {"visible", VARIABLE_NO_INDEX, 0, "visible", VARIABLE_NO_INDEX, 0},
        // on (rounded): -1 is off, 0.5 rounds to 0, 1.5 to 2.
        {"timeline_running", VARIABLE_NO_INDEX, -1, "timeline_running", VARIABLE_NO_INDEX, 0},
        {"timeline_loop", VARIABLE_NO_INDEX, 0.5, "timeline_loop", VARIABLE_NO_INDEX, 0},
        {"timeline_loop", VARIABLE_NO_INDEX, 1.5, "timeline_loop", VARIABLE_NO_INDEX, 1},
        // Truncated sprite, rounded mask.
        {"sprite_index", VARIABLE_NO_INDEX, 2.9, "sprite_index", VARIABLE_NO_INDEX, 2},
        {"mask_index", VARIABLE_NO_INDEX, 2.9, "mask_index", VARIABLE_NO_INDEX, 3},
        {"path_endaction", VARIABLE_NO_INDEX, 2.5, "path_endaction", VARIABLE_NO_INDEX, 2},
        {"timeline_index", VARIABLE_NO_INDEX, 3.5, "timeline_index", VARIABLE_NO_INDEX, 4},
        // Clamped path positions.
        {"path_position", VARIABLE_NO_INDEX, 1.7, "path_position", VARIABLE_NO_INDEX, 1},
        {"path_position", VARIABLE_NO_INDEX, -2, "path_position", VARIABLE_NO_INDEX, 0},
        {"path_positionprevious", VARIABLE_NO_INDEX, 3, "path_positionprevious", VARIABLE_NO_INDEX, 1},
        // Single precision fields.
        {"x", VARIABLE_NO_INDEX, 0.1, "x", VARIABLE_NO_INDEX, double(0.1f)},
        {"image_alpha", VARIABLE_NO_INDEX, 1.0 / 3, "image_alpha", VARIABLE_NO_INDEX, double(float(1.0 / 3))},
        {"gravity_direction", VARIABLE_NO_INDEX, 725, "gravity_direction", VARIABLE_NO_INDEX, 725},
        // Motion keeps its fields consistent.
        {"speed", VARIABLE_NO_INDEX, 4, "hspeed", VARIABLE_NO_INDEX, 4},
        {"direction", VARIABLE_NO_INDEX, 90, "vspeed", VARIABLE_NO_INDEX, -4},
        {"direction", VARIABLE_NO_INDEX, -270, "direction", VARIABLE_NO_INDEX, 90},
        {"image_blend", VARIABLE_NO_INDEX, 255.5, "image_blend", VARIABLE_NO_INDEX, 256},
        {"image_blend", VARIABLE_NO_INDEX, -1, "image_blend", VARIABLE_NO_INDEX, 4294967295.0},
        {"image_xscale", VARIABLE_NO_INDEX, 2, "sprite_width", VARIABLE_NO_INDEX, 32},
        {"image_yscale", VARIABLE_NO_INDEX, -1, "sprite_yoffset", VARIABLE_NO_INDEX, -6},
    };
    for (const ConversionCase& c : cases) {
        EXPECT_TRUE(Write(c.name, c.input, c.index)) << c.name;
        EXPECT_EQ(Read(c.read, c.readIndex), c.expected) << c.name << " = " << c.input;
    }
}

TEST_F(BuiltinVariableTest, ImageSingleAndDepth)
{
    // With a non-zero speed image_single reads -1. Writing -1 sets the speed to 1 and keeps the
    // image at 2; writing 3 selects image 3 and stops the animation, after which the read gives 3.
    instance->imageIndex = 2;
    instance->imageSpeed = 0.5f;
    EXPECT_EQ(Read("image_single"), -1);
    Write("image_single", -1);
    EXPECT_EQ(instance->imageSpeed, 1);
    EXPECT_EQ(instance->imageIndex, 2);
    Write("image_single", 3);
    EXPECT_EQ(instance->imageIndex, 3);
    EXPECT_EQ(instance->imageSpeed, 0);
    EXPECT_EQ(Read("image_single"), 3);

    // Emptied first, so the counts below come from these writes alone. Writing the depth the
    // instance already has queues nothing, and two real changes leave a single entry, while the
    // read already gives the latest value, -4.
    g_PendingDepthChanges.clear();
    Write("depth", instance->depth);
    EXPECT_TRUE(g_PendingDepthChanges.empty());
    Write("depth", -3);
    Write("depth", -4);
    EXPECT_EQ(g_PendingDepthChanges.size(), 1u);
    EXPECT_EQ(Read("depth"), -4);
}

TEST_F(BuiltinVariableTest, ReadOnlyVariablesAndTheBox)
{
    EXPECT_FALSE(Write("object_index", 5));
    EXPECT_FALSE(Write("id", 5));
    EXPECT_EQ(Read("id"), instance->id);
    EXPECT_EQ(Read("image_number"), 2); // sprite 1 has two frames
    instance->bbox[0] = 1;
    instance->bbox[1] = 2;
    instance->bbox[2] = 3;
    instance->bbox[3] = 4;
    int computed = 0;
    // A static pointer, because the function below can't capture the local counter.
    static int* counter;
    counter = &computed;
    // Leaves the box values as they are and clears the dirty flag, as a real computation would
    // have to. The first of the four reads therefore triggers it and the other three find a clean
    // box, which gives a count of 1.
    g_InstanceServices.computeBoundingBox = [](CInstance* i) {
        ++*counter;
        i->bboxDirty = 0;
    };
    instance->bboxDirty = 1;
    EXPECT_EQ(Read("bbox_left"), 1);
    EXPECT_EQ(Read("bbox_top"), 2);
    EXPECT_EQ(Read("bbox_right"), 3);
    EXPECT_EQ(Read("bbox_bottom"), 4);
    EXPECT_EQ(computed, 1);
    EXPECT_EQ(Read("webgl_enabled"), 1);
}

TEST_F(BuiltinVariableTest, PhysicsWithoutAPhysicsObject)
{
    RValue out;
    // The 12 must survive the failed read: without a physics object the getter returns false and
    // leaves the result untouched.
    RValue_SetReal(&out, 12);
    EXPECT_FALSE(Variable_Get(instance, Id("phy_speed_x"), VARIABLE_NO_INDEX, &out));
    EXPECT_EQ(out.val, 12);
    Object_Get(instance->objectIndex)->SetName("obj_ball");

    // Both writes are refused, but with different messages. phy_rotation names the object even
    // though the room has no physics world, while phy_speed_x complains about the room first. Once
    // the service reports a world, phy_speed_x gives the message about the object too.
    EXPECT_FALSE(Write("phy_rotation", 1));
    EXPECT_FALSE(Write("phy_speed_x", 1));
    g_BuiltinVariableServices.roomHasPhysicsWorld = [] { return true; };
    EXPECT_FALSE(Write("phy_speed_x", 1));
    ASSERT_EQ(Errors().size(), 3u);
    const std::string named =
        "Can not set the physics property for object \"obj_ball\", as physics have not been enabled for this object.";
    EXPECT_EQ(Errors()[0], named);
    EXPECT_EQ(Errors()[1], "Can not set any physics properties as physics has not been in this room.");
    EXPECT_EQ(Errors()[2], named);
}

TEST_F(BuiltinVariableTest, LayerWithoutSuchLayer)
{
    // Layers 5 and 7 exist, and only 7 is reported as dynamic.
    g_BuiltinVariableServices.layerExists = [](int32_t id, bool* dynamic) {
        *dynamic = id == 7;
        return id == 5 || id == 7;
    };
    // The setter stores 9 without asking whether the layer exists; it is the read that answers -1
    // for it. A dynamic layer such as 7 also reads as -1, although it exists.
    Write("layer", 9.7);
    EXPECT_EQ(instance->layerId, 9);
    EXPECT_EQ(Read("layer"), -1);
    Write("layer", 5);
    instance->onLayer = 1;
    EXPECT_EQ(Read("layer"), 5);
    instance->layerId = 7; // a layer the room made for a depth
    EXPECT_EQ(Read("layer"), -1);
}

TEST_F(BuiltinVariableTest, RoomSlotsClampTheirIndex)
{
    // Index 9 is out of range and lands in slot 0, which is also what index -1 reads. Indexes 3
    // and 7 are kept, and a write without an index goes to slot 0.
    Write("background_x", 12.25, 9);
    EXPECT_EQ(liveRoom.backgrounds[0]->x, 12.25f);
    EXPECT_EQ(Read("background_x", -1), 12.25);
    Write("background_visible", 1, 3);
    EXPECT_TRUE(liveRoom.backgrounds[3]->visible);
    Write("view_visible", 1);
    EXPECT_TRUE(liveRoom.views[0]->visible);
    Write("view_xport", 10.5, 7);
    EXPECT_EQ(liveRoom.views[7]->portX, 10);
    Write("background_colour", 255);
    EXPECT_EQ(Read("background_color"), 255);
    Write("room_width", 800.5);
    EXPECT_EQ(Read("room_width"), 800);
    // A half rounds to the even 0, so the flag stays off.
    Write("background_showcolour", 0.5);
    EXPECT_EQ(Read("background_showcolor"), 0);
}

TEST_F(BuiltinVariableTest, RoomSpeedRoundsBeforeItsTest)
{
    g_RuntimeErrors = RuntimeErrorState();
    // The test uses the rounded value but the truncated one is stored. 0.5 rounds to the even 0
    // and is refused, whereas 0.7 rounds to 1, passes, and is stored as 0. For a refused input the
    // stored column is the 30 set before the write.
    const struct {
        double input;
        bool accepted;
        double stored;
    } cases[] = {{0.4, false, 30}, {0.5, false, 30}, {0.7, true, 0}, {30.9, true, 30}, {-3, false, 30}};
    for (const auto& c : cases) {
        // Both are reset for each case, so a speed of 30 shows that a refused write changed
        // nothing, and an error text found afterwards belongs to this case.
        liveRoom.speed = 30;
        g_RuntimeErrors.lastErrorText = RefString_Drop(g_RuntimeErrors.lastErrorText);
        EXPECT_EQ(Write("room_speed", c.input), c.accepted) << c.input;
        EXPECT_EQ(liveRoom.speed, c.stored) << c.input;
        if (!c.accepted) {
            ASSERT_NE(g_RuntimeErrors.lastErrorText, nullptr) << c.input;
            EXPECT_NE(std::string(g_RuntimeErrors.lastErrorText->text).find("Trying to set the room speed to a value <= 0."),
                      std::string::npos);
        }
    }
    EXPECT_FALSE(g_RuntimeErrors.endingByError); // not fatal
}

TEST_F(BuiltinVariableTest, InputSettersAcceptTheirRangesOnly)
{
    // Static so that the recording functions can reach them without a capture, and cleared because
    // statics outlive a single run of the test.
    static std::vector<int> keys, buttons;
    keys.clear();
    buttons.clear();
    g_BuiltinVariableServices.setKey = [](int32_t k) { keys.push_back(k); };
    g_BuiltinVariableServices.setMouseButton = [](int32_t b) { buttons.push_back(b); };
    // One UTF-16 unit that needs three bytes in UTF-8: 0x20AC splits into the bit groups 0010,
    // 000010 and 101100, giving E2 82 AC.
    g_BuiltinVariableServices.getLastChar = [] { return uint16_t(0x20AC); };
    // 300 and -1 are outside the key range and never reach setKey; 255 is still accepted. For the
    // mouse, 0 and 4 are dropped and 2 passes.
    for (double v : {300.0, -1.0, 65.0, 255.0})
        Write("keyboard_key", v);
    for (double v : {0.0, 4.0, 2.0})
        Write("mouse_button", v);
    EXPECT_EQ(keys, (std::vector<int>{65, 255}));
    EXPECT_EQ(buttons, (std::vector<int>{2}));
    RValue out{};
    ASSERT_TRUE(Variable_Get(instance, Id("keyboard_lastchar"), VARIABLE_NO_INDEX, &out));
    EXPECT_STREQ(RValue_GetStringText(&out), "\xE2\x82\xAC");
    RValue_Free(&out);
}

// Counts the runs of the no-more-lives and no-more-health events.
int s_eventRuns = 0;
RValue* CountRun(CInstance*, CInstance*, RValue* result, int, RValue**)
{
    ++s_eventRuns;
    return result;
}
const CompiledFunctionEntry kCountRun = {"count_run", CountRun};

// Gives the object an event whose code has a compiled function and no bytecode, so running it
// calls CountRun. The event is allocated with new because the object's event table keeps the
// pointer after this function returns.
void GiveEvent(CObjectDef* def, int kind, int subtype)
{
    auto* event = new CEvent();
    event->code = new CCode(-1, false);
    event->code->compiledFunction = &kCountRun;
    event->code->bytecode = nullptr;
    event->codeText = g_EmptyText;
    def->events[kind].Set(subtype, event);
}

TEST_F(BuiltinVariableTest, LivesAndHealthRunTheirEventsWhenTheyRunOut)
{
    CObjectDef* def = Object_Get(instance->objectIndex);
    GiveEvent(def, ev_other, 9);
    GiveEvent(def, ev_other, 6);
    // Together with the instance from SetUp this makes two active instances and a deactivated one.
    // The expected 2 runs are thus one for each active instance, with the deactivated one left
    // out.
    Make(instance->objectIndex);
    Make(instance->objectIndex)->deactivated = 1;
    // The events run only when the value goes from above 0 to 0 or below, so 0 to -5 runs nothing.
    // Lives are rounded first: 3 to 0.4 becomes 0 and counts as running out. Health keeps its
    // fraction, so 1 to 0.5 does not.
    const struct {
        const char* name;
        double from, to;
        int runs;
    } cases[] = {{"lives", 1, 0, 2},     {"lives", 0, -5, 0},    {"lives", -1, 0, 0}, {"lives", 3, 0.4, 2},
                 {"health", 0.5, 0, 2}, {"health", 0, -1, 0}, {"health", 1, 0.5, 0}};
    for (const auto& c : cases) {
        Write(c.name, c.from);
        // Cleared after the starting value is written, so that only the second write is counted.
        s_eventRuns = 0;
        Write(c.name, c.to);
        EXPECT_EQ(s_eventRuns, c.runs) << c.name << " " << c.from << " -> " << c.to;
    }
    EXPECT_EQ(Read("lives"), 0);
    EXPECT_EQ(Read("health"), 0.5);
}

TEST_F(BuiltinVariableTest, GlobalStateVariables)
{
    // The write is accepted, yet the value is replaced by 0 and a message goes to the debug
    // console.
    EXPECT_TRUE(Write("transition_kind", 5));
    EXPECT_EQ(Read("transition_kind"), 0);
    EXPECT_NE(debug.text.find("BUG: Room transitions don't function well - setting to 0"), std::string::npos);
    EXPECT_EQ(Read("transition_steps"), 0);
    Write("score", 10.5);
    EXPECT_EQ(Read("score"), 10);
    EXPECT_EQ(Read("instance_count"), 1);
    // Index 0 is the only instance here; an index on either side of the list gives -4 instead of
    // being clamped.
    EXPECT_EQ(Read("instance_id", 0), instance->id);
    EXPECT_EQ(Read("instance_id", -1), -4);
    EXPECT_EQ(Read("instance_id", 1), -4);
    EXPECT_FALSE(Write("fps", 3));

    RValue out{};
    ASSERT_TRUE(Variable_Get(instance, Id("font_texture_page_size"), VARIABLE_NO_INDEX, &out));
    EXPECT_EQ(RValue_Kind(&out), KIND_INT64);
    Write("font_texture_page_size", 2048);
    ASSERT_TRUE(Variable_Get(instance, Id("font_texture_page_size"), VARIABLE_NO_INDEX, &out));
    EXPECT_EQ(out.v64, 2048);

    RValue caption;
    RValue_SetString(&caption, "Points: ");
    EXPECT_TRUE(Variable_Set(instance, Id("caption_score"), VARIABLE_NO_INDEX, &caption));
    // One reference belongs to the local value and one to the global caption. Freeing the local
    // value therefore leaves the caption readable below.
    EXPECT_EQ(caption.pRefString->refCount, 2);
    RValue_Free(&caption);
    out.kind = KIND_UNSET;
    ASSERT_TRUE(Variable_Get(instance, Id("caption_score"), VARIABLE_NO_INDEX, &out));
    EXPECT_STREQ(RValue_GetStringText(&out), "Points: ");
    RValue_Free(&out);
    RValue number;
    RValue_SetReal(&number, 3);
    // A caption takes strings only, so a number is refused.
    EXPECT_FALSE(Variable_Set(instance, Id("caption_score"), VARIABLE_NO_INDEX, &number));
    // The global still holds its reference, which would otherwise outlast this test.
    g_BuiltinGlobals.captionScore = RefString_Drop(g_BuiltinGlobals.captionScore);

    // On from 0.5 upwards, unlike timeline_loop, where 0.5 rounds to 0.
    Write("error_occurred", 0.5);
    EXPECT_EQ(Read("error_occurred"), 1);
    Write("error_occurred", 0.4);
    EXPECT_EQ(Read("error_occurred"), 0);

    ASSERT_TRUE(Variable_Get(instance, Id("pointer_invalid"), VARIABLE_NO_INDEX, &out));
    EXPECT_EQ(RValue_Kind(&out), KIND_PTR);
    EXPECT_EQ(out.ptr, reinterpret_cast<void*>(~uintptr_t(0)));
    ASSERT_TRUE(Variable_Get(instance, Id("undefined"), VARIABLE_NO_INDEX, &out));
    EXPECT_EQ(RValue_Kind(&out), KIND_UNDEFINED);
    EXPECT_EQ(Read("os_type"), 0);
    EXPECT_EQ(Read("os_browser"), -1);
}

TEST_F(BuiltinVariableTest, WorkingDirectoryIsSetOnce)
{
    // The file name is cut off and the final slash kept. The second call changes nothing, so both
    // the directory and the printed line show the first path.
    LoadSave_SetWorkingDirectory("/games/garden/data.win");
    LoadSave_SetWorkingDirectory("/elsewhere/data.win");
    EXPECT_STREQ(LoadSave_WorkingDirectory(), "/games/garden/");
    EXPECT_NE(silent.text.find("####!!!!$$$$$$ pwd - /games/garden/\n"), std::string::npos);
    EXPECT_NE(silent.text.find(std::string(73, '#') + "\n"), std::string::npos);
}

} // namespace
