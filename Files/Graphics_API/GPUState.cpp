/*
 * Keeps three views of the device states: what was requested, what the device last got, and one
 * dirty bit for each state where a send is due. Setters and Pop go through RequestRender and
 * RequestSampler, which update the bits; Apply walks the bits, translates and sends, then copies
 * the requested value to the device view. Reset and Reapply set bits directly to force a send.
 * Sampler states are one flat array, ten per stage, with dirty bits over two 64-bit words.
 */
#include "Files/Graphics_API/GPUState.h"

#include "Files/Base/Console.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Graphics_API/Graphics_RenderState.h"
#include "Host/Graphics/HostGraphicsDevice.h"

#include <cstring>

GPUState g_GPUState;

namespace {

using namespace Host::Gfx;

// Defaults after Reset; render state 0 is not reset.
constexpr uint32_t kRenderDefaults[GPU_RENDER_STATE_COUNT] = {
    0, 0, 3, 2, 1, 0, 5, 6, 0, 4, 0, 5, 1, 0, 0, 0, 1, GPUState_FloatBits(0.0f), GPUState_FloatBits(1.0f), 0,
    0, 0, 0, 3, 15, 0, 1, 1, 1, 8, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 5, 6,
};
// One stage's ten values; Reset repeats them for all eight stages.
constexpr uint32_t kSamplerDefaults[GPU_SAMPLER_INDEX_COUNT] = {
    1, 1, 0, 0, 1, GPUState_FloatBits(0.0f), GPUState_FloatBits(16.0f), GPUState_FloatBits(0.0f), 16, 2,
};

// Passes an engine number through when the device shares it, and puts a fixed fallback in place of
// anything else.
uint32_t InRange(uint32_t value, uint32_t low, uint32_t high, uint32_t other)
{
    return value >= low && value <= high ? value : other;
}

// The upper part of s picks the word and the low six bits the position: state 70 is bit 6 of word
// 1.
bool SamplerBit(const uint64_t* bits, uint32_t s) { return (bits[s >> 6] >> (s & 63)) & 1u; }

void SetSamplerBit(uint64_t* bits, uint32_t s, bool on)
{
    const uint64_t mask = uint64_t(1) << (s & 63);
    bits[s >> 6] = on ? (bits[s >> 6] | mask) : (bits[s >> 6] & ~mask);
}

} // namespace

// Must follow every change of single dirty bits, since anyDirty_ is a stored summary and is not
// worked out on reading.
void GPUState::UpdateAnyDirty() { anyDirty_ = renderDirty_ != 0 || samplerDirty_[0] != 0 || samplerDirty_[1] != 0; }

void GPUState::Reset()
{
    RenderState_ResetShadows();
    for (uint32_t id = 1; id < GPU_RENDER_STATE_COUNT; ++id)
        deviceRender_[id] = kRenderDefaults[id];
    for (uint32_t s = 0; s < GPU_SAMPLER_STATE_COUNT; ++s)
        deviceSampler_[s] = kSamplerDefaults[s % GPU_SAMPLER_INDEX_COUNT];
    // Requested and device values are now equal, so comparing them would find nothing to send; the
    // dirty bits below are set by hand for that reason. Copying the whole array also gives
    // requested state 0 the kept device value.
    std::memcpy(requestedRender_, deviceRender_, sizeof requestedRender_);
    std::memcpy(requestedSampler_, deviceSampler_, sizeof requestedSampler_);
    // Bits 0 to 35, one for each render state.
    renderDirty_ = (uint64_t(1) << GPU_RENDER_STATE_COUNT) - 1;
    samplerDirty_[0] = ~uint64_t(0);
    // The 80 sampler states fill the first word and the low 16 bits of the second.
    samplerDirty_[1] = (uint64_t(1) << (GPU_SAMPLER_STATE_COUNT - 64)) - 1;
    anyDirty_ = true;
    stackCount_ = 0;
}

void GPUState::RequestRender(uint32_t id, uint32_t value)
{
    // A repeated request leaves the dirty bit as it is, so a bit forced by Reset survives a repeat
    // of the default.
    if (value == requestedRender_[id])
        return;
    const uint64_t bit = uint64_t(1) << id;
    // Compares with the device, not with the previous request. If the device has 5, asking for 6
    // sets the bit and asking for 5 again clears it, so nothing is sent.
    renderDirty_ = value != deviceRender_[id] ? (renderDirty_ | bit) : (renderDirty_ & ~bit);
    requestedRender_[id] = value;
    UpdateAnyDirty();
}

// The same rule as RequestRender, for a flat index of stage * 10 + index; callers check the range
// first.
void GPUState::RequestSampler(uint32_t s, uint32_t value)
{
    if (value == requestedSampler_[s])
        return;
    SetSamplerBit(samplerDirty_, s, value != deviceSampler_[s]);
    requestedSampler_[s] = value;
    UpdateAnyDirty();
}

void GPUState::SetRenderState(uint32_t id, uint32_t value)
{
    if (id < GPU_RENDER_STATE_COUNT)
        RequestRender(id, value);
}

