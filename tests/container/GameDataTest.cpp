// The chunk walk, both passes, the header and texture chunks, and the refusal
// of containers that fail a bounds check.
#include <cmath>
#include <cstring>

#include "ContainerFixture.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Run/GameData.h"
#include "Platform/MemoryManager.h"
#include "Files/Object/Object_Main.h"
#include "Files/Option/Option_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_FrameClock.h"
#include "Files/Script/Script_Main.h"
#include "ContainerWriter.h"
#include "DebugInfoWriter.h"
#include <functional>
#include <limits>
#include <stdexcept>

#include "Files/Room/Room_Class.h"

namespace {

// Packs the small game, runs both passes and checks what each part left in the global header and
// in the script, object and room tables.
TEST_F(ContainerTest, SmallGameRoundTripsThroughBothPasses)
{
    vlpack::GameDescription game = SmallGame();
    game.header.roomOrderGiven = true;
    game.header.roomOrder = {0};
    // The global init code is given by name; the container stores it as an index into the code
    // entries, which is checked below.
    game.globalInitCode = {"vls_Global_0"};
    Pack(game);
    ASSERT_TRUE(BothPasses()) << GameData_GetError();
    EXPECT_EQ(g_GameHeader.gameName, "Garden");
    EXPECT_EQ(g_GameHeader.formatVersion, 16);
    EXPECT_EQ(g_GameHeader.windowWidth, 800u);
    EXPECT_EQ(g_GameHeader.windowHeight, 600u);
    EXPECT_FALSE(g_GameHeader.newFormat);
    EXPECT_EQ(g_GameHeader.lastInstanceId, 100000u);
    EXPECT_EQ(Room_Order(), std::vector<int32_t>({0}));
    ASSERT_EQ(Script_Count(), 2);
    EXPECT_STREQ(Script_GetName(1), "init");
    EXPECT_EQ(Object_Count(), 2);
    EXPECT_EQ(Room_GetCount(), 1);
    ASSERT_EQ(g_GameData.globalInitCount, 1u);
    int32_t glob;
    // Copies the first list entry as four raw bytes, whatever type or alignment the list pointer
    // has.
    std::memcpy(&glob, g_GameData.globalInitList, 4);
    // Scripts take code entries 0 and 1, the player's three events 2 to 4, so the global init code
    // is entry 5.
    EXPECT_EQ(glob, 2 + 3 + 0); // after two scripts and three events
    EXPECT_NE(silent.text.find("Process Chunk: OBJT   "), std::string::npos);
    EXPECT_TRUE(GameData_Contains(image.data() + 10));
    EXPECT_FALSE(GameData_Contains(image.data() + image.size() + 1));
}

TEST_F(ContainerTest, BuiltinsAreRegisteredAsTheLastActOfTheHeader)
{
    static std::string* log;
    // A static variable can be used in the lambda without a capture. It is assigned on each run
    // because the console belongs to the current fixture object.
    log = &silent.text;
    g_GameDataHooks.registerBuiltins = [] { *log += "[registered]"; };
    Pack(SmallGame());
    ASSERT_TRUE(FirstPass());
    // The two texts must be adjacent: anything logged between the InitVLSFunctions line and the
    // hook would make the search fail.
    size_t header = silent.text.find("InitVLSFunctions\n[registered]");
    EXPECT_NE(header, std::string::npos);
}

TEST_F(ContainerTest, FormLengthMismatchIsRefused)
{
    Pack(SmallGame());
    // The word at offset 4 is the length behind the FORM tag. Raising it by 4 makes it disagree
    // with the size of the image.
    PutWord(4, Word(4) + 4);
    EXPECT_FALSE(FirstPass());
    EXPECT_NE(GameData_GetError().find("bad game file"), std::string::npos);
    // The second pass checks the length itself and does not rely on the first one having
    // succeeded.
    EXPECT_FALSE(SecondPass());
    EXPECT_NE(GameData_GetError().find("does not match"), std::string::npos);
}

TEST_F(ContainerTest, RoomOrderPositionFollowsTheFormatVersion)
{
    struct Case {
        int version;
        uint32_t major;
        // Offset of the room order count inside the GEN8 data. It moves from 100 to 128 as later
        // format versions put more fields before it.
        uint32_t countAt;
    };
    // Versions 8 and 9 share a layout, and from 14 on the count stays at 128. Version 16 appears
    // with both major versions because only major 2 carries the frame rate.
    for (Case c : {Case{8, 1, 100}, Case{9, 1, 100}, Case{10, 1, 104}, Case{11, 1, 112}, Case{12, 1, 120},
                   Case{13, 1, 124}, Case{14, 1, 128}, Case{16, 1, 128}, Case{16, 2, 128}}) {
        vlpack::GameDescription game = SmallGame();
        game.header.formatVersion = c.version;
        game.header.majorVersion = c.major;
        game.header.frameRate = 30.0f;
        // Two rooms are needed so that the order {1, 0} differs from the order in which the rooms
        // are stored.
        game.rooms.push_back(game.rooms[0]);
        game.header.roomOrderGiven = true;
        game.header.roomOrder = {1, 0};
        Pack(game);
        // The frame clock is global and outlives a case; without this, a rate of 30 left by an
        // earlier case could hide a wrong result.
        g_FrameClock.SetFPS(0);
        ASSERT_TRUE(BothPasses()) << "version " << c.version << ": " << GameData_GetError();
        // The header's frame rate is the frame clock's fixed rate.
        EXPECT_EQ(g_FrameClock.FixedRate(), c.major >= 2 && c.version >= 14 ? 30.0 : 0.0) << c.version;
        EXPECT_EQ(Word(ChunkData("GEN8") + c.countAt), 2u) << c.version;
        EXPECT_EQ(Room_Order(), std::vector<int32_t>({1, 0})) << c.version;
        // The frame rate exists only from version 14 in new-format games.
        EXPECT_EQ(g_GameHeader.frameRate, c.major >= 2 ? 30.0 : 0.0) << c.version;
        // SetUp resets the header once per test, not per case, so the loop does it before the next
        // container is read.
        g_GameHeader = GameHeader();
    }
}

TEST_F(ContainerTest, ZeroLengthUnknownChunkIsSkippedSilently)
{
    vlpack::GameDescription game = SmallGame();
    game.extraChunks.push_back({"ZZZZ", {}});
    Pack(game);
    EXPECT_TRUE(BothPasses());
    EXPECT_EQ(debug.text.find("unknown Chunk"), std::string::npos);
}

TEST_F(ContainerTest, NonEmptyUnknownChunkFailsTheLoadButTheWalkGoesOn)
{
    vlpack::GameDescription game = SmallGame();
    game.extraChunks.push_back({"ZZZZ", {1, 2, 3, 4}});
    Pack(game);
    // The first pass accepts the unknown chunk; it is the second pass that returns false for it.
    ASSERT_TRUE(FirstPass());
    EXPECT_FALSE(SecondPass());
    // The message carries the tag both as text and as the number that GameChunk_Tag makes of it.
    EXPECT_NE(debug.text.find("unknown Chunk ZZZZ:" + std::to_string(GameChunk_Tag("ZZZZ")) + "\n"), std::string::npos);
    EXPECT_NE(silent.text.find("Process Chunk: TXTR"), std::string::npos);
}

TEST_F(ContainerTest, TexturePagesGetTextureIdsAndBadIndicesSayWhat)
{
    vlpack::GameDescription game = SmallGame();
    // The images have different lengths, 6 and 5 bytes, so the sizes checked below show which
    // bytes each texture was given.
    game.textures = {{1, 0, {0x89, 'P', 'N', 'G', 1, 2}}, {0, 0, {0x89, 'P', 'N', 'G', 3}}};
    vlpack::TexturePage page;
    page.texture = 1;
    vlpack::TexturePage outside;
    outside.texture = 2; // equal to the TXTR count
    vlpack::TexturePage negative;
    negative.texture = -1;
    game.texturePages = {page, outside, negative};
    Pack(game);
    uint32_t tpag = ChunkData("TPAG");
    // Follows the offset of entry i in the TPAG list and reads the 16-bit texture field at +20. It
    // reads the live image, so the same helper shows the writer's value before the passes and the
    // reader's afterwards.
    auto textureField = [&](int i) {
        int16_t v;
        std::memcpy(&v, &image[Word(tpag + 4 + 4 * i) + 20], 2);
        return v;
    };
    // The writer writes an index that names no texture page as -1, as the reader takes it.
    EXPECT_EQ(textureField(0), 1);
    EXPECT_EQ(textureField(1), -1);
    EXPECT_EQ(textureField(2), -1);
    // The reader, given an index past the pages anyway, says so and takes it as -1.
    const int16_t two = 2;
    // Patches entry 1, whose offset is the second one in the list. Packing alone cannot produce
    // this state, since the writer has already turned the index into -1.
    std::memcpy(&image[Word(tpag + 4 + 4) + 20], &two, 2);
    // Textures made on demand keep their page bytes (no device is needed).
    GR_Texture_SetCreateOnDemand(true);
    // The result is kept and the global setting switched back before the assertion, because a
    // failing ASSERT leaves the test at once and would leave creation on demand switched on.
    bool passed = BothPasses();
    GR_Texture_SetCreateOnDemand(false);
    ASSERT_TRUE(passed) << GameData_GetError();
    ASSERT_EQ(GR_Texture_Count(), 2);
    ASSERT_NE(GR_Texture_GetNative(0), nullptr);
    ASSERT_NE(GR_Texture_GetNative(1), nullptr);
    EXPECT_EQ(GR_Texture_GetNative(0)->imageSize, 6u); // bounded by the next image
    EXPECT_EQ(GR_Texture_GetNative(1)->imageSize, 5u); // bounded by the chunk end
    EXPECT_TRUE(GameData_Contains(GR_Texture_GetNative(0)->imageData)); // borrowed, not copied
    EXPECT_FALSE(GR_Texture_GetNative(0)->ownsImage);
    // The field now holds a texture id. It equals the index in the file because the texture table
    // started empty, which gives the pages the ids 0 and 1.
    EXPECT_EQ(textureField(0), 1);
    EXPECT_EQ(textureField(1), -1); // names no texture, rather than a texture id 2 made later
    EXPECT_EQ(textureField(2), -1);
    // Two entries, the patched 2 and the -1, name no texture, so the message has to appear at
    // least twice.
    size_t first = debug.text.find("what!!!!\n");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(debug.text.find("what!!!!\n", first + 1), std::string::npos);
}

// Corruptions of the small game: each is refused with a message naming its chunk.
TEST_F(ContainerTest, OutOfBoundsFieldsAreRefusedNamingTheChunk)
{
    struct Corruption {
        const char* chunk;
        const char* name;
        // Receives the offset of the chunk's data, which is looked up while the image is still
        // intact.
        std::function<void(ContainerTest&, uint32_t data)> apply;
    };
    // Positive even as a signed 32-bit number and far beyond the small image, so it tests the
    // upper bound and not the handling of negative offsets.
    const uint32_t far = 0x7ffffff0;
    // Where a case uses t.Word(d + 4), it goes through the first list entry to the record itself
    // and damages a field there. The page entry case starts 10 bytes before the end: it begins
    // inside the image, but its texture field at +20 would already be outside.
    std::vector<Corruption> cases = {
        {"SCPT", "script list count", [&](ContainerTest& t, uint32_t d) { t.PutWord(d, 1000); }},
        {"SCPT", "script record offset", [&](ContainerTest& t, uint32_t d) { t.PutWord(d + 4, far); }},
        {"SCPT", "script name string", [&](ContainerTest& t, uint32_t d) { t.PutWord(t.Word(d + 4), far); }},
        {"OBJT", "object record offset", [&](ContainerTest& t, uint32_t d) { t.PutWord(d + 4, far); }},
        {"OBJT", "event list offset", [&](ContainerTest& t, uint32_t d) { t.PutWord(t.Word(d + 4) + 80 + 4, far); }},
        {"ROOM", "room instance list", [&](ContainerTest& t, uint32_t d) { t.PutWord(t.Word(d + 4) + 48, far); }},
        {"OPTN", "constant count", [&](ContainerTest& t, uint32_t d) { t.PutWord(d + 0x3c, 50); }},
        {"GEN8", "room order count", [&](ContainerTest& t, uint32_t d) { t.PutWord(d + 128, 9999); }},
        {"GEN8", "game name", [&](ContainerTest& t, uint32_t d) { t.PutWord(d + 40, 3); }},
        {"TPAG", "page entry", [&](ContainerTest& t, uint32_t d) { t.PutWord(d + 4, uint32_t(t.image.size() - 10)); }},
    };
    for (const Corruption& c : cases) {
        vlpack::GameDescription game = SmallGame();
        // SmallGame has no texture pages; the TPAG case needs one entry whose offset it can
        // overwrite.
        game.texturePages.resize(1);
        Pack(game);
        c.apply(*this, ChunkData(c.chunk));
        bool ok = BothPasses();
        EXPECT_FALSE(ok) << c.name;
        EXPECT_NE(GameData_GetError().find(std::string(c.chunk) + " chunk"), std::string::npos)
            << c.name << ": " << GameData_GetError();
    }
}

TEST_F(ContainerTest, ChunkLengthPastTheEndIsRefused)
{
    Pack(SmallGame());
    uint32_t scpt = ChunkData("SCPT");
    // The length word sits 4 bytes before the chunk data. Since the data starts at offset 16 or
    // later, a length equal to the whole image must run past the end.
    PutWord(scpt - 4, uint32_t(image.size()));
    EXPECT_FALSE(FirstPass());
    EXPECT_NE(GameData_GetError().find("SCPT chunk: length"), std::string::npos) << GameData_GetError();
}

TEST_F(ContainerTest, DebugInformationFileLeadsToTextsAndLineTablesInsideIt)
{
    // FORM; DBGI {2: line table at 68, an entry outside}; SCPT {1: word at 88};
    // INST {5 claimed, one present: word at 92}; DATA holding what they lead to.
    std::vector<uint8_t> file(128, 0);
    auto put = [&](size_t at, uint32_t w) { std::memcpy(file.data() + at, &w, 4); };
    auto tag = [&](size_t at, const char* t, uint32_t length) {
        std::memcpy(file.data() + at, t, 4);
        put(at + 4, length);
    };
    // Lengths leave out the 8 bytes of tag and length: 128 - 8 = 120.
    tag(0, "FORM", 120);
    tag(8, "DBGI", 12), put(16, 2), put(20, 68), put(24, 9999);
    tag(28, "SCPT", 8), put(36, 1), put(40, 88);
    tag(44, "INST", 8), put(52, 5), put(56, 92);
    tag(60, "DATA", 60);
    // The table's fifth word is the one at 88, which also serves as the script's text word. As it
    // has no partner, the copy leaves it out.
    put(68, 5), put(72, 0), put(76, 0), put(80, 8), put(84, 6); // five words: two whole pairs
    // Texts are reached in two steps: the SCPT entry gives 88, and the word at 88 gives 100, where
    // the text starts. The instance name goes through 92 to 110 in the same way.
    put(88, 100), put(92, 110);
    // Copies nine bytes, the eight characters and the terminating zero that the reader looks for.
    std::memcpy(file.data() + 100, "a=1\nb=2\n", 9);
    std::memcpy(file.data() + 110, "inst_a", 7);
    ASSERT_TRUE(DebugInfo_Load(file.data(), uint32_t(file.size())));
    EXPECT_STREQ(DebugInfo_SourceText(0), "a=1\nb=2\n");
    EXPECT_STREQ(DebugInfo_InstanceName(0), "inst_a");
    int32_t bytes = 0;
    int32_t* table = DebugInfo_CopyLineTable(0, &bytes);
    ASSERT_NE(table, nullptr);
    // Two pairs of 4-byte words: 2 * 8 = 16 bytes. Indices 2 and 3 below are the second pair.
    ASSERT_EQ(bytes, 16);
    EXPECT_EQ(table[2], 8);
    EXPECT_EQ(table[3], 6);
    // The caller owns the copied table and gives it back through the MemoryManager.
    MemoryManager::Free(table);
    // Entries outside their list or the file give nothing.
    EXPECT_EQ(DebugInfo_CopyLineTable(1, &bytes), nullptr);
    // The list has two entries, so index 2 is past its count, while index 1 before it was refused
    // for its offset 9999.
    EXPECT_EQ(DebugInfo_CopyLineTable(2, &bytes), nullptr);
    EXPECT_EQ(DebugInfo_SourceText(1), nullptr);
    // INST claims five entries, but its 8 bytes hold only the count and one of them. The chunk's
    // length limits the index, not the claimed count.
    EXPECT_EQ(DebugInfo_InstanceName(1), nullptr);
    // A text without its zero inside the file is none.
    std::memset(file.data() + 110, 'x', 18);
    // The 18 bytes from 110 to 127 are now all 'x', so the name reaches the end of the file
    // without a zero. The file still loads, and only this name is lost.
    ASSERT_TRUE(DebugInfo_Load(file.data(), uint32_t(file.size())));
    EXPECT_EQ(DebugInfo_InstanceName(0), nullptr);
    EXPECT_STREQ(DebugInfo_SourceText(0), "a=1\nb=2\n");
    // A line table claiming more words than the file holds is none.
    put(68, 1000);
    // The changed count takes effect without a new load: the tables are read from the caller's
    // buffer, which must therefore stay alive and in place until DebugInfo_Forget. A thousand
    // words would need 4000 bytes, and the file has 128.
    EXPECT_EQ(DebugInfo_CopyLineTable(0, &bytes), nullptr);
    DebugInfo_Forget();
    EXPECT_EQ(DebugInfo_SourceText(0), nullptr);
    // Turns the stored length 120 into 121, which no longer fits the size of the file.
    file[4] ^= 1;
    EXPECT_FALSE(DebugInfo_Load(file.data(), uint32_t(file.size())));
}

TEST_F(ContainerTest, DebugInformationFileOfAnyTagSkipsItsEmptyChunks)
{
    // One script with a single pair of words as its line table, hence the 8 bytes expected below.
    std::vector<uint8_t> file = vlpack::DebugInfoFile({{"a = 1\n", {0, 0}}}, {});
    // Replaces the outer FORM tag; the load has to succeed with another tag there.
    std::memcpy(file.data(), "OBDG", 4);
    // An empty DBGI after the real one: skipped, the first one stays.
    const uint8_t empty[8] = {'D', 'B', 'G', 'I', 0, 0, 0, 0};
    file.insert(file.end(), empty, empty + 8);
    // The outer length must count the appended chunk too, or the load would be refused for its
    // size.
    const uint32_t rest = uint32_t(file.size() - 8);
    std::memcpy(file.data() + 4, &rest, 4);
    ASSERT_TRUE(DebugInfo_Load(file.data(), uint32_t(file.size())));
    EXPECT_STREQ(DebugInfo_SourceText(0), "a = 1\n");
    int32_t bytes = 0;
    int32_t* table = DebugInfo_CopyLineTable(0, &bytes);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(bytes, 8);
    MemoryManager::Free(table);
    // Too short to hold its own size: refused.
    EXPECT_FALSE(DebugInfo_Load(file.data(), 7));
    DebugInfo_Forget();
}

TEST_F(ContainerTest, OptionsIniDefaultSection)
{
    struct Case {
        const char* key;
        const char* value;
    };
    std::vector<Case> ini = {{"OrientLandscape", "True"}, {"OrientPortrait", "true"}, {"OrientPortraitFlipped", "5"},
                             {"Debug", "0"}, {"Trace", "1"}};
    g_IniDefaults = IniDefaults();
    // The callback stands in for the ini file: it returns null for a missing key or another
    // section, and the reader then keeps its default.
    Options_ReadDefaultSection([&](const char* section, const char* key) -> const char* {
        if (std::strcmp(section, "DEFAULT") != 0) return nullptr;
        for (const Case& c : ini)
            if (std::strcmp(c.key, key) == 0) return c.value;
        return nullptr;
    });
    // "True" counts as on, whereas the lower-case "true" in slot 2 does not: the spelling matters.
    EXPECT_EQ(g_IniDefaults.orientation[0], 1);
    EXPECT_EQ(g_IniDefaults.orientation[1], 1); // missing: kept
    EXPECT_EQ(g_IniDefaults.orientation[2], 0); // "true" reads as the integer 0
    // "5" is stored as 1: a nonzero number is reduced to a plain on.
    EXPECT_EQ(g_IniDefaults.orientation[3], 1);
    EXPECT_EQ(g_IniDefaults.debugMode, 0); // "0": off
    EXPECT_EQ(g_IniDefaults.trace, 1);
}


// References that cannot be resolved: the writer refuses to write them, and a
// container that holds them anyway is refused by the runner's first pass,
// with the same text.
TEST_F(ContainerTest, UnresolvableReferencesAreRefusedByTheWriterAndTheReader)
{
    struct Case {
        const char* name;
        std::function<void(vlpack::GameDescription&)> edit;
        // Only the start of the expected error. The text for the second copy stops before the
        // offset, which depends on the layout.
        std::string message;
    };
    // An SPRT chunk whose count is 0. With it the sprite list is there but empty; the "without
    // SPRT" cases cover the list being absent altogether.
    const std::vector<uint8_t> noSprites = {0, 0, 0, 0};
    // Each edit breaks one reference or size in a fresh SmallGame, which has objects 0 and 1 and
    // the single room 0. The edits cover indices just outside, far outside and below the valid
    // range.
    const std::vector<Case> cases = {
        {"parent", [](vlpack::GameDescription& g) { g.objects[1].parent = 5; },
         "bad game file: OBJT chunk: object 1 has parent 5, which is not an object"},
        {"instance object", [](vlpack::GameDescription& g) { g.rooms[0].instances[0].object = 7; },
         "bad game file: ROOM chunk: instance 0 of room 0 names object 7, which is not an object"},
        {"sprite", [&](vlpack::GameDescription& g) { g.objects[0].sprite = 0, g.extraChunks.push_back({"SPRT", noSprites}); },
         "bad game file: OBJT chunk: object 0 has sprite 0, which is not a sprite"},
        {"mask", [&](vlpack::GameDescription& g) { g.objects[1].mask = 3, g.extraChunks.push_back({"SPRT", noSprites}); },
         "bad game file: OBJT chunk: object 1 has mask 3, which is not a sprite"},
        {"sprite without SPRT", [](vlpack::GameDescription& g) { g.objects[0].sprite = 2147483647; },
         "bad game file: OBJT chunk: object 0 has sprite 2147483647, which is not a sprite"},
        {"mask without SPRT", [](vlpack::GameDescription& g) { g.objects[1].mask = 0; },
         "bad game file: OBJT chunk: object 1 has mask 0, which is not a sprite"},
        {"room order past the rooms",
         [](vlpack::GameDescription& g) {
             // Adds a second room without instances, so the message has to report two rooms and
             // entry 5 is still outside.
             g.rooms.push_back(g.rooms[0]);
             g.rooms[1].instances.clear();
             g.header.roomOrderGiven = true, g.header.roomOrder = {0, 5};
         },
         "bad game file: GEN8 chunk: room order entry 5 names no room (the game has 2)"},
        {"room order far past the rooms",
         [](vlpack::GameDescription& g) { g.header.roomOrderGiven = true, g.header.roomOrder = {100000000}; },
         "bad game file: GEN8 chunk: room order entry 100000000 names no room (the game has 1)"},
        {"room order negative",
         [](vlpack::GameDescription& g) { g.header.roomOrderGiven = true, g.header.roomOrder = {0, -1}; },
         "bad game file: GEN8 chunk: room order entry -1 names no room (the game has 1)"},
        {"window", [](vlpack::GameDescription& g) { g.header.windowWidth = 4294967295u; },
         "bad game file: GEN8 chunk: window size 4294967295 x 600 is out of range (1 to 16384)"},
        {"window height 0", [](vlpack::GameDescription& g) { g.header.windowHeight = 0; },
         "bad game file: GEN8 chunk: window size 800 x 0 is out of range (1 to 16384)"},
        {"second copy", [](vlpack::GameDescription& g) { g.extraChunks = {{"ZZZZ", {1, 2, 3, 4}}, {"ZZZZ", {5, 6, 7, 8}}}; },
         "bad game file: ZZZZ chunk: a second copy of the chunk at offset"},
    };
    for (const Case& c : cases) {
        vlpack::GameDescription game = SmallGame();
        c.edit(game);
        // The writer must throw here. If it returns instead, ADD_FAILURE records that, and the
        // case still goes on to test the reader.
        try {
            Pack(game);
            ADD_FAILURE() << c.name << ": packed";
        } catch (const std::invalid_argument& e) {
            // rfind with position 0 finds the text only at the very start, so this is a test for a
            // prefix.
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << c.name << ": " << e.what();
        }
        // Writes the same broken game without the writer's check, so that the reader has to find
        // the fault by itself.
        Pack(game, vlpack::PackCheck::Unchecked);
        EXPECT_FALSE(FirstPass()) << c.name;
        EXPECT_EQ(GameData_GetError().rfind(c.message, 0), 0u) << c.name << ": " << GameData_GetError();
        EXPECT_FALSE(BothPasses()) << c.name;
    }
    // A negative index is "none" wherever the format says so, not a reference.
    vlpack::GameDescription game = SmallGame();
    // Different negative values are used on purpose: -100, -5 and -1 all have to load as "none",
    // not just -1.
    game.objects[1].parent = -100;
    game.objects[0].sprite = -5;
    game.rooms[0].instances[0].object = -1;
    Pack(game);
    EXPECT_TRUE(BothPasses()) << GameData_GetError();
}

// A room instance's or tile's scale or rotation that is not a finite number is
// written as its neutral value, the value the reader takes for it.
TEST_F(ContainerTest, NonFiniteInstanceAndTileScalesAreWrittenAndReadAsNeutral)
{
    vlpack::GameDescription game = SmallGame();
    game.rooms[0].instances[0].scaleX = std::nanf("");
    game.rooms[0].instances[0].scaleY = -INFINITY;
    game.rooms[0].instances[0].rotation = std::nanf("");
    game.rooms[0].tiles.resize(1);
    game.rooms[0].tiles[0].scaleX = INFINITY;
    game.rooms[0].tiles[0].scaleY = std::nanf("");
    Pack(game);
    const uint32_t room = Word(ChunkData("ROOM") + 4);
    // Room word +48 leads to the instance list and +52 to the tile list. Each list begins with its
    // count, so the first record's offset is the word at +4.
    const uint32_t instance = Word(Word(room + 48) + 4);
    const uint32_t tile = Word(Word(room + 52) + 4);
    auto f32 = [&](uint32_t at) {
        float v;
        std::memcpy(&v, &image[at], 4);
        return v;
    };
    // Scales fall back to 1 and rotations to 0. The instance keeps them at +20, +24 and +32, the
    // tile its scales at +36 and +40.
    EXPECT_EQ(f32(instance + 20), 1.0f);
    EXPECT_EQ(f32(instance + 24), 1.0f);
    EXPECT_EQ(f32(instance + 32), 0.0f);
    EXPECT_EQ(f32(tile + 36), 1.0f);
    EXPECT_EQ(f32(tile + 40), 1.0f);
    // The reader takes the same values from a container that holds them anyway.
    const uint32_t nan = 0x7fc00000u;
    // The writer has already removed the bad values, so the bits of a quiet NaN are put straight
    // into the image to reach the reader's own handling.
    PutWord(instance + 20, nan), PutWord(instance + 32, nan), PutWord(tile + 40, nan);
    ASSERT_TRUE(BothPasses()) << GameData_GetError();
    const RoomDefinitionRecords& records = Room_Get(0)->definition;
    ASSERT_EQ(records.instances.size(), 1u);
    EXPECT_EQ(records.instances[0]->xscale, 1.0f);
    EXPECT_EQ(records.instances[0]->rotation, 0.0f);
    ASSERT_EQ(records.tiles.size(), 1u);
    EXPECT_EQ(records.tiles[0]->yscale, 1.0f);
}

TEST_F(ContainerTest, TexturePagesWithoutATxtrChunkAfterThemAreRefused)
{
    vlpack::GameDescription game = SmallGame();
    // The entries are what makes the absent chunk an error, and their number, 2, is part of the
    // expected message.
    game.texturePages.resize(2);
    Pack(game);
    const uint32_t txtr = ChunkData("TXTR");
    // Renames the chunk by overwriting its tag, 8 bytes before its data. Lengths and offsets stay
    // right, so only the absence of TXTR can be the cause.
    std::memcpy(&image[txtr - 8], "TXTX", 4);
    EXPECT_FALSE(FirstPass());
    EXPECT_EQ(GameData_GetError(), "bad game file: TXTR chunk: no TXTR chunk follows TPAG: its 2 texture page entries name no texture");
}

TEST_F(ContainerTest, CodeIndicesThatNameNoCodeAreRefused)
{
    struct Case {
        const char* name;
        uint32_t field; // offset in the room record (0x1000 + n: in the first instance record)
        std::string message;
    };
    for (const Case& c : {Case{"room", 32, "bad game file: ROOM chunk: room creation code 9999 names no code"},
                          Case{"instance", 0x1000 + 16, "bad game file: ROOM chunk: instance creation code 9999 names no code"},
                          Case{"pre-create", 0x1000 + 36, "bad game file: ROOM chunk: instance pre-create code 9999 names no code"},
                          Case{"negative", 32, "bad game file: ROOM chunk: room creation code -2 names no code"}}) {
        Pack(SmallGame());
        const uint32_t room = Word(ChunkData("ROOM") + 4);
        const uint32_t instance = Word(Word(room + 48) + 4);
        // Values from 0x1000 up select the instance record: 0x1000 + 16 becomes instance + 16,
        // while 32 stays an offset in the room record.
        const uint32_t at = c.field >= 0x1000 ? instance + (c.field - 0x1000) : room + c.field;
        // The value -2 shows that code indices are stricter than object or sprite references,
        // where different negative numbers mean "none".
        PutWord(at, std::string(c.name) == "negative" ? uint32_t(-2) : 9999u);
        // Code indices are checked in the second pass, unlike the object, sprite and room
        // references that the first pass refuses.
        EXPECT_TRUE(FirstPass()) << c.name;
        EXPECT_FALSE(BothPasses()) << c.name;
        EXPECT_EQ(GameData_GetError(), c.message) << c.name;
    }
}

// Follows the values from the description into the room table, without looking at the container's
// bytes in between.
TEST_F(ContainerTest, ScalesAndRotationsThatAreNoNumbersTakeTheirNeutralValues)
{
    vlpack::GameDescription game = SmallGame();
    game.rooms[0].instances[0].scaleX = std::numeric_limits<float>::quiet_NaN();
    game.rooms[0].instances[0].scaleY = -std::numeric_limits<float>::infinity();
    game.rooms[0].instances[0].rotation = std::numeric_limits<float>::quiet_NaN();
    vlpack::RoomTile tile;
    tile.scaleX = std::numeric_limits<float>::infinity();
    // A finite scale beside an infinite one shows that each field is replaced by itself and not
    // the tile's scales as a pair.
    tile.scaleY = 2.5f;
    game.rooms[0].tiles = {tile};
    Pack(game);
    ASSERT_TRUE(BothPasses()) << GameData_GetError();
    const RoomDefinitionRecords* records = &Room_Get(0)->definition;
    ASSERT_EQ(records->instances.size(), 1u);
    EXPECT_EQ(records->instances[0]->xscale, 1.0f);
    // Negative infinity also becomes 1; its sign is not kept.
    EXPECT_EQ(records->instances[0]->yscale, 1.0f);
    EXPECT_EQ(records->instances[0]->rotation, 0.0f);
    ASSERT_EQ(records->tiles.size(), 1u);
    EXPECT_EQ(records->tiles[0]->xscale, 1.0f);
    EXPECT_EQ(records->tiles[0]->yscale, 2.5f); // finite values are kept
}

} // namespace
