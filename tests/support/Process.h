#pragma once
// Starting the runner (or any program) as a child process in whole-process tests.
#include <string>
#include <vector>

struct ProcessResult {
    bool exited = false;   // ended by exit (not by a signal)
    int exitCode = -1;
    int signal = 0;        // the signal that ended it, when not exited
    bool timedOut = false; // killed after the time limit
    std::string output;    // standard output and standard error, interleaved
};

class ChildProcess {
public:
    // Starts program with the arguments (argv[0] is the program) in the folder
    // (empty: the current one) and this process's environment changed by the
    // "NAME=value" entries; output goes to a file read by Output().
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const std::string& workingDirectory = std::string(),
                 const std::vector<std::string>& environmentChanges = {});
    ~ChildProcess();
    // Waits until the output contains the text or the process ends; false on timeout or end.
    bool WaitForOutput(const std::string& text, double timeoutSeconds);
    void Signal(int signal);
    // True once the process has ended (its result is then kept for Wait).
    bool Ended();
    int Pid() const { return m_pid; }
    // Waits for the end (killing it after the time limit).
    ProcessResult Wait(double timeoutSeconds);
    std::string Output() const;

private:
    // Marks the child ended with the wait status.
    void RecordEnd(int status);

    int m_pid = -1;
    std::string m_outputFile;
    bool m_done = false;
    ProcessResult m_result;
};

// Runs to the end within the time limit.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         double timeoutSeconds, const std::string& workingDirectory = std::string());

std::string ReadTextFile(const std::string& path);
void WriteBinaryFile(const std::string& path, const std::vector<unsigned char>& bytes);
// Waits until the file contains the text; false on timeout.
bool WaitForFileText(const std::string& path, const std::string& text, double timeoutSeconds);
