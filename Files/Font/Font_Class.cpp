/*
 * Builds a font's glyph array from a game-data record, a built-in table, a sprite or a font file,
 * and answers look-ups and width measurements from it. The array is kept in code order, because
 * FindGlyph searches it by halves and IndexGlyphs derives the direct table from that search.
 * Glyphs of file fonts start without a place on a texture; LookUpGlyph has GlyphCache render them
 * when first asked for, and the cache takes the place away again when it reuses the cell. The
 * cache owns the FreeType face, while its texture is freed by the font through ownTexture_.
 */
#include "Files/Font/Font_Class.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "Files/Base/Console.h"
#include "Files/Base/UTF8.h"
#include "Files/Debug/Debug_OverlayBars.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/IO/LoadSave.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Host/FileSystem/HostFileSystem.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr uint16_t kMissingGlyph = 0x25AF; // a white rectangle stands in for missing characters
// Covers the fixed fields of a record; the glyph list begins in its last four bytes, at offset 40.
constexpr uint32_t kFontRecordSize = 44;

// The copy belongs to the caller and is released with MemoryManager::Free, as Clear does for
// name_. Null gives null.
char* CopyText(const char* text)
{
    if (!text)
        return nullptr;
    size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(MemoryManager::Alloc(n, __FILE__, __LINE__, false));
    std::memcpy(copy, text, n);
    return copy;
}

// Saturates instead of wrapping, so an oversized measure of a font file cannot turn negative in a
// 16-bit glyph field.
int16_t Clamp16(long v) { return int16_t(std::clamp<long>(v, INT16_MIN, INT16_MAX)); }
// FreeType measures in 1/64 pixel, and this rounds up to whole pixels: 64 gives 1, 65 gives 2.
int RoundUp26(long v) { return int((v + 63) >> 6); }

// A font file from the save area, else from beside the game; false when it is in neither.
bool ReadFontFile(const char* name, std::vector<uint8_t>* bytes)
{
    const std::string path = LoadSave_ExistingPath(name);
    return !path.empty() && HostFS_ReadFile(path, kSaveFileMaxBytes, bytes);
}

// Reads one 16-bit field of a texture-page entry by its index. The copy through memcpy avoids a
// misaligned read, since an entry may start at any byte of the game data.
uint16_t PageField(const uint8_t* entry, int field)
{
    uint16_t v;
    std::memcpy(&v, entry + field * 2, 2);
    return v;
}

} // namespace

// ---- Glyph cache ----

void GlyphCache::Init(int width, int height, FT_FaceRec_* face)
{
    // Drops the cells and face of an earlier use first. From the next line on the cache owns the
    // new face and Reset is what closes it, even when no cells can be made.
    Reset();
    face_ = face;
    textureId_ = GR_Texture_Create(width, height, false, false, 0);
    native_ = GR_Texture_GetNative(textureId_);
    gapX_ = gapY_ = 2;
    cellWidth_ = std::max(1, RoundUp26(face->size->metrics.max_advance));
    cellHeight_ = std::max(1, RoundUp26(face->size->metrics.height));
    // Without pixels to write to, the list stays empty, and Fetch takes the null tail_ as its sign
    // to give up.
    if (!native_ || !native_->systemPixels)
        return;
    textureWidth_ = native_->width;
    textureHeight_ = native_->height;
    ClearRect(0, 0, textureWidth_, textureHeight_);
    // The 4 pixels taken off leave a margin at the edges. With a 256-pixel texture and 12-pixel
    // cells, 252 / 14 gives 18 cells across.
    int across = (textureWidth_ - 4) / (cellWidth_ + gapX_);
    int down = (textureHeight_ - 4) / (cellHeight_ + gapY_);
    if (across <= 0 || down <= 0)
        return;
    cellCount_ = across * down;
    cells_ = new GlyphCell[size_t(cellCount_)];
    int x = 2, y = 2;
    for (int i = 0; i < cellCount_; ++i) {
        GlyphCell* cell = &cells_[i];
        cell->x = x;
        cell->y = y;
        // The cells are linked in layout order. Since Fetch takes from the tail, the last cell
        // laid out is the first one filled.
        cell->previous = tail_;
        if (tail_)
            tail_->next = cell;
        else
            head_ = cell;
        tail_ = cell;
        x += cellWidth_ + gapX_;
        // Wraps when the next cell would cross the right edge. In the 256 and 12 example x runs
        // from 2 to 240; the next value, 254, is past 244 and starts a new row.
        if (x > textureWidth_ - cellWidth_) {
            x = 2;
            y += cellHeight_ + gapY_;
        }
    }
}

