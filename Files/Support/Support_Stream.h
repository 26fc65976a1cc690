#pragma once
// CSupportStream: a growable in-memory byte stream with a 64-bit size and
// position, little-endian typed reads and writes, an upper-case hexadecimal
// text form and zlib decompression into a new stream. The buffer comes from
// the memory manager unless the stream is borrowed (the bytes belong to
// someone else: never freed, and copied into an owned buffer before growing).
// A stream made for writing uses its size as capacity; growth doubles, or
// takes exactly what a write needs when that is more. One thread at a time.
#include <cstddef>
#include <cstdint>
#include <vector>

// Reads a whole file by name: the save-area copy, else the copy beside the
// game. The save area's rules live on a higher floor, so the runner connects
// the reader at start-up; unconnected, no file is found.
using SupportStreamFileReader = bool (*)(const char* name, std::vector<uint8_t>* bytes);
void SupportStream_SetFileReader(SupportStreamFileReader reader);
bool SupportStream_FileReaderConnected();

class CSupportStream {
public:
    explicit CSupportStream(int64_t capacity = 0);
    ~CSupportStream();
    CSupportStream(const CSupportStream&) = delete;
    CSupportStream& operator=(const CSupportStream&) = delete;

    uint8_t* GetBuffer() const { return m_buffer; }
    int32_t GetPosition() const { return static_cast<int32_t>(m_position); }
    int32_t GetSize() const { return static_cast<int32_t>(m_size); }
    // The whole size, for buffers that may pass 2 GiB (files).
    int64_t GetSize64() const { return m_size; }
    void SetPosition(int64_t n) { m_position = n; }
    bool IsBorrowed() const { return m_borrowed; }
    void SetBorrowed(bool borrowed) { m_borrowed = borrowed; }

    // Reads the given bytes from position 0; the borrowed flag is unchanged.
    void Attach(uint8_t* buffer, int64_t size);
    // origin 0: from the start, 1: from the position, 2: from the end; any
    // other origin leaves the position. Returns the position's low 32 bits.
    int32_t Seek(int64_t offset, int origin);

    // Copies up to n bytes from the position and advances by the count copied.
    int64_t ReadBytes(void* destination, int64_t n);
    // Whole values only: with fewer bytes left than the width they give 0 and
    // do not move.
    int32_t ReadInt();
    int64_t ReadInt64();
    double ReadReal();
    // A 32-bit length and that many bytes, as a new zero-terminated memory
    // manager text (the caller frees it). Null for a length of 0, and for a
    // length that is negative or above the bytes left (nothing more is read).
    char* ReadString();

    // Copies n bytes at the position (growing as needed) and advances; 0 for
    // n of 0 or at least 2^31, null bytes, or a negative position.
    int64_t WriteBytes(const void* bytes, int64_t n);
    int64_t Write(const void* bytes, int64_t n) { return WriteBytes(bytes, n); }
    void WriteInt(int32_t v);
    void WriteInt64(int64_t v);
    void WriteReal(double v);
    // The text's length (0 for null) as an int32, then its bytes.
    void WriteString(const char* text);

    // The bytes before the position as upper-case hexadecimal in a new memory
    // manager text; null when the position is 0.
    char* ToHexString() const;
    // Holds the bytes of the text's leading pairs of hexadecimal digits (size =
    // their count, position 0); an empty text changes nothing.
    void FromHexString(const char* text);

    // Frees an owned buffer (buffer null, size 0; the position stays).
    void FreeBuffer();
    // Frees the own buffer, then holds a zero-filled copy of the named file's
    // bytes after the first `skip` (none when skip passes the end) as a buffer
    // of its own; a missing file leaves no buffer. The position stays.
    void LoadFromFile(const char* name, int64_t skip);
    // See the implementation; returns the count taken from the source.
    int64_t AttachRegion(CSupportStream* source, int64_t length, bool borrow);
    // Undoes the program's own byte scrambling of stored text in place;
    // count <= 0 means up to the end of the buffer.
    void Descramble(int32_t seed, int64_t start, int64_t count);
    // The substitution that Descramble undoes (used to produce scrambled data).
    void Scramble(int32_t seed, int64_t start, int64_t count);

    // Frees the buffer (unless borrowed) and the stream.
    void Delete() { delete this; }

private:
    bool Reserve(int64_t n);
    bool ReadWhole(void* destination, int64_t width);

    bool m_borrowed = false;
    int64_t m_size = 0;
    int64_t m_position = 0;
    uint8_t* m_buffer = nullptr;
};

// Reads a 32-bit length at the source's position (0 when none is left) and
// inflates that many following bytes (or, for 0, the whole source) into a new
// stream positioned at 0. Null on any inflate error or a length above the
// bytes left.
CSupportStream* ZDecompressStream(CSupportStream* source);

// The value of one hexadecimal digit (either case), or -1.
int Hex_DigitValue(char c);
