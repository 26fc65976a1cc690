#pragma once
// One script of the SCPT chunk with its code.
#include <cstdint>

class CCode;
struct CompiledFunctionEntry;

class CScript {
public:
    CCode* code = nullptr; // bytecode games: made by Compile
    const CompiledFunctionEntry* compiledEntry = nullptr; // compiled games: bound by Compile
    int32_t codeIndex = -1; // containers with bytecode or compiled code
    char* text = nullptr;   // older containers: a copy of the source text
    const char* name = nullptr; // in the container

    explicit CScript(const char* scriptName);
    virtual ~CScript();
    CScript(const CScript&) = delete;
    CScript& operator=(const CScript&) = delete;

    // Fills the script from its SCPT record at container offset at.
    void LoadFromChunk(const struct GameChunk& chunk, uint32_t at);
    // Compiled games: binds the function entry at the code index; bytecode
    // games: makes the code record. False when there is nothing to bind.
    bool Compile();
    CCode* GetCode() const { return code; }
    // The source text ("" when none); the caller does not free it.
    const char* GetText() const;
};
