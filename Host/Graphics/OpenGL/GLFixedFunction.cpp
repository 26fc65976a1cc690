/*
 * Builds OpenGL programs that reproduce Direct3D fixed-function drawing from a 32-bit key, by
 * compiling one pair of GLSL sources under different preprocessor settings.
 * FixedFunction_CombinerKey packs the texture-stage operations into the key's upper bits, and
 * FeatureDefines unpacks them into a block of defines. LinkProgram puts that block in front of
 * both stages, and FixedFunction_Create then looks up the uniform locations through which the
 * caller feeds the program. A small texel-copy program shares the same link path. The functions
 * that make or delete programs need a current OpenGL context.
 */
#include "Host/Graphics/OpenGL/GLFixedFunction.h"

#include "Host/Graphics/HostShaderInterface.h"

#include <cstdio>
#include <string>

namespace Host::Gfx {

namespace {

// Matrices arrive as Direct3D's row-major row-vector matrices uploaded without
// transposition, so in GLSL "M * v" computes Direct3D's "v x M".
const char* const VertexSource = R"(
layout(location = 0) in vec4 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColour;
layout(location = 3) in vec2 aTexCoord;

uniform mat4 uWorldView;
uniform mat4 uWorldViewProj;
uniform mat3 uNormalMatrix;
uniform vec2 uPixelOffset;      // half a pixel right and down, in clip units per w
uniform bool uPretransformed;   // positions are screen pixels with 1/w
uniform vec4 uViewportPx;       // x, y, width, height

#if LIGHTING
uniform bool uLighting;
uniform bool uNormalize;
uniform bool uDiffuseFromVertex, uAmbientFromVertex, uEmissiveFromVertex;
uniform vec4 uMatDiffuse, uMatAmbient, uMatEmissive, uGlobalAmbient;
uniform int uLightType[8];      // 0 off, 1 point, 3 directional
uniform vec4 uLightPosition[8]; // eye space, w = range
uniform vec3 uLightDirection[8];// eye space, towards the light
uniform vec4 uLightDiffuse[8];
uniform vec4 uLightAmbient[8];
uniform vec3 uLightAttenuation[8];
#endif

#if VERTEX_FOG
uniform int uFogVertexMode;     // 0 none: the factor is the vertex's (absent: 0)
uniform bool uRangeFog;
uniform float uFogStart, uFogEnd, uFogDensity;
#endif
float vl_FogFactor(int mode, float d, vec3 p);

out vec4 vColour;
#if FLAT_SHADING
flat out vec4 vColourFlat;
#endif
#if TEXTURE
out vec2 vTexCoord;
#endif
#if FOG
out float vFog;
#endif

void main()
{
    vec4 colour = aColour;
    vec3 eye = (uWorldView * vec4(aPosition.xyz, 1.0)).xyz;
#if PRETRANSFORMED
    if (uPretransformed) {
        float w = 1.0 / aPosition.w;
        // Half a pixel right and down like the transformed path, down by one
        // 1/256 sub-pixel step less so edges through pixel centres follow
        // the top-left rule.
        vec2 ndc = vec2((aPosition.x + 0.5 - uViewportPx.x) * 2.0 / uViewportPx.z - 1.0,
                        1.0 - (aPosition.y + (0.5 - 1.0 / 256.0) - uViewportPx.y) * 2.0 / uViewportPx.w);
        gl_Position = vec4(ndc * w, aPosition.z * w, w);
        eye = vec3(0.0, 0.0, aPosition.z);
    } else
#endif
    {
        gl_Position = uWorldViewProj * vec4(aPosition.xyz, 1.0);
        gl_Position.xy += uPixelOffset * gl_Position.w;
#if LIGHTING
        if (uLighting) {
            vec4 diffuse = uDiffuseFromVertex ? aColour : uMatDiffuse;
            vec4 ambient = uAmbientFromVertex ? aColour : uMatAmbient;
            vec4 emissive = uEmissiveFromVertex ? aColour : uMatEmissive;
            vec3 n = uNormalMatrix * aNormal;
            if (uNormalize && dot(n, n) > 0.0) n = normalize(n);
            vec3 lit = emissive.rgb + ambient.rgb * uGlobalAmbient.rgb;
            for (int i = 0; i < 8; ++i) {
                if (uLightType[i] == 0) continue;
                vec3 l;
                float attenuation = 1.0;
                if (uLightType[i] == 3) {
                    l = uLightDirection[i];
                } else {
                    vec3 toLight = uLightPosition[i].xyz - eye;
                    float d = length(toLight);
                    if (d > uLightPosition[i].w) continue;
                    l = d > 0.0 ? toLight / d : vec3(0.0);
                    vec3 k = uLightAttenuation[i];
                    float denominator = k.x + k.y * d + k.z * d * d;
                    attenuation = denominator > 0.0 ? 1.0 / denominator : 1.0;
                }
                lit += attenuation * (ambient.rgb * uLightAmbient[i].rgb +
                                      diffuse.rgb * uLightDiffuse[i].rgb * max(dot(n, l), 0.0));
            }
            colour = vec4(clamp(lit, 0.0, 1.0), clamp(diffuse.a, 0.0, 1.0));
        }
#endif
    }
    vColour = colour;
#if FLAT_SHADING
    vColourFlat = colour;
#endif
#if TEXTURE
    vTexCoord = aTexCoord;
#endif
#if FOG && VERTEX_FOG
    vFog = clamp(vl_FogFactor(uFogVertexMode, uRangeFog ? length(eye) : abs(eye.z), vec3(uFogStart, uFogEnd, uFogDensity)), 0.0, 1.0);
#elif FOG
    vFog = 0.0;
#endif
}
)";

// The device moves geometry up by one 1/256 sub-pixel step so that edges
// through pixel centres follow Direct3D's top-left rule; with sample offsets
// available the fragment stage reads its inputs back at the true centre.
const char* const FragmentSource = R"(
#extension GL_ARB_gpu_shader5 : enable
#ifdef GL_ARB_gpu_shader5
#define AT_CENTRE(v) (uTriangles ? interpolateAtOffset(v, vec2(0.0, EDGE_SHIFT)) : (v))
#else
#define AT_CENTRE(v) (v)
#endif
const float EDGE_SHIFT = -1.0 / 256.0;
in vec4 vColour;
#if FLAT_SHADING
flat in vec4 vColourFlat;
#endif
#if TEXTURE
in vec2 vTexCoord;
#endif
#if FOG
in float vFog;
#endif

#if TEXTURE
uniform sampler2D uTexture0;
uniform bool uHasTexture;
#endif
uniform ivec3 uColourOp;        // operation, argument 1, argument 2
uniform ivec3 uAlphaOp;
uniform vec4 uTFactor;
#if ALPHA_TEST
uniform int uAlphaFunc;         // 1 never .. 8 always
uniform float uAlphaRef;        // 0..255
#endif
#if FOG
uniform bool uFogEnable;
uniform int uFogTableMode;      // 0 none: the vertex factor is used
uniform bool uFogUseW;
uniform vec4 uFogColour;
uniform float uFogStart, uFogEnd, uFogDensity;
#endif
float vl_FogFactor(int mode, float d, vec3 p);
#if FLAT_SHADING
uniform bool uFlatShading;
#endif
uniform bool uTriangles;        // points and lines have no area to offset into

out vec4 fragColour;

vec4 Argument(int arg, vec4 diffuse, vec4 texel)
{
    if (arg == 2) return texel;
    if (arg == 3) return uTFactor;
    return diffuse;
}

vec4 Combine(ivec3 op, vec4 diffuse, vec4 texel)
{
    vec4 a = Argument(op.y, diffuse, texel);
    vec4 b = Argument(op.z, diffuse, texel);
    if (op.x == 2) return a;
    if (op.x == 3) return b;
    if (op.x == 4) return a * b;
    if (op.x == 5) return clamp(a * b * 2.0, 0.0, 1.0);
    if (op.x == 6) return clamp(a * b * 4.0, 0.0, 1.0);
    if (op.x == 7) return clamp(a + b, 0.0, 1.0);
    return diffuse;
}

#if ALPHA_TEST
bool Compare(int func, float a, float b)
{
    if (func == 1) return false;
    if (func == 2) return a < b;
    if (func == 3) return a == b;
    if (func == 4) return a <= b;
    if (func == 5) return a > b;
    if (func == 6) return a != b;
    if (func == 7) return a >= b;
    return true;
}
#endif

void main()
{
#if FLAT_SHADING
    vec4 diffuse = uFlatShading ? vColourFlat : AT_CENTRE(vColour);
#else
    vec4 diffuse = AT_CENTRE(vColour);
#endif
#if TEXTURE && COMBINER
    vec4 texel = texture(uTexture0, AT_CENTRE(vTexCoord)); // the feature means a texture is bound
#elif TEXTURE
    vec4 texel = uHasTexture ? texture(uTexture0, AT_CENTRE(vTexCoord)) : vec4(1.0);
#else
    vec4 texel = vec4(1.0);
#endif
#if COMBINER
    vec4 colour = vec4(COLOUR_RESULT.rgb, ALPHA_RESULT.a);
#else
    vec4 colour = vec4(Combine(uColourOp, diffuse, texel).rgb, Combine(uAlphaOp, diffuse, texel).a);
#endif
#if ALPHA_TEST
    if (uAlphaFunc != 8 && !Compare(uAlphaFunc, floor(colour.a * 255.0 + 0.5), uAlphaRef))
        discard;
#endif
#if FOG
    if (uFogEnable) {
        float f = AT_CENTRE(vFog);
        if (uFogTableMode != 0) {
            float d = uFogUseW ? 1.0 / gl_FragCoord.w : gl_FragCoord.z;
            f = clamp(vl_FogFactor(uFogTableMode, d, vec3(uFogStart, uFogEnd, uFogDensity)), 0.0, 1.0);
        }
        colour.rgb = mix(uFogColour.rgb, colour.rgb, f);
    }
#endif
    fragColour = colour;
}
)";

