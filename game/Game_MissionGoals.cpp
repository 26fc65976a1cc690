// The world's four tasks (the go-kart's wheels, the sheep in the pen, the
// player's trees in the orchard, the roofing sheets on the house), each
// rewarded once with a treasure-map piece and the goal sound; and the
// orchard's apple supply, which keeps five apples in the world by hanging a
// new one in a crown that holds none.
#include <cmath>

#include "game/Game_Neighbour.h"

VLS_FUNCTION(vls_Script_sound);
VLS_FUNCTION(vls_Script_play_goal_sound);
VLS_FUNCTION(vls_Script_spawn_apple);
VLS_FUNCTION(vls_Script_apples_in_tree);

using namespace neighbour;

namespace {

void Reward(CInstance* self, CInstance* other, GameVariable flag)
{
    GameCode_Call(self, other, BFN_instance_create, 0, 0, int(OBJ_obj_treasure_map));
    Set(self, flag, GValue(1));
    GameCode_CallScript(vls_Script_play_goal_sound, self, other);
}

// The circle's centre and radius set, then the instances of the object inside it that pass the test.
template <class Test>
int CountInside(CInstance* self, CInstance* other, int object, GameVariable cx, GameVariable cy, GameVariable cr,
                double x, double y, double r, Test test)
{
    Set(self, cx, GValue(x));
    Set(self, cy, GValue(y));
    Set(self, cr, GValue(r));
    int count = 0;
    CInstance* it = self;
    CInstance* caller = other;
    for (GameWith with(it, caller, object); with.Next();)
        if (test(it) &&
            GameCode_Less(Dist(it, caller, X(it), Y(it), Get(caller, cx), Get(caller, cy)), Get(caller, cr)))
            ++count;
    return count;
}
} // namespace

VLS_FUNCTION(vls_Script_check_goals)
{
    GameScript script("vls_Script_check_goals", result);
    const GValue kart(OBJ_obj_skelter);
    // A go-kart is made with its array of wheels (one not yet given it has none attached).
    if (!True(Get(self, VAR_skelter_completed)) && Exists(self, other, kart) &&
        On(kart, VAR_wiel).Kind() == KIND_ARRAY) {
        bool all = true;
        for (int i = 0; i < 4; ++i)
            if (!True(On(On(kart, VAR_wiel, i), VAR_attached))) all = false;
        if (all) Reward(self, other, VAR_skelter_completed);
    }
    if (!True(Get(self, VAR_sheep_pen_completed)) &&
        CountInside(self, other, OBJ_obj_schaap, VAR_sheep_check_x, VAR_sheep_check_y, VAR_sheep_check_radius, 1160, 29,
                    400, [](CInstance*) { return true; }) == 3)
        Reward(self, other, VAR_sheep_pen_completed);
    if (!True(Get(self, VAR_orchard_completed)) &&
        CountInside(self, other, OBJ_obj_tree, VAR_orchard_check_x, VAR_orchard_check_y, VAR_orchard_check_radius, -643,
                    543, 300, [](CInstance* tree) { return GameCode_FlagOn(Get(tree, VAR_player_made)); }) == 3)
        Reward(self, other, VAR_orchard_completed);
    if (!True(Get(self, VAR_house_completed)) &&
        CountInside(self, other, OBJ_obj_golfplaat, VAR_house_check_x, VAR_house_check_y, VAR_house_check_radius, 235,
                    122, 300,
                    [](CInstance* sheet) { return !GameCode_Less(Get(sheet, VAR_vastgemaakt_count), GValue(2)); }) == 2)
        Reward(self, other, VAR_house_completed);
    return result;
}

// The last of the four goals plays the special jingle, the others the ordinary one at a varied pitch.
VLS_FUNCTION(vls_Script_play_goal_sound)
{
    GameScript script("vls_Script_play_goal_sound", result);
    bool all = true;
    for (GameVariable flag : {VAR_skelter_completed, VAR_sheep_pen_completed, VAR_orchard_completed, VAR_house_completed})
        if (!GameCode_FlagOn(Get(self, flag))) all = false;
    if (all)
        GameCode_CallScript(vls_Script_sound, self, other, GValue(SND_snd_goalAchieved1), GValue(1), GValue(0.05));
    else
        GameCode_CallScript(vls_Script_sound, self, other, GValue(SND_snd_goalAchieved0),
                            GameCode_Call(self, other, BFN_random_range, 0.9, 1.1), GValue(0.05));
    return result;
}

