// Apples and planted apples. An apple (obj_apple) is a ball body that hangs
// in a tree crown on a spring until the grown tree's crown swings fast enough
// or a character picks it; then it falls and rolls like any item. The global
// `appels` counts the apples from Create to Destroy. A planted apple
// (obj_applehole) is drawn as a sapling over a small disc and, once watered
// enough (`grow`), turns into a young tree grown by the player.
#include "game/Game_Plant.h"

using namespace game;
using namespace GamePlant;

namespace {
// One step of a hanging apple; t is its crown (live or culled).
void Hang(CInstance* self, CInstance* other, const GValue& t)
{
    // A culled crown's values do not move it: the apple stays where it is.
    if (!Exists(self, other, t)) {
        Set(self, VAR_grav, GValue(0));
        for (GameVariable v : {VAR_hspd, VAR_vspd, VAR_zspd}) Set(self, v, GValue(0));
        return;
    }
    GameCode_SetBuiltin(self, BVAR_depth, GameCode_GetBuiltinOn(t, BVAR_depth) - GValue(10));
    Set(self, VAR_grav, GValue(0));
    GameCode_CallScript(vls_Script_spring_to_point, self, other, Id(self), XOn(t) + Get(self, VAR_tree_top_offset_x),
                        YOn(t) + Get(self, VAR_tree_top_offset_y), On(t, VAR_z) + Get(self, VAR_tree_top_offset_z), 1,
                        0.9);
    for (GameVariable v : {VAR_hspd, VAR_vspd, VAR_zspd}) Set(self, v, Get(self, v) * GValue(0.9));
    const GValue th = On(t, VAR_hspd), tv = On(t, VAR_vspd);
    const GValue s = th * th + tv * tv;
    Set(self, VAR_do_collision, GValue(0));
    const bool shaken = GameCode_Greater(On(On(t, VAR_parent), VAR_grow_t), GValue(0.9)) && GameCode_Greater(s, GValue(7));
    const GValue picked = Get(self, VAR_pick_up_count);
    if (!shaken && !GameCode_Greater(picked, GValue(0))) return;
    Set(self, VAR_my_tree_top, Noone());
    if (GameCode_Equal(picked, GValue(0))) {
        Add(self, VAR_hspd, th * GValue(0.5));
        Add(self, VAR_vspd, tv * GValue(0.5));
    }
}
} // namespace

VLS_FUNCTION(vls_Object_obj_apple_Create_0)
{
    GameScript event("vls_Object_obj_apple_Create_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    const std::pair<GameVariable, double> values[] = {
        {VAR_is_item, 1},  {VAR_radius, 15},           {VAR_mass, 5},           {VAR_standable, 0},
        {VAR_my_tree_top, GAME_NOONE}, {VAR_tree_top_offset_x, 0}, {VAR_tree_top_offset_y, 0},
        {VAR_tree_top_offset_z, 0},    {VAR_do_collision, 0}};
    for (const auto& [variable, value] : values) Set(self, variable, GValue(value));
    Set(self, VAR_name, "apple");
    for (GameVariable v : {VAR_delivered, VAR_ladderable, VAR_angle, VAR_scale_t}) Set(self, v, GValue(0));
    Set(self, VAR_craftable, GValue(1));
    GameCode_SetGlobal(VAR_appels, GameCode_GetGlobal(VAR_appels) + GValue(1));
    return result;
}

