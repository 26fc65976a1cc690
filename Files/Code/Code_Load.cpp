#include "Files/Code/Code_Load.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Bytecode.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Run/GameData.h"

namespace {

// Old-format opcode slot -> current opcode.
constexpr uint8_t kOldOpcodes[32] = {0,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                     20, 21, 21, 21, 21, 21, 21, 22, 23, 24, 25, 26, 27, 28, 29, 31};

// Size of an operand by the data type in bits 16 to 19 of the instruction.
uint32_t OperandSize(uint32_t word)
{
    switch ((word >> 16) & 0xf) {
    case 0:
    case 3: return 8;
    case 1:
    case 2:
    case 4:
    case 5:
    case 6: return 4;
    default: return 0;
    }
}

// Reads entry at container offset at of the CODE chunk.
CodeEntry ReadEntry(const GameChunk& chunk, uint32_t at)
{
    CodeEntry entry;
    entry.name = chunk.String(chunk.U32(at, "code entry"), "code name");
    entry.length = chunk.U32(uint64_t(at) + 4, "code entry");
    if (g_GameHeader.newBytecode) {
        entry.localsCount = chunk.U16(uint64_t(at) + 8, "code entry");
        entry.argumentWord = chunk.U16(uint64_t(at) + 10, "code entry");
        int64_t code = int64_t(at) + 12 + chunk.S32(uint64_t(at) + 12, "code entry");
        entry.startOffset = chunk.S32(uint64_t(at) + 16, "code entry");
        if (code < 0) chunk.Fail("bytecode", uint64_t(at));
        entry.code = chunk.Bytes(uint64_t(code), entry.length, "bytecode");
        if (entry.startOffset < 0 || uint32_t(entry.startOffset) > entry.length)
            GameData_Fail(chunk.Name(), "code entry at offset %u starts outside its bytecode", at);
    } else {
        entry.code = chunk.Bytes(uint64_t(at) + 8, entry.length, "bytecode");
        // Old-format bytecode is converted in place: it must be code, not bytes
        // of another chunk that a reader keeps.
        if (uint64_t(at) + 8 < chunk.start || uint64_t(at) + 8 + entry.length > chunk.End())
            GameData_Fail(chunk.Name(), "code entry at offset %u has bytecode outside the code", at);
    }
    return entry;
}

// The instructions the chains of one chunk (VARI or FUNC) have patched, by
// their offset in the code. Every use of a name is its own instruction, so a
// chain that comes back to one (its own or another chain's) is damage; walking
// it again would make loading quadratic in the code's size.
class PatchedInstructions {
public:
    PatchedInstructions() : m_patched(g_GameData.codeChunkPresent ? g_GameData.codeChunk.length : 0) {}
    // False when the instruction at code offset rel was patched before.
    bool Mark(uint32_t rel)
    {
        if (m_patched[rel])
            return false;
        m_patched[rel] = true;
        return true;
    }

private:
    std::vector<bool> m_patched;
};

// Patches a chain of occurrences: the operand word of each instruction (at
// occurrence + 4) is rewritten by patch, which returns the distance to the
// next occurrence taken from the old word. Occurrences are instructions of the
// CODE chunk: one whose instruction or operand word lies outside that chunk's
// data, or that a chain of this chunk reached before, refuses the container
// before anything is written there, so a damaged chain cannot rewrite other
// chunks or walk the code again.
template <class Patch>
void PatchOccurrences(const GameChunk& chunk, PatchedInstructions& patched, uint32_t count, uint32_t first, Patch patch)
{
    const GameChunk& code = g_GameData.codeChunk;
    // Each use is a distinct instruction with its operand: a longer chain
    // revisits instructions and would be walked for nothing up to 2^32 times.
    if (count > code.length / 8)
        GameData_Fail(chunk.Name(), "a chain of %u uses is longer than the code", count);
    int64_t at = first;
    for (uint32_t i = 0; i < count; ++i) {
        if (!g_GameData.codeChunkPresent || at < int64_t(code.start) || at + 8 > int64_t(code.End()))
            GameData_Fail(chunk.Name(), "occurrence %u at offset %lld lies outside the code", i, (long long)at);
        if (!patched.Mark(uint32_t(at - code.start)))
            GameData_Fail(chunk.Name(), "occurrence %u at offset %lld is reached a second time", i, (long long)at);
        uint64_t operandAt = uint64_t(at) + 4;
        at += patch(operandAt, chunk.U32(operandAt, "occurrence"));
    }
}

int64_t SignExtend(uint32_t word, int bits)
{
    uint32_t mask = (bits == 32) ? 0xffffffffu : ((1u << bits) - 1);
    uint32_t v = word & mask;
    if (bits < 32 && (v & (1u << (bits - 1)))) return int64_t(v) - (int64_t(1) << bits);
    return int32_t(v);
}

void PatchVariable(const GameChunk& chunk, PatchedInstructions& patched, uint32_t count, uint32_t first, int id)
{
    int bits = g_GameHeader.newBytecode ? 28 : 29;
    PatchOccurrences(chunk, patched, count, first, [&](uint64_t operandAt, uint32_t word) {
        chunk.PutU32(operandAt, (word & 0xf0000000u) | (uint32_t(id) & 0x0fffffffu));
        return SignExtend(word, bits);
    });
}

// Occurrences and opcodes are rewritten in place, and a damaged chain can
// land on an entry's own record: every entry must still read once a reader has
// written into the code, since code records read their entries after the
// passes, where a refusal can no longer be reported.
void CheckEntriesAfterRewrite()
{
    if (g_GameData.codeChunkPresent) Code_CheckEntries(g_GameData.codeChunk);
}

} // namespace

