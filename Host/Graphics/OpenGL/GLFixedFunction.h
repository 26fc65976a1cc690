#pragma once
// The shader programs that stand in for Direct3D 9's fixed-function pipeline:
// transform, eight lights, vertex and table fog, the stage-0 texture combiner,
// alpha test, flat or Gouraud colour. One source is compiled per feature set:
// a feature left out drops its code, one compiled in still follows its
// uniforms, so the program with every feature draws any state. The software
// rasteriser runs every branch of a shader under a mask, so a program without
// the unused features costs far less per vertex and pixel.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>

namespace Host::Gfx {

// Attribute locations of the vertex inputs.
enum : GLuint { AttribPosition = 0, AttribNormal = 1, AttribColour = 2, AttribTexCoord = 3 };

enum FixedFunctionFeature : uint32_t {
    FixedFunction_Pretransformed = 1, // screen-pixel positions with 1/w
    FixedFunction_Lighting = 2,
    FixedFunction_VertexFog = 4,      // a vertex fog mode
    FixedFunction_Fog = 8,            // fog blending, vertex or table
    FixedFunction_AlphaTest = 16,
    FixedFunction_Texture = 32,
    FixedFunction_FlatShading = 64,
    FixedFunction_AllFeatures = 127,
};

// A program's key: its features in the low byte and, above them, the stage-0
// combiner compiled in (FixedFunction_CombinerKey), or 0 for the combiner
// that follows its uniforms. A compiled-in combiner drops the branches the
// software rasteriser would run for every pixel.
constexpr uint32_t FixedFunction_CombinerShift = 8;
// Direct3D's colour and alpha operations with their argument numbers (the
// texture stage's COLOROP, COLORARG1, COLORARG2, ALPHAOP, ALPHAARG1, ALPHAARG2).
uint32_t FixedFunction_CombinerKey(uint32_t colourOp, uint32_t colourArg1, uint32_t colourArg2, uint32_t alphaOp,
                                   uint32_t alphaArg1, uint32_t alphaArg2);

struct FixedFunctionProgram {
    GLuint program = 0;
    // Vertex stage.
    GLint worldView, worldViewProj, normalMatrix, pixelOffset, pretransformed, viewportPx;
    GLint lighting, normalize, diffuseFromVertex, ambientFromVertex, emissiveFromVertex;
    GLint matDiffuse, matAmbient, matEmissive, globalAmbient;
    GLint lightType, lightPosition, lightDirection, lightDiffuse, lightAmbient, lightAttenuation;
    GLint fogVertexMode, rangeFog;
    // Both stages.
    GLint fogStart, fogEnd, fogDensity;
    // Fragment stage.
    GLint texture0, hasTexture, colourOp, alphaOp, tfactor, alphaFunc, alphaRef;
    GLint fogEnable, fogTableMode, fogUseW, fogColour, flatShading, triangles;
};

// Compiles and links the program of a key (features, combiner); false (with
// the log on stderr) on failure.
bool FixedFunction_Create(FixedFunctionProgram* program, uint32_t key);
void FixedFunction_Destroy(FixedFunctionProgram* program);

// The program that copies texels one to one into the viewport: uniforms
// uSource (unit), uOffset (source texel minus target pixel) and uLevel. 0 when
// it cannot be made.
GLuint CopyProgram_Create();

} // namespace Host::Gfx
