// The light built-ins (script-visible LightState and the device's lights),
// the legacy 3D settings, the model built-ins' file rules, and the group's
// registration with every name built.
#include <gtest/gtest.h>

#include <fstream>

#include "Files/Code/Code_Function.h"
#include "Files/Graphics/Graphics_3D_Model.h"
#include "Files/Graphics_API/Graphics_3D.h"
#include "Files/IO/LoadSave.h"
#include "Files/Runner/GameFile.h"
#include "ThreeDBuiltinsFixture.h"
#include "support/TestPaths.h"

namespace {

using namespace Host::Gfx;
using harness::Num;

// The tests here call built-ins by name through CallNumbers or Call, then compare what a script
// reads back with what the device or the drawing layer holds. Register must come first in a test,
// as it picks the old-format or new-format set of names.
class LightBuiltinsTest : public ThreeDBuiltinsTest {
protected:
    // Returns the light as the device holds it, which can differ from what draw_light_get reports:
    // the direction's sign and the colour's alpha are two such differences.
    Light DeviceLight(uint32_t index)
    {
        Light l;
        Device()->GetLight(index, &l);
        return l;
    }
};

TEST_F(LightBuiltinsTest, ADirectionalLightIsStoredNegatedAndReadBack)
{
    Register(true);
    // Before any ambient colour is defined the result is 0xFFFFFFFF, given as an unsigned number
    // and not as -1.
    EXPECT_EQ(CallNumbers("draw_light_get_ambient", {}).Real(), 4294967295.0);
    EXPECT_EQ(Elements(CallNumbers("draw_light_get", {3})), (std::vector<double>{0, 0, 0, 0, 0, 0, 0}));
    // The direction (0, 0, 2) has length 2, so normalising gives (0, 0, 1). Red is the low byte of
    // a script colour, hence 0x0000FF arrives as Diffuse.r of 1.
    EXPECT_TRUE(CallNumbers("draw_light_define_direction", {0, 0, 0, 2, 0x0000FF}).Quiet());
    CallNumbers("draw_light_enable", {0, 1});
    // The elements run enabled, type (0 directional, 1 point), three coordinates, one more value
    // and the colour. The last is 0xFF0000FF: the colour given, with its alpha byte filled in.
    EXPECT_EQ(Elements(CallNumbers("draw_light_get", {0})), (std::vector<double>{1, 0, 0, 0, -1, 1, 4278190335.0}));
    const Light l = DeviceLight(0);
    EXPECT_EQ(l.Type, uint32_t(LIGHT_DIRECTIONAL));
    EXPECT_EQ(l.Direction.z, 1.0f) << "the device gets the normalised direction, not negated";
    EXPECT_EQ(l.Diffuse.r, 1.0f);
    // The device's light carries alpha 0 even though the script's colour reads back with alpha
    // 0xFF.
    EXPECT_EQ(l.Diffuse.a, 0.0f);
    bool on = false;
    Device()->GetLightEnable(0, &on);
    EXPECT_TRUE(on);
    // A point light on the same index zeroes the direction.
    CallNumbers("draw_light_define_point", {0, 10, 20, 30, 0, 0x00FF00});
    // The first element is still 1: defining another kind of light on an enabled index doesn't
    // switch it off. The colour is 0xFF00FF00.
    EXPECT_EQ(Elements(CallNumbers("draw_light_get", {0})), (std::vector<double>{1, 1, 10, 20, 30, 0, 4278255360.0}));
    EXPECT_EQ(g_LightState.direction[0][3], 0.0f);
    EXPECT_EQ(DeviceLight(0).Attenuation1, 0.0f) << "range 0: no division";
    EXPECT_EQ(DeviceLight(0).Attenuation0, 1.0f);
    CallNumbers("draw_light_define_point", {1, 0, 0, 0, 50, 0});
    // The linear attenuation is 1 / range, here 1 / 50. The exact comparison holds because the
    // expected value is divided in single precision too.
    EXPECT_EQ(DeviceLight(1).Attenuation1, 1.0f / 50.0f);
}

TEST_F(LightBuiltinsTest, AmbientLightingAndIndexErrors)
{
    Register(true);
    CallNumbers("draw_light_define_ambient", {0x0000FF});
    // The script gets back 255 as it was given, without the filled alpha that draw_light_get adds
    // to a light's colour.
    EXPECT_EQ(CallNumbers("draw_light_get_ambient", {}).Real(), 255);
    uint32_t ambient = 0;
    Device()->GetRenderState(RS_AMBIENT, &ambient);
    // Red moves from the low byte to bits 16 to 23 on its way to the device, so 0x0000FF becomes
    // 0x00FF0000.
    EXPECT_EQ(ambient, 0x00FF0000u);
    Material m;
    Device()->GetMaterial(&m);
    EXPECT_EQ(m.Diffuse.g, 1.0f);
    EXPECT_EQ(m.Emissive.r, 0.0f);
    CallNumbers("draw_set_lighting", {1});
    EXPECT_EQ(CallNumbers("draw_get_lighting", {}).Real(), 1);
    EXPECT_EQ(g_GPUState.GetRenderState(GPU_RS_LIGHTING), 1u);
    // These are the nearest whole numbers outside 0 to 7 on either side.
    for (double index : {-1.0, 8.0})
        for (const char* name : {"draw_light_define_direction", "draw_light_define_point", "draw_light_enable"}) {
            // One list of six numbers serves the three names, though elsewhere the direction is
            // given five and enable two. The range message is still the one report made.
            BuiltinCall call = CallNumbers(name, {index, 1, 1, 1, 1, 1});
            ASSERT_EQ(call.reports.size(), 1u) << name;
            EXPECT_NE(call.reports[0].find("Light index out of range - must be between 0 and 7 (inclusive)"), std::string::npos);
        }
    // A wrong argument count has its own message in draw_light_get, and its range message below
    // also differs from the one the setters share.
    BuiltinCall wrong = CallNumbers("draw_light_get", {0, 1});
    ASSERT_EQ(wrong.reports.size(), 1u);
    EXPECT_NE(wrong.reports[0].find("draw_light_get() - wrong number of arguments - should take light index"), std::string::npos);
    EXPECT_EQ(wrong.Kind(), KIND_UNDEFINED);
    BuiltinCall out = CallNumbers("draw_light_get", {8});
    ASSERT_EQ(out.reports.size(), 1u);
    EXPECT_NE(out.reports[0].find("draw_light_get() - light index out of range"), std::string::npos);
    // Light index 9 of the device layer addresses light 1.
    GR_D3D_SetPointLight(9, 1, 2, 3, 4, 0xFFFFFF);
    // The built-ins refuse an index above 7, but this lower layer wraps it by eight: 9 - 8 = 1.
    EXPECT_EQ(DeviceLight(1).Position.z, 3.0f);
}

TEST_F(LightBuiltinsTest, LegacySettingsReachTheDrawingLayer)
{
    Register(false);
    EXPECT_EQ(CallNumbers("d3d_set_hidden", {1}).Kind(), KIND_UNDEFINED);
    EXPECT_EQ(g_GPUState.GetRenderState(GPU_RS_ZENABLE), 0u) << "hidden outside 3D mode leaves the depth test off";
    // The hidden setting made before d3d_start isn't what turns the depth test on; entering 3D
    // mode is, and d3d_end turns it off again.
    EXPECT_EQ(CallNumbers("d3d_start", {}).Real(), 1);
    EXPECT_EQ(g_GPUState.GetRenderState(GPU_RS_ZENABLE), 1u);
    CallNumbers("d3d_set_depth", {50});
    EXPECT_EQ(g_RenderShadows.depth2D, 50.0f);
    CallNumbers("d3d_set_shading", {0});
    // Shading and culling are stored as modes and not as plain flags: shading off is 1 here, and
    // culling on is 2 below.
    EXPECT_EQ(g_GPUState.GetRenderState(GPU_RS_SHADEMODE), 1u);
    CallNumbers("d3d_set_culling", {1});
    EXPECT_EQ(g_GPUState.GetRenderState(GPU_RS_CULLMODE), 2u);
    CallNumbers("d3d_set_zwriteenable", {0});
    EXPECT_EQ(g_GPUState.GetRenderState(GPU_RS_ZWRITEENABLE), 0u);
    CallNumbers("draw_enable_alphablend", {0});
    EXPECT_EQ(g_GPUState.GetRenderState(GPU_RS_ALPHABLENDENABLE), 0u);
    // The fog colour is rounded to the nearest integer, ties to even.
    for (const auto& [given, used] : std::vector<std::pair<double, uint32_t>>{{255.6, 256}, {255.5, 256}, {254.5, 254}}) {
        // Truncating would give 255, 255, 254 and rounding halves up would give 256, 256, 255, so
        // the three values together pin down ties to even.
        CallNumbers("d3d_set_fog", {1, given, 10, 100});
        EXPECT_EQ(g_RenderShadows.fogColour, ColourAlpha_ToARGB(used, 1.0f)) << given;
    }
    EXPECT_EQ(g_GPUState.GetRenderState(GPU_RS_FOGENABLE), 1u);
    EXPECT_EQ(CallNumbers("d3d_end", {}).Real(), 1);
    EXPECT_EQ(g_GPUState.GetRenderState(GPU_RS_ZENABLE), 0u);
    // d3d_vertex_color and d3d_vertex_colour are one built-in.
    const char* first = nullptr;
    BuiltinHandler a = nullptr, b = nullptr;
    int count = 0;
    uint8_t flag = 0;
    // The handlers are compared, since two names can have separate table entries and still run the
    // same function.
    Function_GetEntry(builtins->IndexOf("d3d_vertex_color"), &first, &a, &count, &flag);
    Function_GetEntry(builtins->IndexOf("d3d_vertex_colour"), &first, &b, &count, &flag);
    EXPECT_EQ(a, b);
    // A primitive through the built-ins.
    CallNumbers("d3d_primitive_begin", {PRIM_TRIANGLEFAN});
    CallNumbers("d3d_vertex_normal_texture_colour", {1, 2, 3, 0, 0, 1, 0.5, 0.25, 0xFF0000, 0.5});
    // The primitive is still open at this point, so its vertex can be read from the drawing
    // layer's own list.
    EXPECT_EQ(GR_3D_Count(), 1);
    // Alpha 0.5 is 127.5 of 255 and is cut to 0x7F. The script's 0xFF0000 is blue, the low byte
    // here. The red byte is 01 although the colour given has no red.
    EXPECT_EQ(GR_3D_Vertices()[0].colour, 0x7F0100FFu);
    EXPECT_EQ(GR_3D_Vertices()[0].v, 0.25f);
}

TEST_F(LightBuiltinsTest, EveryNameOfTheGroupIsBuilt)
{
    for (bool newFormat : {false, true}) {
        Register(newFormat);
        // The names are read after Register because the set depends on the format.
        for (const std::string& name : builtins->Names()) {
            const char* found = nullptr;
            // Starting from null for each name means a lookup that yields no handler fails the
            // check and can't pass on the previous name's value.
            BuiltinHandler handler = nullptr;
            int count = 0;
            uint8_t flag = 0;
            Function_GetEntry(builtins->IndexOf(name), &found, &handler, &count, &flag);
            EXPECT_NE(handler, nullptr) << name;
        }
    }
}

TEST_F(LightBuiltinsTest, ModelsLoadFromTheSaveAreaOrBesideTheGameAndSaveIntoTheSaveArea)
{
    Register(false);
    const std::string saveArea = TestPaths::MakeTempDir("models_save"), bundle = TestPaths::MakeTempDir("models_bundle");
    // Both directories are settings shared by the whole process, so they are kept here and put
    // back at the end.
    const std::string savedPrefix = Platform_GetSavePrePend(), savedProgram = Platform_GetProgramDirectory();
    Platform_SetSavePrePend(saveArea + "/");
    Platform_SetProgramDirectory(bundle + "/");
    const int id = int(CallNumbers("d3d_model_create", {}).Real());
    // The last argument, 7 steps, becomes slot 9 of the command and is the mark looked for after
    // loading.
    CallNumbers("d3d_model_cone", {double(id), 0, 0, 0, 1, 1, 1, 1, 1, 1, 7});
    std::vector<RValue> save;
    save.push_back(Num(id));
    save.push_back(harness::Str("shapes/cone.txt"));
    EXPECT_TRUE(Call("d3d_model_save", std::move(save)).Quiet());
    // Opening the file by its full path shows where the save went, which loading it back through
    // the built-in would not.
    std::ifstream written(saveArea + "/shapes/cone.txt");
    EXPECT_TRUE(written.good()) << "written below the save area, its folder made";
    // Loading into a second model means the command found there must come from the file.
    const int back = int(CallNumbers("d3d_model_create", {}).Real());
    std::vector<RValue> load;
    load.push_back(Num(back));
    load.push_back(harness::Str("shapes/cone.txt"));
    EXPECT_EQ(Call("d3d_model_load", std::move(load)).Real(), 1);
    ASSERT_EQ(D3DModel_Get(back)->Count(), 1);
    EXPECT_EQ(D3DModel_Get(back)->Command(0).Int(9), 7);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the load opens the file.
    std::ofstream(bundle + "/beside.txt") << "not a model";
    std::vector<RValue> beside;
    beside.push_back(Num(back));
    beside.push_back(harness::Str("beside.txt"));
    EXPECT_EQ(Call("d3d_model_load", std::move(beside)).Real(), 1) << "found: 1 whatever the text holds";
    // The cone loaded before is gone: a text that is found but isn't a model leaves the model
    // empty.
    EXPECT_EQ(D3DModel_Get(back)->Count(), 0);
    std::vector<RValue> missing;
    missing.push_back(Num(back));
    missing.push_back(harness::Str("../outside.txt"));
    BuiltinCall none = Call("d3d_model_load", std::move(missing));
    EXPECT_EQ(none.Real(), 0);
    // A file that isn't found gives 0 and a console line naming the path as the script wrote it.
    EXPECT_NE(none.console.find("d3d_model_load - unable to find file ../outside.txt\n"), std::string::npos) << none.console;
    D3DModel_FreeAll();
    Platform_SetSavePrePend(savedPrefix);
    Platform_SetProgramDirectory(savedProgram);
}

} // namespace
