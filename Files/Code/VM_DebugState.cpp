// The debugger's payload writers and its data-structure edits.
#include "Files/Code/VM_DebugState.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Execute.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Debug.h"
#include "Files/Code/VM_Stack.h"
#include "Files/Code/VMBuffer.h"
#include "Files/Debug/Debug_Packet.h"
#include "Files/Support/Support_DsTables.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics_API/GPUState.h"
#include "Files/Graphics_API/Graphics_RenderState.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Base.h"
#include "Files/Run/GameData.h"
#include "Files/Script/Script_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "files/javascript/JS_Enumerate.h"
#include "files/javascript/JS_Object.h"

namespace {

// Limits on what one reply sends: elements of a list-like structure or map, and cells of a whole
// grid. A 20 by 20 grid has exactly 400 cells and still goes out whole.
constexpr int32_t kMostInRange = 50;
constexpr int64_t kMostGridCells = 400;
// Sent in place of the element total (or grid width) when the id names no structure, so an empty
// structure, which sends 0, stays distinct from a missing one.
constexpr uint32_t kNoStructure = 0xFFFFFFFFu;
// Call records written per frame at most.
constexpr int32_t kMostRecords = 100;

uint32_t IdOf(const CInstance* instance) { return instance != nullptr ? uint32_t(instance->id) : 0; }

uint64_t AddressOf(const void* p) { return uint64_t(reinterpret_cast<uintptr_t>(p)); }

// The value of a member cell (the slot array's, else the map's), or null.
const RValue* Member(OBObjectBase* object, int32_t slot)
{
    // With a slot array present the map is not consulted, so a slot past the array's end gives
    // null.
    if (object->slots != nullptr) return slot < object->slotCount ? &object->slots[slot] : nullptr;
    return object->FindCell(slot);
}

// Writes a count followed by key and value pairs. The count's place is taken first and filled in
// at the end, because skipped members are not known beforehand; the early return leaves it as
// Debug_BeginCount wrote it.
void WriteMap(IBuffer* buffer, OBObjectBase* object, bool on, bool setOnly, int32_t keyBase)
{
    const int32_t at = Debug_BeginCount(buffer);
    if (!on || object == nullptr || object->variables == nullptr) return;
    uint32_t count = 0;
    CHashMap<int32_t, RValue*>& map = *object->variables;
    for (int i = map.Next(0); i >= 0; i = map.Next(i + 1)) {
        const RValue* value = map.At(i).value;
        if (setOnly && RValue_Kind(value) == KIND_UNSET) continue;
        // The base moves keys into a range of their own: with a base of 100000, key 7 is sent as
        // 100007.
        Debug_WriteS32(buffer, keyBase + map.At(i).key);
        VM_WriteValue(buffer, value);
        ++count;
    }
    Debug_EndCount(buffer, at, count);
}

// An interpreter frame's or call record's entry of the call stack.
void WriteCallEntry(IBuffer* buffer, const VMBuffer* code, int32_t pc, const CInstance* self, const CInstance* other,
                    int32_t argc, const RValue* args, OBObjectBase* locals)
{
    // The entry starts with the address of the code bytes, the same kind of address breakpoints
    // use, then the position in them. A missing self or other is sent as id 0.
    Debug_WriteU64(buffer, AddressOf(code != nullptr ? code->code : nullptr));
    Debug_WriteU32(buffer, uint32_t(pc));
    Debug_WriteU32(buffer, IdOf(self));
    Debug_WriteU32(buffer, IdOf(other));
    Debug_WriteU32(buffer, uint32_t(argc));
    for (int32_t i = 0; i < argc; ++i) VM_WriteValue(buffer, &args[i]);
    VM_WriteVariableMap(buffer, locals, true);
}

// A physics variable of the instance's body (0 without a body or world).
float PhysicsField(CInstance* instance, int32_t variable)
{
    RValue v;
    RValue_SetReal(&v, 0.0);
    const auto get = g_BuiltinVariableServices.physicsGet;
    // A missing service, a refused read and a result that is not a number all give 0, so callers
    // can write the field without checking for a body.
    if (get == nullptr || !get(instance, variable, ARRAY_NO_INDEX, &v) || RValue_Kind(&v) != KIND_NUMBER) return 0.0f;
    return float(v.val);
}

} // namespace

