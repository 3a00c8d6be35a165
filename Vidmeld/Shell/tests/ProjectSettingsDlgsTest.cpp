// The project settings dialogs on a scratch program folder: each renders
// to a picture in the build folder; the dimension dialog opened by the main
// window's command on the frame size; the new-image dialog's presets from
// the enciphered preset file; the SCORM and sound settings in
// "globalconfig.dat".
#include "Platform/Window/DialogDriver.h"
#include "Platform/Window/ListControls.h"
#include "Platform/Window/TestDriver.h"
#include "ReUse/IniSettings.h"
#include "Vidmeld/Shell/BaseConfigsDlg.h"
#include "Vidmeld/Shell/ProjectInfoDlg.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Shell/QorEditorDlg.h"
#include "Vidmeld/Shell/ScormConfigDlg.h"
#include "Vidmeld/Shell/SoundSettingsDlg.h"
#include "Vidmeld/Shell/TipDlg.h"
#include "Vidmeld/Shell/VideoDemensionSettingDlg.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/DialogTests.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

using namespace testfiles;
namespace fs = std::filesystem;

namespace {

using dialogtests::OutputPng;
using dialogtests::TextOf;

// The confirmed choice of a preset, as the drop-down list sends it.
void ChoosePreset(HWND dialog, int index)
{
    // CB_SETCURSEL moves the selection without notifying the parent, so the WM_COMMAND below it is
    // what makes the dialog react. Both messages are sent, not posted, so a caller can read the
    // size fields as soon as this returns.
    HWND combo = ::GetDlgItem(dialog, IDC_BASECFG_COMMON);
    ::SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_BASECFG_COMMON, CBN_SELENDOK), reinterpret_cast<LPARAM>(combo));
}

// Each test gets its own temporary program folder, a 1280 by 800 test display and a new app
// object. A test queues its answers on dialogs first and opens the dialog afterwards, because a
// modal call does not return until something has closed the window.
class ProjectSettingsDlgsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.m_strProgramFolder = folder.Folder();
        app.m_strTempFolder = folder.File("Temp");
        app.m_strWindowTitle = "Vidmeld";
        // Setting m_strTempFolder only records a path, so the directory itself is made here.
        fs::create_directories(folder.Path() / "Temp");
        app.LoadSkinImages();
    }

    void InstallShippedPresets()
    {
        // Without overwrite_existing, copy_file reports an error when the target is already there,
        // for example after InstallPresets.
        fs::copy_file(fs::path(VM_PROGRAM_DIR) / "prjconfpreset.dat", folder.Path() / "prjconfpreset.dat",
                      fs::copy_options::overwrite_existing);
    }
    // Writes the text plainly to a scratch file, then has the enciphering tool turn it into the
    // preset file the dialog reads. It replaces whichever presets were installed before.
    void InstallPresets(const std::string& text)
    {
        const std::string source = folder.File("presets.txt").str();
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the tool opens it. Binary mode keeps the \r\n line ends exactly as
        // given.
        std::ofstream(HostSpelling(source.c_str()), std::ios::binary) << text;
        // A failed ASSERT returns from this helper only, and needs it to return void; the calling
        // test carries on.
        ASSERT_EQ(0, RunTool({VM_ENCIPHER_DATA, "text", HostSpelling(source.c_str()),
                              HostSpelling(folder.File("prjconfpreset.dat"))}));
    }
    // The text of the next message box, answered with OK.
    std::shared_ptr<std::string> ReadNextBox()
    {
        // The answer runs after this method has returned, so the string is shared between the
        // lambda and the caller. It keeps "(not shown)" if no box ever appears, which is distinct
        // from the empty text of a box without lines.
        auto text = std::make_shared<std::string>("(not shown)");
        dialogs.AnswerDialog(IDD_TIPDLG)
            .Do([text](HWND box) {
                // FromHandlePermanent gives null for a window with no attached object, and the
                // cast gives null for another class; both end as an empty text. Only the first
                // line of the message is kept.
                auto* tip = dynamic_cast<CTipDlg*>(CWnd::FromHandlePermanent(box));
                *text = tip && tip->m_arrLines.GetSize() ? tip->m_arrLines[0].GetString() : "";
            })
            .Press(IDC_TIP_OK);
        return text;
    }

    TextCheckScope textCheck; // every dialog shows its texts whole and readable
    TempFolder folder;
    WindowTestDriver driver{1280, 800};
    // Declared after driver because it is built from it; members are destroyed in reverse order,
    // so driver outlives it.
    DialogDriver dialogs{driver};
    CQorEditorApp app;
};

