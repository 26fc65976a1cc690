#pragma once
// Shared by the interpreter tests: a frame with a stack block for calling
// instruction handlers directly, typed items to push and read back, and a
// recorder of runtime errors.
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/VM_Stack.h"
#include "Files/Code/VMBuffer.h"

// Runtime errors recorded instead of ending the process (for the test's life).
class ErrorRecorder {
public:
    ErrorRecorder() { m_previous = RuntimeError_SetHandler(&ErrorRecorder::Record); Messages().clear(); }
    ~ErrorRecorder()
    {
        RuntimeError_SetHandler(m_previous);
        g_RuntimeErrors.scriptErrorFlag = false;
    }
    static std::vector<std::string>& Messages()
    {
        static std::vector<std::string> messages;
        return messages;
    }
    std::string First() const { return Messages().empty() ? "" : Messages().front(); }

private:
    static void Record(const char* message) { Messages().push_back(message); }
    RuntimeErrorHandler m_previous = nullptr;
};

// The fatal report of an object-layer exception that no try block catches
// (the error object's name and message; its call stack is empty).
inline std::string Uncaught(const std::string& type, const std::string& message)
{
    return "Unable to find a handler for exception " + type + ": " + message + "\n\n";
}

// One typed stack item.
struct Item {
    int type = VM_INT32;
    double d = 0;        // .d, .f, and the number of a .v of kind real or bool
    int64_t i = 0;       // .i, .l, .b, and .v int32 / int64
    std::string s;       // .s, .v string
    bool nullText = false;
    uint32_t kind = KIND_NUMBER; // of a .v item
};
inline Item D(double v) { Item x; x.type = VM_DOUBLE, x.d = v; return x; }
inline Item F(float v) { Item x; x.type = VM_FLOAT, x.d = v; return x; }
inline Item I(int32_t v) { Item x; x.type = VM_INT32, x.i = v; return x; }
inline Item L(int64_t v) { Item x; x.type = VM_INT64, x.i = v; return x; }
inline Item B(int32_t v) { Item x; x.type = VM_BOOL, x.i = v; return x; }
inline Item S(const std::string& v) { Item x; x.type = VM_STRING, x.s = v; return x; }
inline Item SNull() { Item x; x.type = VM_STRING, x.nullText = true; return x; }
inline Item VReal(double v) { Item x; x.type = VM_VARIABLE, x.kind = KIND_NUMBER, x.d = v; return x; }
inline Item VBool(double v) { Item x; x.type = VM_VARIABLE, x.kind = KIND_BOOL, x.d = v; return x; }
inline Item VInt(int32_t v) { Item x; x.type = VM_VARIABLE, x.kind = KIND_INT32, x.i = v; return x; }
inline Item VLong(int64_t v) { Item x; x.type = VM_VARIABLE, x.kind = KIND_INT64, x.i = v; return x; }
inline Item VStr(const std::string& v) { Item x; x.type = VM_VARIABLE, x.kind = KIND_STRING, x.s = v; return x; }
inline Item VKind(uint32_t kind) { Item x; x.type = VM_VARIABLE, x.kind = kind; return x; }

// A frame whose stack is a real block (VM_StackOpen), for calling handlers.
class TestFrame {
public:
    TestFrame()
    {
        VM_StackOpen(&f, 0, nullptr, 0);
        sp = f.stackBase;
    }
    ~TestFrame() { VM_StackClose(&f); }
    TestFrame(const TestFrame&) = delete;
    TestFrame& operator=(const TestFrame&) = delete;

    void Push(const Item& x)
    {
        sp = VM_Reserve(&f, sp, 16);
        switch (x.type) {
        case VM_DOUBLE: sp = VM_PushPlain64(&f, sp, Bits(x.d)); break;
        case VM_FLOAT: {
            float v = float(x.d);
            uint32_t b;
            std::memcpy(&b, &v, 4);
            sp = VM_PushPlain32(&f, sp, b);
            break;
        }
        case VM_INT32:
        case VM_BOOL: sp = VM_PushPlain32(&f, sp, uint32_t(int32_t(x.i))); break;
        case VM_INT64: sp = VM_PushPlain64(&f, sp, uint64_t(x.i)); break;
        case VM_STRING: sp = VM_PushString(&f, sp, x.nullText ? 0 : VMString_Add(new RefString(x.s.c_str()))); break;
        case VM_VARIABLE: {
            RValue v;
            v.v64 = 0, v.flags = 0, v.kind = x.kind;
            if (x.kind == KIND_NUMBER || x.kind == KIND_BOOL) v.val = x.d;
            if (x.kind == KIND_INT32) v.v32 = int32_t(x.i);
            if (x.kind == KIND_INT64) v.v64 = x.i;
            if (x.kind == KIND_STRING) v.pRefString = new RefString(x.s.c_str());
            if (x.kind == KIND_ARRAY) v.pRefArray = RefArray_Create(nullptr);
            sp = VM_PushValue(&f, sp, v);
            break;
        }
        default: break;
        }
    }
    // Runs a handler on the stack.
    void Run(VMHandler handler, uint32_t word, const uint8_t* operand = nullptr) { sp = handler(word, sp, operand, &f); }
    // Bytes on the stack.
    int64_t Depth() const { return f.stackBase - sp; }
    RValue TopValue() const
    {
        RValue v;
        std::memcpy(&v, sp, 16);
        return v;
    }
    double TopDouble() const { return VM_Read<double>(sp); }
    int32_t TopInt() const { return VM_Read<int32_t>(sp); }
    int64_t TopLong() const { return VM_Read<int64_t>(sp); }
    const RefString* TopString() const { return VMString_Get(VM_Read<uint32_t>(sp)); }

    static uint64_t Bits(double d)
    {
        uint64_t b;
        std::memcpy(&b, &d, 8);
        return b;
    }

    VMExec f;
    uint8_t* sp = nullptr;
};

inline uint32_t Word(uint32_t opcode, int type1, int type2, uint32_t low = 0)
{
    return opcode << 24 | uint32_t(type2) << 20 | uint32_t(type1) << 16 | (low & 0xffff);
}
