// Vertex formats and vertex buffers through their built-ins on the recording
// device: element offsets, strides, declaration usage indexes and ids; the
// checking writers' element rules and messages; submits cut into batches,
// frozen buffers, the fast writers; and hostile inputs: a buffer whose size is
// not a whole number of vertices, a format of no elements or of 65, huge
// counts and sizes, a format deleted while a buffer uses it.
#include <gtest/gtest.h>

#include <cstring>

#include "Files/Buffer/Buffer_Functions.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Function/Function_VertexBuffer.h"
#include "graphics_draw/DrawFixture.h"
#include "support/BuiltinHarness.h"

namespace {

using harness::Num;

// Each test gets a fresh BuiltinHarness and drives the built-ins by their script names. Number is
// for calls that must succeed without a message, Report for calls that must give one message, and
// Call for tests that look at the result themselves.
class VertexBufferTest : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        Open();
        // The three groups cover formats, vertex buffers and byte buffers, because the transfer
        // tests move data between the last two.
        builtins = std::make_unique<BuiltinHarness>(
            std::initializer_list<BuiltinHarness::RegisterGroup>{VertexFormat_RegisterFunctions, VertexBuffer_RegisterFunctions,
                                                                 InitBufferFunctions});
    }
    void TearDown() override
    {
        // Undone in the reverse of SetUp: the harness goes first, then the vertex buffers and byte
        // buffers its calls made, and the base fixture last.
        builtins.reset();
        VertexBuffer_Shutdown();
        Buffer_FreeAll();
        DrawTest::TearDown();
    }
    // Passes the numbers as the built-in's arguments in order and returns the whole call, so that
    // a test can read the result, the reports and the fatal messages.
    BuiltinCall Call(const std::string& name, const std::vector<double>& numbers = {})
    {
        std::vector<RValue> args;
        for (double n : numbers)
            args.push_back(Num(n));
        return builtins->Call(name, std::move(args));
    }
    // A report fails the test here with the built-in's name and first message, but the expectation
    // does not stop the test, so the result is still returned.
    double Number(const std::string& name, const std::vector<double>& numbers = {})
    {
        BuiltinCall call = Call(name, numbers);
        EXPECT_TRUE(call.Quiet()) << name << ": " << (call.reports.empty() ? "" : call.reports[0]);
        return call.Real();
    }
    // A format of position (float2), colour and texture coordinate.
    double PositionColourTexture()
    {
        // The order of the adds fixes the layout: position at byte 0, colour at 8, texture
        // coordinate at 12, 20 bytes a vertex. Tests that quote byte positions for this format
        // depend on it.
        Number("vertex_format_begin");
        Call("vertex_format_add_position");
        Call("vertex_format_add_colour");
        Call("vertex_format_add_texcoord");
        return Number("vertex_format_end");
    }
    // The one report of a call, or "" (with a failure) when there is not exactly one.
    static std::string Report(const BuiltinCall& call)
    {
        // Ordinary and fatal messages are counted together, so a call that gives one of each fails
        // here too. The bounds tests below keep an empty list from being indexed.
        EXPECT_EQ(call.reports.size() + call.fatal.size(), 1u);
        return call.reports.empty() ? (call.fatal.empty() ? "" : call.fatal[0]) : call.reports[0];
    }
    std::unique_ptr<BuiltinHarness> builtins;
};

