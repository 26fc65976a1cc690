// The loose car tyre (obj_autoband) in its three modes, decided every frame:
// free (lying flat, carried, rolled), buried (`ingegraven`: upright half in
// the ground until a hole is dug beside it) and hanging (`my_tree`: from a
// tree until a character grabs it and 60 more steps pass, or the tree goes).
// Also the buried-tyre marker (obj_autoband_in) and the tree-tyre spawner
// (obj_autoband_boom), which make a tyre and set its mode.
#include "game/Game_Kart.h"

using namespace game;

// A new tyre starts in the free mode: not buried and without a tree. Whoever wants another mode
// sets `ingegraven` or `my_tree` after creation, because this event resets both. Step handles the
// changes of mode and the hanging position, while Draw picks the matching picture and, for the
// free and buried modes, also writes the flags and hold radius that go with it.
VLS_FUNCTION(vls_Object_obj_autoband_Create_0)
{
    GameScript event("vls_Object_obj_autoband_Create_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    Set(self, VAR_radius, GValue(16));
    Set(self, VAR_draw_radius, GValue(18));
    Set(self, VAR_hold_radius, Get(self, VAR_draw_radius));
    Set(self, VAR_dik_r, GValue(5));
    Set(self, VAR_color_dk, Hex(self, other, 0x382F2A));
    Set(self, VAR_color, Hex(self, other, 0x684D55));
    Set(self, VAR_ground_z, -Get(self, VAR_radius));
    Set(self, VAR_set_depth, GValue(1));
    Set(self, VAR_ingegraven, GValue(0));
    Set(self, VAR_angle, GameCode_Call(self, other, BFN_random, 360));
    Set(self, VAR_air_friction, GValue(0.97));
    Set(self, VAR_name, GValue("tire"));
    Set(self, VAR_my_tree, Noone());
    Set(self, VAR_wobble, GValue(0));
    Set(self, VAR_wobblerot, GValue(0));
    Set(self, VAR_start_dropping, GValue(0));
    Set(self, VAR_drop_timer, GValue(0));
    Set(self, VAR_do_collision, GValue(0));
    return result;
}

VLS_FUNCTION(vls_Object_obj_autoband_Step_0)
{
    GameScript event("vls_Object_obj_autoband_Step_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    // Unearthed by a hole dug close enough.
    const GValue hole = GameCode_Call(self, other, BFN_instance_nearest, X(self), Y(self), OBJ_obj_gat);
    // The reach grows with the hole: for a hole of radius 22 it is (18 + 22) * 1.5 = 60. The noone
    // test comes before the hole's position is read, as there may be no hole at all.
    if (GameCode_FlagOn(Get(self, VAR_ingegraven)) && !IsNoone(hole) &&
        GameCode_Less(Dist(self, other, X(self), Y(self), XOn(hole), YOn(hole)),
                      (Get(self, VAR_draw_radius) + On(hole, VAR_radius)) * GValue(1.5))) {
        Set(self, VAR_hspd, Ldx(GValue(3), GValue(-60)));
        Set(self, VAR_vspd, Ldy(GValue(3), GValue(-60)));
        Set(self, VAR_zspd, GValue(9));
        Set(self, VAR_ingegraven, GValue(0));
        // The buried drawing made the tyre static and pinned its height, so both are undone here
        // for the launch speeds to take effect.
        Set(self, VAR_is_static, GValue(0));
        Set(self, VAR_z, GValue(5));
        Set(self, VAR_wobble, GValue(5));
    }
    // Grabbed from a tree: it lets go 60 steps later, or at once when the tree is gone.
    if (!IsNoone(Get(self, VAR_my_tree)) && GameCode_Greater(Get(self, VAR_pick_up_count), GValue(0)))
        Set(self, VAR_start_dropping, GValue(1));
    // The mark stays set once made, so letting go of the tyre early does not stop the count. The
    // grab step already counts 1, and the tyre drops when the count reaches 61.
    if (True(Get(self, VAR_start_dropping))) Add(self, VAR_drop_timer, GValue(1));
    const GValue tree = Get(self, VAR_my_tree);
    if (!IsNoone(tree) && (!ExistsReal(self, other, tree) || GameCode_Greater(Get(self, VAR_drop_timer), GValue(60)))) {
        Set(self, VAR_my_tree, Noone());
        Set(self, VAR_hspd, Ldx(GValue(2), GValue(-5)));
        Set(self, VAR_vspd, Ldy(GValue(2), GValue(-5)));
        Set(self, VAR_zspd, GValue(4));
        Set(self, VAR_wobble, GValue(5));
    }
    // `my_tree` is read again because the block above may just have cleared it. If it is still
    // set, the tree exists and its crown can be read.
    if (!IsNoone(Get(self, VAR_my_tree))) {
        const GValue top = On(tree, VAR_top);
        // A factor above 1 goes past the crown, along the line from the foot: with the foot at
        // height 0 and the crown at 200, the tyre is at 220. The position is overwritten every
        // step, so the speeds do not carry it away and are only damped.
        const GValue f(1.1);
        SetX(self, game::Lerp(XOn(tree), XOn(top), f));
        SetY(self, game::Lerp(YOn(tree), YOn(top), f) - GValue(20));
        Set(self, VAR_z, game::Lerp(ZOn(tree), ZOn(top), f));
        for (GameVariable v : {VAR_hspd, VAR_vspd, VAR_zspd}) Set(self, v, Get(self, v) * GValue(0.8));
    }
    // Comes last, so that it works on the position the tree may just have given.
    GameCode_CallScript(vls_Script_collide_boundary, self, other);
    return result;
}

namespace {
// Stretch factors around 1 for the two directions of a picture, and `s`, the sprite scale for the
// draw radius: 18 / 64 = 0.28.
struct Wobble {
    GValue wx, wy, s;
};

// Drawing also restores the free mode's state every frame. This is what makes a tyre craftable
// again and gives it its full hold radius after it has been dug out.
void DrawFree(CInstance* self, CInstance* other, const Wobble& w, const GValue& camera)
{
    const GValue r = Get(self, VAR_draw_radius), k = Get(self, VAR_dik_r);
    Set(self, VAR_hold_radius, r);
    Set(self, VAR_is_static, GValue(0));
    Set(self, VAR_sleep_item, GValue(0));
    Set(self, VAR_craftable, GValue(1));
    const GValue x = X(self), y = Y(self), z = Z(self);
    const GValue yscale = On(camera, VAR_yscale);
    const GValue dark = Get(self, VAR_color_dk), light = Get(self, VAR_color);
    // Bottom first: three dark rings, the light one on top.
    const struct {
        // Height offset in units of `dik_r`: with 5 the rings lie at -5, -1.65, 1.65 and 5 around
        // the tyre's height, which stacks them into a thick tyre.
        double at;
        const GValue* colour;
    } rings[] = {{-1, &dark}, {-0.33, &dark}, {0.33, &dark}, {1, &light}};
    for (const auto& ring : rings)
        GameCode_CallScript(vls_Script_sprite, self, other, GValue(SPR_spr_ring_64), 0, x, y, z + GValue(ring.at) * k,
                            w.s * w.wx, w.s * w.wy * yscale, 0, *ring.colour);
    GameCode_CallScript(vls_Script_draw_shadow, self, other, x, y, 0, r);
}

// Also sets the buried state every frame: static, not craftable, held at height -8 (half of the
// radius 16) and with half the hold radius. Step has to clear `ingegraven` to end this.
void DrawBuried(CInstance* self, CInstance* other, const Wobble& w, const GValue& camera)
{
    const GValue r = Get(self, VAR_draw_radius), k = Get(self, VAR_dik_r);
    Set(self, VAR_is_static, GValue(1));
    Set(self, VAR_sleep_item, GValue(1));
    Set(self, VAR_craftable, GValue(0));
    Set(self, VAR_ground_z, GValue(-0.5) * Get(self, VAR_radius));
    Set(self, VAR_z, Get(self, VAR_ground_z));
    Set(self, VAR_hold_radius, r / GValue(2));
    const GValue one(1), zero(0);
    const GValue angle = Get(self, VAR_angle);
    // (dx, dy) points along the axle and (nx, ny) across the wheel, both of length 1 on the
    // ground.
    const GValue dx = Ldx(one, angle), dy = Ldy(one, angle);
    const GValue nx = Ldx(one, angle + GValue(90)), ny = Ldy(one, angle + GValue(90));
    GValue ax = dx, ay = dy;
    // (ax, ay) is the axle direction turned to point up the screen, away from the viewer, whatever
    // the camera's rotation. The halves below can then be drawn from far to near.
    if (GameCode_Greater(Ldy(one, angle + On(camera, VAR_rotation)), zero)) {
        ax = -ax;
        ay = -ay;
    }
    const GValue x = X(self), y = Y(self);
    const GValue sx = nx * r * w.wx, sy = ny * r * w.wx, kx = dx * k, ky = dy * k;
    SetColour(self, other, Get(self, VAR_color_dk));
    // The footprint on the ground, 2r by 2k: 36 by 10 without wobble. The next quad stands upright
    // through the centre, so the tyre keeps its thickness when seen edge-on.
    GameCode_CallScript(vls_Script_quad, self, other, x + sx + kx, y + sy + ky, zero, x + sx - kx, y + sy - ky, zero,
                        x - sx + kx, y - sy + ky, zero, x - sx - kx, y - sy - ky, zero);
    GameCode_CallScript(vls_Script_quad, self, other, x + kx, y + ky, zero, x - kx, y - ky, zero, x + kx, y + ky, r,
                        x - kx, y - ky, r);
    SetColour(self, other, GValue(0xFFFFFF));
    // Far half, middle, then the near half with its own frame. They are centred at r / 2 = 9, so
    // only the part above the ground shows.
    const struct {
        int frame;
        double along;
    } halves[] = {{1, 1}, {1, 0}, {0, -1}};
    for (const auto& h : halves)
        GameCode_CallScript(vls_Script_sprite_normal, self, other, GValue(SPR_spr_wiel_64_half), h.frame,
                            x + ax * k * GValue(h.along), y + ay * k * GValue(h.along), r / GValue(2), dx, dy, 0,
                            w.s * w.wx, w.s * w.wy, 0);
}

// A hanging tyre ignores its own `angle` and faces a fixed -5 degrees; 85 is that direction plus
// 90, the normal of its discs. Unlike the other two modes, this one writes no state.
void DrawHanging(CInstance* self, CInstance* other, const Wobble& w, const GValue& camera)
{
    const GValue r = Get(self, VAR_draw_radius);
    const GValue one(1), zero(0), facing(-5);
    const GValue dx = Ldx(one, facing), dy = Ldy(one, facing);
    const GValue nx = Ldx(one, GValue(85)), ny = Ldy(one, GValue(85));
    const GValue turned = facing + On(camera, VAR_rotation);
    GValue ax = dx, ay = dy, bx = nx, by = ny;
    if (GameCode_Greater(Ldy(one, turned), zero)) {
        ax = -ax;
        ay = -ay;
    }
    // (bx, by) is the normal turned toward the viewer. With no camera rotation, Ldx(1, -5) is
    // positive, so the normal at 85 is reversed to -95, down the screen. The dark disc then goes 5
    // behind and the wheel 5 in front.
    if (GameCode_Greater(Ldx(one, turned), zero)) {
        bx = -bx;
        by = -by;
    }
    const GValue x = X(self), y = Y(self), z = Z(self), five(5);
    SetColour(self, other, Get(self, VAR_color_dk));
    GameCode_CallScript(vls_Script_sprite_normal, self, other, GValue(SPR_spr_circle_64), 0, x - five * bx,
                        y - five * by, z, nx, ny, 0, w.s * w.wx, w.s * w.wy, 0);
    // A diameter in the wheel's plane, scaled by the camera's tilt. Drawn 11 wide, it fills the
    // gap of 10 between the two discs, so it has to come between them.
    const GValue ox = ax * r * On(camera, VAR_yscale), oy = ay * r * On(camera, VAR_yscale);
    const GValue oz = r * On(camera, VAR_zscale);
    GameCode_CallScript(vls_Script_line, self, other, x + ox, y + oy, z + oz, x - ox, y - oy, z - oz, 11);
    SetColour(self, other, GValue(0xFFFFFF));
    GameCode_CallScript(vls_Script_sprite_normal, self, other, GValue(SPR_spr_wiel_64), 1, x + five * bx, y + five * by,
                        z, nx, ny, 0, w.s * w.wx, w.s * w.wy, 0);
}
} // namespace

VLS_FUNCTION(vls_Object_obj_autoband_Draw_0)
{
    GameScript event("vls_Object_obj_autoband_Draw_0", result);
    // The wobble advances per drawn frame, not per step. A strong one also turns faster: 24
    // degrees a frame at 5, and 4 when it has died out.
    Add(self, VAR_wobblerot, GValue(4) + GValue(4) * Get(self, VAR_wobble));
    Set(self, VAR_wobble, Get(self, VAR_wobble) * GValue(0.97));
    // A second damping, so a buried tyre settles about twice as fast.
    if (True(Get(self, VAR_ingegraven))) Set(self, VAR_wobble, Get(self, VAR_wobble) * GValue(0.97));
    const GValue amount = GValue(0.1) * Get(self, VAR_wobble), rot = Get(self, VAR_wobblerot);
    // The two factors run a quarter turn apart, so the tyre widens while it flattens. A wobble of
    // 5 is first damped to 4.85, which gives factors between 0.515 and 1.485; at 0 both are 1.
    const Wobble w{GValue(1) + Ldx(amount, rot), GValue(1) + Ldy(amount, rot), Get(self, VAR_draw_radius) / GValue(64)};
    const GValue camera = Get(self, VAR_camera);
    // Buried is tested first and so wins over a tree.
    if (True(Get(self, VAR_ingegraven)))
        DrawBuried(self, other, w, camera);
    else if (!IsNoone(Get(self, VAR_my_tree)))
        DrawHanging(self, other, w, camera);
    else
        DrawFree(self, other, w, camera);
    return result;
}

VLS_FUNCTION(vls_Object_obj_autoband_in_Create_0)
{
    GameScript event("vls_Object_obj_autoband_in_Create_0", result);
    const GValue tyre = GameCode_Call(self, other, BFN_instance_create, X(self), Y(self), OBJ_obj_autoband);
    // Has to follow the creation, since the tyre's own Create sets the mark to 0.
    SetOn(tyre, VAR_ingegraven, GValue(1));
    return result;
}

VLS_FUNCTION(vls_Object_obj_autoband_boom_Create_0)
{
    GameScript event("vls_Object_obj_autoband_boom_Create_0", result);
    GameCode_CallScript(vls_Script_find_camera, self, other);
    const GValue tyre = GameCode_Call(self, other, BFN_instance_create, X(self), Y(self), OBJ_obj_autoband);
    // Inside the loop self is the tyre, so the mark lands on it. Without any tree the result is
    // noone and the tyre is simply free. The crown of the chosen tree looks for this link and then
    // bears no apples.
    for (GameWith with(self, other, tyre.Int32()); with.Next();)
        Set(self, VAR_my_tree, GameCode_Call(self, other, BFN_instance_nearest, X(self), Y(self), OBJ_obj_tree));
    return result;
}
