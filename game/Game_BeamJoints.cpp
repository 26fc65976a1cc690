// Rope points and joints of the beam family (beams, roofing sheets, planks):
// a rope point is a knot at a fraction along the body, where joints to other
// bodies are recorded; a roofing sheet rests on a beam's sheet points. Joining
// (connect_balken), undoing a record (disconnect_balken), freeing a sheet
// (disconnect_golfplaat), adding, cutting and removing rope points
// (balk_add_touw, balk_knip, balk_remove_touw) and untying a free rope's end
// (detach_rope). Records live on the body's leader; both ends of a body carry
// its joint count, vastgemaakt_count.
#include <algorithm>
#include <vector>

#include "game/Game_Character.h"
#include "game/Game_Player.h"

VLS_FUNCTION(vls_Script_connect_capsules);
VLS_FUNCTION(vls_Script_disconnect_capsules);
VLS_FUNCTION(vls_Script_disconnect_balken);
VLS_FUNCTION(vls_Script_balk_remove_touw);

using namespace game;

namespace {
GValue Row(const GValue& beam, GameVariable table, int32_t row, int32_t column)
{
    return On(beam, table, GameIndex(row, column));
}
void SetRow(const GValue& beam, GameVariable table, int32_t row, int32_t column, const GValue& value)
{
    GameCode_SetOn(beam, table, GameIndex(row, column), value);
}
// Appends (body, t) to the joint list of rope point i of the beam.
void AppendJoint(const GValue& beam, int32_t i, const GValue& body, const GValue& t)
{
    const GValue n = On(beam, VAR_touw_connection_count, i);
    SetRow(beam, VAR_touw_connections, i, n.Int32(), body);
    SetRow(beam, VAR_touw_connections_t, i, n.Int32(), t);
    GameCode_SetOn(beam, VAR_touw_connection_count, i, n + GValue(1));
}
// Adds change to the joint count of both ends of a body.
void CountOn(const GValue& leader, const GValue& change)
{
    AddOn(leader, VAR_vastgemaakt_count, change);
    AddOn(On(leader, VAR_ander), VAR_vastgemaakt_count, change);
}
// The bodies recorded at rope point i, as the list stands now.
std::vector<GValue> JointsAt(const GValue& beam, int32_t i)
{
    std::vector<GValue> bodies;
    const int32_t n = On(beam, VAR_touw_connection_count, i).Int32();
    for (int32_t k = 0; k < n; ++k)
        bodies.push_back(Row(beam, VAR_touw_connections, i, k));
    return bodies;
}
} // namespace

VLS_FUNCTION(vls_Script_connect_balken)
{
    GameScript script("vls_Script_connect_balken", result);
    const GValue a = GameCode_Arg(args, 0), b = GameCode_Arg(args, 2);
    const int32_t ai = GameCode_Arg(args, 1).Int32(), bi = GameCode_Arg(args, 3).Int32();
    const GValue at = On(a, VAR_touw_t, ai);
    // The joining sound, once the camera has finished its Create.
    const GValue camera = Get(self, VAR_camera);
    if (GameCode_IsPlainKind(camera.value.kind) && Exists(self, other, camera) &&
        GameCode_Equal(GameCode_GetBuiltinOn(camera, BVAR_image_speed), GValue(-1)))
        GameCode_CallScript(vls_Script_sound_world, self, other, XOn(a), YOn(a), On(a, VAR_z),
                            GameCode_Call(self, other, BFN_choose, int(SND_snd_balkConnect0), int(SND_snd_balkConnect1)),
                            GameCode_Call(self, other, BFN_random_range, 0.9, 1.1), GValue(0.08));
    const bool sheet = IsObject(a, OBJ_obj_golfplaat);
    const GValue bt = sheet ? On(b, VAR_golfplaat_t, bi) : On(b, VAR_touw_t, bi);
    GameCode_CallScript(vls_Script_connect_capsules, self, other, a, at, b, bt);
    if (sheet) {
        GameCode_SetOn(b, VAR_golfplaat_point_occupied, bi, a);
        AppendJoint(a, ai, b, bt);
    } else {
        AppendJoint(a, ai, b, bt);
        AppendJoint(b, bi, a, at);
        // Every body already tied at b's knot is joined to a as well.
        const int32_t n = On(b, VAR_touw_connection_count, bi).Int32();
        for (int32_t k = 0; k < n; ++k) {
            const GValue c = Row(b, VAR_touw_connections, bi, k), ct = Row(b, VAR_touw_connections_t, bi, k);
            if (GameCode_Equal(c, a)) continue;
            if (True(GameCode_CallScript(vls_Script_is_in_ignore_list, self, other, a, c))) continue;
            GameCode_CallScript(vls_Script_connect_capsules, self, other, a, at, c, ct);
        }
    }
    CountOn(a, GValue(1));
    CountOn(b, GValue(1));
    return result;
}