// Builds two formats and checks both the engine's own element list and the declaration the device
// receives from it.
TEST_F(VertexBufferTest, FormatsHaveTheirOffsetsStridesDeclarationsAndIds)
{
    const int32_t first = int32_t(PositionColourTexture());
    // Format ids carry a marker bit, so small plain numbers such as 42 or 12345 can stand for
    // unknown formats in the later tests.
    EXPECT_TRUE(first & VertexFormat_IdBit);
    const VertexFormat* f = VertexFormat_Find(first);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->elements.size(), 3u);
    EXPECT_EQ(f->elements[1].offset, 8);
    EXPECT_EQ(f->elements[2].offset, 12);
    EXPECT_EQ(f->stride, 20);
    // One bit for each element: three elements give binary 111, which is 7.
    EXPECT_EQ(f->bits, 7u);
    Number("vertex_format_begin");
    Call("vertex_format_add_texcoord");
    // The two spellings name the same operation: both add a texture coordinate, as the usage
    // indexes 0 and 1 below show.
    Call("vertex_format_add_textcoord");
    Call("vertex_format_add_colour");
    Call("vertex_format_add_custom", {VERTEX_TYPE_UBYTE4, VERTEX_USAGE_BLENDINDICES});
    const int32_t second = int32_t(Number("vertex_format_end"));
    EXPECT_EQ(second, first + 1);
    // Room for more than the five entries expected: GetDeclaration writes the four elements and an
    // end marker.
    Host::Gfx::VertexElement elements[8];
    uint32_t count = 0;
    ASSERT_NE(VertexFormat_Find(second)->native, nullptr);
    VertexFormat_Find(second)->native->GetDeclaration(elements, &count);
    ASSERT_EQ(count, 5u);
    // Usage indexes count separately for each usage, so the texture coordinates get 0 and 1 while
    // the colour after them starts again at 0.
    EXPECT_EQ(elements[0].UsageIndex, 0);
    EXPECT_EQ(elements[1].UsageIndex, 1) << "the second texture coordinate";
    EXPECT_EQ(elements[2].Usage, Host::Gfx::DECLUSAGE_COLOR);
    EXPECT_EQ(elements[2].UsageIndex, 0);
    EXPECT_EQ(elements[3].Type, Host::Gfx::DECLTYPE_UBYTE4);
    // Two texture coordinates of 8 bytes and a colour of 4 come before it: 8 + 8 + 4 = 20.
    EXPECT_EQ(elements[3].Offset, 20);
    // The last entry is the end marker of a Direct3D declaration, known by its stream number 0xFF.
    EXPECT_EQ(elements[4].Stream, 0xFF);
    // Deleting the format the lookup holds leaves nothing behind it.
    ASSERT_EQ(VertexFormat_Find(second), VertexFormat_Find(second));
    Call("vertex_format_delete", {double(second)});
    EXPECT_EQ(VertexFormat_Find(second), nullptr);
    // An id that names no format; the reply is not checked, only that the call comes back.
    Call("vertex_format_delete", {12345});
}

// Goes through the states of the format builder: nothing started, one being built, and one that is
// full.
TEST_F(VertexBufferTest, FormatErrorsHaveTheirMessagesAndAFormatHoldsThirtyTwoElements)
{
    EXPECT_EQ(Report(Call("vertex_format_add_normal")), "vertex_format_add_normal(): haven't started a new format.");
    EXPECT_EQ(Report(Call("vertex_format_end")), "vertex_format_end(): Can't end format, you haven't started one yet.");
    EXPECT_EQ(Report(Call("vertex_format_begin", {1})), "vertex_format_begin(): Illegal argument count");
    Number("vertex_format_begin");
    // The refused begin leaves the open format as it was, and the adds below still go into it.
    EXPECT_EQ(Report(Call("vertex_format_begin")), "vertex_format_begin(): Can't start a new format, still creating another one.");
    // An illegal type or usage must not take up an element. If these two calls did, fewer than 32
    // places would be left and the count of refusals below would be higher.
    EXPECT_EQ(Report(Call("vertex_format_add_custom", {7, 1})), "vertex_format_add_custom(): illegal types");
    EXPECT_EQ(Report(Call("vertex_format_add_custom", {1, 15})), "vertex_format_add_custom(): illegal usage");
    // 65 elements asked for: the 33rd and every later one is refused.
    int refused = 0;
    for (int i = 0; i < 65; ++i) {
        BuiltinCall call = Call("vertex_format_add_custom", {VERTEX_TYPE_FLOAT1, VERTEX_USAGE_TEXCOORD});
        if (!call.Quiet()) {
            ++refused;
            EXPECT_EQ(Report(call), "vertex_format_add_custom(): Too many elements");
        }
    }
    // 65 asked for less 32 held leaves 33 refused.
    EXPECT_EQ(refused, 33);
    EXPECT_EQ(Report(Call("vertex_format_add_normal")), "vertex_format_add_normal(): Too many elements");
    // Reaching the limit does not spoil the format: it can still be ended and found.
    const VertexFormat* f = VertexFormat_Find(int32_t(Number("vertex_format_end")));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->elements.size(), 32u);
    // 32 elements of one 4-byte float each.
    EXPECT_EQ(f->stride, 128);
    // With 32 elements the mask has its low 32 bits set, the largest case of one bit per element.
    EXPECT_EQ(f->bits, 0xFFFFFFFFu);
}

