/*
 * Keeps bytes in one memory block with a position that reads, writes and seeks share. Typed writes
 * go through WriteBytes, which has Reserve enlarge the block; typed reads use ReadWhole, which
 * moves the position only when the full width is there. The borrowed flag decides whether the
 * block is freed and whether growth copies it first, so it has to match the real owner of the
 * bytes. Scrambling and its reverse translate bytes in place through a table built from a seed.
 * Decompression joins two streams: one views or copies the packed bytes, the other grows as
 * inflated chunks are written.
 */
#include "Files/Support/Support_Stream.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "Files/Base/Console.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr const char* kTag = "Files/Support/Support_Stream";
constexpr int64_t kChunk = 16384;

// Shifts give the same byte order on any host: 0x01020304 with width 4 is stored as 04 03 02 01.
void StoreLE(uint8_t* out, uint64_t v, int width)
{
    for (int i = 0; i < width; ++i)
        out[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint64_t LoadLE(const uint8_t* in, int width)
{
    uint64_t v = 0;
    // Each byte is widened before the shift, because shifting a 32-bit int by 32 or more is
    // undefined.
    for (int i = 0; i < width; ++i)
        v |= static_cast<uint64_t>(in[i]) << (8 * i);
    return v;
}


// The substitution of the program's own scrambler: T moves bytes 1..255 by
// a seeded walk of neighbour swaps (entry 0 never moves).
constexpr int32_t kScrambleDivisor = 250;
constexpr int32_t kScrambleOffset = 7;
// An odd multiple of 127: with an even step the walk swaps each of its disjoint
// pairs an odd number of times, so no seed gives the identity.
constexpr int kScrambleSwaps = 127 * 7;

// Only swaps touch the table, so it stays a permutation, which Descramble needs to invert it. Seed
// 1000 gives quotient 4 and step 7: the walk starts at 11, swapping entries 12 and 13, then goes
// on to 18, swapping 19 and 20.
void BuildSubstitution(int32_t seed, uint8_t table[256])
{
    int32_t quotient = seed / kScrambleDivisor;
    int32_t step = seed % kScrambleDivisor + kScrambleOffset;
    if (step < 0)
        step += 256;
    if (quotient < 0)
        quotient += 256;
    int64_t p = static_cast<int64_t>(quotient) + step;
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<uint8_t>(i);
    for (int n = 0; n < kScrambleSwaps; ++n) {
        // A remainder that is never negative, even for very negative seeds.
        const int k = static_cast<int>(((p % 254) + 254) % 254);
        // k lies in 0..253, so the swapped entries lie in 1..255 and entry 0 keeps its place. A p
        // of -5 gives k = 249.
        std::swap(table[k + 1], table[k + 2]);
        p += step;
    }
}

// Replaces each byte of buffer[start, start + count) by its table entry;
// count <= 0 means up to the end, a negative start or no buffer changes nothing.
void Substitute(uint8_t* buffer, int64_t size, const uint8_t table[256], int64_t start, int64_t count)
{
    if (count <= 0)
        count = size - start;
    if (start < 0 || buffer == nullptr)
        return;
    // Clips a range that runs past the buffer; a start beyond the end leaves the loop with nothing
    // to do.
    const int64_t end = std::min(start + count, size);
    for (int64_t i = start; i < end; ++i)
        buffer[i] = table[buffer[i]];
}

} // namespace

// The capacity counts as size at once: a new 16-byte stream reports size 16 with nothing written,
// and only the position tells how far writing got.
CSupportStream::CSupportStream(int64_t capacity) : m_size(capacity)
{
    if (capacity > 0)
        m_buffer = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(capacity), kTag, __LINE__, true));
    else
        m_size = 0;
}

CSupportStream::~CSupportStream()
{
    FreeBuffer();
}