// A combiner half packed as operation (2 select argument 1 .. 7 add; 1 for
// every other, which yields the diffuse colour) and its two arguments (0
// diffuse, 2 texture, 3 texture factor), as Combine and Argument read them.
uint32_t CombinerHalf(uint32_t op, uint32_t arg1, uint32_t arg2)
{
    // The low four bits alone choose the argument; modifier bits above them are dropped, so 0x12
    // reads as 2. Anything but texture or texture factor becomes diffuse, including Direct3D's
    // "current" (1), which at stage 0 is the diffuse colour anyway.
    auto argument = [](uint32_t arg) -> uint32_t {
        arg &= 0xF;
        return arg == 2 || arg == 3 ? arg : 0;
    };
    // Bits 0-3 hold the operation, 4-5 the first argument and 6-7 the second, so a half fits in
    // one byte: operation 4 on texture and diffuse gives 4 | 2 << 4 | 0 << 6 = 0x24. The fallback
    // operation is 1 rather than 0, so a packed half is never zero and a key with a compiled-in
    // combiner cannot look like one without.
    return (op >= 2 && op <= 7 ? op : 1) | argument(arg1) << 4 | argument(arg2) << 6;
}

// The GLSL expression of a packed half, the same arithmetic as Combine's.
std::string CombinerExpression(uint32_t half)
{
    // Has to agree with Argument in the fragment shader, or a compiled-in combiner would draw
    // differently from the one that follows its uniforms.
    auto argument = [](uint32_t arg) -> std::string {
        return arg == 2 ? "texel" : arg == 3 ? "uTFactor" : "diffuse";
    };
    // The shifts mirror the packing in CombinerHalf: 0x24 yields "texel" for a and "diffuse" for
    // b.
    const std::string a = argument((half >> 4) & 3), b = argument((half >> 6) & 3);
    switch (half & 0xF) {
    case 2: return a;
    case 3: return b;
    // The brackets matter because the shader appends .rgb or .a to the expression. Without them
    // "texel * diffuse.rgb" would multiply a vec4 by a vec3, which does not compile. The clamp
    // calls below need no extra brackets.
    case 4: return "(" + a + " * " + b + ")";
    // The limit applies after the scaling, as in Combine: 0.75 * 0.9 * 2.0 = 1.35 ends as 1.0.
    case 5: return "clamp(" + a + " * " + b + " * 2.0, 0.0, 1.0)";
    case 6: return "clamp(" + a + " * " + b + " * 4.0, 0.0, 1.0)";
    case 7: return "clamp(" + a + " + " + b + ", 0.0, 1.0)";
    // Operation 1, which CombinerHalf stores for an operation outside 2 to 7, ignores both
    // arguments.
    default: return "diffuse";
    }
}

