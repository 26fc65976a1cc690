/*
 * Keeps 3D models as lists of drawing commands, each a type with ten 4-byte slots, addressed by
 * integer ids. Commands are appended one at a time or parsed from a text form that can also be
 * written to a file or buffer. Drawing replays the list once into a GraphicsRecorder and keeps the
 * result per texture value, so later draws only place it. Changing the list discards the model's
 * recordings; a changed texture discards just its own, and a changed draw colour recolours it.
 * Models live in one shared table, which owns them, and each model owns its recorders.
 */
#include "Files/Graphics/Graphics_3D_Model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Value.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureDraw.h"
#include "Files/Graphics_API/GraphicsRecorder.h"
#include "Files/Graphics_API/Graphics_3D.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/IO/LoadSave.h"

namespace {

// The slots of a command type that hold integers (a bit per slot).
uint32_t IntegerSlots(int32_t type)
{
    // These bits must agree with the slots Replay reads through Int. A cylinder sets bits 8 and 9,
    // and Replay takes c.Int(8) and c.Int(9); a mismatch would make it read float bits as an
    // integer.
    switch (type) {
    case MODEL_VERTEX_COLOUR: return 1u << 3;
    case MODEL_VERTEX_TEXTURE_COLOUR: return 1u << 5;
    case MODEL_VERTEX_NORMAL_COLOUR: return 1u << 6;
    case MODEL_VERTEX_NORMAL_TEXTURE_COLOUR: return 1u << 8;
    case MODEL_CYLINDER:
    case MODEL_CONE: return 1u << 8 | 1u << 9;
    case MODEL_ELLIPSOID: return 1u << 8;
    default: return 0;
    }
}

ModelCommand MakeCommand(int32_t type, const double (&values)[10])
{
    // Colours and counts are kept as integers because a float holds only 24 significant bits:
    // 16777217 would come back as 16777216.
    ModelCommand c{type, {}};
    const uint32_t integers = IntegerSlots(type);
    for (int i = 0; i < 10; ++i) {
        if (integers & (1u << i)) {
            const int32_t n = Real_ToInt32Trunc(values[i]);
            std::memcpy(&c.slots[i], &n, 4);
        } else {
            const float f = float(values[i]);
            std::memcpy(&c.slots[i], &f, 4);
        }
    }
    return c;
}

// A slot's value as it is written out: an integer slot as the integer.
double SlotValue(const ModelCommand& c, int i)
{
    // A double holds each int32 exactly, so colour 16711680 is written as 16711680.0000 and loads
    // back as the same integer.
    return (IntegerSlots(c.type) & (1u << i)) ? double(c.Int(i)) : double(c.Float(i));
}

// The next line from *at: line feeds, carriage returns and zero bytes before
// it are skipped, and it ends before the next one of them or the end. False
// when nothing is left.
bool ReadLine(const uint8_t* bytes, size_t length, size_t* at, std::string* line)
{
    // Skipping runs of separators makes "\r\n" one line break and lets blank lines vanish. Zero
    // bytes count too, so strings stored with their terminators still split into lines.
    size_t i = *at;
    while (i < length && (bytes[i] == '\n' || bytes[i] == '\r' || bytes[i] == 0))
        ++i;
    const size_t start = i;
    while (i < length && bytes[i] != '\n' && bytes[i] != '\r' && bytes[i] != 0)
        ++i;
    *at = i;
    line->assign(reinterpret_cast<const char*>(bytes + start), i - start);
    return i > start;
}

int NearestInt(float f)
{
    // With the default rounding mode, halves go to the even neighbour: 2.5 gives 2 and 3.5 gives
    // 4. Infinities and NaN give 0.
    return std::isfinite(f) ? Real_ToInt32Trunc(std::nearbyint(double(f))) : 0;
}

// The index is the model's id. A destroyed model leaves a null entry, so the other ids keep their
// meaning.
std::vector<CD3DModel*> g_models;

} // namespace

float ModelCommand::Float(int i) const
{
    // Copies the raw bits without converting, so the caller must know the slot's kind: 1.0f read
    // through Int would give 1065353216.
    float f;
    std::memcpy(&f, &slots[i], 4);
    return f;
}

int32_t ModelCommand::Int(int i) const
{
    int32_t n;
    std::memcpy(&n, &slots[i], 4);
    return n;
}

CD3DModel::~CD3DModel() { Clear(); }

void CD3DModel::AddCommand(int32_t type, const double (&values)[10])
{
    commands_.push_back(MakeCommand(type, values));
    // Existing recordings lack the new command, so the next Draw must replay the whole list.
    FreeRecorders();
}

