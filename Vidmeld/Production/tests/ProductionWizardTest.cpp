// The production wizard on a scratch program folder with the shipped
// presets and formats: the page walk for built-in, user and "Customize"
// presets, saving and deleting user presets in "produse01.dat" (escaped
// records, a failed write reported), and the settings the pages write on
// Complete and read at the next opening.
#include "Platform/Window/DialogDriver.h"
#include "Platform/Window/TestDriver.h"
#include "ReUse/FolderPaths.h"
#include "ReUse/IniSettings.h"
#include "ReUse/TextFiles.h"
#include "Vidmeld/Production/ProductionPresets.h"
#include "Vidmeld/Production/ProductionWizardDlg.h"
#include "Vidmeld/Production/tests/ProductionTestSupport.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Shell/TipDlg.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/DialogTests.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace testfiles;
namespace fs = std::filesystem;

namespace {

using dialogtests::OutputPng;
using dialogtests::TextOf;
using productiontest::Press;
using productiontest::ReadAll;

// Also a row number: the list counts from 0, so row 6 is "Customize" while no user preset exists,
// and the first user preset once there is one.
constexpr int kBuiltIn = 6; // the shipped presets

bool Visible(HWND dialog, int id) { return ::IsWindowVisible(::GetDlgItem(dialog, id)) != FALSE; }
bool Enabled(HWND dialog, int id) { return ::IsWindowEnabled(::GetDlgItem(dialog, id)) != FALSE; }

// Each test gets a scratch program folder of its own. Dialogs are modal, so a test registers what
// to do with a window first and then causes it to open; the steps run inside that call and work on
// the live dialog object as well as its controls.
class ProductionWizardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application is pointed at the scratch folder before a wizard opens, so presets and
        // settings are read and written there and the shipped files stay as they are. copy_file
        // throws if a source is missing, which ends the test here.
        app.m_strProgramFolder = folder.Folder();
        app.m_strWindowTitle = "Vidmeld";
        for (const char* name : {"produse.dat", "avfor.dat", "flstabs.dat"})
            fs::copy_file(fs::path(VM_PROGRAM_DIR) / name, folder.Path() / name);
    }

    // Runs the wizard; the step sees the wizard object, then the wizard is
    // cancelled unless the step ended it.
    INT_PTR RunWizard(const std::function<void(CProductionWizardDlg&, HWND)>& step)
    {
        // Registered before DoModal, which returns only when the wizard has closed. Capturing step
        // by reference is fine because it runs inside that call.
        dialogs.AnswerDialog(IDD_PRODUCTION_WIZARD).Do([&](HWND window) {
            // FromHandlePermanent finds only an object already attached to the window, so the step
            // gets the very wizard that DoModal runs, not a temporary wrapper.
            auto* wizard = dynamic_cast<CProductionWizardDlg*>(CWnd::FromHandlePermanent(window));
            ASSERT_NE(wizard, nullptr);
            step(*wizard, window);
            // A step that pressed Complete has ended the wizard, whose window may be gone or only
            // hidden, so both are checked. An ASSERT that fails in a step leaves just that step,
            // and the cancel here still ends the modal loop.
            if (::IsWindow(window) && ::IsWindowVisible(window))
                Press(window, IDCANCEL);
        });
        return CProductionWizardDlg(nullptr).DoModal();
    }

    static void ChooseRow(CProductionWizardDlg& wizard, int row)
    {
        // Setting one row's state does not by itself clear the others in a list that allows
        // several selections, so the loop below deselects them.
        wizard.m_dlgUsage.m_listPresets.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        for (int other = 0; other < wizard.m_dlgUsage.m_listPresets.GetItemCount(); ++other)
            if (other != row)
                wizard.m_dlgUsage.m_listPresets.SetItemState(other, 0, LVIS_SELECTED);
        // Called directly so that the texts beside the list match the new row whether or not the
        // state changes sent a notification.
        wizard.m_dlgUsage.UpdateSelection();
    }

    // The next message (the application shows them in its tip window),
    // answered with Ok; its text is kept in m_box.
    void AnswerBox()
    {
        // Call this before the action that raises the box, since the box is modal and that action
        // returns only after it is answered. If no box appears, m_box keeps its earlier text.
        dialogs.AnswerDialog(IDD_TIPDLG)
            .Do([this](HWND box) {
                auto* tip = dynamic_cast<CTipDlg*>(CWnd::FromHandlePermanent(box));
                // Only the first line is kept; a window that is not a tip dialog, or has no lines,
                // gives an empty text.
                m_box = tip && tip->m_arrLines.GetSize() ? tip->m_arrLines[0].GetString() : "";
            })
            .Press(IDC_TIP_OK);
    }

    // Fills the format page and saves the settings as a preset.
    void SavePreset(CProductionWizardDlg& wizard, HWND window, const char* name, const char* description)
    {
        wizard.m_dlgEditConfig.m_strName = name;
        wizard.m_dlgEditConfig.m_strDescription = description;
        // Copies the two members into the controls. Without it, a later read of the controls would
        // put the old texts back into the members.
        wizard.m_dlgEditConfig.UpdateData(FALSE);
        AnswerBox();
        Press(window, IDC_PROD_SAVE);
    }

    // The settings file, written by Complete and also by saving a preset; it does not exist when a
    // test starts.
    CString Prod() const { return folder.File("prodconfig.dat"); }

    TextCheckScope textCheck; // the wizard and its messages show their texts whole and readable
    TempFolder folder;
    // Declared before dialogs, which is built on it; members are destroyed in reverse, so dialogs
    // goes first.
    WindowTestDriver driver{1280, 800};
    DialogDriver dialogs{driver};
    CQorEditorApp app;
    // The start text tells "no box came" apart from a box without text, which gives "".
    std::string m_box = "(none shown)";
};

