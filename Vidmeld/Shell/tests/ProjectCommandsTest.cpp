// The main window's commands on a scratch program folder: the image project
// commands (new from the new-image dialog, open, save, save as, produce and
// share) with their file dialogs and message boxes answered by the driver,
// the recent projects of the logo menu, and the command table driven from
// the running window: pages, undo, go-to, the dialogs it opens, and the ids
// that change nothing.
#include "Platform/Window/CommonDialogs.h"
#include "Platform/Window/DialogDriver.h"
#include "Platform/Window/ListControls.h"
#include "Platform/Window/MenuState.h"
#include "Platform/Window/TestDriver.h"
#include "ReUse/IniSettings.h"
#include "ReUse/QorMan/SurveyList.h"
#include "ReUse/TextFiles.h"
#include "ReUse/kvtTimeline/ProjectMessages.h"
#include "Vidmeld/ImageEditor/VidmeldProjMan.h"
#include "Vidmeld/Panels/SurveyDlg.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Shell/QorEditorDlg.h"
#include "Vidmeld/Shell/TipDlg.h"
#include "Vidmeld/Shell/tests/ShellTestSupport.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestWindows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace testfiles;
namespace fs = std::filesystem;

namespace {

// Broadcasts of the application's project manager, as a view receives them.
std::vector<std::pair<UINT, WPARAM>> g_viewMessages;
// Records only messages from WM_USER up, so creation, paint and other system messages stay out of
// the list and its last entry is the last broadcast. A window procedure has no test object at
// hand, hence the global list. Every message still goes on to DefWindowProcA.
LRESULT CALLBACK SpyView(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message >= WM_USER)
        g_viewMessages.emplace_back(message, wParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

// Every file of a folder with its bytes.
std::map<std::string, Bytes> Snapshot(const fs::path& folder)
{
    // The map is keyed by full path, so comparing two snapshots with == catches a file that was
    // added, removed or changed in its bytes. An empty folder leaves no entry and goes unnoticed.
    std::map<std::string, Bytes> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[entry.path().string()] = ReadBytes(entry.path().string().c_str());
    return files;
}

// Each test gets its own scratch folder, window driver and application object. Commands open modal
// dialogs and return only after these close, so a test queues its answers first and sends the
// command afterwards, with the answers in the order in which the dialogs will appear.
class ProjectCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The data files are copied out of the built program folder, so a test may change its
        // copy, as the first test does when it empties cltShapes.dat.
        const fs::path built = VM_PROGRAM_DIR;
        // copy_file does not make missing parent folders, so these have to exist before the copies
        // below.
        fs::create_directories(folder.Path() / "Datas" / "Tips");
        fs::create_directories(folder.Path() / "Temp");
        fs::copy_file(built / "Datas" / "Tips" / "maintips.dat", folder.Path() / "Datas" / "Tips" / "maintips.dat");
        fs::copy_file(built / "Datas" / "cltShapes.dat", folder.Path() / "Datas" / "cltShapes.dat");
        fs::copy_file(built / "prjconfpreset.dat", folder.Path() / "prjconfpreset.dat");
        const CString settings = folder.File("LogConfig.dat");
        CQorEditorApp::WriteDefaultSettings(settings);
        // Written after the defaults, so that 0 is the value that stays in the file.
        WriteIniInt(settings, "LogConfig", "ShowLangSel", 0);
        // These hooks keep the application inside the test: the program folder is the scratch
        // folder, page addresses are collected in a list and starting the engine does nothing.
        // They capture the fixture, which holds the application itself, so the captured pointer
        // stays valid for as long as the hooks can be called.
        app.m_fnProgramFolder = [this] { return folder.Folder(); };
        app.m_fnOpenPage = [this](const CString& address) { opened.push_back(address.str()); };
        app.m_fnStartEngine = [](const CString&) {};
        app.m_strProgramFolder = folder.Folder();
        app.m_strTempFolder = folder.File("Temp");
        // The list is global and would otherwise still hold the messages of the previous test.
        g_viewMessages.clear();
    }
    void TearDown() override
    {
        // The array stores untyped pointers, so each must be cast back to its real class for the
        // right destructor to run. The documents go first, then the array entries, then the
        // current pointer, which would otherwise point at a deleted document when the next test
        // starts.
        for (INT_PTR i = 0; i < g_arrVidmeldProjMans.GetSize(); ++i)
            delete static_cast<CVidmeldProjMan*>(g_arrVidmeldProjMans[i]);
        g_arrVidmeldProjMans.RemoveAll();
        g_pCurVidmeldProjMan = nullptr;
    }

