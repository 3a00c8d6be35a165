// The media library page inside the task-page container, without a
// display: the first start's folders, new folders and imports in place,
// the tree coming back from the file, rename and remove, files handed over
// by the real clip bin, export and import of the library, item export, Add
// to layers, the two menus greyed by the selection and the right click,
// the hints, failed writes and overlong paths. The page is written to
// "media-library.png" and its greyed menu to "media-library-menu.png" in
// the build folder.
#include "Platform/Window/CommonDialogs.h"
#include "Platform/Window/DialogDriver.h"
#include "Platform/Window/HeadlessRender.h"
#include "Platform/Window/Menus.h"
#include "Platform/Window/TestDriver.h"
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"
#include "ReUse/kvtFFMpeg/EngineStartup.h"
#include "Vidmeld/ImageEditor/VidmeldProjMan.h"
#include "Vidmeld/Players/PreviewMediaDlg.h"
#include "Vidmeld/Shell/DataManDlg.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Shell/QorEditorDlg.h"
#include "Vidmeld/Views/AddToLayers.h"
#include "Vidmeld/Views/MediaLib.h"
#include "Vidmeld/Views/MediaLibraryFile.h"
#include "Vidmeld/Views/tests/LibraryTestSupport.h"
#include "Vidmeld/Views/tests/PaneTestSupport.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/DialogTests.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace libtest;
using namespace testfiles;
namespace fs = std::filesystem;

namespace {

using dialogtests::OutputPng;

// Counts the new-layer message (as the timeline pane gets it) and the
// project-changed broadcast (as the second manager's views get it).
class LibraryViewSpy : public CDialog {
public:
    // The template is there only to give the spy a real window that can receive messages; nothing
    // here uses its controls. The fixture makes its plain host dialog from the same template.
    LibraryViewSpy() : CDialog(IDD_PICKCOLOR) {}
    // The counts are never reset within a test, so later checks compare running totals: a
    // `changed` of 2 includes the broadcast already counted as 1.
    int newLayers = 0, changed = 0;

protected:
    afx_msg LRESULT OnNewLayer(WPARAM, LPARAM)
    {
        ++newLayers;
        return 1;
    }
    afx_msg LRESULT OnChanged(WPARAM, LPARAM)
    {
        ++changed;
        return 1;
    }
    DECLARE_MESSAGE_MAP()
};

// The map alone links the two numbers to the counters. Both spies carry both entries, so a test
// tells them apart by which window was handed to which sender.
BEGIN_MESSAGE_MAP(LibraryViewSpy, CDialog)
    ON_MESSAGE(WM_USER + 680, OnNewLayer)
    ON_MESSAGE(WM_USER + 698, OnChanged)
END_MESSAGE_MAP()

void WritePicture(const fs::path& path, int width, int height)
{
    // The content is PNG whatever the extension says, so "theme.mp3" written by this helper holds
    // a picture too. The assertion leaves only this helper when saving fails; the calling test
    // carries on.
    Gdiplus::Bitmap bitmap(width, height, PixelFormat32bppARGB);
    Gdiplus::Graphics(&bitmap).Clear(Gdiplus::Color(255, 30, 120, 200));
    ASSERT_TRUE(SaveImageFile(&bitmap, "image/png", CString(path.string())));
}

// The temporary stream closes at the end of the statement, so the whole text is in the file before
// the next line runs. Binary mode keeps line ends as given.
void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A file that can't be opened reads as an empty string, because the iterator over a failed stream
// is at its end at once.
std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// SetUp builds a program folder of its own and the windows around the page, but not the page
// itself. Each test calls Start() when its files are ready, so it can put a library file in place
// before the page reads it.
class MediaLibTest : public ::testing::Test {
protected:
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
    void SetUp() override
    {
        const fs::path built = VM_PROGRAM_DIR;
        // copy_file makes no directories, so the target folders must exist before the copying. A
        // missing source file throws and fails the test during SetUp.
        fs::create_directories(folder.Path() / "Datas" / "Tips");
        for (const char* file : {"DataManFunc.dat", "metal_back_01.dat", "metal_back_02.dat", "dropdown.dat"})
            fs::copy_file(built / file, folder.Path() / file);
        for (const char* tips : {"clptips.dat", "pgctrltips.dat"})
            fs::copy_file(built / "Datas" / "Tips" / tips, folder.Path() / "Datas" / "Tips" / tips);
        fs::create_directories(folder.Path() / "Temp");
        fs::create_directories(folder.Path() / "in");
        fs::create_directories(folder.Path() / "out");
        app.m_strProgramFolder = folder.Folder();
        app.m_strTempFolder = folder.Folder() + "\\Temp";
        app.m_strWindowTitle = "Vidmeld";
        app.LoadSkinImages();
        // A failed assertion in SetUp skips the test body, but TearDown still runs.
        ASSERT_TRUE(app.m_dlgHelpTip.Create(IDD_HELPTIP, nullptr));
        ASSERT_TRUE(host.Create(IDD_PICKCOLOR, nullptr));
        host.MoveWindow(40, 30, 240, 600);
        host.ShowWindow(SW_SHOW);
        ASSERT_TRUE(layerPane.Create(IDD_PICKCOLOR, nullptr));
        ASSERT_TRUE(secondViews.Create(IDD_PICKCOLOR, nullptr));
        // This is the application's own manager, not the fixture's `manager` that the page is
        // given. A count in secondViews therefore proves that a broadcast went through the
        // application's manager.
        app.m_projManager.AddView(secondViews.GetSafeHwnd());
        driver.SetPreTranslate([](MSG& msg) { return AfxPreTranslateMessage(&msg) != FALSE; });
        // The project globals outlive a single test. Without a current project, Add to layers has
        // to make one, which is what its test expects to see.
        g_pCurVidmeldProjMan = nullptr;
    }
    void TearDown() override
    {
        // The container has a window only if the test got as far as Start(). It is a child of the
        // host, so it goes first.
        if (container.GetSafeHwnd())
            container.DestroyWindow();
        host.DestroyWindow();
        layerPane.DestroyWindow();
        secondViews.DestroyWindow();
        app.m_dlgHelpTip.DestroyWindow();
        // The array holds untyped pointers; the cast back to the real type is needed for the
        // destructor to run. The array and the current-project pointer are cleared afterwards so
        // that the next test doesn't meet deleted projects.
        for (INT_PTR i = 0; i < g_arrVidmeldProjMans.GetSize(); ++i)
            delete static_cast<CVidmeldProjMan*>(g_arrVidmeldProjMans[i]);
        g_arrVidmeldProjMans.RemoveAll();
        g_pCurVidmeldProjMan = nullptr;
        // A record that nobody took, such as the kind 1 record left by Add to layers, still owns
        // its text here. After the library took the text the pointer is null, and delete[] does
        // nothing.
        delete[] pending.text;
    }