// Leaves the texture itself alive and only forgets its id. Running it twice does no harm, because
// every pointer is null after the first time; the font's destructor relies on that.
void GlyphCache::Reset()
{
    delete[] cells_;
    cells_ = head_ = tail_ = nullptr;
    cellCount_ = 0;
    if (face_)
        FT_Done_Face(face_);
    face_ = nullptr;
    native_ = nullptr;
    textureId_ = -1;
}

// Fills the rectangle, cut to the texture, with white at alpha 0. Fetch then writes coverage into
// the alpha byte alone, so the colour must be white already. Callers must have checked native_ and
// its pixels.
void GlyphCache::ClearRect(int x, int y, int width, int height)
{
    size_t pitch = size_t(textureWidth_) * 4;
    for (int row = std::max(y, 0); row < std::min(y + height, textureHeight_); ++row)
        for (int col = std::max(x, 0); col < std::min(x + width, textureWidth_); ++col) {
            uint8_t* p = native_->systemPixels + size_t(row) * pitch + size_t(col) * 4;
            p[0] = p[1] = p[2] = 255;
            p[3] = 0;
        }
}

GlyphCell* GlyphCache::Fetch(FontGlyph* glyph, uint32_t frame, bool antiAliased)
{
    // The texture is looked up each time: one freed under the cache (the
    // texture table emptied at a device's end) leaves it without cells.
    native_ = GR_Texture_GetNative(textureId_);
    if (!tail_ || !native_ || !native_->systemPixels || native_->width != textureWidth_ ||
        native_->height != textureHeight_)
        return nullptr;
    GlyphCell* cell = tail_;
    // With a single cell head and tail are the same, and relinking would make the cell point to
    // itself. Look-ups do not move cells, so reuse follows the order of filling, not of last use.
    if (cell != head_) { // the tail moves to the head
        tail_ = cell->previous;
        tail_->next = nullptr;
        cell->previous = nullptr;
        cell->next = head_;
        head_->previous = cell;
        head_ = cell;
    }
    if (cell->glyph) {
        if (cell->lastUse == frame)
            GraphicsFlush(); // queued quads may still sample the old image
        // Marks the evicted glyph as not cached, so its next look-up renders it again instead of
        // showing the new occupant's image.
        cell->glyph->x = cell->glyph->y = -1;
    }
    glyph->x = int16_t(cell->x);
    glyph->y = int16_t(cell->y);
    cell->glyph = glyph;
    // The whole cell is wiped, because the new glyph may be smaller than the old one and would
    // leave parts of it visible.
    ClearRect(cell->x, cell->y, cellWidth_, cellHeight_);

    FT_UInt index = FT_Get_Char_Index(face_, glyph->code);
    // If loading or rendering fails, the cell stays blank but the glyph keeps its place, so it is
    // not tried again until the cell is reused.
    if (FT_Load_Glyph(face_, index, FT_LOAD_DEFAULT) == 0 &&
        FT_Render_Glyph(face_->glyph, antiAliased ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) == 0) {
        const FT_Bitmap& bitmap = face_->glyph->bitmap;
        // Rows from the top of the line down to the glyph's top edge. An ascender of 768 and a
        // bearing of 576 (12 and 9 pixels) give 3. All glyphs of a line thus share one baseline.
        int top = RoundUp26(face_->size->metrics.ascender - face_->glyph->metrics.horiBearingY);
        size_t pitch = size_t(textureWidth_) * 4;
        // Only what lies inside the cell is copied: a glyph larger than its
        // cell is clipped, never written into a neighbour.
        int columns = std::min(int(bitmap.width), cellWidth_);
        for (int r = 0; r < int(bitmap.rows); ++r) {
            int cellRow = top + r;
            if (cellRow < 0 || cellRow >= cellHeight_)
                continue;
            // The pitch is the byte distance between rows, which can exceed the visible width and
            // is signed in FreeType, hence the signed product.
            const uint8_t* source = bitmap.buffer + ptrdiff_t(r) * bitmap.pitch;
            uint8_t* target = native_->systemPixels + size_t(cell->y + cellRow) * pitch + size_t(cell->x) * 4;
            for (int c = 0; c < columns; ++c) {
                int coverage;
                // Brings each pixel format to a coverage of 0 to 255. In the mono format column 10
                // is bit 0x20 of byte 1. Two-bit values are scaled by 85 and four-bit values by
                // 17, so their largest, 3 and 15, both reach 255.
                switch (bitmap.pixel_mode) {
                case FT_PIXEL_MODE_MONO: coverage = (source[c >> 3] & (0x80 >> (c & 7))) ? 255 : 0; break;
                case FT_PIXEL_MODE_GRAY:
                case FT_PIXEL_MODE_LCD:
                case FT_PIXEL_MODE_LCD_V: coverage = source[c]; break;
                case FT_PIXEL_MODE_GRAY2: coverage = ((source[c >> 2] >> (6 - 2 * (c & 3))) & 3) * 85; break;
                case FT_PIXEL_MODE_GRAY4: coverage = ((source[c >> 1] >> (4 - 4 * (c & 1))) & 15) * 17; break;
                default: coverage = -1; break;
                }
                if (coverage < 0)
                    break; // other pixel modes: the row is skipped
                target[size_t(c) * 4 + 3] = uint8_t(coverage);
            }
        }
    }
    // Sends the full cell and not just the glyph's box, so the wiped pixels around it reach the
    // texture too.
    GR_NativeTexture_UpdateRect(native_, cell->x, cell->y, cellWidth_, cellHeight_);
    return cell;
}

