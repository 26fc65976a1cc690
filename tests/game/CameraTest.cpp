// The camera, its menus and window sizing, the arenas, zones, world edges,
// button prompts and the intro through the game's own container: the room's
// camera, world and intro run their events in the harness's frames on a
// headless window; the player character is a stand-in `man` instance with the
// variables the camera reads (its own events are built elsewhere).
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/IO/IO_Main.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Runner/FrameLoop.h"
#include "GameFixture.h"
#include "Host/Window/HostWindow.h"
#include "game/Game_Camera.h"

VLS_FUNCTION(vls_Object_o_camera_Step_0);
VLS_FUNCTION(vls_Object_o_camera_Alarm_0);
VLS_FUNCTION(vls_Object_o_camera_Draw_73);
VLS_FUNCTION(vls_Object_o_camera_KeyPress_115);
VLS_FUNCTION(vls_Object_obj_einde_arena_Step_0);

namespace {
constexpr int kEscape = 27, kUp = 38, kDown = 40;
constexpr double kPi = 3.14159265358979323846;

class CameraRoom : public GameFixture {
protected:
    void SetUp() override
    {
        // Each test starts in an 800 x 600 window, as the game's options start it
        // (a picture test of this process may have made a real window of its own size).
        HostWindow_GetSize(&m_windowWidth, &m_windowHeight);
        HostWindow_SetSize(800, 600);
        g_D3D.fullScreen = false;
        g_MainWindow.displayChangeCountdown = 0;
        ownInstances = false;
        GameFixture::SetUp();
        harness.Start();
        IO_Init();
        cam = harness.FirstInstanceOf(OBJ_o_camera);
        ASSERT_NE(cam, nullptr);
        caller = cam;
        // The room's start places the world's layout; each test places what it
        // needs instead, so the layout is set aside (deactivated) but for the
        // camera, the world, the editor and the intro.
        GameCode_Call(cam, cam, BFN_instance_deactivate_all, 1);
        for (int object : {int(OBJ_world), int(OBJ_editor), int(OBJ_intro)})
            GameCode_Call(cam, cam, BFN_instance_activate_object, object);
        ASSERT_EQ(GameCode_Call(cam, cam, BFN_instance_number, int(OBJ_man)).Real(), 0);
        world = harness.FirstInstanceOf(OBJ_world);
        ASSERT_NE(world, nullptr);
    }
    void TearDown() override
    {
        harness.End();
        g_D3D.fullScreen = false;
        HostWindow_SetSize(m_windowWidth, m_windowHeight);
        IO_Shutdown();
        for (const std::string& e : errors) ADD_FAILURE() << e;
        GameFixture::TearDown();
    }
    CInstance* Create(int object, double x, double y)
    {
        return Instance_FindById(GameCode_Call(cam, cam, BFN_instance_create, x, y, object).Int32());
    }
    // The stand-in player at (x, y), free to act, holding nothing.
    CInstance* Player(double x, double y)
    {
        if (introArena == nullptr) Markers();
        man = Create(OBJ_man, x, y);
        GameCode_Set(man, VAR_controlled, GValue(1));
        for (GameVariable v : {VAR_forced_let_go, VAR_prevent_jump, VAR_jump_pressed}) GameCode_Set(man, v, GValue(0));
        GameCode_Set(man, VAR_staat_op, GValue(GAME_NOONE));
        GameCode_Set(man, VAR_item, GValue(GAME_NOONE));
        return man;
    }
    // The marker points and the intro arena at the layout's places.
    void Markers()
    {
        Create(OBJ_camera_angle_point, 310, 1126);
        Create(OBJ_camera_intro_point, 2146, -205);
        Create(OBJ_camera_einde_point, 1914, 808);
        introArena = Create(OBJ_obj_intro_arena, 358, -1064);
    }
    void Move(CInstance* i, double x, double y)
    {
        GameCode_SetBuiltin(i, BVAR_x, GValue(x));
        GameCode_SetBuiltin(i, BVAR_y, GValue(y));
    }
    double Of(CInstance* i, GameVariable v) { return GameCode_Get(i, v).Real(); }
    double Of(CInstance* i, GameVariable v, int k) { return GameCode_Get(i, v, k).Real(); }
    std::string Text(CInstance* i, GameVariable v, int k) { return GameCode_Get(i, v, k).Text(); }
    GValue Id(CInstance* i) { return GValue(double(i->id)); }
    bool Exists(const GValue& target) { return GameCode_True(GameCode_Call(cam, cam, BFN_instance_exists, target)); }
    void Step() { GameCode_CallScript(vls_Object_o_camera_Step_0, cam, cam); }
    void DrawEnd() { GameCode_CallScript(vls_Object_o_camera_Draw_73, cam, cam); }
    // One frame with the key pressed in it.
    void Press(int key)
    {
        IO_OnKeyDown(key, false);
        harness.RunFrames(1);
        IO_OnKeyUp(key);
    }
    // The camera's Step alone with the key pressed in it (the characters' own
    // steps, which take up the flags the camera sets, do not run).
    void StepPressing(int key)
    {
        IO_OnKeyDown(key, false);
        IO_Update();
        Step();
        IO_OnKeyUp(key);
        IO_Update();
    }
    // Frames until the intro has gone (170 steps from the start).
    void PastTheIntro() { harness.RunFrames(171); }

