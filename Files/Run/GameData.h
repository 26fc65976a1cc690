#pragma once
// The game data container: the header's values, the tables the first pass
// keeps, the strings and checked records of the container being read, the
// load budget and the debug-information file. Its two passes are
// Files/Run/Run_Passes.h.
//
// Start-up hands the container over as one writable block (readers rewrite
// records in place, so an embedded container is copied first). Records and
// strings are then used where they lie until the block is released.
//
// GameData the header's values, the strings and the load budget, Run_Passes the two passes,
// GameLink link record, GameLinkNames.h the compiled functions' names shared with the writer.
#include <cstdint>
#include <functional>
#include <string>

#include "Files/Base/LoadBudget.h"
#include "Files/Run/GameChunk.h"

// Values of the header chunk (GEN8) that the rest of the runner reads.
struct GameHeader {
    const uint8_t* header = nullptr; // the GEN8 data in the container
    bool read = false;               // the second pass has read the header
    bool debuggerDisabled = false;
    int formatVersion = 0;
    int runnerVersion = 800;   // 800 for GEN8, 700 for GEN7 and GENL
    uint32_t majorVersion = 0; // 2 or more: new-format game
    bool newFormat = false;
    bool newBytecode = false; // format version 15 and above
    std::string configName;
    std::string gameName;
    std::string displayName;
    std::string fileName;
    uint32_t gameId = 0;
    uint32_t identifier[4] = {};
    uint32_t lastInstanceId = 0;
    uint32_t lastTileId = 0;
    uint32_t defaultWidth = 0;
    uint32_t defaultHeight = 0;
    uint32_t windowWidth = 0;
    uint32_t windowHeight = 0;
    uint32_t infoFlags = 0;
    bool objectMode = false;     // info flag bit 15
    bool noExternalDlls = false; // info flag bit 12, or relaunched with an exit game
    uint64_t value104 = 0;
    uint64_t featureBits = ~uint64_t(0);
    uint32_t steamAppId = 0;
    uint32_t word124 = 0;
    uint32_t checksum = 0;
    uint64_t digest[2] = {};
    uint32_t buildTime = 0;
    uint32_t word96 = 0;
    double frameRate = 0.0; // new-format games of format version 14 and above
    // The statistics block behind the frame rate (same games): its switch word
    // and the game identifier; words the chunk does not hold read as 0.
    bool statisticsBlock = false;
    uint32_t statisticsSwitch = 0;
    uint8_t statisticsId[16] = {};
    uint32_t version[4] = {}; // major, minor, release, build
};
extern GameHeader g_GameHeader;

// What the first pass remembers of CODE, STRG, VARI and the second of GLOB.
struct GameDataTables {
    bool codeChunkPresent = false; // CODE has entries (a bytecode game)
    uint32_t codeCount = 0;        // CODE entries, or the link record's function count
    GameChunk codeChunk;           // the CODE chunk (entries checked by the first pass)
    GameDataList codeList;
    int32_t localCount = 0;        // VARI: local variables of every code body (newer layout)
    uint32_t stringCount = 0;
    const uint8_t* stringList = nullptr;
    const uint8_t* variData = nullptr;
    uint32_t variWords = 0;
    uint32_t globalInitCount = 0;
    const uint8_t* globalInitList = nullptr; // GLOB code ids (unaligned words)
    uint8_t* texturePages = nullptr;         // the TPAG chunk data (its list)
};
extern GameDataTables g_GameData;

// Settings from the command line and start-up that the passes read.
struct GameDataSettings {
    bool inAWindow = false;         // "-inawindow": the start-in-full-screen flag is cleared
    bool launchedByExitGame = false; // relaunched by a game change that names an exit game
};
extern GameDataSettings g_GameDataSettings;

// Steps of other subsystems that the passes run at fixed points; a null hook
// is passed over.
struct GameDataHooks {
    void (*registerBuiltins)() = nullptr;    // InitVLSFunctions, last act of the header chunk
    void (*registerObjectLayer)() = nullptr; // object mode: standard objects, after GEN8
    void (*resetCameras)() = nullptr;        // new-format games: free cameras, make the default one
    void (*createGlobalObject)() = nullptr;  // number the collector generations, make the global object
    void (*setupObjectMode)() = nullptr;     // object mode: the object layer's run-time state after the walk
    void (*requestEndGame)() = nullptr;      // a relaunch with an exit game ends instead of exiting on a bad name
};
extern GameDataHooks g_GameDataHooks;

