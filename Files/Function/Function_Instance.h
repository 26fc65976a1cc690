#pragma once
// The motion-and-instance group of built-ins ("Game.."): creating, finding,
// changing, destroying, activating and deactivating instances, moving them,
// collision queries and shape tests, and room and game control; with the
// direct-call forms compiled code uses in place of the built-in table.
//
// InitGameFunctions: instances, activation, motion, collision searches and shape tests, motion
// planning, room and game control, with the direct calls Instance_Create/Destroy/Exists/Number
// (Function_Instance, Function_Activation, Function_Motion, Function_MotionPlanning,
// Function_RoomControl; the stepping and planning cores in Files/Run/Run_Motion, the planning
// grids and their path search in Files/Motion/Motion_Grid).
#include <cstdint>

#include "Files/Room/Room_Main.h"

class CInstance;
struct RValue;

// Registers the group, in its fixed order (instances, activation, motion,
// collisions, room and game control); instance_create only in games of the
// old container format.
void InitGameFunctions();

// Compiled code's direct calls.
// The new instance's id, -1 when the object does not exist (reported).
int32_t Instance_Create(float x, float y, int32_t object);
// instance_destroy with its arguments: none destroys self; the first is the
// target, the second the perform-events flag (true when absent).
void Instance_Destroy(CInstance* self, CInstance* other, int argc, RValue** args);
// A live instance of the target exists.
bool Instance_Exists(CInstance* self, CInstance* other, int32_t target);
// The number of live instances of the target.
int32_t Instance_Number(CInstance* self, CInstance* other, int32_t target);
// The restart request (game_restart).
void Game_Restart();
