#include "Art.h"

#include "TextureFont.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

struct Rgba {
    double r, g, b, a;
};

Rgba FromRgb(uint32_t rgb, double alpha = 1)
{
    return {double((rgb >> 16) & 0xFF), double((rgb >> 8) & 0xFF), double(rgb & 0xFF), alpha};
}
// The colour scaled toward black (shade below 1) or white (above 1).
Rgba Shade(const Rgba& c, double shade)
{
    if (shade <= 1) return {c.r * shade, c.g * shade, c.b * shade, c.a};
    const double t = std::min(1.0, shade - 1);
    return {c.r + (255 - c.r) * t, c.g + (255 - c.g) * t, c.b + (255 - c.b) * t, c.a};
}

// A region of the picture: a bounding box and a test of points (in pixel units,
// y down) inside it.
struct Shape {
    double x0, y0, x1, y1;
    std::function<bool(double, double)> inside;
};

Shape Ellipse(double cx, double cy, double rx, double ry)
{
    return {cx - rx, cy - ry, cx + rx, cy + ry, [=](double x, double y) {
                const double dx = (x - cx) / rx, dy = (y - cy) / ry;
                return dx * dx + dy * dy <= 1.0;
            }};
}
Shape Circle(double cx, double cy, double r) { return Ellipse(cx, cy, r, r); }
Shape Rect(double x0, double y0, double x1, double y1)
{
    return {x0, y0, x1, y1, [=](double x, double y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }};
}
Shape RoundRect(double x0, double y0, double x1, double y1, double r)
{
    return {x0, y0, x1, y1, [=](double x, double y) {
                if (x < x0 || x > x1 || y < y0 || y > y1) return false;
                const double cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
                return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
            }};
}
// A stroke of the given half width between two points, with round ends.
Shape Line(double ax, double ay, double bx, double by, double half)
{
    return {std::min(ax, bx) - half, std::min(ay, by) - half, std::max(ax, bx) + half, std::max(ay, by) + half,
            [=](double x, double y) {
                const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
                const double t = len2 > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / len2, 0.0, 1.0) : 0;
                const double px = ax + t * dx - x, py = ay + t * dy - y;
                return px * px + py * py <= half * half;
            }};
}
struct P {
    double x, y;
};
Shape Polygon(std::vector<P> points)
{
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (const P& p : points) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1, y1, [points = std::move(points)](double x, double y) {
                bool in = false;
                for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
                    const P& a = points[i];
                    const P& b = points[j];
                    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
                }
                return in;
            }};
}
// Shapes combined: inside one and not the other, or inside both.
Shape Minus(Shape a, Shape b)
{
    return {a.x0, a.y0, a.x1, a.y1, [a, b](double x, double y) { return a.inside(x, y) && !b.inside(x, y); }};
}
Shape Both(Shape a, Shape b)
{
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1),
            [a, b](double x, double y) { return a.inside(x, y) && b.inside(x, y); }};
}
// The polyline through the points as strokes of the given half width.
std::vector<Shape> Strokes(const std::vector<P>& points, double half)
{
    std::vector<Shape> strokes;
    for (size_t i = 1; i < points.size(); ++i)
        strokes.push_back(Line(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y, half));
    return strokes;
}
// Points along an elliptic arc from angle a0 to a1 (degrees, 0 to the right, counter-clockwise on the screen).
std::vector<P> Arc(double cx, double cy, double rx, double ry, double a0, double a1, int steps = 16)
{
    std::vector<P> points;
    for (int k = 0; k <= steps; ++k) {
        const double a = (a0 + (a1 - a0) * k / steps) * M_PI / 180;
        points.push_back({cx + rx * std::cos(a), cy - ry * std::sin(a)});
    }
    return points;
}

// A picture drawn shape over shape, each pixel's coverage from 4 x 4 samples.
class Canvas {
public:
    Canvas(int width, int height) : m_w(width), m_h(height), m_px(size_t(width) * height, Rgba{0, 0, 0, 0}) {}
    void Fill(const Shape& s, const Rgba& c)
    {
        const int px0 = std::max(0, int(std::floor(s.x0))), py0 = std::max(0, int(std::floor(s.y0)));
        const int px1 = std::min(m_w - 1, int(std::ceil(s.x1))), py1 = std::min(m_h - 1, int(std::ceil(s.y1)));
        for (int py = py0; py <= py1; ++py)
            for (int px = px0; px <= px1; ++px) {
                int hits = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx) hits += s.inside(px + (sx + 0.5) / 4, py + (sy + 0.5) / 4) ? 1 : 0;
                if (hits > 0) Blend(px, py, c, c.a * hits / 16.0);
            }
    }
    void Fill(const std::vector<Shape>& shapes, const Rgba& c)
    {
        double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
        for (const Shape& s : shapes)
            x0 = std::min(x0, s.x0), y0 = std::min(y0, s.y0), x1 = std::max(x1, s.x1), y1 = std::max(y1, s.y1);
        Fill(Shape{x0, y0, x1, y1,
                   [&shapes](double x, double y) {
                       return std::any_of(shapes.begin(), shapes.end(), [&](const Shape& s) { return s.inside(x, y); });
                   }},
             c);
    }
    // Keeps only the pixels inside the shape (the others become transparent).
    void Keep(const Shape& s)
    {
        for (int py = 0; py < m_h; ++py)
            for (int px = 0; px < m_w; ++px)
                if (!s.inside(px + 0.5, py + 0.5)) m_px[Index(px, py)] = {0, 0, 0, 0};
    }
    vlpack::Image Image() const
    {
        vlpack::Image image;
        image.width = uint32_t(m_w);
        image.height = uint32_t(m_h);
        image.rgba.resize(m_px.size() * 4);
        for (size_t i = 0; i < m_px.size(); ++i) {
            const Rgba& p = m_px[i];
            image.rgba[i * 4 + 0] = uint8_t(std::lround(std::clamp(p.r, 0.0, 255.0)));
            image.rgba[i * 4 + 1] = uint8_t(std::lround(std::clamp(p.g, 0.0, 255.0)));
            image.rgba[i * 4 + 2] = uint8_t(std::lround(std::clamp(p.b, 0.0, 255.0)));
            image.rgba[i * 4 + 3] = uint8_t(std::lround(std::clamp(p.a * 255, 0.0, 255.0)));
        }
        return image;
    }
    // One pixel set outright.
    void Set(int x, int y, const Rgba& c) { m_px[Index(x, y)] = c; }
    // A line of text in the face: its line's top-left corner at (x, y), each
    // glyph's coverage blended in the ink; returns the pen's end.
    int Text(const vlpack::FontFace& face, const std::string& text, int x, int y, const Rgba& ink)
    {
        vlpack::FontFace::Glyph g;
        for (unsigned char code : text) {
            if (!face.Render(code, g)) continue;
            for (int row = 0; row < g.rows; ++row)
                for (int col = 0; col < g.width; ++col) {
                    const int px = x + g.left + col, py = y + g.top + row;
                    const uint8_t cover = g.coverage[size_t(row) * size_t(g.width) + size_t(col)];
                    if (cover > 0 && px >= 0 && py >= 0 && px < m_w && py < m_h) Blend(px, py, ink, ink.a * cover / 255.0);
                }
            x += g.advance;
        }
        return x;
    }
    int Width() const { return m_w; }
    int Height() const { return m_h; }

