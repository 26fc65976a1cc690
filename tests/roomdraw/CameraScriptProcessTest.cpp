// The real runner draws a view whose camera's begin script destroys that
// camera and makes another (which may take the freed camera's memory): the
// destroyed camera is not applied after its script, so the Draw Begin event
// sees the view matrix of the window-space set-up that the pre-draw event
// saw, not the freed camera's or the new one's. The sanitizer build of the
// runner sees any read of the freed camera.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Assembler.h"
#include "support/GameBuilders.h"
#include "support/GameProcess.h"
#include "support/ScriptCode.h"

namespace {

using script::Call;
using script::Do;
using script::Global;
using script::Number;
using script::Store;
using vlpack::EventFunctionName;

constexpr int kStep = 3, kDraw = 8, kPreDraw = 76, kDrawBegin = 72;

// Prints the x and y translation of the view matrix (elements 12 and 13).
std::string PrintViewTranslation(int slot)
{
    const std::string print = "call.i show_debug_message 1\npopz.v\n";
    return Store(slot, Call("matrix_get", {Number(0)})) + "pushi 12\npush.v global " + script::GlobalId(slot) +
           " []\n" + print + "pushi 13\npush.v global " + script::GlobalId(slot) + " []\n" + print;
}

TEST(CameraScriptProcess, ACameraDestroyedByItsBeginScriptIsNotApplied)
{
    vlpack::GameDescription game;
    game.header.majorVersion = 2;
    game.objects = {MakeObject("obj", {{0, 0}, {kStep, 0}, {kDraw, kPreDraw}, {kDraw, kDrawBegin}})};
    vlpack::Room room = MakeRoom("room", {Placed(0, 100001)});
    room.flags = 1; // views enabled
    room.views[0].visible = true;
    game.rooms = {room};
    game.bytecode.localCount = 1;
    game.bytecode.globalCount = 3;
    for (int i = 0; i < 3; ++i) game.bytecode.variables.push_back({"g" + std::to_string(i), -5, i, {}});
    const std::string viewCamera = Call("view_get_camera", {Number(0)});
    game.scripts.push_back({"scr_begin"});
    vlpack::Assemble(game, vlpack::ScriptFunctionName("scr_begin"),
                     Do("camera_destroy", {viewCamera}) +
                         Store(0, Call("camera_create_view", {Number(1000), Number(1000), Number(64), Number(48)})) +
                         "exit.i");
    // The view's camera, far from the window's view, with the begin script.
    const std::string farCamera = Call("camera_create_view", {Number(2000), Number(3000), Number(640), Number(480)});
    vlpack::Assemble(game, EventFunctionName("obj", 0, 0),
                     Store(1, Number(0)) + Do("view_set_camera", {Number(0), farCamera}) +
                         Do("camera_set_begin_script", {viewCamera, Number(0)}) + "exit.i");
    // The first frame prints the pre-draw's view, then the view's; the second step ends the game.
    const std::string firstFrame = Global(1) + Number(0) + "set.v.v eq\nbf done\n";
    vlpack::Assemble(game, EventFunctionName("obj", kDraw, kPreDraw),
                     firstFrame + PrintViewTranslation(2) + "done:\nexit.i");
    vlpack::Assemble(game, EventFunctionName("obj", kDraw, kDrawBegin),
                     firstFrame + PrintViewTranslation(2) + "done:\n" + Store(1, Number(1)) + "exit.i");
    vlpack::Assemble(game, EventFunctionName("obj", kStep, 0),
                     Global(1) + Number(1) + "set.v.v eq\nbf done\n" + Do("game_end") + "done:\nexit.i");

    std::string log;
    const ProcessResult result = RunGameHeadless("camerascript", game, &log);
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output << log;
    std::istringstream lines(log);
    std::vector<std::string> printed;
    for (std::string line; std::getline(lines, line);) printed.push_back(line);
    ASSERT_EQ(printed.size(), 4u) << log;
    // The window's centre (640 x 480) is the eye of both views.
    EXPECT_EQ(printed[0], "-320") << log;
    EXPECT_EQ(printed[1], "-240") << log;
    EXPECT_EQ(printed[2], printed[0]) << log;
    EXPECT_EQ(printed[3], printed[1]) << log;
}

} // namespace
