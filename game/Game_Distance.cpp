// The game's distance script of three dimensions: the built-in distance, 0
// when it is not above the comparison epsilon.
#include "game/Game_Runtime.h"

VLS_FUNCTION(vls_Script_point_dist_3d)
{
    GameScript script("vls_Script_point_dist_3d", result);
    GValue d = GameCode_Call(self, other, BFN_point_distance_3d, GameCode_Arg(args, 0), GameCode_Arg(args, 1),
                             GameCode_Arg(args, 2), GameCode_Arg(args, 3), GameCode_Arg(args, 4), GameCode_Arg(args, 5));
    if (!GameCode_Greater(d, GValue(0))) d = GValue(0);
    script.Return(d);
    return result;
}
