// Whether each of the two players last used a gamepad or the keyboard, kept
// on the camera so that its prompts name the matching buttons.
#include "game/Game_Player.h"

using namespace game;

namespace {
// Player one's keys, then player two's (virtual-key codes).
constexpr int kPlayerOneKeys[] = {90, 88, 188, 190, 37, 39, 38, 40, 27};
constexpr int kPlayerTwoKeys[] = {78, 77, 65, 68, 87, 83};
// gp_face1..4, gp_start, gp_select, gp_shoulderrb, gp_shoulderlb.
constexpr int kButtons[] = {32769, 32770, 32771, 32772, 32778, 32777, 32776, 32775};
constexpr int kAxisH = 32785, kAxisV = 32786;

bool AnyKey(CInstance* self, CInstance* other, int slot)
{
    if (slot == 0) {
        for (const int key : kPlayerOneKeys)
            if (Key(self, other, key)) return true;
        return false;
    }
    for (const int key : kPlayerTwoKeys)
        if (Key(self, other, key)) return true;
    return false;
}

bool PadUsed(CInstance* self, CInstance* other, int slot)
{
    for (const int button : kButtons)
        if (Button(self, other, slot, button)) return true;
    for (const int axis : {kAxisH, kAxisV}) {
        const GValue value = GameCode_Call(self, other, BFN_gamepad_axis_value, slot, axis);
        if (GameCode_Greater(GameCode_Call(self, other, BFN_abs, value), GValue(0.5))) return true;
    }
    return false;
}
} // namespace

VLS_FUNCTION(vls_Script_set_gamepad_controls)
{
    GameScript script("vls_Script_set_gamepad_controls", result);
    for (int k = 0; k < 2; ++k) {
        if (AnyKey(self, other, k)) GameCode_Set(self, VAR_gamepad_controls, k, GValue(0));
        if (PadUsed(self, other, k)) GameCode_Set(self, VAR_gamepad_controls, k, GValue(1));
        const GValue connected = GameCode_Call(self, other, BFN_gamepad_is_connected, k);
        if (!True(connected)) GameCode_Set(self, VAR_gamepad_controls, k, GValue(0));
        if (True(connected) && !True(GameCode_Get(self, VAR_gamepad_connected_last, k)))
            GameCode_Set(self, VAR_gamepad_controls, k, GValue(1));
        GameCode_Set(self, VAR_gamepad_connected_last, k, connected);
    }
    return result;
}
