// The open and save dialogs over the game's folders, answered by a provider
// as a player would: what the list offers, what a typed name becomes, what is
// refused, and how a chosen path is then allowed to the file rules.
#include "Files/Function/Function_Interaction.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/LoadSave.h"
#include "Host/Dialog/HostDialog.h"
#include "Host/Window/HostWindow.h"
#include "support/BuiltinHarness.h"
#include "support/DialogForms.h"
#include "support/Process.h"
#include "support/TestPaths.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using harness::Str;

namespace {

class FileDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::weakly_canonical(TestPaths::MakeTempDir("filedialog")).string();
        prog = root + "/prog";
        save = root + "/save";
        fs::create_directories(prog + "/levels");
        fs::create_directories(save);
        for (const std::string& file : {prog + "/levels/one.txt", prog + "/readme.md", save + "/scores.txt"})
            WriteBinaryFile(file, {'x'});
        savedCwd = fs::current_path();
        fs::current_path(prog);
        Platform_SetProgramDirectory(prog + "/");
        Platform_SetSavePrePend(save + "/");
        HostWindow_Init(Host::WindowBackend::Null);
        IO_Init();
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
        HostDialog_SetProvider(nullptr);
        IO_Shutdown();
        HostWindow_Shutdown();
        fs::current_path(savedCwd);
        Platform_SetProgramDirectory("");
        Platform_SetSavePrePend("");
    }
    // An answer that types the name and presses the button.
    static std::function<int(Host::DialogForm&)> Type(const std::string& name, const std::string& button)
    {
        return [name, button](Host::DialogForm& form) {
            DialogForm_First(form, Host::DialogControlKind::Edit)->text = name;
            return DialogForm_Button(form, button);
        };
    }
    static std::function<int(Host::DialogForm&)> Press(const std::string& button)
    {
        return [button](Host::DialogForm& form) { return DialogForm_Button(form, button); };
    }
    // The list and the note of the n-th dialog shown.
    std::vector<std::string> Listed(size_t n) { return DialogForm_First(forms.at(n), Host::DialogControlKind::List)->items; }
    std::string Note(size_t n)
    {
        Host::DialogForm& form = forms.at(n);
        return form.controls[form.controls.size() - 3].text;
    }

    std::string root, prog, save;
    fs::path savedCwd;
    BuiltinHarness builtins{InitInteractionFunctions};
    std::vector<Host::DialogForm> forms;
    std::deque<std::function<int(Host::DialogForm&)>> answers;
};

TEST_F(FileDialogTest, OpenListsTheGamesFilesOfTheFilterAndGivesTheChosenOnesPath)
{
    answers = {Press("Text"), Type("scores.txt", "Open")};
    const size_t openBefore = g_OpenDialogPaths.nodes.size();
    const std::string path =
        builtins.Call("get_open_filename", {Str("Text|*.txt|All files|*.*"), Str("x.txt")}).Text();
    EXPECT_EQ(path, save + "/scores.txt");
    ASSERT_EQ(forms.size(), 2u);
    EXPECT_EQ(forms[0].caption, "Open");
    EXPECT_EQ(DialogForm_First(forms[0], Host::DialogControlKind::Edit)->text, "x.txt");
    EXPECT_EQ(Listed(0), (std::vector<std::string>{"levels/one.txt", "scores.txt"}));
    // The filter button went on to the next pair.
    EXPECT_EQ(Listed(1), (std::vector<std::string>{"levels/one.txt", "readme.md", "scores.txt"}));
    ASSERT_EQ(g_OpenDialogPaths.nodes.size(), openBefore + 1);
    // Outside the folders the read rule takes a file only once it was chosen.
    EXPECT_EQ(LoadSave_MakeBundlePath(path.c_str()), path);

    // The directory narrows the list; the title is the caption; the copy beside the game is found.
    forms.clear();
    answers = {Type("levels/one.txt", "Open")};
    EXPECT_EQ(builtins.Call("get_open_filename_ext", {Str(""), Str(""), Str((prog + "/levels/").c_str()), Str("Pick a level")}).Text(),
              prog + "/levels/one.txt");
    EXPECT_EQ(forms.at(0).caption, "Pick a level");
    EXPECT_EQ(Listed(0), std::vector<std::string>{"levels/one.txt"});
}

TEST_F(FileDialogTest, NamesOutsideTheFoldersOrMissingAreRefusedAndCancelGivesNothing)
{
    answers = {Type("../save/scores.txt", "Open"), Type("/etc/passwd", "Open"), Type("missing.txt", "Open"),
               Type("", "Open"), Type("a\x01.txt", "Open"), Press("Cancel")};
    const size_t openBefore = g_OpenDialogPaths.nodes.size();
    EXPECT_EQ(builtins.Call("get_open_filename", {Str(""), Str("")}).Text(), "");
    ASSERT_EQ(forms.size(), 6u);
    const char* notes[] = {"Choose a name inside the game's folders.", "Choose a name inside the game's folders.",
                           "File not found.", "Type or choose a file name.", "Choose a name inside the game's folders."};
    for (size_t i = 1; i < forms.size(); ++i)
        EXPECT_EQ(Note(i), notes[i - 1]) << i;
    EXPECT_EQ(g_OpenDialogPaths.nodes.size(), openBefore);
}

TEST_F(FileDialogTest, SaveAddsTheFiltersExtensionAndAsksBeforeReplacing)
{
    const size_t saveBefore = g_SaveDialogPaths.nodes.size();
    answers = {Type("notes", "Save")};
    const std::string notes = builtins.Call("get_save_filename", {Str("Text|*.txt"), Str("")}).Text();
    EXPECT_EQ(notes, save + "/notes.txt");
    EXPECT_EQ(forms.at(0).caption, "Save As");
    ASSERT_EQ(g_SaveDialogPaths.nodes.size(), saveBefore + 1);
    EXPECT_EQ(LoadSave_MakeSavePath(notes.c_str()), notes);

    // An existing file: No keeps the dialog open, Yes takes it; a missing folder is refused.
    forms.clear();
    answers = {Type("scores.txt", "Save"), Press("No"), Type("none/a.txt", "Save"), Type("scores", "Save"),
               Press("Yes")};
    EXPECT_EQ(builtins.Call("get_save_filename", {Str("Text|*.txt"), Str("")}).Text(), save + "/scores.txt");
    ASSERT_EQ(forms.size(), 5u);
    EXPECT_NE(forms[1].controls.back().text.find("scores.txt already exists."), std::string::npos);
    EXPECT_EQ(Note(2), "Choose another name.");
    EXPECT_EQ(Note(3), "The folder does not exist.");
    // The bundle is not offered for saving.
    EXPECT_EQ(Listed(0), std::vector<std::string>{"scores.txt"});
}

TEST_F(FileDialogTest, WithoutADisplayTheFileDialogsAnswerAsCancelled)
{
    HostDialog_SetProvider(nullptr);
    BuiltinCall call = builtins.Call("get_save_filename", {Str("Text|*.txt"), Str("a.txt")});
    EXPECT_EQ(call.Text(), "");
    EXPECT_EQ(call.console, "Save As: save a file (no dialog can be shown here: cancelled)\n");
}

} // namespace
