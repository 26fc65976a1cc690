#pragma once
// Translation of the container's Direct3D 9 shader programs (HLSL of shader
// models 2 and 3, entry point "main") into GLSL 3.30 for the device, with
// the constant table that Direct3D's compiler would give: every uniform with
// its register set, register index and count, class, type and shape.
//
// The registers follow Direct3D 9: a uniform bound with register(cN), (iN),
// (bN) or (sN) keeps that register, the others take the lowest free ones in
// declaration order; floats (and vectors of bools) in the float registers,
// ints in the int registers, bools in the bool registers, samplers in the
// sampler stages. Matrices are column-major in their registers unless
// declared row_major. The GLSL reads every uniform from the register arrays
// of Host/Graphics/HostShaderInterface.h.
//
// Supported: structs, arrays, the scalar, vector and matrix types of bool,
// int, uint, half, float and double, sampler and sampler2D with
// sampler_state blocks (in a vertex program the samplers s0 to s3, read with
// tex2Dlod), static and const globals, functions with in, out and inout
// parameters, the statements of shader model 3 (if, for, while, do, break,
// continue, return, discard) with their attributes, a preprocessor with
// object-like and function-like macros and conditionals, and the intrinsics
// of those shader models apart from the 1D, 3D and cube texture reads (noise
// is refused as Direct3D's compiler refuses it outside texture fill
// programs). Anything else is refused with a message naming its line and
// column.
//
// A pixel program that writes COLOR0 applies the device's fog to it, as
// Direct3D's fog stage does after a pixel program: table fog from the
// pixel's depth, otherwise the vertex program's FOG output.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class ShaderStage : uint8_t { Vertex, Pixel };

enum ShaderRegisterSet : uint8_t { SHADER_SET_FLOAT = 0, SHADER_SET_INT = 1, SHADER_SET_BOOL = 2, SHADER_SET_SAMPLER = 3 };
// Parameter classes and types in Direct3D's numbering.
enum ShaderParameterClass : uint32_t { SHADER_CLASS_SCALAR = 0, SHADER_CLASS_VECTOR = 1, SHADER_CLASS_MATRIX_ROWS = 2,
                                       SHADER_CLASS_MATRIX_COLUMNS = 3, SHADER_CLASS_OBJECT = 4 };
enum ShaderParameterType : uint32_t { SHADER_TYPE_BOOL = 1, SHADER_TYPE_INT = 2, SHADER_TYPE_FLOAT = 3, SHADER_TYPE_SAMPLER2D = 12 };

struct ShaderConstant {
    std::string name;
    uint8_t set = SHADER_SET_FLOAT;
    uint32_t registerIndex = 0;
    uint32_t registerCount = 0; // all elements
    uint32_t parameterClass = SHADER_CLASS_SCALAR;
    uint32_t parameterType = SHADER_TYPE_FLOAT;
    uint32_t rows = 1, columns = 1;
    uint32_t elements = 1;
    uint32_t bytes = 0;
};

struct ShaderTranslation {
    bool ok = false;
    std::string error; // "(line,column): error: message"
    std::string glsl;
    std::vector<ShaderConstant> constants; // in declaration order
    std::vector<std::string> outputs;      // a vertex program's varyings, as "TEXCOORD0"
};

// vertexOutputs: for a pixel program, the varyings its vertex program writes
// (inputs it reads that no one writes are zero); null for a vertex program.
ShaderTranslation Shader_TranslateHLSL(const char* source, size_t length, ShaderStage stage,
                                       const std::vector<std::string>* vertexOutputs);
