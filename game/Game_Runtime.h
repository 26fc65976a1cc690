#pragma once
// The helper layer of the compiled game's code: the call-stack frame and result
// of a script or event, argument access, arithmetic, compound assignment and
// comparisons through the runtime's value operators, variables of self (whole
// or one array element), of another instance or of every instance of an
// object, globals, built-in variables (read and written through the engine's
// getters and setters), with-loops through the engine's iterator, built-in
// calls by the index bound at start-up, and script calls, direct or by script
// index. Calls take their arguments in fixed arrays on the stack: no heap
// allocation per call.
//
// Names: VAR_<name> is an own variable, BVAR_<name> a built-in variable and
// BFN_<name> a built-in function; the build lists every such name the game's
// code uses (tools/vlgame) and the runner binds them by name at start-up.
// OBJ_, SPR_, SND_, SCR_ and FNT_ followed by an asset's name are its index,
// generated from the game's description (game/Game_Indices.h).
#include <cstdint>
#include <utility>

#include "Files/Code/Code_Execute.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Variable/Variable_Access.h"
#include "game/Game_Functions.h"
#include "game/Game_Indices.h"

// Slots of the game's own variables.
enum GameVariable : int32_t {
#define VLS_VARIABLE(name) VAR_##name,
#define VLS_BUILTIN_VARIABLE(name)
#include "game/Game_Variables.inc"
#undef VLS_VARIABLE
#undef VLS_BUILTIN_VARIABLE
    GAME_VARIABLE_COUNT
};
// The built-in variables the compiled code uses.
enum GameBuiltinVariable : int32_t {
#define VLS_VARIABLE(name)
#define VLS_BUILTIN_VARIABLE(name) BVAR_##name,
#include "game/Game_Variables.inc"
#undef VLS_VARIABLE
#undef VLS_BUILTIN_VARIABLE
    GAME_BUILTIN_VARIABLE_COUNT
};
// The built-in functions the compiled code calls.
enum GameBuiltinFunction : int32_t {
#define VLS_BUILTIN(name) BFN_##name,
#include "game/Game_Builtins.inc"
#undef VLS_BUILTIN
    GAME_BUILTIN_FUNCTION_COUNT
};

// The special targets and "no instance".
constexpr int32_t GAME_SELF = -1;
constexpr int32_t GAME_OTHER = -2;
constexpr int32_t GAME_ALL = -3;
constexpr int32_t GAME_NOONE = -4;
// A call passes at most this many arguments.
constexpr int GAME_MAX_ARGUMENTS = 16;

// The link record's variable and built-in tables (null-terminated). The
// variable records hold the own variables in slot order, then the built-in
// variables; the runner writes the bound ids and indices into them.
CompiledVariable** GameCode_VariableRecords();
CompiledBuiltin** GameCode_BuiltinRecords();
extern CompiledVariable g_GameVariableRecords[];
extern CompiledBuiltin g_GameBuiltinRecords[];

// The flat index of element [row, column] of a two-dimensional array.
constexpr int32_t GameIndex(int32_t row, int32_t column) { return row * ARRAY_ROW_STRIDE + column; }

// A script value held by compiled code, released when it goes out of scope.
class GValue {
public:
    GValue() { RValue_SetUndefined(&value); }
    GValue(double number) { RValue_SetReal(&value, number); }
    GValue(int number) { RValue_SetReal(&value, double(number)); }
    // A literal text: a new string value holding a copy.
    GValue(const char* text) { RValue_CreateString(&value, text); }
    explicit GValue(const RValue& source) { RValue_Copy(&value, &source); }
    GValue(const GValue& source) { RValue_Copy(&value, &source.value); }
    GValue(GValue&& source) noexcept { Take(source); }
    GValue& operator=(const GValue& source)
    {
        RValue_Assign(&value, &source.value);
        return *this;
    }
    GValue& operator=(GValue&& source) noexcept
    {
        if (this != &source) {
            RValue_Free(&value);
            Take(source);
        }
        return *this;
    }
    ~GValue() { RValue_Free(&value); }

    // A 64-bit integer value (kind int64).
    static GValue Int64(int64_t number);

