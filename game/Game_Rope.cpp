// The rope (obj_rope) and the wire (obj_wire, a rope of another colour): a
// chain of nodes held together by springs between two end items that the
// characters carry. Create lays the nodes on a ring; Step ties the ends (once
// to a sheep's head and a post for a placed rope, or where an end is let go of
// near something ropeable), unties ends whose target is gone, lets held ends
// lead and tied ends be pulled, runs the springs and moves the nodes, and hands
// the nodes' speed to what holds or ties them; Draw draws the chain as one
// curve with the pieces to what holds or ties its end end.
#include "game/Game_Character.h"

VLS_FUNCTION(vls_Script_nearest_ropeable);
VLS_FUNCTION(vls_Script_detach_rope);
VLS_FUNCTION(vls_Script_spring_node);
VLS_FUNCTION(vls_Script_continous_bezier);

using namespace game;

namespace {

// One end of the rope: its end item, its tie and the node it sits on.
struct RopeEnd {
    GameVariable item;     // start_move or end_move
    GameVariable attached; // start_attached_to or end_attached_to
    GameVariable partner;  // the other end's item
};
const RopeEnd kStart{VAR_start_move, VAR_start_attached_to, VAR_end_move};
const RopeEnd kEnd{VAR_end_move, VAR_end_attached_to, VAR_start_move};

int32_t LastNode(CInstance* self) { return (Get(self, VAR_node_count) - GValue(1)).Int32(); }

// Ties the end to the target: its item can't be picked up and the other item sleeps.
void Tie(CInstance* self, const RopeEnd& end, const GValue& target)
{
    Set(self, end.attached, target);
    SetOn(Get(self, end.item), VAR_can_be_picked_up, GValue(0));
    SetOn(Get(self, end.partner), VAR_sleep_item, GValue(1));
}

// The first step of a placed rope: one end to the first sheep's head within
// 200 of an end item, then one end to the first post within 200.
void TieAtStart(CInstance* self, CInstance* other)
{
    CInstance* rope = self;
    const GValue near(200);
    auto closeTo = [&](CInstance* s, GameVariable item) {
        const GValue i = Get(rope, item);
        return GameCode_Less(Dist(s, rope, X(s), Y(s), XOn(i), YOn(i)), near);
    };
    for (GameWith with(self, other, OBJ_obj_schaap); with.Next();) {
        if (closeTo(self, VAR_start_move)) {
            Tie(rope, kStart, Get(self, VAR_hoofd));
            break;
        }
        if (closeTo(self, VAR_end_move)) {
            Tie(rope, kEnd, Get(self, VAR_hoofd));
            break;
        }
    }
    for (GameWith with(self, other, OBJ_obj_paaltje); with.Next();) {
        if (IsNoone(Get(rope, VAR_start_attached_to)) && closeTo(self, VAR_start_move)) {
            Tie(rope, kStart, Id(self));
            break;
        }
        if (IsNoone(Get(rope, VAR_end_attached_to)) && closeTo(self, VAR_end_move)) {
            Tie(rope, kEnd, Id(self));
            break;
        }
    }
}

// An untied end looks for its tie target; let go of near one, it ties to it.
void TieOnRelease(CInstance* self, CInstance* other, const RopeEnd& end, bool announce)
{
    if (!IsNoone(Get(self, end.attached))) return;
    const GValue item = Get(self, end.item);
    SetOn(item, VAR_closest_ropeable,
          GameCode_CallScript(vls_Script_nearest_ropeable, self, other, XOn(item), YOn(item), ZOn(item),
                              Get(self, VAR_attach_max_dist)));
    const GValue target = On(item, VAR_closest_ropeable);
    if (!GameCode_Equal(On(item, VAR_pick_up_count), GValue(0)) ||
        !GameCode_Greater(On(item, VAR_last_pick_up_count), GValue(0)) || IsNoone(target))
        return;
    if (announce) GameCode_Call(self, other, BFN_show_debug_message, "attached");
    Tie(self, end, target);
    GameCode_CallScript(vls_Script_sound_world, self, other, XOn(item), YOn(item), ZOn(item), int(SND_snd_ropeAttach0),
                        GameCode_Call(self, other, BFN_random_range, 0.9, 1.1), 0.3);
}

void SetNode(CInstance* self, int32_t i, const GValue& x, const GValue& y, const GValue& z)
{
    Set(self, VAR_node_x, i, x);
    Set(self, VAR_node_y, i, y);
    Set(self, VAR_node_z, i, z);
}

// A held end item leads its node; a free one follows it.
void HeldLeads(CInstance* self, const RopeEnd& end, int32_t node)
{
    const GValue item = Get(self, end.item);
    if (GameCode_Greater(On(item, VAR_pick_up_count), GValue(0))) {
        SetNode(self, node, XOn(item), YOn(item), ZOn(item));
    } else {
        GameCode_SetBuiltinOn(item, BVAR_x, Get(self, VAR_node_x, node));
        GameCode_SetBuiltinOn(item, BVAR_y, Get(self, VAR_node_y, node));
        SetOn(item, VAR_z, Get(self, VAR_node_z, node));
    }
}

// A tied end's node is drawn half-way to its target.
void PullToTarget(CInstance* self, const RopeEnd& end, int32_t node)
{
    const GValue target = Get(self, end.attached);
    if (IsNoone(target)) return;
    const GValue half(0.5);
    const GValue nx = Get(self, VAR_node_x, node), ny = Get(self, VAR_node_y, node), nz = Get(self, VAR_node_z, node);
    SetNode(self, node, nx + (XOn(target) - nx) * half, ny + (YOn(target) - ny) * half, nz + (ZOn(target) - nz) * half);
}

// The body takes four fifths of the node's speed, and the node stops.
void HandOver(CInstance* self, const GValue& body, int32_t node)
{
    const GValue share(0.8), zero(0);
    AddOn(body, VAR_hspd, Get(self, VAR_node_hspd, node) * share);
    AddOn(body, VAR_vspd, Get(self, VAR_node_vspd, node) * share);
    AddOn(body, VAR_zspd, Get(self, VAR_node_zspd, node) * share);
    Set(self, VAR_node_hspd, node, zero);
    Set(self, VAR_node_vspd, node, zero);
    Set(self, VAR_node_zspd, node, zero);
}

// A new end item: no tie target itself, the rope's thickness, carried by the nodes.
GValue NewEnd(CInstance* self, CInstance* other, const GValue& name)
{
    const GValue item = GameCode_Call(self, other, BFN_instance_create, X(self), Y(self), int(OBJ_obj_moveable));
    SetOn(item, VAR_can_attach_rope, GValue(0));
    SetOn(item, VAR_radius, Get(self, VAR_radius));
    SetOn(item, VAR_name, name);
    SetOn(item, VAR_mass, GValue(3));
    SetOn(item, VAR_closest_ropeable, Noone());
    SetOn(item, VAR_grav, GValue(0));
    return item;
}
} // namespace

