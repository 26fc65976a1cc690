// The steps the drawing scripts share: draw colour and alpha, the typed sprite
// draw, the disc sprites, the test against view 0 and the world object's
// shadow stores.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#include "Files/Base/RunState.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Function/Function_Math.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_TextureDraw.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "game/Game_Draw.h"

namespace {
// The scripts take the max or min of two or four values. Finite numbers, the
// common case, are compared as the engine's routine compares them (the first
// of equal ones is kept); other values go to that routine.
constexpr size_t kMostValues = 4;
template <bool Largest>
GValue Extreme(void (*pick)(RValue*, int, RValue**), std::initializer_list<GValue> values)
{
    const GValue* best = nullptr;
    for (const GValue& value : values) {
        if (!game::FiniteNumber(value)) {
            best = nullptr;
            break;
        }
        if (best == nullptr || (Largest ? value.value.val > best->value.val : value.value.val < best->value.val))
            best = &value;
    }
    if (best != nullptr)
        return *best;
    RValue* pointers[kMostValues];
    int count = 0;
    for (const GValue& value : values)
        if (size_t(count) < kMostValues) pointers[count++] = const_cast<RValue*>(&value.value);
    GValue result;
    pick(&result.value, count, pointers);
    return result;
}
} // namespace

GValue GameDraw_Max(std::initializer_list<GValue> values) { return Extreme<true>(Math_MaxValue, values); }
GValue GameDraw_Min(std::initializer_list<GValue> values) { return Extreme<false>(Math_MinValue, values); }

// What draw_get_colour and draw_get_alpha give, read from the draw state.
int GameDraw_Colour() { return int(Draw_GetColour() & 0xFFFFFFu); }
float GameDraw_Alpha() { return Draw_GetAlpha(); }

namespace {
// The layer whose coverage is recorded: a flag a tile, row by row.
struct Coverage {
    bool on = false;
    int width = 0, height = 0, columns = 0, rows = 0;
    std::vector<uint8_t> tiles;
};
Coverage g_cover;

// A sprite's frame at (x, y), scaled and turned by angle degrees about its
// origin: the bounding box of its corners, turned either way round (so that
// the box holds it whichever way the draw turns).
void CoverSprite(int index, double x, double y, double xscale, double yscale, double angle)
{
    const CSprite* sprite = Sprite_Get(index);
    if (sprite == nullptr) return;
    // Other kinds than a bitmap's frames (vectors, skeletons) may reach beyond the frame.
    if (sprite->m_kind != kSpriteKindBitmap) {
        GameDraw_Cover(NAN, NAN, NAN, NAN);
        return;
    }
    const double radians = angle * M_PI / 180, c = std::cos(radians), s = std::sin(radians);
    double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    bool unknown = false;
    for (const double cx : {double(-sprite->m_originX), double(sprite->m_width - sprite->m_originX)})
        for (const double cy : {double(-sprite->m_originY), double(sprite->m_height - sprite->m_originY)})
            for (const double turn : {1.0, -1.0}) {
                const double px = x + cx * xscale * c + turn * cy * yscale * s;
                const double py = y - turn * cx * xscale * s + cy * yscale * c;
                unknown = unknown || std::isnan(px) || std::isnan(py);
                left = std::min(left, px), right = std::max(right, px);
                top = std::min(top, py), bottom = std::max(bottom, py);
            }
    GameDraw_Cover(unknown ? NAN : left, top, right, bottom);
}
} // namespace

void GameDraw_CoverBegin(int width, int height)
{
    g_cover.on = width > 0 && height > 0;
    g_cover.width = std::max(width, 0);
    g_cover.height = std::max(height, 0);
    g_cover.columns = (g_cover.width + kGameCoverTile - 1) / kGameCoverTile;
    g_cover.rows = (g_cover.height + kGameCoverTile - 1) / kGameCoverTile;
    g_cover.tiles.assign(size_t(g_cover.columns) * size_t(g_cover.rows), 0);
}

