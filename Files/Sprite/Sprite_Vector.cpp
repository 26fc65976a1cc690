// The vector data block into the vector model: items, fill styles with their
// gradient textures, bitmaps, the timeline and the mask runs.
#include "Files/Sprite/Sprite_Vector.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "Files/Graphics/Graphics_PNG.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/JPEG_Main.h"
#include "Files/Support/Support_Stream.h"
#include "Platform/MemoryManager.h"

// Reads a block of 32-bit words into a VectorModel in one forward pass: shared JPEG tables, items,
// model-wide values, frames, then mask runs. A BlockReader carries the position and a failure flag
// through the helpers; after a failure it yields zeros, so the loops wind down and
// VectorModel_Read empties the model before it returns false. Bitmap data becomes pixels on the
// way, but textures wait for VectorModel_MakeTextures, which turns pixels and gradient stops into
// texture ids. FreeTextures gives those ids back, and VectorMasks_Unpack expands the stored runs
// into cells.
VectorAntiAlias g_VectorAntiAlias;

namespace {

// Words of the block, little-endian; reading past the end clears ok.
struct BlockReader {
    // Moves together with left, so at + left is the end of the block until a failure sets left to
    // 0.
    const uint8_t* at;
    size_t left;
    bool ok = true;
    std::string what;

