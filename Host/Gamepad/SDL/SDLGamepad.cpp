// Gamepads over SDL: devices SDL knows as game controllers are standard
// controllers read through SDL's game-controller interface; all others are
// plain joysticks read through its joystick interface.
#include "Host/Gamepad/GamepadBackend.h"
#include "Host/Joystick/SDL/SDLHat.h"

#include <SDL.h>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace Host {
namespace {

// One opened device. Copies share the same SDL handles, so just one copy may be closed; Update
// clears the joystick pointer in the copy it leaves behind.
struct OpenDevice {
    SDL_JoystickID id;
    SDL_GameController* controller; // null for a plain joystick
    SDL_Joystick* joystick;
    GamepadDevice info;
};

class SDLGamepad final : public IGamepadBackend {
public:
    // SDL starts its joystick subsystem along with the game-controller one, so this single flag
    // serves both kinds of device.
    bool Init() override { return SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0; }

    void Shutdown() override
    {
        // The handles have to be closed while the subsystem is still running.
        for (OpenDevice& device : m_devices)
            Close(device);
        m_devices.clear();
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }

    // Builds a new list in SDL's order: devices already open are carried over, new ones are
    // opened, and whatever is left in the old list is closed. A change of order alone does not
    // count as a change.
    bool Update() override
    {
        // Refreshes the state SDL holds for the open devices, which the Read methods then return.
        SDL_JoystickUpdate();
        bool changed = false;
        std::vector<OpenDevice> current;
        const int count = SDL_NumJoysticks();
        for (int index = 0; index < count; ++index) {
            const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
            // SDL gives a negative instance id when the index is no longer valid.
            if (id < 0)
                continue;
            // Matched by instance id, because a device's index shifts when another one is attached
            // or removed.
            auto known = std::find_if(m_devices.begin(), m_devices.end(),
                                      [id](const OpenDevice& d) { return d.id == id; });
            if (known != m_devices.end() && SDL_JoystickGetAttached(known->joystick)) {
                current.push_back(*known);
                // The copy in current now owns the handles; a null joystick here keeps the closing
                // loop below from closing them.
                known->joystick = nullptr; // moved
                continue;
            }
            OpenDevice opened;
            // A device that fails to open is left out and tried again at the next Update, without
            // being reported as a change.
            if (OpenIndex(index, id, &opened)) {
                current.push_back(opened);
                changed = true;
            }
        }
        for (OpenDevice& gone : m_devices) {
            // A joystick pointer still set means the device was not carried over: it is gone or
            // its old handle is detached.
            if (gone.joystick) {
                Close(gone);
                changed = true;
            }
        }
        m_devices.swap(current);
        return changed;
    }

    int DeviceCount() override { return static_cast<int>(m_devices.size()); }

    bool GetDevice(int index, GamepadDevice* device) override
    {
        // The index is a position in the list built by the last Update, so it can name another
        // device after the next one.
        if (index < 0 || index >= DeviceCount())
            return false;
        *device = m_devices[static_cast<size_t>(index)].info;
        return true;
    }