void CD3DModel::Clear()
{
    commands_.clear();
    commands_.shrink_to_fit();
    FreeRecorders();
}

void CD3DModel::FreeRecorders()
{
    // Unlink moves head_ to the next recorder, which ends the loop, and it must run before the
    // delete because it reads the recorder's links.
    while (GraphicsRecorder* r = head_) {
        Unlink(r);
        r->Free();
        delete r;
    }
}

// Takes r out of the list without freeing it. r must belong to this model: a recorder without a
// neighbour on one side is taken to be that end, and head_ or tail_ is overwritten.
void CD3DModel::Unlink(GraphicsRecorder* r)
{
    (r->prev ? r->prev->next : head_) = r->next;
    (r->next ? r->next->prev : tail_) = r->prev;
    r->prev = r->next = nullptr;
    --recorderCount_;
}

bool CD3DModel::WriteFile(const std::string& path) const
{
    std::string error;
    std::FILE* f = LoadSave_OpenForWrite(path, &error);
    if (!f)
        return false;
    // The first line is the mark LoadText insists on, the second the number of command lines.
    // Values keep four decimals, so 0.33333 loads back as 0.3333.
    std::fprintf(f, "100\n%d\n", Count());
    for (const ModelCommand& c : commands_) {
        std::fprintf(f, "%d", c.type);
        for (int i = 0; i < 10; ++i)
            std::fprintf(f, " %10.4f", SlotValue(c, i));
        std::fputc('\n', f);
    }
    // Buffered output may fail only when flushed, so the result of closing decides success.
    return std::fclose(f) == 0;
}

bool CD3DModel::WriteBuffer(int id) const
{
    IBuffer* buffer = Buffer_Get(id);
    if (!buffer)
        return false;
    char line[2048];
    buffer->WriteString("100\n");
    std::snprintf(line, sizeof line, "%d\n", Count());
    buffer->WriteString(line);
    for (const ModelCommand& c : commands_) {
        int n = std::snprintf(line, sizeof line, "%d", c.type);
        // snprintf returns the length it wanted, even when cut short, so n is checked before each
        // subtraction; otherwise the remaining size could wrap to a huge number.
        for (int i = 0; i < 10 && n > 0 && size_t(n) < sizeof line; ++i)
            n += std::snprintf(line + n, sizeof line - size_t(n), " %.4f", SlotValue(c, i));
        if (n > 0 && size_t(n) < sizeof line - 1) {
            line[n] = '\n';
            line[n + 1] = 0;
        }
        buffer->WriteString(line);
    }
    buffer->Seek(0, 0);
    return true;
}

bool CD3DModel::LoadText(const uint8_t* bytes, size_t length)
{
    // The old commands go before anything is checked, so a failed load leaves the model empty.
    Clear();
    size_t at = 0;
    std::string line;
    // The mark must match exactly; "100" followed by a space is refused. A missing count or one
    // below 1 still succeeds, with an empty model.
    if (!ReadLine(bytes, length, &at, &line) || line != "100")
        return false;
    if (!ReadLine(bytes, length, &at, &line))
        return true;
    const long count = std::strtol(line.c_str(), nullptr, 10);
    if (count < 1)
        return true;
    // Every command takes a line of at least two bytes, so the text bounds what is kept.
    commands_.reserve(size_t(std::min<unsigned long>(static_cast<unsigned long>(count), (length - at) / 2 + 1)));
    // Stops at the count or the end of the text, whichever comes first, so a short file keeps the
    // commands it has.
    for (long i = 0; i < count && ReadLine(bytes, length, &at, &line); ++i) {
        // Values a line leaves out are 0.
        double values[10] = {};
        char* end = nullptr;
        const char* p = line.c_str();
        const long type = std::strtol(p, &end, 10);
        // strtod leaves end at p when no number is left, which ends the loop. The line "2 1.5 3"
        // gives type 2, values 1.5 and 3, and eight zeros.
        for (int k = 0; k < 10 && end != p; ++k) {
            p = end;
            values[k] = std::strtod(p, &end);
            if (end == p)
                values[k] = 0.0;
        }
        commands_.push_back(MakeCommand(Real_ToInt32Trunc(double(type)), values));
    }
    return true;
}

bool CD3DModel::LoadFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (!LoadSave_ReadFile(path, &bytes) || bytes.empty()) {
        Clear();
        return false;
    }
    return LoadText(bytes.data(), bytes.size());
}