// A checking writer looks for an element of its kind that the current vertex has not had yet, and
// stores at that element's offset whatever the order of the calls.
TEST_F(VertexBufferTest, CheckingWritersFillElementsInAnyOrderAndRefuseWhatTheFormatLacks)
{
    const double format = PositionColourTexture();
    const double buffer = Number("vertex_create_buffer");
    Number("vertex_begin", {buffer, format});
    Number("vertex_colour", {buffer, 0x0000FF, 0.5});
    Number("vertex_texcoord", {buffer, 0.25, 0.75});
    Number("vertex_position", {buffer, 10, 20});
    EXPECT_EQ(Number("vertex_get_number", {buffer}), 1) << "colour, then position completes the vertex";
    // Leaves the second vertex with only its position. The refusals that follow, including that of
    // vertex_end, need this unfinished vertex.
    Number("vertex_position", {buffer, 1, 2});
    EXPECT_EQ(Report(Call("vertex_position", {buffer, 3, 4})), "VERTEX BUILDER: element already written, must write the whole vertex first\n\n");
    EXPECT_EQ(Report(Call("vertex_normal", {buffer, 0, 0, 1})), "VERTEX BUILDER: Vertex format does not contain selected type.\n\n");
    EXPECT_EQ(Report(Call("vertex_position", {buffer, 3})), "VERTEX BUILDER: Illegal argument count");
    EXPECT_EQ(Report(Call("vertex_end", {buffer})), "Must finish writing vertex before end.");
    const VertexBuffer* b = VertexBuffer_Get(int32_t(buffer));
    float xy[2];
    // The first vertex starts at byte 0, with its position in front even though it was written
    // last.
    std::memcpy(xy, b->data, 8);
    EXPECT_EQ(xy[0], 10.0f);
    uint32_t colour;
    std::memcpy(&colour, b->data + 8, 4);
    // The colour argument has red in its low byte, while the stored value has alpha on top and red
    // below it. Alpha 0.5 gives 127.5, cut to 0x7F, and red 0xFF moves up to bits 16 to 23.
    EXPECT_EQ(colour, 0x7FFF0000u);
    // This test has made only one buffer so far, so the next id names none.
    EXPECT_EQ(Report(Call("vertex_position", {buffer + 1, 3, 4})), "VERTEX BUILDER: Illegal vertex buffer specified.");
    const double other = Number("vertex_create_buffer");
    EXPECT_EQ(Report(Call("vertex_position", {other, 3, 4})), "VERTEX BUILDER: Must use vertex_begin() before writing to buffer");
    // Two texture coordinates of one vertex fill their elements in order.
    Number("vertex_format_begin");
    Call("vertex_format_add_texcoord");
    Call("vertex_format_add_texcoord");
    const double two = Number("vertex_format_end");
    Number("vertex_begin", {other, two});
    // The first call fills bytes 0 to 7 and the second bytes 8 to 15, so uv[2] is the second
    // call's first value. The repeat is accepted because the format has a second element of that
    // kind, unlike the repeated position above.
    Number("vertex_texcoord", {other, 1, 2});
    Number("vertex_texcoord", {other, 3, 4});
    Number("vertex_end", {other});
    float uv[4];
    std::memcpy(uv, VertexBuffer_Get(int32_t(other))->data, 16);
    EXPECT_EQ(uv[2], 3.0f);
    EXPECT_EQ(Number("vertex_get_number", {other}), 1);
}

