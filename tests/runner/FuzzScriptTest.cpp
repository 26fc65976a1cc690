// The fuzz scripts whose targets run several workers (-jobs) run them each in a
// folder of its own: libFuzzer writes the workers' logs (fuzz-<n>.log) into the
// working folder, so two scripts sharing a build folder would overwrite them.
// The targets here are stand-ins that note the folder they were started in.
#include "support/Process.h"
#include "support/TestPaths.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>

namespace fs = std::filesystem;

namespace {

void WriteStub(const fs::path& path, const std::string& body)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n" << body;
    fs::permissions(path, fs::perms::owner_all);
}

TEST(FuzzScripts, ScriptsWithWorkersKeepTheirLogsApart)
{
    const fs::path dir = TestPaths::MakeTempDir("fuzzscripts");
    const fs::path notes = dir / "folders.txt";
    for (const char* target : {"fuzz_json", "fuzz_ds_text", "tools/image_fixtures/fuzz_images"})
        WriteStub(dir / target, "pwd >> '" + notes.string() + "'\necho log > fuzz-0.log\n");
    WriteStub(dir / "tools/image_fixtures/builtin_image_seeds", "");
    const fs::path root = TestPaths::SourceDir();
    for (const char* script : {"run_json_fuzz.sh", "run_ds_text_fuzz.sh", "run_image_fuzz.sh"}) {
        ChildProcess child("/bin/bash", {"bash", (root / "fuzz" / script).string(), "1", dir.string(), "2"}, "",
                           {"VL_FUZZ_PREBUILT=1"});
        ProcessResult result = child.Wait(60);
        EXPECT_TRUE(result.exited) << script;
        EXPECT_EQ(result.exitCode, 0) << script << ": " << result.output;
    }
    std::ifstream in(notes);
    std::set<std::string> workers;
    for (std::string folder; std::getline(in, folder);) workers.insert(folder);
    EXPECT_EQ(workers.size(), 3u);
    EXPECT_EQ(workers.count(dir.string()), 0u);
    EXPECT_FALSE(fs::exists(dir / "fuzz-0.log"));
}

} // namespace
