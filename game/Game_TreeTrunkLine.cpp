// Trunk lines: a log lying on the ground (obj_boomstronk, a fence piece whose
// chain link `next` is the log's far end, obj_boomstronk_next), so that every
// body kept out of fences is kept out of it. Its direction, length and far
// end's height come from the generator in a fixed order.
#include "game/Game_Plant.h"

using namespace game;
using namespace GamePlant;

namespace {
// The cut face's inner rings t units into the log, then the full face, at the end (x, y, z).
void EndFace(CInstance* self, CInstance* other, const GValue& x, const GValue& y, const GValue& z, const GValue& dx,
             const GValue& dy, const GValue& dz, const GValue& t)
{
    const GValue inner = Get(self, VAR_radius) / GValue(40), face = Get(self, VAR_radius) / GValue(32);
    GameCode_CallScript(vls_Script_sprite_normal, self, other, int(SPR_spr_boomstronk_eind), 1, x + dx * t, y + dy * t,
                        z + dz * t, dx, dy, dz, inner, inner, 0);
    GameCode_CallScript(vls_Script_sprite_normal, self, other, int(SPR_spr_boomstronk_eind), 2, x, y, z, dx, dy, dz,
                        face, face, 0);
}
} // namespace

VLS_FUNCTION(vls_Object_obj_boomstronk_Create_0)
{
    GameScript event("vls_Object_obj_boomstronk_Create_0", result);
    GameCode_Call(self, other, BFN_event_inherited);
    Set(self, VAR_angle, Random(self, other, 360));
    Set(self, VAR_length, RandomRange(self, other, 190, 210));
    Set(self, VAR_height, GValue(20));
    Set(self, VAR_radius, GValue(20));
    const GValue length = Get(self, VAR_length), angle = Get(self, VAR_angle);
    const GValue next =
        Create(self, other, X(self) + Ldx(length, angle), Y(self) + Ldy(length, angle), OBJ_obj_boomstronk_next);
    Set(self, VAR_next, next);
    SetOn(next, VAR_radius, Get(self, VAR_radius));
    Set(self, VAR_z, Get(self, VAR_height));
    SetOn(next, VAR_z, Get(self, VAR_height) + RandomRange(self, other, -2, 2));
    Set(self, VAR_sta_radius, Get(self, VAR_radius) / GValue(2));
    return result;
}

VLS_FUNCTION(vls_Object_obj_boomstronk_next_Create_0)
{
    GameScript event("vls_Object_obj_boomstronk_next_Create_0", result);
    for (GameVariable v : {VAR_hspd, VAR_vspd, VAR_zspd}) Set(self, v, GValue(0));
    GameCode_CallScript(vls_Script_find_camera, self, other);
    return result;
}

// The far end goes with the log.
VLS_FUNCTION(vls_Object_obj_boomstronk_Destroy_0)
{
    GameScript event("vls_Object_obj_boomstronk_Destroy_0", result);
    for (GameWith with(self, other, Get(self, VAR_next).Int32()); with.Next();)
        GameCode_Call(self, other, BFN_instance_destroy);
    return result;
}

// The end faces under the log, the bark stretched from end to end, and the
// rings over it at each end that is not behind the log's middle.
VLS_FUNCTION(vls_Object_obj_boomstronk_Draw_0)
{
    GameScript event("vls_Object_obj_boomstronk_Draw_0", result);
    const GValue e = Get(self, VAR_next);
    if (IsNoone(e)) return result;
    const GValue x = X(self), y = Y(self), z = Get(self, VAR_z);
    const GValue ex = XOn(e), ey = YOn(e), ez = On(e, VAR_z);
    const GValue dir = Dir(x, y, ex, ey);
    const GValue dx = Ldx(GValue(1), dir), dy = Ldy(GValue(1), dir), dz(0);
    SetDepth(self, other, Lerp(x, ex, GValue(0.5)), Lerp(y, ey, GValue(0.5)), z / GValue(2));
    const GValue depth = GameCode_GetBuiltin(self, BVAR_depth);
    const GValue ds = Depth(self, other, x, y, z), de = Depth(self, other, ex, ey, ez);
    SetColour(self, other, GValue(0xFFFFFF));
    const GValue face = Get(self, VAR_radius) / GValue(32);
    GameCode_CallScript(vls_Script_sprite_normal, self, other, int(SPR_spr_boomstronk_eind), 0, x, y, z, dx, dy, dz,
                        face, face, 0);
    GameCode_CallScript(vls_Script_sprite_normal, self, other, int(SPR_spr_boomstronk_eind), 0, ex, ey, ez, dx, dy, dz,
                        face, face, 0);
    GameCode_CallScript(vls_Script_sprite_line, self, other, int(SPR_spr_boomstronk), 0, x, y, z, ex, ey, ez,
                        Get(self, VAR_radius) * GValue(2) + GValue(26));
    const GValue t = Get(self, VAR_radius) * GValue(0.1);
    if (!GameCode_Greater(ds, depth)) EndFace(self, other, x, y, z, dx, dy, dz, t);
    if (!GameCode_Greater(de, depth)) EndFace(self, other, ex, ey, ez, dx, dy, dz, -t);
    return result;
}