    // The shape list the loader fills at start-up.
    void LoadShapes(CQorEditorDlg& window)
    {
        // The progress counter is global and is put back to 0 for each load, since one test loads
        // the shapes twice.
        g_nProgress = 0;
        window.LoadModules();
    }
    // The new-image dialog: a name, a preset (or none) and a background.
    void AnswerNewImage(const std::string& name, int preset, int background = 0)
    {
        // Only queues the answer; the steps run once a command opens the dialog. The preset is
        // applied before the background, so the background chosen here is the one that stands when
        // OK is pressed. In the tests background 0 gives white and 1 gives transparent.
        dialogs.AnswerDialog(IDD_BASECONFIGS)
            .SetText(IDC_BASECFG_NAME, name)
            .Do([preset, background](HWND dialog) {
                // A negative preset leaves the combo box alone, so the dialog keeps its own size.
                if (preset >= 0) {
                    // CB_SETCURSEL does not notify the parent window. The CBN_SELENDOK
                    // notification a user's choice would cause is therefore sent by hand; without
                    // it the dialog would not learn of the new preset.
                    HWND combo = ::GetDlgItem(dialog, IDC_BASECFG_COMMON);
                    ::SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(preset), 0);
                    ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_BASECFG_COMMON, CBN_SELENDOK),
                                   reinterpret_cast<LPARAM>(combo));
                }
                ::SendDlgItemMessageA(dialog, IDC_BASECFG_BACKGROUND, CB_SETCURSEL, static_cast<WPARAM>(background), 0);
            })
            .Press(IDOK);
    }
    // The file dialog: the path typed, then OK (or Cancel for an empty path).
    void AnswerFile(const CString& path)
    {
        // The same helper serves open, save and export, because all of them show the common file
        // dialog with its name field edt1.
        if (path.IsEmpty())
            dialogs.AnswerDialog(FILEOPENORD).Press(IDCANCEL);
        else
            dialogs.AnswerDialog(FILEOPENORD).SetText(edt1, path.str()).Press(IDOK);
    }
    // The next message box, answered Yes/OK (or No); its text is kept.
    std::shared_ptr<std::string> AnswerBox(bool yes = true)
    {
        // The box opens long after this function has returned, so the text lives in a shared
        // pointer held by both the caller and the queued step. If no box ever appears, the caller
        // reads "(not shown)" and the comparison fails with a clear message.
        auto text = std::make_shared<std::string>("(not shown)");
        dialogs.AnswerDialog(IDD_TIPDLG)
            .Do([text](HWND box) {
                // The cast gives null when the window is no CTipDlg, and the text then becomes
                // empty, as it does for a box without lines. Only the first line of the box is
                // kept.
                auto* tip = dynamic_cast<CTipDlg*>(CWnd::FromHandlePermanent(box));
                *text = tip && tip->m_arrLines.GetSize() ? tip->m_arrLines[0].GetString() : "";
            })
            .Press(yes ? IDC_TIP_OK : IDCANCEL);
        return text;
    }

    // Members are built in this order and destroyed in reverse: the dialog driver needs the window
    // driver at construction, and the folder outlives the application that works in it.
    TempFolder folder;
    WindowTestDriver driver{1280, 800};
    DialogDriver dialogs{driver};
    CQorEditorApp app;
    std::vector<std::string> opened;
};

