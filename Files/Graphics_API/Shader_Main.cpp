/*
 * Loads the chunk's shader records, compiles each into a linked pair of device programs with a
 * table of uniforms, and switches and feeds the shader in use. Loading compiles the vertex program
 * first, because the pixel program is translated against its outputs. A selection lands in
 * g_pending and takes effect when Shader_FlushAndApply finds it differs from g_current, then binds
 * it and uploads matrices and lights. The setters resolve uniform indices through g_current, so a
 * value has to be set after its shader is applied, with an index looked up in that same shader.
 */
#include "Files/Graphics_API/Shader_Main.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Graphics_API/Graphics_LightState.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Graphics_API/Shader_HLSL.h"
#include "Host/Graphics/HostGraphicsDevice.h"
#include "Host/Graphics/HostShaderInterface.h"

namespace {

// Owns the records. A shader's id is its position here, so entries must not be reordered or erased
// singly.
std::vector<ShaderRecord*> g_shaders;
ShaderRecord* g_current = nullptr;
ShaderRecord* g_pending = nullptr;
// True while g_pending differs from g_current, which is when Shader_FlushAndApply has to rebind.
bool g_dirty = false;
int g_baseStage = 0;

// The current shader's compiled uniforms, or null.
const NativeShader* CurrentNative() { return g_current && g_current->native ? g_current->native : nullptr; }

// Null for -1, which is how setting a uniform the shader lacks becomes a false return instead of
// an upload. An index taken from another shader is not detected if it is in range.
const ShaderUniform* CurrentUniform(int index)
{
    const NativeShader* n = CurrentNative();
    return n && index >= 0 && size_t(index) < n->uniforms.size() ? &n->uniforms[size_t(index)] : nullptr;
}

// values must hold four floats per register. Without a device nothing is sent, yet the setters
// still return true.
void UploadFloats(const ShaderUniform& u, const float* values, uint32_t registers)
{
    if (Host::GraphicsDevice* d = GR_D3D_Device())
        u.vertexStage ? d->SetVertexShaderConstantF(u.registerIndex, values, registers) : d->SetPixelShaderConstantF(u.registerIndex, values, registers);
}

void UploadInts(const ShaderUniform& u, const int32_t* values, uint32_t registers)
{
    if (Host::GraphicsDevice* d = GR_D3D_Device())
        u.vertexStage ? d->SetVertexShaderConstantI(u.registerIndex, values, registers) : d->SetPixelShaderConstantI(u.registerIndex, values, registers);
}

// A bool register holds one value, so count is both values and registers, unlike the float and int
// uploads with four values to a register.
void UploadBools(const ShaderUniform& u, const int32_t* values, uint32_t count)
{
    if (Host::GraphicsDevice* d = GR_D3D_Device())
        u.vertexStage ? d->SetVertexShaderConstantB(u.registerIndex, values, count) : d->SetPixelShaderConstantB(u.registerIndex, values, count);
}

// Converting a float outside int32_t's range is undefined in C++, so NaN, infinities and
// magnitudes from 2^31 up give 0. Otherwise the fraction is dropped: -1.9 gives -1.
int32_t Truncated(float v) { return std::isfinite(v) && std::fabs(v) < 2147483648.0f ? int32_t(v) : 0; }

// The first count (at most four) values truncated into v.
void TruncatedFour(int count, const float* values, int32_t v[4])
{
    // Entries of v past count keep what they held, so callers pass a zeroed array.
    for (int i = 0; i < std::clamp(count, 0, 4); ++i)
        v[i] = Truncated(values[i]);
}

// The largest register block one upload takes (the larger register file).
constexpr uint32_t kMaxRegisters = Host::Gfx::VertexShaderFloatRegisters;

// The array upload's layout: values in groups of the uniform's columns, one
// group to a register, blocks of rows x rows transposed for shaders of type 1.
template <class T, class Upload>
bool ArrayUpload(int uniform, int count, const T* values, Upload upload)
{
    const ShaderUniform* u = CurrentUniform(uniform);
    if (!u || count <= 0)
        return false;
    // Four-component vectors already have the register layout and go up without a copy. A count
    // that is not a multiple of four takes the padded path below, so nothing is read past the end
    // of values.
    if (u->columns == 4 && u->rows == 1 && count % 4 == 0) {
        upload(*u, values, std::min<uint32_t>(uint32_t(count / 4), std::min(u->registerCount, kMaxRegisters)));
        return true;
    }
    const uint32_t columns = std::max(u->columns, 1u), rows = std::max(u->rows, 1u);
    const uint32_t per = rows * columns;
    // Rounded up, so a partly given element still uploads whole. Seven values for a float3 array
    // make three elements and three registers, the last holding the seventh value and zeros.
    const uint64_t elements = (uint64_t(count) + per - 1) / per;
    // Capped by the uniform's own registers, so that surplus values do not spill into the next
    // uniform, and by the size of scratch.
    const uint32_t registers = uint32_t(std::min<uint64_t>({elements * rows, u->registerCount, kMaxRegisters}));
    T scratch[kMaxRegisters][4] = {};
    const uint64_t groups = (uint64_t(count) + columns - 1) / columns;
    for (uint64_t g = 0; g < groups && g < registers; ++g)
        for (uint32_t c = 0; c < columns && c < 4 && g * columns + c < uint64_t(count); ++c)
            scratch[g][c] = values[g * columns + c];
    // Swaps across the diagonal of each complete block; a block cut off by the register cap stays
    // as it is. For 2 x 2, the registers (1,2) and (3,4) become (1,3) and (2,4). g_current is
    // non-null here because CurrentUniform found u through it.
    if (rows >= 2 && rows == columns && g_current->type == 1)
        for (uint32_t e = 0; e * rows + rows <= registers; ++e)
            for (uint32_t r = 0; r < rows; ++r)
                for (uint32_t c = r + 1; c < rows; ++c)
                    std::swap(scratch[e * rows + r][c], scratch[e * rows + c][r]);
    upload(*u, &scratch[0][0], registers);
    return true;
}

void ReleaseShader(Host::GraphicsShader*& s)
{
    if (s)
        s->Release();
    s = nullptr;
}

// Translates one program and makes its device shader; false with the record's
// error stored and the console line written.
bool CompileStage(ShaderRecord* r, const char* text, ShaderStage stage, const std::vector<std::string>* vertexOutputs,
                  ShaderTranslation* out, Host::GraphicsShader** shader)
{
    *out = Shader_TranslateHLSL(text, std::strlen(text), stage, vertexOutputs);
    std::string message = out->error;
    Host::GraphicsDevice* device = GR_D3D_Device();
    // Without a device a successful translation still counts as success and leaves the shader
    // pointer null.
    if (out->ok && device) {
        Host::Gfx::ShaderLog log;
        const Host::Gfx::Result result = stage == ShaderStage::Vertex ? device->CreateVertexShader(out->glsl.c_str(), shader, &log)
                                                                      : device->CreatePixelShader(out->glsl.c_str(), shader, &log);
        // The log is read only on failure, so text from a successful build does not mark the
        // record as failed.
        if (Host::Gfx::Failed(result))
            message = log.text[0] ? log.text : "D3DXCompile failed - result\n";
    }
    if (message.empty())
        return true;
    r->hasError = true;
    r->errorText = message;
    r->failedStage = stage == ShaderStage::Vertex ? 0 : 1;
    if (stage == ShaderStage::Vertex)
        dbg_csol->Output("Error in vertex shader \"%s\":\n\n %s\n", r->name, message.c_str());
    else
        dbg_csol->Output("Error in fragment shader \"%s\"\n\n %s\n", r->name, message.c_str());
    return false;
}

// Appends to the list, so the order of calls fixes the uniform indices. A name used by both
// programs gets two entries, one per stage.
void AddUniforms(NativeShader* n, const std::vector<ShaderConstant>& constants, bool vertex)
{
    for (const ShaderConstant& c : constants) {
        ShaderUniform u;
        u.name = c.name;
        u.vertexStage = vertex ? 1 : 0;
        u.registerSet = c.set;
        u.registerIndex = c.registerIndex;
        u.registerCount = c.registerCount;
        u.parameterClass = c.parameterClass;
        u.parameterType = c.parameterType;
        u.bytes = c.bytes;
        u.columns = c.columns;
        u.rows = c.rows;
        u.rowsColumns = c.rows * c.columns;
        u.elements = c.elements;
        n->uniforms.push_back(std::move(u));
    }
}

void FreeRecord(ShaderRecord* r)
{
    if (r->native) {
        r->native->Release();
        delete r->native;
    }
    delete r;
}

} // namespace

