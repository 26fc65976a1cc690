#pragma once
// The graphics device: a Direct3D-9-shaped device interface with exactly the
// vocabulary the engine's device layer uses. Two backends: OpenGL (draws on the
// OpenGL context that is current when the device is created) and Recording (no
// GPU: keeps every state, holds resources in memory and logs every call, for
// unit tests).
//
// The enumerations carry Direct3D 9's numbers, so values the engine stores,
// translates or prints keep their meaning. Results are Direct3D-style codes.
//
// Behaviour follows Direct3D 9: pixel centres at integer coordinates, top-left
// origins for viewports, render targets, textures and lock rectangles, depth
// range [0, 1], row-vector matrices (v' = v x M), D3DCOLOR vertex colours
// (bytes B, G, R, A), white for an unbound texture stage, clears limited to the
// viewport and independent of the write masks, first-vertex flat shading.
//
// The backends: OpenGL/ (Direct3D-9-shaped device; shader stages are GLSL 3.30 written to
// HostShaderInterface.h (register arrays, samplers of stages, attribute locations by usage,
// varyings by semantic, the fog uniforms and the fog factor the fixed-function shader shares),
// compiled when created, linked per pair once and kept, their register files uploaded when written
// since the program's last draw; vertex declarations bind every element at its attribute location;
// the fixed-function shader compiled once per feature set and stage-0 combiner in use (the
// combiner's operation and arguments written into the program as the expression the uniform-driven
// one computes), so the software rasteriser never runs unused lighting, fog or combiner code;
// discarding vertex-buffer locks invalidate the store; copies of one size between 8-bit colour
// surfaces drawn as a texel-fetching quad, and a copy of a whole texture level onto the whole back
// buffer (the application surface one to one, GR_D3D_CopyToBackBuffer) deferred until a draw,
// clear, copy, lock or reset touches anything, so that a present coming first blits the frame from
// the source into the window and the back buffer pass is saved (that blit stays: drawing the frame
// straight into the window would need its rows turned over, the window's own buffer counting them
// from the bottom, and Mesa's software rasteriser, working on the rows turned over, rounds a texture
// coordinate that falls on a texel border otherwise, so only a copy gives the window the surface's
// pixels; a window resized between frames would also drop a frame kept in it); OpenGL errors and framebuffer
// status checked where a call can fail, after every call in debug builds; the storage of released
// textures, up to 64 MiB, is taken again by the next texture of the same shape and cleared to
// zero; triangle lists whose every quad is written as six vertices (0 1 2, 2 4 0, corners
// repeated) go to the driver as indexed quads of four vertices, the same triangles in the same
// order, in runs of 170 quads so that Mesa's software rasteriser sets each axis-aligned quad up as
// one rectangle (the quads are compacted straight into the stream ring through an unsynchronised
// mapping of the ring's unused part; a full ring is invalidated rather than reallocated); A8R8G8B8
// surfaces are stored in BGRA order and the depth-stencil surface is attached only while a draw
// tests depth or stencil (its clears wait until then, in order), the two conditions of that
// rectangle path; the backend keeps the C heap's free top (64 MiB) and blocks up to 32 MiB on the
// heap, so the driver's per-frame blocks cost no page faults), Recording/ (records calls; headless
// runs and unit tests; HostGraphics_SetRecordingFaults makes it refuse creation, resets or the
// interface; the runner turns HostGraphics_SetRecordingKeepsCalls off, so its devices check calls
// but keep none; its largest texture side is Host::Gfx::MaxTextureSide, 16384, which also caps the
// OpenGL device's). Both share one argument check (GraphicsDeviceBase.h: formats, pools, 64-bit
// draw ranges).
#include <cstdint>

