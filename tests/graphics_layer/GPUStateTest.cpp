// The GPU state cache on the recording device: what reaches the device, the
// 32-deep stack, Reapply, the state translation and the colour conversion.
#include "GraphicsLayerFixture.h"

#include <cmath>
#include <cstring>

#include "Files/Buffer/IBuffer.h"

using namespace Host::Gfx;
using Kind = Host::RecordedCall::Kind;

// Drives the state cache g_GPUState and checks, from the calls the recording device logged, which
// changes reach the device and in what form. A test starts the window and device, makes Apply or
// Reapply send pending state, empties the log, then changes the cache and looks at what the next
// send produced. The getters show the requested value, so a state can read back correctly without
// having been sent. The stack, buffer and colour tests check stored or converted values and
// console messages instead.
TEST_F(GraphicsLayerTest, StatesReachTheDeviceOnlyWhenChanged)
{
    ASSERT_TRUE(Start());
    // Start-up's view set-up leaves the fog range for the first draw to send.
    EXPECT_TRUE(g_GPUState.AnyDirty());
    // Sends what start-up left pending. Without this, the fog range would turn up in the first
    // list the test compares.
    g_GPUState.Apply();
    ClearCalls();
    EXPECT_FALSE(g_GPUState.AnyDirty());

    g_GPUState.SetRenderState(GPU_RS_SRCBLEND, 2);
    EXPECT_TRUE(g_GPUState.AnyDirty());
    g_GPUState.Apply();
    // The second Apply has nothing left to send. If it repeated the state, the list below would
    // hold two pairs.
    g_GPUState.Apply();
    EXPECT_EQ(RenderStatesSent(), (std::vector<std::pair<uint32_t, uint32_t>>{{RS_SRCBLEND, 2}}));

    // Changed and restored between two draws: never sent.
    ClearCalls();
    // Start-up left this state at 1 on the device. Asking for 0 makes it dirty and asking for 1
    // again matches the device, so dirtiness follows the difference from the last sent value and
    // not the mere act of setting.
    g_GPUState.SetRenderState(GPU_RS_ALPHABLENDENABLE, 0);
    EXPECT_TRUE(g_GPUState.AnyDirty());
    g_GPUState.SetRenderState(GPU_RS_ALPHABLENDENABLE, 1);
    EXPECT_FALSE(g_GPUState.AnyDirty());
    g_GPUState.Apply();
    EXPECT_EQ(Count(Kind::SetRenderState), 0u);

    // The same value again costs nothing.
    g_GPUState.SetRenderState(GPU_RS_SRCBLEND, 2);
    EXPECT_FALSE(g_GPUState.AnyDirty());
}

