// The display and window built-ins: screen size and modes, anti-aliasing and
// vertical sync, frame timing, the game window's state, size and position,
// the mouse in window and room terms, and saving the screen as a PNG file.
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Base/Timing.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Function/Function_ArgText.h"
#include "Files/Function/Function_GraphicsHandlers.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Graphics_API/Graphics_FunctionsM.h"
#include "Files/IO/IO_Main.h"
#include "Files/Base/RunState.h"
#include "Files/Support/Support_PixelBlock.h"
#include "Host/Window/HostWindow.h"
#include "Platform/MemoryManager.h"

namespace {

int32_t g_timingMethod = 0; // stored for display_get_timing_method; nothing else reads it

void SetBool(RValue& result, bool value) { RValue_SetReal(&result, value ? 1.0 : 0.0); }

// The display-mode setters reset the device at once whether or not the mode changed.
void ResetAfterModeChange(RValue& result, bool changed)
{
    SetBool(result, changed);
    GR_D3D_ResetDevice();
}

// Reads the rectangle of the current target (the back buffer without a
// surface), makes it opaque RGBA and writes it through the save rule.
void SaveScreenRect(const char* fileName, int x, int y, int width, int height)
{
    // The read needs the full size of the target as well as the part wanted from it.
    int screenWidth = 0, screenHeight = 0;
    GR_D3D_GetScreenSize(&screenWidth, &screenHeight);
    // The read takes these by address, so the steps after it use readWidth and readHeight, which
    // describe the block that came back, and not the size asked for.
    int readWidth = width, readHeight = height;
    uint8_t* pixels = GR_D3D_ReadScreenPixels(screenWidth, screenHeight, x, y, &readWidth, &readHeight);
    // A failed read leaves without writing a file, and the script is told nothing.
    if (!pixels)
        return;
    // PNG stores red before blue, so the channels trade places before the write.
    Bitmap_SwapRedBlue(pixels, readWidth, readHeight);
    // Alpha left over from drawing would otherwise show up as transparency in the saved picture.
    Bitmap_SetOpaque(pixels, readWidth, readHeight);
    write_png_file(fileName, pixels, readWidth, readHeight);
    // The pixel block belongs to this function after the read and goes back to MemoryManager, not
    // to free or delete.
    MemoryManager::Free(pixels);
}

} // namespace

// ---- Display ----

GRAPHICS_HANDLER(F_DisplayGetWidth) { RValue_SetReal(&result, GR_Display_GetWidth()); }
// The value goes out as a real, since that is the number type scripts get from these built-ins.
GRAPHICS_HANDLER(F_DisplayGetHeight) { RValue_SetReal(&result, GR_Display_GetHeight()); }
GRAPHICS_HANDLER(F_DisplayGetColourDepth) { RValue_SetReal(&result, GR_Display_GetColourDepth()); }
GRAPHICS_HANDLER(F_DisplayGetFrequency) { RValue_SetReal(&result, GR_Display_GetFrequency()); }
GRAPHICS_HANDLER(F_DisplayGetOrientation) { RValue_SetReal(&result, GR_Display_GetOrientation()); }

// The mode call is evaluated as an argument, so it has finished before ResetAfterModeChange resets
// the device.
GRAPHICS_HANDLER(F_DisplaySetSize) { ResetAfterModeChange(result, GR_Display_SetSize(OBGI32(args, 0), OBGI32(args, 1))); }
GRAPHICS_HANDLER(F_DisplaySetColourDepth) { ResetAfterModeChange(result, GR_Display_SetColourDepth(OBGI32(args, 0))); }
GRAPHICS_HANDLER(F_DisplaySetFrequency) { ResetAfterModeChange(result, GR_Display_SetFrequency(OBGI32(args, 0))); }

GRAPHICS_HANDLER(F_DisplaySetAll)
{
    // Scripts pass frequency before depth; the order must match F_DisplayTestAll, so that a tested
    // set of values can be passed on unchanged.
    const int width = OBGI32(args, 0), height = OBGI32(args, 1), frequency = OBGI32(args, 2), depth = OBGI32(args, 3);
    ResetAfterModeChange(result, GR_Display_SetMode(width, height, frequency, depth));
}

