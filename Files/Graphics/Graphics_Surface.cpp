/*
 * Keeps the table of surfaces, each an id with a texture and a size, and the stack of drawing
 * states that render-target changes save and restore. Creating, resizing and freeing go through
 * CreateTexture and FreeTexture, so the table, the textures and the cached application surface
 * size change together. Setting target slot 0 saves the current viewport, view area and slots, and
 * Surface_ResetTarget puts them back, so the two calls must be paired. The drawing, reading and
 * copying functions look the id up first and hand the record's texture to the graphics layer.
 * Batched drawing is flushed before a target or texture changes under it.
 */
#include "Files/Graphics/Graphics_Surface.h"

#include <algorithm>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureDraw.h"
#include "Files/Graphics_API/GPUState.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Graphics_API/Graphics_FunctionsM.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Platform/TBitmap.h"
#include "Files/Run/GameData.h"
#include "Files/Graphics/Graphics_Camera.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_ViewUpdate.h"
#include "Platform/Hash.h"
#include "Platform/MemoryManager.h"

AppSurfaceState g_AppSurface;

// Only records the wanted size; no surface is created here.
void AppSurface_Init(int32_t width, int32_t height)
{
    g_AppSurface.requestedWidth = width;
    g_AppSurface.requestedHeight = height;
}

namespace {

// The application surface's size is held apart from its record, so it can still be answered when
// the record is gone, and Surface_SetApplicationSize can set it without touching a texture. A slot
// of -1 holds no surface.
struct SurfaceState {
    CHash<SurfaceRecord>* map = nullptr;
    int32_t nextId = 0;
    int32_t applicationSurface = NoApplicationSurface;
    int32_t applicationWidth = -1, applicationHeight = -1;
    int32_t slots[4] = {-1, -1, -1, -1};
    int32_t stack[SurfaceStackWords] = {};
    int top = 0; // words in use
};
SurfaceState g_s;

// A push is refused above this many words: at most 36 entries.
constexpr int kStackFullAbove = 496;

// The table is made on first use, so no start-up call has to come before the first lookup.
CHash<SurfaceRecord>& Map()
{
    if (!g_s.map)
        g_s.map = new CHash<SurfaceRecord>(128);
    return *g_s.map;
}

// Keeps the float's bit pattern rather than its value, so a view area survives the integer stack
// exactly: 0.5 is stored as 0x3F000000, where a plain conversion would give 0.
int32_t FloatWord(float f) { return __builtin_bit_cast(int32_t, f); }
float WordFloat(int32_t w) { return __builtin_bit_cast(float, w); }

void SetViewArea(float x, float y, float w, float h, float angle)
{
    if (g_GameHeader.newFormat)
        Camera_SetViewArea(x, y, w, h, angle);
    else
        GR_D3D_SetViewArea(x, y, w, h, angle);
}

// Sizes whose 32-bit pixels do not fit a 32-bit byte count are refused, as are empty ones.
bool ValidSize(int width, int height)
{
    // The signs are tested first because a negative size would turn into a huge unsigned one, and
    // the product is taken in 64 bits so it cannot wrap. A 23170 by 23170 surface needs 2147395600
    // bytes and passes; 23171 by 23171 needs 2147580964 and is refused.
    if (width > 0 && height > 0 && uint64_t(width) * uint64_t(height) * 4u <= uint64_t(INT32_MAX))
        return true;
    RuntimeError_Report("Invalid surface dimensions", false);
    return false;
}

// A negative id asks for a new record; otherwise the record of that id must exist and gets the new
// texture. The old texture is not freed here, which is why Surface_Resize does that first. Returns
// the id, or -1.
int CreateTexture(int width, int height, int id, bool depth, int kind)
{
    if (!ValidSize(width, height))
        return -1;
    SurfaceRecord* record;
    if (id < 0) {
        // The counter only moves forward, so the id of a freed surface is not handed out again.
        while (Map().Find(g_s.nextId))
            ++g_s.nextId;
        record = static_cast<SurfaceRecord*>(MemoryManager::Alloc(sizeof(SurfaceRecord), __FILE__, __LINE__, true));
        record->id = g_s.nextId++;
        record->texture = -1;
        Map().Insert(record->id, record);
    } else {
        record = Map().Find(id);
        if (!record)
            return -1;
    }
    const int texture = GR_Texture_Create(width, height, true, depth, kind);
    if (texture < 0) {
        // A failed creation also removes a record that existed before, so the id stops being
        // valid. If it was the application surface, its size reads as 1 by 1, which keeps a caller
        // that divides by it away from zero.
        if (record->id == g_s.applicationSurface)
            g_s.applicationWidth = g_s.applicationHeight = 1;
        Map().Delete(record->id, 2);
        return -1;
    }
    record->texture = texture;
    record->width = width;
    record->height = height;
    if (record->id == g_s.applicationSurface) {
        g_s.applicationWidth = width;
        g_s.applicationHeight = height;
    }
    return record->id;
}

// Frees the texture but leaves the record in the table: Surface_Resize goes on using it, and
// Surface_FreeAll can keep iterating. Callers that want the id gone delete the record themselves.
SurfaceRecord* FreeTexture(int id)
{
    SurfaceRecord* record = Map().Find(id);
    if (!record)
        return nullptr;
    for (int32_t slot : g_s.slots)
        if (slot == id) {
            // A surface still bound is taken off before its texture goes. The reset rewrites the
            // slots this loop is walking, so the loop must end here.
            Surface_ResetTarget();
            break;
        }
    GR_Texture_Free(record->texture);
    return record;
}

} // namespace

