// What a completed craft leaves in the world: the outcome scripts run by the
// moving item's end step with (moving item, partner) as arguments, as the new
// object when the recipe makes one, else as the moving item. An item keeps
// living when its destroy_on_craft is cleared here; every other one goes.
#include "game/Game_Character.h"
#include "game/Game_Player.h"

using namespace game;

namespace {
void Keep(const GValue& item) { SetOn(item, VAR_destroy_on_craft, GValue(0)); }
// Appends value to the counted list of an instance (the element at the count, then the count + 1).
void AppendOn(const GValue& owner, GameVariable list, GameVariable count, const GValue& value)
{
    const GValue n = On(owner, count);
    GameCode_SetOn(owner, list, n.Int32(), value);
    SetOn(owner, count, n + GValue(1));
}
// Uses x and y only, so a difference in height between two posts does not lengthen the fence or
// gate.
GValue GroundDistance(CInstance* self, CInstance* other, const GValue& p1, const GValue& p2)
{
    return Dist(self, other, XOn(p1), YOn(p1), XOn(p2), YOn(p2));
}
} // namespace

VLS_FUNCTION(vls_Script_craft_small_ladder)
{
    GameScript script("vls_Script_craft_small_ladder", result);
    Set(self, VAR_length, GValue(80));
    // With the length just set to 80 this is 18 / 80 = 0.225.
    Set(self, VAR_tree_part, GValue(18) / Get(self, VAR_length));
    return result;
}

VLS_FUNCTION(vls_Script_craft_attach_wheel)
{
    GameScript script("vls_Script_craft_attach_wheel", result);
    const GValue wheel = GameCode_Arg(args, 1);
    Keep(wheel);
    // The "fix wheel" recipe asks for a wheel whose attached is clear, so setting it takes this
    // wheel out of that recipe.
    SetOn(wheel, VAR_attached, GValue(1));
    return result;
}

VLS_FUNCTION(vls_Script_combine_ladders)
{
    GameScript script("vls_Script_combine_ladders", result);
    const GValue a = GameCode_Arg(args, 0), b = GameCode_Arg(args, 1);
    // Two small ladders of 80 give a length of 160 and a tree_part of 25 / 160 = 0.15625.
    Set(self, VAR_length, On(a, VAR_length) + On(b, VAR_length));
    Set(self, VAR_tree_part, GValue(25) / Get(self, VAR_length));
    Set(self, VAR_set_ander_pos, GValue(0));
    // Centred on the end that was met, along the partner ladder.
    const GValue bAnder = On(b, VAR_ander);
    const GValue bx = XOn(b), by = YOn(b);
    const GValue dir = Dir(bx, by, XOn(bAnder), YOn(bAnder));
    const GValue half = Get(self, VAR_length) / GValue(2);
    // Half the length goes to each side of the partner's position. With a length of 160, direction
    // 0 and the partner at x 100, this end lands at x 20 and ander at x 180, which are 160 apart
    // again.
    const GValue dx = Ldx(half, dir);
    const GValue dy = Ldy(half, dir);
    SetX(self, bx - dx);
    SetY(self, by - dy);
    const GValue ander = Get(self, VAR_ander);
    GameCode_SetBuiltinOn(ander, BVAR_x, bx + dx);
    GameCode_SetBuiltinOn(ander, BVAR_y, by + dy);
    return result;
}

VLS_FUNCTION(vls_Script_stick_in_ground)
{
    GameScript script("vls_Script_stick_in_ground", result);
    // Runs as the new post. With player_made set, create_hek_optie no longer stops at the post's
    // checked flag.
    Set(self, VAR_player_made, GValue(1));
    return result;
}

VLS_FUNCTION(vls_Script_maak_hekje)
{
    GameScript script("vls_Script_maak_hekje", result);
    const GValue option = GameCode_Arg(args, 1);
    const GValue p1 = On(option, VAR_paaltje1), p2 = On(option, VAR_paaltje2);
    // Only p1 records the connection; p2 gets no entry pointing back.
    AppendOn(p1, VAR_next_hekjes, VAR_next_hekjes_count, p2);
    // Match offers "make fence" only while used is clear, so one option yields one fence. The
    // option itself lives on and keeps the fence in hek.
    SetOn(option, VAR_used, GValue(1));
    Keep(option);
    const GValue fence = GameCode_Call(self, other, BFN_instance_create, XOn(p1), YOn(p1), int(OBJ_obj_hek));
    SetOn(fence, VAR_next, p2);
    // The fence takes its height from p1's z alone.
    SetOn(fence, VAR_height, On(p1, VAR_z));
    SetOn(fence, VAR_length, GroundDistance(self, other, p1, p2));
    SetOn(option, VAR_hek, fence);
    return result;
}

