// The world object through the game's own container: its start-up and layout,
// object creation, culling, edge chains, the step's music, wind and counter,
// sounds by distance, falling leaves, texts and the small utilities, clearing,
// game end and the editor's restart.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Files/Code/Code_ErrorReport.h"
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

// --- What the world's description gives of the layout ---------------------------------------------

// A placement given with its number.
struct GivenRow {
    int n;
    double x, y;
    int object;
    const char* tag;
};
// The seven tagged placements and the placements given in full, with their numbers.
const GivenRow kGivenRows[] = {
    {1, 328, -1113, OBJ_man, ""},
    {2, 333, -1094, OBJ_buurman, ""},
    {155, 1113, 1790, OBJ_obj_tree, "zaag_boom"},
    {192, 894, 1815, OBJ_obj_navigationpole, ""},
    {238, -290, 1059, OBJ_obj_navigationpole, ""},
    {243, 310, 1126, OBJ_camera_angle_point, ""},
    {244, -476, 2010, OBJ_obj_autoband_in, ""},
    {245, -304, 2335, OBJ_obj_autoband, ""},
    {246, 1123, 1590, OBJ_camera_arena_line, ""},
    {247, 1521, 1671, OBJ_camera_arena_line, ""},
    {276, -691, 340, OBJ_obj_balk, ""},
    {281, -569, 627, OBJ_obj_schep, ""},
    {286, 234, 127, OBJ_obj_fundering, ""},
    {287, 290, 3, OBJ_obj_gat, ""},
    {288, 113, 67, OBJ_obj_gat, ""},
    {289, 174, 256, OBJ_obj_gat, ""},
    {290, 288, 8, OBJ_obj_gat_balk, ""},
    {291, 113, 40, OBJ_obj_gat_balk_kort, ""},
    {292, 229, 23, OBJ_obj_dwars_balk, ""},
    {293, 206, 223, OBJ_obj_balk_kort, ""},
    {294, -501, 2285, OBJ_obj_ballon, ""},
    {295, 117, 2258, OBJ_obj_tree, ""},
    {296, 123, 2197, OBJ_obj_autoband_boom, ""},
    {297, -397, 2313, OBJ_obj_skelter, ""},
    {298, -241, 2139, OBJ_camera_arena_playground, ""},
    {300, 2146, -205, OBJ_camera_intro_point, ""},
    {301, 483, 223, OBJ_camera_arena_line_2, ""},
    {302, 1083, 49, OBJ_camera_arena_line_2, ""},
    {359, 358, -1064, OBJ_obj_intro_arena, ""},
    {370, -659, 441, OBJ_obj_apple, ""},
    {371, -365, 455, OBJ_obj_gieter, ""},
    {372, 936, -108, OBJ_obj_schaar, ""},
    {381, -89, 950, OBJ_obj_schaap, "schaap_achter_hek"},
    {384, 650, -336, OBJ_obj_press_z_area, ""},
    {385, 1086, 1704, OBJ_obj_zaag, ""},
    {386, -357, 1900, OBJ_obj_bord, "sign_kart"},
    {393, 99, 356, OBJ_obj_bord, "sign_house"},
    {398, 1354, -226, OBJ_obj_golfplaat, ""},
    {426, 466, -300, OBJ_obj_brievenbus, ""},
    {427, 496, -243, OBJ_obj_letter, ""},
    {428, 1914, 808, OBJ_camera_einde_point, ""},
    {450, 1691, 1691, OBJ_obj_einde_arena, ""},
    {470, 1155, 1487, OBJ_obj_bord, "sign_forest"},
    {480, 597, -180, OBJ_obj_brievenbus_area, ""},
    {481, 477, -307, OBJ_obj_brievenbus_area, ""},
    {482, 1233, -12, OBJ_obj_schaap, ""},
    {483, -160, 320, OBJ_obj_schaap, ""},
    {484, -111, 335, OBJ_obj_rope, ""},
    {580, -142, 279, OBJ_obj_paaltje, ""},
    {581, 793, -36, OBJ_obj_bord, "sign_sheeppen"},
    {582, 158, 601, OBJ_obj_golfplaat, ""},
    {589, -441, 522, OBJ_obj_bord, "sign_orchard"},
    {594, 846, -21, OBJ_obj_stok_spawner, ""},
    {595, 959, 177, OBJ_obj_stok_spawner, ""},
    {605, -855, 543, OBJ_obj_orchard_arena, ""},
};
struct Point {
    double x, y;
};
// The outer edge, placements 485 to 560, and the middle edge, 561 to 578.
const Point kOuterEdge[] = {
    {855, -934},   {951, -798},   {930, -610},  {838, -302},  {965, -266},  {1080, -366}, {1298, -338}, {1431, -259},
    {1553, -127},  {1567, 74},    {1479, 223},  {1333, 311},  {1117, 278},  {939, 348},   {812, 518},   {817, 679},
    {912, 867},    {1003, 1078},  {1173, 1237}, {1370, 1205}, {1489, 1293}, {1418, 1408}, {1384, 1613}, {1492, 1635},
    {1556, 1496},  {1740, 1467},  {1870, 1596}, {1826, 1850}, {1677, 1889}, {1546, 1815}, {1427, 1839}, {1385, 1973},
    {1138, 1914},  {984, 1964},   {703, 1859},  {423, 1964},  {344, 2230},  {224, 2354},  {27, 2363},   {-116, 2434},
    {-176, 2539},  {-382, 2569},  {-578, 2483}, {-730, 2277}, {-727, 2000}, {-593, 1885}, {-425, 1786}, {-383, 1562},
    {-433, 1415},  {-401, 1282},  {-578, 1057}, {-753, 992},  {-846, 815},  {-887, 569},  {-832, 301},  {-722, 275},
    {-481, 182},   {-416, 53},    {-193, -8},   {67, -18},    {263, -71},   {395, -172},  {439, -387},  {581, -440},
    {822, -462},   {955, -693},   {687, -576},  {538, -726},  {476, -853},  {454, -952},  {316, -993},  {82, -1108},
    {684, -1035},  {564, -1116},  {423, -1142}, {274, -1301}};
