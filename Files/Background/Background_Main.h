#pragma once
// The background table (BGND and run-time backgrounds): slots by index with
// their names. The table never shrinks: deleting empties a slot, and run-time
// backgrounds append slots named "__newbackground<index>".
#include <cstdint>

#include "Files/Run/GameChunk.h"

class CBackground;

// Empties the table before a container is read.
void Background_DeleteAll();
// Reads the BGND chunk; a record that does not fit the container refuses it.
void Background_Load(const GameChunk& chunk);
// Start-up: a texture and an entry for every background (data backgrounds keep the container's entry).
void Background_InitTextures();
// Names, textures and backgrounds freed (program end).
void Background_Shutdown();

int Background_Count();
bool Background_Exists(int index);
// Null outside the table or for an empty slot.
CBackground* Background_Get(int index);
// "<undefined>" when the slot holds no background.
const char* Background_GetName(int index);
// The first slot holding a background with that name; -1 when none.
int Background_Find(const char* name);
// A new empty background; its index.
int Background_AddNew();
// A new background of one colour or a gradient (kinds of CBitmap32::ConstructGradient); its index.
int Background_AddColour(int width, int height, uint32_t colour, bool preload);
int Background_AddGradient(int width, int height, uint32_t colour1, uint32_t colour2, int kind, bool preload);
// A new background from image data (JPEG, GIF, PNG); an image no decoder reads
// still makes the slot (width and height 0). Its index.
int Background_AddFromImage(const char* name, const uint8_t* bytes, size_t size, bool transparent, bool smooth,
                            bool preload);
// Backgrounds from image files named by scripts (the save-area copy, else the
// one beside the game). A name beginning "http://" or "https://" is
// downloaded: an add returns the new slot at once (without an image until it
// arrives) and a replace false; the image-loaded asynchronous event (subtype
// 60) brings "filename", "id", "http_status" and "status". A file that is found
// but does not decode still makes the slot, without an image (size 0).
// Add: -1 for a null name or a file in neither place.
int Background_Add(const char* name, bool transparent, bool smooth, bool preload);
int Background_AddAlpha(const char* name, bool preload);
// False for an index outside the table, a null name or a missing file; an
// empty slot gets a new background.
bool Background_Replace(int index, const char* name, bool transparent, bool smooth, bool preload);
bool Background_ReplaceAlpha(int index, const char* name, bool preload);
// A copy of the source in a new slot; -1 for an empty or invalid slot.
int Background_Duplicate(int index);
bool Background_Assign(int destination, int source);
bool Background_Delete(int index);
