#pragma once
// What a shader stage handed to the graphics device must declare (GLSL 3.30
// core), so that Direct3D 9's register model holds: the engine's shader
// translation writes these names, the OpenGL device fills them.
//
// - Constant registers: "uniform vec4 vl_VC[256]; uniform ivec4 vl_VI[16];
//   uniform bool vl_VB[16];" in a vertex stage, vl_PC[224], vl_PI[16] and
//   vl_PB[16] in a pixel stage; SetVertexShaderConstantF/I/B and the pixel
//   forms write them by register.
// - Samplers: "uniform sampler2D vl_S<n>;" reads the texture of stage n, in
//   either stage (a vertex stage has the samplers 0..3, as shader model 3).
// - Vertex inputs: an element of usage u and index i arrives at the
//   attribute location ShaderAttributeLocation(u, i).
// - Varyings: "vl_v_<SEMANTIC><index>" (vec4), as COLOR0 or TEXCOORD3.
// - Pixel outputs: "layout(location = k) out vec4 vl_Target<k>;".
// - The device sets "uniform vec2 vl_PixelOffset;" (the vertex stage adds
//   vl_PixelOffset * w to the position so pixel centres fall as in
//   Direct3D) and "uniform vec2 vl_AlphaTest;" (comparison function 1..8 and
//   reference 0..255 of the alpha test, which a pixel stage applies to its
//   first colour).
// - Fog, which a pixel stage applies to its first colour as Direct3D's fog
//   stage does: "uniform int vl_FogMode;" (0 no fog,
//   1 exp, 2 exp2, 3 linear from the pixel's depth, 4 the vertex stage's
//   factor "vl_v_FOG0".x, none written meaning no fog), "uniform vec4
//   vl_FogParams;" (start, end, density, 1 when the depth is the eye
//   distance w rather than z) and "uniform vec4 vl_FogColour;". The factor
//   is ShaderFogFactorGLSL's, the one the device's fixed function uses.
#include <cstdint>

#include "Host/Graphics/HostGraphicsDevice.h"

namespace Host::Gfx {

constexpr uint32_t VertexShaderFloatRegisters = 256;
constexpr uint32_t PixelShaderFloatRegisters = 224;
constexpr uint32_t ShaderIntRegisters = 16;
constexpr uint32_t ShaderBoolRegisters = 16;
constexpr uint32_t ShaderSamplers = 16;
constexpr uint32_t VertexShaderSamplers = 4;
constexpr uint32_t ShaderAttributes = 16;

// Direct3D's fog factor at distance d (1 no fog, 0 all fog colour), before
// clamping: mode 1 exp, 2 exp2, 3 linear, else 0; p is start, end, density.
constexpr const char* ShaderFogFactorGLSL =
    "float vl_FogFactor(int mode, float d, vec3 p)\n"
    "{\n"
    "    if (mode == 1) return exp(-d * p.z);\n"
    "    if (mode == 2) return exp(-(d * p.z) * (d * p.z));\n"
    "    if (mode == 3) return p.y == p.x ? (d < p.x ? 1.0 : 0.0) : (p.y - d) / (p.y - p.x);\n"
    "    return 0.0;\n"
    "}\n";

// The attribute location of a declaration element, or -1 for one no shader reads.
inline int ShaderAttributeLocation(uint32_t usage, uint32_t index)
{
    switch (usage) {
    case DECLUSAGE_POSITION:
    case DECLUSAGE_POSITIONT: return index == 0 ? 0 : -1;
    case DECLUSAGE_NORMAL: return index == 0 ? 1 : -1;
    case DECLUSAGE_COLOR: return index == 0 ? 2 : index == 1 ? 11 : -1;
    case DECLUSAGE_TEXCOORD: return index == 0 ? 3 : index < 8 ? int(3 + index) : -1;
    case DECLUSAGE_BLENDWEIGHT: return index == 0 ? 12 : -1;
    case DECLUSAGE_BLENDINDICES: return index == 0 ? 13 : -1;
    case DECLUSAGE_TANGENT: return index == 0 ? 14 : -1;
    case DECLUSAGE_BINORMAL: return index == 0 ? 15 : -1;
    default: return -1;
    }
}

} // namespace Host::Gfx