// Writes the kind word and then a payload whose size depends on it. Kinds outside the switch have
// no payload, so a reader must know the same list to find the next value.
void VM_WriteValue(IBuffer* buffer, const RValue* value)
{
    // The kind goes out whole, including the top four bits that the switch masks off.
    Debug_WriteU32(buffer, value->kind);
    switch (value->kind & 0x0fffffffu) {
    case KIND_NUMBER:
    case KIND_BOOL: Debug_WriteF64(buffer, value->val); break;
    case KIND_STRING:
        Debug_WriteString(buffer, value->pRefString != nullptr ? value->pRefString->text : nullptr);
        break;
    case KIND_ARRAY:
    case KIND_PTR:
    // References are sent as bare addresses, not contents. For an array the debugger can send that
    // address back, and the link's findArray hook looks it up.
    case KIND_OBJECT: Debug_WriteU64(buffer, AddressOf(value->ptr)); break;
    case KIND_INT32: Debug_WriteS32(buffer, value->v32); break;
    case KIND_INT64: Debug_WriteU64(buffer, uint64_t(value->v64)); break;
    default: break;
    }
}

// Writes the total and the number of elements that follow, and returns that number. A negative
// start asks for everything and is set to 0: a total of 30 gives 30, but 80 gives 0, telling the
// reader to ask in pieces. With start 10 of 80 the remaining 70 are cut to 50; with start 60 the
// last 20 are sent.
int VM_WriteRange(IBuffer* buffer, int32_t total, int32_t* start)
{
    Debug_WriteU32(buffer, uint32_t(total));
    int32_t count;
    if (*start < 0) {
        *start = 0;
        count = total <= kMostInRange ? total : 0;
    } else {
        count = total - *start;
        if (count > kMostInRange) count = kMostInRange;
    }
    Debug_WriteU32(buffer, uint32_t(count));
    return count;
}

void VM_WriteVariableMap(IBuffer* buffer, OBObjectBase* object, bool on) { WriteMap(buffer, object, on, false, 0); }

// Writes members by name rather than by slot number, using the key iterator to find them. The
// count is filled in last because keys without text are skipped.
void VM_WriteObjectProperties(IBuffer* buffer, OBObjectBase* object, bool on)
{
    const int32_t at = Debug_BeginCount(buffer);
    if (!on || object == nullptr) return;
    uint32_t count = 0;
    ForInIterator keys(object, 0, false, true);
    RValue key;
    RValue_SetUndefined(&key);
    while (keys.Next(&key)) {
        const char* name = RValue_Kind(&key) == KIND_STRING && key.pRefString != nullptr ? key.pRefString->text : nullptr;
        if (name != nullptr) {
            RValue value; // a borrowed view
            JS_GetOwnProperty(object, &value, name);
            // An object without the object layer's hooks holds its members in its map.
            if (RValue_Kind(&value) == KIND_UNSET) JS_DefaultGetOwnProperty(object, &value, name);
            Debug_WriteString(buffer, name);
            VM_WriteValue(buffer, &value);
            ++count;
        }
        // The iterator fills the key anew for each round, so it is freed here even when it was
        // skipped. The value is borrowed and must not be freed.
        RValue_Free(&key);
    }
    Debug_EndCount(buffer, at, count);
}

void VM_WriteSetVariables(IBuffer* buffer, OBObjectBase* object, bool on, int32_t keyBase)
{
    WriteMap(buffer, object, on, true, keyBase);
}

// Sends the slot number with each global that is set. Going through Member makes this work whether
// the global object keeps its values in slots or in its map.
void VM_WriteGlobals(IBuffer* buffer, bool on)
{
    const int32_t at = Debug_BeginCount(buffer);
    OBObjectBase* global = Variable_GlobalObject();
    if (!on || global == nullptr) return;
    uint32_t count = 0;
    for (int32_t slot = 0; slot < global->slotCount; ++slot) {
        const RValue* value = Member(global, slot);
        if (value == nullptr || RValue_Kind(value) == KIND_UNSET) continue;
        Debug_WriteS32(buffer, slot);
        VM_WriteValue(buffer, value);
        ++count;
    }
    Debug_EndCount(buffer, at, count);
}

