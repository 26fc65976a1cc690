#pragma once
// The game's frame clock: game time in microseconds from frame to frame, or a
// fixed advance per frame when the game has a fixed frame rate. Whatever
// animates at a rate per second asks it for the current frames per second.
#include <cstdint>

class CFrameClock {
public:
    // Accumulated := 0, delta := 0, not paused; the last time is now with a
    // fixed rate, else 0.
    void Reset();
    // One frame: last + 1000000 / rate (whole microseconds) with a fixed rate,
    // else now; the first tick of a measured clock only takes its reference
    // time. The accumulated time does not grow while paused.
    void Tick();
    // rate above 0: a fixed rate; 0 or less: measured. Resets the clock.
    void SetFPS(double rate);
    // The fixed rate; else 1000000 / the last delta; else 30.
    double GetFPS() const;

    void SetPaused(bool paused) { m_paused = paused; }
    uint64_t Accumulated() const { return m_accumulated; }
    uint64_t LastTime() const { return m_last; }
    int64_t LastDelta() const { return m_delta; }
    bool Paused() const { return m_paused; }
    double FixedRate() const { return m_fixedRate; }

private:
    uint64_t m_accumulated = 0;
    uint64_t m_last = 0;
    bool m_paused = false;
    double m_fixedRate = 0.0;
    int64_t m_delta = 0;
    bool m_started = false; // a measured clock has its reference time
};

// The game's one frame clock, advanced once per frame in new-format games.
extern CFrameClock g_FrameClock;