VLS_FUNCTION(vls_Object_obj_rope_Create_0)
{
    GameScript event("vls_Object_obj_rope_Create_0", result);
    Set(self, VAR_radius, GValue(3));
    Set(self, VAR_ground_z, GValue(2));
    Set(self, VAR_start_move, NewEnd(self, other, GValue("rope")));
    Set(self, VAR_end_move, NewEnd(self, other, On(Get(self, VAR_start_move), VAR_name)));
    const GValue start = Get(self, VAR_start_move), end = Get(self, VAR_end_move);
    SetOn(start, VAR_ander, end);
    SetOn(end, VAR_ander, start);
    Set(self, VAR_init, GValue(0));
    Set(self, VAR_amount, GValue(0.95));
    Set(self, VAR_length, GValue(35));
    Set(self, VAR_node_grav, GValue(0.4));
    Set(self, VAR_node_fric, GValue(0.92));
    Set(self, VAR_node_count, GValue(5));
    Set(self, VAR_a, GValue(0));
    const GValue zero(0);
    for (int32_t i = 0; GameCode_Less(GValue(i), Get(self, VAR_node_count)); ++i) {
        SetNode(self, i, X(self) + Ldx(Get(self, VAR_length), Get(self, VAR_a)),
                Y(self) + Ldy(Get(self, VAR_length), Get(self, VAR_a)), zero);
        Add(self, VAR_a, GValue(60));
        Set(self, VAR_node_hspd, i, zero);
        Set(self, VAR_node_vspd, i, zero);
        Set(self, VAR_node_zspd, i, zero);
    }
    const int32_t last = LastNode(self);
    for (const auto& [item, node] : {std::make_pair(start, 0), std::make_pair(end, last)}) {
        GameCode_SetBuiltinOn(item, BVAR_x, Get(self, VAR_node_x, node));
        GameCode_SetBuiltinOn(item, BVAR_y, Get(self, VAR_node_y, node));
        SetOn(item, VAR_z, Get(self, VAR_node_z, node));
    }
    Set(self, VAR_start_attached_to, Noone());
    Set(self, VAR_end_attached_to, Noone());
    Set(self, VAR_rope_col, Hex(self, other, 0xB57B4C));
    Set(self, VAR_should_cull, GValue(1));
    Set(self, VAR_player_made, GValue(0));
    GameCode_CallScript(vls_Script_find_camera, self, other);
    return result;
}

