/*
 * Stores typed values and raw blocks in a byte buffer of fixed, growing or wrapping kind. Encode
 * turns a value into bytes and Decode turns bytes back, with Write, Read, Peek, Poke and Fill
 * placing them. Write and Read work at m_position and first round it up through AlignPosition,
 * while m_alignPhase carries the alignment over the turns of a wrapping buffer. Block copies pass
 * through FitSource, FitDest and CopyAround, which settle the ranges before a byte moves. Resize
 * replaces the memory block, so pointers from before it are stale afterwards, and m_usedSize marks
 * how far the contents reach, up to m_size.
 */
#include "Files/Buffer/IBuffer.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <vector>

#include "Files/Base/Base64.h"
#include "Files/Buffer/Buffer_Digest.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Function/Function_ArgText.h"
#include "Files/IO/LoadSave.h"
#include "Platform/MemoryManager.h"

namespace {
const char kSource[] = "Files/Buffer/IBuffer.cpp";

// Gives the smallest power of two that is not below requested % 512: 100 gives 128, 300 gives 512,
// and 512 itself leaves 0 and gives 1. Negative requests also give 1. The result lies between 1
// and 512, so the divisions by m_alignment elsewhere cannot meet a zero.
int32_t AlignmentFor(int32_t requested)
{
    const int32_t reduced = requested % 512;
    int32_t alignment = 1;
    while (alignment < reduced)
        alignment <<= 1;
    return alignment;
}

int32_t ClampInt32(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

// A value's bytes as a data type stores them.
struct Encoded {
    // Fixed-size types land in bytes, while text is referred to where the text member keeps it. As
    // data points into the struct by default, an Encoded must be filled in place and used before
    // it goes out of scope; a copy would still point at the old object's bytes.
    uint8_t bytes[8];
    const uint8_t* data = bytes;
    int64_t length = 0;
    std::optional<ArgText> text;
};

// T must be at most 8 bytes, the size of the array it is copied into.
template <typename T>
void Put(Encoded* e, T v)
{
    std::memcpy(e->bytes, &v, sizeof v);
    e->length = sizeof v;
}

// False for a type that is not stored or a value that gives no text. With
// signedWide, u16 and u32 are read through the signed 32-bit getter (Fill).
bool Encode(int32_t type, RValue* value, Encoded* e, bool signedWide = false)
{
    switch (type) {
    case eBuffer_U8:
    case eBuffer_S8: Put(e, static_cast<uint8_t>(OBGI32(value, 0))); return true;
    case eBuffer_Bool: Put(e, static_cast<uint8_t>(OBGB(value, 0) ? 1 : 0)); return true;
    case eBuffer_U16:
        Put(e, static_cast<uint16_t>(signedWide ? static_cast<uint32_t>(OBGI32(value, 0)) : OBGU32(value, 0)));
        return true;
    case eBuffer_S16: Put(e, static_cast<uint16_t>(OBGI32(value, 0))); return true;
    case eBuffer_U32: Put(e, signedWide ? static_cast<uint32_t>(OBGI32(value, 0)) : OBGU32(value, 0)); return true;
    case eBuffer_S32: Put(e, OBGI32(value, 0)); return true;
    case eBuffer_F32: Put(e, OBGF(value, 0)); return true;
    case eBuffer_F64: Put(e, OBGR(value, 0)); return true;
    case eBuffer_U64: Put(e, OBGI64(value, 0)); return true;
    // eBuffer_String counts the terminating zero and eBuffer_Text does not, so "abc" takes 4 bytes
    // as the first and 3 as the second. The text stays in e->text because e->data still points to
    // it after the return.
    case eBuffer_String:
    case eBuffer_Text: {
        const char* text = e->text.emplace(value, 0).get();
        if (!text)
            return false;
        e->data = reinterpret_cast<const uint8_t*>(text);
        e->length = static_cast<int64_t>(std::strlen(text)) + (type == eBuffer_String ? 1 : 0);
        return true;
    }
    default: return false;
    }
}

// Releases what out held before overwriting it, so out must already be a valid value.
void SetReal(RValue* out, double d)
{
    RValue_Release(out);
    RValue_SetReal(out, d);
}

// A value of type T from its little-endian bytes at p (any alignment).
template <typename T>
T Load(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Sets out from the little-endian bytes of a data type.
void Decode(int32_t type, const uint8_t* p, RValue* out)
{
    auto setInt32 = [out](int32_t v) {
        RValue_Release(out);
        // The whole 64-bit field is cleared before the 32-bit value is set, so no upper bits of an
        // earlier value stay behind.
        out->v64 = 0;
        out->v32 = v;
        out->flags = 0;
        out->kind = KIND_INT32;
    };
    auto setInt64 = [out](int64_t v) {
        RValue_Release(out);
        out->v64 = v;
        out->flags = 0;
        out->kind = KIND_INT64;
    };
    switch (type) {
    case eBuffer_U8: setInt32(p[0]); break;
    case eBuffer_S8: setInt32(static_cast<int8_t>(p[0])); break;
    case eBuffer_Bool: setInt32(p[0]); break;
    case eBuffer_U16: setInt32(Load<uint16_t>(p)); break;
    case eBuffer_S16: setInt32(Load<int16_t>(p)); break;
    // An unsigned 32-bit value may exceed INT32_MAX, so it goes out as a 64-bit integer: the bytes
    // FF FF FF FF give 4294967295, not -1.
    case eBuffer_U32: setInt64(Load<uint32_t>(p)); break;
    case eBuffer_S32: setInt32(Load<int32_t>(p)); break;
    case eBuffer_F32: SetReal(out, Load<float>(p)); break;
    case eBuffer_F64: SetReal(out, Load<double>(p)); break;
    case eBuffer_U64: setInt64(Load<int64_t>(p)); break;
    default: break;
    }
}

// The remainder brought into 0..m-1 for negative a as well: Mod(-3, 10) is 7, where the plain %
// gives -3. m must be above zero.
int64_t Mod(int64_t a, int64_t m) { return ((a % m) + m) % m; }

// Copies length bytes into a block of size blockSize starting at index, running
// around its end.
void WriteAround(uint8_t* block, int64_t blockSize, int64_t index, const uint8_t* bytes, int64_t length)
{
    // Needs index within 0..blockSize-1 and a block that is not empty. With a block of 10, index 8
    // and length 5, two bytes go to 8 and the other three to 0. A length above blockSize
    // overwrites its own earlier bytes.
    while (length > 0) {
        const int64_t piece = std::min(length, blockSize - index);
        std::memmove(block + index, bytes, static_cast<size_t>(piece));
        bytes += piece;
        length -= piece;
        index = (index + piece) % blockSize;
    }
}

void ReadAround(const uint8_t* block, int64_t blockSize, int64_t index, uint8_t* bytes, int64_t length)
{
    // The same walk as WriteAround in the other direction; a length above blockSize repeats the
    // block's bytes.
    while (length > 0) {
        const int64_t piece = std::min(length, blockSize - index);
        std::memcpy(bytes, block + index, static_cast<size_t>(piece));
        bytes += piece;
        length -= piece;
        index = (index + piece) % blockSize;
    }
}
} // namespace

// Zero means no fixed size: the text types, whose length comes from the contents, and unknown
// types. Read and Peek rely on that zero to tell them apart.
int Buffer_SizeOfType(int32_t type)
{
    switch (type) {
    case eBuffer_U8:
    case eBuffer_S8:
    case eBuffer_Bool: return 1;
    case eBuffer_U16:
    case eBuffer_S16:
    case eBuffer_F16: return 2;
    case eBuffer_U32:
    case eBuffer_S32:
    case eBuffer_F32: return 4;
    case eBuffer_F64:
    case eBuffer_U64: return 8;
    default: return 0;
    }
}

namespace {
// Buffers may be made on worker threads (asynchronous requests).
std::atomic<uint64_t> g_nextSerial{1};
} // namespace

// Relaxed order is enough because the serial has to be unique but orders no other memory. The
// scratch value starts as a real, the state in which WriteString and ReadString leave it again.
IBuffer::IBuffer() : m_serial(g_nextSerial.fetch_add(1, std::memory_order_relaxed)) { RValue_SetReal(&m_scratch, 0.0); }

IBuffer::IBuffer(int32_t size, int32_t kind, int32_t requestedAlignment) : IBuffer()
{
    m_type = kind;
    m_alignment = AlignmentFor(requestedAlignment);
    // A size out of range makes an empty buffer instead of failing; the block then still holds
    // m_alignment bytes.
    if (size < 0 || size > BUFFER_MAX_SIZE)
        size = 0;
    m_allocSize = int64_t(size) + m_alignment;
    m_raw = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(m_allocSize), kSource, __LINE__, true));
    // Moves the start up to the next aligned address. With alignment 16 and a block whose address
    // is 4 past a multiple of 16, the shift is 12. The shift is at most m_alignment - 1, which the
    // extra bytes of m_allocSize cover.
    m_data = m_raw + ((m_alignment - reinterpret_cast<uintptr_t>(m_raw) % m_alignment) % m_alignment);
    m_size = size;
    m_usedSize = size;
}

