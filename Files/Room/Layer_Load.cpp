// Layers from the ROOM chunk's layer lists, and copies of a room's layers.
//
// The container is outside data: every list, record and cell array is checked
// against the bytes present before it is read, and every record a reader is
// about to allocate is charged to the pass's load budget, so that list entries
// sharing one record cannot make a small container claim much memory.
#include <cstring>

#include "Files/Code/Code_Value.h"
#include "Files/Object/Instance_Class.h"
#include "Platform/MemoryManager.h"
#include "Files/Room/Layer_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/GameChunk.h"
#include "Files/Run/GameData.h"

namespace {

// Every layer record opens with the same 36 bytes: nine 4-byte fields from the name offset at 0 to
// the visible flag at 32. Data specific to a layer type starts at offset 36, so each reader checks
// for its own larger size before going past the head.
constexpr uint32_t kLayerHeadSize = 36;
// The last field read is the 4-byte angle at offset 40, which makes 44 bytes.
constexpr uint32_t kSpriteRecordSize = 44;
// What one element or layer costs besides its record: its map entries.
constexpr size_t kMapEntryCost = 64;

// The top byte of a packed colour is its alpha, scaled from 0..255 to 0..1: 0x80FFFFFF gives 128 /
// 255, about 0.502. Callers keep the low 24 bits as the blend colour.
float AlphaOf(uint32_t colour) { return static_cast<float>(static_cast<double>(colour >> 24) / 255.0); }

// A list of record offsets (0: none); entries are checked when read.
GameDataList ListAt(const GameChunk& chunk, uint32_t at, const char* what)
{
    GameDataList list = chunk.List(at, what);
    // A count with its top bit set is negative when read as signed and is treated as an empty
    // list, so 0xFFFFFFFF yields no entries rather than about four billion.
    if (static_cast<int32_t>(list.count) <= 0)
        list.count = 0;
    return list;
}

void ReadBackgroundLayer(CRoom* room, CLayer* layer, const GameChunk& chunk, uint32_t at)
{
    // Covers the 36-byte head and ten 4-byte fields, so the reads up to offset 72 stay inside the
    // record.
    chunk.Bytes(at, 76, "room background layer");
    // Charged before either allocation, for the element together with the background object it
    // points to.
    GameData_Charge(chunk, 1, sizeof(CLayerBackgroundElement) + sizeof(LayerBackground) + kMapEntryCost,
                    "room background layers");
    auto* element = static_cast<CLayerBackgroundElement*>(Layer_AllocElement(eLayerElement_Background));
    LayerBackground* b = new LayerBackground();
    b->visible = chunk.U32(at + 36) != 0;
    b->foreground = chunk.U32(at + 40) != 0;
    b->spriteIndex = chunk.S32(at + 44);
    b->htiled = chunk.U32(at + 48) != 0;
    b->vtiled = chunk.U32(at + 52) != 0;
    b->stretch = chunk.U32(at + 56) != 0;
    const uint32_t colour = chunk.U32(at + 60);
    b->blend = static_cast<int32_t>(colour & 0xFFFFFF);
    b->alpha = AlphaOf(colour);
    b->imageIndex = chunk.F32(at + 64);
    b->imageSpeed = chunk.F32(at + 68);
    b->speedType = chunk.S32(at + 72);
    element->background = b;
    // The element shares the layer's name pointer; no second string is made.
    element->name = layer->name;
    Layer_AddElement(room, layer, element, false);
}

void ReadInstancesLayer(CRoom* room, CLayer* layer, const GameChunk& chunk, uint32_t at)
{
    // The ids follow the count directly: count at 36, first id at 40. A layer with three instances
    // therefore takes 40 + 12 = 52 bytes.
    const int32_t count = chunk.S32(at + 36, "room instance layer");
    if (count <= 0)
        return;
    // The sum and product are done in 64 bits so that a large offset or count cannot wrap round
    // and pass the bounds check.
    const uint8_t* ids = chunk.Bytes(uint64_t(at) + 40, uint64_t(count) * 4, "room instance layer ids");
    // Two map entries are charged for each instance, where the other element kinds are charged
    // one.
    GameData_Charge(chunk, uint64_t(count), sizeof(CLayerInstanceElement) + 2 * kMapEntryCost,
                    "room layer instances");
    for (int32_t i = 0; i < count; ++i) {
        auto* element = static_cast<CLayerInstanceElement*>(Layer_AllocElement(eLayerElement_Instance));
        // Copied bytewise because nothing here guarantees that the id array is aligned for 4-byte
        // reads.
        std::memcpy(&element->instanceId, ids + uint64_t(i) * 4, 4);
        // This element goes through Layer_LinkElement rather than Layer_AddElement, so its id is
        // assigned here, before linking.
        element->id = Layer_NewElementId();
        Layer_LinkElement(room, layer, element, false);
    }
}

void ReadAssetsLayer(CRoom* room, CLayer* layer, const GameChunk& chunk, uint32_t at)
{
    // The head is followed by two list offsets, tiles at 36 and sprites at 40. Either may be 0,
    // meaning the layer has no such list.
    chunk.Bytes(at, 44, "room assets layer");
    if (uint32_t tilesAt = chunk.U32(at + 36)) {
        GameDataList list = ListAt(chunk, tilesAt, "room layer tile list");
        // The whole list is charged up front, empty slots included: a list of three entries with
        // one zero offset is charged for three tiles but creates two.
        GameData_Charge(chunk, list.count, sizeof(CLayerTileElement) + kMapEntryCost, "room layer tiles");
        for (uint32_t i = 0; i < list.count; ++i) {
            // Each entry's full record is checked here, which is what makes the memcpy from
            // chunk.base + r valid. A zero offset marks an empty slot and is skipped.
            const uint32_t r = chunk.Record(list, i, sizeof(LegacyTileRecord), "room layer tile");
            if (r == 0)
                continue;
            LegacyTileRecord record;
            std::memcpy(&record, chunk.base + r, sizeof record);
            auto* tile = static_cast<CLayerTileElement*>(Layer_AllocElement(eLayerElement_Tile));
            tile->spriteIndex = record.background;
            tile->x = static_cast<float>(record.x);
            tile->y = static_cast<float>(record.y);
            tile->left = record.left;
            tile->top = record.top;
            tile->width = record.width;
            tile->height = record.height;
            tile->xscale = record.xscale;
            tile->yscale = record.yscale;
            // The packed colour is split in two: 0x80FF0000 gives blend 0xFF0000 and alpha 128 /
            // 255.
            tile->blend = record.colour & 0xFFFFFF;
            tile->alpha = AlphaOf(record.colour);
            tile->unusedFloat = 0;
            tile->visible = true;
            Layer_AddElement(room, layer, tile, false);
        }
    }
    if (uint32_t spritesAt = chunk.U32(at + 40)) {
        GameDataList list = ListAt(chunk, spritesAt, "room layer sprite list");
        GameData_Charge(chunk, list.count, sizeof(CLayerSpriteElement) + kMapEntryCost, "room layer sprites");
        for (uint32_t i = 0; i < list.count; ++i) {
            const uint32_t r = chunk.Record(list, i, kSpriteRecordSize, "room layer sprite");
            if (r == 0)
                continue;
            auto* sprite = static_cast<CLayerSpriteElement*>(Layer_AllocElement(eLayerElement_Sprite));
            // The record's first word is itself an offset to the name string, not the text.
            sprite->name = chunk.String(chunk.U32(r), "room layer sprite name");
            sprite->spriteIndex = chunk.S32(r + 4);
            sprite->x = static_cast<float>(chunk.S32(r + 8));
            sprite->y = static_cast<float>(chunk.S32(r + 12));
            sprite->xscale = chunk.F32(r + 16);
            sprite->yscale = chunk.F32(r + 20);
            const uint32_t colour = chunk.U32(r + 24);
            sprite->blend = colour & 0xFFFFFF;
            sprite->alpha = AlphaOf(colour);
            sprite->imageSpeed = chunk.F32(r + 28);
            sprite->speedType = chunk.S32(r + 32);
            sprite->imageIndex = chunk.F32(r + 36);
            sprite->angle = chunk.F32(r + 40);
            // As with instances, the id has to be set before the element is linked.
            sprite->id = Layer_NewElementId();
            Layer_LinkElement(room, layer, sprite, false);
        }
    }
}

void ReadTilesLayer(CRoom* room, CLayer* layer, const GameChunk& chunk, uint32_t at)
{
    chunk.Bytes(at, 48, "room tile layer");
    const int32_t width = chunk.S32(at + 40), height = chunk.S32(at + 44);
    // Tested before the casts below, because a negative size converted to uint64_t would become an
    // enormous cell count.
    if (width < 0 || height < 0)
        GameData_Fail(chunk.Name(), "tile layer at offset %u has a size of %d by %d cells", at, width, height);
    // Multiplied in 64 bits: 65536 by 65536 cells would wrap to 0 in 32 bits. Even the largest two
    // non-negative sizes leave room for the later multiplication by 4.
    const uint64_t cells = uint64_t(width) * uint64_t(height);
    // The cells start after the 48-byte fixed part, 4 bytes each, so a 10 by 5 layer needs 200
    // bytes there.
    uint8_t* words = chunk.Bytes(uint64_t(at) + 48, cells * 4, "room tile layer cells");
    GameData_Charge(chunk, 1, sizeof(CLayerTilemapElement) + kMapEntryCost, "room tile layers");
    auto* tilemap = static_cast<CLayerTilemapElement*>(Layer_AllocElement(eLayerElement_Tilemap));
    tilemap->tileset = chunk.S32(at + 36);
    tilemap->width = width;
    tilemap->height = height;
    tilemap->name = layer->name;
    if (cells != 0) {
        // Cells can be used in place only if they are aligned for uint32_t access; otherwise they
        // are copied to storage the element owns.
        if (reinterpret_cast<uintptr_t>(words) % alignof(uint32_t) == 0) {
            // The cells stay in the container: writes go there.
            tilemap->cells = reinterpret_cast<uint32_t*>(words);
        } else {
            // Only this path allocates cell storage, so only this path charges for it.
            GameData_Charge(chunk, cells, 4, "tile layer cells");
            tilemap->cells = new uint32_t[cells];
            std::memcpy(tilemap->cells, words, cells * 4);
            // Marks the array as the element's own. It must stay unset when cells points into the
            // container, since that memory did not come from new.
            tilemap->ownsCells = true;
        }
    }
    Layer_AddElement(room, layer, tilemap, false);
}

} // namespace

