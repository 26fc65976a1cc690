// Path geometry (straight and smoothed, open and closed), edits, the path
// table filled from a packed PATH chunk, and the path built-ins.
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Path/Path_Class.h"
#include "Files/Path/Path_Main.h"
#include "Files/Runner/CommandLine.h"
#include "support/GameHarness.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The shared shape is a right angle with two legs of 100 units at speed 100: 200 units long when
// open, and a further 100 * sqrt(2) when the closing side from (100, 100) back to the start
// counts.
void AddCorner(CPath& path)
{
    path.AddPoint(0, 0, 100);
    path.AddPoint(100, 0, 100);
    path.AddPoint(100, 100, 100);
}

TEST(PathGeometry, NewPathIsStraightClosedWithPrecisionFour)
{
    CPath path;
    EXPECT_EQ(path.GetKind(), 0u);
    EXPECT_TRUE(path.GetClosed());
    EXPECT_EQ(path.GetPrecision(), 4);
    AddCorner(path);
    // Three points are given, so the fourth is the closing one. It adds the diagonal to the
    // length: 200 + 141.42 = 341.42.
    EXPECT_EQ(path.GetComputedCount(), 4); // the first point repeated at the end
    EXPECT_FLOAT_EQ(path.GetLength(), float(200 + 100 * std::sqrt(2.0)));
}

TEST(PathGeometry, OpenStraightPathInterpolatesAlongItsLength)
{
    CPath path;
    AddCorner(path);
    // Closing after the points are in must rebuild the computed list, or the length would still
    // include the diagonal.
    path.SetClosed(false);
    EXPECT_FLOAT_EQ(path.GetLength(), 200);
    struct Case {
        float f, x, y;
    };
    // The fraction is measured along the whole length of 200: 0.25 is 50 units, on the first leg
    // at (50, 0), and 0.75 is 150 units, halfway up the second. Fractions outside 0 to 1 are held
    // at the ends, so -0.5 gives the start and 1.5 the last point. The value 0.5 falls exactly on
    // the corner, where the two segments meet.
    for (const Case& c : {Case{0.25f, 50, 0}, Case{0.75f, 100, 50}, Case{-0.5f, 0, 0}, Case{1.5f, 100, 100}, Case{0.5f, 100, 0}}) {
        float x, y, speed;
        path.GetPosition(c.f, &x, &y, &speed);
        EXPECT_FLOAT_EQ(x, c.x) << c.f;
        EXPECT_FLOAT_EQ(y, c.y) << c.f;
        EXPECT_FLOAT_EQ(speed, 100) << c.f;
    }
    CPath empty;
    // The outputs start at 1, so the zeros below prove that a path without points still writes
    // them. Its speed answer is 100, not 0.
    float x = 1, y = 1, speed = 1;
    empty.GetPosition(0.5f, &x, &y, &speed);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    EXPECT_EQ(speed, 100.0f);
    EXPECT_EQ(empty.GetLength(), 0.0f);
}

TEST(PathGeometry, TimeDividesEachSegmentByItsMeanSpeed)
{
    struct Case {
        float s0, s1, time;
    };
    // Time is length * 100 / mean speed of the two ends. For speeds 100 and 300 the mean is 200,
    // so 100 units take 100 * 100 / 200 = 50; at a steady 50 they take 200.
    for (const Case& c : {Case{50, 50, 200}, Case{100, 300, 50}, Case{100, 100, 100}}) {
        CPath path;
        // An open path keeps this to one segment. Closed, the way back to the first point would
        // add its own length and time.
        path.SetClosed(false);
        path.AddPoint(0, 0, c.s0);
        path.AddPoint(100, 0, c.s1);
        EXPECT_FLOAT_EQ(path.GetTime(), c.time) << c.s0 << ", " << c.s1;
    }
}