// Uses the given memory as it is, without shifting it to an aligned address, and a null pointer
// gives size 0. With owns set, the destructor or the next Resize frees the memory through
// MemoryManager, so it must come from there.
IBuffer::IBuffer(uint8_t* memory, int32_t size, int32_t kind, int32_t requestedAlignment, bool owns) : IBuffer()
{
    m_type = kind;
    m_alignment = AlignmentFor(requestedAlignment);
    m_raw = memory;
    m_data = memory;
    m_size = memory && size > 0 ? size : 0;
    m_allocSize = m_size;
    m_usedSize = m_size;
    m_owns = owns;
}

IBuffer::~IBuffer()
{
    // m_raw is the pointer that was allocated; m_data may lie some bytes behind it and must not be
    // freed.
    if (m_owns)
        MemoryManager::Free(m_raw);
    RValue_Release(&m_scratch);
}

// Raises the mark to end but does not lower it for a smaller end. The limit m_size also pulls the
// mark down after Resize has made the buffer smaller.
void IBuffer::UpdateUsed(int64_t end)
{
    m_usedSize = static_cast<int32_t>(std::min<int64_t>(m_size, std::max<int64_t>(end, m_usedSize)));
}

// Rounds up the position as counted over all turns, not the index in the block. For a wrapping
// buffer of size 10 and alignment 4, position 9 with phase 0 goes to 12, which is index 2 of the
// next turn with phase 10 % 4 = 2. Index 2 plus phase 2 is a multiple of 4, so a second call
// leaves it there.
void IBuffer::AlignPosition()
{
    const int64_t a = m_alignment;
    int64_t p = (int64_t(m_position) + m_alignPhase + a - 1) / a * a - m_alignPhase;
    if (IsWrap() && m_size > 0 && p >= m_size) {
        const int64_t turns = p / m_size;
        p -= turns * m_size;
        m_alignPhase = static_cast<int32_t>((m_alignPhase + turns % a * (m_size % a)) % a);
    }
    m_position = ClampInt32(p);
}

