/*
 * Builds code records from compiled functions or CODE entries, runs them, and keeps them in two
 * structures. Records with a non-negative index link themselves into a process-wide list on
 * construction and leave it on destruction, while a separate array owns the creation-code records
 * by position. Running one dispatches on its kind and body, and bytecode needs an interpreter
 * installed first.
 */
#include "Files/Code/Code_Main.h"

#include "Files/Code/Code_Load.h"
#include "Files/Run/GameData.h"
#include "Files/Run/GameLink.h"
#include "Platform/MemoryManager.h"

const char g_EmptyText[] = "";

namespace {
CCode* s_head = nullptr;
int s_listCount = 0;
const CCode* s_current = nullptr;
bool s_executorOff = false;
CodeInterpreter s_interpreter = nullptr;

// Creation-code records addressed by position.
CCode** s_items = nullptr;
int s_capacity = 0;
int s_count = 0;
} // namespace

VMBuffer::~VMBuffer()
{
    MemoryManager::Free(handlers);
    MemoryManager::Free(offsetMap);
    MemoryManager::Free(runKinds);
    handlers = nullptr;
    offsetMap = nullptr;
    runKinds = nullptr;
    // Bytecode points straight into the loaded container and is not owned here, whereas a copied
    // line table is. Records must therefore be deleted while GameData_Contains still recognises
    // the container's bytes.
    if (code != nullptr && !GameData_Contains(code)) MemoryManager::Free(code);
}

CCode::CCode(int codeIndex, bool flag)
{
    RValue_SetUndefined(&value);
    index = codeIndex;
    text = g_EmptyText;
    if (GameLink_IsCompiled()) {
        compiledFunction = GameLink_Function(codeIndex);
        name = compiledFunction ? compiledFunction->name : nullptr;
    } else {
        CodeEntry entry;
        if (Code_ReadEntry(codeIndex, &entry)) {
            bytecode = new VMBuffer();
            bytecode->code = entry.code;
            bytecode->size = int32_t(entry.length);
            bytecode->localsCount = entry.localsCount;
            bytecode->argumentWord = entry.argumentWord;
            name = entry.name;
            if (g_GameHeader.newBytecode) {
                startOffset = entry.startOffset;
                localsCount = entry.localsCount;
                // The low 13 bits are the count and the next 3 the flags: 0x2003 gives 3 arguments
                // and flags 1.
                argumentCount = entry.argumentWord & 0x1fff;
            }
            argumentFlags = (entry.argumentWord >> 13) & 7;
            // The debug-information file's source text and line table, when it has them.
            if (const char* source = DebugInfo_SourceText(uint32_t(codeIndex)))
                text = source;
            int32_t tableBytes = 0;
            if (int32_t* table = DebugInfo_CopyLineTable(uint32_t(codeIndex), &tableBytes)) {
                lineTable = new VMBuffer();
                lineTable->code = reinterpret_cast<uint8_t*>(table);
                lineTable->size = tableBytes;
            }
        }
    }
    sourceText = text;
    kind = flag ? 2 : 1;
    // A record with a negative index stays out of the list, and the destructor tests the same
    // condition before unlinking.
    if (index >= 0) {
        next = s_head;
        s_head = this;
        ++s_listCount;
    }
}

CCode::~CCode()
{
    if (!unlisted && index >= 0) {
        // Walking the links rather than the records lets the head be removed the same way as any
        // later record.
        for (CCode** link = &s_head; *link != nullptr; link = &(*link)->next)
            if (*link == this) {
                *link = next;
                --s_listCount;
                break;
            }
    }
    RValue_Free(&value);
    delete bytecode;
    delete lineTable;
}

int Code_ListCount() { return s_listCount; }
CCode* Code_ListHead() { return s_head; }

const CCode* Code_Current() { return s_current; }
void Code_SetExecutorOff(bool off) { s_executorOff = off; }
void Code_SetInterpreter(CodeInterpreter interpreter) { s_interpreter = interpreter; }
bool Code_InterpreterInstalled() { return s_interpreter != nullptr; }

bool Code_Run(CInstance* self, CInstance* other, CCode* code, RValue* result)
{
    if (s_executorOff) return true;
    if (code == nullptr || code->kind <= 0) return true;
    if (code->kind == 3) {
        // The old result is released first, since the copy overwrites it.
        RValue_Free(result);
        RValue_Copy(result, &code->value);
        return true;
    }
    // Runs can nest, so the outer record is saved here and becomes current again afterwards.
    const CCode* outer = s_current;
    s_current = code;
    bool ok = true;
    if (code->compiledFunction != nullptr) {
        // Full calling convention: a local result released afterwards, no arguments.
        RValue local;
        RValue_SetUndefined(&local);
        code->compiledFunction->function(self, other, &local, 0, nullptr);
        RValue_Free(&local);
    } else if (code->bytecode != nullptr && code->bytecode->size > 0 && s_interpreter != nullptr) {
        // Only this branch can make the call return false; a record with no runnable body counts
        // as success and leaves result alone.
        ok = s_interpreter(code, self, other, result);
    }
    s_current = outer;
    return ok;
}

int Code_Add(int codeIndex, bool flag)
{
    if (s_count + 1 > s_capacity) {
        int capacity = (s_capacity * 3 + 1) / 2;
        // The first allocation takes the container's code count, and later ones grow by half, so
        // 10 becomes 15. With a code count of 0 no array is made and the call returns 0 without
        // storing.
        if (capacity == 0) capacity = int(g_GameData.codeCount);
        if (capacity > s_capacity) {
            MemoryManager::SetLength(&s_items, sizeof(CCode*) * size_t(capacity), __FILE__, __LINE__);
            s_capacity = capacity;
        }
    }
    if (s_items == nullptr || s_count >= s_capacity) return 0;
    CCode* item = nullptr;
    // An index of -1 still takes up a position, holding null, so later positions do not shift.
    // Code_Run accepts that null as nothing to run.
    if ((g_GameData.codeChunkPresent || GameLink_IsCompiled()) && codeIndex != -1) item = new CCode(codeIndex, flag);
    s_items[s_count] = item;
    return s_count++;
}

bool Code_EntryExists(int codeIndex)
{
    if (GameLink_IsCompiled()) return GameLink_Function(codeIndex) != nullptr;
    CodeEntry entry;
    return Code_ReadEntry(codeIndex, &entry);
}

CCode* Code_GetByIndex(int position) { return position >= 0 && position < s_count ? s_items[position] : nullptr; }

// Each deleted record also unlinks itself from the process-wide list, so pointers from
// Code_GetByIndex or Code_ListHead to these records end here.
void Code_ClearList()
{
    for (int i = 0; i < s_count; ++i) delete s_items[i];
    MemoryManager::Free(s_items);
    s_items = nullptr;
    s_capacity = 0;
    s_count = 0;
}