// The "#define NAME 0|1" lines of a key's features and its combiner's
// expressions, after the version line.
std::string FeatureDefines(uint32_t key)
{
    // The key splits at bit 8. For 0x222420 the features are 0x20 (texture) and the combiner is
    // 0x2224, with the colour half 0x24 in its low byte and the alpha half 0x22 above it.
    const uint32_t features = key & 0xFF, combiner = key >> FixedFunction_CombinerShift;
    // Pairs each feature bit with the macro that the shader sources test. A new feature needs a
    // row here as well as its enum value.
    static const struct {
        uint32_t bit;
        const char* name;
    } names[] = {{FixedFunction_Pretransformed, "PRETRANSFORMED"}, {FixedFunction_Lighting, "LIGHTING"},
                 {FixedFunction_VertexFog, "VERTEX_FOG"},         {FixedFunction_Fog, "FOG"},
                 {FixedFunction_AlphaTest, "ALPHA_TEST"},         {FixedFunction_Texture, "TEXTURE"},
                 {FixedFunction_FlatShading, "FLAT_SHADING"}};
    // GLSL allows only white space and comments before the version directive, so this text has to
    // open the first source string handed to the compiler.
    std::string defines = "#version 330 core\n";
    // A feature that is off is still defined, as 0, because GLSL treats an undefined name in an
    // #if as an error instead of reading it as 0.
    for (const auto& n : names)
        defines += std::string("#define ") + n.name + ((features & n.bit) ? " 1\n" : " 0\n");
    // Combiner 0x2224 gives COLOUR_RESULT "(texel * diffuse)" and ALPHA_RESULT "texel". An
    // expression may name texel even when the texture feature is off, since the shader then
    // declares it as opaque white.
    if (combiner != 0)
        defines += "#define COMBINER 1\n#define COLOUR_RESULT " + CombinerExpression(combiner & 0xFF) +
                   "\n#define ALPHA_RESULT " + CombinerExpression(combiner >> 8) + "\n";
    else
        defines += "#define COMBINER 0\n";
    return defines;
}

