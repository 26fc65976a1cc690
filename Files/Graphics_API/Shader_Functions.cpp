// The shader built-ins with texture_set_stage and the texel sizes. Errors are
// reported (not fatal) and change nothing; every result is a real.
#include <vector>

#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Function/Function_ArgText.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureDraw.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Graphics_API/Shader_Main.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Platform/MemoryManager.h"

#define SHADER_HANDLER(name) void name(RValue& result, CInstance*, CInstance*, int argc, RValue* args)

namespace {

// The record of an id argument; null after the report for an id outside the table.
ShaderRecord* ShaderArg(RValue* args, int i)
{
    ShaderRecord* r = Shader_Get(OBGI32(args, i));
    if (!r)
        RuntimeError_Report("Illegal shader handle", false);
    return r;
}

// The elements of an array argument's first row as floats; false after "Illegal argument type".
bool ArrayArg(RValue* value, std::vector<float>* out)
{
    if (RValue_Kind(value) != KIND_ARRAY) {
        RuntimeError_Report("Illegal argument type", false);
        return false;
    }
    out->clear();
    if (value->pRefArray && value->pRefArray->rowCount > 0) {
        const RefArrayRow& row = value->pRefArray->rows[0];
        out->reserve(size_t(row.length));
        for (int32_t i = 0; i < row.length; ++i)
            out->push_back(OBGF(row.values, i));
    }
    return true;
}

// The array argument of an array uniform setter, read after the pending shader
// is applied; false after the report when it is not an array or holds fewer
// than least elements.
bool UniformArrayArg(RValue* value, size_t least, std::vector<float>* out)
{
    if (!ArrayArg(value, out))
        return false;
    Shader_FlushAndApply();
    if (out->size() < least) {
        RuntimeError_Report("Illegal array count", false);
        return false;
    }
    return true;
}

// A texture value's native texture: a live texture id, or the page of a
// texture-page entry; null for the rest.
NativeTexture* TextureArg(int64_t value)
{
    if (TextureHandle_IsTextureId(value))
        return value >= 0 && value <= INT32_MAX ? GR_Texture_GetNative(int(value)) : nullptr;
    const auto* entry = reinterpret_cast<const TexturePageEntry*>(TextureHandle_ToEntry(value));
    return entry ? GR_Texture_GetNative(entry->textureId) : nullptr;
}

SHADER_HANDLER(F_ShaderSet)
{
    RValue_SetReal(&result, -1.0);
    Shader_SetById(OBGI32(args, 0));
}

SHADER_HANDLER(F_ShaderReset)
{
    RValue_SetReal(&result, -1.0);
    if (argc != 0) {
        RuntimeError_Report("Illegal argument count", false);
        return;
    }
    Shader_Reset();
}

SHADER_HANDLER(F_ShaderCurrent)
{
    const ShaderRecord* r = Shader_GetPending();
    RValue_SetReal(&result, r ? r->index : -1);
}

// A lookup by name in a shader of the first argument.
template <int (*Find)(const ShaderRecord*, const char*)>
void Lookup(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(&result, -1.0);
    const ShaderRecord* r = ShaderArg(args, 0);
    if (!r)
        return;
    RValue_SetReal(&result, Find(r, ArgText(args, 1).get()));
}

// One to four values after the uniform.
template <bool (*Set)(int, int, const float*)>
void Values(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue_SetReal(&result, -1.0);
    if (argc < 1) {
        RuntimeError_Report("Illegal argument count", false);
        return;
    }
    Shader_FlushAndApply();
    float v[4] = {};
    const int count = std::min(argc - 1, 4);
    for (int i = 0; i < count; ++i)
        v[i] = OBGF(args, i + 1);
    Set(OBGI32(args, 0), count, v);
}

SHADER_HANDLER(F_ShaderSetUniformFArray)
{
    RValue_SetReal(&result, -1.0);
    std::vector<float> values;
    if (!UniformArrayArg(&args[1], 1, &values))
        return;
    Shader_SetUniformFloatArray(OBGI32(args, 0), int(values.size()), values.data());
}

SHADER_HANDLER(F_ShaderSetUniformIArray)
{
    RValue_SetReal(&result, -1.0);
    std::vector<float> values;
    if (!UniformArrayArg(&args[1], 1, &values))
        return;
    std::vector<int32_t> ints(values.size());
    for (size_t i = 0; i < values.size(); ++i)
        ints[i] = Real_ToInt32Trunc(values[i]);
    Shader_SetUniformIntArray(OBGI32(args, 0), int(ints.size()), ints.data());
}

SHADER_HANDLER(F_ShaderSetUniformMatrix)
{
    RValue_SetReal(&result, -1.0);
    Shader_FlushAndApply();
    Matrix4 world;
    GR_D3D_GetMatrix(MATRIX_WORLD, &world);
    Shader_SetUniformMatrix(OBGI32(args, 0), 1, world.m);
}

SHADER_HANDLER(F_ShaderSetUniformMatrixArray)
{
    RValue_SetReal(&result, -1.0);
    std::vector<float> values;
    if (!UniformArrayArg(&args[1], 16, &values))
        return;
    Shader_SetUniformMatrix(OBGI32(args, 0), int(values.size() / 16), values.data());
}

SHADER_HANDLER(F_ShaderIsCompiled)
{
    RValue_SetReal(&result, 0.0);
    if (const ShaderRecord* r = ShaderArg(args, 0))
        RValue_SetReal(&result, r->hasError ? 0.0 : 1.0);
}

SHADER_HANDLER(F_ShadersAreSupported) { RValue_SetReal(&result, GR_D3D_ShadersSupported() ? 1.0 : 0.0); }

SHADER_HANDLER(F_TextureSetStage)
{
    RValue_SetReal(&result, -1.0);
    GraphicsFlush();
    const int32_t stage = OBGI32(args, 0);
    const int64_t texture = OBGPtr(args, 1);
    if (texture < 0 || TextureHandle_IsTextureId(texture)) {
        GR_D3D_SetTexture(stage, TextureArg(texture));
        return;
    }
    if (NativeTexture* page = TextureArg(texture))
        GR_D3D_SetTexture(stage, page);
}

// 1 / the page's width or height; 1 for anything that names no texture.
template <bool Width>
void TexelSize(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const NativeTexture* t = TextureArg(OBGPtr(args, 0));
    const int size = t ? (Width ? t->width : t->height) : 0;
    RValue_SetReal(&result, size > 0 ? 1.0 / size : 1.0);
}

} // namespace

