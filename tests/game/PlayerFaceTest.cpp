// The character's face on the recording device: each feature drawn by the
// layer its depth puts it in (behind the head with layer 0, in front with
// layer 1), the mouth's second frame while its timer runs, and the timer
// counting down only in the layer that draws the mouth.
#include <gtest/gtest.h>

#include "DrawScriptsFixture.h"

VLS_FUNCTION(vls_Script_draw_man_ledematen);
VLS_FUNCTION(vls_Script_sprite_normal);
VLS_FUNCTION(vls_Script_circle);

namespace {
using PlayerFace = DrawScriptsTest;

constexpr int kNose = 0x2040C0;

// A face at the world point (420, 310, 30): the mouth and eye 0 at the given
// depths, the nose and eye 1 behind the head (depth 110 against 100).
void SetFace(CInstance* c, double mouthDepth, double eye0Depth, double timer)
{
    auto set = [&](GameVariable v, double value) { GameCode_Set(c, v, GValue(value)); };
    set(VAR_hoofd_depth, 100);
    set(VAR_mond_depth, mouthDepth);
    set(VAR_neus_depth, 110);
    set(VAR_neus_color, kNose);
    set(VAR_ooo_timer, timer);
    set(VAR_mond_x, 420);
    set(VAR_mond_y, 320);
    set(VAR_mond_z, 30);
    set(VAR_neus_x, 424);
    set(VAR_neus_y, 318);
    set(VAR_neus_z, 34);
    set(VAR_for_x, 0);
    set(VAR_for_y, 1);
    set(VAR_for_z, 0);
    const double depth[2] = {eye0Depth, 110};
    for (int k = 0; k < 2; ++k) {
        GameCode_Set(c, VAR_oog_depth, k, GValue(depth[k]));
        GameCode_Set(c, VAR_oog_x, k, GValue(414 + 12 * k));
        GameCode_Set(c, VAR_oog_y, k, GValue(316));
        GameCode_Set(c, VAR_oog_z, k, GValue(40));
    }
}

TEST_F(PlayerFace, EachFeatureIsDrawnByTheLayerItsDepthPutsItIn)
{
    CInstance* c = caller();
    auto colour = [&](int value) { GameCode_Call(c, c, BFN_draw_set_colour, value); };
    auto mouth = [&](int frame) {
        Run(vls_Script_sprite_normal, GValue(SPR_spr_mond), frame, 420.0, 320.0, 30.0, 0.0, 1.0, 0.0, 0.5, 0.5);
    };
    auto nose = [&] { Run(vls_Script_circle, 424.0, 318.0, 34.0, 4.0, 1.0, 1.0, 0.0, 0.0); };
    auto eye = [&](int k) { Run(vls_Script_circle, 414.0 + 12 * k, 316.0, 40.0, 2.0); };

    // Facing the viewer: mouth and eye 0 in front (layer 1), nose and eye 1 behind (layer 0).
    SetFace(c, 90, 90, 1.5);
    ExpectDrawsAs([&] { Run(vls_Script_draw_man_ledematen, 0); },
                  [&] {
                      colour(0);
                      colour(kNose);
                      nose();
                      colour(0);
                      eye(1);
                  });
    EXPECT_EQ(GameCode_Get(c, VAR_ooo_timer).Real(), 1.5);
    SetFace(c, 90, 90, 1.5);
    ExpectDrawsAs([&] { Run(vls_Script_draw_man_ledematen, 1); },
                  [&] {
                      colour(0);
                      mouth(1);
                      colour(kNose);
                      colour(0);
                      eye(0);
                  });
    // Facing away: the mouth behind the head, in its first frame once the timer is out.
    SetFace(c, 120, 110, 0);
    ExpectDrawsAs([&] { Run(vls_Script_draw_man_ledematen, 0); },
                  [&] {
                      colour(0);
                      mouth(0);
                      colour(kNose);
                      nose();
                      colour(0);
                      eye(0);
                      eye(1);
                  });
    EXPECT_EQ(GameCode_Get(c, VAR_ooo_timer).Real(), 0);
    // A feature at the head's own depth is drawn by neither layer.
    SetFace(c, 100, 100, 0);
    GameCode_Set(c, VAR_neus_depth, GValue(100));
    GameCode_Set(c, VAR_oog_depth, 1, GValue(100));
    for (int layer : {0, 1}) EXPECT_TRUE(DrawsOf([&] { Run(vls_Script_draw_man_ledematen, layer); }).empty());
    EXPECT_TRUE(errors().empty());
}

TEST_F(PlayerFace, TheSecondMouthFrameLastsNinetyDrawsOfTheMouth)
{
    CInstance* c = caller();
    SetFace(c, 90, 90, 1.5);
    int draws = 0;
    while (GameCode_Get(c, VAR_ooo_timer).Real() > 1e-10 && draws < 200) {
        Run(vls_Script_draw_man_ledematen, 0); // the mouth is in front: no count here
        Run(vls_Script_draw_man_ledematen, 1);
        ++draws;
    }
    EXPECT_EQ(draws, 90);
    EXPECT_TRUE(errors().empty());
}
} // namespace
