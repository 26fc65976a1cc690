// What the plants share (Game_Plant.h): the alternate-step on-screen test,
// leaf stores, the trees' colours, branch layout, bark strip and branch clusters;
// and the world's own leaf store (obj_blaadjes), which nothing fills.
#include <cmath>

#include "game/Game_Plant.h"

using namespace game;

namespace GamePlant {

// Tells whether the count is odd: 5 instances give 1, 6 give 0. Called while instances are made
// one by one, it alternates and so splits them into the two groups that RefreshInScreen tests on
// different steps.
int CullIndex(CInstance* self, CInstance* other, int object)
{
    return int(std::fmod(GameCode_Call(self, other, BFN_instance_number, object).Real(), 2));
}

// Works only when the world's cull_timer matches this instance's cull_index. Otherwise the old
// in_screen stands, so the answer can lag behind the camera.
void RefreshInScreen(CInstance* self, CInstance* other, const GValue& x, const GValue& y, const GValue& z,
                     const GValue& side, const GValue& up, const GValue& down)
{
    if (!GameCode_Equal(GameCode_GetOn(GValue(OBJ_world), VAR_cull_timer), Get(self, VAR_cull_index))) return;
    GameCode_CallScript(vls_Script_world_pos_to_screen_pos, self, other, x, y, z);
    const GValue sx = Get(self, VAR_res_screen_x), sy = Get(self, VAR_res_screen_y);
    // The margins widen the view: with side 100 and a view 1280 wide, sx may lie between -100 and
    // 1380. up admits points above the top edge, down those below the bottom.
    const bool in = GameCode_Greater(sx + side, GValue(0)) &&
                    GameCode_Less(sx - side, GameCode_GetBuiltin(self, BVAR_view_wview, 0)) &&
                    GameCode_Greater(sy + up, GValue(0)) &&
                    GameCode_Less(sy - down, GameCode_GetBuiltin(self, BVAR_view_hview, 0));
    Set(self, VAR_in_screen, GValue(in ? 1 : 0));
}

// A leaf is spread over parallel arrays, so an index must mean the same leaf in each of them. A
// round first moves the leaf by the speeds of the step before, then works out the new ones.
void MoveLeaves(CInstance* self, CInstance* other)
{
    const GValue world(OBJ_world);
    for (int32_t i = 0; GameCode_Less(GValue(i), Get(self, VAR_blaadjes)); ++i) {
        Set(self, VAR_xx, i, Get(self, VAR_xx, i) + Get(self, VAR_hs, i));
        Set(self, VAR_yy, i, Get(self, VAR_yy, i) + Get(self, VAR_vs, i));
        Set(self, VAR_zz, i, Get(self, VAR_zz, i) + Get(self, VAR_zs, i));
        for (GameVariable v : {VAR_hs, VAR_vs, VAR_zs}) Set(self, v, i, Get(self, v, i) * GValue(0.95));
        const GValue size = Get(self, VAR_rr, i) / GValue(8);
        // Together with the 0.95 damping this levels off at a fall of 0.2 * size: rr 8 gives size
        // 1 and a zs near -0.2.
        Set(self, VAR_zs, i, Get(self, VAR_zs, i) - size * GValue(0.01));
        // A landed leaf is held at 0 and gets no wind or sway, so the damping brings its sliding
        // to rest.
        if (!GameCode_Greater(Get(self, VAR_zz, i), GValue(0))) {
            Set(self, VAR_zz, i, GValue(0));
        } else {
            Set(self, VAR_hs, i, Get(self, VAR_hs, i) + On(world, VAR_wind_x) * size);
            Set(self, VAR_vs, i, Get(self, VAR_vs, i) + On(world, VAR_wind_y) * size);
            Set(self, VAR_wobble, i, GameCode_Call(self, other, BFN_max, Get(self, VAR_wobble, i), 0.5));
            // The push follows the cosine of zz * 8 degrees: it changes direction every 22.5 units
            // of fall, and a full swing takes 45. The leaf thus rocks to and fro along its own
            // rot.
            const GValue s = Ldx(size * GValue(0.066), Get(self, VAR_zz, i) * GValue(8));
            Set(self, VAR_hs, i, Get(self, VAR_hs, i) + Ldx(s, Get(self, VAR_rot, i)));
            Set(self, VAR_vs, i, Get(self, VAR_vs, i) + Ldy(s, Get(self, VAR_rot, i)));
        }
        // In the air wobble is at least 0.5 here, so the turn is 6 degrees a step or more. On the
        // ground it fades, and the turn slows towards 4.
        Set(self, VAR_wobblerot, i, Get(self, VAR_wobblerot, i) + Get(self, VAR_wobble, i) * GValue(4) + GValue(4));
        Set(self, VAR_wobble, i, Get(self, VAR_wobble, i) * GValue(0.95));
    }
}

void DrawLeaves(CInstance* self, CInstance* other, bool onGround)
{
    for (int32_t i = 0; GameCode_Less(GValue(i), Get(self, VAR_blaadjes)); ++i) {
        const GValue zz = Get(self, VAR_zz, i);
        // Skips the leaves of the other pass: those above 0 when onGround is true, those at 0 when
        // it is false. A leaf therefore belongs to just one of the two passes.
        if (GameCode_Greater(zz, GValue(0)) == onGround) continue;
        const GValue wobble = Get(self, VAR_wobble, i) * GValue(0.1), turn = Get(self, VAR_wobblerot, i);
        const GValue size = Get(self, VAR_rr, i) / GValue(15);
        // The x and y stretches run 60 degrees apart, so the leaf warps instead of merely pulsing.
        // A wobble of 0.5 changes each by at most 5%.
        const GValue xs = (GValue(1) + Ldx(wobble, turn)) * size;
        const GValue ys = (GValue(1) + Ldy(wobble, turn - GValue(60))) * size;
        // Rocks between -45 and 45 degrees in the same rhythm of zz * 8 as the sway in MoveLeaves.
        // On the ground zz is 0, so the angle stays fixed by rot.
        const GValue angle = Ldx(GValue(45), Get(self, VAR_rot, i) + zz * GValue(8));
        const GValue colour = Get(self, VAR_color, i);
        SetColour(self, other, colour);
        GameCode_CallScript(vls_Script_sprite, self, other, int(SPR_spr_blad2), onGround ? 0 : 1, Get(self, VAR_xx, i),
                            Get(self, VAR_yy, i), zz, xs, ys, angle, colour);
    }
}

void TreeColours(CInstance* self, CInstance* other, bool dark)
{
    const int leaves[] = {0x668E6D, 0xFFB84F, 0xE56947, 0x5D8446};
    for (int k = 0; k < 4; ++k) Set(self, VAR_leaf_colors, k, Hex(self, other, leaves[k]));
    GameCode_Call(self, other, BFN_choose, 0, 1, 2);
    Set(self, VAR_tree_color, Hex(self, other, 0x996846));
    // Index 3 is listed four times out of seven, so that leaf colour comes up in 4 of 7 trees on
    // average and the others in 1 of 7 each.
    const GValue k = GameCode_Call(self, other, BFN_choose, 0, 1, 2, 3, 3, 3, 3);
    Set(self, VAR_leaf_color, Get(self, VAR_leaf_colors, k.Int32()));
    if (dark) Set(self, VAR_tree_color_dark, Hex(self, other, 0x705142));
}

void TreeBranches(CInstance* self, CInstance* other)
{
    Set(self, VAR_takken_count, GValue(4));
    for (GameVariable v : {VAR_tak_t, VAR_tak_length, VAR_tak_xoff, VAR_tak_yoff, VAR_tak_zoff, VAR_tak_radius})
        Set(self, v, 0, GValue(0));
    for (int32_t i = 0; GameCode_Less(GValue(i), Get(self, VAR_takken_count)); ++i) {
        // The branch's place along the trunk, 0 at the foot and 1 at the top, so branches sit in
        // the upper quarter.
        Set(self, VAR_tak_t, i, RandomRange(self, other, 0.75, 1));
        Set(self, VAR_tak_length, i, RandomRange(self, other, 70, 100));
        const GValue share = RandomRange(self, other, 0.9, 1);
        Set(self, VAR_tak_radius, i, Get(self, VAR_tak_length, i) * share);
        // One branch per quarter turn, with some slack: branch 1 lies between 0.8 * 90 = 72 and
        // 1.2 * 90 = 108 degrees. Neighbours stay at least 54 degrees apart.
        const GValue d = RandomRange(self, other, i - 0.2, i + 0.2) * GValue(360) / Get(self, VAR_takken_count);
        const GValue e = RandomRange(self, other, 45, 90) * Get(self, VAR_tak_t, i);
        const GValue length = Get(self, VAR_tak_length, i);
        const GValue h = Ldx(length, e);
        Set(self, VAR_tak_xoff, i, Ldx(h, d));
        Set(self, VAR_tak_yoff, i, Ldy(h, d));
        // GameMaker's lengthdir_y is negative for upward angles, hence the minus. A length of 100
        // at 60 degrees gives 50 outwards and 86.6 up.
        Set(self, VAR_tak_zoff, i, -Ldy(length, e));
        Set(self, VAR_tak_wobblerot, i, Random(self, other, 360));
        Set(self, VAR_tak_wobble, i, GValue(0));
        Set(self, VAR_tak_blad_angle, i, RandomRange(self, other, -45, 45));
    }
}

// f runs from 0 at the foot to 1 at the top. The variable top must refer to an existing instance,
// since its position is read here.
void TreePoint(CInstance* self, const GValue& f, GValue& px, GValue& py, GValue& pz)
{
    const GValue top = Get(self, VAR_top);
    px = Lerp(X(self), XOn(top), f);
    py = Lerp(Y(self), YOn(top), f);
    pz = Lerp(Get(self, VAR_z), On(top, VAR_z), f);
}

void BarkStrip(CInstance* self, CInstance* other, const GValue& w)
{
    GValue ax, ay, az, bx, by, bz;
    TreePoint(self, GValue(0.55), ax, ay, az);
    // Turns a length of 120 into a share of the height: at height 400 the strip runs from 0.55 to
    // 0.85. The height must not be 0.
    TreePoint(self, GValue(0.55) + GValue(120) / Get(self, VAR_height), bx, by, bz);
    GameCode_CallScript(vls_Script_sprite_line, self, other, int(SPR_spr_boom_randje_lang), 1, ax, ay, az, bx, by, bz,
                        w);
}

// Inside the loop self is the parent, so trunk, branches and wobble are the parent's, not the
// caller's. A call also moves the wobble on, so calling twice a frame would double its pace.
void BranchClusters(CInstance* self, CInstance* other, bool grows)
{
    for (GameWith with(self, other, Get(self, VAR_parent).Int32()); with.Next();) {
        const GValue top = Get(self, VAR_top);
        // The floor of 0.001 keeps the value given to sqrt_ above zero when growth has just begun.
        // The one factor g scales both cluster size and offsets, so the crown keeps its
        // proportions.
        const GValue g = grows ? GameCode_CallScript(vls_Script_sqrt_, self, other,
                                                     GameCode_Call(self, other, BFN_max, 0.001, Get(self, VAR_grow_t)))
                               : GValue(1);
        for (int32_t i = 0; GameCode_Less(GValue(i), Get(self, VAR_takken_count)); ++i) {
            Set(self, VAR_tak_wobblerot, i,
                Get(self, VAR_tak_wobblerot, i) + Get(self, VAR_tak_wobble, i) * GValue(4) + GValue(4));
            Set(self, VAR_tak_wobble, i, Get(self, VAR_tak_wobble, i) * GValue(0.95));
            // The floor comes after the fade, so the clusters do not fall still: at 0.2 the turn
            // still gains 0.2 * 4 + 4 = 4.8 degrees a call.
            Set(self, VAR_tak_wobble, i, GameCode_Call(self, other, BFN_max, Get(self, VAR_tak_wobble, i), 0.2));
            const GValue r = grows ? Get(self, VAR_tak_radius, i) * g : Get(self, VAR_tak_radius, i);
            const GValue t = Get(self, VAR_tak_t, i);
            const GValue fx = Lerp(X(self), XOn(top), t), fy = Lerp(Y(self), YOn(top), t);
            const GValue fz = Lerp(Get(self, VAR_z), On(top, VAR_z), t) + r * GValue(0.5);
            const GValue wobble = Get(self, VAR_tak_wobble, i) * GValue(0.1), turn = Get(self, VAR_tak_wobblerot, i);
            const GValue xs = (GValue(1) + Ldx(wobble, turn)) * r / GValue(80);
            const GValue ys = (GValue(1) + Ldy(wobble, turn - GValue(60))) * r / GValue(80);
            const GValue dx = grows ? Get(self, VAR_tak_xoff, i) * g : Get(self, VAR_tak_xoff, i);
            const GValue dy = grows ? Get(self, VAR_tak_yoff, i) * g : Get(self, VAR_tak_yoff, i);
            const GValue dz = grows ? Get(self, VAR_tak_zoff, i) * g : Get(self, VAR_tak_zoff, i);
            GameCode_CallScript(vls_Script_sprite, self, other, int(SPR_spr_bladeren), 0, fx + dx, fy + dy, fz + dz,
                                xs, ys, Get(self, VAR_tak_blad_angle, i), Get(self, VAR_leaf_color));
        }
    }
}

// Does not seed the generator itself, so a caller that wants the same twigs each time must do so
// first. The height does not affect the random calls, so a growing plant keeps its twigs while
// their joints rise with the stem.
void Sapling(CInstance* self, CInstance* other, const GValue& height)
{
    const GValue x = X(self), y = Y(self), w(2);
    GameCode_CallScript(vls_Script_line, self, other, x, y, 0, x, y, height, w * GValue(2), 0);
    // Cutting off the fraction leaves one or two twigs; three would take a draw of exactly 3.
    const double n = std::trunc(RandomRange(self, other, 1, 3).Real());
    for (double k = 0; k < n; ++k) {
        const GValue f = RandomRange(self, other, 0.4, 0.8);
        const GValue l = RandomRange(self, other, 6, 10);
        const GValue d = Random(self, other, 360);
        const GValue dx = Ldx(l, d), dy = Ldy(l, d);
        const GValue dz = RandomRange(self, other, 5, 10);
        GameCode_CallScript(vls_Script_line, self, other, x, y, height * f, x + dx, y + dy, height * f + dz,
                            w * GValue(2), 0);
    }
}

} // namespace GamePlant

