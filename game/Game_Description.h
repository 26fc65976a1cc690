#pragma once
// The description of "Tarvo & Mirlen's Open Field" from which the build packs
// the game's data container and the table of its compiled functions
// (tools/vlgame). docs/GAME_FACTS.md records which of these facts are given
// and which the project chose.
#include <cstdint>
#include <string>
#include <vector>

#include "GameDescription.h"

// What a sprite's generated picture shows (tools/vlgame draws it).
enum class SpriteShape {
    // Given by the game, drawn exactly (a pixel is set when its centre lies inside):
    Fill,     // the whole frame in white (the 2 x 2 pixel)
    Disc,     // a white disc filling the frame
    HalfDisc, // the upper half of a white disc, its centre on the bottom edge
    Ring,     // a white ring filling the frame
    Blob,     // an ellipse filling the frame in its colour (white where the game tints it)
    Shadow,   // a dark, half transparent ellipse
    Dome,     // a low dome filling the lowest 14 rows
    // The project's pictures of what the sprite's name says:
    Cross,       // the treasure's cross: a red X
    Figure,      // the maker's logo figure: a round head with two eyes over a rounded body
    Strokes,     // the logo's hair: three upright strokes over the figure's head
    EndGrain,    // a beam's end: even frames a light wood disc with a darker ring, odd frames a white disc
    Ragged,      // a felled trunk's border: a white band with a wavy left side along the right edge, blobs left of it
    RopeBand,    // a rope wound round a beam: diagonal stripes of two wood tones
    Arrow,       // the talk box's arrow, pointing down
    Envelope,    // a letter: an upright envelope with its flap and a seal
    LetterPage,  // the intro letter: frame 0 a written sheet, frames 1 to 4 the goals' stamps alone
    LetterSheet, // the ending letter: a written sheet with a red cross
    Mailbox,     // frame 0 the mailbox's back plate on its post, frame 1 its flap with the slot (white, tinted)
    Exclamation, // a yellow round sign with an exclamation mark
    WateringCan, // a watering can, spout right; frames 1 to 4 with falling drops
    Hammer,      // a hammer's head lying flat: the face, the claw, the hole for the handle
    Saw,         // a saw's blade with its teeth along the lower edge and the grip at the origin's end
    Shovel,      // a spade's blade beyond the handle's end, its socket at the origin
    Brush,       // a brush's back at the origin and its bristles beyond
    Mouth,       // frame 0 a smile, frame 1 a round open mouth
    Leaf,        // a pointed leaf with its midrib (white, tinted)
    KartBeam,    // a painted steel tube with bolts at its ends
    BarrelLid,   // a barrel's lid with its rim and staves (white, tinted)
    BarkStrip,   // a light bark strip with dark marks
    Bark,        // brown bark with lengthwise furrows
    LogEnd,      // a log's cut face with growth rings
    SignPlate,   // a sign's plank with two lines of letters
    Bush,        // a bush of round clumps standing on its foot (white, tinted); frames differ in arrangement
    Boulder,     // a rock with a lit top, a shaded side and cracks
    Foundation,  // a concrete slab of square tiles
    Flower,      // three kinds of flower head (one a frame)
    IronFence,   // an iron fence's panel: rails along the edges, bars across
    MushroomCap, // a mushroom's cap with spots and a rim (white, tinted)
    Seed,        // a seed lying on its side
    ToyCar,      // a toy car seen from above
    MapQuarter,  // one quarter of the treasure map (a frame each)
    MapPiece,    // a scrap of the map with a path and a red cross
    Wheel,       // frame 0 a wheel's face: tyre, rim, hub and spokes; frame 1 the tyre alone
    HalfWheel,   // the upper half of a tyre
    KeyX,        // the pick-up prompt: the X key (frame 0), the pad's shoulder button RB (frame 1)
    KeyZ,        // the jump prompt: the Z key (frame 0), the pad's A button (frame 1)
    Sand,        // an uneven patch of sand with grains
    Hole,        // a dug hole in a ring of loose earth
};

struct SpriteFacts {
    int index; // in the sprite table
    const char* name;
    int width, height, originX, originY, frames;
    SpriteShape shape;
    uint32_t colour; // 0xRRGGBB of the thing it shows
};

// The sprite table in index order; the places no sprite is known for stay empty.
const std::vector<SpriteFacts>& Game_Sprites();
int Game_SpriteCount();

// What a sound's generated samples are (tools/vlgame synthesises them).
enum class SoundKind {
    Footstep,
    FootstepWood,
    Landing,
    LandingStone,
    LandingWood,
    LandingMetal,
    LandingLight,
    Grab,
    VoiceGrab,
    VoiceRelease,
    VoiceJump,
    HeavyGrab,
    Exhale,
    Dig,
    SawRasp,
    SawStroke,
    Pour,
    Ambience,
    Music,
    CraftPuff,
    CraftMetal,
    Chime,
    Tick,
    MenuMove,
    MenuSelect,
    Sprout,
    SoftPluck,
    Rustle,
    Paper,
    Leaves,
    LogIn,
    Scrape,
    WoodKnock,
    WoodClunk,
    Rolling,
    Rattle,
    Boing,
    Rip,
    Creak,
    Snip,
    Bleat,
    Munch,
    Snap,
    TreeFall,
    Horn,
    Name,
};

struct SoundFacts {
    std::string name; // "" for an empty place of the table
    SoundKind kind;
    double seconds; // the length
    bool loop;      // the game plays it looping: its end joins its start
    int variant;    // the number that ends its name (the language of a name recording), for sounds of one kind
};

// The sound table in index order; the places no sound is known for have no name.
std::vector<SoundFacts> Game_Sounds();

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