    CString LibraryFile() const { return folder.File("Medias.mlb"); }
    CString In(const std::string& name) const { return folder.File("in/" + name); }

    // The container as the main window makes it, with the library shown.
    void Start()
    {
        // The manager, the pending record and the paths must be set before Create, because the
        // page loads its library while its window is being made.
        container.m_pProjManager = &manager;
        container.m_pPending = &pending;
        container.m_strProgramFolder = folder.Folder();
        container.m_strTempFolder = folder.Folder() + "\\Temp";
        container.m_strClipBinFile = folder.File("p.clx");
        container.m_strLibraryFile = LibraryFile();
        ASSERT_TRUE(container.Create(IDD_DATAMAN, &host));
        container.MoveWindow(0, 0, 200, 560);
        container.ShowWindow(SW_SHOW);
        container.ShowPage(1, FALSE);
        // The spy stands in for the timeline pane in both pages, so a new-layer message from
        // either one is counted in layerPane.
        Lib().m_hTimelineWnd = layerPane.GetSafeHwnd();
        container.m_dlgClipBin.m_hTimelineWnd = layerPane.GetSafeHwnd();
        driver.Pump();
    }

    // Tests reach a command in two ways: WM_COMMAND also checks that the page's message map has
    // the ID, while a direct call of the handler tests only its work.
    CMediaLib& Lib() { return container.m_dlgMediaLib; }
    CNewTreeListCtrl& Tree() { return Lib().m_treeFrame.m_tree; }
    // This is the live list, not a copy. Inserting or removing shifts the indexes, so tests look
    // an entry up by name again after each change.
    const std::vector<MediaLibItem>& Records() const { return manager.m_mediaLibItems; }

    // A negative index clears the selection. Otherwise the record's index also finds its tree
    // item, as the two arrays run in parallel; the index isn't checked against the size.
    void Select(int index)
    {
        Tree().SelectItem(index < 0 ? nullptr : Lib().m_arrTreeItems[static_cast<size_t>(index)]);
    }
    // The first match in list order wins. With two entries of the same name, only the earlier one
    // can be found this way, and the later one needs Select() with its index.
    int IndexOfName(const std::string& name) const
    {
        for (size_t i = 0; i < Records().size(); ++i)
            if (Records()[i].Name() == name.c_str())
                return static_cast<int>(i);
        return -1;
    }
    void SelectName(const std::string& name)
    {
        const int index = IndexOfName(name);
        // The assertion ends only this helper. When the name is missing, the test goes on with the
        // selection it had before.
        ASSERT_GE(index, 0) << name;
        Select(index);
    }

    // Column-0 texts of the children of the entry named `parent` (the top
    // level for "").
    std::vector<std::string> Names(const std::string& parent = "")
    {
        // Only one level is listed, in the order shown. An unknown parent gives an empty list,
        // just as an empty folder does.
        HTREEITEM first = Tree().GetRootItem();
        if (!parent.empty()) {
            const int index = IndexOfName(parent);
            first = index < 0 ? nullptr : Tree().GetChildItem(Lib().m_arrTreeItems[static_cast<size_t>(index)]);
        }
        std::vector<std::string> names;
        for (HTREEITEM item = first; item; item = Tree().GetNextSiblingItem(item))
            names.push_back(Tree().GetItemText(item, 0).str());
        return names;
    }
    std::vector<std::string> FileNames() const
    {
        // Read from disk rather than from the manager's list, so it shows what was really saved.
        // The order is flat: a folder is followed by its entries, then by the next folder.
        std::vector<std::string> names;
        for (const MediaLibItem& record : FileRecords(LibraryFile()))
            names.push_back(record.Name().str());
        return names;
    }

    // The list, the tree items, the tree's nesting and the file agree.
    void ExpectInStep()
    {
        // The counts are asserted before the loop because it indexes all three arrays with the
        // same i.
        const std::vector<MediaLibItem> file = FileRecords(LibraryFile());
        ASSERT_EQ(file.size(), Records().size());
        // The byte count must be exact, so stray bytes after the last record would show up here
        // even when every record reads well.
        EXPECT_EQ(ReadBytes(LibraryFile()).size(), file.size() * MediaLibItem::kSize);
        ASSERT_EQ(Lib().m_arrTreeItems.size(), Records().size());
        // The nesting is worked out afresh from the records, with a negative number for the top
        // level, and then compared with the tree. Right names under the wrong folder would fail
        // here.
        const std::vector<int> parents = FindLibraryParents(Records());
        for (size_t i = 0; i < Records().size(); ++i) {
            EXPECT_TRUE(file[i] == Records()[i]) << i;
            HTREEITEM item = Lib().m_arrTreeItems[i];
            EXPECT_EQ(Tree().GetItemText(item, 0), Records()[i].Name()) << i;
            HTREEITEM parent = parents[i] < 0 ? nullptr : Lib().m_arrTreeItems[static_cast<size_t>(parents[i])];
            EXPECT_EQ(Tree().GetParentItem(item), parent) << i;
        }
    }

