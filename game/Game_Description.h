#pragma once
// The description of "Tarvo & Mirlen's Open Field" from which the build packs
// the game's data container and the table of its compiled functions
// (tools/vlgame). docs/GAME_FACTS.md records which of these facts are given
// and which the project chose.
#include "GameDescription.h"
#include "game/Game_Objects.h"

// The whole game: header, options, scripts in their table order, objects in
// index order with their parents and events, and the one room.
vlpack::GameDescription Game_Describe();
