// Props and markers of the garden: the boulder, the navigation pole and the
// barrel; sand patches and the foundation (painted by the world); waypoints,
// goal and drawing targets and the delivery point (shown only in the editor);
// the scarecrow on its spring and the battery.
//
// The markers find the camera in their Create too: their depth and labels
// project through it, and without it their first Step or Draw would stop the
// game on an unset variable.
#include "game/Game_Fence.h"

using namespace game;

namespace {
// The result is a real number, not a whole one, and each call moves the shared random generator
// on.
GValue Range(CInstance* self, CInstance* other, double a, double b)
{
    return GameCode_Call(self, other, BFN_random_range, a, b);
}
// Alpha is a drawing state shared by everything drawn afterwards, so a Draw that lowers it has to
// set it back to 1 before it ends.
void Alpha(CInstance* self, CInstance* other, double alpha) { GameCode_Call(self, other, BFN_draw_set_alpha, alpha); }
// The circle sprite laid flat at height z of (x, y), facing up (1) or down (-1).
void Disc(CInstance* self, CInstance* other, int sprite, const GValue& z, double facing, const GValue& scale)
{
    GameCode_CallScript(vls_Script_sprite_normal, self, other, sprite, 0, X(self), Y(self), z, 0, 0, facing, scale,
                        scale, 0);
}
} // namespace

// --- Boulder, navigation pole, barrel ------------------------------------------------------------------

VLS_FUNCTION(vls_Object_obj_boulder_Create_0)
{
    GameScript event("vls_Object_obj_boulder_Create_0", result);
    // The inherited Create comes first, so the radius set below replaces any that it sets.
    GameCode_Call(self, other, BFN_event_inherited);
    Set(self, VAR_radius, Range(self, other, 50, 100));
    // choose of the one colour still takes a number from the generator.
    Set(self, VAR_c, Hex(self, other, GameCode_Call(self, other, BFN_choose, 0xFFDECC)));
    Set(self, VAR_bottom_rot, GameCode_Call(self, other, BFN_random, 360));
    // Used as a sign on the horizontal scale in Draw, so about half of the boulders appear
    // mirrored.
    Set(self, VAR_flip_top, GameCode_Call(self, other, BFN_choose, -1, 1));
    return result;
}

VLS_FUNCTION(vls_Object_obj_boulder_Draw_0)
{
    GameScript event("vls_Object_obj_boulder_Draw_0", result);
    SetColour(self, other, Get(self, VAR_c));
    // Makes the drawn width equal to twice the radius whatever the size of the sprite: radius 75
    // with a sprite 300 wide gives a scale of 0.5, so 150.
    const GValue scale =
        Get(self, VAR_radius) / GameCode_SpriteWidth(self, other, int(SPR_spr_boulder_dino)) * GValue(2);
    // Only the horizontal scale carries the flip; with the vertical one flipped too, the boulder
    // would be turned over instead of mirrored.
    GameCode_CallScript(vls_Script_sprite, self, other, int(SPR_spr_boulder_dino), 0, X(self), Y(self), 0,
                        Get(self, VAR_flip_top) * scale, scale, 0, -1, 0);
    SetDepth(self, other, X(self), Y(self), GValue(0));
    return result;
}

