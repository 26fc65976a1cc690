#pragma once
// One description of a game, from which the packer makes both the data
// container and the table of compiled functions, so that script code indices,
// object event records and function table entries always agree.
//
// Function table order: scripts in SCPT order ("vls_Script_" + name), then the
// object events in OBJT order and event-list order ("vls_Object_" + object +
// "_" + event name + "_" + subtype), then room creation code, instance
// creation code and global initialisation code by the names given here.
//
// The library also writes bytecode CODE/VARI/FUNC chunks in both layouts (a script's or event's
// code index is the entry named by its function name; string operands are pooled into STRG),
// assembles readable instruction lists into CODE entries (Assembler.h), SPRT records in both
// layouts, SOND/AGRP/AUDO, FONT records with the character map, texture fonts rasterised from font
// files (TextureFont.h), new-format room records (layer format 2) with their layer lists and tile
// sets with their frame tables (also from the JSON description), and places images on PNG texture
// pages, TexturePages.h.
//
// Vlgame (packs the game's container with its generated art and sounds and writes its function
// table at build time).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vlpack {

struct Header {
    int formatVersion = 16;
    uint32_t majorVersion = 1;
    bool debuggerDisabled = false;
    std::string fileName = "game";
    std::string configName = "Default";
    std::string gameName = "game";
    std::string displayName = "Game";
    uint32_t lastInstanceId = 100000;
    uint32_t lastTileId = 10000000;
    uint32_t gameId = 0;
    uint32_t identifier[4] = {0, 0, 0, 0};
    uint32_t windowWidth = 640;
    uint32_t windowHeight = 480;
    uint32_t infoFlags = 0;
    uint64_t featureBits = 0;
    uint32_t steamAppId = 0;
    float frameRate = 60.0f;
    // Room order; empty: every room in index order.
    std::vector<int32_t> roomOrder;
    bool roomOrderGiven = false;
};

struct Options {
    bool currentLayout = true; // flags word layout (else one word per option)
    int32_t version = 2;       // current layout only
    uint64_t flags = 0x7e10ull | (1ull << 2) | (1ull << 16) | (1ull << 18); // show cursor, Alt+Enter, 10-14, 16, new audio, 18
    int32_t scale = 100;
    uint32_t windowColour = 0xffffff;
    int32_t colourDepth = 0, resolution = 0, frequency = 0, number24 = 0, number28 = 0;
    std::string loadingText;
    bool hasLoadingText = false;
    uint32_t value38 = 255;
    std::vector<std::pair<std::string, std::string>> constants; // name, value text
};

struct ExtensionFunction {
    std::string name;
    int32_t id = 0;
    int32_t kind = 2;
    int32_t returnType = 2;
    std::string externalName;
    std::vector<int32_t> argumentTypes;
};
struct ExtensionFile {
    std::string fileName;
    std::string finalName;
    std::string initName;
    int32_t kind = 1;
    std::vector<ExtensionFunction> functions;
};
struct Extension {
    std::string name;
    std::string text2;
    std::string text3;
    std::vector<ExtensionFile> files;
};

struct Script {
    std::string name;
};

struct PathPoint {
    float x = 0, y = 0, speed = 100;
};
struct Path {
    bool present = true; // false: an empty slot (record offset 0)
    std::string name;
    bool hasName = true; // false: name offset 0
    uint32_t kind = 0;   // 1 smooth, else straight
    uint32_t closed = 1;
    int32_t precision = 4;
    std::vector<PathPoint> points;
};

// A shader record: texts 5 and 6 (indices 4 and 5) are the vertex and pixel
// programs the runner compiles; an empty text is written as none.
struct Shader {
    std::string name;
    uint32_t type = 2;
    std::string texts[8];
    std::vector<std::string> attributes;
};

struct ObjectEvent {
    int kind = 0;
    int subtype = 0;
};

struct Object {
    std::string name;
    int32_t sprite = -1;
    bool visible = true;
    bool solid = false;
    int32_t depth = 0;
    bool persistent = false;
    int32_t parent = -1;
    int32_t mask = -1;
    bool usesPhysics = false;
    bool sensor = false;
    int32_t shape = 1;
    float density = 0.5f;
    float restitution = 0.1f;
    int32_t collisionGroup = 0;
    float linearDamping = 0.1f;
    float angularDamping = 0.1f;
    float friction = 0.2f;
    bool awake = true;
    bool kinematic = false;
    std::vector<std::pair<float, float>> points;
    std::vector<ObjectEvent> events; // in event-list order within each kind
};