// Compiles one stage from three strings joined in order: the defines, the stage's own source and
// the shared fog function. Returns the shader, which the caller must delete, or 0 after printing
// the log.
GLuint Compile(GLenum stage, const std::string& defines, const char* source)
{
    GLuint shader = glCreateShader(stage);
    // The fog factor that translated shaders share comes last (the stages declare it).
    const char* sources[3] = {defines.c_str(), source, ShaderFogFactorGLSL};
    // The null length array tells OpenGL that the strings are zero-terminated. It copies them
    // during the call, so the defines need not outlive it.
    glShaderSource(shader, 3, sources, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // A longer log is cut to fit and still ends in a zero.
        char log[4096];
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "Fixed-function shader does not compile:\n%s\n", log);
        // The failed shader object still exists and would leak, since the caller receives just 0.
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Compiles both stages after the defines and links them, the vertex inputs
// bound to their attribute numbers (names a program lacks are ignored); 0,
// with the log on stderr, on failure.
GLuint LinkProgram(const std::string& defines, const char* vertex, const char* fragment)
{
    // Both stages are compiled before either result is tested, so when both are broken one run
    // prints both logs.
    GLuint vs = Compile(GL_VERTEX_SHADER, defines, vertex);
    GLuint fs = Compile(GL_FRAGMENT_SHADER, defines, fragment);
    GLuint program = 0;
    if (vs && fs) {
        program = glCreateProgram();
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        // Attribute bindings take effect at the next link, so they have to come before
        // glLinkProgram.
        glBindAttribLocation(program, AttribPosition, "aPosition");
        glBindAttribLocation(program, AttribNormal, "aNormal");
        glBindAttribLocation(program, AttribColour, "aColour");
        glBindAttribLocation(program, AttribTexCoord, "aTexCoord");
        glLinkProgram(program);
        GLint ok = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok) {
            char log[4096];
            glGetProgramInfoLog(program, sizeof log, nullptr, log);
            std::fprintf(stderr, "Fixed-function program does not link:\n%s\n", log);
            glDeleteProgram(program);
            // Falls through to the shader clean-up below with 0 as the result.
            program = 0;
        }
    }
    // Reached on success and failure alike. A shader attached to a living program is only marked
    // here and goes away with that program; others are freed at once. glDeleteShader ignores 0, so
    // a stage that failed to compile needs no test.
    glDeleteShader(vs);
    glDeleteShader(fs);
    return program;
}

} // namespace

// Puts the colour half in bits 8-15 of the key and the alpha half in bits 16-23, leaving the low
// byte zero for the caller to OR the features in. Colour (4, 2, 0) and alpha (2, 2, 0) pack to
// 0x24 and 0x22 and give 0x222400. CombinerHalf normalises its input first, so unsupported
// operations with the same arguments share a key.
uint32_t FixedFunction_CombinerKey(uint32_t colourOp, uint32_t colourArg1, uint32_t colourArg2, uint32_t alphaOp,
                                   uint32_t alphaArg1, uint32_t alphaArg2)
{
    return (CombinerHalf(colourOp, colourArg1, colourArg2) | CombinerHalf(alphaOp, alphaArg1, alphaArg2) << 8)
           << FixedFunction_CombinerShift;
}

