#include "GameFixture.h"

#include <cmath>

#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/IO/Gamepad_Class.h"
#include "Files/Runner/CommandLine.h"
#include "Host/Graphics/Recording/RecordingGraphicsDevice.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Host/Window/HostWindow.h"
#include "game/Game_Character.h"


VLS_FUNCTION(vls_Script_find_camera);
VLS_FUNCTION(vls_Object_o_camera_Create_0);

namespace {
std::vector<std::string>* g_errors = nullptr;
void StopOnError(const char* message)
{
    g_errors->push_back(message);
    throw ScriptStopped();
}
} // namespace

void GameFixture::SetUp()
{
    // A headless window and device of the game's size, as a headless run makes
    // them, unless a test made its own: the camera sizes its view from the
    // window, and the game's textures are made on the device when it is read.
    // A window an earlier test left without its device goes first.
    if (!GR_D3D_Device()) {
        if (HostWindow_Exists()) HostWindow_Shutdown();
        m_wasHeadless = g_Options.headless;
        g_Options.headless = true;
        HostGraphics_SetRecordingKeepsCalls(false);
        m_ownWindow = true;
        ASSERT_TRUE(GR_Window_Create(800, 600));
        ASSERT_TRUE(GR_D3D_Init(800, 600, 0));
    }
    ASSERT_TRUE(harness.LoadCompiledGame(CompiledGame_FillLink)) << harness.Error();
    if (ownInstances) {
        camera = harness.CreateInstance(OBJ_o_camera, 400, 300);
        caller = harness.CreateInstance(OBJ_obj_moveable);
        // The camera as its Create event leaves it (the frames run its events).
        GameCode_CallScript(vls_Object_o_camera_Create_0, camera, camera);
    }
    g_errors = &errors;
    m_previousHandler = RuntimeError_SetHandler(StopOnError);
    g_RuntimeErrors = RuntimeErrorState();
}

void GameFixture::TearDown()
{
    // A fatal error the engine reported itself (as a bad texture in drawing)
    // ends the game without passing the script error handler.
    EXPECT_FALSE(g_RuntimeErrors.endingByError && errors.empty()) << "a fatal runtime error ended the game";
    RuntimeError_SetHandler(m_previousHandler);
    g_errors = nullptr;
    if (m_ownWindow) {
        GR_D3D_Shutdown();
        Gamepad_Shutdown(); // the window started the gamepads
        GR_Window_Destroy();
        HostWindow_Shutdown();
        HostGraphics_SetRecordingKeepsCalls(true);
        g_Options.headless = m_wasHeadless;
    }
    m_ownWindow = false;
}

void GameFixture::SetCamera(double rotation, double zoom, double yscale, double zscale, double z, double width,
                            double height)
{
    const double r = rotation * M_PI / 180;
    const std::pair<const char*, double> values[] = {
        {"m00", std::cos(r)}, {"m11", std::cos(r)}, {"m10", std::sin(r)}, {"m01", -std::sin(r)},
        {"zoom", zoom},       {"yscale", yscale},   {"zscale", zscale},   {"z", z},
        {"width", width},     {"height", height},
    };
    for (const auto& [name, value] : values) ASSERT_TRUE(harness.Set(camera, name, value)) << name;
}

void GameFixture::FindCamera() { Run(vls_Script_find_camera); }

VLS_FUNCTION(vls_Object_intro_Create_0);
VLS_FUNCTION(vls_Script_clear_objects);

void GameFixture::StartRoom()
{
    harness.Start();
    world = harness.FirstInstanceOf(OBJ_world);
    ASSERT_NE(world, nullptr);
    ClearWorldLists(world);
    SetCamera(0, 1, 0.5, 0.5);
    camera = harness.FirstInstanceOf(OBJ_o_camera);
    ASSERT_NE(camera, nullptr);
    SetCamera(0, 1, 0.5, 0.5);
    // The world's music step reads its camera and its tracks (none playing), the camera its
    // music flag; the room's intro as its Create leaves it (neither Create runs here).
    GameCode_Set(world, VAR_camera, GValue(double(camera->id)));
    GameCode_Set(world, VAR_music_on, GValue(1));
    for (GameVariable v : {VAR_normal_music, VAR_forest_music, VAR_orchard_music})
        GameCode_Set(world, v, GValue(GAME_NOONE));
    for (GameVariable v : {VAR_normal_music_vol, VAR_forest_music_vol, VAR_orchard_music_vol})
        GameCode_Set(world, v, GValue(0));
    if (CInstance* intro = harness.FirstInstanceOf(OBJ_intro))
        GameCode_CallScript(vls_Object_intro_Create_0, intro, intro);
}

