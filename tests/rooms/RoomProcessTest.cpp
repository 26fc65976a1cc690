// Whole-process runs of fixture games: rooms, persistence, game end and relaunch.
#include "support/Process.h"
#include "support/TestPaths.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

ProcessResult RunFixture(const char* fixture, std::vector<std::string> arguments)
{
    setenv("VELMORA_FIXTURE", fixture, 1);
    arguments.insert(arguments.begin(), TestPaths::FixtureRunnerExecutable());
    ProcessResult result = RunProcess(TestPaths::FixtureRunnerExecutable(), arguments, 30);
    unsetenv("VELMORA_FIXTURE");
    return result;
}

TEST(RoomProcess, RoomsPersistenceAndGameEndInOrder)
{
    ProcessResult result = RunFixture("rooms", {"-headless"});
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, 0);
    const std::string expected =
        "create obj_local 100012 in room 0\n"
        "create obj_hero 100010 in room 0\n"
        "create obj_local 100011 in room 0\n"
        "goto 1\n"
        "room end obj_local 100012\nroom end obj_hero 100010\nroom end obj_local 100011\n"
        "create obj_local 100020 in room 1\n"
        "goto 0\n"
        "room end obj_local 100020\nroom end obj_hero 100010\n"
        "create obj_local 100012 in room 0\ncreate obj_local 100011 in room 0\n"
        "goto 1\n"
        "room end obj_local 100012\nroom end obj_hero 100010\nroom end obj_local 100011\n"
        "goto 2\n"
        "room end obj_local 100020\nroom end obj_hero 100010\n"
        "create obj_local 100030 in room 2\n"
        "game_end\n"
        "room end obj_local 100030\nroom end obj_hero 100010\n"
        "clean up obj_hero 100010\n"
        "game end obj_local 100030\ngame end obj_hero 100010\n";
    EXPECT_EQ(result.output, expected);
}

TEST(RoomProcess, AnExitGameRunsASecondGameInTheSameProcess)
{
    // The program's own path names its embedded game.
    ProcessResult result = RunFixture("relaunch", {"-headless", "-exit", TestPaths::FixtureRunnerExecutable()});
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "pass 1\npass 2\n");
}

TEST(RoomProcess, HeadlessEndsWithZeroRightAfterTheFirstRoomsCreationCode)
{
    ProcessResult result = RunFixture("creation_code", {"-headless"});
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, 0);
    // Nothing ran after the creation code: no Room Start event.
    EXPECT_EQ(result.output, "create\nroom creation code\n");
}

// The Other stage runs in the real runner: an instance placed outside the room
// gets Outside Room once and Intersect Boundary on every step it stays out.
TEST(RoomProcess, AnInstanceOutsideTheRoomGetsOutsideRoomAndBoundary)
{
    ProcessResult result = RunFixture("outside", {"-headless"});
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "outside room\nboundary\nboundary\n");
}

// room_goto to a room the game does not have is a fatal runtime error: the
// report, no further step, exit code 1.
TEST(RoomProcess, GoingToAMissingRoomIsAFatalErrorThatExitsOne)
{
    ProcessResult result = RunFixture("missing_room", {"-headless"});
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.output.find("Unexisting room number: 7"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("goto 7\ngoto 7"), std::string::npos) << result.output;
}

// A game refused in the container's second pass or by a preparation step ends
// with its message on standard error and exit code 1; no room runs.
TEST(RoomProcess, ARefusalAfterTheFirstPassShowsItsMessageAndExitsOne)
{
    struct Case {
        const char* fixture;
        const char* message;
    };
    for (Case c : {Case{"bad_options", "Unable to load the game: bad game file: OPTN chunk"},
                   Case{"bad_constant", "Failed to define the constants."}}) {
        ProcessResult result = RunFixture(c.fixture, {"-headless"});
        ASSERT_TRUE(result.exited) << c.fixture << ": " << result.output;
        EXPECT_EQ(result.exitCode, 1) << c.fixture;
        EXPECT_NE(result.output.find(c.message), std::string::npos) << c.fixture << ": " << result.output;
        EXPECT_EQ(result.output.find("create"), std::string::npos) << c.fixture << ": " << result.output;
    }
}

} // namespace
