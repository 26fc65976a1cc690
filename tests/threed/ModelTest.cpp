// 3D models: the model text in files and buffers (written and read back,
// the first-line and count rules, lines without a line feed, hostile counts
// and lines), the model table's slots, and drawing: one recorder per texture
// argument, recording again for a texture made anew, recolouring only
// geometry that took the draw colour.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Graphics/Graphics_3D_Model.h"
#include "Files/Graphics_API/GraphicsRecorder.h"
#include "graphics_draw/DrawFixture.h"
#include "support/TestPaths.h"

namespace {

// Binary mode keeps the line ends as they are in the file, so its exact form can be compared. A
// file that can't be opened gives an empty string.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The model table and the buffer table outlive a single test. TearDown empties both, so the first
// model made in a test has id 0, and one test below draws by that number.
class ModelTest : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        Open();
    }
    // Models and buffers are freed while the drawing set-up still exists, because drawn models own
    // recorders with vertex buffers; the base class is torn down last.
    void TearDown() override
    {
        D3DModel_FreeAll();
        Buffer_FreeAll();
        DrawTest::TearDown();
    }
    // The length is passed along with the text, so zero bytes inside it don't end it early.
    static bool LoadText(CD3DModel* m, const std::string& text)
    {
        return m->LoadText(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }
    // Slots that aren't given are 0. A command has ten slots, so at most ten values may be passed.
    static void Add(int id, int32_t type, std::vector<double> values)
    {
        double v[10] = {};
        for (size_t i = 0; i < values.size(); ++i)
            v[i] = values[i];
        D3DModel_AddCommand(id, type, v);
    }
};

TEST_F(ModelTest, TheTableReusesTheFirstEmptySlotAndIgnoresOtherIds)
{
    EXPECT_EQ(D3DModel_Create(), 0);
    EXPECT_EQ(D3DModel_Create(), 1);
    EXPECT_EQ(D3DModel_Create(), 2);
    D3DModel_Destroy(1);
    EXPECT_EQ(D3DModel_Get(1), nullptr);
    // Slot 1 is the first empty one and is used again; the table doesn't grow to id 3.
    EXPECT_EQ(D3DModel_Create(), 1);
    // Ids past the end, negative ids and ids never made are accepted by these calls: those with a
    // result return false, the others do nothing.
    EXPECT_FALSE(D3DModel_Save(7, "x"));
    EXPECT_FALSE(D3DModel_LoadBuffer(-1, 0));
    D3DModel_Draw(99, 0, 0, 0, -1);
    D3DModel_Clear(-3);
}

TEST_F(ModelTest, AFileRoundTripKeepsIntegerSlotsAndTheFormIsExact)
{
    const std::string dir = TestPaths::MakeTempDir("model");
    const int id = D3DModel_Create();
    // Slot 8 holds closed and slot 9 the steps, which are read as integers; the earlier ones are
    // read as floats.
    Add(id, MODEL_CYLINDER, {1, 2, 3, 4, 5, 6, 1, 1, 1, 24});
    Add(id, MODEL_VERTEX_COLOUR, {0.5, 0, 0, 16777215, 0.25});
    const std::string path = dir + "/model.txt";
    ASSERT_TRUE(D3DModel_Save(id, path));
    std::string text = ReadText(path);
    // The first line is 100, the second the number of commands, and one line per command follows.
    EXPECT_EQ(text.substr(0, 6), "100\n2\n");
    // A command line starts with the type, 11 for the cylinder, followed by its values in padded
    // columns with four decimals.
    EXPECT_NE(text.find("11     1.0000     2.0000"), std::string::npos) << text;
    EXPECT_NE(text.find("16777215.0000"), std::string::npos) << "an integer slot as its integer";
    const int back = D3DModel_Create();
    ASSERT_TRUE(D3DModel_Load(back, path));
    const CD3DModel* m = D3DModel_Get(back);
    ASSERT_EQ(m->Count(), 2);
    EXPECT_EQ(m->Command(0).type, MODEL_CYLINDER);
    EXPECT_EQ(m->Command(0).Int(8), 1) << "closed";
    EXPECT_EQ(m->Command(0).Int(9), 24) << "steps";
    EXPECT_EQ(m->Command(0).Float(5), 6.0f);
    EXPECT_EQ(m->Command(1).Int(3), 16777215);
    EXPECT_EQ(m->Command(1).Float(4), 0.25f);
}

