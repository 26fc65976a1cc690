#pragma once
// Looking into the runner's dialog forms as a provider answers them.
#include <string>

#include <gtest/gtest.h>

#include "Host/Dialog/HostDialog.h"

// A form's first control of a kind (null when it has none).
inline Host::DialogControl* DialogForm_First(Host::DialogForm& form, Host::DialogControlKind kind)
{
    for (Host::DialogControl& c : form.controls)
        if (c.kind == kind)
            return &c;
    return nullptr;
}

// The id of the button with the label (a failure of the test when there is none).
inline int DialogForm_Button(const Host::DialogForm& form, const std::string& label)
{
    for (const Host::DialogControl& c : form.controls)
        if (c.kind == Host::DialogControlKind::Button && c.text == label)
            return c.id;
    ADD_FAILURE() << "no button " << label;
    return -2;
}
