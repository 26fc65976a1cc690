// The camera's follow: the arena it frames (with a margin that holds a chosen
// arena), the point it swings to, its height and zoom, the turn and tilt
// toward the look point, the intro and ending framing and the blend toward a
// second player.
#include "game/Game_Camera.h"

VLS_FUNCTION(vls_Script_instance_exists_real);
VLS_FUNCTION(vls_Script_point_dist);
VLS_FUNCTION(vls_Script_point_line_distance_2d_squared);
VLS_FUNCTION(vls_Script_ease);
VLS_FUNCTION(vls_Script_lerp_angle);

namespace {
const GValue kNoone(GAME_NOONE);
const GValue kMan(OBJ_man);

bool IsNoone(const GValue& v) { return GameCode_Equal(v, kNoone); }
// A chain link to a point that has gone since the last Draw End (which drops
// such links) counts as no link, so that a destroyed point stops nothing.
bool Linked(CInstance* self, CInstance* other, const GValue& next)
{
    return !IsNoone(next) && GameCode_True(GameCode_Call(self, other, BFN_instance_exists, next));
}
GValue X(const GValue& target) { return GameCode_GetBuiltinOn(target, BVAR_x); }
GValue Y(const GValue& target) { return GameCode_GetBuiltinOn(target, BVAR_y); }
GValue Ease(CInstance* self, CInstance* other, const GValue& a, const GValue& b, const GValue& t)
{
    return GameCode_CallScript(vls_Script_ease, self, other, a, b, t);
}
GValue Lerp(CInstance* self, CInstance* other, const GValue& a, const GValue& b, const GValue& t)
{
    return GameCode_Call(self, other, BFN_lerp, a, b, t);
}
bool ExistsReal(CInstance* self, CInstance* other, const GValue& target)
{
    return GameCode_True(GameCode_CallScript(vls_Script_instance_exists_real, self, other, target));
}
// The projection of the player character on the segment from (x1, y1) to the
// point `next`, limited to the segment, run with `on` as self.
void ProjectPlayer(CInstance* on, CInstance* other, const GValue& x1, const GValue& y1, const GValue& next, GValue& px,
                   GValue& py)
{
    GameCode_CallScript(vls_Script_point_line_distance_2d_squared, on, other, X(kMan), Y(kMan), x1, y1, X(next),
                        Y(next), 1);
    px = GameCode_Get(on, VAR_res_proj_x);
    py = GameCode_Get(on, VAR_res_proj_y);
}

// Steps 2 to 4: the arena of this step, from every chain head and single
// arena, else the second-kind line head while the player is in a mailbox area.
void ChooseArena(CInstance* self, CInstance* other)
{
    GValue margin(-50);
    if (!IsNoone(GameCode_Get(self, VAR_current_arena))) {
        GameCode_Set(self, VAR_last_arena, GameCode_Get(self, VAR_current_arena));
        margin = GValue(50);
        // An arena destroyed since it was chosen is not kept as the last one.
        if (!ExistsReal(self, other, GameCode_Get(self, VAR_last_arena))) GameCode_Set(self, VAR_last_arena, kNoone);
    }
    GameCode_Set(self, VAR_current_arena, kNoone);
    CInstance* s = self;
    CInstance* o = other;
    for (GameWith with(s, o, OBJ_camera_arena); with.Next();) {
        if (!IsNoone(GameCode_Get(s, VAR_prev))) continue;
        GValue px = GameCode_GetBuiltin(s, BVAR_x), py = GameCode_GetBuiltin(s, BVAR_y);
        const GValue next = GameCode_Get(s, VAR_next);
        if (Linked(s, o, next))
            ProjectPlayer(s, o, GameCode_GetBuiltin(s, BVAR_x), GameCode_GetBuiltin(s, BVAR_y), next, px, py);
        const GValue d = GameCode_CallScript(vls_Script_point_dist, s, o, px, py, X(kMan), Y(kMan));
        if (GameCode_Less(d, GameCode_Get(s, VAR_radius) + margin))
            GameCode_Set(o, VAR_current_arena, GValue(double(s->id)));
    }
    if (!IsNoone(GameCode_Get(self, VAR_current_arena))) return;
    for (GameWith area(s, o, OBJ_obj_brievenbus_area); area.Next();) {
        const GValue d = GameCode_CallScript(vls_Script_point_dist, s, o, X(kMan), Y(kMan),
                                             GameCode_GetBuiltin(s, BVAR_x), GameCode_GetBuiltin(s, BVAR_y));
        if (!GameCode_Less(d, GameCode_Get(s, VAR_radius))) continue;
        for (GameWith line(s, o, OBJ_camera_arena_line_2); line.Next();)
            if (IsNoone(GameCode_Get(s, VAR_prev)))
                GameCode_SetOn(GameCode_Get(s, VAR_camera), VAR_current_arena, GValue(double(s->id)));
    }
}
} // namespace

