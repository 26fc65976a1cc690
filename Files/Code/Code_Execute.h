#pragma once
// The services compiled script code calls: built-ins and scripts by index, the
// call-stack list that error reports print, and the garbage-collection context
// stack. Compiled functions follow one contract: (self, other, result, argc,
// argument pointers) -> result; they push a CallstackFrame on entry and pop it
// on exit.
#include <cstdint>

#include "Files/Code/Code_Callstack.h"
#include "Files/Code/Code_GCContext.h"

struct RValue;
class CInstance;
class OBObjectBase;

// Calls the built-in of that table index on bit copies of the arguments; the
// result is freed and made undefined first.
RValue* CallBuiltin(CInstance* self, CInstance* other, RValue* result, int argc, int builtinIndex, RValue* args);
// Calls the script of that index (the real 0 for an index naming no script).
// When the native stack is nearly used up (runaway recursion) the script does
// not run: the runtime error "Stack overflow detected - <name>", result 0.
RValue* CallScript(CInstance* self, CInstance* other, RValue* result, int argc, int scriptIndex, RValue** args);

// The state of one with statement, in the compiled function's stack frame.
struct WithIterator {
    CInstance* savedSelf;
    CInstance* savedOther;
    CInstance** instances; // engine-allocated; element 0 is the null end marker
    CInstance** cursor;    // one past the next element to hand out
};
// Selects the target's instances (-1 self, -2 other, -3 all, -4 noone,
// -5 global, -6 self, -7 local, 0..99999 an object, 100000+ an instance id)
// and makes the first of them self. The count; -1 for noone, global and local.
int32_t WithIterator_Begin(WithIterator* it, CInstance** self, CInstance** other, int32_t target);
int32_t WithIterator_BeginObject(WithIterator* it, CInstance** self, CInstance** other, int32_t objectIndex);
bool WithIterator_Next(WithIterator* it, CInstance** self);
void WithIterator_End(WithIterator* it, CInstance** self, CInstance** other);

// One collection: marks what the roots reach and frees the rest (object mode only).
void GC_Collect();
// Frees every registered object (shutdown, object mode).
void GC_FreeAllObjects();
void GC_ResetGenerations();
// Roots and data held elsewhere that the collector marks; a null entry is passed over.
struct GCRootHooks {
    OBObjectBase* (*globalObject)() = nullptr;
    CInstance* (*layerScriptInstance)() = nullptr;
    CInstance* (*otherScriptInstance)() = nullptr;
    // Marks every data structure's values (called with the data-structure lock held).
    void (*markDataStructures)(uint32_t* bitmap, int bitCount) = nullptr;
    // Marks the objects the object layer holds (prototypes, constructors, the
    // thrown value, running for-in loops).
    void (*markObjectLayer)(uint32_t* bitmap, int bitCount) = nullptr;
    // Forgets the object layer's global object, prototypes, scope and cached slots.
    void (*forgetObjectLayer)() = nullptr;
};
extern GCRootHooks g_GCRoots;
// The data-structure lock (held by the collector while it marks data structures).
#include "Files/Support/Support_DsMutex.h"

