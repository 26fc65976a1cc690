// The recording device: Direct3D 9's state rules without a GPU, and the call log.
#include "Host/Graphics/HostGraphicsDevice.h"
#include "Host/Graphics/Recording/RecordingGraphicsDevice.h"
#include "DeviceArgumentChecks.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Host;
using namespace Host::Gfx;
using Kind = RecordedCall::Kind;

// Drives a device made by the recording backend through its public interface and checks return
// codes, state read back and entries in the call log. SetUp starts the backend, creates a 320x200
// device and only then empties the log, so that index 0 of the log is the first call a test makes.
// TearDown releases the device before it shuts down the backend the device came from. Tests
// release what they create, and several check the counts or the pool rules that depend on this.
class RecordingDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(HostGraphics_Init(GraphicsBackend::Recording));
        PresentParameters params;
        params.BackBufferWidth = 320;
        params.BackBufferHeight = 200;
        ASSERT_EQ(HostGraphics_CreateDevice(0, CREATE_HARDWARE_VERTEXPROCESSING, &params, &device), OK);
        HostGraphics_ClearRecordedCalls(device);
    }
    void TearDown() override
    {
        device->Release();
        HostGraphics_Shutdown();
    }
    uint32_t RenderState(uint32_t state)
    {
        // Starting from a value that is no expected state makes a getter that writes nothing fail
        // the comparison.
        uint32_t value = 0xDEADBEEF;
        EXPECT_EQ(device->GetRenderState(state, &value), OK);
        return value;
    }
    // Gives a reference to the backend's own vector, not a copy, so tests make their calls first
    // and index into it afterwards.
    const std::vector<RecordedCall>& Calls() { return *HostGraphics_RecordedCalls(device); }

    GraphicsDevice* device = nullptr;
};

TEST_F(RecordingDeviceTest, StartsWithDirect3DDefaults)
{
    struct Case {
        uint32_t state, value;
    };
    // A table keeps each default beside its state, and the failure message names the state number
    // because the loop uses one source line for them all. 0xF means that all four colour channels
    // are written.
    for (Case c : {Case{RS_ZENABLE, 1}, Case{RS_LIGHTING, 1}, Case{RS_CULLMODE, CULL_CCW}, Case{RS_SRCBLEND, BLEND_ONE},
                   Case{RS_DESTBLEND, BLEND_ZERO}, Case{RS_ALPHAFUNC, CMP_ALWAYS}, Case{RS_ZFUNC, CMP_LESSEQUAL},
                   Case{RS_FOGTABLEMODE, FOG_NONE}, Case{RS_COLORWRITEENABLE, 0xF}, Case{RS_STENCILMASK, 0xFFFFFFFFu},
                   Case{RS_SHADEMODE, SHADE_GOURAUD}, Case{RS_COLORVERTEX, 1}, Case{RS_DIFFUSEMATERIALSOURCE, MCS_COLOR1}})
        EXPECT_EQ(RenderState(c.state), c.value) << "state " << c.state;
    uint32_t value = 0;
    device->GetSamplerState(0, SAMP_MINFILTER, &value);
    EXPECT_EQ(value, uint32_t(TEXF_POINT));
    device->GetSamplerState(3, SAMP_ADDRESSU, &value);
    EXPECT_EQ(value, uint32_t(TADDRESS_WRAP));
    device->GetTextureStageState(0, TSS_COLOROP, &value);
    EXPECT_EQ(value, uint32_t(TOP_MODULATE));
    // Only stage 0 combines colours by default; stage 1 is off, which ends the texture cascade
    // there.
    device->GetTextureStageState(1, TSS_COLOROP, &value);
    EXPECT_EQ(value, uint32_t(TOP_DISABLE));
    // The viewport is not set by the test, so its size must come from the back buffer given at
    // creation.
    Viewport vp;
    device->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 320u);
    EXPECT_EQ(vp.Height, 200u);
}

