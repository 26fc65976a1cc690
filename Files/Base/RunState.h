#pragma once
// The state of the running game that every floor reads: whether it runs, the
// frame loop's switches and counters, and the pending room change. The frame
// loop (Files/Runner/FrameLoop.h) drives it.
//
// CRC-32 (zlib's register; inputs under 64 bytes in eight-byte table steps; a map key's eight
// bytes by two carry-less multiplies where the processor has them, chosen at start-up).
//
// Random numbers (Random_Reset at every game start, so a game started again, or restarted, is not
// steered by the one before).
#include <cstdint>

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
    uint64_t roomDraws = 0;   // room draws begun since the start (never reset): a draw's number
    uint8_t drawingRoom = 0;  // 1 while the room is drawn
    uint64_t stepTime = 0;
    uint64_t previousStepStart = 0;
};

extern RunState g_RunState;
extern int32_t Run_PendingRoom;
// This pass of the runner was started by a game change (a relaunch).
extern bool g_LaunchedByChange;

// Ends the process with the code (-1 becomes 255), standard output flushed.
[[noreturn]] void Runner_Exit(int code);
// Ends the process on a failure the run cannot go on from, releasing what the
// run acquired (Runner_ExitReleasing, which the runner connects at start-up;
// until then the process ends as Runner_Exit ends it).
struct RunHooks {
    void (*exitReleasing)(int code) = nullptr;
};
extern RunHooks g_RunHooks;
[[noreturn]] void Run_ExitReleasing(int code);

// The pending room change to the end of the game, or to its restart (the
// frame loop acts on it after the step). EndGame is the runner's name for the
// first.
void Command_GameEnd();
void Command_GameRestart();
void EndGame();
