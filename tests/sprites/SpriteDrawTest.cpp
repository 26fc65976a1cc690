// Sprite drawing on the recording device: culling by the bounding radius
// against the visible room rectangle, frame wrapping, stretching, and the
// operations that never cull.
#include "Files/Graphics_API/Graphics_RenderState.h"
#include "Files/Sprite/Sprite_Draw.h"
#include "SpriteTestSupport.h"
#include "graphics_draw/DrawFixture.h"

namespace {

// Recorded vertices are read through this layout of 24 bytes, so the order and size of the fields
// must match what the draw calls emit.
struct V24 {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

class SpriteDrawTest : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        Open(640, 480);
        // The culling numbers in the tests rest on this visible rectangle of 0..640 by 0..480. The
        // flush and ClearCalls after it keep the setup out of the recorded calls.
        GR_D3D_SetViewArea(0, 0, 640, 480, 0);
        GraphicsFlush();
        ClearCalls();
    }
    void TearDown() override
    {
        // Both modes outlast a test, so they are put back here. The sprites go before the textures
        // are freed, and the base class closes last.
        GR_D3D_Set3DMode(false);
        GR_D3D_SetViewCullingOff(false);
        sprites.clear();
        GR_Texture_FreeAll();
        DrawTest::TearDown();
    }
    // A 12 x 16 sprite with origin (0, 0): radius sqrt(144 + 256) = 20.
    CSprite* Sprite20(int frames = 1)
    {
        // The strip is 12 columns wide per frame. The list owns the sprites, and the returned
        // pointers stay good when it grows, as only the owning pointers move.
        sprites.push_back(PictureSprite(std::vector<std::string>(16, std::string(size_t(12 * frames), '#')), frames));
        return sprites.back().get();
    }
    std::vector<std::unique_ptr<CSprite>> sprites;
};

TEST_F(SpriteDrawTest, CullingTouchesTheVisibleRectangleByTheRadiusTimesTheScale)
{
    CSprite* s = Sprite20();
    ASSERT_EQ(s->m_boundingRadius, 20);
    struct Case {
        // Touching the edge still draws: -20 + 20 = 0 is in, -21 + 20 = -1 is out. At scale -2 the
        // reach is 40, the sign being ignored. On the right 660 - 20 = 640 is in, and at the
        // bottom 501 - 20 = 481 is out.
        float x, y, xscale;
        bool drawn;
    } cases[] = {
        {-20, 100, 1, true},  {-21, 100, 1, false}, {-40, 100, -2, true}, {-41, 100, -2, false},
        {660, 100, 1, true},  {661, 100, 1, false}, {100, -20, 1, true},  {100, 501, 1, false},
    };
    for (const Case& c : cases) {
        ClearCalls();
        EXPECT_EQ(SpriteDraw(s, 0, c.x, c.y, c.xscale, 1, 0, 0xFFFFFF, 1), c.drawn) << c.x << "," << c.y;
        EXPECT_EQ(Flushed().size(), c.drawn ? 1u : 0u) << c.x << "," << c.y;
    }
    // The simple draw ignores the scale: skipped where the scaled draw is not.
    EXPECT_TRUE(SpriteDraw(s, 0, -21, 100, 2, 2, 0, 0xFFFFFF, 1));
    // At scale 2 the reach of 40 brings x = -21 into view; here it stays 20.
    EXPECT_FALSE(SpriteDrawSimple(s, 0, -21, 100));
    EXPECT_TRUE(SpriteDrawSimple(s, 0, -20, 100));
}

