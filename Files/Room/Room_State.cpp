/*
 * Carries a room through a saved game. CRoom::WriteState streams its fields in a fixed order
 * without names or tags, and Room_ReadSavedState takes them back in that same order into a
 * RoomSavedState, so the two must change together. Reading checks sizes, floats and instance ids
 * and touches no live room. Room_ApplySavedState then moves the parsed values into a room and has
 * no way to report failure, so whatever can be refused must be refused while reading.
 * CRoom::ReadState runs both halves in turn.
 */
#include "Files/Room/Room_State.h"

#include "Files/Run/Run_Collision.h"

#include <cstring>
#include <initializer_list>
#include <iterator>
#include <unordered_set>
#include <utility>

#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Value.h"
#include "Files/Run/Run_SaveStream.h"
#include "Platform/MemoryManager.h"

namespace {

// Bytes of one background record, one view record and one tile.
constexpr int64_t kBackgroundBytes = 13 * 4;
constexpr int64_t kViewBytes = 19 * 4;
// The fourteen values written per tile, counted at 4 bytes each, flags included: 56 bytes. A field
// added to the tile loops must be counted here too.
constexpr int64_t kTileBytes = 14 * 4;

// A text the room does not have is written as the one-byte text 0x04, as the
// buffers write a missing text, and reads back as no text.
constexpr const char* kNoText = "\x04";

void WriteText(CGameStateStream* s, const char* text) { s->WriteString(text != nullptr ? text : kNoText); }

// Turns the placeholder back into a null pointer and frees its allocation, so the caller owns
// either a real text or nothing.
bool ReadText(CGameStateStream* s, char** text)
{
    if (!s->ReadString(text))
        return false;
    if (std::strcmp(*text, kNoText) == 0) {
        MemoryManager::Free(*text);
        *text = nullptr;
    }
    return true;
}

// Links the instance behind the tail without looking at its depth, so the saved order survives.
// Its own links are overwritten, so it must not be in another list at this point. In an empty list
// it becomes both head and tail.
void AppendDeactivated(InstanceList& list, CInstance* instance)
{
    instance->previous = list.tail;
    instance->next = nullptr;
    if (list.tail)
        list.tail->next = instance;
    else
        list.head = instance;
    list.tail = instance;
    ++list.count;
}

// A damaged save can carry NaN or an infinity in any float field.
bool AllFinite(std::initializer_list<float> values)
{
    for (float value : values)
        if (!Real_IsFinite(value))
            return false;
    return true;
}

// Reads one counted list of instances. The caller passes the same id set for both lists, so an id
// that is active in one and deactivated in the other is refused as well. A failure that sets no
// reason of its own leaves the section name the caller stored.
bool ReadInstances(CGameStateStream* s, std::vector<InstanceSavedState>* out, std::unordered_set<int32_t>* ids,
                   const char** reason)
{
    int32_t count;
    // Both checks come before the resize, so a damaged count is refused before it can size the
    // vector. The first uses the stored size of a record, the second its size in memory.
    if (!s->ReadCount(&count, INSTANCE_SAVED_FIXED_BYTES) || !s->Hold(uint64_t(count), sizeof(InstanceSavedState)))
        return false;
    out->resize(static_cast<size_t>(count));
    for (InstanceSavedState& state : *out) {
        if (!Instance_ReadSavedState(s, &state))
            return false;
        if (!ids->insert(state.id).second) {
            *reason = "an instance id appears twice";
            return false;
        }
        if (const char* why = Instance_CheckSavedState(state)) {
            *reason = why;
            return false;
        }
    }
    return true;
}

// A game saved during a step can hold instances whose activation changed in
// that step and were not yet moved: each goes to the list its flag names, as
// the pending change would have moved it (reactivated ones join the active
// list, newly deactivated ones follow the deactivated list in order).
void SortByActivation(RoomSavedState* st)
{
    // Example: active [A, B] with B flagged deactivated, and deactivated [C, D] with D no longer
    // flagged, become active [A, D] and deactivated [C, B]. Going through the active list first
    // puts D behind A, and appending B last keeps C in front.
    std::vector<InstanceSavedState> active, deactivated;
    for (InstanceSavedState& state : st->active)
        (state.deactivated ? deactivated : active).push_back(std::move(state));
    std::vector<InstanceSavedState> moved;
    for (InstanceSavedState& state : st->deactivated)
        (state.deactivated ? moved : active).push_back(std::move(state));
    moved.insert(moved.end(), std::make_move_iterator(deactivated.begin()), std::make_move_iterator(deactivated.end()));
    st->active = std::move(active);
    st->deactivated = std::move(moved);
}

} // namespace

