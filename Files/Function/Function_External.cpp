/*
 * Lets scripts define, call and free functions of external libraries. The define handlers check
 * the arguments and reduce the types to text or number, then meet in Define, which returns an id;
 * the call handlers pass that id and the remaining arguments to DLL_Call. The fixed-count forms
 * are templates whose N must agree with the argument count they are registered with.
 */
#include "Files/Function/Function_External.h"

#include <cstdio>
#include <string>

#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Extension/Extension_DLL.h"
#include "Files/Function/Function_ArgText.h"

namespace {

#define HANDLER(name) void name(RValue& result, CInstance*, CInstance*, [[maybe_unused]] int argc, RValue* args)

constexpr int kTypeText = 1; // ty_string

// Defines the function; the id, or -1 after "Error defining an external function.".
void Define(RValue& result, RValue* args, int argumentCount, const int* types, int resultType)
{
    // The first two arguments are the library and the function name in every define form.
    ArgText dll(args, 0);
    ArgText name(args, 1);
    const int id = DLL_Define(dll.c_str(), name.c_str(), 0, argumentCount, types, resultType == kTypeText);
    // The report does not end the handler; the id of -1 is still returned below.
    if (id == -1)
        RuntimeError_Report("Error defining an external function.", false);
    Builtin_SetReal(result, id);
}

HANDLER(F_ExternalDefine)
{
    // Set first, so each refused definition returns -1 and only Define replaces it.
    Builtin_SetReal(result, -1);
    // Five arguments are fixed: library, name, one at index 2 that is not read here, result type
    // and count.
    if (argc <= 4) {
        RuntimeError_Report("Wrong number of arguments to external_define()", false);
        return;
    }
    const int resultType = OBGI32(args, 3);
    const int count = OBGI32(args, 4);
    // The sum is taken in 64 bits, as a count near the 32-bit limit would overflow. A count of 2
    // needs 7 arguments.
    if (int64_t(argc) != int64_t(count) + 5) {
        RuntimeError_Report("Wrong number of arguments to external_define()", false);
    } else if (count > DLL_MAX_ARGUMENTS) {
        RuntimeError_Report("DLL functions can have at most 16 arguments", false);
    } else {
        int types[DLL_MAX_ARGUMENTS] = {};
        bool anyText = false;
        for (int i = 0; i < count; ++i) {
            // Only kTypeText is stored as text, but any non-zero type sets anyText and so bars the
            // longer argument lists.
            const int type = OBGI32(args, 5 + i);
            types[i] = type == kTypeText ? 1 : 0;
            anyText = anyText || type != 0;
        }
        if (count > DLL_MAX_MIXED_ARGUMENTS && anyText)
            RuntimeError_Report("DLL functions with more than 4 arguments cannot have string arguments", false);
        else
            Define(result, args, count < 0 ? 0 : count, types, resultType);
    }
}

// external_define0 to external_define4: the argument types, then the result type.
template <int N>
HANDLER(F_ExternalDefineMixed)
{
    // The types start at index 2 and the result type follows them: for N = 2 they are at 2 and 3,
    // and the result type is at 4.
    int types[DLL_MAX_ARGUMENTS] = {};
    for (int i = 0; i < N; ++i)
        types[i] = OBGI32(args, 2 + i) == kTypeText ? 1 : 0;
    Define(result, args, N, types, OBGI32(args, 2 + N));
}

// external_define5 to external_define8: numbers only, the result type third.
template <int N>
HANDLER(F_ExternalDefineNumbers)
{
    // All zero, which marks each argument as a number.
    const int types[DLL_MAX_ARGUMENTS] = {};
    Define(result, args, N, types, OBGI32(args, 2));
}

HANDLER(F_ExternalCall)
{
    // No id: nothing is called, the neutral result 0 stays.
    if (argc < 1)
        return;
    const int id = OBGI32(args, 0);
    // A failed definition returns -1, so calling with its id gives -1 again without reaching the
    // library.
    if (id < 0) {
        Builtin_SetReal(result, -1);
        return;
    }
    // The id is args[0]; the function's own arguments are the argc - 1 values after it.
    DLL_Call(id, argc - 1, args + 1, &result);
}

template <int N>
HANDLER(F_ExternalCallN)
{
    DLL_Call(OBGI32(args, 0), N, args + 1, &result);
}

HANDLER(F_ExternalFree)
{
    // Takes the library's name, not an id; a number or a null text does nothing.
    if (RValue_Kind(&args[0]) == KIND_STRING && RValue_GetStringText(&args[0]) != nullptr)
        DLL_Free(RValue_GetStringText(&args[0]));
}

} // namespace

void InitExternalFunctions()
{
    // Registered with -1 because the count varies; the handler checks argc itself.
    Function_Add("external_define", F_ExternalDefine, -1, 1);
    Function_Add("external_define0", F_ExternalDefineMixed<0>, 3, 1);
    Function_Add("external_define1", F_ExternalDefineMixed<1>, 4, 1);
    Function_Add("external_define2", F_ExternalDefineMixed<2>, 5, 1);
    Function_Add("external_define3", F_ExternalDefineMixed<3>, 6, 1);
    Function_Add("external_define4", F_ExternalDefineMixed<4>, 7, 1);
    // Three arguments whatever the N, since the argument types are implied.
    Function_Add("external_define5", F_ExternalDefineNumbers<5>, 3, 1);
    Function_Add("external_define6", F_ExternalDefineNumbers<6>, 3, 1);
    Function_Add("external_define7", F_ExternalDefineNumbers<7>, 3, 1);
    Function_Add("external_define8", F_ExternalDefineNumbers<8>, 3, 1);
    Function_Add("external_call", F_ExternalCall, -1, 1);
    Function_Add("external_call0", F_ExternalCallN<0>, 1, 1);
    Function_Add("external_call1", F_ExternalCallN<1>, 2, 1);
    Function_Add("external_call2", F_ExternalCallN<2>, 3, 1);
    Function_Add("external_call3", F_ExternalCallN<3>, 4, 1);
    Function_Add("external_call4", F_ExternalCallN<4>, 5, 1);
    Function_Add("external_call5", F_ExternalCallN<5>, 6, 1);
    Function_Add("external_call6", F_ExternalCallN<6>, 7, 1);
    Function_Add("external_call7", F_ExternalCallN<7>, 8, 1);
    Function_Add("external_call8", F_ExternalCallN<8>, 9, 1);
    Function_Add("external_free", F_ExternalFree, 1, 1);
}
