/*
 * Ties the compiled game's names to the runtime's ids and supplies the slower paths behind the
 * inline helpers. The runner gets pointers to the records and writes the bound ids into them; the
 * variable helpers read those ids on use, so binding must come before game code runs. Reads start
 * from an undefined GValue that the runtime fills, while writes by target lend it a bitwise copy
 * of the caller's value. Several helpers turn a number from 100000 up into its instance and leave
 * other targets to the engine's lookup. GameTarget keeps such a result for many reads, and
 * GameWith steps the caller's self through a target's instances.
 */
#include "game/Game_Runtime.h"

#include "Files/Code/Code_ValueConvert.h"
#include "Files/Code/Code_ValueOperators.h"
#include "Files/Function/Function_Math.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Files/Support/Support_DsMutex.h"
#include "Files/Support/Support_DsTables.h"

// Own variables carry their slot, built-in ones -1, until the runner binds them.
CompiledVariable g_GameVariableRecords[] = {
#define VLS_VARIABLE(name) {#name, VAR_##name},
#define VLS_BUILTIN_VARIABLE(name) {#name, -1},
#include "game/Game_Variables.inc"
#undef VLS_VARIABLE
#undef VLS_BUILTIN_VARIABLE
    {nullptr, -1},
};

// The records and the BFN_ enumeration expand the same list, so a BFN_ value is also its record's
// position. The 0 is a placeholder: a call made before binding would pass index 0 to the engine.
CompiledBuiltin g_GameBuiltinRecords[] = {
#define VLS_BUILTIN(name) {#name, 0},
#include "game/Game_Builtins.inc"
#undef VLS_BUILTIN
    {nullptr, -1},
};

namespace {

constexpr int kVariableRecords = int(GAME_VARIABLE_COUNT) + int(GAME_BUILTIN_VARIABLE_COUNT);
// One entry more than there are records: static storage starts as null and the filling loop stops
// before the last entry, which leaves the terminator in place.
CompiledVariable* g_variablePointers[kVariableRecords + 1];
CompiledBuiltin* g_builtinPointers[GAME_BUILTIN_FUNCTION_COUNT + 1];

// The bound ids of a record: own variables in slot order, then built-in ones.
int32_t OwnId(GameVariable variable) { return g_GameVariableRecords[variable].id; }
// The calls by target take a slot counted from 0, while the global calls take the full id, so the
// two forms must not be swapped.
int32_t OwnSlot(GameVariable variable) { return OwnId(variable) - VARIABLE_ID_USER; }
int32_t BuiltinId(GameBuiltinVariable variable)
{
    // Built-in records follow the own ones: with 500 own variables, built-in number 3 is record
    // 503.
    return g_GameVariableRecords[int(GAME_VARIABLE_COUNT) + int(variable)].id;
}

GValue Operate(RValue* (*op)(RValue*, const RValue*, const RValue*), const GValue& a, const GValue& b)
{
    // A separate result leaves both operands untouched, so a and b may be the same value.
    GValue result;
    op(&result.value, &a.value, &b.value);
    return result;
}

// Compound assignment in place: the core reads the right operand, never changes it.
GValue& AssignWith(void (*core)(RValue*, RValue*), GValue& left, const GValue& right)
{
    // A loan without a reference of its own, so it must not be freed here. It also keeps the right
    // operand steady when both sides are one value: for v += v with 3, the core reads 3 from the
    // copy while it writes 6 to the left.
    RValue bits = right.value;
    core(&left.value, &bits);
    return left;
}

// ++ and --: the number kinds step by one (integers wrap); others stop the game.
GValue& Step(GValue& v, int delta, const char* op)
{
    RValue& value = v.value;
    // A bool keeps its kind while its number moves, so ++ on true leaves a bool holding 2.
    switch (RValue_Kind(&value)) {
    case KIND_NUMBER:
    case KIND_BOOL:
        value.val += delta;
        break;
    case KIND_INT32:
        // Signed overflow is undefined in C++, so the sum is made unsigned: 2147483647 plus 1
        // becomes -2147483648, and a delta of -1 becomes 4294967295, which wraps round to one
        // less.
        value.v32 = int32_t(uint32_t(value.v32) + uint32_t(delta));
        break;
    case KIND_INT64:
        value.v64 = int64_t(uint64_t(value.v64) + uint64_t(int64_t(delta)));
        break;
    default: {
        // The error call takes two operands, and ++ and -- have no right one, so a 1 is made up
        // for it.
        RValue one;
        RValue_SetReal(&one, 1.0);
        RValue_OperatorTypeError(op, &value, &one);
        break;
    }
    }
    return v;
}

} // namespace

