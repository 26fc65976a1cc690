// The gpu_ built-ins of new-format games: the requested render and sampler
// states of the GPU state cache set and read by name, the state stack, and
// the whole state copied to and from a ds_map. Each handler checks its own
// argument count (a wrong count is reported and changes nothing); the states
// reach the device at the next flush.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Function/Function_D3DHandlers.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics_API/GPUState.h"

namespace {

// One row of the name tables that gpu_get_state and gpu_set_state both walk. Since both directions
// use the same rows, a state added to a table is saved and restored without further code.
struct StateName {
    const char* name;
    uint32_t id;
    // True when the state's 32-bit word holds the bits of a float. It decides how the word is
    // turned into a number and back, so a wrong flag would make a value such as 1.0 read as
    // 1065353216.
    bool isFloat;
};

// The keys of gpu_get_state and gpu_set_state, in their order.
const StateName kRenderNames[] = {
    {"blendenable", GPU_RS_ALPHABLENDENABLE, false}, {"ztestenable", GPU_RS_ZENABLE, false},
    {"zfunc", GPU_RS_ZFUNC, false},                  {"zwriteenable", GPU_RS_ZWRITEENABLE, false},
    {"fogenable", GPU_RS_FOGENABLE, false},          {"fogcolor", GPU_RS_FOGCOLOR, false},
    {"fogstart", GPU_RS_FOGSTART, true},             {"fogend", GPU_RS_FOGEND, true},
    {"cullmode", GPU_RS_CULLMODE, false},            {"srcblend", GPU_RS_SRCBLEND, false},
    {"destblend", GPU_RS_DESTBLEND, false},          {"srcblendalpha", GPU_RS_SRCBLENDALPHA, false},
    {"destblendalpha", GPU_RS_DESTBLENDALPHA, false}, {"sepalphaenable", GPU_RS_SEPALPHAENABLE, false},
    {"colorwriteenable", GPU_RS_COLORWRITEENABLE, false}, {"alphatestenable", GPU_RS_ALPHATESTENABLE, false},
    {"alphatestref", GPU_RS_ALPHAREF, false},        {"alphatestfunc", GPU_RS_ALPHAFUNC, false},
};
// Keys of the sampler states: the name then the stage 0..7.
const StateName kSamplerNames[] = {
    {"magfilter", GPU_SAMP_MAGFILTER, false}, {"minfilter", GPU_SAMP_MINFILTER, false},
    {"mipfilter", GPU_SAMP_MIPFILTER, false}, {"addressu", GPU_SAMP_ADDRESSU, false},
    {"addressv", GPU_SAMP_ADDRESSV, false},   {"mipmip", GPU_SAMP_MINMIP, true},
    {"maxmip", GPU_SAMP_MAXMIP, true},        {"mipbias", GPU_SAMP_MIPBIAS, true},
    {"maxaniso", GPU_SAMP_MAXANISO, false},   {"mipenable", GPU_SAMP_MIPENABLE, false},
};

// A wrong argument count is reported (not fatal) and stops the handler.
bool Counted(int argc, int wanted, const char* message)
{
    // Callers test this before they touch args, so a call with too few arguments never reads past
    // the ones it was given.
    if (argc == wanted)
        return true;
    RuntimeError_Report(message, false);
    return false;
}

// Reads a state word as the float whose bits it holds, the reverse of GPUState_FloatBits:
// 0x3F800000 gives 1.0.
float FloatOfBits(uint32_t bits)
{
    float f;
    // The bytes are copied because reading a uint32_t through a float pointer would break the
    // aliasing rules of C++.
    std::memcpy(&f, &bits, 4);
    return f;
}

// Turns a state word into a script number. An integer state is read as unsigned, so a word set
// from -1 comes back as 4294967295. A double holds each 32-bit integer exactly, so nothing is lost
// on the way.
double ValueOf(uint32_t bits, bool isFloat) { return isFloat ? double(FloatOfBits(bits)) : double(bits); }

void SetRender(uint32_t id, uint32_t value) { g_GPUState.SetRenderState(id, value); }
uint32_t Render(uint32_t id) { return g_GPUState.GetRenderState(id); }

// Writes one sampler state to each stage. The getters without a stage rely on this, since they
// read stage 0 alone.
void SetAllStages(uint32_t index, uint32_t value)
{
    for (uint32_t stage = 0; stage < GPU_SAMPLER_STAGE_COUNT; ++stage)
        g_GPUState.SetSamplerState(stage, index, value);
}

// Writes one sampler state to a single stage. A stage out of range is ignored without a report,
// and a negative one ends up here too, because the callers' cast to unsigned turns -1 into
// 4294967295.
void SetStage(uint32_t stage, uint32_t index, uint32_t value)
{
    if (stage < GPU_SAMPLER_STAGE_COUNT)
        g_GPUState.SetSamplerState(stage, index, value);
}

// The separate values of an array form: the first row of a single array
// argument with a count the form accepts, else the arguments themselves.
// Null after a report.
RValue* ValuesOf(int argc, RValue* args, int wanted, bool atLeast, const char* countMessage, const char* arrayMessage)
{
    // One argument is taken as an array only when the function wants several values; a function
    // that wants one value keeps its single argument as it is.
    if (argc == 1 && wanted > 1) {
        int count = 0;
        RValue* row = D3D_ArrayRow(&args[0], &count);
        // With atLeast a longer row passes and its extra values are ignored: for two wanted values
        // a row of three is accepted. Without it the count must match, so a row of five is refused
        // where four are wanted.
        if (!row || (atLeast ? count < wanted : count != wanted)) {
            RuntimeError_Report(arrayMessage, false);
            return nullptr;
        }
        // The pointer leads to the array's own values and not to a copy, so callers only read
        // through it and do not free it.
        return row;
    }
    if (argc != wanted) {
        RuntimeError_Report(countMessage, false);
        return nullptr;
    }
    return args;
}

// Sets the colour factors, the alpha factors and the separate-alpha switch together. Writing all
// five each time keeps alpha factors from an earlier gpu_set_blendmode_ext_sepalpha call from
// surviving a later plain blend mode.
void SetBlend(uint32_t src, uint32_t dest, uint32_t srcAlpha, uint32_t destAlpha, uint32_t separate)
{
    SetRender(GPU_RS_SRCBLEND, src);
    SetRender(GPU_RS_DESTBLEND, dest);
    SetRender(GPU_RS_SRCBLENDALPHA, srcAlpha);
    SetRender(GPU_RS_DESTBLENDALPHA, destAlpha);
    SetRender(GPU_RS_SEPALPHAENABLE, separate);
}

// A plain sampler setter: every stage.
template <class Convert>
void SamplerSetter(int argc, RValue* args, uint32_t index, const char* message, Convert convert)
{
    // The value is converted only after the count is accepted, so args[0] is not read in a call
    // without arguments.
    if (Counted(argc, 1, message))
        SetAllStages(index, convert(args, 0));
}

// The setter for one stage: the first argument is the stage and the second the value. Convert is
// IntArg or FloatArg and must match the isFloat flag of the same state in kSamplerNames, or the
// getters would misread the word.
template <class Convert>
void SamplerSetterExt(int argc, RValue* args, uint32_t index, const char* message, Convert convert)
{
    if (Counted(argc, 2, message))
        SetStage(uint32_t(OBGI32(args, 0)), index, convert(args, 1));
}

// The cast keeps the bit pattern of a negative number, so -1 is stored as 0xFFFFFFFF.
uint32_t IntArg(RValue* args, int i) { return uint32_t(OBGI32(args, i)); }
// Stores a float state as its bits, so 0.5 becomes the word 0x3F000000; ValueOf with isFloat set
// turns it back.
uint32_t FloatArg(RValue* args, int i) { return GPUState_FloatBits(OBGF(args, i)); }

// Getters: the stage's value, or the default after a wrong count or a bad stage.
double SamplerGetter(int argc, uint32_t index, bool isFloat, const char* message, double fallback)
{
    if (!Counted(argc, 0, message))
        return fallback;
    // Stage 0 answers for them all. That holds after a plain setter, but once an _ext setter has
    // changed another stage, only the getter that takes a stage shows the difference.
    return ValueOf(g_GPUState.GetSamplerState(0, index), isFloat);
}

// Reads one stage. The fallback covers both a wrong count, which is reported, and a stage out of
// range, which is not.
double SamplerGetterExt(int argc, RValue* args, uint32_t index, bool isFloat, const char* message, double fallback)
{
    if (!Counted(argc, 1, message))
        return fallback;
    // A negative stage becomes a very large unsigned number, so the single comparison below
    // refuses it as well.
    const uint32_t stage = uint32_t(OBGI32(args, 0));
    if (stage >= GPU_SAMPLER_STAGE_COUNT)
        return fallback;
    return ValueOf(g_GPUState.GetSamplerState(stage, index), isFloat);
}

// Gives the state's word as a plain number. A wrong count gives 0, which a script cannot tell from
// a state that holds 0.
double RenderGetter(int argc, uint32_t id, const char* message)
{
    return Counted(argc, 0, message) ? double(Render(id)) : 0.0;
}

// Reduces a switch to 1 or 0, whatever non-zero word was stored. The state is read only when the
// count is right.
double FlagGetter(int argc, uint32_t id, const char* message)
{
    return Counted(argc, 0, message) && Render(id) != 0 ? 1.0 : 0.0;
}

// Accepts 1 to 16 inclusive. The value is unsigned, so a negative argument such as -1 arrives as
// 4294967295 and is refused by the upper bound.
bool AnisotropyInRange(uint32_t value)
{
    if (value >= 1 && value <= 16)
        return true;
    dbg_csol->Output("gpu_set_tex_max_aniso() - value must be between 1 and 16\n");
    return false;
}

// bm_normal, bm_add, bm_max, bm_subtract as source and destination factors.
const uint32_t kBlendModes[4][2] = {{5, 6}, {5, 2}, {5, 4}, {1, 4}};

} // namespace

