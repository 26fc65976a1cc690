// A bytecode game loads secure map files: one signed on this machine loads,
// one signed elsewhere is refused without reading past its signature (the
// rest of a file may be as large as the disk allows).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>

#include "Assembler.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Function/Function_DsSecure.h"
#include "Files/IO/LoadSave.h"
#include "Files/Support/Support_DsTables.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace {

// The process's peak resident size so far, in bytes.
size_t PeakResidentBytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return size_t(usage.ru_maxrss) * 1024;
}

class SecureMapFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        save = fs::weakly_canonical(TestPaths::MakeTempDir("securemapfile")).string();
        vlpack::GameDescription game;
        game.objects = {MakeObject("obj_a", {})};
        game.rooms = {MakeRoom("room0", {})};
        game.bytecode.localCount = 1;
        // ds_map_secure_save(ds_map_create(), "good.dat"), then the loads.
        saveGood = vlpack::Assemble(game, "save_good",
                                    "push.s \"good.dat\"\nconv.s.v\ncall.i ds_map_create 0\n"
                                    "call.i ds_map_secure_save 2\nret.v");
        loadGood = vlpack::Assemble(game, "load_good", "push.s \"good.dat\"\nconv.s.v\ncall.i ds_map_secure_load 1\nret.v");
        loadForeign =
            vlpack::Assemble(game, "load_foreign", "push.s \"foreign.dat\"\nconv.s.v\ncall.i ds_map_secure_load 1\nret.v");
        ASSERT_TRUE(harness.LoadBytecode(game)) << harness.Error();
        Platform_SetSavePrePend(save + "/");
        Platform_SetProgramDirectory(save + "/");
    }
    void TearDown() override
    {
        Ds_FreeAll();
        Platform_SetSavePrePend("");
        Platform_SetProgramDirectory("");
    }
    double Run(int index)
    {
        CCode code(index, false);
        RValue result;
        RValue_SetUndefined(&result);
        EXPECT_TRUE(VM_Execute(&code, nullptr, nullptr, &result, nullptr, 0, nullptr));
        const double value = RValue_Kind(&result) == KIND_NUMBER ? result.val : -99;
        RValue_Free(&result);
        return value;
    }

    std::string save;
    GameHarness harness;
    int saveGood = -1, loadGood = -1, loadForeign = -1;
};

TEST_F(SecureMapFile, AFileSignedElsewhereIsNotReadPastItsSignature)
{
    Run(saveGood);
    EXPECT_GE(Run(loadGood), 0);
    // Another machine's signature, then 512 MiB (sparse: no disk is used).
    std::string signature = DsSecure_Signature();
    ASSERT_EQ(signature.size(), size_t(DsSecure_SignatureLength));
    signature[0] = signature[0] == '0' ? '1' : '0';
    const std::string foreign = save + "/foreign.dat";
    std::ofstream(foreign, std::ios::binary) << signature;
    fs::resize_file(foreign, uintmax_t(512) << 20);
    const size_t before = PeakResidentBytes();
    EXPECT_EQ(Run(loadForeign), -1);
    EXPECT_LT(PeakResidentBytes() - before, size_t(64) << 20) << "the file was read past its signature";
}

} // namespace