// Gives 0 when written, -1 for a value or type that cannot be encoded and -2 when there is no
// room. The position is aligned before the checks, so even a failed write may have moved it.
int IBuffer::Write(int32_t type, RValue* value)
{
    AlignPosition();
    if (m_position >= m_size && m_type != eBuffer_Grow)
        return -2;
    Encoded e;
    if (type == eBuffer_F16 || !Encode(type, value, &e))
        return -1;
    const int64_t end = int64_t(m_position) + e.length;
    if (end > m_size) {
        if (m_type == eBuffer_Grow) {
            if (end > BUFFER_MAX_SIZE)
                return -2;
            // Doubles until the value fits: size 10 with an end of 25 goes to 20, then 40. An
            // empty buffer starts from 1, since doubling 0 would not end, and the result is capped
            // at BUFFER_MAX_SIZE, which end was checked against above.
            int64_t size = m_size > 0 ? m_size : 1;
            while (size < end)
                size *= 2;
            if (!Resize(static_cast<int32_t>(std::min<int64_t>(size, BUFFER_MAX_SIZE))))
                return -2;
        } else if (!IsWrap()) {
            return -2;
        }
    }
    if (IsWrap()) {
        // Byte by byte around the end; each turn moves the alignment phase on.
        for (int64_t i = 0; i < e.length; ++i) {
            m_data[m_position++] = e.data[i];
            if (m_position >= m_size) {
                m_position = 0;
                m_alignPhase = (m_alignPhase + m_size) % m_alignment;
            }
        }
        UpdateUsed(m_position);
        return 0;
    }
    if (e.length > 0)
        std::memcpy(m_data + m_position, e.data, static_cast<size_t>(e.length));
    m_position = static_cast<int32_t>(end);
    UpdateUsed(end);
    return 0;
}

// Starts by setting out to 0.0, and a read at or past the end leaves -3.0 in it and returns -1. As
// in Write, the alignment step moves the position before that check.
int IBuffer::Read(int32_t type, RValue* out)
{
    SetReal(out, 0.0);
    AlignPosition();
    if (m_position >= m_size) {
        SetReal(out, -3.0);
        return -1;
    }
    if (type == eBuffer_String || type == eBuffer_Text) {
        // Text is searched up to the used mark, not the full size, and does not run around the end
        // even in a wrapping buffer. Without a terminating zero the text ends at this limit.
        const int64_t limit = std::max<int64_t>(0, int64_t(std::min(m_usedSize, m_size)) - m_position);
        const uint8_t* start = m_data + m_position;
        const void* zero = std::memchr(start, 0, static_cast<size_t>(limit));
        const int64_t length = zero ? static_cast<const uint8_t*>(zero) - start : limit;
        char* text = static_cast<char*>(MemoryManager::Alloc(static_cast<size_t>(length) + 1, kSource, __LINE__, false));
        std::memcpy(text, start, static_cast<size_t>(length));
        text[length] = '\0';
        RValue_SetStringOwned(out, text);
        // Steps over the terminator as well. When none was found this can put the position past
        // the end; in a wrapping buffer the next AlignPosition folds it back.
        m_position = ClampInt32(int64_t(m_position) + length + 1);
        return 0;
    }
    const int n = Buffer_SizeOfType(type);
    const int64_t end = int64_t(m_position) + n;
    if (end > m_size && !IsWrap()) {
        SetReal(out, -3.0);
        return -1;
    }
    // Collected in a local array first, because a value in a wrapping buffer may lie partly at the
    // end and partly at the start of the block.
    uint8_t bytes[8] = {};
    if (IsWrap()) {
        for (int i = 0; i < n; ++i) {
            bytes[i] = m_data[m_position++];
            if (m_position >= m_size) {
                m_position = 0;
                m_alignPhase = (m_alignPhase + m_size) % m_alignment;
            }
        }
    } else {
        std::memcpy(bytes, m_data + m_position, static_cast<size_t>(n));
        m_position = static_cast<int32_t>(end);
    }
    if (type == eBuffer_F16 || n == 0)
        return -1;
    Decode(type, bytes, out);
    return 0;
}

