#pragma once
// The bytecode interpreter: the interpreter frame, running a code record's
// bytecode (VM_Execute) through its prepared handler array, the runtime error
// of instruction handlers, and the conversion of typed stack items to values.
//
// The stack (docs/ARCHITECTURE.md, "The interpreter's stack"): a block of
// bytes filled downwards with typed items of the bytecode's sizes (.d 8, .f 4,
// .i 4, .l 8, .b 4, .v a 16-byte RValue, .s and .ds a 4-byte string handle),
// and beside it one tag byte per 4-byte word saying what the word holds. Every
// handler checks the tags of the items it takes, so bytecode can neither forge
// a value nor take a part of one.
#include <cstdint>

#include "Files/Code/Code_Value.h"

class CCode;
class CInstance;
class OBObjectBase;
struct VMBuffer;
struct VMExec;

// One instruction handler: (instruction word, stack pointer, operand bytes,
// frame) -> new stack pointer.
using VMHandler = uint8_t* (*)(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* frame);

struct VMExec {
    VMExec* inner = nullptr;
    VMExec* outer = nullptr;
    uint8_t* stack = nullptr;  // the stack block (start)
    uint8_t* tags = nullptr;   // one tag per 4-byte word of the block
    // tags - stack / 4 as integers (the block is 4-byte aligned): the tag of
    // position p lies at tagBias + p / 4, one load for the handlers.
    uintptr_t tagBias = 0;
    // The lowest position of the block handed out so far (VM_Reserve): every
    // item of the run lies between it and the block's end, and the tags below
    // it are plain.
    uint8_t* reach = nullptr;
    // The code's locals: a borrowed object (localsBorrowed 1; null: the code
    // has none), or one the frame owns (0), null until it is first needed.
    int32_t localsBorrowed = 0;
    OBObjectBase* locals = nullptr;
    CInstance* self = nullptr;
    CInstance* other = nullptr;
    RValue* arguments = nullptr;
    int32_t argumentCount = 0;
    const uint8_t* code = nullptr;
    uint8_t* stackBase = nullptr; // items at or above it belong to callers
    VMBuffer* buffer = nullptr;
    int32_t savedWord = 0;
    const char* codeName = nullptr;
    VMBuffer* lineTable = nullptr;
    const char* sourceText = nullptr;
    int32_t stackSize = 0; // bytes in the block
    int32_t pc = 0;
    int32_t handlerIndex = 0;
    int32_t callDepth = 0;
    int32_t codeSize = 0;
    int32_t currentInstruction = 0;
    VMHandler* handlers = nullptr;
    int32_t* offsetMap = nullptr;
    int32_t stopped = 0; // a watch evaluation's error ended the run
};

// The most arguments one call passes: a call instruction with more is refused
// at load, and a run handed more is a runtime error.
constexpr int VM_MAX_CALL_ARGUMENTS = 1024;

// Runs the code record's bytecode for self and other; the value left on top
// of the stack (a whole value) goes into result when one is given. Locals:
// the given object (borrowed) or a new one (owned). False when a runtime
// error was raised.
bool VM_Execute(CCode* code, CInstance* self, CInstance* other, RValue* result, OBObjectBase* locals, int argc,
                RValue* args);
// The code runner's entry (Code_SetInterpreter) for a bytecode record.
bool VM_Run(CCode* code, CInstance* self, CInstance* other, RValue* result);
// Runs a prepared frame to the end of its code.
void VM_ExecLoop(VMExec* frame, RValue* result);
// A new locals object of count unset slots, class name "Locals".
OBObjectBase* VM_CreateLocals(int slotCount);
// The frame's locals object, made now when the frame owns locals not made
// yet: a store to a local or a reference to the locals makes them, while a
// read of a local of a code that never stored one fails as on unset slots
// (a call that stores no local makes no object).
OBObjectBase* VM_FrameLocals(VMExec* f);
// Nothing to release at shutdown (the stack blocks are kept for the run).
void VM_Shutdown();
// The running frame, or null.
VMExec* VM_CurrentFrame();
// Ends the frame's run (a message pump or an error handler may): every call
// it is in returns without running further.
void VM_Stop(VMExec* frame);

// The runtime error of instruction handlers: marks the script error and
// reports it through RuntimeError (fatal unless a watch evaluation or a run
// started by a game change lets it return). A watch evaluation ends the
// frame's code instead.
void VM_RuntimeError(VMExec* frame, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The stack item of that type at position as a value (only the kind word and
// the payload written, except for .v); the position after the item. Strings
// come as kind string holding the handle's RefString without a reference.
const uint8_t* VM_StackItemToValue(RValue* out, int type, const uint8_t* position);
// Bytes of a stack item of the type: 8 for .d and .l, 16 for .v, 4 for .f, .i, .b and .s, else 0.
int VM_StackItemSize(int type);

// --- the object layer's services (connected at start-up) ------------------------
struct JSInterpreterServices;
// The services below, as the object layer asks for them.
JSInterpreterServices VM_ObjectLayerServices();
// Runs a function object's code with self as this, the locals given (slot 0
// holding the Arguments object in the object mode).
void VM_ExecuteForObjectLayer(CCode* code, OBObjectBase* self, OBObjectBase* other, RValue* result,
                              OBObjectBase* locals, int argc, RValue* args, OBObjectBase* argumentsObject);
// A new "Locals" object of the game's local count.
OBObjectBase* VM_CreateCallLocals();
// The running call's "Locals" object, marked as captured (it outlives the call).
OBObjectBase* VM_CaptureLocals();
// Try records of the running call.
void VM_PushTry(int32_t catchOffset, int32_t finallyOffset);
void VM_PopTry();
// Finds the handler of the thrown exception from the innermost frame
// outwards, ending the calls without one; reports it when none exists.
void VM_UnwindException();

// debug_event "VMBadRefsIgnore" / "VMBadRefsCrash": with it on, a member of
// undefined reads as undefined and bad call targets are only removed.
void VM_SetIgnoreBadReferences(bool on);
// "-trace": each run prints its code's name and listing.
void VM_SetTrace(bool on);
// Branch instructions executed so far (wraps).
uint32_t VM_BranchCount();
// The watch-expression texts that ".ds" pushes index (null: none).
void VM_SetWatchStrings(const char* const* texts, int count);
