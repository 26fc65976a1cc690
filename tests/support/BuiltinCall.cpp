#include "support/BuiltinCall.h"

#include "Files/Code/Code_Function.h"

RValue Builtin_CallNumbers(const char* name, const std::vector<double>& numbers)
{
    RValue result;
    RValue_SetUndefined(&result);
    int id = -1;
    if (!Function_Find(name, &id)) return result;
    const char* found = nullptr;
    BuiltinHandler handler = nullptr;
    int count = 0;
    uint8_t flag = 0;
    Function_GetEntry(id, &found, &handler, &count, &flag);
    if (!handler) return result;
    std::vector<RValue> args(numbers.size());
    for (size_t i = 0; i < numbers.size(); ++i) RValue_SetReal(&args[i], numbers[i]);
    handler(result, nullptr, nullptr, int(args.size()), args.data());
    return result;
}
