#pragma once
// The payloads the remote debugger reads: the interpreter frame at a stop,
// the call stack with arguments and locals, globals, the instance list and
// every built-in field of an instance, data-structure contents and the
// graphics state; and the debugger's edits of data-structure elements.
//
// Every field goes at the buffer's position through Debug_Packet.h
// (little-endian, no padding): u32/s32 4 bytes, f32 4, f64 8, u64 8; a string
// is u32 (length + 1), the bytes and a zero. A counted list is a u32 count
// followed by its entries; a writer whose switch is off writes only the u32 0.
//
// The debugger link (a lower floor) calls these through what the runner
// connects. Addresses in the payloads (code bytes, arrays, objects) are the
// process's own: what the debugger sends back is checked before use
// (VM_AddBreakpoint only takes instruction starts of the game's code).
#include <cstdint>

#include "Files/Code/Code_Value.h"

class IBuffer;
class CInstance;
class OBObjectBase;
struct VMExec;

// u32 the whole kind word; then by kind: real and bool f64, string a string
// (null without text), array, pointer and object u64, int32 s32, int64 u64;
// other kinds nothing more.
void VM_WriteValue(IBuffer* buffer, const RValue* value);
// Elements of a structure of total elements: u32 total, u32 count, where a
// start below 0 asks for all of them when there are at most 50 (else none)
// and a start of 0 or more for at most 50 from there. The count (the
// caller writes that many elements from *start, which becomes 0 for a start below 0).
int VM_WriteRange(IBuffer* buffer, int32_t total, int32_t* start);
// (s32 key, value) for every entry of the object's variable map, in map
// order; an object whose members are a slot array has no map.
void VM_WriteVariableMap(IBuffer* buffer, OBObjectBase* object, bool on);
// Counted list of (string name, value): every own property of the object as
// the object layer lists its keys, internal ("[[...") names included, each
// with its own value (an accessor as its accessor object: no getter runs).
void VM_WriteObjectProperties(IBuffer* buffer, OBObjectBase* object, bool on);
// The same without unset values, each key written as keyBase + key.
void VM_WriteSetVariables(IBuffer* buffer, OBObjectBase* object, bool on, int32_t keyBase);
// (s32 slot, value) for every global slot that holds a value.
void VM_WriteGlobals(IBuffer* buffer, bool on);
// (u32 id, u32 object index) for every instance of the room's active list, in list order.
void VM_WriteInstanceList(IBuffer* buffer, bool on);
// The 81 fields of an instance: position, motion, sprite and image, alarms,
// path, flags, box, sprite size, physics body, timeline, layer (new format
// games) and its set variables.
void VM_WriteInstanceDetails(IBuffer* buffer, CInstance* instance);
// u32 the running call's argument count and its arguments; then a counted
// list of call entries: the frames outwards from frame (each but the first
// its own entry), each followed by its call records, newest first.
void VM_WriteCallStack(IBuffer* buffer, VMExec* frame, bool on);
// Six u32: the sizes of the list, stack, map, queue, priority and grid tables.
void VM_WriteDSCounts(IBuffer* buffer);
// u32 38, then the requested render states 1 to 35, the draw colour
// (0xAARRGGBB), the draw alpha (0 to 255) and the 3D flag; off: u32 0.
void VM_WriteGraphicsState(IBuffer* buffer, bool on);
// Globals (flags bit 3), data-structure counts, instance list (flags bit 0).
void VM_WriteDebugOverview(IBuffer* buffer, uint32_t flags);
// The state at a stop: the frame (u64 code address, u32 pc, self and other,
// locals (bit 4), self's details (bit 5) and the call stack (bit 6)), or u64
// -1 without a frame; globals (bit 3); the link's debug output; the
// data-structure counts; the instance list (bit 0); the graphics state
// (bit 1); the link's texture section (bit 2); the link's last error text.
void VM_WriteDebugState(IBuffer* buffer, uint32_t flags);

// Data-structure contents (u32 0xFFFFFFFF alone for an id naming none):
// ranged lists of elements (the stack from the top, the queue from the head,
// the priority queue's values each with its priority as f64, the map's keys
// and values in its order); a grid's width, height, column count n (all
// columns when the grid has at most 400 cells and column is below 0, else
// none; the one column asked for) and its cells column by column.
void GetDSList(IBuffer* buffer, int32_t id, int32_t start);
void GetDSStack(IBuffer* buffer, int32_t id, int32_t start);
void GetDSQueue(IBuffer* buffer, int32_t id, int32_t start);
void GetDSPriority(IBuffer* buffer, int32_t id, int32_t start);
void GetDSMap(IBuffer* buffer, int32_t id, int32_t start);
void GetDSGrid(IBuffer* buffer, int32_t id, int32_t column);

// The debugger's edits: the element (as the getters count them) becomes a
// copy of value; false when the id or the position names nothing.
bool SetDSList(int32_t id, int32_t index, const RValue* value);
bool SetDSStack(int32_t id, int32_t index, const RValue* value);
bool SetDSQueue(int32_t id, int32_t index, const RValue* value);
bool SetDSPriority(int32_t id, int32_t index, const RValue* value);
bool SetDSMap(int32_t id, int32_t index, const RValue* value);
bool SetDSGrid(int32_t id, int32_t x, int32_t y, const RValue* value);