private:
    size_t Index(int x, int y) const { return size_t(y) * m_w + x; }
    void Blend(int x, int y, const Rgba& c, double a)
    {
        Rgba& d = m_px[Index(x, y)];
        const double out = a + d.a * (1 - a);
        if (out <= 0) return;
        d.r = (c.r * a + d.r * d.a * (1 - a)) / out;
        d.g = (c.g * a + d.g * d.a * (1 - a)) / out;
        d.b = (c.b * a + d.b * d.a * (1 - a)) / out;
        d.a = out;
    }

    int m_w, m_h;
    std::vector<Rgba> m_px;
};

const Rgba kWhite{255, 255, 255, 1};
const Rgba kInk{40, 32, 28, 1};
const Rgba kMetal{176, 184, 192, 1};
const Rgba kWood{176, 120, 70, 1};

// The letters the button prompts and the sign plate show, as strokes in a box
// of width w and height h whose top-left corner is (x, y).
std::vector<Shape> Letter(char letter, double x, double y, double w, double h, double half)
{
    switch (letter) {
    case 'X':
        return {Line(x, y, x + w, y + h, half), Line(x + w, y, x, y + h, half)};
    case 'Z':
        return Strokes({{x, y}, {x + w, y}, {x, y + h}, {x + w, y + h}}, half);
    case 'A':
        return {Line(x, y + h, x + w / 2, y, half), Line(x + w / 2, y, x + w, y + h, half),
                Line(x + w * 0.22, y + h * 0.62, x + w * 0.78, y + h * 0.62, half)};
    case 'R': {
        std::vector<P> bowl = Arc(x + w * 0.45, y + h * 0.27, w * 0.55, h * 0.27, 90, -90);
        bowl.insert(bowl.begin(), {x, y});
        bowl.push_back({x, y + h * 0.54});
        std::vector<Shape> s = Strokes(bowl, half);
        s.push_back(Line(x, y, x, y + h, half));
        s.push_back(Line(x + w * 0.4, y + h * 0.54, x + w, y + h, half));
        return s;
    }
    case 'B': {
        std::vector<P> top = Arc(x + w * 0.5, y + h * 0.25, w * 0.45, h * 0.25, 90, -90);
        top.insert(top.begin(), {x, y});
        top.push_back({x, y + h * 0.5});
        std::vector<P> bottom = Arc(x + w * 0.5, y + h * 0.75, w * 0.5, h * 0.25, 90, -90);
        bottom.insert(bottom.begin(), {x, y + h * 0.5});
        bottom.push_back({x, y + h});
        std::vector<Shape> s = Strokes(top, half);
        for (Shape& b : Strokes(bottom, half)) s.push_back(b);
        s.push_back(Line(x, y, x, y + h, half));
        return s;
    }
    default:
        throw std::logic_error("no strokes for this letter");
    }
}

// The letters' faces: the serif of the Debian package fonts-dejavu-core
// (scripts/setup.sh installs it), regular and bold, at a size in pixels.
const vlpack::FontFace& LetterFace(bool bold, int size)
{
    static std::map<std::pair<bool, int>, std::unique_ptr<vlpack::FontFace>> faces;
    std::unique_ptr<vlpack::FontFace>& face = faces[{bold, size}];
    if (!face)
        face = std::make_unique<vlpack::FontFace>(bold ? "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf"
                                                       : "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
                                                  size);
    return *face;
}
const Rgba kLetterInk{38, 44, 82, 1};

// A line centred between x0 and x1.
void Centred(Canvas& c, const vlpack::FontFace& face, const std::string& text, double x0, double x1, int y,
             const Rgba& ink)
{
    c.Text(face, text, int(std::lround((x0 + x1 - face.Width(text)) / 2)), y, ink);
}

// The sheet of both letters: a cream page with a darker edge.
void LetterPaper(Canvas& c, const Rgba& paper)
{
    const double w = c.Width(), h = c.Height();
    c.Fill(RoundRect(4, 4, w - 4, h - 4, 6), Shade(paper, 0.7));
    c.Fill(RoundRect(8, 8, w - 8, h - 8, 4), paper);
}

// The four garden goals of the intro letter, in the order of its stamps
// (frame 1 the sheep pen, 2 the go-kart, 3 the orchard, 4 the house): each a
// row with a small picture, its words, and the place of its stamp at the end.
struct Goal {
    const char* words;
    const char* detail;
};
const Goal kGoals[] = {
    {"Pen the sheep", "lead all three into the pen"},
    {"Fix the go-kart", "a tyre on each of its wheels"},
    {"Grow the orchard", "plant three apples, water them"},
    {"Roof the house", "fasten both roof sheets"},
};
constexpr double kGoalTop = 96, kGoalRow = 44, kStampX = 266;
double GoalMiddle(int goal) { return kGoalTop + kGoalRow * goal + kGoalRow / 2; }

