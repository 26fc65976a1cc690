#pragma once
// Room layers of new-format games: the layer record, the layer elements of
// every kind, the pools they come from, the room's layer list with its id
// maps, instances on layers, tile blocks and tilemaps, the room-start and
// room-end passes, and the per-step scrolling and animation.
//
// Nine free-list pools made on first use and refilled by doubling batches.
//
// Instances on layers (placed by CRoom::EnterInstance, taken off by CRoom::RemoveInstance, moved
// by the depth and layer variables and by deactivation through the instance services that
// Layer_ConnectServices connects at start-up).
//
// The ROOM chunk's layer lists and room copies (Layer_Load.cpp: every list, record and cell array
// checked against the bytes present and charged to the load budget; tile cells used in place when
// aligned).
//
// Layer states of saved games (Layer_State.cpp: parsed whole with the room state, counts and cell
// arrays bounded by the bytes left, applied into the fresh room before its instances, which the
// layer ids place again).
//
// The 151 layer built-ins in their fixed order (Layer_Functions.cpp, InitLayerFunctions in the
// "Ombra.." group; layer_tilemap_create makes at most 16,777,216 cells, a larger map refused with
// a console line) and the room built-ins (Room_Functions.cpp; both declared in Room_Functions.h).
//
// Their frame table lies at record offset 64 and is checked on load (Tileset_* in
// Background_Class.h; the layers' step reads a tile set's animation through g_LayerTilesets,
// connected at start-up).
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class CInstance;
class CRoom;

enum LayerElementKind : uint32_t {
    eLayerElement_Background = 1,
    eLayerElement_Instance = 2,
    eLayerElement_TileBlocks = 3,
    eLayerElement_Sprite = 4,
    eLayerElement_Tilemap = 5,
    eLayerElement_ParticleSystem = 6,
    eLayerElement_Tile = 7,
};

// Tile words of tilemap cells.
constexpr uint32_t TILE_INDEX_MASK = 0x7FFFF;
constexpr uint32_t TILE_MIRROR = 0x10000000;
constexpr uint32_t TILE_FLIP = 0x20000000;
constexpr uint32_t TILE_ROTATE = 0x40000000;

struct CLayer;

struct CLayerElement {
    uint32_t kind = 0;
    int32_t id = -1;
    bool initialised = false;
    const char* name = nullptr; // never freed by the element
    CLayer* layer = nullptr;
    CLayerElement* next = nullptr;
    CLayerElement* previous = nullptr;
};

struct LayerBackground {
    bool visible = true;
    bool foreground = false;
    int32_t spriteIndex = -1;
    bool htiled = false, vtiled = false;
    float xscale = 1, yscale = 1;
    bool stretch = false;
    int32_t blend = 0xFFFFFF;
    float alpha = 1;
    float imageIndex = 0;
    float imageSpeed = 1;
    int32_t speedType = 0;
};

struct CLayerBackgroundElement : CLayerElement {
    LayerBackground* background = nullptr; // owned
};

struct CLayerInstanceElement : CLayerElement {
    int32_t instanceId = -1;
    CInstance* instance = nullptr;
};

// One legacy tile of a tile block.
struct BlockTile {
    float x = 0, y = 0;
    int32_t background = 0, left = 0, top = 0, width = 0, height = 0;
    float depth = 0;
    int32_t tileId = 0;
    float xscale = 1, yscale = 1;
    uint32_t blend = 0xFFFFFF;
    float alpha = 1;
    bool visible = true;
};

struct TileBlock {
    BlockTile tiles[32];
    int32_t count = 0;
    TileBlock* next = nullptr;
    TileBlock* previous = nullptr;
};

// The 48-byte legacy tile record.
struct LegacyTileRecord {
    int32_t x, y, background, left, top, width, height, depth, tileId;
    float xscale, yscale;
    uint32_t colour;
};
static_assert(sizeof(LegacyTileRecord) == 48, "legacy tile record layout");

struct CLayerTileBlockElement : CLayerElement {
    LegacyTileRecord* legacyTiles = nullptr; // owned, legacyCount records
    int32_t legacyCount = 0;
    int32_t tileCount = 0;
    TileBlock* firstBlock = nullptr;
    TileBlock* lastBlock = nullptr;
    int32_t blockCount = 0;
};

struct CLayerSpriteElement : CLayerElement {
    int32_t spriteIndex = -1;
    float imageIndex = 0;
    float imageSpeed = 1;
    int32_t speedType = 0;
    float xscale = 1, yscale = 1;
    float angle = 0;
    uint32_t blend = 0xFFFFFFFF;
    float alpha = 1;
    float x = 0, y = 0;
};

