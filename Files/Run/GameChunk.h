#pragma once
// Checked access to one chunk of a data container.
//
// A container is "FORM", a length word, then chunks {tag, length, data}. Every
// offset stored inside chunk data (strings, records, list entries) counts from
// the start of the container. Every read below checks its bytes against the
// container (or, for the chunk-relative forms, against the chunk) before it
// touches them; a failed check throws GameDataError with a message that names
// the chunk, and the pass that read the chunk refuses the container.
//
// Header-only so that the container tools can use the same checks without
// linking the engine.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

class GameDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where the header chunk keeps the room order, by format version.
constexpr uint32_t GameHeader_RoomOrderPosition(int version)
{
    return version < 8 ? 36 : version <= 9 ? 100 : version == 10 ? 104 : version == 11 ? 112 : version == 12 ? 120
         : version == 13 ? 124 : 128;
}

// The 32-bit word that four tag characters form in file order.
constexpr uint32_t GameChunk_Tag(const char (&text)[5])
{
    return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 |
           uint32_t(uint8_t(text[3])) << 24;
}

// The tag as four characters (unprintable bytes shown as '?').
inline std::string GameChunk_TagName(uint32_t tag)
{
    std::string name(4, ' ');
    for (int i = 0; i < 4; ++i) {
        unsigned char c = uint8_t(tag >> (8 * i));
        name[i] = (c >= 32 && c < 127) ? char(c) : '?';
    }
    return name;
}

