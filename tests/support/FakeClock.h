#pragma once
// A fake clock for the runner's timing: every read advances it by a small step
// (so polling loops end) and every sleep advances it by the time slept.
#include "Files/Base/Timing.h"

#include <cstdint>
#include <vector>

class FakeClock {
public:
    explicit FakeClock(uint64_t stepPerRead = 50);
    ~FakeClock();
    void Advance(uint64_t microseconds) { s_now += microseconds; }
    uint64_t Now() const { return s_now; }
    // Every coarse sleep requested, in microseconds.
    const std::vector<int64_t>& Sleeps() const { return s_sleeps; }
    void ClearSleeps() { s_sleeps.clear(); }

private:
    static uint64_t ReadNow();
    static void Sleep(int64_t microseconds);
    static uint64_t s_now;
    static uint64_t s_step;
    static std::vector<int64_t> s_sleeps;
    TimingSource m_source;
};
