// Vector sprites: the data block into the model (versions, counts bounded by
// the block, gradients, run-length masks), what loading a record sets in the
// sprite and the refusal of a container whose vector data is malformed,
// collision_shape's triangle test through the built-in table, and pictures (run
// under xvfb-run, compared with the references in tests/sprites/data) of room
// instances showing a vector sprite at two scales, of draw_shape with a clip
// beside draw_shape_string, which draws nothing, and of a vector sprite drawn
// stretched (origin ignored) and tiled (wrapped columns and rows), and of a
// ".obs" file with a radial gradient, fringes, a bitmap fill and a clip; a
// bytecode game's draw_shape run without a begin leaves drawing on.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Assembler.h"

#include "Files/Code/Code_ErrorReport.h"
#include "Files/Graphics/Graphics_RoomDraw.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Graphics_API/Graphics_FunctionsM.h"
#include "Files/Graphics_API/Graphics_RenderState.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Runner/FrameLoop.h"
#include "Platform/MemoryManager.h"
#include "Files/IO/LoadSave.h"
#include "Files/Runner/CommandLine.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Sprite/Sprite_Vector.h"
#include "support/BuiltinCall.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"
#include "support/GamePictureTest.h"
#include "support/RecordingConsole.h"
#include "support/TestPaths.h"
#include "support/VectorBlock.h"
#include "skeletons/SkeletonGame.h"

