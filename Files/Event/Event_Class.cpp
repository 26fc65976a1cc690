/*
 * Binds an event to a code object built from its action list and runs that code with the
 * relative-argument flag saved around the run.
 */
#include "Files/Event/Event_Class.h"

#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Value.h"
#include "Files/Run/GameData.h"
#include "Files/Run/GameLink.h"

bool g_ArgumentRelative = false;

CEvent::~CEvent() { delete code; }

bool CEvent::LoadFromChunk(const GameChunk& chunk, uint32_t actionList)
{
    GameDataList actions = chunk.List(actionList, "event action list");
    // These early returns leave codeText untouched, so HasCode stays false for a new event.
    if (actions.count == 0 || !(g_GameData.codeChunkPresent || GameLink_IsCompiled()))
        return true;
    uint32_t first = chunk.Record(actions, 0, 36, "action record");
    if (first == 0)
        return true;
    GameData_Charge(chunk, 1, sizeof(CCode), "event code records");
    codeText = g_EmptyText;
    delete code;
    code = new CCode(chunk.S32(first + 32, "action code index"), false);
    return true;
}

bool CEvent::Execute(CInstance* self, CInstance* other)
{
    // Saved so that an event performed from inside another one hands the outer event its own flag
    // back.
    bool savedRelative = g_ArgumentRelative;
    g_ArgumentRelative = false;
    RValue result;
    RValue_SetUndefined(&result);
    bool ok = Code_RunShowingErrors(self, other, code, &result, nullptr);
    RValue_Free(&result);
    g_ArgumentRelative = savedRelative;
    return ok;
}
