#pragma once
// The world's waiting for the objects whose state its events read. Until the
// Create events of those objects are built, their variables stay unset and
// reading them would stop the game at start-up or in the first frame; the
// world's steps that need them then wait (the rest of the world runs). Each
// test is true once the named events are off the unbuilt list, and can be
// assumed true by tests that give the neighbours' variables themselves.
#include "game/Game_Runtime.h"

// The camera's Create event (the music mix reads its menu and arena, the
// sounds in the world its zoom).
bool GameWorld_CameraBuilt();
// The saw's Create event (world_init lodges the saw through its other end).
bool GameWorld_SawBuilt();
// The camera's and every ground-drawn or shadow-casting object's Create event
// (the world's Draw Begin past clearing the ground).
bool GameWorld_GroundBuilt();
// Every object's Create event (the layout places items whose parents' events
// would otherwise run on their unset variables).
bool GameWorld_LayoutBuilt();
void GameWorld_AssumeNeighboursBuilt(bool assumed);
// The saw's wait alone (a test that gives the saw its other end).
void GameWorld_AssumeSawBuilt(bool assumed);