void GPUState::SetSamplerState(uint32_t stage, uint32_t index, uint32_t value)
{
    // Both parts are checked before they are combined: stage 0 with index 12 would otherwise land
    // on stage 1, index 2.
    if (stage < GPU_SAMPLER_STAGE_COUNT && index < GPU_SAMPLER_INDEX_COUNT)
        RequestSampler(stage * GPU_SAMPLER_INDEX_COUNT + index, value);
}

uint32_t GPUState::GetRenderState(uint32_t id) const { return id < GPU_RENDER_STATE_COUNT ? requestedRender_[id] : 0; }

uint32_t GPUState::GetSamplerState(uint32_t stage, uint32_t index) const
{
    if (stage >= GPU_SAMPLER_STAGE_COUNT || index >= GPU_SAMPLER_INDEX_COUNT)
        return 0;
    return requestedSampler_[stage * GPU_SAMPLER_INDEX_COUNT + index];
}

void GPUState::Push()
{
    // A full stack refuses the save and keeps its count at 32, so the entry write below stays
    // inside the array.
    if (stackCount_ == GPU_STATE_STACK_DEPTH) {
        dbg_csol->Output("GPU state stack has run out of space\n");
        return;
    }
    // Saves the requested values, which may not have reached the device yet; dirty bits are not
    // saved because Pop works them out anew.
    std::memcpy(stack_[stackCount_].render, requestedRender_, sizeof requestedRender_);
    std::memcpy(stack_[stackCount_].sampler, requestedSampler_, sizeof requestedSampler_);
    ++stackCount_;
}

void GPUState::Pop()
{
    if (stackCount_ > 0)
        --stackCount_;
    else
        dbg_csol->Output("Attempting to drop below bottom of GPU state stack\n");
    const Entry& entry = stack_[stackCount_];
    // Goes through the request functions instead of copying, so a value the device already has
    // does not become dirty.
    for (uint32_t id = 0; id < GPU_RENDER_STATE_COUNT; ++id)
        RequestRender(id, entry.render[id]);
    for (uint32_t s = 0; s < GPU_SAMPLER_STATE_COUNT; ++s)
        RequestSampler(s, entry.sampler[s]);
}

void GPUState::Apply()
{
    if (renderDirty_) {
        for (uint32_t id = 0; id < GPU_RENDER_STATE_COUNT; ++id) {
            if ((renderDirty_ >> id) & 1u) {
                GPUState_ApplyToDevice(id, requestedRender_[id]);
                // Recorded for ids that GPUState_ApplyToDevice only caches as well, so those do
                // not stay dirty.
                deviceRender_[id] = requestedRender_[id];
            }
        }
        renderDirty_ = 0;
    }
    if (samplerDirty_[0] || samplerDirty_[1]) {
        for (uint32_t s = 0; s < GPU_SAMPLER_STATE_COUNT; ++s) {
            if (SamplerBit(samplerDirty_, s)) {
                // Splits the flat index again: 23 is stage 2, index 3.
                GPUState_ApplySampler(s / GPU_SAMPLER_INDEX_COUNT, s % GPU_SAMPLER_INDEX_COUNT, requestedSampler_[s]);
                deviceSampler_[s] = requestedSampler_[s];
            }
        }
        samplerDirty_[0] = samplerDirty_[1] = 0;
    }
    anyDirty_ = false;
}

void GPUState::Reapply()
{
    // Needed when the device may no longer hold what deviceRender_ says; the comparison in
    // RequestRender could not notice that.
    renderDirty_ = ~uint64_t(0);
    for (uint32_t index = 0; index < GPU_SAMPLER_INDEX_COUNT; ++index)
        SetSamplerBit(samplerDirty_, index, true);
    anyDirty_ = true;
    // Bits above the last render state stand for no state; Apply looks only at 0..35.
    Apply();
}

int GPUState::WriteRenderStates(IBuffer* buffer) const
{
    constexpr int Count = GPU_RENDER_STATE_COUNT - 1;
    // Starts at element 1 and so leaves out state 0. With a null buffer the count is still
    // returned and nothing is written.
    if (buffer)
        buffer->WriteData(&requestedRender_[1], Count, sizeof(uint32_t));
    return Count;
}