    bool Fail(const char* reason)
    {
        // Keeps only the first reason, since later failures are just its effects. With left at 0
        // each later Word returns 0, so callers may read on through a few fields before they look
        // at ok.
        if (ok) what = reason;
        ok = false;
        left = 0;
        return false;
    }
    uint32_t Word()
    {
        if (left < 4) {
            Fail("the block ends inside a word");
            return 0;
        }
        uint32_t w;
        std::memcpy(&w, at, 4);
        at += 4;
        left -= 4;
        return w;
    }
    int32_t Int() { return int32_t(Word()); }
    float Float()
    {
        const uint32_t w = Word();
        float f;
        std::memcpy(&f, &w, 4);
        // NaN and infinities become 0, so no coordinate, matrix or bound carries them into later
        // arithmetic.
        return std::isfinite(f) ? f : 0.0f;
    }
    // A count of elements of `words` words each that the block can still hold.
    uint32_t Count(uint32_t words, const char* what)
    {
        const uint32_t n = Word();
        // The product is taken in 64 bits: with words = 2, a count of 0x40000000 needs 0x200000000
        // bytes, which in 32 bits would wrap to 0 and pass.
        if (ok && uint64_t(n) * words * 4 > left) {
            Fail(what);
            return 0;
        }
        return n;
    }
    // Bytes padded to a multiple of 4.
    const uint8_t* Bytes(uint64_t n)
    {
        // Rounds up to whole words: n = 5 takes 8 bytes, n = 8 takes 8. A run of 0 bytes succeeds
        // even after a failure, so a non-null result alone does not prove that ok still holds.
        const uint64_t padded = (n + 3) & ~uint64_t(3);
        if (padded > left) {
            Fail("a byte run passes the end of the block");
            return nullptr;
        }
        const uint8_t* p = at;
        at += padded;
        left -= size_t(padded);
        return p;
    }
};

uint32_t ColourWord(uint32_t w)
{
    // Bytes c0 c1 c2 c3 (red, green, blue, alpha) as 0xAARRGGBB.
    const uint32_t c0 = w & 0xFF, c1 = w >> 8 & 0xFF, c2 = w >> 16 & 0xFF, c3 = w >> 24;
    // Swaps red and blue: the word 0x80332211 has red 0x11, green 0x22, blue 0x33 and alpha 0x80,
    // and becomes 0x80112233.
    return c3 << 24 | c0 << 16 | c1 << 8 | c2;
}

// The first two rows (x' = m0 x + m1 y + m2, y' = m3 x + m4 y + m5) of a 3 x 3
// matrix in row order as a 4 x 4 for row vectors.
Matrix4 MatrixFromRows(const float m[6])
{
    // Row vectors need the transpose of the stored rows, so m1, the share of y in x', goes to
    // out.m[4], and the translation m2, m5 to out.m[12] and out.m[13].
    Matrix4 out{};
    out.m[0] = m[0];
    out.m[1] = m[3];
    out.m[4] = m[1];
    out.m[5] = m[4];
    out.m[10] = 1;
    out.m[12] = m[2];
    out.m[13] = m[5];
    out.m[15] = 1;
    return out;
}

Matrix4 ReadNineFloats(BlockReader& r)
{
    float m[9];
    // All nine floats are consumed although MatrixFromRows uses six; leaving the third row unread
    // would put the next field three words off.
    for (float& f : m) f = r.Float();
    return MatrixFromRows(m);
}

template <typename T>
void ReadList(BlockReader& r, uint32_t count, uint32_t wordsEach, std::vector<T>* out)
{
    // Checked before the resize, so a huge count is refused without allocating. An element takes a
    // full word in the block even in the uint16_t lists, which keep its low 16 bits.
    if (uint64_t(count) * wordsEach * 4 > r.left) {
        r.Fail("a list passes the end of the block");
        return;
    }
    out->resize(size_t(count) * wordsEach);
    for (T& v : *out) {
        if constexpr (std::is_same_v<T, float>)
            v = r.Float();
        else
            v = T(r.Word());
    }
}

int TextureOfPixels(const uint8_t* pixels, int width, int height)
{
    const int id = GR_Texture_CreateFromPixels(width, height, pixels, size_t(width) * size_t(height) * 4);
    return GR_Texture_Exists(id) ? id : -1;
}

void BuildGradientTexture(VectorFill& g)
{
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    if (g.gradientType == 0) {
        width = 256;
        height = 1;
        for (int i = 0; i < 256; ++i) pixels.push_back(VectorGradient_Colour(g, i));
    } else if (g.gradientType == 1) {
        width = height = 64;
        for (int i = 0; i < 64; ++i)
            for (int j = 0; j < 64; ++j) {
                // Distance from texel (31, 31), scaled so that 31 texels make 255: j = 62 on the
                // middle row gives 255, while the corner (63, 63) gives about 372 and relies on
                // VectorGradient_Colour to clamp it.
                const double d = std::sqrt(double((j - 31) * (j - 31) + (i - 31) * (i - 31))) / 31.0 * 255.0;
                pixels.push_back(VectorGradient_Colour(g, int(d)));
            }
    } else {
        // Other gradient types keep texture at -1, so such a fill is drawn only if it names an
        // entry of the sprite.
        return;
    }
    g.texture = TextureOfPixels(reinterpret_cast<const uint8_t*>(pixels.data()), width, height);
}

// One colour of a colour table or a direct image, as 0xAARRGGBB bytes.
void PutColour(const uint8_t* word, uint8_t* out)
{
    uint32_t w;
    std::memcpy(&w, word, 4);
    const uint32_t c = ColourWord(w);
    std::memcpy(out, &c, 4);
}

// A decoder's memory-manager pixels into the item (taken over and freed).
void TakeDecoded(VectorItem& item, uint8_t* decoded, int width, int height)
{
    if (decoded == nullptr)
        return;
    // The decoded size replaces the one from the block, so width and height match the pixels. A
    // decoder that reports no size leaves the item without pixels, but its buffer is still freed
    // below.
    if (width > 0 && height > 0) {
        item.pixels.assign(decoded, decoded + size_t(width) * size_t(height) * 4);
        item.width = width;
        item.height = height;
    }
    MemoryManager::Free(decoded);
}

// The pixels of a bitmap item below version 8; none when the type is not
// decoded, the decoder fails or the data does not cover the image.
void DecodeBitmap(VectorItem& item, int32_t type, const uint8_t* data, uint32_t dataLength, const uint8_t* alpha,
                  uint32_t alphaLength, const uint8_t* table, uint32_t tableLength, const uint8_t* jpegTables,
                  uint32_t tablesLength)
{
    const int32_t w = item.width, h = item.height;
    int width = 0, height = 0;
    switch (type) {
    case 0:
    case 1:
    case 2: {
        std::vector<uint8_t> stream;
        // Type 0 data relies on the tables shared by the whole block, so they go in front of it to
        // form one stream.
        if (type == 0 && tablesLength > 0)
            stream.assign(jpegTables, jpegTables + tablesLength);
        stream.insert(stream.end(), data, data + dataLength);
        uint8_t* decoded = ReadJPEG(stream.data(), stream.size(), &width, &height);
        if (decoded != nullptr && type == 2 && alphaLength > 0) {
            // The alpha run is a zlib stream: behind its length it inflates to one alpha byte a pixel.
            CSupportStream packed(0);
            packed.WriteInt(int32_t(alphaLength));
            packed.WriteBytes(alpha, alphaLength);
            packed.SetPosition(0);
            std::unique_ptr<CSupportStream, void (*)(CSupportStream*)> inflated(ZDecompressStream(&packed),
                                                                                [](CSupportStream* s) { delete s; });
            if (inflated != nullptr) {
                // The shorter length bounds the copy: missing alpha bytes leave the decoder's own
                // alpha in place, surplus ones are ignored.
                const size_t n = std::min<size_t>(size_t(inflated->GetSize()), size_t(width) * size_t(height));
                for (size_t i = 0; i < n; ++i)
                    decoded[i * 4 + 3] = inflated->GetBuffer()[i];
            }
        }
        TakeDecoded(item, decoded, width, height);
        return;
    }
    case 3: TakeDecoded(item, Image_DecodePNG(data, dataLength, &width, &height, false), width, height); return;
    case 4: TakeDecoded(item, ReadGIF(data, dataLength, &width, &height), width, height); return;
    case 5:
    case 8: {
        // Each row is w table indices, padded to a multiple of 4 bytes.
        const uint64_t row = (uint64_t(std::max(w, 0)) + 3) & ~uint64_t(3);
        if (w <= 0 || h <= 0 || row * uint64_t(h) > dataLength)
            return;
        item.pixels.assign(size_t(w) * size_t(h) * 4, 0);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const size_t entry = data[size_t(y) * size_t(row) + size_t(x)];
                // An index past the colour table leaves its pixel at 0, transparent black; entry 3
                // needs 16 bytes of table.
                if ((entry + 1) * 4 <= tableLength)
                    PutColour(table + entry * 4, &item.pixels[(size_t(y) * size_t(w) + size_t(x)) * 4]);
            }
        return;
    }
    case 6:
    case 7:
    case 9: {
        if (w <= 0 || h <= 0 || uint64_t(w) * uint64_t(h) > dataLength / 4)
            return;
        const size_t n = size_t(w) * size_t(h);
        item.pixels.assign(n * 4, 0);
        for (size_t i = 0; i < n; ++i)
            PutColour(data + i * 4, &item.pixels[i * 4]);
        return;
    }
    default: return; // not decoded: no texture
    }
}

