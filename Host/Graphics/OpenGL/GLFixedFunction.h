#pragma once
// The one shader program that stands in for Direct3D 9's fixed-function
// pipeline: transform, eight lights, vertex and table fog, the stage-0 texture
// combiner, alpha test, flat or Gouraud colour.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

namespace Host::Gfx {

// Attribute locations of the vertex inputs.
enum : GLuint { AttribPosition = 0, AttribNormal = 1, AttribColour = 2, AttribTexCoord = 3 };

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

// Compiles and links the program; false (with the log on stderr) on failure.
bool FixedFunction_Create(FixedFunctionProgram* program);
void FixedFunction_Destroy(FixedFunctionProgram* program);

} // namespace Host::Gfx
