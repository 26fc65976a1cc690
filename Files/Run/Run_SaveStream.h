#pragma once
// The typed value stream of saved games and saved values, over a byte
// buffer. Values are laid out as a byte buffer of alignment 1 lays out its
// typed writes: s16 (buffer type 4, 2 bytes), s32 (6) and u32 (5, 4 bytes),
// f32 (8), f64 (9), a 64-bit integer (12) and a text followed by a zero byte
// (11), little-endian with no padding, whatever the buffer's own alignment
// (they go through its block writes and reads, bit for bit: a float that is
// not finite keeps its bits). A grow buffer doubles when a value does not fit.
//
// A stream writes at its buffer's position (a buffer of its own, or one the
// caller lends), or reads bytes the caller lends. It reads what was written
// or lent and no further: every read fails (false, nothing consumed) when
// too few bytes are left, so a reader can stop at the first short read.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_ValueConvert.h"

class CGameStateStream final : public IValueStream {
public:
    // A stream over a grow buffer of its own (alignment 1), with this much
    // room before it first grows.
    explicit CGameStateStream(int64_t initialCapacity);
    // A stream writing into the caller's buffer from its position (the
    // buffer must outlive the stream).
    explicit CGameStateStream(IBuffer& buffer);
    // A stream reading these bytes from the start (they must outlive it).
    CGameStateStream(const uint8_t* data, size_t size);
    CGameStateStream(const CGameStateStream&) = delete;
    CGameStateStream& operator=(const CGameStateStream&) = delete;
    ~CGameStateStream() override;

    void WriteS32(int32_t value) override;
    void WriteF64(double value) override;
    void WriteU64(uint64_t value) override;
    void WriteString(const char* text) override;
    void WriteS16(int16_t value);
    void WriteU32(uint32_t value);
    void WriteF32(float value);
    // A bool as s32 0 or 1.
    void WriteBool(bool value) { WriteS32(value ? 1 : 0); }
    // False once a write did not fit the buffer (a fixed or full one).
    bool WritesFit() const { return m_writesFit; }

    bool ReadS32(int32_t* value) override;
    bool ReadF64(double* value) override;
    bool ReadU64(uint64_t* value) override;
    bool ReadString(char** text) override;
    bool ReadS16(int16_t* value);
    bool ReadU32(uint32_t* value);
    bool ReadF32(float* value);
    // A bool as written by WriteBool: any s32 other than 0 reads as true.
    bool ReadBool(bool* value);
    // A count that cannot be genuine unless every item it counts, at least
    // minBytesEach long, fits in the bytes left: false for a negative count
    // or one that does not fit.
    bool ReadCount(int32_t* count, int64_t minBytesEach);
    // Charges count records of each bytes, which the reader is about to hold,
    // to the load budget of the whole input; false when it is spent.
    bool Hold(uint64_t count, size_t each) { return m_budget.TakeCount(count, each); }
    LoadBudget* Budget() override { return &m_budget; }
    // Moves past n bytes; false when fewer are left.
    bool Skip(int64_t n);
    // Back to where the stream started, to read what was written (with the
    // load budget of those bytes).
    void Rewind();
    int64_t BytesLeft() const override;

    // The bytes from where the stream started, the read or write position
    // and the length written (or lent) from there.
    const uint8_t* Data() const { return m_buffer->Data() + m_start; }
    int64_t Position() const { return int64_t(m_buffer->Position()) - m_start; }
    int64_t Length() const { return m_end - m_start; }

private:
    void Put(uint64_t value, int width);
    bool Get(uint64_t* value, int width);
    void PutBytes(const void* bytes, int64_t n);

    std::unique_ptr<IBuffer> m_own;
    IBuffer* m_buffer;
    int64_t m_start;
    int64_t m_end;
    bool m_writesFit = true;
    LoadBudget m_budget{0};
};
