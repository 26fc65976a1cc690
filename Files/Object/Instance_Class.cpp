/*
 * Creates, changes, copies and destroys game instances, and keeps the depth-ordered room list and
 * the id table that hold them. An object change runs in two stages: ChangeObject switches the
 * instance's fields at once and queues it, and FinishObjectChange later moves it between the
 * objects' instance lists and re-sorts it. Motion is stored twice, as hspeed/vspeed and as
 * direction/speed, and each motion setter recomputes the other pair. Changes that affect the
 * bounding box only mark it dirty, and RefreshBox has it computed on demand. The room list is
 * sorted by sortDepth, a copy of depth taken when an instance is placed, so depth can change while
 * the list stays ordered.
 */
#include "Files/Object/Instance_Class.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Files/Code/Code_Variable.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Run/GameData.h"
#include "Platform/Hash.h"

// Hooks into other subsystems. Each is tested before it is called, so an unset hook skips its step
// or gives a neutral result such as 0 frames.
InstanceServices g_InstanceServices;
// The three pending lists hold plain pointers and own nothing. An instance that is destroyed must
// be erased from all of them, which the destructor does.
std::vector<CInstance*> g_PendingObjectChanges;
std::vector<CInstance*> g_PendingDepthChanges;
std::vector<CInstance*> g_PendingActivationChanges;

namespace {

// Made on first use and never deleted, so the table does not depend on the order in which statics
// are constructed or destroyed.
CHash<CInstance>& IdTable()
{
    static CHash<CInstance>* table = new CHash<CInstance>(512);
    return *table;
}

// Null until Instance_SetRoomLists is called; until then Instance_ReinsertByDepth does nothing.
RoomInstances* s_roomLists = nullptr;

constexpr double kPi = 3.141592653589793;

// Within 0.0001 of an integer: that integer.
float SnapToInteger(float value)
{
    // Removes the residue of trigonometry and square roots: 2.99995 becomes 3, while 2.999 stays
    // as it is.
    const float nearest = std::round(value);
    return std::fabs(value - nearest) < 0.0001f ? nearest : value;
}

// Removes every occurrence and keeps the order of the rest; an instance that is not in the list
// changes nothing.
void EraseFrom(std::vector<CInstance*>& list, CInstance* instance)
{
    list.erase(std::remove(list.begin(), list.end(), instance), list.end());
}

} // namespace

// --- Construction --------------------------------------------------------------------

CInstance::CInstance(float startX, float startY, int32_t instanceId, int32_t index, bool addToObjectLists)
    : OBObjectBase(Variable_InstanceCount(), KIND_UNSET)
{
    for (InstanceLink& link : collisionLinks)
        link.Reset();
    withLink.Reset();
    if (g_InstanceServices.dispatchSerial)
        createSerial = g_InstanceServices.dispatchSerial();
    for (int32_t& counter : alarm)
        counter = -1;
    // The sprite, skeleton and collision hooks reached from here run before this constructor sets
    // the position and id, so they must not rely on either.
    SetObjectIndex(index, addToObjectLists);
    x = startX;
    y = startY;
    xstart = xprevious = startX;
    ystart = yprevious = startY;
    id = instanceId;
    // The place in the object table is kept for as long as the instance lives; the destructor
    // gives it back through ObjectTable_Remove.
    tableIndex = ObjectTable_Add(this);
    if (g_GameHeader.objectMode && g_InstanceServices.addBuiltinAccessors)
        g_InstanceServices.addBuiltinAccessors(this);
    kind = ObjectKind_Instance;
    // Instances record no creation texts.
    MemoryManager::Free(creationTrace);
    // Cleared after the free so that no later code can read or free the released text.
    creationTrace = nullptr;
    creationCallStack = nullptr;
}

// Undoes the registrations with the object lists, pending lists, object table and collision layer.
// It does not itself unlink the instance from a room list, which InstanceList::Delete does before
// deleting.
CInstance::~CInstance()
{
    if (physicsObject != nullptr && g_InstanceServices.destroyPhysicsBody)
        g_InstanceServices.destroyPhysicsBody(this);
    physicsObject = nullptr;
    // While an object change is pending, objectDef is already the new object, whose list
    // FinishObjectChange has not yet filled; the old object is handled separately below.
    if (objectDef != nullptr)
        objectDef->RemoveInstance(this);
    // An instance deleted while its object change is pending still sits in
    // the old object's lists and on the pending lists.
    if (pendingOldObject != nullptr)
        pendingOldObject->RemoveInstance(this);
    EraseFrom(g_PendingObjectChanges, this);
    EraseFrom(g_PendingDepthChanges, this);
    EraseFrom(g_PendingActivationChanges, this);
    if (skeleton != nullptr && g_InstanceServices.freeSkeleton)
        g_InstanceServices.freeSkeleton(skeleton);
    skeleton = nullptr;
    ObjectTable_Remove(this);
    if (g_InstanceServices.collisionRemove)
        g_InstanceServices.collisionRemove(this);
}

