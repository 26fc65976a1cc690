// Layers of a new-format game: the room data's layers in depth order with
// their elements, layer ids, depth changes and merges, element ids and their
// lookup cache, pools, tile words, tilemaps and tile blocks, and instances
// placed on layers as they are created, change depth or layer and are
// deactivated.
#include "LayerFixture.h"

#include "Assembler.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Variable/Variable_Access.h"
#include "Files/Room/Room_Functions.h"
#include "Files/Background/Background_Main.h"
#include "JsonDescription.h"
#include "Files/Code/Code_Value.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_SaveLoad.h"
#include "Files/Run/Run_SaveStream.h"

namespace layertest {
namespace {

TEST_F(LayerGameTest, RoomDataLayersStandInAscendingDepthWithTheirIdsAndNamesFoundInAnyCase)
{
    Load();
    CRoom* room = Room_Current();
    ASSERT_NE(room, nullptr);
    // The instance 100003 that no layer lists stands on a dynamic layer of its depth 0.
    EXPECT_EQ(Depths(room), (std::vector<int32_t>{0, 100, 200, 300, 400}));
    EXPECT_EQ(Array(Call("layer_get_all", {})), (std::vector<double>{3, 5, 7, 1}));
    EXPECT_EQ(Real("layer_get_id", {Str("tILES")}), 7);
    EXPECT_EQ(Real("layer_get_id", {Str("nothing")}), -1);
    EXPECT_EQ(Call("layer_get_name", {Num(5)}).Text(), "Assets");
    // Run-time layers count on from the highest id of the room data: the
    // dynamic layer made at room start took 8.
    EXPECT_EQ(Instance_FindById(100003)->layerId, 8);
    EXPECT_EQ(Real("layer_create", {Num(50)}), 9);
    EXPECT_EQ(Real("layer_create", {Num(50), Str("second")}), 10);
    EXPECT_EQ(Array(Call("layer_get_id_at_depth", {Num(50)})), (std::vector<double>{9, 10}));
    EXPECT_EQ(Array(Call("layer_get_id_at_depth", {Num(51)})), (std::vector<double>{-1}));
}

TEST_F(LayerGameTest, LoadingReversesEachLayersElementsAndTheRoomCopyRestoresTheFileOrder)
{
    Load();
    using K = std::vector<uint32_t>;
    const K fileOrder = {eLayerElement_Tile, eLayerElement_Tile, eLayerElement_Sprite, eLayerElement_Sprite};
    const K reversed = {eLayerElement_Sprite, eLayerElement_Sprite, eLayerElement_Tile, eLayerElement_Tile};
    EXPECT_EQ(Kinds(Layer_FindByID(Room_Get(0), 5)), reversed);
    EXPECT_EQ(Kinds(Layer_FindByID(Room_Current(), 5)), fileOrder);
    const CLayerElement* first = Layer_FindByID(Room_Current(), 5)->first;
    EXPECT_EQ(static_cast<const CLayerTileElement*>(first)->x, 1);
    EXPECT_EQ(std::string(Layer_FindByID(Room_Current(), 5)->last->name), "d");
    // The sprite's name finds it; the background layer's element carries its layer's name.
    EXPECT_EQ(Real("layer_sprite_get_id", {Str("Assets"), Str("D")}), Layer_FindByID(Room_Current(), 5)->last->id);
    EXPECT_EQ(Real("layer_background_get_id", {Str("Back")}), Layer_FindByID(Room_Current(), 1)->first->id);
    // The background's colour word: blend 0xFF0000, alpha byte 128.
    const double background = Real("layer_background_get_id", {Num(1)});
    EXPECT_EQ(Real("layer_background_get_blend", {Num(background)}), 0xFF0000);
    EXPECT_FLOAT_EQ(Real("layer_background_get_alpha", {Num(background)}), 128.0f / 255.0f);
}

TEST_F(LayerGameTest, InstancesStandOnTheLayerTheRoomListsOrOnADynamicLayerOfTheirDepth)
{
    Load();
    CRoom* room = Room_Current();
    CInstance* listed = Instance_FindById(100001);
    CInstance* unlisted = Instance_FindById(100003);
    ASSERT_TRUE(listed && unlisted);
    EXPECT_EQ(listed->layerId, 3);
    EXPECT_TRUE(listed->onLayer);
    EXPECT_EQ(listed->depth, 100);
    EXPECT_EQ(harness.GetReal(listed, "layer"), 3);
    CLayer* dynamic = Layer_FindByID(room, unlisted->layerId);
    ASSERT_NE(dynamic, nullptr);
    EXPECT_TRUE(dynamic->dynamic);
    EXPECT_EQ(harness.GetReal(unlisted, "layer"), -1); // dynamic layers are not named to scripts
    EXPECT_EQ(Real("layer_has_instance", {Num(3), Num(100001)}), 1);
    EXPECT_EQ(Real("layer_has_instance", {Num(3), Num(100003)}), -1);
    // An object index finds instances of child objects too.
    EXPECT_EQ(Real("layer_has_instance", {Num(3), Num(0)}), 1);
    EXPECT_EQ(Real("layer_instance_get_instance", {Num(room->layers.instances.at(100002)->id)}), 100002);
    EXPECT_EQ(Real("layer_instance_get_instance", {Num(Layer_FindByID(room, 5)->last->id)}), -4);
}

// Depth changes of instances: a dynamic layer follows its only instance,
// merging into a dynamic layer of a greater depth; an instance that shares its
// layer or stands on a named one moves to a dynamic layer of the new depth.
TEST_F(LayerGameTest, SettingAnInstancesDepthMovesItsLayerOrTheInstance)
{
    Load();
    CRoom* room = Room_Current();
    CInstance* alone = Instance_FindById(100003);
    CInstance* named = Instance_FindById(100001);
    const int32_t aloneLayer = alone->layerId;
    ASSERT_TRUE(harness.Set(alone, "depth", 150));
    EXPECT_EQ(alone->layerId, aloneLayer);
    EXPECT_EQ(Layer_FindByID(room, aloneLayer)->depth, 150);
    EXPECT_EQ(Depths(room), (std::vector<int32_t>{100, 150, 200, 300, 400}));

    ASSERT_TRUE(harness.Set(named, "depth", 250.5));
    EXPECT_EQ(named->depth, 250);
    CLayer* made = Layer_FindByID(room, named->layerId);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->dynamic);
    EXPECT_NE(Layer_FindByID(room, 3), nullptr); // the named layer stays
    EXPECT_EQ(Layer_FindByID(room, 3)->count, 1);

