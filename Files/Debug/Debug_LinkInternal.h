#pragma once
// Private to the debugger link (Debug_NetworkInterface, Debug_Link).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Files/Code/Code_Value.h"

class IBuffer;
class obSocket;
class obServer;
class Buffer_Standard;
class CThread;

struct DebugLinkState {
    obServer* server = nullptr;
    bool connected = false;
    bool quitRequested = false;
    bool paused = false;
    int32_t pickedInstance = -1;
    bool leftWasDown = false;
    uint64_t lastService = 0;
    // Pings: a datagram socket of the socket table (its slot, -1 none, and
    // the socket, so a slot taken over by a script is left alone).
    int32_t pingSocket = -1;
    obSocket* pingObject = nullptr;
    std::string pingHost;
    int32_t pingPort = 0;
    bool pingOn = false;
    uint64_t lastPing = 0;
    std::string errorText;
    // Frame-rate samples since the last frame update.
    std::vector<float> samples;
    float sampleSum = 0;
    uint32_t sampleCount = 0;
    uint64_t lastFrame = 0;
    // Console text for the debugger.
    bool forwardConsole = false;
    std::string console;
};
extern DebugLinkState g_DebugLink;

// A request's fields, bounded by its bytes: a read past the end gives zeros
// and clears ok, and every later read does the same.
struct DebugRequest {
    const uint8_t* data;
    size_t size;
    size_t pos;
    bool ok = true;
    size_t Remaining() const { return pos <= size ? size - pos : 0; }
    bool Take(void* out, size_t n);
    uint32_t U32();
    uint64_t U64();
    double F64();
    // u32 length, then that many bytes.
    std::string Text();
    // True when count entries of at least each bytes can still be present.
    bool Count(uint32_t count, size_t each);
};

bool Debug_ReadCommand(uint32_t command, IBuffer* reply, DebugRequest& request, const Buffer_Standard* own);
void Debug_ProcessCommandList(uint32_t command, obSocket* connection, Buffer_Standard* reply, const uint8_t* packet,
                              size_t size);
// Clears the interpreter's breakpoints and the conditions kept for them.
void Debug_ClearBreakpoints();
// The structure packet's sections after its header (version to timelines).
void Debug_WriteGameStructure(IBuffer* buffer);
void Debug_SendGameStructure(obSocket* connection, Buffer_Standard* reply);
void Debug_SendOBDebug(obSocket* connection, Buffer_Standard* reply);
void Debug_Send(obSocket* connection, const uint8_t* bytes, size_t length);
// Reads a code block (label, bytecode, variable and function names with
// the places their ids go, strings, push fix-ups) at the request's position
// and runs it into result ("Unable to evaluate" when it fails). False when
// the block is malformed (the request is then not read further); evaluated
// (when given) tells whether the code ran to a value.
bool Debug_EvaluateBlock(DebugRequest& request, RValue* result, bool* evaluated = nullptr);