TEST_F(RecordingDeviceTest, RecordsCallsInOrderWithTheirArguments)
{
    device->SetRenderState(RS_ALPHABLENDENABLE, 1);
    // The log leaves the rectangle pointer out of args: count is at 0, flags at 1 and colour at 2.
    // The depth is a float and has its own field, z.
    device->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF112233u, 1.0f, 0);
    device->BeginScene();
    const float vertices[6] = {1, 2, 3, 4, 5, 6};
    // Two points with a stride of 12 bytes take 24 bytes, which is the whole array of six floats.
    // The log must hold those bytes themselves, not just the caller's pointer.
    device->DrawPrimitiveUP(PT_POINTLIST, 2, vertices, 12);
    device->EndScene();
    device->Present();
    const auto& calls = Calls();
    // BeginScene and EndScene are logged too, which puts the draw at index 3 and Present at index
    // 5. The size is asserted first because the lines below index without a check.
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[0].kind, Kind::SetRenderState);
    EXPECT_EQ(calls[0].args[0], uint32_t(RS_ALPHABLENDENABLE));
    EXPECT_EQ(calls[0].args[1], 1u);
    EXPECT_EQ(calls[1].kind, Kind::Clear);
    EXPECT_EQ(calls[1].args[1], uint32_t(CLEAR_TARGET | CLEAR_ZBUFFER));
    EXPECT_EQ(calls[1].args[2], 0xFF112233u);
    EXPECT_EQ(calls[1].z, 1.0f);
    EXPECT_EQ(calls[3].kind, Kind::DrawPrimitiveUP);
    ASSERT_EQ(calls[3].vertices.size(), sizeof vertices);
    EXPECT_EQ(std::memcmp(calls[3].vertices.data(), vertices, sizeof vertices), 0);
    EXPECT_EQ(calls[5].kind, Kind::Present);
    EXPECT_EQ(HostGraphics_CountRecordedCalls(device, Kind::DrawPrimitiveUP), 1u);
}

TEST_F(RecordingDeviceTest, DrawingNeedsAnOpenSceneAndUserPointerDrawsUnsetTheStream)
{
    GraphicsVertexBuffer* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(256, USAGE_DYNAMIC, 0, POOL_SYSTEMMEM, &buffer), OK);
    device->SetStreamSource(0, buffer, 0, 16);
    // The stream is already bound and one triangle needs only 3 * 16 = 48 of its 256 bytes, so the
    // missing scene is the reason for the refusal. The same call succeeds after BeginScene.
    EXPECT_EQ(device->DrawPrimitive(PT_TRIANGLELIST, 0, 1), ERR_INVALIDCALL);
    device->BeginScene();
    EXPECT_EQ(device->DrawPrimitive(PT_TRIANGLELIST, 0, 1), OK);
    const float v[12] = {};
    EXPECT_EQ(device->DrawPrimitiveUP(PT_TRIANGLELIST, 1, v, 16), OK);
    // The call that succeeded two draws earlier now fails, because the user-pointer draw has
    // unbound stream 0. A caller that mixes both kinds must set its stream again.
    EXPECT_EQ(device->DrawPrimitive(PT_TRIANGLELIST, 0, 1), ERR_INVALIDCALL);
    device->EndScene();
    buffer->Release();
}