    // The lone instance's layer moves to 250, where a dynamic layer stands: they merge.
    ASSERT_TRUE(harness.Set(alone, "depth", 250));
    EXPECT_EQ(Layer_FindByID(room, aloneLayer), nullptr);
    EXPECT_EQ(alone->layerId, named->layerId);
    EXPECT_EQ(made->count, 2);
    // Back towards the front, one of the two leaves for a new dynamic layer;
    // removing the last instance of a dynamic layer removes it.
    ASSERT_TRUE(harness.Set(alone, "depth", -100.5));
    EXPECT_EQ(alone->depth, -100);
    const int32_t front = alone->layerId;
    EXPECT_EQ(Layer_FindByID(room, front)->depth, -100);
    Layer_RemoveInstance(room, alone);
    EXPECT_EQ(Layer_FindByID(room, front), nullptr);
}

TEST_F(LayerGameTest, LayerDepthChangesFollowTheTieRules)
{
    Load();
    CRoom* room = Room_Current();
    struct Case {
        int32_t from, to;
        bool mergeDynamic, bothDynamic;
        std::vector<int32_t> expected; // ids in list order of the mover (-1) and the other (-2)
    };
    const Case cases[] = {
        {1100, 1050, false, false, {-1, -2}}, // before the layer of equal depth
        {1050, 1100, false, false, {-2, -1}}, // after it
        {1050, 1100, true, true, {-2}},       // merged into the dynamic one
        {1050, 1100, true, false, {-2, -1}},  // a named layer never merges
        {1100, 1050, true, true, {-1, -2}},   // towards the front never merges
    };
    for (const Case& c : cases) {
        const int32_t other = c.from < c.to ? c.to : c.to;
        CLayer* b = c.bothDynamic ? Layer_CreateDynamic(room, other) : Layer_Create(room, other, nullptr);
        CLayer* a = c.bothDynamic ? Layer_CreateDynamic(room, c.from) : Layer_Create(room, c.from, nullptr);
        const int32_t aId = a->id, bId = b->id;
        Layer_SetDepth(room, a, c.to, c.mergeDynamic);
        std::vector<int32_t> order;
        for (CLayer* l = room->layers.first; l; l = l->next)
            if (l->depth >= 1000)
                order.push_back(l->id == aId ? -1 : l->id == bId ? -2 : 0);
        EXPECT_EQ(order, c.expected) << c.from << " -> " << c.to << " merge " << c.mergeDynamic;
        EXPECT_EQ(Layer_FindByID(room, aId) != nullptr, c.expected.size() == 2);
        Layer_Destroy(room, aId);
        Layer_Destroy(room, bId);
    }
    // layer_depth moves the layer and sets the depth of every instance on it.
    EXPECT_EQ(Real("layer_depth", {Str("Instances"), Num(120)}), -1);
    EXPECT_EQ(Instance_FindById(100001)->depth, 120);
    EXPECT_EQ(Instance_FindById(100002)->depth, 120);
}

TEST_F(LayerGameTest, ElementIdsCountOnAndTheLookupCacheForgetsDeletedElements)
{
    Load();
    CRoom* room = Room_Current();
    CLayer* layer = Layer_Create(room, 10, "empty");
    std::vector<int32_t> ids;
    for (int i = 0; i < 3; ++i)
        ids.push_back(int32_t(Real("layer_sprite_create", {Str("empty"), Num(i), Num(0), Num(0)})));
    EXPECT_EQ(ids[1], ids[0] + 1);
    EXPECT_EQ(ids[2], ids[0] + 2);
    EXPECT_EQ(Array(Call("layer_get_all_elements", {Str("empty")})),
              (std::vector<double>{double(ids[2]), double(ids[1]), double(ids[0])}));
    EXPECT_EQ(Real("layer_sprite_get_x", {Num(ids[1])}), 1); // now cached
    EXPECT_EQ(Real("layer_sprite_destroy", {Num(ids[1])}), -1);
    EXPECT_EQ(Layer_FindElementByID(room, ids[1]), nullptr);
    // The pooled record comes back for the next element with a new id.
    const double next = Real("layer_sprite_create", {Str("empty"), Num(9), Num(0), Num(0)});
    EXPECT_EQ(next, ids[2] + 1);
    EXPECT_EQ(Layer_FindElementByID(room, ids[1]), nullptr);
    EXPECT_EQ(layer->count, 3);
    // Moving an element to its own layer changes nothing; to another puts it first.
    CLayerElement* moved = Layer_FindElementByID(room, ids[0]);
    Layer_MoveElement(room, moved, layer);
    EXPECT_EQ(layer->last, moved);
    EXPECT_EQ(Real("layer_element_move", {Num(ids[0]), Num(3)}), -1);
    EXPECT_EQ(Layer_FindByID(room, 3)->first, moved);
    EXPECT_EQ(Real("layer_get_element_layer", {Num(ids[0])}), 3);
    // Elements added at a depth without a layer: a dynamic one is made, or -1.
    CLayerElement* sprite = Layer_AllocElement(eLayerElement_Sprite);
    EXPECT_EQ(Layer_AddElementAtDepth(room, 777, sprite, true, false), -1);
    const int32_t added = Layer_AddElementAtDepth(room, 777, sprite, true, true);
    CLayer* dynamic = Layer_FindAtDepth(room, 777, true);
    ASSERT_NE(dynamic, nullptr);
    Layer_RemoveElement(room, added, true, false);
    EXPECT_EQ(Layer_FindAtDepth(room, 777, false), nullptr);
}

TEST_F(LayerGameTest, ThePoolsRefillByDoublingBatches)
{
    Load();
    CRoom* room = Room_Current();
    CLayer* layer = Layer_Create(room, 10, nullptr);
    const int64_t before = Layer_PoolAllocated(eLayerElement_Instance);
    std::vector<CLayerElement*> taken;
    // Take until the pool refills twice and count what each refill added.
    std::vector<int64_t> refills;
    int64_t seen = before;
    for (int i = 0; i < 4000 && refills.size() < 2; ++i) {
        auto* e = static_cast<CLayerInstanceElement*>(Layer_AllocElement(eLayerElement_Instance));
        e->instanceId = 900000 + i;
        Layer_AddElement(room, layer, e, false);
        if (Layer_PoolAllocated(eLayerElement_Instance) != seen) {
            refills.push_back(Layer_PoolAllocated(eLayerElement_Instance) - seen);
            seen = Layer_PoolAllocated(eLayerElement_Instance);
        }
    }
    ASSERT_EQ(refills.size(), 2u);
    EXPECT_EQ(refills[1], refills[0] * 2);
    EXPECT_GE(refills[0], 256);
    // Deleting them returns them: taking as many again allocates nothing.
    Layer_Destroy(room, layer->id);
    const int64_t after = Layer_PoolAllocated(eLayerElement_Instance);
    layer = Layer_Create(room, 10, nullptr);
    for (int i = 0; i < 600; ++i)
        Layer_AddElement(room, layer, Layer_AllocElement(eLayerElement_Instance), false);
    EXPECT_EQ(Layer_PoolAllocated(eLayerElement_Instance), after);
}

TEST_F(LayerGameTest, TileWordsKeepTheirFlagsAndIndex)
{
    Load();
    struct Case {
        const char* name;
        std::vector<double> args;
        double expected;
    };
    const double flags = double(0x70000000);
    const Case cases[] = {
        {"tile_set_index", {flags + 5, 7}, flags + 7},
        {"tile_set_index", {0, 0x80000}, 0x80000}, // not masked: spills into the higher bits
        {"tile_set_empty", {flags + 5}, flags},
        {"tile_set_flip", {5, 1}, 0x20000005},
        {"tile_set_flip", {0x20000005, 0}, 5},
        {"tile_set_mirror", {5, 0.6}, 0x10000005},
        {"tile_set_rotate", {5, 0.4}, 5},
        {"tile_set_rotate", {5, 1}, 0x40000005},
        {"tile_get_empty", {flags}, 1},
        {"tile_get_empty", {3}, 0},
        {"tile_get_index", {flags + 9}, 9},
        {"tile_get_flip", {0x20000000}, 1},
        {"tile_get_mirror", {0x20000000}, 0},
        {"tile_get_rotate", {0x40000000}, 1},
        {"tile_get_index", {-2147483648.0 + 4}, 4}, // bit 31: the signed word
    };
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (double a : c.args)
            args.push_back(Num(a));
        EXPECT_EQ(Real(c.name, std::move(args)), c.expected) << c.name << " " << c.args[0];
    }
    BuiltinCall wrong = Call("tile_get_index", {});
    EXPECT_EQ(wrong.reports, std::vector<std::string>{"tilemap_tile_get_index() - wrong number of arguments"});
}