    CInstance* cam = nullptr;
    CInstance* world = nullptr;
    CInstance* man = nullptr;
    CInstance* introArena = nullptr;
    int m_windowWidth = 0, m_windowHeight = 0;
};

// --- The camera's values -------------------------------------------------------------------------

TEST_F(CameraRoom, CreateGivesTheStartValues)
{
    const std::pair<GameVariable, double> values[] = {
        {VAR_dont_clear, 1},     {VAR_z, 0},           {VAR_menu, 0},        {VAR_escape_menu, 0},
        {VAR_opties, 0},         {VAR_title_t, 0},     {VAR_rotation, -120}, {VAR_pitch, -45},
        {VAR_yscale, 0.5},       {VAR_zscale, 0.5},    {VAR_zoom, 1},        {VAR_game_zoom, 0.66},
        {VAR_aspect_zoom, 1},    {VAR_text_scale, 1},  {VAR_pixel_scale, 1}, {VAR_new_pixel_scale, 1},
        {VAR_width, 800},        {VAR_height, 600},    {VAR_old_w, 800},     {VAR_old_h, 600},
        {VAR_in_intro, 1},       {VAR_intro_lerp, 1},  {VAR_mirlen_AI, 1},   {VAR_should_cull, 0},
        {VAR_current_arena, -4}, {VAR_last_arena, -4}, {VAR_cam_lerp_t, 0},  {VAR_menu_sel, 0},
    };
    for (const auto& [v, expected] : values) EXPECT_EQ(Of(cam, v), expected) << "variable " << int(v);
    EXPECT_EQ(Of(cam, VAR_camera), cam->id);
    EXPECT_EQ(GameCode_GetBuiltin(cam, BVAR_alarm, 1).Real(), 1);
    EXPECT_EQ(Of(cam, VAR_menu_count, 0), 3);
    EXPECT_EQ(Of(cam, VAR_menu_count, 1), 5);
    const char* const main[3] = {"play", "options", "quit"};
    const char* const options[5] = {"fullscreen: on", "pixel scale: 2x", "music: on", "mirlen: AI", "back"};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Text(cam, VAR_menu_main, GameIndex(i, 0)), main[i]);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Text(cam, VAR_menu_main, GameIndex(i, 1)), options[i]);
    EXPECT_EQ(Text(cam, VAR_use_button, 0), "z");
    EXPECT_EQ(Text(cam, VAR_use_button, 1), "n");
    EXPECT_EQ(Of(cam, VAR_menu_main_lerp, 0), 1);
    EXPECT_EQ(Of(cam, VAR_menu_main_lerp, 4), 0);
}

// Before the first step m01 and m10 have the Create's signs; from the first
// step on m00 = m11 = cos, m10 = sin, m01 = -sin of the rotation (single
// precision), taken before the follow turns the camera.
TEST_F(CameraRoom, RotationValuesFromTheRotation)
{
    const double r0 = -120 * kPi / 180;
    EXPECT_NEAR(Of(cam, VAR_m00), std::cos(r0), 1e-6);
    EXPECT_NEAR(Of(cam, VAR_m11), std::cos(r0), 1e-6);
    EXPECT_NEAR(Of(cam, VAR_m01), std::sin(r0), 1e-6);
    EXPECT_NEAR(Of(cam, VAR_m10), -std::sin(r0), 1e-6);
    for (double rotation : {-120.0, 0.0, 30.0, 90.0, 200.0, -45.5}) {
        SCOPED_TRACE(rotation);
        GameCode_Set(cam, VAR_rotation, GValue(rotation));
        Step();
        const double r = rotation * kPi / 180;
        EXPECT_NEAR(Of(cam, VAR_m00), std::cos(r), 1e-6);
        EXPECT_NEAR(Of(cam, VAR_m11), std::cos(r), 1e-6);
        EXPECT_NEAR(Of(cam, VAR_m10), std::sin(r), 1e-6);
        EXPECT_NEAR(Of(cam, VAR_m01), -std::sin(r), 1e-6);
        EXPECT_NEAR(Of(cam, VAR_yscale), std::sqrt(0.5), 1e-6) << "pitch -45";
        EXPECT_NEAR(Of(cam, VAR_zscale), std::sqrt(0.5), 1e-6);
    }
}

// zoom = game_zoom x aspect_zoom in the same step; aspect_zoom follows the view's diagonal.
TEST_F(CameraRoom, ZoomIsTheGameZoomTimesTheAspectZoom)
{
    const struct {
        double gameZoom, oldW, oldH, aspect;
    } cases[] = {{0.66, 800, 600, 1}, {1.1, 400, 300, 2}, {0.8, 1600, 1200, 0.5}};
    for (const auto& c : cases) {
        GameCode_Set(cam, VAR_aspect_zoom, GValue(1));
        GameCode_Set(cam, VAR_game_zoom, GValue(c.gameZoom));
        GameCode_Set(cam, VAR_old_w, GValue(c.oldW));
        GameCode_Set(cam, VAR_old_h, GValue(c.oldH));
        Step();
        EXPECT_NEAR(Of(cam, VAR_aspect_zoom), c.aspect, 1e-12);
        EXPECT_NEAR(Of(cam, VAR_zoom), c.gameZoom * c.aspect, 1e-12);
    }
}

// --- Follow --------------------------------------------------------------------------------------

// At the start the player stands in the intro arena: the first step frames the
// focus (pulled toward the intro point) and faces the intro point; the title
// opens in the same step, and from the next step the camera swings toward the
// intro point and rises.
TEST_F(CameraRoom, FollowValuesAtTheStart)
{
    Player(328, -1113);
    Step();
    EXPECT_EQ(Of(cam, VAR_menu), 1);
    EXPECT_EQ(Of(man, VAR_controlled), 0);
    const double introX = 358 + 370, introY = -1064 + 250;
    const double k = std::min(std::fabs(-1113 - introY) / 800, 0.55);
    const double fx = 328 + (introX - 328) * k, fy = -1113 + (introY + 1113) * k;
    // Positions are kept in single precision.
    EXPECT_NEAR(GameCode_GetBuiltin(cam, BVAR_x).Real(), fx, 1e-3);
    EXPECT_NEAR(GameCode_GetBuiltin(cam, BVAR_y).Real(), fy, 1e-3);
    EXPECT_EQ(Of(cam, VAR_z), 40);
    EXPECT_NEAR(Of(cam, VAR_game_zoom), 1.1, 1e-12);
    EXPECT_EQ(Of(cam, VAR_cam_lerp_t), 0) << "the menu opens after the follow";
    // 90 minus the direction from the look point, the intro point (2146, -205), to the camera.
    const double heading = 90 - std::atan2(-(fy + 205), fx - 2146) * 180 / kPi;
    EXPECT_NEAR(std::remainder(Of(cam, VAR_rotation) - heading, 360.0), 0, 1e-3);
    EXPECT_NEAR(Of(cam, VAR_zoom), 1.1, 1e-12);
    Step();
    EXPECT_NEAR(Of(cam, VAR_cam_lerp_t), 0.007, 1e-12);
    // ease(a, b, 0.007) = a + (b - a) / 2 x 0.014^2
    const double e = 0.5 * 0.014 * 0.014;
    EXPECT_NEAR(GameCode_GetBuiltin(cam, BVAR_x).Real(), fx + ((fx + introX) / 2 - fx) * e, 1e-3);
    EXPECT_NEAR(Of(cam, VAR_z), 40 + (120 - 40) * e, 1e-9);
}

