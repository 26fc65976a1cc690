#include "Files/Extension/Extension_DLL.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/IO/LoadSave.h"
#include "Files/Option/Option_CommandLine.h"
#include "Host/Library/HostLibrary.h"

DLLCallbackEntries g_DLLCallbacks;

namespace {

struct ExternalFunction {
    std::string libraryPath; // the key by which libraries are shared and freed
    Host::Library* library;  // null after DLL_Free
    std::string name;
    void* procedure;
    int argumentCount;
    bool textArgument[DLL_MAX_ARGUMENTS];
    bool textResult;
};

std::vector<ExternalFunction> g_functions;

// Only a file in the program's folder: never one the player chose elsewhere
// in a file dialog, nor one in the save area (a game can download into it).
std::string ResolveLibrary(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return std::string();
    const std::string path = LoadSave_MakeLibraryPath(name);
    return LoadSave_FileExists(path) ? path : std::string();
}

// The calls, one instantiation per signature: up to four arguments each a
// double or a text, or five to sixteen doubles; the result a double or a text.
template <typename R, typename... Done>
R CallMixed(void* procedure, int at, int count, const bool* isText, const double* numbers, const char* const* texts,
            Done... done)
{
    if (at == count)
        return reinterpret_cast<R (*)(Done...)>(procedure)(done...);
    if constexpr (sizeof...(Done) < DLL_MAX_MIXED_ARGUMENTS) {
        if (isText[at])
            return CallMixed<R>(procedure, at + 1, count, isText, numbers, texts, done..., texts[at]);
        return CallMixed<R>(procedure, at + 1, count, isText, numbers, texts, done..., numbers[at]);
    } else {
        return R{};
    }
}

template <size_t>
using Double = double;

template <typename R, size_t... I>
R CallNumbers(void* procedure, const double* numbers, std::index_sequence<I...>)
{
    return reinterpret_cast<R (*)(Double<I>...)>(procedure)(numbers[I]...);
}

template <typename R, size_t N = DLL_MAX_MIXED_ARGUMENTS + 1>
R CallNumbersOf(void* procedure, int count, const double* numbers)
{
    if constexpr (N <= DLL_MAX_ARGUMENTS) {
        if (count == int(N))
            return CallNumbers<R>(procedure, numbers, std::make_index_sequence<N>());
        return CallNumbersOf<R, N + 1>(procedure, count, numbers);
    } else {
        return R{};
    }
}

template <typename R>
R Invoke(const ExternalFunction& f, const double* numbers, const char* const* texts)
{
    if (f.argumentCount <= DLL_MAX_MIXED_ARGUMENTS)
        return CallMixed<R>(f.procedure, 0, f.argumentCount, f.textArgument, numbers, texts);
    return CallNumbersOf<R>(f.procedure, f.argumentCount, numbers);
}

bool TakesNumber(uint32_t kind)
{
    return kind == KIND_NUMBER || kind == KIND_STRING || kind == KIND_OBJECT || kind == KIND_INT32 ||
           kind == KIND_INT64 || kind == KIND_BOOL;
}

} // namespace

