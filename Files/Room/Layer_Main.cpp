/*
 * Keeps the layers of each room in a doubly linked list sorted by ascending depth, and on each
 * layer a list of elements such as backgrounds, sprites, tilemaps and instances. Layers and
 * elements are drawn from pools, linked here, then attached, which binds an instance element to
 * its live instance or builds tile blocks. The room's maps by layer id, element id and instance id
 * mirror the lists, so code that links or unlinks must keep both in step. Elements of deactivated
 * instances are moved to the end of their layer, where the per-step update stops.
 */
#include "Files/Room/Layer_Main.h"

#include <cmath>
#include <cstring>
#include <strings.h>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Value.h"
#include "Files/Object/Instance_Class.h"
#include "Platform/MemoryManager.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/GameData.h"
#include "Files/Run/Run_FrameClock.h"
#include "Files/Variable/Variable_BuiltIn.h"

// Shared by all rooms: the id counters, the pool flag, the target room, the global tile mask and
// the script instance.
LayerModuleState g_LayerState;


// Hooks into the tileset code. The animation hook may be unset, so Room_UpdateLayersOf tests it
// before each call.
LayerTilesetServices g_LayerTilesets;
namespace {

// A free list of records of one type, refilled by doubling batches.
template <class T>
class LayerPool {
public:
    // A process that ends without the runner's shutdown (tests, tools) still
    // gives its blocks back.
    ~LayerPool() { FreeAll(); }
    // Sets the size of the first batch and allocates it at once. Calling it on a pool already in
    // use adds another batch instead of replacing the old ones.
    void Create(int32_t firstFill)
    {
        m_refill = firstFill;
        Grow();
    }
    // Hands out the most recently returned record first. The pool clears nothing, so a reused
    // record still holds its old content, and Layer_AllocLayer and Layer_AllocTileBlock overwrite
    // it with a default value.
    T* Take()
    {
        if (m_free.empty())
            Grow();
        T* record = m_free.back();
        m_free.pop_back();
        return record;
    }
    // The record must come from this same pool and be given back once: nothing checks for
    // duplicates, and a record listed twice would later be handed to two owners.
    void Give(T* record) { m_free.push_back(record); }
    int64_t Allocated() const { return m_allocated; }
    // Deletes whole batches, so records still in use go too and pointers to them dangle. The
    // refill size returns to 0, and the next Grow then starts at its default of 32.
    void FreeAll()
    {
        for (T* block : m_blocks)
            delete[] block;
        m_blocks.clear();
        m_free.clear();
        m_allocated = 0;
        m_refill = 0;
    }

private:
    // Adds one batch and doubles the size of the next: Create(32) allocates 32, the next refill
    // 64, which makes 96 in all. Earlier batches are never moved, so pointers to records stay
    // valid while the pool grows.
    void Grow()
    {
        const int32_t count = m_refill > 0 ? m_refill : 32;
        T* block = new T[static_cast<size_t>(count)]();
        m_blocks.push_back(block);
        // Taken from the back: the first record of the batch comes out first.
        for (int32_t i = count - 1; i >= 0; --i)
            m_free.push_back(&block[i]);
        m_allocated += count;
        m_refill = count * 2;
    }
    // Start of each batch, kept because delete[] needs exactly these pointers.
    std::vector<T*> m_blocks;
    // Records ready to be taken; it owns nothing, since the memory belongs to m_blocks.
    std::vector<T*> m_free;
    int64_t m_allocated = 0;
    int32_t m_refill = 0;
};

// One pool for each concrete type. An element must go back to the pool of its own type, and
// Layer_ReleaseElement picks that pool by the element's kind.
struct Pools {
    LayerPool<CLayer> layers;
    LayerPool<CLayerBackgroundElement> backgrounds;
    LayerPool<CLayerInstanceElement> instances;
    LayerPool<CLayerTileBlockElement> tileBlockElements;
    LayerPool<CLayerSpriteElement> sprites;
    LayerPool<CLayerTilemapElement> tilemaps;
    LayerPool<CLayerParticleElement> particles;
    LayerPool<CLayerTileElement> tiles;
    LayerPool<TileBlock> blocks;
};
Pools g_pools;

// Lets the allocation functions work before anyone has called Layer_InitPools, and again after
// Layer_FreePools.
void EnsurePools()
{
    if (!g_LayerState.poolsCreated)
        Layer_InitPools();
}

// Ignores case. A null name matches nothing, not even another null, so unnamed layers and elements
// can't be found by name.
bool SameName(const char* a, const char* b) { return a != nullptr && b != nullptr && strcasecmp(a, b) == 0; }

// Takes the layer out of the list only. The byId entry stays, which suits a move; a caller that
// drops the layer must erase the entry itself.
void Unlink(CRoom* room, CLayer* layer)
{
    RoomLayers& l = room->layers;
    (layer->previous ? layer->previous->next : l.first) = layer->next;
    (layer->next ? layer->next->previous : l.last) = layer->previous;
    layer->next = layer->previous = nullptr;
    --l.count;
}

// A null "after" puts the layer at the front. The new neighbours are read before any link is
// changed, and the depth order is the caller's duty.
void LinkAfter(CRoom* room, CLayer* layer, CLayer* after)
{
    RoomLayers& l = room->layers;
    layer->previous = after;
    layer->next = after ? after->next : l.first;
    (layer->next ? layer->next->previous : l.last) = layer;
    (after ? after->next : l.first) = layer;
    ++l.count;
}

// A null "before" appends at the end. When "before" is the first layer, its previous is null, and
// LinkAfter then links at the front.
void LinkBefore(CRoom* room, CLayer* layer, CLayer* before)
{
    LinkAfter(room, layer, before ? before->previous : room->layers.last);
}

// The element must be on this layer, because the layer's ends and count are adjusted. Its layer
// pointer and the room's map entries stay as they were.
void UnlinkElement(CLayer* layer, CLayerElement* element)
{
    (element->previous ? element->previous->next : layer->first) = element->next;
    (element->next ? element->next->previous : layer->last) = element->previous;
    element->next = element->previous = nullptr;
    --layer->count;
}

// Changes links and count only. Callers set element->layer and the maps themselves, as
// Layer_LinkElement does.
void LinkElementAt(CLayer* layer, CLayerElement* element, bool atEnd)
{
    if (atEnd) {
        element->previous = layer->last;
        element->next = nullptr;
        (layer->last ? layer->last->next : layer->first) = element;
        layer->last = element;
    } else {
        element->next = layer->first;
        element->previous = nullptr;
        (layer->first ? layer->first->previous : layer->last) = element;
        layer->first = element;
    }
    ++layer->count;
}

// Steps past both the last id given at run time and the highest id from data, so a new layer can't
// take an id that data uses. With a last id of 5 and a highest data id of 40 it returns 41, then
// 42.
int32_t NextRuntimeLayerId()
{
    int32_t base = std::max(g_LayerState.lastRuntimeLayerId, g_LayerState.highestDataLayerId);
    g_LayerState.lastRuntimeLayerId = base + 1;
    return base + 1;
}

// Null for other kinds, and also for an instance element that isn't attached yet or has been
// detached.
CInstance* BoundInstance(const CLayerElement* element)
{
    return element->kind == eLayerElement_Instance ? static_cast<const CLayerInstanceElement*>(element)->instance
                                                   : nullptr;
}

// True for an element bound to a deactivated instance. Such elements are moved to the end of the
// layer, so a walk over active content can end at the first one.
bool StopsAt(const CLayerElement* element)
{
    const CInstance* instance = BoundInstance(element);
    return instance != nullptr && instance->deactivated;
}

// Owns the copies made by Layer_KeepName until Layer_FreePools frees them.
std::vector<char*> g_keptNames;

void DeleteScriptInstance()
{
    delete g_LayerState.scriptInstance;
    g_LayerState.scriptInstance = nullptr;
}

} // namespace

