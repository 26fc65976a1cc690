#pragma once
// The bytecode of one code record. The code bytes usually lie inside the data
// container, which is never freed; a block outside it is owned.
//
// Instruction word: opcode in bits 24 to 31 (its low 5 bits select the
// handler, 0x40 says an operand follows), first type in bits 16 to 19, second
// type in bits 20 to 23, a 16-bit immediate in bits 0 to 15. The operand's
// length follows the first type: 8 bytes for types 0 and 3, 4 for 1, 2, 4, 5,
// 6 and 7, nothing for 8 to 15.
#include <cstddef>
#include <cstdint>

struct VMExec;
using VMHandler = uint8_t* (*)(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* frame);

// Bytes of the operand that follows an instruction word with bit 30 set.
inline uint32_t VM_OperandSize(uint32_t word)
{
    // Types 0 and 3: 8; 1, 2, 4, 5, 6, 7: 4; others 0.
    constexpr uint64_t kSizes = 0x44448448ull; // one hex digit per type, from type 0
    return uint32_t((kSizes >> (((word >> 16) & 0xf) * 4)) & 0xf);
}
// Bytes of the whole instruction at word.
inline uint32_t VM_InstructionSize(uint32_t word) { return 4 + ((word & 0x40000000u) ? VM_OperandSize(word) : 0); }

struct VMBuffer {
    int32_t size = 0;              // bytes of code (a multiple of 4)
    uint8_t* code = nullptr;       // the instruction words
    VMHandler* handlers = nullptr; // per-instruction handlers (count + 1), made by PrepareHandlers
    int32_t* offsetMap = nullptr;  // byte offset / 4 -> instruction number (size / 4 + 1 entries)
    uint8_t* runKinds = nullptr;   // per instruction (count + 1): how the dispatch loop runs it
    // The same with the proved kinds where the stack items an instruction
    // takes were proved from the code (in runKinds' block, count + 1 more)
    uint8_t* provedKinds = nullptr;
    int32_t localsCount = 0;
    int32_t argumentWord = 0;
    // Slots a run or call of this code keeps in its frame for its locals
    // (PrepareHandlers): one past the highest local its instructions may
    // name, at most the game's local count; 0 when it names none or more than
    // kMostFrameLocals (a locals object is then made when first needed).
    int32_t frameLocals = 0;
    static constexpr int32_t kMostFrameLocals = 512;

    VMBuffer() = default;
    VMBuffer(const VMBuffer&) = delete;
    VMBuffer& operator=(const VMBuffer&) = delete;
    // Frees the handler table and offset map; deletes the code block unless it
    // lies inside the loaded data container.
    ~VMBuffer();

    // The interpreter's (Files/Code/VMBuffer.cpp): fills the handler table and
    // the offset map once: each instruction gets its opcode's handler, or a
    // specialised one for a pop of a variable into a local, the conversion from
    // int32 to variable and a call of a built-in or a script; and each
    // instruction's run kind (VM_Short.h), the spare entry past the last one
    // ending the code; and frameLocals.
    // The code must have been checked (VMBuffer_Check): its instructions end
    // inside it. startOffset: where every run of the code starts (the stack
    // items proved for provedKinds are counted from there).
    void PrepareHandlers(int32_t startOffset = 0)
    {
        if (handlers == nullptr) Prepare(startOffset); // a call's path: no frame for the tables' work
    }
    // True for the offset of an instruction (after PrepareHandlers): the jump
    // targets that code hands over at run time are checked with it.
    bool IsInstructionStart(int32_t offset) const
    {
        return offsetMap != nullptr && offset >= 0 && offset < size && offset % 4 == 0 &&
               (offset == 0 || offsetMap[offset / 4] != 0);
    }

  private:
    void Prepare(int32_t startOffset);
};
