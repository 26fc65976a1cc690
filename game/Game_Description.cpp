/*
 * Turns constant tables of objects, scripts, sprites and sounds into numbered lists, and gathers
 * the header, options, scripts, objects and the single room into one vlpack::GameDescription. An
 * item's position in its list is its index, so the tables pin certain indices and the remaining
 * names fill the gaps in a fixed order. Names tie the tables together: an object names its parent
 * and sprite, the room names its objects, and both are resolved to indices during the build.
 * Sprites, fonts and sounds have functions of their own, of which Game_Describe needs only the
 * sprites, for their indices. Unknown object names, unknown event words and doubly used sprite or
 * sound indices throw std::logic_error.
 */
#include "game/Game_Description.h"

#include <algorithm>
#include <map>
#include <sstream>
#include <stdexcept>

namespace {

// One object definition. Events are written as words: Create, Destroy,
// AlarmN, Step, BeginStep, EndStep, Draw, DrawBegin, DrawEnd, GameEnd and
// KeyPressN (N the key code); each becomes one event record in that order.
struct ObjectFacts {
    // Must equal the row's position in kObjects; Game_Describe throws when it does not.
    int index;
    const char* name;
    const char* parent; // "" for none
    const char* sprite; // "" for none
    bool visible;
    // By GameMaker's rule a lower depth is drawn later and so in front: the world at 999999 lies
    // behind the objects at 0, and talkie at -100000 in front of them.
    int depth;
    bool persistent;
    // Words separated by spaces, read by ParseEvents. An empty string is allowed and gives an
    // object without events of its own, such as camera_angle_point.
    const char* events;
};

// Lower than kIntroDepth, so the camera's drawing comes after the intro's.
constexpr int kCameraDepth = -1316134911;
constexpr int kIntroDepth = -727379969;

// The rows stand in index order without gaps, from 0 to 113, so a new object goes at the end as
// 114. A parent may stand further down than its child: obj_treasure_map at 0 names obj_letter at
// 1, which names obj_ball at 30. Under GameMaker's rules an object also answers to those events of
// its parent that it does not list itself, which is why obj_wire can list Create alone below
// obj_rope.
const ObjectFacts kObjects[] = {
    {0, "obj_treasure_map", "obj_letter", "spr_treasure_map_world", true, 0, false, "Create Step DrawEnd"},
    {1, "obj_letter", "obj_ball", "spr_letter", true, 0, false, "Create Step Draw DrawEnd"},
    {2, "world", "", "", true, 999999, false,
     "Create Alarm1 Alarm2 Step EndStep Draw DrawBegin DrawEnd GameEnd KeyPress82"},
    {3, "obj_blaadjes", "", "", true, -5, false, "Create Step Draw DrawBegin"},
    {4, "obj_schaap_voet", "", "", true, 0, false, "Create EndStep Draw"},
    {5, "obj_schaap", "obj_capsule", "", true, 0, true, "Create Destroy Step EndStep Draw"},
    {6, "obj_wol", "obj_moveable", "", true, 0, false, "Create EndStep Draw"},
    {7, "editor", "", "", true, 0, false, "Create Step Draw DrawEnd"},
    {8, "o_camera", "", "", true, kCameraDepth, false, "Create Alarm0 Alarm1 Step BeginStep DrawEnd KeyPress115"},
    {9, "camera_angle_point", "", "", true, 0, false, ""},
    {10, "camera_intro_point", "", "", true, 0, false, ""},
    {11, "camera_einde_point", "", "", true, 0, false, ""},
    {12, "camera_arena", "", "", true, 0, false, "Create DrawBegin"},
    {13, "camera_arena_line", "camera_arena", "", true, 0, false, "Create DrawBegin DrawEnd"},
    {14, "obj_intro_arena", "", "", true, 0, false, "Create"},
    {15, "obj_einde_arena", "", "spr_treasure_kruis", true, 0, false, "Create Step"},
    {16, "obj_brievenbus_area", "", "", true, 0, false, "Create"},
    {17, "camera_arena_line_2", "camera_arena", "", true, 0, false, "Create DrawBegin DrawEnd"},
    {18, "obj_press_z_area", "", "", true, 0, false, "Create Alarm0 Step"},
    {19, "obj_xje", "", "spr_xje", true, 0, false, "Create Alarm0 Step Draw"},
    {20, "obj_ztje", "", "spr_ztje", true, 0, false, "Create Alarm0 Step Draw"},
    {21, "man_parent", "obj_capsule", "", true, 0, false, "Create Alarm0 Step EndStep Draw"},
    {22, "man", "man_parent", "", true, 0, false, "Create Step"},
    {23, "man_hand_voet", "", "", true, 0, false, "Create Step Draw"},
    {24, "buurman", "man_parent", "", true, 0, false, "Create Alarm7 Step EndStep Draw"},
    {25, "bubble", "", "", true, 0, false, "Create Step Draw"},
    {26, "talkie", "", "", true, -100000, false, "Create DrawEnd"},
    {27, "obj_moveable", "", "", true, 0, false, "Create EndStep"},
    {28, "obj_capsule", "obj_moveable", "", true, 0, false, "Create Destroy Alarm0 Step Draw"},
    {29, "obj_cylinder", "obj_moveable", "", true, 0, false, "Create Destroy Step Draw"},
    {30, "obj_ball", "obj_moveable", "", true, 0, false, "Create Destroy Alarm11 Step Draw"},
    {31, "obj_zaag", "obj_capsule", "", true, 0, false, "Create Alarm1 Step EndStep Draw"},
    {32, "obj_schep", "obj_capsule", "", true, 0, false, "Create Step EndStep Draw"},
    {33, "obj_gieter", "obj_schep", "", true, 0, false, "Create Step Draw"},
    {34, "obj_brush", "obj_schep", "", true, 0, false, "Create Step Draw"},
    {35, "obj_schaar", "obj_moveable", "", true, 0, false, "Create Step EndStep Draw"},
    {36, "obj_voetbalveld", "", "", true, 0, false, "Create Destroy Draw DrawBegin"},
    {37, "obj_voetbal", "obj_ball", "", true, 0, false, "Create Draw"},
    {38, "obj_bush", "", "spr_bosje2", true, 0, false, "Create Draw"},
    {39, "obj_big_bush", "", "spr_bosje_groot", true, 0, false, "Create Draw"},
    {40, "obj_really_big_bush", "", "spr_bosje_groot", true, 0, false, "Create Step Draw"},
    {41, "obj_mushroom", "", "", true, 0, false, "Create Step Draw"},
    {42, "obj_tree", "obj_cylinder", "", true, 0, false, "Create Destroy Step BeginStep Draw KeyPress32"},
    {43, "obj_tree_fake", "", "", true, 0, false, "Create Destroy Step Draw KeyPress32"},
    {44, "obj_tree_top", "obj_moveable", "", true, 0, false, "Create Alarm0 Step Draw DrawBegin"},
    {45, "obj_tree_top_fake", "obj_moveable", "", true, 0, false, "Create Alarm0 Step Draw"},
    {46, "obj_hek", "", "", false, 0, false, "Create Step"},
    {47, "obj_hek_optie", "obj_moveable", "", true, 0, false, "Create Step Draw"},
    {48, "obj_hek_gate", "obj_capsule", "", true, 0, false, "Create Step Draw"},
    {49, "obj_paaltje", "obj_cylinder", "", true, 0, false, "Create Step Draw"},
    {50, "obj_gat", "obj_moveable", "spr_gat", true, 0, false, "Create Step Draw"},
    {51, "obj_scarecrow", "obj_ball", "", true, 0, false, "Create Step Draw"},
    {52, "obj_flower", "obj_ball", "", true, 0, false, "Create Step Draw"},
    {53, "tree_stump", "obj_cylinder", "", true, 0, false, "Create Step Draw"},
    {54, "obj_boulder", "obj_cylinder", "spr_boulder_dino", true, 0, false, "Create Draw"},
    {55, "obj_navigationpole", "obj_cylinder", "", true, 0, false, "Create Draw"},
    {56, "obj_windstreak", "", "", true, 0, false, "Create Destroy Step Draw"},
    {57, "obj_windstreakspawner", "", "", true, 0, false, "Create Step"},
    {58, "obj_grasgebied", "", "", true, 0, false, "Create Draw"},
    {59, "obj_mosje", "", "", true, 0, false, "Create"},
    {60, "obj_rope", "", "", true, 0, true, "Create Step Draw"},
    {61, "obj_ladder", "obj_capsule", "", true, 0, false, "Create Step EndStep Draw"},
    {62, "obj_balk", "obj_capsule", "", true, 0, false, "Create Step Draw"},
    {63, "obj_stok", "obj_moveable", "", true, 0, false, "Create Alarm0 Step Draw"},
    {64, "obj_rock", "obj_ball", "spr_rock", true, 0, false, "Create Step Draw"},
    {65, "obj_apple", "obj_ball", "", true, 0, false, "Create Destroy Step Draw"},
    {66, "obj_seed", "obj_moveable", "", true, 0, false, "Create Draw"},
    {67, "obj_graspatch", "obj_moveable", "", true, 0, false, "Create Step Draw"},
    {68, "obj_onkruid", "obj_moveable", "", true, 0, false, "Create Step Draw"},
    {69, "obj_applehole", "", "", true, 0, false, "Create Step Draw"},
    {70, "obj_brievenbus", "obj_ball", "", true, 0, false, "Create Alarm0 Step Draw"},
    {71, "obj_golfplaat", "obj_balk", "", true, 0, false, "Create Step Draw"},
    {72, "obj_plank", "obj_balk", "", true, 0, false, "Create Draw"},
    {73, "obj_deliverpoint", "", "", true, 0, false, "Create Step Draw"},
    {74, "obj_doel_target", "", "", true, 0, false, "Create Draw"},
    {75, "obj_teken_target", "", "", true, 0, false, "Create Draw"},
    {76, "obj_waypoint", "", "", true, 0, false, "Create Draw"},
    {77, "obj_hek_oud", "obj_capsule", "", true, 0, false, "Create Draw"},
    {78, "obj_barrel", "obj_ball", "", true, 0, false, "Create Draw"},
    {79, "obj_battery", "obj_ball", "", true, 0, false, "Create Draw"},
    {80, "obj_car", "obj_moveable", "spr_tmp_car", true, 0, false, "Create Step Draw"},
    {81, "obj_wire", "obj_rope", "", true, 0, false, "Create"},
    {82, "obj_ant", "", "", true, 0, false, "Create Step Draw"},
    {83, "obj_voetstap_smoke", "obj_moveable", "", true, 0, false, "Create Step Draw"},
    {84, "obj_smoke", "", "", true, 0, false, "Create Step Draw"},
    {85, "obj_hammer", "obj_ball", "", true, 0, false, "Create Draw"},
    {86, "obj_boomstronk", "obj_hek", "", true, 0, false, "Create Destroy Draw"},
    {87, "obj_boomstronk_next", "", "", true, 0, false, "Create"},
    {88, "obj_gras_drawer", "", "", true, 0, false, "Create"},
    {89, "obj_gras_klein", "obj_gras_drawer", "", true, 0, false, "Create"},
    {90, "obj_muur", "obj_hek", "", true, 0, false, "Create Destroy Step Draw"},
    {91, "obj_ijzeren_hek", "obj_hek", "", true, 0, false, "Create Destroy Step Draw"},
    {92, "obj_bord", "obj_cylinder", "", true, 0, false, "Create Step Draw DrawEnd"},
    {93, "obj_zand_patch", "", "", false, 0, false, "Create"},
    {94, "obj_fundering", "obj_zand_patch", "", false, 0, false, "Create"},
    {95, "obj_skelter", "obj_capsule", "", true, 0, false, "Create Alarm0 Step EndStep Draw"},
    {96, "obj_karretje", "obj_capsule", "", true, 0, false, "Create Step EndStep Draw"},
    {97, "obj_skelter_wiel", "obj_moveable", "", true, 0, false, "Create Draw"},
    {98, "obj_autoband_in", "", "", true, 0, false, "Create"},
    {99, "obj_stok_spawner", "", "", true, 0, false, "Create"},
    {100, "obj_autoband", "obj_ball", "", true, 0, false, "Create Step Draw"},
    {101, "obj_wereld_rand", "", "", true, 0, false, "Create Destroy DrawEnd"},
    {102, "obj_midden_rand", "obj_wereld_rand", "", true, 0, false, "Create Destroy DrawEnd"},
    {103, "obj_gat_balk", "", "", true, 0, false, "Create"},
    {104, "obj_gat_balk_kort", "", "", true, 0, false, "Create"},
    {105, "obj_dwars_balk", "", "", true, 0, false, "Create"},
    {106, "obj_balk_kort", "", "", true, 0, false, "Create"},
    {107, "obj_autoband_boom", "", "", true, 0, false, "Create"},
    {108, "obj_ballon", "obj_ball", "", true, 0, false, "Create Step Draw"},
    {109, "obj_schaap_no_wol", "", "", true, 0, false, "Create Draw"},
    {110, "obj_end_letter", "obj_letter", "spr_letter", true, 0, false, "Create"},
    {111, "intro", "", "spr_tov", true, kIntroDepth, false, "Create Alarm0 Alarm1 Alarm2 Alarm3 Step DrawEnd"},
    {112, "obj_orchard_arena", "camera_arena", "", true, 0, false, "Create"},
    {113, "camera_arena_playground", "camera_arena", "", true, 0, false, ""},
};

// The script table. The scripts whose index the game's code or data holds are
// at those indices; the others fill the free places in name order.
struct ScriptAt {
    int index;
    const char* name;
};
// These 19 names are written first, each at its own index. The order of the rows does not matter,
// but each index must be below kScriptCount and be used once.
const ScriptAt kPlacedScripts[] = {
    {32, "text_draw"},          {107, "man_klim_state"},   {136, "world_create"},
    {137, "script163"},         {138, "world_init"},        {139, "string_rpad"},
    {140, "grass_update"},      {141, "grass_draw"},        {142, "man_ga_op_ladder"},
    {143, "check_letter_requirement"}, {144, "spawn_letter_for_level"}, {145, "buurman_go_to_mission"},
    {90, "mission_voetbal"},    {93, "mission_apples"},     {96, "mission_tuin"},
    {147, "handle_missions_old"}, {149, "start_level"},     {150, "add_blad"},
    {154, "waypoint_position"},
};
// These 162 names are placed in the order written here; nothing sorts them later. Adding or
// removing one shifts the index of the names after it, up to the last. A script that must keep its
// index belongs in kPlacedScripts.
const char* const kOtherScripts[] = {
    "add_to_ignore_list", "add_voetstap", "apples_in_tree", "attach_kart", "balk_add_touw", "balk_knip",
    "balk_remove_touw", "balk_uitgraven", "ball_ball_collision", "bezier", "bezier_part", "bezier_screen",
    "boom_val_om", "buur_try_pick_up", "buurman_apples", "buurman_follow_player", "buurman_logic", "buurman_tuin",
    "buurman_voetbal", "capsule_ball_collision", "capsule_capsule_collision", "check_craft", "check_goals",
    "check_window_resize", "circle", "circle_half", "circle_half_hires", "circle_on_paintable", "circle_screen",
    "clear_objects", "closest_waypoint_to_target", "collide_boundary", "collide_hek", "color_hex", "combine_ladders",
    "combine_treasure_maps", "complete_mission", "connect_balken", "connect_capsules", "continous_bezier",
    "craft_attach_wheel", "craft_small_ladder", "create_hek", "create_hek_optie", "create_obj", "cubic_bezier",
    "cull_object", "cylinder_ball_collision", "cylinder_capsule_collision", "detach_rope", "disconnect_balken",
    "disconnect_capsules", "disconnect_golfplaat", "dot", "draw_kleed", "draw_man_ledematen", "draw_schaap_ogen",
    "draw_shadow", "draw_sprite_pos_fixed", "draw_surface_pos", "draw_wol", "draw_world", "ds_list_contains", "ease",
    "feed_sheep", "find_camera", "free_surfaces", "gat_draw", "getsign", "handle_missions", "init_mission",
    "instance_exists_real", "instance_nth_nearest", "is_in_ignore_list", "is_in_polygon", "lerp_angle", "line",
    "line_line_distance_3d_squared", "line_rounded", "line_screen", "maak_gate", "maak_hekje", "make_rope",
    "man_hold_item", "man_jump", "man_let_go", "man_logic", "man_pick_up", "man_set_positioning_vars",
    "man_spring_op_iets", "manage_culling", "mark_as_static", "mission_apples_start", "mission_tuin_init",
    "mission_tuin_start", "mission_voetbal_start", "nearest_craftable", "nearest_item", "nearest_ladderable",
    "nearest_ropeable", "obj_is_culled", "objects_in_car", "opgepakt", "paintable_draw",
    "paintable_init", "plaats_balk_in_gat", "place_head_on_scarecrow", "plant_seed", "play_goal_sound", "point_dist",
    "point_dist_3d", "point_dist_3d_squared", "point_dist_squared", "point_line_distance_2d_squared",
    "point_line_distance_3d", "point_line_distance_3d_squared", "point_line_projection_3d", "position_to_depth", "quad",
    "remove_from_array", "remove_from_ignore_list", "resize_application_surface", "roundrect_screen", "sagitta",
    "schatkaart_complete", "screen_pos_to_world_pos", "set_aspect_zoom", "set_axes", "set_gamepad_controls",
    "set_hek_next", "set_pixel_size", "slow_capsule", "sound", "sound_world", "spawn_apple", "sphere_line_collision",
    "spring", "spring_capsule_ball", "spring_capsule_to_point", "spring_capsules", "spring_node",
    "spring_node_to_point", "spring_to_point", "sprite", "sprite_grounded", "sprite_line", "sprite_normal",
    "sprite_perspective", "sprite_screen", "sqrt_", "stap_voet", "start_craft", "stick_in_ground", "surface_grounded",
    "surface_perspective", "toggle_fullscreen", "triangle", "triangle_screen", "uncull_object", "unmark_as_static",
    "world_pos_to_screen_pos", "zorg_voor_genoeg_appels",
};
// The exact sum of both tables, 19 placed names and 162 others. It has to change with them: too
// small and ScriptTable runs out of places, too large and it finds a free one, and either way it
// throws.
constexpr size_t kScriptCount = 181;

using S = SpriteShape;
// One more than the highest pinned index, 58. The table below has 17 pinned sprites and 40 others,
// 57 in all, so two places stay empty.
constexpr int kSpriteCount = 59;
// Sizes, origins and frame counts as the game gives them; the sprites marked
// "chosen" in docs/GAME_FACTS.md have sizes the project chose. The shape is
// what the generated picture shows, in the colour given.
const SpriteFacts kSprites[] = {
    {0, "spr_pixel", 2, 2, 1, 1, 1, S::Fill, 0xFFFFFF},
    {1, "spr_circle_8", 16, 16, 8, 8, 1, S::Disc, 0xFFFFFF},
    {2, "spr_circle_16", 32, 32, 16, 16, 1, S::Disc, 0xFFFFFF},
    {3, "spr_circle_32", 64, 64, 32, 32, 1, S::Disc, 0xFFFFFF},
    {4, "spr_circle_64", 128, 128, 64, 64, 1, S::Disc, 0xFFFFFF},
    {6, "spr_circle_64_half", 128, 64, 64, 64, 1, S::HalfDisc, 0xFFFFFF},
    {8, "spr_circle_128", 256, 256, 128, 128, 1, S::Disc, 0xFFFFFF},
    {10, "spr_circle_256", 512, 512, 256, 256, 1, S::Disc, 0xFFFFFF},
    {11, "spr_tree_shadow_2", 539, 533, 263, 263, 1, S::Shadow, 0},
    {13, "spr_circle_256_half", 512, 256, 256, 256, 1, S::HalfDisc, 0xFFFFFF},
    {16, "spr_boomstam_eind", 32, 32, 32, 32, 4, S::EndGrain, 0xFFFFFF},
    {20, "spr_gat", 64, 64, 32, 32, 1, S::Hole, 0x000000},
    {26, "spr_hammer", 32, 16, 16, 8, 1, S::Hammer, 0x8A8A8A},
    {32, "spr_zaag", 128, 32, 0, 16, 1, S::Saw, 0xB0B8C0},
    {45, "spr_mond", 32, 32, 16, 16, 2, S::Mouth, 0x7A2020},
    {47, "spr_blad2", 30, 26, 15, 13, 1, S::Leaf, 0xFFFFFF},
    {58, "spr_skelter_balk", 370, 31, 185, 15, 1, S::KartBeam, 0xC04030},
    // The other named sprites, in name order in the free places.
    {-1, "spr_barrel_top", 32, 32, 16, 16, 1, S::BarrelLid, 0xFFFFFF},
    {-1, "spr_bladeren", 195, 173, 97, 86, 1, S::Blob, 0xFFFFFF},
    {-1, "spr_boom_randje", 30, 26, 22, 13, 1, S::Ragged, 0xFFFFFF},
    {-1, "spr_boom_randje_lang", 128, 16, 64, 8, 2, S::BarkStrip, 0xFFFFFF},
    {-1, "spr_boomstronk", 200, 90, 100, 45, 1, S::Bark, 0x8B5A2B},
    {-1, "spr_boomstronk_eind", 64, 64, 32, 32, 4, S::LogEnd, 0xD2A56E},
    {-1, "spr_bord_tekst", 14, 10, 0, 0, 1, S::SignPlate, 0x3A2A1E},
    {-1, "spr_bosje2", 129, 95, 65, 82, 2, S::Bush, 0xFFFFFF},
    {-1, "spr_bosje_groot", 217, 164, 109, 123, 3, S::Bush, 0xFFFFFF},
    {-1, "spr_boulder_dino", 172, 120, 86, 60, 1, S::Boulder, 0x8C8C84},
    {-1, "spr_brievenbus", 16, 16, 8, 8, 2, S::Mailbox, 0xC03A2E},
    {-1, "spr_brush", 29, 28, 3, 14, 1, S::Brush, 0x6B4A2A},
    {-1, "spr_fundering", 286, 290, 0, 0, 1, S::Foundation, 0xA0A0A0},
    {-1, "spr_flower", 78, 78, 38, 37, 3, S::Flower, 0xE04080},
    {-1, "spr_gieter", 80, 47, 21, 2, 6, S::WateringCan, 0x40A040},
    {-1, "spr_ijzeren_hek", 100, 80, 0, 0, 1, S::IronFence, 0x303030},
    {-1, "spr_letter", 37, 43, 18, 21, 1, S::Envelope, 0xF0E8D0},
    {-1, "spr_letter_end", 300, 330, 150, 165, 1, S::LetterSheet, 0xF0E8D0},
    {-1, "spr_letter_intro", 300, 330, 150, 165, 5, S::LetterPage, 0xF0E8D0},
    {-1, "spr_mushroom_top", 128, 64, 64, 64, 1, S::MushroomCap, 0xFFFFFF},
    {-1, "spr_pijltje", 39, 23, 19, -50, 1, S::Arrow, 0xFFFFFF},
    {-1, "spr_ring_64", 128, 128, 64, 64, 1, S::Ring, 0xFFFFFF},
    {-1, "spr_rock", 32, 32, 16, 32, 1, S::Dome, 0xFFFFFF},
    {-1, "spr_schep", 29, 28, 3, 14, 1, S::Shovel, 0x909090},
    {-1, "spr_seed", 34, 11, 17, 5, 1, S::Seed, 0xC8A060},
    {-1, "spr_tmp_car", 48, 64, 24, 32, 1, S::ToyCar, 0xD03030},
    {-1, "spr_touw_lelijk", 10, 2, 5, 1, 1, S::RopeBand, 0xFFB775},
    {-1, "spr_tov", 200, 300, 100, 150, 4, S::Figure, 0x303030},
    {-1, "spr_tovhaartjes", 200, 300, 100, 150, 3, S::Strokes, 0x101010},
    {-1, "spr_treasure_kruis", 64, 64, 32, 32, 1, S::Cross, 0xC02020},
    {-1, "spr_treasure_map", 217, 211, 108, 105, 4, S::MapQuarter, 0xE0C890},
    {-1, "spr_treasure_map_world", 32, 32, 16, 16, 1, S::MapPiece, 0xE0C890},
    {-1, "spr_tree_shadow", 256, 256, 128, 128, 2, S::Shadow, 0},
    {-1, "spr_uitroepteken", 148, 148, 74, 74, 2, S::Exclamation, 0xFFD020},
    {-1, "spr_wiel_64", 128, 128, 64, 64, 2, S::Wheel, 0x303030},
    {-1, "spr_wiel_64_half", 128, 64, 64, 64, 2, S::HalfWheel, 0x303030},
    {-1, "spr_xje", 131, 131, 65, 65, 2, S::KeyX, 0x4060E0},
    {-1, "spr_zandpatch", 204, 103, 99, 52, 1, S::Sand, 0xE0C890},
    {-1, "spr_zandpatch_0", 232, 142, 121, 68, 1, S::Sand, 0xE0C890},
    {-1, "spr_ztje", 131, 131, 65, 65, 2, S::KeyZ, 0x40C060},
};

// The sound table of 123 places: the sounds whose index the game holds at
// those indices, the others in name order in the free places; the places
// left over stay empty.
struct SoundAt {
    // The fixed place in the sound table, or -1 for a sound that takes a free place in name order.
    int index;
    const char* name;
    SoundKind kind;
    double seconds;
    // Left out in most rows, which then do not loop; the looping sounds state true.
    bool loop = false;
};
using K = SoundKind;
// The highest pinned index is 122. With 29 pinned sounds and 77 others, 106 places are filled and
// 17 remain empty.
constexpr int kSoundCount = 123;
// What each sound is, its length, and whether the game plays it looping.
const SoundAt kSounds[] = {
    {0, "snd_footstep_normal0", K::Footstep, 0.12},
    {1, "snd_footstep_normal1", K::Footstep, 0.12},
    {2, "snd_footstep_normal2", K::Footstep, 0.12},
    {3, "snd_footstep_normal3", K::Footstep, 0.12},
    {4, "snd_footstep_normal4", K::Footstep, 0.12},
    {5, "snd_footstep_normal5", K::Footstep, 0.12},
    {6, "snd_footstep_wood1", K::FootstepWood, 0.14},
    {7, "snd_footstep_wood2", K::FootstepWood, 0.14},
    {8, "snd_footstep_wood0", K::FootstepWood, 0.14},
    {13, "snd_buurman_land", K::Landing, 0.25},
    {14, "snd_ambience", K::Ambience, 4.0, true},
    {20, "snd_objectLand_normal0", K::Landing, 0.25},
    {23, "snd_objectLand_stone0", K::LandingStone, 0.2},
    {24, "snd_objectLand_wood0", K::LandingWood, 0.25},
    {36, "snd_grab_wood0", K::Grab, 0.12},
    {37, "snd_grab_normal0", K::Grab, 0.12},
    {43, "snd_grassBackInHole0", K::Rustle, 0.4},
    {45, "snd_seedToFlower0", K::Sprout, 0.5},
    {47, "snd_seedPlant0", K::SoftPluck, 0.2},
    {52, "snd_logInHole0", K::LogIn, 0.35},
    {54, "snd_ladderClimb1", K::WoodKnock, 0.1},
    {55, "snd_ladderClimb0", K::WoodKnock, 0.1},
    {80, "snd_kaartCombine0", K::Paper, 0.3},
    {81, "snd_kaartCombine1", K::Paper, 0.3},
    {86, "snd_skelterDrive0", K::Rolling, 1.0, true},
    {87, "snd_treeLeafFall0", K::Leaves, 0.6},
    {88, "snd_treeLeafFall1", K::Leaves, 0.6},
    {121, "sou_menu_move", K::MenuMove, 0.06},
    {122, "sou_select", K::MenuSelect, 0.2},
    {-1, "snd_balkConnect0", K::WoodClunk, 0.2},
    {-1, "snd_balkConnect1", K::WoodClunk, 0.2},
    {-1, "snd_buurmanSoundtrack0", K::Music, 8.0, true},
    {-1, "snd_buurmanSoundtrack1", K::Music, 8.0, true},
    {-1, "snd_buurmanSoundtrack2", K::Music, 8.0, true},
    {-1, "snd_buurman_jump", K::VoiceJump, 0.2},
    {-1, "snd_craft_normal0", K::CraftPuff, 0.35},
    {-1, "snd_craft_shovel0", K::CraftMetal, 0.4},
    {-1, "snd_gieterNew", K::Pour, 1.5, true},
    {-1, "snd_goalAchieved0", K::Chime, 1.0},
    {-1, "snd_goalAchieved1", K::Chime, 1.0},
    {-1, "snd_ladderPlace0", K::WoodClunk, 0.25},
    {-1, "snd_ladderPlace1", K::WoodClunk, 0.25},
    {-1, "snd_ladderPlace2", K::WoodClunk, 0.25},
    {-1, "snd_landOnTire0", K::Boing, 0.35},
    {-1, "snd_landOnTire1", K::Boing, 0.35},
    {-1, "snd_letterAppear0", K::Tick, 0.04},
    {-1, "snd_letterAppear1", K::Tick, 0.04},
    {-1, "snd_letterAppear2", K::Tick, 0.04},
    {-1, "snd_logOutOfHole0", K::Scrape, 0.4},
    {-1, "snd_mirlenGrab0", K::VoiceGrab, 0.18},
    {-1, "snd_mirlenGrab1", K::VoiceGrab, 0.18},
    {-1, "snd_mirlenRelease0", K::VoiceRelease, 0.22},
    {-1, "snd_objectLand_brush0", K::LandingLight, 0.15},
    {-1, "snd_objectLand_gieter0", K::LandingMetal, 0.3},
    {-1, "snd_objectLand_grass0", K::LandingLight, 0.15},
    {-1, "snd_objectLand_seed0", K::LandingLight, 0.1},
    {-1, "snd_objectLand_shovel0", K::LandingMetal, 0.3},
    {-1, "snd_onkruid_remove0", K::Rip, 0.3},
    {-1, "snd_onkruid_remove1", K::Rip, 0.3},
    {-1, "snd_ropeAttach0", K::Creak, 0.3},
    {-1, "snd_schaarKnip_normal0", K::Snip, 0.15},
    {-1, "snd_schaarKnip_normal1", K::Snip, 0.15},
    {-1, "snd_schaarKnip_schaap0", K::Snip, 0.15},
    {-1, "snd_schaarKnip_schaap1", K::Snip, 0.15},
    {-1, "snd_schaarKnip_touw0", K::Snip, 0.15},
    {-1, "snd_schaarKnip_touw1", K::Snip, 0.15},
    {-1, "snd_sheepBeh0", K::Bleat, 0.7},
    {-1, "snd_sheepBeh1", K::Bleat, 0.7},
    {-1, "snd_sheepBeh2", K::Bleat, 0.7},
    {-1, "snd_sheepBeh3", K::Bleat, 0.7},
    {-1, "snd_sheepEat0", K::Munch, 0.5},
    {-1, "snd_sheepEat1", K::Munch, 0.5},
    {-1, "snd_shovel_dig0", K::Dig, 0.35},
    {-1, "snd_shovel_dig1", K::Dig, 0.35},
    {-1, "snd_skelterNoise0", K::Rattle, 0.25},
    {-1, "snd_skelterNoise1", K::Rattle, 0.25},
    {-1, "snd_skelterNoise2", K::Rattle, 0.25},
    {-1, "snd_skelterNoise3", K::Rattle, 0.25},
    {-1, "snd_takBreek0", K::Snap, 0.15},
    {-1, "snd_takBreek1", K::Snap, 0.15},
    {-1, "snd_tarvoGrab0", K::VoiceGrab, 0.18},
    {-1, "snd_tarvoGrab1", K::VoiceGrab, 0.18},
    {-1, "snd_tarvoGrab2", K::VoiceGrab, 0.18},
    {-1, "snd_tarvoRelease0", K::VoiceRelease, 0.22},
    {-1, "snd_tarvoRelease1", K::VoiceRelease, 0.22},
    {-1, "snd_treeBreak", K::TreeFall, 1.5},
    {-1, "snd_zwaarGrab0", K::HeavyGrab, 0.4},
    {-1, "snd_zwaarGrab1", K::HeavyGrab, 0.4},
    {-1, "snd_zwaarRelease0", K::Exhale, 0.35},
    {-1, "snd_zwaarRelease1", K::Exhale, 0.35},
    {-1, "sou_horn_1", K::Horn, 0.6},
    {-1, "sou_tovrek_chinese", K::Name, 0.9},
    {-1, "sou_tovrek_czech", K::Name, 0.9},
    {-1, "sou_tovrek_dutch", K::Name, 0.9},
    {-1, "sou_tovrek_finland", K::Name, 0.9},
    {-1, "sou_tovrek_france", K::Name, 0.9},
    {-1, "sou_tovrek_german", K::Name, 0.9},
    {-1, "sou_tovrek_hungary", K::Name, 0.9},
    {-1, "sou_tovrek_iceland", K::Name, 0.9},
    {-1, "sou_tovrek_indonesia", K::Name, 0.9},
    {-1, "sou_tovrek_italy", K::Name, 0.9},
    {-1, "sou_tovrek_japan", K::Name, 0.9},
    {-1, "sou_tovrek_korea", K::Name, 0.9},
    {-1, "sou_tovrek_spain", K::Name, 0.9},
    {-1, "sou_zagen", K::SawRasp, 2.0, true},
    {-1, "sou_zagen_start_end", K::SawStroke, 0.5},
};

// Finds an object's index by its name, for the room's instances. A name missing from kObjects
// throws, so a misspelt placement stops the build instead of placing a wrong object.
int ObjectIndex(const std::string& name)
{
    for (const ObjectFacts& facts : kObjects)
        if (name == facts.name) return facts.index;
    throw std::logic_error("no object " + name);
}

// Splits the event words at white space and turns each into a pair of kind and number, keeping
// their order. The object's name is used only in the error text.
std::vector<vlpack::ObjectEvent> ParseEvents(const std::string& object, const char* text)
{
    std::vector<vlpack::ObjectEvent> events;
    std::istringstream words(text);
    std::string word;
    // Handles words made of a prefix and a number, and adds the event itself when it matches.
    // "Alarm11" with the prefix "Alarm" and kind 2 gives {2, 11}; "KeyPress82" gives {9, 82}. A
    // bare "Alarm" is refused by the length test, since std::stoi would have no digits to read.
    auto numbered = [&](const char* prefix, int kind) {
        size_t length = std::char_traits<char>::length(prefix);
        if (word.compare(0, length, prefix) != 0 || word.size() == length) return false;
        events.push_back({kind, std::stoi(word.substr(length))});
        return true;
    };
    // Words with a fixed pair. Several share a kind and differ by the second number: Step,
    // BeginStep and EndStep are all kind 3, with 0, 1 and 2. The map is static, so it is built
    // once and shared by the calls for all objects.
    static const std::map<std::string, vlpack::ObjectEvent> kPlain = {
        {"Create", {0, 0}},    {"Destroy", {1, 0}}, {"Step", {3, 0}},      {"BeginStep", {3, 1}},
        {"EndStep", {3, 2}},   {"GameEnd", {7, 3}}, {"Draw", {8, 0}},      {"DrawBegin", {8, 72}},
        {"DrawEnd", {8, 73}},
    };
    while (words >> word) {
        auto plain = kPlain.find(word);
        // A word is tried as a plain one first, then as an alarm, then as a key press. numbered
        // adds the event as a side effect, and the && stops at the first match, so one word adds
        // one event. Only a word that fails all three tests throws.
        if (plain != kPlain.end())
            events.push_back(plain->second);
        else if (!numbered("Alarm", 2) && !numbered("KeyPress", 9))
            throw std::logic_error("unknown event word " + word + " of " + object);
    }
    return events;
}

// Lays out the script names by index in three steps: the pinned names, then the others into the
// gaps, then a check that no gap is left. The pinned names must go first, or the others would take
// their places.
std::vector<vlpack::Script> ScriptTable()
{
    std::vector<std::string> names(kScriptCount);
    // at checks the range, so a pinned index of 181 or more throws std::out_of_range. Two pinned
    // names at one index would overwrite each other here and leave the table one name short, which
    // the check for free places below then catches.
    for (const ScriptAt& placed : kPlacedScripts) names.at(size_t(placed.index)) = placed.name;
    // Never goes back: places before next are already filled, so a single pass over the table
    // serves all names. The first 32 names take 0 to 31, ending with collide_boundary; 32 is held
    // by text_draw, so collide_hek goes to 33.
    size_t next = 0;
    for (const char* name : kOtherScripts) {
        while (next < names.size() && !names[next].empty()) ++next;
        // Once the places run out, next equals the size and at throws, so a name too many is not
        // dropped silently.
        names.at(next) = name;
    }
    std::vector<vlpack::Script> scripts;
    for (const std::string& name : names) {
        // An empty name marks a place that nothing filled. Scripts, unlike sprites and sounds, may
        // not leave one.
        if (name.empty()) throw std::logic_error("the script table has a free place");
        scripts.push_back({name});
    }
    return scripts;
}

// Builds the one room with three instances. Their objects are looked up by name in kObjects, so
// this does not depend on Game_Describe having filled its object list.
vlpack::Room Room0()
{
    vlpack::Room room;
    room.name = "room0";
    room.width = 1500;
    room.height = 1500;
    room.speed = 60;
    room.flags = 1; // views enabled
    vlpack::RoomView& view = room.views[0];
    view.visible = true;
    // View and port have the same size, so the view is shown at a scale of one to one; it is also
    // the 800 by 600 of the window in the header.
    view.viewWidth = view.portWidth = 800;
    view.viewHeight = view.portHeight = 600;
    // Adds one instance at x, y. The id is given by the caller and must be different for each
    // instance.
    auto place = [&](const char* object, int id, int x, int y) {
        vlpack::RoomInstance instance;
        instance.object = ObjectIndex(object);
        instance.id = id;
        instance.x = x;
        instance.y = y;
        room.instances.push_back(instance);
    };
    place("o_camera", 100000, 736, 768);
    place("world", 100001, 0, 0);
    // The highest instance id in the room. Game_Describe repeats it as header.lastInstanceId, so a
    // further instance with a higher id means changing both.
    place("intro", 100002, 128, 128);
    return room;
}

} // namespace