void GameFixture::StartRunningRoom()
{
    CInstance* ownCamera = camera;
    ASSERT_NO_FATAL_FAILURE(StartRoom());
    // The sheep pen far away.
    for (const auto& [v, value] : {std::pair{VAR_sheep_check_x, 100000}, std::pair{VAR_sheep_check_y, 100000},
                                   std::pair{VAR_sheep_check_radius, 10}})
        GameCode_Set(world, v, GValue(value));
    // Both cameras with the neighbour computer-driven and no menu open, the room's last.
    CInstance* roomCamera = camera;
    camera = ownCamera;
    PrepareRunningCamera();
    camera = roomCamera;
    PrepareRunningCamera();
    if (harness.FirstInstanceOf(OBJ_editor) == nullptr)
        GameCode_Call(caller, caller, BFN_instance_create, 0, 0, int(OBJ_editor));
}

void GameFixture::EndRunningRoom()
{
    harness.End();
}

// The camera as its Create leaves it, with the neighbour computer-driven and no menu open.
void GameFixture::PrepareRunningCamera()
{
    SetCamera(0, 1, 0.5, 0.5);
    for (GameVariable v : {VAR_menu, VAR_escape_menu, VAR_schatkaart_complete})
        GameCode_Set(camera, v, GValue(0));
    for (GameVariable v : {VAR_mirlen_AI, VAR_aspect_zoom, VAR_text_scale})
        GameCode_Set(camera, v, GValue(1));
    GameCode_Set(camera, VAR_use_button, 0, GValue("z"));
    GameCode_Set(camera, VAR_use_button, 1, GValue("n"));
}

void GameFixture::ReadyRoomCamera(double rotation, bool neighbourComputerDriven)
{
    SetCamera(rotation, 1, 0.5, 0.5);
    // The camera's own step computes its axes from its rotation and its zoom from its game zoom.
    ASSERT_TRUE(harness.Set(camera, "rotation", rotation));
    ASSERT_TRUE(harness.Set(camera, "game_zoom", 1));
    for (const char* name : {"menu", "escape_menu"}) ASSERT_TRUE(harness.Set(camera, name, 0));
    ASSERT_TRUE(harness.Set(camera, "mirlen_AI", neighbourComputerDriven ? 1 : 0));
    ASSERT_TRUE(harness.Set(camera, "aspect_zoom", 1));
    ASSERT_TRUE(harness.Set(camera, "text_scale", 1));
    ASSERT_TRUE(harness.Set(camera, "current_arena", GAME_NOONE));
}

void GameFixture::ClearLayout()
{
    ASSERT_TRUE(harness.Set(camera, "dont_clear", 1));
    try {
        GameCode_CallScript(vls_Script_clear_objects, world, world);
    } catch (const ScriptStopped&) {
        FAIL() << errors.back();
    }
}

void GameFixture::TakeRoom(bool neighbourComputerDriven, bool clearLayout)
{
    camera = harness.FirstInstanceOf(OBJ_o_camera);
    ASSERT_NE(camera, nullptr);
    ASSERT_NO_FATAL_FAILURE(ReadyRoomCamera(0, neighbourComputerDriven));
    world = harness.FirstInstanceOf(OBJ_world);
    ASSERT_NE(world, nullptr);
    if (clearLayout) ClearLayout();
}

CInstance* GameFixture::Create(int object, double x, double y)
{
    CInstance* maker = Maker();
    try {
        return Instance_FindById(GameCode_Call(maker, maker, BFN_instance_create, x, y, object).Int32());
    } catch (const ScriptStopped&) {
        StoppedFailure();
    }
    return nullptr;
}

void GameFixture::Destroy(CInstance* i) { GameCode_Call(Maker(), Maker(), BFN_instance_destroy, Id(i)); }

