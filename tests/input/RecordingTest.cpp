// Input recording and playback: a recording of N steps is N records of 3,034
// bytes in the save area, playback gives the game the same input step by step,
// and a short or damaged file stops playback with a message.
#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/IO_Main.h"
#include "Files/Run/Run_SaveStream.h"
#include "Files/Runner/CommandLine.h"
#include "Files/IO/LoadSave.h"
#include "Files/Runner/GameFile.h"
#include "Host/FileSystem/HostFileSystem.h"
#include "Host/Window/HostWindow.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"
#include "support/KeyRecording.h"
#include "support/Process.h"
#include "support/RecordingConsole.h"
#include "support/TestPaths.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Records scripted or hand-made input to files in a temporary save area, plays files back through
// IO_Update, and compares the input state, the console text and the file sizes with what is
// expected. The fixture points the save prefix and the console at the test's own, and Start sets
// the options before IO_Init acts on them. The whole-game test goes through RunGame, where an
// InputGame folds each step's input into four instance variables, so that two runs can be compared
// by value. The other tests call IO_Update themselves, one call per recorded step, and end each
// session with IO_Shutdown before the file is read or another session starts.
constexpr int ev_step = 3;

// Global state is borrowed here: the save prefix and dbg_csol are kept in members and put back by
// the destructor. Without that, later tests would write into this folder and dbg_csol would point
// at a destroyed console.
class RecordingTest : public ::testing::Test {
protected:
    RecordingTest() : folder(TestPaths::MakeTempDir("recording") + "/")
    {
        HostWindow_Init(Host::WindowBackend::Null);
        savedPrefix = Platform_GetSavePrePend();
        Platform_SetSavePrePend(folder);
        savedConsole = dbg_csol;
        dbg_csol = &console;
    }
    ~RecordingTest() override
    {
        // Input is shut down while the prefix and the console are still the test's, so anything it
        // writes or reports lands there. After a test that has already called IO_Shutdown this is
        // a second call.
        IO_Shutdown();
        g_Options.recording = g_Options.playback = false;
        g_Options.recordFile.clear();
        Platform_SetSavePrePend(savedPrefix);
        dbg_csol = savedConsole;
        HostWindow_Shutdown();
    }
    // The options must be in place before IO_Init, which opens the file: the missing.rec case
    // finds its message with no IO_Update in between.
    void Start(bool record, bool playback, const std::string& name)
    {
        g_Options.recording = record;
        g_Options.playback = playback;
        g_Options.recordFile = name;
        IO_Init();
    }
    // Gives 0 for an unreadable file as well as for an empty one.
    static uint64_t Size(const std::string& path)
    {
        std::vector<uint8_t> bytes;
        return HostFS_ReadFile(path, 1u << 30, &bytes) ? bytes.size() : 0;
    }

    std::string folder;
    std::string savedPrefix;
    RecordingConsole console;
    tagIConsole* savedConsole = nullptr;
};

// The live input of step n of the scripted run.
void FeedStep(int n)
{
    // Presses and releases follow different cycles, so they overlap across steps. Step 9 presses
    // 'E' (65 + 9 % 5) and releases 'D' (65 + 8 % 5), which went down at step 3; step 5 releases
    // 'E' before it was ever pressed.
    if (n % 3 == 0)
        IO_OnKeyDown('A' + n % 5, false);
    if (n % 4 == 1)
        IO_OnKeyUp('A' + (n - 1) % 5);
    if (n % 2 == 0)
        IO_OnChar(static_cast<uint16_t>('a' + n % 26));
    IO_OnMouseMove(n * 7, 300 - n);
    // The release two steps later works out the same button from n - 2: step 2 presses button 3
    // and step 4 releases 1 + 2 % 3, again 3.
    if (n % 5 == 2)
        IO_OnMouseDown(1 + n % 3, n, n);
    if (n % 5 == 4)
        IO_OnMouseUp(1 + (n - 2) % 3, n, n);
    if (n == 6)
        IO_OnWheelDown();
}

