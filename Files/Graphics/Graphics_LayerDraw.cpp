/*
 * Draws the current room layer by layer and sends draw events through the same layers.
 * Room_DrawLayers and Layer_PerformDrawEvent both step through a LayerWalk, which keeps ids
 * instead of pointers because the scripts and events they run can change the lists.
 * Room_DrawLayers hands each element to the helper for its kind. Tile maps are written straight
 * into the vertex batch when the tile set lies untrimmed on its texture, and go tile by tile
 * through DrawGeneral otherwise. Layer scripts find their layer id and event in the g_CurrentEvent
 * globals, which are put back after each script.
 */
#include "Files/Graphics/Graphics_LayerDraw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Files/Background/Background_Class.h"
#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Event/Event_Perform.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_RoomDraw.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureDraw.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/Shader_Main.h"
#include "Files/Graphics_API/GPUState.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_RenderState.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Layer_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/GameData.h"
#include "Files/Script/Script_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Draw.h"
#include "Files/Sprite/Sprite_Main.h"

namespace {

constexpr int kEventDraw = 8;

// Texture coordinates of a tile set's tiles.
struct TilesetUVs {
    NativeTexture* texture = nullptr;
    float tileU = 0, tileV = 0;
    // Top left corner of the first tile, inside its border.
    float originU = 0, originV = 0;
    // Step from one tile to the next: the tile plus a border on both sides.
    float strideU = 0, strideV = 0;
    // Size on the texture page divided by original size; stays 1 for a tile set with its own
    // texture.
    float scaleU = 1, scaleV = 1;
    // False when the page holds a trimmed set. Only texture and the scales are filled in then, and
    // the tile has to go through DrawTileGeneral.
    bool direct = false;
};

// Works out where the tiles lie on the set's texture, from its page entry if it has one and from
// its own texture otherwise. False means there is no usable texture or size, and nothing may be
// drawn from out.
bool Tileset_GetUVs(CBackground* set, TilesetUVs* out)
{
    const int32_t tw = Tileset_TileWidth(set), th = Tileset_TileHeight(set);
    const int32_t bx = set->tileSet[2], by = set->tileSet[3];
    if (TexturePageEntry* entry = set->GetEntry()) {
        const TextureRecord* record = GR_Texture_Get(entry->textureId);
        if (!record || !record->native || entry->originalWidth <= 0 || entry->originalHeight <= 0)
            return false;
        out->texture = record->native;
        out->scaleU = float(entry->width) / float(entry->originalWidth);
        out->scaleV = float(entry->height) / float(entry->originalHeight);
        // Trimming shifts or cuts the stored image, so a tile's place no longer follows from its
        // column and row by a fixed stride.
        if (entry->xOffset != 0 || entry->yOffset != 0 || entry->cropWidth != entry->originalWidth ||
            entry->cropHeight != entry->originalHeight) {
            out->direct = false;
            return true;
        }
        const float tu = record->texelWidth, tv = record->texelHeight;
        out->tileU = float(tw) * tu * out->scaleU;
        out->tileV = float(th) * tv * out->scaleV;
        // Borders shrink with the page scale just as the tiles do, so the stride stays in step
        // with the stored image.
        const float borderU = float(bx) * tu * out->scaleU, borderV = float(by) * tv * out->scaleV;
        out->originU = float(entry->x) * tu + borderU;
        out->originV = float(entry->y) * tv + borderV;
        out->strideU = 2 * borderU + out->tileU;
        out->strideV = 2 * borderV + out->tileV;
        out->direct = true;
        return true;
    }
    const TextureRecord* record = GR_Texture_Get(set->GetTextureId());
    if (!record || !record->native || set->GetWidth() <= 0 || set->GetHeight() <= 0)
        return false;
    // With no page entry the texture is the whole set, so pixels divide by its size. For example,
    // 16 pixel tiles with a 2 pixel border on a 200 pixel wide set give tileU 0.08, originU 0.01
    // and strideU 0.1.
    const float w = float(set->GetWidth()), h = float(set->GetHeight());
    out->texture = record->native;
    out->tileU = float(tw) / w;
    out->tileV = float(th) / h;
    out->originU = float(bx) / w;
    out->originV = float(by) / h;
    out->strideU = 2 * out->originU + out->tileU;
    out->strideV = 2 * out->originV + out->tileV;
    out->direct = true;
    return true;
}

// For each combination of the mirror, flip and rotate bits (word bits 28 to
// 30), the texture corner each quad corner TL, TR, BL, BR shows (bit 0: the
// right edge, bit 1: the bottom edge). Mirror swaps left and right, flip top
// and bottom, then rotate moves the coordinates one corner clockwise (TL takes
// BL's, BL takes BR's, BR takes TR's, TR takes TL's).
struct CornerTable {
    uint8_t corner[8][4];
    constexpr CornerTable() : corner()
    {
        for (int flags = 0; flags < 8; ++flags) {
            uint8_t c[4] = {0, 1, 2, 3};
            // Toggling bit 0 swaps left and right, and toggling bit 1 swaps top and bottom. Mirror
            // alone turns 0, 1, 2, 3 into 1, 0, 3, 2.
            for (uint8_t& k : c)
                k = uint8_t(k ^ ((flags & 1) ? 1 : 0) ^ ((flags & 2) ? 2 : 0));
            if (flags & 4) {
                const uint8_t tl = c[0];
                // Each corner is read before it is overwritten, and tl keeps the one that would be
                // lost. Rotate alone gives 2, 0, 3, 1.
                c[0] = c[2], c[2] = c[3], c[3] = c[1], c[1] = tl;
            }
            for (int k = 0; k < 4; ++k)
                corner[flags][k] = c[k];
        }
    }
};
constexpr CornerTable kCorners;

// The six vertices of one tile with the word's mirror, flip and rotate.
inline void WriteTile(VertexTex* v, const TilesetUVs& uv, int32_t columns, uint32_t n, uint32_t word, float x, float y,
                      float w, float h, float depth)
{
    // Tiles are numbered along the rows: with 8 columns, tile 19 is in column 3 of row 2. columns
    // must be above zero, which the callers check.
    const uint32_t column = n % uint32_t(columns), row = n / uint32_t(columns);
    const float uL = float(column) * uv.strideU + uv.originU, vT = float(row) * uv.strideV + uv.originV;
    const float us[2] = {uL, uL + uv.tileU}, vs[2] = {vT, vT + uv.tileV};
    const uint8_t* c = kCorners.corner[(word >> 28) & 7];
    // Bit 0 of the corner picks the left or right u and bit 1 the top or bottom v. The positions
    // stay put; the word's bits change just the texture coordinates.
    const VertexTex tl{x, y, depth, 0xFFFFFFFFu, us[c[0] & 1], vs[c[0] >> 1]};
    const VertexTex tr{x + w, y, depth, 0xFFFFFFFFu, us[c[1] & 1], vs[c[1] >> 1]};
    const VertexTex bl{x, y + h, depth, 0xFFFFFFFFu, us[c[2] & 1], vs[c[2] >> 1]};
    const VertexTex br{x + w, y + h, depth, 0xFFFFFFFFu, us[c[3] & 1], vs[c[3] >> 1]};
    // Two triangles, TL TR BL and BL TR BR, as the triangle list needs. The caller must have room
    // for six vertices at v.
    v[0] = tl, v[1] = tr, v[2] = bl, v[3] = bl, v[4] = tr, v[5] = br;
}

// A tile of a trimmed texture page, drawn as a part of the tile set.
void DrawTileGeneral(CBackground* set, const TilesetUVs& uv, uint32_t n, uint32_t word, float x, float y)
{
    const int32_t columns = set->tileSet[4];
    const float tw = float(Tileset_TileWidth(set)), th = float(Tileset_TileHeight(set));
    const uint32_t column = n % uint32_t(columns), row = n / uint32_t(columns);
    // The part is given in page scale and the draw scale divides by the same factor, so the tile
    // keeps its size: at scaleU 0.5 a 32 pixel tile is a part 16 wide drawn at scale 2.
    const float TW = tw * uv.scaleU, TH = th * uv.scaleV;
    const float BX = float(set->tileSet[2]) * uv.scaleU, BY = float(set->tileSet[3]) * uv.scaleV;
    const float mirror = (word & TILE_MIRROR) ? 1.0f : 0.0f, flip = (word & TILE_FLIP) ? 1.0f : 0.0f;
    const bool rotate = (word & TILE_ROTATE) != 0;
    const float sx = 1 - 2 * mirror, sy = 1 - 2 * flip;
    const float hw = tw * 0.5f, hh = th * 0.5f;
    // A negative scale or the turn makes the tile extend to the other side of its anchor, so the
    // anchor moves to keep the tile in its cell. Mirrored, it is x + tw; rotated without flip, it
    // is x + th, as the quarter turn lays the tile's height out to the left.
    const float ax = rotate ? x + hh + hh * sy : x + hw - hw * sx;
    const float ay = rotate ? y + hw - hw * sx : y + hh - hh * sy;
    set->DrawGeneral(float(column) * (TW + 2 * BX) + BX, float(row) * (TH + 2 * BY) + BY, TW, TH, ax, ay,
                     sx / uv.scaleU, sy / uv.scaleV, rotate ? -90.0f : 0.0f, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                     0xFFFFFFFF, 1.0f);
}

DrawRect ViewRect()
{
    const ViewBounds& b = GR_D3D_GetViewBounds();
    return DrawRect{b.left, b.top, b.right, b.bottom};
}

// True when the box touches or overlaps rect, edges included. A negative scale gives a negative w
// or h, hence the min and max: x 100 with w -32 spans 68 to 100.
bool BoxMeets(const DrawRect& rect, float x, float y, float w, float h)
{
    const float x2 = x + w, y2 = y + h;
    return float(rect.right) >= std::min(x, x2) && float(rect.bottom) >= std::min(y, y2) &&
           std::max(x, x2) >= float(rect.left) && std::max(y, y2) >= float(rect.top);
}

void DrawTileElement(const DrawRect& rect, const CLayer* layer, const CLayerTileElement* t)
{
    if (!t->visible || !Sprite_Exists(t->spriteIndex))
        return;
    if (!BoxMeets(rect, t->x, t->y, float(t->width) * t->xscale, float(t->height) * t->yscale))
        return;
    Sprite_Get(t->spriteIndex)
        ->DrawPart(0, float(t->left), float(t->top), float(t->width), float(t->height), t->x + layer->xoffset,
                   t->y + layer->yoffset, t->xscale, t->yscale, t->blend, t->alpha);
}

void DrawTileBlocks(const DrawRect& rect, const CLayer* layer, const CLayerTileBlockElement* e)
{
    // At most 32 tiles are read from one block, even when its count says more.
    for (const TileBlock* block = e->firstBlock; block; block = block->next)
        for (int32_t i = 0; i < std::min(block->count, 32); ++i) {
            const BlockTile& t = block->tiles[i];
            if (!t.visible || !Sprite_Exists(t.background) ||
                !BoxMeets(rect, t.x, t.y, float(t.width) * t.xscale, float(t.height) * t.yscale))
                continue;
            Sprite_Get(t.background)
                ->DrawPart(0, float(t.left), float(t.top), float(t.width), float(t.height), t.x + layer->xoffset,
                           t.y + layer->yoffset, t.xscale, t.yscale, t.blend, t.alpha);
        }
}

void DrawSpriteElement(const CLayer* layer, const CLayerSpriteElement* s)
{
    // An element whose sprite cannot be found draws nothing.
    if (CSprite* sprite = Sprite_Get(s->spriteIndex))
        SpriteDraw(sprite, Real_ToInt32Trunc(s->imageIndex), s->x + layer->xoffset, s->y + layer->yoffset, s->xscale, s->yscale,
                   s->angle, s->blend, s->alpha);
}

// A background without a sprite covers the whole target in clip space.
void FillTarget(uint32_t colour)
{
    // The matrices are kept because the fill replaces all three and the layers drawn next need
    // them back.
    Matrix4 world, view, projection, identity;
    GR_D3D_GetMatrix(MATRIX_WORLD, &world);
    GR_D3D_GetMatrix(MATRIX_VIEW, &view);
    GR_D3D_GetMatrix(MATRIX_PROJECTION, &projection);
    Matrix_Identity(&identity);
    // With identity matrices the corner positions -1 and 1 below are the edges of the target. The
    // view bounds depend on the matrices, so they are invalidated with each change.
    for (int type : {MATRIX_WORLD, MATRIX_VIEW, MATRIX_PROJECTION}) {
        GR_D3D_SetMatrix(type, identity);
        GR_D3D_InvalidateViewBounds();
    }
    g_GPUState.Push();
    GR_D3D_SetCulling(false);
    // A shader reads a texture: the white one then, with texture coordinates.
    if (NativeTexture* white = Shader_GetCurrent() ? Draw_WhiteTexture() : nullptr) {
        // 24 is the byte size of a VertexTex and 16 that of the Vertex2D used in the other branch;
        // size and type have to change together.
        auto* v = static_cast<VertexTex*>(GR_D3D_AllocVerts(PRIM_TRIANGLESTRIP, white, 24, 4));
        v[0] = VertexTex{-1, -1, 1, colour, 0, 0};
        v[1] = VertexTex{-1, 1, 1, colour, 0, 1};
        v[2] = VertexTex{1, -1, 1, colour, 1, 0};
        v[3] = VertexTex{1, 1, 1, colour, 1, 1};
    } else {
        auto* v = static_cast<Vertex2D*>(GR_D3D_AllocVerts(PRIM_TRIANGLESTRIP, nullptr, 16, 4));
        v[0] = Vertex2D{-1, -1, 1, colour};
        v[1] = Vertex2D{-1, 1, 1, colour};
        v[2] = Vertex2D{1, -1, 1, colour};
        v[3] = Vertex2D{1, 1, 1, colour};
    }
    // The quad has to be drawn while the identity matrices and the disabled culling still hold, so
    // the batch is emptied before anything is restored.
    GraphicsFlush();
    GR_D3D_SetMatrix(MATRIX_WORLD, world);
    GR_D3D_SetMatrix(MATRIX_VIEW, view);
    // Off just while the saved projection is installed. The setting is on when this function ends,
    // whatever it was before.
    GR_D3D_SetHalfPixel(false);
    GR_D3D_SetMatrix(MATRIX_PROJECTION, projection);
    GR_D3D_SetHalfPixel(true);
    GR_D3D_InvalidateViewBounds();
    // Brings back the culling setting that was in force before the Push.
    g_GPUState.Pop();
}

void DrawBackgroundElement(const DrawRect& rect, const CLayer* layer, const LayerBackground* b)
{
    if (!b || !b->visible)
        return;
    CSprite* sprite = Sprite_Get(b->spriteIndex);
    if (!sprite) {
        FillTarget(ColourAlpha_ToARGB(uint32_t(b->blend), b->alpha));
        return;
    }
    float xscale = b->xscale, yscale = b->yscale;
    CRoom* room = Room_Current();
    // Stretching replaces the element's own scale with the one that fills the room: a 256 pixel
    // sprite in a 1024 pixel room gets 4. The size tests keep the divisions from dividing by zero.
    if (b->stretch && room && sprite->m_width > 0 && sprite->m_height > 0) {
        xscale = float(room->width) / float(sprite->m_width);
        yscale = float(room->height) / float(sprite->m_height);
    }
    const int32_t ox = sprite->m_originX, oy = sprite->m_originY;
    // Tiling counts from the sprite's top left corner here, so the origin is cleared for the call.
    // The sprite is shared, so both values must be put back before anything else draws it; do not
    // add a return in between.
    sprite->m_originX = sprite->m_originY = 0;
    sprite->DrawTiled(Real_ToInt32Trunc(b->imageIndex), layer->xoffset, layer->yoffset, xscale, yscale, b->htiled, b->vtiled,
                      float(rect.left), float(rect.top), float(rect.right - rect.left), float(rect.bottom - rect.top),
                      uint32_t(b->blend), b->alpha);
    sprite->m_originX = ox;
    sprite->m_originY = oy;
}

// Runs a layer's begin or end script, with the layer id standing in as the current event object.
// The script may destroy the layer, so callers must look it up again before using it.
void RunLayerScript(const CLayer* layer, int32_t script, int type, int subtype)
{
    // -1 means the layer has no such script.
    if (script == -1)
        return;
    // A script needs an instance to run as: the global object in object mode, the layer state's
    // script instance otherwise. Without one the script is skipped.
    CInstance* self = g_GameHeader.objectMode ? reinterpret_cast<CInstance*>(Variable_GlobalObject())
                                              : g_LayerState.scriptInstance;
    if (!self)
        return;
    // Saved so that an event already under way sees its own values again once the script returns.
    const int32_t object = g_CurrentEventObject, savedType = g_CurrentEventType, number = g_CurrentEventNumber;
    g_CurrentEventObject = layer->id;
    g_CurrentEventType = type;
    g_CurrentEventNumber = subtype;
    RValue result;
    // Gives result a valid value before the call, so it can be freed even if the script returns
    // nothing.
    RValue_SetUndefined(&result);
    Script_Perform(script, self, self, 0, &result, nullptr);
    RValue_Free(&result);
    g_CurrentEventObject = object;
    g_CurrentEventType = savedType;
    g_CurrentEventNumber = number;
}

// Accepts null, so callers can pass an element's instance unchecked. True also guarantees an
// objectDef, which Layer_PerformDrawEvent relies on when it calls HasEvent.
bool InstanceDrawable(const CInstance* instance)
{
    return instance && !instance->markedForDeletion && !instance->deactivated && instance->visible &&
           instance->objectDef;
}

} // namespace

