#pragma once
// A fake clock for the runner's timing: every read advances it by a small step
// (so polling loops end) and every sleep or nap advances it by the time slept.
#include "Files/Base/Timing.h"

#include <cstdint>
#include <vector>

class FakeClock {
public:
    explicit FakeClock(uint64_t stepPerRead = 50);
    ~FakeClock();
    // Back to the time it started at, as a new clock would be.
    void Restart();
    void Advance(uint64_t microseconds) { s_now += microseconds; }
    uint64_t Now() const { return s_now; }
    // Every coarse sleep requested, in microseconds.
    const std::vector<int64_t>& Sleeps() const { return s_sleeps; }
    void ClearSleeps() { s_sleeps.clear(); }
    // Every precise nap of a poll, as the microseconds it slept.
    const std::vector<int64_t>& Naps() const { return s_naps; }

private:
    static uint64_t ReadNow();
    static void Sleep(int64_t microseconds);
    static void NapUntil(uint64_t reading);
    static uint64_t s_now;
    static uint64_t s_step;
    static std::vector<int64_t> s_sleeps;
    static std::vector<int64_t> s_naps;
    TimingSource m_source;
};