TEST_F(LayerGameTest, TilemapCellsMasksAndPixels)
{
    Load();
    const double map = Real("layer_tilemap_get_id", {Str("Tiles")});
    ASSERT_GE(map, 0);
    EXPECT_EQ(Real("tilemap_get_width", {Num(map)}), 4);
    EXPECT_EQ(Real("tilemap_get_height", {Num(map)}), 3);
    EXPECT_EQ(Real("tilemap_get_tile_width", {Num(map)}), 16);
    EXPECT_EQ(Real("tilemap_get", {Num(map), Num(1), Num(2)}), 0x10000001);
    EXPECT_EQ(Real("tilemap_get", {Num(map), Num(4), Num(0)}), -1);
    // The tile set has 10 tiles: index 10 is refused, unless the masks clear it.
    BuiltinCall refused = Call("tilemap_set", {Num(map), Num(10), Num(0), Num(0)});
    EXPECT_EQ(RValue_Kind(&refused.result), KIND_BOOL);
    EXPECT_FALSE(refused.result.val);
    EXPECT_EQ(refused.console, "tilemap_set() - tile index outside tile set size\n");
    EXPECT_EQ(Real("tilemap_set_mask", {Num(map), Num(0xFF)}), -1);
    EXPECT_EQ(Call("tilemap_set", {Num(map), Num(0x100), Num(0), Num(0)}).Real(), 1);
    EXPECT_EQ(Real("tilemap_get", {Num(map), Num(0), Num(0)}), 0x100); // stored unmasked
    EXPECT_EQ(Call("tilemap_set", {Num(map), Num(1), Num(9), Num(0)}).Quiet(), true);
    // Bit 31 reads back as a number of 2^31 or more.
    EXPECT_EQ(Call("tilemap_set", {Num(map), Num(-2147483648.0 + 3), Num(1), Num(0)}).Real(), 1);
    EXPECT_EQ(Real("tilemap_get", {Num(map), Num(1), Num(0)}), 2147483648.0 + 3);
    // Pixels: the layer's offset is 0, the map at (0, 0); edges and outside.
    struct Pixel {
        double px, py, cx, cy;
    };
    for (Pixel p : {Pixel{0, 0, 0, 0}, Pixel{16, 0, 1, 0}, Pixel{15.9, 47.9, 0, 2}, Pixel{-1, 0, -1, -1},
                    Pixel{64, 0, -1, -1}, Pixel{0, 48, -1, -1}}) {
        EXPECT_EQ(Real("tilemap_get_cell_x_at_pixel", {Num(map), Num(p.px), Num(p.py)}), p.cx) << p.px << "," << p.py;
        EXPECT_EQ(Real("tilemap_get_cell_y_at_pixel", {Num(map), Num(p.px), Num(p.py)}), p.cy) << p.px << "," << p.py;
    }
    EXPECT_EQ(Real("tilemap_get_at_pixel", {Num(map), Num(20), Num(40)}), 0x10000001);
    EXPECT_EQ(Real("layer_x", {Str("Tiles"), Num(-20)}), -1);
    EXPECT_EQ(Real("tilemap_get_cell_x_at_pixel", {Num(map), Num(0), Num(0)}), 1);
    // A tile set that does not exist takes any word.
    EXPECT_EQ(Real("tilemap_tileset", {Num(map), Num(5)}), -1);
    EXPECT_EQ(Call("tilemap_set", {Num(map), Num(0x7FFFF), Num(2), Num(2)}).Real(), 1);
    EXPECT_EQ(Call("tilemap_get_tile_width", {Num(map)}).reports,
              std::vector<std::string>{"tilemap_get_tile_width() - could not find tileset for this map"});
    // A created tilemap starts with empty cells; a negative size makes an empty map.
    const double made = Real("layer_tilemap_create", {Str("Tiles"), Num(0), Num(0), Num(0), Num(3), Num(2)});
    EXPECT_EQ(Real("tilemap_get", {Num(made), Num(2), Num(1)}), 0);
    const double empty = Real("layer_tilemap_create", {Str("Tiles"), Num(0), Num(0), Num(0), Num(-3), Num(2)});
    EXPECT_EQ(Call("tilemap_set", {Num(empty), Num(1), Num(0), Num(0)}).console,
              "tilemap_set() - tilemap is 0 by 0, not setting anything\n");
    EXPECT_EQ(Call("tilemap_get", {Num(empty), Num(0), Num(0)}).reports,
              std::vector<std::string>{"tilemap_get() - tilemap element corrupted"});
    // More than 16,777,216 cells make no tilemap, and the console says why.
    const size_t elements = Array(Call("layer_get_all_elements", {Str("Tiles")})).size();
    for (double side : {4097.0, 16384.0, 65536.0, 2147483647.0}) {
        BuiltinCall huge = Call("layer_tilemap_create", {Str("Tiles"), Num(0), Num(0), Num(0), Num(4096), Num(side)});
        EXPECT_EQ(huge.Real(), -1) << side;
        EXPECT_EQ(huge.console, "layer_tilemap_create() - a tilemap of 4096 x " + std::to_string(int64_t(side)) +
                                    " cells is refused: it may hold at most 16777216 cells\n");
    }
    EXPECT_EQ(Array(Call("layer_get_all_elements", {Str("Tiles")})).size(), elements);
    const double largest = Real("layer_tilemap_create", {Str("Tiles"), Num(0), Num(0), Num(0), Num(4096), Num(4096)});
    EXPECT_EQ(Real("tilemap_get_height", {Num(largest)}), 4096);
    EXPECT_EQ(Call("tilemap_set", {Num(largest), Num(7), Num(4095), Num(4095)}).Real(), 1);
    EXPECT_EQ(Real("layer_tilemap_destroy", {Num(largest)}), -1);
    // Destroying an element of any kind through the tilemap built-in.
    const double sprite = Layer_FindByID(Room_Current(), 5)->last->id;
    EXPECT_EQ(Real("layer_tilemap_destroy", {Num(sprite)}), -1);
    EXPECT_EQ(Real("layer_tile_exists", {Num(sprite)}), 0);
}

