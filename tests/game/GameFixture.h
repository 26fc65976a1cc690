#pragma once
// The shared fixture of the game's tests: the game's own container and link
// record read in process through the real registration (every built-in group,
// the variable and built-in records bound by name), a camera instance and a
// calling instance, and runtime errors captured: a script error throws
// ScriptStopped, as the error stops the game, after its message is kept.
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Object/Instance_Class.h"
#include "game/Game_Runtime.h"
#include "support/GameHarness.h"

// Thrown when game code raises a runtime error: the game would stop there.
struct ScriptStopped {};

class GameFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The camera's rotation (degrees), zoom, foreshortening, height and view size.
    void SetCamera(double rotation, double zoom, double yscale, double zscale, double z = 0, double width = 800,
                   double height = 600);
    // The caller's `camera`: the first o_camera instance.
    void FindCamera();
    // The world instance's body lists, shadow stores and the values its step
    // and game end read, as its Create leaves them (the room's world does not
    // run its Create in tests: the fixture's instances take the room's ids).
    static void ClearWorldLists(CInstance* world);
    // The game's room started and running with its own world, camera, editor and
    // intro, as the character, construction and prop tests use it: the world's
    // lists as its Create leaves them, the sheep pen far away, the world's music
    // step quiet, the camera as its Create leaves it (the neighbour computer-driven,
    // no menu open). EndRunningRoom ends it.
    void StartRunningRoom();
    void EndRunningRoom();
    // The game's room started with its own world and camera, as the body, craft,
    // plant and toy tests use it: the world's lists as its Create leaves them,
    // both cameras (the fixture's and the room's, then `camera`) as their Create
    // leaves them, the world's music step quiet (its camera the room's) and the
    // room's intro as its Create leaves it.
    void StartRoom();
    // The room's camera as its Create would leave it, turned by the rotation, the
    // neighbour computer-driven or not, in no arena and with no menu open.
    void ReadyRoomCamera(double rotation, bool neighbourComputerDriven);
    // Clears the room's placed layout away (all but the world, the editor and the camera).
    void ClearLayout();
    // In the started room: `camera` the room's, ready as ReadyRoomCamera(0, ...)
    // leaves it, `world` the room's, and the layout cleared away unless kept.
    void TakeRoom(bool neighbourComputerDriven, bool clearLayout = true);

    // Makes an instance with instance_create as the game makes it, by the caller
    // (by the room's world where the fixture has no instances of its own); a
    // runtime error fails the test.
    CInstance* Create(int object, double x = 0, double y = 0);
    void Destroy(CInstance* i);
    // Gives the tree a test's own crown in place of the one its Create made,
    // which is destroyed: left behind, that crown would outlive a felled tree
    // and draw leaves whose colours it reads from the tree that is gone.
    void ReplaceCrown(CInstance* tree, CInstance* crown);
    static GValue Id(CInstance* i) { return GValue(double(i->id)); }
    static CInstance* Of(const GValue& id) { return Instance_FindById(id.Int32()); }
    static CInstance* Of(CInstance* i, GameVariable v) { return Of(GameCode_Get(i, v)); }
    static void Put(CInstance* i, GameVariable v, double value) { GameCode_Set(i, v, GValue(value)); }
    static void Put(CInstance* i, GameVariable v, int k, double value) { GameCode_Set(i, v, k, GValue(value)); }
    static double Get(CInstance* i, GameVariable v) { return GameCode_Get(i, v).Real(); }
    static double Get(CInstance* i, GameVariable v, int k) { return GameCode_Get(i, v, k).Real(); }
    static std::string Text(CInstance* i, GameVariable v);
    static double Pos(CInstance* i, GameBuiltinVariable v) { return GameCode_GetBuiltin(i, v).Real(); }
    static void Move(CInstance* i, double x, double y);
    static void Move(CInstance* i, double x, double y, double z);
    // Runs a compiled event or script with the instance as self and other; a
    // runtime error fails the test.
    void Event(CompiledFunction event, CInstance* self);
    template <class... A>
    GValue RunOn(CompiledFunction script, CInstance* self, A&&... arguments)
    {
        try {
            return GameCode_CallScript(script, self, self, std::forward<A>(arguments)...);
        } catch (const ScriptStopped&) {
            StoppedFailure();
        }
        return GValue();
    }
    // Runs frames of the game; a runtime error fails the test with its message.
    void Frames(int count);
    // Fails the test with the runtime error that stopped the game.
    void StoppedFailure();
    // Runs a compiled script with the caller as self and other.
    template <class... A>
    GValue Run(CompiledFunction script, A&&... arguments)
    {
        return GameCode_CallScript(script, caller, caller, std::forward<A>(arguments)...);
    }

    GameHarness harness;
    // False for tests that start the game's room: its instances are made by
    // the room and the game then (the fixture's own ids would shadow the room's).
    bool ownInstances = true;
    CInstance* camera = nullptr; // an o_camera at (400, 300)
    CInstance* caller = nullptr; // an obj_moveable at (0, 0)
    CInstance* world = nullptr;  // the room's world, once the room has started
    std::vector<std::string> errors;

private:
    void PrepareRunningCamera();
    // Who makes and destroys the tests' instances: the caller, else the room's world.
    CInstance* Maker() const { return caller != nullptr ? caller : world; }

    RuntimeErrorHandler m_previousHandler = nullptr;
    bool m_ownWindow = false;
    bool m_wasHeadless = false;
};

// The game's room started and running for the whole test (StartRunningRoom).
class RunningRoom : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        StartRunningRoom();
    }
    void TearDown() override
    {
        EndRunningRoom();
        GameFixture::TearDown();
    }
};