VLS_FUNCTION(vls_Object_obj_wire_Create_0)
{
    GameScript event("vls_Object_obj_wire_Create_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    Set(self, VAR_rope_col, Hex(self, other, 0xE5404E));
    return result;
}

VLS_FUNCTION(vls_Object_obj_rope_Step_0)
{
    GameScript event("vls_Object_obj_rope_Step_0", result);
    const GValue id = Id(self);
    if (GameCode_Equal(Get(self, VAR_init), GValue(0))) {
        Set(self, VAR_init, GValue(1));
        if (GameCode_Equal(Get(self, VAR_player_made), GValue(0))) TieAtStart(self, other);
    }
    if (!ExistsReal(self, other, Get(self, VAR_start_attached_to)))
        GameCode_CallScript(vls_Script_detach_rope, self, other, id, 1);
    if (!ExistsReal(self, other, Get(self, VAR_end_attached_to)))
        GameCode_CallScript(vls_Script_detach_rope, self, other, id, 0);

    const GValue start = Get(self, VAR_start_move), end = Get(self, VAR_end_move);
    const GValue half(0.5);
    SetDepth(self, other, Lerp(XOn(start), XOn(end), half), Lerp(YOn(start), YOn(end), half),
             Lerp(ZOn(start), ZOn(end), half));
    for (GameVariable attached : {VAR_start_attached_to, VAR_end_attached_to}) {
        const GValue target = Get(self, attached);
        if (IsNoone(target)) continue;
        GameCode_SetBuiltin(self, BVAR_depth,
                            GameCode_Call(self, other, BFN_max, GameCode_GetBuiltin(self, BVAR_depth),
                                          GameCode_GetBuiltinOn(target, BVAR_depth) + GValue(10)));
    }
    Set(self, VAR_attach_max_dist, GValue(80));
    TieOnRelease(self, other, kStart, false);
    TieOnRelease(self, other, kEnd, true);

    const int32_t last = LastNode(self);
    HeldLeads(self, kStart, 0);
    HeldLeads(self, kEnd, last);
    PullToTarget(self, kStart, 0);
    PullToTarget(self, kEnd, last);

    const GValue amount = Get(self, VAR_amount), length = Get(self, VAR_length);
    for (int32_t i = 1; GameCode_Less(GValue(i), Get(self, VAR_node_count)); ++i) {
        GameCode_CallScript(vls_Script_spring_node, self, other, i - 1, i, amount, length);
        if (i >= 2)
            GameCode_CallScript(vls_Script_spring_node, self, other, i - 2, i, amount * GValue(0.02), length * GValue(2));
    }

    const GValue fric = Get(self, VAR_node_fric);
    const GValue floor = Get(self, VAR_ground_z) + Get(self, VAR_radius);
    const bool startTied = !IsNoone(Get(self, VAR_start_attached_to));
    const bool endTied = !IsNoone(Get(self, VAR_end_attached_to));
    for (int32_t i = 0; GameCode_Less(GValue(i), Get(self, VAR_node_count)); ++i) {
        const bool tied = (i == 0 && startTied) || (i == last && endTied);
        if (!tied) Set(self, VAR_node_zspd, i, Get(self, VAR_node_zspd, i) - Get(self, VAR_node_grav));
        for (GameVariable speed : {VAR_node_hspd, VAR_node_vspd, VAR_node_zspd})
            Set(self, speed, i, Get(self, speed, i) * fric);
        Set(self, VAR_node_x, i, Get(self, VAR_node_x, i) + Get(self, VAR_node_hspd, i));
        Set(self, VAR_node_y, i, Get(self, VAR_node_y, i) + Get(self, VAR_node_vspd, i));
        Set(self, VAR_node_z, i, Get(self, VAR_node_z, i) + Get(self, VAR_node_zspd, i));
        if (!GameCode_Greater(Get(self, VAR_node_z, i), floor)) Set(self, VAR_node_z, i, floor);
    }

    if (GameCode_Greater(On(start, VAR_pick_up_count), GValue(0))) HandOver(self, start, 0);
    if (GameCode_Greater(On(end, VAR_pick_up_count), GValue(0))) HandOver(self, end, last);
    if (!IsNoone(Get(self, VAR_start_attached_to))) HandOver(self, Get(self, VAR_start_attached_to), 0);
    if (!IsNoone(Get(self, VAR_end_attached_to))) HandOver(self, Get(self, VAR_end_attached_to), last);
    return result;
}

VLS_FUNCTION(vls_Object_obj_rope_Draw_0)
{
    GameScript event("vls_Object_obj_rope_Draw_0", result);
    SetColour(self, other, Get(self, VAR_rope_col));
    const GValue width = Get(self, VAR_radius) * GValue(2);
    GameCode_CallScript(vls_Script_continous_bezier, self, other, Get(self, VAR_node_x), Get(self, VAR_node_y),
                        Get(self, VAR_node_z), width, 4);
    const int32_t last = LastNode(self);
    const GValue lx = Get(self, VAR_node_x, last), ly = Get(self, VAR_node_y, last), lz = Get(self, VAR_node_z, last);
    const GValue target = Get(self, VAR_end_attached_to);
    if (!IsNoone(target))
        GameCode_CallScript(vls_Script_line, self, other, lx, ly, lz, XOn(target), YOn(target), ZOn(target), width);
    const GValue end = Get(self, VAR_end_move);
    if (GameCode_Greater(On(end, VAR_pick_up_count), GValue(0)))
        GameCode_CallScript(vls_Script_line, self, other, lx, ly, lz, XOn(end), YOn(end), ZOn(end), width);
    if (!True(GameCode_GetOn(GValue(OBJ_editor), VAR_is_active))) return result;
    auto mark = [&](const GValue& x, const GValue& y, const GValue& z, double r) {
        GameCode_CallScript(vls_Script_circle, self, other, x, y, z, r);
    };
    constexpr int kBlue = 0xFF0000, kRed = 0x0000FF; // the engine's colour words
    SetColour(self, other, kBlue);
    mark(Get(self, VAR_node_x, 0), Get(self, VAR_node_y, 0), Get(self, VAR_node_z, 0), 4);
    mark(lx, ly, lz, 4);
    SetColour(self, other, kRed);
    for (GameVariable item : {VAR_start_move, VAR_end_move}) {
        const GValue i = Get(self, item);
        mark(XOn(i), YOn(i), ZOn(i), 4);
    }
    SetColour(self, other, kRed);
    for (int32_t i = 0; GameCode_Less(GValue(i), Get(self, VAR_node_count)); ++i)
        mark(Get(self, VAR_node_x, i), Get(self, VAR_node_y, i), Get(self, VAR_node_z, i), 2);
    return result;
}
