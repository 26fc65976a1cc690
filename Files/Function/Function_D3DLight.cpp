// The light built-ins (d3d_light_ in old-format games, draw_light_ in new
// ones, with the getters of the new format): the script-visible copy of the
// lights kept in LightState for shaders, and the same values handed to the
// device's lights. The d3d_model_ built-ins of old-format games over the model
// table.
#include <cmath>
#include <string>

#include "Files/Base/Console.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Function/Function_ArgText.h"
#include "Files/Function/Function_D3DHandlers.h"
#include "Files/Graphics/Graphics_3D_Model.h"
#include "Files/Graphics_API/Graphics_Light.h"
#include "Files/Graphics_API/Graphics_RenderState.h"
#include "Files/IO/LoadSave.h"
#include "Platform/MemoryManager.h"

namespace {

// Guards the light setters, which use the index on the fixed arrays of g_LightState. On false the
// error has already been reported, so callers simply return and leave both the stored copy and the
// device unchanged.
bool LightIndexInRange(int32_t index)
{
    // The unsigned comparison covers both ends at once: -1 turns into 4294967295 and fails just as
    // an index equal to MaxLights does.
    if (uint32_t(index) < uint32_t(MaxLights))
        return true;
    RuntimeError_Report("Light index out of range - must be between 0 and 7 (inclusive)", false);
    return false;
}

// A script colour with opaque alpha as four floats, lowest byte first.
void ColourFloats(uint32_t colour, float out[4])
{
    // The factor is about 1/255, so a byte of 0xFF becomes about 1. For 0xFF0080FF the four floats
    // are about 1, 0.502, 0 and 1, with the alpha last.
    for (int i = 0; i < 4; ++i)
        out[i] = float((colour >> (8 * i)) & 0xFF) * 0.003921569f;
}

float A(RValue* args, int i) { return OBGF(args, i); }

// A text argument as an owned string.
std::string TextArg(RValue* args, int i) { return ArgText(args, i).c_str(); }

// Appends a model command from the arguments after the model id, each read as
// a float, or as an integer in the integer slots of the command's type.
void AddModelCommand(RValue* args, int32_t type, int values, uint32_t integerArgs = 0, uint32_t flagArgs = 0)
{
    // Starts as zeros, so a command with fewer than ten values hands over 0 in the unused places.
    double v[10] = {};
    // Slot i is argument i + 1, since argument 0 is the model id. The masks count slots, not
    // arguments: bit 3 means argument 4. The limit of 10 protects the array.
    for (int i = 0; i < values && i < 10; ++i) {
        const uint32_t bit = 1u << i;
        // A flag slot wins over an integer slot and yields exactly 0 or 1. Integer slots avoid the
        // float on purpose: 16777217 would come out of it as 16777216.
        v[i] = (flagArgs & bit) ? double(OBGB(args, i + 1) ? 1 : 0)
               : (integerArgs & bit) ? double(OBGI32(args, i + 1))
                                     : double(OBGF(args, i + 1));
    }
    D3DModel_AddCommand(OBGI32(args, 0), type, v);
}

} // namespace

// Unlike the two definitions below, this keeps the colour as given, without forcing its alpha.
D3D_HANDLER(F_LightDefineAmbient)
{
    const uint32_t colour = uint32_t(OBGI32(args, 0));
    g_LightState.ambient = colour;
    GR_D3D_SetAmbientLight(colour);
}

D3D_HANDLER(F_LightDefineDirection)
{
    const int32_t index = OBGI32(args, 0);
    // Must come before any use of index on the arrays.
    if (!LightIndexInRange(index))
        return;
    const float dx = A(args, 1), dy = A(args, 2), dz = A(args, 3);
    // Scales the direction to length 1: (0, 3, 4) has length 5, so it becomes (0, 0.6, 0.8).
    const float scale = 1.0f / std::sqrt(dx * dx + dy * dy + dz * dz);
    const float x = dx * scale, y = dy * scale, z = dz * scale;
    // The alpha is forced to opaque, whatever the script passed, so the fourth stored float is
    // about 1.
    const uint32_t colour = uint32_t(OBGI32(args, 4)) | 0xFF000000u;
    LightState& s = g_LightState;
    s.kind[index] = LIGHT_KIND_DIRECTIONAL;
    // The stored copy points back towards the light, while the device call below gets the
    // direction as the script gave it. Keep the two signs different.
    s.direction[index][0] = -x;
    s.direction[index][1] = -y;
    s.direction[index][2] = -z;
    s.direction[index][3] = 1.0f;
    // A light that was a point light before would otherwise keep its old position and range here.
    for (float& p : s.positionRange[index])
        p = 0.0f;
    ColourFloats(colour, s.colour[index]);
    GR_D3D_SetDirectionalLight(index, x, y, z, colour);
}

