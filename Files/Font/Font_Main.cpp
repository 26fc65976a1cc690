/*
 * Keeps the program's fonts in a table where a font's index is its handle, with one built-in font
 * held apart from it. Loading rebuilds the whole table from a chunk, adding appends a slot, and
 * replacing or deleting works inside an existing slot, so indices stay put until the table is
 * emptied. Font_Init creates the FreeType handle that Font_FreeTypeLibrary gives out, so it comes
 * before any use of that handle. The character map is a pointer into the loaded chunk and not a
 * copy, so the chunk must stay in memory while the map is read.
 */
#include "Files/Font/Font_Main.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "Files/Base/Console.h"
#include "Files/Base/UTF8.h"
#include "Files/Font/Font_Class.h"
#include "Files/Graphics/Graphics_BuiltinTexture.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/MemoryManager.h"

uint8_t g_FontAddAntialias = 1;

namespace {

constexpr uint32_t kCharMapBytes = 512;

// Two parallel arrays: fonts[i] and names[i] describe the same slot, and both have room for
// capacity entries. The table owns the fonts and the name copies. A null font marks an empty slot
// that still counts.
struct FontTable {
    CFontVL** fonts = nullptr;
    char** names = nullptr;
    int count = 0;
    int capacity = 0;
};
FontTable s_table;
const uint8_t* s_charMap = nullptr; // the last 512 bytes of the FONT chunk
FT_Library s_library = nullptr;     // one instance for the process
// The built-in font has no index, and ClearTable leaves it alone. The native pointer is kept
// beside the texture id because the id alone cannot tell whether its entry still holds this font's
// texture.
CFontVL* s_default = nullptr;
int s_defaultTexture = -1;
NativeTexture* s_defaultNative = nullptr;

char* CopyName(const char* text)
{
    size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(MemoryManager::Alloc(n, __FILE__, __LINE__, false));
    std::memcpy(copy, text, n);
    return copy;
}

void ClearTable()
{
    for (int i = 0; i < s_table.count; ++i) {
        delete s_table.fonts[i];
        MemoryManager::Free(s_table.names[i]);
    }
    MemoryManager::Free(s_table.fonts);
    MemoryManager::Free(s_table.names);
    // Resetting capacity to 0 along with the freed pointers makes the next AppendSlot allocate
    // both arrays again.
    s_table = FontTable();
}

// A new slot at the end (both arrays grow by 5 when full); its index.
int AppendSlot()
{
    // After a load of 3 fonts the capacity is 3, so the first added font grows both arrays to 8
    // and takes slot 3 under the name "__newfont3".
    if (s_table.count == s_table.capacity) {
        int capacity = s_table.count + 5;
        MemoryManager::SetLength(&s_table.fonts, size_t(capacity) * sizeof(CFontVL*), __FILE__, __LINE__);
        MemoryManager::SetLength(&s_table.names, size_t(capacity) * sizeof(char*), __FILE__, __LINE__);
        s_table.capacity = capacity;
    }
    int slot = s_table.count++;
    s_table.fonts[slot] = nullptr;
    char name[256];
    std::snprintf(name, sizeof name, "__newfont%d", slot);
    s_table.names[slot] = CopyName(name);
    return slot;
}

// The built-in font's glyph table (x, y, width, height per character) from
// the glyph cells of built-in image 15: a glyph is as wide as its advance.
const uint8_t* BuiltinGlyphTable()
{
    // Static, so the returned pointer stays valid after the call; each call fills the table again
    // with the same layout of 4 bytes per character.
    static uint8_t table[BuiltinFont_CharCount * 4];
    for (int i = 0; i < BuiltinFont_CharCount; ++i) {
        const BuiltinGlyph* g = BuiltinFont_Glyph(BuiltinFont_FirstChar + i);
        table[i * 4 + 0] = g->x;
        table[i * 4 + 1] = g->y;
        table[i * 4 + 2] = g->advance;
        table[i * 4 + 3] = g->height;
    }
    return table;
}

} // namespace

FT_LibraryRec_* Font_FreeTypeLibrary() { return s_library; }

