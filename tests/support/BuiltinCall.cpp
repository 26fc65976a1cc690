#include "support/BuiltinCall.h"

#include "Files/Code/Code_Function.h"

RValue Builtin_CallNumbers(const char* name, const std::vector<double>& numbers)
{
    std::vector<RValue> args(numbers.size());
    for (size_t i = 0; i < numbers.size(); ++i) RValue_SetReal(&args[i], numbers[i]);
    return Builtin_Call(name, std::move(args));
}

RValue Builtin_Call(const char* name, std::vector<RValue> args)
{
    RValue result;
    RValue_SetUndefined(&result);
    int id = -1;
    const char* found = nullptr;
    BuiltinHandler handler = nullptr;
    int count = 0;
    uint8_t flag = 0;
    if (Function_Find(name, &id)) Function_GetEntry(id, &found, &handler, &count, &flag);
    if (handler) handler(result, nullptr, nullptr, int(args.size()), args.data());
    for (RValue& arg : args) RValue_Release(&arg);
    return result;
}