TEST_F(LayerGameTest, TheRoomDataTilemapWritesIntoTheContainerAndTheRunningRoomIntoItsCopy)
{
    Load();
    CLayer* data = Layer_FindByID(Room_Get(0), 7);
    auto* dataMap = static_cast<CLayerTilemapElement*>(data->first);
    EXPECT_FALSE(dataMap->ownsCells);
    auto* liveMap = static_cast<CLayerTilemapElement*>(Layer_FindByID(Room_Current(), 7)->first);
    EXPECT_TRUE(liveMap->ownsCells);
    EXPECT_EQ(Call("layer_set_target_room", {Num(0)}).Kind(), uint32_t(KIND_UNDEFINED));
    EXPECT_EQ(Real("layer_get_target_room", {}), 0);
    EXPECT_EQ(Call("tilemap_set", {Num(dataMap->id), Num(9), Num(0), Num(0)}).Real(), 1);
    EXPECT_EQ(dataMap->cells[0], 9u);
    EXPECT_EQ(liveMap->cells[0], 1u);
    // A target room that names no room falls back to the current room.
    Call("layer_set_target_room", {Num(42)});
    EXPECT_EQ(Real("tilemap_get", {Num(liveMap->id), Num(0), Num(0)}), 1);
    Call("layer_reset_target_room", {});
    EXPECT_EQ(Real("layer_get_target_room", {}), -1);
}

