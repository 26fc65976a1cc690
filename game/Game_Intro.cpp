// The intro: a pink screen with the maker's logo that swings in and settles,
// the maker's name typed out in two halves with a horn and a spoken name, for
// 170 steps from the start; the title screen waits while it exists.
#include <cmath>
#include <utility>

#include "game/Game_Runtime.h"

using namespace game;

VLS_FUNCTION(vls_Script_find_camera);
VLS_FUNCTION(vls_Script_text_draw);
VLS_FUNCTION(vls_Script_sprite_screen);

namespace {
// The maker's name, drawn in two halves of three letters.
constexpr const char* kNameFirst = "nov";
constexpr const char* kNameSecond = "ika";
// Has to stay the two halves joined: Draw measures this string to work out how far apart to place
// them.
constexpr const char* kNameFull = "novika";
constexpr int kBackground = 0xFF2070;
// A little over a third, so that three steps add up to 1.000002 and the floor in Draw shows a
// whole letter. With 0.333333 the sum would be 0.999999 and the letter would come a step late.
constexpr double kLetterStep = 0.333334;

void PlayQuiet(CInstance* self, CInstance* other, const GValue& sound)
{
    // The gain is set on the voice that was just started, not on the sound itself, so other
    // playings of the same sound keep their loudness. The last 0 makes the change immediate.
    const GValue voice = GameCode_Call(self, other, BFN_audio_play_sound, sound, 1, 0);
    GameCode_Call(self, other, BFN_audio_sound_gain, voice, 0.1, 0);
}
} // namespace

VLS_FUNCTION(vls_Object_intro_Create_0)
{
    GameScript script("vls_Object_intro_Create_0", result);
    // Draw reads aspect_zoom through this instance's camera variable.
    GameCode_CallScript(vls_Script_find_camera, self, other);
    GameCode_Set(self, VAR_angleRot, GValue(0));
    GameCode_Set(self, VAR_anglePlus, GValue(5));
    GameCode_Set(self, VAR_scale, GValue(0));
    GameCode_SetBuiltin(self, BVAR_image_speed, GValue(0.1));
    GameCode_Set(self, VAR_done, GValue(0));
    GameCode_Set(self, VAR_draw, GValue(0));
    // The whole timeline hangs on this alarm: 20 steps of waiting, then Alarm_1 sets the two
    // alarms that finish the intro.
    GameCode_SetBuiltin(self, BVAR_alarm, 1, GValue(20));
    // t1 and t2 count the typed letters of each half, in fractions of a letter; the two flags let
    // them start growing.
    for (GameVariable v : {VAR_t1, VAR_t2, VAR_name_first_started, VAR_name_second_started})
        GameCode_Set(self, v, GValue(0));
    GameCode_Set(self, VAR_haar_xscale, GValue(1));
    GameCode_Set(self, VAR_haar_yscale, GValue(1));
    const int recordings[13] = {SND_sou_tovrek_japan,    SND_sou_tovrek_iceland, SND_sou_tovrek_german,
                                SND_sou_tovrek_france,   SND_sou_tovrek_dutch,   SND_sou_tovrek_italy,
                                SND_sou_tovrek_czech,    SND_sou_tovrek_spain,   SND_sou_tovrek_hungary,
                                SND_sou_tovrek_chinese,  SND_sou_tovrek_korea,   SND_sou_tovrek_finland,
                                SND_sou_tovrek_indonesia};
    // Step picks an index with random(13), so the length of this list and that number have to
    // change together.
    for (int k = 0; k < 13; ++k) GameCode_Set(self, VAR_tovreks, k, GValue(recordings[k]));
    GameCode_Set(self, VAR_name_first, GValue(kNameFirst));
    GameCode_Set(self, VAR_name_second, GValue(kNameSecond));
    GameCode_Set(self, VAR_name_full, GValue(kNameFull));
    return result;
}

// The logo shows, with the horn; the last frame and the end are set.
VLS_FUNCTION(vls_Object_intro_Alarm_1)
{
    GameScript script("vls_Object_intro_Alarm_1", result);
    GameCode_Set(self, VAR_draw, GValue(1));
    PlayQuiet(self, other, GValue(SND_sou_horn_1));
    // Counted from step 20, so the instance goes at step 170. Alarm 3 fires one step earlier, at
    // 169, which leaves a single step for the bare background.
    GameCode_SetBuiltin(self, BVAR_alarm, 2, GValue(150));
    GameCode_SetBuiltin(self, BVAR_alarm, 3, GValue(149));
    return result;
}

// The second half of the name starts.
VLS_FUNCTION(vls_Object_intro_Alarm_0)
{
    GameScript script("vls_Object_intro_Alarm_0", result);
    // Set off by Step, 32 steps after the first half began.
    GameCode_Set(self, VAR_name_second_started, GValue(1));
    return result;
}