TEST_F(GraphicsLayerTest, RenderStatesAreTranslatedForTheDevice)
{
    ASSERT_TRUE(Start());
    g_GPUState.Apply();
    struct Case {
        uint32_t id, value, deviceState, deviceValue;
    };
    // Each row is a cache state and value, then the device state and value expected for it. Values
    // outside a state's range fall back: cull mode 9 becomes CULL_NONE and source blend 18 becomes
    // BLEND_ZERO, while blend 17 still passes unchanged. The write mask 0xF7 loses its upper bits
    // and arrives as 7.
    const Case cases[] = {
        {GPU_RS_FILLMODE, 1, RS_FILLMODE, FILL_POINT},      {GPU_RS_FILLMODE, 7, RS_FILLMODE, FILL_SOLID},
        {GPU_RS_SHADEMODE, 1, RS_SHADEMODE, SHADE_FLAT},    {GPU_RS_CULLMODE, 1, RS_CULLMODE, CULL_CW},
        {GPU_RS_CULLMODE, 2, RS_CULLMODE, CULL_CCW},        {GPU_RS_CULLMODE, 9, RS_CULLMODE, CULL_NONE},
        {GPU_RS_SRCBLEND, 18, RS_SRCBLEND, BLEND_ZERO},     {GPU_RS_DESTBLEND, 17, RS_DESTBLEND, 17},
        {GPU_RS_ZFUNC, 0, RS_ZFUNC, CMP_ALWAYS},            {GPU_RS_ALPHAFUNC, 7, RS_ALPHAFUNC, 7},
        {GPU_RS_FOGTABLEMODE, 5, RS_FOGTABLEMODE, FOG_LINEAR}, {GPU_RS_COLORWRITEENABLE, 0xF7, RS_COLORWRITEENABLE, 7},
        {GPU_RS_STENCILFAIL, 9, RS_STENCILFAIL, STENCILOP_KEEP}, {GPU_RS_STENCILFUNC, 3, RS_STENCILFUNC, 3},
        {GPU_RS_FOGEND, GPUState_FloatBits(5.5f), RS_FOGEND, GPUState_FloatBits(5.5f)}, {GPU_RS_STENCILWRITEMASK, 0x0F, RS_STENCILWRITEMASK, 0x0F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ClearCalls();
        g_GPUState.SetRenderState(c.id, c.value);
        g_GPUState.Apply();
        // Exactly one call is expected per row, so a new row must ask for a value different from
        // the one the cache already holds, or nothing is sent and the lists differ.
        EXPECT_EQ(RenderStatesSent(), (std::vector<std::pair<uint32_t, uint32_t>>{{c.deviceState, c.deviceValue}}));
    }
    // Cached and readable, never sent.
    ClearCalls();
    for (uint32_t id : {0u, 14u, 19u, 22u, 33u, 34u, 35u})
        g_GPUState.SetRenderState(id, 3);
    g_GPUState.Apply();
    EXPECT_EQ(Count(Kind::SetRenderState), 0u);
    EXPECT_EQ(g_GPUState.GetRenderState(GPU_RS_SRCBLENDALPHA), 3u);
    // State 36 and stage 8 lie just past the last ones, 35 and 7. Such reads give 0.
    EXPECT_EQ(g_GPUState.GetRenderState(36), 0u);
    EXPECT_EQ(g_GPUState.GetSamplerState(8, 0), 0u);
    EXPECT_EQ(g_GPUState.GetSamplerState(0, 10), 0u);
}

TEST_F(GraphicsLayerTest, SamplerStatesOfStagesUpToSevenAreSentTranslated)
{
    ASSERT_TRUE(Start());
    ClearCalls();
    // The start-up left filtering off and wrapping off on every stage.
    g_GPUState.SetSamplerState(7, GPU_SAMP_MAGFILTER, 1);
    g_GPUState.SetSamplerState(7, GPU_SAMP_ADDRESSV, 0);
    g_GPUState.SetSamplerState(3, GPU_SAMP_MAXANISO, 4); // cached only
    g_GPUState.Apply();
    std::vector<std::vector<uint32_t>> sent;
    for (const Host::RecordedCall& call : Calls())
        if (call.kind == Kind::SetSamplerState)
            sent.push_back({call.args[0], call.args[1], call.args[2]});
    // The order of the calls counts too. The requested 1 and 0 arrive as TEXF_LINEAR and
    // TADDRESS_WRAP, and the anisotropy set on stage 3 causes no call.
    EXPECT_EQ(sent, (std::vector<std::vector<uint32_t>>{{7, SAMP_MAGFILTER, TEXF_LINEAR}, {7, SAMP_ADDRESSV, TADDRESS_WRAP}}));
    EXPECT_EQ(g_GPUState.GetSamplerState(3, GPU_SAMP_MAXANISO), 4u);
}

TEST_F(GraphicsLayerTest, ReapplySendsEveryRenderStateAndStageZerosSamplers)
{
    ASSERT_TRUE(Start());
    ClearCalls();
    // No state was changed since start-up, so a plain Apply would send only what was pending.
    // Reapply sends regardless of the dirty marks.
    g_GPUState.Reapply();
    // Ids 1..32 without 14, 19 and 22.
    EXPECT_EQ(Count(Kind::SetRenderState), 29u);
    std::vector<uint32_t> stages;
    for (const Host::RecordedCall& call : Calls())
        if (call.kind == Kind::SetSamplerState)
            stages.push_back(call.args[0]);
    // Four sampler calls, all for stage 0. The other seven stages are not sent again.
    EXPECT_EQ(stages, (std::vector<uint32_t>{0, 0, 0, 0}));
    EXPECT_FALSE(g_GPUState.AnyDirty());
}

TEST_F(GraphicsLayerTest, TheStackHoldsThirtyTwoEntriesAndReportsOverAndUnderflow)
{
    ASSERT_TRUE(Start());
    // Each entry saves a different reference value, so the pops below can tell which entry they
    // got.
    for (uint32_t i = 0; i < 32; ++i) {
        g_GPUState.SetRenderState(GPU_RS_ALPHAREF, i);
        g_GPUState.Push();
    }
    EXPECT_EQ(debug.text, "");
    g_GPUState.SetRenderState(GPU_RS_ALPHAREF, 99);
    // The 33rd push is refused with a message and stores nothing, so the first pop below gives 31
    // and not 99.
    g_GPUState.Push();
    EXPECT_EQ(debug.text, "GPU state stack has run out of space\n");
    EXPECT_EQ(g_GPUState.StackCount(), 32u);
    for (int i = 31; i >= 0; --i) {
        g_GPUState.Pop();
        EXPECT_EQ(g_GPUState.GetRenderState(GPU_RS_ALPHAREF), uint32_t(i));
    }
    debug.text.clear();
    g_GPUState.SetRenderState(GPU_RS_ALPHAREF, 50);
    // A pop on the empty stack complains but still loads the bottom entry. That entry was saved
    // with i = 0, so the 50 set just before is replaced by 0.
    g_GPUState.Pop();
    EXPECT_EQ(debug.text, "Attempting to drop below bottom of GPU state stack\n");
    EXPECT_EQ(g_GPUState.GetRenderState(GPU_RS_ALPHAREF), 0u); // the bottom entry
}

TEST_F(GraphicsLayerTest, PopMarksDirtyOnlyWhatMustChangeOnTheDevice)
{
    ASSERT_TRUE(Start());
    g_GPUState.Push();
    g_GPUState.SetRenderState(GPU_RS_CULLMODE, 2);
    g_GPUState.SetRenderState(GPU_RS_LIGHTING, 1);
    g_GPUState.Apply();
    ClearCalls();
    // The device still has lighting at 1 from the Apply above. Pop must therefore leave it dirty
    // although the requested and saved values agree, or the device would keep 1.
    g_GPUState.SetRenderState(GPU_RS_LIGHTING, 0); // back to the saved value already
    g_GPUState.Pop();
    g_GPUState.Apply();
    EXPECT_EQ(RenderStatesSent(), (std::vector<std::pair<uint32_t, uint32_t>>{{RS_CULLMODE, CULL_NONE}, {RS_LIGHTING, 0}}));
}

TEST_F(GraphicsLayerTest, ResetRestoresTheDefaultsAndSendsAll)
{
    ASSERT_TRUE(Start());
    // State 0 is outside the reset: its 7 survives, while the depth function goes back to 4.
    g_GPUState.SetRenderState(0, 7);
    g_GPUState.SetRenderState(GPU_RS_ZFUNC, 2);
    g_GPUState.Apply();
    // Gives Reset an entry to discard, which the stack count of 0 confirms.
    g_GPUState.Push();
    g_GPUState.Reset();
    EXPECT_EQ(g_GPUState.GetRenderState(0), 7u);
    EXPECT_EQ(g_GPUState.GetRenderState(GPU_RS_ZFUNC), 4u);
    EXPECT_EQ(g_GPUState.GetRenderState(GPU_RS_STENCILMASK), 0xFFFFFFFFu);
    EXPECT_EQ(g_GPUState.GetSamplerState(5, GPU_SAMP_MAXMIP), GPUState_FloatBits(16.0f));
    EXPECT_EQ(g_GPUState.StackCount(), 0u);
    ClearCalls();
    g_GPUState.Apply();
    // Reset marks everything for sending, including states whose value already was the default.
    EXPECT_EQ(Count(Kind::SetRenderState), 29u);
    EXPECT_EQ(Count(Kind::SetSamplerState), 32u); // 8 stages x 4 sent states
}

TEST_F(GraphicsLayerTest, WriteRenderStatesPutsTheRequestedStatesOneToThirtyFiveAtThePosition)
{
    ASSERT_TRUE(Start());
    g_GPUState.SetRenderState(0, 99);            // state 0 is not written
    g_GPUState.SetRenderState(GPU_RS_ZENABLE, 1); // requested, not yet sent
    g_GPUState.SetRenderState(GPU_RS_DESTBLENDALPHA, 2);
    g_GPUState.SetRenderState(GPU_RS_FOGEND, GPUState_FloatBits(250.0f));

    // The four bytes of "head" fill the buffer, so the states must make it grow and must start at
    // the current position, leaving the head intact.
    Buffer_Standard buffer(4, eBuffer_Grow, 1);
    buffer.WriteData("head", 4, 1);
    // The result is the number of states, not bytes: 35 states of 4 bytes move the position from 4
    // to 144.
    EXPECT_EQ(g_GPUState.WriteRenderStates(&buffer), 35);
    ASSERT_EQ(buffer.Position(), 4 + 35 * 4);
    uint32_t written[35];
    std::memcpy(written, buffer.Data() + 4, sizeof(written));
    // State 0 is skipped, so state id sits at index id - 1 and the last one, 35, at index 34.
    for (uint32_t id = 1; id <= 35; ++id)
        EXPECT_EQ(written[id - 1], g_GPUState.GetRenderState(id)) << id;
    EXPECT_EQ(written[GPU_RS_ZENABLE - 1], 1u);
    EXPECT_EQ(written[GPU_RS_FOGEND - 1], GPUState_FloatBits(250.0f));
    EXPECT_EQ(written[34], 2u);
    EXPECT_EQ(std::memcmp(buffer.Data(), "head", 4), 0);

    // A fixed buffer too small for all of them keeps what fits.
    Buffer_Standard small(8, eBuffer_Fixed, 1);
    // Only two 4-byte states fit in 8 bytes, yet the result is still 35, as it is for a null
    // buffer. It cannot be used to tell how much was written.
    EXPECT_EQ(g_GPUState.WriteRenderStates(&small), 35);
    EXPECT_EQ(small.Position(), 8);
    EXPECT_EQ(g_GPUState.WriteRenderStates(nullptr), 35);
}

TEST(ColourAlpha, ToARGB)
{
    struct Case {
        uint32_t colour;
        float alpha;
        uint32_t expected;
    };
    // Red moves from the low byte to bits 16 to 23, so 0x123456 becomes 0x563412, and a top byte
    // such as 0xAA is dropped. Alpha is clamped to 0..1, scaled by 255 and truncated: 0.5 gives
    // 127.5, hence 0x7F. NaN counts as 0.
    const Case cases[] = {
        {0x0000FF, 0.5f, 0x7FFF0000u}, {0x0000FF, 1.2f, 0xFFFF0000u}, {0x0000FF, -0.1f, 0x00FF0000u},
        {0x123456, 1.0f, 0xFF563412u}, {0xAA123456, 0.0f, 0x00563412u}, {0x00FF00, NAN, 0x0000FF00u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColourAlpha_ToARGB(c.colour, c.alpha), c.expected) << std::hex << c.colour << " " << c.alpha;
}