// Stores the integer as given, not reduced to 0 or 1; gpu_get_blendenable later reports any
// non-zero word as 1.
D3D_HANDLER(F_GpuSetBlendEnable)
{
    // The result is filled in before any check, so each way out of the handler leaves -1. The
    // other setters in this group do the same.
    RValue_SetReal(&result, -1.0);
    if (Counted(argc, 1, "gpu_set_blendenable() - should be passed a single parameter"))
        SetRender(GPU_RS_ALPHABLENDENABLE, IntArg(args, 0));
}

D3D_HANDLER(F_GpuSetZTestEnable)
{
    RValue_SetReal(&result, -1.0);
    if (Counted(argc, 1, "gpu_set_ztestenable() - should be passed a single parameter"))
        SetRender(GPU_RS_ZENABLE, IntArg(args, 0));
}

D3D_HANDLER(F_GpuSetZFunc)
{
    RValue_SetReal(&result, -1.0);
    if (Counted(argc, 1, "gpu_set_zfunc() - should be passed a single parameter"))
        SetRender(GPU_RS_ZFUNC, IntArg(args, 0));
}

// Unlike the blend and depth-test switches, the argument is read as a truth value and stored as
// exactly 0 or 1.
D3D_HANDLER(F_GpuSetZWriteEnable)
{
    RValue_SetReal(&result, -1.0);
    if (Counted(argc, 1, "gpu_set_zwriteenable() - should be passed a single parameter"))
        SetRender(GPU_RS_ZWRITEENABLE, OBGB(args, 0) ? 1 : 0);
}

