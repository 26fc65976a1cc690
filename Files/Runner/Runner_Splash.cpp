// The start-up splash picture: the built-in wide picture when the game header
// asks for it, else "splash.png" beside the game, scaled to fit the window
// with its aspect kept and drawn in window pixels.
#include "Files/Runner/Runner.h"

#include <vector>

#include "Files/Base/Timing.h"
#include "Files/Graphics/Graphics_BuiltinTexture.h"
#include "Files/Graphics/Graphics_ViewUpdate.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/IO/LoadSave.h"
#include "Files/Run/GameData.h"
#include "Files/Runner/GameFile.h"
#include "Host/FileSystem/HostFileSystem.h"

namespace {

constexpr uint32_t kBuiltinSplashFlag = 0x10000;

struct SplashState {
    NativeTexture* texture = nullptr;
    std::vector<uint8_t> file; // "splash.png"'s bytes, kept while its texture may need them
    bool tried = false;        // the picture was looked for (once per showing)
};
SplashState g_splash;

NativeTexture* SplashTexture()
{
    SplashState& s = g_splash;
    if (!s.tried) {
        s.tried = true;
        if (g_GameHeader.infoFlags & kBuiltinSplashFlag)
            s.texture = GR_BuiltinTexture_Create(BuiltinTexture_SplashWide);
        else if (LoadSave_ReadFile(Platform_SplashPath(), &s.file) && !s.file.empty())
            s.texture = GR_NativeTexture_CreateFromData(s.file.data(), s.file.size(), nullptr, TexFormat_Default);
    }
    return s.texture;
}

} // namespace

std::string Platform_SplashPath() { return Platform_GetProgramDirectory() + "splash.png"; }

bool Platform_HasSplash()
{
    return (g_GameHeader.infoFlags & kBuiltinSplashFlag) != 0 || HostFS_FileExists(Platform_SplashPath());
}

void Platform_DrawSplash(int step)
{
    SplashState& s = g_splash;
    if (step < 0) {
        // The texture goes first: it may still point into the file's bytes.
        GR_NativeTexture_Free(s.texture);
        s = SplashState();
        return;
    }
    NativeTexture* texture = SplashTexture();
    if (!texture || texture->width <= 0 || texture->height <= 0)
        return;
    const float w = static_cast<float>(g_D3D.backBufferWidth), h = static_cast<float>(g_D3D.backBufferHeight);
    const float pictureRatio = static_cast<float>(texture->width) / static_cast<float>(texture->height);
    float drawnWidth = w, drawnHeight = h;
    if (pictureRatio > w / h)
        drawnHeight = w / pictureRatio;
    else
        drawnWidth = h * pictureRatio;
    const float x1 = (w - drawnWidth) * 0.5f, y1 = (h - drawnHeight) * 0.5f;
    const float x2 = x1 + drawnWidth, y2 = y1 + drawnHeight;
    Overlay_BeginWindowDraw();
    if (auto* v = static_cast<VertexTex*>(GR_D3D_AllocVerts(PRIM_TRIANGLELIST, texture, 24, 6))) {
        const VertexTex corners[6] = {{x1, y1, 0.5f, 0xFFFFFFFFu, 0, 0}, {x2, y1, 0.5f, 0xFFFFFFFFu, 1, 0},
                                      {x2, y2, 0.5f, 0xFFFFFFFFu, 1, 1}, {x2, y2, 0.5f, 0xFFFFFFFFu, 1, 1},
                                      {x1, y2, 0.5f, 0xFFFFFFFFu, 0, 1}, {x1, y1, 0.5f, 0xFFFFFFFFu, 0, 0}};
        for (const VertexTex& c : corners)
            *v++ = c;
    }
    Overlay_EndWindowDraw();
    if (step >= 1)
        Thread_Sleep(500);
}
