// The roofing sheet, the plank, the stick, the stick spawner and the rock in
// the game's running room: their values, the sheet's ground level, stretch
// damping, standing and freeing by joints, the stick's fence check, state
// names and drawing pass (free sticks and branches breaking off), the rock's
// depth, landing and holding values.
#include <cmath>

#include "ConstructionFixture.h"

VLS_FUNCTION(vls_Object_obj_golfplaat_Step_0);
VLS_FUNCTION(vls_Object_obj_stok_Step_0);
VLS_FUNCTION(vls_Object_obj_stok_Draw_0);
VLS_FUNCTION(vls_Object_obj_rock_Step_0);
VLS_FUNCTION(vls_Script_connect_balken);
VLS_FUNCTION(vls_Script_position_to_depth);

namespace {

class Material : public Construction {
protected:
    // A body of the beam family lying level from (x, y) along +x at its length.
    CInstance* Lying(int object, double x, double y, double z)
    {
        CInstance* body = Create(object, x, y);
        Put(body, VAR_set_ander_pos, 0);
        Move(body, x, y, z);
        Move(Of(body, VAR_ander), x + Get(body, VAR_length), y, z);
        return body;
    }
    bool Exists(CInstance* i) { return GameCode_True(GameCode_Call(caller, caller, BFN_instance_exists, Id(i))); }
    bool Exists(int id) { return GameCode_True(GameCode_Call(caller, caller, BFN_instance_exists, id)); }
};

// --- Roofing sheet and plank ---------------------------------------------------------------------------

TEST_F(Material, ASheetAndAPlankTakeTheirSizes)
{
    CInstance* sheet = Create(OBJ_obj_golfplaat, 400, 300);
    CInstance* sheetEnd = Of(sheet, VAR_ander);
    EXPECT_EQ(Get(sheet, VAR_radius), 15);
    EXPECT_EQ(Get(sheet, VAR_draw_radius), 35);
    EXPECT_EQ(Get(sheet, VAR_length), 240);
    EXPECT_EQ(Get(sheet, VAR_golf_width), 10);
    EXPECT_EQ(Get(sheet, VAR_mass), 48);
    EXPECT_EQ(Get(sheet, VAR_angle), 0);
    for (CInstance* i : {sheet, sheetEnd}) {
        EXPECT_EQ(Get(i, VAR_hold_radius), 25);
        EXPECT_EQ(Get(i, VAR_ground_z), -10);
        EXPECT_EQ(Text(i, VAR_name), "roofing");
    }
    CInstance* plank = Create(OBJ_obj_plank, 400, 500);
    CInstance* plankEnd = Of(plank, VAR_ander);
    EXPECT_EQ(Get(plank, VAR_radius), 15);
    EXPECT_EQ(Get(plank, VAR_length), 150);
    EXPECT_EQ(Get(plank, VAR_mass), 30);
    EXPECT_EQ(Get(plank, VAR_ground_z), -10);
    EXPECT_EQ(Get(plankEnd, VAR_ground_z), 0) << "only the plank instance itself";
    for (CInstance* i : {plank, plankEnd}) EXPECT_EQ(Get(i, VAR_pick_up_sound), SND_snd_grab_wood0);
    EXPECT_TRUE(errors.empty()) << errors.back();
}

// The sheet's step keeps both ends at -10 and damps both ends' speeds by
// 0.5 + 0.5 s, s falling from 1 to 0 as the sheet is stretched by 0 to 5.
TEST_F(Material, AStretchedSheetIsDamped)
{
    const struct {
        double stretch, factor;
    } cases[] = {{-3, 1}, {0, 1}, {2.5, 0.75}, {5, 0.5}, {8, 0.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stretch);
        CInstance* sheet = Lying(OBJ_obj_golfplaat, 300, 300, 5);
        CInstance* end = Of(sheet, VAR_ander);
        Move(end, 300 + 240 + c.stretch, 300, 5);
        Put(end, VAR_ground_z, 0);
        for (CInstance* i : {sheet, end})
            for (GameVariable speed : {VAR_hspd, VAR_vspd, VAR_zspd}) Put(i, speed, 2);
        Event(vls_Object_obj_golfplaat_Step_0, sheet);
        for (CInstance* i : {sheet, end}) {
            for (GameVariable speed : {VAR_hspd, VAR_vspd, VAR_zspd}) EXPECT_NEAR(Get(i, speed), 2 * c.factor, 1e-9);
            EXPECT_EQ(Get(i, VAR_ground_z), -10);
        }
        Destroy(sheet);
        Destroy(end);
    }
    EXPECT_TRUE(errors.empty()) << errors.back();
}

TEST_F(Material, ASheetCanBeStoodOnOnlyWhileFastened)
{
    CInstance* sheet = Lying(OBJ_obj_golfplaat, 300, 300, 5);
    for (double joints : {0.0, 1.0, 0.0}) {
        Put(sheet, VAR_vastgemaakt_count, joints);
        Event(vls_Object_obj_golfplaat_Step_0, sheet);
        EXPECT_EQ(Get(sheet, VAR_standable), joints > 0 ? 1 : 0) << joints;
    }
    EXPECT_TRUE(errors.empty()) << errors.back();
}

// A sheet fastened by one joint stays fastened when picked up; by two it is
// freed in the step in which it is picked up.
TEST_F(Material, PickingUpASheetFastenedTwiceFreesIt)
{
    for (int joints : {1, 2}) {
        SCOPED_TRACE(joints);
        CInstance* left = Lying(OBJ_obj_balk, 200, 200, 30);
        CInstance* right = Lying(OBJ_obj_balk, 200, 420, 30);
        CInstance* sheet = Lying(OBJ_obj_golfplaat, 240, 180, 40);
        GameCode_CallScript(vls_Script_connect_balken, caller, caller, Id(sheet), 0, Id(left), 0);
        if (joints == 2) GameCode_CallScript(vls_Script_connect_balken, caller, caller, Id(sheet), 1, Id(right), 0);
        ASSERT_EQ(Get(sheet, VAR_vastgemaakt_count), joints);
        Put(Of(sheet, VAR_ander), VAR_pick_up_count, 1);
        Event(vls_Object_obj_golfplaat_Step_0, sheet);
        if (joints == 1) {
            EXPECT_EQ(Get(sheet, VAR_vastgemaakt_count), 1);
            EXPECT_EQ(Get(left, VAR_golfplaat_point_occupied, 0), sheet->id);
        } else {
            EXPECT_EQ(Get(sheet, VAR_vastgemaakt_count), 0);
            EXPECT_TRUE(Get(left, VAR_golfplaat_point_occupied, 0) == GAME_NOONE);
            EXPECT_TRUE(Get(right, VAR_golfplaat_point_occupied, 0) == GAME_NOONE);
        }
        for (CInstance* i : {left, right, sheet}) {
            Destroy(Of(i, VAR_ander));
            Destroy(i);
        }
    }
    EXPECT_TRUE(errors.empty()) << errors.back();
}

// --- Stick ----------------------------------------------------------------------------------------------

TEST_F(Material, ANewStickLiesFreeAndFlat)
{
    CInstance* stick = Create(OBJ_obj_stok, 400, 300);
    EXPECT_EQ(Get(stick, VAR_radius), 22);
    EXPECT_EQ(Get(stick, VAR_ground_z), -22);
    EXPECT_EQ(Text(stick, VAR_name), "stick");
    EXPECT_EQ(Text(stick, VAR_state), "free");
    EXPECT_TRUE(IsNoone(stick, VAR_my_balk));
    EXPECT_EQ(Get(stick, VAR_tak_index), -1);
    EXPECT_EQ(Get(stick, VAR_tak_inited), 1);
    EXPECT_EQ(Get(stick, VAR_mass), 3);
    EXPECT_EQ(Get(stick, VAR_standable), 0);
    EXPECT_EQ(Get(stick, VAR_sta_radius), 2);
    EXPECT_EQ(Get(stick, VAR_craftable), 1);
    EXPECT_EQ(Get(stick, VAR_pick_up_sound), SND_snd_grab_wood0);
    EXPECT_EQ(GameCode_GetBuiltin(stick, BVAR_alarm, 0).Real(), 4);
    EXPECT_EQ(Get(stick, VAR_xtarg), 400);
    EXPECT_EQ(Get(stick, VAR_ztarg), Get(stick, VAR_z));
    const double sound = Get(stick, VAR_andere_sound);
    EXPECT_TRUE(sound == SND_snd_treeLeafFall0 || sound == SND_snd_treeLeafFall1) << sound;
    EXPECT_GE(Get(stick, VAR_angle), 0);
    EXPECT_LT(Get(stick, VAR_angle), 360);
    // The step keeps the state's name and landing sound.
    Event(vls_Object_obj_stok_Step_0, stick);
    EXPECT_EQ(Text(stick, VAR_name), "stick");
    EXPECT_EQ(Get(stick, VAR_drop_sound), SND_snd_objectLand_wood0);
    GameCode_Set(stick, VAR_state, GValue("tak"));
    Event(vls_Object_obj_stok_Step_0, stick);
    EXPECT_EQ(Text(stick, VAR_name), "branch");
    EXPECT_EQ(Get(stick, VAR_drop_sound), sound);
    EXPECT_TRUE(errors.empty()) << errors.back();
}

// Four steps after creation a stick within 30 of a fence option is made
// into a fence section there and goes; at 31 it stays a stick for good. A
// spawner's stick checks after one step; the spawner stays.
TEST_F(Material, AStickNextToAFenceOptionBecomesAFence)
{
    CInstance* option = Create(OBJ_obj_hek_optie, 400, 300);
    ASSERT_NE(option, nullptr);
    // The option's two posts, far enough not to touch the sticks.
    CInstance* posts[] = {Create(OBJ_obj_paaltje, 300, 300), Create(OBJ_obj_paaltje, 500, 300)};
    for (CInstance* p : posts) GameCode_Set(p, VAR_next_hekjes_count, GValue(0));
    GameCode_Set(option, VAR_paaltje1, GValue(double(posts[0]->id)));
    GameCode_Set(option, VAR_paaltje2, GValue(double(posts[1]->id)));
    CInstance* near = Create(OBJ_obj_stok, 429, 300);
    CInstance* far = Create(OBJ_obj_stok, 400, 331);
    const int nearId = near->id, farId = far->id;
    Frames(3);
    EXPECT_TRUE(Exists(nearId));
    Frames(1);
    EXPECT_FALSE(Exists(nearId)) << "the fence check ran in the fourth step";
    EXPECT_TRUE(Exists(farId));
    Frames(10);
    EXPECT_TRUE(Exists(farId));
    CInstance* spawner = Create(OBJ_obj_stok_spawner, 410, 310);
    CInstance* made = nullptr;
    CInstance* self = caller;
    CInstance* other = caller;
    for (GameWith with(self, other, OBJ_obj_stok); with.Next();)
        if (self->id != farId) made = self;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(GameCode_GetBuiltin(made, BVAR_alarm, 0).Real(), 1);
    const int madeId = made->id;
    Frames(1);
    EXPECT_FALSE(Exists(madeId));
    EXPECT_TRUE(Exists(spawner));
    EXPECT_TRUE(errors.empty()) << errors.back();
}

// The free stick's drawing pass: an item again once it slides slower than 1,
// held at its holder's angle plus its spin, drawn as a bar with its shadow.
TEST_F(Material, AFreeStickBecomesAnItemAgainOnceItSlowsDown)
{
    CInstance* stick = Create(OBJ_obj_stok, 400, 300);
    Put(stick, VAR_is_item, 0);
    Put(stick, VAR_hspd, 1);
    Put(stick, VAR_vspd, 0);
    const double lines = Get(world, VAR_shadow_lines);
    Event(vls_Object_obj_stok_Draw_0, stick);
    EXPECT_EQ(Get(stick, VAR_is_item), 0) << "still sliding at 1";
    EXPECT_EQ(Get(world, VAR_shadow_lines), lines + 1);
    Put(stick, VAR_hspd, 0.9);
    Event(vls_Object_obj_stok_Draw_0, stick);
    EXPECT_EQ(Get(stick, VAR_is_item), 1);
    EXPECT_EQ(Get(stick, VAR_hold_radius), 22);
    EXPECT_EQ(Get(stick, VAR_sleep_item), 0);
    Put(stick, VAR_pick_up_count, 1);
    Put(stick, VAR_pick_up_angle, 30);
    Put(stick, VAR_angle_speed, 10);
    Event(vls_Object_obj_stok_Draw_0, stick);
    EXPECT_DOUBLE_EQ(Get(stick, VAR_angle), 130);
    EXPECT_DOUBLE_EQ(Get(stick, VAR_angle_speed), 9.4);
    EXPECT_FLOAT_EQ(Pos(stick, BVAR_depth),
                     Run(vls_Script_position_to_depth, 400, 300, Get(stick, VAR_z)).Real());
    EXPECT_TRUE(errors.empty()) << errors.back();
}

// A branch hanging on a felled trunk: drawn once, it snaps to its place on
// the trunk; dragged by the player less than 28 from it, it springs back;
// more, and it breaks off and the player lets go.
TEST_F(Material, ABranchPulledFarEnoughBreaksOff)
{
    CInstance* player = Create(OBJ_man, 3000, 3000);
    CInstance* trunk = Lying(OBJ_obj_balk, 300, 300, 10);
    const std::pair<GameVariable, double> frame[] = {{VAR_up_x, 1},   {VAR_up_y, 0},    {VAR_up_z, 0},
                                                     {VAR_for_x, 0},  {VAR_for_y, -1},  {VAR_for_z, 0},
                                                     {VAR_side_x, 0}, {VAR_side_y, 0},  {VAR_side_z, 1},
                                                     {VAR_ground_z, 0}, {VAR_screen_dr, 0}, {VAR_takken_count_real, 1}};
    for (const auto& [v, value] : frame) Put(trunk, v, value);
    Put(trunk, VAR_leaf_color, 0x44AA44);
    const std::pair<GameVariable, double> branch[] = {
        {VAR_tak_t, 0.5},   {VAR_tak_length, 40}, {VAR_tak_xoff, 20},     {VAR_tak_yoff, 0},
        {VAR_tak_zoff, 10}, {VAR_tak_radius, 10}, {VAR_tak_blad_angle, 0}, {VAR_tak_wobble, 1}, {VAR_tak_wobblerot, 0}};
    for (const auto& [v, value] : branch) Put(trunk, v, 0, value);
    CInstance* stick = Create(OBJ_obj_stok, 420, 300);
    GameCode_SetBuiltin(stick, BVAR_alarm, 0, GValue(0));
    GameCode_Set(stick, VAR_state, GValue("tak"));
    Put(stick, VAR_tak_inited, 0);
    Put(stick, VAR_tak_index, 0);
    Put(stick, VAR_my_balk, trunk->id);
    Event(vls_Object_obj_stok_Draw_0, stick);
    // The branch grows from the trunk's middle (mx, 300, 10), 20 up and 10 along the trunk.
    const double mx = 300 + Get(trunk, VAR_length) / 2;
    EXPECT_NEAR(Get(stick, VAR_xtarg), mx + 0.85 * 10, 1e-9);
    EXPECT_NEAR(Get(stick, VAR_ytarg), 300, 1e-9);
    EXPECT_NEAR(Get(stick, VAR_ztarg), 10 + 0.85 * 20, 1e-9);
    EXPECT_FLOAT_EQ(Pos(stick, BVAR_x), Get(stick, VAR_xtarg));
    EXPECT_EQ(Get(stick, VAR_z), Get(stick, VAR_ztarg));
    EXPECT_EQ(Get(stick, VAR_tak_inited), 1);
    EXPECT_EQ(Get(stick, VAR_radius), 10);
    EXPECT_EQ(Text(stick, VAR_name), "branch");
    EXPECT_EQ(Get(stick, VAR_craftable), 0);
    EXPECT_EQ(Get(stick, VAR_sleep_item), 1);
    EXPECT_EQ(Get(stick, VAR_hold_radius), 5);
    EXPECT_NEAR(Get(trunk, VAR_tak_wobble, 0), 0.95, 1e-12);
    // Dragged 30 from its target (24 after the fifth it eases back): it springs back.
    const double tx = Get(stick, VAR_xtarg), tz = Get(stick, VAR_ztarg);
    Put(player, VAR_item, stick->id);
    Put(stick, VAR_pick_up_count, 1);
    Move(stick, tx + 30, 300, tz);
    Put(stick, VAR_hspd, 0);
    Event(vls_Object_obj_stok_Draw_0, stick);
    EXPECT_EQ(Text(stick, VAR_state), "tak");
    EXPECT_NEAR(Get(stick, VAR_hspd), (tx - (tx + 24)) * 0.2 * 0.95, 1e-4);
    // Dragged 40 (32 after easing) by nobody: no break.
    Put(stick, VAR_pick_up_count, 0);
    Move(stick, tx + 40, 300, tz);
    Event(vls_Object_obj_stok_Draw_0, stick);
    EXPECT_EQ(Text(stick, VAR_state), "tak");
    // Held by the player: it breaks off.
    Put(stick, VAR_pick_up_count, 1);
    Move(stick, tx + 40, 300, tz);
    Event(vls_Object_obj_stok_Draw_0, stick);
    EXPECT_EQ(Text(stick, VAR_state), "free");
    EXPECT_TRUE(IsNoone(stick, VAR_my_balk));
    EXPECT_EQ(Get(stick, VAR_is_item), 0);
    EXPECT_EQ(Get(stick, VAR_radius), 16);
    EXPECT_EQ(Get(trunk, VAR_takken_count_real), 0);
    EXPECT_TRUE(IsNoone(player, VAR_item));
    EXPECT_EQ(Get(player, VAR_forced_let_go), 1);
    // From now on a free stick.
    Event(vls_Object_obj_stok_Draw_0, stick);
    EXPECT_EQ(Text(stick, VAR_name), "stick");
    EXPECT_EQ(Get(stick, VAR_craftable), 1);
    EXPECT_TRUE(errors.empty()) << errors.back();
}

// --- Rock -----------------------------------------------------------------------------------------------

TEST_F(Material, ARockFallsThroughNothingAndRestsOnTheGround)
{
    CInstance* rock = Create(OBJ_obj_rock, 400, 300);
    EXPECT_EQ(Get(rock, VAR_radius), 16);
    EXPECT_EQ(Text(rock, VAR_name), "rock");
    EXPECT_EQ(Get(rock, VAR_ground_z), -16);
    EXPECT_EQ(Get(rock, VAR_mass), 3);
    EXPECT_EQ(Get(rock, VAR_sta_radius), 2);
    EXPECT_EQ(Get(rock, VAR_sta_z_offset), 10);
    EXPECT_EQ(Get(rock, VAR_do_collision), 0);
    EXPECT_EQ(Get(rock, VAR_drop_sound), SND_snd_objectLand_stone0);
    EXPECT_EQ(Get(rock, VAR_craftable), 1);
    EXPECT_EQ(Get(rock, VAR_standable), 1);
    EXPECT_EQ(Get(rock, VAR_hold_radius), -1);
    Put(rock, VAR_z, 60);
    Frames(1);
    EXPECT_EQ(Get(rock, VAR_hold_radius), 16);
    EXPECT_EQ(Get(rock, VAR_hold_dist), 16);
    Frames(120);
    EXPECT_EQ(Get(rock, VAR_z), 0);
    // Its depth follows its position in its step.
    Move(rock, 250, 120, 0);
    Event(vls_Object_obj_rock_Step_0, rock);
    EXPECT_FLOAT_EQ(Pos(rock, BVAR_depth), Run(vls_Script_position_to_depth, 250, 120, 0).Real());
    EXPECT_TRUE(errors.empty()) << errors.back();
}

} // namespace