TEST_F(LayerGameTest, ATileBlockElementPacksThirtyTwoTilesABlock)
{
    Load();
    CRoom* room = Room_Current();
    CLayer* layer = Layer_Create(room, 10, nullptr);
    auto* e = static_cast<CLayerTileBlockElement*>(Layer_AllocElement(eLayerElement_TileBlocks));
    e->legacyCount = 33;
    e->legacyTiles = new LegacyTileRecord[33]();
    for (int i = 0; i < 33; ++i) {
        e->legacyTiles[i].x = i;
        e->legacyTiles[i].colour = 0x80123456;
    }
    Layer_AddElement(room, layer, e, true);
    ASSERT_EQ(e->blockCount, 2);
    EXPECT_EQ(e->firstBlock->count, 32);
    EXPECT_EQ(e->lastBlock->count, 1);
    EXPECT_EQ(e->lastBlock->tiles[0].x, 32);
    EXPECT_EQ(e->firstBlock->tiles[3].blend, 0x123456u);
    EXPECT_FLOAT_EQ(e->firstBlock->tiles[3].alpha, 128.0f / 255.0f);
    EXPECT_TRUE(e->initialised);
    // A room copy copies the blocks entry for entry.
    CRoom copy;
    Room_CopyLayers(&copy, room);
    auto* copied = static_cast<CLayerTileBlockElement*>(Layer_FindElementByID(&copy, e->id));
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->blockCount, 2);
    EXPECT_EQ(copied->lastBlock->tiles[0].x, 32);
    EXPECT_TRUE(copied->initialised);
}

TEST_F(LayerGameTest, DestroyingALayerDestroysItsInstancesWithTheirDestroyEvents)
{
    Load();
    EXPECT_EQ(Real("layer_destroy_instances", {Str("Instances")}), -1);
    EXPECT_EQ(destroyed, (std::vector<int32_t>{100001, 100002}));
    harness.RunFrames(1);
    EXPECT_EQ(Instance_FindById(100001), nullptr);
    EXPECT_NE(Layer_FindByID(Room_Current(), 3), nullptr);
    destroyed.clear();
    EXPECT_EQ(Real("layer_destroy", {Num(0x7FFF)}), -1);
    CInstance* other = Instance_FindById(100003);
    EXPECT_EQ(Real("layer_destroy", {Num(other->layerId)}), -1);
    EXPECT_EQ(destroyed, (std::vector<int32_t>{100003}));
}

TEST_F(LayerGameTest, DeactivatedInstancesStandAtTheEndOfTheirLayer)
{
    Load();
    CRoom* room = Room_Current();
    CLayer* layer = Layer_FindByID(room, 3);
    CInstance* first = static_cast<CLayerInstanceElement*>(layer->first)->instance;
    ASSERT_NE(first, nullptr);
    first->SetDeactivated(true);
    EXPECT_EQ(static_cast<CLayerInstanceElement*>(layer->last)->instance, first);
    first->SetDeactivated(false);
    EXPECT_EQ(static_cast<CLayerInstanceElement*>(layer->first)->instance, first);
    EXPECT_EQ(Real("instance_deactivate_layer", {Num(3)}), 0);
    EXPECT_TRUE(Instance_FindById(100001)->deactivated && Instance_FindById(100002)->deactivated);
    EXPECT_EQ(Real("instance_activate_layer", {Num(3)}), 0);
    EXPECT_FALSE(Instance_FindById(100001)->deactivated || Instance_FindById(100002)->deactivated);
    harness.RunFrames(1);
}

