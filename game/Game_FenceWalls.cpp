// Walls (obj_muur) and iron fences (obj_ijzeren_hek): leaning uprights that
// link into chains of their own object by nearness whenever one of them is
// created or destroyed, each drawing the stretch to its `next`: the wall a
// solid face with light caps (skipped off screen), the iron fence a panel
// picture between two rails.
#include "game/Game_Fence.h"

using namespace game;

namespace {
// The low/high pairs bound the random draws Shape makes, and reach is the distance handed to the
// chain relinking. The constants below fill these fields by position, so a new field has to go in
// at the same place in both.
struct Kind {
    int object;
    double reach;
    double leanLow, leanHigh, heightLow, heightHigh;
};
const Kind kWall{OBJ_obj_muur, 120, 0, 2, 37, 45};
const Kind kIron{OBJ_obj_ijzeren_hek, 200, 2, 6, 150, 185};

const int kWallFace = 0xF2C4AB, kWallCap = 0xFFDECC, kIronBar = 0xAA816B;

// Lean, height and (for the iron fence) the bar parameters and width, in this order of random draws.
void Shape(CInstance* self, CInstance* other, const Kind& kind)
{
    // The lean is a polar offset: len along dir, split into x and y, so an upright's top stands
    // between leanLow and leanHigh away from its foot on the ground plane. Each call uses up three
    // random draws.
    const GValue dir = GameCode_Call(self, other, BFN_random, 360);
    const GValue len = GameCode_Call(self, other, BFN_random_range, kind.leanLow, kind.leanHigh);
    Set(self, VAR_xoff, Ldx(len, dir));
    Set(self, VAR_yoff, Ldy(len, dir));
    Set(self, VAR_height, GameCode_Call(self, other, BFN_random_range, kind.heightLow, kind.heightHigh));
}

void Relink(CInstance* self, CInstance* other, const Kind& kind)
{
    GameChain_Relink(self, other, kind.object, kind.reach, false);
}

// The point of upright u at parameter t: its foot is t = 0, its leaning top t = 1.
Point At(const GValue& u, const GValue& t)
{
    // Linear along the upright: with xoff 4 and height 160, t = 0.9 gives a point 3.6 to the side
    // at z 144.
    return {XOn(u) + On(u, VAR_xoff) * t, YOn(u) + On(u, VAR_yoff) * t, On(u, VAR_height) * t};
}
// The fraction belongs to the upright passed in, not to the caller, so the two ends of a rail can
// sit at different heights and the rail slopes between them.
Point Top(const GValue& u) { return At(u, On(u, VAR_top_bar_t)); }
Point Bottom(const GValue& u) { return At(u, On(u, VAR_bottom_bar_t)); }

void Line(CInstance* self, CInstance* other, const Point& a, const Point& b, const GValue& w)
{
    GameCode_CallScript(vls_Script_line, self, other, a.x, a.y, a.z, b.x, b.y, b.z, w);
}

// The upright itself, from its foot to its leaning top.
void Upright(CInstance* self, CInstance* other)
{
    // Runs to the full top (t = 1) rather than to Top, so an iron post sticks out above its upper
    // rail: height 160 with top_bar_t 0.9 puts the rail at 144 and the post's end at 160.
    Line(self, other, {X(self), Y(self), GValue(0)},
         {X(self) + Get(self, VAR_xoff), Y(self) + Get(self, VAR_yoff), Get(self, VAR_height)}, Get(self, VAR_w));
}

// A cap of radius w/2 on self's top.
void Cap(CInstance* self, CInstance* other)
{
    // Half of w matches the half width of the lines drawn with w, so the disc rounds off the
    // upright and the top line where they meet.
    GameCode_CallScript(vls_Script_circle, self, other, X(self) + Get(self, VAR_xoff), Y(self) + Get(self, VAR_yoff),
                        Get(self, VAR_height), Get(self, VAR_w) / GValue(2));
}

// The inherited chain step, then the depth of the stretch's middle on the ground.
void Step(CInstance* self, CInstance* other)
{
    // The inherited event runs before next is read, so a link it changes already counts for this
    // step's depth.
    GameCode_Call(self, other, BFN_event_inherited);
    const GValue next = Get(self, VAR_next);
    // An upright without a next sorts by its own foot. Otherwise the halfway point is used: feet
    // at x 100 and 180 give 140.
    GValue mx = X(self), my = Y(self);
    if (!IsNoone(next)) {
        mx = (X(self) + XOn(next)) * GValue(0.5);
        my = (Y(self) + YOn(next)) * GValue(0.5);
    }
    // The wall's Draw compares this depth with its neighbours' to decide who paints which cap.
    SetDepth(self, other, mx, my, GValue(0));
}

// Turns a link to a vanished instance into noone. The Draw events test links only with IsNoone
// before reading the neighbour's variables, so this has to run first.
void DropGone(CInstance* self, CInstance* other, GameVariable link)
{
    if (!ExistsReal(self, other, Get(self, link))) Set(self, link, Noone());
}
} // namespace

