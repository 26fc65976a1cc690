#pragma once
// The game's drawing scripts in process: the game's container read with the
// shared game fixture, a current room whose view 0 has the given size, and a
// world instance holding empty shadow stores as its Create event leaves them
// (GameRoom); and the same on the recording device (DrawScriptsTest), where
// expected draws are made by calling the engine's drawing entries with the
// values the game's rules give and compared with a script's draws vertex for
// vertex.
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_FunctionsM.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Room/Room_Class.h"
#include "Platform/MemoryManager.h"
#include "GameFixture.h"
#include "graphics_draw/DrawFixture.h"
#include "support/PictureTest.h"

// The engine's sprite draw as the game's typed draw makes it, through the
// outline the game gives the frame at those scales.
void GameSprite(CInstance* self, int sprite, int frame, double x, double y, double xs, double ys, double angle,
                int colour, float alpha);

class GameRoom {
public:
    // Reads the game (after the device is made, so that its textures are) and enters the room.
    void Enter(int viewWidth, int viewHeight);
    void Leave();

    // Runs a script with the caller as self and other.
    template <class... A>
    GValue Run(CompiledFunction script, A&&... arguments)
    {
        return GameCode_CallScript(script, m_game.caller, m_game.caller, std::forward<A>(arguments)...);
    }
    // Camera at (400, 300): rotation, zoom, foreshortening, height; its view the room's.
    void SetCamera(double rotation, double zoom, double yscale, double zscale, double z = 0)
    {
        m_game.SetCamera(rotation, zoom, yscale, zscale, z, m_viewWidth, m_viewHeight);
    }
    // Makes an instance with instance_create as the game makes it, by the caller.
    CInstance* Create(int object, double x, double y) { return m_game.Create(object, x, y); }
    // Runs a compiled event with the instance as self and other; a runtime error fails the test.
    void Event(CompiledFunction event, CInstance* self) { m_game.Event(event, self); }
    // Places the instance at (x, y) and its height z.
    static void Move(CInstance* i, double x, double y, double z) { Game::Move(i, x, y, z); }
    static void Move(const GValue& i, double x, double y, double z);
    // A sheep from a fixed seed standing at (x, y), its head ahead along +x and
    // its feet under its hips, with its wool or shorn.
    CInstance* Sheep(double seed, double x, double y, bool wool);
    // The world's body lists given as (list, count) empty, as its Create leaves them: element 0 noone, count 0.
    void EmptyLists(std::initializer_list<std::pair<GameVariable, GameVariable>> lists);
    // The world's shadow-ball and shadow-line stores.
    double Count(GameVariable count) const { return GameCode_GetOn(GValue(world->id), count).Real(); }
    double Element(GameVariable array, int index) const
    {
        return GameCode_GetOn(GValue(world->id), array, index).Real();
    }

    GameHarness& harness() { return m_game.harness; }
    CInstance* caller() { return m_game.caller; }
    CInstance* camera() { return m_game.camera; }
    std::vector<std::string>& errors() { return m_game.errors; }
    CInstance* world = nullptr;

private:
    // The shared game fixture, set up inside this one.
    struct Game : GameFixture {
        void TestBody() override {}
        using GameFixture::camera;
        using GameFixture::caller;
        using GameFixture::Create;
        using GameFixture::errors;
        using GameFixture::Event;
        using GameFixture::FindCamera;
        using GameFixture::harness;
        using GameFixture::Move;
        using GameFixture::SetCamera;
        using GameFixture::SetUp;
        using GameFixture::TearDown;
    };
    Game m_game;
    CRoom m_room;
    int m_viewWidth = 0, m_viewHeight = 0;
};

class DrawScriptsTest : public DrawTest, public GameRoom {
protected:
    using GameRoom::Count;
    using GameRoom::Run;
    void SetUp() override;
    void TearDown() override;

    // The draws that f makes, flushed.
    std::vector<RecordedDraw> DrawsOf(const std::function<void()>& f);
    // f draws exactly what expected draws: the same primitives, textures and vertices.
    void ExpectDrawsAs(const std::function<void()>& f, const std::function<void()>& expected);
};

// A game room drawn on the OpenGL device of a picture test: the device and its
// window of the given size live as long as the test suite.
template <int Width, int Height>
class GamePictureRoom : public ::testing::Test, public GameRoom {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(PictureTest_OpenDevice(Width, Height)) << "no display: run under xvfb-run";
    }
    static void TearDownTestSuite() { PictureTest_CloseDevice(); }

    // Clears a target of the picture's size to grass green, lets draw() fill
    // it and compares it with the reference; the room ran without an error.
    void ExpectPictureOnGrass(const char* reference, const std::function<void()>& draw)
    {
        ASSERT_TRUE(PictureTest_BeginFrame(Width, Height));
        const int target = Surface_Create(Width, Height, -1);
        ASSERT_TRUE(Surface_SetTarget(0, target));
        Draw_Clear(0xFF58A070u);
        draw();
        GraphicsFlush();
        uint8_t* pixels = GR_Surface_ReadPixels(GR_Texture_GetNative(Surface_GetTexture(target)), 0, 0, Width, Height);
        ASSERT_NE(pixels, nullptr);
        PictureTest_ExpectReference(reference, pixels, Width, Height, PictureAlpha::Opaque);
        MemoryManager::Free(pixels);
        PictureTest_EndFrame();
        EXPECT_TRUE(errors().empty()) << errors().front();
    }
};