SurfaceRecord* Surface_Get(int id) { return Map().Find(id); }

bool Surface_Exists(int id) { return Map().Find(id) != nullptr; }

// The ids are copied out, so a caller can free surfaces while going through the list.
std::vector<int32_t> Surface_Ids()
{
    std::vector<int32_t> ids;
    CHashIterator<SurfaceRecord> it;
    for (SurfaceRecord* record = it.Begin(&Map()); record; record = it.Next())
        ids.push_back(record->id);
    return ids;
}

int Surface_Create(int width, int height, int id) { return CreateTexture(width, height, id, false, 0); }

int Surface_CreateSpecial(int width, int height, int id, int format) { return CreateTexture(width, height, id, true, format); }

// The application surface is kept unless force is set. The flush comes first because batched
// drawing may still use the texture.
void Surface_Free(int id, bool force)
{
    if (id == g_s.applicationSurface && !force)
        return;
    GraphicsFlush();
    if (FreeTexture(id))
        Map().Delete(id, 2);
}

// The id stays the same across the resize. Both checks come before anything is freed, so a refused
// size leaves the surface as it was.
bool Surface_Resize(int id, int width, int height)
{
    GraphicsFlush();
    if (!Map().Find(id) || !ValidSize(width, height))
        return false;
    SurfaceRecord* record = FreeTexture(id);
    record->texture = -1;
    record->width = record->height = 0;
    if (id == g_s.applicationSurface)
        g_s.applicationWidth = g_s.applicationHeight = 1;
    return Surface_Create(width, height, id) >= 0;
}

int Surface_GetWidth(int id)
{
    if (id == g_s.applicationSurface)
        return g_s.applicationWidth;
    const SurfaceRecord* record = Map().Find(id);
    return record ? record->width : -1;
}

int Surface_GetHeight(int id)
{
    if (id == g_s.applicationSurface)
        return g_s.applicationHeight;
    const SurfaceRecord* record = Map().Find(id);
    return record ? record->height : -1;
}

int Surface_GetTexture(int id)
{
    const SurfaceRecord* record = Map().Find(id);
    return record ? record->texture : -1;
}