CompiledVariable** GameCode_VariableRecords()
{
    // The pointers lead to the records themselves, not to copies, so an id written through them is
    // what OwnId and BuiltinId read afterwards. Filling the table again gives the same pointers.
    for (int i = 0; i < kVariableRecords; ++i) g_variablePointers[i] = &g_GameVariableRecords[i];
    return g_variablePointers;
}

CompiledBuiltin** GameCode_BuiltinRecords()
{
    for (int i = 0; i < GAME_BUILTIN_FUNCTION_COUNT; ++i) g_builtinPointers[i] = &g_GameBuiltinRecords[i];
    return g_builtinPointers;
}

GValue GValue::Int64(int64_t number)
{
    // The default value is undefined and owns nothing, so its fields can be overwritten without a
    // release. Going through the double constructor instead would lose digits above 2^53.
    GValue result;
    result.value.v64 = number;
    result.value.kind = KIND_INT64;
    return result;
}

double GValue::RealSlow() const
{
    // The conversion takes a pointer to a changeable value, so it gets a copy of the bits and this
    // const value stays as it is.
    RValue copy = value;
    return RValue_ToReal(&copy);
}

int32_t GValue::Int32Slow() const
{
    RValue copy = value;
    return RValue_ToInt32(&copy);
}

int64_t GValue::Int64Value() const
{
    RValue copy = value;
    return RValue_ToInt64(&copy);
}

GValue& GValue::operator+=(const GValue& right) { return AssignWith(RValue_AddAssign, *this, right); }
GValue& GValue::operator-=(const GValue& right) { return AssignWith(RValue_SubAssign, *this, right); }
GValue& GValue::operator*=(const GValue& right) { return AssignWith(RValue_MulAssign, *this, right); }
GValue& GValue::operator/=(const GValue& right) { return AssignWith(RValue_DivAssign, *this, right); }
GValue& GValue::operator++() { return Step(*this, 1, "++"); }
GValue& GValue::operator--() { return Step(*this, -1, "--"); }

GValue GameCode_AddSlow(const GValue& a, const GValue& b) { return Operate(RValue_Add_VV, a, b); }
GValue GameCode_SubSlow(const GValue& a, const GValue& b) { return Operate(RValue_Sub_VV, a, b); }
GValue GameCode_MulSlow(const GValue& a, const GValue& b) { return Operate(RValue_Mul_VV, a, b); }
GValue GameCode_DivSlow(const GValue& a, const GValue& b) { return Operate(RValue_Div_VV, a, b); }
GValue GameCode_NegSlow(const GValue& a)
{
    GValue result;
    RValue_Mul_VD(&result.value, &a.value, -1.0);
    return result;
}


GameScript::GameScript(const char* frameName, RValue* result) : m_frame(frameName, 0), m_result(result)
{
    // The caller's result may still hold a string or array, and RValue_SetReal overwrites without
    // releasing. From here on the result is a live value, which is why Return can use
    // RValue_Assign.
    RValue_Release(result);
    RValue_SetReal(result, 0.0);
}

GValue GameCode_Element(const GValue& array, int32_t index)
{
    GValue result;
    // The element belongs to the array, so it is copied: the result then holds its own reference
    // and can be freed apart from the array. A null element leaves the result undefined.
    if (const RValue* element = Array_ElementForRead(const_cast<RValue*>(&array.value), index))
        RValue_Copy(&result.value, element);
    return result;
}

