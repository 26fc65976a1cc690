// The CODE, VARI and FUNC readers of bytecode games: code entries in both
// layouts, variables and functions bound by name with their occurrence chains
// rewritten in place, the locals table, the old-format opcode conversion, and
// the refusals of damaged chunks.
#include <cstdint>
#include <cstring>
#include <iterator>
#include <sstream>

#include "ContainerFixture.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Load.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Script/Script_Main.h"
#include "Dump.h"

namespace {

using vlpack::CodeOccurrence;

// Instruction words whose operand word names a variable or a function (the
// readers look only at the operand words; the conversion of older games walks
// these by their operand bit and type).
constexpr uint32_t kPushVariable = 0xC005FFFFu; // push.v self.<variable>, 4-byte operand
constexpr uint32_t kCall = 0xD9020001u;         // call.i, one argument, 4-byte operand
constexpr uint32_t kExit = 0x9D0F0000u;
// Top bits of a variable reference (the variable's kind), kept by the rewrite.
constexpr uint32_t kReference = 0xA0000000u;

constexpr int kOlder = 14; // format versions below 15: older layout
constexpr int kNewer = 16;

void NoHandler(RValue&, CInstance*, CInstance*, int, RValue*) {}

vlpack::GameDescription BytecodeGame(int formatVersion)
{
    vlpack::GameDescription game;
    game.header.formatVersion = formatVersion;
    game.header.gameName = "Bytecode";
    return game;
}

// An entry of n push instructions whose operands carry the given top bits, then an exit.
vlpack::BytecodeEntry Pushes(const char* name, int n, uint32_t topBits = kReference)
{
    vlpack::BytecodeEntry entry;
    entry.name = name;
    for (int i = 0; i < n; ++i) entry.words.insert(entry.words.end(), {kPushVariable, topBits});
    entry.words.push_back(kExit);
    return entry;
}

// One code entry of two uses of the global "v" (vari) or of the function.
vlpack::GameDescription TwoUseGame(int formatVersion, bool vari, const char* function)
{
    vlpack::GameDescription game = BytecodeGame(formatVersion);
    game.bytecode.globalCount = 1;
    game.bytecode.entries = {Pushes("main", 2)};
    if (vari)
        game.bytecode.variables = {{"v", -5, 0, {{0, 0}, {0, 8}}}};
    else
        game.bytecode.functions = {{function, {{0, 0}, {0, 8}}}};
    return game;
}

class BytecodeTest : public ContainerTest {
public:
    void SetUp() override
    {
        ContainerTest::SetUp();
        Function_FreeTable();
        Variable_SetBuiltinLookup(nullptr, nullptr);
        Variable_InitTables(0, 0);
    }
    void TearDown() override
    {
        Function_FreeTable();
        Variable_SetBuiltinLookup(nullptr, nullptr);
        Variable_InitTables(0, 0);
        ContainerTest::TearDown();
    }

    // Packs a bytecode game: no link record.
    void PackBytecode(const vlpack::GameDescription& game)
    {
        Pack(game);
        GameLink_Set(nullptr);
        newer = game.header.formatVersion >= 15;
    }

    // Container offset of the first word of CODE entry i, by the entry layout:
    // the newer record {name, length, locals, arguments, offset relative to
    // that field, start offset}, the older {name, length, bytecode}.
    uint32_t Block(uint32_t i) const
    {
        uint32_t at = Word(ChunkData("CODE") + 4 + 4 * i);
        return newer ? at + 12 + Word(at + 12) : at + 8;
    }
    uint32_t Operand(const CodeOccurrence& o) const { return Block(uint32_t(o.entry)) + o.offset + 4; }

