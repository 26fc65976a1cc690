/*
 * Fills the global g_GameOptions from an options chunk in one of two layouts. Option_Load reads
 * the first word to choose between LoadCurrent, which unpacks its switches from a 64-bit flag
 * word, and LoadOld, which gives each switch a word of its own. Both finish in ReadConstants,
 * which reads the name and value pairs. The loaders leave fields they don't read as they were, so
 * Option_Defaults has to run first if no earlier values may remain.
 */
#include "Files/Option/Option_Main.h"

#include <cstdlib>
#include <cstring>

#include "Files/Base/Timing.h"
#include "Files/Run/GameData.h"

GameOptions g_GameOptions;

// Builds a fresh object from the member initialisers and carries four values over, so a field
// added to GameOptions is reset here unless it is copied too.
void Option_Defaults()
{
    GameOptions defaults;
    defaults.newAudio = g_GameOptions.newAudio;
    defaults.option23 = g_GameOptions.option23;
    defaults.collisionTree = g_GameOptions.collisionTree;
    defaults.boundingBoxMode = g_GameOptions.boundingBoxMode;
    g_GameOptions = std::move(defaults);
}

namespace {

// Reads the constant pairs at rel (chunk-relative), count of them.
void ReadConstants(const GameChunk& chunk, uint32_t count, uint64_t rel)
{
    GameOptions& o = g_GameOptions;
    // The size is worked out in 64 bits: a count of 0x20000000 times 8 is 0x100000000, which 32
    // bits would wrap to 0.
    chunk.Field(rel, uint64_t(count) * 8, "constant list");
    o.constantNames.clear();
    o.constantValues.clear();
    o.constantNames.reserve(count);
    o.constantValues.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        // A pair is two words, name then value: with rel 0x40 the third pair has its name at 0x50
        // and its value at 0x54.
        const char* name = chunk.String(chunk.Word(rel + uint64_t(i) * 8), "constant name");
        const char* value = chunk.String(chunk.Word(rel + uint64_t(i) * 8 + 4), "constant value");
        // The number parsers below and std::string can't take a null pointer.
        if (value == nullptr) value = "";
        if (name != nullptr && std::strcmp(name, "@@SleepMargin") == 0) {
            o.sleepMarginSet = true;
            // The game's own margin wins over "-sleepmargin" and "options.ini",
            // kept within the margin's range like theirs.
            Timing_SetSleepMargin(std::strtoll(value, nullptr, 10));
            o.sleepMargin = g_SleepMargin;
            continue;
        }
        if (name != nullptr && std::strcmp(name, "@@DrawColour") == 0) {
            o.drawColourSet = true;
            // Base 0 lets the prefix choose: "0x10" gives 16, "010" gives 8 and "10" gives 10.
            o.drawColour = uint32_t(std::strtoul(value, nullptr, 0));
            continue;
        }
        // There is no continue here, so the version constants are listed too. If a name comes
        // twice, the later value sets the version and both pairs stay listed.
        if (name != nullptr && std::strcmp(name, "VersionMajor") == 0) o.versionMajor = std::atoi(value);
        if (name != nullptr && std::strcmp(name, "VersionMinor") == 0) o.versionMinor = std::atoi(value);
        o.constantNames.emplace_back(name ? name : "");
        o.constantValues.emplace_back(value);
    }
    o.constantCount = uint32_t(o.constantNames.size());
}