// Clears the pointers as well, so it also suits a half-built pair and a repeated call finds
// nothing left to release.
void NativeShader::Release()
{
    ReleaseShader(vertex);
    ReleaseShader(pixel);
    uniforms.clear();
}

void Shader_FreeAll()
{
    // Queued drawing must go out and the programs be unbound while the current record still
    // exists; the records are deleted below.
    if (g_current && GR_D3D_Device()) {
        GraphicsFlush();
        Shader_Bind(nullptr);
    }
    g_current = g_pending = nullptr;
    g_dirty = false;
    g_baseStage = 0;
    for (ShaderRecord* r : g_shaders)
        FreeRecord(r);
    g_shaders.clear();
}

void Shader_Load(const GameChunk& chunk)
{
    Shader_FreeAll();
    const GameDataList list = chunk.ChunkList("shader list");
    for (uint32_t i = 0; i < list.count; ++i) {
        const uint32_t at = GameChunk::Entry(list, i);
        // An empty entry takes no id: for entries A, 0, B, the id of B is 1.
        if (at == 0)
            continue;
        auto* r = new ShaderRecord();
        r->index = int32_t(g_shaders.size());
        g_shaders.push_back(r);
        // The fixed part is the name offset, the type, eight text offsets and the attribute count:
        // 4 + 4 + 32 + 4 = 44 bytes. The attribute name offsets follow it.
        chunk.Bytes(at, 44, "shader record");
        r->name = chunk.NamedString(chunk.U32(at), "shader name");
        const uint32_t type = chunk.U32(at + 4);
        // The top bit only tells that an extension follows, so 0x80000001 is type 1 with an
        // extension.
        r->type = int32_t(type & 0x7FFFFFFFu);
        for (int k = 0; k < 8; ++k)
            r->texts[k] = chunk.String(chunk.U32(at + 8 + 4 * uint64_t(k)), "shader text");
        const uint32_t attributes = chunk.U32(at + 40);
        chunk.Bytes(at + 44, uint64_t(attributes) * 4, "shader attribute names");
        r->attributes.reserve(attributes);
        for (uint32_t a = 0; a < attributes; ++a)
            r->attributes.push_back(chunk.String(chunk.U32(at + 44 + 4 * uint64_t(a)), "shader attribute name"));
        // The extension starts after the attribute names, for three attributes at + 56. It holds a
        // version, then offset and length pairs from byte 4 on.
        const uint64_t extension = at + 44 + 4 * uint64_t(attributes);
        const uint32_t version = (type & 0x80000000u) ? chunk.U32(extension, "shader extension") : 0;
        if (version >= 1)
            for (int b = 0; b < 4; ++b) {
                const uint32_t offset = chunk.U32(extension + 4 + 8 * uint64_t(b)), length = chunk.U32(extension + 8 + 8 * uint64_t(b));
                if (offset != 0)
                    r->blocks[b] = chunk.Bytes(offset, length, "shader block");
                r->blockLengths[b] = offset != 0 ? length : 0;
            }
        if (version >= 2)
            for (int b = 4; b < 6; ++b) {
                // These offsets continue the 8-byte spacing (4 + 8 * 4 = 36, 4 + 8 * 5 = 44), but
                // no length is read and blockLengths is not set for them.
                const uint32_t offset = chunk.U32(extension + (b == 4 ? 36 : 44), "shader block");
                if (offset != 0)
                    r->blocks[b] = chunk.Bytes(offset, 1, "shader block");
            }
        // Shader_Compile returns false without setting hasError when a program text is absent, and
        // only that case gets this general message. A failed record stays in the list, so later
        // ids do not shift.
        if (!Shader_Compile(r) && !r->hasError) {
            dbg_csol->Output("Invalid shader (is it marked as incompatible type for this target?) \"%s\":\n", r->name);
            r->hasError = true;
            r->errorText = "Invalid shader";
        }
    }
}

