#pragma once
// Script-built 3D models: each is a list of drawing commands, the same calls a
// script makes to the 3D primitive layer (primitive begin and end, the eight
// vertex forms, the six shapes). Models are saved and loaded as text (in a
// file or a byte buffer) and drawn at a position with a texture: the commands
// are replayed once per texture argument into a GraphicsRecorder, whose
// geometry is drawn afterwards and recoloured when the draw colour changes.
// Main thread only.
//
// Model text: "100", the command count, then one line per command: the type
// and ten values (file form "%d" and ten " %10.4f"; buffer form "%d" and ten
// " %.4f", each line a text value of the buffer).
#include <cstdint>
#include <string>
#include <vector>

class GraphicsRecorder;

enum ModelCommandType : int32_t {
    MODEL_PRIMITIVE_BEGIN = 0,
    MODEL_PRIMITIVE_END = 1,
    MODEL_VERTEX = 2,
    MODEL_VERTEX_COLOUR = 3,
    MODEL_VERTEX_TEXTURE = 4,
    MODEL_VERTEX_TEXTURE_COLOUR = 5,
    MODEL_VERTEX_NORMAL = 6,
    MODEL_VERTEX_NORMAL_COLOUR = 7,
    MODEL_VERTEX_NORMAL_TEXTURE = 8,
    MODEL_VERTEX_NORMAL_TEXTURE_COLOUR = 9,
    MODEL_BLOCK = 10,
    MODEL_CYLINDER = 11,
    MODEL_CONE = 12,
    MODEL_ELLIPSOID = 13,
    MODEL_WALL = 14,
    MODEL_FLOOR = 15,
};

// One command: its type and ten 32-bit slots holding floats, except the
// integer slots of colours, the closed flag and steps, which hold the
// integer's bits.
struct ModelCommand {
    int32_t type;
    uint32_t slots[10];
    float Float(int i) const;
    int32_t Int(int i) const;
};

class CD3DModel {
public:
    CD3DModel() = default;
    ~CD3DModel();
    CD3DModel(const CD3DModel&) = delete;
    CD3DModel& operator=(const CD3DModel&) = delete;

    // Appends a command; each value is stored as a float, or as an integer's
    // bits in the type's integer slots. The geometry recorded so far goes, so
    // the next draw shows the new command too.
    void AddCommand(int32_t type, const double (&values)[10]);
    // Commands and cached geometry gone.
    void Clear();
    // Writes the file form through the save-area rules; false when it cannot be opened.
    bool WriteFile(const std::string& path) const;
    // Writes the buffer form into the buffer and seeks it to its start.
    bool WriteBuffer(int buffer) const;
    // Clears, then reads the text; false (model empty) for text without the first line "100".
    bool LoadText(const uint8_t* bytes, size_t length);
    bool LoadFile(const std::string& path);
    bool LoadBuffer(int buffer);
    // Replays for a texture argument (-1 none, a texture id or a texture-page
    // entry handle) once and draws the recorded geometry at (x, y, z); again
    // when the texture the argument names is no longer the one recorded with.
    void Draw(float x, float y, float z, int64_t texture);

    int Count() const { return int(commands_.size()); }
    const ModelCommand& Command(int i) const { return commands_[size_t(i)]; }
    int RecorderCount() const { return recorderCount_; }

private:
    GraphicsRecorder* Record(int64_t texture);
    void FreeRecorders();
    void Unlink(GraphicsRecorder* recorder);
    void Replay(int64_t texture, bool* tookDrawColour) const;

    std::vector<ModelCommand> commands_;
    GraphicsRecorder* head_ = nullptr;
    GraphicsRecorder* tail_ = nullptr;
    int recorderCount_ = 0;
};

// The model table: ids are slots; a destroyed model empties its slot, which
// the next creation takes again. Every call ignores an id that names no model
// (the boolean ones answer false).
int D3DModel_Create();
void D3DModel_Destroy(int id);
void D3DModel_Clear(int id);
bool D3DModel_Save(int id, const std::string& path);
bool D3DModel_SaveBuffer(int id, int buffer);
bool D3DModel_Load(int id, const std::string& path);
bool D3DModel_LoadBuffer(int id, int buffer);
void D3DModel_Draw(int id, float x, float y, float z, int64_t texture);
// Appends one command of the type to the model.
void D3DModel_AddCommand(int id, int32_t type, const double (&values)[10]);
// The model of an id, or null.
CD3DModel* D3DModel_Get(int id);
// Destroys every model: runner end.
void D3DModel_FreeAll();
