// The rock (obj_rock), a small ball item that takes no part in collisions:
// Create gives its size, name, sounds and standing surface; Step keeps its
// drawing depth from its position (it replaces the ball's step); Draw builds
// it from a flat disc and an upright half disc in grey-brown, with a shadow.
#include "game/Game_Character.h"

VLS_FUNCTION(vls_Script_sprite_perspective);

using namespace game;

VLS_FUNCTION(vls_Object_obj_rock_Create_0)
{
    GameScript event("vls_Object_obj_rock_Create_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    Set(self, VAR_radius, GValue(16));
    Set(self, VAR_name, GValue("rock"));
    Set(self, VAR_ground_z, -Get(self, VAR_radius));
    Set(self, VAR_mass, GValue(3));
    Set(self, VAR_sta_radius, GValue(2));
    Set(self, VAR_sta_z_offset, GValue(10));
    Set(self, VAR_do_collision, GValue(0));
    Set(self, VAR_drop_sound, GValue(int(SND_snd_objectLand_stone0)));
    Set(self, VAR_craftable, GValue(1));
    return result;
}

VLS_FUNCTION(vls_Object_obj_rock_Step_0)
{
    GameScript event("vls_Object_obj_rock_Step_0", result);
    SetDepth(self, other, X(self), Y(self), Get(self, VAR_z));
    return result;
}

VLS_FUNCTION(vls_Object_obj_rock_Draw_0)
{
    GameScript event("vls_Object_obj_rock_Draw_0", result);
    SetColour(self, other, Hex(self, other, 0x937E6D));
    const GValue r = Get(self, VAR_radius), x = X(self), y = Y(self), z = Get(self, VAR_z);
    GameCode_CallScript(vls_Script_sprite_perspective, self, other, int(SPR_spr_circle_64), 0, x - r, y - r, z, x + r,
                        y - r, z, x + r, y + r, z, x - r, y + r, z);
    GameCode_CallScript(vls_Script_circle_half, self, other, x, y, z, r, 1, 1);
    GameCode_CallScript(vls_Script_draw_shadow, self, other, x, y, z, r * GValue(1.2));
    return result;
}
