// Felling a sawn tree (boom_val_om): a stump where it stood, a trunk beam from
// the stump's top to the crown, one branch stick per branch hung on the trunk,
// the breaking sound, and the tree gone.
#include "game/Game_Character.h"

// Defined in another source file; declared here so the trunk's with loop can call it by name.
VLS_FUNCTION(vls_Script_add_to_ignore_list);

using namespace game;

namespace {
// The per-branch arrays that the trunk takes over from the tree.
constexpr GameVariable kBranchArrays[] = {VAR_tak_t,       VAR_tak_length,   VAR_tak_radius,
                                          VAR_tak_blad_angle, VAR_tak_wobble, VAR_tak_wobblerot,
                                          VAR_tak_xoff,    VAR_tak_yoff,     VAR_tak_zoff};
} // namespace

// Runs as the tree. Everything the new pieces need is read from the tree while it still exists, so
// the destroy has to stay the last step.
VLS_FUNCTION(vls_Script_boom_val_om)
{
    GameScript script("vls_Script_boom_val_om", result);
    CInstance* tree = self;
    const GValue tx = X(tree), ty = Y(tree);
    GameCode_CallScript(vls_Script_sound_world, self, other, tx, ty, Get(tree, VAR_z), GValue(SND_snd_treeBreak),
                        GameCode_Call(self, other, BFN_random_range, 0.9, 1.2), GValue(0.1));
    const GValue trunk = GameCode_Call(self, other, BFN_instance_create, tx, ty, int(OBJ_obj_balk));
    // The with loop moves these copies on to the trunk. self and other must keep their values,
    // since the destroy after the loop is meant for the tree.
    CInstance* s = self;
    CInstance* o = other;
    for (GameWith with(s, o, trunk.Int32()); with.Next();) {
        const GValue stump = GameCode_Call(s, o, BFN_instance_create, tx, ty, int(OBJ_tree_stump));
        const GValue radius = Get(s, VAR_radius);
        // The radius cancels out, so the trunk's foot ends up at z 45 whatever its size: with a
        // radius of 12 the stump is 33 high and the trunk's z becomes 12 + 33 = 45.
        SetOn(stump, VAR_height, GValue(45) - radius);
        SetOn(stump, VAR_radius, radius);
        SetOn(stump, VAR_sta_radius, radius);
        SetOn(stump, VAR_color, Get(tree, VAR_tree_color));
        Set(s, VAR_my_stump, stump);
        SetX(s, tx);
        SetY(s, ty);
        Set(s, VAR_z, radius + On(stump, VAR_height));
        Set(s, VAR_set_ander_pos, GValue(0));
        for (GameVariable colour : {VAR_tree_color, VAR_tree_color_dark, VAR_leaf_color})
            Set(s, colour, Get(tree, colour));
        const GValue top = Get(tree, VAR_top), ander = Get(s, VAR_ander);
        GameCode_SetBuiltinOn(ander, BVAR_x, XOn(top));
        GameCode_SetBuiltinOn(ander, BVAR_y, YOn(top));
        SetOn(ander, VAR_z, On(top, VAR_z));
        // Measured only now, because both ends must already be in place: the foot over the stump
        // and ander at the tree's top.
        Set(s, VAR_length, GameCode_CallScript(vls_Script_point_dist_3d, s, o, X(s), Y(s), Get(s, VAR_z), XOn(ander),
                                               YOn(ander), On(ander, VAR_z)));
        GameCode_CallScript(vls_Script_add_to_ignore_list, s, o, Id(s), stump);
        Set(s, VAR_takken_count, Get(tree, VAR_takken_count));
        Set(s, VAR_takken_count_real, Get(tree, VAR_takken_count));
        // Copies entry i of each array before placing stick i, since the placement reads the
        // trunk's own arrays.
        for (int32_t i = 0; GameCode_Less(GValue(i), Get(s, VAR_takken_count)); ++i) {
            for (GameVariable array : kBranchArrays)
                Set(s, array, i, Get(tree, array, i));
            const GValue stick = GameCode_Call(s, o, BFN_instance_create, X(s), Y(s), int(OBJ_obj_stok));
            Set(s, VAR_tak, i, stick);
            GameCode_SetBuiltinOn(stick, BVAR_alarm, 0, GValue(0));
            // t is the share of the way from foot to crown, and the offsets are added after it.
            // With z going from 45 to 245, t 0.25 and a z offset of 3, the stick hangs at 45 + 50
            // + 3 = 98.
            const GValue t = Get(s, VAR_tak_t, i);
            GameCode_SetBuiltinOn(stick, BVAR_x, Lerp(X(s), XOn(ander), t) + Get(s, VAR_tak_xoff, i));
            GameCode_SetBuiltinOn(stick, BVAR_y, Lerp(Y(s), YOn(ander), t) + Get(s, VAR_tak_yoff, i));
            SetOn(stick, VAR_z, Lerp(Get(s, VAR_z), On(ander, VAR_z), t) + Get(s, VAR_tak_zoff, i));
            SetOn(stick, VAR_tak_inited, GValue(0));
            // The link runs both ways: the trunk holds the stick in tak[i], and the stick holds i
            // and the trunk's id.
            SetOn(stick, VAR_tak_index, GValue(i));
            SetOn(stick, VAR_state, GValue("tak"));
            SetOn(stick, VAR_my_balk, Id(s));
        }
    }
    GameCode_Call(self, other, BFN_instance_destroy);
    return result;
}
