// The drawing actions on the recording device over a game's container: the
// health bar's colour codes, the life images side by side (and bounded), the
// relative corners, the gradients, the current frame of draw_sprite, the text,
// score and life texts, fonts and tiled backgrounds, and the reports for
// missing sprites and backgrounds; and the actions that reach the player, the
// desktop and the screen: messages, video, web pages, snapshots, effects and
// the CD.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <filesystem>
#include <set>
#include <tuple>

#include "DrawBuiltinsFixture.h"
#include "Files/Event/Event_Class.h"
#include "Files/Function/Function_Action.h"
#include "Files/Function/Function_Interaction.h"
#include "Files/Graphics/Graphics_BuiltinTexture.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/LoadSave.h"
#include "Files/Option/Option_Main.h"
#include "Files/Particle/Particle_Effect.h"
#include "Files/Particle/Particle_System.h"
#include "Files/Run/GameData.h"
#include "Files/Run/Run_ScreenSave.h"
#include "Files/Sound/Sound_Functions.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Host/Dialog/HostDialog.h"
#include "Host/MessageBox/HostMessageBox.h"
#include "Host/Process/HostProcess.h"
#include "Platform/MemoryManager.h"
#include "TexturePages.h"
#include "support/GameBuilders.h"
#include "support/DialogForms.h"
#include "support/GameHarness.h"
#include "support/TestPaths.h"