TEST(PathGeometry, SmoothCornersAreCutByTheDistanceTestAndThePrecision)
{
    struct Case {
        int precision, addedPoints;
    };
    // An open smooth path keeps its two end points and adds points at the corner. Precision 4 adds
    // 2^4 - 1 = 15 by repeated halving. Precision 8 would give 255 by the same count but stops at
    // 31, because pieces that have become short enough are not halved again.
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{4, 15}, Case{8, 31}}) {
        CPath path;
        AddCorner(path);
        path.SetClosed(false);
        path.SetKind(1);
        path.SetPrecision(c.precision);
        // This has to be an ASSERT: the count is used right below to index the last computed
        // point.
        ASSERT_EQ(path.GetComputedCount(), 2 + c.addedPoints) << "precision " << c.precision;
        EXPECT_EQ(path.GetComputed(0).x, 0.0f);
        EXPECT_EQ(path.GetComputed(path.GetComputedCount() - 1).y, 100.0f);
        if (c.precision == 1) {
            // The curve runs between the middles of the legs, (50, 0) and (100, 50), with the
            // corner (100, 0) as its control point. Its middle weighs them 1/4, 1/2, 1/4: x = 12.5
            // + 50 + 25 = 87.5 and y = 0 + 0 + 12.5 = 12.5.
            EXPECT_FLOAT_EQ(path.GetComputed(1).x, 87.5f);
            EXPECT_FLOAT_EQ(path.GetComputed(1).y, 12.5f);
        }
    }
    // Legs of 4 units or less: one point at any precision.
    for (int precision : {1, 5, 8}) {
        CPath small;
        small.SetClosed(false);
        small.SetKind(1);
        small.SetPrecision(precision);
        // The legs are 8 units long, so their middles lie 4 units from the corner, which is the
        // limit itself. The result is one corner point between the two ends, 3 in total. Here the
        // settings come before the points; the loop above does it the other way round, and both
        // orders must work.
        small.AddPoint(0, 0, 100);
        small.AddPoint(8, 0, 100);
        small.AddPoint(8, 8, 100);
        EXPECT_EQ(small.GetComputedCount(), 3) << precision;
    }
    // With one point there is no corner to cut. The point stands as both start and end, which is
    // why the count is 2 and not 1.
    CPath single;
    single.SetKind(1);
    single.SetClosed(false);
    single.AddPoint(5, 5, 100);
    EXPECT_EQ(single.GetComputedCount(), 2);
}

TEST(PathGeometry, ClosedSmoothPathEndsWhereItStartsAndPrecisionZeroIsEmpty)
{
    CPath path;
    path.SetKind(1);
    AddCorner(path);
    const int n = path.GetComputedCount();
    // The comparison of first and last would mean little on a path with no curve points, so the
    // count is required to exceed the three given points.
    ASSERT_GT(n, 3);
    EXPECT_EQ(path.GetComputed(0).x, path.GetComputed(n - 1).x);
    EXPECT_EQ(path.GetComputed(0).y, path.GetComputed(n - 1).y);
    // A closed smooth path has no fixed end points, so without corner points nothing remains and
    // the length is 0. The open path in the test above still keeps its two ends at precision 0.
    path.SetPrecision(0);
    EXPECT_EQ(path.GetComputedCount(), 0);
    EXPECT_EQ(path.GetLength(), 0.0f);
}

TEST(PathGeometry, SettersClampAndPointQueriesDefault)
{
    CPath path;
    // Precision is held in the range 0 to 8: 12 becomes 8 and -3 becomes 0.
    path.SetPrecision(12);
    EXPECT_EQ(path.GetPrecision(), 8);
    path.SetPrecision(-3);
    EXPECT_EQ(path.GetPrecision(), 0);
    // Kind 2 is not stored as given; the path reads back as kind 0, the straight one.
    path.SetKind(2);
    EXPECT_EQ(path.GetKind(), 0u);
    AddCorner(path);
    // An index past the end gives the point (0, 0) with speed 1. This default differs from the
    // speed of 100 that GetPosition gives for an empty path.
    const PathPoint outside = path.GetPoint(5);
    EXPECT_EQ(outside.x, 0.0f);
    EXPECT_EQ(outside.y, 0.0f);
    EXPECT_EQ(outside.speed, 1.0f);
    path.InsertPoint(7, 1, 1, 1); // past the end: nothing
    path.InsertPoint(-1, 1, 1, 1);
    EXPECT_EQ(path.GetCount(), 3);
    // Inserting at 1 moves the old point 1 (x = 100) to index 2. Deleting index 1 brings it back,
    // and the final check relies on that as well as on ChangePoint ignoring index 9.
    path.InsertPoint(1, 50, 0, 100);
    EXPECT_EQ(path.GetPoint(1).x, 50.0f);
    path.DeletePoint(1);
    path.ChangePoint(9, 1, 1, 1);
    EXPECT_EQ(path.GetPoint(1).x, 100.0f);
}