void GameCamera_FollowStage(CInstance* self, CInstance* other)
{
    if (!ExistsReal(self, other, GameCode_Get(self, VAR_last_arena))) GameCode_Set(self, VAR_last_arena, kNoone);
    if (!GameCamera_PlayerExists(self, other)) return;
    // The follow frames from the marker points and the start area, which the
    // world's layout places; without them (a room without the layout) it waits.
    for (int marker : {int(OBJ_camera_angle_point), int(OBJ_camera_intro_point), int(OBJ_camera_einde_point),
                       int(OBJ_obj_intro_arena)})
        if (!ExistsReal(self, other, GValue(marker))) return;
    ChooseArena(self, other);
    // The look point, from the angle point toward the intro and ending points.
    const GValue introLerp = GameCode_Get(self, VAR_intro_lerp);
    const GValue angle(OBJ_camera_angle_point), intro(OBJ_camera_intro_point), ending(OBJ_camera_einde_point);
    GValue lookX = Ease(self, other, X(angle), X(intro), introLerp);
    GValue lookY = Ease(self, other, Y(angle), Y(intro), introLerp);
    lookX = Ease(self, other, lookX, X(ending), GameCode_Get(self, VAR_einde_lerp));
    lookY = Ease(self, other, lookY, Y(ending), GameCode_Get(self, VAR_einde_lerp));
    GValue arenaX(0), arenaY(0), targetZoom(1.1);
    // The focus: the player, moved toward the neighbour by half the second player's blend.
    const GValue buur(OBJ_buurman);
    const bool neighbour = GameCode_True(GameCode_Call(self, other, BFN_instance_exists, buur));
    const GValue half = GameCode_Get(self, VAR_mirlen_lerp) / GValue(2);
    GValue focusX = neighbour ? Lerp(self, other, X(kMan), X(buur), half) : X(kMan);
    GValue focusY = neighbour ? Lerp(self, other, Y(kMan), Y(buur), half) : Y(kMan);
    const GValue start(OBJ_obj_intro_arena);
    const GValue introX = X(start) + GValue(370), introY = Y(start) + GValue(250);
    const GValue last = GameCode_Get(self, VAR_last_arena);
    if (IsNoone(last)) {
        arenaX = introX, arenaY = introY;
    } else {
        GameCode_Set(self, VAR_in_intro, GValue(0));
        arenaX = X(last), arenaY = Y(last);
        targetZoom = GameCode_GetOn(last, VAR_zoom_targ);
        const GValue next = GameCode_GetOn(last, VAR_next);
        if (Linked(self, other, next)) ProjectPlayer(self, other, arenaX, arenaY, next, arenaX, arenaY);
    }
    GValue speed(0.007);
    const GValue standsOn = GameCode_GetOn(kMan, VAR_staat_op);
    if (!IsNoone(standsOn) &&
        GameCode_Equal(GameCode_GetBuiltinOn(standsOn, BVAR_object_index), GValue(OBJ_obj_skelter)))
        speed = GValue(0.012);
    const bool menu = GameCode_True(GameCode_Get(self, VAR_menu));
    const bool inArena = !IsNoone(GameCode_Get(self, VAR_current_arena));
    const GValue t = GameCode_Get(self, VAR_cam_lerp_t);
    if ((inArena || menu) && GameCode_Less(t, GValue(1))) GameCode_Set(self, VAR_cam_lerp_t, t + speed);
    if (!inArena && !menu && GameCode_Greater(t, GValue(0))) GameCode_Set(self, VAR_cam_lerp_t, t - speed);
    // The pull toward the start while the player is above the intro point.
    if (ExistsReal(self, other, start) && GameCode_Less(Y(kMan), introY)) {
        const GValue k = GameCode_Call(self, other, BFN_clamp,
                                       GameCode_Call(self, other, BFN_abs, Y(kMan) - introY) / GValue(800), 0, 0.55);
        focusY = focusY + (introY - focusY) * k;
        focusX = focusX + (introX - focusX) * k;
    }
    if (menu) arenaX = introX, arenaY = introY;
    const GValue camT = GameCode_Get(self, VAR_cam_lerp_t), mid(0.5);
    const GValue x = Ease(self, other, focusX, Lerp(self, other, focusX, arenaX, mid), camT);
    const GValue y = Ease(self, other, focusY, Lerp(self, other, focusY, arenaY, mid), camT);
    GameCode_SetBuiltin(self, BVAR_x, x);
    GameCode_SetBuiltin(self, BVAR_y, y);
    GameCode_Set(self, VAR_z,
                 Ease(self, other, GValue(40), Ease(self, other, GValue(80), GValue(120), introLerp), camT));
    GameCode_Set(self, VAR_game_zoom, Ease(self, other, GValue(1.1), targetZoom, camT));
    // Turn and tilt toward the look point.
    const GValue heading = GValue(90) - GameCode_Call(self, other, BFN_point_direction, lookX, lookY, x, y);
    const GValue rotation = GameCode_Get(self, VAR_rotation);
    GameCode_Set(self, VAR_rotation,
                 rotation + GameCode_CallScript(vls_Script_lerp_angle, self, other, rotation, heading, 1));
    const GValue d = GameCode_Call(self, other, BFN_max, 600,
                                   GameCode_CallScript(vls_Script_point_dist, self, other, lookX, lookY, x, y));
    const GValue h = Ease(self, other, GValue(200), GValue(300), introLerp);
    const GValue tilt =
        GValue(-25) - GameCode_Call(self, other, BFN_point_direction, 0, h, d, GameCode_Get(self, VAR_z));
    const GValue pitch = GameCode_Get(self, VAR_pitch);
    GameCode_Set(self, VAR_pitch, pitch + GameCode_CallScript(vls_Script_lerp_angle, self, other, pitch, tilt, 1));
}

