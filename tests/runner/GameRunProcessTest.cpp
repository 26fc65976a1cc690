// The start of a run as the real runner makes it: the switches of the command
// line and of "options.ini", the game's own draw colour, the built-in
// constants of the game's format, and a game that another game names with
// "-exit" taking the embedded game's place, starting with the default GUI size.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "Assembler.h"
#include "support/GameBuilders.h"
#include "support/GameProcess.h"
#include "support/TestPaths.h"
#include "support/KeyRecording.h"
#include "support/WavImage.h"

namespace fs = std::filesystem;

namespace {

const char* const kPrint = "call.i show_debug_message 1\npopz.v\n";

// Code that prints a built-in's result for one text argument.
std::string PrintCall(const std::string& builtin, const std::string& text)
{
    return "push.s \"" + text + "\"\nconv.s.v\ncall.i " + builtin + " 1\n" + kPrint;
}

std::string PrintText(const std::string& text) { return "push.s \"" + text + "\"\nconv.s.v\n" + kPrint; }

// One object whose Create event runs the code and whose Step event ends the game.
vlpack::GameDescription OneObjectGame(const std::string& createCode, bool newFormat = false)
{
    vlpack::GameDescription game;
    game.header.majorVersion = newFormat ? 2 : 1;
    game.objects = {MakeObject("obj_main", {{0, 0}, {3, 0}})};
    game.rooms = {MakeRoom("room0", {Placed(0, 100001)})};
    game.bytecode.localCount = 1;
    vlpack::Assemble(game, vlpack::EventFunctionName("obj_main", 0, 0), createCode + "exit.i");
    vlpack::Assemble(game, vlpack::EventFunctionName("obj_main", 3, 0), "call.i game_end 0\npopz.v\nexit.i");
    return game;
}

TEST(GameRunProcess, OldExecRunsNoCodeAtAll)
{
    // A room with creation code: a headless run ends after it, whether it ran or not.
    vlpack::GameDescription game = OneObjectGame(PrintText("create ran"));
    game.globalInitCode = {"init"};
    game.rooms[0].creationCode = "room_code";
    vlpack::Assemble(game, "init", PrintText("global init ran") + "exit.i");
    vlpack::Assemble(game, "room_code", PrintText("room code ran") + "exit.i");
    for (const bool oldExec : {false, true}) {
        GameRunOptions options;
        if (oldExec)
            options.arguments = {"-oldexec"};
        std::string log;
        const ProcessResult result = RunGameHeadless("oldexec", game, &log, options);
        ASSERT_TRUE(result.exited) << result.output;
        EXPECT_EQ(result.exitCode, 0) << result.output << log;
        for (const char* line : {"global init ran\n", "create ran\n", "room code ran\n"})
            EXPECT_EQ(log.find(line) != std::string::npos, !oldExec) << (oldExec ? "-oldexec: " : "") << log;
    }
}

TEST(GameRunProcess, VmTraceAndDebugEventRecordWhereObjectsWereMade)
{
    struct Case {
        bool vmTrace;
        const char* lines;
    };
    const Case cases[] = {
        {false, "first untraced\ninstance untraced\nafter off untraced\nafter on traced outermost 0\n"},
        {true, "first traced outermost 0\ninstance untraced\nafter off untraced\nafter on traced outermost 0\n"},
    };
    for (const Case& c : cases) {
        const std::string exe = TestPaths::FixtureRunnerExecutable();
        std::vector<std::string> arguments = {exe, "-headless"};
        if (c.vmTrace)
            arguments.push_back("-vmtrace");
        ProcessResult result = RunProcess("/usr/bin/env", [&] {
            std::vector<std::string> all = {"/usr/bin/env", "VELMORA_FIXTURE=creation_trace"};
            all.insert(all.end(), arguments.begin(), arguments.end());
            return all;
        }(), 30);
        ASSERT_TRUE(result.exited) << result.output;
        EXPECT_EQ(result.exitCode, 0) << result.output;
        EXPECT_NE(result.output.find(c.lines), std::string::npos) << (c.vmTrace ? "-vmtrace\n" : "") << result.output;
    }
}

TEST(GameRunProcess, OptionsIniDefaultSectionSwitchesTheInterpretersTrace)
{
    const vlpack::GameDescription game = OneObjectGame(PrintText("created"));
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        const char* ini;
        bool traced;
    };
    const Case cases[] = {
        {"no ini", {}, "", false},
        {"ini on", {}, "[DEFAULT]\nTrace=1\nDebug=1\n", true},
        // The file's keys come after the command line and win.
        {"ini off", {"-trace"}, "[DEFAULT]\nTrace=0\nDebug=0\n", false},
        // A missing key keeps the command line's value.
        {"keys missing", {"-trace"}, "[DEFAULT]\nOrientPortrait=True\n", true},
    };
    for (const Case& c : cases) {
        GameRunOptions options;
        options.arguments = c.arguments;
        options.optionsIni = c.ini;
        std::string log, debug;
        options.debugLog = &debug;
        const ProcessResult result = RunGameHeadless("inidefault", game, &log, options);
        ASSERT_TRUE(result.exited) << c.name << ": " << result.output;
        EXPECT_EQ(result.exitCode, 0) << c.name << ": " << result.output << log;
        // The interpreter's trace names every code it runs.
        EXPECT_EQ(debug.find("script = vls_Object_obj_main_Create_0\n") != std::string::npos, c.traced)
            << c.name << ":\n" << debug;
        EXPECT_EQ(log, "created\n") << c.name;
    }
}

