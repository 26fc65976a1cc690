#include "Files/Code/Code_Execute.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Run/GameLink.h"
#include "Files/Script/Script_Main.h"
#include "Platform/MemoryManager.h"

#include <cstring>

namespace {
CallstackFrame* g_ownHead = nullptr;
CallstackFrame** g_headAddress = &g_ownHead;

bool g_objectMode = false;
OBObjectBase** g_contextItems = nullptr;
int g_contextCapacity = 0;
int g_contextCount = 0;

// Largest argument block copied on the native stack; longer calls use the heap.
constexpr int kStackArguments = 32;
} // namespace

void Callstack_SetHeadAddress(CallstackFrame** head) { g_headAddress = head ? head : &g_ownHead; }
CallstackFrame* Callstack_Head() { return *g_headAddress; }
void Callstack_SetHead(CallstackFrame* frame) { *g_headAddress = frame; }
const char* Callstack_GetText() { return ""; }

CallstackFrameGuard::CallstackFrameGuard(const char* name, int32_t line) : frame{Callstack_Head(), name, line}
{
    Callstack_SetHead(&frame);
}

CallstackFrameGuard::~CallstackFrameGuard() { Callstack_SetHead(frame.previous); }

RValue* CallBuiltin(CInstance* self, CInstance* other, RValue* result, int argc, int builtinIndex, RValue* args)
{
    BuiltinFunction* entry = Function_Get(builtinIndex);
    RValue stackCopies[kStackArguments];
    RValue* copies = argc <= kStackArguments ? stackCopies : new RValue[argc];
    if (argc > 0)
        std::memcpy(static_cast<void*>(copies), args, sizeof(RValue) * static_cast<size_t>(argc));
    if (RValue_IsReleasable(result))
        RValue_FreeSlow(result);
    RValue_SetUndefined(result);
    const char* previous = Builtin_CurrentName();
    Builtin_SetCurrentName(entry ? entry->name : "");
    if (entry && entry->handler)
        entry->handler(*result, self, other, argc, copies);
    Builtin_SetCurrentName(previous);
    if (copies != stackCopies)
        delete[] copies;
    return result;
}

RValue* CallScript(CInstance* self, CInstance* other, RValue* result, int argc, int scriptIndex, RValue** args)
{
    RValue_SetReal(result, 0.0);
    CScript* script = Script_Get(scriptIndex);
    if (!script)
        return result;
    const CompiledFunctionEntry* entry = script->compiledEntry;
    if (script->codeIndex >= 0 && entry && entry->function)
        entry->function(self, other, result, argc, args);
    return result;
}

void GC_SetObjectMode(bool on) { g_objectMode = on; }
bool GC_ObjectMode() { return g_objectMode; }

void GCContextStack_Push(OBObjectBase* object)
{
    if (!g_objectMode)
        return;
    if (g_contextCount == g_contextCapacity) {
        g_contextCapacity = g_contextCapacity == 0 ? 1 : g_contextCapacity * 2;
        MemoryManager::SetLength(&g_contextItems, sizeof(OBObjectBase*) * static_cast<size_t>(g_contextCapacity),
                                 "Platform/MemoryManager", __LINE__);
    }
    g_contextItems[g_contextCount++] = object;
}

void GCContextStack_Pop()
{
    if (g_contextCount > 0)
        --g_contextCount;
}

OBObjectBase* GCContextStack_Top() { return g_contextCount < 1 ? nullptr : g_contextItems[g_contextCount - 1]; }

int GCContextStack_Count() { return g_contextCount; }
