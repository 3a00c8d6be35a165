// The clip bin page without a display: the start-up samples with their
// skip rules and thumbnails, imports through our open dialog on the worker
// with the progress popup, the bin file, remove and properties, Add to
// layers and Add to media library with the timeline and library views, the
// screenshot and voice commands with their stand-ins replaced, and an
// import of 200 pictures while the page thread paints and removes items.
// The page is written to "clip-bin-*.png" in the build folder.
#include "Platform/Window/CommonDialogs.h"
#include "Platform/Window/DialogDriver.h"
#include "Platform/Window/HeadlessRender.h"
#include "Platform/Window/TestDriver.h"
#include "ReUse/FolderPaths.h"
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"
#include "ReUse/MediaManager.h"
#include "ReUse/kvtFFMpeg/tests/EngineTestSupport.h"
#include "Vidmeld/ImageEditor/VidmeldProjMan.h"
#include "Vidmeld/Shell/ProgressDlg.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Shell/QorEditorDlg.h"
#include "Vidmeld/Views/ClipBinDlg.h"
#include "Vidmeld/Views/tests/PaneTestSupport.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/DialogTests.h"
#include "tests/support/FixedTimeZone.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace testfiles;
namespace fs = std::filesystem;

namespace {

using dialogtests::OutputPng;

// The page's parent, registered as a view of the manager: it stands for
// the media library (consuming kind 0 on WM_USER+689) and the timeline
// pane (counting WM_USER+680).
class ClipBinHost : public CDialog {
public:
    ClipBinHost() : CDialog(IDD_PICKCOLOR) {}
    // Borrowed from the fixture, which sets it in SetUp; until then notices are only counted.
    PendingFileRecord* pending = nullptr;
    int libraryNotices = 0, newLayers = 0;
    // Copies of the texts, made before the originals are freed.
    std::vector<std::string> consumed;

protected:
    // Counts each notice, but takes the text only for kind 0, so a record of another kind stays
    // readable for the test. Pointer and length are cleared after delete[] because TearDown frees
    // whatever text is left and would otherwise free it twice.
    afx_msg LRESULT OnClipBinChanged(WPARAM, LPARAM)
    {
        ++libraryNotices;
        if (pending && pending->kind == 0 && pending->text) {
            consumed.emplace_back(pending->text);
            delete[] pending->text;
            pending->text = nullptr;
            pending->length = 0;
        }
        return 1;
    }
    afx_msg LRESULT OnNewTopLayer(WPARAM, LPARAM)
    {
        ++newLayers;
        return 1;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ClipBinHost, CDialog)
    ON_MESSAGE(WM_USER + 689, OnClipBinChanged)
    ON_MESSAGE(WM_USER + 680, OnNewTopLayer)
END_MESSAGE_MAP()

void WriteSolidPicture(const fs::path& path, int width, int height, Gdiplus::Color colour, const char* mime)
{
    Gdiplus::Bitmap bitmap(width, height, PixelFormat32bppARGB);
    // The temporary Graphics ends with this statement, so nothing is still drawing on the bitmap
    // when it is saved.
    Gdiplus::Graphics(&bitmap).Clear(colour);
    // ASSERT_TRUE leaves only this helper; the calling test is marked as failed but goes on.
    ASSERT_TRUE(SaveImageFile(&bitmap, mime, CString(path.string())));
}

// Makes a file of exactly `count` bytes of 'x', whose extension promises a medium that its content
// is not.
void WriteFiller(const fs::path& path, size_t count)
{
    std::ofstream out(path, std::ios::binary);
    out << std::string(count, 'x');
}

// Holds what a page needs around it: the application object, the manager, the pending record and a
// host window. SetUp prepares all of this but does not create the page, so a test can first put
// files in place that the page reads while it is created, and then call CreatePage.
class ClipBinTest : public FixedTimeZoneTest {
protected:
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
    void SetUp() override
    {
        FixedTimeZoneTest::SetUp();
        const fs::path built = VM_PROGRAM_DIR;
        // The program folder is a temporary one, so the tip files have to be copied in from the
        // build.
        fs::create_directories(folder.Path() / "Datas" / "Tips");
        for (const char* tips : {"clptips.dat", "pgctrltips.dat"})
            fs::copy_file(built / "Datas" / "Tips" / tips, folder.Path() / "Datas" / "Tips" / tips);
        fs::create_directories(folder.Path() / "Temp");
        app.m_strProgramFolder = folder.Folder();
        app.m_strTempFolder = folder.Folder() + "\\Temp";
        app.m_strWindowTitle = "Vidmeld";
        app.LoadSkinImages();
        ASSERT_TRUE(app.m_dlgHelpTip.Create(IDD_HELPTIP, nullptr));
        ASSERT_TRUE(host.Create(IDD_PICKCOLOR, nullptr));
        host.MoveWindow(0, 0, 200, 560);
        host.ShowWindow(SW_SHOW);
        host.pending = &pending;
        manager.AddView(host.GetSafeHwnd());
        // The current document is a global, so it is cleared here for the tests that expect none.
        g_pCurVidmeldProjMan = nullptr;
    }
    void TearDown() override
    {
        if (page.GetSafeHwnd()) {
            // The workers must finish and their posted messages must be handled while the page
            // still exists; only then is it destroyed, before its parent.
            page.WaitForImports();
            driver.Pump();
            page.DestroyWindow();
        }
        host.DestroyWindow();
        if (app.m_dlgProgress.GetSafeHwnd())
            app.m_dlgProgress.DestroyWindow();
        app.m_dlgHelpTip.DestroyWindow();
        // Documents made by Add to layers are kept in a global array. They are freed here so that
        // the next test starts without them.
        for (INT_PTR i = 0; i < g_arrVidmeldProjMans.GetSize(); ++i)
            delete static_cast<CVidmeldProjMan*>(g_arrVidmeldProjMans[i]);
        g_arrVidmeldProjMans.RemoveAll();
        g_pCurVidmeldProjMan = nullptr;
        // Frees a text the host did not take. After a taken one the pointer is null, and delete[]
        // does nothing.
        delete[] pending.text;
        FixedTimeZoneTest::TearDown();
    }