// Builds into a separate NativeShader and attaches it to the record only once both stages and the
// link succeed, so a failure leaves native untouched.
bool Shader_Compile(ShaderRecord* r)
{
    const char* vertexText = r->texts[4];
    const char* pixelText = r->texts[5];
    if (!vertexText || !*vertexText || !pixelText || !*pixelText)
        return false;
    auto* n = new NativeShader();
    ShaderTranslation vertex, pixel;
    // The pixel stage is skipped if the vertex stage fails, as it needs vertex.outputs and would
    // overwrite the stored error.
    bool ok = CompileStage(r, vertexText, ShaderStage::Vertex, nullptr, &vertex, &n->vertex) &&
              CompileStage(r, pixelText, ShaderStage::Pixel, &vertex.outputs, &pixel, &n->pixel);
    // Both pointers are set only if a device made them, so the device call inside needs no check
    // of its own.
    if (ok && n->vertex && n->pixel) {
        Host::Gfx::ShaderLog log;
        if (Host::Gfx::Failed(GR_D3D_Device()->LinkShaders(n->vertex, n->pixel, &log))) {
            r->hasError = true;
            r->errorText = log.text[0] ? log.text : "the programs do not link";
            r->failedStage = 1;
            dbg_csol->Output("Error in fragment shader \"%s\"\n\n %s\n", r->name, r->errorText.c_str());
            ok = false;
        }
    }
    if (!ok) {
        n->Release();
        delete n;
        return false;
    }
    // Vertex constants go first, which is what lets FindConstant prefer them when both stages
    // share a name.
    AddUniforms(n, vertex.constants, true);
    AddUniforms(n, pixel.constants, false);
    // Must precede the lookups below, which return -1 while native is null.
    r->native = n;
    // This is a sampler register, whereas the fields after it are indices into uniforms. Each is
    // -1 if the shader does not declare the name.
    r->baseTextureSampler = Shader_FindSampler(r, "vl_BaseTexture");
    r->matrices = Shader_FindUniform(r, "vl_Matrices");
    r->lightsDirection = Shader_FindUniform(r, "vl_Lights_Direction");
    r->lightsPosRange = Shader_FindUniform(r, "vl_Lights_PosRange");
    r->lightsColour = Shader_FindUniform(r, "vl_Lights_Colour");
    r->ambientColour = Shader_FindUniform(r, "vl_AmbientColour");
    r->lightingEnabled = Shader_FindUniform(r, "vl_LightingEnabled");
    return true;
}

