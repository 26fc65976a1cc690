// Writes one of the game's key recordings from its key script, for runs outside
// the tests (benchmarks/game_window_vs_love.sh plays one back in a window):
//   velmora_recording <name> <folder> [steps]
// writes folder/name ("letter_and_ladder.rec", ...: support/GameRecordings.h),
// its first `steps` steps when given. Exit 1 with a message for an unknown name,
// a bad step count or a folder that cannot be written.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "support/GameRecordings.h"

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: velmora_recording <name> <folder> [steps]\n");
        return 1;
    }
    int steps = -1;
    if (argc == 4) {
        char* end = nullptr;
        const long n = std::strtol(argv[3], &end, 10);
        if (end == argv[3] || *end != '\0' || n < 1 || n > 1000000) {
            std::fprintf(stderr, "velmora_recording: \"%s\" is not a step count\n", argv[3]);
            return 1;
        }
        steps = int(n);
    }
    try {
        WriteGameRecording(argv[1], argv[2], steps);
        const std::filesystem::path written = std::filesystem::path(argv[2]) / argv[1];
        std::error_code error;
        if (std::filesystem::file_size(written, error) == 0 || error) {
            std::fprintf(stderr, "velmora_recording: %s cannot be written\n", written.c_str());
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora_recording: %s\n", e.what());
        return 1;
    }
    return 0;
}