// A game whose Step event sums up what the input state says, into variables.
class InputGame {
public:
    explicit InputGame(GameHarness& harness) : m_harness(harness)
    {
        harness.DeclareInstanceVariables({"keys", "text", "mouse", "buttons"});
        // The handler captures this, so the InputGame has to outlive every frame that the harness
        // runs.
        harness.On(vlpack::EventFunctionName("obj_watch", ev_step, 0), [this](CInstance* self, CInstance*, RValue*, int, RValue**) {
            double keys = 0, buttons = 0;
            // Down, pressed and released get weights of different size, to keep them apart in one
            // number: key 65 newly down adds 65 + 1000, and its release later adds 100000. The
            // last key goes on top, times 1e7.
            for (int k = 0; k < 256; ++k)
                keys += (IO_KeyDown(k) ? 1 : 0) * k + (IO_KeyPressed(k) ? 1000 : 0) + (IO_KeyReleased(k) ? 100000 : 0);
            // The same scheme for the three buttons of device 0: button 2 newly down adds 2 + 20,
            // its release adds 200.
            for (int b = 1; b <= 3; ++b)
                buttons += (IO_MouseDown(b, 0) ? b : 0) + (IO_MousePressed(b, 0) ? 10 * b : 0) +
                           (IO_MouseReleased(b, 0) ? 100 * b : 0);
            buttons += IO_WheelDown(0) ? 5000 : 0;
            Add(self, "keys", keys + IO_GetLastKey() * 1e7);
            Add(self, "text", static_cast<double>(std::string(IO_GetKeyboardString()).size()) + IO_GetLastChar() * 1000);
            // The script keeps y between 261 and 300, so x and y do not run into each other: 42
            // and 294 give 42294.
            Add(self, "mouse", IO_MouseX() * 1000.0 + IO_MouseY());
            Add(self, "buttons", buttons + IO_GetMouseButton(0) * 1e6);
        });
    }
    vlpack::GameDescription Description() const
    {
        vlpack::GameDescription game;
        // The object's name and event must be the ones the constructor registered its handler for.
        // As the only object it has index 0, which the room placement and Values both use.
        game.objects = {MakeObject("obj_watch", {{ev_step, 0}})};
        game.rooms = {MakeRoom("room0", {Placed(0, 100001)})};
        return game;
    }
    std::vector<double> Values()
    {
        CInstance* watch = m_harness.FirstInstanceOf(0);
        std::vector<double> values;
        for (const char* name : {"keys", "text", "mouse", "buttons"})
            values.push_back(m_harness.GetReal(watch, name));
        return values;
    }

private:
    // Multiplying the old sum by 3 makes the result depend on the order of the steps: 5 then 2
    // gives 17, 2 then 5 gives 11. A reading of -987654321.0 counts as 0, so the sum then starts
    // at the amount itself. Equal input leads to the same arithmetic in both runs, which is why
    // the test can compare the doubles exactly.
    void Add(CInstance* self, const char* name, double amount)
    {
        double sum = m_harness.GetReal(self, name);
        m_harness.Set(self, name, (sum == -987654321.0 ? 0 : sum) * 3 + amount);
    }
    GameHarness& m_harness;
};

// Plays one whole game and returns its four sums. The game is loaded before input starts, and
// input starts before the first step. With feed false nothing live arrives, so the values can only
// come from the playback file. The fixture's Start is protected, hence the function pointer.
std::vector<double> RunGame(bool record, bool playback, int steps, bool feed, const std::string& name,
                            RecordingTest* test, void (*start)(RecordingTest*, bool, bool, const std::string&))
{
    GameHarness harness;
    InputGame game(harness);
    EXPECT_TRUE(harness.Load(game.Description())) << harness.Error();
    start(test, record, playback, name);
    harness.Start();
    for (int n = 0; n < steps; ++n) {
        // Input is fed before the frame, so that the frame's own step takes it in.
        if (feed)
            FeedStep(n);
        harness.RunFrames(1);
    }
    // Read before End, while the watching instance still exists.
    std::vector<double> values = game.Values();
    harness.End();
    IO_Shutdown();
    return values;
}

class RecordingGameTest : public RecordingTest {
public:
    // The cast is needed for access as well as for type: a derived class may reach a protected
    // member only through its own type. It holds because the tests that pass StartIO are
    // RecordingGameTest fixtures.
    static void StartIO(RecordingTest* test, bool record, bool playback, const std::string& name)
    {
        static_cast<RecordingGameTest*>(test)->Start(record, playback, name);
    }
};

