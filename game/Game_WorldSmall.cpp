// Small scripts around the world: falling leaves, texts at the camera's text
// scale, right padding, the waypoint blend, the grass drawing, clearing the
// world, the toy car's items, and the empty level scripts.
#include <cmath>

#include "game/Game_Runtime.h"

using namespace game;

VLS_FUNCTION(vls_Script_point_dist_squared);
VLS_FUNCTION(vls_Script_free_surfaces);
VLS_FUNCTION(vls_Script_line_rounded);

// add_blad(x, y, z, colour): one leaf into the ring of self's leaf slots.
VLS_FUNCTION(vls_Script_add_blad)
{
    GameScript script("vls_Script_add_blad", result);
    const int32_t k = GameCode_Get(self, VAR_blaadjes_ind).Int32();
    GameCode_Set(self, VAR_xx, k, GameCode_Arg(args, 0));
    GameCode_Set(self, VAR_yy, k, GameCode_Arg(args, 1));
    GameCode_Set(self, VAR_zz, k, GameCode_Arg(args, 2));
    GameCode_Set(self, VAR_hs, k, GValue(0));
    GameCode_Set(self, VAR_vs, k, GValue(0));
    GameCode_Set(self, VAR_zs, k, -GameCode_Call(self, other, BFN_random_range, 2, 4));
    GameCode_Set(self, VAR_rot, k, GameCode_Call(self, other, BFN_random, 360));
    GameCode_Set(self, VAR_rot_spd, k, GameCode_Call(self, other, BFN_random_range, -3, 3));
    GameCode_Set(self, VAR_rr, k, GameCode_Call(self, other, BFN_random_range, 5, 10));
    GameCode_Set(self, VAR_wobble, k, GValue(5));
    GameCode_Set(self, VAR_wobblerot, k, GameCode_Call(self, other, BFN_random, 360));
    GameCode_Set(self, VAR_color, k, GameCode_Arg(args, 3));
    GameCode_Set(self, VAR_blaadjes_ind, GameCode_Get(self, VAR_blaadjes_ind) + GValue(1));
    GameCode_Set(self, VAR_blaadjes, GameCode_Get(self, VAR_blaadjes) + GValue(1));
    if (!GameCode_Less(GameCode_Get(self, VAR_blaadjes), GameCode_Get(self, VAR_max_blaadjes)))
        GameCode_Set(self, VAR_blaadjes, GameCode_Get(self, VAR_max_blaadjes));
    if (!GameCode_Less(GameCode_Get(self, VAR_blaadjes_ind), GameCode_Get(self, VAR_max_blaadjes)))
        GameCode_Set(self, VAR_blaadjes_ind, GValue(0));
    return result;
}

// text_draw(x, y, text, xscale, yscale, angle): at half the camera's text scale, not projected.
VLS_FUNCTION(vls_Script_text_draw)
{
    GameScript script("vls_Script_text_draw", result);
    const GValue s = GameCode_GetOn(GameCode_Get(self, VAR_camera), VAR_text_scale);
    GameCode_Call(self, other, BFN_draw_text_transformed, GameCode_Arg(args, 0), GameCode_Arg(args, 1),
                  GameCode_Arg(args, 2), GameCode_Arg(args, 3) * s * GValue(0.5),
                  GameCode_Arg(args, 4) * s * GValue(0.5), GameCode_Arg(args, 5));
    return result;
}

// string_rpad(str, length, pad): str filled up with pad and cut to length
// characters. An empty pad fills nothing (the string is only cut).
VLS_FUNCTION(vls_Script_string_rpad)
{
    GameScript script("vls_Script_string_rpad", result);
    const GValue str = GameCode_Arg(args, 0), length = GameCode_Arg(args, 1), pad = GameCode_Arg(args, 2);
    const GValue padsize = GameCode_Call(self, other, BFN_string_length, pad);
    const GValue gap =
        GameCode_Call(self, other, BFN_max, 0, length - GameCode_Call(self, other, BFN_string_length, str));
    GValue out = str;
    if (padsize.Int64Value() != 0) {
        const int64_t whole = gap.Int64Value() / padsize.Int64Value();
        const double rest = std::fmod(gap.Real(), padsize.Real());
        out = out + GameCode_Call(self, other, BFN_string_repeat, pad, double(whole)) +
              GameCode_Call(self, other, BFN_string_copy, pad, 1, rest);
    }
    script.Return(GameCode_Call(self, other, BFN_string_copy, out, 1, length));
    return result;
}

// waypoint_position(x, y): the waypoints within 900 blended by 1 - d^2/900^2
// into self's result_x, result_y; count is the sum of the weights. With none
// in reach the results stay 0.
VLS_FUNCTION(vls_Script_waypoint_position)
{
    GameScript script("vls_Script_waypoint_position", result);
    const GValue x = GameCode_Arg(args, 0), y = GameCode_Arg(args, 1);
    const GValue r(810000);
    CInstance* caller = self;
    GameCode_Set(caller, VAR_result_x, GValue(0));
    GameCode_Set(caller, VAR_result_y, GValue(0));
    GameCode_Set(caller, VAR_count, GValue(0));
    for (GameWith with(self, other, OBJ_obj_waypoint); with.Next();) {
        const GValue wx = GameCode_GetBuiltin(self, BVAR_x), wy = GameCode_GetBuiltin(self, BVAR_y);
        const GValue d = GameCode_CallScript(vls_Script_point_dist_squared, self, other, x, y, wx, wy);
        if (!GameCode_Less(d, r)) continue;
        const GValue w = GValue(1) - d / r;
        GameCode_Set(caller, VAR_result_x, GameCode_Get(caller, VAR_result_x) + wx * w);
        GameCode_Set(caller, VAR_result_y, GameCode_Get(caller, VAR_result_y) + wy * w);
        GameCode_Set(caller, VAR_count, GameCode_Get(caller, VAR_count) + w);
    }
    if (GameCode_Equal(GameCode_Get(caller, VAR_count), GValue(0))) return result;
    GameCode_Set(caller, VAR_result_x, GameCode_Get(caller, VAR_result_x) / GameCode_Get(caller, VAR_count));
    GameCode_Set(caller, VAR_result_y, GameCode_Get(caller, VAR_result_y) / GameCode_Get(caller, VAR_count));
    return result;
}