D3D_HANDLER(F_GpuSetCullMode)
{
    RValue_SetReal(&result, -1.0);
    if (Counted(argc, 1, "gpu_set_cullmode() - should be passed a single parameter"))
        SetRender(GPU_RS_CULLMODE, IntArg(args, 0));
}

D3D_HANDLER(F_GpuSetAlphaTestEnable)
{
    RValue_SetReal(&result, -1.0);
    if (Counted(argc, 1, "gpu_set_alphatestenable() - should be passed a single parameter"))
        SetRender(GPU_RS_ALPHATESTENABLE, OBGB(args, 0) ? 1 : 0);
}

D3D_HANDLER(F_GpuSetAlphaTestRef)
{
    RValue_SetReal(&result, -1.0);
    if (Counted(argc, 1, "gpu_set_alphatestref() - should be passed a single parameter"))
        SetRender(GPU_RS_ALPHAREF, IntArg(args, 0));
}

D3D_HANDLER(F_GpuSetAlphaTestFunc)
{
    RValue_SetReal(&result, -1.0);
    if (Counted(argc, 1, "gpu_set_alphatestfunc() - should be passed a single parameter"))
        SetRender(GPU_RS_ALPHAFUNC, IntArg(args, 0));
}

// Takes the four values either as separate arguments or as one array of exactly four. All four are
// required even when the fog is only being switched off.
D3D_HANDLER(F_GpuSetFog)
{
    RValue_SetReal(&result, -1.0);
    RValue* v = ValuesOf(argc, args, 4, false, "gpu_set_fog() - wrong number of parameters (parameters are (enable, color, start, end))",
                         "gpu_set_fog() - invalid array (must be 4 values)");
    if (!v)
        return;
    const uint32_t enable = IntArg(v, 0);
    SetRender(GPU_RS_FOGENABLE, enable);
    // Switching the fog off leaves the colour and the distances as they were, so they are still
    // there for gpu_get_fog and gpu_get_state.
    if (enable == 0)
        return;
    // The mask drops whatever lies above the 24 colour bits, and the alpha is fixed at 255, so the
    // script's number cannot change the alpha.
    SetRender(GPU_RS_FOGCOLOR, Colour_ToARGB(IntArg(v, 1) & 0xFFFFFFu, 255));
    // The distances are float states: they must go through FloatArg, since gpu_get_fog reads these
    // words back as float bits.
    SetRender(GPU_RS_FOGSTART, FloatArg(v, 2));
    SetRender(GPU_RS_FOGEND, FloatArg(v, 3));
}

// Looks up a pair of factors by mode and uses it for both colour and alpha, with separate alpha
// off. Mode 1 gives source 5 and destination 2.
D3D_HANDLER(F_GpuSetBlendMode)
{
    RValue_SetReal(&result, -1.0);
    if (!Counted(argc, 1, "gpu_set_blendmode() - should be passed a single parameter"))
        return;
    const int32_t mode = OBGI32(args, 0);
    // A mode outside 1 to 3 falls back to row 0, so 7 or -1 sets the normal pair 5 and 6 and the
    // index stays inside the table.
    const uint32_t* f = kBlendModes[mode >= 1 && mode <= 3 ? mode : 0];
    SetBlend(f[0], f[1], f[0], f[1], 0);
}