TEST_F(RecordingGameTest, PlaybackReproducesTheRecordedRunsVariables)
{
    const std::vector<double> live = RunGame(true, false, 40, true, "runs/rec.bin", this, StartIO);
    // 40 steps of 3,034 bytes make 121,360. RunGame has already shut input down, so the file is
    // complete here.
    EXPECT_EQ(Size(folder + "runs/rec.bin"), 40u * kFrameRecordBytes);
    const std::vector<double> replayed = RunGame(false, true, 40, false, "runs/rec.bin", this, StartIO);
    EXPECT_EQ(replayed, live);
    // Live input during playback reaches nothing.
    const std::vector<double> ignored = RunGame(false, true, 40, true, "runs/rec.bin", this, StartIO);
    EXPECT_EQ(ignored, live);
    EXPECT_EQ(console.text.find("stopped"), std::string::npos) << console.text;
    EXPECT_EQ(console.text.find("cannot"), std::string::npos) << console.text;
}

TEST_F(RecordingTest, RecordingAndPlaybackTogetherOnlyPlayBack)
{
    Start(true, true, "both.bin");
    IO_Update();
    // Playback wins over recording even when its file is missing: the mode stays on with a refusal
    // text, and no file is created under that name.
    EXPECT_TRUE(IO_PlayingBack());
    EXPECT_FALSE(IO_Recording());
    EXPECT_FALSE(HostFS_FileExists(folder + "both.bin"));
    EXPECT_EQ(IO_PlaybackRefusal(), "Unable to read the playback file both.bin (no such file where it is named, in "
                                    "the save area or beside the game)");
    EXPECT_NE(console.text.find(IO_PlaybackRefusal()), std::string::npos) << console.text;
}

// A playback file that exists but is no regular file is named for what it is
// (not "no such file"), and opening it neither blocks nor plays anything.
TEST_F(RecordingTest, APlaybackFileThatIsNoRegularFileIsNamedForWhatItIs)
{
    // A pipe with no writer would block an ordinary open for reading, so a plain open would hang
    // the test here.
    ASSERT_EQ(mkfifo((folder + "pipe.rec").c_str(), 0600), 0);
    ASSERT_TRUE(HostFS_CreateDirectory(folder + "folder.rec"));
    for (const char* name : {"pipe.rec", "folder.rec"}) {
        console.text.clear();
        Start(false, true, name);
        IO_Update();
        EXPECT_EQ(IO_PlaybackRefusal(), std::string("Unable to read the playback file ") + name + " (not a regular file)");
        EXPECT_NE(console.text.find(IO_PlaybackRefusal()), std::string::npos) << console.text;
        EXPECT_EQ(console.text.find("no such file"), std::string::npos) << console.text;
        IO_Shutdown();
    }
    console.text.clear();
    Start(false, true, "missing.rec");
    EXPECT_NE(console.text.find("no such file where it is named, in the save area or beside the game"),
              std::string::npos)
        << console.text;
}

