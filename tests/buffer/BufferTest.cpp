// The buffer object: typed writes and reads with alignment, growth and wrap,
// seeks, peeks and pokes, block copies, fills, Base64 and digests.
#include "Files/Buffer/IBuffer.h"
#include "Platform/MemoryManager.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The result holds only a number, so the tests pass it by address and never release it.
RValue Num(double d)
{
    RValue v;
    RValue_SetReal(&v, d);
    return v;
}

// Holds the result of a read for the length of a scope. The value is undefined from the start, so
// the destructor has something valid to release even when a call writes no result. Keep one owner
// per object: a member-wise copy would release the same string twice.
struct Value {
    RValue v;
    Value() { RValue_SetUndefined(&v); }
    ~Value() { RValue_Release(&v); }
    // Picks the field that matches the kind, because a buffer read may give an int64 (see the U32
    // case below) and reading val would then reinterpret its bits. It is meant for numbers only;
    // use Text for strings.
    double Real() const
    {
        switch (RValue_Kind(&v)) {
        case KIND_INT32: return v.v32;
        case KIND_INT64: return static_cast<double>(v.v64);
        default: return v.val;
        }
    }
    std::string Text() const { return RValue_Kind(&v) == KIND_STRING ? RValue_GetStringText(&v) : "(not a string)"; }
};

// Returns the buffer's status: 0 for a written value, a negative number for a refusal.
int Write(IBuffer& b, int32_t type, double d)
{
    RValue v = Num(d);
    return b.Write(type, &v);
}

// Returns the value even when the read fails, so a test can check the value left by a failure
// together with its status. Pass no status when only the value matters.
double Read(IBuffer& b, int32_t type, int* status = nullptr)
{
    Value out;
    const int s = b.Read(type, &out.v);
    if (status)
        *status = s;
    return out.Real();
}

// The request is taken modulo 512 and then rounded up to a power of two, with 0 becoming 1. So 600
// gives 88 and then 128, while 512 and 1024 both give 0 and end as 1. The address of the memory
// itself must also be a multiple of the result.
TEST(Buffer, AlignmentIsThePowerOfTwoOfTheRequestModulo512)
{
    struct Case {
        int32_t requested, alignment;
    };
    for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{3, 4}, Case{8, 8}, Case{512, 1}, Case{600, 128}, Case{1024, 1}}) {
        Buffer_Standard b(16, eBuffer_Fixed, c.requested);
        EXPECT_EQ(b.Alignment(), c.alignment) << c.requested;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b.Data()) % static_cast<uintptr_t>(c.alignment), 0u) << c.requested;
    }
}

TEST(Buffer, FixedBufferRefusesWhatDoesNotFit)
{
    Buffer_Standard b(4, eBuffer_Fixed, 1);
    // 4000000000 is above the int32 maximum of 2147483647, so reading it back has to yield an
    // int64 to keep the value positive.
    EXPECT_EQ(Write(b, eBuffer_U32, 4000000000.0), 0);
    EXPECT_EQ(b.Position(), 4);
    // The position is 4 and the value needs 4 more bytes, but the size is 4. A fixed buffer
    // answers -2 for lack of room.
    EXPECT_EQ(Write(b, eBuffer_U32, 1), -2);
    b.Seek(eBuffer_SeekStart, 0);
    Value out;
    EXPECT_EQ(b.Read(eBuffer_U32, &out.v), 0);
    EXPECT_EQ(RValue_Kind(&out.v), KIND_INT64);
    EXPECT_EQ(out.v.v64, 4000000000LL);
    int status = 0;
    // A read without enough bytes reports twice: -3 as the value and -1 as the status.
    EXPECT_EQ(Read(b, eBuffer_U8, &status), -3.0);
    EXPECT_EQ(status, -1);
    b.Seek(eBuffer_SeekStart, 2);
    EXPECT_EQ(Read(b, eBuffer_U32, &status), -3.0); // would run past the end
    // This type is refused with -1, a different status from the -2 for lack of room.
    EXPECT_EQ(Write(b, eBuffer_F16, 1), -1);
}

