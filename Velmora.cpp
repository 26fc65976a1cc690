// The runner's program entry.
#include "Files/Run/GameLink.h"
#include "Files/Runner/Runner.h"

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv, argv + argc);
    return Runner_Main(arguments, CompiledGame_FillLink) & 0xFF;
}
