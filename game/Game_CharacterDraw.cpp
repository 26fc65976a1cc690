// The character body's Draw event (man_parent): the face's anchor points from
// the body frame, the face behind the head, the body as a skin half, a shirt
// half and a flattened shirt disc turned towards the head on the screen; when
// the top of the head lies outside the body's screen disc, the shoulders, the
// collar opening, the neck and the collar; then the head with its shadow, the
// body's shadow, and the face in front of the head.
#include <cmath>

#include "game/Game_Character.h"

using namespace game;

namespace {

// The head, eyes, nose and mouth points with their depths.
void FaceAnchors(CInstance* self, CInstance* other)
{
    // Each anchor is the head's centre plus multiples of the body frame's vectors, stored on the
    // instance for the drawing that follows. With length 40 and an up vector of (0, 0, 1), the
    // head's centre lies 40 above the body's z.
    auto get = [&](GameVariable v) { return Get(self, v); };
    const GValue hr = get(VAR_hoofd_radius), len = get(VAR_length);
    Set(self, VAR_hoofd_x, X(self) + get(VAR_up_x) * len);
    Set(self, VAR_hoofd_y, Y(self) + get(VAR_up_y) * len);
    Set(self, VAR_hoofd_z, get(VAR_z) + get(VAR_up_z) * len);
    const GValue hx = get(VAR_hoofd_x), hy = get(VAR_hoofd_y), hz = get(VAR_hoofd_z);
    Set(self, VAR_hoofd_depth, Depth(self, other, hx, hy, hz));
    for (int i = 0; i < 2; ++i) {
        // Turns index 0 into -1 and index 1 into 1, which puts the eyes on opposite sides of the
        // face. For a head radius of 13.2 each eye lies 9.24 forward and 6.6 sideways.
        const GValue s(2 * i - 1);
        Set(self, VAR_oog_x, i, hx + get(VAR_for_x) * hr * GValue(0.7) + get(VAR_side_x) * hr * GValue(0.5) * s);
        Set(self, VAR_oog_y, i, hy + get(VAR_for_y) * hr * GValue(0.7) + get(VAR_side_y) * hr * GValue(0.5) * s);
        Set(self, VAR_oog_z, i, hz + get(VAR_for_z) * hr * GValue(0.7) + get(VAR_side_z) * hr * GValue(0.5) * s);
        Set(self, VAR_oog_depth, i,
            Depth(self, other, Get(self, VAR_oog_x, i), Get(self, VAR_oog_y, i), Get(self, VAR_oog_z, i)));
    }
    Set(self, VAR_neus_x, hx + get(VAR_for_x) * hr * GValue(0.95));
    Set(self, VAR_neus_y, hy + get(VAR_for_y) * hr * GValue(0.95));
    Set(self, VAR_neus_z, hz + get(VAR_for_z) * hr * GValue(0.95));
    Set(self, VAR_neus_depth, Depth(self, other, get(VAR_neus_x), get(VAR_neus_y), get(VAR_neus_z)));
    // The mouth sits as far forward as the eyes but is moved against the up vector, 7.26 for a
    // head radius of 13.2, so it stays under them when the body tilts.
    Set(self, VAR_mond_x, hx + get(VAR_for_x) * hr * GValue(0.7) - get(VAR_up_x) * hr * GValue(0.55));
    Set(self, VAR_mond_y, hy + get(VAR_for_y) * hr * GValue(0.7) - get(VAR_up_y) * hr * GValue(0.55));
    Set(self, VAR_mond_z, hz + get(VAR_for_z) * hr * GValue(0.7) - get(VAR_up_z) * hr * GValue(0.55));
    Set(self, VAR_mond_depth, Depth(self, other, get(VAR_mond_x), get(VAR_mond_y), get(VAR_mond_z)));
}
} // namespace

