#pragma once
// What both graphics backends share: reference counting, resources that keep
// their pixels and vertices in memory, and the device state with Direct3D 9's
// defaults. Backends derive from these and add their own work.
#include "Host/Graphics/HostGraphicsDevice.h"
#include "Host/Graphics/HostShaderInterface.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace Host::Gfx {

// Zero-filled memory that is not written until used: null when it cannot be
// had. Blocks of several megabytes are mapped in huge pages where the system
// allows, so filling a large texture level takes a few page faults instead of
// thousands.
void* ZeroedMemory_Allocate(size_t bytes);
void ZeroedMemory_Free(void* p, size_t bytes);

// The pixels of one texture level, in memory that starts as zero without being
// written (ZeroedMemory_Allocate), so a level costs nothing until its pixels
// are written. A plain block rather than a vector: no per-byte construction or
// destruction, which unoptimised builds would run byte by byte.
class LevelBytes {
public:
    LevelBytes() = default;
    // Throws std::bad_alloc when the memory cannot be had.
    explicit LevelBytes(size_t size);
    LevelBytes(const LevelBytes& other);
    LevelBytes(LevelBytes&& other) noexcept;
    LevelBytes& operator=(const LevelBytes& other);
    LevelBytes& operator=(LevelBytes&& other) noexcept;
    ~LevelBytes();

    uint8_t* data() { return bytes_; }
    const uint8_t* data() const { return bytes_; }
    size_t size() const { return size_; }

private:
    uint8_t* bytes_ = nullptr;
    size_t size_ = 0;
};

// Vertex size of a flexible vertex format.
uint32_t FVFStride(uint32_t fvf);
// Vertices drawn for a primitive count, in 64 bits so no count wraps; any
// unknown type counts as points.
uint64_t VertexCountOf(uint32_t type, uint32_t primitiveCount);
// Bytes per pixel of an uncompressed format; 0 for the block-compressed ones.
uint32_t BytesPerPixel(uint32_t format);
bool IsBlockCompressed(uint32_t format);
bool IsDepthFormat(uint32_t format);
// One of the formats of the Format enumeration.
bool IsKnownFormat(uint32_t format);

// The argument checks both backends share, so the recording device refuses
// what the OpenGL device refuses: OK or ERR_INVALIDCALL.
// Most vertices one draw may use (a draw count must fit OpenGL's signed size).
constexpr uint64_t MaxDrawVertices = 0x7FFFFFFFu;
// Most elements of a vertex declaration before its end marker.
constexpr uint32_t MaxDeclarationElements = 64;
Result CheckTextureArgs(const Caps& caps, uint32_t width, uint32_t height, uint32_t usage, uint32_t format, uint32_t pool);
Result CheckRenderTargetArgs(const Caps& caps, uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample);
Result CheckDepthStencilArgs(const Caps& caps, uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample);
Result CheckVertexBufferArgs(uint32_t length, uint32_t pool);
Result CheckVertexDeclarationArgs(const VertexElement* elements);
// A primitive type, its vertex count within MaxDrawVertices; vertices
// receives the count.
Result CheckPrimitiveArgs(uint32_t type, uint32_t primitiveCount, uint64_t* vertices);
// Bytes of one row of a level (block rows for compressed formats) and number of rows.
uint32_t RowPitch(uint32_t format, uint32_t width);
uint32_t RowCount(uint32_t format, uint32_t height);
uint32_t DeclTypeSize(uint8_t type);
Matrix IdentityMatrix();
Matrix MultiplyMatrix(const Matrix& a, const Matrix& b);

// One counter for all kinds of device objects.
uint64_t NextResourceSerial();

// Reference counting shared by every device object. Each object also gets a
// serial number that is never reused, for caches that must not mistake a new
// object at a freed address for an old one.
template <class Interface>
class RefCounted : public Interface {
public:
    uint32_t AddRef() override { return ++refs_; }
    uint32_t Release() override
    {
        uint32_t left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }
    uint64_t Serial() const { return serial_; }

protected:
    RefCounted() : serial_(NextResourceSerial()) {}

private:
    uint32_t refs_ = 1;
    uint64_t serial_;
};

template <class T>
void SwapReference(T*& slot, T* object)
{
    if (object)
        object->AddRef();
    if (slot)
        slot->Release();
    slot = object;
}

// Counts the live default-pool objects the application made: Reset refuses
// while any is alive, as Direct3D 9 does, so callers must free them first.
class DefaultPoolCount {
public:
    explicit DefaultPoolCount(bool counted);
    ~DefaultPoolCount();
    DefaultPoolCount(const DefaultPoolCount&) = delete;
    DefaultPoolCount& operator=(const DefaultPoolCount&) = delete;
    // The device's own back buffer and depth surface do not count.
    void Forget();
    static uint32_t Live();

private:
    bool counted_;
};

class TextureBase;