TEST(PathGeometry, ReverseMirrorFlipRotateScaleShiftAndAppend)
{
    CPath path;
    for (int i = 0; i < 5; ++i)
        path.AddPoint(float(i * 10), float(i), 100);
    // An odd number of points is used so that there is a middle one, index 2, which a swap from
    // both ends must leave alone.
    path.Reverse();
    EXPECT_EQ(path.GetPoint(0).x, 40.0f);
    EXPECT_EQ(path.GetPoint(2).x, 20.0f); // the middle stays
    EXPECT_EQ(path.GetPoint(4).x, 0.0f);

    CPath square;
    square.AddPoint(0, 0, 100);
    square.AddPoint(20, 0, 100);
    square.AddPoint(20, 10, 100);
    float cx, cy;
    // The centre is that of the bounding box, x from 0 to 20 and y from 0 to 10. The mean of the
    // three points would be about (13.3, 3.3) instead.
    square.GetCentre(&cx, &cy);
    EXPECT_EQ(cx, 10.0f);
    EXPECT_EQ(cy, 5.0f);
    // The edits from here on build on one another, so each expected value depends on those before
    // it. Mirror turns x about 10 (0 becomes 20), Flip turns y about 5 (0 becomes 10), and Shift
    // then gives (21, 12).
    square.Mirror();
    EXPECT_EQ(square.GetPoint(0).x, 20.0f);
    square.Flip();
    EXPECT_EQ(square.GetPoint(0).y, 10.0f);
    square.Shift(1, 2);
    EXPECT_EQ(square.GetPoint(0).x, 21.0f);
    EXPECT_EQ(square.GetPoint(0).y, 12.0f);
    square.Scale(2, 1); // about the centre (11, 7)
    // The distance from the centre doubles: 11 + (21 - 11) * 2 = 31.
    EXPECT_EQ(square.GetPoint(0).x, 31.0f);

    CPath arm;
    arm.AddPoint(0, 0, 100);
    arm.AddPoint(10, 0, 100); // centre (5, 0)
    arm.Rotate(90);           // the right point turns upwards
    // y grows downwards, so upwards is -5. The comparison has a tolerance because sine and cosine
    // of 90 degrees are not exact in floating point.
    EXPECT_NEAR(arm.GetPoint(1).x, 5, 1e-5);
    EXPECT_NEAR(arm.GetPoint(1).y, -5, 1e-5);

    // Source and target are the same list here. The number of points must be fixed before copying
    // starts, or the loop would chase its own additions; two points become four.
    arm.Append(&arm);
    EXPECT_EQ(arm.GetCount(), 4);
    CPath copy;
    copy.Assign(&square);
    EXPECT_EQ(copy.GetCount(), 3);
    EXPECT_EQ(copy.GetPoint(0).x, 31.0f);
    // Equal lengths show that the copy has its computed points as well, not just the three given
    // ones.
    EXPECT_EQ(copy.GetLength(), square.GetLength());
}

// --- Table and built-ins ----------------------------------------------------------------

class PathTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Options, error state and the path table are globals shared by the tests, so they are put
        // into a known state here. Errors are kept quiet because several tests provoke them on
        // purpose.
        g_Options = CommandLineOptions{};
        g_Options.headless = true;
        g_RuntimeErrors.quietError = true;
        g_RuntimeErrors.endingByError = false;
        int id;
        // The function table outlives a single test, so the built-ins are registered only if
        // path_add is not found yet.
        if (!Function_Find("path_add", &id))
            Path_RegisterFunctions();
        // The tests expect exact indices, such as 0 for the first path_add, which needs an empty
        // table.
        Path_ResetTable();
    }
    void TearDown() override { Path_FreeAll(); }

    // Runs a built-in the way a script call would: looks it up by name, packs the numbers as real
    // values and hands them to its handler.
    RValue Call(const char* name, std::vector<double> numbers)
    {
        int id = -1;
        EXPECT_TRUE(Function_Find(name, &id)) << name;
        BuiltinFunction* function = Function_Get(id);
        std::vector<RValue> args(numbers.size());
        for (size_t i = 0; i < numbers.size(); ++i)
            RValue_SetReal(&args[i], numbers[i]);
        RValue result;
        // The result starts with a value that no check expects, so a handler that leaves it
        // untouched cannot pass for one that answered 0 or -1.
        RValue_SetReal(&result, -12345);
        function->handler(result, nullptr, nullptr, int(args.size()), args.data());
        return result;
    }
    double Number(const char* name, std::vector<double> numbers) { return Call(name, std::move(numbers)).val; }
    // The text is copied into a std::string before the result value is freed; returning the
    // pointer itself would leave it dangling. A result without text counts as empty.
    std::string Text(const char* name, std::vector<double> numbers)
    {
        RValue result = Call(name, std::move(numbers));
        std::string text = RValue_GetStringText(&result) ? RValue_GetStringText(&result) : "";
        RValue_Free(&result);
        return text;
    }
    static std::string LastError()
    {
        return g_RuntimeErrors.lastErrorText ? g_RuntimeErrors.lastErrorText->text : "";
    }
};

TEST_F(PathTableTest, PackedChunkFillsTheTableWithEmptySlots)
{
    vlpack::GameDescription game;
    vlpack::Path a;
    a.name = "pth_loop";
    a.kind = 1;
    a.closed = 0;
    a.precision = 1;
    a.points = {{0, 0, 100}, {100, 0, 100}, {100, 100, 50}};
    // The absent entry must still take slot 1. Otherwise the path after it would move from index 2
    // to 1, and indices held by the game would point to the wrong path.
    vlpack::Path missing;
    missing.present = false;
    vlpack::Path b;
    b.name = "pth_loop"; // the same name again
    b.points = {{5, 5, 100}};
    game.paths = {a, missing, b};
    game.rooms = {vlpack::Room{}};
    game.rooms[0].name = "room0";
    GameHarness harness;
    ASSERT_TRUE(harness.Load(game)) << harness.Error();
    ASSERT_EQ(Path_GetCount(), 3);
    CPath* loaded = Path_Get(0);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetKind(), 1u);
    EXPECT_FALSE(loaded->GetClosed());
    // Open, smooth and precision 1 gives the two ends plus one corner point. The same values as in
    // the geometry test show that loading also computes the path.
    EXPECT_EQ(loaded->GetComputedCount(), 3);
    EXPECT_FLOAT_EQ(loaded->GetComputed(1).x, 87.5f);
    EXPECT_FLOAT_EQ(loaded->GetPoint(2).speed, 50);
    EXPECT_EQ(Number("path_exists", {1}), 0);
    EXPECT_EQ(Text("path_get_name", {1}), "<undefined>");
    EXPECT_EQ(Text("path_get_name", {0}), "pth_loop");
    // Slots 0 and 2 share this name, and the search answers with the lowest index.
    EXPECT_EQ(Path_Find("pth_loop"), 0);
    EXPECT_EQ(Path_Find("nothing"), -1);
    // New paths go after the loaded ones, not into the empty slot 1, and the default name is built
    // from the index.
    EXPECT_EQ(Number("path_add", {}), 3);
    EXPECT_EQ(Text("path_name", {3}), "__newpath3");
}