    // Fills in the page's inputs before Create, because creation already reads the bin file.
    // Without an argument that file is Proj\p.clx, which does not exist unless the test has
    // written it.
    void CreatePage(const CString& clipBinFile = CString())
    {
        page.m_pProjManager = &manager;
        page.m_pPending = &pending;
        page.m_hTimelineWnd = host.GetSafeHwnd();
        page.m_strProgramFolder = folder.Folder();
        page.m_strTempFolder = folder.Folder() + "\\Temp";
        page.m_strClipBinFile = clipBinFile.IsEmpty() ? folder.Folder() + "\\Proj\\p.clx" : clipBinFile;
        // Records each value the page reports, so a test can compare the whole sequence and not
        // just the end.
        page.m_fnProgressSet = [this](int value) { progress.push_back(value); };
        ASSERT_TRUE(page.Create(IDD_CLIPBIN, &host));
        page.MoveWindow(0, 0, 200, 560);
        page.ShowWindow(SW_SHOW);
        driver.Pump();
    }

    CString Path(const std::string& name) const { return CString((folder.Path() / name).string()); }

    // Pumps until the import workers have handed over everything.
    void FinishImports()
    {
        // Waiting alone is not enough: the workers' results come as messages, which this thread
        // has to handle afterwards.
        page.WaitForImports();
        driver.Pump();
    }

    // Sets the index directly instead of clicking, so -1 for no selection is possible too.
    void Select(int index) { page.m_viewThumbs.m_nSelected = index; }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (INT_PTR i = 0; i < page.m_arrNames.GetSize(); ++i)
            names.push_back(page.m_arrNames[i].str());
        return names;
    }

    // Every list of the page and the manager's describe the same items.
    void ExpectInStep()
    {
        const INT_PTR n = page.m_arrPaths.GetSize();
        EXPECT_EQ(page.m_arrNames.GetSize(), n);
        EXPECT_EQ(page.m_arrThumbnails.GetSize(), n);
        EXPECT_EQ(page.m_viewThumbs.m_nCount, n);
        EXPECT_EQ(page.m_listItems.GetItemCount(), n);
        // This one must be an ASSERT, since the loop below indexes the manager's items up to n.
        ASSERT_EQ(manager.m_clipBinItems.size(), static_cast<size_t>(n));
        for (INT_PTR i = 0; i < n; ++i) {
            EXPECT_EQ(manager.m_clipBinItems[i].Path().str(), page.m_arrPaths[i].str()) << i;
            EXPECT_EQ(page.m_arrNames[i], GetFileNameOfPath(page.m_arrPaths[i])) << i;
        }
    }