const Point kMiddleEdge[] = {{-204, 1139}, {-10, 1055}, {78, 883},   {137, 742},   {320, 730},   {549, 783},
                             {723, 923},   {796, 1133}, {844, 1313}, {762, 1467},  {723, 1618},  {573, 1700},
                             {390, 1788},  {259, 1774}, {115, 1645}, {-63, 1632},  {-166, 1469}, {-215, 1334}};
// The decorative trees in the order the layout places them, and the trunk lines.
const Point kDecorativeTrees[] = {{-33, -158}, {233, -210},  {714, -1179}, {530, -492},  {1018, 688}, {964, 853},
                                  {1606, 210}, {1643, -89},  {-647, 1157}, {-466, 1344}, {1335, 1265}, {1459, 1126},
                                  {1415, 1517}, {638, 1980}, {831, 1987},  {-583, 1738}, {72, 2488},  {370, 2289}};
const Point kTrunkLines[] = {{-121, 128}, {682, -672}, {-50, 813}, {1282, 1837}};

// The land's outer edge line: the pieces round the land from placement 488 to 548, the
// passage's western side and the start pocket's sides (551 to 556, 560 to 557, 485, 486,
// 550, 487) back to 549, where the passage opens.
std::vector<Point> LandLine()
{
    std::vector<int> order;
    for (int n = 488; n <= 548; ++n) order.push_back(n);
    for (int n : {551, 552, 553, 554, 555, 556, 560, 559, 558, 557, 485, 486, 550, 487, 549}) order.push_back(n);
    std::vector<Point> line;
    for (int n : order) line.push_back(kOuterEdge[n - 485]);
    return line;
}
const std::vector<Point> kLand = LandLine();
const std::vector<Point> kMiddleRing(std::begin(kMiddleEdge), std::end(kMiddleEdge));

bool Inside(const std::vector<Point>& ring, double x, double y)
{
    bool hit = false;
    for (size_t k = 0, j = ring.size() - 1; k < ring.size(); j = k++)
        if ((ring[k].y > y) != (ring[j].y > y) &&
            x < ring[k].x + (y - ring[k].y) * (ring[j].x - ring[k].x) / (ring[j].y - ring[k].y))
            hit = !hit;
    return hit;
}
double SegmentDistance(Point p, Point a, Point b)
{
    const double dx = b.x - a.x, dy = b.y - a.y, length = dx * dx + dy * dy;
    const double t = length == 0 ? 0 : std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length, 0.0, 1.0);
    return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}
