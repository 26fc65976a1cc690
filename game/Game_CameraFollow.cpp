// The camera's follow: the arena it frames (with a margin that holds a chosen
// arena), the point it swings to, its height and zoom, the turn and tilt
// toward the look point, the intro and ending framing and the blend toward a
// second player.
#include "game/Game_Camera.h"

using namespace game;

VLS_FUNCTION(vls_Script_point_line_distance_2d_squared);
VLS_FUNCTION(vls_Script_ease);

namespace {
const GValue kMan(OBJ_man);

// A chain link to a point that has gone since the last Draw End (which drops
// such links) counts as no link, so that a destroyed point stops nothing.
bool Linked(CInstance* self, CInstance* other, const GValue& next)
{
    return !IsNoone(next) && Exists(self, other, next);
}
GValue Ease(CInstance* self, CInstance* other, const GValue& a, const GValue& b, const GValue& t)
{
    return GameCode_CallScript(vls_Script_ease, self, other, a, b, t);
}
// The projection of the player character on the segment from (x1, y1) to the
// point `next`, limited to the segment, run with `on` as self.
void ProjectPlayer(CInstance* on, CInstance* other, const GValue& x1, const GValue& y1, const GValue& next, GValue& px,
                   GValue& py)
{
    GameCode_CallScript(vls_Script_point_line_distance_2d_squared, on, other, XOn(kMan), YOn(kMan), x1, y1, XOn(next),
                        YOn(next), 1);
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
        if (!ExistsReal(self, other, GameCode_Get(self, VAR_last_arena))) GameCode_Set(self, VAR_last_arena, Noone());
    }
    GameCode_Set(self, VAR_current_arena, Noone());
    CInstance* s = self;
    CInstance* o = other;
    for (GameWith with(s, o, OBJ_camera_arena); with.Next();) {
        if (!IsNoone(GameCode_Get(s, VAR_prev))) continue;
        GValue px = GameCode_GetBuiltin(s, BVAR_x), py = GameCode_GetBuiltin(s, BVAR_y);
        const GValue next = GameCode_Get(s, VAR_next);
        if (Linked(s, o, next))
            ProjectPlayer(s, o, GameCode_GetBuiltin(s, BVAR_x), GameCode_GetBuiltin(s, BVAR_y), next, px, py);
        const GValue d = Dist(s, o, px, py, XOn(kMan), YOn(kMan));
        if (GameCode_Less(d, GameCode_Get(s, VAR_radius) + margin))
            GameCode_Set(o, VAR_current_arena, GValue(double(s->id)));
    }
    if (!IsNoone(GameCode_Get(self, VAR_current_arena))) return;
    for (GameWith area(s, o, OBJ_obj_brievenbus_area); area.Next();) {
        const GValue d =
            Dist(s, o, XOn(kMan), YOn(kMan), GameCode_GetBuiltin(s, BVAR_x), GameCode_GetBuiltin(s, BVAR_y));
        if (!GameCode_Less(d, GameCode_Get(s, VAR_radius))) continue;
        for (GameWith line(s, o, OBJ_camera_arena_line_2); line.Next();)
            if (IsNoone(GameCode_Get(s, VAR_prev)))
                GameCode_SetOn(GameCode_Get(s, VAR_camera), VAR_current_arena, GValue(double(s->id)));
    }
}
} // namespace

void GameCamera_FollowStage(CInstance* self, CInstance* other)
{
    if (!ExistsReal(self, other, GameCode_Get(self, VAR_last_arena))) GameCode_Set(self, VAR_last_arena, Noone());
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
    GValue lookX = Ease(self, other, XOn(angle), XOn(intro), introLerp);
    GValue lookY = Ease(self, other, YOn(angle), YOn(intro), introLerp);
    lookX = Ease(self, other, lookX, XOn(ending), GameCode_Get(self, VAR_einde_lerp));
    lookY = Ease(self, other, lookY, YOn(ending), GameCode_Get(self, VAR_einde_lerp));
    GValue arenaX(0), arenaY(0), targetZoom(1.1);
    // The focus: the player, moved toward the neighbour by half the second player's blend.
    const GValue buur(OBJ_buurman);
    const bool neighbour = Exists(self, other, buur);
    const GValue half = GameCode_Get(self, VAR_mirlen_lerp) / GValue(2);
    GValue focusX = neighbour ? Lerp(XOn(kMan), XOn(buur), half) : XOn(kMan);
    GValue focusY = neighbour ? Lerp(YOn(kMan), YOn(buur), half) : YOn(kMan);
    const GValue start(OBJ_obj_intro_arena);
    const GValue introX = XOn(start) + GValue(370), introY = YOn(start) + GValue(250);
    const GValue last = GameCode_Get(self, VAR_last_arena);
    if (IsNoone(last)) {
        arenaX = introX, arenaY = introY;
    } else {
        GameCode_Set(self, VAR_in_intro, GValue(0));
        arenaX = XOn(last), arenaY = YOn(last);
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
    if (ExistsReal(self, other, start) && GameCode_Less(YOn(kMan), introY)) {
        const GValue k = GameCode_Call(self, other, BFN_clamp,
                                       GameCode_Call(self, other, BFN_abs, YOn(kMan) - introY) / GValue(800), 0, 0.55);
        focusY = focusY + (introY - focusY) * k;
        focusX = focusX + (introX - focusX) * k;
    }
    if (menu) arenaX = introX, arenaY = introY;
    const GValue camT = GameCode_Get(self, VAR_cam_lerp_t), mid(0.5);
    const GValue x = Ease(self, other, focusX, Lerp(focusX, arenaX, mid), camT);
    const GValue y = Ease(self, other, focusY, Lerp(focusY, arenaY, mid), camT);
    GameCode_SetBuiltin(self, BVAR_x, x);
    GameCode_SetBuiltin(self, BVAR_y, y);
    GameCode_Set(self, VAR_z,
                 Ease(self, other, GValue(40), Ease(self, other, GValue(80), GValue(120), introLerp), camT));
    GameCode_Set(self, VAR_game_zoom, Ease(self, other, GValue(1.1), targetZoom, camT));
    // Turn and tilt toward the look point.
    const GValue heading = GValue(90) - Dir(lookX, lookY, x, y);
    const GValue rotation = GameCode_Get(self, VAR_rotation);
    GameCode_Set(self, VAR_rotation, rotation + LerpAngle(self, other, rotation, heading, 1));
    const GValue d = GameCode_Call(self, other, BFN_max, 600, Dist(self, other, lookX, lookY, x, y));
    const GValue h = Ease(self, other, GValue(200), GValue(300), introLerp);
    const GValue tilt = GValue(-25) - Dir(0, h, d, GameCode_Get(self, VAR_z));
    const GValue pitch = GameCode_Get(self, VAR_pitch);
    GameCode_Set(self, VAR_pitch, pitch + LerpAngle(self, other, pitch, tilt, 1));
}

void GameCamera_RegionStage(CInstance* self, CInstance* other)
{
    if (!GameCamera_PlayerExists(self, other)) return;
    if (IsNoone(GameCode_Get(self, VAR_current_arena)) && GameCode_Less(YOn(kMan), GValue(-200)) &&
        GameCode_Greater(XOn(kMan), GValue(-50)))
        GameCode_Set(self, VAR_in_intro, GValue(1));
    const GValue ending(OBJ_obj_einde_arena);
    if (!ExistsReal(self, other, ending) || !GameCode_True(GameCode_Get(self, VAR_schatkaart_complete))) return;
    const GValue d = Dist(self, other, XOn(kMan), YOn(kMan), XOn(ending), YOn(ending));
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
