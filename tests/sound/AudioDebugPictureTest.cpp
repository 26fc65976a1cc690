// The audio debug display drawn on the OpenGL device under Xvfb over a
// context whose silent device has no mix thread (so the sources' offsets are
// exactly the frames the test advanced): a streamed-style source with two
// queued buffers, a sound's source with its named buffer, and a stopped
// source that gets no line; compared pixel by pixel with the committed
// reference tests/sound/data/audio_debug.png (VL_WRITE_REFERENCES=1 rewrites it).
#include <gtest/gtest.h>

#include <vector>

#include "Files/Debug/Debug_Overlay.h"
#include "Files/Debug/Debug_OverlayText.h"
#include "Files/Graphics/Graphics_BuiltinTexture.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Run/GameData.h"
#include "Files/Sound/Audio_Debug.h"
#include "Files/Sound/OBOpenAL/ALInternal.h"
#include "support/PictureTest.h"

namespace {

constexpr int kWidth = 640, kHeight = 200;

class AudioDebugPicture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(PictureTest_OpenDevice(kWidth, kHeight)) << "no display: run under xvfb-run";
        ASSERT_TRUE(GR_BuiltinTexture_Register(g_BuiltinTextureTable, g_BuiltinTextureTableSize));
    }
    static void TearDownTestSuite() { GR_D3D_Shutdown(); }

    void SetUp() override
    {
        g_GameHeader = GameHeader();
        Draw_InitDefaults();
        Text_ResetState();
        ALu_ResetClock();
        Panning_Init(&device);
        context = alcCreateContext(&device, nullptr);
        ASSERT_NE(context, nullptr);
        alcMakeContextCurrent(context);
    }
    void TearDown() override
    {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        ALu_ResetClock();
        Draw_FreeDefaultFont();
        GR_Texture_DeleteAll();
    }
    ALuint Buffer(const std::vector<int16_t>& samples, int frequency)
    {
        ALuint name = 0;
        alGenBuffers(1, &name);
        alBufferData(name, AL_FORMAT_MONO16, samples.data(), ALsizei(samples.size() * 2), frequency);
        return name;
    }
    ALuint Source()
    {
        ALuint name = 0;
        alGenSources(1, &name);
        return name;
    }
    std::vector<uint8_t> Draw()
    {
        EXPECT_TRUE(Start_Frame());
        GR_D3D_SetViewport(0, 0, kWidth, kHeight);
        GR_D3D_SetViewArea(0, 0, float(kWidth), float(kHeight), 0);
        Draw_Clear(0xFF302010u);
        DebugOverlay_BeginDraw();
        AudioDebug_Draw();
        DebugOverlay_EndDraw();
        GraphicsFlush();
        std::vector<uint8_t> picture = PictureTest_ReadScreen(kWidth, kHeight);
        End_Frame(false);
        return picture;
    }

    ALCdevice_null device;
    ALCcontext* context = nullptr;
};

TEST_F(AudioDebugPicture, PlayingSourcesWithTheirNumbersQueuesAndPlayingSample)
{
    // The built-in font: "@" is 21 pixels high and "M" advances 9.
    const float h = DebugOverlay_LineHeight();
    EXPECT_EQ(h, 23.0f);
    EXPECT_EQ(DebugOverlay_TextWidth("MMMMMMMM", -1), 72.0f);
    EXPECT_EQ(DebugOverlay_TextWidth("MMMMMMMM", 3), 27.0f);

    std::vector<int16_t> block(8000, 1000), tone(12000, 2000);
    ALuint stopped = Source();
    ALuint streamed = Source();
    ALuint plain = Source();
    ALuint halves[2] = {Buffer(block, 16000), Buffer(block, 16000)};
    alSourceQueueBuffers(streamed, 2, halves);
    alSourcef(streamed, AL_GAIN, 0.5f);
    ALuint named = Buffer(tone, 16000);
    alBufferName(named, "snd_tone");
    alSourcei(plain, AL_BUFFER, ALint(named));
    alSourcei(stopped, AL_BUFFER, ALint(named));
    alSourcePlay(streamed);
    alSourcePlay(plain);
    // 3000 frames of the 48 kHz device are 999 frames of the 16 kHz buffers
    // (the mixer's fixed-point step rounds down).
    ALu_Advance(&device, 3000);
    ALint offset = -1;
    alGetSourcei(streamed, AL_SAMPLE_OFFSET, &offset);
    EXPECT_EQ(offset, 999);

    std::vector<uint8_t> picture = Draw();
    ASSERT_FALSE(picture.empty());
    // The streamed source's line: its first box from x = 10 + 4 * 27 + 45 + 2 * 72
    // = 307, 100 wide, the marker at 307 + 999 * 100 / 8000 = 319; the second box at 412.
    auto pixel = [&](int x, int y) {
        const uint8_t* p = &picture[(size_t(y) * kWidth + size_t(x)) * 4];
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]; // RGB
    };
    const int row = int(100 + 2 * h) + 3;
    EXPECT_EQ(pixel(308, row), 0xFFFFFFu);
    EXPECT_EQ(pixel(319, row), 0x0000FFu);
    EXPECT_EQ(pixel(406, row), 0xFFFFFFu);
    EXPECT_NE(pixel(409, row), 0xFFFFFFu); // the gap between the boxes
    EXPECT_EQ(pixel(413, row), 0xFFFFFFu);
    EXPECT_NE(pixel(413, row + int(h)), 0xFFFFFFu); // the sound's source has no queue
    PictureTest_ExpectReference("tests/sound/data/audio_debug.png", picture.data(), kWidth, kHeight,
                                PictureAlpha::Opaque);
}

TEST_F(AudioDebugPicture, WithoutAContextNothingIsDrawnAndWithoutPlayingSourcesOnlyTheTitles)
{
    alcMakeContextCurrent(nullptr);
    std::vector<uint8_t> empty = Draw();
    alcMakeContextCurrent(context);
    std::vector<uint8_t> titles = Draw();
    ASSERT_EQ(empty.size(), titles.size());
    // Pixels differ only in the two title lines.
    const int end = int(100 + 2 * DebugOverlay_LineHeight()) + 1;
    size_t changedOutside = 0, changedInside = 0;
    for (size_t i = 0; i < empty.size(); i += 4) {
        const int y = int(i / 4 / kWidth);
        const bool differs = empty[i] != titles[i] || empty[i + 1] != titles[i + 1] || empty[i + 2] != titles[i + 2];
        (y >= 99 && y < end ? changedInside : changedOutside) += differs;
    }
    EXPECT_EQ(changedOutside, 0u);
    EXPECT_GT(changedInside, 100u);
}

} // namespace
