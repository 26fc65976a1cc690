// The world object through the game's own container: its start-up and layout,
// object creation, culling, edge chains, the step's music, wind and counter,
// sounds by distance, falling leaves, texts and the small utilities, clearing,
// game end and the editor's restart.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

#include "Files/Object/Instance_Class.h"
#include "GameFixture.h"
#include "game/Game_World.h"

VLS_FUNCTION(vls_Script_create_obj);
VLS_FUNCTION(vls_Script_script163);
VLS_FUNCTION(vls_Script_world_init);
VLS_FUNCTION(vls_Script_manage_culling);
VLS_FUNCTION(vls_Script_cull_object);
VLS_FUNCTION(vls_Script_instance_exists_real);
VLS_FUNCTION(vls_Script_obj_is_culled);
VLS_FUNCTION(vls_Script_set_hek_next);
VLS_FUNCTION(vls_Script_sound_world);
VLS_FUNCTION(vls_Script_add_blad);
VLS_FUNCTION(vls_Script_string_rpad);
VLS_FUNCTION(vls_Script_waypoint_position);
VLS_FUNCTION(vls_Script_clear_objects);
VLS_FUNCTION(vls_Script_objects_in_car);
VLS_FUNCTION(vls_Script_start_level);
VLS_FUNCTION(vls_Object_world_Step_0);
VLS_FUNCTION(vls_Object_world_Step_2);
VLS_FUNCTION(vls_Object_world_Alarm_1);
VLS_FUNCTION(vls_Object_world_Alarm_2);
VLS_FUNCTION(vls_Object_world_Other_3);
VLS_FUNCTION(vls_Object_world_KeyPress_82);

namespace {
// The shed's post and cross-beam placers move onto their hole or first beam.
bool PlacerMoves(int object)
{
    return object == OBJ_obj_gat_balk || object == OBJ_obj_gat_balk_kort || object == OBJ_obj_dwars_balk;
}

struct Row {
    double x, y;
    int object;
    const char* tag;
    const char* area;
};
const Row kLayout[] = {
#define VLS_PLACEMENT(x, y, object, tag, area) {x, y, object, tag, #area},
#include "game/Game_WorldLayout.inc"
#undef VLS_PLACEMENT
};
constexpr int kPlacements = int(sizeof kLayout / sizeof kLayout[0]);
// The second placement list (script163).
const Row kLayout2[] = {
#define VLS_PLACEMENT(x, y, object, tag, area) {x, y, object, tag, #area},
#include "game/Game_WorldLayout2.inc"
#undef VLS_PLACEMENT
};
constexpr int kPlacements2 = int(sizeof kLayout2 / sizeof kLayout2[0]);

bool SamePlacement(const Row& a, const Row& b)
{
    return a.x == b.x && a.y == b.y && a.object == b.object && std::strcmp(a.tag, b.tag) == 0;
}

class World : public GameFixture {
protected:
    void SetUp() override
    {
        ownInstances = false;
        GameFixture::SetUp();
        // The game starts as the runner starts it.
        harness.Start();
        for (const std::string& e : errors) ADD_FAILURE() << "start-up: " << e;
        ASSERT_TRUE(errors.empty());
        camera = harness.FirstInstanceOf(OBJ_o_camera);
        ASSERT_NE(camera, nullptr);
        caller = camera;
        caller = Create(OBJ_obj_moveable, 0, 0);
        ASSERT_NE(caller, nullptr);
        world = Find(OBJ_world);
        editor = Find(OBJ_editor);
        ASSERT_NE(world, nullptr);
        ASSERT_NE(editor, nullptr);
        roomCamera = Instance_FindById(GameCode_Get(world, VAR_camera).Int32());
        ASSERT_NE(roomCamera, nullptr);
        // The camera's own Create event belongs to the camera object; these are the values the world reads.
        for (CInstance* c : {roomCamera}) {
            GameCode_Set(c, VAR_menu, GValue(0));
            GameCode_Set(c, VAR_current_arena, GValue(GAME_NOONE));
            GameCode_Set(c, VAR_zoom, GValue(1));
            GameCode_Set(c, VAR_yscale, GValue(0.5));
            GameCode_Set(c, VAR_text_scale, GValue(1));
        }
    }
    void TearDown() override
    {
        harness.End();
        for (const std::string& e : errors) ADD_FAILURE() << e;
        GameFixture::TearDown();
    }
    // The first active instance of the object (instance_find).
    CInstance* Find(int object)
    {
        return Instance_FindById(GameCode_Call(caller, caller, BFN_instance_find, object, 0).Int32());
    }
    double Of(CInstance* i, GameVariable v) { return GameCode_Get(i, v).Real(); }
    double Of(CInstance* i, GameVariable v, int k) { return GameCode_Get(i, v, k).Real(); }
    CInstance* Create(int object, double x, double y)
    {
        return Instance_FindById(GameCode_Call(caller, caller, BFN_instance_create, x, y, object).Int32());
    }
    GValue Id(CInstance* i) { return GValue(double(i->id)); }
    template <class... A>
    GValue RunOn(CompiledFunction f, CInstance* self, A&&... arguments)
    {
        return GameCode_CallScript(f, self, self, std::forward<A>(arguments)...);
    }
    int Count(int object) { return int(GameCode_Call(caller, caller, BFN_instance_number, object).Real()); }