    // Members are destroyed in reverse order: the page goes before the host, the pending record
    // and the manager it points to, and the folder goes after them all.
    TempFolder folder;
    WindowTestDriver driver{1280, 800};
    DialogDriver dialogs{driver};
    CQorEditorApp app;
    CQorProjManager manager;
    PendingFileRecord pending;
    ClipBinHost host;
    CClipBinDlg page{nullptr};
    std::vector<int> progress;
};

// Puts five files into the samples folder, of which three are to be added. It needs the ffmpeg
// tool to make a real video and is skipped without it.
TEST_F(ClipBinTest, StartUpSamplesSkipShortExtensionsAndTinyFiles)
{
    if (!enginetest::HaveFFmpegTool() || !enginetest::LibrariesReady())
        GTEST_SKIP() << "needs Debian's ffmpeg tool and the FFmpeg libraries";
    CMediaManager::InitFFmpeg("");
    const fs::path samples = folder.Path() / "Datas" / "samples";
    fs::create_directories(samples);
    WriteSolidPicture(samples / "a.png", 120, 90, Gdiplus::Color(255, 0, 0, 255), "image/png");
    WriteSolidPicture(samples / "b.jpg", 90, 120, Gdiplus::Color(255, 0, 200, 0), "image/jpeg");
    enginetest::MakeMedia({"-f", "lavfi", "-i", "color=c=red:size=64x48:rate=10:duration=1", "-c:v", "mpeg4",
                           "-pix_fmt", "yuv420p", (samples / "c.mp4").string()});
    // The two files to be left out: one has a two-letter extension, the other just 3 bytes.
    WriteFiller(samples / "d.ts", 100);
    WriteFiller(samples / "e.bin", 3);
    CreatePage();
    page.LoadSamples();

    // Each new item goes to the front, so the names stand in reverse order of loading.
    EXPECT_EQ(Names(), (std::vector<std::string>{"c.mp4", "b.jpg", "a.png"}));
    // The three added files give 1 x 90 / 5 = 18, then 36 and 54. The two skipped ones report
    // nothing, and 100 marks the end.
    EXPECT_EQ(progress, (std::vector<int>{18, 36, 54, 100})) << "(i + 1) x 90 / 5 after each added file";
    ExpectInStep();
    // A bin record starts with 32 upper-case hex digits, followed by the path; from the path's end
    // to kSize each byte must be zero.
    for (const ClipBinItem& item : manager.m_clipBinItems) {
        const uint8_t* bytes = item.Bytes();
        for (int i = 0; i < 32; ++i)
            EXPECT_TRUE((bytes[i] >= '0' && bytes[i] <= '9') || (bytes[i] >= 'A' && bytes[i] <= 'F')) << i;
        const size_t length = std::strlen(reinterpret_cast<const char*>(bytes + 32));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 32), length), item.Path().str());
        for (size_t i = 32 + length; i < ClipBinItem::kSize; ++i)
            ASSERT_EQ(bytes[i], 0) << i;
    }
    for (INT_PTR i = 0; i < 3; ++i) {
        auto* thumb = static_cast<Gdiplus::Image*>(page.m_arrThumbnails[i]);
        ASSERT_NE(thumb, nullptr) << i;
        // The thumbnail is square although the sources are 120 x 90, 90 x 120 and 64 x 48.
        EXPECT_EQ(thumb->GetWidth(), 60u);
        EXPECT_EQ(thumb->GetHeight(), 60u);
    }
    Gdiplus::Color centre;
    // Item 0 is the video, which was added last. Its colour is checked with a margin because the
    // encoding is lossy and does not keep pure red exactly.
    static_cast<Gdiplus::Bitmap*>(page.m_arrThumbnails[0])->GetPixel(30, 30, &centre);
    EXPECT_GT(centre.GetR(), 200) << "the video's first frame is red";
    EXPECT_LT(centre.GetG(), 60);
}

// Starts from a bin file that already lists one of the three pictures to be imported, so loading,
// the check for duplicates and the progress values are tested together.
TEST_F(ClipBinTest, ImportThroughTheOpenDialogRunsOnTheWorkerWithProgress)
{
    fs::create_directories(folder.Path() / "in");
    for (const char* name : {"one.png", "two.png", "three.png"})
        WriteSolidPicture(folder.Path() / "in" / name, 40, 30, Gdiplus::Color(255, 200, 100, 0), "image/png");
    // A bin file of 600 bytes: two records and a tail.
    fs::create_directories(folder.Path() / "Proj");
    {
        // Two records of 292 bytes take 584, which leaves a tail of 16 bytes that must not become
        // a third item.
        std::string bytes(600, '\0');
        for (int r = 0; r < 2; ++r) {
            ClipBinItem item;
            item.SetIdentifier("0123456789ABCDEF0123456789ABCDEF");
            // The second record names two.pngx, which is not on disk; it is expected in the list
            // all the same.
            item.SetPath(Path("in/two.png") + (r == 0 ? "" : "x"));
            std::memcpy(bytes.data() + r * 292, item.Bytes(), 292);
        }
        // The temporary stream closes with this statement, so the file is complete before the page
        // reads it.
        std::ofstream(folder.Path() / "Proj" / "p.clx", std::ios::binary) << bytes;
    }
    CreatePage();
    EXPECT_EQ(Names(), (std::vector<std::string>{"two.pngx", "two.png"})) << "the bin file's items are shown";
    ExpectInStep();

    const std::string in = (folder.Path() / "in").string();
    // The answers are queued first because the command runs the modal dialog inside SendMessage.
    // The first OK goes to the folder, the second picks the three quoted names at once.
    dialogs.AnswerDialog(FILEOPENORD).SetText(edt1, in).Press(IDOK).SetText(edt1, "\"one.png\" \"two.png\" \"three.png\"").Press(IDOK);
    page.SendMessage(WM_COMMAND, ID_CLIP_IMPORT, 0);
    EXPECT_TRUE(app.m_dlgProgress.IsWindowVisible());
    FinishImports();
    // Three files give steps of 90 / 3 = 30. The duplicate two.png counts as a step even though it
    // is not added.
    EXPECT_EQ(progress, (std::vector<int>{30, 60, 90, 100}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"three.png", "one.png", "two.pngx", "two.png"}))
        << "the file already in the bin is not added again";
    ExpectInStep();
    EXPECT_TRUE(fs::exists(folder.Path() / "Proj" / "p.clx")) << "the bin file is kept";
    // Lets the popup's closing delay run out.
    driver.Advance(1100);
    EXPECT_FALSE(app.m_dlgProgress.IsWindowVisible()) << "the popup closes itself at 100";

    // The same file again adds nothing.
    progress.clear();
    dialogs.AnswerDialog(FILEOPENORD).SetText(edt1, in).Press(IDOK).SetText(edt1, "one.png").Press(IDOK);
    page.OnImportMedia();
    FinishImports();
    EXPECT_EQ(page.m_arrPaths.GetSize(), 4);
    // A single file is one step of 90 / 1, reported even though the file is already in the bin.
    EXPECT_EQ(progress, (std::vector<int>{90, 100}));
}