ShaderRecord* Shader_Get(int id) { return id >= 0 && size_t(id) < g_shaders.size() ? g_shaders[size_t(id)] : nullptr; }
bool Shader_Exists(int id) { return Shader_Get(id) != nullptr; }
int Shader_Count() { return int(g_shaders.size()); }

int Shader_FindByName(const char* name)
{
    if (!name)
        return -1;
    // Case-sensitive; of records with equal names the first loaded wins.
    for (const ShaderRecord* r : g_shaders)
        if (std::strcmp(r->name, name) == 0)
            return r->index;
    return -1;
}

// Only records the choice. Choosing B and then the current A again before a flush clears g_dirty,
// so nothing is rebound.
void Shader_SetPending(ShaderRecord* record)
{
    g_pending = record;
    g_dirty = g_pending != g_current;
}

ShaderRecord* Shader_GetPending() { return g_pending; }
ShaderRecord* Shader_GetCurrent() { return g_current; }
// 0 with no shader applied, and -1 if the current one has no vl_BaseTexture.
int Shader_BaseTextureStage() { return g_baseStage; }

// Touches only the device; keeping g_current in step is the caller's job.
void Shader_Bind(ShaderRecord* record)
{
    Host::GraphicsDevice* device = GR_D3D_Device();
    if (!record) {
        if (device) {
            device->SetVertexShader(nullptr);
            device->SetPixelShader(nullptr);
        }
        return;
    }
    // Compile errors are reported here, on use, so a broken shader that is not selected leaves
    // just its console line.
    if (record->hasError) {
        const std::string text = std::string(record->failedStage == 0 ? "FATAL ERROR in Vertex Shader compilation\n\nShaderName: "
                                                                        : "FATAL ERROR in Fragment Shader compilation\n\nShaderName: ") +
                                 record->name + "\n\n\n" + record->errorText + "\n";
        RuntimeError_Report(text.c_str(), true);
        return;
    }
    if (device && record->native) {
        device->SetVertexShader(record->native->vertex);
        device->SetPixelShader(record->native->pixel);
    }
}