GValue GameCode_Get(CInstance* self, GameVariable variable, int32_t index)
{
    GValue result;
    RValue* slot = GameCode_OwnSlot(self, variable);
    if (slot == nullptr)
        return result;
    if (const RValue* element = Array_ElementForRead(slot, index))
        RValue_Copy(&result.value, element);
    return result;
}

void GameCode_Set(CInstance* self, GameVariable variable, int32_t index, const GValue& value)
{
    // With a null self or no cell for the variable, the write is dropped silently.
    if (RValue* slot = GameCode_OwnSlot(self, variable))
        RValue_SetIndexed(slot, &value.value, index);
}

GValue GameCode_GetOnSlow(const GValue& target, GameVariable variable)
{
    // The index has to be passed. The two-argument GameCode_GetOn falls back to this function, so
    // calling it here would recurse without end.
    return GameCode_GetOn(target, variable, VARIABLE_NO_INDEX);
}

GValue GameCode_GetOn(const GValue& target, GameVariable variable, int32_t index)
{
    GValue result;
    Variable_GetSlotOnTarget(target.Int32(), OwnSlot(variable), index, &result.value);
    return result;
}

void GameCode_SetOn(const GValue& target, GameVariable variable, const GValue& value)
{
    // A plain value written to an instance named by id (the bodies, the
    // player's parts, the sheep; about 900 writes a frame): its variable's cell
    // is the one the write by target finds, and it is written as the game
    // writes its own variables.
    if (GameCode_IsPlainKind(value.value.kind)) {
        // For target 100012 this finds one instance and writes its cell. For target 7, an object
        // index, the instance is null, GameCode_OwnSlot passes the null on, and the write falls
        // through to the call that reaches the object's instances.
        if (CInstance* instance = GameCode_InstanceOfId(target); GameCode_OwnSlot(instance, variable) != nullptr) {
            GameCode_Set(instance, variable, value);
            return;
        }
    }
    GameCode_SetOn(target, variable, VARIABLE_NO_INDEX, value);
}

void GameCode_SetOn(const GValue& target, GameVariable variable, int32_t index, const GValue& value)
{
    RValue bits = value.value;
    Variable_SetSlotOnTarget(target.Int32(), OwnSlot(variable), index, &bits);
}

void GameCode_SetOn(const GValue& target, int32_t index, std::initializer_list<GameElementWrite> writes)
{
    constexpr size_t kMost = 8;
    // The arrays below have room for eight writes; a longer list is written one variable at a
    // time, with a pass over the target for each.
    if (writes.size() > kMost) {
        for (const GameElementWrite& write : writes) GameCode_SetOn(target, write.variable, index, write.value);
        return;
    }
    int32_t slots[kMost];
    RValue bits[kMost];
    int32_t count = 0;
    for (const GameElementWrite& write : writes) {
        slots[count] = OwnSlot(write.variable);
        // Only the bits are taken, and each write holds a reference to its value, so the caller's
        // values must live until the call below returns. Three writes fill places 0 to 2 and leave
        // count at 3.
        bits[count++] = write.value.value;
    }
    Variable_SetSlotsOnTarget(target.Int32(), count, slots, index, bits);
}

GameTarget::GameTarget(const GValue& target) : m_target(target)
{
    if (RValue_Kind(&target.value) != KIND_NUMBER)
        return;
    if (target.value.val >= 100000) {
        // Set even when no instance is found, so that Exists can answer false at once. It stays
        // false for an object index: Set would otherwise write to the first instance alone instead
        // of to every active one.
        m_byId = true;
        m_first = GameCode_InstanceOfId(target);
    } else {
        m_first = Variable_FirstOnTarget(target.Int32(), false);
    }
}

GValue GameTarget::GetSlow(GameVariable variable) const
{
    if (m_first == nullptr)
        return GameCode_GetOn(m_target, variable);
    GValue result;
    // A missing cell gives undefined. Text and arrays must not be copied bit for bit, since two
    // GValues would then free the same data.
    if (RValue* slot = GameCode_OwnSlot(m_first, variable)) {
        if (GameCode_IsPlainKind(slot->kind))
            result.value = *slot;
        else
            RValue_GetIndexed(&result.value, slot, VARIABLE_NO_INDEX);
    }
    return result;
}

