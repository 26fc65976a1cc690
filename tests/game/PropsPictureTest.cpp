// Pictures of the fences and the mailbox on the OpenGL device (run under
// xvfb-run), made by their Create events and drawn by their Draw events: a
// run of three walls with their caps, posts with a rail and a gate, and the
// mailbox with a letter inside (its exclamation mark) and one lying beside
// it; compared with tests/game/data/props_*.png (VL_WRITE_REFERENCES=1 writes them).
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "DrawScriptsFixture.h"
#include "Files/Event/Event_Class.h"
#include "Files/Event/Event_Perform.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_FunctionsM.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Platform/MemoryManager.h"
#include "game/Game_Character.h"
#include "support/PictureTest.h"


namespace {

constexpr int kWidth = 320, kHeight = 240;

// The world's body lists as its Create leaves them.
struct Lists : GameFixture {
    void TestBody() override {}
    using GameFixture::ClearWorldLists;
};

class PropsPicture : public GamePictureRoom<kWidth, kHeight> {
protected:
    void SetUp() override
    {
        Enter(kWidth, kHeight);
        Lists::ClearWorldLists(world);
        SetCamera(0, 1, 0.5, 0.7);
        // The fixture's own instances took the first ids: new instances start above them.
        const int top = std::max({caller()->id, camera()->id, world->id});
        while (GameCode_Call(caller(), caller(), BFN_instance_create, 0, 0, int(OBJ_camera_angle_point)).Int32() <= top) {
        }
        Create(OBJ_editor, 0, 0);
    }
    void TearDown() override
    {
        Leave();
    }
    void Seed(double seed) { GameCode_Call(caller(), caller(), BFN_random_set_seed, seed); }
    static void Put(CInstance* i, GameVariable v, double value) { GameCode_Set(i, v, GValue(value)); }
    static double Get(CInstance* i, GameVariable v) { return GameCode_Get(i, v).Real(); }
    // One event of the instance as the engine dispatches it.
    static void Event(int type, int number, CInstance* self) { PerformInstanceEvent(self, self, type, number); }
};

// Three walls in a bent row link by nearness; drawn far to near, each draws
// its face, edges and pillar, and the caps come out on top of the upper edges.
TEST_F(PropsPicture, AWallRunWithCaps)
{
    Seed(23);
    std::vector<CInstance*> walls = {Create(OBJ_obj_muur, 320, 290), Create(OBJ_obj_muur, 400, 310),
                                     Create(OBJ_obj_muur, 480, 290)};
    int links = 0;
    for (CInstance* w : walls) {
        Event(ev_step, 0, w);
        links += Get(w, VAR_next) != GAME_NOONE;
    }
    EXPECT_EQ(links, 2) << "80 apart: a chain of three";
    auto depth = [](CInstance* w) { return GameCode_GetBuiltin(w, BVAR_depth).Real(); };
    std::sort(walls.begin(), walls.end(), [&](CInstance* a, CInstance* b) { return depth(a) > depth(b); });
    ExpectPictureOnGrass("tests/game/data/props_walls.png", [&] {
        for (CInstance* w : walls) Event(ev_draw, 0, w);
    });
}

// Three posts: a rail from the left one to the middle one, and a gate hung on
// the middle one swinging to the right one (two rails and three braces).
TEST_F(PropsPicture, AFenceWithAGate)
{
    Seed(49);
    CInstance* left = Create(OBJ_obj_paaltje, 320, 300);
    CInstance* middle = Create(OBJ_obj_paaltje, 400, 300);
    CInstance* right = Create(OBJ_obj_paaltje, 480, 300);
    GameCode_Set(left, VAR_next_hekjes, 0, GValue(double(middle->id)));
    Put(left, VAR_next_hekjes_count, 1);
    CInstance* gate = Create(OBJ_obj_hek_gate, 400, 300);
    CInstance* latch = Instance_FindById(GameCode_Get(gate, VAR_ander).Int32());
    ASSERT_NE(latch, nullptr);
    GameCode_SetBuiltin(latch, BVAR_x, GValue(480));
    GameCode_SetBuiltin(latch, BVAR_y, GValue(300));
    GameCode_Set(middle, VAR_gates, 0, GValue(double(gate->id)));
    Put(middle, VAR_gate_count, 1);
    ExpectPictureOnGrass("tests/game/data/props_gate.png", [&] {
        // The middle post before the left one, so that the rail reaches its top as drawn this frame.
        for (CInstance* p : {right, middle, left}) Event(ev_draw, 0, p);
    });
}

// The mailbox at rest on its post with a letter inside: the exclamation mark
// stands over the foot; a second letter, thrown out, lies flat beside it.
TEST_F(PropsPicture, TheMailboxWithALetter)
{
    Seed(70);
    CInstance* box = Create(OBJ_obj_brievenbus, 400, 300);
    Create(OBJ_obj_letter, 400, 300);
    CInstance* free = Create(OBJ_obj_letter, 450, 320);
    Put(free, VAR_in_brievenbus, 0);
    Put(free, VAR_z, 0);
    Put(free, VAR_normal_z, 0.999);
    Put(box, VAR_z, 35);
    Event(ev_step, 0, box);
    EXPECT_EQ(Get(box, VAR_has_letter), 1);
    Put(box, VAR_scale, 1);
    ExpectPictureOnGrass("tests/game/data/props_mailbox.png", [&] {
        Event(ev_draw, 0, box);
        Event(ev_draw, 0, free);
    });
}

} // namespace
