/*
 * Records the calls a graphics device receives instead of drawing them. RecordingBackend::Init
 * fills the caps and CreateDevice passes them to a RecordingDevice, whose methods use
 * GraphicsDeviceBase for state and argument checks, then store a RecordedCall with the result
 * through Add or Record. Failed calls are recorded too. The global functions at the end read,
 * count and clear one device's list, and change two settings shared by all devices: the faults to
 * imitate and whether calls are kept. Nothing here locks, so threads must not use these
 * concurrently.
 */
#include "Host/Graphics/Recording/RecordingGraphicsDevice.h"

#include "Host/Graphics/GraphicsBackend.h"
#include "Host/Graphics/GraphicsDeviceBase.h"

#include <algorithm>
#include <cstring>
#include <cstdio>

namespace Host::Gfx {

namespace {

using Kind = RecordedCall::Kind;

// Consulted at the moment of each affected call, so a change also reaches backends and devices
// that already exist.
RecordingFaults g_faults;
// Whether devices keep the calls they receive (HostGraphics_SetRecordingKeepsCalls).
bool g_keepCalls = true;

// A device without a GPU behind it: the base class holds the state, and the overrides add the
// record. Arguments are evaluated before Record or Add runs, so a record appears after the base
// has handled the call and carries its result.
class RecordingDevice final : public GraphicsDeviceBase {
public:
    RecordingDevice(const PresentParameters& params, const Caps& caps) : GraphicsDeviceBase(params)
    {
        caps_ = caps;
        // Made here because a virtual call during the base constructor would not reach this
        // class's override.
        CreateBackBuffer();
        ResetState();
    }

    // Grows by one entry per recorded call, which can move the entries, so keep no reference to
    // one across device calls.
    std::vector<RecordedCall> calls;

    Result Reset(PresentParameters* params) override
    {
        // A refusal skips the base Reset, leaving the device as it was. The callback gets 0 for
        // the behaviour flags, which Reset does not receive; CreateDevice passes the real ones.
        // Null params bypass the callback and go to the base.
        Result r = params && g_faults.refuse && g_faults.refuse(*params, 0) ? ERR_NOTAVAILABLE : GraphicsDeviceBase::Reset(params);
        return Record(Kind::Reset, {params ? params->BackBufferWidth : 0, params ? params->BackBufferHeight : 0}, r);
    }

    Result BeginScene() override { return Record(Kind::BeginScene, {}, BeginSceneState()); }
    Result EndScene() override { return Record(Kind::EndScene, {}, EndSceneState()); }
    // Shows nothing; the result depends only on whether the device is marked lost.
    Result Present() override { return Record(Kind::Present, {}, lost_ ? ERR_DEVICELOST : OK); }

    Result Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t colour, float z, uint32_t stencil) override
    {
        Result r = OK;
        // Clearing depth or stencil needs a bound depth surface; a clear of colour alone passes
        // without one.
        if ((flags & (CLEAR_ZBUFFER | CLEAR_STENCIL)) && !state_.depthStencil)
            r = ERR_INVALIDCALL;
        // The record has the number of rectangles but not the rectangles themselves. The float z
        // does not fit the integer arguments, so it is set through the returned reference.
        RecordedCall& call = Add(Kind::Clear, {count, flags, colour, stencil}, r);
        call.z = z;
        return r;
    }

    // Leaves no record, unlike the other public overrides. The size is the back buffer's, while
    // the refresh rate and format are fixed.
    Result GetDisplayMode(DisplayMode* mode) override
    {
        if (!mode)
            return ERR_INVALIDCALL;
        *mode = DisplayMode{params_.BackBufferWidth, params_.BackBufferHeight, 60, FMT_X8R8G8B8};
        return OK;
    }

    Result SetRenderTarget(uint32_t index, GraphicsSurface* surface) override
    {
        return Record(Kind::SetRenderTarget, {index}, GraphicsDeviceBase::SetRenderTarget(index, surface), surface);
    }

