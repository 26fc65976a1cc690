// Arrays: flat indices, growth, copy on write, ownership, the index fault.
#include "values/ValueTestSupport.h"

namespace {

using Arrays = ValueTest;

// Reads val without looking at the element's kind, so it is meant for elements known to hold plain
// numbers. A missing element fails the test but does not stop it. The -999 then keeps the null
// pointer from being read and makes the caller's comparison fail as well.
double NumberAt(RValue* v, int32_t index)
{
    RValue* e = Array_FindElement(v, index);
    EXPECT_NE(e, nullptr) << index;
    return e ? e->val : -999;
}

void Write(RValue* v, int32_t index, double d)
{
    RValue n = Num(d);
    RValue_SetIndexed(v, &n, index);
}

TEST_F(Arrays, FlatIndexSplitsIntoRowAndColumn)
{
    RValue a = MakeKind(KIND_UNDEFINED);
    // A flat index is row * 32000 + column, so 32001 lands in row 1, column 1. Row 0 has to exist
    // as well but stays empty, and column 0 of row 1 is filled with a number 0 to close the gap.
    Write(&a, 32001, 7);
    ASSERT_EQ(RValue_Kind(&a), KIND_ARRAY);
    RefArray* arr = a.pRefArray;
    ASSERT_EQ(arr->rowCount, 2);
    EXPECT_EQ(arr->rows[0].length, 0);
    ASSERT_EQ(arr->rows[1].length, 2);
    EXPECT_EQ(arr->rows[1].values[1].val, 7);
    EXPECT_EQ(RValue_Kind(&arr->rows[1].values[0]), KIND_NUMBER);
    EXPECT_EQ(arr->rows[1].values[0].val, 0);
    // Ownership is recorded as the address of the variable that holds the array. The copy on write
    // tests below depend on this.
    EXPECT_EQ(arr->owner, &a);
    EXPECT_EQ(arr->refCount, 1);
    RValue_Free(&a);
}

TEST_F(Arrays, GrowthMakesZeroNumbersExactlyToTheSizeAsked)
{
    RValue a = MakeKind(KIND_UNDEFINED);
    Write(&a, 5, 1);
    RefArray* arr = a.pRefArray;
    ASSERT_EQ(arr->rowCount, 1);
    ASSERT_EQ(arr->rows[0].length, 6);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(RValue_Kind(&arr->rows[0].values[i]), KIND_NUMBER);
        EXPECT_EQ(arr->rows[0].values[i].val, 0) << i;
    }
    // Growing a row element by element: every new element is zero even when the
    // block already had room (pool blocks are not cleared by reallocation).
    for (int i = 6; i < 40; ++i) {
        // The local reference is dropped on each pass, so from then on the text lives only through
        // the array element. The arr pointer fetched above stays valid here, because growing a row
        // does not replace the RefArray itself.
        RValue s = Str("x");
        RValue_SetIndexed(&a, &s, i);
        RValue_Free(&s);
        EXPECT_EQ(arr->rows[0].length, i + 1);
    }
    // The row is 40 long at this point. Writing index 45 makes it 46 and leaves 40 to 44 as a gap
    // that must read as number zeros, not as leftover bytes.
    Write(&a, 45, 2);
    for (int i = 40; i < 45; ++i) {
        EXPECT_EQ(RValue_Kind(&arr->rows[0].values[i]), KIND_NUMBER) << i;
        EXPECT_EQ(arr->rows[0].values[i].val, 0) << i;
    }
    // Rows are never shrunk, and new rows are empty.
    Write(&a, 3 * 32000, 9);
    // Index 96000 is row 3, column 0, so four rows must exist. Row 2 was only passed over, so it
    // has no length and no block.
    EXPECT_EQ(arr->rowCount, 4);
    EXPECT_EQ(arr->rows[2].length, 0);
    EXPECT_EQ(arr->rows[2].values, nullptr);
    Write(&a, 0, 3);
    EXPECT_EQ(arr->rows[0].length, 46);
    RValue_Free(&a);
}