bool GameTarget::Exists(CInstance* self, CInstance* other) const
{
    // A deactivated instance is still found and read by id, yet does not count as existing.
    // Infinity also passes the test for ids, but game::Exists converts it to 0, so a number that
    // is not finite is sent there.
    if (m_byId && Real_IsFinite(m_target.value.val))
        return m_first != nullptr && !m_first->deactivated;
    return game::Exists(self, other, m_target);
}

GValue GameTarget::Get(GameVariable variable, int32_t index) const
{
    if (m_first == nullptr)
        return GameCode_GetOn(m_target, variable, index);
    GValue result;
    if (RValue* slot = GameCode_OwnSlot(m_first, variable))
        RValue_GetIndexed(&result.value, slot, index);
    // RValue_GetIndexed is used here, not Array_ElementForRead as for self, because the two treat
    // an index outside the array differently.
    return result;
}

GValue GameTarget::Builtin(GameBuiltinVariable variable) const
{
    // The instance kept for an object index is not used here; such a target is looked up again at
    // each built-in read.
    if (!m_byId || m_first == nullptr)
        return GameCode_GetBuiltinOn(m_target, variable);
    GValue result;
    if (GameCode_PlacedCoordinate(m_first, variable, &result)) return result;
    Variable_Get(m_first, BuiltinId(variable), VARIABLE_NO_INDEX, &result.value);
    return result;
}

GValue GameCode_GetGlobal(GameVariable variable)
{
    GValue result;
    Variable_GetGlobal(OwnId(variable), VARIABLE_NO_INDEX, &result.value);
    return result;
}

void GameCode_SetGlobal(GameVariable variable, const GValue& value)
{
    RValue bits = value.value;
    Variable_SetGlobal(OwnId(variable), VARIABLE_NO_INDEX, &bits);
}

GValue GameCode_GetBuiltinSlow(CInstance* self, GameBuiltinVariable variable, int32_t index)
{
    GValue result;
    Variable_Get(self, BuiltinId(variable), index, &result.value);
    return result;
}

void GameCode_SetBuiltin(CInstance* self, GameBuiltinVariable variable, const GValue& value)
{
    GameCode_SetBuiltin(self, variable, VARIABLE_NO_INDEX, value);
}

void GameCode_SetBuiltin(CInstance* self, GameBuiltinVariable variable, int32_t index, const GValue& value)
{
    RValue bits = value.value;
    Variable_Set(self, BuiltinId(variable), index, &bits);
}

GValue GameCode_GetBuiltinOnSlow(const GValue& target, GameBuiltinVariable variable, int32_t index)
{
    GValue result;
    // An id whose instance is missing or being destroyed takes the second branch too, together
    // with object indexes and the special targets.
    if (CInstance* instance = GameCode_InstanceOfId(target))
        Variable_Get(instance, BuiltinId(variable), index, &result.value);
    else
        Variable_GetOnTarget(target.Int32(), BuiltinId(variable), index, &result.value);
    return result;
}

void GameCode_SetBuiltinOn(const GValue& target, GameBuiltinVariable variable, const GValue& value)
{
    GameCode_SetBuiltinOn(target, variable, VARIABLE_NO_INDEX, value);
}

void GameCode_SetBuiltinOn(const GValue& target, GameBuiltinVariable variable, int32_t index, const GValue& value)
{
    RValue bits = value.value;
    Variable_SetOnTarget(target.Int32(), BuiltinId(variable), index, &bits);
}

GameWith::GameWith(CInstance*& self, CInstance*& other, int32_t target)
    : m_self(self), m_other(other), m_count(WithIterator_Begin(&m_iterator, &self, &other, target))
{
}

// Running this in the destructor brings self and other back even when the body leaves the loop by
// break or return.
GameWith::~GameWith() { WithIterator_End(&m_iterator, &m_self, &m_other); }