// The size doubles from its current value until the end of the write fits: 1, 2, 4, 8 for the
// first F64, then 16 because the next byte ends at 9.
TEST(Buffer, GrowBufferDoublesUntilTheValueFits)
{
    Buffer_Standard b(1, eBuffer_Grow, 1);
    EXPECT_EQ(Write(b, eBuffer_F64, 2.5), 0);
    EXPECT_EQ(b.Size(), 8);
    EXPECT_EQ(Write(b, eBuffer_U8, 7), 0);
    EXPECT_EQ(b.Size(), 16);
    // A seek past the end is legal; the next write grows past it, the gap zero.
    b.Seek(eBuffer_SeekStart, 40);
    // The write ends at 42, so the size goes from 16 through 32 to 64. Byte 30 lies in the skipped
    // part and must read as zero.
    EXPECT_EQ(Write(b, eBuffer_U16, 0xBEEF), 0);
    EXPECT_EQ(b.Size(), 64);
    EXPECT_EQ(b.Data()[30], 0);
    b.Seek(eBuffer_SeekStart, 0);
    EXPECT_EQ(Read(b, eBuffer_F64), 2.5);
    // A grow buffer of size 0 (a loaded empty file) gets room for its first value.
    Buffer_Standard empty;
    // Doubling 0 would never reach the needed size, so an empty buffer has to start from the size
    // of the value, here 4.
    EXPECT_EQ(Write(empty, eBuffer_U32, 5), 0);
    EXPECT_EQ(empty.Size(), 4);
}

// The position is rounded up before a value is placed, not after. The U8 leaves it at 1, the U32
// then starts at 4 and ends at 8, with its low byte 4 stored first at index 4.
TEST(Buffer, AlignedWritesAndReads)
{
    Buffer_Standard b(16, eBuffer_Fixed, 4);
    EXPECT_EQ(Write(b, eBuffer_U8, 1), 0);
    EXPECT_EQ(b.Position(), 1);
    EXPECT_EQ(Write(b, eBuffer_U32, 0x01020304), 0);
    EXPECT_EQ(b.Position(), 8);
    EXPECT_EQ(b.Data()[4], 4);
    EXPECT_EQ(b.Data()[7], 1);
}

// The size 6 is not a multiple of the alignment 4, so aligning by position and aligning by total
// distance written give different places. The test pins the second way.
TEST(Buffer, WrapBufferAlignsToTheEndlessStream)
{
    Buffer_Standard b(6, eBuffer_Wrap, 4);
    EXPECT_EQ(Write(b, eBuffer_U32, 0x11111111), 0);
    // The value starts at position 4: its low bytes 01 02 fill 4 and 5, and 03 04 run on into 0
    // and 1. That leaves the position at 2, over part of the first value.
    EXPECT_EQ(Write(b, eBuffer_U32, 0x04030201), 0);
    EXPECT_EQ(b.Position(), 2);
    const uint8_t expected[6] = {0x03, 0x04, 0x11, 0x11, 0x01, 0x02};
    EXPECT_EQ(std::memcmp(b.Data(), expected, 6), 0);
    // Stream offset 8 lies at position 2: the next value starts there.
    EXPECT_EQ(Write(b, eBuffer_U32, 0x0A0B0C0D), 0);
    // Aligning the position 2 itself would have moved the value to 4. It fills 2 to 5 instead, and
    // the stream offset 12 brings the position back to 0.
    EXPECT_EQ(b.Data()[2], 0x0D);
    EXPECT_EQ(b.Data()[5], 0x0A);
    EXPECT_EQ(b.Position(), 0);
    // Reading runs around the end as well.
    b.Seek(eBuffer_SeekStart, 4);
    // Bytes 0B 0A at positions 4 and 5 are followed by 03 04 at 0 and 1, which read low byte first
    // as 0x04030A0B.
    EXPECT_EQ(Read(b, eBuffer_U32), double(0x04030A0B));
}

