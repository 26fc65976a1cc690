#include "Files/Script/Script_Main.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Run/GameData.h"
#include "Files/Run/GameLink.h"
#include "Platform/MemoryManager.h"

namespace {
std::vector<CScript*> s_scripts;
std::vector<char*> s_names;
RValue* s_arguments = nullptr;
int s_argumentCount = 0;
} // namespace

void Script_FreeAll()
{
    for (CScript* script : s_scripts) delete script;
    for (char* name : s_names) MemoryManager::Free(name);
    s_scripts.clear();
    s_names.clear();
}

void Script_Load(const GameChunk& chunk)
{
    GameDataList list = chunk.ChunkList("script list");
    Script_FreeAll();
    s_scripts.assign(list.count, nullptr);
    s_names.assign(list.count, nullptr);
    for (uint32_t i = 0; i < list.count; ++i) {
        uint32_t at = chunk.Record(list, i, 8, "script record");
        if (at == 0) continue;
        CScript* script = new CScript(nullptr);
        s_scripts[i] = script;
        script->LoadFromChunk(chunk, at);
        s_names[i] = String_Duplicate(script->name);
    }
}

int Script_Count() { return int(s_scripts.size()); }

bool Script_Exists(int index) { return index >= 0 && index < Script_Count() && s_scripts[index] != nullptr; }

const char* Script_GetName(int index) { return Script_Exists(index) ? s_names[index] : "<undefined>"; }

CScript* Script_Get(int index) { return Script_Exists(index) ? s_scripts[index] : nullptr; }

int Script_Find(const char* name)
{
    if (name == nullptr) return -1;
    for (int i = Script_Count() - 1; i >= 0; --i)
        if (s_scripts[i] != nullptr && s_names[i] != nullptr && std::strcmp(s_names[i], name) == 0) return i;
    return -1;
}

RValue* Script_CurrentArguments(int* argc)
{
    *argc = s_argumentCount;
    return s_arguments;
}

void Script_SetCurrentArguments(RValue* arguments, int argc)
{
    s_arguments = arguments;
    s_argumentCount = argc;
}

bool Script_Perform(int index, CInstance* self, CInstance* other, int argc, RValue* result, RValue* arguments)
{
    CScript* script = Script_Get(index);
    if (script == nullptr) return false;
    CCode* code = script->code;
    if (code != nullptr && (code->compiledFunction != nullptr || code->bytecode == nullptr || code->bytecode->size == 0))
        return true;
    RValue* savedArguments = s_arguments;
    int savedCount = s_argumentCount;
    s_arguments = arguments;
    s_argumentCount = argc;
    bool ok = true;
    if (code != nullptr) {
        ok = Code_RunOrErrorText(self, other, code, result, arguments);
        if (!ok) {
            char text[1024];
            std::snprintf(text, sizeof text, "In script %s:\n%s", Script_GetName(index), RuntimeError_RunErrorText());
            RuntimeError_SetRunErrorText(text);
        }
    } else if (script->compiledEntry != nullptr) {
        std::vector<RValue*> pointers(size_t(argc > 0 ? argc : 0));
        for (int i = 0; i < argc; ++i) pointers[size_t(i)] = &arguments[i];
        script->compiledEntry->function(self, other, result, argc, argc > 0 ? pointers.data() : nullptr);
    }
    for (int i = 0; arguments != nullptr && i < argc; ++i) RValue_Release(&arguments[i]);
    s_arguments = savedArguments;
    s_argumentCount = savedCount;
    return ok;
}

bool Script_Prepare()
{
    for (int i = 0; i < Script_Count(); ++i) {
        CScript* script = s_scripts[i];
        if (script == nullptr || script->Compile()) continue;
        char text[1024];
        std::snprintf(text, sizeof text, "COMPILATION ERROR in Script: %s\n%s", s_names[i],
                      "no compiled function for its code index");
        RuntimeError("%s", text);
        return false;
    }
    CInstance* global = reinterpret_cast<CInstance*>(Variable_GlobalObject());
    for (uint32_t i = 0; i < g_GameData.globalInitCount; ++i) {
        int32_t id;
        std::memcpy(&id, g_GameData.globalInitList + size_t(i) * 4, 4);
        CCode code(id, false);
        RValue result;
        RValue_SetUndefined(&result);
        Code_RunShowingErrors(global, global, &code, &result, nullptr);
        RValue_Free(&result);
    }
    if (!g_GameHeader.objectMode) return true;
    for (int i = 0; i < Script_Count(); ++i) {
        CScript* script = s_scripts[i];
        if (script == nullptr || script->code == nullptr || script->code->startOffset != 0) continue;
        RValue result;
        RValue_SetUndefined(&result);
        Script_Perform(i, global, global, 0, &result, nullptr);
        RValue_Free(&result);
    }
    return true;
}

int Script_FindTopLevel(const char* name)
{
    int found = Script_Find(name);
    if (found < 0) return -1;
    const CCode* target = Script_Get(found) ? Script_Get(found)->code : nullptr;
    const uint8_t* block = target && target->bytecode ? target->bytecode->code : nullptr;
    if (block == nullptr) return -1;
    for (int i = Script_Count() - 1; i >= 0; --i) {
        CScript* script = Script_Get(i);
        if (script == nullptr || script->code == nullptr || script->code->startOffset != 0) continue;
        const CCode* code = script->code;
        if (code->bytecode != nullptr && code->bytecode->code == block) return i;
    }
    return -1;
}

const char* Script_TopLevelName(const char* codeName)
{
    const int script = Script_FindTopLevel(codeName);
    return script >= 0 ? Script_GetName(script) : nullptr;
}