// Two factors as arguments or as the first two values of an array. The same pair serves colour and
// alpha, so a pair found in kBlendModes is recognised again by gpu_get_blendmode.
D3D_HANDLER(F_GpuSetBlendModeExt)
{
    RValue_SetReal(&result, -1.0);
    RValue* v = ValuesOf(argc, args, 2, true, "gpu_set_blendmode_ext() - should be passed two parameters",
                         "gpu_set_blendmode_ext() - invalid array (must be 2 values)");
    if (v)
        SetBlend(IntArg(v, 0), IntArg(v, 1), IntArg(v, 0), IntArg(v, 1), 0);
}

// The order is source, destination, source alpha, destination alpha, the same order in which
// gpu_get_blendmode_ext_sepalpha returns them, so its array can be passed straight back.
D3D_HANDLER(F_GpuSetBlendModeExtSepAlpha)
{
    RValue_SetReal(&result, -1.0);
    RValue* v = ValuesOf(argc, args, 4, false, "gpu_set_blendmode_ext_sepalpha() - should be passed four parameters",
                         "gpu_set_blendmode_ext_sepalpha() - invalid array (must be 4 values)");
    if (v)
        SetBlend(IntArg(v, 0), IntArg(v, 1), IntArg(v, 2), IntArg(v, 3), 1);
}

D3D_HANDLER(F_GpuSetColourWriteEnable)
{
    RValue_SetReal(&result, -1.0);
    RValue* v = ValuesOf(argc, args, 4, false, "gpu_set_colourwriteenable() - should be passed four parameters",
                         "gpu_set_colourwriteenable() - invalid array (must be 4 values)");
    if (!v)
        return;
    // Each non-zero value sets the bit of its position: the values 1, 0, 1, 1 give 1 + 4 + 8 = 13.
    // The getter unpacks the bits in the same order.
    uint32_t mask = 0;
    for (int i = 0; i < 4; ++i)
        if (OBGI32(v, i) != 0)
            mask |= 1u << i;
    SetRender(GPU_RS_COLORWRITEENABLE, mask);
}

namespace {
// The filter word is 1 for true and 0 for false; gpu_get_texfilter compares with this same 1.
uint32_t FilterArg(RValue* args, int i) { return OBGB(args, i) ? 1u : 0u; }
// The sense is inverted on purpose of the address word, where 0 means repeat. The getters for
// repeat test for 0 to match.
uint32_t RepeatArg(RValue* args, int i) { return OBGB(args, i) ? 0u : 1u; }
} // namespace

// Sets the magnifying and minifying filters together, which is why gpu_get_texfilter can answer
// from the magnifying one alone.
D3D_HANDLER(F_GpuSetTexFilter)
{
    RValue_SetReal(&result, -1.0);
    if (!Counted(argc, 1, "gpu_set_texfilter() - should be passed a single parameter"))
        return;
    SetAllStages(GPU_SAMP_MAGFILTER, FilterArg(args, 0));
    SetAllStages(GPU_SAMP_MINFILTER, FilterArg(args, 0));
}

D3D_HANDLER(F_GpuSetTexFilterExt)
{
    RValue_SetReal(&result, -1.0);
    if (!Counted(argc, 2, "gpu_set_texfilter_ext() - incorrect number of parameters, should be (stage,linear)"))
        return;
    // Both writes use the same stage, so a stage out of range changes neither filter.
    const uint32_t stage = uint32_t(OBGI32(args, 0));
    SetStage(stage, GPU_SAMP_MAGFILTER, FilterArg(args, 1));
    SetStage(stage, GPU_SAMP_MINFILTER, FilterArg(args, 1));
}

// Sets both address directions alike; gpu_get_texrepeat looks only at the first of them.
D3D_HANDLER(F_GpuSetTexRepeat)
{
    RValue_SetReal(&result, -1.0);
    if (!Counted(argc, 1, "gpu_set_texrepeat() - should be passed a single parameter"))
        return;
    SetAllStages(GPU_SAMP_ADDRESSU, RepeatArg(args, 0));
    SetAllStages(GPU_SAMP_ADDRESSV, RepeatArg(args, 0));
}

D3D_HANDLER(F_GpuSetTexRepeatExt)
{
    RValue_SetReal(&result, -1.0);
    if (!Counted(argc, 2, "gpu_set_texrepeat_ext() - incorrect number of parameters, should be (stage,repeat)"))
        return;
    const uint32_t stage = uint32_t(OBGI32(args, 0));
    SetStage(stage, GPU_SAMP_ADDRESSU, RepeatArg(args, 1));
    SetStage(stage, GPU_SAMP_ADDRESSV, RepeatArg(args, 1));
}

D3D_HANDLER(F_GpuSetTexMipFilter)
{
    RValue_SetReal(&result, -1.0);
    SamplerSetter(argc, args, GPU_SAMP_MIPFILTER, "gpu_set_texmipfilter() - should be passed a single parameter", IntArg);
}

