#include "Host/Process/ProcessBackend.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace Host {

bool Process_SpawnPosix(const std::string& program, const std::vector<std::string>& arguments,
                        std::shared_ptr<std::atomic<bool>> ended)
{
    if (program.empty())
        return false;
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    // The child reads nothing from the game's standard input.
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return false;
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    // glibc reports a failed exec (program missing or not executable) here.
    int error = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return false;

    // Nobody waits for the opener; a detached waiter keeps it from lingering as a zombie.
    std::thread([pid, ended] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (ended)
            ended->store(true);
    }).detach();
    return true;
}

} // namespace Host

// On Linux a niceness set for "this process" with id 0 belongs to the calling
// thread alone, which is what the main thread's priority asks for.
bool Host::Process_SetNicenessPosix(int niceness) { return setpriority(PRIO_PROCESS, 0, niceness) == 0; }

int Host::Process_NicenessPosix()
{
    errno = 0;
    const int niceness = getpriority(PRIO_PROCESS, 0);
    return errno == 0 ? niceness : 0;
}