TEST_F(ProductionWizardTest, BuiltInPresetGoesStraightToTheNamePageAndBack)
{
    // Starts false and is checked after the run, so the test also fails if the step never ran.
    bool saved = false;
    RunWizard([&](CProductionWizardDlg& wizard, HWND window) {
        saved = driver.SavePng(window, OutputPng("production-wizard.png"));
        EXPECT_EQ(wizard.m_dlgUsage.m_nBuiltInCount, kBuiltIn);
        EXPECT_EQ(wizard.m_dlgUsage.m_listPresets.GetItemCount(), kBuiltIn + 1);
        EXPECT_EQ(wizard.m_dlgUsage.m_listPresets.GetItemText(kBuiltIn, 0), "Customize");
        // No row was chosen here: the wizard opens with a built-in preset already selected and its
        // texts shown.
        EXPECT_EQ(TextOf(wizard.m_dlgUsage.m_hWnd, IDC_USAGE_SIZE), "640 x 480");
        EXPECT_EQ(TextOf(wizard.m_dlgUsage.m_hWnd, IDC_USAGE_FORMAT),
                  "Flash video for playing in web pages, with its player settings.");
        EXPECT_EQ(TextOf(wizard.m_dlgUsage.m_hWnd, IDC_USAGE_DESCRIPTION),
                  "A Flash video with its player,\r\nready for a web page.");
        EXPECT_FALSE(Enabled(wizard.m_dlgUsage.m_hWnd, IDC_USAGE_DELETE));
        EXPECT_FALSE(Enabled(window, IDC_PROD_PREV));
        EXPECT_FALSE(Visible(window, IDC_PROD_COMPLETE));

        Press(window, IDC_PROD_NEXT);
        // Pages count from 0: presets, format, other settings, name. A built-in preset jumps from
        // 0 to 3, and Back returns to 0 rather than 2.
        EXPECT_EQ(wizard.m_nCurrentPage, 3);
        EXPECT_TRUE(::IsWindowVisible(wizard.m_dlgSaveas.m_hWnd));
        EXPECT_TRUE(Visible(window, IDC_PROD_COMPLETE));
        EXPECT_FALSE(Visible(window, IDC_PROD_NEXT));
        EXPECT_FALSE(Visible(window, IDC_PROD_SAVE)) << "a built-in preset is not saved";
        driver.SavePng(window, OutputPng("production-saveas.png"));

        Press(window, IDC_PROD_PREV);
        EXPECT_EQ(wizard.m_nCurrentPage, 0);
        EXPECT_TRUE(::IsWindowVisible(wizard.m_dlgUsage.m_hWnd));
        EXPECT_FALSE(Enabled(window, IDC_PROD_PREV));
    });
    EXPECT_TRUE(saved);
    EXPECT_FALSE(fs::exists(folder.Path() / "prodconfig.dat")) << "Cancel writes nothing";
}

