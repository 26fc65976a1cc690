#pragma once
// Vector data blocks (the vector sprites of test games), written word by word.
#include <cstdint>
#include <cstring>
#include <vector>

struct VectorBlock {
    std::vector<uint8_t> bytes;
    VectorBlock& Word(uint32_t w)
    {
        for (int k = 0; k < 4; ++k) bytes.push_back(uint8_t(w >> (8 * k)));
        return *this;
    }
    VectorBlock& Float(float f)
    {
        uint32_t w;
        std::memcpy(&w, &f, 4);
        return Word(w);
    }
    // A colour as its bytes red, green, blue, alpha.
    static constexpr uint32_t Colour(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
    {
        return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
    }
};

// A block of version 4 with no items, no frames and no masks.
inline std::vector<uint8_t> EmptyVectorBlock()
{
    VectorBlock b;
    b.Word(0).Word(0);                  // no JPEG tables (version 4), no items
    b.Word(0).Word(0);                  // the timeline's kept word, no frames
    for (int k = 0; k < 4; ++k) b.Float(0);
    b.Word(0).Word(0).Word(0);          // no masks
    return b.bytes;
}

// A block with one shape item (id 7): a solid triangle with corners (0, 0),
// (20, 0) and (0, 20) pixels (in twips) outlined along its two short sides
// (a line colour of opaque white), and `frames` frames that each place it once
// at depth 1 with the identity matrix; no masks.
inline std::vector<uint8_t> TriangleBlock(uint32_t fillColour, int frames = 1, int version = 8)
{
    VectorBlock b;
    if (version == 4)
        b.Word(0);
    else
        b.Word(0x80000000u).Word(uint32_t(version));
    b.Word(1);                          // one item
    b.Word(1).Word(7);                  // a shape, id 7
    for (int k = 0; k < 4; ++k) b.Float(0);
    b.Word(1);                          // one subshape
    b.Word(1).Word(1).Word(1);          // one fill, one line colour, one mesh
    b.Word(1).Word(fillColour);         // solid
    b.Word(VectorBlock::Colour(255, 255, 255, 255));
    b.Word(0).Word(0).Word(0);          // first word, fill 0, line 0
    // Fill vertices, index pairs, fill triangles, outline vertices and triangles.
    b.Word(3).Word(0).Word(1).Word(6).Word(4);
    if (version >= 5) b.Word(0).Word(0);
    if (version >= 6) b.Word(0).Word(0);
    b.Float(0).Float(0).Float(400).Float(0).Float(0).Float(400);
    b.Word(0).Word(1).Word(2);
    // The outline: a 1-pixel band along the top and the left side.
    for (float v : {0.f, 0.f, 400.f, 0.f, 400.f, 20.f, 20.f, 20.f, 20.f, 400.f, 0.f, 400.f}) b.Float(v);
    for (uint32_t v : {0u, 1u, 2u, 0u, 2u, 3u, 0u, 3u, 4u, 0u, 4u, 5u}) b.Word(v);
    // Timeline: kept word, frames, bounds (left, right, top, bottom in twips), no masks.
    b.Word(0).Word(uint32_t(frames)).Float(0).Float(400).Float(0).Float(400).Word(0).Word(0).Word(0);
    for (int f = 0; f < frames; ++f) {
        b.Word(1).Float(0).Float(400).Float(0).Float(400);
        b.Word(1).Word(0).Word(1).Word(0);  // shows item 0 at depth 1
        for (uint32_t w : {256u, 256u, 256u, 256u, 0u, 0u, 0u, 0u}) b.Word(w); // colour transform
        for (int k = 0; k < 4; ++k) b.Float(0);
        for (float m : {1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f}) b.Float(m);
    }
    return b.bytes;
}