// Takes one buffer from creation through writing and freezing to deletion, and tries at each stage
// the calls that do not fit it.
TEST_F(VertexBufferTest, BufferErrorsHaveTheirMessages)
{
    const double format = PositionColourTexture();
    EXPECT_EQ(Report(Call("vertex_create_buffer", {3})), "vertex_create_buffer: Illegal argument count");
    EXPECT_EQ(Report(Call("vertex_delete_buffer", {77})), "vertex_delete_buffer: Invalid vertex buffer specified");
    EXPECT_EQ(Report(Call("vertex_begin", {77, format})), "Illegal vertex buffer specified");
    const double buffer = Number("vertex_create_buffer_ext", {10});
    // The size asked for is a lower bound: 10 bytes become a block of 256.
    EXPECT_EQ(Number("vertex_get_buffer_size", {buffer}), 256);
    EXPECT_EQ(Report(Call("vertex_begin", {buffer, 12345})), "Illegal vertex format specified");
    // A buffer that was never begun gets the same message as one whose writing is not finished.
    EXPECT_EQ(Report(Call("vertex_submit", {buffer, PRIM_TRIANGLELIST, -1})), "vertex_submit: Must finish with vertex_end() before submitting.");
    EXPECT_EQ(Report(Call("vertex_submit", {buffer, PRIM_TRIANGLELIST})), "vertex_submit: Illegal argument count");
    EXPECT_EQ(Report(Call("vertex_submit", {88, PRIM_TRIANGLELIST, -1})), "vertex_submit: Illegal vertex buffer specified.");
    Number("vertex_begin", {buffer, format});
    EXPECT_EQ(Report(Call("vertex_freeze", {buffer})), "vertex_freeze: must end the vertex builder first");
    for (int i = 0; i < 3; ++i) {
        Number("vertex_position", {buffer, double(i), 0});
        // Fills the colour element like vertex_colour, but from one packed value that includes
        // alpha.
        Number("vertex_argb", {buffer, 0xFFFFFFFF});
        Number("vertex_texcoord", {buffer, 0, 0});
    }
    Number("vertex_end", {buffer});
    EXPECT_EQ(Report(Call("vertex_submit", {buffer, 7, -1})), "vertex_submit: Primitive type error.");
    Number("vertex_freeze", {buffer});
    // The primitive type is checked for frozen buffers as well, and a fan is refused there.
    EXPECT_EQ(Report(Call("vertex_submit", {buffer, PRIM_TRIANGLEFAN, -1})), "vertex_submit: Primitive type error.");
    // A second freeze, or a begin on a frozen buffer, is answered as if the id were wrong; the
    // message does not mention freezing.
    EXPECT_EQ(Report(Call("vertex_freeze", {buffer})), "vertex_freeze: Illegal vertex buffer specified.");
    EXPECT_EQ(Report(Call("vertex_begin", {buffer, format})), "Illegal vertex buffer specified") << "frozen";
    EXPECT_EQ(Report(Call("vertex_get_number", {90})), "vertex_get_number: specified vertex buffer doesn't exists");
    BuiltinCall size = Call("vertex_get_buffer_size", {90});
    EXPECT_EQ(Report(size), "Vertex Buffer index is out of range");
    // The size query has a result even when it fails: -1 along with the report.
    EXPECT_EQ(size.Real(), -1);
    // Here -1 is the normal result of a delete that worked, as Number checks that nothing was
    // reported.
    EXPECT_EQ(Number("vertex_delete_buffer", {buffer}), -1);
    EXPECT_EQ(VertexBuffer_Get(int32_t(buffer)), nullptr);
}

// Submits more vertices than one allocation takes, then compares what reached the device with what
// was written.
TEST_F(VertexBufferTest, SubmitsGoToTheBatchInWholePrimitivesAndFrozenBuffersDrawFromTheirOwn)
{
    Number("vertex_format_begin");
    // Three floats and a colour make 16 bytes a vertex, the divisor used on the drawn bytes below.
    Call("vertex_format_add_position_3d");
    Call("vertex_format_add_colour");
    const double format = Number("vertex_format_end");
    const double buffer = Number("vertex_create_buffer");
    Number("vertex_begin", {buffer, format});
    // The x of each vertex is its own index, so a vertex lost, doubled or moved at a cut shows up
    // as a wrong number.
    for (int i = 0; i < 100000; ++i) {
        Number("vertex_position_3d", {buffer, double(i), 0, 0});
        Number("vertex_colour", {buffer, 0xFFFFFF, 1});
    }
    Number("vertex_end", {buffer});
    // Forgets the calls recorded so far, so that the draws read back belong to the next submit
    // alone.
    ClearCalls();
    Number("vertex_submit", {buffer, PRIM_TRIANGLELIST, -1});
    // Allocations of at most 65535 vertices, which the batch joins again.
    std::vector<RecordedDraw> draws = Flushed();
    // The bytes of the draws are put end to end, so the checks hold however many draws the batch
    // makes.
    std::vector<uint8_t> drawn;
    for (const RecordedDraw& d : draws)
        drawn.insert(drawn.end(), d.bytes.begin(), d.bytes.end());
    ASSERT_EQ(drawn.size() / 16, 99999u) << "the lone last vertex makes no triangle";
    // The first and last vertices drawn, and the two on either side of a cut at 65535. That number
    // is 3 * 21845, so a cut there falls between triangles.
    for (size_t i : {size_t(0), size_t(65534), size_t(65535), size_t(99998)}) {
        float x;
        std::memcpy(&x, drawn.data() + i * 16, 4);
        EXPECT_EQ(x, float(i));
    }
    ClearCalls();
    // Neighbouring triangles of a strip share vertices, so it cannot be cut into separate pieces
    // as a list can.
    Number("vertex_submit", {buffer, PRIM_TRIANGLESTRIP, -1});
    EXPECT_TRUE(Flushed().empty()) << "a strip of that length is not drawn";
    // Frozen: one draw from its own buffer, its bytes gone.
    Number("vertex_freeze", {buffer});
    // From here on the vertices can be drawn but no longer read through data.
    EXPECT_EQ(VertexBuffer_Get(int32_t(buffer))->data, nullptr);
    ClearCalls();
    Number("vertex_submit", {buffer, PRIM_LINELIST, -1});
    // Read with Draws and not Flushed: a frozen buffer's draw does not wait in the batch.
    draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    // A line takes two vertices, so 100000 vertices make 50000 lines.
    EXPECT_EQ(draws[0].primitives, 50000u);
    EXPECT_EQ(Count(Host::RecordedCall::Kind::SetVertexDeclaration), 1u);
}