TEST(GameRunProcess, TheGamesDrawColourIsTheColourOfItsFirstCreate)
{
    for (const bool newFormat : {false, true})
        for (const char* colour : {"255", "0x0000ff"}) {
            vlpack::GameDescription game = OneObjectGame("call.i draw_get_colour 0\n" + std::string(kPrint), newFormat);
            game.options.constants = {{"@@DrawColour", colour}};
            std::string log;
            const ProcessResult result = RunGameHeadless("drawcolour", game, &log);
            ASSERT_TRUE(result.exited) << result.output;
            EXPECT_EQ(result.exitCode, 0) << result.output << log;
            EXPECT_EQ(log, "255\n") << (newFormat ? "new format, " : "old format, ") << colour;
        }
}

TEST(GameRunProcess, TheBuiltInConstantsFollowTheGamesFormat)
{
    std::string code;
    for (const char* name : {"ev_cleanup", "tf_linear", "ev_gesture", "ev_gesture_tap", "os_psp", "ev_clean_up"})
        code += PrintCall("asset_get_index", name);
    struct Case {
        bool newFormat;
        const char* values;
    };
    const Case cases[] = {{false, "-1\n-1\n-1\n-1\n2\n12\n"}, {true, "12\n1\n13\n0\n-1\n12\n"}};
    for (const Case& c : cases) {
        std::string log;
        const ProcessResult result = RunGameHeadless("constants", OneObjectGame(code, c.newFormat), &log);
        ASSERT_TRUE(result.exited) << result.output;
        EXPECT_EQ(result.exitCode, 0) << result.output << log;
        EXPECT_EQ(log, c.values) << (c.newFormat ? "new format" : "old format");
    }
}

// At the game's end the Room End and Game End events run while the game's
// sounds still play; the sounds stop after them.
TEST(GameRunProcess, TheEndEventsHearTheGamesSounds)
{
    vlpack::GameDescription game;
    game.objects = {MakeObject("obj_main", {{0, 0}, {3, 0}, {7, 5}, {7, 3}})};
    game.rooms = {MakeRoom("room0", {Placed(0, 100001)})};
    game.bytecode.localCount = 1;
    game.audioFiles = {SquareWav(22050, 0.25, 441, 20000)};
    vlpack::Sound tone;
    tone.name = "snd_tone", tone.fileName = "tone.wav", tone.audioIndex = 0, tone.flags = 101;
    game.sounds = {tone};
    const std::string playing = "push.d 0\nconv.d.v\ncall.i audio_is_playing 1\n" + std::string(kPrint);
    // audio_play_sound(snd_tone, 10, true)
    vlpack::Assemble(game, vlpack::EventFunctionName("obj_main", 0, 0),
                     "push.d 1\nconv.d.v\npush.d 10\nconv.d.v\npush.d 0\nconv.d.v\ncall.i audio_play_sound 3\npopz.v\n" +
                         PrintText("create") + playing + "exit.i");
    vlpack::Assemble(game, vlpack::EventFunctionName("obj_main", 3, 0), "call.i game_end 0\npopz.v\nexit.i");
    vlpack::Assemble(game, vlpack::EventFunctionName("obj_main", 7, 5), PrintText("room end") + playing + "exit.i");
    vlpack::Assemble(game, vlpack::EventFunctionName("obj_main", 7, 3), PrintText("game end") + playing + "exit.i");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string log;
    const ProcessResult result = RunGameHeadless("endsounds", game, &log);
    unsetenv("SDL_AUDIODRIVER");
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output << log;
    EXPECT_EQ(log, "create\n1\nroom end\n1\ngame end\n1\n");
}