TEST_F(PathTableTest, DeletedSlotsStayEmptyAndAssignRevivesThem)
{
    const int first = int(Number("path_add", {}));
    Number("path_add_point", {double(first), 0, 0, 100});
    Number("path_add_point", {double(first), 30, 40, 100});
    EXPECT_EQ(Number("path_delete", {double(first)}), 1);
    EXPECT_EQ(Number("path_add", {}), 1); // a new slot at the end, not 0
    EXPECT_FALSE(Path_Exists(0));

    EXPECT_EQ(Number("path_delete", {7}), 0);
    EXPECT_NE(LastError().find("Trying to delete non-existing path."), std::string::npos);
    EXPECT_EQ(Number("path_duplicate", {7}), 0);
    EXPECT_NE(LastError().find("Trying to duplicate non-existing path."), std::string::npos);

    Number("path_add_point", {1, 1, 2, 100});
    // Path_Assign refuses equal indices and reports that itself. The built-in makes the same call
    // and then reports its own failure, so the last error text is a different one afterwards.
    EXPECT_FALSE(Path_Assign(1, 1));
    EXPECT_NE(LastError().find("ERROR: Can not assign a path to itself!"), std::string::npos);
    Call("path_assign", {1, 1});
    EXPECT_NE(LastError().find("Error assigning a path."), std::string::npos);
    // The target comes first and the source second. The deleted slot gets a path again with the
    // one point of path 1, but no name, since assigning does not carry the name over.
    Call("path_assign", {0, 1}); // into the deleted slot
    EXPECT_TRUE(Path_Exists(0));
    EXPECT_EQ(Text("path_get_name", {0}), "");
    EXPECT_EQ(Number("path_get_number", {0}), 1);

    const int copy = int(Number("path_duplicate", {1}));
    EXPECT_EQ(copy, 2);
    EXPECT_EQ(Text("path_get_name", {2}), "__newpath2");
    Call("path_append", {2, 2});
    EXPECT_EQ(Number("path_get_number", {2}), 2);
    // The two messages tell which argument was wrong: the first names the path appended to, the
    // second the path being appended.
    Call("path_append", {9, 2});
    EXPECT_NE(LastError().find("Appending to non-existing path."), std::string::npos);
    Call("path_append", {2, 9});
    EXPECT_NE(LastError().find("Appending a non-existing path."), std::string::npos);
}

TEST_F(PathTableTest, GettersAnswerMinusOneForAMissingPath)
{
    const int p = int(Number("path_add", {}));
    Number("path_set_closed", {double(p), 0});
    Number("path_add_point", {double(p), 0, 0, 50});
    Number("path_add_point", {double(p), 100, 0, 50});
    EXPECT_EQ(Number("path_get_length", {double(p)}), 100);
    // The path's own time is 100 * 100 / 50 = 200, and the second argument multiplies it: 200 * 2
    // = 400.
    EXPECT_EQ(Number("path_get_time", {double(p), 2}), 400);
    // The path exists but point 5 does not, so the answer is the default speed 1 and not the -1 of
    // a missing path.
    EXPECT_EQ(Number("path_get_point_speed", {double(p), 5}), 1);
    EXPECT_EQ(Number("path_get_x", {double(p), 0.25}), 25);
    for (const char* getter : {"path_get_length", "path_get_kind", "path_get_precision", "path_get_number"})
        EXPECT_EQ(Number(getter, {42}), -1) << getter;
    for (const char* getter : {"path_get_time", "path_get_point_x", "path_get_point_speed", "path_get_x", "path_get_speed"})
        EXPECT_EQ(Number(getter, {42, 0}), -1) << getter;
    // The closed flag is the exception among these getters: a missing path answers 0, which a
    // script cannot tell from an open path.
    EXPECT_EQ(Number("path_get_closed", {42}), 0);
    Number("path_set_kind", {double(p), 1});
    Number("path_set_precision", {double(p), 12});
    EXPECT_EQ(Number("path_get_kind", {double(p)}), 1);
    EXPECT_EQ(Number("path_get_precision", {double(p)}), 8);
}

} // namespace
