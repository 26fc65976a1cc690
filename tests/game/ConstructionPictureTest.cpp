// Pictures of the construction objects on the OpenGL device (run under
// xvfb-run), compared with references in tests/game/data (VL_WRITE_REFERENCES=1
// writes them): the tethered sheep of the layout (a rope that tied itself in
// its first step from the sheep's head to a post, settled by its steps), a
// ladder leaning against a tree, and a roof of sheets on two beams.
#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>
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

VLS_FUNCTION(vls_Object_obj_schaap_Draw_0);
VLS_FUNCTION(vls_Object_obj_schaap_voet_Draw_0);
VLS_FUNCTION(vls_Object_obj_rope_Step_0);
VLS_FUNCTION(vls_Object_obj_rope_Draw_0);
VLS_FUNCTION(vls_Object_obj_ladder_Draw_0);
VLS_FUNCTION(vls_Object_obj_cylinder_Draw_0);
VLS_FUNCTION(vls_Object_obj_balk_Draw_0);
VLS_FUNCTION(vls_Object_obj_golfplaat_Draw_0);
VLS_FUNCTION(vls_Script_line_rounded);
VLS_FUNCTION(vls_Script_color_hex);
VLS_FUNCTION(vls_Script_position_to_depth);

namespace {

constexpr int kWidth = 320, kHeight = 240;

class ConstructionPicture : public GamePictureRoom<kWidth, kHeight> {
protected:
    void SetUp() override
    {
        Enter(kWidth, kHeight);
        EmptyLists({{VAR_capsule_obj, VAR_capsule_count},
                    {VAR_ball_obj, VAR_ball_count},
                    {VAR_misc_collider, VAR_misc_collider_count}});
        Create(OBJ_editor, 0, 0);
    }
    void TearDown() override
    {
        Leave();
    }

