#pragma once
// A room's state in a saved game: caption, size, speed and flags, the eight
// background and eight view slots, the live tiles, the layers, and the
// instances of both lists as saved-state records.
//
// Reading is split from applying so that a whole saved game can be checked
// before any live room changes: Room_ReadSavedState parses one room state,
// Room_ApplySavedState fills a fresh room with it. CRoom::ReadState does both.
#include <array>
#include <cstdint>
#include <vector>

#include "Files/Object/Instance_State.h"
#include "Files/Room/Room_Class.h"

class CGameStateStream;

struct RoomSavedState {
    char* caption = nullptr; // memory-manager texts, owned until applied
    char* creationCodeText = nullptr;
    int32_t width = 0, height = 0, speed = 0;
    bool persistent = false;
    uint32_t colour = 0;
    bool drawColour = false;
    std::array<RoomBackground, 8> backgrounds;
    bool viewsEnabled = false;
    std::array<RoomView, 8> views;
    std::vector<RoomTile> tiles;
    std::vector<LayerSavedState> layers;
    std::vector<InstanceSavedState> active;
    std::vector<InstanceSavedState> deactivated;

    RoomSavedState() = default;
    ~RoomSavedState();
    RoomSavedState(const RoomSavedState&) = delete;
    RoomSavedState& operator=(const RoomSavedState&) = delete;
};

// Parses one room state; false (with a short reason) when the stream ends
// early, a value is damaged or two instances of the room share an id.
bool Room_ReadSavedState(CGameStateStream* stream, RoomSavedState* state, const char** reason);
// Fills a fresh room: the fields, the tiles with their saved ids (the tile id
// counter comes back as it was), the instances inserted by depth and the
// deactivated ones appended in order. With enter set, every instance goes
// into the instance-by-id table, active ones into their objects' lists and
// the collision tracking. The texts and values are taken out of the state.
void Room_ApplySavedState(CRoom* room, RoomSavedState* state, bool enter);
