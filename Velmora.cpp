// The runner's program entry.
#include "Files/Runner/Runner.h"

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv, argv + argc);
    return Runner_Main(arguments) & 0xFF;
}