TEST_F(ProjectSettingsDlgsTest, EachDialogRendersWithItsControls)
{
    InstallShippedPresets();
    struct Case {
        WORD id;
        const char* png;
        // A callable rather than a dialog object, so that each dialog is built only when its turn
        // comes, after its answer has been queued.
        std::function<INT_PTR()> run;
    };
    const Case cases[] = {
        {IDD_PROJECTINFO, "project-info.png", [] { return CProjectInfoDlg(nullptr).DoModal(); }},
        {IDD_VIDEODIMENSION, "video-dimension.png", [] { return CVideoDemensionSettingDlg(nullptr).DoModal(); }},
        {IDD_BASECONFIGS, "new-image.png", [] { return CBaseConfigsDlg(nullptr).DoModal(); }},
        {IDD_SCORMCONFIG, "scorm-config.png", [] { return CScormConfigDlg(nullptr).DoModal(); }},
        {IDD_SOUNDSETTINGS, "sound-settings.png", [] { return CSoundSettingsDlg(nullptr).DoModal(); }},
    };
    for (const Case& c : cases) {
        bool saved = false;
        std::string shown;
        // The lambda captures locals of this loop pass by reference, which holds because c.run()
        // below returns only once the dialog has closed.
        dialogs.AnswerDialog(c.id)
            .Do([&](HWND window) {
                saved = driver.SavePng(window, OutputPng(c.png));
                // Relies on the field ids running without gaps from NAME to OTHERS. The texts are
                // joined, so the result is empty only if every field is.
                if (c.id == IDD_PROJECTINFO)
                    for (int id = IDC_PRJINFO_NAME; id <= IDC_PRJINFO_OTHERS; ++id)
                        shown += TextOf(window, id);
                // Size, a space, then the number of entries in the size list, as in "100x100 3".
                if (c.id == IDD_VIDEODIMENSION)
                    shown = TextOf(window, IDC_VIDEODIM_WIDTH) + "x" + TextOf(window, IDC_VIDEODIM_HEIGHT) + " " +
                            std::to_string(::SendDlgItemMessageA(window, IDC_VIDEODIM_SIZES, CB_GETCOUNT, 0, 0));
                if (c.id == IDD_BASECONFIGS)
                    shown = TextOf(window, IDC_BASECFG_NAME) + " " + TextOf(window, IDC_BASECFG_WIDTH) + "x" +
                            TextOf(window, IDC_BASECFG_HEIGHT);
            })
            .SetText(IDC_PRJINFO_NAME, "typed")
            .Press(IDCANCEL);
        EXPECT_EQ(c.run(), IDCANCEL) << c.png;
        EXPECT_TRUE(saved) << c.png;
        if (c.id == IDD_PROJECTINFO) {
            EXPECT_EQ(shown, "") << "all fourteen fields open empty";
        }
        if (c.id == IDD_VIDEODIMENSION) {
            EXPECT_EQ(shown, "100x100 3");
        }
        if (c.id == IDD_BASECONFIGS) {
            EXPECT_EQ(shown, "Untitled 454x340");
        }
    }
    // What was typed in the information form is not there the next time.
    std::string name = "(not shown)";
    // A second dialog object is opened here. The starting value "(not shown)" makes the check fail
    // if the dialog never appears, where an empty start would pass.
    dialogs.AnswerDialog(IDD_PROJECTINFO).Do([&](HWND w) { name = TextOf(w, IDC_PRJINFO_NAME); }).Press(IDCANCEL);
    CProjectInfoDlg(nullptr).DoModal();
    EXPECT_EQ(name, "");
    // No answer is left over, so each dialog that was expected did open.
    EXPECT_EQ(dialogs.PendingAnswers(), 0u);
}

