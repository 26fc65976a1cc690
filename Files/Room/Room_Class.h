#pragma once
// A room: both a definition (from the ROOM chunk or made at run time) and the
// live room that runs, with its depth-ordered instance list, deactivated
// instances, background and view slots and legacy tiles.
#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "Files/Object/Instance_Class.h"
#include "Files/Room/Layer_Main.h"
#include "Files/Run/GameChunk.h"

class CCode;

struct RoomBackground {
    bool visible = false;
    bool foreground = false;
    int32_t index = -1;
    float x = 0, y = 0;
    bool tileX = true, tileY = true;
    float hspeed = 0, vspeed = 0;
    float xscale = 1, yscale = 1;
    int32_t blend = 0xFFFFFF;
    float alpha = 1;
};

struct RoomView {
    bool visible = false;
    float x = 0, y = 0, width = 640, height = 480;
    int32_t portX = 0, portY = 0, portWidth = 640, portHeight = 480;
    float angle = 0;
    int32_t hborder = 32, vborder = 32;
    int32_t hspeed = -1, vspeed = -1;
    int32_t follow = -1;
    int32_t surfaceId = -1; // -1: draw to the current target
    int32_t cameraId = -1;
};

struct RoomTile {
    float x = 0, y = 0;
    int32_t background = 0, sourceX = 0, sourceY = 0, width = 0, height = 0;
    float depth = 0;
    int32_t id = 0;
    float xscale = 1, yscale = 1;
    int32_t blend = 0xFFFFFF;
    float alpha = 1;
    uint8_t visible = 1;
};

constexpr uint32_t ROOM_RECORD_SIZE = 88;
// Records of layer format 2 and above end with the offset of their layer list.
constexpr uint32_t ROOM_LAYER_RECORD_SIZE = 92;
constexpr uint32_t ROOM_INSTANCE_RECORD_SIZE = 40;
constexpr uint32_t ROOM_TILE_RECORD_SIZE = 48;

// An instance record of a room definition (the container's layout).
struct RoomInstanceRecord {
    int32_t x, y, object, id;
    int32_t creationCode; // code-list position after loading (-1: none)
    float xscale, yscale;
    uint32_t colour;
    float rotation;
    int32_t preCreateCode;
};
static_assert(sizeof(RoomInstanceRecord) == ROOM_INSTANCE_RECORD_SIZE, "instance record layout");

struct RoomTileRecord {
    int32_t x, y, background, sourceX, sourceY, width, height, depth, id;
    float xscale, yscale;
    uint32_t colour;
};
static_assert(sizeof(RoomTileRecord) == ROOM_TILE_RECORD_SIZE, "tile record layout");

// The definition's instance and tile records: aligned copies of the container's
// records (which may lie at any offset) or of another room's. Every room holds
// its own, so changing or freeing one room never reaches another.
struct RoomDefinitionRecords {
    bool present = false;
    int32_t speed = 30;
    std::vector<RoomInstanceRecord*> instances;
    std::vector<RoomTileRecord*> tiles;
    std::deque<RoomInstanceRecord> ownInstances;
    std::deque<RoomTileRecord> ownTiles;
};

// The instance and tile id counters (from the game header).
extern int32_t g_InstanceIdCounter;
extern int32_t g_TileIdCounter;

class CPhysicsWorld;
class CRoom;
// The physics layer makes and frees a room's world (connected at start-up).
struct RoomPhysicsHooks {
    CPhysicsWorld* (*create)(const CRoom* room) = nullptr;
    void (*destroy)(CPhysicsWorld* world) = nullptr;
    // The body of a new instance whose object uses physics, in a room with a world.
    void (*createBody)(CInstance* instance, CRoom* room) = nullptr;
};
extern RoomPhysicsHooks g_RoomPhysicsHooks;

class CRoom {
public:
    CRoom();
    ~CRoom();
    CRoom(const CRoom&) = delete;
    CRoom& operator=(const CRoom&) = delete;