// ---- Font ----

CFontVL::CFontVL() = default;

CFontVL::~CFontVL()
{
    Clear();
    cache_.Reset();
}

// Every builder except CreateBuiltIn starts here. The direct table has to be zeroed together with
// the glyphs, or GetGlyph would index a freed array.
void CFontVL::Clear()
{
    MemoryManager::Free(name_);
    name_ = nullptr;
    MemoryManager::Free(fileData_);
    fileData_ = nullptr;
    fileSize_ = 0;
    cache_.Reset(); // the face reads the file data
    MemoryManager::Free(glyphs_);
    glyphs_ = nullptr;
    glyphCount_ = 0;
    std::memset(directGlyph_, 0, sizeof directGlyph_);
    MemoryManager::Free(cells_);
    cells_ = nullptr;
    FreeTexture();
    MemoryManager::Free(alphaBitmap_);
    alphaBitmap_ = nullptr;
    size_ = 12;
    bold_ = italic_ = 0;
    first_ = 32;
    last_ = 128;
    scaleX_ = scaleY_ = 1.0f;
    edgeOffset_ = 0.0f;
    spriteIndex_ = -1;
    lineHeight_ = 0;
    fileFont_ = false;
}

bool CFontVL::LoadFromRecord(const GameChunk& chunk, uint32_t at)
{
    Clear();
    // Checks the whole fixed part at once, before the single fields are read.
    chunk.Bytes(at, kFontRecordSize, "font record");
    const char* faceName = chunk.String(chunk.U32(at + 4), "font face name");
    size_ = chunk.S32(at + 8);
    bold_ = chunk.U32(at + 12) != 0;
    italic_ = chunk.U32(at + 16) != 0;
    first_ = chunk.U16(at + 20);
    uint8_t charset = *chunk.Bytes(at + 22, 1), antialias = *chunk.Bytes(at + 23, 1);
    // A zero byte leaves the current value in place, and Clear does not reset either field. The
    // antialias byte is stored one too high, so 4 means level 3.
    if (charset != 0)
        charset_ = charset;
    if (antialias != 0)
        antialias_ = antialias - 1;
    last_ = chunk.S32(at + 24);
    uint32_t entry = chunk.U32(at + 28);
    // An offset of zero means no texture page. Otherwise the font keeps a pointer into the game
    // data, which must outlive it. The 22 bytes are eleven 16-bit fields, of which 2 and 3 hold
    // the width and height.
    pageEntry_ = entry ? chunk.Bytes(entry, 22, "font texture-page entry") : nullptr;
    textureWidth_ = pageEntry_ ? int16_t(PageField(pageEntry_, 2)) : 0;
    textureHeight_ = pageEntry_ ? int16_t(PageField(pageEntry_, 3)) : 0;
    scaleX_ = chunk.F32(at + 32);
    scaleY_ = chunk.F32(at + 36);
    GameDataList list = chunk.List(at + 40, "font glyph list");
    // The records are copied out of the game data (16 bytes each; the kerning
    // pairs behind them are checked but never read) and sorted by code, so a
    // list out of order still finds every glyph.
    glyphs_ = static_cast<FontGlyph*>(
        MemoryManager::Alloc(std::max<size_t>(list.count, 1) * sizeof(FontGlyph), __FILE__, __LINE__, true));
    glyphCount_ = int32_t(list.count);
    for (uint32_t i = 0; i < list.count; ++i) {
        uint32_t g = GameChunk::Entry(list, i);
        if (g == 0)
            GameData_Fail(chunk.Name(), "glyph %u of a font record is missing", i);
        std::memcpy(&glyphs_[i], chunk.Bytes(g, sizeof(FontGlyph), "font glyph"), sizeof(FontGlyph));
        // The count is taken as unsigned, so a stored -1 asks for 65535 pairs of 4 bytes and fails
        // the check unless the chunk really holds them.
        chunk.Bytes(uint64_t(g) + sizeof(FontGlyph), uint64_t(uint16_t(glyphs_[i].kerningCount)) * 4, "font kerning pairs");
        // The record's line height is the height of its tallest glyph.
        lineHeight_ = std::max<int32_t>(lineHeight_, glyphs_[i].height);
    }
    std::stable_sort(glyphs_, glyphs_ + glyphCount_, [](const FontGlyph& a, const FontGlyph& b) { return a.code < b.code; });
    IndexGlyphs();
    name_ = CopyText(faceName);
    return true;
}

