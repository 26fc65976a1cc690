#pragma once
// The built-in function table and the function id space shared with scripts
// and extension functions.
//
//   0 .. count-1     built-in at that table index
//   100000 + n       script n
//   499999           "script_execute" in a bytecode game
//   500000 + n       extension function n
#include <cstdint>

struct RValue;
class CInstance;

using BuiltinHandler = void (*)(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

struct BuiltinFunction {
    char name[64]; // NUL-terminated, at most 63 characters
    BuiltinHandler handler;
    int32_t argumentCount; // -1: any number
    uint8_t flag;
};

constexpr int32_t FUNCTION_ID_SCRIPT = 100000;
constexpr int32_t FUNCTION_ID_SCRIPT_EXECUTE = 499999;
constexpr int32_t FUNCTION_ID_EXTENSION = 500000;

// Appends a record and returns the new count (the record's index + 1). A name
// longer than 63 characters is cut to 63.
int Function_Add(const char* name, BuiltinHandler handler, int argumentCount, uint8_t flag);
// Gives the first record of that name the new handler; nothing when none.
void Function_Replace(const char* name, BuiltinHandler handler);
// Fills the outputs from the record at index; unchanged outside the table.
void Function_GetEntry(int index, const char** name, BuiltinHandler* handler, int* argumentCount, uint8_t* flag);
// The record at index, or null.
BuiltinFunction* Function_Get(int index);
int Function_Count();
int Function_Capacity();
// Script, extension function, "script_execute" (bytecode games), built-in; id
// -1 and false when nothing has the name.
bool Function_Find(const char* name, int* id);
void Function_FreeTable();

// --- listings and source lines ---------------------------------------------------

class tagIConsole;
struct VMBuffer;

// Bytes of an operand of the data type (low 4 bits): 8 for 0 and 3; 4 for 1, 2, 4, 5, 6, 7; else 0.
int Code_DataTypeSize(int type);
// The mnemonic of an opcode byte ("unknown" for one without), the suffix of a type ("" for none).
const char* Code_OpcodeName(int opcode);
const char* Code_TypeName(int type);
// Writes one line for the instruction at byte position of code (size bytes)
// to the console: address, offset, bytes, mnemonic with type suffixes, and
// the operand or branch target. The next instruction's position.
int Code_ListInstruction(const char* name, const uint8_t* code, int size, int position, tagIConsole* console);
// Lists every instruction of the buffer.
void Code_List(const char* name, const VMBuffer* buffer, tagIConsole* console);

// The line table's last pair (code offset, source position) whose offset is at
// most the given one; null without a table or before its first pair.
const int32_t* Code_FindLineEntry(const VMBuffer* lineTable, int32_t codeOffset);
// The text of the source line holding the entry's position (a static buffer
// of at most 255 bytes), or "<unknown source line>" without an entry.
const char* Code_SourceLineText(const int32_t* entry, const char* text);
// The 1-based line number of the entry's position, honouring "#line <file>
// <number>" directives (the file name, when asked, is a new text the caller
// frees with MemoryManager::Free); -1 without an entry.
int Code_SourceLineNumber(const int32_t* entry, const char* text, char** fileName);