D3D_HANDLER(F_GpuSetTexMipFilterExt)
{
    RValue_SetReal(&result, -1.0);
    SamplerSetterExt(argc, args, GPU_SAMP_MIPFILTER, "gpu_set_texmipfilter_ext() - incorrect number of parameters, should be (stage,filter)",
                     IntArg);
}

// The bias is passed through FloatArg because it may be a fraction or negative; as an integer word
// 0.5 could not be kept.
D3D_HANDLER(F_GpuSetTexMipBias)
{
    RValue_SetReal(&result, -1.0);
    SamplerSetter(argc, args, GPU_SAMP_MIPBIAS, "gpu_set_texmipbias() - should be passed a single parameter", FloatArg);
}

D3D_HANDLER(F_GpuSetTexMipBiasExt)
{
    RValue_SetReal(&result, -1.0);
    SamplerSetterExt(argc, args, GPU_SAMP_MIPBIAS, "gpu_set_texmipbias_ext() - incorrect number of parameters, should be (stage,bias)",
                     FloatArg);
}

D3D_HANDLER(F_GpuSetTexMinMip)
{
    RValue_SetReal(&result, -1.0);
    SamplerSetter(argc, args, GPU_SAMP_MINMIP, "gpu_set_texminmip() - should be passed a single parameter", FloatArg);
}

D3D_HANDLER(F_GpuSetTexMinMipExt)
{
    RValue_SetReal(&result, -1.0);
    SamplerSetterExt(argc, args, GPU_SAMP_MINMIP, "gpu_set_texminmip_ext() - incorrect number of parameters, should be (stage,minmip)",
                     FloatArg);
}

D3D_HANDLER(F_GpuSetTexMaxMip)
{
    RValue_SetReal(&result, -1.0);
    SamplerSetter(argc, args, GPU_SAMP_MAXMIP, "gpu_set_texmaxmip() - should be passed a single parameter", FloatArg);
}

D3D_HANDLER(F_GpuSetTexMaxMipExt)
{
    RValue_SetReal(&result, -1.0);
    SamplerSetterExt(argc, args, GPU_SAMP_MAXMIP, "gpu_set_texmaxmip_ext() - incorrect number of parameters, should be (stage,maxmip)",
                     FloatArg);
}

D3D_HANDLER(F_GpuSetTexMaxAniso)
{
    RValue_SetReal(&result, -1.0);
    if (!Counted(argc, 1, "gpu_set_texmaxaniso() - should be passed a single parameter"))
        return;
    const uint32_t value = IntArg(args, 0);
    // The range is checked before the first stage is written, so a refused value such as 17 leaves
    // every stage as it was.
    if (AnisotropyInRange(value))
        SetAllStages(GPU_SAMP_MAXANISO, value);
}

// The value, the second argument, is checked before the stage. A bad value therefore prints its
// message even if the stage is out of range too, while a bad stage with a good value is ignored
// silently.
D3D_HANDLER(F_GpuSetTexMaxAnisoExt)
{
    RValue_SetReal(&result, -1.0);
    if (!Counted(argc, 2, "gpu_set_texmaxaniso_ext() - incorrect number of parameters, should be (stage,maxaniso)"))
        return;
    const uint32_t value = IntArg(args, 1);
    if (AnisotropyInRange(value))
        SetStage(uint32_t(OBGI32(args, 0)), GPU_SAMP_MAXANISO, value);
}

D3D_HANDLER(F_GpuSetTexMipEnable)
{
    RValue_SetReal(&result, -1.0);
    SamplerSetter(argc, args, GPU_SAMP_MIPENABLE, "gpu_set_texmipenable() - should be passed a single parameter", IntArg);
}

D3D_HANDLER(F_GpuSetTexMipEnableExt)
{
    RValue_SetReal(&result, -1.0);
    SamplerSetterExt(argc, args, GPU_SAMP_MIPENABLE, "gpu_set_texmipenable_ext() - incorrect number of parameters, should be (stage,enable)",
                     IntArg);
}

