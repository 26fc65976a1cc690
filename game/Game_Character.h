#pragma once
// What the characters', sheep's and talk boxes' events share: short forms of
// the helper layer's reads and writes for self and for other instances, the
// built-in position, noone tests, single-precision direction helpers, and the
// scripts they call.
#include <cmath>

#include "Files/Function/Function_Math.h"
#include "game/Game_Runtime.h"
#include "game/Game_World.h"

VLS_FUNCTION(vls_Script_color_hex);
VLS_FUNCTION(vls_Script_find_camera);
VLS_FUNCTION(vls_Script_instance_exists_real);
VLS_FUNCTION(vls_Script_point_dist);
VLS_FUNCTION(vls_Script_point_dist_3d);
VLS_FUNCTION(vls_Script_ease);
VLS_FUNCTION(vls_Script_sound_world);
VLS_FUNCTION(vls_Script_sound);
VLS_FUNCTION(vls_Script_position_to_depth);
VLS_FUNCTION(vls_Script_world_pos_to_screen_pos);
VLS_FUNCTION(vls_Script_stap_voet);
VLS_FUNCTION(vls_Script_add_voetstap);
VLS_FUNCTION(vls_Script_man_set_positioning_vars);
VLS_FUNCTION(vls_Script_man_spring_op_iets);
VLS_FUNCTION(vls_Script_man_hold_item);
VLS_FUNCTION(vls_Script_man_logic);
VLS_FUNCTION(vls_Script_buurman_logic);
VLS_FUNCTION(vls_Script_collide_boundary);
VLS_FUNCTION(vls_Script_collide_hek);
VLS_FUNCTION(vls_Script_cylinder_ball_collision);
VLS_FUNCTION(vls_Script_circle);
VLS_FUNCTION(vls_Script_circle_half);
VLS_FUNCTION(vls_Script_circle_screen);
VLS_FUNCTION(vls_Script_line);
VLS_FUNCTION(vls_Script_line_rounded);
VLS_FUNCTION(vls_Script_line_screen);
VLS_FUNCTION(vls_Script_triangle_screen);
VLS_FUNCTION(vls_Script_bezier_screen);
VLS_FUNCTION(vls_Script_bezier_part);
VLS_FUNCTION(vls_Script_draw_shadow);
VLS_FUNCTION(vls_Script_draw_man_ledematen);
VLS_FUNCTION(vls_Script_draw_wol);
VLS_FUNCTION(vls_Script_draw_schaap_ogen);
VLS_FUNCTION(vls_Script_text_draw);
VLS_FUNCTION(vls_Script_sprite_screen);
VLS_FUNCTION(vls_Script_slow_capsule);
VLS_FUNCTION(vls_Script_lerp_angle);
VLS_FUNCTION(vls_Script_sqrt_);
VLS_FUNCTION(vls_Script_point_line_projection_3d);
VLS_FUNCTION(vls_Script_point_line_distance_3d_squared);
VLS_FUNCTION(vls_Script_balk_add_touw);

namespace GameChar {

inline GValue Id(CInstance* i) { return GValue(double(i->id)); }
inline const GValue& Noone()
{
    static const GValue noone(GAME_NOONE);
    return noone;
}
// A number equal to noone (within the epsilon); other kinds never are.
inline bool IsNoone(const GValue& v) { return GameCode_IsPlainKind(v.value.kind) && GameCode_Equal(v, Noone()); }

inline GValue Get(CInstance* s, GameVariable v) { return GameCode_Get(s, v); }
inline GValue Get(CInstance* s, GameVariable v, int32_t i) { return GameCode_Get(s, v, i); }
inline void Set(CInstance* s, GameVariable v, const GValue& value) { GameCode_Set(s, v, value); }
inline void Set(CInstance* s, GameVariable v, int32_t i, const GValue& value) { GameCode_Set(s, v, i, value); }
inline GValue On(const GValue& t, GameVariable v) { return GameCode_GetOn(t, v); }
inline GValue On(const GValue& t, GameVariable v, int32_t i) { return GameCode_GetOn(t, v, i); }
inline void SetOn(const GValue& t, GameVariable v, const GValue& value) { GameCode_SetOn(t, v, value); }
// v += change on self, and on another instance.
inline void Add(CInstance* s, GameVariable v, const GValue& change) { Set(s, v, Get(s, v) + change); }
inline void AddOn(const GValue& t, GameVariable v, const GValue& change) { SetOn(t, v, On(t, v) + change); }
// v *= factor on another instance (read, multiplied, written back).
inline void ScaleOn(const GValue& t, GameVariable v, const GValue& factor) { SetOn(t, v, On(t, v) * factor); }

inline GValue X(CInstance* s) { return GameCode_GetBuiltin(s, BVAR_x); }
inline GValue Y(CInstance* s) { return GameCode_GetBuiltin(s, BVAR_y); }
inline GValue XOn(const GValue& t) { return GameCode_GetBuiltinOn(t, BVAR_x); }
inline GValue YOn(const GValue& t) { return GameCode_GetBuiltinOn(t, BVAR_y); }
inline void SetX(CInstance* s, const GValue& v) { GameCode_SetBuiltin(s, BVAR_x, v); }
inline void SetY(CInstance* s, const GValue& v) { GameCode_SetBuiltin(s, BVAR_y, v); }

inline bool True(const GValue& v) { return GameCode_True(v); }
// The and/or operand rule for plain variables: truncated toward zero, above 0.
inline bool Whole(const GValue& v) { return GameCode_IsPlainKind(v.value.kind) && std::trunc(v.Real()) > 0; }

// The engine's lengthdir and point_direction taken and given in single precision.
inline GValue LdxF(const GValue& l, const GValue& d)
{
    return GValue(double(Math_LengthdirX(float(l.Real()), float(d.Real()))));
}
inline GValue LdyF(const GValue& l, const GValue& d)
{
    return GValue(double(Math_LengthdirY(float(l.Real()), float(d.Real()))));
}
inline GValue DirF(const GValue& x1, const GValue& y1, const GValue& x2, const GValue& y2)
{
    return GValue(double(Math_PointDirection(float(x1.Real()), float(y1.Real()), float(x2.Real()), float(y2.Real()))));
}

// a + (b - a) * t, as lerp computes it.
inline GValue Lerp(const GValue& a, const GValue& b, const GValue& t) { return a + (b - a) * t; }

// The engine's lengthdir, point_direction and the game's point distance, as the game calls them.
inline GValue Ldx(CInstance* self, CInstance* other, const GValue& l, const GValue& d)
{
    return GameCode_Call(self, other, BFN_lengthdir_x, l, d);
}
inline GValue Ldy(CInstance* self, CInstance* other, const GValue& l, const GValue& d)
{
    return GameCode_Call(self, other, BFN_lengthdir_y, l, d);
}
inline GValue Dir(CInstance* self, CInstance* other, const GValue& x1, const GValue& y1, const GValue& x2,
                  const GValue& y2)
{
    return GameCode_Call(self, other, BFN_point_direction, x1, y1, x2, y2);
}
inline GValue Dist(CInstance* self, CInstance* other, const GValue& x1, const GValue& y1, const GValue& x2,
                   const GValue& y2)
{
    return GameCode_CallScript(vls_Script_point_dist, self, other, x1, y1, x2, y2);
}
inline GValue ZOn(const GValue& t) { return On(t, VAR_z); }
// The instance exists or lies culled (instance_exists_real).
inline bool ExistsReal(CInstance* self, CInstance* other, const GValue& instance)
{
    return True(GameCode_CallScript(vls_Script_instance_exists_real, self, other, instance));
}

} // namespace GameChar
