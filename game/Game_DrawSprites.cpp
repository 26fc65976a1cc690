// Sprites and surfaces: billboards facing the viewer at world points, frames
// on screen, and frames or surfaces on four points, laid on the ground or
// stood across a normal.
#include "Files/Function/Function_Math.h"
#include "game/Game_Draw.h"

VLS_FUNCTION(vls_Script_point_dist_3d);
VLS_FUNCTION(vls_Script_draw_sprite_pos_fixed);
VLS_FUNCTION(vls_Script_draw_surface_pos);
VLS_FUNCTION(vls_Script_sprite_perspective);
VLS_FUNCTION(vls_Script_surface_perspective);

// A whole frame upright at a world point, scaled by the zoom, alpha 1; a shadow
// ball of half the frame's width when asked, registered before the view test.
VLS_FUNCTION(vls_Script_sprite)
{
    GameScript script("vls_Script_sprite", result);
    const GValue sprite = GameCode_Arg(args, 0);
    const GValue frame = GameCode_Arg(args, 1);
    GValue x = GameCode_Arg(args, 2);
    GValue y = GameCode_Arg(args, 3);
    const GValue z = GameCode_Arg(args, 4);
    const GValue xscale = GameCode_ArgOr(argc, args, 5, GValue(1));
    const GValue yscale = GameCode_ArgOr(argc, args, 6, GValue(1));
    const GValue angle = GameCode_ArgOr(argc, args, 7, GValue(0));
    const GValue colour = GameCode_ArgOr(argc, args, 8, GValue(16777215));
    const GValue shadow = GameCode_ArgOr(argc, args, 9, GValue(0));
    if (shadow.Real() > 0.5)
        GameDraw_AddShadowBall(x, y, z, GameCode_SpriteWidth(self, other, sprite) / GValue(2) * xscale,
                               false);
    const GameDrawView view(self);
    GameDraw_Project(view, x, y, z);
    const GValue sxs = xscale * view->zoom;
    const GValue sys = yscale * view->zoom;
    const GValue r = GameDraw_Max({GValue(Math_Abs(sxs.Real())), GValue(Math_Abs(sys.Real()))}) *
                     GameDraw_Max({GameCode_SpriteHeight(self, other, sprite),
                                   GameCode_SpriteWidth(self, other, sprite)});
    if (GameDraw_OffView(self, x - r, y - r, x + r, y + r)) return result;
    GameDraw_Sprite(self, sprite, frame, x, y, sxs, sys, angle, colour.Int32(), 1.0f);
    return result;
}

// A frame at a screen point, alpha 1.
VLS_FUNCTION(vls_Script_sprite_screen)
{
    GameScript script("vls_Script_sprite_screen", result);
    GameDraw_Sprite(self, GameCode_Arg(args, 0), GameCode_Arg(args, 1), GameCode_Arg(args, 2), GameCode_Arg(args, 3),
                    GameCode_ArgOr(argc, args, 4, GValue(1)), GameCode_ArgOr(argc, args, 5, GValue(1)),
                    GameCode_ArgOr(argc, args, 6, GValue(0)), GameCode_ArgOr(argc, args, 7, GValue(16777215)).Int32(),
                    1.0f);
    return result;
}

namespace {
// A textured strip over the four corners (top-left, top-right, bottom-right,
// bottom-left): triangles (1, 2, 4) and (2, 4, 3).
template <typename Vertex>
void Strip(CInstance* self, CInstance* other, const GValue& texture, RValue** args, int first, Vertex vertex)
{
    GameCode_Call(self, other, BFN_draw_primitive_begin_texture, GValue(5), texture);
    const int corners[4] = {0, 1, 3, 2};
    const double u[4] = {0, 1, 0, 1}, v[4] = {0, 0, 1, 1};
    for (int k = 0; k < 4; ++k)
        vertex(GameCode_Arg(args, first + 2 * corners[k]), GameCode_Arg(args, first + 2 * corners[k] + 1), GValue(u[k]),
               GValue(v[k]));
    GameCode_Call(self, other, BFN_draw_primitive_end);
}
} // namespace

