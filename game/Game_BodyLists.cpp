// Counted lists of the body physics: the bodies' ignore lists (an array of ids
// with a separate count; one-sided entries that may repeat) and the removal of
// one value from a counted array in place, which also serves the world's lists;
// moving a body between the world's moving and static lists.
#include "game/Game_Bodies.h"

using namespace game;

VLS_FUNCTION(vls_Script_remove_from_array);

bool GameBodies_Ignored(const GameTarget& a, const GameTarget& b)
{
    // Two empty lists, the common case, answer without a loop.
    const GValue sum = a.Get(VAR_ignore_list_length) + b.Get(VAR_ignore_list_length);
    if (GameCode_IsPlainKind(sum.value.kind) && GameCode_Equal(sum, GValue(0)))
        return false;
    for (int32_t i = 0; GameCode_Less(GValue(i), a.Get(VAR_ignore_list_length)); ++i)
        if (GameCode_Equal(a.Get(VAR_ignore_list, i), b.Value()))
            return true;
    for (int32_t i = 0; GameCode_Less(GValue(i), b.Get(VAR_ignore_list_length)); ++i)
        if (GameCode_Equal(b.Get(VAR_ignore_list, i), a.Value()))
            return true;
    return false;
}

// 1 when b is in a's ignore list or a in b's.
VLS_FUNCTION(vls_Script_is_in_ignore_list)
{
    GameScript script("vls_Script_is_in_ignore_list", result);
    if (GameBodies_Ignored(GameTarget(GameCode_Arg(args, 0)), GameTarget(GameCode_Arg(args, 1))))
        script.Return(GValue(1));
    return result;
}

// Appends b to a's ignore list: the element first, then the count.
VLS_FUNCTION(vls_Script_add_to_ignore_list)
{
    GameScript script("vls_Script_add_to_ignore_list", result);
    const GValue a = GameCode_Arg(args, 0);
    const GValue n = GameCode_GetOn(a, VAR_ignore_list_length);
    GameCode_SetOn(a, VAR_ignore_list, n.Int32(), GameCode_Arg(args, 1));
    GameCode_SetOn(a, VAR_ignore_list_length, n + GValue(1));
    return result;
}

// Takes one entry b out of a's list and one entry a out of b's.
VLS_FUNCTION(vls_Script_remove_from_ignore_list)
{
    GameScript script("vls_Script_remove_from_ignore_list", result);
    const GValue a = GameCode_Arg(args, 0), b = GameCode_Arg(args, 1);
    GameCode_SetOn(a, VAR_ignore_list_length,
                   GameCode_CallScript(vls_Script_remove_from_array, self, other, GameCode_GetOn(a, VAR_ignore_list),
                                       GameCode_GetOn(a, VAR_ignore_list_length), b));
    GameCode_SetOn(b, VAR_ignore_list_length,
                   GameCode_CallScript(vls_Script_remove_from_array, self, other, GameCode_GetOn(b, VAR_ignore_list),
                                       GameCode_GetOn(b, VAR_ignore_list_length), a));
    return result;
}

// Removes the first entry equal to v from the first n entries of the array in
// place (the later ones move down, the array keeps its size) and returns the
// new count.
VLS_FUNCTION(vls_Script_remove_from_array)
{
    GameScript script("vls_Script_remove_from_array", result);
    const GValue array = GameCode_Arg(args, 0), v = GameCode_Arg(args, 2);
    GValue n = GameCode_Arg(args, 1);
    for (int32_t i = 0; GameCode_Less(GValue(i), n); ++i) {
        if (!GameCode_Equal(GameCode_Call(self, other, BFN_array_get, array, i), v)) continue;
        n = n - GValue(1);
        for (int32_t j = i; GameCode_Less(GValue(j), n); ++j)
            GameCode_Call(self, other, BFN_array_set, array, j, GameCode_Call(self, other, BFN_array_get, array, j + 1));
        break;
    }
    script.Return(n);
    return result;
}

// 1 unless the list's find answers the number -1.
VLS_FUNCTION(vls_Script_ds_list_contains)
{
    GameScript script("vls_Script_ds_list_contains", result);
    const GValue r = GameCode_Call(self, other, BFN_ds_list_find_index, GameCode_Arg(args, 0), GameCode_Arg(args, 1));
    script.Return(GValue(r.IsNumber() && GameCode_Equal(r, GValue(-1)) ? 0 : 1));
    return result;
}

namespace {
// A capsule body: a proper descendant of obj_capsule or obj_capsule itself.
bool IsCapsule(CInstance* self, CInstance* other, const GValue& body)
{
    const GValue object = GameCode_GetBuiltinOn(body, BVAR_object_index);
    if (GameCode_True(GameCode_Call(self, other, BFN_object_is_ancestor, object, OBJ_obj_capsule))) return true;
    return object.IsNumber() && GameCode_Equal(object, GValue(OBJ_obj_capsule));
}
} // namespace

// Moves a moving body to its shape's static list (a capsule's other end takes the flag too).
VLS_FUNCTION(vls_Script_mark_as_static)
{
    GameScript script("vls_Script_mark_as_static", result);
    const GValue o = GameCode_Arg(args, 0);
    if (GameCode_True(GameCode_GetOn(o, VAR_is_static))) return result;
    GameCode_SetOn(o, VAR_is_static, GValue(1));
    if (IsCapsule(self, other, o)) {
        GameCode_SetOn(GameCode_GetOn(o, VAR_ander), VAR_is_static, GValue(1));
        GameBodies_Remove(self, other, VAR_capsule_obj, VAR_capsule_count, o);
        GameBodies_Append(VAR_static_capsule_obj, VAR_static_capsule_count, o);
    } else {
        GameBodies_Remove(self, other, VAR_ball_obj, VAR_ball_count, o);
        GameBodies_Append(VAR_static_ball_obj, VAR_static_ball_count, o);
    }
    return result;
}

// Moves a static body back to its shape's moving list.
VLS_FUNCTION(vls_Script_unmark_as_static)
{
    GameScript script("vls_Script_unmark_as_static", result);
    const GValue o = GameCode_Arg(args, 0);
    if (!GameCode_True(GameCode_GetOn(o, VAR_is_static))) return result;
    GameCode_SetOn(o, VAR_is_static, GValue(0));
    if (IsCapsule(self, other, o)) {
        const GValue ander = GameCode_GetOn(o, VAR_ander);
        if (ExistsReal(self, other, ander)) GameCode_SetOn(ander, VAR_is_static, GValue(0));
        GameBodies_Remove(self, other, VAR_static_capsule_obj, VAR_static_capsule_count, o);
        GameBodies_Append(VAR_capsule_obj, VAR_capsule_count, o);
    } else {
        GameBodies_Remove(self, other, VAR_static_ball_obj, VAR_static_ball_count, o);
        GameBodies_Append(VAR_ball_obj, VAR_ball_count, o);
    }
    return result;
}
