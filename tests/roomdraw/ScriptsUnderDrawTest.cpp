// What room drawing holds while scripts run, in bytecode games of the new
// format: layer begin scripts and draw events that destroy their layer or
// move their instances to other layers. The walk finds each layer and element
// again after each script: nothing freed is read and whatever remains is
// drawn in the same frame.
#include <string>
#include <vector>

#include "Assembler.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Room/Layer_Main.h"
#include "Files/Room/Room_Class.h"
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

constexpr int kDraw = 8;
constexpr int kPreDraw = 76, kGui = 64;

class ScriptsUnderDrawTest : public RoomGameTest {
protected:
    // A new-format game of one room whose objects are given; the globals are
    // set to 0 by the first instance's Create, before the code given.
    vlpack::GameDescription Game(std::vector<vlpack::Object> objects, int globals)
    {
        vlpack::GameDescription game;
        game.header.majorVersion = 2;
        game.objects = std::move(objects);
        game.rooms = {MakeRoom("room", {})};
        game.bytecode.localCount = 1;
        game.bytecode.globalCount = globals;
        for (int i = 0; i < globals; ++i) game.bytecode.variables.push_back({"g" + std::to_string(i), -5, i, {}});
        return game;
    }
    std::string ZeroGlobals(int globals)
    {
        std::string code;
        for (int i = 0; i < globals; ++i) code += Store(i, Number(0));
        return code;
    }
    void Run(const vlpack::GameDescription& game, int frames)
    {
        ASSERT_TRUE(harness.LoadBytecode(game)) << harness.Error();
        AppSurface_Init(640, 480);
        harness.Start();
        harness.RunFrames(frames);
    }
};

// Objects: 0 the controller (sets the globals and the layer script), 1 a
// counter of its Draw, pre-draw and Draw GUI events (globals 0, 1, 2), 2 an
// instance whose Draw event destroys the layer it is on. Layers: "top"
// (depth 100, drawn first) with the destroyer, "main" (depth 0) with the
// counter and the controller. Global 3 counts the top layer's begin script;
// at the run in global 4 it destroys its layer.
class LayerScriptsTest : public ScriptsUnderDrawTest {
protected:
    vlpack::GameDescription LayerGame(int destroyAtRun)
    {
        vlpack::GameDescription game =
            Game({MakeObject("control", {{0, 0}}), MakeObject("counter", {{kDraw, 0}, {kDraw, kPreDraw}, {kDraw, kGui}}),
                  MakeObject("destroyer", {{kDraw, 0}})},
                 5);
        game.rooms[0].instances = {Placed(0, 100001), Placed(1, 100002), Placed(2, 100003)};
        vlpack::RoomLayer top, main;
        top.name = "top", top.id = 1, top.type = 2, top.depth = 100, top.instances = {100003};
        main.name = "main", main.id = 2, main.type = 2, main.depth = 0, main.instances = {100001, 100002};
        game.rooms[0].layers = {top, main};
        game.scripts.push_back({"scr_top_begin"});
        vlpack::Assemble(game, vlpack::ScriptFunctionName("scr_top_begin"),
                         script::Count(3) + Global(3) + Global(4) + "set.v.v eq\nbf done\n" + Do("layer_destroy", {Number(1)}) +
                             "done:\nexit.i");
        vlpack::Assemble(game, EventFunctionName("control", 0, 0),
                         ZeroGlobals(5) + Store(4, Number(destroyAtRun)) +
                             Do("layer_script_begin", {Number(1), Number(0)}) + "exit.i");
        vlpack::Assemble(game, EventFunctionName("counter", kDraw, 0), script::Count(0) + "exit.i");
        vlpack::Assemble(game, EventFunctionName("counter", kDraw, kPreDraw), script::Count(1) + "exit.i");
        vlpack::Assemble(game, EventFunctionName("counter", kDraw, kGui), script::Count(2) + "exit.i");
        return game;
    }
};

// The top layer is destroyed while its draw event or its drawing walks it:
// by its begin script in the pre-draw event (run 1) or in the Draw pass
// (run 3: after the pre-draw and Draw Begin passes), or by an instance's Draw
// event. The main layer is still drawn in that frame and every later one.
TEST_F(LayerScriptsTest, ALayerDestroyedWhileItIsWalkedLeavesTheOthersDrawn)
{
    struct Case {
        const char* name;
        int destroyAtRun;
        bool destroyerDestroys;
    } cases[] = {{"its begin script in the pre-draw event", 1, false},
                 {"its begin script in the Draw pass", 3, false},
                 {"an instance's Draw event", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vlpack::GameDescription game = LayerGame(c.destroyAtRun);
        vlpack::Assemble(game, EventFunctionName("destroyer", kDraw, 0),
                         (c.destroyerDestroys ? Do("layer_destroy", {Number(1)}) : std::string()) + "exit.i");
        Run(game, 1);
        EXPECT_EQ(GlobalNumber(1), 1) << "pre-draw events";
        EXPECT_EQ(GlobalNumber(0), 1) << "Draw events";
        EXPECT_EQ(GlobalNumber(2), 1) << "Draw GUI events";
        harness.RunFrames(2);
        EXPECT_EQ(GlobalNumber(0), 3);
        EXPECT_EQ(GlobalNumber(2), 3);
        EXPECT_EQ(Layer_FindByID(Room_Current(), 1), nullptr);
        harness.Unload();
    }
}

// Three instances of one layer leave it from their own event, or move within
// it: a depth set moves an instance to a dynamic layer of that depth, a
// deactivation moves its element to the layer's end. The others are still
// visited in that frame; the movers are drawn once a frame from then on (the
// deactivated ones no more).
TEST_F(ScriptsUnderDrawTest, InstancesLeavingOrMovingOnTheirLayerFromTheirOwnEventDoNotEndTheWalk)
{
    const int depth = Variable_FindBuiltin("depth"), id = Variable_FindBuiltin("id");
    ASSERT_GE(depth, 0);
    ASSERT_GE(id, 0);
    const struct {
        const char* name;
        std::string code;
        int laterFrames;
    } moves[] = {{"a depth set", "pushi -10\nconv.i.v\npop.v.v self " + std::to_string(depth) + "\n", 3},
                 {"a deactivation", Do("instance_deactivate_object", {"push.v self " + std::to_string(id) + "\n"}), 0}};
    for (const auto& move : moves)
        for (int subtype : {0, kGui}) {
            SCOPED_TRACE(std::string(move.name) + (subtype == 0 ? " in Draw" : " in Draw GUI"));
            vlpack::GameDescription game = Game({MakeObject("mover", {{0, 0}, {kDraw, subtype}})}, 1);
            game.rooms[0].instances = {Placed(0, 100001), Placed(0, 100002), Placed(0, 100003)};
            vlpack::RoomLayer main;
            main.name = "main", main.id = 1, main.type = 2, main.depth = 0, main.instances = {100001, 100002, 100003};
            game.rooms[0].layers = {main};
            vlpack::Assemble(game, EventFunctionName("mover", 0, 0), ZeroGlobals(1) + "exit.i");
            vlpack::Assemble(game, EventFunctionName("mover", kDraw, subtype), script::Count(0) + move.code + "exit.i");
            Run(game, 1);
            EXPECT_EQ(GlobalNumber(0), 3);
            harness.RunFrames(2);
            EXPECT_EQ(GlobalNumber(0), 3 + 2 * move.laterFrames);
            harness.Unload();
        }
}

} // namespace
