// Puffs and streaks: the craft smoke (six white balls that drift out and up
// and shrink), the footstep puff (a small pale item that slides back and
// shrinks) and the wind streak (a pale trail of its last 20 points drifting
// over the garden) with its spawner.
#include "game/Game_Draw.h"
#include "game/Game_Fence.h"

using namespace game;

// --- obj_smoke -------------------------------------------------------------------------------------

VLS_FUNCTION(vls_Object_obj_smoke_Create_0)
{
    GameScript event("vls_Object_obj_smoke_Create_0", result);
    Set(self, VAR_z, 0);
    // Step's SetDepth projects through the camera, so the camera has to be found before the first
    // Step runs.
    GameCode_CallScript(vls_Script_find_camera, self, other);
    Set(self, VAR_particle_count, 6);
    Set(self, VAR_part_scale, 1);
    Set(self, VAR_part_speed, 1);
    Set(self, VAR_in_front, 1);
    // Each call takes a number from the engine's one random generator, so adding, dropping or
    // reordering calls here changes what later calls get from the same seed.
    auto range = [&](double a, double b) { return GameCode_Call(self, other, BFN_random_range, a, b); };
    for (int32_t i = 0; GameCode_Less(GValue(i), Get(self, VAR_particle_count)); ++i) {
        Set(self, VAR_part_radius, i, range(30, 40));
        Set(self, VAR_part_x, i, range(-10, 10));
        Set(self, VAR_part_y, i, range(-10, 10));
        Set(self, VAR_part_z, i, range(-10, 10));
        // A factor applied every step, not an amount taken off. A ball of 30 at 0.95 falls below 1
        // after 67 steps, one of 40 at 0.97 after 122, so a puff lasts for at most about 122
        // steps.
        Set(self, VAR_part_radius_dec, i, range(0.95, 0.97));
        for (auto [speed, offset] : {std::make_pair(VAR_part_hspd, VAR_part_x), std::make_pair(VAR_part_vspd, VAR_part_y)}) {
            const GValue o = Get(self, offset, i);
            // abs times sign gives the offset back, so each ball moves away from the middle on the
            // side where it starts, and faster the further out it is. An offset of -8 gives a
            // speed between -0.4 and -0.96.
            Set(self, speed, i,
                GameCode_Call(self, other, BFN_abs, o) * GValue(0.1) * GameCode_Call(self, other, BFN_sign, o) *
                    range(0.5, 1.2));
        }
        // The range is above zero, so the balls only rise. With the damping of 0.98 in Step, a
        // ball starting at 3 climbs less than 147 in all at a part_speed of 1.
        Set(self, VAR_part_zspd, i, range(1, 3));
    }
    return result;
}

// The balls slow, drift and shrink; once every one is below radius 1 the puff goes.
VLS_FUNCTION(vls_Object_obj_smoke_Step_0)
{
    GameScript event("vls_Object_obj_smoke_Step_0", result);
    // The small balls are counted afresh each step. Without this reset a ball would be counted
    // again every step and the sum could jump past particle_count without ever being equal to it.
    Set(self, VAR_small_parts, 0);
    // part_speed scales the distance moved, not the stored speeds, so it can be changed without
    // upsetting the damping.
    const GValue speed = Get(self, VAR_part_speed);
    for (int32_t i = 0; GameCode_Less(GValue(i), Get(self, VAR_particle_count)); ++i) {
        // Damping comes before the move, so even the first step uses 0.99 of the speed set in
        // Create.
        Set(self, VAR_part_hspd, i, Get(self, VAR_part_hspd, i) * GValue(0.99));
        Set(self, VAR_part_vspd, i, Get(self, VAR_part_vspd, i) * GValue(0.99));
        Set(self, VAR_part_zspd, i, Get(self, VAR_part_zspd, i) * GValue(0.98));
        Set(self, VAR_part_x, i, Get(self, VAR_part_x, i) + Get(self, VAR_part_hspd, i) * speed);
        Set(self, VAR_part_y, i, Get(self, VAR_part_y, i) + Get(self, VAR_part_vspd, i) * speed);
        Set(self, VAR_part_z, i, Get(self, VAR_part_z, i) + Get(self, VAR_part_zspd, i) * speed);
        Set(self, VAR_part_radius, i, Get(self, VAR_part_radius, i) * Get(self, VAR_part_radius_dec, i));
        // A ball below 1 still moves and is still drawn; it only adds to the count that ends the
        // whole puff.
        if (GameCode_Less(Get(self, VAR_part_radius, i), GValue(1))) Add(self, VAR_small_parts, GValue(1));
    }
    // The call returns and the event runs on, so the lines below still work on this instance. A
    // particle_count of 0 matches at once and ends the puff in its first step.
    if (GameCode_Equal(Get(self, VAR_small_parts), Get(self, VAR_particle_count)))
        GameCode_Call(self, other, BFN_instance_destroy, Id(self));
    // With in_front set, the puff is sorted as if it were 150 higher than it is; otherwise it is
    // sorted at ground height, whatever its own z.
    const GValue z = True(Get(self, VAR_in_front)) ? Get(self, VAR_z) + GValue(150) : GValue(0);
    SetDepth(self, other, X(self), Y(self), z);
    return result;
}

