// The debugger's payloads byte for byte: values, ranged element lists,
// data-structure contents and edits, globals, instances, the call stack at a
// stop, the graphics state and the state payload; and debug_get_callstack.
// Expected bytes are written out here from the payload layouts (hex text, or
// built field by field where a layout has many fields).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "BytecodeGames.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Execute.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/VM_Debug.h"
#include "Files/Code/VM_DebugState.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Run/GameData.h"
#include "InterpreterSupport.h"
#include "support/BuiltinCall.h"
#include "support/GameHarness.h"

namespace {

// Expected payload bytes, little-endian.
struct Bytes {
    // Fields land here in call order. The methods that fill it return *this, so an expected
    // payload can be written as one chain that reads like the layout.
    std::vector<uint8_t> b;
    // Appends the object's own bytes, so the order is the host's and matches the little-endian
    // payloads on a little-endian machine. The width is sizeof v: tests go through the fixed-width
    // methods below, because a bare literal would bring the width of its own type, not that of the
    // field.
    template <class T> Bytes& Put(T v)
    {
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        b.insert(b.end(), p, p + sizeof v);
        return *this;
    }
    Bytes& U32(uint32_t v) { return Put(v); }
    Bytes& S32(int32_t v) { return Put(v); }
    Bytes& F32(float v) { return Put(v); }
    Bytes& F64(double v) { return Put(v); }
    Bytes& U64(uint64_t v) { return Put(v); }
    // The length word counts the closing zero: "new" gives 4, then its three letters and 00, and
    // an empty string still gives length 1 and one zero byte. No padding follows, so the next
    // field may start at an odd offset.
    Bytes& Str(const std::string& text)
    {
        U32(uint32_t(text.size() + 1));
        b.insert(b.end(), text.begin(), text.end());
        b.push_back(0);
        return *this;
    }
    // A real takes twelve bytes, the kind word and then the double. Offsets and block lengths in
    // the tests below are worked out from that size.
    Bytes& Real(double v) { return U32(KIND_NUMBER).F64(v); }
};

// Bytes as hex, a space after every four.
std::string Hex(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // The space comes before bytes 4, 8 and so on, so the text does not end in one. A test
        // that joins two results adds the space itself, and the first part must be a multiple of
        // four bytes long for the grouping to match.
        if (i > 0 && i % 4 == 0) out += ' ';
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// A grow buffer the writers fill; its bytes as hex.
struct Payload {
    Buffer_Standard buffer{0, eBuffer_Grow, 1};
    // Copies just the used part, since a grow buffer can have more room than was written.
    std::vector<uint8_t> Written() const { return {buffer.Data(), buffer.Data() + buffer.UsedSize()}; }
    std::string Text() const { return Hex(Written()); }
};

// A game whose code names the four instance variables and globals (a
// container keeps the variables its code uses).
vlpack::GameDescription NamedGame()
{
    std::string uses;
    // Reads variables 100000 to 100003 on self and as globals and drops the values again; what
    // counts is that the code names them. The id is made by gluing one digit to 10000, so this
    // holds for i below 10.
    for (int i = 0; i < 4; ++i)
        uses += "push.v self 10000" + std::to_string(i) + "\npopz.v\npush.v global 10000" + std::to_string(i) + "\npopz.v\n";
    return Game({{"names", uses + "exit.i"}});
}

RValue Number(double d)
{
    // A real holds no reference, so callers need not free the result.
    RValue v;
    RValue_SetReal(&v, d);
    return v;
}

TEST(DebugState, ValuesByKind)
{
    struct Case {
        const char* name;
        RValue value;
        const char* hex;
    };
    RValue text;
    // Gives the value a defined kind first, so that RValue_CreateString is not handed an
    // uninitialised one.
    RValue_SetUndefined(&text);
    RValue_CreateString(&text, "ab");
    RValue noText;
    // A string kind with no string behind it: the writer must not follow the null pointer, and
    // sends a seven-byte placeholder, closing zero included, in the normal string layout.
    noText.pRefString = nullptr, noText.flags = 0, noText.kind = KIND_STRING;
    RValue int32;
    // Clearing v64 before setting v32 leaves no stray bits beside the 32-bit number. The payload
    // carries four bytes of it: -2 is feffffff.
    int32.v64 = 0, int32.v32 = -2, int32.flags = 0, int32.kind = KIND_INT32;
    RValue int64;
    // Eight different bytes, so a wrong byte order or swapped halves would show in the text.
    int64.v64 = 0x0102030405060708, int64.flags = 0, int64.kind = KIND_INT64;
    RValue undefined;
    RValue_SetUndefined(&undefined);
    RValue flagged = Number(1);
    // The layout still follows the kind without the flag: after 00000080 come the eight bytes of
    // the real 1.
    flagged.kind |= 0x80000000u; // the whole kind word is written
    const Case cases[] = {
        {"string", text, "01000000 03000000 616200"},
        {"string without text", noText, "01000000 07000000 3c6e756c 6c3e00"},
        {"real", Number(2.5), "00000000 00000000 00000440"},
        {"int32", int32, "07000000 feffffff"},
        {"int64", int64, "0a000000 08070605 04030201"},
        {"undefined", undefined, "05000000"},
        {"a flagged real", flagged, "00000080 00000000 0000f03f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Payload p;
        VM_WriteValue(&p.buffer, &c.value);
        EXPECT_EQ(p.Text(), c.hex);
    }
    RValue_Free(&text);
}

TEST(DebugState, RangesAreCappedAtFiftyElements)
{
    // The payload is the total, then the count to send. A start of -1 asks for the whole
    // structure: 10 elements are sent from 0, but 60 are over the cap, so none are. A start of 0
    // or more sends what is left, up to fifty: 60 from 20 gives 40, and 60 from 5 gives 50 rather
    // than 55.
    struct Case {
        int32_t total, start;
        const char* hex;
        int32_t count, startAfter;
    };
    for (Case c : {Case{10, -1, "0a000000 0a000000", 10, 0}, Case{60, -1, "3c000000 00000000", 0, 0},
                   Case{60, 20, "3c000000 28000000", 40, 20}, Case{60, 5, "3c000000 32000000", 50, 5}}) {
        SCOPED_TRACE(std::to_string(c.total) + " from " + std::to_string(c.start));
        Payload p;
        // VM_WriteRange changes the start through its pointer (-1 becomes 0), so it gets a copy
        // that can be checked afterwards.
        int32_t start = c.start;
        EXPECT_EQ(VM_WriteRange(&p.buffer, c.total, &start), c.count);
        EXPECT_EQ(start, c.startAfter);
        EXPECT_EQ(p.Text(), c.hex);
    }
}

// A harness with the data-structure built-ins, for the structure payloads.
class DebugStructures : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests can rely on a loaded
    // game.
    void SetUp() override { ASSERT_TRUE(harness.LoadBytecode(NamedGame())) << harness.Error(); }
    // Built-ins return ids as reals, while the payload functions take int32, hence the cast.
    int32_t Make(const char* name, std::vector<double> numbers = {})
    {
        RValue id = Builtin_CallNumbers(name, numbers);
        return int32_t(id.val);
    }
    void Call(const char* name, std::vector<double> numbers) { Builtin_CallNumbers(name, numbers); }
    GameHarness harness;
};

TEST_F(DebugStructures, ListsStacksQueuesAndPriorities)
{
    const int32_t list = Make("ds_list_create");
    for (double v : {1, 2, 3}) Call("ds_list_add", {double(list), v});
    const int32_t stack = Make("ds_stack_create");
    for (double v : {1, 2, 3}) Call("ds_stack_push", {double(stack), v});
    const int32_t queue = Make("ds_queue_create");
    for (double v : {4, 5, 6}) Call("ds_queue_enqueue", {double(queue), v});
    // Drops the 4, so the head no longer sits at the first element queued; the payload must count
    // and send 5 and 6 alone.
    Call("ds_queue_dequeue", {double(queue)});
    const int32_t priority = Make("ds_priority_create");
    Call("ds_priority_add", {double(priority), 7, 0.5});
    struct Case {
        const char* name;
        void (*get)(IBuffer*, int32_t, int32_t);
        int32_t id, start;
        Bytes expected;
    };
    // The start skips elements in the order they are sent. For the stack that is from the top, so
    // a start of 2 skips 3 and 2 and leaves the 1. A missing id sends one word of all bits set in
    // place of the total, which tells it apart from an empty structure with total 0.
    const Case cases[] = {
        {"list from 1", GetDSList, list, 1, Bytes().U32(3).U32(2).Real(2).Real(3)},
        {"stack from the top", GetDSStack, stack, 0, Bytes().U32(3).U32(3).Real(3).Real(2).Real(1)},
        {"stack from 2", GetDSStack, stack, 2, Bytes().U32(3).U32(1).Real(1)},
        {"queue from the head", GetDSQueue, queue, -1, Bytes().U32(2).U32(2).Real(5).Real(6)},
        {"priority: value, then priority", GetDSPriority, priority, 0, Bytes().U32(1).U32(1).Real(7).F64(0.5)},
        {"no such list", GetDSList, 99, 0, Bytes().U32(0xFFFFFFFFu)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Payload p;
        c.get(&p.buffer, c.id, c.start);
        EXPECT_EQ(p.Text(), Hex(c.expected.b));
    }
    // The id stays in use after its list is gone, and must read like an id that was never made.
    Call("ds_list_destroy", {double(list)});
    Payload destroyed;
    GetDSList(&destroyed.buffer, list, 0);
    EXPECT_EQ(destroyed.Text(), "ffffffff") << "a destroyed list";
}

TEST_F(DebugStructures, MapsInTheirOrder)
{
    const int32_t map = Make("ds_map_create");
    Call("ds_map_add", {double(map), 1, 10});
    Call("ds_map_add", {double(map), 2, 20});
    Payload all;
    GetDSMap(&all.buffer, map, -1);
    // Two keys of one bucket order each: keys are found again by their values.
    const std::vector<uint8_t> bytes = all.Written();
    // Two header words, then two entries of a key and a value, each a twelve-byte real: 8 + 48 =
    // 56 bytes. Which key comes first is left open, so the contents are not compared with fixed
    // text.
    ASSERT_EQ(bytes.size(), 8u + 4 * 12u);
    EXPECT_EQ(Hex({bytes.begin(), bytes.begin() + 8}), "02000000 02000000");
    Payload second;
    GetDSMap(&second.buffer, map, 1);
    // An entry takes 24 bytes, so the second one starts at 8 + 24 = 32. Comparing with the tail of
    // the full payload works whichever key came first.
    EXPECT_EQ(second.Text(), "02000000 01000000 " + Hex({bytes.begin() + 32, bytes.end()}))
        << "the first entry of the map's order is skipped";
}

TEST_F(DebugStructures, GridsWholeUpToFourHundredCellsElseByColumn)
{
    // 20 by 20 is exactly 400 cells, the largest grid sent whole; 21 by 20 is 420 and goes over.
    const int32_t small = Make("ds_grid_create", {20, 20});
    const int32_t wide = Make("ds_grid_create", {21, 20});
    Call("ds_grid_set", {double(small), 4, 7, 9});
    Payload whole;
    GetDSGrid(&whole.buffer, small, -1);
    const std::vector<uint8_t> cells = whole.Written();
    // The header is width, height and the number of columns that follow, here 20 of them. The 400
    // cells are twelve-byte reals.
    ASSERT_EQ(cells.size(), 12u + 400u * 12u);
    EXPECT_EQ(Hex({cells.begin(), cells.begin() + 12}), "14000000 14000000 14000000");
    // Cells column by column: cell (4, 7) is the 4 * 20 + 7th.
    const size_t cell = 12 + (4 * 20 + 7) * 12;
    // The cell starts at byte 12 + 87 * 12 = 1056. Had the cells been sent row by row, the 9 would
    // lie at index 7 * 20 + 4 = 144 instead.
    EXPECT_EQ(Hex({cells.begin() + long(cell), cells.begin() + long(cell) + 12}), Hex(Bytes().Real(9).b));
    Payload none;
    GetDSGrid(&none.buffer, wide, -1);
    EXPECT_EQ(none.Text(), "15000000 14000000 00000000");
    Payload column;
    // A start of 0 or more names one column, so the third header word is 1 and twenty cells
    // follow, with the 9 in row 7.
    GetDSGrid(&column.buffer, small, 4);
    Bytes expected;
    expected.U32(20).U32(20).U32(1);
    for (int y = 0; y < 20; ++y) expected.Real(y == 7 ? 9 : 0);
    EXPECT_EQ(column.Text(), Hex(expected.b));
    Payload outside;
    // The columns run from 0 to 19, so 20 is the first index past the end.
    GetDSGrid(&outside.buffer, small, 20);
    EXPECT_EQ(outside.Text(), "14000000 14000000 00000000") << "a column the grid does not have sends no cells";
}

TEST_F(DebugStructures, EditsReplaceOneElementAndRefuseWhatIsNotThere)
{
    const int32_t list = Make("ds_list_create");
    Call("ds_list_add", {double(list), 1});
    const int32_t stack = Make("ds_stack_create");
    for (double v : {1, 2}) Call("ds_stack_push", {double(stack), v});
    const int32_t queue = Make("ds_queue_create");
    for (double v : {1, 2}) Call("ds_queue_enqueue", {double(queue), v});
    const int32_t priority = Make("ds_priority_create");
    Call("ds_priority_add", {double(priority), 1, 3});
    const int32_t map = Make("ds_map_create");
    Call("ds_map_add", {double(map), 5, 1});
    const int32_t grid = Make("ds_grid_create", {2, 2});
    RValue text;
    RValue_SetUndefined(&text);
    RValue_CreateString(&text, "new");
    // The setters run while the table below is being filled, in the order of its rows, so the
    // edits are done before the first check. Indexes count as in the getters: index 1 of a stack
    // holding 1 and 2 is the bottom, the 1.
    struct Case {
        const char* name;
        bool ok, expected;
    };
    const Case cases[] = {
        {"list", SetDSList(list, 0, &text), true},
        {"list past its end", SetDSList(list, 1, &text), false},
        {"stack, below the top", SetDSStack(stack, 1, &text), true},
        {"stack past its bottom", SetDSStack(stack, 2, &text), false},
        {"queue, after the head", SetDSQueue(queue, 1, &text), true},
        {"priority", SetDSPriority(priority, 0, &text), true},
        {"priority past its entries", SetDSPriority(priority, 1, &text), false},
        {"map", SetDSMap(map, 0, &text), true},
        {"map past its entries", SetDSMap(map, 1, &text), false},
        {"grid", SetDSGrid(grid, 1, 1, &text), true},
        {"grid outside", SetDSGrid(grid, 2, 0, &text), false},
        {"no such grid", SetDSGrid(99, 0, 0, &text), false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.ok, c.expected) << c.name;
    const std::string newValue = Hex(Bytes().U32(KIND_STRING).Str("new").b);
    // Drops the two range words, total and count, and returns the elements alone.
    auto read = [](void (*get)(IBuffer*, int32_t, int32_t), int32_t id, int32_t start) {
        Payload p;
        get(&p.buffer, id, start);
        const std::vector<uint8_t> bytes = p.Written();
        return Hex({bytes.begin() + 8, bytes.end()});
    };
    EXPECT_EQ(read(GetDSList, list, 0), newValue);
    EXPECT_EQ(read(GetDSStack, stack, 0), Hex(Bytes().Real(2).b) + " " + newValue) << "the bottom changed";
    EXPECT_EQ(read(GetDSQueue, queue, 1), newValue);
    EXPECT_EQ(read(GetDSPriority, priority, 0), newValue + " " + Hex(Bytes().F64(3).b)) << "the priority stays";
    // The key 5 stays; an edit of a map entry replaces its value.
    EXPECT_EQ(read(GetDSMap, map, 0), Hex(Bytes().Real(5).b) + " " + newValue);
    // Six edits succeed, one per structure, and the local value holds the seventh reference. A
    // refused edit that kept a reference would raise this count.
    EXPECT_EQ(text.pRefString->refCount, 7) << "the six structures hold references of their own";
    RValue_Free(&text);
}

// The sizes of the six tables now (whatever earlier tests made).
std::vector<uint8_t> Counts()
{
    Payload p;
    VM_WriteDSCounts(&p.buffer);
    return p.Written();
}

TEST_F(DebugStructures, CountsOfTheSixTablesInTheirOrder)
{
    // Tables keep their sizes when their structures go: each is filled to a
    // size of its own, one more than the table before it.
    const char* const makers[] = {"ds_list_create", "ds_stack_create", "ds_map_create",
                                  "ds_queue_create", "ds_priority_create", "ds_grid_create"};
    auto size = [](int kind) {
        uint32_t n;
        // The temporary vector from Counts lives until the end of this statement, so its data can
        // be copied here but must not be kept.
        std::memcpy(&n, Counts().data() + 4 * kind, 4);
        return n;
    };
    uint32_t target = 0;
    // One more than the largest size now, so that no table is already past its target. If the
    // largest is 3, the targets are 4, 5, 6, 7, 8 and 9, and two tables written in the wrong order
    // cannot go unnoticed.
    for (int kind = 0; kind < 6; ++kind) target = std::max(target, size(kind) + 1);
    // The size is read again after each creation, so one that does not lengthen its table just
    // means another round. Grids, the last kind, need a width and a height.
    for (int kind = 0; kind < 6; ++kind)
        while (size(kind) < target + uint32_t(kind))
            Make(makers[kind], kind == 5 ? std::vector<double>{1, 1} : std::vector<double>{});
    Bytes expected;
    for (int kind = 0; kind < 6; ++kind) expected.U32(target + uint32_t(kind));
    EXPECT_EQ(Hex(Counts()), Hex(expected.b)) << "lists, stacks, maps, queues, priorities, grids";
}

TEST(DebugState, GlobalsAreACountedListOfSetSlots)
{
    GameHarness harness;
    ASSERT_TRUE(harness.LoadBytecode(NamedGame())) << harness.Error();
    RValue two = Number(2), text;
    RValue_SetUndefined(&text);
    RValue_CreateString(&text, "g");
    // Slots 0 and 2 stay unset and must be left out. The payload numbers slots from 0, so variable
    // 100001 appears as 1 and 100003 as 3.
    Variable_SetGlobal(100001, ARRAY_NO_INDEX, &two);
    Variable_SetGlobal(100003, ARRAY_NO_INDEX, &text);
    Payload on;
    VM_WriteGlobals(&on.buffer, true);
    EXPECT_EQ(on.Text(), Hex(Bytes().U32(2).S32(1).Real(2).S32(3).U32(KIND_STRING).Str("g").b));
    Payload off;
    VM_WriteGlobals(&off.buffer, false);
    // Switched off, the section is still there as a zero count, so the sections after it can be
    // found.
    EXPECT_EQ(off.Text(), "00000000");
    RValue_Free(&text);
}

TEST(DebugState, InstancesListedAndDetailedFieldByField)
{
    GameHarness harness;
    ASSERT_TRUE(harness.LoadBytecode(NamedGame())) << harness.Error();
    CInstance* a = harness.CreateInstance(0);
    CInstance* b = harness.CreateInstance(1);
    Payload list;
    VM_WriteInstanceList(&list.buffer, true);
    // The count, then a pair of id and object index for each instance, in creation order.
    EXPECT_EQ(list.Text(), Hex(Bytes().U32(2).U32(uint32_t(a->id)).U32(0).U32(uint32_t(b->id)).U32(1).b));

    a->x = 10.5f, a->y = -3, a->hspeed = 1, a->depth = 7, a->visible = 1, a->solid = 0, a->persistent = 1;
    a->SetAlarm(2, 30);
    a->timelineIndex = 4, a->timelineRunning = 1;
    SetVar(a, 100001, 8);
    Payload details;
    VM_WriteInstanceDetails(&details.buffer, a);
    // Fields the test has not set are mostly read back from the instance, so for those the check
    // covers place and width, not default values.
    Bytes e;
    e.U32(uint32_t(a->id)).U32(0);
    e.F32(10.5f).F32(-3).F32(a->direction).F32(a->friction).F32(a->gravity).F32(a->gravityDirection);
    e.F32(1).F32(a->vspeed).F32(a->speed).F32(a->xprevious).F32(a->yprevious);
    e.U32(uint32_t(a->spriteIndex)).F32(a->imageAlpha).F32(a->imageAngle).U32(a->imageBlend).F32(a->imageIndex);
    e.U32(uint32_t(a->GetImageNumber())).F32(a->imageSpeed).F32(a->imageXScale).F32(a->imageYScale);
    // Twelve alarm words; alarm 2 holds the 30 set above and the others -1.
    for (int i = 0; i < 12; ++i) e.U32(i == 2 ? 30 : 0xFFFFFFFFu);
    e.U32(uint32_t(a->pathIndex)).F32(0).F32(0).U32(0).F32(1).F32(0).F32(0);
    e.F32(a->xstart).F32(a->ystart).U32(1).F32(7).U32(1).S32(a->maskIndex).U32(0);
    // The box is sent as elements 1, 3, 0 and 2, not in array order.
    e.S32(a->bbox[1]).S32(a->bbox[3]).S32(a->bbox[0]).S32(a->bbox[2]);
    e.F32(0).F32(0).F32(0).F32(0); // no sprite
    for (int i = 0; i < 18; ++i) e.U32(0); // no physics body: 18 zero fields
    e.U32(4).U32(1).F32(1).F32(0).U32(0);
    // Here the key is the full variable id, unlike the globals list, which counts from 0.
    e.U32(1).S32(100001).Real(8); // the set variables, keys from 100000
    EXPECT_EQ(details.Text(), Hex(e.b));

    // Games of the new format add the layer before the variables.
    const bool newFormat = g_GameHeader.newFormat;
    // The flag is global, so it is put back before the assertions that follow: a fatal one leaves
    // the function and would hand the changed flag to later tests.
    g_GameHeader.newFormat = true;
    Payload layered;
    VM_WriteInstanceDetails(&layered.buffer, a);
    g_GameHeader.newFormat = newFormat;
    const std::vector<uint8_t> withLayer = layered.Written();
    ASSERT_EQ(withLayer.size(), details.Written().size() + 4);
    // The variables block is the last 20 bytes: a count, one key and a twelve-byte real. Where it
    // began in the first payload, the layer now stands.
    const long layerAt = long(details.Written().size()) - 20;
    EXPECT_EQ(Hex({withLayer.begin() + layerAt, withLayer.begin() + layerAt + 4}), Hex(Bytes().F32(float(a->layerId)).b));
}

TEST(DebugState, TheGraphicsStateIsThirtyEightWords)
{
    GameHarness harness;
    ASSERT_TRUE(harness.LoadBytecode(NamedGame())) << harness.Error();
    Draw_SetColour(0x00332211); // blue 0x33, green 0x22, red 0x11
    Draw_SetAlpha(0.5f);
    Payload on;
    VM_WriteGraphicsState(&on.buffer, true);
    const std::vector<uint8_t> bytes = on.Written();
    // The word count 38, hex 26, then 38 words: 156 bytes in total.
    ASSERT_EQ(bytes.size(), 4u + 38u * 4u);
    EXPECT_EQ(Hex({bytes.begin(), bytes.begin() + 4}), "26000000");
    uint32_t colour, alpha, mode;
    std::memcpy(&colour, &bytes[4 + 35 * 4], 4);
    std::memcpy(&alpha, &bytes[4 + 36 * 4], 4);
    std::memcpy(&mode, &bytes[4 + 37 * 4], 4);
    // Red and blue trade places: 0x332211 goes in and 0x112233 comes out. The top byte is masked
    // off and not checked.
    EXPECT_EQ(colour & 0x00FFFFFFu, 0x112233u) << "0xAARRGGBB";
    // 0.5 * 255 is 127.5, and the fraction is cut off, not rounded up.
    EXPECT_EQ(alpha, 127u);
    EXPECT_EQ(mode, 0u);
    Payload off;
    VM_WriteGraphicsState(&off.buffer, false);
    EXPECT_EQ(off.Text(), "00000000");
}

TEST(DebugState, WithoutAFrameTheStatePayloadStartsWithAllBitsSet)
{
    GameHarness harness;
    ASSERT_TRUE(harness.LoadBytecode(NamedGame())) << harness.Error();
    Payload p;
    VM_WriteDebugState(&p.buffer, 0);
    // No frame, globals off, the link's (empty) debug output, six table
    // sizes, instances off, graphics off, textures off, no error text.
    Bytes e;
    e.U64(~uint64_t{0}).U32(0).Str("");
    // Read from the tables, not written as numbers, because structures made by earlier tests still
    // count.
    const std::vector<uint8_t> counts = Counts();
    e.b.insert(e.b.end(), counts.begin(), counts.end());
    e.U32(0).U32(0).U32(0).Str("");
    EXPECT_EQ(p.Text(), Hex(e.b));
}

// The state at a stop: the pause loop writes it while the game is held.
struct Snapshot {
    // Static storage lets the pause loop's lambda, which captures nothing, reach the state. Inside
    // this struct the name Bytes means this method, not the payload builder.
    static std::vector<uint8_t>& Bytes()
    {
        static std::vector<uint8_t> bytes;
        return bytes;
    }
    static uint32_t& Flags()
    {
        static uint32_t flags = 0;
        return flags;
    }
};

TEST(DebugState, TheFrameAndItsCallsAtAStop)
{
    GameHarness harness;
    // A run with the argument 4 calls inner(6, "x"), which stops.
    ASSERT_TRUE(harness.LoadBytecode(Game({{"outer", "push.s \"x\"\nconv.s.v\npush.d 6\nconv.d.v\ncall.i inner 2\nret.v"}},
                                          {{"inner", "push.d 1\nconv.d.v\npop.v.v local 100000\nbreak 0\npush.v arg 0\nret.v"}})))
        << harness.Error();
    CInstance* self = harness.CreateInstance(0);
    VMDebugServer server;
    // Runs inside the stop, while inner's frame still exists; by the time VM_Execute returns there
    // is no frame left to describe. Returning from it lets the game go on.
    server.pauseLoop = [] {
        Payload p;
        VM_WriteDebugState(&p.buffer, Snapshot::Flags());
        Snapshot::Bytes() = p.Written();
    };
    VM_SetDebugServer(&server);
    // Scripts are numbered ahead of the other code, so inner is 0 and outer 1.
    CCode outer(1, false);
    CCode inner(0, false);
    RValue arg = Number(4);
    RValue result;
    RValue_SetUndefined(&result);
    Snapshot::Flags() = 64; // the call stack only
    ASSERT_TRUE(VM_Execute(&outer, self, self, &result, nullptr, 1, &arg));
    VM_SetDebugServer(nullptr);
    // inner went on after the break and returned its first argument. Outer pushes "x" before 6, so
    // the last push is argument 0.
    EXPECT_DOUBLE_EQ(result.val, 6);

    Bytes e;
    // The break word lies at 24: push.d takes 4 + 8 bytes, conv.d.v 4, and pop.v.v with its
    // variable word 8.
    e.U64(reinterpret_cast<uintptr_t>(inner.bytecode->code)).U32(24); // held at the break word
    e.U32(uint32_t(self->id)).U32(uint32_t(self->id));
    e.U32(0); // locals: off
    e.U32(0); // no instance details
    // The call stack: the running call's arguments, then one entry, the record
    // of the call from outer (its pc after the call, its one argument, its
    // locals object, which keeps its members in slots: an empty map).
    e.U32(2).Real(6).U32(KIND_STRING).Str("x");
    // The return address is 36: push.s 8, conv 4, push.d 12, conv 4 and call.i 8 bytes.
    e.U32(1).U64(reinterpret_cast<uintptr_t>(outer.bytecode->code)).U32(36);
    e.U32(uint32_t(self->id)).U32(uint32_t(self->id)).U32(1).Real(4).U32(0);
    // Globals off, debug output, six counts, instances, graphics, textures off, no error.
    e.U32(0).Str("");
    const std::vector<uint8_t> counts = Counts();
    e.b.insert(e.b.end(), counts.begin(), counts.end());
    e.U32(0).U32(0).U32(0).Str("");
    EXPECT_EQ(Hex(Snapshot::Bytes()), Hex(e.b));
}

TEST(DebugState, DebugGetCallstackListsTheFramesInnermostFirst)
{
    GameHarness harness;
    ASSERT_TRUE(harness.LoadBytecode(Game({{"top", "call.i first 0\nret.v"}},
                                          {{"first", "call.i second 0\nret.v"}, {"second", "call.i debug_get_callstack 0\nret.v"}})))
        << harness.Error();
    // Two compiled-code frames under the run: the second with a line.
    CallstackFrameGuard outer("outer_frame", -1);
    // Lines are stored from 0 and shown from 1, so 4 reads ":5"; the frame above has -1, which
    // shows no line at all.
    CallstackFrameGuard named("vls_Script_walk", 4);
    RValue result;
    RValue_SetUndefined(&result);
    // Code 2 is top, after the two scripts.
    ASSERT_TRUE(RunOn(2, nullptr, nullptr, &result));
    ASSERT_EQ(RValue_Kind(&result), KIND_ARRAY);
    ASSERT_EQ(result.pRefArray->rowCount, 1);
    const RefArrayRow& row = result.pRefArray->rows[0];
    // The bytecode functions top, first and second add no entries of their own. This check is
    // fatal because the lines below index the row up to 3.
    ASSERT_EQ(row.length, 4) << "the built-in's own frame, the two below it and the real 0";
    EXPECT_STREQ(row.values[0].pRefString->text, "debug_get_callstack");
    EXPECT_STREQ(row.values[1].pRefString->text, "vls_Script_walk:5");
    EXPECT_STREQ(row.values[2].pRefString->text, "outer_frame");
    EXPECT_EQ(RValue_Kind(&row.values[3]), KIND_NUMBER);
    EXPECT_DOUBLE_EQ(row.values[3].val, 0);
    RValue_Free(&result);
}

} // namespace