GRAPHICS_HANDLER(F_DisplayTestAll)
{
    // Uses the setter's argument order but only asks about the mode, so no device reset follows.
    const int width = OBGI32(args, 0), height = OBGI32(args, 1), frequency = OBGI32(args, 2), depth = OBGI32(args, 3);
    SetBool(result, GR_Display_TestMode(width, height, frequency, depth));
}

// Registered with one argument, it reads two.
GRAPHICS_HANDLER(F_DisplayReset)
{
    // Leaves before args[1] is read when the script gave fewer than two arguments.
    if (!Graphics_HasArguments(argc, 2, "display_reset"))
        return;
    // Only the low byte of the level is passed on: 258 becomes 2 and -1 becomes 255.
    GR_D3D_SetMultisample(OBGI32(args, 0) & 0xFF);
    GR_D3D_SetVSync(OBGB(args, 1));
    // Unlike the display-mode setters, this does not reset the device here; the change is left to
    // the main window's countdown.
    g_MainWindow.displayChangeCountdown = 1;
}

GRAPHICS_HANDLER(F_DisplayMouseGetX) { RValue_SetReal(&result, GR_Display_GetMouseX()); }
GRAPHICS_HANDLER(F_DisplayMouseGetY) { RValue_SetReal(&result, GR_Display_GetMouseY()); }
GRAPHICS_HANDLER(F_DisplayMouseSet) { GR_Display_SetMouse(OBGI32(args, 0), OBGI32(args, 1)); }

// The switch holds exactly 0 or 1, whichever number the script passed.
GRAPHICS_HANDLER(F_DrawEnableDrawEvent) { g_RunState.drawSwitch = OBGB(args, 0) ? 1 : 0; }

GRAPHICS_HANDLER(F_DisplayGetVertexBufferMethod) { RValue_SetReal(&result, GR_D3D_GetVertexBufferMethod()); }

GRAPHICS_HANDLER(F_DisplaySetVertexBufferMethod)
{
    GR_D3D_SetVertexBufferMethod(OBGI32(args, 0)); // flushes first; other than 0, 1, 2 changes nothing
    // The result is 0 for a refused method too, so a script has to read the method back to learn
    // whether it was taken.
    RValue_SetReal(&result, 0.0);
}

GRAPHICS_HANDLER(F_DisplayGetAlternateSync) { SetBool(result, g_D3D.alternateSync); }

GRAPHICS_HANDLER(F_DisplaySetAlternateSync)
{
    const bool enable = OBGB(args, 0);
    // Set before the test below, so the refused path returns 0 as well.
    RValue_SetReal(&result, 0.0);
    // Only switching on is refused with the legacy interface; switching off still goes through.
    if (enable && g_D3D.legacyInterface) {
        dbg_csol->Output("Alternate Vsync not supported on Windows XP\n");
        return;
    }
    g_D3D.alternateSync = enable;
    g_MainWindow.displayChangeCountdown = 1;
}

// Accepts its argument, changes nothing and answers 0.
GRAPHICS_HANDLER(F_DisplaySetUiVisibility) { RValue_SetReal(&result, 0.0); }

GRAPHICS_HANDLER(F_DisplaySetTimingMethod)
{
    // A value other than 0 or 1 leaves the earlier choice standing, without a message.
    const int32_t method = OBGI32(args, 0);
    if (method == 0 || method == 1)
        g_timingMethod = method;
}

GRAPHICS_HANDLER(F_DisplayGetTimingMethod) { RValue_SetReal(&result, g_timingMethod); }

// The margin is kept within the frame wait's bounds (a negative one would make
// the coarse sleep unbounded).
GRAPHICS_HANDLER(F_DisplaySetSleepMargin) { Timing_SetSleepMargin(OBGI32(args, 0)); }
// Read as unsigned, so the script never sees a negative margin.
GRAPHICS_HANDLER(F_DisplayGetSleepMargin) { RValue_SetReal(&result, uint32_t(g_SleepMargin)); }