namespace Host {

namespace Gfx {

using Result = uint32_t;
enum : Result {
    OK = 0,
    ERR_OUTOFVIDEOMEMORY = 0x8876017Cu,
    ERR_NOTFOUND = 0x88760866u,
    ERR_DEVICELOST = 0x88760868u,
    ERR_DEVICENOTRESET = 0x88760869u,
    ERR_NOTAVAILABLE = 0x8876086Au,
    ERR_INVALIDCALL = 0x8876086Cu,
};
inline bool Failed(Result r) { return (r & 0x80000000u) != 0; }

enum Format : uint32_t {
    FMT_UNKNOWN = 0,
    FMT_A8R8G8B8 = 21,
    FMT_X8R8G8B8 = 22,
    FMT_A4R4G4B4 = 26,
    FMT_D32 = 71,
    FMT_D24S8 = 75,
    FMT_D16 = 80,
    FMT_R16F = 111,
    FMT_R32F = 114,
    FMT_DXT1 = 0x31545844u,  // "DXT1"
    FMT_DXT2 = 0x32545844u,
    FMT_DXT3 = 0x33545844u,
    FMT_DXT4 = 0x34545844u,
    FMT_DXT5 = 0x35545844u,
};

enum Pool : uint32_t { POOL_DEFAULT = 0, POOL_MANAGED = 1, POOL_SYSTEMMEM = 2, POOL_SCRATCH = 3 };

enum Usage : uint32_t {
    USAGE_RENDERTARGET = 0x1,
    USAGE_DEPTHSTENCIL = 0x2,
    USAGE_WRITEONLY = 0x8,
    USAGE_DYNAMIC = 0x200,
};

enum LockFlags : uint32_t {
    LOCK_READONLY = 0x10,
    LOCK_NOOVERWRITE = 0x1000,
    LOCK_DISCARD = 0x2000,
    LOCK_NO_DIRTY_UPDATE = 0x8000,
};

enum ClearFlags : uint32_t { CLEAR_TARGET = 1, CLEAR_ZBUFFER = 2, CLEAR_STENCIL = 4 };

enum PrimitiveType : uint32_t {
    PT_POINTLIST = 1,
    PT_LINELIST = 2,
    PT_LINESTRIP = 3,
    PT_TRIANGLELIST = 4,
    PT_TRIANGLESTRIP = 5,
    PT_TRIANGLEFAN = 6,
};

enum RenderStateType : uint32_t {
    RS_ZENABLE = 7,
    RS_FILLMODE = 8,
    RS_SHADEMODE = 9,
    RS_ZWRITEENABLE = 14,
    RS_ALPHATESTENABLE = 15,
    RS_SRCBLEND = 19,
    RS_DESTBLEND = 20,
    RS_CULLMODE = 22,
    RS_ZFUNC = 23,
    RS_ALPHAREF = 24,
    RS_ALPHAFUNC = 25,
    RS_ALPHABLENDENABLE = 27,
    RS_FOGENABLE = 28,
    RS_FOGCOLOR = 34,
    RS_FOGTABLEMODE = 35,
    RS_FOGSTART = 36,  // float bits
    RS_FOGEND = 37,    // float bits
    RS_FOGDENSITY = 38,  // float bits
    RS_RANGEFOGENABLE = 48,
    RS_STENCILENABLE = 52,
    RS_STENCILFAIL = 53,
    RS_STENCILZFAIL = 54,
    RS_STENCILPASS = 55,
    RS_STENCILFUNC = 56,
    RS_STENCILREF = 57,
    RS_STENCILMASK = 58,
    RS_STENCILWRITEMASK = 59,
    RS_TEXTUREFACTOR = 60,
    RS_LIGHTING = 137,
    RS_AMBIENT = 139,
    RS_FOGVERTEXMODE = 140,
    RS_COLORVERTEX = 141,
    RS_NORMALIZENORMALS = 143,
    RS_DIFFUSEMATERIALSOURCE = 145,
    RS_AMBIENTMATERIALSOURCE = 147,
    RS_EMISSIVEMATERIALSOURCE = 148,
    RS_COLORWRITEENABLE = 168,
    RS_BLENDOP = 171,
    RS_BLENDFACTOR = 193,
};
constexpr uint32_t RenderStateCount = 256;

enum FillMode : uint32_t { FILL_POINT = 1, FILL_WIREFRAME = 2, FILL_SOLID = 3 };
enum ShadeMode : uint32_t { SHADE_FLAT = 1, SHADE_GOURAUD = 2 };
enum Cull : uint32_t { CULL_NONE = 1, CULL_CW = 2, CULL_CCW = 3 };
enum CmpFunc : uint32_t {
    CMP_NEVER = 1, CMP_LESS = 2, CMP_EQUAL = 3, CMP_LESSEQUAL = 4,
    CMP_GREATER = 5, CMP_NOTEQUAL = 6, CMP_GREATEREQUAL = 7, CMP_ALWAYS = 8,
};
enum Blend : uint32_t {
    BLEND_ZERO = 1, BLEND_ONE = 2, BLEND_SRCCOLOR = 3, BLEND_INVSRCCOLOR = 4,
    BLEND_SRCALPHA = 5, BLEND_INVSRCALPHA = 6, BLEND_DESTALPHA = 7, BLEND_INVDESTALPHA = 8,
    BLEND_DESTCOLOR = 9, BLEND_INVDESTCOLOR = 10, BLEND_SRCALPHASAT = 11,
    BLEND_BOTHSRCALPHA = 12, BLEND_BOTHINVSRCALPHA = 13, BLEND_BLENDFACTOR = 14,
    BLEND_INVBLENDFACTOR = 15, BLEND_SRCCOLOR2 = 16, BLEND_INVSRCCOLOR2 = 17,
};
enum BlendOp : uint32_t { BLENDOP_ADD = 1 };
enum StencilOp : uint32_t {
    STENCILOP_KEEP = 1, STENCILOP_ZERO = 2, STENCILOP_REPLACE = 3, STENCILOP_INCRSAT = 4,
    STENCILOP_DECRSAT = 5, STENCILOP_INVERT = 6, STENCILOP_INCR = 7, STENCILOP_DECR = 8,
};
enum FogMode : uint32_t { FOG_NONE = 0, FOG_EXP = 1, FOG_EXP2 = 2, FOG_LINEAR = 3 };
enum MaterialColorSource : uint32_t { MCS_MATERIAL = 0, MCS_COLOR1 = 1, MCS_COLOR2 = 2 };

enum SamplerStateType : uint32_t {
    SAMP_ADDRESSU = 1,
    SAMP_ADDRESSV = 2,
    SAMP_MAGFILTER = 5,
    SAMP_MINFILTER = 6,
    SAMP_MIPFILTER = 7,
};
constexpr uint32_t SamplerStateCount = 14;
constexpr uint32_t SamplerCount = 16;
enum TextureAddress : uint32_t { TADDRESS_WRAP = 1, TADDRESS_MIRROR = 2, TADDRESS_CLAMP = 3 };
enum TextureFilter : uint32_t { TEXF_NONE = 0, TEXF_POINT = 1, TEXF_LINEAR = 2 };

enum TextureStageStateType : uint32_t {
    TSS_COLOROP = 1,
    TSS_COLORARG1 = 2,
    TSS_COLORARG2 = 3,
    TSS_ALPHAOP = 4,
    TSS_ALPHAARG1 = 5,
    TSS_ALPHAARG2 = 6,
};
constexpr uint32_t TextureStageStateCount = 7;
constexpr uint32_t TextureStageCount = 8;
enum TextureOp : uint32_t {
    TOP_DISABLE = 1, TOP_SELECTARG1 = 2, TOP_SELECTARG2 = 3, TOP_MODULATE = 4,
    TOP_MODULATE2X = 5, TOP_MODULATE4X = 6, TOP_ADD = 7,
};
enum TextureArg : uint32_t { TA_DIFFUSE = 0, TA_CURRENT = 1, TA_TEXTURE = 2, TA_TFACTOR = 3 };

enum TransformStateType : uint32_t { TS_VIEW = 2, TS_PROJECTION = 3, TS_WORLD = 256 };

// Flexible vertex format bits: the layout is position, normal, diffuse, texture
// coordinates, in that order, each present when its bit is set.
enum FVF : uint32_t {
    FVF_XYZ = 0x2,
    FVF_XYZRHW = 0x4,
    FVF_NORMAL = 0x10,
    FVF_DIFFUSE = 0x40,
    FVF_TEX1 = 0x100,
};

enum DeclType : uint8_t {
    DECLTYPE_FLOAT1 = 0, DECLTYPE_FLOAT2 = 1, DECLTYPE_FLOAT3 = 2, DECLTYPE_FLOAT4 = 3,
    DECLTYPE_D3DCOLOR = 4, DECLTYPE_UBYTE4 = 5, DECLTYPE_UNUSED = 17,
};
enum DeclMethod : uint8_t { DECLMETHOD_DEFAULT = 0 };
enum DeclUsage : uint8_t {
    DECLUSAGE_POSITION = 0, DECLUSAGE_BLENDWEIGHT = 1, DECLUSAGE_BLENDINDICES = 2,
    DECLUSAGE_NORMAL = 3, DECLUSAGE_PSIZE = 4, DECLUSAGE_TEXCOORD = 5, DECLUSAGE_TANGENT = 6,
    DECLUSAGE_BINORMAL = 7, DECLUSAGE_TESSFACTOR = 8, DECLUSAGE_POSITIONT = 9,
    DECLUSAGE_COLOR = 10, DECLUSAGE_FOG = 11, DECLUSAGE_DEPTH = 12, DECLUSAGE_SAMPLE = 13,
};

enum LightType : uint32_t { LIGHT_POINT = 1, LIGHT_DIRECTIONAL = 3 };
constexpr uint32_t MaxLights = 8;

enum MultiSampleType : uint32_t { MULTISAMPLE_NONE = 0 };
enum SwapEffect : uint32_t { SWAPEFFECT_DISCARD = 1, SWAPEFFECT_FLIP = 2, SWAPEFFECT_COPY = 3, SWAPEFFECT_FLIPEX = 5 };
enum PresentInterval : uint32_t { PRESENT_INTERVAL_DEFAULT = 0, PRESENT_INTERVAL_IMMEDIATE = 0x80000000u };
enum DeviceType : uint32_t { DEVTYPE_HAL = 1 };
enum CreateFlags : uint32_t {
    CREATE_FPU_PRESERVE = 0x2,
    CREATE_SOFTWARE_VERTEXPROCESSING = 0x20,
    CREATE_HARDWARE_VERTEXPROCESSING = 0x40,
};
enum RasterCaps : uint32_t { PRASTERCAPS_FOGVERTEX = 0x80, PRASTERCAPS_FOGTABLE = 0x100 };

struct PresentParameters {
    uint32_t BackBufferWidth = 0;
    uint32_t BackBufferHeight = 0;
    uint32_t BackBufferFormat = FMT_A8R8G8B8;
    uint32_t BackBufferCount = 1;
    uint32_t MultiSampleType = MULTISAMPLE_NONE;
    uint32_t MultiSampleQuality = 0;
    uint32_t SwapEffect = SWAPEFFECT_COPY;
    bool Windowed = true;
    bool EnableAutoDepthStencil = true;
    uint32_t AutoDepthStencilFormat = FMT_D24S8;
    uint32_t Flags = 0;
    uint32_t FullScreen_RefreshRateInHz = 0;
    uint32_t PresentationInterval = PRESENT_INTERVAL_IMMEDIATE;
};

// The largest texture side any device reports: the OpenGL device takes the
// smaller of this and the driver's, the recording device this, so headless
// runs refuse what a window refuses.
constexpr uint32_t MaxTextureSide = 16384;

struct Caps {
    uint32_t DeviceType = DEVTYPE_HAL;
    uint32_t AdapterOrdinal = 0;
    uint32_t RasterCaps = 0;
    uint32_t MaxTextureWidth = 0;
    uint32_t MaxTextureHeight = 0;
    uint32_t MaxActiveLights = 0;
    uint32_t NumSimultaneousRTs = 0;
    uint32_t VertexShaderVersion = 0;  // 0xFFFE0000 | major << 8 | minor
    uint32_t PixelShaderVersion = 0;   // 0xFFFF0000 | major << 8 | minor
    uint32_t NumberOfAdaptersInGroup = 1;
    uint32_t MasterAdapterOrdinal = 0;
};

struct DisplayMode {
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint32_t RefreshRate = 0;
    uint32_t Format = FMT_UNKNOWN;
};

struct AdapterIdentifier {
    char Driver[512] = {};
    char Description[512] = {};
    char DeviceName[32] = {};
};

struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct Viewport {
    uint32_t X = 0, Y = 0, Width = 0, Height = 0;
    float MinZ = 0.0f, MaxZ = 1.0f;
};

struct LockedRect {
    int32_t Pitch = 0;
    void* pBits = nullptr;
};

struct SurfaceDesc {
    uint32_t Format = FMT_UNKNOWN;
    uint32_t Usage = 0;
    uint32_t Pool = POOL_DEFAULT;
    uint32_t MultiSampleType = MULTISAMPLE_NONE;
    uint32_t Width = 0;
    uint32_t Height = 0;
};

struct VertexBufferDesc {
    uint32_t Usage = 0;
    uint32_t FVF = 0;
    uint32_t Pool = POOL_DEFAULT;
    uint32_t Size = 0;
};

struct RasterStatus {
    bool InVBlank = false;
    uint32_t ScanLine = 0;
};

// Row-major, row vectors: translation in m[3][0..2].
struct Matrix {
    float m[4][4] = {};
};

struct ColorValue {
    float r = 0, g = 0, b = 0, a = 0;
};

struct Vector3 {
    float x = 0, y = 0, z = 0;
};

struct Material {
    ColorValue Diffuse, Ambient, Specular, Emissive;
    float Power = 0;
};

struct Light {
    uint32_t Type = LIGHT_DIRECTIONAL;
    ColorValue Diffuse, Specular, Ambient;
    Vector3 Position, Direction;
    float Range = 0, Falloff = 0;
    float Attenuation0 = 0, Attenuation1 = 0, Attenuation2 = 0;
    float Theta = 0, Phi = 0;
};

struct VertexElement {
    uint16_t Stream = 0;
    uint16_t Offset = 0;
    uint8_t Type = DECLTYPE_FLOAT3;
    uint8_t Method = DECLMETHOD_DEFAULT;
    uint8_t Usage = DECLUSAGE_POSITION;
    uint8_t UsageIndex = 0;
};
// The element that ends a declaration's list.
constexpr VertexElement DeclEnd = {0xFF, 0, DECLTYPE_UNUSED, 0, 0, 0};

} // namespace Gfx

// Every device object is reference-counted: Create* and Get* calls hand out a
// reference the caller gives back with Release. A texture's level surfaces
// share the texture's count.
class GraphicsResource {
public:
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    virtual ~GraphicsResource() = default;
};

class GraphicsSurface : public GraphicsResource {
public:
    virtual Gfx::Result GetDesc(Gfx::SurfaceDesc* desc) = 0;
    // Lockable render targets and the levels of lockable textures can be
    // locked; depth surfaces never. rect null = the whole surface.
    virtual Gfx::Result LockRect(Gfx::LockedRect* locked, const Gfx::Rect* rect, uint32_t flags) = 0;
    virtual Gfx::Result UnlockRect() = 0;
};

// Textures in the managed and system-memory pools, and dynamic ones, can be
// locked; other default-pool textures are filled with UpdateTexture.
class GraphicsTexture : public GraphicsResource {
public:
    virtual uint32_t GetLevelCount() = 0;
    virtual Gfx::Result GetLevelDesc(uint32_t level, Gfx::SurfaceDesc* desc) = 0;
    virtual Gfx::Result GetSurfaceLevel(uint32_t level, GraphicsSurface** surface) = 0;
    virtual Gfx::Result LockRect(uint32_t level, Gfx::LockedRect* locked, const Gfx::Rect* rect, uint32_t flags) = 0;
    virtual Gfx::Result UnlockRect(uint32_t level) = 0;
    virtual Gfx::Result AddDirtyRect(const Gfx::Rect* rect) = 0;
};

class GraphicsVertexBuffer : public GraphicsResource {
public:
    virtual Gfx::Result GetDesc(Gfx::VertexBufferDesc* desc) = 0;
    // size 0 = from offset to the end.
    virtual Gfx::Result Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) = 0;
    virtual Gfx::Result Unlock() = 0;
};

