// A "-debugoutput" log line: the console keeps the log open and flushes each
// line. Anchor: the same line opened, appended and closed each time, as a log
// that reopens its file per line would (a container of many empty chunks logs
// one line per chunk at start-up).
#include "Files/Base/Console.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

std::string LogPath()
{
    return "/tmp/vl_bench_console_" + std::to_string(getpid()) + ".txt";
}

void BM_LogLineOpenAppendCloseAnchor(benchmark::State& state)
{
    const std::string path = LogPath();
    const char line[] = "Process Chunk: ABCD   0\n";
    for (auto _ : state) {
        if (FILE* file = std::fopen(path.c_str(), "a+")) {
            std::fwrite(line, 1, sizeof line - 1, file);
            std::fclose(file);
        }
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_LogLineOpenAppendCloseAnchor);

void BM_LogLineKeptOpen(benchmark::State& state)
{
    g_ConsoleSettings.debugOutputSwitch = true;
    g_ConsoleSettings.quiet = true;
    g_ConsoleSettings.debugOutputFile = LogPath();
    Console_ApplyDebugOutput();
    for (auto _ : state)
        silent_csol->Output("Process Chunk: %s   %d\n", "ABCD", 0);
    std::remove(g_ConsoleSettings.debugOutputFile.c_str());
}
BENCHMARK(BM_LogLineKeptOpen);

} // namespace
