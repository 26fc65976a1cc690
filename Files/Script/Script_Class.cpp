#include "Files/Script/Script_Class.h"

#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Value.h"
#include "Files/Run/GameChunk.h"
#include "Files/Run/GameData.h"
#include "Files/Run/GameLink.h"
#include "Platform/MemoryManager.h"

CScript::CScript(const char* scriptName) : name(scriptName) {}

CScript::~CScript()
{
    delete code;
    MemoryManager::Free(text);
}

void CScript::LoadFromChunk(const GameChunk& chunk, uint32_t at)
{
    name = chunk.NamedString(chunk.U32(at, "script record"), "script name");
    delete code;
    code = nullptr;
    MemoryManager::Free(text);
    text = nullptr;
    uint32_t second = chunk.U32(uint64_t(at) + 4, "script record");
    if (g_GameData.codeChunkPresent || GameLink_IsCompiled())
        codeIndex = int32_t(second);
    else
        text = String_Duplicate(chunk.String(second, "script text"));
}

bool CScript::Compile()
{
    if (GameLink_IsCompiled()) {
        compiledEntry = GameLink_Function(codeIndex);
        return compiledEntry != nullptr;
    }
    if (g_GameData.codeChunkPresent) {
        delete code;
        code = new CCode(codeIndex, false);
    }
    return true;
}

const char* CScript::GetText() const { return text ? text : ""; }
