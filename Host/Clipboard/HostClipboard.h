#pragma once
// The system clipboard (plain text). Without a display the text is kept in the
// process, so copy and paste still work within it.
#include <string>

void HostClipboard_SetText(const std::string& text);
std::string HostClipboard_GetText();
bool HostClipboard_HasText();