void CInstance::MarkBoxDirty()
{
    bboxDirty = 1;
    if (g_InstanceServices.collisionMarkDirty)
        g_InstanceServices.collisionMarkDirty(this);
}

void CInstance::RefreshBox()
{
    // The flag is not cleared here; that is left to the hook, and while the flag stays set every
    // call computes again.
    if (bboxDirty && g_InstanceServices.computeBoundingBox)
        g_InstanceServices.computeBoundingBox(this);
}

// Finds the cell of a variable slot and remembers its address under the place the object's layout
// gives to k. Returns null when the instance has no slots or the slot is negative.
RValue* CInstance::FixedCellSlow(uint32_t k, int32_t slot)
{
    if (slotCount == 0 || slot < 0)
        return nullptr;
    // With a plain slot array the cell is found by index alone, so nothing is remembered; a slot
    // beyond the capacity gives null.
    if (slots != nullptr)
        return slot < slotCapacity ? &slots[slot] : nullptr;
    RValue* cell = SlotRef(slot);
    if (objectDef == nullptr)
        return cell;
    const uint16_t* places = nullptr;
    const uint32_t place = Object_FixedPlace(objectDef->index, k, &places);
    // A variable without a fixed place in this object is still returned, just not remembered.
    if (place == OBJECT_NO_FIXED_PLACE)
        return cell;
    // Remembered cells are indexed by the layout they were stored under. With another layout the
    // same index means another variable, so they are all dropped first.
    if (places != fixedPlaces)
        ClearFixedCells();
    if (place >= fixedCapacity) {
        // At least doubles, with a minimum of 8, and always covers the place: capacity 0 and place
        // 3 give 8, capacity 8 and place 8 give 16, capacity 16 and place 40 give 41.
        const uint32_t grown = std::max<uint32_t>(place + 1, std::max<uint32_t>(8, fixedCapacity * 2));
        MemoryManager::SetLength(&fixedCells, sizeof(RValue*) * grown, "Files/Object/Instance_Class", __LINE__);
        // Lengthening leaves the added entries unset, and null marks a place whose cell is not yet
        // known.
        for (uint32_t i = fixedCapacity; i < grown; ++i)
            fixedCells[i] = nullptr;
        fixedCapacity = grown;
    }
    fixedPlaces = places;
    fixedKnown = Object_FixedVariableCount();
    fixedCells[place] = cell;
    return cell;
}

// Switches the object at once, unlike ChangeObject, which defers the list changes. Use it only
// where no loop is walking the objects' instance lists.
void CInstance::SetObjectIndex(int32_t index, bool addToObjectLists)
{
    // The fixed places are the former object's.
    ClearFixedCells();
    objectIndex = index == -1 ? 0 : index;
    if (objectDef != nullptr)
        objectDef->RemoveInstance(this);
    objectDef = Object_Get(index);
    // An unknown object leaves objectDef null and keeps the present flags, depth and sprite.
    if (objectDef == nullptr)
        return;
    if (addToObjectLists)
        objectDef->AddInstance(this);
    TakeObjectFlags(objectDef);
    depth = float(objectDef->depth);
    SetSpriteIndex(objectDef->spriteIndex);
    MarkBoxDirty();
}

// Depth is left out on purpose: SetObjectIndex always takes the object's depth, ChangeObject only
// in the older format.
void CInstance::TakeObjectFlags(const CObjectDef* def)
{
    maskIndex = def->maskIndex;
    solid = (def->flags & OBJECT_FLAG_SOLID) != 0;
    visible = (def->flags & OBJECT_FLAG_VISIBLE) != 0;
    persistent = (def->flags & OBJECT_FLAG_PERSISTENT) != 0;
}

