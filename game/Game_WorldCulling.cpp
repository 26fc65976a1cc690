// Culling: instances far from the camera are deactivated (and taken out of the
// world's body lists) and brought back when the camera comes near, a slice of
// at most 101 instances and 101 culled entries per step.
#include "game/Game_World.h"

#include <algorithm>
#include <cmath>

using namespace game;

VLS_FUNCTION(vls_Script_obj_is_culled);
VLS_FUNCTION(vls_Script_cull_object);
VLS_FUNCTION(vls_Script_uncull_object);
VLS_FUNCTION(vls_Script_remove_from_array);
VLS_FUNCTION(vls_Script_point_dist_squared);

namespace {
const GValue kWorld(OBJ_world);
constexpr double kCullDistanceSquared = 1400.0 * 1400.0;

struct BodyList {
    GameVariable list, count;
};

// The body list of inst by its kind (capsule, cylinder, ball, tested in this
// order) and whether it is static; false for an instance of none of the kinds.
bool BodyListOf(CInstance* self, CInstance* other, const GValue& inst, BodyList* out)
{
    const bool isStatic = GameCode_True(GameCode_Call(self, other, BFN_variable_instance_exists, inst, "is_static")) &&
                          GameCode_Greater(GameCode_GetOn(inst, VAR_is_static), GValue(0.5));
    const GValue object = GameCode_GetBuiltinOn(inst, BVAR_object_index);
    auto is = [&](int kind) {
        return GameCode_True(GameCode_Call(self, other, BFN_object_is_ancestor, object, kind)) ||
               GameCode_Equal(object, GValue(kind));
    };
    if (is(OBJ_obj_capsule))
        *out = isStatic ? BodyList{VAR_static_capsule_obj, VAR_static_capsule_count}
                        : BodyList{VAR_capsule_obj, VAR_capsule_count};
    else if (is(OBJ_obj_cylinder))
        *out = BodyList{VAR_misc_collider, VAR_misc_collider_count};
    else if (is(OBJ_obj_ball))
        *out = isStatic ? BodyList{VAR_static_ball_obj, VAR_static_ball_count} : BodyList{VAR_ball_obj, VAR_ball_count};
    else
        return false;
    return true;
}

// Removes inst from the world's counted list in place and stores the new count.
void RemoveFromWorldList(CInstance* self, CInstance* other, GameVariable list, GameVariable count, const GValue& inst)
{
    const GValue n = GameCode_CallScript(vls_Script_remove_from_array, self, other, GameCode_GetOn(kWorld, list),
                                         GameCode_GetOn(kWorld, count), inst);
    GameCode_SetOn(kWorld, count, n);
}

// Appends v to the world's counted list: the element first, then the count.
void AppendToWorldList(GameVariable list, GameVariable count, const GValue& v)
{
    const GValue n = GameCode_GetOn(kWorld, count);
    GameCode_SetOn(kWorld, list, n.Int32(), v);
    GameCode_SetOn(kWorld, count, n + GValue(1));
}

// The first culled-list position that is not before the uncull window's start
// (count when none is): the positions before it are passed over unread.
int32_t FirstInWindow(const GValue& start, const GValue& count)
{
    int32_t j = 0;
    if (start.IsNumber() && count.IsNumber() && start.Real() > 0)
        j = int32_t(std::min({std::ceil(start.Real()), std::max(count.Real(), 0.0), 2147483647.0}));
    while (j > 0 && !GameCode_Less(GValue(j - 1), start)) --j;
    while (GameCode_Less(GValue(j), count) && GameCode_Less(GValue(j), start)) ++j;
    return j;
}

GValue DistanceSquared(CInstance* self, CInstance* other, const GValue& cam, const GValue& inst)
{
    return GameCode_CallScript(vls_Script_point_dist_squared, self, other, GameCode_GetBuiltinOn(cam, BVAR_x),
                               GameCode_GetBuiltinOn(cam, BVAR_y), GameCode_GetBuiltinOn(inst, BVAR_x),
                               GameCode_GetBuiltinOn(inst, BVAR_y));
}
} // namespace

// 1 when the id is a key of the world's cull map (whose value is not
// undefined, the is_undefined test of what the lookup gives).
VLS_FUNCTION(vls_Script_obj_is_culled)
{
    GameScript script("vls_Script_obj_is_culled", result);
    const GValue found = GameCode_MapValue(self, other, GameCode_GetOn(kWorld, VAR_cull_dict), GameCode_Arg(args, 0));
    script.Return(GValue(found.value.kind == KIND_UNDEFINED ? 0 : 1));
    return result;
}

bool GameCulling_ExistsReal(CInstance* self, CInstance* other, const GValue& instance, bool* exists)
{
    if (!instance.IsNumber()) return false;
    if (Exists(self, other, instance)) {
        *exists = true;
        return true;
    }
    // The world's cull map as GameCode_GetOn reads it when nothing can go wrong.
    CInstance* world = Variable_FirstOnTarget(OBJ_world, false);
    const RValue* map = GameCode_OwnSlot(world, VAR_cull_dict);
    GValue found;
    if (map == nullptr || map->kind != KIND_NUMBER || !GameCode_MapFind(GValue(*map), instance, &found)) return false;
    *exists = found.value.kind != KIND_UNDEFINED;
    return true;
}

