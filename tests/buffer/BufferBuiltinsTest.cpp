// The buffer table and the buffer_ built-ins, called as compiled code calls them.
#include "Files/Buffer/Buffer_Functions.h"
#include "Files/IO/LoadSave.h"
#include "Files/Runner/GameFile.h"
#include "support/BuiltinHarness.h"
#include "support/Process.h"
#include "support/TestPaths.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using harness::Num;
using harness::OfKind;
using harness::Str;

namespace {

// The buffer table is global while the harness is new for each test. Emptying the table after each
// test lets the next one count on its first buffer having index 0.
class BufferBuiltinsTest : public ::testing::Test {
protected:
    void TearDown() override { Buffer_FreeAll(); }
    BuiltinHarness h{InitBufferFunctions};

    // For calls that should succeed: fails the test if the built-in reported anything, then
    // returns the number. Tests that expect a report use h.Call instead.
    double Real(const std::string& name, std::vector<RValue> args)
    {
        BuiltinCall c = h.Call(name, std::move(args));
        // A call can be other than quiet without any report, for example after a fatal error, so
        // the list is checked before its first entry is read.
        EXPECT_TRUE(c.Quiet()) << name << ": " << (c.reports.empty() ? "" : c.reports[0]);
        return c.Real();
    }
};

TEST_F(BufferBuiltinsTest, RegistrationOrderIsFixed)
{
    const std::vector<std::string> names = h.Names();
    // Stops here on a wrong count, since the checks below index up to 36.
    ASSERT_EQ(names.size(), 37u);
    EXPECT_EQ(names[0], "buffer_create");
    EXPECT_EQ(names[12], "buffer_save_async");
    EXPECT_EQ(names[17], "buffer_copy");
    EXPECT_EQ(names[25], "buffer_md5");
    EXPECT_EQ(names[36], "buffer_copy_from_vertex_buffer");
}

TEST_F(BufferBuiltinsTest, CreateChecksItsArgumentsAndReusesTheLowestIndex)
{
    struct Case {
        double size, kind, alignment;
        const char* report;
    };
    // The size must be above 0. Of the alignments tried, 0 and 2048 are refused, while 1024 is
    // accepted further down.
    for (const Case& c : {Case{0, 0, 1, "buffer_create: Illegal size"}, Case{-4, 1, 1, "buffer_create: Illegal size"},
                          Case{16, 1, 2048, "buffer_create: Illegal alignment size"},
                          Case{16, 1, 0, "buffer_create: Illegal alignment size"}}) {
        BuiltinCall call = h.Call("buffer_create", {Num(c.size), Num(c.kind), Num(c.alignment)});
        EXPECT_EQ(call.Real(), -1) << c.report;
        EXPECT_EQ(call.reports, std::vector<std::string>{c.report});
    }
    // An unknown type is a fatal error, whereas a bad size or alignment gives a report and -1.
    BuiltinCall unknown = h.Call("buffer_create", {Num(16), Num(5), Num(1)});
    EXPECT_EQ(unknown.fatal, std::vector<std::string>{"Unknown buffer type, should be one of buffer_fixed, buffer_grow, "
                                                      "buffer_wrap, buffer_fast, buffer_vbuffer"});
    EXPECT_EQ(Real("buffer_create", {Num(16), Num(0), Num(1024)}), 0);
    EXPECT_EQ(Real("buffer_get_alignment", {Num(0)}), 1);
    EXPECT_EQ(Real("buffer_create", {Num(16), Num(0), Num(3)}), 1);
    // An alignment that is not a power of two is rounded up, so 3 becomes 4.
    EXPECT_EQ(Real("buffer_get_alignment", {Num(1)}), 4);
    EXPECT_EQ(Real("buffer_create", {Num(8), Num(3), Num(1)}), 2);
    EXPECT_EQ(Real("buffer_get_type", {Num(2)}), 3);
    // Frees index 1 while 0 and 2 stay in use; the next buffer takes the gap instead of index 3.
    h.Call("buffer_delete", {Num(1)});
    EXPECT_EQ(Real("buffer_create", {Num(4), Num(2), Num(1)}), 1);
    // Deleting what is not there says nothing.
    EXPECT_TRUE(h.Call("buffer_delete", {Num(99)}).Quiet());
    EXPECT_TRUE(h.Call("buffer_delete", {Num(-1)}).Quiet());
    // Index kinds other than numbers, strings and bools name no buffer.
    BuiltinCall array = h.Call("buffer_exists", {OfKind(KIND_ARRAY)});
    EXPECT_TRUE(array.Quiet());
    EXPECT_EQ(array.Real(), 0);
    EXPECT_EQ(Real("buffer_exists", {Num(0)}), 1);
    EXPECT_EQ(Real("buffer_get_type", {OfKind(KIND_UNDEFINED)}), -1);
}

TEST_F(BufferBuiltinsTest, ReadsWritesAndTheirReports)
{
    ASSERT_EQ(Real("buffer_create", {Num(4), Num(0), Num(1)}), 0);
    // Type 5 takes four bytes, so this one write fills the buffer exactly.
    EXPECT_EQ(Real("buffer_write", {Num(0), Num(5), Num(7)}), 0);
    // A fixed buffer does not grow: one more byte gives -2 without a report, and the position
    // stays at 4.
    EXPECT_EQ(Real("buffer_write", {Num(0), Num(1), Num(7)}), -2);
    EXPECT_EQ(Real("buffer_tell", {Num(0)}), 4);
    BuiltinCall outside = h.Call("buffer_read", {Num(0), Num(1)});
    EXPECT_EQ(outside.reports, std::vector<std::string>{"Attempting to read from outside the buffer, returning 0"});
    EXPECT_EQ(outside.Real(), 0);
    // Back to the start, so that the read below finds the value written first.
    EXPECT_EQ(Real("buffer_seek", {Num(0), Num(0), Num(0)}), 0);
    EXPECT_EQ(Real("buffer_read", {Num(0), Num(5)}), 7);
    // The first byte alone already holds the 7, as the low byte is stored first.
    EXPECT_EQ(Real("buffer_peek", {Num(0), Num(0), Num(1)}), 7);
    h.Call("buffer_poke", {Num(0), Num(1), Num(1), Num(9)});
    EXPECT_EQ(Real("buffer_peek", {Num(0), Num(1), Num(1)}), 9);
    EXPECT_EQ(Real("buffer_get_size", {Num(0)}), 4);
    EXPECT_EQ(Real("buffer_sizeof", {Num(9)}), 8);
    // Type 11 has no fixed size, so 0 is returned for it.
    EXPECT_EQ(Real("buffer_sizeof", {Num(11)}), 0);
    // Index 7 was never created. All five names get the same three arguments, whether they need
    // them or not, because the index is what they should refuse.
    for (const char* name : {"buffer_write", "buffer_read", "buffer_tell", "buffer_get_size", "buffer_seek"}) {
        BuiltinCall bad = h.Call(name, {Num(7), Num(1), Num(1)});
        EXPECT_EQ(bad.reports, std::vector<std::string>{"Illegal Buffer Index"}) << name;
    }
    BuiltinCall same = h.Call("buffer_copy", {Num(0), Num(0), Num(4), Num(0), Num(0)});
    EXPECT_EQ(same.reports, std::vector<std::string>{"Source and Destination buffers can't be the same"});
    BuiltinCall badCopy = h.Call("buffer_copy", {Num(0), Num(0), Num(4), Num(3), Num(0)});
    EXPECT_EQ(badCopy.reports, std::vector<std::string>{"Illegal Source Buffer Index"});
    // A negative resize is refused; the buffer keeps its size.
    h.Call("buffer_resize", {Num(0), Num(-8)});
    EXPECT_EQ(Real("buffer_get_size", {Num(0)}), 4);
}

TEST_F(BufferBuiltinsTest, ABufferInUseIsNeitherDeletedNorMoved)
{
    ASSERT_EQ(Real("buffer_create", {Num(4), Num(1), Num(1)}), 0);
    IBuffer* buffer = Buffer_Get(0);
    // Stands in for an operation that keeps the data pointer across calls, as a pending load does
    // with its target. While a user is registered, the memory must neither move nor go away.
    buffer->AddUser();
    const uint8_t* data = buffer->Data();
    BuiltinCall refused = h.Call("buffer_delete", {Num(0)});
    EXPECT_EQ(refused.reports, std::vector<std::string>{"Cannot delete buffer, it's in use"});
    // Without the user this would enlarge the buffer. Here the block stays at 4 bytes, so the
    // 4-byte write below fits and the 8-byte one does not.
    h.Call("buffer_resize", {Num(0), Num(64)});
    EXPECT_EQ(Real("buffer_write", {Num(0), Num(5), Num(1)}), 0);
    EXPECT_EQ(Real("buffer_write", {Num(0), Num(9), Num(1)}), -2); // growth would move the block
    EXPECT_EQ(buffer->Data(), data);
    // Once the last user is gone deletion works again; the buffer pointer must not be used after
    // it.
    buffer->RemoveUser();
    h.Call("buffer_delete", {Num(0)});
    EXPECT_EQ(Real("buffer_exists", {Num(0)}), 0);
}

TEST_F(BufferBuiltinsTest, DigestsAndBase64)
{
    const double b = Real("buffer_base64_decode", {Str("YWJj")}); // "abc"
    ASSERT_EQ(b, 0);
    // The buffer is larger than the three decoded bytes, so the digests below are given the range
    // 0 to 3 explicitly.
    EXPECT_EQ(Real("buffer_get_size", {Num(b)}), 7);
    EXPECT_EQ(h.Call("buffer_md5", {Num(b), Num(0), Num(3)}).Text(), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(h.Call("buffer_sha1", {Num(b), Num(0), Num(3)}).Text(), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(h.Call("buffer_base64_encode", {Num(b), Num(0), Num(3)}).Text(), "YWJj");
    // Writes the three bytes "xyz" at offset 4 of the existing buffer, filling it to its end at 4
    // + 3 = 7. The bytes at the front are not touched.
    h.Call("buffer_base64_decode_ext", {Num(b), Str("eHl6"), Num(4)});
    EXPECT_EQ(h.Call("buffer_base64_encode", {Num(b), Num(4), Num(3)}).Text(), "eHl6");
}

TEST_F(BufferBuiltinsTest, SaveAndLoadGoThroughTheSaveArea)
{
    const std::string save = TestPaths::MakeTempDir("buffers-save") + "/";
    Platform_SetSavePrePend(save);
    ASSERT_EQ(Real("buffer_create", {Num(3), Num(0), Num(1)}), 0);
    // Only the first byte is set. The other two are expected as zeros, which shows that a new
    // buffer starts out cleared.
    h.Call("buffer_poke", {Num(0), Num(0), Num(1), Num(0x41)});
    // The folder "out" is not there yet in the new save area; saving creates it.
    EXPECT_EQ(Real("buffer_save", {Num(0), Str("out/a.bin")}), 0);
    // The length is given because the text contains zero bytes, which would otherwise end it after
    // "A".
    EXPECT_EQ(ReadTextFile(save + "out/a.bin"), std::string("A\0\0", 3));
    h.Call("buffer_save_ext", {Num(0), Str("b.bin"), Num(0), Num(1)});
    EXPECT_EQ(ReadTextFile(save + "b.bin"), "A");
    EXPECT_EQ(Real("buffer_save", {Num(0), Str("/etc/refused.bin")}), 0); // refused, still 0
    EXPECT_FALSE(fs::exists("/etc/refused.bin"));

    // Loading makes a new buffer at the next free index, sized to the file and of type 1, the
    // growing kind.
    const double loaded = Real("buffer_load", {Str("out/a.bin")});
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(Real("buffer_get_size", {Num(loaded)}), 3);
    EXPECT_EQ(Real("buffer_get_type", {Num(loaded)}), 1);
    BuiltinCall missing = h.Call("buffer_load", {Str("missing.bin")});
    EXPECT_EQ(missing.Real(), -1);
    EXPECT_EQ(missing.reports, std::vector<std::string>{"Cannot load buffer file"});
    // A web address is not fetched by this call; it gives -1 like a file that cannot be loaded.
    BuiltinCall http = h.Call("buffer_load", {Str("http://example.invalid/a.bin")});
    EXPECT_EQ(http.Real(), -1);
    // Takes the whole one-byte file, as size -1 asks, and puts it at offset 2, the last byte of
    // the buffer.
    h.Call("buffer_load_partial", {Num(0), Str("b.bin"), Num(0), Num(-1), Num(2)});
    EXPECT_EQ(Real("buffer_peek", {Num(0), Num(2), Num(1)}), 0x41);
    Platform_SetSavePrePend("");
}

} // namespace