struct CLayerTilemapElement : CLayerElement {
    int32_t tileset = -1;
    float x = 0, y = 0;
    int32_t width = 0, height = 0;
    float animationFrame = 0;
    uint32_t* cells = nullptr; // owned when ownsCells (else in the loaded container)
    uint32_t mask = 0x7FFFFFFF;
    bool ownsCells = false;
};

struct CLayerParticleElement : CLayerElement {
    int32_t systemIndex = -1;
};

struct CLayerTileElement : CLayerElement {
    bool visible = false;
    int32_t spriteIndex = -1;
    float x = 0, y = 0;
    int32_t width = 0, height = 0;
    float xscale = 1, yscale = 1;
    float unusedFloat = 0; // carried by state and copies, read by nothing
    uint32_t blend = 0xFFFFFFFF;
    float alpha = 1;
    int32_t left = 0, top = 0;
};

struct CLayer {
    int32_t id = -1;
    int32_t depth = 0;
    float xoffset = 0, yoffset = 0;
    float hspeed = 0, vspeed = 0;
    bool visible = true;
    bool dynamic = false;
    const char* name = nullptr; // owned when ownsName (else in the loaded container)
    bool ownsName = false;
    int32_t beginScript = -1, endScript = -1, shader = -1;
    CLayerElement* first = nullptr;
    CLayerElement* last = nullptr;
    int32_t count = 0;
    CLayer* next = nullptr;
    CLayer* previous = nullptr;
};

// A room's layers: the list in ascending depth and the three id maps.
struct RoomLayers {
    CLayer* first = nullptr;
    CLayer* last = nullptr;
    int32_t count = 0;
    std::unordered_map<int32_t, CLayer*> byId;
    std::unordered_map<int32_t, CLayerElement*> elements;
    std::unordered_map<int32_t, CLayerInstanceElement*> instances;
    CLayerElement* cache = nullptr;
};

// Program-wide layer state.
struct LayerModuleState {
    int32_t targetRoom = -1;
    int32_t highestDataLayerId = 0;
    int32_t lastRuntimeLayerId = 0;
    bool poolsCreated = false;
    bool drawDepthForced = false;
    int32_t forcedDepth = 0;
    CInstance* scriptInstance = nullptr;
    uint32_t globalMask = 0x7FFFFFFF;
    int32_t nextElementId = 0;
};
extern LayerModuleState g_LayerState;

// --- Layers ----------------------------------------------------------------------
CRoom* Layer_GetTargetRoom();
CLayer* Layer_FindByName(CRoom* room, const char* name);
CLayer* Layer_FindByID(CRoom* room, int32_t id);
CLayer* Layer_FindAtDepth(CRoom* room, int32_t depth, bool dynamicOnly);
void Layer_InsertSorted(CRoom* room, CLayer* layer);
CLayer* Layer_Create(CRoom* room, int32_t depth, const char* name);
CLayer* Layer_CreateDynamic(CRoom* room, int32_t depth);
void Layer_SetDepth(CRoom* room, CLayer* layer, int32_t depth, bool mergeDynamic);
void Layer_Destroy(CRoom* room, int32_t id);
void Layer_Free(CLayer* layer);
void Layer_InitPools();
// Frees every pooled record (program exit).
void Layer_FreePools();
CLayer* Layer_AllocLayer();
// Records allocated so far by a pool: 0 the layers, 1 to 7 an element kind, 8 the tile blocks.
int64_t Layer_PoolAllocated(uint32_t kind);

void Room_AttachLayers(CRoom* room);
void Room_DetachLayers(CRoom* room);
void Room_FreeLayers(CRoom* room);
// CRoom::UpdateLayers: scrolling and animation of one step.
void Room_UpdateLayersOf(CRoom* room);
// The step stage: the current room's layers (new-format games).
void Room_UpdateLayers();

