// Sprites and surfaces: billboards facing the viewer at world points, frames
// on screen, and frames or surfaces on four points, laid on the ground or
// stood across a normal.
#include <algorithm>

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
    const GValue width = GameCode_SpriteWidth(self, other, sprite), height = GameCode_SpriteHeight(self, other, sprite);
    if (view->numbers && (x.value.kind | y.value.kind | z.value.kind | xscale.value.kind | yscale.value.kind) == KIND_NUMBER) {
        // Numbers: the value path below on their doubles, while the max of
        // the scales and of the sides are those of finite numbers.
        const GameScreenPoint p = GameDraw_ProjectNumbers(*view, x.value.val, y.value.val, z.value.val);
        const double sxs = xscale.value.val * view->zoom.value.val, sys = yscale.value.val * view->zoom.value.val;
        const double ax = Math_Abs(sxs), ay = Math_Abs(sys);
        if (game::FiniteNumber(width) && game::FiniteNumber(height) && std::isfinite(ax) && std::isfinite(ay)) {
            const double side = width.value.val > height.value.val ? width.value.val : height.value.val;
            const double r = (ay > ax ? ay : ax) * side;
            if (GameDraw_OffView(self, p.x - r, p.y - r, p.x + r, p.y + r)) return result;
            GameDraw_SpriteAt(self, sprite.Int32(), frame.Int32(), float(p.x), float(p.y), float(sxs), float(sys),
                              float(angle.Real()), colour.Int32(), 1.0f);
            return result;
        }
    }
    GameDraw_Project(view, x, y, z);
    const GValue sxs = xscale * view->zoom;
    const GValue sys = yscale * view->zoom;
    const GValue r = GameDraw_Max({GValue(Math_Abs(sxs.Real())), GValue(Math_Abs(sys.Real()))}) *
                     GameDraw_Max({height, width});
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
    // What draw_get_colour and draw_get_alpha give.
    const GValue colour{double(GameDraw_Colour())};
    const GValue alpha{double(GameDraw_Alpha())};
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
void ProjectCorners(CInstance* self, const GameDrawView& view, RValue** args, int first, GValue screen[8])
{
    for (int k = 0; k < 4; ++k) {
        screen[2 * k] = GameCode_Arg(args, first + 3 * k);
        screen[2 * k + 1] = GameCode_Arg(args, first + 3 * k + 1);
        GameDraw_Project(view, screen[2 * k], screen[2 * k + 1], GameCode_Arg(args, first + 3 * k + 2));
    }
    GameCode_Set(self, VAR_res_screen_x, screen[6]);
    GameCode_Set(self, VAR_res_screen_y, screen[7]);
}
// The same on plain numbers, when the twelve arguments and the camera's values
// are numbers and every corner comes out finite (then the min and max of the
// view test are those of plain numbers); false otherwise, nothing set.
bool ProjectCornerNumbers(CInstance* self, const GameDrawView& view, RValue** args, int first, double screen[8])
{
    uint32_t kinds = 0;
    for (int k = first; k < first + 12; ++k) kinds |= args[k]->kind;
    if (!view->numbers || kinds != KIND_NUMBER) return false;
    for (int k = 0; k < 4; ++k) {
        const RValue* const* corner = args + first + 3 * k;
        const GameScreenPoint p = GameDraw_ProjectNumbers(*view, corner[0]->val, corner[1]->val, corner[2]->val);
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
        screen[2 * k] = p.x;
        screen[2 * k + 1] = p.y;
    }
    GameCode_Set(self, VAR_res_screen_x, GValue(screen[6]));
    GameCode_Set(self, VAR_res_screen_y, GValue(screen[7]));
    return true;
}
} // namespace

