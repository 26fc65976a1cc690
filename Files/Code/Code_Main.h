#pragma once
// Code records: one runnable body (script, object event, timeline moment,
// room or instance creation code, global initialisation code) holding either
// bytecode from the CODE chunk or the compiled function from the link record;
// running a record; the process-wide list of records; the list of creation
// code records that rooms address by position.
//
// Script values (Code_Value*; a text holds at most STRING_MAX_BYTES, 2,147,483,647 bytes: every
// maker of a text asks String_FitsLength before it allocates, and a longer one is a runtime error,
// "<who> :: text too large to build (...)", or the interpreter's execution error), runtime errors
// (Code_Error, Code_ErrorReport), compiled-code interface (Code_Execute: call stack, CallBuiltin,
// CallScript, with-iteration, collector), code records (Code_Main) with their bytecode
// (Code_Bytecode.h: VMBuffer, the code, its instruction sizes and the interpreter's handler
// table), built-in function table (Code_Function), variable names, constants, CODE/VARI/FUNC
// readers (Code_Load).
#include <cstdint>

#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_Bytecode.h"

class CInstance;
struct CompiledFunctionEntry;

class CCode {
public:
    CCode* next = nullptr; // process-wide list, newest first
    int32_t kind = 0;      // 1 body, 2 body made with the flag, 3 constant, <= 0 nothing
    const char* text = nullptr;
    RValue value; // the result of a kind-3 record
    VMBuffer* bytecode = nullptr;
    VMBuffer* lineTable = nullptr;
    const char* sourceText = nullptr;
    const char* name = nullptr;
    int32_t index = -1;
    const CompiledFunctionEntry* compiledFunction = nullptr;
    uint8_t unlisted = 0;
    int32_t startOffset = 0;
    int32_t localsCount = 0;
    int32_t argumentCount = 0;
    int32_t argumentFlags = 0;

    // A record for a CODE entry (or a compiled function) index; flag 1 makes kind 2.
    CCode(int index, bool flag);
    virtual ~CCode();
    CCode(const CCode&) = delete;
    CCode& operator=(const CCode&) = delete;
};

// The shared empty source text.
extern const char g_EmptyText[];

// Number of records in the process-wide list.
int Code_ListCount();
CCode* Code_ListHead();

// Runs the record for self and other into result. False only when the
// interpreter reports a runtime error.
bool Code_Run(CInstance* self, CInstance* other, CCode* code, RValue* result);
// The record being run (null outside Code_Run).
const CCode* Code_Current();
// "-oldexec": no code runs and every Code_Run succeeds.
void Code_SetExecutorOff(bool off);
// The interpreter's entry for bytecode records (VM_Execute); until it is
// installed bytecode records run nothing.
using CodeInterpreter = bool (*)(CCode* code, CInstance* self, CInstance* other, RValue* result);
void Code_SetInterpreter(CodeInterpreter interpreter);
bool Code_InterpreterInstalled();

// The list of creation-code records rooms address by position.
int Code_Add(int codeIndex, bool flag);
// A code index that names code: a function of the compiled game, or an entry of the CODE chunk.
bool Code_EntryExists(int codeIndex);
CCode* Code_GetByIndex(int position);
// Deletes every record of the list and empties it (before a container is read).
void Code_ClearList();
