// The camera's menus: the pads' controls and button letters, the pause key,
// the title menu at the start area, the keys of the main and options lists
// and what each entry does, and the options texts.
#include "game/Game_Camera.h"

using namespace game;

VLS_FUNCTION(vls_Script_set_gamepad_controls);
VLS_FUNCTION(vls_Script_sound);
VLS_FUNCTION(vls_Script_man_let_go);
VLS_FUNCTION(vls_Script_toggle_fullscreen);

namespace {
// Keys (virtual-key codes) and pad buttons and axes (the engine's constants).
constexpr int kEscape = 27, kUp = 38, kDown = 40, kComma = 188, kFullStop = 190;
constexpr int kPadFace1 = 32769, kPadStart = 32778, kPadLeftVertical = 32786;
const GValue kMan(OBJ_man);
const GValue kBuurman(OBJ_buurman);
const GValue kWorld(OBJ_world);

void Sound(CInstance* self, CInstance* other, int sound, const GValue& pitch, double gain)
{
    GameCode_CallScript(vls_Script_sound, self, other, sound, pitch, gain);
}
// Gives exactly 0 or 1, so callers can store it as a flag and also multiply it into a pitch.
GValue Not(const GValue& v) { return GValue(GameCode_True(v) ? 0 : 1); }
void LetGo(CInstance* self, CInstance* other, int object)
{
    // The loop moves these copies to each instance in turn, so the script runs as that instance
    // while the caller's self and other stay unchanged.
    CInstance* s = self;
    CInstance* o = other;
    for (GameWith with(s, o, object); with.Next();) GameCode_CallScript(vls_Script_man_let_go, s, o);
}

// Entry `sel` of the main list accepted.
void AcceptMain(CInstance* self, CInstance* other)
{
    if (GameCode_Equal(GameCode_Get(self, VAR_menu_sel), GValue(0))) {
        Sound(self, other, SND_snd_seedPlant0, GValue(1), 0.07);
        if (True(Get(self, VAR_menu))) {
            GameCode_Set(self, VAR_menu, GValue(0));
            // Keeps MenuStage from opening the title again while the player is still within the
            // start radius. TextStage clears it once he has control.
            GameCode_Set(self, VAR_ga_uit_menu, GValue(1));
        } else {
            GameCode_Set(self, VAR_escape_menu, GValue(0));
            // MenuStage took control away while the pause menu was open, so resuming has to give
            // it back here.
            for (GameVariable v : {VAR_controlled, VAR_forced_let_go, VAR_prevent_jump})
                GameCode_SetOn(kMan, v, GValue(1));
        }
    }
    if (GameCode_Equal(GameCode_Get(self, VAR_menu_sel), GValue(1))) {
        GameCode_Set(self, VAR_opties, GValue(1));
        // The test for entry 0 is already past, so setting the selection to 0 does not also
        // trigger that entry on the same press.
        GameCode_Set(self, VAR_menu_sel, GValue(0));
        Sound(self, other, SND_sou_select, GValue(1.1), 0.05);
    }
    if (GameCode_Equal(GameCode_Get(self, VAR_menu_sel), GValue(2))) GameCode_Call(self, other, BFN_game_end);
}

// Entry `sel` of the options list accepted.
void AcceptOption(CInstance* self, CInstance* other)
{
    const GValue sel = GameCode_Get(self, VAR_menu_sel);
    if (GameCode_Equal(sel, GValue(0))) {
        GameCode_CallScript(vls_Script_toggle_fullscreen, self, other);
        // Asked after the toggle, so the higher pitch goes with fullscreen having been switched
        // on.
        const bool full = GameCode_True(GameCode_Call(self, other, BFN_window_get_fullscreen));
        Sound(self, other, SND_sou_select, GValue(full ? 1.2 : 1), 0.1);
    } else if (GameCode_Equal(sel, GValue(1))) {
        GValue scale = GameCode_Get(self, VAR_new_pixel_scale) + GValue(1);
        // Cycles through 1 to 4: after 4 comes 5, which turns back to 1. The pitch falls from
        // 1.225 at scale 1 to 1.0 at scale 4.
        if (GameCode_Greater(scale, GValue(4))) scale = GValue(1);
        // Only the requested scale is written; the label in TextStage shows pixel_scale, a
        // separate variable.
        GameCode_Set(self, VAR_new_pixel_scale, scale);
        Sound(self, other, SND_sou_select, GValue(1.3) - scale * GValue(0.075), 0.05);
    } else if (GameCode_Equal(sel, GValue(2))) {
        const GValue music = Not(GameCode_GetOn(kWorld, VAR_music_on));
        GameCode_SetOn(kWorld, VAR_music_on, music);
        Sound(self, other, SND_sou_select, GValue(1) + music * GValue(0.2), 0.05);
    } else if (GameCode_Equal(sel, GValue(3))) {
        const GValue ai = Not(GameCode_Get(self, VAR_mirlen_AI));
        // PauseStage reads this flag to decide whether opening or closing the pause menu also
        // makes OBJ_buurman let go.
        GameCode_Set(self, VAR_mirlen_AI, ai);
        Sound(self, other, SND_sou_select, GValue(1) + ai * GValue(0.2), 0.05);
    } else if (GameCode_Equal(sel, GValue(4))) {
        GameCode_Set(self, VAR_opties, GValue(0));
        // Returns to the entry that opened the options, the second of the main list.
        GameCode_Set(self, VAR_menu_sel, GValue(1));
        Sound(self, other, SND_sou_select, GValue(0.9), 0.05);
    }
}

// Does no range check: the caller must make sure the new selection is inside the list. The pitch
// drops with the position, from 1.2 at entry 0 to 1.0 at entry 2.
void Move(CInstance* self, CInstance* other, int by)
{
    const GValue sel = GameCode_Get(self, VAR_menu_sel) + GValue(by);
    GameCode_Set(self, VAR_menu_sel, sel);
    Sound(self, other, SND_sou_menu_move, GValue(1.2) - sel * GValue(0.1), 0.03);
}
} // namespace