    uint32_t Kind() const { return RValue_Kind(&value); }
    bool IsNumber() const { return Kind() == KIND_NUMBER; }
    bool IsString() const { return Kind() == KIND_STRING; }
    // The number the value holds (other kinds as the runtime converts them:
    // "REAL argument is unset" for a never-set value).
    double Real() const
    {
        const uint32_t k = Kind();
        return k == KIND_NUMBER || k == KIND_BOOL ? value.val : RealSlow();
    }
    // The value as a 32-bit integer, truncated toward zero: an instance id,
    // object index or array index ("I32 argument is unset" for a never-set value).
    int32_t Int32() const
    {
        const uint32_t k = Kind();
        return k == KIND_NUMBER || k == KIND_BOOL ? Real_ToInt32Trunc(value.val) : Int32Slow();
    }
    // The value as a 64-bit integer, truncated toward zero.
    int64_t Int64Value() const;
    // The text of a string value; null for other kinds.
    const char* Text() const { return RValue_GetStringText(&value); }

    // Compound assignment through the runtime's operators: the left operand's
    // kind decides; a left operand of a kind the operator does not take stops
    // the game with "invalid type for += lhs=... rhs=..." (and -=, *=, /=).
    GValue& operator+=(const GValue& right);
    GValue& operator-=(const GValue& right);
    GValue& operator*=(const GValue& right);
    GValue& operator/=(const GValue& right);
    // Increment and decrement by 1 in place; the operator errors name "++" and "--".
    GValue& operator++();
    GValue& operator--();

    RValue value;

private:
    double RealSlow() const;
    int32_t Int32Slow() const;
    void Take(GValue& source)
    {
        value = source.value;
        if (RValue_Kind(&value) == KIND_ARRAY && value.pRefArray && value.pRefArray->owner == &source.value)
            value.pRefArray->owner = &value;
        RValue_SetUndefined(&source.value);
    }
};
static_assert(sizeof(GValue) == sizeof(RValue), "a held value is one script value");

// Arithmetic through the runtime's operators: the left operand's kind decides,
// an undefined right operand counts as 0, and an undefined left operand stops
// the game with the operator error. Two numbers are the plain double
// operation, which is what the operators do with them.
GValue GameCode_AddSlow(const GValue& a, const GValue& b);
GValue GameCode_SubSlow(const GValue& a, const GValue& b);
GValue GameCode_MulSlow(const GValue& a, const GValue& b);
GValue GameCode_DivSlow(const GValue& a, const GValue& b);
inline bool GameCode_BothNumbers(const GValue& a, const GValue& b) { return (a.value.kind | b.value.kind) == KIND_NUMBER; }
inline GValue operator+(const GValue& a, const GValue& b)
{
    return GameCode_BothNumbers(a, b) ? GValue(a.value.val + b.value.val) : GameCode_AddSlow(a, b);
}
inline GValue operator-(const GValue& a, const GValue& b)
{
    return GameCode_BothNumbers(a, b) ? GValue(a.value.val - b.value.val) : GameCode_SubSlow(a, b);
}
inline GValue operator*(const GValue& a, const GValue& b)
{
    return GameCode_BothNumbers(a, b) ? GValue(a.value.val * b.value.val) : GameCode_MulSlow(a, b);
}
inline GValue operator/(const GValue& a, const GValue& b)
{
    return GameCode_BothNumbers(a, b) ? GValue(a.value.val / b.value.val) : GameCode_DivSlow(a, b);
}
// Negation: the value times -1.
GValue operator-(const GValue& a);

// Comparisons through the runtime's value comparison with the math epsilon
// (1e-10; the game never changes it): a > b when a - b > epsilon, a < b when
// a - b < -epsilon, equal when |a - b| <= epsilon.
bool GameCode_Greater(const GValue& a, const GValue& b);
bool GameCode_Less(const GValue& a, const GValue& b);
bool GameCode_Equal(const GValue& a, const GValue& b);
// A condition holds when its value is above 0.5.
bool GameCode_True(const GValue& condition);

