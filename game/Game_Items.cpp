// The End Step of every body (obj_moveable): a craft's last approach and its
// completion, motion under gravity and friction kept above the ground, the
// landing and pick-up sounds, and this step's contact kept for the next.
#include "game/Game_Bodies.h"

using namespace game;

VLS_FUNCTION(vls_Script_point_dist_3d);
VLS_FUNCTION(vls_Script_sound_world);

namespace {

// Destroys the body (and first its other end when it is a capsule), or releases it from the craft.
void FinishCraftOf(CInstance* self, CInstance* other, const GValue& body)
{
    const bool capsule = GameCode_True(GameCode_GetOn(body, VAR_is_capsule));
    if (GameCode_True(GameCode_GetOn(body, VAR_destroy_on_craft))) {
        if (capsule) GameCode_Call(self, other, BFN_instance_destroy, GameCode_GetOn(body, VAR_ander));
        GameCode_Call(self, other, BFN_instance_destroy, body);
    } else {
        GameCode_SetOn(body, VAR_is_crafting, GValue(0));
        if (capsule) GameCode_SetOn(GameCode_GetOn(body, VAR_ander), VAR_is_crafting, GValue(0));
    }
}

// Stage A: the item flies 15 % of the way to its craft target; within half its
// radius the craft completes.
void CraftStep(CInstance* self, CInstance* other)
{
    const GValue target = GameCode_Get(self, VAR_craft_target);
    GameCode_SetBuiltin(self, BVAR_x,
                        GameCode_GetBuiltin(self, BVAR_x) +
                            (GameCode_GetBuiltinOn(target, BVAR_x) - GameCode_GetBuiltin(self, BVAR_x)) * GValue(0.15));
    GameCode_SetBuiltin(self, BVAR_y,
                        GameCode_GetBuiltin(self, BVAR_y) +
                            (GameCode_GetBuiltinOn(target, BVAR_y) - GameCode_GetBuiltin(self, BVAR_y)) * GValue(0.15));
    GameCode_Set(self, VAR_z,
                 GameCode_Get(self, VAR_z) + (GameCode_GetOn(target, VAR_z) - GameCode_Get(self, VAR_z)) * GValue(0.15));
    const GValue x = GameCode_GetBuiltin(self, BVAR_x), y = GameCode_GetBuiltin(self, BVAR_y);
    const GValue z = GameCode_Get(self, VAR_z);
    const GValue tx = GameCode_GetBuiltinOn(target, BVAR_x), ty = GameCode_GetBuiltinOn(target, BVAR_y);
    const GValue tz = GameCode_GetOn(target, VAR_z);
    const GValue d = GameCode_CallScript(vls_Script_point_dist_3d, self, other, x, y, z, tx, ty, tz);
    if (!GameCode_Less(d, GameCode_Get(self, VAR_radius) * GValue(0.5))) return;
    if (GameCode_True(GameCode_Get(self, VAR_craft_show_smoke))) {
        const GValue smoke = GameCode_Call(self, other, BFN_instance_create, x, y, OBJ_obj_smoke);
        GameCode_SetOn(smoke, VAR_z, GValue(0));
    }
    // The unit direction to the target; an item standing on the target (d = 0) gets none.
    GValue h = tx - x, v = ty - y, w = tz - z;
    if (GameCode_Greater(d, GValue(0))) {
        h = h / d;
        v = v / d;
        w = w / d;
    }
    const GValue item(double(self->id));
    const GValue script = GameCode_Get(self, VAR_craft_script);
    const GValue craftResult = GameCode_Get(self, VAR_craft_result);
    if (IsNoone(craftResult)) {
        if (!IsNoone(script)) GameCode_CallScriptIndex(self, other, script, item, target);
    } else {
        const GValue made = GameCode_Call(self, other, BFN_instance_create, x, y, craftResult);
        GameCode_SetOn(made, VAR_z, GameCode_Get(self, VAR_z));
        if (!IsNoone(script)) {
            CInstance* withSelf = self;
            CInstance* withOther = other;
            for (GameWith with(withSelf, withOther, made.Int32()); with.Next();)
                GameCode_CallScriptIndex(withSelf, withOther, script, item, target);
        }
        GameCode_SetOn(made, VAR_hspd, h);
        GameCode_SetOn(made, VAR_vspd, v);
        GameCode_SetOn(made, VAR_zspd, w);
    }
    const GValue sound = GameCode_Get(self, VAR_craft_sound);
    const bool quiet = GameCode_Equal(sound, GValue(SND_snd_grassBackInHole0)) ||
                       GameCode_Equal(sound, GValue(SND_snd_kaartCombine0)) ||
                       GameCode_Equal(sound, GValue(SND_snd_kaartCombine1));
    GameCode_CallScript(vls_Script_sound_world, self, other, GameCode_GetBuiltin(self, BVAR_x),
                        GameCode_GetBuiltin(self, BVAR_y), GameCode_Get(self, VAR_z), sound,
                        GameCode_Call(self, other, BFN_random_range, 0.8, 1.2), GValue(quiet ? 0.2 : 0.4));
    FinishCraftOf(self, other, item);
    FinishCraftOf(self, other, target);
}

// Stage B on plain doubles, when every variable it reads holds a number (a
// body lying still goes through all of it every step): the same operations in
// the same order as the path on values below, which is what the runtime's
// operators, comparisons and the sign, abs and min built-ins do with numbers.
// False, with nothing changed, when any of them holds something else.
bool MoveOnNumbers(CInstance* self)
{
    enum { ZSPD, GRAV, Z, GROUND_Z, RADIUS, GROUNDED, GROUND_FRICTION, AIR_FRICTION, HSPD, VSPD, BOUNCINESS, COUNT };
    static constexpr GameVariable kRead[COUNT] = {VAR_zspd,   VAR_grav,   VAR_z,        VAR_ground_z,
                                                  VAR_radius, VAR_grounded, VAR_ground_friction, VAR_air_friction,
                                                  VAR_hspd,   VAR_vspd,   VAR_bounciness};
    RValue* cell[COUNT];
    if (!GameCode_NumberCells(self, kRead, cell)) return false;
    const GValue x = GameCode_GetBuiltin(self, BVAR_x), y = GameCode_GetBuiltin(self, BVAR_y);
    if (!x.IsNumber() || !y.IsNumber()) return false;
    auto get = [&](int k) { return cell[k]->val; };
    auto set = [&](int k, double value) { RValue_SetReal(cell[k], value); };
    set(ZSPD, get(ZSPD) - get(GRAV));
    const bool grounded = !GameCode_Greater(get(Z), get(GROUND_Z) + get(RADIUS) + 0.05);
    set(GROUNDED, grounded ? 1 : 0);
    const double f = grounded ? get(GROUND_FRICTION) : get(AIR_FRICTION);
    set(HSPD, get(HSPD) * f);
    set(VSPD, get(VSPD) * f);
    set(ZSPD, get(ZSPD) * f);
    GameCode_SetBuiltin(self, BVAR_x, GValue(x.value.val + get(HSPD)));
    GameCode_SetBuiltin(self, BVAR_y, GValue(y.value.val + get(VSPD)));
    set(Z, get(Z) + get(ZSPD));
    if (GameCode_Greater(get(Z), get(GROUND_Z) + get(RADIUS))) return true;
    set(Z, get(GROUND_Z) + get(RADIUS));
    set(ZSPD, get(ZSPD) * (get(BOUNCINESS) * -1.0));
    const double zspd = get(ZSPD), size = Math_Abs(zspd);
    set(ZSPD, zspd - Math_Sign(zspd) * (0.2 < size ? 0.2 : size));
    return true;
}

// Stage B: gravity, friction (ground or air), the move, and the floor with its bounce.
void Move(CInstance* self, CInstance* other)
{
    if (MoveOnNumbers(self)) return;
    auto get = [&](GameVariable variable) { return GameCode_Get(self, variable); };
    auto set = [&](GameVariable variable, const GValue& value) { GameCode_Set(self, variable, value); };
    set(VAR_zspd, get(VAR_zspd) - get(VAR_grav));
    const bool grounded = !GameCode_Greater(get(VAR_z), get(VAR_ground_z) + get(VAR_radius) + GValue(0.05));
    set(VAR_grounded, GValue(grounded ? 1 : 0));
    const GValue f = GameCode_True(get(VAR_grounded)) ? get(VAR_ground_friction) : get(VAR_air_friction);
    set(VAR_hspd, get(VAR_hspd) * f);
    set(VAR_vspd, get(VAR_vspd) * f);
    set(VAR_zspd, get(VAR_zspd) * f);
    GameCode_SetBuiltin(self, BVAR_x, GameCode_GetBuiltin(self, BVAR_x) + get(VAR_hspd));
    GameCode_SetBuiltin(self, BVAR_y, GameCode_GetBuiltin(self, BVAR_y) + get(VAR_vspd));
    set(VAR_z, get(VAR_z) + get(VAR_zspd));
    if (GameCode_Greater(get(VAR_z), get(VAR_ground_z) + get(VAR_radius))) return;
    set(VAR_z, get(VAR_ground_z) + get(VAR_radius));
    set(VAR_zspd, get(VAR_zspd) * -get(VAR_bounciness));
    const GValue zspd = get(VAR_zspd);
    set(VAR_zspd, zspd - GameCode_Call(self, other, BFN_sign, zspd) *
                             GameCode_Call(self, other, BFN_min, GameCode_Call(self, other, BFN_abs, zspd), 0.2));
}

void PlayAt(CInstance* self, CInstance* other, const GValue& sound, double low, const GValue& volume)
{
    GameCode_CallScript(vls_Script_sound_world, self, other, GameCode_GetBuiltin(self, BVAR_x),
                        GameCode_GetBuiltin(self, BVAR_y), GameCode_Get(self, VAR_z), sound,
                        GameCode_Call(self, other, BFN_random_range, low, 1), volume);
}

// Stage C: the landing sound's cooldown and the sounds, and this step's
// contact and pick-up count kept for the next.
void Sounds(CInstance* self, CInstance* other)
{
    auto get = [&](GameVariable variable) { return GameCode_Get(self, variable); };
    if (!IsNoone(get(VAR_drop_sound))) {
        GameCode_Set(self, VAR_drop_sound_cooldown, get(VAR_drop_sound_cooldown) - GValue(1));
        const GValue was = get(VAR_was_grounded);
        const bool firstStep = was.IsNumber() && GameCode_Equal(was, GValue(-1));
        if (!firstStep && GameCode_FlagOn(get(VAR_grounded)) && !GameCode_True(was) &&
            !GameCode_Greater(get(VAR_drop_sound_cooldown), GValue(0))) {
            GameCode_Set(self, VAR_drop_sound_cooldown, GValue(40));
            PlayAt(self, other, get(VAR_drop_sound), 0.9, GValue(0.2) * get(VAR_drop_sound_vol_factor));
        }
    }
    if (!IsNoone(get(VAR_pick_up_sound)) && GameCode_Greater(get(VAR_pick_up_count), get(VAR_last_pick_up_count)))
        PlayAt(self, other, get(VAR_pick_up_sound), 0.9, GValue(0.2));
    GameCode_Set(self, VAR_was_grounded, get(VAR_grounded));
    GameCode_Set(self, VAR_last_pick_up_count, get(VAR_pick_up_count));
}

// Stage C on plain doubles, when every variable it reads holds a number and
// neither sound plays (what Sounds decides from the same numbers; a body lying
// still goes through it every step): the same writes. False, with nothing
// changed, otherwise.
bool SoundsOnNumbers(CInstance* self)
{
    enum { DROP_SOUND, COOLDOWN, WAS_GROUNDED, GROUNDED, PICK_UP_SOUND, PICK_UP_COUNT, LAST_PICK_UP_COUNT, COUNT };
    static constexpr GameVariable kRead[COUNT] = {VAR_drop_sound,    VAR_drop_sound_cooldown, VAR_was_grounded,
                                                  VAR_grounded,      VAR_pick_up_sound,       VAR_pick_up_count,
                                                  VAR_last_pick_up_count};
    RValue* cell[COUNT];
    if (!GameCode_NumberCells(self, kRead, cell)) return false;
    auto get = [&](int k) { return GValue(cell[k]->val); };
    const bool drop = !IsNoone(get(DROP_SOUND));
    const GValue cooldown = get(COOLDOWN) - GValue(1), was = get(WAS_GROUNDED);
    if (drop && !GameCode_Equal(was, GValue(-1)) && GameCode_FlagOn(get(GROUNDED)) && !GameCode_True(was) &&
        !GameCode_Greater(cooldown, GValue(0)))
        return false;
    if (!IsNoone(get(PICK_UP_SOUND)) && GameCode_Greater(get(PICK_UP_COUNT), get(LAST_PICK_UP_COUNT))) return false;
    if (drop) RValue_SetReal(cell[COOLDOWN], cooldown.value.val);
    *cell[WAS_GROUNDED] = *cell[GROUNDED];
    *cell[LAST_PICK_UP_COUNT] = *cell[PICK_UP_COUNT];
    return true;
}
} // namespace

VLS_FUNCTION(vls_Object_obj_moveable_Step_2)
{
    GameScript event("vls_Object_obj_moveable_Step_2", result);
    auto get = [&](GameVariable variable) { return GameCode_Get(self, variable); };
    if (GameCode_FlagOn(get(VAR_is_crafting)) && !IsNoone(get(VAR_craft_target))) CraftStep(self, other);
    if (!GameCode_True(get(VAR_is_static)) && !GameCode_True(get(VAR_is_crafting))) Move(self, other);
    if (!SoundsOnNumbers(self)) Sounds(self, other);
    return result;
}