// Seeking from the end counts backwards: 3 from the end of 10 bytes is 7. Results below zero
// become 0 in a fixed buffer, and each call returns the new position.
TEST(Buffer, SeekBases)
{
    Buffer_Standard b(10, eBuffer_Fixed, 1);
    EXPECT_EQ(b.Seek(eBuffer_SeekEnd, 0), 10);
    EXPECT_EQ(b.Seek(eBuffer_SeekEnd, 20), 0);
    EXPECT_EQ(b.Seek(eBuffer_SeekEnd, 3), 7);
    EXPECT_EQ(b.Seek(eBuffer_SeekStart, -5), 0);
    EXPECT_EQ(b.Seek(eBuffer_SeekStart, 100), 100); // no upper bound
    EXPECT_EQ(b.Seek(eBuffer_SeekRelative, -200), 0);
    EXPECT_EQ(b.Seek(7, 3), 0); // another base changes nothing
    EXPECT_EQ(b.Seek(eBuffer_SeekRelative, 2147483647), 2147483647);
    EXPECT_EQ(b.Seek(eBuffer_SeekRelative, 2147483647), 2147483647); // 64-bit sum, kept in range
    Buffer_Standard w(10, eBuffer_Wrap, 1);
    // A wrap buffer takes the sum modulo its size instead of clamping it: 0 - 3 becomes 7, and
    // then 7 + 25 = 32 becomes 2.
    EXPECT_EQ(w.Seek(eBuffer_SeekRelative, -3), 7);
    EXPECT_EQ(w.Seek(eBuffer_SeekRelative, 25), 2);
}

// The steps share one buffer and depend on the position left by the one before, so their order
// matters. The refused 11-byte write must leave the position at 0, or the next text would not end
// at 3.
TEST(Buffer, TextsAndBools)
{
    Buffer_Standard b(8, eBuffer_Fixed, 1);
    RValue text;
    RValue_SetUndefined(&text);
    RValue_SetString(&text, "abcdefghij");
    EXPECT_EQ(b.Write(eBuffer_String, &text), -2); // 11 bytes do not fit in 8
    RValue_SetString(&text, "hey");
    EXPECT_EQ(b.Write(eBuffer_Text, &text), 0); // no terminator
    EXPECT_EQ(b.Position(), 3);
    RValue_Release(&text);
    b.Seek(eBuffer_SeekStart, 0);
    Value out;
    EXPECT_EQ(b.Read(eBuffer_String, &out.v), 0);
    EXPECT_EQ(out.Text(), std::string("hey\0\0\0\0\0", 3)); // stops at the first zero byte
    b.Data()[0] = 7;
    b.Seek(eBuffer_SeekStart, 0);
    // A bool is read as the raw byte and not reduced to 0 or 1.
    EXPECT_EQ(Read(b, eBuffer_Bool), 7);
    // A text without a terminator before the used size ends there.
    std::memset(b.Data(), 'x', 8);
    b.Seek(eBuffer_SeekStart, 5);
    Value rest;
    EXPECT_EQ(b.Read(eBuffer_String, &rest.v), 0);
    EXPECT_EQ(rest.Text(), "xxx");
    // The three characters from 5 end at 8, and the read still counts one byte for a terminator,
    // so the position lands past the size.
    EXPECT_EQ(b.Position(), 9);
    // The position is still 9 here, so even the short text for a null pointer has no room. After
    // the seek to 0 the same call succeeds.
    EXPECT_EQ(b.WriteString(nullptr), -2);
    b.Seek(eBuffer_SeekStart, 0);
    EXPECT_EQ(b.WriteString(nullptr), 0); // the one-byte text 0x04
    EXPECT_EQ(b.Data()[0], 4);
    EXPECT_EQ(b.Data()[1], 0);
    b.Seek(eBuffer_SeekStart, 0);
    // The returned text belongs to the caller, who gives it back through MemoryManager::Free.
    char* read = b.ReadString();
    EXPECT_STREQ(read, "\x04");
    MemoryManager::Free(read);
}