    bool newer = true;
};

// A variable rewritten in place: its top four bits kept, the id in the low 28.
uint32_t Rewritten(uint32_t old, int id) { return (old & 0xF0000000u) | (uint32_t(id) & 0x0FFFFFFFu); }

// ---- VARI ----

TEST_F(BytecodeTest, NewerVariablesAreDefinedByScopeAndIndex)
{
    struct Case {
        const char* name;
        int32_t scope, index;
        int id;
    };
    const Case cases[] = {
        {"score", -5, 2, VARIABLE_ID_USER + 2},                             // global
        {"hp", -1, 3, VARIABLE_ID_USER + 3},                                // instance
        {"arguments", -6, -6, VARIABLE_ID_USER + VARIABLE_INDEX_ARGUMENTS}, // the arguments instance variable
        {"score", -6, -6, VARIABLE_ID_USER + 2},                            // looked up: the global
        {"hp", -6, -6, VARIABLE_ID_USER + 3},                               // looked up: the instance variable
        {"i", -7, 1, VARIABLE_ID_USER + 1},                                 // local: recorded nowhere
    };
    vlpack::GameDescription game = BytecodeGame(kNewer);
    game.bytecode.globalCount = 4;
    game.bytecode.instanceCount = 5;
    game.bytecode.localCount = 1;
    game.bytecode.entries = {Pushes("main", int(std::size(cases)))};
    for (size_t i = 0; i < std::size(cases); ++i)
        game.bytecode.variables.push_back({cases[i].name, cases[i].scope, cases[i].index, {{0, uint32_t(8 * i)}}});
    PackBytecode(game);
    ASSERT_TRUE(FirstPass()) << GameData_GetError();
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(Word(Operand({0, uint32_t(8 * i)})), Rewritten(kReference, cases[i].id)) << cases[i].name;
    EXPECT_EQ(Variable_FindGlobal("score"), 2);
    EXPECT_EQ(Variable_FindInstance("hp"), 3);
    EXPECT_EQ(Variable_FindInstance("arguments"), VARIABLE_INDEX_ARGUMENTS);
    EXPECT_EQ(Variable_FindGlobal("i"), -1);
    EXPECT_EQ(Variable_FindInstance("i"), -1);
    EXPECT_NE(silent.text.find("got 4 global variables\ngot 5 instance variables\ngot 1 local variables\n"),
              std::string::npos)
        << silent.text;
}

TEST_F(BytecodeTest, AnInstanceCountOfZeroIsTakenAsTwo)
{
    vlpack::GameDescription game = BytecodeGame(kNewer);
    game.bytecode.entries = {Pushes("main", 2)};
    game.bytecode.variables = {{"a", -1, 1, {{0, 0}}}, {"b", -1, 2, {{0, 8}}}};
    PackBytecode(game);
    ASSERT_TRUE(FirstPass()) << GameData_GetError();
    EXPECT_NE(silent.text.find("got 2 instance variables\n"), std::string::npos) << silent.text;
    EXPECT_STREQ(Variable_InstanceName(1), "a");
    EXPECT_EQ(Variable_InstanceName(2), nullptr); // outside the table of two
    EXPECT_EQ(Variable_FindInstance("b"), 2);
    EXPECT_EQ(Word(Operand({0, 8})), Rewritten(kReference, VARIABLE_ID_USER + 2));
}

TEST_F(BytecodeTest, AVariableThatCannotBeFoundIsFatalUnlessTheGameWasRelaunchedWithAnExitGame)
{
    static int ended;
    for (bool relaunched : {false, true}) {
        SCOPED_TRACE(relaunched ? "relaunched" : "first launch");
        ended = 0;
        g_GameDataSettings.launchedByExitGame = relaunched;
        g_GameDataHooks.requestEndGame = [] { ++ended; };
        vlpack::GameDescription game = BytecodeGame(kNewer);
        game.bytecode.globalCount = 1;
        game.bytecode.entries = {Pushes("main", 1)};
        game.bytecode.variables = {{"nowhere", -6, -6, {{0, 0}}}};
        PackBytecode(game);
        if (!relaunched) {
            EXPECT_FALSE(FirstPass());
            EXPECT_EQ(GameData_GetError(), "Error on load\nUnable to find variable nowhere\n");
            EXPECT_EQ(ended, 0);
        } else {
            EXPECT_TRUE(FirstPass()) << GameData_GetError();
            EXPECT_EQ(ended, 1);
            EXPECT_EQ(Word(Operand({0, 0})), Rewritten(kReference, -1));
        }
    }
}

TEST_F(BytecodeTest, OlderVariablesAreLookedUpByName)
{
    Variable_SetBuiltinLookup([](const char* name) { return std::strcmp(name, "x") == 0 ? 7 : -1; },
                              [](int) -> const char* { return nullptr; });
    vlpack::GameDescription game = BytecodeGame(kOlder);
    game.bytecode.entries = {Pushes("main", 3)};
    game.bytecode.variables = {{"speed", 0, 0, {{0, 0}}}, {"x", 0, 0, {{0, 8}}}, {"dir", 0, 0, {{0, 16}}}};
    PackBytecode(game);
    ASSERT_TRUE(FirstPass()) << GameData_GetError();
    EXPECT_EQ(Word(Operand({0, 0})), Rewritten(kReference, VARIABLE_ID_USER + 0));
    EXPECT_EQ(Word(Operand({0, 8})), Rewritten(kReference, 7)); // a built-in variable
    EXPECT_EQ(Word(Operand({0, 16})), Rewritten(kReference, VARIABLE_ID_USER + 1));
    EXPECT_EQ(Variable_FlatCount(), 2);
    EXPECT_STREQ(Variable_GetName("main", -1, VARIABLE_ID_USER + 1), "dir");
}

// A chain that runs forward into another entry and back, in both layouts;
// every occurrence keeps its own top bits, and a push outside the chain is
// left alone.
TEST_F(BytecodeTest, ChainsAreFollowedByTheDistancesInTheOldWords)
{
    for (int version : {kOlder, kNewer}) {
        SCOPED_TRACE(version);
        Variable_InitTables(0, 0);
        vlpack::GameDescription game = BytecodeGame(version);
        game.bytecode.globalCount = 1;
        vlpack::BytecodeEntry first = Pushes("first", 3);
        first.words[3] = 0x40000000u;
        vlpack::BytecodeEntry second = Pushes("second", 1, 0x20000000u);
        game.bytecode.entries = {first, second};
        const std::vector<CodeOccurrence> chain = {{0, 8}, {1, 0}, {0, 0}};
        game.bytecode.variables = {{"v", -5, 0, chain}};
        PackBytecode(game);
        std::vector<uint8_t> before = image;
        ASSERT_TRUE(FirstPass()) << GameData_GetError();
        const int id = VARIABLE_ID_USER; // global 0, or the first name of the flat table
        for (const CodeOccurrence& o : chain) {
            uint32_t old;
            std::memcpy(&old, &before[Operand(o)], 4);
            EXPECT_EQ(Word(Operand(o)), Rewritten(old, id)) << o.entry << ":" << o.offset;
        }
        EXPECT_EQ(Word(Operand({0, 16})), kReference); // not in the chain
        // Nothing but the three operand words changed.
        size_t changed = 0;
        for (size_t i = 0; i < image.size(); ++i) changed += image[i] != before[i];
        EXPECT_LE(changed, 3u * 4u);
        Game_FreeTables();
    }
}

// Bit 28 of the old word is the top of the distance in the older layout (29
// bits) and one of the kept bits in the newer (28 bits).
TEST_F(BytecodeTest, BitTwentyEightIsPartOfTheDistanceOnlyInTheOlderLayout)
{
    for (int version : {kOlder, kNewer}) {
        SCOPED_TRACE(version);
        Variable_InitTables(0, 0);
        PackBytecode(TwoUseGame(version, true, nullptr));
        uint32_t firstOperand = Operand({0, 0});
        ASSERT_EQ(Word(firstOperand), kReference | 8u); // distance 8 to the next push
        PutWord(firstOperand, Word(firstOperand) | 0x10000000u);
        uint32_t second = Word(Operand({0, 8}));
        if (version == kNewer) {
            ASSERT_TRUE(FirstPass()) << GameData_GetError();
            EXPECT_EQ(Word(firstOperand), Rewritten(0xB0000000u, VARIABLE_ID_USER));
            EXPECT_EQ(Word(Operand({0, 8})), Rewritten(kReference, VARIABLE_ID_USER));
        } else {
            // 0x10000008 as 29 bits is a distance of -0x0FFFFFF8: before the container.
            EXPECT_FALSE(FirstPass());
            EXPECT_EQ(GameData_GetError().rfind("bad game file: VARI chunk: ", 0), 0u) << GameData_GetError();
            EXPECT_EQ(Word(Operand({0, 8})), second);
        }
        Game_FreeTables();
    }
}

TEST_F(BytecodeTest, VariableCountsOutOfRangeAreRefused)
{
    struct Case {
        int32_t globals, instances;
    };
    for (Case c : {Case{-1, 5}, Case{5, -3}, Case{1 << 21, 5}, Case{5, 1 << 21}, Case{INT32_MIN, INT32_MIN}}) {
        SCOPED_TRACE(testing::Message() << c.globals << " " << c.instances);
        vlpack::GameDescription game = BytecodeGame(kNewer);
        game.bytecode.globalCount = c.globals;
        game.bytecode.instanceCount = c.instances;
        game.bytecode.entries = {Pushes("main", 1)};
        PackBytecode(game);
        EXPECT_FALSE(FirstPass());
        EXPECT_EQ(GameData_GetError().rfind("bad game file: VARI chunk: ", 0), 0u) << GameData_GetError();
    }
}

// An index whose id (index + 100000) does not fit in 32 bits is a damaged entry.
TEST_F(BytecodeTest, AnIndexWhoseIdOverflowsIsRefused)
{
    for (int32_t scope : {-5, -1, -7}) {
        SCOPED_TRACE(scope);
        vlpack::GameDescription game = BytecodeGame(kNewer);
        game.bytecode.globalCount = 1;
        game.bytecode.entries = {Pushes("main", 1)};
        game.bytecode.variables = {{"big", scope, INT32_MAX - VARIABLE_ID_USER + 1, {{0, 0}}}};
        PackBytecode(game);
        std::vector<uint8_t> before = image;
        EXPECT_FALSE(FirstPass());
        EXPECT_EQ(GameData_GetError().rfind("bad game file: VARI chunk: ", 0), 0u) << GameData_GetError();
        EXPECT_EQ(image, before);
    }
}

// ---- occurrence chains leaving the code ----

TEST_F(BytecodeTest, AChainLeavingTheCodeIsRefusedAndNothingOutsideIsWritten)
{
    enum Target { Header, Strings, PastTheEnd };
    struct Case {
        const char* chunk; // VARI or FUNC
        int version;
        Target target;
    };
    const Case cases[] = {{"VARI", kNewer, Header}, {"VARI", kOlder, Header},  {"VARI", kNewer, Strings},
                          {"VARI", kOlder, PastTheEnd}, {"FUNC", kNewer, Header}, {"FUNC", kOlder, Strings},
                          {"FUNC", kNewer, PastTheEnd}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.chunk << " " << c.version << " " << int(c.target));
        Function_FreeTable();
        Function_Add("show_debug_message", NoHandler, 1, 0);
        Variable_InitTables(0, 0);
        bool vari = std::strcmp(c.chunk, "VARI") == 0;
        PackBytecode(TwoUseGame(c.version, vari, "show_debug_message"));
        // The first occurrence points its successor at the target instead.
        uint32_t from = Block(0);
        uint32_t target = c.target == Header ? ChunkData("GEN8") + 8
                        : c.target == Strings ? ChunkData("STRG") + 8
                                              : uint32_t(image.size()) + 64;
        uint32_t distance = target - from;
        uint32_t old = Word(from + 4);
        uint32_t kept = !vari ? 0 : c.version == kNewer ? 0xF0000000u : 0xE0000000u;
        PutWord(from + 4, (old & kept) | (distance & ~kept));
        std::vector<uint8_t> before = image;
        bool loaded = vari ? FirstPass() : FirstPass() && SecondPass();
        EXPECT_FALSE(loaded);
        EXPECT_EQ(GameData_GetError().rfind(std::string("bad game file: ") + c.chunk + " chunk: ", 0), 0u)
            << GameData_GetError();
        if (target + 8 <= image.size()) {
            EXPECT_EQ(std::memcmp(&image[target], &before[target], 8), 0);
        }
        EXPECT_EQ(std::memcmp(image.data(), before.data(), from), 0); // nothing before the code changed
        Game_FreeTables();
    }
}

