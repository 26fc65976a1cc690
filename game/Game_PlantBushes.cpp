// The bushes in three sizes (obj_bush, obj_big_bush, obj_really_big_bush):
// one tinted sprite standing on its ground point, mirrored and framed at
// random, breathing with a sine of its step counter. The two smaller kinds
// test on alternate frames whether they are near the view and stop breathing
// while they are not; the really big bush breathes on and leaves the view
// test to the drawing script.
#include "game/Game_Plant.h"

using namespace game;
using namespace GamePlant;

namespace {
struct BushKind {
    int object;
    int sprite;
    GameVariable size;
    double low, high;  // the size's random range
    double amplitude;  // of the breathing
    int tint;          // 0xRRGGBB
    double side, up, down; // the view test's margins
};
const BushKind kBush = {OBJ_obj_bush, SPR_spr_bosje2, VAR_radius, 30, 60, 1, 0x537048, 130, 30, 130};
const BushKind kBigBush = {OBJ_obj_big_bush, SPR_spr_bosje_groot, VAR_draw_radius, 80, 95, 2, 0x355440, 120, 50, 150};
const BushKind kReallyBigBush = {OBJ_obj_really_big_bush, SPR_spr_bosje_groot, VAR_draw_radius, 150, 180, 2, 0x253A2C,
                                 0, 0, 0};

void CreateBush(CInstance* self, CInstance* other, const BushKind& kind)
{
    GameCode_CallScript(vls_Script_find_camera, self, other);
    Set(self, VAR_should_cull, GValue(1));
    Set(self, kind.size, RandomRange(self, other, kind.low, kind.high));
    if (kind.object == OBJ_obj_big_bush) Set(self, VAR_bottom_rot, Random(self, other, 360));
    Set(self, VAR_timer, GValue(0));
    Set(self, VAR_flip_top, GameCode_Call(self, other, BFN_choose, -1, 1));
    Set(self, VAR_im, GameCode_Call(self, other, BFN_irandom,
                                    GameCode_GetBuiltin(self, BVAR_image_number) - GValue(1)));
    if (kind.object == OBJ_obj_really_big_bush) {
        Set(self, VAR_color, Hex(self, other, kind.tint));
    } else {
        Set(self, VAR_cull_index, GValue(CullIndex(self, other, kind.object)));
        Set(self, VAR_in_screen, GValue(0));
    }
}

// The bush at its breathing size; s is the size turned into a sprite scale.
void DrawBush(CInstance* self, CInstance* other, const BushKind& kind, const GValue& colour)
{
    const GValue r = Get(self, kind.size) +
                     GameCode_Call(self, other, BFN_sin, Get(self, VAR_timer) * GValue(0.01)) * GValue(kind.amplitude);
    const GValue s = kind.object == OBJ_obj_bush
                         ? r / GameCode_SpriteWidth(self, other, int(SPR_spr_bosje2)) * GValue(2)
                         : r / GValue(90);
    GameCode_CallScript(vls_Script_sprite, self, other, kind.sprite, Get(self, VAR_im), X(self), Y(self), 0,
                        Get(self, VAR_flip_top) * s, s, 0, colour, 0);
}

// The smaller kinds: drawn, breathing and sorted only while near the view.
void DrawSeenBush(CInstance* self, CInstance* other, const BushKind& kind)
{
    const GValue zoom = Camera(self, VAR_zoom);
    RefreshInScreen(self, other, X(self), Y(self), GValue(0), GValue(kind.side) * zoom, GValue(kind.up) * zoom,
                    GValue(kind.down) * zoom);
    if (!InScreen(self)) return;
    Add(self, VAR_timer, GValue(1));
    const GValue tint = Hex(self, other, kind.tint);
    SetColour(self, other, tint);
    DrawBush(self, other, kind, tint);
    SetDepth(self, other, X(self), Y(self), GValue(0));
}
} // namespace

VLS_FUNCTION(vls_Object_obj_bush_Create_0)
{
    GameScript event("vls_Object_obj_bush_Create_0", result);
    CreateBush(self, other, kBush);
    return result;
}

VLS_FUNCTION(vls_Object_obj_bush_Draw_0)
{
    GameScript event("vls_Object_obj_bush_Draw_0", result);
    DrawSeenBush(self, other, kBush);
    return result;
}

VLS_FUNCTION(vls_Object_obj_big_bush_Create_0)
{
    GameScript event("vls_Object_obj_big_bush_Create_0", result);
    CreateBush(self, other, kBigBush);
    return result;
}

VLS_FUNCTION(vls_Object_obj_big_bush_Draw_0)
{
    GameScript event("vls_Object_obj_big_bush_Draw_0", result);
    DrawSeenBush(self, other, kBigBush);
    return result;
}

VLS_FUNCTION(vls_Object_obj_really_big_bush_Create_0)
{
    GameScript event("vls_Object_obj_really_big_bush_Create_0", result);
    CreateBush(self, other, kReallyBigBush);
    return result;
}

VLS_FUNCTION(vls_Object_obj_really_big_bush_Step_0)
{
    GameScript event("vls_Object_obj_really_big_bush_Step_0", result);
    SetDepth(self, other, X(self), Y(self), GValue(0));
    Add(self, VAR_timer, GValue(1));
    return result;
}

// In its own colour, leaving the draw colour as it is.
VLS_FUNCTION(vls_Object_obj_really_big_bush_Draw_0)
{
    GameScript event("vls_Object_obj_really_big_bush_Draw_0", result);
    DrawBush(self, other, kReallyBigBush, Get(self, VAR_color));
    return result;
}