// ---- Window ----

GRAPHICS_HANDLER(F_WindowNoEffect) {}
// Answers 1 without asking the window.
GRAPHICS_HANDLER(F_WindowGetVisible) { RValue_SetReal(&result, 1.0); }
GRAPHICS_HANDLER(F_WindowGetZero) { RValue_SetReal(&result, 0.0); }

GRAPHICS_HANDLER(F_WindowSetFullScreen) { GR_Window_SetFullScreen(OBGB(args, 0)); }
GRAPHICS_HANDLER(F_WindowGetFullScreen) { SetBool(result, GR_Window_GetFullScreen()); }

GRAPHICS_HANDLER(F_WindowSetCaption)
{
    ArgText caption(args, 0);
    GR_Window_SetCaption(caption.c_str());
}

GRAPHICS_HANDLER(F_WindowGetCaption)
{
    const char* caption = GR_Window_GetCaption();
    // A null caption becomes an empty string, so the script gets a string either way.
    RValue_SetString(&result, caption ? caption : "");
}

GRAPHICS_HANDLER(F_WindowSetCursor) { GR_Window_SetCursor(OBGI32(args, 0)); }
GRAPHICS_HANDLER(F_WindowGetCursor) { RValue_SetReal(&result, GR_Window_GetCursor()); }
// The cast keeps the bits of a negative number: -1 becomes 0xFFFFFFFF.
GRAPHICS_HANDLER(F_WindowSetColour) { GR_Window_SetColour(uint32_t(OBGI32(args, 0))); }
GRAPHICS_HANDLER(F_WindowGetColour) { RValue_SetReal(&result, GR_Window_GetColour()); }
GRAPHICS_HANDLER(F_WindowSetMinWidth) { GR_Window_SetMinWidth(OBGI32(args, 0)); }
GRAPHICS_HANDLER(F_WindowSetMaxWidth) { GR_Window_SetMaxWidth(OBGI32(args, 0)); }
GRAPHICS_HANDLER(F_WindowSetMinHeight) { GR_Window_SetMinHeight(OBGI32(args, 0)); }
GRAPHICS_HANDLER(F_WindowSetMaxHeight) { GR_Window_SetMaxHeight(OBGI32(args, 0)); }
GRAPHICS_HANDLER(F_WindowSetPosition) { GR_Window_SetPosition(OBGI32(args, 0), OBGI32(args, 1)); }
GRAPHICS_HANDLER(F_WindowSetSize) { GR_Window_SetSize(OBGI32(args, 0), OBGI32(args, 1)); }

GRAPHICS_HANDLER(F_WindowSetRectangle)
{
    GR_Window_SetRectangle(OBGI32(args, 0), OBGI32(args, 1), OBGI32(args, 2), OBGI32(args, 3));
}

// Centres the window's outer rectangle (client area and frame) on the current
// display mode, keeping its size.
GRAPHICS_HANDLER(F_WindowCenter)
{
    Host::DisplayMode mode;
    // The mode is used only when the call succeeds; without one the window stays where it is.
    if (!HostWindow_DesktopMode(&mode))
        return;
    int left = 0, top = 0, right = 0, bottom = 0;
    HostWindow_GetBorders(&left, &top, &right, &bottom);
    // With a client width of 800 and borders of 8 on each side, the outer width is 816.
    const int outerWidth = GR_Window_GetWidth() + left + right;
    const int outerHeight = GR_Window_GetHeight() + top + bottom;
    // The position set is that of the client area, so the left and top borders are added back. On
    // a 1920 wide mode an outer width of 816 gives (1920 - 816) / 2 + 8 = 560. A window larger
    // than the mode gets a negative position, which keeps it centred.
    GR_Window_SetPosition((mode.width - outerWidth) / 2 + left, (mode.height - outerHeight) / 2 + top);
}