// --- Pools -----------------------------------------------------------------------------------

void Layer_InitPools()
{
    // The pools are created once, but the mask below is reset on every call, even when the pools
    // already exist.
    if (!g_LayerState.poolsCreated) {
        g_pools.layers.Create(32);
        g_pools.backgrounds.Create(32);
        g_pools.instances.Create(256);
        g_pools.tileBlockElements.Create(32);
        g_pools.sprites.Create(64);
        g_pools.tilemaps.Create(32);
        g_pools.particles.Create(32);
        g_pools.tiles.Create(1024);
        g_pools.blocks.Create(32);
        DeleteScriptInstance();
        g_LayerState.poolsCreated = true;
    }
    g_LayerState.globalMask = 0x7FFFFFFF;
}

// Layers, elements and tile blocks still held by a room point to freed memory after this, so rooms
// have to give up their layers first. Clearing poolsCreated lets the next allocation build the
// pools anew.
void Layer_FreePools()
{
    g_pools.layers.FreeAll();
    g_pools.backgrounds.FreeAll();
    g_pools.instances.FreeAll();
    g_pools.tileBlockElements.FreeAll();
    g_pools.sprites.FreeAll();
    g_pools.tilemaps.FreeAll();
    g_pools.particles.FreeAll();
    g_pools.tiles.FreeAll();
    g_pools.blocks.FreeAll();
    DeleteScriptInstance();
    for (char* name : g_keptNames)
        MemoryManager::Free(name);
    g_keptNames.clear();
    g_LayerState.poolsCreated = false;
}

// Returns a copy that stays valid until Layer_FreePools. Growth of the vector doesn't disturb it,
// because only the pointers are moved, not the text.
const char* Layer_KeepName(const char* name)
{
    g_keptNames.push_back(String_Duplicate(name));
    return g_keptNames.back();
}

// Counts records allocated for a kind, whether in use or free. Kind 0 stands for the layers
// themselves, and a kind not listed gives the count of tile blocks.
int64_t Layer_PoolAllocated(uint32_t kind)
{
    switch (kind) {
    case 0: return g_pools.layers.Allocated();
    case eLayerElement_Background: return g_pools.backgrounds.Allocated();
    case eLayerElement_Instance: return g_pools.instances.Allocated();
    case eLayerElement_TileBlocks: return g_pools.tileBlockElements.Allocated();
    case eLayerElement_Sprite: return g_pools.sprites.Allocated();
    case eLayerElement_Tilemap: return g_pools.tilemaps.Allocated();
    case eLayerElement_ParticleSystem: return g_pools.particles.Allocated();
    case eLayerElement_Tile: return g_pools.tiles.Allocated();
    default: return g_pools.blocks.Allocated();
    }
}

// The new layer has default values and belongs to no room. The caller sets its id and depth before
// Layer_InsertSorted, which uses both.
CLayer* Layer_AllocLayer()
{
    EnsurePools();
    CLayer* layer = g_pools.layers.Take();
    *layer = CLayer();
    return layer;
}

// Picks the pool by kind and returns null for a kind without one. The id isn't assigned here:
// Layer_AddElement and Layer_AddInstance do that before they link the element.
CLayerElement* Layer_AllocElement(uint32_t kind)
{
    EnsurePools();
    CLayerElement* element = nullptr;
    switch (kind) {
    case eLayerElement_Background: *(element = g_pools.backgrounds.Take()) = CLayerBackgroundElement(); break;
    case eLayerElement_Instance: *(element = g_pools.instances.Take()) = CLayerInstanceElement(); break;
    case eLayerElement_TileBlocks: *(element = g_pools.tileBlockElements.Take()) = CLayerTileBlockElement(); break;
    case eLayerElement_Sprite: *(element = g_pools.sprites.Take()) = CLayerSpriteElement(); break;
    case eLayerElement_Tilemap: *(element = g_pools.tilemaps.Take()) = CLayerTilemapElement(); break;
    case eLayerElement_ParticleSystem: *(element = g_pools.particles.Take()) = CLayerParticleElement(); break;
    case eLayerElement_Tile: *(element = g_pools.tiles.Take()) = CLayerTileElement(); break;
    default: return nullptr;
    }
    element->kind = kind;
    return element;
}

