/*
 * Puts the runtime's global state into a known condition before each test body and puts it back
 * afterwards. SetUp swaps in the consoles, a collecting error handler, the service tables and the
 * room, then builds the object and variable tables. AddObject and Make fill that state during a
 * test, and Make records each instance so that TearDown can unlink and delete it. The functions
 * are inline or in-class, so several test sources can include the header.
 */
#pragma once
// Shared set-up of the object tests: an empty object table, room lists, the
// built-in variable table, recorded consoles and errors, and a sprite table
// of the tests' own.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "Files/Variable/Variable_BuiltInGlobal.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/GameData.h"
#include "Files/Runner/CommandLine.h"
#include "Files/Runner/FrameLoop.h"
#include "Files/Variable/Variable_Access.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "support/RecordingConsole.h"


// Sprites 0 to 9 exist with (index + 1) frames, 16 x 24 with origin 4, 6;
// sprite 7 has 4 frames.
inline bool TestSpriteFacts(int32_t sprite, SpriteFacts* facts)
{
    if (sprite < 0 || sprite > 9)
        return false;
    facts->width = 16;
    facts->height = 24;
    facts->xorigin = 4;
    facts->yorigin = 6;
    // Sprite 3 has 4 frames by the index + 1 rule; sprite 7 would have 8 by it but also reports 4.
    facts->frames = sprite == 7 ? 4 : sprite + 1;
    return true;
}

// GoogleTest builds a new fixture for each test, so made and nextId start afresh. The error list
// and the runtime globals outlive it, which is why SetUp resets them.
class ObjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedDebug_ = dbg_csol;
        savedRelease_ = rel_csol;
        savedSilent_ = silent_csol;
        dbg_csol = &debug;
        rel_csol = &release;
        silent_csol = &silent;
        Errors().clear();
        // The lambda captures nothing and reaches the list through the static Errors(). Each
        // message is stored as a std::string, so its text need not outlive the call.
        previousHandler_ = RuntimeError_SetHandler([](const char* message) { Errors().push_back(message); });
        g_Options.headless = true;
        g_RuntimeErrors = RuntimeErrorState();
        g_GameHeader = GameHeader();
        g_InstanceServices = InstanceServices();
        g_InstanceServices.spriteFacts = TestSpriteFacts;
        g_BuiltinVariableServices = BuiltinVariableServices();
        Object_InitTable();
        Room_SetCurrent(&liveRoom, 0);
        Variable_InitBuiltins();
        Variable_InitGlobalVarFlags();
        // Four user variables, global and instance alike.
        Variable_InitTables(8, 8);
        // Index i is used for the instance variable and, by the order of adding, for the global.
        // Index 1 is "mp" in both, so one id serves either.
        for (int i = 0; i < 4; ++i) {
            const char* names[] = {"hp", "mp", "speed_up", "vl_test_function"};
            Variable_Define(names[i], -1, i);
            Variable_AddGlobalName(names[i]);
        }
        global = OBObjectBase::Alloc(4, KIND_UNSET, false);
        Variable_SetGlobalObject(global);
        g_PendingObjectChanges.clear();
        g_PendingDepthChanges.clear();
        g_PendingActivationChanges.clear();
        Run_PendingRoom = ROOM_CHANGE_NONE;
    }

    void TearDown() override
    {
        // The fixture owns these instances, so a test must not delete one itself. They leave the
        // id table and both lists first, because those refer to them.
        for (CInstance* instance : made) {
            Instance_RemoveFromIdTable(instance->id);
            room.active.Unlink(instance);
            room.deactivated.Unlink(instance);
            delete instance;
        }
        made.clear();
        g_PendingObjectChanges.clear();
        g_PendingDepthChanges.clear();
        g_PendingActivationChanges.clear();
        Room_SetCurrent(nullptr, -1);
        Object_FreeAll();
        Variable_SetGlobalObject(nullptr);
        OBObjectBase::Free(global);
        RuntimeError_SetHandler(previousHandler_);
        // The text is dropped before the state is overwritten; in the other order the pointer
        // would be lost with its reference still held.
        g_RuntimeErrors.lastErrorText = RefString_Drop(g_RuntimeErrors.lastErrorText);
        g_RuntimeErrors = RuntimeErrorState();
        g_Options.headless = false;
        Run_PendingRoom = ROOM_CHANGE_NONE;
        g_InstanceServices = InstanceServices();
        g_BuiltinVariableServices = BuiltinVariableServices();
        dbg_csol = savedDebug_;
        rel_csol = savedRelease_;
        silent_csol = savedSilent_;
    }

    // An object at the next free index of the table, with a parent, sprite and depth.
    int AddObject(int parent = -1, int sprite = -1, int depth = 0)
    {
        const int index = Object_Add();
        CObjectDef* def = Object_Get(index);
        def->parentIndex = parent;
        def->spriteIndex = sprite;
        def->depth = depth;
        Object_LinkParents();
        return index;
    }

    // An instance of the object entered in the room, its lists and the id table.
    CInstance* Make(int object, float depth = 0, int32_t id = 0)
    {
        // Id 0 asks for the next number, 100000 first. An explicit id does not advance nextId, so
        // one from that range can collide with a later instance.
        auto* instance = new CInstance(0, 0, id != 0 ? id : nextId++, object, true);
        // The depth must be set before InsertByDepth, which places the instance by it.
        instance->depth = depth;
        room.active.InsertByDepth(instance);
        Instance_AddToIdTable(instance);
        made.push_back(instance);
        return instance;
    }

    static std::vector<std::string>& Errors()
    {
        static std::vector<std::string> errors;
        return errors;
    }

    CRoom liveRoom;
    RoomInstances& room = liveRoom.lists;
    OBObjectBase* global = nullptr;
    std::vector<CInstance*> made;
    int32_t nextId = 100000;
    RecordingConsole debug, release, silent;

private:
    tagIConsole* savedDebug_ = nullptr;
    tagIConsole* savedRelease_ = nullptr;
    tagIConsole* savedSilent_ = nullptr;
    RuntimeErrorHandler previousHandler_ = nullptr;
};
