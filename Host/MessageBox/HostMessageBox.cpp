#include "Host/MessageBox/HostMessageBox.h"
#include "Host/MessageBox/MessageBoxBackend.h"
#include "Host/Signal/HostSignal.h"
#include "Host/Terminal/HostTerminal.h"

#include <cstdio>
#include <mutex>

namespace {
std::mutex g_lock;
Host::MessageBoxBackend g_backend = Host::MessageBoxBackend::Null;
Host::MessageBoxProvider g_provider;
}

void HostMessageBox_SetBackend(Host::MessageBoxBackend backend)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_backend = backend;
}

void HostMessageBox_SetProvider(Host::MessageBoxProvider provider)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_provider = std::move(provider);
}

int HostMessageBox_Show(const char* caption, const char* text, const std::vector<std::string>& buttons,
                        int defaultButton)
{
    Host::MessageBoxProvider provider;
    Host::MessageBoxBackend backend;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        provider = g_provider;
        backend = g_backend;
    }
    std::string captionText = caption ? caption : "";
    std::string bodyText = text ? text : "";
    if (provider)
        return provider(captionText, bodyText, buttons);
    if (backend == Host::MessageBoxBackend::SDL) {
        // The box holds the main thread until it is closed: a quit request meanwhile
        // closes it with the process.
        HostSignal_BeginModal();
        int pressed = Host::MessageBox_ShowSDL(captionText, bodyText, buttons, defaultButton);
        HostSignal_EndModal();
        if (pressed >= 0)
            return pressed;
    }
    // No box can be shown: the text goes to standard error and the default answers.
    // Without a caption the text stands alone (no leading ": ").
    const std::string line = (captionText.empty() ? std::string() : captionText + ": ") + bodyText + "\n";
    HostTerminal_Write(stderr, line.data(), line.size());
    return defaultButton;
}
