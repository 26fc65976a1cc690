#pragma once
// The description of "Tarvo & Mirlen's Open Field" from which the build packs
// the game's data container and the table of its compiled functions
// (tools/vlgame). docs/GAME_FACTS.md records which of these facts are given
// and which the project chose.
#include "GameDescription.h"

// Object indices that the compiled code uses as literals.
enum GameObjectIndex : int {
    OBJ_world = 2,
    OBJ_editor = 7,
    OBJ_o_camera = 8,
    OBJ_intro = 111,
};

// The whole game: header, options, scripts in their table order, objects in
// index order with their parents and events, and the one room.
vlpack::GameDescription Game_Describe();