void Shader_Apply()
{
    // Batched drawing belongs to the outgoing shader, so it must go out before the programs
    // change.
    GraphicsFlush();
    g_current = g_pending;
    g_dirty = false;
    Shader_Bind(g_current);
    if (!g_current) {
        g_baseStage = 0;
        return;
    }
    // The constants live in device registers that shaders share, so the built-in ones are sent
    // again at each switch. The setters need g_current to be the new shader already.
    Shader_MatricesChanged();
    g_baseStage = g_current->baseTextureSampler;
    const LightState& s = g_LightState;
    float ambient[4];
    // The lowest byte becomes the first component: 0x0080FF gives 1.0, about 0.502, 0 and 0.
    for (int i = 0; i < 4; ++i)
        ambient[i] = float((s.ambient >> (8 * i)) & 0xFF) / 255.0f;
    Shader_SetUniformFloat(g_current->ambientColour, 4, ambient);
    // 32 floats are eight lights of four components; the light tables must hold at least that
    // many.
    Shader_SetUniformFloatArray(g_current->lightsDirection, 32, &s.direction[0][0]);
    float colours[MaxLights][4];
    for (int l = 0; l < MaxLights; ++l)
        for (int c = 0; c < 4; ++c)
            colours[l][c] = s.colour[l][c] * s.enabled[l];
    Shader_SetUniformFloatArray(g_current->lightsColour, 32, &colours[0][0]);
    Shader_SetUniformFloatArray(g_current->lightsPosRange, 32, &s.positionRange[0][0]);
    // The bool setter takes floats and truncates them, hence 1.0f and 0.0f.
    const float lighting = s.lighting ? 1.0f : 0.0f;
    Shader_SetUniformBool(g_current->lightingEnabled, 1, &lighting);
}

void Shader_FlushAndApply()
{
    // Runs even if the shader stays the same, so callers can rely on the flush.
    GraphicsFlush();
    if (g_dirty)
        Shader_Apply();
}

void Shader_SetById(int id)
{
    // -1 selects no shader. Other unknown ids are reported and leave the selection as it was.
    ShaderRecord* r = id == -1 ? nullptr : Shader_Get(id);
    if (id != -1 && !r) {
        RuntimeError_Report("Illegal shader handle", false);
        return;
    }
    Shader_SetPending(r);
    Shader_FlushAndApply();
}

void Shader_Reset()
{
    Shader_SetPending(nullptr);
    Shader_FlushAndApply();
}