// Swaps the pointer without freeing the block held before, so a stream that owns one needs
// FreeBuffer first. The borrowed flag must be set separately if the new bytes belong to someone
// else.
void CSupportStream::Attach(uint8_t* buffer, int64_t size)
{
    m_buffer = buffer;
    m_size = size;
    m_position = 0;
}

// The result is not clamped. Reads from a negative position or one past the end give nothing; a
// write past the end grows the buffer to reach it. With size 100, offset -10 from origin 2 gives
// 90.
int32_t CSupportStream::Seek(int64_t offset, int origin)
{
    switch (origin) {
    case 0: m_position = offset; break;
    case 1: m_position += offset; break;
    case 2: m_position = m_size + offset; break;
    default: break;
    }
    return static_cast<int32_t>(m_position);
}

int64_t CSupportStream::ReadBytes(void* destination, int64_t n)
{
    if (destination == nullptr || m_position < 0 || m_buffer == nullptr)
        return 0;
    // Negative when the position is past the end, which the next test turns into a count of 0.
    const int64_t count = std::min(n, m_size - m_position);
    if (count <= 0)
        return 0;
    std::memcpy(destination, m_buffer + m_position, static_cast<size_t>(count));
    m_position += count;
    return count;
}

// All or nothing, unlike ReadBytes, so a value cut off by the end is not half consumed. The
// callers' 0 for a failed read looks the same as a stored 0.
bool CSupportStream::ReadWhole(void* destination, int64_t width)
{
    if (m_buffer == nullptr || m_position < 0 || m_size - m_position < width)
        return false;
    std::memcpy(destination, m_buffer + m_position, static_cast<size_t>(width));
    m_position += width;
    return true;
}

int32_t CSupportStream::ReadInt()
{
    uint8_t b[4];
    return ReadWhole(b, 4) ? static_cast<int32_t>(LoadLE(b, 4)) : 0;
}

int64_t CSupportStream::ReadInt64()
{
    uint8_t b[8];
    return ReadWhole(b, 8) ? static_cast<int64_t>(LoadLE(b, 8)) : 0;
}

double CSupportStream::ReadReal()
{
    uint8_t b[8];
    if (!ReadWhole(b, 8))
        return 0.0;
    const uint64_t bits = LoadLE(b, 8);
    double v;
    // Copying the bits avoids reading an integer through a double pointer, which the aliasing
    // rules forbid.
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

char* CSupportStream::ReadString()
{
    uint8_t b[4];
    if (!ReadWhole(b, 4))
        return nullptr;
    const int32_t length = static_cast<int32_t>(LoadLE(b, 4));
    // Checked before allocating, so a damaged length cannot ask for more than the stream holds.
    // The position is already past the 4 length bytes when this fails.
    if (length <= 0 || length > m_size - m_position)
        return nullptr;
    // One byte more than the text for its terminator. No code here writes that byte, so it has to
    // come zeroed from the allocation.
    auto* text = static_cast<char*>(MemoryManager::Alloc(static_cast<size_t>(length) + 1, kTag, __LINE__, true));
    ReadBytes(text, length);
    return text;
}

// Makes room for n bytes at the position by raising m_size itself, so the size then includes a
// tail not yet written. Size 16, position 16 and n = 4 give max(32, 20) = 32.
bool CSupportStream::Reserve(int64_t n)
{
    if (m_position < 0)
        return false;
    // A write that fits goes straight into the current buffer, even a borrowed one, so the owner
    // of those bytes sees the change.
    if (m_size - m_position >= n)
        return true;
    const int64_t grown = std::max(m_size * 2, m_position + n);
    uint8_t* buffer;
    if (m_borrowed) {
        // Someone else's bytes: continue in an owned copy.
        buffer = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(grown), kTag, __LINE__, true));
        if (buffer != nullptr && m_buffer != nullptr)
            std::memcpy(buffer, m_buffer, static_cast<size_t>(m_size));
        m_borrowed = false;
    } else {
        buffer = static_cast<uint8_t*>(MemoryManager::ReAlloc(m_buffer, static_cast<size_t>(grown), kTag, __LINE__));
        // A block that already had the room comes back as it was.
        if (buffer != nullptr)
            std::memset(buffer + m_size, 0, static_cast<size_t>(grown - m_size));
    }
    if (buffer == nullptr)
        return false;
    m_buffer = buffer;
    m_size = grown;
    return true;
}

