#pragma once
// Exceptions of the object layer: the exception state, throwing a value, the
// errors that native code raises, the hook built-ins that try, catch,
// finally and throw compile to, and the seven Error types.
//
// Native code never leaves a call by a jump: a throw only sets the state (the
// interpreter's unwinding then resumes at the nearest try record), and every
// native caller returns as soon as a call it made reports the exception.
#include <cstdint>

#include "Files/Code/Code_Value.h"

class CInstance;
class OBObjectBase;
struct VMExec;

// A try block of an interpreted call (kept in the call's record).
struct JSTryRecord {
    JSTryRecord* next;     // the enclosing try of the same call, or null
    int32_t catchOffset;   // byte offset of the catch block, -1 none
    int32_t finallyOffset; // byte offset of the finally block, -1 none
};

struct JSExceptionState {
    RValue thrown{};                  // the last thrown value (holds its own reference)
    bool pending = false;             // set by every throw; cleared at the end of a catch
    bool unwinding = false;           // a handler was chosen; the interpreter has not resumed at it yet
    uint8_t* resumeAt = nullptr;      // the handler frame's stack is cut back to here
    VMExec* handlerFrame = nullptr;   // the interpreter frame that resumes at the handler
};
extern JSExceptionState g_JSException;

enum JSErrorType : int {
    JS_ERROR = 0,
    JS_EVAL_ERROR,
    JS_RANGE_ERROR,
    JS_REFERENCE_ERROR,
    JS_SYNTAX_ERROR,
    JS_TYPE_ERROR,
    JS_URI_ERROR,
};

// Throws a value: stores it, sets the pending flag and unwinds.
void JS_Throw(const RValue* value);
// Make an error object of the type whose "message" is the text and throw it.
// The caller returns at once afterwards.
void JS_ThrowError(int type, const char* message);
void JS_ThrowTypeError(const char* message);
void JS_ThrowSyntaxError(const char* message);
void JS_ThrowRangeError(const char* message);
void JS_ThrowReferenceError(const char* message);
// True while an exception is being unwound (native callers stop).
inline bool JS_Unwinding() { return g_JSException.unwinding; }

// No frame handles the pending exception: clears the unwinding flag and
// reports the fatal "Unable to find a handler for exception" error.
void JS_ReportUnhandledException();
// Forgets the exception state (game end).
void JS_ResetExceptions();

// An error object of the type (0 Error ... 6, JS_ERROR_TYPES) in result:
// "message" (the text of argument 0), "name" (the type's name), "callstack",
// the prototype given.
void JS_Error_Construct(int type, OBObjectBase* prototype, RValue& result, CInstance* self, CInstance* other, int argc,
                        RValue* args);
// Error.prototype and the other six types with their constructors; adds the
// seven global members.
void JS_InitErrors();

// Hook built-ins.
void JS_TryHook(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_TryUnhook(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_ThrowHook(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_FinishCatch(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_FinishFinally(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
