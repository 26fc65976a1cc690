#include "Files/Base/Console.h"

#include "Host/MessageBox/HostMessageBox.h"
#include "Platform/MemoryManager.h"
#include "Host/Terminal/HostTerminal.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace {
TConsole g_debugConsole(1);
TConsole g_releaseConsole(0);
TConsole g_silentAsDebug(1);
DummyConsole g_silentConsole;
std::atomic<void (*)(const char*)> g_debuggerSink{nullptr};

// A log file stays open from its first line to the end of the process (or until
// its name changes); every line is flushed at once, so the file is complete
// after a crash without reopening the file for each line.
struct LogFile {
    std::mutex lock;
    std::string path;
    FILE* file = nullptr;

    void Append(const std::string& name, const char* text, size_t length)
    {
        std::lock_guard<std::mutex> guard(lock);
        if (file && name != path) {
            std::fclose(file);
            file = nullptr;
        }
        if (!file) {
            file = std::fopen(name.c_str(), "a+");
            path = name;
        }
        if (file) {
            std::fwrite(text, 1, length, file);
            std::fflush(file);
        }
    }
};
// Never destroyed: consoles may still be called while other globals are torn
// down; the C library closes the files at exit.
LogFile& g_debugLog = *new LogFile;
LogFile& g_outputLog = *new LogFile;

// Standard-output form of a new-format game's text: CR LF and LF CR pairs become LF.
std::string FoldLineBreaks(const char* text)
{
    std::string out;
    for (const char* p = text; *p; ++p) {
        if ((p[0] == '\r' && p[1] == '\n') || (p[0] == '\n' && p[1] == '\r')) {
            out += '\n';
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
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
        HostTerminal_Write(stdout, buffer, length);
    if (auto sink = g_debuggerSink.load())
        sink(buffer);
    if (m_logFlag == 1) {
        if (settings.debugOutputSwitch)
            g_debugLog.Append(settings.debugOutputFile, buffer, length);
    } else if (settings.outputSwitch) {
        g_outputLog.Append(settings.outputFile, buffer, length);
    }
    if (settings.newFormatGame && !settings.quiet) {
        const std::string folded = FoldLineBreaks(buffer);
        HostTerminal_Write(stdout, folded.data(), folded.size());
    }
    std::fflush(stdout);
}

void Console_ApplyDebugOutput()
{
    silent_csol = g_ConsoleSettings.debugOutputSwitch ? static_cast<tagIConsole*>(&g_silentAsDebug)
                                                      : static_cast<tagIConsole*>(&g_silentConsole);
}

void Console_SetDebuggerSink(void (*sink)(const char* text)) { g_debuggerSink = sink; }

MessageBoxHooks g_MessageBoxHooks;

namespace {
std::string g_windowCaption;
bool g_windowCaptionSet = false;
} // namespace

void Console_SetWindowCaption(const char* caption)
{
    g_windowCaption = caption ? caption : "";
    g_windowCaptionSet = true;
}

const char* Console_WindowCaption() { return g_windowCaptionSet ? g_windowCaption.c_str() : nullptr; }

void Platform_MessageBox(const char* text)
{
    if (g_MessageBoxHooks.leaveFullScreen)
        g_MessageBoxHooks.leaveFullScreen();
    const char* caption = Console_WindowCaption();
    HostMessageBox_Show(caption ? caption : "", text ? text : "", {"OK"}, 0);
}

void Console_PrintMemoryTotals()
{
    char line[96];
    MemoryManager::FormatTotals(line, sizeof(line));
    dbg_csol->Output("%s", line);
}

TErrStreamConsole::TErrStreamConsole() : m_capacity(102400)
{
    // Only the terminator is written: every error report makes two of these,
    // and clearing the whole block each time cost more than the report.
    m_text = static_cast<char*>(MemoryManager::Alloc(static_cast<size_t>(m_capacity), "Files/Code/VM_Exec", __LINE__, false));
    m_text[0] = '\0';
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