// Frees the texts that were never handed to a room, as when reading stops half-way. Applying sets
// both pointers to null, so the room's texts are not freed here.
RoomSavedState::~RoomSavedState()
{
    MemoryManager::Free(caption);
    MemoryManager::Free(creationCodeText);
}

void CRoom::WriteState(CGameStateStream* s)
{
    if (physicsWorld)
        RuntimeError_Report("ERROR: game_save unavailable for rooms using physics", true);
    WriteText(s, caption);
    s->WriteS32(width);
    s->WriteS32(height);
    s->WriteS32(speed);
    s->WriteBool(persistent);
    s->WriteU32(static_cast<uint32_t>(colour));
    s->WriteBool(drawColour);
    WriteText(s, creationCodeText);
    // No count goes before the backgrounds or the views: the reader takes exactly eight of each.
    for (const RoomBackground* b : backgrounds) {
        s->WriteBool(b->visible);
        s->WriteBool(b->foreground);
        s->WriteS32(b->index);
        s->WriteF32(b->x);
        s->WriteF32(b->y);
        s->WriteBool(b->tileX);
        s->WriteBool(b->tileY);
        s->WriteF32(b->hspeed);
        s->WriteF32(b->vspeed);
        s->WriteF32(b->xscale);
        s->WriteF32(b->yscale);
        s->WriteS32(b->blend);
        s->WriteF32(b->alpha);
    }
    s->WriteBool(viewsEnabled);
    for (const RoomView* v : views) {
        s->WriteBool(v->visible);
        // The view rectangle is held as floats and saved as whole numbers.
        for (float value : {v->x, v->y, v->width, v->height})
            s->WriteS32(Real_ToInt32Trunc(value));
        for (int32_t value : {v->portX, v->portY, v->portWidth, v->portHeight})
            s->WriteS32(value);
        s->WriteF32(v->angle);
        for (int32_t value : {v->hborder, v->vborder, v->hspeed, v->vspeed, v->follow, v->surfaceId, v->cameraId})
            s->WriteS32(value);
    }
    s->WriteS32(TileCount());
    for (int i = 0; i < TileCount(); ++i) {
        const RoomTile& t = Tile(i);
        s->WriteF32(t.x);
        s->WriteF32(t.y);
        for (int32_t value : {t.background, t.sourceX, t.sourceY, t.width, t.height})
            s->WriteS32(value);
        s->WriteF32(t.depth);
        s->WriteS32(t.id);
        s->WriteF32(t.xscale);
        s->WriteF32(t.yscale);
        s->WriteS32(t.blend);
        s->WriteF32(t.alpha);
        s->WriteBool(t.visible != 0);
    }
    // The reader relies on this count to know where the layers end, so it must equal the number of
    // layers the chain below visits. The same holds for the two instance counts.
    s->WriteS32(layers.count);
    for (const CLayer* layer = layers.first; layer; layer = layer->next)
        Layer_WriteState(layer, s);
    for (InstanceList* list : {&lists.active, &lists.deactivated}) {
        s->WriteS32(list->count);
        for (CInstance* instance = list->head; instance; instance = instance->next)
            instance->SaveState(s);
    }
}