// Where a placement of the area may stand: inside the land, the thicket's inside the middle
// ring and the others' outside it; beyond the outer edge outside the land.
bool OnItsSide(const char* area, double x, double y)
{
    if (!std::strcmp(area, "outer_edge") || !std::strcmp(area, "middle_edge")) return true;
    if (!std::strcmp(area, "beyond")) return !Inside(kLand, x, y);
    return Inside(kLand, x, y) && Inside(kMiddleRing, x, y) == !std::strcmp(area, "middle_thicket");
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

// Each row of the table keeps the stated counts: its bounds, the objects and
// the areas, what stands in each area, the tags, the runs of the two edges,
// the rows outside the room's square and with a negative coordinate; walls and
// iron fences chain. A failing row names itself.
TEST(WorldLayout, EveryRowKeepsTheStatedCounts)
{
    ASSERT_EQ(kPlacements, 614);
    std::map<std::pair<double, double>, int> positions;
    std::map<int, int> perObject;
    std::map<std::string, int> perArea;
    std::map<std::string, std::map<int, int>> inArea;
    int tagged = 0, outsideRoom = 0, negative = 0, eastOf1977 = 0;
    double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
    for (int n = 1; n <= kPlacements; ++n) {
        const Row& r = kLayout[n - 1];
        SCOPED_TRACE("placement " + std::to_string(n) + " (" + r.area + ")");
        x0 = std::min(x0, r.x), x1 = std::max(x1, r.x), y0 = std::min(y0, r.y), y1 = std::max(y1, r.y);
        EXPECT_EQ(r.x, std::floor(r.x));
        EXPECT_EQ(r.y, std::floor(r.y));
        EXPECT_TRUE(positions.emplace(std::make_pair(r.x, r.y), n).second) << "shares its position";
        ++perObject[r.object];
        ++perArea[r.area];
        ++inArea[r.area][r.object];
        if (r.tag[0]) ++tagged;
        outsideRoom += r.x < 0 || r.x > 1500 || r.y < 0 || r.y > 1500;
        negative += r.x < 0 || r.y < 0;
        eastOf1977 += r.x > 1977;
        EXPECT_EQ(r.object == OBJ_obj_wereld_rand, n >= 485 && n <= 560);
        EXPECT_EQ(r.object == OBJ_obj_midden_rand, n >= 561 && n <= 578);
    }
    EXPECT_EQ(x0, -944);
    EXPECT_EQ(x1, 2206);
    EXPECT_EQ(y0, -1335);
    EXPECT_EQ(y1, 2602);
    EXPECT_EQ(tagged, 7);
    EXPECT_EQ(outsideRoom, 480) << "placements outside the room's 0-1500 square";
    EXPECT_EQ(negative, 330) << "placements with a negative coordinate";
    // Beyond x 1977 the intro's camera point and three really big bushes at x 2139 to 2206.
    EXPECT_EQ(eastOf1977, 4);
    std::vector<double> eastBushes;
    for (const Row& r : kLayout)
        if (r.object == OBJ_obj_really_big_bush && r.x > 1977) eastBushes.push_back(r.x);
    std::sort(eastBushes.begin(), eastBushes.end());
    ASSERT_EQ(eastBushes.size(), 3u);
    EXPECT_EQ(eastBushes.front(), 2139);
    EXPECT_EQ(eastBushes.back(), 2206);
    const std::map<int, int> expected = {
        {OBJ_obj_letter, 1},           {OBJ_obj_schaap, 3},          {OBJ_camera_angle_point, 1},
        {OBJ_camera_intro_point, 1},   {OBJ_camera_einde_point, 1},  {OBJ_camera_arena_line, 2},
        {OBJ_obj_intro_arena, 1},      {OBJ_obj_einde_arena, 1},     {OBJ_obj_brievenbus_area, 2},
        {OBJ_camera_arena_line_2, 2},  {OBJ_obj_press_z_area, 1},    {OBJ_man, 1},
        {OBJ_buurman, 1},              {OBJ_obj_zaag, 1},            {OBJ_obj_schep, 1},
        {OBJ_obj_gieter, 1},           {OBJ_obj_schaar, 1},          {OBJ_obj_bush, 99},
        {OBJ_obj_big_bush, 143},       {OBJ_obj_really_big_bush, 24}, {OBJ_obj_mushroom, 21},
        {OBJ_obj_tree, 19},            {OBJ_obj_tree_fake, 18},      {OBJ_obj_paaltje, 37},
        {OBJ_obj_gat, 3},              {OBJ_tree_stump, 8},          {OBJ_obj_boulder, 5},
        {OBJ_obj_navigationpole, 2},   {OBJ_obj_rope, 1},            {OBJ_obj_balk, 1},
        {OBJ_obj_stok, 15},            {OBJ_obj_apple, 1},           {OBJ_obj_brievenbus, 1},
        {OBJ_obj_golfplaat, 2},        {OBJ_obj_boomstronk, 4},      {OBJ_obj_gras_drawer, 12},
        {OBJ_obj_gras_klein, 13},      {OBJ_obj_muur, 24},           {OBJ_obj_ijzeren_hek, 5},
        {OBJ_obj_bord, 5},             {OBJ_obj_zand_patch, 21},     {OBJ_obj_fundering, 1},
        {OBJ_obj_skelter, 1},          {OBJ_obj_autoband_in, 1},     {OBJ_obj_stok_spawner, 2},
        {OBJ_obj_autoband, 1},         {OBJ_obj_wereld_rand, 76},    {OBJ_obj_midden_rand, 18},
        {OBJ_obj_gat_balk, 1},         {OBJ_obj_gat_balk_kort, 1},   {OBJ_obj_dwars_balk, 1},
        {OBJ_obj_balk_kort, 1},        {OBJ_obj_autoband_boom, 1},   {OBJ_obj_ballon, 1},
        {OBJ_obj_orchard_arena, 1},    {OBJ_camera_arena_playground, 1},
    };
    EXPECT_EQ(perObject, expected);
    const std::map<std::string, int> areas = {
        {"start_pocket", 23}, {"mailbox_corner", 22}, {"shed", 19},           {"sheep_pen", 33},
        {"orchard", 40},      {"sheep_fold", 12},     {"middle_thicket", 30}, {"playground", 44},
        {"forest", 66},       {"open_land", 69},      {"outer_edge", 76},     {"middle_edge", 18},
        {"beyond", 162},
    };
    EXPECT_EQ(perArea, areas);
    // What stands in each area.
    const std::map<std::string, std::map<int, int>> composition = {
        {"start_pocket", {{OBJ_man, 1}, {OBJ_buurman, 1}, {OBJ_obj_intro_arena, 1}, {OBJ_obj_bush, 9},
                          {OBJ_obj_gras_klein, 3}, {OBJ_obj_mushroom, 2}, {OBJ_obj_tree, 2}, {OBJ_obj_zand_patch, 2},
                          {OBJ_tree_stump, 1}, {OBJ_obj_boomstronk, 1}}},
        {"mailbox_corner", {{OBJ_obj_brievenbus, 1}, {OBJ_obj_letter, 1}, {OBJ_obj_brievenbus_area, 2},
                            {OBJ_obj_press_z_area, 1}, {OBJ_obj_muur, 5}, {OBJ_obj_paaltje, 2}, {OBJ_obj_stok, 1},
                            {OBJ_obj_bush, 5}, {OBJ_obj_mushroom, 2}, {OBJ_obj_gras_klein, 1},
                            {OBJ_obj_zand_patch, 1}}},
        {"shed", {{OBJ_obj_muur, 4}, {OBJ_obj_fundering, 1}, {OBJ_obj_gat, 3}, {OBJ_obj_gat_balk, 1},
                  {OBJ_obj_gat_balk_kort, 1}, {OBJ_obj_dwars_balk, 1}, {OBJ_obj_balk_kort, 1}, {OBJ_obj_bord, 1},
                  {OBJ_obj_bush, 3}, {OBJ_obj_tree, 1}, {OBJ_obj_mushroom, 1}, {OBJ_obj_gras_drawer, 1}}},
        {"sheep_pen", {{OBJ_obj_schaap, 1}, {OBJ_obj_paaltje, 7}, {OBJ_obj_stok, 3}, {OBJ_obj_stok_spawner, 2},
                       {OBJ_obj_schaar, 1}, {OBJ_obj_golfplaat, 1}, {OBJ_camera_arena_line_2, 1}, {OBJ_obj_bord, 1},
                       {OBJ_obj_bush, 11}, {OBJ_tree_stump, 2}, {OBJ_obj_tree, 1}, {OBJ_obj_gras_drawer, 1},
                       {OBJ_obj_zand_patch, 1}}},
        {"orchard", {{OBJ_obj_orchard_arena, 1}, {OBJ_obj_ijzeren_hek, 4}, {OBJ_obj_paaltje, 9}, {OBJ_obj_stok, 6},
                     {OBJ_obj_balk, 1}, {OBJ_obj_apple, 1}, {OBJ_obj_schep, 1}, {OBJ_obj_gieter, 1},
                     {OBJ_obj_boulder, 1}, {OBJ_obj_bord, 1}, {OBJ_obj_bush, 6}, {OBJ_obj_mushroom, 3},
                     {OBJ_obj_zand_patch, 2}, {OBJ_obj_tree, 1}, {OBJ_obj_gras_drawer, 1}, {OBJ_obj_gras_klein, 1}}},
        {"sheep_fold", {{OBJ_obj_schaap, 1}, {OBJ_obj_paaltje, 3}, {OBJ_obj_muur, 2}, {OBJ_obj_boomstronk, 1},
                        {OBJ_obj_stok, 2}, {OBJ_obj_bush, 2}, {OBJ_obj_zand_patch, 1}}},
        {"middle_thicket", {{OBJ_camera_angle_point, 1}, {OBJ_obj_big_bush, 23}, {OBJ_obj_really_big_bush, 5},
                            {OBJ_obj_bush, 1}}},
        {"playground", {{OBJ_obj_skelter, 1}, {OBJ_obj_ballon, 1}, {OBJ_obj_autoband, 1}, {OBJ_obj_autoband_in, 1},
                        {OBJ_obj_autoband_boom, 1}, {OBJ_camera_arena_playground, 1}, {OBJ_obj_muur, 7},
                        {OBJ_obj_paaltje, 7}, {OBJ_obj_bord, 1}, {OBJ_obj_bush, 10}, {OBJ_obj_zand_patch, 5},
                        {OBJ_obj_tree, 4}, {OBJ_obj_gras_drawer, 2}, {OBJ_tree_stump, 1}, {OBJ_obj_boulder, 1}}},
        {"forest", {{OBJ_obj_tree, 6}, {OBJ_obj_zaag, 1}, {OBJ_camera_arena_line, 2}, {OBJ_obj_einde_arena, 1},
                    {OBJ_obj_muur, 5}, {OBJ_obj_paaltje, 5}, {OBJ_obj_stok, 3}, {OBJ_obj_bush, 22},
                    {OBJ_obj_mushroom, 7}, {OBJ_obj_gras_klein, 3}, {OBJ_obj_gras_drawer, 2}, {OBJ_obj_zand_patch, 2},
                    {OBJ_tree_stump, 2}, {OBJ_obj_tree_fake, 1}, {OBJ_obj_boulder, 1}, {OBJ_obj_navigationpole, 1},
                    {OBJ_obj_boomstronk, 1}, {OBJ_obj_bord, 1}}},
        {"open_land", {{OBJ_obj_schaap, 1}, {OBJ_obj_rope, 1}, {OBJ_obj_golfplaat, 1}, {OBJ_obj_navigationpole, 1},
                       {OBJ_camera_arena_line_2, 1}, {OBJ_obj_bush, 28}, {OBJ_obj_zand_patch, 7},
                       {OBJ_obj_mushroom, 6}, {OBJ_obj_gras_drawer, 5}, {OBJ_obj_gras_klein, 5}, {OBJ_obj_paaltje, 4},
                       {OBJ_obj_tree, 3}, {OBJ_tree_stump, 2}, {OBJ_obj_boulder, 2}, {OBJ_obj_boomstronk, 1},
                       {OBJ_obj_muur, 1}}},
        {"outer_edge", {{OBJ_obj_wereld_rand, 76}}},
        {"middle_edge", {{OBJ_obj_midden_rand, 18}}},
        {"beyond", {{OBJ_obj_big_bush, 120}, {OBJ_obj_really_big_bush, 19}, {OBJ_obj_tree_fake, 17},
                    {OBJ_obj_bush, 2}, {OBJ_obj_tree, 1}, {OBJ_obj_ijzeren_hek, 1}, {OBJ_camera_intro_point, 1},
                    {OBJ_camera_einde_point, 1}}},
    };
    for (const auto& [area, objects] : composition) EXPECT_EQ(inArea[area], objects) << area;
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
}

// The rows that the description gives keep their numbers, places, objects
// and tags (all 149: the characters, the tagged placements, the placements
// given in full and both edges); the decorative trees stand at their given
// points in their given order and the trunk lines at theirs; the edges'
// neighbours stand as far apart as stated.
TEST(WorldLayout, TheGivenRowsAndPlacesAreKept)
{
    int given = 0;
    for (const GivenRow& g : kGivenRows) {
        const Row& r = kLayout[g.n - 1];
        EXPECT_TRUE(r.x == g.x && r.y == g.y && r.object == g.object && !std::strcmp(r.tag, g.tag))
            << "placement " << g.n << " is (" << r.x << ", " << r.y << ", " << r.object << ", \"" << r.tag << "\")";
        ++given;
    }
    for (int n = 485; n <= 578; ++n, ++given) {
        const Point p = n <= 560 ? kOuterEdge[n - 485] : kMiddleEdge[n - 561];
        EXPECT_TRUE(kLayout[n - 1].x == p.x && kLayout[n - 1].y == p.y) << "edge piece " << n;
    }
    EXPECT_EQ(given, 149);
    std::vector<std::pair<double, double>> trees;
    for (const Row& r : kLayout)
        if (r.object == OBJ_obj_tree_fake) trees.emplace_back(r.x, r.y);
    ASSERT_EQ(trees.size(), std::size(kDecorativeTrees));
    for (size_t k = 0; k < trees.size(); ++k)
        EXPECT_TRUE(trees[k].first == kDecorativeTrees[k].x && trees[k].second == kDecorativeTrees[k].y)
            << "decorative tree " << k << " stands at (" << trees[k].first << ", " << trees[k].second << ")";
    for (const Point& p : kTrunkLines)
        EXPECT_TRUE(std::any_of(std::begin(kLayout), std::end(kLayout), [&](const Row& r) {
            return r.object == OBJ_obj_boomstronk && r.x == p.x && r.y == p.y;
        })) << "no trunk line at (" << p.x << ", " << p.y << ")";
    for (int n = 485; n < 560; ++n) {
        const double d = std::hypot(kOuterEdge[n + 1 - 485].x - kOuterEdge[n - 485].x,
                                    kOuterEdge[n + 1 - 485].y - kOuterEdge[n - 485].y);
        if (n == 556) EXPECT_EQ(std::lround(d), 606);
        else EXPECT_TRUE(d >= 100.5 && d < 321.5) << n << " to " << n + 1 << ": " << d;
    }
    for (int k = 0; k < 18; ++k) {
        const Point a = kMiddleEdge[k], b = kMiddleEdge[(k + 1) % 18];
        const double d = std::hypot(b.x - a.x, b.y - a.y);
        if (k == 17) EXPECT_EQ(std::lround(d), 195);
        else EXPECT_TRUE(d >= 131.5 && d < 235.5) << 561 + k << " to " << 562 + k << ": " << d;
    }
}

// Every placement stands on its area's side of the edge lines: inside the
// land (the start pocket's, the passage's and the rest's outer edge line),
// the middle thicket's inside the middle ring and the other areas' outside
// it; beyond the outer edge outside the land. Each area's placements reach
// its stated extent. The second list's placements stand by the same areas.
TEST(WorldLayout, EveryAreaStandsOnItsSideOfTheEdgesAndReachesItsExtent)
{
    std::map<std::string, std::array<double, 4>> extent;
    for (int n = 1; n <= kPlacements; ++n) {
        const Row& r = kLayout[n - 1];
        EXPECT_TRUE(OnItsSide(r.area, r.x, r.y)) << "placement " << n << " (" << r.area << ") at (" << r.x << ", "
                                                 << r.y << ")";
        auto [it, added] = extent.try_emplace(r.area, std::array<double, 4>{r.x, r.x, r.y, r.y});
        auto& e = it->second;
        e = {std::min(e[0], r.x), std::max(e[1], r.x), std::min(e[2], r.y), std::max(e[3], r.y)};
    }
    for (int n = 1; n <= kPlacements2; ++n) {
        const Row& r = kLayout2[n - 1];
        if (std::strcmp(r.area, "outer_edge"))
            EXPECT_TRUE(OnItsSide(r.area, r.x, r.y)) << "second list's placement " << n << " (" << r.area << ") at ("
                                                     << r.x << ", " << r.y << ")";
    }
    const std::map<std::string, std::array<double, 4>> stated = {
        {"start_pocket", {287, 937, -1113, -651}}, {"mailbox_corner", {466, 817, -450, -91}},
        {"shed", {-35, 340, -85, 356}},            {"sheep_pen", {781, 1508, -295, 282}},
        {"orchard", {-855, -341, 131, 899}},       {"sheep_fold", {-250, -50, 813, 1046}},
        {"middle_thicket", {-132, 737, 828, 1688}}, {"playground", {-658, 268, 1703, 2507}},
        {"forest", {859, 1821, 1110, 1940}},       {"open_land", {-587, 1275, -309, 1922}},
        {"outer_edge", {-887, 1870, -1301, 2569}}, {"middle_edge", {-215, 844, 730, 1788}},
        {"beyond", {-944, 2206, -1335, 2602}}};
    for (const auto& [area, e] : stated) EXPECT_EQ(extent[area], e) << area << ": x0 x1 y0 y1";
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

// The cull map is looked up in place: for every key and every value of the
// world's `cull_dict` the answer, and the report of a map that does not
// exist, are what is_undefined of ds_map_find_value gives through the built-ins.
TEST_F(WorldCulling, TheCullMapIsReadAsTheMapBuiltInsReadIt)
{
    const GValue map = GameCode_Get(world, VAR_cull_dict);
    auto add = [&](const GValue& key, const GValue& value) {
        GameCode_Call(caller, caller, BFN_ds_map_add, map, key, value);
    };
    add(GValue(100001), GValue(1));
    add(GValue(7), GValue(0));
    add(GValue(8), GValue());
    add(GValue("9"), GValue(1));
    // Whether the last step reported that no map has the id (the report's
    // call stack differs between the two ways).
    auto reported = [] {
        const bool seen = g_RuntimeErrors.lastErrorText != nullptr &&
                          std::strstr(g_RuntimeErrors.lastErrorText->text, "Data structure with index does not exist.");
        g_RuntimeErrors.lastErrorText = RefString_Drop(g_RuntimeErrors.lastErrorText);
        return seen;
    };
    reported();
    const GValue keys[] = {GValue(100001), GValue(100001.0000000001), GValue(100002), GValue(7), GValue(8),
                           GValue(9),      GValue("9"),               GValue("7"),    GValue()};
    const GValue maps[] = {map, GValue(map.Real() + 0.25), GValue(99999), GValue(-1)};
    int reports = 0;
    for (const GValue& cullMap : maps) {
        GameCode_Set(world, VAR_cull_dict, cullMap);
        for (const GValue& key : keys) {
            SCOPED_TRACE(std::string(GameCode_Call(caller, caller, BFN_string, cullMap).Text()) + " " +
                         GameCode_Call(caller, caller, BFN_string, key).Text());
            const GValue found = GameCode_Call(caller, caller, BFN_ds_map_find_value, cullMap, key);
            const bool expected = !GameCode_True(GameCode_Call(caller, caller, BFN_is_undefined, found));
            const bool expectedReport = reported();
            EXPECT_EQ(GameCode_True(Run(vls_Script_obj_is_culled, key)), expected);
            EXPECT_EQ(reported(), expectedReport);
            reports += expectedReport;
        }
    }
    GameCode_Set(world, VAR_cull_dict, map);
    EXPECT_EQ(reports, 2 * int(std::size(keys))) << "the two cull maps that name no map are reported";
    EXPECT_TRUE(errors.empty());
}

// The game's own test whether an instance is live or culled answers in place
// what the instance_exists_real script answers, for live, culled, deactivated
// and destroyed instances, ids that name nothing and values that are no id,
// whatever the world's `cull_dict` holds; reports come only from the script.
TEST_F(WorldCulling, ExistsRealAnswersAsTheScriptForEveryInstanceAndCullMap)
{
    const GValue map = GameCode_Get(world, VAR_cull_dict);
    CInstance* live = Cullable(OBJ_obj_bush, 3000, 0);
    CInstance* culled = Cullable(OBJ_obj_bush, 3000, 10);
    CInstance* deactivated = Cullable(OBJ_obj_bush, 3000, 20);
    CInstance* destroyed = Cullable(OBJ_obj_bush, 3000, 30);
    const GValue destroyedId = Id(destroyed);
    RunOn(vls_Script_cull_object, world, Id(culled));
    GameCode_Call(caller, caller, BFN_instance_deactivate_object, Id(deactivated));
    GameCode_Call(caller, caller, BFN_instance_destroy, destroyedId);
    ASSERT_TRUE(culled->deactivated);
    ASSERT_TRUE(Culled(culled));
    auto reported = [] {
        const bool seen = g_RuntimeErrors.lastErrorText != nullptr;
        g_RuntimeErrors.lastErrorText = RefString_Drop(g_RuntimeErrors.lastErrorText);
        return seen;
    };
    reported();
    const GValue ids[] = {Id(live),  Id(culled),           Id(deactivated), destroyedId,         GValue(GAME_NOONE),
                          GValue(0), GValue(OBJ_obj_bush), GValue(-7.5),    GValue(std::nan("")), GValue("abc")};
    const GValue maps[] = {map, GValue(99999), GValue("x")};
    int inPlace = 0;
    for (const GValue& cullMap : maps) {
        GameCode_Set(world, VAR_cull_dict, cullMap);
        for (const GValue& id : ids) {
            SCOPED_TRACE(std::string(GameCode_Call(caller, caller, BFN_string, cullMap).Text()) + " " +
                         GameCode_Call(caller, caller, BFN_string, id).Text());
            const bool expected = GameCode_True(Run(vls_Script_instance_exists_real, id));
            const bool expectedReport = reported();
            bool exists = false;
            if (GameCulling_ExistsReal(caller, caller, id, &exists)) {
                ++inPlace;
                EXPECT_EQ(exists, expected);
                EXPECT_FALSE(expectedReport) << "answered in place where the script reports";
            }
            EXPECT_FALSE(reported());
            EXPECT_EQ(game::ExistsReal(caller, caller, id), expected);
            EXPECT_EQ(reported(), expectedReport);
        }
    }
    GameCode_Set(world, VAR_cull_dict, map);
    EXPECT_GE(inPlace, 8) << "the live and the culled are answered in place";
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

// The layout's solid props (trees, posts, stumps, boulders, poles, walls and
// fences) stand in the running world clear of the items the world hands the
// player: no prop within its radius plus the item's of the item's body (both
// ends of a capsule; the tyre a marker or the balloon holds, a spawner's
// stick). Each wall and fence segment between two of an area's pieces runs
// inside the land.
TEST_F(World, NoSolidPropStandsOnAGivenItem)
{
    GameCode_Set(world, VAR_culling_enabled, GValue(0));
    harness.RunFrames(2);
    ASSERT_TRUE(errors.empty()) << errors.front();
    auto placed = [&](int n) { return Instance_FindById(int32_t(Of(editor, VAR_created_obj, n - 1))); };
    auto at = [&](CInstance* i) {
        return Point{GameCode_GetBuiltin(i, BVAR_x).Real(), GameCode_GetBuiltin(i, BVAR_y).Real()};
    };
    auto nearest = [&](Point p, int object) {
        return Instance_FindById(GameCode_Call(caller, caller, BFN_instance_nearest, p.x, p.y, object).Int32());
    };
    struct Body {
        int n;
        Point a, b;
        double radius;
    };
    std::vector<Body> items;
    auto add = [&](int n, CInstance* i) {
        ASSERT_NE(i, nullptr) << n;
        Point a = at(i), b = a;
        const GValue ander = GameCode_Get(i, VAR_ander);
        if (GameCode_True(GameCode_Get(i, VAR_is_capsule)) && ander.Real() >= 100000)
            b = at(Instance_FindById(ander.Int32()));
        items.push_back({n, a, b, Of(i, VAR_radius)});
    };
    for (int n : {281, 371, 372, 385, 276, 370, 398, 582, 297, 245, 483, 427, 426, 294}) add(n, placed(n));
    for (int n : {244, 296, 294}) add(n, nearest(at(placed(n)), OBJ_obj_autoband));
    for (int n : {594, 595}) add(n, nearest(at(placed(n)), OBJ_obj_stok));
    std::set<int> given;
    for (const GivenRow& g : kGivenRows) given.insert(g.n);
    const std::set<int> props = {OBJ_obj_tree, OBJ_obj_paaltje, OBJ_tree_stump, OBJ_obj_boulder, OBJ_obj_navigationpole};
    const std::set<int> walls = {OBJ_obj_muur, OBJ_obj_ijzeren_hek};
    int checked = 0;
    for (int n = 1; n <= kPlacements; ++n) {
        const Row& r = kLayout[n - 1];
        if (given.count(n) || (!props.count(r.object) && !walls.count(r.object))) continue;
        CInstance* prop = placed(n);
        ASSERT_NE(prop, nullptr) << n;
        Point a = at(prop), b = a;
        const GValue next = walls.count(r.object) ? GameCode_Get(prop, VAR_next) : GValue(GAME_NOONE);
        CInstance* end = next.Real() >= 100000 ? Instance_FindById(next.Int32()) : nullptr;
        if (end) b = at(end);
        const double radius = Of(prop, VAR_radius);
        for (const Body& item : items) {
            // The nearest approach of the two segments, sampled along the prop's.
            double d = 1e9;
            for (int k = 0; k <= 20; ++k) {
                const Point p{a.x + (b.x - a.x) * k / 20, a.y + (b.y - a.y) * k / 20};
                d = std::min(d, SegmentDistance(p, item.a, item.b));
            }
            EXPECT_GE(d, radius + item.radius) << "placement " << n << " (object " << r.object << ", radius " << radius
                                               << ") over given placement " << item.n;
        }
        ++checked;
        // A wall's or fence's segment to another piece of the land runs inside the land.
        if (end && std::strcmp(r.area, "beyond") && Inside(kLand, b.x, b.y)) {
            for (int k = 0; k <= 20; ++k)
                EXPECT_TRUE(Inside(kLand, a.x + (b.x - a.x) * k / 20, a.y + (b.y - a.y) * k / 20))
                    << "the segment of placement " << n << " leaves the land";
        }
    }
    // The authored trees (19 less two given), posts (37 less one), stumps, boulders, walls and iron fences.
    EXPECT_EQ(checked, 17 + 36 + 8 + 5 + 24 + 5);
}

// The sheep fold pens its sheep: from the sheep's place no way leads farther
// than 600 that keeps clear of every wall, fence and trunk line (their radius
// plus the sheep's doubled radius, as the sheep collides with them) and of both
// edges (the doubled radius), as the running world links them. The fold's
// sticks lie between its posts and turn into fences four steps after the start;
// the sheep's survey on its sixth step finds them as its pen, so that it ignores
// apples until one of them is gone. A hole dug beside the middle post knocks
// the post down, its fences go with it, the fold opens and the sheep may follow
// apples.
TEST_F(World, TheSheepFoldPensItsSheepBehindFencesThatAHoleBesideAPostOpens)
{
    GameCode_Set(world, VAR_culling_enabled, GValue(0));
    harness.RunFrames(8);
    ASSERT_TRUE(errors.empty()) << errors.front();
    CInstance* sheep = Instance_FindById(
        GameCode_Call(caller, caller, BFN_ds_map_find_value, GameCode_Get(world, VAR_level_obj), "schaap_achter_hek").Int32());
    ASSERT_NE(sheep, nullptr);
    const double reach = 2 * Of(sheep, VAR_radius);
    const double cx = GameCode_GetBuiltin(sheep, BVAR_x).Real(), cy = GameCode_GetBuiltin(sheep, BVAR_y).Real();
    // The area the sheep can reach, in cells of 4 around it; 0 when a way leads out farther than 600.
    auto room = [&]() {
        struct Barrier {
            Point a, b;
            double radius;
        };
        std::vector<Barrier> barriers;
        CInstance* self = caller;
        CInstance* other = caller;
        for (int object : {int(OBJ_obj_hek), int(OBJ_obj_wereld_rand)})
            for (GameWith with(self, other, object); with.Next();) {
                const GValue next = GameCode_Get(self, VAR_next);
                CInstance* end = next.Real() >= 100000 ? Instance_FindById(next.Int32()) : nullptr;
                if (!end) continue;
                const double own = object == OBJ_obj_hek ? Of(self, VAR_radius) : 0;
                barriers.push_back({{GameCode_GetBuiltin(self, BVAR_x).Real(), GameCode_GetBuiltin(self, BVAR_y).Real()},
                                    {GameCode_GetBuiltin(end, BVAR_x).Real(), GameCode_GetBuiltin(end, BVAR_y).Real()},
                                    own + reach});
            }
        constexpr int kCells = 300;
        constexpr double kCell = 4;
        auto blocked = [&](int i, int j) {
            const Point p{cx + (i - kCells / 2) * kCell, cy + (j - kCells / 2) * kCell};
            return std::any_of(barriers.begin(), barriers.end(),
                               [&](const Barrier& b) { return SegmentDistance(p, b.a, b.b) < b.radius; });
        };
        EXPECT_FALSE(blocked(kCells / 2, kCells / 2)) << "the sheep stands in a wall";
        std::vector<char> seen(size_t(kCells) * kCells, 0);
        std::vector<std::pair<int, int>> todo = {{kCells / 2, kCells / 2}};
        seen[size_t(kCells / 2) * kCells + kCells / 2] = 1;
        double area = 0;
        while (!todo.empty()) {
            const auto [i, j] = todo.back();
            todo.pop_back();
            area += kCell * kCell;
            if (i == 0 || j == 0 || i == kCells - 1 || j == kCells - 1) return 0.0;
            for (const auto [di, dj] :
                 {std::make_pair(1, 0), std::make_pair(-1, 0), std::make_pair(0, 1), std::make_pair(0, -1)}) {
                const int a = i + di, b = j + dj;
                char& mark = seen[size_t(b) * kCells + a];
                if (!mark && !blocked(a, b)) {
                    mark = 1;
                    todo.emplace_back(a, b);
                }
            }
        }
        return area;
    };
    // Both sticks have become fences between the posts; the survey found them.
    CInstance* self = caller;
    CInstance* other = caller;
    std::vector<CInstance*> fences;
    for (GameWith with(self, other, OBJ_obj_hek); with.Next();)
        if (self->objectIndex == OBJ_obj_hek && GameCode_Get(self, VAR_next).Real() >= 100000 &&
            std::hypot(GameCode_GetBuiltin(self, BVAR_x).Real() - cx, GameCode_GetBuiltin(self, BVAR_y).Real() - cy) < 200)
            fences.push_back(self);
    EXPECT_EQ(fences.size(), 2u);
    ASSERT_EQ(Of(sheep, VAR_start_hekjes_count), 2);
    for (int k = 0; k < 2; ++k)
        EXPECT_NE(std::find_if(fences.begin(), fences.end(), [&](CInstance* f) { return f->id == Of(sheep, VAR_start_hekjes, k); }),
                  fences.end());
    // The fences the sheep recorded: while all stand it ignores apples.
    auto standing = [&]() {
        int n = 0;
        for (int k = 0; k < 2; ++k) n += Instance_FindById(int32_t(Of(sheep, VAR_start_hekjes, k))) != nullptr;
        return n;
    };
    EXPECT_EQ(standing(), 2);
    const double penned = room();
    EXPECT_GT(penned, 100.0 * 100.0) << "the fold leaves the sheep room to move";
    // The hole beside the middle post, 20 north of it: more than 30 from the two others.
    CInstance* middle = Instance_FindById(GameCode_Call(caller, caller, BFN_instance_nearest, -140, 855, OBJ_obj_paaltje).Int32());
    ASSERT_NE(middle, nullptr);
    ASSERT_NE(Create(OBJ_obj_gat, GameCode_GetBuiltin(middle, BVAR_x).Real(), GameCode_GetBuiltin(middle, BVAR_y).Real() - 20),
              nullptr);
    harness.RunFrames(2);
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(Count(OBJ_obj_paaltje), 36);
    EXPECT_EQ(room(), 0.0) << "the fold stays closed without its middle post";
    EXPECT_EQ(standing(), 0);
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
    // The first post within 200 of the end item that the engine's with visits takes
    // the end: the post placed with the rope, at (-142, 279).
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
    EXPECT_EQ(post, nearest(-142, 279, OBJ_obj_paaltje));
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
