#include "Files/Runner/GameFile.h"

#include "Files/Base/Console.h"
#include "Files/Base/IniFile.h"
#include "Files/IO/IO_Dialog.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/LoadSave.h"
#include "Files/Language/Language_Manager.h"
#include "Files/Runner/CommandLine.h"
#include "Files/Path/Path_Main.h"
#include "Files/Code/Code_Execute.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/GameChunk.h"
#include "Files/Run/GameData.h"
#include "Files/Run/Run_Passes.h"
#include "Files/Run/GameLink.h"
#include "Files/Run/GameLinkBind.h"
#include "Files/Timeline/TimeLine_Main.h"
#include "Files/Run/Run_Command.h"
#include "Files/Runner/Runner.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Host/FileSystem/HostFileSystem.h"
#include "Host/Signal/HostSignal.h"
#include "Host/System/HostSystem.h"

#include <cstdint>
#include <cstring>
#include <vector>

GameImage g_GameImage;

namespace {
std::string g_homeGame;
void (*g_fillLink)(CompiledGameLink*) = nullptr;
CompiledGameLink g_link;

// The container and the debug-information block; g_GameImage points into them.
std::vector<uint8_t> g_imageStorage;
std::vector<uint8_t> g_debugInfoStorage;

// No container: the message box and exit code 1, or the game's end in a
// relaunched pass. A missing file is "Unable to find game!!"; a file that is
// there but cannot be used says why.
void FailNoGame(Host::FileReadStatus status = Host::FileReadStatus::Missing)
{
    std::string text = status == Host::FileReadStatus::Missing
                           ? "Unable to find game!!: " + g_GameFile
                           : "Unable to load game!!: " + g_GameFile + " " + HostFS_ReadStatusText(status);
    if (status == Host::FileReadStatus::TooLarge)
        text += " (the limit is " + std::to_string(kGameFileMaxBytes) + " bytes)";
    if (text.size() > 1024)
        text.resize(1024);
    if (!g_LaunchedByChange)
        HostSignal_SetQuitExitCode(1);
    Platform_MessageBox(text.c_str());
    if (!g_LaunchedByChange)
        Runner_ExitReleasing(1);
    EndGame();
}

// The virtual buttons of "options.ini"; nothing without an ini file.
void LoadVirtualButtons(IniFile* ini)
{
    if (!ini)
        return;
    VirtualButtonSettings settings;
    settings.file = ini;
    settings.readInt = [](void* file, const char* section, const char* key) {
        return static_cast<int>(static_cast<IniFile*>(file)->ReadInt(section, key, 0));
    };
    settings.readString = [](void* file, const char* section, const char* key) {
        return static_cast<IniFile*>(file)->FindKey(section, key);
    };
    IO_LoadVirtualButtons(settings);
}

// A container made for compiled code holds an empty CODE chunk: its code
// records are indices into a compiled game's function table. (Bytecode fills
// the chunk; containers of script texts have none.) A container that cannot be
// walked is left to the passes, which say why.
bool MadeForCompiledCode(std::vector<uint8_t>& image)
{
    if (image.size() < 8 || image.size() > UINT32_MAX) return false;
    bool emptyCode = false;
    try {
        GameChunk_Walk(image.data(), uint32_t(image.size()), [&](const GameChunk& chunk) {
            if (chunk.tag == GameChunk_Tag("CODE") && chunk.length == 0) emptyCode = true;
        });
    } catch (const GameDataError&) {
        return false;
    }
    return emptyCode;
}
} // namespace

std::string Runner_DebugInfoFileName(const std::string& gameFile)
{
    // A dot in a folder's name is not the file's extension.
    const size_t dot = gameFile.find_last_of('.');
    const size_t slash = gameFile.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return gameFile.substr(0, dot) + ".obdebug";
}

