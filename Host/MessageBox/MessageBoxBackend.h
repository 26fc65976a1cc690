#pragma once
// Private to Host/MessageBox.
#include <string>
#include <vector>

namespace Host {
// Returns the pressed button, or -1 when no box could be shown.
int MessageBox_ShowSDL(const std::string& caption, const std::string& text, const std::vector<std::string>& buttons,
                       int defaultButton);
}
