/*
 * Stands in for the timing source while an instance lives; the current time and the sleep logs are
 * static, so all instances share them, and the destructor hands timing back with a null source.
 */
#include "support/FakeClock.h"

uint64_t FakeClock::s_now = 0;
uint64_t FakeClock::s_step = 0;
std::vector<int64_t> FakeClock::s_sleeps;
std::vector<int64_t> FakeClock::s_naps;

FakeClock::FakeClock(uint64_t stepPerRead)
{
    s_step = stepPerRead;
    m_source = {&FakeClock::ReadNow, &FakeClock::Sleep, &FakeClock::NapUntil};
    Timing_SetSource(&m_source);
    Restart();
}

void FakeClock::Restart()
{
    s_now = 1000000000;
    s_sleeps.clear();
    s_naps.clear();
    Timing_Init();
}

FakeClock::~FakeClock() { Timing_SetSource(nullptr); }

uint64_t FakeClock::ReadNow()
{
    uint64_t now = s_now;
    s_now += s_step;
    return now;
}

void FakeClock::Sleep(int64_t microseconds)
{
    s_sleeps.push_back(microseconds);
    if (microseconds > 0)
        s_now += static_cast<uint64_t>(microseconds);
}

void FakeClock::NapUntil(uint64_t reading)
{
    // A reading already passed logs a nap of 0; subtracting it unsigned would wrap to a huge
    // sleep.
    const uint64_t slept = reading > s_now ? reading - s_now : 0;
    s_naps.push_back(static_cast<int64_t>(slept));
    s_now += slept;
}