// Draws one tile with its top left corner at x, y, outside any tile map. Nothing is drawn for an
// unusable set, an empty tile or a tile with no entry for the frame.
void Tileset_DrawTile(CBackground* set, uint32_t word, int32_t frame, float x, float y, float depth)
{
    TilesetUVs uv;
    const int32_t frames = Tileset_FramesPerTile(set), columns = set ? set->tileSet[4] : 0;
    if (!set || frames <= 0 || columns <= 0 || !Tileset_GetUVs(set, &uv))
        return;
    // The frame wraps round in both directions. With 4 frames, 6 becomes 2, and -1 stays -1 here
    // and becomes 3 when the frame entry is fetched.
    const int32_t f = frame % frames;
    if (!uv.direct)
        word &= g_LayerState.globalMask;
    const uint32_t index = word & TILE_INDEX_MASK;
    // Index 0 is the empty tile.
    if (index == 0)
        return;
    const int32_t n = Tileset_FrameEntry(set, index, f < 0 ? f + frames : f);
    if (n <= 0)
        return;
    if (!uv.direct)
        return DrawTileGeneral(set, uv, uint32_t(n), word, x, y);
    auto* v = static_cast<VertexTex*>(GR_D3D_AllocVerts(PRIM_TRIANGLELIST, uv.texture, 24, 6));
    WriteTile(v, uv, columns, uint32_t(n), word, x, y, float(Tileset_TileWidth(set)), float(Tileset_TileHeight(set)),
              depth);
}