// Nothing is cleared first, so the font must be new. Codes follow each other in the table, so the
// glyphs are in order without a sort. A last below first gives a font with no glyphs.
void CFontVL::CreateBuiltIn(const uint8_t* table, int first, int last, int textureId)
{
    name_ = CopyText("debug");
    size_ = 10;
    antialias_ = 3;
    scaleX_ = scaleY_ = 1.0f;
    edgeOffset_ = 0.5f;
    first_ = first;
    last_ = last;
    glyphCount_ = std::max(0, last - first + 1);
    glyphs_ = static_cast<FontGlyph*>(
        MemoryManager::Alloc(std::max<size_t>(size_t(glyphCount_), 1) * sizeof(FontGlyph), __FILE__, __LINE__, true));
    for (int i = 0; i < glyphCount_; ++i) {
        const uint8_t* t = table + size_t(i) * 4;
        FontGlyph& g = glyphs_[i];
        g.code = uint16_t(first + i);
        g.x = t[0];
        g.y = t[1];
        g.width = t[2];
        g.height = t[3];
        // The table has no separate advance, so the pen moves by the glyph's width.
        g.shift = t[2];
        lineHeight_ = std::max<int32_t>(lineHeight_, g.height);
    }
    IndexGlyphs();
    // A page entry made by hand, covering a 256 by 128 image with the texture id in its last
    // field. Its 22 bytes fill pageEntryStore_ exactly, and GetTexture can then treat this font
    // like one from a record.
    const uint16_t entry[11] = {0, 0, 256, 128, 0, 0, 256, 128, 256, 128, uint16_t(textureId)};
    std::memcpy(pageEntryStore_, entry, sizeof entry);
    pageEntry_ = pageEntryStore_;
    textureWidth_ = 256;
    textureHeight_ = 128;
}

