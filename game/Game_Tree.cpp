// The trees: the real tree (obj_tree), a static cylinder body that grows,
// owns its crown and its trunk handle, passes the handle's pull on to the
// crown, draws its trunk, bark strip and saw cut and fells itself once the
// cut is complete; and the decorative tree (obj_tree_fake), the same look
// without body, growth or saw. Their random draws come in a fixed order, so
// a tree placed under a position's seed has one shape in every game.
#include "game/Game_Plant.h"

using namespace game;
using namespace GamePlant;

namespace {
// The trunk's on-screen test: the foot's screen point within the view grown
// by 200 at the sides, the trunk's height above and 140 below.
void TrunkInScreen(CInstance* self, CInstance* other)
{
    const GValue zoom = Camera(self, VAR_zoom);
    const GValue side = GValue(200) * zoom;
    const GValue above = (GValue(20) + Get(self, VAR_height) * Camera(self, VAR_zscale)) * zoom;
    const GValue below = (GValue(20) + GValue(140) * Camera(self, VAR_yscale)) * zoom;
    RefreshInScreen(self, other, X(self), Y(self), GValue(0), side, below, above);
}

// A crown of the object at the tree's rest point, told its rest point and tree.
GValue MakeCrown(CInstance* self, CInstance* other, int object)
{
    const GValue tx = X(self) + Get(self, VAR_top_xoff), ty = Y(self) + Get(self, VAR_top_yoff);
    const GValue top = Create(self, other, tx, ty, object);
    const GValue height = Get(self, VAR_height);
    SetOn(top, VAR_z, height);
    SetOn(top, VAR_target_x, tx);
    SetOn(top, VAR_target_y, ty);
    SetOn(top, VAR_target_z, height);
    SetOn(top, VAR_parent, Id(self));
    Set(self, VAR_top, top);
    return top;
}

// The first step, or the first after the editor moved the tree: the base is recorded anew.
void Anchor(CInstance* self)
{
    if (True(Get(self, VAR_init)) && !GameCode_FlagOn(Get(self, VAR_moved_in_editor))) return;
    Set(self, VAR_start_x, X(self));
    Set(self, VAR_start_y, Y(self));
    SetOn(Get(self, VAR_top), VAR_z, Get(self, VAR_height));
    Set(self, VAR_init, GValue(1));
    Set(self, VAR_moved_in_editor, GValue(0));
}

// The crown's rest point over the recorded base.
void CrownTarget(CInstance* self, const GValue& top)
{
    SetOn(top, VAR_target_x, Get(self, VAR_start_x) + Get(self, VAR_top_xoff));
    SetOn(top, VAR_target_y, Get(self, VAR_start_y) + Get(self, VAR_top_yoff));
    SetOn(top, VAR_target_z, Get(self, VAR_height));
}

// The trunk from the foot to the crown's current position.
void Trunk(CInstance* self, CInstance* other, const GValue& w)
{
    const GValue top = Get(self, VAR_top);
    SetColour(self, other, Get(self, VAR_tree_color));
    GameCode_CallScript(vls_Script_line, self, other, X(self), Y(self), 0, XOn(top), YOn(top), On(top, VAR_z), w);
}

// The saw cut: chords of the trunk's circle at the cut height, reaching
// further across as the cut deepens, and a disc of the trunk 5 units above.
void SawCut(CInstance* self, CInstance* other, const GValue& w)
{
    const GValue height = Get(self, VAR_height), radius = Get(self, VAR_radius), dir = Get(self, VAR_omzaag_dir);
    GValue cx, cy, cz;
    TreePoint(self, GValue(40) / height, cx, cy, cz);
    SetColour(self, other, Hex(self, other, 0xFFB57C));
    const GValue progress = Get(self, VAR_omzaag_t) / Get(self, VAR_omzaag_t_targ);
    for (GValue i(0); GameCode_Less(i, progress); i += GValue(0.1)) {
        const GValue r = Lerp(GValue(5), GValue(120), GameCode_Call(self, other, BFN_power, i, 0.8));
        GameCode_CallScript(vls_Script_line, self, other, cx + Ldx(radius, dir + r), cy + Ldy(radius, dir + r), cz,
                            cx + Ldx(radius, dir - r), cy + Ldy(radius, dir - r), cz, 3);
    }
    TreePoint(self, GValue(45) / height, cx, cy, cz);
    SetColour(self, other, Get(self, VAR_tree_color));
    const GValue s = w / GValue(32);
    GameCode_CallScript(vls_Script_sprite_normal, self, other, int(SPR_spr_circle_16), 0, cx, cy, cz, 0, 0, -1, s, s,
                        0);
}
} // namespace

