/*
 * Guards thread their frames into a linked list whose head is reached through an address, so one
 * push and pop code serves either the engine's own head or one living elsewhere.
 */
#include "Files/Code/Code_Callstack.h"

namespace {
CallstackFrame* g_ownHead = nullptr;
CallstackFrame** g_headAddress = &g_ownHead;
} // namespace

void Callstack_SetHeadAddress(CallstackFrame** head) { g_headAddress = head ? head : &g_ownHead; }
CallstackFrame* Callstack_Head() { return *g_headAddress; }
void Callstack_SetHead(CallstackFrame* frame) { *g_headAddress = frame; }
const char* Callstack_GetText() { return ""; }

CallstackFrameGuard::CallstackFrameGuard(const char* name, int32_t line) : frame{Callstack_Head(), name, line}
{
    Callstack_SetHead(&frame);
}

// Guards must end in reverse order of construction.
CallstackFrameGuard::~CallstackFrameGuard() { Callstack_SetHead(frame.previous); }