    CInstance* withOther = nullptr; // the other of the tests' own with-loops
    CInstance* world = nullptr;
    CInstance* editor = nullptr;
    CInstance* roomCamera = nullptr;
};

// --- The layout table ----------------------------------------------------------------------------

// Each row of the table keeps the stated constraints; a failing row names itself.
TEST(WorldLayout, EveryRowKeepsTheStatedConstraints)
{
    ASSERT_EQ(kPlacements, 614);
    std::map<std::pair<double, double>, int> positions;
    std::map<int, int> perObject;
    std::map<std::string, int> perArea;
    int tagged = 0;
    for (int n = 1; n <= kPlacements; ++n) {
        const Row& r = kLayout[n - 1];
        SCOPED_TRACE("placement " + std::to_string(n) + " (" + r.area + ")");
        EXPECT_GE(r.x, -944);
        EXPECT_LE(r.x, 2206);
        EXPECT_GE(r.y, -1335);
        EXPECT_LE(r.y, 2602);
        EXPECT_EQ(r.x, std::floor(r.x));
        EXPECT_TRUE(positions.emplace(std::make_pair(r.x, r.y), n).second) << "shares its position";
        ++perObject[r.object];
        ++perArea[r.area];
        if (r.tag[0]) ++tagged;
        EXPECT_EQ(r.object == OBJ_obj_wereld_rand, n >= 485 && n <= 560);
        EXPECT_EQ(r.object == OBJ_obj_midden_rand, n >= 561 && n <= 578);
    }
    EXPECT_EQ(tagged, 7);
    const std::map<int, int> expected = {
        {OBJ_obj_bush, 99},        {OBJ_obj_big_bush, 143},     {OBJ_obj_really_big_bush, 24}, {OBJ_obj_mushroom, 21},
        {OBJ_obj_tree, 19},        {OBJ_obj_tree_fake, 18},     {OBJ_obj_paaltje, 37},         {OBJ_obj_muur, 24},
        {OBJ_obj_ijzeren_hek, 5},  {OBJ_obj_zand_patch, 21},    {OBJ_obj_stok, 15},            {OBJ_obj_gras_drawer, 12},
        {OBJ_obj_gras_klein, 13},  {OBJ_tree_stump, 8},         {OBJ_obj_boulder, 5},          {OBJ_obj_boomstronk, 4},
        {OBJ_obj_wereld_rand, 76}, {OBJ_obj_midden_rand, 18},   {OBJ_obj_schaap, 3},           {OBJ_obj_bord, 5},
        {OBJ_obj_gat, 3},          {OBJ_obj_navigationpole, 2}, {OBJ_man, 1},                  {OBJ_buurman, 1},
    };
    for (const auto& [object, count] : expected) EXPECT_EQ(perObject[object], count) << "object " << object;
    EXPECT_EQ(perObject.size(), 56u);
    const std::map<std::string, int> areas = {
        {"start_pocket", 23}, {"mailbox_corner", 22}, {"shed", 19},           {"sheep_pen", 33},
        {"orchard", 40},      {"sheep_fold", 12},     {"middle_thicket", 30}, {"playground", 44},
        {"forest", 66},       {"open_land", 69},      {"outer_edge", 76},     {"middle_edge", 18},
        {"beyond", 162},
    };
    EXPECT_EQ(perArea, areas);
    // Walls chain within 120, iron fences within 200: every piece has another of its kind nearer than that.
    for (const auto& [object, reach] : {std::make_pair(int(OBJ_obj_muur), 120.0), std::make_pair(int(OBJ_obj_ijzeren_hek), 200.0)})
        for (int n = 1; n <= kPlacements; ++n) {
            if (kLayout[n - 1].object != object) continue;
            double nearest = 1e9;
            for (int m = 1; m <= kPlacements; ++m)
                if (m != n && kLayout[m - 1].object == object)
                    nearest = std::min(nearest, std::hypot(kLayout[m - 1].x - kLayout[n - 1].x, kLayout[m - 1].y - kLayout[n - 1].y));
            EXPECT_LT(nearest, reach) << "placement " << n << " stands alone";
        }
    // Given placements keep their numbers.
    const struct {
        int n;
        double x, y;
        int object;
        const char* tag;
    } given[] = {{1, 328, -1113, OBJ_man, ""},          {2, 333, -1094, OBJ_buurman, ""},
                 {155, 1113, 1790, OBJ_obj_tree, "zaag_boom"}, {381, -89, 950, OBJ_obj_schaap, "schaap_achter_hek"},
                 {386, -357, 1900, OBJ_obj_bord, "sign_kart"}, {393, 99, 356, OBJ_obj_bord, "sign_house"},
                 {470, 1155, 1487, OBJ_obj_bord, "sign_forest"}, {581, 793, -36, OBJ_obj_bord, "sign_sheeppen"},
                 {589, -441, 522, OBJ_obj_bord, "sign_orchard"}, {296, 123, 2197, OBJ_obj_autoband_boom, ""},
                 {485, 855, -934, OBJ_obj_wereld_rand, ""},  {578, -215, 1334, OBJ_obj_midden_rand, ""}};
    for (const auto& g : given) {
        const Row& r = kLayout[g.n - 1];
        EXPECT_EQ(r.x, g.x) << g.n;
        EXPECT_EQ(r.y, g.y) << g.n;
        EXPECT_EQ(r.object, g.object) << g.n;
        EXPECT_STREQ(r.tag, g.tag) << g.n;
    }
}

// The second list keeps its stated constraints: its objects in their runs,
// the placements it shares with the world layout (same x, y, object and tag)
// in the same relative order at the stated numbers, its areas, bounds and
// given rows; a failing row names itself.
TEST(WorldLayout, TheSecondListKeepsItsStatedConstraints)
{
    ASSERT_EQ(kPlacements2, 497);
    // (object, placements here, in the world layout, shared)
    const struct {
        int object, here, world, shared;
    } objects[] = {
        {OBJ_obj_big_bush, 132, 143, 105}, {OBJ_obj_bush, 79, 99, 51},         {OBJ_obj_wereld_rand, 68, 76, 0},
        {OBJ_obj_paaltje, 27, 37, 20},     {OBJ_obj_tree, 24, 19, 11},          {OBJ_obj_muur, 24, 24, 13},
        {OBJ_obj_zand_patch, 22, 21, 13},  {OBJ_obj_waypoint, 18, 0, 0},        {OBJ_obj_gras_klein, 13, 13, 7},
        {OBJ_obj_mushroom, 12, 21, 11},    {OBJ_obj_gras_drawer, 12, 12, 12},   {OBJ_obj_stok, 8, 15, 6},
        {OBJ_obj_really_big_bush, 7, 24, 6}, {OBJ_obj_ijzeren_hek, 5, 5, 5},    {OBJ_obj_boulder, 5, 5, 4},
        {OBJ_obj_navigationpole, 4, 2, 2}, {OBJ_obj_boomstronk, 3, 4, 1},       {OBJ_obj_bord, 3, 5, 0},
        {OBJ_obj_gat, 3, 3, 3},            {OBJ_obj_golfplaat, 2, 2, 0},        {OBJ_obj_schaap, 2, 3, 0},
        {OBJ_camera_arena_line, 2, 2, 1},  {OBJ_tree_stump, 2, 8, 0},           {OBJ_camera_arena_line_2, 2, 2, 0},
        {OBJ_man, 1, 1, 0},                {OBJ_buurman, 1, 1, 0},              {OBJ_obj_zaag, 1, 1, 0},
        {OBJ_camera_angle_point, 1, 1, 0}, {OBJ_obj_autoband_in, 1, 1, 1},      {OBJ_obj_autoband, 1, 1, 0},
        {OBJ_obj_balk, 1, 1, 1},           {OBJ_obj_schep, 1, 1, 1},            {OBJ_obj_fundering, 1, 1, 1},
        {OBJ_obj_gat_balk, 1, 1, 1},       {OBJ_obj_gat_balk_kort, 1, 1, 1},    {OBJ_obj_dwars_balk, 1, 1, 1},
        {OBJ_obj_balk_kort, 1, 1, 1},      {OBJ_obj_ballon, 1, 1, 1},           {OBJ_obj_autoband_boom, 1, 1, 1},
        {OBJ_obj_skelter, 1, 1, 1},        {OBJ_camera_arena, 1, 0, 0},         {OBJ_camera_intro_point, 1, 1, 0},
    };
    std::map<int, int> here, world, shared;
    std::map<std::string, int> areas, sharedAreas;
    std::vector<int> sharedHere, sharedWorld;
    std::map<std::pair<double, double>, int> positions;
    int eastOf1977 = 0, north2 = 0, north1 = 0;
    for (int n = 1; n <= kPlacements2; ++n) {
        const Row& r = kLayout2[n - 1];
        SCOPED_TRACE("placement " + std::to_string(n) + " (" + r.area + ")");
        EXPECT_TRUE(r.x >= -944 && r.x <= 3057 && r.y >= -1143 && r.y <= 2602);
        EXPECT_TRUE(positions.emplace(std::make_pair(r.x, r.y), n).second) << "shares its position";
        eastOf1977 += r.x > 1977;
        north2 += r.y < -500;
        ++here[r.object];
        ++areas[r.area];
        EXPECT_EQ(r.tag[0] != 0, n == 175);
        for (int m = 1; m <= kPlacements; ++m)
            if (SamePlacement(r, kLayout[m - 1])) {
                ++shared[r.object];
                ++sharedAreas[r.area];
                sharedHere.push_back(n);
                sharedWorld.push_back(m);
                EXPECT_STREQ(r.area, kLayout[m - 1].area);
                EXPECT_TRUE(r.x <= 1977 && r.y >= -381);
            }
    }
    for (const Row& r : kLayout) ++world[r.object], north1 += r.y < -500;
    EXPECT_EQ(eastOf1977, 1);
    EXPECT_EQ(north2, 33);
    EXPECT_EQ(north1, 63);
    for (const auto& o : objects) {
        EXPECT_EQ(here[o.object], o.here) << "object " << o.object;
        EXPECT_EQ(world[o.object], o.world) << "object " << o.object;
        EXPECT_EQ(shared[o.object], o.shared) << "object " << o.object;
    }
    EXPECT_EQ(here.size(), 42u);
    // Shared placements: the world layout's 3 to 297 but 13, here every number but the stated 215, in order.
    std::vector<int> expectedWorld, expectedHere;
    const std::vector<int> notShared1 = {4, 15, 38, 54, 203, 207, 213, 216, 217, 240, 243, 245, 247};
    for (int m = 3; m <= 297; ++m)
        if (std::find(notShared1.begin(), notShared1.end(), m) == notShared1.end()) expectedWorld.push_back(m);
    const std::vector<std::pair<int, int>> notShared2 = {
        {1, 3},     {5, 7},     {18, 18},   {41, 41},   {49, 49},   {51, 52},   {60, 60},   {85, 85},   {88, 88},
        {95, 95},   {106, 106}, {110, 110}, {134, 135}, {138, 138}, {158, 158}, {164, 164}, {167, 167}, {169, 169},
        {173, 174}, {179, 182}, {186, 189}, {199, 200}, {202, 203}, {207, 215}, {222, 222}, {224, 225}, {247, 248},
        {252, 252}, {256, 260}, {263, 263}, {266, 268}, {270, 272}, {276, 280}, {286, 287}, {296, 296}, {298, 298},
        {301, 307}, {309, 309}, {311, 314}, {317, 386}, {388, 388}, {390, 408}, {446, 449}, {459, 459}, {464, 497}};
    for (int n = 1; n <= 497; ++n)
        if (std::none_of(notShared2.begin(), notShared2.end(), [&](auto r) { return n >= r.first && n <= r.second; }))
            expectedHere.push_back(n);
    EXPECT_EQ(sharedHere, expectedHere);
    EXPECT_EQ(sharedWorld, expectedWorld);
    const std::map<std::string, int> expectedAreas = {
        {"start_pocket", 6}, {"mailbox_corner", 14}, {"shed", 22},       {"sheep_pen", 25},
        {"orchard", 34},     {"sheep_fold", 8},      {"middle_thicket", 29}, {"playground", 45},
        {"forest", 51},      {"open_land", 60},      {"outer_edge", 68}, {"beyond", 135}};
    const std::map<std::string, int> expectedShared = {
        {"mailbox_corner", 3}, {"shed", 17},      {"sheep_pen", 12},  {"orchard", 34}, {"sheep_fold", 1},
        {"middle_thicket", 28}, {"playground", 37}, {"forest", 24},   {"open_land", 40}, {"beyond", 86}};
    EXPECT_EQ(areas, expectedAreas);
    EXPECT_EQ(sharedAreas, expectedShared);
    for (int n = 1; n <= kPlacements2; ++n) {
        const bool inStartPocket = std::strcmp(kLayout2[n - 1].area, "start_pocket") == 0;
        if (inStartPocket) EXPECT_EQ(kLayout2[n - 1].object, OBJ_obj_bush) << n;
        EXPECT_EQ(kLayout2[n - 1].object == OBJ_obj_wereld_rand, (n >= 335 && n <= 384) || (n >= 391 && n <= 408))
            << n;
    }
    const struct {
        int n;
        double x, y;
        int object;
    } given[] = {{1, 199, -879, OBJ_man},         {2, 69, -942, OBJ_buurman},        {175, 1113, 1790, OBJ_obj_tree},
                 {317, 364, 325, OBJ_obj_waypoint}, {333, 512, 495, OBJ_obj_waypoint}, {334, 1276, 6, OBJ_obj_waypoint},
                 {385, 1109, 1743, OBJ_obj_zaag},  {386, 286, 1035, OBJ_camera_angle_point},
                 {389, 1123, 1590, OBJ_camera_arena_line}, {390, 1536, 1637, OBJ_camera_arena_line},
                 {463, -397, 2313, OBJ_obj_skelter}, {464, -241, 2139, OBJ_camera_arena},
                 {486, 3057, -158, OBJ_camera_intro_point}, {487, 380, 302, OBJ_camera_arena_line_2},
                 {488, 1116, 2, OBJ_camera_arena_line_2}, {497, -113, -975, OBJ_obj_zand_patch}};
    for (const auto& g : given) {
        const Row& r = kLayout2[g.n - 1];
        EXPECT_TRUE(r.x == g.x && r.y == g.y && r.object == g.object) << "placement " << g.n;
    }
    EXPECT_STREQ(kLayout2[174].tag, "zaag_boom");
}

// --- Start-up ------------------------------------------------------------------------------------

TEST_F(World, CreateGivesTheSharedStateItsStartValues)
{
    EXPECT_EQ(GameCode_GetBuiltin(world, BVAR_room_width).Real(), 1);
    EXPECT_EQ(GameCode_GetBuiltin(world, BVAR_room_height).Real(), 1);
    const std::pair<GameVariable, double> values[] = {
        {VAR_should_cull, 0},        {VAR_dont_clear, 1},         {VAR_culling_enabled, 1},
        {VAR_no_cull_frames, 30},    {VAR_cull_timer, 0},         {VAR_culled_obj_count, 0},
        {VAR_cull_start_index, 0},   {VAR_uncull_start_index, 0}, {VAR_shadow_balls, 0},
        {VAR_shadow_lines, 0},       {VAR_shadow_surface, -4},    {VAR_world_surface, -4},
        {VAR_world_width, 4000},     {VAR_world_height, 4000},    {VAR_music_on, 1},
        {VAR_normal_music, -4},      {VAR_forest_music, -4},      {VAR_orchard_music, -4},
        {VAR_normal_music_vol, 0},   {VAR_target_orchard_music_vol, 0}, {VAR_mission_count, 3},
        {VAR_active_mission, -4},    {VAR_cur_mission_completed, 0}, {VAR_mission_complete_timer, 0},
        {VAR_grass_count, 0},        {VAR_spawn_rad, 1200},       {VAR_regen_dist, 1800},
        {VAR_appel_spawn_timer, 0},  {VAR_skelter_completed, 0},  {VAR_house_completed, 0},
    };
    for (const auto& [variable, value] : values)
        EXPECT_EQ(Of(world, variable), value) << g_GameVariableRecords[variable].name;
    EXPECT_EQ(Of(world, VAR_culled_obj, 0), GAME_NOONE);
    EXPECT_EQ(Of(world, VAR_missions, 0), 93);
    EXPECT_EQ(Of(world, VAR_missions, 1), 90);
    EXPECT_EQ(Of(world, VAR_missions, 2), 96);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(Of(world, VAR_mission_completed_arr, k), 0);
    const double dir = Of(world, VAR_wind_dir), rot = Of(world, VAR_wind_rot);
    EXPECT_TRUE(dir >= 0 && dir < 360 && rot >= 0 && rot < 360);
    EXPECT_EQ(GameCode_GetGlobal(VAR_appels).Real() >= 0, true);
    EXPECT_EQ(GameCode_GetGlobal(VAR_treasure_maps_spawned).Real(), 0);
    EXPECT_EQ(GameCode_GetGlobal(VAR_player_trees_made).Real(), 0);
    EXPECT_EQ(Count(OBJ_obj_windstreakspawner), 1);
    EXPECT_EQ(Count(OBJ_obj_blaadjes), 1);
    EXPECT_EQ(Count(OBJ_editor), 1);
    EXPECT_EQ(Count(OBJ_world), 1);
    EXPECT_EQ(GameCode_Get(world, VAR_camera).Int32(), roomCamera->id);
    EXPECT_EQ(roomCamera->objectIndex, OBJ_o_camera);
}

// Every placement passes through create_obj: the editor's records equal the
// table, each tag maps to its placement's instance, which carries the tag.
TEST_F(World, TheLayoutIsRecordedWithTheEditorAndTagged)
{
    ASSERT_EQ(Of(editor, VAR_created_obj_count), kPlacements);
    const GValue levelObj = GameCode_Get(world, VAR_level_obj);
    EXPECT_EQ(GameCode_Call(caller, caller, BFN_ds_map_size, levelObj).Real(), 7);
    double previous = 0;
    for (int i = 0; i < kPlacements; ++i) {
        SCOPED_TRACE("placement " + std::to_string(i + 1));
        const GValue inst = GameCode_Get(editor, VAR_created_obj, i);
        CInstance* instance = Instance_FindById(inst.Int32());
        ASSERT_NE(instance, nullptr);
        EXPECT_GT(inst.Real(), previous) << "ids rise with the placement number";
        previous = inst.Real();
        EXPECT_EQ(instance->objectIndex, kLayout[i].object);
        if (!PlacerMoves(kLayout[i].object)) {
            EXPECT_EQ(GameCode_GetBuiltin(instance, BVAR_x).Real(), kLayout[i].x);
            EXPECT_EQ(GameCode_GetBuiltin(instance, BVAR_y).Real(), kLayout[i].y);
        }
        const GValue record = GameCode_Get(editor, VAR_create_data, i);
        EXPECT_EQ(GameCode_Element(record, 0).Real(), kLayout[i].x);
        EXPECT_EQ(GameCode_Element(record, 1).Real(), kLayout[i].y);
        EXPECT_EQ(GameCode_Element(record, 2).Real(), kLayout[i].object);
        EXPECT_STREQ(GameCode_Element(record, 3).Text(), kLayout[i].tag);
        const GValue name = GameCode_Get(instance, VAR_level_obj_name);
        if (kLayout[i].tag[0]) {
            EXPECT_STREQ(name.Text(), kLayout[i].tag);
            EXPECT_EQ(GameCode_Call(caller, caller, BFN_ds_map_find_value, levelObj, kLayout[i].tag).Int32(),
                      instance->id);
        } else {
            EXPECT_FALSE(name.IsString());
        }
    }
}

TEST_F(World, InitNamesTheSignsGrowsTheTreesAndLodgesTheSaw)
{
    const GValue levelObj = GameCode_Get(world, VAR_level_obj);
    auto tagged = [&](const char* tag) {
        return Instance_FindById(GameCode_Call(caller, caller, BFN_ds_map_find_value, levelObj, tag).Int32());
    };
    const std::pair<const char*, const char*> signs[] = {{"sign_kart", "playground"}, {"sign_forest", "forest"},
                                                         {"sign_sheeppen", "sheep pen"}, {"sign_house", "shed"},
                                                         {"sign_orchard", "orchard"}};
    for (const auto& [tag, text] : signs) EXPECT_STREQ(GameCode_Get(tagged(tag), VAR_bord_tekst).Text(), text) << tag;
    EXPECT_EQ(Of(tagged("sign_orchard"), VAR_angle), -100);
    EXPECT_EQ(Of(tagged("schaap_achter_hek"), VAR_chase_if_hekjes_destroyed), 1);
    int trees = 0;
    for (int i = 0; i < kPlacements; ++i)
        if (kLayout[i].object == OBJ_obj_tree) {
            ++trees;
            EXPECT_EQ(Of(Instance_FindById(GameCode_Get(editor, VAR_created_obj, i).Int32()), VAR_grow_t), 1);
        }
    EXPECT_EQ(trees, 19);
    CInstance* saw = Find(OBJ_obj_zaag);
    ASSERT_NE(saw, nullptr);
    // The saw's other end, made by the capsule Create that the saw runs.
    CInstance* end = Instance_FindById(GameCode_Get(saw, VAR_ander).Int32());
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(Of(end, VAR_z), 150);
    EXPECT_EQ(GameCode_Get(saw, VAR_zaag_targ).Int32(), tagged("zaag_boom")->id);
    EXPECT_EQ(Of(saw, VAR_z), 150);
}

// create_obj's own edge cases: a duplicate tag maps to the later instance, an
// empty tag registers nothing, every call is recorded.
TEST_F(World, CreateObjRecordsEveryCallAndMapsADuplicateTagToTheLaterInstance)
{
    const GValue a = Run(vls_Script_create_obj, 5000, 0, int(OBJ_obj_zand_patch), "dup");
    const GValue b = Run(vls_Script_create_obj, 0, 1, int(OBJ_obj_zand_patch), "dup");
    const GValue c = Run(vls_Script_create_obj, 0.5, 0, int(OBJ_obj_zand_patch), "");
    EXPECT_EQ(Of(editor, VAR_created_obj_count), kPlacements + 3);
    EXPECT_EQ(GameCode_Get(editor, VAR_created_obj, kPlacements + 2).Int32(), c.Int32());
    const GValue levelObj = GameCode_Get(world, VAR_level_obj);
    EXPECT_EQ(GameCode_Call(caller, caller, BFN_ds_map_find_value, levelObj, "dup").Int32(), b.Int32());
    EXPECT_EQ(GameCode_Call(caller, caller, BFN_ds_map_size, levelObj).Real(), 8);
    EXPECT_STREQ(GameCode_GetOn(a, VAR_level_obj_name).Text(), "dup");
    EXPECT_STREQ(GameCode_GetOn(b, VAR_level_obj_name).Text(), "dup");
    EXPECT_FALSE(GameCode_GetOn(c, VAR_level_obj_name).IsString());
    EXPECT_EQ(GameCode_GetBuiltinOn(c, BVAR_x).Real(), 0.5);
}

// The seed is x + y * 5000 as passed: the generator state right after the
// instance is created (seen by a probe object's creation) repeats per seed.
TEST_F(World, CreateObjSeedsTheGeneratorFromThePosition)
{
    auto drawAfterSeed = [&](double seed) {
        GameCode_Call(caller, caller, BFN_random_set_seed, seed);
        return GameCode_Call(caller, caller, BFN_random, 1).Real();
    };
    // (5000, 0) and (0, 1) share seed 5000; (0.5, 0) and (0, 0) seed 0; a sum of -1 gives all ones.
    const struct {
        double x, y, seed;
    } cases[] = {{5000, 0, 5000}, {0, 1, 5000}, {0.5, 0, 0}, {0, 0, 0}, {-1, 0, -1}, {4999, -1, -1}};
    for (const auto& c : cases) {
        GameCode_Call(caller, caller, BFN_random_set_seed, c.x + c.y * 5000);
        const double seed = GameCode_Call(caller, caller, BFN_random_get_seed).Real();
        GameCode_Call(caller, caller, BFN_random_set_seed, c.seed);
        EXPECT_EQ(seed, GameCode_Call(caller, caller, BFN_random_get_seed).Real()) << c.x << "," << c.y;
        EXPECT_EQ(drawAfterSeed(c.x + c.y * 5000), drawAfterSeed(c.seed));
    }
    GameCode_Call(caller, caller, BFN_random_set_seed, -1);
    EXPECT_EQ(uint32_t(int64_t(GameCode_Call(caller, caller, BFN_random_get_seed).Real())), 0xFFFFFFFFu);
    // Through create_obj: a ball's Create draws its colour first from the seeded generator.
    auto colourAt = [&](double x, double y) {
        return GameCode_GetOn(Run(vls_Script_create_obj, x, y, int(OBJ_obj_ball), ""), VAR_color).Real();
    };
    auto colourOfSeed = [&](double seed) {
        GameCode_Call(caller, caller, BFN_random_set_seed, seed);
        return GameCode_Call(caller, caller, BFN_make_color_hsv, GameCode_Call(caller, caller, BFN_random, 255), 255,
                             255)
            .Real();
    };
    EXPECT_EQ(colourAt(5000, 0), colourAt(0, 1));
    EXPECT_EQ(colourAt(5000, 0), colourOfSeed(5000));
    EXPECT_EQ(colourAt(4999, -1), colourOfSeed(-1));
    EXPECT_NE(colourAt(5000, 0), colourAt(5001, 0)) << "another position, another seed";
}

// --- Culling -------------------------------------------------------------------------------------

class WorldCulling : public World {
protected:
    void SetUp() override
    {
        World::SetUp();
        // Only the test's own instances take part: the camera at (0, 0).
        GameCode_SetBuiltin(roomCamera, BVAR_x, GValue(0));
        GameCode_SetBuiltin(roomCamera, BVAR_y, GValue(0));
        for (GameWith with(caller, withOther, GAME_ALL); with.Next();)
            if (caller != world) GameCode_Set(caller, VAR_should_cull, GValue(0));
    }
    CInstance* Cullable(int object, double x, double y)
    {
        CInstance* i = Create(object, x, y);
        GameCode_Set(i, VAR_should_cull, GValue(1));
        GameCode_Set(i, VAR_camera, Id(roomCamera));
        return i;
    }
    void Manage() { RunOn(vls_Script_manage_culling, world); }
    bool Culled(CInstance* i) { return GameCode_True(Run(vls_Script_obj_is_culled, Id(i))); }
};

TEST_F(WorldCulling, ThirtyRunsOnlyCountDownThenFarInstancesAreCulledAndExactly1400IsKept)
{
    CInstance* far = Cullable(OBJ_obj_bush, 1400.5, 0);
    CInstance* edge = Cullable(OBJ_obj_bush, 1400, 0);
    CInstance* near = Cullable(OBJ_obj_bush, 100, 0);
    for (int k = 0; k < 30; ++k) {
        Manage();
        EXPECT_EQ(Of(world, VAR_no_cull_frames), 29 - k);
        EXPECT_EQ(Of(world, VAR_cull_start_index), 0);
        EXPECT_FALSE(Culled(far));
    }
    // The new instances stand at the front of the with-loop: positions 1 to 3.
    Manage();
    EXPECT_TRUE(Culled(far));
    EXPECT_FALSE(Culled(edge));
    EXPECT_FALSE(Culled(near));
    EXPECT_TRUE(far->deactivated);
    EXPECT_EQ(Of(world, VAR_culled_obj_count), 1);
    EXPECT_EQ(GameCode_Get(world, VAR_culled_obj, 0).Int32(), far->id);
    EXPECT_TRUE(GameCode_True(Run(vls_Script_instance_exists_real, Id(far))));
    EXPECT_FALSE(GameCode_True(GameCode_Call(caller, caller, BFN_instance_exists, Id(far))));
    EXPECT_FALSE(GameCode_True(Run(vls_Script_instance_exists_real, GValue(GAME_NOONE))));
    // The camera comes to exactly 1400 away: not brought back; nearer: brought back.
    GameCode_SetBuiltin(roomCamera, BVAR_x, GValue(0.0));
    GameCode_SetBuiltin(roomCamera, BVAR_x, GValue(0.5));
    GameCode_Set(world, VAR_uncull_start_index, GValue(0));
    Manage();
    EXPECT_TRUE(Culled(far));
    GameCode_SetBuiltin(roomCamera, BVAR_x, GValue(1));
    GameCode_Set(world, VAR_uncull_start_index, GValue(0));
    Manage();
    EXPECT_FALSE(Culled(far));
    EXPECT_FALSE(far->deactivated);
    EXPECT_EQ(Of(world, VAR_culled_obj_count), 0);
}

// The cull pass windows: starts 0, 100, 200, then back to 0 once past instance_count.
TEST_F(WorldCulling, ThePassWindowsAdvanceByAHundredAndWrap)
{
    GameCode_Set(world, VAR_no_cull_frames, GValue(0));
    const double count = GameCode_GetBuiltin(world, BVAR_instance_count).Real();
    ASSERT_GT(count, 300);
    std::vector<double> starts;
    double s = 0;
    for (int k = 0; k < int(count / 100) + 2; ++k) {
        Manage();
        starts.push_back(Of(world, VAR_cull_start_index));
        s = s + 100 >= count ? 0 : s + 100;
        EXPECT_EQ(starts.back(), s) << "run " << k;
    }
    EXPECT_EQ(Of(world, VAR_uncull_start_index), 0) << "an empty culled list keeps the uncull start at 0";
}

// A cull pass examines the with-loop positions start to start + 100 (epsilon comparisons), whatever
// comes before or after them.
TEST_F(WorldCulling, TheCullPassExaminesOnlyItsWindowOfPositions)
{
    const struct {
        double start;
        int first, last;
    } cases[] = {{0, 1, 100}, {100, 100, 200}, {99.5, 100, 199}, {150, 150, 250}, {-0.5, 1, 99}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        std::vector<CInstance*> far;
        for (int k = 0; k < 260; ++k) far.push_back(Cullable(OBJ_obj_bush, 3000, k));
        std::vector<CInstance*> positions{nullptr};
        for (GameWith with(caller, withOther, GAME_ALL); with.Next();) positions.push_back(caller);
        ASSERT_GT(positions.size(), 300u);
        GameCode_Set(world, VAR_no_cull_frames, GValue(0));
        GameCode_Set(world, VAR_cull_start_index, GValue(c.start));
        Manage();
        for (int p = 1; p < int(positions.size()); ++p) {
            const bool ours = std::find(far.begin(), far.end(), positions[p]) != far.end();
            if (ours) EXPECT_EQ(Culled(positions[p]), p >= c.first && p <= c.last) << "position " << p;
        }
        for (CInstance* i : far) GameCode_Call(caller, caller, BFN_instance_activate_object, Id(i));
        for (CInstance* i : far) GameCode_Call(caller, caller, BFN_instance_destroy, Id(i));
        GameCode_Call(caller, caller, BFN_ds_map_clear, GameCode_Get(world, VAR_cull_dict));
        GameCode_Set(world, VAR_culled_obj_count, GValue(0));
    }
}

// An uncull pass examines culled-list positions start to start + 100 while they are below the
// count read again after each uncull: each uncull moves the later entries down, so every second
// entry comes back.
TEST_F(WorldCulling, TheUncullPassExaminesOnlyItsWindowAndSkipsTheEntryMovedDown)
{
    const struct {
        double start;
        int culled;
        int first, last; // the entries brought back: first, first + 2, ... last
        double nextStart;
    } cases[] = {{0, 400, 0, 200, 100},   {100, 400, 100, 300, 200}, {99.5, 400, 100, 298, 199.5},
                 {100, 250, 100, 248, 0}, {-0.5, 400, 0, 198, 99.5}, {500, 400, -1, -1, 0}};
    GameCode_Set(world, VAR_no_cull_frames, GValue(0));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        GameCode_SetBuiltin(roomCamera, BVAR_x, GValue(0));
        std::vector<CInstance*> entries;
        for (int k = 0; k < c.culled; ++k) {
            entries.push_back(Cullable(OBJ_obj_bush, 3000, k));
            RunOn(vls_Script_cull_object, world, Id(entries.back()));
        }
        ASSERT_EQ(Of(world, VAR_culled_obj_count), c.culled);
        GameCode_SetBuiltin(roomCamera, BVAR_x, GValue(3000));
        GameCode_Set(world, VAR_cull_start_index, GValue(0));
        GameCode_Set(world, VAR_uncull_start_index, GValue(c.start));
        Manage();
        int back = 0;
        for (int k = 0; k < c.culled; ++k) {
            const bool expected = c.first >= 0 && k >= c.first && k <= c.last && (k - c.first) % 2 == 0;
            EXPECT_EQ(Culled(entries[k]), !expected) << "entry " << k;
            back += expected;
        }
        EXPECT_EQ(Of(world, VAR_culled_obj_count), c.culled - back);
        EXPECT_EQ(Of(world, VAR_uncull_start_index), c.nextStart);
        for (CInstance* i : entries) GameCode_Call(caller, caller, BFN_instance_activate_object, Id(i));
        for (CInstance* i : entries) GameCode_Call(caller, caller, BFN_instance_destroy, Id(i));
        GameCode_Call(caller, caller, BFN_ds_map_clear, GameCode_Get(world, VAR_cull_dict));
        GameCode_Set(world, VAR_culled_obj_count, GValue(0));
    }
}

