#pragma once
// Shaders of the container (SHDR): each record's vertex and pixel programs
// (source texts 5 and 6, Direct3D 9 HLSL) are translated to GLSL with their
// constant tables (Shader_HLSL.h) and compiled by the device when the chunk
// is read. One shader is current for all drawing; the engine's own uniforms
// (the five matrices, the lights, the base texture's sampler) are fed when a
// shader becomes current and the matrices whenever they change. A shader
// that failed stays in the table with its error, reported (fatally) when it
// is set. Main thread only.
//
// Shader_Main.h: the SHDR records, each record's Direct3D 9 programs translated to GLSL 3.30 with
// their constant tables by Shader_HLSL.h (a preprocessor, a parser that writes GLSL and the
// conversions HLSL makes by itself as it goes, registers placed as Direct3D places them, HLSL
// matrices kept transposed in GLSL; vertex programs read the textures of stages 0 to 3 through
// their samplers; pixel programs apply the device's fog as Direct3D's fog stage does, from the
// pixel's depth or the vertex program's FOG output), compiled and linked by the device at load.
#include <cstdint>
#include <string>
#include <vector>

#include "Files/Run/GameChunk.h"

namespace Host {
class GraphicsShader;
}

// One top-level constant of either program (vertex program's first).
struct ShaderUniform {
    std::string name;
    uint8_t vertexStage = 0; // 1 vertex program, 0 pixel program
    uint8_t registerSet = 0; // ShaderRegisterSet
    uint32_t registerIndex = 0, registerCount = 0;
    uint32_t parameterClass = 0, parameterType = 0, bytes = 0;
    uint32_t columns = 0, rows = 0, rowsColumns = 0, elements = 0;
};

struct NativeShader {
    Host::GraphicsShader* vertex = nullptr;
    Host::GraphicsShader* pixel = nullptr;
    std::vector<ShaderUniform> uniforms;
    // Both device shaders and the uniform records go.
    void Release();
};

struct ShaderRecord {
    int32_t index = 0;
    const char* name = nullptr;
    int32_t type = 0;                  // bit 31 cleared
    const char* texts[8] = {};         // null: none
    const uint8_t* blocks[6] = {};
    uint32_t blockLengths[4] = {};
    bool hasError = false;
    std::string errorText;
    uint8_t failedStage = 0;           // 0 vertex program, 1 pixel program
    std::vector<const char*> attributes;
    NativeShader* native = nullptr;
    // The engine's uniforms in this shader (-1: not declared or not compiled).
    int32_t baseTextureSampler = -1;
    int32_t matrices = -1, lightsDirection = -1, lightsPosRange = -1, lightsColour = -1, ambientColour = -1, lightingEnabled = -1;
};

// The SHDR reader: frees the previous records, reads, translates and
// compiles every record (a record whose offsets leave the container refuses
// the container).
void Shader_Load(const GameChunk& chunk);
// Frees every record (runner end).
void Shader_FreeAll();
// Translates and compiles texts 5 and 6; false (the error stored) when they do not compile.
bool Shader_Compile(ShaderRecord* record);
ShaderRecord* Shader_Get(int id);
bool Shader_Exists(int id);
int Shader_Count();
// The first record of that exact name, -1 for none.
int Shader_FindByName(const char* name);

void Shader_SetPending(ShaderRecord* record);
ShaderRecord* Shader_GetPending();
ShaderRecord* Shader_GetCurrent();
// Makes the pending shader current and feeds its engine uniforms.
void Shader_Apply();
// Flushes and applies when the pending shader differs from the current one.
void Shader_FlushAndApply();
// shader_set: -1 selects none; another id outside the table is reported
// ("Illegal shader handle") and changes nothing.
void Shader_SetById(int id);
// shader_reset: no shader.
void Shader_Reset();
// Sets the device shaders of a record (none: the fixed-function pipeline).
void Shader_Bind(ShaderRecord* record);
// The sampler stage the batch and the recorder bind their texture to: the
// current shader's base-texture sampler (-1 when it declares none), 0 with no shader.
int Shader_BaseTextureStage();

// Lookups in a record: the uniform's index, the sampler's stage; -1 when not found.
int Shader_FindUniform(const ShaderRecord* record, const char* name);
int Shader_FindSampler(const ShaderRecord* record, const char* name);

// Uploads into the current shader's uniform of that index; false without a
// current compiled shader or for an index outside its uniforms.
bool Shader_SetUniformFloat(int uniform, int count, const float* values);
bool Shader_SetUniformInt(int uniform, int count, const float* values);
bool Shader_SetUniformBool(int uniform, int count, const float* values);
bool Shader_SetUniformFloatArray(int uniform, int count, const float* values);
bool Shader_SetUniformIntArray(int uniform, int count, const int32_t* values);
bool Shader_SetUniformMatrix(int uniform, int matrices, const float* values);
// The matrix set-up changed a matrix: the current shader's matrices uniform follows.
void Shader_MatricesChanged();

// The shader built-ins and texture_set_stage, texture_get_texel_width and
// texture_get_texel_height.
void Shader_RegisterFunctions();