// A frame on four screen points that, unlike draw_sprite_pos, takes the draw
// colour: white goes through draw_sprite_pos, other colours as a tinted strip.
VLS_FUNCTION(vls_Script_draw_sprite_pos_fixed)
{
    GameScript script("vls_Script_draw_sprite_pos_fixed", result);
    const GValue colour = GameCode_Call(self, other, BFN_draw_get_color);
    const GValue alpha = GameCode_Call(self, other, BFN_draw_get_alpha);
    if (GameCode_Equal(colour, GValue(16777215))) {
        GameCode_Call(self, other, BFN_draw_sprite_pos, GameCode_Arg(args, 0), GameCode_Arg(args, 1), GameCode_Arg(args, 2), GameCode_Arg(args, 3),
                       GameCode_Arg(args, 4), GameCode_Arg(args, 5), GameCode_Arg(args, 6), GameCode_Arg(args, 7),
                       GameCode_Arg(args, 8), GameCode_Arg(args, 9), alpha);
        return result;
    }
    const GValue texture = GameCode_Call(self, other, BFN_sprite_get_texture, GameCode_Arg(args, 0), GameCode_Arg(args, 1));
    Strip(self, other, texture, args, 2, [&](const GValue& x, const GValue& y, const GValue& u, const GValue& v) {
        GameCode_Call(self, other, BFN_draw_vertex_texture_color, x, y, u, v, colour, alpha);
    });
    return result;
}

// A surface's picture on four screen points in the draw colour and alpha.
VLS_FUNCTION(vls_Script_draw_surface_pos)
{
    GameScript script("vls_Script_draw_surface_pos", result);
    const GValue texture = GameCode_Call(self, other, BFN_surface_get_texture, GameCode_Arg(args, 0));
    Strip(self, other, texture, args, 1, [&](const GValue& x, const GValue& y, const GValue& u, const GValue& v) {
        GameCode_Call(self, other, BFN_draw_vertex_texture, x, y, u, v);
    });
    return result;
}

namespace {
// The four world corners of args[first..first + 11], projected in order as
// world_pos_to_screen_pos projects them (the camera's values read once):
// x1, y1, ..., x4, y4; self.res_screen_x and res_screen_y keep the fourth, as
// the script's four calls leave them.
void ProjectCorners(CInstance* self, RValue** args, int first, GValue screen[8])
{
    const GameDrawView view(self);
    for (int k = 0; k < 4; ++k) {
        screen[2 * k] = GameCode_Arg(args, first + 3 * k);
        screen[2 * k + 1] = GameCode_Arg(args, first + 3 * k + 1);
        GameDraw_Project(view, screen[2 * k], screen[2 * k + 1], GameCode_Arg(args, first + 3 * k + 2));
    }
    GameCode_Set(self, VAR_res_screen_x, screen[6]);
    GameCode_Set(self, VAR_res_screen_y, screen[7]);
}
} // namespace

// A frame on four world corners, unless all of them lie beyond one side of view 0.
VLS_FUNCTION(vls_Script_sprite_perspective)
{
    GameScript script("vls_Script_sprite_perspective", result);
    GValue s[8];
    ProjectCorners(self, args, 2, s);
    const GValue zero(0);
    if (GameCode_Greater(GameDraw_Min({s[0], s[2], s[4], s[6]}), GameCode_GetBuiltin(self, BVAR_view_wview, 0)) ||
        GameCode_Less(GameDraw_Max({s[0], s[2], s[4], s[6]}), zero) ||
        GameCode_Greater(GameDraw_Min({s[1], s[3], s[5], s[7]}), GameCode_GetBuiltin(self, BVAR_view_hview, 0)) ||
        GameCode_Less(GameDraw_Max({s[1], s[3], s[5], s[7]}), zero))
        return result;
    GameCode_CallScript(vls_Script_draw_sprite_pos_fixed, self, other, GameCode_Arg(args, 0), GameCode_Arg(args, 1), s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7]);
    return result;
}

// A surface on four world corners, without a view test.
VLS_FUNCTION(vls_Script_surface_perspective)
{
    GameScript script("vls_Script_surface_perspective", result);
    GValue s[8];
    ProjectCorners(self, args, 1, s);
    GameCode_CallScript(vls_Script_draw_surface_pos, self, other, GameCode_Arg(args, 0), s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7]);
    return result;
}

namespace {
// The corners of a picture width x height laid flat at height h, centred on
// (x, y), scaled and turned by angle: x1, y1, z1, ..., x4, y4, z4.
void GroundCorners(const GValue& width, const GValue& height, const GValue& x, const GValue& y, const GValue& h,
                   const GValue& xscale, const GValue& yscale, const GValue& angle, GValue corners[12])
{
    const float theta = float(angle.Real());
    const GValue c(double(Math_LengthdirX(1.0f, theta)));
    const GValue s(double(Math_LengthdirY(-1.0f, theta)));
    const GValue m(double(Math_LengthdirY(1.0f, theta)));
    const GValue c2(double(Math_LengthdirX(1.0f, theta)));
    const GValue half(0.5);
    const GValue hw = width * half * xscale;
    const GValue hh = height * half * yscale;
    const double signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int k = 0; k < 4; ++k) {
        const GValue a(signs[k][0]), b(signs[k][1]);
        corners[3 * k] = x + (a * hw * c + b * hh * s);
        corners[3 * k + 1] = y + (a * hw * m + b * hh * c2);
        corners[3 * k + 2] = h;
    }
}
} // namespace