TEST_F(RecordingDeviceTest, RenderTargetChangeSetsTheViewportToTheTarget)
{
    GraphicsTexture* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(100, 60, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT, &texture), OK);
    GraphicsSurface* level = nullptr;
    texture->GetSurfaceLevel(0, &level);
    ASSERT_EQ(device->SetRenderTarget(0, level), OK);
    Viewport vp;
    device->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 100u);
    EXPECT_EQ(vp.Height, 60u);
    // The viewport must lie inside the current target: 0 + 101 passes the width of 100, although
    // it would fit the 320-pixel back buffer.
    Viewport tooBig{0, 0, 101, 60, 0, 1};
    EXPECT_EQ(device->SetViewport(&tooBig), ERR_INVALIDCALL);
    // Slot 0 cannot be emptied. The refused call also leaves the texture bound, as the lookup
    // below shows.
    EXPECT_EQ(device->SetRenderTarget(0, nullptr), ERR_INVALIDCALL);
    // The device holds the texture while it is a target.
    level->Release();
    texture->Release();
    GraphicsSurface* current = nullptr;
    ASSERT_EQ(device->GetRenderTarget(0, &current), OK);
    SurfaceDesc desc;
    current->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 100u);
    current->Release();
    // The pointer starts non-null so that the last check proves the failing call clears it.
    GraphicsSurface* empty = level;
    EXPECT_EQ(device->GetRenderTarget(1, &empty), ERR_NOTFOUND);  // nothing bound in slot 1
    EXPECT_EQ(empty, nullptr);
}

TEST_F(RecordingDeviceTest, ManagedTextureKeepsItsLevelsInMemory)
{
    GraphicsTexture* texture = nullptr;
    // A level count of 0 asks for the full chain. The width goes 100, 50, 25, 12, 6, 3, 1, halving
    // and rounding down, which makes seven levels.
    ASSERT_EQ(device->CreateTexture(100, 60, 0, 0, FMT_A8R8G8B8, POOL_MANAGED, &texture), OK);
    ASSERT_EQ(texture->GetLevelCount(), 7u);  // 100x60 down to 1x1
    SurfaceDesc desc;
    // Level 3 is 100 / 8 = 12 by 60 / 8 = 7, both rounded down.
    texture->GetLevelDesc(3, &desc);
    EXPECT_EQ(desc.Width, 12u);
    EXPECT_EQ(desc.Height, 7u);
    LockedRect locked;
    // Right and bottom are exclusive, so this locks two texels of row 5, x = 10 and x = 11.
    Rect rect{10, 5, 12, 6};
    ASSERT_EQ(texture->LockRect(0, &locked, &rect, 0), OK);
    // The pitch is that of the whole level, 100 * 4 bytes, even when only part of a row is locked.
    EXPECT_EQ(locked.Pitch, 400);
    // pBits points at the rectangle's corner, so index 1 is texel (11, 5). The full lock below
    // finds it at 5 * 100 + 11 = 511.
    static_cast<uint32_t*>(locked.pBits)[1] = 0xCAFEF00Du;
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), ERR_INVALIDCALL);  // already locked
    ASSERT_EQ(texture->UnlockRect(0), OK);
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, LOCK_READONLY), OK);
    EXPECT_EQ(static_cast<uint32_t*>(locked.pBits)[5 * 100 + 11], 0xCAFEF00Du);
    texture->UnlockRect(0);
    // A right edge of 101 is one past the 100-texel width; the rectangle is refused, not clipped.
    Rect outside{90, 0, 101, 1};
    EXPECT_EQ(texture->LockRect(0, &locked, &outside, 0), ERR_INVALIDCALL);
    texture->Release();
}

TEST_F(RecordingDeviceTest, LevelSurfacesShareTheTexturesReferenceCount)
{
    GraphicsTexture* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &texture), OK);
    GraphicsSurface* level = nullptr;
    texture->GetSurfaceLevel(0, &level);
    // Release returns the references left. The one that remains was added by GetSurfaceLevel, so
    // the level can still be used after the texture pointer is given up.
    EXPECT_EQ(texture->Release(), 1u);  // the surface still holds it
    SurfaceDesc desc;
    EXPECT_EQ(level->GetDesc(&desc), OK);
    EXPECT_EQ(desc.Width, 8u);
    EXPECT_EQ(level->Release(), 0u);
}