namespace {

using harness::Num;
using harness::Str;

// Positions in the game.sprites list that SetUp builds, passed to the actions as sprite numbers;
// reordering that list means changing these too.
constexpr int kLife = 0, kThreeFrames = 1;

// Runs each action against a small game built in memory. SetUp loads and starts the game and keeps
// its one instance as self; Drawn calls an action and gathers the vertices that the recording
// device received, which Box and Colours then reduce to something a test can compare.
class ActionDrawTest : public DrawBuiltinsTest {
protected:
    void SetUp() override
    {
        DrawBuiltinsTest::SetUp();
        ASSERT_TRUE(GR_BuiltinTexture_Register(g_BuiltinTextureTable, g_BuiltinTextureTableSize));
        vlpack::GameDescription game;
        vlpack::Image page;
        page.width = 128, page.height = 64;
        // Four bytes a pixel, each 255, so the page is opaque white. The tests look at vertices
        // and not at pixels, so the picture itself plays no part.
        page.rgba.assign(size_t(128) * 64 * 4, 255);
        game.textures = {{0, 0, vlpack::EncodePng(page)}};
        // Entry 0 is a 16 x 8 picture and entries 1 to 3 are 16 x 16 pictures in one row of the
        // page. Sharing a row means the frames of spr_three differ in u and not in v, which the
        // current-frame test relies on.
        game.texturePages = {Entry(0, 0, 16, 8), Entry(0, 16, 16, 16), Entry(16, 16, 16, 16), Entry(32, 16, 16, 16)};
        game.sprites = {SpriteOf("spr_life", 16, 8, {0}), SpriteOf("spr_three", 16, 16, {1, 2, 3})};
        vlpack::Background tile;
        // The background reuses the entry of spr_life, so one tile measures 16 x 8; the expected
        // boxes and the tile grid further down are worked out from that size.
        tile.name = "bg_tile", tile.entry = 0;
        game.backgrounds = {tile};
        game.objects = {MakeObject("obj", {})};
        // The instance stands at (50, 40). Each expected position of a relative call in these
        // tests is the absolute one plus this offset.
        game.rooms = {MakeRoom("room0", {Placed(0, 100001, 50, 40)})};
        // The built-ins harness is dropped before the game loads, and a new one is made after the
        // start with the drawing, interaction, action and sound groups. TearDown keeps to the
        // reverse order: harness first, then the game.
        builtins.reset();
        ASSERT_TRUE(game_.Load(game)) << game_.Error();
        game_.Start();
        builtins = std::make_unique<BuiltinHarness>(
            std::initializer_list<BuiltinHarness::RegisterGroup>{Function_Graphics_Init, InitInteractionFunctions,
                                                                 InitActionFunctions, InitSoundFunctions});
        // Borrowed from the running game, so it is good until game_.End() in TearDown.
        self = game_.FirstInstanceOf(0);
        ASSERT_NE(self, nullptr);
        // The actions take their "relative" setting from this global and not from an argument, so
        // it has to be off unless a test asks for it.
        g_ArgumentRelative = false;
        ClearCalls();
    }
    // Puts back the global state that the tests change, so that it also happens when a failed
    // assertion leaves a test early.
    void TearDown() override
    {
        Particle_FreeAll(); // the effects' systems and types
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
        // Shorthand for calls whose arguments are plain numbers; calls with text go to Drawn
        // directly.
        return Drawn(name, Numbers(numbers), relative);
    }
    // Calls one action or built-in with self as the instance and returns its vertices in drawing
    // order, joined over however many draws it was split into. An empty result means that nothing
    // was drawn.
    std::vector<VertexTex> Drawn(const std::string& name, std::vector<RValue> args, bool relative = false)
    {
        // Forgets what earlier calls recorded, so that the vertices returned belong to this call
        // alone.
        ClearCalls();
        g_ArgumentRelative = relative;
        BuiltinCall call = Call(name, std::move(args), self);
        // Switched off again straight after the call, so that the next direct Call in a test is
        // absolute.
        g_ArgumentRelative = false;
        // An action that is expected to report something cannot go through here; such tests use
        // Call and look at its reports.
        EXPECT_TRUE(call.Quiet()) << name;
        std::vector<VertexTex> all;
        // Untextured shapes come as {x, y, z, colour}: read as textured with no coordinates.
        for (const RecordedDraw& draw : Flushed()) {
            // The stride is what tells the two vertex layouts apart, and this works because
            // VertexTex is larger by its two texture coordinates.
            if (draw.stride == sizeof(Vertex2D)) {
                for (const Vertex2D& p : draw.Vertices<Vertex2D>())
                    all.push_back(VertexTex{p.x, p.y, p.z, p.colour, 0, 0});
                continue;
            }
            // A draw in some third layout would be misread below, so it fails the test here with
            // the name of the call.
            EXPECT_EQ(draw.stride, sizeof(VertexTex)) << name;
            const std::vector<VertexTex> v = draw.Vertices<VertexTex>();
            all.insert(all.end(), v.begin(), v.end());
        }
        return all;
    }
    // The distinct vertex colours. Repeats and order are lost, so a test can name the colours of a
    // shape without knowing how many triangles it is made of.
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
    // Start values far outside any coordinate used here, so the first vertex replaces all four.
    // With no vertices they come back unchanged, as an inverted box of still four numbers.
    float x1 = 1e9f, y1 = 1e9f, x2 = -1e9f, y2 = -1e9f;
    for (const VertexTex& p : v)
        x1 = std::min(x1, p.x), y1 = std::min(y1, p.y), x2 = std::max(x2, p.x), y2 = std::max(y2, p.y);
    return {x1, y1, x2, y2};
}

// Device colours are 0xAARRGGBB.
constexpr uint32_t kBlack = 0xFF000000, kWhite = 0xFFFFFFFF, kYellow = 0xFFFFFF00, kRed = 0xFFFF0000,
                   kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

// Colours go in as script values, 0xBBGGRR, or as small codes, and come out as device values,
// 0xAARRGGBB; the expected sets are in device order.
TEST_F(ActionDrawTest, HealthBarColoursComeFromTheirCodes)
{
    // One bar each: the codes for its back and its filled part, the health to show, and the
    // colours its vertices may have. In the first row health 50 is halfway, where red to yellow
    // ends and yellow to green begins, so the bar is plain yellow; the black comes from the
    // border.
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
        // The action has no health argument and reads this global, so it must be set before each
        // call.
        g_BuiltinGlobals.health = c.health;
        EXPECT_EQ(Colours(VerticesOf("action_draw_health", {0, 0, 40, 8, c.back, c.bar})), c.colours)
            << c.back << " " << c.bar << " " << c.health;
    }
    g_BuiltinGlobals.health = 100;
}

