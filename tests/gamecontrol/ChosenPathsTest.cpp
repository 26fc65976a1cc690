// What a bytecode game gets from the file chooser, and what it may load: a
// library the player picks in the save area (where a game can download one)
// is never loaded, and a typed name that passes through a symbolic link out of
// the save area is not handed out.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>

#include "Assembler.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Extension/Extension_DLL.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/LoadSave.h"
#include "Files/Runner/RunnerHooks.h"
#include "Host/Dialog/HostDialog.h"
#include "Host/Window/HostWindow.h"
#include "support/DialogForms.h"
#include "support/GameBuilders.h"
#include "support/GameHarness.h"
#include "support/Process.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace {

// Builds a temporary tree of program, save and outside folders, assembles small bytecode entries
// that open a file chooser or define an external function, and runs them in the VM with scripted
// dialogs. A test queues one answer per dialog it expects, then runs an entry through Real or
// Text. While the entry runs, the dialog provider records each form and lets the front answer fill
// it in and choose a button. The recorded forms then show how often the chooser appeared and what
// it said. Working directory, platform folders and dialog provider are process-wide, so TearDown
// resets them after each test.
class ChosenPathsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Runner_ConnectHooks();
        // Resolves links in the temporary path itself, so the link made below is the one that
        // leads out of the save area.
        root = fs::weakly_canonical(TestPaths::MakeTempDir("chosenpaths")).string();
        prog = root + "/prog";
        save = root + "/save";
        outside = root + "/outside";
        for (const std::string& folder : {prog, save, outside}) fs::create_directories(folder);
        // The same library goes into both folders, so a different outcome comes from its location,
        // not its contents.
        fs::copy_file(VL_EXTERNAL_LIBRARY_PATH, prog + "/libbeside.so");
        fs::copy_file(VL_EXTERNAL_LIBRARY_PATH, save + "/libfetched.so");
        WriteBinaryFile(outside + "/secret.txt", {'s'});
        // By its text save/link/secret.txt lies in the save area, but it resolves to
        // outside/secret.txt.
        fs::create_directory_symlink(outside, save + "/link");
        savedCwd = fs::current_path();
        fs::current_path(prog);
        vlpack::GameDescription game;
        game.objects = {MakeObject("obj_a", {})};
        game.rooms = {MakeRoom("room0", {})};
        game.bytecode.localCount = 1;
        // external_define3(library, "add3", ty_real x3, ty_real) of the library named.
        const auto define = [](const std::string& library) {
            // Arguments are pushed last to first: four zeros for the types, then the name, then
            // the library, six in all. The library fragment must therefore leave exactly one value
            // on the stack.
            return "pushi 0\nconv.i.v\npushi 0\nconv.i.v\npushi 0\nconv.i.v\npushi 0\nconv.i.v\n"
                   "push.s \"add3\"\nconv.s.v\n" +
                   library + "call.i external_define3 6\n";
        };
        // Leaves the chosen name on the stack, so it can serve as the library fragment or be
        // returned directly.
        const std::string chooseOpen = "push.s \"\"\nconv.s.v\npush.s \"Libraries|*.so\"\nconv.s.v\n"
                                       "call.i get_open_filename 2\n";
        pickAndDefine = vlpack::Assemble(game, "pick_and_define", define(chooseOpen) + "ret.v");
        defineBeside = vlpack::Assemble(game, "define_beside", define("push.s \"libbeside.so\"\nconv.s.v\n") + "ret.v");
        defineByPath = vlpack::Assemble(game, "define_by_path",
                                        define("push.s \"" + save + "/libfetched.so\"\nconv.s.v\n") + "ret.v");
        open = vlpack::Assemble(game, "open", chooseOpen + "ret.v");
        saveAs = vlpack::Assemble(game, "save_as",
                                  "push.s \"\"\nconv.s.v\npush.s \"\"\nconv.s.v\ncall.i get_save_filename 2\nret.v");
        ASSERT_TRUE(harness.LoadBytecode(game)) << harness.Error();
        Platform_SetProgramDirectory(prog + "/");
        Platform_SetSavePrePend(save + "/");
        HostWindow_Init(Host::WindowBackend::Null);
        IO_Init();
        // The form is copied before the answer edits it, so forms holds each dialog as it was
        // shown.
        HostDialog_SetProvider([this](Host::DialogForm& form) {
            forms.push_back(form);
            if (answers.empty()) {
                ADD_FAILURE() << "an unexpected dialog: " << form.caption;
                return form.cancelId;
            }
            auto answer = std::move(answers.front());
            answers.pop_front();
            return answer(form);
        });
    }
    void TearDown() override
    {
        DLL_ForgetAll();
        // The provider captures this fixture, so it must be gone before the fixture is destroyed.
        HostDialog_SetProvider(nullptr);
        IO_Shutdown();
        HostWindow_Shutdown();
        fs::current_path(savedCwd);
        Platform_SetProgramDirectory("");
        Platform_SetSavePrePend("");
    }
    // Captures both strings by value, because the answer runs later, when the dialog opens.
    static std::function<int(Host::DialogForm&)> Type(const std::string& name, const std::string& button)
    {
        return [name, button](Host::DialogForm& form) {
            DialogForm_First(form, Host::DialogControlKind::Edit)->text = name;
            return DialogForm_Button(form, button);
        };
    }
    std::string Note(size_t n)
    {
        Host::DialogForm& form = forms.at(n);
        // Relies on the dialog's layout: the note is the third control from the end.
        return form.controls[form.controls.size() - 3].text;
    }
    // Runs a code entry; its result.
    RValue Run(int index)
    {
        // The caller owns the result and must free it. It starts as undefined, so it can be read
        // even if execution fails.
        CCode code(index, false);
        RValue result;
        RValue_SetUndefined(&result);
        EXPECT_TRUE(VM_Execute(&code, nullptr, nullptr, &result, nullptr, 0, nullptr));
        return result;
    }
    double Real(int index)
    {
        RValue result = Run(index);
        // -99 marks a result that is not a number, distinct from the -1 of a refused define.
        const double value = RValue_Kind(&result) == KIND_NUMBER ? result.val : -99;
        RValue_Free(&result);
        return value;
    }
    std::string Text(int index)
    {
        RValue result = Run(index);
        const char* text = RValue_Kind(&result) == KIND_STRING ? RValue_GetStringText(&result) : nullptr;
        // Copies the text before the value that holds it is freed.
        std::string out = text ? text : "<not a text>";
        RValue_Free(&result);
        return out;
    }

    std::string root, prog, save, outside;
    fs::path savedCwd;
    GameHarness harness;
    int pickAndDefine = -1, defineBeside = -1, defineByPath = -1, open = -1, saveAs = -1;
    std::vector<Host::DialogForm> forms;
    // Used from the front, one per dialog; a dialog that finds this empty fails the test and is
    // cancelled.
    std::deque<std::function<int(Host::DialogForm&)>> answers;
};