// A radius-400 arena is taken within 350 while no arena was chosen, and held
// until 450 while one was.
TEST_F(CameraRoom, ArenaHysteresis)
{
    Player(0, 0);
    CInstance* arena = Create(OBJ_camera_arena, 1000, 1000);
    GameCode_Set(arena, VAR_radius, GValue(400));
    const struct {
        bool chosenBefore;
        double distance;
        bool chosen;
    } cases[] = {{false, 349, true}, {false, 351, false}, {true, 449, true}, {true, 451, false}, {true, 351, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        Move(man, 1000 + c.distance, 1000);
        GameCode_Set(cam, VAR_current_arena, c.chosenBefore ? Id(arena) : GValue(GAME_NOONE));
        Step();
        EXPECT_EQ(Of(cam, VAR_current_arena), c.chosen ? arena->id : GAME_NOONE);
    }
    // Leaving keeps the last arena; the swing falls back.
    EXPECT_EQ(Of(cam, VAR_last_arena), arena->id);
    EXPECT_EQ(Of(cam, VAR_in_intro), 0);
    // A chosen arena that goes is forgotten (it is not kept as the last one):
    // the camera swings toward the intro point again.
    GameCode_Call(arena, arena, BFN_instance_destroy);
    harness.RunFrames(1);
    EXPECT_EQ(Of(cam, VAR_last_arena), GAME_NOONE);
    EXPECT_EQ(Of(cam, VAR_current_arena), GAME_NOONE);
}

// A chain is tested along its head's segment; with no arena and the player in
// a mailbox area, the second-kind line head is taken whatever its distance.
TEST_F(CameraRoom, ChainHeadsAndTheMailboxFallback)
{
    Player(800, 130);
    CInstance* older = Create(OBJ_camera_arena_line_2, 483, 223);
    CInstance* head = Create(OBJ_camera_arena_line_2, 1083, 49);
    ASSERT_EQ(Of(head, VAR_next), older->id);
    ASSERT_EQ(Of(older, VAR_prev), head->id);
    Step();
    EXPECT_EQ(Of(cam, VAR_current_arena), head->id) << "the player lies on the segment";
    Move(man, 477, -307);
    GameCode_Set(cam, VAR_current_arena, GValue(GAME_NOONE));
    Step();
    EXPECT_EQ(Of(cam, VAR_current_arena), GAME_NOONE) << "no mailbox area yet";
    Create(OBJ_obj_brievenbus_area, 477, -307);
    Step();
    EXPECT_EQ(Of(cam, VAR_current_arena), head->id);
    // The head's older point goes while the head is chosen: the head acts as a
    // point arena in the same step, before its link is dropped.
    GameCode_Call(older, older, BFN_instance_destroy);
    harness.RunFrames(1);
    EXPECT_EQ(Of(cam, VAR_last_arena), head->id);
    EXPECT_EQ(Of(head, VAR_next), GAME_NOONE);
}

// Standing on the go-kart swings faster; a second player pulls the focus halfway.
TEST_F(CameraRoom, GoKartSpeedAndTheSecondPlayer)
{
    Player(1000, 1000);
    CInstance* arena = Create(OBJ_camera_arena, 1000, 1000);
    CInstance* kart = Create(OBJ_obj_skelter, 1000, 1000);
    GameCode_Set(man, VAR_staat_op, Id(kart));
    Step();
    Step();
    EXPECT_NEAR(Of(cam, VAR_cam_lerp_t), 0.024, 1e-12) << "two steps of 0.012 in the arena";
    GameCode_Set(man, VAR_staat_op, GValue(999999)); // a go-kart that is gone
    Step();
    EXPECT_NEAR(Of(cam, VAR_cam_lerp_t), 0.024 + 0.007, 1e-12) << "the go-kart is gone";
    (void)arena;
    CInstance* buur = Create(OBJ_buurman, 1400, 1000);
    GameCode_Set(cam, VAR_mirlen_AI, GValue(0));
    for (int i = 0; i < 200; ++i) Step();
    EXPECT_NEAR(Of(cam, VAR_mirlen_lerp), 1, 1e-6);
    GameCode_Set(man, VAR_controlled, GValue(0));
    Step();
    EXPECT_NEAR(Of(cam, VAR_mirlen_lerp), 0.9, 1e-6);
    (void)buur;
}

// The ending framing holds from the radius to 50 beyond it once the map is complete.
TEST_F(CameraRoom, EndingFraming)
{
    Player(1691 + 299, 1691);
    CInstance* ending = Create(OBJ_obj_einde_arena, 1691, 1691);
    Step();
    EXPECT_EQ(Of(cam, VAR_in_einde), 0) << "the map is not complete";
    GameCode_Set(cam, VAR_schatkaart_complete, GValue(1));
    const struct {
        double distance;
        double inEinde;
    } cases[] = {{299, 1}, {349, 1}, {351, 0}, {301, 0}, {299, 1}};
    for (const auto& c : cases) {
        Move(man, 1691 + c.distance, 1691);
        Step();
        EXPECT_EQ(Of(cam, VAR_in_einde), c.inEinde) << c.distance;
    }
    (void)ending;
}

// --- Menus through frames -------------------------------------------------------------------------

// The title opens at the start; the intro holds its clock; the clock stops
// just below 4 until a start key; the start press does not accept; a later
// press chooses "play"; the player's own logic then gives control back, after
// which walking into the start area opens the title again.
TEST_F(CameraRoom, TheTitleFromTheStartToPlay)
{
    Player(328, -1113);
    harness.RunFrames(1);
    EXPECT_EQ(Of(cam, VAR_menu), 1);
    EXPECT_EQ(Of(man, VAR_controlled), 0);
    harness.RunFrames(167);
    EXPECT_EQ(Of(cam, VAR_title_t), 0) << "the intro holds the title";
    harness.RunFrames(200);
    Press('Z');
    EXPECT_EQ(Of(cam, VAR_xz_pressed), 0) << "a start key before the prompt does nothing";
    harness.RunFrames(99);
    EXPECT_NEAR(Of(cam, VAR_title_t), 4, 1e-10);
    EXPECT_LT(Of(cam, VAR_title_t), 4);
    Press(kEscape);
    EXPECT_EQ(Of(cam, VAR_escape_menu), 0) << "no pause in the title";
    Press('Z');
    EXPECT_EQ(Of(cam, VAR_xz_pressed), 1);
    EXPECT_EQ(Of(cam, VAR_menu), 1) << "the start press is no accept";
    harness.RunFrames(3);
    Press('Z');
    EXPECT_EQ(Of(cam, VAR_menu), 0);
    EXPECT_EQ(Of(cam, VAR_ga_uit_menu), 1);
    EXPECT_EQ(Of(man, VAR_controlled), 0);
    harness.RunFrames(5);
    EXPECT_EQ(Of(cam, VAR_menu), 0) << "the title does not reopen while leaving";
    // The character logic leads the player out and gives control back.
    Move(man, 328, -900);
    GameCode_Set(man, VAR_controlled, GValue(1));
    harness.RunFrames(1);
    EXPECT_EQ(Of(cam, VAR_ga_uit_menu), 0);
    Move(man, 358, -1064);
    harness.RunFrames(1);
    EXPECT_EQ(Of(cam, VAR_menu), 1);
    EXPECT_NEAR(Of(cam, VAR_title_t), 1.0 / 60, 1e-12) << "held at 0 by the step, one frame drawn";
    EXPECT_EQ(Of(cam, VAR_last_arena), GAME_NOONE);
    // Every step in which the player stands in the start area holds the clock
    // at 0: each frame shows only its own sixtieth.
    for (int k = 0; k < 59; ++k) {
        Move(man, 358, -1064);
        harness.RunFrames(1);
    }
    EXPECT_NEAR(Of(cam, VAR_title_t), 1.0 / 60, 1e-12) << "held while the player stands in the start area";
    // The title's walk leads him out of the start area (radius 100, towards 288
    // from its centre); from then on the clock runs.
    auto distance = [&] {
        return std::hypot(GameCode_GetBuiltin(man, BVAR_x).Real() - 358, GameCode_GetBuiltin(man, BVAR_y).Real() + 1064);
    };
    int frames = 0;
    for (; distance() < 100 && frames < 300; ++frames) harness.RunFrames(1);
    ASSERT_LT(frames, 300) << "the title's walk leaves the start area";
    harness.RunFrames(1);
    const double clock = Of(cam, VAR_title_t);
    harness.RunFrames(60);
    EXPECT_NEAR(Of(cam, VAR_title_t) - clock, 1, 1e-9) << "the clock runs once he is out of the start area";
    EXPECT_GT(distance(), 100);
}

// The pause menu: Escape opens it while the player is controlled; "continue"
// gives control back at once; down, down and X quits the game.
TEST_F(CameraRoom, ThePauseMenuContinuesAndQuits)
{
    Player(1000, 1000);
    GameCode_Set(cam, VAR_xz_pressed, GValue(1)); // the title's start press
    PastTheIntro();
    GameCode_Set(man, VAR_controlled, GValue(0));
    Press(kEscape);
    EXPECT_EQ(Of(cam, VAR_escape_menu), 0) << "no pause while the player is not controlled";
    GameCode_Set(man, VAR_controlled, GValue(1));
    Press(kEscape);
    EXPECT_EQ(Of(cam, VAR_escape_menu), 1);
    EXPECT_EQ(Of(man, VAR_controlled), 0);
    EXPECT_EQ(Text(cam, VAR_menu_main, GameIndex(0, 0)), "continue");
    harness.RunFrames(250);
    StepPressing('X');
    EXPECT_EQ(Of(cam, VAR_escape_menu), 0);
    for (GameVariable v : {VAR_controlled, VAR_forced_let_go, VAR_prevent_jump}) EXPECT_EQ(Of(man, v), 1);
    harness.RunFrames(1);
    EXPECT_EQ(Text(cam, VAR_menu_main, GameIndex(0, 0)), "play");
    // Escape closes it again, leaving the return of control to the character's logic; then quit.
    Press(kEscape);
    Press(kEscape);
    EXPECT_EQ(Of(cam, VAR_escape_menu), 0);
    EXPECT_EQ(Of(cam, VAR_menu_sel), 0);
    harness.RunFrames(2);
    ASSERT_EQ(Of(man, VAR_controlled), 1) << "the character logic gives control back";
    Press(kEscape);
    Press(kDown);
    Press(kDown);
    Press(kDown);
    EXPECT_EQ(Of(cam, VAR_menu_sel), 2) << "the selection stops at the last entry";
    ASSERT_EQ(g_RunState.running, 1);
    Press('X');
    EXPECT_EQ(g_RunState.running, 0) << "quit ends the game";
}

// With the computer steering the neighbour only the player is made to let go
// when the pause menu closes; with a second player both are.
TEST_F(CameraRoom, ThePauseKeyLetsGoOfTheSecondPlayerOnlyWhenAPersonPlaysIt)
{
    Player(1000, 1000);
    CInstance* buur = Create(OBJ_buurman, 1100, 1000);
    GameCode_Set(buur, VAR_item, GValue(GAME_NOONE));
    harness.RunFrames(1);
    for (const double ai : {1.0, 0.0}) {
        SCOPED_TRACE(ai);
        GameCode_Set(cam, VAR_mirlen_AI, GValue(ai));
        GameCode_Set(buur, VAR_forced_let_go, GValue(0));
        GameCode_Set(man, VAR_forced_let_go, GValue(0));
        GameCode_Set(man, VAR_controlled, GValue(1));
        Press(kEscape);
        ASSERT_EQ(Of(cam, VAR_escape_menu), 1);
        StepPressing(kEscape);
        ASSERT_EQ(Of(cam, VAR_escape_menu), 0);
        EXPECT_EQ(Of(man, VAR_forced_let_go), 1);
        EXPECT_EQ(Of(buur, VAR_forced_let_go), ai > 0.5 ? 0 : 1);
    }
}

// The button letters: the first follows the second player's pad, the second
// the first player's; with no pad connected they are the keys' letters.
TEST_F(CameraRoom, ButtonLettersWithoutPads)
{
    EXPECT_EQ(Text(cam, VAR_use_button, 1), "n") << "the Create's letter until the first step";
    Step();
    EXPECT_EQ(Of(cam, VAR_gamepad_controls, 0), 0);
    EXPECT_EQ(Of(cam, VAR_gamepad_controls, 1), 0);
    EXPECT_EQ(Text(cam, VAR_use_button, 0), "z");
    EXPECT_EQ(Text(cam, VAR_use_button, 1), "m");
}

// The options list: entered at 0 with a down press in the same step leaving
// entry 1 selected; pixel scale cycles 1..4 with its text a step later; music
// and the second character toggle; "back" returns to entry 1.
TEST_F(CameraRoom, TheOptionsList)
{
    Player(1000, 1000);
    GameCode_Set(cam, VAR_xz_pressed, GValue(1));
    PastTheIntro();
    Press(kEscape);
    harness.RunFrames(250);
    Press(kDown);
    IO_OnKeyDown('X', false);
    IO_OnKeyDown(kDown, false);
    harness.RunFrames(1);
    IO_OnKeyUp('X');
    IO_OnKeyUp(kDown);
    EXPECT_EQ(Of(cam, VAR_opties), 1);
    EXPECT_EQ(Of(cam, VAR_menu_sel), 1);
    const double scales[] = {2, 3, 4, 1, 2};
    for (double scale : scales) {
        Press('X');
        EXPECT_EQ(Of(cam, VAR_new_pixel_scale), scale);
        harness.RunFrames(1);
        EXPECT_EQ(Of(cam, VAR_pixel_scale), scale);
        EXPECT_EQ(Text(cam, VAR_menu_main, GameIndex(1, 1)), "pixel scale: " + std::to_string(int(scale)) + "x");
    }
    Press(kDown);
    Press('X');
    EXPECT_EQ(Of(world, VAR_music_on), 0);
    harness.RunFrames(1);
    EXPECT_EQ(Text(cam, VAR_menu_main, GameIndex(2, 1)), "music: off");
    Press(kDown);
    Press('X');
    EXPECT_EQ(Of(cam, VAR_mirlen_AI), 0);
    EXPECT_EQ(Text(cam, VAR_menu_main, GameIndex(3, 1)), "mirlen: p2");
    Press(kDown);
    Press(kDown);
    EXPECT_EQ(Of(cam, VAR_menu_sel), 4);
    Press('X');
    EXPECT_EQ(Of(cam, VAR_opties), 0);
    EXPECT_EQ(Of(cam, VAR_menu_sel), 1);
    Press(kUp);
    Press(kUp);
    EXPECT_EQ(Of(cam, VAR_menu_sel), 0) << "the selection stops at entry 0";
}

// --- Window and pixel scale -------------------------------------------------------------------------

// Step 1 switches to full screen; once the window system has given the window
// the screen's size, step 2 picks pixel scale 2 and a 960 x 540 view.
TEST_F(CameraRoom, FullScreenAfterStepOneAndPixelScaleTwoFromStepTwo)
{
    harness.RunFrames(1);
    EXPECT_EQ(GameCode_Call(cam, cam, BFN_window_get_fullscreen).Real(), 1);
    EXPECT_EQ(Of(cam, VAR_pixel_scale), 1) << "the window still has its old size";
    HostWindow_SetSize(1920, 1080);
    harness.RunFrames(1);
    EXPECT_EQ(Of(cam, VAR_pixel_scale), 2);
    EXPECT_EQ(GameCode_GetBuiltin(cam, BVAR_view_wview, 0).Real(), 960);
    EXPECT_EQ(GameCode_GetBuiltin(cam, BVAR_view_hview, 0).Real(), 540);
    EXPECT_EQ(Of(cam, VAR_width), 960);
    EXPECT_EQ(Of(cam, VAR_height), 540);
    harness.RunFrames(1);
    EXPECT_NEAR(Of(cam, VAR_aspect_zoom), std::hypot(960, 540) / std::hypot(800, 600), 1e-6);
    EXPECT_EQ(Text(cam, VAR_menu_main, GameIndex(0, 1)), "fullscreen: on");
}

// The pixel scale by the window's width, each bound strict.
TEST_F(CameraRoom, PixelScaleByWindowWidth)
{
    const struct {
        int width;
        double scale;
    } cases[] = {{1650, 1}, {1651, 2}, {1920, 2}, {2800, 2}, {2801, 3}, {4000, 3}, {4001, 4}};
    for (const auto& c : cases) {
        HostWindow_SetSize(c.width, 1000);
        GameCode_CallScript(vls_Object_o_camera_Alarm_0, cam, cam);
        EXPECT_EQ(Of(cam, VAR_pixel_scale), c.scale) << c.width;
        EXPECT_EQ(GameCode_GetBuiltin(cam, BVAR_view_wview, 0).Real(), std::floor(c.width / c.scale)) << c.width;
        EXPECT_EQ(Of(cam, VAR_new_pixel_scale), c.scale);
    }
}

// Pixel scale 4 chosen on a 1920-pixel window: a 480-pixel view from the next
// step, and aspect_zoom halves in that step, so the world keeps its size.
TEST_F(CameraRoom, ChosenPixelScaleHalvesTheZoom)
{
    harness.RunFrames(1);
    HostWindow_SetSize(1920, 1080);
    harness.RunFrames(2);
    const double zoom = Of(cam, VAR_zoom);
    GameCode_Set(cam, VAR_new_pixel_scale, GValue(4));
    harness.RunFrames(1);
    EXPECT_EQ(GameCode_GetBuiltin(cam, BVAR_view_wview, 0).Real(), 480);
    EXPECT_NEAR(Of(cam, VAR_zoom), zoom / 2, 1e-12);
    // A resize at the same scale follows in the next Begin Step; a zero size is ignored.
    HostWindow_SetSize(1600, 1000);
    harness.RunFrames(1);
    EXPECT_EQ(GameCode_GetBuiltin(cam, BVAR_view_wview, 0).Real(), 400);
    HostWindow_SetSize(0, 0);
    harness.RunFrames(1);
    EXPECT_EQ(GameCode_GetBuiltin(cam, BVAR_view_wview, 0).Real(), 400);
}

// F4 is the editor's full-screen key: nothing in play; with the editor on it
// toggles full screen and picks the pixel scale a step later.
TEST_F(CameraRoom, FFourTogglesOnlyWithTheEditorOn)
{
    harness.RunFrames(2);
    ASSERT_EQ(GameCode_Call(cam, cam, BFN_window_get_fullscreen).Real(), 1);
    Press(115);
    EXPECT_EQ(GameCode_Call(cam, cam, BFN_window_get_fullscreen).Real(), 1);
    GameCode_SetOn(GValue(OBJ_editor), VAR_is_active, GValue(1));
    GameCode_CallScript(vls_Object_o_camera_KeyPress_115, cam, cam);
    EXPECT_EQ(GameCode_Call(cam, cam, BFN_window_get_fullscreen).Real(), 0);
    EXPECT_EQ(GameCode_GetBuiltin(cam, BVAR_alarm, 0).Real(), 1);
}

// --- Arenas, zones and edges ----------------------------------------------------------------------

// The orchard arena's zoom target becomes 0.92 at the first drawn frame; the
// playground arena and an arena exactly 300 away keep 0.8; line arenas link
// into one-segment chains with the smaller radius and drop links to points
// that are gone.
TEST_F(CameraRoom, ArenasAndChains)
{
    CInstance* orchard = Create(OBJ_obj_orchard_arena, -855, 543);
    CInstance* playground = Create(OBJ_camera_arena_playground, -241, 2139);
    CInstance* edge = Create(OBJ_camera_arena, -643 + 300, 543);
    EXPECT_EQ(Of(orchard, VAR_orchard), 1);
    EXPECT_EQ(Of(playground, VAR_orchard), 0);
    GameCode_Set(world, VAR_orchard_check_x, GValue(-643));
    GameCode_Set(world, VAR_orchard_check_y, GValue(543));
    EXPECT_EQ(Of(orchard, VAR_zoom_targ), 0.8);
    harness.RunFrames(1);
    EXPECT_EQ(Of(orchard, VAR_zoom_targ), 0.92);
    EXPECT_EQ(Of(playground, VAR_zoom_targ), 0.8);
    EXPECT_EQ(Of(edge, VAR_zoom_targ), 0.8);
    for (CInstance* a : {orchard, playground, edge}) {
        const double r = Of(a, VAR_radius);
        EXPECT_TRUE(r == 400 || r == 500 || r == 600) << r;
    }
    CInstance* first = Create(OBJ_camera_arena_line, 1123, 1590);
    CInstance* head = Create(OBJ_camera_arena_line, 1521, 1671);
    CInstance* alone = Create(OBJ_camera_arena_line, 1521 + 1200, 1671);
    EXPECT_EQ(Of(head, VAR_next), first->id);
    EXPECT_EQ(Of(first, VAR_prev), head->id);
    EXPECT_EQ(Of(head, VAR_prev), GAME_NOONE);
    EXPECT_EQ(Of(head, VAR_radius), Of(first, VAR_radius));
    EXPECT_EQ(Of(head, VAR_zoom_targ), 0.85);
    EXPECT_EQ(Of(alone, VAR_next), GAME_NOONE) << "exactly 1200 away";
    EXPECT_FALSE(GameCode_True(GameCode_Call(cam, cam, BFN_variable_instance_exists, Id(head), "orchard")));
    harness.RunFrames(1);
    EXPECT_EQ(Of(head, VAR_zoom_targ), 0.85) << "no orchard zoom for line arenas";
    GameCode_Call(first, first, BFN_instance_destroy);
    harness.RunFrames(1);
    EXPECT_EQ(Of(head, VAR_next), GAME_NOONE);
}

// The layout's 76 outer and 18 middle edge pieces link into chains: every
// link within its reach, no two-piece loop, middle pieces to middle pieces.
// Destroying a piece clears every link and the world relinks them in the next step.
TEST_F(CameraRoom, WorldEdgesLinked)
{
    struct Row {
        double x, y;
        int object;
    };
    const Row layout[] = {
#define VLS_PLACEMENT(x, y, object, tag, area) {x, y, object},
#include "game/Game_WorldLayout.inc"
#undef VLS_PLACEMENT
    };
    std::vector<CInstance*> outer, middle;
    for (const Row& r : layout) {
        if (r.object == OBJ_obj_wereld_rand) outer.push_back(Create(r.object, r.x, r.y));
        if (r.object == OBJ_obj_midden_rand) middle.push_back(Create(r.object, r.x, r.y));
    }
    ASSERT_EQ(outer.size(), 76u);
    ASSERT_EQ(middle.size(), 18u);
    auto check = [&](const std::vector<CInstance*>& pieces, double reach, bool middleOnly) -> int {
        int linked = 0;
        for (CInstance* p : pieces) {
            EXPECT_EQ(Of(p, VAR_should_cull), 1);
            const GValue next = GameCode_Get(p, VAR_next);
            if (GameCode_Equal(next, GValue(GAME_NOONE))) continue;
            ++linked;
            CInstance* n = Instance_FindById(next.Int32());
            if (n == nullptr) {
                ADD_FAILURE() << "a link to no instance";
                continue;
            }
            EXPECT_NE(Of(n, VAR_next), p->id) << "a two-piece loop";
            const double d = std::hypot(n->x - p->x, n->y - p->y);
            EXPECT_LT(d, reach);
            EXPECT_NEAR(Of(p, VAR_length), d, 1e-3);
            if (middleOnly) EXPECT_EQ(n->objectIndex, OBJ_obj_midden_rand);
        }
        return linked;
    };
    const int outerLinked = check(outer, 300, false);
    const int middleLinked = check(middle, 250, true);
    EXPECT_GE(outerLinked, 75) << "the outer edge is one chain";
    EXPECT_GE(middleLinked, 17) << "the middle edge is one chain";
    GameCode_Call(outer[10], outer[10], BFN_instance_destroy);
    for (CInstance* p : middle) EXPECT_EQ(Of(p, VAR_next), GAME_NOONE) << "cleared with the outer pieces";
    EXPECT_EQ(GameCode_GetBuiltin(world, BVAR_alarm, 1).Real(), 1);
    harness.RunFrames(1);
    int relinked = 0;
    for (CInstance* p : outer)
        if (p != outer[10] && !GameCode_Equal(GameCode_Get(p, VAR_next), GValue(GAME_NOONE))) ++relinked;
    EXPECT_GE(relinked, 73);
}

// The ending arena digs the treasure out for a hole within 90 of its centre,
// once. (Its Step runs alone: the cart's own events are built elsewhere.)
TEST_F(CameraRoom, TheTreasureIsDugOutOnce)
{
    CInstance* ending = Create(OBJ_obj_einde_arena, 1691, 1691);
    auto step = [&] { GameCode_CallScript(vls_Object_obj_einde_arena_Step_0, ending, ending); };
    EXPECT_EQ(Of(ending, VAR_radius), 300);
    step();
    EXPECT_EQ(Of(ending, VAR_dug_out), 0) << "no hole";
    Create(OBJ_obj_gat, 1691 + 90, 1691);
    step();
    EXPECT_EQ(Of(ending, VAR_dug_out), 0) << "exactly 90 away";
    CInstance* hole = Create(OBJ_obj_gat, 1691, 1691 + 89);
    step();
    EXPECT_EQ(Of(ending, VAR_dug_out), 1);
    CInstance* letter = harness.FirstInstanceOf(OBJ_obj_end_letter);
    ASSERT_NE(letter, nullptr);
    EXPECT_EQ(Of(letter, VAR_in_brievenbus), 0);
    EXPECT_EQ(Of(letter, VAR_letter_sprite), SPR_spr_letter_end);
    EXPECT_EQ(Of(letter, VAR_zspd), 4);
    const double speed = std::hypot(Of(letter, VAR_hspd), Of(letter, VAR_vspd));
    EXPECT_GE(speed, 1 - 1e-6);
    EXPECT_LE(speed, 3 + 1e-6);
    EXPECT_EQ(letter->x, hole->x);
    EXPECT_EQ(letter->y, hole->y);
    CInstance* cart = harness.FirstInstanceOf(OBJ_obj_karretje);
    ASSERT_NE(cart, nullptr);
    EXPECT_EQ(Of(cart, VAR_ground_z), -50);
    EXPECT_EQ(Of(cart, VAR_z), -50);
    Create(OBJ_obj_gat, 1691, 1691);
    step();
    EXPECT_EQ(GameCode_Call(cam, cam, BFN_instance_number, int(OBJ_obj_end_letter)).Real(), 1);
    EXPECT_EQ(GameCode_Call(cam, cam, BFN_instance_number, int(OBJ_obj_karretje)).Real(), 1);
}

// The press-z area arms once, puts up the prompt 60 steps later, and starts
// the soundtracks and goes once the player is outside and 100 past it.
TEST_F(CameraRoom, ThePressZArea)
{
    Player(650, -336 - 180);
    CInstance* area = Create(OBJ_obj_press_z_area, 650, -336);
    const GValue areaId = Id(area);
    harness.RunFrames(1);
    EXPECT_EQ(Of(area, VAR_active), 0) << "exactly at the radius";
    Move(man, 650, -336 - 100);
    harness.RunFrames(30);
    EXPECT_EQ(Of(area, VAR_active), 1);
    Move(man, 650, -336 - 300);
    harness.RunFrames(1);
    Move(man, 650, -336 - 100);
    harness.RunFrames(29); // 60 steps from the arming step
    EXPECT_EQ(GameCode_Call(cam, cam, BFN_instance_number, int(OBJ_obj_ztje)).Real(), 0);
    harness.RunFrames(1);
    EXPECT_EQ(GameCode_Call(cam, cam, BFN_instance_number, int(OBJ_obj_ztje)).Real(), 1) << "60 steps after arming";
    Move(man, 650 + 200, -336 + 100);
    harness.RunFrames(1);
    EXPECT_TRUE(Exists(areaId)) << "y exactly 100 past";
    Move(man, 650 + 200, -336 + 101);
    harness.RunFrames(1);
    EXPECT_FALSE(Exists(areaId));
    for (GameVariable v : {VAR_orchard_music, VAR_normal_music, VAR_forest_music}) EXPECT_NE(Of(world, v), GAME_NOONE);
}

// --- Button prompts -------------------------------------------------------------------------------

// The pick-up prompt rises and drifts, shrinks away after 180 steps and goes
// when small; the jump prompt goes at the player's jump.
TEST_F(CameraRoom, ButtonPrompts)
{
    Player(0, 0);
    CInstance* x = Create(OBJ_obj_xje, 100, 100);
    const GValue xId = Id(x);
    EXPECT_EQ(Of(x, VAR_scale_targ), 0.2);
    EXPECT_NEAR(std::hypot(Of(x, VAR_hspd), Of(x, VAR_vspd)), 0.2, 1e-6);
    harness.RunFrames(170);
    EXPECT_NEAR(Of(x, VAR_scale), 0.2, 1e-6);
    EXPECT_NEAR(Of(x, VAR_z), 99 * (1 - std::pow(0.99, 170)), 1e-6);
    EXPECT_EQ(GameCode_GetBuiltin(x, BVAR_depth).Real(), double(float(-99999999))) << "depth is single precision";
    harness.RunFrames(10);
    EXPECT_EQ(Of(x, VAR_scale_targ), 0);
    int frames = 0;
    while (Exists(xId) && frames < 100) {
        harness.RunFrames(1);
        ++frames;
    }
    EXPECT_GE(frames, 12);
    EXPECT_LE(frames, 16);
    CInstance* z = Create(OBJ_obj_ztje, 100, 100);
    const GValue zId = Id(z);
    EXPECT_EQ(Of(z, VAR_z), 35);
    harness.RunFrames(5);
    EXPECT_TRUE(Exists(zId));
    GameCode_Set(man, VAR_jump_pressed, GValue(1));
    harness.RunFrames(1);
    EXPECT_FALSE(Exists(zId));
}

// --- Intro ----------------------------------------------------------------------------------------

// The intro's steps: logo at 20, first half from 69 (a letter every third
// step), second half from 101. Alarms 2 and 3, set by alarm 1, count down in
// the same alarm stage (the stage goes through the alarms by number), so the
// background shows alone at step 168 and the intro is gone at 169.
TEST_F(CameraRoom, TheIntroTimeline)
{
    CInstance* intro = harness.FirstInstanceOf(OBJ_intro);
    ASSERT_NE(intro, nullptr);
    const GValue id = Id(intro);
    const struct {
        int step;
        double draw, first, t1, second, done;
    } table[] = {
        {19, 0, 0, 0, 0, 0},         {20, 1, 0, 0, 0, 0},         {68, 1, 0, 0, 0, 0},
        {69, 1, 1, 0.333334, 0, 0},  {71, 1, 1, 1.000002, 0, 0},  {100, 1, 1, 3.000006, 0, 0},
        {101, 1, 1, 3.000006, 1, 0}, {167, 1, 1, 3.000006, 1, 0}, {168, 1, 1, 3.000006, 1, 1},
    };
    int step = 0;
    for (const auto& row : table) {
        harness.RunFrames(row.step - step);
        step = row.step;
        SCOPED_TRACE("step " + std::to_string(step));
        ASSERT_TRUE(Exists(id));
        EXPECT_EQ(Of(intro, VAR_draw), row.draw);
        EXPECT_EQ(Of(intro, VAR_name_first_started), row.first);
        EXPECT_NEAR(Of(intro, VAR_t1), row.t1, 1e-9);
        EXPECT_EQ(Of(intro, VAR_name_second_started), row.second);
        EXPECT_EQ(Of(intro, VAR_done), row.done);
    }
    EXPECT_NEAR(Of(intro, VAR_t2), 3.000006, 1e-9);
    EXPECT_NEAR(Of(intro, VAR_scale), 0.4, 1e-3);
    harness.RunFrames(1);
    EXPECT_FALSE(Exists(id));
}

// --- Letter overlay ---------------------------------------------------------------------------------

// A held letter sets the timer and rises to show its top 80 above the bottom
// edge; a letter in the mailbox is never drawn; 99 frames after the last held
// one the overlay parks every letter 600 below the edge.
TEST_F(CameraRoom, LetterOverlay)
{
    Player(0, 0);
    CInstance* letter = Create(OBJ_obj_letter, 0, 0);
    CInstance* boxed = Create(OBJ_obj_letter, 0, 0);
    for (CInstance* l : {letter, boxed}) {
        GameCode_Set(l, VAR_letter_sprite, GValue(SPR_spr_letter_intro));
        GameCode_Set(l, VAR_do_animation, GValue(0));
        GameCode_Set(l, VAR_in_brievenbus, GValue(0));
    }
    GameCode_Set(boxed, VAR_in_brievenbus, GValue(1));
    DrawEnd();
    EXPECT_EQ(Of(letter, VAR_draw_y), 600 + 600) << "parked while nobody holds a letter";
    GameCode_Set(boxed, VAR_draw_y, GValue(12345));
    GameCode_Set(man, VAR_item, Id(letter));
    for (int i = 0; i < 200; ++i) DrawEnd();
    EXPECT_EQ(Of(cam, VAR_brief_teken_timer), 99);
    const double wobble = Of(cam, VAR_brieven_wobble);
    EXPECT_NEAR(Of(letter, VAR_letter_target), 600 + 165 - (4 * std::cos(wobble * kPi / 180) + 80), 1e-4);
    EXPECT_NEAR(Of(letter, VAR_draw_y), Of(letter, VAR_letter_target), 1);
    EXPECT_EQ(Of(letter, VAR_draw_x), 400);
    EXPECT_EQ(Of(boxed, VAR_draw_y), 12345) << "a letter in the mailbox is not drawn";
    GameCode_Set(letter, VAR_do_animation, GValue(1));
    DrawEnd();
    EXPECT_EQ(Of(letter, VAR_letter_target), 300);
    GameCode_Set(man, VAR_item, GValue(GAME_NOONE));
    for (int i = 0; i < 99; ++i) DrawEnd();
    EXPECT_EQ(Of(cam, VAR_brief_teken_timer), 0);
    EXPECT_NE(Of(letter, VAR_draw_y), 1200);
    DrawEnd();
    EXPECT_EQ(Of(letter, VAR_draw_y), 1200);
    // The held item is gone (its id names no instance): no letter is held.
    GameCode_Set(man, VAR_item, GValue(999999));
    DrawEnd();
    EXPECT_EQ(Of(cam, VAR_brief_teken_timer), 0);
}

// A held treasure map's found pieces peek up in a row; read, they join in the middle.
TEST_F(CameraRoom, TreasureMapPieces)
{
    Player(0, 0);
    CInstance* map = Create(OBJ_obj_treasure_map, 0, 0);
    GameCode_Set(map, VAR_in_brievenbus, GValue(0));
    GameCode_Set(map, VAR_do_animation, GValue(1));
    for (int i = 0; i < 4; ++i) {
        GameCode_Set(map, VAR_pieces, i, GValue(i != 3 ? 1 : 0));
        GameCode_Set(map, VAR_piece_x, i, GValue(400));
        GameCode_Set(map, VAR_piece_y, i, GValue(900));
        GameCode_Set(map, VAR_piece_t, i, GValue(0));
    }
    GameCode_Set(man, VAR_item, Id(map));
    for (int i = 0; i < 200; ++i) DrawEnd();
    const double xoff = 217 * 0.5 * 1.1, yoff = 211 * 0.5 * 1.1;
    EXPECT_NEAR(Of(map, VAR_piece_x, 0), 400 - xoff, 1e-6);
    EXPECT_NEAR(Of(map, VAR_piece_x, 1), 400 + xoff, 1e-6);
    EXPECT_NEAR(Of(map, VAR_piece_y, 2), 300 + yoff, 4 + 1e-6);
    EXPECT_EQ(Of(map, VAR_piece_x, 3), 400) << "a piece not found keeps its place";
    EXPECT_EQ(Of(map, VAR_piece_t, 0), 0) << "the sway runs only while held and not read";
    GameCode_Set(map, VAR_do_animation, GValue(0));
    DrawEnd();
    EXPECT_EQ(Of(map, VAR_piece_t, 0), 1);
}

} // namespace
