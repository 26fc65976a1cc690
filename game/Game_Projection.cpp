// The camera projection scripts: finding the camera, world to screen and back,
// draw depth. Each step keeps the order and grouping of the game's own
// arithmetic, through the runtime's value operators.
#include "Files/Base/RunState.h"
#include "Files/Function/Function_Math.h"
#include "game/Game_Draw.h"
#include "game/Game_Runtime.h"

namespace {
// A variable of the camera (or of another instance), read at the step that uses it.
GValue Of(const GValue& instance, GameVariable variable) { return GameCode_GetOn(instance, variable); }
GValue BuiltinOf(const GValue& instance, GameBuiltinVariable variable) { return GameCode_GetBuiltinOn(instance, variable); }
GValue Of(const GameTarget& instance, GameVariable variable) { return instance.Get(variable); }
GValue BuiltinOf(const GameTarget& instance, GameBuiltinVariable variable) { return instance.Builtin(variable); }
} // namespace

GValue GameDraw_CameraOf(CInstance* self) { return GValue(GameCode_Get(self, VAR_camera).Int32()); }

GameCameraView GameDraw_CameraView(const GameTarget& c)
{
    GameCameraView v{BuiltinOf(c, BVAR_x), BuiltinOf(c, BVAR_y), Of(c, VAR_z),      Of(c, VAR_m00),
                     Of(c, VAR_m01),       Of(c, VAR_m10),       Of(c, VAR_m11),    Of(c, VAR_zoom),
                     Of(c, VAR_yscale),    Of(c, VAR_zscale),    Of(c, VAR_width),  Of(c, VAR_height),
                     false};
    uint32_t kinds = 0;
    for (const GValue* operand : {&v.cx, &v.cy, &v.cz, &v.m00, &v.m01, &v.m10, &v.m11, &v.zoom, &v.yscale, &v.zscale,
                                  &v.width, &v.height})
        kinds |= operand->value.kind;
    v.numbers = kinds == KIND_NUMBER;
    return v;
}

namespace {
// The view read in the current room draw: its draw's number and the camera's id.
struct RememberedView {
    uint64_t draw = 0;
    double camera = 0;
    std::optional<GameCameraView> view;
};
RememberedView g_remembered;
} // namespace

GameDrawView::GameDrawView(CInstance* self)
{
    const GValue camera = GameDraw_CameraOf(self);
    const uint64_t draw = g_RunState.roomDraws;
    if (g_RunState.drawingRoom) {
        RememberedView& r = g_remembered;
        if (r.view && r.draw == draw && r.camera == camera.value.val) {
            m_view = &*r.view;
            return;
        }
        if (!r.view || r.draw != draw) {
            r.view.emplace(GameDraw_CameraView(GameTarget(camera)));
            r.draw = draw;
            r.camera = camera.value.val;
            m_view = &*r.view;
            return;
        }
    }
    m_own.emplace(GameDraw_CameraView(GameTarget(camera)));
    m_view = &*m_own;
}

void GameDraw_Project(const GameCameraView& v, GValue& x, GValue& y, const GValue& z)
{
    if (v.numbers && (x.value.kind | y.value.kind | z.value.kind) == KIND_NUMBER) {
        const GameScreenPoint p = GameDraw_ProjectNumbers(v, x.value.val, y.value.val, z.value.val);
        x = GValue(p.x);
        y = GValue(p.y);
        return;
    }
    x = x - v.cx;
    y = y - v.cy;
    GValue xx = x;
    x = xx * v.m00 + y * v.m10;
    y = xx * v.m01 + y * v.m11;
    x = x * v.zoom;
    y = y * (v.zoom * v.yscale);
    x = x + v.width / GValue(2);
    y = y + v.height / GValue(2);
    y = y - ((z - v.cz) * v.zoom) * v.zscale;
}

void GameDraw_Project(const GameTarget& c, GValue& x, GValue& y, const GValue& z)
{
    GameDraw_Project(GameDraw_CameraView(c), x, y, z);
}

// self.camera = the first instance of o_camera (noone when there is none).
VLS_FUNCTION(vls_Script_find_camera)
{
    GameScript script("vls_Script_find_camera", result);
    GameCode_Set(self, VAR_camera, GameCode_Call(self, other, BFN_instance_find, OBJ_o_camera, 0));
    return result;
}

// (x, y, z) in the world -> self.res_screen_x, self.res_screen_y in view 0.
VLS_FUNCTION(vls_Script_world_pos_to_screen_pos)
{
    GameScript script("vls_Script_world_pos_to_screen_pos", result);
    const GameTarget c(GameDraw_CameraOf(self));
    GValue x = GameCode_Arg(args, 0);
    GValue y = GameCode_Arg(args, 1);
    GameDraw_Project(c, x, y, GameCode_Arg(args, 2));
    GameCode_Set(self, VAR_res_screen_x, x);
    GameCode_Set(self, VAR_res_screen_y, y);
    return result;
}