// Sends id and object index for the room's active list, in list order; instances outside that list
// do not appear.
void VM_WriteInstanceList(IBuffer* buffer, bool on)
{
    const int32_t at = Debug_BeginCount(buffer);
    RoomInstances* room = Instance_RoomLists();
    if (!on || room == nullptr) return;
    uint32_t count = 0;
    for (const CInstance* i = room->active.head; i != nullptr; i = i->next, ++count) {
        Debug_WriteU32(buffer, uint32_t(i->id));
        Debug_WriteU32(buffer, uint32_t(i->objectIndex));
    }
    Debug_EndCount(buffer, at, count);
}

// Writes a fixed sequence of fields without names or tags. The order and width of each write are
// the format, so adding, removing or moving one shifts everything the debugger reads after it.
void VM_WriteInstanceDetails(IBuffer* buffer, CInstance* instance)
{
    CInstance& i = *instance;
    Debug_WriteU32(buffer, uint32_t(i.id));
    Debug_WriteU32(buffer, uint32_t(i.objectIndex));
    for (float f : {i.x, i.y, i.direction, i.friction, i.gravity, i.gravityDirection, i.hspeed, i.vspeed, i.speed,
                    i.xprevious, i.yprevious})
        Debug_WriteF32(buffer, f);
    Debug_WriteU32(buffer, uint32_t(i.spriteIndex));
    Debug_WriteF32(buffer, i.imageAlpha);
    Debug_WriteF32(buffer, i.imageAngle);
    Debug_WriteU32(buffer, i.imageBlend);
    Debug_WriteF32(buffer, i.imageIndex);
    Debug_WriteU32(buffer, uint32_t(i.GetImageNumber()));
    Debug_WriteF32(buffer, i.imageSpeed);
    Debug_WriteF32(buffer, i.imageXScale);
    Debug_WriteF32(buffer, i.imageYScale);
    for (int alarm = 0; alarm < 12; ++alarm) Debug_WriteU32(buffer, uint32_t(i.GetAlarm(alarm)));
    Debug_WriteU32(buffer, uint32_t(i.pathIndex));
    Debug_WriteF32(buffer, i.pathPosition);
    Debug_WriteF32(buffer, i.pathPositionPrevious);
    Debug_WriteU32(buffer, uint32_t(i.pathEndAction));
    Debug_WriteF32(buffer, i.pathScale);
    Debug_WriteF32(buffer, i.pathSpeed);
    Debug_WriteF32(buffer, i.pathOrientation);
    Debug_WriteF32(buffer, i.xstart);
    Debug_WriteF32(buffer, i.ystart);
    Debug_WriteU32(buffer, i.persistent ? 1 : 0);
    Debug_WriteF32(buffer, i.depth);
    Debug_WriteU32(buffer, i.visible ? 1 : 0);
    Debug_WriteS32(buffer, i.maskIndex);
    Debug_WriteU32(buffer, i.solid ? 1 : 0);
    // The box is brought up to date first, because the values stored in bbox may lag behind a
    // moved or rescaled instance.
    i.RefreshBox();
    // bbox holds left, top, right, bottom; the payload top, bottom, left, right.
    for (int side : {1, 3, 0, 2}) Debug_WriteS32(buffer, i.bbox[side]);
    SpriteFacts sprite;
    const bool hasSprite =
        g_InstanceServices.spriteFacts != nullptr && g_InstanceServices.spriteFacts(i.spriteIndex, &sprite);
    // Sizes and origin are scaled like the drawn sprite: a width of 32 at scale 2 is sent as 64,
    // and a negative scale gives a negative size. Without sprite facts four zeros keep the layout
    // intact.
    Debug_WriteF32(buffer, hasSprite ? float(sprite.width) * i.imageXScale : 0.0f);
    Debug_WriteF32(buffer, hasSprite ? float(sprite.height) * i.imageYScale : 0.0f);
    Debug_WriteF32(buffer, hasSprite ? float(sprite.xorigin) * i.imageXScale : 0.0f);
    Debug_WriteF32(buffer, hasSprite ? float(sprite.yorigin) * i.imageYScale : 0.0f);
    // The body's fields by the ids of their phy_ variables; the flags as u32.
    constexpr int32_t kActive = 65, kFixedRotation = 64, kRotation = 53, kBullet = 63, kDynamic = 71, kKinematic = 72,
                      kInertia = 67, kMass = 66, kSleeping = 73, kAngularVelocity = 56;
    // Flags come back from the physics service as numbers, so 1.0 becomes the integer 1 and an
    // instance without a body sends 0.
    Debug_WriteU32(buffer, uint32_t(PhysicsField(instance, kActive)));
    Debug_WriteU32(buffer, uint32_t(PhysicsField(instance, kFixedRotation)));
    Debug_WriteF32(buffer, PhysicsField(instance, kRotation));
    // phy_linear_velocity_x and _y, phy_speed_x and _y, phy_position_x and _y.
    for (int32_t variable : {57, 58, 59, 60, 54, 55}) Debug_WriteF32(buffer, PhysicsField(instance, variable));
    Debug_WriteF32(buffer, PhysicsField(instance, kAngularVelocity));
    Debug_WriteU32(buffer, uint32_t(PhysicsField(instance, kBullet)));
    Debug_WriteF32(buffer, PhysicsField(instance, 68)); // phy_com_x
    Debug_WriteF32(buffer, PhysicsField(instance, 69)); // phy_com_y
    Debug_WriteU32(buffer, uint32_t(PhysicsField(instance, kDynamic)));
    Debug_WriteU32(buffer, uint32_t(PhysicsField(instance, kKinematic)));
    Debug_WriteF32(buffer, PhysicsField(instance, kInertia));
    Debug_WriteF32(buffer, PhysicsField(instance, kMass));
    Debug_WriteU32(buffer, uint32_t(PhysicsField(instance, kSleeping)));
    Debug_WriteU32(buffer, uint32_t(i.timelineIndex));
    Debug_WriteU32(buffer, i.timelineRunning ? 1 : 0);
    Debug_WriteF32(buffer, i.timelineSpeed);
    Debug_WriteF32(buffer, i.timelinePosition);
    Debug_WriteU32(buffer, i.timelineLoop ? 1 : 0);
    // This field exists in games of the new format alone, so the reader must know the game's
    // format before it can place the variables that follow.
    if (g_GameHeader.newFormat) Debug_WriteF32(buffer, float(i.layerId));
    // The instance's own variables end the record, unset ones left out and their keys raised by
    // 100000.
    VM_WriteSetVariables(buffer, instance, true, 100000);
}