// The row's picture in a box of 30 x 30 centred at (cx, cy).
void GoalPicture(Canvas& c, int goal, double cx, double cy)
{
    const Rgba ink = kLetterInk;
    switch (goal) {
    case 0: // a sheep: a woolly body on four legs, a dark head
        for (double dx : {-7.0, -3.0, 4.0, 8.0}) c.Fill(Line(cx + dx, cy + 2, cx + dx, cy + 12, 1.5), ink);
        for (const P& b : {P{-7, -2}, P{0, -5}, P{7, -2}, P{-4, 3}, P{4, 3}}) c.Fill(Circle(cx + b.x, cy + b.y, 6), ink);
        for (const P& b : {P{-7, -2}, P{0, -5}, P{7, -2}, P{-4, 3}, P{4, 3}})
            c.Fill(Circle(cx + b.x, cy + b.y, 4.6), kWhite);
        c.Fill(Ellipse(cx + 13, cy - 5, 4.5, 3.5), ink);
        break;
    case 1: // the go-kart from the side: a low frame on two wheels, a seat
        c.Fill(RoundRect(cx - 14, cy - 1, cx + 14, cy + 3, 1.5), FromRgb(0xC03030));
        c.Fill(RoundRect(cx - 6, cy - 9, cx - 1, cy - 1, 1.5), FromRgb(0xC03030));
        c.Fill(Line(cx + 5, cy - 1, cx + 9, cy - 10, 1.2), ink);
        for (double dx : {-9.0, 9.0}) {
            c.Fill(Circle(cx + dx, cy + 6, 6), ink);
            c.Fill(Circle(cx + dx, cy + 6, 2.2), FromRgb(0xB0B0B0));
        }
        break;
    case 2: // an apple tree: a trunk under a round crown with red apples
        c.Fill(Rect(cx - 2, cy, cx + 2, cy + 14), FromRgb(0x7A5030));
        c.Fill(Circle(cx, cy - 4, 11), FromRgb(0x4F8A3C));
        for (const P& a : {P{-5, -7}, P{4, -2}, P{-2, 2}, P{5, -9}}) c.Fill(Circle(cx + a.x, cy + a.y, 2.2), FromRgb(0xD02828));
        break;
    default: // a house: walls, a door and a roof of two sheets
        c.Fill(Rect(cx - 11, cy - 2, cx + 11, cy + 13), FromRgb(0xC8A070));
        c.Fill(Rect(cx - 3, cy + 4, cx + 3, cy + 13), FromRgb(0x6A4A30));
        c.Fill(Polygon({{cx - 15, cy - 1}, {cx, cy - 14}, {cx + 15, cy - 1}}), FromRgb(0x7888A0));
        c.Fill(Line(cx, cy - 14, cx, cy - 1, 0.8), FromRgb(0x4A5870));
        break;
    }
}

// The intro letter's page: who it is for, the four goals one a row, and what they bring.
void IntroLetter(Canvas& c, const Rgba& paper)
{
    const double w = c.Width();
    LetterPaper(c, paper);
    c.Text(LetterFace(true, 17), "Dear Tarvo & Mirlen,", 24, 20, kLetterInk);
    c.Text(LetterFace(false, 14), "four jobs wait in the garden:", 24, 50, kLetterInk);
    c.Fill(Line(24, 84, w - 24, 84, 0.6), Shade(paper, 0.75));
    for (int goal = 0; goal < 4; ++goal) {
        const double mid = GoalMiddle(goal);
        GoalPicture(c, goal, 40, mid);
        c.Text(LetterFace(true, 15), kGoals[goal].words, 64, int(mid) - 20, kLetterInk);
        c.Text(LetterFace(false, 11), kGoals[goal].detail, 64, int(mid) + 1, kLetterInk);
        c.Fill(Circle(kStampX, mid, 14), Shade(paper, 0.9));
        c.Fill(Line(24, mid + kGoalRow / 2, w - 24, mid + kGoalRow / 2, 0.6), Shade(paper, 0.75));
    }
    Centred(c, LetterFace(false, 13), "Each job done brings", 0, w, 278, kLetterInk);
    Centred(c, LetterFace(false, 13), "a piece of the treasure map.", 0, w, 296, kLetterInk);
}

// A stamp over the letter, one per garden goal: a ring with a tick in it at the end of the goal's row.
void Stamp(Canvas& c, int goal)
{
    static const uint32_t colours[] = {0xC03030, 0x3060B0, 0x309050, 0xB07020};
    const P at = {kStampX, GoalMiddle(goal - 1)};
    const Rgba ink = FromRgb(colours[goal - 1], 0.85);
    c.Fill(Minus(Circle(at.x, at.y, 19), Circle(at.x, at.y, 15.5)), ink);
    c.Fill(Strokes({{at.x - 8, at.y + 1}, {at.x - 2, at.y + 7}, {at.x + 9, at.y - 7}}, 2.6), ink);
}

// The ending letter: the goals done, the treasure found, under a red cross.
void EndLetter(Canvas& c, const Rgba& paper)
{
    const double w = c.Width();
    LetterPaper(c, paper);
    c.Fill(Letter('X', w / 2 - 16, 22, 32, 32, 4.5), FromRgb(0xC02020));
    Centred(c, LetterFace(true, 20), "Well done,", 0, w, 66, kLetterInk);
    Centred(c, LetterFace(true, 20), "Tarvo & Mirlen!", 0, w, 92, kLetterInk);
    const char* lines[] = {"The sheep are in their pen,", "the go-kart runs again,", "the orchard grows",
                           "and the house has its roof.", "", "You found the treasure:", "the old cart is yours."};
    int y = 136;
    for (const char* line : lines) {
        Centred(c, LetterFace(false, 14), line, 0, w, y, kLetterInk);
        y += 20;
    }
    Centred(c, LetterFace(true, 16), "Thank you for playing!", 0, w, 286, kLetterInk);
}

// One quarter of the treasure map (0 top left, 1 top right, 2 bottom left, 3
// bottom right), drawn whole and cut to that quarter.
void TreasureMap(Canvas& c, int quarter, const Rgba& paper)
{
    const double w = c.Width(), h = c.Height();
    c.Fill(RoundRect(2, 2, w - 2, h - 2, 10), Shade(paper, 0.8));
    c.Fill(RoundRect(6, 6, w - 6, h - 6, 8), paper);
    // The garden's edge and a pond.
    c.Fill(Strokes(Arc(w * 0.5, h * 0.5, w * 0.4, h * 0.38, 0, 360, 40), 2.5), Shade(paper, 0.55));
    c.Fill(Ellipse(w * 0.3, h * 0.32, 22, 14), FromRgb(0x6A9AC0));
    // Trees as small circles.
    for (const P& t : {P{60, 150}, P{150, 60}, P{170, 150}, P{40, 90}}) c.Fill(Circle(t.x, t.y, 9), FromRgb(0x5D8446));
    // The dashed path from the gate to the cross.
    std::vector<P> path = {
        {w * 0.12, h * 0.85}, {w * 0.3, h * 0.7}, {w * 0.5, h * 0.62}, {w * 0.62, h * 0.45}, {w * 0.72, h * 0.3}};
    for (size_t i = 1; i < path.size(); ++i)
        for (int k = 0; k < 3; ++k) {
            const double t0 = k / 3.0, t1 = t0 + 0.18;
            const P a = path[i - 1], b = path[i];
            c.Fill(Line(a.x + (b.x - a.x) * t0, a.y + (b.y - a.y) * t0, a.x + (b.x - a.x) * t1, a.y + (b.y - a.y) * t1,
                        2.2),
                   Shade(paper, 0.4));
        }
    c.Fill(Letter('X', w * 0.72 - 10, h * 0.3 - 10, 20, 20, 3.5), FromRgb(0xC02020));
    // Torn edges along the cuts.
    const double mx = w / 2, my = h / 2;
    c.Keep(Shape{0, 0, w, h, [=](double x, double y) {
                     const bool right = x + 2 * std::sin(y * 0.5) >= mx, down = y + 2 * std::sin(x * 0.45) >= my;
                     return (right ? 1 : 0) + (down ? 2 : 0) == quarter;
                 }});
}