// A use count beyond what the code can hold is refused at once, before the
// walk: a chain looping on one instruction would otherwise be walked up to
// 2^32 times.
TEST_F(BytecodeTest, AChainLongerThanTheCodeIsRefused)
{
    for (bool vari : {true, false}) {
        SCOPED_TRACE(vari ? "VARI" : "FUNC");
        Function_FreeTable();
        Function_Add("show_debug_message", NoHandler, 1, 0);
        Variable_InitTables(0, 0);
        PackBytecode(TwoUseGame(kNewer, vari, "show_debug_message"));
        // The count word of the one record: VARI after its three counts and
        // {name, scope, index}, FUNC after its count and the name.
        uint32_t countAt = vari ? ChunkData("VARI") + 12 + 12 : ChunkData("FUNC") + 4 + 4;
        ASSERT_EQ(Word(countAt), 2u);
        // The first use points back at itself: only the count could end the walk.
        uint32_t from = Block(0);
        PutWord(from + 4, Word(from + 4) & (vari ? 0xF0000000u : 0));
        PutWord(countAt, 0xFFFFFFFFu);
        std::vector<uint8_t> before = image;
        bool loaded = vari ? FirstPass() : FirstPass() && SecondPass();
        EXPECT_FALSE(loaded);
        EXPECT_NE(GameData_GetError().find("longer than the code"), std::string::npos) << GameData_GetError();
        EXPECT_EQ(image, before);
        Game_FreeTables();
    }
}

