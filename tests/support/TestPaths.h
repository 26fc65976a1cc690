#pragma once
#include <string>

// Where the build put things, for tests that start the runner as a process or
// write fixture files.
namespace TestPaths {
const char* RunnerExecutable();
// The runner with an observer of the player (VELMORA_PROBE_STEPS, tests/game_process/probe).
const char* ProbeExecutable();
// The runner with the fixture games (chosen by the environment variable VELMORA_FIXTURE).
const char* FixtureRunnerExecutable();
const char* BuildDir();
const char* SourceDir();
// A fresh empty folder under the build tree, unique per call; removed when the
// process exits unless VL_KEEP_TEST_TMP is set.
std::string MakeTempDir(const char* tag);
// Writes RGBA pixels (rows packed, top first) as a PNG file at any path, for
// pictures tests leave behind or references they remake; false on failure.
bool WritePNG(const std::string& path, const unsigned char* rgba, int width, int height);
}