    // Answers the next message box with its first (Ok, Yes) or second (No)
    // button; its text lands in the string handed back.
    std::shared_ptr<std::string> AnswerBox(int button = IDC_TIP_OK)
    {
        // The string is shared because the callback fills it later, when the box opens, long after
        // this function has returned. Queue the answer before the action that opens the box, and
        // read the text after it.
        auto text = std::make_shared<std::string>();
        dialogs.AnswerDialog(IDD_TIPDLG)
            .Do([text](HWND window) {
                // The lines are joined without a separator. If the window is not a CTipDlg, the
                // string stays empty and the caller's comparison fails.
                if (auto* box = dynamic_cast<CTipDlg*>(CWnd::FromHandlePermanent(window)))
                    for (INT_PTR i = 0; i < box->m_arrLines.GetSize(); ++i)
                        *text += box->m_arrLines[i].str();
            })
            .Press(button);
        return text;
    }
    // Answers the next file dialog: the folder, then the name typed in it.
    void AnswerFile(const fs::path& in, const std::string& name)
    {
        // The first OK on a folder path only moves the dialog into that folder and leaves it open;
        // the second OK accepts the name. The name may also be several quoted names for a multiple
        // selection.
        dialogs.AnswerDialog(FILEOPENORD).SetText(edt1, in.string()).Press(IDOK).SetText(edt1, name).Press(IDOK);
    }
    void CancelFile() { dialogs.AnswerDialog(FILEOPENORD).Press(IDCANCEL); }

    // Hands a file over as the clip bin does.
    void HandOver(const CString& path)
    {
        // Kind 0 marks the record as meant for the library. The tests read the result straight
        // after this call, so the page must act on the notification before it returns.
        FillPendingRecord(&pending, 0, path);
        manager.NotifyClipBinChanged();
    }

