#pragma once
// What the plants' events share: the on-screen test refreshed on alternate
// steps, the leaf store's motion and drawing (tree crowns and the world's
// leaf store), the trees' colours, branch layout, bark strip and branch
// clusters (real and decorative trees), and the scripts they call.
#include "game/Game_Character.h"

VLS_FUNCTION(vls_Script_add_blad);
VLS_FUNCTION(vls_Script_add_to_ignore_list);
VLS_FUNCTION(vls_Script_apples_in_tree);
VLS_FUNCTION(vls_Script_boom_val_om);
VLS_FUNCTION(vls_Script_obj_is_culled);
VLS_FUNCTION(vls_Script_spawn_apple);
VLS_FUNCTION(vls_Script_spring_to_point);
VLS_FUNCTION(vls_Script_unmark_as_static);
VLS_FUNCTION(vls_Script_sprite);
VLS_FUNCTION(vls_Script_sprite_line);
VLS_FUNCTION(vls_Script_sprite_normal);
VLS_FUNCTION(vls_Script_sprite_grounded);

namespace GamePlant {

// instance_number(object) mod 2.
int CullIndex(CInstance* self, CInstance* other, int object);

// On the steps whose world `cull_timer` equals self's `cull_index`: projects
// (x, y, z) and sets `in_screen` to whether the screen point lies within
// view 0 grown by the margins (side on both sides, up above the top edge,
// down below the bottom edge: x + side > 0, x - side < width, y + up > 0,
// y - down < height). On the other steps `in_screen` keeps its value.
void RefreshInScreen(CInstance* self, CInstance* other, const GValue& x, const GValue& y, const GValue& z,
                     const GValue& side, const GValue& up, const GValue& down);
inline bool InScreen(CInstance* self) { return GameCode_True(GameCode_Get(self, VAR_in_screen)); }

// The leaf store of self (slots below `blaadjes`): one step of motion, and
// the drawing of the leaves lying on the ground (frame 0) or in the air (frame 1).
void MoveLeaves(CInstance* self, CInstance* other);
void DrawLeaves(CInstance* self, CInstance* other, bool onGround);

// A tree's colours in their random order: `leaf_colors`, a discarded choice,
// `tree_color`, `leaf_color` (and `tree_color_dark` for a real tree).
void TreeColours(CInstance* self, CInstance* other, bool dark);
// The four branches, their random draws in order (the same for real and
// decorative trees).
void TreeBranches(CInstance* self, CInstance* other);
// The point at fraction f from the tree's (x, y, z) to its crown's.
void TreePoint(CInstance* self, const GValue& f, GValue& px, GValue& py, GValue& pz);
// The bark strip between fractions 0.55 and 0.55 + 120 / height, width w.
void BarkStrip(CInstance* self, CInstance* other, const GValue& w);
// The leaf cluster of each branch of the crown's tree (`parent`), swaying;
// a growing (real) tree's clusters are scaled by the square root of its growth.
void BranchClusters(CInstance* self, CInstance* other, bool grows);

// The generator on the fixed seed of self's spot (start_x + start_y * 5000).
inline void SeedFromSpot(CInstance* self, CInstance* other)
{
    GameCode_Call(self, other, BFN_random_set_seed,
                  GameCode_Get(self, VAR_start_x) + GameCode_Get(self, VAR_start_y) * GValue(5000));
}
// A sapling's stem of the given height at self's (x, y) and its one or two
// twigs, drawn from the generator in a fixed order (the planted apple and the
// weed reseed it from their spot first), in the current colour.
void Sapling(CInstance* self, CInstance* other, const GValue& height);

} // namespace GamePlant