// Slot 0 saves the whole drawing state and moves the viewport and view area to the new surface.
// Slots 1 to 3 only add a further target and push nothing; their earlier values return when the
// enclosing slot 0 entry is restored.
bool Surface_SetTarget(int slot, int id)
{
    // The unsigned comparison also refuses negative slots.
    if (uint32_t(slot) > 3 || !GR_D3D_Device())
        return false;
    GraphicsFlush();
    const SurfaceRecord* record = Map().Find(id);
    if (!record)
        return false;
    NativeTexture* native = GR_Texture_GetNative(record->texture);
    if (!native || g_s.top > kStackFullAbove)
        return false;
    if (slot != 0) {
        g_s.slots[slot] = id;
        return GR_Surface_SetTarget(native, slot);
    }
    int32_t* entry = g_s.stack + g_s.top;
    const ViewportRect& vp = g_View.viewport;
    const ViewArea& area = g_View.area;
    // Words 0 to 3 are the viewport, 4 to 8 the view area, 9 the culling flag and 10 to 13 the
    // target slots. RestoreTopEntry reads by these positions, so the two must change together.
    const int32_t words[SurfaceStackEntryWords] = {vp.x, vp.y, vp.width, vp.height, FloatWord(area.x), FloatWord(area.y),
                                                   FloatWord(area.width), FloatWord(area.height), FloatWord(area.angle),
                                                   g_View.viewCullingOff ? 1 : 0, g_s.slots[0], g_s.slots[1], g_s.slots[2],
                                                   g_s.slots[3]};
    std::memcpy(entry, words, sizeof words);
    g_s.top += SurfaceStackEntryWords;
    if (!GR_Surface_PushTarget()) {
        RuntimeError_Show("surface stack is full - ensure surface_reset_target() is called for each surface_set_target().",
                          false);
        // The render targets were not saved: the entry goes too, so that the
        // two stacks stay level and the resets that follow restore the right state.
        g_s.top -= SurfaceStackEntryWords;
        return false;
    }
    if (!GR_Surface_SetTarget(native, 0))
        return false;
    GR_D3D_SetViewport(0, 0, record->width, record->height);
    SetViewArea(0.0f, 0.0f, float(record->width), float(record->height), 0.0f);
    // Set only after the entry was saved, so the entry holds the previous target and not this one.
    g_s.slots[0] = id;
    GR_D3D_InvalidateViewBounds();
    return true;
}

namespace {

// Takes the top entry off the surface stack and puts back what it saved.
void RestoreTopEntry()
{
    g_s.top -= SurfaceStackEntryWords;
    const int32_t* e = g_s.stack + g_s.top;
    std::copy(e + 10, e + 14, g_s.slots);
    g_View.viewCullingOff = e[9] != 0;
    g_View.area = ViewArea{WordFloat(e[4]), WordFloat(e[5]), WordFloat(e[6]), WordFloat(e[7]), WordFloat(e[8])};
    g_View.viewport = ViewportRect{e[0], e[1], e[2], e[3]};
    // When the last entry comes off during GUI drawing, the GUI projection is set up again instead
    // of the saved view area.
    if (Room_DrawingGUI() && g_s.top == 0) {
        GUI_SetProjection();
    } else {
        // Copied first, so both calls get the saved numbers even if the first one writes to
        // g_View.
        const ViewportRect vp = g_View.viewport;
        const ViewArea area = g_View.area;
        GR_D3D_SetViewport(vp.x, vp.y, vp.width, vp.height);
        SetViewArea(area.x, area.y, area.width, area.height, area.angle);
    }
    GR_D3D_InvalidateViewBounds();
}

} // namespace

// Undoes the latest slot 0 target. The graphics layer's stack is popped before this one, and if
// that fails the saved entry stays. With no entry left, only slot 0 is cleared and the result is
// false.
bool Surface_ResetTarget()
{
    if (!GR_D3D_Device())
        return false;
    GraphicsFlush();
    if (!GR_Surface_PopTarget())
        return false;
    if (g_s.top < SurfaceStackEntryWords) {
        g_s.slots[0] = -1;
        return false;
    }
    RestoreTopEntry();
    return true;
}

// Pops both stacks in step so each saved state is put back in turn, then drops whatever targets
// the graphics layer still holds beyond them.
void Surface_UnwindTargets()
{
    while (g_s.top >= SurfaceStackEntryWords) {
        GR_Surface_PopTarget();
        RestoreTopEntry();
    }
    GR_Surface_PopAllTargets();
}

int Surface_GetTarget(int slot) { return uint32_t(slot) <= 3 ? g_s.slots[slot] : -1; }

int Surface_StackCount() { return g_s.top / SurfaceStackEntryWords; }

