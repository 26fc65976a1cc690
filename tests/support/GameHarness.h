#pragma once
// Drives a game in-process without a person: packs a game description with the
// container writer, binds its compiled functions to native test functions by
// name, runs both container passes and the start-up preparation, and gives
// access to instances and steps.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Files/Code/Code_Execute.h"
#include "Files/Code/Code_Value.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Run/GameLink.h"
#include "GameDescription.h"
#include "support/NativeFunctions.h"

class GameHarness {
public:
    GameHarness();
    ~GameHarness();
    GameHarness(const GameHarness&) = delete;
    GameHarness& operator=(const GameHarness&) = delete;

    // The native body of a compiled function ("vls_Object_obj_a_Step_0", ...).
    // Every compiled function pushes its call-stack frame and records its call.
    void On(const std::string& functionName, NativeFunction body);
    // Packs the game, binds the functions and reads the container; false with
    // the reader's message in Error() when it is refused.
    bool Load(const vlpack::GameDescription& game);
    const std::string& Error() const { return m_error; }
    // Reads the container and binds the link record that a compiled game
    // fills (its own functions, variables and built-ins), as the runner does.
    bool LoadCompiledGame(void (*fillLink)(CompiledGameLink* link));
    // Reads a bytecode game as the runner reads a named game file: no link
    // record, its scripts and events run in the interpreter.
    bool LoadBytecode(const vlpack::GameDescription& game);

    // Instance variables the compiled game names (before Load).
    void DeclareInstanceVariables(const std::vector<std::string>& names);
    // Built-in functions the compiled game calls (before Load); Load binds them
    // by name as the runner does, and refuses the game when one is missing.
    void DeclareBuiltins(const std::vector<std::string>& names);
    // The bound table index of a declared built-in (after Load), or -1.
    int BuiltinIndex(const std::string& name) const;

    // Starts the game at its first room (Game_Start) and runs frames without
    // waiting: each frame is one step and its room change.
    void Start();
    void RunFrames(int count);
    // Runs frames, with real time passing between them (for worker threads),
    // until the condition holds; false when it does not within the time.
    bool RunFramesUntil(const std::function<bool()>& condition, double seconds = 5);
    // Ends the game (Game_End) when it still runs.
    void End();
    // Ends the game and frees everything the load made, as the harness's end
    // does; a game may then be loaded again.
    void Unload();

    // Instances in a room list that the harness keeps current (before any room runs).
    CInstance* CreateInstance(int objectIndex, float x = 0, float y = 0);
    // The first instance of the object in the current room's list, or null.
    CInstance* FirstInstanceOf(int objectIndex) const;
    // A variable of the instance by name (built-in or declared); false when unknown.
    bool Get(CInstance* instance, const std::string& name, RValue* out) const;
    double GetReal(CInstance* instance, const std::string& name) const;
    bool Set(CInstance* instance, const std::string& name, double value) const;
    // The calls of compiled functions, in order, as "function" or "function:id".
    std::vector<std::string>& calls;
    // Records "function:id" (true) or "function" (false) for every call.
    bool& recordIds;

private:
    // Both container passes over m_image with m_link (or, for a bytecode
    // game, without a link record), then the preparation.
    bool ReadContainer(bool withLink = true);

    NativeFunctionTable m_functions;
    std::vector<CompiledVariable> m_variableRecords;
    std::vector<std::string> m_variableNames;
    std::vector<CompiledVariable*> m_variables{nullptr};
    bool m_started = false;
    std::vector<std::string> m_builtinNames;
    std::vector<CompiledBuiltin> m_builtinRecords;
    std::vector<CompiledBuiltin*> m_builtins{nullptr};
    CompiledGameLink m_link;
    CallstackFrame* m_callstackHead = nullptr;
    std::vector<uint8_t> m_image;
    RoomInstances m_room;
    int32_t m_nextId = 100000;
    std::string m_error;
};
