// The scripts' surface stack and the device's render-target stack wherever
// the device's targets all go, in bytecode games run frame by frame: a target
// left set in a Step event, nested targets and a device reset (display_set_size)
// in a Draw event, a target and a message in full screen (leaving full screen
// resets the device). The report of the unbalanced frame stays; both stacks go
// down together, so the next frame draws the application surface and the GUI,
// and a later set and reset work.
#include <string>
#include <vector>

#include "Assembler.h"
#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics_API/TexturesM.h"
#include "RoomGameFixture.h"
#include "support/ScriptCode.h"

namespace {

using script::Call;
using script::Do;
using script::Global;
using script::GlobalNumber;
using script::Number;
using script::Store;
using vlpack::EventFunctionName;

constexpr int kStep = 3, kDraw = 8, kGui = 64;
// Globals: the step count, Draw GUI events, surfaces a, b and c, and the
// answers of later sets and resets.
enum Slot { kSteps, kGuis, kA, kB, kC, kFirst, kSecond, kLaterSet, kLaterReset, kSlots };
constexpr const char* kUnbalanced = "Unbalanced surface stack. You MUST use surface_reset_target() for each set.";

class SurfaceStackFrameTest : public RoomGameTest {
protected:
    void SetUp() override
    {
        RoomGameTest::SetUp();
        m_release = rel_csol;
        rel_csol = &release;
    }
    void TearDown() override
    {
        rel_csol = m_release;
        RoomGameTest::TearDown();
    }

    // Code that runs in the step whose number the step count holds.
    static std::string AtStep(int step, const std::string& code)
    {
        const std::string label = "after" + std::to_string(step);
        return Global(kSteps) + Number(step) + "set.v.v eq\nbf " + label + "\n" + code + label + ":\n";
    }

    // One instance: its Create makes surfaces a and b (and the code given),
    // each Step counts itself, its Draw GUI event counts itself; the Step
    // (or Draw) code given runs at its step; at step 5 a new surface c is
    // set and reset.
    void Run(const std::string& create, int event, const std::string& code, int frames)
    {
        vlpack::GameDescription game;
        game.objects = {MakeObject("obj", {{0, 0}, {kStep, 0}, {kDraw, 0}, {kDraw, kGui}})};
        game.rooms = {MakeRoom("room", {Placed(0, 100001)})};
        game.bytecode.localCount = 1;
        game.bytecode.globalCount = kSlots;
        for (int i = 0; i < kSlots; ++i) game.bytecode.variables.push_back({"g" + std::to_string(i), -5, i, {}});
        std::string zero;
        for (int i = 0; i < kSlots; ++i) zero += Store(i, Number(-1));
        const std::string surface = Call("surface_create", {Number(64), Number(32)});
        vlpack::Assemble(game, EventFunctionName("obj", 0, 0),
                         zero + Store(kSteps, Number(0)) + Store(kGuis, Number(0)) + Store(kA, surface) +
                             Store(kB, surface) + create + "exit.i");
        const std::string later =
            AtStep(5, Store(kC, surface) + Store(kLaterSet, Call("surface_set_target", {Global(kC)})) +
                          Store(kLaterReset, Call("surface_reset_target")));
        vlpack::Assemble(game, EventFunctionName("obj", kStep, 0),
                         script::Count(kSteps) + (event == kStep ? code : std::string()) + later + "exit.i");
        vlpack::Assemble(game, EventFunctionName("obj", kDraw, 0), (event == kDraw ? code : std::string()) + "exit.i");
        vlpack::Assemble(game, EventFunctionName("obj", kDraw, kGui), script::Count(kGuis) + "exit.i");
        ASSERT_TRUE(harness.LoadBytecode(game)) << harness.Error();
        AppSurface_Init(640, 480);
        harness.Start();
        harness.RunFrames(frames);
    }

    size_t Reports(const std::string& text) const
    {
        size_t count = 0;
        for (size_t at = release.text.find(text); at != std::string::npos; at = release.text.find(text, at + 1))
            ++count;
        return count;
    }
    // After the frames of the case: the stacks empty, the GUI drawn in every
    // frame but the ones named, a set and reset of a new surface answering 1.
    void ExpectTheFramesGoOn(int frames, int unbalancedFrames)
    {
        EXPECT_EQ(Surface_StackCount(), 0);
        EXPECT_EQ(GR_Surface_StackDepth(), 0);
        EXPECT_EQ(Reports(kUnbalanced), size_t(unbalancedFrames)) << release.text;
        EXPECT_EQ(Reports("Cannot free this surface"), 0u) << release.text;
        EXPECT_EQ(GlobalNumber(kGuis), frames - unbalancedFrames);
        EXPECT_EQ(GlobalNumber(kLaterSet), 1);
        EXPECT_EQ(GlobalNumber(kLaterReset), 1);
        EXPECT_TRUE(Surface_Exists(int(GlobalNumber(kC))));
        EXPECT_EQ(Surface_GetTarget(0), -1);
    }

    RecordingConsole release;

private:
    tagIConsole* m_release = nullptr;
};

// The frame of the Step's set reports the unbalanced stack and draws no GUI;
// the frame's end takes the target off, and every later frame draws.
TEST_F(SurfaceStackFrameTest, ATargetLeftSetInAStepSpoilsOnlyItsFrame)
{
    Run("", kStep, AtStep(2, Store(kFirst, Call("surface_set_target", {Global(kA)}))), 6);
    EXPECT_EQ(GlobalNumber(kFirst), 1);
    ExpectTheFramesGoOn(6, 1);
    EXPECT_TRUE(Surface_Exists(int(GlobalNumber(kA))));
}

// A device reset under two nested targets unwinds both before the surfaces
// are freed: the resets that follow have nothing to restore, the surfaces are
// gone, no texture stays saved, and the frames go on.
TEST_F(SurfaceStackFrameTest, NestedTargetsAndADisplayChangeInADrawEvent)
{
    const std::string code = AtStep(2, Do("surface_set_target", {Global(kA)}) + Do("surface_set_target", {Global(kB)}) +
                                           Do("display_set_size", {Number(640), Number(480)}) +
                                           Store(kFirst, Call("surface_reset_target")) +
                                           Store(kSecond, Call("surface_reset_target")));
    Run("", kDraw, code, 6);
    EXPECT_EQ(GlobalNumber(kFirst), 0);
    EXPECT_EQ(GlobalNumber(kSecond), 0);
    EXPECT_FALSE(Surface_Exists(int(GlobalNumber(kA))));
    EXPECT_FALSE(Surface_Exists(int(GlobalNumber(kB))));
    ExpectTheFramesGoOn(6, 0);
}

// A message box leaves full screen, which closes the frame and resets the
// device: the target set before it is unwound with the render targets. (The
// device reset that entered full screen freed the first surfaces.)
TEST_F(SurfaceStackFrameTest, ATargetAndAMessageInFullScreen)
{
    const std::string code = AtStep(3, Store(kA, Call("surface_create", {Number(64), Number(32)})) +
                                           Store(kFirst, Call("surface_set_target", {Global(kA)})) +
                                           Do("show_message", {script::Text("in full screen")}) +
                                           Store(kSecond, Call("surface_reset_target")));
    Run(Do("window_set_fullscreen", {Number(1)}), kDraw, code, 6);
    EXPECT_EQ(GlobalNumber(kFirst), 1);
    EXPECT_EQ(GlobalNumber(kSecond), 0);
    EXPECT_FALSE(g_D3D.fullScreen);
    ExpectTheFramesGoOn(6, 0);
}

} // namespace
