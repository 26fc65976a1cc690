#include "Files/Base/Console.h"

#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Host/MessageBox/HostMessageBox.h"
#include "Platform/MemoryManager.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {
TConsole g_debugConsole(1);
TConsole g_releaseConsole(0);
TConsole g_silentAsDebug(1);
DummyConsole g_silentConsole;
std::atomic<void (*)(const char*)> g_debuggerSink{nullptr};

void AppendToFile(const std::string& path, const char* text, size_t length)
{
    if (FILE* file = std::fopen(path.c_str(), "a+")) {
        std::fwrite(text, 1, length, file);
        std::fclose(file);
    }
}

// Standard-output form of a new-format game's text: CR LF and LF CR pairs become LF.
void WriteFoldedLineBreaks(const char* text)
{
    for (const char* p = text; *p; ++p) {
        if ((p[0] == '\r' && p[1] == '\n') || (p[0] == '\n' && p[1] == '\r')) {
            std::fputc('\n', stdout);
            ++p;
        } else {
            std::fputc(*p, stdout);
        }
    }
}
} // namespace

tagIConsole* dbg_csol = &g_debugConsole;
tagIConsole* rel_csol = &g_releaseConsole;
tagIConsole* silent_csol = &g_silentConsole;
ConsoleSettings g_ConsoleSettings;

void TConsole::Output(const char* format, ...)
{
    if (!format)
        return;
    char buffer[4096];
    va_list args;
    va_start(args, format);
    int written = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (written < 0)
        return;
    size_t length = std::strlen(buffer);

    const ConsoleSettings& settings = g_ConsoleSettings;
    if (!settings.newFormatGame && !settings.quiet)
        std::fwrite(buffer, 1, length, stdout);
    if (auto sink = g_debuggerSink.load())
        sink(buffer);
    if (m_logFlag == 1) {
        if (settings.debugOutputSwitch)
            AppendToFile(settings.debugOutputFile, buffer, length);
    } else if (settings.outputSwitch) {
        AppendToFile(settings.outputFile, buffer, length);
    }
    if (settings.newFormatGame && !settings.quiet)
        WriteFoldedLineBreaks(buffer);
    std::fflush(stdout);
}

void Console_ApplyDebugOutput()
{
    silent_csol = g_ConsoleSettings.debugOutputSwitch ? static_cast<tagIConsole*>(&g_silentAsDebug)
                                                      : static_cast<tagIConsole*>(&g_silentConsole);
}

void Console_SetDebuggerSink(void (*sink)(const char* text)) { g_debuggerSink = sink; }

void Platform_MessageBox(const char* text)
{
    GR_Window_LeaveFullScreen();
    const char* caption = GR_Window_GetCaption();
    HostMessageBox_Show(caption ? caption : "", text ? text : "", {"OK"}, 0);
}

TErrStreamConsole::TErrStreamConsole() : m_capacity(102400)
{
    m_text = static_cast<char*>(MemoryManager::Alloc(static_cast<size_t>(m_capacity), "Files/Code/VM_Exec", __LINE__, true));
}

TErrStreamConsole::~TErrStreamConsole() { MemoryManager::Free(m_text); }

void TErrStreamConsole::Output(const char* format, ...)
{
    char scratch[16384];
    va_list args;
    va_start(args, format);
    int written = std::vsnprintf(scratch, sizeof(scratch), format, args);
    va_end(args);
    if (written < 0)
        return;
    size_t added = std::strlen(scratch);
    size_t length = std::strlen(m_text);
    if (length + added + 2 >= static_cast<size_t>(m_capacity)) {
        m_capacity = static_cast<int32_t>(added) + m_capacity + 1024;
        MemoryManager::SetLength(&m_text, static_cast<size_t>(m_capacity), "Files/Code/VM_Exec", __LINE__);
    }
    std::memcpy(m_text + length, scratch, added + 1);
}
