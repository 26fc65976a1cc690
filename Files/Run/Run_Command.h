#pragma once
// The cores of the built-ins that create, change and destroy instances, move
// them to a grid, around the room or towards a point, and request room
// changes and the end or restart of the game.
#include <cstdint>

#include "Files/Base/RunState.h"
#include "Files/Room/Room_Main.h"

class CInstance;

CInstance* Command_CreateInstance(int32_t object, float x, float y);
// As Command_CreateInstance, the speed and then the direction set before the
// new instance's Pre-Create and Create events run.
CInstance* Command_CreateInstanceMoving(int32_t object, float x, float y, float speed, float direction);
CInstance* Command_CreateInstanceDepth(int32_t object, float x, float y, float depth);
// On a layer of the current room by id or by name (null with the message when there is none).
CInstance* Command_CreateInstanceOnLayer(int32_t object, float x, float y, int32_t layerId);
CInstance* Command_CreateInstanceOnNamedLayer(int32_t object, float x, float y, const char* layerName);
void Command_ChangeInstance(CInstance* instance, int32_t object, bool performEvents);
void Command_SetSprite(CInstance* instance, int32_t sprite);
void Command_MoveSnap(CInstance* instance, float h, float v);
void Command_MoveWrap(CInstance* instance, bool horizontal, bool vertical);
void Command_MoveTowardsPoint(CInstance* instance, float x, float y, float speed);

bool Command_RoomGoto(int32_t room);
void Command_RoomGotoPrevious();
void Command_RoomGotoNext();
void Command_RoomRestart();
// Requests the end of the game (a failed load in a pass started by a game change).

// Destroys (Destroy and Clean Up events, then marked) every instance covering the point.
void Command_PositionDestroy(float x, float y);
// Changes every instance covering the point into the object.
void Command_PositionChange(float x, float y, int32_t object, bool performEvents);