void GameFixture::ReplaceCrown(CInstance* tree, CInstance* crown)
{
    if (CInstance* own = Of(tree, VAR_top); own != nullptr && own != crown) Destroy(own);
    GameCode_Set(tree, VAR_top, Id(crown));
}

std::string GameFixture::Text(CInstance* i, GameVariable v)
{
    const GValue t = GameCode_Get(i, v);
    return t.IsString() ? t.Text() : "(not a text)";
}

void GameFixture::Move(CInstance* i, double x, double y)
{
    GameCode_SetBuiltin(i, BVAR_x, GValue(x));
    GameCode_SetBuiltin(i, BVAR_y, GValue(y));
}

void GameFixture::Move(CInstance* i, double x, double y, double z)
{
    Move(i, x, y);
    Put(i, VAR_z, z);
}

void GameFixture::Event(CompiledFunction event, CInstance* self)
{
    RValue r;
    RValue_SetUndefined(&r);
    try {
        event(self, self, &r, 0, nullptr);
    } catch (const ScriptStopped&) {
        StoppedFailure();
    }
    RValue_Free(&r);
}

void GameFixture::Frames(int count)
{
    try {
        harness.RunFrames(count);
    } catch (const ScriptStopped&) {
        StoppedFailure();
    }
}

void GameFixture::StoppedFailure()
{
    ADD_FAILURE() << "the game stopped: " << (errors.empty() ? "" : errors.back());
}

// The lists as the world's Create leaves them: counts 0, element 0 noone.
void GameFixture::ClearWorldLists(CInstance* world)
{
    const GameVariable lists[][2] = {{VAR_ball_obj, VAR_ball_count},
                                     {VAR_static_ball_obj, VAR_static_ball_count},
                                     {VAR_capsule_obj, VAR_capsule_count},
                                     {VAR_static_capsule_obj, VAR_static_capsule_count},
                                     {VAR_misc_collider, VAR_misc_collider_count},
                                     {VAR_culled_obj, VAR_culled_obj_count}};
    for (const auto& list : lists) {
        GameCode_Set(world, list[0], 0, GValue(GAME_NOONE));
        GameCode_Set(world, list[1], GValue(0));
    }
    GameCode_Set(world, VAR_ball_collision_counter, GValue(0));
    GameCode_Set(world, VAR_capsule_collision_counter, GValue(0));
    // The drawing's shadow stores, empty.
    GameCode_Set(world, VAR_shadow_balls, GValue(0));
    GameCode_Set(world, VAR_shadow_lines, GValue(0));
    // What the world's own step and game end read (its Create event does not
    // run here: the fixture's instances take the room's ids); culling is off.
    GameCode_Set(world, VAR_wind_dir, GValue(0));
    GameCode_Set(world, VAR_wind_rot, GValue(0));
    GameCode_Set(world, VAR_cull_timer, GValue(0));
    GameCode_Set(world, VAR_culling_enabled, GValue(0));
    GameCode_Set(world, VAR_cur_mission_completed, GValue(0));
    // The tasks open, the apple supply waiting (no apples).
    for (GameVariable v : {VAR_skelter_completed, VAR_sheep_pen_completed, VAR_orchard_completed, VAR_house_completed,
                           VAR_appel_spawn_timer})
        GameCode_Set(world, v, GValue(0));
    // The counters the world's Create starts: no apples, map pieces, waypoints or planted trees yet.
    for (GameVariable v : {VAR_appels, VAR_treasure_maps_spawned, VAR_waypoint_count, VAR_player_trees_made})
        GameCode_SetGlobal(v, GValue(0));
    GameCode_Set(world, VAR_shadow_surface, GValue(GAME_NOONE));
    GameCode_Set(world, VAR_world_surface, GValue(GAME_NOONE));
    GameCode_Set(world, VAR_level_obj, GameCode_Call(world, world, BFN_ds_map_create));
    GameCode_Set(world, VAR_cull_dict, GameCode_Call(world, world, BFN_ds_map_create));
    // The apple count that every apple's Create and Destroy keep.
    GameCode_SetGlobal(VAR_appels, GValue(0));
}
