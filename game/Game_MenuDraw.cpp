// The camera's Draw End: the first entry's text, the letter overlay, and while
// a menu is open (and the intro is gone) the title, the start prompt with its
// press, and the entries of the list shown with the selected one's slide and
// bullet. The title clock runs here.
#include "game/Game_Camera.h"

using namespace game;

// Each draw advances title_t and then draws whatever that clock has unlocked: the title after 1,
// its second line after 2.5, the start prompt from 4 and the entries beyond 4. Until StartPrompt
// sets xz_pressed the clock halts at about 4, so the press is what lets the entries come in. The
// draw event works out the centre cx, the size unit s and the text scale a, and passes the running
// height ty by reference, so the order of the calls is also the layout from top to bottom.
VLS_FUNCTION(vls_Script_text_draw);
VLS_FUNCTION(vls_Script_circle_screen);
VLS_FUNCTION(vls_Script_sound);

namespace {
constexpr int kComma = 188, kFullStop = 190, kPadFace1 = 32769, kPadStart = 32778;

void Colour(CInstance* self, CInstance* other, int rgb)
{
    SetColour(self, other, rgb == 0 ? GValue(0) : Hex(self, other, rgb));
}
void Text(CInstance* self, CInstance* other, const GValue& x, const GValue& y, const GValue& text, const GValue& scale)
{
    GameCode_CallScript(vls_Script_text_draw, self, other, x, y, text, scale, scale, 0);
}
constexpr int kCream = 0xFFEECE, kOrange = 0xEA883C;

// The start prompt and its press (the title screen before a start key).
void StartPrompt(CInstance* self, CInstance* other, const GValue& cx, GValue& ty, const GValue& s, const GValue& a)
{
    bool press = false;
    // Once press is true the || skips the remaining queries, so several inputs in one frame still
    // set the flag and play the sound once.
    for (int key : {int('Z'), int('X'), kFullStop, kComma}) press = press || KeyPressed(self, other, key);
    for (int pad : {0, 1})
        for (int button : {kPadFace1, kPadStart}) press = press || ButtonPressed(self, other, pad, button);
    if (press) {
        // The prompt is still drawn on this frame; from the next draw on, the flag hides it and
        // restarts the clock.
        GameCode_Set(self, VAR_xz_pressed, GValue(1));
        GameCode_CallScript(vls_Script_sound, self, other, int(SND_snd_seedToFlower0), 1, 0.1);
    }
    const GValue prompt(GameCode_True(GameCode_Get(self, VAR_gamepad_controls, 0)) ? "press A" : "press x or z");
    // This replaces the running height instead of adding to it, which pins the prompt at 85% of
    // the view whatever the title above took up.
    ty = GameCode_GetBuiltin(self, BVAR_view_hview, 0) * GValue(0.85);
    Colour(self, other, 0);
    Text(self, other, cx, ty, prompt, a);
    Colour(self, other, kCream);
    // The cream copy goes up and to the left over the black one, which stays visible as a shadow;
    // drawn in the other order, black would cover it.
    Text(self, other, cx - GValue(3) * s, ty - GValue(2) * s, prompt, a);
}

// The title lines and, before the start press, the prompt.
void Title(CInstance* self, CInstance* other, const GValue& cx, GValue& ty, const GValue& s, const GValue& a)
{
    const GValue t = GameCode_Get(self, VAR_title_t);
    Colour(self, other, 0);
    Text(self, other, cx, ty, GValue("tarvo & mirlen"), GValue(0.45) * s);
    ty = ty + GValue(30) * s;
    if (GameCode_Greater(t, GValue(2.5))) {
        Colour(self, other, 0);
        Text(self, other, cx, ty, GValue("open field"), GValue(0.7) * s);
        Colour(self, other, kCream);
        Text(self, other, cx - GValue(4) * s, ty - GValue(2) * s, GValue("open field"), GValue(0.7) * s);
    }
    // The height moves on even while the second line is still hidden, so what follows does not
    // jump when that line appears.
    ty = ty + GValue(80) * s;
    if (!True(Get(self, VAR_xz_pressed)) && !GameCode_Less(t, GValue(4)) && True(Get(self, VAR_menu)))
        StartPrompt(self, other, cx, ty, s, a);
}

// The entries of the list shown, one more every tenth of a second of the clock.
void Entries(CInstance* self, CInstance* other, const GValue& cx, GValue& ty, const GValue& s, const GValue& a)
{
    const GValue t = GameCode_Get(self, VAR_title_t);
    if (!GameCode_Greater(t, GValue(4))) return;
    const int32_t list = GameCode_Get(self, VAR_opties).Int32();
    // At t = 4.35 the floor of 3.5 gives 3 rows; min stops the count at the length of the list, so
    // no row past its end is read.
    const GValue shown = GameCode_Call(self, other, BFN_min, GameCode_Get(self, VAR_menu_count, list),
                                       GameCode_Call(self, other, BFN_floor, (t - GValue(4)) * GValue(10)));
    for (int32_t i = 0; GameCode_Less(GValue(i), shown); ++i) {
        const GValue text = GameCode_Get(self, VAR_menu_main, GameIndex(i, list));
        // The slide is kept per row and not per list, so when another list is shown its rows carry
        // on from the slides already there.
        const GValue lerp = GameCode_Get(self, VAR_menu_main_lerp, i);
        const GValue w = cx + lerp * GValue(20) * s;
        Colour(self, other, 0);
        Text(self, other, w, ty, text, a);
        if (!GameCode_Equal(GValue(i), GameCode_Get(self, VAR_menu_sel))) {
            GameCode_Set(self, VAR_menu_main_lerp, i, lerp + (GValue(0) - lerp) * GValue(0.2));
        } else {
            // The selected row covers 30% of the remaining way each draw: from 0 it goes 0.3,
            // 0.51, 0.657. The other rows fall back by 20%. The row drawn now uses the value from
            // before this step.
            GameCode_Set(self, VAR_menu_main_lerp, i, lerp + (GValue(1) - lerp) * GValue(0.3));
            Colour(self, other, kCream);
            Text(self, other, w - GValue(3) * s, ty - GValue(2) * s, text, a);
            Colour(self, other, kOrange);
            const GValue width = GameCode_Call(self, other, BFN_string_width, text);
            // A fixed sample is measured instead of the entry's text, so the bullet sits at the
            // same height beside every row.
            const GValue height = GameCode_Call(self, other, BFN_string_height, "ppp");
            GameCode_CallScript(vls_Script_circle_screen, self, other, w - GValue(25) * s - a * width / GValue(4),
                                ty + a * height / GValue(4), GValue(10) * s);
        }
        ty = ty + GValue(50) * s;
    }
}
} // namespace

