// The world's edges and fences: chains of posts (each post's segment runs to
// its `next`). The calling body is pushed out of every segment it is within
// contact distance of; the pushes are measured from where the body stands and
// added together at the end. A body whose centre lies on a segment (distance 0)
// has no push direction: that segment is skipped.
#include "game/Game_Bodies.h"

using namespace game;

VLS_FUNCTION(vls_Script_sqrt_);
VLS_FUNCTION(vls_Script_point_line_distance_2d_squared);
VLS_FUNCTION(vls_Script_point_line_distance_3d_squared);

// Pushes self sideways out of the world-edge chains; 1 when an edge was touched.
VLS_FUNCTION(vls_Script_collide_boundary)
{
    GameScript script("vls_Script_collide_boundary", result);
    CInstance* const body = self;
    const GValue r = GameCode_Get(body, VAR_radius);
    const GValue rr = r * r;
    GValue sx = GValue(0), sy = GValue(0), hit = GValue(0);
    const GValue apply = GameCode_ArgOr(argc, args, 0, GValue(1));
    const GValue bx = GameCode_GetBuiltin(body, BVAR_x), by = GameCode_GetBuiltin(body, BVAR_y);
    for (GameWith with(self, other, OBJ_obj_wereld_rand); with.Next();) {
        const GValue next = GameCode_Get(self, VAR_next);
        if (IsNoone(next)) continue;
        const GValue px = GameCode_GetBuiltin(self, BVAR_x), py = GameCode_GetBuiltin(self, BVAR_y);
        const GValue nx = GameCode_GetBuiltinOn(next, BVAR_x), ny = GameCode_GetBuiltinOn(next, BVAR_y);
        if (!GameCode_Greater(bx, Min(px, nx) - r) || !GameCode_Less(bx, Max(px, nx) + r) ||
            !GameCode_Greater(by, Min(py, ny) - r) || !GameCode_Less(by, Max(py, ny) + r))
            continue;
        const GValue d2 = GameCode_CallScript(vls_Script_point_line_distance_2d_squared, self, other, bx, by, px, py,
                                              nx, ny, 1, GameCode_Get(self, VAR_length));
        if (!GameCode_Less(d2, rr)) continue;
        const GValue d = GameCode_CallScript(vls_Script_sqrt_, self, other, d2);
        hit = GValue(1);
        if (d.Real() == 0) continue;
        const GValue qx = GameCode_Get(self, VAR_res_proj_x), qy = GameCode_Get(self, VAR_res_proj_y);
        const GValue f = r / d;
        sx = sx + ((qx + (bx - qx) * f) - bx);
        sy = sy + ((qy + (by - qy) * f) - by);
    }
    if (GameCode_True(apply)) {
        GameCode_SetBuiltin(body, BVAR_x, GameCode_GetBuiltin(body, BVAR_x) + sx);
        GameCode_SetBuiltin(body, BVAR_y, GameCode_GetBuiltin(body, BVAR_y) + sy);
    }
    script.Return(hit);
    return result;
}

// Pushes self in x, y and z out of the fence chains whose posts the target names; 1 when a fence was touched.
VLS_FUNCTION(vls_Script_collide_hek)
{
    GameScript script("vls_Script_collide_hek", result);
    CInstance* const body = self;
    const GValue posts = GameCode_Arg(args, 0), apply = GameCode_Arg(args, 1);
    GValue sx = GValue(0), sy = GValue(0), sz = GValue(0), hit = GValue(0);
    const GValue bx = GameCode_GetBuiltin(body, BVAR_x), by = GameCode_GetBuiltin(body, BVAR_y);
    const GValue bz = GameCode_Get(body, VAR_z), br = GameCode_Get(body, VAR_radius);
    for (GameWith with(self, other, posts.Int32()); with.Next();) {
        const GValue rr = GameCode_Get(self, VAR_radius) + br;
        const GValue rr2 = rr * rr;
        const GValue next = GameCode_Get(self, VAR_next);
        if (IsNoone(next) || !ExistsReal(self, other, next)) continue;
        const GValue px = GameCode_GetBuiltin(self, BVAR_x), py = GameCode_GetBuiltin(self, BVAR_y);
        const GValue nx = GameCode_GetBuiltinOn(next, BVAR_x), ny = GameCode_GetBuiltinOn(next, BVAR_y);
        if (!GameCode_Greater(bx + br, Min(px, nx) - rr) ||
            !GameCode_Less(bx - br, Max(px, nx) + rr) ||
            !GameCode_Greater(by + br, Min(py, ny) - rr) ||
            !GameCode_Less(by - br, Max(py, ny) + rr))
            continue;
        const GValue zz = GameCode_Call(self, other, BFN_clamp, bz, 0, GameCode_Get(self, VAR_height));
        const GValue d2 = GameCode_CallScript(vls_Script_point_line_distance_3d_squared, self, other, bx, by, bz, px,
                                              py, zz, nx, ny, zz, 1, GameCode_Get(self, VAR_length));
        if (!GameCode_Less(d2, rr2)) continue;
        const GValue d = GameCode_CallScript(vls_Script_sqrt_, self, other, d2);
        hit = GValue(1);
        if (d.Real() == 0) continue;
        const GValue qx = GameCode_Get(self, VAR_res_proj_x), qy = GameCode_Get(self, VAR_res_proj_y);
        const GValue f = rr / d;
        sx = sx + ((qx + (bx - qx) * f) - bx);
        sy = sy + ((qy + (by - qy) * f) - by);
        sz = sz + ((zz + (bz - zz) * f) - bz);
    }
    if (GameCode_True(apply)) {
        GameCode_SetBuiltin(body, BVAR_x, GameCode_GetBuiltin(body, BVAR_x) + sx);
        GameCode_SetBuiltin(body, BVAR_y, GameCode_GetBuiltin(body, BVAR_y) + sy);
        GameCode_Set(body, VAR_z, GameCode_Get(body, VAR_z) + sz);
    }
    script.Return(hit);
    return result;
}