// A chain that comes back to an instruction it (or another chain of the same
// chunk) patched is refused however short it is: walking chains that stay in
// place would make loading quadratic in the code's size.
TEST_F(BytecodeTest, AChainThatRevisitsAnInstructionIsRefused)
{
    for (bool vari : {true, false}) {
        SCOPED_TRACE(vari ? "VARI" : "FUNC");
        Function_FreeTable();
        Function_Add("show_debug_message", NoHandler, 1, 0);
        Variable_InitTables(0, 0);
        vlpack::GameDescription game = TwoUseGame(kNewer, vari, "show_debug_message");
        game.bytecode.entries = {Pushes("main", 4)};
        PackBytecode(game);
        uint32_t countAt = vari ? ChunkData("VARI") + 12 + 12 : ChunkData("FUNC") + 4 + 4;
        // Two uses, the second staying in place; a count of three walks it twice.
        PutWord(countAt, 3);
        bool loaded = vari ? FirstPass() : FirstPass() && SecondPass();
        EXPECT_FALSE(loaded);
        EXPECT_NE(GameData_GetError().find("is reached a second time"), std::string::npos) << GameData_GetError();
        Game_FreeTables();
    }
    // Two variables whose chains share an instruction.
    Variable_InitTables(0, 0);
    vlpack::GameDescription game = BytecodeGame(kNewer);
    game.bytecode.globalCount = 2;
    game.bytecode.entries = {Pushes("main", 3)};
    game.bytecode.variables = {{"v", -5, 0, {{0, 0}, {0, 8}}}, {"w", -5, 1, {{0, 16}}}};
    PackBytecode(game);
    ASSERT_TRUE(FirstPass()) << GameData_GetError();
    Game_FreeTables();
    PackBytecode(game);
    PutWord(ChunkData("VARI") + 12 + 20 + 16, Block(0) + 8); // w's first use is v's second
    EXPECT_FALSE(FirstPass());
    EXPECT_NE(GameData_GetError().find("is reached a second time"), std::string::npos) << GameData_GetError();
}

