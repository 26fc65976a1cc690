// Saved games and physics rooms: a save in a room with a world reports that it
// is unavailable (fatal: the game ends) and writes the state all the same; a
// later run that loads it gets the instances back where the bodies had put
// them, while bodies, joints and particles are no part of the saved state.
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Physics/PhysicsWorld_Internal.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_SaveLoad.h"
#include "Files/Run/Run_SaveStream.h"
#include "Files/Runner/FrameLoop.h"
#include "support/BuiltinCall.h"
#include "support/BuiltinHarness.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using harness::Num;
using vlpack::EventFunctionName;

TEST(PhysicsSaveLoad, ASaveInAPhysicsRoomIsRefusedLoudlyAndItsStateStillWritten)
{
    vlpack::GameDescription game;
    game.objects = {MakeObject("obj_box", {{0, 0}})};
    game.rooms = {MakeRoom("room0", {Placed(0, 100001, 100, 50)})};
    game.rooms[0].physicsWorld = true;
    game.rooms[0].gravityX = 0;
    game.rooms[0].gravityY = 10;
    game.rooms[0].pixelsToMetres = 0.1f;
    std::vector<uint8_t> saved;
    float savedX = 0, savedY = 0, savedAngle = 0;
    {
        GameHarness harness;
        harness.On(EventFunctionName("obj_box", 0, 0), [](CInstance* self, CInstance*, RValue*, int, RValue**) {
            const double f = Builtin_CallNumbers("physics_fixture_create", {}).val;
            Builtin_CallNumbers("physics_fixture_set_box_shape", {f, 10, 10});
            Builtin_CallNumbers("physics_fixture_set_density", {f, 1});
            Builtin_Call("physics_fixture_bind", {Num(f), Num(-1)}, self);
        });
        ASSERT_TRUE(harness.Load(game)) << harness.Error();
        harness.Start();
        CInstance* box = Instance_FindById(100001);
        ASSERT_NE(PhysicsObject_Of(box), nullptr);
        PhysicsObject_Of(box)->SetAngularVelocity(90);
        harness.RunFrames(20);
        savedX = box->x;
        savedY = box->y;
        savedAngle = box->imageAngle;
        EXPECT_GT(savedY, 55) << "it has fallen";
        CGameStateStream stream(4096);
        Game_SaveState(&stream);
        saved.assign(stream.Data(), stream.Data() + stream.Length());
        ASSERT_NE(g_RuntimeErrors.lastErrorText, nullptr);
        EXPECT_NE(std::string(g_RuntimeErrors.lastErrorText->text).find(
                      "ERROR: game_save unavailable for rooms using physics"),
                  std::string::npos);
        EXPECT_TRUE(g_RuntimeErrors.endingByError) << "the report is fatal";
        harness.End();
    }
    g_RuntimeErrors.endingByError = false;
    Run_PendingRoom = ROOM_CHANGE_NONE;
    ASSERT_GT(saved.size(), 100u);

    // A later run loads it.
    GameHarness harness;
    ASSERT_TRUE(harness.Load(game)) << harness.Error();
    harness.Start();
    ASSERT_TRUE(Game_LoadBytes(saved.data(), saved.size()));
    harness.RunFrames(1);
    CInstance* box = Instance_FindById(100001);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->x, savedX);
    EXPECT_EQ(box->y, savedY);
    EXPECT_EQ(box->imageAngle, savedAngle);
    EXPECT_EQ(PhysicsObject_Of(box), nullptr) << "no body in the saved state";
    EXPECT_EQ(Physics_CurrentWorld(), nullptr);
    harness.RunFrames(3);
    EXPECT_EQ(box->y, savedY);
    harness.End();
}

} // namespace