VLS_FUNCTION(vls_Object_obj_tree_Create_0)
{
    GameScript event("vls_Object_obj_tree_Create_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    Set(self, VAR_radius, GValue(9));
    Set(self, VAR_z, GValue(0));
    Set(self, VAR_name, "tree");
    Set(self, VAR_cull_index, GValue(CullIndex(self, other, OBJ_obj_tree)));
    Set(self, VAR_in_screen, GValue(0));
    Set(self, VAR_ladderable, GValue(1));
    TreeColours(self, other, true);
    Set(self, VAR_player_made, GValue(0));
    Set(self, VAR_omzaag_dir, GValue(-1));
    Set(self, VAR_omzaag_t, GValue(0));
    Set(self, VAR_omzaag_t_targ, GValue(100));
    Set(self, VAR_target_height, RandomRange(self, other, 190, 280));
    Set(self, VAR_grow_t, GValue(0));
    Set(self, VAR_height, Get(self, VAR_target_height) * Get(self, VAR_grow_t));
    Set(self, VAR_top_xoff, RandomRange(self, other, -5, 5));
    Set(self, VAR_top_yoff, RandomRange(self, other, -5, 5));
    const GValue top = MakeCrown(self, other, OBJ_obj_tree_top);
    Set(self, VAR_init, GValue(0));
    GameCode_CallScript(vls_Script_add_to_ignore_list, self, other, Id(self), top);
    const GValue handle = Create(self, other, X(self), Y(self), OBJ_obj_moveable);
    Set(self, VAR_fake_moveable, handle);
    const std::pair<GameVariable, double> handleValues[] = {
        {VAR_ladderable, 0},          {VAR_mass, 15},        {VAR_grav, 0},    {VAR_radius, 10},
        {VAR_sleep_item, 1},          {VAR_prevent_jump, 1}, {VAR_giveable, 0}, {VAR_can_hold_while_held, 0}};
    for (const auto& [variable, value] : handleValues) SetOn(handle, variable, GValue(value));
    SetOn(handle, VAR_name, "tree");
    Set(self, VAR_fake_z, GValue(40));
    TreeBranches(self, other);
    return result;
}

VLS_FUNCTION(vls_Object_obj_tree_Destroy_0)
{
    GameScript event("vls_Object_obj_tree_Destroy_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    GameCode_Call(self, other, BFN_instance_destroy, Get(self, VAR_fake_moveable));
    GameCode_Call(self, other, BFN_instance_destroy, Get(self, VAR_top));
    return result;
}

// A complete cut fells the tree (the felling script destroys it).
VLS_FUNCTION(vls_Object_obj_tree_Step_1)
{
    GameScript event("vls_Object_obj_tree_Step_1", result);
    if (!GameCode_Less(Get(self, VAR_omzaag_t), Get(self, VAR_omzaag_t_targ)))
        GameCode_CallScript(vls_Script_boom_val_om, self, other);
    return result;
}

VLS_FUNCTION(vls_Object_obj_tree_Step_0)
{
    GameScript event("vls_Object_obj_tree_Step_0", result);
    const GValue grow = Get(self, VAR_grow_t);
    Set(self, VAR_grow_t, grow + (GValue(1) - grow) * GValue(0.005));
    Anchor(self);
    TrunkInScreen(self, other);
    if (!InScreen(self)) return result;
    SetDepth(self, other, X(self), Y(self), GValue(0));
    Set(self, VAR_height, Get(self, VAR_target_height) * Get(self, VAR_grow_t));
    const GValue top = Get(self, VAR_top), handle = Get(self, VAR_fake_moveable);
    SetOn(handle, VAR_hold_radius, Get(self, VAR_radius));
    // The handle's pull sways the crown; the handle itself stays on the trunk.
    for (GameVariable v : {VAR_hspd, VAR_vspd, VAR_zspd}) AddOn(top, v, On(handle, v) * GValue(0.2));
    for (GameVariable v : {VAR_hspd, VAR_vspd, VAR_zspd}) SetOn(handle, v, GValue(0));
    const GValue height = Get(self, VAR_height);
    const GValue t = Get(self, VAR_fake_z) / height;
    GameCode_SetBuiltinOn(handle, BVAR_x, Lerp(Get(self, VAR_start_x), XOn(top), t));
    GameCode_SetBuiltinOn(handle, BVAR_y, Lerp(Get(self, VAR_start_y), YOn(top), t));
    SetOn(handle, VAR_z, Lerp(GValue(0), height, t));
    CrownTarget(self, top);
    if (!True(On(top, VAR_in_screen))) SetOn(top, VAR_z, On(top, VAR_target_z));
    return result;
}

VLS_FUNCTION(vls_Object_obj_tree_Draw_0)
{
    GameScript event("vls_Object_obj_tree_Draw_0", result);
    if (!InScreen(self)) return result;
    const GValue grow = Get(self, VAR_grow_t);
    const GValue w = Get(self, VAR_radius) * GValue(2) * grow;
    Trunk(self, other, w);
    GameCode_CallScript(vls_Script_circle, self, other, X(self), Y(self), 0, w / GValue(2), 1,
                        Camera(self, VAR_yscale), 0);
    if (GameCode_Greater(grow, GValue(0.2))) BarkStrip(self, other, w);
    if (GameCode_Greater(Get(self, VAR_omzaag_t), GValue(0))) SawCut(self, other, w);
    return result;
}

VLS_FUNCTION(vls_Object_obj_tree_KeyPress_32)
{
    GameScript event("vls_Object_obj_tree_KeyPress_32", result);
    return result;
}

// --- The decorative tree -------------------------------------------------------------------------

VLS_FUNCTION(vls_Object_obj_tree_fake_Create_0)
{
    GameScript event("vls_Object_obj_tree_fake_Create_0", result);
    Set(self, VAR_radius, GValue(9));
    Set(self, VAR_z, GValue(0));
    Set(self, VAR_cull_index, GValue(CullIndex(self, other, OBJ_obj_tree)));
    Set(self, VAR_in_screen, GValue(0));
    TreeColours(self, other, false);
    Set(self, VAR_height, RandomRange(self, other, 190, 280));
    Set(self, VAR_top_xoff, RandomRange(self, other, -5, 5));
    Set(self, VAR_top_yoff, RandomRange(self, other, -5, 5));
    MakeCrown(self, other, OBJ_obj_tree_top_fake);
    Set(self, VAR_init, GValue(0));
    TreeBranches(self, other);
    GameCode_CallScript(vls_Script_find_camera, self, other);
    return result;
}

VLS_FUNCTION(vls_Object_obj_tree_fake_Destroy_0)
{
    GameScript event("vls_Object_obj_tree_fake_Destroy_0", result);
    GameCode_Call(self, other, BFN_instance_destroy, Get(self, VAR_top));
    return result;
}

VLS_FUNCTION(vls_Object_obj_tree_fake_Step_0)
{
    GameScript event("vls_Object_obj_tree_fake_Step_0", result);
    Anchor(self);
    TrunkInScreen(self, other);
    if (!InScreen(self)) return result;
    SetDepth(self, other, X(self), Y(self), GValue(0));
    CrownTarget(self, Get(self, VAR_top));
    return result;
}

VLS_FUNCTION(vls_Object_obj_tree_fake_Draw_0)
{
    GameScript event("vls_Object_obj_tree_fake_Draw_0", result);
    if (!InScreen(self)) return result;
    const GValue w = Get(self, VAR_radius) * GValue(2);
    Trunk(self, other, w);
    BarkStrip(self, other, w);
    return result;
}

VLS_FUNCTION(vls_Object_obj_tree_fake_KeyPress_32)
{
    GameScript event("vls_Object_obj_tree_fake_KeyPress_32", result);
    return result;
}