CLayerParticleElement* Layer_AllocParticleSystemElement()
{
    return static_cast<CLayerParticleElement*>(Layer_AllocElement(eLayerElement_ParticleSystem));
}

// Unlink the element and erase its map entries before this call: the links and the id needed for
// both are reset below. A kind without a pool is left untouched.
void Layer_ReleaseElement(CLayerElement* element)
{
    if (!element)
        return;
    switch (element->kind) {
    case eLayerElement_Background: g_pools.backgrounds.Give(static_cast<CLayerBackgroundElement*>(element)); break;
    case eLayerElement_Instance: g_pools.instances.Give(static_cast<CLayerInstanceElement*>(element)); break;
    case eLayerElement_TileBlocks:
        g_pools.tileBlockElements.Give(static_cast<CLayerTileBlockElement*>(element));
        break;
    case eLayerElement_Sprite: g_pools.sprites.Give(static_cast<CLayerSpriteElement*>(element)); break;
    case eLayerElement_Tilemap: g_pools.tilemaps.Give(static_cast<CLayerTilemapElement*>(element)); break;
    case eLayerElement_ParticleSystem: g_pools.particles.Give(static_cast<CLayerParticleElement*>(element)); break;
    case eLayerElement_Tile: g_pools.tiles.Give(static_cast<CLayerTileElement*>(element)); break;
    default: return;
    }
    // Writing to the record after Give is fine, as the pool keeps the memory and stores only the
    // pointer.
    element->id = -1;
    element->layer = nullptr;
    element->next = element->previous = nullptr;
}

// One counter serves all rooms, so elements of different rooms don't share ids.
int32_t Layer_NewElementId() { return g_LayerState.nextElementId++; }

// --- Layers ----------------------------------------------------------------------------------

CRoom* Layer_GetTargetRoom()
{
    // A target of -1 means none is set. A target whose room can't be found falls back to the
    // current room too.
    if (g_LayerState.targetRoom != -1)
        if (CRoom* room = Room_Get(g_LayerState.targetRoom))
            return room;
    return Room_Current();
}

// Where several layers share a name, the one with the lowest depth wins, because the list runs in
// depth order.
CLayer* Layer_FindByName(CRoom* room, const char* name)
{
    if (!room || !name)
        return nullptr;
    for (CLayer* layer = room->layers.first; layer; layer = layer->next)
        if (SameName(layer->name, name))
            return layer;
    return nullptr;
}

CLayer* Layer_FindByID(CRoom* room, int32_t id)
{
    if (!room)
        return nullptr;
    auto it = room->layers.byId.find(id);
    return it == room->layers.byId.end() ? nullptr : it->second;
}

// The list is sorted, so the walk ends at the first deeper layer. Among layers of equal depth the
// first in the list is returned, or with dynamicOnly the first dynamic one.
CLayer* Layer_FindAtDepth(CRoom* room, int32_t depth, bool dynamicOnly)
{
    if (!room)
        return nullptr;
    for (CLayer* layer = room->layers.first; layer && layer->depth <= depth; layer = layer->next)
        if (layer->depth == depth && (!dynamicOnly || layer->dynamic))
            return layer;
    return nullptr;
}

// Goes behind layers of equal depth: a layer of depth 100 put into 0, 100, 200 lands between 100
// and 200. The id must be set already, since it becomes the key in byId.
void Layer_InsertSorted(CRoom* room, CLayer* layer)
{
    if (!room || !layer)
        return;
    CLayer* before = room->layers.first;
    while (before && before->depth <= layer->depth)
        before = before->next;
    LinkBefore(room, layer, before);
    room->layers.byId[layer->id] = layer;
}

// Takes its own copy of the name, and ownsName tells Layer_Free to release it. A null name gives
// an unnamed layer that owns nothing.
CLayer* Layer_Create(CRoom* room, int32_t depth, const char* name)
{
    if (!room)
        return nullptr;
    CLayer* layer = Layer_AllocLayer();
    layer->id = NextRuntimeLayerId();
    layer->depth = depth;
    layer->name = name ? String_Duplicate(name) : nullptr;
    layer->ownsName = name != nullptr;
    Layer_InsertSorted(room, layer);
    return layer;
}

// An unnamed layer made to hold elements at a depth. The dynamic flag lets it be merged in
// Layer_SetDepth and destroyed once its last instance is removed.
CLayer* Layer_CreateDynamic(CRoom* room, int32_t depth)
{
    if (!room)
        return nullptr;
    CLayer* layer = Layer_AllocLayer();
    layer->id = NextRuntimeLayerId();
    layer->depth = depth;
    layer->dynamic = true;
    Layer_InsertSorted(room, layer);
    return layer;
}