void GameCamera_RegionStage(CInstance* self, CInstance* other)
{
    if (!GameCamera_PlayerExists(self, other)) return;
    if (IsNoone(GameCode_Get(self, VAR_current_arena)) && GameCode_Less(Y(kMan), GValue(-200)) &&
        GameCode_Greater(X(kMan), GValue(-50)))
        GameCode_Set(self, VAR_in_intro, GValue(1));
    const GValue ending(OBJ_obj_einde_arena);
    if (!ExistsReal(self, other, ending) || !GameCode_True(GameCode_Get(self, VAR_schatkaart_complete))) return;
    const GValue d = GameCode_CallScript(vls_Script_point_dist, self, other, X(kMan), Y(kMan), X(ending), Y(ending));
    const GValue reach = GameCode_GetOn(ending, VAR_radius) + GameCode_Get(self, VAR_in_einde) * GValue(50);
    GameCode_Set(self, VAR_in_einde, GValue(GameCode_Less(d, reach) ? 1 : 0));
}

void GameCamera_BlendStage(CInstance* self, CInstance* other)
{
    (void)other;
    const GameVariable blends[2][2] = {{VAR_in_intro, VAR_intro_lerp}, {VAR_in_einde, VAR_einde_lerp}};
    for (const auto& blend : blends) {
        const GValue t = GameCode_Get(self, blend[1]);
        const bool on = GameCode_True(GameCode_Get(self, blend[0]));
        if (on && GameCode_Less(t, GValue(1))) GameCode_Set(self, blend[1], t + GValue(0.007));
        if (!on && GameCode_Greater(t, GValue(0))) GameCode_Set(self, blend[1], t - GValue(0.007));
    }
}

void GameCamera_SecondPlayerStage(CInstance* self, CInstance* other)
{
    const bool playerExists = GameCamera_PlayerExists(self, other);
    const bool s = playerExists && GameCode_True(GameCode_GetOn(kMan, VAR_controlled)) &&
                   !GameCode_True(GameCode_Get(self, VAR_mirlen_AI));
    const GValue lerp = GameCode_Get(self, VAR_mirlen_lerp);
    GameCode_Set(self, VAR_mirlen_lerp, lerp + (GValue(s ? 1 : 0) - lerp) * GValue(0.1));
}