// Gives the sprite table with each sprite at its own index. It is built on the first call and kept
// for the rest of the run, so the returned reference stays valid and later calls cost nothing.
const std::vector<SpriteFacts>& Game_Sprites()
{
    static const std::vector<SpriteFacts> table = [] {
        // Starts with every place marked free by index -1. The places that no sprite takes keep
        // that mark and an empty name, and a caller has to skip them.
        std::vector<SpriteFacts> placed(kSpriteCount, SpriteFacts{-1, "", 0, 0, 0, 0, 0, S::Fill, 0});
        std::vector<SpriteFacts> others;
        for (const SpriteFacts& sprite : kSprites) {
            // In kSprites a negative index means that any free place will do. These sprites wait
            // until the pinned ones are in, since only then are the gaps known.
            if (sprite.index < 0) {
                others.push_back(sprite);
                continue;
            }
            // at throws for an index beyond the table, which makes the unchecked access on the
            // next line valid. An index already set means the place is taken.
            if (placed.at(size_t(sprite.index)).index >= 0) throw std::logic_error("two sprites at one index");
            placed[size_t(sprite.index)] = sprite;
        }
        // The sorted names decide the places, not the order of the rows: spr_fundering is written
        // before spr_flower above but gets the later place. A new name therefore shifts the
        // unpinned sprites that sort after it.
        std::sort(others.begin(), others.end(),
                  [](const SpriteFacts& a, const SpriteFacts& b) { return std::string(a.name) < b.name; });
        size_t next = 0;
        // Taken by value, because the copy gets its index before it is stored. The first gaps are
        // 5, 7 and 9, which go to spr_barrel_top, spr_bladeren and spr_boom_randje; after the last
        // name, 56 and 57 are still free.
        for (SpriteFacts sprite : others) {
            while (next < placed.size() && placed[next].index >= 0) ++next;
            sprite.index = int(next);
            placed.at(next) = sprite;
        }
        return placed;
    }();
    return table;
}

