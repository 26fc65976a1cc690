#pragma once
// The base of every object a script value can hold (plain objects, accessor
// pairs, function and method values, game instances): member storage as a
// slot array or a map of pooled variable cells, the prototype and scope
// links, the collector's per-object fields, the process-wide object table
// whose index is an object's collector bit, and the free list of recycled
// objects.
#include <cstddef>
#include <cstdint>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Platform/HashMap.h"

class CCode;

enum ObjectKind : int32_t {
    ObjectKind_Plain = 0,
    ObjectKind_Instance = 1,
    ObjectKind_Accessor = 2,
    ObjectKind_ScriptRef = 3,
};

// Flags bit 0: members may be added. Bit 1 is cleared by every mark. Bit 2: a
// "Locals" object that a function object captured as its scope: it outlives
// its call and only the collector frees it (OBObjectBase::Discard).
constexpr uint32_t OBJECT_FLAG_EXTENSIBLE = 1;
constexpr uint32_t OBJECT_FLAG_UNMARKED = 2;
constexpr uint32_t OBJECT_FLAG_CAPTURED = 4;
// Bit 3 of a function object over an engine built-in: its handler takes
// instances as self and other (any other object is replaced by a stand-in).
constexpr uint32_t OBJECT_FLAG_ENGINE_HANDLER = 8;

// The collector's state that marking and construction read and write
// (the collector itself keeps and drives it).
struct GCMarkState {
    uint32_t collectionCounter = 0; // stamps objects when made and marked
    int32_t generationLimit = 3;    // objects of a higher generation are not traversed
    bool forceMark = false;         // one-shot: the next Mark traverses whatever the generation
    int32_t markedCount = 0;        // objects marked in this collection
    bool disposeSwitch = true;      // Free calls a plain object's "dispose" member
    bool traceCreation = false;     // "-vmtrace": objects record their creation texts
};
extern GCMarkState g_GCMarkState;

// What the object layer supplies to the base; a null entry is passed over.
struct ObjectLayerHooks {
    // Releases a regular-expression object's compiled pattern and study data.
    void (*releaseRegex)(void* code, void* extra) = nullptr;
    // Calls the object's callable "dispose" member, when it has one.
    void (*callDispose)(class OBObjectBase* object) = nullptr;
};
extern ObjectLayerHooks g_ObjectLayerHooks;

// The object layer's three property hooks (files/javascript/JS_Object.h):
// the object's own property of a name into result (left unset when none);
// delete (result a bool; 0 refused, 1 done, 2 refused with the throw flag);
// define (1 done, 0 rejected, 2 rejected while the throw flag is set).
using GetOwnPropertyHook = void (*)(class OBObjectBase* object, RValue* result, const char* name);
using DeletePropertyHook = int (*)(class OBObjectBase* object, RValue* result, const char* name, bool throwFlag);
using DefineOwnPropertyHook = int (*)(class OBObjectBase* object, const char* name, const RValue* descriptor,
                                      bool throwFlag);

class CInstanceBase {
public:
    virtual ~CInstanceBase() = default;
    virtual RValue* GetSlot(int index) = 0;

    // Objects live in memory-manager blocks.
    static void* operator new(size_t size);
    static void operator delete(void* p);
};

class OBObjectBase : public CInstanceBase {
public:
    RValue* slots = nullptr;
    OBObjectBase* nextFree = nullptr;
    OBObjectBase* outerScope = nullptr;
    char* creationTrace = nullptr;
    const char* creationCallStack = nullptr;
    OBObjectBase* prototype = nullptr;
    void* regexCode = nullptr;
    void* regexExtra = nullptr;
    int32_t slotCount = 0;
    uint32_t flags = OBJECT_FLAG_EXTENSIBLE;
    int32_t slotCapacity = 0;
    uint32_t markStamp = 0;
    int32_t generation = 0;
    uint32_t creationStamp = 0;
    uint32_t textStamp = 0; // the value text form's visit stamp (stops a cycle)
    const char* className = nullptr;
    int32_t tableIndex = -1;
    int32_t kind = ObjectKind_Plain;
    GetOwnPropertyHook getOwnProperty = nullptr;
    DeletePropertyHook deleteProperty = nullptr;
    DefineOwnPropertyHook defineOwnProperty = nullptr;
    uint32_t defaultKind = KIND_UNSET;
    CHashMap<int32_t, RValue*>* variables = nullptr;
    // Fixed cells (CInstance::FixedCell): compiled code names its variables by
    // a fixed number k; fixedPlaces[k] (of fixedKnown entries, shared by the
    // instances of one object) is the place where fixedCells keeps the address
    // of that variable's map cell once found. Cleared whenever the map's cells
    // are freed.
    RValue** fixedCells = nullptr;
    const uint16_t* fixedPlaces = nullptr;
    uint32_t fixedKnown = 0;
    uint32_t fixedCapacity = 0;