// Imports one good picture among three files that fail in different ways: text named as a video,
// an empty file and text named as a picture. The import must go on past each failure.
TEST_F(ClipBinTest, ChosenFilesThatCannotBeReadStayOutAndAreToldOnce)
{
    CreatePage();
    fs::create_directories(folder.Path() / "in");
    WriteSolidPicture(folder.Path() / "in" / "good.png", 40, 30, Gdiplus::Color(255, 10, 20, 30), "image/png");
    std::ofstream(folder.Path() / "in" / "notes.mp4") << "These are notes, not a video.\n";
    std::ofstream(folder.Path() / "in" / "empty.png");
    std::ofstream(folder.Path() / "in" / "text.png") << "not a picture at all";

    const std::string in = (folder.Path() / "in").string();
    dialogs.AnswerDialog(FILEOPENORD)
        .SetText(edt1, in)
        .Press(IDOK)
        .SetText(edt1, "\"notes.mp4\" \"empty.png\" \"good.png\" \"text.png\"")
        .Press(IDOK);
    std::string told;
    // Starts as true, so the check below also fails if the message never appears.
    bool popupOverMessage = true;
    dialogs.AnswerDialog(IDD_TIPDLG)
        .Do([&](HWND window) {
            // FromHandlePermanent gives the CWnd object that belongs to the handle, which lets the
            // cast reach the box's lines. For another kind of window the text stays empty and the
            // comparison fails.
            if (auto* box = dynamic_cast<CTipDlg*>(CWnd::FromHandlePermanent(window)))
                for (INT_PTR i = 0; i < box->m_arrLines.GetSize(); ++i)
                    told += box->m_arrLines[i].str();
            popupOverMessage = app.m_dlgProgress.GetSafeHwnd() && app.m_dlgProgress.IsWindowVisible();
        })
        .Press(IDC_TIP_OK);
    page.OnImportMedia();
    FinishImports();
    EXPECT_EQ(Names(), (std::vector<std::string>{"good.png"}));
    ExpectInStep();
    // Three files failed, so comparing the whole collected text shows that the message came once
    // and not three times.
    EXPECT_EQ(told, "A file cannot be read and was left out.");
    EXPECT_FALSE(popupOverMessage) << "the import's popup is gone when the message shows";
    // The progress reaches its end even though files were left out.
    EXPECT_EQ(progress.back(), 100);

    // The bin takes readable files after it (an unasked message would stop
    // the import here).
    WriteSolidPicture(folder.Path() / "in" / "other.png", 40, 30, Gdiplus::Color(255, 0, 0, 0), "image/png");
    dialogs.AnswerDialog(FILEOPENORD).SetText(edt1, in).Press(IDOK).SetText(edt1, "other.png").Press(IDOK);
    page.OnImportMedia();
    FinishImports();
    EXPECT_EQ(Names(), (std::vector<std::string>{"other.png", "good.png"}));
}

// Uses three audio items that share one picture and a picture item with its own thumbnail, to show
// that removal treats the two kinds differently.
TEST_F(ClipBinTest, RemoveAndPropertiesNeedASelectionAndAudioPicturesStay)
{
    CreatePage();
    for (const char* name : {"x.mp3", "y.wav", "z.mp3"})
        WriteFiller(folder.Path() / name, 10);
    WriteSolidPicture(folder.Path() / "p.png", 30, 30, Gdiplus::Color(255, 1, 2, 3), "image/png");
    // Adding at the front gives the order z.mp3, y.wav, p.png, x.mp3.
    for (const char* name : {"x.mp3", "p.png", "y.wav", "z.mp3"})
        page.AddMediaFile(Path(name));
    ASSERT_EQ(page.m_arrThumbnails.GetSize(), 4);
    EXPECT_EQ(page.m_arrThumbnails[0], page.m_imgAudio) << "every audio item shows the shared picture";
    EXPECT_NE(page.m_imgAudio, nullptr);

    // All four commands go through the same check, so each is sent without a selection and must
    // show the same message.
    for (UINT command : {ID_CLIP_REMOVE, ID_CLIP_PROPERTIES, ID_CLIP_ADDTOLAYERS, ID_CLIP_ADDTOLIBRARY}) {
        Select(-1);
        // The answer is set up before the command because the message box blocks inside
        // SendMessage; the text is filled in when the box shows.
        auto text = panetest::AnswerMessageBox(dialogs);
        page.SendMessage(WM_COMMAND, command, 0);
        EXPECT_EQ(*text, "Please select an item.") << command;
    }
    EXPECT_EQ(page.m_arrPaths.GetSize(), 4);

    Select(0); // z.mp3
    page.OnRemoveFromClipBin();
    // The selection is dropped so that a second Remove does not hit the item that moved up.
    EXPECT_EQ(page.m_viewThumbs.m_nSelected, -1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"y.wav", "p.png", "x.mp3"}));
    EXPECT_EQ(page.m_arrThumbnails[0], page.m_imgAudio);
    EXPECT_EQ(page.m_arrThumbnails[2], page.m_imgAudio);
    // Two other items still use this picture, so removing z.mp3 must not free it.
    EXPECT_EQ(page.m_imgAudio->GetWidth(), 60u) << "the shared picture is still whole";
    ExpectInStep();
    EXPECT_TRUE(fs::exists(folder.Path() / "z.mp3")) << "the file on disk is not touched";
}