// A culled static capsule and a cylinder leave their lists and come back at the end.
TEST_F(WorldCulling, BodiesLeaveTheirListsAndReturnAtTheEnd)
{
    GameCode_Set(world, VAR_no_cull_frames, GValue(0));
    CInstance* cylinder = Cullable(OBJ_obj_boulder, 3000, 0);
    const double before = Of(world, VAR_misc_collider_count);
    bool listed = false;
    for (int k = 0; k < int(before); ++k) listed |= GameCode_Get(world, VAR_misc_collider, k).Int32() == cylinder->id;
    RunOn(vls_Script_cull_object, world, Id(cylinder));
    EXPECT_TRUE(Culled(cylinder));
    EXPECT_EQ(Of(world, VAR_misc_collider_count), listed ? before - 1 : before);
    GameCode_SetBuiltin(roomCamera, BVAR_x, GValue(3000));
    GameCode_Set(world, VAR_uncull_start_index, GValue(0));
    Manage();
    EXPECT_FALSE(Culled(cylinder));
    const int n = int(Of(world, VAR_misc_collider_count));
    ASSERT_GT(n, 0);
    EXPECT_EQ(GameCode_Get(world, VAR_misc_collider, n - 1).Int32(), cylinder->id);
}

// The world, the editor and the camera are never culled however far away.
TEST_F(WorldCulling, TheWorldTheEditorAndTheCameraStay)
{
    GameCode_Set(world, VAR_no_cull_frames, GValue(0));
    GameCode_SetBuiltin(roomCamera, BVAR_x, GValue(100000));
    for (int k = 0; k < 12; ++k) Manage();
    EXPECT_FALSE(world->deactivated);
    EXPECT_FALSE(editor->deactivated);
    EXPECT_FALSE(roomCamera->deactivated);
}

