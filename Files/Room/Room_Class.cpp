/*
 * Builds, copies, edits and empties rooms. LoadFromChunk turns a container record into settings
 * and definition records; Assign copies such a room into another and, when asked, makes live
 * instances and tiles from the records. Live instances sit on an active or a deactivated list, and
 * entering or leaving a room also updates the id table. Flags on an instance only announce a
 * change: UpdateActiveLists and RemoveMarkedInstances carry it out later. The current room is
 * shared state, and setting it also points the instance code at that room's lists.
 */
#include "Files/Room/Room_Class.h"

#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Value.h"
#include "Files/Event/Event_Class.h"
#include "Files/Event/Event_Perform.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Run/GameChunk.h"
#include "Files/Run/GameData.h"
#include "Files/Run/GameLink.h"
#include "Files/Run/Run_Collision.h"
#include "Files/Object/Instance_Class.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Incremented before use, so from this start value the first id handed out is 100001.
int32_t g_InstanceIdCounter = 100000;
int32_t g_TileIdCounter = 10000000;
// RemoveMarkedInstances reads this to decide whether to rebuild the collision tree, then sets it
// back to zero.
int32_t g_InstanceChangeCount = 0;
RoomPhysicsHooks g_RoomPhysicsHooks;

namespace {
CRoom* g_currentRoom = nullptr;
int32_t g_currentRoomIndex = -1;

void EraseFrom(std::vector<CInstance*>& list, CInstance* instance)
{
    // Removes each occurrence and keeps the order of the rest; an instance that is not in the list
    // changes nothing.
    list.erase(std::remove(list.begin(), list.end(), instance), list.end());
}

// Takes the pointer by reference and clears it, so the owner's field does not go on pointing at
// freed text.
void FreeText(char*& text)
{
    MemoryManager::Free(text);
    text = nullptr;
}

bool GameHasCode() { return g_GameData.codeChunkPresent || GameLink_IsCompiled(); }

// A code record for a CODE entry named by a room record: its position in the
// code list, -1 for none. A code index that names no code refuses the container.
int32_t CodePosition(const GameChunk& chunk, int32_t codeIndex, const char* what)
{
    // In a game without code the index is not checked at all and counts as none.
    if (!GameHasCode() || codeIndex == -1)
        return -1;
    if (!Code_EntryExists(codeIndex))
        GameData_Fail(chunk.Name(), "%s %d names no code", what, codeIndex);
    return Code_Add(codeIndex, false);
}

// Reads the records of the list at listAt (0: none) into aligned copies (records
// may lie at any offset); adjust sees each copy and its bytes in the container.
template <class Record, class Adjust>
void ReadRecords(const GameChunk& chunk, uint32_t listAt, const char* what, std::deque<Record>* copies,
                 std::vector<Record*>* records, Adjust adjust)
{
    if (listAt == 0)
        return;
    GameDataList list = chunk.List(listAt, what);
    // Charged before anything is stored, for a copy and a pointer per listed entry, including
    // entries that turn out to be empty.
    GameData_Charge(chunk, list.count, sizeof(Record) + sizeof(Record*), what);
    for (uint32_t i = 0; i < list.count; ++i) {
        uint32_t r = chunk.Record(list, i, sizeof(Record), what);
        if (r == 0)
            continue;
        Record record;
        std::memcpy(&record, chunk.base + r, sizeof record);
        adjust(record, chunk.base + r);
        // A deque does not move its elements when it grows at the end, so the pointers kept in
        // records stay valid. A vector would break them on reallocation.
        copies->push_back(record);
        records->push_back(&copies->back());
    }
}

RoomTile TileFromRecord(const RoomTileRecord& record)
{
    RoomTile tile;
    tile.x = static_cast<float>(record.x);
    tile.y = static_cast<float>(record.y);
    tile.background = record.background;
    tile.sourceX = record.sourceX;
    tile.sourceY = record.sourceY;
    tile.width = record.width;
    tile.height = record.height;
    tile.depth = static_cast<float>(record.depth);
    tile.id = record.id;
    tile.xscale = record.xscale;
    tile.yscale = record.yscale;
    // The low 24 bits are the blend colour and the top byte is the alpha: 0x80FFFFFF gives blend
    // 0xFFFFFF and alpha 128 / 255, about 0.5.
    tile.blend = static_cast<int32_t>(record.colour & 0xFFFFFF);
    tile.alpha = static_cast<float>(record.colour >> 24) / 255.0f;
    tile.visible = 1;
    return tile;
}

// The tile's area along one axis: from the smaller to the larger of start and
// start + size x scale, start included, end excluded.
bool SpanContains(float start, float extent, float point)
{
    // A negative scale gives a negative extent, hence the min and max: start 100 with extent -32
    // covers 68 up to, but not including, 100.
    float low = std::min(start, start + extent), high = std::max(start, start + extent);
    return point >= low && point < high;
}

bool TileContains(const RoomTile& tile, float x, float y)
{
    return SpanContains(tile.x, tile.width * tile.xscale, x) && SpanContains(tile.y, tile.height * tile.yscale, y);
}
} // namespace