// part_scale enlarges only the drawn radius, not the spread of the balls or the size test in Step:
// at scale 2 a ball of 0.9 is drawn at 1.8 but already counts as small.
VLS_FUNCTION(vls_Object_obj_smoke_Draw_0)
{
    GameScript event("vls_Object_obj_smoke_Draw_0", result);
    SetColour(self, other, 0xFFFFFF);
    const GValue x = X(self), y = Y(self), z = Get(self, VAR_z), scale = Get(self, VAR_part_scale);
    for (int32_t i = 0; GameCode_Less(GValue(i), Get(self, VAR_particle_count)); ++i)
        GameCode_CallScript(vls_Script_circle, self, other, x + Get(self, VAR_part_x, i), y + Get(self, VAR_part_y, i),
                            z + Get(self, VAR_part_z, i), Get(self, VAR_part_radius, i) * scale);
    return result;
}

// --- obj_voetstap_smoke: a footstep puff -------------------------------------------------------------

VLS_FUNCTION(vls_Object_obj_voetstap_smoke_Create_0)
{
    GameScript event("vls_Object_obj_voetstap_smoke_Create_0", result);
    // The inherited Create runs first so that the values below win over those it sets. Step also
    // needs hspd and vspd, which are not set here.
    GameCode_Call(self, other, BFN_event_inherited);
    Set(self, VAR_radius, GameCode_Call(self, other, BFN_random_range, 4, 6));
    Set(self, VAR_grav, 0);
    Set(self, VAR_rad_decay, GameCode_Call(self, other, BFN_random_range, 0.03, 0.05));
    Set(self, VAR_f, GameCode_Call(self, other, BFN_random_range, 0.97, 0.98));
    Set(self, VAR_zspd, 3);
    for (GameVariable v : {VAR_can_be_picked_up, VAR_ladderable, VAR_standable, VAR_can_attach_rope}) Set(self, v, 0);
    Set(self, VAR_timer, 0);
    // Gives the puff a proper depth even if it is drawn before its first Step.
    SetDepth(self, other, X(self), Y(self), Get(self, VAR_z));
    return result;
}

VLS_FUNCTION(vls_Object_obj_voetstap_smoke_Step_0)
{
    GameScript event("vls_Object_obj_voetstap_smoke_Step_0", result);
    Set(self, VAR_hspd, Get(self, VAR_hspd) * Get(self, VAR_f));
    Set(self, VAR_vspd, Get(self, VAR_vspd) * Get(self, VAR_f));
    const GValue r = Get(self, VAR_radius);
    // Takes the share rad_decay off the radius: 5 at 0.04 becomes 4.8, then 4.608. The loss
    // shrinks along with the radius, so the puff fades ever more slowly.
    Set(self, VAR_radius, r + (GValue(0) - r) * Get(self, VAR_rad_decay));
    // Multiplying alone would not bring the radius to zero in any useful time, hence the cut at
    // 0.05. It is reached after 86 to 158 steps, depending on the random start values.
    if (GameCode_Less(Get(self, VAR_radius), GValue(0.05))) GameCode_Call(self, other, BFN_instance_destroy);
    SetDepth(self, other, X(self), Y(self), Get(self, VAR_z));
    Add(self, VAR_timer, GValue(1));
    return result;
}