class GraphicsVertexDeclaration : public GraphicsResource {
public:
    // Copies up to DeclEnd inclusive; count receives the number of elements with DeclEnd.
    virtual Gfx::Result GetDeclaration(Gfx::VertexElement* elements, uint32_t* count) = 0;
};

// One compiled shader stage (GLSL 3.30 written to HostShaderInterface.h).
class GraphicsShader : public GraphicsResource {};

namespace Gfx {
// A compiler's or linker's messages.
struct ShaderLog {
    char text[4096] = {};
};
}

class GraphicsDevice : public GraphicsResource {
public:
    // Frame and presentation.
    // OK, or ERR_DEVICENOTRESET once the device is lost (the OpenGL device
    // also loses itself when the desktop's display mode changes).
    virtual Gfx::Result TestCooperativeLevel() = 0;
    // Remakes the back buffer and puts every state back to Direct3D's
    // defaults. Refused (ERR_INVALIDCALL, the device stays lost) while any
    // default-pool texture, surface or vertex buffer the caller made is alive.
    virtual Gfx::Result Reset(Gfx::PresentParameters* params) = 0;
    virtual Gfx::Result BeginScene() = 0;
    virtual Gfx::Result EndScene() = 0;
    // Shows the back buffer, waiting for the vertical blank unless the
    // presentation interval is PRESENT_INTERVAL_IMMEDIATE; the back buffer
    // keeps its contents.
    virtual Gfx::Result Present() = 0;
    // rects null or count 0: the whole viewport. Ignores the write masks.
    virtual Gfx::Result Clear(uint32_t count, const Gfx::Rect* rects, uint32_t flags, uint32_t colour, float z, uint32_t stencil) = 0;
    virtual Gfx::Result GetDeviceCaps(Gfx::Caps* caps) = 0;
    virtual Gfx::Result GetDisplayMode(Gfx::DisplayMode* mode) = 0;
    virtual Gfx::Result GetRasterStatus(Gfx::RasterStatus* status) = 0;
    // Marks the device lost, as Direct3D 9 does when a full-screen window
    // loses the focus: TestCooperativeLevel answers ERR_DEVICENOTRESET, Present
    // ERR_DEVICELOST and draws do nothing until Reset.
    virtual void SignalDeviceLoss() = 0;