// --- Chains --------------------------------------------------------------------------------------

// A relink pass over wall pieces equals an independent nearest-eligible computation.
TEST_F(World, SetHekNextLinksTheNearestEligiblePieceStrictlyWithinReach)
{
    const double xs[] = {0, 100, 150, 400, 519.5, 639};
    std::vector<CInstance*> pieces;
    for (double x : xs) pieces.push_back(Create(OBJ_obj_boomstronk_next, x, 5000));
    for (CInstance* p : pieces) {
        GameCode_Set(p, VAR_next, GValue(GAME_NOONE));
        GameCode_Set(p, VAR_prev, GValue(GAME_NOONE));
        GameCode_Set(p, VAR_length, GValue(-1));
    }
    // The pieces in the with-loop's order, in which each links and is a candidate.
    std::vector<int> order;
    for (GameWith with(caller, withOther, OBJ_obj_boomstronk_next); with.Next();)
        for (int k = 0; k < int(pieces.size()); ++k)
            if (pieces[k] == caller) order.push_back(k);
    ASSERT_EQ(order.size(), pieces.size());
    std::map<int, int> expectNext;
    for (int k : order) {
        double reach = 120;
        int best = GAME_NOONE;
        for (int m : order) {
            if (m == k || expectNext.count(m) && expectNext[m] == k) continue;
            const double d = std::fabs(xs[m] - xs[k]);
            if (d < reach - 1e-10) reach = d, best = m;
        }
        expectNext[k] = best;
    }
    for (GameWith with(caller, withOther, OBJ_obj_boomstronk_next); with.Next();)
        if (GameCode_GetBuiltin(caller, BVAR_y).Real() == 5000)
            GameCode_CallScript(vls_Script_set_hek_next, caller, caller, int(OBJ_obj_boomstronk_next), 120);
    for (int k = 0; k < int(pieces.size()); ++k) {
        const int next = GameCode_Get(pieces[k], VAR_next).Int32();
        if (expectNext[k] == GAME_NOONE) {
            EXPECT_EQ(next, GAME_NOONE) << k;
            EXPECT_EQ(Of(pieces[k], VAR_length), -1) << "keeps its length";
        } else {
            EXPECT_EQ(next, pieces[expectNext[k]]->id) << k;
            EXPECT_NEAR(Of(pieces[k], VAR_length), std::fabs(xs[expectNext[k]] - xs[k]), 1e-4);
        }
    }
    // 639 - 519.5 and 519.5 - 400 (119.5) link; 0 - 100 - 150 link; 150 - 400 (250) does not.
    int linked = 0;
    for (CInstance* p : pieces) linked += GameCode_Get(p, VAR_next).Int32() != GAME_NOONE;
    EXPECT_EQ(linked, 4);
}

