/*
 * Runs the game frame by frame: each frame waits for its time slot, performs one step of game
 * logic and drawing, then carries out a pending room change. Runner_Frame keeps the clock values
 * and counters in g_RunState and calls DoAStep, whose stages run in a fixed order. Changes to
 * instances are queued in pending lists and applied by UpdateActiveLists between stages.
 * Run_PendingRoom links the two levels: a stage that sets it cuts the step short, and Runner_Frame
 * acts on the value once the frame has ended. Run_EnterMainLoop sets the clock values the first
 * frame measures from.
 */
#include "Files/Runner/FrameLoop.h"

#include "Files/Base/Console.h"
#include "Files/Base/Thread.h"
#include "Files/Base/Timing.h"
#include "Files/Debug/Debug_Overlay.h"
#include "Files/Debug/Debug_OverlayText.h"
#include "Files/Debug/Debug_Profiler.h"
#include "Files/Debug/Debug_Tags.h"
#include "Files/Run/Run_FrameClock.h"
#include "Files/Runner/RunnerHooks.h"
#include "Files/Code/Code_Execute.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Event/Event_Class.h"
#include "Files/Event/Event_Dispatch.h"
#include "Files/Event/Event_Perform.h"
#include "Files/Option/Option_Main.h"
#include "Files/Run/GameData.h"
#include "Files/Motion/Motion_Instance.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Particle/Particle_System.h"
#include "Files/Run/Run_Collision.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_SaveLoad.h"
#include "Files/Base/Random.h"
#include "Files/Graphics/Graphics_RoomDraw.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/GPUState.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/IO/Gamepad_Class.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/Input_Events.h"
#include "Files/Function/Ombra_Functions.h"
#include "Files/Steam/Steam_Main.h"
#include "Files/Networking/Network.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Room/Layer_Main.h"
#include "Files/Sound/SoundHardware.h"
#include "Host/Window/HostWindow.h"
#include "Platform/MemoryManager.h"

#include <cstdlib>

namespace {
// Null until an observer is set, and Stage then does nothing.
StepStageObserver g_stageObserver = nullptr;

void Stage(const char* name)
{
    if (g_stageObserver)
        g_stageObserver(name);
}

// The glue after a stage: apply the pending lists; true when a room change is
// pending and the step must end.
bool StageEnds()
{
    // The lists are applied before the test, so queued changes take effect even when the step ends
    // here.
    UpdateActiveLists();
    return Run_PendingRoom != ROOM_CHANGE_NONE;
}

// The room speed as a usable divisor: 60 without a room, and 1 for a speed of 0 or less. With
// storeRaised the raised value is also written back to the room.
int32_t OldFormatSpeed(bool storeRaised)
{
    int speed = 0;
    if (!Room_CurrentSpeed(&speed))
        return 60;
    if (speed <= 0) {
        speed = 1;
        if (storeRaised)
            Room_SetCurrentSpeed(speed);
    }
    return speed;
}
} // namespace

void Runner_SetStepStageObserver(StepStageObserver observer) { g_stageObserver = observer; }

uint64_t Runner_ComputeWait(int32_t speed, int64_t elapsedMicroseconds)
{
    // At speed 60 with 5000 microseconds elapsed this is 16666.67 - 5000, returned as 11666. A
    // negative result must become 0 before the cast, since it does not fit the unsigned return
    // type.
    double wait = 1000000.0 / static_cast<double>(speed) - static_cast<double>(elapsedMicroseconds);
    if (wait < 0.0)
        wait = 0.0;
    if (static_cast<float>(wait) > 1000000.0f)
        wait = 1000000.0;
    return static_cast<uint64_t>(wait);
}