TEST_F(ProjectSettingsDlgsTest, DimensionCommandOpensOnTheFrameSizeAndSetsIt)
{
    CQorEditorDlg window(nullptr);
    // A reference into the window's own project manager, so changes made by the command are seen
    // through it without fetching the timeline again.
    TimelineItem& timeline = *window.m_projManager.GetCurrentTimeline();
    timeline.record.SetWidth(1280);
    timeline.record.SetHeight(720);
    std::string shown;
    dialogs.AnswerDialog(IDD_VIDEODIMENSION)
        .Do([&](HWND w) { shown = TextOf(w, IDC_VIDEODIM_WIDTH) + "x" + TextOf(w, IDC_VIDEODIM_HEIGHT); })
        .Press(IDOK);
    window.OnCommand(32876, 0);
    // The size comes from the timeline: opened on its own, as in the test above, the dialog shows
    // 100x100.
    EXPECT_EQ(shown, "1280x720");
    EXPECT_EQ(timeline.record.Width(), 1280);
    EXPECT_EQ(timeline.record.Height(), 720);

    dialogs.AnswerDialog(IDD_VIDEODIMENSION).SetText(IDC_VIDEODIM_WIDTH, "800").SetText(IDC_VIDEODIM_HEIGHT, "600").Press(IDOK);
    window.OnCommand(32876, 0);
    EXPECT_EQ(timeline.record.Width(), 800);
    EXPECT_EQ(timeline.record.Height(), 600);

    // Height 0: the range message, the dialog stays; Cancel changes nothing.
    bool stayedOpen = false;
    // Queued before the dialog is opened, because the box appears inside the IDOK message sent
    // below, and that call returns only after the box is answered.
    auto prompt = ReadNextBox();
    dialogs.AnswerDialog(IDD_VIDEODIMENSION)
        .SetText(IDC_VIDEODIM_WIDTH, "640")
        .SetText(IDC_VIDEODIM_HEIGHT, "0")
        .Do([&](HWND w) {
            ::SendMessageA(w, WM_COMMAND, IDOK, 0);
            stayedOpen = ::IsWindow(w) && ::IsWindowVisible(w);
        })
        .Press(IDCANCEL);
    window.OnCommand(32876, 0);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(*prompt, "Please enter an integer between 1 and 3000.");
    // The typed width 640 is within range, yet 800 stays: a refused height does not let the width
    // through alone.
    EXPECT_EQ(timeline.record.Width(), 800);
    EXPECT_EQ(timeline.record.Height(), 600);
    EXPECT_EQ(dialogs.PendingAnswers(), 0u);
}

