#pragma once
// The event-and-variable group of built-ins ("Misc.."): performing events on
// demand, alarms, variables by name, debug output and commands, and the game
// speed; with the direct-call form of show_debug_message.
//
// InitMiscFunctions: events on demand, alarms, variables by name, debug output and commands, game
// speed, ShowDebugMessage, the date built-ins (Function_Date: datetimes through the C library's
// local and UTC conversions, Host/Clock; Date_GetCurrentTm serves the current_* variables), the
// external-library built-ins unless external calls are forbidden (Function_External over
// Files/Extension/Extension_DLL), and the process, window and clipboard built-ins (Function_OS;
// the window and device handles are tokens, not addresses).
struct RValue;
class CInstance;

// leaveOutExternalDLL: external library calls are forbidden ("-steam" or the
// game's header); the group then registers no external-library built-in.
void InitMiscFunctions(bool leaveOutExternalDLL);
// show_debug_message: the value's text on the release console, a line of at
// most 1024 bytes, a longer text in pieces of 1023 bytes and the rest.
void ShowDebugMessage(RValue* value);
// event_inherited: the handler of the running event in the parent of the
// object whose event runs, for self and other; nothing without a parent.
void Event_PerformInherited(CInstance* self, CInstance* other);