bool CFontVL::CreateFromSprite(int sprite, const char* map, bool proportional, int separation)
{
    Clear();
    CSprite* source = Sprite_Exists(sprite) ? Sprite_Get(sprite) : nullptr;
    if (!source)
        return false;
    spriteIndex_ = sprite;
    const int frames = std::max(source->m_frameCount, 0);
    std::vector<uint16_t> codes;
    bool hasSpace = false;
    const char* cursor = map ? map : "";
    for (int i = UTF8_Length(cursor); i > 0; --i) {
        const uint16_t code = UTF8_ToUnit(UTF8_DecodeChar(&cursor));
        hasSpace = hasSpace || code == 32;
        // Characters beyond the last frame have no image and are dropped, but the loop still goes
        // through the rest of the map to look for a space.
        if (int(codes.size()) < frames)
            codes.push_back(code);
    }
    glyphCount_ = int32_t(codes.size()) + (hasSpace ? 0 : 1);
    glyphs_ = static_cast<FontGlyph*>(
        MemoryManager::Alloc(size_t(glyphCount_) * sizeof(FontGlyph), __FILE__, __LINE__, true));
    int widest = -999;
    for (size_t i = 0; i < codes.size(); ++i) {
        int32_t left = 0, right = source->m_width;
        // The visible part comes from the texture-page entry when the frame has one, else from the
        // frame's own bounds.
        if (proportional) {
            if (const TexturePageEntry* entry = source->FrameEntry(int(i))) {
                left = entry->xOffset;
                right = entry->xOffset + entry->cropWidth;
            } else {
                int32_t bounds[4];
                source->GetFrameBounds(int(i), bounds);
                left = bounds[0];
                right = bounds[2];
            }
        }
        FontGlyph& g = glyphs_[i];
        g.code = codes[i];
        // The frame number has to be stored in the glyph, because the sort below separates a
        // glyph's position from its place in the map.
        g.width = int16_t(i);
        g.height = int16_t(source->m_height);
        // With a visible part starting at 3 and 10 wide, and a separation of 2, the pen moves 12
        // and the offset of -3 pulls the frame left so that its visible edge meets the pen.
        // Without proportional a 16-pixel sprite gives 18 and offset 0.
        g.shift = int16_t(right - left + separation);
        g.offset = int16_t(-left);
        if (g.code != 32)
            widest = std::max<int>(widest, g.shift);
    }
    if (!hasSpace) {
        FontGlyph& space = glyphs_[codes.size()];
        space.code = 32;
        // One past the last mapped frame. The sprite path does not draw spaces, so this number is
        // not used as an image.
        space.width = int16_t(codes.size());
        space.height = int16_t(source->m_height);
        // The added space is as wide as the widest character's advance.
        space.shift = int16_t(widest);
    }
    std::stable_sort(glyphs_, glyphs_ + glyphCount_, [](const FontGlyph& a, const FontGlyph& b) { return a.code < b.code; });
    IndexGlyphs();
    first_ = glyphs_[0].code;
    last_ = first_ + glyphCount_;
    lineHeight_ = source->m_height;
    return true;
}

void CFontVL::CreateFromFile(const char* fileName, int size, bool bold, bool italic, int first, int last)
{
    Clear();
    name_ = CopyText(fileName ? fileName : "");
    size_ = size;
    bold_ = bold;
    italic_ = italic;
    // The range is only recorded here. LoadFreeType takes every 16-bit character of the file
    // whatever the range says.
    first_ = std::max(first, 0);
    last_ = std::min(last, 255);
    antialias_ = g_FontAddAntialias ? 3 : 0;
    // Set before loading and kept on failure. It sends GetGlyph through LookUpGlyph, the only
    // place that renders missing images.
    fileFont_ = true;
    LoadFreeType();
    if (ownTexture_ < 0)
        InitTexture();
}

