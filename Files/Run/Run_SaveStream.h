#pragma once
// The typed byte stream of saved games, laid out as a byte buffer with
// alignment 1 lays out its typed writes: s16 (buffer type 4, 2 bytes), s32 (6)
// and u32 (5, 4 bytes), f32 (8), f64 (9), a 64-bit integer (12) and a text
// followed by a zero byte (11), all little-endian, with no padding.
//
// It writes into a growing memory stream, or reads a caller's bytes without
// copying them. Every read fails (false, nothing consumed) when too few bytes
// are left, so a reader can stop at the first short read.
#include <cstddef>
#include <cstdint>

#include "Files/Code/Code_ValueConvert.h"
#include "Files/Support/Support_Stream.h"

class CGameStateStream final : public IValueStream {
public:
    // A stream to write into, with this much room before it first grows.
    explicit CGameStateStream(int64_t initialCapacity);
    // A stream reading these bytes (they must outlive it).
    CGameStateStream(const uint8_t* data, size_t size);
    CGameStateStream(const CGameStateStream&) = delete;
    CGameStateStream& operator=(const CGameStateStream&) = delete;

    void WriteS32(int32_t value) override;
    void WriteF64(double value) override;
    void WriteU64(uint64_t value) override;
    void WriteString(const char* text) override;
    void WriteS16(int16_t value);
    void WriteU32(uint32_t value);
    void WriteF32(float value);
    // A bool as s32 0 or 1.
    void WriteBool(bool value) { WriteS32(value ? 1 : 0); }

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
    int64_t BytesLeft() const override;

    // The bytes written (or the whole input) and the read or write position.
    const uint8_t* Data() const { return m_stream.GetBuffer(); }
    int64_t Position() const { return m_stream.GetPosition(); }
    int64_t Length() const;

private:
    void Put(uint64_t value, int width);
    bool Get(uint64_t* value, int width);

    CSupportStream m_stream;
    bool m_reading;
    LoadBudget m_budget{0};
};