// 1 when the instance exists or is culled.
VLS_FUNCTION(vls_Script_instance_exists_real)
{
    GameScript script("vls_Script_instance_exists_real", result);
    const GValue id = GameCode_Arg(args, 0);
    if (Exists(self, other, id)) {
        script.Return(GValue(1));
        return result;
    }
    script.Return(GameCode_CallScript(vls_Script_obj_is_culled, self, other, id));
    return result;
}

// Culls an active instance that opts in: out of its body list, into the cull
// map and the culled list, deactivated.
VLS_FUNCTION(vls_Script_cull_object)
{
    GameScript script("vls_Script_cull_object", result);
    const GValue inst = GameCode_Arg(args, 0);
    if (!GameCode_Greater(GameCode_GetOn(inst, VAR_should_cull), GValue(0.5))) return result;
    BodyList body;
    if (BodyListOf(self, other, inst, &body)) RemoveFromWorldList(self, other, body.list, body.count, inst);
    GameCode_Call(self, other, BFN_ds_map_add, GameCode_GetOn(kWorld, VAR_cull_dict),
                  GameCode_GetBuiltinOn(inst, BVAR_id), 1);
    AppendToWorldList(VAR_culled_obj, VAR_culled_obj_count, inst);
    GameCode_Call(self, other, BFN_instance_deactivate_object, inst);
    return result;
}

// Brings a culled instance back: activated first (so its variables are seen
// again), appended to its body list, out of the cull map and the culled list.
VLS_FUNCTION(vls_Script_uncull_object)
{
    GameScript script("vls_Script_uncull_object", result);
    const GValue inst = GameCode_Arg(args, 0);
    if (!GameCode_Greater(GameCode_GetOn(inst, VAR_should_cull), GValue(0.5))) return result;
    GameCode_Call(self, other, BFN_instance_activate_object, inst);
    BodyList body;
    if (BodyListOf(self, other, inst, &body)) AppendToWorldList(body.list, body.count, inst);
    GameCode_Call(self, other, BFN_ds_map_delete, GameCode_GetOn(kWorld, VAR_cull_dict),
                  GameCode_GetBuiltinOn(inst, BVAR_id));
    RemoveFromWorldList(self, other, VAR_culled_obj, VAR_culled_obj_count, inst);
    return result;
}

// One run of the culling: a start-up delay of 30 runs, then a cull pass over
// positions s..s+100 of the active instances and an uncull pass over entries
// u..u+100 of the culled list, both starts advancing by 100 and wrapping.
VLS_FUNCTION(vls_Script_manage_culling)
{
    GameScript script("vls_Script_manage_culling", result);
    const GValue noCull = GameCode_Get(self, VAR_no_cull_frames);
    if (GameCode_Greater(noCull, GValue(0))) {
        GameCode_Set(self, VAR_no_cull_frames, noCull - GValue(1));
        return result;
    }
    CInstance* world = self;
    const GValue limit(kCullDistanceSquared);
    // Nothing in the passes changes their starts, so each is read once; past its
    // window a pass stops, as no later position can fall in it.
    const GValue start = GameCode_Get(world, VAR_cull_start_index);
    const GValue end = start + GValue(100);
    int32_t i = 0;
    for (GameWith with(self, other, GAME_ALL); with.Next();) {
        ++i;
        if (GameCode_Less(GValue(i), start)) continue;
        if (GameCode_Greater(GValue(i), end)) break;
        const GValue id = GameCode_GetBuiltin(self, BVAR_id);
        if (!GameCode_True(GameCode_Call(self, other, BFN_variable_instance_exists, id, "should_cull"))) continue;
        if (GameCode_Get(self, VAR_should_cull).Int32() <= 0) continue;
        if (GameCode_Greater(DistanceSquared(self, other, GameCode_Get(self, VAR_camera), id), limit))
            GameCode_CallScript(vls_Script_cull_object, self, other, id);
    }
    GameCode_Set(self, VAR_cull_start_index, GameCode_Get(self, VAR_cull_start_index) + GValue(100));
    if (!GameCode_Less(GameCode_Get(self, VAR_cull_start_index), GameCode_GetBuiltin(self, BVAR_instance_count)))
        GameCode_Set(self, VAR_cull_start_index, GValue(0));
    const GValue uncullStart = GameCode_Get(self, VAR_uncull_start_index);
    const GValue uncullEnd = uncullStart + GValue(100);
    for (int32_t j = FirstInWindow(uncullStart, GameCode_Get(self, VAR_culled_obj_count));
         GameCode_Less(GValue(j), GameCode_Get(self, VAR_culled_obj_count)); ++j) {
        if (GameCode_Greater(GValue(j), uncullEnd)) break;
        const GValue o = GameCode_Get(self, VAR_culled_obj, j);
        if (GameCode_Less(DistanceSquared(self, other, GameCode_Get(self, VAR_camera), o), limit))
            GameCode_CallScript(vls_Script_uncull_object, self, other, o);
    }
    GameCode_Set(self, VAR_uncull_start_index, GameCode_Get(self, VAR_uncull_start_index) + GValue(100));
    if (!GameCode_Less(GameCode_Get(self, VAR_uncull_start_index), GameCode_Get(self, VAR_culled_obj_count)))
        GameCode_Set(self, VAR_uncull_start_index, GValue(0));
    return result;
}
