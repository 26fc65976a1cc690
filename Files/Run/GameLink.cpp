#include "Files/Run/GameLink.h"

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Run/GameData.h"

namespace {
CompiledGameLink* s_link = nullptr;
} // namespace

void GameLink_Set(CompiledGameLink* link) { s_link = link; }
CompiledGameLink* GameLink_Get() { return s_link; }
bool GameLink_IsCompiled() { return s_link != nullptr; }

const CompiledFunctionEntry* GameLink_Function(int index)
{
    if (s_link == nullptr || s_link->functions == nullptr || index < 0 || index >= s_link->functionCount) return nullptr;
    return &s_link->functions[index];
}

void GameLink_BindBeforeWalk()
{
    if (s_link == nullptr) return;
    g_GameData.codeCount = uint32_t(s_link->functionCount > 0 ? s_link->functionCount : 0);
    int globals = s_link->globalCount > 0 ? s_link->globalCount : 0;
    int instances = s_link->instanceCount > 0 ? s_link->instanceCount : 0;
    Variable_InitTables(globals, instances);
    CompiledVariable** variables = s_link->variables;
    if (variables == nullptr) return;
    // Own variables come first, in slot order; the table may end before them.
    int own = 0;
    while (variables[own] != nullptr) ++own;
    for (int i = 0; i < instances && i < own; ++i) Variable_Define(variables[i]->name, -1, i);
    for (int i = 0; i < globals && i < own; ++i) Variable_AddGlobalName(variables[i]->name);
    for (int i = 0; i < own; ++i)
        if (variables[i]->id == -1) variables[i]->id = Variable_FindBuiltin(variables[i]->name);
}

void GameLink_BindAfterWalk()
{
    if (s_link == nullptr) return;
    if (s_link->variables != nullptr)
        for (CompiledVariable** v = s_link->variables; *v != nullptr; ++v) (*v)->id = Variable_Lookup((*v)->name);
    if (s_link->builtins != nullptr)
        for (CompiledBuiltin** b = s_link->builtins; *b != nullptr; ++b) {
            int id;
            if (!Function_Find((*b)->name, &id)) GameData_BindFailure("Error on load\nUnable to find function %s\n", (*b)->name);
            (*b)->index = id;
        }
}
