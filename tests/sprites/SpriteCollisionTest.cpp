// Precise collision tests against a brute-force pixel check: every room pixel
// of the placement's box is mapped into the frame on its own, and a shape hits
// when one of its pixels lands on a solid cell.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "SpriteTestSupport.h"

namespace {

constexpr float kPi = 3.1415927f;

// The picture is 11 by 8 cells. The ring has a hole and the loose parts break its symmetry, so a
// mirrored or turned mapping gives other answers than the right one.
const std::vector<std::string> kPicture = {
    "..##.......",
    ".####...#..",
    "##..##..#..",
    "#....#.###.",
    "##..##..#..",
    ".####......",
    "..##....##.",
    ".......####",
};

class SpriteCollisionTest : public ::testing::Test {
protected:
    SpriteTextures textures;
};

// The box does not follow scale or angle. At(40, 30) has the box 10..64 by 0..70, both ends
// included; tests that need a tight box overwrite it.
SpritePlacement At(float x, float y, float xs = 1, float ys = 1, float angle = 0, int frame = 0)
{
    SpritePlacement p;
    p.frame = frame;
    p.x = x, p.y = y, p.xscale = xs, p.yscale = ys, p.angle = angle;
    // A box larger than any frame image used here, cut at one corner so that
    // the scan's clipping to the box shows.
    p.bbox[0] = int32_t(x) - 30, p.bbox[1] = int32_t(y) - 30, p.bbox[2] = int32_t(x) + 24, p.bbox[3] = int32_t(y) + 40;
    return p;
}

// The brute-force check: is room pixel (x, y) on a solid cell of the sprite,
// mapped by the rule that the test in question uses?
enum class Rule { Plain, Floor, Truncate, RotatedFloat };
// Works backwards from the room to the frame: take off the position, turn back, undo the scale,
// add the origin. The rule decides how the result becomes a cell, since the collision paths differ
// just there.
bool Solid(const CSprite& s, const SpritePlacement& at, int64_t x, int64_t y, Rule rule)
{
    const int w = s.m_width, h = s.m_height;
    int u, v;
    const float dx = float(x) - at.x, dy = float(y) - at.y;
    // The angle is negated because y grows downwards: a positive angle turns the image
    // counterclockwise on screen. At 90 degrees and scale 1 the pixel 3 above the position maps to
    // about 3 columns right of the origin.
    const float theta = -at.angle * kPi / 180.0f, sn = std::sin(theta), cs = std::cos(theta);
    float fu = (dx * cs + dy * sn) / at.xscale + float(s.m_originX);
    float fv = (dy * cs - dx * sn) / at.yscale + float(s.m_originY);
    switch (rule) {
    // Whole-number offsets only: room x 42 with the sprite at 40 and origin 4 is column 6.
    case Rule::Plain:
        u = s.m_originX + int(x - int64_t(at.x));
        v = s.m_originY + int(y - int64_t(at.y));
        break;
    case Rule::Floor:
        // Converting a float outside the range of int is undefined, so huge quotients are turned
        // away first.
        if (std::fabs(fu) > 1e9f || std::fabs(fv) > 1e9f) return false;
        u = int(std::floor(fu)), v = int(std::floor(fv));
        break;
    // Rounds towards zero, so anything between -1 and 0 still lands in column 0, where Floor gives
    // -1. An enlarged sprite thereby gains pixels at its leading edge. Rotation is left out, so
    // the rule fits unrotated placements only.
    case Rule::Truncate:
        fu = (float(x) - at.x) * (1.0f / at.xscale) + float(s.m_originX);
        fv = (float(y) - at.y) * (1.0f / at.yscale) + float(s.m_originY);
        if (std::fabs(fu) > 1e9f || std::fabs(fv) > 1e9f) return false;
        u = int(fu), v = int(fv);
        break;
    case Rule::RotatedFloat:
        // The pair test multiplies by the reciprocal scales.
        fu = (dx * cs + dy * sn) * (1.0f / at.xscale) + float(s.m_originX);
        fv = (dy * cs - dx * sn) * (1.0f / at.yscale) + float(s.m_originY);
        // The bounds are tested before the conversion, so -0.5 is refused although int() would
        // make it 0. Written as a negation, the test refuses NaN too.
        if (!(fu >= 0 && fv >= 0 && fu < float(w) && fv < float(h))) return false;
        u = int(fu), v = int(fv);
        break;
    }
    if (u < 0 || v < 0 || u >= w || v >= h) return false;
    // The frame is wrapped first and then reduced to the number of masks, so the sprite needs at
    // least one mask. Cells are stored row by row: in a frame 11 wide, column 6 of row 3 is cell
    // 39.
    const auto& cells = s.m_masks[size_t(s.WrapFrame(at.frame) % int(s.m_masks.size()))].cells;
    return cells[size_t(v) * size_t(w) + size_t(u)] != 0;
}

// At whole coordinates both rules pick the same cell for an unscaled, unrotated sprite, which is
// why the point test can be held to Floor throughout.
Rule ShapeRule(const SpritePlacement& at)
{
    return at.xscale == 1 && at.yscale == 1 && std::fabs(at.angle) < 0.0001f ? Rule::Plain : Rule::Floor;
}

// Some pixel of the box that the shape covers is solid.
bool BruteArea(const CSprite& s, const SpritePlacement& at, const std::function<bool(int64_t, int64_t)>& covers)
{
    // Both edges belong to the box. Pixels beyond it do not count even where the shape covers
    // them.
    for (int64_t y = at.bbox[1]; y <= at.bbox[3]; ++y)
        for (int64_t x = at.bbox[0]; x <= at.bbox[2]; ++x)
            if (covers(x, y) && Solid(s, at, x, y, ShapeRule(at)))
                return true;
    return false;
}

std::vector<SpritePlacement> Placements()
{
    // Covers frame wrapping, enlargement, mirroring on either axis, turns both ways and a
    // fractional position. Frame 1 of a one-frame sprite wraps to 0, so checks that read mask 0
    // directly stay right.
    return {At(40, 30), At(40, 30, 1, 1, 0, 1), At(41, 29, 2, 2), At(40, 30, -1, 1), At(40, 30, 1.5f, -2),
            At(40, 30, 1, 1, 30), At(40, 30, 2, 1, 90), At(40, 30, 1, 1, -135), At(40.6f, 30.2f, 1, 1, 10)};
}

TEST_F(SpriteCollisionTest, PointsMatchTheBruteForceCheck)
{
    auto s = PictureSprite(kPicture, 1, 4, 3);
    for (const SpritePlacement& at : Placements()) {
        SCOPED_TRACE(testing::Message() << at.x << "," << at.y << " scale " << at.xscale << "," << at.yscale
                                        << " angle " << at.angle);
        int hits = 0;
        for (int y = 10; y < 60; ++y)
            for (int x = 10; x < 70; ++x) {
                // Solid does not look at the box. That does no harm here, as the picture lies
                // inside the box in each of these placements.
                const bool expected = Solid(*s, at, x, y, Rule::Floor);
                hits += expected;
                ASSERT_EQ(s->CollisionPoint(at, x, y), expected) << x << "," << y;
            }
        // Without a hit the sweep could pass on false answers alone.
        EXPECT_GT(hits, 0);
    }
}

TEST_F(SpriteCollisionTest, RectanglesEllipsesAndLinesMatchTheBruteForceCheck)
{
    auto s = PictureSprite(kPicture, 1, 4, 3);
    // The fixed seed repeats the same shapes on each run, so the placement and n in a failure
    // message are enough to find the shape again. The generator runs on across placements.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> coordinate(20, 60);
    for (const SpritePlacement& at : Placements()) {
        SCOPED_TRACE(testing::Message() << at.x << "," << at.y << " scale " << at.xscale << "," << at.yscale
                                        << " angle " << at.angle);
        int hits = 0, misses = 0;
        for (int n = 0; n < 150; ++n) {
            int32_t x1 = coordinate(random), y1 = coordinate(random), x2 = coordinate(random), y2 = coordinate(random);
            // Random ends are seldom level, so two in ten shapes are flattened: n = 0, 10, 20
            // become one row high and n = 1, 11, 21 one column wide. This also gives ellipses with
            // a zero radius.
            if (n % 10 == 0) y2 = y1; // horizontal, either direction
            if (n % 10 == 1) x2 = x1; // vertical
            const int32_t r[4] = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
            const bool inRect = BruteArea(*s, at, [&](int64_t x, int64_t y) {
                return x >= r[0] && x <= r[2] && y >= r[1] && y <= r[3];
            });
            ASSERT_EQ(s->CollisionRectangle(at, r), inRect) << n;
            hits += inRect, misses += !inRect;

            // The halves are whole numbers, so an odd span loses its far edge: 20..25 has centre
            // 22 and radius 2, and column 25 lies 1.5 radii out.
            const int64_t cx = (r[0] + r[2]) / 2, cy = (r[1] + r[3]) / 2, rx = (r[2] - r[0]) / 2, ry = (r[3] - r[1]) / 2;
            const bool inEllipse = BruteArea(*s, at, [&](int64_t x, int64_t y) {
                if (x < r[0] || x > r[2] || y < r[1] || y > r[3]) return false;
                // A zero radius keeps the centre column alone: 2.0 squared is already above 1, and
                // nothing is divided by zero.
                const double ex = rx ? double(x - cx) / double(rx) : (x == cx ? 0.0 : 2.0);
                const double ey = ry ? double(y - cy) / double(ry) : (y == cy ? 0.0 : 2.0);
                return ex * ex + ey * ey <= 1.0;
            });
            ASSERT_EQ(s->CollisionEllipse(at, r), inEllipse) << n;

            // A line: its samples at whole steps of the longer axis, every sample
            // mapped on its own, kept when its step lies in the box.
            bool onLine = false;
            // A level or upright line covers the same pixels as its one-pixel-thick rectangle.
            if (x1 == x2 || y1 == y2) {
                onLine = inRect;
            } else if (std::abs(x2 - x1) < std::abs(y2 - y1)) {
                // Steep lines step along y from the upper end, and xa is the x that belongs to
                // that end. From (30, 50) to (25, 20), step y = 35 gives x = 25 + 15 * 5 / 30 =
                // 27.5. The ends differ in y here, so the division is sound.
                const int32_t ya = std::min(y1, y2), yb = std::max(y1, y2);
                const int32_t xa = y1 < y2 ? x1 : x2, xb = y1 < y2 ? x2 : x1;
                for (int32_t y = ya; y <= yb && !onLine; ++y) {
                    // Only the stepping axis is held to the box; x may leave it and still count.
                    if (y < at.bbox[1] || y > at.bbox[3]) continue;
                    // The sample keeps its fraction. Rounding x to a pixel before the mapping
                    // would pick other cells.
                    const double x = xa + double(y - ya) * double(xb - xa) / double(yb - ya);
                    const float dx = float(x) - at.x, dy = float(y) - at.y;
                    const float th = -at.angle * kPi / 180.0f;
                    const float u = (dx * std::cos(th) + dy * std::sin(th)) / at.xscale + float(s->m_originX);
                    const float v = (dy * std::cos(th) - dx * std::sin(th)) / at.yscale + float(s->m_originY);
                    const int iu = int(std::floor(u)), iv = int(std::floor(v));
                    onLine = iu >= 0 && iv >= 0 && iu < s->m_width && iv < s->m_height &&
                             s->m_masks[0].cells[size_t(iv) * size_t(s->m_width) + size_t(iu)];
                }
            } else {
                // Lines with equal spans come here too, so an exact diagonal steps along x.
                const int32_t xa = std::min(x1, x2), xb = std::max(x1, x2);
                const int32_t ya = x1 < x2 ? y1 : y2, yb = x1 < x2 ? y2 : y1;
                for (int32_t x = xa; x <= xb && !onLine; ++x) {
                    if (x < at.bbox[0] || x > at.bbox[2]) continue;
                    const double y = ya + double(x - xa) * double(yb - ya) / double(xb - xa);
                    const float dx = float(x) - at.x, dy = float(y) - at.y;
                    const float th = -at.angle * kPi / 180.0f;
                    const float u = (dx * std::cos(th) + dy * std::sin(th)) / at.xscale + float(s->m_originX);
                    const float v = (dy * std::cos(th) - dx * std::sin(th)) / at.yscale + float(s->m_originY);
                    const int iu = int(std::floor(u)), iv = int(std::floor(v));
                    onLine = iu >= 0 && iv >= 0 && iu < s->m_width && iv < s->m_height &&
                             s->m_masks[0].cells[size_t(iv) * size_t(s->m_width) + size_t(iu)];
                }
            }
            ASSERT_EQ(s->CollisionLine(at, x1, y1, x2, y2), onLine) << n;
            // Swapping the ends must not change the answer, which holds only if the samples do not
            // depend on the drawing direction.
            ASSERT_EQ(s->CollisionLine(at, x2, y2, x1, y1), onLine) << n << " reversed";
        }
        EXPECT_GT(hits, 0);
        EXPECT_GT(misses, 0);
    }
}

TEST_F(SpriteCollisionTest, SpritePairsMatchTheBruteForceCheck)
{
    auto a = PictureSprite(kPicture, 1, 4, 3);
    // A ring with its origin on the hole, so that overlapping boxes alone do not make a hit.
    auto b = PictureSprite({"###", "#.#", "###"}, 1, 1, 1);
    int hits = 0, misses = 0;
    for (const SpritePlacement& at1 : Placements()) {
        for (int dy = -8; dy <= 8; dy += 2)
            for (int dx = -9; dx <= 9; dx += 3)
                for (float angle : {0.0f, 45.0f})
                    for (float scale : {1.0f, 2.0f}) {
                        SpritePlacement at2 = At(at1.x + float(dx), at1.y + float(dy), scale, scale, angle);
                        // A box of 9 by 9 pixels. At scale 2 and 45 degrees a corner of the ring
                        // reaches more than 5 pixels out, so the box cuts it off.
                        at2.bbox[0] = int32_t(at2.x) - 4, at2.bbox[1] = int32_t(at2.y) - 4;
                        at2.bbox[2] = int32_t(at2.x) + 4, at2.bbox[3] = int32_t(at2.y) + 4;
                        // One turned sprite puts both through the rotated rule. Likewise one
                        // scaled sprite sends both through Truncate, even the one at scale 1.
                        const bool rotated = at1.angle != 0 || at2.angle != 0;
                        const bool plain = !rotated && at1.xscale == 1 && at1.yscale == 1 && scale == 1;
                        const Rule rule = rotated ? Rule::RotatedFloat : plain ? Rule::Plain : Rule::Truncate;
                        bool expected = false;
                        // Only pixels in both boxes can collide. The inner loop stops at the first
                        // hit and stays empty on the remaining rows; boxes that do not meet give
                        // false.
                        for (int64_t y = std::max(at1.bbox[1], at2.bbox[1]); y <= std::min(at1.bbox[3], at2.bbox[3]); ++y)
                            for (int64_t x = std::max(at1.bbox[0], at2.bbox[0]);
                                 x <= std::min(at1.bbox[2], at2.bbox[2]) && !expected; ++x)
                                expected = Solid(*a, at1, x, y, rule) && Solid(*b, at2, x, y, rule);
                        ASSERT_EQ(PreciseCollision(a.get(), at1, b.get(), at2), expected)
                            << at1.x << "," << at1.y << " " << at1.angle << " vs " << dx << "," << dy << " " << angle
                            << " x" << scale;
                        hits += expected, misses += !expected;
                    }
    }
    // There are 9 * 9 * 7 * 2 * 2 = 2268 pairs; both answers must turn up often for the comparison
    // to mean something.
    EXPECT_GT(hits, 50);
    EXPECT_GT(misses, 50);
}

TEST_F(SpriteCollisionTest, EdgeCasesOfTheMappingRules)
{
    // Scale 2, origin 0: room pixel x0 - 1 maps to u = -0.5. The scaled path of
    // the pair test truncates it to column 0; the point test rounds it down to -1.
    auto dot = PictureSprite({"##", "##"});
    auto pixel = PictureSprite({"#"});
    SpritePlacement scaled = At(10, 10, 2, 2);
    SpritePlacement probe = At(9, 10);
    // With a box of one pixel, only (9, 10) can decide the answer.
    probe.bbox[0] = probe.bbox[2] = 9, probe.bbox[1] = probe.bbox[3] = 10;
    EXPECT_TRUE(PreciseCollision(dot.get(), scaled, pixel.get(), probe));
    EXPECT_FALSE(dot->CollisionPoint(scaled, 9, 10));
    // Rotated, the same pixel is tested as a float: -0.5 lies outside.
    SpritePlacement rotated = At(10, 10, 2, 2, 360);
    // 360 degrees brings the image back onto itself but is not 0, so the rotated rule still
    // applies.
    EXPECT_FALSE(PreciseCollision(dot.get(), rotated, pixel.get(), probe));

    // Boxes sharing one pixel collide only when it is solid in both masks.
    auto corner = PictureSprite({"#.", ".#"});
    SpritePlacement left = At(0, 0), right = At(1, 1);
    left.bbox[0] = 0, left.bbox[1] = 0, left.bbox[2] = 1, left.bbox[3] = 1;
    right.bbox[0] = 1, right.bbox[1] = 1, right.bbox[2] = 2, right.bbox[3] = 2;
    // The shared pixel (1, 1) is the left sprite's cell (1, 1) and the right one's cell (0, 0),
    // both solid. In the mirrored picture below, cell (0, 0) is empty.
    EXPECT_TRUE(PreciseCollision(corner.get(), left, corner.get(), right));
    auto other = PictureSprite({".#", "#."});
    EXPECT_FALSE(PreciseCollision(corner.get(), left, other.get(), right));
}

TEST_F(SpriteCollisionTest, FramesPickMasksAndMasklessSpritesAreSolid)
{
    // Four frames, four masks: frame -1 reads mask 3.
    auto strip = PictureSprite({"#...", "...."}, 4);
    // The strip is cut into frames one column wide, and only frame 0 has a solid cell.
    ASSERT_EQ(strip->m_masks.size(), 4u);
    SpritePlacement at = At(0, 0);
    at.frame = -1;
    EXPECT_FALSE(strip->CollisionPoint(at, 0, 0));
    at.frame = 0;
    EXPECT_TRUE(strip->CollisionPoint(at, 0, 0));
    // -4 + 4 = 0, so a whole turn backwards reaches the solid frame again.
    at.frame = -4;
    EXPECT_TRUE(strip->CollisionPoint(at, 0, 0));

    // Without built masks the single tests answer true (the box test held) and
    // the pair test counts the whole frame as solid; without frames, false.
    auto loose = PictureSprite({"#.", ".."}, 1, 0, 0, false);
    EXPECT_FALSE(loose->m_masksBuilt);
    // Pixel (1, 1) is an empty cell of the picture, so a true answer cannot have come from its
    // pixels.
    const int32_t r[4] = {1, 1, 1, 1};
    EXPECT_TRUE(loose->CollisionRectangle(At(0, 0), r));
    EXPECT_TRUE(loose->CollisionPoint(At(0, 0), 1, 1));
    SpritePlacement one = At(1, 1);
    one.bbox[0] = one.bbox[2] = 1, one.bbox[1] = one.bbox[3] = 1;
    auto pixel = PictureSprite({"#"});
    EXPECT_TRUE(PreciseCollision(loose.get(), At(0, 0), pixel.get(), one));
    CSprite empty;
    EXPECT_FALSE(empty.CollisionPoint(At(0, 0), 0, 0));
    EXPECT_FALSE(PreciseCollision(&empty, At(0, 0), pixel.get(), one));
    EXPECT_FALSE(PreciseCollision(pixel.get(), one, nullptr, one));
    // A zero scale maps nowhere instead of dividing by zero.
    EXPECT_FALSE(pixel->CollisionPoint(At(0, 0, 0, 1), 0, 0));
}

} // namespace
