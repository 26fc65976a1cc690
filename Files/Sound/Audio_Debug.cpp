#include "Files/Sound/Audio_Debug.h"

#include <cstdint>

#include "Files/Code/Code_Value.h"
#include "Files/Debug/Debug_Overlay.h"
#include "Files/Sound/OBOpenAL/ALInternal.h"

void AudioDebug_Draw()
{
    constexpr uint32_t kOutline = 0x0FF00000, kWhite = 0xFFFFFFFF, kMarker = 0xFF0000FF;
    const float w3 = DebugOverlay_TextWidth("MMM", 3);
    const float w5 = DebugOverlay_TextWidth("MMMMM", 5);
    const float w8 = DebugOverlay_TextWidth("MMMMMMMM", 8);
    const float h = DebugOverlay_LineHeight();
    ALContextLock locked;
    if (!locked.context)
        return;
    DebugOverlay_Printf(10, 100, kOutline, kWhite, "Audio Debug!");
    DebugOverlay_Printf(10, 100 + h, kOutline, kWhite, "Active Sources");
    float y = 100 + 2 * h;
    for (const ALsource_struct* source = locked.context->sourceHead; source; source = source->next) {
        if (source->state != AL_PLAYING)
            continue;
        const ALbuffer_struct* current = source->buffer;
        const float x1 = 10 + w3, x2 = x1 + w3, x3 = x2 + w3, x4 = x3 + w3, x5 = x4 + w5, x6 = x5 + w8;
        DebugOverlay_Printf(10, y, kOutline, kWhite, "%d", int(source->name));
        DebugOverlay_Printf(x1, y, kOutline, kWhite, "%d", current ? int(current->name) : -1);
        DebugOverlay_Printf(x2, y, kOutline, kWhite, "%d", int(source->buffersProcessed));
        DebugOverlay_Printf(x3, y, kOutline, kWhite, "%d", int(source->buffersQueued));
        DebugOverlay_Printf(x4, y, kOutline, kWhite, "%d", Real_ToInt32Trunc(source->gain * 65536.0));
        DebugOverlay_Printf(x5, y, kOutline, kWhite, "%-10s", current && current->label ? current->label : "none");
        DebugOverlay_Printf(x6, y, kOutline, kWhite, "%08x", unsigned(source->offset));
        float xq = x6 + w8;
        for (const ALbuffer_struct* buffer = source->queueHead; buffer; buffer = buffer->queueNext) {
            DebugOverlay_DrawRect(xq, y, 100, h, kWhite);
            DebugOverlay_Printf(xq + 40, y, kOutline, kMarker, "%d", int(buffer->name));
            if (buffer == current && buffer->frames > 0)
                DebugOverlay_DrawRect(xq + float(uint64_t(source->offset) * 100u / buffer->frames), y, 1, h, kMarker);
            xq += 105;
        }
        y += h;
    }
}
