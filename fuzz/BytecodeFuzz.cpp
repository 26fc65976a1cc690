// libFuzzer target of bytecode containers: each input is read as a bytecode
// game (both passes, which check every instruction), then every code entry
// runs once in the interpreter and the game plays a few steps, its global
// initialisation code and events running as bytecode. The math built-ins
// and the object layer's hook built-ins (games of the object mode: try,
// throw, new, for-in, ...) are the functions bytecode may call. Long runs are cut: the running frames
// end at the second message pump (every 4096th branch pumps) and at the 64th
// runtime error, which otherwise only go on to the next instruction.
#include <cstdint>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Code/VM_Stack.h"
#include "Files/Function/Function_Math.h"
#include "Files/Run/GameData.h"
#include "Files/Run/Run_Passes.h"
#include "Files/Run/GameLink.h"
#include "files/javascript/JS_Global.h"
#include "LoadedGameSteps.h"

namespace {

int g_pumps = 0;
int g_errors = 0;

void EndFrames()
{
    for (VMExec* frame = VM_CurrentFrame(); frame != nullptr; frame = frame->outer) VM_Stop(frame);
}

void CutLongRuns()
{
    if (++g_pumps >= 2) EndFrames();
}

void CountError(const char*)
{
    if (++g_errors >= 64) EndFrames();
}

void RegisterBuiltins()
{
    Function_FreeTable();
    InitMathFunctions();
    JS_RegisterHookBuiltins();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static DummyConsole quiet;
    dbg_csol = silent_csol = rel_csol = &quiet;
    loadedgame::Connect();
    g_GameDataHooks.registerBuiltins = RegisterBuiltins;
    VM_SetMessagePump(CutLongRuns);
    RuntimeError_SetHandler(CountError);
    if (size > 0xffffffffu) return 0;
    std::vector<uint8_t> copy(data, data + size);
    GameLink_Set(nullptr);
    g_GameHeader = GameHeader();
    g_pumps = 0;
    if (GameData_ReadHeader(copy.data(), uint32_t(size)) && GameData_ProcessChunks(copy.data(), uint32_t(size))) {
        for (uint32_t i = 0; i < g_GameData.codeCount && i < 64; ++i) {
            CCode code(int(i), false);
            if (code.bytecode == nullptr) continue;
            g_pumps = g_errors = 0;
            RValue result;
            RValue_SetUndefined(&result);
            VM_Execute(&code, nullptr, nullptr, &result, nullptr, 0, nullptr);
            RValue_Free(&result);
        }
        g_pumps = g_errors = 0;
        loadedgame::PlaySteps();
    }
    Game_FreeTables();
    GameData_Forget();
    return 0;
}