// Returns the new position, or the old one for an unknown base. A seek may land past the end of a
// buffer that does not wrap; it is the next Read or Write that deals with it.
int32_t IBuffer::Seek(int32_t base, int32_t offset)
{
    switch (base) {
    case eBuffer_SeekStart:
        m_position = std::max(offset, 0);
        m_alignPhase = 0;
        break;
    case eBuffer_SeekRelative: {
        int64_t p = int64_t(m_position) + offset;
        const int64_t a = m_alignment;
        if (IsWrap() && m_size > 0) {
            if (p < 0) {
                // Counts the turns needed to bring p back to 0 or above, rounded up. With size 10,
                // alignment 4 and p = -3, one turn gives 7. Going back a turn takes size % a = 2
                // off the phase, done by adding 4 - 2 so that it stays non-negative: phase 0
                // becomes 2.
                const int64_t turns = (-p + m_size - 1) / m_size;
                p += turns * m_size;
                m_alignPhase = static_cast<int32_t>((m_alignPhase + turns % a * (a - m_size % a)) % a);
            } else if (p >= m_size) {
                const int64_t turns = p / m_size;
                p -= turns * m_size;
                m_alignPhase = static_cast<int32_t>((m_alignPhase + turns % a * (m_size % a)) % a);
            }
        } else if (p < 0) {
            p = 0;
        }
        m_position = ClampInt32(p);
        break;
    }
    case eBuffer_SeekEnd:
        // The offset counts backwards from the end: size 10 and offset 3 give 7. Negative offsets
        // stay at the end and large ones stop at 0.
        m_position = m_size - std::clamp(offset, 0, m_size);
        m_alignPhase = 0;
        break;
    default: break;
    }
    return m_position;
}

// Reads without moving the position or aligning the offset. Text types, unknown types and ranges
// outside the block leave 0.0 in out.
void IBuffer::Peek(int32_t offset, int32_t type, RValue* out)
{
    SetReal(out, 0.0);
    const int n = Buffer_SizeOfType(type);
    if (offset < 0 || n == 0 || type == eBuffer_F16 || m_size <= 0)
        return;
    uint8_t bytes[8];
    if (IsWrap()) {
        ReadAround(m_data, m_size, offset % m_size, bytes, n);
    } else {
        if (int64_t(offset) + n > m_size)
            return;
        std::memcpy(bytes, m_data + offset, static_cast<size_t>(n));
    }
    Decode(type, bytes, out);
}

// Writes at an exact offset without moving the position. Growing buffers are not enlarged here: a
// value that does not fit whole is dropped, unless the buffer wraps.
void IBuffer::Poke(int32_t offset, int32_t type, RValue* value)
{
    if (offset < 0 || type == eBuffer_F16 || m_size <= 0)
        return;
    Encoded e;
    if (!Encode(type, value, &e) || e.length == 0)
        return;
    if (IsWrap()) {
        const int64_t index = offset % m_size;
        // Text longer than a wrapping block is cut to its first m_size bytes, so the write does
        // not run over its own start.
        WriteAround(m_data, m_size, index, e.data, std::min<int64_t>(e.length, m_size));
        UpdateUsed(index + e.length);
        return;
    }
    if (int64_t(offset) + e.length > m_size)
        return;
    std::memcpy(m_data + offset, e.data, static_cast<size_t>(e.length));
    UpdateUsed(int64_t(offset) + e.length);
}