void GameDraw_Cover(double left, double top, double right, double bottom)
{
    if (!g_cover.on) return;
    if (std::isnan(left) || std::isnan(top) || std::isnan(right) || std::isnan(bottom)) {
        std::fill(g_cover.tiles.begin(), g_cover.tiles.end(), uint8_t(1));
        return;
    }
    // The tile of a pixel coordinate, clamped to the layer (a bound far off
    // the layer, or infinite, clamps without overflow).
    auto tile = [](double pixel, int count) {
        return int(std::clamp(std::floor(pixel / kGameCoverTile), -1.0, double(count)));
    };
    const int c0 = std::max(tile(left - 1, g_cover.columns), 0);
    const int c1 = std::min(tile(right + 1, g_cover.columns), g_cover.columns - 1);
    const int r0 = std::max(tile(top - 1, g_cover.rows), 0);
    const int r1 = std::min(tile(bottom + 1, g_cover.rows), g_cover.rows - 1);
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) g_cover.tiles[size_t(r) * size_t(g_cover.columns) + size_t(c)] = 1;
}

void GameDraw_CoverEnd() { g_cover.on = false; }

std::vector<GameCoverRun> GameDraw_CoveredRuns()
{
    std::vector<GameCoverRun> runs;
    for (int r = 0; r < g_cover.rows; ++r) {
        const uint8_t* row = g_cover.tiles.data() + size_t(r) * size_t(g_cover.columns);
        for (int c = 0; c < g_cover.columns;) {
            if (!row[c]) {
                ++c;
                continue;
            }
            const int first = c;
            while (c < g_cover.columns && row[c]) ++c;
            const int left = first * kGameCoverTile, top = r * kGameCoverTile;
            runs.push_back({left, top, std::min(c * kGameCoverTile, g_cover.width) - left,
                            std::min(top + kGameCoverTile, g_cover.height) - top});
        }
    }
    return runs;
}

namespace {
// The game's ellipse sprites: a disc, blob, shadow or ring has a texel set only
// where its centre lies inside the ellipse that fills the frame, a half disc
// only inside the upper half of the ellipse centred on its bottom edge (the
// pictures are made so). Drawn large, such a frame goes through an outline of
// 8 or 12 sides round its ellipse, so that most of its clear corners (a fifth of
// the square) are not shaded; the outline holds every texel that is set and
// the texture filter's reach beyond it.
struct EllipseSprite {
    int sprite;
    bool half;
};
constexpr EllipseSprite kEllipseSprites[] = {
    {SPR_spr_circle_8, false},   {SPR_spr_circle_16, false},      {SPR_spr_circle_32, false},
    {SPR_spr_circle_64, false},  {SPR_spr_circle_64_half, true},  {SPR_spr_circle_128, false},
    {SPR_spr_circle_256, false}, {SPR_spr_circle_256_half, true}, {SPR_spr_tree_shadow_2, false},
    {SPR_spr_tree_shadow, false}, {SPR_spr_bladeren, false},       {SPR_spr_ring_64, false},
};
// Texels set lie within half a texel of the ellipse (their centres inside),
// and a linear filter reads one texel further.
constexpr double kOutlineMargin = 1.5;

// An outline of n sides round a w x h frame's ellipse: the sides are the
// support lines of the ellipse widened by the margin (in each of n directions,
// the ellipse's reach plus the margin's square), each corner where two meet, in
// the order of angles from the right, clockwise with y down.
template <int N>
struct EllipseOutline {
    float points[2 * N];
    FrameOutline outline;

