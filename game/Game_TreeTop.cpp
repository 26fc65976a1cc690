// The tree crowns: the real tree's crown (obj_tree_top), an invisible point
// that springs to the rest point its tree gives, bears the tree's first apples
// once it is on screen with its tree grown, drops leaves into its leaf store
// (faster while it sways) and draws the tree's branch clusters and its leaves;
// and the decorative tree's crown (obj_tree_top_fake), the same without apples,
// shadow or lying leaves, holding at most three leaves.
#include <cmath>

#include "game/Game_Plant.h"

using namespace game;
using namespace GamePlant;

namespace {
// The crown's on-screen test: its point within the view grown by 200 at the
// sides and below and 300 above.
void CrownInScreen(CInstance* self, CInstance* other)
{
    const GValue zoom = Camera(self, VAR_zoom);
    RefreshInScreen(self, other, X(self), Y(self), Get(self, VAR_z), GValue(200) * zoom, GValue(300) * zoom,
                    GValue(200) * zoom);
}

// Two steps after creation: exactly on the rest point, at rest, a new leaf timer.
void Snap(CInstance* self, CInstance* other)
{
    SetX(self, Get(self, VAR_target_x));
    SetY(self, Get(self, VAR_target_y));
    Set(self, VAR_z, Get(self, VAR_target_z));
    for (GameVariable v : {VAR_hspd, VAR_vspd, VAR_zspd}) Set(self, v, GValue(0));
    Set(self, VAR_blad_timer, Random(self, other, 1));
}

// The visible step's depth, spring to the rest point, leaf drop and leaf motion.
void Sway(CInstance* self, CInstance* other)
{
    SetDepth(self, other, X(self), Y(self), Get(self, VAR_z));
    Add(self, VAR_hspd, (Get(self, VAR_target_x) - X(self)) * GValue(0.03));
    Add(self, VAR_vspd, (Get(self, VAR_target_y) - Y(self)) * GValue(0.03));
    Add(self, VAR_zspd, (Get(self, VAR_target_z) - Get(self, VAR_z)) * GValue(0.03));
    for (GameVariable v : {VAR_hspd, VAR_vspd, VAR_zspd}) Set(self, v, Get(self, v) * GValue(0.93));
    Add(self, VAR_blad_timer, GValue(0.001));
    Add(self, VAR_blad_timer,
        GameCode_CallScript(vls_Script_point_dist_3d, self, other, 0, 0, 0, Get(self, VAR_hspd), Get(self, VAR_vspd),
                            Get(self, VAR_zspd)) *
            GValue(0.01));
    if (!GameCode_Less(Get(self, VAR_blad_timer), GValue(1))) {
        const GValue dir = Random(self, other, 360);
        const GValue dist = RandomRange(self, other, 20, 80);
        GameCode_CallScript(vls_Script_add_blad, self, other, X(self) + Ldx(dist, dir), Y(self) + Ldy(dist, dir),
                            Get(self, VAR_z), On(Get(self, VAR_parent), VAR_leaf_color));
        Set(self, VAR_blad_timer, GValue(0));
    }
    MoveLeaves(self, other);
}

// The first visible step with the tree grown: the crown's own apples, placed
// from a seed of its position; none when a tyre swing hangs in its tree.
void BearApples(CInstance* self, CInstance* other)
{
    const GValue tree = Get(self, VAR_parent);
    Set(self, VAR_init, GValue(1));
    if (True(On(tree, VAR_player_made)) && GameCode_Less(GameCode_GetGlobal(VAR_player_trees_made), GValue(2)))
        Set(self, VAR_apple_count, GValue(1));
    for (GameWith with(self, other, OBJ_obj_autoband); with.Next();) {
        // (A tyre whose own Create has not run yet names no tree.)
        const GValue myTree = Get(self, VAR_my_tree);
        if (!myTree.IsNumber() || IsNoone(myTree) || !GameCode_Equal(On(myTree, VAR_top), Id(other))) continue;
        Set(other, VAR_apple_count, GValue(0));
        GameCode_Call(self, other, BFN_show_debug_message, "ik heb hem gedelete hoor");
    }
    GameCode_Call(self, other, BFN_random_set_seed, X(self) + Y(self) * GValue(5002));
    const double count = std::trunc(Get(self, VAR_apple_count).Real());
    for (double k = 0; k < count; ++k) GameCode_CallScript(vls_Script_spawn_apple, self, other, Id(self));
    GameCode_Call(self, other, BFN_randomize);
}
} // namespace

