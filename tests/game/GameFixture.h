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
    // no menu open); the neighbours' waits over. EndRunningRoom undoes it.
    void StartRunningRoom();
    void EndRunningRoom();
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
    CInstance* world = nullptr;  // the room's world, once StartRunningRoom has run
    std::vector<std::string> errors;

private:
    void PrepareRunningCamera();

    RuntimeErrorHandler m_previousHandler = nullptr;
    bool m_ownWindow = false;
    bool m_wasHeadless = false;
};
