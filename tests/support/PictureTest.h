#pragma once
// Picture tests on the OpenGL device under a display (xvfb-run): one hidden
// window per process, the device at its size, pixels read back from the
// current target, and comparison with a committed reference PNG pixel by
// pixel. Each run writes its picture into the build folder; a run with
// VL_WRITE_REFERENCES=1 writes the references anew.
#include <cstdint>
#include <string>
#include <vector>

// The hidden window (made by the first call in the process) and a device of
// that size for the main window; false without a display.
bool PictureTest_OpenDevice(int width, int height);

// Frees every surface and texture, then the device.
void PictureTest_CloseDevice();

// Opens a frame drawing on the whole width x height back buffer with the
// default draw state at full alpha; false when the frame cannot start.
bool PictureTest_BeginFrame(int width, int height);
// Unwinds every surface target, ends the frame and frees every surface.
void PictureTest_EndFrame();
// A new surface of the size cleared to a colour (0xAABBGGRR); -1 on failure.
int PictureTest_FilledSurface(int width, int height, uint32_t colour);

// BGRA pixels of the top-left width x height of the current target (a bound
// surface, else the back buffer), rows top first; empty when they cannot be read.
std::vector<uint8_t> PictureTest_ReadScreen(int width, int height);

// How the alpha channel takes part: compared, or set opaque and ignored.
enum class PictureAlpha { Compare, Opaque };

// Compares BGRA pixels with the reference PNG (a path below the source tree,
// e.g. "tests/roomdraw/data/room.png"); a failure names the first differing
// pixel and the picture this run wrote.
void PictureTest_ExpectReference(const std::string& reference, const uint8_t* bgra, int width, int height,
                                 PictureAlpha alpha);

// The parts of the comparison, for tests that compare many pictures with one
// reference (a window grabbed until it shows what the reference does).
// A rectangle of a picture; an empty one stands for the whole picture.
struct PictureRegion {
    int x = 0, y = 0, width = 0, height = 0;
};
// The pixels in which two BGRA pictures of one size differ within the region
// (in the first `channels` bytes of each pixel) and the first of them (-1 for none).
struct PictureDifference {
    size_t pixels = 0;
    int x = -1, y = -1;
};
PictureDifference PictureTest_Difference(const uint8_t* expected, const uint8_t* actual, int width, int height,
                                         size_t channels, PictureRegion region = {});
// The reference PNG as BGRA pixels and its size; empty when it cannot be read.
std::vector<uint8_t> PictureTest_ReadReference(const std::string& reference, int* width, int* height);
// The reference's file in the source tree, and this run's picture of it (in the build folder).
std::string PictureTest_ReferencePath(const std::string& reference);
std::string PictureTest_RunPicturePath(const std::string& reference);
// Whether this run writes the references anew (VL_WRITE_REFERENCES=1).
bool PictureTest_WritingReferences();
// BGRA pixels written as a PNG (alpha as given); false when it cannot be written.
bool PictureTest_WriteBgra(const std::string& path, const uint8_t* bgra, int width, int height, PictureAlpha alpha);

// The RGBA bytes of a PNG file (rows top first) and its size; empty when it
// cannot be read.
// The application surface as drawn so far, compared with the reference (opaque).
void PictureTest_ExpectApplicationSurface(const std::string& reference, int width, int height);
std::vector<uint8_t> PictureTest_ReadPng(const std::string& path, int* width, int* height);
