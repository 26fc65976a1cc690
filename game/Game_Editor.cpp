// The in-game editor's start state: its spawn list, its (empty) record of
// created objects, which create_obj appends to, and its camera.
#include "game/Game_Runtime.h"

VLS_FUNCTION(vls_Script_find_camera);

VLS_FUNCTION(vls_Object_editor_Create_0)
{
    GameScript script("vls_Object_editor_Create_0", result);
    GameCode_Set(self, VAR_should_cull, GValue(0));
    GameCode_SetBuiltin(self, BVAR_depth, GValue(-10000));
    GameCode_Set(self, VAR_is_active, GValue(0));
    GameCode_Set(self, VAR_dont_clear, GValue(1));
    GameCode_Set(self, VAR_level_script, GValue(""));
    static const int kSpawnable[] = {
        OBJ_obj_karretje,       OBJ_obj_stok_spawner, OBJ_obj_tree_fake,     OBJ_obj_schaap_no_wol,
        OBJ_tree_stump,         OBJ_obj_treasure_map, OBJ_obj_letter,        OBJ_obj_brievenbus,
        OBJ_obj_ballon,         OBJ_obj_rope,         OBJ_obj_tree,          OBJ_obj_ladder,
        OBJ_obj_stok,           OBJ_obj_gieter,       OBJ_obj_schep,         OBJ_obj_schaar,
        OBJ_obj_boomstronk,     OBJ_obj_paaltje,      OBJ_obj_bush,          OBJ_obj_big_bush,
        OBJ_obj_really_big_bush, OBJ_obj_boulder,     OBJ_obj_navigationpole, OBJ_obj_mushroom,
        OBJ_obj_schaap,         OBJ_obj_gras_drawer,  OBJ_obj_gras_klein,    OBJ_obj_zand_patch,
        OBJ_obj_ijzeren_hek,    OBJ_obj_bord,         OBJ_obj_muur,          OBJ_obj_zaag,
        OBJ_obj_apple,          OBJ_obj_golfplaat,    OBJ_camera_arena,      OBJ_camera_arena_line_2,
        OBJ_obj_press_z_area,   OBJ_obj_einde_arena,  OBJ_obj_brievenbus_area,
    };
    int32_t count = 0;
    for (int object : kSpawnable)
        GameCode_Set(self, VAR_spawnable_obj, count++, GValue(object));
    GameCode_Set(self, VAR_spawnable_index, GValue(0));
    GameCode_Set(self, VAR_spawnable_count, GValue(count));
    GameCode_Set(self, VAR_created_obj, 0, GValue(GAME_NOONE));
    GameCode_Set(self, VAR_create_data, 0, GValue(-1));
    GameCode_Set(self, VAR_created_obj_count, GValue(0));
    GameCode_Set(self, VAR_selected_obj, GValue(GAME_NOONE));
    GameCode_CallScript(vls_Script_find_camera, self, other);
    return result;
}