// The last step shows the background alone.
VLS_FUNCTION(vls_Object_intro_Alarm_3)
{
    GameScript script("vls_Object_intro_Alarm_3", result);
    GameCode_Set(self, VAR_done, GValue(1));
    return result;
}

VLS_FUNCTION(vls_Object_intro_Alarm_2)
{
    GameScript script("vls_Object_intro_Alarm_2", result);
    GameCode_Call(self, other, BFN_instance_destroy);
    return result;
}

// The swing dies away while the logo grows to 0.4; once it is small enough the
// spoken name plays and the first half is typed, a letter every third step.
VLS_FUNCTION(vls_Object_intro_Step_0)
{
    GameScript script("vls_Object_intro_Step_0", result);
    GameCode_Set(self, VAR_scaleTarg, GValue(0.4));
    // Until Alarm_1 sets draw, the figure and its hair are held at scale 0 and the swing does not
    // advance, so the motion starts from its first values when the logo appears.
    if (!True(Get(self, VAR_draw))) {
        GameCode_SetBuiltin(self, BVAR_image_xscale, GValue(0));
        GameCode_SetBuiltin(self, BVAR_image_yscale, GValue(0));
        GameCode_Set(self, VAR_haar_xscale, GValue(0));
        GameCode_Set(self, VAR_haar_yscale, GValue(0));
        return result;
    }
    // angleRot is the phase of the swing. The first step gives 0 + 5 * 3 + 8 = 23, the next adds
    // 4.75 * 3 + 8 to reach 45.25. The fixed 8 keeps the phase turning after anglePlus has faded.
    GameCode_Set(self, VAR_angleRot,
                 GameCode_Get(self, VAR_angleRot) + GameCode_Get(self, VAR_anglePlus) * GValue(3) + GValue(8));
    // anglePlus is the strength of the swing and loses 5 % a step, so every wobble below shrinks
    // with it.
    GameCode_Set(self, VAR_anglePlus, GameCode_Get(self, VAR_anglePlus) * GValue(0.95));
    GameCode_Set(self, VAR_angleRot, GValue(std::fmod(GameCode_Get(self, VAR_angleRot).Real(), 360.0)));
    const GValue rot = GameCode_Get(self, VAR_angleRot), plus = GameCode_Get(self, VAR_anglePlus);
    // The tilt swings by up to ten times plus around -10 and comes to rest at -10. In the first
    // step plus is 4.75 and the phase 23, which gives about 43.7 - 10 = 33.7 degrees.
    GameCode_SetBuiltin(self, BVAR_image_angle, Ldx(plus * GValue(10), rot) - GValue(10));
    const GValue scale = GameCode_Get(self, VAR_scale);
    // Closes 15 % of the remaining gap each step: 0, 0.06, 0.111 and so on, nearing 0.4 without
    // overshooting.
    GameCode_Set(self, VAR_scale, scale + (GameCode_Get(self, VAR_scaleTarg) - scale) * GValue(0.15));
    const GValue s = GameCode_Get(self, VAR_scale), one(1);
    // Width and height wobble around s by up to a tenth of plus. The 30 degrees between them and
    // the use of sine for the height put them out of step, so the figure squashes and stretches
    // instead of just pulsing.
    GameCode_SetBuiltin(self, BVAR_image_xscale, (Ldx(plus * GValue(0.1), rot) + one) * s);
    GameCode_SetBuiltin(self, BVAR_image_yscale, (Ldy(plus * GValue(0.1), rot + GValue(30)) + one) * s);
    // Starting from 5 and losing 5 % a step, plus first drops below 0.4 in the 50th swinging step.
    // The flag makes this happen once, although the condition stays true afterwards.
    if (GameCode_Less(plus, GValue(0.4)) && !True(Get(self, VAR_name_first_started))) {
        // GameMaker starts each run with the same random seed; without this the same recording
        // would be picked every time.
        GameCode_Call(self, other, BFN_randomize);
        // random(13) stays below 13, so the floor gives 0 to 12, the valid indices of tovreks.
        const GValue pick = GameCode_Call(self, other, BFN_floor, GameCode_Call(self, other, BFN_random, 13));
        PlayQuiet(self, other, GameCode_Get(self, VAR_tovreks, pick.Int32()));
        GameCode_Set(self, VAR_name_first_started, GValue(1));
        // The first half's three letters need nine steps, so it is complete well before the second
        // half starts.
        GameCode_Call(self, other, BFN_alarm_set, 0, 32);
    }
    const std::pair<GameVariable, GameVariable> halves[2] = {{VAR_name_first_started, VAR_t1},
                                                             {VAR_name_second_started, VAR_t2}};
    const GameVariable texts[2] = {VAR_name_first, VAR_name_second};
    for (int k = 0; k < 2; ++k) {
        const GValue t = GameCode_Get(self, halves[k].second);
        const GValue length = GameCode_Call(self, other, BFN_string_length, GameCode_Get(self, texts[k]));
        // Growth stops once t reaches the length: after eight steps t is about 2.667, the ninth
        // takes it to 3.000006, and there it stays.
        if (True(Get(self, halves[k].first)) && GameCode_Less(t, length))
            GameCode_Set(self, halves[k].second, t + GValue(kLetterStep));
    }
    // The hair uses a slightly stronger wobble (0.11) and earlier phases than the body, so it
    // trails behind it, and it settles to the same scale s.
    GameCode_Set(self, VAR_haar_xscale, (Ldx(plus * GValue(0.11), rot - GValue(30)) + one) * s);
    GameCode_Set(self, VAR_haar_yscale, (Ldy(plus * GValue(0.11), rot - GValue(10)) + one) * s);
    return result;
}