namespace {

constexpr uint32_t kRed = VectorBlock::Colour(255, 0, 0, 255);
constexpr int kDraw = 8;

TEST(VectorModel, VersionsDecideTheMeshCounts)
{
    for (int version : {4, 5, 6, 8}) {
        SCOPED_TRACE(version);
        const std::vector<uint8_t> block = TriangleBlock(kRed, 2, version);
        VectorModel model;
        std::string error;
        ASSERT_TRUE(VectorModel_Read(block.data(), block.size(), &model, &error)) << error;
        EXPECT_EQ(model.version, version);
        ASSERT_EQ(model.items.size(), 1u);
        EXPECT_EQ(model.items[0].id, 7);
        const VectorSubshape& sub = model.items[0].subshapes.at(0);
        EXPECT_EQ(sub.meshes.at(0).fillVertices.size(), 6u);
        EXPECT_EQ(sub.meshes[0].fillTriangles.size(), 3u);
        EXPECT_EQ(sub.meshes[0].lineTriangles.size(), 12u);
        EXPECT_EQ(sub.fills.at(0).colour, 0xFFFF0000u);
        EXPECT_EQ(sub.lineColours.at(0), 0xFFFFFFFFu);
        ASSERT_EQ(model.frames.size(), 2u);
        EXPECT_EQ(model.frames[1].objects.at(0).multiplier[0], 256);
        EXPECT_FLOAT_EQ(model.bounds[1], 20.0f);
    }
}

TEST(VectorModel, MalformedBlocksAreRefusedWhole)
{
    const std::vector<uint8_t> good = TriangleBlock(kRed, 2); // two frames of 120 bytes end it
    struct Case {
        size_t cut;     // bytes kept (0: all)
        size_t patchAt; // a word replaced (0: none)
        uint32_t patch;
        const char* reason;
    } cases[] = {
        {2, 0, 0, "ends inside a word"},
        {0, 8, 0x40000000u, "item count"},
        {0, 36, 0x7FFFFFFFu, "subshapes"},
        {0, 48, 0x00100000u, "subshape's counts"},
        {0, 76, 0x10000000u, "list passes the end"},
        {good.size() - 8, 0, 0, "objects pass the end"},
        // The last frame's huge object count, the block ending inside the frame's bounds.
        {good.size() - 108, good.size() - 120, 0x7FFFFFFFu, "ends inside a word"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        std::vector<uint8_t> block = good;
        if (c.cut) block.resize(c.cut);
        if (c.patchAt) std::memcpy(&block[c.patchAt], &c.patch, 4);
        VectorModel model;
        std::string error;
        EXPECT_FALSE(VectorModel_Read(block.data(), block.size(), &model, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_TRUE(model.items.empty());
        EXPECT_TRUE(model.frames.empty());
    }
    VectorModel model;
    EXPECT_FALSE(VectorModel_Read(nullptr, 0, &model, nullptr));
}

TEST(VectorModel, GradientColoursAndMaskRuns)
{
    VectorFill g;
    g.stops = {{0, 0xFF000000u}, {255, 0xFFFFFFFFu}};
    EXPECT_EQ(VectorGradient_Colour(g, 128), 0xFE7F7F7Fu);
    EXPECT_EQ(VectorGradient_Colour(g, 360), 0xFFFFFFFFu); // a radial corner: the last colour
    EXPECT_EQ(VectorGradient_Colour(g, -5), 0xFF000000u);

    std::vector<std::vector<uint8_t>> masks;
    VectorMasks_Unpack({{0x85, 0x05, 0xFF}}, 4, 4, &masks);
    ASSERT_EQ(masks.size(), 1u);
    const std::vector<uint8_t> want = {1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1};
    EXPECT_EQ(masks[0], want); // the last run stops at the mask's end
}

TEST(VectorModel, AMeshOfMorePointsThanADrawTakesIsSkippedWithItsMessage)
{
    // Two meshes of one triangle each: 65537 fill vertices (skipped), then 65536.
    auto model = std::make_unique<VectorModel>();
    VectorItem item;
    item.kind = VectorItem_Shape;
    item.id = 3;
    VectorSubshape sub;
    VectorFill fill;
    fill.kind = VectorFill_Solid;
    fill.colour = 0xFFFF0000u;
    sub.fills = {fill};
    for (size_t points : {65537u, 65536u}) {
        VectorMesh mesh;
        mesh.fillStyle = 0;
        mesh.fillVertices.assign(points * 2, 0.0f);
        mesh.fillTriangles = {0, 1, 2};
        sub.meshes.push_back(std::move(mesh));
    }
    item.subshapes = {std::move(sub)};
    model->items = {std::move(item)};
    VectorFrame frame;
    frame.objects.resize(1);
    frame.objects[0].shows = 1;
    frame.objects[0].matrix.m[0] = frame.objects[0].matrix.m[5] = frame.objects[0].matrix.m[10] = 1;
    frame.objects[0].matrix.m[15] = 1;
    model->frames = {frame};
    CSprite sprite;
    sprite.m_kind = kSpriteKindVector;
    sprite.AdoptVectorModel(model.release(), 0, 0);
    RecordingConsole debug;
    tagIConsole* saved = dbg_csol;
    dbg_csol = &debug;
    sprite.DrawVector(-1, 0, 0, 10, 10, 1, 1, 0, 0xFFFFFF, 1);
    dbg_csol = saved;
    EXPECT_EQ(debug.text, "SWF subshape has too many verts!!\n");
}

vlpack::GameDescription VectorGame(std::vector<uint8_t> body, std::vector<vlpack::ObjectEvent> events = {})
{
    vlpack::GameDescription game;
    game.header.windowWidth = 320;
    game.header.windowHeight = 240;
    vlpack::Sprite sprite;
    sprite.name = "spr_vector";
    sprite.extendedHeader = true;
    sprite.kind = 1;
    sprite.vectorVersion = 8;
    sprite.body = std::move(body);
    game.sprites = {sprite};
    vlpack::Object shape = MakeObject("shape", std::move(events));
    shape.sprite = 0;
    game.objects = {shape};
    vlpack::RoomInstance big = Placed(0, 100002, 150, 60);
    big.scaleX = 3;
    big.scaleY = 2;
    big.rotation = 30;
    vlpack::Room room = MakeRoom("room", {Placed(0, 100001, 40, 40), big});
    room.width = 320;
    room.height = 240;
    room.colour = 0x302010;
    game.rooms = {room};
    return game;
}

TEST(VectorSpriteRecord, RecordMakesTheModelAndAMalformedOneRefusesTheContainer)
{
    GameHarness harness;
    ASSERT_TRUE(harness.Load(VectorGame(TriangleBlock(kRed, 4)))) << harness.Error();
    CSprite* sprite = Sprite_Get(0);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->m_kind, kSpriteKindVector);
    ASSERT_NE(sprite->Vector(), nullptr);
    EXPECT_EQ(sprite->m_frameCount, 4);
    EXPECT_EQ(sprite->WrapFrame(-1), 3);
    EXPECT_EQ(sprite->m_width, 20);
    EXPECT_EQ(sprite->m_height, 20);
    harness.End();

    std::vector<uint8_t> cut = TriangleBlock(kRed, 4);
    cut.resize(cut.size() - 40);
    GameHarness refused;
    EXPECT_FALSE(refused.Load(VectorGame(cut)));
    EXPECT_NE(refused.Error().find("bad game file: SPRT chunk: the vector data of sprite 0: "), std::string::npos)
        << refused.Error();
}

TEST(VectorSpriteRecord, CollisionShapeTestsTheFillTriangles)
{
    GameHarness harness;
    ASSERT_TRUE(harness.Load(VectorGame(TriangleBlock(kRed)))) << harness.Error();
    struct Case {
        double id, x, y, angle, xscale, yscale, px, py;
        bool hit;
    } cases[] = {
        {7, 100, 100, 0, 1, 1, 105, 105, true},
        {7, 100, 100, 0, 1, 1, 110, 110, false}, // on the hypotenuse: u + v = 1
        {7, 100, 100, 0, 2, 2, 115, 115, true},  // twice the size
        {7, 100, 100, 90, 1, 1, 105, 95, true},  // turned a quarter: the triangle lies above
        {7, 100, 100, 0, 1, 1, 95, 105, false},
        {8, 100, 100, 0, 1, 1, 105, 105, false}, // no item of that id
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.px << ", " << c.py);
        RValue r = Builtin_CallNumbers("collision_shape", {0, c.id, c.x, c.y, c.angle, c.xscale, c.yscale, c.px, c.py});
        EXPECT_EQ(RValue_Kind(&r), uint32_t(KIND_BOOL));
        EXPECT_EQ(r.val != 0, c.hit);
    }
    // A sprite that does not exist is reported and leaves the result undefined.
    RecordingConsole release;
    tagIConsole* saved = rel_csol;
    const bool savedHeadless = g_Options.headless;
    rel_csol = &release;
    g_Options.headless = true;
    RValue r = Builtin_CallNumbers("collision_shape", {5, 7, 0, 0, 0, 1, 1, 0, 0});
    rel_csol = saved;
    g_Options.headless = savedHeadless;
    g_RuntimeErrors.errorSeen = false;
    g_RuntimeErrors.lastErrorText = RefString_Drop(g_RuntimeErrors.lastErrorText);
    EXPECT_EQ(RValue_Kind(&r), uint32_t(KIND_UNDEFINED));
    EXPECT_NE(release.text.find("Trying to draw non-existing sprite."), std::string::npos) << release.text;
    harness.End();
}

using VectorPictureTest = GamePictureTest;

TEST_F(VectorPictureTest, InstancesShowTheSpriteAtTwoScales)
{
    ASSERT_TRUE(harness.Load(VectorGame(TriangleBlock(kRed, 2)))) << harness.Error();
    harness.Start();
    harness.RunFrames(1);
    ExpectPicture("tests/sprites/data/vector_two_scales.png");
}

TEST_F(VectorPictureTest, ShapesWithAClipAndAShapeStringThatDrawsNothing)
{
    harness.On(vlpack::EventFunctionName("shape", kDraw, 0), [](CInstance* self, CInstance*, RValue*, int, RValue**) {
        if (self->id != 100001)
            return;
        RValue args[11];
        for (RValue& a : args) RValue_SetReal(&a, 1);
        RValue_SetReal(&args[0], 0);
        RValue_CreateString(&args[2], "hello");
        Builtin_Call("draw_shape_string", std::vector<RValue>(args, args + 11), nullptr);
        // A clip at depth 1 masking depths 2 and 3: the shape at depth 2 shows
        // only where the two overlap; the one at depth 6 comes after the clip ended.
        Builtin_CallNumbers("draw_shape", {0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        Builtin_CallNumbers("draw_shape", {0, 7, 1, 3, 160, 80, 5, 5, 0, 0xFFFFFF, 0, 1});
        Builtin_CallNumbers("draw_shape", {0, 7, 2, 0, 200, 60, 5, 5, 0, 0x00FFFF, 0, 1});
        Builtin_CallNumbers("draw_shape", {0, 7, 6, 0, 40, 140, 3, 3, 0, 0xFFFFFF, 0x000080, 1});
        Builtin_CallNumbers("draw_shape", {0, -2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    });
    ASSERT_TRUE(harness.Load(VectorGame(TriangleBlock(kRed), {{kDraw, 0}}))) << harness.Error();
    harness.Start();
    harness.RunFrames(1);
    ExpectPicture("tests/sprites/data/vector_shapes.png");
}

TEST_F(VectorPictureTest, StretchedAndTiledDrawsOfAVectorSprite)
{
    harness.On(vlpack::EventFunctionName("shape", kDraw, 0), [](CInstance* self, CInstance*, RValue*, int, RValue**) {
        if (self->id != 100001)
            return;
        // Tiles at half size, dimmed, over the room from a point that is not
        // on the tile grid: the first row and column are cut by the edges.
        Builtin_CallNumbers("draw_sprite_tiled_ext", {0, 0, 7, 3, 0.5, 0.5, 0x808080, 1});
        // Stretched to 120 x 60 with its top-left corner at (100, 90), the
        // origin (10, 10) notwithstanding; then 40 x 160 in frame -1.
        Builtin_CallNumbers("draw_sprite_stretched", {0, 0, 100, 90, 120, 60});
        Builtin_CallNumbers("draw_sprite_stretched_ext", {0, -1, 250, 40, 40, 160, 0x00FF00, 1});
        // Nothing for a width of 0.
        Builtin_CallNumbers("draw_sprite_stretched", {0, 0, 10, 10, 0, 60});
    });
    vlpack::GameDescription game = VectorGame(TriangleBlock(kRed, 2), {{kDraw, 0}});
    game.sprites[0].originX = 10;
    game.sprites[0].originY = 10;
    ASSERT_TRUE(harness.Load(game)) << harness.Error();
    harness.Start();
    harness.RunFrames(1);
    ExpectPicture("tests/sprites/data/vector_stretched_tiled.png");
}

// A version 7 block, as a ".obs" file holds it, of four items: a 2 x 2 bitmap
// (red, green, blue, white texels), a 60-pixel square filled with a radial
// gradient (yellow in the middle to blue) with fringes along its border, a
// square filled with the bitmap (repeated, 10 pixels a texel) and a white
// diamond. One frame: the gradient square; the diamond as a clip (depth 2,
// clip depth 3) over the bitmap square at depth 3 beside it; the bitmap square
// again, unclipped, below them. 140 x 140 pixels.
std::vector<uint8_t> FeaturesBlock()
{
    VectorBlock b;
    b.Word(0x80000000u).Word(7);
    b.Word(4);                                        // items
    b.Word(2).Word(1).Word(6).Word(2).Word(2);        // bitmap id 1: direct colours, 2 x 2
    b.Word(16).Word(0).Word(0);                       // 16 bytes of colours, no alpha, no table
    b.Word(VectorBlock::Colour(255, 0, 0, 255)).Word(VectorBlock::Colour(0, 255, 0, 255));
    b.Word(VectorBlock::Colour(0, 0, 255, 255)).Word(VectorBlock::Colour(255, 255, 255, 255));
    const float square[] = {0, 0, 1200, 0, 1200, 1200, 0, 1200};
    // A shape of one subshape with one fill and one mesh of four points.
    auto shape = [&](uint32_t id, auto fill, const float* points, bool fringed) {
        b.Word(1).Word(id);
        for (int k = 0; k < 4; ++k) b.Float(0);
        b.Word(1).Word(1).Word(0).Word(1); // one subshape: one fill, no line, one mesh
        fill();
        b.Word(0).Word(0).Word(0xFFFFFFFFu); // first word, fill 0, no line style
        b.Word(4).Word(0).Word(2).Word(0).Word(0);
        b.Word(fringed ? 4 : 0).Word(fringed ? 4 : 0).Word(0).Word(0);
        for (int k = 0; k < 8; ++k) b.Float(points[k]);
        for (uint32_t v : {0u, 1u, 2u, 0u, 2u, 3u}) b.Word(v);
        if (fringed) {
            for (uint32_t v : {0u, 1u, 1u, 2u, 2u, 3u, 3u, 0u}) b.Word(v);          // the border's edges
            for (float v : {-1.f, -1.f, 1.f, -1.f, 1.f, 1.f, -1.f, 1.f}) b.Float(v); // outward offsets
        }
    };
    const float scale = 16384.0f / 600.0f; // the square onto the gradient's square of +-16384
    shape(2, [&] {
        b.Word(2).Word(1);
        for (float m : {scale, 0.f, -16384.f, 0.f, scale, -16384.f, 0.f, 0.f, 1.f}) b.Float(m);
        b.Word(2).Word(0).Word(VectorBlock::Colour(255, 255, 0, 255)).Word(255).Word(VectorBlock::Colour(0, 0, 255, 255));
    }, square, true);
    shape(3, [&] {
        b.Word(3).Word(0).Word(1); // repeated, bitmap id 1
        for (float m : {0.005f, 0.f, 0.f, 0.f, 0.005f, 0.f, 0.f, 0.f, 1.f}) b.Float(m);
    }, square, false);
    const float diamond[] = {600, 0, 1200, 600, 600, 1200, 0, 600};
    shape(4, [&] { b.Word(1).Word(VectorBlock::Colour(255, 255, 255, 255)); }, diamond, false);
    b.Word(0).Word(1).Float(0).Float(2800).Float(0).Float(2800).Word(0).Word(0).Word(0);
    b.Word(4).Float(0).Float(2800).Float(0).Float(2800);
    struct Placed {
        uint32_t item, depth, clipDepth;
        float x, y;
    } placed[] = {{1, 1, 0, 0, 0}, {3, 2, 3, 1400, 0}, {2, 3, 0, 1400, 0}, {2, 4, 0, 700, 1400}};
    for (const Placed& p : placed) {
        b.Word(1).Word(p.item).Word(p.depth).Word(p.clipDepth);
        for (uint32_t w : {256u, 256u, 256u, 256u, 0u, 0u, 0u, 0u}) b.Word(w);
        for (int k = 0; k < 4; ++k) b.Float(0);
        for (float m : {1.f, 0.f, p.x, 0.f, 1.f, p.y, 0.f, 0.f, 1.f}) b.Float(m);
    }
    return b.bytes;
}

TEST_F(VectorPictureTest, AnObsFileWithAGradientFringesABitmapFillAndAClip)
{
    const std::string folder = TestPaths::MakeTempDir("vector_obs") + "/";
    const std::string saved = Platform_GetSavePrePend();
    Platform_SetSavePrePend(folder);
    const std::vector<uint8_t> block = FeaturesBlock();
    std::ofstream(folder + "shapes.obs", std::ios::binary)
        .write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size()));
    static int32_t added = -1;
    harness.On(vlpack::EventFunctionName("shape", kDraw, 0), [](CInstance* self, CInstance*, RValue*, int, RValue**) {
        if (self->id != 100001)
            return;
        // Fringes on, one target pixel wide, on the left; off on the right.
        Builtin_CallNumbers("draw_enable_swf_aa", {1});
        Builtin_CallNumbers("draw_set_swf_aa_level", {1});
        Builtin_CallNumbers("draw_sprite", {double(added), 0, 10, 50});
        Builtin_CallNumbers("draw_enable_swf_aa", {0});
        Builtin_CallNumbers("draw_sprite", {double(added), 0, 170, 50});
    });
    ASSERT_TRUE(harness.Load(VectorGame(TriangleBlock(kRed), {{kDraw, 0}}))) << harness.Error();
    RValue name;
    RValue_SetUndefined(&name);
    RValue_CreateString(&name, "shapes.obs");
    std::vector<RValue> args(6);
    for (RValue& a : args) RValue_SetReal(&a, 0); // one frame, no removal or smoothing, origin (0, 0)
    RValue_SetReal(&args[1], 1);
    args[0] = name;
    RValue r = Builtin_Call("sprite_add", args, nullptr);
    added = int32_t(r.val);
    ASSERT_GT(added, 0);
    CSprite* sprite = Sprite_Get(added);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->m_kind, kSpriteKindVector);
    EXPECT_EQ(sprite->m_width, 140);
    EXPECT_EQ(sprite->m_height, 140);
    harness.Start();
    harness.RunFrames(1);
    ExpectPicture("tests/sprites/data/vector_features.png");
    Platform_SetSavePrePend(saved);
}

// draw_sprite's simple form draws a vector frame and a skeleton frame as they
// are, at scale 1, angle 0, white and opaque, whatever the draw colour and
// alpha: a bytecode Draw event that sets the alpha to 0.25 and the colour to
// blue first draws the picture that the default draw state draws.
TEST_F(VectorPictureTest, SimpleDrawsOfVectorAndSkeletonFramesIgnoreTheDrawColourAndAlpha)
{
    vlpack::GameDescription game = VectorGame(TriangleBlock(kRed), {{kDraw, 0}});
    game.sprites.push_back(FixtureSkeletonSprite());
    game.rooms[0].instances.resize(1); // one drawer, whose Draw event draws both sprites
    game.bytecode.localCount = 1;
    const std::string draws = "push.d 40\nconv.d.v\npush.d 40\nconv.d.v\npush.d 0\nconv.d.v\npush.d 0\nconv.d.v\n"
                              "call.i draw_sprite 4\npopz.v\n"
                              "push.d 120\nconv.d.v\npush.d 100\nconv.d.v\npush.d 0\nconv.d.v\npush.d 1\nconv.d.v\n"
                              "call.i draw_sprite 4\npopz.v\nexit.i";
    const std::string changed = "push.d 0.25\nconv.d.v\ncall.i draw_set_alpha 1\npopz.v\n"
                                "push.d 16711680\nconv.d.v\ncall.i draw_set_colour 1\npopz.v\n";
    std::vector<uint8_t> pictures[2];
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "default draw state" : "alpha 0.25, blue");
        vlpack::GameDescription drawn = game;
        vlpack::Assemble(drawn, vlpack::EventFunctionName("shape", kDraw, 0), (i == 0 ? "" : changed) + draws);
        ASSERT_TRUE(harness.LoadBytecode(drawn)) << harness.Error();
        harness.Start();
        harness.RunFrames(1);
        ASSERT_TRUE(Start_Frame());
        GR_D3D_SetTextureInterpolation(false);
        DrawRoom();
        GraphicsFlush();
        const int surface = Surface_GetApplicationSurface();
        ASSERT_TRUE(Surface_Exists(surface));
        uint8_t* pixels =
            GR_Surface_ReadPixels(GR_Texture_GetNative(Surface_GetTexture(surface)), 0, 0, kWidth, kHeight);
        ASSERT_NE(pixels, nullptr);
        pictures[i].assign(pixels, pixels + size_t(kWidth) * kHeight * 4);
        MemoryManager::Free(pixels);
        End_Frame(false);
        harness.Unload();
    }
    // BGRA: the triangle's fill inside its outline, and the skeleton's red and blue halves.
    const auto at = [&](int picture, int x, int y) {
        const uint8_t* p = &pictures[picture][(size_t(y) * kWidth + size_t(x)) * 4];
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    };
    EXPECT_GE(at(0, 46, 46) >> 16, 0xF0u) << std::hex << at(0, 46, 46);
    EXPECT_EQ(at(0, 46, 46) & 0xFFFFu, 0u) << std::hex << at(0, 46, 46);
    size_t red = 0, blue = 0, differing = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            red += x >= 100 && at(0, x, y) == 0xE62828u;
            blue += x >= 100 && at(0, x, y) == 0x2828E6u;
            differing += at(0, x, y) != at(1, x, y);
        }
    EXPECT_GT(red, 100u);
    EXPECT_GT(blue, 100u);
    EXPECT_EQ(differing, 0u) << "the second picture at the triangle: " << std::hex << at(1, 46, 46);
}