    Result SetDepthStencilSurface(GraphicsSurface* surface) override
    {
        return Record(Kind::SetDepthStencilSurface, {}, GraphicsDeviceBase::SetDepthStencilSurface(surface), surface);
    }

    Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool,
                         GraphicsTexture** texture) override
    {
        // The create methods share this pattern: assume failure, test the output pointer before
        // the arguments, and write the output on success alone. Whatever error a check reports,
        // the caller sees ERR_INVALIDCALL.
        Result r = ERR_INVALIDCALL;
        // Render-target textures get a single level, whatever number was asked for. The record
        // leaves out levels and usage.
        if (texture && CheckTextureArgs(caps_, width, height, usage, format, pool) == OK) {
            *texture = new TextureBase(width, height, (usage & USAGE_RENDERTARGET) ? 1 : levels, usage, format, pool);
            r = OK;
        }
        return Record(Kind::CreateTexture, {width, height, format, pool}, r, r == OK ? *texture : nullptr);
    }

    Result CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample, uint32_t, bool lockable,
                              GraphicsSurface** surface) override
    {
        Result r = ERR_INVALIDCALL;
        // The multisample type is checked but neither passed to the surface nor recorded.
        if (surface && CheckRenderTargetArgs(caps_, width, height, format, multiSample) == OK) {
            *surface = new SurfaceBase(SurfaceBase::Kind::RenderTarget, width, height, format, USAGE_RENDERTARGET, POOL_DEFAULT, lockable);
            r = OK;
        }
        return Record(Kind::CreateRenderTarget, {width, height, format, lockable}, r, r == OK ? *surface : nullptr);
    }

    Result CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample, uint32_t, bool,
                                     GraphicsSurface** surface) override
    {
        Result r = ERR_INVALIDCALL;
        // The surface is made non-lockable, and the two unnamed parameters have no effect.
        if (surface && CheckDepthStencilArgs(caps_, width, height, format, multiSample) == OK) {
            *surface = new SurfaceBase(SurfaceBase::Kind::DepthStencil, width, height, format, USAGE_DEPTHSTENCIL, POOL_DEFAULT, false);
            r = OK;
        }
        return Record(Kind::CreateDepthStencilSurface, {width, height, format}, r, r == OK ? *surface : nullptr);
    }

    Result CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool, GraphicsVertexBuffer** buffer) override
    {
        Result r = ERR_INVALIDCALL;
        if (buffer && CheckVertexBufferArgs(length, pool) == OK) {
            *buffer = new VertexBufferBase(length, usage, fvf, pool);
            r = OK;
        }
        return Record(Kind::CreateVertexBuffer, {length, usage, fvf, pool}, r, r == OK ? *buffer : nullptr);
    }

    Result CreateVertexDeclaration(const VertexElement* elements, GraphicsVertexDeclaration** declaration) override
    {
        Result r = ERR_INVALIDCALL;
        if (declaration && CheckVertexDeclarationArgs(elements) == OK) {
            *declaration = new VertexDeclarationBase(elements);
            r = OK;
        }
        return Record(Kind::CreateVertexDeclaration, {}, r, r == OK ? *declaration : nullptr);
    }

    Result StretchRect(GraphicsSurface* source, const Rect*, GraphicsSurface* dest, const Rect*, uint32_t filter) override
    {
        // Copies no pixels and ignores both rectangles and their bounds; two non-null surfaces are
        // enough to succeed.
        RecordedCall& call = Add(Kind::StretchRect, {filter}, source && dest ? OK : ERR_INVALIDCALL);
        call.object = source;
        call.second = dest;
        return call.result;
    }

    Result UpdateTexture(GraphicsTexture* source, GraphicsTexture* dest) override
    {
        RecordedCall& call = Add(Kind::UpdateTexture, {}, GraphicsDeviceBase::UpdateTexture(source, dest));
        call.object = source;
        call.second = dest;
        return call.result;
    }

    Result SetRenderState(uint32_t state, uint32_t value) override
    {
        return Record(Kind::SetRenderState, {state, value}, GraphicsDeviceBase::SetRenderState(state, value));
    }

    Result SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) override
    {
        return Record(Kind::SetSamplerState, {sampler, type, value}, GraphicsDeviceBase::SetSamplerState(sampler, type, value));
    }

    Result SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override
    {
        return Record(Kind::SetTextureStageState, {stage, type, value}, GraphicsDeviceBase::SetTextureStageState(stage, type, value));
    }

    Result SetTexture(uint32_t stage, GraphicsTexture* texture) override
    {
        return Record(Kind::SetTexture, {stage}, GraphicsDeviceBase::SetTexture(stage, texture), texture);
    }

    Result SetTransform(uint32_t type, const Matrix* matrix) override
    {
        RecordedCall& call = Add(Kind::SetTransform, {type}, GraphicsDeviceBase::SetTransform(type, matrix));
        // With a null matrix the record keeps its default matrix, and the base's result tells how
        // the call went.
        if (matrix)
            call.matrix = *matrix;
        return call.result;
    }

    Result SetViewport(const Viewport* v) override
    {
        Result r = GraphicsDeviceBase::SetViewport(v);
        // A null viewport is recorded as four zeros.
        return Record(Kind::SetViewport, {v ? v->X : 0, v ? v->Y : 0, v ? v->Width : 0, v ? v->Height : 0}, r);
    }

    Result SetMaterial(const Material* material) override
    {
        // Records that a material was set, but not its values.
        return Record(Kind::SetMaterial, {}, GraphicsDeviceBase::SetMaterial(material));
    }

    Result SetLight(uint32_t index, const Light* light) override
    {
        // Of the light, just the type is recorded, or 0 for a null light.
        return Record(Kind::SetLight, {index, light ? light->Type : 0}, GraphicsDeviceBase::SetLight(index, light));
    }

    Result LightEnable(uint32_t index, bool enable) override
    {
        return Record(Kind::LightEnable, {index, enable}, GraphicsDeviceBase::LightEnable(index, enable));
    }

    Result SetFVF(uint32_t fvf) override { return Record(Kind::SetFVF, {fvf}, GraphicsDeviceBase::SetFVF(fvf)); }

    // Any source that is not empty "compiles": the recording device keeps it.
    Result CreateShader(bool pixel, const char* source, GraphicsShader** shader)
    {
        Result r = ERR_INVALIDCALL;
        // The order of the tests matters: the source must be known to be non-null before its first
        // character is read.
        if (shader && source && *source) {
            *shader = new ShaderBase(pixel, source);
            r = OK;
        }
        RecordedCall& call = Add(Kind::CreateShader, {pixel}, r, r == OK ? *shader : nullptr);
        // The text goes into the record's byte array without its terminating zero, so its length
        // is the array's size. It is kept even if creation failed because the output pointer was
        // null.
        if (source && g_keepCalls)
            call.vertices.assign(source, source + std::strlen(source));
        return r;
    }
    Result CreateVertexShader(const char* source, GraphicsShader** shader, ShaderLog*) override { return CreateShader(false, source, shader); }
    Result CreatePixelShader(const char* source, GraphicsShader** shader, ShaderLog*) override { return CreateShader(true, source, shader); }

    Result LinkShaders(GraphicsShader* vertex, GraphicsShader* pixel, ShaderLog*) override
    {
        auto* v = static_cast<ShaderBase*>(vertex);
        auto* p = static_cast<ShaderBase*>(pixel);
        // Nothing is really linked: success needs two non-null shaders, the first a vertex shader
        // and the second a pixel shader. The record names the vertex shader alone.
        return Record(Kind::LinkShaders, {}, v && p && !v->pixel && p->pixel ? OK : ERR_INVALIDCALL, vertex);
    }

    Result SetVertexShader(GraphicsShader* shader) override
    {
        // Both shader setters share one kind; the first argument tells them apart, 0 for vertex
        // and 1 for pixel.
        return Record(Kind::SetShader, {0}, GraphicsDeviceBase::SetVertexShader(shader), shader);
    }

    Result SetPixelShader(GraphicsShader* shader) override
    {
        return Record(Kind::SetShader, {1}, GraphicsDeviceBase::SetPixelShader(shader), shader);
    }

    // Shared by the six constant setters. The arguments identify the stage (0 vertex, 1 pixel),
    // the register file (0 float, 1 integer, 2 boolean), the first register and the count; width
    // is the number of values per register. The caller passes r after the base has already handled
    // the constants.
    template <class T>
    Result RecordConstants(uint32_t pixel, uint32_t file, uint32_t start, const T* data, uint32_t count, uint32_t width, Result r)
    {
        RecordedCall& call = Add(Kind::SetShaderConstant, {pixel, file, start, count}, r);
        // The data is read only once the base has accepted the call. Two float registers copy 4 *
        // 4 * 2 = 32 bytes, three booleans 4 * 1 * 3 = 12.
        if (r == OK && g_keepCalls) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(data);
            call.vertices.assign(bytes, bytes + sizeof(T) * width * count);
        }
        return r;
    }

    Result SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count) override
    {
        return RecordConstants(0, 0, start, data, count, 4, GraphicsDeviceBase::SetVertexShaderConstantF(start, data, count));
    }
    Result SetVertexShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) override
    {
        return RecordConstants(0, 1, start, data, count, 4, GraphicsDeviceBase::SetVertexShaderConstantI(start, data, count));
    }
    Result SetVertexShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) override
    {
        return RecordConstants(0, 2, start, data, count, 1, GraphicsDeviceBase::SetVertexShaderConstantB(start, data, count));
    }
    Result SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count) override
    {
        return RecordConstants(1, 0, start, data, count, 4, GraphicsDeviceBase::SetPixelShaderConstantF(start, data, count));
    }
    Result SetPixelShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) override
    {
        return RecordConstants(1, 1, start, data, count, 4, GraphicsDeviceBase::SetPixelShaderConstantI(start, data, count));
    }
    Result SetPixelShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) override
    {
        return RecordConstants(1, 2, start, data, count, 1, GraphicsDeviceBase::SetPixelShaderConstantB(start, data, count));
    }

    Result SetVertexDeclaration(GraphicsVertexDeclaration* declaration) override
    {
        return Record(Kind::SetVertexDeclaration, {}, GraphicsDeviceBase::SetVertexDeclaration(declaration), declaration);
    }

    Result SetStreamSource(uint32_t stream, GraphicsVertexBuffer* buffer, uint32_t offset, uint32_t stride) override
    {
        return Record(Kind::SetStreamSource, {stream, offset, stride}, GraphicsDeviceBase::SetStreamSource(stream, buffer, offset, stride),
                      buffer);
    }

    Result DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) override
    {
        uint64_t vertices = 0;
        // Checks the draw against the bound stream and reports how many vertices it covers, which
        // sizes the copy below.
        Result r = CheckStreamDraw(type, startVertex, primitiveCount, &vertices);
        RecordedCall& call = Add(Kind::DrawPrimitive, {type, startVertex, primitiveCount}, r, state_.streamBuffer);
        // Copies the vertices as they are now, so later writes to the buffer do not alter the
        // record. With stream offset 64, start vertex 10 and stride 24 the copy begins at byte 64
        // + 240 = 304; six vertices take 144 bytes. The size_t cast keeps the product from
        // wrapping at 32 bits.
        if (r == OK && g_keepCalls) {
            const uint8_t* first = state_.streamBuffer->bytes.data() + state_.streamOffset + size_t(startVertex) * state_.streamStride;
            call.vertices.assign(first, first + vertices * state_.streamStride);
        }
        return r;
    }

    Result DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* data, uint32_t stride) override
    {
        uint64_t size = 0;
        // size receives the number of bytes the draw reads from the caller's memory.
        Result r = CheckUserDraw(type, primitiveCount, data, stride, &size);
        RecordedCall& call = Add(Kind::DrawPrimitiveUP, {type, primitiveCount, stride}, r);
        if (r == OK) {
            const auto* bytes = static_cast<const uint8_t*>(data);
            if (g_keepCalls)
                call.vertices.assign(bytes, bytes + size);
            // As in Direct3D 9, a successful draw from user memory leaves stream 0 unset, so the
            // next DrawPrimitive needs a new SetStreamSource. This happens whether or not calls
            // are kept; a failed draw leaves the stream bound.
            SwapReference(state_.streamBuffer, static_cast<VertexBufferBase*>(nullptr));
        }
        return r;
    }