void CInstance::SetSpriteIndex(int32_t sprite)
{
    spriteIndex = sprite;
    SpriteFacts facts;
    const bool exists = g_InstanceServices.spriteFacts && g_InstanceServices.spriteFacts(sprite, &facts);
    if (exists) {
        // A skeleton state belongs to the sprite it was made for, so it is freed and made again
        // from the new spriteIndex, which is why that field is written first.
        if (skeleton != nullptr && g_InstanceServices.freeSkeleton)
            g_InstanceServices.freeSkeleton(skeleton);
        skeleton = nullptr;
        GetSkeletonInstance();
    }
    // A missing sprite counts as 0 frames, so any image index from 0 up restarts at 0. With 4
    // frames, 3.7 truncates to 3 and is kept, while 4.0 goes back to 0.
    const int frames = exists ? facts.frames : 0;
    if (Real_ToInt32Trunc(imageIndex) >= frames)
        imageIndex = 0;
    MarkBoxDirty();
}

int CInstance::GetImageNumber() const
{
    SpriteFacts facts;
    if (!g_InstanceServices.spriteFacts || !g_InstanceServices.spriteFacts(spriteIndex, &facts))
        return 0;
    // Sprites of kind 2 take their frame count from the skeleton state instead of the sprite's
    // facts.
    if (facts.kind != 2)
        return facts.frames;
    // The const is cast away because asking for the state may create and store it.
    void* state = const_cast<CInstance*>(this)->GetSkeletonInstance();
    return state != nullptr && g_InstanceServices.skeletonFrames ? g_InstanceServices.skeletonFrames(state) : 0;
}

// Skeleton states are made by the skeleton animation layer on first use.
void* CInstance::GetSkeletonInstance()
{
    if (skeleton == nullptr && g_InstanceServices.makeSkeleton)
        skeleton = g_InstanceServices.makeSkeleton(this);
    return skeleton;
}

// There are 12 alarms, 0 to 11. Any other index reads as -1, the same value an alarm starts with,
// and SetAlarm ignores it.
int32_t CInstance::GetAlarm(int index) const { return index >= 0 && index < 12 ? alarm[index] : -1; }

void CInstance::SetAlarm(int index, int32_t value)
{
    if (index >= 0 && index < 12)
        alarm[index] = value;
}

// Sets the flag and, in the new format, tells the layer system. It neither queues the instance nor
// moves it between room lists.
void CInstance::SetDeactivated(bool flag)
{
    deactivated = flag;
    if (g_GameHeader.newFormat && g_InstanceServices.layerRepositionElement)
        g_InstanceServices.layerRepositionElement(this);
}

// --- Object change and copy ----------------------------------------------------------

void CInstance::ChangeObject(int32_t newIndex)
{
    // Further changes in the same stage only replace the target: the instance
    // is queued once and leaves the lists it was in when the first change came.
    if (!objectChangeQueued) {
        g_PendingObjectChanges.push_back(this);
        objectChangeQueued = 1;
        // Remembers the object whose list still holds the instance. For a change from A to B to C
        // in one stage this stays A, so the instance goes straight from A's list to C's and never
        // enters B's.
        pendingOldObject = objectDef;
    }
    objectIndex = newIndex;
    ClearFixedCells();
    objectDef = Object_Get(newIndex);
    // An unknown target still leaves the instance queued, so FinishObjectChange takes it out of
    // the old object's list and adds it to none.
    if (objectDef == nullptr)
        return;
    TakeObjectFlags(objectDef);
    // In the new format an instance keeps its own depth through an object change, so no depth
    // change is queued below either.
    if (!g_GameHeader.newFormat)
        depth = float(objectDef->depth);
    SetSpriteIndex(objectDef->spriteIndex);
    if (!g_GameHeader.newFormat)
        Instance_QueueDepthChange(this);
    // The body belonged to the former object. It is destroyed and the pointer cleared; no new one
    // is made here.
    if (physicsObject != nullptr && g_InstanceServices.destroyPhysicsBody)
        g_InstanceServices.destroyPhysicsBody(this);
    physicsObject = nullptr;
    MarkBoxDirty();
}

void CInstance::FinishObjectChange()
{
    // Cleared first so that a later ChangeObject queues the instance again. The entry in
    // g_PendingObjectChanges is not removed here; emptying that list is up to whoever walks it.
    objectChangeQueued = 0;
    if (pendingOldObject != nullptr) {
        pendingOldObject->RemoveInstance(this);
        pendingOldObject = nullptr;
    }
    if (objectDef != nullptr)
        objectDef->AddInstance(this);
    if (!deactivated)
        Instance_ReinsertByDepth(this);
}

