// libFuzzer target of buffer_load: the input is written as a file into a
// temporary save area and loaded as a game loads a saved buffer, then read
// back with every data type from every position, copied, filled, digested and
// Base64 encoded and decoded. The running game then takes the loaded buffer
// as a saved game (game_load_buffer) and plays a step, saves itself into the
// second buffer (whatever its kind and alignment) and loads that back over a
// step, and finally returns to the state it had before the input.
// Nothing may read or write outside the buffer.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>
#include <unistd.h>

#include "Files/Buffer/Buffer_Functions.h"
#include "Files/IO/LoadSave.h"
#include "Files/Run/Run_SaveLoad.h"
#include "Files/Runner/GameFile.h"
#include "SaveLoadFuzzGame.h"
#include "fuzz/FuzzBuiltinCalls.h"

using namespace fuzzcall;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = false;
    static std::string folder;
    static std::vector<uint8_t> baseline;
    if (!ready) {
        savefuzz::Running();
        baseline = savefuzz::Game::Save();
        Quieten();
        InitBufferFunctions();
        char pattern[] = "/tmp/vl_buffer_fuzz_XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        folder = std::string(pattern) + "/";
        Platform_SetSavePrePend(folder);
        ready = true;
    }
    if (!LoadSave_WriteSaveFile("saved.bin", data, size))
        std::abort();
    RValue loaded = Call("buffer_load", {Text("saved.bin")});
    const double b = loaded.val;
    if (b < 0) {
        Buffer_FreeAll();
        return 0;
    }
    const double length = Call("buffer_get_size", {Number(b)}).val;
    if (length != static_cast<double>(size))
        std::abort();
    // The first bytes choose the walk: a data type and a stride.
    for (int type = 1; type <= 13; ++type) {
        Discard(Call("buffer_seek", {Number(b), Number(0), Number(0)}));
        for (size_t i = 0; i < size + 2 && i < 512; ++i)
            Discard(Call("buffer_read", {Number(b), Number(type)}));
        Discard(Call("buffer_peek", {Number(b), Number(size ? data[0] : 0), Number(type)}));
    }
    const double other = Call("buffer_create", {Number(8), Number(size % 3), Number(size ? data[size - 1] % 16 + 1 : 1)}).val;
    Discard(Call("buffer_copy", {Number(b), Number(size > 1 ? data[1] : 0), Number(-1), Number(other), Number(3)}));
    Discard(Call("buffer_fill", {Number(other), Number(1), Number(size ? data[0] % 13 + 1 : 5), Number(7), Number(-1)}));
    Discard(Call("buffer_md5", {Number(b), Number(0), Number(-1)}));
    Discard(Call("buffer_sha1", {Number(other), Number(-3), Number(100)}));
    RValue encoded = Call("buffer_base64_encode", {Number(b), Number(0), Number(-1)});
    RValue copy;
    RValue_Copy(&copy, &encoded);
    const double decoded = Call("buffer_base64_decode", {copy}).val;
    Discard(Call("buffer_write", {Number(b), Number(11), Text("tail")}));
    Discard(Call("buffer_save", {Number(b), Text("again.bin")}));
    Discard(Call("buffer_load_ext", {Number(other), Text("again.bin"), Number(size ? data[0] : 0)}));
    RValue_Free(&encoded);
    (void)decoded;
    // The loaded bytes as a saved game: refused with a warning unless they
    // are one, and the game runs on either way.
    Game_LoadBuffer(static_cast<int32_t>(b));
    savefuzz::PlaySteps(1);
    Game_SaveBuffer(static_cast<int32_t>(other));
    Game_LoadBuffer(static_cast<int32_t>(other));
    savefuzz::PlaySteps(1);
    Buffer_FreeAll();
    // Back to the same running game for the next input.
    if (!Game_LoadBytes(baseline.data(), baseline.size()) || !Game_ProcessQueuedLoad())
        std::abort();
    return 0;
}