struct RoomBackground {
    bool visible = false, foreground = false;
    int32_t index = -1, x = 0, y = 0;
    bool tileX = true, tileY = true;
    int32_t speedX = 0, speedY = 0;
    bool stretch = false;
};
struct RoomView {
    bool visible = false;
    int32_t viewX = 0, viewY = 0, viewWidth = 640, viewHeight = 480;
    int32_t portX = 0, portY = 0, portWidth = 640, portHeight = 480;
    int32_t borderX = 32, borderY = 32, speedX = -1, speedY = -1, follow = -1;
};
struct RoomInstance {
    int32_t x = 0, y = 0, object = 0, id = 100001;
    std::string creationCode; // function name; empty: none
    float scaleX = 1, scaleY = 1;
    uint32_t colour = 0xffffffff;
    float rotation = 0;
    std::string preCreateCode;
};
struct RoomTile {
    int32_t x = 0, y = 0, background = 0, sourceX = 0, sourceY = 0, width = 16, height = 16, depth = 1000000, id = 10000001;
    float scaleX = 1, scaleY = 1;
    uint32_t colour = 0xffffffff;
};
// A layer of a new-format room (type 1 background, 2 instances, 3 assets,
// 4 tiles; any other type gives a layer without elements).
struct RoomLayerSprite {
    std::string name; // empty: none
    int32_t sprite = -1, x = 0, y = 0;
    float scaleX = 1, scaleY = 1;
    uint32_t colour = 0xffffffff;
    float speed = 1;
    int32_t speedType = 0;
    float frame = 0, rotation = 0;
};
struct RoomLayer {
    std::string name; // empty: none
    int32_t id = 0, type = 0, depth = 0;
    float x = 0, y = 0, hspeed = 0, vspeed = 0;
    bool visible = true;
    // Background layers.
    bool backgroundVisible = true, foreground = false;
    int32_t backgroundSprite = -1;
    bool htiled = false, vtiled = false, stretch = false;
    uint32_t backgroundColour = 0xffffffff;
    float imageIndex = 0, imageSpeed = 1;
    int32_t speedType = 0;
    // Instance layers: instance ids.
    std::vector<int32_t> instances;
    // Assets layers: legacy tiles and sprites.
    std::vector<RoomTile> tiles;
    std::vector<RoomLayerSprite> sprites;
    // Tile layers: the tile set and width x height cell words, row by row.
    int32_t tileset = -1, width = 0, height = 0;
    std::vector<uint32_t> cells;
};
struct Room {
    std::string name;
    std::string caption;
    int32_t width = 640, height = 480, speed = 60;
    bool persistent = false;
    uint32_t colour = 0;
    bool drawColour = true;
    std::string creationCode;
    uint16_t flags = 0;
    bool physicsWorld = false;
    int32_t unused[4] = {0, 0, 1024, 768};
    float gravityX = 0, gravityY = 10, pixelsToMetres = 0.1f;
    std::vector<RoomBackground> backgrounds = std::vector<RoomBackground>(8);
    std::vector<RoomView> views = std::vector<RoomView>(8);
    std::vector<RoomInstance> instances;
    std::vector<RoomTile> tiles;
    // New-format games: every room record carries layer format 2 and its layer list.
    std::vector<RoomLayer> layers;
};

// A sound record (SOND) of the audio engine: flags 101 a plain WAV image
// played from its AL buffer; 100 streamed Ogg Vorbis, 102 compressed Ogg
// Vorbis, 103 Ogg Vorbis decompressed on load.
struct Sound {
    bool present = true; // false: an empty slot (record offset 0)
    std::string name;
    uint32_t flags = 101;
    std::string type = ".wav";
    std::string fileName;
    uint32_t effects = 0;
    float volume = 1.0f, pan = 0.0f;
    int32_t group = 0;
    int32_t audioIndex = -1; // into audioFiles
};