// The selection can be an index beyond the list, which is a different case from -1: the commands
// must do nothing and show no message.
TEST_F(ClipBinTest, SelectionsPastTheItemsChangeNothing)
{
    CreatePage();
    WriteSolidPicture(folder.Path() / "p.png", 30, 30, Gdiplus::Color(255, 1, 2, 3), "image/png");
    page.AddMediaFile(Path("p.png"));
    // A click on an empty cell of the last page selects past the items.
    driver.Click(page.m_viewThumbs.GetSafeHwnd(), CPoint(40, 200));
    // Index 2 is selected although the bin holds one item.
    EXPECT_EQ(page.m_viewThumbs.m_nSelected, 2);
    for (UINT command : {ID_CLIP_REMOVE, ID_CLIP_PROPERTIES, ID_CLIP_ADDTOLAYERS, ID_CLIP_ADDTOLIBRARY})
        page.SendMessage(WM_COMMAND, command, 0);
    EXPECT_TRUE(dialogs.MessageBoxTexts().empty());
    EXPECT_EQ(page.m_arrPaths.GetSize(), 1);
    EXPECT_EQ(g_pCurVidmeldProjMan, nullptr);
    EXPECT_EQ(host.libraryNotices, 0);
    ExpectInStep();
}

// The page keeps its own lists beside the manager's items. The manager's are emptied without
// telling the page, and the next change must write them again from the page's lists.
TEST_F(ClipBinTest, AManagerEmptiedBehindThePageIsRewrittenAtTheNextChange)
{
    CreatePage();
    for (const char* name : {"a.mp3", "b.mp3"})
        WriteFiller(folder.Path() / name, 10);
    page.AddMediaFile(Path("a.mp3"));
    page.AddMediaFile(Path("b.mp3"));
    manager.m_clipBinItems.clear(); // a loaded timeline empties it
    // The order is b.mp3, a.mp3, so index 1 removes a.mp3 and b.mp3 must reappear in the manager.
    Select(1);
    page.OnRemoveFromClipBin();
    EXPECT_EQ(Names(), (std::vector<std::string>{"b.mp3"}));
    ExpectInStep();
}

// Goes through three cases in turn: a file that is no picture, a first picture that makes the
// document, and a second one that becomes a layer of the same document.
TEST_F(ClipBinTest, AddToLayersMakesADocumentThenLayersNamedAfterTheFile)
{
    CreatePage();
    WriteSolidPicture(folder.Path() / "photo.png", 64, 48, Gdiplus::Color(255, 10, 20, 30), "image/png");
    WriteSolidPicture(folder.Path() / "logo.png", 16, 16, Gdiplus::Color(255, 10, 20, 30), "image/png");
    // Fifty bytes of filler under a picture's extension: the bin accepts the file, but the layers
    // must refuse it.
    WriteFiller(folder.Path() / "broken.png", 50);
    page.AddMediaFile(Path("broken.png"));
    Select(0);
    auto refused = panetest::AnswerMessageBox(dialogs);
    page.OnAddToLayers();
    EXPECT_EQ(*refused, "Only pictures go onto the layers: this file is not a picture.");
    EXPECT_EQ(g_pCurVidmeldProjMan, nullptr) << "a file that is no picture makes no document";
    EXPECT_EQ(host.newLayers, 0);

    page.AddMediaFile(Path("photo.png"));
    // The picture just added is at index 0, in front of the broken file.
    Select(0);
    page.OnAddToLayers();
    ASSERT_NE(g_pCurVidmeldProjMan, nullptr);
    CVidmeldProjMan* doc = g_pCurVidmeldProjMan;
    EXPECT_STREQ(doc->m_pszName, "Untitled-1");
    // The new document takes its size from the first picture, 64 x 48.
    EXPECT_EQ(doc->m_nWidth, 64);
    EXPECT_EQ(doc->m_nHeight, 48);
    EXPECT_EQ(doc->m_crBackground, 0xFFFFFFFFu);
    // The shape library's kind identifiers and path data (not its names).
    EXPECT_EQ(doc->m_pShapeKindIds, &app.m_projManager.m_shapeIds);
    EXPECT_EQ(doc->m_pShapePaths, &app.m_projManager.m_shapePaths);
    ASSERT_EQ(doc->LayerCount(), 1);
    // The first picture becomes the background and is not named after its file, unlike the later
    // layer.
    EXPECT_STREQ(doc->GetLayer(0)->pszName, "Background");
    EXPECT_EQ(host.newLayers, 1);
    EXPECT_EQ(pending.kind, 1);
    // The record has kind 1, which the host leaves alone, so the path can still be read here.
    EXPECT_STREQ(pending.text, Path("photo.png").GetString());
    EXPECT_EQ(pending.length, Path("photo.png").GetLength());

    page.AddMediaFile(Path("logo.png"));
    Select(0);
    // A double-click on the first cell must do the same as the command.
    driver.DoubleClick(page.m_viewThumbs.GetSafeHwnd(), CPoint(40, 20));
    ASSERT_EQ(doc->LayerCount(), 2);
    // The new layer is put at index 0 and named after the file without its extension.
    EXPECT_STREQ(doc->GetLayer(0)->pszName, "logo");
    EXPECT_EQ(g_pCurVidmeldProjMan, doc);
    EXPECT_EQ(host.newLayers, 2);
}