TEST_F(RecordingDeviceTest, LossIsReportedUntilResetAndResetRestoresDefaults)
{
    device->SetRenderState(RS_LIGHTING, 0);
    device->SignalDeviceLoss();
    // The two calls report the same loss differently: this one says that a reset may be tried now,
    // while Present only says that the device is lost.
    EXPECT_EQ(device->TestCooperativeLevel(), ERR_DEVICENOTRESET);
    EXPECT_EQ(device->Present(), ERR_DEVICELOST);
    PresentParameters params;
    params.BackBufferWidth = 640;
    params.BackBufferHeight = 480;
    ASSERT_EQ(device->Reset(&params), OK);
    EXPECT_EQ(device->TestCooperativeLevel(), OK);
    // Lighting was switched off before the loss, so reading 1 shows that the reset put the default
    // back.
    EXPECT_EQ(RenderState(RS_LIGHTING), 1u);
    GraphicsSurface* back = nullptr;
    device->GetBackBuffer(&back);
    SurfaceDesc desc;
    back->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 640u);
    back->Release();
}

TEST_F(RecordingDeviceTest, ClearOfDepthNeedsADepthSurface)
{
    device->SetDepthStencilSurface(nullptr);
    EXPECT_EQ(device->Clear(0, nullptr, CLEAR_ZBUFFER, 0, 1.0f, 0), ERR_INVALIDCALL);
    // With no depth surface only the depth flag is refused; the colour target can still be
    // cleared.
    EXPECT_EQ(device->Clear(0, nullptr, CLEAR_TARGET, 0, 1.0f, 0), OK);
}

TEST_F(RecordingDeviceTest, VertexDeclarationGivesBackItsElements)
{
    // The colour starts at byte 12, behind three 4-byte floats.
    const VertexElement elements[] = {{0, 0, DECLTYPE_FLOAT3, 0, DECLUSAGE_POSITION, 0},
                                      {0, 12, DECLTYPE_D3DCOLOR, 0, DECLUSAGE_COLOR, 0},
                                      DeclEnd};
    GraphicsVertexDeclaration* declaration = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), OK);
    uint32_t count = 0;
    // A null array asks only for the count, which includes the end marker: 2 + 1 = 3. The array
    // below has exactly that size, so the count is asserted before it is filled.
    declaration->GetDeclaration(nullptr, &count);
    ASSERT_EQ(count, 3u);
    VertexElement back[3];
    declaration->GetDeclaration(back, &count);
    EXPECT_EQ(back[1].Offset, 12);
    EXPECT_EQ(back[1].Usage, DECLUSAGE_COLOR);
    EXPECT_EQ(back[2].Stream, 0xFF);
    declaration->Release();
}

TEST_F(RecordingDeviceTest, AdapterAndCapsAnswer)
{
    EXPECT_EQ(HostGraphics_GetAdapterCount(), 1u);
    Caps caps;
    ASSERT_EQ(HostGraphics_GetDeviceCaps(0, &caps), OK);
    EXPECT_EQ(caps.RasterCaps & PRASTERCAPS_FOGTABLE, uint32_t(PRASTERCAPS_FOGTABLE));
    // With one adapter, index 0 is the only valid one.
    EXPECT_EQ(HostGraphics_GetDeviceCaps(1, &caps), ERR_INVALIDCALL);
    EXPECT_EQ(HostGraphics_CheckDeviceMultiSampleType(0, FMT_A8R8G8B8, true, 4), ERR_NOTAVAILABLE);
}

TEST_F(RecordingDeviceTest, ResetWaitsUntilDefaultPoolObjectsAreFreed)
{
    GraphicsSurface* target = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(16, 16, FMT_A8R8G8B8, MULTISAMPLE_NONE, 0, false, &target), OK);
    device->SetRenderTarget(0, target);
    target->Release();  // the device's own reference does not block a reset
    GraphicsVertexBuffer* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(64, 0, 0, POOL_DEFAULT, &buffer), OK);
    PresentParameters params;
    params.BackBufferWidth = 320;
    params.BackBufferHeight = 200;
    EXPECT_EQ(device->Reset(&params), ERR_INVALIDCALL);
    // A refused reset leaves the device unusable until another reset succeeds.
    EXPECT_EQ(device->TestCooperativeLevel(), ERR_DEVICENOTRESET);
    // This was the last default-pool object held by the test, so the same parameters are accepted
    // next.
    buffer->Release();
    EXPECT_EQ(device->Reset(&params), OK);
    // The 16x16 target was bound before the reset, so a width of 320 shows that the binding was
    // replaced.
    GraphicsSurface* current = nullptr;
    device->GetRenderTarget(0, &current);
    SurfaceDesc desc;
    current->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 320u);  // the back buffer again
    current->Release();
}