void Shader_RegisterFunctions()
{
    const struct {
        const char* name;
        BuiltinHandler handler;
        int count;
    } rows[] = {
        {"shader_set", F_ShaderSet, 1},
        {"shader_reset", F_ShaderReset, 1},
        {"shader_current", F_ShaderCurrent, 0},
        {"shader_get_uniform", Lookup<Shader_FindUniform>, 2},
        {"shader_get_sampler_index", Lookup<Shader_FindSampler>, 2},
        {"shader_set_uniform_i", Values<Shader_SetUniformInt>, -1},
        {"shader_set_uniform_f", Values<Shader_SetUniformFloat>, -1},
        {"shader_set_uniform_i_array", F_ShaderSetUniformIArray, 2},
        {"shader_set_uniform_f_array", F_ShaderSetUniformFArray, 2},
        {"shader_set_uniform_matrix", F_ShaderSetUniformMatrix, 1},
        {"shader_set_uniform_matrix_array", F_ShaderSetUniformMatrixArray, 2},
        {"shader_is_compiled", F_ShaderIsCompiled, 1},
        {"shaders_are_supported", F_ShadersAreSupported, 0},
        {"texture_set_stage", F_TextureSetStage, 2},
        {"texture_get_texel_width", TexelSize<true>, 1},
        {"texture_get_texel_height", TexelSize<false>, 1},
    };
    for (const auto& r : rows)
        Function_Add(r.name, r.handler, r.count, 1);
}
