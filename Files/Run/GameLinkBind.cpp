/*
 * Joins the name tables of a compiled game to the runner's variables and built-in functions in two
 * steps. The step before the chunk walk sizes the variable tables and enters the game's own names
 * by slot; the step after it looks the names up again and writes the resulting ids into the link
 * record. In between, an optional check compares the function number in the loaded scripts and
 * object events with the name expected there.
 */
#include "Files/Run/GameLinkBind.h"

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Event/Event_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Run/GameData.h"
#include "Files/Run/GameLink.h"
#include "Files/Run/GameLinkNames.h"
#include "Files/Script/Script_Class.h"
#include "Files/Script/Script_Main.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {
bool s_requireAgreement = false;

// Refuses the container unless the compiled function at index is named name.
void CheckFunction(int32_t index, const std::string& name, const char* what, const char* owner)
{
    // A null entry means the index lies outside the table and picks the first message; a wrong or
    // missing name picks the second. The link record can be read here because
    // GameLink_BindAfterWalk returns early without one.
    const CompiledFunctionEntry* entry = GameLink_Function(index);
    if (entry != nullptr && entry->name != nullptr && name == entry->name) return;
    char text[1024];
    if (entry == nullptr)
        std::snprintf(text, sizeof text,
                      "The game file needs its compiled game: %s %s runs compiled function %d, which this runner "
                      "does not hold (it holds %d)",
                      what, owner, int(index), GameLink_Get()->functionCount);
    else
        std::snprintf(text, sizeof text,
                      "The game file needs its compiled game: %s %s runs compiled function %d, which is %s in this "
                      "runner, not %s",
                      what, owner, int(index), entry->name ? entry->name : "(unnamed)", name.c_str());
    throw GameDataError(text);
}

// Every script and object event of the loaded container runs the function of its name.
void CheckAgreement()
{
    for (int i = 0; i < Script_Count(); ++i) {
        const CScript* script = Script_Get(i);
        if (script != nullptr && script->name != nullptr && script->codeIndex >= 0)
            CheckFunction(script->codeIndex, GameLink_ScriptFunctionName(script->name), "script", script->name);
    }
    for (int i = 0; i < Object_Count(); ++i) {
        const CObjectDef* object = Object_Get(i);
        if (object == nullptr || object->name == nullptr) continue;
        // Kind and subtype both go into the expected name: kind 3 with subtype 0 on object "obj_a"
        // gives "vls_Object_obj_a_Step_0".
        for (int kind = 0; kind < OBJECT_EVENT_KINDS; ++kind) {
            const ObjectEventList& list = object->events[kind];
            for (int32_t e = 0; e < list.count; ++e) {
                const CEvent* event = list.entries[e].event;
                if (event == nullptr || event->code == nullptr || event->code->index < 0) continue;
                CheckFunction(event->code->index,
                              GameLink_EventFunctionName(object->name, kind, list.entries[e].subtype), "an event of object",
                              object->name);
            }
        }
    }
}
} // namespace

// Read by GameLink_BindAfterWalk, so it has to be set before that call.
void GameLink_RequireAgreement(bool on) { s_requireAgreement = on; }

void GameLink_BindBeforeWalk()
{
    CompiledGameLink* link = GameLink_Get();
    if (link == nullptr) {
        Object_SetFixedVariableCount(0);
        return;
    }
    // A negative count would become a huge unsigned number, so it is taken as 0.
    g_GameData.codeCount = uint32_t(link->functionCount > 0 ? link->functionCount : 0);
    int globals = link->globalCount > 0 ? link->globalCount : 0;
    int instances = link->instanceCount > 0 ? link->instanceCount : 0;
    Variable_InitTables(globals, instances);
    CompiledVariable** variables = link->variables;
    Object_SetFixedVariableCount(0);
    if (variables == nullptr) return;
    // Own variables come first, in slot order; the table may end before them.
    int own = 0;
    while (variables[own] != nullptr) ++own;
    // The compiled code names its variables by their place in the table.
    Object_SetFixedVariableCount(uint32_t(own));
    // Both limits are needed: with 5 instance slots and a table of 3 names, only slots 0 to 2 are
    // defined.
    for (int i = 0; i < instances && i < own; ++i) Variable_Define(variables[i]->name, -1, i);
    for (int i = 0; i < globals && i < own; ++i) Variable_AddGlobalName(variables[i]->name);
    // Entries with another id keep it until GameLink_BindAfterWalk replaces every id by a lookup
    // of the name.
    for (int i = 0; i < own; ++i)
        if (variables[i]->id == -1) variables[i]->id = Variable_FindBuiltin(variables[i]->name);
}

void GameLink_BindAfterWalk()
{
    CompiledGameLink* link = GameLink_Get();
    if (link == nullptr) return;
    // Runs before any id is written, so a refused container leaves the ids as the first binding
    // set them.
    if (s_requireAgreement) CheckAgreement();
    if (link->variables != nullptr)
        for (CompiledVariable** v = link->variables; *v != nullptr; ++v) (*v)->id = Variable_Lookup((*v)->name);
    if (link->builtins != nullptr)
        for (CompiledBuiltin** b = link->builtins; *b != nullptr; ++b) {
            int id;
            if (!Function_Find((*b)->name, &id)) GameData_BindFailure("Error on load\nUnable to find function %s\n", (*b)->name);
            (*b)->index = id;
        }
}
