// Pictures of the body objects' drawing on the OpenGL device (run under
// xvfb-run): two capsule rods and a cylinder's stacked circles, compared with
// tests/game/data/bodies.png (VL_WRITE_REFERENCES=1 writes it).
#include <gtest/gtest.h>

#include "DrawScriptsFixture.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_FunctionsM.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Platform/MemoryManager.h"
#include "support/PictureTest.h"

VLS_FUNCTION(vls_Object_obj_capsule_Draw_0);
VLS_FUNCTION(vls_Object_obj_cylinder_Draw_0);

namespace {

constexpr int kWidth = 320, kHeight = 240;

class BodyPicture : public GamePictureRoom<kWidth, kHeight> {
protected:
    void SetUp() override { Enter(kWidth, kHeight); }
    void TearDown() override { Leave(); }

    // A capsule rod from (x0, y0, z0) to (x1, y1, z1) with the variables its Draw reads.
    CInstance* Rod(double x0, double y0, double z0, double x1, double y1, double z1, double radius, int colour)
    {
        CInstance* rod = harness().CreateInstance(OBJ_obj_capsule, float(x0), float(y0));
        CInstance* end = harness().CreateInstance(OBJ_obj_moveable, float(x1), float(y1));
        GameCode_SetOn(GValue(rod->id), VAR_ander, GValue(end->id));
        GameCode_SetOn(GValue(rod->id), VAR_z, GValue(z0));
        GameCode_SetOn(GValue(end->id), VAR_z, GValue(z1));
        GameCode_SetOn(GValue(rod->id), VAR_radius, GValue(radius));
        GameCode_SetOn(GValue(rod->id), VAR_color, GValue(colour));
        GameCode_SetOn(GValue(rod->id), VAR_camera, GValue(camera()->id));
        return rod;
    }
};

TEST_F(BodyPicture, RodsAndAStackedCylinder)
{
    SetCamera(-120, 1, 0.5, 0.7);
    CInstance* a = Rod(340, 260, 4, 440, 300, 4, 4, 0x2040E0);
    CInstance* b = Rod(380, 330, 10, 420, 250, 60, 6, 0x20C020);
    CInstance* cylinder = harness().CreateInstance(OBJ_obj_cylinder, 330, 320);
    GameCode_SetOn(GValue(cylinder->id), VAR_radius, GValue(14));
    GameCode_SetOn(GValue(cylinder->id), VAR_camera, GValue(camera()->id));
    ASSERT_TRUE(PictureTest_BeginFrame(kWidth, kHeight));
    const int target = Surface_Create(kWidth, kHeight, -1);
    ASSERT_TRUE(Surface_SetTarget(0, target));
    Draw_Clear(0xFF406080u);
    Event(vls_Object_obj_cylinder_Draw_0, cylinder);
    Event(vls_Object_obj_capsule_Draw_0, a);
    Event(vls_Object_obj_capsule_Draw_0, b);
    GraphicsFlush();
    // Each rod registers a shadow disc at both ends.
    EXPECT_EQ(Count(VAR_shadow_balls), 4);
    uint8_t* pixels = GR_Surface_ReadPixels(GR_Texture_GetNative(Surface_GetTexture(target)), 0, 0, kWidth, kHeight);
    ASSERT_NE(pixels, nullptr);
    PictureTest_ExpectReference("tests/game/data/bodies.png", pixels, kWidth, kHeight, PictureAlpha::Opaque);
    MemoryManager::Free(pixels);
    PictureTest_EndFrame();
    EXPECT_TRUE(errors().empty());
}

} // namespace
