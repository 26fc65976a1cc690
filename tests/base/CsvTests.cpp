/*
 * Checks the CSV reader and the text helpers next to it. Text is cut into rows in place, the
 * fields of the first row are counted, and the parser then reports each cell through a callback
 * that gathers them in a map. Comparing whole maps catches missing and surplus cells as well as
 * wrong ones.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Files/Base/Csv.h"
#include "Platform/MemoryManager.h"

namespace {

using Cells = std::map<std::pair<int, int>, std::string>; // (column, row) -> text

// The text is copied into a std::string, so the cells stay valid after Read has dropped its
// buffer.
void Collect(void* context, int column, int row, const char* text)
{
    (*static_cast<Cells*>(context))[{column, row}] = text;
}

struct Table {
    int rows = 0;
    int columns = 0;
    Cells cells;
};

// Takes the text by value because the routines work on a writable buffer. Empty text gives a null
// row array, which leaves the table empty. The array of rows is the caller's to free, the row text
// itself belongs to the string.
Table Read(std::string text)
{
    Table t;
    char** lines = Csv_SplitRows(text.data(), &t.rows);
    if (lines != nullptr) {
        t.columns = Csv_CountFields(lines[0]);
        EXPECT_TRUE(Csv_ParseRows(lines, t.rows, Collect, &t.cells));
        MemoryManager::Free(lines);
    }
    return t;
}

TEST(Csv, LinesAndFields)
{
    struct Case {
        const char* name;
        const char* text;
        int rows;
        int columns;
        Cells cells;
    };
    const Case cases[] = {
        {"CR LF lines", "a,b\r\n1,2\r\n", 2, 2, {{{0, 0}, "a"}, {{1, 0}, "b"}, {{0, 1}, "1"}, {{1, 1}, "2"}}},
        {"last line without a break", "a,b\n1,2", 2, 2, {{{0, 0}, "a"}, {{1, 0}, "b"}, {{0, 1}, "1"}, {{1, 1}, "2"}}},
        {"quoted comma", "\"x,y\",z\n", 1, 2, {{{0, 0}, "x,y"}, {{1, 0}, "z"}}},
        {"doubled quote", "\"say \"\"hi\"\"\",2\n", 1, 2, {{{0, 0}, "say \"hi\""}, {{1, 0}, "2"}}},
        {"empty fields", ",,\r", 1, 3, {{{0, 0}, ""}, {{1, 0}, ""}, {{2, 0}, ""}}},
        {"lone CR and LF breaks", "a\rb\nc\r\n", 3, 1, {{{0, 0}, "a"}, {{0, 1}, "b"}, {{0, 2}, "c"}}},
    };
    for (const Case& c : cases) {
        Table t = Read(c.text);
        EXPECT_EQ(t.rows, c.rows) << c.name;
        EXPECT_EQ(t.columns, c.columns) << c.name;
        EXPECT_EQ(t.cells, c.cells) << c.name;
    }
    EXPECT_EQ(Read("").rows, 0);
}

TEST(Csv, CountsAndCuts)
{
    EXPECT_EQ(Text_CountLineBreaks(nullptr), 0);
    EXPECT_EQ(Text_CountLineBreaks(""), 0);
    // CR LF is one break but LF CR is two, which makes three here.
    EXPECT_EQ(Text_CountLineBreaks("a\r\nb\n\rc"), 3);
    EXPECT_EQ(Text_CountLineBreaks("no break"), 0);
    EXPECT_EQ(Text_CutLines(nullptr, 2), nullptr);
    char empty[] = "";
    EXPECT_EQ(Text_CutLines(empty, 2), nullptr);
    char text[] = "one\r\ntwo\nthree";
    char** lines = Text_CutLines(text, 2); // the last line is beyond the count
    ASSERT_NE(lines, nullptr);
    EXPECT_STREQ(lines[0], "one");
    EXPECT_STREQ(lines[1], "two");
    MemoryManager::Free(lines);
    EXPECT_EQ(Csv_CountFields("a,\"b,c\",d"), 3);
    EXPECT_EQ(Csv_CountFields(""), 1);
    // A null row array is an error only when rows are expected: with a count of 0 there is nothing
    // to parse and the call succeeds.
    EXPECT_FALSE(Csv_ParseRows(nullptr, 2, Collect, nullptr));
    EXPECT_TRUE(Csv_ParseRows(nullptr, 0, Collect, nullptr));
}

TEST(TextRoutines, HashNewlines)
{
    struct Case {
        const char* text;
        bool newFormat;
        const char* expected;
        int codePoints;
    };
    // In the old format "#" becomes CR and "\#" a plain "#", so dropping the backslash takes 13
    // characters to 12. The result counts code points: the fourth letter of the third case is two
    // bytes but counts once, giving 5.
    const Case cases[] = {
        {"Line#one\\#two", false, "Line\rone#two", 12},
        {"Line#one\\#two", true, "Line#one\\#two", 13},
        {"caf\xC3\xA9#", false, "caf\xC3\xA9\r", 5},
        {"##", false, "\r\r", 2},
        {"", false, "", 0},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(Text_ConvertHashNewlines(text.data(), c.newFormat), c.codePoints) << c.text;
        EXPECT_STREQ(text.c_str(), c.expected) << c.text;
    }
    EXPECT_EQ(Text_ConvertHashNewlines(nullptr, false), 0);

    // Only the low byte of each unit is kept, so 0x0142 becomes 0x42.
    const uint16_t wide[] = {'a', 0x0142, 'Z', 0};
    char* narrow = Text_NarrowCopy(wide);
    EXPECT_STREQ(narrow, "a\x42Z");
    MemoryManager::Free(narrow);
}

} // namespace