// A sprite record (SPRT). Its frames name texture-page entries by index.
struct Sprite {
    bool present = true; // false: an empty slot (record offset 0)
    std::string name;
    int32_t width = 0, height = 0;
    int32_t boxLeft = 0, boxRight = 0, boxBottom = 0, boxTop = 0;
    bool transparent = true, smooth = false, preload = true;
    int32_t boxMode = 0;
    bool precise = false;
    int32_t originX = 0, originY = 0;
    // The newer record layout: frame count -1, then the kind (and, in a
    // new-format game, the playback speed and its type).
    bool extendedHeader = false;
    int32_t kind = 0; // 0 bitmap, 1 vector, 2 skeleton (extended header only)
    float playbackSpeed = 30.0f;
    int32_t playbackSpeedType = 0;
    std::vector<int32_t> frames; // texture-page entry indices (vector sprites: from version 8)
    // Vector sprites: the version word and the vector data block behind the
    // entries. Skeleton sprites: the five header words and the data behind them.
    int32_t vectorVersion = 8;
    uint32_t skeletonWords[5] = {};
    std::vector<uint8_t> body;
    // Skeleton sprites from their texts: when the JSON text is not empty the
    // writer makes the five words and the body itself (the texts scrambled as
    // the loader expects, then the page image).
    std::string skeletonJson, skeletonAtlas;
    std::vector<uint8_t> skeletonImage;
    uint32_t skeletonPageWidth = 0, skeletonPageHeight = 0;
    // Stored mask bits: each mask is height rows of (width + 7) / 8 bytes,
    // the leftmost pixel in bit 7.
    std::vector<std::vector<uint8_t>> masks;
};

// A background record (BGND). Its image is a texture-page entry, by index (-1: none).
struct Background {
    bool present = true; // false: an empty slot (record offset 0)
    std::string name;
    bool transparent = false, smooth = false, preload = true;
    int32_t entry = -1;
    // New-format games: tile-set format 2 and its words (tile width, tile
    // height, border x, border y, columns, tile count, frames per tile, and the
    // frame time in microseconds as low and high words); empty: none.
    std::vector<int32_t> tileSet;
    // The frame table: the tile shown for each tile index and frame (tile
    // count x frames per tile entries); empty: every tile shows itself.
    std::vector<int32_t> frameTable;
};

// A font record (FONT) of a texture font: its glyphs lie on one
// texture-page entry, each glyph's rectangle relative to the entry.
struct FontGlyph {
    uint16_t code = 0;
    int16_t x = 0, y = 0, width = 0, height = 0;
    int16_t shift = 0;  // advance of the pen
    int16_t offset = 0; // x distance from the pen to the glyph's left edge
    std::vector<std::pair<int16_t, int16_t>> kerning; // other character, amount
};
struct Font {
    bool present = true; // false: an empty slot (record offset 0)
    std::string name;
    std::string faceName;
    int32_t size = 12;
    bool bold = false, italic = false;
    uint16_t first = 32;
    uint8_t charset = 0;
    uint8_t antialias = 0; // anti-alias level + 1; 0: not given
    uint32_t last = 127;
    int32_t pageEntry = -1; // texture-page entry index; -1: none
    float scaleX = 1.0f, scaleY = 1.0f;
    std::vector<FontGlyph> glyphs; // written in this order (readers expect ascending codes)
};

struct TexturePage {
    uint16_t x = 0, y = 0, width = 0, height = 0, offsetX = 0, offsetY = 0, cropWidth = 0, cropHeight = 0,
             fullWidth = 0, fullHeight = 0;
    int16_t texture = 0;
};
struct Texture {
    uint32_t flags = 0;
    uint32_t mipLevels = 0; // new-format games
    std::vector<uint8_t> image; // a PNG file image
};

