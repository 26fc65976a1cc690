// Pictures of the vehicles and toys on the OpenGL device (run under
// xvfb-run), made by their Create events and drawn by their Draw events: the
// go-kart with three of its four tyres mounted, its front wheels turned and
// its pedals part way round (tests/game/data/kart.png); and a free, a buried
// and a hanging tyre, the cart with its handle and wheels and a balloon on its
// string (tests/game/data/toys.png). VL_WRITE_REFERENCES=1 writes them.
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

VLS_FUNCTION(vls_Object_obj_skelter_Draw_0);
VLS_FUNCTION(vls_Object_obj_skelter_wiel_Draw_0);
VLS_FUNCTION(vls_Object_obj_autoband_Draw_0);
VLS_FUNCTION(vls_Object_obj_karretje_Draw_0);
VLS_FUNCTION(vls_Object_obj_ballon_Draw_0);

namespace {

constexpr int kWidth = 320, kHeight = 240;

class ToysPicture : public GamePictureRoom<kWidth, kHeight> {
protected:
    void SetUp() override
    {
        Enter(kWidth, kHeight);
        EmptyLists({{VAR_capsule_obj, VAR_capsule_count}, {VAR_ball_obj, VAR_ball_count}});
        SetCamera(0, 1, 0.5, 0.7);
        // The room's world took its id from the harness: ids made by instance_create
        // start past it, so that every id names one instance.
        while (GameCode_Call(caller(), caller(), BFN_instance_create, 0, 0, OBJ_obj_moveable).Int32() <= world->id) {
        }
    }
    void TearDown() override
    {
        Leave();
    }

    static CInstance* Of(const GValue& id) { return Instance_FindById(id.Int32()); }
    static void Put(CInstance* i, GameVariable v, double value) { GameCode_Set(i, v, GValue(value)); }
};

TEST_F(ToysPicture, TheGoKartWithThreeTyresTurnedFrontWheelsAndItsPedals)
{
    CInstance* kart = Create(OBJ_obj_skelter, 360, 320);
    ASSERT_NE(kart, nullptr);
    CInstance* front = Of(GameCode_Get(kart, VAR_ander));
    // Level, heading 20 degrees, the front wheels turned 25 degrees to the left, the crank at 40.
    Move(kart, 360, 320, 18);
    Move(front, 360 + 65 * 0.9396926, 320 - 65 * 0.3420201, 18);
    Put(kart, VAR_angle, 20);
    Put(kart, VAR_rij_angle, 45);
    Put(kart, VAR_trapper_rot, 40);
    for (int i = 0; i < 4; ++i) Put(Of(GameCode_Get(kart, VAR_wiel, i)), VAR_attached, i == 1 ? 0 : 1);
    ExpectPictureOnGrass("tests/game/data/kart.png", [&] {
        GameCode_Call(caller(), caller(), BFN_draw_set_colour, GValue(0xFFFFFF));
        // A first drawing publishes the wheel points (a previous frame's, for the
        // wheels drawn before the kart); then the far wheels, the body and the
        // near wheels, as their depths order them.
        Event(vls_Object_obj_skelter_Draw_0, kart);
        Draw_Clear(0xFF58A070u);
        GameCode_SetOn(GValue(world->id), VAR_shadow_lines, GValue(0));
        for (int i : {0, 2}) Event(vls_Object_obj_skelter_wiel_Draw_0, Of(GameCode_Get(kart, VAR_wiel, i)));
        Event(vls_Object_obj_skelter_Draw_0, kart);
        for (int i : {1, 3}) Event(vls_Object_obj_skelter_wiel_Draw_0, Of(GameCode_Get(kart, VAR_wiel, i)));
        // The beams' shadow lines, the only shadows of the kart.
        EXPECT_EQ(Count(VAR_shadow_lines), 4);
    });
}

TEST_F(ToysPicture, TyresInTheirThreeModesTheCartAndABalloon)
{
    CInstance* free = Create(OBJ_obj_autoband, 300, 270);
    Move(free, 300, 270, 0);
    CInstance* buried = Create(OBJ_obj_autoband, 350, 250);
    Put(buried, VAR_ingegraven, 1);
    Put(buried, VAR_angle, 30);
    CInstance* tree = Create(OBJ_obj_moveable, 300, 200);
    CInstance* hanging = Create(OBJ_obj_autoband, 290, 230);
    Move(hanging, 290, 230, 60);
    Put(hanging, VAR_my_tree, tree->id);
    CInstance* cart = Create(OBJ_obj_karretje, 440, 330);
    CInstance* grip = Of(GameCode_Get(cart, VAR_ander));
    Move(cart, 440, 330, 22);
    Move(grip, 440 + 65 * 0.6427876, 330 - 65 * 0.7660444, 5);
    Put(cart, VAR_angle, 50);
    CInstance* balloon = Create(OBJ_obj_ballon, 480, 260);
    Move(balloon, 480, 260, 120);
    Put(balloon, VAR_touw_x, 500);
    Put(balloon, VAR_touw_y, 270);
    Put(balloon, VAR_touw_z, 0);
    ExpectPictureOnGrass("tests/game/data/toys.png", [&] {
        GameCode_Call(caller(), caller(), BFN_draw_set_colour, GValue(0xFFFFFF));
        for (CInstance* tyre : {free, buried, hanging}) Event(vls_Object_obj_autoband_Draw_0, tyre);
        Event(vls_Object_obj_karretje_Draw_0, cart);
        for (int i = 0; i < 2; ++i)
            Event(vls_Object_obj_skelter_wiel_Draw_0, Of(GameCode_Get(cart, VAR_wiel, i)));
        Event(vls_Object_obj_ballon_Draw_0, balloon);
    });
}

} // namespace
