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
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "Files/Code/Code_Execute.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Function/Function_Instance.h"
#include "Files/Function/Function_Math.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Support/Support_Data_Structures.h"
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
GValue GameCode_NegSlow(const GValue& a);
inline GValue operator-(const GValue& a)
{
    return a.value.kind == KIND_NUMBER ? GValue(a.value.val * -1.0) : GameCode_NegSlow(a);
}

// Comparisons through the runtime's value comparison with the math epsilon
// (1e-10; the game never changes it): a > b when a - b > epsilon, a < b when
// a - b < -epsilon, equal when |a - b| <= epsilon.
inline bool GameCode_Greater(const GValue& a, const GValue& b)
{
    return RValue_Compare(&a.value, &b.value, MathEpsilon) > 0;
}
inline bool GameCode_Less(const GValue& a, const GValue& b) { return RValue_Compare(&a.value, &b.value, MathEpsilon) < 0; }
inline bool GameCode_Equal(const GValue& a, const GValue& b)
{
    return RValue_Compare(&a.value, &b.value, MathEpsilon) == 0;
}
// A condition holds when its value is above 0.5.
inline bool GameCode_True(const GValue& condition) { return condition.Real() > 0.5; }

// The frame of a script or object event: links the call-stack frame of that
// name ("vls_Script_<name>", "vls_Object_<object>_<event>_<n>") for its
// duration and sets its result to the number 0.
class GameScript {
public:
    GameScript(const char* frameName, RValue* result);
    // Sets the script's result.
    void Return(const GValue& value) { RValue_Assign(m_result, &value.value); }
    // The source line that the call stack shows for the frame from now on.
    void Line(int32_t line) { m_frame.frame.line = line; }

private:
    CallstackFrameGuard m_frame;
    RValue* m_result;
};

// The values' numbers, when every one of them is a number.
template <size_t N>
inline bool GameCode_Numbers(const GValue (&values)[N], double (&numbers)[N])
{
    for (size_t k = 0; k < N; ++k) {
        if (values[k].value.kind != KIND_NUMBER)
            return false;
        numbers[k] = values[k].value.val;
    }
    return true;
}

// GameCode_Greater on two numbers, for code on plain doubles.
inline bool GameCode_Greater(double a, double b) { return RValue_RealOrder(a - b, MathEpsilon) > 0; }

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

