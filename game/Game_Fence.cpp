// Fences the player builds: the invisible fence segment (obj_hek, the base of
// every chain link), the wooden post with its rails and gates, the fence
// option between two posts, the swinging gate and the fixed old fence.
#include "game/Game_Fence.h"

using namespace game;

VLS_FUNCTION(vls_Script_create_hek_optie);
VLS_FUNCTION(vls_Script_remove_from_array);
VLS_FUNCTION(vls_Script_spring_to_point);
VLS_FUNCTION(vls_Script_mark_as_static);

bool GameFence_EditorActive() { return True(On(GValue(OBJ_editor), VAR_is_active)); }

// --- obj_hek: one link of a chain ------------------------------------------------------------------

VLS_FUNCTION(vls_Object_obj_hek_Create_0)
{
    GameScript event("vls_Object_obj_hek_Create_0", result);
    Set(self, VAR_next, Noone());
    Set(self, VAR_height, 0);
    Set(self, VAR_radius, 5);
    Set(self, VAR_is_capsule, 1);
    Set(self, VAR_z, Get(self, VAR_height));
    Set(self, VAR_ander, Get(self, VAR_next));
    Set(self, VAR_min_sta_t, 0);
    Set(self, VAR_max_sta_t, 1);
    Set(self, VAR_sta_z_offset, -9);
    Set(self, VAR_sta_radius, 5);
    Set(self, VAR_standable, 1);
    Set(self, VAR_hspd, 0);
    Set(self, VAR_vspd, 0);
    Set(self, VAR_zspd, 0);
    Set(self, VAR_allowed_sta_t_count, 0);
    GameCode_CallScript(vls_Script_find_camera, self, other);
    return result;
}

// Drops a link whose far end is gone (a culled one stays), keeps the heights
// in line and hands this segment's height to the far end.
VLS_FUNCTION(vls_Object_obj_hek_Step_0)
{
    GameScript event("vls_Object_obj_hek_Step_0", result);
    if (!IsNoone(Get(self, VAR_next)) && !ExistsReal(self, other, Get(self, VAR_next))) Set(self, VAR_next, Noone());
    Set(self, VAR_z, Get(self, VAR_height));
    Set(self, VAR_ander, Get(self, VAR_next));
    const GValue next = Get(self, VAR_next);
    if (!IsNoone(next)) SetOn(next, VAR_z, Get(self, VAR_z));
    return result;
}

// --- obj_paaltje: a fence post -------------------------------------------------------------------

