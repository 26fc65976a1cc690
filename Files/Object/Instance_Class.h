#pragma once
// Game instances: every built-in instance field with its default, the link to
// the object definition, the room's depth-ordered instance list, the table of
// instances by id, object changes (applied after the step stage), copying and
// the motion setters that keep speed, direction and the box in step.
#include <cstdint>
#include <vector>

#include "Files/Object/Object_Base.h"

class CObjectDef;
class CCode;
class CGameStateStream;

// Link in one of the engine's intrusive lists; unlinked points to itself.
struct InstanceLink {
    InstanceLink* next;
    InstanceLink* previous;
    class CInstance* owner;
    void Reset()
    {
        next = this;
        previous = this;
        owner = nullptr;
    }
};

// What a sprite tells the instance layer.
struct SpriteFacts {
    int32_t width = 0;
    int32_t height = 0;
    int32_t xorigin = 0;
    int32_t yorigin = 0;
    int32_t frames = 0;
    int32_t kind = 0; // 2: skeleton sprite
    int32_t skeletonFrames = 0;
    // The playback speed of new-format games: frames a second (type 0) or
    // frames a game frame (type 1).
    float playbackSpeed = 30.0f;
    int32_t playbackSpeedType = 0;
};

// Services of other subsystems that instances call; a null entry is passed over.
struct InstanceServices {
    // Sprite table: false when no sprite has the index.
    bool (*spriteFacts)(int32_t sprite, SpriteFacts* facts) = nullptr;
    // Recomputes the bounding box (and clears bboxDirty).
    void (*computeBoundingBox)(class CInstance* instance) = nullptr;
    // Collision tracking: the box changed; the instance is gone.
    void (*collisionMarkDirty)(class CInstance* instance) = nullptr;
    void (*collisionRemove)(class CInstance* instance) = nullptr;
    // Layers (new-format games): the element follows activation and depth.
    void (*layerRepositionElement)(class CInstance* instance) = nullptr;
    void (*layerUpdateDepth)(class CInstance* instance) = nullptr;
    // Physics and skeletons: drop the instance's body and skeleton state.
    void (*destroyPhysicsBody)(class CInstance* instance) = nullptr;
    void (*freeSkeleton)(void* skeleton) = nullptr;
    // The skeleton state of an instance whose sprite is a skeleton sprite
    // (null otherwise), a copy of one, and its frame count (image_number).
    void* (*makeSkeleton)(class CInstance* instance) = nullptr;
    void* (*copySkeleton)(void* skeleton) = nullptr;
    int32_t (*skeletonFrames)(void* skeleton) = nullptr;
    // The event dispatch's current serial (new instances record it).
    uint64_t (*dispatchSerial)() = nullptr;
    // Object mode: members for the built-in variables as accessor pairs.
    void (*addBuiltinAccessors)(class CInstance* instance) = nullptr;
};
extern InstanceServices g_InstanceServices;

class CInstance : public OBObjectBase {
public:
    uint8_t bboxDirty = 1;
    uint8_t visible = 0;
    uint8_t solid = 0;
    uint8_t persistent = 0;
    uint8_t markedForDeletion = 0;
    uint8_t deactivated = 0;
    uint8_t destroyed = 0;
    uint8_t carriedOver = 0;
    uint8_t created = 0;
    uint64_t createSerial = 0;
    // The mouse at the last enter/leave test: bits 0-1 are 1 when it was over
    // the instance and 2 when not, bits 2-3 the bits that changed at that test.
    uint8_t mouseOver = 2;
    uint64_t mouseTestSerial = 0;
    int32_t id = 0;
    int32_t objectIndex = 0;
    CObjectDef* objectDef = nullptr;
    void* physicsObject = nullptr;
    void* skeleton = nullptr;
    int32_t spriteIndex = -1;
    float imageIndex = 0;
    float imageSpeed = 1;
    float imageXScale = 1;
    float imageYScale = 1;
    float imageAngle = 0;
    float imageAlpha = 1;
    uint32_t imageBlend = 0xFFFFFF;
    int32_t maskIndex = -1;
    uint8_t preciseCollision = 0;
    float x = 0, y = 0;
    float xstart = 0, ystart = 0;
    float xprevious = 0, yprevious = 0;
    float direction = 0;
    float speed = 0;
    float friction = 0;
    float gravityDirection = 270;
    float gravity = 0;
    float hspeed = 0, vspeed = 0;
    int32_t bbox[4] = {}; // left, top, right, bottom (inclusive)
    int32_t alarm[12];
    int32_t pathIndex = -1;
    float pathPosition = 0;
    float pathPositionPrevious = 0;
    float pathSpeed = 0;
    float pathScale = 1;
    float pathOrientation = 0;
    int32_t pathEndAction = 0;
    float pathXStart = 0, pathYStart = 0;
    int32_t timelineIndex = -1;
    float timelinePrevious = 0;
    float timelinePosition = 0;
    float timelineSpeed = 1;
    uint8_t timelineRunning = 0;
    uint8_t timelineLoop = 0;
    uint8_t wasOutside = 0;
    CCode* creationCode = nullptr;
    CCode* preCreateCode = nullptr;
    CObjectDef* pendingOldObject = nullptr;
    uint8_t objectChangeQueued = 0; // on the pending object-change list (once, however many changes)
    int32_t layerId = -1;
    uint8_t onLayer = 0;
    CInstance* next = nullptr;
    CInstance* previous = nullptr;
    float depth = 0;
    float sortDepth = 0;
    int32_t collisionCell = -1;
    InstanceLink collisionLinks[2];
    InstanceLink withLink;

