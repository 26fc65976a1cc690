#pragma once
// One frame of the main loop: the wait for the frame's time slot, the
// frames-per-second count, one game step (DoAStep) and the pending room change.
#include <cstdint>
#include <vector>

class CInstance;

// Codes of the pending room change; 0 or more go to that room.
enum : int32_t {
    ROOM_CHANGE_NONE = -1,
    ROOM_CHANGE_END_GAME = -100,
    ROOM_CHANGE_RESTART = -200,
    ROOM_CHANGE_LOAD_GAME = -300,
    ROOM_CHANGE_ABORT = -400,
};

struct RunState {
    uint8_t running = 0;           // 1 while the game runs
    uint8_t quit = 0;              // set with running 0 when a Quit event arrives
    uint8_t drawSwitch = 1;        // 0: no draw stage and no present
    uint8_t debuggerWait = 0;      // set: frames run no step
    uint8_t freezeWhenInactive = 0;
    uint8_t resizeEventPending = 0;
    uint8_t frameWait = 1;         // 0: frames do not wait
    uint8_t firstDrawPingSent = 0;
    int32_t targetSpeed = 60;
    uint64_t frameReferenceTime = 0;
    uint64_t frameStartTime = 0;
    uint64_t waitTime = 0;
    int32_t fps = 0;
    int32_t frameCounter = 0;
    uint64_t secondStart = 0;
    int32_t stepCounter = 0;
    uint64_t stepTime = 0;
    uint64_t previousStepStart = 0;
};

extern RunState g_RunState;
extern int32_t Run_PendingRoom;
// The three pending lists, emptied (not freed) after they are applied.
extern std::vector<CInstance*> g_PendingObjectChanges;
extern std::vector<CInstance*> g_PendingDepthChanges;
extern std::vector<CInstance*> g_PendingActivationChanges;

// One frame; returns the target frames per second.
int64_t Runner_Frame();
// The wait of a frame: 1000000 / speed - elapsed, at least 0, at most one second.
uint64_t Runner_ComputeWait(int32_t speed, int64_t elapsedMicroseconds);
void DoAStep();
void UpdateActiveLists();
void Run_ApplyObjectChanges();
void Run_ApplyDepthChanges();
void Run_ResetLists();
void Run_EnterMainLoop();
// The banner of the main loop, once quit requests no longer end the process at
// once (a request from then on ends the run through the loop's own shutdown).
void Run_AnnounceMainLoop();
void Game_LoadQueued();
bool HandleInstanceMovement(bool anyInstanceOnPath);
// The message pump; only the main thread pumps.
void Platform_ProcessMessages();
// The interpreter's pump (every 4,096 branches): the message pump, then, when
// the run is ending (a quit request, the window closed), every running
// interpreter frame is stopped, so that a busy script's event returns.
void Runner_PumpInterpreter();

// Observes the stages of DoAStep by name as they begin (tests, debugger).
using StepStageObserver = void (*)(const char* stage);
void Runner_SetStepStageObserver(StepStageObserver observer);