int64_t Runner_Frame()
{
    RunState& rs = g_RunState;
    g_Profiler.FrameBegin();
    MemoryTrace_NextFrame();
    rs.frameStartTime = Timing_GetMicroseconds();
    // The clock has gone back. Without this the elapsed time would be negative and lengthen the
    // wait, and the frame count would not be published until the clock caught up.
    if (rs.frameStartTime < rs.frameReferenceTime) {
        rs.frameReferenceTime = rs.frameStartTime;
        rs.secondStart = rs.frameStartTime;
    }

    const bool newFormat = g_GameHeader.newFormat;
    int32_t speed;
    if (newFormat) {
        g_FrameClock.Tick();
        double fps = g_FrameClock.GetFPS();
        // The 60 only stands in as the reported target speed; a frame clock without a rate gets no
        // wait at all below.
        speed = fps > 0.0 ? Real_ToInt32Trunc(fps) : 60;
    } else {
        speed = OldFormatSpeed(true);
    }
    rs.targetSpeed = speed;

    int64_t elapsed = static_cast<int64_t>(rs.frameStartTime - rs.frameReferenceTime);
    // The profiler's own time in the last frame does not count against the slot.
    if (g_ProfilerActive)
        elapsed -= g_Profiler.LastFrameOverhead();
    if (newFormat && g_FrameClock.GetFPS() <= 0.0)
        rs.waitTime = 0;
    else
        rs.waitTime = Runner_ComputeWait(speed, elapsed);

    if (rs.frameWait) {
        if (g_D3D.alternateSync)
            rs.waitTime = 0;
        DebugOverlay_BeginTiming(0xff804040, "TimingWait");
        if (g_ProfilerActive)
            g_Profiler.BeginMark(PROFILE_KIND_ENGINE, PROFILE_MARK_ROOM_SPEED_SYNC);
        Timing_Wait(static_cast<int64_t>(rs.waitTime), Platform_ProcessMessages);
        if (g_ProfilerActive)
            g_Profiler.EndMark();
        DebugOverlay_EndTiming();
    }
    // Tested after the wait, which processes platform messages, so a run that has ended by then
    // gets no further step.
    if (rs.running == 0) {
        g_Profiler.FrameEnd();
        return 60;
    }

    // Taken after the wait, so the next frame's elapsed time covers this frame's work but not its
    // waiting.
    rs.frameReferenceTime = Timing_GetMicroseconds();
    // Compares whole seconds: going from 2999990 to 3000010 microseconds changes 2 to 3 and
    // publishes the count. The current frame is counted afterwards, as the first of the new
    // second.
    if (rs.frameReferenceTime / 1000000 > rs.secondStart / 1000000) {
        rs.fps = rs.frameCounter;
        rs.frameCounter = 0;
        rs.secondStart = rs.frameReferenceTime;
    }
    ++rs.frameCounter;

    SoundTick();

    // While the debugger holds the game, the step, the drawing and the room change are skipped,
    // but the profiler and debugger calls below still run.
    if (!rs.debuggerWait) {
        int32_t& countdown = g_MainWindow.displayChangeCountdown;
        // A countdown of 3 applies the window size in two frames, resets the device in the third
        // and then rests at 0.
        if (countdown > 1) {
            GR_D3D_ApplyRequestedWindowSize();
            --countdown;
        } else if (countdown == 1) {
            GR_D3D_ResetDevice();
            countdown = 0;
        }
        Start_Frame();
        if (g_ProfilerActive)
            g_Profiler.StepBegin();
        DoAStep();
        if (g_ProfilerActive)
            g_Profiler.StepEnd();
        IO_DrawVirtualKeys();
        DebugOverlay_DrawAudio();
        End_Frame(Run_PendingRoom == ROOM_CHANGE_NONE && rs.drawSwitch);
        // A requested change of game replaces whatever room change the step left pending, so the
        // run ends below.
        if (Run_ChangeOfGameRequested())
            Run_PendingRoom = ROOM_CHANGE_ABORT;
        switch (Run_PendingRoom) {
        case ROOM_CHANGE_END_GAME:
        case ROOM_CHANGE_ABORT:
            rs.running = 0;
            return 60;
        case ROOM_CHANGE_RESTART:
            Game_End();
            Gamepad_ReportConnected();
            Game_Start();
            // Seeded after Game_Start, so C random numbers drawn during the start do not shift the
            // sequence that follows.
            CRand_Seed(2101988);
            break;
        case ROOM_CHANGE_LOAD_GAME:
            Game_LoadQueued();
            break;
        case ROOM_CHANGE_NONE:
            break;
        default:
            // Any value that is not one of the special codes is taken as the room to switch to.
            Room_Switch(Run_PendingRoom);
            break;
        }
    }
    g_Profiler.FrameEnd();
    Debug_Tick();
    // The debugger's frame update takes the frame's tags; without a debug
    // server this is where they are dropped.
    if (!Debug_ServerExists())
        Debug_FrameUpdateTags();

    if (newFormat)
        return Real_ToInt64Trunc(g_FrameClock.GetFPS());
    // Only reads the speed: a room speed of 0 or less is reported as 1 but not changed in the
    // room.
    return OldFormatSpeed(false);
}