void ReadFill(BlockReader& r, int32_t version, VectorFill& fill)
{
    fill.kind = r.Int();
    switch (fill.kind) {
    case VectorFill_Solid: fill.colour = ColourWord(r.Word()); break;
    case VectorFill_Gradient: {
        fill.gradientType = r.Int();
        // Only blocks from version 8 store this word; reading it from an older one would shift the
        // fields after it.
        if (version >= 8) fill.extra = r.Int();
        fill.matrix = ReadNineFloats(r);
        const uint32_t stops = r.Count(2, "a gradient's stops pass the end of the block");
        for (uint32_t s = 0; s < stops && r.ok; ++s) {
            const uint32_t ratio = r.Word();
            const uint32_t colour = ColourWord(r.Word());
            // The ratio is kept in one byte, so a larger word is capped rather than cut: 300
            // becomes 255, not 44.
            fill.stops.push_back({uint8_t(std::min<uint32_t>(ratio, 255)), colour});
        }
        break;
    }
    case VectorFill_Bitmap:
        fill.fillMode = r.Int();
        fill.bitmapId = r.Int();
        fill.matrix = ReadNineFloats(r);
        break;
    // An unknown kind consumes nothing beyond its kind word and ends as a fill that draws nothing.
    default: fill.kind = VectorFill_None; break;
    }
}