void CInstance::CopyFrom(const CInstance* source, bool addToObjectLists)
{
    // Must come before objectDef is overwritten below, or the former object would keep listing
    // this instance.
    if (objectDef != nullptr)
        objectDef->RemoveInstance(this);
    carriedOver = 0;
    // The copy takes over the source's id, but the id table is not touched, so lookups by that id
    // keep giving the instance registered there.
    id = source->id;
    spriteIndex = source->spriteIndex;
    imageIndex = source->imageIndex;
    imageSpeed = source->imageSpeed;
    imageXScale = source->imageXScale;
    imageYScale = source->imageYScale;
    imageAngle = source->imageAngle;
    imageAlpha = source->imageAlpha;
    imageBlend = source->imageBlend;
    maskIndex = source->maskIndex;
    depth = source->depth;
    preciseCollision = source->preciseCollision;
    x = source->x;
    y = source->y;
    xstart = source->xstart;
    ystart = source->ystart;
    xprevious = source->xprevious;
    yprevious = source->yprevious;
    // The motion fields are written directly. The setters would derive one pair from the other and
    // round it, so the copy could differ from its source.
    direction = source->direction;
    speed = source->speed;
    friction = source->friction;
    gravityDirection = source->gravityDirection;
    gravity = source->gravity;
    hspeed = source->hspeed;
    vspeed = source->vspeed;
    bboxDirty = source->bboxDirty;
    // Copying the flag alone would not tell the collision layer, so a dirty box is marked again
    // through the hook; a box that is up to date is simply copied.
    if (bboxDirty)
        MarkBoxDirty();
    std::copy(std::begin(source->bbox), std::end(source->bbox), bbox);
    visible = source->visible;
    solid = source->solid;
    persistent = source->persistent;
    objectIndex = source->objectIndex;
    // The remembered cells point at this instance's former variables and follow the former
    // object's layout.
    ClearFixedCells();
    objectDef = source->objectDef;
    if (objectDef != nullptr && addToObjectLists)
        objectDef->AddInstance(this);
    std::copy(std::begin(source->alarm), std::end(source->alarm), alarm);
    // The old variables are released before the source's are copied in, and the slot count is set
    // to match the source.
    if (variables != nullptr) {
        OBObjectBase::FreeVariables();
        slotCount = source->slotCount;
    }
    CopyVariablesFrom(source);
    markedForDeletion = source->markedForDeletion;
    deactivated = source->deactivated;
    pathIndex = source->pathIndex;
    pathPosition = source->pathPosition;
    pathPositionPrevious = source->pathPositionPrevious;
    pathSpeed = source->pathSpeed;
    pathScale = source->pathScale;
    pathOrientation = source->pathOrientation;
    pathEndAction = source->pathEndAction;
    timelineIndex = source->timelineIndex;
    timelinePrevious = source->timelinePrevious;
    timelinePosition = source->timelinePosition;
    timelineSpeed = source->timelineSpeed;
    timelineRunning = source->timelineRunning;
    timelineLoop = source->timelineLoop;
    creationCode = source->creationCode;
    preCreateCode = source->preCreateCode;
    wasOutside = source->wasOutside;
    layerId = source->layerId;
    // The skeleton state is copied (the sprite set above may have made a fresh one).
    if (source->skeleton != nullptr && g_InstanceServices.copySkeleton) {
        if (skeleton != nullptr && g_InstanceServices.freeSkeleton)
            g_InstanceServices.freeSkeleton(skeleton);
        // The state is duplicated rather than shared, because each instance frees its own in its
        // destructor.
        skeleton = g_InstanceServices.copySkeleton(source->skeleton);
    }
}

// --- Motion setters -------------------------------------------------------------------

void CInstance::SetPosition(float newX, float newY)
{
    // An unchanged position returns early and so spares the box a needless recomputation.
    if (newX == x && newY == y)
        return;
    x = newX;
    y = newY;
    MarkBoxDirty();
}

void CInstance::SetHSpeed(float value)
{
    if (value == hspeed)
        return;
    hspeed = value;
    ComputeDirectionSpeed();
}

void CInstance::SetVSpeed(float value)
{
    if (value == vspeed)
        return;
    vspeed = value;
    ComputeDirectionSpeed();
}

// A negative speed is kept as given and simply reverses the components. A later SetHSpeed or
// SetVSpeed that changes a component turns it into a positive speed with the matching direction.
void CInstance::SetSpeed(float value)
{
    if (value == speed)
        return;
    speed = value;
    ComputeHVSpeed();
}

