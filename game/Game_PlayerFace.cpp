// The face of a character: mouth, nose and eyes, each drawn in the layer
// (behind or in front of the head) that its depth puts it in.
#include "game/Game_Player.h"

using namespace game;

VLS_FUNCTION(vls_Script_sprite_normal);
VLS_FUNCTION(vls_Script_circle);

// Meant to be run once per layer. Argument 0 gives s = 1 and draws the parts whose depth is above
// the head's; argument 1 gives s = -1, which reverses the comparison and draws those below it. A
// part at exactly the head's depth is drawn in neither.
VLS_FUNCTION(vls_Script_draw_man_ledematen)
{
    GameScript script("vls_Script_draw_man_ledematen", result);
    auto get = [&](GameVariable variable) { return GameCode_Get(self, variable); };
    const GValue s = GValue(1) - GValue(2) * GameCode_ArgOr(argc, args, 0, GValue(0));
    const GValue head = get(VAR_hoofd_depth) * s;
    auto inLayer = [&](const GValue& depth) { return GameCode_Greater(depth * s, head); };

    SetColour(self, other, 0);
    if (inLayer(get(VAR_mond_depth))) {
        GValue frame(0);
        // The timer runs down only in the pass that draws the mouth, so two passes do not count
        // twice. The 1.5 set by man_pick_up lasts about 90 drawings.
        if (GameCode_Greater(get(VAR_ooo_timer), GValue(0))) {
            frame = GValue(1);
            GameCode_Set(self, VAR_ooo_timer, get(VAR_ooo_timer) - GValue(1.0 / 60.0));
        }
        GameCode_CallScript(vls_Script_sprite_normal, self, other, GValue(SPR_spr_mond), frame, get(VAR_mond_x),
                            get(VAR_mond_y), get(VAR_mond_z), get(VAR_for_x), get(VAR_for_y), get(VAR_for_z), 0.5, 0.5);
    }
    SetColour(self, other, get(VAR_neus_color));
    if (inLayer(get(VAR_neus_depth)))
        GameCode_CallScript(vls_Script_circle, self, other, get(VAR_neus_x), get(VAR_neus_y), get(VAR_neus_z), 4, 1, 1,
                            0, 0);
    SetColour(self, other, 0);
    // The eyes are tested separately, so on a turned head one can be in front and the other
    // behind.
    for (int32_t i = 0; i < 2; ++i)
        if (inLayer(GameCode_Get(self, VAR_oog_depth, i)))
            GameCode_CallScript(vls_Script_circle, self, other, GameCode_Get(self, VAR_oog_x, i),
                                GameCode_Get(self, VAR_oog_y, i), GameCode_Get(self, VAR_oog_z, i), 2);
    return result;
}