// Draws the cells of a tile map that lie under the view. With a layer, position and depth come
// from the element, the layer and the render state, and the x, y and depth passed in are ignored;
// without one they are used as given.
void Layer_DrawTilemap(CLayer* layer, CLayerTilemapElement* t, float x, float y, float depth)
{
    CBackground* set = Background_Get(t->tileset);
    TilesetUVs uv;
    if (!set || !t->cells || !Tileset_GetUVs(set, &uv))
        return;
    const int32_t tw = Tileset_TileWidth(set), th = Tileset_TileHeight(set), columns = set->tileSet[4];
    if (tw <= 0 || th <= 0 || columns <= 0)
        return;
    if (layer) {
        x = t->x + layer->xoffset;
        y = t->y + layer->yoffset;
        depth = g_RenderShadows.depth2D;
    }
    // A bit cleared in either mask is dropped from each cell, be it part of the index or a mirror,
    // flip or rotate bit.
    const uint32_t mask = t->mask & g_LayerState.globalMask;
    const int32_t frame = Real_ToInt32Trunc(t->animationFrame);
    // Only the cells under the view are visited.
    const DrawRect rect = ViewRect();
    const int32_t X = Real_ToInt32Trunc(x), Y = Real_ToInt32Trunc(y);
    // The ranges are half open and clamped to the map. For a view from 100 to 420, a map at 0 and
    // 32 pixel tiles, c0 is 3 and c1 is 452 / 32 = 14, so columns 3 to 13 are drawn. The sums use
    // 64 bits so that large coordinates cannot overflow.
    const int32_t c0 = std::max<int64_t>((int64_t(rect.left) - X) / tw, 0);
    const int32_t c1 = static_cast<int32_t>(std::min<int64_t>((int64_t(rect.right) + tw - X) / tw, t->width));
    const int32_t r0 = std::max<int64_t>((int64_t(rect.top) - Y) / th, 0);
    const int32_t r1 = static_cast<int32_t>(std::min<int64_t>((int64_t(rect.bottom) + th - Y) / th, t->height));
    if (c0 >= c1 || r0 >= r1)
        return;
    // A trimmed set cannot use the stride, so each cell is its own DrawGeneral call.
    if (!uv.direct) {
        for (int32_t row = r0; row < r1; ++row)
            for (int32_t column = c0; column < c1; ++column) {
                const uint32_t word = t->cells[size_t(column) + size_t(row) * size_t(t->width)] & mask;
                const int32_t n = (word & TILE_INDEX_MASK) ? Tileset_FrameEntry(set, word & TILE_INDEX_MASK, frame) : 0;
                if (n > 0)
                    DrawTileGeneral(set, uv, uint32_t(n), word, x + float(column) * float(tw), y + float(row) * float(th));
            }
        return;
    }
    // The frame table's column for the animation frame; a frame outside the table shows nothing.
    const int32_t frames = Tileset_FramesPerTile(set), tileCount = Tileset_TileCount(set);
    if (!set->tileData || frame < 0 || frame >= frames || tileCount <= 0)
        return;
    // The table holds one 4 byte entry per frame for each tile, tile after tile. With 4 frames,
    // frame 2 of tile 3 is at byte 8 + 3 * 16 = 56. Starting at the frame's column leaves just the
    // tile's row to add.
    const uint8_t* table = set->tileData + size_t(frame) * 4;
    const float w = float(tw), h = float(th);
    // Whole tiles that fit in one batch, so no tile is split between two reservations.
    constexpr int64_t kChunkTiles = GR_D3D_MaxBatchVerts / 6;
    // Cells still to visit, the current one included. The loop header counts it down, so skipped
    // cells count too and it remains an upper limit on the tiles yet to be written.
    int64_t toVisit = int64_t(c1 - c0) * int64_t(r1 - r0);
    VertexTex* room = nullptr;
    int64_t left = 0; // tiles of room still free in the current chunk
    for (int32_t row = r0; row < r1; ++row) {
        const uint32_t* cells = t->cells + size_t(row) * size_t(t->width);
        const float ty = y + float(row) * h;
        for (int32_t column = c0; column < c1; ++column, --toVisit) {
            const uint32_t word = cells[column] & mask;
            const uint32_t index = word & TILE_INDEX_MASK;
            // An index past the tile count would read beyond the table, so such a cell is treated
            // as empty.
            if (index == 0 || index >= uint32_t(tileCount))
                continue;
            int32_t n;
            // The table is raw bytes and its entries need not be aligned for an int32_t, hence the
            // copy.
            std::memcpy(&n, table + size_t(index) * size_t(frames) * 4, 4);
            if (n <= 0)
                continue;
            // Room is reserved when a tile is about to be written, so a view of empty cells
            // reserves nothing. With 100 cells left to visit, 600 vertices are taken, or a full
            // chunk if that is smaller.
            if (left == 0) {
                left = std::min(toVisit, kChunkTiles);
                room = static_cast<VertexTex*>(GR_D3D_AllocVerts(PRIM_TRIANGLELIST, uv.texture, 24, int(left * 6)));
                if (!room)
                    return;
            }
            WriteTile(room, uv, columns, uint32_t(n), word, x + float(column) * w, ty, w, h, depth);
            room += 6;
            --left;
        }
    }
    // Skipped cells leave reserved vertices unwritten, and these must be handed back or they would
    // be drawn with the tiles. If 100 tiles were reserved and 60 written, 240 vertices go back.
    if (left > 0)
        GR_D3D_TrimVerts(int(left * 6));
}

