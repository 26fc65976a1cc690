// libFuzzer target of the vector data reader: the input is a vector data
// block (the tail of a vector SPRT record, or a whole ".obs" file). A block
// that reads is adopted by a vector sprite (its gradient and bitmap textures
// made), every frame is drawn with fringes on the recording device of a
// headless window, every item is tested by collision_shape's test and drawn
// by draw_shape as a clip and as a shape. Bad blocks must be refused whole,
// never read out of bounds, and take time and memory bounded by their size.
#include <cstdint>
#include <memory>

#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Vector.h"
#include "RecordingWindow.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool open = Fuzz_OpenRecordingWindow();
    if (!open)
        return 0;
    auto model = std::make_unique<VectorModel>();
    if (!VectorModel_Read(data, size, model.get(), nullptr))
        return 0;
    CSprite sprite;
    sprite.m_kind = kSpriteKindVector;
    sprite.AdoptVectorModel(model.release(), 3, 4);
    g_VectorAntiAlias.enabled = true;
    for (int frame = -1; frame <= sprite.m_frameCount && frame < 8; ++frame)
        sprite.DrawVector(frame, 3, 4, 10, 12, 1.5f, -2, 30, 0x00FF00, 0.5f);
    g_VectorAntiAlias.enabled = false;
    sprite.DrawVector(0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    sprite.DrawShape(-1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1);
    for (const VectorItem& item : sprite.Vector()->items) {
        sprite.CollisionShape(item.id, 5, 5, 45, 2, 2, 6, 7);
        sprite.DrawShape(item.id, 1, 3, 0, 0, 1, 1, 0, 0xFF0000, 0x000010, 1);
        sprite.DrawShape(item.id, 2, 0, 8, 8, 0.5f, 0.5f, 90, 0xFFFFFF, 0, 1);
    }
    sprite.DrawShape(-2, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1);
    GraphicsFlush();
    return 0;
}
