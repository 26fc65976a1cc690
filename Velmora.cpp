// The runner's program entry.
#include "Files/Run/GameLink.h"
#include "Files/Runner/Runner.h"
#include "Host/Signal/HostSignal.h"

int main(int argc, char** argv)
{
    // First of all: a quit request from now on is never met by the default
    // action (the process killed without its exit code).
    HostSignal_InstallQuitHandlers();
    std::vector<std::string> arguments(argv, argv + argc);
    return Runner_Main(arguments, CompiledGame_FillLink) & 0xFF;
}