// The message of the last refusal ("bad game file: ..." or a binding error);
// empty when none. The passes (Files/Run/Run_Passes.h) set it.
const std::string& GameData_GetError();
void GameData_SetError(const std::string& text);
// Holds the container block for a pass (null: none): GameData_Contains and
// GameData_String read it, and the pass's load budget is made for its size.
void GameData_Begin(uint8_t* container, uint32_t size);
// Checks the FORM frame: at least the 8 header bytes, the tag "FORM" and a
// length word equal to the size less those 8 bytes.
void GameData_CheckForm(const uint8_t* container, uint32_t size);

// True when the address lies in the container block being read.
bool GameData_Contains(const void* address);
// Forgets the container block (before it is freed).
void GameData_Forget();
// Charges count records of each bytes, which a reader is about to allocate,
// to the pass's load budget (Files/Base/LoadBudget.h): records that several
// list entries share are loaded once per entry, so a small container could
// otherwise claim any amount of memory and time. Refuses the container
// ("bad game file: <chunk> ...") when the budget is spent.
void GameData_Charge(const GameChunk& chunk, uint64_t count, size_t each, const char* what);
// The text of STRG entry index (the entry's offset names its length word);
// null for an index outside the list, an entry 0, or one that does not lie
// whole in the container.
const char* GameData_String(uint32_t index);
// The header's statistics block is present (new-format games of format version 14 and above).
bool GameData_HasStatistics();
// Refuses the container for a name that cannot be bound ("Error on load\n...").
// A game relaunched with an exit game requests its end instead and goes on.
void GameData_BindFailure(const char* format, const char* name);

// The debug-information file: the same walk; DBGI, SCPT and INST are kept.
// Each is a list of offsets from the start of the file, one per code record
// (DBGI, SCPT) or per room instance with a creation code (INST); an entry
// whose offset, or what it leads to, lies outside the file gives nothing.
struct DebugInfoList {
    const uint8_t* offsets = nullptr; // the words after the chunk's count
    uint32_t count = 0;               // the chunk's count (entries past its bytes give nothing)
    uint32_t bytes = 0;               // bytes of the chunk after its count
};
struct DebugInfo {
    const uint8_t* file = nullptr;
    uint32_t size = 0;
    // One past the file's last zero byte (0: none): a text starting below it ends inside the file.
    uint32_t textEnd = 0;
    DebugInfoList lines, sources, instances;
    // Line tables are copied for their code records: at most the file's load budget in all.
    LoadBudget budget{0};
};
extern DebugInfo g_DebugInfo;
// Code record i's source text (zero-terminated inside the file), or null.
const char* DebugInfo_SourceText(uint32_t index);
// The creation-code name of the i-th room instance with a creation code, or null.
const char* DebugInfo_InstanceName(uint32_t index);
// Code record i's line table as a new block of (code offset, source position)
// pairs the caller owns (MemoryManager::Free), its byte size in *bytes; null
// without one, or when the file's budget is spent.
int32_t* DebugInfo_CopyLineTable(uint32_t index, int32_t* bytes);
// Forgets the file (its memory is about to go).
void DebugInfo_Forget();
bool DebugInfo_Load(uint8_t* data, uint32_t size);

// Section "DEFAULT" of "options.ini". lookup(section, key) gives a value or
// null. A key that is missing leaves its value as it was (-1 before any file).
struct IniDefaults {
    int orientation[4] = {1, 1, 1, 1}; // Landscape, LandscapeFlipped, Portrait, PortraitFlipped
    int debugMode = -1;                // "Debug": 1 on, 0 off
    int trace = -1;                    // "Trace": 1 on, 0 off
};
extern IniDefaults g_IniDefaults;
using IniLookup = std::function<const char*(const char* section, const char* key)>;
void Options_ReadDefaultSection(const IniLookup& lookup);