// The fast writers ignore the element order: each value goes to the current write offset, which
// moves on by the value's size.
TEST_F(VertexBufferTest, FastWritersStoreInCallOrderAndStayInsideTheirBuffer)
{
    Number("vertex_format_begin");
    Call("vertex_format_add_position");
    Call("vertex_format_add_colour");
    const double format = Number("vertex_format_end");
    // Asks for no space at all, so the writes below depend on the buffer making its own room.
    const double buffer = Number("vertex_create_buffer_ext", {0});
    // The switch names no buffer: the same built-in names now reach the fast writers for whichever
    // buffer is written, until it is set back.
    VertexBuffer_SelectWriters(false);
    Number("vertex_begin", {buffer, format});
    Number("vertex_colour", {buffer, 0x0000FF, 1});
    Number("vertex_position", {buffer, 5, 6});
    const VertexBuffer* b = VertexBuffer_Get(int32_t(buffer));
    uint32_t first;
    std::memcpy(&first, b->data, 4);
    EXPECT_EQ(first, 0xFFFF0000u) << "the colour lands in the position's place";
    EXPECT_EQ(b->vertexCount, 1);
    // 4 bytes of colour and 8 of position make exactly one vertex of 12 bytes.
    EXPECT_EQ(b->writeOffset, 12u);
    // Values larger than a vertex, many times: the block grows for each.
    for (int i = 0; i < 5000; ++i)
        Number("vertex_float4", {buffer, 1, 2, 3, 4});
    // Each float4 is 16 bytes, so the offset ends at 12 + 80000 = 80012, which is not a multiple
    // of the 12-byte stride.
    EXPECT_EQ(b->writeOffset, 12u + 5000u * 16u);
    EXPECT_GE(b->capacity, b->writeOffset);
    Number("vertex_end", {buffer});
    // The submit copies whole vertices only; the batch gets no more than the vertices' bytes.
    ClearCalls();
    Number("vertex_submit", {buffer, PRIM_POINTLIST, -1});
    const std::vector<RecordedDraw> draws = Flushed();
    ASSERT_EQ(draws.size(), 1u);
    // The count is taken from the buffer itself; what matters is that the draw is a whole number
    // of vertices and leaves out any bytes beyond them.
    EXPECT_EQ(draws[0].bytes.size(), size_t(b->vertexCount) * 12u);
    // A fast write into a buffer without a format being written does nothing.
    Number("vertex_position", {buffer, 1, 1});
    Number("vertex_position", {999, 1, 1});
    // The offset has not moved since the loop, and Number has checked that neither call reported
    // anything.
    EXPECT_EQ(b->writeOffset, 12u + 5000u * 16u);
    VertexBuffer_SelectWriters(true);
    EXPECT_FALSE(Call("vertex_position", {buffer, 1, 1}).Quiet()) << "the checking writer is back";
}

// A stride of 0 is the edge case for anything that divides by it or waits for a vertex to fill up.
TEST_F(VertexBufferTest, AFormatOfNoElementsHoldsNoVerticesWhicheverWritersFillIt)
{
    Number("vertex_format_begin");
    const double empty = Number("vertex_format_end");
    const VertexFormat* f = VertexFormat_Find(int32_t(empty));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->stride, 0);
    const double buffer = Number("vertex_create_buffer");
    Number("vertex_begin", {buffer, empty});
    EXPECT_EQ(Report(Call("vertex_position", {buffer, 1, 2})), "VERTEX BUILDER: Vertex format does not contain selected type.\n\n");
    // The fast writers store what they are given, but no value completes a vertex.
    VertexBuffer_SelectWriters(false);
    for (int i = 0; i < 100; ++i)
        Number("vertex_float4", {buffer, 1, 2, 3, 4});
    VertexBuffer_SelectWriters(true);
    const VertexBuffer* b = VertexBuffer_Get(int32_t(buffer));
    // 100 values of 16 bytes are stored and the block has grown for them, yet the vertex count
    // stays at 0.
    EXPECT_EQ(b->writeOffset, 1600u);
    EXPECT_GE(b->capacity, b->writeOffset);
    EXPECT_EQ(b->vertexCount, 0);
    // Ending is accepted, because the stored bytes do not count as a vertex left unfinished.
    Number("vertex_end", {buffer});
    EXPECT_EQ(Number("vertex_get_number", {buffer}), 0);
    ClearCalls();
    Number("vertex_submit", {buffer, PRIM_TRIANGLELIST, -1});
    // Freezing without vertices is silent and changes nothing: the buffer stays unfrozen.
    Number("vertex_freeze", {buffer});
    EXPECT_TRUE(Flushed().empty());
    EXPECT_FALSE(b->frozen);
}