    // Members are destroyed in reverse order: the windows go before the drivers they run under,
    // and the temporary folder goes last. `dialogs` takes a reference to `driver` and must stay
    // below it.
    TempFolder folder;
    WindowTestDriver driver{1024, 768};
    DialogDriver dialogs{driver};
    CQorEditorApp app;
    CQorProjManager manager;
    // The one record shared by the container, its pages and the tests, through m_pPending.
    PendingFileRecord pending;
    CDialog host{IDD_PICKCOLOR};
    LibraryViewSpy layerPane;
    LibraryViewSpy secondViews;
    CDataManDlg container{nullptr};
};

TEST_F(MediaLibTest, FirstStartWritesTheDefaultFoldersAndNewFoldersGoWhereTheSelectionSays)
{
    // No library file exists yet, so the page writes its three default folders itself.
    Start();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Video", "Audio", "Image"}));
    const std::vector<MediaLibItem> file = FileRecords(LibraryFile());
    ASSERT_EQ(file.size(), 3u);
    for (const MediaLibItem& record : file) {
        EXPECT_EQ(record.FolderFlag(), 1);
        EXPECT_TRUE(IsWellFormedLibraryRecord(record));
        // A parent field of 32 zero bytes means the top level.
        EXPECT_EQ(ParentOf(record), std::string(32, '\0'));
    }
    ExpectInStep();

    // Nothing selected: last at the top level.
    Lib().SendMessage(WM_COMMAND, ID_LIB_NEWFOLDER, 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Video", "Audio", "Image", "New folder"}));
    // A folder selected: its first child, naming it as parent.
    SelectName("Video");
    Lib().OnNewFolder();
    // Selected afresh before each call, so both folders surely go into "Video". The second goes
    // before the first, which gives "New folder (2)", "New folder". Numbering looks only at the
    // same parent: the top level already has a "New folder", yet the first one inside "Video" gets
    // no number.
    SelectName("Video");
    Lib().OnNewFolder();
    EXPECT_EQ(Names("Video"), (std::vector<std::string>{"New folder (2)", "New folder"}));
    const std::vector<MediaLibItem> nested = FileRecords(LibraryFile());
    // Three default folders, one at the top level and two in "Video". The nested ones are records
    // 1 and 2, right behind their folder.
    ASSERT_EQ(nested.size(), 6u);
    EXPECT_EQ(nested[1].Name(), "New folder (2)");
    EXPECT_EQ(ParentOf(nested[1]), IdentifierOf(nested[0])) << "bytes 32 to 63: the folder's identifier";
    EXPECT_EQ(ParentOf(nested[2]), IdentifierOf(nested[0]));
    // A media item selected: the top level again.
    WritePicture(folder.Path() / "in" / "a.png", 8, 8);
    // The item is put inside "Image" on purpose. The new folder must then go to the top level, not
    // beside the selected item.
    SelectName("Image");
    HandOver(In("a.png"));
    SelectName("a.png");
    Lib().OnNewFolder();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Video", "Audio", "Image", "New folder", "New folder (2)"}));
    ExpectInStep();
}

TEST_F(MediaLibTest, ImportedFilesGoFirstUnderTheFolderAndAFreshPageShowsTheSameTree)
{
    for (const char* name : {"A.png", "B.png", "C.png"})
        WritePicture(folder.Path() / "in" / name, 8, 8);
    Start();
    Select(-1);
    auto refused = AnswerBox();
    Lib().SendMessage(WM_COMMAND, ID_LIB_IMPORTMEDIA, 0);
    EXPECT_EQ(*refused, "Please select an item.");

    SelectName("Video");
    // Each file is inserted as the folder's first entry, so the order turns round: A, then B
    // before A, then C before B.
    AnswerFile(folder.Path() / "in", "\"A.png\" \"B.png\" \"C.png\"");
    Lib().OnImportMedia();
    EXPECT_EQ(Names("Video"), (std::vector<std::string>{"C.png", "B.png", "A.png"}));
    EXPECT_EQ(FileNames(), (std::vector<std::string>{"Video", "C.png", "B.png", "A.png", "Audio", "Image"}));
    const Bytes bytes = ReadBytes(LibraryFile());
    // Each record takes 588 bytes, and the last four, from 584, hold the folder flag. Records 1 to
    // 3 are the pictures with flag 0; records 0, 4 and 5 are folders with flag 1.
    ASSERT_EQ(bytes.size(), 6 * 588u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(I32At(bytes, i * 588 + 584), i >= 1 && i <= 3 ? 0 : 1) << "the folder flag of record " << i;
    // The path starts at byte 324 of a record and ends with a zero. "C.png" is record 1, so its
    // path begins at 588 + 324 = 912.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[588 + 324])), In("C.png").str());
    ExpectInStep();

    // A media item selected: the same refusal.
    SelectName("B.png");
    refused = AnswerBox();
    Lib().OnImportMedia();
    EXPECT_EQ(*refused, "Please select an item.");

    // Another page on the same file shows the same tree, identifiers kept.
    CQorProjManager other;
    CMediaLib fresh;
    fresh.m_pProjManager = &other;
    fresh.m_strLibraryFile = LibraryFile();
    ASSERT_TRUE(fresh.Create(IDD_MEDIALIB, &host));
    ASSERT_EQ(other.m_mediaLibItems.size(), Records().size());
    for (size_t i = 0; i < Records().size(); ++i) {
        EXPECT_TRUE(other.m_mediaLibItems[i] == Records()[i]) << i;
        EXPECT_EQ(fresh.m_treeFrame.m_tree.GetParentItem(fresh.m_arrTreeItems[i]),
                  i >= 1 && i <= 3 ? fresh.m_arrTreeItems[0] : nullptr)
            << i;
    }
    fresh.DestroyWindow();
}

TEST_F(MediaLibTest, AHandWrittenFileLoadsItsEntriesUnderTheirFolder)
{
    // A flag of 7 is neither a folder (1) nor a media item (0). Loading passes over this record
    // and goes on with the ones behind it.
    MediaLibItem broken = Record('B', "broken", false);
    broken.SetFolderFlag(7);
    Bytes bytes = Image({Record('F', "F", true), Record('1', "X", false, 'F', "/x.png"), broken,
                         Record('2', "Y", false, 'F', "/y.png"), Record('3', "Z", false)});
    // Five records make 2940 bytes; the 10 added bytes are no whole record and must not stop the
    // load.
    bytes.resize(bytes.size() + 10, 'x');
    WriteBytes(LibraryFile(), bytes);
    Start();
    EXPECT_EQ(Names(), (std::vector<std::string>{"F", "Z"}));
    EXPECT_EQ(Names("F"), (std::vector<std::string>{"X", "Y"}));
    EXPECT_EQ(IdentifierOf(Records()[0]), std::string(32, 'F')) << "the folder keeps its identifier";
    // Even the broken record and the 10 stray bytes stay in the file until something is changed.
    EXPECT_EQ(ReadBytes(LibraryFile()), bytes) << "loading writes nothing";

    // The next change writes what the page shows.
    SelectName("F");
    Lib().OnNewFolder();
    // The new folder goes in front of X as the first child of F. The broken record and the stray
    // tail are gone now, which leaves five records and 2940 bytes.
    EXPECT_EQ(FileNames(), (std::vector<std::string>{"F", "New folder", "X", "Y", "Z"}));
    ExpectInStep();
}

TEST_F(MediaLibTest, RenameAndRemoveKeepTheTreeTheListAndTheFileInStep)
{
    // Fixed identifiers and paths let the test name records by index: Video 0, a.png 1, b.png 2,
    // Audio 3, Image 4, c.png 5. The paths need not exist, as renaming and removing touch only the
    // library.
    WriteBytes(LibraryFile(), Image({Record('A', "Video", true), Record('1', "a.png", false, 'A', "/m/a.png"),
                                     Record('2', "b.png", false, 'A', "/m/b.png"), Record('B', "Audio", true),
                                     Record('C', "Image", true), Record('3', "c.png", false, 'C', "/m/c.png")}));
    Start();
    Select(-1);
    auto box = AnswerBox();
    Lib().OnRename();
    EXPECT_EQ(*box, "Please select an item.");

    SelectName("a.png");
    // The blanks at both ends are cut off before the name is stored.
    dialogs.AnswerDialog(IDD_RENAME).SetText(IDC_RENAME_NEW, "  clip one  ").Press(IDOK);
    Lib().SendMessage(WM_COMMAND, ID_LIB_RENAMEITEM, 0);
    const MediaLibItem renamed = FileRecords(LibraryFile())[1];
    EXPECT_EQ(renamed.Name(), "clip one");
    // The name field runs from byte 64 to 323. "clip one" fills 8 bytes, so everything from 72 on
    // must be zero, with nothing left of earlier contents.
    for (size_t i = 64 + 8; i < 324; ++i)
        ASSERT_EQ(renamed.Bytes()[i], 0) << i;
    EXPECT_EQ(renamed.Path(), "/m/a.png") << "the path at 324 stays";
    EXPECT_EQ(Names("Video"), (std::vector<std::string>{"clip one", "b.png"}));
    // The typed name must be dropped when the dialog is cancelled.
    dialogs.AnswerDialog(IDD_RENAME).SetText(IDC_RENAME_NEW, "other").Press(IDCANCEL);
    Lib().OnRename();
    EXPECT_EQ(Records()[1].Name(), "clip one");
    SelectName("Audio");
    dialogs.AnswerDialog(IDD_RENAME).SetText(IDC_RENAME_NEW, "Sound").Press(IDOK);
    Lib().SendMessage(WM_COMMAND, ID_LIB_RENAMEFOLDER, 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Video", "Sound", "Image"}));
    ExpectInStep();

    // Remove folder: a folder with entries is refused; a media item is
    // passed over; an empty folder goes.
    SelectName("Video");
    box = AnswerBox();
    Lib().SendMessage(WM_COMMAND, ID_LIB_REMOVEFOLDER, 0);
    EXPECT_EQ(*box, "Please empty the catalog first.");
    SelectName("b.png");
    // No answer is queued here: the command must return without opening a box, and all six records
    // stay.
    Lib().OnRemoveFolder();
    EXPECT_EQ(Records().size(), 6u);
    SelectName("Sound");
    Lib().OnRemoveFolder();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Video", "Image"}));
    ExpectInStep();

    // Remove from library: a media item at once, a folder with its entries
    // after "Yes".
    SelectName("b.png");
    Lib().SendMessage(WM_COMMAND, ID_LIB_REMOVEITEM, 0);
    EXPECT_EQ(Names("Video"), (std::vector<std::string>{"clip one"}));
    // Both forms of the selection must be cleared. Index 2 was b.png and now belongs to "Image",
    // so a kept index would aim the next command at the wrong record.
    EXPECT_EQ(Lib().m_nCurIndex, -1);
    EXPECT_EQ(Lib().m_hCurItem, nullptr);
    SelectName("Image");
    box = AnswerBox(IDC_TIP_CANCEL);
    Lib().OnRemoveItem();
    EXPECT_EQ(*box, "Are you sure to delete the folder and all items in it?");
    // The four are Video, clip one, Image and c.png.
    EXPECT_EQ(Records().size(), 4u) << "No keeps everything";
    SelectName("Image");
    AnswerBox(IDC_TIP_OK);
    Lib().OnRemoveItem();
    // c.png goes together with its folder "Image".
    EXPECT_EQ(FileNames(), (std::vector<std::string>{"Video", "clip one"}));
    ExpectInStep();
}

TEST_F(MediaLibTest, TheClipBinHandsFilesToTheSelectedFolderOrTheTopLevel)
{
    WritePicture(folder.Path() / "in" / "shot.png", 16, 16);
    WritePicture(folder.Path() / "in" / "more.png", 16, 16);
    Start();
    CClipBinDlg& bin = container.m_dlgClipBin;
    bin.AddMediaFile(In("shot.png"));
    // The bin's command works on the selected thumbnail, set directly here instead of by a click.
    bin.m_viewThumbs.m_nSelected = 0;

    SelectName("Video");
    bin.SendMessage(WM_COMMAND, ID_CLIP_ADDTOLIBRARY, 0);
    EXPECT_EQ(Names("Video"), (std::vector<std::string>{"shot.png"}));
    EXPECT_EQ(pending.text, nullptr) << "the library took the text";
    EXPECT_EQ(FileNames(), (std::vector<std::string>{"Video", "shot.png", "Audio", "Image"}));
    EXPECT_EQ(ParentOf(FileRecords(LibraryFile())[1]), IdentifierOf(Records()[0]));

    // A media item selected: the first entry of its folder.
    bin.AddMediaFile(In("more.png"));
    // Index 0 is now "more.png", as the file added last stands first in the bin.
    bin.m_viewThumbs.m_nSelected = 0;
    SelectName("shot.png");
    bin.OnAddToMediaLibrary();
    EXPECT_EQ(Names("Video"), (std::vector<std::string>{"more.png", "shot.png"}));

    // A layer's record (kind 1) is not the library's.
    FillPendingRecord(&pending, 1, In("shot.png"));
    manager.NotifyClipBinChanged();
    EXPECT_EQ(pending.kind, 1);
    EXPECT_STREQ(pending.text, In("shot.png").GetString());
    // Three default folders and the two files handed over before; the kind 1 record added nothing.
    EXPECT_EQ(Records().size(), 5u);

    // Nothing selected: last at the top level; a top-level item selected:
    // first at the top level.
    Select(-1);
    bin.OnAddToMediaLibrary();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Video", "Audio", "Image", "more.png"}));
    SelectName("Image");
    // Two entries are called "more.png" now, and a search by name would find the one inside
    // "Video". The last index picks the one at the top level.
    Select(static_cast<int>(Records().size()) - 1);
    bin.OnAddToMediaLibrary();
    EXPECT_EQ(Names(), (std::vector<std::string>{"more.png", "Video", "Audio", "Image", "more.png"}));
    ExpectInStep();
}

TEST_F(MediaLibTest, ExportAndImportOfTheLibrary)
{
    WritePicture(folder.Path() / "in" / "a.png", 8, 8);
    Start();
    SelectName("Audio");
    HandOver(In("a.png"));
    // Kept as the reference for the exported file, for the library after importing it, and for the
    // refused imports.
    const Bytes library = ReadBytes(LibraryFile());

    // Typed without an extension; the export must add ".mlb".
    AnswerFile(folder.Path() / "out", "saved");
    auto box = AnswerBox();
    Lib().SendMessage(WM_COMMAND, ID_LIB_EXPORTLIBRARY, 0);
    EXPECT_EQ(*box, "It's ok.");
    EXPECT_EQ(ReadBytes(folder.File("out/saved.mlb")), library);
    // A cancelled file dialog is reported with the same message as a failed export.
    CancelFile();
    box = AnswerBox();
    Lib().OnExportLibrary();
    EXPECT_EQ(*box, "It is failed.");

    // Into an emptied library: the same records.
    for (const char* name : {"Video", "Audio", "Image"}) {
        SelectName(name);
        // Each folder asks before it goes, the empty ones too. a.png leaves together with "Audio".
        AnswerBox(IDC_TIP_OK);
        Lib().OnRemoveItem();
    }
    EXPECT_TRUE(Records().empty());
    EXPECT_TRUE(ReadBytes(LibraryFile()).empty());
    AnswerFile(folder.Path() / "out", "saved.mlb");
    Lib().SendMessage(WM_COMMAND, ID_LIB_IMPORTLIBRARY, 0);
    // Equal bytes mean that identifiers, parents and paths all survive the round trip through the
    // exported file.
    EXPECT_EQ(ReadBytes(LibraryFile()), library);
    EXPECT_EQ(Names("Audio"), (std::vector<std::string>{"a.png"}));
    ExpectInStep();

    // Refused: a size that is no whole number of records, a flag of 7.
    WriteBytes(folder.File("out/short.mlb"), Bytes(1000, 0));
    MediaLibItem seven = Record('7', "seven", true);
    seven.SetFolderFlag(7);
    // The first record is good, but the whole file is refused because of the second. This is
    // stricter than loading the page's own library, which only passes over such a record.
    WriteBytes(folder.File("out/seven.mlb"), Image({Record('6', "six", true), seven}));
    for (const char* name : {"short.mlb", "seven.mlb"}) {
        AnswerFile(folder.Path() / "out", name);
        box = AnswerBox();
        Lib().OnImportLibrary();
        EXPECT_EQ(*box, "It is failed.") << name;
        EXPECT_EQ(ReadBytes(LibraryFile()), library) << name;
        EXPECT_EQ(Records().size(), 4u) << name;
    }

    // Another import appends and reloads: the copy's entry hangs under the
    // copy of its folder.
    AnswerFile(folder.Path() / "out", "saved.mlb");
    Lib().OnImportLibrary();
    EXPECT_EQ(FileNames(), (std::vector<std::string>{"Video", "Audio", "a.png", "Image", "Video", "Audio", "a.png",
                                                     "Image"}));
    // Record 6 is the second a.png. Its parent must be the second "Audio" at 5, not the first at
    // 1.
    EXPECT_EQ(Tree().GetParentItem(Lib().m_arrTreeItems[6]), Lib().m_arrTreeItems[5]);
    ExpectInStep();
}

TEST_F(MediaLibTest, ItemExportKeepsTheSourceExtension)
{
    // Plain text will do as a movie, since the export only copies the bytes.
    WriteText(folder.Path() / "in" / "clip.mp4", "movie");
    WriteText(folder.Path() / "out" / "old.MP4", "old");
    Start();
    SelectName("Video");
    HandOver(In("clip.mp4"));
    SelectName("clip.mp4");

    // Over an existing ".MP4": asked, and no second extension.
    AnswerFile(folder.Path() / "out", "old.MP4");
    // The name already ends in the source's extension, though in capitals, so the comparison must
    // ignore case.
    auto box = AnswerBox(IDC_TIP_CANCEL);
    Lib().SendMessage(WM_COMMAND, ID_LIB_EXPORTITEM, 0);
    EXPECT_EQ(*box, "The file is exist, continue?");
    EXPECT_EQ(ReadText(folder.Path() / "out" / "old.MP4"), "old");
    AnswerFile(folder.Path() / "out", "old.MP4");
    AnswerBox(IDC_TIP_OK);
    Lib().OnExportItem();
    EXPECT_EQ(ReadText(folder.Path() / "out" / "old.MP4"), "movie");
    EXPECT_FALSE(fs::exists(folder.Path() / "out" / "old.MP4.mp4"));

    // A new name takes the source's extension in place of the dialog's ".*".
    AnswerFile(folder.Path() / "out", "clip");
    Lib().OnExportItem();
    EXPECT_EQ(ReadText(folder.Path() / "out" / "clip.mp4"), "movie");
    // Just old.MP4 and clip.mp4: no stray file with a bare name or another extension was made on
    // the way.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path() / "out"), {}), 2);

    // A missing source.
    fs::remove(folder.Path() / "in" / "clip.mp4");
    // Only the box is answered, with no file dialog: the source is checked before a target is
    // asked for.
    box = AnswerBox();
    Lib().OnExportItem();
    EXPECT_EQ(*box, "The file is not exist.");
    // No answer is left over, so every dialog the test prepared for really opened.
    EXPECT_EQ(dialogs.PendingAnswers(), 0u);
}

TEST_F(MediaLibTest, AddToLayersPreviewAndProperties)
{
    WritePicture(folder.Path() / "in" / "photo.png", 64, 48);
    WriteText(folder.Path() / "in" / "notes.txt", "not a picture");
    Start();
    // "Image" is selected before each hand-over, so both files surely end up in that folder.
    SelectName("Image");
    HandOver(In("notes.txt"));
    SelectName("Image");
    HandOver(In("photo.png"));

    SelectName("photo.png");
    // With no current project, the command makes "Untitled-1" and puts the picture in as its
    // "Background" layer.
    Lib().SendMessage(WM_COMMAND, ID_LIB_ADDTOLAYERS, 0);
    ASSERT_NE(g_pCurVidmeldProjMan, nullptr);
    EXPECT_STREQ(g_pCurVidmeldProjMan->m_pszName, "Untitled-1");
    ASSERT_EQ(g_pCurVidmeldProjMan->LayerCount(), 1);
    EXPECT_STREQ(g_pCurVidmeldProjMan->GetLayer(0)->pszName, "Background");
    EXPECT_EQ(layerPane.newLayers, 1);
    EXPECT_EQ(secondViews.changed, 1) << "WM_USER+698 through the application's manager";
    // The page fills the shared record for the timeline pane. The spy doesn't take it, so kind and
    // path can still be read here.
    EXPECT_EQ(pending.kind, 1);
    EXPECT_STREQ(pending.text, In("photo.png").GetString());

    SelectName("notes.txt");
    auto notPicture = AnswerBox();
    Lib().OnAddToLayers();
    EXPECT_EQ(*notPicture, "Only pictures go onto the layers: this file is not a picture.");
    EXPECT_EQ(g_pCurVidmeldProjMan->LayerCount(), 1) << "no layer of a text file";
    EXPECT_EQ(layerPane.newLayers, 1);
    // The broadcast goes out for the refused file as well, though no layer was added and no
    // new-layer message was sent.
    EXPECT_EQ(secondViews.changed, 2);
    SelectName("Image");
    // A folder ends the command early: no box, no layer and no broadcast.
    Lib().OnAddToLayers();
    EXPECT_EQ(secondViews.changed, 2) << "a folder has no path";

    // Properties in the program's box; the preview in a dialog of the page's own.
    SelectName("photo.png");
    auto box = AnswerBox();
    Lib().SendMessage(WM_COMMAND, ID_LIB_PROPERTIES, 0);
    // The box holds more than this line, so the text is searched rather than compared; a failure
    // prints all of it.
    EXPECT_NE(box->find("FileName: " + In("photo.png").str()), std::string::npos) << *box;
    ASSERT_EQ(Lib().m_pPreviewDlg, nullptr);
    InitFFmpegOnce(""); // the preview reads the picture through the media engine
    CClipBinDlg bin;
    Lib().m_pClipBin = &bin;
    Lib().SendMessage(WM_COMMAND, ID_LIB_PREVIEW, 0);
    ASSERT_NE(Lib().m_pPreviewDlg, nullptr);
    EXPECT_TRUE(Lib().m_pPreviewDlg->IsWindowVisible());
    EXPECT_EQ(Lib().m_pPreviewDlg->m_strMediaPath, In("photo.png"));
    EXPECT_EQ(Lib().m_pPreviewDlg->m_pClipBin, &bin) << "the snapshots of \"Catch\" go to the clip bin";
    Lib().m_pPreviewDlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
    driver.Pump();
}

TEST_F(MediaLibTest, MenusAreGreyedByTheSelectionAndARightClickOffersTheLibraryMenu)
{
    WritePicture(folder.Path() / "in" / "a.png", 8, 8);
    Start();
    // Nothing selected: the right click opens the library menu.
    driver.ChooseMenuItem(ID_LIB_NEWFOLDER);
    CRect tree;
    Tree().GetClientRect(&tree);
    // Ten pixels above the bottom edge lies below the last row, so the click hits no entry and the
    // selection stays as it was. The second right click below relies on this too.
    driver.Click(Tree().GetSafeHwnd(), CPoint(tree.Width() / 2, tree.Height() - 10), MouseButton::Right);
    EXPECT_EQ(driver.MenuMisses(), 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Video", "Audio", "Image", "New folder"}));
    SelectName("Video");
    HandOver(In("a.png"));

    // Which items of a menu are greyed while it is open.
    auto greyed = [&](CSkinMenu& menu, const CRect& icon, const std::string& png) {
        std::vector<bool> states;
        driver.WhenIdle([&] {
            CMenu* popup = menu.GetSubMenu(0);
            ASSERT_NE(popup, nullptr);
            for (UINT i = 0; i < popup->GetMenuItemCount(); ++i)
                if (popup->GetMenuItemID(static_cast<int>(i)) != 0)
                    states.push_back((::GetMenuState(popup->GetSafeHmenu(), i, MF_BYPOSITION) & MF_GRAYED) != 0);
            if (!png.empty()) {
                CRect area, menuRect;
                container.GetWindowRect(&area);
                // The open menu is a window of its own and may reach beyond the container; the
                // picture's area is widened to take in both.
                if (HWND window = ::FindWindowA(MENU_WINDOW_CLASS, nullptr); window && ::GetWindowRect(window, &menuRect))
                    ::UnionRect(&area, &area, &menuRect);
                EXPECT_TRUE(SaveScreenPng(area, OutputPng(png)));
            }
        });
        driver.DismissMenu();
        driver.Click(Lib().GetSafeHwnd(), icon.CenterPoint());
        return states;
    };
    // The item menu has six commands and the folder menu seven. A folder greys the whole item
    // menu, a media item the whole folder menu.
    const std::vector<bool> allGreyed(6, true), noneGreyed(6, false);
    SelectName("Video");
    EXPECT_EQ(greyed(Lib().m_menuItem, Lib().m_rcItemMenuButton, "media-library-menu.png"), allGreyed);
    EXPECT_EQ(greyed(Lib().m_menuFolder, Lib().m_rcFolderMenuButton, ""), (std::vector<bool>(7, false)));
    SelectName("a.png");
    EXPECT_EQ(greyed(Lib().m_menuItem, Lib().m_rcItemMenuButton, ""), noneGreyed);
    EXPECT_EQ(greyed(Lib().m_menuFolder, Lib().m_rcFolderMenuButton, ""), (std::vector<bool>(7, true)));

    // With a selection the right click opens the item menu.
    driver.ChooseMenuItem(ID_LIB_REMOVEITEM);
    // Same blank spot as before, but a.png is still selected, so the item menu opens and its
    // remove command takes that entry out.
    driver.Click(Tree().GetSafeHwnd(), CPoint(tree.Width() / 2, tree.Height() - 10), MouseButton::Right);
    EXPECT_EQ(driver.MenuMisses(), 0);
    EXPECT_EQ(IndexOfName("a.png"), -1);
    EXPECT_FALSE(driver.Stalled());
}

TEST_F(MediaLibTest, HintsShowBelowTheIconsAndGoOneTickAfterLeaving)
{
    Start();
    struct Icon {
        CRect rect;
        const char* hint;
    };
    for (const Icon& icon : {Icon{Lib().m_rcFolderMenuButton, "Media library menu"},
                             Icon{Lib().m_rcItemMenuButton, "Item menu"}}) {
        driver.MoveMouse(Lib().GetSafeHwnd(), icon.rect.CenterPoint());
        EXPECT_EQ(app.m_dlgHelpTip.m_strTip, icon.hint);
        EXPECT_TRUE(app.m_dlgHelpTip.IsWindowVisible());
        CRect shown;
        app.m_dlgHelpTip.GetWindowRect(&shown);
        // The hint's top left corner sits one pixel below the icon. The icon's rectangle is in the
        // page's coordinates and GetWindowRect gives screen ones, so the point has to be converted
        // first.
        CPoint below(icon.rect.left, icon.rect.bottom + 1);
        Lib().ClientToScreen(&below);
        EXPECT_EQ(shown.TopLeft(), below) << icon.hint;
        EXPECT_NE(Lib().m_nHoverTimer, -1);
        // Leaving the icon doesn't hide the hint by itself; the hover timer does so on its next
        // tick. The 80 ms step lets that tick come, after which the timer's ID is back at -1.
        driver.MoveMouse(Lib().GetSafeHwnd(), CPoint(150, 12));
        EXPECT_TRUE(app.m_dlgHelpTip.IsWindowVisible());
        driver.Advance(80);
        EXPECT_FALSE(app.m_dlgHelpTip.IsWindowVisible()) << icon.hint;
        EXPECT_EQ(Lib().m_nHoverTimer, -1);
    }
}

TEST_F(MediaLibTest, AFailedWriteSaysSoAndKeepsTheOldFile)
{
    Start();
    const Bytes before = ReadBytes(LibraryFile());
    // Three records make 1764 bytes, more than the 1000 allowed below, so rewriting the library is
    // bound to fail.
    ASSERT_EQ(before.size(), 3 * 588u);
    SelectName("Video");
    dialogs.AnswerDialog(IDD_RENAME).SetText(IDC_RENAME_NEW, "Films").Press(IDOK);
    auto box = AnswerBox();
    // The box's text is judged inside the limited call and comes out as the number it returns.
    const int said = RunWithFileSizeLimit(1000, [&] {
        Lib().OnRename();
        return *box == "It is failed." ? 1 : 0;
    });
    EXPECT_EQ(said, 1);
    EXPECT_EQ(ReadBytes(LibraryFile()), before);
    // No temporary file is left beside the library.
    for (const auto& entry : fs::directory_iterator(folder.Path()))
        EXPECT_NE(entry.path().filename().string().rfind("tmp", 0), 0u) << entry.path();
}

TEST_F(MediaLibTest, OverlongPathsAreRefusedAndNamesCutAtAWholeCharacter)
{
    Start();
    SelectName("Video");
    // The path has 1 + 300 + 4 = 305 characters, while the path field from 324 to 583 has room for
    // only 260 bytes.
    const CString longPath = "/" + CString(std::string(300, 'p')) + ".png";
    auto box = AnswerBox();
    HandOver(longPath);
    EXPECT_EQ(*box, "It is failed.");
    EXPECT_EQ(pending.text, nullptr) << "the record is taken all the same";
    EXPECT_EQ(Records().size(), 3u);

    std::string name;
    for (int i = 0; i < 200; ++i)
        name += "\xc3\xa9"; // "é", two bytes
    SelectName("Audio");
    dialogs.AnswerDialog(IDD_RENAME).SetText(IDC_RENAME_NEW, name).Press(IDOK);
    Lib().OnRename();
    const CString stored = FileRecords(LibraryFile())[1].Name();
    // The typed name is 400 bytes long. The field of 260 leaves 259 beside the closing zero, but
    // byte 259 would be the first half of the 130th "é". The cut goes back to 258 bytes, which is
    // 129 whole characters.
    EXPECT_EQ(stored.GetLength(), 258);
    EXPECT_EQ(stored.str(), name.substr(0, 258));
    ExpectInStep();
}

TEST_F(MediaLibTest, RendersNestedFoldersWithTheTreeKeptAtItsLeftEdge)
{
    for (const char* name : {"intro.png", "logo.png", "theme.mp3"})
        WritePicture(folder.Path() / "in" / name, 8, 8);
    Start();
    SelectName("Video");
    // This answer waits through OnNewFolder, which opens no dialog, and is used by OnRename below.
    dialogs.AnswerDialog(IDD_RENAME).SetText(IDC_RENAME_NEW, "Clips").Press(IDOK);
    Lib().OnNewFolder();
    SelectName("New folder");
    Lib().OnRename();
    SelectName("Clips");
    HandOver(In("intro.png"));
    // logo.png goes first in "Video", in front of the folder "Clips" that holds intro.png.
    SelectName("Video");
    HandOver(In("logo.png"));
    SelectName("Audio");
    HandOver(In("theme.mp3"));
    SelectName("logo.png");
    // Three sizes, with heights 560, 559 and 558: an offset added again on every resize would have
    // moved the tree by the end.
    for (int i = 0; i < 3; ++i) {
        container.SendMessage(WM_SIZE, 0, MAKELPARAM(200, 560 - i));
        driver.Pump();
    }
    CRect frame;
    Lib().m_treeFrame.GetWindowRect(&frame);
    Lib().ScreenToClient(&frame);
    EXPECT_EQ(frame.left, 20) << "the tree's left edge stays on every resize";
    EXPECT_EQ(frame.top, 34);
    // The mouse rests on the folder menu's icon while the picture is taken.
    driver.MoveMouse(Lib().GetSafeHwnd(), Lib().m_rcFolderMenuButton.CenterPoint());
    ASSERT_TRUE(driver.SavePng(Lib().GetSafeHwnd(), OutputPng("media-library.png")));
    WindowPicture picture;
    ASSERT_TRUE(RenderWindow(Lib().GetSafeHwnd(), &picture));
    // The point lies at x 15, y 74: five pixels left of the tree, so on the panel and not in the
    // tree.
    EXPECT_EQ(picture.Pixel(frame.left - 5, frame.top + 40), RGB(162, 162, 162)) << "the panel's grey";
    ExpectInStep();
}

} // namespace