TEST_F(ProjectCommandsTest, NewProjectsGetUniqueNamesAndABackgroundLayer)
{
    CQorEditorDlg window(nullptr);
    LoadShapes(window);
    HWND view = testwindows::CreatePopup("ProjectCommandsSpyView", SpyView);
    ASSERT_NE(view, nullptr);
    app.m_projManager.AddView(view);

    // The blanks around the name are trimmed, and a number is added even to the first document: "
    // Logo " becomes "Logo-1".
    AnswerNewImage("  Logo ", 1);
    window.OnCommand(ID_PROJECT_NEW, 0);
    CVidmeldProjMan* first = g_pCurVidmeldProjMan;
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->m_pszName, "Logo-1");
    EXPECT_EQ(first->m_nWidth, 468);
    EXPECT_EQ(first->m_nHeight, 60);
    EXPECT_EQ(first->m_crBackground, 0xFFFFFFFFu);
    ASSERT_EQ(first->LayerCount(), 1);
    const ImageLayer* layer = first->GetLayer(0);
    EXPECT_EQ(layer->nKind, 1);
    EXPECT_STREQ(layer->pszName, "Background");
    EXPECT_EQ(layer->nDataSize, 568);
    EXPECT_EQ(layer->bVisible, 1);
    // The loop expects the position {0, 0, 100, 100}: the first two values 0, the last two 100.
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(layer->rcPos[i], i < 2 ? 0.f : 100.f);
    ASSERT_EQ(layer->nValueCount, 1);
    EXPECT_EQ(static_cast<uint32_t>(layer->pValues[0]), 0xFFFFFFFFu);
    auto* shape = static_cast<CalloutItem*>(layer->pData);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->record.U32<156>(), 0xFFFFFFFFu) << "filled white";
    // The background uses the last but one identifier of the loaded shape list, so this check
    // depends on the order of that list.
    EXPECT_EQ(shape->record.KindIdentifier(), app.m_projManager.m_shapeIds[app.m_projManager.m_shapeIds.GetSize() - 2]);
    ::PeekMessageA(nullptr, nullptr, 0, 0, PM_NOREMOVE);
    // PeekMessage also delivers messages that were sent to this thread's windows and are still
    // waiting, even with PM_NOREMOVE, so the spy view has received those before the list is read.
    ASSERT_FALSE(g_viewMessages.empty());
    EXPECT_EQ(g_viewMessages.back(), (std::pair<UINT, WPARAM>{kMsgRepaintRect, 0})) << "the views repaint last";

    AnswerNewImage("Logo", -1, 1);
    window.OnCommand(ID_PROJECT_NEW, 0);
    EXPECT_STREQ(g_pCurVidmeldProjMan->m_pszName, "Logo-2");
    EXPECT_EQ(g_pCurVidmeldProjMan->m_nWidth, 454) << "no preset: the dialog's size";
    // The top byte is the alpha: 0x00 here against 0xFF for the white background above, with the
    // same colour in the lower three bytes.
    EXPECT_EQ(g_pCurVidmeldProjMan->m_crBackground, 0x00FFFFFFu) << "transparent";
    // Names are compared without regard to case, but the typed spelling is kept: after "Logo-1"
    // and "Logo-2", "logo" becomes "logo-3".
    AnswerNewImage("logo", 4);
    window.OnCommand(ID_PROJECT_NEW, 0);
    EXPECT_STREQ(g_pCurVidmeldProjMan->m_pszName, "logo-3");
    // A name of blanks only is empty after trimming and falls back to "Untitled", which is
    // numbered on its own and so starts at 1 again.
    AnswerNewImage("   ", 4);
    window.OnCommand(ID_PROJECT_NEW, 0);
    EXPECT_STREQ(g_pCurVidmeldProjMan->m_pszName, "Untitled-1");
    EXPECT_EQ(g_arrVidmeldProjMans.GetSize(), 4);

    // Cancel makes nothing; without shapes the document has no layer.
    dialogs.AnswerDialog(IDD_BASECONFIGS).Press(IDCANCEL);
    window.OnCommand(ID_PROJECT_NEW, 0);
    EXPECT_EQ(g_arrVidmeldProjMans.GetSize(), 4);
    // Opening with trunc empties the file. The temporary stream is closed at the end of this
    // statement, before the shapes are loaded again from the now empty file.
    std::ofstream(folder.Path() / "Datas" / "cltShapes.dat", std::ios::trunc).flush();
    LoadShapes(window);
    AnswerNewImage("Empty", 1);
    window.OnCommand(ID_PROJECT_NEW, 0);
    EXPECT_EQ(g_pCurVidmeldProjMan->LayerCount(), 0);
    // No answer left over means that each dialog the test expected was really opened.
    EXPECT_EQ(dialogs.PendingAnswers(), 0u);
    // The view is taken off the manager's list before its window is destroyed, so that no
    // broadcast goes to a dead handle.
    app.m_projManager.RemoveView(view);
    ::DestroyWindow(view);
}