bool RunnerLoadGame()
{
    silent_csol->Output("RunnerLoadGame: %s\n", g_HasGameFile ? g_GameFile.c_str() : "(null)");
    g_link = CompiledGameLink();
    if (g_fillLink)
        g_fillLink(&g_link);
    const uint8_t* embedded = g_link.container;
    uint32_t embeddedSize = g_link.containerSize;
    // A game file that is named ("-game", "data.win" beside the program, an
    // "-exit" game or a game change's game) takes the place of the embedded
    // container in every pass; the program's own path names the embedded game
    // (a game started by a game change names it as its exit game). A named
    // container runs with the compiled game only when it was made for compiled
    // code and its code records name the compiled game's functions (checked
    // when it is read); one with bytecode or script texts runs without it.
    const bool embeddedGiven = embedded != nullptr && embeddedSize > 0;
    const bool namesProgram = embeddedGiven && g_HasGameFile && g_GameFile == Platform_GetExePath();
    bool named = g_HasGameFile && !g_GameFile.empty() && !namesProgram;
    const bool hasEmbedded = !named && embeddedGiven;
    // A runner without a game of its own, and none named: the player picks
    // one with the game-file dialog (cancelled, or headless: no game).
    std::string chosen;
    if (!named && !hasEmbedded && IO_ChooseGameFile(&chosen)) {
        g_GameFile = chosen;
        g_HasGameFile = true;
        named = true;
    }
    GameLink_RequireAgreement(false);
    // A runner built without a game of its own fills an empty link: a game it
    // is given then runs as what it holds (bytecode in the interpreter), not
    // as a compiled game of no functions.
    const bool linkHoldsAGame = embeddedGiven || g_link.functionCount > 0;
    if (!(named && embeddedGiven) && g_fillLink && linkHoldsAGame) {
        GameLink_Set(&g_link);
        Callstack_SetHeadAddress(g_link.callstackHead);
    }
    if (named) {
        Platform_GetProgramDirectory();
        LoadSave_SetWorkingDirectory(g_GameFile.c_str());
        silent_csol->Output("RunnerLoadGame() - %s\n", g_GameFile.c_str());
    } else if (hasEmbedded) {
        g_GameFile = Platform_GetExePath();
        g_HasGameFile = true;
    } else {
        FailNoGame();
        return false;
    }
    LoadSave_SetWorkingDirectory(g_GameFile.c_str());
    silent_csol->Output("OBG Game launching. Game file: %s\n", g_GameFile.c_str());

    std::string folder = LoadSave_FolderOf(g_GameFile);
    if (!folder.empty()) {
        std::string ini = folder + "/options.ini";
        silent_csol->Output("Checking if INIFile exists at %s\n", ini.c_str());
        if (HostFS_FileExists(ini)) {
            silent_csol->Output("INIFile %s Exists, loading....\n", ini.c_str());
            Options_OpenIniFile(ini.c_str());
            LoadVirtualButtons(Options_IniFile());
            Options_ReadWindowsSection(Options_IniFile());
            Options_ReadIniDefaults(Options_IniFile());
        }
    }

    const std::string debugFile = Runner_DebugInfoFileName(g_GameFile);
    if (!debugFile.empty()) {
        if (HostFS_FileExists(debugFile) && HostFS_ReadFile(debugFile, kSaveFileMaxBytes, &g_debugInfoStorage) &&
            !g_debugInfoStorage.empty()) {
            g_GameImage.debugInfo = g_debugInfoStorage.data();
            g_GameImage.debugInfoSize = static_cast<uint32_t>(g_debugInfoStorage.size());
            DebugInfo_Load(g_GameImage.debugInfo, g_GameImage.debugInfoSize);
        }
    }

    silent_csol->Output("Reading File %s\n", g_GameFile.c_str());
    Host::FileReadStatus status = Host::FileReadStatus::Ok;
    if (hasEmbedded) {
        // Readers rewrite records in place, so every load works on its own copy.
        g_imageStorage.assign(embedded, embedded + embeddedSize);
    } else {
        // The type and the size are checked before a byte is read, and the file
        // is read straight into the image (no second copy).
        status = HostFS_ReadRegularFile(g_GameFile, kGameFileMaxBytes, &g_imageStorage);
        if (status == Host::FileReadStatus::Ok && g_imageStorage.empty())
            status = Host::FileReadStatus::ReadError;
        if (status == Host::FileReadStatus::Ok)
            silent_csol->Output("Loaded File %s(%d)\n", g_GameFile.c_str(), static_cast<int>(g_imageStorage.size()));
        else
            rel_csol->Output("FAILED to load File %s\n", g_GameFile.c_str());
    }
    if (status == Host::FileReadStatus::Ok) {
        g_GameImage.data = g_imageStorage.data();
        g_GameImage.size = static_cast<uint32_t>(g_imageStorage.size());
        if (named && embeddedGiven) {
            if (MadeForCompiledCode(g_imageStorage)) {
                GameLink_Set(&g_link);
                Callstack_SetHeadAddress(g_link.callstackHead);
                GameLink_RequireAgreement(true);
            } else {
                g_link = CompiledGameLink();
            }
        }
    }

    if (g_GameImage.data && g_GameImage.size >= 4 &&
        (std::memcmp(g_GameImage.data, "FORM", 4) == 0 || std::memcmp(g_GameImage.data, "MROF", 4) == 0))
        silent_csol->Output("IFF wad found\n");
    if (!g_GameImage.data)
        FailNoGame(status);
    if (g_homeGame.empty())
        g_homeGame = g_GameFile;
    return false;
}

bool LoadGameData()
{
    silent_csol->Output("LoadGameData()\n");
    if (!GameData_ProcessChunks(g_GameImage.data, g_GameImage.size))
        return false;
    Room_SetIdCounters(g_GameHeader.lastInstanceId, g_GameHeader.lastTileId);
    return true;
}

void RunnerLoadGame_SetCompiledGame(void (*fillLink)(CompiledGameLink* link)) { g_fillLink = fillLink; }

void Runner_FreeGameData()
{
    GameLink_Set(nullptr);
    GameLink_RequireAgreement(false);
    Callstack_SetHeadAddress(nullptr);
    GameData_Forget();
    std::vector<uint8_t>().swap(g_imageStorage);
    DebugInfo_Forget();
    std::vector<uint8_t>().swap(g_debugInfoStorage);
    g_GameImage = GameImage{};
    Path_FreeAll();
    TimeLine_FreeAll();
}

