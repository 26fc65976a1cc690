// The compiled game's link record: the embedded container, the function table,
// the variable and built-in records the compiled code binds by name, and the
// head of the compiled code's call stack.
#include "Files/Code/Code_Execute.h"
#include "game/Game_Container.h"
#include "game/Game_Functions.h"

namespace {
CallstackFrame* g_callstackHead = nullptr;
CompiledVariable* g_variables[] = {nullptr};
CompiledBuiltin* g_builtins[] = {nullptr};
} // namespace

void CompiledGame_FillLink(CompiledGameLink* link)
{
    *link = CompiledGameLink();
    link->container = g_GameContainer;
    link->containerSize = static_cast<uint32_t>(g_GameContainerEnd - g_GameContainer);
    link->functionCount = g_GameFunctionCount;
    link->functions = g_GameFunctions;
    link->variables = g_variables;
    link->builtins = g_builtins;
    link->callstackHead = &g_callstackHead;
}
