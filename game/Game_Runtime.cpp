#include "game/Game_Runtime.h"

#include <vector>

#include "Files/Code/Code_ValueConvert.h"
#include "Files/Code/Code_ValueOperators.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Function/Function_Math.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Files/Variable/Variable_Access.h"

namespace {

// Own variables carry their slot, built-in ones -1, until the runner binds them.
CompiledVariable g_variableRecords[] = {
#define VLS_VARIABLE(name) {#name, VAR_##name},
#define VLS_BUILTIN_VARIABLE(name) {#name, -1},
#include "game/Game_Variables.inc"
#undef VLS_VARIABLE
#undef VLS_BUILTIN_VARIABLE
};
constexpr int kVariableRecords = int(GAME_VARIABLE_COUNT) + int(GAME_BUILTIN_VARIABLE_COUNT);
CompiledVariable* g_variablePointers[kVariableRecords + 1];

CompiledBuiltin g_builtinRecords[] = {
#define VLS_BUILTIN(name) {#name, 0},
#include "game/Game_Builtins.inc"
#undef VLS_BUILTIN
};
CompiledBuiltin* g_builtinPointers[GAME_BUILTIN_FUNCTION_COUNT + 1];

// The bound id of a record: own variables in slot order, then built-in ones.
int32_t OwnId(GameVariable variable) { return g_variableRecords[variable].id; }
int32_t BuiltinId(GameBuiltinVariable variable) { return g_variableRecords[int(GAME_VARIABLE_COUNT) + int(variable)].id; }

GValue Operate(RValue* (*op)(RValue*, const RValue*, const RValue*), const GValue& a, const GValue& b)
{
    GValue result;
    op(&result.value, &a.value, &b.value);
    return result;
}

} // namespace

CompiledVariable** GameCode_VariableRecords()
{
    for (int i = 0; i < kVariableRecords; ++i) g_variablePointers[i] = &g_variableRecords[i];
    return g_variablePointers;
}

CompiledBuiltin** GameCode_BuiltinRecords()
{
    for (int i = 0; i < GAME_BUILTIN_FUNCTION_COUNT; ++i) g_builtinPointers[i] = &g_builtinRecords[i];
    return g_builtinPointers;
}

GValue::GValue(const RValue& source) { RValue_Copy(&value, &source); }
GValue::GValue(const GValue& source) { RValue_Copy(&value, &source.value); }
GValue& GValue::operator=(const GValue& source)
{
    RValue_Assign(&value, &source.value);
    return *this;
}

double GValue::Real() const
{
    RValue copy = value;
    return RValue_ToReal(&copy);
}

int32_t GValue::Int32() const
{
    RValue copy = value;
    return RValue_ToInt32(&copy);
}

GValue operator+(const GValue& a, const GValue& b) { return Operate(RValue_Add_VV, a, b); }
GValue operator-(const GValue& a, const GValue& b) { return Operate(RValue_Sub_VV, a, b); }
GValue operator*(const GValue& a, const GValue& b) { return Operate(RValue_Mul_VV, a, b); }
GValue operator/(const GValue& a, const GValue& b) { return Operate(RValue_Div_VV, a, b); }
GValue operator-(const GValue& a)
{
    GValue result;
    RValue_Mul_VD(&result.value, &a.value, -1.0);
    return result;
}

bool GameCode_Greater(const GValue& a, const GValue& b) { return RValue_Compare(&a.value, &b.value, MathEpsilon) > 0; }
bool GameCode_Less(const GValue& a, const GValue& b) { return RValue_Compare(&a.value, &b.value, MathEpsilon) < 0; }
bool GameCode_Equal(const GValue& a, const GValue& b) { return RValue_Compare(&a.value, &b.value, MathEpsilon) == 0; }
bool GameCode_True(const GValue& condition) { return condition.Real() > 0.5; }

GameScript::GameScript(const char* frameName, RValue* result) : m_frame(frameName, 0), m_result(result)
{
    RValue_Release(result);
    RValue_SetReal(result, 0.0);
}

void GameScript::Return(const GValue& value) { RValue_Assign(m_result, &value.value); }

GValue GameCode_Arg(RValue** args, int k) { return GValue(*args[k]); }

GValue GameCode_ArgOr(int argc, RValue** args, int k, const GValue& fallback)
{
    return argc > k ? GValue(*args[k]) : fallback;
}

GValue GameCode_Get(CInstance* self, GameVariable variable)
{
    GValue result;
    Variable_Get(self, OwnId(variable), VARIABLE_NO_INDEX, &result.value);
    return result;
}

void GameCode_Set(CInstance* self, GameVariable variable, const GValue& value)
{
    GValue copy(value);
    Variable_Set(self, OwnId(variable), VARIABLE_NO_INDEX, &copy.value);
}

GValue GameCode_GetOn(const GValue& target, GameVariable variable)
{
    GValue result;
    Variable_GetSlotOnTarget(target.Int32(), OwnId(variable) - VARIABLE_ID_USER, VARIABLE_NO_INDEX, &result.value);
    return result;
}

void GameCode_SetOn(const GValue& target, GameVariable variable, const GValue& value)
{
    GValue copy(value);
    Variable_SetSlotOnTarget(target.Int32(), OwnId(variable) - VARIABLE_ID_USER, VARIABLE_NO_INDEX, &copy.value);
}

GValue GameCode_GetBuiltin(CInstance* self, GameBuiltinVariable variable, int32_t arrayIndex)
{
    GValue result;
    Variable_Get(self, BuiltinId(variable), arrayIndex, &result.value);
    return result;
}

GValue GameCode_GetBuiltinOn(const GValue& target, GameBuiltinVariable variable, int32_t arrayIndex)
{
    GValue result;
    Variable_GetOnTarget(target.Int32(), BuiltinId(variable), arrayIndex, &result.value);
    return result;
}

GValue GameCode_Call(CInstance* self, CInstance* other, GameBuiltinFunction function, std::initializer_list<GValue> arguments)
{
    std::vector<RValue> values;
    for (const GValue& argument : arguments) values.push_back(argument.value);
    GValue result;
    CallBuiltin(self, other, &result.value, int(values.size()), g_builtinRecords[function].index, values.data());
    return result;
}

GValue GameCode_CallScript(CompiledFunction script, CInstance* self, CInstance* other,
                           std::initializer_list<GValue> arguments)
{
    std::vector<GValue> copies(arguments);
    std::vector<RValue*> pointers;
    for (GValue& copy : copies) pointers.push_back(&copy.value);
    GValue result;
    script(self, other, &result.value, int(pointers.size()), pointers.data());
    return result;
}

GameWith::GameWith(CInstance*& self, CInstance*& other, int32_t target)
    : m_self(self), m_other(other), m_count(WithIterator_Begin(&m_iterator, &self, &other, target))
{
}

GameWith::~GameWith() { WithIterator_End(&m_iterator, &m_self, &m_other); }

bool GameWith::Next()
{
    if (!m_started) {
        m_started = true;
        return m_count > 0;
    }
    return WithIterator_Next(&m_iterator, &m_self);
}
