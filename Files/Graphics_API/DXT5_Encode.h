#pragma once
// DXT5 (BC3) block compression on the CPU: the images compiled into the
// runner are made with it (tools/builtin_images), and image files become DXT5
// textures with it when the runner is started with "-compresstextures".
// Depends on nothing else of the engine.
#include <cstdint>

// One 4 x 4 block of red, green, blue, alpha values 0..1 (rows top first)
// into its 16 bytes: alpha end points and 3-bit indices, then two 5:6:5
// colour end points (the bounding box's corners) and 2-bit indices.
void DXT5_EncodeBlock(const float (&pixels)[16][4], uint8_t out[16]);
// A whole image of blue, green, red, alpha bytes (width x height, rows packed)
// into ceil(width / 4) x ceil(height / 4) blocks, rows of blocks top first;
// the edge blocks repeat the image's last column and row.
void DXT5_EncodeBGRA(const uint8_t* pixels, int width, int height, uint8_t* out);