void GPUState_ApplyToDevice(uint32_t id, uint32_t value)
{
    Host::GraphicsDevice* device = GR_D3D_Device();
    // The upper bound also stops 33 to 35, the separate alpha blend states, which are therefore
    // cached only.
    if (!device || id < 1 || id > 32)
        return;
    uint32_t state = 0;
    switch (id) {
    case GPU_RS_ZENABLE: state = RS_ZENABLE; break;
    case GPU_RS_FILLMODE:
        state = RS_FILLMODE;
        // Engine 1 and 2 are points and wireframe; everything else, 0 included, draws solid.
        value = value == 1 ? FILL_POINT : value == 2 ? FILL_WIREFRAME : FILL_SOLID;
        break;
    case GPU_RS_SHADEMODE:
        state = RS_SHADEMODE;
        value = value == 1 ? SHADE_FLAT : SHADE_GOURAUD;
        break;
    case GPU_RS_ZWRITEENABLE: state = RS_ZWRITEENABLE; break;
    case GPU_RS_ALPHATESTENABLE: state = RS_ALPHATESTENABLE; break;
    // Factors 2 to 17 go through unchanged; 1 or 18, for example, becomes BLEND_ZERO.
    case GPU_RS_SRCBLEND: state = RS_SRCBLEND; value = InRange(value, 2, 17, BLEND_ZERO); break;
    case GPU_RS_DESTBLEND: state = RS_DESTBLEND; value = InRange(value, 2, 17, BLEND_ZERO); break;
    case GPU_RS_CULLMODE:
        state = RS_CULLMODE;
        // Values other than 1 and 2 turn culling off.
        value = value == 1 ? CULL_CW : value == 2 ? CULL_CCW : CULL_NONE;
        break;
    // Comparisons 1 to 7 go through; 0, 8 and above become CMP_ALWAYS.
    case GPU_RS_ZFUNC: state = RS_ZFUNC; value = InRange(value, 1, 7, CMP_ALWAYS); break;
    case GPU_RS_ALPHAREF: state = RS_ALPHAREF; break;
    case GPU_RS_ALPHAFUNC: state = RS_ALPHAFUNC; value = InRange(value, 1, 7, CMP_ALWAYS); break;
    case GPU_RS_ALPHABLENDENABLE: state = RS_ALPHABLENDENABLE; break;
    case GPU_RS_FOGENABLE: state = RS_FOGENABLE; break;
    case GPU_RS_FOGCOLOR: state = RS_FOGCOLOR; break;
    case GPU_RS_FOGTABLEMODE: state = RS_FOGTABLEMODE; value = InRange(value, 0, 2, FOG_LINEAR); break;
    case GPU_RS_FOGSTART: state = RS_FOGSTART; break;
    case GPU_RS_FOGEND: state = RS_FOGEND; break;
    case GPU_RS_RANGEFOGENABLE: state = RS_RANGEFOGENABLE; break;
    case GPU_RS_LIGHTING: state = RS_LIGHTING; break;
    case GPU_RS_FOGVERTEXMODE: state = RS_FOGVERTEXMODE; value = InRange(value, 0, 2, FOG_LINEAR); break;
    // Keeps the four channel bits and drops the rest.
    case GPU_RS_COLORWRITEENABLE: state = RS_COLORWRITEENABLE; value &= 15u; break;
    case GPU_RS_STENCILENABLE: state = RS_STENCILENABLE; break;
    case GPU_RS_STENCILFAIL: state = RS_STENCILFAIL; value = InRange(value, 2, 8, STENCILOP_KEEP); break;
    case GPU_RS_STENCILZFAIL: state = RS_STENCILZFAIL; value = InRange(value, 2, 8, STENCILOP_KEEP); break;
    case GPU_RS_STENCILPASS: state = RS_STENCILPASS; value = InRange(value, 2, 8, STENCILOP_KEEP); break;
    case GPU_RS_STENCILFUNC: state = RS_STENCILFUNC; value = InRange(value, 1, 7, CMP_ALWAYS); break;
    case GPU_RS_STENCILREF: state = RS_STENCILREF; break;
    case GPU_RS_STENCILMASK: state = RS_STENCILMASK; break;
    case GPU_RS_STENCILWRITEMASK: state = RS_STENCILWRITEMASK; break;
    default: return; // 14, 19 and 22 are cached only
    }
    device->SetRenderState(state, value);
}

void GPUState_ApplySampler(uint32_t stage, uint32_t index, uint32_t value)
{
    Host::GraphicsDevice* device = GR_D3D_Device();
    // Indices 4 to 9, the mip and anisotropy settings, end here: they are cached and can be read
    // back, but not sent.
    if (!device || stage > 7 || index > 3)
        return;
    static constexpr uint32_t kStates[4] = {SAMP_MAGFILTER, SAMP_MINFILTER, SAMP_ADDRESSU, SAMP_ADDRESSV};
    uint32_t translated;
    // Indices 0 and 1 are the filters, where only 1 is linear; 2 and 3 are the address modes,
    // where only 0 wraps.
    if (index < 2)
        translated = value == 1 ? TEXF_LINEAR : TEXF_POINT;
    else
        translated = value == 0 ? TADDRESS_WRAP : TADDRESS_CLAMP;
    device->SetSamplerState(stage, kStates[index], translated);
}

// No engine id maps to this device state, so neither Reset nor Reapply sends it again.
void GPU_EnableNormalizeNormals()
{
    if (Host::GraphicsDevice* device = GR_D3D_Device())
        device->SetRenderState(RS_NORMALIZENORMALS, 1);
}

uint32_t ColourAlpha_ToARGB(uint32_t colour, float alpha)
{
    double scaled = static_cast<double>(alpha) * 255.0;
    // The limits are tested before the cast, which is undefined for values out of range. The
    // fraction is cut off: 0.5 gives 127, so 0x0000FF at 0.5 becomes 0x7FFF0000.
    uint32_t a = scaled >= 255.0 ? 255u : scaled > 0.0 ? static_cast<uint32_t>(scaled) : 0u; // NaN gives 0
    return a << 24 | (colour & 0xFFu) << 16 | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
}