    void Make(double w, double h, bool half)
    {
        const double a = w / 2, b = half ? h : h / 2, cx = w / 2, cy = half ? h : h / 2;
        double nx[N], ny[N], reach[N];
        for (int k = 0; k < N; ++k) {
            const double t = 2 * M_PI * k / N;
            nx[k] = std::cos(t);
            ny[k] = std::sin(t);
            reach[k] = std::sqrt(a * a * nx[k] * nx[k] + b * b * ny[k] * ny[k]) +
                       kOutlineMargin * (std::fabs(nx[k]) + std::fabs(ny[k]));
        }
        for (int k = 0; k < N; ++k) {
            const int m = (k + 1) % N;
            const double det = nx[k] * ny[m] - ny[k] * nx[m];
            points[2 * k] = float(cx + (reach[k] * ny[m] - reach[m] * ny[k]) / det);
            points[2 * k + 1] = float(cy + (nx[k] * reach[m] - nx[m] * reach[k]) / det);
        }
        outline.points = points;
        outline.count = N;
    }
};

struct EllipseOutlines {
    bool made = false;
    EllipseOutline<8> eight;
    EllipseOutline<12> twelve;
};

// Which outline pays for an ellipse whose quad reaches rx and ry pixels from
// its centre. The rasteriser shades blocks of 4 x 4 pixels: a block that an
// edge between two triangles crosses is shaded once for each, so each such edge
// costs about 4 pixels a pixel of its length. Against the quad's 4 rx ry and
// its diagonal (2.83 mean radii), a fan of 8 sides leaves out 0.686 rx ry and
// has 9.22 mean radii of inner edges (12.8 (rx + ry) pixels more), one of 12
// sides leaves out 0.785 rx ry and has 14.66 (23.6 (rx + ry) more).
int SidesFor(double rx, double ry)
{
    const double eight = 0.686 * rx * ry - 12.8 * (rx + ry);
    const double twelve = 0.785 * rx * ry - 23.6 * (rx + ry);
    if (twelve > eight && twelve > 0)
        return 12;
    return eight > 0 ? 8 : 0;
}
} // namespace

const FrameOutline* GameDraw_Outline(int index, double xscale, double yscale)
{
    static EllipseOutlines outlines[std::size(kEllipseSprites)];
    for (size_t i = 0; i < std::size(kEllipseSprites); ++i) {
        if (kEllipseSprites[i].sprite != index)
            continue;
        const CSprite* sprite = Sprite_Get(index);
        if (sprite == nullptr)
            return nullptr;
        const int sides = SidesFor(std::fabs(xscale) * sprite->m_width / 2, std::fabs(yscale) * sprite->m_height / 2);
        if (sides == 0)
            return nullptr;
        EllipseOutlines& o = outlines[i];
        if (!o.made) {
            o.eight.Make(sprite->m_width, sprite->m_height, kEllipseSprites[i].half);
            o.twelve.Make(sprite->m_width, sprite->m_height, kEllipseSprites[i].half);
            o.made = true;
        }
        return sides == 8 ? &o.eight.outline : &o.twelve.outline;
    }
    return nullptr;
}

void GameDraw_Sprite(CInstance* self, const GValue& sprite, const GValue& frame, const GValue& x, const GValue& y,
                     const GValue& xscale, const GValue& yscale, const GValue& angle, int colour, float alpha)
{
    GameDraw_SpriteAt(self, sprite.Int32(), frame.Int32(), float(x.Real()), float(y.Real()), float(xscale.Real()),
                      float(yscale.Real()), float(angle.Real()), colour, alpha);
}

void GameDraw_SpriteAt(CInstance* self, int sprite, int frame, float x, float y, float xscale, float yscale,
                       float angle, int colour, float alpha)
{
    if (g_cover.on) CoverSprite(sprite, x, y, xscale, yscale, angle);
    Direct_draw_sprite_ext(self, sprite, frame, x, y, xscale, yscale, angle, colour, alpha,
                           GameDraw_Outline(sprite, xscale, yscale));
}