CRoom* Room_Current() { return g_currentRoom; }
int32_t Room_CurrentIndex() { return g_currentRoomIndex; }

void Room_SetCurrent(CRoom* room, int32_t index)
{
    g_currentRoom = room;
    g_currentRoomIndex = index;
    // Done in the same step as the room change, so instance code does not keep working on the
    // previous room's lists; no room means null lists.
    Instance_SetRoomLists(room ? &room->lists : nullptr);
}

CRoom::CRoom() : self(this)
{
    // The slots must exist before Reset, which writes the default values through these pointers.
    for (auto& background : backgrounds)
        background = new RoomBackground();
    for (auto& view : views)
        view = new RoomView();
    Reset();
}

CRoom::~CRoom()
{
    // Reset still writes to the background and view slots, so it has to run before they are
    // deleted below.
    Reset();
    FreeText(caption);
    FreeText(creationCodeText);
    FreeText(name);
    for (auto& background : backgrounds)
        delete background;
    for (auto& view : views)
        delete view;
}

void CRoom::DeleteInstances(InstanceList& list, bool pending)
{
    while (CInstance* instance = list.head) {
        // The id entry and the queued changes go while the instance can still be read; afterwards
        // they would refer to a deleted instance.
        Instance_RemoveFromIdTable(instance->id);
        if (pending) {
            EraseFrom(g_PendingObjectChanges, instance);
            EraseFrom(g_PendingDepthChanges, instance);
            EraseFrom(g_PendingActivationChanges, instance);
        }
        list.Delete(instance, 1);
    }
}

// Leaves the name, caption, creation code text and definition records alone, so callers that want
// those replaced or emptied do it themselves.
void CRoom::Reset()
{
    lastFoundTile = -1;
    speed = 30;
    width = 640;
    height = 480;
    persistent = false;
    colour = 0xC0C0C0;
    drawColour = true;
    for (auto& background : backgrounds)
        *background = RoomBackground();
    viewsEnabled = false;
    drawFlag1 = false;
    drawFlag2 = true;
    for (auto& view : views)
        *view = RoomView();
    creationCode = nullptr;
    // The world detaches the bodies of the instances first, so the instances
    // can be freed after it.
    if (physics != nullptr && g_RoomPhysicsHooks.destroy != nullptr)
        g_RoomPhysicsHooks.destroy(physics);
    physics = nullptr;
    physicsWorld = false;
    gravityX = gravityY = 0;
    pixelsToMetres = 0.1f;
    Room_FreeLayers(this);
    DeleteInstances(lists.active, true);
    DeleteInstances(lists.deactivated, false);
    m_tiles.clear();
    creationList.clear();
}

void CRoom::Clear()
{
    CRoom* previous = g_currentRoom;
    int32_t previousIndex = g_currentRoomIndex;
    // The clean-up events run with this room as the current one, so their code works on its lists.
    // The index stays as it was, and the previous room is restored at the end.
    Room_SetCurrent(this, previousIndex);
    if (g_GameHeader.newFormat) {
        for (CInstance* instance = lists.active.head; instance;) {
            // Taken before the event runs, so the walk does not depend on the links of an instance
            // the event may have moved.
            CInstance* next = instance->next;
            // Persistent instances are passed over here, although Reset below deletes those still
            // listed; CleanUpPersistent is what runs the event for them.
            if (!instance->markedForDeletion && !instance->deactivated && !instance->persistent)
                PerformInstanceEvent(instance, instance, ev_cleanup, 0);
            instance = next;
        }
    }
    definition = RoomDefinitionRecords();
    FreeText(caption);
    FreeText(creationCodeText);
    Reset();
    Room_SetCurrent(previous, previousIndex);
}