// After the start the world's alarms link the edges as the given coordinates
// say: Alarm 2 the middle pieces among themselves within 250, Alarm 1 every
// outer piece and its middle children within 300, each piece in the alarm's
// with-loop order taking the nearest piece that does not link back to it.
// The chain the relink should give, computed apart from the game: in the with's
// order each piece takes the nearest piece strictly within reach that does not
// already point back at it (single-precision distances, as the game measures).
std::map<int, int> NearestChain(const std::vector<int>& order, const std::map<int, std::pair<double, double>>& at,
                                double maxReach)
{
    std::map<int, int> next;
    for (int k : order) next[k] = GAME_NOONE;
    for (int k : order) {
        double reach = maxReach;
        for (int m : order) {
            if (m == k || next[m] == k) continue;
            const float dx = float(at.at(m).first - at.at(k).first), dy = float(at.at(m).second - at.at(k).second);
            const double d = std::sqrt(dx * dx + dy * dy);
            if (d < reach) reach = d, next[k] = m;
        }
    }
    return next;
}

// Instance id -> the layout's coordinates of every outer and middle edge piece.
std::map<int, std::pair<double, double>> EdgePieces(CInstance* editor)
{
    std::map<int, std::pair<double, double>> at;
    for (int i = 0; i < kPlacements; ++i)
        if (kLayout[i].object == OBJ_obj_wereld_rand || kLayout[i].object == OBJ_obj_midden_rand)
            at[GameCode_Get(editor, VAR_created_obj, i).Int32()] = {kLayout[i].x, kLayout[i].y};
    return at;
}