// The reason is set before each section, so a plain false already names the part that failed.
// After a failure the state is only partly filled and is fit only to be destroyed.
bool Room_ReadSavedState(CGameStateStream* s, RoomSavedState* st, const char** reason)
{
    *reason = "room fields";
    if (!ReadText(s, &st->caption) || !s->ReadS32(&st->width) || !s->ReadS32(&st->height) ||
        !s->ReadS32(&st->speed) || !s->ReadBool(&st->persistent) || !s->ReadU32(&st->colour) ||
        !s->ReadBool(&st->drawColour) || !ReadText(s, &st->creationCodeText))
        return false;
    *reason = "backgrounds";
    // One check covers all eight records, 8 * 52 = 416 bytes, which is why the results of the
    // reads below are not tested.
    if (s->BytesLeft() < 8 * kBackgroundBytes)
        return false;
    for (RoomBackground& b : st->backgrounds) {
        s->ReadBool(&b.visible);
        s->ReadBool(&b.foreground);
        s->ReadS32(&b.index);
        s->ReadF32(&b.x);
        s->ReadF32(&b.y);
        s->ReadBool(&b.tileX);
        s->ReadBool(&b.tileY);
        s->ReadF32(&b.hspeed);
        s->ReadF32(&b.vspeed);
        s->ReadF32(&b.xscale);
        s->ReadF32(&b.yscale);
        s->ReadS32(&b.blend);
        s->ReadF32(&b.alpha);
    }
    for (const RoomBackground& b : st->backgrounds)
        if (!AllFinite({b.x, b.y, b.hspeed, b.vspeed, b.xscale, b.yscale, b.alpha}))
            return false;
    *reason = "views";
    if (s->BytesLeft() < 4 + 8 * kViewBytes)
        return false;
    s->ReadBool(&st->viewsEnabled);
    for (RoomView& v : st->views) {
        s->ReadBool(&v.visible);
        // The fraction is gone after a save: an x of 10.75 was written as 10 and comes back as
        // 10.0.
        for (float* field : {&v.x, &v.y, &v.width, &v.height}) {
            int32_t whole;
            s->ReadS32(&whole);
            *field = static_cast<float>(whole);
        }
        for (int32_t* field : {&v.portX, &v.portY, &v.portWidth, &v.portHeight})
            s->ReadS32(field);
        s->ReadF32(&v.angle);
        for (int32_t* field : {&v.hborder, &v.vborder, &v.hspeed, &v.vspeed, &v.follow, &v.surfaceId, &v.cameraId})
            s->ReadS32(field);
    }
    // The rectangle was converted from whole numbers and is finite by that, which leaves the angle
    // as the one float to test.
    for (const RoomView& v : st->views)
        if (!AllFinite({v.angle}))
            return false;
    *reason = "tiles";
    int32_t tileCount;
    // The tile reads below are not tested one by one; they rest on this check of the count against
    // 56 bytes per tile.
    if (!s->ReadCount(&tileCount, kTileBytes) || !s->Hold(uint64_t(tileCount), sizeof(RoomTile)))
        return false;
    st->tiles.resize(static_cast<size_t>(tileCount));
    for (RoomTile& t : st->tiles) {
        s->ReadF32(&t.x);
        s->ReadF32(&t.y);
        for (int32_t* field : {&t.background, &t.sourceX, &t.sourceY, &t.width, &t.height})
            s->ReadS32(field);
        s->ReadF32(&t.depth);
        s->ReadS32(&t.id);
        s->ReadF32(&t.xscale);
        s->ReadF32(&t.yscale);
        s->ReadS32(&t.blend);
        s->ReadF32(&t.alpha);
        // The tile keeps its flag as a number, so it is read through a bool and stored as 1 or 0.
        bool visible = true;
        s->ReadBool(&visible);
        t.visible = visible ? 1 : 0;
    }
    for (const RoomTile& t : st->tiles)
        if (!AllFinite({t.x, t.y, t.depth, t.xscale, t.yscale, t.alpha}))
            return false;
    *reason = "layers";
    int32_t layerCount;
    // A layer state holds at least its twelve fields and four counts.
    if (!s->ReadCount(&layerCount, 16 * 4 + 2) || !s->Hold(uint64_t(layerCount), sizeof(LayerSavedState)))
        return false;
    st->layers.resize(static_cast<size_t>(layerCount));
    for (LayerSavedState& layer : st->layers)
        if (!Layer_ReadSavedState(s, &layer))
            return false;
    *reason = "instances";
    std::unordered_set<int32_t> ids;
    if (!ReadInstances(s, &st->active, &ids, reason))
        return false;
    *reason = "deactivated instances";
    if (!ReadInstances(s, &st->deactivated, &ids, reason))
        return false;
    // Needs both lists complete, since instances can move in either direction.
    SortByActivation(st);
    return true;
}