DiscSprite GameDraw_Disc(const GValue& size)
{
    static const DiscSprite kDiscs[] = {
        {SPR_spr_circle_8, 8}, {SPR_spr_circle_16, 16}, {SPR_spr_circle_32, 32},
        {SPR_spr_circle_64, 64}, {SPR_spr_circle_128, 128},
    };
    for (const DiscSprite& disc : kDiscs)
        if (!GameCode_Greater(size, GValue(disc.base))) return disc;
    return {SPR_spr_circle_256, 256};
}

GameViewSize GameDraw_ViewSize(CInstance* self)
{
    if (!g_RunState.drawingRoom)
        return {GameCode_GetBuiltin(self, BVAR_view_wview, 0), GameCode_GetBuiltin(self, BVAR_view_hview, 0)};
    static struct {
        uint64_t draw = 0;
        GameViewSize size;
    } view;
    if (view.draw != g_RunState.roomDraws) {
        view.size = {GameCode_GetBuiltin(self, BVAR_view_wview, 0), GameCode_GetBuiltin(self, BVAR_view_hview, 0)};
        view.draw = g_RunState.roomDraws;
    }
    return view.size;
}

bool GameDraw_OffView(CInstance* self, double left, double top, double right, double bottom)
{
    if (RValue_RealOrder(right, MathEpsilon) < 0 || RValue_RealOrder(bottom, MathEpsilon) < 0) return true;
    const GameViewSize size = GameDraw_ViewSize(self);
    return GameCode_Greater(GValue(left), size.width) || GameCode_Greater(GValue(top), size.height);
}

bool GameDraw_OffView(CInstance* self, const GValue& left, const GValue& top, const GValue& right,
                      const GValue& bottom)
{
    if ((left.value.kind | top.value.kind | right.value.kind | bottom.value.kind) == KIND_NUMBER)
        return GameDraw_OffView(self, left.value.val, top.value.val, right.value.val, bottom.value.val);
    const GValue zero(0);
    if (GameCode_Less(right, zero) || GameCode_Less(bottom, zero)) return true;
    const GameViewSize size = GameDraw_ViewSize(self);
    return GameCode_Greater(left, size.width) || GameCode_Greater(top, size.height);
}

bool GameDraw_IsBezier(const GValue& shadow)
{
    return shadow.IsString() && shadow.Text() != nullptr && std::strcmp(shadow.Text(), "bezier") == 0;
}

bool GameDraw_AsksForShadowBall(const GValue& shadow)
{
    return GameDraw_IsBezier(shadow) || std::trunc(shadow.Real()) >= 1;
}

void GameDraw_AddShadowBall(const GValue& x, const GValue& y, const GValue& z, const GValue& r, bool bezier)
{
    const GValue world(OBJ_world);
    GValue n = GameCode_GetOn(world, VAR_shadow_balls);
    const int32_t i = n.Int32();
    const GValue flag(bezier ? 1 : 0);
    GameCode_SetOn(world, i,
                   {{VAR_shadow_bal_x, x}, {VAR_shadow_bal_y, y}, {VAR_shadow_bal_z, z}, {VAR_shadow_bal_r, r},
                    {VAR_shadow_bal_bezier, flag}});
    ++n;
    GameCode_SetOn(world, VAR_shadow_balls, n);
}

void GameDraw_AddShadowLine(const GValue& x1, const GValue& y1, const GValue& z1, const GValue& x2, const GValue& y2,
                            const GValue& z2, const GValue& width)
{
    const GValue world(OBJ_world);
    GValue n = GameCode_GetOn(world, VAR_shadow_lines);
    const int32_t i = n.Int32();
    GameCode_SetOn(world, i,
                   {{VAR_shadow_line_x1, x1}, {VAR_shadow_line_y1, y1}, {VAR_shadow_line_z1, z1},
                    {VAR_shadow_line_x2, x2}, {VAR_shadow_line_y2, y2}, {VAR_shadow_line_z2, z2},
                    {VAR_shadow_line_w, width}});
    ++n;
    GameCode_SetOn(world, VAR_shadow_lines, n);
}
