/*
 * Lets scripts reach the process priority, the window title and the clipboard, and hands out
 * tokens for the window and the graphics device. Handlers turn script arguments into host or
 * graphics calls and keep no state of their own. InitOSFunctions must run before scripts can call
 * them by name.
 */
#include "Files/Function/Function_OS.h"

#include <string>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Function/Function_ArgText.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Host/Clipboard/HostClipboard.h"
#include "Host/Process/HostProcess.h"
#include "Host/Window/HostWindow.h"

namespace {

// Supplies the common handler signature. The two instance parameters stay unnamed because no
// handler here uses them.
#define HANDLER(name) void name(RValue& result, CInstance*, CInstance*, [[maybe_unused]] int argc, RValue* args)

HANDLER(F_SetProgramPriority) { HostProcess_SetPriority(OBGI32(args, 0)); }

HANDLER(F_SetApplicationTitle)
{
    ArgText title(args, 0);
    GR_Window_SetCaption(title.c_str());
}

HANDLER(F_ClipboardHasText)
{
    Builtin_SetReal(result, HostClipboard_HasText() ? 1 : 0);
}

HANDLER(F_ClipboardGetText)
{
    // A clipboard without text gives an empty string, not undefined. The text is held in a local
    // string until the result has been set.
    const std::string text = HostClipboard_HasText() ? HostClipboard_GetText() : std::string();
    RValue_Release(&result);
    RValue_SetUndefined(&result);
    RValue_SetString(&result, text.c_str());
}

// A value that is not text changes nothing; the empty text clears the clipboard.
HANDLER(F_ClipboardSetText)
{
    if (RValue_Kind(&args[0]) != KIND_STRING) {
        Builtin_SetReal(result, 0);
        return;
    }
    const char* text = RValue_GetStringText(&args[0]);
    // A string value with a null text pointer is treated like the empty text.
    HostClipboard_SetText(text != nullptr ? text : "");
}

// Scripts get handles, never addresses: the window and the device are named
// by fixed tokens while they exist, and by the null pointer otherwise.
HANDLER(F_WindowHandle)
{
    RValue_Release(&result);
    RValue_SetPointer(&result, HostWindow_Exists() ? kOSWindowHandle : 0);
}

HANDLER(F_WindowDevice)
{
    RValue_Release(&result);
    RValue_SetPointer(&result, GR_D3D_Device() != nullptr ? kOSDeviceHandle : 0);
}

} // namespace

void InitOSFunctions()
{
    Function_Add("window_handle", F_WindowHandle, 0, 1);
    Function_Add("window_device", F_WindowDevice, 0, 1);
    Function_Add("set_program_priority", F_SetProgramPriority, 1, 1);
    Function_Add("set_application_title", F_SetApplicationTitle, 1, 1);
    Function_Add("clipboard_has_text", F_ClipboardHasText, 0, 1);
    Function_Add("clipboard_set_text", F_ClipboardSetText, 1, 1);
    Function_Add("clipboard_get_text", F_ClipboardGetText, 0, 1);
}
