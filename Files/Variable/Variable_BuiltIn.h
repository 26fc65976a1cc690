#pragma once
// The built-in variables: registration of the whole table (the instance
// block, then the global block, then the operating-system variables; an id
// is a position in that order), the getters and setters of both blocks, the
// game-wide state the global block keeps, and the services of other
// subsystems that the getters and setters call.
#include <cstdint>

#include "Files/Object/Instance_Class.h"

struct RefString;

// Id of the first global built-in variable (the size of the instance block, 85).
extern int32_t BuiltinGlobalStart;
constexpr int BUILTIN_INSTANCE_VARIABLES = 85;

void Variable_RegisterInstanceBuiltins();

// Game-wide state of the global block.
struct BuiltinGlobalState {
    int32_t score = 0;
    int32_t lives = -1;
    double health = 100;
    uint8_t showScore = 1;
    uint8_t showLives = 0;
    uint8_t showHealth = 0;
    uint8_t captionChanged = 0;
    RefString* captionScore = nullptr;
    RefString* captionLives = nullptr;
    RefString* captionHealth = nullptr;
    int32_t cursorSprite = -1;
    int32_t transitionKind = 0;
    int32_t fontTexturePageSize = 1024;
    int32_t asyncLoad = -1; // map of the asynchronous event being run
    int32_t eventData = -1; // map of the gesture or skeleton event being run
};
extern BuiltinGlobalState g_BuiltinGlobals;
// Game start: score 0, lives -1, cursor sprite -1, transition kind 0.
void Variable_ResetGameGlobals();

// Services of other subsystems; a null entry reads 0 (or none) and ignores writes.
struct BuiltinVariableServices {
    // Backgrounds and drawing.
    bool (*backgroundSize)(int32_t background, int32_t* width, int32_t* height) = nullptr;
    int32_t (*viewCurrent)() = nullptr;
    int32_t (*applicationSurface)() = nullptr;
    int32_t (*displayAA)() = nullptr;
    const char* (*tempDirectory)() = nullptr;
    void (*browserSize)(int32_t* width, int32_t* height) = nullptr;
    // Input, device 0.
    double (*mouseRoomX)() = nullptr;
    double (*mouseRoomY)() = nullptr;
    int32_t (*getMouseButton)() = nullptr;
    void (*setMouseButton)(int32_t button) = nullptr;
    int32_t (*getMouseLastButton)() = nullptr;
    void (*setMouseLastButton)(int32_t button) = nullptr;
    int32_t (*getKey)() = nullptr;
    void (*setKey)(int32_t key) = nullptr;
    int32_t (*getLastKey)() = nullptr;
    void (*setLastKey)(int32_t key) = nullptr;
    uint16_t (*getLastChar)() = nullptr;
    void (*setLastChar)(int32_t character) = nullptr;
    const char* (*getKeyboardString)() = nullptr;
    void (*setKeyboardString)(const char* text) = nullptr;
    // Layers of new-format games: whether a layer of the current room has
    // the id (and whether the room made it for a depth), and moving the
    // instance off and onto layers.
    bool (*layerExists)(int32_t layerId, bool* dynamic) = nullptr;
    void (*layerRemoveInstance)(CInstance* instance) = nullptr;
    void (*layerAddInstance)(CInstance* instance, int32_t layerId) = nullptr;
    // Physics: the room's world, and a variable of an instance's physics
    // object (variable = its id in the built-in table; false: nothing read).
    bool (*roomHasPhysicsWorld)() = nullptr;
    bool (*physicsGet)(CInstance* instance, int32_t variable, int32_t arrayIndex, RValue* out) = nullptr;
    void (*physicsSet)(CInstance* instance, int32_t variable, float value) = nullptr;
};
extern BuiltinVariableServices g_BuiltinVariableServices;
