// Number to text and text to number against an outside reference: a table of
// 10,200 doubles (the Parts' edge cases and random ones) written by Python
// (data/make_number_text.py): the text ToString must give, built from Python's
// shortest repr digits, and decimal texts that Python's float() reads as the
// same double.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "files/javascript/JS_Conversions.h"
#include "support/TestPaths.h"

namespace {

struct Row {
    uint64_t bits;
    std::string text;
    std::string decimals[2];
};

std::vector<Row> ReadTable()
{
    std::ifstream in(std::string(TestPaths::SourceDir()) + "/tests/javascript/data/number_text.txt");
    std::vector<Row> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        Row row;
        std::string hex;
        fields >> hex >> row.text >> row.decimals[0] >> row.decimals[1];
        row.bits = std::stoull(hex, nullptr, 16);
        rows.push_back(row);
    }
    return rows;
}

std::string ToText(double x)
{
    RValue number, text;
    RValue_SetReal(&number, x);
    EXPECT_EQ(JS_ToString(&text, &number), JS_DONE);
    std::string s = RValue_GetStringText(&text) ? RValue_GetStringText(&text) : "";
    RValue_Free(&text);
    return s;
}

uint64_t ToBits(const std::string& text)
{
    RValue s, number;
    RValue_CreateString(&s, text.c_str());
    RValue_SetReal(&number, 0);
    EXPECT_EQ(JS_ToNumber(&number, &s), JS_DONE);
    RValue_Free(&s);
    return std::bit_cast<uint64_t>(number.val);
}

TEST(NumberTextSuite, NumberToTextAndBackAgainstPython)
{
    const std::vector<Row> rows = ReadTable();
    ASSERT_GE(rows.size(), 10200u);
    int failures = 0;
    for (const Row& row : rows) {
        const double x = std::bit_cast<double>(row.bits);
        const std::string text = ToText(x);
        if (text != row.text && ++failures <= 20)
            ADD_FAILURE() << std::hex << row.bits << ": " << text << " instead of " << row.text;
        // The layer's text and Python's decimal forms read back to the same double.
        for (const std::string& decimal : {row.text, row.decimals[0], row.decimals[1], "  " + row.decimals[0] + "\n"}) {
            const uint64_t back = ToBits(decimal);
            if (back != row.bits && ++failures <= 20)
                ADD_FAILURE() << '"' << decimal << "\" read as " << std::hex << back << " instead of " << row.bits;
        }
    }
    EXPECT_EQ(failures, 0);
}

} // namespace
