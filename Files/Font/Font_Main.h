#pragma once
// The font table: the fonts of the container's FONT chunk by index, then the
// fonts that scripts add; the one FreeType library instance of the process;
// the built-in font "debug" that text drawing falls back to.
//
// FONT chunk: n, n record offsets (0: empty slot), the records and glyphs,
// and in its last 512 bytes the character map (256 uint16 codes) that sprite
// fonts read their characters through. Main thread only.
#include <cstdint>

#include "Files/Run/GameChunk.h"

class CFontVL;
struct FT_LibraryRec_;

// Makes the FreeType instance when there is none ("Error while initialising
// FreeType %d" when that fails) and empties the table.
void Font_Init();
// Reads the FONT chunk; throws GameDataError for anything outside the container.
bool Font_Load(const GameChunk& chunk);
int Font_Count();
bool Font_Exists(int index);
// "<undefined>" for an index without a font.
const char* Font_GetName(int index);
// Lowest index whose font has exactly this name; -1 when none.
int Font_Find(const char* name);
// The slot's font (null for an empty slot or an index outside the table).
CFontVL* Font_Get(int index);
// Appends a file font named "__newfont<index>" and returns its index (a file
// that fails to open still gets its slot: an empty font).
int Font_Add(const char* fileName, int size, bool bold, bool italic, int first, int last);
// Sprite fonts. Adding appends a slot named "__newfont<index>" (-1 and no
// slot without the sprite): frame i stands for character map code first + i,
// or for character i of the UTF-8 map text. Replacing keeps the slot's name
// and fills an empty slot; frame i then stands for the code first + i itself.
// False for an index outside the table or without the sprite.
int Font_AddSprite(int sprite, int first, bool proportional, int separation);
int Font_AddSpriteExt(int sprite, const char* map, bool proportional, int separation);
bool Font_ReplaceSprite(int index, int sprite, int first, bool proportional, int separation);
bool Font_ReplaceSpriteExt(int index, int sprite, const char* map, bool proportional, int separation);
// False for an index outside the table or an empty slot; the slot stays empty.
bool Font_Delete(int index);
void Font_InitTextures();
void Font_FreeTextures();
// Runner end: textures freed, table emptied.
void Font_Shutdown();
// The built-in font, made on first need (null when built-in image 15 cannot
// become a texture).
CFontVL* Font_GetDefault();
// Deletes the built-in font and its texture.
void Font_FreeDefault();

// The FreeType instance (null when its initialisation failed).
FT_LibraryRec_* Font_FreeTypeLibrary();
// font_add's anti-alias switch (on at start).
extern uint8_t g_FontAddAntialias;
// The character map's code for an 8-bit index; the index itself without a
// FONT chunk or outside 0..255.
uint16_t Font_CharMap(int index);
