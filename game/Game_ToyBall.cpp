// The football (obj_voetbal), a ball body of its own size, bounce and name
// drawn as one disc of a fixed colour, and the football field
// (obj_voetbalveld): no body and no drawing, only the paint surface that the
// brush paints on, freed with the field.
#include "game/Game_Kart.h"

using namespace game;

VLS_FUNCTION(vls_Object_obj_voetbal_Create_0)
{
    GameScript event("vls_Object_obj_voetbal_Create_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    Set(self, VAR_radius, GValue(12));
    Set(self, VAR_bounciness, GValue(0.4));
    Set(self, VAR_name, GValue("soccer ball"));
    return result;
}

VLS_FUNCTION(vls_Object_obj_voetbal_Draw_0)
{
    GameScript event("vls_Object_obj_voetbal_Draw_0", result);
    SetDepth(self, other, X(self), Y(self), Z(self));
    SetColour(self, other, Hex(self, other, 0xEE8677));
    GameCode_CallScript(vls_Script_circle, self, other, X(self), Y(self), Z(self), Get(self, VAR_radius));
    return result;
}

VLS_FUNCTION(vls_Object_obj_voetbalveld_Create_0)
{
    GameScript event("vls_Object_obj_voetbalveld_Create_0", result);
    Set(self, VAR_should_cull, GValue(1));
    GameCode_CallScript(vls_Script_paintable_init, self, other, 400, 600, 60);
    return result;
}

VLS_FUNCTION(vls_Object_obj_voetbalveld_Destroy_0)
{
    GameScript event("vls_Object_obj_voetbalveld_Destroy_0", result);
    GameCode_Call(self, other, BFN_surface_free, Get(self, VAR_paint_surface));
    return result;
}

// The field draws nothing: the painted surface is never shown by the field.
VLS_FUNCTION(vls_Object_obj_voetbalveld_Draw_0)
{
    GameScript event("vls_Object_obj_voetbalveld_Draw_0", result);
    return result;
}

VLS_FUNCTION(vls_Object_obj_voetbalveld_Draw_72)
{
    GameScript event("vls_Object_obj_voetbalveld_Draw_72", result);
    return result;
}
