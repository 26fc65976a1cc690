#include "Files/Code/VMBuffer.h"

#include "Files/Code/Code_Load.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Run/GameData.h"
#include "Files/Script/Script_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"

#include "Files/Code/VM_Short.h"
#include "Files/Code/VM_Stack.h"
#include "Platform/MemoryManager.h"

namespace {

// How the dispatch loop runs an instruction with that handler: a short path
// for the hot instructions in the one length each is written for, else a call
// (code: the instruction's bytes).
VMRunKind RunKind(VMHandler handler, uint32_t word, const uint8_t* code)
{
    const uint32_t length = VM_InstructionSize(word);
    const int type1 = int((word >> 16) & 0xf);
    const bool typed = (word & 0xf00) == 0;
    if (length == 8) {
        if (handler == DoPushLocal) return VM_RUN_PUSH_LOCAL;
        if (handler == DoPopLocalDirect) return VM_RUN_POP_LOCAL;
        if (handler == DoPush && (type1 == VM_INT32 || type1 == VM_FLOAT || type1 == VM_BOOL)) return VM_RUN_PUSH_WORD;
        if (handler == DoPush && type1 == VM_VARIABLE && int16_t(word & 0xffff) == -13) return VM_RUN_PUSH_ARG;
        if (handler == DoPush && type1 == VM_VARIABLE) {
            // The reference's flags: the index and the target, each from the stack or not.
            const uint32_t ref = VM_Read<uint32_t>(code + 4) & (kRefNoIndex | kRefImmediateTarget | kRefAddInstance);
            if (int16_t(word & 0xffff) == -7 && ref == kRefImmediateTarget) return VM_RUN_PUSH_ELEMENT;
            if ((ref & ~kRefAddInstance) == kRefNoIndex) return VM_RUN_PUSH_MEMBER;
        }
        return VM_RUN_CALL;
    }
    if (length != 4) return VM_RUN_CALL;
    if (handler == DoPushImmediate) return VM_RUN_PUSH_IMM;
    if (handler == DoConvIntToVar) return VM_RUN_CONV_IV;
    if (handler == DoConv && (word & 0x00ff0f00u) == (uint32_t(VM_INT32) << 20 | uint32_t(VM_VARIABLE) << 16))
        return VM_RUN_CONV_VI;
    // The type pairs with short paths: .i.i, .i.v and .v.v (right type low).
    const uint32_t types = (word >> 16) & 0xff;
    const int pair = types == 0x22 ? 0 : types == 0x52 ? 1 : types == 0x55 ? 2 : -1;
    if (pair >= 0) {
        const int kind = int((word >> 8) & 0xf);
        if (handler == DoAdd && typed) return VMRunKind(VM_RUN_ADD_II + pair);
        if (handler == DoSub && typed) return VMRunKind(VM_RUN_SUB_II + pair);
        if (handler == DoMul && typed) return VMRunKind(VM_RUN_MUL_II + pair);
        if (handler == DoSet && kind >= 1 && kind <= 6) return VMRunKind(VM_RUN_SET_II + pair);
    }
    if (handler == DoBranch) return VM_RUN_B;
    if (handler == DoBranchTrue) return VM_RUN_BT;
    if (handler == DoBranchFalse) return VM_RUN_BF;
    return VM_RUN_CALL;
}

// The run kind of a local's step starting at instruction k (starts and kinds
// from k on: push.l, a push of an int32, add.i.v or sub.i.v, pop.v.v to the
// same local), or -1.
int LocalStep(const uint8_t* code, const int32_t* starts, const uint8_t* kinds)
{
    const bool immediate = kinds[1] == VM_RUN_PUSH_IMM;
    const bool word = kinds[1] == VM_RUN_PUSH_WORD && ((VM_Read<uint32_t>(code + starts[1]) >> 16) & 0xf) == VM_INT32;
    if ((!immediate && !word) || (kinds[2] != VM_RUN_ADD_IV && kinds[2] != VM_RUN_SUB_IV) || kinds[3] != VM_RUN_POP_LOCAL)
        return -1;
    const uint32_t pushed = VM_Read<uint32_t>(code + starts[0] + 4), stored = VM_Read<uint32_t>(code + starts[3] + 4);
    if ((stored & (kRefNoIndex | kRefImmediateTarget)) != (kRefNoIndex | kRefImmediateTarget) ||
        (stored & 0x0fffffffu) != (pushed & 0x0fffffffu))
        return -1;
    const bool add = kinds[2] == VM_RUN_ADD_IV;
    return immediate ? (add ? VM_RUN_LOCAL_ADD_IMM : VM_RUN_LOCAL_SUB_IMM)
                     : (add ? VM_RUN_LOCAL_ADD_WORD : VM_RUN_LOCAL_SUB_WORD);
}

// The run kind of a loop's test starting at instruction k (push.l, a push of
// an int32, set.i.v, bt or bf; or push.l, push.l, set.v.v, bt or bf), or -1.
// The comparison is still of its own kind here (it takes the branch's after).
int LocalTest(const uint8_t* code, const int32_t* starts, const uint8_t* kinds)
{
    const bool bt = kinds[3] == VM_RUN_BT;
    if (!bt && kinds[3] != VM_RUN_BF) return -1;
    if (kinds[1] == VM_RUN_PUSH_LOCAL && kinds[2] == VM_RUN_SET_VV) return bt ? VM_RUN_LOCALS_BT : VM_RUN_LOCALS_BF;
    if (kinds[2] != VM_RUN_SET_IV) return -1;
    if (kinds[1] == VM_RUN_PUSH_IMM) return bt ? VM_RUN_LOCAL_IMM_BT : VM_RUN_LOCAL_IMM_BF;
    if (kinds[1] == VM_RUN_PUSH_WORD && ((VM_Read<uint32_t>(code + starts[1]) >> 16) & 0xf) == VM_INT32)
        return bt ? VM_RUN_LOCAL_WORD_BT : VM_RUN_LOCAL_WORD_BF;
    return -1;
}

// The stack items the code's own instructions put above the position where
// it started, as far as they are proved on every path: the top kProvedDepth
// at most, each a plain 4-byte word (an int32, a float or a bool) or a whole
// value. Below them (and where paths meet with different items, below the
// items they agree on) nothing is known.
constexpr int kProvedDepth = 6;
enum ProvedItem : uint8_t { PROVED_WORD = 1, PROVED_VALUE = 2 };
struct ProvedStack {
    uint8_t count = 0;
    uint8_t items[kProvedDepth] = {}; // items[count - 1] is the top
    bool reached = false;

