// Letters, treasure-map pieces and the mailbox they wait in. A letter is a
// ball item lying flat as a card that turns toward its holder; the map piece
// is a letter that carries which quarters of the map it holds; the mailbox is
// a ball on a bendy post that jolts while something is inside and, pulled more
// than three radii from its foot, tears loose and throws its letters out.
// The reading overlay is the camera's (GameCamera_LetterOverlay).
#include "game/Game_Fence.h"

using namespace game;

// Ties letters, map pieces and the mailbox together through variables on their instances. A letter
// begins with in_brievenbus at 1, and while that holds it is fixed and undrawn. The mailbox looks
// for such letters in its Step and sets has_letter, which drives the jolts and the marker over the
// post. When a held box is pulled too far, Step sets doe_het and, once the box moves fast enough,
// starts alarm 0. The alarm event clears in_brievenbus and gives the letters their speed, after
// which their own Step lets them be picked up.
VLS_FUNCTION(vls_Script_spring_to_point);

namespace {
// The use-button label of player one followed by the text.
GValue Prompt(CInstance* self, const char* text)
{
    // Reads entry 0 of use_button on the instance in self's camera variable, so camera must be set
    // before a Step asks for a prompt; the letter's Create does that through
    // vls_Script_find_camera. The text is joined straight on and so brings its own leading space.
    return On(Get(self, VAR_camera), VAR_use_button, 0) + GValue(text);
}
} // namespace

// --- obj_letter ------------------------------------------------------------------------------------

VLS_FUNCTION(vls_Object_obj_letter_Create_0)
{
    GameScript event("vls_Object_obj_letter_Create_0", result);
    // Has to come first: the values below replace what the inherited event sets, and grav is
    // scaled from the value it already holds.
    GameCode_Call(self, other, BFN_event_inherited);
    GameCode_CallScript(vls_Script_find_camera, self, other);
    Set(self, VAR_use_type, GValue("animation"));
    Set(self, VAR_use_text, GValue("fooout"));
    Set(self, VAR_radius, 16);
    Set(self, VAR_ground_z, -Get(self, VAR_radius));
    Set(self, VAR_normal_x, 0);
    Set(self, VAR_normal_y, 0);
    Set(self, VAR_normal_z, 1);
    Set(self, VAR_target_nx, 0);
    Set(self, VAR_target_ny, 0);
    Set(self, VAR_target_nz, 1);
    Set(self, VAR_name, GValue("letter"));
    Set(self, VAR_letter_sprite, GValue(SPR_spr_letter_intro));
    Set(self, VAR_do_collision, 0);
    GameCode_SetBuiltin(self, BVAR_image_speed, GValue(0));
    Set(self, VAR_do_animation, 0);
    Set(self, VAR_animation_t, 0);
    Set(self, VAR_in_brievenbus, 1);
    Set(self, VAR_bounciness, 0.1);
    Set(self, VAR_grav, Get(self, VAR_grav) * GValue(0.8));
    Set(self, VAR_hold_radius, Get(self, VAR_radius));
    Set(self, VAR_draw_y, GameCode_GetBuiltin(self, BVAR_view_hview, 0) + GValue(600));
    Set(self, VAR_standable, 0);
    return result;
}