// Moves the layer to its new place in the sorted list. With mergeDynamic the layer may be absorbed
// by another one and freed, so the caller must not use its pointer afterwards.
void Layer_SetDepth(CRoom* room, CLayer* layer, int32_t depth, bool mergeDynamic)
{
    if (!room || !layer || layer->depth == depth)
        return;
    const int32_t oldDepth = layer->depth;
    layer->depth = depth;
    // Towards the front, the layer goes ahead of others with the same depth. In 0, 100, 200,
    // changing 200 to 100 walks back past the old 100 and links the layer right after 0.
    if (depth < oldDepth) {
        CLayer* at = layer->previous;
        while (at && at->depth >= depth)
            at = at->previous;
        // The neighbour in front is already shallower, so the place is right and only the depth
        // value had to change.
        if (at && at == layer->previous)
            return;
        Unlink(room, layer);
        LinkAfter(room, layer, at);
        return;
    }
    // Towards the end, the layer goes behind others with the same depth, just before the first
    // deeper one, unless a dynamic layer to merge with turns up on the way.
    for (CLayer* at = layer->next; at; at = at->next) {
        if (at->depth > depth) {
            if (at == layer->next)
                return;
            Unlink(room, layer);
            LinkBefore(room, layer, at);
            return;
        }
        // Both layers must be dynamic. The elements change owner as a chain appended to the other
        // layer, and each bound instance gets the new layer id. The element and instance maps need
        // no change, because their keys are not layer ids.
        if (at->depth == depth && mergeDynamic && at->dynamic && layer->dynamic) {
            for (CLayerElement* element = layer->first; element; element = element->next) {
                element->layer = at;
                if (CInstance* instance = BoundInstance(element))
                    instance->layerId = at->id;
            }
            if (layer->first) {
                layer->first->previous = at->last;
                (at->last ? at->last->next : at->first) = layer->first;
                at->last = layer->last;
                at->count += layer->count;
            }
            // Layer_Free releases whatever is still linked, so without this reset the elements
            // just handed over would go back to their pools while in use.
            layer->first = layer->last = nullptr;
            layer->count = 0;
            Unlink(room, layer);
            room->layers.byId.erase(layer->id);
            Layer_Free(layer);
            return;
        }
    }
    // No deeper layer exists, so the layer goes last. It is unlinked first because it may itself
    // be the last one, and LinkAfter would then link it to itself.
    Unlink(room, layer);
    LinkAfter(room, layer, room->layers.last);
}

// Destroys the layer along with the instances on it, unlike Room_FreeLayers, which leaves
// instances alive.
void Layer_Destroy(CRoom* room, int32_t id)
{
    CLayer* layer = Layer_FindByID(room, id);
    if (!layer)
        return;
    // Layer_DeleteElement unlinks each element, so first moves on until the list is empty.
    while (layer->first)
        Layer_DeleteElement(room, layer, layer->first, true);
    Unlink(room, layer);
    room->layers.byId.erase(id);
    Layer_Free(layer);
}

// The layer must already be out of the room's list and byId, since neither is touched here. A name
// the layer doesn't own is left to its holder.
void Layer_Free(CLayer* layer)
{
    if (!layer)
        return;
    if (layer->ownsName)
        MemoryManager::Free(const_cast<char*>(layer->name));
    // Elements still linked go back to their pools (their rooms' maps are the caller's).
    while (CLayerElement* element = layer->first) {
        UnlinkElement(layer, element);
        Layer_ReleaseElement(element);
    }
    *layer = CLayer();
    g_pools.layers.Give(layer);
}

// Binds a room's stored layers to its live instances. The order matters: stored elements attach
// first, then instances without an element get one, and the sort comes last.
void Room_AttachLayers(CRoom* room)
{
    if (!room || !g_GameHeader.newFormat)
        return;
    for (CLayer* layer = room->layers.first; layer; layer = layer->next)
        for (CLayerElement* element = layer->first; element;) {
            CLayerElement* next = element->next;
            if (!element->initialised)
                Layer_AttachElement(room, layer, element);
            element = next;
        }
    // Instances bound by the pass above have onLayer set and are skipped at once. The others go to
    // the layer named by their layerId, or else to a dynamic layer at their depth.
    for (InstanceList* list : {&room->lists.active, &room->lists.deactivated})
        for (CInstance* instance = list->head; instance; instance = instance->next)
            Layer_InsertInstance(room, instance);
    // A single instance shared through g_LayerState. It is created on the first attach and reused
    // by later ones until DeleteScriptInstance runs.
    if (!g_LayerState.scriptInstance)
        g_LayerState.scriptInstance = new CInstance(0.0f, 0.0f, 0, -1, false);
    // Attaching a stored element binds it where it stands, so elements of deactivated instances
    // may still lie between active ones at this point.
    for (CLayer* layer = room->layers.first; layer; layer = layer->next)
        Layer_SortDeactivated(layer);
}

// Undoes the binding but keeps layers, elements and maps. The instance ids and legacy tile records
// remain, so Room_AttachLayers can bind them again.
void Room_DetachLayers(CRoom* room)
{
    if (!room)
        return;
    for (CLayer* layer = room->layers.first; layer; layer = layer->next)
        for (CLayerElement* element = layer->first; element; element = element->next)
            Layer_DetachElement(element);
    DeleteScriptInstance();
}

// Frees layers and elements but destroys no instances: they only lose their onLayer mark and layer
// id.
void Room_FreeLayers(CRoom* room)
{
    if (!room)
        return;
    while (CLayer* layer = room->layers.first) {
        while (layer->first)
            Layer_DeleteElement(room, layer, layer->first, false);
        Unlink(room, layer);
        room->layers.byId.erase(layer->id);
        Layer_Free(layer);
    }
    // The maps and the cache hold bare pointers to elements and layers, so nothing may remain in
    // them after the release.
    room->layers.byId = {};
    room->layers.elements = {};
    room->layers.instances = {};
    room->layers.cache = nullptr;
}