// Writes everything or nothing. The bytes must lie outside this stream's own buffer, since Reserve
// may move it before they are copied.
int64_t CSupportStream::WriteBytes(const void* bytes, int64_t n)
{
    if (bytes == nullptr || n <= 0 || n >= (int64_t{1} << 31))
        return 0;
    if (!Reserve(n))
        return 0;
    std::memcpy(m_buffer + m_position, bytes, static_cast<size_t>(n));
    m_position += n;
    return n;
}

void CSupportStream::WriteInt(int32_t v)
{
    uint8_t b[4];
    StoreLE(b, static_cast<uint32_t>(v), 4);
    WriteBytes(b, 4);
}

void CSupportStream::WriteInt64(int64_t v)
{
    uint8_t b[8];
    StoreLE(b, static_cast<uint64_t>(v), 8);
    WriteBytes(b, 8);
}

void CSupportStream::WriteReal(double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    uint8_t b[8];
    StoreLE(b, bits, 8);
    WriteBytes(b, 8);
}

// "AB" becomes 02 00 00 00 41 42. Null and empty texts both become four zero bytes, which
// ReadString gives back as null.
void CSupportStream::WriteString(const char* text)
{
    const int32_t length = text != nullptr ? static_cast<int32_t>(std::strlen(text)) : 0;
    WriteInt(length);
    WriteBytes(text, length);
}

char* CSupportStream::ToHexString() const
{
    // The position may have been moved past the end, so the size limits what is read.
    const int64_t count = std::min(m_position, m_size);
    if (count <= 0)
        return nullptr;
    static const char kDigits[] = "0123456789ABCDEF";
    auto* text = static_cast<char*>(MemoryManager::Alloc(static_cast<size_t>(count) * 2 + 1, kTag, __LINE__, false));
    for (int64_t i = 0; i < count; ++i) {
        // The high half comes first: byte 0x3F gives 3 and then F.
        text[2 * i] = kDigits[m_buffer[i] >> 4];
        text[2 * i + 1] = kDigits[m_buffer[i] & 15];
    }
    text[2 * count] = '\0';
    return text;
}

// Pairs are taken at even offsets, and a pair with a non-digit is skipped: "12ZZ34" gives bytes 12
// and 34. An odd last character is ignored. Counting first gives the exact size to allocate.
void CSupportStream::FromHexString(const char* text)
{
    if (text == nullptr || text[0] == '\0')
        return;
    const size_t length = std::strlen(text);
    int64_t bytes = 0;
    for (size_t i = 0; i + 1 < length; i += 2) {
        if (Hex_DigitValue(text[i]) >= 0 && Hex_DigitValue(text[i + 1]) >= 0)
            ++bytes;
    }
    uint8_t* buffer;
    // Borrowed bytes must not be reallocated, so the stream takes a block of its own and leaves
    // them to their owner.
    if (m_borrowed) {
        buffer = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(bytes), kTag, __LINE__, true));
        m_borrowed = false;
    } else {
        buffer = static_cast<uint8_t*>(MemoryManager::ReAlloc(m_buffer, static_cast<size_t>(bytes), kTag, __LINE__));
    }
    // Only the pairs that were counted are decoded.
    int64_t out = 0;
    for (size_t i = 0; i + 1 < length && out < bytes; i += 2) {
        const int high = Hex_DigitValue(text[i]);
        const int low = Hex_DigitValue(text[i + 1]);
        if (high >= 0 && low >= 0)
            buffer[out++] = static_cast<uint8_t>(high * 16 + low);
    }
    m_buffer = buffer;
    m_size = bytes;
    m_position = 0;
}