bool IBuffer::Resize(int32_t newSize)
{
    // A use count above zero forbids replacing the block, so callers must be ready for a false
    // even for a valid size.
    if (newSize < 0 || newSize > BUFFER_MAX_SIZE || m_inUseCount > 0)
        return false;
    const int64_t allocSize = int64_t(newSize) + m_alignment;
    // Only the bytes the old block does not fill are cleared.
    uint8_t* raw = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(allocSize), kSource, __LINE__, false));
    uint8_t* data = raw + ((m_alignment - reinterpret_cast<uintptr_t>(raw) % m_alignment) % m_alignment);
    const int64_t kept = m_data ? std::min(m_size, newSize) : 0;
    std::memset(raw, 0, static_cast<size_t>(data - raw));
    if (kept > 0)
        std::memcpy(data, m_data, static_cast<size_t>(kept));
    std::memset(data + kept, 0, static_cast<size_t>(raw + allocSize - (data + kept)));
    // The old block is released after its bytes were copied. Memory that was merely lent is left
    // to its owner, and from here on the buffer owns the new block.
    if (m_owns)
        MemoryManager::Free(m_raw);
    m_raw = raw;
    m_data = data;
    m_allocSize = allocSize;
    m_owns = true;
    m_size = newSize;
    // A position that no longer lies in the block starts again at 0, and the phase with it, as it
    // described a turn of the old size.
    if (m_position >= newSize) {
        m_position = 0;
        m_alignPhase = 0;
    }
    // Brings the used mark within the new size when the buffer shrank. Growing from 10 to 40 bytes
    // leaves a mark of 10 as it is until more is written.
    UpdateUsed(m_position);
    return true;
}

namespace {
// The source range of a block copy of k bytes (negative: the whole source)
// from s in a block of L bytes: wrapped into the block (*wraps when it runs
// past the end) or clamped to it.
void FitSource(int64_t L, bool wrapSource, int64_t* s, int64_t* k, bool* wraps)
{
    // The whole length is put in first so that the clamp below can shorten it: L = 10 with s = 4
    // and k = -1 ends as 6 bytes. A wrapped source keeps its full k, which may exceed L and then
    // repeats the block. L must be above zero.
    if (*k < 0)
        *k = L;
    *wraps = false;
    if (wrapSource) {
        *s = Mod(*s, L);
        *wraps = *s + *k > L;
    } else {
        *s = std::clamp<int64_t>(*s, 0, L - 1);
        *k = std::min(*k, L - *s);
    }
}

// The destination of the copy in a block of D bytes that does not grow:
// wrapped into it, or clamped; false when the offset is past its end.
bool FitDest(int64_t D, bool wrapDest, int64_t* d, int64_t* k, bool* wraps)
{
    *wraps = false;
    // A wrapped destination keeps k, while a clamped one cuts it to the room left. A negative
    // offset becomes 0 without skipping source bytes.
    if (wrapDest) {
        *d = Mod(*d, D);
        *wraps = *d + *k > D;
        return true;
    }
    *d = std::max<int64_t>(*d, 0);
    if (*d >= D)
        return false;
    *k = std::min(*k, D - *d);
    return true;
}

// Copies k bytes, in pieces that run around either block's end when one
// wraps; written(end) follows each piece. The offset after the last byte.
template <typename Written>
int64_t CopyAround(uint8_t* out, int64_t D, const uint8_t* src, int64_t L, int64_t s, int64_t k, int64_t d,
                   bool wraps, Written written)
{
    if (k <= 0)
        return d;
    if (!wraps) {
        std::memmove(out + d, src + s, static_cast<size_t>(k));
        written(d + k);
        return d + k;
    }
    while (k > 0) {
        // Each piece stops at whichever end comes first. With D = 10, d = 8, L = 6, s = 4 and k =
        // 5, two bytes go to 8, then three from source offset 0 go to 0, and the result is 3. The
        // offset is taken modulo D here, so a copy ending exactly at the block's end gives 0,
        // where the straight copy above gives D.
        const int64_t piece = std::min({k, D - d, L - s});
        std::memmove(out + d, src + s, static_cast<size_t>(piece));
        written(d + piece);
        k -= piece;
        d = (d + piece) % D;
        s = (s + piece) % L;
    }
    return d;
}
} // namespace

int64_t IBuffer_CopyFromMemory(IBuffer* buffer, const void* source, int64_t sourceLength, int64_t s, int64_t k,
                               int64_t d, bool grow, bool wrapDest, bool wrapSource)
{
    if (!buffer || !source || sourceLength <= 0)
        return -1;
    bool sourceWraps = false;
    // The source range is settled first because a growing destination needs the real k, not a
    // negative one, to work out its new size.
    FitSource(sourceLength, wrapSource, &s, &k, &sourceWraps);
    bool destWraps = false;
    if (!grow) {
        if (buffer->Size() <= 0 || !FitDest(buffer->Size(), wrapDest, &d, &k, &destWraps))
            return -1;
    } else {
        // Grows to exactly d + k, without the doubling of Write. Bytes between the old end and d
        // are zero, as Resize clears what it adds.
        d = std::max<int64_t>(d, 0);
        if (d + k > buffer->Size() &&
            (d + k > BUFFER_MAX_SIZE || !buffer->Resize(static_cast<int32_t>(d + k))))
            return -1;
    }
    return CopyAround(buffer->Data(), buffer->Size(), static_cast<const uint8_t*>(source), sourceLength, s, k, d,
                      sourceWraps || destWraps, [buffer](int64_t end) { buffer->UpdateUsed(end); });
}