TEST_F(ProductionWizardTest, CustomizeWalksFourPagesAndCompleteWritesTheDefaults)
{
    RunWizard([&](CProductionWizardDlg& wizard, HWND window) {
        // There are no user presets yet, so row 6 is "Customize", which has no size or description
        // to show.
        ChooseRow(wizard, kBuiltIn);
        EXPECT_EQ(TextOf(wizard.m_dlgUsage.m_hWnd, IDC_USAGE_SIZE), "");
        EXPECT_EQ(TextOf(wizard.m_dlgUsage.m_hWnd, IDC_USAGE_DESCRIPTION), "");
        const char* pngs[] = {"production-editconfig.png", "production-others.png"};
        for (int page = 1; page <= 3; ++page) {
            Press(window, IDC_PROD_NEXT);
            EXPECT_EQ(wizard.m_nCurrentPage, page);
            EXPECT_TRUE(::IsWindowVisible(wizard.m_pages[page]->m_hWnd));
            EXPECT_EQ(Visible(window, IDC_PROD_SAVE), page == 3);
            EXPECT_EQ(Visible(window, IDC_PROD_COMPLETE), page == 3);
            // The array holds pictures for pages 1 and 2 only, so page 3 must not index it; the
            // first test takes that page's picture.
            if (page < 3)
                driver.SavePng(window, OutputPng(pngs[page - 1]));
        }
        // Unlike with a built-in preset, Back from the name page leads to page 2, because
        // "Customize" walked through it.
        Press(window, IDC_PROD_PREV);
        EXPECT_EQ(wizard.m_nCurrentPage, 2);
        Press(window, IDC_PROD_NEXT);
        Press(window, IDC_PROD_COMPLETE);
    });
    const CString file = Prod();
    // The default output folder is the root of the system drive; a drive letter C gives "C:\".
    const CString root = CString(GetSystemDriveLetter()) + ":\\";
    EXPECT_EQ(GetIniString(file, "Production_Saveas", "shipinmingcheng"), "Untitled");
    EXPECT_EQ(GetIniString(file, "Production_Saveas", "baocundao"), root);
    EXPECT_EQ(GetIniString(file, "Production_Others", "kuan"), "80");
    EXPECT_EQ(GetIniString(file, "Production_Others", "gao"), "60");
    for (const char* key : {"baokuoshipinheban", "shengchengdianzijiaoxue", "xianshishuiyin", "shengchengxianshishipin"})
        EXPECT_EQ(GetIniString(file, "Production_Others", key), "0") << key;
    EXPECT_EQ(GetIniString(file, "Production_EditConfig", "peizhimingcheng"), "");
    EXPECT_EQ(GetIniString(file, "Production_EditConfig", "miaoshu"), "");
    EXPECT_EQ(GetIniString(file, "Production_EditConfig", "tongshishengchengMP"), "0");
    EXPECT_EQ(GetIniString(file, "Production_EditConfig", "wenjiangeshi"), "0");

    // The next opening shows what was written, not the start values.
    WriteIniString(file, "Production_Saveas", "shipinmingcheng", "Lesson 1");
    WriteIniString(file, "Production_Others", "kuan", "320");
    WriteIniString(file, "Production_EditConfig", "wenjiangeshi", "4");
    RunWizard([&](CProductionWizardDlg& wizard, HWND) {
        EXPECT_EQ(TextOf(wizard.m_dlgSaveas.m_hWnd, IDC_SAVEAS_NAME), "Lesson 1");
        EXPECT_EQ(TextOf(wizard.m_dlgSaveas.m_hWnd, IDC_SAVEAS_FOLDER), root.str());
        EXPECT_EQ(TextOf(wizard.m_dlgOthers.m_hWnd, IDC_OTHERS_WIDTH), "320");
        // The stored format is the zero-based row of the combo box, so 4 selects the fifth entry.
        EXPECT_EQ(wizard.m_dlgEditConfig.SendDlgItemMessage(IDC_EDITCFG_FORMAT, CB_GETCURSEL), 4);
        EXPECT_EQ(TextOf(wizard.m_dlgEditConfig.m_hWnd, IDC_EDITCFG_FORMATTEXT),
                  "Windows Media video, compact files for desktop players.");
    });
}

