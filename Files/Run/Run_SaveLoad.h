#pragma once
// Saving and loading the whole game state: one stream of typed values with
// the format version 851 holding the run globals (score, lives, health,
// captions, room and step counters), the global variables, the cameras, every
// kept room with its tiles and instances, and the input state.
//
// A load is queued and read early in the next step. The whole stream is
// checked and parsed first; only a save of this game (version 851, the game
// id of the running game) that parses completely replaces the running state.
// A save that is cut short, of another game or damaged is refused with a
// warning on the debug console and the game runs on as it was.
//
// Game save and load (Run_SaveLoad: game_save/game_load and game_save_buffer/game_load_buffer, a
// queued state held in an engine buffer outside the buffer table; Run_SaveStream:
// CGameStateStream, the one typed value stream of saved games and saved values, over a byte
// buffer; instance and room states in Files/Object/Instance_State, Files/Room/Room_State).
#include <cstddef>
#include <cstdint>

class CGameStateStream;

constexpr int32_t GAME_SAVE_VERSION = 851;
// The initial size of the stream a saved game is written into.
constexpr int64_t GAME_SAVE_INITIAL_SIZE = 131072;
// Save-area file names longer than this are refused.
constexpr size_t GAME_SAVE_MAX_NAME = 1024;

// Sections of the stream that other subsystems write and read; a null entry
// writes the section as it is when that subsystem has nothing to keep.
struct GameStateServices {
    // The cameras: the count, then per slot a presence flag and the camera.
    // Null writes no camera; reading gets a section already checked.
    void (*writeCameras)(CGameStateStream* stream) = nullptr;
    void (*readCameras)(CGameStateStream* stream) = nullptr;
    // The input state: 851, the virtual-button count and each button. Null
    // writes an empty table of 128 buttons; reading gets a checked section.
    void (*writeInput)(CGameStateStream* stream) = nullptr;
    void (*readInput)(CGameStateStream* stream) = nullptr;
    // Sizes the window to the current room after a load.
    void (*setWindowSize)() = nullptr;
};
extern GameStateServices g_GameStateServices;

// Writes the whole state.
void Game_SaveState(CGameStateStream* stream);
// game_save_buffer: writes the state into the buffer of the table at its
// position. False (with a warning) when no buffer has the index; a buffer
// that cannot hold the state is warned about.
bool Game_SaveBuffer(int32_t index);
// The rooms section: the room-state slot count, the instance and tile id
// counters, then per slot a presence flag and the kept room's state.
void Game_WriteRooms(CGameStateStream* stream);
// game_save: writes the state to the file of that name in the save area
// (missing folders are made). False for a name that leaves the save area or
// a file that cannot be written.
bool Game_Save(const char* name);

// Queues a copy of the bytes for the next step, replacing a state queued
// before. False (with a warning) while a file load is pending.
bool Game_LoadBytes(const uint8_t* data, size_t size);
// game_load_buffer: queues a copy of the whole buffer of the table (from
// offset 0, so a buffer just saved into loads without a seek), replacing a
// state queued before. False (with a warning) while a file load is pending or
// when no buffer has the index.
bool Game_LoadBuffer(int32_t index);
// game_load: reads the file from the save area, else from beside the game,
// and queues it; a second load in the same step is ignored with a warning.
void Game_Load(const char* name);
// Early in every step: reads the queued state. True when a state was queued
// and replaced the running one; false when none was queued or it was refused.
bool Game_ProcessQueuedLoad();
// Whether a state waits for the next step.
bool Game_HasQueuedLoad();

// The room change -300: asks the frame loop to load the named file after the
// step (Game_LoadQueued passes the name to Game_Load).
void Game_RequestLoad(const char* name);
// The file name of the last request, or null.
const char* Game_QueuedFileName();
