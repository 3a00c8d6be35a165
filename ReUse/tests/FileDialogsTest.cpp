// The file and folder dialog helpers answered through the dialog driver:
// multi-selection parsing, the extension appended on save, folder and path
// browsing, and cancelling.
#include "ReUse/FileDialogs.h"

#include "Platform/Window/CommonDialogs.h"
#include "Platform/Window/DialogDriver.h"
#include "Platform/Window/ListControls.h"
#include "Platform/Window/ShellBrowse.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

using testfiles::TempFolder;

// Names and patterns alternate, each ended by a zero. The last written zero and the literal's own
// one together form the empty string that ends the list.
const char kBmpFilter[] = "Bmp(*.Bmp)\0*.bmp\0Pictures\0*.jpg;*.jpeg\0Png(*.png)\0*.png\0";

// Tests queue the steps on dialogs first and then call the helper, since the helper returns only
// after its dialog has been answered.
class FileDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"a.bmp", "b.bmp", "c.bmp"})
            std::ofstream(temp.Path() / name) << "x";
        folder = temp.Folder().str();
    }

    // The dialog opens in the current folder: the first steps type the
    // test folder and open it.
    DialogDriver::Answer& OpenInFolder(const std::string& where)
    {
        // Pressing OK on a folder name enters the folder and leaves the dialog open, so the
        // returned answer can be chained with the steps that pick a file.
        return dialogs.AnswerDialog(FILEOPENORD).SetText(edt1, where).Press(IDOK);
    }

    static void SelectFiles(HWND dialog, std::initializer_list<const char*> names)
    {
        for (const char* name : names) {
            // Starting at -1 searches the whole list from its first item.
            const LRESULT index = SendDlgItemMessageA(dialog, lst1, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                      reinterpret_cast<LPARAM>(name));
            SendDlgItemMessageA(dialog, lst1, LB_SETSEL, TRUE, index);
        }
        // A list box does not notify its parent when the selection is set by message, so the
        // notification is sent by hand; without it the dialog would not learn of the selection.
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(lst1, LBN_SELCHANGE), 0);
    }

    // Must be declared before dialogs, which is constructed from it.
    WindowTestDriver driver;
    DialogDriver dialogs{driver};
    TempFolder temp{"filedlg"};
    std::string folder;
};

TEST_F(FileDialogsTest, OpenFilesAppendsOneFullPathOrEachNameInOrder)
{
    CStringArray paths;
    OpenInFolder(folder).SetText(edt1, "b.bmp").Press(IDOK);
    ASSERT_TRUE(ShowOpenFilesDialog(nullptr, kBmpFilter, paths));
    ASSERT_EQ(paths.GetSize(), 1);
    EXPECT_EQ(paths[0].str(), folder + "/b.bmp");

    paths.RemoveAll();
    // The names are selected as c, a, b but expected as a, b, c: the result follows the list, not
    // the order of selection.
    OpenInFolder(folder).Do([](HWND d) { SelectFiles(d, {"c.bmp", "a.bmp", "b.bmp"}); }).Press(IDOK);
    ASSERT_TRUE(ShowOpenFilesDialog(nullptr, kBmpFilter, paths));
    ASSERT_EQ(paths.GetSize(), 3);
    EXPECT_EQ(paths[0].str(), folder + "/a.bmp");
    EXPECT_EQ(paths[1].str(), folder + "/b.bmp");
    EXPECT_EQ(paths[2].str(), folder + "/c.bmp");
}

TEST_F(FileDialogsTest, SeveralFilesInADriveRootGiveTwoBackslashes)
{
    const char* previous = std::getenv("VIDMELD_DRIVES");
    // Copied before setenv runs, because changing the variable may invalidate the pointer from
    // getenv.
    const std::string kept = previous ? previous : "";
    setenv("VIDMELD_DRIVES", folder.c_str(), 1);
    // With the variable pointing at the test folder, its subfolder q appears as drive Q:.
    std::filesystem::create_directories(temp.Path() / "q");
    for (const char* name : {"one.bmp", "two.bmp"})
        std::ofstream(temp.Path() / "q" / name) << "x";

    CStringArray paths;
    OpenInFolder("Q:\\").SetText(edt1, "\"one.bmp\" \"two.bmp\"").Press(IDOK);
    const BOOL chosen = ShowOpenFilesDialog(nullptr, kBmpFilter, paths);
    // The variable is restored before the assertions, since a failing ASSERT returns at once and
    // would leave it changed for later tests.
    if (previous)
        setenv("VIDMELD_DRIVES", kept.c_str(), 1);
    else
        unsetenv("VIDMELD_DRIVES");
    ASSERT_TRUE(chosen);
    ASSERT_EQ(paths.GetSize(), 2);
    // Without the C++ escapes this is Q:, two backslashes and the name: the root already ends in
    // one and the join adds another.
    EXPECT_EQ(paths[0].str(), "Q:\\\\one.bmp");
    EXPECT_EQ(paths[1].str(), "Q:\\\\two.bmp");
}