void Room_LoadLayers(CRoom* room, const GameChunk& chunk, uint32_t listAt)
{
    if (!room || listAt == 0)
        return;
    // The pools must exist before the first layer or element is allocated below.
    if (!g_LayerState.poolsCreated)
        Layer_InitPools();
    GameDataList list = ListAt(chunk, listAt, "room layer list");
    GameData_Charge(chunk, list.count, sizeof(CLayer) + kMapEntryCost, "room layers");
    for (uint32_t i = 0; i < list.count; ++i) {
        // Only the common head is checked here; the reader chosen by type checks the rest.
        const uint32_t at = chunk.Record(list, i, kLayerHeadSize, "room layer");
        if (at == 0)
            continue;
        CLayer* layer = Layer_AllocLayer();
        layer->name = chunk.String(chunk.U32(at), "room layer name");
        layer->id = chunk.S32(at + 4);
        const int32_t type = chunk.S32(at + 8);
        layer->depth = chunk.S32(at + 12);
        layer->xoffset = chunk.F32(at + 16);
        layer->yoffset = chunk.F32(at + 20);
        layer->hspeed = chunk.F32(at + 24);
        layer->vspeed = chunk.F32(at + 28);
        layer->visible = chunk.U32(at + 32) != 0;
        // Depth is already filled in, as the sorted insertion needs it, and the layer is in the
        // room before its elements are attached.
        Layer_InsertSorted(room, layer);
        // A type outside 1 to 4 still leaves its layer in the room, with no elements.
        switch (type) {
        case 1: ReadBackgroundLayer(room, layer, chunk, at); break;
        case 2: ReadInstancesLayer(room, layer, chunk, at); break;
        case 3: ReadAssetsLayer(room, layer, chunk, at); break;
        case 4: ReadTilesLayer(room, layer, chunk, at); break;
        default: break;
        }
        // Keeps a running maximum across calls: loading ids 5, 9 and 7 leaves it at 9 or at a
        // higher value it already held.
        if (layer->id > g_LayerState.highestDataLayerId)
            g_LayerState.highestDataLayerId = layer->id;
    }
}

