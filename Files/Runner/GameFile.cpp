#include "Files/Runner/GameFile.h"

#include "Files/Base/Console.h"
#include "Files/Runner/CommandLine.h"
#include "Files/Path/Path_Main.h"
#include "Files/Code/Code_Execute.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/GameData.h"
#include "Files/Run/GameLink.h"
#include "Files/Timeline/TimeLine_Main.h"
#include "Files/Run/Run_Command.h"
#include "Files/Runner/PendingSubsystems.h"
#include "Files/Runner/Runner.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Host/FileSystem/HostFileSystem.h"
#include "Host/System/HostSystem.h"

#include <cstring>
#include <vector>

GameImage g_GameImage;
bool g_LaunchedByChange = false;

namespace {
std::string g_exePath;
std::string g_programDirectory;
std::string g_savePrefix;
std::string g_homeGame;
void (*g_fillLink)(CompiledGameLink*) = nullptr;
CompiledGameLink g_link;

// The folder part of a path: up to its last '/', else its last '\'; empty when none.
std::string FolderOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

uint8_t* CopyBlock(const uint8_t* data, size_t size)
{
    uint8_t* block = new uint8_t[size ? size : 1];
    if (size)
        std::memcpy(block, data, size);
    return block;
}

// No container: the message box and exit code 1, or the game's end in a relaunched pass.
void FailNoGame()
{
    std::string text = "Unable to find game!!: " + g_GameFile;
    if (text.size() > 1024)
        text.resize(1024);
    Platform_MessageBox(text.c_str());
    if (!g_LaunchedByChange)
        Runner_Exit(1);
    EndGame();
}
} // namespace

bool RunnerLoadGame()
{
    silent_csol->Output("RunnerLoadGame: %s\n", g_HasGameFile ? g_GameFile.c_str() : "(null)");
    g_link = CompiledGameLink();
    if (g_fillLink)
        g_fillLink(&g_link);
    const uint8_t* embedded = g_link.container;
    uint32_t embeddedSize = g_link.containerSize;
    // A game file the player named when starting the program ("-game" or
    // "data.win" beside it) takes the place of the embedded container, and runs
    // without the compiled game, whose functions belong to that container; the
    // passes relaunched by a game change run the embedded game.
    static bool firstPass = true;
    const bool embeddedGiven = embedded != nullptr && embeddedSize > 0;
    const bool named = g_HasGameFile && !g_GameFile.empty() && (firstPass || !embeddedGiven);
    const bool hasEmbedded = !named && embeddedGiven;
    firstPass = false;
    if (named && embeddedGiven)
        g_link = CompiledGameLink();
    else if (g_fillLink) {
        GameLink_Set(&g_link);
        Callstack_SetHeadAddress(g_link.callstackHead);
    }
    if (named) {
        Platform_GetProgramDirectory();
        Variable_SetWorkingDirectory(g_GameFile.c_str());
        silent_csol->Output("RunnerLoadGame() - %s\n", g_GameFile.c_str());
    } else if (hasEmbedded) {
        g_GameFile = Platform_GetExePath();
        g_HasGameFile = true;
    } else {
        // No file dialog here: a game must be named or lie beside the program.
        FailNoGame();
        return false;
    }
    Variable_SetWorkingDirectory(g_GameFile.c_str());
    silent_csol->Output("OBG Game launching. Game file: %s\n", g_GameFile.c_str());

    std::string folder = FolderOf(g_GameFile);
    if (!folder.empty()) {
        std::string ini = folder + "/options.ini";
        silent_csol->Output("Checking if INIFile exists at %s\n", ini.c_str());
        if (HostFS_FileExists(ini)) {
            silent_csol->Output("INIFile %s Exists, loading....\n", ini.c_str());
            Options_ReadIniFile(ini.c_str());
        }
    }

    size_t dot = g_GameFile.find_last_of('.');
    if (dot != std::string::npos) {
        std::string debugFile = g_GameFile.substr(0, dot) + ".obdebug";
        std::vector<uint8_t> bytes;
        if (HostFS_FileExists(debugFile) && HostFS_ReadFile(debugFile, &bytes)) {
            g_GameImage.debugInfo = CopyBlock(bytes.data(), bytes.size());
            g_GameImage.debugInfoSize = static_cast<uint32_t>(bytes.size());
            DebugInfo_Load(g_GameImage.debugInfo, g_GameImage.debugInfoSize);
        }
    }

    silent_csol->Output("Reading File %s\n", g_GameFile.c_str());
    if (hasEmbedded) {
        // Readers rewrite records in place, so every load works on its own copy.
        g_GameImage.data = CopyBlock(embedded, embeddedSize);
        g_GameImage.size = embeddedSize;
    } else {
        std::vector<uint8_t> bytes;
        if (HostFS_FileExists(g_GameFile) && HostFS_ReadFile(g_GameFile, &bytes) && bytes.size() <= 0xFFFFFFFFu) {
            g_GameImage.data = CopyBlock(bytes.data(), bytes.size());
            g_GameImage.size = static_cast<uint32_t>(bytes.size());
            silent_csol->Output("Loaded File %s(%d)\n", g_GameFile.c_str(), static_cast<int>(g_GameImage.size));
        } else {
            rel_csol->Output("FAILED to load File %s\n", g_GameFile.c_str());
        }
    }

    if (g_GameImage.data && g_GameImage.size >= 4 &&
        (std::memcmp(g_GameImage.data, "FORM", 4) == 0 || std::memcmp(g_GameImage.data, "MROF", 4) == 0)) {
        silent_csol->Output("IFF wad found\n");
        Buffer_RegisterContainer(g_GameImage.data, g_GameImage.size);
    }
    if (!g_GameImage.data)
        FailNoGame();
    if (g_homeGame.empty())
        g_homeGame = g_GameFile;
    return false;
}