// The old-format conversion rewrites opcodes in place: an entry whose
// bytecode lies outside the CODE chunk, and a name kept by another reader
// that lies in the code, are refused, so no rewrite changes what another
// reader holds.
TEST_F(BytecodeTest, OlderCodeRewritesTouchNothingAnotherReaderKeeps)
{
    // Its third word is the text "AAAA": the second word is a length of 4
    // before it and the fourth a zero byte after it. The conversion rewrites
    // its last byte (slot 1 with an operand: 0x41 -> 0x45).
    vlpack::GameDescription game = BytecodeGame(kOlder);
    game.bytecode.entries = {{"main", {kExit, 4, 0x41414141u, 0}}};
    vlpack::Object object;
    object.name = "obj_named";
    game.objects = {object};
    PackBytecode(game);
    ASSERT_TRUE(BothPasses()) << GameData_GetError();
    Game_FreeTables();

    // The object's name becomes that text.
    PackBytecode(game);
    PutWord(Word(ChunkData("OBJT") + 4), Block(0) + 8);
    EXPECT_FALSE(BothPasses());
    EXPECT_NE(GameData_GetError().find("lies in the code, which loading rewrites"), std::string::npos)
        << GameData_GetError();
    Game_FreeTables();

    // An entry whose bytecode runs past the CODE chunk into the next one.
    PackBytecode(game);
    const uint32_t entry = Word(ChunkData("CODE") + 4);
    PutWord(entry + 4, uint32_t(image.size()) - (entry + 8));
    const std::vector<uint8_t> before = image;
    EXPECT_FALSE(BothPasses());
    EXPECT_NE(GameData_GetError().find("has bytecode outside the code"), std::string::npos) << GameData_GetError();
    EXPECT_EQ(image, before) << "nothing was rewritten";
}

// A chain may run onto a CODE entry's own record (inside the chunk, outside
// any bytecode) and rewrite its length; the entry must then be refused while
// the container is read, not when a code record reads it later.
TEST_F(BytecodeTest, AChainThatRewritesACodeRecordIsRefused)
{
    for (bool vari : {true, false}) {
        SCOPED_TRACE(vari ? "VARI" : "FUNC");
        Function_FreeTable();
        Variable_InitTables(0, 0);
        vlpack::GameDescription game = TwoUseGame(vari ? kNewer : kOlder, vari, "init");
        game.scripts = {{"init"}};
        PackBytecode(game);
        // The successor of the first occurrence becomes the entry's record,
        // whose length word is then the operand that gets the id.
        uint32_t from = Block(0);
        uint32_t record = Word(ChunkData("CODE") + 4);
        PutWord(from + 4, (Word(from + 4) & (vari ? 0xF0000000u : 0)) | ((record - from) & (vari ? 0x0FFFFFFFu : ~0u)));
        bool loaded = vari ? FirstPass() : FirstPass() && SecondPass();
        EXPECT_FALSE(loaded);
        EXPECT_EQ(GameData_GetError().rfind("bad game file: ", 0), 0u) << GameData_GetError();
        Game_FreeTables();
    }
}