GameCameraPad GameCamera_InputStage(CInstance* self, CInstance* other)
{
    GameCode_CallScript(vls_Script_set_gamepad_controls, self, other);
    // The indices cross: text 0 depends on pad flag 1, and text 1 on flag 0. The ladder's prompt
    // shows text 0. The script above must run first, as the flags are read here.
    GameCode_Set(self, VAR_use_button, 0,
                 GValue(GameCode_True(GameCode_Get(self, VAR_gamepad_controls, 1)) ? "A" : "z"));
    GameCode_Set(self, VAR_use_button, 1,
                 GValue(GameCode_True(GameCode_Get(self, VAR_gamepad_controls, 0)) ? "A" : "m"));
    // The two sticks are added, so either pad can steer the menu. Opposite pushes cancel out,
    // while 0.2 on both makes 0.4 and passes the 0.3 threshold.
    const GValue s = GameCode_Call(self, other, BFN_gamepad_axis_value, 1, kPadLeftVertical) +
                     GameCode_Call(self, other, BFN_gamepad_axis_value, 0, kPadLeftVertical);
    // The old state must be saved before the new one is written, or the press test below would
    // never see a change.
    GameCode_Set(self, VAR_gamepad_down_last, GameCode_Get(self, VAR_gamepad_down));
    GameCode_Set(self, VAR_gamepad_down, GValue(GameCode_Greater(s, GValue(0.3)) ? 1 : 0));
    GameCode_Set(self, VAR_gamepad_up_last, GameCode_Get(self, VAR_gamepad_up));
    GameCode_Set(self, VAR_gamepad_up, GValue(GameCode_Less(s, GValue(-0.3)) ? 1 : 0));
    GameCameraPad pad;
    // True only in the frame in which the stick passes the threshold, so holding it down moves the
    // selection one entry, not one per frame.
    pad.downPress = True(Get(self, VAR_gamepad_down)) && !True(Get(self, VAR_gamepad_down_last));
    pad.upPress = True(Get(self, VAR_gamepad_up)) && !True(Get(self, VAR_gamepad_up_last));
    return pad;
}

void GameCamera_PauseStage(CInstance* self, CInstance* other)
{
    const bool pressed = KeyPressed(self, other, kEscape) || ButtonPressed(self, other, 0, kPadStart) ||
                         ButtonPressed(self, other, 1, kPadStart);
    if (!pressed || True(Get(self, VAR_menu))) return;
    const bool playerExists = GameCamera_PlayerExists(self, other);
    // Opening needs a player under control, but closing does not: MenuStage holds controlled at 0
    // during the pause, so the same demand would make the menu impossible to close with this key.
    if (!True(Get(self, VAR_escape_menu)) && !(playerExists && GameCode_True(GameCode_GetOn(kMan, VAR_controlled))))
        return;
    GameCode_Set(self, VAR_escape_menu, Not(GameCode_Get(self, VAR_escape_menu)));
    const bool ai = True(Get(self, VAR_mirlen_AI));
    // The flag has just been flipped, so this branch is the closing one.
    if (!True(Get(self, VAR_escape_menu))) {
        Sound(self, other, SND_snd_seedPlant0, GValue(1.1), 0.07);
        GameCode_SetOn(kMan, VAR_forced_let_go, GValue(1));
        if (!ai) GameCode_SetOn(kBuurman, VAR_forced_let_go, GValue(1));
        // The next pause then starts at the top of the main list, even if this one was closed from
        // within the options.
        GameCode_Set(self, VAR_opties, GValue(0));
        GameCode_Set(self, VAR_menu_sel, GValue(0));
    } else {
        Sound(self, other, SND_snd_seedToFlower0, GValue(1.1), 0.07);
        LetGo(self, other, OBJ_man);
        // While the AI runs OBJ_buurman, he keeps what he holds through the pause.
        if (!ai) LetGo(self, other, OBJ_buurman);
    }
}