// Follows one document through its saves and compares file bytes as well as messages, so a success
// or failure text alone does not pass the test.
TEST_F(ProjectCommandsTest, SaveAsksOnceKeepsFilesOnNoAndOnFailureAndOpenKeepsTheCurrentOnJunk)
{
    CQorEditorDlg window(nullptr);
    LoadShapes(window);
    AnswerNewImage("Card", 1);
    window.OnCommand(ID_PROJECT_NEW, 0);
    CVidmeldProjMan* document = g_pCurVidmeldProjMan;
    ASSERT_NE(document, nullptr);

    const CString path = folder.File("card.vmx");
    // The first save of a new document opens two dialogs, the file dialog and then the result box,
    // and the answers are queued in that order.
    AnswerFile(path);
    auto told = AnswerBox();
    window.OnCommand(ID_PROJECT_SAVE, 0);
    EXPECT_EQ(*told, "Saved Successfully.");
    EXPECT_EQ(document->m_strFilePath, path);
    const Bytes saved = ReadBytes(path);
    ASSERT_FALSE(saved.empty());

    told = AnswerBox();
    window.OnCommand(ID_PROJECT_SAVE, 0); // no file dialog this time
    EXPECT_EQ(*told, "Saved Successfully.");

    // Save as onto an existing file answered No: its bytes and the path stay.
    const CString other = folder.File("other.vmx");
    // Three known bytes make the target exist, which triggers the overwrite question, and show
    // afterwards whether it was touched.
    WriteBytes(other, {1, 2, 3});
    AnswerFile(other);
    auto question = AnswerBox(false);
    window.OnCommand(ID_PROJECT_SAVEAS, 0);
    EXPECT_EQ(*question, "The file existed, are you sure to overwrite it?");
    EXPECT_EQ(ReadBytes(other), (Bytes{1, 2, 3}));
    EXPECT_EQ(document->m_strFilePath, path);

    // A save that fails part-way keeps the old file and says so.
    told = AnswerBox();
    {
        // The cap ends with the block. It covers the save, which needs more than 16 bytes and so
        // fails part-way, but not the file work of the later steps.
        FileSizeCap cap(16);
        window.OnCommand(ID_PROJECT_SAVE, 0);
    }
    EXPECT_EQ(*told, "It is failed.");
    EXPECT_EQ(ReadBytes(path), saved);

    // A Save as that fails keeps the document's own file for the next Save.
    const CString elsewhere = folder.File("elsewhere.vmx");
    AnswerFile(elsewhere);
    told = AnswerBox();
    {
        FileSizeCap cap(16);
        window.OnCommand(ID_PROJECT_SAVEAS, 0);
    }
    EXPECT_EQ(*told, "It is failed.");
    // The path changes only once a Save as has succeeded. Had it moved to elsewhere.vmx here, the
    // next plain Save would write to the wrong file.
    EXPECT_EQ(document->m_strFilePath, path);
    EXPECT_FALSE(fs::exists(testfiles::HostSpelling(elsewhere)));

    // Open gives the saved layers; a junk file keeps the current document.
    AnswerFile(path);
    window.OnCommand(ID_PROJECT_OPEN, 0);
    // Open creates a new document object and makes it current, even though the same file is
    // already open; the first document stays in the array.
    ASSERT_NE(g_pCurVidmeldProjMan, document);
    CVidmeldProjMan* reopened = g_pCurVidmeldProjMan;
    EXPECT_EQ(reopened->LayerCount(), 1);
    EXPECT_EQ(reopened->m_nWidth, 468);
    EXPECT_EQ(reopened->m_strFilePath, path);
    const CString junk = folder.File("junk.vmx");
    WriteBytes(junk, Bytes(10, 0x5A));
    AnswerFile(junk);
    told = AnswerBox();
    window.OnCommand(ID_PROJECT_OPEN, 0);
    EXPECT_EQ(*told, "The project file cannot be read.");
    EXPECT_EQ(g_pCurVidmeldProjMan, reopened);
    // The two are the original and the reopened document. The junk file added no entry.
    EXPECT_EQ(g_arrVidmeldProjMans.GetSize(), 2);

    // Cancelled dialogs leave no trace; export compressed writes nothing.
    const auto before = Snapshot(folder.Path());
    // An empty path queues Cancel. Both commands below use up one such answer, which the final
    // check on pending answers confirms.
    AnswerFile("");
    window.OnCommand(ID_PROJECT_SAVEAS, 0);
    AnswerFile("");
    window.OnCommand(32776, 0);
    EXPECT_EQ(Snapshot(folder.Path()), before);
    EXPECT_EQ(dialogs.PendingAnswers(), 0u);
}