namespace {

// The walk of the layers and their elements while scripts run. A layer's
// begin and end scripts and its instances' events may destroy, move or make
// layers and elements (layer_destroy, a depth or layer set, layer_add_instance),
// so the walk holds ids and finds each record again after each script: the
// layers are taken in their drawing order (the greatest depth first) as the
// walk begins, and one destroyed before its turn is passed over; elements made
// during the walk wait for the next one.
class LayerWalk {
public:
    // A null room gives an empty walk, so the loops never start and m_room is not followed.
    explicit LayerWalk(CRoom* room) : m_room(room), m_firstNewElement(g_LayerState.nextElementId)
    {
        for (const CLayer* layer = room ? room->layers.last : nullptr; layer; layer = layer->previous)
            m_ids.push_back(layer->id);
    }
    size_t Count() const { return m_ids.size(); }
    // The i-th layer of the walk, or null when it is gone.
    CLayer* Layer(size_t i) const { return Layer_FindByID(m_room, m_ids[i]); }
    // The layer again after a script, or null when the script destroyed it.
    CLayer* Again(int32_t id) const { return Layer_FindByID(m_room, id); }
    // The first element of the layer the walk visits.
    CLayerElement* First(const CLayer* layer) const { return Skip(layer->first); }
    // The element to visit after one whose event ran: the one that followed
    // it before the event, when that one is still on the layer (the event may
    // have moved its own element, as a deactivation moves it to the end);
    // else its own successor now, when it is still on the layer; else none
    // (the layer's walk ends).
    CLayerElement* After(const CLayer* layer, int32_t elementId, int32_t followerId) const
    {
        // The follower may have been moved to another layer by the event; going on from it would
        // continue in that layer's list, hence the layer test.
        if (CLayerElement* follower = followerId >= 0 ? Find(followerId) : nullptr; follower && follower->layer == layer)
            return Skip(follower);
        const CLayerElement* element = Find(elementId);
        return element && element->layer == layer ? Skip(element->next) : nullptr;
    }
    // The element to visit after one whose drawing ran no script.
    CLayerElement* Next(const CLayerElement* element) const { return Skip(element->next); }

private:
    CLayerElement* Find(int32_t id) const
    {
        // Looks the id up among the room's elements, so a destroyed element gives null instead of
        // a stale pointer.
        auto found = m_room->layers.elements.find(id);
        return found != m_room->layers.elements.end() ? found->second : nullptr;
    }
    // Elements made after the walk began are passed over.
    CLayerElement* Skip(CLayerElement* element) const
    {
        // Relies on element ids being handed out in rising order: an id at or above the mark was
        // made after the walk began.
        while (element && element->id >= m_firstNewElement)
            element = element->next;
        return element;
    }

