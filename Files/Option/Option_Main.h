#pragma once
// The game's options from the container's OPTN chunk, with the named
// constants the chunk carries.
#include <cstdint>
#include <string>
#include <vector>

#include "Files/Run/GameChunk.h"

struct GameOptions {
    bool fullScreen = false;
    bool option1 = false;
    bool newAudio = false; // the audio-system switch (not reset by Option_Defaults)
    bool option3 = false;
    bool showCursor = true;
    int32_t scale = 100;
    bool option5 = false;
    bool option6 = false;
    uint32_t windowColour = 0xffffff;
    bool changeDisplayMode = false;
    int32_t colourDepth = 0;
    int32_t resolution = 0;
    int32_t frequency = 0;
    bool option8 = false;
    int32_t number24 = 0;
    bool altEnterFullScreen = true;
    bool options10to14[5] = {true, true, true, true, true};
    int32_t number28 = 0;
    bool freezeWhenInactive = false;
    bool option24 = false;
    bool option25 = false;
    bool option16 = true;
    const char* loadingText = nullptr; // points into the container
    bool option17 = false;
    uint32_t value38 = 255;
    bool option18 = true;
    bool option20 = false;
    bool allErrorsFatal = false;
    bool option22 = false;
    bool option23 = false;      // not reset
    bool collisionTree = false; // not reset
    bool boundingBoxMode = false; // not reset
    bool errorDialog = true;
    // The named constants of the chunk other than "@@SleepMargin" and
    // "@@DrawColour", in chunk order (copies).
    std::vector<std::string> constantNames;
    std::vector<std::string> constantValues;
    uint32_t constantCount = 0;
    int32_t versionMajor = 0;
    int32_t versionMinor = 0;
    bool sleepMarginSet = false; // "@@SleepMargin" was given
    int32_t sleepMargin = 0;
    bool drawColourSet = false; // "@@DrawColour" was given
    uint32_t drawColour = 0;
};
extern GameOptions g_GameOptions;

// Every option to its default; the constants emptied.
void Option_Defaults();
// Reads the chunk; false only for the current layout with a version other than 2.
bool Option_Load(const GameChunk& chunk);