VLS_FUNCTION(vls_Script_place_head_on_scarecrow)
{
    GameScript script("vls_Script_place_head_on_scarecrow", result);
    const GValue scarecrow = GameCode_Arg(args, 1);
    Keep(scarecrow);
    SetOn(scarecrow, VAR_has_head, GValue(1));
    return result;
}

VLS_FUNCTION(vls_Script_plant_seed)
{
    GameScript script("vls_Script_plant_seed", result);
    Set(self, VAR_state, GValue("planted"));
    return result;
}

VLS_FUNCTION(vls_Script_maak_gate)
{
    GameScript script("vls_Script_maak_gate", result);
    const GValue option = GameCode_Arg(args, 1);
    Keep(option);
    SetOn(option, VAR_used, GValue(1));
    const GValue p1 = On(option, VAR_paaltje1), p2 = On(option, VAR_paaltje2);
    const GValue gate = GameCode_Call(self, other, BFN_instance_create, XOn(p1), YOn(p1), int(OBJ_obj_hek_gate));
    // The gate was created at p1, so only its other end has to be moved, to p2.
    const GValue far = On(gate, VAR_ander);
    GameCode_SetBuiltinOn(far, BVAR_x, XOn(p2));
    GameCode_SetBuiltinOn(far, BVAR_y, YOn(p2));
    SetOn(gate, VAR_length, GroundDistance(self, other, p1, p2));
    // The list here holds the gate instance itself, while next_hekjes in maak_hekje holds the post
    // at the far end.
    AppendOn(p1, VAR_gates, VAR_gate_count, gate);
    return result;
}

VLS_FUNCTION(vls_Script_feed_sheep)
{
    GameScript script("vls_Script_feed_sheep", result);
    const GValue sheep = GameCode_Arg(args, 1);
    Keep(sheep);
    SetOn(sheep, VAR_has_wol, GValue(1));
    return result;
}

VLS_FUNCTION(vls_Script_combine_treasure_maps)
{
    GameScript script("vls_Script_combine_treasure_maps", result);
    const GValue a = GameCode_Arg(args, 0), b = GameCode_Arg(args, 1);
    // Merges the four piece flags into b. Only set flags are copied, so b loses nothing: a with
    // pieces 0 and 2 and b with piece 1 leave b with 0, 1 and 2.
    for (int32_t i = 0; i < 4; ++i)
        if (True(On(a, VAR_pieces, i))) GameCode_SetOn(b, VAR_pieces, i, GValue(1));
    // The merged map is b, so a is marked to go and b to stay, whatever the flags held before.
    SetOn(a, VAR_destroy_on_craft, GValue(1));
    Keep(b);
    return result;
}

VLS_FUNCTION(vls_Script_attach_kart)
{
    GameScript script("vls_Script_attach_kart", result);
    const GValue a = GameCode_Arg(args, 0), b = GameCode_Arg(args, 1);
    // The cart is hitched whichever of the two was carried: the cart's second
    // end or the go-kart.
    GValue cart = On(a, VAR_ander), kart = b;
    // Looks at a's other end first. If that is no obj_karretje, b is taken as the cart's end and a
    // as the go-kart, without a further check.
    if (!player::IsObject(cart, OBJ_obj_karretje)) {
        cart = On(b, VAR_ander);
        kart = a;
    }
    // The link is written on the cart only, and both items stay in the world.
    SetOn(cart, VAR_attached_to, kart);
    Keep(a);
    Keep(b);
    return result;
}

VLS_FUNCTION(vls_Script_make_rope)
{
    GameScript script("vls_Script_make_rope", result);
    Set(self, VAR_player_made, GValue(1));
    return result;
}