    static void Put(const GValue& i, GameVariable v, double value) { GameCode_SetOn(i, v, GValue(value)); }
    static void Put(CInstance* i, GameVariable v, double value) { GameCode_Set(i, v, GValue(value)); }
    double Hex(int rgb) { return GameRoom::Run(vls_Script_color_hex, rgb).Real(); }
    // A stand-in post: a wooden bar from the ground to its top.
    void DrawPost(CInstance* post)
    {
        const double x = GameCode_GetBuiltin(post, BVAR_x).Real(), y = GameCode_GetBuiltin(post, BVAR_y).Real();
        GameCode_Call(caller(), caller(), BFN_draw_set_colour, Hex(0x8B6A4A));
        GameRoom::Run(vls_Script_line_rounded, x, y, 0, x, y, GameCode_Get(post, VAR_z).Real(), 10);
    }
};

// The layout's sheep, rope and post, moved by the same offsets into view: the
// rope's first step ties its start to the sheep's head and its end to the post.
TEST_F(ConstructionPicture, TheTetheredSheep)
{
    SetCamera(-120, 1, 0.5, 0.7);
    const double sx = 510, sy = 260; // the layout's sheep at (-160, 320)
    CInstance* sheep = Sheep(7, sx, sy, true);
    const GValue id(sheep->id);
    CInstance* post = Create(OBJ_obj_paaltje, sx + 33, sy - 90); // the layout's post at (-127, 230)
    Move(post, sx + 33, sy - 90, 30);
    CInstance* rope = Create(OBJ_obj_rope, sx + 49, sy + 15); // the layout's rope at (-111, 335)
    for (int k = 0; k < 90; ++k) Event(vls_Object_obj_rope_Step_0, rope);
    ASSERT_EQ(GameCode_Get(rope, VAR_start_attached_to).Real(), GameCode_GetOn(id, VAR_hoofd).Real());
    ASSERT_EQ(GameCode_Get(rope, VAR_end_attached_to).Real(), post->id);
    // Seen from the game's starting view angle, drawn in depth order (the larger depth first):
    // the post, the rope (its step keeps it behind what it is tied to) and the sheep.
    auto depth = [&](double x, double y, double z) {
        return GameRoom::Run(vls_Script_position_to_depth, x, y, z).Real();
    };
    std::vector<std::pair<double, std::function<void()>>> layers = {
        {depth(sx + 33, sy - 90, 0), [&] { DrawPost(post); }},
        {GameCode_GetBuiltin(rope, BVAR_depth).Real(), [&] { Event(vls_Object_obj_rope_Draw_0, rope); }},
        {depth(sx, sy, 0), [&] {
             for (int i = 0; i < 4; ++i)
                 Event(vls_Object_obj_schaap_voet_Draw_0,
                       Instance_FindById(GameCode_GetOn(id, VAR_voet, i).Int32()));
             Event(vls_Object_obj_schaap_Draw_0, sheep);
         }}};
    std::stable_sort(layers.begin(), layers.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    ExpectPictureOnGrass("tests/game/data/construction_tethered_sheep.png", [&] {
        for (const auto& layer : layers) layer.second();
    });
}

// A ladder of 80 leaning against a tree trunk (the cylinder's own drawing):
// its top against the trunk, its foot on the ground, three rungs.
TEST_F(ConstructionPicture, ALadderAgainstATree)
{
    SetCamera(0, 1, 0.5, 0.7);
    CInstance* tree = Create(OBJ_obj_tree, 420, 290);
    Put(tree, VAR_radius, 16);
    CInstance* ladder = Create(OBJ_obj_ladder, 0, 0);
    Put(ladder, VAR_length, 80);
    Put(ladder, VAR_set_ander_pos, 0);
    Put(ladder, VAR_random_int, 100); // the rungs' skew, whatever the generator drew before
    // Its top against the trunk's near side (both radii from its axis), its foot further out.
    const double top = 70, reach = std::sqrt(80.0 * 80.0 - top * top), d = std::sqrt(0.5);
    Move(ladder, 420 - 31 * d, 290 + 31 * d, top);
    Move(GameCode_Get(ladder, VAR_ander), 420 - (31 + reach) * d, 290 + (31 + reach) * d, 0);
    ExpectPictureOnGrass("tests/game/data/construction_ladder.png", [&] {
        Event(vls_Object_obj_cylinder_Draw_0, tree);
        Event(vls_Object_obj_ladder_Draw_0, ladder);
    });
    EXPECT_EQ(GameCode_Get(ladder, VAR_allowed_sta_t_count).Real(), 3);
    EXPECT_EQ(Count(VAR_shadow_lines), 2 + 3) << "two rails and three rungs";
}

// The shed's roof: two beams level on their posts and two roofing sheets
// resting across them, each beam with a rope band at each sheet point.
TEST_F(ConstructionPicture, TheShedsRoof)
{
    SetCamera(0, 0.5, 0.5, 0.7);
    auto level = [&](int object, double x1, double y1, double x2, double y2, double z) {
        CInstance* body = Create(object, x1, y1);
        Put(body, VAR_set_ander_pos, 0);
        Move(body, x1, y1, z);
        Move(GameCode_Get(body, VAR_ander), x2, y2, z);
        return body;
    };
    CInstance* beams[2];
    for (int b = 0; b < 2; ++b) {
        // A beam as its own Create leaves it: its wood colours, no branches, two rope points.
        beams[b] = level(OBJ_obj_balk, 290, 230 + 150 * b, 530, 230 + 150 * b, 100);
        Put(beams[b], VAR_radius, 9);
        Put(beams[b], VAR_length, 240);
        Put(beams[b], VAR_tree_color, Hex(0x996846));
        Put(beams[b], VAR_tree_color_dark, Hex(0x705142));
        Put(beams[b], VAR_takken_count, 0);
        Put(beams[b], VAR_touwen, 2);
        GameCode_Set(beams[b], VAR_touw_t, 0, GValue(0.33));
        GameCode_Set(beams[b], VAR_touw_t, 1, GValue(0.66));
    }
    CInstance* sheets[2];
    for (int s = 0; s < 2; ++s) sheets[s] = level(OBJ_obj_golfplaat, 370 + 80 * s, 190, 370 + 80 * s, 420, 112);
    ExpectPictureOnGrass("tests/game/data/construction_roof.png", [&] {
        for (CInstance* beam : beams) {
            const double y = GameCode_GetBuiltin(beam, BVAR_y).Real();
            GameCode_Call(caller(), caller(), BFN_draw_set_colour, Hex(0x705142));
            for (double x : {290.0, 530.0}) GameRoom::Run(vls_Script_line_rounded, x, y, 0, x, y, 100, 14);
        }
        for (CInstance* beam : beams) {
            // The capsule's step keeps the depth of the beam's middle.
            GameCode_SetBuiltin(beam, BVAR_depth,
                                GameRoom::Run(vls_Script_position_to_depth, 410, GameCode_GetBuiltin(beam, BVAR_y), 100));
            Event(vls_Object_obj_balk_Draw_0, beam);
        }
        for (CInstance* sheet : sheets) Event(vls_Object_obj_golfplaat_Draw_0, sheet);
    });
    EXPECT_EQ(Count(VAR_shadow_lines), 2) << "the beams' bars; sheets cast none";
}

} // namespace