void Surface_FreeAll()
{
    // The targets are unwound before the textures go, and the table is cleared only after the
    // loop, since the iterator walks its records.
    Surface_UnwindTargets();
    CHash<SurfaceRecord>& map = Map();
    CHashIterator<SurfaceRecord> it;
    for (SurfaceRecord* record = it.Begin(&map); record; record = it.Next())
        FreeTexture(record->id);
    map.Clear(2);
    std::fill(std::begin(g_s.slots), std::end(g_s.slots), -1);
    g_s.applicationSurface = NoApplicationSurface;
}

int Surface_GetApplicationSurface() { return g_s.applicationSurface; }
void Surface_SetApplicationSurface(int id)
{
    g_s.applicationSurface = id;
    const SurfaceRecord* record = Map().Find(id);
    g_s.applicationWidth = record ? record->width : -1;
    g_s.applicationHeight = record ? record->height : -1;
}

// Overrides the reported size only; the surface's record and texture keep theirs.
void Surface_SetApplicationSize(int width, int height)
{
    g_s.applicationWidth = width;
    g_s.applicationHeight = height;
}

bool Surface_Draw(int id, float x, float y)
{
    const SurfaceRecord* record = Map().Find(id);
    return record && GR_Texture_Draw(record->texture, x, y);
}

bool Surface_DrawExt(int id, float x, float y, float xScale, float yScale, float degrees, uint32_t colour, float alpha)
{
    const SurfaceRecord* record = Map().Find(id);
    return record && GR_Texture_DrawExt(record->texture, 0.0f, 0.0f, x, y, xScale, yScale, degrees * 0.017453292f, colour, alpha);
}

// Turns a wanted size into scales: a 200 pixel wide surface drawn 300 wide gets 1.5. The negated
// comparisons also refuse NaN, and the record's size is checked because it is the divisor.
bool Surface_DrawStretched(int id, float x, float y, float width, float height, uint32_t colour, float alpha)
{
    const SurfaceRecord* record = Map().Find(id);
    if (!record || !(width > 0.0f) || !(height > 0.0f) || record->width <= 0 || record->height <= 0)
        return false;
    return GR_Texture_DrawExt(record->texture, 0.0f, 0.0f, x, y, width / float(record->width), height / float(record->height),
                              0.0f, colour, alpha);
}

bool Surface_DrawPart(int id, float left, float top, float width, float height, float x, float y, float xScale, float yScale,
                      uint32_t colour, float alpha)
{
    const SurfaceRecord* record = Map().Find(id);
    // Unlike the other draw functions here, a missing surface is reported as an error and not just
    // answered with false.
    if (!record) {
        RuntimeError_Report("Trying to use non-existing surface.", false);
        return false;
    }
    return GR_Texture_DrawPart(record->texture, left, top, width, height, x, y, xScale, yScale, 0.0f, colour, alpha);
}

bool Surface_DrawGeneral(int id, float left, float top, float width, float height, float x, float y, float xScale,
                         float yScale, float degrees, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha)
{
    const SurfaceRecord* record = Map().Find(id);
    return record && GR_Texture_DrawGeneral(record->texture, left, top, width, height, x, y, xScale, yScale,
                                            degrees * 0.017453292f, c1, c2, c3, c4, alpha);
}

bool Surface_DrawTiled(int id, float x, float y, float xScale, float yScale, bool tileAcross, bool tileDown, float areaX,
                       float areaY, float areaWidth, float areaHeight, uint32_t colour, float alpha)
{
    const SurfaceRecord* record = Map().Find(id);
    return record && GR_Texture_DrawTiled(record->texture, 0.0f, 0.0f, x, y, xScale, yScale, tileAcross, tileDown, areaX,
                                          areaY, areaWidth, areaHeight, colour, alpha);
}

bool Surface_BlockSizeAllowed(int w, int h)
{
    const int64_t side = GR_D3D_GetMaxTextureSize();
    // The side limit alone is not enough: 32768 by 32768 pixels would need 4 GiB, so the byte
    // count is limited too.
    return w > 0 && h > 0 && w <= side && h <= side && uint64_t(w) * uint64_t(h) * 4u <= uint64_t(INT32_MAX);
}