TEST_F(ProjectCommandsTest, SavedAndOpenedPicturesHeadTheRecentListAndOpenFromIt)
{
    fs::create_directories(folder.Path() / "Proj");
    const fs::path listFile = folder.Path() / "Proj" / "lstprj.dat";
    // Reads the list file anew at each call, so the checks see what was written to disk and not
    // the window's memory. Empty lines, such as one after a final line break, are dropped.
    const auto listed = [&] {
        CStringArray lines;
        ReadTextFileLines(&lines, CString(listFile.string()), "\r\n");
        std::vector<std::string> out;
        for (INT_PTR i = 0; i < lines.GetSize(); ++i)
            if (!lines[i].IsEmpty())
                out.push_back(lines[i].str());
        return out;
    };
    CQorEditorDlg window(nullptr);
    LoadShapes(window);
    AnswerNewImage("Card", 1);
    window.OnCommand(ID_PROJECT_NEW, 0);
    const CString card = folder.File("card.vmx");
    AnswerFile(card);
    AnswerBox();
    window.OnCommand(ID_PROJECT_SAVE, 0);
    EXPECT_EQ(listed(), (std::vector<std::string>{card.str()}));

    // Eleven more saves: the newest first, each once, ten at most.
    for (int i = 0; i < 11; ++i) {
        // Only the file dialog is answered: each name is new, so no overwrite question is
        // expected.
        AnswerFile(folder.File("copy" + std::to_string(i) + ".vmx"));
        window.OnCommand(ID_PROJECT_SAVEAS, 0);
    }
    // card.vmx and eleven copies make twelve entries. With ten kept and the newest first, the list
    // runs from copy10 down to copy1, and copy0 and card.vmx have dropped off the end.
    std::vector<std::string> list = listed();
    ASSERT_EQ(list.size(), 10u);
    EXPECT_EQ(list.front(), folder.File("copy10.vmx").str());
    EXPECT_EQ(list.back(), folder.File("copy1.vmx").str());

    // A picture of the list opens as the current document and heads it again.
    CVidmeldProjMan* before = g_pCurVidmeldProjMan;
    // (as the logo menu gives the list its ids)
    window.m_arrRecent.RemoveAll();
    // The two arrays run side by side, the id at an index belonging to the path at the same index,
    // so they are cleared and filled together.
    window.m_arrRecentIds.RemoveAll();
    for (size_t i = 0; i < list.size(); ++i) {
        window.m_arrRecent.Add(CString(list[i].c_str()));
        window.m_arrRecentIds.Add(static_cast<UINT>(40000 + i));
    }
    // Id 40009 sits at index 9, the last entry, which is copy1.vmx. Opening it must move it from
    // the end of the list to the front.
    window.OnCommand(40009, 0);
    ASSERT_NE(g_pCurVidmeldProjMan, before);
    EXPECT_EQ(g_pCurVidmeldProjMan->m_strFilePath, folder.File("copy1.vmx"));
    EXPECT_EQ(g_pCurVidmeldProjMan->LayerCount(), 1);
    EXPECT_EQ(listed().front(), folder.File("copy1.vmx").str());
    EXPECT_EQ(dialogs.PendingAnswers(), 0u);
}

TEST_F(ProjectCommandsTest, ProduceAndShareWritesThePictureOfTheChosenType)
{
    CQorEditorDlg window(nullptr);
    LoadShapes(window);
    window.OnCommand(ID_PRODUCE_SHARE, 0); // no document: nothing asked
    AnswerNewImage("Shot", 1);
    window.OnCommand(ID_PROJECT_NEW, 0);
    // Entry 1 of the type list is PNG. The file name below is given without an extension, so the
    // command has to add ".png" itself.
    dialogs.AnswerDialog(IDD_VIDMELD_OUTPUT).SelectIndex(IDC_OUTPUT_TYPE, 1).Press(IDOK);
    AnswerFile(folder.File("shot"));
    window.OnCommand(ID_PRODUCE_SHARE, 0);
    const Bytes png = ReadBytes(folder.File("shot.png"));
    // The checks below read up to byte 23. In a PNG file the width is in bytes 16 to 19 and the
    // height in bytes 20 to 23, high byte first.
    ASSERT_GT(png.size(), 24u) << "the name got the chosen type's extension";
    EXPECT_EQ((Bytes(png.begin(), png.begin() + 4)), (Bytes{0x89, 0x50, 0x4E, 0x47}));
    // 468 is 1 * 256 + 212, so byte 18 must be 1 and byte 19 must be 212. The height of 60 fits in
    // byte 23 alone.
    EXPECT_EQ(png[19], 468 & 0xFF);
    EXPECT_EQ(png[18], 468 >> 8);
    EXPECT_EQ(png[23], 60);
    EXPECT_EQ(dialogs.PendingAnswers(), 0u);
}

// The ids of the full menu and the context menus whose handlers are empty.
constexpr UINT kEmptyHandlerIds[] = {
    32779, 32783, 32785, 32815, 32816, 32823, 32824, 32825, 32826, 32830, 32871, 32874, 32879, 32880, 32881, 32882,
    32883, 32884, 32885, 32886, 32917, 32918, 32919, 32920, 32926, 32927, 32928, 32946, 32947, 32948, 32949, 32957,
    32961, 32966, 32967, 32968, 32969, 32973, 32974, 32975, 32976, 32977, 32993, 32994, 32996, 33000, 33001, 33008,
    33010, 33011, 33012, 33013, 33014, 33015, 33017, 33018, 33020, 33021, 33025, 33026, 33027, 33028, 33029, 33030,
    33031, 33032, 33033, 33034, 33036, 33037, 33038, 33040, 33041, 33043, 33044, 33045, 33046, 33047, 33049, 33050,
    33052, 33057, 33059, 33060, 33061, 33062, 33063, 33064, 33065, 33066, 33067, 33068};