// A surface: a texture's level, a render target or a depth-stencil surface.
// Level surfaces share their texture's reference count.
class SurfaceBase : public RefCounted<GraphicsSurface> {
public:
    enum class Kind : uint8_t { TextureLevel, RenderTarget, DepthStencil };
    SurfaceBase(Kind kind, uint32_t width, uint32_t height, uint32_t format, uint32_t usage, uint32_t pool, bool lockable);
    SurfaceBase(TextureBase* texture, uint32_t level);

    uint32_t AddRef() override;
    uint32_t Release() override;
    Result GetDesc(SurfaceDesc* desc) override;
    Result LockRect(LockedRect* locked, const Rect* rect, uint32_t flags) override;
    Result UnlockRect() override;

    Kind kind;
    uint32_t width, height, format, usage, pool;
    bool lockable;
    TextureBase* texture = nullptr;  // texture levels only
    uint32_t level = 0;
    std::vector<uint8_t> pixels;     // lockable render targets: filled at lock time
    bool locked = false;
    DefaultPoolCount poolCount;

protected:
    // Render-target locks: bring the pixels into memory, and back after a writing lock.
    virtual void ReadBack() {}
    virtual void WriteBack(const Rect&) {}

private:
    Rect lockRect_;
    uint32_t lockFlags_ = 0;
};

// A texture whose levels are kept in memory (except render targets and depth
// textures, whose pixels live only in the backend).
class TextureBase : public RefCounted<GraphicsTexture> {
public:
    TextureBase(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool);
    ~TextureBase() override;

    uint32_t GetLevelCount() override;
    Result GetLevelDesc(uint32_t level, SurfaceDesc* desc) override;
    Result GetSurfaceLevel(uint32_t level, GraphicsSurface** surface) override;
    Result LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags) override;
    Result UnlockRect(uint32_t level) override;
    Result AddDirtyRect(const Rect* rect) override;

    uint32_t LevelWidth(uint32_t level) const;
    uint32_t LevelHeight(uint32_t level) const;
    bool IsRenderTarget() const { return (usage & USAGE_RENDERTARGET) != 0; }
    bool HasMemoryCopy() const { return !levelPixels.empty(); }
    // UpdateTexture's copy of a whole level, laid out with the level's pitch.
    void ReplaceLevel(uint32_t level, const LevelBytes& pixels);

    uint32_t width, height, levels, usage, format, pool;
    std::vector<LevelBytes> levelPixels;
    std::vector<SurfaceBase*> surfaces;
    DefaultPoolCount poolCount;

protected:
    // Called when a level's pixels changed: after a writing unlock with the
    // rectangle that was locked, after ReplaceLevel with the whole level.
    // pixels holds the whole level, laid out with its pitch.
    virtual void LevelChanged(uint32_t level, const uint8_t* pixels, const Rect& rect) {}

private:
    struct LockState {
        bool locked = false;
        uint32_t flags = 0;
        Rect rect;
    };
    std::vector<LockState> locks_;
};

class VertexBufferBase : public RefCounted<GraphicsVertexBuffer> {
public:
    VertexBufferBase(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool);
    Result GetDesc(VertexBufferDesc* desc) override;
    Result Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) override;
    Result Unlock() override;

    uint32_t length, usage, fvf, pool;
    std::vector<uint8_t> bytes;
    bool locked = false;
    DefaultPoolCount poolCount;

protected:
    // Called by Unlock with the range that was locked and the lock's flags.
    virtual void RangeChanged(uint32_t offset, uint32_t size, uint32_t flags) {}

private:
    uint32_t lockOffset_ = 0, lockSize_ = 0, lockFlags_ = 0;
};

// A shader stage: its source, kept by both backends (the OpenGL one also
// holds the compiled stage).
class ShaderBase : public RefCounted<GraphicsShader> {
public:
    ShaderBase(bool pixel, const char* source) : pixel(pixel), source(source) {}
    bool pixel;
    std::string source;
};

// The constant registers of one shader stage.
struct ShaderConstants {
    float floats[VertexShaderFloatRegisters][4] = {};
    int32_t ints[ShaderIntRegisters][4] = {};
    int32_t bools[ShaderBoolRegisters] = {};
    uint64_t version = 0; // grows with every write
};

class VertexDeclarationBase : public RefCounted<GraphicsVertexDeclaration> {
public:
    explicit VertexDeclarationBase(const VertexElement* elements);
    Result GetDeclaration(VertexElement* elements, uint32_t* count) override;

    std::vector<VertexElement> elements;  // without the end marker
};

// Everything a device holds between calls, with Direct3D 9's defaults.
struct DeviceState {
    uint32_t renderStates[RenderStateCount] = {};
    uint32_t samplerStates[SamplerCount][SamplerStateCount] = {};
    uint32_t stageStates[TextureStageCount][TextureStageStateCount] = {};
    TextureBase* textures[SamplerCount] = {};
    Matrix world, view, projection;
    Viewport viewport;
    Material material;
    Light lights[MaxLights];
    bool lightEnabled[MaxLights] = {};
    uint32_t fvf = 0;
    VertexDeclarationBase* declaration = nullptr;
    VertexBufferBase* streamBuffer = nullptr;
    uint32_t streamOffset = 0;
    uint32_t streamStride = 0;
    SurfaceBase* renderTargets[4] = {};
    SurfaceBase* depthStencil = nullptr;
    ShaderBase* vertexShader = nullptr;
    ShaderBase* pixelShader = nullptr;
    ShaderConstants vertexConstants, pixelConstants;
};