void GameCamera_MenuStage(CInstance* self, CInstance* other, const GameCameraPad& pad)
{
    const bool playerExists = GameCamera_PlayerExists(self, other);
    const GValue start(OBJ_obj_intro_arena);
    // With ga_uit_menu set, the title stays closed although the player may still stand in the
    // start area.
    if (playerExists && ExistsReal(self, other, start) && !True(Get(self, VAR_ga_uit_menu))) {
        const GValue d = Dist(self, other, GameCode_GetBuiltinOn(kMan, BVAR_x), GameCode_GetBuiltinOn(kMan, BVAR_y),
                              GameCode_GetBuiltinOn(start, BVAR_x), GameCode_GetBuiltinOn(start, BVAR_y));
        if (GameCode_Less(d, GameCode_GetOn(start, VAR_radius))) {
            // The title clock is held at 0 while the player stands in the start
            // area; it runs once the title's walk has led him out of it.
            GameCode_Set(self, VAR_menu, GValue(1));
            GameCode_Set(self, VAR_title_t, GValue(0));
            GameCode_Set(self, VAR_last_arena, GValue(GAME_NOONE));
            GameCode_SetOn(kMan, VAR_controlled, GValue(0));
        }
    }
    if (True(Get(self, VAR_escape_menu))) GameCode_SetOn(kMan, VAR_controlled, GValue(0));
    if (!True(Get(self, VAR_menu)) && !True(Get(self, VAR_escape_menu))) return;
    // The title menu wins when both flags are set, so AcceptMain and PauseStage see only one menu
    // open.
    if (True(Get(self, VAR_menu))) GameCode_Set(self, VAR_escape_menu, GValue(0));
    // Keys for the lists are ignored until the title clock reaches 4.05. This holds for the pause
    // menu too, though PauseStage can still open and close it.
    if (GameCode_Less(GameCode_Get(self, VAR_title_t), GValue(4.05))) return;
    const bool accept = KeyPressed(self, other, 'X') || KeyPressed(self, other, 'Z') ||
                        KeyPressed(self, other, kFullStop) || KeyPressed(self, other, kComma) ||
                        ButtonPressed(self, other, 0, kPadFace1) || ButtonPressed(self, other, 1, kPadFace1);
    if (accept) {
        // The list is chosen once per press, so accepting "options" cannot also accept the first
        // option in the same frame.
        if (GameCode_Equal(GameCode_Get(self, VAR_opties), GValue(0)))
            AcceptMain(self, other);
        else if (GameCode_Equal(GameCode_Get(self, VAR_opties), GValue(1)))
            AcceptOption(self, other);
    }
    // Read after the accept, because that may have switched lists; the limit below must belong to
    // the list now shown.
    const GValue count = GameCode_Get(self, VAR_menu_count, GameCode_Get(self, VAR_opties).Int32());
    if ((KeyPressed(self, other, kDown) || pad.downPress) &&
        GameCode_Less(GameCode_Get(self, VAR_menu_sel), count - GValue(1)))
        Move(self, other, 1);
    if ((KeyPressed(self, other, kUp) || pad.upPress) && GameCode_Greater(GameCode_Get(self, VAR_menu_sel), GValue(0)))
        Move(self, other, -1);
}

void GameCamera_TextStage(CInstance* self, CInstance* other)
{
    const bool full = GameCode_True(GameCode_Call(self, other, BFN_window_get_fullscreen));
    // The first index is the row and the second the list, 1 being the options. The rows are
    // rewritten on each call, so they also follow changes made outside the menu.
    GameCode_Set(self, VAR_menu_main, GameIndex(0, 1), GValue(full ? "fullscreen: on" : "fullscreen: off"));
    // The number is turned into text first, since it is joined to strings below.
    const GValue scale = GameCode_Call(self, other, BFN_string, GameCode_Get(self, VAR_pixel_scale));
    GameCode_Set(self, VAR_menu_main, GameIndex(1, 1), GValue("pixel scale: ") + scale + GValue("x"));
    const bool music = GameCode_True(GameCode_GetOn(kWorld, VAR_music_on));
    GameCode_Set(self, VAR_menu_main, GameIndex(2, 1), GValue(music ? "music: on" : "music: off"));
    GameCode_Set(self, VAR_menu_main, GameIndex(3, 1),
                 GValue(True(Get(self, VAR_mirlen_AI)) ? "mirlen: AI" : "mirlen: p2"));
    // Control has to come back outside the start radius; otherwise clearing the flag lets
    // MenuStage open the title again at once.
    if (GameCamera_PlayerExists(self, other) && GameCode_True(GameCode_GetOn(kMan, VAR_controlled)))
        GameCode_Set(self, VAR_ga_uit_menu, GValue(0));
}