bool LoadGameData()
{
    silent_csol->Output("LoadGameData()\n");
    if (!GameData_ProcessChunks(g_GameImage.data, g_GameImage.size))
        return false;
    g_InstanceIdCounter = static_cast<int32_t>(g_GameHeader.lastInstanceId);
    g_TileIdCounter = static_cast<int32_t>(g_GameHeader.lastTileId);
    return true;
}

void RunnerLoadGame_SetCompiledGame(void (*fillLink)(CompiledGameLink* link)) { g_fillLink = fillLink; }

void Runner_FreeGameData()
{
    GameLink_Set(nullptr);
    Callstack_SetHeadAddress(nullptr);
    GameData_Forget();
    delete[] g_GameImage.data;
    delete[] g_GameImage.debugInfo;
    g_GameImage = GameImage{};
    Path_FreeAll();
    TimeLine_FreeAll();
}

const std::string& Platform_GetExePath()
{
    if (g_exePath.empty())
        g_exePath = HostFS_ExecutablePath();
    return g_exePath;
}

const std::string& Platform_GetProgramDirectory()
{
    if (g_programDirectory.empty()) {
        std::string folder = FolderOf(g_GameFile);
        g_programDirectory = folder.empty() ? std::string() : folder + "/";
    }
    return g_programDirectory;
}

const std::string& Platform_GetSavePrePend()
{
    if (!g_savePrefix.empty())
        return g_savePrefix;
    const std::string& name = g_GameHeader.gameName;
    if (name.empty())
        return g_savePrefix;
    std::string base = HostSystem_UserDataFolder();
    if (base.empty())
        return g_savePrefix;
    g_savePrefix = base + "/" + name + "/";
    silent_csol->Output("SavePrePend = %s\n", g_savePrefix.c_str());
    return g_savePrefix;
}

void Platform_SetSavePrePend(const std::string& prefix) { g_savePrefix = prefix; }