// A key of the keyboard with its letter (frame 0) or the pad's button (frame 1).
void ButtonPrompt(Canvas& c, int frame, char key, bool shoulder)
{
    const double w = c.Width(), h = c.Height();
    if (frame == 0) {
        c.Fill(RoundRect(8, 14, w - 8, h - 6, 16), FromRgb(0x6E7480));
        c.Fill(RoundRect(8, 6, w - 8, h - 20, 16), FromRgb(0xF2F2EE));
        c.Fill(RoundRect(20, 14, w - 20, h - 30, 10), FromRgb(0xFFFFFF));
        c.Fill(Letter(key, w * 0.33, h * 0.24, w * 0.34, h * 0.38, 6), kInk);
        return;
    }
    if (shoulder) {
        // A shoulder button seen from the front: a wide rounded tab with "RB".
        c.Fill(RoundRect(6, 34, w - 6, h - 30, 26), FromRgb(0x303438));
        c.Fill(RoundRect(12, 38, w - 12, h - 38, 22), FromRgb(0x50565E));
        std::vector<Shape> letters = Letter('R', w * 0.25, h * 0.36, w * 0.18, h * 0.28, 5);
        for (Shape& s : Letter('B', w * 0.55, h * 0.36, w * 0.18, h * 0.28, 5)) letters.push_back(s);
        c.Fill(letters, FromRgb(0xF2F2EE));
        return;
    }
    // The pad's round face button "A", green.
    c.Fill(Circle(w / 2, h / 2 + 4, w * 0.44), FromRgb(0x1E5E28));
    c.Fill(Circle(w / 2, h / 2, w * 0.44), FromRgb(0x3CB44A));
    c.Fill(Letter('A', w * 0.33, h * 0.28, w * 0.34, h * 0.4, 6), FromRgb(0xF2F2EE));
}

// The shapes the game gives (discs, rings, the pixel, blobs, shadows, the
// dome) and the logo's and beams' pictures, drawn exactly: a pixel is set
// when its centre lies inside.
void DrawExact(Canvas& c, const SpriteFacts& s, int frame)
{
    const double w = s.width, h = s.height;
    const Rgba tone = Shade(FromRgb(s.colour), 1.0 - 0.12 * frame);
    for (int py = 0; py < c.Height(); ++py)
        for (int px = 0; px < c.Width(); ++px) {
            const double x = px + 0.5, y = py + 0.5;
            auto in = [&](double cx, double cy, double rx, double ry) { return Ellipse(cx, cy, rx, ry).inside(x, y); };
            bool on = false;
            Rgba colour = tone;
            switch (s.shape) {
            case SpriteShape::Fill: on = true; break;
            case SpriteShape::Disc:
            case SpriteShape::Blob:
                on = in(w / 2, h / 2, w / 2, h / 2);
                break;
            case SpriteShape::HalfDisc:
                on = in(w / 2, h, w / 2, h);
                break;
            case SpriteShape::Ring:
                on = in(w / 2, h / 2, w / 2, h / 2) && !in(w / 2, h / 2, w / 2 - 4, h / 2 - 4);
                break;
            case SpriteShape::Cross: {
                const double band = std::max(2.0, w / 8);
                on = std::fabs(x / w - y / h) * w < band / 2 || std::fabs(x / w + y / h - 1) * w < band / 2;
                break;
            }
            case SpriteShape::Shadow:
                on = in(w / 2, h / 2, w / 2, h / 2);
                colour = {0, 0, 0, 128 / 255.0};
                break;
            case SpriteShape::Dome:
                on = in(w / 2, h, w / 2, 14);
                break;
            case SpriteShape::Figure:
                on = (in(w / 2, h * 0.32, w * 0.22, w * 0.22) && !in(w * 0.42, h * 0.30, w * 0.03, w * 0.03) &&
                      !in(w * 0.58, h * 0.30, w * 0.03, w * 0.03)) ||
                     in(w / 2, h * 0.72, w * 0.3, h * 0.25);
                break;
            case SpriteShape::Strokes:
                for (double cx : {0.4, 0.5, 0.6}) on = on || in(w * cx, h * 0.17, w * 0.025, h * 0.06);
                break;
            case SpriteShape::EndGrain:
                on = in(w / 2, h / 2, w / 2, h / 2);
                if (frame % 2 == 0) {
                    const bool ring = in(w / 2, h / 2, w * 0.32, h * 0.32) && !in(w / 2, h / 2, w * 0.22, h * 0.22);
                    colour = FromRgb(ring ? 0xE2975D : 0xFFB57C);
                } else {
                    colour = kWhite;
                }
                break;
            case SpriteShape::Ragged: {
                // The band is 6 to 10 wide; the blobs sit at fixed places left of it.
                on = x >= w - (8 + 2 * std::sin(y * 0.7));
                const double blobs[][3] = {{0.40, 0.20, 3}, {0.55, 0.55, 2.5}, {0.33, 0.78, 3}, {0.17, 0.42, 2}};
                for (const auto& b : blobs) on = on || in(w * b[0], h * b[1], b[2], b[2]);
                colour = kWhite;
                break;
            }
            case SpriteShape::RopeBand:
                on = true;
                colour = FromRgb((px + py) / 2 % 2 == 0 ? 0xFFB775 : 0xE09A5E);
                break;
            default:
                break;
            }
            if (on) c.Set(px, py, colour);
        }
}