namespace {

// Advances an image index by its speed and wraps it into 0 .. frames.
void Animate(float* index, float speed, int32_t speedType, int32_t frames, double fps)
{
    // Speed type 1 counts frames per step, any other type frames per second: a speed of 30 at 60
    // fps adds 0.5 a step. At 0 fps the index stays where it is.
    if (speedType == 1)
        *index += speed;
    else if (fps != 0)
        *index += static_cast<float>(speed / fps);
    // With no known frame count the index still advances but isn't wrapped.
    if (frames <= 0)
        return;
    const float count = static_cast<float>(frames);
    // Wraps by one whole count: with 4 frames, 3.75 + 0.5 = 4.25 becomes 0.25. A single step must
    // therefore not be longer than the frame count for the index to land in range.
    if (*index >= count)
        *index -= count;
    else if (*index < 0)
        *index += count;
}

// Returns 0 when the service is unset or doesn't know the sprite, which makes Animate skip the
// wrap. Kind 2 counts as a single frame whatever its facts say.
int32_t SpriteFrames(int32_t sprite)
{
    SpriteFacts facts;
    if (!g_InstanceServices.spriteFacts || !g_InstanceServices.spriteFacts(sprite, &facts))
        return 0;
    return facts.kind == 2 ? 1 : facts.frames;
}

} // namespace

// Advances one step: layers scroll by their speed, then backgrounds, sprites and tilemaps animate.
// It takes the room as a parameter, so it works for a room other than the current one.
void Room_UpdateLayersOf(CRoom* room)
{
    if (!room)
        return;
    const double fps = g_FrameClock.GetFPS();
    for (CLayer* layer = room->layers.first; layer; layer = layer->next) {
        layer->xoffset += layer->hspeed;
        layer->yoffset += layer->vspeed;
        // Ends at the first deactivated instance, so elements behind it are not animated.
        for (CLayerElement* element = layer->first; element && !StopsAt(element); element = element->next) {
            if (element->kind == eLayerElement_Background) {
                LayerBackground* b = static_cast<CLayerBackgroundElement*>(element)->background;
                if (b)
                    Animate(&b->imageIndex, b->imageSpeed, b->speedType, SpriteFrames(b->spriteIndex), fps);
            } else if (element->kind == eLayerElement_Sprite) {
                auto* s = static_cast<CLayerSpriteElement*>(element);
                Animate(&s->imageIndex, s->imageSpeed, s->speedType, SpriteFrames(s->spriteIndex), fps);
            } else if (element->kind == eLayerElement_Tilemap) {
                auto* t = static_cast<CLayerTilemapElement*>(element);
                int32_t frames = 0;
                int64_t frameTime = 0;
                if (!g_LayerTilesets.animation || !g_LayerTilesets.animation(t->tileset, &frames, &frameTime))
                    continue;
                // Both values are divisors below, and a zero frame count would turn the fmod into
                // NaN.
                if (frameTime <= 0 || frames <= 0 || fps <= 0)
                    continue;
                // A frameTime of 100000 at 50 fps adds 1000000 / 100000 / 50 = 0.2 of a frame per
                // step.
                t->animationFrame += static_cast<float>(1000000.0 / static_cast<double>(frameTime) / fps);
                // Unlike the single wrap in Animate, fmod copes with a step longer than the whole
                // animation.
                t->animationFrame = std::fmod(t->animationFrame, static_cast<float>(frames));
            }
        }
    }
}

void Room_UpdateLayers()
{
    if (g_GameHeader.newFormat)
        Room_UpdateLayersOf(Room_Current());
}

// --- Elements ---------------------------------------------------------------------------------

int32_t Layer_AddElement(CRoom* room, CLayer* layer, CLayerElement* element, bool attach)
{
    if (!room || !layer || !element)
        return -1;
    element->id = Layer_NewElementId();
    Layer_LinkElement(room, layer, element, false);
    if (attach)
        Layer_AttachElement(room, layer, element);
    return element->id;
}

// With dynamic set, only a dynamic layer will do, and one is created if needed. Otherwise any
// layer at that depth is taken, and without one the result is -1 and the element stays with the
// caller.
int32_t Layer_AddElementAtDepth(CRoom* room, int32_t depth, CLayerElement* element, bool attach, bool dynamic)
{
    if (!room || !element)
        return -1;
    CLayer* layer = Layer_FindAtDepth(room, depth, dynamic);
    if (!layer) {
        if (!dynamic)
            return -1;
        layer = Layer_CreateDynamic(room, depth);
    }
    return Layer_AddElement(room, layer, element, attach);
}

// The id, and for an instance element the instanceId, must be set before this call, because they
// become the map keys.
void Layer_LinkElement(CRoom* room, CLayer* layer, CLayerElement* element, bool atEnd)
{
    LinkElementAt(layer, element, atEnd);
    element->layer = layer;
    room->layers.elements[element->id] = element;
    if (element->kind == eLayerElement_Instance) {
        auto* e = static_cast<CLayerInstanceElement*>(element);
        room->layers.instances[e->instanceId] = e;
    }
}

// Tries the element found last before it searches the map; a miss leaves that cache alone. The
// cache is a bare pointer, so it must be cleared when its element is released, as
// Layer_DeleteElement does.
CLayerElement* Layer_FindElementByID(CRoom* room, int32_t id, CLayer** layerOut)
{
    if (!room)
        return nullptr;
    CLayerElement* element = room->layers.cache;
    if (!element || element->id != id) {
        auto it = room->layers.elements.find(id);
        element = it == room->layers.elements.end() ? nullptr : it->second;
        if (element)
            room->layers.cache = element;
    }
    if (layerOut)
        *layerOut = element ? element->layer : nullptr;
    return element;
}

CLayerElement* Layer_FindElementInLayer(CLayer* layer, int32_t id)
{
    for (CLayerElement* element = layer ? layer->first : nullptr; element; element = element->next)
        if (element->id == id)
            return element;
    return nullptr;
}

CLayerElement* Layer_FindElementByName(CLayer* layer, const char* name)
{
    if (!name)
        return nullptr;
    for (CLayerElement* element = layer ? layer->first : nullptr; element; element = element->next)
        if (SameName(element->name, name))
            return element;
    return nullptr;
}