// A frame flat at a height, centred on a point and turned by an angle.
VLS_FUNCTION(vls_Script_sprite_grounded)
{
    GameScript script("vls_Script_sprite_grounded", result);
    const GValue sprite = GameCode_Arg(args, 0);
    GValue k[12];
    GroundCorners(GameCode_SpriteWidth(self, other, sprite),
                  GameCode_SpriteHeight(self, other, sprite), GameCode_Arg(args, 2),
                  GameCode_Arg(args, 3), GameCode_Arg(args, 4), GameCode_Arg(args, 5), GameCode_Arg(args, 6),
                  GameCode_Arg(args, 7), k);
    GameCode_CallScript(vls_Script_sprite_perspective, self, other, sprite, GameCode_Arg(args, 1), k[0], k[1], k[2], k[3], k[4], k[5], k[6], k[7], k[8], k[9], k[10],
                         k[11]);
    return result;
}

// A surface flat on the ground (its height argument has no effect), centred
// on a point and turned by an angle.
VLS_FUNCTION(vls_Script_surface_grounded)
{
    GameScript script("vls_Script_surface_grounded", result);
    const GValue surface = GameCode_Arg(args, 0);
    GValue k[12];
    GroundCorners(GameCode_Call(self, other, BFN_surface_get_width, surface),
                  GameCode_Call(self, other, BFN_surface_get_height, surface), GameCode_Arg(args, 1),
                  GameCode_Arg(args, 2), GValue(0), GameCode_Arg(args, 4), GameCode_Arg(args, 5), GameCode_Arg(args, 6),
                  k);
    GameCode_CallScript(vls_Script_surface_perspective, self, other, surface, k[0], k[1], k[2], k[3], k[4], k[5], k[6], k[7], k[8], k[9], k[10], k[11]);
    return result;
}

// A frame standing in the plane through (x, y, z) with normal (nx, ny, nz).
VLS_FUNCTION(vls_Script_sprite_normal)
{
    GameScript script("vls_Script_sprite_normal", result);
    const GValue sprite = GameCode_Arg(args, 0);
    const GValue x = GameCode_Arg(args, 2), y = GameCode_Arg(args, 3), z = GameCode_Arg(args, 4);
    GValue nx = GameCode_Arg(args, 5), ny = GameCode_Arg(args, 6), nz = GameCode_Arg(args, 7);
    const GValue xscale = GameCode_ArgOr(argc, args, 8, GValue(1));
    const GValue yscale = GameCode_ArgOr(argc, args, 9, GValue(1));
    const GValue zero(0), one(1), two(2);
    auto length = [&](const GValue& a, const GValue& b, const GValue& c) {
        return GameCode_CallScript(vls_Script_point_dist_3d, self, other, zero, zero, zero, a, b, c);
    };
    const GValue len = length(nx, ny, nz);
    nx = nx / len;
    ny = ny / len;
    nz = nz / len;
    GValue ux = zero, uy = zero, uz = one;
    if (GameCode_Equal(nx, zero) && GameCode_Equal(ny, zero)) {
        ux = one;
        uz = zero;
    }
    GValue sx = ny * uz - nz * uy, sy = nz * ux - nx * uz, sz = nx * uy - ny * ux;
    const GValue k = one / length(sx, sy, sz);
    sx = sx * k;
    sy = sy * k;
    sz = sz * k;
    const GValue tx = ny * sz - nz * sy, ty = nz * sx - nx * sz, tz = nx * sy - ny * sx;
    const GValue hw = xscale * GameCode_SpriteWidth(self, other, sprite) / two;
    const GValue hh = yscale * GameCode_SpriteHeight(self, other, sprite) / two;
    GameCode_CallScript(vls_Script_sprite_perspective, self, other, sprite, GameCode_Arg(args, 1),
                         x - sx * hw - tx * hh, y - sy * hw - ty * hh, z - sz * hw - tz * hh,
                         x + sx * hw - tx * hh, y + sy * hw - ty * hh, z + sz * hw - tz * hh,
                         x + sx * hw + tx * hh, y + sy * hw + ty * hh, z + sz * hw + tz * hh,
                         x - sx * hw + tx * hh, y - sy * hw + ty * hh, z - sz * hw + tz * hh);
    return result;
}