// The frame of a script or object event: links the call-stack frame of that
// name ("vls_Script_<name>", "vls_Object_<object>_<event>_<n>") for its
// duration and sets its result to the number 0.
class GameScript {
public:
    GameScript(const char* frameName, RValue* result);
    // Sets the script's result.
    void Return(const GValue& value) { RValue_Assign(m_result, &value.value); }

private:
    CallstackFrameGuard m_frame;
    RValue* m_result;
};

// Argument k (required arguments are read without testing the count).
inline GValue GameCode_Arg(RValue** args, int k) { return GValue(*args[k]); }
// Argument k when the count exceeds k, else the default.
inline GValue GameCode_ArgOr(int argc, RValue** args, int k, const GValue& fallback)
{
    return argc > k ? GValue(*args[k]) : fallback;
}

// Element k of an array value (a flat index; GameIndex for two dimensions),
// with the runtime's array errors for a value that is no array and for an
// index outside it.
GValue GameCode_Element(const GValue& array, int32_t index);

// --- Own variables of self --------------------------------------------------------------------

// The value cell of an own variable of an instance, or null when it has none.
inline RValue* GameCode_OwnSlot(CInstance* self, GameVariable variable)
{
    const int32_t slot = g_GameVariableRecords[variable].id - VARIABLE_ID_USER;
    if (self == nullptr || self->slotCount == 0 || slot < 0)
        return nullptr;
    if (self->slots != nullptr)
        return slot < self->slotCapacity ? &self->slots[slot] : nullptr;
    return self->SlotRef(slot);
}
// Plain kinds are copied bit for bit; the others through the value runtime.
inline bool GameCode_IsPlainKind(uint32_t kind)
{
    const uint32_t k = kind & KIND_MASK;
    return k == KIND_NUMBER || k == KIND_BOOL || k == KIND_INT32 || k == KIND_INT64;
}
inline GValue GameCode_Get(CInstance* self, GameVariable variable)
{
    GValue result;
    if (RValue* slot = GameCode_OwnSlot(self, variable)) {
        if (GameCode_IsPlainKind(slot->kind))
            result.value = *slot;
        else
            RValue_GetIndexed(&result.value, slot, VARIABLE_NO_INDEX);
    }
    return result;
}
inline void GameCode_Set(CInstance* self, GameVariable variable, const GValue& value)
{
    RValue* slot = GameCode_OwnSlot(self, variable);
    if (slot == nullptr)
        return;
    if (GameCode_IsPlainKind(value.value.kind) && !RValue_IsReleasable(slot))
        *slot = value.value;
    else
        RValue_SetIndexed(slot, &value.value, VARIABLE_NO_INDEX);
}
// One element of an own array variable of self (a flat index; GameIndex for
// two dimensions). Reading outside the array, or reading a variable that is no
// array, stops the game with the runtime's array error; writing lengthens the
// array (new elements 0).
GValue GameCode_Get(CInstance* self, GameVariable variable, int32_t index);
void GameCode_Set(CInstance* self, GameVariable variable, int32_t index, const GValue& value);

// --- Own variables of a target -----------------------------------------------------------------

// Variables of the instance with that id (deactivated ones included; undefined
// when there is none) or, for an object index, of its first active instance
// on reading and of every active instance on writing. An element read outside
// the array gives 0.
GValue GameCode_GetOn(const GValue& target, GameVariable variable);
GValue GameCode_GetOn(const GValue& target, GameVariable variable, int32_t index);
void GameCode_SetOn(const GValue& target, GameVariable variable, const GValue& value);
void GameCode_SetOn(const GValue& target, GameVariable variable, int32_t index, const GValue& value);

// --- Globals -------------------------------------------------------------------------------------

// A global variable (the game's variables share one slot numbering with the global object's).
GValue GameCode_GetGlobal(GameVariable variable);
void GameCode_SetGlobal(GameVariable variable, const GValue& value);

// --- Built-in variables --------------------------------------------------------------------------

