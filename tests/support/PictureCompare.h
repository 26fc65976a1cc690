#pragma once
// Pictures compared pixel by pixel with committed reference PNGs. The
// picture drawn is always written to the build folder under the reference's
// file name; VL_WRITE_REFERENCES=1 writes the reference instead of reading it.
#include <cstdint>
#include <string>

// bgra: width x height pixels in the device's read-back order (B, G, R, A),
// rows top first; alpha is not compared.
void ExpectPictureMatches(const std::string& referencePath, const uint8_t* bgra, int width, int height);