VLS_FUNCTION(vls_Object_obj_voetstap_smoke_Draw_0)
{
    GameScript event("vls_Object_obj_voetstap_smoke_Draw_0", result);
    SetColour(self, other, Hex(self, other, 0xEDEFE8));
    const GValue r = Get(self, VAR_radius);
    // The sine takes radians, so the size swings by up to 5 percent either way about every 63
    // steps. The swing is added only to the drawn circle and so does not disturb the decay in
    // Step.
    const GValue pulse = GameCode_Call(self, other, BFN_sin, Get(self, VAR_timer) * GValue(0.1)) * r * GValue(0.05);
    GameCode_CallScript(vls_Script_circle, self, other, X(self), Y(self), Get(self, VAR_z), r + pulse);
    return result;
}

// --- obj_windstreak and its spawner -------------------------------------------------------------------

VLS_FUNCTION(vls_Object_obj_windstreak_Create_0)
{
    GameScript event("vls_Object_obj_windstreak_Create_0", result);
    GameCode_CallScript(vls_Script_find_camera, self, other);
    Set(self, VAR_max_trail_frames, 20);
    // Three lists share one index: entry i of each belongs to the same point. The engine does not
    // free lists along with their instance, so the Destroy event has to.
    for (GameVariable v : {VAR_xprev, VAR_yprev, VAR_zprev}) Set(self, v, GameCode_Call(self, other, BFN_ds_list_create));
    // Both speeds lie between 2 and 2.4, so every streak heads towards larger x and y, within
    // about 5 degrees of the diagonal. The spawner relies on this when it picks the upwind side.
    Set(self, VAR_hspd, GameCode_Call(self, other, BFN_random_range, 0, 0.4) + GValue(2));
    Set(self, VAR_vspd, GameCode_Call(self, other, BFN_random_range, 0, 0.4) + GValue(2));
    Set(self, VAR_timer, 0);
    Set(self, VAR_z, GameCode_Call(self, other, BFN_random_range, 5, 17));
    return result;
}

// Moves with a slight sway across its course, records the point, keeps the
// last 20 and goes once it is more than 2000 from the camera.
VLS_FUNCTION(vls_Object_obj_windstreak_Step_0)
{
    GameScript event("vls_Object_obj_windstreak_Step_0", result);
    SetDepth(self, other, X(self), Y(self), Get(self, VAR_z));
    Add(self, VAR_timer, GValue(1));
    const GValue hspd = Get(self, VAR_hspd), vspd = Get(self, VAR_vspd);
    const GValue dir = Dir(0, 0, hspd, vspd);
    // Since hspd and vspd stay as they are, the sway does not turn the course. It adds up to a
    // bend of about 6 to one side and back again over some 63 steps.
    const GValue sway = GValue(0.3) * GameCode_Call(self, other, BFN_sin, Get(self, VAR_timer) * GValue(0.1));
    SetX(self, X(self) + hspd + Ldx(sway, dir + GValue(90)));
    SetY(self, Y(self) + vspd + Ldy(sway, dir + GValue(90)));
    const GValue lists[3] = {Get(self, VAR_xprev), Get(self, VAR_yprev), Get(self, VAR_zprev)};
    GameCode_Call(self, other, BFN_ds_list_add, lists[0], X(self));
    GameCode_Call(self, other, BFN_ds_list_add, lists[1], Y(self));
    GameCode_Call(self, other, BFN_ds_list_add, lists[2], Get(self, VAR_z));
    // The lists grow together, so the size of one stands for all three. The oldest point, at index
    // 0, must leave all of them or the coordinates would no longer match.
    if (GameCode_Greater(GameCode_ListSize(self, other, lists[0]), Get(self, VAR_max_trail_frames)))
        for (const GValue& list : lists) GameCode_Call(self, other, BFN_ds_list_delete, list, 0);
    const GValue camera = Get(self, VAR_camera);
    const GValue far(2000);
    // Squares are compared, 4,000,000 here, which saves a root; height does not count. The spawner
    // places a streak at most about 943 from the camera, so a new one starts well inside the
    // limit.
    if (GameCode_Greater(GameCode_CallScript(vls_Script_point_dist_squared, self, other, X(self), Y(self),
                                             XOn(camera), YOn(camera)),
                         far * far))
        GameCode_Call(self, other, BFN_instance_destroy, Id(self));
    return result;
}