    bool Top(int depth, uint8_t item) const { return depth < count && items[count - 1 - depth] == item; }
    // Takes the top item when it is the one the instruction takes; any
    // other (or an item below what is known) leaves nothing known.
    void Take(uint8_t item)
    {
        if (count > 0 && items[count - 1] == item)
            --count;
        else
            count = 0;
    }
    void Put(uint8_t item)
    {
        if (count == kProvedDepth) {
            std::memmove(items, items + 1, kProvedDepth - 1);
            --count;
        }
        items[count++] = item;
    }
    // Where another path arrives: the top items both agree on. True when this changed.
    bool Meet(const ProvedStack& other)
    {
        if (!reached) {
            *this = other;
            reached = true;
            return true;
        }
        int same = 0;
        while (same < count && same < other.count && items[count - 1 - same] == other.items[other.count - 1 - same]) ++same;
        if (same == count) return false;
        std::memmove(items, items + (count - same), size_t(same));
        count = uint8_t(same);
        return true;
    }
};

// The stack after an instruction of that (single) run kind, as its short
// path or its handler leaves it when it raises no error: only these run
// kinds have an effect fixed by their word alone; after any other the
// stack is not known (a call, a shuffle, a with block, a push whose target
// comes from the stack and may take a container too, int32 arithmetic whose
// answer may be wider).
// (code: the instruction's bytes.)
void AfterInstruction(int kind, const uint8_t* code, ProvedStack* s)
{
    // A variable push or store takes an index and a target from the stack
    // unless its reference word says otherwise.
    auto plainReference = [code] {
        return (VM_Read<uint32_t>(code + 4) & (kRefNoIndex | kRefImmediateTarget)) == (kRefNoIndex | kRefImmediateTarget);
    };
    switch (kind) {
    case VM_RUN_PUSH_LOCAL: s->Put(PROVED_VALUE); return;
    case VM_RUN_PUSH_ARG:
        if (plainReference())
            s->Put(PROVED_VALUE);
        else
            s->count = 0;
        return;
    case VM_RUN_PUSH_WORD:
    case VM_RUN_PUSH_IMM: s->Put(PROVED_WORD); return;
    case VM_RUN_POP_LOCAL:
        if (plainReference())
            s->Take(PROVED_VALUE);
        else
            s->count = 0;
        return;
    case VM_RUN_CONV_IV:
    case VM_RUN_PUSH_ELEMENT: s->Take(PROVED_WORD), s->Put(PROVED_VALUE); return;
    case VM_RUN_CONV_VI: s->Take(PROVED_VALUE), s->Put(PROVED_WORD); return;
    case VM_RUN_ADD_IV:
    case VM_RUN_SUB_IV:
    case VM_RUN_MUL_IV: s->Take(PROVED_WORD), s->Take(PROVED_VALUE), s->Put(PROVED_VALUE); return;
    case VM_RUN_ADD_VV:
    case VM_RUN_SUB_VV:
    case VM_RUN_MUL_VV: s->Take(PROVED_VALUE), s->Take(PROVED_VALUE), s->Put(PROVED_VALUE); return;
    case VM_RUN_SET_II: s->Take(PROVED_WORD), s->Take(PROVED_WORD), s->Put(PROVED_WORD); return;
    case VM_RUN_SET_IV: s->Take(PROVED_WORD), s->Take(PROVED_VALUE), s->Put(PROVED_WORD); return;
    case VM_RUN_SET_VV: s->Take(PROVED_VALUE), s->Take(PROVED_VALUE), s->Put(PROVED_WORD); return;
    case VM_RUN_B: return;
    case VM_RUN_BT:
    case VM_RUN_BF: s->Take(PROVED_WORD); return;
    default: s->count = 0; return;
    }
}

// The proved run kind of an instruction of that (single) run kind when the
// stack before it holds the items it takes, else -1.
int ProvedKind(int kind, const ProvedStack& s)
{
    const bool word = s.Top(0, PROVED_WORD), value = s.Top(0, PROVED_VALUE);
    const bool words = word && s.Top(1, PROVED_WORD), wordOnValue = word && s.Top(1, PROVED_VALUE),
               values = value && s.Top(1, PROVED_VALUE);
    switch (kind) {
    case VM_RUN_POP_LOCAL: return value ? VM_RUN_PROVED_POP_LOCAL : -1; // (its short path takes only the plain form)
    case VM_RUN_CONV_IV: return word ? VM_RUN_PROVED_CONV_IV : -1;
    case VM_RUN_CONV_VI: return value ? VM_RUN_PROVED_CONV_VI : -1;
    case VM_RUN_BT: return word ? VM_RUN_PROVED_BT : -1;
    case VM_RUN_BF: return word ? VM_RUN_PROVED_BF : -1;
    case VM_RUN_PUSH_ELEMENT: return word ? VM_RUN_PROVED_PUSH_ELEMENT : -1;
    case VM_RUN_PUSH_MEMBER: return word ? VM_RUN_PROVED_PUSH_MEMBER : -1;
    default: break;
    }
    if (kind < VM_RUN_ADD_II || kind > VM_RUN_SET_VV) return -1;
    const int pair = (kind - VM_RUN_ADD_II) % 3; // .i.i, .i.v, .v.v
    const bool holds = pair == 0 ? words : pair == 1 ? wordOnValue : values;
    return holds ? VM_RUN_PROVED_ADD_II + (kind - VM_RUN_ADD_II) : -1;
}

// The instruction number a branch word at offset at can go to besides the
// next one (b, bt, bf, pushenv and popenv), -1 for none, or -2 for a target
// that is not an instruction (the load check refuses it; nothing is proved
// for such code).
int32_t BranchTarget(uint32_t word, int32_t at, const int32_t* starts, int32_t count, const int32_t* offsetMap)
{
    const uint32_t slot = (word >> 24) & 31;
    if (slot < 22 || slot > 27 || slot == 25 || (slot == 27 && ((word >> 16) & 0xff) == 0xf0)) return -1;
    const int64_t target = int64_t(at) + 4 * int64_t(int32_t(word << 9) >> 9);
    if (target < 0 || target > int64_t(starts[count]) || target % 4 != 0) return -2;
    const int32_t n = offsetMap[target / 4];
    return starts[n] == target ? n : -2;
}

// Which instructions' items are proved (the stack from the start along
// every branch, conservative where paths meet), from the single run kinds:
// proved[k] is instruction k's proved run kind, or -1.
std::vector<int> ProveItems(const uint8_t* code, const int32_t* starts, const uint8_t* kinds, int32_t count,
                            int32_t startOffset, const int32_t* offsetMap)
{
    std::vector<int> proved(size_t(count), -1);
    if (startOffset < 0 || startOffset >= starts[count] || startOffset % 4 != 0) return proved;
    const int32_t startIndex = offsetMap[startOffset / 4];
    if (starts[startIndex] != startOffset) return proved;
    std::vector<ProvedStack> before(size_t(count) + 1);
    std::vector<int32_t> work;
    before[size_t(startIndex)].reached = true;
    work.push_back(startIndex);
    while (!work.empty()) {
        const int32_t k = work.back();
        work.pop_back();
        if (k >= count) continue;
        const uint32_t word = VM_Read<uint32_t>(code + starts[k]);
        ProvedStack after = before[size_t(k)];
        AfterInstruction(kinds[k], code + starts[k], &after);
        const int32_t target = BranchTarget(word, starts[k], starts, count, offsetMap);
        if (target == -2) return {};
        // b goes only to its target; the others also on to the next.
        const int32_t next[2] = {kinds[k] == VM_RUN_B ? -1 : k + 1, target};
        for (const int32_t n : next)
            if (n >= 0 && before[size_t(n)].Meet(after)) work.push_back(n);
    }
    for (int32_t k = 0; k < count; ++k)
        if (before[size_t(k)].reached) proved[size_t(k)] = ProvedKind(kinds[k], before[size_t(k)]);
    return proved;
}

// The run kind of s = s op x starting at instruction k (push.l of a local;
// push.l of a local, or push.l, conv.v.i and the element or member push;
// add.v.v, sub.v.v or mul.v.v; pop.v.v to the first local), or -1 (starts
// and single kinds from k on).
int LocalAccumulate(const uint8_t* code, const int32_t* starts, const uint8_t* kinds, int32_t left)
{
    if (left < 4 || kinds[1] != VM_RUN_PUSH_LOCAL) return -1;
    int source = 0;
    if (left >= 6 && kinds[2] == VM_RUN_CONV_VI && (kinds[3] == VM_RUN_PUSH_ELEMENT || kinds[3] == VM_RUN_PUSH_MEMBER))
        source = kinds[3] == VM_RUN_PUSH_ELEMENT ? 1 : 2;
    const int32_t op = source == 0 ? 2 : 4; // the operator's instruction
    const int kind = kinds[op];
    if ((kind != VM_RUN_ADD_VV && kind != VM_RUN_SUB_VV && kind != VM_RUN_MUL_VV) || kinds[op + 1] != VM_RUN_POP_LOCAL)
        return -1;
    const uint32_t pushed = VM_Read<uint32_t>(code + starts[0] + 4), stored = VM_Read<uint32_t>(code + starts[op + 1] + 4);
    if ((stored & (kRefNoIndex | kRefImmediateTarget)) != (kRefNoIndex | kRefImmediateTarget) ||
        (stored & 0x0fffffffu) != (pushed & 0x0fffffffu))
        return -1;
    const int arith = kind == VM_RUN_ADD_VV ? 0 : kind == VM_RUN_SUB_VV ? 1 : 2;
    return VM_RUN_ACC_ADD_LOCAL + 3 * arith + source;
}

// The locals' slots the instruction (its bytes at code) needs: its local id
// less 100000, plus one, for a push.l, or a variable push or store whose
// target is a local one (-7, -8, -12) or comes from the stack; else 0.
int32_t LocalSlotsNamed(uint32_t word, const uint8_t* code)
{
    const uint32_t opcode = (word >> 24) & 31;
    if ((opcode != 0 && opcode != 1 && opcode != 5) || (word & 0x40000000u) == 0) return 0;
    if (opcode == 0 && ((word >> 16) & 0xf) != VM_VARIABLE) return 0;
    const uint32_t ref = VM_Read<uint32_t>(code + 4);
    const int16_t target = int16_t(word & 0xffff);
    if (opcode != 1 && (ref & kRefImmediateTarget) != 0 && target != -7 && target != -8 && target != -12) return 0;
    const int32_t id = int32_t(ref & 0x0fffffffu);
    return id >= 100000 ? id - 100000 + 1 : 0;
}

} // namespace

