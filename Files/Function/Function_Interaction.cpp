/*
 * Connects script-callable names for keyboard, mouse and joystick input to the IO layer's key and
 * button state and to the host's window and joystick calls. InitInteractionFunctions hands tables
 * of small lambdas to Register, which adds them through Function_Add; the game header decides
 * whether the joystick names or the gesture group come with them. The check built-ins and the
 * direct-call forms share CheckKey and CheckButton, so both routes treat the special codes alike.
 * Checks read state that is already gathered, while the clears and waits first pump the window
 * messages that bring it up to date.
 */
#include "Files/Function/Function_Interaction.h"

#include "Files/Base/Timing.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Function/Function_Dialog.h"
#include "Files/IO/Gesture_Main.h"
#include "Files/IO/IO_Main.h"
#include "Files/Run/GameData.h"
#include "Files/Base/RunState.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Host/Joystick/HostJoystick.h"
#include "Host/Window/HostWindow.h"

namespace {

constexpr int kNumLock = 144;

// Expands to the head of a captureless lambda, which is what lets each table entry convert to a
// plain BuiltinHandler. Bodies may use only result and args; the two instances and the argument
// count are unnamed.
#define HANDLER [](RValue & result, CInstance*, CInstance*, int, RValue* args)

// The key rule of the checks: 0 "no key", 1 "any key", 2-255 the key.
bool CheckKey(int32_t key, bool (*test)(int))
{
    // Both special codes need the same scan over all 256 codes, which stops at the first hit. With
    // only key 65 down, any becomes true at k = 65, so code 1 gives true and code 0 gives false.
    if (key == 0 || key == 1) {
        bool any = false;
        for (int k = 0; k < 256 && !any; ++k)
            any = test(k);
        return key == 1 ? any : !any;
    }
    // The range test comes first, so a negative or too large code from a script never reaches the
    // state lookup.
    return key >= 2 && key <= 255 && test(key);
}

bool CheckButton(int button, int device, bool (*test)(int, int))
{
    // The same scheme as CheckKey, but here -1 means any and 0 means none, and only buttons 1 to 3
    // are consulted. With button 2 alone down, -1 gives true, 0 gives false and 3 gives false.
    if (button == -1 || button == 0) {
        const bool any = test(1, device) || test(2, device) || test(3, device);
        return button == -1 ? any : !any;
    }
    return button >= 1 && button <= 3 && test(button, device);
}

// Stores a real 1 or 0, so these checks hand scripts a number and not a value of the bool kind.
void Truth(RValue& result, bool value) { RValue_SetReal(&result, value ? 1 : 0); }

// A joystick id: 2 names the system's second joystick, anything else the first.
int JoystickIndex(RValue* args) { return OBGI32(args, 0) == 2 ? 1 : 0; }

// One axis of the position, -1.0 .. about 1.00003; 0 when it cannot be read.
void JoystickAxis(RValue& result, RValue* args, int axis)
{
    // Not initialised, so the axes may be used only when the read below succeeded. A raw axis of
    // 32767 maps to 0.0, 0 to -1.0 and 65535 to just above 1.
    Host::JoystickPosition position;
    const bool read = HostJoystick_GetPosition(JoystickIndex(args), &position);
    RValue_SetReal(&result, read ? static_cast<double>(static_cast<float>(position.axes[axis]) / 32767.0f - 1.0f) : 0);
}

// The lock counts as on only while its key is not physically held, so during a press this reports
// false whatever the lock state is.
bool NumLockState() { return HostWindow_NumLockOn() && !HostWindow_KeyHeld(kNumLock); }

// Pumps the window messages until the test holds or the window is closed.
void WaitFor(bool (*arrived)())
{
    // Pumped once before the first test, so input that is already queued ends the wait without any
    // sleep.
    Platform_ProcessMessages();
    // The quit flag must be part of the condition: without it, closing the window during a wait
    // would leave the loop running with no key or button ever to come. The 50 ms sleep keeps the
    // loop from spinning.
    while (!arrived() && !g_RunState.quit) {
        Thread_Sleep(50);
        Platform_ProcessMessages();
    }
}

struct Entry {
    const char* name;
    BuiltinHandler handler;
    int argumentCount;
};

void Register(std::initializer_list<Entry> entries)
{
    for (const Entry& e : entries)
        Function_Add(e.name, e.handler, e.argumentCount, 1);
}

// An empty handler that leaves result as the caller prepared it. It keeps names without an
// implementation here callable.
BuiltinHandler Nothing() { return [](RValue&, CInstance*, CInstance*, int, RValue*) {}; }

} // namespace