// Joins each point to the one before it, starting at index 1: 20 points give 19 pieces, and a list
// with fewer than two points draws nothing.
VLS_FUNCTION(vls_Object_obj_windstreak_Draw_0)
{
    GameScript event("vls_Object_obj_windstreak_Draw_0", result);
    SetColour(self, other, Hex(self, other, 0xEDEFE8));
    GameCode_Call(self, other, BFN_draw_set_alpha, 1);
    const GValue xs = Get(self, VAR_xprev), ys = Get(self, VAR_yprev), zs = Get(self, VAR_zprev);
    auto at = [&](const GValue& list, int32_t i) { return GameCode_ListValue(self, other, list, i); };
    for (int32_t i = 1; GameCode_Less(GValue(i), GameCode_ListSize(self, other, xs)); ++i) {
        const GValue ends[6] = {at(xs, i - 1), at(ys, i - 1), at(zs, i - 1), at(xs, i), at(ys, i), at(zs, i)};
        // When all six values convert to numbers, the line is drawn directly; otherwise the script
        // gets the same ends and the same width of 2. A change to the look has to be made on both
        // paths.
        if (double numbers[6]; GameCode_Numbers(ends, numbers)) {
            GameDraw_Line(self, other, numbers, 2, true);
            continue;
        }
        GameCode_CallScript(vls_Script_line, self, other, ends[0], ends[1], ends[2], ends[3], ends[4], ends[5], 2, 1);
    }
    GameCode_Call(self, other, BFN_draw_set_alpha, 1);
    return result;
}

// Runs when Step destroys the streak. Without it each streak would leave three lists behind in
// memory.
VLS_FUNCTION(vls_Object_obj_windstreak_Destroy_0)
{
    GameScript event("vls_Object_obj_windstreak_Destroy_0", result);
    for (GameVariable v : {VAR_xprev, VAR_yprev, VAR_zprev})
        GameCode_Call(self, other, BFN_ds_list_destroy, Get(self, v));
    return result;
}

// The holder the world makes at its start.
VLS_FUNCTION(vls_Object_obj_windstreakspawner_Create_0)
{
    GameScript event("vls_Object_obj_windstreakspawner_Create_0", result);
    // The first Step brings this to -1, so a streak is due at once instead of after a full wait.
    Set(self, VAR_spawn_time, 0);
    return result;
}

// Every 2 to 5 seconds a streak 500 to 800 upwind of the camera (against the
// streaks' heading, towards smaller x and y) and up to 500 to either side of
// that line, so that it drifts across the camera's view (see docs/GAME_FACTS.md).
VLS_FUNCTION(vls_Object_obj_windstreakspawner_Step_0)
{
    GameScript event("vls_Object_obj_windstreakspawner_Step_0", result);
    Add(self, VAR_spawn_time, GValue(-1));
    if (GameCode_Greater(Get(self, VAR_spawn_time), GValue(0))) return result;
    // The wait is renewed before the camera is looked for, so without a camera the next try comes
    // only after another 120 to 300 steps.
    Set(self, VAR_spawn_time, GameCode_Call(self, other, BFN_random_range, 120, 300));
    const GValue camera = GameCode_Call(self, other, BFN_instance_find, int(OBJ_o_camera), 0);
    if (IsNoone(camera)) return result;
    const GValue back = GameCode_Call(self, other, BFN_random_range, 500, 800);
    const GValue side = GameCode_Call(self, other, BFN_random_range, -500, 500);
    // Angles run anticlockwise with y pointing down, so 135 leads to smaller x and y, and 45 lies
    // square across it. With the camera at (1000, 1000), back 600 and side 200, the streak starts
    // near (717, 435).
    const GValue x = XOn(camera) + GameCode_Call(self, other, BFN_lengthdir_x, back, 135) +
                     GameCode_Call(self, other, BFN_lengthdir_x, side, 45);
    const GValue y = YOn(camera) + GameCode_Call(self, other, BFN_lengthdir_y, back, 135) +
                     GameCode_Call(self, other, BFN_lengthdir_y, side, 45);
    GameCode_Call(self, other, BFN_instance_create, x, y, int(OBJ_obj_windstreak));
    return result;
}
