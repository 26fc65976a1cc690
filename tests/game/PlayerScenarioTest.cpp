// The player character in the running game: the game's own room with the
// real man object and its events run by the engine's stages each frame,
// driven by keys: walking along the camera's axes, standing up, jumping,
// picking up, holding and letting go, and the held item destroyed meanwhile.
#include <algorithm>
#include <cmath>
#include <string>
#include <gtest/gtest.h>

#include <SDL.h>

#include "Files/IO/Gamepad_Class.h"
#include "Files/IO/IO_Main.h"
#include "Files/Runner/CommandLine.h"
#include "GameFixture.h"
#include "game/Game_World.h"


namespace {
constexpr int kLeft = 37, kUp = 38, kRight = 39, kGrab = 88, kJump = 90, kPlayerTwoGrab = 77;

class PlayerScenario : public GameFixture {
protected:
    void SetUp() override
    {
        ownInstances = false;
        GameFixture::SetUp();
        harness.Start();
        // The room starts with the placed layout; the scenarios run on open ground
        // with a character of their own, so everything but the world, the editor
        // and the camera goes.
        ASSERT_NO_FATAL_FAILURE(TakeRoom(false));
        man = Create(OBJ_man, 0, 0);
        ASSERT_NE(man, nullptr);
    }
    void TearDown() override
    {
        for (int key : {kLeft, kUp, kRight, kGrab, kJump, kPlayerTwoGrab}) IO_OnKeyUp(key);
        harness.End();
        GameFixture::TearDown();
    }
    void Key(int key, bool down)
    {
        if (down)
            IO_OnKeyDown(key, false);
        else
            IO_OnKeyUp(key);
    }
    double Of(CInstance* i, GameVariable v) { return GameCode_Get(i, v).Real(); }
    double X(CInstance* i) { return GameCode_GetBuiltin(i, BVAR_x).Real(); }
    double Y(CInstance* i) { return GameCode_GetBuiltin(i, BVAR_y).Real(); }
    CInstance* Head() { return Instance_FindById(GameCode_Get(man, VAR_hoofd).Int32()); }
    // Lets the new character stand up and come to rest.
    void Settle() { Frames(120); }
    CInstance* man = nullptr;
};

TEST_F(PlayerScenario, ACharacterOnOpenGroundStandsUpright)
{
    Settle();
    Settle();
    // At rest: the body point a little above its radius, the head straight above it.
    const double z = Of(man, VAR_z);
    Frames(10);
    EXPECT_NEAR(Of(man, VAR_z), z, 0.01);
    EXPECT_GT(z, Of(man, VAR_radius));
    EXPECT_LT(z, 45);
    EXPECT_EQ(Of(man, VAR_on_ground), 1);
    CInstance* head = Head();
    ASSERT_NE(head, nullptr);
    EXPECT_GT(Of(head, VAR_z), Of(man, VAR_z) + 20);
    EXPECT_NEAR(X(head), X(man), 3);
    EXPECT_NEAR(Y(head), Y(man), 3);
}

TEST_F(PlayerScenario, TheArrowKeysWalkAlongTheCameraTurnedAxes)
{
    struct Case {
        double rotation;
        int key;
        double dx, dy; // the expected unit direction
    };
    const Case cases[] = {{0, kRight, 1, 0}, {0, kUp, 0, -1}, {90, kRight, 0, 1}, {180, kLeft, 1, 0}};
    for (const Case& c : cases) {
        ReadyRoomCamera(c.rotation, false);
        Settle();
        const double x0 = X(man), y0 = Y(man);
        Key(c.key, true);
        Frames(60);
        Key(c.key, false);
        const double mx = X(man) - x0, my = Y(man) - y0;
        SCOPED_TRACE(c.rotation);
        EXPECT_GT(mx * c.dx + my * c.dy, 100) << mx << " " << my;
        EXPECT_LT(std::fabs(mx * c.dy - my * c.dx), 15) << mx << " " << my;
        // The footprints fill their ring while walking.
        Settle();
    }
    EXPECT_GT(Of(man, VAR_voetstap_index), 0);
}

TEST_F(PlayerScenario, TheJumpKeyJumpsOnceFromTheGround)
{
    Settle();
    const double z0 = Of(man, VAR_z);
    Key(kJump, true);
    Frames(1);
    EXPECT_EQ(Of(man, VAR_on_ground), 0);
    EXPECT_GT(Of(man, VAR_zspd), 7);
    double top = z0;
    for (int k = 0; k < 40; ++k) {
        Frames(1);
        top = std::max(top, Of(man, VAR_z));
    }
    EXPECT_GT(top, z0 + 40);
    // Held down, the key does not jump again: it jumps on being pressed.
    Frames(120);
    EXPECT_NEAR(Of(man, VAR_z), z0, 4);
    Key(kJump, false);
}

TEST_F(PlayerScenario, AGrabbedBallSettlesInTheHandsAndIsLetGoOnceTheGripHolds)
{
    Settle();
    CInstance* ball = Create(OBJ_obj_ball, X(man) + 30, Y(man));
    ASSERT_NE(ball, nullptr);
    Frames(30);
    Key(kGrab, true);
    int steps = 0;
    while (Of(man, VAR_item) != ball->id && steps < 30) {
        Frames(1);
        ++steps;
    }
    ASSERT_EQ(Of(man, VAR_item), ball->id);
    EXPECT_EQ(Of(man, VAR_hold_lerp), 0);
    Frames(1);
    EXPECT_NEAR(Of(man, VAR_hold_lerp), 0.1, 1e-12);
    Frames(1);
    EXPECT_NEAR(Of(man, VAR_hold_lerp), 0.19, 1e-12);
    // Released now, the ball stays until the grip is above half: 1 - 0.9^7.
    Key(kGrab, false);
    int held = 0;
    while (Of(man, VAR_item) == ball->id && held < 30) {
        Frames(1);
        ++held;
    }
    EXPECT_EQ(held, 5);
    EXPECT_EQ(Of(man, VAR_item), GAME_NOONE);
    EXPECT_EQ(Of(ball, VAR_pick_up_count), 0);
    // Taken again and held for a second: it rests at the hold distance from the navel.
    Key(kGrab, true);
    Frames(90);
    ASSERT_EQ(Of(man, VAR_item), ball->id);
    const double d =
        std::sqrt(std::pow(X(ball) - Of(man, VAR_navel_x), 2) + std::pow(Y(ball) - Of(man, VAR_navel_y), 2) +
                  std::pow(Of(ball, VAR_z) - Of(man, VAR_navel_z), 2));
    EXPECT_NEAR(d, Of(man, VAR_hold_dist), 8);
    // A ball thrown far away pulls a hand beyond 120: the character lets go.
    GameCode_SetBuiltin(ball, BVAR_x, GValue(X(man) + 400));
    Frames(5);
    EXPECT_EQ(Of(man, VAR_item), GAME_NOONE);
    Key(kGrab, false);
}

// Player two (M grabs) holding the shears sees their use text in his talk box
// while he holds them: his Step resets the box before the body's step, whose
// holding writes the prompt; let go, the prompt goes.
TEST_F(PlayerScenario, PlayerTwoSeesTheUseTextOfWhatHeHolds)
{
    CInstance* n = Create(OBJ_buurman, 200, 0);
    ASSERT_NE(n, nullptr);
    CInstance* cam = Instance_FindById(GameCode_Get(n, VAR_camera).Int32());
    ASSERT_NE(cam, nullptr);
    GameCode_Set(cam, VAR_mirlen_AI, GValue(0));
    GameCode_Set(n, VAR_controlled, GValue(1));
    Settle();
    CInstance* shears = Create(OBJ_obj_schaar, X(n) + 35, Y(n));
    ASSERT_NE(shears, nullptr);
    Frames(30);
    const std::string prompt = GameCode_Get(shears, VAR_use_text).Text();
    ASSERT_NE(prompt.find(" to cut"), std::string::npos);
    Key(kPlayerTwoGrab, true);
    int steps = 0;
    while (Of(n, VAR_item) != shears->id && steps < 30) {
        Frames(1);
        ++steps;
    }
    ASSERT_EQ(Of(n, VAR_item), shears->id);
    Frames(2);
    CInstance* box = Instance_FindById(GameCode_Get(n, VAR_my_talkie).Int32());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Of(box, VAR_talking), 1);
    EXPECT_EQ(std::string(GameCode_Get(box, VAR_text).Text()), prompt);
    EXPECT_EQ(Of(box, VAR_target), shears->id);
    Key(kPlayerTwoGrab, false);
    Frames(20);
    EXPECT_EQ(Of(n, VAR_item), GAME_NOONE);
    EXPECT_EQ(Of(box, VAR_talking), 0);
}

