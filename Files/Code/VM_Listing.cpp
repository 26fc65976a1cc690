/*
 * Turns bytecode into readable listing lines, and maps a bytecode offset back to its source line.
 * Code_List walks a buffer by calling Code_ListInstruction, which prints one instruction and
 * returns the position of the next. For source lookups, Code_FindLineEntry picks the table entry
 * covering an offset, and its result, null included, goes to Code_SourceLineText or
 * Code_SourceLineNumber. Entries count code points while the text is bytes, so both convert
 * through BytesOfPosition.
 */
#include "Files/Code/VM_Listing.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VMBuffer.h"
#include "Files/Code/VM_Stack.h"
#include "Files/Run/GameData.h"
#include "Platform/MemoryManager.h"

// Operand bytes in the code, not on the stack: a .v operand is a 4-byte variable reference, though
// a .v stack item takes 16. Types without an operand give 0.
int Code_DataTypeSize(int type)
{
    switch (type & 0xf) {
    case 0:
    case 3: return 8;
    case 1:
    case 2:
    case 4:
    case 5:
    case 6:
    case 7: return 4;
    default: return 0;
    }
}

const char* Code_OpcodeName(int opcode)
{
    switch (opcode) {
    case 5: return "popv";
    case 7: return "conv";
    case 8: return "mul";
    case 9: return "div";
    case 10: return "rem";
    case 11: return "mod";
    case 12: return "add";
    case 13: return "sub";
    case 14: return "and";
    case 15: return "or";
    case 16: return "xor";
    case 17: return "neg";
    case 18: return "not";
    case 19: return "shl";
    case 20: return "shr";
    case 21: return "set";
    case 69: return "pop";
    case 128: return "pushv";
    case 132: return "push.i";
    case 134: return "dup";
    case 153:
    case 217: return "call";
    case 156: return "ret";
    case 157: return "exit";
    case 158: return "popz";
    case 182: return "b";
    case 183: return "bt";
    case 184: return "bf";
    case 186: return "pushenv";
    case 187: return "popenv";
    case 192: return "push";
    case 193: return "push.l";
    case 194: return "push.g";
    case 195: return "push.b";
    case 255: return "break";
    default: return "unknown";
    }
}

// The mask keeps the index inside the 16 names; types without a name give an empty string.
const char* Code_TypeName(int type)
{
    static const char* const kNames[16] = {".d", ".f", ".i", ".l", ".b", ".v", ".s", ".ds",
                                           ".~", ".u", "",   "",   "",   "",   "",   ".e"};
    return kNames[type & 0xf];
}

// Returns the position after the instruction, or size when no whole word is left, which ends the
// loop in Code_List. The result is at least 4 further on, so that loop cannot stall.
int Code_ListInstruction(const char* name, const uint8_t* code, int size, int position, tagIConsole* console)
{
    if (position < 0 || position + 4 > size) return size;
    uint32_t word;
    std::memcpy(&word, code + position, 4);
    const int opcode = int(word >> 24);
    const int type1 = int((word >> 16) & 0xf), type2 = int((word >> 20) & 0xf);
    // Bit 0x40 of the opcode says that an operand follows the word: call 217 is 153 with that bit
    // set.
    int length = 4 + ((opcode & 0x40) ? Code_DataTypeSize(type1) : 0);
    // An operand cut off by the end of the code is shown only as far as its bytes exist, so
    // nothing past size is read.
    if (length > size - position) length = size - position;
    std::string line;
    char part[128];
    // Addresses do not fit eight digits on this platform: the first column is
    // the instruction's offset, as the second.
    std::snprintf(part, sizeof part, "[%08x] %08x : ", unsigned(position), unsigned(position));
    line += part;
    for (int i = 0; i < length; ++i) {
        std::snprintf(part, sizeof part, "%02x", code[position + i]);
        line += part;
    }
    while (line.size() < 36) line += ' ';
    line += Code_OpcodeName(opcode);
    // Bit 0x80 without 0x20 means one type, neither bit means two, and with 0x20 no type is
    // printed. The word 0x07250000 has types 5 and 2 and lists as conv.v.i.
    if ((opcode & 0xa0) == 0x80) {
        line += Code_TypeName(type1);
    } else if ((opcode & 0xa0) == 0) {
        line += Code_TypeName(type1);
        line += Code_TypeName(type2);
    }
    while (line.size() < 46) line += ' ';
    const uint8_t* operand = code + position + 4;
    // Decodes only a complete operand; a clipped one keeps just its hex bytes.
    if ((opcode & 0x40) && length == 4 + Code_DataTypeSize(type1) && length > 4) {
        uint32_t value32 = 0;
        std::memcpy(&value32, operand, 4);
        switch (type1) {
        case 0: {
            double d;
            std::memcpy(&d, operand, 8);
            std::snprintf(part, sizeof part, "%f", d);
            break;
        }
        case 1: {
            float x;
            std::memcpy(&x, operand, 4);
            std::snprintf(part, sizeof part, "%f", double(x));
            break;
        }
        case 2: {
            const int32_t v = int32_t(value32);
            // Only a call operand from 0 to 99999 is looked up as a builtin; other values, and ids
            // without an entry, print as numbers.
            BuiltinFunction* entry = opcode == 217 && v >= 0 && v <= 99999 ? Function_Get(v) : nullptr;
            if (entry)
                std::snprintf(part, sizeof part, "%s", entry->name);
            else
                std::snprintf(part, sizeof part, "%d", v);
            break;
        }
        case 3: {
            long long v;
            std::memcpy(&v, operand, 8);
            std::snprintf(part, sizeof part, "%lld", v);
            break;
        }
        case 4: std::snprintf(part, sizeof part, "%s", value32 == 1 ? "true" : "false"); break;
        case 5:
            if (value32 & 0x20000000u) {
                // The id is the word's low 16 bits, plus 100000 when bit 30 of the operand is set:
                // low bits 3 with operand 0x60000005 give id 100003 and variable 5.
                const int id = int(word & 0xffff) + ((value32 & 0x40000000u) ? 100000 : 0);
                std::snprintf(part, sizeof part, "$%s$", Variable_GetName(name, int(value32 & 0x0fffffff), id));
            } else {
                std::snprintf(part, sizeof part, "$unknown$");
            }
            break;
        case 6: {
            const char* text = GameData_String(value32);
            // The limit of 100 bytes leaves room in part for both quotes and the terminator.
            std::snprintf(part, sizeof part, "\"%.100s\"", text ? text : "");
            break;
        }
        case 7: {
            const char* text = VM_WatchString(value32);
            std::snprintf(part, sizeof part, "\"%.100s\"", text ? text : "");
            break;
        }
        default: part[0] = 0; break;
        }
        line += part;
    } else if ((opcode & 0x40) && type1 == 15) {
        // Type 15 carries its value in the word itself, as a signed 16-bit number: 0xffff prints
        // -1.
        std::snprintf(part, sizeof part, "%d", int(int16_t(word & 0xffff)));
        line += part;
    } else if (opcode & 0x20) {
        // The shifts drop the top 9 bits and sign-extend the other 23. The displacement counts
        // 4-byte words from the branch itself: 3 at position 16 gives 0x0000001c, and -2 gives
        // 0x00000008.
        const int32_t displacement = int32_t(word << 9) >> 9;
        std::snprintf(part, sizeof part, "0x%08x", unsigned(position + displacement * 4));
        line += part;
    }
    line += '\n';
    // Passed as an argument, not as the format, since listed strings may contain percent signs.
    console->Output("%s", line.c_str());
    return position + length;
}

