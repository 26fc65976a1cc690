// The body physics' scalar, distance and segment scripts, the polygon test, the
// nearest-instance query and the counted lists, run through the game's own
// link record and helper layer on instances of the game's objects.
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

#include "GameFixture.h"

// Runs the geometry and list scripts on known inputs and compares return values, and the variables
// some of them leave on the calling instance, with values worked out by hand. Scripts are reached
// through Run, built-ins through GameCode_Call, and script arrays are built from and read back
// into vectors. Several tests depend on call order, because a later check expects values left by
// an earlier call. Expectations are exact where the arithmetic allows it and use a tolerance for
// the iterative segment search. Each test ends by requiring that no errors were collected.
VLS_FUNCTION(vls_Script_getsign);
VLS_FUNCTION(vls_Script_dot);
VLS_FUNCTION(vls_Script_point_dist);
VLS_FUNCTION(vls_Script_point_dist_3d);
VLS_FUNCTION(vls_Script_point_dist_squared);
VLS_FUNCTION(vls_Script_point_dist_3d_squared);
VLS_FUNCTION(vls_Script_sqrt_);
VLS_FUNCTION(vls_Script_lerp_angle);
VLS_FUNCTION(vls_Script_ease);
VLS_FUNCTION(vls_Script_sagitta);
VLS_FUNCTION(vls_Script_point_line_distance_3d_squared);
VLS_FUNCTION(vls_Script_point_line_distance_3d);
VLS_FUNCTION(vls_Script_point_line_distance_2d_squared);
VLS_FUNCTION(vls_Script_point_line_projection_3d);
VLS_FUNCTION(vls_Script_line_line_distance_3d_squared);
VLS_FUNCTION(vls_Script_sphere_line_collision);
VLS_FUNCTION(vls_Script_is_in_polygon);
VLS_FUNCTION(vls_Script_instance_nth_nearest);
VLS_FUNCTION(vls_Script_is_in_ignore_list);
VLS_FUNCTION(vls_Script_add_to_ignore_list);
VLS_FUNCTION(vls_Script_remove_from_ignore_list);
VLS_FUNCTION(vls_Script_remove_from_array);
VLS_FUNCTION(vls_Script_ds_list_contains);