// Links the key's program and fills p with its uniform locations. On failure p->program is 0 and
// the locations keep their old values, so they must not be used. A program already held in p is
// overwritten without being deleted; call FixedFunction_Destroy first when reusing the struct.
bool FixedFunction_Create(FixedFunctionProgram* p, uint32_t key)
{
    p->program = LinkProgram(FeatureDefines(key), VertexSource, FragmentSource);
    if (!p->program)
        return false;
    // A uniform whose feature was compiled out, or that the linker dropped as unused, gets
    // location -1. The glUniform calls ignore -1, so callers can set the full state without asking
    // which features a program has.
    auto at = [p](const char* name) { return glGetUniformLocation(p->program, name); };
    p->worldView = at("uWorldView");
    p->worldViewProj = at("uWorldViewProj");
    p->normalMatrix = at("uNormalMatrix");
    p->pixelOffset = at("uPixelOffset");
    p->pretransformed = at("uPretransformed");
    p->viewportPx = at("uViewportPx");
    p->lighting = at("uLighting");
    p->normalize = at("uNormalize");
    p->diffuseFromVertex = at("uDiffuseFromVertex");
    p->ambientFromVertex = at("uAmbientFromVertex");
    p->emissiveFromVertex = at("uEmissiveFromVertex");
    p->matDiffuse = at("uMatDiffuse");
    p->matAmbient = at("uMatAmbient");
    p->matEmissive = at("uMatEmissive");
    p->globalAmbient = at("uGlobalAmbient");
    // For the light arrays the bare name gives the location of element 0, enough to upload several
    // elements with one counted glUniform call.
    p->lightType = at("uLightType");
    p->lightPosition = at("uLightPosition");
    p->lightDirection = at("uLightDirection");
    p->lightDiffuse = at("uLightDiffuse");
    p->lightAmbient = at("uLightAmbient");
    p->lightAttenuation = at("uLightAttenuation");
    p->fogVertexMode = at("uFogVertexMode");
    p->rangeFog = at("uRangeFog");
    // The fog range is declared in both stages, but a linked program has one uniform per name, so
    // a single upload serves vertex and table fog.
    p->fogStart = at("uFogStart");
    p->fogEnd = at("uFogEnd");
    p->fogDensity = at("uFogDensity");
    p->texture0 = at("uTexture0");
    p->hasTexture = at("uHasTexture");
    p->colourOp = at("uColourOp");
    p->alphaOp = at("uAlphaOp");
    p->tfactor = at("uTFactor");
    p->alphaFunc = at("uAlphaFunc");
    p->alphaRef = at("uAlphaRef");
    p->fogEnable = at("uFogEnable");
    p->fogTableMode = at("uFogTableMode");
    p->fogUseW = at("uFogUseW");
    p->fogColour = at("uFogColour");
    p->flatShading = at("uFlatShading");
    p->triangles = at("uTriangles");
    // glUniform1i writes to the program in use, so the new one has to be made current first. It
    // stays current on return, which matters to a caller that tracks the bound program.
    glUseProgram(p->program);
    // Points the sampler at texture unit 0; without the texture feature the location is -1 and the
    // call does nothing.
    glUniform1i(p->texture0, 0);
    return true;
}

// Links the copy program from two short sources of its own and returns its handle, which the
// caller owns. Its uniforms are neither looked up nor set here.
GLuint CopyProgram_Create()
{
    // A quad over the viewport from the vertex number (a strip of four); each
    // pixel takes the source texel at its own position plus the offset.
    static const char* const vertex = R"(
void main()
{
    gl_Position = vec4((gl_VertexID & 1) != 0 ? 1.0 : -1.0, (gl_VertexID & 2) != 0 ? 1.0 : -1.0, 0.0, 1.0);
}
)";
    // gl_FragCoord lies at pixel centres and counts from the framebuffer's corner, not the
    // viewport's. Pixel 10 has x = 10.5, which truncates to 10, and with an offset of 5 it reads
    // texel 15. texelFetch takes whole texel coordinates and applies no filtering or wrapping, so
    // the source rectangle must lie within the chosen level.
    static const char* const fragment = R"(
uniform sampler2D uSource;
uniform ivec2 uOffset;
uniform int uLevel;
out vec4 fragColour;
void main()
{
    fragColour = texelFetch(uSource, ivec2(gl_FragCoord.xy) + uOffset, uLevel);
}
)";
    // The version line is all these sources need in front, as they test no feature macros.
    return LinkProgram("#version 330 core\n", vertex, fragment);
}

// Deletes the program and clears the handle, so a second call does nothing. The uniform locations
// keep their values but mean nothing afterwards. OpenGL delays deleting a program that is still in
// use until another one replaces it.
void FixedFunction_Destroy(FixedFunctionProgram* p)
{
    if (p->program)
        glDeleteProgram(p->program);
    p->program = 0;
}

} // namespace Host::Gfx