// Runs the command once through WM_COMMAND and once by calling the handler. The host frees the
// text each time, so the second run must supply a new one.
TEST_F(ClipBinTest, AddToMediaLibraryBroadcastsOnceAndTheLibraryConsumesTheText)
{
    CreatePage();
    WriteFiller(folder.Path() / "song.mp3", 10);
    page.AddMediaFile(Path("song.mp3"));
    Select(0);
    page.SendMessage(WM_COMMAND, ID_CLIP_ADDTOLIBRARY, 0);
    EXPECT_EQ(host.libraryNotices, 1);
    page.OnAddToMediaLibrary();
    EXPECT_EQ(host.libraryNotices, 2) << "each command sends WM_USER+689 once";
    EXPECT_EQ(host.consumed, (std::vector<std::string>{Path("song.mp3").str(), Path("song.mp3").str()}));
    EXPECT_EQ(pending.kind, 0);
    // Null shows that the host has taken the text and nothing is left for TearDown to free.
    EXPECT_EQ(pending.text, nullptr);
}

// Replaces the screen capture and the clock, so that the names are known and the state of the main
// window can be seen during the capture.
TEST_F(ClipBinTest, CatchScreenSavesUniqueNamesAndShowsTheMainWindowOnEveryPath)
{
    CreatePage();
    // A separate window plays the main window, so hiding it leaves the page's host alone.
    CDialog mainWindow(IDD_PICKCOLOR);
    ASSERT_TRUE(mainWindow.Create(IDD_PICKCOLOR, nullptr));
    mainWindow.ShowWindow(SW_SHOW);
    app.m_pMainWnd = &mainWindow;
    bool hiddenWhileCatching = false;
    INT_PTR answer = IDOK;
    // Hands over a picture even when the answer is Cancel, so the page must go by the answer and
    // not by the pointer.
    page.m_fnCatchScreen = [&](Gdiplus::Bitmap** picture) {
        hiddenWhileCatching = !mainWindow.IsWindowVisible();
        auto* shot = new Gdiplus::Bitmap(100, 80, PixelFormat32bppARGB);
        Gdiplus::Graphics(shot).Clear(Gdiplus::Color(255, 30, 90, 160));
        *picture = shot;
        return answer;
    };
    // A clock that stands still gives both captures the same name; the second has to find a free
    // one by adding _1.
    page.m_fnNow = [] { return CTime(2026, 1, 31, 12, 0, 0); };

    page.OnCatchScreen();
    page.OnCatchScreen();
    const fs::path temp = folder.Path() / "Temp";
    EXPECT_TRUE(hiddenWhileCatching);
    EXPECT_TRUE(fs::exists(temp / "2026-01-31_120000.png"));
    EXPECT_TRUE(fs::exists(temp / "2026-01-31_120000_1.png")) << "two captures in one second both survive";
    EXPECT_EQ(Names(), (std::vector<std::string>{"2026-01-31_120000_1.png", "2026-01-31_120000.png"}));
    auto* thumb = static_cast<Gdiplus::Image*>(page.m_arrThumbnails[0]);
    ASSERT_NE(thumb, nullptr);
    EXPECT_TRUE(mainWindow.IsWindowVisible());

    answer = IDCANCEL;
    page.OnCatchScreen();
    // The two files are those of the earlier captures.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp), fs::directory_iterator()), 2) << "cancel writes nothing";
    EXPECT_EQ(page.m_arrPaths.GetSize(), 2);
    EXPECT_TRUE(mainWindow.IsWindowVisible());
    // The application object outlives this local window, so its pointer is cleared first.
    app.m_pMainWnd = nullptr;
    mainWindow.DestroyWindow();
}