    CRoom* m_room;
    int32_t m_firstNewElement;
    // Filled once by the constructor, so a layer made during the walk is not visited.
    std::vector<int32_t> m_ids;
};

// Must be taken before the event runs, as the element may be gone afterwards. -1 means it was the
// last on its layer.
int32_t FollowerId(const CLayerElement* element) { return element->next ? element->next->id : -1; }

} // namespace

// Draws the visible layers, each between its begin and end scripts. The layer pointer has to be
// fetched again by id after each call that can run game code.
void Room_DrawLayers(const DrawRect& rect)
{
    CRoom* room = Room_Current();
    const LayerWalk walk(room);
    for (size_t i = 0; i < walk.Count(); ++i) {
        CLayer* layer = walk.Layer(i);
        if (!layer || !layer->visible)
            continue;
        // Copied now because the layer may not exist after its scripts. The copy of shader also
        // ties the reset below to the set here, even if a script changes the layer's shader.
        const int32_t id = layer->id, shader = layer->shader;
        GR_D3D_SetDepth(float(g_LayerState.drawDepthForced ? g_LayerState.forcedDepth : layer->depth));
        // Set before the begin script, so both scripts and the elements draw with the layer's
        // shader.
        if (shader != -1)
            Shader_SetById(shader);
        RunLayerScript(layer, layer->beginScript, kEventDraw, DRAW_EVENT_DRAW);
        layer = walk.Again(id);
        for (CLayerElement* element = layer ? walk.First(layer) : nullptr; element;) {
            switch (element->kind) {
            case eLayerElement_Background:
                DrawBackgroundElement(rect, layer, static_cast<CLayerBackgroundElement*>(element)->background);
                break;
            case eLayerElement_Instance: {
                CInstance* instance = static_cast<CLayerInstanceElement*>(element)->instance;
                if (InstanceDrawable(instance)) {
                    // Both ids are read before drawing, since the instance's event may destroy or
                    // move the element.
                    const int32_t elementId = element->id, followerId = FollowerId(element);
                    DrawInstance(instance);
                    layer = walk.Again(id);
                    element = layer ? walk.After(layer, elementId, followerId) : nullptr;
                    // After has already chosen the next element, and the old pointer may be stale,
                    // so the step at the end of the loop must be skipped.
                    continue;
                }
                break;
            }
            case eLayerElement_TileBlocks:
                DrawTileBlocks(rect, layer, static_cast<CLayerTileBlockElement*>(element));
                break;
            case eLayerElement_Sprite: DrawSpriteElement(layer, static_cast<CLayerSpriteElement*>(element)); break;
            case eLayerElement_Tilemap:
                // The zeros are ignored because a layer is passed.
                Layer_DrawTilemap(layer, static_cast<CLayerTilemapElement*>(element), 0, 0, 0);
                break;
            case eLayerElement_Tile: DrawTileElement(rect, layer, static_cast<CLayerTileElement*>(element)); break;
            case eLayerElement_ParticleSystem:
                g_RoomDrawParticles.drawElement(static_cast<CLayerParticleElement*>(element)->systemIndex);
                break;
            default: break;
            }
            element = walk.Next(element);
        }
        // If the layer was destroyed during the walk, its end script does not run.
        if (layer)
            RunLayerScript(layer, layer->endScript, kEventDraw, DRAW_EVENT_DRAW);
        // Tests the saved id, so the shader is reset even when the layer is gone.
        if (shader != -1)
            Shader_Reset();
    }
    // Sends out what is still queued, so the room is fully drawn when this returns.
    GraphicsFlush();
}