TEST_F(ModelTest, TextRulesAndHostileTexts)
{
    // The octal escape takes three digits, so the text ends in a zero byte, the character 1 and a
    // line feed. The array's size less one keeps the inner zeros and drops the closing one.
    static const char kNulText[] = "100\0\r\n\r2\n1\n\0001\n";
    CD3DModel* m = D3DModel_Get(D3DModel_Create());
    // The number of commands is what the lines yield, capped by the count line: a count of 5 with
    // one line gives 1, and a count of 2000000000 with two lines gives 2. A line holding just a
    // type, or a word, still makes a command.
    struct Case {
        const char* name;
        std::string text;
        bool loads;
        int commands;
    } cases[] = {
        {"first line with a trailing blank", "100 \n1\n2 1 2 3 0 0 0 0 0 0 0\n", false, 0},
        {"no first line", "", false, 0},
        {"count of 0", "100\n0\n2 1 2 3 0 0 0 0 0 0 0\n", true, 0},
        {"no count line", "100\n", true, 0},
        {"last line without a line feed", "100\r\n1\r\n10 1 2 3 4 5 6 7 8 9 10", true, 1},
        {"fewer lines than the count", "100\n5\n1 0 0 0 0 0 0 0 0 0 0\n", true, 1},
        {"zero bytes and carriage returns between lines", std::string(kNulText, sizeof(kNulText) - 1), true, 2},
        {"a huge count", "100\n2000000000\n1\n1\n", true, 2},
        {"a short line", "100\n1\n3 1 2\n", true, 1},
        {"words and numbers out of range", "100\n2\nbanana\n11 1e300 -1e300 nan inf 0 0 0 0 1e40 -5e30\n", true, 2},
    };
    for (const Case& c : cases) {
        // One model takes the texts in turn, so the counts also show that a load replaces the
        // commands and doesn't append to them.
        EXPECT_EQ(LoadText(m, c.text), c.loads) << c.name;
        EXPECT_EQ(m->Count(), c.commands) << c.name;
    }
    // The short line's missing values are 0; out-of-range integers hold the indefinite value.
    ASSERT_TRUE(LoadText(m, "100\n1\n3 1 2\n"));
    EXPECT_EQ(m->Command(0).Float(1), 2.0f);
    EXPECT_EQ(m->Command(0).Int(3), 0);
    ASSERT_TRUE(LoadText(m, "100\n1\n11 0 0 0 0 0 0 0 0 0 1e40\n"));
    EXPECT_EQ(m->Command(0).Int(9), INT32_MIN);
    // Such a model draws (steps are kept within their range).
    D3DModel_Draw(0, 0, 0, 0, -1);
    // The model drawn has INT32_MIN as its steps, and drawing it still produces a recorder.
    EXPECT_EQ(m->RecorderCount(), 1);
}

TEST_F(ModelTest, BufferFormRoundTripsAndLoadingReadsFromTheStart)
{
    const int id = D3DModel_Create();
    Add(id, MODEL_BLOCK, {0, 0, 0, 1, 1, 1, 2, 2});
    Add(id, MODEL_VERTEX_NORMAL_TEXTURE_COLOUR, {1, 2, 3, 0, 0, 1, 0.5, 0.5, 16777215, 1});
    // The two command lines need more than 64 bytes, so the save depends on the buffer being able
    // to grow.
    const int buffer = Buffer_Create(64, eBuffer_Grow, 1);
    ASSERT_TRUE(D3DModel_SaveBuffer(id, buffer));
    IBuffer* b = Buffer_Get(buffer);
    EXPECT_EQ(b->Position(), 0);
    // Built from a plain pointer, the string ends at the first zero byte and so holds the first
    // line alone. The search below passes the used size to look beyond such zeros.
    const std::string first(reinterpret_cast<const char*>(b->Data()));
    EXPECT_EQ(first, "100\n") << "each line is a text value of its own";
    EXPECT_NE(std::string(reinterpret_cast<const char*>(b->Data()), size_t(b->UsedSize())).find("16777215.0000"), std::string::npos);
    // With the position moved to the end, the load can succeed just by reading from the start.
    b->Seek(0, b->UsedSize());
    const int back = D3DModel_Create();
    ASSERT_TRUE(D3DModel_LoadBuffer(back, buffer));
    const CD3DModel* m = D3DModel_Get(back);
    ASSERT_EQ(m->Count(), 2);
    EXPECT_EQ(m->Command(1).Int(8), 16777215);
    EXPECT_EQ(m->Command(0).Float(6), 2.0f);
    EXPECT_FALSE(D3DModel_LoadBuffer(back, buffer + 100));
    EXPECT_EQ(m->Count(), 0) << "a failed load leaves the model empty";
}