// A bytecode game deactivates an instance, destroys its layer (or the
// layer's instances) and activates the instance again: it went with its
// layer, Destroy event and all, and is never found again; the active instance
// of the layer went too, the instance on another layer stays and draws.
TEST(LayerBytecodeGame, DestroyingALayerTakesItsDeactivatedInstancesWithIt)
{
    const std::string destroy[] = {"layer_destroy", "layer_destroy_instances"};
    for (const std::string& builtin : destroy) {
        SCOPED_TRACE(builtin);
        vlpack::GameDescription game = LayeredGame();
        game.objects[0].events.push_back({8, 0});
        game.bytecode.globalCount = 2;
        game.bytecode.variables = {{"draws", -5, 0, {}}, {"destroys", -5, 1, {}}};
        vlpack::Assemble(game, vlpack::EventFunctionName("obj_a", ev_destroy, 0),
                         "push.v global 100001\npush.d 1\nadd.d.v\npop.v.v global 100001\nexit.i");
        vlpack::Assemble(game, vlpack::EventFunctionName("obj_a", 8, 0),
                         "push.v global 100000\npush.d 1\nadd.d.v\npop.v.v global 100000\nexit.i");
        const int deactivate = vlpack::Assemble(
            game, "deactivate", "push.i 100001\nconv.i.v\ncall.i instance_deactivate_object 1\npopz.v\nexit.i");
        const int destroyLayer =
            vlpack::Assemble(game, "destroy", "pushi 3\nconv.i.v\ncall.i " + builtin + " 1\npopz.v\nexit.i");
        const int activate = vlpack::Assemble(
            game, "activate", "push.i 100001\nconv.i.v\ncall.i instance_activate_object 1\npopz.v\nexit.i");
        g_LayerState.highestDataLayerId = g_LayerState.lastRuntimeLayerId = 0;
        g_LayerState.targetRoom = -1;
        GameHarness harness;
        ASSERT_TRUE(harness.LoadBytecode(game)) << harness.Error();
        harness.Start();
        RValue zero;
        RValue_SetReal(&zero, 0);
        for (int32_t id : {100000, 100001}) Variable_SetGlobal(id, ARRAY_NO_INDEX, &zero);
        auto run = [](int entry) {
            CCode code(entry, false);
            RValue result;
            RValue_SetUndefined(&result);
            EXPECT_TRUE(VM_Execute(&code, nullptr, nullptr, &result, nullptr, 0, nullptr));
            RValue_Free(&result);
        };
        auto global = [](int32_t id) {
            RValue v;
            RValue_SetUndefined(&v);
            Variable_GetGlobal(id, ARRAY_NO_INDEX, &v);
            return v.val;
        };
        run(deactivate);
        harness.RunFrames(1);
        ASSERT_TRUE(Instance_FindById(100001) != nullptr && Instance_FindById(100001)->deactivated);
        run(destroyLayer);
        EXPECT_EQ(global(100001), 2) << "both instances of the layer ran their Destroy event";
        run(activate);
        harness.RunFrames(1);
        EXPECT_EQ(Instance_FindById(100001), nullptr);
        EXPECT_EQ(Instance_FindById(100002), nullptr);
        ASSERT_NE(Instance_FindById(100003), nullptr);
        run(activate);
        RValue_SetReal(&zero, 0);
        Variable_SetGlobal(100000, ARRAY_NO_INDEX, &zero);
        harness.RunFrames(2);
        EXPECT_EQ(global(100000), 2) << "only the instance on another layer draws, once a frame";
        EXPECT_EQ(global(100001), 2) << "no Destroy event ran again";
        harness.End();
    }
}

TEST_F(LayerGameTest, TheLayerVariableMovesAnInstanceAndAddingItTwiceIsRefused)
{
    Load();
    CInstance* instance = Instance_FindById(100003);
    ASSERT_TRUE(harness.Set(instance, "layer", 5));
    EXPECT_EQ(instance->layerId, 5);
    EXPECT_EQ(instance->depth, 200);
    EXPECT_EQ(Layer_FindByID(Room_Current(), 5)->first->kind, uint32_t(eLayerElement_Instance));
    EXPECT_EQ(Real("layer_add_instance", {Str("Instances"), Num(100003)}), -1);
    EXPECT_EQ(instance->layerId, 3);
    BuiltinCall twice = Call("layer_add_instance", {Num(99), Num(100003)});
    EXPECT_EQ(twice.reports, std::vector<std::string>{"layer_add_instance() - could not find specified layer in current room"});
    Layer_AddInstance(Room_Current(), Layer_FindByID(Room_Current(), 5), instance);
    EXPECT_EQ(instance->layerId, 3);
    instance->onLayer = 0;
    RecordingConsole console;
    tagIConsole* saved = dbg_csol;
    dbg_csol = &console;
    Layer_AddInstance(Room_Current(), Layer_FindByID(Room_Current(), 5), instance);
    dbg_csol = saved;
    EXPECT_EQ(console.text, "Attempting to add instance 100003 multiple times to a layer");
    instance->onLayer = 1;
}

TEST_F(LayerGameTest, WrongArgumentCountsAndMissingLayersSayTheirMessages)
{
    Load();
    struct Case {
        const char* name;
        std::vector<double> args;
        const char* report;  // runtime error, or null
        const char* console; // debug console, or null
    };
    const Case cases[] = {
        {"layer_get_depth", {}, "layer_get_depth() - wrong number of arguments", nullptr},
        {"layer_get_depth", {99}, nullptr, "layer_get_depth() - layer not found in current room\n"},
        {"layer_create", {}, "layer_create() - must have at least 1 argument", nullptr},
        {"layer_get_all", {1}, "layer_get_all() - doesn't take any arguments", nullptr},
        {"layer_depth", {1}, "layer_depth() - wrong number of parameters", nullptr},
        {"layer_get_element_type", {123456}, nullptr, "layer_get_element_type() - can't find specified element\n"},
        {"layer_element_move", {1}, "layer_element_move() - takes two parameters", nullptr},
        {"layer_background_change", {1, 2, 3}, "layer_background_sprite() - wrong number of arguments", nullptr},
        {"layer_sprite_create", {99, 0, 0, 0}, nullptr, "layer_sprite_create() - could not find specified layer in current room\n"},
        {"layer_tile_x", {1}, "\"layer_tile_x\"() - wrong number of arguments", nullptr},
        {"layer_tile_exists", {}, "layer_tile_exists() - takes one or two parameters", nullptr},
        {"tilemap_get", {123456, 0, 0}, nullptr, "tilemap_get() - couldn't find specified tilemap\n"},
        {"draw_tile", {99, 1, 0, 0, 0}, nullptr, "draw_tile() - couldn't find specified tilemap\n"},
        {"draw_tile", {0, 10, 0, 0, 0}, nullptr, "draw_tile() - tile index outside tile set count\n"},
        {"layer_force_draw_depth", {1}, "layer_force_draw_depth() - takes two parameters", nullptr},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (double a : c.args)
            args.push_back(Num(a));
        BuiltinCall call = Call(c.name, std::move(args));
        EXPECT_EQ(call.reports, c.report ? std::vector<std::string>{c.report} : std::vector<std::string>{}) << c.name;
        EXPECT_EQ(call.console, c.console ? c.console : "") << c.name;
    }
    EXPECT_EQ(Real("layer_background_get_visible", {Num(123456)}), 1);
    EXPECT_EQ(Real("layer_background_get_xscale", {Num(123456)}), 1);
    EXPECT_EQ(Real("layer_sprite_get_index", {Num(123456)}), -1);
}