// ---- FUNC ----

TEST_F(BytecodeTest, FunctionOccurrencesGetTheFunctionsId)
{
    for (int version : {kOlder, kNewer}) {
        SCOPED_TRACE(version);
        Function_FreeTable();
        Function_Add("abs", NoHandler, 1, 0);
        Function_Add("show_debug_message", NoHandler, 1, 0);
        Function_Add("instance_create", NoHandler, 3, 0);
        vlpack::GameDescription game = BytecodeGame(version);
        game.scripts = {{"init"}};
        vlpack::BytecodeEntry entry;
        entry.name = "main";
        // The older layout's call opcode (slot 26) becomes the current one (slot 25) when converted.
        const uint32_t call = version < 15 ? kCall + 0x01000000u : kCall;
        for (int i = 0; i < 4; ++i) entry.words.insert(entry.words.end(), {call, 0});
        entry.words.push_back(kExit);
        game.bytecode.entries = {entry};
        const std::vector<CodeOccurrence> debug = {{0, 24}, {0, 0}}; // a backward chain
        game.bytecode.functions = {{"instance_create", {{0, 8}}}, {"show_debug_message", debug}, {"init", {{0, 16}}}};
        PackBytecode(game);
        ASSERT_EQ(int32_t(Word(Operand({0, 24}))), -24); // the distance to the next occurrence
        ASSERT_TRUE(BothPasses()) << GameData_GetError();
        EXPECT_EQ(Word(Operand({0, 0})), 1u);
        EXPECT_EQ(Word(Operand({0, 24})), 1u);
        EXPECT_EQ(Word(Operand({0, 8})), 2u);
        EXPECT_EQ(Word(Operand({0, 16})), uint32_t(FUNCTION_ID_SCRIPT + 0));
        Game_FreeTables();
    }
}

TEST_F(BytecodeTest, AnUnknownFunctionIsFatal)
{
    for (int version : {kOlder, kNewer}) {
        SCOPED_TRACE(version);
        vlpack::GameDescription game = BytecodeGame(version);
        game.bytecode.entries = {Pushes("main", 1)};
        game.bytecode.functions = {{"nope", {{0, 0}}}};
        PackBytecode(game);
        ASSERT_TRUE(FirstPass()) << GameData_GetError();
        EXPECT_FALSE(SecondPass());
        EXPECT_EQ(GameData_GetError(), "Error on load\nUnable to find function nope\n");
        Game_FreeTables();
    }
}

TEST_F(BytecodeTest, TheLocalsTableFollowsTheFunctionList)
{
    Function_Add("show_debug_message", NoHandler, 1, 0);
    vlpack::GameDescription game = BytecodeGame(kNewer);
    game.bytecode.entries = {Pushes("main", 1)};
    game.bytecode.functions = {{"show_debug_message", {{0, 0}}}};
    game.bytecode.locals = {{"main", {"i", "j"}}, {"other", {"k"}}};
    PackBytecode(game);
    ASSERT_TRUE(BothPasses()) << GameData_GetError();
    EXPECT_STREQ(Variable_GetName("main", -7, VARIABLE_ID_USER + 1), "j");
    EXPECT_STREQ(Variable_GetName("other", -7, VARIABLE_ID_USER + 0), "k");
    EXPECT_STREQ(Variable_GetName("main", -7, VARIABLE_ID_USER + 2), "<unknown variable>");
    EXPECT_STREQ(Variable_GetName("absent", -7, VARIABLE_ID_USER + 0), "<unknown variable>");
}

// ---- CODE ----

