/*
 * Finds a built-in by name, runs it through its table index with one instance as both self and
 * other, and frees the arguments. The number form wraps doubles and takes the same route, while
 * the map lookup reads the ds_map directly.
 */
#include "support/BuiltinCall.h"

#include "Files/Code/Code_Execute.h"
#include "Files/Code/Code_Function.h"
#include "Files/Support/Support_DsTables.h"
#include "Files/Support/Support_Data_Structures.h"

RValue Builtin_Call(const char* name, std::vector<RValue> args, CInstance* self)
{
    RValue result;
    RValue_SetUndefined(&result);
    int id = -1;
    // An index outside the table skips the call, leaving the result undefined; the arguments are
    // still freed below.
    if (Function_Find(name, &id) && id >= 0 && id < Function_Count())
        CallBuiltin(self, self, &result, int(args.size()), id, args.data());
    for (RValue& arg : args)
        RValue_Free(&arg);
    return result;
}

RValue Builtin_CallNumbers(const char* name, const std::vector<double>& numbers)
{
    std::vector<RValue> args(numbers.size());
    for (size_t i = 0; i < numbers.size(); ++i)
        RValue_SetReal(&args[i], numbers[i]);
    return Builtin_Call(name, std::move(args), nullptr);
}

RValue Builtin_MapValue(int32_t map, const char* key)
{
    RValue k, out;
    RValue_SetUndefined(&out);
    RValue_SetUndefined(&k);
    RValue_SetString(&k, key);
    CDS_Map* m = DsMap_Get(map);
    if (DsMapPair* pair = m ? m->Find(&k) : nullptr)
        out = pair->value;
    RValue_Free(&k);
    return out;
}