int64_t IBuffer_CopyToMemory(void* dest, int64_t D, const void* source, int64_t L, int64_t s, int64_t k, int64_t d,
                             bool wrapDest, bool wrapSource)
{
    if (!dest || D <= 0 || !source || L <= 0)
        return -1;
    bool sourceWraps = false;
    FitSource(L, wrapSource, &s, &k, &sourceWraps);
    bool destWraps = false;
    if (!FitDest(D, wrapDest, &d, &k, &destWraps))
        return -1;
    return CopyAround(static_cast<uint8_t*>(dest), D, static_cast<const uint8_t*>(source), L, s, k, d,
                      sourceWraps || destWraps, [](int64_t) {});
}

void IBuffer::Copy(int32_t sourceOffset, int32_t size, IBuffer* dest, int32_t destOffset)
{
    if (!dest)
        return;
    // An empty destination of any kind is sized by the copy; after that its kind decides whether
    // the bytes grow it, wrap or are cut off.
    IBuffer_CopyFromMemory(dest, m_data, m_size, sourceOffset, size, destOffset,
                           dest->Kind() == eBuffer_Grow || dest->Size() == 0, dest->Kind() == eBuffer_Wrap, IsWrap());
}

bool IBuffer::CopyFromBlock(const void* block, int64_t blockLength, int32_t sourceOffset, int32_t size, int32_t destOffset)
{
    IBuffer_CopyFromMemory(this, block, blockLength, sourceOffset, size, destOffset, m_type == eBuffer_Grow || m_size == 0,
                           IsWrap(), false);
    return true;
}

// Clamps the range to the block and does not wrap it, whatever the buffer's kind. With size 10,
// offset 8 and size 5 give 2 bytes, and offset 15 gives the last byte. False means there are no
// bytes, with the length left at 0.
bool IBuffer::CopyRange(int32_t offset, int32_t size, const uint8_t** bytes, int64_t* length) const
{
    *bytes = m_data;
    *length = 0;
    if (m_size <= 0)
        return false;
    const int64_t start = std::clamp<int64_t>(offset, 0, m_size - 1);
    const int64_t count = size < 0 ? m_size - start : std::min<int64_t>(size, m_size - start);
    *bytes = m_data + start;
    *length = count;
    return count > 0;
}

// Writes raw bytes at the position without aligning it and returns the number of bytes taken. The
// division in the check keeps count * elementSize from overflowing.
int64_t IBuffer::WriteData(const void* source, int64_t count, int64_t elementSize)
{
    if (count <= 0 || elementSize <= 0 || count > BUFFER_MAX_SIZE / elementSize)
        return 0;
    int64_t k = count * elementSize;
    const uint8_t* src = static_cast<const uint8_t*>(source);
    if (m_type == eBuffer_Grow) {
        const int64_t p = std::max(m_position, 0);
        if (p + k > m_size && (p + k > BUFFER_MAX_SIZE || !Resize(static_cast<int32_t>(p + k))))
            return 0;
        std::memcpy(m_data + p, src, static_cast<size_t>(k));
        m_position = static_cast<int32_t>(p + k);
        UpdateUsed(p + k);
        return k;
    }
    if (m_size <= 0)
        return 0;
    if (IsWrap()) {
        // Only the last size bytes survive a write around the end.
        const int64_t p = Mod(m_position, m_size);
        // With size 10, position 3 and 25 bytes, the first 15 would be overwritten anyway, so the
        // last 10 are written from index (3 + 15) % 10 = 8. The position still advances by all 25
        // and ends at 8.
        const int64_t skipped = std::max<int64_t>(0, k - m_size);
        WriteAround(m_data, m_size, (p + skipped) % m_size, src + skipped, k - skipped);
        m_position = static_cast<int32_t>((p + k) % m_size);
        UpdateUsed(std::min<int64_t>(p + k, m_size));
        return k;
    }
    if (m_position >= m_size)
        return 0;
    const int64_t p = std::max(m_position, 0);
    // The cut is made in bytes, so the last element may be stored in part: with 10 bytes left,
    // 4-byte elements leave two whole ones and a half.
    k = std::min<int64_t>(k, m_size - p);
    std::memcpy(m_data + p, src, static_cast<size_t>(k));
    m_position = static_cast<int32_t>(p + k);
    UpdateUsed(p + k);
    return k;
}