// The device's state keeping and the calls that only read or store state.
// Setters store (holding references to bound objects); backends override the
// ones they must act on and call these.
class GraphicsDeviceBase : public RefCounted<GraphicsDevice> {
public:
    ~GraphicsDeviceBase() override;

    Result TestCooperativeLevel() override;
    // Refused, leaving the device lost, while default-pool objects are alive;
    // else makes the back buffer anew for the parameters and puts every state
    // back to the defaults.
    Result Reset(PresentParameters* params) override;
    void SignalDeviceLoss() override;
    Result GetDeviceCaps(Caps* caps) override;
    Result GetRasterStatus(RasterStatus* status) override;

    Result GetBackBuffer(GraphicsSurface** surface) override;
    Result GetRenderTarget(uint32_t index, GraphicsSurface** surface) override;
    Result SetRenderTarget(uint32_t index, GraphicsSurface* surface) override;
    Result GetDepthStencilSurface(GraphicsSurface** surface) override;
    Result SetDepthStencilSurface(GraphicsSurface* surface) override;

    Result SetRenderState(uint32_t state, uint32_t value) override;
    Result GetRenderState(uint32_t state, uint32_t* value) override;
    Result SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) override;
    Result GetSamplerState(uint32_t sampler, uint32_t type, uint32_t* value) override;
    Result SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override;
    Result GetTextureStageState(uint32_t stage, uint32_t type, uint32_t* value) override;
    Result SetTexture(uint32_t stage, GraphicsTexture* texture) override;
    Result GetTexture(uint32_t stage, GraphicsTexture** texture) override;
    Result SetTransform(uint32_t type, const Matrix* matrix) override;
    Result GetTransform(uint32_t type, Matrix* matrix) override;
    Result SetViewport(const Viewport* viewport) override;
    Result GetViewport(Viewport* viewport) override;
    Result SetMaterial(const Material* material) override;
    Result GetMaterial(Material* material) override;
    Result SetLight(uint32_t index, const Light* light) override;
    Result GetLight(uint32_t index, Light* light) override;
    Result LightEnable(uint32_t index, bool enable) override;
    Result GetLightEnable(uint32_t index, bool* enable) override;
    Result SetFVF(uint32_t fvf) override;
    Result GetFVF(uint32_t* fvf) override;
    Result SetVertexDeclaration(GraphicsVertexDeclaration* declaration) override;
    Result SetStreamSource(uint32_t stream, GraphicsVertexBuffer* buffer, uint32_t offset, uint32_t stride) override;
    Result SetVertexShader(GraphicsShader* shader) override;
    Result SetPixelShader(GraphicsShader* shader) override;
    Result SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count) override;
    Result SetVertexShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) override;
    Result SetVertexShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) override;
    Result SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count) override;
    Result SetPixelShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) override;
    Result SetPixelShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) override;
    // Refused unless source is a system-memory texture holding its pixels and
    // dest a default-pool one of the same size and format.
    Result UpdateTexture(GraphicsTexture* source, GraphicsTexture* dest) override;

    const DeviceState& State() const { return state_; }
    const PresentParameters& Parameters() const { return params_; }
    bool InScene() const { return inScene_; }

protected:
    explicit GraphicsDeviceBase(const PresentParameters& params);
    // Makes the back buffer and the automatic depth surface for params_ and
    // hands them to AdoptBackBuffer.
    virtual void CreateBackBuffer() = 0;
    // Takes a new back buffer and automatic depth surface (null: none) in place
    // of the old ones; they do not count as default-pool objects.
    void AdoptBackBuffer(SurfaceBase* backBuffer, SurfaceBase* autoDepth);
    // Puts every state back to Direct3D 9's defaults, binds the back buffer and
    // the automatic depth surface and sets the viewport to the back buffer.
    void ResetState();
    // Drops every reference the state holds.
    void ReleaseState();
    Result BeginSceneState();
    Result EndSceneState();
    // DrawPrimitive's checks: an open scene, a bound stream with a stride, a
    // known type and a vertex range inside the buffer, all in 64 bits.
    Result CheckStreamDraw(uint32_t type, uint32_t startVertex, uint32_t primitiveCount, uint64_t* vertices) const;
    // DrawPrimitiveUP's checks: an open scene, vertices, a stride and a known
    // type; bytes receives the size of the vertices.
    Result CheckUserDraw(uint32_t type, uint32_t primitiveCount, const void* data, uint32_t stride, uint64_t* bytes) const;

    DeviceState state_;
    PresentParameters params_;
    Caps caps_;
    SurfaceBase* backBuffer_ = nullptr;
    SurfaceBase* autoDepth_ = nullptr;
    bool lost_ = false;
    bool inScene_ = false;
};

} // namespace Host::Gfx