// Peek and Poke take their own offset and leave the position alone. Outside a fixed buffer a poke
// writes nothing and a peek gives 0; a U16 at offset 3 of 4 bytes is already outside, since it
// needs bytes 3 and 4.
TEST(Buffer, PeekAndPokeStayInside)
{
    Buffer_Standard b(4, eBuffer_Fixed, 1);
    RValue v = Num(0xABCD);
    b.Poke(3, eBuffer_U16, &v); // does not fit: nothing
    b.Poke(-1, eBuffer_U8, &v);
    b.Poke(4, eBuffer_U8, &v);
    EXPECT_EQ(std::vector<uint8_t>(b.Data(), b.Data() + 4), (std::vector<uint8_t>{0, 0, 0, 0}));
    Value out;
    b.Peek(3, eBuffer_U16, &out.v);
    EXPECT_EQ(out.Real(), 0);
    b.Poke(1, eBuffer_U16, &v);
    b.Peek(1, eBuffer_U16, &out.v);
    EXPECT_EQ(out.Real(), 0xABCD);
    EXPECT_EQ(b.Position(), 0);
    Buffer_Standard w(4, eBuffer_Wrap, 1);
    // Texts cannot be peeked: the result is 0 instead of the 0xABCD left in out by the peek
    // before.
    b.Peek(2, eBuffer_String, &out.v);
    EXPECT_EQ(out.Real(), 0);
    w.Poke(7, eBuffer_U16, &v); // offset 3, running around to 0
    EXPECT_EQ(w.Data()[3], 0xCD);
    EXPECT_EQ(w.Data()[0], 0xAB);
    // 11 modulo 4 is 3, the place the poke at offset 7 went to, so both see the same two bytes.
    w.Peek(11, eBuffer_U16, &out.v);
    EXPECT_EQ(out.Real(), 0xABCD);
}

// The eight writes leave the position at 8. Shrinking to 4 puts it outside, and it goes to 0
// rather than to the new end. Bytes gained by growing again are zero, not the old contents.
TEST(Buffer, ResizeKeepsWhatFitsAndResetsAPositionBeyondIt)
{
    Buffer_Standard b(8, eBuffer_Fixed, 1);
    for (int i = 0; i < 8; ++i)
        Write(b, eBuffer_U8, i + 1);
    EXPECT_TRUE(b.Resize(4));
    EXPECT_EQ(b.Position(), 0);
    EXPECT_EQ(b.Data()[3], 4);
    EXPECT_TRUE(b.Resize(6));
    EXPECT_EQ(b.Data()[5], 0);
    EXPECT_FALSE(b.Resize(-1));
    b.AddUser(); // a reader holds the memory: it is not moved
    EXPECT_FALSE(b.Resize(100));
    Buffer_Standard g(2, eBuffer_Grow, 1);
    g.AddUser();
    // Growing for a write needs the memory to move just as Resize does, so it is refused while a
    // user is counted. The position stays put, and the same write works after RemoveUser.
    EXPECT_EQ(Write(g, eBuffer_U32, 1), -2);
    g.RemoveUser();
    EXPECT_EQ(Write(g, eBuffer_U32, 1), 0);
}

