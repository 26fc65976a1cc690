#pragma once
// The drawing layer on the recording device: the fixture of the graphics
// layer with a frame open, the release console captured (runtime errors of a
// headless run land there) and the draws the device received, with their
// vertices, stride and bound texture.
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Debug/Debug_Overlay.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureDraw.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Graphics_API/TexturesM.h"
#include "graphics_layer/GraphicsLayerFixture.h"

#include <cstring>

struct RecordedDraw {
    bool user = false; // DrawPrimitiveUP
    uint32_t type = 0, primitives = 0, stride = 0;
    const void* texture = nullptr; // the device texture bound to stage 0
    std::vector<uint8_t> bytes;

    template <class V>
    std::vector<V> Vertices() const
    {
        std::vector<V> v(bytes.size() / sizeof(V));
        std::memcpy(v.data(), bytes.data(), v.size() * sizeof(V));
        return v;
    }
};

class DrawTest : public GraphicsLayerTest {
protected:
    void SetUp() override
    {
        GraphicsLayerTest::SetUp();
        m_release = rel_csol;
        rel_csol = &release;
        g_RuntimeErrors.endingByError = false;
        GR_View_Reset();
        Draw_InitDefaults();
        Draw_SetAlpha(1.0f);
        Draw_SetColour(0);
        Draw_SetPixelOffsets(1.0f, 1.0f);
        // The hooks the runner connects at start-up: the texture table frees
        // the surfaces with their textures, and the frame's end draws the overlay.
        GR_Texture_SetSurfacesFreeHook(Surface_FreeAll);
        DebugOverlay_SetFrameEndHook(DebugOverlay_FrameEndDraw);
    }

    void TearDown() override
    {
        GR_D3D_SetVertexBufferMethod(VERTEX_BUFFER_SINGLE);
        GR_Texture_SetCornerId(false);
        GraphicsLayerTest::TearDown();
        GR_View_Reset();
        g_RuntimeErrors.endingByError = false;
        rel_csol = m_release;
    }

    // The window, the device and an open frame, with the start-up's states sent.
    void Open(int width = 640, int height = 480)
    {
        ASSERT_TRUE(Start(width, height));
        ASSERT_TRUE(Start_Frame());
        GraphicsFlush();
        ClearCalls();
    }

    std::vector<RecordedDraw> Draws()
    {
        std::vector<RecordedDraw> draws;
        const void* texture = nullptr;
        uint32_t stride = 0;
        for (const Host::RecordedCall& call : Calls()) {
            using Kind = Host::RecordedCall::Kind;
            if (call.kind == Kind::SetTexture && call.args[0] == 0)
                texture = call.object;
            else if (call.kind == Kind::SetStreamSource)
                stride = call.args[2];
            else if ((call.kind == Kind::DrawPrimitive || call.kind == Kind::DrawPrimitiveUP) && call.result == Host::Gfx::OK) {
                RecordedDraw d;
                d.user = call.kind == Kind::DrawPrimitiveUP;
                d.type = call.args[0];
                d.primitives = call.kind == Kind::DrawPrimitive ? call.args[2] : call.args[1];
                d.stride = d.user ? call.args[2] : stride;
                d.texture = texture;
                d.bytes = call.vertices;
                draws.push_back(std::move(d));
            }
        }
        return draws;
    }

    // Flushes and gives the draws since the last ClearCalls.
    std::vector<RecordedDraw> Flushed()
    {
        GraphicsFlush();
        return Draws();
    }

    const void* DeviceTextureOf(int id)
    {
        const NativeTexture* native = GR_Texture_GetNative(id);
        return native ? static_cast<const void*>(native->texture) : nullptr;
    }

    // A texture of that size whose pixels are all the colour (0xAARRGGBB).
    int SolidTexture(int width, int height, uint32_t colour = 0xFFFFFFFFu)
    {
        std::vector<uint32_t> pixels(size_t(width) * size_t(height), colour);
        return GR_Texture_CreateFromPixels(width, height, reinterpret_cast<const uint8_t*>(pixels.data()), pixels.size() * 4);
    }

    RecordingConsole release;

private:
    tagIConsole* m_release = nullptr;
};