TEST_F(BytecodeTest, CodeEntryFieldsInBothLayouts)
{
    for (int version : {kOlder, kNewer}) {
        SCOPED_TRACE(version);
        vlpack::GameDescription game = BytecodeGame(version);
        vlpack::BytecodeEntry main = {"main", {kPushVariable, 0x11111111u, kExit}, 2, 0x2003, 8};
        vlpack::BytecodeEntry second = {"second", {kExit, kExit}, 0, 1, 0};
        game.bytecode.entries = {main, second};
        PackBytecode(game);
        std::vector<uint8_t> packed = image;
        ASSERT_TRUE(FirstPass()) << GameData_GetError();
        CodeEntry entry;
        ASSERT_TRUE(Code_ReadEntry(0, &entry));
        EXPECT_STREQ(entry.name, "main");
        EXPECT_EQ(entry.length, 12u);
        EXPECT_EQ(entry.code, image.data() + Block(0));
        EXPECT_EQ(std::memcmp(entry.code, main.words.data(), 12), 0);
        EXPECT_EQ(entry.localsCount, newer ? 2 : 0);
        EXPECT_EQ(entry.argumentWord, newer ? 0x2003 : 0);
        EXPECT_EQ(entry.startOffset, newer ? 8 : 0);
        ASSERT_TRUE(Code_ReadEntry(1, &entry));
        EXPECT_STREQ(entry.name, "second");
        EXPECT_EQ(std::memcmp(entry.code, second.words.data(), 8), 0);
        EXPECT_FALSE(Code_ReadEntry(2, &entry));
        EXPECT_FALSE(Code_ReadEntry(-1, &entry));
        {
            CCode code(0, false);
            ASSERT_NE(code.bytecode, nullptr);
            EXPECT_EQ(code.bytecode->size, 12);
            EXPECT_EQ(code.startOffset, newer ? 8 : 0);
            EXPECT_EQ(code.localsCount, newer ? 2 : 0);
            EXPECT_EQ(code.argumentCount, newer ? 3 : 0); // the low 13 bits of the argument word
            EXPECT_EQ(code.argumentFlags, newer ? 1 : 0); // its top 3 bits
        }
        // The newer layout is already current: the second pass converts nothing.
        if (newer) {
            ASSERT_TRUE(SecondPass()) << GameData_GetError();
            EXPECT_EQ(image, packed);
        }
        Game_FreeTables();
    }
}

TEST_F(BytecodeTest, AnEntryWhoseCodeOrStartLiesOutsideItsBytecodeIsRefused)
{
    enum Damage { StartPastTheEnd, NegativeStart, CodePastTheFile, CodeBeforeTheFile };
    for (Damage damage : {StartPastTheEnd, NegativeStart, CodePastTheFile, CodeBeforeTheFile}) {
        SCOPED_TRACE(int(damage));
        vlpack::GameDescription game = BytecodeGame(kNewer);
        game.bytecode.entries = {Pushes("main", 1)}; // 12 bytes
        PackBytecode(game);
        uint32_t at = Word(ChunkData("CODE") + 4);
        switch (damage) {
        case StartPastTheEnd: PutWord(at + 16, 16); break;
        case NegativeStart: PutWord(at + 16, uint32_t(-4)); break;
        case CodePastTheFile: PutWord(at + 12, uint32_t(image.size()) - (at + 12)); break;
        case CodeBeforeTheFile: PutWord(at + 12, uint32_t(-int32_t(at + 16))); break;
        }
        EXPECT_FALSE(FirstPass());
        EXPECT_EQ(GameData_GetError().rfind("bad game file: CODE chunk: ", 0), 0u) << GameData_GetError();
    }
}

// Old-format instructions against the opcode table; the operand bytes (by the
// type in bits 16 to 19 when bit 0x40 of the opcode byte is set) are skipped.
TEST_F(BytecodeTest, OlderOpcodesAreConvertedWordForWord)
{
    struct Instruction {
        uint32_t old, converted;
    };
    const Instruction words[] = {
        {0xC0000000u, 0xC0000000u}, // slot 0 -> 0 with a double operand (type 0): 8 bytes follow
        {0x11000000u, 0x11000000u}, //   operand, not an instruction
        {0x17000000u, 0x17000000u}, //   operand, not an instruction
        {0x11220000u, 0x15220100u}, // 17 -> 21 (comparison) with kind 1 in bits 8 to 15
        {0x16000000u, 0x15000600u}, // 22 -> 21 with kind 6
        {0x17000000u, 0x16000000u}, // 23 -> 22
        {0x41020000u, 0x45020000u}, // slot 1 -> 5 with top bits 0x40 kept, int32 operand (type 2)
        {0x16000000u, 0x16000000u}, //   operand
        {0xC0030000u, 0xC0030000u}, // int64 operand (type 3): 8 bytes
        {0x16000000u, 0x16000000u}, //   operand
        {0x17000000u, 0x17000000u}, //   operand
        {0x5F0F0000u, 0x5F0F0000u}, // slot 31 -> 31, operand bit but type 15: no operand
        {0x17000000u, 0x16000000u}, // so this is an instruction again
        {0xDA020001u, 0xD9020001u}, // slot 26 -> 25 (call), int32 operand
        {0x17000000u, 0x17000000u}, //   operand
        {0x9Du << 24, 0x9Cu << 24}, // slot 29 -> 28
        {0x08000000u, 0x0C000000u}, // slot 8 -> 12
    };
    vlpack::GameDescription game = BytecodeGame(kOlder);
    vlpack::BytecodeEntry entry;
    entry.name = "main";
    for (const Instruction& w : words) entry.words.push_back(w.old);
    game.bytecode.entries = {entry};
    PackBytecode(game);
    ASSERT_TRUE(BothPasses()) << GameData_GetError();
    for (size_t i = 0; i < std::size(words); ++i)
        EXPECT_EQ(Word(Block(0) + 4 * uint32_t(i)), words[i].converted) << "word " << i;
}