TEST_F(ProductionWizardTest, SavedPresetsAreEscapedRecordsReplacedByNameAndAddedBeforeCustomize)
{
    const std::string description = "First line\r\nsecond line";
    // Put together while the wizard is open, because it needs the stored records, and compared
    // with the file after the wizard has closed.
    std::string expected;
    RunWizard([&](CProductionWizardDlg& wizard, HWND window) {
        ChooseRow(wizard, kBuiltIn);
        for (int i = 0; i < 3; ++i)
            Press(window, IDC_PROD_NEXT);
        ASSERT_TRUE(Visible(window, IDC_PROD_SAVE));
        SavePreset(wizard, window, "Lesson", description.c_str());
        EXPECT_EQ(m_box, "It's ok.");
        // A settings text with a blank line and a TAB is kept whole.
        std::ofstream(folder.Path() / "prodconfig.dat", std::ios::app) << "\r\n\r\n[Extra]\r\nkey=a\tb\r\n";
        SavePreset(wizard, window, "Second", "One line");
        // Six built-in presets, two user presets and "Customize" make 9 rows: "Lesson" is row 6,
        // "Second" row 7 and "Customize" row 8.
        EXPECT_EQ(wizard.m_dlgUsage.m_listPresets.GetItemCount(), kBuiltIn + 3);
        EXPECT_EQ(wizard.m_dlgUsage.m_listPresets.GetItemText(kBuiltIn + 1, 0), "Second");
        EXPECT_EQ(wizard.m_dlgUsage.m_listPresets.GetItemText(kBuiltIn + 2, 0), "Customize");

        // The same name again replaces its record and keeps the rows.
        SavePreset(wizard, window, "LESSON", description.c_str());
        // Names match without regard to case: "LESSON" takes over the record of "Lesson" in its
        // old place, and the new spelling is what gets stored.
        EXPECT_EQ(wizard.m_dlgUsage.m_listPresets.GetItemCount(), kBuiltIn + 3);
        EXPECT_EQ(wizard.m_dlgUsage.m_nUserCount, 2);

        // The file holds both records; the second keeps the settings text
        // of its own saving.
        CStringArray stored;
        // Records are indexed like the rows, built-in presets first, so kBuiltIn + 1 is "Second".
        SplitPresetFields(wizard.m_dlgUsage.m_arrRecords[kBuiltIn + 1], stored);
        ASSERT_EQ(stored.GetSize(), 5);
        EXPECT_NE(stored[4].Find("peizhimingcheng=Second"), -1);
        CStringArray first, second;
        for (const char* field : {"LESSON", "80 x 60", "wg0", description.c_str()})
            first.Add(field);
        // The last save was that of "LESSON", so the settings file now on disk is what its record
        // must hold. The text saved with "Second" has since been overwritten there and is taken
        // from its stored record instead.
        first.Add(ReadAll(folder.Path() / "prodconfig.dat").c_str());
        for (const char* field : {"Second", "80 x 60", "wg0", "One line"})
            second.Add(field);
        second.Add(stored[4]);
        // A blank line stands between records and nothing follows the last one; the comparison
        // below is byte for byte.
        expected = JoinPresetFields(first).str() + "\r\n\r\n" + JoinPresetFields(second).str();
        EXPECT_NE(stored[4].Find("[Extra]\r\nkey=a\tb"), -1) << "the settings text comes back unchanged";
    });
    EXPECT_EQ(ReadAll(folder.Path() / "produse01.dat"), expected);

    // The next opening reads both records back; the description keeps its
    // line break and the row its preset.
    RunWizard([&](CProductionWizardDlg& wizard, HWND) {
        EXPECT_EQ(wizard.m_dlgUsage.m_nUserCount, 2);
        // With user presets present, row 6 is now the first of them, "LESSON", and no longer
        // "Customize".
        ChooseRow(wizard, kBuiltIn);
        EXPECT_EQ(TextOf(wizard.m_dlgUsage.m_hWnd, IDC_USAGE_DESCRIPTION), description);
        EXPECT_EQ(TextOf(wizard.m_dlgUsage.m_hWnd, IDC_USAGE_SIZE), "80 x 60");
        EXPECT_TRUE(Enabled(wizard.m_dlgUsage.m_hWnd, IDC_USAGE_DELETE));
        // A user preset walks all pages.
        Press(wizard.m_hWnd, IDC_PROD_NEXT);
        EXPECT_EQ(wizard.m_nCurrentPage, 1);
    });
}