bool CFontVL::LoadFreeType()
{
    std::vector<uint8_t> bytes;
    if (!ReadFontFile(name_, &bytes)) {
        dbg_csol->Output("FreeType :: unable to find font file %s\n", name_);
        return false;
    }
    fileSize_ = bytes.size();
    // FreeType does not copy the memory a face is opened from, so the bytes must live in the font
    // and not in the local vector.
    fileData_ = static_cast<uint8_t*>(MemoryManager::Alloc(std::max<size_t>(fileSize_, 1), __FILE__, __LINE__, false));
    if (fileSize_ != 0) // an empty file has no bytes to copy (and FreeType refuses it below)
        std::memcpy(fileData_, bytes.data(), fileSize_);
    FT_Library library = Font_FreeTypeLibrary();
    FT_Face face = nullptr;
    FT_Error e = library ? FT_New_Memory_Face(library, fileData_, FT_Long(fileSize_), 0, &face) : FT_Err_Invalid_Library_Handle;
    if (e != 0) {
        dbg_csol->Output("FreeType :: error = %08x(%d) :: Unable to open font file %s\n", e, e, name_);
        return false;
    }
    // For errors after the face is open but before cache_.Init takes it over; until then this
    // function has to close it.
    auto fail = [&](const char* what, FT_Error error) {
        dbg_csol->Output("FreeType :: error = %08x(%d) :: %s\n", error, error, what);
        FT_Done_Face(face);
        return false;
    };
    if (size_ <= 0 || size_ > 4096)
        return fail("Unable to set font pixel size", FT_Err_Invalid_Pixel_Size);
    // The size is in points at 96 dots per inch: 12 is passed as 768 and gives 16 pixels per em.
    if ((e = FT_Set_Char_Size(face, 0, FT_F26Dot6(size_) * 64, 96, 96)) != 0)
        return fail("Unable to set font pixel size", e);
    if ((e = FT_Select_Charmap(face, FT_ENCODING_UNICODE)) != 0)
        return fail("Unable to select unicode font character map", e);

    // One record per 16-bit character of the map, after a leading space.
    FT_UInt index = 0;
    size_t characters = 0;
    // The first pass only counts, so that the array can be allocated once. FreeType ends the walk
    // by setting the index to 0.
    for (FT_ULong code = FT_Get_First_Char(face, &index); index != 0; code = FT_Get_Next_Char(face, code, &index))
        if (code <= 0xFFFF)
            ++characters;
    glyphCount_ = int32_t(characters + 1);
    glyphs_ = static_cast<FontGlyph*>(MemoryManager::Alloc(size_t(glyphCount_) * sizeof(FontGlyph), __FILE__, __LINE__, true));
    const FT_Size_Metrics& size = face->size->metrics;
    // The space's x and y are not set to -1 as they are for the others, so LookUpGlyph does not
    // spend a cache cell on it.
    FontGlyph& space = glyphs_[0];
    space.code = 32;
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, 32), FT_LOAD_DEFAULT) == 0)
        space.shift = Clamp16(RoundUp26(face->glyph->metrics.horiAdvance));
    int n = 1;
    for (FT_ULong code = FT_Get_First_Char(face, &index); index != 0 && n < glyphCount_;
         code = FT_Get_Next_Char(face, code, &index)) {
        if (code > 0xFFFF)
            continue;
        FontGlyph& g = glyphs_[n++];
        g.code = uint16_t(code);
        g.x = g.y = -1;
        // A glyph that cannot be loaded keeps its code but gets no measures.
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0)
            continue;
        const FT_Glyph_Metrics& m = face->glyph->metrics;
        g.width = Clamp16(RoundUp26(m.width));
        // Height runs from the top of the line to the glyph's bottom edge, matching the rows Fetch
        // leaves above the image. A glyph 11 high with bearing 9 under an ascender of 12 gives 14.
        g.height = Clamp16(RoundUp26(m.height + size.ascender - m.horiBearingY));
        g.shift = Clamp16(RoundUp26(m.horiAdvance));
        g.offset = Clamp16(RoundUp26(m.horiBearingX));
    }
    glyphCount_ = n;
    std::stable_sort(glyphs_, glyphs_ + glyphCount_, [](const FontGlyph& a, const FontGlyph& b) { return a.code < b.code; });
    IndexGlyphs();
    lineHeight_ = RoundUp26(size.height);

    int side = std::clamp<int>(g_BuiltinGlobals.fontTexturePageSize, 16, GR_D3D_GetMaxTextureSize());
    // From here the cache owns the face. This comes after the sort, because cells keep pointers to
    // glyphs and cells_ runs parallel to glyphs_; moving a glyph later would break both.
    cache_.Init(side, side, face);
    cells_ = static_cast<GlyphCell**>(
        MemoryManager::Alloc(size_t(glyphCount_) * sizeof(GlyphCell*), __FILE__, __LINE__, true));
    ownTexture_ = cache_.TextureId();
    edgeOffset_ = 0.0f;
    return true;
}