TEST_F(PlayerScenario, AHeldBallDestroyedDuringTheStepIsDroppedAndTheGameGoesOn)
{
    Settle();
    CInstance* ball = Create(OBJ_obj_ball, X(man) + 30, Y(man));
    ASSERT_NE(ball, nullptr);
    Key(kGrab, true);
    Frames(20);
    ASSERT_EQ(Of(man, VAR_item), ball->id);
    GameCode_Call(world, world, BFN_instance_destroy, GValue(double(ball->id)));
    Frames(2);
    EXPECT_EQ(Of(man, VAR_item), GAME_NOONE);
    Key(kGrab, false);
    Key(kRight, true);
    Frames(30);
    Key(kRight, false);
    EXPECT_TRUE(errors.empty()) << errors.back();
}
TEST_F(PlayerScenario, AVirtualPadsStickWalksAndItsFaceButtonJumps)
{
    // The neighbour computer-controlled: the player reads gamepad slot 0.
    ASSERT_TRUE(harness.Set(camera, "mirlen_AI", 1));
    // A hidden window of an earlier picture test has no focus: the pad is read all the same.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = 6;
    desc.nbuttons = 11;
    desc.nhats = 1;
    desc.vendor_id = 0x045E;
    desc.product_id = 0x028E;
    desc.name = "Virtual Xbox";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* pad = SDL_JoystickOpen(index);
    ASSERT_NE(pad, nullptr);
    g_Options.noDirectInput = false;
    Gamepad_Shutdown();
    Gamepad_LoadXInput();
    Gamepad_CreateDIPool();
    Gamepad_InitDirectInput(Host::GamepadBackend::SDL);
    ASSERT_TRUE(Gamepad_Get(0)->connected);

    Settle();
    // The stick pushed right (three quarters): the character walks along +x.
    const double x0 = X(man), y0 = Y(man);
    SDL_JoystickSetVirtualAxis(pad, 0, 24000);
    Frames(60);
    SDL_JoystickSetVirtualAxis(pad, 0, 0);
    EXPECT_GT(X(man) - x0, 100);
    EXPECT_NEAR(Y(man), y0, 15);
    // Within the dead zone of 0.2 the stick moves nothing.
    Settle();
    const double x1 = X(man);
    SDL_JoystickSetVirtualAxis(pad, 0, 6000);
    Frames(60);
    SDL_JoystickSetVirtualAxis(pad, 0, 0);
    EXPECT_NEAR(X(man), x1, 3);
    // Face button 1 (A) jumps as Z does.
    Settle();
    const double z0 = Of(man, VAR_z);
    SDL_JoystickSetVirtualButton(pad, 0, 1);
    Frames(1);
    EXPECT_EQ(Of(man, VAR_on_ground), 0);
    double top = z0;
    for (int k = 0; k < 40; ++k) {
        Frames(1);
        top = std::max(top, Of(man, VAR_z));
    }
    SDL_JoystickSetVirtualButton(pad, 0, 0);
    EXPECT_GT(top, z0 + 40);

    Gamepad_Shutdown();
    SDL_JoystickClose(pad);
    for (int i = SDL_NumJoysticks() - 1; i >= 0; --i)
        if (SDL_JoystickIsVirtual(i)) SDL_JoystickDetachVirtual(i);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// A stick held near another stick: the talk box offers "make ladder"; released,
// the held stick flies into the other and the two become a ladder with a puff of
// smoke. (The sticks and the ladder run their parents' events here.)
TEST_F(PlayerScenario, AStickHeldNearAnotherOffersALadderAndReleasedMakesOneWithSmoke)
{
    Settle();
    auto stick = [&](double dx, double dy) {
        CInstance* s = Create(OBJ_obj_stok, X(man) + dx, Y(man) + dy);
        GameCode_Set(s, VAR_craftable, GValue(1));
        GameCode_Set(s, VAR_name, GValue("stick"));
        return s;
    };
    CInstance* held = stick(30, 0);
    ASSERT_NE(held, nullptr);
    const double heldId = held->id;
    Frames(30);
    Key(kGrab, true);
    for (int k = 0; k < 60 && Of(man, VAR_item) != heldId; ++k) Frames(1);
    ASSERT_EQ(Of(man, VAR_item), heldId);
    Frames(30);
    // The other stick beside the held one.
    CInstance* other = stick(X(held) - X(man) + 40, Y(held) - Y(man));
    const double otherId = other->id;
    Frames(2);
    CInstance* talkie = Instance_FindById(GameCode_Get(man, VAR_my_talkie).Int32());
    ASSERT_NE(talkie, nullptr);
    EXPECT_STREQ(GameCode_Get(talkie, VAR_text).Text(), "make ladder");
    EXPECT_EQ(Of(talkie, VAR_target), otherId);
    EXPECT_STREQ(GameCode_Get(man, VAR_talk_type).Text(), "craft");
    const int smokes = int(GameCode_Call(world, world, BFN_instance_number, int(OBJ_obj_smoke)).Real());
    Key(kGrab, false);
    auto exists = [&](double id) { return GameCode_True(GameCode_Call(world, world, BFN_instance_exists, id)); };
    for (int k = 0; k < 60 && exists(heldId); ++k) Frames(1);
    EXPECT_FALSE(exists(heldId));
    EXPECT_FALSE(exists(otherId));
    EXPECT_EQ(GameCode_Call(world, world, BFN_instance_number, int(OBJ_obj_ladder)).Real(), 1);
    EXPECT_EQ(GameCode_Call(world, world, BFN_instance_number, int(OBJ_obj_smoke)).Real(), smokes + 1);
    EXPECT_EQ(Of(man, VAR_item), GAME_NOONE);
    EXPECT_TRUE(errors.empty()) << errors.front();
}
} // namespace