// Fills byte buffers with values that give away their position, then checks which bytes end up in
// vertices and draws.
TEST_F(VertexBufferTest, BuffersFromByteBuffersHoldWholeVerticesOnly)
{
    const double format = PositionColourTexture(); // 20 bytes a vertex
    const int32_t bytes = Buffer_Create(50, eBuffer_Fixed, 1);
    IBuffer* source = Buffer_Get(bytes);
    for (int i = 0; i < 50; ++i)
        source->Data()[i] = uint8_t(i);
    source->UpdateUsed(50);
    const double vb = Number("vertex_create_buffer_from_buffer", {double(bytes), format});
    const VertexBuffer* b = VertexBuffer_Get(int32_t(vb));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->vertexCount, 2) << "50 bytes hold two whole vertices";
    // The offset covers the 50 bytes copied, while the count covers only 40 of them, so the two
    // must not be derived from each other.
    EXPECT_EQ(b->writeOffset, 50u);
    EXPECT_EQ(b->capacity, 256u);
    ClearCalls();
    Number("vertex_submit", {vb, PRIM_LINELIST, -1});
    std::vector<RecordedDraw> draws = Flushed();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].bytes.size(), 40u) << "the ten bytes past the last vertex are not drawn";
    // Byte i holds the value i, so the last byte drawn is byte 39, the end of the second vertex.
    EXPECT_EQ(draws[0].bytes[39], 39);
    // The _ext form: from an offset, the count cut to what one pass over the buffer holds.
    const double ext = Number("vertex_create_buffer_from_buffer_ext", {double(bytes), format, 10, 1000000000});
    const VertexBuffer* e = VertexBuffer_Get(int32_t(ext));
    // From offset 10 there are 40 bytes left, which is two vertices. The count asked for would
    // need 20000000000 bytes, more than 32 bits can hold.
    EXPECT_EQ(e->vertexCount, 2);
    EXPECT_EQ(e->data[0], 10);
    const int32_t wrap = Buffer_Create(50, eBuffer_Wrap, 1);
    for (int i = 0; i < 50; ++i)
        Buffer_Get(wrap)->Data()[i] = uint8_t(100 + i);
    // Offset -5 in 50 bytes means byte 45, which holds 145. Five bytes are read up to the end, and
    // the sixth comes from byte 0, which holds 100.
    const double wrapped = Number("vertex_create_buffer_from_buffer_ext", {double(wrap), format, -5, 2});
    const VertexBuffer* w = VertexBuffer_Get(int32_t(wrapped));
    EXPECT_EQ(w->vertexCount, 2);
    EXPECT_EQ(w->data[0], 145) << "a negative offset wraps round the end";
    EXPECT_EQ(w->data[5], 100);
    EXPECT_EQ(Report(Call("vertex_create_buffer_from_buffer", {999, format})),
              "vertex_create_buffer_from_buffer: specified buffer doesn't exists");
    EXPECT_EQ(Report(Call("vertex_create_buffer_from_buffer", {double(bytes), 42})),
              "vertex_create_buffer_from_buffer: specified vertex format doesn't exist");
    EXPECT_EQ(Report(Call("vertex_create_buffer_from_buffer_ext", {double(bytes), format, 0})),
              "vertex_create_buffer_from_buffer_ext: Illegal argument count");
    // A format of no elements holds no vertices: nothing to draw or freeze.
    Number("vertex_format_begin");
    const double empty = Number("vertex_format_end");
    // A format without elements is still a valid format here: the buffer is made without a report
    // and simply has no vertices.
    const double none = Number("vertex_create_buffer_from_buffer", {double(bytes), empty});
    EXPECT_EQ(Number("vertex_get_number", {none}), 0);
    ClearCalls();
    Number("vertex_submit", {none, PRIM_TRIANGLELIST, -1});
    Number("vertex_freeze", {none});
    EXPECT_TRUE(Flushed().empty());
    EXPECT_FALSE(VertexBuffer_Get(int32_t(none))->frozen);
}

