// The gpu_ built-ins: every setter to the device state it drives (through
// the cache's translation, after a flush), the getters, the argument-count
// and array messages, and the whole state through a ds_map.
#include <gtest/gtest.h>

#include <cstring>

#include "Files/Function/Function_Data_Structures.h"
#include "ThreeDBuiltinsFixture.h"
#include "support/BuiltinCall.h"

namespace {

using namespace Host::Gfx;
using harness::Num;

// The inverse of Bits: the cache keeps float states as 32-bit words, which the map test turns back
// into numbers.
float FloatOfBitsForTest(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// The word a float state is stored as, so that fog distances can stand in the same table as
// whole-number states.
uint32_t Bits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// Adds the gpu_ built-ins' needs to the base fixture and reads states back from the device itself,
// past the cache. The base is set up first and torn down last, with the data structures (such as
// the map gpu_get_state makes) freed in between.
class GPUStateBuiltinsTest : public ThreeDBuiltinsTest {
protected:
    void SetUp() override
    {
        ThreeDBuiltinsTest::SetUp();
        Register(true);
    }
    void TearDown() override
    {
        Ds_FreeAll();
        ThreeDBuiltinsTest::TearDown();
    }
    // Shows what has reached the device, so a test must call GraphicsFlush after a setter before
    // it reads here. The value starts at 0 in case the device writes none.
    uint32_t DeviceRender(uint32_t state)
    {
        uint32_t v = 0;
        Device()->GetRenderState(state, &v);
        return v;
    }
    uint32_t DeviceSampler(uint32_t stage, uint32_t type)
    {
        uint32_t v = 0;
        Device()->GetSamplerState(stage, type, &v);
        return v;
    }
};

// Runs a table of setter calls, flushing after each one and comparing the listed device states.
TEST_F(GPUStateBuiltinsTest, EverySetterReachesItsDeviceState)
{
    // The rows share one device and run in order, so a row may rely on an earlier one: the second
    // gpu_set_fog turns fog off and expects the colour and end of the first to remain. Colours are
    // passed with red in the low byte and reach the device as alpha, red, green, blue, so 0x0000FF
    // becomes 0xFFFF0000. The write mask adds 1, 2, 4 and 8 for its four arguments: {1, 0, 1, 0}
    // gives 5 and {0, 1, 0, 1} gives 10. Out-of-range values have expected results too: cull mode
    // 7 is none and blend factor 20 is zero.
    const struct {
        const char* name;
        std::vector<double> args;
        std::vector<std::pair<uint32_t, uint32_t>> render; // device render state, value
    } cases[] = {
        {"gpu_set_blendenable", {0}, {{RS_ALPHABLENDENABLE, 0}}},
        {"gpu_set_ztestenable", {1}, {{RS_ZENABLE, 1}}},
        {"gpu_set_zfunc", {3}, {{RS_ZFUNC, CMP_EQUAL}}},
        {"gpu_set_zfunc", {0}, {{RS_ZFUNC, CMP_ALWAYS}}},
        {"gpu_set_zwriteenable", {0}, {{RS_ZWRITEENABLE, 0}}},
        {"gpu_set_cullmode", {1}, {{RS_CULLMODE, CULL_CW}}},
        {"gpu_set_cullmode", {2}, {{RS_CULLMODE, CULL_CCW}}},
        {"gpu_set_cullmode", {7}, {{RS_CULLMODE, CULL_NONE}}},
        {"gpu_set_alphatestenable", {1}, {{RS_ALPHATESTENABLE, 1}}},
        {"gpu_set_alphatestref", {40}, {{RS_ALPHAREF, 40}}},
        {"gpu_set_alphatestfunc", {5}, {{RS_ALPHAFUNC, CMP_GREATER}}},
        {"gpu_set_fog", {1, 0x0000FF, 10, 100},
         {{RS_FOGENABLE, 1}, {RS_FOGCOLOR, 0xFFFF0000u}, {RS_FOGSTART, Bits(10)}, {RS_FOGEND, Bits(100)}}},
        {"gpu_set_fog", {0, 0x00FF00, 1, 2}, {{RS_FOGENABLE, 0}, {RS_FOGCOLOR, 0xFFFF0000u}, {RS_FOGEND, Bits(100)}}},
        {"gpu_set_blendmode", {1}, {{RS_SRCBLEND, BLEND_SRCALPHA}, {RS_DESTBLEND, BLEND_ONE}}},
        {"gpu_set_blendmode", {2}, {{RS_SRCBLEND, BLEND_SRCALPHA}, {RS_DESTBLEND, BLEND_INVSRCCOLOR}}},
        {"gpu_set_blendmode", {3}, {{RS_SRCBLEND, BLEND_ZERO}, {RS_DESTBLEND, BLEND_INVSRCCOLOR}}},
        {"gpu_set_blendmode", {0}, {{RS_SRCBLEND, BLEND_SRCALPHA}, {RS_DESTBLEND, BLEND_INVSRCALPHA}}},
        {"gpu_set_blendmode_ext", {2, 9}, {{RS_SRCBLEND, BLEND_ONE}, {RS_DESTBLEND, BLEND_DESTCOLOR}}},
        {"gpu_set_blendmode_ext", {0, 20}, {{RS_SRCBLEND, BLEND_ZERO}, {RS_DESTBLEND, BLEND_ZERO}}},
        {"gpu_set_blendmode_ext_sepalpha", {3, 4, 5, 6}, {{RS_SRCBLEND, BLEND_SRCCOLOR}, {RS_DESTBLEND, BLEND_INVSRCCOLOR}}},
        {"gpu_set_colourwriteenable", {1, 0, 1, 0}, {{RS_COLORWRITEENABLE, 5}}},
        {"gpu_set_colorwriteenable", {0, 1, 0, 1}, {{RS_COLORWRITEENABLE, 10}}},
    };
    for (const auto& c : cases) {
        BuiltinCall call = CallNumbers(c.name, c.args);
        EXPECT_TRUE(call.Quiet()) << c.name;
        EXPECT_EQ(call.Real(), -1) << c.name;
        // Without the flush the device could still hold the states of the row before.
        GraphicsFlush();
        for (const auto& [state, value] : c.render)
            EXPECT_EQ(DeviceRender(state), value) << c.name << " state " << state;
    }
}

// Sets all stages first, then single ones, so that a change leaking to a neighbouring stage shows
// up against the common value.
TEST_F(GPUStateBuiltinsTest, SamplerSettersDriveEveryStageOrOneAndKeepTheRestInTheCache)
{
    // The names without _ext take no stage and apply to all eight; the _ext ones take the stage
    // first.
    CallNumbers("gpu_set_texfilter", {0});
    CallNumbers("gpu_set_texrepeat", {0});
    GraphicsFlush();
    for (uint32_t stage = 0; stage < 8; ++stage) {
        EXPECT_EQ(DeviceSampler(stage, SAMP_MAGFILTER), TEXF_POINT) << stage;
        EXPECT_EQ(DeviceSampler(stage, SAMP_MINFILTER), TEXF_POINT) << stage;
        EXPECT_EQ(DeviceSampler(stage, SAMP_ADDRESSU), TADDRESS_CLAMP) << stage;
        EXPECT_EQ(DeviceSampler(stage, SAMP_ADDRESSV), TADDRESS_CLAMP) << stage;
    }
    CallNumbers("gpu_set_tex_filter_ext", {7, 1});
    CallNumbers("gpu_set_tex_repeat_ext", {3, 1});
    // Stages run from 0 to 7, so 8 is one past the end and the call must have no effect.
    CallNumbers("gpu_set_texfilter_ext", {8, 1});
    GraphicsFlush();
    EXPECT_EQ(DeviceSampler(7, SAMP_MAGFILTER), TEXF_LINEAR);
    EXPECT_EQ(DeviceSampler(6, SAMP_MAGFILTER), TEXF_POINT);
    EXPECT_EQ(DeviceSampler(3, SAMP_ADDRESSU), TADDRESS_WRAP);
    EXPECT_EQ(CallNumbers("gpu_get_tex_filter_ext", {7}).Real(), 1);
    // The getter without a stage still gives the common value 0, although stage 7 was set to 1 on
    // its own.
    EXPECT_EQ(CallNumbers("gpu_get_texfilter", {}).Real(), 0);
    EXPECT_EQ(CallNumbers("gpu_get_tex_repeat_ext", {3}).Real(), 1);
    EXPECT_EQ(CallNumbers("gpu_get_texrepeat", {}).Real(), 0);
    // The mip states are kept and read back but never sent.
    CallNumbers("gpu_set_tex_mip_bias", {0.5});
    CallNumbers("gpu_set_tex_max_mip_ext", {2, 3});
    CallNumbers("gpu_set_tex_mip_enable", {1});
    // The bias was set without a stage, so stage 5 has it as well.
    EXPECT_EQ(CallNumbers("gpu_get_tex_mip_bias_ext", {5}).Real(), 0.5);
    EXPECT_EQ(CallNumbers("gpu_get_tex_max_mip_ext", {2}).Real(), 3);
    // Only stage 2 was given 3; the getter without a stage still reads 16.
    EXPECT_EQ(CallNumbers("gpu_get_tex_max_mip", {}).Real(), 16);
    EXPECT_EQ(CallNumbers("gpu_get_tex_mip_enable", {}).Real(), 1);
    EXPECT_EQ(CallNumbers("gpu_get_tex_mip_enable_ext", {9}).Real(), -1) << "a bad stage gives the default";
    // Anisotropy out of range prints and sets nothing; the value is checked before the stage.
    BuiltinCall zero = CallNumbers("gpu_set_tex_max_aniso", {0});
    // The range message goes to the console and is not counted as an error report.
    EXPECT_EQ(zero.console, "gpu_set_tex_max_aniso() - value must be between 1 and 16\n");
    // Here the value is valid but the stage is not, so nothing changes and the next line still
    // reads 16.
    CallNumbers("gpu_set_tex_max_aniso_ext", {9, 4});
    EXPECT_EQ(CallNumbers("gpu_get_tex_max_aniso", {}).Real(), 16);
    CallNumbers("gpu_set_tex_max_aniso_ext", {1, 4});
    EXPECT_EQ(CallNumbers("gpu_get_tex_max_aniso_ext", {1}).Real(), 4);
}

// Checks the getters against the cache, which holds what was asked for; no flush is needed because
// the device is not read.
TEST_F(GPUStateBuiltinsTest, GettersReadTheRequestedStates)
{
    CallNumbers("gpu_set_blendmode", {1});
    EXPECT_EQ(CallNumbers("gpu_get_blendmode", {}).Real(), 1);
    CallNumbers("gpu_set_blendmode_ext_sepalpha", {5, 6, 1, 2});
    // Factors given one by one, here 5, 6, 1 and 2, correspond to no simple blend mode, which the
    // getter answers with -1.
    EXPECT_EQ(CallNumbers("gpu_get_blendmode", {}).Real(), -1);
    // The order is source, destination, source alpha, destination alpha; the shorter getter below
    // gives the first two and gpu_get_blendmode_srcalpha the third.
    EXPECT_EQ(Elements(CallNumbers("gpu_get_blendmode_ext_sepalpha", {})), (std::vector<double>{5, 6, 1, 2}));
    EXPECT_EQ(Elements(CallNumbers("gpu_get_blendmode_ext", {})), (std::vector<double>{5, 6}));
    EXPECT_EQ(CallNumbers("gpu_get_blendmode_srcalpha", {}).Real(), 1);
    CallNumbers("gpu_set_colourwriteenable", {1, 0, 1, 0});
    EXPECT_EQ(Elements(CallNumbers("gpu_get_colourwriteenable", {})), (std::vector<double>{1, 0, 1, 0}));
    CallNumbers("gpu_set_fog", {1, 0x0000FF, 10, 100});
    // 4294901760 is 0xFFFF0000: the getter gives the converted colour, not the 0x0000FF that was
    // passed.
    EXPECT_EQ(Elements(CallNumbers("gpu_get_fog", {})), (std::vector<double>{1, 4294901760.0, 10, 100}));
    // Turning fog off changes the enable state alone; the zeros passed for colour, start and end
    // are ignored.
    CallNumbers("gpu_set_fog", {0, 0, 0, 0});
    EXPECT_EQ(Elements(CallNumbers("gpu_get_fog", {})), (std::vector<double>{0, 4294901760.0, 10, 100}));
    CallNumbers("gpu_set_zfunc", {6});
    CallNumbers("gpu_set_cullmode", {2});
    CallNumbers("gpu_set_alphatestref", {77});
    EXPECT_EQ(CallNumbers("gpu_get_zfunc", {}).Real(), 6);
    EXPECT_EQ(CallNumbers("gpu_get_cullmode", {}).Real(), 2);
    EXPECT_EQ(CallNumbers("gpu_get_alphatestref", {}).Real(), 77);
    // Neither this state nor the next is set in this test, so these are the starting values: depth
    // writing on, depth testing off.
    EXPECT_EQ(CallNumbers("gpu_get_zwriteenable", {}).Real(), 1);
    EXPECT_EQ(CallNumbers("gpu_get_ztestenable", {}).Real(), 0);
}

// Makes each bad call, expects exactly one report, and afterwards looks in the cache for traces of
// the refused values.
TEST_F(GPUStateBuiltinsTest, WrongCountsAndBadArraysAreReportedAndChangeNothing)
{
    // A single argument to gpu_set_fog is taken as an array, so the lone number 1 gets the array
    // message and not the one about the count. Some messages spell the function differently from
    // the name called, as with gpu_set_tex_max_aniso, so the text can't be built from the name.
    const struct {
        const char* name;
        std::vector<double> args;
        const char* message;
    } cases[] = {
        {"gpu_set_zfunc", {1, 2}, "gpu_set_zfunc() - should be passed a single parameter"},
        {"gpu_set_cullmode", {}, "gpu_set_cullmode() - should be passed a single parameter"},
        {"gpu_set_alphatestfunc", {1, 2}, "gpu_set_alphatestfunc() - should be passed a single parameter"},
        {"gpu_set_fog", {1, 2}, "gpu_set_fog() - wrong number of parameters (parameters are (enable, color, start, end))"},
        {"gpu_set_fog", {1}, "gpu_set_fog() - invalid array (must be 4 values)"},
        {"gpu_set_blendmode_ext", {1, 2, 3}, "gpu_set_blendmode_ext() - should be passed two parameters"},
        {"gpu_set_blendmode_ext_sepalpha", {1, 2}, "gpu_set_blendmode_ext_sepalpha() - should be passed four parameters"},
        {"gpu_set_colourwriteenable", {1, 1}, "gpu_set_colourwriteenable() - should be passed four parameters"},
        {"gpu_set_texfilter_ext", {1}, "gpu_set_texfilter_ext() - incorrect number of parameters, should be (stage,linear)"},
        {"gpu_set_tex_max_aniso", {}, "gpu_set_texmaxaniso() - should be passed a single parameter"},
        {"gpu_get_zfunc", {1}, "gpu_get_zfunc() - shouldn't take any arguments"},
        {"gpu_get_colourwriteenable", {1}, "gpu_get_colorwriteenable_r() - shouldn't take any arguments"},
        {"gpu_get_texrepeat_ext", {}, "gpu_get_texrepeat_ext() - wrong number of arguments - should take stage index"},
        {"gpu_get_tex_max_mip_ext", {}, "gpu_get_texmaxmip_ext() - should take stage index"},
        {"gpu_set_state", {}, "gpu_set_state() - wrong number of arguments - should take ds_map"},
        {"gpu_set_state", {55}, "gpu_set_state() - ds_map index is invalid"},
    };
    for (const auto& c : cases) {
        BuiltinCall call = CallNumbers(c.name, c.args);
        // This must stop the test on failure, because the next line reads the first report.
        ASSERT_EQ(call.reports.size(), 1u) << c.name;
        // A search, not an equality test: the report may hold more text around the message.
        EXPECT_NE(call.reports[0].find(c.message), std::string::npos) << call.reports[0];
    }
    // Both are the values from before the calls; had the refused calls taken effect, their first
    // argument would have left 1 in each.
    EXPECT_EQ(g_GPUState.GetRenderState(GPU_RS_ZFUNC), 4u);
    EXPECT_EQ(g_GPUState.GetRenderState(GPU_RS_FOGENABLE), 0u);
    // An array of the wrong length, and one of the right length.
    std::vector<RValue> shortArray;
    shortArray.push_back(ArrayOf({1, 2, 3}));
    BuiltinCall bad = Call("gpu_set_colourwriteenable", std::move(shortArray));
    ASSERT_EQ(bad.reports.size(), 1u);
    EXPECT_NE(bad.reports[0].find("gpu_set_colourwriteenable() - invalid array (must be 4 values)"), std::string::npos);
    std::vector<RValue> blend;
    // Two values are needed and the third is ignored: source 2 and destination 2 are used, 9 is
    // not.
    blend.push_back(ArrayOf({2, 2, 9}));
    EXPECT_TRUE(Call("gpu_set_blendmode_ext", std::move(blend)).Quiet()) << "at least two values";
    EXPECT_EQ(g_GPUState.GetRenderState(GPU_RS_SRCBLEND), 2u);
}

// Saves the state to a map, changes it, restores it and compares with copies taken directly from
// the cache, so that an error in the map can't hide itself.
TEST_F(GPUStateBuiltinsTest, TheWholeStateGoesThroughAMapAndBack)
{
    BuiltinCall got = CallNumbers("gpu_get_state", {});
    const int32_t map = int32_t(got.Real());
    CDS_Map* m = DsMap_Get(map);
    ASSERT_NE(m, nullptr);
    // 98 is the 18 render states compared further down plus 10 sampler states for each of 8
    // stages.
    EXPECT_EQ(m->Size(), 98);
    // The map holds the requested values, float states as floats.
    EXPECT_EQ(Builtin_MapValue(map, "fogend").val, double(FloatOfBitsForTest(g_GPUState.GetRenderState(GPU_RS_FOGEND))));
    // A sampler key ends in its stage number, so this is the largest mip level of stage 7.
    EXPECT_EQ(Builtin_MapValue(map, "maxmip7").val, 16.0);
    EXPECT_EQ(Builtin_MapValue(map, "srcblend").val, 5.0);
    // Indexed as the cache is: render states by id, sampler states by stage and then index.
    uint32_t render[GPU_RENDER_STATE_COUNT], sampler[8][10];
    for (uint32_t id = 0; id < GPU_RENDER_STATE_COUNT; ++id)
        render[id] = g_GPUState.GetRenderState(id);
    for (uint32_t stage = 0; stage < 8; ++stage)
        for (uint32_t index = 0; index < 10; ++index)
            sampler[stage][index] = g_GPUState.GetSamplerState(stage, index);
    // Change everything, then restore it from the map.
    CallNumbers("gpu_set_blendmode_ext_sepalpha", {1, 2, 3, 4});
    // Fog is switched on here because a disabling call would leave its colour and distances
    // unchanged, and their restoring would go untested.
    CallNumbers("gpu_set_fog", {1, 0x123456, 5, 6});
    // Changes one stage while the next two calls change all eight, so the restore has to handle
    // stages that differ.
    CallNumbers("gpu_set_tex_mip_bias_ext", {4, 2.5});
    CallNumbers("gpu_set_texrepeat", {1});
    CallNumbers("gpu_set_tex_max_aniso", {3});
    EXPECT_EQ(CallNumbers("gpu_set_state", {double(map)}).Real(), -1);
    // Every state the map names is back (render states 2, 3, 20 to 23 and 25 to 32 are not in it).
    for (uint32_t id : {1u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 15u, 17u, 18u, 24u, 33u, 34u, 35u})
        EXPECT_EQ(g_GPUState.GetRenderState(id), render[id]) << "render state " << id;
    // All stages and indexes are compared, including states not changed above, so a restore that
    // writes to the wrong place is found as well.
    for (uint32_t stage = 0; stage < 8; ++stage)
        for (uint32_t index = 0; index < 10; ++index)
            EXPECT_EQ(g_GPUState.GetSamplerState(stage, index), sampler[stage][index]) << stage << " " << index;
    // Keys for a stage past 7, numeric keys and values that are no numbers are passed over.
    const int32_t other = DsMap_CreateFromEntries(3, "maxaniso12", 3.0, nullptr, "zfunc", 0.0, "two", "mipenable1", 0.0, nullptr);
    {
        // The guard covers the direct access to the map, and its scope ends before gpu_set_state
        // is called.
        DsMutexGuard lock;
        RValue key, value;
        // The key is the number 9, not a name; it must not be taken for the id of a render state.
        RValue_SetReal(&key, 9);
        RValue_SetReal(&value, 9);
        DsMap_Get(other)->Add(&key, &value);
    }
    EXPECT_TRUE(CallNumbers("gpu_set_state", {double(other)}).Quiet());
    // The one usable entry, mipenable1, has taken effect, so the bad entries don't stop the rest
    // of the map from being applied.
    EXPECT_EQ(g_GPUState.GetSamplerState(1, GPU_SAMP_MIPENABLE), 0u);
    // The map gave zfunc a text as its value, so the comparison keeps its 4.
    EXPECT_EQ(g_GPUState.GetRenderState(GPU_RS_ZFUNC), 4u);
    // Checks all stages, since a wrongly read maxaniso12 could land on stage 1 (its first digit)
    // or on stage 4 (12 modulo 8).
    for (uint32_t stage = 0; stage < 8; ++stage)
        EXPECT_EQ(g_GPUState.GetSamplerState(stage, GPU_SAMP_MAXANISO), sampler[stage][GPU_SAMP_MAXANISO]);
}

// Mode 2 is pushed, replaced by 1 and brought back by the pop; the last pop then has no matching
// push.
TEST_F(GPUStateBuiltinsTest, TheStateStackSavesAndRestores)
{
    CallNumbers("gpu_set_cullmode", {2});
    CallNumbers("gpu_push_state", {});
    CallNumbers("gpu_set_cullmode", {1});
    CallNumbers("gpu_pop_state", {});
    EXPECT_EQ(CallNumbers("gpu_get_cullmode", {}).Real(), 2);
    BuiltinCall under = CallNumbers("gpu_pop_state", {});
    // Popping an empty stack prints this line to the console.
    EXPECT_EQ(under.console, "Attempting to drop below bottom of GPU state stack\n");
}

} // namespace
