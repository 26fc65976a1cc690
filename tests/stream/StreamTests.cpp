/*
 * Exercises the byte stream, the zlib reader built on it, the text builder and a few text
 * routines, comparing results with values worked out by hand. Each test makes its own objects on
 * the stack, mostly by writing bytes, moving the position back and reading them again, with tables
 * of cases for the edge inputs. Buffers handed out as plain pointers are given back by the test
 * that asked for them. The file reader set for the last test is process-wide, so that test clears
 * it at its end.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Support/Support_Stream.h"
#include "Files/Support/TextBuilder.h"
#include "Platform/MemoryManager.h"

namespace {

TEST(CSupportStream, WritesGrowByDoubling)
{
    CSupportStream s(0);
    EXPECT_EQ(s.GetBuffer(), nullptr);
    // Each write needs 4 more bytes. The third needs 12, so 8 doubles to 16; the fourth fits
    // exactly in 16; the fifth needs 20, so 16 doubles to 32.
    const int32_t sizes[] = {4, 8, 16, 16, 32};
    for (int32_t expected : sizes) {
        s.WriteInt(0x01020304);
        EXPECT_EQ(s.GetSize(), expected);
    }
    EXPECT_EQ(s.GetPosition(), 20);
    // Integers are stored with the low byte first, whatever notation the value was written in:
    // 0x01020304 becomes 4, 3, 2, 1.
    const uint8_t le[] = {4, 3, 2, 1};
    EXPECT_EQ(std::memcmp(s.GetBuffer(), le, 4), 0);
    // The grown part past the position is zero.
    for (int i = 20; i < 32; ++i)
        EXPECT_EQ(s.GetBuffer()[i], 0);
    // A null source, a count of 0 and a count one above the int32 maximum are each refused, with 0
    // as the number of bytes written.
    EXPECT_EQ(s.WriteBytes(nullptr, 4), 0);
    EXPECT_EQ(s.WriteBytes("x", 0), 0);
    EXPECT_EQ(s.WriteBytes("x", int64_t{1} << 31), 0);
}

TEST(CSupportStream, TypedRoundTripAndBoundedReads)
{
    CSupportStream s(0);
    s.WriteInt(-5);
    s.WriteInt64(INT64_MIN + 3);
    s.WriteReal(0.1);
    s.WriteString("hello");
    s.WriteString(nullptr);
    // Remembered so that the last check can prove the reads consumed exactly what the writes
    // produced, the null string included.
    const int32_t end = s.GetPosition();
    s.SetPosition(0);
    EXPECT_EQ(s.ReadInt(), -5);
    // Origin 1 counts from the current position, so -4 steps back over the int32 just read, and
    // the result is the new position, 0.
    EXPECT_EQ(s.Seek(-4, 1), 0); // back to before the read
    EXPECT_EQ(s.ReadInt(), -5);
    EXPECT_EQ(s.ReadInt64(), INT64_MIN + 3);
    EXPECT_EQ(s.ReadReal(), 0.1);
    char* text = s.ReadString();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "hello");
    // ReadString hands over a separate copy, which the caller must free through MemoryManager.
    MemoryManager::Free(text);
    EXPECT_EQ(s.ReadString(), nullptr); // a length of 0
    EXPECT_EQ(s.GetPosition(), end);

    // Reads that would pass the end give 0 and do not move.
    uint8_t six[6] = {7, 0, 0, 0, 1, 2};
    CSupportStream t(0);
    t.SetBorrowed(true);
    t.Attach(six, 6);
    const struct {
        int64_t position;
        // The last bytes of the array are nonzero, so a read that took only the bytes available
        // would show up as a value other than 0. At position 3 an int32 needs bytes 3 to 6, but
        // the last one is 5.
        int kind; // 0 int32, 1 int64, 2 real
    } cases[] = {{3, 0}, {4, 1}, {0, 1}, {2, 2}, {6, 0}, {100, 0}, {-2, 0}};
    const int32_t tsize = t.GetSize();
    for (const auto& c : cases) {
        // SetPosition accepts places outside the data, such as 100 and -2, and keeps them as
        // given; it is the read that checks the bounds.
        t.SetPosition(c.position);
        const double v = c.kind == 0 ? t.ReadInt() : c.kind == 1 ? static_cast<double>(t.ReadInt64()) : t.ReadReal();
        EXPECT_EQ(v, 0.0) << c.position;
        EXPECT_EQ(t.GetPosition(), static_cast<int32_t>(c.position));
    }
    // Neither moving past the end nor a refused read may grow the buffer, unlike a write.
    EXPECT_EQ(t.GetSize(), tsize);
    uint8_t bytes[8] = {};
    t.SetPosition(4);
    // Raw reads differ from the typed ones: they deliver what is left, here bytes 4 and 5 of 6,
    // and report how many that was.
    EXPECT_EQ(t.ReadBytes(bytes, 8), 2);
    EXPECT_EQ(t.ReadBytes(bytes, 8), 0);
    EXPECT_EQ(t.ReadBytes(nullptr, 1), 0);
}

TEST(CSupportStream, StringLengthsBeyondTheDataAreRefused)
{
    struct Case {
        std::vector<uint8_t> bytes;
        // Once the 4-byte length has been read the position stays behind it, even when the text is
        // refused. With only two bytes the length itself cannot be read, so the position stays at
        // 0.
        int32_t positionAfter;
    };
    const Case cases[] = {
        {{5, 0, 0, 0, 'a', 'b'}, 4},          // 5 bytes announced, 2 left
        {{0xFF, 0xFF, 0xFF, 0xFF, 'a'}, 4},   // negative length
        {{3, 0}, 0},                          // not even a whole length
        {{0, 0, 0, 0}, 4},                    // length 0
    };
    for (const Case& c : cases) {
        CSupportStream s(0);
        s.WriteBytes(c.bytes.data(), static_cast<int64_t>(c.bytes.size()));
        s.SetPosition(0);
        EXPECT_EQ(s.ReadString(), nullptr);
        EXPECT_EQ(s.GetPosition(), c.positionAfter);
    }
}

TEST(CSupportStream, HexText)
{
    CSupportStream s(0);
    EXPECT_EQ(s.ToHexString(), nullptr);
    const uint8_t bytes[] = {0x01, 0xAB};
    s.WriteBytes(bytes, 2);
    char* hex = s.ToHexString();
    // Output digits are upper case, two per byte, and the text is an allocation the caller frees.
    EXPECT_STREQ(hex, "01AB");
    MemoryManager::Free(hex);

    struct Case {
        const char* text;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        {"01AB", {0x01, 0xAB}},
        {"01ab", {0x01, 0xAB}},
        {"ff00e", {0xFF, 0x00}},     // the odd last digit is unpaired
        {"12zz34", {0x12, 0x34}},    // an uncounted pair is not decoded
    };
    for (const Case& c : cases) {
        CSupportStream t(4);
        // Starting with 4 bytes and position 2 shows that decoding replaces the old size and
        // rewinds to 0. The size is half the number of hex digits: "ff00e" has 5, giving 2 bytes,
        // and "12zz34" has 4, also giving 2.
        t.SetPosition(2);
        t.FromHexString(c.text);
        EXPECT_EQ(t.GetPosition(), 0);
        ASSERT_EQ(t.GetSize(), static_cast<int32_t>(c.expected.size())) << c.text;
        EXPECT_EQ(std::memcmp(t.GetBuffer(), c.expected.data(), c.expected.size()), 0) << c.text;
    }
    CSupportStream u(3);
    // Empty text leaves the existing 3-byte buffer in place instead of shrinking it to nothing.
    u.FromHexString("");
    EXPECT_EQ(u.GetSize(), 3);
}

TEST(CSupportStream, BorrowedBuffersAreNeverFreedOrReallocated)
{
    uint8_t outside[6] = {1, 2, 3, 4, 5, 6};
    {
        CSupportStream s(0);
        s.SetBorrowed(true);
        s.Attach(outside, 6);
        EXPECT_EQ(s.ReadInt(), 0x04030201);
        // On a borrowed buffer this must do nothing: the bytes are a stack array that belongs to
        // the test, and the pointer stays attached.
        s.FreeBuffer();
        EXPECT_EQ(s.GetBuffer(), outside);
        // At position 6 of 6 the write needs 10 bytes, which forces the growth. The old bytes are
        // carried over and the borrowed mark is cleared, so the stream then frees its own copy.
        s.SetPosition(6);
        s.WriteInt(9); // grows into an owned copy
        EXPECT_NE(s.GetBuffer(), outside);
        EXPECT_FALSE(s.IsBorrowed());
        EXPECT_EQ(s.GetBuffer()[5], 6);
    }
    EXPECT_EQ(outside[5], 6);

    // Declared ahead of the streams that view it, so it is destroyed after them and its buffer
    // outlives their pointers.
    CSupportStream source(0);
    for (int i = 0; i < 4; ++i)
        source.WriteInt(i);
    source.SetPosition(4);
    CSupportStream view(0);
    // Taking 8 bytes from position 4 also advances the source to 12, which leaves 4 for the next
    // region.
    EXPECT_EQ(view.AttachRegion(&source, 8, true), 8);
    EXPECT_EQ(view.GetBuffer(), source.GetBuffer() + 4);
    EXPECT_EQ(source.GetPosition(), 12);
    CSupportStream tail(0);
    EXPECT_EQ(tail.AttachRegion(&source, 100, true), 4); // the view stops at the source's end
    CSupportStream copy(0);
    source.SetPosition(8);
    EXPECT_EQ(copy.AttachRegion(&source, 100, false), 8);
    EXPECT_EQ(source.GetPosition(), 16);
    CSupportStream whole(0);
    // A count of 0 means the whole source from its start: the position is already 16, at the end,
    // yet 16 bytes are copied and the position does not move.
    EXPECT_EQ(whole.AttachRegion(&source, 0, false), 16);
    EXPECT_EQ(source.GetPosition(), 16);
    EXPECT_EQ(std::memcmp(whole.GetBuffer(), source.GetBuffer(), 16), 0);
}

TEST(CSupportStream, ScrambleAndDescramble)
{
    const std::string text = "show_message(\"Hello\"); // \x7f\x80\xff and zero:";
    // Negative seeds are included because the arithmetic is signed, and INT32_MIN because it has
    // no positive counterpart in 32 bits.
    for (int32_t seed : {0, 1, 249, 12345, -1, -987654321, INT32_MIN}) {
        CSupportStream s(0);
        s.WriteBytes(text.data(), static_cast<int64_t>(text.size()));
        // Written separately since text.size() leaves out the terminator; the zero therefore sits
        // at index text.size().
        s.WriteBytes("\0", 1);
        s.Scramble(seed, 0, 0);
        EXPECT_NE(std::memcmp(s.GetBuffer(), text.data(), text.size()), 0) << seed;
        EXPECT_EQ(s.GetBuffer()[text.size()], 0) << "zero never moves";
        s.Descramble(seed, 0, 0); // count 0: to the end
        EXPECT_EQ(std::memcmp(s.GetBuffer(), text.data(), text.size()), 0) << seed;
    }
    CSupportStream part(0);
    part.WriteBytes("abcdef", 6);
    // The range covers bytes 2 and 3 only, so its neighbours on both sides have to keep their
    // values.
    part.Scramble(77, 2, 2);
    EXPECT_EQ(part.GetBuffer()[0], 'a');
    EXPECT_EQ(part.GetBuffer()[4], 'e');
    part.Descramble(77, 2, 2);
    EXPECT_EQ(std::memcmp(part.GetBuffer(), "abcdef", 6), 0);
}

// Packs text into a zlib stream. The size variable goes in as the room available, the worst case
// from compressBound, and comes back as the bytes used, to which the vector is then cut.
std::vector<uint8_t> Deflate(const std::string& text)
{
    uLongf size = compressBound(text.size());
    std::vector<uint8_t> out(size);
    EXPECT_EQ(compress2(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()), text.size(), 9), Z_OK);
    out.resize(size);
    return out;
}

TEST(ZDecompressStream, LengthPrefixedAndWholeSource)
{
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += "line " + std::to_string(i) + "\n";
    const std::vector<uint8_t> packed = Deflate(text);

    CSupportStream source(0);
    source.WriteInt(static_cast<int32_t>(packed.size()));
    source.WriteBytes(packed.data(), static_cast<int64_t>(packed.size()));
    // A marker behind the packed data: reading 77 afterwards proves that the source was left just
    // past the announced length.
    source.WriteInt(77);
    source.SetPosition(0);
    CSupportStream* out = ZDecompressStream(&source);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->GetPosition(), 0);
    // The output buffer may be larger than the text, so the size is only a lower bound and the
    // comparison takes the first text.size() bytes.
    EXPECT_GE(out->GetSize(), static_cast<int32_t>(text.size()));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out->GetBuffer()), text.size()), text);
    EXPECT_EQ(source.ReadInt(), 77);
    out->Delete();

    // Length 0: the whole source from its start.
    CSupportStream bare(0);
    bare.WriteBytes(packed.data(), static_cast<int64_t>(packed.size()));
    // With the position at the end no length can be read, and the 0 that such a read gives selects
    // the whole source.
    bare.SetPosition(bare.GetSize());
    out = ZDecompressStream(&bare);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out->GetBuffer()), text.size()), text);
    out->Delete();
}

TEST(ZDecompressStream, BadInputGivesNull)
{
    const std::vector<uint8_t> packed = Deflate("some text to pack, some text to pack");
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // The packed text is short enough for its length to fit in the first prefix byte. Cutting 4
    // bytes removes the checksum that ends a zlib stream, so the length is honest but the stream
    // never finishes.
    std::vector<uint8_t> truncated = {static_cast<uint8_t>(packed.size() - 4), 0, 0, 0};
    truncated.insert(truncated.end(), packed.begin(), packed.end() - 4);
    std::vector<uint8_t> tooLong = {0xFF, 0, 0, 0};
    tooLong.insert(tooLong.end(), packed.begin(), packed.end());
    std::vector<uint8_t> garbage = {4, 0, 0, 0, 1, 2, 3, 4};
    const Case cases[] = {{"truncated", truncated}, {"length past the end", tooLong}, {"not deflate", garbage}};
    for (const Case& c : cases) {
        CSupportStream s(0);
        s.WriteBytes(c.bytes.data(), static_cast<int64_t>(c.bytes.size()));
        s.SetPosition(0);
        EXPECT_EQ(ZDecompressStream(&s), nullptr) << c.name;
    }
}

TEST(CTextBuilder, HeapFormAppendsAndFormats)
{
    CTextBuilder b;
    b.Append(nullptr);
    EXPECT_EQ(b.Text(), nullptr);
    b.Append("abc");
    EXPECT_STREQ(b.Text(), "abc");
    EXPECT_EQ(b.Length(), 3);
    EXPECT_LT(b.Length(), b.Capacity());
    const std::string longText(1000, 'x');
    // The result is the total length, not the part just added: 3 for "abc", 1000 for the long text
    // and 6 for the brackets, the bar and -42.
    EXPECT_EQ(b.Printf("[%s|%d]", longText.c_str(), -42), 3 + 1000 + 6);
    EXPECT_EQ(std::string(b.Text()), "abc[" + longText + "|-42]");
    EXPECT_LT(b.Length(), b.Capacity());
    // Script text passes as an argument: its '%' signs are not directives.
    b.Printf("%s", "100% %s %n");
    EXPECT_EQ(std::string(b.Text()).substr(b.Length() - 10), "100% %s %n");
    // After Free the builder is empty but usable, as the next Printf shows by starting again at
    // length 1.
    b.Free();
    EXPECT_EQ(b.Text(), nullptr);
    EXPECT_EQ(b.Capacity(), 0);
    EXPECT_EQ(b.Printf("%d", 7), 1);
    EXPECT_STREQ(b.Text(), "7");
    b.Free();
}

TEST(CTextBuilder, ManagedFormAndGrowthRule)
{
    CTextBuilder b;
    char* end = b.Reserve(10);
    EXPECT_EQ(end, b.Text());
    EXPECT_EQ(b.Capacity(), 15); // (0 -> 10) x 3 / 2
    b.AppendText("0123456789");
    EXPECT_EQ(b.Capacity(), 15);
    // The number takes 11 characters and a terminator, so 10 + 12 = 22 bytes are needed, which the
    // grown capacity just holds. The value is written as a subtraction because 2147483648 does not
    // fit in an int.
    b.AppendInt(-2147483647 - 1); // 12 more bytes: 15 x 3 / 2
    EXPECT_EQ(b.Capacity(), 22);
    b.AppendText(nullptr);
    EXPECT_STREQ(b.Text(), "0123456789-2147483648");
    EXPECT_LT(b.Length(), b.Capacity());
    b.Release();
    EXPECT_EQ(b.Text(), nullptr);
}

TEST(TextRoutines, TrimCopyAndUtf16Length)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"  hello\t\r\n", "hello"},
        {"\xC3\xA9t\xC3\xA9", "t"}, // bytes from 0x80 on count as blanks
        {"\x01\x02 ", ""},
        {"a b", "a b"},
        {"", ""},
    };
    // One variable goes through all cases, so later calls meet the copy left by the one before.
    // Blank text gives an empty string, while null text gives a null pointer.
    char* variable = nullptr;
    for (const Case& c : cases) {
        String_TrimCopy(&variable, c.text);
        ASSERT_NE(variable, nullptr);
        EXPECT_STREQ(variable, c.expected) << c.text;
    }
    String_TrimCopy(&variable, nullptr);
    EXPECT_EQ(variable, nullptr);
    // Counts 16-bit units up to the zero, so 0x263A is one and the 'c' behind the zero is not
    // counted.
    const uint16_t wide[] = {'a', 0x263A, 'b', 0, 'c'};
    EXPECT_EQ(UTF16_StrLen(wide), 3);
}

} // namespace

namespace {

// A stand-in for the runner's whole-file reader: one file, "sound.wav".
bool ReadTestFile(const char* name, std::vector<uint8_t>* bytes)
{
    // A std::string cannot be built from null, so the null-name case depends on LoadFromFile
    // stopping before it calls the reader.
    if (std::string(name) != "sound.wav") return false;
    *bytes = {'R', 'I', 'F', 'F', 1, 2, 3, 4};
    return true;
}

TEST(CSupportStream, LoadFromFileTakesTheBytesAfterTheSkippedOnes)
{
    SupportStream_SetFileReader(ReadTestFile);
    struct Case {
        const char* name;
        int64_t skip;
        std::vector<uint8_t> expected; // empty: no buffer
    };
    const Case cases[] = {
        {"sound.wav", 0, {'R', 'I', 'F', 'F', 1, 2, 3, 4}},
        {"sound.wav", 4, {1, 2, 3, 4}},
        {"sound.wav", -3, {'R', 'I', 'F', 'F', 1, 2, 3, 4}}, // a negative skip skips nothing
        {"sound.wav", 8, {}},                                 // nothing left
        {"sound.wav", int64_t(1) << 62, {}},                  // far past the end
        {"missing.wav", 0, {}},
        {nullptr, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name ? c.name : "(null)") + " skip " + std::to_string(c.skip));
        CSupportStream s(0);
        // Four bytes are written, which is why the position is expected to be 4 after every load,
        // even where no buffer is left.
        s.WriteInt(7); // an old buffer, freed first; the position stays
        s.LoadFromFile(c.name, c.skip);
        EXPECT_EQ(s.GetPosition(), 4);
        EXPECT_EQ(s.GetSize64(), int64_t(c.expected.size()));
        if (c.expected.empty()) {
            EXPECT_EQ(s.GetBuffer(), nullptr);
        } else {
            ASSERT_NE(s.GetBuffer(), nullptr);
            EXPECT_EQ(std::vector<uint8_t>(s.GetBuffer(), s.GetBuffer() + s.GetSize64()), c.expected);
        }
    }
    // A stream that viewed someone else's bytes gets a buffer of its own and
    // leaves the viewed bytes alone.
    uint8_t borrowed[4] = {9, 9, 9, 9};
    CSupportStream view(0);
    view.SetBorrowed(true);
    view.Attach(borrowed, 4);
    // Skipping 6 of the 8 bytes leaves 3 and 4, in a new buffer the stream owns.
    view.LoadFromFile("sound.wav", 6);
    EXPECT_FALSE(view.IsBorrowed());
    ASSERT_NE(view.GetBuffer(), nullptr);
    EXPECT_NE(view.GetBuffer(), borrowed);
    EXPECT_EQ(view.GetSize64(), 2);
    EXPECT_EQ(borrowed[0], 9);
    SupportStream_SetFileReader(nullptr);
}

} // namespace
