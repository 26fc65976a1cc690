/*
 * Keeps the tables that turn variable names into ids and ids back into names, for globals,
 * instance variables, locals of code bodies and a flat list used with old bytecode.
 * Variable_InitTables must run first, because it empties the tables and sizes the two slot arrays;
 * definitions and the locals chunk then fill them, and names met later are appended. An id of
 * 100000 + n gives a position n but not the table it belongs to, so the reverse lookup also needs
 * the scope. Built-in names come through connected callbacks.
 */
#include "Files/Code/Code_Variable.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Value.h"
#include "Files/Run/GameData.h"
#include "Platform/MemoryManager.h"

namespace {

// Holds the pointers as the chunk returned them and frees none of them, unlike the global and
// instance tables, which own duplicated names.
struct LocalsEntry {
    const char* codeName;
    std::vector<const char*> names;
};

SlotArray s_globals;
SlotArray s_instances;
std::unordered_map<std::string, int> s_instanceMap;
std::vector<std::pair<std::string, int>> s_instanceMapOrder; // entry order for reverse searches
std::vector<LocalsEntry> s_locals;
std::vector<std::string> s_flat;
BuiltinVariableFind s_builtinFind = nullptr;
BuiltinVariableName s_builtinName = nullptr;
const char* (*s_topLevelScriptName)(const char* codeName) = nullptr;
OBObjectBase* s_global = nullptr;
uint32_t s_tablesGeneration = 0;

const char kUnknown[] = "<unknown variable>";

// The names must go first: SlotArray_SetCapacity releases the pointer array but not what its items
// point to.
void FreeNames(SlotArray* array)
{
    for (int i = 0; i < array->used; ++i) MemoryManager::Free(array->items[i]);
    SlotArray_SetCapacity(array, 0);
}

void MapInstance(const char* name, int index)
{
    // A repeated name takes the newer index here, while the order list keeps both. After "x" at 3
    // and then at 7, the map gives 7, yet a reverse search for 3 can still find "x".
    s_instanceMap[name] = index;
    s_instanceMapOrder.emplace_back(name, index);
}

const char* Name(const SlotArray& array, int index) { return static_cast<const char*>(SlotArray_Get(&array, index)); }

// Puts a copy of the name at index, freeing the name there; only inside the
// table that Variable_InitTables sized.
void ReplaceName(SlotArray* array, int index, const char* name)
{
    if (index < 0 || index >= array->capacity) return;
    // The old copy is freed before name is read, so name must not be the pointer this slot already
    // holds.
    MemoryManager::Free(array->items[index]);
    SlotArray_Set(array, index, String_Duplicate(name));
}

// Puts a copy of the name at the end of the table (growing it by its step); its index.
int AppendName(SlotArray* array, const char* name)
{
    // Appends at the used count and leaves null slots below it alone, unlike SlotArray_Add, so an
    // index that was skipped stays free for Variable_Define.
    int index = array->used;
    if (index >= array->capacity) SlotArray_SetCapacity(array, array->capacity + array->growStep);
    SlotArray_Set(array, index, String_Duplicate(name));
    return index;
}

} // namespace

void SlotArray_Set(SlotArray* array, int index, void* item)
{
    if (index < 0 || index >= array->capacity) return;
    array->items[index] = item;
    // Writing past the used count takes the gap in with it: setting index 5 in an empty table of 8
    // makes used 6.
    if (array->used < index + 1) array->used = index + 1;
}

void* SlotArray_Get(const SlotArray* array, int index)
{
    // The limit is the capacity, not the used count, so a slot that was never set can be read too.
    if (index < 0 || index >= array->capacity) return nullptr;
    return array->items[index];
}