TEST_F(World, TheEdgeAlarmsLinkThePiecesAsTheGivenCoordinatesSay)
{
    const std::map<int, std::pair<double, double>> at = EdgePieces(editor);
    ASSERT_EQ(at.size(), 94u);
    const struct {
        CompiledFunction alarm;
        int object;
        double reach;
        size_t pieces;
    } cases[] = {{vls_Object_world_Alarm_2, OBJ_obj_midden_rand, 250, 18},
                 {vls_Object_world_Alarm_1, OBJ_obj_wereld_rand, 300, 94}};
    for (const auto& c : cases) {
        SCOPED_TRACE("object " + std::to_string(c.object));
        for (const auto& entry : at) GameCode_SetOn(GValue(double(entry.first)), VAR_next, GValue(GAME_NOONE));
        std::vector<int> order;
        for (GameWith with(caller, withOther, c.object); with.Next();) order.push_back(caller->id);
        ASSERT_EQ(order.size(), c.pieces);
        const std::map<int, int> next = NearestChain(order, at, c.reach);
        RunOn(c.alarm, world);
        int linked = 0;
        for (int k : order) {
            EXPECT_EQ(GameCode_GetOn(GValue(double(k)), VAR_next).Int32(), next.at(k)) << "piece " << k;
            linked += next.at(k) != GAME_NOONE;
        }
        EXPECT_GT(linked, int(c.pieces) * 3 / 4) << "the pieces form a chain";
    }
}

// Destroying a middle edge piece clears the links of every middle piece and
// arms the world's alarm 2; the engine's next alarm count-down relinks the
// pieces that are left, as the layout's coordinates say, none naming the
// destroyed piece.
TEST_F(World, ADestroyedEdgePieceIsRelinkedAtTheWorldsNextAlarmCountDown)
{
    GameCode_Set(world, VAR_culling_enabled, GValue(0));
    const std::map<int, std::pair<double, double>> at = EdgePieces(editor);
    std::vector<int> order;
    for (GameWith with(caller, withOther, OBJ_obj_midden_rand); with.Next();) order.push_back(caller->id);
    ASSERT_EQ(order.size(), 18u);
    const int victim = order[order.size() / 2];
    ASSERT_NE(NearestChain(order, at, 250).at(victim), GAME_NOONE) << "the destroyed piece was in the chain";

    GameCode_Call(Instance_FindById(victim), world, BFN_instance_destroy);
    order.erase(std::find(order.begin(), order.end(), victim));
    for (int k : order) EXPECT_EQ(GameCode_GetOn(GValue(double(k)), VAR_next).Int32(), GAME_NOONE) << "piece " << k;
    EXPECT_EQ(GameCode_GetBuiltin(world, BVAR_alarm, 2).Real(), 1);

    harness.RunFrames(1);
    ASSERT_TRUE(errors.empty()) << errors.front();
    const std::map<int, int> next = NearestChain(order, at, 250);
    int linked = 0;
    for (int k : order) {
        EXPECT_EQ(GameCode_GetOn(GValue(double(k)), VAR_next).Int32(), next.at(k)) << "piece " << k;
        linked += next.at(k) != GAME_NOONE;
    }
    EXPECT_GT(linked, 12) << "the pieces form a chain again";
}

// --- Step ----------------------------------------------------------------------------------------

TEST_F(World, TheStepMixesTheMusicByTheCamerasArena)
{
    CInstance* forest = Create(OBJ_camera_arena_line, 0, 0);
    CInstance* orchard = Create(OBJ_obj_orchard_arena, 0, 0);
    CInstance* other2 = Create(OBJ_camera_arena_line_2, 0, 0);
    GameCode_Set(orchard, VAR_orchard, GValue(1));
    const struct {
        CInstance* arena;
        double menu, normal, forestVol, orchardVol;
    } cases[] = {{nullptr, 0, 0, 0, 0},      {forest, 0, 0, 0.05, 0}, {orchard, 0, 0, 0, 0.05},
                 {other2, 0, 0.05, 0, 0}, {forest, 1, 0, 0, 0}};
    for (const auto& c : cases) {
        GameCode_Set(roomCamera, VAR_current_arena, c.arena ? Id(c.arena) : GValue(GAME_NOONE));
        GameCode_Set(roomCamera, VAR_menu, GValue(c.menu));
        GameCode_Set(world, VAR_normal_music_vol, GValue(0.04));
        RunOn(vls_Object_world_Step_0, world);
        EXPECT_EQ(Of(world, VAR_target_normal_music_vol), c.normal);
        EXPECT_EQ(Of(world, VAR_target_forest_music_vol), c.forestVol);
        EXPECT_EQ(Of(world, VAR_target_orchard_music_vol), c.orchardVol);
        EXPECT_DOUBLE_EQ(Of(world, VAR_normal_music_vol), 0.04 + (c.normal - 0.04) * 0.025);
    }
    GameCode_Set(orchard, VAR_orchard, GValue(0));
    GameCode_Set(roomCamera, VAR_current_arena, Id(orchard));
    GameCode_Set(roomCamera, VAR_menu, GValue(0));
    RunOn(vls_Object_world_Step_0, world);
    EXPECT_EQ(Of(world, VAR_target_normal_music_vol), 0.05);
}

TEST_F(World, TheEndStepTurnsTheWindAndAlternatesTheCounter)
{
    const struct {
        double rot, dir, wx, wy;
    } cases[] = {{-0.5, 0, 0.010, 0}, {89.5, 0, 0.008, 0}, {179.5, 90, 0, -0.006}};
    GameCode_Set(world, VAR_culling_enabled, GValue(0));
    double timer = Of(world, VAR_cull_timer);
    for (const auto& c : cases) {
        GameCode_Set(world, VAR_wind_rot, GValue(c.rot));
        GameCode_Set(world, VAR_wind_dir, GValue(c.dir));
        RunOn(vls_Object_world_Step_2, world);
        EXPECT_EQ(Of(world, VAR_wind_rot), c.rot + 0.5);
        EXPECT_NEAR(Of(world, VAR_wind_x), c.wx, 1e-7);
        EXPECT_NEAR(Of(world, VAR_wind_y), c.wy, 1e-7);
        timer = std::fmod(timer + 1, 2);
        EXPECT_EQ(Of(world, VAR_cull_timer), timer);
        EXPECT_EQ(Of(world, VAR_no_cull_frames), 30) << "culling off: the manager does not run";
    }
}

// --- Sounds, leaves, texts, utilities ------------------------------------------------------------

TEST_F(World, SoundWorldFadesWithTheSquareRootOfTheDistance)
{
    GameCode_SetBuiltin(camera, BVAR_x, GValue(0));
    GameCode_SetBuiltin(camera, BVAR_y, GValue(0));
    FindCamera();
    const struct {
        double x, zoom;
        bool plays;
    } cases[] = {{250, 1, true}, {1000, 1, false}, {1500, 1, false}, {250, 2, true}, {0, 1, true}};
    for (const auto& c : cases) {
        GameCode_Set(camera, VAR_zoom, GValue(c.zoom));
        const GValue r = Run(vls_Script_sound_world, c.x, 0, 0, int(SND_snd_ambience), 1, 0.8);
        if (c.plays) {
            EXPECT_NE(r.Real(), 0) << c.x << ": the play's result (no audio device here: -1)";
        } else {
            EXPECT_EQ(r.Real(), 0) << c.x;
        }
    }
}