bool CD3DModel::LoadBuffer(int id)
{
    const IBuffer* buffer = Buffer_Get(id);
    if (!buffer) {
        Clear();
        return false;
    }
    // A negative size becomes 0 here, since the cast to size_t would turn it into an enormous
    // length.
    return LoadText(buffer->Data(), size_t(std::max(buffer->UsedSize(), 0)));
}

void CD3DModel::Replay(int64_t texture, bool* tookDrawColour) const
{
    // tookDrawColour is only ever switched on, so the caller starts it at false. It ends true if
    // some command relies on the current draw colour instead of carrying its own.
    for (const ModelCommand& c : commands_) {
        auto f = [&c](int i) { return c.Float(i); };
        bool drawColour = true;
        switch (c.type) {
        case MODEL_PRIMITIVE_BEGIN: GR_3D_PrimitiveBegin(NearestInt(f(0)), texture); drawColour = false; break;
        case MODEL_PRIMITIVE_END: GR_3D_PrimitiveEnd(); drawColour = false; break;
        case MODEL_VERTEX: GR_3D_Vertex(f(0), f(1), f(2)); break;
        case MODEL_VERTEX_COLOUR: GR_3D_VertexColour(f(0), f(1), f(2), uint32_t(c.Int(3)), f(4)); drawColour = false; break;
        case MODEL_VERTEX_TEXTURE: GR_3D_VertexTexture(f(0), f(1), f(2), f(3), f(4)); break;
        case MODEL_VERTEX_TEXTURE_COLOUR:
            GR_3D_VertexTextureColour(f(0), f(1), f(2), f(3), f(4), uint32_t(c.Int(5)), f(6));
            drawColour = false;
            break;
        case MODEL_VERTEX_NORMAL: GR_3D_VertexNormal(f(0), f(1), f(2), f(3), f(4), f(5)); break;
        case MODEL_VERTEX_NORMAL_COLOUR:
            GR_3D_VertexNormalColour(f(0), f(1), f(2), f(3), f(4), f(5), uint32_t(c.Int(6)), f(7));
            drawColour = false;
            break;
        case MODEL_VERTEX_NORMAL_TEXTURE: GR_3D_VertexNormalTexture(f(0), f(1), f(2), f(3), f(4), f(5), f(6), f(7)); break;
        case MODEL_VERTEX_NORMAL_TEXTURE_COLOUR:
            GR_3D_VertexNormalTextureColour(f(0), f(1), f(2), f(3), f(4), f(5), f(6), f(7), uint32_t(c.Int(8)), f(9));
            drawColour = false;
            break;
        case MODEL_BLOCK: GR_3D_DrawBlock(f(0), f(1), f(2), f(3), f(4), f(5), texture, f(6), f(7)); break;
        case MODEL_CYLINDER:
            // Only the low byte of slot 8 decides the flag: 257 counts as true, 256 as false.
            GR_3D_DrawCylinder(f(0), f(1), f(2), f(3), f(4), f(5), texture, f(6), f(7), (c.Int(8) & 0xFF) != 0, c.Int(9));
            break;
        case MODEL_CONE:
            GR_3D_DrawCone(f(0), f(1), f(2), f(3), f(4), f(5), texture, f(6), f(7), (c.Int(8) & 0xFF) != 0, c.Int(9));
            break;
        case MODEL_ELLIPSOID: GR_3D_DrawEllipsoid(f(0), f(1), f(2), f(3), f(4), f(5), texture, f(6), f(7), c.Int(8)); break;
        case MODEL_WALL: GR_3D_DrawWall(f(0), f(1), f(2), f(3), f(4), f(5), texture, f(6), f(7)); break;
        case MODEL_FLOOR: GR_3D_DrawFloor(f(0), f(1), f(2), f(3), f(4), f(5), texture, f(6), f(7)); break;
        default: drawColour = false; break;
        }
        *tookDrawColour = *tookDrawColour || drawColour;
    }
}

// The native texture a texture argument draws with: none for -1 or a value
// that names nothing.
static NativeTexture* NativeOf(int64_t texture)
{
    if (texture == -1)
        return nullptr;
    // The range is checked before narrowing to int, as 4294967296 would otherwise turn into id 0.
    if (TextureHandle_IsTextureId(texture))
        return texture >= 0 && texture <= INT32_MAX ? GR_Texture_GetNative(int(texture)) : nullptr;
    const auto* entry = reinterpret_cast<const TexturePageEntry*>(TextureHandle_ToEntry(texture));
    return entry ? GR_Texture_GetNative(entry->textureId) : nullptr;
}