TEST_F(RecordingDeviceTest, DefaultPoolTexturesAreFilledThroughUpdateTexture)
{
    GraphicsTexture* target = nullptr;
    GraphicsTexture* staging = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, FMT_A8R8G8B8, POOL_DEFAULT, &target), OK);
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, FMT_A8R8G8B8, POOL_SYSTEMMEM, &staging), OK);
    LockedRect locked;
    // A default-pool texture made without USAGE_DYNAMIC cannot be locked, so its pixels have to
    // come from a system-memory texture.
    EXPECT_EQ(target->LockRect(0, &locked, nullptr, 0), ERR_INVALIDCALL);
    ASSERT_EQ(staging->LockRect(0, &locked, nullptr, 0), OK);
    staging->UnlockRect(0);
    EXPECT_EQ(device->UpdateTexture(staging, target), OK);
    // The direction matters: the source must be in system memory and the target in the default
    // pool.
    EXPECT_EQ(device->UpdateTexture(target, staging), ERR_INVALIDCALL);
    staging->Release();
    target->Release();
}

TEST_F(RecordingDeviceTest, UpdateTextureCopiesEveryLevelFromASourceWithPixels)
{
    GraphicsTexture* staging = nullptr;
    GraphicsTexture* target = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 0, 0, FMT_A8R8G8B8, POOL_SYSTEMMEM, &staging), OK);
    // USAGE_DYNAMIC lets the test lock this default-pool texture and read the copy back.
    ASSERT_EQ(device->CreateTexture(4, 4, 0, USAGE_DYNAMIC, FMT_A8R8G8B8, POOL_DEFAULT, &target), OK);
    ASSERT_EQ(staging->GetLevelCount(), 3u);
    LockedRect locked;
    // Each level gets its own first texel, 0xFF000010 to 0xFF000012, so a level that is skipped or
    // copied from the wrong source level shows up.
    for (uint32_t l = 0; l < 3; ++l) {
        ASSERT_EQ(staging->LockRect(l, &locked, nullptr, 0), OK);
        *static_cast<uint32_t*>(locked.pBits) = 0xFF000010u + l;
        staging->UnlockRect(l);
    }
    ASSERT_EQ(device->UpdateTexture(staging, target), OK);
    for (uint32_t l = 0; l < 3; ++l) {
        ASSERT_EQ(target->LockRect(l, &locked, nullptr, LOCK_READONLY), OK);
        EXPECT_EQ(*static_cast<uint32_t*>(locked.pBits), 0xFF000010u + l) << "level " << l;
        target->UnlockRect(l);
    }
    staging->Release();
    target->Release();

    // A depth-format source keeps no pixels to copy.
    GraphicsTexture* depthStaging = nullptr;
    GraphicsTexture* depthTarget = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, FMT_D16, POOL_SYSTEMMEM, &depthStaging), OK);
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, FMT_D16, POOL_DEFAULT, &depthTarget), OK);
    // The pools, sizes and formats match here, so the depth format is what causes the refusal.
    EXPECT_EQ(device->UpdateTexture(depthStaging, depthTarget), ERR_INVALIDCALL);
    depthStaging->Release();
    depthTarget->Release();
}

TEST_F(RecordingDeviceTest, RefusesWhatTheOpenGLDeviceRefuses)
{
    // A scene is open so that draw calls are not refused merely for lack of one.
    ASSERT_EQ(device->BeginScene(), OK);
    EXPECT_EQ(FirstAcceptedBadCall(device), "");
    device->EndScene();
}