private:
    // Makes the surfaces described by params_ and hands them to the base, without recording
    // anything. The back buffer is lockable. The depth surface exists only if the parameters ask
    // for one; otherwise the base receives null.
    void CreateBackBuffer() override
    {
        const uint32_t width = params_.BackBufferWidth, height = params_.BackBufferHeight;
        auto* back = new SurfaceBase(SurfaceBase::Kind::RenderTarget, width, height, params_.BackBufferFormat, USAGE_RENDERTARGET,
                                     POOL_DEFAULT, true);
        auto* depth = params_.EnableAutoDepthStencil
                          ? new SurfaceBase(SurfaceBase::Kind::DepthStencil, width, height, params_.AutoDepthStencilFormat,
                                            USAGE_DEPTHSTENCIL, POOL_DEFAULT, false)
                          : nullptr;
        AdoptBackBuffer(back, depth);
    }

    // Lets a call site write its arguments as a short braced list. Values not given stay 0, and a
    // list may hold four at most, since the copy has no bound of its own.
    struct Args {
        uint32_t v[4] = {};
        Args() = default;
        Args(std::initializer_list<uint32_t> list) { std::copy(list.begin(), list.end(), v); }
    };

    // The call's record: a new entry of the list, or while calls are not kept
    // one scratch record that each call overwrites.
    RecordedCall& Add(Kind kind, Args args, Result result, const void* object = nullptr)
    {
        // Starts from an empty record, so vertices, a matrix or a second object from the previous
        // call cannot show up in this one.
        if (!g_keepCalls)
            scratch_ = RecordedCall();
        // The reference is good until the next Add, which may move the list or overwrite the
        // scratch record. Methods that fill in more fields do so at once.
        RecordedCall& call = g_keepCalls ? calls.emplace_back() : scratch_;
        call.kind = kind;
        std::copy(args.v, args.v + 4, call.args);
        call.result = result;
        // The object is stored as a plain address, which identifies it but does not keep it alive.
        call.object = object;
        return call;
    }

    // For calls with nothing to add to the record; it returns the result so that a method can
    // record and return in one statement.
    Result Record(Kind kind, Args args, Result result, const void* object = nullptr)
    {
        return Add(kind, args, result, object).result;
    }

    RecordedCall scratch_;
};