GraphicsRecorder* CD3DModel::Record(int64_t texture)
{
    auto* r = new GraphicsRecorder();
    // The lowest bit is dropped here and in Draw alike, so colours 0xFFFFFF and 0xFFFFFE count as
    // equal and cause no recolouring.
    r->recordedColour = g_DrawState.colour & ~1u;
    r->textureKey = texture;
    r->texture = NativeOf(texture);
    r->textureSerial = r->texture ? r->texture->serial : 0;
    r->prev = tail_;
    (tail_ ? tail_->next : head_) = r;
    tail_ = r;
    ++recorderCount_;
    // While r is set, the GR_3D calls made by Replay go into it. The previous recorder is put back
    // afterwards, so later calls do not land in this recording.
    GraphicsRecorder* outer = GR_3D_GetRecorder();
    GR_3D_SetRecorder(r);
    bool tookDrawColour = false;
    Replay(texture, &tookDrawColour);
    GR_3D_SetRecorder(outer);
    // Marks the recording as independent of the draw colour, which makes Draw skip Recolour for
    // it.
    if (!tookDrawColour)
        r->recordedColour = GraphicsRecorder_NoDrawColour;
    return r;
}

void CD3DModel::Draw(float x, float y, float z, int64_t texture)
{
    GraphicsRecorder* r = head_;
    while (r && r->textureKey != texture)
        r = r->next;
    // The texture value is looked up at each draw: a texture id whose texture
    // was freed or made again, or a page entry that no longer resolves or whose
    // page changed (its background deleted or assigned), records anew.
    const NativeTexture* now = r && texture != -1 ? NativeOf(texture) : nullptr;
    // The serial catches a texture made again at the same address, which the pointer comparison
    // alone would miss. A missing texture counts as serial 0, matching what Record stored.
    if (r && texture != -1 && (now != r->texture || (now ? now->serial : 0) != r->textureSerial)) {
        Unlink(r);
        r->Free();
        delete r;
        r = nullptr;
    }
    if (r) {
        const uint32_t colour = g_DrawState.colour & ~1u;
        if (r->recordedColour != GraphicsRecorder_NoDrawColour && r->recordedColour != colour)
            r->Recolour(colour);
    } else {
        r = Record(texture);
    }
    // The position is applied only here, so moving a model needs no new recording.
    r->Draw(x, y, z);
}

int D3DModel_Create()
{
    // The lowest free id is reused: after destroying 1 out of 0, 1 and 2, the next model gets 1,
    // and an old copy of that id then names the new model.
    for (size_t i = 0; i < g_models.size(); ++i)
        if (!g_models[i]) {
            g_models[i] = new CD3DModel();
            return int(i);
        }
    g_models.push_back(new CD3DModel());
    return int(g_models.size() - 1);
}

// Negative, too large and destroyed ids all give null, which the callers below turn into doing
// nothing or returning false.
CD3DModel* D3DModel_Get(int id) { return id >= 0 && size_t(id) < g_models.size() ? g_models[size_t(id)] : nullptr; }

void D3DModel_Destroy(int id)
{
    if (CD3DModel* m = D3DModel_Get(id)) {
        delete m;
        // Without this the slot would keep a dangling pointer, and Create would never reuse it.
        g_models[size_t(id)] = nullptr;
    }
}

void D3DModel_Clear(int id)
{
    if (CD3DModel* m = D3DModel_Get(id))
        m->Clear();
}

bool D3DModel_Save(int id, const std::string& path)
{
    CD3DModel* m = D3DModel_Get(id);
    return m && m->WriteFile(path);
}

bool D3DModel_SaveBuffer(int id, int buffer)
{
    CD3DModel* m = D3DModel_Get(id);
    return m && m->WriteBuffer(buffer);
}

bool D3DModel_Load(int id, const std::string& path)
{
    CD3DModel* m = D3DModel_Get(id);
    return m && m->LoadFile(path);
}

bool D3DModel_LoadBuffer(int id, int buffer)
{
    CD3DModel* m = D3DModel_Get(id);
    return m && m->LoadBuffer(buffer);
}

void D3DModel_Draw(int id, float x, float y, float z, int64_t texture)
{
    if (CD3DModel* m = D3DModel_Get(id))
        m->Draw(x, y, z, texture);
}

void D3DModel_AddCommand(int id, int32_t type, const double (&values)[10])
{
    if (CD3DModel* m = D3DModel_Get(id))
        m->AddCommand(type, values);
}

void D3DModel_FreeAll()
{
    for (CD3DModel*& m : g_models) {
        delete m;
        m = nullptr;
    }
    // Emptying the table makes ids start from 0 again.
    g_models.clear();
}