VLS_FUNCTION(vls_Script_disconnect_balken)
{
    GameScript script("vls_Script_disconnect_balken", result);
    const GValue a = GameCode_Arg(args, 0), b = GameCode_Arg(args, 1);
    // A body destroyed meanwhile keeps no records; a record naming one is
    // removed without touching it.
    const bool aliveA = Exists(self, other, a), aliveB = Exists(self, other, b);
    if (aliveA && aliveB) GameCode_CallScript(vls_Script_disconnect_capsules, self, other, a, b);
    int32_t foundPoint = -1, foundEntry = -1;
    const int32_t points = aliveA ? On(a, VAR_touwen).Int32() : 0;
    for (int32_t i = 0; i < points; ++i) {
        const int32_t n = On(a, VAR_touw_connection_count, i).Int32();
        for (int32_t j = 0; j < n; ++j)
            if (GameCode_Equal(Row(a, VAR_touw_connections, i, j), b)) {
                foundPoint = i;
                foundEntry = j;
            }
    }
    if (foundPoint < 0) {
        GameCode_Call(self, other, BFN_show_debug_message, "geen connectie tussen balken gevonden!");
        return result;
    }
    GameCode_Call(self, other, BFN_show_debug_message, "got em");
    const int32_t i = foundPoint;
    const int32_t count = On(a, VAR_touw_connection_count, i).Int32() - 1;
    GameCode_SetOn(a, VAR_touw_connection_count, i, GValue(count));
    for (int32_t k = foundEntry; k < count; ++k) {
        SetRow(a, VAR_touw_connections, i, k, Row(a, VAR_touw_connections, i, k + 1));
        SetRow(a, VAR_touw_connections_t, i, k, Row(a, VAR_touw_connections_t, i, k + 1));
    }
    // Each body's count is the number of joints holding it. A beam-to-beam
    // joint is recorded on both bodies, so each removed record lowers its own
    // body's count; a sheet's joint is recorded on the sheet alone, so its
    // record lowers both bodies'.
    CountOn(a, GValue(-1));
    if (IsObject(a, OBJ_obj_golfplaat) && aliveB) CountOn(b, GValue(-1));
    return result;
}

VLS_FUNCTION(vls_Script_disconnect_golfplaat)
{
    GameScript script("vls_Script_disconnect_golfplaat", result);
    const GValue g = GameCode_Arg(args, 0);
    std::vector<GValue> bodies;
    const int32_t points = On(g, VAR_touwen).Int32();
    for (int32_t i = 0; i < points; ++i)
        for (GValue& c : JointsAt(g, i))
            bodies.push_back(std::move(c));
    for (const GValue& c : bodies) {
        if (Exists(self, other, c))
            for (int32_t k = 0; k < 2; ++k)
                if (GameCode_Equal(On(c, VAR_golfplaat_point_occupied, k), g))
                    GameCode_SetOn(c, VAR_golfplaat_point_occupied, k, Noone());
        GameCode_CallScript(vls_Script_disconnect_balken, self, other, g, c);
        GameCode_CallScript(vls_Script_disconnect_balken, self, other, c, g);
    }
    return result;
}

VLS_FUNCTION(vls_Script_balk_add_touw)
{
    GameScript script("vls_Script_balk_add_touw", result);
    const GValue beam = GameCode_Arg(args, 0);
    const int32_t n = On(beam, VAR_touwen).Int32();
    GameCode_SetOn(beam, VAR_touw_t, n, GameCode_Arg(args, 1));
    GameCode_SetOn(beam, VAR_touw_connection_count, n, GValue(0));
    SetRow(beam, VAR_touw_connections, n, 0, Noone());
    SetRow(beam, VAR_touw_connections_t, n, 0, GValue(0));
    SetOn(beam, VAR_touwen, GValue(n + 1));
    return result;
}