// Reports one made-up adapter and creates recording devices. Init has to run first, because
// DeviceCaps and CreateDevice pass on the caps it fills in.
class RecordingBackend final : public IGraphicsBackend {
public:
    bool Init() override
    {
        if (g_faults.failInit)
            return false;
        caps_.RasterCaps = PRASTERCAPS_FOGTABLE | PRASTERCAPS_FOGVERTEX;
        caps_.MaxTextureWidth = caps_.MaxTextureHeight = MaxTextureSide;
        caps_.MaxActiveLights = MaxLights;
        caps_.NumSimultaneousRTs = 4;
        // In Direct3D's encoding the upper half marks a vertex (0xFFFE) or pixel (0xFFFF) shader
        // and the lower half is the version, 0x0300 for 3.0.
        caps_.VertexShaderVersion = 0xFFFE0300u;
        caps_.PixelShaderVersion = 0xFFFF0300u;
        return true;
    }
    uint32_t AdapterCount() override { return 1; }
    Result AdapterIdentifier(uint32_t, Gfx::AdapterIdentifier* id) override
    {
        *id = Gfx::AdapterIdentifier{};
        std::snprintf(id->Driver, sizeof id->Driver, "recording");
        // The text goes through "%s", so a percent sign in it is not taken as a format. A null
        // description becomes an empty one, and a long one is cut to fit.
        std::snprintf(id->Description, sizeof id->Description, "%s", g_faults.adapterDescription ? g_faults.adapterDescription : "");
        std::snprintf(id->DeviceName, sizeof id->DeviceName, "recording");
        return OK;
    }
    Result DeviceCaps(uint32_t, Caps* caps) override
    {
        *caps = caps_;
        return OK;
    }
    Result AdapterDisplayMode(uint32_t, DisplayMode* mode) override
    {
        *mode = DisplayMode{1280, 1024, 60, FMT_X8R8G8B8};
        return OK;
    }
    Result CheckMultiSample(uint32_t, uint32_t, bool, uint32_t multiSample) override
    {
        // The sample count itself serves as the bit to test: with multiSampleCounts = 2 | 4 = 6, a
        // request for 4 succeeds and one for 8 does not. No multisampling is accepted regardless
        // of the mask.
        return multiSample == MULTISAMPLE_NONE || (multiSample < 32 && (g_faults.multiSampleCounts & multiSample)) ? OK : ERR_NOTAVAILABLE;
    }
    Result CreateDevice(uint32_t, uint32_t behaviour, PresentParameters* params, GraphicsDevice** device) override
    {
        // On refusal the output pointer is left untouched. The params must not be null, as they
        // are dereferenced without a test.
        if (g_faults.refuse && g_faults.refuse(*params, behaviour))
            return ERR_NOTAVAILABLE;
        *device = new RecordingDevice(*params, caps_);
        return OK;
    }

private:
    Caps caps_;
};