// Runs one draw event on the visible layers' instances that have it, with the layer scripts around
// them. With clear, the target is cleared just before the first such instance, so it is left alone
// if there is none. Returns whether that clear happened.
bool Layer_PerformDrawEvent(int type, int subtype, bool clear)
{
    bool cleared = false;
    const LayerWalk walk(Room_Current());
    for (size_t i = 0; i < walk.Count(); ++i) {
        CLayer* layer = walk.Layer(i);
        if (!layer || !layer->visible)
            continue;
        const int32_t id = layer->id, shader = layer->shader;
        if (shader != -1)
            Shader_SetById(shader);
        RunLayerScript(layer, layer->beginScript, type, subtype);
        layer = walk.Again(id);
        for (CLayerElement* element = layer ? walk.First(layer) : nullptr; element;) {
            CInstance* instance =
                element->kind == eLayerElement_Instance ? static_cast<CLayerInstanceElement*>(element)->instance : nullptr;
            // The order matters: HasEvent goes through objectDef, which is known to be set only
            // once InstanceDrawable is true.
            if (!InstanceDrawable(instance) || !instance->objectDef->HasEvent(type, subtype)) {
                element = walk.Next(element);
                continue;
            }
            // cleared lasts across layers, so later instances do not wipe what earlier ones drew.
            if (clear && !cleared) {
                Draw_Clear(GR_Window_GetColour());
                cleared = true;
            }
            const int32_t elementId = element->id, followerId = FollowerId(element);
            PerformInstanceEvent(instance, instance, type, subtype);
            // The event may have destroyed the layer; element then becomes null, which ends this
            // layer's loop.
            layer = walk.Again(id);
            element = layer ? walk.After(layer, elementId, followerId) : nullptr;
        }
        if (layer)
            RunLayerScript(layer, layer->endScript, type, subtype);
        if (shader != -1)
            Shader_Reset();
    }
    return cleared;
}
