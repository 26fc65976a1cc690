#pragma once
// The description of "Tarvo & Mirlen's Open Field" from which the build packs
// the game's data container and the table of its compiled functions
// (tools/vlgame). docs/GAME_FACTS.md records which of these facts are given
// and which the project chose.
#include <cstdint>
#include <string>
#include <vector>

#include "GameDescription.h"

// What a sprite's placeholder art shows (tools/vlgame draws it).
enum class SpriteShape {
    Fill,     // the whole frame in white (the 2 x 2 pixel)
    Disc,     // a white disc filling the frame
    HalfDisc, // the upper half of a white disc, its centre on the bottom edge
    Ring,     // a white ring filling the frame
    Cross,    // a diagonal cross
    Blob,     // a white ellipse filling the frame (drawn tinted by the game)
    Shadow,   // a dark, half transparent ellipse
    Dome,     // a low dome filling the lowest 14 rows
    Picture,  // an ellipse in the sprite's own colour, lighter with each frame
    Card,     // a light sheet with a dark border (letters, maps, signs)
    Figure,   // the maker's logo figure: a round head with two eyes over a rounded body
    Strokes,  // the logo's hair: three upright strokes over the figure's head
    EndGrain, // a beam's end: even frames a light wood disc with a darker ring, odd frames a white disc
    Ragged,   // a felled trunk's border: a white band with a wavy left side along the right edge, blobs left of it
    RopeBand, // a rope wound round a beam: diagonal stripes of two wood tones
};

struct SpriteFacts {
    int index; // in the sprite table
    const char* name;
    int width, height, originX, originY, frames;
    SpriteShape shape;
    uint32_t colour; // 0xRRGGBB of a Picture or Card
};

// The sprite table in index order; the places no sprite is known for stay empty.
const std::vector<SpriteFacts>& Game_Sprites();
int Game_SpriteCount();

// The sound table in index order; the places no sound is known for are empty ("").
std::vector<std::string> Game_Sounds();

// A texture font of the game: a font file rasterised by tools/vlgame.
struct FontFacts {
    const char* name;
    const char* file; // a Debian font file (scripts/setup.sh installs it)
    int pixelSize;
    uint16_t first, last; // the character codes kept
};

// The font table in index order.
const std::vector<FontFacts>& Game_Fonts();

// The whole game: header, options, scripts in their table order, objects in
// index order with their parents, sprites and events, and the one room. The
// sprites' records and art are added by tools/vlgame.
vlpack::GameDescription Game_Describe();
