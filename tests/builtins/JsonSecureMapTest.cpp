// JSON conversion of maps (json_encode, json_decode) and the secure map files
// that travel as signed JSON: round trips through files and buffers, and
// refusal of texts signed elsewhere, tampered or damaged.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "Files/Buffer/Buffer_Functions.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_DsSecure.h"
#include "Files/Function/Function_File.h"
#include "Files/IO/JSON_Convert.h"
#include "Files/IO/LoadSave.h"
#include "Files/Runner/GameFile.h"
#include "support/BuiltinHarness.h"
#include "support/TestPaths.h"

using namespace harness;
namespace fs = std::filesystem;

namespace {

class JsonMapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Ds_FreeAll();
        save = TestPaths::MakeTempDir("securemap");
        Platform_SetSavePrePend(save + "/");
        Platform_SetProgramDirectory(save + "/");
    }
    void TearDown() override
    {
        Ds_FreeAll();
        Buffer_FreeAll();
        Platform_SetSavePrePend("");
        Platform_SetProgramDirectory("");
    }

    BuiltinHarness h{InitDSFunctions, InitFileFunctions, InitBufferFunctions};
    std::string save;

    double Real(const std::string& name, std::vector<RValue> args) { return h.Call(name, std::move(args)).Real(); }
    std::string Text(const std::string& name, std::vector<RValue> args) { return h.Call(name, std::move(args)).Text(); }
    RValue Marked(uint32_t mark, double id) { return OfKind(KIND_NUMBER | mark, std::bit_cast<int64_t>(id)); }
};

TEST_F(JsonMapTest, DecodeWrapsWhatIsNoObject)
{
    // An array under "default", as a marked list of reals.
    const double a = Real("json_decode", {Str("  [1,2]  ")});
    ASSERT_GE(a, 0);
    EXPECT_EQ(Text("json_encode", {Num(a)}), "{ \"default\": [ 1.000000, 2.000000 ] }");
    // A word, and a number with two decimals.
    const double b = Real("json_decode", {Str("hello")});
    EXPECT_EQ(Text("ds_map_find_value", {Num(b), Str("default")}), "hello");
    const double c = Real("json_decode", {Num(5)});
    EXPECT_EQ(Text("ds_map_find_value", {Num(c), Str("default")}), "5.00");
    // A broken object is parsed again wrapped as a text; text that breaks the
    // wrapping too, or nests deeper than the parser goes, gives -1.
    const double e = Real("json_decode", {Str("{ x }")});
    ASSERT_GE(e, 0);
    EXPECT_EQ(Text("ds_map_find_value", {Num(e), Str("default")}), "{ x }");
    EXPECT_EQ(Real("json_decode", {Str("a\"b")}), -1);
    const std::string deep = "{\"a\":" + std::string(100, '[') + "1" + std::string(100, ']') + "}";
    EXPECT_EQ(Real("json_decode", {Str(deep.c_str())}), -1);
}

TEST_F(JsonMapTest, NullMembersAreLeftOutAndNullElementsBecomeZero)
{
    const double m = Real("json_decode", {Str("{ \"gone\": null, \"list\": [ 3, null, true, \"t\", { \"k\": false } ] }")});
    EXPECT_EQ(Real("ds_map_exists", {Num(m), Str("gone")}), 0);
    // Nested arrays and objects are stored as marked ids: the map owns them.
    auto stored = [](double map, const char* key) {
        RValue name = Str(key);
        const DsMapPair* pair = DsMap_Get(static_cast<int32_t>(map))->Find(&name);
        RValue_Free(&name);
        return pair ? pair->value : RValue{};
    };
    const RValue list = stored(m, "list");
    EXPECT_EQ(list.kind, KIND_NUMBER | DS_MARK_LIST);
    const double l = list.val;
    EXPECT_EQ(Real("ds_exists", {Num(l), Num(DS_TYPE_LIST)}), 1);
    EXPECT_EQ(Real("ds_list_size", {Num(l)}), 5);
    const double expected[] = {3, 0, 1};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Real("ds_list_find_value", {Num(l), Num(i)}), expected[i]);
    EXPECT_EQ(Text("ds_list_find_value", {Num(l), Num(3)}), "t");
    const double inner = Real("ds_list_find_value", {Num(l), Num(4)});
    EXPECT_EQ(Real("ds_map_find_value", {Num(inner), Str("k")}), 0);
    int32_t lists = 0;
    EXPECT_EQ(DsList_GetTable(&lists)[static_cast<int32_t>(l)]->Get(4)->kind, KIND_NUMBER | DS_MARK_MAP);
    // Destroying the outer map destroys what it owns.
    h.Call("ds_map_destroy", {Num(m)});
    EXPECT_EQ(Real("ds_exists", {Num(l), Num(DS_TYPE_LIST)}), 0);
}