TEST_F(Arrays, NegativeIndicesTouchNothingAndRecordTheFault)
{
    struct Case {
        int32_t index;
        // The expected pairs follow C++ division, which truncates toward zero: -1 / 32000 is 0
        // with remainder -1, while -32001 gives row -1 and remainder -1. A negative index can
        // therefore name a valid row with a negative column, so both parts need a lower bound
        // check.
        int32_t row, column;
    } cases[] = {{-1, 0, -1}, {-32000, -1, 0}, {-64000, -2, 0}, {-32001, -1, -1}};
    for (const Case& c : cases) {
        RValue a = MakeKind(KIND_UNDEFINED);
        Write(&a, 2, 1); // one row of three
        // The fault record is global and keeps its last contents, so it is cleared before each
        // case. Otherwise the values of the previous case could satisfy the checks.
        g_ArrayIndexFault = ArrayIndexFault{};
        Write(&a, c.index, 5);
        EXPECT_EQ(g_ArrayIndexFault.fault, 1) << c.index;
        EXPECT_EQ(g_ArrayIndexFault.row, c.row) << c.index;
        EXPECT_EQ(g_ArrayIndexFault.column, c.column) << c.index;
        EXPECT_EQ(g_ArrayIndexFault.rowCount, 1) << c.index;
        // A row length of -1 means that the row itself does not exist. For index -1 the row is 0,
        // which does exist, so its real length of 3 is recorded.
        EXPECT_EQ(g_ArrayIndexFault.rowLength, c.row == 0 ? 3 : -1) << c.index;
        EXPECT_EQ(a.pRefArray->rowCount, 1);
        EXPECT_EQ(a.pRefArray->rows[0].length, 3);
        EXPECT_EQ(Array_ElementForWrite(&a, c.index), nullptr);
        RValue_Free(&a);
    }
    // A failed write reports through the fault record alone and adds no error text, unlike the
    // reads in the next test.
    EXPECT_TRUE(Errors().empty());
}

TEST_F(Arrays, ElementForReadMessages)
{
    RValue a = MakeKind(KIND_UNDEFINED);
    Write(&a, 2, 4);

    EXPECT_EQ(Array_ElementForRead(&a, -1), nullptr);
    EXPECT_EQ(TakeError(), "second index out of bounds request 0,-1 maximum size is 3");
    EXPECT_EQ(Array_ElementForRead(&a, 3), nullptr);
    EXPECT_EQ(TakeError(), "second index out of bounds request 0,3 maximum size is 3");
    // Index 32000 is row 1, column 0, and only row 0 exists. The row is checked before the column,
    // so the message speaks of the first index and gives the number of rows.
    EXPECT_EQ(Array_ElementForRead(&a, 32000), nullptr);
    EXPECT_EQ(TakeError(), "first index out of bounds request 1 maximum size is 1");
    EXPECT_EQ(Array_ElementForRead(&a, -32000), nullptr);
    EXPECT_EQ(TakeError(), "first index out of bounds request -1 maximum size is 1");
    RValue* e = Array_ElementForRead(&a, 2);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->val, 4);
    EXPECT_TRUE(Errors().empty());

    RValue n = Num(3);
    // For a value that is not an array the result is the value itself, not null. A caller can't
    // take a non-null result as proof that an element was found; only the error tells the two
    // apart.
    EXPECT_EQ(Array_ElementForRead(&n, 0), &n);
    EXPECT_EQ(TakeError(), "trying to index variable that is not an array");
    RValue nullArray = MakeKind(KIND_ARRAY);
    EXPECT_EQ(Array_ElementForRead(&nullArray, 0), &nullArray);
    EXPECT_EQ(TakeError(), "trying to index variable that is not an array");

    RValue unset = MakeKind(KIND_UNSET);
    // Array_FindElement reports an unset value, yet gives null for a plain number without any
    // error, as the empty error list below shows.
    EXPECT_EQ(Array_FindElement(&unset, 0), nullptr);
    EXPECT_EQ(TakeError(), "ARRAY argument is unset");
    EXPECT_EQ(Array_FindElement(&n, 0), nullptr);
    EXPECT_TRUE(Errors().empty());
    RValue_Free(&a);
}