TEST_F(World, AddBladWritesTheRingAndWraps)
{
    CInstance* crown = Create(OBJ_obj_moveable, 0, 0);
    GameCode_Set(crown, VAR_blaadjes, GValue(0));
    GameCode_Set(crown, VAR_blaadjes_ind, GValue(0));
    GameCode_Set(crown, VAR_max_blaadjes, GValue(3));
    const struct {
        int slot, blaadjes, ind;
    } expected[] = {{0, 1, 1}, {1, 2, 2}, {2, 3, 0}, {0, 3, 1}};
    for (int k = 0; k < 4; ++k) {
        RunOn(vls_Script_add_blad, crown, 10 + k, 20, 30, 255);
        EXPECT_EQ(Of(crown, VAR_xx, expected[k].slot), 10 + k);
        EXPECT_EQ(Of(crown, VAR_blaadjes), expected[k].blaadjes);
        EXPECT_EQ(Of(crown, VAR_blaadjes_ind), expected[k].ind);
        const double zs = Of(crown, VAR_zs, expected[k].slot);
        EXPECT_TRUE(zs >= -4 && zs <= -2);
        EXPECT_EQ(Of(crown, VAR_hs, expected[k].slot), 0);
        EXPECT_EQ(Of(crown, VAR_wobble, expected[k].slot), 5);
    }
}

TEST_F(World, StringRpadPadsAndCuts)
{
    const struct {
        const char *str, *pad;
        double length;
        const char* out;
    } cases[] = {{"a", "xy", 5, "axyxy"}, {"a", "xy", 6, "axyxyx"}, {"abcde", "xy", 3, "abc"},
                 {"abc", "x", 3, "abc"},  {"ab", "", 4, "ab"}};
    for (const auto& c : cases) EXPECT_STREQ(Run(vls_Script_string_rpad, c.str, c.length, c.pad).Text(), c.out) << c.str;
}

TEST_F(World, WaypointPositionBlendsTheWaypointsWithin900)
{
    Create(OBJ_obj_waypoint, 450, 10000);
    Create(OBJ_obj_waypoint, 900, 10000 + 900);
    Run(vls_Script_waypoint_position, 0, 10000);
    EXPECT_DOUBLE_EQ(Of(caller, VAR_result_x), 450);
    EXPECT_DOUBLE_EQ(Of(caller, VAR_result_y), 10000);
    EXPECT_DOUBLE_EQ(Of(caller, VAR_count), 0.75);
    Run(vls_Script_waypoint_position, -5000, -5000);
    EXPECT_EQ(Of(caller, VAR_count), 0);
    EXPECT_EQ(Of(caller, VAR_result_x), 0);
    EXPECT_EQ(Run(vls_Script_start_level).Real(), 0);
}

// An object's Create event runs its parent's first, built or not yet built:
// the placed stick holds the movable item's variables, the watering can
// (whose parent, the shovel, is a capsule) the capsule's other end.
TEST_F(World, PlacedObjectsStartWithTheirParentsVariables)
{
    CInstance* stick = Find(OBJ_obj_stok);
    ASSERT_NE(stick, nullptr);
    EXPECT_EQ(Of(stick, VAR_will_be_brought), 0);
    EXPECT_EQ(Of(stick, VAR_should_cull), 1);
    CInstance* can = Find(OBJ_obj_gieter);
    ASSERT_NE(can, nullptr);
    CInstance* end = Instance_FindById(GameCode_Get(can, VAR_ander).Int32());
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(GameCode_Get(end, VAR_bring_parent).Int32(), can->id);
    EXPECT_EQ(Of(can, VAR_is_capsule), 1);
}

// The game as the runner starts it: the room's start places the whole layout
// (every object counted as the table says; each capsule adds its other end,
// each tree its crown and handle, each decorative tree its crown, each trunk
// line its far end), and a thousand frames run without a runtime error,
// culling far objects but never the characters.
TEST_F(World, TheRealBootPlacesTheLayoutAndRunsAThousandFrames)
{
    GameCode_Call(caller, caller, BFN_instance_destroy); // the test's own moveable
    caller = world;
    std::map<int, int> expected = {{OBJ_world, 1}, {OBJ_editor, 1}, {OBJ_o_camera, 1}, {OBJ_intro, 1},
                                   {OBJ_obj_windstreakspawner, 1}, {OBJ_obj_blaadjes, 1}};
    for (const Row& r : kLayout) {
        ++expected[r.object];
        if (GameCode_True(GameCode_Call(world, world, BFN_object_is_ancestor, r.object, OBJ_obj_capsule)))
            ++expected[OBJ_obj_moveable];
        // A character makes two hands, two feet and its talk box; a sheep its four feet.
        if (r.object == OBJ_man || r.object == OBJ_buurman) {
            expected[OBJ_man_hand_voet] += 4;
            ++expected[OBJ_talkie];
        }
        if (r.object == OBJ_obj_schaap) expected[OBJ_obj_schaap_voet] += 4;
        // Each placer of the shed makes one beam with its other end.
        if (r.object == OBJ_obj_gat_balk || r.object == OBJ_obj_gat_balk_kort || r.object == OBJ_obj_dwars_balk ||
            r.object == OBJ_obj_balk_kort) {
            ++expected[OBJ_obj_balk];
            ++expected[OBJ_obj_moveable];
        }
        // A rope makes its two end items, a stick spawner its stick.
        if (r.object == OBJ_obj_rope) expected[OBJ_obj_moveable] += 2;
        if (r.object == OBJ_obj_stok_spawner) ++expected[OBJ_obj_stok];
        // A tree makes its crown and its trunk handle, a decorative tree its crown, a trunk line its far end.
        if (r.object == OBJ_obj_tree) {
            ++expected[OBJ_obj_tree_top];
            ++expected[OBJ_obj_moveable];
        }
        if (r.object == OBJ_obj_tree_fake) ++expected[OBJ_obj_tree_top_fake];
        if (r.object == OBJ_obj_boomstronk) ++expected[OBJ_obj_boomstronk_next];
        // The go-kart makes its four wheels; the buried-tyre marker, the tree-tyre spawner and the balloon a tyre each.
        if (r.object == OBJ_obj_skelter) expected[OBJ_obj_skelter_wiel] += 4;
        if (r.object == OBJ_obj_autoband_in || r.object == OBJ_obj_autoband_boom || r.object == OBJ_obj_ballon)
            ++expected[OBJ_obj_autoband];
    }
    auto exactCounts = [&]() {
        std::map<int, int> found;
        const int n = int(GameCode_Call(world, world, BFN_instance_number, GAME_ALL).Real());
        for (int k = 0; k < n; ++k)
            ++found[Instance_FindById(GameCode_Call(world, world, BFN_instance_find, GAME_ALL, k).Int32())->objectIndex];
        return found;
    };
    EXPECT_EQ(exactCounts(), expected);
    EXPECT_EQ(Of(editor, VAR_created_obj_count), kPlacements);
    harness.RunFrames(1000);
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_GT(Of(world, VAR_culled_obj_count), 0);
    EXPECT_EQ(Count(OBJ_man), 1);
    EXPECT_EQ(Count(OBJ_buurman), 1);
    EXPECT_EQ(Of(editor, VAR_created_obj_count), kPlacements);
    EXPECT_EQ(Count(OBJ_obj_waypoint), 0) << "nothing runs the second list";
}

// The layout's rope lies between a sheep and a post: its first step ties its
// start to the sheep's head and its end to the post, a tethered sheep.
TEST_F(World, TheLayoutsRopeTethersASheepToAPost)
{
    GameCode_Set(world, VAR_culling_enabled, GValue(0));
    harness.RunFrames(1);
    ASSERT_TRUE(errors.empty()) << errors.front();
    CInstance* rope = Find(OBJ_obj_rope);
    ASSERT_NE(rope, nullptr);
    auto nearest = [&](double x, double y, int object) {
        return Instance_FindById(GameCode_Call(caller, caller, BFN_instance_nearest, x, y, object).Int32());
    };
    CInstance* sheep = nearest(-160, 320, OBJ_obj_schaap);
    ASSERT_NE(sheep, nullptr);
    EXPECT_EQ(Of(rope, VAR_init), 1);
    EXPECT_EQ(Of(rope, VAR_start_attached_to), Of(sheep, VAR_hoofd));
    // Two posts stand within 200 of the end item, at (-127, 230) and (-142, 279): the
    // first one the engine's with visits takes the end.
    CInstance* end = Instance_FindById(GameCode_Get(rope, VAR_end_move).Int32());
    ASSERT_NE(end, nullptr);
    CInstance* self = caller;
    CInstance* other = caller;
    int first = GAME_NOONE;
    for (GameWith with(self, other, OBJ_obj_paaltje); with.Next() && first == GAME_NOONE;) {
        const double dx = GameCode_GetBuiltin(self, BVAR_x).Real() - GameCode_GetBuiltin(end, BVAR_x).Real();
        const double dy = GameCode_GetBuiltin(self, BVAR_y).Real() - GameCode_GetBuiltin(end, BVAR_y).Real();
        if (dx * dx + dy * dy < 200.0 * 200.0) first = self->id;
    }
    EXPECT_EQ(Of(rope, VAR_end_attached_to), first);
    CInstance* post = Instance_FindById(first);
    ASSERT_NE(post, nullptr);
    EXPECT_EQ(post, nearest(-142, 279, OBJ_obj_paaltje)) << "the later placed post";
}

