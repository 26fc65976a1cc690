/*
 * Draws the audio displays chosen by the overlay's switches inside one begin/end drawing bracket,
 * which is not entered when there is no device or neither audio switch is on.
 */
#include "Files/Debug/Debug_OverlayText.h"

#include "Files/Debug/Debug_Overlay.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Sound/Audio_Debug.h"
#include "Files/Sound/Audio_Main.h"

void DebugOverlay_DrawAudio()
{
    const uint8_t switches = g_DebugOverlay.switches;
    if (!g_D3D.device || !(switches & (DEBUG_OVERLAY_AUDIO | DEBUG_OVERLAY_AUDIO_SYNC)))
        return;
    DebugOverlay_BeginDraw();
    if (switches & DEBUG_OVERLAY_AUDIO)
        AudioDebug_Draw();
    if (switches & DEBUG_OVERLAY_AUDIO_SYNC)
        Audio_DrawSyncGroupDebug();
    DebugOverlay_EndDraw();
}