// b = a where a owns the array: a writes in place (b sees it); b copies first.
TEST_F(Arrays, CopyOnWriteScenarios)
{
    RValue a = MakeKind(KIND_UNDEFINED);
    Write(&a, 0, 1);
    Write(&a, 1, 2);
    RValue b = MakeKind(KIND_UNDEFINED);
    // ARRAY_NO_INDEX assigns the whole value instead of an element. The array is shared and its
    // count rises to 2, but the owner remains a.
    RValue_SetIndexed(&b, &a, ARRAY_NO_INDEX);
    RefArray* shared = a.pRefArray;
    EXPECT_EQ(b.pRefArray, shared);
    EXPECT_EQ(shared->refCount, 2);
    EXPECT_EQ(shared->owner, &a);

    // The owner writes in place even though the count is 2, so the change shows through b. A count
    // above one alone does not cause a copy.
    Write(&a, 0, 10);
    EXPECT_EQ(a.pRefArray, shared);
    EXPECT_EQ(NumberAt(&b, 0), 10);

    // b is not the owner, so this write gives b an array of its own and takes its reference off
    // the shared one. Element 1 is carried over, which is why it still reads 2 through b.
    Write(&b, 0, 20);
    EXPECT_NE(b.pRefArray, shared);
    EXPECT_EQ(b.pRefArray->owner, &b);
    EXPECT_EQ(b.pRefArray->refCount, 1);
    EXPECT_EQ(shared->refCount, 1);
    EXPECT_EQ(NumberAt(&a, 0), 10);
    EXPECT_EQ(NumberAt(&b, 0), 20);
    EXPECT_EQ(NumberAt(&b, 1), 2);
    RValue_Free(&a);
    RValue_Free(&b);
}

// Writes into elements that are there, of every kind written over and with,
// in the first row and beyond it: each element holds what was written, with
// its kind and flags, and what it held before is released.
TEST_F(Arrays, WritesOverElementsReleaseWhatTheyHeldAndKeepTheWrittenKind)
{
    RValue a = MakeKind(KIND_UNDEFINED);
    Write(&a, 32000 + 2, 0); // two rows: one empty, one of three
    Write(&a, 3, 0);         // the first row: four
    RValue s = Str("held");
    RValue_SetIndexed(&a, &s, 1);
    RValue_SetIndexed(&a, &s, 32000 + 1);
    // One reference belongs to s and one to each of the two elements.
    EXPECT_EQ(s.pRefString->refCount, 3);
    RValue flagged = Num(4);
    flagged.flags = 7;
    const RValue written[] = {Num(2.5), Bool(1), I32(-7), I64(int64_t(1) << 40), flagged};
    // The first value written at each index replaces the text, and the later ones replace a
    // number, so both the releasing and the plain overwrite are covered in both rows.
    for (int32_t index : {1, 32000 + 1}) {
        for (const RValue& w : written) {
            RValue_SetIndexed(&a, &w, index);
            const RValue* e = Array_FindElement(&a, index);
            ASSERT_NE(e, nullptr) << index;
            EXPECT_EQ(RValue_Kind(e), RValue_Kind(&w)) << index;
            EXPECT_EQ(e->flags, w.flags) << index;
            // Comparing the 64 bit view of the payload lets one check serve doubles, 32 bit and 64
            // bit integers alike.
            EXPECT_EQ(e->v64, w.v64) << index;
        }
    }
    EXPECT_EQ(s.pRefString->refCount, 1); // both elements let go of the text
    // A text written over a number, and a number over it again.
    RValue_SetIndexed(&a, &s, 0);
    EXPECT_EQ(s.pRefString->refCount, 2);
    Write(&a, 0, 9);
    EXPECT_EQ(s.pRefString->refCount, 1);
    EXPECT_EQ(NumberAt(&a, 0), 9);
    EXPECT_EQ(a.pRefArray->rows[0].length, 4);
    EXPECT_EQ(a.pRefArray->rows[1].length, 3);
    RValue_Free(&a);
    RValue_Free(&s);
}

TEST_F(Arrays, CopySharesStringsAndNestedArrays)
{
    RValue inner = MakeKind(KIND_UNDEFINED);
    Write(&inner, 0, 5);
    RValue s = Str("shared");
    RValue a = MakeKind(KIND_UNDEFINED);
    RValue_SetIndexed(&a, &s, 0);
    RValue_SetIndexed(&a, &inner, 1);
    RValue b = MakeKind(KIND_UNDEFINED);
    RValue_SetIndexed(&b, &a, ARRAY_NO_INDEX);
    Write(&b, 2, 0); // b copies: elements shared with counts raised
    EXPECT_NE(a.pRefArray, b.pRefArray);
    // The copy goes one level deep. The text is held by s, by a's element and by b's element,
    // which makes 3. The inner array is counted the same way and is not duplicated.
    EXPECT_EQ(s.pRefString->refCount, 3);
    EXPECT_EQ(inner.pRefArray->refCount, 3);
    RValue_Free(&b);
    EXPECT_EQ(s.pRefString->refCount, 2);
    EXPECT_EQ(inner.pRefArray->refCount, 2);
    RValue_Free(&a);
    RValue_Free(&s);
    RValue_Free(&inner);
}