// Counts the places, not the sprites, so the empty ones are included and it equals the size of
// Game_Sprites().
int Game_SpriteCount() { return kSpriteCount; }

// The paths are absolute, so whatever opens them needs the DejaVu fonts installed in exactly that
// directory. The list is built once and shared by reference.
const std::vector<FontFacts>& Game_Fonts()
{
    static const std::vector<FontFacts> fonts = {
        {"fnt_waku", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 96, 32, 126},
        {"fnt_editor", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 14, 32, 126},
    };
    return fonts;
}

// Places the sounds as Game_Sprites places the sprites, pinned ones first and the rest by name.
// The result is built anew and returned by value on each call, so a caller owns its copy.
std::vector<SoundFacts> Game_Sounds()
{
    // An empty name marks a free place here, as SoundFacts is given no index. After filling,
    // places 104 to 120 still have it.
    std::vector<SoundFacts> table(kSoundCount, SoundFacts{"", K::Tick, 0, false, 0});
    std::vector<SoundFacts> others;
    // Counts the name recordings in the order of the rows, before any sorting: chinese gets
    // variant 0, czech 1 and dutch 2. Moving those rows changes the variants.
    int names = 0;
    for (const SoundAt& sound : kSounds) {
        SoundFacts facts{sound.name, sound.kind, sound.seconds, sound.loop, 0};
        // Sounds of one kind differ by the number that ends their name, the
        // name recordings by their language's place in the table.
        const size_t digits = facts.name.find_last_not_of("0123456789") + 1;
        // digits is where the closing run of digits starts. For snd_footstep_normal3 the rest is
        // "3" and the variant 3. For snd_treeBreak it equals the name's length, so std::stoi is
        // not called on an empty string and the variant stays 0.
        if (digits < facts.name.size()) facts.variant = std::stoi(facts.name.substr(digits));
        if (sound.kind == K::Name) facts.variant = names++;
        if (sound.index < 0)
            others.push_back(facts);
        else if (!table.at(size_t(sound.index)).name.empty())
            throw std::logic_error("two sounds at one index");
        else
            table[size_t(sound.index)] = facts;
    }
    std::sort(others.begin(), others.end(), [](const SoundFacts& a, const SoundFacts& b) { return a.name < b.name; });
    size_t next = 0;
    // A place just filled has a name, so the next round moves past it by itself. The first gaps, 9
    // and 10, go to snd_balkConnect0 and snd_balkConnect1. If the table were full, at would throw.
    for (const SoundFacts& facts : others) {
        while (!table.at(next).name.empty()) ++next;
        table[next] = facts;
    }
    return table;
}