void SlotArray_SetCapacity(SlotArray* array, int capacity)
{
    if (capacity <= 0) {
        MemoryManager::Free(array->items);
        array->items = nullptr;
        array->capacity = 0;
        array->used = 0;
        return;
    }
    void** items = static_cast<void**>(MemoryManager::Alloc(sizeof(void*) * size_t(capacity), __FILE__, __LINE__, true));
    if (items == nullptr) return; // a size the allocator refuses leaves the table as it was
    // Shrinking cuts the used count: 10 items put into a capacity of 4 keep the first 4 pointers,
    // and the objects behind the other 6 are not freed.
    int keep = array->used < capacity ? array->used : capacity;
    if (array->items != nullptr && keep > 0) std::memcpy(items, array->items, sizeof(void*) * size_t(keep));
    MemoryManager::Free(array->items);
    array->items = items;
    array->capacity = capacity;
    array->used = keep;
}

int SlotArray_Add(SlotArray* array, void* item)
{
    for (int i = 0; i < array->used; ++i)
        if (array->items[i] == nullptr) {
            array->items[i] = item;
            return i;
        }
    // A grow step of 0 or less still grows by 1, since otherwise a full table would have no room
    // for the item.
    if (array->used >= array->capacity) SlotArray_SetCapacity(array, array->capacity + (array->growStep > 0 ? array->growStep : 1));
    array->items[array->used] = item;
    return array->used++;
}

void Variable_SetBuiltinLookup(BuiltinVariableFind find, BuiltinVariableName name)
{
    s_builtinFind = find;
    s_builtinName = name;
}

// The -1 for a missing callback or a null name lets callers test the sign and go on to their own
// tables.
int Variable_FindBuiltin(const char* name) { return s_builtinFind && name ? s_builtinFind(name) : -1; }

void Variable_SetGlobalObject(OBObjectBase* global) { s_global = global; }
OBObjectBase* Variable_GlobalObject() { return s_global; }

void Variable_InitTables(int globalCount, int instanceCount)
{
    FreeNames(&s_globals);
    FreeNames(&s_instances);
    // The grow step survives the reset, so later appends grow by the same amount as before.
    SlotArray_SetCapacity(&s_globals, globalCount);
    SlotArray_SetCapacity(&s_instances, instanceCount);
    s_instanceMap.clear();
    s_instanceMap.reserve(128);
    s_instanceMapOrder.clear();
    s_locals.clear();
    s_flat.clear();
    ++s_tablesGeneration;
}

uint32_t Variable_TablesGeneration() { return s_tablesGeneration; }

int Variable_AddGlobalName(const char* name) { return SlotArray_Add(&s_globals, String_Duplicate(name)); }

int Variable_Define(const char* name, int scope, int index)
{
    switch (scope) {
    case -5:
        ReplaceName(&s_globals, index, name);
        // The id comes back even when index lies outside the table and no name was stored.
        return index + VARIABLE_ID_USER;
    case -1:
        ReplaceName(&s_instances, index, name);
        // Runs whether or not ReplaceName stored the name, so an index beyond the table can still
        // be found by name, and by Variable_GetName through the order list.
        MapInstance(name, index);
        return index + VARIABLE_ID_USER;
    case -6: {
        // Tries globals, then instances, then built-ins, the reverse of Variable_FindByKind's
        // preference for built-ins. A built-in index is returned without the 100000 offset, and -1
        // means no table has the name.
        int global = Variable_FindGlobal(name);
        if (global >= 0) return global + VARIABLE_ID_USER;
        int instance = Variable_FindInstance(name);
        if (instance >= 0) return instance + VARIABLE_ID_USER;
        return Variable_FindBuiltin(name);
    }
    default: return index + VARIABLE_ID_USER;
    }
}

