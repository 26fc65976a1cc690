#pragma once
// Byte buffers: a block of bytes with a kind, an alignment and one read/write
// position. Scripts pack and unpack typed values in them, save and load them,
// hash and Base64-encode them; the engine uses the same objects for its own
// binary streams.
//
// Sizes, offsets and positions are 32-bit as scripts see them; every sum and
// product is formed in 64 bits and checked against the block before a byte
// moves. A buffer whose memory something outside still uses (in-use count
// above 0) is never moved: its resizes are refused.
//
// Byte buffers (IBuffer.h: Buffer_Standard of kinds fixed, grow, wrap and vbuffer, Buffer_Fast;
// typed aligned writes and reads, seeks, peeks and pokes, block copies, fills, files through the
// path rules, Base64, digests, a buffer in use is never moved).
#include <cstddef>
#include <cstdint>

#include "Files/Code/Code_Value.h"

enum BufferKind : int32_t {
    eBuffer_Fixed = 0,
    eBuffer_Grow = 1,
    eBuffer_Wrap = 2,
    eBuffer_Fast = 3,
    eBuffer_VBuffer = 4,
    eBuffer_Network = 5,
};

enum BufferDataType : int32_t {
    eBuffer_U8 = 1,
    eBuffer_S8 = 2,
    eBuffer_U16 = 3,
    eBuffer_S16 = 4,
    eBuffer_U32 = 5,
    eBuffer_S32 = 6,
    eBuffer_F16 = 7,
    eBuffer_F32 = 8,
    eBuffer_F64 = 9,
    eBuffer_Bool = 10,
    eBuffer_String = 11,
    eBuffer_U64 = 12,
    eBuffer_Text = 13,
};

enum BufferSeekBase : int32_t {
    eBuffer_SeekStart = 0,
    eBuffer_SeekRelative = 1,
    eBuffer_SeekEnd = 2,
};

// The largest size a buffer can have (its block holds size + alignment bytes).
constexpr int64_t BUFFER_MAX_SIZE = 0x7FFFFFFF - 512;

// Bytes of a data type: 1, 2, 4 or 8; 0 for the two text types and unknown values.
int Buffer_SizeOfType(int32_t type);

class IBuffer {
public:
    // Size 0, alignment 1, kind grow, no block (the first block copy grows it).
    IBuffer();
    virtual ~IBuffer();
    IBuffer(const IBuffer&) = delete;
    IBuffer& operator=(const IBuffer&) = delete;

    // Typed access. Write: 0, -1 (type not stored, value gives no text), -2
    // (does not fit). Read: 0, or -1 with out the real -3 at or past the end
    // (the real 0 for a type that is not decoded).
    virtual int Write(int32_t type, RValue* value);
    virtual int Read(int32_t type, RValue* out);
    // The new position.
    virtual int32_t Seek(int32_t base, int32_t offset);
    // At an absolute offset; the position does not move.
    virtual void Peek(int32_t offset, int32_t type, RValue* out);
    virtual void Poke(int32_t offset, int32_t type, RValue* value);

    // Writes the range (a negative size: to the end) as a whole file through
    // the write rule; true when written.
    bool Save(const char* name, int32_t offset, int32_t size);
    // Reads a file (save-area copy, else beside the game) into the buffer at
    // destOffset; false for a missing file or an "http://"/"https://" name.
    bool Load(const char* name, int32_t sourceOffset, int32_t size, int32_t destOffset);
    void Base64Encode(RValue* out, int32_t offset, int32_t size);
    bool Base64Decode(const char* text, int32_t destOffset, int32_t size);
    // The lower-case hexadecimal digest of the range; out untouched for an empty buffer.
    void MD5(RValue* out, int32_t offset, int32_t size);
    void SHA1(RValue* out, int32_t offset, int32_t size);
    // A new block of the new size holding what fits of the old; false for a
    // negative or too large size, or while the buffer is in use.
    bool Resize(int32_t newSize);
    // Copies a range of this buffer into another.
    void Copy(int32_t sourceOffset, int32_t size, IBuffer* dest, int32_t destOffset);
    // Repeats one value over a range.
    void Fill(int32_t offset, int32_t size, int32_t type, RValue* value, int32_t valueLength, bool zeroGaps);