// In the mailbox: fixed and out of reach. Out of it: the reading amount eases
// toward the use control and tilts the held letter.
VLS_FUNCTION(vls_Object_obj_letter_Step_0)
{
    GameScript event("vls_Object_obj_letter_Step_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    SetDepth(self, other, X(self), Y(self), Get(self, VAR_z));
    Set(self, VAR_use_text, Prompt(self, " to read"));
    if (True(Get(self, VAR_in_brievenbus))) {
        Set(self, VAR_can_be_picked_up, 0);
        Set(self, VAR_is_static, 1);
    } else {
        const GValue t = Get(self, VAR_animation_t);
        // Closes a tenth of the gap per step: with do_animation at 1, animation_t goes 0, 0.1,
        // 0.19, 0.271. The hold angle follows it from -10 at 0 to 20 at 1.
        Set(self, VAR_animation_t, t + (Get(self, VAR_do_animation) - t) * GValue(0.1));
        Set(self, VAR_hold_z_angle, GValue(-10) + Get(self, VAR_animation_t) * GValue(30));
        Set(self, VAR_animation_t, GameCode_Call(self, other, BFN_clamp, Get(self, VAR_animation_t), 0, 1));
        Set(self, VAR_can_be_picked_up, 1);
        Set(self, VAR_is_static, 0);
    }
    // Runs after the easing, so a letter that man lets go of starts to ease back on the next step.
    if (!Holds(self, other, OBJ_man, Id(self))) Set(self, VAR_do_animation, 0);
    GameCode_CallScript(vls_Script_collide_boundary, self, other);
    // Repeated each step because a map piece changes its radius. Its Step calls this event before
    // it works out the new radius, so ground_z follows one step later.
    Set(self, VAR_ground_z, -Get(self, VAR_radius));
    return result;
}

// The card, turned a tenth of the way toward its holder's facing (or up).
VLS_FUNCTION(vls_Object_obj_letter_Draw_0)
{
    GameScript event("vls_Object_obj_letter_Draw_0", result);
    SetColour(self, other, 0xFFFFFF);
    // Leaves before the normal is eased, so a letter in the mailbox keeps the tilt it had.
    if (True(Get(self, VAR_in_brievenbus))) return result;
    const GValue me = Id(self);
    GValue tx(0), ty(0), tz(0.999);
    // The first match ends the search, so man is preferred over buurman. With no holder the target
    // stays at the upward default.
    for (int character : {int(OBJ_man), int(OBJ_buurman)}) {
        if (!Holds(self, other, character, me)) continue;
        const GValue c(character);
        tx = On(c, VAR_for_x);
        ty = On(c, VAR_for_y);
        tz = On(c, VAR_for_z);
        break;
    }
    Set(self, VAR_target_nx, tx);
    Set(self, VAR_target_ny, ty);
    Set(self, VAR_target_nz, tz);
    const GameVariable normal[3] = {VAR_normal_x, VAR_normal_y, VAR_normal_z};
    const GameVariable target[3] = {VAR_target_nx, VAR_target_ny, VAR_target_nz};
    for (int k = 0; k < 3; ++k) {
        const GValue n = Get(self, normal[k]);
        Set(self, normal[k], n + (Get(self, target[k]) - n) * GValue(0.1));
    }
    const GValue x = X(self), y = Y(self), z = Get(self, VAR_z), r = Get(self, VAR_radius);
    GameCode_CallScript(vls_Script_draw_shadow, self, other, x, y, z, r);
    const GValue sprite = GameCode_GetBuiltin(self, BVAR_sprite_index);
    // The scale that makes the sprite as wide as the letter's diameter: radius 16 and a sprite 64
    // wide give 16 / 64 * 2 = 0.5, so 32 across.
    const GValue s = r / GameCode_SpriteWidth(self, other, sprite) * GValue(2);
    GameCode_CallScript(vls_Script_sprite_normal, self, other, sprite, GameCode_GetBuiltin(self, BVAR_image_index), x,
                        y, z, Get(self, VAR_normal_x), Get(self, VAR_normal_y), Get(self, VAR_normal_z), s, s, 0);
    return result;
}

// The reading overlay is the camera's: the letter's own Draw End draws nothing.
VLS_FUNCTION(vls_Object_obj_letter_Draw_73)
{
    GameScript event("vls_Object_obj_letter_Draw_73", result);
    return result;
}

// --- obj_treasure_map --------------------------------------------------------------------------------

VLS_FUNCTION(vls_Object_obj_treasure_map_Create_0)
{
    GameScript event("vls_Object_obj_treasure_map_Create_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    // The number of pieces made so far picks both this piece's quarter and its image frame. It is
    // read before the global goes up, so the first piece takes quarter 0 and the next quarter 1.
    // The global must hold a number before the first piece is created.
    const GValue n = GameCode_GetGlobal(VAR_treasure_maps_spawned);
    const GValue w = GameCode_GetBuiltin(self, BVAR_view_wview, 0), h = GameCode_GetBuiltin(self, BVAR_view_hview, 0);
    for (int32_t i = 0; i < 4; ++i) {
        Set(self, VAR_pieces, i, GValue(0));
        Set(self, VAR_piece_x, i, w * GValue(0.5));
        Set(self, VAR_piece_y, i, h * GValue(1.5));
        Set(self, VAR_piece_t, i, GameCode_Call(self, other, BFN_random, 100));
    }
    // Must follow the loop, which clears the four entries.
    Set(self, VAR_pieces, n.Int32(), GValue(1));
    // The frame stays put because the letter's Create has set image_speed to 0.
    GameCode_SetBuiltin(self, BVAR_image_index, n);
    GameCode_SetGlobal(VAR_treasure_maps_spawned, n + GValue(1));
    Set(self, VAR_craftable, 1);
    Set(self, VAR_name, GValue("piece of map"));
    Set(self, VAR_radius, 16);
    Set(self, VAR_use_text, GValue("fooutt"));
    Set(self, VAR_targ_y, 0);
    return result;
}

// The size follows the count of quarters held; all four make the whole map.
VLS_FUNCTION(vls_Object_obj_treasure_map_Step_0)
{
    GameScript event("vls_Object_obj_treasure_map_Step_0", result);
    // Runs the letter's Step first; the prompt it writes is replaced on the next line.
    GameCode_Call(self, other, BFN_event_inherited);
    Set(self, VAR_use_text, Prompt(self, " to show map"));
    int count = 0;
    for (int32_t i = 0; i < 4; ++i) count += True(Get(self, VAR_pieces, i));
    if (count == 4) {
        Set(self, VAR_name, GValue("treasure map!"));
        SetOn(Get(self, VAR_camera), VAR_schatkaart_complete, GValue(1));
    }
    // One quarter gives radius 14 and four give 26, so the 16 from Create lasts until the first
    // Step.
    Set(self, VAR_radius, GValue(10 + count * 4));
    Set(self, VAR_hold_radius, Get(self, VAR_radius));
    return result;
}

// Empty, so that the letter's Draw End does not run for map pieces.
VLS_FUNCTION(vls_Object_obj_treasure_map_Draw_73)
{
    GameScript event("vls_Object_obj_treasure_map_Draw_73", result);
    return result;
}

// --- obj_brievenbus: the mailbox -----------------------------------------------------------------------

VLS_FUNCTION(vls_Object_obj_brievenbus_Create_0)
{
    GameScript event("vls_Object_obj_brievenbus_Create_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    Set(self, VAR_do_collision, 1);
    Set(self, VAR_collide_only_with_statics, 0);
    Set(self, VAR_is_item, 1);
    Set(self, VAR_radius, 20);
    Set(self, VAR_height, 35);
    Set(self, VAR_mass, 15);
    // The springs in Step hold the box at its height, so there is no gravity for them to work
    // against.
    Set(self, VAR_grav, 0);
    Set(self, VAR_sleep_item, 1);
    Set(self, VAR_start_angle, -45);
    Set(self, VAR_angle, Get(self, VAR_start_angle));
    Set(self, VAR_angle_speed, 0);
    // Frame fills these in during Step. Until it finds a usable direction, the axes stay zero.
    for (GameVariable v : {VAR_up_x, VAR_up_y, VAR_up_z, VAR_for_x, VAR_for_y, VAR_for_z, VAR_side_x, VAR_side_y,
                           VAR_side_z})
        Set(self, v, 0);
    Set(self, VAR_wobble_timer, 0);
    Set(self, VAR_wobble, 0);
    Set(self, VAR_wobble_rot, 0);
    Set(self, VAR_name, GValue("mailbox"));
    Set(self, VAR_can_be_brought, 0);
    Set(self, VAR_doe_het, 0);
    Set(self, VAR_scale, 0);
    Set(self, VAR_giveable, 0);
    Set(self, VAR_has_letter, 0);
    Set(self, VAR_can_be_picked_up, 1);
    Set(self, VAR_sta_radius, Get(self, VAR_radius) * GValue(0.5));
    Set(self, VAR_pak_priority, -10);
    return result;
}

namespace {
// The box's frame: up from the foot to the box, front from the facing, side
// across. A box exactly on its foot (or a side of no length) keeps the frame
// it had: the division would give no direction.
void Frame(CInstance* self, CInstance* other)
{
    const GValue xs = GameCode_GetBuiltin(self, BVAR_xstart), ys = GameCode_GetBuiltin(self, BVAR_ystart);
    const GValue d = GameCode_CallScript(vls_Script_point_dist_3d, self, other, X(self), Y(self), Get(self, VAR_z), xs,
                                         ys, 0);
    if (GameCode_Equal(d, GValue(0))) return;
    const GValue ux = (X(self) - xs) / d, uy = (Y(self) - ys) / d, uz = Get(self, VAR_z) / d;
    const GValue angle = Get(self, VAR_angle);
    const GValue fx = -Ldx(1, angle);
    const GValue fy = -Ldy(1, angle);
    const GValue fz(0);
    // The heading is level while the post may lean, so this cross product can be shorter than 1
    // and is scaled to unit length below.
    GValue sx = uy * fz - uz * fy, sy = uz * fx - ux * fz, sz = ux * fy - uy * fx;
    const GValue len = GameCode_CallScript(vls_Script_point_dist_3d, self, other, 0, 0, 0, sx, sy, sz);
    if (GameCode_Equal(len, GValue(0))) return;
    const GValue inv = GValue(1) / len;
    sx = sx * inv;
    sy = sy * inv;
    sz = sz * inv;
    // Written after both early returns, so the old frame is either kept whole or replaced whole.
    Set(self, VAR_up_x, ux);
    Set(self, VAR_up_y, uy);
    Set(self, VAR_up_z, uz);
    Set(self, VAR_side_x, sx);
    Set(self, VAR_side_y, sy);
    Set(self, VAR_side_z, sz);
    // Up and side are unit vectors at right angles, so their cross product needs no further
    // scaling. For a box straight above its foot with angle 0, up is (0, 0, 1), side is (0, -1, 0)
    // and front is (1, 0, 0): the minus signs on the heading cancel out.
    Set(self, VAR_for_x, uy * sz - uz * sy);
    Set(self, VAR_for_y, uz * sx - ux * sz);
    Set(self, VAR_for_z, ux * sy - uy * sx);
}

// Tells whether a letter still has in_brievenbus set. GameWith moves the instance pointers along,
// so it works on the copies s and o.
bool AnyInside(CInstance* self, CInstance* other)
{
    bool inside = false;
    CInstance* s = self;
    CInstance* o = other;
    for (GameWith with(s, o, OBJ_obj_letter); with.Next();)
        if (True(Get(s, VAR_in_brievenbus))) inside = true;
    return inside;
}
} // namespace

// Takes the frame from the position at the start of the step, then adds the spring pulls, damps
// the speeds, runs the jolts and last tests for tearing loose. The pick-up count is read once into
// held, so the later tests use the value from before the characters let go.
VLS_FUNCTION(vls_Object_obj_brievenbus_Step_0)
{
    GameScript event("vls_Object_obj_brievenbus_Step_0", result);
    Frame(self, other);
    GameCode_Call(self, other, BFN_event_inherited);
    const GValue xs = GameCode_GetBuiltin(self, BVAR_xstart), ys = GameCode_GetBuiltin(self, BVAR_ystart);
    const GValue height = Get(self, VAR_height), k(0.04);
    // Each pull is 4 % of the distance from rest: a box 10 to one side gains 0.4 speed per step.
    // The rest point is straight above the foot at height.
    Add(self, VAR_hspd, (xs - X(self)) * k);
    Add(self, VAR_vspd, (ys - Y(self)) * k);
    Add(self, VAR_zspd, (height - Get(self, VAR_z)) * k);
    Add(self, VAR_angle_speed, LerpAngle(self, other, Get(self, VAR_angle), Get(self, VAR_start_angle), 0.02));
    GameCode_CallScript(vls_Script_spring_to_point, self, other, Id(self), xs, ys, 0, height * GValue(0.85), 0.95, 1, 0);
    for (GameVariable v : {VAR_hspd, VAR_vspd, VAR_zspd}) Set(self, v, Get(self, v) * GValue(0.94));
    Set(self, VAR_angle_speed, Get(self, VAR_angle_speed) * GValue(0.96));
    Add(self, VAR_angle, Get(self, VAR_angle_speed));
    Set(self, VAR_has_letter, AnyInside(self, other) ? 1 : 0);
    const GValue held = Get(self, VAR_pick_up_count);
    if (True(Get(self, VAR_has_letter))) {
        // The marker's swing turns faster while wobble is large: 14 degrees a step at wobble 5, 4
        // at wobble 0.
        Add(self, VAR_wobble_rot, Get(self, VAR_wobble) * GValue(2) + GValue(4));
        Set(self, VAR_wobble, Get(self, VAR_wobble) * GValue(0.97));
        Add(self, VAR_wobble_timer, GValue(-1));
        // The timer starts at 0, so the first step with a letter inside jolts at once. From 90 it
        // takes 91 steps to drop below 0 again.
        if (GameCode_Less(Get(self, VAR_wobble_timer), GValue(0))) {
            Set(self, VAR_wobble_timer, 90);
            Set(self, VAR_wobble_rot, 180);
            Add(self, VAR_wobble, GValue(5));
            // A held box gets no push; the marker's values are still renewed. The push goes to a
            // random side, and zspd is replaced, not added to, sending the box down toward its
            // foot.
            if (GameCode_Equal(held, GValue(0))) {
                const GValue c = GameCode_Call(self, other, BFN_choose, 1, -1);
                Add(self, VAR_hspd, Get(self, VAR_side_x) * c);
                Add(self, VAR_vspd, Get(self, VAR_side_y) * c);
                Set(self, VAR_zspd, -5);
            }
        }
    }
    // Has to stand before the tear test: held is above 0 in the very step the box tears loose, so
    // placed later this would wipe the doe_het set there.
    if (GameCode_Greater(held, GValue(0))) Set(self, VAR_doe_het, 0);
    const GValue me = Id(self);
    // Measures level distance alone: with radius 20 the box tears loose beyond 60 from its foot,
    // whatever its height.
    if (!GameCode_Equal(held, GValue(0)) && (Holds(self, other, OBJ_man, me) || Holds(self, other, OBJ_buurman, me)) &&
        GameCode_Greater(Dist(self, other, X(self), Y(self), xs, ys), Get(self, VAR_radius) * GValue(3))) {
        Set(self, VAR_can_be_picked_up, 0);
        CInstance* s = self;
        CInstance* o = other;
        for (int character : {int(OBJ_man), int(OBJ_buurman)})
            for (GameWith with(s, o, character); with.Next();) GameCode_CallScript(vls_Script_man_let_go, s, o);
        Set(self, VAR_doe_het, 1);
    }
    // The alarm is started only while it is not running; otherwise each fast step would put it
    // back to 24 and delay the throw.
    if (True(Get(self, VAR_doe_het)) &&
        GameCode_Greater(Dist(self, other, 0, 0, Get(self, VAR_hspd), Get(self, VAR_vspd)), GValue(0.6)) &&
        !GameCode_Greater(GameCode_GetBuiltin(self, BVAR_alarm, 0), GValue(0)))
        GameCode_SetBuiltin(self, BVAR_alarm, 0, GValue(24));
    SetDepth(self, other, X(self), Y(self), Get(self, VAR_z));
    return result;
}

// Throws everything inside out in the direction the box moves.
VLS_FUNCTION(vls_Object_obj_brievenbus_Alarm_0)
{
    GameScript event("vls_Object_obj_brievenbus_Alarm_0", result);
    const GValue hspd = Get(self, VAR_hspd), vspd = Get(self, VAR_vspd);
    const GValue spd = Dist(self, other, 0, 0, hspd, vspd);
    const GValue bx = X(self), by = Y(self), height = Get(self, VAR_height);
    CInstance* s = self;
    CInstance* o = other;
    for (GameWith with(s, o, OBJ_obj_letter); with.Next();) {
        if (!True(Get(s, VAR_in_brievenbus))) continue;
        Set(s, VAR_in_brievenbus, 0);
        SetX(s, bx);
        SetY(s, by);
        Set(s, VAR_z, height);
        const GValue dir = Dir(0, 0, hspd, vspd) + GameCode_Call(s, o, BFN_random_range, -30, 30);
        // Each letter draws its own factor and a direction within 30 degrees of the box's. At box
        // speed 2 the letter gets 2.8 to 4.4; at 4 the cap of 5 applies.
        const GValue speed =
            GameCode_Call(s, o, BFN_min, 5, spd * GameCode_Call(s, o, BFN_random_range, 1.4, 2.2));
        Set(s, VAR_hspd, Ldx(speed, dir));
        Set(s, VAR_vspd, Ldy(speed, dir));
    }
    Set(self, VAR_doe_het, 0);
    Set(self, VAR_can_be_picked_up, 1);
    return result;
}

// Draws from back to front of the box: post, back plate, body, front plate and flap, then the
// marker. It relies on the axes Frame stored in Step, and it also eases the marker's scale, so
// that moves on per draw.
VLS_FUNCTION(vls_Object_obj_brievenbus_Draw_0)
{
    GameScript event("vls_Object_obj_brievenbus_Draw_0", result);
    const GValue xs = GameCode_GetBuiltin(self, BVAR_xstart), ys = GameCode_GetBuiltin(self, BVAR_ystart);
    const GValue x = X(self), y = Y(self), z = Get(self, VAR_z), r = Get(self, VAR_radius);
    const GValue height = Get(self, VAR_height);
    SetColour(self, other, Hex(self, other, 0x705142));
    // The middle point lies straight above the foot at half height, so the post leaves the ground
    // upright and bends toward the box.
    GameCode_CallScript(vls_Script_bezier, self, other, xs, ys, 0, xs, ys, height / GValue(2), x, y, z, 5, 4);
    const GValue nx = Get(self, VAR_for_x), ny = Get(self, VAR_for_y), nz = Get(self, VAR_for_z);
    const GValue fx = nx * r, fy = ny * r, fz = nz * r;
    const GValue plate = r / GValue(16), flap = GValue(0.8) * r / GValue(16);
    SetColour(self, other, Hex(self, other, 0xE56947));
    GameCode_CallScript(vls_Script_sprite_normal, self, other, int(SPR_spr_brievenbus), 0, x - fx, y - fy, z - fz, nx,
                        ny, nz, plate, plate, 0);
    GameCode_CallScript(vls_Script_line, self, other, x + fx, y + fy, z + fz, x - fx, y - fy, z - fz, r);
    GameCode_CallScript(vls_Script_sprite_normal, self, other, int(SPR_spr_brievenbus), 0, x + fx, y + fy, z + fz, nx,
                        ny, nz, plate, plate, 0);
    SetColour(self, other, Hex(self, other, 0xA54B35));
    GameCode_CallScript(vls_Script_sprite_normal, self, other, int(SPR_spr_brievenbus), 1, x + fx, y + fy, z + fz, nx,
                        ny, nz, flap, flap, 0);
    GameCode_Call(self, other, BFN_draw_set_halign, 1);
    GameCode_Call(self, other, BFN_draw_set_valign, 1);
    const bool show = !GameCode_Less(Get(self, VAR_has_letter), GValue(1)) &&
                      GameCode_Equal(Get(self, VAR_pick_up_count), GValue(0)) && !True(Get(self, VAR_doe_het));
    const GValue scale = Get(self, VAR_scale);
    // Grows 0.4, 0.64, 0.784 toward 1 and shrinks the same way, so the marker fades out over about
    // ten draws before the 0.01 test skips it.
    Set(self, VAR_scale, scale + (GValue(show ? 1 : 0) - scale) * GValue(0.4));
    const GValue s = Get(self, VAR_scale);
    if (!GameCode_Greater(s, GValue(0.01))) return result;
    const GValue wobble = Get(self, VAR_wobble) * GValue(5), rot = Get(self, VAR_wobble_rot);
    const GValue bob = Ldy(wobble, rot);
    // Placed over the foot, not the box, so jolts of the box do not carry it along. At full scale
    // with no bob and height 35 it sits at 75.
    GameCode_CallScript(vls_Script_sprite, self, other, int(SPR_spr_uitroepteken), 1, xs, ys,
                        height + GValue(20) + (bob + GValue(20)) * s, GValue(0.25) * s, GValue(0.25) * s,
                        Ldx(wobble, rot));
    return result;
}