namespace {

// Makes an unlinked copy of one element. The switch copies what belongs to the kind, duplicating
// the storage behind pointers such as backgrounds, tile records and cells; the shared head fields
// are then set for all kinds. The caller links the result into a layer, and gets null if no
// element could be allocated.
CLayerElement* CopyElement(const CLayerElement* source)
{
    CLayerElement* copy = Layer_AllocElement(source->kind);
    if (!copy)
        return nullptr;
    switch (source->kind) {
    case eLayerElement_Background: {
        auto* from = static_cast<const CLayerBackgroundElement*>(source);
        auto* to = static_cast<CLayerBackgroundElement*>(copy);
        if (from->background)
            to->background = new LayerBackground(*from->background);
        break;
    }
    case eLayerElement_Instance:
        static_cast<CLayerInstanceElement*>(copy)->instanceId =
            static_cast<const CLayerInstanceElement*>(source)->instanceId;
        break;
    case eLayerElement_TileBlocks: {
        auto* from = static_cast<const CLayerTileBlockElement*>(source);
        auto* to = static_cast<CLayerTileBlockElement*>(copy);
        if (from->legacyTiles && from->legacyCount > 0) {
            to->legacyTiles = new LegacyTileRecord[static_cast<size_t>(from->legacyCount)];
            std::memcpy(to->legacyTiles, from->legacyTiles, sizeof(LegacyTileRecord) * size_t(from->legacyCount));
            to->legacyCount = from->legacyCount;
        }
        to->tileCount = from->tileCount;
        // Rebuilds the chain block by block in the source's order, with blocks of its own. Each
        // new block is appended at the tail, so previous must be taken from lastBlock before
        // lastBlock moves on.
        for (const TileBlock* block = from->firstBlock; block; block = block->next) {
            TileBlock* b = Layer_AllocTileBlock();
            std::memcpy(b->tiles, block->tiles, sizeof b->tiles);
            b->count = block->count;
            b->previous = to->lastBlock;
            (to->lastBlock ? to->lastBlock->next : to->firstBlock) = b;
            to->lastBlock = b;
            // Counted as blocks are added rather than copied, so it matches the chain just built.
            ++to->blockCount;
        }
        if (to->firstBlock)
            to->initialised = true;
        break;
    }
    case eLayerElement_Sprite: {
        // Whole-object assignment also brings over the source's list links and layer pointer,
        // which are reset after the switch.
        auto* to = static_cast<CLayerSpriteElement*>(copy);
        *to = *static_cast<const CLayerSpriteElement*>(source);
        break;
    }
    case eLayerElement_Tilemap: {
        auto* from = static_cast<const CLayerTilemapElement*>(source);
        auto* to = static_cast<CLayerTilemapElement*>(copy);
        to->tileset = from->tileset;
        to->x = from->x;
        to->y = from->y;
        to->width = from->width;
        to->height = from->height;
        to->animationFrame = from->animationFrame;
        // Negative sizes count as zero, so they cannot turn into a huge size_t and no cell array
        // is allocated for them.
        const size_t cells = size_t(std::max(from->width, 0)) * size_t(std::max(from->height, 0));
        if (from->cells && cells) {
            // The copy gets its own cells even when the source's lie in the container, so changes
            // to one tilemap do not show in the other.
            to->cells = new uint32_t[cells];
            std::memcpy(to->cells, from->cells, cells * 4);
            to->ownsCells = true;
        }
        break;
    }
    case eLayerElement_ParticleSystem:
        static_cast<CLayerParticleElement*>(copy)->systemIndex =
            static_cast<const CLayerParticleElement*>(source)->systemIndex;
        break;
    case eLayerElement_Tile: {
        auto* to = static_cast<CLayerTileElement*>(copy);
        *to = *static_cast<const CLayerTileElement*>(source);
        break;
    }
    default: break;
    }
    // The head: the kind's copy above may have taken the source's links.
    copy->kind = source->kind;
    // The copy keeps the source's id instead of drawing a new one, so an element has the same id
    // in both rooms.
    copy->id = source->id;
    copy->name = source->name;
    // The copy belongs to no layer until the caller links it; links left from the source would
    // lead into the other room's list.
    copy->layer = nullptr;
    copy->next = copy->previous = nullptr;
    // Clears a flag that the sprite and tile assignments may have carried over. Tile block
    // elements are exempt, because their case sets it once blocks have been copied.
    if (source->kind != eLayerElement_TileBlocks)
        copy->initialised = false;
    return copy;
}

} // namespace