// Copies the other way, from vertex buffers into byte buffers. Start and count are given in
// vertices, the destination offset in bytes.
TEST_F(VertexBufferTest, VertexBuffersCopyTheirWholeVerticesIntoByteBuffers)
{
    const double format = PositionColourTexture(); // 20 bytes a vertex
    const int32_t bytes = Buffer_Create(50, eBuffer_Fixed, 1);
    for (int i = 0; i < 50; ++i)
        Buffer_Get(bytes)->Data()[i] = uint8_t(i);
    const double vb = Number("vertex_create_buffer_from_buffer", {double(bytes), format});
    const double whole = Number("buffer_create_from_vertex_buffer", {vb, eBuffer_Fixed, 1});
    ASSERT_NE(Buffer_Get(int32_t(whole)), nullptr);
    EXPECT_EQ(Buffer_Get(int32_t(whole))->Size(), 40) << "two vertices, not the ten bytes past them";
    EXPECT_EQ(Buffer_Get(int32_t(whole))->Data()[39], 39);
    // Alignment 4, start vertex 1, count 99: one vertex is left after the first, so 20 bytes are
    // copied, beginning with the value 20.
    const double second = Number("buffer_create_from_vertex_buffer_ext", {vb, eBuffer_Grow, 4, 1, 99});
    ASSERT_NE(Buffer_Get(int32_t(second)), nullptr);
    EXPECT_EQ(Buffer_Get(int32_t(second))->Size(), 20) << "the count cut to the vertices after the first";
    EXPECT_EQ(Buffer_Get(int32_t(second))->Data()[0], 20);
    EXPECT_EQ(Buffer_Get(int32_t(second))->Alignment(), 4);
    // A copy into a grow buffer grows it; into a fixed one it stops at the end.
    const int32_t grow = Buffer_Create(1, eBuffer_Grow, 1);
    // The count 9 is cut to the two vertices there are. Their 40 bytes go in at offset 3, so the
    // one-byte buffer grows to 43.
    Number("buffer_copy_from_vertex_buffer", {vb, 0, 9, double(grow), 3});
    EXPECT_EQ(Buffer_Get(grow)->Size(), 43);
    EXPECT_EQ(Buffer_Get(grow)->Data()[3], 0);
    EXPECT_EQ(Buffer_Get(grow)->Data()[42], 39);
    const int32_t fixed = Buffer_Create(10, eBuffer_Fixed, 1);
    // Vertex 1 has 20 bytes but only six fit between offset 4 and the end, so bytes 4 to 9 receive
    // the values 20 to 25.
    Number("buffer_copy_from_vertex_buffer", {vb, 1, 1, double(fixed), 4});
    EXPECT_EQ(Buffer_Get(fixed)->Size(), 10);
    EXPECT_EQ(Buffer_Get(fixed)->Data()[4], 20);
    EXPECT_EQ(Buffer_Get(fixed)->Data()[9], 25);
    // Refusals, in their order.
    const std::string c = "buffer_create_from_vertex_buffer: ", e = "buffer_create_from_vertex_buffer_ext: ",
                      k = "buffer_copy_from_vertex_buffer: ";
    EXPECT_EQ(Report(Call("buffer_create_from_vertex_buffer", {999, 0, 1})), c + "Specified vertex buffer doesn't exist.");
    EXPECT_EQ(Report(Call("buffer_create_from_vertex_buffer", {vb, 0, 0})), c + "Illegal alignment size");
    EXPECT_EQ(Report(Call("buffer_create_from_vertex_buffer", {vb, 0, 2048})), c + "Illegal alignment size");
    EXPECT_EQ(Report(Call("buffer_create_from_vertex_buffer_ext", {999, 0, 1, 0, 1})), e + "Specified vertex buffer doesn't exist.");
    // A count that is too large is cut, but a count of zero or less is refused.
    EXPECT_EQ(Report(Call("buffer_create_from_vertex_buffer_ext", {vb, 0, 1, 0, 0})), e + "Specified number of verts invalid.");
    // The vertices are numbered 0 and 1, so 2 is the first start past the end.
    EXPECT_EQ(Report(Call("buffer_create_from_vertex_buffer_ext", {vb, 0, 1, 2, 1})), e + "Specified start vertex out of range.");
    EXPECT_EQ(Report(Call("buffer_create_from_vertex_buffer_ext", {vb, 0, 1, -1, 1})), e + "Specified start vertex out of range.");
    EXPECT_EQ(Report(Call("buffer_copy_from_vertex_buffer", {999, 0, 1, double(grow), 0})), k + "Illegal Vertex Buffer Index");
    EXPECT_EQ(Report(Call("buffer_copy_from_vertex_buffer", {vb, 0, -1, double(grow), 0})), k + "Specified number of verts invalid.");
    EXPECT_EQ(Report(Call("buffer_copy_from_vertex_buffer", {vb, 5, 1, double(grow), 0})), k + "Specified start vertex out of range.");
    EXPECT_EQ(Report(Call("buffer_copy_from_vertex_buffer", {vb, 0, 1, 999, 0})), k + "Illegal Destination Buffer Index");
    // Never written to, so it has no vertices at all, which has its own message apart from the
    // range errors.
    const double empty = Number("vertex_create_buffer");
    EXPECT_EQ(Report(Call("buffer_create_from_vertex_buffer", {empty, 0, 1})), c + "Can't create buffer from empty vertex buffer.");
    EXPECT_EQ(Report(Call("buffer_copy_from_vertex_buffer", {empty, 0, 1, double(grow), 0})), k + "Can't copy from empty vertex buffer.");
    // An unknown kind is fatal in the buffer table, and the transfer says its creation failed.
    BuiltinCall kind = Call("buffer_create_from_vertex_buffer", {vb, 77, 1});
    EXPECT_EQ(kind.Real(), -1);
    // Checked directly and not with Report, which would fail on a call that gives both a report
    // and a fatal message. The assertion also guards the read of reports[0].
    ASSERT_EQ(kind.reports.size(), 1u);
    EXPECT_EQ(kind.reports[0], c + "Error occurred created buffer");
    EXPECT_EQ(kind.fatal.size(), 1u);
    // Comes last because freezing drops the bytes that the copies above read.
    Number("vertex_freeze", {vb});
    EXPECT_EQ(Report(Call("buffer_create_from_vertex_buffer", {vb, 0, 1})), c + "Can't create buffer from frozen vertex buffer.");
    EXPECT_EQ(Report(Call("buffer_create_from_vertex_buffer_ext", {vb, 0, 1, 0, 1})), e + "Can't create buffer from frozen vertex buffer.");
    EXPECT_EQ(Report(Call("buffer_copy_from_vertex_buffer", {vb, 0, 1, double(grow), 0})), k + "Can't copy from frozen vertex buffer.");
}

