#include "DrawScriptsFixture.h"

#include <iostream>

#include "Files/Object/Instance_Class.h"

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

void GameRoom::Leave()
{
    for (const std::string& error : errors()) std::cerr << "runtime error: " << error << "\n";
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
    GraphicsFlush();
    ClearCalls();
    f();
    return Flushed();
}

void DrawScriptsTest::ExpectDrawsAs(const std::function<void()>& f, const std::function<void()>& expected)
{
    const std::vector<RecordedDraw> got = DrawsOf(f);
    const std::vector<RecordedDraw> want = DrawsOf(expected);
    ASSERT_FALSE(want.empty()) << "the expected drawing draws something";
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].type, want[i].type) << "draw " << i;
        EXPECT_EQ(got[i].primitives, want[i].primitives) << "draw " << i;
        EXPECT_EQ(got[i].texture, want[i].texture) << "draw " << i;
        EXPECT_TRUE(got[i].bytes == want[i].bytes) << "draw " << i << ": the vertices differ";
    }
}