bool LoadCurrent(const GameChunk& chunk)
{
    GameOptions& o = g_GameOptions;
    // Leaves before any option is written, so they keep their earlier values.
    if (chunk.Word(4, "options version") != 2) return false;
    uint64_t flags = uint64_t(chunk.Word(8)) | uint64_t(chunk.Word(12)) << 32;
    auto bit = [flags](int n) { return ((flags >> n) & 1) != 0; };
    auto field = [&chunk](uint32_t rel) { return int32_t(chunk.Word(rel, "option field")); };
    o.fullScreen = bit(0);
    o.option1 = bit(1);
    o.newAudio = bit(2);
    o.option3 = bit(3);
    o.showCursor = bit(4);
    o.scale = field(0x10);
    o.option5 = bit(5);
    o.option6 = bit(6);
    o.windowColour = uint32_t(field(0x14));
    o.changeDisplayMode = bit(7);
    o.colourDepth = field(0x18);
    o.resolution = field(0x1c);
    o.frequency = field(0x20);
    o.option8 = bit(8);
    o.number24 = field(0x24);
    o.altEnterFullScreen = bit(9);
    for (int i = 0; i < 5; ++i) o.options10to14[i] = bit(10 + i);
    o.number28 = field(0x28);
    o.freezeWhenInactive = bit(15);
    o.option24 = bit(24);
    o.option25 = bit(25);
    o.option16 = bit(16);
    o.loadingText = chunk.String(uint32_t(field(0x34)), "loading text");
    o.option17 = bit(17);
    // Loading narrows this to 0 or 1; the default of 255 lasts only until then.
    o.value38 = field(0x38) != 0 ? 1 : 0;
    o.option18 = bit(18);
    o.option20 = bit(20);
    o.allErrorsFatal = bit(21);
    o.option22 = bit(22);
    if (g_GameHeader.formatVersion > 4) o.option23 = bit(23);
    o.collisionTree = bit(26);
    o.boundingBoxMode = bit(27);
    ReadConstants(chunk, uint32_t(field(0x3c)), 0x40);
    return true;
}

void LoadOld(const GameChunk& chunk)
{
    GameOptions& o = g_GameOptions;
    auto word = [&chunk](uint32_t rel) { return int32_t(chunk.Word(rel, "option")); };
    auto flag = [&word](uint32_t rel) { return word(rel) != 0; };
    o.fullScreen = flag(0x00);
    o.option1 = flag(0x04);
    o.newAudio = flag(0x08);
    o.option3 = flag(0x0c);
    o.showCursor = flag(0x10);
    o.scale = word(0x14);
    o.option5 = flag(0x18);
    o.option6 = flag(0x1c);
    o.windowColour = uint32_t(word(0x20));
    o.changeDisplayMode = flag(0x24);
    o.colourDepth = word(0x28);
    o.resolution = word(0x2c);
    o.frequency = word(0x30);
    o.option8 = flag(0x34);
    o.number24 = word(0x38);
    o.altEnterFullScreen = flag(0x3c);
    for (int i = 0; i < 5; ++i) o.options10to14[i] = flag(0x40 + 4 * i);
    o.number28 = word(0x54);
    o.freezeWhenInactive = flag(0x58);
    o.option24 = false;
    o.option25 = false;
    o.option16 = flag(0x5c);
    o.loadingText = chunk.String(uint32_t(word(0x68)), "loading text");
    o.option17 = flag(0x6c);
    o.value38 = flag(0x70) ? 1 : 0;
    o.option18 = flag(0x74);
    o.option20 = flag(0x7c);
    o.allErrorsFatal = flag(0x80);
    o.option22 = flag(0x84);
    if (g_GameHeader.formatVersion > 4) o.option23 = flag(0x88);
    ReadConstants(chunk, uint32_t(word(0x8c)), 0x90);
}

} // namespace

bool Option_Load(const GameChunk& chunk)
{
    bool ok = true;
    // The sign bit picks the layout: 0x80000000 is negative and means the current one, while 0 or
    // 1 means the old one, where this same word is the fullScreen flag.
    if (int32_t(chunk.Word(0, "options layout")) < 0)
        ok = LoadCurrent(chunk);
    else
        LoadOld(chunk);
    // Has to follow the loaders, since both write fullScreen.
    if (g_GameDataSettings.inAWindow) g_GameOptions.fullScreen = false;
    return ok;
}
