/*
 * Shared fixture for tests of room layers. LayeredGame describes a game with one room holding a
 * layer of each sort, and Load hands such a description to the game harness, starts it and then
 * creates the built-in harness that Call and Real go through. A test therefore runs Load before it
 * calls a built-in. Array, Kinds and Depths turn results and the engine's linked lists into plain
 * vectors that a test can compare in one step.
 */
#pragma once
// A new-format game with layers run by the in-process harness: an instance
// layer, an assets layer (two tiles, two sprites), a tile layer over a tile
// set of 16 x 16 tiles and a background layer; the layer built-ins are called
// by name through a built-in harness made after the game started.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Files/Room/Room_Functions.h"
#include "Files/Event/Event_Class.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Room/Layer_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/GameData.h"
#include "support/BuiltinHarness.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"

namespace layertest {

using harness::Num;
using harness::Str;

// Sets only the position and id; the other members stay as RoomTile initialises them.
inline vlpack::RoomTile LegacyTile(int32_t x, int32_t id)
{
    vlpack::RoomTile tile;
    tile.x = x;
    tile.id = id;
    return tile;
}

inline vlpack::GameDescription LayeredGame()
{
    vlpack::GameDescription game;
    game.header.majorVersion = 2;
    game.objects = {MakeObject("obj_a", {{ev_destroy, 0}}), MakeObject("obj_child", {}, false, 0)};
    vlpack::Background set;
    set.name = "ts_ground";
    set.tileSet = {16, 16, 0, 0, 4, 10, 1, 0, 0};
    game.backgrounds = {set};
    // Instance 100003 is placed in the room but is not in the instance layer's list below, which
    // names only 100001 and 100002.
    vlpack::Room room = MakeRoom("room0", {Placed(0, 100001, 10, 10), Placed(1, 100002, 20, 20), Placed(0, 100003)});
    vlpack::RoomLayer instances;
    instances.name = "Instances";
    // The layer ids 3, 5, 7 and 1 follow neither list position nor depth, so a lookup that
    // confuses them gives a different answer.
    instances.id = 3, instances.type = 2, instances.depth = 100;
    instances.instances = {100001, 100002};
    vlpack::RoomLayer assets;
    assets.name = "Assets";
    assets.id = 5, assets.type = 3, assets.depth = 200;
    assets.tiles = {LegacyTile(1, 20000001), LegacyTile(2, 20000002)};
    vlpack::RoomLayerSprite c, d;
    c.name = "c", c.sprite = 0;
    d.name = "d", d.sprite = 0;
    assets.sprites = {c, d};
    vlpack::RoomLayer tiles;
    tiles.name = "Tiles";
    tiles.id = 7, tiles.type = 4, tiles.depth = 300, tiles.tileset = 0, tiles.width = 4, tiles.height = 3;
    // Twelve cells for 4 x 3; the last three hold 1, 2 and 3 in their low bits with bit 28, 29 or
    // 30 set as well.
    tiles.cells = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0x10000001, 0x20000002, 0x40000003};
    vlpack::RoomLayer back;
    back.name = "Back";
    back.id = 1, back.type = 1, back.depth = 400;
    back.backgroundColour = 0x80FF0000;
    room.layers = {instances, assets, tiles, back};
    game.rooms = {room};
    return game;
}

class LayerGameTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Undoes Load in reverse: the built-in harness was made on the running game, so it goes
        // before the game ends.
        calls.reset();
        harness.End();
    }
    // A failed ASSERT returns from Load alone, with the game not started and calls still empty.
    void Load(const vlpack::GameDescription& game = LayeredGame())
    {
        harness.On(vlpack::EventFunctionName("obj_a", ev_destroy, 0),
                   [this](CInstance* self, CInstance*, RValue*, int, RValue**) { destroyed.push_back(self->id); });
        // Layer ids count for the program; each test starts them afresh.
        g_LayerState.highestDataLayerId = g_LayerState.lastRuntimeLayerId = 0;
        g_LayerState.targetRoom = -1;
        ASSERT_TRUE(harness.Load(game)) << harness.Error();
        ASSERT_TRUE(g_GameHeader.newFormat);
        harness.Start();
        calls.emplace(std::initializer_list<BuiltinHarness::RegisterGroup>{InitLayerFunctions});
    }
    BuiltinCall Call(const std::string& name, std::vector<RValue> args) { return calls->Call(name, std::move(args)); }
    double Real(const std::string& name, std::vector<RValue> args) { return Call(name, std::move(args)).Real(); }
    // Reads the first row's numbers; a result that is no array gives an empty vector, just as an
    // empty array does.
    static std::vector<double> Array(const BuiltinCall& call)
    {
        std::vector<double> values;
        if (call.Kind() != KIND_ARRAY)
            return values;
        const RefArray* array = call.result.pRefArray;
        for (int32_t i = 0; array->rowCount > 0 && i < array->rows[0].length; ++i)
            values.push_back(array->rows[0].values[i].val);
        return values;
    }
    // The kinds of a layer's elements in list order.
    static std::vector<uint32_t> Kinds(const CLayer* layer)
    {
        std::vector<uint32_t> kinds;
        for (const CLayerElement* e = layer ? layer->first : nullptr; e; e = e->next)
            kinds.push_back(e->kind);
        return kinds;
    }
    // Keeps the list's own order, unsorted, so a test can check how layers are linked.
    static std::vector<int32_t> Depths(const CRoom* room)
    {
        std::vector<int32_t> depths;
        for (const CLayer* l = room->layers.first; l; l = l->next)
            depths.push_back(l->depth);
        return depths;
    }
    GameHarness harness;
    std::optional<BuiltinHarness> calls;
    std::vector<int32_t> destroyed;
};

} // namespace layertest