// The value cell of an own variable of an instance, or null when it has none:
// the game's variables are the instance's fixed variables, numbered in their
// enumeration's order, so that a cell found once is an index away.
inline RValue* GameCode_OwnSlot(CInstance* self, GameVariable variable)
{
    if (self == nullptr)
        return nullptr;
    return self->FixedCell(uint32_t(variable), g_GameVariableRecords[variable].id - VARIABLE_ID_USER);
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
// The value cells of own variables of self when every one holds a number (the
// kind word a plain number's), else false: code on plain doubles reads their
// numbers and writes numbers into them with RValue_SetReal, which is what
// GameCode_Get and GameCode_Set do with such cells. A cell stays where it is
// while its instance lives.
template <size_t N>
inline bool GameCode_NumberCells(CInstance* self, const GameVariable (&variables)[N], RValue* (&cells)[N])
{
    for (size_t k = 0; k < N; ++k) {
        RValue* cell = GameCode_OwnSlot(self, variables[k]);
        if (cell == nullptr || cell->kind != KIND_NUMBER)
            return false;
        cells[k] = cell;
    }
    return true;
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
//
// The game's code reads other instances' numbers by id all the time (the
// bodies, the beams, the camera): an instance named by id is found through the
// remembered lookups of the id table, and a plain value of its variable, or
// its x or y, is copied straight from it, which is what the lookup by target
// gives for it; a plain variable of an object's first instance (the world's,
// read by its object index about a thousand times a frame) is copied from the
// instance that the lookup by target finds; everything else goes the lookup
// by target's way.
// The instance a target names when it is an instance id that the lookup by
// target would find (ids from 100000; one being destroyed is not found), else null.
inline CInstance* GameCode_InstanceOfId(const GValue& target)
{
    if (RValue_Kind(&target.value) != KIND_NUMBER || !(target.value.val >= 100000))
        return nullptr;
    CInstance* instance = Instance_FindById(Real_ToInt32Trunc(target.value.val));
    return instance != nullptr && !instance->markedForDeletion ? instance : nullptr;
}
GValue GameCode_GetOnSlow(const GValue& target, GameVariable variable);
inline GValue GameCode_GetOn(const GValue& target, GameVariable variable)
{
    CInstance* instance = GameCode_InstanceOfId(target);
    if (instance == nullptr && RValue_Kind(&target.value) == KIND_NUMBER && target.value.val < 100000) {
        if (const int32_t object = Real_ToInt32Trunc(target.value.val); object >= 0)
            instance = Variable_FirstOnTarget(object, false);
    }
    if (instance != nullptr) {
        if (const RValue* slot = GameCode_OwnSlot(instance, variable); slot != nullptr && GameCode_IsPlainKind(slot->kind)) {
            GValue result;
            result.value = *slot;
            return result;
        }
    }
    return GameCode_GetOnSlow(target, variable);
}
GValue GameCode_GetOn(const GValue& target, GameVariable variable, int32_t index);
void GameCode_SetOn(const GValue& target, GameVariable variable, const GValue& value);
void GameCode_SetOn(const GValue& target, GameVariable variable, int32_t index, const GValue& value);
// GameCode_SetOn(target, variable, index, value) for each pair, in one pass
// over the target's instances.
struct GameElementWrite {
    GameVariable variable;
    const GValue& value;
};
void GameCode_SetOn(const GValue& target, int32_t index, std::initializer_list<GameElementWrite> writes);

// A target resolved once, for a stretch of code that reads its variables many
// times and in which none of its instances is made, destroyed, deactivated or
// changed to another object (a projection, a pass over bodies): each read gives
// what GameCode_GetOn and GameCode_GetBuiltinOn give for the target, read at
// that moment. A number names its instance once (by id, or an object's first
// instance); any other kind, and a number that names none, is looked up at
// every read, as the plain forms do.
class GameTarget {
public:
    explicit GameTarget(const GValue& target);
    // Inline for a plain value of the found instance (the projection reads twelve a call).
    GValue Get(GameVariable variable) const
    {
        if (m_first != nullptr) {
            const RValue* slot = GameCode_OwnSlot(m_first, variable);
            if (slot != nullptr && GameCode_IsPlainKind(slot->kind)) {
                GValue result;
                result.value = *slot;
                return result;
            }
        }
        return GetSlow(variable);
    }
    GValue Get(GameVariable variable, int32_t index) const;
    GValue Builtin(GameBuiltinVariable variable) const;
    // Writes what GameCode_SetOn writes for the target.
    void Set(GameVariable variable, const GValue& value) const
    {
        if (m_byId && m_first != nullptr)
            GameCode_Set(m_first, variable, value);
        else
            GameCode_SetOn(m_target, variable, value);
    }
    // instance_exists of the target: a finite id from the instance found, anything else through the test.
    bool Exists(CInstance* self, CInstance* other) const;
    const GValue& Value() const { return m_target; }

private:
    GValue GetSlow(GameVariable variable) const;

    GValue m_target;
    bool m_byId = false;          // an instance id: built-in reads go to m_first too
    CInstance* m_first = nullptr; // what reads go to; null: looked up at every read
};

// --- Globals -------------------------------------------------------------------------------------

// A global variable (the game's variables share one slot numbering with the global object's).
GValue GameCode_GetGlobal(GameVariable variable);
void GameCode_SetGlobal(GameVariable variable, const GValue& value);

// --- Built-in variables --------------------------------------------------------------------------

// Built-in variables through the engine's getters and setters, whole or one
// element (alarm[n], view_wview[0]); a setter does what assigning the variable
// does (depth re-sorts, alarm[n] schedules, sprite_index changes the sprite).
// x and y of an instance as the engine's getters give them, read in place (an
// object of the object mode reads its stand-in's: those go to the getters).
inline bool GameCode_PlacedCoordinate(const CInstance* instance, GameBuiltinVariable variable, GValue* out)
{
    if (instance == nullptr || instance->kind != ObjectKind_Instance || (variable != BVAR_x && variable != BVAR_y))
        return false;
    *out = GValue(double(variable == BVAR_x ? instance->x : instance->y));
    return true;
}
GValue GameCode_GetBuiltinSlow(CInstance* self, GameBuiltinVariable variable, int32_t index);
inline GValue GameCode_GetBuiltin(CInstance* self, GameBuiltinVariable variable, int32_t index = VARIABLE_NO_INDEX)
{
    GValue result;
    if (GameCode_PlacedCoordinate(self, variable, &result)) return result;
    return GameCode_GetBuiltinSlow(self, variable, index);
}
void GameCode_SetBuiltin(CInstance* self, GameBuiltinVariable variable, const GValue& value);
void GameCode_SetBuiltin(CInstance* self, GameBuiltinVariable variable, int32_t index, const GValue& value);
// Of a target: its first instance on reading (undefined when there is none);
// every instance on writing ("Unable to find any instance for object index"
// when an object has none).
GValue GameCode_GetBuiltinOnSlow(const GValue& target, GameBuiltinVariable variable, int32_t index);
inline GValue GameCode_GetBuiltinOn(const GValue& target, GameBuiltinVariable variable,
                                    int32_t index = VARIABLE_NO_INDEX)
{
    GValue result;
    if ((variable == BVAR_x || variable == BVAR_y) && index == VARIABLE_NO_INDEX &&
        GameCode_PlacedCoordinate(GameCode_InstanceOfId(target), variable, &result))
        return result;
    return GameCode_GetBuiltinOnSlow(target, variable, index);
}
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

// --- Values every file tests ---------------------------------------------------------------------

// A value is noone when the engine's comparison finds it equal to -4 within
// the epsilon: numbers, bools and 32- and 64-bit integers are compared; texts,
// arrays, undefined and the other kinds never are.
inline bool GameCode_IsNoone(const GValue& v)
{
    if (v.value.kind == KIND_NUMBER) return MathEpsilon >= std::fabs(v.value.val - double(GAME_NOONE));
    return GameCode_IsPlainKind(v.value.kind) && GameCode_Equal(v, GValue(GAME_NOONE));
}
// A flag that counts as a whole number: the value converted to a number and
// truncated toward zero is at least 1 (0.5 and 0.99 are off).
inline bool GameCode_FlagOn(const GValue& flag) { return std::trunc(flag.Real()) >= 1; }

// --- Short forms ----------------------------------------------------------------------------------

VLS_FUNCTION(vls_Script_instance_exists_real);
VLS_FUNCTION(vls_Script_color_hex);
VLS_FUNCTION(vls_Script_point_dist);
VLS_FUNCTION(vls_Script_position_to_depth);
VLS_FUNCTION(vls_Script_lerp_angle);

// draw_set_colour: a number or an integer straight to the draw state, as the
// built-in converts it; any other value through the built-in.
void GameCode_SetDrawColour(CInstance* self, CInstance* other, const GValue& colour);
// sprite_get_width and sprite_get_height: a number straight from the sprite
// (-1 for no sprite), any other value through the built-in.
GValue GameCode_SpriteWidth(CInstance* self, CInstance* other, const GValue& sprite);
GValue GameCode_SpriteHeight(CInstance* self, CInstance* other, const GValue& sprite);
// point_dist_3d of numbers: point_distance_3d's single-precision distance (a
// number that is not finite counts as 0, as the built-in converts it), 0 when
// not above the epsilon.
double GameCode_Distance3D(double x1, double y1, double z1, double x2, double y2, double z2);
// ds_list_find_value and ds_list_size: a number that names a list is read
// straight from the list (as the built-ins read it), any other value through
// the built-in, which reports a list that does not exist.
GValue GameCode_ListValue(CInstance* self, CInstance* other, const GValue& list, int32_t index);
GValue GameCode_ListSize(CInstance* self, CInstance* other, const GValue& list);
// ds_map_find_value: a number that names a map is looked up straight in the
// map under the maps' lock (as the built-in looks it up), any other value
// through the built-in, which reports a map that does not exist. MapFind is
// the lookup alone: false, with nothing looked up, for a value that names no map.
bool GameCode_MapFind(const GValue& map, const GValue& key, GValue* found);
GValue GameCode_MapValue(CInstance* self, CInstance* other, const GValue& map, const GValue& key);
// instance_exists_real of a number answered in place (game/Game_WorldCulling.cpp):
// the live instance's test, else the world's cull map looked up straight when
// the world is there and its `cull_dict` names a map; false, with nothing
// reported, when it cannot answer so (the script then answers).
bool GameCulling_ExistsReal(CInstance* self, CInstance* other, const GValue& instance, bool* exists);

// The one set of short forms of the game's files (`using namespace game;`):
// own variables of self (Get, Set, Add), of a target (On, SetOn, AddOn,
// ScaleOn), the built-in position (X and Y of self, XOn and YOn of a target;
// Z and ZOn the own `z`), the tests every file makes, the maths built-ins and
// the game's scripts that every part of the game calls.
namespace game {

inline GValue Id(CInstance* instance) { return GValue(double(instance->id)); }
inline const GValue& Noone()
{
    static const GValue noone(GAME_NOONE);
    return noone;
}
inline bool IsNoone(const GValue& v) { return GameCode_IsNoone(v); }
inline bool True(const GValue& v) { return GameCode_True(v); }
// Two plain values (instance ids) equal within the epsilon; other kinds never are.
inline bool Same(const GValue& a, const GValue& b)
{
    return GameCode_IsPlainKind(a.value.kind) && GameCode_IsPlainKind(b.value.kind) && GameCode_Equal(a, b);
}
// A string value with exactly that text.
inline bool TextIs(const GValue& v, const char* text) { return v.IsString() && std::strcmp(v.Text(), text) == 0; }

inline GValue Get(CInstance* s, GameVariable v) { return GameCode_Get(s, v); }
inline GValue Get(CInstance* s, GameVariable v, int32_t i) { return GameCode_Get(s, v, i); }
inline void Set(CInstance* s, GameVariable v, const GValue& value) { GameCode_Set(s, v, value); }
inline void Set(CInstance* s, GameVariable v, int32_t i, const GValue& value) { GameCode_Set(s, v, i, value); }
inline GValue On(const GValue& t, GameVariable v) { return GameCode_GetOn(t, v); }
inline GValue On(const GValue& t, GameVariable v, int32_t i) { return GameCode_GetOn(t, v, i); }
inline void SetOn(const GValue& t, GameVariable v, const GValue& value) { GameCode_SetOn(t, v, value); }
inline void SetOn(const GValue& t, GameVariable v, int32_t i, const GValue& value) { GameCode_SetOn(t, v, i, value); }
// v += change on self, and on another instance; v *= factor on another instance.
inline void Add(CInstance* s, GameVariable v, const GValue& change) { Set(s, v, Get(s, v) + change); }
inline void AddOn(const GValue& t, GameVariable v, const GValue& change) { SetOn(t, v, On(t, v) + change); }
inline void ScaleOn(const GValue& t, GameVariable v, const GValue& factor) { SetOn(t, v, On(t, v) * factor); }
// The state is that text (a state that is no string never is).
inline bool StateIs(CInstance* s, const char* text) { return TextIs(Get(s, VAR_state), text); }
// A variable of self's camera (its `camera`).
inline GValue Camera(CInstance* self, GameVariable v) { return GameCode_GetOn(GameCode_Get(self, VAR_camera), v); }

inline GValue X(CInstance* s) { return GameCode_GetBuiltin(s, BVAR_x); }
inline GValue Y(CInstance* s) { return GameCode_GetBuiltin(s, BVAR_y); }
inline GValue Z(CInstance* s) { return Get(s, VAR_z); }
inline GValue XOn(const GValue& t) { return GameCode_GetBuiltinOn(t, BVAR_x); }
inline GValue YOn(const GValue& t) { return GameCode_GetBuiltinOn(t, BVAR_y); }
inline GValue ZOn(const GValue& t) { return On(t, VAR_z); }
inline void SetX(CInstance* s, const GValue& v) { GameCode_SetBuiltin(s, BVAR_x, v); }
inline void SetY(CInstance* s, const GValue& v) { GameCode_SetBuiltin(s, BVAR_y, v); }
// The instance's object index is that object (a value that is not a number never is).
inline bool IsObject(const GValue& target, int object)
{
    const GValue index = GameCode_GetBuiltinOn(target, BVAR_object_index);
    return index.IsNumber() && GameCode_Equal(index, GValue(object));
}

// instance_exists: the instance is live (a culled, deactivated one is not);
// instance_exists_real: it is live or only culled. A number goes straight to
// the engine's test, converted as the built-in converts it; any other value
// through the bound built-in.
inline bool Exists(CInstance* self, CInstance* other, const GValue& instance)
{
    if (instance.IsNumber())
        return Instance_Exists(self, other, Real_IsFinite(instance.value.val) ? Real_ToInt32Trunc(instance.value.val) : 0);
    return GameCode_True(GameCode_Call(self, other, BFN_instance_exists, instance));
}
inline bool ExistsReal(CInstance* self, CInstance* other, const GValue& instance)
{
    bool exists = false;
    if (GameCulling_ExistsReal(self, other, instance, &exists)) return exists;
    return GameCode_True(GameCode_CallScript(vls_Script_instance_exists_real, self, other, instance));
}

// The body variables whose -1 means "not chosen yet" (`sta_radius`,
// `hold_radius`, `hold_dist`): a number, bool or 32- or 64-bit integer within
// the epsilon of -1; a text, an array or undefined never is.
inline bool IsMinusOne(const GValue& v) { return GameCode_IsPlainKind(v.value.kind) && GameCode_Equal(v, GValue(-1)); }

// The character (`man` or `buurman`, an object index) exists and its `item`
// is the instance `id`; with no such character nothing is held.
inline bool Holds(CInstance* self, CInstance* other, int character, const GValue& id)
{
    return Exists(self, other, GValue(character)) && GameCode_Equal(GameCode_GetOn(GValue(character), VAR_item), id);
}

// A sheep that a character holds or lands on stops in its tracks: no panic
// for three seconds, idle, setting off again after `idleSeconds` (0.05 while
// held, 0.5 after a landing).
inline void CalmSheep(const GValue& sheep, double idleSeconds)
{
    GameCode_SetOn(sheep, VAR_panic_timer, GValue(3));
    GameCode_SetOn(sheep, VAR_state, GValue("idle"));
    GameCode_SetOn(sheep, VAR_loop_timer, GValue(idleSeconds));
}

// draw_set_colour, the one colour setter; Hex gives the colour of a number
// written 0xRRGGBB (color_hex).
inline void SetColour(CInstance* self, CInstance* other, const GValue& colour)
{
    GameCode_SetDrawColour(self, other, colour);
}
inline GValue Hex(CInstance* self, CInstance* other, const GValue& rgb)
{
    return GameCode_CallScript(vls_Script_color_hex, self, other, rgb);
}

// keyboard_check and keyboard_check_pressed of a key, gamepad_button_check and
// gamepad_button_check_pressed of a pad's button, as truths.
inline bool Key(CInstance* self, CInstance* other, int key)
{
    return GameCode_True(GameCode_Call(self, other, BFN_keyboard_check, key));
}
inline bool KeyPressed(CInstance* self, CInstance* other, int key)
{
    return GameCode_True(GameCode_Call(self, other, BFN_keyboard_check_pressed, key));
}
inline bool Button(CInstance* self, CInstance* other, int pad, int button)
{
    return GameCode_True(GameCode_Call(self, other, BFN_gamepad_button_check, pad, button));
}
inline bool ButtonPressed(CInstance* self, CInstance* other, int pad, int button)
{
    return GameCode_True(GameCode_Call(self, other, BFN_gamepad_button_check_pressed, pad, button));
}

// random(limit), random_range(low, high), and a new instance of the object at
// (x, y) (its id).
inline GValue Random(CInstance* self, CInstance* other, double limit)
{
    return GameCode_Call(self, other, BFN_random, limit);
}
inline GValue RandomRange(CInstance* self, CInstance* other, double low, double high)
{
    return GameCode_Call(self, other, BFN_random_range, low, high);
}
inline GValue Create(CInstance* self, CInstance* other, const GValue& x, const GValue& y, int object)
{
    return GameCode_Call(self, other, BFN_instance_create, x, y, object);
}

// lengthdir_x, lengthdir_y, point_direction and lerp as the game calls them:
// finite numbers go straight to the engine's own routines (the built-ins give
// the same bits), any other argument through the bound built-in, which
// converts it or stops the game with its argument error. lengthdir and
// point_direction work in single precision; lerp is a + t * (b - a).
inline bool FiniteNumber(const GValue& v) { return v.value.kind == KIND_NUMBER && std::isfinite(v.value.val); }
inline float Single(const GValue& v) { return float(v.value.val); }
inline GValue Ldx(const GValue& length, const GValue& direction)
{
    if (FiniteNumber(length) && FiniteNumber(direction))
        return GValue(double(Math_LengthdirX(Single(length), Single(direction))));
    return GameCode_Call(nullptr, nullptr, BFN_lengthdir_x, length, direction);
}
inline GValue Ldy(const GValue& length, const GValue& direction)
{
    if (FiniteNumber(length) && FiniteNumber(direction))
        return GValue(double(Math_LengthdirY(Single(length), Single(direction))));
    return GameCode_Call(nullptr, nullptr, BFN_lengthdir_y, length, direction);
}
inline GValue Dir(const GValue& x1, const GValue& y1, const GValue& x2, const GValue& y2)
{
    if (FiniteNumber(x1) && FiniteNumber(y1) && FiniteNumber(x2) && FiniteNumber(y2))
        return GValue(double(Math_PointDirection(Single(x1), Single(y1), Single(x2), Single(y2))));
    return GameCode_Call(nullptr, nullptr, BFN_point_direction, x1, y1, x2, y2);
}
inline GValue Lerp(const GValue& a, const GValue& b, const GValue& t)
{
    if (FiniteNumber(a) && FiniteNumber(b) && FiniteNumber(t))
        return GValue(a.value.val + t.value.val * (b.value.val - a.value.val));
    return GameCode_Call(nullptr, nullptr, BFN_lerp, a, b, t);
}

// min and max of two values and clamp as the built-ins give them: finite
// numbers compared as plain numbers (of two equal ones the first is kept), any
// other argument through the bound built-in.
inline GValue Min(const GValue& a, const GValue& b)
{
    if (FiniteNumber(a) && FiniteNumber(b))
        return b.value.val < a.value.val ? b : a;
    return GameCode_Call(nullptr, nullptr, BFN_min, a, b);
}
inline GValue Max(const GValue& a, const GValue& b)
{
    if (FiniteNumber(a) && FiniteNumber(b))
        return b.value.val > a.value.val ? b : a;
    return GameCode_Call(nullptr, nullptr, BFN_max, a, b);
}
inline GValue Clamp(const GValue& value, const GValue& low, const GValue& high)
{
    if (FiniteNumber(value) && FiniteNumber(low) && FiniteNumber(high)) {
        const double v = value.value.val < low.value.val ? low.value.val : value.value.val;
        return GValue(v > high.value.val ? high.value.val : v);
    }
    return GameCode_Call(nullptr, nullptr, BFN_clamp, value, low, high);
}

// A point in the world.
struct Point {
    GValue x, y, z;
};
// The point at fraction t from a to b, and from a capsule body to its other
// end (`ander`); t is not clamped.
inline Point Along(const Point& a, const Point& b, const GValue& t)
{
    return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t), Lerp(a.z, b.z, t)};
}
inline Point Along(const GValue& capsule, const GValue& t)
{
    const GValue ander = On(capsule, VAR_ander);
    return Along({XOn(capsule), YOn(capsule), ZOn(capsule)}, {XOn(ander), YOn(ander), ZOn(ander)}, t);
}

// The game's scripts of distance and angle: point_dist (2D) and lerp_angle.
inline GValue Dist(CInstance* self, CInstance* other, const GValue& x1, const GValue& y1, const GValue& x2,
                   const GValue& y2)
{
    return GameCode_CallScript(vls_Script_point_dist, self, other, x1, y1, x2, y2);
}
inline GValue LerpAngle(CInstance* self, CInstance* other, const GValue& from, const GValue& to, const GValue& t)
{
    return GameCode_CallScript(vls_Script_lerp_angle, self, other, from, to, t);
}
// position_to_depth(x, y, z), and depth set to it.
inline GValue Depth(CInstance* self, CInstance* other, const GValue& x, const GValue& y, const GValue& z)
{
    return GameCode_CallScript(vls_Script_position_to_depth, self, other, x, y, z);
}
inline void SetDepth(CInstance* self, CInstance* other, const GValue& x, const GValue& y, const GValue& z)
{
    GameCode_SetBuiltin(self, BVAR_depth, Depth(self, other, x, y, z));
}

} // namespace game