void CSupportStream::FreeBuffer()
{
    if (m_borrowed)
        return;
    MemoryManager::Free(m_buffer);
    // Cleared so that a later call or the destructor does not free the same block again.
    m_buffer = nullptr;
    m_size = 0;
}

namespace {
SupportStreamFileReader s_fileReader = nullptr;
}

void SupportStream_SetFileReader(SupportStreamFileReader reader) { s_fileReader = reader; }
bool SupportStream_FileReaderConnected() { return s_fileReader != nullptr; }

void CSupportStream::LoadFromFile(const char* name, int64_t skip)
{
    FreeBuffer();
    std::vector<uint8_t> bytes;
    if (name == nullptr || s_fileReader == nullptr || !s_fileReader(name, &bytes))
        return;
    // A skip past the end is cut to the file's size, leaving 0 bytes: skip 10 in a 4-byte file
    // gives from = 4. A negative skip counts as 0.
    const size_t from = skip <= 0 ? 0 : static_cast<size_t>(std::min<uint64_t>(uint64_t(skip), bytes.size()));
    const size_t size = bytes.size() - from;
    // The file's bytes become a buffer of this stream's own, even when it
    // viewed someone else's before.
    uint8_t* buffer = static_cast<uint8_t*>(MemoryManager::Alloc(size, kTag, __LINE__, true));
    if (size > 0)
        std::memcpy(buffer, bytes.data() + from, size);
    // Cleared only now: had it been cleared before FreeBuffer ran, that call would have freed
    // someone else's bytes.
    m_borrowed = false;
    m_buffer = buffer;
    m_size = static_cast<int64_t>(size);
}

// length 0: the source's whole buffer is copied in (the source's position
// ends at its size). Otherwise, borrowing: this stream views the source's next
// length bytes (position = length); copying: up to length of the source's
// remaining bytes are written in. The source advances by the count taken.
int64_t CSupportStream::AttachRegion(CSupportStream* source, int64_t length, bool borrow)
{
    m_borrowed = borrow;
    if (length == 0) {
        source->m_position = 0;
        const int64_t written = WriteBytes(source->m_buffer, source->m_size);
        source->m_position = source->m_size;
        return written;
    }
    if (borrow) {
        // A view never reaches past the source's end.
        const int64_t taken = std::max<int64_t>(0, std::min(length, source->m_size - source->m_position));
        // The view points into the source's block, so it holds only while the source neither frees
        // nor moves that block. With size 100, position 90 and length 20 it covers 10 bytes.
        m_buffer = source->m_buffer != nullptr ? source->m_buffer + source->m_position : nullptr;
        m_size = taken;
        // The view starts at its end; a caller that wants to read it must set the position to 0
        // first.
        m_position = taken;
        source->m_position += taken;
        return taken;
    }
    const int64_t available = std::min(length, source->m_size - source->m_position);
    const int64_t written =
        available > 0 && source->m_position >= 0 ? WriteBytes(source->m_buffer + source->m_position, available) : 0;
    // A refused write returns 0, so the source then stays where it was.
    source->m_position += written;
    return written;
}

// Needs the seed and range that Scramble was given; the stream's position plays no part. Zero
// bytes stay zero both ways.
void CSupportStream::Descramble(int32_t seed, int64_t start, int64_t count)
{
    uint8_t table[256];
    BuildSubstitution(seed, table);
    uint8_t inverse[256];
    inverse[0] = 0;
    // Turns the table round: if table[5] is 9, inverse[9] becomes 5.
    for (int i = 1; i < 256; ++i)
        inverse[table[i]] = static_cast<uint8_t>(i);
    Substitute(m_buffer, m_size, inverse, start, count);
}