VLS_FUNCTION(vls_Object_obj_apple_Destroy_0)
{
    GameScript event("vls_Object_obj_apple_Destroy_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    GameCode_SetGlobal(VAR_appels, GameCode_GetGlobal(VAR_appels) - GValue(1));
    return result;
}

VLS_FUNCTION(vls_Object_obj_apple_Step_0)
{
    GameScript event("vls_Object_obj_apple_Step_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    SetDepth(self, other, X(self), Y(self), Get(self, VAR_z));
    const GValue t = Get(self, VAR_my_tree_top);
    if (!Exists(self, other, t) && !True(GameCode_CallScript(vls_Script_obj_is_culled, self, other, t)))
        Set(self, VAR_my_tree_top, Noone());
    const GValue scale = Get(self, VAR_scale_t);
    Set(self, VAR_scale_t, scale + (GValue(1) - scale) * GValue(0.1));
    if (IsNoone(Get(self, VAR_my_tree_top))) {
        Set(self, VAR_grav, GValue(0.5));
        Set(self, VAR_do_collision, GValue(1));
    } else {
        Hang(self, other, t);
    }
    if (IsNoone(Get(self, VAR_my_tree_top))) GameCode_CallScript(vls_Script_collide_boundary, self, other);
    return result;
}

// A red ball and its stem, which leans with the apple's speed.
VLS_FUNCTION(vls_Object_obj_apple_Draw_0)
{
    GameScript event("vls_Object_obj_apple_Draw_0", result);
    const GValue r = Get(self, VAR_radius), scale = Get(self, VAR_scale_t);
    const GValue x = X(self), y = Y(self), z = Get(self, VAR_z);
    SetColour(self, other, Hex(self, other, 0xFF515D));
    GameCode_CallScript(vls_Script_circle, self, other, x, y, z, r * scale, 0.95, 1, 0, 1);
    if (GameCode_Greater(Get(self, VAR_pick_up_count), GValue(0))) Set(self, VAR_angle, Get(self, VAR_pick_up_angle));
    const GValue v = Dist(self, other, 0, 0, Get(self, VAR_hspd), Get(self, VAR_vspd)) + GValue(1);
    const GValue angle = Get(self, VAR_angle);
    SetColour(self, other, Hex(self, other, 0x7F5454));
    GameCode_CallScript(vls_Script_line, self, other, x, y, z + r, x + Ldx(v, angle) * scale, y + Ldy(v, angle) * scale,
                        z + (r + GValue(10) + Get(self, VAR_zspd)) * scale, GValue(3) * scale);
    return result;
}

// --- The planted apple ---------------------------------------------------------------------------

VLS_FUNCTION(vls_Object_obj_applehole_Create_0)
{
    GameScript event("vls_Object_obj_applehole_Create_0", result);
    GameCode_CallScript(vls_Script_find_camera, self, other);
    Set(self, VAR_should_cull, GValue(1));
    Set(self, VAR_grow, GValue(0));
    Set(self, VAR_water_timer, GValue(0));
    Set(self, VAR_start_x, X(self));
    Set(self, VAR_start_y, Y(self));
    return result;
}

// Watered enough: a young tree of the player's stands in its place.
VLS_FUNCTION(vls_Object_obj_applehole_Step_0)
{
    GameScript event("vls_Object_obj_applehole_Step_0", result);
    SetDepth(self, other, X(self), Y(self), GValue(0));
    if (!True(Get(self, VAR_grow))) return result;
    const GValue tree = Create(self, other, X(self), Y(self), OBJ_obj_tree);
    SetOn(tree, VAR_grow_t, GValue(0));
    SetOn(tree, VAR_player_made, GValue(1));
    GameCode_SetGlobal(VAR_player_trees_made, GameCode_GetGlobal(VAR_player_trees_made) + GValue(1));
    GameCode_Call(self, other, BFN_instance_destroy);
    return result;
}

// A disc on the ground and a sapling whose look follows from the planting spot.
VLS_FUNCTION(vls_Object_obj_applehole_Draw_0)
{
    GameScript event("vls_Object_obj_applehole_Draw_0", result);
    const GValue x = X(self), y = Y(self);
    SetColour(self, other, Hex(self, other, 0xEFBE75));
    Set(self, VAR_radius, GValue(10));
    const GValue r = Get(self, VAR_radius) * GValue(0.3);
    GameCode_CallScript(vls_Script_circle, self, other, x, y, 0, r, 1, Camera(self, VAR_yscale));
    SeedFromSpot(self, other);
    SetColour(self, other, Hex(self, other, 0x7C6B5A));
    GameCode_CallScript(vls_Script_circle_half, self, other, x, y, 0, r);
    Set(self, VAR_height, RandomRange(self, other, 20, 35));
    Sapling(self, other, Get(self, VAR_height));
    GameCode_Call(self, other, BFN_randomize);
    return result;
}