// Mirrors the directional form: fills the position row, clears the direction row and sends the
// same values to the device.
D3D_HANDLER(F_LightDefinePoint)
{
    const int32_t index = OBGI32(args, 0);
    if (!LightIndexInRange(index))
        return;
    const float x = A(args, 1), y = A(args, 2), z = A(args, 3), range = A(args, 4);
    const uint32_t colour = uint32_t(OBGI32(args, 5)) | 0xFF000000u;
    LightState& s = g_LightState;
    s.kind[index] = LIGHT_KIND_POINT;
    s.positionRange[index][0] = x;
    s.positionRange[index][1] = y;
    s.positionRange[index][2] = z;
    // The range shares the row with the position, as its fourth element.
    s.positionRange[index][3] = range;
    for (float& d : s.direction[index])
        d = 0.0f;
    ColourFloats(colour, s.colour[index]);
    GR_D3D_SetPointLight(index, x, y, z, range, colour);
}

// Separate from the definitions, which do not touch the enabled state, so a light can be defined
// and enabled in either order.
D3D_HANDLER(F_LightEnable)
{
    const int32_t index = OBGI32(args, 0);
    if (!LightIndexInRange(index))
        return;
    const bool on = OBGB(args, 1);
    g_LightState.enabled[index] = on ? 1.0f : 0.0f;
    GR_D3D_EnableLight(index, on);
}

D3D_HANDLER(F_SetLighting)
{
    const bool on = OBGB(args, 0);
    g_LightState.lighting = on;
    GR_D3D_SetLighting(on);
}

D3D_HANDLER(F_LightGetAmbient) { RValue_SetReal(&result, double(g_LightState.ambient)); }

// Answers from the stored copy, not from the device. On either error the result is left as it was.
D3D_HANDLER(F_LightGet)
{
    if (argc != 1) {
        RuntimeError_Report("draw_light_get() - wrong number of arguments - should take light index", false);
        return;
    }
    const int32_t index = OBGI32(args, 0);
    if (uint32_t(index) >= uint32_t(MaxLights)) {
        RuntimeError_Report("draw_light_get() - light index out of range", false);
        return;
    }
    const LightState& s = g_LightState;
    // A directional light therefore reads back reversed: one defined with (0, 3, 4) gives about 0,
    // -0.6 and -0.8.
    const float* v = s.kind[index] == LIGHT_KIND_POINT ? s.positionRange[index] : s.direction[index];
    uint32_t bytes[4];
    for (int i = 0; i < 4; ++i)
        bytes[i] = uint32_t(s.colour[index][i] * 255.0f) & 0xFF;
    // Packs in the order ColourFloats unpacks. The opaque alpha is included, so a light defined
    // with 255 reads back as 0xFF0000FF, or 4278190335.
    const uint32_t colour = bytes[3] << 24 | bytes[2] << 16 | bytes[1] << 8 | bytes[0];
    const double reals[7] = {s.enabled[index], double(s.kind[index]), v[0], v[1], v[2], v[3], double(colour)};
    RValue_MakeRealArray(&result, 7, reals);
}

D3D_HANDLER(F_GetLighting) { RValue_SetReal(&result, g_LightState.lighting ? 1.0 : 0.0); }

D3D_HANDLER(F_ModelCreate) { RValue_SetReal(&result, D3DModel_Create()); }
D3D_HANDLER(F_ModelDestroy) { D3DModel_Destroy(OBGI32(args, 0)); }
D3D_HANDLER(F_ModelClear) { D3DModel_Clear(OBGI32(args, 0)); }

