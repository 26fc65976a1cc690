// Pictures of the characters and sheep on the OpenGL device (run under
// xvfb-run): both characters standing (limbs, body discs, shoulders and collar,
// head, shadows) and a sheep with and one without wool, made by their Create
// events and drawn by their Draw events, compared with
// tests/game/data/characters.png (VL_WRITE_REFERENCES=1 writes it).
#include <gtest/gtest.h>

#include "DrawScriptsFixture.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_FunctionsM.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Platform/MemoryManager.h"
#include "game/Game_Character.h"
#include "support/PictureTest.h"

VLS_FUNCTION(vls_Object_man_parent_Draw_0);
VLS_FUNCTION(vls_Object_man_hand_voet_Draw_0);
VLS_FUNCTION(vls_Object_obj_schaap_Draw_0);
VLS_FUNCTION(vls_Object_obj_schaap_voet_Draw_0);

namespace {

constexpr int kWidth = 320, kHeight = 240;

class CharacterPicture : public GamePictureRoom<kWidth, kHeight> {
protected:
    void SetUp() override
    {
        Enter(kWidth, kHeight);
        EmptyLists({{VAR_capsule_obj, VAR_capsule_count}});
    }
    void TearDown() override
    {
        Leave();
    }

    static void Put(const GValue& i, GameVariable v, double value) { GameCode_SetOn(i, v, GValue(value)); }
    static void Put(const GValue& i, GameVariable v, int k, double value) { GameCode_SetOn(i, v, k, GValue(value)); }
    // A character standing upright at (x, y), facing the viewer a little to
    // the right, its frame, hands and feet where the body's step puts them at rest.
    CInstance* Standing(int object, double x, double y)
    {
        CInstance* c = Create(object, x, y);
        const GValue id(c->id);
        const double dr = GameCode_GetOn(id, VAR_draw_radius).Real();
        const double z = 2 * dr;
        Move(id, x, y, z);
        const double frame[][2] = {{VAR_up_x, 0},     {VAR_up_y, 0},     {VAR_up_z, 1},
                                   {VAR_for_x, 0.6},  {VAR_for_y, 0.8},  {VAR_for_z, 0},
                                   {VAR_side_x, 0.8}, {VAR_side_y, -0.6}, {VAR_side_z, 0}};
        for (const auto& f : frame) Put(id, GameVariable(int(f[0])), f[1]);
        for (int i = 0; i < 2; ++i) {
            const double s = 2 * i - 1;
            const double sx = 0.8 * s, sy = -0.6 * s;
            Put(id, VAR_schouder_x, i, x + sx * dr * 0.7);
            Put(id, VAR_schouder_y, i, y + sy * dr * 0.7);
            Put(id, VAR_schouder_z, i, z + dr * 0.5);
            Put(id, VAR_heup_x, i, x + sx * dr * 0.4);
            Put(id, VAR_heup_y, i, y + sy * dr * 0.4);
            Put(id, VAR_heup_z, i, z - dr * 0.5);
            Move(GameCode_GetOn(id, VAR_hand, i), x + sx * dr * 1.3, y + sy * dr * 1.3, z - dr * 0.5);
            Move(GameCode_GetOn(id, VAR_voet, i), x + sx * dr * 0.4, y + sy * dr * 0.4, 0);
        }
        return c;
    }
    void DrawCharacter(CInstance* c)
    {
        const GValue id(c->id);
        for (int i = 0; i < 2; ++i)
            Event(vls_Object_man_hand_voet_Draw_0, Instance_FindById(GameCode_GetOn(id, VAR_voet, i).Int32()));
        Event(vls_Object_man_parent_Draw_0, c);
        for (int i = 0; i < 2; ++i)
            Event(vls_Object_man_hand_voet_Draw_0, Instance_FindById(GameCode_GetOn(id, VAR_hand, i).Int32()));
    }
    void DrawSheep(CInstance* s)
    {
        const GValue id(s->id);
        for (int i = 0; i < 4; ++i)
            Event(vls_Object_obj_schaap_voet_Draw_0, Instance_FindById(GameCode_GetOn(id, VAR_voet, i).Int32()));
        Event(vls_Object_obj_schaap_Draw_0, s);
    }
};

TEST_F(CharacterPicture, BothCharactersAndASheepWithAndWithoutWool)
{
    SetCamera(0, 1, 0.5, 0.7);
    Create(OBJ_editor, 0, 0);
    CInstance* player = Standing(OBJ_man, 340, 250);
    CInstance* neighbour = Standing(OBJ_buurman, 410, 255);
    CInstance* woolly = Sheep(7, 440, 340, true);
    CInstance* shorn = Sheep(7, 300, 380, false);
    ASSERT_TRUE(PictureTest_BeginFrame(kWidth, kHeight));
    const int target = Surface_Create(kWidth, kHeight, -1);
    ASSERT_TRUE(Surface_SetTarget(0, target));
    Draw_Clear(0xFF58A070u);
    DrawCharacter(player);
    DrawCharacter(neighbour);
    DrawSheep(shorn);
    DrawSheep(woolly);
    GraphicsFlush();
    // Shadows: head and body of each character, one ball per limb, one per sheep;
    // a shadow line per limb.
    EXPECT_EQ(Count(VAR_shadow_balls), 2 * (2 + 4) + 2);
    EXPECT_EQ(Count(VAR_shadow_lines), 8);
    uint8_t* pixels = GR_Surface_ReadPixels(GR_Texture_GetNative(Surface_GetTexture(target)), 0, 0, kWidth, kHeight);
    ASSERT_NE(pixels, nullptr);
    PictureTest_ExpectReference("tests/game/data/characters.png", pixels, kWidth, kHeight, PictureAlpha::Opaque);
    MemoryManager::Free(pixels);
    PictureTest_EndFrame();
    EXPECT_TRUE(errors().empty()) << errors().front();
}

} // namespace
