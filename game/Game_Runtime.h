#pragma once
// The helper layer of the compiled game's code: the call-stack frame and result
// of a script, argument access, arithmetic and comparisons through the
// runtime's value operators, variables of self, of another instance or of
// every instance of an object, built-in variables, with-loops through the
// engine's iterator, and built-in calls by the index bound at start-up.
#include <cstdint>
#include <initializer_list>

#include "Files/Code/Code_Execute.h"
#include "Files/Code/Code_Value.h"
#include "Files/Variable/Variable_Access.h"
#include "game/Game_Functions.h"

// Slots of the game's own variables (Game_Variables.inc).
enum GameVariable : int32_t {
#define VLS_VARIABLE(name) VAR_##name,
#define VLS_BUILTIN_VARIABLE(name)
#include "game/Game_Variables.inc"
#undef VLS_VARIABLE
#undef VLS_BUILTIN_VARIABLE
    GAME_VARIABLE_COUNT
};
// The built-in variables the compiled code uses (Game_Variables.inc).
enum GameBuiltinVariable : int32_t {
#define VLS_VARIABLE(name)
#define VLS_BUILTIN_VARIABLE(name) BVAR_##name,
#include "game/Game_Variables.inc"
#undef VLS_VARIABLE
#undef VLS_BUILTIN_VARIABLE
    GAME_BUILTIN_VARIABLE_COUNT
};
// The built-in functions the compiled code calls (Game_Builtins.inc).
enum GameBuiltinFunction : int32_t {
#define VLS_BUILTIN(name) BFN_##name,
#include "game/Game_Builtins.inc"
#undef VLS_BUILTIN
    GAME_BUILTIN_FUNCTION_COUNT
};

// The link record's variable and built-in tables (null-terminated).
CompiledVariable** GameCode_VariableRecords();
CompiledBuiltin** GameCode_BuiltinRecords();

// A script value held by compiled code, released when it goes out of scope.
class GValue {
public:
    GValue() { RValue_SetUndefined(&value); }
    GValue(double number) { RValue_SetReal(&value, number); }
    explicit GValue(const RValue& source);
    GValue(const GValue& source);
    GValue& operator=(const GValue& source);
    ~GValue() { RValue_Free(&value); }

    // The number the value holds (strings and others as the runtime converts them).
    double Real() const;
    // The value as an instance id or object index ("I32 argument is unset" for a never-set value).
    int32_t Int32() const;

    RValue value;
};

// Arithmetic through the runtime's operators: the left operand's kind decides,
// an undefined right operand counts as 0, and an undefined left operand stops
// the game with the operator error.
GValue operator+(const GValue& a, const GValue& b);
GValue operator-(const GValue& a, const GValue& b);
GValue operator*(const GValue& a, const GValue& b);
GValue operator/(const GValue& a, const GValue& b);
GValue operator-(const GValue& a);

// Comparisons through the runtime's value comparison with the math epsilon
// (1e-10; the game never changes it): a > b when a - b > epsilon, a < b when
// a - b < -epsilon, equal when |a - b| <= epsilon.
bool GameCode_Greater(const GValue& a, const GValue& b);
bool GameCode_Less(const GValue& a, const GValue& b);
bool GameCode_Equal(const GValue& a, const GValue& b);
// A condition holds when its value is above 0.5.
bool GameCode_True(const GValue& condition);

// A script's frame: links the call-stack frame "vls_Script_<name>" for the
// script's duration and sets its result to the number 0.
class GameScript {
public:
    GameScript(const char* frameName, RValue* result);
    // Sets the script's result.
    void Return(const GValue& value);

private:
    CallstackFrameGuard m_frame;
    RValue* m_result;
};

// Argument k (required arguments are read without testing the count).
GValue GameCode_Arg(RValue** args, int k);
// Argument k when the count exceeds k, else the default.
GValue GameCode_ArgOr(int argc, RValue** args, int k, const GValue& fallback);

// Variables of self.
GValue GameCode_Get(CInstance* self, GameVariable variable);
void GameCode_Set(CInstance* self, GameVariable variable, const GValue& value);
// Variables of the instance with that id (deactivated ones included; undefined
// when there is none) or, for an object index, of its first active instance
// on reading and of every active instance on writing.
GValue GameCode_GetOn(const GValue& target, GameVariable variable);
void GameCode_SetOn(const GValue& target, GameVariable variable, const GValue& value);
// Built-in variables (VARIABLE_NO_INDEX or an array index) of self or of a target.
GValue GameCode_GetBuiltin(CInstance* self, GameBuiltinVariable variable, int32_t arrayIndex);
GValue GameCode_GetBuiltinOn(const GValue& target, GameBuiltinVariable variable, int32_t arrayIndex);

// Calls a built-in by the index bound at start-up.
GValue GameCode_Call(CInstance* self, CInstance* other, GameBuiltinFunction function, std::initializer_list<GValue> arguments);
// Calls a compiled script directly with the same self and other.
GValue GameCode_CallScript(CompiledFunction script, CInstance* self, CInstance* other,
                           std::initializer_list<GValue> arguments);

// A with-block over a target: for (GameWith with(self, other, target); with.Next();) runs
// its body once per instance that the target addresses, with that instance as
// self and the running instance as other; self and other come back at the end.
class GameWith {
public:
    GameWith(CInstance*& self, CInstance*& other, int32_t target);
    ~GameWith();
    GameWith(const GameWith&) = delete;
    GameWith& operator=(const GameWith&) = delete;
    bool Next();

private:
    CInstance*& m_self;
    CInstance*& m_other;
    WithIterator m_iterator;
    int32_t m_count;
    bool m_started = false;
};