// Every start of a game begins with the draw state and cursor of a fresh run:
// colour 0 (new-format games: their own draw colour, 0 here), alpha 1 and the
// cursor of the game's show-cursor option (0 the default, -1 none), after a
// restart and in the game that "-exit" runs next, whatever the run before
// set. The Create event prints the three and then sets 255, 0.5 and no cursor.
TEST(GameRunProcess, EveryStartOfAGameBeginsWithTheDrawStateAndCursorOfAFreshRun)
{
    const std::string create = "call.i draw_get_colour 0\n" + std::string(kPrint) + "call.i draw_get_alpha 0\n" +
                               kPrint + "call.i window_get_cursor 0\n" + kPrint +
                               "push.d 255\nconv.d.v\ncall.i draw_set_colour 1\npopz.v\n"
                               "push.d 0.5\nconv.d.v\ncall.i draw_set_alpha 1\npopz.v\n"
                               "push.d -1\nconv.d.v\ncall.i window_set_cursor 1\npopz.v\n";
    // The first Step restarts the game once (a global variable survives the
    // restart), then ends it; with "-exit" it ends it and the exit game runs.
    const std::string restartOnce = R"(
        push.s "again"
        conv.s.v
        call.i variable_global_exists 1
        conv.v.b
        bt ending
        push.d 1
        conv.d.v
        push.s "again"
        conv.s.v
        call.i variable_global_set 2
        popz.v
        call.i game_restart 0
        popz.v
        exit.i
    ending:
        call.i game_end 0
        popz.v
        exit.i
    )";
    struct Case {
        bool newFormat, restart, showCursor;
        const char* printed; // the three of each start
    };
    const Case cases[] = {
        {false, true, true, "0\n1\n0\n"},  {false, false, true, "0\n1\n0\n"}, {true, true, true, "0\n1\n0\n"},
        {true, false, true, "0\n1\n0\n"},  {false, true, false, "0\n1\n-1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.newFormat ? "new format, " : "old format, ") + (c.restart ? "restart" : "-exit") +
                     (c.showCursor ? "" : ", no cursor"));
        vlpack::GameDescription game;
        game.header.majorVersion = c.newFormat ? 2 : 1;
        game.objects = {MakeObject("obj_main", {{0, 0}, {3, 0}})};
        game.rooms = {MakeRoom("room0", {Placed(0, 100001)})};
        game.bytecode.localCount = 1;
        game.bytecode.globalCount = 1; // the global "again" (a game of no globals has no global slots)
        game.bytecode.variables = {{"again", -5, 0, {}}};
        if (!c.showCursor)
            game.options.flags &= ~uint64_t(0x10); // the show-cursor option
        vlpack::Assemble(game, vlpack::EventFunctionName("obj_main", 0, 0), create + "exit.i");
        vlpack::Assemble(game, vlpack::EventFunctionName("obj_main", 3, 0),
                         c.restart ? restartOnce : "call.i game_end 0\npopz.v\nexit.i");
        GameRunOptions options;
        if (!c.restart) {
            const fs::path dir = TestPaths::MakeTempDir("fresh_start_exit");
            const std::vector<uint8_t> container = vlpack::Pack(game).container;
            WriteBinaryFile((dir / "next.win").string(), std::vector<unsigned char>(container.begin(), container.end()));
            options.arguments = {"-exit", (dir / "next.win").string()};
        }
        std::string log;
        const ProcessResult result = RunGameHeadless("fresh_start", game, &log, options);
        ASSERT_TRUE(result.exited) << result.output;
        EXPECT_EQ(result.exitCode, 0) << result.output << log;
        EXPECT_EQ(log, std::string(c.printed) + c.printed);
    }
}

