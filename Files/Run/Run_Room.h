#pragma once
// Starting and ending games and rooms, persistent instances and rooms, the
// tables freed between passes and the request to change the game.
#include <cstdint>
#include <string>

#include "Files/Room/Room_Main.h"

class CInstance;
class CRoom;

void Game_Start();
void Room_Start(int32_t room, bool first);
void Room_End(bool gameEnds);
void Room_Switch(int32_t room);
void Game_End();
void Run_Init();
void Run_FreeLists();
// Frees what reading a container filled: rooms, scripts, timelines, paths,
// objects with their event lists and the code records.
void Game_FreeTables();

// The live state of room n (persistent rooms keep it between visits).
CRoom* Room_State(int32_t room);
// The room-state array as a saved game restores it: its slot count, and a
// slot's room (the caller owns what the slot held before).
int32_t Room_StateCount();
void Room_SetStateCount(int32_t count);
void Room_SetState(int32_t room, CRoom* state);

// A change of game asked by a script: the next frame ends this game and the
// relaunch starts the named one, with the exit game to come back to.
// A game change asked by a script: the game file, the exit game and the save
// folder of the next pass (Runner_PrepareRelaunch takes it).
struct GameChangeRequest {
    std::string gameFile;
    std::string exitGame;
    std::string saveFolder;
};
void Run_RequestGameChange(const std::string& gameFile, const std::string& exitGame, const std::string& saveFolder);
bool Run_ChangeOfGameRequested();
// The request, which is forgotten.
GameChangeRequest Run_TakeGameChange();
// Deletes the rooms' kept states.
void Room_DeleteStates();

// Step glue over the current room (frame loop).
void Room_RemoveMarkedInstances();
// Per instance of the room: previous position and the image advance.