// Bytecode games. An occurrence names an instruction by its CODE entry and the
// byte offset of its word in that entry's bytecode; the writer chains the
// occurrences of each variable and function through the operand words behind
// those instructions (each holds the distance to the next, 0 in the last) and
// points the VARI or FUNC record at the first. Format version 15 and above
// selects the newer layout of all three chunks.
struct CodeOccurrence {
    int entry = 0;
    uint32_t offset = 0;
};
struct BytecodeEntry {
    std::string name;
    std::vector<uint32_t> words; // instruction and operand words
    uint16_t localsCount = 0;    // newer layout only, like the next two
    uint16_t argumentWord = 0;
    uint32_t startOffset = 0;
};
struct BytecodeVariable {
    std::string name;
    int32_t scope = -1; // newer layout only, like index
    int32_t index = 0;
    std::vector<CodeOccurrence> occurrences;
};
struct BytecodeFunction {
    std::string name;
    std::vector<CodeOccurrence> occurrences;
};
struct BytecodeLocals {
    std::string codeName;
    std::vector<std::string> names;
};
// An operand word that names a STRG entry by its text: the writer pools the
// text and writes the entry's index there.
struct BytecodeString {
    CodeOccurrence at; // the instruction; its operand is the next word
    std::string text;
};
struct Bytecode {
    // None: CODE, VARI and FUNC are empty or extra chunks. A script's or an
    // object event's code index is the entry whose name is its function
    // name ("vls_Script_" + name, ...), when there is one.
    std::vector<BytecodeEntry> entries;
    std::vector<BytecodeString> strings;
    int32_t globalCount = 0, instanceCount = 0, localCount = 0; // VARI header (newer layout)
    std::vector<BytecodeVariable> variables;
    std::vector<BytecodeFunction> functions;
    std::vector<BytecodeLocals> locals; // FUNC locals table (newer layout)
};

struct Chunk {
    std::string tag;
    std::vector<uint8_t> data;
};

struct GameDescription {
    Header header;
    Options options;
    std::vector<Extension> extensions;
    std::vector<Script> scripts;
    std::vector<Path> paths; // PATH chunk, written when not empty
    std::vector<std::string> globalInitCode; // function names
    std::vector<Object> objects;
    std::vector<Room> rooms;
    std::vector<Sprite> sprites; // SPRT chunk, written when not empty
    std::vector<Background> backgrounds; // BGND chunk, written when not empty
    std::vector<Shader> shaders; // SHDR chunk, written when not empty
    std::vector<Sound> sounds;   // SOND chunk, written when not empty
    std::vector<std::string> audioGroups; // AGRP chunk (group names), written when sounds are
    std::vector<std::vector<uint8_t>> audioFiles; // AUDO entries (WAV or Ogg images), written when not empty
    std::vector<Font> fonts; // FONT chunk, written when not empty
    // The FONT chunk's character map: the code each 8-bit index stands for
    // (empty: every index itself).
    std::vector<uint16_t> fontCharMap;
    std::vector<TexturePage> texturePages;
    std::vector<Texture> textures;
    std::vector<std::string> strings; // extra STRG entries
    // Chunks written just before STRG (e.g. SPRT until the packer makes it);
    // a chunk named CODE, VARI or FUNC replaces the empty one.
    std::vector<Chunk> extraChunks;
    // CODE, VARI and FUNC of a bytecode game (in place of extra chunks of those tags).
    Bytecode bytecode;
};

struct PackResult {
    std::vector<uint8_t> container;
    std::vector<std::string> functions; // the compiled function table, by code index
};

// The event names of the function table, by event kind.
const char* EventKindName(int kind);
// "vls_Script_" + name.
std::string ScriptFunctionName(const std::string& script);
// "vls_Object_" + object + "_" + event name + "_" + subtype.
std::string EventFunctionName(const std::string& object, int kind, int subtype);

// Whether Pack refuses a container that the runner would refuse (a parent
// loop, a reference to a missing object, ...). Tests of the runner's refusals
// write such containers with Unchecked.
enum class PackCheck { RefuseWhatTheRunnerRefuses, Unchecked };

// Throws std::invalid_argument for a description that cannot be written
// (an unknown function name, an event kind outside 0..14, an occurrence
// whose operand word lies outside its code entry, or, when checked, a
// container that the runner refuses, with the runner's "bad game file" text).
PackResult Pack(const GameDescription& game, PackCheck check = PackCheck::RefuseWhatTheRunnerRefuses);

// An audio group's file ("audiogroup<n>.dat"): FORM, then one AUDO chunk whose
// entry offsets count from the start of the file.
std::vector<uint8_t> PackAudioGroupFile(const std::vector<std::vector<uint8_t>>& audioFiles);

} // namespace vlpack