void VMBuffer::Prepare(int32_t startOffset)
{
    const int32_t length = size > 0 ? size : 0;
    int32_t count = 0;
    for (int32_t at = 0; at + 4 <= length; at += int32_t(VM_InstructionSize(VM_Read<uint32_t>(code + at)))) ++count;
    handlers = static_cast<VMHandler*>(
        MemoryManager::Alloc(sizeof(VMHandler) * size_t(count + 1), "Files/Code/VMBuffer", 126, false));
    offsetMap = static_cast<int32_t*>(
        MemoryManager::Alloc(sizeof(int32_t) * size_t(length / 4 + 1), "Files/Code/VMBuffer", 127, true));
    runKinds = static_cast<uint8_t*>(MemoryManager::Alloc(2 * size_t(count + 1), "Files/Code/VMBuffer", 128, false));
    provedKinds = runKinds + count + 1;
    std::vector<int32_t> starts(size_t(count) + 1, length);
    int32_t i = 0;
    int32_t at = 0;
    for (; at + 4 <= length && i < count; ++i) {
        const uint32_t word = VM_Read<uint32_t>(code + at);
        offsetMap[at / 4] = i;
        starts[size_t(i)] = at;
        const uint32_t opcode = word >> 24;
        const int type1 = int((word >> 16) & 0xf);
        const int type2 = int((word >> 20) & 0xf);
        VMHandler handler = g_VMOpcodeTable[opcode & 31];
        if ((opcode & 31) == 5 && type1 == VM_VARIABLE && type2 == VM_VARIABLE && int16_t(word & 0xffff) == -7 &&
            (word & 0x40000000u))
            handler = DoPopLocalDirect;
        else if ((opcode & 31) == 7 && (word & 0xf00) == 0 && ((word >> 16) & 0xff) == 0x52)
            handler = DoConvIntToVar;
        else if ((opcode & 31) == 25 && type1 == VM_INT32 && (word & 0x40000000u)) {
            const int32_t function = VM_Read<int32_t>(code + at + 4);
            if (function >= 0 && function < 100000) handler = DoCallBuiltinDirect;
            else if (function >= 100000 && function <= 500000 && function != 499999) handler = DoCallScriptDirect;
        }
        handlers[i] = handler;
        runKinds[i] = RunKind(handler, word, code + at);
        frameLocals = std::max(frameLocals, LocalSlotsNamed(word, code + at));
        at += int32_t(VM_InstructionSize(word));
    }
    // The spare entry: where a run past the last instruction (or a branch to
    // the code's end) lands.
    offsetMap[length / 4] = count;
    if (at < length) offsetMap[at / 4] = count;
    const std::vector<int> proved =
        ProveItems(code, starts.data(), runKinds, i, startOffset, offsetMap);
    // A comparison followed by a conditional branch runs as one; so do a
    // local's step by an int32, a loop's test of locals, a read by a local's
    // int32 and s = s op x of locals (the first instruction takes the run
    // kind, the others keep theirs for jumps that land on them).
    for (int32_t k = 0; k + 1 < i; ++k) {
        const int kind = runKinds[k], next = runKinds[k + 1];
        if (kind >= VM_RUN_SET_II && kind <= VM_RUN_SET_VV && (next == VM_RUN_BT || next == VM_RUN_BF))
            runKinds[k] = uint8_t((next == VM_RUN_BT ? VM_RUN_SET_II_BT : VM_RUN_SET_II_BF) + (kind - VM_RUN_SET_II));
        if (kind == VM_RUN_PUSH_LOCAL && k + 2 < i && runKinds[k + 1] == VM_RUN_CONV_VI) {
            if (runKinds[k + 2] == VM_RUN_PUSH_ELEMENT) runKinds[k] = VM_RUN_LOCAL_ELEMENT;
            if (runKinds[k + 2] == VM_RUN_PUSH_MEMBER) runKinds[k] = VM_RUN_LOCAL_MEMBER;
        }
        if (kind == VM_RUN_PUSH_LOCAL && k + 3 < i) {
            if (const int step = LocalStep(code, &starts[size_t(k)], &runKinds[k]); step >= 0) runKinds[k] = uint8_t(step);
            if (const int test = LocalTest(code, &starts[size_t(k)], &runKinds[k]); test >= 0) runKinds[k] = uint8_t(test);
            if (const int acc = LocalAccumulate(code, &starts[size_t(k)], &runKinds[k], i - k); acc >= 0)
                runKinds[k] = uint8_t(acc);
        }
    }
    // Ids past the game's locals have no slot (as in a locals object); a code
    // of very many keeps them in an object, not on the stack.
    frameLocals = std::min(frameLocals, g_GameData.localCount > 0 ? g_GameData.localCount : 1);
    if (frameLocals > kMostFrameLocals) frameLocals = 0;
    handlers[count] = DoExit;
    runKinds[count] = VM_RUN_END;
    // The proved kinds: a comparison with its branch keeps both (the
    // comparison's items are what is proved).
    for (int32_t k = 0; k <= count; ++k) {
        const int kind = runKinds[k];
        const int single = proved.empty() || k >= i ? -1 : proved[size_t(k)];
        if (kind >= VM_RUN_SET_II_BT && kind <= VM_RUN_SET_VV_BF && single >= VM_RUN_PROVED_SET_II)
            provedKinds[k] = uint8_t(VM_RUN_PROVED_SET_II_BT + (kind - VM_RUN_SET_II_BT));
        else
            provedKinds[k] = uint8_t(single >= 0 && kind < VM_RUN_SET_II_BT ? single : kind);
    }
}