TEST_F(ProjectCommandsTest, CommandTableFromTheRunningWindow)
{
    fs::create_directories(folder.Path() / "Proj");
    const CString second = folder.File("Proj/Second/Second.vdproj");
    driver.SetAutoAdvance(true);
    // This body does not run here. It is queued and runs inside InitInstance at the end of the
    // test, when the main dialog opens. An ASSERT in it leaves only the lambda, not the test.
    dialogs.AnswerDialog(IDD_QOREDITOR_DIALOG).Do([&](HWND hwnd) {
        auto* main = dynamic_cast<CQorEditorDlg*>(CWnd::FromHandlePermanent(hwnd));
        ASSERT_NE(main, nullptr);
        // SendMessage returns after the command has been handled, so its effect can be checked on
        // the next line.
        auto command = [hwnd](UINT id) { ::SendMessageA(hwnd, WM_COMMAND, id, 0); };
        CDataManDlg& pages = main->m_dlgDataMan;
        CQorProjManager& project = main->m_projManager;

        // Caption button 3 makes a document; the layer pane is told.
        AnswerNewImage("Button", 1);
        driver.Click(hwnd, Centre(main->HitRect(3)));
        driver.Pump();
        ASSERT_NE(g_pCurVidmeldProjMan, nullptr);
        EXPECT_STREQ(g_pCurVidmeldProjMan->m_pszName, "Button-1");
        EXPECT_EQ(main->m_pending.kind, 1);
        dialogs.AnswerDialog(IDD_BASECONFIGS).Press(IDCANCEL);
        // The message returns 1 although the dialog was cancelled, and the number of documents
        // stays at 1.
        EXPECT_EQ(::SendMessageA(hwnd, WM_USER + 4101, 0, 0), 1) << "its message asks for one too";
        EXPECT_EQ(g_arrVidmeldProjMans.GetSize(), 1);

        // Pages.
        command(32872);
        EXPECT_EQ(pages.m_nCurrent, 0);
        command(32873);
        EXPECT_EQ(pages.m_nCurrent, 1);
        command(32855); // markers: the tools page first
        EXPECT_EQ(pages.m_nCurrent, 2);
        for (UINT id : {32870u, 32951u, 32929u, 32952u, 32954u, 32956u, 33024u, 32858u})
            command(id);
        EXPECT_EQ(pages.m_nCurrent, 2) << "pages outside the table change nothing";

        // Undo, redo and the go-to commands.
        project.PushUndoSnapshot();
        // The depth is taken after one snapshot, so there is something to undo. Command 32817 adds
        // one more, 32813 moves one to the redo stack and 32814 takes it back from there.
        const size_t depth = project.m_undoStack.size();
        command(32817);
        EXPECT_EQ(project.m_undoStack.size(), depth + 1);
        command(32813);
        EXPECT_EQ(project.m_redoStack.size(), 1u);
        command(32814);
        EXPECT_EQ(project.m_redoStack.size(), 0u);
        project.m_currentTime = 500;
        command(32915);
        EXPECT_EQ(project.m_currentTime, 0);
        // Sets the cached timeline length by hand, so that the go-to-end command has an end other
        // than 0 to jump to without any clips.
        project.GetCurrentTimeline()->record.SetCachedLength(3000);
        command(32916);
        EXPECT_EQ(project.m_currentTime, 3000);

        // Transport at the preview pane: "Next" steps forward, "Prev" back.
        project.m_currentTime = 1000;
        command(32905);
        // One step is 40: forward from 1000 gives 1040, and two steps back give 1000 and then 960.
        EXPECT_EQ(project.m_currentTime, 1040);
        command(32906);
        command(32906);
        EXPECT_EQ(project.m_currentTime, 960);
        command(32903);
        EXPECT_EQ(main->m_dlgPlayWin.m_bStarted, 1);
        command(32904);
        EXPECT_EQ(main->m_dlgPlayWin.m_bStarted, 0);
        project.m_currentTime = 0;
        command(32902); // at time 0: neither plays nor commits
        EXPECT_EQ(main->m_dlgPlayWin.m_bStarted, 0);
        // From any time but 0, shown here with 500, the same command goes back to 0 and starts
        // playing.
        project.m_currentTime = 500;
        command(32902);
        EXPECT_EQ(project.m_currentTime, 0);
        EXPECT_EQ(main->m_dlgPlayWin.m_bStarted, 1);
        command(32904);

        // The dialogs the table opens.
        for (WORD id : {IDD_PROJECTINFO, IDD_COLORTEST, IDD_LAB})
            dialogs.AnswerDialog(id).Press(IDCANCEL);
        // The three commands open their dialogs in the order in which the answers were queued
        // above.
        command(32875);
        command(33162);
        command(33163);
        EXPECT_EQ(dialogs.PendingAnswers(), 0u);

        // Recent projects: the ids the logo menu gave; others do nothing.
        {
            // Binary mode writes "\r\n" as it stands on every platform. The block closes the file
            // before the menu reads it. First.vdproj is never created, yet it still gets an id
            // from the menu.
            std::ofstream list(folder.Path() / "Proj" / "lstprj.dat", std::ios::binary);
            list << folder.File("Proj/First.vdproj").str() << "\r\n" << second.str() << "\r\n";
        }
        // The second line's project: the shared fixture with clips on two tracks.
        const char* data = std::getenv("VIDMELD_TEST_DATA");
        fs::create_directories(folder.Path() / "Proj" / "Second");
        fs::copy_file(fs::path(data ? data : "tests/data") / "project" / "timeline.vdproj", second.str());
        // The menu runs its own modal loop, so Escape is queued before the click. Opening the menu
        // is enough to hand out the ids; nothing is chosen from it.
        driver.PressInMenu({VK_ESCAPE});
        driver.Click(hwnd, Centre(main->m_rcLogo));
        driver.Pump();
        ASSERT_EQ(main->m_arrRecentIds.GetSize(), 2);
        EXPECT_EQ(main->m_arrRecentIds[0], 40000u);
        EXPECT_EQ(main->m_arrRecentIds[1], 40001u);
        const auto before = Snapshot(folder.Path());
        const int page = pages.m_nCurrent;
        for (UINT id : kEmptyHandlerIds)
            command(id);
        command(32773); // "Recent projects" carries the submenu only
        // The menu gave out 40000 and 40001 only, so 40005 matches no entry.
        command(40005); // not given by the last menu opening
        EXPECT_EQ(Snapshot(folder.Path()), before);
        EXPECT_EQ(pages.m_nCurrent, page);
        // Shows that the project was not loaded yet, so that the checks after the next command
        // prove that this command did it.
        EXPECT_NE(main->m_strProjectFile, second);
        command(40001);
        EXPECT_EQ(main->m_strProjectFile, second);
        EXPECT_EQ(project.m_timelinePath, second);
        EXPECT_EQ(project.GetClipCount(0), 3) << "the project's clips are loaded";
        EXPECT_EQ(project.GetClipCount(1), 1);

        // Exit asks; Yes ends the window.
        dialogs.AnswerDialog(IDD_TIPDLG).Press(IDC_TIP_OK);
        command(ID_APP_EXIT_MAIN);
    });
    // Everything queued above runs during this call, which returns once the main dialog has
    // closed. In MFC a return of FALSE means that no further message loop is to be started.
    EXPECT_FALSE(app.InitInstance());
    app.ExitInstance();
    EXPECT_EQ(dialogs.PendingAnswers(), 0u);
}

} // namespace

