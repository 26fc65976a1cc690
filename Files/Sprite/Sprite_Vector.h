#pragma once
// The model of a vector sprite (sprite kind 1): items (shapes already cut into
// triangles by the maker's tools, and bitmaps), a timeline of frames whose
// objects place items with matrices and colour transforms, and optional
// run-length collision masks. Read from a vector data block: the tail of a
// vector SPRT record or a whole ".obs" file. Drawing is Sprite_VectorDraw.
//
// The block is outside data: every count is bounded by the bytes left, every
// index checked where it is used; a block that ends early or names more than
// it holds is refused whole (no half-read model). Reading makes no textures:
// VectorModel_MakeTextures does, once a device exists.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Files/Graphics_API/Graphics_Matrix.h"

// Vector units are twentieths of a pixel.
constexpr float kTwipsToPixels = 0.05f;

enum VectorFillKind : int32_t { VectorFill_None = 0, VectorFill_Solid = 1, VectorFill_Gradient = 2, VectorFill_Bitmap = 3 };

struct VectorGradientStop {
    uint8_t ratio;
    uint32_t colour; // 0xAARRGGBB
};

struct VectorFill {
    int32_t kind = VectorFill_None;
    uint32_t colour = 0;         // solid
    int32_t gradientType = 0;    // 0 linear, 1 radial
    int32_t extra = -1;          // gradient: an entry index from version 8, else -1
    std::vector<VectorGradientStop> stops;
    int texture = -1;            // gradient: its ramp texture (VectorModel_MakeTextures)
    int32_t fillMode = 0;        // bitmap: 0 and 2 repeat, others clamp
    int32_t bitmapId = 0;
    int32_t bitmapIndex = -1;    // the first earlier item with that id, -1 for none
    Matrix4 matrix{};            // shape coordinates to the gradient square or bitmap pixels
};

struct VectorMesh {
    int32_t first = 0;
    int32_t fillStyle = -1, lineStyle = -1;
    std::vector<float> fillVertices;  // x, y pairs
    std::vector<uint16_t> pairs;      // kept, not drawn
    std::vector<uint16_t> fillTriangles;
    std::vector<float> lineVertices;
    std::vector<uint16_t> lineTriangles;
    std::vector<uint16_t> fillFringeEdges; // pairs of fill vertex indices
    std::vector<float> fillFringeOffsets;  // one x, y per fill vertex
    std::vector<uint16_t> lineFringeEdges;
    std::vector<float> lineFringeOffsets;
};

struct VectorSubshape {
    std::vector<VectorMesh> meshes;
    std::vector<VectorFill> fills;
    std::vector<uint32_t> lineColours; // 0xAARRGGBB
};

enum VectorItemKind : int32_t { VectorItem_Empty = 0, VectorItem_Shape = 1, VectorItem_Bitmap = 2 };

struct VectorItem {
    int32_t kind = VectorItem_Empty;
    int32_t id = 0;
    float shapeFloats[4] = {};
    std::vector<VectorSubshape> subshapes;
    int texture = -1;  // bitmap: decoded below version 8
    int32_t entry = -1; // bitmap: an entry of the sprite from version 8
    int32_t width = 0, height = 0;
    std::vector<uint8_t> pixels; // decoded, 0xAARRGGBB, until its texture is made
};

struct VectorObject {
    int32_t shows = 0;   // word 0: 0 shows nothing
    int32_t item = 0;    // index into the items
    int32_t depth = 0;
    int32_t clipDepth = 0;
    // Multiplier, addend and outer addend, each blue, green, red, alpha.
    int32_t multiplier[4] = {256, 256, 256, 256};
    int32_t addend[4] = {};
    int32_t outerAddend[4] = {};
    float bounds[4] = {};
    Matrix4 matrix{};
};

struct VectorFrame {
    float bounds[4] = {}; // left, right, top, bottom in pixels
    std::vector<VectorObject> objects;
};

struct VectorModel {
    int32_t version = 4;
    std::vector<VectorItem> items;
    int32_t keptWord = 0;
    float bounds[4] = {}; // left, right, top, bottom in pixels
    std::vector<VectorFrame> frames;
    int32_t maskWidth = 0, maskHeight = 0;
    std::vector<std::vector<uint8_t>> maskRuns;

    // Frees the textures the model made (gradient ramps and decoded bitmaps).
    void FreeTextures();
};

// Reads a vector data block; false with the reason when it is malformed.
// Bitmaps below version 8 are decoded into their pixels (a failed decode, or
// pixel data that does not cover the image, leaves the item without pixels).
bool VectorModel_Read(const uint8_t* block, size_t size, VectorModel* model, std::string* error);

// Gives every gradient its ramp texture (256 x 1 linear, 64 x 64 radial) and
// every decoded bitmap its texture; the pixels are dropped.
void VectorModel_MakeTextures(VectorModel* model);

// The gradient's colour at t (clamped to 0..255) between its stops.
uint32_t VectorGradient_Colour(const VectorFill& gradient, int t);

// Unpacks run-length masks of width x height cells; runs past a mask's end are not written.
void VectorMasks_Unpack(const std::vector<std::vector<uint8_t>>& runs, int32_t width, int32_t height,
                        std::vector<std::vector<uint8_t>>* masks);

// The fringes' switch and width in screen pixels (draw_enable_swf_aa, draw_set_swf_aa_level).
struct VectorAntiAlias {
    bool enabled = false;
    float level = 1.0f;
};
extern VectorAntiAlias g_VectorAntiAlias;