// Reads up to the buffer's size and not the used mark. A wrapping buffer delivers the full amount
// by repeating its contents, while others return what is left, or 0 at the end.
int64_t IBuffer::ReadData(void* dest, int64_t count, int64_t elementSize)
{
    if (count <= 0 || elementSize <= 0 || count > BUFFER_MAX_SIZE / elementSize || m_size <= 0)
        return 0;
    int64_t k = count * elementSize;
    uint8_t* out = static_cast<uint8_t*>(dest);
    if (IsWrap()) {
        const int64_t p = Mod(m_position, m_size);
        for (int64_t done = 0; done < k;) {
            const int64_t piece = std::min(k - done, int64_t(m_size));
            ReadAround(m_data, m_size, (p + done) % m_size, out + done, piece);
            done += piece;
        }
        m_position = static_cast<int32_t>((p + k) % m_size);
        return k;
    }
    const int64_t p = std::max(m_position, 0);
    if (p >= m_size)
        return 0;
    k = std::min<int64_t>(k, m_size - p);
    std::memcpy(out, m_data + p, static_cast<size_t>(k));
    m_position = static_cast<int32_t>(p + k);
    return k;
}

int IBuffer::WriteString(const char* text)
{
    static const char kNullText[] = {4, 0};
    // m_scratch holds a plain real between calls, so it can be set without releasing it first; the
    // lines after the write restore that state. A null text is written as kNullText instead of
    // being skipped.
    RValue_SetString(&m_scratch, text ? text : kNullText);
    const int result = Write(eBuffer_String, &m_scratch);
    RValue_Release(&m_scratch);
    RValue_SetReal(&m_scratch, 0.0);
    return result;
}

char* IBuffer::ReadString()
{
    Read(eBuffer_String, &m_scratch);
    // The text is duplicated because m_scratch is released just below. Null comes back when Read
    // produced no string, as at the end of the buffer.
    char* text = RValue_Kind(&m_scratch) == KIND_STRING ? String_Duplicate(RValue_GetStringText(&m_scratch)) : nullptr;
    RValue_Release(&m_scratch);
    RValue_SetReal(&m_scratch, 0.0);
    return text;
}

// Repeats one value over the range. With valueLength 0 the values start at aligned offsets; a
// valueLength above zero is the exact step between them and also cuts a longer value. An offset
// outside a buffer that does not wrap does nothing.
void IBuffer::Fill(int32_t offset, int32_t size, int32_t type, RValue* value, int32_t valueLength, bool zeroGaps)
{
    if (m_size <= 0 || type == eBuffer_F16)
        return;
    Encoded e;
    if (!Encode(type, value, &e, true) || e.length == 0)
        return;
    const int64_t S = m_size;
    int64_t o = offset;
    int64_t k = size < 0 ? S : size;
    if (IsWrap()) {
        o = Mod(o, S);
    } else {
        if (o < 0 || o >= S)
            return;
        k = std::min(k, S - o);
    }
    const int64_t end = o + k;
    // Example with size 10, alignment 4, a 2-byte type, offset 1 and the whole size: bytes 1 to 3
    // are a gap, values go to 4 and 8, and bytes 6 and 7 are a gap between them.
    const int64_t a = m_alignment;
    auto aligned = [a](int64_t x) { return (x + a - 1) / a * a; };
    auto gap = [&](int64_t from, int64_t to) {
        for (int64_t at = from; at < to;) {
            const int64_t index = at % S;
            const int64_t piece = std::min(to - at, S - index);
            if (zeroGaps)
                std::memset(m_data + index, 0, static_cast<size_t>(piece));
            // Gaps count as used even when their bytes are left as they were.
            UpdateUsed(index + piece);
            at += piece;
        }
    };
    const int64_t width = valueLength > 0 ? std::min<int64_t>(valueLength, e.length) : e.length;
    int64_t start = valueLength > 0 ? o : aligned(o);
    gap(o, std::min(start, end));
    // A value that would pass the end of the range is not started, so no partial value is left
    // there. start keeps running past S in a wrapping buffer and is reduced where it is used.
    while (start + width <= end) {
        WriteAround(m_data, S, start % S, e.data, std::min(width, S));
        UpdateUsed(start % S + std::min(width, S - start % S));
        const int64_t next = valueLength > 0 ? start + valueLength : aligned(start + e.length);
        gap(start + width, std::min(next, end));
        start = next;
    }
}

bool IBuffer::Save(const char* name, int32_t offset, int32_t size)
{
    const uint8_t* bytes = nullptr;
    int64_t length = 0;
    // The result can be ignored: an empty buffer leaves a length of 0, and the save call is still
    // made with it.
    CopyRange(offset, size, &bytes, &length);
    return LoadSave_WriteSaveFile(name, bytes, static_cast<size_t>(length));
}

bool IBuffer::Load(const char* name, int32_t sourceOffset, int32_t size, int32_t destOffset)
{
    // Web addresses are turned away before the file system is asked; the comparison is
    // case-sensitive.
    if (!name || std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0)
        return false;
    std::vector<uint8_t> bytes;
    if (!LoadSave_ReadExistingFile(name, &bytes))
        return false;
    CopyFromBlock(bytes.data(), static_cast<int64_t>(bytes.size()), sourceOffset, size, destOffset);
    return true;
}