// --- Elements ----------------------------------------------------------------------
// A record of the kind from its pool, with the pool defaults.
CLayerElement* Layer_AllocElement(uint32_t kind);
CLayerParticleElement* Layer_AllocParticleSystemElement();
int32_t Layer_NewElementId();
int32_t Layer_AddElement(CRoom* room, CLayer* layer, CLayerElement* element, bool attach);
int32_t Layer_AddElementAtDepth(CRoom* room, int32_t depth, CLayerElement* element, bool attach, bool dynamic);
void Layer_LinkElement(CRoom* room, CLayer* layer, CLayerElement* element, bool atEnd);
CLayerElement* Layer_FindElementByID(CRoom* room, int32_t id, CLayer** layerOut = nullptr);
CLayerElement* Layer_FindElementInLayer(CLayer* layer, int32_t id);
CLayerElement* Layer_FindElementByName(CLayer* layer, const char* name);
void Layer_AttachElement(CRoom* room, CLayer* layer, CLayerElement* element);
void Layer_DetachElement(CLayerElement* element);
void Layer_DeleteElement(CRoom* room, CLayer* layer, CLayerElement* element, bool destroyInstance);
void Layer_RemoveElement(CRoom* room, int32_t elementId, bool dropEmptyDynamicLayer, bool destroyInstance);
void Layer_MoveElement(CRoom* room, CLayerElement* element, CLayer* target);
// Returns a record that was never linked to its pool.
void Layer_ReleaseElement(CLayerElement* element);

// --- Tile blocks and tilemaps ----------------------------------------------------------
void Layer_BuildTileBlocks(CRoom* room, CLayer* layer, CLayerTileBlockElement* element);
void Layer_FreeTileBlocks(CLayerTileBlockElement* element);
TileBlock* Layer_AllocTileBlock();
// What the layers' step reads of the tile sets (backgrounds, a floor above):
// a tile set's frames per tile and frame time in microseconds, false for no
// such background. The runner connects it at start-up.
struct LayerTilesetServices {
    bool (*animation)(int32_t tileset, int32_t* framesPerTile, int64_t* frameTime) = nullptr;
};
extern LayerTilesetServices g_LayerTilesets;
// Whether a tile word is valid for the tile set under both masks.
bool Tilemap_WordValid(const CLayerTilemapElement* tilemap, uint32_t word, int32_t tileCount);

// --- Instances on layers -----------------------------------------------------------------
void Layer_InsertInstance(CRoom* room, CInstance* instance);
void Layer_AddInstance(CRoom* room, CLayer* layer, CInstance* instance);
void Layer_RemoveInstance(CRoom* room, CInstance* instance);
void Layer_RemoveInstanceFromLayer(CRoom* room, CLayer* layer, CInstance* instance);
void Layer_RemoveInstanceByID(CRoom* room, CLayer* layer, int32_t instanceId);
int32_t Layer_GetInstanceLayerID(CRoom* room, int32_t instanceId);
void Layer_UpdateInstanceDepth(CRoom* room, CInstance* instance);
void Layer_RepositionInstanceElement(CRoom* room, CInstance* instance);
void Layer_SortDeactivated(CLayer* layer);

// --- Room data and copies (Layer_Load.cpp) ---------------------------------------------------
struct GameChunk;
// Reads the layer list at the container offset; every count, offset and size
// is checked against the bytes present (a failure refuses the container).
void Room_LoadLayers(CRoom* room, const GameChunk& chunk, uint32_t listAt);
void Room_CopyLayers(CRoom* destination, const CRoom* source);

// --- Saved games (Layer_State.cpp) ---------------------------------------------------------------
class CGameStateStream;
// One layer's saved state, parsed whole before it is applied.
struct LayerSavedState {
    CLayer layer; // the layer's own fields
    std::string name;
    bool hasName = false;
    std::vector<LayerBackground> backgrounds;
    struct Tilemap {
        CLayerTilemapElement tilemap; // the saved fields
        std::string name;
        bool hasName = false;
        std::vector<uint32_t> cells;
    };
    std::vector<Tilemap> tilemaps;
    std::vector<CLayerSpriteElement> sprites;
    std::vector<CLayerTileElement> tiles;
};
void LayerBackground_Write(const LayerBackground& background, CGameStateStream* stream);
bool LayerBackground_Read(LayerBackground* background, CGameStateStream* stream);
void Layer_WriteState(const CLayer* layer, CGameStateStream* stream);
// False when the stream ends early, a float is not finite or a count or cell
// array claims more than the bytes left.
bool Layer_ReadSavedState(CGameStateStream* stream, LayerSavedState* state);
// A new layer in the room from the state: its elements get new ids (linked
// first, so each group comes back reversed) and are attached in the current room.
void Layer_ApplySavedState(CRoom* room, LayerSavedState* state);
// A copy of a tilemap name read from a saved game, kept until the pools go.
const char* Layer_KeepName(const char* name);

// Connects the instance and built-in-variable services of layers (start-up).
void Layer_ConnectServices();
bool Layer_ServicesConnected();