// The getters for switches go through FlagGetter and answer 1 or 0, while the ones for functions,
// factors and the cull mode go through RenderGetter and give the stored number.
D3D_HANDLER(F_GpuGetBlendEnable)
{
    RValue_SetReal(&result, FlagGetter(argc, GPU_RS_ALPHABLENDENABLE, "gpu_get_blendenable() - shouldn't take any arguments"));
}
D3D_HANDLER(F_GpuGetZTestEnable)
{
    RValue_SetReal(&result, FlagGetter(argc, GPU_RS_ZENABLE, "gpu_get_ztestenable() - shouldn't take any arguments"));
}
D3D_HANDLER(F_GpuGetZWriteEnable)
{
    RValue_SetReal(&result, FlagGetter(argc, GPU_RS_ZWRITEENABLE, "gpu_get_zwriteenable() - shouldn't take any arguments"));
}
D3D_HANDLER(F_GpuGetAlphaTestEnable)
{
    RValue_SetReal(&result, FlagGetter(argc, GPU_RS_ALPHATESTENABLE, "gpu_get_alphatestenable() - shouldn't take any arguments"));
}
D3D_HANDLER(F_GpuGetZFunc) { RValue_SetReal(&result, RenderGetter(argc, GPU_RS_ZFUNC, "gpu_get_zfunc() - shouldn't take any arguments")); }
D3D_HANDLER(F_GpuGetCullMode)
{
    RValue_SetReal(&result, RenderGetter(argc, GPU_RS_CULLMODE, "gpu_get_cullmode() - shouldn't take any arguments"));
}
D3D_HANDLER(F_GpuGetAlphaTestRef)
{
    RValue_SetReal(&result, RenderGetter(argc, GPU_RS_ALPHAREF, "gpu_get_alphatestref() - shouldn't take any arguments"));
}
D3D_HANDLER(F_GpuGetAlphaTestFunc)
{
    RValue_SetReal(&result, RenderGetter(argc, GPU_RS_ALPHAFUNC, "gpu_get_alphatestfunc() - shouldn't take any arguments"));
}
D3D_HANDLER(F_GpuGetBlendModeSrc)
{
    RValue_SetReal(&result, RenderGetter(argc, GPU_RS_SRCBLEND, "gpu_get_blendmode_src() - shouldn't take any arguments"));
}
D3D_HANDLER(F_GpuGetBlendModeDest)
{
    RValue_SetReal(&result, RenderGetter(argc, GPU_RS_DESTBLEND, "gpu_get_blendmode_dest() - shouldn't take any arguments"));
}
D3D_HANDLER(F_GpuGetBlendModeSrcAlpha)
{
    RValue_SetReal(&result, RenderGetter(argc, GPU_RS_SRCBLENDALPHA, "gpu_get_blendmode_srcalpha() - shouldn't take any arguments"));
}
D3D_HANDLER(F_GpuGetBlendModeDestAlpha)
{
    RValue_SetReal(&result, RenderGetter(argc, GPU_RS_DESTBLENDALPHA, "gpu_get_blendmode_destalpha() - shouldn't take any arguments"));
}

// Searches kBlendModes for the current factors, the reverse of gpu_set_blendmode. Factors 5 and 4
// for both colour and alpha give mode 2. The answer is -1 after a wrong count, when no row
// matches, or when the alpha factors differ from the colour factors.
D3D_HANDLER(F_GpuGetBlendMode)
{
    double mode = -1.0;
    if (Counted(argc, 0, "gpu_get_blendmode() - shouldn't take any arguments")) {
        const uint32_t src = Render(GPU_RS_SRCBLEND), dest = Render(GPU_RS_DESTBLEND);
        if (Render(GPU_RS_SRCBLENDALPHA) == src && Render(GPU_RS_DESTBLENDALPHA) == dest)
            for (int m = 0; m < 4; ++m)
                if (kBlendModes[m][0] == src && kBlendModes[m][1] == dest)
                    mode = m;
    }
    RValue_SetReal(&result, mode);
}

// Gives an array of source and destination, which gpu_set_blendmode_ext accepts as its single
// argument. After a wrong count the result is the number -1 and not an array, so a script has to
// tell the two apart.
D3D_HANDLER(F_GpuGetBlendModeExt)
{
    if (!Counted(argc, 0, "gpu_get_blendmode_ext() - shouldn't take any arguments")) {
        RValue_SetReal(&result, -1.0);
        return;
    }
    const double reals[2] = {double(Render(GPU_RS_SRCBLEND)), double(Render(GPU_RS_DESTBLEND))};
    RValue_MakeRealArray(&result, 2, reals);
}

D3D_HANDLER(F_GpuGetBlendModeExtSepAlpha)
{
    if (!Counted(argc, 0, "gpu_get_blendmode_ext_sepalpha() - shouldn't take any arguments")) {
        RValue_SetReal(&result, -1.0);
        return;
    }
    const double reals[4] = {double(Render(GPU_RS_SRCBLEND)), double(Render(GPU_RS_DESTBLEND)), double(Render(GPU_RS_SRCBLENDALPHA)),
                             double(Render(GPU_RS_DESTBLENDALPHA))};
    RValue_MakeRealArray(&result, 4, reals);
}

D3D_HANDLER(F_GpuGetColourWriteEnable)
{
    if (!Counted(argc, 0, "gpu_get_colorwriteenable_r() - shouldn't take any arguments")) {
        RValue_SetReal(&result, 0.0);
        return;
    }
    const uint32_t mask = Render(GPU_RS_COLORWRITEENABLE);
    double reals[4];
    // Unpacks the mask lowest bit first: 13 gives 1, 0, 1, 1, the order the setter takes.
    for (int i = 0; i < 4; ++i)
        reals[i] = (mask >> i) & 1u;
    RValue_MakeRealArray(&result, 4, reals);
}