bool VMBuffer_Check(const uint8_t* code, uint32_t size, uint32_t startOffset, char* why, size_t whySize)
{
#define FAIL(...) return (std::snprintf(why, whySize, __VA_ARGS__), false)
    if (size % 4 != 0) FAIL("its length %u is not a multiple of 4", size);
    // Instruction starts, one flag per word.
    std::vector<uint8_t> starts(size / 4 + 1, 0);
    for (uint32_t at = 0; at < size;) {
        const uint32_t word = VM_Read<uint32_t>(code + at);
        const uint32_t length = VM_InstructionSize(word);
        if (length > size - at) FAIL("the instruction at %u runs past the code", at);
        starts[at / 4] = 1;
        at += length;
    }
    starts[size / 4] = 1;
    if (startOffset > size || startOffset % 4 != 0 || !starts[startOffset / 4])
        FAIL("its start %u is not an instruction", startOffset);
    const int32_t localCount = g_GameData.localCount > 0 ? g_GameData.localCount : 1;
    int32_t globalCount = Variable_GlobalCount();
    if (Variable_InstanceCount() > globalCount) globalCount = Variable_InstanceCount();
    if (Variable_FlatCount() > globalCount) globalCount = Variable_FlatCount();
    for (uint32_t at = 0; at < size; at += VM_InstructionSize(VM_Read<uint32_t>(code + at))) {
        const uint32_t word = VM_Read<uint32_t>(code + at);
        const uint32_t slot = (word >> 24) & 31;
        const int type1 = int((word >> 16) & 0xf), type2 = int((word >> 20) & 0xf);
        const bool hasOperand = (word & 0x40000000u) != 0;
        // The push handlers read their operand's bytes behind the word even
        // without the operand bit (they then also run as the next instruction).
        const uint32_t read = slot == 0 ? (type1 == VM_VARIABLE ? 0 : uint32_t(VM_StackItemSize(type1 == VM_DEBUGTEXT ? VM_STRING : type1)))
                              : slot <= 3 ? 4 : 0;
        if (read > size - at - 4) FAIL("the push at %u reads an operand past the code", at);
        const uint32_t operand = size - at - 4 >= 4 ? VM_Read<uint32_t>(code + at + 4) : 0;
        switch (slot) {
        case 0:
            if (type1 == VM_STRING && operand >= g_GameData.stringCount)
                FAIL("the push at %u names string %lld, which the string table does not hold", at, (long long)operand);
            break;
        case 1:
        case 2:
        case 3: {
            const int64_t id = operand & 0x0fffffff;
            if (slot == 1 && (id < 100000 || id - 100000 >= localCount))
                FAIL("the push at %u names local variable %lld, which no code has", at, (long long)id);
            if (slot == 2 && (id < 100000 || id - 100000 >= globalCount))
                FAIL("the push at %u names global variable %lld, which the game does not have", at, (long long)id);
            if (slot == 3 && id < BuiltinGlobalStart)
                FAIL("the push at %u reads the instance variable %lld without an instance", at, (long long)id);
            break;
        }
        case 5:
            if (type1 == VM_ERROR && int(int8_t(word & 0xff)) * 4 != VM_StackItemSize(type2))
                FAIL("the stack shuffle at %u moves %d bytes, not one item", at, int(int8_t(word & 0xff)) * 4);
            break;
        case 22:
        case 23:
        case 24:
        case 26:
        case 27: {
            if (slot == 27 && ((word >> 16) & 0xff) == 0xf0) break; // leaving a with block: no jump
            const int64_t target = int64_t(at) + 4 * int64_t(int32_t(word << 9) >> 9);
            if (target < 0 || target > int64_t(size) || target % 4 != 0 || !starts[size_t(target / 4)])
                FAIL("the branch at %u lands on %lld, which is not an instruction", at, (long long)target);
            break;
        }
        case 31:
            // A stop word runs as the debugger's break word does: the word
            // alone, with what follows it as the next instruction.
            if (word >> 24 == 0xff && (word & 0xffff) == 0 && VM_OperandSize(word) != 0)
                FAIL("the stop at %u carries an operand", at);
            break;
        case 25:
            if ((word & 0xffff) > uint32_t(VM_MAX_CALL_ARGUMENTS))
                FAIL("the call at %u passes %u arguments, more than a call takes (%d)", at, word & 0xffff,
                     VM_MAX_CALL_ARGUMENTS);
            if (type1 == VM_INT32 && hasOperand) {
                const int32_t function = int32_t(operand);
                if (function >= 0 && function < 100000) {
                    if (Function_Get(function) == nullptr)
                        FAIL("the call at %u names built-in %lld, which does not exist", at, (long long)function);
                } else if (function < 0 || (function >= 100000 + Script_Count() && function != 499999 && function < 500000)) {
                    FAIL("the call at %u names function %lld, which does not exist", at, (long long)function);
                }
            }
            break;
        default: break;
        }
    }
    return true;
#undef FAIL
}

void Code_CheckInstructions()
{
    if (!g_GameData.codeChunkPresent) return;
    const GameChunk& chunk = g_GameData.codeChunk;
    for (uint32_t i = 0; i < g_GameData.codeList.count; ++i) {
        CodeEntry entry;
        if (!Code_ReadEntry(int(i), &entry)) continue;
        char why[256];
        if (!VMBuffer_Check(entry.code, entry.length, uint32_t(entry.startOffset), why, sizeof why))
            GameData_Fail(chunk.Name(), "code entry %u (%s): %s", i, entry.name, why);
    }
}
