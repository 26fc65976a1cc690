// Filled triangles and four-point strips in the current draw colour and alpha.
#include <algorithm>
#include <cmath>

#include "game/Game_Draw.h"


// A triangle whose corners are lifted up the screen by their heights, without
// the camera.
VLS_FUNCTION(vls_Script_triangle)
{
    GameScript script("vls_Script_triangle", result);
    GameCode_Call(self, other, BFN_draw_triangle, GameCode_Arg(args, 0), GameCode_Arg(args, 1) - GameCode_Arg(args, 2), GameCode_Arg(args, 3),
                   GameCode_Arg(args, 4) - GameCode_Arg(args, 5), GameCode_Arg(args, 6),
                   GameCode_Arg(args, 7) - GameCode_Arg(args, 8), GValue(0));
    return result;
}

// Four world points, each projected as world_pos_to_screen_pos projects it (the
// camera's values read once), filled as a triangle strip (p1 p2 p3, p2 p3 p4);
// self.res_screen_x/y keep the fourth; while a layer's coverage is recorded,
// the strip covers its corners' bounding box.
VLS_FUNCTION(vls_Script_quad)
{
    GameScript script("vls_Script_quad", result);
    GValue points[8];
    const GameDrawView view(self);
    for (int i = 0; i < 4; ++i) {
        points[2 * i] = GameCode_Arg(args, 3 * i);
        points[2 * i + 1] = GameCode_Arg(args, 3 * i + 1);
        GameDraw_Project(view, points[2 * i], points[2 * i + 1], GameCode_Arg(args, 3 * i + 2));
    }
    GameCode_Set(self, VAR_res_screen_x, points[6]);
    GameCode_Set(self, VAR_res_screen_y, points[7]);
    double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    bool unknown = false;
    for (int i = 0; i < 4; ++i) {
        // The vertex built-in takes its corners in single precision.
        const double px = float(points[2 * i].Real()), py = float(points[2 * i + 1].Real());
        unknown = unknown || std::isnan(px) || std::isnan(py);
        left = std::min(left, px), right = std::max(right, px);
        top = std::min(top, py), bottom = std::max(bottom, py);
    }
    GameDraw_Cover(unknown ? NAN : left, top, right, bottom);
    GameCode_Call(self, other, BFN_draw_primitive_begin, GValue(5));
    for (int i = 0; i < 4; ++i) GameCode_Call(self, other, BFN_draw_vertex, points[2 * i], points[2 * i + 1]);
    GameCode_Call(self, other, BFN_draw_primitive_end);
    return result;
}

// A triangle in screen pixels; its first corner is drawn one pixel up and left.
VLS_FUNCTION(vls_Script_triangle_screen)
{
    GameScript script("vls_Script_triangle_screen", result);
    const GValue one(1);
    GameCode_Call(self, other, BFN_draw_triangle, GameCode_Arg(args, 0) - one, GameCode_Arg(args, 1) - one, GameCode_Arg(args, 2),
                   GameCode_Arg(args, 3), GameCode_Arg(args, 4), GameCode_Arg(args, 5), GValue(0));
    return result;
}
