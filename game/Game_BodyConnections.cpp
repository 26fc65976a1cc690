// Joints between two capsules: a record of five parallel arrays on the holder
// (partner, the two fractions, the spring's ramp and rest distance), each
// capsule in the other's partner list and the partner in the holder's ignore list.
#include "game/Game_Runtime.h"

using namespace game;

VLS_FUNCTION(vls_Script_add_to_ignore_list);
VLS_FUNCTION(vls_Script_remove_from_ignore_list);
VLS_FUNCTION(vls_Script_remove_from_array);
VLS_FUNCTION(vls_Script_point_dist_3d);

namespace {
// One coordinate of the point of capsule c at fraction t (not clamped).

void AppendPartner(const GValue& holder, const GValue& partner)
{
    const GValue n = GameCode_GetOn(holder, VAR_my_cons_count);
    GameCode_SetOn(holder, VAR_my_cons, n.Int32(), partner);
    GameCode_SetOn(holder, VAR_my_cons_count, n + GValue(1));
}

constexpr GameVariable kRecordFields[] = {VAR_connections_capsules, VAR_connections_t1, VAR_connections_t2,
                                          VAR_connections_lerp, VAR_connections_dist};

// Removes the holder's first record whose partner is `partner`; false when it has none.
bool RemoveRecord(const GValue& holder, const GValue& partner)
{
    for (int32_t i = 0; GameCode_Less(GValue(i), GameCode_GetOn(holder, VAR_connect_list_length)); ++i) {
        if (!GameCode_Equal(GameCode_GetOn(holder, VAR_connections_capsules, i), partner)) continue;
        GameCode_SetOn(holder, VAR_connect_list_length, GameCode_GetOn(holder, VAR_connect_list_length) - GValue(1));
        for (int32_t j = i; GameCode_Less(GValue(j), GameCode_GetOn(holder, VAR_connect_list_length)); ++j)
            for (const GameVariable field : kRecordFields)
                GameCode_SetOn(holder, field, j, GameCode_GetOn(holder, field, j + 1));
        return true;
    }
    return false;
}
} // namespace

// Joins capsule a at fraction t1 to capsule b at fraction t2; a holds the record.
VLS_FUNCTION(vls_Script_connect_capsules)
{
    GameScript script("vls_Script_connect_capsules", result);
    const GValue a = GameCode_Arg(args, 0), t1 = GameCode_Arg(args, 1);
    const GValue b = GameCode_Arg(args, 2), t2 = GameCode_Arg(args, 3);
    GameCode_CallScript(vls_Script_add_to_ignore_list, self, other, a, b);
    const int32_t i = GameCode_GetOn(a, VAR_connect_list_length).Int32();
    GameCode_SetOn(a, VAR_connections_capsules, i, b);
    GameCode_SetOn(a, VAR_connections_t1, i, t1);
    GameCode_SetOn(a, VAR_connections_t2, i, t2);
    GameCode_SetOn(a, VAR_connections_lerp, i, GValue(0));
    const Point pa = Along(a, t1), pb = Along(b, t2);
    GameCode_SetOn(a, VAR_connections_dist, i,
                   GameCode_CallScript(vls_Script_point_dist_3d, self, other, pa.x, pa.y, pa.z, pb.x, pb.y, pb.z));
    AppendPartner(a, b);
    AppendPartner(b, a);
    GameCode_SetOn(a, VAR_connect_list_length, GValue(i + 1));
    return result;
}

// Takes one joint between a and b apart, whichever of the two holds it.
VLS_FUNCTION(vls_Script_disconnect_capsules)
{
    GameScript script("vls_Script_disconnect_capsules", result);
    const GValue a = GameCode_Arg(args, 0), b = GameCode_Arg(args, 1);
    GameCode_CallScript(vls_Script_remove_from_ignore_list, self, other, a, b);
    GameCode_SetOn(a, VAR_my_cons_count,
                   GameCode_CallScript(vls_Script_remove_from_array, self, other, GameCode_GetOn(a, VAR_my_cons),
                                       GameCode_GetOn(a, VAR_my_cons_count), b));
    GameCode_SetOn(b, VAR_my_cons_count,
                   GameCode_CallScript(vls_Script_remove_from_array, self, other, GameCode_GetOn(b, VAR_my_cons),
                                       GameCode_GetOn(b, VAR_my_cons_count), a));
    if (!RemoveRecord(a, b)) RemoveRecord(b, a);
    return result;
}