// Makes a texture only for a named font that holds an alpha bitmap and is not a sprite font. For
// others it just frees the old one.
void CFontVL::InitTexture()
{
    FreeTexture();
    if (spriteIndex_ < 0 && name_ && name_[0] && alphaBitmap_)
        ownTexture_ = GR_Texture_CreateFromAlpha(textureWidth_, textureHeight_, alphaBitmap_);
}

void CFontVL::FreeTexture()
{
    if (ownTexture_ >= 0)
        GR_Texture_Free(ownTexture_);
    // The -1 makes a second call harmless.
    ownTexture_ = -1;
}

int64_t CFontVL::GetTexture() const
{
    return pageEntry_ ? TextureHandle_FromEntry(pageEntry_) : ownTexture_;
}

// Needs glyphs_ in ascending code order. With no glyphs hi starts at -1 and the loop does not run.
int CFontVL::FindGlyph(uint16_t code) const
{
    int lo = 0, hi = glyphCount_ - 1;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        if (glyphs_[mid].code == code)
            return mid;
        if (glyphs_[mid].code < code)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

void CFontVL::IndexGlyphs()
{
    // The search's own answers, so a code listed twice finds the same glyph either way.
    for (int code = 0; code < kDirectGlyphs; ++code)
        directGlyph_[code] = FindGlyph(uint16_t(code)) + 1;
}

FontGlyph* CFontVL::LookUpGlyph(uint16_t code)
{
    const int found = code < kDirectGlyphs ? directGlyph_[code] - 1 : FindGlyph(code);
    // An unknown code is looked up again as the replacement character. The comparison ends the
    // recursion when the font lacks that one too.
    if (found < 0)
        return code == kMissingGlyph ? nullptr : GetGlyph(kMissingGlyph);
    FontGlyph* glyph = &glyphs_[found];
    if (fileFont_ && cells_) {
        uint32_t frame = g_DebugOverlay.frameCounter;
        if (glyph->x == -1 && glyph->y == -1)
            cells_[found] = cache_.Fetch(glyph, frame, antialias_ != 0);
        if (cells_[found])
            cells_[found]->lastUse = frame;
    }
    return glyph;
}

// Goes through GetGlyph, so an unknown character measures as the replacement glyph, and measuring
// with a file font already renders into the cache.
int CFontVL::CharWidth(uint16_t code)
{
    const FontGlyph* glyph = GetGlyph(code);
    return glyph ? glyph->shift : 0;
}

// Adds up the advances. Null or empty text gives 0, and line breaks get no special treatment.
int CFontVL::StringWidth(const uint16_t* text)
{
    int width = 0;
    for (; text && *text; ++text)
        width += CharWidth(*text);
    return width;
}

// The text plays no part, as this is the height of one line.
int CFontVL::TextHeight(const uint16_t*) const { return lineHeight_; }