void Code_List(const char* name, const VMBuffer* buffer, tagIConsole* console)
{
    if (buffer == nullptr) return;
    for (int at = 0; at < buffer->size;) at = Code_ListInstruction(name, buffer->code, buffer->size, at, console);
}

// Entries are pairs of code offset and source position, and must ascend by offset because the scan
// stops at the first larger one. With offsets 0, 12 and 40, offset 20 finds the second pair. The
// result points into the table.
const int32_t* Code_FindLineEntry(const VMBuffer* lineTable, int32_t codeOffset)
{
    if (lineTable == nullptr || lineTable->code == nullptr || lineTable->size < 8) return nullptr;
    const int32_t* pairs = reinterpret_cast<const int32_t*>(lineTable->code);
    const int count = lineTable->size / 8;
    if (pairs[0] > codeOffset) return nullptr;
    const int32_t* found = pairs;
    for (int i = 1; i < count && pairs[2 * i] <= codeOffset; ++i) found = pairs + 2 * i;
    return found;
}

namespace {

// The byte offset of code point position in text (never past its last character).
size_t BytesOfPosition(const char* text, int32_t position)
{
    size_t at = 0;
    size_t last = 0;
    // Each round steps over one character and its UTF-8 continuation bytes. In a text of a 1-byte,
    // a 2-byte and a 1-byte character, position 2 gives byte 3.
    for (int32_t i = 0; text[at] != 0 && i <= position; ++i) {
        last = at;
        ++at;
        while ((uint8_t(text[at]) & 0xc0) == 0x80) ++at;
    }
    return last;
}

} // namespace

const char* Code_SourceLineText(const int32_t* entry, const char* text)
{
    // The next call overwrites the returned text, so a caller that keeps it must copy it.
    static char buffer[256];
    if (entry == nullptr || text == nullptr) return "<unknown source line>";
    const size_t at = BytesOfPosition(text, entry[1] < 0 ? 0 : entry[1]);
    size_t start = at;
    while (start > 0 && text[start - 1] != '\n') --start;
    size_t n = 0;
    for (size_t i = start; text[i] != 0 && text[i] != '\n'; ++i) {
        // Whole characters only.
        size_t charLength = 1;
        while ((uint8_t(text[i + charLength]) & 0xc0) == 0x80) ++charLength;
        // Stops at 255 bytes to leave room for the terminator.
        if (n + charLength > 255) break;
        std::memcpy(buffer + n, text + i, charLength);
        n += charLength;
        i += charLength - 1;
    }
    buffer[n] = 0;
    return buffer;
}

// Counts line breaks backwards from the position until a #line directive or the start of the text.
// fileName is written only when a directive is found, so the caller must set it beforehand; the
// copied name is not kept or released here.
int Code_SourceLineNumber(const int32_t* entry, const char* text, char** fileName)
{
    if (entry == nullptr || text == nullptr || entry[1] < 0) return -1;
    size_t at = BytesOfPosition(text, entry[1]);
    int breaks = 0;
    while (at > 0) {
        --at;
        if (text[at] != '\n') continue;
        if (std::strncmp(text + at + 1, "#line ", 6) == 0) {
            const char* p = text + at + 7;
            while (*p == ' ' || *p == '\t') ++p;
            const char* nameStart = p;
            while (*p != 0 && *p != ' ' && *p != '\t' && *p != '\n') ++p;
            const size_t nameLength = size_t(p - nameStart);
            const int number = std::atoi(p);
            if (fileName != nullptr) {
                *fileName = static_cast<char*>(MemoryManager::Alloc(nameLength + 1, __FILE__, __LINE__, false));
                std::memcpy(*fileName, nameStart, nameLength);
                (*fileName)[nameLength] = 0;
            }
            // breaks includes the one ending the directive's own line, hence the -1: after a
            // directive numbered 10, the first line is 10 and the third is 12.
            return number + breaks - 1;
        }
        ++breaks;
    }
    return breaks + 1;
}
