// The car (obj_car): every step it marks each loose item lying within 140 of
// it (in the ground plane) to be brought along and clears the mark on every
// other item; it lies flat on the ground beneath everything and draws a red
// "b" over each marked item.
#include "game/Game_Kart.h"

using namespace game;

VLS_FUNCTION(vls_Script_point_dist_squared);

VLS_FUNCTION(vls_Object_obj_car_Create_0)
{
    GameScript event("vls_Object_obj_car_Create_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    Set(self, VAR_is_item, GValue(0));
    Set(self, VAR_mass, GValue(1000));
    Set(self, VAR_can_be_brought, GValue(0));
    Set(self, VAR_can_attach_rope, GValue(0));
    return result;
}

VLS_FUNCTION(vls_Object_obj_car_Step_0)
{
    GameScript event("vls_Object_obj_car_Step_0", result);
    const GValue reach(140);
    for (GameWith with(self, other, OBJ_obj_moveable); with.Next();) {
        // self is the item, other the car.
        const bool loose = GameCode_FlagOn(Get(self, VAR_sleep_item)) || GameCode_FlagOn(Get(self, VAR_is_item)) ||
                           GameCode_FlagOn(Get(self, VAR_is_tool));
        const GValue held = Get(self, VAR_pick_up_count);
        if (GameCode_FlagOn(Get(self, VAR_can_be_brought)) && loose && held.IsNumber() &&
            GameCode_Equal(held, GValue(0))) {
            const GValue d2 = GameCode_CallScript(vls_Script_point_dist_squared, self, other, X(self), Y(self),
                                                  X(other), Y(other));
            const GValue mark(GameCode_Less(d2, reach * reach) ? 1 : 0);
            Set(self, VAR_will_be_brought, mark);
            if (True(GameCode_Call(self, other, BFN_variable_instance_exists, Id(self), "bring_parent")))
                SetOn(Get(self, VAR_bring_parent), VAR_will_be_brought, mark);
        } else {
            Set(self, VAR_will_be_brought, GValue(0));
        }
    }
    GameCode_SetBuiltin(self, BVAR_depth, GValue(1e8));
    return result;
}

VLS_FUNCTION(vls_Object_obj_car_Draw_0)
{
    GameScript event("vls_Object_obj_car_Draw_0", result);
    SetColour(self, other, GValue(0xFFFFFF));
    GameCode_CallScript(vls_Script_sprite_normal, self, other, GameCode_GetBuiltin(self, BVAR_sprite_index), 0, X(self),
                        Y(self), 0, 0, 0, 1, 3, 3);
    for (GameWith with(self, other, OBJ_obj_moveable); with.Next();) {
        if (!True(Get(self, VAR_will_be_brought))) continue;
        GameCode_CallScript(vls_Script_world_pos_to_screen_pos, self, other, X(self), Y(self), Z(self) - GValue(30));
        SetColour(self, other, GValue(255));
        GameCode_Call(self, other, BFN_draw_set_halign, 1);
        GameCode_Call(self, other, BFN_draw_set_valign, 1);
        GameCode_Call(self, other, BFN_draw_text, Get(self, VAR_res_screen_x), Get(self, VAR_res_screen_y), "b");
    }
    return result;
}
