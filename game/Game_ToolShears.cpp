// The shears (obj_schaar): a one-body tool that closes while the holder's use
// button is down and snips once per press: loose ropes and wires are cut
// apart, tied rope ends near the shears come loose, sheep within reach lose
// their wool, branches still on a felled trunk come off, and ropes tied to a
// beam near the shears are cut; each kind with its own sound, a plain snip
// when nothing was reached.
#include <cstring>

#include "game/Game_Tools.h"

using namespace GameTools;

VLS_FUNCTION(vls_Object_obj_schaar_Create_0)
{
    GameScript event("vls_Object_obj_schaar_Create_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    auto set = [&](GameVariable v, const GValue& value) { Set(self, v, value); };
    set(VAR_radius, 15);
    set(VAR_mass, 2);
    set(VAR_hold_radius, Get(self, VAR_radius));
    set(VAR_angle, GameCode_Call(self, other, BFN_random, 360));
    set(VAR_name, "scissors");
    set(VAR_use_type, "animation");
    set(VAR_do_animation, 0);
    set(VAR_lengte, 35);
    set(VAR_for_x, 0);
    set(VAR_for_y, 0);
    set(VAR_knip_x, 0);
    set(VAR_knip_y, 0);
    set(VAR_knip_z, 0);
    set(VAR_pak_priority, 10);
    set(VAR_use_text, "foutje");
    return result;
}

namespace {

GValue Smoke(CInstance* self, CInstance* other, const GValue& x, const GValue& y)
{
    const GValue smoke = GameCode_Call(self, other, BFN_instance_create, x, y, int(OBJ_obj_smoke));
    SetOn(smoke, VAR_part_scale, 0.3);
    return smoke;
}

// The rope's snip as the running instance: a rope tied nowhere is cut apart
// by a node within its `length` of the shears; a tied end comes loose when its
// end item is within 30. True when the rope was cut.
bool SnipRope(CInstance* self, CInstance* other, const GValue& sx, const GValue& sy)
{
    const GValue rope = Id(self);
    const GValue start = Get(self, VAR_start_move), end = Get(self, VAR_end_move);
    if (IsNoone(Get(self, VAR_start_attached_to)) && IsNoone(Get(self, VAR_end_attached_to))) {
        bool caught = false;
        for (int32_t i = 0; !caught && GameCode_Less(GValue(i), Get(self, VAR_node_count)); ++i)
            caught = GameCode_Less(Dist(self, other, sx, sy, Get(self, VAR_node_x, i), Get(self, VAR_node_y, i)),
                                   Get(self, VAR_length));
        if (!caught) return false;
        auto mid = [&](const GValue& a, const GValue& b) { return Lerp(a, b, 0.5); };
        const GValue mx = mid(XOn(start), XOn(end)), my = mid(YOn(start), YOn(end));
        const GValue mz = mid(ZOn(start), ZOn(end));
        for (int k = 0; k < 2; ++k) {
            const GValue px = mx + GameCode_Call(self, other, BFN_random_range, -40, 40);
            const GValue py = my + GameCode_Call(self, other, BFN_random_range, -40, 40);
            if (True(Get(self, VAR_player_made)))
                SetOn(GameCode_Call(self, other, BFN_instance_create, px, py, int(OBJ_obj_wol)), VAR_z, mz);
            Smoke(self, other, px, py);
        }
        GameCode_Call(self, other, BFN_instance_destroy, rope);
        return true;
    }
    bool cut = false;
    const struct {
        GameVariable tiedTo;
        GValue item;
        int start;
    } ends[] = {{VAR_start_attached_to, start, 1}, {VAR_end_attached_to, end, 0}};
    for (const auto& e : ends) {
        if (IsNoone(Get(self, e.tiedTo))) continue;
        if (!GameCode_Less(Dist(self, other, sx, sy, XOn(e.item), YOn(e.item)), GValue(30))) continue;
        SetOn(Smoke(self, other, XOn(e.item), YOn(e.item)), VAR_z, ZOn(e.item));
        GameCode_CallScript(vls_Script_detach_rope, self, other, rope, e.start);
        cut = true;
    }
    return cut;
}

// The sheep's snip as the running instance: the wool of a sheep whose body
// segment is closer to the shears than twice its radius flies off in two pieces.
bool SnipSheep(CInstance* self, CInstance* other, const GValue& sx, const GValue& sy)
{
    const GValue reach = GValue(2) * Get(self, VAR_radius);
    const GValue end = Get(self, VAR_ander);
    if (!GameCode_FlagOn(Get(self, VAR_has_wol))) return false;
    if (!GameCode_Less(GameCode_CallScript(vls_Script_point_line_distance_2d_squared, self, other, sx, sy, X(self),
                                           Y(self), XOn(end), YOn(end), 1),
                       reach * reach))
        return false;
    Set(self, VAR_has_wol, 0);
    GameCode_CallScript(
        vls_Script_sound_world, self, other, X(self), Y(self), Z(self),
        GameCode_Call(self, other, BFN_choose, int(SND_snd_schaarKnip_schaap0), int(SND_snd_schaarKnip_schaap1)), 1,
        0.3, 0);
    for (int k = 0; k < 2; ++k) {
        const GValue wool = GameCode_Call(self, other, BFN_instance_create, X(self), Y(self), int(OBJ_obj_wol));
        const GValue dir = GameCode_Call(self, other, BFN_random, 360);
        const GValue speed = GameCode_Call(self, other, BFN_random_range, 1, 3);
        SetOn(wool, VAR_hspd, Ldx(speed, dir));
        SetOn(wool, VAR_vspd, Ldy(speed, dir));
        SetOn(wool, VAR_zspd, 4);
    }
    return true;
}

// The branch's snip as the running instance: a branch of a felled trunk near
// the shears comes off as a free stick.
void SnipBranch(CInstance* self, CInstance* other, const GValue& sx, const GValue& sy)
{
    if (!TextIs(Get(self, VAR_state), "tak")) return;
    if (!GameCode_Less(Dist(self, other, X(self), Y(self), sx, sy), Get(self, VAR_radius) * GValue(1.4))) return;
    AddOn(Get(self, VAR_my_balk), VAR_takken_count_real, GValue(-1));
    Set(self, VAR_my_balk, Noone());
    Add(self, VAR_radius, (GValue(22) - Get(self, VAR_radius)) * GValue(0.5));
    Set(self, VAR_state, "free");
    Set(self, VAR_is_item, 0);
}

void RopeSound(CInstance* self, CInstance* other, const GValue& x, const GValue& y, const GValue& z)
{
    GameCode_CallScript(
        vls_Script_sound_world, self, other, x, y, z,
        GameCode_Call(self, other, BFN_choose, int(SND_snd_schaarKnip_touw0), int(SND_snd_schaarKnip_touw1)),
        GameCode_Call(self, other, BFN_random_range, 0.9, 1.1), 0.3);
}

void Snip(CInstance* self, CInstance* other)
{
    bool nothingCut = true;
    const GValue sx = X(self), sy = Y(self);
    // A cut rope snips as the running instance, through its own camera, at its
    // place as the cut found it (a rope cut apart is destroyed by then, and
    // keeps its variables until the end of the step's stage).
    for (GameWith with(self, other, OBJ_obj_rope); with.Next();) {
        const GValue rx = X(self), ry = Y(self);
        if (!SnipRope(self, other, sx, sy)) continue;
        nothingCut = false;
        RopeSound(self, other, rx, ry, 0);
    }
    for (GameWith with(self, other, OBJ_obj_schaap); with.Next();)
        if (SnipSheep(self, other, sx, sy)) nothingCut = false;
    for (GameWith with(self, other, OBJ_obj_stok); with.Next();) SnipBranch(self, other, sx, sy);
    if (True(GameCode_CallScript(vls_Script_balk_knip, self, other, sx, sy, Z(self)))) {
        RopeSound(self, other, sx, sy, Z(self));
        nothingCut = false;
    }
    if (nothingCut)
        GameCode_CallScript(
            vls_Script_sound_world, self, other, sx, sy, Z(self),
            GameCode_Call(self, other, BFN_choose, int(SND_snd_schaarKnip_normal0), int(SND_snd_schaarKnip_normal1)),
            1, 0.3);
}
} // namespace

VLS_FUNCTION(vls_Object_obj_schaar_Step_0)
{
    GameScript event("vls_Object_obj_schaar_Step_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    auto get = [&](GameVariable v) { return Get(self, v); };
    SetDepth(self, other, X(self), Y(self), Z(self));
    Set(self, VAR_use_text, UsePrompt(self, " to cut"));
    if (ExistsReal(self, other, OBJ_obj_wol)) Set(self, VAR_use_text, "");
    const GValue closing = get(VAR_radius) - GValue(13) * get(VAR_do_animation);
    Add(self, VAR_hold_radius, (closing - get(VAR_hold_radius)) * GValue(0.4));
    Set(self, VAR_knip_x, X(self) + get(VAR_for_x) * GValue(30));
    Set(self, VAR_knip_y, Y(self) + get(VAR_for_y) * GValue(30));
    Set(self, VAR_knip_z, Z(self));
    if (GameCode_FlagOn(get(VAR_do_animation)) && !True(get(VAR_last_do_animation))) Snip(self, other);
    Set(self, VAR_last_do_animation, get(VAR_do_animation));
    return result;
}

VLS_FUNCTION(vls_Object_obj_schaar_Step_2)
{
    GameScript event("vls_Object_obj_schaar_Step_2", result);
    GameCode_Call(self, other, BFN_event_inherited);
    CollideBoundaryDoubled(self, other);
    return result;
}

// Two pale blades crossing at a pivot 20 ahead, brown handles to the finger
// rings, which close in while the button is held; the cut marker in the editor.
VLS_FUNCTION(vls_Object_obj_schaar_Draw_0)
{
    GameScript event("vls_Object_obj_schaar_Draw_0", result);
    auto get = [&](GameVariable v) { return Get(self, v); };
    auto ldx = [&](const GValue& l, const GValue& d) { return Ldx(l, d); };
    auto ldy = [&](const GValue& l, const GValue& d) { return Ldy(l, d); };
    SetColour(self, other, Hex(self, other, 0xFFDECC));
    if (GameCode_Greater(get(VAR_pick_up_count), GValue(0))) Set(self, VAR_angle, get(VAR_pick_up_angle));
    const GValue angle = get(VAR_angle), one(1);
    const GValue sideX = ldx(one, angle + GValue(90)), sideY = ldy(one, angle + GValue(90));
    Set(self, VAR_for_x, ldx(one, angle));
    Set(self, VAR_for_y, ldy(one, angle));
    const GValue x = X(self), y = Y(self), z = Z(self), r = get(VAR_hold_radius);
    const GValue px = x + get(VAR_for_x) * GValue(20), py = y + get(VAR_for_y) * GValue(20);
    const GValue ax = x + sideX * r, ay = y + sideY * r, bx = x - sideX * r, by = y - sideY * r;
    const GValue lengte = get(VAR_lengte);
    for (const GValue* ring : {&ax, &bx}) {
        const GValue& rx = *ring;
        const GValue& ry = ring == &ax ? ay : by;
        const GValue dir = Dir(rx, ry, px, py);
        GameCode_CallScript(vls_Script_line, self, other, px, py, z, px + ldx(lengte, dir), py + ldy(lengte, dir), z, 5);
    }
    SetColour(self, other, Hex(self, other, 0x996846));
    GameCode_CallScript(vls_Script_line, self, other, ax, ay, z, px, py, z, 5);
    GameCode_CallScript(vls_Script_line, self, other, bx, by, z, px, py, z, 5);
    GameCode_CallScript(vls_Script_circle, self, other, ax, ay, z, 2.5);
    GameCode_CallScript(vls_Script_circle, self, other, bx, by, z, 2.5);
    const GValue editor(OBJ_editor);
    if (Exists(self, other, editor) && True(On(editor, VAR_is_active))) {
        SetColour(self, other, 255);
        GameCode_CallScript(vls_Script_circle, self, other, get(VAR_knip_x), get(VAR_knip_y), get(VAR_knip_z), 4);
    }
    return result;
}