    // Render targets. SetRenderTarget(0, ...) also sets the viewport to the whole target.
    virtual Gfx::Result GetBackBuffer(GraphicsSurface** surface) = 0;
    virtual Gfx::Result GetRenderTarget(uint32_t index, GraphicsSurface** surface) = 0;
    virtual Gfx::Result SetRenderTarget(uint32_t index, GraphicsSurface* surface) = 0;
    virtual Gfx::Result GetDepthStencilSurface(GraphicsSurface** surface) = 0;
    virtual Gfx::Result SetDepthStencilSurface(GraphicsSurface* surface) = 0;

    // Resources.
    virtual Gfx::Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool, GraphicsTexture** texture) = 0;
    virtual Gfx::Result CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample, uint32_t multiSampleQuality, bool lockable, GraphicsSurface** surface) = 0;
    virtual Gfx::Result CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample, uint32_t multiSampleQuality, bool discard, GraphicsSurface** surface) = 0;
    virtual Gfx::Result CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool, GraphicsVertexBuffer** buffer) = 0;
    virtual Gfx::Result CreateVertexDeclaration(const Gfx::VertexElement* elements, GraphicsVertexDeclaration** declaration) = 0;
    // Rects null = whole surface; filter is TEXF_POINT or TEXF_LINEAR.
    virtual Gfx::Result StretchRect(GraphicsSurface* source, const Gfx::Rect* sourceRect, GraphicsSurface* dest, const Gfx::Rect* destRect, uint32_t filter) = 0;
    // Copies every level of a system-memory texture into a texture of the same size.
    virtual Gfx::Result UpdateTexture(GraphicsTexture* source, GraphicsTexture* dest) = 0;

    // States.
    virtual Gfx::Result SetRenderState(uint32_t state, uint32_t value) = 0;
    virtual Gfx::Result GetRenderState(uint32_t state, uint32_t* value) = 0;
    virtual Gfx::Result SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) = 0;
    virtual Gfx::Result GetSamplerState(uint32_t sampler, uint32_t type, uint32_t* value) = 0;
    virtual Gfx::Result SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) = 0;
    virtual Gfx::Result GetTextureStageState(uint32_t stage, uint32_t type, uint32_t* value) = 0;
    virtual Gfx::Result SetTexture(uint32_t stage, GraphicsTexture* texture) = 0;
    virtual Gfx::Result GetTexture(uint32_t stage, GraphicsTexture** texture) = 0;
    virtual Gfx::Result SetTransform(uint32_t type, const Gfx::Matrix* matrix) = 0;
    virtual Gfx::Result GetTransform(uint32_t type, Gfx::Matrix* matrix) = 0;
    virtual Gfx::Result SetViewport(const Gfx::Viewport* viewport) = 0;
    virtual Gfx::Result GetViewport(Gfx::Viewport* viewport) = 0;
    virtual Gfx::Result SetMaterial(const Gfx::Material* material) = 0;
    virtual Gfx::Result GetMaterial(Gfx::Material* material) = 0;
    virtual Gfx::Result SetLight(uint32_t index, const Gfx::Light* light) = 0;
    virtual Gfx::Result GetLight(uint32_t index, Gfx::Light* light) = 0;
    virtual Gfx::Result LightEnable(uint32_t index, bool enable) = 0;
    virtual Gfx::Result GetLightEnable(uint32_t index, bool* enable) = 0;

    // Shaders. A stage that does not compile is refused with the compiler's
    // messages in log (may be null); LinkShaders checks that two stages work
    // together (the OpenGL device links them once and keeps the program).
    // Drawing uses the shaders while both a vertex and a pixel shader are
    // set, else the fixed-function pipeline.
    virtual Gfx::Result CreateVertexShader(const char* source, GraphicsShader** shader, Gfx::ShaderLog* log) = 0;
    virtual Gfx::Result CreatePixelShader(const char* source, GraphicsShader** shader, Gfx::ShaderLog* log) = 0;
    virtual Gfx::Result LinkShaders(GraphicsShader* vertex, GraphicsShader* pixel, Gfx::ShaderLog* log) = 0;
    virtual Gfx::Result SetVertexShader(GraphicsShader* shader) = 0;
    virtual Gfx::Result SetPixelShader(GraphicsShader* shader) = 0;
    // count registers of four values (bools: count values) from start.
    virtual Gfx::Result SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count) = 0;
    virtual Gfx::Result SetVertexShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) = 0;
    virtual Gfx::Result SetVertexShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) = 0;
    virtual Gfx::Result SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count) = 0;
    virtual Gfx::Result SetPixelShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) = 0;
    virtual Gfx::Result SetPixelShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) = 0;

    // Vertex input and drawing.
    virtual Gfx::Result SetFVF(uint32_t fvf) = 0;
    virtual Gfx::Result GetFVF(uint32_t* fvf) = 0;
    virtual Gfx::Result SetVertexDeclaration(GraphicsVertexDeclaration* declaration) = 0;
    virtual Gfx::Result SetStreamSource(uint32_t stream, GraphicsVertexBuffer* buffer, uint32_t offset, uint32_t stride) = 0;
    virtual Gfx::Result DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) = 0;
    virtual Gfx::Result DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices, uint32_t stride) = 0;
};

