#pragma once
// A 64 x 64 OpenGL device on a hidden SDL window, with helpers that draw in
// the engine's own way (pixel-space orthographic projection that moves the
// image half a pixel left and up) and read pixels back as 0xAARRGGBB.
#include "Host/Graphics/HostGraphicsDevice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

struct TestVertex {
    float x, y, z;
    uint32_t colour;  // 0xAARRGGBB
    float u, v;
};
constexpr uint32_t TestVertexFVF = Host::Gfx::FVF_XYZ | Host::Gfx::FVF_DIFFUSE | Host::Gfx::FVF_TEX1;

// The projection the engine's 2D set-up produces for a w x h view, including
// its half-pixel move.
Host::Gfx::Matrix PixelProjection(float width, float height);

class GraphicsDeviceTest : public ::testing::Test {
protected:
    static constexpr uint32_t Size = 64;

    void SetUp() override;
    void TearDown() override;

    // Quad from (x0, y0) to (x1, y1) in pixels, as two triangles.
    void DrawQuad(float x0, float y0, float x1, float y1, uint32_t colour, float z = 0.0f);
    void DrawTriangles(const std::vector<TestVertex>& vertices);
    // The pixels of the current render target 0 (through a lockable copy when needed).
    std::vector<uint32_t> ReadTarget();
    uint32_t Pixel(int x, int y);
    // Compares render target 0 with a picture of one rectangle (inside colour
    // within area, outside colour elsewhere): the first differing pixel as
    // "x,y: 0xAARRGGBB", or "" when every pixel matches.
    std::string DifferenceFromRect(const Host::Gfx::Rect& area, uint32_t inside, uint32_t outside);
    Host::GraphicsTexture* MakeTexture(uint32_t width, uint32_t height, const std::vector<uint32_t>& texels);

    Host::GraphicsDevice* device = nullptr;
    std::vector<uint32_t> pixels_;
};
