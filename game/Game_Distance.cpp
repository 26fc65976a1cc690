// The game's distance scripts: the built-in distance in two or three
// dimensions, 0 when it is not above the comparison epsilon.
#include "game/Game_Runtime.h"

namespace {
GValue AboveEpsilonOrZero(GValue d)
{
    if (!GameCode_Greater(d, GValue(0))) d = GValue(0);
    return d;
}
} // namespace

VLS_FUNCTION(vls_Script_point_dist)
{
    GameScript script("vls_Script_point_dist", result);
    script.Return(AboveEpsilonOrZero(GameCode_Call(self, other, BFN_point_distance, GameCode_Arg(args, 0),
                                                   GameCode_Arg(args, 1), GameCode_Arg(args, 2), GameCode_Arg(args, 3))));
    return result;
}

VLS_FUNCTION(vls_Script_point_dist_3d)
{
    GameScript script("vls_Script_point_dist_3d", result);
    script.Return(AboveEpsilonOrZero(GameCode_Call(self, other, BFN_point_distance_3d, GameCode_Arg(args, 0),
                                                   GameCode_Arg(args, 1), GameCode_Arg(args, 2), GameCode_Arg(args, 3),
                                                   GameCode_Arg(args, 4), GameCode_Arg(args, 5))));
    return result;
}