VLS_FUNCTION(vls_Object_obj_tree_top_Create_0)
{
    GameScript event("vls_Object_obj_tree_top_Create_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    Set(self, VAR_shadow_xs, GameCode_Call(self, other, BFN_choose, -1, 1));
    Set(self, VAR_shadow_ys, GameCode_Call(self, other, BFN_choose, -1, 1));
    Set(self, VAR_shadow_im,
        GameCode_Call(self, other, BFN_irandom,
                      GameCode_Call(self, other, BFN_sprite_get_number, int(SPR_spr_tree_shadow)) - GValue(1)));
    Set(self, VAR_is_item, GValue(0));
    Set(self, VAR_radius, GValue(30));
    Set(self, VAR_grav, GValue(0));
    if (GameCode_Greater(Random(self, other, 100), GValue(80)))
        Set(self, VAR_apple_count, RandomRange(self, other, 1, 3));
    else
        Set(self, VAR_apple_count, GValue(0));
    if (GameCode_Greater(GameCode_Call(self, other, BFN_instance_number, int(OBJ_obj_apple)), GValue(20)))
        Set(self, VAR_apple_count, GValue(0));
    Set(self, VAR_blad_timer, Random(self, other, 1));
    Set(self, VAR_do_collision, GValue(0));
    Set(self, VAR_init, GValue(0));
    Set(self, VAR_blaadjes, GValue(0));
    Set(self, VAR_in_screen, GValue(0));
    GameCode_SetBuiltin(self, BVAR_alarm, 0, GValue(2));
    Set(self, VAR_max_blaadjes, GValue(10));
    Set(self, VAR_blaadjes_ind, GValue(0));
    Set(self, VAR_cull_index, GValue(CullIndex(self, other, OBJ_obj_tree_top)));
    return result;
}

VLS_FUNCTION(vls_Object_obj_tree_top_Alarm_0)
{
    GameScript event("vls_Object_obj_tree_top_Alarm_0", result);
    Snap(self, other);
    return result;
}

VLS_FUNCTION(vls_Object_obj_tree_top_Step_0)
{
    GameScript event("vls_Object_obj_tree_top_Step_0", result);
    CrownInScreen(self, other);
    if (!InScreen(self)) return result;
    GameCode_Call(self, other, BFN_event_inherited);
    if (!True(Get(self, VAR_init)) && GameCode_Greater(On(Get(self, VAR_parent), VAR_grow_t), GValue(0.9)))
        BearApples(self, other);
    Sway(self, other);
    return result;
}

// The leaves that lie on the ground, under everything drawn in the Draw stage.
VLS_FUNCTION(vls_Object_obj_tree_top_Draw_72)
{
    GameScript event("vls_Object_obj_tree_top_Draw_72", result);
    if (InScreen(self)) DrawLeaves(self, other, true);
    return result;
}

VLS_FUNCTION(vls_Object_obj_tree_top_Draw_0)
{
    GameScript event("vls_Object_obj_tree_top_Draw_0", result);
    if (!InScreen(self)) return result;
    BranchClusters(self, other, true);
    DrawLeaves(self, other, false);
    return result;
}

// --- The decorative tree's crown -----------------------------------------------------------------

VLS_FUNCTION(vls_Object_obj_tree_top_fake_Create_0)
{
    GameScript event("vls_Object_obj_tree_top_fake_Create_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    Set(self, VAR_radius, GValue(30));
    Set(self, VAR_grav, GValue(0));
    Set(self, VAR_blad_timer, Random(self, other, 1));
    Set(self, VAR_do_collision, GValue(0));
    Set(self, VAR_blaadjes, GValue(0));
    Set(self, VAR_in_screen, GValue(0));
    GameCode_SetBuiltin(self, BVAR_alarm, 0, GValue(2));
    Set(self, VAR_max_blaadjes, GValue(3));
    Set(self, VAR_blaadjes_ind, GValue(0));
    Set(self, VAR_cull_index, GValue(CullIndex(self, other, OBJ_obj_tree_top)));
    GameCode_CallScript(vls_Script_find_camera, self, other);
    return result;
}

VLS_FUNCTION(vls_Object_obj_tree_top_fake_Alarm_0)
{
    GameScript event("vls_Object_obj_tree_top_fake_Alarm_0", result);
    Snap(self, other);
    return result;
}

VLS_FUNCTION(vls_Object_obj_tree_top_fake_Step_0)
{
    GameScript event("vls_Object_obj_tree_top_fake_Step_0", result);
    CrownInScreen(self, other);
    if (InScreen(self)) Sway(self, other);
    return result;
}

VLS_FUNCTION(vls_Object_obj_tree_top_fake_Draw_0)
{
    GameScript event("vls_Object_obj_tree_top_fake_Draw_0", result);
    if (!InScreen(self)) return result;
    BranchClusters(self, other, false);
    DrawLeaves(self, other, false);
    return result;
}