namespace {

// Binds a stored element to the live instance with its id. If there is none, the element stays
// uninitialised and a later attach can try again.
void AttachInstanceElement(CRoom* room, CLayer* layer, CLayerInstanceElement* element)
{
    CInstance* instance = element->instanceId < 0 ? nullptr : Instance_FindById(element->instanceId);
    if (!instance)
        return;
    // An instance has one element at a time, so the one it had on its former layer is removed
    // before the new one takes over.
    if (instance->onLayer && instance->layerId != -1)
        if (CLayer* old = Layer_FindByID(room, instance->layerId))
            for (CLayerElement* e = old->first; e; e = e->next)
                if (e != element && BoundInstance(e) == instance) {
                    UnlinkElement(old, e);
                    room->layers.elements.erase(e->id);
                    if (room->layers.cache == e)
                        room->layers.cache = nullptr;
                    Layer_ReleaseElement(e);
                    // The walk can't go on, because the released element no longer has a next
                    // link.
                    break;
                }
    // Replaces any entry this id had, so lookups by instance id now reach this element.
    room->layers.instances[element->instanceId] = element;
    element->instance = instance;
    instance->layerId = layer->id;
    instance->onLayer = 1;
    element->initialised = true;
}

} // namespace

// Does nothing for an element already initialised, so repeated calls are harmless. Instance and
// tile block elements set the flag in their own functions; other kinds need no preparation.
void Layer_AttachElement(CRoom* room, CLayer* layer, CLayerElement* element)
{
    if (!element || element->initialised || element->kind < 1 || element->kind > 7)
        return;
    if (element->kind == eLayerElement_Instance)
        AttachInstanceElement(room, layer, static_cast<CLayerInstanceElement*>(element));
    else if (element->kind == eLayerElement_TileBlocks)
        Layer_BuildTileBlocks(room, layer, static_cast<CLayerTileBlockElement*>(element));
    else
        element->initialised = true;
}

// The element stays linked and in the maps; only its binding or built blocks go.
void Layer_DetachElement(CLayerElement* element)
{
    if (!element)
        return;
    if (element->kind == eLayerElement_Instance) {
        // The instance the element binds: looking its id up would reach an
        // instance of the running room when a copy of its layers goes.
        auto* e = static_cast<CLayerInstanceElement*>(element);
        if (CInstance* instance = e->instance) {
            instance->onLayer = 0;
            instance->layerId = -1;
        }
        // Layer_AddInstance refuses an element that still has an instance, so this must be cleared
        // before another one can be bound.
        e->instance = nullptr;
    } else if (element->kind == eLayerElement_TileBlocks) {
        Layer_FreeTileBlocks(static_cast<CLayerTileBlockElement*>(element));
    }
    element->initialised = false;
}

// Removes the element from the maps, detaches it, frees the data it owns, then unlinks and
// releases it. The release comes last because it resets the id, layer and links used by the steps
// before.
void Layer_DeleteElement(CRoom* room, CLayer* layer, CLayerElement* element, bool destroyInstance)
{
    if (!room || !layer || !element)
        return;
    room->layers.elements.erase(element->id);
    if (room->layers.cache == element)
        room->layers.cache = nullptr;
    Layer_DetachElement(element);
    switch (element->kind) {
    case eLayerElement_Background: {
        auto* e = static_cast<CLayerBackgroundElement*>(element);
        delete e->background;
        e->background = nullptr;
        break;
    }
    case eLayerElement_Instance: {
        auto* e = static_cast<CLayerInstanceElement*>(element);
        // The entry may already point to another element made for the same instance id, and that
        // one must keep it.
        auto it = room->layers.instances.find(e->instanceId);
        if (it != room->layers.instances.end() && it->second == e)
            room->layers.instances.erase(it);
        // The element's instance goes with it, a deactivated one too (it would
        // otherwise come back on activation standing on no layer): that one is
        // taken back into the active list, where the removal pass finds it.
        if (destroyInstance && e->instanceId != -14) {
            // Looked up by id, since the detach above has cleared the element's pointer. An
            // instance already marked for deletion isn't destroyed a second time.
            CInstance* instance = Instance_FindById(e->instanceId);
            if (instance != nullptr && !instance->markedForDeletion) {
                if (instance->deactivated) {
                    g_PendingActivationChanges.push_back(instance);
                    instance->SetDeactivated(false);
                }
                Command_DestroyInstance(instance);
            }
        }
        break;
    }
    case eLayerElement_TileBlocks: {
        auto* e = static_cast<CLayerTileBlockElement*>(element);
        delete[] e->legacyTiles;
        e->legacyTiles = nullptr;
        e->legacyCount = 0;
        break;
    }
    case eLayerElement_Tilemap: {
        auto* e = static_cast<CLayerTilemapElement*>(element);
        // Cells that belong to someone else are only let go, not deleted.
        if (e->ownsCells)
            delete[] e->cells;
        e->cells = nullptr;
        break;
    }
    default: break;
    }
    // The list ends and the count belong to element->layer, so no other layer may be adjusted.
    if (element->layer == layer)
        UnlinkElement(layer, element);
    Layer_ReleaseElement(element);
}

// Deletes an element by id and, on request, the dynamic layer it leaves empty. The layer is
// fetched before the deletion, because the element's own layer pointer is reset then.
void Layer_RemoveElement(CRoom* room, int32_t elementId, bool dropEmptyDynamicLayer, bool destroyInstance)
{
    CLayer* layer = nullptr;
    CLayerElement* element = Layer_FindElementByID(room, elementId, &layer);
    if (!element)
        return;
    Layer_DeleteElement(room, layer, element, destroyInstance);
    if (dropEmptyDynamicLayer && layer && layer->dynamic && layer->count == 0)
        Layer_Destroy(room, layer->id);
}

// Keeps the element's id and binding; the maps need no update, as they don't record the layer.
void Layer_MoveElement(CRoom* room, CLayerElement* element, CLayer* target)
{
    if (!room || !element || !target || element->layer == target)
        return;
    if (element->layer)
        UnlinkElement(element->layer, element);
    CInstance* instance = BoundInstance(element);
    if (instance) {
        instance->layerId = target->id;
        instance->onLayer = 1;
    }
    // Linked at the front first. For a bound instance the call below then corrects the place, and
    // it needs both layerId and element->layer to name the target already.
    LinkElementAt(target, element, false);
    element->layer = target;
    if (instance)
        Layer_RepositionInstanceElement(room, instance);
}

