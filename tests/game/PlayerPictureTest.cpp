// A picture of the player character on the OpenGL device (run under
// xvfb-run): the real man made by its Create event, stood upright and turned
// three quarters toward the viewer, its body frame placing the hips and
// shoulders, its limbs reaching hands and feet, the face drawn in front of
// the head; compared with tests/game/data/character.png
// (VL_WRITE_REFERENCES=1 writes it).
#include <gtest/gtest.h>

#include "DrawScriptsFixture.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_FunctionsM.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Room/Room_Class.h"
#include "Platform/MemoryManager.h"
#include "support/PictureTest.h"

VLS_FUNCTION(vls_Object_man_parent_Draw_0);
VLS_FUNCTION(vls_Object_man_hand_voet_Draw_0);
VLS_FUNCTION(vls_Script_man_set_positioning_vars);

namespace {

constexpr int kWidth = 200, kHeight = 200;

class PlayerPicture : public GamePictureRoom<kWidth, kHeight> {
protected:
    void SetUp() override
    {
        Enter(kWidth, kHeight);
        // Instances that Create events make take ids above the harness's own.
        m_idCounter = g_InstanceIdCounter;
        g_InstanceIdCounter = 900000;
        EmptyLists({{VAR_ball_obj, VAR_ball_count},
                    {VAR_static_ball_obj, VAR_static_ball_count},
                    {VAR_capsule_obj, VAR_capsule_count},
                    {VAR_static_capsule_obj, VAR_static_capsule_count},
                    {VAR_misc_collider, VAR_misc_collider_count}});
        GameCode_SetOn(GValue(world->id), VAR_cull_dict, GameCode_Call(caller(), caller(), BFN_ds_map_create));
    }
    void TearDown() override
    {
        g_InstanceIdCounter = m_idCounter;
        Leave();
    }
    int32_t m_idCounter = 0;
};

TEST_F(PlayerPicture, TheCharacterWithItsFaceLimbsAndShadows)
{
    SetCamera(0, 1.6, 0.5, 0.7);
    CInstance* man = nullptr;
    try {
        man = Create(OBJ_man, 400, 300);
    } catch (const ScriptStopped&) {
        FAIL() << errors().back();
    }
    ASSERT_NE(man, nullptr);
    const GValue head = GameCode_Get(man, VAR_hoofd);
    GameCode_Set(man, VAR_z, GValue(34));
    GameCode_SetBuiltinOn(head, BVAR_x, GValue(400));
    GameCode_SetBuiltinOn(head, BVAR_y, GValue(300));
    GameCode_SetOn(head, VAR_z, GValue(74));
    GameCode_Set(man, VAR_angle, GValue(300));
    GameCode_Set(man, VAR_ooo_timer, GValue(1));
    Event(vls_Script_man_set_positioning_vars, man);
    // Hands hanging beside the hips, feet on the ground under them.
    for (int i = 0; i < 2; ++i) {
        const double s = 2 * i - 1;
        CInstance* hand = Instance_FindById(GameCode_Get(man, VAR_hand, i).Int32());
        CInstance* foot = Instance_FindById(GameCode_Get(man, VAR_voet, i).Int32());
        ASSERT_NE(hand, nullptr);
        ASSERT_NE(foot, nullptr);
        const double sx = GameCode_Get(man, VAR_side_x).Real(), sy = GameCode_Get(man, VAR_side_y).Real();
        GameCode_SetBuiltin(hand, BVAR_x, GValue(400 + sx * 22 * s));
        GameCode_SetBuiltin(hand, BVAR_y, GValue(300 + sy * 22 * s));
        GameCode_Set(hand, VAR_z, GValue(26));
        GameCode_SetBuiltin(foot, BVAR_x, GameCode_Get(man, VAR_heup_x, i));
        GameCode_SetBuiltin(foot, BVAR_y, GameCode_Get(man, VAR_heup_y, i));
        GameCode_Set(foot, VAR_z, GValue(0));
    }
    ASSERT_TRUE(PictureTest_BeginFrame(kWidth, kHeight));
    const int target = Surface_Create(kWidth, kHeight, -1);
    ASSERT_TRUE(Surface_SetTarget(0, target));
    Draw_Clear(0xFF50A070u);
    for (int i = 0; i < 2; ++i)
        Event(vls_Object_man_hand_voet_Draw_0, Instance_FindById(GameCode_Get(man, VAR_voet, i).Int32()));
    Event(vls_Object_man_parent_Draw_0, man);
    for (int i = 0; i < 2; ++i)
        Event(vls_Object_man_hand_voet_Draw_0, Instance_FindById(GameCode_Get(man, VAR_hand, i).Int32()));
    GraphicsFlush();
    // Shadows are registered for the body, the head and each limb.
    EXPECT_GT(Count(VAR_shadow_balls), 0);
    EXPECT_GT(Count(VAR_shadow_lines), 0);
    uint8_t* pixels = GR_Surface_ReadPixels(GR_Texture_GetNative(Surface_GetTexture(target)), 0, 0, kWidth, kHeight);
    ASSERT_NE(pixels, nullptr);
    PictureTest_ExpectReference("tests/game/data/character.png", pixels, kWidth, kHeight, PictureAlpha::Opaque);
    MemoryManager::Free(pixels);
    PictureTest_EndFrame();
    // The mouth showed its second frame and counted down once.
    EXPECT_NEAR(GameCode_Get(man, VAR_ooo_timer).Real(), 1 - 1.0 / 60, 1e-12);
    EXPECT_TRUE(errors().empty());
}

} // namespace
