#include "Files/Run/Run_FrameClock.h"

#include "Files/Base/Timing.h"

CFrameClock g_FrameClock;

void CFrameClock::Reset()
{
    m_accumulated = 0;
    m_delta = 0;
    m_paused = false;
    m_last = m_fixedRate > 0.0 ? Timing_GetMicroseconds() : 0;
    m_started = m_fixedRate > 0.0;
}

void CFrameClock::Tick()
{
    // The first tick of a measured clock only takes its reference time, so the
    // time before it is neither a frame's delta nor game time.
    if (!m_started) {
        m_started = true;
        m_last = Timing_GetMicroseconds();
        m_delta = 0;
        return;
    }
    // A rate so small that one frame would outlast the clock's range takes the
    // longest frame the clock can count.
    const double step = m_fixedRate > 0.0 ? 1000000.0 / m_fixedRate : 0.0;
    const uint64_t fixedStep = step < 9.2e18 ? static_cast<uint64_t>(step) : uint64_t(9.2e18);
    uint64_t next = m_fixedRate > 0.0 ? m_last + fixedStep : Timing_GetMicroseconds();
    m_delta = static_cast<int64_t>(next - m_last);
    if (!m_paused)
        m_accumulated += static_cast<uint64_t>(m_delta);
    m_last = next;
}

void CFrameClock::SetFPS(double rate)
{
    // NaN or an infinity (from a container or a script) is no rate: measured.
    m_fixedRate = rate - rate == 0.0 ? rate : 0.0;
    Reset();
}

double CFrameClock::GetFPS() const
{
    if (m_fixedRate > 0.0)
        return m_fixedRate;
    if (m_delta > 0)
        return 1000000.0 / static_cast<double>(m_delta);
    return 30.0;
}
