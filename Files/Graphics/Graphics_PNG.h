#pragma once
// PNG images in memory to 32-bit pixels in the device's byte order (blue,
// green, red, alpha in memory: 0xAARRGGBB as a little-endian value).
//
// Every call has its own reader state: a decode hands its pixels to the
// caller, who releases them with ReadPNG_Free; a size query decodes nothing
// and touches nobody else's pixels. Reads never pass the end of the data.
#include <cstddef>
#include <cstdint>

// Decodes a PNG; with reduce set the image is halved (2 x 2 box average)
// while the texture global scale asks for it and both sides are at least 2.
// Returns a memory-manager block of width * height pixels, or null with
// width and height -1 ("Not a PNG" / "ReadPNG :: a PNG error occured" on the
// debug console).
uint8_t* Image_DecodePNG(const uint8_t* data, size_t size, int* width, int* height, bool reduce);
// Releases pixels from Image_DecodePNG (null is ignored).
void ReadPNG_Free(uint8_t* pixels);
// The image's size from its header (divided by the texture global scale when
// reduce is set); false with -1 x -1 when the header cannot be read.
bool Image_GetPNGSize(const uint8_t* data, size_t size, int* width, int* height, bool reduce);
// Reads a PNG's rows top first into the caller's memory, such as a locked
// texture, a band at a time: the caller can use the first rows while later
// ones are decoded (on another thread: one reader belongs to one thread at a
// time, and nothing but Open and Close writes to the console). Open reads the
// header (null, with -1 x -1 and the messages of a failed read, when it
// cannot); Read decodes the next count rows, pitch bytes apart (an
// interlaced image only as a whole); Close ends the read and answers whether
// every Read succeeded, printing "ReadPNG :: a PNG error occured" when not.
struct PNGRowReader;
PNGRowReader* PNGRowReader_Open(const uint8_t* data, size_t size, int* width, int* height);
bool PNGRowReader_Interlaced(const PNGRowReader* reader);
bool PNGRowReader_Read(PNGRowReader* reader, uint8_t* rows, size_t pitch, int count);
bool PNGRowReader_Close(PNGRowReader* reader);
// Box-filters src (sw x sh) into dst (dw x dh); dst may be src, since every
// output pixel lies at or before the source pixels it reads.
void Image_HalveBox(int dw, int dh, uint8_t* dst, int sw, int sh, const uint8_t* src);
