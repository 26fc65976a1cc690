#pragma once
// The saved-state record of an instance in a saved game: the built-in fields
// in the record's own order, then (for games with instance variables) the
// variable count and each variable's value.
//
// Reading is split from applying so that a whole saved game can be checked
// before any live instance changes: Instance_ReadSavedState parses one record
// into an InstanceSavedState, Instance_ApplySavedState puts it into an
// instance. CInstance::LoadState does both.
#include <cstdint>
#include <vector>

#include "Files/Code/Code_Value.h"

class CInstance;
class CGameStateStream;

// The record's fields before the variables, as s32 (6), f32 (8) or u32 (5).
constexpr int64_t INSTANCE_SAVED_FIXED_BYTES = 64 * 4;

// Values read from a saved game and not yet handed to an instance; released
// unless taken.
class SavedValues {
public:
    SavedValues() = default;
    ~SavedValues() { Release(); }
    SavedValues(SavedValues&& other) noexcept : values(std::move(other.values)) { other.values.clear(); }
    SavedValues& operator=(SavedValues&& other) noexcept;
    SavedValues(const SavedValues&) = delete;
    SavedValues& operator=(const SavedValues&) = delete;
    void Release();

    std::vector<RValue> values;
};

struct InstanceSavedState {
    int32_t id = 0;
    int32_t deactivated = 0;
    int32_t objectIndex = 0;
    int32_t spriteIndex = -1;
    float imageIndex = 0, imageSpeed = 1, imageXScale = 1, imageYScale = 1, imageAngle = 0, imageAlpha = 1;
    uint32_t imageBlend = 0xFFFFFF;
    int32_t maskIndex = -1;
    float depth = 0;
    int32_t preciseCollision = 0;
    float x = 0, y = 0, xstart = 0, ystart = 0, xprevious = 0, yprevious = 0;
    float direction = 0, speed = 0, friction = 0, gravityDirection = 270, gravity = 0, hspeed = 0, vspeed = 0;
    int32_t bboxLeft = 0, bboxRight = 0, bboxTop = 0, bboxBottom = 0;
    int32_t visible = 0, solid = 0, persistent = 0;
    int32_t alarm[12] = {};
    int32_t markedForDeletion = 0;
    int32_t pathIndex = -1;
    float pathPosition = 0, pathPositionPrevious = 0, pathSpeed = 0, pathScale = 1, pathOrientation = 0;
    int32_t pathEndAction = 0;
    float pathXStart = 0, pathYStart = 0;
    int32_t timelineIndex = -1;
    float timelinePrevious = 0, timelinePosition = 0, timelineSpeed = 1;
    int32_t timelineRunning = 0, timelineLoop = 0, wasOutside = 0;
    int32_t layerId = -1;
    // Present when the game has instance variables: the count the save was
    // written with and the values in slot order.
    bool hasVariables = false;
    int32_t variableCount = 0;
    SavedValues variables;
};

// Parses one record; false when the stream ends early or a value is damaged.
// The variable section is read when instances of this game have slots.
bool Instance_ReadSavedState(CGameStateStream* stream, InstanceSavedState* state);
// Whether the game can hold the record's values: every number is finite and
// positions lie within +-SAVED_POSITION_LIMIT (boxes and the collision tree
// work in 32-bit integers). Indices of objects, paths and time lines need no
// check: the running game holds instances whose asset was deleted. Null when
// it can, else the reason.
constexpr float SAVED_POSITION_LIMIT = 1.0e9f;
const char* Instance_CheckSavedState(const InstanceSavedState& state);
// Puts a parsed record into an instance: the id, the deactivated flag, the
// object (entered in the object's lists only with add set and the instance
// active), every other field directly, and the variables into slots 0, 1, ...
// ("WARNING! game_load variable mismatch - unpredictable results!" when the
// saved count differs from the game's; values beyond the slots are dropped).
// The values are taken out of the state.
void Instance_ApplySavedState(CInstance* instance, InstanceSavedState* state, bool add);
