#pragma once
// The call-stack list that error reports print: one frame per active compiled
// function or built-in call. It sits below the code runner (Code_Execute.h) so
// that error reports can read it.
#include <cstdint>

// One record per active compiled function, in that function's stack frame.
struct CallstackFrame {
    CallstackFrame* previous;
    const char* name;
    int32_t line; // current source line; -1 for frames standing for built-in calls
};

// The call-stack head lives in the compiled game; the engine reads it through
// its address (the link record's). Without a compiled game the engine keeps its own.
void Callstack_SetHeadAddress(CallstackFrame** head);
CallstackFrame* Callstack_Head();
void Callstack_SetHead(CallstackFrame* frame);
// The call-stack text of error objects and trace records: always "".
const char* Callstack_GetText();

// Pushes a frame on construction and makes the head its previous again on
// destruction (also when the scope is left by unwinding).
class CallstackFrameGuard {
public:
    CallstackFrameGuard(const char* name, int32_t line);
    ~CallstackFrameGuard();
    CallstackFrameGuard(const CallstackFrameGuard&) = delete;
    CallstackFrameGuard& operator=(const CallstackFrameGuard&) = delete;
    CallstackFrame frame;
};