TEST_F(JsonMapTest, EncodePrintsKindsNestingAndEscapes)
{
    const double m = Real("ds_map_create", {});
    const double inner = Real("ds_map_create", {});
    h.Call("ds_map_add", {Num(inner), Str("n"), Num(1)});
    h.Call("ds_map_add_map", {Num(m), Str("child"), Num(inner)});
    h.Call("ds_map_add", {Num(m), Num(2.7), Str("a/b\t\"q\"\x01")});
    h.Call("ds_map_add", {Num(m), Str("i"), OfKind(KIND_INT32, 7)});
    h.Call("ds_map_add", {Num(m), Str("b"), OfKind(KIND_BOOL, std::bit_cast<int64_t>(1.0))});
    h.Call("ds_map_add", {Num(m), Str("u"), Undefined()});
    h.Call("ds_map_add", {Num(m), Str("gone"), Marked(DS_MARK_LIST, 99)});
    const std::string text = Text("json_encode", {Num(m)});
    for (const char* part : {"\"child\": { \"n\": 1.000000 }", "\"2\": \"a\\/b\\t\\\"q\\\"\\u0001\"", "\"i\": 7", "\"b\": true",
                             "\"u\": null", "\"gone\": null"})
        EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
    EXPECT_EQ(text.front(), '{');
    EXPECT_EQ(text.substr(text.size() - 2), " }");
    EXPECT_EQ(Text("json_encode", {Num(m + 100)}), "");
    EXPECT_EQ(Text("json_encode", {Num(-1)}), "");

    // A map that owns itself prints null where it repeats.
    const double self = Real("ds_map_create", {});
    h.Call("ds_map_add", {Num(self), Str("me"), Marked(DS_MARK_MAP, self)});
    EXPECT_EQ(Text("json_encode", {Num(self)}), "{ \"me\": null }");
    // Decoded, the text gives a map that prints the same way every time after:
    // nulls are left out, booleans and integers become reals.
    const std::string once = Text("json_encode", {Num(Real("json_decode", {Str(text.c_str())}))});
    EXPECT_EQ(Text("json_encode", {Num(Real("json_decode", {Str(once.c_str())}))}), once);
    for (const char* part : {"\"child\": { \"n\": 1.000000 }", "\"b\": 1.000000", "\"i\": 7.000000"})
        EXPECT_NE(once.find(part), std::string::npos) << part << " in " << once;
    EXPECT_EQ(once.find("null"), std::string::npos);
}

// A text holds any bytes (a buffer's, a file's): its map's encoding reads
// back to the same map, UTF-8 or not.
TEST_F(JsonMapTest, TextsOfAnyBytesReadBackFromTheirEncoding)
{
    for (const char* bytes : {"caf\xe9", "\xec\xec\xec", "\xc0\xaf", "\xed\xa0\x80", "ok \xe2\x82\xac", "\xff\"\\"}) {
        SCOPED_TRACE(bytes);
        const double m = Real("ds_map_create", {});
        h.Call("ds_map_add", {Num(m), Str("t"), Str(bytes)});
        const std::string text = Text("json_encode", {Num(m)});
        const double again = Real("json_decode", {Str(text.c_str())});
        ASSERT_GE(again, 0) << text;
        EXPECT_EQ(Text("ds_map_find_value", {Num(again), Str("t")}), bytes);
        EXPECT_EQ(Text("json_encode", {Num(again)}), text);
    }
    // A text that is no JSON is kept whole, and its map reads back the same way.
    const std::string plain = "0he\xec\xec\xec\xecllhello";
    const double kept = Real("json_decode", {Str(plain.c_str())});
    ASSERT_GE(kept, 0);
    EXPECT_EQ(Text("ds_map_find_value", {Num(kept), Str("default")}), plain);
    const std::string text = Text("json_encode", {Num(kept)});
    EXPECT_EQ(Text("json_encode", {Num(Real("json_decode", {Str(text.c_str())}))}), text);
}

