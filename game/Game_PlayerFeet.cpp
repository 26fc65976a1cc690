// Foot steps of the walkers (characters and sheep): the start of one foot's
// step with its dust puff, and the characters' ring of footprints.
#include <cmath>

#include "game/Game_Player.h"

// Argument 0 is the foot, argument 1 how many steps of speed it reaches ahead (20 if left out),
// and argument 2 marks a four-footed walker, which gets no dust puff.
VLS_FUNCTION(vls_Script_stap_voet)
{
    GameScript script("vls_Script_stap_voet", result);
    using namespace player;
    const GValue foot = GameCode_Arg(args, 0);
    const GValue reach = GameCode_ArgOr(argc, args, 1, GValue(20));
    const bool quadruped = True(GameCode_ArgOr(argc, args, 2, GValue(0)));
    const int32_t f = foot.Int32();
    const int32_t k = f % 2;
    if (!quadruped) {
        // The puff must be created before the foot's position is overwritten below, since it
        // belongs where the foot leaves the ground. It drifts against the walking direction at 0.7
        // of the speed.
        const GValue puff = GameCode_Call(self, other, BFN_instance_create, GameCode_Get(self, VAR_voet_x, f),
                                          GameCode_Get(self, VAR_voet_y, f), OBJ_obj_voetstap_smoke);
        GameCode_SetOn(puff, VAR_hspd, GameCode_Get(self, VAR_hspd) * GValue(-0.7));
        GameCode_SetOn(puff, VAR_vspd, GameCode_Get(self, VAR_vspd) * GValue(-0.7));
        GameCode_SetOn(puff, VAR_z, GValue(0));
    }
    // The old position is kept as the start of the step, so these three lines have to come before
    // the new target is written.
    GameCode_Set(self, VAR_voet_xprev, f, GameCode_Get(self, VAR_voet_x, f));
    GameCode_Set(self, VAR_voet_yprev, f, GameCode_Get(self, VAR_voet_y, f));
    GameCode_Set(self, VAR_voet_zprev, f, GameCode_Get(self, VAR_voet_z, f));
    // The foot aims ahead of its own hip: at a speed of 2 and a reach of 20 it lands 40 further
    // on. Standing still, it lands right under the hip.
    GameCode_Set(self, VAR_voet_x, f, GameCode_Get(self, VAR_heup_x, f) + GameCode_Get(self, VAR_hspd) * reach);
    GameCode_Set(self, VAR_voet_y, f, GameCode_Get(self, VAR_heup_y, f) + GameCode_Get(self, VAR_vspd) * reach);
    GameCode_Set(self, VAR_voet_z, f, GValue(0));
    GameCode_Set(self, VAR_voet_lerp_t, f, GValue(0));
    // Finishes the step of the opposite foot: for four feet, 1 pairs with 3 and 0 with 2; for two
    // feet, 0 pairs with 1.
    if (quadruped)
        GameCode_Set(self, VAR_voet_lerp_t, (f + 2) % 4, GValue(1));
    else
        GameCode_Set(self, VAR_voet_lerp_t, 1 - k, GValue(1));
    return result;
}

// Writes into the slot at voetstap_index and then moves the index on, so once the ring is full the
// oldest footprint is overwritten. Arguments 0 and 1 are its x and y.
VLS_FUNCTION(vls_Script_add_voetstap)
{
    GameScript script("vls_Script_add_voetstap", result);
    const int32_t i = GameCode_Get(self, VAR_voetstap_index).Int32();
    GameCode_Set(self, VAR_voetstap_t, i, GValue(0));
    GameCode_Set(self, VAR_voetstap_x, i, GameCode_Arg(args, 0));
    GameCode_Set(self, VAR_voetstap_y, i, GameCode_Arg(args, 1));
    GameCode_Set(self, VAR_voetstap_r, i, GValue(3.3));
    // The remainder with the sign of the dividend; a ring without slots stays at 0.
    const double next = GameCode_Get(self, VAR_voetstap_index).Real() + 1;
    // With 5 slots, index 4 is followed by fmod(5, 5) = 0.
    const double count = GameCode_Get(self, VAR_voetstap_count).Real();
    GameCode_Set(self, VAR_voetstap_index, GValue(count > 0 ? std::fmod(next, count) : 0.0));
    return result;
}