VLS_FUNCTION(vls_Object_obj_paaltje_Create_0)
{
    GameScript event("vls_Object_obj_paaltje_Create_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    Set(self, VAR_z, 0);
    Set(self, VAR_radius, 8);
    Set(self, VAR_sta_radius, Get(self, VAR_radius));
    Set(self, VAR_sta_z_offset, 0);
    Set(self, VAR_x_start, X(self));
    Set(self, VAR_y_start, Y(self));
    Set(self, VAR_height, GameCode_Call(self, other, BFN_random_range, 40, 50));
    Set(self, VAR_xoff, GameCode_Call(self, other, BFN_random_range, -3, 3));
    Set(self, VAR_yoff, GameCode_Call(self, other, BFN_random_range, -3, 3));
    Set(self, VAR_should_cull, 1);
    Set(self, VAR_preplaced, 0);
    Set(self, VAR_next_hekjes, 0, Noone());
    Set(self, VAR_next_hekjes_count, 0);
    Set(self, VAR_can_be_picked_up, 0);
    Set(self, VAR_player_made, 0);
    Set(self, VAR_checked, 0);
    Set(self, VAR_gates, 0, Noone());
    Set(self, VAR_gate_count, 0);
    return result;
}

namespace {
// A stick lying where a rail from post p (self's view) to post n was: at the
// midpoint, at three quarters of p's height, turned along the rail; its alarm
// is cancelled so that it does not turn itself into a fence again.
void RailStick(CInstance* self, CInstance* other, CInstance* p, const GValue& n)
{
    const GValue stick =
        GameCode_Call(self, other, BFN_instance_create, (X(p) + XOn(n)) / GValue(2), (Y(p) + YOn(n)) / GValue(2),
                      int(OBJ_obj_stok));
    GameCode_SetBuiltinOn(stick, BVAR_alarm, 0, GValue(0));
    SetOn(stick, VAR_z, GValue(0.75) * Get(p, VAR_height));
    SetOn(stick, VAR_angle, Dir(X(p), Y(p), XOn(n), YOn(n)));
}

// A hole within 30: the post falls apart into one stick per rail leaving it,
// one per rail reaching it (those rails leave their posts' lists), one at its
// place; its gates go with it.
void KnockDown(CInstance* self, CInstance* other)
{
    const GValue me = Id(self);
    for (int32_t i = 0; GameCode_Less(GValue(i), Get(self, VAR_next_hekjes_count)); ++i)
        RailStick(self, other, self, Get(self, VAR_next_hekjes, i));
    CInstance* s = self;
    CInstance* o = other;
    for (GameWith with(s, o, OBJ_obj_paaltje); with.Next();) {
        for (int32_t i = 0; GameCode_Less(GValue(i), Get(s, VAR_next_hekjes_count)); ++i) {
            if (!GameCode_Equal(Get(s, VAR_next_hekjes, i), me)) continue;
            RailStick(s, o, s, me);
            Set(s, VAR_next_hekjes_count,
                GameCode_CallScript(vls_Script_remove_from_array, s, o, Get(s, VAR_next_hekjes),
                                    Get(s, VAR_next_hekjes_count), me));
        }
    }
    for (int32_t i = 0; GameCode_Less(GValue(i), Get(self, VAR_gate_count)); ++i)
        GameCode_Call(self, other, BFN_instance_destroy, Get(self, VAR_gates, i));
    const GValue stick = GameCode_Call(self, other, BFN_instance_create, X(self), Y(self), int(OBJ_obj_stok));
    GameCode_SetBuiltinOn(stick, BVAR_alarm, 0, GValue(0));
    GameCode_Call(self, other, BFN_instance_destroy);
}
} // namespace

VLS_FUNCTION(vls_Object_obj_paaltje_Step_0)
{
    GameScript event("vls_Object_obj_paaltje_Step_0", result);
    SetDepth(self, other, X(self), Y(self), GValue(0));
    Set(self, VAR_ground_z, Get(self, VAR_radius) * GValue(2));
    if (True(Get(self, VAR_moved_in_editor))) {
        Set(self, VAR_x_start, X(self));
        Set(self, VAR_y_start, Y(self));
        Set(self, VAR_moved_in_editor, 0);
    }
    Set(self, VAR_standable, GameCode_Equal(Get(self, VAR_next_hekjes_count), GValue(0)) ? 1 : 0);
    const GValue hole = GameCode_Call(self, other, BFN_instance_nearest, X(self), Y(self), int(OBJ_obj_gat));
    if (!IsNoone(hole) && GameCode_Less(Dist(self, other, X(self), Y(self), XOn(hole), YOn(hole)), GValue(30)))
        KnockDown(self, other);
    GameCode_CallScript(vls_Script_create_hek_optie, self, other);
    return result;
}

VLS_FUNCTION(vls_Object_obj_paaltje_Draw_0)
{
    GameScript event("vls_Object_obj_paaltje_Draw_0", result);
    SetColour(self, other, Hex(self, other, 0x705142));
    SetX(self, Get(self, VAR_x_start) + Get(self, VAR_xoff));
    SetY(self, Get(self, VAR_y_start) + Get(self, VAR_yoff));
    Set(self, VAR_z, Get(self, VAR_height));
    const GValue x = X(self), y = Y(self), z = Get(self, VAR_z), r = Get(self, VAR_radius);
    const GValue xs = Get(self, VAR_x_start), ys = Get(self, VAR_y_start);
    GameCode_CallScript(vls_Script_line, self, other, xs, ys, 0, x, y, z + r, r, 0);
    const GValue q(0.75);
    for (int32_t i = 0; GameCode_Less(GValue(i), Get(self, VAR_next_hekjes_count)); ++i) {
        const GValue n = Get(self, VAR_next_hekjes, i);
        if (!Exists(self, other, n)) continue;
        GameCode_CallScript(vls_Script_line, self, other, Lerp(xs, x, q), Lerp(ys, y, q), Lerp(GValue(0), z, q),
                            Lerp(On(n, VAR_x_start), XOn(n), q), Lerp(On(n, VAR_y_start), YOn(n), q),
                            Lerp(GValue(0), On(n, VAR_z), q), r, 1);
    }
    // A gate: two rails and three braces from the post to its swinging end.
    const struct {
        double t1, h1, t2, h2;
    } braces[] = {{0.23, 0.9, 0.18, 0.15}, {0.46, 0.15, 0.51, 0.9}, {0.81, 0.15, 0.82, 0.9}};
    for (int32_t i = 0; GameCode_Less(GValue(i), Get(self, VAR_gate_count)); ++i) {
        const GValue gate = Get(self, VAR_gates, i);
        // A gate deleted by other means (the editor) has no swinging end to draw to.
        if (!Exists(self, other, gate)) continue;
        const GValue a = On(gate, VAR_ander), h = Get(self, VAR_height);
        const GValue ax = XOn(a), ay = YOn(a);
        GameCode_CallScript(vls_Script_line, self, other, x, y, GValue(0.9) * h, ax, ay, GValue(0.9) * h, r, 1);
        GameCode_CallScript(vls_Script_line, self, other, x, y, GValue(0.15) * h, ax, ay, GValue(0.15) * h, r, 0);
        for (const auto& b : braces)
            GameCode_CallScript(vls_Script_line, self, other, Lerp(x, ax, GValue(b.t1)), Lerp(y, ay, GValue(b.t1)),
                                GValue(b.h1) * h, Lerp(x, ax, GValue(b.t2)), Lerp(y, ay, GValue(b.t2)),
                                GValue(b.h2) * h, r, 0);
    }
    return result;
}

// --- obj_hek_optie: where a fence can be built -----------------------------------------------------

VLS_FUNCTION(vls_Object_obj_hek_optie_Create_0)
{
    GameScript event("vls_Object_obj_hek_optie_Create_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    Set(self, VAR_used, 0);
    Set(self, VAR_hek, Noone());
    Set(self, VAR_is_item, 0);
    Set(self, VAR_standable, 0);
    Set(self, VAR_should_cull, 0);
    Set(self, VAR_z, 20);
    Set(self, VAR_grav, 0);
    Set(self, VAR_craftable, 1);
    return result;
}

// When either post is gone the option goes, taking its fence segment along.
VLS_FUNCTION(vls_Object_obj_hek_optie_Step_0)
{
    GameScript event("vls_Object_obj_hek_optie_Step_0", result);
    if (ExistsReal(self, other, Get(self, VAR_paaltje1)) && ExistsReal(self, other, Get(self, VAR_paaltje2)))
        return result;
    const GValue hek = Get(self, VAR_hek);
    if (True(Get(self, VAR_used)) && Exists(self, other, hek)) GameCode_Call(self, other, BFN_instance_destroy, hek);
    GameCode_Call(self, other, BFN_instance_destroy);
    return result;
}

VLS_FUNCTION(vls_Object_obj_hek_optie_Draw_0)
{
    GameScript event("vls_Object_obj_hek_optie_Draw_0", result);
    if (!GameFence_EditorActive()) return result;
    SetColour(self, other, True(Get(self, VAR_used)) ? 255 : 32768);
    GameCode_CallScript(vls_Script_circle, self, other, X(self), Y(self), Get(self, VAR_z), 5);
    return result;
}

// --- obj_hek_gate: a gate swinging about its hinge ------------------------------------------------

VLS_FUNCTION(vls_Object_obj_hek_gate_Create_0)
{
    GameScript event("vls_Object_obj_hek_gate_Create_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    const GValue ander = Get(self, VAR_ander);
    auto both = [&](GameVariable v, const GValue& value) {
        Set(self, v, value);
        SetOn(ander, v, value);
    };
    both(VAR_til_samen, 0);
    Set(self, VAR_set_ander_pos, 0);
    Set(self, VAR_is_item, 0);
    SetOn(ander, VAR_is_item, 1);
    both(VAR_radius, 14);
    both(VAR_ground_z, 21);
    both(VAR_mass, 5);
    Set(self, VAR_min_sta_t, 0);
    Set(self, VAR_max_sta_t, 1);
    Set(self, VAR_sta_radius, 2);
    Set(self, VAR_attach_x, X(self));
    Set(self, VAR_attach_y, Y(self));
    both(VAR_grav, 0);
    Set(self, VAR_rigidity, 0.95);
    both(VAR_collide_only_with_statics, 0);
    both(VAR_do_collision, 1);
    SetOn(ander, VAR_custom_talk, GValue("hold gate"));
    return result;
}

// The hinge is pulled back to its post and damped; both ends hang at ground_z.
VLS_FUNCTION(vls_Object_obj_hek_gate_Step_0)
{
    GameScript event("vls_Object_obj_hek_gate_Step_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    GameCode_CallScript(vls_Script_spring_to_point, self, other, Id(self), Get(self, VAR_attach_x),
                        Get(self, VAR_attach_y), 0, 0, 0.95);
    for (GameVariable v : {VAR_hspd, VAR_vspd, VAR_zspd}) Set(self, v, Get(self, v) * GValue(0.8));
    Set(self, VAR_z, Get(self, VAR_ground_z));
    SetOn(Get(self, VAR_ander), VAR_z, Get(self, VAR_ground_z));
    return result;
}

namespace {
// The editor's red line from an end to the other.
void EditorLine(CInstance* self, CInstance* other)
{
    const GValue a = Get(self, VAR_ander);
    SetColour(self, other, 255);
    GameCode_CallScript(vls_Script_line, self, other, X(self), Y(self), Get(self, VAR_z), XOn(a), YOn(a),
                        On(a, VAR_z), 3, 0);
}
} // namespace

VLS_FUNCTION(vls_Object_obj_hek_gate_Draw_0)
{
    GameScript event("vls_Object_obj_hek_gate_Draw_0", result);
    if (!GameFence_EditorActive()) return result;
    GameCode_Call(self, other, BFN_event_inherited);
    EditorLine(self, other);
    return result;
}

// --- obj_hek_oud: a fixed length of old fence ------------------------------------------------------

VLS_FUNCTION(vls_Object_obj_hek_oud_Create_0)
{
    GameScript event("vls_Object_obj_hek_oud_Create_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    GameCode_CallScript(vls_Script_mark_as_static, self, other, Id(self));
    Set(self, VAR_set_ander_pos, 0);
    Set(self, VAR_is_item, 0);
    SetOn(Get(self, VAR_ander), VAR_is_item, 0);
    Set(self, VAR_radius, 15);
    Set(self, VAR_min_sta_t, 0.1);
    Set(self, VAR_max_sta_t, 0.9);
    Set(self, VAR_sta_radius, 2);
    return result;
}

VLS_FUNCTION(vls_Object_obj_hek_oud_Draw_0)
{
    GameScript event("vls_Object_obj_hek_oud_Draw_0", result);
    if (GameFence_EditorActive()) EditorLine(self, other);
    return result;
}