bool Code_ReadEntry(int index, CodeEntry* entry)
{
    const GameDataList& list = g_GameData.codeList;
    if (!g_GameData.codeChunkPresent || index < 0 || uint32_t(index) >= list.count) return false;
    uint32_t at = GameChunk::Entry(list, uint32_t(index));
    if (at == 0) return false;
    *entry = ReadEntry(g_GameData.codeChunk, at);
    return true;
}

bool Code_IsInstructionStart(const uint8_t* address)
{
    CodeEntry entry;
    for (uint32_t i = 0; g_GameData.codeChunkPresent && i < g_GameData.codeList.count; ++i) {
        if (!Code_ReadEntry(int(i), &entry) || address < entry.code || address >= entry.code + entry.length) continue;
        // The entries were checked: every instruction ends inside its code.
        for (uint32_t at = 0; at < entry.length;) {
            if (entry.code + at == address) return true;
            uint32_t word;
            std::memcpy(&word, entry.code + at, sizeof word);
            at += VM_InstructionSize(word);
        }
    }
    return false;
}

void Code_CheckEntries(const GameChunk& chunk)
{
    GameDataList list = chunk.ChunkList("code list");
    for (uint32_t i = 0; i < list.count; ++i) {
        uint32_t at = chunk.Record(list, i, 8, "code entry");
        if (at != 0) ReadEntry(chunk, at);
    }
}

