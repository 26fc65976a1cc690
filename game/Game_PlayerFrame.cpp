// The body frame of a character: its three axes, the navel between body and
// head, and the two hips and shoulders that the limbs hang from.
#include "game/Game_Player.h"

VLS_FUNCTION(vls_Script_set_axes);

// The axes are set for the current angle first, because the hips and shoulders below are built
// from side and up. The results feed other steps: stap_voet places feet from the hips, and
// man_hold_item holds items in front of the navel.
VLS_FUNCTION(vls_Script_man_set_positioning_vars)
{
    GameScript script("vls_Script_man_set_positioning_vars", result);
    using namespace player;
    auto get = [&](GameVariable variable) { return GameCode_Get(self, variable); };
    GameCode_CallScript(vls_Script_set_axes, self, other, get(VAR_angle));
    const GValue hoofd = get(VAR_hoofd);
    const GValue x = X(self), y = Y(self), z = get(VAR_z);
    const GValue half(0.5);
    GameCode_Set(self, VAR_navel_x, Lerp(x, XOn(hoofd), half));
    GameCode_Set(self, VAR_navel_y, Lerp(y, YOn(hoofd), half));
    GameCode_Set(self, VAR_navel_z, Lerp(z, ZOn(hoofd), half));
    const GValue radius = get(VAR_radius);
    const GValue side[3] = {get(VAR_side_x), get(VAR_side_y), get(VAR_side_z)};
    const GValue up[3] = {get(VAR_up_x), get(VAR_up_y), get(VAR_up_z)};
    const GValue base[3] = {x, y, z};
    const GameVariable heup[3] = {VAR_heup_x, VAR_heup_y, VAR_heup_z};
    const GameVariable schouder[3] = {VAR_schouder_x, VAR_schouder_y, VAR_schouder_z};
    for (int32_t i = 0; i < 2; ++i) {
        // Index 0 lies on the negative side of the side axis and index 1 on the positive side, for
        // hips and shoulders alike.
        const GValue s(2 * i - 1);
        for (int axis = 0; axis < 3; ++axis) {
            // With a radius of 10, a hip sits 6.5 to the side and 5 below the body's centre,
            // measured along the tilted axes.
            const GValue d = side[axis] * (radius * GValue(0.65) * s) - up[axis] * (radius * GValue(0.5));
            GameCode_Set(self, heup[axis], i, base[axis] + d);
        }
        for (int axis = 0; axis < 3; ++axis) {
            // The shoulders sit wider and above the centre: 9.5 to the side and 8 up for the same
            // radius.
            const GValue e = side[axis] * (radius * GValue(0.95) * s) + up[axis] * (radius * GValue(0.8));
            GameCode_Set(self, schouder[axis], i, base[axis] + e);
        }
    }
    return result;
}