TEST_F(ActionDrawTest, LifeImagesStandSideBySideAndAreBounded)
{
    // The distinct x positions of the vertices. Neighbouring images share an edge, which the set
    // merges, so three images give four values and a gap or overlap between them would give more.
    const auto lefts = [&](const std::vector<VertexTex>& vertices) {
        std::set<float> xs;
        for (const VertexTex& v : vertices)
            xs.insert(v.x);
        return xs;
    };
    g_BuiltinGlobals.lives = 3;
    // Quads of 16 pixels: their corners at x, x + 16, x + 32 and x + 48.
    EXPECT_EQ(lefts(VerticesOf("action_draw_life_images", {10, 20, kLife})), (std::set<float>{10, 26, 42, 58}));
    // The same call made relative: 10 + 50 = 60 is the first left edge, and the others follow in
    // steps of 16.
    EXPECT_EQ(lefts(VerticesOf("action_draw_life_images", {10, 0, kLife}, true)), (std::set<float>{60, 76, 92, 108}))
        << "relative to self at (50, 40)";
    // The game has sprites 0 and 1, so 99 does not exist. Drawn also checks that the call stays
    // quiet, unlike action_draw_sprite, which reports a missing sprite.
    EXPECT_TRUE(VerticesOf("action_draw_life_images", {10, 20, 99}).empty()) << "no sprite: nothing, no report";
    // The largest 32-bit count. Without a limit the action would try to draw over two thousand
    // million images; the test allows 1000 of them at six vertices each, 6000 in total.
    g_BuiltinGlobals.lives = 0x7FFFFFFF;
    EXPECT_LE(VerticesOf("action_draw_life_images", {0, 0, kLife}).size(), size_t(1000) * 6);
    g_BuiltinGlobals.lives = -1;
}

TEST_F(ActionDrawTest, RelativeCornersAndGradients)
{
    const std::vector<float> absolute = Box(VerticesOf("action_draw_rectangle", {0, 0, 10, 5, 0}));
    const std::vector<float> shifted = Box(VerticesOf("action_draw_rectangle", {0, 0, 10, 5, 0}, true));
    ASSERT_EQ(absolute.size(), 4u);
    // The shifted box is compared with the measured absolute one and not with the corners passed
    // in, so whatever the device adds to a rectangle's edges cancels out and the offset of (50,
    // 40) is left.
    EXPECT_EQ(shifted, (std::vector<float>{absolute[0] + 50, absolute[1] + 40, absolute[2] + 50, absolute[3] + 40}));
    // A relative line from (0, 0) to (10, 0) must begin where the absolute line from (50, 40) to
    // (60, 40) does; comparing two drawn lines again cancels the line's own width.
    EXPECT_EQ(Box(VerticesOf("action_draw_line", {0, 0, 10, 0}, true))[0], Box(VerticesOf("action_draw_line", {50, 40, 60, 40}))[0]);

    // Left red and right green; top red and bottom green.
    for (const bool vertical : {false, true}) {
        // Script colours are 0xBBGGRR, so 0x0000FF is red and 0x00FF00 is green.
        const std::vector<VertexTex> v =
            VerticesOf(vertical ? "action_draw_gradient_vert" : "action_draw_gradient_hor", {0, 0, 20, 20, 0x0000FF, 0x00FF00});
        ASSERT_FALSE(v.empty());
        for (const VertexTex& p : v) {
            // The square is 20 wide and its vertices lie at its edges, so 10 separates the two
            // ends. Blending between them is left to the device and does not show up in the
            // vertices.
            const float along = vertical ? p.y : p.x;
            EXPECT_EQ(p.colour, along < 10 ? kRed : kGreen) << vertical << " at " << p.x << "," << p.y;
        }
    }
    // One colour belongs to the centre and the other to the rim, so no mixed colour appears among
    // the vertices.
    EXPECT_EQ(Colours(VerticesOf("action_draw_ellipse_gradient", {0, 0, 20, 10, 0x0000FF, 0x00FF00})), (std::set<uint32_t>{kRed, kGreen}));

    // Both spellings must be registered and set the same drawing colour. Each call uses a
    // different colour, so the second cannot pass on what the first left behind. The mask leaves
    // the top byte out of the comparison.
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
    // The three frames lie side by side on the page, so u identifies the frame. The comparison
    // with frame 0 below shows that the coordinate does change between frames.
    EXPECT_EQ(current[0].u, second[0].u);
    EXPECT_NE(current[0].u, VerticesOf("action_draw_sprite", {kThreeFrames, 0, 0, 0})[0].u);

    // Number 7 is past the end of both lists, which hold two sprites and one background. The exact
    // texts are compared, so rewording a report means changing them here.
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
    // Two quite different values for all eleven arguments must give the same box, which shows that
    // none of them moves the table. The box is 200 x 200 in the middle: (640 - 200) / 2 = 220 and
    // (480 - 200) / 2 = 140.
    for (const double any : {0.0, 1000.0}) {
        const std::vector<float> box = Box(VerticesOf("action_highscore_show", std::vector<double>(11, any)));
        ASSERT_EQ(box.size(), 4u);
        EXPECT_GE(box[0], 219.5f) << any;
        EXPECT_NEAR(box[1], 140, 1) << any;
        EXPECT_NEAR(box[2], 420, 1) << any;
        // The tenth row begins at 140 + 9 * 20 = 320, so something has to reach below that; the
        // limit of 350 leaves room for the height of its glyphs.
        EXPECT_GT(box[3], 320) << any;
        EXPECT_LT(box[3], 350) << any;
    }
}

