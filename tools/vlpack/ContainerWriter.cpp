/*
 * Appends everything to one growing byte vector, then goes back to overwrite words whose values
 * were not known when they were written: chunk lengths, list entries and string offsets. A string
 * field waits with its text until StringChunk has laid out the pool, so that chunk must follow all
 * chunks holding string fields, and Finish comes last. Numbers are copied in the host's byte
 * order.
 */
#include "ContainerWriter.h"

#include <cstring>
#include <map>
#include <stdexcept>

namespace vlpack {

ContainerWriter::ContainerWriter()
{
    Bytes("FORM", 4);
    U32(0);
}

void ContainerWriter::BeginChunk(const char* tag)
{
    if (std::strlen(tag) != 4) throw std::invalid_argument("chunk tags have four characters");
    Bytes(tag, 4);
    U32(0);
    chunkStart_ = Position();
}

// Only the latest chunk start is kept, so chunks cannot nest. Data running from offset 16 to 28
// puts 12 into the length word at offset 12.
void ContainerWriter::EndChunk() { Patch(chunkStart_ - 4, Position() - chunkStart_); }

void ContainerWriter::RawChunk(const char* tag, const std::vector<uint8_t>& data)
{
    BeginChunk(tag);
    Bytes(data.data(), data.size());
    EndChunk();
}

void ContainerWriter::U16(uint16_t v) { Bytes(&v, 2); }
void ContainerWriter::U32(uint32_t v) { Bytes(&v, 4); }
void ContainerWriter::F32(float v) { Bytes(&v, 4); }
void ContainerWriter::U64(uint64_t v) { Bytes(&v, 8); }

void ContainerWriter::Bytes(const void* data, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
}

void ContainerWriter::Align(uint32_t alignment)
{
    while (Position() % alignment != 0) U8(0);
}

void ContainerWriter::String(const std::string& text, bool present)
{
    if (!present) {
        U32(0);
        return;
    }
    Pool(text);
    stringFields_.emplace_back(Reserve(), text);
}

void ContainerWriter::Pool(const std::string& text)
{
    // The set detects duplicates, while the vector keeps first-use order, which fixes each text's
    // index.
    if (pooled_.insert(text).second) pool_.push_back(text);
}

uint32_t ContainerWriter::StringIndex(const std::string& text)
{
    Pool(text);
    for (size_t i = 0; i < pool_.size(); ++i)
        if (pool_[i] == text) return uint32_t(i);
    return 0;
}

uint32_t ContainerWriter::Reserve()
{
    uint32_t at = Position();
    U32(0);
    return at;
}

void ContainerWriter::Patch(uint32_t at, uint32_t value) { std::memcpy(&bytes_[at], &value, 4); }

uint32_t ContainerWriter::ListHeader(uint32_t count)
{
    U32(count);
    uint32_t first = Position();
    for (uint32_t i = 0; i < count; ++i) U32(0);
    return first;
}

void ContainerWriter::StringChunk(const std::vector<std::string>& extra)
{
    for (const std::string& text : extra) Pool(text);
    BeginChunk("STRG");
    uint32_t list = ListHeader(uint32_t(pool_.size()));
    std::map<std::string, uint32_t> textAt;
    for (size_t i = 0; i < pool_.size(); ++i) {
        Align(4);
        Patch(list + uint32_t(i) * 4, Position());
        U32(uint32_t(pool_[i].size()));
        // Taken after the length word, so string fields point at the characters.
        textAt[pool_[i]] = Position();
        // The extra byte is the terminating zero, which the stored length leaves out.
        Bytes(pool_[i].c_str(), pool_[i].size() + 1);
    }
    Align(4);
    EndChunk();
    for (const auto& [at, text] : stringFields_) Patch(at, textAt.at(text));
    stringFields_.clear();
}

std::vector<uint8_t> ContainerWriter::Finish()
{
    if (!stringFields_.empty()) throw std::logic_error("string fields written after the STRG chunk");
    // The length leaves out the FORM tag and the length word itself, 8 bytes.
    Patch(4, Position() - 8);
    return bytes_;
}

} // namespace vlpack
