/*
 * Polls the step's key and button state and sends out the matching object events. HandleMouse
 * fixes one room position in g_mouse; the at-mouse events and the enter/leave test compare
 * instance masks with it, while the global mouse events go out regardless of it.
 * Input_MouseEnterLeave also keeps a small state in each instance from step to step, so that a
 * crossing shows as a difference. IO_Update has to run first, since the key and button getters
 * answer from the step's copy.
 */
#include "Files/IO/Input_Events.h"

#include "Files/Debug/Debug_Profiler.h"
#include "Files/Event/Event_Class.h"
#include "Files/Event/Event_Dispatch.h"
#include "Files/Event/Event_Perform.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/Gesture_Main.h"
#include "Files/IO/IO_Main.h"
#include "Files/Motion/Motion_Instance.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Run/GameData.h"

namespace {

constexpr int kGlobalPress = 12;
constexpr int kGlobalRelease = 13;
constexpr int kNoButton = 3;
constexpr int kMouseEnter = 10;
constexpr int kMouseLeave = 11;
constexpr int kWheelUp = 60;
constexpr int kWheelDown = 61;

// The step's mouse position in room coordinates.
struct MouseRoom {
    int x = 0, y = 0;
} g_mouse;

bool MouseOver(CInstance* instance)
{
    return Instance_CollisionPoint(instance, static_cast<float>(g_mouse.x), static_cast<float>(g_mouse.y), true);
}

// Button n sends subtype n - 1 at the mouse and 49 + n globally, so the right button (2) gives 1
// and 51. A press counts as held even if the button is already up again, so a click that fits
// between two steps still gets its held events.
void HeldButtonEvents()
{
    bool any = false;
    for (int button = 1; button <= 3; ++button) {
        if (!IO_MouseDown(button, 0) && !IO_MousePressed(button, 0))
            continue;
        any = true;
        Input_MouseEventAtMouse(button - 1);
        Input_MouseEvent(49 + button);
    }
    if (!any)
        Input_MouseEventAtMouse(kNoButton);
}

// Performs the mouse event on the instances whose mouse-over state has all the bits.
struct Change {
    int subtype;
    int bits;
};
void PerformOnChange(int subtype, int bits)
{
    Change change{subtype, bits};
    Event_ForEachListedInstance(
        ev_mouse, subtype, Event_AdvanceDispatchSerial(),
        [](CInstance* instance, void* data) {
            const Change& c = *static_cast<Change*>(data);
            if ((instance->mouseOver & c.bits) == c.bits)
                PerformInstanceEvent(instance, instance, ev_mouse, c.subtype);
        },
        &change);
}

} // namespace

void Input_KeyboardEvent(int key) { Event_Dispatch(ev_keyboard, key); }
void Input_KeyPressEvent(int key) { Event_Dispatch(ev_keypress, key); }
void Input_KeyReleaseEvent(int key) { Event_Dispatch(ev_keyrelease, key); }
void Input_MouseEvent(int subtype) { Event_Dispatch(ev_mouse, subtype); }

void Input_MouseEventAtMouse(int subtype)
{
    const uint64_t serial = Event_AdvanceDispatchSerial();
    Event_ForEachListedInstance(
        ev_mouse, subtype, serial,
        [](CInstance* instance, void* data) {
            if (MouseOver(instance))
                PerformInstanceEvent(instance, instance, ev_mouse, *static_cast<int*>(data));
        },
        &subtype);
}

void Input_MouseEnterLeave()
{
    // Each instance is tested once, though its object may be in both lists.
    uint64_t serial = Event_AdvanceDispatchSerial();
    for (int subtype : {kMouseEnter, kMouseLeave})
        Event_ForEachListedInstance(
            ev_mouse, subtype, serial,
            [](CInstance* instance, void* data) {
                const uint64_t stamp = *static_cast<uint64_t*>(data);
                // A second test would compare the new state with itself and wipe out the change
                // bits, losing the event.
                if (instance->mouseTestSerial == stamp)
                    return;
                instance->mouseTestSerial = stamp;
                const int state = MouseOver(instance) ? 1 : 2;
                // The low two bits hold the present state (1 over, 2 off), the next two its XOR
                // with the last one. From off to over gives 1 ^ 2 = 3, then 12 | 1 = 13, which
                // contains 5 and so means enter; from over to off gives 14, which contains 10 and
                // means leave. With no change only 1 or 2 remains.
                instance->mouseOver = static_cast<uint8_t>(((state ^ (instance->mouseOver & 3)) << 2) | state);
            },
            &serial);
    // The events start after the testing loop has ended, so nothing their code moves can alter
    // this step's tests.
    PerformOnChange(kMouseEnter, 0x4 | 0x1);
    PerformOnChange(kMouseLeave, 0x8 | 0x2);
}

void Input_KeyboardStage()
{
    bool anyHeld = false, anyPressed = false, anyReleased = false;
    // Starting at 8 leaves subtypes 0 and 1 free for the summary events after the loop.
    for (int key = 8; key < 256; ++key) {
        // Both flags are read before the key's first event, so event code that clears the key
        // cannot cancel its remaining events.
        const bool pressed = IO_KeyPressed(key);
        const bool released = IO_KeyReleased(key);
        if (IO_KeyDown(key) || pressed) {
            anyHeld = true;
            Input_KeyboardEvent(key);
        }
        if (pressed) {
            anyPressed = true;
            Input_KeyPressEvent(key);
        }
        if (released) {
            anyReleased = true;
            Input_KeyReleaseEvent(key);
        }
    }
    Input_KeyboardEvent(anyHeld ? 1 : 0);
    Input_KeyPressEvent(anyPressed ? 1 : 0);
    Input_KeyReleaseEvent(anyReleased ? 1 : 0);
}

void HandleMouse()
{
    if (g_ProfilerActive)
        g_Profiler.BeginMark(PROFILE_KIND_ENGINE, PROFILE_MARK_HANDLE_MOUSE);
    if (g_MainWindow.visible) {
        const bool newFormat = g_GameHeader.newFormat;
        if (newFormat)
            Gesture_Step();
        g_mouse.x = GR_Window_DeviceMouseRoomX(0);
        g_mouse.y = GR_Window_DeviceMouseRoomY(0);
        // Held events precede the press events in old-format games and follow them in new-format
        // ones, so the order of a game's events depends on this flag.
        if (!newFormat)
            HeldButtonEvents();
        for (int button = 1; button <= 3; ++button) {
            if (!IO_MousePressed(button, 0))
                continue;
            Input_MouseEventAtMouse(3 + button);
            Input_MouseEvent(kGlobalPress);
            Input_MouseEvent(52 + button);
        }
        if (newFormat)
            HeldButtonEvents();
        for (int button = 1; button <= 3; ++button) {
            if (!IO_MouseReleased(button, 0))
                continue;
            Input_MouseEventAtMouse(6 + button);
            Input_MouseEvent(kGlobalRelease);
            Input_MouseEvent(55 + button);
        }
        Input_MouseEnterLeave();
        if (IO_WheelUp(0))
            Input_MouseEvent(kWheelUp);
        if (IO_WheelDown(0))
            Input_MouseEvent(kWheelDown);
    }
    if (g_ProfilerActive)
        g_Profiler.EndMark();
}