TEST_F(LayerGameTest, TheGroupRegistersItsHundredAndFiftyOneNamesInOrder)
{
    Load();
    const std::vector<std::string> names = calls->Names();
    ASSERT_EQ(names.size(), 151u);
    EXPECT_EQ(names.front(), "layer_get_id");
    EXPECT_EQ(names[53], "layer_background_change");
    EXPECT_EQ(names[89], "instance_activate_layer");
    EXPECT_EQ(names.back(), "layer_instance_get_instance");
}

TEST_F(LayerGameTest, LayersScrollAndElementsAnimateEachStep)
{
    Load();
    EXPECT_EQ(Real("layer_hspeed", {Str("Assets"), Num(2.5)}), -1);
    harness.RunFrames(2);
    EXPECT_EQ(Real("layer_get_x", {Str("Assets")}), 5);
}

} // namespace
} // namespace layertest

namespace layertest {
namespace {

std::vector<uint8_t> SaveNow()
{
    CGameStateStream stream(4096);
    Game_SaveState(&stream);
    return std::vector<uint8_t>(stream.Data(), stream.Data() + stream.Length());
}

// A saved game keeps the layers with their ids, names, offsets and elements;
// the instances come back onto their layers. Element ids are new, sprite
// elements come back with image index 0.
TEST_F(LayerGameTest, ASavedGameKeepsTheLayers)
{
    Load();
    const double map = Real("layer_tilemap_get_id", {Str("Tiles")});
    Call("tilemap_set", {Num(map), Num(9), Num(3), Num(2)});
    Call("layer_x", {Str("Tiles"), Num(12.5)});
    const double made = Real("layer_create", {Num(-5), Str("made")});
    const double sprite = Real("layer_sprite_create", {Str("made"), Num(4), Num(5), Num(0)});
    Call("layer_sprite_index", {Num(sprite), Num(3)});
    const std::vector<uint8_t> saved = SaveNow();

    Call("layer_destroy", {Str("Tiles")});
    Call("layer_destroy", {Num(made)});
    ASSERT_TRUE(Game_LoadBytes(saved.data(), saved.size()));
    ASSERT_TRUE(Game_ProcessQueuedLoad());
    CRoom* room = Room_Current();
    EXPECT_EQ(Depths(room), (std::vector<int32_t>{-5, 0, 100, 200, 300, 400}));
    const double loadedMap = Real("layer_tilemap_get_id", {Str("Tiles")});
    EXPECT_NE(loadedMap, map);
    EXPECT_EQ(Real("tilemap_get", {Num(loadedMap), Num(3), Num(2)}), 9);
    EXPECT_EQ(Real("tilemap_get", {Num(loadedMap), Num(1), Num(2)}), 0x10000001);
    EXPECT_EQ(Real("layer_get_x", {Str("Tiles")}), 12.5);
    EXPECT_EQ(Real("layer_get_id", {Str("made")}), made);
    const CLayerElement* loadedSprite = Layer_FindByID(room, int32_t(made))->first;
    ASSERT_NE(loadedSprite, nullptr);
    EXPECT_EQ(static_cast<const CLayerSpriteElement*>(loadedSprite)->x, 4);
    EXPECT_EQ(static_cast<const CLayerSpriteElement*>(loadedSprite)->imageIndex, 0);
    // The assets layer's tiles A, B and sprites C, D come back as B, A, D, C:
    // the groups are read in turn, each element linked first.
    const CLayer* assets = Layer_FindByID(room, 5);
    EXPECT_EQ(Kinds(assets), (std::vector<uint32_t>{eLayerElement_Tile, eLayerElement_Tile, eLayerElement_Sprite,
                                                    eLayerElement_Sprite}));
    EXPECT_EQ(static_cast<const CLayerTileElement*>(assets->first)->x, 2);
    CInstance* listed = Instance_FindById(100001);
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->layerId, 3);
    EXPECT_TRUE(listed->onLayer);
    EXPECT_EQ(room->layers.instances.count(100001), 1u);
    harness.RunFrames(1);
}

} // namespace
} // namespace layertest

namespace layertest {
namespace {

// The JSON form of the writer's description names a room's layers too.
TEST_F(LayerGameTest, AJsonDescriptionsLayersReachTheRoom)
{
    const char* json = R"({"header": {"majorVersion": 2}, "objects": [{"name": "obj_a"}],
        "rooms": [{"name": "room0", "instances": [{"object": 0, "id": 100001}],
                   "layers": [{"name": "Cells", "id": 4, "type": 4, "depth": 30, "x": 8,
                               "width": 2, "height": 1, "cells": [3, 2684354563]},
                              {"name": "Things", "id": 2, "type": 2, "depth": 10, "instances": [100001]}]}]})";
    Load(vlpack::ReadDescription(json, "."));
    CRoom* room = Room_Current();
    EXPECT_EQ(Depths(room), (std::vector<int32_t>{10, 30}));
    EXPECT_EQ(Instance_FindById(100001)->layerId, 2);
    const double map = Real("layer_tilemap_get_id", {Str("cells")});
    EXPECT_EQ(Real("tilemap_get", {Num(map), Num(1), Num(0)}), 2684354563.0);
    EXPECT_EQ(Real("layer_get_x", {Num(4)}), 8);
}

} // namespace
} // namespace layertest