TEST_F(ModelTest, EachTextureArgumentKeepsItsRecorderAndANewTextureRecordsAgain)
{
    const int id = D3DModel_Create();
    Add(id, MODEL_BLOCK, {0, 0, 0, 1, 1, 1, 1, 1});
    const int three = SolidTexture(4, 4), five = SolidTexture(8, 8);
    CD3DModel* m = D3DModel_Get(id);
    // Calls made while creating the textures are dropped, so the count below covers the three
    // draws.
    ClearCalls();
    D3DModel_Draw(id, 0, 0, 0, three);
    D3DModel_Draw(id, 0, 0, 0, five);
    D3DModel_Draw(id, 0, 0, 0, three);
    EXPECT_EQ(m->RecorderCount(), 2);
    EXPECT_EQ(Count(Host::RecordedCall::Kind::CreateVertexBuffer), 2u) << "the third draw reuses the first buffer";
    GR_Texture_Free(three);
    // The id is the same but the texture behind it is new, so a recorder matched by id alone would
    // be out of date.
    const int again = SolidTexture(16, 16);
    ASSERT_EQ(again, three) << "the freed id is handed out again";
    ClearCalls();
    D3DModel_Draw(id, 0, 0, 0, three);
    // The count stays at 2: the recorder for this id is recorded again, not joined by a third.
    EXPECT_EQ(m->RecorderCount(), 2);
    EXPECT_EQ(Count(Host::RecordedCall::Kind::CreateVertexBuffer), 1u) << "recorded again for the new texture";
    // An appended command shows at the next draw.
    Add(id, MODEL_WALL, {0, 0, 0, 1, 1, 1, 1, 1});
    // Adding a command drops the recorders at once, before any draw takes place.
    EXPECT_EQ(m->RecorderCount(), 0);
}

TEST_F(ModelTest, OnlyGeometryThatTookTheDrawColourIsRecoloured)
{
    const int plain = D3DModel_Create(), coloured = D3DModel_Create();
    Add(plain, MODEL_PRIMITIVE_BEGIN, {PRIM_TRIANGLELIST});
    for (int i = 0; i < 3; ++i)
        Add(plain, MODEL_VERTEX, {double(i), 0, 0});
    Add(plain, MODEL_PRIMITIVE_END, {});
    Add(coloured, MODEL_PRIMITIVE_BEGIN, {PRIM_TRIANGLELIST});
    for (int i = 0; i < 3; ++i)
        Add(coloured, MODEL_VERTEX_COLOUR, {double(i), 0, 0, 0x00FF00, 1});
    Add(coloured, MODEL_PRIMITIVE_END, {});
    // Returns the first vertex's colour, four bytes at offset 24; the size check makes sure that
    // 36 bytes exist before the copy. If several draws match, the last one counts, and 0 means
    // none did.
    auto drawnColour = [&](int id) {
        ClearCalls();
        D3DModel_Draw(id, 0, 0, 0, -1);
        uint32_t colour = 0;
        for (const Host::RecordedCall& call : Calls())
            if (call.kind == Host::RecordedCall::Kind::DrawPrimitive && call.vertices.size() >= 36)
                std::memcpy(&colour, call.vertices.data() + 24, 4);
        return colour;
    };
    Draw_SetColour(0x0000FF);
    EXPECT_EQ(drawnColour(plain), 0xFFFF0000u);
    // The colour given was pure green, yet the red byte is 01, as with the coloured vertex in the
    // light tests.
    EXPECT_EQ(drawnColour(coloured), 0xFF01FF00u);
    // Both models have been drawn by now, so the change of colour meets geometry that is already
    // recorded.
    Draw_SetColour(0xFF0000);
    EXPECT_EQ(drawnColour(plain), 0xFF0000FEu) << "recoloured, bit 0 cleared";
    EXPECT_EQ(drawnColour(coloured), 0xFF01FF00u) << "coloured vertices keep their colour";
    // Two draws with the same texture argument share one recorder, even though the draw colour
    // changed between them.
    EXPECT_EQ(D3DModel_Get(coloured)->RecorderCount(), 1);
}

} // namespace