TEST_F(Arrays, ReleasedOwnerLeavesTheArrayToTheNextToucher)
{
    RValue a = MakeKind(KIND_UNDEFINED);
    Write(&a, 0, 1);
    RValue b = MakeKind(KIND_UNDEFINED);
    RValue_Copy(&b, &a);
    RefArray* arr = a.pRefArray;
    // Releasing the owner clears the owner field, so no pointer to a variable that has let go is
    // left behind. The array lives on through b's reference.
    RValue_Release(&a);
    EXPECT_EQ(arr->owner, nullptr);
    EXPECT_EQ(arr->refCount, 1);
    // Reading an element is enough to make b the owner. The write that follows then needs no copy.
    ASSERT_NE(Array_ElementForRead(&b, 0), nullptr);
    EXPECT_EQ(arr->owner, &b);
    Write(&b, 0, 2); // the owner writes in place
    EXPECT_EQ(b.pRefArray, arr);
    RValue_Free(&b);
}

TEST_F(Arrays, GetIndexed)
{
    RValue a = MakeKind(KIND_UNDEFINED);
    Write(&a, 32000 + 1, 8);
    RValue out = Str("old contents");
    EXPECT_TRUE(RValue_GetIndexed(&out, &a, 32001));
    EXPECT_EQ(RValue_Kind(&out), KIND_NUMBER);
    EXPECT_EQ(out.val, 8);

    struct Case {
        int32_t index;
        // Row 1 holds two elements, so column 2 is just past its end. Row 2 does not exist, which
        // gives length -1, while row 0 exists but is empty, which gives 0.
        int32_t row, column, rowLength;
    } faults[] = {{32002, 1, 2, 2}, {2 * 32000, 2, 0, -1}, {-1, 0, -1, 0}};
    for (const Case& c : faults) {
        g_ArrayIndexFault = ArrayIndexFault{};
        // The output starts as a text to show that a failed read still replaces it with number 0
        // instead of leaving the old contents.
        RValue o = Str("released");
        EXPECT_FALSE(RValue_GetIndexed(&o, &a, c.index));
        EXPECT_EQ(RValue_Kind(&o), KIND_NUMBER);
        EXPECT_EQ(o.val, 0);
        EXPECT_EQ(g_ArrayIndexFault.fault, 1);
        EXPECT_EQ(g_ArrayIndexFault.row, c.row);
        EXPECT_EQ(g_ArrayIndexFault.column, c.column);
        EXPECT_EQ(g_ArrayIndexFault.rowCount, 2);
        EXPECT_EQ(g_ArrayIndexFault.rowLength, c.rowLength);
    }
    RValue whole = MakeKind(KIND_UNDEFINED);
    EXPECT_TRUE(RValue_GetIndexed(&whole, &a, ARRAY_NO_INDEX));
    EXPECT_EQ(whole.pRefArray, a.pRefArray);
    EXPECT_EQ(a.pRefArray->refCount, 2);

    RValue n = Num(4);
    RValue o = MakeKind(KIND_UNDEFINED);
    // Indexing a plain number reports an error but still returns true and hands over the number
    // itself.
    EXPECT_TRUE(RValue_GetIndexed(&o, &n, 0));
    EXPECT_EQ(TakeError(), "trying to index a variable which is not an array");
    EXPECT_EQ(o.val, 4);

    RValue nullArray = MakeKind(KIND_ARRAY);
    // The record is not cleared before this call. The last case above left 2 rows and length 0, so
    // the 0 and -1 below prove that a new fault was recorded.
    EXPECT_FALSE(RValue_GetIndexed(&o, &nullArray, 0));
    EXPECT_EQ(g_ArrayIndexFault.rowCount, 0);
    EXPECT_EQ(g_ArrayIndexFault.rowLength, -1);
    RValue_Free(&whole);
    RValue_Free(&a);
    RValue_Free(&out);
}