// Assembles the description from the tables above. The name lookups are filled before the object
// loop, which needs them for sprites and parents. Each call builds a new description, and a
// mistake in the tables ends it with an exception.
vlpack::GameDescription Game_Describe()
{
    vlpack::GameDescription game;
    vlpack::Header& header = game.header;
    header.formatVersion = 16;
    header.majorVersion = 1;
    header.fileName = "Tarvo & Mirlen's Open Field";
    header.gameName = "Tarvo & Mirlen's Open Field";
    header.displayName = "Tarvo & Mirlen's Open Field";
    // Equals the id of the last instance placed in Room0.
    header.lastInstanceId = 100002;
    header.windowWidth = 800;
    header.windowHeight = 600;
    // The game reads gamepads 0 and 1: feature bit 2 lets the standard controllers be polled.
    header.featureBits = 1ull << 2;

    // The older option layout: one word per option; the audio-engine option
    // (bit 2) is the third word.
    game.options.currentLayout = false;
    game.options.flags = 1ull << 2;

    game.scripts = ScriptTable();

    // Taken from the finished table, not from kSprites, because the unpinned sprites have their
    // index only after placement.
    std::map<std::string, int> spriteIndex;
    for (const SpriteFacts& sprite : Game_Sprites())
        if (sprite.index >= 0) spriteIndex[sprite.name] = sprite.index;
    std::map<std::string, int> objectIndex;
    // Filled for all objects before the first one is built, since a parent can come later in the
    // table than its child.
    for (const ObjectFacts& facts : kObjects) objectIndex[facts.name] = facts.index;
    for (const ObjectFacts& facts : kObjects) {
        // Objects are stored by position, while parents and room instances refer to facts.index.
        // The two must agree, so a row left out or moved throws here instead of shifting the
        // references.
        if (size_t(facts.index) != game.objects.size()) throw std::logic_error("object table out of order");
        vlpack::Object object;
        object.name = facts.name;
        object.visible = facts.visible;
        object.depth = facts.depth;
        object.persistent = facts.persistent;
        // An empty string has the terminating zero as its first character, so the test is false
        // and the field keeps the default of vlpack::Object. A name that is given but unknown
        // makes at throw, for the parent as for the sprite.
        if (*facts.parent) object.parent = objectIndex.at(facts.parent);
        if (*facts.sprite) object.sprite = spriteIndex.at(facts.sprite);
        object.events = ParseEvents(facts.name, facts.events);
        game.objects.push_back(object);
    }
    game.rooms = {Room0()};
    // The FONT chunk's character map: 0..127 stand for themselves, 128..255
    // for the question mark.
    for (int i = 0; i < 256; ++i) game.fontCharMap.push_back(uint16_t(i < 128 ? i : 63));
    return game;
}
