#pragma once
// What the vehicles' and toys' events share (go-kart, its wheels, the cart,
// the tyre, the balloon, the football and the car): the short forms of the
// characters' header, the built-in calls they make most, and the scripts they
// call.
#include "game/Game_Bodies.h"
#include "game/Game_Character.h"

VLS_FUNCTION(vls_Script_getsign);
VLS_FUNCTION(vls_Script_spring);
VLS_FUNCTION(vls_Script_capsule_ball_collision);
VLS_FUNCTION(vls_Script_sprite);
VLS_FUNCTION(vls_Script_sprite_normal);
VLS_FUNCTION(vls_Script_sprite_line);
VLS_FUNCTION(vls_Script_quad);
VLS_FUNCTION(vls_Script_paintable_init);

namespace GameToys {

using namespace GameChar;

// The built-ins of directions, distances and blends, called through the bound table.
struct Calls {
    CInstance* self;
    CInstance* other;
    GValue Ldx(const GValue& l, const GValue& d) const { return GameCode_Call(self, other, BFN_lengthdir_x, l, d); }
    GValue Ldy(const GValue& l, const GValue& d) const { return GameCode_Call(self, other, BFN_lengthdir_y, l, d); }
    GValue Dir(const GValue& x1, const GValue& y1, const GValue& x2, const GValue& y2) const
    {
        return GameCode_Call(self, other, BFN_point_direction, x1, y1, x2, y2);
    }
    GValue Dist(const GValue& x1, const GValue& y1, const GValue& x2, const GValue& y2) const
    {
        return GameCode_CallScript(vls_Script_point_dist, self, other, x1, y1, x2, y2);
    }
    GValue LerpB(const GValue& a, const GValue& b, const GValue& t) const
    {
        return GameCode_Call(self, other, BFN_lerp, a, b, t);
    }
    // draw_set_colour of a colour written 0xRRGGBB.
    void Colour(int rgb) const
    {
        GameCode_Call(self, other, BFN_draw_set_colour, GameCode_CallScript(vls_Script_color_hex, self, other, rgb));
    }
    GValue Hex(int rgb) const { return GameCode_CallScript(vls_Script_color_hex, self, other, rgb); }
    bool ExistsReal(const GValue& instance) const
    {
        return True(GameCode_CallScript(vls_Script_instance_exists_real, self, other, instance));
    }
};

// A point in the world.
struct P3 {
    GValue x, y, z;
};

inline GValue Z(CInstance* s) { return Get(s, VAR_z); }

} // namespace GameToys