namespace layertest {
namespace {

// Draw events that destroy their own layer, and the instances on it, while the
// layers are being walked: the frame ends and the next frame draws what is left.
TEST_F(LayerGameTest, ADrawEventThatDestroysItsLayerEndsTheWalkSafely)
{
    vlpack::GameDescription game = LayeredGame();
    game.objects[0].events.push_back({8, 0});
    int draws = 0;
    harness.On(vlpack::EventFunctionName("obj_a", 8, 0), [&](CInstance* self, CInstance*, RValue*, int, RValue**) {
        ++draws;
        if (self->id == 100001)
            Layer_Destroy(Room_Current(), self->layerId);
    });
    Load(game);
    harness.RunFrames(3);
    EXPECT_EQ(Layer_FindByID(Room_Current(), 3), nullptr);
    EXPECT_EQ(Instance_FindById(100001), nullptr);
    EXPECT_EQ(Instance_FindById(100002), nullptr);
    EXPECT_NE(Instance_FindById(100003), nullptr);
    EXPECT_GE(draws, 3); // 100001 once, 100003 every frame
    EXPECT_EQ(destroyed, (std::vector<int32_t>{100001, 100002})); // the child object inherits the Destroy event
}

} // namespace
} // namespace layertest

namespace layertest {
namespace {

// instance_create_layer's cores: the instance takes the layer's depth and stands on it.
TEST_F(LayerGameTest, InstancesCreatedOnALayerStandOnIt)
{
    Load();
    CInstance* named = Command_CreateInstanceOnNamedLayer(0, 5, 6, "assets");
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->layerId, 5);
    EXPECT_EQ(named->depth, 200);
    EXPECT_EQ(Layer_FindByID(Room_Current(), 5)->first->kind, uint32_t(eLayerElement_Instance));
    CInstance* byId = Command_CreateInstanceOnLayer(0, 5, 6, 7);
    ASSERT_NE(byId, nullptr);
    EXPECT_EQ(byId->layerId, 7);
    RecordingConsole console;
    tagIConsole* saved = dbg_csol;
    dbg_csol = &console;
    EXPECT_EQ(Command_CreateInstanceOnLayer(0, 5, 6, 99), nullptr);
    dbg_csol = saved;
    EXPECT_EQ(console.text, "Specified layer does not exist\n");
    // A created instance at a depth goes to the dynamic layer of that depth.
    CInstance* atDepth = Command_CreateInstanceDepth(0, 1, 1, 0);
    EXPECT_EQ(atDepth->layerId, Instance_FindById(100003)->layerId);
}

} // namespace
} // namespace layertest

#include "Files/Graphics/Graphics_RoomDraw.h"
#include "Files/Particle/Particle_Functions.h"
#include "Files/Particle/Particle_System.h"

namespace layertest {
namespace {

std::vector<int32_t> g_drawnSystems;

// Particle systems of a new-format game stand on the room's layers as elements
// holding their index, move between layers, are drawn in the layer walk and
// leave the layer when destroyed, also after their layer was destroyed first.
TEST_F(LayerGameTest, ParticleSystemsStandOnLayersAndAreDrawnInTheLayerWalk)
{
    Load();
    Particle_FreeAll();
    calls.emplace(std::initializer_list<BuiltinHarness::RegisterGroup>{InitLayerFunctions, Function_Particle_Init});
    CRoom* room = Room_Current();
    const double system = Real("part_system_create_layer", {Str("assets"), Num(0)});
    ASSERT_GE(system, 0);
    EXPECT_EQ(Real("part_system_get_layer", {Num(system)}), 5);
    const CLayerElement* element = Layer_FindByID(room, 5)->first; // new elements go first
    ASSERT_EQ(element->kind, uint32_t(eLayerElement_ParticleSystem));
    EXPECT_EQ(static_cast<const CLayerParticleElement*>(element)->systemIndex, int32_t(system));
    EXPECT_EQ(Real("part_system_create_layer", {Str("nothing"), Num(0)}), -1);

    Call("part_system_layer", {Num(system), Num(7)});
    EXPECT_EQ(Kinds(Layer_FindByID(room, 5)), (std::vector<uint32_t>{eLayerElement_Tile, eLayerElement_Tile,
                                                                       eLayerElement_Sprite, eLayerElement_Sprite}));
    ASSERT_EQ(Layer_FindByID(room, 7)->first->kind, uint32_t(eLayerElement_ParticleSystem));

    const auto drawElement = g_RoomDrawParticles.drawElement;
    ASSERT_NE(drawElement, nullptr);
    g_drawnSystems.clear();
    g_RoomDrawParticles.drawElement = [](int32_t id) { g_drawnSystems.push_back(id); };
    harness.RunFrames(2);
    g_RoomDrawParticles.drawElement = drawElement;
    EXPECT_EQ(g_drawnSystems, (std::vector<int32_t>{int32_t(system), int32_t(system)}));

    // The layer goes first, then the system: nothing is left to remove and nothing breaks.
    Call("layer_destroy", {Num(7)});
    EXPECT_EQ(Layer_FindByID(room, 7), nullptr);
    Call("part_system_destroy", {Num(system)});
    EXPECT_EQ(Real("part_system_exists", {Num(system)}), 0);
    harness.RunFrames(1);
    Particle_FreeAll();
}

} // namespace
} // namespace layertest