[[noreturn]] inline void GameData_Fail(const std::string& chunkName, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
[[noreturn]] inline void GameData_Fail(const std::string& chunkName, const char* format, ...)
{
    char detail[256];
    va_list args;
    va_start(args, format);
    vsnprintf(detail, sizeof detail, format, args);
    va_end(args);
    throw GameDataError("bad game file: " + chunkName + " chunk: " + detail);
}

// The bytes of a container that loading rewrites: the CODE chunk's data, where
// opcodes are converted and variable and function references patched in
// place. Readers keep pointers to strings in the container, so no string may
// lie there (the passes' cross-chunk check sets it for the container read).
struct GameChunkRewritten {
    const uint8_t* base = nullptr; // the container it belongs to
    uint32_t start = 0, end = 0;
};
inline GameChunkRewritten g_GameChunkRewritten;

// The list of a "list" chunk or record: count, then count offsets.
struct GameDataList {
    uint8_t* offsets = nullptr; // the count words, little-endian, unaligned
    uint32_t count = 0;
};

struct GameChunk {
    uint8_t* base = nullptr; // container start ("FORM")
    uint32_t size = 0;       // container size
    uint32_t tag = 0;
    uint32_t start = 0;  // container offset of the chunk data
    uint32_t length = 0; // bytes of chunk data

    std::string Name() const { return GameChunk_TagName(tag); }
    uint8_t* Data() const { return base + start; }
    uint32_t End() const { return start + length; }

    [[noreturn]] void Fail(const char* what, uint64_t at) const
    {
        GameData_Fail(Name(), "%s at offset %llu lies outside the file", what, (unsigned long long)at);
    }

    // Checked pointer to count bytes at container offset at.
    uint8_t* Bytes(uint64_t at, uint64_t count, const char* what = "data") const
    {
        if (at > size || count > size - at) Fail(what, at);
        return base + at;
    }
    uint32_t U32(uint64_t at, const char* what = "word") const
    {
        uint32_t v;
        std::memcpy(&v, Bytes(at, 4, what), 4);
        return v;
    }
    int32_t S32(uint64_t at, const char* what = "word") const { return int32_t(U32(at, what)); }
    uint16_t U16(uint64_t at, const char* what = "half word") const
    {
        uint16_t v;
        std::memcpy(&v, Bytes(at, 2, what), 2);
        return v;
    }
    float F32(uint64_t at, const char* what = "float") const
    {
        float v;
        std::memcpy(&v, Bytes(at, 4, what), 4);
        return v;
    }
    uint64_t U64(uint64_t at, const char* what = "double word") const
    {
        uint64_t v;
        std::memcpy(&v, Bytes(at, 8, what), 8);
        return v;
    }
    void PutU32(uint64_t at, uint32_t v) const { std::memcpy(Bytes(at, 4), &v, 4); }

    // Chunk-relative reads: the bytes must lie inside this chunk's data.
    uint8_t* Field(uint64_t rel, uint64_t count, const char* what = "field") const
    {
        if (rel > length || count > length - rel) Fail(what, start + rel);
        return base + start + rel;
    }
    uint32_t Word(uint64_t rel, const char* what = "field") const
    {
        uint32_t v;
        std::memcpy(&v, Field(rel, 4, what), 4);
        return v;
    }

    // A string field's value: the container offset of its first character,
    // its length in the 4 bytes before and a NUL behind. Offset 0 is none.
    const char* String(uint32_t at, const char* what = "string") const
    {
        if (at == 0) return nullptr;
        if (at < 4) Fail(what, at);
        uint32_t len = U32(at - 4, what);
        const uint8_t* text = Bytes(at, uint64_t(len) + 1, what);
        if (text[len] != 0) GameData_Fail(Name(), "%s at offset %u has no terminating NUL", what, at);
        const GameChunkRewritten& code = g_GameChunkRewritten;
        if (base == code.base && at - 4 < code.end && uint64_t(at) + len + 1 > code.start)
            GameData_Fail(Name(), "%s at offset %u lies in the code, which loading rewrites", what, at);
        return reinterpret_cast<const char*>(text);
    }
    // A string that must be present.
    const char* NamedString(uint32_t at, const char* what) const
    {
        if (at == 0) GameData_Fail(Name(), "%s is missing", what);
        return String(at, what);
    }

    // A list at container offset at: count, then count offsets.
    GameDataList List(uint64_t at, const char* what = "list") const
    {
        uint32_t count = U32(at, what);
        GameDataList list;
        list.offsets = Bytes(at + 4, uint64_t(count) * 4, what);
        list.count = count;
        return list;
    }
    // The chunk's own list: count and offsets inside the chunk data.
    GameDataList ChunkList(const char* what = "list") const
    {
        uint32_t count = Word(0, what);
        GameDataList list;
        list.offsets = Field(4, uint64_t(count) * 4, what);
        list.count = count;
        return list;
    }
    static uint32_t Entry(const GameDataList& list, uint32_t i)
    {
        uint32_t v;
        std::memcpy(&v, list.offsets + uint64_t(i) * 4, 4);
        return v;
    }
    // The chunk's list of named records: every present record must hold
    // recordSize bytes and start with a valid name string.
    GameDataList NamedRecordList(uint32_t recordSize, const char* what) const
    {
        GameDataList list = ChunkList(what);
        for (uint32_t i = 0; i < list.count; ++i) {
            uint32_t at = Record(list, i, recordSize < 4 ? 4 : recordSize, what);
            if (at != 0) NamedString(U32(at, what), what);
        }
        return list;
    }
    // Entry i of a list, checked to leave recordSize bytes of record inside
    // the container (0 = empty slot, returned as is).
    uint32_t Record(const GameDataList& list, uint32_t i, uint32_t recordSize, const char* what = "record") const
    {
        uint32_t at = Entry(list, i);
        if (at != 0) Bytes(at, recordSize, what);
        return at;
    }
};

// Walks the chunks of a container (its FORM frame already checked) and calls
// visit for each. Throws GameDataError for a chunk whose length does not fit
// and for a second copy of a chunk with data: which copy a reader would take
// is not defined, so the container is refused.
template <class Visit>
void GameChunk_Walk(uint8_t* container, uint32_t size, Visit&& visit)
{
    uint32_t seen[64];
    size_t seenCount = 0;
    uint64_t pos = 8;
    while (pos < size) {
        if (size - pos < 8) GameData_Fail("FORM", "chunk header at offset %llu is cut off", (unsigned long long)pos);
        GameChunk chunk;
        chunk.base = container;
        chunk.size = size;
        std::memcpy(&chunk.tag, container + pos, 4);
        std::memcpy(&chunk.length, container + pos + 4, 4);
        chunk.start = uint32_t(pos + 8);
        if (chunk.length > size - chunk.start)
            GameData_Fail(chunk.Name(), "length %u runs past the end of the file", chunk.length);
        if (chunk.length != 0) {
            for (size_t i = 0; i < seenCount; ++i)
                if (seen[i] == chunk.tag)
                    GameData_Fail(chunk.Name(), "a second copy of the chunk at offset %llu", (unsigned long long)pos);
            if (seenCount == sizeof seen / sizeof seen[0])
                GameData_Fail(chunk.Name(), "more than %zu different chunks", seenCount);
            seen[seenCount++] = chunk.tag;
        }
        visit(chunk);
        pos = uint64_t(chunk.start) + chunk.length;
    }
}

// Values that the reader takes in place of unsound ones, and that the writer
// writes in their place, so that a container says what the runner does.
// A room instance's or tile's scale or rotation that is not a finite number
// takes its neutral value (scale 1, rotation 0).
inline float GameRecord_Finite(float value, float neutral) { return std::isfinite(value) ? value : neutral; }
// A texture-page entry whose texture index names no texture page names none (-1).
inline int16_t GameRecord_TextureIndex(int16_t index, uint32_t textureCount)
{
    return index >= 0 && uint32_t(index) < textureCount ? index : int16_t(-1);
}