    bool ReadController(uint32_t id, ControllerState* state) override
    {
        const OpenDevice* device = Find(id);
        // A plain joystick is refused here just as ReadJoystick refuses a controller, so an id can
        // be read through one of the two methods only. On failure the caller's state is left
        // untouched.
        if (!device || !device->controller || !SDL_GameControllerGetAttached(device->controller))
            return false;
        SDL_GameController* c = device->controller;
        static const struct {
            SDL_GameControllerButton button;
            uint16_t bit;
        } kButtons[] = {{SDL_CONTROLLER_BUTTON_DPAD_UP, GAMEPAD_DPAD_UP},
                        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, GAMEPAD_DPAD_DOWN},
                        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, GAMEPAD_DPAD_LEFT},
                        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, GAMEPAD_DPAD_RIGHT},
                        {SDL_CONTROLLER_BUTTON_START, GAMEPAD_START},
                        {SDL_CONTROLLER_BUTTON_BACK, GAMEPAD_BACK},
                        {SDL_CONTROLLER_BUTTON_LEFTSTICK, GAMEPAD_LEFT_THUMB},
                        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, GAMEPAD_RIGHT_THUMB},
                        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, GAMEPAD_LEFT_SHOULDER},
                        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, GAMEPAD_RIGHT_SHOULDER},
                        {SDL_CONTROLLER_BUTTON_A, GAMEPAD_A},
                        {SDL_CONTROLLER_BUTTON_B, GAMEPAD_B},
                        {SDL_CONTROLLER_BUTTON_X, GAMEPAD_X},
                        {SDL_CONTROLLER_BUTTON_Y, GAMEPAD_Y}};
        *state = ControllerState();
        // The bits add up: A held together with START gives 0x1000 | 0x0010 = 0x1010.
        for (const auto& b : kButtons)
            if (SDL_GameControllerGetButton(c, b.button))
                state->buttons |= b.bit;
        state->leftTrigger = Trigger(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
        state->rightTrigger = Trigger(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
        state->thumbLX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
        state->thumbLY = Upward(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
        state->thumbRX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX);
        state->thumbRY = Upward(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY));
        return true;
    }

    bool ReadJoystick(uint32_t id, JoystickState* state) override
    {
        const OpenDevice* device = Find(id);
        // The attached check catches a device pulled out since the last Update, which still has
        // its entry in the list.
        if (!device || device->controller || !SDL_JoystickGetAttached(device->joystick))
            return false;
        SDL_Joystick* j = device->joystick;
        *state = JoystickState();
        // The counts are clamped to the array sizes in JoystickState, so the loops below stay in
        // bounds; a device with 10 axes reports its first 8.
        state->axisCount = std::clamp(SDL_JoystickNumAxes(j), 0, kJoystickMaxAxes);
        state->buttonCount = std::clamp(SDL_JoystickNumButtons(j), 0, kJoystickMaxButtons);
        state->hatCount = std::clamp(SDL_JoystickNumHats(j), 0, kJoystickMaxHats);
        for (int axis = 0; axis < state->axisCount; ++axis) {
            // -32768..32767 onto -1000..1000.
            const long v = SDL_JoystickGetAxis(j, axis);
            // The ends map exactly, and rest stays at zero: for v = 0, 32768 * 2000 / 65535 is
            // 1000 after truncation, less 1000 gives 0.
            state->axes[axis] = static_cast<int16_t>((v + 32768) * 2000 / 65535 - 1000);
        }
        for (int button = 0; button < state->buttonCount; ++button)
            state->buttons[button] = SDL_JoystickGetButton(j, button);
        for (int hat = 0; hat < state->hatCount; ++hat)
            state->hats[hat] = SDLHat_ToPov(SDL_JoystickGetHat(j, hat));
        return true;
    }

    // Each request runs for 1000 ms, so the rumble goes on only while calls keep renewing it.
    // False for a plain joystick, an unknown id or a device that refuses the rumble.
    bool SetVibration(uint32_t id, uint16_t left, uint16_t right) override
    {
        const OpenDevice* device = Find(id);
        // Sent again at every poll: SDL writes to the device only when the speeds change.
        return device && device->controller && SDL_GameControllerRumble(device->controller, left, right, 1000) == 0;
    }

private:
    // Maps 0..32767 onto 0..255, with negative values taken as 0: 16384 gives 127 and 32767 gives
    // 255.
    static uint8_t Trigger(Sint16 value) { return static_cast<uint8_t>(std::max<int>(value, 0) * 255 / 32767); }
    // SDL's stick y grows downwards.
    static int16_t Upward(Sint16 value) { return static_cast<int16_t>(std::min(-static_cast<int>(value), 32767)); }

    // Opens the device at an SDL index and fills in its entry. On failure nothing stays open and
    // the entry must not be used.
    static bool OpenIndex(int index, SDL_JoystickID id, OpenDevice* device)
    {
        device->id = id;
        device->controller = nullptr;
        device->joystick = nullptr;
        if (SDL_IsGameController(index)) {
            device->controller = SDL_GameControllerOpen(index);
            // This joystick belongs to the controller and is closed with it, so it must not be
            // closed separately.
            if (device->controller)
                device->joystick = SDL_GameControllerGetJoystick(device->controller);
        } else {
            device->joystick = SDL_JoystickOpen(index);
        }
        // Reached with a controller set only if SDL gave no joystick for it; the controller is
        // then closed so that its handle does not leak.
        if (!device->joystick) {
            if (device->controller)
                SDL_GameControllerClose(device->controller);
            return false;
        }
        GamepadDevice& info = device->info;
        info = GamepadDevice();
        info.id = static_cast<uint32_t>(id);
        info.controller = device->controller != nullptr;
        info.vendor = SDL_JoystickGetVendor(device->joystick);
        info.product = SDL_JoystickGetProduct(device->joystick);
        const char* name = SDL_JoystickName(device->joystick);
        // snprintf cuts a long name to 127 characters and always ends it with a zero; a missing
        // name becomes an empty one.
        std::snprintf(info.name, sizeof info.name, "%s", name ? name : "");
        return true;
    }

    // Closes through the handle the device was opened with. Clearing both pointers makes a second
    // call on the same entry harmless.
    static void Close(OpenDevice& device)
    {
        if (device.controller)
            SDL_GameControllerClose(device.controller);
        else if (device.joystick)
            SDL_JoystickClose(device.joystick);
        device.controller = nullptr;
        device.joystick = nullptr;
    }

    // The pointer leads into m_devices, so it holds only until the next Update or Shutdown.
    const OpenDevice* Find(uint32_t id) const
    {
        for (const OpenDevice& device : m_devices)
            if (static_cast<uint32_t>(device.id) == id && device.joystick)
                return &device;
        return nullptr;
    }

    std::vector<OpenDevice> m_devices;
};

} // namespace

IGamepadBackend* GamepadBackend_CreateSDL() { return new SDLGamepad(); }
} // namespace Host
