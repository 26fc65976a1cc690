#pragma once
#include <string>

// Where the build put things, for tests that start the runner as a process or
// write fixture files.
namespace TestPaths {
const char* RunnerExecutable();
// The runner with the fixture games (chosen by the environment variable VELMORA_FIXTURE).
const char* FixtureRunnerExecutable();
const char* BuildDir();
const char* SourceDir();
// A fresh empty folder under the build tree, unique per call.
std::string MakeTempDir(const char* tag);
}
