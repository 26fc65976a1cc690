#pragma once
// The runner's printf-like output sinks. Three fixed consoles exist for the
// whole run: the debug console (warnings, log flag 1), the release console
// (messages that must be seen, log flag 0) and the silent console (start-up
// progress; prints nothing unless "-debugoutput" turned it into a TConsole).
#include <cstdint>
#include <string>

class tagIConsole {
public:
    virtual ~tagIConsole() = default;
    virtual bool Reserved(int, int) { return true; }
    virtual void Output(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
};

class TConsole final : public tagIConsole {
public:
    explicit TConsole(unsigned char logFlag) : m_logFlag(logFlag) {}
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));

private:
    unsigned char m_logFlag;
};

class DummyConsole final : public tagIConsole {
public:
    void Output(const char*, ...) override __attribute__((format(printf, 2, 3))) {}
};

// Collects text in memory (error reports); grows instead of cutting.
class TErrStreamConsole final : public tagIConsole {
public:
    TErrStreamConsole();
    ~TErrStreamConsole() override;
    TErrStreamConsole(const TErrStreamConsole&) = delete;
    TErrStreamConsole& operator=(const TErrStreamConsole&) = delete;
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    const char* Text() const { return m_text; }
    int32_t Capacity() const { return m_capacity; }

private:
    char* m_text;
    int32_t m_capacity;
};

extern tagIConsole* dbg_csol;    // debug console
extern tagIConsole* rel_csol;    // release console
extern tagIConsole* silent_csol; // silent console (start-up log)

// Log files and switches set by "-output" and "-debugoutput".
struct ConsoleSettings {
    bool outputSwitch = false;
    std::string outputFile;
    bool debugOutputSwitch = false;
    std::string debugOutputFile;
    bool quiet = false;         // "-headless": nothing goes to standard output
    bool newFormatGame = false; // new-format games fold CR LF / LF CR pairs into LF on standard output
};
extern ConsoleSettings g_ConsoleSettings;

// Applies "-debugoutput": the silent console takes on the debug console's behaviour.
void Console_ApplyDebugOutput();
// Hands every formatted console line to the remote debugger while set (null: none).
void Console_SetDebuggerSink(void (*sink)(const char* text));

// Shows the text in a message box with an OK button, after leaving full screen.
// The main window as message boxes need it: its caption (kept here by
// GR_Window_SetCaption; null before the first) and leaving full screen, which
// the runner connects at start-up (a null hook is passed over).
void Console_SetWindowCaption(const char* caption);
const char* Console_WindowCaption();
struct MessageBoxHooks {
    void (*leaveFullScreen)() = nullptr;
};
extern MessageBoxHooks g_MessageBoxHooks;
// A message box bearing the window's caption, with one OK button; the window
// leaves full screen first.
void Platform_MessageBox(const char* text);
// Prints the memory manager's totals on the debug console.
void Console_PrintMemoryTotals();