// (sx, sy) in view 0 -> self.res_world_x, self.res_world_y on the ground at the
// camera's height; self.xaxis_net keeps the scaled screen x.
VLS_FUNCTION(vls_Script_screen_pos_to_world_pos)
{
    GameScript script("vls_Script_screen_pos_to_world_pos", result);
    const GameTarget c(GameDraw_CameraOf(self));
    GValue x = GameCode_Arg(args, 0);
    GValue y = GameCode_Arg(args, 1);
    x = x - Of(c, VAR_width) / GValue(2);
    y = y - Of(c, VAR_height) / GValue(2);
    y = y / Of(c, VAR_zoom);
    y = y / Of(c, VAR_yscale);
    x = x / Of(c, VAR_zoom);
    GameCode_Set(self, VAR_xaxis_net, x);
    x = GameCode_Get(self, VAR_xaxis_net) * Of(c, VAR_m00) + y * Of(c, VAR_m01);
    y = GameCode_Get(self, VAR_xaxis_net) * Of(c, VAR_m10) + y * Of(c, VAR_m11);
    x = x + BuiltinOf(c, BVAR_x);
    y = y + BuiltinOf(c, BVAR_y);
    GameCode_Set(self, VAR_res_world_x, x);
    GameCode_Set(self, VAR_res_world_y, y);
    return result;
}

// The draw depth of a world point: nearer the bottom of the view and higher up
// draws later. The camera's position plays no part.
VLS_FUNCTION(vls_Script_position_to_depth)
{
    GameScript script("vls_Script_position_to_depth", result);
    const GameTarget c(GameDraw_CameraOf(self));
    GValue x = GameCode_Arg(args, 0);
    GValue y = GameCode_Arg(args, 1);
    GValue z = GameCode_Arg(args, 2);
    script.Return(-((x * Of(c, VAR_m01) + y * Of(c, VAR_m11)) * Of(c, VAR_zscale) + z * Of(c, VAR_yscale)));
    return result;
}

VLS_FUNCTION(vls_Script_point_dist_3d);

// The body frame of an elongated body from self to its other end `ander`: up
// along the body, side = up x heading (normalised), forward = up x side.
VLS_FUNCTION(vls_Script_set_axes)
{
    GameScript script("vls_Script_set_axes", result);
    GValue angle = GameCode_Arg(args, 0);
    GValue a = GValue(GameCode_Get(self, VAR_ander).Int32());
    const GValue selfX = GameCode_GetBuiltin(self, BVAR_x);
    const GValue selfY = GameCode_GetBuiltin(self, BVAR_y);
    GValue len = GameCode_CallScript(vls_Script_point_dist_3d, self, other, selfX, selfY, GameCode_Get(self, VAR_z),
                                     BuiltinOf(a, BVAR_x), BuiltinOf(a, BVAR_y), Of(a, VAR_z));
    GameCode_Set(self, VAR_up_x, BuiltinOf(a, BVAR_x) - selfX);
    GameCode_Set(self, VAR_up_y, BuiltinOf(a, BVAR_y) - selfY);
    GameCode_Set(self, VAR_up_z, Of(a, VAR_z) - GameCode_Get(self, VAR_z));
    GameCode_Set(self, VAR_up_x, GameCode_Get(self, VAR_up_x) / len);
    GameCode_Set(self, VAR_up_y, GameCode_Get(self, VAR_up_y) / len);
    GameCode_Set(self, VAR_up_z, GameCode_Get(self, VAR_up_z) / len);
    // The heading's direct-call forms work in single precision, and so does the negation.
    const float degrees = float(angle.Real());
    GameCode_Set(self, VAR_for_x, GValue(double(-Math_LengthdirX(1.0f, degrees))));
    GameCode_Set(self, VAR_for_y, GValue(double(-Math_LengthdirY(1.0f, degrees))));
    GameCode_Set(self, VAR_for_z, GValue(0));
    auto get = [&](GameVariable variable) { return GameCode_Get(self, variable); };
    GameCode_Set(self, VAR_side_x, get(VAR_up_y) * get(VAR_for_z) - get(VAR_up_z) * get(VAR_for_y));
    GameCode_Set(self, VAR_side_y, get(VAR_up_z) * get(VAR_for_x) - get(VAR_up_x) * get(VAR_for_z));
    GameCode_Set(self, VAR_side_z, get(VAR_up_x) * get(VAR_for_y) - get(VAR_up_y) * get(VAR_for_x));
    GValue k = GValue(1) / GameCode_CallScript(vls_Script_point_dist_3d, self, other, 0, 0, 0, get(VAR_side_x),
                                               get(VAR_side_y), get(VAR_side_z));
    GameCode_Set(self, VAR_side_x, get(VAR_side_x) * k);
    GameCode_Set(self, VAR_side_y, get(VAR_side_y) * k);
    GameCode_Set(self, VAR_side_z, get(VAR_side_z) * k);
    GameCode_Set(self, VAR_for_x, get(VAR_up_y) * get(VAR_side_z) - get(VAR_up_z) * get(VAR_side_y));
    GameCode_Set(self, VAR_for_y, get(VAR_up_z) * get(VAR_side_x) - get(VAR_up_x) * get(VAR_side_z));
    GameCode_Set(self, VAR_for_z, get(VAR_up_x) * get(VAR_side_y) - get(VAR_up_y) * get(VAR_side_x));
    return result;
}