TEST_F(BytecodeTest, AnOlderEntryEndingInsideAnOperandIsRefused)
{
    vlpack::GameDescription game = BytecodeGame(kOlder);
    game.bytecode.entries = {{"main", {kExit, 0xC0000000u, 0}}}; // a double operand needs 8 bytes
    PackBytecode(game);
    ASSERT_TRUE(FirstPass()) << GameData_GetError();
    EXPECT_FALSE(SecondPass());
    EXPECT_EQ(GameData_GetError().rfind("bad game file: CODE chunk: ", 0), 0u) << GameData_GetError();
}

// ---- Running a script's bytecode ----

// A failing run of a script leaves "ERROR" as its result and the pending error
// text names the script.
TEST_F(BytecodeTest, AFailingScriptRunGivesErrorAndNamesTheScript)
{
    vlpack::GameDescription game = BytecodeGame(kNewer);
    game.scripts = {{"init"}};
    game.bytecode.entries = {Pushes("vls_Script_init", 1)};
    PackBytecode(game);
    ASSERT_TRUE(BothPasses()) << GameData_GetError();
    ASSERT_TRUE(Script_Prepare());
    Code_SetInterpreter([](CCode*, CInstance*, CInstance*, RValue*) {
        RuntimeError_SetRunErrorText("unknown variable");
        return false;
    });
    RValue result;
    RValue_SetReal(&result, 1);
    const bool ran = Script_Perform(0, nullptr, nullptr, 0, &result, nullptr);
    Code_SetInterpreter(nullptr);
    EXPECT_FALSE(ran);
    ASSERT_EQ(RValue_Kind(&result), KIND_STRING);
    EXPECT_STREQ(RValue_GetStringText(&result), "ERROR");
    EXPECT_STREQ(RuntimeError_RunErrorText(), "In script init:\nunknown variable");
    RValue_Free(&result);
    RuntimeError_SetRunErrorText("");
}

// ---- The dump tool ----

TEST_F(BytecodeTest, DumpPrintsTheBytecodeRecordsInBothLayouts)
{
    for (int version : {kOlder, kNewer}) {
        SCOPED_TRACE(version);
        vlpack::GameDescription game = BytecodeGame(version);
        game.scripts = {{"init"}};
        game.bytecode.globalCount = 1;
        game.bytecode.instanceCount = 2;
        vlpack::BytecodeEntry entry = Pushes("vls_Script_init", 2);
        entry.localsCount = 1;
        entry.argumentWord = 0x2003;
        game.bytecode.entries = {entry};
        game.bytecode.variables = {{"speed", -1, 7, {{0, 0}, {0, 8}}}};
        game.bytecode.functions = {{"init", {{0, 8}}}};
        game.bytecode.locals = {{"vls_Script_init", {"arguments", "tmp"}}};
        PackBytecode(game);
        std::ostringstream out;
        ASSERT_TRUE(vldump::Dump(image, out));
        const std::string text = out.str();
        const std::string uses = std::to_string(Block(0));
        std::vector<std::string> expected = {"[0] \"vls_Script_init\" 20 bytes", "\"speed\"",
                                             ", 2 uses from " + uses, "\"init\", 1 uses from " + std::to_string(Block(0) + 8)};
        if (version == kNewer) {
            expected.insert(expected.end(),
                            {"20 bytes at " + std::to_string(Block(0)) + ", locals 1, argument word 0x2003, start 0",
                             "globals 1, instance variables 2, locals 0", "\"speed\" scope -1 index 7",
                             "\"vls_Script_init\": \"arguments\" \"tmp\""});
        }
        for (const std::string& line : expected)
            EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
}

} // namespace