    void Reset();
    void Clear();
    void LoadFromChunk(const GameChunk& chunk, uint32_t record);
    // Copies the source into this room; with createInstances the definition's
    // instances and tiles are made (no events run) and their ids recorded.
    void Assign(const CRoom* source, bool createInstances);

    // The body of an instance whose object uses physics, when the room has a world.
    void CreatePhysicsBody(CInstance* instance);
    // An instance carried into the room: its body (from another room's world,
    // or none) is destroyed and made again in this room's world.
    void RecreatePhysicsBody(CInstance* instance);
    CInstance* CreateInstance(float x, float y, int32_t object);
    // Puts a new instance into the room: its active list by depth, the
    // instance-by-id table and the collision tracking.
    void EnterInstance(CInstance* instance);
    CInstance* CreateInstanceAtDepth(float x, float y, int32_t object, float depth);
    // Null without a layer.
    CInstance* CreateInstanceOnLayer(float x, float y, CLayer* layer, int32_t object);
    int32_t AddInstanceRecord(float x, float y, int32_t object);
    int32_t AddTile(int32_t background, int32_t sourceX, int32_t sourceY, int32_t width, int32_t height, float x,
                    float y, float depth, float xscale = 1, float yscale = 1, uint32_t colour = 0xFFFFFFFF);
    void ClearTileRecords();

    int FindTile(int32_t id);
    int AddLiveTile(const RoomTile& tile);
    void DeleteTile(int index);
    void SortTiles();
    void SetTilesVisibleAtDepth(float depth, bool visible);
    void ShiftTilesAtDepth(float depth, float dx, float dy);
    void SetTilesDepth(float depth, float newDepth);
    void DeleteTilesAtDepth(float depth);
    void DeleteTilesAtPoint(float depth, float x, float y);
    int FindTileAtPoint(float depth, float x, float y);
    int TileCount() const { return static_cast<int>(m_tiles.size()); }
    RoomTile& Tile(int index) { return m_tiles[static_cast<size_t>(index)]; }

    void ScrollBackgrounds();
    void UpdateActiveLists();
    void RemoveMarkedInstances();
    void RemoveInstance(CInstance* instance);
    void CleanUpPersistent();
    // The room's state in a saved game (Files/Room/Room_State.h); ReadState
    // fills a fresh room, entering its instances in the tables with enter set.
    void WriteState(class CGameStateStream* stream);
    bool ReadState(class CGameStateStream* stream, bool enter);

    int32_t lastFoundTile = -1;
    CRoom* self;
    char* caption = nullptr;
    int32_t speed = 30;
    int32_t width = 640, height = 480;
    bool persistent = false;
    int32_t colour = 0xC0C0C0;
    bool drawColour = true;
    RoomBackground* backgrounds[8];
    bool viewsEnabled = false;
    bool drawFlag1 = false, drawFlag2 = true;
    RoomView* views[8];
    char* creationCodeText = nullptr; // kept, never compiled (room_set_code)
    CCode* creationCode = nullptr;
    bool physicsWorld = false;
    CPhysicsWorld* physics = nullptr; // owned; the live room's world, made by Assign or physics_world_create
    int32_t gravityX = 0, gravityY = 0;
    float pixelsToMetres = 0.1f;
    RoomInstances lists;
    std::vector<int32_t> creationList;
    RoomDefinitionRecords definition; // the room's own copy of its records, never shared
    char* name = nullptr;
    bool madeAtRunTime = false;
    RoomLayers layers; // new-format games (Files/Room/Layer_Main.h)

private:
    void DeleteInstances(InstanceList& list, bool pending);
    // Replaces the definition by a copy of the records.
    void CopyDefinition(const RoomDefinitionRecords& records);
    std::vector<RoomTile> m_tiles;
};

// The room being run (null before the first room and after the game ends) and its index.
CRoom* Room_Current();
int32_t Room_CurrentIndex();
void Room_SetCurrent(CRoom* room, int32_t index);
// Instance changes since the last clean-up (the collision tree is rebuilt above 250).
extern int32_t g_InstanceChangeCount;
