// The helper layer of the game's code (game/Game_Runtime.h), run through the
// game's own container and link record with every built-in group registered:
// values, comparisons and compound assignment, own variables whole and by
// element, globals, built-in variables through their setters, texts, calls of
// built-ins, scripts and scripts by index, with-loops, and the generated tables.
#include <cmath>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Object/Object_Main.h"
#include "Files/Script/Script_Main.h"
#include "Files/Variable/Variable_Access.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Support_DsTables.h"
#include "GameFixture.h"
#include "Host/Concurrency/HostConcurrency.h"

VLS_FUNCTION(vls_Script_point_dist_3d);

namespace {

using HelperLayer = GameFixture;

std::string TextOf(const GValue& value) { return value.Text() ? value.Text() : "<not a string>"; }

TEST_F(HelperLayer, ComparesWithTheEpsilonAndTakesTruthAboveHalf)
{
    const double cases[][4] = {
        // a, b, greater, equal
        {1, 1 + 1e-11, 0, 1}, {1 + 2e-10, 1, 1, 0}, {1, 1 + 2e-10, 0, 0}, {-3, -3, 0, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GameCode_Greater(c[0], c[1]), c[2] != 0) << c[0] << " " << c[1];
        EXPECT_EQ(GameCode_Equal(c[0], c[1]), c[3] != 0) << c[0] << " " << c[1];
        EXPECT_EQ(GameCode_Less(c[0], c[1]), c[2] == 0 && c[3] == 0) << c[0] << " " << c[1];
    }
    EXPECT_TRUE(GameCode_True(0.51));
    EXPECT_FALSE(GameCode_True(0.5));
    EXPECT_FALSE(GameCode_True(GValue()));
    // Two numbers are compared inline: the same order as the general comparison
    // for non-finite numbers, bools, integers and texts beside them.
    GValue yes;
    RValue_SetBool(&yes.value, true);
    const GValue values[] = {0, -0.0, 1e-11, 2.5, INFINITY, -INFINITY, NAN, yes, GValue::Int64(2), "2"};
    for (const GValue& a : values)
        for (const GValue& b : values)
            EXPECT_EQ(RValue_Compare(&a.value, &b.value, MathEpsilon), RValue_CompareSlow(&a.value, &b.value, MathEpsilon))
                << a.Real() << " " << b.Real();
}

// One noone test and one flag rule for every kind of value.
TEST_F(HelperLayer, NooneAndFlagsByTheEnginesComparisonForEveryKind)
{
    GValue int32;
    int32.value.kind = KIND_INT32;
    int32.value.v32 = GAME_NOONE;
    GValue array = GameCode_Call(caller, caller, BFN_array_create, 1, GAME_NOONE);
    struct Case {
        const char* what;
        GValue value;
        bool noone;
    };
    const Case cases[] = {
        {"noone", GAME_NOONE, true},
        {"within the epsilon", GAME_NOONE + 1e-11, true},
        {"beyond the epsilon", GAME_NOONE + 1e-9, false},
        {"a 64-bit integer", GValue::Int64(GAME_NOONE), true},
        {"a 32-bit integer", int32, true},
        {"another number", GAME_ALL, false},
        {"a text", "-4", false},
        {"undefined", GValue(), false},
        {"an array holding noone", array, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GameCode_IsNoone(c.value), c.noone) << c.what;
        EXPECT_EQ(game::IsNoone(c.value), c.noone) << c.what;
    }
    const std::pair<GValue, bool> flags[] = {
        {1, true}, {0.99, false}, {1.5, true}, {-1, false}, {"2", true}, {GValue(), false}, {GValue::Int64(3), true},
    };
    for (const auto& [flag, on] : flags) EXPECT_EQ(GameCode_FlagOn(flag), on) << flag.Real();
    EXPECT_TRUE(errors.empty());
}

// One rule each for an unchosen -1, for a character holding an instance and
// for calming a sheep, whichever file of the game asks.
TEST_F(HelperLayer, MinusOneHeldAndCalmedByOneRule)
{
    GValue int32;
    int32.value.kind = KIND_INT32;
    int32.value.v32 = -1;
    const std::pair<GValue, bool> minusOnes[] = {
        {-1, true},          {-1 + 1e-11, true}, {-1 + 1e-9, false}, {GValue::Int64(-1), true},
        {int32, true},       {"-1", false},      {GValue(), false},  {GAME_NOONE, false},
    };
    for (const auto& [value, unchosen] : minusOnes) EXPECT_EQ(game::IsMinusOne(value), unchosen) << value.Real();

    // No character at all: nobody holds anything, and the test stops nothing.
    CInstance* self = caller;
    CInstance* other = caller;
    CInstance* letter = harness.CreateInstance(OBJ_obj_letter, 0, 0);
    const GValue id(double(letter->id));
    EXPECT_FALSE(game::Holds(self, other, OBJ_man, id));
    EXPECT_FALSE(game::Holds(self, other, OBJ_buurman, id));
    CInstance* man = harness.CreateInstance(OBJ_man, 0, 0);
    GameCode_Set(man, VAR_item, GValue(GAME_NOONE));
    EXPECT_FALSE(game::Holds(self, other, OBJ_man, id));
    GameCode_Set(man, VAR_item, id);
    EXPECT_TRUE(game::Holds(self, other, OBJ_man, id));
    EXPECT_FALSE(game::Holds(self, other, OBJ_buurman, id));
    GameCode_Set(man, VAR_item, GValue("letter"));
    EXPECT_FALSE(game::Holds(self, other, OBJ_man, id));

    // Held (a short idle) and landed on (a longer one).
    CInstance* sheep = harness.CreateInstance(OBJ_obj_schaap, 0, 0);
    for (double idle : {0.05, 0.5}) {
        GameCode_Set(sheep, VAR_state, GValue("lopen"));
        GameCode_Set(sheep, VAR_panic_timer, GValue(0));
        game::CalmSheep(GValue(double(sheep->id)), idle);
        EXPECT_EQ(TextOf(GameCode_Get(sheep, VAR_state)), "idle");
        EXPECT_EQ(GameCode_Get(sheep, VAR_panic_timer).Real(), 3);
        EXPECT_EQ(GameCode_Get(sheep, VAR_loop_timer).Real(), idle);
    }
    EXPECT_TRUE(errors.empty());
}

// lengthdir, point_direction and lerp give the bound built-ins' results, bit
// for bit, for numbers of every size, non-finite ones and other kinds.
TEST_F(HelperLayer, TheMathsShortFormsGiveTheBuiltInsResults)
{
    const double inf = INFINITY, nan = NAN;
    const GValue values[] = {0, 1, -1.5, 0.1, 33.3, 359.99, 1e7, -1e-12, inf, -inf, nan, GValue::Int64(5)};
    auto same = [](const GValue& a, const GValue& b) {
        return a.Kind() == b.Kind() && (std::isnan(a.Real()) ? std::isnan(b.Real()) : a.Real() == b.Real());
    };
    for (const GValue& a : values)
        for (const GValue& b : values) {
            EXPECT_TRUE(same(game::Ldx(a, b), GameCode_Call(caller, caller, BFN_lengthdir_x, a, b)))
                << a.Real() << " " << b.Real();
            EXPECT_TRUE(same(game::Ldy(a, b), GameCode_Call(caller, caller, BFN_lengthdir_y, a, b)))
                << a.Real() << " " << b.Real();
            EXPECT_TRUE(same(game::Dir(a, b, b, a), GameCode_Call(caller, caller, BFN_point_direction, a, b, b, a)))
                << a.Real() << " " << b.Real();
            for (const GValue& t : {GValue(0.25), GValue(-2), GValue(nan), b}) {
                EXPECT_TRUE(same(game::Lerp(a, b, t), GameCode_Call(caller, caller, BFN_lerp, a, b, t)))
                    << a.Real() << " " << b.Real() << " " << t.Real();
                EXPECT_TRUE(same(game::Clamp(a, b, t), GameCode_Call(caller, caller, BFN_clamp, a, b, t)))
                    << a.Real() << " " << b.Real() << " " << t.Real();
            }
            EXPECT_TRUE(same(game::Min(a, b), GameCode_Call(caller, caller, BFN_min, a, b))) << a.Real() << " " << b.Real();
            if (a.IsNumber() && b.IsNumber()) {
                // point_dist_3d on numbers: the built-in's distance, 0 when not above the epsilon.
                GValue d = GameCode_Call(caller, caller, BFN_point_distance_3d, a, b, 0.5, b, a, -3);
                if (!GameCode_Greater(d, GValue(0))) d = GValue(0);
                EXPECT_TRUE(same(GValue(GameCode_Distance3D(a.Real(), b.Real(), 0.5, b.Real(), a.Real(), -3)), d))
                    << a.Real() << " " << b.Real();
                EXPECT_TRUE(same(Run(vls_Script_point_dist_3d, a, b, 0.5, b, a, -3), d)) << a.Real() << " " << b.Real();
            }
            EXPECT_TRUE(same(game::Max(a, b), GameCode_Call(caller, caller, BFN_max, a, b))) << a.Real() << " " << b.Real();
        }
    // Of two equal numbers min and max keep the first: 0 and -0 tell which.
    EXPECT_TRUE(std::signbit(game::Min(-0.0, 0).Real()));
    EXPECT_FALSE(std::signbit(game::Max(0, -0.0).Real()));
    // Negation: the number times -1, as the operator gives it.
    for (const GValue& a : values) EXPECT_TRUE(same(-a, GameCode_NegSlow(a))) << a.Real();
    // Values the built-ins refuse stop the game with the built-in's own error.
    EXPECT_THROW(game::Lerp(GValue(), 1, 0.5), ScriptStopped);
    EXPECT_THROW(game::Ldx("a", 1), ScriptStopped);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("lerp argument 1 incorrect type (undefined)"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("lengthdir_x argument 1 incorrect type (string)"), std::string::npos) << errors[1];
}

// The list short forms read what ds_list_find_value and ds_list_size give for
// every index and id kind: a held list's marks stay with the list, an index
// outside it is undefined, and an id that names no list goes to the built-in
// (its result undefined).
// The draw colour setter leaves the colour draw_set_colour leaves, for every
// kind of colour value: numbers (fractions, negatives, beyond 32 bits), bools,
// integers of both widths and a text.
TEST_F(HelperLayer, TheDrawColourSetterGivesTheBuiltInsColour)
{
    auto integer = [](uint32_t kind, int64_t bits) {
        RValue v;
        v.v64 = bits;
        v.flags = 0;
        v.kind = kind;
        return GValue(v);
    };
    RValue truth;
    truth.val = 1.0;
    truth.flags = 0;
    truth.kind = KIND_BOOL;
    const GValue colours[] = {GValue(0xFF8040),
                              GValue(-1.5),
                              GValue(1e12),
                              GValue(4294967296.0 + 255),
                              GValue(0.999),
                              GValue(truth),
                              integer(KIND_INT32, 0x123456),
                              integer(KIND_INT64, (int64_t(1) << 32) + 0xABCDEF),
                              GValue::Int64(-2),
                              GValue("255")};
    for (const GValue& colour : colours) {
        Draw_SetColour(0x010203);
        GameCode_Call(caller, caller, BFN_draw_set_colour, colour);
        const uint32_t expected = Draw_GetColour();
        Draw_SetColour(0x010203);
        GameCode_SetDrawColour(caller, caller, colour);
        EXPECT_EQ(Draw_GetColour(), expected) << colour.Kind() << " " << colour.Real();
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(HelperLayer, ListReadsGiveTheBuiltInsResults)
{
    const GValue list = GameCode_Call(caller, caller, BFN_ds_list_create);
    const GValue held = GameCode_Call(caller, caller, BFN_ds_list_create);
    GameCode_Call(caller, caller, BFN_ds_list_add, list, 2.5, "text");
    GameCode_Call(caller, caller, BFN_ds_list_add, list, held);
    g_DsLists.Get(list.Int32())->Get(2)->kind |= DS_MARK_LIST; // as ds_list_mark_as_list marks it
    auto same = [](const GValue& a, const GValue& b) {
        if (a.value.kind != b.value.kind) return false;
        if (a.IsString()) return std::string(a.Text()) == b.Text();
        return a.Kind() == KIND_UNDEFINED || a.Real() == b.Real();
    };
    for (const GValue& id : {list, GValue(list.Real() + 0.4), GValue(4321), GValue(-1)})
        for (int32_t i : {-1, 0, 1, 2, 3, 1000}) {
            const GValue direct = GameCode_ListValue(caller, caller, id, i);
            EXPECT_TRUE(same(direct, GameCode_Call(caller, caller, BFN_ds_list_find_value, id, i))) << i;
            EXPECT_TRUE(same(GameCode_ListSize(caller, caller, id), GameCode_Call(caller, caller, BFN_ds_list_size, id)));
        }
    EXPECT_EQ(GameCode_ListValue(caller, caller, list, 2).value.kind, uint32_t(KIND_NUMBER)) << "the mark stays in the list";
    EXPECT_EQ(GameCode_ListValue(caller, caller, list, 1000).Kind(), uint32_t(KIND_UNDEFINED));
    EXPECT_TRUE(errors.empty());
    GameCode_Call(caller, caller, BFN_ds_list_destroy, list);
}

TEST_F(HelperLayer, CompoundAssignmentGoesThroughTheRuntimesOperators)
{
    struct Case {
        const char* what;
        GValue left, right;
        std::function<void(GValue&, const GValue&)> op;
        GValue expected;
        const char* error; // the operator error, or null
    };
    auto add = [](GValue& l, const GValue& r) { l += r; };
    auto sub = [](GValue& l, const GValue& r) { l -= r; };
    auto mul = [](GValue& l, const GValue& r) { l *= r; };
    auto div = [](GValue& l, const GValue& r) { l /= r; };
    auto inc = [](GValue& l, const GValue&) { ++l; };
    auto dec = [](GValue& l, const GValue&) { --l; };
    const Case cases[] = {
        {"number +=", 5, 2, add, 7, nullptr},
        {"text +=", "ab", "cd", add, "abcd", nullptr},
        {"int64 +=", GValue::Int64(7), 2, add, GValue::Int64(9), nullptr},
        {"undefined right", 5, GValue(), add, 5, nullptr},
        {"number -=", 10, 4, sub, 6, nullptr},
        {"number *=", 3, 4, mul, 12, nullptr},
        {"number /=", 7, 2, div, 3.5, nullptr},
        {"number ++", 1, GValue(), inc, 2, nullptr},
        {"number --", 0, GValue(), dec, -1, nullptr},
        {"undefined +=", GValue(), 1, add, GValue(), "invalid type for += lhs=undefined (type=5), rhs=1 (type=0)"},
        {"text -=", "ab", 1, sub, GValue(), "invalid type for -= lhs=ab (type=1), rhs=1 (type=0)"},
        {"undefined ++", GValue(), GValue(), inc, GValue(), "invalid type for ++ lhs=undefined (type=5), rhs=1 (type=0)"},
        {"text --", "x", GValue(), dec, GValue(), "invalid type for -- lhs=x (type=1), rhs=1 (type=0)"},
    };
    for (const Case& c : cases) {
        errors.clear();
        GValue left = c.left;
        if (c.error) {
            EXPECT_THROW(c.op(left, c.right), ScriptStopped) << c.what;
            ASSERT_EQ(errors.size(), 1u) << c.what;
            EXPECT_EQ(errors[0], c.error) << c.what;
            continue;
        }
        c.op(left, c.right);
        EXPECT_TRUE(errors.empty()) << c.what;
        EXPECT_EQ(left.Kind(), c.expected.Kind()) << c.what;
        EXPECT_TRUE(GameCode_Equal(left, c.expected)) << c.what << ": " << left.Real();
    }
}

TEST_F(HelperLayer, BuiltInVariablesAreSetThroughTheirSetters)
{
    struct Case {
        GameBuiltinVariable variable;
        int32_t index;
        double value;
        double readBack;
        std::function<double(CInstance*)> field;
    };
    const Case cases[] = {
        {BVAR_depth, VARIABLE_NO_INDEX, 17.25, 17.25, [](CInstance* i) { return double(i->depth); }},
        // depth is held in single precision
        {BVAR_depth, VARIABLE_NO_INDEX, -727379969.5, double(float(-727379969.5)), [](CInstance* i) { return double(i->depth); }},
        {BVAR_x, VARIABLE_NO_INDEX, 12.5, 12.5, [](CInstance* i) { return double(i->x); }},
        {BVAR_y, VARIABLE_NO_INDEX, -3.75, -3.75, [](CInstance* i) { return double(i->y); }},
        {BVAR_alarm, 3, 40, 40, [](CInstance* i) { return double(i->GetAlarm(3)); }},
        {BVAR_alarm, 0, 1, 1, [](CInstance* i) { return double(i->GetAlarm(0)); }},
        {BVAR_visible, VARIABLE_NO_INDEX, 0, 0, [](CInstance* i) { return double(i->visible); }},
        {BVAR_image_index, VARIABLE_NO_INDEX, 2.5, 2.5, [](CInstance* i) { return double(i->imageIndex); }},
        {BVAR_sprite_index, VARIABLE_NO_INDEX, SPR_spr_circle_8, 1, [](CInstance* i) { return double(i->spriteIndex); }},
    };
    for (const Case& c : cases) {
        if (c.index == VARIABLE_NO_INDEX)
            GameCode_SetBuiltin(caller, c.variable, c.value);
        else
            GameCode_SetBuiltin(caller, c.variable, c.index, c.value);
        EXPECT_EQ(c.field(caller), c.readBack) << c.variable << " " << c.index;
        EXPECT_EQ(GameCode_GetBuiltin(caller, c.variable, c.index).Real(), c.readBack) << c.variable;
        // The same through a target: the instance's id, then its object.
        GameCode_SetBuiltinOn(caller->id, c.variable, c.index, 0);
        EXPECT_EQ(c.field(caller), 0) << c.variable;
        GameCode_SetBuiltinOn(OBJ_obj_moveable, c.variable, c.index, c.value);
        EXPECT_EQ(GameCode_GetBuiltinOn(caller->id, c.variable, c.index).Real(), c.readBack) << c.variable;
    }
    EXPECT_EQ(caller->GetAlarm(5), -1) << "other alarms stay unset";
    // Every instance of an object; an object without instances stops the game.
    CInstance* second = harness.CreateInstance(OBJ_o_camera, 1, 1);
    GameCode_SetBuiltinOn(OBJ_o_camera, BVAR_depth, 99);
    EXPECT_EQ(camera->depth, 99);
    EXPECT_EQ(second->depth, 99);
    EXPECT_THROW(GameCode_SetBuiltinOn(OBJ_obj_gat, BVAR_depth, 1), ScriptStopped);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Unable to find any instance for object index '50' name 'obj_gat'");
}

TEST_F(HelperLayer, OwnVariablesHoldNumbersTextsAndArrays)
{
    GameCode_Set(caller, VAR_use_text, "oepsie");
    EXPECT_EQ(TextOf(GameCode_Get(caller, VAR_use_text)), "oepsie");
    GameCode_Set(caller, VAR_use_text, 4);
    EXPECT_EQ(GameCode_Get(caller, VAR_use_text).Real(), 4);
    GameCode_Set(caller, VAR_use_text, GValue("z") + GValue(" to lift"));
    EXPECT_EQ(TextOf(GameCode_Get(caller, VAR_use_text)), "z to lift");
    // Elements of self's arrays: a write lengthens the array with zeros.
    struct Element {
        int32_t index;
        GValue value;
    };
    const Element elements[] = {{2, SCR_mission_tuin}, {0, SCR_mission_apples}, {1, SCR_mission_voetbal}};
    for (const Element& e : elements) GameCode_Set(caller, VAR_missions, e.index, e.value);
    for (const Element& e : elements) EXPECT_EQ(GameCode_Get(caller, VAR_missions, e.index).Real(), e.value.Real());
    EXPECT_EQ(GameCode_Get(caller, VAR_missions).Kind(), KIND_ARRAY);
    // Two dimensions: [entry, list].
    GameCode_Set(caller, VAR_menu_main, GameIndex(4, 1), "back");
    EXPECT_EQ(TextOf(GameCode_Get(caller, VAR_menu_main, GameIndex(4, 1))), "back");
    EXPECT_EQ(GameCode_Get(caller, VAR_menu_main, GameIndex(4, 0)).Real(), 0);
    EXPECT_TRUE(errors.empty());
    // Reading outside the array or indexing a number stops the game.
    const std::pair<std::function<void()>, const char*> failures[] = {
        {[&] { GameCode_Get(caller, VAR_missions, 5); }, "second index out of bounds request 0,5 maximum size is 3"},
        {[&] { GameCode_Get(caller, VAR_missions, GameIndex(1, 0)); }, "first index out of bounds request 1 maximum size is 1"},
        {[&] { GameCode_Get(caller, VAR_use_text, 0); }, "trying to index variable that is not an array"},
    };
    for (const auto& [read, message] : failures) {
        errors.clear();
        EXPECT_THROW(read(), ScriptStopped) << message;
        ASSERT_EQ(errors.size(), 1u) << message;
        EXPECT_EQ(errors[0], message);
    }
}

// The game's variables are the cells the engine's lookup by name reaches: a
// value written by one side is read by the other, before and after the game's
// code first found the cell, and names added at run time stay the built-ins'.
TEST_F(HelperLayer, OwnVariablesAreTheCellsTheBuiltInsReach)
{
    CInstance* i = harness.CreateInstance(OBJ_o_camera);
    const GValue id(double(i->id));
    auto builtinGet = [&](const char* name) { return GameCode_Call(caller, caller, BFN_variable_instance_get, id, name); };
    auto builtinSet = [&](const char* name, const GValue& v) {
        GameCode_Call(caller, caller, BFN_variable_instance_set, id, name, v);
    };
    auto exists = [&](const char* name) {
        return GameCode_True(GameCode_Call(caller, caller, BFN_variable_instance_exists, id, name));
    };
    // Read before anything was written: unset, and still not there for the built-ins.
    EXPECT_EQ(GameCode_Get(i, VAR_pitch).Kind(), KIND_UNSET);
    EXPECT_FALSE(exists("pitch"));
    struct Step {
        bool byGame; // written by the game's code, else by variable_instance_set
        GValue value;
    };
    const Step steps[] = {{false, 2.5}, {true, "text"}, {false, 7}, {true, GValue::Int64(9)}, {false, "last"}};
    for (const Step& step : steps) {
        if (step.byGame)
            GameCode_Set(i, VAR_pitch, step.value);
        else
            builtinSet("pitch", step.value);
        for (const GValue& got : {GameCode_Get(i, VAR_pitch), builtinGet("pitch"), GameCode_GetOn(id, VAR_pitch)}) {
            EXPECT_EQ(got.Kind(), step.value.Kind());
            if (step.value.IsString()) {
                EXPECT_EQ(TextOf(got), TextOf(step.value));
            } else {
                EXPECT_EQ(got.Real(), step.value.Real());
            }
        }
    }
    EXPECT_TRUE(exists("pitch"));
    // A name no game code knows lives beside them.
    builtinSet("vl_added_at_run_time", 4);
    EXPECT_EQ(builtinGet("vl_added_at_run_time").Real(), 4);
    EXPECT_EQ(TextOf(GameCode_Get(i, VAR_pitch)), "last");
    // Another instance of the object has cells of its own.
    CInstance* j = harness.CreateInstance(OBJ_o_camera);
    EXPECT_EQ(GameCode_Get(j, VAR_pitch).Kind(), KIND_UNSET);
    GameCode_Set(j, VAR_pitch, 1);
    EXPECT_EQ(TextOf(GameCode_Get(i, VAR_pitch)), "last");
    EXPECT_TRUE(errors.empty());
}

TEST_F(HelperLayer, ArrayElementsOfOtherInstancesAndGlobals)
{
    CInstance* world = harness.CreateInstance(OBJ_world);
    // An object index writes every instance; elements in between become 0.
    GameCode_SetOn(OBJ_world, VAR_shadow_bal_x, 0, 0);
    GameCode_SetOn(OBJ_world, VAR_shadow_bal_x, 2, 7.5);
    GameCode_SetOn(world->id, VAR_shadow_balls, 3);
    const double expected[] = {0, 0, 7.5};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(GameCode_GetOn(world->id, VAR_shadow_bal_x, i).Real(), expected[i]) << i;
    EXPECT_EQ(GameCode_GetOn(OBJ_world, VAR_shadow_balls).Real(), 3);
    // Outside the array a target's element reads 0, without an error.
    EXPECT_EQ(GameCode_GetOn(OBJ_world, VAR_shadow_bal_x, 9).Real(), 0);
    // No instance: the read is undefined, the writes reach nothing, and the
    // count's increment stops with the operator error for ++.
    GValue n = GameCode_GetOn(GAME_NOONE, VAR_shadow_balls);
    EXPECT_EQ(n.Kind(), KIND_UNDEFINED);
    GameCode_SetOn(GAME_NOONE, VAR_shadow_bal_x, 0, 1);
    EXPECT_THROW(++n, ScriptStopped);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "invalid type for ++ lhs=undefined (type=5), rhs=1 (type=0)");
    // Globals.
    GameCode_SetGlobal(VAR_appels, 3);
    GValue apples = GameCode_GetGlobal(VAR_appels);
    ++apples;
    GameCode_SetGlobal(VAR_appels, apples);
    EXPECT_EQ(GameCode_GetGlobal(VAR_appels).Real(), 4);
    EXPECT_NE(GameCode_Get(world, VAR_appels).Kind(), KIND_NUMBER) << "a global is not an instance's variable";
}

TEST_F(HelperLayer, BuiltInsTakeNumbersTextsAndHeldValues)
{
    struct Case {
        const char* what;
        std::function<GValue()> call;
        GValue expected;
    };
    const GValue held("hello");
    const Case cases[] = {
        {"a literal text", [&] { return GameCode_Call(caller, caller, BFN_string_length, "hello"); }, 5},
        {"a held text", [&] { return GameCode_Call(caller, caller, BFN_string_upper, held); }, "HELLO"},
        {"a made text", [&] { return GameCode_Call(caller, caller, BFN_string_upper, held + GValue("!")); }, "HELLO!"},
        {"sixteen arguments of every form",
         [&] {
             return GameCode_Call(caller, caller, BFN_choose, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, GValue(7));
         },
         7},
        {"sixteen arguments",
         [&] { return GameCode_Call(caller, caller, BFN_max, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15.5, -16); },
         15.5},
    };
    for (const Case& c : cases) {
        GValue result = c.call();
        EXPECT_EQ(result.Kind(), c.expected.Kind()) << c.what;
        EXPECT_TRUE(GameCode_Equal(result, c.expected)) << c.what << ": " << TextOf(result) << " " << result.Real();
    }
    // A map keyed by texts, as the world's level objects are.
    GValue map = GameCode_Call(caller, caller, BFN_ds_map_create);
    GameCode_Call(caller, caller, BFN_ds_map_add, map, "beam", OBJ_obj_balk);
    EXPECT_EQ(GameCode_Call(caller, caller, BFN_ds_map_find_value, map, "beam").Real(), OBJ_obj_balk);
    EXPECT_EQ(GameCode_Call(caller, caller, BFN_ds_map_find_value, map, "tree").Kind(), KIND_UNDEFINED);
    GameCode_Call(caller, caller, BFN_ds_map_destroy, map);
    EXPECT_TRUE(errors.empty());
}

// Native recursion until the stack left is below the script call's reserve.
void CallWhenTheStackIsNearlyUsed(const std::function<void()>& call, int depth = 0)
{
    volatile char frame[16 * 1024];
    frame[0] = char(depth);
    if (HostConcurrency_StackLeft() < 200 * 1024)
        call();
    else
        CallWhenTheStackIsNearlyUsed(call, depth + 1);
    frame[1] = frame[0];
}

TEST_F(HelperLayer, ScriptsRunDirectlyAndByTheirIndex)
{
    EXPECT_EQ(Run(vls_Script_point_dist_3d, 0, 0, 0, 3, 4, 12).Real(), 13);
    struct Case {
        GValue index;
        double result;
    };
    const Case cases[] = {
        {SCR_point_dist_3d, 13},
        {GValue(double(SCR_point_dist_3d) + 0.7), 13}, // the index is truncated
        {GAME_NOONE, 0},                               // no script: the number 0
        {GAME_SCRIPT_COUNT, 0},
    };
    for (const Case& c : cases) {
        GValue result = GameCode_CallScriptIndex(caller, caller, c.index, 0, 0, 0, 3, 4, 12);
        EXPECT_EQ(result.Kind(), KIND_NUMBER) << c.index.Real();
        EXPECT_EQ(result.Real(), c.result) << c.index.Real();
    }
    EXPECT_TRUE(errors.empty());
    // Runaway recursion: near the end of the stack the script does not run.
    EXPECT_THROW(CallWhenTheStackIsNearlyUsed([&] {
                     GameCode_CallScriptIndex(caller, caller, SCR_point_dist_3d, 0, 0, 0, 3, 4, 12);
                 }),
                 ScriptStopped);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Stack overflow detected - point_dist_3d");
}

// A read of another instance by id gives what the engine's lookup by target
// gives, for every kind of value and target: numbers, texts, arrays, unset
// variables, deactivated instances, ids of nothing and ids that are no number.
TEST_F(HelperLayer, ReadsByIdAgreeWithTheLookupByTarget)
{
    CInstance* other = harness.CreateInstance(OBJ_o_camera, 12.5, 7);
    CInstance* asleep = harness.CreateInstance(OBJ_o_camera, 3, 4);
    GameCode_Set(other, VAR_zoom, GValue(2.5));
    GameCode_Set(other, VAR_menu, GValue("text"));
    GameCode_Set(other, VAR_shadow_bal_x, 1, GValue(6));
    GameCode_Set(asleep, VAR_zoom, GValue(8));
    asleep->deactivated = true;
    const GValue targets[] = {GValue(double(other->id)), GValue(other->id + 0.75), GValue(double(asleep->id)),
                              GValue(999999),           GValue::Int64(other->id),  GValue("100000"),
                              GValue(OBJ_o_camera)};
    const GameVariable variables[] = {VAR_zoom, VAR_menu, VAR_shadow_bal_x, VAR_pitch};
    for (const GValue& target : targets)
        for (const GameVariable variable : variables) {
            SCOPED_TRACE(std::to_string(target.Real()) + " " + g_GameVariableRecords[variable].name);
            GValue expected;
            Variable_GetSlotOnTarget(target.Int32(), g_GameVariableRecords[variable].id - VARIABLE_ID_USER,
                                     VARIABLE_NO_INDEX, &expected.value);
            // The plain read, and the read of the target resolved once.
            for (const GValue& got : {GameCode_GetOn(target, variable), GameTarget(target).Get(variable)}) {
                EXPECT_EQ(got.Kind(), expected.Kind());
                if (expected.IsNumber()) {
                    EXPECT_EQ(got.Real(), expected.Real());
                }
                if (expected.IsString()) {
                    EXPECT_STREQ(got.Text(), expected.Text());
                }
                if (expected.Kind() == KIND_ARRAY) {
                    EXPECT_EQ(GameCode_Element(got, 1).Real(), 6);
                }
            }
            // An element, where there is one or no instance.
            if (expected.Kind() == KIND_ARRAY || expected.Kind() == KIND_UNDEFINED) {
                const GValue plain = GameCode_GetOn(target, variable, 1), once = GameTarget(target).Get(variable, 1);
                EXPECT_EQ(once.Kind(), plain.Kind());
                if (plain.IsNumber()) {
                    EXPECT_EQ(once.Real(), plain.Real());
                }
            }
        }
    for (const GValue& target : targets) {
        GValue expected;
        Variable_GetOnTarget(target.Int32(), g_GameVariableRecords[int(GAME_VARIABLE_COUNT) + int(BVAR_x)].id, VARIABLE_NO_INDEX,
                             &expected.value);
        for (const GValue& got : {GameCode_GetBuiltinOn(target, BVAR_x), GameTarget(target).Builtin(BVAR_x)}) {
            EXPECT_EQ(got.Kind(), expected.Kind()) << target.Real();
            if (expected.IsNumber()) {
                EXPECT_EQ(got.Real(), expected.Real()) << target.Real();
            }
        }
    }
    EXPECT_EQ(GameCode_GetOn(double(asleep->id), VAR_zoom).Real(), 8) << "a deactivated instance is read";
    EXPECT_EQ(GameCode_GetBuiltinOn(other->id + 0.75, BVAR_x).Real(), 12.5);
    // instance_exists and writes of a target resolved once do what the plain forms do.
    std::vector<GValue> tested(std::begin(targets), std::end(targets));
    tested.insert(tested.end(), {GValue(INFINITY), GValue(NAN), GValue(GAME_NOONE), GValue(GAME_SELF)});
    for (const GValue& target : tested)
        EXPECT_EQ(GameTarget(target).Exists(caller, caller), game::Exists(caller, caller, target)) << target.Real();
    // A write through the target reaches the instances the plain write reaches.
    CInstance* const instances[] = {camera, other, asleep};
    auto written = [&](auto write) {
        for (CInstance* instance : instances) GameCode_Set(instance, VAR_zoom, GValue(0));
        write();
        std::vector<double> zooms;
        for (CInstance* instance : instances) zooms.push_back(GameCode_Get(instance, VAR_zoom).Real());
        return zooms;
    };
    for (const GValue& target : targets)
        EXPECT_EQ(written([&] { GameTarget(target).Set(VAR_zoom, GValue(4.5)); }),
                  written([&] { GameCode_SetOn(target, VAR_zoom, GValue(4.5)); }))
            << target.Real();
    // The plain write reaches what the engine's write by target reaches, a
    // number (written in place by id) as a text.
    const int32_t zoomSlot = g_GameVariableRecords[VAR_zoom].id - VARIABLE_ID_USER;
    for (const GValue& target : targets) {
        EXPECT_EQ(written([&] { GameCode_SetOn(target, VAR_zoom, GValue(4.5)); }), written([&] {
                      RValue bits = GValue(4.5).value;
                      Variable_SetSlotOnTarget(target.Int32(), zoomSlot, VARIABLE_NO_INDEX, &bits);
                  })) << target.Real();
        auto texts = [&](auto write) {
            for (CInstance* instance : instances) GameCode_Set(instance, VAR_zoom, GValue(0));
            write();
            std::vector<std::string> got;
            for (CInstance* instance : instances) {
                const GValue zoom = GameCode_Get(instance, VAR_zoom);
                got.push_back(zoom.IsString() ? zoom.Text() : std::to_string(zoom.Real()));
            }
            return got;
        };
        const GValue text("wide");
        EXPECT_EQ(texts([&] { GameCode_SetOn(target, VAR_zoom, text); }), texts([&] {
                      RValue bits = text.value;
                      Variable_SetSlotOnTarget(target.Int32(), zoomSlot, VARIABLE_NO_INDEX, &bits);
                  })) << target.Real();
    }
    asleep->deactivated = false;
}

// Reads by id find their instance through the id table's remembered answers:
// an instance read, then deactivated, activated, destroyed, or an id read
// before its instance is made, each read gives what the lookup by target gives
// at that moment (a deactivated instance is read; a destroyed one is not).
TEST_F(HelperLayer, ReadsByIdFollowInstancesMadeDestroyedAndDeactivatedBetweenThem)
{
    CInstance* first = harness.CreateInstance(OBJ_o_camera, 12.5, 7);
    GameCode_Set(first, VAR_zoom, GValue(2.5));
    const int32_t firstId = first->id;
    auto expectAsTheLookup = [&](int32_t id, const std::string& when) {
        SCOPED_TRACE(when + " " + std::to_string(id));
        const GValue target{double(id)};
        GValue zoom, x;
        Variable_GetSlotOnTarget(id, g_GameVariableRecords[VAR_zoom].id - VARIABLE_ID_USER, VARIABLE_NO_INDEX,
                                 &zoom.value);
        Variable_GetOnTarget(id, g_GameVariableRecords[int(GAME_VARIABLE_COUNT) + int(BVAR_x)].id, VARIABLE_NO_INDEX,
                             &x.value);
        for (int read = 0; read < 2; ++read) { // the lookup, then its remembered answer
            const GValue gotZoom = GameCode_GetOn(target, VAR_zoom), gotX = GameCode_GetBuiltinOn(target, BVAR_x);
            EXPECT_EQ(gotZoom.Kind(), zoom.Kind());
            EXPECT_EQ(gotX.Kind(), x.Kind());
            if (zoom.IsNumber()) {
                EXPECT_EQ(gotZoom.Real(), zoom.Real());
            }
            if (x.IsNumber()) {
                EXPECT_EQ(gotX.Real(), x.Real());
            }
        }
        return GameCode_GetOn(target, VAR_zoom);
    };
    EXPECT_EQ(expectAsTheLookup(firstId, "made").Real(), 2.5);
    // Ids of instances not made yet, asked for before they are.
    for (int32_t k = 1; k <= 3; ++k)
        EXPECT_EQ(expectAsTheLookup(firstId + k, "not made").Kind(), KIND_UNDEFINED);
    GameCode_Call(caller, caller, BFN_instance_deactivate_object, firstId);
    ASSERT_TRUE(first->deactivated);
    EXPECT_EQ(expectAsTheLookup(firstId, "deactivated").Real(), 2.5);
    GameCode_Call(caller, caller, BFN_instance_activate_object, firstId);
    EXPECT_EQ(expectAsTheLookup(firstId, "activated again").Real(), 2.5);
    CInstance* second = harness.CreateInstance(OBJ_o_camera, 3, 4);
    GameCode_Set(second, VAR_zoom, GValue(6));
    ASSERT_GT(second->id, firstId);
    ASSERT_LE(second->id, firstId + 3) << "the instance takes one of the ids asked for";
    EXPECT_EQ(expectAsTheLookup(second->id, "made after it was asked for").Real(), 6);
    GameCode_Call(caller, caller, BFN_instance_destroy, firstId);
    ASSERT_TRUE(first->markedForDeletion);
    EXPECT_EQ(expectAsTheLookup(firstId, "destroyed").Kind(), KIND_UNDEFINED);
    EXPECT_EQ(expectAsTheLookup(second->id, "beside the destroyed one").Real(), 6);
}

// Reads by object index copy a plain variable from the object's first active
// instance: each read gives what the lookup by target gives as instances are
// deactivated, activated and destroyed, for a text (taken the value way), a
// fractional index, an object left with no instance and another object.
TEST_F(HelperLayer, ReadsByObjectIndexFollowTheFirstActiveInstance)
{
    const int32_t zoomSlot = g_GameVariableRecords[VAR_zoom].id - VARIABLE_ID_USER;
    auto expectAsTheLookup = [&](double target, const std::string& when) {
        SCOPED_TRACE(when + " " + std::to_string(target));
        GValue zoom;
        Variable_GetSlotOnTarget(int32_t(target), zoomSlot, VARIABLE_NO_INDEX, &zoom.value);
        const GValue got = GameCode_GetOn(GValue(target), VAR_zoom);
        EXPECT_EQ(got.Kind(), zoom.Kind());
        if (zoom.IsNumber()) {
            EXPECT_EQ(got.Real(), zoom.Real());
        }
        if (zoom.IsString()) {
            EXPECT_STREQ(got.Text(), zoom.Text());
        }
        return got;
    };
    GameCode_Set(camera, VAR_zoom, GValue(1.5));
    CInstance* second = harness.CreateInstance(OBJ_o_camera, 3, 4);
    GameCode_Set(second, VAR_zoom, GValue(6));
    EXPECT_EQ(expectAsTheLookup(OBJ_o_camera, "two instances").Real(), 1.5);
    EXPECT_EQ(expectAsTheLookup(double(OBJ_o_camera) + 0.75, "a fractional index").Real(), 1.5);
    GameCode_Call(caller, caller, BFN_instance_deactivate_object, camera->id);
    ASSERT_TRUE(camera->deactivated);
    EXPECT_EQ(expectAsTheLookup(OBJ_o_camera, "the first deactivated").Real(), 6);
    GameCode_Call(caller, caller, BFN_instance_activate_object, camera->id);
    EXPECT_EQ(expectAsTheLookup(OBJ_o_camera, "activated again").Real(), 1.5);
    GameCode_Set(camera, VAR_zoom, GValue("wide"));
    EXPECT_STREQ(expectAsTheLookup(OBJ_o_camera, "a text").Text(), "wide");
    GameCode_Call(caller, caller, BFN_instance_destroy, camera->id);
    ASSERT_TRUE(camera->markedForDeletion);
    EXPECT_EQ(expectAsTheLookup(OBJ_o_camera, "the first destroyed").Real(), 6);
    GameCode_Call(caller, caller, BFN_instance_destroy, second->id);
    EXPECT_EQ(expectAsTheLookup(OBJ_o_camera, "none left").Kind(), KIND_UNDEFINED);
    expectAsTheLookup(OBJ_world, "another object");
}

TEST_F(HelperLayer, ReadsAndWritesOtherInstancesAndRunsWithLoops)
{
    CInstance* second = harness.CreateInstance(OBJ_o_camera, 10, 10);
    // An object index: a read takes the first instance, a write goes to every instance.
    GameCode_SetOn(OBJ_o_camera, VAR_zoom, 3);
    EXPECT_EQ(harness.GetReal(camera, "zoom"), 3);
    EXPECT_EQ(harness.GetReal(second, "zoom"), 3);
    harness.Set(camera, "zoom", 5);
    EXPECT_EQ(GameCode_GetOn(OBJ_o_camera, VAR_zoom).Real(), 5);
    // An instance id reaches that instance only; an id of nothing reads undefined.
    GameCode_SetOn(second->id, VAR_zoom, 9);
    EXPECT_EQ(harness.GetReal(camera, "zoom"), 5);
    EXPECT_EQ(GameCode_GetOn(second->id, VAR_zoom).Real(), 9);
    EXPECT_EQ(GameCode_GetOn(999999, VAR_zoom).Kind(), KIND_UNDEFINED);
    // A with-loop over the object visits the newest first, with the runner as other.
    CInstance* self = caller;
    CInstance* other = nullptr;
    std::vector<int32_t> seen;
    for (GameWith with(self, other, OBJ_o_camera); with.Next();) {
        EXPECT_EQ(other, caller);
        seen.push_back(self->id);
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{second->id, camera->id}));
    EXPECT_EQ(self, caller);
    EXPECT_EQ(other, nullptr);
    // A target that addresses nothing runs the block no times.
    for (GameWith with(self, other, GAME_NOONE); with.Next();) ADD_FAILURE();
    // Optional arguments take their default when the count does not reach them.
    GValue one(1);
    RValue* args[] = {&one.value};
    EXPECT_EQ(GameCode_ArgOr(1, args, 0, 7).Real(), 1);
    EXPECT_EQ(GameCode_ArgOr(1, args, 1, 7).Real(), 7);
}

TEST_F(HelperLayer, TheGeneratedTablesAreBoundAndAgreeWithTheContainer)
{
    // Own variables bind to the variable-name table, built-in variables to
    // their entries, built-in functions to their table index.
    for (int i = 0; i < GAME_VARIABLE_COUNT; ++i)
        EXPECT_GE(g_GameVariableRecords[i].id, VARIABLE_ID_USER) << g_GameVariableRecords[i].name;
    for (int i = GAME_VARIABLE_COUNT; i < GAME_VARIABLE_COUNT + GAME_BUILTIN_VARIABLE_COUNT; ++i) {
        const CompiledVariable& record = g_GameVariableRecords[i];
        ASSERT_GE(record.id, 0) << record.name;
        ASSERT_LT(record.id, VARIABLE_ID_BUILTIN_LIMIT) << record.name;
        EXPECT_STREQ(Variable_BuiltinName(record.id), record.name);
    }
    for (int i = 0; i < GAME_BUILTIN_FUNCTION_COUNT; ++i) {
        const CompiledBuiltin& record = g_GameBuiltinRecords[i];
        ASSERT_GE(record.index, 0) << record.name;
        EXPECT_STREQ(Function_Get(record.index)->name, record.name);
    }
    // The index constants name the container's assets.
    EXPECT_EQ(GAME_OBJECT_COUNT, Object_Count());
    EXPECT_EQ(GAME_SCRIPT_COUNT, Script_Count());
    EXPECT_STREQ(Object_GetName(OBJ_o_camera), "o_camera");
    EXPECT_STREQ(Object_GetName(OBJ_intro), "intro");
    EXPECT_STREQ(Script_GetName(SCR_point_dist_3d), "point_dist_3d");
    EXPECT_STREQ(Sprite_GetName(SPR_spr_circle_256), "spr_circle_256");
    EXPECT_STREQ(Audio_GetName(SND_snd_ambience), "snd_ambience");
    EXPECT_STREQ(Font_GetName(FNT_fnt_waku), "fnt_waku");
}

} // namespace
