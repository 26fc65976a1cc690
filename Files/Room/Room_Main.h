#pragma once
// The room table (one definition per room of the ROOM chunk plus rooms made at
// run time) and the room order from the game header.
//
// The current room's speed, persistence, scrolling and per-step advance and the destruction of
// instances (Room_Main.h). Tile sets are backgrounds whose tile-set words give tile width, height,
// border x and y, columns, tile count, frames per tile and the frame time (two words).
#include <cstdint>
#include <vector>

#include "Files/Run/GameChunk.h"

class CInstance;

class CRoom;

// Empties the table and the room order before a container is read.
void Room_TableReset();
void Room_Load(const GameChunk& chunk);
bool Room_Prepare();
// Frees every definition, name and the order (shut-down).
void Room_TableFree();

// Sets the instance and tile id counters from the game header, raised to the
// highest ids the rooms' definitions place: a header whose counters lie below
// a placed id would otherwise hand that id out again.
void Room_SetIdCounters(uint32_t lastInstanceId, uint32_t lastTileId);

int Room_GetCount();
CRoom* Room_Get(int index);
bool Room_Exists(int index);
// The name, or "<undefined>".
const char* Room_GetName(int index);
int Room_Find(const char* name);

// The room order: count room indices (unaligned little-endian words).
void Room_SetOrder(const uint8_t* list, uint32_t count);
const std::vector<int32_t>& Room_Order();
int Room_GetFirst();
int Room_GetLast();
int Room_Previous(int room);
int Room_Next(int room);

// room_add, room_duplicate, room_assign.
int Room_Add();
int Room_Duplicate(int index);
bool Room_Assign(int index, int source);

// The current room's facts and steps: its speed (false without a room), the
// scrolling of its backgrounds, whether it keeps its state, its pending
// activation changes applied, and each instance's previous position and image
// advanced (an image's end runs Animation End).
bool Room_CurrentSpeed(int* speed);
void Room_SetCurrentSpeed(int speed);
void Room_ScrollBackgrounds();
bool Room_CurrentIsPersistent();
void Room_UpdateActiveLists();
void Room_AdvanceInstances(bool* anyTimelineRunning, bool* anyOnPath);
void Instance_AdvanceImage(CInstance* instance);

// Destroys the instance: its Destroy and Clean Up events run once, and it is
// marked for removal after the stage.
void Command_DestroyInstance(CInstance* instance);
// Destroys every live instance of the target: with performEvents the Destroy
// (once per instance) and Clean Up events run, without it only Clean Up; the
// instances are marked for removal after the stage.
void Instance_DestroyTarget(CInstance* self, CInstance* other, int32_t target, bool performEvents);