// The grass blades as upright strokes; the field is empty in this game.
VLS_FUNCTION(vls_Script_grass_draw)
{
    GameScript script("vls_Script_grass_draw", result);
    SetColour(self, other, Hex(self, other, 16770728));
    for (int32_t i = 0; GameCode_Less(GValue(i), GameCode_Get(self, VAR_grass_count)); ++i) {
        const GValue gx = GameCode_Get(self, VAR_grass_x, i), gy = GameCode_Get(self, VAR_grass_y, i);
        GameCode_CallScript(vls_Script_line_rounded, self, other, gx, gy, 0, gx, gy,
                            GameCode_Get(self, VAR_grass_height, i), 6, 0);
    }
    return result;
}

// Destroys every active instance but those whose dont_clear is set, then
// empties the world's tag map and body lists, frees the surfaces and clears
// the editor's level script.
VLS_FUNCTION(vls_Script_clear_objects)
{
    GameScript script("vls_Script_clear_objects", result);
    for (GameWith with(self, other, GAME_ALL); with.Next();) {
        const GValue id = GameCode_GetBuiltin(self, BVAR_id);
        if (GameCode_True(GameCode_Call(self, other, BFN_variable_instance_exists, id, "dont_clear")) &&
            GameCode_Greater(GameCode_Get(self, VAR_dont_clear), GValue(0.5))) {
            GValue line = GValue("kept object ") +
                          GameCode_Call(self, other, BFN_object_get_name, GameCode_GetBuiltin(self, BVAR_object_index));
            GameCode_Call(self, other, BFN_show_debug_message, line);
            continue;
        }
        GameCode_Call(self, other, BFN_instance_destroy);
    }
    for (GameWith with(self, other, OBJ_world); with.Next();) {
        GameCode_Call(self, other, BFN_ds_map_clear, GameCode_Get(self, VAR_level_obj));
        GameCode_CallScript(vls_Script_free_surfaces, self, other);
        static const GameVariable kLists[5][2] = {{VAR_ball_obj, VAR_ball_count},
                                                  {VAR_capsule_obj, VAR_capsule_count},
                                                  {VAR_static_ball_obj, VAR_static_ball_count},
                                                  {VAR_static_capsule_obj, VAR_static_capsule_count},
                                                  {VAR_misc_collider, VAR_misc_collider_count}};
        for (const auto& list : kLists) {
            GameCode_Set(self, list[1], GValue(0));
            GameCode_Set(self, list[0], 0, GValue(GAME_NOONE));
            if (list[0] == VAR_ball_obj) GameCode_Set(self, VAR_ball_collision_counter, GValue(0));
            if (list[0] == VAR_capsule_obj) GameCode_Set(self, VAR_capsule_collision_counter, GValue(0));
        }
    }
    for (GameWith with(self, other, OBJ_editor); with.Next();)
        GameCode_Set(self, VAR_level_script, GValue(""));
    return result;
}

// The items the toy car takes along: every active instance whose
// will_be_brought has an integer part of 1 or more, but not the far end of a
// capsule (it has a bring_parent), in the with-loop's order.
VLS_FUNCTION(vls_Script_objects_in_car)
{
    GameScript script("vls_Script_objects_in_car", result);
    GValue items = GameCode_Call(self, other, BFN_array_create, 0);
    int32_t n = 0;
    for (GameWith with(self, other, GAME_ALL); with.Next();) {
        const GValue id = GameCode_GetBuiltin(self, BVAR_id);
        const bool end = GameCode_True(GameCode_Call(self, other, BFN_variable_instance_exists, id, "bring_parent"));
        if (GameCode_True(GameCode_Call(self, other, BFN_variable_instance_exists, id, "will_be_brought")) &&
            GameCode_Get(self, VAR_will_be_brought).Int32() > 0 && !end)
            GameCode_Call(self, other, BFN_array_set, items, n++, id);
    }
    script.Return(items);
    return result;
}

#define VLS_EMPTY_SCRIPT(name)                                                                                         \
    VLS_FUNCTION(name)                                                                                                 \
    {                                                                                                                  \
        GameScript script(#name, result);                                                                              \
        return result;                                                                                                 \
    }
// Level and mission steps that do nothing in this game.
VLS_EMPTY_SCRIPT(vls_Script_check_letter_requirement)
VLS_EMPTY_SCRIPT(vls_Script_spawn_letter_for_level)
VLS_EMPTY_SCRIPT(vls_Script_buurman_go_to_mission)
VLS_EMPTY_SCRIPT(vls_Script_handle_missions_old)
VLS_EMPTY_SCRIPT(vls_Script_start_level)
#undef VLS_EMPTY_SCRIPT
