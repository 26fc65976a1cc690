// The drawing actions on the recording device over a game's container: the
// health bar's colour codes, the life images side by side (and bounded), the
// relative corners, the gradients, the current frame of draw_sprite, and the
// reports for missing sprites and backgrounds.
#include <algorithm>
#include <set>

#include "DrawBuiltinsFixture.h"
#include "Files/Event/Event_Class.h"
#include "Files/Function/Function_Action.h"
#include "Files/Function/Function_Interaction.h"
#include "Files/Graphics/Graphics_BuiltinTexture.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Option/Option_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "TexturePages.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"

namespace {

using harness::Num;
using harness::Str;

constexpr int kLife = 0, kThreeFrames = 1;

class ActionDrawTest : public DrawBuiltinsTest {
protected:
    void SetUp() override
    {
        DrawBuiltinsTest::SetUp();
        ASSERT_TRUE(GR_BuiltinTexture_Register(g_BuiltinTextureTable, g_BuiltinTextureTableSize));
        vlpack::GameDescription game;
        vlpack::Image page;
        page.width = 128, page.height = 64;
        page.rgba.assign(size_t(128) * 64 * 4, 255);
        game.textures = {{0, 0, vlpack::EncodePng(page)}};
        game.texturePages = {Entry(0, 0, 16, 8), Entry(0, 16, 16, 16), Entry(16, 16, 16, 16), Entry(32, 16, 16, 16)};
        game.sprites = {SpriteOf("spr_life", 16, 8, {0}), SpriteOf("spr_three", 16, 16, {1, 2, 3})};
        game.objects = {MakeObject("obj", {})};
        game.rooms = {MakeRoom("room0", {Placed(0, 100001, 50, 40)})};
        builtins.reset();
        ASSERT_TRUE(game_.Load(game)) << game_.Error();
        game_.Start();
        builtins = std::make_unique<BuiltinHarness>(
            std::initializer_list<BuiltinHarness::RegisterGroup>{Function_Graphics_Init, InitInteractionFunctions, InitActionFunctions});
        self = game_.FirstInstanceOf(0);
        ASSERT_NE(self, nullptr);
        g_ArgumentRelative = false;
        ClearCalls();
    }
    void TearDown() override
    {
        g_ArgumentRelative = false;
        g_GameOptions.showCursor = true;
        GR_Window_SetFullScreen(false);
        builtins.reset();
        game_.End();
        Draw_FreeDefaultFont();
        DrawBuiltinsTest::TearDown();
    }
    // Every vertex the call drew.
    std::vector<VertexTex> VerticesOf(const std::string& name, const std::vector<double>& numbers, bool relative = false)
    {
        ClearCalls();
        g_ArgumentRelative = relative;
        BuiltinCall call = Call(name, Numbers(numbers), self);
        g_ArgumentRelative = false;
        EXPECT_TRUE(call.Quiet()) << name;
        std::vector<VertexTex> all;
        // Untextured shapes come as {x, y, z, colour}: read as textured with no coordinates.
        for (const RecordedDraw& draw : Flushed()) {
            if (draw.stride == sizeof(Vertex2D)) {
                for (const Vertex2D& p : draw.Vertices<Vertex2D>())
                    all.push_back(VertexTex{p.x, p.y, p.z, p.colour, 0, 0});
                continue;
            }
            EXPECT_EQ(draw.stride, sizeof(VertexTex)) << name;
            const std::vector<VertexTex> v = draw.Vertices<VertexTex>();
            all.insert(all.end(), v.begin(), v.end());
        }
        return all;
    }
    static std::set<uint32_t> Colours(const std::vector<VertexTex>& vertices)
    {
        std::set<uint32_t> colours;
        for (const VertexTex& v : vertices)
            colours.insert(v.colour);
        return colours;
    }