void CRoom::LoadFromChunk(const GameChunk& chunk, uint32_t at)
{
    // The offsets below count from the start of the room record. The backgrounds, views, instances
    // and tiles are reached through list positions stored at 40, 44, 48 and 52, where zero means
    // that there is no list.
    Reset();
    FreeText(name);
    name = String_Duplicate(chunk.NamedString(chunk.U32(at), "room name"));
    FreeText(caption);
    caption = String_Duplicate(chunk.String(chunk.U32(at + 4), "room caption"));
    width = chunk.S32(at + 8);
    height = chunk.S32(at + 12);
    speed = chunk.S32(at + 16);
    persistent = chunk.U32(at + 20) != 0;
    colour = chunk.S32(at + 24);
    drawColour = chunk.U32(at + 28) != 0;
    if (GameHasCode()) {
        FreeText(creationCodeText);
        creationCodeText = String_Duplicate("");
        // The record names a CODE entry, while Code_GetByIndex is given a position in the code
        // list, so the index is mapped first.
        creationCode = Code_GetByIndex(CodePosition(chunk, chunk.S32(at + 32), "room creation code"));
    }
    // Bits 0 and 1 switch their settings on, but bit 2 switches drawFlag2 off: a value of 5
    // enables the views and leaves both draw flags false.
    uint16_t flags = chunk.U16(at + 36);
    viewsEnabled = (flags & 1) != 0;
    drawFlag1 = (flags & 2) != 0;
    drawFlag2 = (flags & 4) == 0;
    // Older formats keep what Reset has set: no physics world, zero gravity and a pixelsToMetres
    // of 0.1.
    if (g_GameHeader.formatVersion >= 6) {
        physicsWorld = chunk.U32(at + 56) != 0;
        gravityX = Real_ToInt32Trunc(chunk.F32(at + 76));
        gravityY = Real_ToInt32Trunc(chunk.F32(at + 80));
        pixelsToMetres = chunk.F32(at + 84);
    }

    if (uint32_t listAt = chunk.U32(at + 40)) {
        GameDataList list = chunk.List(listAt, "room background list");
        // There are eight slots, so later entries are ignored. An empty entry still uses up its
        // number: its slot keeps the defaults and the next entry goes to the next slot.
        for (uint32_t i = 0; i < list.count && i < 8; ++i) {
            uint32_t b = chunk.Record(list, i, 40, "room background");
            if (b == 0)
                continue;
            RoomBackground& slot = *backgrounds[i];
            slot.visible = chunk.U32(b) != 0;
            slot.foreground = chunk.U32(b + 4) != 0;
            slot.index = chunk.S32(b + 8);
            slot.x = static_cast<float>(chunk.S32(b + 12));
            slot.y = static_cast<float>(chunk.S32(b + 16));
            slot.tileX = chunk.U32(b + 20) != 0;
            slot.tileY = chunk.U32(b + 24) != 0;
            slot.hspeed = static_cast<float>(chunk.S32(b + 28));
            slot.vspeed = static_cast<float>(chunk.S32(b + 32));
            slot.blend = 0xFFFFFF;
            slot.alpha = 1.0f;
            // The stretch flag (b + 36) scales by the background's size; without a
            // background table no background exists, so the scales stay 1.
        }
    }
    if (uint32_t listAt = chunk.U32(at + 44)) {
        GameDataList list = chunk.List(listAt, "room view list");
        for (uint32_t i = 0; i < list.count && i < 8; ++i) {
            uint32_t v = chunk.Record(list, i, 56, "room view");
            if (v == 0)
                continue;
            RoomView& slot = *views[i];
            slot.visible = chunk.U32(v) != 0;
            slot.x = static_cast<float>(chunk.S32(v + 4));
            slot.y = static_cast<float>(chunk.S32(v + 8));
            slot.width = static_cast<float>(chunk.S32(v + 12));
            slot.height = static_cast<float>(chunk.S32(v + 16));
            slot.portX = chunk.S32(v + 20);
            slot.portY = chunk.S32(v + 24);
            slot.portWidth = chunk.S32(v + 28);
            slot.portHeight = chunk.S32(v + 32);
            slot.angle = 0;
            slot.hborder = chunk.S32(v + 36);
            slot.vborder = chunk.S32(v + 40);
            slot.hspeed = chunk.S32(v + 44);
            slot.vspeed = chunk.S32(v + 48);
            slot.follow = chunk.S32(v + 52);
        }
    }

    // Reset does not touch the definition, so the old records are dropped here before ReadRecords
    // appends the new ones.
    definition = RoomDefinitionRecords();
    definition.present = true;
    definition.speed = speed;
    ReadRecords<RoomInstanceRecord>(chunk, chunk.U32(at + 48), "room instance", &definition.ownInstances,
                                    &definition.instances, [&](RoomInstanceRecord& record, uint8_t* inContainer) {
                                        // The code fields become positions in the code list (-1:
                                        // none), in the copy and in the container alike.
                                        record.creationCode =
                                            CodePosition(chunk, record.creationCode, "instance creation code");
                                        record.preCreateCode =
                                            CodePosition(chunk, record.preCreateCode, "instance pre-create code");
                                        record.xscale = GameRecord_Finite(record.xscale, 1.0f);
                                        record.yscale = GameRecord_Finite(record.yscale, 1.0f);
                                        record.rotation = GameRecord_Finite(record.rotation, 0.0f);
                                        // From here on the container's own bytes hold code list
                                        // positions instead of CODE indices, so code that reads
                                        // them later must not map them again. The byte copy also
                                        // copes with a record at an unaligned offset.
                                        std::memcpy(inContainer, &record, sizeof record);
                                    });
    // Unlike the instance records, the tile records are adjusted in the copies only; the container
    // keeps its bytes.
    ReadRecords<RoomTileRecord>(chunk, chunk.U32(at + 52), "room tile", &definition.ownTiles,
                                &definition.tiles, [](RoomTileRecord& record, uint8_t*) {
                                    record.xscale = GameRecord_Finite(record.xscale, 1.0f);
                                    record.yscale = GameRecord_Finite(record.yscale, 1.0f);
                                });
    // Compared as a signed number, so 0xFFFF counts as -1 and, like 0 and 1, loads no layers; the
    // field at 88 is then not read. The offset is added in 64 bits so that the sum cannot wrap
    // around.
    if (static_cast<int16_t>(chunk.U16(at + 38)) >= 2)
        Room_LoadLayers(this, chunk, chunk.U32(uint64_t(at) + 88, "room layer list"));
}

