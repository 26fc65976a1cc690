// What lies on or in the ground: holes (obj_gat: they open to their size and
// refuse apples near a house foundation; the world draws them), tree stumps
// (static cylinders with a cut face of rings), grass patches (sods that
// shrink away when left alone), mushrooms (gone in a puff when a hole is dug
// near), and the lawn's markers: the meadow discs the world paints
// (obj_gras_drawer, obj_gras_klein), the grass area and the moss tuft.
#include "game/Game_Plant.h"

using namespace game;
using namespace GamePlant;

// --- Holes ---------------------------------------------------------------------------------------

VLS_FUNCTION(vls_Object_obj_gat_Create_0)
{
    GameScript event("vls_Object_obj_gat_Create_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    // Set after the inherited event, so these values win over its own. The radius starts at 0 and
    // Step opens it towards 25; init at 0 leaves the foundation search to the first step.
    const std::pair<GameVariable, double> values[] = {
        {VAR_z, 0},        {VAR_radius, 0},        {VAR_occupied, 0}, {VAR_occupied_by, GAME_NOONE},
        {VAR_can_be_picked_up, 0}, {VAR_is_item, 0}, {VAR_target_radius, 25}, {VAR_grav, 0},
        {VAR_craftable, 1},        {VAR_kan_appel_planten, 1}, {VAR_init, 0}};
    for (const auto& [variable, value] : values) Set(self, variable, GValue(value));
    GameCode_CallScript(vls_Script_find_camera, self, other);
    return result;
}

// The hole opens by a tenth of the rest each step; its first step looks for a foundation.
VLS_FUNCTION(vls_Object_obj_gat_Step_0)
{
    GameScript event("vls_Object_obj_gat_Step_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    const GValue radius = Get(self, VAR_radius);
    // From 0 towards 25 the radius goes 2.5, 4.75, 6.975, fast at first and then ever slower. If
    // target_radius changes, the hole eases to the new size.
    Set(self, VAR_radius, radius + (Get(self, VAR_target_radius) - radius) * GValue(0.1));
    // Uses the radius just set, so the two stay in step. Setting z after the inherited event
    // undoes a height change made there.
    Set(self, VAR_ground_z, -Get(self, VAR_radius));
    Set(self, VAR_z, GValue(0));
    if (True(Get(self, VAR_init))) return result;
    Set(self, VAR_init, GValue(1));
    // Searched once, so a foundation built later does not change the flag here. The noone test
    // must come first, since without a foundation there is no position to read. At exactly 160
    // planting is still allowed.
    const GValue f = GameCode_Call(self, other, BFN_instance_nearest, X(self), Y(self), int(OBJ_obj_fundering));
    if (!IsNoone(f) && GameCode_Less(Dist(self, other, X(self), Y(self), XOn(f), YOn(f)), GValue(160)))
        Set(self, VAR_kan_appel_planten, GValue(0));
    return result;
}

// The world draws the holes in its Draw Begin.
VLS_FUNCTION(vls_Object_obj_gat_Draw_0)
{
    // In GameMaker a Draw event, even an empty one, replaces the default drawing, so the event has
    // to exist although it does nothing.
    GameScript event("vls_Object_obj_gat_Draw_0", result);
    return result;
}

// --- Tree stumps ---------------------------------------------------------------------------------

VLS_FUNCTION(vls_Object_tree_stump_Create_0)
{
    GameScript event("vls_Object_tree_stump_Create_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    Set(self, VAR_radius, GValue(12));
    Set(self, VAR_height, GValue(20));
    Set(self, VAR_z, GValue(0));
    Set(self, VAR_ground_z, -Get(self, VAR_radius));
    // Copied once, like ground_z above: a later change of radius would have to update both as
    // well.
    Set(self, VAR_sta_radius, Get(self, VAR_radius));
    Set(self, VAR_sta_z_offset, GValue(0));
    Set(self, VAR_color, Hex(self, other, 0x996846));
    return result;
}

VLS_FUNCTION(vls_Object_tree_stump_Step_0)
{
    GameScript event("vls_Object_tree_stump_Step_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    SetDepth(self, other, X(self), Y(self), GValue(0));
    return result;
}

// The foot, the trunk up to the top face, and the rings lying on top.
VLS_FUNCTION(vls_Object_tree_stump_Draw_0)
{
    GameScript event("vls_Object_tree_stump_Draw_0", result);
    // Drawing also changes state here: z takes the height in place of the 0 from Create. It must
    // come before the top is worked out from z.
    Set(self, VAR_z, Get(self, VAR_height));
    SetColour(self, other, Get(self, VAR_color));
    const GValue x = X(self), y = Y(self), radius = Get(self, VAR_radius);
    GameCode_CallScript(vls_Script_circle, self, other, x, y, 0, radius, 1, Camera(self, VAR_yscale));
    // With the values from Create this is 20 + 12 - 5 = 27. The trunk line is then 24 wide, the
    // same as the foot, and the rings are scaled by 12 / 16 = 0.75.
    const GValue top = Get(self, VAR_z) + radius - GValue(5);
    GameCode_CallScript(vls_Script_line, self, other, x, y, 0, x, y, top, radius * GValue(2));
    SetColour(self, other, GValue(0xFFFFFF));
    const GValue s = radius / GValue(16);
    GameCode_CallScript(vls_Script_sprite_normal, self, other, int(SPR_spr_boomstam_eind), 0, x, y, top, 0, 0, 1, s, s,
                        0);
    return result;
}

// --- Grass patches -------------------------------------------------------------------------------

VLS_FUNCTION(vls_Object_obj_graspatch_Create_0)
{
    GameScript event("vls_Object_obj_graspatch_Create_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    Set(self, VAR_radius, GValue(9));
    Set(self, VAR_mass, GValue(5));
    Set(self, VAR_is_item, GValue(1));
    Set(self, VAR_name, "grass patch");
    Set(self, VAR_standable, GValue(0));
    Set(self, VAR_not_used_timer, GValue(0));
    Set(self, VAR_drop_sound, GValue(int(SND_snd_objectLand_grass0)));
    Set(self, VAR_craftable, GValue(1));
    return result;
}

// Thirty seconds untouched (not held, not crafting), the patch shrinks away.
VLS_FUNCTION(vls_Object_obj_graspatch_Step_0)
{
    GameScript event("vls_Object_obj_graspatch_Step_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    // A hold count that is not a number does not pass as untouched: it resets the timer just as a
    // hold does.
    const GValue held = Get(self, VAR_pick_up_count);
    if (held.IsNumber() && GameCode_Equal(held, GValue(0)) && !True(Get(self, VAR_is_crafting)))
        Add(self, VAR_not_used_timer, GValue(1));
    else
        Set(self, VAR_not_used_timer, GValue(0));
    // At a room speed of 60 the timer must pass 1800. Holding the patch or crafting with it resets
    // the timer and so stops the shrinking, but the lost radius is not given back here.
    if (!GameCode_Greater(Get(self, VAR_not_used_timer), GameCode_GetBuiltin(self, BVAR_room_speed) * GValue(30)))
        return result;
    const GValue radius = Get(self, VAR_radius);
    // The radius loses 3% a step: 9, 8.73, 8.47. The losses get smaller and smaller, so the patch
    // is removed once it is under 1, after 73 steps from 9, rather than at 0.
    Set(self, VAR_radius, radius + (GValue(0) - radius) * GValue(0.03));
    if (GameCode_Less(Get(self, VAR_radius), GValue(1))) GameCode_Call(self, other, BFN_instance_destroy);
    return result;
}

VLS_FUNCTION(vls_Object_obj_graspatch_Draw_0)
{
    GameScript event("vls_Object_obj_graspatch_Draw_0", result);
    const GValue x = X(self), y = Y(self), z = Get(self, VAR_z);
    SetDepth(self, other, x, y, z);
    SetColour(self, other, Hex(self, other, 0x8C9E4F));
    GameCode_CallScript(vls_Script_circle, self, other, x, y, z, Get(self, VAR_radius));
    return result;
}

// --- Mushrooms -----------------------------------------------------------------------------------

VLS_FUNCTION(vls_Object_obj_mushroom_Create_0)
{
    GameScript event("vls_Object_obj_mushroom_Create_0", result);
    GameCode_CallScript(vls_Script_find_camera, self, other);
    Set(self, VAR_should_cull, GValue(1));
    // Gives 7.5 to 13.5. The mushroom's looks are rolled here and stored, so its Draw needs no
    // seeding, unlike the weed's.
    Set(self, VAR_radius, RandomRange(self, other, 5, 9) * GValue(1.5));
    Set(self, VAR_bottom_rot, Random(self, other, 360));
    // Draw multiplies the cap's x scale by this, so -1 mirrors it.
    Set(self, VAR_flip_top, GameCode_Call(self, other, BFN_choose, -1, 1));
    Set(self, VAR_steeltje_length, RandomRange(self, other, 15, 25));
    Set(self, VAR_top_color, Hex(self, other, GameCode_Call(self, other, BFN_choose, 0xCC5928, 0x932A2A, 0xEF3E55).Int32()));
    return result;
}

// A hole within 30 takes the mushroom away in a small puff.
VLS_FUNCTION(vls_Object_obj_mushroom_Step_0)
{
    GameScript event("vls_Object_obj_mushroom_Step_0", result);
    // The nearest hole is enough: if it is 30 or more away, so are the others. The search runs at
    // every step because a hole can be dug at any time. The distance is to the hole's centre, so
    // one that has barely opened counts too.
    const GValue n = GameCode_Call(self, other, BFN_instance_nearest, X(self), Y(self), int(OBJ_obj_gat));
    if (IsNoone(n) || !GameCode_Less(Dist(self, other, X(self), Y(self), XOn(n), YOn(n)), GValue(30))) return result;
    const GValue smoke = Create(self, other, X(self), Y(self), OBJ_obj_smoke);
    SetOn(smoke, VAR_part_scale, GValue(0.2));
    GameCode_Call(self, other, BFN_instance_destroy);
    return result;
}

// The stem, the cap's underside lying flat on it, the cap standing upright, its shadow.
VLS_FUNCTION(vls_Object_obj_mushroom_Draw_0)
{
    GameScript event("vls_Object_obj_mushroom_Draw_0", result);
    const GValue x = X(self), y = Y(self), stem = Get(self, VAR_steeltje_length), colour = Get(self, VAR_top_color);
    SetColour(self, other, Hex(self, other, 0xFFF0C6));
    GameCode_CallScript(vls_Script_line, self, other, x, y, 0, x, y, stem, 5, 0);
    SetColour(self, other, colour);
    const GValue r = Get(self, VAR_radius);
    // Makes the cap twice the radius wide: radius 10 and a sprite 40 wide give 10 / 40 * 2 = 0.5,
    // so 20 across. The underside takes the same scale, and the shadow gets the plain radius.
    const GValue s = r / GameCode_SpriteWidth(self, other, int(SPR_spr_mushroom_top)) * GValue(2);
    GameCode_CallScript(vls_Script_sprite_grounded, self, other, int(SPR_spr_circle_64), 0, x, y, stem, s, s,
                        Get(self, VAR_bottom_rot));
    GameCode_CallScript(vls_Script_sprite, self, other, int(SPR_spr_mushroom_top), 0, x, y, stem,
                        Get(self, VAR_flip_top) * s, s, 0, colour, 0);
    SetDepth(self, other, x, y, GValue(0));
    GameCode_CallScript(vls_Script_draw_shadow, self, other, x, y, 0, r);
    return result;
}

// --- Grass and moss ------------------------------------------------------------------------------

VLS_FUNCTION(vls_Object_obj_gras_drawer_Create_0)
{
    GameScript event("vls_Object_obj_gras_drawer_Create_0", result);
    Set(self, VAR_radius, GValue(450));
    GameCode_CallScript(vls_Script_find_camera, self, other);
    return result;
}

// Sets up the same fields as obj_gras_drawer, with a radius of 250 instead of 450.
VLS_FUNCTION(vls_Object_obj_gras_klein_Create_0)
{
    GameScript event("vls_Object_obj_gras_klein_Create_0", result);
    Set(self, VAR_radius, GValue(250));
    GameCode_CallScript(vls_Script_find_camera, self, other);
    return result;
}

VLS_FUNCTION(vls_Object_obj_grasgebied_Create_0)
{
    GameScript event("vls_Object_obj_grasgebied_Create_0", result);
    Set(self, VAR_radius, GValue(400));
    return result;
}

// Kept empty for the same reason as the hole's Draw: it stops the default drawing.
VLS_FUNCTION(vls_Object_obj_grasgebied_Draw_0)
{
    GameScript event("vls_Object_obj_grasgebied_Draw_0", result);
    return result;
}

VLS_FUNCTION(vls_Object_obj_mosje_Create_0)
{
    GameScript event("vls_Object_obj_mosje_Create_0", result);
    // Scale and angle are rolled once and stored, so a tuft does not change its look later.
    Set(self, VAR_scale, RandomRange(self, other, 0.9, 1.3));
    Set(self, VAR_angle, Random(self, other, 360));
    // With a single option, choose can give nothing but 0.
    Set(self, VAR_ind, GameCode_Call(self, other, BFN_choose, 0));
    GameCode_CallScript(vls_Script_find_camera, self, other);
    return result;
}
