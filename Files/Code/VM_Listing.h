#pragma once
// The bytecode listing ("-vmtrace", the interpreter's traces) and the source
// lines of the line tables.
#include <cstdint>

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