// A copy returns the end position in the destination, not the number of bytes, and -1 when there
// is nothing to copy or no room at all. A count of -1 means up to the end of the source.
TEST(Buffer, BlockCopiesClampWrapAndGrow)
{
    const uint8_t source[6] = {1, 2, 3, 4, 5, 6};
    Buffer_Standard fixed(4, eBuffer_Fixed, 1);
    EXPECT_EQ(IBuffer_CopyFromMemory(&fixed, source, 6, 0, -1, 1, false, false, false), 4); // clamped to the room
    EXPECT_EQ(std::vector<uint8_t>(fixed.Data(), fixed.Data() + 4), (std::vector<uint8_t>{0, 1, 2, 3}));
    EXPECT_EQ(IBuffer_CopyFromMemory(&fixed, source, 6, 0, 2, 4, false, false, false), -1);
    EXPECT_EQ(IBuffer_CopyFromMemory(&fixed, source, 0, 0, 2, 0, false, false, false), -1);
    // The source runs 5, 6, 1, 2 from offset 4, and the destination takes them at 3, 0, 1, 2. The
    // end 3 + 4 = 7 wraps to 3, which is the result.
    EXPECT_EQ(IBuffer_CopyFromMemory(&fixed, source, 6, 4, 4, 3, false, true, true), 3); // both sides wrap
    EXPECT_EQ(std::vector<uint8_t>(fixed.Data(), fixed.Data() + 4), (std::vector<uint8_t>{6, 1, 2, 5}));
    Buffer_Standard grow(2, eBuffer_Grow, 1);
    // Bytes 3, 4, 5 go to 5 to 7 of a 2-byte buffer, which first grows to hold the end at 8.
    EXPECT_EQ(IBuffer_CopyFromMemory(&grow, source, 6, 2, 3, 5, true, false, false), 8);
    EXPECT_EQ(grow.Size(), 8);
    EXPECT_EQ(grow.Data()[7], 5);
    uint8_t plain[4] = {};
    // The same wrapping into plain memory: 6, 1, 2 go to 2, 3, 0, and the end 5 modulo 4 gives 1.
    EXPECT_EQ(IBuffer_CopyToMemory(plain, 4, source, 6, 5, 3, 2, true, true), 1);
    EXPECT_EQ(std::vector<uint8_t>(plain, plain + 4), (std::vector<uint8_t>{2, 0, 6, 1}));
    // Between buffers: a fixed destination of size 0 grows like a grow buffer.
    Buffer_Standard zero(1, eBuffer_Fixed, 1);
    zero.Resize(0);
    fixed.Copy(0, -1, &zero, 0);
    EXPECT_EQ(zero.Size(), 4);
}

// WriteData and ReadData return the number of bytes moved and advance the position. The six bytes
// lap the ring of 4: 5 and 6 overwrite 1 and 2 at positions 1 and 2, and the position ends at 7
// modulo 4 = 3.
TEST(Buffer, RawWritesAndReads)
{
    Buffer_Standard w(4, eBuffer_Wrap, 1);
    const uint8_t six[6] = {1, 2, 3, 4, 5, 6};
    w.Seek(eBuffer_SeekStart, 1);
    EXPECT_EQ(w.WriteData(six, 6, 1), 6);
    EXPECT_EQ(w.Position(), 3);
    EXPECT_EQ(std::vector<uint8_t>(w.Data(), w.Data() + 4), (std::vector<uint8_t>{4, 5, 6, 3}));
    uint8_t back[5] = {};
    // Reading five bytes from a ring of four meets the first one again at the end.
    EXPECT_EQ(w.ReadData(back, 5, 1), 5);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 5), (std::vector<uint8_t>{3, 4, 5, 6, 3}));
    Buffer_Standard f(4, eBuffer_Fixed, 1);
    EXPECT_EQ(f.WriteData(six, 3, 2), 4); // clamped to the room left
    EXPECT_EQ(f.WriteData(six, 1, 1), 0);
    EXPECT_EQ(f.WriteData(six, INT64_MAX, 2), 0); // the product overflows: nothing
    Buffer_Standard g(1, eBuffer_Grow, 1);
    EXPECT_EQ(g.WriteData(six, 6, 1), 6);
    // Raw writes grow to exactly the bytes needed; doubling from 1 would have given 8.
    EXPECT_EQ(g.Size(), 6);
}

TEST(Buffer, FillRepeatsAlignedValuesAndEnds)
{
    Buffer_Standard b(10, eBuffer_Fixed, 4);
    std::memset(b.Data(), 0xEE, 10);
    RValue v = Num(0x01020304);
    // The start 1 is rounded up to 4. A second value would need bytes 8 to 11 of a 10-byte buffer,
    // so the last two keep their 0xEE.
    b.Fill(1, -1, eBuffer_U32, &v, -1, true); // values at 4; the gap 1..3 zeroed; 2 bytes left over
    EXPECT_EQ(std::vector<uint8_t>(b.Data(), b.Data() + 10),
              (std::vector<uint8_t>{0xEE, 0, 0, 0, 4, 3, 2, 1, 0xEE, 0xEE}));
    Buffer_Standard one(10, eBuffer_Fixed, 1);
    one.Fill(0, 10, eBuffer_U32, &v, -1, true); // two values fit, the rest is left
    EXPECT_EQ(one.Data()[7], 1);
    EXPECT_EQ(one.Data()[8], 0);
    RValue text;
    RValue_SetUndefined(&text);
    RValue_SetString(&text, "");
    // An empty text advances the fill by nothing, so a loop that only compares positions would
    // never finish. Returning at all is what is tested here.
    one.Fill(0, 10, eBuffer_Text, &text, -1, true); // an empty value fills nothing and ends
    RValue_Release(&text);
}