void Game_LoadQueued()
{
    // Cleared before the load, so a room change requested while loading is not lost.
    Run_PendingRoom = ROOM_CHANGE_NONE;
    IO_Clear();
    Game_Load(Game_QueuedFileName());
}

void DoAStep()
{
    RunState& rs = g_RunState;
    uint64_t now = Timing_GetMicroseconds();
    rs.stepTime = now - rs.previousStepStart;
    rs.previousStepStart = now;

    Stage("GarbageCollector");
    DebugOverlay_BeginTiming(0xff808080, "Garbage Collector");
    GC_Collect();
    DebugOverlay_EndTiming();
    Stage("ReapplyRenderState");
    g_GPUState.Reapply();
    Stage("QueuedLoad");
    Game_ProcessQueuedLoad();
    Stage("Input");
    DebugOverlay_BeginTiming(0xff00ff00, "IO&Ombra");
    IO_Update();
    OmbraServices_Update();
    DebugOverlay_EndTiming();
    // A frozen game still collects garbage, handles queued loads and reads input, but runs no
    // event stage and draws nothing.
    if ((rs.freezeWhenInactive || g_GameOptions.freezeWhenInactive) && !HostWindow_IsActive())
        return;

    Stage("Resize");
    DebugOverlay_BeginTiming(0xff0000ff, "Update");
    if (rs.resizeEventPending) {
        // Cleared before the event runs, so a resize requested by its handlers stays pending for
        // the next step.
        rs.resizeEventPending = 0;
        Room_RemoveMarkedInstances();
        PerformEventAll(ev_draw, 65);
        Room_RemoveMarkedInstances();
    }

    Stage("AdvanceInstances");
    bool anyTimelineRunning = false, anyOnPath = false;
    // Fills both flags in one walk over the instances; they decide later whether timelines are
    // stepped and are passed on to the motion stage.
    Room_AdvanceInstances(&anyTimelineRunning, &anyOnPath);
    Stage("Layers");
    Room_UpdateLayers();

    Stage("BeginStep");
    HandleStep(1);
    if (StageEnds())
        return;
    Stage("Network");
    Network_Poll();
    Steam_Update();
    if (StageEnds())
        return;
    Stage("Timelines");
    if (anyTimelineRunning)
        TimeLine_StepInstances();
    if (StageEnds())
        return;
    Stage("Alarms");
    HandleAlarm();
    if (StageEnds())
        return;
    Stage("Keyboard");
    Input_KeyboardStage();
    if (StageEnds())
        return;
    Stage("Joystick");
    Joystick_Events();
    if (StageEnds())
        return;
    Stage("Mouse");
    HandleMouse();
    if (StageEnds())
        return;
    Stage("Step");
    HandleStep(0);
    if (StageEnds())
        return;
    Stage("Motion");
    bool physicsStepped = HandleInstanceMovement(anyOnPath);
    if (StageEnds())
        return;
    Stage("Other");
    HandleOther();
    if (StageEnds())
        return;
    Stage("Async");
    Async_Process();
    if (StageEnds())
        return;
    Stage("Collision");
    // When the physics world has stepped in the motion stage, the ordinary collision stage is left
    // out.
    if (!physicsStepped)
        HandleCollision();
    if (StageEnds())
        return;
    Stage("EndStep");
    HandleStep(2);
    if (StageEnds())
        return;
    Stage("Particles");
    ParticleSystem_UpdateAll();
    DebugOverlay_EndTiming();

    Stage("Draw");
    DebugOverlay_BeginTiming(0xff00ffff, "Draw");
    Room_RemoveMarkedInstances();
    if (rs.drawSwitch) {
        DrawRoom();
        UpdateActiveLists();
    }
    DebugOverlay_EndTiming();
    if (!rs.firstDrawPingSent && GameData_HasStatistics()) {
        Runner_SendUsagePing();
        // Set once the ping is sent, so later steps do not repeat it.
        rs.firstDrawPingSent = 1;
    }
    Stage("Scroll");
    DebugOverlay_BeginTiming(0xff008080, "Scroll");
    Room_ScrollBackgrounds();
    UpdateActiveLists();
    // Counts only steps that get this far: one ended early by a room change or by the inactive
    // window is not counted.
    ++rs.stepCounter;
    DebugOverlay_EndTiming();
}