    OBObjectBase(int slotCount, uint32_t defaultKind);
    ~OBObjectBase() override;
    OBObjectBase(const OBObjectBase&) = delete;
    OBObjectBase& operator=(const OBObjectBase&) = delete;

    // A registered plain object, recycled from the free list when possible.
    static OBObjectBase* Alloc(int slotCount, uint32_t defaultKind, bool makeSlots);
    // Unregisters an unreachable or discarded object: script references are
    // deleted, others go to the free list.
    static void Free(OBObjectBase* object);
    // Frees a call's "Locals" object at the call's end unless a function
    // object captured it (the collector frees it once unreachable).
    static void Discard(OBObjectBase* object);
    // Deletes every object on the free list.
    static void ClearFreeList();
    static int FreeListCount();

    // The member cell of a variable index: the slot array's element (no bound
    // check) or the map's cell, created on first use with the default kind.
    RValue* GetSlot(int index) override;
    RValue* SlotRef(int index);
    // The map's cell of an index, or null; creates nothing.
    RValue* FindCell(int index) const;
    // SlotRef for indices that come from names: null for an index outside the
    // slot array's member count (an object with a slot array has no map cells).
    RValue* MemberCell(int index);

    bool HasVariable(const char* name);
    RValue* FindVariable(const char* name);
    RValue* GetOrAddVariable(const char* name);

    // Member setters by name; nothing (null) unless the object is extensible.
    RValue* AddObject(const char* name, OBObjectBase* object, uint32_t propertyFlags);
    // AddObject, AddString and AddValue by the name's slot (Variable_FindOrAddSlot), for
    // callers that look a name up once.
    RValue* AddObjectAt(int slot, OBObjectBase* object, uint32_t propertyFlags);
    RValue* AddStringAt(int slot, const char* text, uint32_t propertyFlags);
    RValue* AddValueAt(int slot, const RValue* value, uint32_t propertyFlags);
    RValue* AddBool(const char* name, bool value, uint32_t propertyFlags);
    RValue* AddInt(const char* name, int value, uint32_t propertyFlags);
    RValue* AddReal(const char* name, double value, uint32_t propertyFlags);
    RValue* AddString(const char* name, const char* text, uint32_t propertyFlags);
    RValue* AddPointer(const char* name, void* pointer, uint32_t propertyFlags);
    RValue* AddValue(const char* name, const RValue* value, uint32_t propertyFlags);

    void CopyVariablesFrom(const OBObjectBase* other);
    void FreeVariables();
    // Forgets the fixed cells' addresses (the cells stay in the map).
    void ClearFixedCells();
    bool IsExtensible() const { return (flags & OBJECT_FLAG_EXTENSIBLE) != 0; }

    // The object's part of the mark phase (bit tableIndex of the bitmap).
    void Mark(uint32_t* bitmap, int bitCount);

protected:
    // Frees the cells and the map, the slots and the regex data.
    void ReleaseMembers();

private:
    RValue* NewMember(const char* name, uint32_t propertyFlags);
    RValue* NewMemberAt(int slot, uint32_t propertyFlags);
};

// Marks the object held by a value of kind object or accessor.
void RValue_GCMark(const RValue* value, uint32_t* bitmap, int bitCount);

class CScript;

// A function or method value: a script's code run by the interpreter, or a
// native handler (the built-in handler form, self being the this object).
class CScriptRef : public OBObjectBase {
public:
    CScript* body = nullptr;                  // the script whose code runs; null for a native function
    BuiltinHandler nativeFunction = nullptr;
    int32_t builtinIndex = -1;                // the built-in table's index of an engine built-in's handler, else -1
    RValue scope;                             // the "Locals" object captured at creation (script functions)
    RValue boundSelf;                         // the this of every call, when it holds an object
    CCode* code = nullptr;
    // instanceof: 1 an instance, 0 not, 2 the prototype slot holds no object.
    int (*hasInstance)(CScriptRef* function, const RValue* value) = nullptr;
    // new: (result, the function object as self, other, argument count, arguments); null: cannot construct.
    BuiltinHandler construct = nullptr;

    CScriptRef(int slotCount, uint32_t defaultKind);
    ~CScriptRef() override;
};

// --- Object table -------------------------------------------------------------

// Empties the table (capacity 128, hint 0). Registered objects are forgotten.
void ObjectTable_Init();
// Enters the object at the first free entry from the hint on (wrapping),
// growing the table by half when full; the entry's index.
int ObjectTable_Add(OBObjectBase* object);
// Clears the object's entry, lowers the hint to it and sets tableIndex -1.
void ObjectTable_Remove(OBObjectBase* object);
OBObjectBase* ObjectTable_Get(int index);
int ObjectTable_Capacity();
int ObjectTable_Count();
int ObjectTable_Hint();

// Cells of the variable pool in use and free.
int ObjectCells_InUse();
int ObjectCells_Free();

// Reference-count and write-barrier hooks: empty in this system.
inline void RefCount_Lock() {}
inline void RefCount_Unlock() {}
