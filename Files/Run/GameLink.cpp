/*
 * Holds the one borrowed pointer to the link record and answers queries from it; while it is null,
 * function lookups give null too.
 */
#include "Files/Run/GameLink.h"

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