// "-playback" reads the file where the person starting the runner names it,
// anywhere; a file it cannot read is refused as a missing game is: its message
// (standard error when headless), exit code 1 and no game run.
TEST(GameRunProcess, APlaybackFileIsReadWhereItIsNamedAndARefusedOneEndsTheRun)
{
    // The first Step prints whether A is down, then ends the game.
    vlpack::GameDescription game = OneObjectGame(PrintText("created"));
    game.bytecode = vlpack::Bytecode();
    game.bytecode.localCount = 1;
    vlpack::Assemble(game, vlpack::EventFunctionName("obj_main", 0, 0), PrintText("created") + "exit.i");
    vlpack::Assemble(game, vlpack::EventFunctionName("obj_main", 3, 0),
                     "push.d 65\nconv.d.v\ncall.i keyboard_check 1\n" + std::string(kPrint) +
                         "call.i game_end 0\npopz.v\nexit.i");
    const fs::path dir = TestPaths::MakeTempDir("playback_named");
    const std::string recording = (dir / "keys.rec").string(), pipe = (dir / "pipe.rec").string();
    const std::vector<uint8_t> records = KeyRecording().Hold('A', 3).Records();
    WriteBinaryFile(recording, std::vector<unsigned char>(records.begin(), records.end()));
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    struct Case {
        std::string file;
        int exitCode;
        std::string said; // on standard error
    } cases[] = {
        {recording, 0, ""},
        {(dir / "missing.rec").string(), 1,
         "Unable to read the playback file " + (dir / "missing.rec").string() +
             " (no such file where it is named, in the save area or beside the game)"},
        {pipe, 1, "Unable to read the playback file " + pipe + " (not a regular file)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        GameRunOptions options;
        options.arguments = {"-playback", c.file};
        std::string log, debug;
        options.debugLog = &debug;
        const ProcessResult result = RunGameHeadless("playback_named", game, &log, options);
        ASSERT_TRUE(result.exited) << result.output;
        EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
        EXPECT_EQ(log, c.exitCode == 0 ? "created\n1\n" : "") << result.output;
        if (!c.said.empty())
            EXPECT_NE(result.output.find(c.said), std::string::npos) << result.output;
        EXPECT_EQ(debug.find("not allowing save"), std::string::npos) << debug;
    }
}

// Files beside the game are read from beside the game wherever the runner is
// started: also from the save area, or the folder that holds it, when those
// lie below the game's folder (the read rule once took the rest of the name
// from the current directory there).
TEST(GameRunProcess, FilesBesideTheGameAreFoundFromAnyCurrentDirectory)
{
    vlpack::GameDescription game = OneObjectGame("");
    game.header.gameName = "Beside Game";
    game.bytecode = vlpack::Bytecode();
    game.bytecode.localCount = 1;
    vlpack::Assemble(game, vlpack::EventFunctionName("obj_main", 0, 0), R"(
        push.s "beside.txt"
        conv.s.v
        call.i file_exists 1
        call.i show_debug_message 1
        popz.v
        push.s "beside.txt"
        conv.s.v
        call.i file_text_open_read 1
        dup.v 0
        call.i file_text_read_string 1
        call.i show_debug_message 1
        popz.v
        call.i file_text_close 1
        popz.v
        exit.i
    )");
    vlpack::Assemble(game, vlpack::EventFunctionName("obj_main", 3, 0), "call.i game_end 0\npopz.v\nexit.i");
    const fs::path root = fs::path(TestPaths::MakeTempDir("beside_any_cwd"));
    const fs::path folder = root / "game", data = folder / "data", save = data / "Beside Game";
    fs::create_directories(save);
    const std::vector<uint8_t> container = vlpack::Pack(game).container;
    WriteBinaryFile((folder / "game.win").string(), std::vector<unsigned char>(container.begin(), container.end()));
    std::ofstream(folder / "beside.txt") << "beside the game\n";
    const std::string exe = TestPaths::RunnerExecutable();
    for (const fs::path& current : {save, data, folder, root}) {
        SCOPED_TRACE(current.string());
        const std::string log = (root / "log.txt").string();
        fs::remove(log);
        ChildProcess run(exe, {exe, "-headless", "-game", (folder / "game.win").string(), "-output", log},
                         current.string(), {"XDG_DATA_HOME=" + data.string()});
        const ProcessResult result = run.Wait(60);
        ASSERT_TRUE(result.exited) << result.output;
        EXPECT_EQ(result.exitCode, 0) << result.output;
        EXPECT_EQ(ReadTextFile(log), "1\nbeside the game\n");
    }
}

// The real runner carries an embedded game: a game named with "-exit" runs
// in its place when the first game ends, and starts with the GUI size of a
// new game, not the one the first game set.
TEST(GameRunProcess, AnExitGameTakesTheEmbeddedGamesPlaceWithTheDefaultGuiSize)
{
    const fs::path dir = TestPaths::MakeTempDir("exitgame");
    const std::string first = (dir / "first.win").string(), second = (dir / "second.win").string();
    auto write = [](const std::string& path, const vlpack::GameDescription& game) {
        const std::vector<uint8_t> container = vlpack::Pack(game).container;
        WriteBinaryFile(path, std::vector<unsigned char>(container.begin(), container.end()));
    };
    write(first, OneObjectGame(PrintText("first game") +
                               "push.d 45\nconv.d.v\npush.d 123\nconv.d.v\ncall.i display_set_gui_size 2\npopz.v\n"
                               "call.i display_get_gui_width 0\n" + kPrint));
    write(second, OneObjectGame(PrintText("second game") + "call.i display_get_gui_width 0\n" + kPrint +
                                "call.i display_get_gui_height 0\n" + kPrint));
    const std::string log = (dir / "log.txt").string();
    const std::string exe = TestPaths::RunnerExecutable();
    const ProcessResult result =
        RunProcess(exe, {exe, "-headless", "-game", first, "-exit", second, "-output", log}, 60);
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // The headless window is the header's 640 x 480.
    EXPECT_EQ(ReadTextFile(log), "first game\n123\nsecond game\n640\n480\n");
}

} // namespace
