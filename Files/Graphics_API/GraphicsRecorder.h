#pragma once
// The graphics recorder: captures the primitives the 3D primitive layer emits
// while it is the active recorder, as three flat lists (triangles, lines,
// points) of Vertex3D, and draws them again at a translation from static
// device vertex buffers made on first use. A 3D model keeps one recorder per
// texture argument as its cached geometry; recolouring replaces the draw
// colour baked into the vertices without recording again. Main thread only.
//
// The 3D primitive layer with its 1000-vertex builder, the cutting of long primitives and the six
// shapes (Graphics_3D.h; vertices that take the draw colour have bit 0 cleared, those with a
// colour of their own red's lowest bit set), the graphics recorder (GraphicsRecorder.h: primitives
// as triangle, line and point lists, recoloured in place, drawn at a translation from managed-pool
// buffers), the lights (Graphics_Light.h: LightState for shaders and the device's fixed-function
// lights).
#include <cstdint>

#include "Files/Graphics_API/Graphics_Batch.h"

namespace Host {
class GraphicsVertexBuffer;
}
struct NativeTexture;

// The most vertices one list holds: geometry past it is dropped (with one
// console line), so a model made of many large shapes cannot take the memory.
constexpr int GraphicsRecorder_MaxVertices = 1 << 22;

struct RecorderList {
    Vertex3D* vertices = nullptr;
    Host::GraphicsVertexBuffer* buffer = nullptr;
    int count = 0;
    int capacity = 0;
};

enum RecorderListKind { RECORDER_TRIANGLES = 0, RECORDER_LINES = 1, RECORDER_POINTS = 2 };

// Recorded colour of geometry that never takes the draw colour.
constexpr uint32_t GraphicsRecorder_NoDrawColour = 1;

class GraphicsRecorder {
public:
    GraphicsRecorder* next = nullptr;
    GraphicsRecorder* prev = nullptr;
    uint32_t recordedColour = 0xFFFFFFFEu; // -2: nothing recorded
    int64_t textureKey = -1;
    NativeTexture* texture = nullptr;
    uint64_t textureSerial = 0; // the texture's serial when recorded (0: none)
    RecorderList lists[3];

    // Appends one primitive of the 3D layer's types as lists: strips and fans
    // become triangles, line strips lines, anything else points.
    void AddPrimitive(int type, int count, const Vertex3D* vertices);
    // n > 0: room for n more vertices (count grows by n); n == -1: the array
    // shrinks to the count. False when the list would pass its limit.
    static bool GrowArray(RecorderList* list, int n);
    // Puts colour (bit 0 cleared) in place of the recorded colour and lets the
    // device buffers go; nothing when the recorded colour has bit 0 set.
    void Recolour(uint32_t colour);
    // Draws the lists at (x, y, z) (the translation applied before the world matrix).
    void Draw(float x, float y, float z);
    void ReleaseBuffers();
    // ReleaseBuffers, then the arrays.
    void Free();

private:
    Vertex3D* Room(RecorderListKind kind, int n);
};

// A static device vertex buffer holding the vertices; null without a device.
Host::GraphicsVertexBuffer* GraphicsRecorder_CreateBuffer(const Vertex3D* vertices, int count);