void Variable_LoadLocals(const GameChunk& chunk, uint64_t rel)
{
    s_locals.clear();
    uint32_t count = chunk.Word(rel, "locals count");
    rel += 4;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t locals = chunk.Word(rel, "locals header");
        LocalsEntry entry;
        entry.codeName = chunk.String(chunk.Word(rel + 4, "locals code name"), "locals code name");
        rel += 8;
        // The product is taken in 64 bits so that a huge count cannot wrap to a small size. Three
        // locals take 24 bytes after the 8-byte header.
        chunk.Field(rel, uint64_t(locals) * 8, "local names");
        for (uint32_t j = 0; j < locals; ++j) {
            // A local's record is two words; the name is in the second, and the first is not used.
            entry.names.push_back(chunk.String(chunk.Word(rel + 4), "local name"));
            rel += 8;
        }
        s_locals.push_back(std::move(entry));
    }
}

int Variable_LocalsEntryCount() { return int(s_locals.size()); }

const char* Variable_LocalsCodeName(int entry)
{
    return entry >= 0 && size_t(entry) < s_locals.size() ? s_locals[size_t(entry)].codeName : nullptr;
}

int Variable_LocalsNameCount(int entry)
{
    return entry >= 0 && size_t(entry) < s_locals.size() ? int(s_locals[size_t(entry)].names.size()) : 0;
}

const char* Variable_LocalsName(int entry, int local)
{
    // Variable_LocalsNameCount gives 0 for a bad entry, so this one test guards both indexes.
    if (local < 0 || local >= Variable_LocalsNameCount(entry)) return nullptr;
    return s_locals[size_t(entry)].names[size_t(local)];
}

// Ids follow first use: the first new name gets 100000, the next 100001. They stay fixed until
// Variable_InitTables clears the list. The name must not be null, as it is compared and stored as
// a string.
int Variable_Lookup(const char* name)
{
    int builtin = Variable_FindBuiltin(name);
    if (builtin >= 0) return builtin;
    for (size_t i = 0; i < s_flat.size(); ++i)
        if (s_flat[i] == name) return int(i) + VARIABLE_ID_USER;
    s_flat.emplace_back(name);
    return int(s_flat.size()) - 1 + VARIABLE_ID_USER;
}

int Variable_FindGlobal(const char* name)
{
    if (name == nullptr) return -1;
    for (int i = 0; i < s_globals.used; ++i) {
        const char* global = Name(s_globals, i);
        if (global != nullptr && std::strcmp(global, name) == 0) return i;
    }
    return -1;
}

int Variable_FindInstance(const char* name)
{
    if (name == nullptr) return -1;
    auto it = s_instanceMap.find(name);
    return it == s_instanceMap.end() ? -1 : it->second;
}

int Variable_FindSlot(OBObjectBase* object, const char* name)
{
    // Outside object mode the global object has its own name table; in object mode it shares the
    // instance names. The result is a bare slot, without the 100000 offset.
    if (object == s_global && !g_GameHeader.objectMode) return Variable_FindGlobal(name);
    return Variable_FindInstance(name);
}

int Variable_FindOrAddSlot(OBObjectBase* object, const char* name)
{
    if (object == s_global && !g_GameHeader.objectMode) {
        const int slot = Variable_FindGlobal(name);
        return slot >= 0 ? slot : AppendName(&s_globals, name);
    }
    return Variable_FindOrAddInstance(name);
}

int Variable_FindOrAddInstance(const char* name)
{
    const int slot = Variable_FindInstance(name);
    return slot >= 0 ? slot : Variable_AddInstanceName(name);
}

int Variable_AddInstanceName(const char* name)
{
    // Does not look for an existing entry; callers wanting one slot per name go through
    // Variable_FindOrAddInstance.
    const int index = AppendName(&s_instances, name);
    MapInstance(name, index);
    return index;
}

