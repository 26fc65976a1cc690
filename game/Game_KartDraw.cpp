// The go-kart's Draw: the frame of four beams with corner joints and a cross
// bar, the pedals on their crank, the seat on its post and the steering column
// with its handlebar, all in world coordinates through the drawing scripts;
// and the points other objects attach to, refreshed once a frame: the pedal
// points (the rider's feet), the steering point (the rider's hands) and the
// four wheel centres (the wheel instances).
#include "game/Game_Kart.h"

using namespace game;

namespace {
struct Kart {
    CInstance* self;
    CInstance* other;
    GValue nx, ny;

    Point Across(const Point& p, const GValue& amount) const { return {p.x + nx * amount, p.y + ny * amount, p.z}; }
    Point Lerp(const Point& a, const Point& b, double t) const
    {
        const GValue f(t);
        return {game::Lerp(a.x, b.x, f), game::Lerp(a.y, b.y, f), game::Lerp(a.z, b.z, f)};
    }
    void Line(const Point& a, const Point& b, double width) const
    {
        GameCode_CallScript(vls_Script_line, self, other, a.x, a.y, a.z, b.x, b.y, b.z, width);
    }
    void Beam(const Point& a, const Point& b) const
    {
        GameCode_CallScript(vls_Script_sprite_line, self, other, GValue(SPR_spr_skelter_balk), 0, a.x, a.y, a.z, b.x,
                            b.y, b.z, 5, 1);
    }
};
} // namespace

VLS_FUNCTION(vls_Object_obj_skelter_Draw_0)
{
    GameScript event("vls_Object_obj_skelter_Draw_0", result);
    const GValue one(1);
    const GValue angle = Get(self, VAR_angle);
    const GValue ander = Get(self, VAR_ander);
    const Kart k{self, other, Ldx(one, angle + GValue(90)), Ldy(one, angle + GValue(90))};
    const GValue fx = Ldx(one, angle), fy = Ldy(one, angle);
    const Point back{X(self), Y(self), Z(self)}, front{XOn(ander), YOn(ander), ZOn(ander)};
    const GValue backR = Get(self, VAR_back_r), frontR = Get(self, VAR_front_r);
    const Point p1 = k.Across(back, backR), p2 = k.Across(back, -backR);
    const Point p3 = k.Across(front, frontR), p4 = k.Across(front, -frontR);

    SetColour(self, other, Hex(self, other, 0x9E8A80));
    k.Line(k.Lerp(p1, p3, 0.2), k.Lerp(p2, p4, 0.2), 5);
    SetColour(self, other, Hex(self, other, 0x297A8E));
    for (const Point* p : {&p1, &p2, &p3, &p4})
        GameCode_CallScript(vls_Script_circle, self, other, p->x, p->y, p->z, 2.5);
    k.Beam(p1, p2);
    k.Beam(p1, p3);
    k.Beam(p3, p4);
    k.Beam(p2, p4);

    // The crank a third of the way from the front end to the back, 5 above the frame.
    Point crank = k.Lerp(front, back, 0.33);
    crank.z = crank.z + GValue(5);
    for (int i = 0; i < 2; ++i) {
        const GValue s(2 * i - 1);
        const Point root = k.Across(crank, GValue(9) * s);
        const GValue theta = Get(self, VAR_trapper_rot) + GValue(180 * i);
        const GValue ten(10);
        Set(self, VAR_trapper_x, i, root.x + Ldx(ten * fx, theta));
        Set(self, VAR_trapper_y, i, root.y + Ldx(ten * fy, theta));
        Set(self, VAR_trapper_z, i, root.z + Ldy(ten, theta));
        const Point pedal{Get(self, VAR_trapper_x, i), Get(self, VAR_trapper_y, i), Get(self, VAR_trapper_z, i)};
        const GValue o = GValue(-5) * s;
        SetColour(self, other, Hex(self, other, 0x9E8A80));
        k.Line(k.Across(root, o), k.Across(pedal, o), 3);
        SetColour(self, other, Hex(self, other, 0x359DB7));
        k.Line(k.Across(pedal, o), k.Across(pedal, -o), 8);
    }
    SetColour(self, other, Hex(self, other, 0x9E8A80));
    k.Line(k.Across(crank, GValue(4)), k.Across(crank, GValue(-4)), 3);

    const Point seat = k.Lerp(back, front, 0.2);
    k.Line(seat, Point{seat.x, seat.y, seat.z + GValue(15)}, 5);
    const GValue seatR = GValue(0.75) * Get(self, VAR_radius);
    const GValue yscale = On(Get(self, VAR_camera), VAR_yscale);
    SetColour(self, other, Hex(self, other, 0x9A3B3F));
    GameCode_CallScript(vls_Script_circle, self, other, seat.x, seat.y, seat.z + GValue(15), seatR, 1, yscale);
    SetColour(self, other, Hex(self, other, 0xE85B3C));
    GameCode_CallScript(vls_Script_circle, self, other, seat.x, seat.y, seat.z + GValue(18), seatR, 1, yscale);

    SetColour(self, other, Hex(self, other, 0x359DB7));
    const Point bar = k.Lerp(front, back, 0.33);
    Set(self, VAR_stuur_x, bar.x);
    Set(self, VAR_stuur_y, bar.y);
    Set(self, VAR_stuur_z, bar.z + GValue(40));
    const Point stuur{Get(self, VAR_stuur_x), Get(self, VAR_stuur_y), Get(self, VAR_stuur_z)};
    const GValue steer = Get(self, VAR_rij_angle) + GValue(90);
    const GValue hx = Ldx(GValue(20), steer), hy = Ldy(GValue(20), steer);
    k.Line(front, stuur, 5);
    k.Line(Point{stuur.x + hx, stuur.y + hy, stuur.z}, Point{stuur.x - hx, stuur.y - hy, stuur.z}, 5);

    // Each hub 8 outside its frame corner, never lower than the wheel radius.
    const GValue e(8);
    const Point hubs[4] = {k.Across(p1, e), k.Across(p2, -e), k.Across(p3, e), k.Across(p4, -e)};
    const GValue wheelR = Get(self, VAR_wiel_radius);
    for (int i = 0; i < 4; ++i) {
        Set(self, VAR_wiel_x, i, hubs[i].x);
        Set(self, VAR_wiel_y, i, hubs[i].y);
        Set(self, VAR_wiel_z, i, GameCode_Call(self, other, BFN_max, wheelR, i < 2 ? back.z : front.z));
    }
    return result;
}