    // Raw blocks at the position (fwrite/fread argument order); bytes moved.
    int64_t WriteData(const void* source, int64_t count, int64_t elementSize);
    int64_t ReadData(void* dest, int64_t count, int64_t elementSize);
    // A text as a buffer_string (a null text as the one-byte text 0x04).
    int WriteString(const char* text);
    // A new memory-manager copy of the buffer_string at the position, or null.
    char* ReadString();
    // The range (clamped into the buffer) as bytes; false when it is empty.
    bool CopyRange(int32_t offset, int32_t size, const uint8_t** bytes, int64_t* length) const;
    // IBuffer_CopyFromMemory into this buffer with the grow and wrap rules of Copy.
    bool CopyFromBlock(const void* block, int64_t blockLength, int32_t sourceOffset, int32_t size, int32_t destOffset);

    uint8_t* Data() const { return m_data; }
    int32_t Size() const { return m_size; }
    int32_t Kind() const { return m_type; }
    int32_t Alignment() const { return m_alignment; }
    int32_t Position() const { return m_position; }
    int32_t UsedSize() const { return m_usedSize; }
    int32_t InUse() const { return m_inUseCount; }
    void AddUser() { ++m_inUseCount; }
    void RemoveUser() { if (m_inUseCount > 0) --m_inUseCount; }
    // Told apart from a later buffer in the same slot (and at the same address).
    uint64_t Serial() const { return m_serial; }
    // Its engine owner has let it go while it was in use: the table deletes it
    // when its last user lets go (Buffer_Release, Buffer_EndUse).
    bool Released() const { return m_released; }
    void MarkReleased() { m_released = true; }
    // used size = min(size, max(end, used size)).
    void UpdateUsed(int64_t end);

protected:
    // A zero-filled block of size + alignment bytes, aligned.
    IBuffer(int32_t size, int32_t kind, int32_t requestedAlignment);
    // Over memory lent by the caller (freed with the buffer when owns is set).
    IBuffer(uint8_t* memory, int32_t size, int32_t kind, int32_t requestedAlignment, bool owns);
    void AlignPosition();
    bool IsWrap() const { return m_type == eBuffer_Wrap; }

    uint8_t* m_raw = nullptr;
    int64_t m_allocSize = 0;
    uint8_t* m_data = nullptr;
    int32_t m_size = 0;
    int32_t m_alignment = 1;
    int32_t m_type = eBuffer_Grow;
    int32_t m_position = 0;
    int32_t m_usedSize = 0;
    int32_t m_alignPhase = 0;
    int32_t m_inUseCount = 0;
    RValue m_scratch;
    bool m_owns = true;
    bool m_released = false;
    const uint64_t m_serial;
};

// Buffers of kinds fixed, grow, wrap and vbuffer.
class Buffer_Standard final : public IBuffer {
public:
    Buffer_Standard() = default;
    Buffer_Standard(int32_t size, int32_t kind, int32_t alignment) : IBuffer(size, kind, alignment) {}
    Buffer_Standard(uint8_t* memory, int32_t size, int32_t kind, int32_t alignment, bool owns)
        : IBuffer(memory, size, kind, alignment, owns)
    {
    }
};

// buffer_fast: single bytes only, no alignment, growth or wrap.
class Buffer_Fast final : public IBuffer {
public:
    Buffer_Fast(int32_t size, int32_t kind, int32_t alignment) : IBuffer(size, kind, alignment) {}
    int Write(int32_t type, RValue* value) override;
    int Read(int32_t type, RValue* out) override;
    void Peek(int32_t offset, int32_t type, RValue* out) override;
    void Poke(int32_t offset, int32_t type, RValue* value) override;
};

// Copies size bytes (negative: the whole source) from source + sourceOffset to
// the buffer at destOffset; returns the offset after the last byte written, or -1.
int64_t IBuffer_CopyFromMemory(IBuffer* buffer, const void* source, int64_t sourceLength, int64_t sourceOffset,
                               int64_t size, int64_t destOffset, bool grow, bool wrapDest, bool wrapSource);
// The same into a plain block, without growth.
int64_t IBuffer_CopyToMemory(void* dest, int64_t destLength, const void* source, int64_t sourceLength,
                             int64_t sourceOffset, int64_t size, int64_t destOffset, bool wrapDest, bool wrapSource);
