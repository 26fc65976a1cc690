#pragma once
// The sprite table: every CSprite of the game by index, with its name. Filled
// from the SPRT chunk, grown by run-time additions ("__newsprite%d" names);
// a slot, once made, is never removed, only emptied. Names are looked up
// through a hash map. Indices are what scripts hold as sprite values.
//
// Image files named by scripts are looked for in the save area first, then
// beside the game. A name beginning "http://" or "https://" is downloaded: an
// add returns the new slot at once (an empty sprite until the image arrives)
// and a replace false; when the download ends, the image-loaded asynchronous
// event (subtype 60) brings "filename", "id", "http_status" and "status".
//
// The sprite table (Sprite_Main: SPRT records, names through a hash map, run-time adds from image
// files, replace, duplicate, assign, delete; Instance_RefreshSpriteBBoxes marks the boxes of the
// room's instances that show a changed sprite or take their mask from it stale;
// Sprite_ConnectServices gives the instance layer its sprite facts and the collision code its
// boxes and mask tests).
//
// Drawn by Sprite_VectorDraw (placed objects through the batcher with their colour transforms,
// solid, gradient and bitmap fills, outlines, fringes a fixed number of target pixels wide, clip
// objects through the stencil; collision_shape's triangle test and draw_shape's clip stack across
// calls).
#include <cstdint>

#include "Files/Run/GameChunk.h"

class CSprite;

// Reads the SPRT chunk (records checked: "bad game file: SPRT chunk: ...").
bool Sprite_Load(const GameChunk& chunk);
// Empties the table, the names and the name map (before a container is read).
void Sprite_DeleteAll();
// Runner end: frees the names, the run-time textures and every sprite.
void Sprite_Shutdown();
void Sprite_FreeAll();
// Textures and entries of run-time frames for every sprite (start-up step).
void Sprite_InitTextures();

int32_t Sprite_Count();
bool Sprite_Exists(int32_t index);
// Null outside the table and for an empty slot.
CSprite* Sprite_Get(int32_t index);
// "<undefined>" when the sprite does not exist.
const char* Sprite_GetName(int32_t index);
// -1 when no sprite has the name.
int32_t Sprite_Find(const char* name);

int32_t Sprite_AddNew();
int32_t Sprite_Add(const char* name, int frames, bool precise, bool transparent, bool smooth, bool preload,
                   int originX, int originY);
int32_t Sprite_AddAlpha(const char* name, int frames, bool precise, bool preload, int originX, int originY);
bool Sprite_Replace(int32_t index, const char* name, int frames, bool precise, bool transparent, bool smooth,
                    bool preload, int originX, int originY);
bool Sprite_ReplaceAlpha(int32_t index, const char* name, int frames, bool precise, bool preload, int originX,
                         int originY);
int32_t Sprite_Duplicate(int32_t index);
bool Sprite_Assign(int32_t destination, int32_t source);
bool Sprite_Delete(int32_t index);

// Every instance of the room (active and deactivated) that shows the sprite or
// takes its mask from it has its box marked stale for the collision code.
void Instance_RefreshSpriteBBoxes(int32_t index);

// Connects the sprite table to the instance layer (sprite facts) and the
// collision code (boxes and precise mask tests).
void Sprite_ConnectServices();
