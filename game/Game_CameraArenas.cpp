// The camera's arenas and marker points: plain arenas with a random radius
// (the orchard's zoom raised near the orchard), and the two kinds of line
// arenas that link themselves into chains when they are made and drop links
// to points that are gone. The marker points are positions alone.
#include "game/Game_Runtime.h"

using namespace game;

VLS_FUNCTION(vls_Script_find_camera);

namespace {

// A new line point (self) becomes the previous point of every earlier point of
// its kind nearer than reach; its own next is the last of them visited, and
// each linked pair keeps the smaller radius.
void LinkLine(CInstance* self, CInstance* other, int object, double reach)
{
    const GValue me(double(self->id));
    CInstance* s = self;
    CInstance* o = other;
    for (GameWith with(s, o, object); with.Next();) {
        if (s->id == self->id) continue;
        const GValue d = Dist(s, o, GameCode_GetBuiltin(s, BVAR_x), GameCode_GetBuiltin(s, BVAR_y),
                              GameCode_GetBuiltin(o, BVAR_x), GameCode_GetBuiltin(o, BVAR_y));
        if (!GameCode_Less(d, GValue(reach))) continue;
        GameCode_Set(o, VAR_next, GValue(double(s->id)));
        GameCode_Set(s, VAR_prev, me);
        GameCode_Set(s, VAR_radius,
                     GameCode_Call(s, o, BFN_min, GameCode_Get(s, VAR_radius), GameCode_Get(o, VAR_radius)));
        GameCode_Set(o, VAR_radius, GameCode_Get(s, VAR_radius));
    }
}
void Unlink(CInstance* self, CInstance* other, GameVariable link)
{
    if (!Exists(self, other, GameCode_Get(self, link))) GameCode_Set(self, link, Noone());
}
} // namespace

VLS_FUNCTION(vls_Object_camera_arena_Create_0)
{
    GameScript script("vls_Object_camera_arena_Create_0", result);
    GameCode_Set(self, VAR_zoom_targ, GValue(0.8));
    GameCode_Set(self, VAR_radius, GameCode_Call(self, other, BFN_choose, 400, 500, 600));
    GameCode_Set(self, VAR_next, Noone());
    GameCode_Set(self, VAR_prev, Noone());
    GameCode_Set(self, VAR_orchard, GValue(0));
    GameCode_CallScript(vls_Script_find_camera, self, other);
    return result;
}

// Near the world's orchard check point the arena frames closer. The check
// point comes from the world's task checks; until they have set it there is
// nothing to be near.
VLS_FUNCTION(vls_Object_camera_arena_Draw_72)
{
    GameScript script("vls_Object_camera_arena_Draw_72", result);
    const GValue world(OBJ_world);
    const GValue cx = GameCode_GetOn(world, VAR_orchard_check_x), cy = GameCode_GetOn(world, VAR_orchard_check_y);
    if (!cx.IsNumber() || !cy.IsNumber()) return result;
    const GValue d = Dist(self, other, GameCode_GetBuiltin(self, BVAR_x), GameCode_GetBuiltin(self, BVAR_y), cx, cy);
    if (GameCode_Less(d, GValue(300))) GameCode_Set(self, VAR_zoom_targ, GValue(0.92));
    return result;
}

VLS_FUNCTION(vls_Object_obj_orchard_arena_Create_0)
{
    GameScript script("vls_Object_obj_orchard_arena_Create_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    GameCode_Set(self, VAR_orchard, GValue(1));
    return result;
}

VLS_FUNCTION(vls_Object_camera_arena_line_Create_0)
{
    GameScript script("vls_Object_camera_arena_line_Create_0", result);
    GameCode_Set(self, VAR_zoom_targ, GValue(0.85));
    GameCode_Set(self, VAR_radius, GameCode_Call(self, other, BFN_choose, 400, 500, 600));
    GameCode_Set(self, VAR_next, Noone());
    GameCode_Set(self, VAR_prev, Noone());
    LinkLine(self, other, OBJ_camera_arena_line, 1200);
    GameCode_CallScript(vls_Script_find_camera, self, other);
    return result;
}

VLS_FUNCTION(vls_Object_camera_arena_line_2_Create_0)
{
    GameScript script("vls_Object_camera_arena_line_2_Create_0", result);
    GameCode_CallScript(vls_Script_find_camera, self, other);
    GameCode_Set(self, VAR_zoom_targ, GValue(0.8));
    GameCode_Set(self, VAR_radius, GValue(450));
    GameCode_Set(self, VAR_next, Noone());
    GameCode_Set(self, VAR_prev, Noone());
    LinkLine(self, other, OBJ_camera_arena_line_2, 2400);
    return result;
}

// Line arenas keep no orchard zoom.
VLS_FUNCTION(vls_Object_camera_arena_line_Draw_72)
{
    GameScript script("vls_Object_camera_arena_line_Draw_72", result);
    return result;
}

VLS_FUNCTION(vls_Object_camera_arena_line_2_Draw_72)
{
    GameScript script("vls_Object_camera_arena_line_2_Draw_72", result);
    return result;
}

// Links to points that no longer exist are dropped.
VLS_FUNCTION(vls_Object_camera_arena_line_Draw_73)
{
    GameScript script("vls_Object_camera_arena_line_Draw_73", result);
    Unlink(self, other, VAR_next);
    Unlink(self, other, VAR_prev);
    return result;
}

VLS_FUNCTION(vls_Object_camera_arena_line_2_Draw_73)
{
    GameScript script("vls_Object_camera_arena_line_2_Draw_73", result);
    Unlink(self, other, VAR_next);
    Unlink(self, other, VAR_prev);
    return result;
}
