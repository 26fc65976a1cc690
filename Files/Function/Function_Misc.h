#pragma once
// The event-and-variable group of built-ins ("Misc.."): performing events on
// demand, alarms, variables by name, debug output and commands, and the game
// speed; with the direct-call form of show_debug_message.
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
