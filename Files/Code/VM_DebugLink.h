#pragma once
// The interpreter's part of the debugger link: fills the link's hooks
// (Files/Debug/Debug_NetworkInterface.h) with the payload writers, the
// data-structure reads and edits, breakpoints, stepping, the running of
// watch code, and the debug server the interpreter polls while the link
// has one. The runner calls it at start-up.
void VM_ConnectDebugLink();
