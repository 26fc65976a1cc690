// The craft recipes: which two items make what (check_craft), the nearest
// free partner of a held item (nearest_craftable), and the start of a craft
// that the moving item's end step then completes (start_craft).
#include <cstring>

#include "game/Game_Bodies.h"
#include "game/Game_Character.h"
#include "game/Game_Player.h"

using namespace game;

namespace {
// A flag that is a number: set, or clear. A value of another kind is neither.
bool FlagSet(const GValue& flag) { return GameCode_IsPlainKind(flag.value.kind) && True(flag); }
bool FlagClear(const GValue& flag) { return GameCode_IsPlainKind(flag.value.kind) && !True(flag); }
bool NameIs(const GValue& item, const char* text)
{
    const GValue name = On(item, VAR_name);
    return name.IsString() && std::strcmp(name.Text(), text) == 0;
}

// The object name of an item, as object_get_name gives it.
GValue ObjectName(CInstance* self, CInstance* other, const GValue& item)
{
    return GameCode_Call(self, other, BFN_object_get_name, GameCode_GetBuiltinOn(item, BVAR_object_index));
}

// The leading end of a ladder end: itself when it leads, else its other end.
GValue LeadingEnd(const GValue& end)
{
    const GValue leader = On(end, VAR_leader);
    if (!GameCode_IsPlainKind(leader.value.kind)) return Noone();
    return True(leader) ? end : On(end, VAR_ander);
}

// Two ladders combine when they are not the ends of one ladder, neither
// springs into place and their lengths add up to less than 400.
bool LaddersCombine(const GValue& first, const GValue& second)
{
    if (!NameIs(first, "ladder") || !NameIs(second, "ladder")) return false;
    const GValue firstAnder = On(first, VAR_ander);
    if (GameCode_IsPlainKind(firstAnder.value.kind) && GameCode_IsPlainKind(second.value.kind) &&
        GameCode_Equal(firstAnder, second))
        return false;
    const GValue a = LeadingEnd(first), b = LeadingEnd(second);
    if (!IsNoone(On(a, VAR_springing_moveable)) || !IsNoone(On(b, VAR_springing_moveable))) return false;
    const GValue la = On(a, VAR_length), lb = On(b, VAR_length);
    if (!GameCode_IsPlainKind(la.value.kind) || !GameCode_IsPlainKind(lb.value.kind)) return false;
    return GameCode_Less(la + lb, GValue(400));
}

struct Recipe {
    const char* name;
    int object;         // or GAME_NOONE
    int script;         // or GAME_NOONE
    int sound;          // or -1 for the default
};

void Offer(CInstance* self, const Recipe& recipe, const GValue& sound)
{
    Set(self, VAR_res_craft_name, GValue(recipe.name));
    Set(self, VAR_res_craft_object, GValue(recipe.object));
    Set(self, VAR_res_craft_script, GValue(recipe.script));
    if (recipe.sound >= 0) Set(self, VAR_res_craft_sound, sound);
}

// Tests the recipes in their order on the ordered pair; sets the matching one's values.
bool Match(CInstance* self, CInstance* other, const GValue& first, const GValue& second)
{
    static const Recipe shovel{"make shovel", OBJ_obj_schep, GAME_NOONE, SND_snd_craft_shovel0};
    static const Recipe rope{"make rope", OBJ_obj_rope, SCR_make_rope, -1};
    static const Recipe wheel{"fix wheel", GAME_NOONE, SCR_craft_attach_wheel, -1};
    static const Recipe kart{"attach kart", GAME_NOONE, SCR_attach_kart, -1};
    static const Recipe ladder{"make ladder", OBJ_obj_ladder, SCR_craft_small_ladder, -1};
    static const Recipe fence{"make fence", GAME_NOONE, SCR_maak_hekje, -1};
    static const Recipe post{"put stick in ground", OBJ_obj_paaltje, SCR_stick_in_ground, -1};
    static const Recipe seed{"plant seed", OBJ_obj_flower, SCR_plant_seed, SND_snd_seedPlant0};
    static const Recipe apple{"plant apple", OBJ_obj_applehole, GAME_NOONE, -1};
    static const Recipe fill{"fill hole", GAME_NOONE, GAME_NOONE, SND_snd_grassBackInHole0};
    static const Recipe combine{"combine", OBJ_obj_ladder, SCR_combine_ladders, -1};
    static const Recipe maps{"combine pieces", GAME_NOONE, SCR_combine_treasure_maps, 0};
    auto take = [&](const Recipe& recipe) {
        Offer(self, recipe, GValue(recipe.sound));
        return true;
    };
    if (IsObject(first, OBJ_obj_rock) && IsObject(second, OBJ_obj_stok)) return take(shovel);
    if (IsObject(first, OBJ_obj_wol) && IsObject(second, OBJ_obj_wol)) return take(rope);
    if (IsObject(first, OBJ_obj_autoband) && IsObject(second, OBJ_obj_skelter_wiel) &&
        FlagClear(On(second, VAR_attached)))
        return take(wheel);
    if (FlagSet(On(first, VAR_is_capsule)) && IsObject(On(first, VAR_ander), OBJ_obj_karretje) &&
        IsObject(second, OBJ_obj_skelter))
        return take(kart);
    if (IsObject(first, OBJ_obj_stok) && IsObject(second, OBJ_obj_stok)) return take(ladder);
    if (IsObject(first, OBJ_obj_hek_optie) && IsObject(second, OBJ_obj_stok) && FlagClear(On(first, VAR_used)))
        return take(fence);
    const bool freeHole = IsObject(first, OBJ_obj_gat) && FlagClear(On(first, VAR_occupied));
    if (freeHole && IsObject(second, OBJ_obj_stok)) return take(post);
    if (freeHole && IsObject(second, OBJ_obj_seed)) return take(seed);
    if (IsObject(first, OBJ_obj_apple) && IsObject(second, OBJ_obj_gat) && FlagClear(On(second, VAR_occupied)) &&
        FlagSet(On(second, VAR_kan_appel_planten)))
        return take(apple);
    if (freeHole && IsObject(second, OBJ_obj_graspatch)) return take(fill);
    if (LaddersCombine(first, second)) return take(combine);
    if (IsObject(first, OBJ_obj_treasure_map) && IsObject(second, OBJ_obj_treasure_map)) {
        Offer(self, maps, GameCode_Call(self, other, BFN_choose, int(SND_snd_kaartCombine0), int(SND_snd_kaartCombine1)));
        return true;
    }
    return false;
}
} // namespace