// The playback file is the person's own choice on the command line: read where
// it is named (an absolute path anywhere, a name from the current directory),
// else the save area's copy (where "-record" writes) and then the one beside
// the game. A file found nowhere is refused in words of a read, with no line
// of the write rule's.
TEST_F(RecordingTest, APlaybackFileIsReadWhereItIsNamedOrFromTheSaveAreaOrBesideTheGame)
{
    const std::string root = TestPaths::MakeTempDir("playback_places");
    const std::string program = root + "/prog", outside = root + "/elsewhere", current = root + "/here";
    for (const std::string& dir : {program, outside, current})
        ASSERT_TRUE(HostFS_CreateDirectory(dir));
    // The program directory and the current directory belong to the whole process, so both are
    // kept here and put back after the cases.
    const std::string savedProgram = Platform_GetProgramDirectory();
    Platform_SetProgramDirectory(program + "/");
    const std::filesystem::path savedCwd = std::filesystem::current_path();
    std::filesystem::current_path(current);
    // One step each, with a key of its own down: which file was read shows.
    const auto write = [](const std::string& path, int key) { WriteBinaryFile(path, KeyRecording().Hold(key, 1).Records()); };
    // The letter tells the place: 'A' elsewhere, 'C' the current directory, 'S' the save area, 'B'
    // beside the game. here.rec and saved.rec each exist in two places, which is what tests the
    // order of the search.
    write(outside + "/abs.rec", 'A');
    write(current + "/here.rec", 'C');
    write(folder + "here.rec", 'S'); // the save area's copy of a name the current directory has too
    write(folder + "saved.rec", 'S');
    write(program + "/beside.rec", 'B');
    write(program + "/saved.rec", 'B');
    // Relative names start from root/here, so ../elsewhere/abs.rec reaches the same file as the
    // absolute path. here.rec gives 'C' over the save area's 'S', and saved.rec gives 'S' over the
    // program's 'B'.
    struct Case {
        std::string name;
        int key; // 0: refused
    } cases[] = {{outside + "/abs.rec", 'A'}, {"here.rec", 'C'},    {"./here.rec", 'C'},
                 {"saved.rec", 'S'},          {"beside.rec", 'B'}, {"../elsewhere/abs.rec", 'A'},
                 {"../prog/none.rec", 0},     {outside + "/none.rec", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        console.text.clear();
        Start(false, true, c.name);
        IO_Update();
        EXPECT_EQ(IO_PlaybackRefusal().empty(), c.key != 0) << IO_PlaybackRefusal();
        // For a refused file c.key is 0, which matches none of the four letters, so all of them
        // must be up.
        for (int key : {'A', 'C', 'S', 'B'})
            EXPECT_EQ(IO_KeyDown(key), key == c.key) << char(key);
        EXPECT_EQ(console.text.find("not allowing save"), std::string::npos) << console.text;
        IO_Shutdown();
    }
    std::filesystem::current_path(savedCwd);
    Platform_SetProgramDirectory(savedProgram);
}

TEST_F(RecordingTest, NamesOutsideTheSaveAreaRecordNothing)
{
    // Recording is stricter than playback: a path that climbs out of the save area or is absolute
    // is refused, though playback would read from such a place.
    for (const char* name : {"../outside.bin", "/tmp/outside.bin"}) {
        console.text.clear();
        Start(true, false, name);
        IO_Update();
        EXPECT_FALSE(IO_Recording()) << name;
        EXPECT_NE(console.text.find("nothing is recorded"), std::string::npos) << console.text;
        IO_Shutdown();
    }
    EXPECT_FALSE(HostFS_FileExists(folder + "../outside.bin"));
}

TEST_F(RecordingTest, AShortOrDamagedFileStopsPlaybackAndKeepsTheLastState)
{
    // Makes two records, with 'Q' down only in the second. Damage to the second record therefore
    // shows as 'Q' never going down.
    Start(true, false, "two.bin");
    IO_Update();
    IO_OnKeyDown('Q', false);
    IO_Update();
    IO_Shutdown();
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(HostFS_ReadFile(folder + "two.bin", 1 << 20, &bytes));
    ASSERT_EQ(bytes.size(), 2u * kFrameRecordBytes);

    // keep cuts the file to that many bytes, and damageAt is an offset from its start. Both spare
    // the first 3,034 bytes, so the first step still plays.
    struct Case {
        const char* what;
        size_t keep;
        size_t damageAt; // 0: none
        const char* message;
    } cases[] = {
        {"cut inside the second record", kFrameRecordBytes + 100, 0, "ends inside a step's record"},
        {"a key flag of 7", 2 * kFrameRecordBytes, kFrameRecordBytes + 2060 + 'Q', "damaged"},
        {"a current key of 300", 2 * kFrameRecordBytes, kFrameRecordBytes + 2057, "damaged"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> file(bytes.begin(), bytes.begin() + c.keep);
        // A key flag becomes 7, where 0 or 1 would be valid; the byte at 2057 within the record
        // becomes 1.
        if (c.damageAt)
            file[c.damageAt] = c.damageAt == kFrameRecordBytes + 2057 ? 1 : 7;
        FILE* out = HostFS_OpenRegularForWrite(folder + "bad.bin", nullptr);
        ASSERT_NE(out, nullptr);
        fwrite(file.data(), 1, file.size(), out);
        fclose(out);
        console.text.clear();
        Start(false, true, "bad.bin");
        IO_Update();
        // This step plays the intact first record, in which 'Q' is up anyway.
        EXPECT_FALSE(IO_KeyDown('Q')) << c.what;
        IO_Update();
        IO_Update();
        // The bad record is dropped whole: 'Q' is down in it but never reaches the state, and a
        // further update changes nothing.
        EXPECT_FALSE(IO_KeyDown('Q')) << c.what;
        // Stopping does not leave playback mode.
        EXPECT_TRUE(IO_PlayingBack()) << c.what;
        EXPECT_NE(console.text.find(c.message), std::string::npos) << c.what << ": " << console.text;
        IO_Shutdown();
    }
}

TEST_F(RecordingTest, TheEndOfAPlaybackFileKeepsHeldKeysAndClearsThePerStepFlags)
{
    Start(true, false, "held.bin");
    IO_Update();
    IO_OnKeyDown('H', false);
    IO_Update();
    IO_Shutdown();
    Start(false, true, "held.bin");
    IO_Update();
    IO_Update();
    EXPECT_TRUE(IO_KeyPressed('H'));
    // The third update has no record left. The held key stays down, but pressed lasts one step and
    // is cleared.
    IO_Update();
    EXPECT_TRUE(IO_KeyDown('H'));
    EXPECT_FALSE(IO_KeyPressed('H'));
    // A file that ends between two records is a normal end and gives no message, unlike one cut
    // inside a record.
    EXPECT_EQ(console.text, "");
}

// The key recordings that whole-process tests play back (support/KeyRecording.h)
// are read as the keys they hold, step by step, without a complaint.
TEST_F(RecordingTest, AKeyRecordingPlaysBackItsKeysStepByStep)
{
    constexpr int kEscape = 27;
    KeyRecording keys;
    // 1 + 2 + 1 + 1 + 1 steps make the 6 checked below.
    keys.Idle(1).Hold('Z', 2).Hold(kEscape, 1).Idle(1).Hold('Z', 1);
    const std::vector<uint8_t> records = keys.Records();
    ASSERT_EQ(keys.Steps(), 6);
    ASSERT_EQ(records.size(), 6u * kFrameRecordBytes);
    WriteBinaryFile(folder + "keys.bin", records);
    // 0 stands for no key. The last key outlives its release while the current key does not: in
    // the fifth step Escape is released, last is still 27 and current is 0.
    struct Step {
        int down, pressed, released, last, current;
    } steps[] = {{0, 0, 0, 0, 0},
                 {'Z', 'Z', 0, 'Z', 'Z'},
                 {'Z', 0, 0, 'Z', 'Z'},
                 {kEscape, kEscape, 'Z', kEscape, kEscape},
                 {0, 0, kEscape, kEscape, 0},
                 {'Z', 'Z', 0, 'Z', 'Z'}};
    Start(false, true, "keys.bin");
    int n = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(n++);
        IO_Update();
        // Starts at 1 because 0 means no key in the table and would match a key 0.
        for (int key = 1; key < 256; ++key) {
            EXPECT_EQ(IO_KeyDown(key), key == step.down) << key;
            EXPECT_EQ(IO_KeyPressed(key), key == step.pressed) << key;
            EXPECT_EQ(IO_KeyReleased(key), key == step.released) << key;
        }
        EXPECT_EQ(IO_GetLastKey(), step.last);
        EXPECT_EQ(IO_GetCurrentKey(), step.current);
    }
    EXPECT_EQ(console.text, "");
    // Keys end at 255, so 256 is refused with an exception.
    EXPECT_THROW(keys.Hold(256, 1), std::out_of_range);
}

// Keys held together: one that stays down is not pressed again, one let go
// while another stays is released alone; the current key is the step's last.
TEST_F(RecordingTest, KeysHeldTogetherArePressedAndReleasedEachOnItsOwn)
{
    constexpr int kLeft = 37, kDown = 40;
    KeyRecording keys;
    // The order in a list matters: kLeft comes after kDown and so becomes the last and current
    // key. The steps add up to 2 + 1 + 1 + 1 = 5.
    keys.Hold({kDown, kLeft}, 2).Hold(kLeft, 1).Hold({kLeft, 'X'}, 1).Idle(1);
    // In the fourth step 'X' joins kLeft, and only 'X' counts as pressed; in the fifth both go up
    // together, and both are released.
    struct Step {
        std::vector<int> down, pressed, released;
        int last, current;
    } steps[] = {{{kDown, kLeft}, {kDown, kLeft}, {}, kLeft, kLeft},
                 {{kDown, kLeft}, {}, {}, kLeft, kLeft},
                 {{kLeft}, {}, {kDown}, kLeft, kLeft},
                 {{kLeft, 'X'}, {'X'}, {}, 'X', 'X'},
                 {{}, {}, {kLeft, 'X'}, 'X', 0}};
    WriteBinaryFile(folder + "together.bin", keys.Records());
    Start(false, true, "together.bin");
    auto in = [](const std::vector<int>& keys, int key) {
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    };
    int n = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(n++);
        IO_Update();
        for (int key = 1; key < 256; ++key) {
            EXPECT_EQ(IO_KeyDown(key), in(step.down, key)) << key;
            EXPECT_EQ(IO_KeyPressed(key), in(step.pressed, key)) << key;
            EXPECT_EQ(IO_KeyReleased(key), in(step.released, key)) << key;
        }
        EXPECT_EQ(IO_GetLastKey(), step.last);
        EXPECT_EQ(IO_GetCurrentKey(), step.current);
    }
    EXPECT_EQ(console.text, "");
}

} // namespace
