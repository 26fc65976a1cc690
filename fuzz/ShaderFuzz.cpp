// libFuzzer target of the shader reader: the SHDR chunk's records and the
// translation of their programs. First byte even: the rest is a block whose
// bytes from offset 8 are a SHDR chunk (offsets count from the block's
// start, as from a container's), read by the chunk reader, which translates
// every record's programs; each compiled shader is then made current and
// its uniforms are looked up and set. First byte odd: the rest is a vertex
// and a pixel program (split at the first byte 0x01), translated straight.
// Bad input must end in a refusal with a message, never read out of bounds,
// recurse without bound or take time or memory beyond its size.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Graphics_API/Shader_HLSL.h"
#include "Files/Graphics_API/Shader_Main.h"
#include "Files/Run/GameChunk.h"

namespace {

void ExerciseRecords()
{
    static const float values[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    static const int32_t ints[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    for (int id = 0; id < Shader_Count(); ++id) {
        ShaderRecord* r = Shader_Get(id);
        if (r->hasError || !r->native)
            continue;
        Shader_SetPending(r);
        Shader_Apply();
        for (int u = 0; u < int(r->native->uniforms.size()); ++u) {
            Shader_FindUniform(r, r->native->uniforms[size_t(u)].name.c_str());
            Shader_SetUniformFloat(u, 4, values);
            Shader_SetUniformFloatArray(u, 16, values);
            Shader_SetUniformIntArray(u, 13, ints);
            Shader_SetUniformMatrix(u, 1, values);
        }
    }
    Shader_SetPending(nullptr);
    Shader_Apply();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static DummyConsole quiet;
    dbg_csol = silent_csol = rel_csol = &quiet;
    RuntimeError_SetHandler([](const char*) {});
    if (size < 1)
        return 0;
    if (data[0] % 2 != 0) {
        const char* text = reinterpret_cast<const char*>(data + 1);
        const size_t length = size - 1;
        const char* split = static_cast<const char*>(std::memchr(text, 1, length));
        const size_t vertexLength = split ? size_t(split - text) : length;
        const ShaderTranslation vs = Shader_TranslateHLSL(text, vertexLength, ShaderStage::Vertex, nullptr);
        if (split)
            Shader_TranslateHLSL(split + 1, length - vertexLength - 1, ShaderStage::Pixel, &vs.outputs);
        return 0;
    }
    // The block as a container would hold it, with a terminating zero past it
    // (texts are read only up to their recorded length and checked ends).
    std::vector<uint8_t> block(data + 1, data + size);
    if (block.size() < 12)
        return 0;
    GameChunk chunk;
    chunk.base = block.data();
    chunk.size = uint32_t(block.size());
    chunk.tag = GameChunk_Tag("SHDR");
    chunk.start = 8;
    chunk.length = uint32_t(block.size() - 8);
    try {
        Shader_Load(chunk);
        ExerciseRecords();
    } catch (const GameDataError&) {
    }
    Shader_FreeAll();
    return 0;
}