bool VARI_Load(const GameChunk& chunk)
{
    uint64_t rel = 0;
    uint32_t entrySize = 12;
    if (g_GameHeader.newBytecode) {
        int globals = int(chunk.Word(0, "variable counts"));
        int instances = int(chunk.Word(4, "variable counts"));
        int locals = int(chunk.Word(8, "variable counts"));
        // Every run makes a locals object of this many slots.
        constexpr int kMostLocals = 1 << 16;
        if (locals < 0 || locals > kMostLocals)
            GameData_Fail(chunk.Name(), "local variable count %d is out of range", locals);
        g_GameData.localCount = locals;
        if (instances == 0) instances = 2;
        // More names than any game declares: a damaged header, not a table to allocate.
        constexpr int kMostVariables = 1 << 20;
        if (globals < 0 || instances < 0 || globals > kMostVariables || instances > kMostVariables)
            GameData_Fail(chunk.Name(), "variable counts %d and %d are out of range", globals, instances);
        Variable_InitTables(globals, instances);
        silent_csol->Output("got %d global variables\n", globals);
        silent_csol->Output("got %d instance variables\n", instances);
        silent_csol->Output("got %d local variables\n", locals);
        Variable_Define("arguments", -1, VARIABLE_INDEX_ARGUMENTS);
        rel = 12;
        entrySize = 20;
    }
    PatchedInstructions patched;
    for (; rel + entrySize <= chunk.length; rel += entrySize) {
        const char* name = chunk.NamedString(chunk.Word(rel), "variable name");
        int id;
        uint32_t count, first;
        if (g_GameHeader.newBytecode) {
            int scope = int(chunk.Word(rel + 4));
            int index = int(chunk.Word(rel + 8));
            count = chunk.Word(rel + 12);
            first = chunk.Word(rel + 16);
            if (index == -6) {
                if (std::strcmp(name, "arguments") == 0)
                    id = Variable_Define(name, -1, VARIABLE_INDEX_ARGUMENTS);
                else
                    id = Variable_Define(name, -6, -6);
            } else {
                // The id is index + 100000: an index past that range is a damaged entry.
                if (index > INT32_MAX - VARIABLE_ID_USER)
                    GameData_Fail(chunk.Name(), "variable %s has index %d out of range", name, index);
                id = Variable_Define(name, scope, index);
            }
            if (id < 0) GameData_BindFailure("Error on load\nUnable to find variable %s\n", name);
        } else {
            count = chunk.Word(rel + 4);
            first = chunk.Word(rel + 8);
            id = Variable_Lookup(name);
        }
        PatchVariable(chunk, patched, count, first, id);
    }
    CheckEntriesAfterRewrite();
    return true;
}

bool FUNC_Load(const GameChunk& chunk)
{
    uint64_t rel = 0;
    uint64_t end = chunk.length;
    if (g_GameHeader.newBytecode) {
        uint32_t count = chunk.Word(0, "function count");
        chunk.Field(4, uint64_t(count) * 12, "function list");
        rel = 4;
        end = 4 + uint64_t(count) * 12;
    }
    PatchedInstructions patched;
    for (; rel + 12 <= end; rel += 12) {
        const char* name = chunk.NamedString(chunk.Word(rel), "function name");
        uint32_t count = chunk.Word(rel + 4);
        uint32_t first = chunk.Word(rel + 8);
        int id;
        if (!Function_Find(name, &id)) GameData_BindFailure("Error on load\nUnable to find function %s\n", name);
        PatchOccurrences(chunk, patched, count, first, [&](uint64_t operandAt, uint32_t word) {
            chunk.PutU32(operandAt, uint32_t(id));
            return int64_t(int32_t(word));
        });
    }
    if (g_GameHeader.newBytecode) Variable_LoadLocals(chunk, end);
    CheckEntriesAfterRewrite();
    return true;
}

bool Code_ConvertOld(const GameChunk& chunk)
{
    if (g_GameHeader.newBytecode) return true;
    GameDataList list = chunk.ChunkList("code list");
    for (uint32_t i = 0; i < list.count; ++i) {
        uint32_t at = chunk.Record(list, i, 8, "code entry");
        if (at == 0) continue;
        CodeEntry entry = ReadEntry(chunk, at);
        uint32_t pos = 0;
        while (pos < entry.length) {
            if (entry.length - pos < 4) GameData_Fail(chunk.Name(), "code entry %u ends inside an instruction", i);
            uint32_t word;
            std::memcpy(&word, entry.code + pos, 4);
            uint8_t old = uint8_t(word >> 24);
            uint8_t opcode = uint8_t(kOldOpcodes[old & 31] | (old & 0xe0));
            word = (word & 0x00ffffffu) | uint32_t(opcode) << 24;
            if ((opcode & 31) == 21) word = (word & 0xffff00ffu) | uint32_t(uint8_t(old - 16)) << 8;
            std::memcpy(entry.code + pos, &word, 4);
            uint32_t size = 4 + ((old & 0x40) ? OperandSize(word) : 0);
            if (size > entry.length - pos) GameData_Fail(chunk.Name(), "code entry %u ends inside an operand", i);
            pos += size;
        }
    }
    CheckEntriesAfterRewrite();
    return true;
}
