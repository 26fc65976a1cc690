#include "Host/MessageBox/MessageBoxBackend.h"

#include <SDL.h>

namespace Host {
int MessageBox_ShowSDL(const std::string& caption, const std::string& text, const std::vector<std::string>& buttons,
                       int defaultButton)
{
    // Return and Escape both press the default button (a plain box's OK), as
    // the desktop's own message boxes close on either.
    constexpr Uint32 kKeys = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    std::vector<SDL_MessageBoxButtonData> data;
    for (size_t i = 0; i < buttons.size(); ++i)
        data.push_back({static_cast<int>(i) == defaultButton ? kKeys : 0, static_cast<int>(i), buttons[i].c_str()});
    if (data.empty())
        data.push_back({kKeys, 0, "OK"});
    SDL_MessageBoxData box = {};
    box.flags = SDL_MESSAGEBOX_INFORMATION;
    box.title = caption.c_str();
    box.message = text.c_str();
    box.numbuttons = static_cast<int>(data.size());
    box.buttons = data.data();
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) != 0)
        return -1;
    return pressed < 0 ? defaultButton : pressed;
}
}