// Expects a fresh room: tiles, layers and instances are added to what the room holds, not put in
// place of it. Layers go in before instances, so that they exist when an instance is placed on
// one.
void Room_ApplySavedState(CRoom* room, RoomSavedState* st, bool enter)
{
    MemoryManager::Free(room->caption);
    room->caption = st->caption;
    // The room owns the text now; without this the state's destructor would free it a second time.
    st->caption = nullptr;
    room->width = st->width;
    room->height = st->height;
    room->speed = st->speed;
    room->persistent = st->persistent;
    room->colour = static_cast<int32_t>(st->colour);
    room->drawColour = st->drawColour;
    MemoryManager::Free(room->creationCodeText);
    room->creationCodeText = st->creationCodeText;
    st->creationCodeText = nullptr;
    // Copies the values into the slot objects the room already has, so pointers to those slots
    // stay valid.
    for (int i = 0; i < 8; ++i)
        *room->backgrounds[i] = st->backgrounds[static_cast<size_t>(i)];
    room->viewsEnabled = st->viewsEnabled;
    for (int i = 0; i < 8; ++i)
        *room->views[i] = st->views[static_cast<size_t>(i)];
    for (const RoomTile& tile : st->tiles) {
        // Adding takes a new id; the saved one replaces it and the counter goes back.
        room->Tile(room->AddLiveTile(tile)).id = tile.id;
        // Runs once per added tile: a counter at 500 goes to 501 and back to 500, however many
        // tiles are restored.
        --g_TileIdCounter;
    }
    for (LayerSavedState& layer : st->layers)
        Layer_ApplySavedState(room, &layer);
    for (InstanceSavedState& state : st->active) {
        CInstance* instance = new CInstance(0, 0, state.id, -1, false);
        // Must come before the insertion below, which places the instance by its depth.
        Instance_ApplySavedState(instance, &state, enter);
        if (enter) {
            room->EnterInstance(instance);
        } else {
            // A room that is not running keeps its instances out of the collision tracking.
            room->lists.active.InsertByDepth(instance);
            Collision_RemoveInstance(instance);
        }
    }
    // Already in final order after SortByActivation, so these are appended rather than inserted by
    // depth.
    for (InstanceSavedState& state : st->deactivated) {
        CInstance* instance = new CInstance(0, 0, state.id, -1, false);
        Instance_ApplySavedState(instance, &state, enter);
        AppendDeactivated(room->lists.deactivated, instance);
        // Deactivated instances do not go through EnterInstance; in a running room they get their
        // id-table entry and their layer place from these two calls.
        if (enter) {
            Instance_AddToIdTable(instance);
            Layer_InsertInstance(room, instance);
        } else
            Collision_RemoveInstance(instance);
    }
}

// Returns false before anything is applied, so a damaged stream leaves this room as it was. The
// reason is dropped here; a caller that needs it calls Room_ReadSavedState itself.
bool CRoom::ReadState(CGameStateStream* stream, bool enter)
{
    RoomSavedState state;
    const char* reason;
    if (!Room_ReadSavedState(stream, &state, &reason))
        return false;
    Room_ApplySavedState(this, &state, enter);
    return true;
}