// Vertices as comparable tuples.
std::vector<std::tuple<float, float, uint32_t, float, float>> Points(const std::vector<VertexTex>& v)
{
    // The depth z is left out, so two drawings count as equal when position, colour and texture
    // coordinates agree.
    std::vector<std::tuple<float, float, uint32_t, float, float>> points;
    for (const VertexTex& p : v)
        points.emplace_back(p.x, p.y, p.colour, p.u, p.v);
    return points;
}

// The text actions draw what draw_text draws for the same text at the same
// (relative) point: a caption followed by the score or the lives, a value's
// text form; "#" breaks the line in an old-format game once ("\#" stays "#").
TEST_F(ActionDrawTest, TextScoreAndLifeActionsDrawAsDrawTextDoes)
{
    const bool savedFormat = g_GameHeader.newFormat;
    // The meaning of "#" depends on this flag: old-format games break the line there. It is
    // global, so the saved value is put back at the end.
    g_GameHeader.newFormat = false;
    // The score and life actions read these globals, which is where the 15 and the 3 in the
    // expected texts come from.
    g_BuiltinGlobals.score = 15;
    g_BuiltinGlobals.lives = 3;
    using Args = std::vector<RValue> (*)();
    // Each row pairs an action with the built-in call that must draw the same. The arguments come
    // from functions, so each call gets values built for it and not ones shared through the table.
    const struct Case {
        const char* action;
        Args args;
        // Applies to the action alone. The built-in's arguments have self's position already
        // added: (10, 20) becomes (60, 60), and -5 becomes 45.
        bool relative;
        const char* builtin;
        // In the order of the built-in, which takes x and y before the text, while
        // action_draw_text takes the text first. A numeric caption is joined as text: caption 7
        // with score 15 reads "715", not 22.
        Args same;
    } cases[] = {
        {"action_draw_text", [] { return std::vector<RValue>{Str("Hi#there"), Num(10), Num(20)}; }, false, "draw_text",
         [] { return std::vector<RValue>{Num(10), Num(20), Str("Hi#there")}; }},
        {"action_draw_text", [] { return std::vector<RValue>{Str("Hi"), Num(10), Num(20)}; }, true, "draw_text",
         [] { return std::vector<RValue>{Num(60), Num(60), Str("Hi")}; }},
        {"action_draw_text", [] { return std::vector<RValue>{Num(3.5), Num(0), Num(0)}; }, false, "draw_text",
         [] { return std::vector<RValue>{Num(0), Num(0), Num(3.5)}; }},
        {"action_draw_text_transformed",
         [] { return std::vector<RValue>{Str("Hi"), Num(10), Num(20), Num(2), Num(3), Num(90)}; }, true,
         "draw_text_transformed", [] { return std::vector<RValue>{Num(60), Num(60), Str("Hi"), Num(2), Num(3), Num(90)}; }},
        {"action_draw_score", [] { return std::vector<RValue>{Num(10), Num(20), Str("Score: ")}; }, false, "draw_text",
         [] { return std::vector<RValue>{Num(10), Num(20), Str("Score: 15")}; }},
        {"action_draw_score", [] { return std::vector<RValue>{Num(10), Num(20), Num(7)}; }, true, "draw_text",
         [] { return std::vector<RValue>{Num(60), Num(60), Str("715")}; }},
        {"action_draw_life", [] { return std::vector<RValue>{Num(0), Num(0), Str("Lives#")}; }, false, "draw_text",
         [] { return std::vector<RValue>{Num(0), Num(0), Str("Lives#3")}; }},
        {"action_draw_life", [] { return std::vector<RValue>{Num(-5), Num(0), Str("x")}; }, true, "draw_text",
         [] { return std::vector<RValue>{Num(45), Num(40), Str("x3")}; }},
    };
    for (const Case& c : cases) {
        const std::vector<VertexTex> drawn = Drawn(c.action, c.args(), c.relative);
        // Without this, two calls that both drew nothing would count as equal.
        EXPECT_FALSE(drawn.empty()) << c.action;
        EXPECT_EQ(Points(drawn), Points(Drawn(c.builtin, c.same()))) << c.action << " relative " << c.relative;
    }
    // Two lines are taller than one; an escaped "#" stays on its line.
    const auto height = [&](const char* text) {
        // Measures the glyph quads from the top of the first line to the bottom of the last.
        const std::vector<float> box = Box(Drawn("action_draw_text", {Str(text), Num(0), Num(0)}));
        return box[3] - box[1];
    };
    // Two lines come to roughly twice the height of one; a factor of 1.5 tells them apart without
    // depending on the font's exact line spacing.
    EXPECT_GT(height("Hi#there"), 1.5f * height("Hithere"));
    EXPECT_FLOAT_EQ(height("Hi\\#there"), height("Hithere"));
    g_GameHeader.newFormat = savedFormat;
}