// The pink screen, the name's typed halves over the figure, and the figure
// with its hair strokes, centred at half the view's width and 60 % of its height.
VLS_FUNCTION(vls_Object_intro_Draw_73)
{
    GameScript script("vls_Object_intro_Draw_73", result);
    // Comes before the done test, so the last step still gets its background.
    GameCode_Call(self, other, BFN_draw_clear, Hex(self, other, kBackground));
    if (True(Get(self, VAR_done))) return result;
    const GValue x = GameCode_GetBuiltin(self, BVAR_view_wview, 0) / GValue(2);
    const GValue y = GameCode_GetBuiltin(self, BVAR_view_hview, 0) * GValue(0.6);
    GameCode_Call(self, other, BFN_draw_set_font, int(FNT_fnt_waku));
    // Bottom and centre alignment: ty is the lower edge of the text, and x - w and x + w are the
    // middles of the halves.
    GameCode_Call(self, other, BFN_draw_set_valign, 2);
    GameCode_Call(self, other, BFN_draw_set_halign, 1);
    SetColour(self, other, 16777215);
    const GValue k(0.62), f(2.15);
    const GValue a = GameCode_GetOn(GameCode_Get(self, VAR_camera), VAR_aspect_zoom);
    // The distance of each half from the centre. A full name 200 wide with a = 1 gives 0.62 * 0.5
    // * 200 / 2 = 31, so the halves sit at x - 31 and x + 31.
    const GValue w = k * GValue(0.5) * GameCode_Call(self, other, BFN_string_width, GameCode_Get(self, VAR_name_full)) *
                     a / GValue(2);
    // Lifts the text above the figure in proportion to the sprite: a height of 100 with a = 1 puts
    // it 108.5 above y.
    const GValue ty = y - GValue(3.5) * k * GameCode_GetBuiltin(self, BVAR_sprite_height) * a / GValue(2);
    const GValue size = k * a * GValue(2);
    const std::pair<GameVariable, GameVariable> halves[2] = {{VAR_name_first, VAR_t1}, {VAR_name_second, VAR_t2}};
    for (int half = 0; half < 2; ++half) {
        // The whole letters typed so far. string_copy counts from 1, and a count of 0 gives an
        // empty text before a half has started.
        const GValue shown = GameCode_Call(self, other, BFN_floor, GameCode_Get(self, halves[half].second));
        const GValue text =
            GameCode_Call(self, other, BFN_string_copy, GameCode_Get(self, halves[half].first), 1, shown);
        GameCode_CallScript(vls_Script_text_draw, self, other, half == 0 ? x - w : x + w, ty, text, size, size, 0);
    }
    const GValue frame = GameCode_GetBuiltin(self, BVAR_image_index);
    const GValue angle = GameCode_GetBuiltin(self, BVAR_image_angle);
    GameCode_CallScript(vls_Script_sprite_screen, self, other, int(SPR_spr_tov), frame, x, y,
                        GameCode_GetBuiltin(self, BVAR_image_xscale) * a * f,
                        GameCode_GetBuiltin(self, BVAR_image_yscale) * a * f, angle, -1, 1);
    // The hair shares the body's frame, position and angle, so it stays attached; only its scales
    // differ.
    if (True(Get(self, VAR_draw)))
        GameCode_CallScript(vls_Script_sprite_screen, self, other, int(SPR_spr_tovhaartjes), frame, x, y,
                            GameCode_Get(self, VAR_haar_xscale) * a * f, GameCode_Get(self, VAR_haar_yscale) * a * f,
                            angle, -1, 1);
    GameCode_Call(self, other, BFN_draw_set_font, int(FNT_fnt_waku));
    // Alignment is global drawing state, so it goes back to left and top for whatever draws next.
    GameCode_Call(self, other, BFN_draw_set_valign, 0);
    GameCode_Call(self, other, BFN_draw_set_halign, 0);
    return result;
}
