#pragma once
// What the game's drawing scripts share: the caller's camera, the forward
// projection performed in place, the draw colour and alpha as the built-ins
// give them, the disc sprites, the view test, and the world object's shadow
// stores.
#include <optional>
#include <vector>

#include "game/Game_Runtime.h"

struct FrameOutline;

// The camera instance of self (its `camera`), as an instance id.
GValue GameDraw_CameraOf(CInstance* self);
// The camera's values that the forward projection reads (its x and y, z, the
// rotation m00 to m11, zoom, yscale, zscale and the view's width and height),
// read once for all the points of one drawing: drawing a shape changes none.
struct GameCameraView {
    GValue cx, cy, cz, m00, m01, m10, m11, zoom, yscale, zscale, width, height;
    bool numbers; // all twelve are numbers
};
GameCameraView GameDraw_CameraView(const GameTarget& c);
// The view of self's camera for one drawing script. The camera sets these
// values in its Create and Step events only, never while the room is drawn, so
// within one room draw the view of a camera is read once (the first camera
// asked for in the draw; another one is read at each use); outside a room
// draw at each use.
class GameDrawView {
public:
    explicit GameDrawView(CInstance* self);
    GameDrawView(const GameDrawView&) = delete;
    GameDrawView& operator=(const GameDrawView&) = delete;
    const GameCameraView& operator*() const { return *m_view; }
    const GameCameraView* operator->() const { return m_view; }

private:
    std::optional<GameCameraView> m_own;
    const GameCameraView* m_view;
};
// The forward projection through the camera's values, in place on x and y,
// with the order and grouping of world_pos_to_screen_pos; through camera c, its
// values read once, before the first step (no step changes them).
void GameDraw_Project(const GameCameraView& view, GValue& x, GValue& y, const GValue& z);
// The same projection on plain numbers, for a view whose values are all
// numbers (view.numbers): the operations of the value form in the same order,
// which is what the value operators do with numbers.
struct GameScreenPoint {
    double x, y;
};
inline GameScreenPoint GameDraw_ProjectNumbers(const GameCameraView& v, double x, double y, double z)
{
    double px = x - v.cx.value.val;
    double py = y - v.cy.value.val;
    const double xx = px;
    px = xx * v.m00.value.val + py * v.m10.value.val;
    py = xx * v.m01.value.val + py * v.m11.value.val;
    px = px * v.zoom.value.val;
    py = py * (v.zoom.value.val * v.yscale.value.val);
    px = px + v.width.value.val / 2.0;
    py = py + v.height.value.val / 2.0;
    py = py - ((z - v.cz.value.val) * v.zoom.value.val) * v.zscale.value.val;
    return {px, py};
}
void GameDraw_Project(const GameTarget& c, GValue& x, GValue& y, const GValue& z);
inline void GameDraw_Project(const GameDrawView& view, GValue& x, GValue& y, const GValue& z)
{
    GameDraw_Project(*view, x, y, z);
}

// The direct-call max and min of up to four values: a copy of the first
// largest (smallest) one.
GValue GameDraw_Max(std::initializer_list<GValue> values);
GValue GameDraw_Min(std::initializer_list<GValue> values);

// The current draw colour (draw_get_colour, truncated to an integer) and
// alpha (draw_get_alpha).
int GameDraw_Colour();
float GameDraw_Alpha();
// The outline a sprite's frame is drawn through at these scales: 8 or 12 sides
// round the frame's texels that are not clear (made from them when first asked
// for and kept with the frame), whichever saves more shaded pixels; none (null)
// for a frame drawn too small to gain, one whose clear part is too small, an
// all clear one or one without a texture-page entry. The frame wraps as the
// draw wraps it (the caller resolves the instance's image, Direct_SpriteFrame).
const FrameOutline* GameDraw_Outline(int sprite, int frame, double xscale, double yscale);
// The typed sprite draw with its position, scales and angle in single precision,
// through the sprite's outline (GameDraw_Outline); while a layer's coverage is
// recorded, it covers the frame's bounding box.
void GameDraw_Sprite(CInstance* self, const GValue& sprite, const GValue& frame, const GValue& x, const GValue& y,
                     const GValue& xscale, const GValue& yscale, const GValue& angle, int colour, float alpha);
// The same draw for a script that worked on plain numbers: the sprite and
// frame as the values' integers, the rest as the values' singles.
void GameDraw_SpriteAt(CInstance* self, int sprite, int frame, float x, float y, float xscale, float yscale,
                       float angle, int colour, float alpha);

// The line script for two ends (x, y, z each) and a width that are numbers,
// without its argument values: the same shadow line (when shadow is set), view
// test, stroke and call-stack frame.
void GameDraw_Line(CInstance* self, CInstance* other, const double (&ends)[6], double width, bool shadow);

// The smallest disc sprite whose disc (base radius 8 to 256) is at least as
// large as size, each bound tested with the epsilon; above 128 the largest.
struct DiscSprite {
    int sprite;
    double base;
};
DiscSprite GameDraw_Disc(const GValue& size);

// View 0's width and height (view_wview[0] and view_hview[0]) read through
// self: while the room is drawn once a room draw (the game sets them in Step
// events only), otherwise at every call.
struct GameViewSize {
    GValue width, height;
};
GameViewSize GameDraw_ViewSize(CInstance* self);

// A shape reaching from (left, top) to (right, bottom) on the screen lies
// wholly outside view 0 (right or bottom below 0, left or top beyond the view's
// size, each with the epsilon); the view's size as GameDraw_ViewSize gives it.
bool GameDraw_OffView(CInstance* self, const GValue& left, const GValue& top, const GValue& right,
                      const GValue& bottom);
// The same test of four numbers.
bool GameDraw_OffView(CInstance* self, double left, double top, double right, double bottom);

// A shadow argument asks for a ball: its number truncated toward zero is at
// least 1, or it is the text "bezier" (which tags the ball).
bool GameDraw_AsksForShadowBall(const GValue& shadow);
bool GameDraw_IsBezier(const GValue& shadow);
// Registers a ball (x, y, z, r as given) or a line (two ends and a width) with
// every active world instance, at the index the first one's count names,
// then counts it.
void GameDraw_AddShadowBall(const GValue& x, const GValue& y, const GValue& z, const GValue& r, bool bezier);
void GameDraw_AddShadowLine(const GValue& x1, const GValue& y1, const GValue& z1, const GValue& x2, const GValue& y2,
                            const GValue& z2, const GValue& width);

// The coverage of a layer: between GameDraw_CoverBegin and GameDraw_CoverEnd,
// every shape the drawing scripts draw (the typed sprite draw and quad's strip)
// marks the 32-pixel tiles of the layer that its bounding box, a pixel wider on
// each side, meets. The layer is then blended over the covered tiles alone:
// its other pixels stay as cleared, transparent, and blending them changes
// nothing. A bound that is not a number covers the whole layer.
constexpr int kGameCoverTile = 32;
void GameDraw_CoverBegin(int width, int height);
void GameDraw_Cover(double left, double top, double right, double bottom);
void GameDraw_CoverEnd();
// The covered tiles as runs along their rows: left, top, width, height in
// pixels, cut to the layer.
struct GameCoverRun {
    int left, top, width, height;
};
std::vector<GameCoverRun> GameDraw_CoveredRuns();