VLS_FUNCTION(vls_Object_obj_navigationpole_Create_0)
{
    GameScript event("vls_Object_obj_navigationpole_Create_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    Set(self, VAR_height, 120);
    Set(self, VAR_radius, 4);
    Set(self, VAR_sta_radius, 4);
    // Picked once and kept, so the arm drawn from it points the same way in every frame.
    Set(self, VAR_angle, GameCode_Call(self, other, BFN_random, 360));
    return result;
}

VLS_FUNCTION(vls_Object_obj_navigationpole_Draw_0)
{
    GameScript event("vls_Object_obj_navigationpole_Draw_0", result);
    SetDepth(self, other, X(self), Y(self), GValue(0));
    SetColour(self, other, Hex(self, other, 0x7C5A49));
    const GValue x = X(self), y = Y(self), h = Get(self, VAR_height), r = Get(self, VAR_radius);
    // The line takes a full width, hence twice the radius; the circle after it, with the radius
    // itself, closes the top of the pole.
    GameCode_CallScript(vls_Script_line, self, other, x, y, 0, x, y, h, r * GValue(2), 0);
    GameCode_CallScript(vls_Script_circle, self, other, x, y, h, r, 1, 1, 0, 0);
    // The arm sits at nine tenths of the pole, 108 for a height of 120, and reaches 40 outwards.
    // An angle of 90 points to smaller y, since y grows downwards.
    const GValue arm(40), armHeight = GValue(0.9) * h, angle = Get(self, VAR_angle);
    GameCode_CallScript(vls_Script_line_rounded, self, other, x, y, armHeight, x + Ldx(arm, angle), y + Ldy(arm, angle),
                        armHeight, r * GValue(2));
    GameCode_CallScript(vls_Script_draw_shadow, self, other, x, y, 0, r * GValue(2));
    return result;
}

VLS_FUNCTION(vls_Object_obj_barrel_Create_0)
{
    GameScript event("vls_Object_obj_barrel_Create_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    Set(self, VAR_radius, 16);
    return result;
}

// Drawn standing on the ground whatever its height.
VLS_FUNCTION(vls_Object_obj_barrel_Draw_0)
{
    GameScript event("vls_Object_obj_barrel_Draw_0", result);
    SetColour(self, other, Hex(self, other, 0xCC2418));
    // Everything follows from the radius: 16 gives a height of 48, a body 32 wide and a disc scale
    // of 1. Changing the radius in Create therefore keeps the discs fitted to the body.
    const GValue r = Get(self, VAR_radius), h = r * GValue(3), s = r / GValue(16);
    GameCode_CallScript(vls_Script_line, self, other, X(self), Y(self), 0, X(self), Y(self), h, r * GValue(2), 0);
    // The line gives only the side of the barrel. This disc closes the bottom and faces down; the
    // one at height h closes the top and faces up.
    Disc(self, other, SPR_spr_circle_16, GValue(0), -1, s);
    SetColour(self, other, Hex(self, other, 0xB75247));
    Disc(self, other, SPR_spr_barrel_top, h, 1, s);
    return result;
}

// --- Sand patch and foundation --------------------------------------------------------------------------

VLS_FUNCTION(vls_Object_obj_zand_patch_Create_0)
{
    GameScript event("vls_Object_obj_zand_patch_Create_0", result);
    // The sprite is picked per instance and, with the angle and scale below, makes the patches
    // differ from one another.
    GameCode_SetBuiltin(self, BVAR_sprite_index,
                        GameCode_Call(self, other, BFN_choose, int(SPR_spr_zandpatch), int(SPR_spr_zandpatch_0)));
    Set(self, VAR_angle, GameCode_Call(self, other, BFN_random, 360));
    Set(self, VAR_scale, Range(self, other, 0.8, 1));
    GameCode_CallScript(vls_Script_find_camera, self, other);
    return result;
}

// Fills the same fields as the sand patch but with fixed values, so every foundation has the same
// turn and size.
VLS_FUNCTION(vls_Object_obj_fundering_Create_0)
{
    GameScript event("vls_Object_obj_fundering_Create_0", result);
    GameCode_SetBuiltin(self, BVAR_sprite_index, GValue(SPR_spr_fundering));
    Set(self, VAR_angle, 18);
    Set(self, VAR_scale, 0.7);
    GameCode_CallScript(vls_Script_find_camera, self, other);
    return result;
}

// --- Waypoint ---------------------------------------------------------------------------------------------

VLS_FUNCTION(vls_Object_obj_waypoint_Create_0)
{
    GameScript event("vls_Object_obj_waypoint_Create_0", result);
    GameCode_CallScript(vls_Script_find_camera, self, other);
    Set(self, VAR_should_cull, 0);
    // The id is the count before this waypoint is added: at a count of 3 it gets id 3 and leaves
    // 4. The ids therefore follow the order of creation, and the global has to be set before the
    // first waypoint is made.
    const GValue n = GameCode_GetGlobal(VAR_waypoint_count);
    Set(self, VAR_my_id, n);
    GameCode_SetGlobal(VAR_waypoint_count, n + GValue(1));
    Set(self, VAR_level_obj_name, GValue("node"));
    Set(self, VAR_connection_count, 0);
    // Writing entry 0 makes the array exist, while connection_count stays 0 so that Draw does not
    // visit the entry.
    Set(self, VAR_connections, 0, Noone());
    return result;
}

VLS_FUNCTION(vls_Object_obj_waypoint_Draw_0)
{
    GameScript event("vls_Object_obj_waypoint_Draw_0", result);
    // Returning this early also skips SetDepth, so the depth is refreshed only while the editor is
    // active.
    if (!GameFence_EditorActive()) return result;
    const GValue x = X(self), y = Y(self);
    SetDepth(self, other, x, y, GValue(0));
    // Passed without Hex, this is the engine's own colour word with blue in the high byte, so the
    // marker is blue and not red.
    SetColour(self, other, 0xFF0000);
    Alpha(self, other, 0.3);
    GameCode_CallScript(vls_Script_circle, self, other, x, y, 0, 6);
    Alpha(self, other, 1);
    GameCode_Call(self, other, BFN_draw_set_valign, 2);
    GameCode_Call(self, other, BFN_draw_set_halign, 1);
    // The script leaves its result in res_screen_x and res_screen_y of this instance. The text has
    // to be drawn before another call overwrites them.
    GameCode_CallScript(vls_Script_world_pos_to_screen_pos, self, other, x, y, 20);
    // The id is turned into text first because the engine does not add a number to a string; id 3
    // reads "node 3".
    GameCode_Call(self, other, BFN_draw_text_transformed, Get(self, VAR_res_screen_x), Get(self, VAR_res_screen_y),
                  GValue("node ") + GameCode_Call(self, other, BFN_string, Get(self, VAR_my_id)), 0.5, 0.5, 0);
    for (int32_t i = 0; GameCode_Less(GValue(i), Get(self, VAR_connection_count)); ++i) {
        const GValue c = Get(self, VAR_connections, i);
        // A connection may hold noone or a waypoint that has since been removed, and reading a
        // position from that would fail. Two waypoints that list each other draw the same line
        // twice.
        if (ExistsReal(self, other, c))
            GameCode_CallScript(vls_Script_line, self, other, x, y, 0, XOn(c), YOn(c), 0, 2);
    }
    return result;
}

// --- Goal and drawing targets ------------------------------------------------------------------------------

VLS_FUNCTION(vls_Object_obj_doel_target_Create_0)
{
    GameScript event("vls_Object_obj_doel_target_Create_0", result);
    GameCode_CallScript(vls_Script_find_camera, self, other);
    Set(self, VAR_check_radius, 290);
    Set(self, VAR_should_cull, 0);
    return result;
}

VLS_FUNCTION(vls_Object_obj_doel_target_Draw_0)
{
    GameScript event("vls_Object_obj_doel_target_Draw_0", result);
    if (!GameFence_EditorActive()) return result;
    SetDepth(self, other, X(self), Y(self), GValue(0));
    // An engine colour word again, with red in the low byte, so 255 is plain red.
    SetColour(self, other, 255);
    Alpha(self, other, 0.1);
    // The circle shows check_radius at its real size on the ground, so the field can be judged by
    // eye in the editor.
    GameCode_CallScript(vls_Script_circle, self, other, X(self), Y(self), 0, Get(self, VAR_check_radius));
    Alpha(self, other, 1);
    return result;
}

VLS_FUNCTION(vls_Object_obj_teken_target_Create_0)
{
    GameScript event("vls_Object_obj_teken_target_Create_0", result);
    GameCode_CallScript(vls_Script_find_camera, self, other);
    Set(self, VAR_radius, 72);
    Set(self, VAR_satisfied, 0);
    Set(self, VAR_should_cull, 1);
    return result;
}

VLS_FUNCTION(vls_Object_obj_teken_target_Draw_0)
{
    GameScript event("vls_Object_obj_teken_target_Draw_0", result);
    // Unlike the goal target, this one refreshes its depth before the editor check, so the depth
    // also stays current during play.
    SetDepth(self, other, X(self), Y(self), GValue(0));
    if (!GameFence_EditorActive()) return result;
    // 32768 is 0x8000, which fills only the middle byte: a half-bright green once satisfied, black
    // until then.
    SetColour(self, other, True(Get(self, VAR_satisfied)) ? 32768 : 0);
    Alpha(self, other, 0.2);
    GameCode_CallScript(vls_Script_circle, self, other, X(self), Y(self), 0, Get(self, VAR_radius));
    Alpha(self, other, 1);
    return result;
}

// --- Scarecrow ---------------------------------------------------------------------------------------------

VLS_FUNCTION(vls_Object_obj_scarecrow_Create_0)
{
    GameScript event("vls_Object_obj_scarecrow_Create_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    Set(self, VAR_radius, 24);
    Set(self, VAR_init, 0);
    Set(self, VAR_sleep_item, 1);
    Set(self, VAR_mass, 12);
    Set(self, VAR_start_x, X(self));
    Set(self, VAR_start_y, Y(self));
    Set(self, VAR_name, GValue("scarecrow"));
    // Without a head, Draw leaves out the eyes and both arms as well, so only the pole and the
    // body show.
    Set(self, VAR_has_head, 0);
    Set(self, VAR_ladderable, 0);
    return result;
}

// Ball physics, then a damped spring back to where the pole stands.
VLS_FUNCTION(vls_Object_obj_scarecrow_Step_0)
{
    GameScript event("vls_Object_obj_scarecrow_Step_0", result);
    // The ball physics runs before the spring, so the speeds changed below take effect with the
    // next step's physics.
    GameCode_Call(self, other, BFN_event_inherited);
    // The position is taken again in the first Step because whoever makes the scarecrow may move
    // it after Create. Without this the spring would pull it back to the place where it was
    // created.
    if (!True(Get(self, VAR_init))) {
        Set(self, VAR_init, 1);
        Set(self, VAR_start_x, X(self));
        Set(self, VAR_start_y, Y(self));
    }
    // The pull is 0.04 of the distance from the start: a body pushed 50 away gains 2 a step, left
    // at 1.88 after the damping if it was at rest. Nothing pulls in z, where the speed is only
    // damped.
    Add(self, VAR_hspd, (Get(self, VAR_start_x) - X(self)) * GValue(0.04));
    Add(self, VAR_vspd, (Get(self, VAR_start_y) - Y(self)) * GValue(0.04));
    // Damping after the pull takes energy out of the swing, so the body comes to rest over its
    // pole instead of swinging on.
    for (GameVariable v : {VAR_hspd, VAR_vspd, VAR_zspd}) Set(self, v, Get(self, v) * GValue(0.94));
    return result;
}

namespace {
// One arm, worked out once per Draw: dx and dy lead from the body's middle to the shoulder,
// shoulder and endHeight are heights, and depth is that of the shoulder, which decides whether the
// arm goes behind or in front of the body.
struct Arm {
    GValue dx, dy, shoulder, depth;
    double endHeight;
};
// The shoulder lies at a fraction of 24, the radius of the drawn body, so it starts inside the
// ball and leaves no gap. Direction -90 with factor 0.8 gives dx 0 and dy 19.2, towards larger y.
Arm MakeArm(CInstance* self, CInstance* other, double direction, double factor, double shoulder, double endHeight)
{
    Arm a;
    a.dx = GValue(factor) * Ldx(24, direction);
    a.dy = GValue(factor) * Ldy(24, direction);
    a.shoulder = GValue(shoulder);
    a.depth = Depth(self, other, X(self) + a.dx, Y(self) + a.dy, a.shoulder);
    a.endHeight = endHeight;
    return a;
}
// From the shoulder bent over a point 2.3 offsets out at height 60 up to its end.
void DrawArm(CInstance* self, CInstance* other, const Arm& a)
{
    // Scaling the same offset keeps the bend in line with the shoulder: a dy of 19.2 becomes
    // 44.16. The bend and the end share that x and y, so the arm goes outwards and then straight
    // up.
    const GValue x = X(self), y = Y(self), k(2.3);
    GameCode_CallScript(vls_Script_bezier, self, other, x + a.dx, y + a.dy, a.shoulder, x + k * a.dx, y + k * a.dy, 60,
                        x + k * a.dx, y + k * a.dy, a.endHeight, 5, 5);
}
} // namespace

// Pole, arms behind the body, body, head and the eyes on its near half, arms in front.
VLS_FUNCTION(vls_Object_obj_scarecrow_Draw_0)
{
    GameScript event("vls_Object_obj_scarecrow_Draw_0", result);
    const GValue x = X(self), y = Y(self);
    const bool head = True(Get(self, VAR_has_head));
    // The arms have fixed directions in the world, so it depends on the view which of them is
    // nearer. They differ in reach and height, which makes the figure lopsided.
    const Arm arms[2] = {MakeArm(self, other, -90, 0.8, 60, 85), MakeArm(self, other, 90, 0.9, 55, 75)};
    SetDepth(self, other, x, y, Get(self, VAR_z));
    SetColour(self, other, Hex(self, other, 0x996846));
    // The foot stays at the start position while the top follows the body, so the pole leans when
    // the scarecrow is pushed.
    GameCode_CallScript(vls_Script_line, self, other, Get(self, VAR_start_x), Get(self, VAR_start_y), 0, x, y, 40, 6,
                        0);
    Set(self, VAR_body_depth, Depth(self, other, x, y, 50));
    const GValue body = Get(self, VAR_body_depth);
    // Within one Draw, later shapes cover earlier ones, and a larger depth is further away. Arms
    // at or behind the body's depth are therefore drawn before it; one at exactly the same depth
    // is drawn in both passes and ends up in front.
    for (const Arm& a : arms)
        if (!GameCode_Less(a.depth, body) && head) {
            SetColour(self, other, Hex(self, other, 0x564E41));
            DrawArm(self, other, a);
        }
    SetColour(self, other, Hex(self, other, 0xED755A));
    GameCode_CallScript(vls_Script_circle, self, other, x, y, 50, 24);
    if (head) {
        SetColour(self, other, Hex(self, other, 0xFFF3A5));
        GameCode_CallScript(vls_Script_circle, self, other, x, y, 80, 16);
        const GValue headDepth = Depth(self, other, x, y, 80);
        SetColour(self, other, Hex(self, other, 0x564E41));
        // Both directions point towards larger x, which is therefore the side the face looks to.
        // The two eyes differ in height and size.
        const struct {
            double direction, height, radius;
        } eyes[] = {{40, 85, 2}, {-35, 80, 3}};
        for (const auto& e : eyes) {
            // Places the eye on the rim of the head, whose radius is 16 as well: direction 40
            // gives about 12.3 in x and -10.3 in y.
            const GValue ex = x + Ldx(16, e.direction);
            const GValue ey = y + Ldy(16, e.direction);
            const GValue d = Depth(self, other, ex, ey, e.height);
            // An eye further away than the middle of the head is on its far side and is left out;
            // drawn after the head, it would otherwise show through it.
            if (!GameCode_Greater(d, headDepth))
                GameCode_CallScript(vls_Script_circle, self, other, ex, ey, e.height, e.radius);
        }
    }
    // The body, and the head if there is one, have changed the colour since the first pass, so the
    // arm colour must be set again.
    SetColour(self, other, Hex(self, other, 0x564E41));
    for (const Arm& a : arms)
        if (!GameCode_Greater(a.depth, body) && head) DrawArm(self, other, a);
    return result;
}

// --- Delivery point and battery ------------------------------------------------------------------------------

VLS_FUNCTION(vls_Object_obj_deliverpoint_Create_0)
{
    GameScript event("vls_Object_obj_deliverpoint_Create_0", result);
    GameCode_CallScript(vls_Script_find_camera, self, other);
    // Step and Draw both read z, so it has to be set before either of them runs.
    Set(self, VAR_z, 0);
    return result;
}

// Every apple within 80 (in space) counts as delivered, for good.
VLS_FUNCTION(vls_Object_obj_deliverpoint_Step_0)
{
    GameScript event("vls_Object_obj_deliverpoint_Step_0", result);
    // The point's own position is copied before the loop, because inside it s stands for an apple.
    const GValue x = X(self), y = Y(self), z = Get(self, VAR_z);
    SetDepth(self, other, x, y, z);
    // The loop rebinds these copies to each apple in turn, so self and other stay unchanged.
    CInstance* s = self;
    CInstance* o = other;
    for (GameWith with(s, o, OBJ_obj_apple); with.Next();) {
        // The flag is only ever set here and not cleared, so an apple carried away again stays
        // delivered and needs no further test.
        if (True(Get(s, VAR_delivered))) continue;
        // Compared with 80 squared, 6400, with height included: an apple 48 away along the ground
        // and 64 up gives 2304 + 4096 = 6400 and still counts.
        const GValue d2 =
            GameCode_CallScript(vls_Script_point_dist_3d_squared, s, o, X(s), Y(s), Get(s, VAR_z), x, y, z);
        if (!GameCode_Greater(d2, GValue(6400))) Set(s, VAR_delivered, 1);
    }
    return result;
}

VLS_FUNCTION(vls_Object_obj_deliverpoint_Draw_0)
{
    GameScript event("vls_Object_obj_deliverpoint_Draw_0", result);
    if (!GameFence_EditorActive()) return result;
    const GValue x = X(self), y = Y(self), z = Get(self, VAR_z);
    SetColour(self, other, 255);
    GameCode_CallScript(vls_Script_circle, self, other, x, y, z, 10);
    GameCode_Call(self, other, BFN_draw_set_halign, 1);
    GameCode_Call(self, other, BFN_draw_set_valign, 1);
    // Projects a point 30 above the marker, so the label stands clear of the circle; the result
    // comes back in res_screen_x and res_screen_y.
    GameCode_CallScript(vls_Script_world_pos_to_screen_pos, self, other, x, y, z + GValue(30));
    GameCode_Call(self, other, BFN_draw_text, Get(self, VAR_res_screen_x), Get(self, VAR_res_screen_y),
                  GValue("deliver point"));
    return result;
}

VLS_FUNCTION(vls_Object_obj_battery_Create_0)
{
    GameScript event("vls_Object_obj_battery_Create_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    Set(self, VAR_radius, 15);
    Set(self, VAR_name, GValue("battery"));
    return result;
}

// A cell standing on the ground below the body: black lower half, orange
// upper half, a grey top with a rim and a terminal.
VLS_FUNCTION(vls_Object_obj_battery_Draw_0)
{
    GameScript event("vls_Object_obj_battery_Draw_0", result);
    const GValue x = X(self), y = Y(self), r = Get(self, VAR_radius);
    // All sizes follow from the radius: 15 gives a height of 52.5, a middle at 26.25, a disc scale
    // of 0.9375 and a width of 30.
    const GValue h = r * GValue(3.5), mid = h * GValue(0.5), s = r / GValue(16), w = r * GValue(2);
    // The body's z only affects the sorting; the cell itself is drawn from height 0 upwards.
    SetDepth(self, other, x, y, Get(self, VAR_z));
    SetColour(self, other, 0);
    GameCode_CallScript(vls_Script_line, self, other, x, y, 0, x, y, mid, w, 0);
    Disc(self, other, SPR_spr_circle_16, GValue(0), -1, s);
    SetColour(self, other, Hex(self, other, 0xFFA556));
    Disc(self, other, SPR_spr_circle_16, mid, -1, s);
    GameCode_CallScript(vls_Script_line, self, other, x, y, mid, x, y, h, w, 0);
    SetColour(self, other, Hex(self, other, 0x455358));
    // Three discs lie at the same height, so their order matters: the full grey one leaves a rim,
    // the white one at 0.9 covers its inside, and the small grey one at 0.2 is the terminal. For a
    // radius of 15 they measure 15, 13.5 and 3.
    Disc(self, other, SPR_spr_circle_16, h, 1, s);
    SetColour(self, other, 0xFFFFFF);
    Disc(self, other, SPR_spr_circle_16, h, 1, s * GValue(0.9));
    SetColour(self, other, Hex(self, other, 0x455358));
    Disc(self, other, SPR_spr_circle_16, h, 1, s * GValue(0.2));
    return result;
}
