// Writes debug files for the debug-information fuzz target's game into a
// folder: its seed corpus.
//   fuzz_debug_info_seeds <folder>
#include <fstream>
#include <string>

#include "DebugInfoFuzzGame.h"

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    int n = 0;
    for (const std::vector<uint8_t>& file : debuginfofuzz::Seeds()) {
        std::ofstream out(std::string(argv[1]) + "/debug" + std::to_string(n++), std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        if (!out)
            return 1;
    }
    return 0;
}
