// The game's own data container, walked with the dump tool, and the compiled
// function table that its code records point into.
#include "game/Game_Container.h"
#include "game/Game_Description.h"
#include "game/Game_Functions.h"
#include "support/Process.h"

#include <cstdio>
#include <fstream>
#include <png.h>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <tuple>

namespace {

// Runs the dump tool on the packed container, turns its text into tables and checks those tables
// against the values the game's code relies on. GameDump does the run and the parsing once and
// keeps the result, which the tests of the dumped tables share through IndexOf and SpriteFrame.
// Position in a table stands for the game's index, so the parser adds an entry for each object,
// script, sprite and sound line, empty ones included. SpriteFrame goes further and decodes a
// texture page from the embedded container to compare pixels. The last two tests leave the dump
// aside and compare the embedded bytes with the packed file and the function table with its list
// of unbuilt names.
struct DumpedObject {
    std::string name;
    int sprite = -1;
    int parent = -1;
    int depth = 0;
    bool visible = true;
    bool persistent = false;
    std::vector<std::string> events; // the bound function names
};

// An unused place in the sprite table is kept with the line "(empty)" and no frames, so that the
// sprites after it hold their indices.
struct DumpedSprite {
    std::string line;                // name, size, origin, frames
    std::vector<std::string> frames; // where each frame lies on its page
};

struct Dump {
    std::vector<std::string> sounds;     // the SOND lines after the index
    std::vector<std::string> audio;      // the AUDO lines after the index
    std::vector<DumpedSprite> sprites;
    // Offsets count from the first byte of the container, which lets SpriteFrame apply them
    // directly to the embedded copy.
    std::vector<std::pair<uint32_t, uint32_t>> textures; // image offset and size in the container
    std::vector<std::string> scripts;
    std::vector<DumpedObject> objects;
    std::vector<std::string> roomLines;
    // The whole output is kept so that a failed room check can print it.
    std::string text;
};

// The parsing sits in the initialiser of a static, so the tool runs once per process, in whichever
// test asks first. The expectations inside it are therefore reported in that test and are not
// repeated in later ones. They are EXPECT checks because ASSERT returns without a value and cannot
// be used in a function that returns one.
const Dump& GameDump()
{
    static Dump dump = [] {
        Dump d;
        ProcessResult result = RunProcess(VL_DUMP_PATH, {VL_DUMP_PATH, VL_GAME_CONTAINER}, 60);
        EXPECT_EQ(result.exitCode, 0) << result.output;
        d.text = result.output;
        std::istringstream lines(result.output);
        std::string line, chunk;
        // A chunk header starts in the first column with four capitals or digits, while entries
        // are indented. The name found here decides how the following lines are read, since
        // several chunks use the same "  [n]" form.
        const std::regex chunkLine(R"re(^([A-Z0-9]{4}) \(.*)re");
        const std::regex scriptLine(R"re(^  \[(\d+)\] "([^"]+)" code (\d+)$)re");
        // The captures are index, name, sprite, visible, depth, persistent and parent. The solid
        // digit is matched without a group, so adding one there would shift the numbers used
        // below.
        const std::regex objectLine(
            R"re(^  \[(\d+)\] "([^"]+)" sprite (-?\d+) visible (\d) solid \d depth (-?\d+) persistent (\d) parent (-?\d+).*)re");
        const std::regex textureLine(R"re(^  \[\d+\] flags \d+ image at (\d+), (\d+) bytes$)re");
        const std::regex eventLine(R"re(^    event (\w+) (\d+) code (\d+)$)re");
        std::smatch m;
        while (std::getline(lines, line)) {
            if (std::regex_match(line, m, chunkLine)) {
                chunk = m[1];
            } else if (chunk == "SCPT" && std::regex_match(line, m, scriptLine)) {
                // The printed index must equal the number of scripts collected so far. A skipped
                // or unmatched line would thus show up at the next script, and scripts[i] can be
                // read as script i.
                EXPECT_EQ(std::stoul(m[1]), d.scripts.size());
                int code = std::stoi(m[3]);
                EXPECT_GE(code, 0);
                // A code number outside the function table gives "?" instead of a read past the
                // table, and the script still takes its place in the list.
                d.scripts.push_back(code >= 0 && code < g_GameFunctionCount ? g_GameFunctions[code].name : "?");
                EXPECT_EQ(d.scripts.back(), "vls_Script_" + std::string(m[2]));
            } else if (chunk == "OBJT" && std::regex_match(line, m, objectLine)) {
                // As with the scripts, a gap in the printed indices fails here, which keeps
                // sprite, parent and room references usable as positions.
                EXPECT_EQ(std::stoul(m[1]), d.objects.size());
                DumpedObject o;
                o.name = m[2];
                o.sprite = std::stoi(m[3]);
                o.visible = m[4] == "1";
                o.depth = std::stoi(m[5]);
                o.persistent = m[6] == "1";
                o.parent = std::stoi(m[7]);
                d.objects.push_back(o);
            } else if (chunk == "OBJT" && std::regex_match(line, m, eventLine)) {
                int code = std::stoi(m[3]);
                // The expected name is built from the object above and the event line: object
                // world with "event Create 0" gives vls_Object_world_Create_0. Event lines follow
                // their object, so the last object added is the owner.
                std::string expected = "vls_Object_" + d.objects.back().name + "_" + std::string(m[1]) + "_" +
                                       std::string(m[2]);
                bool inTable = code >= 0 && code < g_GameFunctionCount;
                EXPECT_TRUE(inTable) << expected;
                if (inTable) {
                    EXPECT_STREQ(g_GameFunctions[code].name, expected.c_str());
                }
                // The expected name is stored even when the table disagreed, since the mismatch
                // has already been reported. The event lists and the event total then stay
                // complete.
                d.objects.back().events.push_back(expected);
            } else if ((chunk == "SOND" || chunk == "AUDO") && line.rfind("  [", 0) == 0) {
                (chunk == "SOND" ? d.sounds : d.audio).push_back(line.substr(line.find(']') + 2));
            } else if (chunk == "SPRT" && line.rfind("  [", 0) == 0) {
                // Two characters from the closing bracket on is where the text after the index
                // begins: "  [0] "spr_pixel" 2x2" is kept from the quote before spr_pixel. The
                // frame lines that follow are added to this entry.
                d.sprites.push_back({line.substr(line.find(']') + 2), {}});
            } else if (chunk == "SPRT" && line.rfind("    frame ", 0) == 0) {
                d.sprites.back().frames.push_back(line.substr(line.find(':') + 2));
            } else if (chunk == "TXTR" && std::regex_match(line, m, textureLine)) {
                d.textures.emplace_back(std::stoul(m[1]), std::stoul(m[2]));
            } else if (chunk == "ROOM") {
                // Room lines are kept whole, with their indentation, because the room test
                // compares them as text.
                d.roomLines.push_back(line);
            }
        }
        return d;
    }();
    return dump;
}

// Returns the first object with this name, or -1. Callers that convert the result to size_t and
// pass it to at() get an exception for a missing name, because -1 becomes the largest index.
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
    // The insert reports false for a name seen before. Names have to be unique for IndexOf to have
    // one possible answer.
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
    // Both sides are compared as indices: man is object 22 and its parent field must hold 21, the
    // place of man_parent.
    for (const auto& [child, parent] : chains) EXPECT_EQ(d.objects.at(size_t(IndexOf(child))).parent, IndexOf(parent)) << child;
    // The editor's spawn list: object, index, parent ("" for none).
    const std::tuple<const char*, int, const char*> spawnable[] = {
        {"obj_karretje", 96, "obj_capsule"}, {"obj_stok_spawner", 99, ""}, {"obj_tree_fake", 43, ""},
        {"obj_schaap_no_wol", 109, ""}, {"tree_stump", 53, "obj_cylinder"}, {"obj_treasure_map", 0, "obj_letter"},
        {"obj_letter", 1, "obj_ball"}, {"obj_brievenbus", 70, "obj_ball"}, {"obj_ballon", 108, "obj_ball"},
        {"obj_rope", 60, ""}, {"obj_tree", 42, "obj_cylinder"}, {"obj_ladder", 61, "obj_capsule"},
        {"obj_stok", 63, "obj_moveable"}, {"obj_gieter", 33, "obj_schep"}, {"obj_schep", 32, "obj_capsule"},
        {"obj_schaar", 35, "obj_moveable"}, {"obj_boomstronk", 86, "obj_hek"},
        {"obj_paaltje", 49, "obj_cylinder"}, {"obj_bush", 38, ""}, {"obj_big_bush", 39, ""},
        {"obj_really_big_bush", 40, ""}, {"obj_boulder", 54, "obj_cylinder"},
        {"obj_navigationpole", 55, "obj_cylinder"}, {"obj_mushroom", 41, ""}, {"obj_schaap", 5, "obj_capsule"},
        {"obj_gras_drawer", 88, ""}, {"obj_gras_klein", 89, "obj_gras_drawer"}, {"obj_zand_patch", 93, ""},
        {"obj_ijzeren_hek", 91, "obj_hek"}, {"obj_bord", 92, "obj_cylinder"}, {"obj_muur", 90, "obj_hek"},
        {"obj_zaag", 31, "obj_capsule"}, {"obj_apple", 65, "obj_ball"}, {"obj_golfplaat", 71, "obj_balk"},
        {"camera_arena", 12, ""}, {"camera_arena_line_2", 17, "camera_arena"}, {"obj_press_z_area", 18, ""},
        {"obj_einde_arena", 15, ""}, {"obj_brievenbus_area", 16, ""},
    };
    for (const auto& [name, index, parent] : spawnable) {
        EXPECT_EQ(IndexOf(name), index) << name;
        // An empty parent text stands for no parent, which the container stores as -1. The object
        // is looked up by the index in the row, so a name that has moved also shows in the check
        // above.
        EXPECT_EQ(d.objects.at(size_t(index)).parent, *parent ? IndexOf(parent) : -1) << name;
    }
    EXPECT_EQ(d.objects[2].depth, 999999);
    // These depths are large but still within a 32-bit int, which the parser's stoi needs; a value
    // below -2147483648 would make it throw.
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
    // Comparing the whole list catches a missing, an added and a reordered event alike.
    EXPECT_EQ(d.objects[2].events,
              (std::vector<std::string>{"vls_Object_world_Create_0", "vls_Object_world_Alarm_1", "vls_Object_world_Alarm_2",
                                        "vls_Object_world_Step_0", "vls_Object_world_Step_2", "vls_Object_world_Other_3",
                                        "vls_Object_world_Draw_0", "vls_Object_world_Draw_72", "vls_Object_world_Draw_73",
                                        "vls_Object_world_KeyPress_82"}));
    EXPECT_EQ(d.objects[size_t(IndexOf("obj_tree"))].events,
              (std::vector<std::string>{"vls_Object_obj_tree_Create_0", "vls_Object_obj_tree_Destroy_0",
                                        "vls_Object_obj_tree_Step_0", "vls_Object_obj_tree_Step_1",
                                        "vls_Object_obj_tree_Draw_0", "vls_Object_obj_tree_KeyPress_32"}));
    // The camera's F4 key press (key 115) is one of its events.
    EXPECT_EQ(d.objects[8].events,
              (std::vector<std::string>{"vls_Object_o_camera_Create_0", "vls_Object_o_camera_Alarm_0",
                                        "vls_Object_o_camera_Alarm_1", "vls_Object_o_camera_Step_0",
                                        "vls_Object_o_camera_Step_1", "vls_Object_o_camera_Draw_73",
                                        "vls_Object_o_camera_KeyPress_115"}));
    EXPECT_TRUE(d.objects[113].events.empty());
    size_t events = 0;
    for (const DumpedObject& o : d.objects) events += o.events.size();
    // The parser has matched each script and event to a table entry by name, and table names are
    // unique. If the two counts also add up to the table's size, no compiled function is left
    // without a script or event that uses it.
    EXPECT_EQ(d.scripts.size() + events, size_t(g_GameFunctionCount));
}

TEST(GameContainer, ScriptsStandAtTheIndicesTheGameHolds)
{
    const Dump& d = GameDump();
    // The count is asserted first because the rows below index the list without a range check, up
    // to 154.
    ASSERT_EQ(d.scripts.size(), 181u);
    const std::pair<size_t, const char*> given[] = {
        {32, "text_draw"},    {107, "man_klim_state"}, {136, "world_create"}, {137, "script163"},
        {138, "world_init"},  {141, "grass_draw"},     {142, "man_ga_op_ladder"}, {145, "buurman_go_to_mission"},
        {150, "add_blad"},    {154, "waypoint_position"}, {140, "grass_update"},    {90, "mission_voetbal"},
        {93, "mission_apples"}, {96, "mission_tuin"},
    };
    // The stored name comes from the function table through the script's code number, so this
    // checks both the script's index and the function it runs.
    for (const auto& [index, name] : given) EXPECT_EQ(d.scripts[index], "vls_Script_" + std::string(name));
}

TEST(GameContainer, TheRoomStartsWithTheCameraTheWorldAndTheIntro)
{
    const Dump& d = GameDump();
    // One line for the room, one for its view and three for instances. The assertion guards the
    // fixed positions read below.
    ASSERT_EQ(d.roomLines.size(), 5u) << d.text;
    // A search that may match at position 0 alone is a prefix test, so whatever the tool prints
    // after the speed is left open. The view line below is compared in full.
    EXPECT_EQ(d.roomLines[0].rfind("  [0] \"room0\" caption \"\" 1500x1500 speed 60 ", 0), 0u) << d.roomLines[0];
    EXPECT_EQ(d.roomLines[1], "    view 0: 0,0 800x600 follow -1");
    // The instances are named by object index: 8 is o_camera, 2 is world and 111 is intro. Their
    // order in the room is part of the check.
    EXPECT_EQ(d.roomLines[2].rfind("    instance 100000: object 8 at 736,768 ", 0), 0u) << d.roomLines[2];
    EXPECT_EQ(d.roomLines[3].rfind("    instance 100001: object 2 at 0,0 ", 0), 0u) << d.roomLines[3];
    EXPECT_EQ(d.roomLines[4].rfind("    instance 100002: object 111 at 128,128 ", 0), 0u) << d.roomLines[4];
}

TEST(GameContainer, SpritesKeepTheirSizesOriginsAndFramesAndLieOnPages)
{
    const Dump& d = GameDump();
    ASSERT_EQ(d.sprites.size(), 59u);
    const std::pair<size_t, const char*> given[] = {
        // index, name, width, height, origin x, origin y, frames (-1: the Parts leave it open)
        {0, "spr_pixel 2 2 1 1 1"},          {1, "spr_circle_8 16 16 8 8 1"},
        {2, "spr_circle_16 32 32 16 16 1"},  {3, "spr_circle_32 64 64 32 32 1"},
        {4, "spr_circle_64 128 128 64 64 1"}, {6, "spr_circle_64_half 128 64 64 64 1"},
        {8, "spr_circle_128 256 256 128 128 1"}, {10, "spr_circle_256 512 512 256 256 1"},
        {11, "spr_tree_shadow_2 539 533 263 263 1"}, {13, "spr_circle_256_half 512 256 256 256 1"},
        {16, "spr_boomstam_eind 32 32 32 32 4"}, {20, "spr_gat -1 -1 -1 -1 -1"},
        {26, "spr_hammer 32 16 -1 -1 1"},    {32, "spr_zaag -1 -1 -1 -1 -1"},
        {45, "spr_mond 32 32 16 16 -1"},     {47, "spr_blad2 30 26 15 13 1"},
        {58, "spr_skelter_balk 370 31 185 15 -1"},
    };
    // On the wanted side -1 means that the value is left open; on the dumped side it means that
    // the value could not be read, which then differs from a value that is given.
    struct Facts {
        std::string name;
        int width = -1, height = -1, originX = -1, originY = -1, frames = -1;
    };
    // Splits at white space, so "spr_pixel 2 2 1 1 1" gives a width and height of 2, an origin of
    // 1,1 and one frame.
    auto parse = [](const std::string& text) {
        Facts f;
        std::istringstream in(text);
        in >> f.name >> f.width >> f.height >> f.originX >> f.originY >> f.frames;
        return f;
    };
    // The facts a dumped sprite line holds.
    auto dumped = [&](const std::string& line) {
        Facts f;
        // The scan stores at most 63 characters and a terminating zero, which fills this buffer
        // exactly.
        char name[64] = {};
        // Scanning stops at the first text that does not match. A sprite with another box mode or
        // precise flag therefore keeps -1 for its frames, and an "(empty)" line fails at the
        // opening quote and leaves all the facts unset.
        std::sscanf(line.c_str(), "\"%63[^\"]\" %dx%d origin %d,%d box mode 1 precise 0 frames %d", name, &f.width,
                    &f.height, &f.originX, &f.originY, &f.frames);
        f.name = name;
        return f;
    };
    auto expectFacts = [&](const Facts& want, const Facts& got) {
        EXPECT_EQ(got.name, want.name);
        const std::pair<int, int> pairs[] = {{want.width, got.width},     {want.height, got.height},
                                             {want.originX, got.originX}, {want.originY, got.originY},
                                             {want.frames, got.frames}};
        // Only an exact -1 is passed over. Other negative values are compared, such as the origin
        // y of -50 of spr_pijltje.
        for (const auto& [w, g] : pairs)
            if (w != -1) EXPECT_EQ(g, w) << want.name;
    };
    for (const auto& [index, text] : given) expectFacts(parse(text), dumped(d.sprites[index].line));
    std::map<std::string, std::string> byName;
    for (const DumpedSprite& sprite : d.sprites) byName[dumped(sprite.line).name] = sprite.line;
    // The sizes, origins and frame counts the Parts give for sprites without a given index.
    const char* const named[] = {
        "spr_xje 131 131 65 65 2",          "spr_tov 200 300 100 150 4",          "spr_tovhaartjes 200 300 100 150 3",
        "spr_pijltje 39 23 19 -50 1",       "spr_brievenbus 16 16 8 8 2",         "spr_uitroepteken 148 148 74 74 2",
        "spr_boomstronk 200 90 100 45 1",   "spr_boomstronk_eind 64 64 32 32 4",  "spr_letter 37 43 18 21 1",
        "spr_letter_intro 300 330 150 165 5", "spr_letter_end 300 330 150 165 1", "spr_treasure_map 217 211 108 105 4",
        "spr_treasure_kruis 64 64 32 32 -1", "spr_treasure_map_world 32 32 16 16 1", "spr_bladeren 195 173 97 86 1",
        "spr_rock 32 32 16 32 -1",          "spr_schep 29 28 3 14 1",             "spr_gieter 80 47 21 2 6",
        "spr_brush 29 28 3 14 1",           "spr_bosje2 129 95 65 82 2",          "spr_bosje_groot 217 164 109 123 3",
        "spr_mushroom_top 128 64 -1 -1 1",  "spr_flower 78 78 38 37 3",           "spr_seed 34 11 17 5 1",
        "spr_ijzeren_hek 100 80 0 0 1",     "spr_bord_tekst 14 10 -1 -1 1",       "spr_wiel_64 128 128 64 64 2",
        "spr_tmp_car 48 64 24 32 1",
    };
    for (const char* text : named) {
        const Facts want = parse(text);
        // Asserted before the lookup below, because operator[] on a map would add a blank entry
        // for a missing sprite and compare against that.
        ASSERT_TRUE(byName.count(want.name)) << want.name;
        expectFacts(want, dumped(byName[want.name]));
    }
    int empty = 0;
    for (const DumpedSprite& sprite : d.sprites) {
        empty += sprite.line == "(empty)";
        // Every frame lies on a page at the sprite's size.
        std::string size = sprite.line.substr(sprite.line.find(' ') + 1, sprite.line.find(" origin") - sprite.line.find(' ') - 1);
        // The size text is what stands between the name and " origin", such as 2x2. The space in
        // front of it keeps 16x16 from matching inside 116x16. An "(empty)" sprite has no frames,
        // so nothing is compared for it.
        for (const std::string& frame : sprite.frames) EXPECT_NE(frame.find(" " + size + " texture "), std::string::npos) << sprite.line;
    }
    EXPECT_EQ(empty, 2);
    // Objects draw the sprites the game gives them.
    EXPECT_EQ(d.sprites.at(size_t(d.objects[111].sprite)).line.rfind("\"spr_tov\"", 0), 0u);
    EXPECT_EQ(d.sprites.at(size_t(d.objects[1].sprite)).line.rfind("\"spr_letter\"", 0), 0u);
    EXPECT_EQ(d.objects[2].sprite, -1);
    // Place 20 is spr_gat in the table at the top of this test.
    EXPECT_EQ(d.objects[size_t(IndexOf("obj_gat"))].sprite, 20);
    EXPECT_EQ(d.objects[size_t(IndexOf("tree_stump"))].sprite, -1) << "the stump draws spr_boomstam_eind itself";
}

// The RGBA pixels of a sprite frame, cut from its decoded texture page.
struct Frame {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    // Pixels lie row by row with four bytes each, alpha last. In a frame 16 wide, pixel (2, 1) has
    // its alpha at (16 + 2) * 4 + 3 = 75. The caller keeps x and y inside the frame.
    uint8_t Alpha(int x, int y) const { return rgba[(size_t(y) * size_t(width) + size_t(x)) * 4 + 3]; }
};

// Reads the place, size and page number of the sprite's first frame from the dump, decodes that
// page from the embedded container and copies the frame's rectangle out of it.
Frame SpriteFrame(size_t sprite)
{
    const Dump& d = GameDump();
    int x = 0, y = 0, texture = 0;
    Frame frame;
    EXPECT_EQ(std::sscanf(d.sprites.at(sprite).frames.at(0).c_str(), "%d,%d %dx%d texture %d", &x, &y, &frame.width,
                          &frame.height, &texture),
              5);
    std::vector<uint8_t> container(g_GameContainer, g_GameContainerEnd);
    const auto [offset, size] = d.textures.at(size_t(texture));
    png_image png{};
    // libpng requires the structure to be zeroed and its version set before reading begins.
    png.version = PNG_IMAGE_VERSION;
    EXPECT_TRUE(png_image_begin_read_from_memory(&png, container.data() + offset, size));
    // Beginning the read fills in the file's own format, so the wanted one is set afterwards. It
    // must also come before PNG_IMAGE_SIZE, which computes the buffer size from it.
    png.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> page(PNG_IMAGE_SIZE(png));
    EXPECT_TRUE(png_image_finish_read(&png, nullptr, page.data(), 0, nullptr));
    // Each row is a slice of the page, starting at the page's width times the row plus x. With a
    // frame at 10,20 on a page 1024 wide, the first slice starts at pixel 20 * 1024 + 10 = 20490,
    // byte 81960.
    for (int row = 0; row < frame.height; ++row)
        frame.rgba.insert(frame.rgba.end(), page.begin() + (std::ptrdiff_t(y + row) * png.width + x) * 4,
                          page.begin() + (std::ptrdiff_t(y + row) * png.width + x + frame.width) * 4);
    return frame;
}

TEST(GameContainer, DiscsHalfDiscsAndThePixelAreExactShapes)
{
    Frame pixel = SpriteFrame(0);
    // Two by two pixels of four bytes make 16. All of them must be 255, which is opaque white.
    ASSERT_EQ(pixel.rgba.size(), 16u);
    for (uint8_t v : pixel.rgba) EXPECT_EQ(v, 255);
    // spr_circle_8 (16 x 16), spr_circle_64 (128 x 128): a white disc of radius
    // half the frame, every pixel whose centre lies inside it.
    for (size_t index : {size_t(1), size_t(4)}) {
        Frame disc = SpriteFrame(index);
        const double r = disc.width / 2.0;
        for (int y = 0; y < disc.height; ++y)
            for (int x = 0; x < disc.width; ++x) {
                // The half moves from the pixel's corner to its centre. In the 16 x 16 disc r is
                // 8: pixel (0, 5) gives 56.25 + 6.25 = 62.5, within 64 and opaque, while (0, 4)
                // gives 56.25 + 12.25 = 68.5 and is clear. Partly transparent edge pixels would
                // fail.
                const double dx = x + 0.5 - r, dy = y + 0.5 - r;
                ASSERT_EQ(disc.Alpha(x, y), dx * dx + dy * dy <= r * r ? 255 : 0) << index << ": " << x << "," << y;
            }
    }
    // spr_circle_64_half (128 x 64): the upper half, the centre on the bottom edge.
    Frame half = SpriteFrame(6);
    for (int y = 0; y < half.height; ++y)
        for (int x = 0; x < half.width; ++x) {
            // The centre (64, 64) lies just below the last row, 63, so dy runs from -63.5 to -0.5.
            // In the bottom row even pixel 0 is inside, with 4032.25 + 0.25 against 4096, so that
            // row is opaque over its full width.
            const double dx = x + 0.5 - 64, dy = y + 0.5 - 64;
            ASSERT_EQ(half.Alpha(x, y), dx * dx + dy * dy <= 64.0 * 64.0 ? 255 : 0) << x << "," << y;
        }
}

TEST(GameContainer, SoundsStandAtTheIndicesTheGameHoldsEachWithItsWav)
{
    const Dump& d = GameDump();
    // Guards the unchecked indexing below, whose highest place is 122.
    ASSERT_EQ(d.sounds.size(), 123u);
    const std::pair<size_t, const char*> given[] = {
        {0, "snd_footstep_normal0"},  {1, "snd_footstep_normal1"},   {2, "snd_footstep_normal2"},
        {3, "snd_footstep_normal3"},  {4, "snd_footstep_normal4"},   {5, "snd_footstep_normal5"},
        {6, "snd_footstep_wood1"},    {7, "snd_footstep_wood2"},     {8, "snd_footstep_wood0"},
        {13, "snd_buurman_land"},     {14, "snd_ambience"},          {20, "snd_objectLand_normal0"},
        {23, "snd_objectLand_stone0"}, {24, "snd_objectLand_wood0"}, {36, "snd_grab_wood0"},
        {37, "snd_grab_normal0"},     {43, "snd_grassBackInHole0"},  {45, "snd_seedToFlower0"},
        {47, "snd_seedPlant0"},       {52, "snd_logInHole0"},        {54, "snd_ladderClimb1"},
        {55, "snd_ladderClimb0"},     {80, "snd_kaartCombine0"},     {81, "snd_kaartCombine1"},
        {86, "snd_skelterDrive0"},    {87, "snd_treeLeafFall0"},     {88, "snd_treeLeafFall1"},
        {121, "sou_menu_move"},       {122, "sou_select"},
    };
    for (const auto& [index, name] : given)
        EXPECT_EQ(d.sounds[index].rfind("\"" + std::string(name) + "\" flags 101 file \"" + name + ".wav\" volume 1 group 0", 0), 0u)
            << index << ": " << d.sounds[index];
    // Every sound the game names is in the table once; the other places are empty.
    const char* const named[] = {
        "snd_ambience", "snd_balkConnect0", "snd_balkConnect1", "snd_buurmanSoundtrack0", "snd_buurmanSoundtrack1",
        "snd_buurmanSoundtrack2", "snd_buurman_jump", "snd_buurman_land", "snd_craft_normal0", "snd_craft_shovel0",
        "snd_footstep_normal0", "snd_footstep_normal1", "snd_footstep_normal2", "snd_footstep_normal3",
        "snd_footstep_normal4", "snd_footstep_normal5", "snd_footstep_wood0", "snd_footstep_wood1",
        "snd_footstep_wood2", "snd_gieterNew", "snd_goalAchieved0", "snd_goalAchieved1", "snd_grab_normal0",
        "snd_grab_wood0", "snd_grassBackInHole0", "snd_kaartCombine0", "snd_kaartCombine1", "snd_ladderClimb0",
        "snd_ladderClimb1", "snd_ladderPlace0", "snd_ladderPlace1", "snd_ladderPlace2", "snd_landOnTire0",
        "snd_landOnTire1", "snd_letterAppear0", "snd_letterAppear1", "snd_letterAppear2", "snd_logInHole0",
        "snd_logOutOfHole0", "snd_mirlenGrab0", "snd_mirlenGrab1", "snd_mirlenRelease0", "snd_objectLand_brush0",
        "snd_objectLand_gieter0", "snd_objectLand_grass0", "snd_objectLand_normal0", "snd_objectLand_seed0",
        "snd_objectLand_shovel0", "snd_objectLand_stone0", "snd_objectLand_wood0", "snd_onkruid_remove0",
        "snd_onkruid_remove1", "snd_ropeAttach0", "snd_schaarKnip_normal0", "snd_schaarKnip_normal1",
        "snd_schaarKnip_schaap0", "snd_schaarKnip_schaap1", "snd_schaarKnip_touw0", "snd_schaarKnip_touw1",
        "snd_seedPlant0", "snd_seedToFlower0", "snd_sheepBeh0", "snd_sheepBeh1", "snd_sheepBeh2", "snd_sheepBeh3",
        "snd_sheepEat0", "snd_sheepEat1", "snd_shovel_dig0", "snd_shovel_dig1", "snd_skelterDrive0",
        "snd_skelterNoise0", "snd_skelterNoise1", "snd_skelterNoise2", "snd_skelterNoise3", "snd_takBreek0",
        "snd_takBreek1", "snd_tarvoGrab0", "snd_tarvoGrab1", "snd_tarvoGrab2", "snd_tarvoRelease0",
        "snd_tarvoRelease1", "snd_treeBreak", "snd_treeLeafFall0", "snd_treeLeafFall1", "snd_zwaarGrab0",
        "snd_zwaarGrab1", "snd_zwaarRelease0", "snd_zwaarRelease1", "sou_horn_1", "sou_menu_move", "sou_select",
        "sou_tovrek_chinese", "sou_tovrek_czech", "sou_tovrek_dutch", "sou_tovrek_finland", "sou_tovrek_france",
        "sou_tovrek_german", "sou_tovrek_hungary", "sou_tovrek_iceland", "sou_tovrek_indonesia", "sou_tovrek_italy",
        "sou_tovrek_japan", "sou_tovrek_korea", "sou_tovrek_spain", "sou_zagen", "sou_zagen_start_end",
    };
    std::map<std::string, int> found;
    size_t audio = 0;
    for (const std::string& line : d.sounds) {
        if (line == "(empty)") continue;
        // The line starts with the quoted name, so the text from position 1 up to the next quote
        // is the name. Counting instead of collecting lets a sound listed twice be noticed.
        ++found[line.substr(1, line.find('"', 1) - 1)];
        // Each present sound has its own WAV image.
        EXPECT_NE(line.find(" audio " + std::to_string(audio++)), std::string::npos) << line;
    }
    // Looking up a missing name adds it with a count of 0, which fails here.
    for (const char* name : named) EXPECT_EQ(found[name], 1) << name;
    // With each listed name found once, an equal size means that the table holds no sound outside
    // the list.
    EXPECT_EQ(found.size(), std::size(named));
    // The counter went up once for each sound that is not empty, so the audio chunk must hold one
    // entry for each of them and no others.
    ASSERT_EQ(d.audio.size(), audio);
    for (const std::string& wav : d.audio) EXPECT_NE(wav.find(" RIFF"), std::string::npos) << wav;
}

TEST(GameContainer, TheEmbeddedContainerIsThePackedOne)
{
    // Binary mode keeps the bytes as they are on disk, without line-end conversion. A file that
    // cannot be opened gives an empty vector, which the size assertion below catches.
    std::ifstream in(VL_GAME_CONTAINER, std::ios::binary);
    std::vector<uint8_t> packed((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(packed.size(), 8u);
    std::vector<uint8_t> embedded(g_GameContainer, g_GameContainerEnd);
    // Comparing inside EXPECT_TRUE reports a plain mismatch without printing the contents of both
    // containers.
    EXPECT_TRUE(packed == embedded);
    EXPECT_EQ(std::string(embedded.begin(), embedded.begin() + 4), "FORM");
}

TEST(GameFunctions, TheUnbuiltTableNamesFunctionsOfTheTableOnce)
{
    std::map<std::string, int> table;
    for (int i = 0; i < g_GameFunctionCount; ++i) {
        // A name on the unbuilt list still needs a function here, since the check covers the whole
        // table.
        EXPECT_NE(g_GameFunctions[i].function, nullptr) << g_GameFunctions[i].name;
        // The insert fails for a repeated name, which keeps a name tied to one table entry.
        EXPECT_TRUE(table.emplace(g_GameFunctions[i].name, i).second) << g_GameFunctions[i].name;
    }
    std::set<std::string> unbuilt;
    for (int i = 0; i < g_GameUnbuiltCount; ++i) {
        // A name that no longer matches a table entry, for example after a rename, fails here.
        EXPECT_TRUE(table.count(g_GameUnbuiltFunctions[i])) << g_GameUnbuiltFunctions[i];
        EXPECT_TRUE(unbuilt.insert(g_GameUnbuiltFunctions[i]).second) << g_GameUnbuiltFunctions[i];
    }
    // This follows from the loop: distinct names that are all in the table cannot outnumber its
    // entries.
    EXPECT_LE(g_GameUnbuiltCount, g_GameFunctionCount);
}

} // namespace