// A frame on four world corners, unless all of them lie beyond one side of view 0.
VLS_FUNCTION(vls_Script_sprite_perspective)
{
    GameScript script("vls_Script_sprite_perspective", result);
    const GameDrawView view(self);
    if (double n[8]; ProjectCornerNumbers(self, view, args, 2, n)) {
        const GameViewSize size = GameDraw_ViewSize(self);
        if (GameCode_Greater(GValue(std::min({n[0], n[2], n[4], n[6]})), size.width) ||
            RValue_RealOrder(std::max({n[0], n[2], n[4], n[6]}), MathEpsilon) < 0 ||
            GameCode_Greater(GValue(std::min({n[1], n[3], n[5], n[7]})), size.height) ||
            RValue_RealOrder(std::max({n[1], n[3], n[5], n[7]}), MathEpsilon) < 0)
            return result;
        GameCode_CallScript(vls_Script_draw_sprite_pos_fixed, self, other, GameCode_Arg(args, 0), GameCode_Arg(args, 1),
                            n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7]);
        return result;
    }
    GValue s[8];
    ProjectCorners(self, view, args, 2, s);
    const GValue zero(0);
    const GameViewSize size = GameDraw_ViewSize(self);
    if (GameCode_Greater(GameDraw_Min({s[0], s[2], s[4], s[6]}), size.width) ||
        GameCode_Less(GameDraw_Max({s[0], s[2], s[4], s[6]}), zero) ||
        GameCode_Greater(GameDraw_Min({s[1], s[3], s[5], s[7]}), size.height) ||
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
    ProjectCorners(self, GameDrawView(self), args, 1, s);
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
    const double signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    if ((width.value.kind | height.value.kind | x.value.kind | y.value.kind | h.value.kind | xscale.value.kind |
         yscale.value.kind) == KIND_NUMBER) {
        // Numbers: the value path's operations in its order on their doubles.
        const double c = double(Math_LengthdirX(1.0f, theta)), s = double(Math_LengthdirY(-1.0f, theta));
        const double m = double(Math_LengthdirY(1.0f, theta)), c2 = c;
        const double hw = width.value.val * 0.5 * xscale.value.val, hh = height.value.val * 0.5 * yscale.value.val;
        for (int k = 0; k < 4; ++k) {
            const double a = signs[k][0], b = signs[k][1];
            corners[3 * k] = GValue(x.value.val + (a * hw * c + b * hh * s));
            corners[3 * k + 1] = GValue(y.value.val + (a * hw * m + b * hh * c2));
            corners[3 * k + 2] = h;
        }
        return;
    }
    const GValue c(double(Math_LengthdirX(1.0f, theta)));
    const GValue s(double(Math_LengthdirY(-1.0f, theta)));
    const GValue m(double(Math_LengthdirY(1.0f, theta)));
    const GValue c2(double(Math_LengthdirX(1.0f, theta)));
    const GValue half(0.5);
    const GValue hw = width * half * xscale;
    const GValue hh = height * half * yscale;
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
    const GValue width = GameCode_SpriteWidth(self, other, sprite), height = GameCode_SpriteHeight(self, other, sprite);
    if ((x.value.kind | y.value.kind | z.value.kind | nx.value.kind | ny.value.kind | nz.value.kind | xscale.value.kind |
         yscale.value.kind | width.value.kind | height.value.kind) == KIND_NUMBER) {
        // Numbers: the value path below on their doubles, in its order.
        const double X = x.value.val, Y = y.value.val, Z = z.value.val;
        double Nx = nx.value.val, Ny = ny.value.val, Nz = nz.value.val;
        const double len = GameCode_Distance3D(0, 0, 0, Nx, Ny, Nz);
        Nx = Nx / len;
        Ny = Ny / len;
        Nz = Nz / len;
        double Ux = 0, Uy = 0, Uz = 1;
        if (RValue_RealOrder(Nx, MathEpsilon) == 0 && RValue_RealOrder(Ny, MathEpsilon) == 0) {
            Ux = 1;
            Uz = 0;
        }
        double Sx = Ny * Uz - Nz * Uy, Sy = Nz * Ux - Nx * Uz, Sz = Nx * Uy - Ny * Ux;
        const double k = 1.0 / GameCode_Distance3D(0, 0, 0, Sx, Sy, Sz);
        Sx = Sx * k;
        Sy = Sy * k;
        Sz = Sz * k;
        const double Tx = Ny * Sz - Nz * Sy, Ty = Nz * Sx - Nx * Sz, Tz = Nx * Sy - Ny * Sx;
        const double hw = xscale.value.val * width.value.val / 2.0, hh = yscale.value.val * height.value.val / 2.0;
        GameCode_CallScript(vls_Script_sprite_perspective, self, other, sprite, GameCode_Arg(args, 1),
                            X - Sx * hw - Tx * hh, Y - Sy * hw - Ty * hh, Z - Sz * hw - Tz * hh,
                            X + Sx * hw - Tx * hh, Y + Sy * hw - Ty * hh, Z + Sz * hw - Tz * hh,
                            X + Sx * hw + Tx * hh, Y + Sy * hw + Ty * hh, Z + Sz * hw + Tz * hh,
                            X - Sx * hw + Tx * hh, Y - Sy * hw + Ty * hh, Z - Sz * hw + Tz * hh);
        return result;
    }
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
    const GValue hw = xscale * width / two;
    const GValue hh = yscale * height / two;
    GameCode_CallScript(vls_Script_sprite_perspective, self, other, sprite, GameCode_Arg(args, 1),
                         x - sx * hw - tx * hh, y - sy * hw - ty * hh, z - sz * hw - tz * hh,
                         x + sx * hw - tx * hh, y + sy * hw - ty * hh, z + sz * hw - tz * hh,
                         x + sx * hw + tx * hh, y + sy * hw + ty * hh, z + sz * hw + tz * hh,
                         x - sx * hw + tx * hh, y - sy * hw + ty * hh, z - sz * hw + tz * hh);
    return result;
}
