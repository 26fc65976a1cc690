#pragma once
// The cache between the engine's drawing code and the device's render and
// sampler states. Drawing code sets requested values; a state is marked dirty
// only while its requested value differs from what the device last received,
// and Apply (called before every draw) sends exactly the dirty states.
// Engine state numbers are translated to device states here.
#include <cstdint>

class IBuffer;

// Render state ids (engine numbering).
enum : uint32_t {
    GPU_RS_ZENABLE = 1,
    GPU_RS_FILLMODE = 2,
    GPU_RS_SHADEMODE = 3,
    GPU_RS_ZWRITEENABLE = 4,
    GPU_RS_ALPHATESTENABLE = 5,
    GPU_RS_SRCBLEND = 6,
    GPU_RS_DESTBLEND = 7,
    GPU_RS_CULLMODE = 8,
    GPU_RS_ZFUNC = 9,
    GPU_RS_ALPHAREF = 10,
    GPU_RS_ALPHAFUNC = 11,
    GPU_RS_ALPHABLENDENABLE = 12,
    GPU_RS_FOGENABLE = 13,
    GPU_RS_FOGCOLOR = 15,
    GPU_RS_FOGTABLEMODE = 16,
    GPU_RS_FOGSTART = 17,
    GPU_RS_FOGEND = 18,
    GPU_RS_RANGEFOGENABLE = 20,
    GPU_RS_LIGHTING = 21,
    GPU_RS_FOGVERTEXMODE = 23,
    GPU_RS_COLORWRITEENABLE = 24,
    GPU_RS_STENCILENABLE = 25,
    GPU_RS_STENCILFAIL = 26,
    GPU_RS_STENCILZFAIL = 27,
    GPU_RS_STENCILPASS = 28,
    GPU_RS_STENCILFUNC = 29,
    GPU_RS_STENCILREF = 30,
    GPU_RS_STENCILMASK = 31,
    GPU_RS_STENCILWRITEMASK = 32,
    GPU_RS_SEPALPHAENABLE = 33,
    GPU_RS_SRCBLENDALPHA = 34,
    GPU_RS_DESTBLENDALPHA = 35,
    GPU_RENDER_STATE_COUNT = 36,
};

// Sampler state indices within a stage.
enum : uint32_t {
    GPU_SAMP_MAGFILTER = 0,
    GPU_SAMP_MINFILTER = 1,
    GPU_SAMP_ADDRESSU = 2,
    GPU_SAMP_ADDRESSV = 3,
    GPU_SAMP_MIPFILTER = 4,
    GPU_SAMP_MINMIP = 5,
    GPU_SAMP_MAXMIP = 6,
    GPU_SAMP_MIPBIAS = 7,
    GPU_SAMP_MAXANISO = 8,
    GPU_SAMP_MIPENABLE = 9,
    GPU_SAMPLER_INDEX_COUNT = 10,
    GPU_SAMPLER_STAGE_COUNT = 8,
    GPU_SAMPLER_STATE_COUNT = 80,
    GPU_STATE_STACK_DEPTH = 32,
};

// A float state's value: the float's bits.
constexpr uint32_t GPUState_FloatBits(float value) { return __builtin_bit_cast(uint32_t, value); }

class GPUState {
public:
    // Everything back to the defaults (render state 0 keeps its value), all
    // dirty, stack emptied; also the drawing shadows of the render-state setters.
    void Reset();
    void SetRenderState(uint32_t id, uint32_t value);
    void SetSamplerState(uint32_t stage, uint32_t index, uint32_t value);
    // Requested values; 0 for an id, stage or index out of range.
    uint32_t GetRenderState(uint32_t id) const;
    uint32_t GetSamplerState(uint32_t stage, uint32_t index) const;
    // Saves the requested values (32 levels; a 33rd push only prints a message).
    void Push();
    // Restores the last saved values, marking dirty only what must change on the device.
    void Pop();
    // Sends the dirty states to the device (nothing without one).
    void Apply();
    // Marks every render state and stage 0's sampler states dirty, then applies.
    void Reapply();
    // Writes the requested render states 1..35 as 35 four-byte values at the
    // buffer's position (the debugger's state dump); the number of values, 35.
    int WriteRenderStates(IBuffer* buffer) const;
    bool AnyDirty() const { return anyDirty_; }
    uint32_t StackCount() const { return stackCount_; }

private:
    struct Entry {
        uint32_t render[GPU_RENDER_STATE_COUNT];
        uint32_t sampler[GPU_SAMPLER_STATE_COUNT];
    };
    void RequestRender(uint32_t id, uint32_t value);
    void RequestSampler(uint32_t s, uint32_t value);
    void UpdateAnyDirty();

    uint64_t renderDirty_ = 0;
    uint64_t samplerDirty_[2] = {};
    uint32_t deviceRender_[GPU_RENDER_STATE_COUNT] = {};
    uint32_t deviceSampler_[GPU_SAMPLER_STATE_COUNT] = {};
    uint32_t requestedRender_[GPU_RENDER_STATE_COUNT] = {};
    uint32_t requestedSampler_[GPU_SAMPLER_STATE_COUNT] = {};
    bool anyDirty_ = false;
    Entry stack_[GPU_STATE_STACK_DEPTH] = {};
    uint32_t stackCount_ = 0;
};

extern GPUState g_GPUState;

// Translates an engine render state and sends it; ids outside 1..32 and 14, 19, 22 do nothing.
void GPUState_ApplyToDevice(uint32_t id, uint32_t value);
// Stage above 7 or index above 3: nothing; else the translated sampler state.
void GPUState_ApplySampler(uint32_t stage, uint32_t index, uint32_t value);
// Turns the device's normal normalisation on, past the cache.
void GPU_EnableNormalizeNormals();
// A script colour (0xBBGGRR) and an alpha 0..1 as a device colour 0xAARRGGBB.
uint32_t ColourAlpha_ToARGB(uint32_t colour, float alpha);
