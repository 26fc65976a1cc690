#pragma once
// Functions of shared libraries that scripts call: a function is defined by
// library, name, argument kinds and result kind, which loads the library
// (once per path) and finds the entry point; it is then called by the id the
// definition gave, with numbers passed as doubles and texts as pointers to
// UTF-8 texts; a library can be freed again, after which its functions
// answer 0. Ids are never reused.
//
// A library is loaded only from the game's own folder (the read rule of
// Files/IO/LoadSave.h): never from the save area, which scripts and downloads
// write, nor from the system's library path.
#include <cstdint>

struct RValue;

constexpr int DLL_MAX_ARGUMENTS = 16;
// More arguments than this take numbers only.
constexpr int DLL_MAX_MIXED_ARGUMENTS = 4;

// Entry points handed to a library's function whose name holds
// "RegisterCallbacks" when it is defined: Async_PostMapEvent,
// DsMap_CreateFromEntries, DsMap_AddRealLocked and DsMap_AddStringLocked,
// connected at start-up (they live on higher floors).
struct DLLCallbackEntries {
    void* postMapEvent = nullptr;
    void* createMap = nullptr;
    void* addReal = nullptr;
    void* addString = nullptr;
};
extern DLLCallbackEntries g_DLLCallbacks;

// Defines a function: the id, or -1 (after the console line saying why) for
// more than 16 arguments, more than 4 with a text among them, or a library
// that cannot be loaded; -1 without a line when the library lacks the entry
// point under both its plain and its decorated name "_<name>@<bytes>".
// argumentTypes holds argumentCount entries: non-zero for a text.
int DLL_Define(const char* library, const char* name, int callType, int argumentCount, const int* argumentTypes,
               bool resultIsText);
// Calls a defined function; out is always set: the function's result, or the
// number 0 for an unknown id, a wrong argument count, a freed library, or
// while "-ext" keeps external calls off.
void DLL_Call(int id, int argc, RValue* args, RValue* out);
// Frees the library once; every function defined from it then answers 0.
void DLL_Free(const char* library);
// Forgets every definition and closes the libraries still open (program end).
void DLL_ForgetAll();
int DLL_Count();