// --- Tile blocks and tilemaps ---------------------------------------------------------------------

void Layer_BuildTileBlocks(CRoom*, CLayer*, CLayerTileBlockElement* element)
{
    const int32_t n = element->legacyCount;
    element->tileCount = n;
    Layer_FreeTileBlocks(element);
    TileBlock* block = nullptr;
    for (int32_t i = 0; i < n; ++i) {
        // A new block starts every 32 tiles: 70 tiles give blocks of 32, 32 and 6.
        if (i % 32 == 0) {
            block = g_pools.blocks.Take();
            *block = TileBlock();
            block->previous = element->lastBlock;
            (element->lastBlock ? element->lastBlock->next : element->firstBlock) = block;
            element->lastBlock = block;
            ++element->blockCount;
        }
        const LegacyTileRecord& r = element->legacyTiles[i];
        BlockTile& t = block->tiles[block->count++];
        t.x = static_cast<float>(r.x);
        t.y = static_cast<float>(r.y);
        t.background = r.background;
        t.left = r.left;
        t.top = r.top;
        t.width = r.width;
        t.height = r.height;
        t.depth = static_cast<float>(r.depth);
        t.tileId = r.tileId;
        t.xscale = r.xscale;
        t.yscale = r.yscale;
        // The low 24 bits are the blend colour and the top 8 the alpha: 0x400000FF gives blend
        // 0x0000FF and alpha 64 / 255, about 0.25.
        t.blend = r.colour & 0xFFFFFF;
        t.alpha = static_cast<float>(r.colour >> 24) / 255.0f;
        t.visible = true;
    }
    element->initialised = true;
}

// Returns the chain to the pool and empties the element's block list; the legacy records stay.
void Layer_FreeTileBlocks(CLayerTileBlockElement* element)
{
    for (TileBlock* block = element->firstBlock; block;) {
        TileBlock* next = block->next;
        block->count = 0;
        g_pools.blocks.Give(block);
        block = next;
    }
    element->firstBlock = element->lastBlock = nullptr;
    element->blockCount = 0;
}

// The block has default values and is in no chain yet; the caller links it.
TileBlock* Layer_AllocTileBlock()
{
    EnsurePools();
    TileBlock* block = g_pools.blocks.Take();
    *block = TileBlock();
    return block;
}

// Strips a cell word down to its tile index with the tilemap's, the global and the index mask,
// then checks it against the count: with 5 tiles, 0 to 4 are valid. Comparing as 64-bit signed
// means a negative count rejects every index instead of turning into a large unsigned number.
bool Tilemap_WordValid(const CLayerTilemapElement* tilemap, uint32_t word, int32_t tileCount)
{
    const uint32_t index = word & tilemap->mask & g_LayerState.globalMask & TILE_INDEX_MASK;
    return static_cast<int64_t>(index) < tileCount;
}

// --- Instances on layers ---------------------------------------------------------------------------

void Layer_InsertInstance(CRoom* room, CInstance* instance)
{
    if (!g_GameHeader.newFormat || !room || !instance || instance->onLayer)
        return;
    CLayer* layer = Layer_FindByID(room, instance->layerId);
    if (!layer) {
        const int32_t depth = Real_ToInt32Trunc(instance->depth);
        layer = Layer_FindAtDepth(room, depth, true);
        if (!layer)
            layer = Layer_CreateDynamic(room, depth);
    }
    Layer_AddInstance(room, layer, instance);
}

// Binds an instance to a layer, reusing an element that already waits for its id. The instance's
// depth is overwritten with that of the layer.
void Layer_AddInstance(CRoom* room, CLayer* layer, CInstance* instance)
{
    if (!room || !layer || !instance || instance->onLayer)
        return;
    CLayerInstanceElement* element = nullptr;
    auto it = room->layers.instances.find(instance->id);
    const bool existing = it != room->layers.instances.end();
    if (existing) {
        element = it->second;
        if (element->instance) {
            dbg_csol->Output("Attempting to add instance %d multiple times to a layer", instance->id);
            return;
        }
        // A waiting element already has its place, so its own layer overrides the one passed in.
        if (element->layer)
            layer = element->layer;
    } else {
        element = static_cast<CLayerInstanceElement*>(Layer_AllocElement(eLayerElement_Instance));
        element->id = Layer_NewElementId();
        element->instanceId = instance->id;
    }
    element->instance = instance;
    instance->layerId = layer->id;
    instance->onLayer = 1;
    instance->depth = static_cast<float>(layer->depth);
    element->initialised = true;
    // A new element is linked at the front, or at the end for a deactivated instance. A reused one
    // keeps its place unless the instance is deactivated, and the move then relies on the layerId
    // and onLayer set above.
    if (!existing)
        Layer_LinkElement(room, layer, element, instance->deactivated != 0);
    else if (instance->deactivated)
        Layer_RepositionInstanceElement(room, instance);
}

void Layer_RemoveInstance(CRoom* room, CInstance* instance)
{
    if (!room || !instance || !instance->onLayer)
        return;
    if (CLayer* layer = Layer_FindByID(room, instance->layerId)) {
        Layer_RemoveInstanceFromLayer(room, layer, instance);
        return;
    }
    // The layer no longer exists, so there is no element to remove from it and only the instance's
    // marks are reset.
    instance->onLayer = 0;
    instance->layerId = -1;
}