// action_font sets the font and the horizontal alignment that the text
// actions then use.
TEST_F(ActionDrawTest, FontActionSetsTheFontAndAlignment)
{
    // Font -1 is used throughout because the game has no fonts of its own. Alignment 0 comes after
    // 2 and 1, so it has to undo an earlier setting, and 7, which is out of range, must end up as
    // 0.
    const struct Case {
        double font, align;
        int32_t halign;
    } cases[] = {{-1, 2, 2}, {-1, 1, 1}, {-1, 0, 0}, {-1, 7, 0}};
    // Measured before the first action_font call, so this is where left-aligned text at x = 100
    // begins; the cases are judged against it.
    const float left = Box(Drawn("action_draw_text", {Str("Wide text"), Num(100), Num(0)}))[0];
    const float width = Box(Drawn("action_draw_text", {Str("Wide text"), Num(100), Num(0)}))[2] - left;
    for (const Case& c : cases) {
        EXPECT_TRUE(Call("action_font", Numbers({c.font, c.align}), self).Quiet());
        EXPECT_EQ(g_TextState.font, -1);
        EXPECT_EQ(g_TextState.halign, c.halign) << c.align;
        const std::vector<float> box = Box(Drawn("action_draw_text", {Str("Wide text"), Num(100), Num(0)}));
        // Left: starts at x; centred: its middle at x; right: ends at x.
        EXPECT_NEAR(box[0], left - width * 0.5f * float(c.halign), 1.0f) << c.align;
    }
}