int Variable_FindByKind(const char* name, int kind)
{
    int builtin = Variable_FindBuiltin(name);
    if (builtin >= 0) return builtin;
    // For kind 3 the instance table wins over the global one: a name at instance slot 2 and global
    // slot 5 gives 100002. The id does not tell the caller which table matched.
    if (kind == 3 || kind == 1) {
        int index = Variable_FindInstance(name);
        if (index >= 0) return index + VARIABLE_ID_USER;
    }
    if (kind == 3 || kind == 0) {
        int index = Variable_FindGlobal(name);
        if (index >= 0) return index + VARIABLE_ID_USER;
    }
    const CCode* running = Code_Current();
    if ((kind == 3 || kind == 2) && running != nullptr && running->name != nullptr) {
        for (const LocalsEntry& entry : s_locals) {
            // Goes on after a matching entry that lacks the name, so several entries for one code
            // body are all searched. LocalName stops at the first.
            if (entry.codeName == nullptr || std::strcmp(entry.codeName, running->name) != 0) continue;
            for (size_t p = 0; p < entry.names.size(); ++p)
                if (entry.names[p] != nullptr && std::strcmp(entry.names[p], name) == 0) return int(p) + VARIABLE_ID_USER;
        }
    }
    return -1;
}

namespace {
// Null means no entry for that code body, which lets Variable_GetName try the script's entry next;
// the unknown text means the entry exists but is too short, and ends the search. n must not be
// negative.
const char* LocalName(const char* codeName, int n)
{
    if (codeName == nullptr) return nullptr;
    for (const LocalsEntry& entry : s_locals)
        if (entry.codeName != nullptr && std::strcmp(entry.codeName, codeName) == 0)
            return n < int(entry.names.size()) ? entry.names[n] : kUnknown;
    return nullptr;
}
} // namespace

const char* Variable_GetName(const char* codeName, int scope, int id)
{
    if (id < VARIABLE_ID_USER) {
        const char* name = s_builtinName ? s_builtinName(id) : nullptr;
        return name ? name : "<unknown built-in variable>";
    }
    int n = id - VARIABLE_ID_USER;
    // Old bytecode ignores the scope, since its ids come from the flat list that Variable_Lookup
    // fills.
    if (!g_GameHeader.newBytecode)
        return n < int(s_flat.size()) ? s_flat[n].c_str() : kUnknown;
    if (scope == -5) return n < s_globals.used ? Name(s_globals, n) : kUnknown;
    if (scope == -7 || scope == -12) {
        if (const char* name = LocalName(codeName, n)) return name;
        if (g_GameHeader.objectMode) {
            const char* script = s_topLevelScriptName ? s_topLevelScriptName(codeName) : nullptr;
            if (script != nullptr) {
                std::string scriptCode = std::string("vls_Script_") + script;
                // The name returned belongs to the locals table, not to the temporary scriptCode,
                // so it outlives this block.
                if (const char* name = LocalName(scriptCode.c_str(), n)) return name;
            }
        }
        return kUnknown;
    }
    if (scope == -9 || scope == -1 || scope == -11 || scope > VARIABLE_ID_USER) {
        if (n < s_instances.used && Name(s_instances, n) != nullptr) return Name(s_instances, n);
        // Reached when the slot is empty or beyond the table. Searching backwards gives the latest
        // name mapped to that index.
        for (auto it = s_instanceMapOrder.rbegin(); it != s_instanceMapOrder.rend(); ++it)
            if (it->second == n) return it->first.c_str();
    }
    return kUnknown;
}

void Variable_SetScriptNameLookup(const char* (*topLevelScriptName)(const char* codeName))
{
    s_topLevelScriptName = topLevelScriptName;
}

bool Variable_ScriptNameLookupConnected() { return s_topLevelScriptName != nullptr; }

void Variable_FreeTables() {}

// Counts slots up to the highest one used, empty ones included, so a name read below this count
// may still be null.
int Variable_GlobalCount() { return s_globals.used; }
const char* Variable_GlobalName(int index) { return Name(s_globals, index); }
int Variable_InstanceCount() { return s_instances.used; }
const char* Variable_InstanceName(int index) { return Name(s_instances, index); }
int Variable_FlatCount() { return int(s_flat.size()); }