D3D_HANDLER(F_GpuGetFog)
{
    // The distances are held as float bits and have to be turned back first; read as an integer, a
    // start of 100 would come out as 1120403456.
    const double reals[4] = {Render(GPU_RS_FOGENABLE) != 0 ? 1.0 : 0.0, double(Render(GPU_RS_FOGCOLOR)),
                             double(FloatOfBits(Render(GPU_RS_FOGSTART))), double(FloatOfBits(Render(GPU_RS_FOGEND)))};
    RValue_MakeRealArray(&result, 4, reals);
}

// The fallback of 0 fails the comparison with 1, so a wrong count answers 0, the same as no
// filtering.
D3D_HANDLER(F_GpuGetTexFilter)
{
    RValue_SetReal(&result, SamplerGetter(argc, GPU_SAMP_MAGFILTER, false, "gpu_get_texfilter() - shouldn't take any arguments", 0) == 1 ? 1.0 : 0.0);
}

D3D_HANDLER(F_GpuGetTexFilterExt)
{
    RValue_SetReal(&result, SamplerGetterExt(argc, args, GPU_SAMP_MAGFILTER, false,
                                             "gpu_get_texfilter_ext() - wrong number of arguments - should take stage index", 0) == 1
                                ? 1.0
                                : 0.0);
}

D3D_HANDLER(F_GpuGetTexRepeat)
{
    // A wrong count answers 0 (the address state's default would read as repeat).
    const double address = SamplerGetter(argc, GPU_SAMP_ADDRESSU, false, "gpu_get_texrepeat() - shouldn't take any arguments", 1);
    RValue_SetReal(&result, address == 0 ? 1.0 : 0.0);
}

// The fallback of 1 stands for an address word that is not repeat, so a wrong count or a stage out
// of range answers 0.
D3D_HANDLER(F_GpuGetTexRepeatExt)
{
    const double address = SamplerGetterExt(argc, args, GPU_SAMP_ADDRESSU, false,
                                            "gpu_get_texrepeat_ext() - wrong number of arguments - should take stage index", 1);
    RValue_SetReal(&result, address == 0 ? 1.0 : 0.0);
}

// From here on the fallback is -1, so that a failed call differs from a filter or switch word of
// 0.
D3D_HANDLER(F_GpuGetTexMipFilter)
{
    RValue_SetReal(&result, SamplerGetter(argc, GPU_SAMP_MIPFILTER, false, "gpu_get_texmipfilter() - shouldn't take any arguments", -1));
}
D3D_HANDLER(F_GpuGetTexMipFilterExt)
{
    RValue_SetReal(&result, SamplerGetterExt(argc, args, GPU_SAMP_MIPFILTER, false,
                                             "gpu_get_texmipfilter_ext() - incorrect number of parameters, should take stage index", -1));
}
// The flag asks for the word to be read as float bits. A bias can itself be -1, so here that
// answer does not prove that the call failed.
D3D_HANDLER(F_GpuGetTexMipBias)
{
    RValue_SetReal(&result, SamplerGetter(argc, GPU_SAMP_MIPBIAS, true, "gpu_get_texmipbias() - shouldn't take any parameters", -1));
}
D3D_HANDLER(F_GpuGetTexMipBiasExt)
{
    RValue_SetReal(&result, SamplerGetterExt(argc, args, GPU_SAMP_MIPBIAS, true,
                                             "gpu_get_texmipbias_ext() - incorrect number of parameters, should take stage index", -1));
}
D3D_HANDLER(F_GpuGetTexMinMip)
{
    RValue_SetReal(&result, SamplerGetter(argc, GPU_SAMP_MINMIP, true, "gpu_get_texminmip() - shouldn't take any parameters", -1));
}
D3D_HANDLER(F_GpuGetTexMinMipExt)
{
    RValue_SetReal(&result, SamplerGetterExt(argc, args, GPU_SAMP_MINMIP, true,
                                             "gpu_get_texminmip_ext() - incorrect number of parameters, should take stage index", -1));
}
D3D_HANDLER(F_GpuGetTexMaxMip)
{
    RValue_SetReal(&result, SamplerGetter(argc, GPU_SAMP_MAXMIP, true, "gpu_get_texmaxmip() - shouldn't take any parameters", -1));
}
D3D_HANDLER(F_GpuGetTexMaxMipExt)
{
    RValue_SetReal(&result, SamplerGetterExt(argc, args, GPU_SAMP_MAXMIP, true, "gpu_get_texmaxmip_ext() - should take stage index", -1));
}
D3D_HANDLER(F_GpuGetTexMaxAniso)
{
    RValue_SetReal(&result, SamplerGetter(argc, GPU_SAMP_MAXANISO, false, "gpu_get_texmaxaniso() - shouldn't take any parameters", -1));
}
D3D_HANDLER(F_GpuGetTexMaxAnisoExt)
{
    RValue_SetReal(&result, SamplerGetterExt(argc, args, GPU_SAMP_MAXANISO, false, "gpu_get_texmaxaniso_ext() - should take stage index", -1));
}
D3D_HANDLER(F_GpuGetTexMipEnable)
{
    RValue_SetReal(&result, SamplerGetter(argc, GPU_SAMP_MIPENABLE, false, "gpu_get_texmipenable() - shouldn't take any parameters", -1));
}
D3D_HANDLER(F_GpuGetTexMipEnableExt)
{
    RValue_SetReal(&result, SamplerGetterExt(argc, args, GPU_SAMP_MIPENABLE, false, "gpu_get_texmipenable_ext() - should take stage index", -1));
}