// Untiled the background is one copy at the (relative) point; tiled, copies
// cover the whole 640 x 480 room.
TEST_F(ActionDrawTest, BackgroundsDrawOnceOrTiledOverTheRoom)
{
    // The arguments are background, x, y and the tile switch. The last row shows that -1, though
    // not zero, does not tile. Boxes follow from the 16 x 8 tile: 10 + 16 = 26 and 5 + 8 = 13.
    const struct Case {
        std::vector<double> args;
        bool relative;
        std::vector<float> box;
        size_t vertices;
    } cases[] = {
        {{0, 10, 5, 0}, false, {10, 5, 26, 13}, 6},
        {{0, 0, 0, 0}, true, {50, 40, 66, 48}, 6},
        {{0, 10, 5, -1}, false, {10, 5, 26, 13}, 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Box(VerticesOf("action_draw_background", c.args, c.relative)), c.box) << c.args[3];
    // Six vertices are the two triangles of one quad, so the count has to be a multiple of six.
    for (const Case& c : cases)
        EXPECT_EQ(VerticesOf("action_draw_background", c.args, c.relative).size() % c.vertices, 0u);
    const std::vector<VertexTex> tiled = VerticesOf("action_draw_background", {0, 10, 5, 1});
    const std::vector<float> box = Box(tiled);
    EXPECT_LE(box[0], 0);
    EXPECT_LE(box[1], 0);
    EXPECT_GE(box[2], 640);
    EXPECT_GE(box[3], 480);
    // The room holds 640 / 16 = 40 columns and 480 / 8 = 60 rows, so 2400 copies. Counting four
    // vertices each gives a lower bound of 9600 that does not depend on how a quad is split up.
    EXPECT_GE(tiled.size(), size_t(640 / 16) * (480 / 8) * 4) << "a copy for every place in the room";
    // A copy's corner stays on the grid through (10, 5).
    for (const VertexTex& v : tiled) {
        // The added 1600 and 800 are 100 tile widths and heights: they keep the value positive for
        // copies left of or above the point without changing the remainder. A copy at x = -6 gives
        // 1584, which is 99 * 16.
        EXPECT_EQ(std::fmod(v.x - 10 + 1600, 16.0f), 0.0f) << v.x;
        EXPECT_EQ(std::fmod(v.y - 5 + 800, 8.0f), 0.0f) << v.y;
    }
}

// The actions that reach the player, the desktop and the screen, each with
// what it must leave behind.
TEST_F(ActionDrawTest, MessagesVideoWebPagesSnapshotsEffectsAndTheCD)
{
    const bool savedFormat = g_GameHeader.newFormat;
    g_GameHeader.newFormat = false;
    IO_ResetKeyMap();
    IO_Update(); // the first step drops the input before it
    std::vector<std::string> shown;
    // Takes the place of the real message box: it notes the text and answers at once, so the test
    // does not wait for a user. The texts pile up over the whole table.
    HostMessageBox_SetProvider([&](const std::string&, const std::string& text, const std::vector<std::string>&) {
        shown.push_back(text);
        return 0;
    });
    std::vector<std::string> asked; // caption|question of the runner's questions
    // Read by the dialog provider at the moment of each question, so a case's check can change the
    // reply for the cases after it.
    const char* answer = "Yes";
    HostDialog_SetProvider([&](Host::DialogForm& form) {
        const Host::DialogControl* text = DialogForm_First(form, Host::DialogControlKind::CentredText);
        asked.push_back(form.caption + "|" + (text ? text->text : ""));
        return DialogForm_Button(form, answer);
    });
    std::vector<std::vector<std::string>> spawned;
    bool spawnWorks = true;
    // Records program and arguments as separate strings, so the test can see that an address with
    // a space in it arrives as one argument. The return value tells the action whether the opener
    // started.
    HostProcess_SetSpawner([&](const std::string& program, const std::vector<std::string>& arguments) {
        std::vector<std::string> line{program};
        line.insert(line.end(), arguments.begin(), arguments.end());
        spawned.push_back(line);
        return spawnWorks;
    });
    const std::filesystem::path save = TestPaths::MakeTempDir("action_snapshot");
    // The prefix is put in front of file names as it stands, hence the slash at its end.
    Platform_SetSavePrePend(save.string() + "/");
    // Stands in for reading the screen: 2 x 2 pixels of four bytes each make the 16 bytes of the
    // block. It is handed to the caller, and nothing in this test frees it.
    ScreenSave_SetPixelReader([](int, int, int, int, int* width, int* height) {
        auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(16, __FILE__, __LINE__, false));
        std::memset(block, 0x80, 16);
        *width = 2, *height = 2;
        return block;
    });
    // A negative number means that there is no such particle system yet, which counts as no
    // particles.
    const auto particles = [](int32_t system) { return system < 0 ? 0 : ParticleSystem_CountParticles(system); };
    const char* kFailed = "Failed to open the webpage.";
    using Args = std::vector<RValue> (*)();
    // The rows share state and depend on their order: the recorded lists keep growing, and some
    // checks change what later rows get. A row that is added or moved can alter the counts
    // expected after it.
    const struct Case {
        const char* action;
        Args args;
        const char* report;  // the one report expected, or null
        double result;       // the answer of a test action; -1 for none
        bool clearsInput;    // the input is cleared afterwards
        std::function<void()> check;
    } cases[] = {
        {"action_message", [] { return std::vector<RValue>{Str("One#Two \\# three")}; }, nullptr, -1, true,
         [&] { EXPECT_EQ(shown, std::vector<std::string>{"One\rTwo # three"}); }},
        {"action_message", [] { return std::vector<RValue>{Num(2)}; }, nullptr, -1, true,
         [&] { EXPECT_EQ(shown.back(), "2"); }},
        {"action_if_question", [] { return std::vector<RValue>{Str("Quit#now?")}; }, nullptr, 1, true,
         [&] {
             // The bar follows directly because the caption is empty, and "#" has become a
             // carriage return, as it does in the messages.
             EXPECT_EQ(asked, std::vector<std::string>{"|Quit\rnow?"}) << "an empty caption";
             // The next row asks again and now expects the result 0.
             answer = "No";
         }},
        {"action_if_question", [] { return std::vector<RValue>{Num(1)}; }, nullptr, 0, true,
         [&] { EXPECT_EQ(asked.back(), "|1"); }},
        {"action_show_info", [] { return std::vector<RValue>{}; }, nullptr, -1, true, [&] { EXPECT_EQ(shown.size(), 2u); }},
        {"action_show_video", [] { return std::vector<RValue>{Str("intro.avi"), Num(1), Num(0)}; }, nullptr, -1, true,
         [&] { EXPECT_EQ(shown.size(), 2u) << "nothing shown"; }},
        {"action_webpage", [] { return std::vector<RValue>{Str("https://example.com/a b")}; }, nullptr, -1, false,
         [&] { EXPECT_EQ(spawned, (std::vector<std::vector<std::string>>{{"xdg-open", "https://example.com/a b"}})); }},
        {"action_webpage", [] { return std::vector<RValue>{Str("x; rm -rf ~")}; }, kFailed, -1, false,
         [&] { EXPECT_EQ(spawned.size(), 1u); }},
        {"action_webpage", [] { return std::vector<RValue>{Str("--help")}; }, kFailed, -1, false,
         [&] { EXPECT_EQ(spawned.size(), 1u); }},
        {"action_webpage", [] { return std::vector<RValue>{Str("file:///bin/sh")}; }, kFailed, -1, false,
         [&] { EXPECT_EQ(spawned.size(), 1u); }},
        {"action_webpage", [] { return std::vector<RValue>{Str("http://a.example/\nb")}; }, kFailed, -1, false,
         [&] { EXPECT_EQ(spawned.size(), 1u); }},
        {"action_webpage", [] { return std::vector<RValue>{Str("")}; }, kFailed, -1, false,
         [&] {
             // Still the one entry from the valid address: the refused ones were reported without
             // reaching the spawner.
             EXPECT_EQ(spawned.size(), 1u);
             // From here on the opener fails to start, so the next valid address is tried,
             // bringing the count to two, and is then reported like a refused one.
             spawnWorks = false;
         }},
        {"action_webpage", [] { return std::vector<RValue>{Str("http://a.example/")}; }, kFailed, -1, false,
         [&] { EXPECT_EQ(spawned.size(), 2u) << "tried, but the opener did not start"; }},
        {"action_snapshot", [] { return std::vector<RValue>{Str("")}; }, "Trying to save screen to empty image file name.",
         -1, false, [&] { EXPECT_TRUE(std::filesystem::is_empty(save)); }},
        {"action_snapshot", [] { return std::vector<RValue>{Str("shots/one.png")}; }, nullptr, -1, false,
         [&] { EXPECT_GT(std::filesystem::file_size(save / "shots" / "one.png"), 8u); }},
        {"action_effect", [] { return std::vector<RValue>{Num(0), Num(100), Num(100), Num(1), Num(0xFF), Num(1)}; },
         nullptr, -1, false,
         [&] {
             // The last argument of the action picks the layer, 1 for below and 0 for above. This
             // row runs first, while the system above is still empty, so the zero below shows that
             // the effect did not go to the wrong layer.
             EXPECT_GT(particles(Effect_BelowSystem()), 0);
             EXPECT_EQ(particles(Effect_AboveSystem()), 0);
         }},
        {"action_effect", [] { return std::vector<RValue>{Num(0), Num(0), Num(0), Num(1), Num(0xFF), Num(0)}; },
         nullptr, -1, false, [&] { EXPECT_GT(particles(Effect_AboveSystem()), 0); }},
        {"action_cd_present", [] { return std::vector<RValue>{}; }, nullptr, 0, false, [] {}},
        {"action_cd_playing", [] { return std::vector<RValue>{}; }, nullptr, 0, false, [] {}},
        {"action_cd_play", [] { return std::vector<RValue>{Num(1), Num(2)}; }, nullptr, -1, false, [] {}},
        {"action_cd_pause", [] { return std::vector<RValue>{}; }, nullptr, -1, false, [] {}},
        {"action_cd_resume", [] { return std::vector<RValue>{}; }, nullptr, -1, false, [] {}},
        {"action_cd_stop", [] { return std::vector<RValue>{}; }, nullptr, -1, false, [] {}},
    };
    for (const Case& c : cases) {
        // A held key makes it visible whether an action clears the input. The press counts after
        // the update, and the assertion confirms it before the action runs.
        IO_OnKeyDown(65, false);
        IO_Update();
        ASSERT_TRUE(IO_KeyDown(65));
        BuiltinCall call = Call(c.action, c.args(), self);
        EXPECT_TRUE(call.fatal.empty()) << c.action;
        EXPECT_EQ(call.reports, c.report ? std::vector<std::string>{c.report} : std::vector<std::string>{}) << c.action;
        // Rows with -1 are actions that give no answer, so their result is not looked at.
        if (c.result >= 0) {
            EXPECT_EQ(call.Real(), c.result) << c.action;
        }
        if (c.report == nullptr) { // (a report's error box clears the input itself)
            EXPECT_EQ(IO_KeyDown(65), !c.clearsInput) << c.action;
        }
        // Runs after the call has been judged, since it may change the answer or the spawner for
        // the next row.
        c.check();
        // Lets go of the key even where the action left it held, so that each row begins with a
        // new press.
        IO_OnKeyUp(65);
        IO_Update();
    }
    // The providers hold references to locals of this test, so they must be gone before it
    // returns.
    ScreenSave_SetPixelReader(nullptr);
    Platform_SetSavePrePend("");
    HostProcess_SetSpawner(nullptr);
    HostDialog_SetProvider(nullptr);
    HostMessageBox_SetProvider(nullptr);
    g_GameHeader.newFormat = savedFormat;
}

// The cursor sprite is kept and the system cursor hidden or shown; full screen
// is 1 windowed, 2 full, anything else a switch.
TEST_F(ActionDrawTest, CursorAndFullScreen)
{
    EXPECT_TRUE(Call("action_set_cursor", Numbers({kLife, 0}), self).Quiet());
    EXPECT_EQ(g_BuiltinGlobals.cursorSprite, kLife);
    EXPECT_FALSE(g_GameOptions.showCursor);
    // The window's own cursor number: -1 while the system cursor is hidden, 0 when it is shown.
    EXPECT_EQ(GR_Window_GetCursor(), -1);
    EXPECT_TRUE(Call("action_set_cursor", Numbers({kThreeFrames, 1}), self).Quiet());
    EXPECT_EQ(g_BuiltinGlobals.cursorSprite, kThreeFrames);
    EXPECT_TRUE(g_GameOptions.showCursor);
    EXPECT_EQ(GR_Window_GetCursor(), 0);
    g_BuiltinGlobals.cursorSprite = -1;

    // Each step starts from the mode that the one before left. The two zeros switch on and off
    // again, the repeated 2 stays full, 7 switches back to windowed, and the final 1 leaves it
    // windowed.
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