void CRoom::Assign(const CRoom* source, bool createInstances)
{
    // Comes before the null check, so a null source leaves this room at its defaults. The source
    // must be a different room, since its instances, tiles and layers would be gone before they
    // could be copied.
    Reset();
    if (!source)
        return;
    FreeText(caption);
    caption = String_Duplicate(source->caption);
    width = source->width;
    height = source->height;
    speed = source->speed;
    persistent = source->persistent;
    colour = source->colour;
    drawColour = source->drawColour;
    FreeText(creationCodeText);
    creationCodeText = String_Duplicate(source->creationCodeText);
    creationCode = source->creationCode;
    physicsWorld = source->physicsWorld;
    gravityX = source->gravityX;
    gravityY = source->gravityY;
    pixelsToMetres = source->pixelsToMetres;
    // The world is created once its gravity and scale are set, as the hook receives this room, and
    // before any instance enters, as CreatePhysicsBody does nothing without a world.
    if (physicsWorld && g_RoomPhysicsHooks.create != nullptr)
        physics = g_RoomPhysicsHooks.create(this);
    for (int i = 0; i < 8; ++i)
        *backgrounds[i] = *source->backgrounds[i];
    viewsEnabled = source->viewsEnabled;
    drawFlag1 = source->drawFlag1;
    drawFlag2 = source->drawFlag2;
    for (int i = 0; i < 8; ++i) {
        // These are the default ids that Reset has just set; putting them back keeps the source's
        // camera ids out of this room.
        int32_t camera = views[i]->cameraId;
        *views[i] = *source->views[i];
        views[i]->cameraId = camera;
    }

    // Layers have to be in place before the instances, because EnterInstance looks up each
    // instance's layer in this room.
    Room_CopyLayers(this, source);
    // A copy, also when the source is a room of the table: the source may be
    // assigned over, changed or freed while this room lives.
    CopyDefinition(source->definition);
    // Opens the record path below even when the source had no definition.
    if (madeAtRunTime)
        definition.present = true;
    const RoomDefinitionRecords* records = &definition;

    if (createInstances && records && records->present) {
        for (const RoomInstanceRecord* r : records->instances) {
            // Such a record makes no instance, and its id does not reach creationList either.
            if (r->object < 0)
                continue;
            CInstance* instance = new CInstance(static_cast<float>(r->x), static_cast<float>(r->y), r->id, r->object, true);
            instance->creationCode = Code_GetByIndex(r->creationCode);
            instance->preCreateCode = Code_GetByIndex(r->preCreateCode);
            instance->SetImageXScale(r->xscale);
            instance->SetImageYScale(r->yscale);
            instance->imageBlend = r->colour & 0xFFFFFF;
            instance->imageAlpha = static_cast<float>(r->colour >> 24) / 255.0f;
            instance->SetImageAngle(r->rotation);
            g_CurrentEventObject = r->object;
            EnterInstance(instance);
            CreatePhysicsBody(instance);
            // Keeps the ids in record order, whereas the active list is ordered by depth.
            creationList.push_back(instance->id);
        }
        for (const RoomTileRecord* r : records->tiles)
            m_tiles.push_back(TileFromRecord(*r));
    } else if (!createInstances && !madeAtRunTime) {
        // Takes the source's live tiles as they stand, with any moves, depth changes and
        // deletions, instead of building them anew from the records.
        m_tiles = source->m_tiles;
    }

    // The source's live instances are copied in both modes and keep their ids. They do not pass
    // through EnterInstance, so no layer or collision call is made for them here.
    for (CInstance* instance = source->lists.active.head; instance; instance = instance->next) {
        CInstance* copy = new CInstance(instance->x, instance->y, instance->id, instance->objectIndex, true);
        copy->CopyFrom(instance, true);
        lists.active.InsertByDepth(copy);
        Instance_AddToIdTable(copy);
    }
    for (CInstance* instance = source->lists.deactivated.head; instance; instance = instance->next) {
        CInstance* copy = new CInstance(instance->x, instance->y, instance->id, instance->objectIndex, false);
        copy->CopyFrom(instance, false);
        // Appended by hand at the tail, so the deactivated list keeps the source's order. Head,
        // tail and count must all be kept right here, and an empty list needs its head set as
        // well.
        copy->previous = lists.deactivated.tail;
        copy->next = nullptr;
        if (lists.deactivated.tail)
            lists.deactivated.tail->next = copy;
        else
            lists.deactivated.head = copy;
        lists.deactivated.tail = copy;
        ++lists.deactivated.count;
        Instance_AddToIdTable(copy);
    }
}

