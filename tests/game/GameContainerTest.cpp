// The game's own data container, walked with the dump tool, and the compiled
// function table that its code records point into.
#include "game/Game_Container.h"
#include "game/Game_Description.h"
#include "game/Game_Functions.h"
#include "support/Process.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace {

struct DumpedObject {
    std::string name;
    int parent = -1;
    int depth = 0;
    bool visible = true;
    bool persistent = false;
    std::vector<std::string> events; // the bound function names
};

struct Dump {
    std::vector<std::string> scripts;
    std::vector<DumpedObject> objects;
    std::vector<std::string> roomLines;
    std::string text;
};

const Dump& GameDump()
{
    static Dump dump = [] {
        Dump d;
        ProcessResult result = RunProcess(VL_DUMP_PATH, {VL_DUMP_PATH, VL_GAME_CONTAINER}, 60);
        EXPECT_EQ(result.exitCode, 0) << result.output;
        d.text = result.output;
        std::istringstream lines(result.output);
        std::string line, chunk;
        const std::regex chunkLine(R"re(^([A-Z0-9]{4}) \(.*)re");
        const std::regex scriptLine(R"re(^  \[(\d+)\] "([^"]+)" code (\d+)$)re");
        const std::regex objectLine(
            R"re(^  \[(\d+)\] "([^"]+)" sprite (-?\d+) visible (\d) solid \d depth (-?\d+) persistent (\d) parent (-?\d+).*)re");
        const std::regex eventLine(R"re(^    event (\w+) (\d+) code (\d+)$)re");
        std::smatch m;
        while (std::getline(lines, line)) {
            if (std::regex_match(line, m, chunkLine)) {
                chunk = m[1];
            } else if (chunk == "SCPT" && std::regex_match(line, m, scriptLine)) {
                EXPECT_EQ(std::stoul(m[1]), d.scripts.size());
                int code = std::stoi(m[3]);
                EXPECT_GE(code, 0);
                d.scripts.push_back(code >= 0 && code < g_GameFunctionCount ? g_GameFunctions[code].name : "?");
                EXPECT_EQ(d.scripts.back(), "vls_Script_" + std::string(m[2]));
            } else if (chunk == "OBJT" && std::regex_match(line, m, objectLine)) {
                EXPECT_EQ(std::stoul(m[1]), d.objects.size());
                DumpedObject o;
                o.name = m[2];
                o.visible = m[4] == "1";
                o.depth = std::stoi(m[5]);
                o.persistent = m[6] == "1";
                o.parent = std::stoi(m[7]);
                d.objects.push_back(o);
            } else if (chunk == "OBJT" && std::regex_match(line, m, eventLine)) {
                int code = std::stoi(m[3]);
                std::string expected = "vls_Object_" + d.objects.back().name + "_" + std::string(m[1]) + "_" +
                                       std::string(m[2]);
                bool inTable = code >= 0 && code < g_GameFunctionCount;
                EXPECT_TRUE(inTable) << expected;
                if (inTable) {
                    EXPECT_STREQ(g_GameFunctions[code].name, expected.c_str());
                }
                d.objects.back().events.push_back(expected);
            } else if (chunk == "ROOM") {
                d.roomLines.push_back(line);
            }
        }
        return d;
    }();
    return dump;
}

int IndexOf(const std::string& object)
{
    const Dump& d = GameDump();
    for (size_t i = 0; i < d.objects.size(); ++i)
        if (d.objects[i].name == object) return int(i);
    return -1;
}

TEST(GameContainer, HoldsTheGamesObjectsAtTheIndicesItsCodeUses)
{
    ASSERT_EQ(GameDump().objects.size(), 114u);
    const std::pair<int, const char*> given[] = {
        {0, "obj_treasure_map"}, {1, "obj_letter"},   {2, "world"},          {4, "obj_schaap_voet"},
        {5, "obj_schaap"},       {7, "editor"},       {8, "o_camera"},       {12, "camera_arena"},
        {20, "obj_ztje"},        {21, "man_parent"},  {22, "man"},           {24, "buurman"},
        {27, "obj_moveable"},    {28, "obj_capsule"}, {29, "obj_cylinder"},  {30, "obj_ball"},
        {42, "obj_tree"},        {61, "obj_ladder"},  {62, "obj_balk"},      {71, "obj_golfplaat"},
        {81, "obj_wire"},        {95, "obj_skelter"}, {100, "obj_autoband"}, {110, "obj_end_letter"},
        {111, "intro"},          {113, "camera_arena_playground"},
    };
    for (const auto& [index, name] : given) EXPECT_EQ(IndexOf(name), index) << name;
    std::set<std::string> names;
    for (const DumpedObject& o : GameDump().objects) EXPECT_TRUE(names.insert(o.name).second) << o.name;
}

TEST(GameContainer, ObjectsCarryTheirParentsAndDefinitions)
{
    const Dump& d = GameDump();
    const std::pair<const char*, const char*> chains[] = {
        {"man", "man_parent"},          {"buurman", "man_parent"},      {"man_parent", "obj_capsule"},
        {"obj_capsule", "obj_moveable"}, {"obj_schaap", "obj_capsule"},  {"obj_treasure_map", "obj_letter"},
        {"obj_wire", "obj_rope"},        {"obj_midden_rand", "obj_wereld_rand"}, {"obj_fundering", "obj_zand_patch"},
        {"obj_gras_klein", "obj_gras_drawer"}, {"obj_golfplaat", "obj_balk"}, {"camera_arena_playground", "camera_arena"},
    };
    for (const auto& [child, parent] : chains) EXPECT_EQ(d.objects.at(size_t(IndexOf(child))).parent, IndexOf(parent)) << child;
    EXPECT_EQ(d.objects[2].depth, 999999);
    EXPECT_EQ(d.objects[8].depth, -1316134911);
    EXPECT_EQ(d.objects[111].depth, -727379969);
    EXPECT_TRUE(d.objects[5].persistent);
    EXPECT_FALSE(d.objects[size_t(IndexOf("obj_hek"))].visible);
    EXPECT_FALSE(d.objects[size_t(IndexOf("obj_zand_patch"))].visible);
}

TEST(GameContainer, EveryEventIsBoundToItsCompiledFunction)
{
    // The dump walk checks each event's code entry by name; here the event
    // lists the Parts give for a few objects, in event-list order.
    const Dump& d = GameDump();
    EXPECT_EQ(d.objects[2].events,
              (std::vector<std::string>{"vls_Object_world_Create_0", "vls_Object_world_Alarm_1", "vls_Object_world_Alarm_2",
                                        "vls_Object_world_Step_0", "vls_Object_world_Step_2", "vls_Object_world_Other_3",
                                        "vls_Object_world_Draw_0", "vls_Object_world_Draw_72", "vls_Object_world_Draw_73",
                                        "vls_Object_world_KeyPress_82"}));
    EXPECT_EQ(d.objects[size_t(IndexOf("obj_tree"))].events,
              (std::vector<std::string>{"vls_Object_obj_tree_Create_0", "vls_Object_obj_tree_Destroy_0",
                                        "vls_Object_obj_tree_Step_0", "vls_Object_obj_tree_Step_1",
                                        "vls_Object_obj_tree_Draw_0", "vls_Object_obj_tree_KeyPress_32"}));
    EXPECT_TRUE(d.objects[113].events.empty());
    size_t events = 0;
    for (const DumpedObject& o : d.objects) events += o.events.size();
    EXPECT_EQ(d.scripts.size() + events, size_t(g_GameFunctionCount));
}

TEST(GameContainer, ScriptsStandAtTheIndicesTheGameHolds)
{
    const Dump& d = GameDump();
    ASSERT_EQ(d.scripts.size(), 180u);
    const std::pair<size_t, const char*> given[] = {
        {32, "text_draw"},    {107, "man_klim_state"}, {136, "world_create"}, {137, "script163"},
        {138, "world_init"},  {141, "grass_draw"},     {142, "man_ga_op_ladder"}, {145, "buurman_go_to_mission"},
        {150, "add_blad"},    {154, "waypoint_position"},
    };
    for (const auto& [index, name] : given) EXPECT_EQ(d.scripts[index], "vls_Script_" + std::string(name));
}

TEST(GameContainer, TheRoomStartsWithTheCameraTheWorldAndTheIntro)
{
    const Dump& d = GameDump();
    ASSERT_EQ(d.roomLines.size(), 5u) << d.text;
    EXPECT_EQ(d.roomLines[0].rfind("  [0] \"room0\" caption \"\" 1500x1500 speed 60 ", 0), 0u) << d.roomLines[0];
    EXPECT_EQ(d.roomLines[1], "    view 0: 0,0 800x600 follow -1");
    EXPECT_EQ(d.roomLines[2].rfind("    instance 100000: object 8 at 736,768 ", 0), 0u) << d.roomLines[2];
    EXPECT_EQ(d.roomLines[3].rfind("    instance 100001: object 2 at 0,0 ", 0), 0u) << d.roomLines[3];
    EXPECT_EQ(d.roomLines[4].rfind("    instance 100002: object 111 at 128,128 ", 0), 0u) << d.roomLines[4];
}

TEST(GameContainer, TheEmbeddedContainerIsThePackedOne)
{
    std::ifstream in(VL_GAME_CONTAINER, std::ios::binary);
    std::vector<uint8_t> packed((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(packed.size(), 8u);
    std::vector<uint8_t> embedded(g_GameContainer, g_GameContainerEnd);
    EXPECT_TRUE(packed == embedded);
    EXPECT_EQ(std::string(embedded.begin(), embedded.begin() + 4), "FORM");
}

TEST(GameFunctions, TheUnbuiltTableNamesFunctionsOfTheTableOnce)
{
    std::map<std::string, int> table;
    for (int i = 0; i < g_GameFunctionCount; ++i) {
        EXPECT_NE(g_GameFunctions[i].function, nullptr) << g_GameFunctions[i].name;
        EXPECT_TRUE(table.emplace(g_GameFunctions[i].name, i).second) << g_GameFunctions[i].name;
    }
    std::set<std::string> unbuilt;
    for (int i = 0; i < g_GameUnbuiltCount; ++i) {
        EXPECT_TRUE(table.count(g_GameUnbuiltFunctions[i])) << g_GameUnbuiltFunctions[i];
        EXPECT_TRUE(unbuilt.insert(g_GameUnbuiltFunctions[i]).second) << g_GameUnbuiltFunctions[i];
    }
    EXPECT_LE(g_GameUnbuiltCount, g_GameFunctionCount);
}

} // namespace
