/*
 * Starts a program with its output going to a file and follows it by polling. A file, unlike a
 * pipe, cannot fill up and stall a child that nobody reads from, and it can be read again at any
 * time. Ended and Wait collect the exit status without blocking; m_done then keeps the process id
 * from being waited for or signalled again. RunProcess does the whole round for a program that
 * just has to finish.
 */
#include "support/Process.h"
#include "support/TestPaths.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
// This process's environment with the given "NAME=value" entries in place of
// (or added to) the entries of the same names.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& changes)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry)
        environment.push_back(*entry);
    for (const std::string& change : changes) {
        // The prefix keeps its '=': "HOME=/x" gives "HOME=", which leaves an entry such as
        // "HOMEPAGE=y" alone.
        std::string prefix = change.substr(0, change.find('=') + 1);
        std::erase_if(environment, [&](const std::string& entry) { return entry.rfind(prefix, 0) == 0; });
        environment.push_back(change);
    }
    return environment;
}
} // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& workingDirectory, const std::vector<std::string>& environmentChanges)
{
    m_outputFile = TestPaths::MakeTempDir("proc") + "/output.txt";
    // The pointers borrow the caller's strings. The program's path is not added, so the first
    // argument must be the name the program sees as argv[0].
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // Prepared before fork: in a process with several threads the child should not allocate
    // memory, since another thread may have held the allocator's lock.
    std::vector<std::string> environment = ChildEnvironment(environmentChanges);
    std::vector<char*> envp;
    for (const std::string& entry : environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    m_pid = fork();
    if (m_pid == 0) {
        int fd = open(m_outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Both streams share one open file and its position, so they append to each other instead
        // of overwriting.
        dup2(fd, 1);
        dup2(fd, 2);
        if (!workingDirectory.empty() && chdir(workingDirectory.c_str()) != 0)
            _exit(127);
        execve(program.c_str(), argv.data(), envp.data());
        // Reached only when execve fails. _exit skips the exit handlers and stream buffers copied
        // from the test process; 127 is the shell's code for a command not found.
        _exit(127);
    }
}

ChildProcess::~ChildProcess()
{
    // A failed fork leaves -1, and kill with -1 would signal all processes it may reach. Waiting
    // after the kill leaves no zombie.
    if (!m_done && m_pid > 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
}

std::string ChildProcess::Output() const { return ReadTextFile(m_outputFile); }

void ChildProcess::RecordEnd(int status)
{
    m_done = true;
    m_result.exited = WIFEXITED(status);
    m_result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    m_result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

bool ChildProcess::WaitForOutput(const std::string& text, double timeoutSeconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (Output().find(text) != std::string::npos)
            return true;
        // The output is read once more after the end, because the child may have written the text
        // between the first look and its exit.
        if (Ended())
            return Output().find(text) != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

bool ChildProcess::Ended()
{
    int status;
    // With WNOHANG, waitpid returns 0 while the child runs. m_done is tested first, as a collected
    // id can be given to another process.
    if (!m_done && waitpid(m_pid, &status, WNOHANG) == m_pid)
        RecordEnd(status);
    return m_done;
}

void ChildProcess::Signal(int signal)
{
    if (!m_done)
        kill(m_pid, signal);
}

ProcessResult ChildProcess::Wait(double timeoutSeconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (!m_done) {
        int status;
        pid_t got = waitpid(m_pid, &status, WNOHANG);
        if (got == m_pid) {
            RecordEnd(status);
            break;
        }
        // Tested after waitpid, so a child that has already ended reports its real result even
        // with a timeout of 0. After SIGKILL the wait may block, since the signal cannot be
        // caught.
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
            m_done = true;
            m_result.timedOut = true;
            m_result.signal = SIGKILL;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Read after the child has ended, so what it wrote up to then is included; calling Wait again
    // returns the same stored status.
    m_result.output = Output();
    return m_result;
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments, double timeoutSeconds,
                         const std::string& workingDirectory)
{
    ChildProcess child(program, arguments, workingDirectory);
    return child.Wait(timeoutSeconds);
}

std::string ReadTextFile(const std::string& path)
{
    // A file that cannot be opened reads as "", so polling can start before it exists.
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void WriteBinaryFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool WaitForFileText(const std::string& path, const std::string& text, double timeoutSeconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (ReadTextFile(path).find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}