TEST_F(Arrays, SetIndexedTurnsAnyValueIntoAnArray)
{
    RValue v = Str("was a string");
    Write(&v, 1, 3);
    ASSERT_EQ(RValue_Kind(&v), KIND_ARRAY);
    EXPECT_EQ(v.pRefArray->owner, &v);
    EXPECT_EQ(NumberAt(&v, 1), 3);
    RValue_Free(&v);
}

// The source may live in the row that grows: it is read before the growth.
TEST_F(Arrays, SourceInsideTheGrowingRowIsCopiedFirst)
{
    RValue a = MakeKind(KIND_UNDEFINED);
    RValue s = Str("element zero");
    RValue_SetIndexed(&a, &s, 0);
    RValue_Free(&s);
    // The source pointer leads into the row that is being extended, and the growth may move that
    // block. The indices are 1, 38, 75, 112, 149 and 186, so six copies and element 0 give the
    // count of 7 below.
    for (int i = 1; i < 200; i += 37)
        RValue_SetIndexed(&a, Array_FindElement(&a, 0), i);
    EXPECT_EQ(a.pRefArray->rows[0].values[0].pRefString->refCount, 7);
    EXPECT_STREQ(RValue_GetStringText(Array_FindElement(&a, 186)), "element zero");
    RValue_Free(&a);
}

TEST_F(Arrays, ConversionsReadElementZeroAndMayCreateIt)
{
    RValue empty = MakeKind(KIND_UNDEFINED);
    Write(&empty, 0, 0);
    RValue_Free(&empty);
    // The value is freed before its kind is set again, since overwriting a live array would lose
    // its reference. An array made directly has no element yet, and the conversion to real has to
    // create element 0 as a number.
    empty = MakeKind(KIND_ARRAY);
    empty.pRefArray = RefArray_Create(&empty);
    EXPECT_EQ(RValue_ToReal(&empty), 0);
    ASSERT_EQ(empty.pRefArray->rowCount, 1);
    ASSERT_EQ(empty.pRefArray->rows[0].length, 1);
    EXPECT_EQ(RValue_Kind(&empty.pRefArray->rows[0].values[0]), KIND_NUMBER);

    // A shared array not owned by the converted value is copied for it.
    RValue a = MakeKind(KIND_UNDEFINED);
    Write(&a, 0, 2.5);
    RValue b = MakeKind(KIND_UNDEFINED);
    RValue_Copy(&b, &a);
    // A conversion is not a pure read: b does not own the shared array, so it ends up with its own
    // copy, and a pointer to the array taken earlier through b would no longer be b's.
    EXPECT_EQ(RValue_ToReal(&b), 2.5);
    EXPECT_NE(b.pRefArray, a.pRefArray);
    EXPECT_EQ(RValue_ToInt32(&a), 2);
    EXPECT_EQ(a.pRefArray->refCount, 1);
    RValue_Free(&a);
    RValue_Free(&b);
    RValue_Free(&empty);
}

} // namespace

namespace {

TEST_F(Arrays, ArrayHoldingItselfAtElementZeroConvertsWithoutEnd)
{
    RValue a = MakeKind(KIND_UNDEFINED);
    RValue one = Num(1);
    // This write turns a into an array first, so that the next line stores the array in itself and
    // not an undefined value.
    RValue_SetIndexed(&a, &one, 1);
    RValue_SetIndexed(&a, &a, 0);
    // Element 0 leads back to the same array, so following it would never reach a number. The
    // conversion gives 0 and reports nothing.
    EXPECT_EQ(RValue_ToReal(&a), 0);
    EXPECT_EQ(RValue_ToInt32(&a), 0);
    EXPECT_TRUE(Errors().empty());
    // The element holds a counted reference to its own array. While it is there, freeing a could
    // not bring the count to zero.
    RValue_SetIndexed(&a, &one, 0); // break the cycle
    EXPECT_EQ(RValue_ToReal(&a), 1);
    RValue_Free(&a);
}

TEST_F(Arrays, SetStringFromTheValuesOwnText)
{
    RValue s = Str("own text");
    // The source text belongs to the very value being overwritten, so it has to be duplicated
    // before the old text is released.
    RValue_SetString(&s, RValue_GetStringText(&s));
    EXPECT_STREQ(RValue_GetStringText(&s), "own text");
    RValue_Free(&s);
}

} // namespace
