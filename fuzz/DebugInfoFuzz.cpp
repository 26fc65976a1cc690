// libFuzzer target of the debug-information file read beside a game: each
// input is that file for a small bytecode game (fuzz/DebugInfoFuzzGame.h),
// read once. Per input the game's code records are made again from the
// input, taking their source texts and line tables from it; every instruction
// offset of every record is mapped to its source line and line text; the
// debugger's game structure (creation-code names) and debug-information
// packets are built; and each record runs under a debug server that steps
// into every instruction, finding each one's line as the debugger's stepping
// does.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "DebugInfoFuzzGame.h"
#include "Files/Base/Console.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/VMBuffer.h"
#include "Files/Code/VM_Debug.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Code/VM_Listing.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Networking/obSocket.h"
#include "Files/Run/GameData.h"
#include "Files/Run/GameLink.h"
#include "Files/Run/Run_Passes.h"
#include "Files/Runner/GameFile.h"
#include "LoadedGameSteps.h"
#include "Platform/MemoryManager.h"

namespace {

VMDebugServer g_stepper;

// Every stop asks for the next one: each instruction of the run finds its line.
void StepAgain()
{
    g_stepper.stepMode = 0;
    g_stepper.stepCode = nullptr;
    g_stepper.stepLine = -1;
}

void MapLines(const std::vector<std::unique_ptr<CCode>>& codes)
{
    volatile size_t sum = 0;
    for (const std::unique_ptr<CCode>& code : codes) {
        if (code->bytecode == nullptr)
            continue;
        for (int32_t at = -4; at <= code->bytecode->size && at < 4096; at += 4) {
            const int32_t* entry = Code_FindLineEntry(code->lineTable, at);
            char* fileName = nullptr;
            sum = sum + size_t(Code_SourceLineNumber(entry, code->sourceText, &fileName));
            sum = sum + std::strlen(Code_SourceLineText(entry, code->sourceText));
            if (fileName != nullptr)
                MemoryManager::Free(fileName);
        }
    }
}

void PutWord(std::vector<uint8_t>& out, uint32_t w)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(w >> (8 * i)));
}

// The game structure (2) and the debug-information file (21), as the debugger asks.
void SendPackets()
{
    static obSocket connection(NETWORK_TCP);
    static Buffer_Standard reply(1024, eBuffer_Grow, 1);
    for (uint32_t command : {2u, 21u}) {
        std::vector<uint8_t> packet;
        PutWord(packet, kDebugPacketMagic);
        PutWord(packet, kDebugPacketHeaderWord);
        PutWord(packet, 16);
        PutWord(packet, command);
        reply.Seek(eBuffer_SeekStart, 0);
        ProcessDebugPacket(&connection, &reply, packet.data(), packet.size());
    }
}

void RunStepping(const std::vector<std::unique_ptr<CCode>>& codes)
{
    g_stepper = VMDebugServer();
    g_stepper.pauseLoop = StepAgain;
    StepAgain();
    VM_SetDebugServer(&g_stepper);
    for (const std::unique_ptr<CCode>& code : codes) {
        if (code->bytecode == nullptr)
            continue;
        RValue result;
        RValue_SetUndefined(&result);
        VM_Execute(code.get(), nullptr, nullptr, &result, nullptr, 0, nullptr);
        RValue_Free(&result);
    }
    VM_SetDebugServer(nullptr);
}

// The game, read once; its tables go at exit, before the static tables do.
std::vector<uint8_t>& GameImage()
{
    static std::vector<uint8_t> image = vlpack::Pack(debuginfofuzz::Game()).container;
    return image;
}

void FreeGame()
{
    Game_FreeTables();
    GameData_Forget();
}

void ReadGame()
{
    std::vector<uint8_t>& image = GameImage();
    GameLink_Set(nullptr);
    g_GameHeader = GameHeader();
    if (!GameData_ReadHeader(image.data(), uint32_t(image.size())) ||
        !GameData_ProcessChunks(image.data(), uint32_t(image.size())))
        std::abort();
    std::atexit(FreeGame);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static DummyConsole quiet;
    static bool ready = false;
    dbg_csol = silent_csol = rel_csol = &quiet;
    loadedgame::Connect();
    if (!ready) {
        ReadGame();
        ready = true;
    }
    if (size > 0xffffffffu)
        return 0;
    std::vector<uint8_t> file(data, data + size);
    if (!DebugInfo_Load(file.data(), uint32_t(size)))
        return 0;
    std::vector<std::unique_ptr<CCode>> codes;
    for (uint32_t i = 0; i < g_GameData.codeCount; ++i)
        codes.push_back(std::make_unique<CCode>(int(i), false));
    MapLines(codes);
    // The debugger is sent the file as it was read.
    g_GameImage.debugInfo = file.data();
    g_GameImage.debugInfoSize = uint32_t(size);
    SendPackets();
    g_GameImage.debugInfo = nullptr;
    g_GameImage.debugInfoSize = 0;
    RunStepping(codes);
    codes.clear();
    DebugInfo_Forget();
    return 0;
}