void CRoom::CopyDefinition(const RoomDefinitionRecords& records)
{
    // Built up in a local, so the old definition stays whole until the copy is complete, even if
    // the records passed in are this room's own.
    RoomDefinitionRecords copy;
    copy.present = records.present;
    copy.speed = records.speed;
    for (const RoomInstanceRecord* r : records.instances) {
        copy.ownInstances.push_back(*r);
        copy.instances.push_back(&copy.ownInstances.back());
    }
    // Follows the pointer list and not ownTiles, so records dropped by ClearTileRecords are left
    // behind.
    for (const RoomTileRecord* r : records.tiles) {
        copy.ownTiles.push_back(*r);
        copy.tiles.push_back(&copy.ownTiles.back());
    }
    // Moving a deque hands over its storage, so the copied pointers still lead to the same
    // records. Copying it would leave them pointing into the local, which ends here.
    definition = std::move(copy);
}

void CRoom::EnterInstance(CInstance* instance)
{
    lists.active.InsertByDepth(instance);
    Instance_AddToIdTable(instance);
    if (g_GameHeader.newFormat) {
        // An instance the room's layer data lists goes to that layer.
        const int32_t listed = Layer_GetInstanceLayerID(this, instance->id);
        // Must be settled before Layer_InsertInstance. An instance that is not listed keeps the
        // layer its creator chose, as in CreateInstanceOnLayer.
        if (listed != -1)
            instance->layerId = listed;
        Layer_InsertInstance(this, instance);
    }
    Collision_AddInstance(instance);
}

