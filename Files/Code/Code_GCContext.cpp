/*
 * Holds a stack of object pointers in an array that doubles when full (1, 2, 4, 8) and is not
 * shrunk by pops. Pushes are ignored while object mode is off, so the mode has to be set before
 * the first object is pushed.
 */
#include "Files/Code/Code_GCContext.h"

#include "Platform/MemoryManager.h"

namespace {
bool g_objectMode = false;
OBObjectBase** g_contextItems = nullptr;
int g_contextCapacity = 0;
int g_contextCount = 0;
} // namespace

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

// The empty check lets a pop follow a push that was ignored.
void GCContextStack_Pop()
{
    if (g_contextCount > 0)
        --g_contextCount;
}

OBObjectBase* GCContextStack_Top() { return g_contextCount < 1 ? nullptr : g_contextItems[g_contextCount - 1]; }

int GCContextStack_Count() { return g_contextCount; }
