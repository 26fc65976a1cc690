// Particle systems in a game with layers, over stand-in layer services that
// record what the systems ask of them: elements made on a layer or at a
// depth, moved by a new depth or layer, removed by a clear, the room end
// destroying the systems made for one room, the room start placing systems
// again, and the three layer built-ins.
#include <map>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Particle/Particle_Functions.h"
#include "Files/Particle/Particle_System.h"
#include "Files/Run/GameData.h"
#include "support/BuiltinHarness.h"

#include <gtest/gtest.h>

namespace {

using harness::Num;
using harness::Str;

// The current room's layers: id -> depth; layer 7 is named "fx".
struct FakeLayers {
    // Maps a layer's id to its depth. A system created on layer 7 is expected to take over the
    // 250.
    std::map<int32_t, float> layers{{7, 250.0f}};
    std::vector<std::string> log;
    // Elements are numbered from 1 in the order they are added, whichever service adds them. The
    // "remove" lines expected in the tests depend on this numbering.
    int32_t nextElement = 1;
    bool targetIsCurrent = true;
};
// The service lambdas capture nothing, so they reach the fixture's data through this pointer. It
// must be set whenever a system can call a service.
FakeLayers* g_fake = nullptr;

void Connect()
{
    ParticleLayerServices& s = g_ParticleLayerServices;
    s.hasTargetRoom = [] { return true; };
    s.targetIsCurrentRoom = [] { return g_fake->targetIsCurrent; };
    // The depth is written only when the layer is found; otherwise the caller's variable stays as
    // it was.
    s.findLayer = [](int32_t layer, float* depth) {
        auto it = g_fake->layers.find(layer);
        if (it == g_fake->layers.end()) return false;
        *depth = it->second;
        return true;
    };
    s.findLayerByName = [](const char* name) { return std::string(name) == "fx" ? 7 : -1; };
    s.addElement = [](int32_t layer, int32_t system) {
        g_fake->log.push_back("add " + std::to_string(system) + " layer " + std::to_string(layer));
        return g_fake->nextElement++;
    };
    // The depth is an integer here, so a system's fractional depth loses its fraction: 33.7 is
    // logged as 33.
    s.addElementAtDepth = [](int32_t depth, int32_t system) {
        g_fake->log.push_back("add " + std::to_string(system) + " depth " + std::to_string(depth));
        return g_fake->nextElement++;
    };
    s.removeElement = [](int32_t element) { g_fake->log.push_back("remove " + std::to_string(element)); };
}

class ParticleLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Systems left from earlier tests are freed before the fake is connected, so their removal
        // cannot show up in its log.
        Particle_FreeAll();
        g_fake = &fake;
        g_GameHeader.newFormat = true;
        Connect();
    }
    void TearDown() override
    {
        // Freeing comes first, while g_fake still points to the fake, because freeing a system may
        // call removeElement.
        Particle_FreeAll();
        g_ParticleLayerServices = ParticleLayerServices();
        g_GameHeader = GameHeader();
        g_fake = nullptr;
    }
    FakeLayers fake;
};

TEST_F(ParticleLayerTest, SystemsAreElementsOnLayersOrAtDepths)
{
    const int32_t loose = ParticleSystem_Create(-1, true);
    const int32_t placed = ParticleSystem_Create(7, false);
    // The refused creation takes no table slot and adds no element: the table stays at 2 and the
    // log has no line for it.
    EXPECT_EQ(ParticleSystem_Create(99, true), -1); // no such layer
    EXPECT_EQ(ParticleSystem_TableSize(), 2);
    EXPECT_EQ(ParticleSystem_GetLayer(loose), -1);
    EXPECT_EQ(ParticleSystem_GetLayer(placed), 7);
    EXPECT_EQ(ParticleSystem_Get(placed)->depth, 250.0f);
    EXPECT_EQ(ParticleSystem_Get(placed)->layerElement, 2);
    // Setting a depth takes the system off its layer: element 2 is removed and element 3 added at
    // the depth, after which the layer reads -1.
    ParticleSystem_SetDepth(placed, 33.7f);
    EXPECT_EQ(ParticleSystem_GetLayer(placed), -1);
    ParticleSystem_SetLayer(loose, 7);
    ParticleSystem_Clear(loose);
    // Elements 1 and 2 come from the two creations, 3 from the new depth and 4 from the new layer.
    // The last line is the clear removing element 4.
    const std::vector<std::string> expected = {"add 0 depth 0", "add 1 layer 7", "remove 2", "add 1 depth 33",
                                               "remove 1", "add 0 layer 7", "remove 4"};
    EXPECT_EQ(fake.log, expected);
    EXPECT_EQ(ParticleSystem_Get(loose)->layerElement, -1);
}

TEST_F(ParticleLayerTest, RoomEndDestroysTheSystemsOfOneRoomAndRoomStartPlacesTheRest)
{
    const int32_t lasting = ParticleSystem_Create(7, true);
    const int32_t passing = ParticleSystem_Create(-1, false);
    // Moves the system from layer 7 to a depth, as element 3, so the room start has to restore a
    // depth and not a layer.
    ParticleSystem_SetDepth(lasting, 12);
    fake.log.clear();
    ParticleSystem_RoomEnd();
    EXPECT_TRUE(ParticleSystem_Exists(lasting));
    EXPECT_FALSE(ParticleSystem_Exists(passing));
    EXPECT_EQ(ParticleSystem_Get(lasting)->layerElement, -1);
    ParticleSystem_RoomStart();
    // The room end removes the lasting system's element too, 3 before 2 in table order, but keeps
    // the system and its depth of 12 for the new element.
    EXPECT_EQ(fake.log, (std::vector<std::string>{"remove 3", "remove 2", "add 0 depth 12"}));
}

TEST_F(ParticleLayerTest, TheLayerBuiltinsFindLayersByNameOrId)
{
    BuiltinHarness h({Function_Particle_Init});
    // newFormat was set in SetUp, before the registration runs, which adds the three layer names
    // to the 61 others.
    EXPECT_EQ(h.Names().size(), 64u);
    // The layer names are registered in the middle of the group, so the indices of the names after
    // them depend on the format.
    EXPECT_EQ(h.Names()[35], "part_system_create_layer");
    const double ps = h.Call("part_system_create_layer", {Str("fx"), Num(1)}).Real();
    EXPECT_EQ(ps, 0);
    EXPECT_EQ(h.Call("part_system_get_layer", {Num(ps)}).Real(), 7);
    EXPECT_EQ(h.Call("part_system_create_layer", {Str("nothing"), Num(1)}).Real(), -1);
    // A number is taken as a layer id, and only 7 exists, so 8 fails just as the unknown name
    // does.
    EXPECT_EQ(h.Call("part_system_create_layer", {Num(8), Num(1)}).Real(), -1);
    // part_system_layer answers -1 also when it moves the system.
    const double loose = h.Call("part_system_create", {}).Real();
    EXPECT_EQ(h.Call("part_system_layer", {Num(loose), Num(7)}).Real(), -1);
    EXPECT_EQ(ParticleSystem_GetLayer(int32_t(loose)), 7);
}

} // namespace
