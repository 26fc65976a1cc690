#pragma once
// One frame of the main loop: the wait for the frame's time slot, the
// frames-per-second count, one game step (DoAStep) and the pending room change.
#include <cstdint>

#include "Files/Base/RunState.h"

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
// The interpreter's pump (every 4,096 branches): the message pump, then, when
// the run is ending (a quit request, the window closed), every running
// interpreter frame is stopped, so that a busy script's event returns.
void Runner_PumpInterpreter();

// Observes the stages of DoAStep by name as they begin (tests, debugger).
using StepStageObserver = void (*)(const char* stage);
void Runner_SetStepStageObserver(StepStageObserver observer);
