#pragma once
// The bytecode of one code record. The code bytes usually lie inside the data
// container, which is never freed; a block outside it is owned.
#include <cstdint>

struct VMBuffer {
    int32_t size = 0;              // bytes of code (a multiple of 4)
    uint8_t* code = nullptr;       // the instruction words
    void** handlers = nullptr;     // per-instruction handlers, made by the interpreter
    int32_t* offsetMap = nullptr;  // byte offset / 4 -> instruction number
    int32_t localsCount = 0;
    int32_t argumentWord = 0;

    VMBuffer() = default;
    VMBuffer(const VMBuffer&) = delete;
    VMBuffer& operator=(const VMBuffer&) = delete;
    // Frees the handler table and offset map; deletes the code block unless it
    // lies inside the loaded data container.
    ~VMBuffer();
};
