// A world tree on the OpenGL device (run under xvfb-run): placed under its
// position's seed, full-grown, its crown at rest; the world's ground drawing
// (the ground and the crown's shadow) and the tree's and crown's own Draw
// events (trunk, ground disc, bark strip, leaf clusters, one leaf in the air
// and one on the ground), compared with tests/game/data/plant_tree.png
// (VL_WRITE_REFERENCES=1 writes it).
#include <gtest/gtest.h>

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
#include "support/PictureTest.h"

VLS_FUNCTION(vls_Script_create_obj);
VLS_FUNCTION(vls_Script_add_blad);

namespace {

constexpr int kWidth = 320, kHeight = 360;

class PlantPicture : public GamePictureRoom<kWidth, kHeight> {
protected:
    void SetUp() override { Enter(kWidth, kHeight); }
    void TearDown() override { Leave(); }
    CInstance* Of(CInstance* i, GameVariable v) { return Instance_FindById(GameCode_Get(i, v).Int32()); }
    static void Put(CInstance* i, GameVariable v, double value) { GameCode_Set(i, v, GValue(value)); }
    static void Event(CInstance* i, int type, int number) { PerformEvent(i, i, i->objectIndex, type, number); }
};

TEST_F(PlantPicture, AWorldTreeWithItsShadow)
{
    SetCamera(0, 0.8, 0.5, 0.7);
    CInstance* caller = this->caller();
    // The world's list of cylinders that the tree's body joins, and its
    // shadow layer, which the ground drawing makes on first use.
    GameCode_Set(world, VAR_misc_collider, 0, GValue(GAME_NOONE));
    Put(world, VAR_misc_collider_count, 0);
    Put(world, VAR_shadow_surface, GAME_NOONE);
    ASSERT_NE(Instance_FindById(GameCode_Call(caller, caller, BFN_instance_create, 0, 0, int(OBJ_editor)).Int32()),
              nullptr);
    CInstance* tree = Instance_FindById(GameRoom::Run(vls_Script_create_obj, 400, 650, int(OBJ_obj_tree), "").Int32());
    ASSERT_NE(tree, nullptr);
    CInstance* top = Of(tree, VAR_top);
    ASSERT_NE(top, nullptr);
    // Full-grown as the world's initialisation leaves it, at rest on its rest point, both seen.
    Put(tree, VAR_grow_t, 1);
    Put(tree, VAR_height, GameCode_Get(tree, VAR_target_height).Real());
    for (CInstance* i : {tree, top}) {
        Put(i, VAR_cull_index, 7);
        Put(i, VAR_in_screen, 1);
    }
    GameCode_SetBuiltin(top, BVAR_x, GameCode_Get(top, VAR_target_x));
    GameCode_SetBuiltin(top, BVAR_y, GameCode_Get(top, VAR_target_y));
    Put(top, VAR_z, GameCode_Get(tree, VAR_height).Real());
    // Two leaves of the tree's colour from a fixed seed: one falling, one lying.
    GameCode_Call(caller, caller, BFN_random_set_seed, 22);
    const GValue leaf = GameCode_Get(tree, VAR_leaf_color);
    GameCode_CallScript(vls_Script_add_blad, top, top, 330, 630, 90, leaf);
    GameCode_CallScript(vls_Script_add_blad, top, top, 480, 690, 0, leaf);
    ASSERT_TRUE(PictureTest_BeginFrame(kWidth, kHeight));
    const int target = Surface_Create(kWidth, kHeight, -1);
    ASSERT_TRUE(Surface_SetTarget(0, target));
    Event(world, ev_draw, 72);
    Event(top, ev_draw, 72);
    Event(tree, ev_draw, 0);
    Event(top, ev_draw, 0);
    GraphicsFlush();
    uint8_t* pixels = GR_Surface_ReadPixels(GR_Texture_GetNative(Surface_GetTexture(target)), 0, 0, kWidth, kHeight);
    ASSERT_NE(pixels, nullptr);
    PictureTest_ExpectReference("tests/game/data/plant_tree.png", pixels, kWidth, kHeight, PictureAlpha::Opaque);
    MemoryManager::Free(pixels);
    PictureTest_EndFrame();
    EXPECT_TRUE(errors().empty()) << errors().front();
}

} // namespace