void Font_Init()
{
    // The library handle survives later calls, so Font_Shutdown can come through here without
    // making a second instance. After a failure the handle is null and the next call tries again.
    if (!s_library) {
        FT_Error e = FT_Init_FreeType(&s_library);
        if (e != 0) {
            dbg_csol->Output("Error while initialising FreeType %d\n", e);
            s_library = nullptr;
        }
    }
    ClearTable();
    s_charMap = nullptr;
}

bool Font_Load(const GameChunk& chunk)
{
    GameDataList list = chunk.ChunkList("font list");
    // The header and offsets must fit in front of the map: 3 fonts need 4 + 12 + 512 = 528 bytes.
    // The length is tested against 512 first because the unsigned subtraction would wrap, and the
    // 64-bit product keeps a huge count from overflowing.
    if (chunk.length < kCharMapBytes || chunk.length - kCharMapBytes < 4 + uint64_t(list.count) * 4)
        GameData_Fail(chunk.Name(), "the character map does not fit behind %u font records", list.count);
    ClearTable();
    s_charMap = chunk.Data() + chunk.length - kCharMapBytes;
    s_table.fonts = static_cast<CFontVL**>(
        MemoryManager::Alloc((list.count + 1) * sizeof(CFontVL*), __FILE__, __LINE__, true));
    s_table.names = static_cast<char**>(MemoryManager::Alloc((list.count + 1) * sizeof(char*), __FILE__, __LINE__, true));
    s_table.capacity = int(list.count);
    for (uint32_t i = 0; i < list.count; ++i) {
        uint32_t at = chunk.Record(list, i, 44, "font record");
        if (at == 0) {
            // An empty record still takes its index, so later fonts keep the positions the chunk
            // gives them.
            s_table.count = int(i) + 1;
            continue;
        }
        const char* name = chunk.NamedString(chunk.U32(at), "font name");
        auto* font = new CFontVL();
        // The font enters the table and the count before its record is read, so if the reading
        // throws, the next ClearTable still deletes it.
        s_table.fonts[i] = font;
        s_table.names[i] = CopyName(name);
        s_table.count = int(i) + 1;
        font->LoadFromRecord(chunk, at);
    }
    s_table.count = int(list.count);
    return true;
}

int Font_Count() { return s_table.count; }

bool Font_Exists(int index) { return index >= 0 && index < s_table.count && s_table.fonts[index] != nullptr; }

const char* Font_GetName(int index) { return Font_Exists(index) ? s_table.names[index] : "<undefined>"; }

int Font_Find(const char* name)
{
    if (!name)
        return -1;
    // Both pointers are tested because Font_Delete clears the name too, and a font put into that
    // slot by a replace call has no name.
    for (int i = 0; i < s_table.count; ++i)
        if (s_table.fonts[i] && s_table.names[i] && std::strcmp(s_table.names[i], name) == 0)
            return i;
    return -1;
}

CFontVL* Font_Get(int index) { return index >= 0 && index < s_table.count ? s_table.fonts[index] : nullptr; }

int Font_Add(const char* fileName, int size, bool bold, bool italic, int first, int last)
{
    int slot = AppendSlot();
    auto* font = new CFontVL();
    s_table.fonts[slot] = font;
    font->CreateFromFile(fileName, size, bold, italic, first, last);
    return slot;
}

namespace {

// The UTF-8 text of codes first..first + frames - 1 of the sprite, each code
// through the character map or taken as it is.
std::string SpriteCharacters(int sprite, int first, bool throughMap)
{
    const CSprite* source = Sprite_Get(sprite);
    const int frames = source ? std::max(source->m_frameCount, 0) : 0;
    std::string text;
    for (int i = 0; i < frames; ++i) {
        const int index = first + i;
        // A 16-bit code takes at most 3 bytes in UTF-8, so 4 are enough. The cursor moves past the
        // bytes written, which gives the length to append.
        char bytes[4] = {};
        char* cursor = bytes;
        UTF8_EncodeChar(&cursor, throughMap ? Font_CharMap(index) : uint16_t(index));
        text.append(bytes, size_t(cursor - bytes));
    }
    return text;
}

int AddSpriteFont(int sprite, const char* map, bool proportional, int separation)
{
    // Tested before AppendSlot, so a missing sprite leaves the table as it was.
    if (!Sprite_Exists(sprite))
        return -1;
    const int slot = AppendSlot();
    auto* font = new CFontVL();
    s_table.fonts[slot] = font;
    font->CreateFromSprite(sprite, map, proportional, separation);
    return slot;
}

bool ReplaceWithSpriteFont(int index, int sprite, const char* map, bool proportional, int separation)
{
    if (index < 0 || index >= s_table.count || !Sprite_Exists(sprite))
        return false;
    // The new font is complete before the old one is deleted, and names[index] is not touched.
    auto* font = new CFontVL();
    font->CreateFromSprite(sprite, map, proportional, separation);
    delete s_table.fonts[index];
    s_table.fonts[index] = font;
    return true;
}

} // namespace