void ReadMesh(BlockReader& r, int32_t version, VectorMesh& mesh)
{
    mesh.first = r.Int();
    mesh.fillStyle = r.Int();
    mesh.lineStyle = r.Int();
    uint32_t counts[9] = {};
    // The counts stand together ahead of the first list. Blocks below version 5 or 6 lack the
    // fringe counts, which then stay 0 and make the matching lists empty.
    for (int k = 0; k < 5; ++k) counts[k] = r.Word();
    if (version >= 5) counts[5] = r.Word(), counts[6] = r.Word();
    if (version >= 6) counts[7] = r.Word(), counts[8] = r.Word();
    ReadList(r, counts[0], 2, &mesh.fillVertices);
    ReadList(r, counts[1], 2, &mesh.pairs);
    ReadList(r, counts[2], 3, &mesh.fillTriangles);
    ReadList(r, counts[3], 2, &mesh.lineVertices);
    ReadList(r, counts[4], 3, &mesh.lineTriangles);
    ReadList(r, counts[5], 2, &mesh.fillFringeEdges);
    ReadList(r, counts[6], 2, &mesh.fillFringeOffsets);
    ReadList(r, counts[7], 2, &mesh.lineFringeEdges);
    ReadList(r, counts[8], 2, &mesh.lineFringeOffsets);
}

} // namespace

uint32_t VectorGradient_Colour(const VectorFill& g, int t)
{
    t = t < 0 ? 0 : t > 255 ? 255 : t;
    if (g.stops.empty()) return 0;
    if (t < g.stops[0].ratio) return g.stops[0].colour;
    // Finds the first stop, from the second on, whose ratio reaches t. The stop before it is at or
    // below t, so r0 <= t <= r1 holds below even if the stops are not in order.
    size_t i = 1;
    while (i < g.stops.size() && g.stops[i].ratio < t) ++i;
    if (i >= g.stops.size()) return g.stops.back().colour;
    const int r0 = g.stops[i - 1].ratio, r1 = g.stops[i].ratio;
    // The weight of the second stop in 256ths, 0 to 256. Between ratios 0 and 200, t = 100 gives
    // 128, and a channel going from 0 to 255 becomes 127. Two equal ratios would divide by 0, so
    // the earlier stop's colour is taken.
    const uint32_t d = r1 == r0 ? 0 : uint32_t((t - r0) * 256 / (r1 - r0));
    const uint32_t a = g.stops[i - 1].colour, b = g.stops[i].colour;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t ca = a >> shift & 0xFF, cb = b >> shift & 0xFF;
        const uint32_t c = (ca * (256 - d)) / 256 + (cb * d) / 256;
        out |= (c & 0xFF) << shift;
    }
    return out;
}

void VectorMasks_Unpack(const std::vector<std::vector<uint8_t>>& runs, int32_t width, int32_t height,
                        std::vector<std::vector<uint8_t>>* masks)
{
    masks->clear();
    if (width <= 0 || height <= 0) return;
    const size_t cells = size_t(width) * size_t(height);
    for (const std::vector<uint8_t>& run : runs) {
        std::vector<uint8_t> mask(cells, 0);
        size_t at = 0;
        for (uint8_t byte : run) {
            // The low 7 bits hold the length less 1 and the high bit the value: 0x83 writes four
            // ones, 0x03 four zeros. Cells that the runs do not reach keep 0.
            const size_t n = size_t(byte & 127) + 1;
            const uint8_t value = byte >= 128 ? 1 : 0;
            for (size_t k = 0; k < n && at < cells; ++k) mask[at++] = value;
            if (at >= cells) break;
        }
        masks->push_back(std::move(mask));
    }
}