TEST(Buffer, Base64AndDigestsOfRanges)
{
    Buffer_Standard empty;
    EXPECT_TRUE(empty.Base64Decode("AQID", 0, -1));
    // The size after decoding is not the decoded length: four characters give 3 bytes, and the
    // remaining four are zero.
    EXPECT_EQ(empty.Size(), 7);
    EXPECT_EQ(std::vector<uint8_t>(empty.Data(), empty.Data() + 7), (std::vector<uint8_t>{1, 2, 3, 0, 0, 0, 0}));
    EXPECT_FALSE(empty.Base64Decode(nullptr, 0, -1));
    Value text;
    empty.Base64Encode(&text.v, 0, 3);
    EXPECT_EQ(text.Text(), "AQID");
    // A length past the end is cut to the two zero bytes left at 5 and 6, which encode as AAA=
    // with one padding character.
    empty.Base64Encode(&text.v, 5, 100);
    EXPECT_EQ(text.Text(), "AAA=");

    Buffer_Standard abc(5, eBuffer_Fixed, 1);
    std::memcpy(abc.Data(), "xabcx", 5);
    Value md5, sha1;
    // The range leaves out the x on either side, so the digest is the published one for abc.
    abc.MD5(&md5.v, 1, 3);
    EXPECT_EQ(md5.Text(), "900150983cd24fb0d6963f7d28e17f72");
    abc.SHA1(&sha1.v, 1, 3);
    EXPECT_EQ(sha1.Text(), "a9993e364706816aba3e25717850c26c9cd0d89d");
    abc.SHA1(&sha1.v, 0, -1);
    Buffer_Standard whole(5, eBuffer_Fixed, 1);
    std::memcpy(whole.Data(), "xabcx", 5);
    Value same;
    whole.SHA1(&same.v, -7, 99); // clamped to the whole buffer
    EXPECT_EQ(same.Text(), sha1.Text());
    // A wrap buffer digests around its end: "cxa" then "b" from offset 3.
    Buffer_Standard ring(4, eBuffer_Wrap, 1);
    std::memcpy(ring.Data(), "bcxa", 4);
    ring.MD5(&md5.v, 3, 3); // "abc"
    EXPECT_EQ(md5.Text(), "900150983cd24fb0d6963f7d28e17f72");
    Value untouched;
    Buffer_Standard nothing;
    // With no bytes to digest the result is not written at all, rather than set to the digest of
    // an empty message.
    nothing.MD5(&untouched.v, 0, -1);
    EXPECT_EQ(RValue_Kind(&untouched.v), KIND_UNDEFINED);
}

// This buffer accepts U8 alone and answers -4 for other types. A full one answers -2 and does not
// grow.
TEST(Buffer, FastBufferTakesSingleBytes)
{
    Buffer_Fast b(2, eBuffer_Fast, 8);
    EXPECT_EQ(Write(b, eBuffer_S8, 1), -4);
    // Only the low byte is kept: 258 is 256 + 2, so 2 is read back.
    EXPECT_EQ(Write(b, eBuffer_U8, 258), 0);
    EXPECT_EQ(Write(b, eBuffer_U8, 3), 0);
    EXPECT_EQ(Write(b, eBuffer_U8, 4), -2);
    b.Seek(eBuffer_SeekStart, 0);
    int status = 0;
    EXPECT_EQ(Read(b, eBuffer_U8, &status), 2);
    // A refused type gives the value 0, unlike the -3 that a failed read gives in the standard
    // buffer.
    EXPECT_EQ(Read(b, eBuffer_U16, &status), 0);
    EXPECT_EQ(status, -4);
    Value out;
    b.Peek(1, eBuffer_U8, &out.v);
    EXPECT_EQ(out.Real(), 3);
}

} // namespace