VLS_FUNCTION(vls_Object_man_parent_Draw_0)
{
    GameScript event("vls_Object_man_parent_Draw_0", result);
    auto get = [&](GameVariable v) { return Get(self, v); };
    // Must precede the rest, since the head points it stores are used below for the projection and
    // for the head's disc.
    FaceAnchors(self, other);
    // First of two passes over the limbs and face. What is drawn now can be covered by the body
    // and head; the pass with 1 at the end lands on top of them.
    GameCode_CallScript(vls_Script_draw_man_ledematen, self, other, GValue(0));
    const GValue x = X(self), y = Y(self), z = get(VAR_z);
    const GValue dr = get(VAR_draw_radius), hr = get(VAR_hoofd_radius);
    GameCode_CallScript(vls_Script_world_pos_to_screen_pos, self, other, x, y, z);
    // Copied at once because the next projection writes to the same two variables.
    const GValue sx = get(VAR_res_screen_x), sy = get(VAR_res_screen_y);
    // Projects the top of the head, one head radius beyond its centre along the up vector, not the
    // centre itself.
    GameCode_CallScript(vls_Script_world_pos_to_screen_pos, self, other, get(VAR_hoofd_x) + get(VAR_up_x) * hr,
                        get(VAR_hoofd_y) + get(VAR_up_y) * hr, get(VAR_hoofd_z) + get(VAR_up_z) * hr);
    const GValue tx = get(VAR_res_screen_x), ty = get(VAR_res_screen_y);
    const GValue camera = get(VAR_camera);
    const GValue d = Dist(self, other, sx, sy, tx, ty);
    // Scales the body's radius by the zoom so that it can be compared with d, which is measured on
    // the screen.
    const GValue r = dr * On(camera, VAR_zoom);
    const GValue dir = Dir(sx, sy, tx, ty);
    const GValue one(1);
    SetColour(self, other, get(VAR_huid_color));
    // The skin half is 3 smaller than the shirt half, and their angles, dir + 90 and dir - 90, are
    // 180 degrees apart, so the two halves complete each other.
    GameCode_CallScript(vls_Script_circle_half, self, other, x, y, z, dr - GValue(3), one, one, dir + GValue(90));
    SetColour(self, other, get(VAR_shirt_color));
    GameCode_CallScript(vls_Script_circle_half, self, other, x, y, z, dr, one, one, dir - GValue(90));
    // Halfway between 0.66 and the camera's yscale: a yscale of 0.5 gives 0.58.
    const GValue q = Lerp(GValue(0.66), On(camera, VAR_yscale), GValue(0.5));
    GameCode_CallScript(vls_Script_circle, self, other, x, y, z, dr, one, q, dir - GValue(90));
    // Tangents exist only from a point outside the circle, and the test also keeps d * d - r * r
    // positive for the root. With d = 50 and r = 30 the root is 40 and the angle arctan(40 / 30),
    // about 53.13 degrees to either side of dir.
    if (GameCode_Greater(d, r)) {
        // The tangents from the top of the head to the body's screen circle.
        const GValue a = GameCode_Call(self, other, BFN_arctan,
                                       GameCode_CallScript(vls_Script_sqrt_, self, other, d * d - r * r) / r) *
                         GValue(180) / GValue(M_PI);
        auto ldx = [&](const GValue& l, const GValue& angle) { return Ldx(l, angle); };
        auto ldy = [&](const GValue& l, const GValue& angle) { return Ldy(l, angle); };
        // These are offsets from the body's screen centre, so sx and sy still have to be added.
        const GValue a1x = ldx(r, dir + a), a1y = ldy(r, dir + a);
        const GValue a2x = ldx(r, dir - a), a2y = ldy(r, dir - a);
        // The collar's corners lie 35 percent of the way from each tangent point to the top of the
        // head.
        const GValue n1x = Lerp(sx + a1x, tx, GValue(0.35)), n1y = Lerp(sy + a1y, ty, GValue(0.35));
        const GValue n2x = Lerp(sx + a2x, tx, GValue(0.35)), n2y = Lerp(sy + a2y, ty, GValue(0.35));
        const GValue w = Dist(self, other, n1x, n1y, n2x, n2y);
        const GValue mx = (n1x + n2x) / GValue(2);
        GValue my = (n1y + n2y) / GValue(2);
        // This triangle and the next share the edge from the second tangent point to the first
        // corner and together fill the shoulders, still in the shirt colour.
        GameCode_CallScript(vls_Script_triangle_screen, self, other, sx + a1x - one, sy + a1y, sx + a2x, sy + a2y, n1x,
                            n1y);
        GameCode_CallScript(vls_Script_triangle_screen, self, other, sx + a2x, sy + a2y, n1x, n1y, n2x, n2y);
        SetColour(self, other, get(VAR_shirt_binnen_color));
        GameCode_CallScript(vls_Script_circle_screen, self, other, mx, my, w / GValue(2), one, q, dir + GValue(90));
        const GValue zoom = On(camera, VAR_zoom);
        // my is moved twice: the neck ends one shift below the middle of the opening, and the
        // collar's middle point lies two shifts below. With q = 0.58 and zoom 2 that is 11.6 and
        // 23.2.
        my = my + GValue(10) * q * zoom;
        SetColour(self, other, GValue(0));
        GameCode_CallScript(vls_Script_line_screen, self, other, tx, ty, mx, my, GValue(5) * zoom);
        my = my + GValue(10) * q * zoom;
        SetColour(self, other, get(VAR_kraag_color));
        GameCode_CallScript(vls_Script_bezier_screen, self, other, n1x, n1y, mx, my, n2x, n2y, GValue(5) * zoom,
                            GValue(5));
    }
    // Drawn after the neck, whose line starts at the top of the head and would otherwise run
    // across the face.
    SetColour(self, other, get(VAR_hoofd_color));
    GameCode_CallScript(vls_Script_circle, self, other, get(VAR_hoofd_x), get(VAR_hoofd_y), get(VAR_hoofd_z), hr, one,
                        one, GValue(0), one);
    GameCode_CallScript(vls_Script_draw_shadow, self, other, x, y, GValue(0), dr);
    GameCode_CallScript(vls_Script_draw_man_ledematen, self, other, GValue(1));
    return result;
}
