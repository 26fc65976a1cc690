#pragma once
// Private to Host/Dialog: what each dialog backend implements.
#include "Host/Dialog/HostDialog.h"

namespace Host {
class IDialogBackend {
public:
    virtual ~IDialogBackend() = default;
    virtual int RunModal(DialogForm& form, const DialogHandler& handler) = 0;
    virtual int Open(const DialogForm& form, DialogClosed closed) = 0;
    virtual void Close(int handle) = 0;
    virtual bool IsOpen(int handle) = 0;
    virtual void Pump() = 0;
    // The tallest a dialog may be on the display; 0 when not known.
    virtual int MaxHeight() = 0;
};

IDialogBackend* DialogBackend_Null();
IDialogBackend* DialogBackend_SDL();
// The font set by HostDialog_SetFont (null until set).
const DialogFont* Dialog_Font();
// The glyph of a code point (a stand-in for one the font lacks); null without a font.
const DialogGlyph* Dialog_Glyph(uint32_t codePoint);
// Reads the code point at text[*at] and steps past it (a broken byte reads as itself).
uint32_t Dialog_NextCodePoint(const std::string& text, size_t* at);
}