// Writes the current script arguments, then one entry per caller. Switched off, the argument count
// is replaced by 0xFFFFFFFF and nothing follows.
void VM_WriteCallStack(IBuffer* buffer, VMExec* frame, bool on)
{
    if (!on) {
        Debug_WriteU32(buffer, 0xFFFFFFFFu);
        return;
    }
    int argc = 0;
    const RValue* args = Script_CurrentArguments(&argc);
    Debug_WriteU32(buffer, uint32_t(argc));
    for (int i = 0; i < argc; ++i) VM_WriteValue(buffer, &args[i]);
    const int32_t at = Debug_BeginCount(buffer);
    uint32_t count = 0;
    for (VMExec* f = frame; f != nullptr; f = f->outer) {
        // The innermost frame gets no entry, since VM_WriteDebugState has already sent its code,
        // position, self, other and locals. Its call records are still walked below.
        if (f != frame) {
            WriteCallEntry(buffer, f->buffer, f->pc, f->self, f->other, f->argumentCount, f->arguments, f->locals);
            ++count;
        }
        // Positions in call records are byte distances back from the end of the frame's stack, so
        // the end is needed to turn them into addresses: a distance of 48 means end - 48.
        const uint8_t* end = f->stack + f->stackSize;
        const uint8_t* record = f->stackBase;
        // The walk stops at a null record, at the frame's call depth or after 100 records,
        // whichever comes first. This keeps deep recursion from flooding the payload.
        for (int32_t n = 0; record != nullptr && n < kMostRecords && n < f->callDepth; ++n) {
            VMCallRecord r;
            // The record is copied out of the raw stack bytes, so reading it does not depend on
            // its alignment there.
            std::memcpy(&r, record, sizeof r);
            if (r.buffer == nullptr) break;
            WriteCallEntry(buffer, r.buffer, r.pc, r.self, r.other, r.argumentCount,
                           reinterpret_cast<const RValue*>(end - r.argumentsFromEnd), r.locals);
            ++count;
            // A negative distance marks the outermost record, which has no caller in this frame.
            record = r.stackBaseFromEnd < 0 ? nullptr : end - r.stackBaseFromEnd;
        }
    }
    Debug_EndCount(buffer, at, count);
}