using namespace GamePlant;

// The world's leaf store: up to 200 leaves, none until something adds them.
VLS_FUNCTION(vls_Object_obj_blaadjes_Create_0)
{
    GameScript event("vls_Object_obj_blaadjes_Create_0", result);
    // At 0 the loops of MoveLeaves and DrawLeaves end at once. Neither looks at max_blaadjes, so
    // code that adds leaves has to keep to the limit itself.
    Set(self, VAR_blaadjes, GValue(0));
    Set(self, VAR_max_blaadjes, GValue(200));
    GameCode_CallScript(vls_Script_find_camera, self, other);
    return result;
}

VLS_FUNCTION(vls_Object_obj_blaadjes_Step_0)
{
    GameScript event("vls_Object_obj_blaadjes_Step_0", result);
    MoveLeaves(self, other);
    return result;
}

// The leaves on the ground, under everything drawn in the Draw stage.
VLS_FUNCTION(vls_Object_obj_blaadjes_Draw_72)
{
    GameScript event("vls_Object_obj_blaadjes_Draw_72", result);
    DrawLeaves(self, other, true);
    return result;
}

// GameMaker runs Draw after Draw Begin, so the falling leaves come out on top of those on the
// ground.
VLS_FUNCTION(vls_Object_obj_blaadjes_Draw_0)
{
    GameScript event("vls_Object_obj_blaadjes_Draw_0", result);
    DrawLeaves(self, other, false);
    return result;
}