TEST_F(FileDialogsTest, CancelLeavesTheArrayAlone)
{
    CStringArray paths;
    paths.Add("kept");
    dialogs.AnswerDialog(FILEOPENORD).Press(IDCANCEL);
    EXPECT_FALSE(ShowOpenFilesDialog(nullptr, kBmpFilter, paths));
    ASSERT_EQ(paths.GetSize(), 1);
    EXPECT_EQ(paths[0].str(), "kept");
    // Zero tells a cancelled dialog from one that failed with an error.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST_F(FileDialogsTest, OpenFileRefusesAMissingFile)
{
    char path[MAX_PATH] = "stale";
    dialogs.AnswerMessageBox(IDOK);
    // The missing name brings up the message box and leaves the dialog open, so the second name is
    // typed into the same dialog.
    OpenInFolder(folder).SetText(edt1, "missing.bmp").Press(IDOK).SetText(edt1, "a.bmp").Press(IDOK);
    ASSERT_TRUE(ShowOpenFileDialog(nullptr, kBmpFilter, path, sizeof path, FALSE));
    EXPECT_EQ(std::string(path), folder + "/a.bmp");
    EXPECT_NE(dialogs.LastMessageBoxText().find("File not found"), std::string::npos);
}

TEST_F(FileDialogsTest, SaveAppendsTheSelectedPatternToNewNamesWithoutExtension)
{
    struct Case {
        const char* typed;
        int filter; // 0-based combo index
        const char* expected;
    };
    // The extension is the selected pattern without its leading asterisk, taken whole. For index 1
    // the pattern *.jpg;*.jpeg therefore turns new into new.jpg;*.jpeg.
    const Case cases[] = {
        {"new", 0, "new.bmp"},
        {"x.bmp", 0, "x.bmp"}, // a name with its extension keeps it
        {"frame.png", 0, "frame.png"},
        {"a.bmp", 0, "a.bmp"}, // an existing file comes back unchanged
        {"new", 2, "new.png"},
        {"new", 1, "new.jpg;*.jpeg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        char path[MAX_PATH];
        OpenInFolder(folder).SelectIndex(cmb1, c.filter).SetText(edt1, c.typed).Press(IDOK);
        ASSERT_TRUE(ShowSaveFileDialog(nullptr, kBmpFilter, path, sizeof path));
        EXPECT_EQ(std::string(path), folder + "/" + c.expected);
    }
}

TEST_F(FileDialogsTest, SaveNeverWritesPastTheBuffer)
{
    const std::string chosen = folder + "/new";
    // The size passed covers the path, its terminator and two more characters, but .bmp needs
    // four, so the name must come back without it. The eight marks behind that size reveal an
    // overrun.
    std::vector<char> memory(chosen.size() + 3 + 8, '#'); // room for the path and two more bytes
    const DWORD size = static_cast<DWORD>(chosen.size() + 3);
    OpenInFolder(folder).SetText(edt1, "new").Press(IDOK);
    ASSERT_TRUE(ShowSaveFileDialog(nullptr, kBmpFilter, memory.data(), size));
    EXPECT_EQ(std::string(memory.data()), chosen);
    EXPECT_EQ(std::string(memory.data() + size, 8), std::string(8, '#'));
}

TEST_F(FileDialogsTest, BrowseForPathReturnsFilesOnlyWithIncludeFiles)
{
    char path[MAX_PATH] = "";
    dialogs.AnswerDialog(SHBROWSEFOLDERORD).SetText(IDC_BROWSE_PATH, folder + "/a.bmp").Press(IDOK);
    ASSERT_TRUE(BrowseForPath(nullptr, "Choose", path, TRUE));
    EXPECT_EQ(std::string(path), folder + "/a.bmp");

    // Including files does not exclude folders: the same flag accepts a folder too.
    dialogs.AnswerDialog(SHBROWSEFOLDERORD).SetText(IDC_BROWSE_PATH, folder).Press(IDOK);
    ASSERT_TRUE(BrowseForPath(nullptr, "Choose", path, TRUE));
    EXPECT_EQ(std::string(path), folder);

    std::string title;
    // Answers the message that rejects a file as the folder. The browse dialog stays open after
    // it, which is why the steps below end with a cancel.
    dialogs.AnswerMessageBox(IDOK);
    dialogs.AnswerDialog(SHBROWSEFOLDERORD)
        .Do([&](HWND d) {
            char text[64];
            GetDlgItemTextA(d, IDC_BROWSE_TITLE, text, sizeof text);
            title = text;
        })
        .SetText(IDC_BROWSE_PATH, folder + "/a.bmp")
        .Press(IDOK)
        .Press(IDCANCEL);
    EXPECT_FALSE(BrowseForFolder(nullptr, "Output folder", path));
    EXPECT_EQ(title, "Output folder");

    dialogs.AnswerDialog(SHBROWSEFOLDERORD).SetText(IDC_BROWSE_PATH, folder).Press(IDOK);
    ASSERT_TRUE(BrowseForFolder(nullptr, "Output folder", path));
    EXPECT_EQ(std::string(path), folder);
}

TEST_F(FileDialogsTest, BrowseForFilesStartsInTheFolderAndAppendsFullPaths)
{
    // The size is passed because the filter contains zeros; built from the pointer alone, the
    // string would stop after the first name.
    const CString filter(kBmpFilter, sizeof kBmpFilter);
    CStringArray paths;
    // No step types a folder here, so the names can be found only if the dialog opened in the
    // folder passed in.
    dialogs.AnswerDialog(FILEOPENORD).Do([](HWND d) { SelectFiles(d, {"a.bmp", "c.bmp"}); }).Press(IDOK);
    ASSERT_TRUE(BrowseForFiles(filter, CString(folder.c_str()), FALSE, paths));
    ASSERT_EQ(paths.GetSize(), 2);
    EXPECT_EQ(paths[0].str(), folder + "/a.bmp");
    EXPECT_EQ(paths[1].str(), folder + "/c.bmp");

    dialogs.AnswerDialog(FILEOPENORD).SetText(edt1, "b.bmp").Press(IDOK);
    ASSERT_TRUE(BrowseForFiles(filter, CString(folder.c_str()), TRUE, paths));
    // The array was not cleared, so the new path follows the two from the first call.
    ASSERT_EQ(paths.GetSize(), 3);
    EXPECT_EQ(paths[2].str(), folder + "/b.bmp");
}

} // namespace
