// The go-kart's Draw: the frame of four beams with corner joints and a cross
// bar, the pedals on their crank, the seat on its post and the steering column
// with its handlebar, all in world coordinates through the drawing scripts;
// and the points other objects attach to, refreshed once a frame: the pedal
// points (the rider's feet), the steering point (the rider's hands) and the
// four wheel centres (the wheel instances).
#include "game/Game_Kart.h"

using namespace GameToys;

namespace {
struct Kart {
    const Calls& c;
    GValue nx, ny;

    P3 Across(const P3& p, const GValue& amount) const { return {p.x + nx * amount, p.y + ny * amount, p.z}; }
    P3 Lerp(const P3& a, const P3& b, double t) const
    {
        const GValue f(t);
        return {c.LerpB(a.x, b.x, f), c.LerpB(a.y, b.y, f), c.LerpB(a.z, b.z, f)};
    }
    void Line(const P3& a, const P3& b, double width) const
    {
        GameCode_CallScript(vls_Script_line, c.self, c.other, a.x, a.y, a.z, b.x, b.y, b.z, width);
    }
    void Beam(const P3& a, const P3& b) const
    {
        GameCode_CallScript(vls_Script_sprite_line, c.self, c.other, GValue(SPR_spr_skelter_balk), 0, a.x, a.y, a.z,
                            b.x, b.y, b.z, 5, 1);
    }
};
} // namespace

VLS_FUNCTION(vls_Object_obj_skelter_Draw_0)
{
    GameScript event("vls_Object_obj_skelter_Draw_0", result);
    const Calls c{self, other};
    const GValue one(1);
    const GValue angle = Get(self, VAR_angle);
    const GValue ander = Get(self, VAR_ander);
    const Kart k{c, c.Ldx(one, angle + GValue(90)), c.Ldy(one, angle + GValue(90))};
    const GValue fx = c.Ldx(one, angle), fy = c.Ldy(one, angle);
    const P3 back{X(self), Y(self), Z(self)}, front{XOn(ander), YOn(ander), ZOn(ander)};
    const GValue backR = Get(self, VAR_back_r), frontR = Get(self, VAR_front_r);
    const P3 p1 = k.Across(back, backR), p2 = k.Across(back, -backR);
    const P3 p3 = k.Across(front, frontR), p4 = k.Across(front, -frontR);

    c.Colour(0x9E8A80);
    k.Line(k.Lerp(p1, p3, 0.2), k.Lerp(p2, p4, 0.2), 5);
    c.Colour(0x297A8E);
    for (const P3* p : {&p1, &p2, &p3, &p4})
        GameCode_CallScript(vls_Script_circle, self, other, p->x, p->y, p->z, 2.5);
    k.Beam(p1, p2);
    k.Beam(p1, p3);
    k.Beam(p3, p4);
    k.Beam(p2, p4);

    // The crank a third of the way from the front end to the back, 5 above the frame.
    P3 crank = k.Lerp(front, back, 0.33);
    crank.z = crank.z + GValue(5);
    for (int i = 0; i < 2; ++i) {
        const GValue s(2 * i - 1);
        const P3 root = k.Across(crank, GValue(9) * s);
        const GValue theta = Get(self, VAR_trapper_rot) + GValue(180 * i);
        const GValue ten(10);
        Set(self, VAR_trapper_x, i, root.x + c.Ldx(ten * fx, theta));
        Set(self, VAR_trapper_y, i, root.y + c.Ldx(ten * fy, theta));
        Set(self, VAR_trapper_z, i, root.z + c.Ldy(ten, theta));
        const P3 pedal{Get(self, VAR_trapper_x, i), Get(self, VAR_trapper_y, i), Get(self, VAR_trapper_z, i)};
        const GValue o = GValue(-5) * s;
        c.Colour(0x9E8A80);
        k.Line(k.Across(root, o), k.Across(pedal, o), 3);
        c.Colour(0x359DB7);
        k.Line(k.Across(pedal, o), k.Across(pedal, -o), 8);
    }
    c.Colour(0x9E8A80);
    k.Line(k.Across(crank, GValue(4)), k.Across(crank, GValue(-4)), 3);

    const P3 seat = k.Lerp(back, front, 0.2);
    k.Line(seat, P3{seat.x, seat.y, seat.z + GValue(15)}, 5);
    const GValue seatR = GValue(0.75) * Get(self, VAR_radius);
    const GValue yscale = On(Get(self, VAR_camera), VAR_yscale);
    c.Colour(0x9A3B3F);
    GameCode_CallScript(vls_Script_circle, self, other, seat.x, seat.y, seat.z + GValue(15), seatR, 1, yscale);
    c.Colour(0xE85B3C);
    GameCode_CallScript(vls_Script_circle, self, other, seat.x, seat.y, seat.z + GValue(18), seatR, 1, yscale);

    c.Colour(0x359DB7);
    const P3 bar = k.Lerp(front, back, 0.33);
    Set(self, VAR_stuur_x, bar.x);
    Set(self, VAR_stuur_y, bar.y);
    Set(self, VAR_stuur_z, bar.z + GValue(40));
    const P3 stuur{Get(self, VAR_stuur_x), Get(self, VAR_stuur_y), Get(self, VAR_stuur_z)};
    const GValue steer = Get(self, VAR_rij_angle) + GValue(90);
    const GValue hx = c.Ldx(GValue(20), steer), hy = c.Ldy(GValue(20), steer);
    k.Line(front, stuur, 5);
    k.Line(P3{stuur.x + hx, stuur.y + hy, stuur.z}, P3{stuur.x - hx, stuur.y - hy, stuur.z}, 5);

    // Each hub 8 outside its frame corner, never lower than the wheel radius.
    const GValue e(8);
    const P3 hubs[4] = {k.Across(p1, e), k.Across(p2, -e), k.Across(p3, e), k.Across(p4, -e)};
    const GValue wheelR = Get(self, VAR_wiel_radius);
    for (int i = 0; i < 4; ++i) {
        Set(self, VAR_wiel_x, i, hubs[i].x);
        Set(self, VAR_wiel_y, i, hubs[i].y);
        Set(self, VAR_wiel_z, i, GameCode_Call(self, other, BFN_max, wheelR, i < 2 ? back.z : front.z));
    }
    return result;
}