TEST_F(ChosenPathsTest, ALibraryChosenInTheSaveAreaIsNeverLoaded)
{
    // The library beside the game loads.
    EXPECT_GE(Real(defineBeside), 0);
    // Picked in the chooser from the save area: the pick is handed out (it is
    // a file of the save area), but no library is loaded from it.
    answers = {Type("libfetched.so", "Open")};
    EXPECT_EQ(Real(pickAndDefine), -1);
    // One form means the name was accepted at once; a refused name would have brought up a second
    // dialog.
    ASSERT_EQ(forms.size(), 1u);
    // Nor when the same path is named again after the pick.
    EXPECT_EQ(Real(defineByPath), -1);
}

TEST_F(ChosenPathsTest, ANameThroughALinkOutOfTheSaveAreaIsNotHandedOut)
{
    const std::string refused = "Choose a name inside the game's folders.";
    // The first name is refused and the chooser opens again, so the second answer has to cancel
    // it, which yields the empty text.
    answers = {Type("link/secret.txt", "Open"), Type("", "Cancel")};
    EXPECT_EQ(Text(open), "");
    ASSERT_EQ(forms.size(), 2u);
    EXPECT_EQ(Note(1), refused);

    // Restarts the count, so Note(1) again means the second dialog of this round.
    forms.clear();
    // new.txt does not exist yet, so the refusal has to come from the folder link, not from an
    // existing target.
    answers = {Type("link/new.txt", "Save"), Type("", "Cancel")};
    EXPECT_EQ(Text(saveAs), "");
    ASSERT_EQ(forms.size(), 2u);
    EXPECT_EQ(Note(1), refused);
    EXPECT_FALSE(fs::exists(outside + "/new.txt"));
}

} // namespace