void CRoom::CreatePhysicsBody(CInstance* instance)
{
    // Without a world or a hook this quietly does nothing, so callers need not check first.
    if (physics != nullptr && g_RoomPhysicsHooks.createBody != nullptr)
        g_RoomPhysicsHooks.createBody(instance, this);
}

void CRoom::RecreatePhysicsBody(CInstance* instance)
{
    // The old body goes first so that the new one replaces it. If the room has no world, the
    // instance ends up without a body.
    if (instance->physicsObject != nullptr && g_InstanceServices.destroyPhysicsBody != nullptr)
        g_InstanceServices.destroyPhysicsBody(instance);
    CreatePhysicsBody(instance);
}

CInstance* CRoom::CreateInstance(float x, float y, int32_t object)
{
    CInstance* instance = new CInstance(x, y, ++g_InstanceIdCounter, object, true);
    EnterInstance(instance);
    CreatePhysicsBody(instance);
    return instance;
}

CInstance* CRoom::CreateInstanceAtDepth(float x, float y, int32_t object, float depth)
{
    CInstance* instance = new CInstance(x, y, ++g_InstanceIdCounter, object, true);
    // The depth must be set before EnterInstance, which places the instance in the active list by
    // depth; a later change would not move it there.
    instance->depth = depth;
    instance->sortDepth = depth;
    EnterInstance(instance);
    CreatePhysicsBody(instance);
    return instance;
}

CInstance* CRoom::CreateInstanceOnLayer(float x, float y, CLayer* layer, int32_t object)
{
    // Checked before the counter is raised, so a refused call uses up no id.
    if (!layer)
        return nullptr;
    CInstance* instance = new CInstance(x, y, ++g_InstanceIdCounter, object, true);
    instance->depth = static_cast<float>(layer->depth);
    instance->sortDepth = instance->depth;
    instance->layerId = layer->id;
    EnterInstance(instance);
    return instance;
}

int32_t CRoom::AddInstanceRecord(float x, float y, int32_t object)
{
    // Only the definition grows here; a live instance appears when a room is assigned from it with
    // createInstances set.
    definition.present = true;
    RoomInstanceRecord record = {};
    record.x = Real_ToInt32Trunc(x);
    record.y = Real_ToInt32Trunc(y);
    record.object = object;
    record.id = ++g_InstanceIdCounter;
    // A record made at run time names no code.
    record.creationCode = -1;
    record.preCreateCode = -1;
    record.xscale = record.yscale = 1;
    // White and fully opaque: Assign turns the top byte, 255, into an alpha of 1.
    record.colour = 0xFFFFFFFF;
    record.rotation = 0;
    definition.ownInstances.push_back(record);
    definition.instances.push_back(&definition.ownInstances.back());
    return record.id;
}

int32_t CRoom::AddTile(int32_t background, int32_t sourceX, int32_t sourceY, int32_t tileWidth, int32_t tileHeight,
                       float x, float y, float depth, float xscale, float yscale, uint32_t tileColour)
{
    definition.present = true;
    // The values are given by position, so their order has to match the fields of RoomTileRecord.
    RoomTileRecord record = {Real_ToInt32Trunc(x), Real_ToInt32Trunc(y), background, sourceX, sourceY,
                             tileWidth, tileHeight, Real_ToInt32Trunc(depth), ++g_TileIdCounter, xscale, yscale,
                             tileColour};
    definition.ownTiles.push_back(record);
    definition.tiles.push_back(&definition.ownTiles.back());
    return record.id;
}

// Drops only the pointers. The records themselves stay in ownTiles until the definition is
// replaced.
void CRoom::ClearTileRecords() { definition.tiles.clear(); }