// Applies activation changes first, then object changes, then depth changes, so a depth change
// queued by either of the first two is handled in the same call. An empty list costs only its
// test.
void UpdateActiveLists()
{
    if (g_ProfilerActive)
        g_Profiler.BeginMark(PROFILE_KIND_ENGINE, PROFILE_MARK_UPDATE_ACTIVE_LISTS);
    if (!g_PendingActivationChanges.empty()) {
        Room_UpdateActiveLists();
        g_PendingActivationChanges.clear();
    }
    if (!g_PendingObjectChanges.empty())
        Run_ApplyObjectChanges();
    if (!g_PendingDepthChanges.empty())
        Run_ApplyDepthChanges();
    if (g_ProfilerActive)
        g_Profiler.EndMark();
}

// The size is read again on each pass, so changes queued by Instance_FinishObjectChange are
// finished in this same call. An index stays usable when the list grows, where an iterator might
// not.
void Run_ApplyObjectChanges()
{
    // Finishing a change may queue another; take the list as it stands.
    for (size_t i = 0; i < g_PendingObjectChanges.size(); ++i)
        Instance_FinishObjectChange(g_PendingObjectChanges[i]);
    g_PendingObjectChanges.clear();
}

void Run_ApplyDepthChanges()
{
    // Instance_ReinsertByDepth must not add to this list, because growth could invalidate the
    // loop's iterators.
    for (CInstance* instance : g_PendingDepthChanges)
        Instance_ReinsertByDepth(instance);
    g_PendingDepthChanges.clear();
}

// Drops everything still queued without applying it, and makes room for 32 entries in each list.
void Run_ResetLists()
{
    g_PendingObjectChanges.clear();
    g_PendingObjectChanges.reserve(32);
    g_PendingDepthChanges.clear();
    g_PendingDepthChanges.reserve(32);
    g_PendingActivationChanges.clear();
    g_PendingActivationChanges.reserve(32);
}

// Moves the instances either through the physics world or, when that did not step, by ordinary
// motion. The result tells DoAStep which of the two happened.
bool HandleInstanceMovement(bool anyInstanceOnPath)
{
    if (g_ProfilerActive)
        g_Profiler.BeginMark(PROFILE_KIND_ENGINE, PROFILE_MARK_HANDLE_INSTANCE_MOVEMENT);
    bool physicsStepped = Room_StepPhysicsWorld(anyInstanceOnPath);
    if (!physicsStepped) {
        // A new serial is taken just before the walk and handed to it as the limit for this
        // dispatch.
        uint64_t kept = Event_AdvanceDispatchSerial();
        Room_MoveInstances(kept);
    }
    if (g_ProfilerActive)
        g_Profiler.EndMark();
    return physicsStepped;
}

void Run_EnterMainLoop()
{
    RunState& rs = g_RunState;
    // Restarts the timing here, so the time spent loading does not count as elapsed in the first
    // frame.
    rs.frameReferenceTime = Timing_GetMicroseconds();
    rs.secondStart = rs.frameReferenceTime;
    rs.frameCounter = 0;
    rs.fps = 0;
    Platform_ProcessMessages();
}

void Run_AnnounceMainLoop()
{
    silent_csol->Output("**********************************.\n");
    silent_csol->Output("Entering main loop.\n");
    silent_csol->Output("**********************************.\n");
}

void Runner_PumpInterpreter()
{
    Platform_ProcessMessages();
    // Starts at the innermost frame and follows outer to the outermost. The link is read after
    // VM_Stop, so stopping a frame must leave it allocated.
    if (g_RunState.quit)
        for (VMExec* frame = VM_CurrentFrame(); frame != nullptr; frame = frame->outer)
            VM_Stop(frame);
}