TEST_F(ProductionWizardTest, DeletingTheLastUserPresetRemovesTheFileAndAFailedWriteSaysSo)
{
    CStringArray fields;
    fields.Add("Mine"), fields.Add("320 x 240"), fields.Add("wg1"), fields.Add("d"), fields.Add("[A]\r\nk=1");
    // Written before the wizard opens, since the presets are read at opening; a single record
    // needs no separator after it.
    std::ofstream(folder.Path() / "produse01.dat", std::ios::binary) << JoinPresetFields(fields).str();
    RunWizard([&](CProductionWizardDlg& wizard, HWND) {
        ASSERT_EQ(wizard.m_dlgUsage.m_nUserCount, 1);
        ChooseRow(wizard, kBuiltIn);
        // The folder's file cannot be replaced: the failure is reported and
        // the preset stays.
        fs::rename(folder.Path() / "produse01.dat", folder.Path() / "kept.dat");
        fs::create_directory(folder.Path() / "produse01.dat");
        // An empty directory could still be removed or replaced by a rename; one with an entry
        // inside resists both, so the delete must fail.
        fs::create_directory(folder.Path() / "produse01.dat" / "inside");
        AnswerBox();
        Press(wizard.m_dlgUsage.m_hWnd, IDC_USAGE_DELETE);
        EXPECT_EQ(m_box, "It is failed.");
        EXPECT_EQ(wizard.m_dlgUsage.m_nUserCount, 1);
        EXPECT_EQ(wizard.m_dlgUsage.m_listPresets.GetItemCount(), kBuiltIn + 2);

        fs::remove_all(folder.Path() / "produse01.dat");
        fs::rename(folder.Path() / "kept.dat", folder.Path() / "produse01.dat");
        AnswerBox();
        Press(wizard.m_dlgUsage.m_hWnd, IDC_USAGE_DELETE);
        EXPECT_EQ(m_box, "It's ok.");
        EXPECT_EQ(wizard.m_dlgUsage.m_nUserCount, 0);
        EXPECT_EQ(wizard.m_dlgUsage.m_listPresets.GetItemCount(), kBuiltIn + 1);
        // With no user preset left the file is removed, not left behind empty.
        EXPECT_FALSE(fs::exists(folder.Path() / "produse01.dat"));
        // Without a selection "Del" asks for one.
        for (int row = 0; row < wizard.m_dlgUsage.m_listPresets.GetItemCount(); ++row)
            wizard.m_dlgUsage.m_listPresets.SetItemState(row, 0, LVIS_SELECTED);
        AnswerBox();
        wizard.m_dlgUsage.OnDelete();
        EXPECT_EQ(m_box, "Please select an item.");
    });
}

TEST(ProductionPresets, AWriteCutShortKeepsTheOldFile)
{
    TempFolder folder;
    const CString path = folder.File("produse01.dat");
    std::ofstream(HostSpelling(path), std::ios::binary) << "Old\t1 x 1\twg0\td";
    const std::string before = ReadAll(HostSpelling(path));
    // The size limit applies to a whole process, and a lowered hard limit cannot normally be
    // raised again, so the write runs in a child and the test process keeps its own limits.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
        // the write return an error that WriteUserPresets can report.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{1000, 1000};
        setrlimit(RLIMIT_FSIZE, &limit);
        CStringArray records;
        // 5000 bytes against a limit of 1000: the write starts but cannot finish.
        records.Add(CString(std::string(5000, 'x').c_str()));
        // _exit skips destructors and buffered output, so the child neither cleans up the parent's
        // scratch folder nor repeats test output. Code 3 means the failure was reported, 0 that
        // the write claimed success.
        _exit(WriteUserPresets(path, records, 0) ? 0 : 3);
    }
    int status = 0;
    // Waiting first makes sure the child is done with the folder before the old file is compared.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit code has a meaning only after a normal exit; a child ended by a signal fails here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_EQ(ReadAll(HostSpelling(path)), before);
}

TEST(ProductionPresets, FieldsWithBreaksTabsAndBackslashesComeBackUnchanged)
{
    CStringArray fields;
    // The hard cases: a blank line inside a field, which would otherwise end the record, a TAB,
    // which would end the field, a backslash followed by n that must not turn into a line break,
    // and an empty last field.
    const char* texts[] = {"a\\b", "1 x 2", "wg7", "line\r\n\r\nnext\tcol\\n", ""};
    for (const char* text : texts)
        fields.Add(text);
    const CString record = JoinPresetFields(fields);
    EXPECT_EQ(record.Find("\r"), -1);
    EXPECT_EQ(record.Find("\n"), -1);
    CStringArray records;
    // Formatting no records must add none of its own, so exactly the two copies are expected. The
    // second is split below to show that no part of the separator sticks to it.
    ParsePresetRecords(FormatPresetRecords(CStringArray(), 0) + record + "\r\n\r\n" + record, records);
    ASSERT_EQ(records.GetSize(), 2);
    CStringArray back;
    SplitPresetFields(records[1], back);
    ASSERT_EQ(back.GetSize(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(back[i], texts[i]);
    // The whole number after "wg" is read, so "wg12" gives 12 and not 1; without digits the result
    // is -1, which cannot be mistaken for format 0.
    EXPECT_EQ(PresetFormatIndex("wg12"), 12);
    EXPECT_EQ(PresetFormatIndex("wg"), -1);
}

} // namespace