int CRoom::FindTile(int32_t id)
{
    // The remembered index is only a hint. Sorting and deleting move tiles without updating it, so
    // its range and the id found there are checked before it is trusted.
    if (lastFoundTile >= 0 && lastFoundTile < TileCount() && m_tiles[static_cast<size_t>(lastFoundTile)].id == id)
        return lastFoundTile;
    for (int i = 0; i < TileCount(); ++i)
        if (m_tiles[static_cast<size_t>(i)].id == id)
            return lastFoundTile = i;
    return -1;
}

int CRoom::AddLiveTile(const RoomTile& tile)
{
    // Asks for room for ten more tiles when full, for instance 30 at a capacity of 20, instead of
    // leaving the step to push_back.
    if (m_tiles.size() == m_tiles.capacity())
        m_tiles.reserve(m_tiles.capacity() + 10);
    m_tiles.push_back(tile);
    // The tile passed in may carry an id of its own; the stored copy gets a fresh one.
    m_tiles.back().id = ++g_TileIdCounter;
    return lastFoundTile = TileCount() - 1;
}

void CRoom::DeleteTile(int index)
{
    if (index < 0 || index >= TileCount())
        return;
    m_tiles.erase(m_tiles.begin() + index);
    // Erasing keeps the vector's capacity; swapping with an empty one gives the memory back.
    if (m_tiles.empty())
        std::vector<RoomTile>().swap(m_tiles);
}

void CRoom::SortTiles()
{
    // Highest depth first; equal depths keep their order. Tiles seldom change
    // depth, so the list is usually in order already and is left as it is
    // (a NaN depth orders nothing, so a list holding one is sorted as before).
    bool ordered = true;
    // Stops at the first fault in the order: depths 100, 50, 50, 0 pass, while 50, 100 ends the
    // loop at the second tile.
    for (size_t i = 0; i < m_tiles.size() && ordered; ++i)
        ordered = !std::isnan(m_tiles[i].depth) && (i == 0 || m_tiles[i].depth <= m_tiles[i - 1].depth);
    if (!ordered)
        std::stable_sort(m_tiles.begin(), m_tiles.end(), [](const RoomTile& a, const RoomTile& b) { return a.depth > b.depth; });
}

void CRoom::SetTilesVisibleAtDepth(float depth, bool visible)
{
    // Depths are compared exactly, here and in the other functions that take one, so a tile at
    // 100.5 is not touched by a call for 100.
    for (RoomTile& tile : m_tiles)
        if (tile.depth == depth)
            tile.visible = visible;
}

void CRoom::ShiftTilesAtDepth(float depth, float dx, float dy)
{
    for (RoomTile& tile : m_tiles)
        if (tile.depth == depth) {
            tile.x += dx;
            tile.y += dy;
        }
}

void CRoom::SetTilesDepth(float depth, float newDepth)
{
    // Changes only the value; the tiles keep their places in the list until SortTiles runs.
    for (RoomTile& tile : m_tiles)
        if (tile.depth == depth)
            tile.depth = newDepth;
}

void CRoom::DeleteTilesAtDepth(float depth)
{
    m_tiles.erase(std::remove_if(m_tiles.begin(), m_tiles.end(), [&](const RoomTile& t) { return t.depth == depth; }),
                  m_tiles.end());
    if (m_tiles.empty())
        std::vector<RoomTile>().swap(m_tiles);
}

void CRoom::DeleteTilesAtPoint(float depth, float x, float y)
{
    // Removes each tile of this depth that covers the point, where FindTileAtPoint picks just one.
    m_tiles.erase(std::remove_if(m_tiles.begin(), m_tiles.end(),
                                 [&](const RoomTile& t) { return t.depth == depth && TileContains(t, x, y); }),
                  m_tiles.end());
}

