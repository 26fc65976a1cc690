/*
 * Splits CSV text into rows and cells, and holds a few separate text conversions. Csv_SplitRows
 * counts the line breaks and has Text_CutLines overwrite them with zeros, so the row pointers lead
 * into the caller's text, which must outlive them. Csv_ParseRows then unquotes each row into a
 * scratch buffer and passes the cells to a sink, leaving the rows unchanged.
 */
#include "Files/Base/Csv.h"

#include <cstring>

#include "Files/Support/TextBuilder.h"
#include "Platform/MemoryManager.h"

int Text_CountLineBreaks(const char* text)
{
    if (text == nullptr)
        return 0;
    int count = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '\r' || (*p == '\n' && (p == text || p[-1] != '\r')))
            ++count;
    }
    return count;
}

char** Text_CutLines(char* text, int count)
{
    if (text == nullptr || text[0] == '\0' || count <= 0)
        return nullptr;
    auto** lines = static_cast<char**>(
        MemoryManager::Alloc(sizeof(char*) * static_cast<size_t>(count), "Files/Base/Common", __LINE__, true));
    int n = 0;
    lines[0] = text;
    bool afterCR = false;
    for (char* p = text; *p != '\0'; ++p) {
        // Noted before the cut below overwrites the character; a look back at p[-1] would find a
        // zero here.
        const bool cr = *p == '\r';
        if (cr || *p == '\n') {
            if (!(afterCR && *p == '\n'))
                ++n;
            *p = '\0';
            // For CR LF the CR first sets this start to the LF, and the LF then moves it one
            // further without a new line. A text ending in a break would begin one line more than
            // count, which the bound leaves out.
            if (n < count)
                lines[n] = p + 1;
        }
        afterCR = cr;
    }
    return lines;
}

char** Csv_SplitRows(char* text, int* rows)
{
    *rows = 0;
    if (text == nullptr || text[0] == '\0')
        return nullptr;
    int count = Text_CountLineBreaks(text);
    const char last = text[std::strlen(text) - 1];
    if (last != '\r' && last != '\n')
        ++count; // the last line has no break but is a row
    *rows = count;
    return Text_CutLines(text, count);
}

int Csv_CountFields(const char* line)
{
    // An empty line counts as one field, just as Csv_ParseRows gives one empty cell for it.
    int fields = 1;
    bool quoted = false;
    for (const char* p = line; *p != '\0'; ++p) {
        if (*p == '"') {
            if (!quoted && (p == line || p[-1] == ','))
                quoted = true;
            else if (quoted && (p[1] == ',' || p[1] == '\0'))
                quoted = false;
        } else if (*p == ',' && !quoted) {
            ++fields;
        }
    }
    return fields;
}

bool Csv_ParseRows(char** lines, int rows, CsvCellSink sink, void* context)
{
    // Matches Csv_SplitRows, which returns null with 0 rows for an empty text.
    if (lines == nullptr)
        return rows == 0;
    for (int row = 0; row < rows; ++row) {
        const char* line = lines[row] != nullptr ? lines[row] : "";
        // Room for the whole line and its terminator.
        const size_t length = std::strlen(line);
        // Unquoting never lengthens a field, so one buffer of the line's size serves all its cells
        // in turn; the next cell overwrites it, so the sink must copy what it keeps.
        auto* field = static_cast<char*>(MemoryManager::Alloc(length + 1, "Files/Base/Common", __LINE__, false));
        char* out = field;
        int column = 0;
        bool quoted = false;
        bool fieldStart = true;
        for (const char* p = line; *p != '\0'; ++p) {
            const char c = *p;
            if (c == ',' && !quoted) {
                *out = '\0';
                sink(context, column++, row, field);
                out = field;
                fieldStart = true;
                continue;
            }
            if (c == '"') {
                // Tested before the doubled quote, so that in an empty quoted field the second
                // quote closes it.
                if (quoted && (p[1] == ',' || p[1] == '\0')) {
                    quoted = false;
                    continue;
                }
                if (fieldStart && !quoted) {
                    quoted = true;
                    fieldStart = false;
                    continue;
                }
                if (p[1] == '"')
                    ++p; // a doubled quote stands for one
            }
            *out++ = c;
            fieldStart = false;
        }
        *out = '\0';
        // No comma follows the last field, so it is handed over here.
        sink(context, column, row, field);
        MemoryManager::Free(field);
    }
    return true;
}

namespace {

int Utf8Length(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    // A stray continuation byte counts as one, so the caller's loop still advances.
    return 1;
}

} // namespace

int Text_ConvertHashNewlines(char* text, bool newFormatGame)
{
    if (text == nullptr)
        return 0;
    int codePoints = 0;
    char* read = text;
    char* write = text;
    bool lastWasBackslash = false;
    while (*read != '\0') {
        int n = Utf8Length(static_cast<unsigned char>(*read));
        for (int i = 1; i < n; ++i) {
            if (read[i] == '\0') {
                n = i; // a cut sequence ends with the text
                break;
            }
        }
        if (!newFormatGame && n == 1 && *read == '#') {
            // The backslash is already written and counted, so it is replaced in place and
            // codePoints stays as it is: "a\#b#" becomes "a#b" and a CR, 4 code points.
            if (lastWasBackslash) {
                write[-1] = '#';
                lastWasBackslash = false;
                ++read;
                continue;
            }
            *write++ = '\r';
            ++read;
        } else {
            lastWasBackslash = n == 1 && *read == '\\';
            // After the first "\#" the write position trails the read position, possibly by less
            // than one sequence, so the ranges may overlap.
            if (write != read)
                std::memmove(write, read, static_cast<size_t>(n));
            write += n;
            read += n;
            ++codePoints;
            continue;
        }
        lastWasBackslash = false;
        ++codePoints;
    }
    *write = '\0';
    return codePoints;
}

char* Text_NarrowCopy(const uint16_t* wide)
{
    const int length = UTF16_StrLen(wide);
    auto* text = static_cast<char*>(MemoryManager::Alloc(static_cast<size_t>(length) + 1, "Files/Base/Common", 214, false));
    // Units above 0xFF lose their high byte: 0x0141 becomes 0x41, "A".
    for (int i = 0; i < length; ++i)
        text[i] = static_cast<char>(wide[i] & 0xFF);
    text[length] = '\0';
    return text;
}
