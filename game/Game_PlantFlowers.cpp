// Flowers, seeds and weeds. A flower (obj_flower) is a ball body for its head
// over a stem drawn from its planting spot, in one of three states: "planted"
// (a sand disc), "grown" (the head springs back to its rest point above the
// spot) or "pulled" (a loose head by a broken stem). A seed (obj_seed) is a
// light item. A weed (obj_onkruid) is a static item that grows when watered
// (up to 90) and, held for more than ten steps in a row, is pulled out in a
// puff of smoke, leaving its seed when it carried one.
#include <cstring>

#include "game/Game_Plant.h"

using namespace game;
using namespace GamePlant;

namespace {
constexpr int kWhite = 0xFFFFFF;

GValue Cos(CInstance* self, CInstance* other, const GValue& a) { return GameCode_Call(self, other, BFN_cos, a); }
GValue Sin(CInstance* self, CInstance* other, const GValue& a) { return GameCode_Call(self, other, BFN_sin, a); }

// The tilt and size are drawn afresh at each call, so the flower keeps its look only because
// SeedFromSpot runs before them. Keep the number and order of the random calls: each one takes the
// next value of the seeded sequence.
void DrawGrownFlower(CInstance* self, CInstance* other)
{
    SetColour(self, other, Hex(self, other, 0x8C8F4F));
    // Step adds to the same timer, so one step and one draw together move the sway on by 2.
    Add(self, VAR_timer, GValue(1));
    const GValue timer = Get(self, VAR_timer);
    // The head strays at most 0.04 in x and 0.03 in y, with y at twice the pace of x. The stem
    // ends at the same hx, hy and hz, so it stays joined to the head.
    const GValue hx = X(self) + Cos(self, other, timer * GValue(0.01)) * GValue(0.04);
    const GValue hy = Y(self) + Sin(self, other, timer * GValue(0.02)) * GValue(0.03);
    const GValue hz = Get(self, VAR_z);
    GameCode_CallScript(vls_Script_line, self, other, Get(self, VAR_start_x), Get(self, VAR_start_y), 0, hx, hy, hz,
                        Get(self, VAR_width));
    SeedFromSpot(self, other);
    SetColour(self, other, GValue(kWhite));
    const GValue nx = RandomRange(self, other, -0.1, 0.1);
    const GValue ny = RandomRange(self, other, -0.1, 0.1);
    // Both scales fall between 0.24 and 0.4 and are drawn separately, so a head can be slightly
    // oval.
    const GValue sx = RandomRange(self, other, 0.6, 1) * GValue(0.4);
    const GValue sy = RandomRange(self, other, 0.6, 1) * GValue(0.4);
    GameCode_CallScript(vls_Script_sprite_normal, self, other, int(SPR_spr_flower), Get(self, VAR_flower_ind), hx, hy,
                        hz, nx, ny, 1, sx, sy, 0);
    // Reseeds the generator, so that later random calls in the game do not carry on from this
    // flower's sequence.
    GameCode_Call(self, other, BFN_randomize);
    GameCode_CallScript(vls_Script_draw_shadow, self, other, X(self), Y(self), 0,
                        GameCode_SpriteWidth(self, other, int(SPR_spr_flower)) * GValue(0.3) *
                            GValue(0.5));
}
} // namespace

// --- Flowers -------------------------------------------------------------------------------------