    GameHarness game_;
    CInstance* self = nullptr;
};

// The corners of the box around the vertices: x1, y1, x2, y2.
std::vector<float> Box(const std::vector<VertexTex>& v)
{
    float x1 = 1e9f, y1 = 1e9f, x2 = -1e9f, y2 = -1e9f;
    for (const VertexTex& p : v)
        x1 = std::min(x1, p.x), y1 = std::min(y1, p.y), x2 = std::max(x2, p.x), y2 = std::max(y2, p.y);
    return {x1, y1, x2, y2};
}

// Device colours are 0xAARRGGBB.
constexpr uint32_t kBlack = 0xFF000000, kWhite = 0xFFFFFFFF, kYellow = 0xFFFFFF00, kRed = 0xFFFF0000,
                   kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

TEST_F(ActionDrawTest, HealthBarColoursComeFromTheirCodes)
{
    const struct Case {
        double back, bar, health;
        std::set<uint32_t> colours;
    } cases[] = {
        {0, 0, 50, {kYellow, kBlack}},        // no back; red through yellow to green at its middle
        {0, 1, 100, {kWhite, kBlack}},        // black through grey to white at its end
        {0, 0, 100, {kGreen, kBlack}},
        {4, 0, 0, {kWhite, kBlack}},          // a white back and its border; an empty bar
        {14, 12, 30, {kBlue, kRed, kBlack}},  // back 14 is 0xFF0000 (0xBBGGRR: blue), bar 12 red
        {99, 99, 30, {kBlack}},               // unknown codes are black
    };
    for (const Case& c : cases) {
        g_BuiltinGlobals.health = c.health;
        EXPECT_EQ(Colours(VerticesOf("action_draw_health", {0, 0, 40, 8, c.back, c.bar})), c.colours)
            << c.back << " " << c.bar << " " << c.health;
    }
    g_BuiltinGlobals.health = 100;
}

TEST_F(ActionDrawTest, LifeImagesStandSideBySideAndAreBounded)
{
    const auto lefts = [&](const std::vector<VertexTex>& vertices) {
        std::set<float> xs;
        for (const VertexTex& v : vertices)
            xs.insert(v.x);
        return xs;
    };
    g_BuiltinGlobals.lives = 3;
    // Quads of 16 pixels: their corners at x, x + 16, x + 32 and x + 48.
    EXPECT_EQ(lefts(VerticesOf("action_draw_life_images", {10, 20, kLife})), (std::set<float>{10, 26, 42, 58}));
    EXPECT_EQ(lefts(VerticesOf("action_draw_life_images", {10, 0, kLife}, true)), (std::set<float>{60, 76, 92, 108}))
        << "relative to self at (50, 40)";
    EXPECT_TRUE(VerticesOf("action_draw_life_images", {10, 20, 99}).empty()) << "no sprite: nothing, no report";
    g_BuiltinGlobals.lives = 0x7FFFFFFF;
    EXPECT_LE(VerticesOf("action_draw_life_images", {0, 0, kLife}).size(), size_t(1000) * 6);
    g_BuiltinGlobals.lives = -1;
}

TEST_F(ActionDrawTest, RelativeCornersAndGradients)
{
    const std::vector<float> absolute = Box(VerticesOf("action_draw_rectangle", {0, 0, 10, 5, 0}));
    const std::vector<float> shifted = Box(VerticesOf("action_draw_rectangle", {0, 0, 10, 5, 0}, true));
    ASSERT_EQ(absolute.size(), 4u);
    EXPECT_EQ(shifted, (std::vector<float>{absolute[0] + 50, absolute[1] + 40, absolute[2] + 50, absolute[3] + 40}));
    EXPECT_EQ(Box(VerticesOf("action_draw_line", {0, 0, 10, 0}, true))[0], Box(VerticesOf("action_draw_line", {50, 40, 60, 40}))[0]);

    // Left red and right green; top red and bottom green.
    for (const bool vertical : {false, true}) {
        const std::vector<VertexTex> v =
            VerticesOf(vertical ? "action_draw_gradient_vert" : "action_draw_gradient_hor", {0, 0, 20, 20, 0x0000FF, 0x00FF00});
        ASSERT_FALSE(v.empty());
        for (const VertexTex& p : v) {
            const float along = vertical ? p.y : p.x;
            EXPECT_EQ(p.colour, along < 10 ? kRed : kGreen) << vertical << " at " << p.x << "," << p.y;
        }
    }
    EXPECT_EQ(Colours(VerticesOf("action_draw_ellipse_gradient", {0, 0, 20, 10, 0x0000FF, 0x00FF00})), (std::set<uint32_t>{kRed, kGreen}));

    Call("action_color", {Num(0x00FF00)});
    EXPECT_EQ(Draw_GetColour() & 0xFFFFFFu, 0x00FF00u);
    Call("action_colour", {Num(0x0000FF)});
    EXPECT_EQ(Draw_GetColour() & 0xFFFFFFu, 0x0000FFu);
}

TEST_F(ActionDrawTest, SpritesAndBackgroundsThatAreMissingAreReported)
{
    // Subimage -1 draws self's current frame: the same texture coordinates as that frame.
    self->imageIndex = 2;
    const std::vector<VertexTex> current = VerticesOf("action_draw_sprite", {kThreeFrames, 0, 0, -1});
    const std::vector<VertexTex> second = VerticesOf("action_draw_sprite", {kThreeFrames, 0, 0, 2});
    ASSERT_FALSE(current.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(current[0].u, second[0].u);
    EXPECT_NE(current[0].u, VerticesOf("action_draw_sprite", {kThreeFrames, 0, 0, 0})[0].u);

    EXPECT_EQ(Call("action_draw_sprite", Numbers({7, 0, 0, 0}), self).reports,
              std::vector<std::string>{"Trying to draw a non-existing sprite."});
    EXPECT_EQ(Call("action_draw_background", Numbers({7, 0, 0, 1}), self).reports,
              std::vector<std::string>{"Trying to draw a non-existing background."});
}

// In the 640 x 480 room the table fills the box (220, 140) to (420, 340),
// whatever the arguments: names from its left side, scores ending at its right
// side, the first place at its top and the tenth a row of 20 above its bottom
// (glyph quads sit half a pixel off and stand up to a line's height below).
TEST_F(ActionDrawTest, HighscoreTableInTheMiddleOfTheRoom)
{
    for (const double any : {0.0, 1000.0}) {
        const std::vector<float> box = Box(VerticesOf("action_highscore_show", std::vector<double>(11, any)));
        ASSERT_EQ(box.size(), 4u);
        EXPECT_GE(box[0], 219.5f) << any;
        EXPECT_NEAR(box[1], 140, 1) << any;
        EXPECT_NEAR(box[2], 420, 1) << any;
        EXPECT_GT(box[3], 320) << any;
        EXPECT_LT(box[3], 350) << any;
    }
}

// The cursor sprite is kept and the system cursor hidden or shown; full screen
// is 1 windowed, 2 full, anything else a switch.
TEST_F(ActionDrawTest, CursorAndFullScreen)
{
    EXPECT_TRUE(Call("action_set_cursor", Numbers({kLife, 0}), self).Quiet());
    EXPECT_EQ(g_BuiltinGlobals.cursorSprite, kLife);
    EXPECT_FALSE(g_GameOptions.showCursor);
    EXPECT_EQ(GR_Window_GetCursor(), -1);
    EXPECT_TRUE(Call("action_set_cursor", Numbers({kThreeFrames, 1}), self).Quiet());
    EXPECT_EQ(g_BuiltinGlobals.cursorSprite, kThreeFrames);
    EXPECT_TRUE(g_GameOptions.showCursor);
    EXPECT_EQ(GR_Window_GetCursor(), 0);
    g_BuiltinGlobals.cursorSprite = -1;

    const struct {
        double action;
        bool fullScreen;
    } steps[] = {{1, false}, {0, true}, {0, false}, {2, true}, {2, true}, {7, false}, {1, false}};
    for (const auto& step : steps) {
        EXPECT_TRUE(Call("action_fullscreen", Numbers({step.action}), self).Quiet());
        EXPECT_EQ(GR_Window_GetFullScreen(), step.fullScreen) << step.action;
    }
}

} // namespace
