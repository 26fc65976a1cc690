#pragma once
// The stages of the step that deliver one kind of event to every instance that
// should get it. One rule: take the dispatch serial, walk the objects of the
// event's object list in ascending index and each object's own instances from
// the oldest, skipping instances marked for deletion, deactivated or created
// after the serial.
#include <cstdint>

class CInstance;

// The process-wide dispatch serial: every dispatch takes its value and advances it.
uint64_t Event_DispatchSerial();
uint64_t Event_AdvanceDispatchSerial();

void HandleStep(int subtype);
void HandleAlarm();
void TimeLine_StepInstances();
void HandleOther();
// Dispatches an asynchronous event (subtypes 60-64, 67-75).
void Event_PerformAsync(int subtype);
void Async_Process();
void Joystick_Events();
// Legacy joystick presence poll (bit 16 of the flags asks for one).
void Joystick_Poll();
void Joystick_RequestPoll();
// Dispatches kind 6 with the subtype by the dispatch rule.
void Event_DispatchMouse(int subtype);
// Dispatches (kind, subtype) by the dispatch rule.
void Event_Dispatch(int kind, int subtype);
// Walks the instances of the (kind, subtype) object list by the dispatch rule
// for the serial, calling visit for each.
void Event_ForEachListedInstance(int kind, int subtype, uint64_t serial, void (*visit)(CInstance* instance, void* data),
                                 void* data);

// A view as the boundary events see it.
struct DispatchView {
    bool visible = false;
    float x = 0, y = 0, width = 0, height = 0, angle = 0;
};
// What the stages read of the current room (rooms fill it).
struct DispatchRoomServices {
    bool (*roomSize)(int* width, int* height) = nullptr; // false without a room
    bool (*usesViews)() = nullptr;
    bool (*view)(int index, DispatchView* view) = nullptr;
    // The current room keeps its state when left (false without a room): its
    // instances' events still run while a room change is pending.
    bool (*persistent)() = nullptr;
};
extern DispatchRoomServices g_DispatchRoom;

// A legacy joystick's state (axes 0..65535, button bits from bit 0).
struct LegacyJoystickState {
    uint32_t x = 32768, y = 32768, buttons = 0;
};
struct DispatchInputServices {
    bool (*joystickPresent)(int joystick) = nullptr;
    bool (*joystickRead)(int joystick, LegacyJoystickState* state) = nullptr;
};
extern DispatchInputServices g_DispatchInput;

// The producers of asynchronous results: the service layer's queued script
// calls, the HTTP worker threads and their request records (which build the
// async_load map and call Event_PerformAsync for each finished request).
struct DispatchAsyncServices {
    void (*runQueuedCalls)() = nullptr;
    void (*reapWorkerThreads)() = nullptr;
    void (*processReadyRequests)() = nullptr; // called with the data-structure lock held
};
extern DispatchAsyncServices g_DispatchAsync;