void VectorModel_MakeTextures(VectorModel* model)
{
    for (VectorItem& item : model->items) {
        if (!item.pixels.empty()) {
            item.texture = TextureOfPixels(item.pixels.data(), item.width, item.height);
            // Swapping with an empty vector releases the memory, which clear would keep as
            // capacity; empty pixels also make a second call skip this item.
            std::vector<uint8_t>().swap(item.pixels);
        }
        for (VectorSubshape& sub : item.subshapes)
            for (VectorFill& fill : sub.fills)
                if (fill.kind == VectorFill_Gradient && fill.texture < 0)
                    BuildGradientTexture(fill);
    }
}

void VectorModel::FreeTextures()
{
    for (VectorItem& item : items) {
        if (item.texture >= 0) GR_Texture_Free(item.texture);
        // Resetting the id keeps a second call from freeing it again. VectorModel_MakeTextures can
        // rebuild the ramps from their stops afterwards, but not the bitmaps, whose pixels are
        // gone.
        item.texture = -1;
        for (VectorSubshape& sub : item.subshapes)
            for (VectorFill& fill : sub.fills) {
                if (fill.texture >= 0) GR_Texture_Free(fill.texture);
                fill.texture = -1;
            }
    }
}

bool VectorModel_Read(const uint8_t* block, size_t size, VectorModel* model, std::string* error)
{
    *model = VectorModel();
    if (block == nullptr) {
        if (error) *error = "no vector data";
        return false;
    }
    BlockReader r{block, size, true, {}};
    const uint32_t header = r.Word();
    uint32_t tablesLength = header;
    // The top bit tells two header forms apart: 0x80000010 means 16 bytes of tables with a version
    // word before them, 0x00000010 the same tables and no version word, which leaves version at
    // its default of 4.
    if (header & 0x80000000u) {
        tablesLength = header & 0x7FFFFFFFu;
        model->version = r.Int();
    }
    const uint8_t* tables = tablesLength > 0 ? r.Bytes(tablesLength) : nullptr;

    const uint32_t itemCount = r.Count(2, "the item count passes the end of the block");
    for (uint32_t i = 0; i < itemCount && r.ok; ++i) {
        VectorItem item;
        item.kind = r.Int();
        item.id = r.Int();
        if (item.kind == VectorItem_Shape) {
            for (float& f : item.shapeFloats) f = r.Float();
            const uint32_t subshapes = r.Count(3, "a shape's subshapes pass the end of the block");
            for (uint32_t s = 0; s < subshapes && r.ok; ++s) {
                VectorSubshape sub;
                const uint32_t fills = r.Word(), lines = r.Word(), meshes = r.Word();
                // A fill or a line colour takes a word at least, a mesh eight.
                if (uint64_t(fills) + lines + uint64_t(meshes) * 8 > r.left / 4) {
                    r.Fail("a subshape's counts pass the end of the block");
                    break;
                }
                sub.fills.resize(fills);
                for (VectorFill& fill : sub.fills) {
                    ReadFill(r, model->version, fill);
                    // The search covers the items read so far, so a bitmap has to come before the
                    // shape that uses it.
                    if (fill.kind == VectorFill_Bitmap)
                        for (size_t k = 0; k < model->items.size(); ++k)
                            if (model->items[k].id == fill.bitmapId) {
                                fill.bitmapIndex = int32_t(k);
                                break;
                            }
                }
                for (uint32_t l = 0; l < lines && r.ok; ++l) sub.lineColours.push_back(ColourWord(r.Word()));
                sub.meshes.resize(meshes);
                for (VectorMesh& mesh : sub.meshes) ReadMesh(r, model->version, mesh);
                item.subshapes.push_back(std::move(sub));
            }
        } else if (item.kind == VectorItem_Bitmap) {
            const int32_t type = r.Int();
            item.width = r.Int();
            item.height = r.Int();
            if (model->version >= 8) {
                item.entry = r.Int();
            } else {
                // The lengths of the data, alpha and colour table. The three runs lie back to back
                // and are padded once as a whole: 5 + 2 + 4 = 11 bytes take 12.
                const uint32_t a = r.Word(), b = r.Word(), c = r.Word();
                const uint8_t* bytes = r.Bytes(uint64_t(a) + b + c);
                if (bytes != nullptr)
                    DecodeBitmap(item, type, bytes, a, bytes + a, b, bytes + a + b, c, tables, tablesLength);
            }
        } else {
            // An unknown kind still fills its place in the list, because objects refer to items by
            // position.
            item.kind = VectorItem_Empty;
        }
        model->items.push_back(std::move(item));
    }

    model->keptWord = r.Int();
    const uint32_t frameCount = r.Word();
    for (float& f : model->bounds) f = r.Float() * kTwipsToPixels;
    const uint32_t maskCount = r.Word();
    model->maskWidth = r.Int();
    model->maskHeight = r.Int();
    // A frame takes at least five words, its object count and four bounds. The check waits until
    // here because other fields stand between the count and the frames.
    if (r.ok && uint64_t(frameCount) * 5 * 4 > r.left) r.Fail("the frame count passes the end of the block");
    for (uint32_t f = 0; f < frameCount && r.ok; ++f) {
        VectorFrame frame;
        const uint32_t objects = r.Word();
        for (float& b : frame.bounds) b = r.Float() * kTwipsToPixels;
        // An object is 25 words: 4 of placement, 8 of colour, 4 of bounds and 9 of matrix.
        if (!r.ok || uint64_t(objects) * 25 * 4 > r.left) {
            r.Fail("a frame's objects pass the end of the block");
            break;
        }
        frame.objects.resize(objects);
        for (VectorObject& o : frame.objects) {
            o.shows = r.Int();
            o.item = r.Int();
            o.depth = r.Int();
            o.clipDepth = r.Int();
            int32_t w[8];
            for (int32_t& v : w) v = r.Int();
            // Words 4..11: red, green, blue and alpha multipliers, then addends.
            const int32_t multiplier[4] = {w[2], w[1], w[0], w[3]};
            const int32_t addend[4] = {w[6], w[5], w[4], w[7]};
            std::copy(multiplier, multiplier + 4, o.multiplier);
            std::copy(addend, addend + 4, o.addend);
            // The outer addend (the fringes' outer edge) is the addend: its blue is
            // word 10 like the addend's (not word 0, the object's show flag).
            std::copy(addend, addend + 4, o.outerAddend);
            for (float& b : o.bounds) b = r.Float() * kTwipsToPixels;
            float m[9];
            for (float& v : m) v = r.Float();
            o.matrix = MatrixFromRows(m);
        }
        model->frames.push_back(std::move(frame));
    }
    if (r.ok && uint64_t(maskCount) * 4 > r.left) r.Fail("the mask count passes the end of the block");
    for (uint32_t k = 0; k < maskCount && r.ok; ++k) {
        const uint32_t length = r.Word();
        const uint8_t* bytes = r.Bytes(length);
        // A run byte covers at most 128 cells: a mask larger than its runs can cover is refused.
        if (r.ok && (model->maskWidth <= 0 || model->maskHeight <= 0 ||
                     uint64_t(model->maskWidth) * uint64_t(model->maskHeight) > uint64_t(length) * 128))
            r.Fail("a mask is larger than its runs cover");
        // ok is tested besides the pointer, since the size check above can fail after Bytes has
        // succeeded.
        if (bytes != nullptr && r.ok) model->maskRuns.emplace_back(bytes, bytes + length);
    }
    // One check covers the whole block. No textures exist yet, so dropping a half-read model
    // leaves nothing to free.
    if (!r.ok) {
        if (error) *error = r.what;
        *model = VectorModel();
        return false;
    }
    return true;
}