namespace {

// The survey page is held by the container but shown by no command: it is
// made here inside the running window's container and driven through its
// menu's commands, on the window's own project.
TEST_F(ProjectCommandsTest, SurveyPageCommandsFromTheRunningWindow)
{
    driver.SetAutoAdvance(true);
    dialogs.AnswerDialog(IDD_QOREDITOR_DIALOG).Do([&](HWND hwnd) {
        auto* main = dynamic_cast<CQorEditorDlg*>(CWnd::FromHandlePermanent(hwnd));
        ASSERT_NE(main, nullptr);
        CQorProjManager& project = main->m_projManager;
        CSurveyDlg& survey = main->m_dlgDataMan.m_dlgSurvey;
        // The page has to work on the window's own project, because the checks below read the
        // quizzes both from that project and from its file.
        ASSERT_EQ(survey.m_pProjManager, &project);
        ASSERT_TRUE(survey.Create(IDD_SURVEY, &main->m_dlgDataMan));
        survey.ShowWindow(SW_SHOW);
        auto command = [&survey](UINT id) { survey.SendMessage(WM_COMMAND, id, 0); };
        // Loads the list from disk at each call, so the checks cover what a command saved and not
        // only what it changed in memory.
        auto stored = [&project] {
            std::vector<QuizItem> list;
            LoadSurveyList(project.m_quizPath, list);
            return list;
        };
        // Sets the current time before the command, as the new entry takes its place from it, and
        // then answers the type dialog and the settings dialog in the order they open.
        auto add = [&](UINT id, WORD settings, int nameBox, const char* name, int64_t at) {
            project.m_currentTime = at;
            dialogs.AnswerDialog(IDD_SURVEY_ANSWERTYPE).Press(IDOK);
            dialogs.AnswerDialog(settings).SetText(nameBox, name).Press(IDOK);
            command(id);
        };
        add(ID_SURVEY_ADDSURVEY, IDD_SURVEY_SETTINGS, IDC_SURVEYSET_NAME, "Poll", 4000);
        add(ID_SURVEY_ADDQUIZ, IDD_SURVEY_QUIZSETTINGS, IDC_QUIZSET_NAME, "Test", 1000);
        ASSERT_EQ(stored().size(), 2u);
        // "Test" was added second but at 1000, before "Poll" at 4000, so the list is kept in order
        // of time and not of adding.
        EXPECT_EQ(stored()[0].name, "Test");

        // The commands that follow work on the selected entry, here the first root, which is
        // "Test".
        survey.Tree().SelectItem(survey.Tree().GetRootItemByIndex(0));
        dialogs.AnswerDialog(IDD_SURVEY_ITEMINFO).SetText(IDC_SURVEYITEM_QUESTION, "Ready?").Press(IDOK);
        command(ID_SURVEY_ADDQUESTION);
        EXPECT_EQ(stored()[0].questions.at(0).text, "Ready?");
        dialogs.AnswerDialog(IDD_SURVEY_QUIZSETTINGS).SetText(IDC_QUIZSET_NAME, "Exam").Press(IDOK);
        command(ID_SURVEY_EDIT);
        // Down followed by Up must leave the renamed entry in first place.
        command(ID_SURVEY_DOWN);
        command(ID_SURVEY_UP);
        EXPECT_EQ(project.m_quizzes.at(0).name, "Exam");
        dialogs.AnswerDialog(IDD_TIPDLG).Press(IDC_TIP_OK);
        command(ID_SURVEY_DEL);
        ASSERT_EQ(stored().size(), 1u);
        EXPECT_EQ(stored()[0].name, "Poll");
        command(ID_SURVEY_DELALL);
        EXPECT_TRUE(project.m_quizzes.empty());
        // Deleting all entries removes the file itself and does not leave an empty list behind.
        EXPECT_FALSE(fs::exists(HostSpelling(project.m_quizPath)));
        EXPECT_EQ(dialogs.PendingAnswers(), 0u);
        // The page was created by hand above, so it is also destroyed by hand, before the main
        // window closes.
        survey.DestroyWindow();

        dialogs.AnswerDialog(IDD_TIPDLG).Press(IDC_TIP_OK);
        ::SendMessageA(hwnd, WM_COMMAND, ID_APP_EXIT_MAIN, 0);
    });
    EXPECT_FALSE(app.InitInstance());
    app.ExitInstance();
    EXPECT_EQ(dialogs.PendingAnswers(), 0u);
}

TEST_F(ProjectCommandsTest, DecorationListsReloadFromTheProjectFiles)
{
    CQorEditorDlg window(nullptr);
    CQorProjManager& project = window.m_projManager;
    MarkerItem marker;
    marker.name = "Intro";
    project.m_markers.push_back(marker);
    window.SaveMarkers();
    // With the list in memory cleared, the name checked below can only come from the file.
    project.m_markers.clear();
    window.ReloadMarkers();
    ASSERT_EQ(project.m_markers.size(), 1u);
    EXPECT_EQ(project.m_markers[0].name, "Intro");

    // An empty path: the lists are emptied and nothing is read or written.
    project.m_markerPath.Empty();
    // Taken after the path was emptied, so a file written by either of the next two calls would
    // show up as a difference.
    const auto before = Snapshot(folder.Path());
    window.SaveMarkers();
    window.ReloadMarkers();
    EXPECT_TRUE(project.m_markers.empty());
    EXPECT_EQ(Snapshot(folder.Path()), before);
    // All the listed methods have the same signature, so one loop over member pointers can call
    // each of them on the window.
    for (auto reload : {&CQorEditorDlg::ReloadCallouts, &CQorEditorDlg::ReloadCaptions,
                        &CQorEditorDlg::ReloadCursorEffects, &CQorEditorDlg::ReloadQuizzes,
                        &CQorEditorDlg::ReloadTransitions})
        (window.*reload)(); // no side files: empty lists: empty lists, no crash
    EXPECT_TRUE(project.m_callouts.empty());
    EXPECT_TRUE(project.m_transitions.empty());
}

} // namespace