// Follows one screenshot from the temporary folder into a saved project, deletes that folder and
// loads the project again with a new manager.
TEST_F(ClipBinTest, AScreenshotOnTheSavedTimelineOutlivesTheTemporaryFolder)
{
    CreatePage();
    page.m_fnCatchScreen = [](Gdiplus::Bitmap** picture) {
        auto* shot = new Gdiplus::Bitmap(100, 80, PixelFormat32bppARGB);
        Gdiplus::Graphics(shot).Clear(Gdiplus::Color(255, 30, 90, 160));
        *picture = shot;
        return static_cast<INT_PTR>(IDOK);
    };
    page.OnCatchScreen();
    ASSERT_EQ(page.m_arrPaths.GetSize(), 1);
    // The path lies in the Temp folder that is deleted below.
    const CString shot = page.m_arrPaths[0];

    // The screenshot on the timeline of a project that is then saved.
    const fs::path project = folder.Path() / "Proj" / "Mine";
    fs::create_directories(project);
    const CString timelinePath = CString((project / "Mine.vdproj").string());
    {
        // A manager of its own in an inner block, so nothing of it remains when the project is
        // opened again.
        CQorProjManager saved;
        InstallMediaEngineServices(saved);
        saved.m_tempFolder = folder.Folder() + "\\Temp";
        saved.CreateDefaultTimeline();
        ASSERT_TRUE(saved.AddMediaFile(1, shot));
        // Saving has to bring the picture into the project's folder, or the later load would look
        // for it in the deleted one.
        ASSERT_TRUE(saved.SaveTimelineAs(timelinePath));
        saved.CloseProject();
    }
    // The program ends (its temporary folder goes) and starts again.
    fs::remove_all(folder.Path() / "Temp");
    CQorProjManager reopened;
    InstallMediaEngineServices(reopened);
    reopened.m_tempFolder = folder.Folder() + "\\Temp";
    ASSERT_TRUE(reopened.LoadTimeline(timelinePath));
    // One file was added, so the loop below ends on the clip made from it.
    const ClipItem* clip = nullptr;
    for (const TrackItem& track : reopened.GetCurrentTimeline()->tracks)
        for (const ClipItem& item : track.clips)
            clip = &item;
    ASSERT_NE(clip, nullptr);
    // The clip now refers to a file beside the project and no longer to the temporary one.
    EXPECT_EQ(GetFolderOfPath(clip->record.MediaPath()).str(), project.string());
    ASSERT_TRUE(clip->picture);
    // The width of the capture shows that the picture itself was loaded and not just its path.
    EXPECT_EQ(clip->picture->Width(), 100);
    reopened.CloseProject();
}

// Replaces the recorder with one that always writes its file, so that both outcomes can be checked
// on disk: OK imports the file, Cancel must delete it.
TEST_F(ClipBinTest, RecordVoiceImportsItsFileOnTheWorkerOrDeletesIt)
{
    CreatePage();
    page.m_fnNow = [] { return CTime(2026, 1, 31, 12, 0, 5); };
    INT_PTR answer = IDOK;
    CString recorded;
    page.m_fnRecordVoice = [&](const CString& path) {
        recorded = path;
        // The 400 bytes are no real audio, yet the item is expected in the list with the shared
        // audio picture.
        std::ofstream(HostSpelling(path), std::ios::binary) << std::string(400, 'm');
        return answer;
    };
    page.SendMessage(WM_COMMAND, IDC_CLIP_RECORDVOICE, 0);
    // The name comes from the replaced clock: 12:00:05 on 31 January 2026 gives 20260131_120005.
    EXPECT_EQ(recorded, folder.Folder() + "\\Temp\\20260131_120005.mp3");
    EXPECT_FALSE(app.m_dlgProgress.GetSafeHwnd() && app.m_dlgProgress.IsWindowVisible()) << "no popup";
    FinishImports();
    EXPECT_EQ(Names(), (std::vector<std::string>{"20260131_120005.mp3"}));
    EXPECT_EQ(page.m_arrThumbnails[0], page.m_imgAudio);

    answer = IDCANCEL;
    // Another second gives another name, so the cancelled recording cannot be taken for the first
    // one.
    page.m_fnNow = [] { return CTime(2026, 1, 31, 12, 0, 9); };
    page.OnRecordVoice();
    FinishImports();
    EXPECT_FALSE(fs::exists(folder.Path() / "Temp" / "20260131_120009.mp3")) << "cancel deletes the recording";
    EXPECT_EQ(page.m_arrPaths.GetSize(), 1);

    // The camera dialog closed adds nothing; Catch video frame cancelled
    // makes no preview dialog.
    dialogs.AnswerDialog(IDD_SELWEBCAP).Press(IDCANCEL);
    page.OnWebCamera();
    EXPECT_EQ(page.m_arrPaths.GetSize(), 1);
    dialogs.AnswerDialog(FILEOPENORD).Press(IDCANCEL);
    page.SendMessage(WM_COMMAND, ID_CLIP_CATCHFRAME, 0);
    EXPECT_EQ(page.m_pPreviewDlg, nullptr);
}