enum class GraphicsBackend : uint8_t { Recording, OpenGL };

} // namespace Host

// Chooses the backend (the "interface" of Direct3D 9); OpenGL needs a current
// OpenGL 3.3 core context with ARB_clip_control; false when it cannot start.
bool HostGraphics_Init(Host::GraphicsBackend backend);
Host::GraphicsBackend HostGraphics_Backend();
void HostGraphics_Shutdown();

uint32_t HostGraphics_GetAdapterCount();
Host::Gfx::Result HostGraphics_GetAdapterIdentifier(uint32_t adapter, Host::Gfx::AdapterIdentifier* identifier);
Host::Gfx::Result HostGraphics_GetDeviceCaps(uint32_t adapter, Host::Gfx::Caps* caps);
Host::Gfx::Result HostGraphics_GetAdapterDisplayMode(uint32_t adapter, Host::Gfx::DisplayMode* mode);
Host::Gfx::Result HostGraphics_CheckDeviceMultiSampleType(uint32_t adapter, uint32_t format, bool windowed, uint32_t multiSample);
// Creates the device on the first adapter; the back buffer has the parameters'
// size. Present shows it through HostWindow_SwapBuffers (OpenGL backend).
Host::Gfx::Result HostGraphics_CreateDevice(uint32_t adapter, uint32_t behaviourFlags, Host::Gfx::PresentParameters* params, Host::GraphicsDevice** device);