bool Keyboard_Check(int32_t key) { return CheckKey(key, IO_KeyDown); }
bool IO_CheckMouseButton(int button, int device) { return CheckButton(button, device, IO_MouseDown); }
bool IO_CheckMouseButtonPressed(int button, int device) { return CheckButton(button, device, IO_MousePressed); }
bool IO_CheckMouseButtonReleased(int button, int device) { return CheckButton(button, device, IO_MouseReleased); }

int Joystick_Direction(int id)
{
    Host::JoystickPosition position;
    if (!HostJoystick_GetPosition(id == 2 ? 1 : 0, &position))
        return 101;
    // Each axis is cut into three zones, with the limits 20000 and 44000 themselves belonging to
    // the middle. The row adds 6, 3 or 0 and the column 97, 98 or 99: x = 0, y = 32767 gives 3 +
    // 97 = 100 (left), and x = 32767, y = 0 gives 6 + 98 = 104 (up).
    const uint32_t x = position.axes[0], y = position.axes[1];
    int key = y < 20000 ? 6 : y > 44000 ? 0 : 3;
    key += x < 20000 ? 97 : x > 44000 ? 99 : 98;
    return key;
}

void InitInteractionFunctions()
{
    Interaction_RegisterDialogs();
    Register({
        {"keyboard_get_numlock", HANDLER { Truth(result, NumLockState()); }, 0},
        {"keyboard_set_numlock", HANDLER {
             if (OBGB(args, 0) != NumLockState()) {
                 // A press toggles the lock rather than setting it, so the pair is injected only
                 // when the wanted state differs from the current one. The release must follow, or
                 // the key would stay down.
                 HostWindow_InjectKey(kNumLock, true);
                 HostWindow_InjectKey(kNumLock, false);
             }
         }, 1},
        {"keyboard_key_press", HANDLER { HostWindow_InjectKey(OBGI32(args, 0), true); }, 1},
        {"keyboard_key_release", HANDLER { HostWindow_InjectKey(OBGI32(args, 0), false); }, 1},
        {"keyboard_set_map", HANDLER { IO_SetKeyMap(OBGI32(args, 0), OBGI32(args, 1)); }, 2},
        {"keyboard_get_map", HANDLER { RValue_SetReal(&result, IO_GetKeyMap(OBGI32(args, 0))); }, 1},
        {"keyboard_unset_map", HANDLER { IO_ResetKeyMap(); }, 0},
        {"keyboard_check", HANDLER { Truth(result, CheckKey(OBGI32(args, 0), IO_KeyDown)); }, 1},
        {"keyboard_check_pressed", HANDLER { Truth(result, CheckKey(OBGI32(args, 0), IO_KeyPressed)); }, 1},
        {"keyboard_check_released", HANDLER { Truth(result, CheckKey(OBGI32(args, 0), IO_KeyReleased)); }, 1},
        {"keyboard_check_direct", HANDLER { Truth(result, HostWindow_KeyHeld(OBGI32(args, 0))); }, 1},
        {"mouse_check_button", HANDLER { Truth(result, IO_CheckMouseButton(OBGI32(args, 0), 0)); }, 1},
        {"mouse_check_button_pressed", HANDLER { Truth(result, IO_CheckMouseButtonPressed(OBGI32(args, 0), 0)); }, 1},
        {"mouse_check_button_released", HANDLER { Truth(result, IO_CheckMouseButtonReleased(OBGI32(args, 0), 0)); }, 1},
        {"mouse_wheel_up", HANDLER { Truth(result, IO_WheelUp(0)); }, 0},
        {"mouse_wheel_down", HANDLER { Truth(result, IO_WheelDown(0)); }, 0},
    });
    // Old-format games only. In these handlers the read is tested before any field of the local
    // structure is used, because a failed read leaves nothing valid in it.
    if (!g_GameHeader.newFormat)
        Register({
            {"joystick_exists", HANDLER {
                 Host::JoystickPosition position;
                 Truth(result, HostJoystick_GetPosition(JoystickIndex(args), &position));
             }, 1},
            {"joystick_direction", HANDLER { RValue_SetReal(&result, Joystick_Direction(OBGI32(args, 0))); }, 1},
            {"joystick_name", HANDLER {
                 Host::JoystickCaps caps;
                 RValue_SetString(&result, HostJoystick_GetCaps(JoystickIndex(args), &caps) ? caps.name : "");
             }, 1},
            {"joystick_axes", HANDLER {
                 Host::JoystickCaps caps;
                 RValue_SetReal(&result, HostJoystick_GetCaps(JoystickIndex(args), &caps) ? caps.axes : 0);
             }, 1},
            {"joystick_buttons", HANDLER {
                 Host::JoystickCaps caps;
                 RValue_SetReal(&result, HostJoystick_GetCaps(JoystickIndex(args), &caps) ? caps.buttons : 0);
             }, 1},
            {"joystick_has_pov", HANDLER {
                 Host::JoystickCaps caps;
                 Truth(result, HostJoystick_GetCaps(JoystickIndex(args), &caps) && caps.flags != 0);
             }, 1},
            {"joystick_check_button", HANDLER {
                 Host::JoystickPosition position;
                 const int n = OBGI32(args, 1);
                 Truth(result, n >= 1 && n <= 32 && HostJoystick_GetPosition(JoystickIndex(args), &position) &&
                                   (position.buttons >> (n - 1) & 1) != 0);
             }, 2},
            {"joystick_xpos", HANDLER { JoystickAxis(result, args, 0); }, 1},
            {"joystick_ypos", HANDLER { JoystickAxis(result, args, 1); }, 1},
            {"joystick_zpos", HANDLER { JoystickAxis(result, args, 2); }, 1},
            {"joystick_rpos", HANDLER { JoystickAxis(result, args, 3); }, 1},
            {"joystick_upos", HANDLER { JoystickAxis(result, args, 4); }, 1},
            {"joystick_vpos", HANDLER { JoystickAxis(result, args, 5); }, 1},
            {"joystick_pov", HANDLER {
                 Host::JoystickPosition position;
                 const bool read = HostJoystick_GetPosition(JoystickIndex(args), &position);
                 RValue_SetReal(&result, read && position.pov <= 36000 ? position.pov / 100.0 : -1);
             }, 1},
        });
    // The clears pump messages before clearing, so that events still waiting in the queue are
    // wiped too instead of showing up afterwards. The two waits reset the last key or button
    // first, so an earlier press cannot end them at once.
    Register({
        {"keyboard_clear", HANDLER {
             Platform_ProcessMessages();
             IO_ClearKey(OBGI32(args, 0));
         }, 1},
        {"mouse_clear", HANDLER {
             Platform_ProcessMessages();
             const int button = OBGI32(args, 0);
             if (button == -1) {
                 // The any-button code has no state of its own, so it is spread over the three
                 // real buttons.
                 for (int b = 1; b <= 3; ++b)
                     IO_ClearMouseButton(b, 0);
             } else {
                 IO_ClearMouseButton(button, 0);
             }
         }, 1},
        {"io_clear", HANDLER {
             Platform_ProcessMessages();
             IO_Clear();
         }, 0},
        {"io_handle", HANDLER { Platform_ProcessMessages(); }, 0},
        {"device_mouse_dbclick_enable", Nothing(), 1},
        {"keyboard_wait", HANDLER {
             IO_SetLastKey(0);
             WaitFor([] { return IO_PendingLastKey() != 0; });
         }, 0},
        {"mouse_wait", HANDLER {
             IO_ResetLastMouseButton();
             WaitFor([] { return IO_PendingLastMouseButton() != 0; });
         }, 0},
        {"browser_input_capture", Nothing(), 1},
        {"gpio_set", Nothing(), 2},
        {"gpio_clear", Nothing(), 1},
        {"gpio_get", Nothing(), 1},
        {"gpio_set_mode", Nothing(), 2},
        {"F_GPIO_Set_Function", Nothing(), 2},
    });
    if (g_GameHeader.newFormat)
        InitGestureFunctions();
}