void CSupportStream::Scramble(int32_t seed, int64_t start, int64_t count)
{
    uint8_t table[256];
    BuildSubstitution(seed, table);
    Substitute(m_buffer, m_size, table, start, count);
}

namespace {

voidpf ZAlloc(voidpf, uInt items, uInt size)
{
    // Widening to size_t keeps the product from wrapping at 32 bits where size_t is wider.
    return MemoryManager::Alloc(static_cast<size_t>(items) * size, kTag, __LINE__, false);
}

void ZFree(voidpf, voidpf address)
{
    MemoryManager::Free(address);
}

// Inflates the whole of input into result in 16384-byte chunks.
int InflateInto(CSupportStream* input, CSupportStream* result)
{
    z_stream z{};
    z.zalloc = ZAlloc;
    z.zfree = ZFree;
    int status = inflateInit(&z);
    if (status != Z_OK)
        return status;
    uint8_t in[kChunk];
    uint8_t out[kChunk];
    status = Z_DATA_ERROR; // input that ends before the compressed stream does
    for (;;) {
        const int64_t got = input->ReadBytes(in, kChunk);
        if (got <= 0)
            break;
        z.next_in = in;
        z.avail_in = static_cast<uInt>(got);
        int rc;
        // A full output chunk may mean more is waiting, so inflate runs again before new input is
        // read. 40000 bytes come out as 16384, 16384 and 7232. If nothing was waiting, Z_BUF_ERROR
        // comes back with no output, which is no failure here and just ends the loop.
        do {
            z.next_out = out;
            z.avail_out = kChunk;
            rc = inflate(&z, Z_NO_FLUSH);
            // No preset dictionary is ever supplied, so a stream that asks for one cannot be
            // inflated.
            if (rc == Z_NEED_DICT)
                rc = Z_DATA_ERROR;
            if (rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR) {
                inflateEnd(&z);
                return rc;
            }
            const int64_t produced = kChunk - z.avail_out;
            if (produced > 0 && result->WriteBytes(out, produced) != produced) {
                inflateEnd(&z);
                return Z_ERRNO;
            }
        } while (z.avail_out == 0 && rc != Z_STREAM_END);
        // Input left after the end of the compressed stream is ignored.
        if (rc == Z_STREAM_END) {
            status = Z_OK;
            break;
        }
    }
    inflateEnd(&z);
    return status;
}

} // namespace

CSupportStream* ZDecompressStream(CSupportStream* source)
{
    int64_t length = 0;
    // At the end of the source no length is read; it stays 0, which selects the whole source
    // below.
    if (source->GetPosition() < source->GetSize())
        length = source->ReadInt();
    if (length < 0 || length > static_cast<int64_t>(source->GetSize()) - source->GetPosition())
        return nullptr;
    auto* result = new CSupportStream(0);
    CSupportStream view(0);
    if (length != 0) {
        // Keeps the view's destructor from freeing the source's buffer.
        view.SetBorrowed(true);
        view.Attach(source->GetBuffer() + source->GetPosition(), length);
        // Moves past the block before inflating, so the source stands behind it even when
        // inflating fails.
        source->SetPosition(source->GetPosition() + length);
    } else {
        view.AttachRegion(source, 0, false);
        // The copy left the position at the end, where InflateInto would find no input.
        view.SetPosition(0);
    }
    if (dbg_csol != nullptr)
        dbg_csol->Output("ZDecompressStream %d\n", static_cast<int>(length));
    if (InflateInto(&view, result) != Z_OK) {
        delete result;
        return nullptr;
    }
    if (dbg_csol != nullptr)
        dbg_csol->Output("Done ZDecompressStream\n");
    // The caller owns the result. Its size is the grown capacity, not the inflated length: 40000
    // bytes leave a size of 65536, zeros after the data.
    result->SetPosition(0);
    return result;
}

// The -1 lets FromHexString tell a non-digit from the digit 0; 'c' gives 12.
int Hex_DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}
