// The beam's drawing (obj_balk Draw): a bar of the beam's width from its
// leader end A to its other end B with its shadow; a plain disc in the wood
// colour at each end that lies behind the beam's depth; on a felled trunk that
// had branches the ragged border at three quarters and the last quarter dark;
// a rope band at every rope point; last the end grain at each end that lies in
// front of (or level with) the beam's depth. The colour is left white.
// Until the beam's own Create gives it its colours and rope points, a beam is
// drawn as every capsule is.
#include "game/Game_Character.h"

VLS_FUNCTION(vls_Script_sprite_normal);
VLS_FUNCTION(vls_Script_sprite);
VLS_FUNCTION(vls_Script_sprite_line);

using namespace game;

namespace {
} // namespace

VLS_FUNCTION(vls_Object_obj_balk_Draw_0)
{
    GameScript event("vls_Object_obj_balk_Draw_0", result);
    const GValue ander = Get(self, VAR_ander);
    const Point a{X(self), Y(self), Get(self, VAR_z)};
    const Point b{XOn(ander), YOn(ander), On(ander, VAR_z)};
    const GValue radius = Get(self, VAR_radius), width = radius * GValue(2), scale = radius / GValue(16);
    auto depthOf = [&](const Point& p) { return Depth(self, other, p.x, p.y, p.z); };
    SetColour(self, other, Get(self, VAR_tree_color));
    const GValue depthA = depthOf(a), depthB = depthOf(b);
    GameCode_CallScript(vls_Script_line, self, other, a.x, a.y, a.z, b.x, b.y, b.z, width, 1);
    const GValue dist = GameCode_CallScript(vls_Script_point_dist_3d, self, other, a.x, a.y, a.z, b.x, b.y, b.z);
    const Point n{(b.x - a.x) / dist, (b.y - a.y) / dist, (b.z - a.z) / dist};
    auto disc = [&](const Point& p, int frame) {
        GameCode_CallScript(vls_Script_sprite_normal, self, other, int(SPR_spr_boomstam_eind), frame, p.x, p.y, p.z, n.x,
                            n.y, n.z, scale, scale, 0);
    };
    const GValue depth = GameCode_GetBuiltin(self, BVAR_depth);
    if (GameCode_Greater(depthA, depth)) disc(a, 1);
    SetColour(self, other, Get(self, VAR_tree_color_dark));
    const GValue branches = Get(self, VAR_takken_count);
    if (branches.IsNumber() && GameCode_Equal(branches, GValue(0))) SetColour(self, other, Get(self, VAR_tree_color));
    if (GameCode_Greater(depthB, depth)) disc(b, 1);
    const Point border = Along(a, b, GValue(0.75));
    GameCode_CallScript(vls_Script_world_pos_to_screen_pos, self, other, a.x, a.y, a.z);
    const GValue sax = Get(self, VAR_res_screen_x), say = Get(self, VAR_res_screen_y);
    GameCode_CallScript(vls_Script_world_pos_to_screen_pos, self, other, b.x, b.y, b.z);
    Set(self, VAR_screen_dr, Dir(sax, say, Get(self, VAR_res_screen_x), Get(self, VAR_res_screen_y)));
    if (GameCode_Greater(branches, GValue(0))) {
        GameCode_CallScript(vls_Script_sprite, self, other, int(SPR_spr_boom_randje), 0, border.x, border.y, border.z, 1,
                            width / GValue(26), Get(self, VAR_screen_dr), Get(self, VAR_tree_color_dark), 0);
        GameCode_CallScript(vls_Script_line, self, other, border.x, border.y, border.z, b.x, b.y, b.z, width, 0);
    }
    const GValue band = GValue(12) / Get(self, VAR_length);
    for (int32_t i = 0; GameCode_Less(GValue(i), Get(self, VAR_touwen)); ++i) {
        const GValue t = Get(self, VAR_touw_t, i);
        const Point q1 = Along(a, b, t - band), q2 = Along(a, b, t + band);
        GameCode_CallScript(vls_Script_sprite_line, self, other, int(SPR_spr_touw_lelijk), 0, q1.x, q1.y, q1.z, q2.x,
                            q2.y, q2.z, width + GValue(2));
    }
    SetColour(self, other, GValue(16777215));
    if (!GameCode_Greater(depthA, depth)) disc(a, 0);
    if (!GameCode_Greater(depthB, depth)) disc(b, 0);
    return result;
}