void Shader_MatricesChanged()
{
    // Sends five consecutive 4 x 4 matrices, 80 floats, from g_View. After changing them this must
    // be called, or the current shader keeps the old values until the next Shader_Apply.
    if (g_current)
        Shader_SetUniformMatrix(g_current->matrices, 5, g_View.matrices.m[0].m);
}

// "_" + name first, then the name; the vertex program's constant wins a tie.
static int FindConstant(const ShaderRecord* record, const char* name)
{
    if (!record || !record->native || !name)
        return -1;
    const std::vector<ShaderUniform>& u = record->native->uniforms;
    const std::string prefixed = std::string("_") + name;
    // The whole list is searched for the prefixed name first, so a pixel constant "_tint" beats a
    // vertex constant "tint".
    for (const std::string& wanted : {prefixed, std::string(name)})
        for (size_t i = 0; i < u.size(); ++i)
            if (u[i].name == wanted)
                return int(i);
    return -1;
}

int Shader_FindUniform(const ShaderRecord* record, const char* name) { return FindConstant(record, name); }

// Returns the sampler's register, not a uniform index, so the result must not be passed to the
// Shader_SetUniform functions.
int Shader_FindSampler(const ShaderRecord* record, const char* name)
{
    const int i = FindConstant(record, name);
    return i < 0 ? -1 : int(record->native->uniforms[size_t(i)].registerIndex);
}

bool Shader_SetUniformFloat(int uniform, int count, const float* values)
{
    const ShaderUniform* u = CurrentUniform(uniform);
    if (!u)
        return false;
    // One full register is written, with missing components zero: two values 0.5 and 1 upload as
    // (0.5, 1, 0, 0).
    float v[4] = {};
    for (int i = 0; i < std::clamp(count, 0, 4); ++i)
        v[i] = values[i];
    UploadFloats(*u, v, 1);
    return true;
}

bool Shader_SetUniformInt(int uniform, int count, const float* values)
{
    const ShaderUniform* u = CurrentUniform(uniform);
    if (!u)
        return false;
    int32_t v[4] = {};
    TruncatedFour(count, values, v);
    UploadInts(*u, v, 1);
    return true;
}

bool Shader_SetUniformBool(int uniform, int count, const float* values)
{
    const ShaderUniform* u = CurrentUniform(uniform);
    if (!u)
        return false;
    int32_t v[4] = {};
    TruncatedFour(count, values, v);
    // Limited to the uniform's own registers, so a single bool does not overwrite the ones after
    // it. Truncation makes 0.5 false.
    UploadBools(*u, v, std::min(4u, u->registerCount));
    return true;
}

bool Shader_SetUniformFloatArray(int uniform, int count, const float* values)
{
    return ArrayUpload(uniform, count, values, UploadFloats);
}

bool Shader_SetUniformIntArray(int uniform, int count, const int32_t* values)
{
    return ArrayUpload(uniform, count, values, UploadInts);
}

bool Shader_SetUniformMatrix(int uniform, int matrices, const float* values)
{
    const ShaderUniform* u = CurrentUniform(uniform);
    if (!u || matrices <= 0)
        return false;
    // values must hold 16 floats per matrix; matrices beyond what scratch can hold are dropped.
    const int n = std::min<int>(matrices, int(kMaxRegisters / 4));
    float scratch[kMaxRegisters][4];
    std::memcpy(scratch, values, sizeof(float) * 16 * size_t(n));
    // Transposes in the copy, leaving the caller's matrices unchanged. Uniforms of another shape
    // are sent in the order given.
    if (u->rows == 4 && u->columns == 4 && g_current->type == 1)
        for (int m = 0; m < n; ++m)
            for (int r = 0; r < 4; ++r)
                for (int c = r + 1; c < 4; ++c)
                    std::swap(scratch[m * 4 + r][c], scratch[m * 4 + c][r]);
    UploadFloats(*u, &scratch[0][0], uint32_t(n) * 4);
    return true;
}
