/*
 * Serves images out of one registered table by index, and the debug font's glyph boxes by
 * character. Register checks each entry once, and the lookups then rely on that check. The table
 * is not copied, so its bytes must outlive their use here.
 */
#include "Files/Graphics/Graphics_BuiltinTexture.h"

#include "Files/Graphics/Graphics_BuiltinFontGlyphs.inc"
#include "Files/Run/Run_SaveStream.h"

namespace {
const uint8_t* g_table = nullptr;
uint32_t g_count = 0;
uint64_t g_totalSize = 0;
size_t g_tableSize = 0;

// Entry n starts at byte 4 + 8n, so entry 2 is at 20; the caller checks n.
bool Entry(uint32_t n, uint32_t* size, uint32_t* offset)
{
    CGameStateStream in(g_table + 4 + size_t(n) * 8, 8);
    return in.ReadU32(size) && in.ReadU32(offset);
}
} // namespace

bool GR_BuiltinTexture_Register(const uint8_t* table, size_t size)
{
    g_table = nullptr;
    g_count = 0;
    g_totalSize = 0;
    CGameStateStream in(table, size);
    uint32_t count = 0;
    if (!table || !in.ReadU32(&count) || uint64_t(count) * 8 + 4 > size)
        return false;
    // Set before the loop because Entry reads through it. The count follows only after all entries
    // pass, so a refused table leaves it at 0.
    g_table = table;
    g_tableSize = size;
    uint64_t total = 0;
    for (uint32_t n = 0; n < count; ++n) {
        uint32_t bytes = 0, offset = 0;
        Entry(n, &bytes, &offset);
        if (uint64_t(offset) + bytes > size) {
            g_table = nullptr;
            return false;
        }
        total += bytes;
    }
    g_count = count;
    g_totalSize = total;
    return true;
}

int GR_BuiltinTexture_Count() { return int(g_count); }

uint64_t GR_BuiltinTexture_TotalSize() { return g_totalSize; }

const uint8_t* GR_BuiltinTexture_Image(int n, size_t* size)
{
    uint32_t bytes = 0, offset = 0;
    if (!g_table || n < 0 || uint32_t(n) >= g_count || !Entry(uint32_t(n), &bytes, &offset))
        return nullptr;
    *size = bytes;
    return g_table + offset;
}

bool GR_BuiltinTexture_Contains(const void* address)
{
    const auto* p = static_cast<const uint8_t*>(address);
    return g_table && p >= g_table && p < g_table + g_tableSize;
}

const BuiltinGlyph* BuiltinFont_Glyph(int character)
{
    // Character 65 gives index 33.
    int i = character - BuiltinFont_FirstChar;
    return i >= 0 && i < BuiltinFont_CharCount ? &g_BuiltinFontGlyphs[i] : nullptr;
}