VLS_FUNCTION(vls_Object_obj_muur_Create_0)
{
    GameScript event("vls_Object_obj_muur_Create_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    Set(self, VAR_next, Noone());
    Shape(self, other, kWall);
    // With fractions 1 and 0, Top and Bottom are the exact top and foot, so the wall's face covers
    // its full height.
    Set(self, VAR_top_bar_t, 1);
    Set(self, VAR_bottom_bar_t, 0);
    Set(self, VAR_w, 16);
    Set(self, VAR_radius, 8);
    Relink(self, other, kWall);
    // Starts as visible, because the wall linking here may draw, and read this flag, before this
    // one has drawn for the first time.
    Set(self, VAR_in_screen, 1);
    Set(self, VAR_should_cull, 1);
    return result;
}

VLS_FUNCTION(vls_Object_obj_muur_Destroy_0)
{
    GameScript event("vls_Object_obj_muur_Destroy_0", result);
    Relink(self, other, kWall);
    return result;
}

VLS_FUNCTION(vls_Object_obj_muur_Step_0)
{
    GameScript event("vls_Object_obj_muur_Step_0", result);
    Step(self, other);
    return result;
}

VLS_FUNCTION(vls_Object_obj_muur_Draw_0)
{
    GameScript event("vls_Object_obj_muur_Draw_0", result);
    const GValue w = Get(self, VAR_w), height = Get(self, VAR_height);
    // The script leaves its answer in res_screen_x and res_screen_y, which are copied out at once.
    // The point projected is at the wall's height, not at its foot.
    GameCode_CallScript(vls_Script_world_pos_to_screen_pos, self, other, X(self), Y(self), height);
    const GValue sx = Get(self, VAR_res_screen_x), sy = Get(self, VAR_res_screen_y);
    // The view is widened by w on each side, and by the height at the upper edge, since the wall
    // reaches down from the projected point. With w 16 and height 40, sy = -50 still counts (6 >
    // 0), while sy = -60 does not (-4).
    const bool inScreen = GameCode_Greater(sx + w, GValue(0)) && GameCode_Greater(sy + w + height, GValue(0)) &&
                          GameCode_Less(sx - w, GameCode_GetBuiltin(self, BVAR_view_wview, 0)) &&
                          GameCode_Less(sy - w, GameCode_GetBuiltin(self, BVAR_view_hview, 0));
    // Stored before the early return below, so the wall linking here gets a fresh answer even when
    // this one draws nothing.
    Set(self, VAR_in_screen, inScreen ? 1 : 0);
    DropGone(self, other, VAR_next);
    DropGone(self, other, VAR_prev);
    const GValue next = Get(self, VAR_next), prev = Get(self, VAR_prev), me = Id(self);
    // A stretch is skipped only when both its ends are off screen; one visible end is enough to
    // draw it. The flag of next dates from its own latest Draw.
    if (!inScreen && (IsNoone(next) || !True(On(next, VAR_in_screen)))) return result;
    SetColour(self, other, Hex(self, other, kWallFace));
    GameCode_CallScript(vls_Script_circle, self, other, X(self), Y(self), 0, w / GValue(2));
    if (!IsNoone(next)) {
        const Point t0 = Top(me), b0 = Bottom(me), t1 = Top(next), b1 = Bottom(next);
        GameCode_CallScript(vls_Script_quad, self, other, t0.x, t0.y, t0.z, b0.x, b0.y, b0.z, t1.x, t1.y, t1.z, b1.x,
                            b1.y, b1.z);
        // Gives the face a rounded-out foot of width w, matching the line along the top.
        Line(self, other, b0, b1, w);
    }
    Upright(self, other);
    SetColour(self, other, Hex(self, other, kWallCap));
    // In GameMaker a smaller depth is drawn later and so lies on top; both comparisons below rest
    // on that.
    const GValue depth = GameCode_GetBuiltin(self, BVAR_depth);
    if (!IsNoone(next)) {
        Line(self, other, Top(me), Top(next), w);
        // This stretch covers the cap of next when drawn after it: that cap again, on top.
        if (GameCode_Less(depth, GameCode_GetBuiltinOn(next, BVAR_depth))) {
            SetColour(self, other, Hex(self, other, kWallCap));
            CInstance* s = self;
            CInstance* o = other;
            // Cap runs with next as its self, so it takes next's position, lean, height and width.
            // The copies s and o leave this event's self and other as they were.
            for (GameWith with(s, o, next.Int32()); with.Next();) Cap(s, o);
        }
    }
    // A prev with a smaller depth draws later and paints this cap itself, so it is left out here.
    // At depth -300, a prev at -310 means skip and a prev at -290 means draw.
    if (IsNoone(prev) || GameCode_Less(depth, GameCode_GetBuiltinOn(prev, BVAR_depth))) {
        SetColour(self, other, Hex(self, other, kWallCap));
        Cap(self, other);
    }
    return result;
}

VLS_FUNCTION(vls_Object_obj_ijzeren_hek_Create_0)
{
    GameScript event("vls_Object_obj_ijzeren_hek_Create_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    Set(self, VAR_next, Noone());
    Set(self, VAR_radius, 5);
    Shape(self, other, kIron);
    // Each post draws its own fractions, so the upper rail meets it at 85 to 95 % of its height
    // and the lower one at 10 to 15 %.
    Set(self, VAR_top_bar_t, GameCode_Call(self, other, BFN_random_range, 0.85, 0.95));
    Set(self, VAR_bottom_bar_t, GameCode_Call(self, other, BFN_random_range, 0.1, 0.15));
    Set(self, VAR_w, GameCode_Call(self, other, BFN_random_range, 7, 9));
    Relink(self, other, kIron);
    return result;
}

VLS_FUNCTION(vls_Object_obj_ijzeren_hek_Destroy_0)
{
    GameScript event("vls_Object_obj_ijzeren_hek_Destroy_0", result);
    Relink(self, other, kIron);
    return result;
}

VLS_FUNCTION(vls_Object_obj_ijzeren_hek_Step_0)
{
    GameScript event("vls_Object_obj_ijzeren_hek_Step_0", result);
    Step(self, other);
    return result;
}

VLS_FUNCTION(vls_Object_obj_ijzeren_hek_Draw_0)
{
    GameScript event("vls_Object_obj_ijzeren_hek_Draw_0", result);
    // Only next needs the check, as prev is not read in this event.
    DropGone(self, other, VAR_next);
    const GValue next = Get(self, VAR_next), me = Id(self), w = Get(self, VAR_w);
    if (!IsNoone(next)) {
        SetColour(self, other, 0xFFFFFF);
        const Point t0 = Top(me), b0 = Bottom(me), b1 = Bottom(next), t1 = Top(next);
        // The corners go round the outline (top, bottom, bottom, top), unlike the wall's quad,
        // which takes top and bottom of one end and then of the other. Mixing up the two orders
        // would twist the panel.
        GameCode_CallScript(vls_Script_sprite_perspective, self, other, int(SPR_spr_ijzeren_hek), 0, t0.x, t0.y, t0.z,
                            b0.x, b0.y, b0.z, b1.x, b1.y, b1.z, t1.x, t1.y, t1.z);
    }
    SetColour(self, other, Hex(self, other, kIronBar));
    Upright(self, other);
    // The rails come last, so they lie over both the panel and this post.
    if (!IsNoone(next)) {
        Line(self, other, Bottom(me), Bottom(next), w);
        Line(self, other, Top(me), Top(next), w);
    }
    return result;
}