void CInstance::SetDirection(float degrees)
{
    // Into [0, 360) in constant time: the remainder is exact, and a negative one
    // plus 360 may round up to 360 itself. A direction that is no number is 0.
    float turn = std::isfinite(degrees) ? std::fmod(degrees, 360.0f) : 0.0f;
    // For example -90 becomes 270. A tiny negative value such as -0.000001 rounds up to 360, which
    // the second remainder turns into 0.
    if (turn < 0)
        turn += 360;
    direction = std::fmod(turn, 360.0f);
    ComputeHVSpeed();
}

void CInstance::SetImageXScale(float value)
{
    if (value == imageXScale)
        return;
    imageXScale = value;
    MarkBoxDirty();
}

void CInstance::SetImageYScale(float value)
{
    if (value == imageYScale)
        return;
    imageYScale = value;
    MarkBoxDirty();
}

void CInstance::SetImageAngle(float value)
{
    if (value == imageAngle)
        return;
    imageAngle = value;
    MarkBoxDirty();
}

void CInstance::SetMaskIndex(int32_t index)
{
    if (index == maskIndex)
        return;
    maskIndex = index;
    MarkBoxDirty();
}

// Path positions are fractions of the path, held within 0 to 1.
void CInstance::SetPathPosition(float value) { pathPosition = std::clamp(value, 0.0f, 1.0f); }
void CInstance::SetPathPositionPrevious(float value) { pathPositionPrevious = std::clamp(value, 0.0f, 1.0f); }
void CInstance::SetPathSpeed(float value) { pathSpeed = value; }

// Derives direction and speed from the components. Directions run counterclockwise while y grows
// downward, hence the flipped angle: hspeed 3 and vspeed -4 give about 53.13 degrees and speed 5,
// and vspeed 4 gives about 306.87.
void CInstance::ComputeDirectionSpeed()
{
    float d;
    if (hspeed != 0) {
        const double b = std::atan2(double(vspeed), double(hspeed)) * 180.0 / kPi;
        d = float(b <= 0 ? -b : 360.0 - b);
    } else {
        // Straight up and down are given exactly, and an instance at rest gets direction 0, losing
        // the direction it had.
        d = vspeed > 0 ? 270.0f : (vspeed < 0 ? 90.0f : 0.0f);
    }
    // An angle just below 360 can snap to 360 itself; the remainder brings it back to 0.
    direction = std::fmod(SnapToInteger(d), 360.0f);
    speed = SnapToInteger(std::sqrt(vspeed * vspeed + hspeed * hspeed));
    MarkBoxDirty();
}

// The inverse of ComputeDirectionSpeed. Speed 5 at 90 degrees gives hspeed 0, because the cosine's
// tiny residue is snapped away, and vspeed -5, which is upward.
void CInstance::ComputeHVSpeed()
{
    const double theta = double(direction) * kPi / 180.0;
    hspeed = SnapToInteger(float(double(speed) * std::cos(theta)));
    vspeed = SnapToInteger(float(-double(speed) * std::sin(theta)));
    MarkBoxDirty();
}

// --- Room list ------------------------------------------------------------------------

void InstanceList::InsertByDepth(CInstance* instance)
{
    // Searches from the tail and stops at the first instance that is not deeper, so equal depths
    // keep their order of arrival: inserting 10 into 0, 10, 10, 20 puts it after the second 10.
    CInstance* after = tail;
    while (after != nullptr && after->sortDepth > instance->depth)
        after = after->previous;
    InsertAfter(after, instance);
}

// Links the instance behind after, or at the head when after is null. The instance must not be in
// a list, and after must belong to this one.
void InstanceList::InsertAfter(CInstance* after, CInstance* instance)
{
    ++count;
    // Fixes the sort key at the depth of this moment; later changes to depth do not disturb the
    // order until the instance is placed again.
    instance->sortDepth = instance->depth;
    instance->previous = after;
    instance->next = after != nullptr ? after->next : head;
    if (instance->next != nullptr)
        instance->next->previous = instance;
    else
        tail = instance;
    if (after != nullptr)
        after->next = instance;
    else
        head = instance;
}

void InstanceList::Unlink(CInstance* instance)
{
    // Recognises an instance that is in no list by its null previous link. One linked behind
    // another is taken to be in this list, so the caller must pick the right list.
    if (instance->previous == nullptr && head != instance)
        return; // not in this list
    if (instance->previous != nullptr)
        instance->previous->next = instance->next;
    else
        head = instance->next;
    if (instance->next != nullptr)
        instance->next->previous = instance->previous;
    else
        tail = instance->previous;
    // Null links are what the check above relies on, so a second Unlink does nothing.
    instance->next = instance->previous = nullptr;
    --count;
}