int Font_AddSprite(int sprite, int first, bool proportional, int separation)
{
    // The temporary string lives until the end of the full expression, so its c_str() stays valid
    // throughout AddSpriteFont.
    return AddSpriteFont(sprite, SpriteCharacters(sprite, first, true).c_str(), proportional, separation);
}

int Font_AddSpriteExt(int sprite, const char* map, bool proportional, int separation)
{
    return AddSpriteFont(sprite, map, proportional, separation);
}

bool Font_ReplaceSprite(int index, int sprite, int first, bool proportional, int separation)
{
    return ReplaceWithSpriteFont(index, sprite, SpriteCharacters(sprite, first, false).c_str(), proportional,
                                 separation);
}

bool Font_ReplaceSpriteExt(int index, int sprite, const char* map, bool proportional, int separation)
{
    return ReplaceWithSpriteFont(index, sprite, map, proportional, separation);
}

bool Font_Delete(int index)
{
    if (!Font_Exists(index))
        return false;
    delete s_table.fonts[index];
    MemoryManager::Free(s_table.names[index]);
    // The count stays the same and both pointers become null, so other indices do not move and
    // ClearTable cannot free this slot twice.
    s_table.fonts[index] = nullptr;
    s_table.names[index] = nullptr;
    return true;
}

void Font_InitTextures()
{
    for (int i = 0; i < s_table.count; ++i)
        if (s_table.fonts[i])
            s_table.fonts[i]->InitTexture();
}

void Font_FreeTextures()
{
    for (int i = 0; i < s_table.count; ++i)
        if (s_table.fonts[i])
            s_table.fonts[i]->FreeTexture();
}

void Font_Shutdown()
{
    // Textures go first, while the fonts that hold them still exist; Font_Init then deletes the
    // fonts.
    Font_FreeTextures();
    Font_Init();
}

CFontVL* Font_GetDefault()
{
    // The texture table may have been emptied under the font (a device
    // shut down and made again): the font is then made afresh.
    if (s_default && GR_Texture_GetNative(s_defaultTexture) == s_defaultNative && s_defaultNative)
        return s_default;
    Font_FreeDefault();
    NativeTexture* native = GR_BuiltinTexture_Create(BuiltinTexture_DebugFont);
    if (!native)
        return nullptr;
    s_defaultNative = native;
    s_defaultTexture = GR_Texture_AddNative(native, 256, 128);
    s_default = new CFontVL();
    // The last argument of the range is inclusive, hence the - 1.
    s_default->CreateBuiltIn(BuiltinGlyphTable(), BuiltinFont_FirstChar, BuiltinFont_FirstChar + BuiltinFont_CharCount - 1,
                             s_defaultTexture);
    return s_default;
}

void Font_FreeDefault()
{
    delete s_default;
    s_default = nullptr;
    // The texture is freed only while the id still leads to this font's native texture; otherwise
    // the id could by now belong to another one.
    if (s_defaultNative && GR_Texture_GetNative(s_defaultTexture) == s_defaultNative)
        GR_Texture_Free(s_defaultTexture);
    s_defaultNative = nullptr;
    s_defaultTexture = -1;
}

uint16_t Font_CharMap(int index)
{
    // A negative index gives 0, and 300 gives 300. Inside the map, index 65 reads bytes 130 and
    // 131, by memcpy because the map may start at an odd address.
    if (!s_charMap || index < 0 || index > 255)
        return uint16_t(index < 0 ? 0 : index);
    uint16_t code;
    std::memcpy(&code, s_charMap + index * 2, 2);
    return code;
}