// Built-in variables through the engine's getters and setters, whole or one
// element (alarm[n], view_wview[0]); a setter does what assigning the variable
// does (depth re-sorts, alarm[n] schedules, sprite_index changes the sprite).
GValue GameCode_GetBuiltin(CInstance* self, GameBuiltinVariable variable, int32_t index = VARIABLE_NO_INDEX);
void GameCode_SetBuiltin(CInstance* self, GameBuiltinVariable variable, const GValue& value);
void GameCode_SetBuiltin(CInstance* self, GameBuiltinVariable variable, int32_t index, const GValue& value);
// Of a target: its first instance on reading (undefined when there is none);
// every instance on writing ("Unable to find any instance for object index"
// when an object has none).
GValue GameCode_GetBuiltinOn(const GValue& target, GameBuiltinVariable variable, int32_t index = VARIABLE_NO_INDEX);
void GameCode_SetBuiltinOn(const GValue& target, GameBuiltinVariable variable, const GValue& value);
void GameCode_SetBuiltinOn(const GValue& target, GameBuiltinVariable variable, int32_t index, const GValue& value);

// --- Calls ---------------------------------------------------------------------------------------

// The arguments of one call in a fixed array on the stack: a held value is
// lent bit for bit (the callee reads it, it does not keep or change it);
// numbers and texts are made in place, and what was made is released after the call.
template <int N>
class GameArguments {
public:
    template <class... A>
    explicit GameArguments(A&&... arguments)
    {
        static_assert(sizeof...(A) == N, "one argument per place");
        static_assert(N <= GAME_MAX_ARGUMENTS, "a call passes at most 16 arguments");
        int k = 0;
        (Put(k++, std::forward<A>(arguments)), ...);
    }
    ~GameArguments()
    {
        for (int k = 0; k < N; ++k)
            if (m_owned[k])
                RValue_Free(&values[k]);
    }
    GameArguments(const GameArguments&) = delete;
    GameArguments& operator=(const GameArguments&) = delete;

    RValue values[N > 0 ? N : 1];
    // Pointers to the values, for script calls.
    RValue** Pointers()
    {
        for (int k = 0; k < N; ++k)
            m_pointers[k] = &values[k];
        return m_pointers;
    }

private:
    void Put(int k, const GValue& argument)
    {
        values[k] = argument.value;
        m_owned[k] = false;
    }
    void Put(int k, GValue&& argument)
    {
        values[k] = argument.value;
        RValue_SetUndefined(&argument.value);
        m_owned[k] = true;
    }
    void Put(int k, double number)
    {
        RValue_SetReal(&values[k], number);
        m_owned[k] = false;
    }
    void Put(int k, int number) { Put(k, double(number)); }
    void Put(int k, const char* text)
    {
        RValue_CreateString(&values[k], text);
        m_owned[k] = true;
    }

    bool m_owned[N > 0 ? N : 1] = {};
    RValue* m_pointers[N > 0 ? N : 1];
};

// Calls a built-in by the index bound at start-up:
// GameCode_Call(self, other, BFN_draw_text, x, y, "text"). Arguments are held
// values, numbers or texts.
template <class... A>
GValue GameCode_Call(CInstance* self, CInstance* other, GameBuiltinFunction function, A&&... arguments)
{
    GameArguments<int(sizeof...(A))> list(std::forward<A>(arguments)...);
    GValue result;
    CallBuiltin(self, other, &result.value, int(sizeof...(A)), g_GameBuiltinRecords[function].index, list.values);
    return result;
}
// Calls a compiled script directly with the given self and other (the engine's
// own scripts call each other this way).
template <class... A>
GValue GameCode_CallScript(CompiledFunction script, CInstance* self, CInstance* other, A&&... arguments)
{
    GameArguments<int(sizeof...(A))> list(std::forward<A>(arguments)...);
    GValue result;
    script(self, other, &result.value, int(sizeof...(A)), list.Pointers());
    return result;
}
// Calls the script whose index a value holds (craft scripts, missions) through
// the engine's call by index: the number 0 for an index that names no script;
// when the native stack is nearly used up the script does not run and the
// game stops with "Stack overflow detected - <name>".
template <class... A>
GValue GameCode_CallScriptIndex(CInstance* self, CInstance* other, const GValue& scriptIndex, A&&... arguments)
{
    GameArguments<int(sizeof...(A))> list(std::forward<A>(arguments)...);
    GValue result;
    CallScript(self, other, &result.value, int(sizeof...(A)), scriptIndex.Int32(), list.Pointers());
    return result;
}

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