// A bytecode Draw event ends a run of draw_shape calls that it never began,
// or draws a clip without a begin and then ends the run; then it draws itself.
// Nothing was saved for the end to restore: every later draw still shows, as
// in the picture of the two instances drawn plainly.
TEST_F(VectorPictureTest, ShapeRunsWithoutABeginLeaveDrawingOn)
{
    const auto drawShape = [](std::vector<double> arguments) {
        std::string code;
        for (auto it = arguments.rbegin(); it != arguments.rend(); ++it)
            code += "push.d " + std::to_string(*it) + "\nconv.d.v\n";
        return code + "call.i draw_shape 12\npopz.v\n";
    };
    const std::string end = drawShape({0, -2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    const std::string clip = drawShape({0, 7, 1, 3, 160, 80, 5, 5, 0, 0xFFFFFF, 0, 1});
    const struct {
        const char* name;
        std::string code;
    } cases[] = {{"an end without a begin", end}, {"a clip without a begin, then the end", clip + end}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vlpack::GameDescription game = VectorGame(TriangleBlock(kRed, 2), {{kDraw, 0}});
        game.bytecode.localCount = 1;
        vlpack::Assemble(game, vlpack::EventFunctionName("shape", kDraw, 0),
                         c.code + "call.i draw_self 0\npopz.v\nexit.i");
        ASSERT_TRUE(harness.LoadBytecode(game)) << harness.Error();
        harness.Start();
        harness.RunFrames(1);
        ExpectPicture("tests/sprites/data/vector_two_scales.png");
        harness.Unload();
    }
}

} // namespace