void DrawShape(Canvas& c, const SpriteFacts& s, int frame)
{
    const double w = s.width, h = s.height;
    const Rgba own = FromRgb(s.colour);
    // Frames of one sprite that show one thing differ in shade, so that each can be told apart.
    const Rgba tone = Shade(own, 1.0 - 0.12 * frame);
    switch (s.shape) {
    case SpriteShape::Fill:
    case SpriteShape::Disc:
    case SpriteShape::HalfDisc:
    case SpriteShape::Ring:
    case SpriteShape::Cross:
    case SpriteShape::Blob:
    case SpriteShape::Shadow:
    case SpriteShape::Dome:
    case SpriteShape::Figure:
    case SpriteShape::Strokes:
    case SpriteShape::EndGrain:
    case SpriteShape::Ragged:
    case SpriteShape::RopeBand:
        DrawExact(c, s, frame);
        break;
    case SpriteShape::Arrow:
        // A thick arrow pointing down: a shaft over a wide head, its tip at the bottom edge.
        c.Fill(RoundRect(w * 0.36, 0, w * 0.64, h * 0.52, 3), kWhite);
        c.Fill(Polygon({{1, h * 0.4}, {w - 1, h * 0.4}, {w / 2, h - 0.5}}), kWhite);
        break;
    case SpriteShape::Envelope: {
        // An envelope standing upright: the paper, the flap's V, a red seal.
        c.Fill(RoundRect(0.5, 0.5, w - 0.5, h - 0.5, 3), Shade(own, 0.7));
        c.Fill(RoundRect(2, 2, w - 2, h - 2, 2), own);
        c.Fill(Strokes({{3, 4}, {w / 2, h * 0.45}, {w - 3, 4}}, 1.2), Shade(own, 0.6));
        c.Fill(Strokes({{3, h - 4}, {w * 0.4, h * 0.6}}, 0.9), Shade(own, 0.75));
        c.Fill(Strokes({{w - 3, h - 4}, {w * 0.6, h * 0.6}}, 0.9), Shade(own, 0.75));
        c.Fill(Circle(w / 2, h * 0.45, 4.5), FromRgb(0xC03030));
        break;
    }
    case SpriteShape::LetterPage:
        // The letter's page (frame 0); frames 1 to 4 are only the stamps.
        if (frame == 0)
            IntroLetter(c, own);
        else
            Stamp(c, frame);
        break;
    case SpriteShape::LetterSheet:
        EndLetter(c, own);
        break;
    case SpriteShape::Mailbox:
        if (frame == 0) {
            // The back plate: a box with an arched top on its post.
            c.Fill(Rect(w * 0.4, h * 0.5, w * 0.6, h), Shade(own, 0.6));
            c.Fill(Polygon({{1, h * 0.78},
                            {1, h * 0.35},
                            {w * 0.15, h * 0.12},
                            {w * 0.5, h * 0.04},
                            {w * 0.85, h * 0.12},
                            {w - 1, h * 0.35},
                            {w - 1, h * 0.78}}),
                   own);
            c.Fill(Rect(w * 0.25, h * 0.36, w * 0.75, h * 0.46), Shade(own, 0.35));
        } else {
            // The flap: a door with its slot and knob, in white to be tinted.
            c.Fill(RoundRect(1.5, 1.5, w - 1.5, h - 1.5, 3), kWhite);
            c.Fill(Rect(w * 0.2, h * 0.3, w * 0.8, h * 0.42), FromRgb(0x505050));
            c.Fill(Circle(w * 0.5, h * 0.7, 1.6), FromRgb(0x909090));
        }
        break;
    case SpriteShape::Exclamation:
        c.Fill(Circle(w / 2, h / 2, w * 0.47), Shade(FromRgb(0x805810), 1.0 - 0.12 * frame));
        c.Fill(Circle(w / 2, h / 2, w * 0.42), tone);
        c.Fill(Polygon({{w * 0.42, h * 0.18}, {w * 0.58, h * 0.18}, {w * 0.54, h * 0.62}, {w * 0.46, h * 0.62}}), kInk);
        c.Fill(Circle(w / 2, h * 0.76, w * 0.075), kInk);
        break;
    case SpriteShape::WateringCan: {
        // The can with its spout to the right and its handle over the top; while
        // it pours (frames 1 to 4) drops fall from the rose, a little lower each frame.
        const Rgba dark = Shade(own, 0.7);
        c.Fill(Line(w * 0.55, h * 0.52, w * 0.93, h * 0.2, 3), dark);
        c.Fill(Ellipse(w * 0.94, h * 0.18, 4, 5), dark);
        c.Fill(Strokes(Arc(w * 0.32, h * 0.36, w * 0.2, h * 0.3, 180, 0), 3), dark);
        c.Fill(RoundRect(w * 0.12, h * 0.34, w * 0.58, h - 2, 5), own);
        c.Fill(Rect(w * 0.12, h * 0.34, w * 0.58, h * 0.42), Shade(own, 1.25));
        if (frame >= 1 && frame <= 4)
            for (int k = 0; k < 3; ++k) {
                const double y = h * 0.3 + ((frame - 1) * 4 + k * 9) % 28;
                c.Fill(Ellipse(w * 0.95 + (k - 1) * 3, y, 1.3, 2.2), FromRgb(0x80B8F0));
            }
        break;
    }
    case SpriteShape::Hammer:
        // The head, lying flat: a steel block with its striking face and claw, the hole for the handle.
        c.Fill(RoundRect(w * 0.3, 1, w * 0.75, h - 1, 2), own);
        c.Fill(RoundRect(w * 0.7, 2.5, w - 1, h - 2.5, 2), Shade(own, 0.8));
        c.Fill(Polygon({{w * 0.32, 3}, {1, 0.5}, {w * 0.12, h / 2}, {1, h - 0.5}, {w * 0.32, h - 3}}), Shade(own, 0.9));
        c.Fill(Rect(w * 0.44, h * 0.35, w * 0.58, h * 0.65), Shade(own, 0.45));
        break;
    case SpriteShape::Saw: {
        // The blade from the handle end (left) to its tip, teeth along the lower edge, a wooden grip.
        c.Fill(Polygon({{w * 0.12, 3}, {w - 2, h * 0.45}, {w - 2, h - 5}, {w * 0.12, h - 5}}), own);
        std::vector<P> teeth;
        for (double x = w * 0.12; x < w - 4; x += 5) {
            teeth.push_back({x, h - 5.5});
            teeth.push_back({x + 2.5, h - 1});
        }
        teeth.push_back({w - 2, h - 5.5});
        teeth.push_back({w - 2, h - 6});
        teeth.push_back({w * 0.12, h - 6});
        c.Fill(Polygon(teeth), Shade(own, 0.85));
        c.Fill(Line(w * 0.14, h * 0.5, w - 8, h * 0.62, 0.7), Shade(own, 1.3));
        c.Fill(RoundRect(0, 2, w * 0.15, h - 3, 5), kWood);
        c.Fill(RoundRect(w * 0.035, h * 0.3, w * 0.1, h * 0.65, 2), Rgba{0, 0, 0, 0.7});
        break;
    }
    case SpriteShape::Shovel:
        // The spade beyond the handle's end: its socket at the origin, the blade rounding to the tip.
        c.Fill(RoundRect(0, h * 0.4, w * 0.3, h * 0.6, 2), Shade(own, 0.6));
        c.Fill(Polygon({{w * 0.26, h * 0.12},
                        {w * 0.7, h * 0.1},
                        {w * 0.92, h * 0.28},
                        {w - 0.5, h * 0.5},
                        {w * 0.92, h * 0.72},
                        {w * 0.7, h * 0.9},
                        {w * 0.26, h * 0.88}}),
               own);
        c.Fill(Line(w * 0.32, h * 0.5, w * 0.8, h * 0.5, 0.8), Shade(own, 0.75));
        break;
    case SpriteShape::Brush:
        // The brush beyond the handle's end: its wooden back at the origin, the bristles beyond.
        c.Fill(RoundRect(0, h * 0.42, w * 0.15, h * 0.58, 2), kWood);
        c.Fill(RoundRect(w * 0.1, h * 0.12, w * 0.45, h * 0.88, 3), own);
        for (double y = h * 0.16; y <= h * 0.84; y += 2.6) c.Fill(Line(w * 0.45, y, w - 1, y, 0.9), FromRgb(0xD8C49A));
        break;
    case SpriteShape::Mouth:
        if (frame == 0)
            c.Fill(Strokes(Arc(w / 2, h * 0.25, w * 0.32, h * 0.32, 200, 340), 2.2), own);
        else
            c.Fill(Ellipse(w / 2, h / 2, w * 0.17, h * 0.22), own);
        break;
    case SpriteShape::Leaf:
        // A pointed leaf (white, tinted by the game) with its midrib and a short stalk.
        c.Fill(Both(Circle(w / 2, h / 2 + h * 0.85, h * 1.2), Circle(w / 2, h / 2 - h * 0.85, h * 1.2)), kWhite);
        c.Fill(Line(2, h / 2, w - 4, h / 2, 0.6), Rgba{200, 200, 200, 1});
        c.Fill(Line(0, h / 2, 4, h / 2, 1), kWhite);
        break;
    case SpriteShape::KartBeam:
        // A painted steel tube: dark lower edge, light upper edge, bolts at the ends.
        c.Fill(RoundRect(0.5, 2, w - 0.5, h - 2, (h - 4) / 2), Shade(own, 0.6));
        c.Fill(RoundRect(0.5, 2, w - 0.5, h * 0.62, (h - 4) / 3), own);
        c.Fill(RoundRect(6, h * 0.22, w - 6, h * 0.36, 2), Shade(own, 1.35));
        for (double x : {14.0, w - 14}) c.Fill(Circle(x, h / 2, 4.5), FromRgb(0xB0B0B0));
        break;
    case SpriteShape::BarrelLid:
        // A barrel's lid (tinted): its rim, the staves' seams and the bung.
        c.Fill(Circle(w / 2, h / 2, w / 2), Rgba{200, 200, 200, 1});
        c.Fill(Circle(w / 2, h / 2, w / 2 - 2.5), kWhite);
        for (double x : {w * 0.3, w * 0.5, w * 0.7})
            c.Fill(Both(Line(x, 0, x, h, 0.5), Circle(w / 2, h / 2, w / 2 - 2.5)), Rgba{190, 190, 190, 1});
        c.Fill(Circle(w * 0.6, h * 0.35, 2), Rgba{150, 150, 150, 1});
        break;
    case SpriteShape::BarkStrip:
        // A light bark strip with dark marks, stretched along a trunk by the game.
        c.Fill(Shape{0, 0, w, h,
                     [=](double x, double y) { return std::fabs(y - h / 2) <= h * 0.42 + std::sin(x * 0.4) * 0.8; }},
               Shade(kWhite, 1.0 - 0.12 * frame));
        for (double x = 6; x < w; x += 17) c.Fill(RoundRect(x, h * 0.3, x + 7, h * 0.45, 1), FromRgb(0x404040));
        for (double x = 14; x < w; x += 23) c.Fill(RoundRect(x, h * 0.58, x + 5, h * 0.7, 1), FromRgb(0x505050));
        break;
    case SpriteShape::Bark: {
        // The bark of a log, stretched along it: brown with lengthwise furrows.
        c.Fill(Rect(0, 0, w, h), own);
        for (double y = 6; y < h; y += 11)
            c.Fill(Shape{0, y - 2, w, y + 2,
                         [=](double x, double yy) { return std::fabs(yy - (y + 1.5 * std::sin(x * 0.07 + y))) < 1.3; }},
                   Shade(own, 0.65));
        break;
    }
    case SpriteShape::LogEnd:
        // A log's cut face: growth rings around the pith, frames a little darker each.
        c.Fill(Circle(w / 2, h / 2, w / 2), Shade(FromRgb(0x8B5A2B), 1.0 - 0.08 * frame));
        c.Fill(Circle(w / 2, h / 2, w / 2 - 4), tone);
        for (double r : {0.18, 0.3, 0.42})
            c.Fill(Minus(Circle(w / 2, h / 2, w * r), Circle(w / 2, h / 2, w * r - 1.2)), Shade(own, 0.8));
        c.Fill(Circle(w / 2, h / 2, 2), Shade(own, 0.6));
        break;
    case SpriteShape::SignPlate:
        // The sign's board: a plank with two lines of painted letters.
        c.Fill(Rect(0, 0, w, h), FromRgb(0xC89A62));
        c.Fill(Rect(0, 0, w, 1), FromRgb(0x8A6238));
        c.Fill(Rect(0, h - 1, w, h), FromRgb(0x8A6238));
        c.Fill(Rect(2, 2.5, w - 3, 3.5), own);
        c.Fill(Rect(2, 5.5, w - 5, 6.5), own);
        break;
    case SpriteShape::Bush: {
        // A bush standing on its foot: overlapping round clumps (white, tinted),
        // a different arrangement in each frame.
        const double foot = s.originY;
        for (int k = 0; k < 7; ++k) {
            const double a = (k * 53 + frame * 31) % 360 * M_PI / 180;
            const double cx = w / 2 + std::cos(a) * w * 0.26 * ((k % 3) + 1) / 3;
            const double r = h * (0.22 + 0.05 * ((k + frame) % 3));
            const double cy = std::min(foot - r * 0.8, h * 0.25 + (foot - h * 0.25) * ((k * 3 + frame) % 5) / 5.0);
            c.Fill(Circle(cx, cy, r), Shade(kWhite, 0.82 + 0.03 * ((k + frame) % 4)));
        }
        c.Fill(Ellipse(w / 2, foot - h * 0.2, w * 0.45, h * 0.2), kWhite);
        break;
    }
    case SpriteShape::Boulder:
        // A rock: a rounded polygon with a lit top face, a shaded side and cracks.
        c.Fill(Polygon({{4, h * 0.9},
                        {w * 0.08, h * 0.45},
                        {w * 0.3, h * 0.12},
                        {w * 0.6, h * 0.05},
                        {w * 0.85, h * 0.2},
                        {w - 4, h * 0.55},
                        {w * 0.92, h * 0.95},
                        {w * 0.5, h - 2}}),
               Shade(own, 0.75));
        c.Fill(Polygon({{w * 0.1, h * 0.5},
                        {w * 0.3, h * 0.15},
                        {w * 0.6, h * 0.08},
                        {w * 0.82, h * 0.22},
                        {w * 0.7, h * 0.5},
                        {w * 0.35, h * 0.6}}),
               own);
        c.Fill(Polygon({{w * 0.3, h * 0.18}, {w * 0.55, h * 0.11}, {w * 0.62, h * 0.25}, {w * 0.36, h * 0.32}}),
               Shade(own, 1.2));
        c.Fill(Strokes({{w * 0.45, h * 0.58}, {w * 0.5, h * 0.72}, {w * 0.46, h * 0.88}}, 1.2), Shade(own, 0.5));
        c.Fill(Strokes({{w * 0.72, h * 0.55}, {w * 0.8, h * 0.7}}, 1), Shade(own, 0.5));
        break;
    case SpriteShape::Foundation:
        // A concrete slab laid in square tiles.
        c.Fill(Rect(0, 0, w, h), own);
        for (double x = 0; x <= w; x += w / 6) c.Fill(Rect(x - 1, 0, x + 1, h), Shade(own, 0.75));
        for (double y = 0; y <= h; y += h / 6) c.Fill(Rect(0, y - 1, w, y + 1), Shade(own, 0.75));
        break;
    case SpriteShape::Flower: {
        // Three kinds of flower head seen from above: five round petals, eight
        // narrow ones, and a bell of three; a yellow heart.
        const int petals[] = {5, 8, 3};
        const uint32_t colours[] = {0xE04080, 0xF4F0F8, 0x8060D0};
        const int n = petals[frame % 3];
        const Rgba petal = FromRgb(colours[frame % 3]);
        const double cx = s.originX + 1, cy = s.originY + 1;
        for (int k = 0; k < n; ++k) {
            const double a = 2 * M_PI * k / n;
            const double len = n == 8 ? w * 0.3 : w * 0.24;
            const double r = n == 8 ? w * 0.08 : w * 0.17;
            c.Fill(Ellipse(cx + std::cos(a) * len, cy + std::sin(a) * len, r, r), Shade(petal, 0.8));
            c.Fill(Ellipse(cx + std::cos(a) * len, cy + std::sin(a) * len, r * 0.8, r * 0.8), petal);
        }
        c.Fill(Circle(cx, cy, w * 0.12), FromRgb(0xF2C020));
        break;
    }
    case SpriteShape::IronFence:
        // A panel of an iron fence as the game maps it: the image's width runs down
        // an upright from the upper to the lower rail, its height along the fence;
        // so the rails are the left and right edges and the bars run across.
        c.Fill(Rect(0, 0, 6, h), own);
        c.Fill(Rect(w - 6, 0, w, h), own);
        for (double y = 5; y < h; y += 12) c.Fill(RoundRect(0, y - 2, w, y + 2, 2), own);
        for (double y = 11; y < h; y += 24) c.Fill(Minus(Circle(w * 0.5, y, 5), Circle(w * 0.5, y, 3)), own);
        break;
    case SpriteShape::MushroomCap: {
        // The cap (tinted): a dome a shade darker than its white spots, a rim below.
        c.Fill(Ellipse(w / 2, h, w / 2, h), Rgba{215, 215, 215, 1});
        const double spots[][3] = {{0.3, 0.55, 9}, {0.55, 0.3, 11}, {0.72, 0.62, 8}, {0.45, 0.72, 6}, {0.18, 0.82, 5}};
        for (const auto& p : spots) c.Fill(Both(Circle(w * p[0], h * p[1], p[2]), Ellipse(w / 2, h, w / 2, h)), kWhite);
        c.Fill(Both(Rect(0, h - 6, w, h), Ellipse(w / 2, h, w / 2, h)), Rgba{175, 175, 175, 1});
        break;
    }
    case SpriteShape::Seed:
        // A seed lying on its side: a pointed oval with a stripe.
        c.Fill(Both(Circle(w / 2, h / 2 + w * 0.9, w * 1.1), Circle(w / 2, h / 2 - w * 0.9, w * 1.1)), own);
        c.Fill(Line(w * 0.2, h / 2, w * 0.8, h / 2, 0.9), Shade(own, 0.55));
        break;
    case SpriteShape::ToyCar:
        // A toy car from above, its front at the top: wheels, body, windscreen, rear window.
        for (double x : {3.0, w - 3})
            for (double y : {h * 0.22, h * 0.76}) c.Fill(RoundRect(x - 3, y - 7, x + 3, y + 7, 2), FromRgb(0x202020));
        c.Fill(RoundRect(5, 2, w - 5, h - 2, 10), own);
        c.Fill(RoundRect(9, h * 0.3, w - 9, h * 0.42, 3), FromRgb(0x9CD0F0));
        c.Fill(RoundRect(10, h * 0.7, w - 10, h * 0.78, 3), FromRgb(0x9CD0F0));
        c.Fill(RoundRect(9, h * 0.44, w - 9, h * 0.68, 3), Shade(own, 1.15));
        c.Fill(Circle(11, 5, 2.5), FromRgb(0xFFF0A0));
        c.Fill(Circle(w - 11, 5, 2.5), FromRgb(0xFFF0A0));
        break;
    case SpriteShape::MapQuarter:
        TreasureMap(c, frame, own);
        break;
    case SpriteShape::MapPiece:
        // A torn scrap of map lying in the world: parchment, a path and a red cross.
        c.Fill(Polygon({{3, 5},
                        {w * 0.5, 2},
                        {w - 3, 6},
                        {w - 5, h * 0.55},
                        {w - 2, h - 4},
                        {w * 0.45, h - 2},
                        {2, h - 5},
                        {5, h * 0.5}}),
               own);
        c.Fill(Strokes({{6, h - 8}, {w * 0.35, h * 0.6}, {w * 0.55, h * 0.55}}, 1), Shade(own, 0.45));
        c.Fill(Letter('X', w * 0.58, h * 0.2, 9, 9, 1.6), FromRgb(0xC02020));
        break;
    case SpriteShape::Wheel:
        // A tyre with its tread, the rim and the hub with spokes; frame 1 the tyre seen from its side.
        if (frame == 0) {
            c.Fill(Circle(w / 2, h / 2, w / 2), own);
            for (int k = 0; k < 24; ++k) {
                const double a = 2 * M_PI * k / 24;
                c.Fill(Line(w / 2 + std::cos(a) * w * 0.42, h / 2 + std::sin(a) * h * 0.42,
                            w / 2 + std::cos(a) * w * 0.49, h / 2 + std::sin(a) * h * 0.49, 2),
                       Shade(own, 0.6));
            }
            c.Fill(Circle(w / 2, h / 2, w * 0.27), FromRgb(0xC8C8C8));
            c.Fill(Circle(w / 2, h / 2, w * 0.21), FromRgb(0x8C8C8C));
            for (int k = 0; k < 5; ++k) {
                const double a = 2 * M_PI * k / 5;
                c.Fill(Line(w / 2, h / 2, w / 2 + std::cos(a) * w * 0.21, h / 2 + std::sin(a) * h * 0.21, 3),
                       FromRgb(0xC8C8C8));
            }
            c.Fill(Circle(w / 2, h / 2, w * 0.07), FromRgb(0x606060));
        } else {
            c.Fill(Minus(Circle(w / 2, h / 2, w / 2), Circle(w / 2, h / 2, w * 0.3)), Shade(own, 0.9));
            for (int k = 0; k < 24; ++k) {
                const double a = 2 * M_PI * k / 24;
                c.Fill(Line(w / 2 + std::cos(a) * w * 0.36, h / 2 + std::sin(a) * h * 0.36,
                            w / 2 + std::cos(a) * w * 0.49, h / 2 + std::sin(a) * h * 0.49, 1.5),
                       Shade(own, 0.55));
            }
        }
        break;
    case SpriteShape::HalfWheel:
        c.Fill(Minus(Ellipse(w / 2, h, w / 2, h), Ellipse(w / 2, h, w * 0.3, h * 0.6)), Shade(own, 1.0 - 0.12 * frame));
        for (int k = 0; k <= 12; ++k) {
            const double a = M_PI * k / 12;
            c.Fill(Line(w / 2 + std::cos(a) * w * 0.36, h - std::sin(a) * h * 0.72, w / 2 + std::cos(a) * w * 0.49,
                        h - std::sin(a) * h * 0.98, 1.8),
                   Shade(own, 0.55));
        }
        break;
    case SpriteShape::KeyX:
        ButtonPrompt(c, frame, 'X', true);
        break;
    case SpriteShape::KeyZ:
        ButtonPrompt(c, frame, 'Z', false);
        break;
    case SpriteShape::Sand: {
        // An uneven patch of sand from overlapping ovals, with a few darker grains.
        const double ovals[][4] = {
            {0.5, 0.5, 0.48, 0.36}, {0.3, 0.4, 0.28, 0.3}, {0.7, 0.6, 0.28, 0.32}, {0.45, 0.7, 0.3, 0.26}};
        for (const auto& o : ovals) c.Fill(Ellipse(w * o[0], h * o[1], w * o[2], h * o[3]), own);
        for (int k = 0; k < 14; ++k)
            c.Fill(Circle(w * (0.2 + 0.6 * ((k * 37) % 100) / 100.0), h * (0.3 + 0.4 * ((k * 61) % 100) / 100.0), 1.5),
                   Shade(own, 0.85));
        break;
    }
    case SpriteShape::Hole:
        // A dug hole: a dark pit inside a ring of loose earth.
        c.Fill(Ellipse(w / 2, h / 2, w / 2, h * 0.4), FromRgb(0x7A5A3A));
        c.Fill(Ellipse(w / 2, h / 2 + 2, w * 0.36, h * 0.26), FromRgb(0x2A1C12));
        break;
    }
}

} // namespace

