// Joysticks over SDL's joystick interface: device index n is joystick n.
#include "Host/Joystick/JoystickBackend.h"
#include "Host/Joystick/SDL/SDLHat.h"

#include <SDL.h>
#include <cstdio>
#include <cstring>

namespace Host {
namespace {

// Keeps opened joysticks between reads. Both reads go through Open(), and the output is written
// only once it has returned a joystick.
class SDLJoystick final : public IJoystickBackend {
public:
    bool Init() override { return SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0; }

    void Shutdown() override
    {
        // The joysticks are closed while their subsystem is still running.
        for (SDL_Joystick*& joystick : m_open) {
            if (joystick)
                SDL_JoystickClose(joystick);
            joystick = nullptr;
        }
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }

    bool GetCaps(int index, JoystickCaps* caps) override
    {
        SDL_Joystick* joystick = Open(index);
        if (!joystick)
            return false;
        *caps = JoystickCaps();
        const char* name = SDL_JoystickName(joystick);
        // Cuts a longer name to 31 characters and a terminator; SDL may give no name at all.
        std::snprintf(caps->name, sizeof caps->name, "%s", name ? name : "");
        caps->axes = SDL_JoystickNumAxes(joystick);
        caps->buttons = SDL_JoystickNumButtons(joystick);
        // The first two axes have no bit. With 4 axes, axis 2 sets 1 and axis 3 sets 2, so flags
        // becomes 3.
        for (int axis = 2; axis < 6 && axis < caps->axes; ++axis)
            caps->flags |= 1u << (axis - 2);
        if (SDL_JoystickNumHats(joystick) > 0)
            caps->flags |= 16;
        return true;
    }

    bool GetPosition(int index, JoystickPosition* position) override
    {
        SDL_Joystick* joystick = Open(index);
        if (!joystick)
            return false;
        *position = JoystickPosition();
        const int axes = SDL_JoystickNumAxes(joystick);
        // Shifts SDL's -32768..32767 to 0..65535. Axes the device lacks keep the default 32767.
        for (int axis = 0; axis < 6 && axis < axes; ++axis)
            position->axes[axis] = static_cast<uint32_t>(SDL_JoystickGetAxis(joystick, axis) + 32768);
        const int buttons = SDL_JoystickNumButtons(joystick);
        // Stops at 32 buttons, the width of the mask.
        for (int button = 0; button < 32 && button < buttons; ++button)
            if (SDL_JoystickGetButton(joystick, button))
                position->buttons |= 1u << button;
        if (SDL_JoystickNumHats(joystick) > 0)
            position->pov = SDLHat_ToPov(SDL_JoystickGetHat(joystick, 0));
        return true;
    }

private:
    // The joystick of the device index, opened on first use and again after
    // it was unplugged; every call reads the device afresh.
    SDL_Joystick* Open(int index)
    {
        if (index < 0 || index >= kSlots)
            return nullptr;
        // Refreshes the readings and the attached state, so it comes before the check below.
        SDL_JoystickUpdate();
        // A reference, so closing and reopening change the slot itself.
        SDL_Joystick*& joystick = m_open[index];
        if (joystick && !SDL_JoystickGetAttached(joystick)) {
            SDL_JoystickClose(joystick);
            joystick = nullptr;
        }
        // Fails softly: with no such device, or when opening fails, the slot stays null and the
        // next read tries again.
        if (!joystick && index < SDL_NumJoysticks())
            joystick = SDL_JoystickOpen(index);
        return joystick;
    }

    static constexpr int kSlots = 2;
    SDL_Joystick* m_open[kSlots] = {};
};

} // namespace

IJoystickBackend* JoystickBackend_CreateSDL() { return new SDLJoystick(); }
} // namespace Host
