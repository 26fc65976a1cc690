// The game structure the debugger asks for with command 2: code records with
// their bytecode, objects with their events, scripts, names, rooms with their
// creation codes, timelines.
#include "Files/Debug/Debug_LinkInternal.h"

#include <cstring>

#include "Files/Buffer/IBuffer.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Debug/Debug_Packet.h"
#include "Files/Event/Event_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/GameData.h"
#include "Files/Script/Script_Class.h"
#include "Files/Script/Script_Main.h"
#include "Files/Timeline/TimeLine_Main.h"
#include "Files/Variable/Variable_Access.h"

namespace {

// Serialises the loaded game's static structure into one buffer for the debugger, with a tag word
// opening each section. Code records go first with their bytes; objects, scripts, rooms and
// timelines then refer to code by index and by address in this process. Sections that may leave
// out entries reserve their count with Debug_BeginCount and fill it with Debug_EndCount once the
// entries are written.
enum : uint32_t {
    kVersionTag = 0x5645525F,
    kCodeTag = 0x434F4445,
    kObjectTag = 0x4F424A5F,
    kScriptTag = 0x53435254,
    kNameTag = 0x46554E43,
    kRoomTag = 0x43434F44,
    kTimelineTag = 0x544D4C4E,
};

// Null and records without bytecode both give 0, so callers can pass whatever they looked up. The
// address is that of the whole bytecode block; startOffset is not added.
uint64_t CodeAddress(const CCode* code)
{
    return code && code->bytecode ? uint64_t(reinterpret_cast<uintptr_t>(code->bytecode->code)) : 0;
}

void WriteCodeRecords(IBuffer* b)
{
    Debug_WriteU32(b, kCodeTag);
    Debug_WriteU32(b, uint32_t(Code_ListCount()));
    int written = 0;
    for (const CCode* c = Code_ListHead(); c != nullptr; c = c->next, ++written) {
        Debug_WriteU32(b, uint32_t(c->index));
        Debug_WriteString(b, c->name);
        // A record that starts partway into its bytecode block is sent with a size of 0 and no
        // bytes, as is one without bytecode.
        if (c->startOffset != 0 || !c->bytecode) {
            Debug_WriteU32(b, 0);
            continue;
        }
        const uint32_t size = uint32_t(c->bytecode->size);
        Debug_WriteU32(b, size);
        Debug_WriteBytes(b, c->bytecode->code, size);
        static const uint8_t kZeros[4] = {};
        // Pads to a multiple of 4, while the size already written stays unpadded: 10 bytes get (4
        // - 2) % 4 = 2 zeros. The outer % 4 turns the 4 that a size of 8 would give into 0.
        Debug_WriteBytes(b, kZeros, (4 - size % 4) % 4);
    }
    dbg_csol->Output("%d code buffers added (%d)\n", written, int(b->Position()));
}

void WriteObjects(IBuffer* b)
{
    Debug_WriteU32(b, kObjectTag);
    const int32_t at = Debug_BeginCount(b);
    uint32_t count = 0;
    for (int32_t i = 0, n = Object_Count(); i < n; ++i) {
        const CObjectDef* o = Object_Get(i);
        if (!o)
            continue;
        ++count;
        Debug_WriteU32(b, uint32_t(o->index));
        // Repacked so that what is sent does not depend on the OBJECT_FLAG_ values: visible and
        // persistent together give 5.
        const uint32_t flags = ((o->flags & OBJECT_FLAG_VISIBLE) ? 1 : 0) | ((o->flags & OBJECT_FLAG_SOLID) ? 2 : 0) |
                               ((o->flags & OBJECT_FLAG_PERSISTENT) ? 4 : 0);
        Debug_WriteU32(b, flags);
        Debug_WriteU32(b, uint32_t(o->spriteIndex));
        Debug_WriteU32(b, uint32_t(o->maskIndex));
        Debug_WriteU32(b, uint32_t(o->depth));
        Debug_WriteU32(b, uint32_t(o->parentIndex));
        Debug_WriteString(b, o->name);
        for (int kind = 0; kind < OBJECT_EVENT_KINDS; ++kind) {
            const ObjectEventList& list = o->events[kind];
            // Counted in a pass of its own because the number precedes the entries, so this test
            // has to match the one that skips entries below. A kind with none still writes 0,
            // since kinds are told apart only by position.
            uint32_t withCode = 0;
            for (int32_t e = 0; e < list.count; ++e)
                withCode += list.entries[e].event && list.entries[e].event->code ? 1 : 0;
            Debug_WriteU32(b, withCode);
            for (int32_t e = 0; e < list.count; ++e) {
                const CEvent* event = list.entries[e].event;
                if (!event || !event->code)
                    continue;
                Debug_WriteU32(b, uint32_t(list.entries[e].subtype));
                Debug_WriteU32(b, uint32_t(event->code->index));
                Debug_WriteU64(b, CodeAddress(event->code));
                Debug_WriteString(b, event->code->name);
            }
        }
    }
    Debug_EndCount(b, at, count);
}

void WriteScripts(IBuffer* b)
{
    Debug_WriteU32(b, kScriptTag);
    const int32_t at = Debug_BeginCount(b);
    uint32_t count = 0;
    for (int i = 0, n = Script_Count(); i < n; ++i) {
        const CScript* s = Script_Get(i);
        if (!s)
            continue;
        ++count;
        const CCode* code = s->code;
        // The 0xFFFFFFFF also tells the reader that the two addresses are absent and the name
        // comes next.
        Debug_WriteU32(b, code ? uint32_t(code->index) : 0xFFFFFFFFu);
        if (code) {
            Debug_WriteU64(b, CodeAddress(code));
            Debug_WriteU64(b, CodeAddress(code) + uint64_t(code->startOffset));
        }
        Debug_WriteString(b, s->name);
    }
    Debug_EndCount(b, at, count);
}

void WriteNames(IBuffer* b)
{
    Debug_WriteU32(b, kNameTag);
    const int functions = Function_Count();
    Debug_WriteU32(b, uint32_t(functions));
    for (int i = 0; i < functions; ++i) {
        const char* name = nullptr;
        BuiltinHandler handler;
        int argc;
        uint8_t flag;
        Function_GetEntry(i, &name, &handler, &argc, &flag);
        Debug_WriteString(b, name);
    }
    // Built-in variables here and the string table at the end are sent only when newFormat is off.
    // Nothing in this section says so, so the reader must know the format.
    if (!g_GameHeader.newFormat) {
        int named = 0;
        // Stops at the first missing or nameless entry, so the count covers just the unbroken run
        // at the start of the table.
        while (named < Variable_BuiltinCount() && Variable_BuiltinEntry(named) && Variable_BuiltinEntry(named)->name)
            ++named;
        Debug_WriteU32(b, uint32_t(named));
        for (int i = 0; i < named; ++i)
            Debug_WriteString(b, Variable_BuiltinEntry(i)->name);
    }
    int32_t at = Debug_BeginCount(b);
    uint32_t count = 0;
    for (int i = 0, n = Variable_GlobalCount(); i < n; ++i)
        if (const char* name = Variable_GlobalName(i)) {
            Debug_WriteS32(b, i);
            Debug_WriteString(b, name);
            ++count;
        }
    Debug_EndCount(b, at, count);
    at = Debug_BeginCount(b);
    count = 0;
    for (int i = 0, n = Variable_InstanceCount(); i < n; ++i)
        if (const char* name = Variable_InstanceName(i)) {
            // Instance slots are shifted by 100000 and locals by 200000 to tell them from global
            // slots: slot 5 is sent as 100005.
            Debug_WriteS32(b, i + 100000);
            Debug_WriteString(b, name);
            ++count;
        }
    Debug_EndCount(b, at, count);
    const int entries = Variable_LocalsEntryCount();
    Debug_WriteU32(b, uint32_t(entries));
    for (int e = 0; e < entries; ++e) {
        Debug_WriteString(b, Variable_LocalsCodeName(e));
        const int locals = Variable_LocalsNameCount(e);
        Debug_WriteU32(b, uint32_t(locals));
        for (int l = 0; l < locals; ++l) {
            // Numbering restarts for each code entry, so 200002 is the third local of whichever
            // entry it was listed under.
            Debug_WriteS32(b, l + 200000);
            Debug_WriteString(b, Variable_LocalsName(e, l));
        }
    }
    if (!g_GameHeader.newFormat) {
        Debug_WriteU64(b, uint64_t(reinterpret_cast<uintptr_t>(g_GameData.stringList)));
        Debug_WriteU32(b, g_GameData.stringCount);
        for (uint32_t i = 0; i < g_GameData.stringCount; ++i)
            Debug_WriteString(b, GameData_String(i));
    }
}

void WriteRooms(IBuffer* b)
{
    Debug_WriteU32(b, kRoomTag);
    const int rooms = Room_GetCount();
    Debug_WriteU32(b, uint32_t(rooms));
    // The debug information's creation-code names run over the instances written in all rooms.
    uint32_t written = 0;
    for (int r = 0; r < rooms; ++r) {
        const CRoom* room = Room_Get(r);
        // A missing room still gets an entry, with no name, no code and a count of 0, so an
        // entry's position remains the room number.
        Debug_WriteString(b, room ? room->name : nullptr);
        if (room && room->creationCode) {
            Debug_WriteU32(b, uint32_t(room->creationCode->index));
            Debug_WriteU64(b, CodeAddress(room->creationCode));
        } else {
            Debug_WriteU32(b, 0xFFFFFFFFu);
        }
        const int32_t at = Debug_BeginCount(b);
        uint32_t count = 0;
        if (room)
            for (const RoomInstanceRecord* i : room->definition.instances) {
                const CCode* code = i->id >= 0 && i->creationCode >= 0 ? Code_GetByIndex(i->creationCode) : nullptr;
                if (!code)
                    continue;
                Debug_WriteU32(b, uint32_t(code->index));
                Debug_WriteU64(b, CodeAddress(code));
                // The name counter advances only for instances that are written and is not reset
                // between rooms: if the first room writes 3, the second begins with name 3.
                Debug_WriteString(b, DebugInfo_InstanceName(written++));
                Debug_WriteU32(b, uint32_t(i->id));
                ++count;
            }
        Debug_EndCount(b, at, count);
    }
}

void WriteTimelines(IBuffer* b)
{
    Debug_WriteU32(b, kTimelineTag);
    const int timelines = TimeLine_GetCount();
    Debug_WriteU32(b, uint32_t(timelines));
    for (int t = 0; t < timelines; ++t) {
        Debug_WriteString(b, TimeLine_GetName(t));
        const CTimeLine* line = TimeLine_Get(t);
        const int moments = line ? line->GetCount() : 0;
        Debug_WriteU32(b, uint32_t(moments));
        for (int m = 0; m < moments; ++m) {
            Debug_WriteU32(b, uint32_t(line->GetTime(m)));
            const TimeLineAction action = line->GetEvent(m);
            // The script test comes first, so TimeLineAction_Event is asked only about actions
            // that are not scripts. Script moments are sent as having no code.
            const CCode* code = TimeLineAction_IsScript(action) ? nullptr : TimeLineAction_Event(action)
                                                                               ? TimeLineAction_Event(action)->code
                                                                               : nullptr;
            Debug_WriteU32(b, code ? uint32_t(code->index) : 0xFFFFFFFFu);
            // Unlike in scripts and rooms, the address follows even without code, as 0, so each
            // moment has the same size.
            Debug_WriteU64(b, CodeAddress(code));
        }
    }
}

} // namespace

// No section length is sent, so a reader finds the next section only by parsing the one before it.
// Any change to a field or to the order of these calls must be matched on the reading side.
void Debug_WriteGameStructure(IBuffer* b)
{
    Debug_WriteU32(b, kVersionTag);
    Debug_WriteU32(b, 8);
    Debug_WriteU32(b, 0);
    WriteCodeRecords(b);
    WriteObjects(b);
    WriteScripts(b);
    WriteNames(b);
    WriteRooms(b);
    WriteTimelines(b);
}