// Lets the worker add items while this thread removes and paints them, to bring out any step where
// the lists could disagree.
TEST_F(ClipBinTest, TwoHundredPicturesImportWhileThePageThreadPaintsAndRemoves)
{
    CreatePage();
    fs::create_directories(folder.Path() / "many");
    for (int i = 0; i < 200; ++i)
        WriteSolidPicture(folder.Path() / "many" / ("p" + std::to_string(i) + ".png"), 24, 18,
                          Gdiplus::Color(255, i, 255 - i, 90), "image/png");
    // The list is filled directly, which leaves out the open dialog.
    for (int i = 0; i < 200; ++i)
        page.m_arrImport.Add(Path("many/p" + std::to_string(i) + ".png"));
    page.StartImportWorker(); // as the import command starts it
    int removed = 0;
    // A worker that hangs makes the test fail after 60 seconds instead of blocking it forever.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((progress.empty() || progress.back() != 100) && std::chrono::steady_clock::now() < until) {
        driver.Pump();
        // Items are removed while new ones arrive at the front, so the indexes shift between two
        // rounds.
        if (page.m_arrPaths.GetSize() > 3) {
            Select(1);
            page.OnRemoveFromClipBin();
            ++removed;
        }
        // Forces a paint in each round, so thumbnails are drawn while others are still being
        // added.
        page.m_viewThumbs.RedrawItems();
        page.m_viewThumbs.UpdateWindow();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 100);
    EXPECT_GT(removed, 0);
    // Each picture is either still listed or was removed, for example 150 + 50; a lost or doubled
    // item would break the sum.
    EXPECT_EQ(page.m_arrPaths.GetSize() + removed, 200);
    ExpectInStep();
}

// Destroys a page in the middle of an import: the worker must stop early instead of working
// through the rest of the 200 files.
TEST_F(ClipBinTest, APageDestroyedDuringALongImportEndsWithinTwoSeconds)
{
    // At 640 x 480 these pictures take longer to read than the 24 x 18 ones of the test above.
    fs::create_directories(folder.Path() / "many");
    for (int i = 0; i < 200; ++i)
        WriteSolidPicture(folder.Path() / "many" / ("p" + std::to_string(i) + ".png"), 640, 480,
                          Gdiplus::Color(255, i, 255 - i, 90), "image/png");
    // A page of its own instead of the fixture's, so that the destructor can be timed as well.
    auto doomed = std::make_unique<CClipBinDlg>();
    doomed->m_pProjManager = &manager;
    doomed->m_pPending = &pending;
    doomed->m_strProgramFolder = folder.Folder();
    doomed->m_strTempFolder = folder.Folder() + "\\Temp";
    doomed->m_strClipBinFile = folder.Folder() + "\\Proj\\p.clx";
    ASSERT_TRUE(doomed->Create(IDD_CLIPBIN, &host));
    for (int i = 0; i < 200; ++i)
        doomed->m_arrImport.Add(Path("many/p" + std::to_string(i) + ".png"));
    doomed->StartImportWorker();
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // the worker is under way
    // The clock starts after the pause, so it measures just the destruction.
    const auto started = std::chrono::steady_clock::now();
    doomed->DestroyWindow();
    doomed.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    driver.Pump(); // what the worker posted finds no page
}

// Writes one image for each kind of item, for viewing by eye; the code compares the selection and
// the tips, not the pixels.
TEST_F(ClipBinTest, RendersPictureAudioAndUnknownItemsSelected)
{
    CreatePage();
    WriteSolidPicture(folder.Path() / "sunset.png", 160, 90, Gdiplus::Color(255, 230, 120, 40), "image/png");
    WriteFiller(folder.Path() / "voice.mp3", 10);
    WriteFiller(folder.Path() / "clip.avi", 10); // a video that does not decode
    // The last one added comes first, so the cells show sunset.png, voice.mp3 and clip.avi, which
    // matches the order of the names below.
    for (const char* name : {"clip.avi", "voice.mp3", "sunset.png"})
        page.AddMediaFile(Path(name));
    for (int i = 0; i < 3; ++i) {
        // The cells have fractional coordinates, so they are cut to whole pixels; a click at the
        // centre is far enough from the edges.
        const CRect cell(static_cast<int>(page.m_viewThumbs.m_arrCells[i].X),
                         static_cast<int>(page.m_viewThumbs.m_arrCells[i].Y),
                         static_cast<int>(page.m_viewThumbs.m_arrCells[i].GetRight()),
                         static_cast<int>(page.m_viewThumbs.m_arrCells[i].GetBottom()));
        driver.Click(page.m_viewThumbs.GetSafeHwnd(), cell.CenterPoint());
        EXPECT_EQ(page.m_viewThumbs.m_nSelected, i);
        const std::string names[3] = {"picture", "audio", "unknown"};
        driver.SavePng(page.GetSafeHwnd(), OutputPng("clip-bin-" + names[i] + ".png"));
    }
    // Moves the mouse without clicking, since the help tip is expected on hovering alone.
    driver.MoveMouse(page.GetSafeHwnd(), page.m_rcToolButtons[1].CenterPoint());
    EXPECT_EQ(app.m_dlgHelpTip.m_strTip.str(), "Add to layers");
    driver.MoveMouse(page.GetSafeHwnd(), page.m_rcMenuButton.CenterPoint());
    EXPECT_EQ(app.m_dlgHelpTip.m_strTip.str(), "Clipbox menu");
    driver.SavePng(page.GetSafeHwnd(), OutputPng("clip-bin-hover.png"));
}

} // namespace