// Sends the lengths of the tables, not the number of structures in use, so a debugger can try the
// ids below each length. The order puts stacks before maps, unlike the kind numbers used by the
// link's structure requests.
void VM_WriteDSCounts(IBuffer* buffer)
{
    int32_t lists = 0, stacks = 0, maps = 0, capacity = 0, queues = 0, priorities = 0, grids = 0;
    DsList_GetTable(&lists);
    DsStack_GetTable(&stacks);
    {
        // The map table is read under its lock, and the inner scope releases it before the
        // remaining tables are read.
        DsMutexGuard lock;
        DsMap_GetTable(&maps, &capacity);
    }
    DsQueue_GetTable(&queues);
    DsPriority_GetTable(&priorities);
    DsGrid_GetTable(&grids);
    for (int32_t n : {lists, stacks, maps, queues, priorities, grids}) Debug_WriteU32(buffer, uint32_t(n));
}

void VM_WriteGraphicsState(IBuffer* buffer, bool on)
{
    if (!on) {
        Debug_WriteU32(buffer, 0);
        return;
    }
    Debug_WriteU32(buffer, 38);
    g_GPUState.WriteRenderStates(buffer);
    // The script colour 0xAABBGGRR as 0xAARRGGBB.
    const uint32_t c = Draw_GetColour();
    // Swaps the lowest and third bytes and keeps the other two: 0xFF112233 becomes 0xFF332211.
    Debug_WriteU32(buffer, (c & 0xFF00FF00u) | (c & 0xFFu) << 16 | (c >> 16 & 0xFFu));
    // The fraction is cut off, so an alpha of 0.5 gives 127.
    Debug_WriteU32(buffer, uint32_t(Draw_GetAlpha() * 255.0f));
    Debug_WriteU32(buffer, g_RenderShadows.threeDMode ? 1 : 0);
}

// A shorter form of VM_WriteDebugState with the same bits for the same sections: 8 for globals and
// 1 for instances. The structure counts are sent regardless.
void VM_WriteDebugOverview(IBuffer* buffer, uint32_t flags)
{
    VM_WriteGlobals(buffer, (flags & 8) != 0);
    VM_WriteDSCounts(buffer);
    VM_WriteInstanceList(buffer, (flags & 1) != 0);
}

// Writes the full state in a fixed order. The flag bits are 1 instances, 2 graphics, 4 textures, 8
// globals, 16 locals, 32 details of self and 64 call stack. A section switched off still writes
// its short empty form, so the reader never loses its place.
void VM_WriteDebugState(IBuffer* buffer, uint32_t flags)
{
    VMDebugServer* server = VM_DebugServer();
    if (VMExec* f = VM_CurrentFrame()) {
        Debug_WriteU64(buffer, AddressOf(f->code));
        Debug_WriteU32(buffer, uint32_t(f->pc));
        // In object mode self and other are sent as object values with an address, since they need
        // not be instances with an id. A null one has address 0.
        if (GC_ObjectMode()) {
            for (CInstance* instance : {f->self, f->other}) {
                RValue v;
                v.pObj = instance, v.flags = 0, v.kind = KIND_OBJECT;
                VM_WriteValue(buffer, &v);
            }
        } else {
            Debug_WriteU32(buffer, IdOf(f->self));
            Debug_WriteU32(buffer, IdOf(f->other));
        }
        VM_WriteVariableMap(buffer, f->locals, (flags & 16) != 0);
        // The details writer reads instance fields, so self must really be an instance. The u32
        // before it tells the reader whether details follow.
        if ((flags & 32) != 0 && f->self != nullptr && f->self->kind == ObjectKind_Instance) {
            Debug_WriteU32(buffer, 1);
            VM_WriteInstanceDetails(buffer, f->self);
        } else {
            Debug_WriteU32(buffer, 0);
        }
        VM_WriteCallStack(buffer, f, (flags & 64) != 0);
    } else {
        // An address of all ones stands for no running frame. Position, self, other, locals,
        // details and call stack are then left out, and the globals come next.
        Debug_WriteU64(buffer, ~uint64_t{0});
    }
    VM_WriteGlobals(buffer, (flags & 8) != 0);
    if (server != nullptr && server->writeDebugOutput != nullptr)
        server->writeDebugOutput(buffer);
    else
        Debug_WriteString(buffer, "");
    VM_WriteDSCounts(buffer);
    VM_WriteInstanceList(buffer, (flags & 1) != 0);
    VM_WriteGraphicsState(buffer, (flags & 2) != 0);
    if (server != nullptr && server->writeTextures != nullptr)
        server->writeTextures(buffer, (flags & 4) != 0);
    else
        Debug_WriteU32(buffer, 0);
    if (server != nullptr && server->writeLastError != nullptr)
        server->writeLastError(buffer);
    else
        Debug_WriteString(buffer, "");
}