// script163 places its 497 rows through create_obj, in list order; the tag of
// placement 175 maps to its tree, its waypoints name themselves "node"; arguments change nothing and the result is 0.
TEST_F(World, Script163PlacesTheSecondListInOrder)
{
    const int before = int(Of(editor, VAR_created_obj_count));
    const GValue levelObj = GameCode_Get(world, VAR_level_obj);
    const double keys = GameCode_Call(world, world, BFN_ds_map_size, levelObj).Real();
    const GValue r = RunOn(vls_Script_script163, world, 7, "ignored");
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(r.Real(), 0);
    ASSERT_EQ(Of(editor, VAR_created_obj_count), before + kPlacements2);
    for (int i = 0; i < kPlacements2; ++i) {
        CInstance* inst = Instance_FindById(GameCode_Get(editor, VAR_created_obj, before + i).Int32());
        ASSERT_NE(inst, nullptr) << i + 1;
        EXPECT_EQ(inst->objectIndex, kLayout2[i].object) << i + 1;
        if (!PlacerMoves(kLayout2[i].object)) {
            EXPECT_EQ(GameCode_GetBuiltin(inst, BVAR_x).Real(), kLayout2[i].x) << i + 1;
            EXPECT_EQ(GameCode_GetBuiltin(inst, BVAR_y).Real(), kLayout2[i].y) << i + 1;
        }
        // Tagged: the tree of placement 175 and every waypoint ("node", from its own Create).
        EXPECT_EQ(GameCode_Get(inst, VAR_level_obj_name).IsString(), i == 174 || kLayout2[i].object == OBJ_obj_waypoint)
            << i + 1;
    }
    EXPECT_EQ(GameCode_Call(world, world, BFN_ds_map_size, levelObj).Real(), keys) << "zaag_boom was there";
    EXPECT_EQ(GameCode_Call(world, world, BFN_ds_map_find_value, levelObj, "zaag_boom").Int32(),
              GameCode_Get(editor, VAR_created_obj, before + 174).Int32());
    EXPECT_EQ(Count(OBJ_obj_waypoint), 18);
}

// --- Clearing, game end, restart -----------------------------------------------------------------

TEST_F(World, ClearObjectsKeepsTheWorldTheEditorAndTheCamera)
{
    GameCode_Set(world, VAR_no_cull_frames, GValue(0));
    GameCode_SetBuiltin(roomCamera, BVAR_x, GValue(0));
    GameCode_SetBuiltin(roomCamera, BVAR_y, GValue(0));
    CInstance* far = Create(OBJ_obj_bush, 5000, 0);
    GameCode_Set(far, VAR_should_cull, GValue(1));
    GameCode_Set(far, VAR_camera, Id(roomCamera));
    RunOn(vls_Script_cull_object, world, Id(far));
    GameCode_Set(roomCamera, VAR_dont_clear, GValue(1)); // as the camera's Create sets it
    CInstance* man = Create(OBJ_obj_zand_patch, 10, 10);
    RunOn(vls_Script_clear_objects, world);
    auto exists = [&](CInstance* i) { return GameCode_True(GameCode_Call(world, world, BFN_instance_exists, Id(i))); };
    EXPECT_TRUE(exists(world));
    EXPECT_TRUE(exists(editor));
    EXPECT_TRUE(exists(roomCamera));
    EXPECT_FALSE(exists(man));
    EXPECT_EQ(Count(OBJ_obj_bush), 0);
    for (const GameVariable count : {VAR_ball_count, VAR_capsule_count, VAR_static_ball_count,
                                     VAR_static_capsule_count, VAR_misc_collider_count})
        EXPECT_EQ(Of(world, count), 0);
    EXPECT_EQ(Of(world, VAR_ball_obj, 0), GAME_NOONE);
    EXPECT_EQ(GameCode_Call(world, world, BFN_ds_map_size, GameCode_Get(world, VAR_level_obj)).Real(), 0);
    EXPECT_TRUE(far->deactivated) << "a culled instance survives the clearing";
    EXPECT_EQ(Of(world, VAR_culled_obj_count), 1);
    EXPECT_STREQ(GameCode_Get(editor, VAR_level_script).Text(), "");
}

// The toy car's items: a marked item and a marked capsule count, the capsule's
// marked other end, an item marked 0.5 and a culled marked item do not.
TEST_F(World, ObjectsInCarTakesTheMarkedItemsButNotACapsulesEndOrACulledItem)
{
    auto items = [&]() {
        const GValue a = Run(vls_Script_objects_in_car);
        std::vector<int> ids;
        const int n = int(GameCode_Call(caller, caller, BFN_array_length_1d, a).Real());
        for (int k = 0; k < n; ++k) ids.push_back(GameCode_Element(a, k).Int32());
        return ids;
    };
    EXPECT_TRUE(items().empty()) << "nothing is marked after the start";
    CInstance* item = Create(OBJ_obj_stok, 100, 100);
    CInstance* half = Create(OBJ_obj_stok, 120, 100);
    CInstance* capsule = Create(OBJ_obj_balk, 140, 100);
    CInstance* end = Instance_FindById(GameCode_Get(capsule, VAR_ander).Int32());
    CInstance* far = Create(OBJ_obj_stok, 9000, 100);
    ASSERT_NE(end, nullptr);
    for (CInstance* i : {item, capsule, end, far}) GameCode_Set(i, VAR_will_be_brought, GValue(1.7));
    GameCode_Set(half, VAR_will_be_brought, GValue(0.5));
    GameCode_Set(world, VAR_no_cull_frames, GValue(0));
    RunOn(vls_Script_cull_object, world, Id(far));
    ASSERT_TRUE(far->deactivated);
    std::vector<int> found = items();
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<int>{item->id, capsule->id}));
}

// Game end destroys the world's two maps; a second release finds nothing more.
TEST_F(World, GameEndReleasesTheMapsOnce)
{
    const GValue levelObj = GameCode_Get(world, VAR_level_obj), cullDict = GameCode_Get(world, VAR_cull_dict);
    auto exists = [&](const GValue& map) {
        return GameCode_True(GameCode_Call(world, world, BFN_ds_exists, map, 1));
    };
    ASSERT_TRUE(exists(levelObj));
    RunOn(vls_Object_world_Other_3, world);
    EXPECT_FALSE(exists(levelObj));
    EXPECT_FALSE(exists(cullDict));
    RunOn(vls_Object_world_Other_3, world);
    EXPECT_TRUE(errors.empty());
}

// R with the editor off does nothing; with it on the game restarts, twice,
// and every count is that of the first boot: no persistent object doubles.
TEST_F(World, TheRestartKeyRebuildsTheSameWorld)
{
    auto counts = [&]() {
        std::vector<int> out;
        for (int object = 0; object <= OBJ_camera_arena_playground; ++object) out.push_back(Count(object));
        return out;
    };
    // The test's own moveable is not part of the game.
    GameCode_Call(caller, caller, BFN_instance_destroy);
    harness.RunFrames(1);
    const std::vector<int> first = counts();
    ASSERT_EQ(first[OBJ_world], 1);
    ASSERT_EQ(first[OBJ_editor], 1);
    // The persistent objects of the layout, which a restart must not carry over.
    ASSERT_EQ(first[OBJ_obj_schaap], 3);
    ASSERT_EQ(first[OBJ_obj_rope], 1);
    const GValue levelObj = GameCode_Get(world, VAR_level_obj);
    RunOn(vls_Object_world_KeyPress_82, world);
    EXPECT_TRUE(GameCode_True(GameCode_Call(world, world, BFN_ds_exists, levelObj, 1))) << "editor off: no release";
    for (int restart = 0; restart < 2; ++restart) {
        SCOPED_TRACE("restart " + std::to_string(restart + 1));
        world = Find(OBJ_world);
        GameCode_Set(Find(OBJ_editor), VAR_is_active, GValue(1));
        RunOn(vls_Object_world_KeyPress_82, world);
        // The restart's frame places the layout; the posts' first step, in the
        // next, offers the fence options between them (at the first boot the
        // layout was placed before the counted frame).
        harness.RunFrames(2);
        ASSERT_TRUE(errors.empty()) << errors.front();
        caller = Find(OBJ_world);
        EXPECT_NE(caller, world) << "a new world";
        EXPECT_EQ(counts(), first);
        EXPECT_EQ(Of(Find(OBJ_editor), VAR_created_obj_count), kPlacements);
    }
}

} // namespace
