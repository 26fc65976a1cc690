// libFuzzer target of the zip and CSV readers behind zip_unzip and load_csv.
// The first byte chooses the reader; the rest is the file. A zip is unpacked
// into a folder of the save area, and nothing may appear outside that folder
// nor more bytes than the archive's bound; a CSV becomes a grid that the grid
// built-ins then use. A few steps of a running game follow.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>

#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_File.h"
#include "Files/IO/LoadSave.h"
#include "Files/Run/Run_Unzip.h"
#include "SaveLoadFuzzGame.h"
#include "fuzz/FuzzBuiltinCalls.h"

namespace fs = std::filesystem;
using namespace fuzzcall;

namespace {

// Every byte below the folder, counted; aborts on anything that is not a
// plain file or folder (a link was made).
uint64_t TreeBytes(const fs::path& folder)
{
    uint64_t total = 0;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
        if (entry.is_symlink())
            std::abort();
        if (entry.is_regular_file())
            total += entry.file_size();
    }
    return total;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fs::path save;
    if (save.empty()) {
        savefuzz::Running();
        Quieten();
        InitDSFunctions();
        InitFileFunctions();
        save = fs::temp_directory_path() / ("vl_archive_fuzz_" + std::to_string(getpid()));
        fs::create_directories(save);
        Platform_SetSavePrePend(save.string() + "/");
    }
    if (size < 1)
        return 0;
    std::error_code error;
    fs::remove_all(save / "out", error);
    const fs::path file = save / (data[0] & 1 ? "input.csv" : "input.zip");
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
    if (data[0] & 1) {
        RValue grid = Call("load_csv", {Text("input.csv")});
        if (RValue_Kind(&grid) == KIND_NUMBER && grid.val >= 0) {
            Discard(Call("ds_grid_width", {Number(grid.val)}));
            Discard(Call("ds_grid_get", {Number(grid.val), Number(0), Number(0)}));
            Discard(Call("ds_grid_sort", {Number(grid.val), Number(0), Number(1)}));
            Discard(Call("ds_grid_destroy", {Number(grid.val)}));
        }
        RValue_Free(&grid);
    } else {
        Discard(Call("zip_unzip", {Text("input.zip"), Text("out")}));
        // Nothing beside the folder but the input; within it, no more than the bound.
        for (const auto& entry : fs::directory_iterator(save))
            if (entry.path() != file && entry.path() != save / "out")
                std::abort();
        if (fs::exists(save / "out") && TreeBytes(save / "out") > Unzip_MostUnpackedBytes(size - 1))
            std::abort();
    }
    fs::remove(file, error);
    Ds_FreeAll();
    savefuzz::PlaySteps(2);
    return 0;
}
