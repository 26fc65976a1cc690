/*
 * Drives Command_ScreenSave and write_png_file against a temporary save folder, then decodes the
 * PNG found there and compares its pixels byte for byte. The fixture opens a null window of 320 x
 * 200 and installs FakeReader, which hands over a fixed picture and notes in globals what it was
 * asked for. A screen save runs from the command to the reader, has blue and red swapped, and ends
 * as a file below the folder given to Platform_SetSavePrePend. Errors are read back from the
 * global g_RuntimeErrors, so SetUp clears it before each test.
 */
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Value.h"
#include "Files/Run/Run_ScreenSave.h"
#include "Files/Runner/CommandLine.h"
#include "Files/IO/LoadSave.h"
#include "Files/Runner/GameFile.h"
#include "Host/Window/HostWindow.h"
#include "Platform/MemoryManager.h"
#include "support/PictureTest.h"
#include "support/TestPaths.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

int g_askedWidth = 0, g_askedHeight = 0, g_reads = 0;

// A 3 x 2 back buffer in blue-green-red-alpha order.
uint8_t* FakeReader(int width, int height, int, int, int* outWidth, int* outHeight)
{
    g_askedWidth = width;
    g_askedHeight = height;
    ++g_reads;
    // Each row is 3 pixels of 4 bytes, so 24 bytes in all. The rows differ and the alpha values
    // vary, so flipped rows, a wrong channel order or a forced alpha would show in the result.
    const uint8_t bgra[] = {
        0x10, 0x20, 0x30, 0xff, 0x00, 0x00, 0xff, 0xff, 0x00, 0xff, 0x00, 0x80, // top row
        0xff, 0x00, 0x00, 0xff, 0x01, 0x02, 0x03, 0x04, 0xaa, 0xbb, 0xcc, 0x00, // bottom row
    };
    // Nothing here frees the block; it passes to the caller with the return value.
    auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(sizeof bgra, __FILE__, __LINE__, false));
    std::memcpy(block, bgra, sizeof bgra);
    *outWidth = 3;
    *outHeight = 2;
    return block;
}

class ScreenSaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_Options = CommandLineOptions{};
        g_Options.headless = true;
        g_RuntimeErrors.quietError = true;
        g_RuntimeErrors.endingByError = false;
        g_RuntimeErrors.lastErrorText = RefString_Drop(g_RuntimeErrors.lastErrorText);
        g_reads = 0;
        HostWindow_Init(Host::WindowBackend::Null);
        Host::WindowDesc desc;
        desc.width = 320;
        desc.height = 200;
        HostWindow_Create(desc);
        ScreenSave_SetPixelReader(FakeReader);
        save = TestPaths::MakeTempDir("screensave");
        Platform_SetSavePrePend(save.string() + "/");
    }
    void TearDown() override
    {
        // The save folder and the reader are global settings, so they are put back for whatever
        // test runs next.
        Platform_SetSavePrePend("");
        ScreenSave_SetPixelReader(nullptr);
        HostWindow_Shutdown();
    }
    fs::path save;
    static std::string LastError()
    {
        return g_RuntimeErrors.lastErrorText ? g_RuntimeErrors.lastErrorText->text : "";
    }
};

TEST_F(ScreenSaveTest, EmptyNameReportsWithoutEndingTheGame)
{
    for (const char* name : {"", static_cast<const char*>(nullptr)}) {
        // Dropping the text in each round keeps the null name from passing on the message left by
        // the empty one.
        g_RuntimeErrors.lastErrorText = RefString_Drop(g_RuntimeErrors.lastErrorText);
        Command_ScreenSave(name);
        EXPECT_NE(LastError().find("Trying to save screen to empty image file name."), std::string::npos);
        EXPECT_EQ(LastError().find("FATAL"), std::string::npos);
    }
    EXPECT_FALSE(g_RuntimeErrors.endingByError);
    // The name is checked before the back buffer is read.
    EXPECT_EQ(g_reads, 0);
}

TEST_F(ScreenSaveTest, BackBufferAtTheWindowSizeBecomesAnRgbaPng)
{
    fs::path file = save / "shot.png";
    Command_ScreenSave("shot.png");
    // The reader is asked for the window's size, but the size it reports back, 3 x 2, is the one
    // the file gets.
    EXPECT_EQ(g_askedWidth, 320);
    EXPECT_EQ(g_askedHeight, 200);
    EXPECT_EQ(LastError(), "");
    int width = 0, height = 0;
    std::vector<uint8_t> pixels = PictureTest_ReadPng(fs::path(file).string(), &width, &height);
    ASSERT_EQ(pixels.size(), 24u);
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
    // Red and blue change places and alpha stays: 10 20 30 ff becomes 30 20 10 ff. The top row
    // stays first.
    const std::vector<uint8_t> rgba = {
        0x30, 0x20, 0x10, 0xff, 0xff, 0x00, 0x00, 0xff, 0x00, 0xff, 0x00, 0x80,
        0x00, 0x00, 0xff, 0xff, 0x03, 0x02, 0x01, 0x04, 0xcc, 0xbb, 0xaa, 0x00,
    };
    EXPECT_EQ(pixels, rgba);
}

TEST_F(ScreenSaveTest, PngWriterWritesIntoTheSaveAreaOnly)
{
    const uint8_t pixel[4] = {1, 2, 3, 4};
    EXPECT_TRUE(write_png_file("one.png", pixel, 1, 1));
    int width = 0, height = 0;
    EXPECT_EQ(PictureTest_ReadPng((save / "one.png").string(), &width, &height), std::vector<uint8_t>(pixel, pixel + 4));
    // Missing folders on the way are made.
    EXPECT_TRUE(write_png_file("shots\\day1/x.png", pixel, 1, 1));
    // The backslash counts as a folder separator, just like the slash.
    EXPECT_EQ(PictureTest_ReadPng((save / "shots" / "day1" / "x.png").string(), &width, &height), std::vector<uint8_t>(pixel, pixel + 4));
    // Names with no place in the save area, no pixels, and a file in the way of a folder.
    const fs::path outside = fs::path(TestPaths::MakeTempDir("screensave-outside")) / "x.png";
    for (const std::string& name : {outside.string(), std::string("../x.png"), std::string("/etc/x.png"), std::string("")})
        EXPECT_FALSE(write_png_file(name.c_str(), pixel, 1, 1)) << name;
    EXPECT_FALSE(fs::exists(outside));
    EXPECT_FALSE(write_png_file("zero.png", pixel, 0, 1));
    EXPECT_FALSE(fs::exists(save / "zero.png"));
    EXPECT_FALSE(write_png_file(nullptr, pixel, 1, 1));
    // one.png was written above as a plain file, so it cannot serve as a folder.
    EXPECT_FALSE(write_png_file("one.png/inside.png", pixel, 1, 1));
}

} // namespace