D3D_HANDLER(F_GpuPushState) { g_GPUState.Push(); }
D3D_HANDLER(F_GpuPopState) { g_GPUState.Pop(); }

// Copies the render states and each stage's sampler states into a new ds_map and returns its
// index. The keys are those ApplyStateEntry understands, so the map can be given to gpu_set_state
// as it is. Nothing here destroys the map; that is left to the game.
D3D_HANDLER(F_GpuGetState)
{
    // Taken before the map is made and held until it is full, so no other holder of the lock sees
    // it half filled.
    DsMutexGuard lock;
    const int32_t map = DsMap_CreateFromEntries(0);
    for (const StateName& s : kRenderNames)
        DsMap_AddRealLocked(map, s.name, ValueOf(Render(s.id), s.isFloat));
    for (const StateName& s : kSamplerNames)
        for (uint32_t stage = 0; stage < GPU_SAMPLER_STAGE_COUNT; ++stage) {
            // Sampler keys are the name followed directly by the stage, such as magfilter0. The
            // longest names have nine letters, so the buffer has ample room for the digits and the
            // ending zero.
            char key[32];
            std::snprintf(key, sizeof key, "%s%u", s.name, stage);
            DsMap_AddRealLocked(map, key, ValueOf(g_GPUState.GetSamplerState(stage, s.id), s.isFloat));
        }
    RValue_SetReal(&result, map);
}

namespace {

// A state's word from a map value: float bits for the float states, else an
// integer. False for a value that is no number.
bool WordOf(const RValue* value, bool isFloat, uint32_t* word)
{
    double d;
    // Each numeric kind keeps its value in a different field and is brought to a double first. Any
    // other kind, such as a string, returns with the word untouched.
    switch (RValue_Kind(value)) {
    case KIND_NUMBER:
    case KIND_BOOL: d = value->val; break;
    case KIND_INT32: d = value->v32; break;
    case KIND_INT64: d = double(value->v64); break;
    default: return false;
    }
    *word = isFloat ? GPUState_FloatBits(float(d)) : uint32_t(Real_ToInt64Trunc(d));
    return true;
}

// Applies one map entry by its key: first a whole match against the render names, then a sampler
// name with a stage behind it. Unknown keys and values that are no number are skipped without a
// report, so a map may hold other entries too.
void ApplyStateEntry(const char* key, const RValue* value)
{
    uint32_t word = 0;
    for (const StateName& s : kRenderNames)
        if (std::strcmp(key, s.name) == 0) {
            if (WordOf(value, s.isFloat, &word))
                SetRender(s.id, word);
            // The name was found, so the search ends here even if the value was no number and
            // nothing was set.
            return;
        }
    for (const StateName& s : kSamplerNames) {
        const size_t length = std::strlen(s.name);
        // Only the name part is compared, since the stage follows it. No sampler name is the
        // beginning of another, so the first match is the only possible one.
        if (std::strncmp(key, s.name, length) != 0)
            continue;
        char* end = nullptr;
        const char* digits = key + length;
        const unsigned long stage = std::strtoul(digits, &end, 10);
        // The key needs at least one digit, nothing after the digits and a stage in range:
        // magfilter3 is taken, while magfilter and magfilter3x are not.
        if (end != digits && *end == 0 && stage < GPU_SAMPLER_STAGE_COUNT && WordOf(value, s.isFloat, &word))
            g_GPUState.SetSamplerState(uint32_t(stage), s.id, word);
        return;
    }
}

} // namespace

// Applies a map such as the one from gpu_get_state. States without an entry in the map keep their
// present values, so a map with a few keys changes only those.
D3D_HANDLER(F_GpuSetState)
{
    RValue_SetReal(&result, -1.0);
    if (!Counted(argc, 1, "gpu_set_state() - wrong number of arguments - should take ds_map"))
        return;
    // Held over both the lookup and the walk, so that the map found is not destroyed or changed by
    // another holder of the lock while its entries are read.
    DsMutexGuard lock;
    CDS_Map* map = DsMap_Get(OBGI32(args, 0));
    if (!map) {
        RuntimeError_Report("gpu_set_state() - ds_map index is invalid", false);
        return;
    }
    map->ForEach([](const DsMapPair& pair) {
        // A map can have numbers as keys; those cannot name a state and are passed over before the
        // text is read.
        if (RValue_Kind(&pair.key) != KIND_STRING || !pair.key.pRefString)
            return;
        ApplyStateEntry(pair.key.pRefString->text, &pair.value);
    });
}