TEST_F(SpriteDrawTest, ThreeDModeAndViewCullingOffTurnTheTestsOff)
{
    CSprite* s = Sprite20();
    // 3D mode lifts the test for SpriteDraw only. The other two draws still cull until view
    // culling itself is turned off.
    GR_D3D_Set3DMode(true);
    EXPECT_TRUE(SpriteDraw(s, 0, -500, 100, 1, 1, 0, 0xFFFFFF, 1));
    EXPECT_FALSE(SpriteDrawSimple(s, 0, -500, 100));
    EXPECT_FALSE(s->DrawGeneral(0, 0, 0, 12, 16, -500, 100, 1, 1, 0, 0, 0, 0, 0, 1));
    GR_D3D_Set3DMode(false);
    GR_D3D_SetViewCullingOff(true);
    EXPECT_TRUE(SpriteDrawSimple(s, 0, -500, 100));
    EXPECT_TRUE(s->DrawGeneral(0, 0, 0, 12, 16, -500, 100, 1, 1, 0, 0, 0, 0, 0, 1));
}

TEST_F(SpriteDrawTest, FrameIndicesWrapInEveryOperation)
{
    CSprite* s = Sprite20(3);
    ASSERT_EQ(s->m_frameCount, 3);
    struct Case {
        // Negative frames count from the end: -1 is frame 2, and -4 + 6 = 2 as well.
        int frame, expected;
    } cases[] = {{-1, 2}, {7, 1}, {3, 0}, {-4, 2}};
    for (const Case& c : cases) {
        ClearCalls();
        ASSERT_TRUE(SpriteDraw(s, c.frame, 100, 100, 1, 1, 0, 0xFFFFFF, 1));
        ASSERT_TRUE(s->DrawPart(c.frame, 0, 0, 4, 4, 10, 10, 1, 1, 0xFFFFFF, 1));
        ASSERT_TRUE(s->DrawStretched(c.frame, 0, 0, 8, 8, 0xFFFFFF, 1));
        for (const RecordedDraw& d : Flushed())
            EXPECT_EQ(d.texture, DeviceTextureOf(s->m_textures[size_t(c.expected)])) << c.frame;
    }
    CSprite empty;
    EXPECT_FALSE(SpriteDraw(&empty, 0, 100, 100, 1, 1, 0, 0xFFFFFF, 1));
    EXPECT_FALSE(SpriteDrawSimple(&empty, -1, 100, 100));
}

TEST_F(SpriteDrawTest, StretchedDrawsIgnoreTheOriginAndNeedASize)
{
    sprites.push_back(PictureSprite(std::vector<std::string>(16, std::string(16, '#')), 1, 8, 8));
    CSprite* s = sprites.back().get();
    // A zero width is refused before anything reaches the device.
    EXPECT_FALSE(s->DrawStretched(0, 50, 60, 0, 8, 0xFFFFFF, 1));
    EXPECT_TRUE(Flushed().empty());
    ASSERT_TRUE(s->DrawStretched(0, 50, 60, 32, 8, 0xFFFFFF, 1));
    std::vector<RecordedDraw> draws = Flushed();
    ASSERT_EQ(draws.size(), 1u);
    std::vector<V24> v = draws[0].Vertices<V24>();
    ASSERT_EQ(v.size(), 6u);
    // With the origin applied, the corner would be at 50 - 8 * 2 = 34 and 60 - 8 / 2 = 56. The
    // opposite corner, v[2], is the position plus the size: 82 and 68.
    EXPECT_FLOAT_EQ(v[0].x, 50);
    EXPECT_FLOAT_EQ(v[0].y, 60);
    EXPECT_FLOAT_EQ(v[2].x, 82);
    EXPECT_FLOAT_EQ(v[2].y, 68);
}

TEST_F(SpriteDrawTest, AFrameWithoutATextureReportsTheSpriteByName)
{
    CSprite* s = Sprite20();
    s->m_name = "spr_lost";
    GR_Texture_Free(s->m_textures[0]); // the entry now names a texture not in use
    RecordingConsole console;
    tagIConsole* saved = dbg_csol;
    dbg_csol = &console;
    EXPECT_FALSE(SpriteDraw(s, 0, 100, 100, 1, 1, 0, 0xFFFFFF, 1));
    dbg_csol = saved;
    EXPECT_NE(console.text.find("Error attempting to draw sprite spr_lost\n"), std::string::npos) << console.text;
    // The texture is already freed, so the sprite must no longer name it when TearDown destroys
    // the sprite.
    s->m_textures[0] = -1;
}

} // namespace
