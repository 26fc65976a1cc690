// libFuzzer target of the image loader: every input is decoded as the runner
// decodes image data (by its first bytes, as PNG with and without reduction,
// as a BMP stream), then made into textures on the recording device at once
// and on demand, bound, read back and freed, as a game uses a texture page.
// The data is also loaded as a sprite file is (a strip of frames), whose
// masks are rebuilt and tested as precise collisions would, and as a
// background file is (decoded, its texture and entry made, alpha taken from a
// copy), and a running game plays a few steps before the textures go.
// Bad input must give null with a message, never read out of bounds. The
// image budget is 4 MB of pixels, so that every input is quick to use.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Files/Background/Background_Class.h"
#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/Graphics_PNG.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Graphics_API/Graphics_FunctionsM.h"
#include "Files/Graphics_API/Graphics_ImageFile.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Platform/TBitmap.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Support/Support_Stream.h"
#include "Host/Window/HostWindow.h"
#include "Platform/MemoryManager.h"
#include "SaveLoadFuzzGame.h"

namespace {

void UseTexture(int id)
{
    NativeTexture* native = GR_Texture_GetNative(id);
    GR_D3D_SetTexture(0, native);
    if (native) {
        uint8_t* back = GR_Surface_ReadPixels(native, 0, 0, 4, 4);
        MemoryManager::Free(back);
    }
    GR_Texture_Free(id);
}

// The image as sprite_add loads a file: frames, masks, box, collisions.
void UseAsSprite(const uint8_t* data, size_t size)
{
    const int frames = size > 0 ? data[size - 1] % 5 : 1;
    const bool transparent = size > 1 && (data[size - 2] & 1) != 0;
    CSprite sprite;
    if (!sprite.LoadFromImageData(data, size, frames, true, transparent, !transparent, 1, 2, !transparent))
        return;
    SpritePlacement at;
    at.bbox[2] = sprite.m_width + 2;
    at.bbox[3] = sprite.m_height + 2;
    const int32_t rectangle[4] = {0, 0, 8, 8};
    sprite.CollisionRectangle(at, rectangle);
    at.angle = 30;
    at.xscale = -1.5f;
    PreciseCollision(&sprite, at, &sprite, at);
    sprite.CollisionLine(at, -3, 0, 9, 5);
    for (int kind = 0; kind < 4; ++kind)
        sprite.BuildMask(kind != 1, kind % 3, rectangle, kind, 0);
    sprite.CollisionEllipse(at, rectangle);
    sprite.CollisionPoint(at, 1, 1);
}

// The image as background_add loads a file.
void UseAsBackground(const uint8_t* data, size_t size)
{
    const bool transparent = size > 0 && (data[0] & 1) != 0;
    CBackground background;
    if (!background.Decode("fuzz", data, size, transparent, !transparent, true, !transparent))
        return;
    CBackground copy;
    copy.Assign(background);
    background.SetAlphaFromBackground(copy);
    copy.FreeTexture();
    background.FreeTexture();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static DummyConsole quiet;
    dbg_csol = silent_csol = rel_csol = &quiet;
    static bool device = [] {
        // Images of at most 4 MB of pixels: an input decodes and is used as a
        // sprite and a background in milliseconds, so the fuzzer keeps mutating
        // (larger sizes take the same refusal path as beyond 256 MB).
        GR_D3D_SetImageBudget(uint64_t(4) << 20);
        savefuzz::Running();
        HostWindow_Init(Host::WindowBackend::Null);
        Host::WindowDesc desc;
        HostWindow_Create(desc);
        return GR_D3D_Init(64, 64, 0);
    }();
    if (!device)
        return 0;
    // An exact-size copy, so that any read past the end is caught.
    std::vector<uint8_t> copy(data, data + size);
    int width = 0, height = 0;
    MemoryManager::Free(ImageFile_Decode(copy.data(), size, &width, &height));
    ImageFile_GetSize(copy.data(), size, &width, &height);
    GR_Texture_SetGlobalScale(2);
    ReadPNG_Free(Image_DecodePNG(copy.data(), size, &width, &height, true));
    GR_Texture_SetGlobalScale(1);

    CSupportStream stream;
    stream.Attach(copy.data(), int64_t(size));
    stream.SetBorrowed(true);
    TBitmap* bitmap = TBitmap::Create();
    bitmap->LoadFromStream(&stream);
    CBitmap32 bitmap32;
    bitmap32.ConstructFromTBitmap(*bitmap, true, true);
    delete bitmap;

    GR_Texture_SetCreateOnDemand(false);
    UseTexture(GR_Texture_CreateFromPage(copy.data(), size, 0, false));
    GR_Texture_SetCreateOnDemand(true);
    UseTexture(GR_Texture_CreateFromPage(copy.data(), size, 0, false));
    GR_Texture_SetCreateOnDemand(false);
    UseAsSprite(copy.data(), size);
    UseAsBackground(copy.data(), size);
    savefuzz::PlaySteps(2);
    GR_Texture_FreeAll();
    return 0;
}