VLS_FUNCTION(vls_Object_obj_flower_Create_0)
{
    GameScript event("vls_Object_obj_flower_Create_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    Set(self, VAR_radius, GValue(12));
    Set(self, VAR_should_cull, GValue(1));
    Set(self, VAR_width, GValue(6));
    Set(self, VAR_height, RandomRange(self, other, 15, 30));
    Set(self, VAR_timer, GValue(0));
    Set(self, VAR_init, GValue(0));
    // Twice the radius is 24, so heights from 15 to 30 give a ground_z from -9 to 6.
    Set(self, VAR_ground_z, Get(self, VAR_height) - Get(self, VAR_radius) * GValue(2));
    Set(self, VAR_start_x, X(self));
    Set(self, VAR_start_y, Y(self));
    Set(self, VAR_name, "flower");
    Set(self, VAR_mass, GValue(12));
    Set(self, VAR_sleep_item, GValue(1));
    Set(self, VAR_can_attach_rope, GValue(0));
    Set(self, VAR_state, "grown");
    Set(self, VAR_water_timer, GValue(0));
    // Chosen once and stored, so the grown head and the pulled head show the same frame.
    Set(self, VAR_flower_ind, GameCode_Call(self, other, BFN_choose, 0, 1, 2));
    Set(self, VAR_do_collision, GValue(0));
    return result;
}

// After the inherited step, the state decides whether the flower can be picked up and whether the
// spring works. A state outside the three leaves both as they were.
VLS_FUNCTION(vls_Object_obj_flower_Step_0)
{
    GameScript event("vls_Object_obj_flower_Step_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    // The anchor is taken again at the first step, so a flower that was moved or given another
    // height after Create springs back to its new place. The spring below needs fake_z, which
    // Create does not set.
    if (!True(Get(self, VAR_init))) {
        Set(self, VAR_init, GValue(1));
        Set(self, VAR_start_x, X(self));
        Set(self, VAR_start_y, Y(self));
        Set(self, VAR_fake_z, Get(self, VAR_height));
    }
    Add(self, VAR_timer, GValue(1));
    SetDepth(self, other, X(self), Y(self), GValue(0));
    if (StateIs(self, "planted")) {
        Set(self, VAR_can_be_picked_up, GValue(0));
    } else if (StateIs(self, "grown")) {
        if (True(Get(self, VAR_is_static))) GameCode_CallScript(vls_Script_unmark_as_static, self, other, Id(self));
        // Each axis gains 3% of the distance to the rest point. From standstill, a head 10 to the
        // right gets hspd -0.3, which the damping below turns into -0.282. These lines change
        // speeds, not the position.
        Add(self, VAR_hspd, (Get(self, VAR_start_x) - X(self)) * GValue(0.03));
        Add(self, VAR_vspd, (Get(self, VAR_start_y) - Y(self)) * GValue(0.03));
        Add(self, VAR_zspd, (Get(self, VAR_fake_z) - Get(self, VAR_z)) * GValue(0.03));
        // Damping follows the pull, so it also cuts the speed just added; it is what makes the
        // swing die down.
        for (GameVariable v : {VAR_hspd, VAR_vspd, VAR_zspd}) Set(self, v, Get(self, v) * GValue(0.94));
        Set(self, VAR_can_be_picked_up, GValue(1));
    } else if (StateIs(self, "pulled")) {
        Set(self, VAR_can_be_picked_up, GValue(1));
    }
    return result;
}

VLS_FUNCTION(vls_Object_obj_flower_Draw_0)
{
    GameScript event("vls_Object_obj_flower_Draw_0", result);
    if (StateIs(self, "grown")) {
        DrawGrownFlower(self, other);
    } else if (StateIs(self, "planted")) {
        SetColour(self, other, Hex(self, other, 0xEFBE75));
        // The disc circles its spot at a distance of 3, one turn for about 21 counts of
        // water_timer. At 0 the offset is (0, 3), not the centre.
        const GValue phase = Get(self, VAR_water_timer) * GValue(0.3);
        const GValue s = Get(self, VAR_radius) / GValue(16) * GValue(0.3);
        GameCode_CallScript(vls_Script_sprite_normal, self, other, int(SPR_spr_circle_32), 0,
                            X(self) + Sin(self, other, phase) * GValue(3), Y(self) + Cos(self, other, phase) * GValue(3),
                            Get(self, VAR_z), 0, 0, 1, s, s);
    } else if (StateIs(self, "pulled")) {
        // The stem now stands straight up from the spot, with a circle of half its width rounding
        // off the break. The head is drawn wherever the body is, at the largest grown scale.
        const GValue sx = Get(self, VAR_start_x), sy = Get(self, VAR_start_y);
        const GValue height = Get(self, VAR_height), width = Get(self, VAR_width);
        SetColour(self, other, Hex(self, other, 0x8C8F4F));
        GameCode_CallScript(vls_Script_line, self, other, sx, sy, 0, sx, sy, height, width);
        GameCode_CallScript(vls_Script_circle, self, other, sx, sy, height, width / GValue(2));
        SetColour(self, other, GValue(kWhite));
        GameCode_CallScript(vls_Script_sprite_normal, self, other, int(SPR_spr_flower), Get(self, VAR_flower_ind),
                            X(self), Y(self), Get(self, VAR_z), 0, 0, 1, 0.4, 0.4, 0);
    }
    return result;
}

// --- Seeds ---------------------------------------------------------------------------------------

VLS_FUNCTION(vls_Object_obj_seed_Create_0)
{
    GameScript event("vls_Object_obj_seed_Create_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    // Draw shows the sprite at half size, and half of that drawn width is the radius: a sprite 32
    // wide gives 8.
    Set(self, VAR_radius,
        GameCode_SpriteWidth(self, other, int(SPR_spr_seed)) * GValue(0.5) * GValue(0.5));
    Set(self, VAR_ground_z, -Get(self, VAR_radius));
    Set(self, VAR_name, "seed");
    Set(self, VAR_mass, GValue(4));
    Set(self, VAR_do_collision, GValue(0));
    Set(self, VAR_standable, GValue(0));
    Set(self, VAR_drop_sound, GValue(int(SND_snd_objectLand_seed0)));
    Set(self, VAR_craftable, GValue(1));
    return result;
}

VLS_FUNCTION(vls_Object_obj_seed_Draw_0)
{
    GameScript event("vls_Object_obj_seed_Draw_0", result);
    const GValue x = X(self), y = Y(self), z = Get(self, VAR_z);
    SetDepth(self, other, x, y, z);
    GameCode_CallScript(vls_Script_sprite, self, other, int(SPR_spr_seed), 0, x, y, z, 0.5, 0.5, 0, kWhite, 1);
    return result;
}

// --- Weeds ---------------------------------------------------------------------------------------

VLS_FUNCTION(vls_Object_obj_onkruid_Create_0)
{
    GameScript event("vls_Object_obj_onkruid_Create_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    Set(self, VAR_z, GValue(0));
    Set(self, VAR_should_cull, GValue(1));
    Set(self, VAR_name, "weed");
    Set(self, VAR_remove_timer, GValue(0));
    Set(self, VAR_start_x, X(self));
    Set(self, VAR_start_y, Y(self));
    Set(self, VAR_radius, GValue(8));
    Set(self, VAR_is_static, GValue(1));
    Set(self, VAR_height, RandomRange(self, other, 20, 35));
    // About three weeds in ten carry a seed. It is settled at creation, and Step just reads the
    // answer.
    Set(self, VAR_has_seed, GValue(GameCode_Less(Random(self, other, 100), GValue(30)) ? 1 : 0));
    Set(self, VAR_pick_up_sound, GameCode_Call(self, other, BFN_choose, int(SND_snd_onkruid_remove0),
                                               int(SND_snd_onkruid_remove1)));
    return result;
}

// Held more than ten steps in a row, the weed comes out.
VLS_FUNCTION(vls_Object_obj_onkruid_Step_0)
{
    GameScript event("vls_Object_obj_onkruid_Step_0", result);
    // The cap is applied at each step, whatever raised the height: 97 becomes 90.
    Set(self, VAR_height, GameCode_Call(self, other, BFN_min, 90, Get(self, VAR_height)));
    // A single step without a hold puts the count back to 0. The eleventh held step in a row is
    // the first to pass the test below.
    if (GameCode_Greater(Get(self, VAR_pick_up_count), GValue(0)))
        Add(self, VAR_remove_timer, GValue(1));
    else
        Set(self, VAR_remove_timer, GValue(0));
    if (!GameCode_Greater(Get(self, VAR_remove_timer), GValue(10))) return result;
    // Smoke and seed are made while the weed's position and has_seed can still be read, so the
    // destroy call comes last.
    const GValue smoke = Create(self, other, X(self), Y(self), OBJ_obj_smoke);
    SetOn(smoke, VAR_part_scale, GValue(0.1));
    SetOn(smoke, VAR_part_speed, GValue(0.2));
    if (True(Get(self, VAR_has_seed))) Create(self, other, X(self), Y(self), OBJ_obj_seed);
    GameCode_Call(self, other, BFN_instance_destroy);
    return result;
}

VLS_FUNCTION(vls_Object_obj_onkruid_Draw_0)
{
    GameScript event("vls_Object_obj_onkruid_Draw_0", result);
    SetDepth(self, other, X(self), Y(self), Get(self, VAR_z));
    // Sapling rolls its twigs at each draw, so the seeding must come before it to keep them in
    // place from frame to frame.
    SeedFromSpot(self, other);
    SetColour(self, other, Hex(self, other, 0x7C6B5A));
    Sapling(self, other, Get(self, VAR_height));
    GameCode_Call(self, other, BFN_randomize);
    return result;
}
