#pragma once
// The interpreter's side of a code record's bytecode (Code_Bytecode.h): its
// handlers (VMBuffer::PrepareHandlers) and the checks of bytecode from outside.
//
// The bytecode interpreter: the code buffer's handler array and offset map (VMBuffer.h,
// VMBuffer::PrepareHandlers; Code_CheckInstructions checks every CODE entry after the second pass
// through VMBuffer_Check), the bytecode listing and source lines (VM_Listing), the frame, stack,
// loop and runtime error (VM_Exec, VM_Stack.h for the handlers), push/pop/dup and built-in calls
// (VM_Push), breakpoints, break words and the debug loop (VM_Debug), the debugger's state payloads
// (VM_DebugState), variable push and store by target (VM_Variable), script calls, returns, method
// values and with blocks (VM_Call), operators and conversions (VM_Arith), comparisons and branches
// (VM_Compare), the object layer's paths (VM_ObjectLayer).
#include <cstddef>
#include <cstdint>

#include "Files/Code/Code_Bytecode.h"

// Checks bytecode from outside before it can run: every instruction and its
// operand lie inside the code, the start and every branch target are
// instruction starts (or the code's end), string indices name entries of the
// string table, local, global and built-in variable ids and built-in function
// indices name what exists (a built-in call passes at least the built-in's
// arguments), operands that handlers read are present, and a stack shuffle
// exchanges two items of its type. False with the reason in why.
bool VMBuffer_Check(const uint8_t* code, uint32_t size, uint32_t startOffset, char* why, size_t whySize);

// After the second pass (every name bound): checks every CODE entry's
// instructions (VMBuffer_Check); refuses the container at the first fault.
void Code_CheckInstructions();