// Mode 1 destroys the instance, mode 2 releases only its memory without running the destructor,
// and any other mode just unlinks it.
void InstanceList::Delete(CInstance* instance, int mode)
{
    Unlink(instance);
    if (mode == 1)
        delete instance;
    else if (mode == 2)
        MemoryManager::Free(instance);
}

RoomInstances* Instance_RoomLists() { return s_roomLists; }
void Instance_SetRoomLists(RoomInstances* lists) { s_roomLists = lists; }

// --- Id table -------------------------------------------------------------------------

InstanceIdRecall g_InstanceIdRecalls[kInstanceIdRecalls];
// Starts above the never-remembered count 0; every change of the table forgets
// every remembered answer at once.
uint64_t g_InstanceIdTableChanges = 1;

// The entry is filed under the id of this moment and removed by number, so an id must not change
// while the instance is in the table.
void Instance_AddToIdTable(CInstance* instance)
{
    ++g_InstanceIdTableChanges;
    IdTable().Insert(instance->id, instance);
}

void Instance_RemoveFromIdTable(int32_t id)
{
    ++g_InstanceIdTableChanges;
    IdTable().Remove(id);
}

CInstance* Instance_FindByIdInTable(int32_t id)
{
    if (id < 0)
        return nullptr;
    CInstance* instance = IdTable().Find(id);
    // One answer is kept per remainder of the id, so a later id with the same remainder replaces
    // it. Failed lookups are remembered too, as null. The stored count ties the answer to the
    // present state of the table.
    g_InstanceIdRecalls[uint32_t(id) % kInstanceIdRecalls] = {g_InstanceIdTableChanges, id, instance};
    return instance;
}

void Instance_DeleteAll()
{
    IdTable().Clear(1);
    // After the deletions: an answer remembered by a destructor meanwhile is forgotten too.
    ++g_InstanceIdTableChanges;
}

// --- Pending work ---------------------------------------------------------------------

void Instance_FinishObjectChange(CInstance* instance) { instance->FinishObjectChange(); }

void Instance_ReinsertByDepth(CInstance* instance)
{
    if (s_roomLists == nullptr || instance->deactivated)
        return;
    InstanceList& list = s_roomLists->active;
    if (instance->previous == nullptr && list.head != instance)
        return; // not in the room's active list
    // The list is ordered by sortDepth. Where the instance already stands after
    // every other instance of a depth not above its new one and before the
    // first above it, taking it out and inserting it again would put it back
    // there: most depth changes of a step move nothing.
    const float depth = instance->depth;
    // In a list of 0, 10, 10, 20, changing the second 10 to 15 needs no move, since 10 is not
    // above 15 and 20 is. Only the sort key is updated.
    if ((instance->previous == nullptr || instance->previous->sortDepth <= depth) &&
        (instance->next == nullptr || instance->next->sortDepth > depth)) {
        instance->sortDepth = depth;
        return;
    }
    // The rest of the list stays sorted, so the place the search from the
    // tail would find is reached from the old one in the steps of the move:
    // forward past every later instance of a depth not above the new one, or
    // back past every earlier one of a depth above it.
    CInstance* after;
    // Moves toward the tail, stopping behind the last equal depth: in 0, 5, 10, 20 a change from 5
    // to 10 puts the instance after the existing 10.
    if (instance->next != nullptr && instance->next->sortDepth <= depth) {
        after = instance->next;
        while (after->next != nullptr && after->next->sortDepth <= depth)
            after = after->next;
    } else {
        // Moves toward the head. If every earlier instance is deeper, after ends as null and the
        // instance becomes the new head.
        after = instance->previous;
        while (after != nullptr && after->sortDepth > depth)
            after = after->previous;
    }
    // The target is found while the links are still whole and is never the instance itself, so it
    // stays valid after the unlinking. InsertAfter then stores the new sort key.
    list.Unlink(instance);
    list.InsertAfter(after, instance);
}

void Instance_QueueDepthChange(CInstance* instance)
{
    // An instance is queued once however often its depth changes, as the depth is read only when
    // the instance is placed. The search is linear in the number already waiting.
    if (std::find(g_PendingDepthChanges.begin(), g_PendingDepthChanges.end(), instance) == g_PendingDepthChanges.end())
        g_PendingDepthChanges.push_back(instance);
}
