/*
 * Puts a game room in place for the drawing tests and checks a script's draws against draws made
 * by direct engine calls. Enter has to run before the other room helpers, since they use the world
 * and camera it sets up; Leave undoes it. ExpectDrawsAs records both callables through DrawsOf and
 * matches them draw by draw.
 */
#include "DrawScriptsFixture.h"

#include <iostream>

#include "Files/Function/Function_Graphics.h"
#include "Files/Object/Instance_Class.h"
#include "game/Game_Draw.h"

void GameSprite(CInstance* self, int sprite, int frame, double x, double y, double xs, double ys, double angle,
                int colour, float alpha)
{
    Direct_draw_sprite_ext(self, sprite, frame, float(x), float(y), float(xs), float(ys), float(angle), colour, alpha,
                           GameDraw_Outline(sprite, frame, float(xs), float(ys)));
}

void GameRoom::Enter(int viewWidth, int viewHeight)
{
    m_viewWidth = viewWidth;
    m_viewHeight = viewHeight;
    m_game.SetUp();
    // The room's view 0 is what the scripts test against; the instances stay in the harness's lists.
    m_room.views[0]->width = float(viewWidth);
    m_room.views[0]->height = float(viewHeight);
    RoomInstances* lists = Instance_RoomLists();
    Room_SetCurrent(&m_room, 0);
    Instance_SetRoomLists(lists);
    world = harness().CreateInstance(OBJ_world);
    GameCode_SetOn(GValue(world->id), VAR_shadow_balls, GValue(0));
    GameCode_SetOn(GValue(world->id), VAR_shadow_lines, GValue(0));
    m_game.FindCamera();
    SetCamera(0, 1, 0.5, 0.5);
}

void GameRoom::EmptyLists(std::initializer_list<std::pair<GameVariable, GameVariable>> lists)
{
    const GValue w(world->id);
    for (const auto& [list, count] : lists) {
        GameCode_SetOn(w, list, 0, GValue(GAME_NOONE));
        GameCode_SetOn(w, count, GValue(0));
    }
}

void GameRoom::Move(const GValue& i, double x, double y, double z)
{
    GameCode_SetBuiltinOn(i, BVAR_x, GValue(x));
    GameCode_SetBuiltinOn(i, BVAR_y, GValue(y));
    GameCode_SetOn(i, VAR_z, GValue(z));
}

CInstance* GameRoom::Sheep(double seed, double x, double y, bool wool)
{
    // Seeding comes before Create so that random numbers drawn while the instance is made repeat
    // for the same seed.
    GameCode_Call(caller(), caller(), BFN_random_set_seed, seed);
    CInstance* s = Create(OBJ_obj_schaap, x, y);
    const GValue id(s->id);
    const double r = GameCode_GetOn(id, VAR_radius).Real();
    Move(id, x, y, r * 2.4);
    Move(GameCode_GetOn(id, VAR_hoofd), x + 50, y - 6, r * 2.4 + 6);
    GameCode_SetOn(id, VAR_angle, GValue(7));
    GameCode_SetOn(id, VAR_has_wol, GValue(wool ? 1 : 0));
    GameCode_SetOn(id, VAR_wol_scale, GValue(wool ? 1.14 : 0.7));
    for (int i = 0; i < 4; ++i) {
        // Hips 0 and 1 are at x, 2 and 3 lie 33 ahead; even ones go to -y, odd ones to +y. With r
        // = 10, hip 3 is at (x + 33, y + 8, 24) and its foot at (x + 36, y + 8, 0).
        const double along = i >= 2 ? 33 : 0, side = (i % 2 == 0 ? -1 : 1) * r * 0.8;
        GameCode_SetOn(id, VAR_heup_x, i, GValue(x + along));
        GameCode_SetOn(id, VAR_heup_y, i, GValue(y + side));
        GameCode_SetOn(id, VAR_heup_z, i, GValue(r * 2.4));
        Move(GameCode_GetOn(id, VAR_voet, i), x + along + 3, y + side, 0);
    }
    return s;
}

void GameRoom::Leave()
{
    for (const std::string& error : errors()) std::cerr << "runtime error: " << error << "\n";
    // The lists are taken before the room is cleared and put back after, so TearDown runs with the
    // instance lists the test used.
    RoomInstances* lists = Instance_RoomLists();
    Room_SetCurrent(nullptr, -1);
    Instance_SetRoomLists(lists);
    m_game.TearDown();
}

void DrawScriptsTest::SetUp()
{
    DrawTest::SetUp();
    Open(800, 600);
    Enter(800, 600);
    Draw_SetColour(0x3366CC);
    Draw_SetAlpha(0.5f);
}

void DrawScriptsTest::TearDown()
{
    Leave();
    Draw_SetAlpha(1.0f);
    Draw_SetColour(0);
    DrawTest::TearDown();
}

std::vector<RecordedDraw> DrawScriptsTest::DrawsOf(const std::function<void()>& f)
{
    // Draws still batched from earlier are flushed and dropped first, so the result holds only
    // what f drew.
    GraphicsFlush();
    ClearCalls();
    f();
    return Flushed();
}

void DrawScriptsTest::ExpectDrawsAs(const std::function<void()>& f, const std::function<void()>& expected)
{
    // f runs first and its side effects stay: expected starts from the state f left, and shadows
    // registered by either add to the world's counts.
    const std::vector<RecordedDraw> got = DrawsOf(f);
    const std::vector<RecordedDraw> want = DrawsOf(expected);
    ASSERT_FALSE(want.empty()) << "the expected drawing draws something";
    // A size mismatch has to end the function here, because the loop indexes want by got's size.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].type, want[i].type) << "draw " << i;
        EXPECT_EQ(got[i].primitives, want[i].primitives) << "draw " << i;
        EXPECT_EQ(got[i].texture, want[i].texture) << "draw " << i;
        EXPECT_TRUE(got[i].bytes == want[i].bytes) << "draw " << i << ": the vertices differ";
    }
}