VLS_FUNCTION(vls_Script_balk_knip)
{
    GameScript script("vls_Script_balk_knip", result);
    const GValue px = GameCode_Arg(args, 0), py = GameCode_Arg(args, 1), pz = GameCode_Arg(args, 2);
    bool cut = false;
    CInstance* s = self;
    CInstance* o = other;
    for (GameWith with(s, o, OBJ_obj_balk); with.Next();) {
        const GValue ander = Get(s, VAR_ander);
        const GValue d = GameCode_CallScript(vls_Script_point_line_distance_3d_squared, s, o, px, py, pz, X(s), Y(s),
                                             Get(s, VAR_z), XOn(ander), YOn(ander), On(ander, VAR_z), GValue(1));
        const GValue t = Get(s, VAR_res_proj_dot) / Get(s, VAR_res_line_length);
        if (!GameCode_Less(d, GValue(2500))) continue;
        // Each point present now is tested once; a removal moves the later ones down.
        const GValue beam = Id(s);
        int32_t index = 0;
        const int32_t points = Get(s, VAR_touwen).Int32();
        for (int32_t n = 0; n < points; ++n) {
            const GValue gap = GameCode_Call(s, o, BFN_abs, Get(s, VAR_touw_t, index) - t);
            if (!GameCode_Less(gap, GValue(0.3))) {
                ++index;
                continue;
            }
            const int32_t before = Get(s, VAR_touwen).Int32();
            GameCode_CallScript(vls_Script_balk_remove_touw, s, o, beam, GValue(index));
            cut = true;
            if (Get(s, VAR_touwen).Int32() == before) ++index;
        }
    }
    script.Return(GValue(cut ? 1 : 0));
    return result;
}

VLS_FUNCTION(vls_Script_balk_remove_touw)
{
    GameScript script("vls_Script_balk_remove_touw", result);
    const GValue beam = GameCode_Arg(args, 0);
    const int32_t i = GameCode_Arg(args, 1).Int32();
    if (IsObject(beam, OBJ_obj_golfplaat)) return result;
    // The rope comes back as a wool ball with a puff of smoke at the knot.
    const GValue ander = On(beam, VAR_ander), t = On(beam, VAR_touw_t, i);
    const GValue kx = Lerp(XOn(beam), XOn(ander), t), ky = Lerp(YOn(beam), YOn(ander), t);
    const GValue kz = Lerp(On(beam, VAR_z), On(ander, VAR_z), t);
    const GValue wool = GameCode_Call(self, other, BFN_instance_create, XOn(beam), YOn(beam), int(OBJ_obj_wol));
    GameCode_SetBuiltinOn(wool, BVAR_x, kx);
    GameCode_SetBuiltinOn(wool, BVAR_y, ky);
    SetOn(wool, VAR_z, kz);
    const GValue smoke = GameCode_Call(self, other, BFN_instance_create, kx, ky, int(OBJ_obj_smoke));
    SetOn(smoke, VAR_z, kz);
    for (const GValue& c : JointsAt(beam, i)) {
        GameCode_CallScript(vls_Script_disconnect_balken, self, other, beam, c);
        GameCode_CallScript(vls_Script_disconnect_balken, self, other, c, beam);
    }
    const int32_t points = On(beam, VAR_touwen).Int32() - 1;
    SetOn(beam, VAR_touwen, GValue(points));
    for (int32_t k = i; k < points; ++k) {
        GameCode_SetOn(beam, VAR_touw_t, k, On(beam, VAR_touw_t, k + 1));
        const GValue n = On(beam, VAR_touw_connection_count, k + 1);
        GameCode_SetOn(beam, VAR_touw_connection_count, k, n);
        // The whole row moves: the entries below the count and the leftovers beyond it.
        for (int32_t j = 0; j < std::max(n.Int32(), 1); ++j) {
            SetRow(beam, VAR_touw_connections, k, j, Row(beam, VAR_touw_connections, k + 1, j));
            SetRow(beam, VAR_touw_connections_t, k, j, Row(beam, VAR_touw_connections_t, k + 1, j));
        }
    }
    return result;
}

VLS_FUNCTION(vls_Script_detach_rope)
{
    GameScript script("vls_Script_detach_rope", result);
    const GValue rope = GameCode_Arg(args, 0);
    const GValue start = On(rope, VAR_start_move), end = On(rope, VAR_end_move);
    if (True(GameCode_Arg(args, 1))) {
        SetOn(start, VAR_can_be_picked_up, GValue(1));
        SetOn(end, VAR_sleep_item, GValue(0));
        SetOn(rope, VAR_start_attached_to, Noone());
    } else {
        SetOn(end, VAR_can_be_picked_up, GValue(1));
        SetOn(start, VAR_sleep_item, GValue(0));
        SetOn(rope, VAR_end_attached_to, Noone());
    }
    return result;
}
