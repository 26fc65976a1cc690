// The sprite, background and text built-ins on a game's container: frames of
// page entries, the frame rule of negative frames, the sprite kinds the part
// forms refuse, backgrounds named by sprites in new-format games, the texture
// queries and their coordinate arrays, and the text form of drawn values.
#include <cmath>

#include "DrawBuiltinsFixture.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_BuiltinTexture.h"
#include "Files/Graphics/Graphics_RoomDraw.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Run/GameData.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Sprite/Sprite_Record.h"
#include "TexturePages.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"

namespace {

using harness::Num;
using harness::Str;

// Both sides are powers of two, so the coordinate of a whole pixel is exact in a float: x 16 gives
// 16 / 256 = 0.0625 with no rounding.
constexpr int kPageWidth = 256, kPageHeight = 128;
// These are positions in the game.sprites list built by SetUp, so reordering that list changes
// what every test here draws.
constexpr int kUvSprite = 0, kThreeFrames = 1;

// Each test gets a freshly loaded one-room game whose sprites and background lie at different x
// positions on one texture page. The tests call a built-in through the harness, flush the batch
// and read the recorded vertices: the left u alone tells which page entry, and so which frame, was
// drawn. The game, the built-in table and several globals live side by side here, so SetUp and
// TearDown must keep their order.
class SpriteBuiltinsTest : public DrawBuiltinsTest {
protected:
    void SetUp() override
    {
        DrawBuiltinsTest::SetUp();
        ASSERT_TRUE(GR_BuiltinTexture_Register(g_BuiltinTextureTable, g_BuiltinTextureTableSize));
        vlpack::GameDescription game;
        vlpack::Image page;
        page.width = kPageWidth, page.height = kPageHeight;
        // Four bytes of 255 per pixel make the page opaque white. The tests tell frames apart by
        // their texture coordinates, so the picture itself needs no pattern.
        page.rgba.assign(size_t(kPageWidth) * kPageHeight * 4, 255);
        game.textures = {{0, 0, vlpack::EncodePng(page)}};
        // Entry 0 sits at (10, 20), 30 x 40, trimmed from a 32 x 50 image at (1, 2).
        vlpack::TexturePage trimmed = Entry(10, 20, 30, 40);
        // The trim is what makes the last four numbers of sprite_get_uvs worth checking: an
        // untrimmed entry would give 0, 0, 1, 1 there.
        trimmed.offsetX = 1, trimmed.offsetY = 2, trimmed.fullWidth = 32, trimmed.fullHeight = 50;
        // Entries 1 to 3 stand side by side at x 0, 16 and 32, so the frames of spr_three have
        // left u 0, 0.0625 and 0.125. Entry 4, for the background, starts at x 64 and shares its u
        // with no sprite frame.
        game.texturePages = {trimmed, Entry(0, 64, 16, 16), Entry(16, 64, 16, 16), Entry(32, 64, 16, 16),
                             Entry(64, 64, 32, 32)};
        // The last list holds the page entries of the frames in order: frame 0 of spr_three is
        // entry 1, frame 2 is entry 3.
        game.sprites = {SpriteOf("spr_uv", 32, 50, {0}), SpriteOf("spr_three", 16, 16, {1, 2, 3})};
        vlpack::Background background;
        background.name = "bg_block";
        background.entry = 4;
        game.backgrounds = {background};
        game.objects = {MakeObject("obj", {})};
        game.rooms = {MakeRoom("room0", {Placed(0, 100001, 50, 50)})};
        // The container's pass registers every built-in group: the harness's table is made after it.
        builtins.reset();
        ASSERT_TRUE(game_.Load(game)) << game_.Error();
        game_.Start();
        builtins = std::make_unique<BuiltinHarness>(std::initializer_list<BuiltinHarness::RegisterGroup>{Function_Graphics_Init});
        self = game_.FirstInstanceOf(0);
        // The tests write to this instance without checking it. A fatal failure in SetUp keeps the
        // test body from running, so a null pointer is never reached there.
        ASSERT_NE(self, nullptr);
        // Drops whatever was recorded while the game loaded and started, so that a test sees only
        // its own draws.
        ClearCalls();
    }
    // Takes things down in the reverse order: the built-in table goes before the game it was made
    // after, and the base fixture goes last.
    void TearDown() override
    {
        builtins.reset();
        game_.End();
        // This global outlives the fixture, and the test of new-format games leaves it on. Without
        // the reset, later tests would look up their background indices among the sprites.
        g_GameHeader.newFormat = false;
        Draw_FreeDefaultFont();
        DrawBuiltinsTest::TearDown();
    }
    // The left u of the first quad the call drew, NaN when it drew nothing.
    float LeftU(const std::string& name, std::vector<RValue> args)
    {
        ClearCalls();
        BuiltinCall call = Call(name, std::move(args), self);
        EXPECT_TRUE(call.Quiet()) << name;
        const std::vector<RecordedDraw> draws = Flushed();
        // NaN equals nothing, not even itself, so a call that draws nothing fails the caller's
        // EXPECT_FLOAT_EQ instead of reading past an empty list.
        if (draws.empty()) return NAN;
        // The first vertex lies on the left edge of the picture as long as the sprite is not
        // mirrored, which holds for the calls made through this helper.
        return draws[0].Vertices<VertexTex>()[0].u;
    }
    static float U(int x) { return float(x) / kPageWidth; }

