/*
 * Goes to SDL while its video subsystem runs and otherwise to a mutex-guarded string; the choice
 * is made anew on each call.
 */
#include "Host/Clipboard/HostClipboard.h"

#include <SDL.h>
#include <mutex>

namespace {
std::mutex g_lock;
std::string g_localText; // used while no SDL video subsystem runs

bool UseSDL() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }
}

void HostClipboard_SetText(const std::string& text)
{
    if (UseSDL() && SDL_SetClipboardText(text.c_str()) == 0)
        return;
    std::lock_guard<std::mutex> lock(g_lock);
    g_localText = text;
}

std::string HostClipboard_GetText()
{
    if (UseSDL()) {
        char* text = SDL_GetClipboardText();
        std::string result = text ? text : "";
        // SDL returns an allocated copy, so it is freed once result holds the bytes.
        SDL_free(text);
        return result;
    }
    std::lock_guard<std::mutex> lock(g_lock);
    return g_localText;
}

bool HostClipboard_HasText()
{
    if (UseSDL())
        return SDL_HasClipboardText() == SDL_TRUE;
    std::lock_guard<std::mutex> lock(g_lock);
    return !g_localText.empty();
}