// Returns w by h pixels of four bytes, rows packed, which the caller frees with
// MemoryManager::Free, or null. The rectangle may reach past the surface, or miss it altogether,
// and the block still has the full size.
uint8_t* Surface_ReadBlock(int id, int x, int y, int w, int h)
{
    const SurfaceRecord* record = Map().Find(id);
    NativeTexture* native = record ? GR_Texture_GetNative(record->texture) : nullptr;
    if (!GR_D3D_Device() || !native || !Surface_BlockSizeAllowed(w, h))
        return nullptr;
    GraphicsFlush();
    // A rectangle wholly inside needs no clipping, so the read block is returned directly. The
    // sums are 64-bit so that a large x or y cannot overflow.
    if (x >= 0 && y >= 0 && int64_t(x) + w <= native->width && int64_t(y) + h <= native->height)
        return GR_Surface_ReadPixels(native, x, y, w, h);
    uint8_t* block = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(w) * size_t(h) * 4, __FILE__, __LINE__, true));
    // Only the clipped rectangle is read; a negative start shifts the copy inside the block.
    const int64_t sx = std::max(x, 0), sy = std::max(y, 0);
    const int64_t ex = std::min<int64_t>(int64_t(x) + w, native->width), ey = std::min<int64_t>(int64_t(y) + h, native->height);
    if (ex > sx && ey > sy) {
        const int cw = int(ex - sx), ch = int(ey - sy);
        uint8_t* read = GR_Surface_ReadPixels(native, int(sx), int(sy), cw, ch);
        if (!read) {
            MemoryManager::Free(block);
            return nullptr;
        }
        // Offset of the clipped part inside the block. With x = -2 and w = 5 on a surface 10 wide,
        // sx is 0, ex is 3 and cw is 3, so dx is 2 and the pixels land in columns 2 to 4 of each
        // row.
        const int64_t dx = sx - x, dy = sy - y;
        for (int row = 0; row < ch; ++row)
            std::memcpy(block + (size_t(dy + row) * size_t(w) + size_t(dx)) * 4, read + size_t(row) * size_t(cw) * 4,
                        size_t(cw) * 4);
        MemoryManager::Free(read);
    }
    return block;
}

TBitmap* Surface_GrabBitmap(int id, int x, int y, int w, int h)
{
    const SurfaceRecord* record = Map().Find(id);
    NativeTexture* native = record ? GR_Texture_GetNative(record->texture) : nullptr;
    // Reaching outside the surface only logs a message; the read below still goes ahead with
    // clipping.
    if (native && Surface_BlockSizeAllowed(w, h) &&
        (x < 0 || y < 0 || int64_t(x) + w > native->width || int64_t(y) + h > native->height))
        dbg_csol->Output("Trying to grab data from outside surface bounds: x = %d, y = %d, w = %d, h = %d\n", x, y, w, h);
    uint8_t* block = Surface_ReadBlock(id, x, y, w, h);
    if (!block)
        return nullptr;
    TBitmap* bitmap = TBitmap::Create();
    bitmap->SetFormat(7);
    bitmap->SetWidth(w);
    bitmap->SetHeight(h);
    for (int row = 0; row < h; ++row) {
        uint8_t* address = nullptr;
        int rowSize = 0;
        // The address is asked for row by row, so the bitmap's rows need not be packed as the
        // block's are.
        bitmap->LockRows(row, &address, &rowSize);
        std::memcpy(address, block + size_t(row) * size_t(w) * 4, size_t(w) * 4);
    }
    bitmap->UnlockRows();
    MemoryManager::Free(block);
    return bitmap;
}

bool Surface_Copy(int destination, int x, int y, int source, int sourceX, int sourceY, int width, int height)
{
    const SurfaceRecord* to = Map().Find(destination);
    const SurfaceRecord* from = Map().Find(source);
    if (!to || !from)
        return false;
    // The steps nest: the target is set, then the GPU state pushed, and both are undone in reverse
    // order after the copy.
    Surface_SetTarget(0, destination);
    g_GPUState.Push();
    GR_Surface_CopyRect(GR_Texture_GetNative(to->texture), x, y, GR_Texture_GetNative(from->texture), sourceX, sourceY, width,
                        height);
    g_GPUState.Pop();
    Surface_ResetTarget();
    return true;
}