// May destroy the layer when it is dynamic and this was its last element, so callers must not use
// the layer pointer afterwards.
void Layer_RemoveInstanceFromLayer(CRoom* room, CLayer* layer, CInstance* instance)
{
    if (!room || !layer || !instance || !instance->onLayer)
        return;
    auto it = room->layers.instances.find(instance->id);
    if (it == room->layers.instances.end() || !it->second->layer)
        return;
    CLayerInstanceElement* element = it->second;
    if (element->layer != layer) {
        dbg_csol->Output("Layer system integrity compromised, instance %d not on layer %d\n", instance->id, layer->id);
        return;
    }
    room->layers.elements.erase(element->id);
    room->layers.instances.erase(it);
    UnlinkElement(layer, element);
    if (room->layers.cache == element)
        room->layers.cache = nullptr;
    Layer_ReleaseElement(element);
    instance->onLayer = 0;
    instance->layerId = -1;
    if (layer->dynamic && layer->count == 0)
        Layer_Destroy(room, layer->id);
}

// Works from the id alone: the instance's onLayer and layerId are not changed, and a dynamic layer
// left empty stays in the room.
void Layer_RemoveInstanceByID(CRoom* room, CLayer* layer, int32_t instanceId)
{
    if (!room || !layer || instanceId == -1)
        return;
    auto it = room->layers.instances.find(instanceId);
    if (it == room->layers.instances.end() || it->second->layer != layer)
        return;
    CLayerInstanceElement* element = it->second;
    room->layers.elements.erase(element->id);
    room->layers.instances.erase(it);
    UnlinkElement(layer, element);
    if (room->layers.cache == element)
        room->layers.cache = nullptr;
    Layer_ReleaseElement(element);
}

// Answers from the element map, so it also works for an element whose instance isn't bound.
// Returns -1 if there is none.
int32_t Layer_GetInstanceLayerID(CRoom* room, int32_t instanceId)
{
    if (!room)
        return -1;
    auto it = room->layers.instances.find(instanceId);
    if (it == room->layers.instances.end() || !it->second->layer)
        return -1;
    return it->second->layer->id;
}

// Brings the instance to a layer that matches its changed depth. The comparison uses the depth
// converted to int32, so a change that converts to the same number moves nothing.
void Layer_UpdateInstanceDepth(CRoom* room, CInstance* instance)
{
    if (!room || !instance || !instance->onLayer)
        return;
    CLayer* layer = Layer_FindByID(room, instance->layerId);
    if (!layer)
        return;
    const int32_t depth = Real_ToInt32Trunc(instance->depth);
    if (layer->depth == depth)
        return;
    // The instance is alone on a dynamic layer, so the layer itself moves, which saves dropping it
    // and making another. The merge may free the layer, so it isn't used after this.
    if (layer->dynamic && layer->count == 1) {
        if (BoundInstance(layer->first) == instance)
            Layer_SetDepth(room, layer, depth, true);
        return;
    }
    Layer_RemoveInstance(room, instance);
    // With the old id still set, Layer_InsertInstance would choose the old layer again instead of
    // one at the new depth.
    instance->layerId = -1;
    Layer_InsertInstance(room, instance);
}

// Moves the element to the end if its instance is deactivated and to the front if it is active, so
// call it after the deactivated flag has changed.
void Layer_RepositionInstanceElement(CRoom* room, CInstance* instance)
{
    if (!g_GameHeader.newFormat || !room || !instance || !instance->onLayer)
        return;
    CLayer* layer = Layer_FindByID(room, instance->layerId);
    if (!layer)
        return;
    auto it = room->layers.instances.find(instance->id);
    if (it == room->layers.instances.end() || it->second->layer != layer)
        return;
    CLayerInstanceElement* element = it->second;
    UnlinkElement(layer, element);
    LinkElementAt(layer, element, instance->deactivated != 0);
}

// Active elements keep their order, while the moved ones end up reversed: A, d1, B, d2 becomes A,
// B, d2, d1.
void Layer_SortDeactivated(CLayer* layer)
{
    // Walking backwards, each deactivated instance's element moves to the end;
    // the moved ones lie behind the walk, which never meets them again.
    for (CLayerElement* element = layer ? layer->last : nullptr; element;) {
        // Read before the move, because relinking changes the element's previous.
        CLayerElement* previous = element->previous;
        if (StopsAt(element)) {
            UnlinkElement(layer, element);
            LinkElementAt(layer, element, true);
        }
        element = previous;
    }
}

// --- Services ------------------------------------------------------------------------------

void Layer_ConnectServices()
{
    g_InstanceServices.layerRepositionElement = [](CInstance* instance) {
        Layer_RepositionInstanceElement(Room_Current(), instance);
    };
    g_InstanceServices.layerUpdateDepth = [](CInstance* instance) {
        if (g_GameHeader.newFormat)
            Layer_UpdateInstanceDepth(Room_Current(), instance);
    };
    BuiltinVariableServices& v = g_BuiltinVariableServices;
    // Writes the dynamic flag only when the layer exists; otherwise the caller's value stays.
    v.layerExists = [](int32_t id, bool* dynamic) {
        CLayer* layer = Layer_FindByID(Room_Current(), id);
        if (layer && dynamic)
            *dynamic = layer->dynamic;
        return layer != nullptr;
    };
    v.layerRemoveInstance = [](CInstance* instance) { Layer_RemoveInstance(Room_Current(), instance); };
    // An unknown layer id gives a null layer, and Layer_AddInstance then does nothing.
    v.layerAddInstance = [](CInstance* instance, int32_t id) {
        Layer_AddInstance(Room_Current(), Layer_FindByID(Room_Current(), id), instance);
    };
}

// True only when all the hooks set by Layer_ConnectServices are present.
bool Layer_ServicesConnected()
{
    const BuiltinVariableServices& v = g_BuiltinVariableServices;
    return g_InstanceServices.layerRepositionElement && g_InstanceServices.layerUpdateDepth && v.layerExists &&
           v.layerRemoveInstance && v.layerAddInstance;
}
