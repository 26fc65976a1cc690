#pragma once
// Calls into the built-in table for fuzz targets that drive built-ins by name:
// argument values, the call itself (arguments are freed, the result returned)
// and the quiet set-up shared by those targets.
#include <cstdlib>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Execute.h"
#include "Files/Code/Code_Function.h"
#include "Files/Runner/CommandLine.h"

namespace fuzzcall {

inline RValue Number(double d)
{
    RValue v;
    RValue_SetReal(&v, d);
    return v;
}

inline RValue Text(const std::string& text)
{
    RValue v;
    RValue_SetUndefined(&v);
    RValue_SetString(&v, text.c_str());
    return v;
}

// Calls the built-in by name and frees the arguments; the caller owns the
// result. A name that is not registered stops the target.
inline RValue Call(const std::string& name, std::vector<RValue> args)
{
    int id = -1;
    Function_Find(name.c_str(), &id);
    if (id < 0)
        std::abort();
    RValue result;
    RValue_SetUndefined(&result);
    CallBuiltin(nullptr, nullptr, &result, static_cast<int>(args.size()), id, args.data());
    for (RValue& a : args)
        RValue_Free(&a);
    return result;
}

inline void Discard(RValue v) { RValue_Free(&v); }

// Walks the first steps of a map's iteration, reading each key's value.
inline void WalkMap(double id, int steps)
{
    RValue key = Call("ds_map_find_first", {Number(id)});
    for (int i = 0; i < steps && RValue_Kind(&key) != KIND_UNDEFINED; ++i) {
        RValue copy;
        RValue_Copy(&copy, &key);
        Discard(Call("ds_map_find_value", {Number(id), copy}));
        RValue next = Call("ds_map_find_next", {Number(id), key});
        key = next;
    }
    RValue_Free(&key);
}

// Headless, with the consoles and the runtime-error reports silenced.
inline void Quieten()
{
    static DummyConsole quiet;
    dbg_csol = rel_csol = &quiet;
    g_Options.headless = true;
    g_RuntimeErrors.quietError = true;
    RuntimeError_SetHandler([](const char*) {});
}

} // namespace fuzzcall