TEST_F(JsonMapTest, SecureFilesLoadOnlyWithThisMachinesSignature)
{
    const std::string signature = DsSecure_Signature();
    ASSERT_EQ(signature.size(), 80u);
    EXPECT_EQ(signature.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(DsSecure_Signature(), signature); // the machine's alone, not the data's
    EXPECT_TRUE(DsSecure_CheckSignature(signature.c_str()));

    const double m = Real("json_decode", {Str("{ \"score\": 12, \"name\": \"Tarvo\", \"bag\": [ 1, { \"k\": 2 } ] }")});
    EXPECT_EQ(Real("ds_map_secure_save", {Num(m), Str("saves/slot.dat")}), 0);
    const fs::path file = fs::path(save) / "saves" / "slot.dat";
    ASSERT_TRUE(fs::exists(file));
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_EQ(bytes.substr(0, 80), signature);
    EXPECT_EQ(bytes.find("score"), std::string::npos); // the payload is not plain text

    const double loaded = Real("ds_map_secure_load", {Str("saves/slot.dat")});
    ASSERT_GE(loaded, 0);
    EXPECT_EQ(Text("json_encode", {Num(loaded)}), Text("json_encode", {Num(m)}));

    // Signed elsewhere, cut short, missing, or a name outside the save area: -1.
    std::string foreign = bytes;
    foreign[5] = foreign[5] == 'a' ? 'b' : 'a';
    std::ofstream(fs::path(save) / "foreign.dat", std::ios::binary) << foreign;
    std::ofstream(fs::path(save) / "short.dat", std::ios::binary) << bytes.substr(0, 60);
    std::ofstream(fs::path(save) / "nojson.dat", std::ios::binary) << signature + "bm90IGpzb24A";
    for (const char* name : {"foreign.dat", "short.dat", "nojson.dat", "missing.dat", "/etc/passwd", "../x.dat"})
        EXPECT_EQ(Real("ds_map_secure_load", {Str(name)}), -1) << name;

    // Saving an id that names no map stores the empty object.
    Real("ds_map_secure_save", {Num(999), Str("empty.dat")});
    const double empty = Real("ds_map_secure_load", {Str("empty.dat")});
    ASSERT_GE(empty, 0);
    EXPECT_EQ(Real("ds_map_size", {Num(empty)}), 0);
}

TEST_F(JsonMapTest, SecureBuffersRoundTripFromTheirStart)
{
    const double m = Real("json_decode", {Str("{ \"level\": 3 }")});
    const double buffer = Real("buffer_create", {Num(16), Num(1), Num(1)}); // grow
    const double written = Real("ds_map_secure_save_buffer", {Num(m), Num(buffer)});
    EXPECT_EQ(written, 0);
    const double size = Real("buffer_tell", {Num(buffer)});
    EXPECT_GT(size, 80);
    // The whole buffer is the text: a fixed buffer of exactly its size.
    const double exact = Real("buffer_create", {Num(size), Num(0), Num(1)});
    h.Call("buffer_copy", {Num(buffer), Num(0), Num(size), Num(exact), Num(0)});
    const double loaded = Real("ds_map_secure_load_buffer", {Num(exact)});
    ASSERT_GE(loaded, 0);
    EXPECT_EQ(Real("ds_map_find_value", {Num(loaded), Str("level")}), 3);

    BuiltinCall bad = h.Call("ds_map_secure_save_buffer", {Num(m), Num(77)});
    EXPECT_EQ(bad.Real(), -1);
    EXPECT_EQ(Real("ds_map_secure_load_buffer", {Num(77)}), -1);
    const double tiny = Real("buffer_create", {Num(10), Num(0), Num(1)});
    EXPECT_EQ(Real("ds_map_secure_load_buffer", {Num(tiny)}), -1);
}

} // namespace