// Gives null for a null pointer or a device of another class, so the functions below can take any
// device.
RecordingDevice* AsRecording(GraphicsDevice* device)
{
    return dynamic_cast<RecordingDevice*>(device);
}

} // namespace

} // namespace Host::Gfx

// The caller owns the new backend and must call Init before creating devices.
Host::IGraphicsBackend* Host::GraphicsBackend_CreateRecording()
{
    return new Gfx::RecordingBackend();
}

// Replaces the whole set of faults; passing a default-constructed one removes those set earlier.
void HostGraphics_SetRecordingFaults(const Host::RecordingFaults& faults)
{
    Host::Gfx::g_faults = faults;
}

// Returns the device's own list, not a copy, or null for another kind of device. It changes with
// further calls and lasts only as long as the device.
const std::vector<Host::RecordedCall>* HostGraphics_RecordedCalls(Host::GraphicsDevice* device)
{
    auto* recording = Host::Gfx::AsRecording(device);
    return recording ? &recording->calls : nullptr;
}

// Applies to all recording devices from their next call. Turning it off does not erase records
// already listed, and calls made meanwhile are neither listed nor counted.
void HostGraphics_SetRecordingKeepsCalls(bool keep)
{
    Host::Gfx::g_keepCalls = keep;
}

// Empties the list, which invalidates references to its entries, but a pointer from
// HostGraphics_RecordedCalls stays usable. Other kinds of device are ignored.
void HostGraphics_ClearRecordedCalls(Host::GraphicsDevice* device)
{
    if (auto* recording = Host::Gfx::AsRecording(device))
        recording->calls.clear();
}

// Counts the listed calls of one kind since the last clear, failed ones included. A device of
// another class gives 0, the same as a recording device without such calls.
size_t HostGraphics_CountRecordedCalls(Host::GraphicsDevice* device, Host::RecordedCall::Kind kind)
{
    auto* recording = Host::Gfx::AsRecording(device);
    if (!recording)
        return 0;
    return size_t(std::count_if(recording->calls.begin(), recording->calls.end(),
                                [kind](const Host::RecordedCall& c) { return c.kind == kind; }));
}