// A format deleted while a buffer holds its vertices: the transfers find no
// format (the ext forms say so; the plain one cannot make its buffer).
TEST_F(VertexBufferTest, TransfersOfAVertexBufferWhoseFormatWasDeleted)
{
    const double format = PositionColourTexture();
    const int32_t bytes = Buffer_Create(40, eBuffer_Fixed, 1);
    const double vb = Number("vertex_create_buffer_from_buffer", {double(bytes), format});
    // Only the format goes; the vertex buffer keeps its id and its vertices, so the calls below
    // get past the check for a missing buffer.
    Call("vertex_format_delete", {format});
    EXPECT_EQ(Report(Call("buffer_create_from_vertex_buffer", {vb, 0, 1})), "buffer_create_from_vertex_buffer: Error occurred created buffer");
    EXPECT_EQ(Report(Call("buffer_create_from_vertex_buffer_ext", {vb, 0, 1, 0, 1})),
              "buffer_create_from_vertex_buffer_ext: vertex format is invalid.");
    // The destination is a valid byte buffer, so the format is the only thing left to refuse.
    EXPECT_EQ(Report(Call("buffer_copy_from_vertex_buffer", {vb, 0, 1, double(bytes), 0})),
              "buffer_copy_from_vertex_buffer: vertex format is invalid.");
}

// Deletes the format in the middle of a vertex and then writes with both kinds of writer, each of
// which has to look the format up again.
TEST_F(VertexBufferTest, AFormatDeletedWhileABufferUsesItIsReportedNotRead)
{
    const double format = PositionColourTexture();
    const double buffer = Number("vertex_create_buffer");
    Number("vertex_begin", {buffer, format});
    Number("vertex_position", {buffer, 1, 2});
    Call("vertex_format_delete", {format});
    EXPECT_EQ(Report(Call("vertex_colour", {buffer, 0, 1})), "VERTEX BUILDER: vertex format invalid\n\n");
    VertexBuffer_SelectWriters(false);
    // The fast writer meets the same missing format but says nothing, and Number would fail on a
    // report.
    Number("vertex_colour", {buffer, 0, 1});
    VertexBuffer_SelectWriters(true);
    // The position alone did not complete a vertex, so the offset was still 0. A stored colour
    // would have moved it on by 4.
    EXPECT_EQ(VertexBuffer_Get(int32_t(buffer))->writeOffset, 0u);
}

} // namespace
