#pragma once
// Builds data containers: "FORM", a length, then chunks. Strings are pooled
// into the STRG chunk; fields that name a string or a record are written as
// placeholders and patched once their offsets are known.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace vlpack {

class ContainerWriter {
public:
    ContainerWriter();

    // Chunks: everything written between Begin and End is the chunk's data.
    void BeginChunk(const char* tag);
    void EndChunk();
    // A chunk with the given bytes as data.
    void RawChunk(const char* tag, const std::vector<uint8_t>& data);

    uint32_t Position() const { return uint32_t(bytes_.size()); }
    void U8(uint8_t v) { bytes_.push_back(v); }
    void U16(uint16_t v);
    void U32(uint32_t v);
    void S32(int32_t v) { U32(uint32_t(v)); }
    void F32(float v);
    void U64(uint64_t v);
    void Bytes(const void* data, size_t size);
    void Align(uint32_t alignment);
    // A string field: the offset of the pooled string's first character
    // (0 for none when present is false).
    void String(const std::string& text, bool present = true);
    // The index the text's entry will have in the STRG chunk (pooled now).
    uint32_t StringIndex(const std::string& text);
    // A placeholder word; Patch writes the value later.
    uint32_t Reserve();
    void Patch(uint32_t at, uint32_t value);
    // A list: count, then count placeholders; returns the first placeholder.
    uint32_t ListHeader(uint32_t count);

    // Writes the STRG chunk with every pooled string (and the extra ones) and
    // patches the string fields.
    void StringChunk(const std::vector<std::string>& extra = {});
    // The finished container (FORM length filled in).
    std::vector<uint8_t> Finish();

private:
    // Adds the text to the string pool unless it is there already.
    void Pool(const std::string& text);

    std::vector<uint8_t> bytes_;
    uint32_t chunkStart_ = 0;
    std::vector<std::pair<uint32_t, std::string>> stringFields_;
    std::vector<std::string> pool_;
    std::set<std::string> pooled_;
};

} // namespace vlpack
