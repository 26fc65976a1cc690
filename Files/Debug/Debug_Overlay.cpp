#include "Files/Debug/Debug_Overlay.h"

#include "Files/Base/Timing.h"

#include <cstdlib>

DebugOverlayState g_DebugOverlay;

namespace {

struct SequenceCell {
    int column, row, tolerance; // cells of a 10 x 10 grid over the window
};
// Opens the panel: the four corners clockwise from the top left, twice round the top.
constexpr SequenceCell kPanelSequence[7] = {{0, 0, 1}, {9, 0, 1}, {9, 9, 1}, {0, 9, 1},
                                            {0, 0, 1}, {9, 0, 1}, {5, 5, 1}};
// Opens the switch menu while the panel is shown: the centre between the corners.
constexpr SequenceCell kSwitchSequence[8] = {{5, 5, 1}, {0, 0, 1}, {5, 5, 1}, {9, 0, 1},
                                             {5, 5, 1}, {9, 9, 1}, {5, 5, 1}, {0, 9, 1}};

bool Matches(const SequenceCell& cell, int column, int row)
{
    return std::abs(column - cell.column) <= cell.tolerance && std::abs(row - cell.row) <= cell.tolerance;
}

} // namespace

void DebugOverlay_Init()
{
    DebugOverlayState& o = g_DebugOverlay;
    o.depth = 0;
    o.barCount = 0;
    o.inFrame = false;
}

void DebugOverlay_BeginFrame()
{
    DebugOverlayState& o = g_DebugOverlay;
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
    o.displayedRate = withPresent > 0 ? static_cast<int32_t>(1000000 / withPresent) : 0;
    if (duration > 0)
        o.fpsReal = static_cast<float>(1000000.0 / static_cast<double>(duration));
    ++o.frameCounter;
    o.inFrame = false;
}

void DebugOverlay_HandleClick(int x, int y, int windowWidth, int windowHeight)
{
    DebugOverlayState& o = g_DebugOverlay;
    if ((o.switches & DEBUG_OVERLAY_PANEL) && x > windowWidth - 80 && x < windowWidth - 16 && y >= 81 && y <= 95) {
        o.switches &= static_cast<uint8_t>(~(DEBUG_OVERLAY_PANEL | DEBUG_OVERLAY_SWITCH_MENU));
        return;
    }
    if (o.switches & DEBUG_OVERLAY_SWITCH_MENU) {
        if (x >= 11 && x <= 73 && y >= 11 && y <= 25)
            o.switches ^= DEBUG_OVERLAY_TIMING;
        else if (x > 10 && x < 10 + 64 && y > 30 && y < 30 + 16)
            o.switches ^= DEBUG_OVERLAY_AUDIO;
        return;
    }
    if (windowWidth <= 0 || windowHeight <= 0)
        return;
    const bool panelShown = (o.switches & DEBUG_OVERLAY_PANEL) != 0;
    const SequenceCell* sequence = panelShown ? kSwitchSequence : kPanelSequence;
    const uint32_t length = panelShown ? 8 : 7;
    if (o.clickSequence >= length)
        o.clickSequence = 0;
    int column = static_cast<int>(static_cast<int64_t>(x) * 10 / windowWidth);
    int row = static_cast<int>(static_cast<int64_t>(y) * 10 / windowHeight);
    if (!Matches(sequence[o.clickSequence], column, row)) {
        o.clickSequence = 0;
        return;
    }
    if (++o.clickSequence == length) {
        o.clickSequence = 0;
        o.switches |= panelShown ? DEBUG_OVERLAY_SWITCH_MENU : DEBUG_OVERLAY_PANEL;
    }
}