namespace {
// Some tyre swings from the crown's tree.
bool CarriesSwing(CInstance* self, CInstance* other, const GValue& crown)
{
    bool taken = false;
    CInstance* tyre = self;
    CInstance* caller = other;
    for (GameWith with(tyre, caller, OBJ_obj_autoband); with.Next();) {
        const GValue tree = Get(tyre, VAR_my_tree);
        if (GameCode_IsPlainKind(tree.value.kind) && !IsNoone(tree) && Same(On(tree, VAR_top), crown)) taken = true;
    }
    return taken;
}
} // namespace

// After 240 steps with fewer than five apples, an apple is hung in a random
// active crown that holds none and carries no tyre swing (at most 11 picks).
VLS_FUNCTION(vls_Script_zorg_voor_genoeg_appels)
{
    GameScript script("vls_Script_zorg_voor_genoeg_appels", result);
    CInstance* world = self;
    CInstance* caller = other;
    for (GameWith with(world, caller, OBJ_world); with.Next();) {
        if (!GameCode_Less(GameCode_GetGlobal(VAR_appels), GValue(5))) {
            Set(world, VAR_appel_spawn_timer, GValue(0));
            continue;
        }
        Add(world, VAR_appel_spawn_timer, GValue(1));
        if (!GameCode_Greater(Get(world, VAR_appel_spawn_timer), 240)) continue;
        int picks = 0;
        GValue crown = Noone();
        for (;;) {
            const GValue n = GameCode_Call(world, caller, BFN_instance_number, int(OBJ_obj_tree_top));
            const GValue k = GameCode_Call(world, caller, BFN_floor, GameCode_Call(world, caller, BFN_random, n));
            crown = GameCode_Call(world, caller, BFN_instance_find, int(OBJ_obj_tree_top), k);
            const bool taken = CarriesSwing(world, caller, crown);
            ++picks;
            if (picks > 10) break;
            if (GameCode_Less(GameCode_CallScript(vls_Script_apples_in_tree, world, caller, crown), 1) && !taken) break;
        }
        if (picks < 10)
            GameCode_CallScript(vls_Script_spawn_apple, world, caller, crown);
        else
            GameCode_Call(world, caller, BFN_show_debug_message, "appel spawn fail");
        Set(world, VAR_appel_spawn_timer, GValue(0));
    }
    return result;
}

// One apple hanging 0.6 x the crown's radius from its centre, at its height, at a random angle.
VLS_FUNCTION(vls_Script_spawn_apple)
{
    GameScript script("vls_Script_spawn_apple", result);
    const GValue target = GameCode_ArgOr(argc, args, 0, Noone());
    CInstance* crown = self;
    CInstance* caller = other;
    for (GameWith with(crown, caller, target.Int32()); with.Next();) {
        const GValue apple = GameCode_Call(crown, caller, BFN_instance_create, X(crown), Y(crown), int(OBJ_obj_apple));
        GameCode_SetOn(apple, VAR_my_tree_top, Id(crown));
        const GValue dir = GameCode_Call(crown, caller, BFN_random, 360);
        const GValue dist = GValue(0.6) * Get(crown, VAR_radius);
        const GValue ox = Ldx(dist, dir), oy = Ldy(dist, dir);
        GameCode_SetOn(apple, VAR_tree_top_offset_x, ox);
        GameCode_SetOn(apple, VAR_tree_top_offset_y, oy);
        GameCode_SetOn(apple, VAR_tree_top_offset_z, GValue(0));
        GameCode_SetBuiltinOn(apple, BVAR_x, X(crown) + ox);
        GameCode_SetBuiltinOn(apple, BVAR_y, Y(crown) + oy);
        GameCode_SetOn(apple, VAR_z, Get(crown, VAR_z));
    }
    return result;
}

// The apples hanging in the crown, the ones culling switched off included.
VLS_FUNCTION(vls_Script_apples_in_tree)
{
    GameScript script("vls_Script_apples_in_tree", result);
    const GValue crown = GameCode_ArgOr(argc, args, 0, Noone());
    int count = 0;
    CInstance* apple = self;
    CInstance* caller = other;
    for (GameWith with(apple, caller, OBJ_obj_apple); with.Next();)
        if (GameCode_Equal(Get(apple, VAR_my_tree_top), crown)) ++count;
    const GValue world(OBJ_world);
    for (int32_t i = 0; GameCode_Less(GValue(i), On(world, VAR_culled_obj_count)); ++i) {
        const GValue culled = On(world, VAR_culled_obj, i);
        if (IsObject(culled, OBJ_obj_apple) && GameCode_Equal(On(culled, VAR_my_tree_top), crown)) ++count;
    }
    script.Return(GValue(count));
    return result;
}
