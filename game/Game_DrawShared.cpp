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
#include "Files/Graphics/Graphics_Bitmap32.h"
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
// Sprite frames drawn large through an outline round their texels, so that
// their clear corners are not shaded (the discs, crowns and shadows are ellipses
// in a square, the bushes clumps, a fifth to a half of the square clear). The
// outline of n sides is made of the support lines of the frame's texels in n
// directions, from the right clockwise with y down: in each direction the reach
// of the texel centres that are not clear plus the margin's square. A texel's
// square reaches half a texel beyond its centre and a linear filter reads one
// texel further, so the margin is 1.5 texels. Each line touches the set it
// bounds, so the corners where neighbouring lines meet give the polygon of all
// of them, which holds every texel that is not clear and what the filter reads
// of it; the draw clips it to the frame's kept part.
constexpr double kOutlineMargin = 1.5;
// The corners are kept as singles: each line moved out by this much more, so
// that rounding them never cuts into what the lines hold.
constexpr double kRounding = 1.0 / 64;
constexpr int kMostSides = 12;

struct TexelOutline {
    float points[2 * kMostSides];
    FrameOutline outline;
    // Against the frame's quad: the area left out and the inner edges added
    // (the fan's diagonals less the quad's one), both at scale 1.
    double saved = 0, edges = 0;

    void Make(int sides, const std::vector<double>& xs, const std::vector<double>& ys, double margin, double width,
              double height)
    {
        double nx[kMostSides], ny[kMostSides], reach[kMostSides];
        for (int k = 0; k < sides; ++k) {
            const double t = 2 * M_PI * k / sides;
            nx[k] = std::cos(t);
            ny[k] = std::sin(t);
            double most = -HUGE_VAL;
            for (size_t i = 0; i < xs.size(); ++i) most = std::max(most, xs[i] * nx[k] + ys[i] * ny[k]);
            reach[k] = most + margin * (std::fabs(nx[k]) + std::fabs(ny[k])) + kRounding;
        }
        for (int k = 0; k < sides; ++k) {
            const int m = (k + 1) % sides;
            const double det = nx[k] * ny[m] - ny[k] * nx[m];
            points[2 * k] = float((reach[k] * ny[m] - reach[m] * ny[k]) / det);
            points[2 * k + 1] = float((nx[k] * reach[m] - nx[m] * reach[k]) / det);
        }
        outline.points = points;
        outline.count = sides;
        double area = 0, inner = 0;
        for (int k = 0; k < sides; ++k) {
            const int m = (k + 1) % sides;
            area += double(points[2 * k]) * points[2 * m + 1] - double(points[2 * m]) * points[2 * k + 1];
            if (k >= 2 && k + 1 < sides) inner += std::hypot(points[2 * k] - points[0], points[2 * k + 1] - points[1]);
        }
        saved = width * height - std::fabs(area) / 2;
        edges = inner - std::hypot(width, height);
    }

    // The shaded pixels the outline saves at these scales. The rasteriser shades
    // blocks of 4 x 4 pixels, and a block that an edge between two triangles
    // crosses is shaded once for each: about 4 pixels a pixel of inner edge.
    double Gain(double xscale, double yscale) const
    {
        return xscale * yscale * saved - 2 * (xscale + yscale) * edges;
    }
};

// A frame's outlines, made from its texels when first asked for; kept with a
// copy of the frame's entry, so that a frame whose entry changes (another page
// or place, a game read again) gets new ones.
struct FrameOutlines {
    TexturePageEntry entry{};
    bool made = false;
    TexelOutline eight, twelve;

    bool For(const TexturePageEntry* e) const { return made && std::memcmp(&entry, e, sizeof entry) == 0; }

    void Make(const TexturePageEntry* e)
    {
        std::memcpy(&entry, e, sizeof entry);
        made = true;
        eight.outline.count = twelve.outline.count = 0;
        int scale = 1;
        CBitmap32* bitmap = TexturePageEntry_ReadBack(e, &scale);
        if (bitmap == nullptr)
            return;
        // The first and last texel of each row that is not clear: the others
        // lie between them and reach no further in any direction.
        std::vector<double> xs, ys;
        const int w = bitmap->GetWidth(), h = bitmap->GetHeight();
        const uint32_t* pixels = bitmap->GetPixels();
        for (int y = 0; y < h; ++y) {
            const uint32_t* row = pixels + size_t(y) * size_t(w);
            int first = 0, last = w - 1;
            while (first < w && (row[first] >> 24) == 0) ++first;
            if (first == w) continue;
            while ((row[last] >> 24) == 0) --last;
            for (const int x : {first, last}) {
                xs.push_back((x + 0.5) * scale);
                ys.push_back((y + 0.5) * scale);
            }
        }
        delete bitmap;
        if (xs.empty())
            return; // all clear: the square, as for any frame
        // The quad the frame is drawn as otherwise: its kept part.
        const double width = std::max<int>(e->cropWidth, 1), height = std::max<int>(e->cropHeight, 1);
        eight.Make(8, xs, ys, kOutlineMargin * scale, width, height);
        twelve.Make(12, xs, ys, kOutlineMargin * scale, width, height);
    }
};

// Below this many pixels of quad no outline pays for its triangles.
constexpr double kLeastOutlinedArea = 64 * 64;
} // namespace

const FrameOutline* GameDraw_Outline(int index, int frame, double xscale, double yscale)
{
    static std::vector<std::vector<FrameOutlines>> outlines;
    CSprite* sprite = Sprite_Get(index);
    if (sprite == nullptr || !sprite->HasEntries())
        return nullptr;
    xscale = std::fabs(xscale);
    yscale = std::fabs(yscale);
    if (xscale * sprite->m_width * yscale * sprite->m_height < kLeastOutlinedArea)
        return nullptr;
    const int f = sprite->WrapFrame(frame);
    const TexturePageEntry* entry = f < 0 ? nullptr : sprite->FrameEntry(f);
    if (entry == nullptr)
        return nullptr;
    if (size_t(index) >= outlines.size())
        outlines.resize(size_t(index) + 1);
    std::vector<FrameOutlines>& frames = outlines[size_t(index)];
    if (frames.size() != size_t(sprite->m_frameCount))
        frames = std::vector<FrameOutlines>(size_t(sprite->m_frameCount));
    FrameOutlines& o = frames[size_t(f)];
    if (!o.For(entry))
        o.Make(entry);
    if (o.eight.outline.count == 0)
        return nullptr;
    const double eight = o.eight.Gain(xscale, yscale), twelve = o.twelve.Gain(xscale, yscale);
    if (twelve > eight && twelve > 0)
        return &o.twelve.outline;
    return eight > 0 ? &o.eight.outline : nullptr;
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
    frame = Direct_SpriteFrame(self, frame);
    Direct_draw_sprite_ext(self, sprite, frame, x, y, xscale, yscale, angle, colour, alpha,
                           GameDraw_Outline(sprite, frame, xscale, yscale));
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
