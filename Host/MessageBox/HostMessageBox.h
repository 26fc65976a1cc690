#pragma once
// Modal message boxes. The SDL backend shows a real box, which Return and
// Escape close with its default button as a click does; the Null backend (or a
// box requested with no display) prints the text to standard error and answers
// with the default button. Tests install a provider that answers without a person.
#include <functional>
#include <string>
#include <vector>

namespace Host {
enum class MessageBoxBackend : unsigned char { Null, SDL };
using MessageBoxProvider =
    std::function<int(const std::string& caption, const std::string& text, const std::vector<std::string>& buttons)>;
}

void HostMessageBox_SetBackend(Host::MessageBoxBackend backend);
// Replaces every backend while set; an empty function removes it.
void HostMessageBox_SetProvider(Host::MessageBoxProvider provider);
// Shows the box and returns the index of the button pressed (the default
// button when the box cannot be shown).
int HostMessageBox_Show(const char* caption, const char* text, const std::vector<std::string>& buttons, int defaultButton);
