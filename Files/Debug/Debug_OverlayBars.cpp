/*
 * Records timestamped bars for one frame at a time in g_DebugOverlay and turns the frame's total
 * into rates. Beginning a frame clears the bars and opens the total as bar 0; further bars nest
 * through a stack of indices, so begins and ends have to pair up, innermost first. Ending the
 * frame measures bar 0, updates the pass's rate statistics and calls the hook, while
 * DebugOverlay_Init restarts those statistics.
 */
#include "Files/Debug/Debug_OverlayBars.h"

#include "Files/Base/Console.h"
#include "Files/Base/Timing.h"

#include <algorithm>

DebugOverlayState g_DebugOverlay;

namespace {
void (*g_frameEndHook)() = nullptr;
} // namespace

void DebugOverlay_SetFrameEndHook(void (*hook)()) { g_frameEndHook = hook; }

bool DebugOverlay_FrameEndHookConnected() { return g_frameEndHook != nullptr; }

void DebugOverlay_Init()
{
    DebugOverlayState& o = g_DebugOverlay;
    o.depth = 0;
    o.barCount = 0;
    o.inFrame = false;
    o.minRate = o.maxRate = 0;
    o.rateSum = 0;
    o.rateFrames = 0;
}

void DebugOverlay_BeginFrame()
{
    DebugOverlayState& o = g_DebugOverlay;
    // Set before the "Total" bar is opened, as DebugOverlay_BeginTiming would otherwise call back
    // into this function without end.
    o.inFrame = true;
    o.frameStart = Timing_GetMicroseconds();
    o.barCount = 0;
    // Bars of an earlier frame that were never closed are not carried over.
    o.depth = 0;
    o.textureChanges = 0;
    o.drawBatches = 0;
    DebugOverlay_BeginTiming(0xFF000080, "Total");
}

void DebugOverlay_BeginTiming(uint32_t colour, const char* label)
{
    DebugOverlayState& o = g_DebugOverlay;
    if (!o.inFrame)
        DebugOverlay_BeginFrame();
    if (o.barCount >= kDebugOverlayMaxBars)
        return;
    int index = o.barCount++;
    o.bars[index] = DebugOverlayBar{Timing_GetMicroseconds(), 0, colour, label};
    o.stack[o.depth++] = index;
}

void DebugOverlay_EndTiming()
{
    DebugOverlayState& o = g_DebugOverlay;
    if (o.depth == 0)
        return;
    o.bars[o.stack[--o.depth]].end = Timing_GetMicroseconds();
}

void DebugOverlay_EndFrame()
{
    DebugOverlayState& o = g_DebugOverlay;
    if (!o.inFrame)
        DebugOverlay_BeginFrame();
    DebugOverlay_EndTiming();
    o.depth = 0;
    // Bar 0 is the frame's "Total" bar.
    const DebugOverlayBar& total = o.bars[0];
    uint64_t duration = total.end > total.start ? total.end - total.start : 0;
    uint64_t withPresent = duration + o.presentTime;
    // 15,000 microseconds of work plus a presentTime of 1,666 give 1000000 / 16666 = 60; fpsReal
    // leaves presentTime out and would read about 66.7.
    o.displayedRate = withPresent > 0 ? static_cast<int32_t>(1000000 / withPresent) : 0;
    if (duration > 0)
        o.fpsReal = static_cast<float>(1000000.0 / static_cast<double>(duration));
    ++o.frameCounter;
    // The first frame seeds both, since a least rate starting at 0 would stay 0.
    o.minRate = o.rateFrames == 0 ? o.displayedRate : std::min(o.minRate, o.displayedRate);
    o.maxRate = o.rateFrames == 0 ? o.displayedRate : std::max(o.maxRate, o.displayedRate);
    o.rateSum += uint64_t(o.displayedRate);
    ++o.rateFrames;
    // inFrame is still set here, so a bar opened by the hook joins this frame instead of beginning
    // another.
    if (g_frameEndHook)
        g_frameEndHook();
    o.inFrame = false;
}

void DebugOverlay_PrintFrameStats()
{
    const DebugOverlayState& o = g_DebugOverlay;
    static const char kDashes[] = "----------------------------------------\n";
    const int32_t average = o.rateFrames == 0 ? 0 : int32_t(o.rateSum / o.rateFrames);
    dbg_csol->Output("%s", kDashes);
    dbg_csol->Output("minFPS, maxFPS, avgFPS\n");
    dbg_csol->Output("%d, %d, %d\n", o.minRate, o.maxRate, average);
    dbg_csol->Output("%s", kDashes);
}