    CInstance(float x, float y, int32_t id, int32_t objectIndex, bool addToObjectLists);
    ~CInstance() override;

    void SetObjectIndex(int32_t index, bool addToObjectLists);
    // The cell of an own variable that compiled code names by its fixed number
    // k (Object_FixedVariableCount) and whose variable slot is slot: the cell
    // that SlotRef gives (made on first use), found by its place once it was
    // found before; null when the instance holds no variables (none made yet,
    // or freed) or slot is negative or outside its slot array.
    RValue* FixedCell(uint32_t k, int32_t slot)
    {
        if (k < fixedKnown) {
            const uint32_t place = fixedPlaces[k];
            if (place < fixedCapacity && fixedCells[place] != nullptr)
                return fixedCells[place];
        }
        return FixedCellSlow(k, slot);
    }
    RValue* FixedCellSlow(uint32_t k, int32_t slot);
    void SetSpriteIndex(int32_t sprite);
    int GetImageNumber() const;
    void* GetSkeletonInstance();
    int32_t GetAlarm(int index) const;
    void SetAlarm(int index, int32_t value);
    void SetDeactivated(bool flag);

    // instance_change: the new object's fields now, the lists after the stage.
    void ChangeObject(int32_t newIndex);
    void FinishObjectChange();
    void CopyFrom(const CInstance* source, bool addToObjectLists);
    // The saved-state record of a saved game (Files/Object/Instance_State.h):
    // SaveState recomputes a stale box first; LoadState reads one record into
    // this instance (false when the stream ends early or is damaged).
    void SaveState(CGameStateStream* stream);
    bool LoadState(CGameStateStream* stream, bool add);

    // Motion setters: each keeps the dependent fields consistent.
    void SetPosition(float newX, float newY);
    void SetHSpeed(float value);
    void SetVSpeed(float value);
    void SetSpeed(float value);
    void SetDirection(float degrees);
    void SetImageXScale(float value);
    void SetImageYScale(float value);
    void SetImageAngle(float value);
    void SetMaskIndex(int32_t index);
    void SetPathPosition(float value);
    void SetPathPositionPrevious(float value);
    void SetPathSpeed(float value);
    void ComputeDirectionSpeed();
    void ComputeHVSpeed();
    // bboxDirty and collision tracking.
    void MarkBoxDirty();
    // Recomputes the box through the box service when it is stale.
    void RefreshBox();

private:
    // The mask and the solid, visible and persistent flags of the definition.
    void TakeObjectFlags(const CObjectDef* def);
};

// The room's depth-ordered list of instances (sortDepth ascending, equal
// depths in insertion order), chained through next and previous.
struct InstanceList {
    CInstance* head = nullptr;
    CInstance* tail = nullptr;
    int32_t count = 0;

    void InsertByDepth(CInstance* instance);
    // Links an unlinked instance right after `after` (at the head for null),
    // its sort depth taken from its depth; the caller keeps the order.
    void InsertAfter(CInstance* after, CInstance* instance);
    void Unlink(CInstance* instance);
    // Unlinks, then deletes: mode 1 through the destructor, 2 the memory only.
    void Delete(CInstance* instance, int mode);
};

// The instance lists of the running room until the room table keeps its own.
struct RoomInstances {
    InstanceList active;
    InstanceList deactivated;
};
// The current room's lists; null while no room runs.
RoomInstances* Instance_RoomLists();
void Instance_SetRoomLists(RoomInstances* lists);

// Instances by id (512 buckets), filled by whoever adds an instance to a room.
void Instance_AddToIdTable(CInstance* instance);
void Instance_RemoveFromIdTable(int32_t id);
// Null for a negative id or an id not in the table. Scripts name instances by
// id all the time, often the same few many times a step: recent answers are
// remembered in a small table, each valid while the id table has not changed
// since (no instance entered or removed), so a remembered answer is what the
// table would give.
struct InstanceIdRecall {
    uint64_t changes; // the id table's change count when remembered (0: never)
    int32_t id;
    CInstance* instance;
};
constexpr uint32_t kInstanceIdRecalls = 256;
extern InstanceIdRecall g_InstanceIdRecalls[kInstanceIdRecalls];
extern uint64_t g_InstanceIdTableChanges;
CInstance* Instance_FindByIdInTable(int32_t id);
inline CInstance* Instance_FindById(int32_t id)
{
    const InstanceIdRecall& recall = g_InstanceIdRecalls[uint32_t(id) % kInstanceIdRecalls];
    if (recall.id == id && recall.changes == g_InstanceIdTableChanges)
        return recall.instance;
    return Instance_FindByIdInTable(id);
}
// Deletes every instance of the id table and empties it.
void Instance_DeleteAll();

// The three pending lists of the room's instances: object changes, depth
// changes and activation changes, applied after each step stage by the frame
// loop and emptied (not freed) then.
extern std::vector<CInstance*> g_PendingObjectChanges;
extern std::vector<CInstance*> g_PendingDepthChanges;
extern std::vector<CInstance*> g_PendingActivationChanges;

// Applied after each step stage by the frame loop.
void Instance_FinishObjectChange(CInstance* instance);
// Takes the instance out of the room's active list and inserts it by depth.
void Instance_ReinsertByDepth(CInstance* instance);
// Appends the instance to the depth re-sort list unless it is there.
void Instance_QueueDepthChange(CInstance* instance);

// Neither marked for removal nor deactivated.
inline bool Instance_IsLive(const CInstance* instance)
{
    return instance != nullptr && !instance->markedForDeletion && !instance->deactivated;
}