// --- data structures ------------------------------------------------------------------

namespace {

// Shared lookup for the structures whose table getter has one count. Negative ids, ids past the
// table and empty slots all give null, so callers need one check.
template <class T> T* Structure(T** (*table)(int32_t*), int32_t id)
{
    int32_t count = 0;
    T** slots = table(&count);
    return id >= 0 && id < count && slots != nullptr ? slots[id] : nullptr;
}

// Separate from Structure because the map table's getter also reports a capacity. The callers hold
// the DsMutexGuard around this and for as long as they use the map.
CDS_Map* MapOf(int32_t id)
{
    int32_t count = 0, capacity = 0;
    CDS_Map** slots = DsMap_GetTable(&count, &capacity);
    return id >= 0 && id < count && slots != nullptr ? slots[id] : nullptr;
}

} // namespace

void GetDSList(IBuffer* buffer, int32_t id, int32_t start)
{
    CDS_List* list = Structure(DsList_GetTable, id);
    if (list == nullptr) return Debug_WriteU32(buffer, kNoStructure);
    // VM_WriteRange turns a negative start into 0, so the loop can add start without testing it
    // again.
    const int count = VM_WriteRange(buffer, list->Size(), &start);
    for (int i = 0; i < count; ++i) VM_WriteValue(buffer, list->Get(start + i));
}

void GetDSStack(IBuffer* buffer, int32_t id, int32_t start)
{
    CDS_Stack* stack = Structure(DsStack_GetTable, id);
    if (stack == nullptr) return Debug_WriteU32(buffer, kNoStructure);
    const int count = VM_WriteRange(buffer, stack->Size(), &start);
    for (int i = 0; i < count; ++i) VM_WriteValue(buffer, stack->At(start + i));
}

void GetDSQueue(IBuffer* buffer, int32_t id, int32_t start)
{
    CDS_Queue* queue = Structure(DsQueue_GetTable, id);
    if (queue == nullptr) return Debug_WriteU32(buffer, kNoStructure);
    const int count = VM_WriteRange(buffer, queue->Size(), &start);
    for (int i = 0; i < count; ++i) VM_WriteValue(buffer, queue->At(start + i));
}

// Sends each value followed by its priority as a double. A priority that is neither a number nor a
// bool is sent as 0, which keeps the pairs the same shape.
void GetDSPriority(IBuffer* buffer, int32_t id, int32_t start)
{
    CDS_Priority* priority = Structure(DsPriority_GetTable, id);
    if (priority == nullptr) return Debug_WriteU32(buffer, kNoStructure);
    const int count = VM_WriteRange(buffer, priority->Size(), &start);
    for (int i = 0; i < count; ++i) {
        VM_WriteValue(buffer, priority->ValueAt(start + i));
        const RValue* p = priority->PriorityAt(start + i);
        Debug_WriteF64(buffer, RValue_Kind(p) == KIND_NUMBER || RValue_Kind(p) == KIND_BOOL ? p->val : 0.0);
    }
}