TEST_F(ProjectSettingsDlgsTest, PresetsFillTheSizeAndBadSizesAreRefused)
{
    // The shipped presets, in file order without the heading line: the
    // first one, shown when the dialog opens, is the size it opens with.
    InstallShippedPresets();
    CBaseConfigsDlg shipped(nullptr);
    std::string first, opened, firstSize, size;
    dialogs.AnswerDialog(IDD_BASECONFIGS)
        .Do([&](HWND w) {
            first = TextOf(w, IDC_BASECFG_COMMON);
            opened = TextOf(w, IDC_BASECFG_WIDTH) + "x" + TextOf(w, IDC_BASECFG_HEIGHT);
            // Choosing the entry already shown sends its size through the selection handler, to be
            // compared with the size set on opening.
            ChoosePreset(w, 0);
            firstSize = TextOf(w, IDC_BASECFG_WIDTH) + "x" + TextOf(w, IDC_BASECFG_HEIGHT);
            ChoosePreset(w, 1);
            size = TextOf(w, IDC_BASECFG_WIDTH) + "x" + TextOf(w, IDC_BASECFG_HEIGHT);
        })
        .Press(IDOK);
    ASSERT_EQ(shipped.DoModal(), IDOK);
    EXPECT_EQ(first, "Default");
    EXPECT_EQ(opened, "454x340");
    EXPECT_EQ(firstSize, opened) << "the preset shown is the size shown";
    EXPECT_EQ(size, "468x60") << "Banner";
    EXPECT_EQ(shipped.m_nWidth, 468);
    EXPECT_EQ(shipped.m_nHeight, 60);
    EXPECT_EQ(shipped.m_strName, "Untitled");

    // A width that is no number shows 0 and is refused on OK; a line
    // without three fields is not listed.
    InstallPresets("Name//Width//Height\r\nx//468//60\r\nshort//12\r\ny//abc//60\r\n");
    // Of the four lines, the heading is skipped and "short//12" has only two fields, so the list
    // holds x at index 0 and y at index 1. Choosing index 1 reads "abc" as 0 and gives "0x60".
    CBaseConfigsDlg custom(nullptr);
    int count = 0;
    bool stayedOpen = false;
    auto prompt = ReadNextBox();
    dialogs.AnswerDialog(IDD_BASECONFIGS)
        .Do([&](HWND w) {
            count = static_cast<int>(::SendDlgItemMessageA(w, IDC_BASECFG_COMMON, CB_GETCOUNT, 0, 0));
            ChoosePreset(w, 1);
            size = TextOf(w, IDC_BASECFG_WIDTH) + "x" + TextOf(w, IDC_BASECFG_HEIGHT);
            ::SendMessageA(w, WM_COMMAND, IDOK, 0);
            // Read after the message box has been answered, so it tells whether the dialog
            // outlived the refused OK.
            stayedOpen = ::IsWindow(w) && ::IsWindowVisible(w);
        })
        .Press(IDCANCEL);
    EXPECT_EQ(custom.DoModal(), IDCANCEL);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(size, "0x60");
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(*prompt, "Please enter an integer between 1 and 8192.");

    // No preset file: an empty list, the default size.
    fs::remove(folder.Path() / "prjconfpreset.dat");
    // OK is accepted with nothing chosen, since 454x340 already lies within 1 to 8192.
    CBaseConfigsDlg none(nullptr);
    dialogs.AnswerDialog(IDD_BASECONFIGS)
        .Do([&](HWND w) { count = static_cast<int>(::SendDlgItemMessageA(w, IDC_BASECFG_COMMON, CB_GETCOUNT, 0, 0)); })
        .Press(IDOK);
    ASSERT_EQ(none.DoModal(), IDOK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(none.m_nWidth, 454);
    EXPECT_EQ(none.m_nHeight, 340);
}

TEST_F(ProjectSettingsDlgsTest, ScormAndSoundSettingsKeepTheirKeys)
{
    const CString settings = folder.File("globalconfig.dat");
    CScormConfigDlg scorm(nullptr);
    bool loadedCompressed = true;
    std::string title;
    dialogs.AnswerDialog(IDD_SCORMCONFIG)
        .SetText(IDC_SCORM_TITLE, "Lesson one")
        .SetText(IDC_SCORM_DURATION, "00:10:00")
        .Click(IDC_SCORM_COMPRESSED)
        .Do([&](HWND w) {
            // Saving and loading work on the dialog's controls, so both are called while the
            // window is open. The title is cleared in between, so the text read back can only have
            // come from the file.
            scorm.SaveSettings();
            ::SetDlgItemTextA(w, IDC_SCORM_TITLE, "");
            scorm.LoadSettings();
            title = TextOf(w, IDC_SCORM_TITLE);
            loadedCompressed = ::IsDlgButtonChecked(w, IDC_SCORM_COMPRESSED) == BST_CHECKED;
        })
        .Press(IDCANCEL);
    scorm.DoModal();
    EXPECT_EQ(GetIniString(settings, "ScormConfi", "biaoti"), "Lesson one");
    EXPECT_EQ(GetIniString(settings, "ScormConfi", "keshishichang"), "00:10:00");
    // The clicked radio button is stored as 1 and its counterpart as 0.
    EXPECT_EQ(GetIniInt(settings, "ScormConfi", "adshengchengyasuowenjian"), 1);
    EXPECT_EQ(GetIniInt(settings, "ScormConfi", "adshengchengjieyawenjian"), 0);
    EXPECT_EQ(title, "Lesson one");
    EXPECT_FALSE(loadedCompressed) << "the radio keys are read without \"ad\"";

    // Written before the dialog opens, so the 75 read below comes from the file. The 40 is then
    // saved under the same key, which checks both directions.
    WriteIniString(settings, "SoundSettings", "100", "75");
    CSoundSettingsDlg sound(nullptr);
    std::string volume;
    dialogs.AnswerDialog(IDD_SOUNDSETTINGS)
        .Do([&](HWND w) {
            sound.LoadSettings();
            volume = TextOf(w, IDC_SOUND_VOLUMETEXT);
            ::SetDlgItemTextA(w, IDC_SOUND_VOLUMETEXT, "40");
            sound.SaveSettings();
        })
        .Press(IDCANCEL);
    sound.DoModal();
    EXPECT_EQ(volume, "75");
    EXPECT_EQ(GetIniString(settings, "SoundSettings", "100"), "40");
}

} // namespace
