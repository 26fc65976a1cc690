// The compiled game's link record: the embedded container, the function table,
// the variable and built-in records the compiled code binds by name, and the
// head of the compiled code's call stack.
#include "Files/Code/Code_Execute.h"
#include "game/Game_Container.h"
#include "game/Game_Functions.h"
#include "game/Game_Runtime.h"

namespace {
CallstackFrame* g_callstackHead = nullptr;
} // namespace

void CompiledGame_FillLink(CompiledGameLink* link)
{
    *link = CompiledGameLink();
    link->container = g_GameContainer;
    link->containerSize = static_cast<uint32_t>(g_GameContainerEnd - g_GameContainer);
    link->globalCount = GAME_VARIABLE_COUNT;
    link->instanceCount = GAME_VARIABLE_COUNT;
    link->functionCount = g_GameFunctionCount;
    link->functions = g_GameFunctions;
    link->variables = GameCode_VariableRecords();
    link->builtins = GameCode_BuiltinRecords();
    link->callstackHead = &g_callstackHead;
}
