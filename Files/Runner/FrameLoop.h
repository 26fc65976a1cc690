#pragma once
// One frame of the main loop: the wait for the frame's time slot, the
// frames-per-second count, one game step (DoAStep) and the pending room change.
//
// Runner_Frame: clock read, target speed (room speed, at least 1; 60 without a room; the frame
// clock in new-format games), wait (Runner_ComputeWait, Timing_Wait: a coarse sleep of all but the
// sleep margin, then clock polling while pumping messages), fps count, SoundTick, the display-
// change countdown (g_MainWindow.displayChangeCountdown: above 1 re-applies the requested window
// size, 1 resets the device), Start_Frame (a lost device is reset, the scene begins), DoAStep,
// End_Frame (flush, end scene, vertical-blank pacing of the alternate sync method, present; the
// window is shown at the first present), then the pending room change (Run_PendingRoom: -100/-400
// end, -200 restart with the C seed 2101988, -300 load, >= 0 room).
//
// DoAStep runs its stages in order (garbage collection, render-state re-send, queued load, input,
// freeze test, resize event, previous positions and image advance, layers, Begin Step, network,
// timelines, alarms, keyboard, joystick, mouse, Step, motion, other, async, collisions, End Step,
// particles, draw, usage ping, scroll). After each event stage UpdateActiveLists applies the
// pending activation, object and depth lists and the step ends when a room change is pending.
// Tests watch the stages with Runner_SetStepStageObserver.
//
// Events reach instances only through PerformEvent/PerformEventGuarded; dispatch stages walk the
// per-event object lists and each object's instances oldest first, skipping instances created
// after the dispatch began (the dispatch serial).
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