VLS_FUNCTION(vls_Object_o_camera_Draw_73)
{
    GameScript script("vls_Object_o_camera_Draw_73", result);
    // Rewritten on each draw before any return, so entry 0 of list 0 follows escape_menu at once.
    GameCode_Set(self, VAR_menu_main, GameIndex(0, 0), GValue(True(Get(self, VAR_escape_menu)) ? "continue" : "play"));
    GameCamera_LetterOverlay(self, other);
    if (!True(Get(self, VAR_menu)) && !True(Get(self, VAR_escape_menu))) return result;
    if (Exists(self, other, OBJ_intro)) return result;
    // One step is a sixtieth, so the clock counts seconds at 60 draws per second. Without a press
    // it stops at the first value that is not below 4.
    if (True(Get(self, VAR_xz_pressed)) || GameCode_Less(GameCode_Get(self, VAR_title_t), GValue(4)))
        GameCode_Set(self, VAR_title_t, GameCode_Get(self, VAR_title_t) + GValue(0.0166666666666667));
    // The font has to be set before Entries, since string_width and string_height measure in the
    // current font.
    GameCode_Call(self, other, BFN_draw_set_font, int(FNT_fnt_waku));
    GameCode_Call(self, other, BFN_draw_set_halign, 1);
    GameCode_Call(self, other, BFN_draw_set_valign, 0);
    const GValue cx = GameCode_GetBuiltin(self, BVAR_view_wview, 0) / GValue(2);
    GValue ty = GameCode_GetBuiltin(self, BVAR_view_hview, 0) * GValue(0.1);
    const GValue s = GameCode_Get(self, VAR_aspect_zoom) * GValue(1.2);
    const GValue a = GValue(0.45) * s;
    Colour(self, other, 0);
    // With only the escape menu open the title is skipped and ty stays at 10% of the view, so the
    // entries start there.
    if (GameCode_Greater(GameCode_Get(self, VAR_title_t), GValue(1)) && True(Get(self, VAR_menu)))
        Title(self, other, cx, ty, s, a);
    Entries(self, other, cx, ty, s, a);
    return result;
}