int CRoom::FindTileAtPoint(float depth, float x, float y)
{
    int best = -1;
    float bestDistance = 3.4028235e38f;
    for (int i = 0; i < TileCount(); ++i) {
        const RoomTile& tile = m_tiles[static_cast<size_t>(i)];
        if (tile.depth != depth || !TileContains(tile, x, y))
            continue;
        // Of several tiles covering the point, the one with the nearest centre wins, and the
        // earlier one on a tie. Squares are enough for comparing: a 32 by 32 tile at 0, 0 has its
        // centre at 16, 16, so the point 10, 10 gives 36 + 36 = 72.
        float cx = tile.x + tile.width * tile.xscale / 2, cy = tile.y + tile.height * tile.yscale / 2;
        float distance = (cx - x) * (cx - x) + (cy - y) * (cy - y);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

void CRoom::ScrollBackgrounds()
{
    for (RoomBackground* background : backgrounds) {
        background->x += background->hspeed;
        background->y += background->vspeed;
    }
}

void CRoom::UpdateActiveLists()
{
    // Brings the lists in line with the deactivated flags, in two passes. An instance moved to the
    // active list by the first pass has its flag clear, so the second leaves it there.
    for (CInstance* instance = lists.deactivated.head; instance;) {
        CInstance* next = instance->next;
        if (!instance->deactivated) {
            lists.deactivated.Unlink(instance);
            lists.active.InsertByDepth(instance);
            // The object's own list of instances follows each move between the lists.
            if (instance->objectDef)
                instance->objectDef->AddInstance(instance);
        }
        instance = next;
    }
    for (CInstance* instance = lists.active.head; instance;) {
        // Read before the move, since both lists use the same links: an instance put at the tail
        // of the deactivated list has a null next, which would end this walk early.
        CInstance* next = instance->next;
        if (instance->deactivated) {
            lists.active.Unlink(instance);
            instance->previous = lists.deactivated.tail;
            instance->next = nullptr;
            if (lists.deactivated.tail)
                lists.deactivated.tail->next = instance;
            else
                lists.deactivated.head = instance;
            lists.deactivated.tail = instance;
            ++lists.deactivated.count;
            if (instance->objectDef)
                instance->objectDef->RemoveInstance(instance);
        }
        instance = next;
    }
}

void CRoom::RemoveMarkedInstances()
{
    // From 251 changes on, the tree is freed before the deletions, so it cannot point at deleted
    // instances, and is built once from what remains. At exactly 250 it is kept.
    bool dropTree = Collision_TrackingOn() && g_InstanceChangeCount > 250;
    if (dropTree)
        Collision_FreeTree();
    // Walks the active list only; a marked instance on the deactivated list stays until it is
    // active again or removed in another way.
    for (CInstance* instance = lists.active.head; instance;) {
        CInstance* next = instance->next;
        if (instance->markedForDeletion) {
            // RemoveInstance clears the object and activation queues but not this one, so it is
            // done here, before the instance is deleted.
            EraseFrom(g_PendingDepthChanges, instance);
            RemoveInstance(instance);
        }
        instance = next;
    }
    if (dropTree)
        Collision_RebuildTree();
    g_InstanceChangeCount = 0;
}

void CRoom::RemoveInstance(CInstance* instance)
{
    // Scripts may bind instances to layers in any game: none may stay bound once gone.
    Layer_RemoveInstance(this, instance);
    Instance_RemoveFromIdTable(instance->id);
    EraseFrom(g_PendingObjectChanges, instance);
    EraseFrom(g_PendingActivationChanges, instance);
    // The flag can run ahead of the lists (an activation change still pending),
    // so the list the instance is on decides.
    bool inDeactivated = false;
    if (instance->deactivated)
        for (CInstance* i = lists.deactivated.head; i && !inDeactivated; i = i->next)
            inDeactivated = i == instance;
    if (inDeactivated) {
        // Unlink leaves the instance alive, as UpdateActiveLists needs it to, so the deletion is a
        // step of its own here.
        lists.deactivated.Unlink(instance);
        delete instance;
    } else {
        lists.active.Delete(instance, 1);
    }
}

void CRoom::CleanUpPersistent()
{
    // Covers the instances whose event Clear skips. It deletes nothing and does not make this room
    // the current one, so both are left to the caller.
    for (CInstance* instance = lists.active.head; instance;) {
        CInstance* next = instance->next;
        if (instance->persistent)
            PerformInstanceEvent(instance, instance, ev_cleanup, 0);
        instance = next;
    }
}