    GameHarness game_;
    // Borrowed from the running game: SetUp looks it up and the fixture never deletes it.
    CInstance* self = nullptr;
};

TEST_F(SpriteBuiltinsTest, ANegativeFrameIsTheInstancesImageIndexRoundedDown)
{
    self->imageIndex = 2.7f;
    // 2.7 rounds down to frame 2, which is entry 3 at x 32, so u is 32 / 256 = 0.125. The -5 below
    // must give the same frame: the size of the negative number does not matter.
    EXPECT_FLOAT_EQ(LeftU("draw_sprite", {Num(kThreeFrames), Num(-1), Num(0), Num(0)}), U(32));
    EXPECT_FLOAT_EQ(LeftU("draw_sprite_ext", {Num(kThreeFrames), Num(-5), Num(0), Num(0), Num(1), Num(1), Num(0),
                                              Num(0xFFFFFF), Num(1)}),
                    U(32));
    EXPECT_FLOAT_EQ(LeftU("draw_sprite", {Num(kThreeFrames), Num(1), Num(0), Num(0)}), U(16));
    // Frame 4 of three frames is 4 - 3 = 1, the same picture as the explicit frame 1 above.
    EXPECT_FLOAT_EQ(LeftU("draw_sprite", {Num(kThreeFrames), Num(4), Num(0), Num(0)}), U(16)) << "frames wrap";
    // draw_sprite_pos passes -1 on: the last frame, whatever the image index.
    self->imageIndex = 0.0f;
    // The image index had to go back to 0 first. With 2.7 both readings of -1 would end at x 32;
    // with 0 the instance's frame would be at x 0, so only the last frame gives U(32).
    EXPECT_FLOAT_EQ(LeftU("draw_sprite_pos", {Num(kThreeFrames), Num(-1), Num(0), Num(0), Num(16), Num(0), Num(16),
                                              Num(16), Num(0), Num(16), Num(1)}),
                    U(32));
}

TEST_F(SpriteBuiltinsTest, EverySpriteFormDrawsAndLeavesItsResultUndefined)
{
    // One row for each form, its arguments in script order. The sprite rows start with the sprite
    // and the frame; the background rows have no frame, so their other arguments stand one place
    // earlier. A new form needs only a new row.
    struct Case {
        const char* name;
        std::vector<double> args;
    } cases[] = {
        {"draw_sprite", {kThreeFrames, 0, 10, 10}},
        {"draw_sprite_ext", {kThreeFrames, 0, 10, 10, 2, 2, 45, 0xFF, 0.5}},
        {"draw_sprite_stretched", {kThreeFrames, 0, 10, 10, 40, 20}},
        {"draw_sprite_stretched_ext", {kThreeFrames, 0, 10, 10, 40, 20, 0xFF, 0.5}},
        {"draw_sprite_part", {kThreeFrames, 0, 2, 2, 8, 8, 10, 10}},
        {"draw_sprite_part_ext", {kThreeFrames, 0, 2, 2, 8, 8, 10, 10, 2, 2, 0xFF, 1}},
        {"draw_sprite_general", {kThreeFrames, 0, 2, 2, 8, 8, 10, 10, 1, 1, 30, 0xFF, 0xFF00, 0xFF0000, 0xFFFFFF, 1}},
        {"draw_sprite_tiled", {kThreeFrames, 0, 10, 10}},
        {"draw_sprite_tiled_ext", {kThreeFrames, 0, 10, 10, 2, 2, 0xFF, 1}},
        {"draw_sprite_pos", {kThreeFrames, 0, 0, 0, 16, 0, 16, 16, 0, 16, 1}},
        {"draw_background", {0, 10, 10}},
        {"draw_background_ext", {0, 10, 10, 2, 2, 45, 0xFF, 0.5}},
        {"draw_background_stretched", {0, 10, 10, 40, 20}},
        {"draw_background_stretched_ext", {0, 10, 10, 40, 20, 0xFF, 0.5}},
        {"draw_background_part", {0, 2, 2, 8, 8, 10, 10}},
        {"draw_background_part_ext", {0, 2, 2, 8, 8, 10, 10, 2, 2, 0xFF, 1}},
        {"draw_background_general", {0, 2, 2, 8, 8, 10, 10, 1, 1, 30, 0xFF, 0xFF00, 0xFF0000, 0xFFFFFF, 1}},
        {"draw_background_tiled", {0, 10, 10}},
        {"draw_background_tiled_ext", {0, 10, 10, 2, 2, 0xFF, 1}},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args = Numbers(c.args);
        const std::vector<RecordedDraw> draws = DrawsOf(c.name, std::move(args));
        // This is a non-fatal check with the name added, so one form that draws nothing is
        // reported and the remaining rows still run.
        EXPECT_FALSE(draws.empty()) << c.name;
    }
}

TEST_F(SpriteBuiltinsTest, TheShortFormsDrawWhiteWithTheDrawAlpha)
{
    Call("draw_set_alpha", {Num(0.5)});
    // Red is set only to be ignored: if a short form took the current colour, the expected white
    // would not come out.
    Call("draw_set_colour", {Num(0x0000FF)});
    for (const char* name : {"draw_sprite_stretched", "draw_sprite_part"}) {
        std::vector<RValue> args = {Num(kThreeFrames), Num(0), Num(0), Num(0), Num(8), Num(8)};
        // The first six numbers serve both forms, but the part form reads them as a rectangle
        // within the sprite and needs two more for the place to draw it.
        if (std::string(name) == "draw_sprite_part") args.insert(args.end(), {Num(4), Num(4)});
        const std::vector<RecordedDraw> draws = DrawsOf(name, std::move(args));
        ASSERT_FALSE(draws.empty()) << name;
        // The expected byte comes from the same conversion and the current alpha, so the test does
        // not depend on how 0.5 * 255 = 127.5 is rounded.
        const uint32_t alpha = uint32_t(Colour_AlphaToByte(Draw_GetAlpha()));
        EXPECT_EQ(draws[0].Vertices<VertexTex>()[0].colour, alpha << 24 | 0xFFFFFFu) << name;
    }
}

// The switch is a truth value (above 0.5); while it is on, each corner of a
// sprite's quad carries its code in the low bits of blue and red.
TEST_F(SpriteBuiltinsTest, CornerIdentificationIsSwitchedByItsBuiltIn)
{
    const std::vector<RValue> sprite = {Num(kThreeFrames), Num(0), Num(10), Num(10)};
    // Six vertices make two triangles over four corners, so two corners come twice: entries 2 and
    // 3 share 0x10000, entries 0 and 5 share 0. Bit 0 is the lowest bit of blue and bit 16 the
    // lowest bit of red.
    const uint32_t codes[6] = {0x00000, 0x00001, 0x10000, 0x10000, 0x10001, 0x00000};
    struct Case {
        double enable;
        // 0.4 and 0.6 stand on either side of the threshold. The rows go on, off, on, off, so each
        // one changes the state left by the row before, and the last leaves the switch off.
        bool on;
    } cases[] = {{1, true}, {0.4, false}, {0.6, true}, {0, false}};
    for (const Case& c : cases) {
        EXPECT_TRUE(Call("shader_enable_corner_id", {Num(c.enable)}).Quiet());
        const std::vector<RecordedDraw> draws = DrawsOf("draw_sprite", sprite);
        ASSERT_FALSE(draws.empty()) << c.enable;
        const std::vector<VertexTex> v = draws[0].Vertices<VertexTex>();
        ASSERT_EQ(v.size(), 6u);
        // The mask keeps just the two code bits. A white vertex has both set, so 0x10001 at every
        // corner means that no code was written.
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(v[i].colour & 0x10001u, c.on ? codes[i] : 0x10001u) << c.enable << " corner " << i;
    }
}

TEST_F(SpriteBuiltinsTest, MissingSpritesAndBackgroundsAreReportedAndNothingIsDrawn)
{
    // The game has sprites 0 and 1, background 0 and no added font, so 7, -1, 3 and font 0 all
    // miss. The messages are compared letter for letter, and those of the font queries start in
    // lower case and have no full stop.
    struct Case {
        const char* name;
        std::vector<double> args;
        const char* message;
    } cases[] = {
        {"draw_sprite", {7, 0, 0, 0}, "Trying to draw non-existing sprite."},
        {"draw_sprite_ext", {-1, 0, 0, 0, 1, 1, 0, 0, 1}, "Trying to draw non-existing sprite."},
        {"draw_sprite_pos", {7, 0, 0, 0, 1, 0, 1, 1, 0, 1, 1}, "Trying to draw non-existing sprite."},
        {"draw_sprite_part", {7, 0, 0, 0, 1, 1, 0, 0}, "Trying to draw non-existing sprite."},
        {"draw_sprite_tiled", {7, 0, 0, 0}, "Trying to draw non-existing sprite."},
        {"draw_background", {3, 0, 0}, "Trying to draw non-existing background."},
        {"draw_background_tiled_ext", {3, 0, 0, 1, 1, 0, 1}, "Trying to draw non-existing background."},
        {"sprite_get_texture", {7, 0}, "Trying to get texture from non-existing sprite."},
        {"sprite_get_uvs", {7, 0}, "Trying to get texture from non-existing sprite."},
        {"background_get_texture", {3}, "Trying to get texture from non-existing background."},
        {"background_get_uvs", {3, 0}, "Trying to get texture from non-existing background."},
        {"font_get_texture", {0}, "trying to get texture from non-existing font"},
        {"font_get_uvs", {0}, "trying to get texture from non-existing font"},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args = Numbers(c.args);
        ClearCalls();
        BuiltinCall call = Call(c.name, std::move(args), self);
        // Comparing the whole list demands exactly one report, so a second message for the same
        // call fails as well.
        EXPECT_EQ(call.reports, std::vector<std::string>{c.message}) << c.name;
        EXPECT_TRUE(call.fatal.empty()) << c.name;
        // A query for something missing gives undefined, unlike the -1 that sprite_get_texture
        // gives for a sprite of a kind it refuses.
        EXPECT_EQ(call.Kind(), KIND_UNDEFINED) << c.name;
        EXPECT_TRUE(Flushed().empty()) << c.name;
    }
}

TEST_F(SpriteBuiltinsTest, VectorAndSkeletonSpritesAreRefusedByThePartFormsAndTheTextureQueries)
{
    CSprite* sprite = Sprite_Get(kThreeFrames);
    struct Kind {
        int32_t kind;
        const char* words;
    } kinds[] = {{kSpriteKindVector, "vector sprites"}, {kSpriteKindSkeleton, "skeleton based sprites"}};
    for (const Kind& k : kinds) {
        // Only the kind field changes while the bitmap frames stay in place, so a refusal must
        // come from the kind and not from a sprite without frames.
        sprite->m_kind = k.kind;
        const std::string suffix = std::string(": not supported for ") + k.words;
        BuiltinCall texture = Call("sprite_get_texture", {Num(kThreeFrames), Num(0)});
        EXPECT_EQ(texture.Kind(), KIND_NUMBER);
        EXPECT_EQ(texture.Real(), -1);
        EXPECT_EQ(texture.reports, std::vector<std::string>{"sprite_get_texture" + suffix});
        BuiltinCall uvs = Call("sprite_get_uvs", {Num(kThreeFrames), Num(0)});
        EXPECT_EQ(uvs.Kind(), KIND_UNDEFINED);
        // The message of sprite_get_uvs speaks of vector sprites for both kinds, so it is written
        // out here instead of using the suffix.
        EXPECT_EQ(uvs.reports, std::vector<std::string>{"sprite_get_uvs: not supported for vector sprites"});
        struct Refusal {
            const char* name;
            std::vector<double> args;
        } refusals[] = {
            {"draw_sprite_part", {kThreeFrames, 0, 0, 0, 4, 4, 0, 0}},
            {"draw_sprite_part_ext", {kThreeFrames, 0, 0, 0, 4, 4, 0, 0, 1, 1, 0, 1}},
            {"draw_sprite_general", {kThreeFrames, 0, 0, 0, 4, 4, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1}},
            {"draw_sprite_pos", {kThreeFrames, 0, 0, 0, 1, 0, 1, 1, 0, 1, 1}},
        };
        for (const Refusal& r : refusals) {
            std::vector<RValue> args = Numbers(r.args);
            ClearCalls();
            BuiltinCall call = Call(r.name, std::move(args), self);
            EXPECT_EQ(call.reports, std::vector<std::string>{r.name + suffix});
            EXPECT_TRUE(Flushed().empty()) << r.name;
        }
    }
    // The checks above are all non-fatal, so this line is reached even after a failure and the
    // game ends with the kind it loaded.
    sprite->m_kind = kSpriteKindBitmap;
}

TEST_F(SpriteBuiltinsTest, BackgroundIndicesNameSpritesInNewFormatGames)
{
    // In the old format index 0 is bg_block, whose entry 4 starts at x 64: u is 0.25. The same
    // index names spr_uv, at x 10, once the flag below is set.
    EXPECT_FLOAT_EQ(LeftU("draw_background", {Num(0), Num(0), Num(0)}), U(64));
    g_GameHeader.newFormat = true;
    EXPECT_FLOAT_EQ(LeftU("draw_background", {Num(kUvSprite), Num(0), Num(0)}), U(10));
    EXPECT_FLOAT_EQ(LeftU("draw_background_stretched", {Num(kThreeFrames), Num(0), Num(0), Num(5), Num(5)}), U(0))
        << "frame 0 of the sprite";
    // There are only two sprites, so 5 misses. The report still speaks of a background although
    // the sprite table was searched.
    BuiltinCall missing = Call("draw_background", {Num(5), Num(0), Num(0)});
    EXPECT_EQ(missing.reports, std::vector<std::string>{"Trying to draw non-existing background."});
    // The texture queries read the background table in every format.
    BuiltinCall texture = Call("background_get_texture", {Num(0)});
    EXPECT_EQ(texture.Kind(), KIND_PTR);
}

TEST_F(SpriteBuiltinsTest, TextureQueriesGiveHandlesAndCoordinatesOfTheEntries)
{
    BuiltinCall texture = Call("sprite_get_texture", {Num(kUvSprite), Num(0)});
    ASSERT_EQ(texture.Kind(), KIND_PTR);
    // Handles from TextureHandle_First upwards stand for page entries; smaller values are plain
    // texture ids, as the run-time sprite below shows.
    EXPECT_GE(texture.result.v64, TextureHandle_First);
    EXPECT_NE(TextureHandle_ToEntry(texture.result.v64), nullptr);

    BuiltinCall uvs = Call("sprite_get_uvs", {Num(kUvSprite), Num(0)});
    // The order is left, top, right, bottom, the trim offset, then the share of the full size that
    // is kept: 30 / 32 and 40 / 50. The edges are written as a float reciprocal times a pixel
    // because the lists are compared exactly, without a tolerance.
    const std::vector<double> expected = {double(1.0f / 256) * 10, double(1.0f / 128) * 20, double(1.0f / 256) * 40,
                                          double(1.0f / 128) * 60, 1, 2, 30.0 / 32, 40.0 / 50};
    EXPECT_EQ(Elements(uvs), expected);

    self->imageIndex = 1.5f;
    BuiltinCall frameUvs = Call("sprite_get_uvs", {Num(kThreeFrames), Num(-1)}, self);
    const std::vector<double> frame = Elements(frameUvs);
    ASSERT_EQ(frame.size(), 8u);
    EXPECT_DOUBLE_EQ(frame[0], 16.0 / 256) << "frame 1 by the image index";

    // A background has a single picture, so the 99 has no effect and the coordinates are those of
    // entry 4: left 64 / 256, bottom (64 + 32) / 128.
    BuiltinCall backgroundUvs = Call("background_get_uvs", {Num(0), Num(99)});
    const std::vector<double> background = Elements(backgroundUvs);
    ASSERT_EQ(background.size(), 8u);
    EXPECT_DOUBLE_EQ(background[0], 64.0 / 256);
    EXPECT_DOUBLE_EQ(background[3], 96.0 / 128);
}

TEST_F(SpriteBuiltinsTest, AFrameWhoseTextureIsAPlainTextureIdHasTheWholeTexture)
{
    // A run-time frame: its own texture id, no page entry.
    const int32_t added = Sprite_AddNew();
    CSprite* sprite = Sprite_Get(added);
    std::vector<uint32_t> pixels(16, 0xFFFFFFFFu);
    ASSERT_TRUE(sprite->LoadFromPixels(reinterpret_cast<const uint8_t*>(pixels.data()), 4, 4, 1, false, false, false,
                                       0, 0, true));
    BuiltinCall texture = Call("sprite_get_texture", {Num(added), Num(0)});
    ASSERT_EQ(texture.Kind(), KIND_PTR);
    EXPECT_LT(texture.result.v64, TextureHandle_First);
    // With no page entry there is no rectangle and no trim: the corners are 0, 0 and 1, 1, the
    // offsets 0 and both shares 1.
    EXPECT_EQ(Elements(Call("sprite_get_uvs", {Num(added), Num(0)})), (std::vector<double>{0, 0, 1, 1, 0, 0, 1, 1}));
}

TEST_F(SpriteBuiltinsTest, DrawSelfDrawsTheInstanceAsItIs)
{
    self->spriteIndex = kThreeFrames;
    self->imageIndex = 1.9f;
    self->imageXScale = 2.0f;
    self->imageBlend = 0x0000FF;
    self->imageAlpha = 1.0f;
    // draw_self must work from the instance it is given. The global starts as null and must be
    // null again afterwards.
    g_DrawingInstance = nullptr;
    ClearCalls();
    BuiltinCall call = Call("draw_self", {}, self);
    EXPECT_TRUE(call.Quiet());
    EXPECT_EQ(g_DrawingInstance, nullptr);
    const std::vector<RecordedDraw> draws = Flushed();
    ASSERT_EQ(draws.size(), 1u);
    const std::vector<VertexTex> v = draws[0].Vertices<VertexTex>();
    EXPECT_FLOAT_EQ(v[0].u, U(16));
    // The sprite is 16 wide and the x scale is 2, so the top edge between the first two vertices
    // is 32 long.
    EXPECT_FLOAT_EQ(v[1].x - v[0].x, 32.0f);
    // The blend is in script order, 0xBBGGRR, while the vertex holds 0xAARRGGBB: red 0x0000FF
    // moves to 0xFF0000 under the full alpha byte.
    EXPECT_EQ(v[0].colour, 0xFFFF0000u);

    self->spriteIndex = 9;
    EXPECT_EQ(Call("draw_self", {}, self).reports, std::vector<std::string>{"Trying to draw non-existing sprite."});
    self->spriteIndex = -1;
    EXPECT_EQ(Call("draw_self", {}, self).reports, std::vector<std::string>{"Trying to draw non-existing sprite."});
}

// The vertices draw_text makes for a value, and those of the text itself.
TEST_F(SpriteBuiltinsTest, DrawTextDrawsTheTextFormOfItsValue)
{
    // Joins the vertex bytes of all draws of one action, so two ways of drawing the same text can
    // be compared whole, including place, colour and texture coordinates.
    auto bytesOf = [&](auto draw) {
        ClearCalls();
        draw();
        std::vector<uint8_t> bytes;
        for (const RecordedDraw& d : Flushed()) bytes.insert(bytes.end(), d.bytes.begin(), d.bytes.end());
        return bytes;
    };
    struct Case {
        RValue (*value)();
        const char* text;
    } cases[] = {
        {[] { return Num(1.5); }, "1.50"},
        {[] { return Num(3); }, "3"},
        {[] { return Str("a#b"); }, "a#b"},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> drawn = bytesOf([&] { Call("draw_text", {Num(5), Num(6), c.value()}); });
        const std::vector<uint8_t> expected = bytesOf([&] { Text_Draw(5, 6, c.text, -1, -1); });
        // Without this, two calls that both draw nothing would compare as equal and pass.
        EXPECT_FALSE(expected.empty()) << c.text;
        EXPECT_EQ(drawn, expected) << c.text;
    }
    const std::vector<uint8_t> wrapped = bytesOf([&] {
        Call("draw_text_ext_transformed_colour", {Num(5), Num(6), Num(12.25), Num(-1), Num(-1), Num(2), Num(2),
                                                  Num(90), Num(0xFF), Num(0xFF), Num(0xFF00), Num(0xFF00), Num(0.5)});
    });
    const std::vector<uint8_t> direct =
        bytesOf([&] { Text_DrawTransformedColour(5, 6, "12.25", -1, -1, 2, 2, 90, 0xFF, 0xFF, 0xFF00, 0xFF00, 0.5f); });
    EXPECT_EQ(wrapped, direct);
}

TEST_F(SpriteBuiltinsTest, StringMeasuresUseTheCurrentFont)
{
    const double width = Call("string_width", {Str("abc")}).Real();
    EXPECT_EQ(width, Text_Width("abc", -1, -1));
    EXPECT_GT(width, 0);
    const double wrap = width + 2; // "abc" fits, "abc def" does not
    const double wrapped = Call("string_height_ext", {Str("abc def"), Num(-1), Num(wrap)}).Real();
    EXPECT_EQ(wrapped, Text_Height("abc def", -1, int(wrap)));
    EXPECT_EQ(wrapped, 2 * Call("string_height", {Str("abc def")}).Real()) << "two lines";
    // The measured width is that of the widest line. After the break this is "abc", so the result
    // equals the width measured first.
    EXPECT_EQ(Call("string_width_ext", {Str("abc def"), Num(-1), Num(wrap)}).Real(), width);
    // An emoji the font lacks adds nothing and takes no other character with it.
    EXPECT_EQ(Call("string_width", {Str("\xF0\x9F\x98\x80" "abc")}).Real(), width);
    Call("draw_set_halign", {Num(1)});
    Call("draw_set_valign", {Num(2)});
    // Two different values are used, so a mix-up of the horizontal and the vertical setting would
    // show.
    EXPECT_EQ(g_TextState.halign, 1);
    EXPECT_EQ(g_TextState.valign, 2);
    Call("draw_set_font", {Num(4)});
    EXPECT_EQ(g_TextState.font, -1) << "no font 4: the built-in font";
    // The text state is global, so the alignment set above would otherwise carry over to the next
    // test that draws text.
    Text_ResetState();
}

} // namespace