void IBuffer::Base64Encode(RValue* out, int32_t offset, int32_t size)
{
    const uint8_t* bytes = nullptr;
    int64_t length = 0;
    CopyRange(offset, size, &bytes, &length);
    // Four characters for every three bytes begun, plus the terminator: 5 bytes need 2 * 4 + 1 =
    // 9.
    const size_t capacity = static_cast<size_t>((length + 2) / 3 * 4 + 1);
    char* text = static_cast<char*>(MemoryManager::Alloc(capacity, kSource, __LINE__, false));
    Base64_Encode(bytes, static_cast<size_t>(length), text);
    RValue_SetStringOwned(out, text);
}

bool IBuffer::Base64Decode(const char* text, int32_t destOffset, int32_t size)
{
    if (!text)
        return false;
    const size_t length = std::strlen(text);
    // Four characters carry three bytes, so 8 characters need 6; the block has 4 bytes more than
    // that, and zeros where nothing is decoded.
    std::vector<uint8_t> block(length * 3 / 4 + 4, 0);
    Base64_Decode(text, block.data(), block.size(), false);
    return CopyFromBlock(block.data(), static_cast<int64_t>(block.size()), 0, size, destOffset);
}

namespace {
// Feeds the range to a digest: a wrap buffer runs around its end as often as
// the size asks; other buffers clamp the range to the block.
template <typename Feed>
bool DigestRange(const uint8_t* data, int32_t bufferSize, bool wrap, int32_t offset, int32_t size, Feed feed)
{
    if (bufferSize <= 0)
        return false;
    const int64_t S = bufferSize;
    int64_t k = size < 0 ? S : size;
    int64_t at;
    if (wrap) {
        at = Mod(offset, S);
    } else {
        at = std::clamp<int64_t>(offset, 0, S - 1);
        k = std::min(k, S - at);
    }
    // With a wrapping buffer of 10, offset 8 and size 25, the digest is fed pieces of 2, 10, 10
    // and 3 bytes, which gives the same result as one continuous run.
    while (k > 0) {
        const int64_t piece = std::min(k, S - at);
        feed(data + at, static_cast<size_t>(piece));
        k -= piece;
        at = (at + piece) % S;
    }
    return true;
}
} // namespace

void IBuffer::MD5(RValue* out, int32_t offset, int32_t size)
{
    MD5Context context;
    MD5_Init(&context);
    // An empty buffer leaves out untouched. A size of 0 in a buffer that has bytes still gives a
    // digest, that of no input.
    if (!DigestRange(m_data, m_size, IsWrap(), offset, size,
                     [&](const uint8_t* p, size_t n) { MD5_Update(&context, p, n); }))
        return;
    MD5_Final(&context);
    // Two hex digits for each of the 16 digest bytes, plus the terminator; SHA1 below needs 41 for
    // its 20 bytes.
    char hex[33];
    MD5_FormatHex(context.digest, hex);
    RValue_SetString(out, hex);
}

void IBuffer::SHA1(RValue* out, int32_t offset, int32_t size)
{
    SHA1Context context;
    SHA1_Reset(&context);
    if (!DigestRange(m_data, m_size, IsWrap(), offset, size,
                     [&](const uint8_t* p, size_t n) { SHA1_Input(&context, p, n); }))
        return;
    SHA1_Result(&context);
    char hex[41];
    SHA1_FormatHex(&context, hex);
    RValue_SetString(out, hex);
}

// Handles single unsigned bytes and nothing else, which lets it skip alignment, wrapping and
// growth. Other types give -4 and a position outside the block gives -2.
int Buffer_Fast::Write(int32_t type, RValue* value)
{
    if (type != eBuffer_U8)
        return -4;
    if (m_position >= m_size || m_position < 0)
        return -2;
    m_data[m_position++] = static_cast<uint8_t>(OBGI32(value, 0));
    return 0;
}

// Failures leave 0.0 in out, unlike IBuffer::Read, which puts -3.0 there at the end, so callers
// must go by the return code.
int Buffer_Fast::Read(int32_t type, RValue* out)
{
    SetReal(out, 0.0);
    if (type != eBuffer_U8)
        return -4;
    if (m_position >= m_size || m_position < 0)
        return -2;
    SetReal(out, m_data[m_position++]);
    return 0;
}

void Buffer_Fast::Peek(int32_t offset, int32_t type, RValue* out)
{
    SetReal(out, 0.0);
    if (type == eBuffer_U8 && offset >= 0 && offset < m_size)
        SetReal(out, m_data[offset]);
}

// An offset outside the block or another type is ignored without a sign to the caller.
void Buffer_Fast::Poke(int32_t offset, int32_t type, RValue* value)
{
    if (type == eBuffer_U8 && offset >= 0 && offset < m_size)
        m_data[offset] = static_cast<uint8_t>(OBGI32(value, 0));
}