// Found in the save area or beside the game: 1 (whatever the text holds); else 0.
D3D_HANDLER(F_ModelLoad)
{
    const int32_t id = OBGI32(args, 0);
    const std::string name = TextArg(args, 1);
    std::string path;
    // The save area is tried first, so a saved model hides one of the same name beside the game.
    if (LoadSave_SaveFileExists(name.c_str()))
        path = LoadSave_MakeSavePath(name.c_str());
    else if (LoadSave_BundleFileExists(name.c_str()))
        path = LoadSave_MakeBundlePath(name.c_str());
    if (path.empty()) {
        dbg_csol->Output("d3d_model_load - unable to find file %s\n", name.c_str());
        RValue_SetReal(&result, 0.0);
        return;
    }
    RValue_SetReal(&result, 1.0);
    D3DModel_Load(id, path);
}

D3D_HANDLER(F_ModelSave)
{
    const int32_t id = OBGI32(args, 0);
    const std::string name = TextArg(args, 1);
    const std::string path = LoadSave_MakeSavePath(name.c_str());
    std::string error;
    // The folders must exist before the file is written; if they cannot be made, nothing is saved.
    if (path.empty() || !File_MakeParentDirectories(path, &error))
        return;
    D3DModel_Save(id, path);
}

D3D_HANDLER(F_ModelLoadBuffer)
{
    dbg_csol->Output("Calling d3d_model_load_buffer\n");
    D3DModel_LoadBuffer(OBGI32(args, 0), OBGI32(args, 1));
}

D3D_HANDLER(F_ModelSaveBuffer) { D3DModel_SaveBuffer(OBGI32(args, 0), OBGI32(args, 1)); }

// The texture is chosen here at drawing time, which is why the model shapes below take none.
D3D_HANDLER(F_ModelDraw) { D3DModel_Draw(OBGI32(args, 0), A(args, 1), A(args, 2), A(args, 3), OBGPtr(args, 4)); }

// The masks below follow the slot rule of AddModelCommand; here bit 0 is the primitive kind in
// argument 1.
D3D_HANDLER(F_ModelPrimitiveBegin) { AddModelCommand(args, MODEL_PRIMITIVE_BEGIN, 1, 1u << 0); }
D3D_HANDLER(F_ModelPrimitiveEnd) { AddModelCommand(args, MODEL_PRIMITIVE_END, 0); }
D3D_HANDLER(F_ModelVertex) { AddModelCommand(args, MODEL_VERTEX, 3); }
D3D_HANDLER(F_ModelVertexColour) { AddModelCommand(args, MODEL_VERTEX_COLOUR, 5, 1u << 3); }
D3D_HANDLER(F_ModelVertexTexture) { AddModelCommand(args, MODEL_VERTEX_TEXTURE, 5); }
D3D_HANDLER(F_ModelVertexTextureColour) { AddModelCommand(args, MODEL_VERTEX_TEXTURE_COLOUR, 7, 1u << 5); }
D3D_HANDLER(F_ModelVertexNormal) { AddModelCommand(args, MODEL_VERTEX_NORMAL, 6); }
D3D_HANDLER(F_ModelVertexNormalColour) { AddModelCommand(args, MODEL_VERTEX_NORMAL_COLOUR, 8, 1u << 6); }
D3D_HANDLER(F_ModelVertexNormalTexture) { AddModelCommand(args, MODEL_VERTEX_NORMAL_TEXTURE, 8); }
D3D_HANDLER(F_ModelVertexNormalTextureColour) { AddModelCommand(args, MODEL_VERTEX_NORMAL_TEXTURE_COLOUR, 10, 1u << 8); }
D3D_HANDLER(F_ModelBlock) { AddModelCommand(args, MODEL_BLOCK, 8); }
// Slot 8 is the closed switch and slot 9 the step count, one place lower than the drawing version
// because there is no texture.
D3D_HANDLER(F_ModelCylinder) { AddModelCommand(args, MODEL_CYLINDER, 10, 1u << 9, 1u << 8); }
D3D_HANDLER(F_ModelCone) { AddModelCommand(args, MODEL_CONE, 10, 1u << 9, 1u << 8); }
// Without a closed switch, slot 8 is the step count, so the same bit goes in the integer mask
// instead.
D3D_HANDLER(F_ModelEllipsoid) { AddModelCommand(args, MODEL_ELLIPSOID, 9, 1u << 8); }
D3D_HANDLER(F_ModelWall) { AddModelCommand(args, MODEL_WALL, 8); }
// Eight values plus the model id make the nine arguments of the table row; the two numbers must
// change together.
D3D_HANDLER(F_ModelFloor) { AddModelCommand(args, MODEL_FLOOR, 8); }
