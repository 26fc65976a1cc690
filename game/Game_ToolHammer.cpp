// The hammer (obj_hammer): a ball item with a wooden handle and a dark head,
// drawn turned the way the character holds it; it keeps the last held
// direction once let go.
#include "game/Game_Tools.h"

using namespace GameTools;

VLS_FUNCTION(vls_Object_obj_hammer_Create_0)
{
    GameScript event("vls_Object_obj_hammer_Create_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    Set(self, VAR_radius, 15);
    Set(self, VAR_name, "hammer");
    Set(self, VAR_angle, GameCode_Call(self, other, BFN_random, 360));
    Set(self, VAR_ground_z, -Get(self, VAR_radius));
    Set(self, VAR_hold_offset_side, 15);
    return result;
}

// The handle, 60 long, centred on the body with a dot at each end and a
// shadow line, and the head lying flat on its far end, drawn black.
VLS_FUNCTION(vls_Object_obj_hammer_Draw_0)
{
    GameScript event("vls_Object_obj_hammer_Draw_0", result);
    SetColour(self, other, Hex(self, other, 0x996846));
    if (GameCode_Greater(Get(self, VAR_pick_up_count), GValue(0)))
        Set(self, VAR_angle, Get(self, VAR_pick_up_angle) + GValue(90));
    const GValue angle = Get(self, VAR_angle), reach = Get(self, VAR_radius) * GValue(2);
    const GValue ox = Ldx(reach, angle);
    const GValue oy = Ldy(reach, angle);
    const GValue x = X(self), y = Y(self), z = Z(self);
    GameCode_CallScript(vls_Script_circle, self, other, x - ox, y - oy, z, 3);
    GameCode_CallScript(vls_Script_line, self, other, x - ox, y - oy, z, x + ox, y + oy, z, 6, 1);
    GameCode_CallScript(vls_Script_circle, self, other, x + ox, y + oy, z, 3);
    SetColour(self, other, 0);
    GameCode_CallScript(vls_Script_sprite_normal, self, other, int(SPR_spr_hammer), -1, x + ox, y + oy, z, 0, 0, 1, 1,
                        1, -angle);
    return result;
}