// Replaces the destination's layers with copies of the source's, keeping layer ids, element ids
// and layer order. If either room is null, nothing changes.
void Room_CopyLayers(CRoom* destination, const CRoom* source)
{
    if (!destination || !source)
        return;
    Room_FreeLayers(destination);
    for (const CLayer* from = source->layers.first; from; from = from->next) {
        CLayer* layer = Layer_AllocLayer();
        layer->id = from->id;
        layer->depth = from->depth;
        layer->xoffset = from->xoffset;
        layer->yoffset = from->yoffset;
        layer->hspeed = from->hspeed;
        layer->vspeed = from->vspeed;
        layer->visible = from->visible;
        layer->beginScript = from->beginScript;
        layer->endScript = from->endScript;
        layer->shader = from->shader;
        // An owned name is duplicated so that each layer has its own string to release; a name the
        // source does not own is shared by pointer.
        if (from->ownsName && from->name) {
            layer->name = String_Duplicate(from->name);
            layer->ownsName = true;
        } else {
            layer->name = from->name;
        }
        for (const CLayerElement* element = from->first; element; element = element->next) {
            CLayerElement* copy = CopyElement(element);
            // An element that could not be copied is left out, and the rest of the layer is still
            // copied.
            if (copy)
                Layer_LinkElement(destination, layer, copy, false);
        }
        // Appended at the end: the source's list is already in depth order.
        layer->previous = destination->layers.last;
        (destination->layers.last ? destination->layers.last->next : destination->layers.first) = layer;
        destination->layers.last = layer;
        ++destination->layers.count;
        // If two layers share an id, the later one takes the map entry while both remain in the
        // list.
        destination->layers.byId[layer->id] = layer;
    }
}
