/*
 * Tests a timeline as a sorted list of moments, then the table of timelines behind the script
 * functions. The first tests work on local CTimeLine objects and check order, searches and
 * deletion. The last one goes through Call, which runs a builtin by name as a script would, and
 * then looks at the same table through the TimeLine_ functions. That table is shared state, so the
 * test initialises it first and frees it at the end.
 */
#include "Files/Code/Code_Execute.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Timeline/TimeLine_Main.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <vector>

namespace {

std::vector<int32_t> Times(const CTimeLine& timeline)
{
    std::vector<int32_t> times;
    for (int i = 0; i < timeline.GetCount(); ++i)
        times.push_back(timeline.GetTime(i));
    return times;
}

TEST(TimeLine, MomentsStayInTimeOrderAndATimeHoldsOneMoment)
{
    CTimeLine timeline;
    timeline.AddMoment(30, 3);
    timeline.AddMoment(10, 1);
    timeline.AddMoment(20, 2);
    EXPECT_EQ(Times(timeline), (std::vector<int32_t>{10, 20, 30}));
    EXPECT_EQ(TimeLineAction_Script(timeline.GetEvent(0)), 1);
    EXPECT_EQ(TimeLineAction_Script(timeline.GetEvent(2)), 3);

    timeline.AddMoment(20, 9); // an existing time is left alone by AddMoment
    EXPECT_EQ(TimeLineAction_Script(timeline.GetEvent(1)), 2);
    timeline.SetMomentScript(20, 9);
    EXPECT_EQ(timeline.GetCount(), 3);
    EXPECT_EQ(TimeLineAction_Script(timeline.GetEvent(1)), 9);
    // With three moments, index 3 is one past the end; an index out of range gives 0 on either
    // side.
    EXPECT_EQ(timeline.GetEvent(3), 0u);
    EXPECT_EQ(timeline.GetTime(-1), 0);
}

TEST(TimeLine, Searches)
{
    CTimeLine timeline;
    for (int32_t t : {10, 20, 30})
        timeline.AddMoment(t, 0);
    // 15 lies between the moments at index 0 and 1, so this search gives 1 and the opposite one
    // below gives 0. Past the last moment the result is the count, 3, not -1.
    EXPECT_EQ(timeline.FindAtOrAfter(15), 1);
    EXPECT_EQ(timeline.FindAtOrAfter(31), 3);
    EXPECT_EQ(timeline.FindAtOrAfter(10), 0);
    EXPECT_EQ(timeline.FindAtOrBefore(15), 0);
    EXPECT_EQ(timeline.FindAtOrBefore(5), -1);
    EXPECT_EQ(timeline.FindAtOrBefore(30), 2);
    EXPECT_EQ(timeline.FindMoment(20), 1);
    EXPECT_EQ(timeline.FindMoment(21), -1);
    CTimeLine empty;
    EXPECT_EQ(empty.FindAtOrAfter(0), 0);
}

TEST(TimeLine, DeletingMoments)
{
    CTimeLine timeline;
    timeline.AddMoment(10, 0);
    timeline.AddMoment(30, 0);
    // 20 falls between the two moments: a time without a moment must not take its neighbour away.
    timeline.DeleteMoment(20);
    EXPECT_EQ(Times(timeline), (std::vector<int32_t>{10, 30}));
    timeline.DeleteMoment(40);
    EXPECT_EQ(timeline.GetCount(), 2);
    timeline.DeleteMoment(10);
    EXPECT_EQ(Times(timeline), (std::vector<int32_t>{30}));
}

// Finds the builtin's id by name, passes the numbers as real arguments and returns the numeric
// result. A result of another kind becomes -999, which cannot be mistaken for the -1 that the
// builtins give for a missing timeline.
double Call(const char* name, std::initializer_list<double> numbers)
{
    int id = -1;
    EXPECT_TRUE(Function_Find(name, &id)) << name;
    std::vector<RValue> args(numbers.size());
    size_t i = 0;
    for (double n : numbers)
        RValue_SetReal(&args[i++], n);
    RValue result;
    RValue_SetUndefined(&result);
    CallBuiltin(nullptr, nullptr, &result, static_cast<int>(args.size()), id, args.data());
    double value = RValue_Kind(&result) == KIND_NUMBER ? result.val : -999;
    RValue_Free(&result);
    return value;
}

TEST(TimeLineTable, BuiltinsAddClearSizeAndDelete)
{
    int id = -1;
    // Registers the functions only when the name is not yet known, as another test in the same
    // process may have done so.
    if (!Function_Find("timeline_add", &id))
        TimeLine_RegisterFunctions();
    TimeLine_Init();
    EXPECT_EQ(Call("timeline_add", {}), 0);
    EXPECT_STREQ(TimeLine_GetName(0), "__newtimeline0");
    EXPECT_EQ(Call("timeline_add", {}), 1);
    EXPECT_EQ(Call("timeline_add", {}), 2);
    EXPECT_EQ(Call("timeline_max_moment", {0}), 0); // empty
    EXPECT_EQ(Call("timeline_max_moment", {7}), -1); // missing
    EXPECT_EQ(Call("timeline_size", {7}), -1);

    // Three adds make two moments, because time 30 is used twice.
    Call("timeline_moment_add_script", {2, 10, 4});
    Call("timeline_moment_add_script", {2, 30, 5});
    Call("timeline_moment_add_script", {2, 30, 6});
    EXPECT_EQ(Call("timeline_size", {2}), 2);
    EXPECT_EQ(Call("timeline_max_moment", {2}), 30);
    Call("timeline_moment_clear", {2, 10});
    EXPECT_EQ(Call("timeline_size", {2}), 1);

    EXPECT_EQ(Call("timeline_delete", {1}), 1);
    EXPECT_EQ(TimeLine_GetCount(), 3);
    EXPECT_STREQ(TimeLine_GetName(1), "__newtimeline2"); // the former timeline 2 moved down
    // The moment left at time 30 moved down together with the name.
    EXPECT_EQ(Call("timeline_size", {1}), 1);
    EXPECT_FALSE(TimeLine_Exists(2));
    EXPECT_EQ(TimeLine_Find("__newtimeline2"), 1);
    TimeLine_FreeAll();
}

} // namespace