vlpack::Image Art_DrawFrame(const SpriteFacts& sprite, int frame)
{
    Canvas canvas(sprite.width, sprite.height);
    DrawShape(canvas, sprite, frame);
    return canvas.Image();
}

void Art_AddSprites(vlpack::GameDescription& game, const std::vector<SpriteFacts>& sprites)
{
    std::vector<vlpack::Image> images;
    for (const SpriteFacts& sprite : sprites)
        for (int frame = 0; sprite.index >= 0 && frame < sprite.frames; ++frame)
            images.push_back(Art_DrawFrame(sprite, frame));
    std::vector<int32_t> entries = vlpack::PlaceOnPages(game, images);
    size_t next = 0;
    for (const SpriteFacts& facts : sprites) {
        vlpack::Sprite sprite;
        sprite.present = facts.index >= 0;
        if (sprite.present) {
            sprite.name = facts.name;
            sprite.width = facts.width;
            sprite.height = facts.height;
            sprite.originX = facts.originX;
            sprite.originY = facts.originY;
            sprite.boxMode = 1; // the full image
            sprite.boxRight = facts.width - 1;
            sprite.boxBottom = facts.height - 1;
            for (int frame = 0; frame < facts.frames; ++frame) sprite.frames.push_back(entries.at(next++));
        }
        game.sprites.push_back(sprite);
    }
}