namespace {

class BodyGeometry : public GameFixture {
protected:
    // Reads a result that a script left in a variable of the calling instance, such as res_proj_x
    // or t0. The value is that of the last call that wrote it, so read it before running another
    // such script.
    double Var(const char* name) { return harness.GetReal(caller, name); }
    // A new script array of the given numbers.
    GValue Array(const std::vector<double>& values)
    {
        // The array is created at full length, filled with 0, and then set element by element. An
        // empty vector gives an array of length 0, which the polygon and removal tests use.
        GValue array = GameCode_Call(caller, caller, BFN_array_create, double(values.size()), 0);
        for (size_t k = 0; k < values.size(); ++k)
            GameCode_Call(caller, caller, BFN_array_set, array, double(k), values[k]);
        return array;
    }
    // Takes the length from the array itself rather than from the caller, so a script that
    // shortened or lengthened the array would fail the comparison.
    std::vector<double> Elements(const GValue& array)
    {
        std::vector<double> out;
        const int n = GameCode_Call(caller, caller, BFN_array_length_1d, array).Int32();
        for (int k = 0; k < n; ++k) out.push_back(GameCode_Element(array, k).Real());
        return out;
    }
};

TEST_F(BodyGeometry, ScalarPrimitivesGiveTheWorkedValues)
{
    // 2^24 is where single precision stops holding every whole number: 2^24 + 1 rounds back to
    // 2^24. The row that expects p24 shows by this that coordinates are rounded before the
    // distance is taken.
    const double p24 = 16777216.0;
    // The scripts run while this table is being built, and the loop below merely compares.
    // lerp_angle returns the turn to make, not the new angle: from 350 to 10 is +20, so half of it
    // is 10. sagitta(5,2) is the root of 5² - (5 - 2)², which is 4; a height of 12 makes that
    // negative and the result is 0.
    struct Case {
        const char* name;
        double got, expected;
    } cases[] = {
        {"getsign(0)", Run(vls_Script_getsign, 0).Real(), 1},
        {"getsign(-0.5)", Run(vls_Script_getsign, -0.5).Real(), -1},
        {"getsign(1e-300)", Run(vls_Script_getsign, 1e-300).Real(), 1},
        {"dot", Run(vls_Script_dot, 1, 2, 3, 4, 5, 6).Real(), 32},
        {"point_dist 3-4-5", Run(vls_Script_point_dist, 0, 0, 3, 4).Real(), 5},
        {"point_dist single", Run(vls_Script_point_dist, 0, 0, 1, 1).Real(), 1.4142135381698608},
        {"point_dist_squared(0,0,1,1)", Run(vls_Script_point_dist_squared, 0, 0, 1, 1).Real(), 2},
        {"point_dist rounds coordinates", Run(vls_Script_point_dist, 0, 0, p24 + 1, 0).Real(), p24},
        {"point_dist below epsilon", Run(vls_Script_point_dist, 0, 0, 1e-11, 0).Real(), 0},
        {"point_dist_3d same point", Run(vls_Script_point_dist_3d, 1, 2, 3, 1, 2, 3).Real(), 0},
        {"point_dist_3d_squared", Run(vls_Script_point_dist_3d_squared, 0, 0, 0, 1, 2, 2).Real(), 9},
        {"point_dist_squared", Run(vls_Script_point_dist_squared, 1, 1, 4, 5).Real(), 25},
        {"sqrt_(9)", Run(vls_Script_sqrt_, 9).Real(), 3},
        {"sqrt_(0)", Run(vls_Script_sqrt_, 0).Real(), 0},
        {"sqrt_(-4)", Run(vls_Script_sqrt_, -4).Real(), 0},
        {"sqrt_(-1e-12)", Run(vls_Script_sqrt_, -1e-12).Real(), 0},
        {"lerp_angle(350,10,0.5)", Run(vls_Script_lerp_angle, 350, 10, 0.5).Real(), 10},
        {"lerp_angle(10,350,1)", Run(vls_Script_lerp_angle, 10, 350, 1).Real(), -20},
        {"lerp_angle(0,180,1)", Run(vls_Script_lerp_angle, 0, 180, 1).Real(), 180},
        {"lerp_angle(180,0,1)", Run(vls_Script_lerp_angle, 180, 0, 1).Real(), 180},
        {"lerp_angle(t=0)", Run(vls_Script_lerp_angle, 30, 100, 0).Real(), 0},
        {"ease(10,0,0.25)", Run(vls_Script_ease, 10, 0, 0.25).Real(), 8.75},
        {"sagitta(5,2)", Run(vls_Script_sagitta, 5, 2).Real(), 4},
        {"sagitta(5,0)", Run(vls_Script_sagitta, 5, 0).Real(), 0},
        {"sagitta(5,10)", Run(vls_Script_sagitta, 5, 10).Real(), 0},
        {"sagitta(5,12)", Run(vls_Script_sagitta, 5, 12).Real(), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;
    // Pairs of t and expected value. Below one half the curve follows 2t², so 0.25 gives 0.125 of
    // 10; above, it mirrors this, so 0.75 gives 8.75. A t outside 0 to 1 is held at the nearer
    // end.
    const double eases[][2] = {{-1, 0}, {0, 0}, {0.25, 1.25}, {0.5, 5}, {0.75, 8.75}, {1, 10}, {2, 10}};
    for (const auto& e : eases) EXPECT_EQ(Run(vls_Script_ease, 0, 10, e[0]).Real(), e[1]) << "ease t=" << e[0];
    EXPECT_TRUE(errors.empty());
}

TEST_F(BodyGeometry, PointAgainstSegment)
{
    // The segment runs from the origin to (10, 0, 0). Flag 1 holds the projection to the segment:
    // for (15, 3) it stops at 10 and gives 25 + 9 = 34. Flag 0 uses the endless line and gives 9.
    // A flag of 0.5 acts like 0. The dot field is a length along the segment, not a fraction.
    struct Case {
        double px, py, pz, flag;
        double result, length, dot, projX;
    } cases[] = {
        {0, 5, 0, 1, 25, 10, 0, 0},   {15, 3, 0, 1, 34, 10, 10, 10}, {15, 3, 0, 0, 9, 10, 15, 15},
        {-4, 0, 0, 0, 0, 10, -4, -4}, {-4, 0, 0, 1, 16, 10, 0, 0},   {-4, 0, 0, 0.5, 0, 10, -4, -4},
    };
    for (const Case& c : cases) {
        // The optional length may be left out, given as -1 or given correctly, and all three must
        // agree. NaN is just this loop's mark for leaving it out and is not passed to the script.
        for (const double given : {std::numeric_limits<double>::quiet_NaN(), -1.0, 10.0}) {
            const GValue d = std::isnan(given)
                                 ? Run(vls_Script_point_line_distance_3d_squared, c.px, c.py, c.pz, 0, 0, 0, 10, 0, 0,
                                       c.flag)
                                 : Run(vls_Script_point_line_distance_3d_squared, c.px, c.py, c.pz, 0, 0, 0, 10, 0, 0,
                                       c.flag, given);
            EXPECT_EQ(d.Real(), c.result) << c.px << " flag " << c.flag << " length " << given;
            EXPECT_EQ(Var("res_line_length"), c.length);
            EXPECT_EQ(Var("res_proj_dot"), c.dot);
            EXPECT_EQ(Var("res_proj_x"), c.projX);
            EXPECT_EQ(Var("res_proj_y"), 0);
            EXPECT_EQ(Var("res_proj_z"), 0);
        }
    }
    EXPECT_EQ(Run(vls_Script_point_line_distance_3d, 0, 5, 0, 0, 0, 0, 10, 0, 0, 1).Real(), 5);
    // A marker value: the 2D script must leave the z result alone, so 77 has to survive the call.
    harness.Set(caller, "res_proj_z", 77);
    EXPECT_EQ(Run(vls_Script_point_line_distance_2d_squared, 3, 4, 0, 0, 10, 0, 1).Real(), 16);
    EXPECT_EQ(Var("res_proj_x"), 3);
    EXPECT_EQ(Var("res_proj_z"), 77);
    // This script returns a fraction of the segment, so 5 of 10 is 0.5. With the flag set, x = 20
    // is held at 1; without it the result is 2.
    EXPECT_EQ(Run(vls_Script_point_line_projection_3d, 5, 7, 0, 0, 0, 0, 10, 0, 0, 1).Real(), 0.5);
    EXPECT_EQ(Run(vls_Script_point_line_projection_3d, 20, 0, 0, 0, 0, 0, 10, 0, 0, 1).Real(), 1);
    EXPECT_EQ(Run(vls_Script_point_line_projection_3d, 20, 0, 0, 0, 0, 0, 10, 0, 0, 0).Real(), 2);
    EXPECT_TRUE(errors.empty());
}

TEST_F(BodyGeometry, SegmentSearchKeepsItsHalvingRule)
{
    // The closest pair at A's fraction 0.3 is lost: the search climbs toward 0.25.
    double d = Run(vls_Script_line_line_distance_3d_squared, 0, 0, 0, 10, 0, 0, 3, -5, 2, 3, 5, 2, 20).Real();
    // The fraction ends at 0.25 - 2^-21, so the point on A is at x = 2.4999952 instead of 3. The
    // squared distance is then 4 + 0.5000048², not the true minimum of 4.
    EXPECT_NEAR(d, 4.2500048, 5e-8);
    EXPECT_NEAR(Var("res_a_t"), 0.2499995, 5e-8);
    // The projection results describe the point on the second segment: (3, 0, 2), which lies 5
    // along from its start at y = -5.
    EXPECT_EQ(Var("res_proj_dot"), 5);
    EXPECT_EQ(Var("res_proj_x"), 3);
    EXPECT_NEAR(Var("res_proj_y"), 0, 1e-12);
    EXPECT_EQ(Var("res_proj_z"), 2);
    // Here the closest fraction is the starting value 0.5, yet the search steps away and climbs
    // back, ending about 1.4e-6 short. That leaves 1.4e-5 in x, or 2e-10 when squared.
    d = Run(vls_Script_line_line_distance_3d_squared, 0, 0, 0, 10, 0, 0, 5, -5, 2, 5, 5, 2, 20).Real();
    EXPECT_NEAR(d, 4.0000000002, 5e-10);
    EXPECT_NEAR(Var("res_a_t"), 0.4999986, 5e-8);
    // Parallel overlapping segments tie at every probe; so does a first segment of zero length.
    d = Run(vls_Script_line_line_distance_3d_squared, 0, 0, 0, 10, 0, 0, 0, 1, 0, 10, 1, 0, 20).Real();
    EXPECT_EQ(d, 1);
    // A tie moves the fraction down. Starting at 0.5 and subtracting 1/4, 1/8 and so on for 20
    // steps leaves 2^-21; the five steps of the next call leave 2^-6.
    EXPECT_EQ(Var("res_a_t"), std::pow(0.5, 21));
    d = Run(vls_Script_line_line_distance_3d_squared, 2, 3, 0, 2, 3, 0, 0, 0, 0, 10, 0, 0, 5).Real();
    EXPECT_EQ(d, 9);
    EXPECT_EQ(Var("res_a_t"), std::pow(0.5, 6));
    // With no steps the fraction stays at 0.5, so x = 5 is measured against x = 3: 2² + 2² = 8.
    d = Run(vls_Script_line_line_distance_3d_squared, 0, 0, 0, 10, 0, 0, 3, -5, 2, 3, 5, 2, 0).Real();
    EXPECT_EQ(d, 8);
    EXPECT_EQ(Var("res_a_t"), 0.5);
    EXPECT_TRUE(errors.empty());
}

TEST_F(BodyGeometry, RayAgainstSphere)
{
    EXPECT_EQ(Run(vls_Script_sphere_line_collision, 5, 0, 0, 1, 0, 0, 0, 1, 0, 0).Real(), 1);
    EXPECT_EQ(Var("t0"), 4);
    EXPECT_EQ(Var("t1"), 6);
    EXPECT_EQ(Var("t"), 4);
    EXPECT_EQ(Var("hit_x"), 4);
    // The ray starts at the centre of a sphere of radius 2, so the near crossing lies behind it
    // and the far one at 2 is the hit.
    EXPECT_EQ(Run(vls_Script_sphere_line_collision, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0).Real(), 1);
    EXPECT_EQ(Var("t"), 2);
    EXPECT_EQ(Var("t1"), 2);
    EXPECT_EQ(Var("hit_x"), 2);
    // The sphere lies wholly behind the start, with crossings at -6 and -4. The far one replaces
    // the negative near one in t0, and as it is negative too the script returns 0 without touching
    // t.
    EXPECT_EQ(Run(vls_Script_sphere_line_collision, -5, 0, 0, 1, 0, 0, 0, 1, 0, 0).Real(), 0);
    EXPECT_EQ(Var("t0"), -4);
    EXPECT_EQ(Var("t1"), -4);
    EXPECT_EQ(Var("t"), 2); // unchanged
    // A miss and a ray of zero length write nothing.
    for (const double length : {1.0, 0.0}) {
        // The ray along x passes 2 from the centre of a sphere of radius 1. The values checked
        // here are those left by the calls above, so the order of the calls in this test matters.
        EXPECT_EQ(Run(vls_Script_sphere_line_collision, 0, 2, 0, 1, 0, 0, 0, length, 0, 0).Real(), 0);
        EXPECT_EQ(Var("t0"), -4);
        EXPECT_EQ(Var("t"), 2);
        EXPECT_EQ(Var("hit_x"), 2);
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(BodyGeometry, PolygonTestByTheEvenOddRule)
{
    // The second shape is the same square with a notch cut down to (5, 5), so (5, 8) is outside
    // while (1, 8) and (9, 8) are inside. On the square's borders, x = 0 and y = 0 count as
    // inside, x = 10 and y = 10 as outside.
    const GValue sx = Array({0, 10, 10, 0}), sy = Array({0, 0, 10, 10});
    const GValue nx = Array({0, 10, 10, 5, 0}), ny = Array({0, 0, 10, 5, 10});
    struct Case {
        const GValue *xs, *ys;
        double px, py, inside;
    } cases[] = {
        {&sx, &sy, 5, 5, 1},  {&sx, &sy, 15, 5, 0}, {&sx, &sy, -1, 5, 0}, {&sx, &sy, 0, 5, 1},
        {&sx, &sy, 10, 5, 0}, {&sx, &sy, 5, 0, 1},  {&sx, &sy, 5, 10, 0}, {&nx, &ny, 5, 8, 0},
        {&nx, &ny, 5, 3, 1},  {&nx, &ny, 1, 8, 1},  {&nx, &ny, 9, 8, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(vls_Script_is_in_polygon, *c.xs, *c.ys, c.px, c.py).Real(), c.inside) << c.px << "," << c.py;
    // Fewer than three corners enclose nothing. With two, the same edge is walked there and back,
    // so a crossing is counted twice and cancels out.
    const GValue empty = Array({}), one = Array({3}), two = Array({0, 10}), twoY = Array({0, 10});
    EXPECT_EQ(Run(vls_Script_is_in_polygon, empty, empty, 0, 0).Real(), 0);
    EXPECT_EQ(Run(vls_Script_is_in_polygon, one, one, 1, 3).Real(), 0);
    for (const double py : {-1.0, 2.0, 5.0, 9.0}) EXPECT_EQ(Run(vls_Script_is_in_polygon, two, twoY, 1, py).Real(), 0);
    EXPECT_TRUE(errors.empty());
}

TEST_F(BodyGeometry, NthNearestInstance)
{
    // Must run before any obj_balk is created, since it checks the answer when there are none.
    EXPECT_EQ(Run(vls_Script_instance_nth_nearest, 0, 0, OBJ_obj_balk, 1).Real(), GAME_NOONE);
    // Boxes of obj_balk instances: their distances from the point are what the built-in measures.
    CInstance* a = harness.CreateInstance(OBJ_obj_balk, 1000, 0);
    CInstance* b = harness.CreateInstance(OBJ_obj_balk, 1600, 0);
    CInstance* c = harness.CreateInstance(OBJ_obj_balk, 3000, 0);
    auto distance = [&](CInstance* i) {
        return GameCode_Call(i, i, BFN_distance_to_point, 1500, 0).Real();
    };
    // Nearest first: b, a, then c.
    ASSERT_LT(distance(b), distance(a));
    ASSERT_LT(distance(a), distance(c));
    // A rank under 1 gives the nearest, one beyond the count gives the farthest, and a fraction is
    // cut off, so 2.9 means 2.
    const std::pair<double, CInstance*> rows[] = {{1, b}, {2, a}, {3, c}, {7, c}, {0, b}, {-3, b}, {2.9, a}};
    for (const auto& [n, expected] : rows)
        EXPECT_EQ(Run(vls_Script_instance_nth_nearest, 1500, 0, OBJ_obj_balk, n).Real(), expected->id) << n;
    EXPECT_TRUE(errors.empty());
}

TEST_F(BodyGeometry, NthNearestTiesComeOutInTheQueuesOrder)
{
    // Three instances at one point: every distance is 0. The with-loop visits
    // the newest first (z, y, x); the queue then gives the first added, then the
    // last one moved into its place, then the middle one.
    CInstance* x = harness.CreateInstance(OBJ_obj_balk, 50, 50);
    CInstance* y = harness.CreateInstance(OBJ_obj_balk, 50, 50);
    CInstance* z = harness.CreateInstance(OBJ_obj_balk, 50, 50);
    std::vector<CInstance*> visited;
    // The with-loop changes the self and other it is given, so it works on copies and caller stays
    // as it was for Run.
    CInstance* self = caller;
    CInstance* other = caller;
    for (GameWith with(self, other, OBJ_obj_balk); with.Next();) visited.push_back(self);
    // Also guards the indexing below, which reads three entries.
    ASSERT_EQ(visited.size(), 3u);
    (void)x, (void)y, (void)z;
    // Taking z leaves x moved into the first place ahead of y, hence indices 0, 2, 1.
    const CInstance* expected[] = {visited[0], visited[2], visited[1]};
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(Run(vls_Script_instance_nth_nearest, 50, 50, OBJ_obj_balk, n).Real(), expected[n - 1]->id) << n;
    EXPECT_TRUE(errors.empty());
}

TEST_F(BodyGeometry, RemoveFromArrayClosesTheGapInPlace)
{
    // n is the count in use and the result is the new count; the array keeps its length. Removing
    // 5 takes out the first match, shifts the rest down and leaves the last value doubled: {7, 5,
    // 9, 9} with 3 in use. With n = 2 the 9 lies beyond the count and is not found. A difference
    // of 1e-11 still counts as equal.
    struct Case {
        std::vector<double> before;
        double n, v;
        std::vector<double> after;
        double result;
    } cases[] = {
        {{5, 7, 5, 9}, 4, 5, {7, 5, 9, 9}, 3}, {{5, 7, 5, 9}, 4, 8, {5, 7, 5, 9}, 4},
        {{5, 7, 5, 9}, 4, 9, {5, 7, 5, 9}, 3}, {{5, 7, 5, 9}, 2, 9, {5, 7, 5, 9}, 2},
        {{5, 7}, 0, 5, {5, 7}, 0},             {{}, 0, 5, {}, 0},
        {{5, 7, 5, 9}, 4, 5 + 1e-11, {7, 5, 9, 9}, 3},
    };
    for (const Case& c : cases) {
        // A fresh array for each case, because the script changes the one it is given.
        const GValue array = Array(c.before);
        EXPECT_EQ(Run(vls_Script_remove_from_array, array, c.n, c.v).Real(), c.result) << c.v;
        EXPECT_EQ(Elements(array), c.after) << c.v;
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(BodyGeometry, IgnoreListsAreOneSidedAndCounted)
{
    CInstance* a = harness.CreateInstance(OBJ_obj_moveable);
    CInstance* b = harness.CreateInstance(OBJ_obj_moveable);
    const GValue ia(double(a->id)), ib(double(b->id));
    // Both instances start with a count of 0, so the counts checked below come from this test's
    // own calls.
    for (CInstance* i : {a, b}) {
        GameCode_Set(i, VAR_ignore_list, 0, GValue(GAME_NOONE));
        GameCode_Set(i, VAR_ignore_list_length, GValue(0));
    }
    auto ignored = [&](const GValue& p, const GValue& q) { return Run(vls_Script_is_in_ignore_list, p, q).Real(); };
    // Old entries beyond the counts are never read.
    GameCode_Set(a, VAR_ignore_list, 0, ib);
    EXPECT_EQ(ignored(ia, ib), 0);
    Run(vls_Script_add_to_ignore_list, ib, ia);
    // The entry is in b's list alone, yet the pair is ignored whichever way round it is asked.
    EXPECT_EQ(ignored(ia, ib), 1);
    EXPECT_EQ(ignored(ib, ia), 1);
    // The arguments are in the opposite order to the add, and the entry is still found and taken
    // out of b's list.
    Run(vls_Script_remove_from_ignore_list, ia, ib);
    EXPECT_EQ(harness.GetReal(b, "ignore_list_length"), 0);
    EXPECT_EQ(harness.GetReal(a, "ignore_list_length"), 0);
    EXPECT_EQ(ignored(ia, ib), 0);
    // Twice entered, once removed: still ignored; removed again: free. b's list stays.
    Run(vls_Script_add_to_ignore_list, ia, ib);
    Run(vls_Script_add_to_ignore_list, ia, ib);
    // An unrelated entry in b's list, there to show that removing the pair a and b leaves it in
    // place.
    Run(vls_Script_add_to_ignore_list, ib, GValue(12345));
    EXPECT_EQ(harness.GetReal(a, "ignore_list_length"), 2);
    Run(vls_Script_remove_from_ignore_list, ia, ib);
    EXPECT_EQ(harness.GetReal(a, "ignore_list_length"), 1);
    EXPECT_EQ(harness.GetReal(b, "ignore_list_length"), 1);
    EXPECT_EQ(ignored(ia, ib), 1);
    Run(vls_Script_remove_from_ignore_list, ia, ib);
    EXPECT_EQ(harness.GetReal(a, "ignore_list_length"), 0);
    EXPECT_EQ(GameCode_Get(b, VAR_ignore_list, 0).Real(), 12345);
    EXPECT_EQ(ignored(ia, ib), 0);
    EXPECT_TRUE(errors.empty());
}

TEST_F(BodyGeometry, ListContains)
{
    const GValue list = GameCode_Call(caller, caller, BFN_ds_list_create);
    // One call adds both values, 4 and 8.
    GameCode_Call(caller, caller, BFN_ds_list_add, list, 4, 8);
    EXPECT_EQ(Run(vls_Script_ds_list_contains, list, 4).Real(), 1);
    EXPECT_EQ(Run(vls_Script_ds_list_contains, list, 8).Real(), 1);
    EXPECT_EQ(Run(vls_Script_ds_list_contains, list, 5).Real(), 0);
    // The runtime does not free a list by itself, so it is destroyed by hand.
    GameCode_Call(caller, caller, BFN_ds_list_destroy, list);
    EXPECT_TRUE(errors.empty());
}

} // namespace
