#pragma once
// Shared set-up of the container tests: consoles that record their lines, a
// packed fixture game and the two passes over a writable copy of it.
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Run/GameData.h"
#include "Files/Run/Run_Passes.h"
#include "Files/Run/GameLink.h"
#include "Files/Run/Run_Room.h"
#include "Files/Script/Script_Main.h"
#include "GameDescription.h"
#include "support/RecordingConsole.h"


class ContainerTest : public ::testing::Test {
public:
    void SetUp() override
    {
        savedDebug_ = dbg_csol;
        savedSilent_ = silent_csol;
        savedRelease_ = rel_csol;
        dbg_csol = &debug;
        silent_csol = &silent;
        rel_csol = &release;
        g_GameDataSettings = GameDataSettings();
        g_GameDataHooks = GameDataHooks();
        g_GameHeader = GameHeader();
        GameLink_Set(nullptr);
        // The function and variable tables reach the scripts and extensions
        // above them through the lookups the runner connects at start-up.
        g_FunctionNameLookups = {Script_Find, Extension_FindFunction};
        Variable_SetScriptNameLookup(Script_TopLevelName);
    }
    void TearDown() override
    {
        g_FunctionNameLookups = FunctionNameLookups();
        Variable_SetScriptNameLookup(nullptr);
        Game_FreeTables();
        GameLink_Set(nullptr);
        GameData_Forget();
        // The page textures a container made go with it: tests read the table's count.
        GR_Texture_DeleteAll();
        dbg_csol = savedDebug_;
        silent_csol = savedSilent_;
        rel_csol = savedRelease_;
    }

    // Packs the game; image holds the container, and a link record for the
    // function table is installed (every entry runs StubFunction). Unchecked
    // writes containers that the runner refuses, to test its refusals.
    vlpack::PackResult Pack(const vlpack::GameDescription& game,
                            vlpack::PackCheck check = vlpack::PackCheck::RefuseWhatTheRunnerRefuses)
    {
        vlpack::PackResult result = vlpack::Pack(game, check);
        image = result.container;
        functionNames = result.functions;
        functions.clear();
        for (const std::string& name : functionNames) functions.push_back({name.c_str(), &StubFunction});
        link = CompiledGameLink();
        link.functionCount = int32_t(functions.size());
        link.functions = functions.data();
        variablePointers.clear();
        for (CompiledVariable& v : variables) variablePointers.push_back(&v);
        variablePointers.push_back(nullptr);
        builtinPointers.clear();
        for (CompiledBuiltin& b : builtins) builtinPointers.push_back(&b);
        builtinPointers.push_back(nullptr);
        link.variables = variablePointers.data();
        link.builtins = builtinPointers.data();
        link.globalCount = link.instanceCount = ownVariables;
        GameLink_Set(&link);
        return result;
    }

    static RValue* StubFunction(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
    {
        lastCall = {self, other, result, argc, args};
        ++calls;
        return result;
    }
    struct Call {
        CInstance* self;
        CInstance* other;
        RValue* result;
        int argc;
        RValue** args;
    };
    static inline Call lastCall{};
    static inline int calls = 0;

    CompiledGameLink link;
    std::vector<std::string> functionNames;
    std::vector<CompiledFunctionEntry> functions;
    // Set before Pack: the link record's variable and built-in tables.
    std::vector<CompiledVariable> variables;
    int ownVariables = 0;
    std::vector<CompiledBuiltin> builtins;
    std::vector<CompiledVariable*> variablePointers;
    std::vector<CompiledBuiltin*> builtinPointers;
    bool FirstPass() { return GameData_ReadHeader(image.data(), uint32_t(image.size())); }
    bool SecondPass() { return GameData_ProcessChunks(image.data(), uint32_t(image.size())); }
    bool BothPasses() { return FirstPass() && SecondPass(); }

    // Container offset of the data of the first chunk with that tag (0 when none).
    uint32_t ChunkData(const char* tag) const
    {
        for (size_t pos = 8; pos + 8 <= image.size();) {
            uint32_t length;
            std::memcpy(&length, &image[pos + 4], 4);
            if (std::memcmp(&image[pos], tag, 4) == 0) return uint32_t(pos + 8);
            pos += 8 + length;
        }
        return 0;
    }
    uint32_t Word(uint32_t at) const
    {
        uint32_t v;
        std::memcpy(&v, &image[at], 4);
        return v;
    }
    void PutWord(uint32_t at, uint32_t v) { std::memcpy(&image[at], &v, 4); }

    std::vector<uint8_t> image;
    RecordingConsole debug, silent, release;

private:
    tagIConsole* savedDebug_ = nullptr;
    tagIConsole* savedSilent_ = nullptr;
    tagIConsole* savedRelease_ = nullptr;
};

// A small game: two scripts, two objects with events, one room with an instance.
inline vlpack::GameDescription SmallGame()
{
    vlpack::GameDescription game;
    game.header.gameName = "Garden";
    game.header.windowWidth = 800;
    game.header.windowHeight = 600;
    game.scripts = {{"getsign"}, {"init"}};
    vlpack::Object player;
    player.name = "obj_player";
    player.depth = -10;
    player.events = {{0, 0}, {3, 0}, {2, 5}};
    vlpack::Object wall;
    wall.name = "obj_wall";
    wall.parent = 0;
    wall.solid = true;
    game.objects = {player, wall};
    vlpack::Room room;
    room.name = "room0";
    room.caption = "The garden";
    vlpack::RoomInstance instance;
    instance.x = 32;
    instance.y = 48;
    room.instances = {instance};
    game.rooms = {room};
    return game;
}