void GetDSMap(IBuffer* buffer, int32_t id, int32_t start)
{
    // Held for the whole function: the pairs are collected as pointers into the map, and a change
    // by another thread could leave them dangling.
    DsMutexGuard lock;
    CDS_Map* map = MapOf(id);
    if (map == nullptr) return Debug_WriteU32(buffer, kNoStructure);
    const int32_t total = map->Size();
    const int count = VM_WriteRange(buffer, total, &start);
    std::vector<const DsMapPair*> pairs;
    int32_t position = 0;
    map->ForEach([&](const DsMapPair& pair) {
        // A map has no access by index, so positions are counted along its own walk. With start 10
        // and count 50, the pairs at positions 10 to 59 are kept.
        if (position >= start && position < start + count) pairs.push_back(&pair);
        ++position;
    });
    for (const DsMapPair* pair : pairs) {
        VM_WriteValue(buffer, &pair->key);
        VM_WriteValue(buffer, &pair->value);
    }
    // The count has already been sent, so finding fewer pairs than promised is logged, once for
    // each missing pair.
    for (int i = int(pairs.size()); i < count; ++i)
        dbg_csol->Output("GetDSMap ERROR: mapSize=%d startIndex=%d count=%d\n", total, start, count);
}

// Sends width, height, the number of columns and then their cells. A negative column asks for the
// whole grid: 20 by 20 sends 20 columns, while 21 by 20, at 420 cells, sends none and has to be
// read column by column.
void GetDSGrid(IBuffer* buffer, int32_t id, int32_t column)
{
    CDS_Grid* grid = Structure(DsGrid_GetTable, id);
    if (grid == nullptr) return Debug_WriteU32(buffer, kNoStructure);
    const int32_t width = grid->Width(), height = grid->Height();
    Debug_WriteU32(buffer, uint32_t(width));
    Debug_WriteU32(buffer, uint32_t(height));
    int32_t n = 1;
    if (column < 0) {
        // The product is taken in 64 bits because large sides, such as 65536 by 65536, would
        // overflow 32 bits and could pass the limit.
        n = int64_t(width) * height <= kMostGridCells ? width : 0;
        column = 0;
    } else if (column >= width) {
        n = 0; // no such column: nothing to send
    }
    Debug_WriteU32(buffer, uint32_t(n));
    // Cells go out column by column, top to bottom within each, so a single column has the same
    // layout as a part of the whole grid.
    for (int32_t x = column; x < column + n; ++x)
        for (int32_t y = 0; y < height; ++y) VM_WriteValue(buffer, grid->Cell(x, y));
}

bool SetDSList(int32_t id, int32_t index, const RValue* value)
{
    CDS_List* list = Structure(DsList_GetTable, id);
    // The index is tested here because Replace on a list gives no result to return; the stack,
    // queue and priority edits below pass on what their replace call reports.
    if (list == nullptr || index < 0 || index >= list->Size()) return false;
    list->Replace(index, value);
    return true;
}

bool SetDSStack(int32_t id, int32_t index, const RValue* value)
{
    CDS_Stack* stack = Structure(DsStack_GetTable, id);
    return stack != nullptr && stack->Replace(index, value);
}

bool SetDSQueue(int32_t id, int32_t index, const RValue* value)
{
    CDS_Queue* queue = Structure(DsQueue_GetTable, id);
    return queue != nullptr && queue->Replace(index, value);
}

bool SetDSPriority(int32_t id, int32_t index, const RValue* value)
{
    CDS_Priority* priority = Structure(DsPriority_GetTable, id);
    return priority != nullptr && priority->ReplaceValue(index, value);
}

// The index is the position in the map's walk, as GetDSMap sends it, so it is valid as long as the
// map has not changed since that read.
bool SetDSMap(int32_t id, int32_t index, const RValue* value)
{
    DsMutexGuard lock;
    CDS_Map* map = MapOf(id);
    if (map == nullptr || index < 0 || index >= map->Size()) return false;
    RValue key;
    RValue_SetUndefined(&key);
    int32_t position = 0;
    map->ForEach([&](const DsMapPair& pair) {
        // The key is copied out and the value replaced after the walk has ended, so the map is not
        // modified while it is being iterated.
        if (position++ == index) RValue_Copy(&key, &pair.key);
    });
    const bool replaced = map->Replace(&key, value);
    // The copy made above is owned here and has to be freed whether or not the replacement
    // succeeded.
    RValue_Free(&key);
    return replaced;
}

bool SetDSGrid(int32_t id, int32_t x, int32_t y, const RValue* value)
{
    CDS_Grid* grid = Structure(DsGrid_GetTable, id);
    // Both coordinates are checked before the write, so a position that a resized grid no longer
    // has is refused with false.
    if (grid == nullptr || x < 0 || y < 0 || x >= grid->Width() || y >= grid->Height()) return false;
    grid->SetCell(x, y, value);
    return true;
}