GRAPHICS_HANDLER(F_WindowGetX) { RValue_SetReal(&result, GR_Window_GetX()); }
GRAPHICS_HANDLER(F_WindowGetY) { RValue_SetReal(&result, GR_Window_GetY()); }
GRAPHICS_HANDLER(F_WindowGetWidth) { RValue_SetReal(&result, GR_Window_GetWidth()); }
GRAPHICS_HANDLER(F_WindowGetHeight) { RValue_SetReal(&result, GR_Window_GetHeight()); }

GRAPHICS_HANDLER(F_WindowGetVisibleRects)
{
    // The rectangles come back as one flat list of numbers, and the script's array has one element
    // for each number.
    const std::vector<double> rects = GR_Window_GetVisibleRects(OBGR(args, 0), OBGR(args, 1), OBGR(args, 2), OBGR(args, 3));
    RValue_MakeRealArray(&result, int32_t(rects.size()), rects.data());
}

// Comes from the input module's mouse position, while the view and room forms below ask the window
// module.
GRAPHICS_HANDLER(F_WindowMouseGetX) { RValue_SetReal(&result, IO_MouseX()); }
GRAPHICS_HANDLER(F_WindowMouseGetY) { RValue_SetReal(&result, IO_MouseY()); }
GRAPHICS_HANDLER(F_WindowMouseSet) { GR_Window_SetMousePosition(OBGI32(args, 0), OBGI32(args, 1)); }
// The argument is the view whose coordinates are wanted.
GRAPHICS_HANDLER(F_WindowViewMouseGetX) { RValue_SetReal(&result, GR_Window_ViewMouseX(OBGI32(args, 0))); }
GRAPHICS_HANDLER(F_WindowViewMouseGetY) { RValue_SetReal(&result, GR_Window_ViewMouseY(OBGI32(args, 0))); }
// Takes no view argument; it asks for the room position of mouse device 0.
GRAPHICS_HANDLER(F_WindowViewsMouseGetX) { RValue_SetReal(&result, GR_Window_DeviceMouseRoomX(0)); }
GRAPHICS_HANDLER(F_WindowViewsMouseGetY) { RValue_SetReal(&result, GR_Window_DeviceMouseRoomY(0)); }

// ---- Screen saving ----

GRAPHICS_HANDLER(F_ScreenSave)
{
    ArgText fileName(args, 0);
    int width = 0, height = 0;
    // The rectangle is the whole target, so the clipping of the part form is not needed here.
    GR_D3D_GetScreenSize(&width, &height);
    SaveScreenRect(fileName.c_str(), 0, 0, width, height);
}

GRAPHICS_HANDLER(F_ScreenSavePart)
{
    ArgText fileName(args, 0);
    // Kept in 64 bits because the sums below could overflow 32 bits, for example x = 2147483647
    // with a width of 10.
    int64_t x = OBGI32(args, 1), y = OBGI32(args, 2), width = OBGI32(args, 3), height = OBGI32(args, 4);
    int screenWidth = 0, screenHeight = 0;
    GR_D3D_GetScreenSize(&screenWidth, &screenHeight);
    // Cuts off the part left of the screen: x = -10 with width 100 becomes x = 0 with width 90.
    if (x < 0) {
        width += x;
        x = 0;
    }
    if (y < 0) {
        height += y;
        y = 0;
    }
    // Must follow the clipping at zero, since it relies on the final x. On an 800 wide screen x =
    // 700 with width 200 leaves 100, and x = 900 leaves -100, which the test below catches.
    if (x + width > screenWidth)
        width = screenWidth - x;
    if (y + height > screenHeight)
        height = screenHeight - y;
    // Also catches a zero or negative size from the script; no file is written then.
    if (width <= 0 || height <= 0)
        return;
    // After the clipping all four values lie between 0 and the screen size, so the casts lose
    // nothing.
    SaveScreenRect(fileName.c_str(), int(x), int(y), int(width), int(height));
}
