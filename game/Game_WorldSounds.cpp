// The game's sound effects: a sound played at a pitch and volume, and a sound
// at a world point whose volume falls with its distance from the camera.
#include "game/Game_World.h"

VLS_FUNCTION(vls_Script_point_dist_3d);
VLS_FUNCTION(vls_Script_sqrt_);

// sound(sound [, pitch [, gain [, loop]]]): started, then its volume and pitch set.
VLS_FUNCTION(vls_Script_sound)
{
    GameScript script("vls_Script_sound", result);
    const GValue pitch = GameCode_ArgOr(argc, args, 1, GValue(1));
    const GValue gain = GameCode_ArgOr(argc, args, 2, GValue(1));
    const GValue loop = GameCode_ArgOr(argc, args, 3, GValue(0));
    const GValue instance = GameCode_Call(self, other, BFN_audio_play_sound, GameCode_Arg(args, 0), 1, loop);
    GameCode_Call(self, other, BFN_audio_sound_gain, instance, gain, 0);
    GameCode_Call(self, other, BFN_audio_sound_pitch, instance, pitch);
    script.Return(instance);
    return result;
}

// sound_world(x, y, z, sound, pitch, gain [, loop]): the gain times
// 1 - sqrt(distance / reach), reach 1000 / the camera's zoom; nothing (0) out of reach.
VLS_FUNCTION(vls_Script_sound_world)
{
    GameScript script("vls_Script_sound_world", result);
    const GValue loop = GameCode_ArgOr(argc, args, 6, GValue(0));
    const GValue cam = GameCode_Get(self, VAR_camera);
    const GValue reach = GValue(1000) / GameCode_GetOn(cam, VAR_zoom);
    const GValue ratio =
        GameCode_CallScript(vls_Script_point_dist_3d, self, other, GameCode_Arg(args, 0), GameCode_Arg(args, 1),
                            GameCode_Arg(args, 2), GameCode_GetBuiltinOn(cam, BVAR_x),
                            GameCode_GetBuiltinOn(cam, BVAR_y), 0) /
        reach;
    const GValue factor = GameCode_Call(self, other, BFN_clamp,
                                        GValue(1) - GameCode_CallScript(vls_Script_sqrt_, self, other, ratio), 0, 1);
    if (GameCode_Greater(factor, GValue(0)))
        script.Return(GameCode_CallScript(vls_Script_sound, self, other, GameCode_Arg(args, 3), GameCode_Arg(args, 4),
                                          GameCode_Arg(args, 5) * factor, loop));
    return result;
}
