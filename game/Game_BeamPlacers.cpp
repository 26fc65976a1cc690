// The pre-placed beam structures of the world's shed: each placer's Create
// makes one beam and shapes it (a tall post in the nearest hole, a short post,
// a cross beam from one post to the next joined to it, a short beam lying at
// 45 degrees). The placers stay in the world without further events.
#include "game/Game_Character.h"

VLS_FUNCTION(vls_Script_plaats_balk_in_gat);
VLS_FUNCTION(vls_Script_connect_balken);
VLS_FUNCTION(vls_Script_instance_nth_nearest);

using namespace game;

namespace {
GValue NewBeam(CInstance* self, CInstance* other)
{
    return GameCode_Call(self, other, BFN_instance_create, X(self), Y(self), int(OBJ_obj_balk));
}

// A post: a beam standing in the hole nearest to the placer, its rope point at
// t, its other end straight above it; a short post then takes 0.65 of the length.
void PlacePost(CInstance* self, CInstance* other, double t, bool shortPost)
{
    const GValue hole = GameCode_Call(self, other, BFN_instance_nearest, X(self), Y(self), int(OBJ_obj_gat));
    SetX(self, XOn(hole));
    SetY(self, YOn(hole));
    const GValue beam = NewBeam(self, other);
    CInstance* s = self;
    CInstance* o = other;
    for (GameWith with(s, o, beam.Int32()); with.Next();) {
        GameCode_CallScript(vls_Script_balk_add_touw, s, o, Id(s), GValue(t));
        GameCode_CallScript(vls_Script_plaats_balk_in_gat, s, o, Id(s), hole);
        Set(s, VAR_set_ander_pos, GValue(0));
        const GValue ander = Get(s, VAR_ander);
        SetOn(ander, VAR_z, Get(s, VAR_length));
        if (shortPost) Set(s, VAR_length, Get(s, VAR_length) * GValue(0.65));
        GameCode_SetBuiltinOn(ander, BVAR_x, X(s));
        GameCode_SetBuiltinOn(ander, BVAR_y, Y(s));
    }
}
} // namespace

VLS_FUNCTION(vls_Object_obj_gat_balk_Create_0)
{
    GameScript event("vls_Object_obj_gat_balk_Create_0", result);
    PlacePost(self, other, 0.1, false);
    return result;
}

VLS_FUNCTION(vls_Object_obj_gat_balk_kort_Create_0)
{
    GameScript event("vls_Object_obj_gat_balk_kort_Create_0", result);
    PlacePost(self, other, 0.2, true);
    return result;
}

VLS_FUNCTION(vls_Object_obj_dwars_balk_Create_0)
{
    GameScript event("vls_Object_obj_dwars_balk_Create_0", result);
    const GValue b1 = GameCode_Call(self, other, BFN_instance_nearest, X(self), Y(self), int(OBJ_obj_balk));
    SetX(self, XOn(b1));
    SetY(self, YOn(b1));
    const GValue b2 =
        GameCode_CallScript(vls_Script_instance_nth_nearest, self, other, X(self), Y(self), int(OBJ_obj_balk), 2);
    const GValue beam = NewBeam(self, other);
    CInstance* s = self;
    CInstance* o = other;
    for (GameWith with(s, o, beam.Int32()); with.Next();) {
        Set(s, VAR_set_ander_pos, GValue(0));
        const GValue ander = Get(s, VAR_ander);
        GameCode_SetBuiltinOn(ander, BVAR_x, XOn(b2));
        GameCode_SetBuiltinOn(ander, BVAR_y, YOn(b2));
        SetOn(ander, VAR_z, GValue(0));
        GameCode_CallScript(vls_Script_balk_add_touw, s, o, Id(s), GValue(0.9));
        GameCode_CallScript(vls_Script_balk_add_touw, s, o, Id(s), GValue(0.1));
        GameCode_CallScript(vls_Script_connect_balken, s, o, Id(s), GValue(1), b2, GValue(0));
    }
    return result;
}

VLS_FUNCTION(vls_Object_obj_balk_kort_Create_0)
{
    GameScript event("vls_Object_obj_balk_kort_Create_0", result);
    const GValue beam = NewBeam(self, other);
    CInstance* s = self;
    CInstance* o = other;
    for (GameWith with(s, o, beam.Int32()); with.Next();) {
        Set(s, VAR_length, Get(s, VAR_length) * GValue(0.65));
        Set(s, VAR_start_dir, GValue(45));
        GameCode_CallScript(vls_Script_balk_add_touw, s, o, Id(s), GValue(0.8));
    }
    return result;
}