int DLL_Define(const char* library, const char* name, int /*callType*/, int argumentCount, const int* argumentTypes,
               bool resultIsText)
{
    const char* functionName = name != nullptr ? name : "";
    if (argumentCount > DLL_MAX_ARGUMENTS) {
        dbg_csol->Output("ERROR :: DLL_Define :: function %s has too many parameters (limit 16) - has %d\n",
                         functionName, argumentCount);
        return -1;
    }
    if (argumentCount < 0)
        argumentCount = 0;
    bool anyText = false;
    for (int i = 0; i < argumentCount; ++i)
        anyText = anyText || argumentTypes[i] != 0;
    if (argumentCount > DLL_MAX_MIXED_ARGUMENTS && anyText) {
        dbg_csol->Output("ERROR :: DLL_Define :: function %s has more than 4 parameters and they are not all numbers\n",
                         functionName);
        return -1;
    }
    const std::string path = ResolveLibrary(library);
    // A library defined before is shared (the last definition's handle).
    Host::Library* handle = nullptr;
    for (const ExternalFunction& f : g_functions)
        if (f.libraryPath == path)
            handle = f.library;
    const bool shared = handle != nullptr;
    if (handle == nullptr) {
        std::string error;
        int code = 2; // as for a file that is not there
        if (!path.empty())
            handle = HostLibrary_Open(path, &error, &code);
        if (handle == nullptr) {
            rel_csol->Output("LoadLibraryA failed with error code %d\n", code);
            if (!error.empty())
                dbg_csol->Output("%s\n", error.c_str());
            else if (path.empty())
                dbg_csol->Output("%s is not a library beside the game\n", library != nullptr ? library : "");
            return -1;
        }
    }
    // Entry points are found by their plain names: an ELF library cannot
    // export the decorated "_name@bytes" of a standard-call function.
    ExternalFunction f{path, handle, functionName, nullptr, argumentCount, {}, resultIsText};
    int code = 0;
    f.procedure = HostLibrary_Symbol(handle, functionName, &code);
    if (f.procedure == nullptr) {
        if (!shared)
            HostLibrary_Close(handle); // no definition holds it
        return -1;
    }
    for (int i = 0; i < argumentCount; ++i)
        f.textArgument[i] = argumentTypes[i] != 0;
    const int id = int(g_functions.size());
    g_functions.push_back(f);
    if (std::strstr(functionName, "RegisterCallbacks") != nullptr)
        reinterpret_cast<void (*)(void*, void*, void*, void*)>(f.procedure)(
            g_DLLCallbacks.postMapEvent, g_DLLCallbacks.createMap, g_DLLCallbacks.addReal, g_DLLCallbacks.addString);
    return id;
}

void DLL_Call(int id, int argc, RValue* args, RValue* out)
{
    RValue_Release(out);
    RValue_SetReal(out, 0);
    if (id < 0 || id >= int(g_functions.size()))
        return;
    const ExternalFunction& f = g_functions[size_t(id)];
    if (argc != f.argumentCount || f.library == nullptr || g_Options.extensionCallsOff)
        return;
    // Numbers for the kinds a number is read from; texts only from strings:
    // a pointer a script holds is a handle, never an address to pass on.
    double numbers[DLL_MAX_ARGUMENTS] = {};
    const char* texts[DLL_MAX_ARGUMENTS] = {};
    for (int i = 0; i < argc; ++i) {
        const uint32_t kind = RValue_Kind(&args[i]);
        if (f.textArgument[i]) {
            if (kind == KIND_STRING)
                texts[i] = RValue_GetStringText(&args[i]);
        } else if (TakesNumber(kind)) {
            numbers[i] = OBGR(args, i);
        }
    }
    if (f.textResult) {
        const char* text = Invoke<const char*>(f, numbers, texts);
        RValue_SetString(out, text);
    } else {
        RValue_SetReal(out, Invoke<double>(f, numbers, texts));
    }
}

void DLL_Free(const char* library)
{
    const std::string path = ResolveLibrary(library);
    Host::Library* freed = nullptr;
    for (ExternalFunction& f : g_functions) {
        if (f.libraryPath != path || f.library == nullptr)
            continue;
        if (freed == nullptr) {
            freed = f.library;
            HostLibrary_Close(freed);
        }
        f.library = nullptr;
    }
}

void DLL_ForgetAll()
{
    for (ExternalFunction& f : g_functions) {
        if (f.library == nullptr)
            continue;
        Host::Library* library = f.library;
        HostLibrary_Close(library);
        for (ExternalFunction& other : g_functions)
            if (other.library == library)
                other.library = nullptr;
    }
    g_functions.clear();
}

int DLL_Count() { return int(g_functions.size()); }