VLS_FUNCTION(vls_Script_check_craft)
{
    GameScript script("vls_Script_check_craft", result);
    const GValue a = GameCode_Arg(args, 0), b = GameCode_Arg(args, 1);
    // Each recipe is written for one order of its items: the object names put them in it.
    const GValue nameA = ObjectName(self, other, a), nameB = ObjectName(self, other, b);
    const bool aFirst = nameA.IsString() && nameB.IsString() && std::strcmp(nameA.Text(), nameB.Text()) < 0;
    const GValue& first = aFirst ? a : b;
    const GValue& second = aFirst ? b : a;
    Set(self, VAR_res_craft_name, GValue(""));
    Set(self, VAR_res_craft_script, Noone());
    Set(self, VAR_res_craft_object, Noone());
    Set(self, VAR_res_craft_sound, GValue(SND_snd_craft_normal0));
    Set(self, VAR_res_craft_show_smoke, GValue(1));
    script.Return(GValue(Match(self, other, first, second) ? 1 : 0));
    return result;
}

VLS_FUNCTION(vls_Script_nearest_craftable)
{
    GameScript script("vls_Script_nearest_craftable", result);
    const GValue px = GameCode_Arg(args, 0), py = GameCode_Arg(args, 1), pz = GameCode_Arg(args, 2);
    const GValue item = GameCode_Arg(args, 3);
    GValue bestDist = argc > 4 ? GameCode_Arg(args, 4) * GameCode_Arg(args, 4) : GValue(9999999999.0);
    GValue best = Noone();
    const GValue caller = Id(self);
    const bool callerCapsule = True(Get(self, VAR_is_capsule));
    const GValue callerAnder = callerCapsule ? Get(self, VAR_ander) : Noone();
    CInstance* s = self;
    CInstance* o = other;
    for (GameWith with(s, o, OBJ_obj_moveable); with.Next();) {
        if (!GameCode_FlagOn(Get(s, VAR_craftable)) || True(Get(s, VAR_is_crafting))) continue;
        const GValue held = Get(s, VAR_pick_up_count);
        if (!GameCode_IsPlainKind(held.value.kind) || !GameCode_Equal(held, GValue(0))) continue;
        const GValue c = Id(s);
        if (GameCode_Equal(c, caller)) continue;
        if (callerCapsule && GameCode_IsPlainKind(callerAnder.value.kind) && GameCode_Equal(callerAnder, c)) continue;
        if (True(Get(s, VAR_is_capsule))) {
            const GValue ander = Get(s, VAR_ander);
            if (GameCode_IsPlainKind(ander.value.kind) && GameCode_Equal(ander, caller)) continue;
        }
        if (!True(GameCode_CallScript(vls_Script_check_craft, s, o, item, c))) continue;
        const GValue d = (X(s) - px) * (X(s) - px) + (Y(s) - py) * (Y(s) - py) +
                         (Get(s, VAR_z) - pz) * (Get(s, VAR_z) - pz);
        if (GameCode_Less(d, bestDist)) {
            best = c;
            bestDist = d;
        }
    }
    script.Return(best);
    return result;
}

VLS_FUNCTION(vls_Script_start_craft)
{
    GameScript script("vls_Script_start_craft", result);
    const GValue a = GameCode_Arg(args, 0), b = GameCode_Arg(args, 1);
    // An item already flying to a partner keeps that craft: a second start would
    // leave the first partner marked as crafting for good.
    if (True(On(a, VAR_is_crafting))) return result;
    SetOn(a, VAR_is_crafting, GValue(1));
    SetOn(b, VAR_is_crafting, GValue(1));
    SetOn(a, VAR_do_collision, GValue(0));
    SetOn(b, VAR_do_collision, GValue(0));
    SetOn(a, VAR_craft_script, GameCode_Arg(args, 3));
    SetOn(a, VAR_craft_target, b);
    SetOn(a, VAR_craft_result, GameCode_Arg(args, 2));
    SetOn(a, VAR_craft_sound, GameCode_Arg(args, 4));
    SetOn(a, VAR_craft_show_smoke, GameCode_Arg(args, 5));
    return result;
}