bool GameWith::Next()
{
    // Begin has already placed self on the first instance, so the first call only reports whether
    // there is one; stepping here would skip it. With three instances the calls give true, true,
    // true, false.
    if (!m_started) {
        m_started = true;
        return m_count > 0;
    }
    return WithIterator_Next(&m_iterator, &m_self);
}

void GameCode_SetDrawColour(CInstance* self, CInstance* other, const GValue& colour)
{
    if (GameCode_IsPlainKind(colour.value.kind))
        Draw_SetColour(uint32_t(OBGI32(const_cast<RValue*>(&colour.value), 0)));
    else
        GameCode_Call(self, other, BFN_draw_set_colour, colour);
}

GValue GameCode_SpriteWidth(CInstance* self, CInstance* other, const GValue& sprite)
{
    if (sprite.value.kind != KIND_NUMBER) return GameCode_Call(self, other, BFN_sprite_get_width, sprite);
    const CSprite* found = Sprite_Get(OBGI32(const_cast<RValue*>(&sprite.value), 0));
    return GValue(found != nullptr ? double(found->m_width) : -1.0);
}

GValue GameCode_SpriteHeight(CInstance* self, CInstance* other, const GValue& sprite)
{
    if (sprite.value.kind != KIND_NUMBER) return GameCode_Call(self, other, BFN_sprite_get_height, sprite);
    const CSprite* found = Sprite_Get(OBGI32(const_cast<RValue*>(&sprite.value), 0));
    return GValue(found != nullptr ? double(found->m_height) : -1.0);
}

namespace {
// The list a number names, or null (also for any other kind).
CDS_List* ListOf(const GValue& list)
{
    return list.value.kind == KIND_NUMBER ? g_DsLists.Get(OBGI32(const_cast<RValue*>(&list.value), 0)) : nullptr;
}
} // namespace

GValue GameCode_ListValue(CInstance* self, CInstance* other, const GValue& list, int32_t index)
{
    CDS_List* found = ListOf(list);
    if (found == nullptr) return GameCode_Call(self, other, BFN_ds_list_find_value, list, index);
    GValue result;
    // An index with nothing stored gives undefined without calling the built-in. Clearing the
    // marks also matters to later code, which often compares the whole kind word with KIND_NUMBER
    // and would miss a marked number.
    if (const RValue* stored = found->Get(index)) {
        RValue_Copy(&result.value, stored);
        result.value.kind &= KIND_MASK; // the marks of a list or map held stay with the list
    }
    return result;
}

bool GameCode_MapFind(const GValue& map, const GValue& key, GValue* found)
{
    if (map.value.kind != KIND_NUMBER) return false;
    // The lock covers both the lookup and the copy, since the pair belongs to the map and could
    // change once the lock is gone.
    DsMutexGuard lock;
    CDS_Map* named = g_DsMaps.Get(OBGI32(const_cast<RValue*>(&map.value), 0));
    if (named == nullptr) return false;
    GValue result;
    if (const DsMapPair* pair = named->Find(&key.value)) {
        RValue_Copy(&result.value, &pair->value);
        result.value.kind &= KIND_MASK; // the marks of a list or map held stay with the map
    }
    *found = std::move(result);
    // True means that the map exists, not that the key does: a missing key gives true with an
    // undefined value. On false, the caller's value has not been touched.
    return true;
}

GValue GameCode_MapValue(CInstance* self, CInstance* other, const GValue& map, const GValue& key)
{
    GValue found;
    // The lock ended when GameCode_MapFind returned, so the built-in below is called without it.
    if (GameCode_MapFind(map, key, &found)) return found;
    return GameCode_Call(self, other, BFN_ds_map_find_value, map, key);
}

GValue GameCode_ListSize(CInstance* self, CInstance* other, const GValue& list)
{
    const CDS_List* found = ListOf(list);
    return found != nullptr ? GValue(double(found->Size())) : GameCode_Call(self, other, BFN_ds_list_size, list);
}
