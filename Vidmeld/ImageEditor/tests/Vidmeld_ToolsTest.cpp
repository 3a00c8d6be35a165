// The tools page without a display: its names from the enciphered file
// (empty and "//" lines left out), the picker it fills, a click that needs
// a document, the text tool asking the main window for a new document
// (WM_USER+4101, answered here by a stand-in main window) and adding
// "Text" over "Background", the shape tool's cancelled gallery, the edit
// of a shape layer (text, picture or neither, then the properties), and
// the container's reset of the current tool on a page switch. The page inside
// the container is written to "tools-page.png" in the build folder.
#include "Platform/Window/CommonDialogs.h"
#include "Platform/Window/DialogDriver.h"
#include "Platform/Window/TestDriver.h"
#include "ReUse/AES/AesManager.h"
#include "ReUse/kvtTimeline/ProjectMessages.h"
#include "Vidmeld/ImageEditor/VidmeldProjMan.h"
#include "Vidmeld/ImageEditor/Vidmeld_Tools.h"
#include "Vidmeld/Panels/CalloutStyle.h"
#include "Vidmeld/Panels/Callout_SelShapeDlg.h"
#include "Vidmeld/Shell/DataManDlg.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Shell/QorEditorDlg.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/AppHost.h"
#include "tests/support/DialogTests.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

using namespace testfiles;
namespace fs = std::filesystem;

namespace {

using apptests::HostDlg;
using dialogtests::OutputPng;

// Stands in for the main window's new-image command: WM_USER+4101 makes a
// 400 x 300 document with its "Background" shape layer current.
class SpyMainWnd : public CWnd {
public:
    int m_nRequests = 0;

protected:
    // Handles the one message synchronously and hands every other to CWnd. The new document is
    // both stored in g_arrVidmeldProjMans and made current, so code that sent the request finds it
    // in g_pCurVidmeldProjMan as soon as the call returns.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != kMsgNewLayerProject)
            return CWnd::WindowProc(message, wParam, lParam);
        ++m_nRequests;
        auto* doc = new CVidmeldProjMan();
        doc->AttachShapeLibrary();
        doc->m_nWidth = 400;
        doc->m_nHeight = 300;
        // From here the global array owns the document; TearDown deletes it through that array, so
        // a test must not delete it itself.
        g_arrVidmeldProjMans.Add(doc);
        g_pCurVidmeldProjMan = doc;
        // The size minus 2 picks the last but one entry of the kind list, so the list needs at
        // least two entries. This function owns the record and frees it after AddLayer.
        CalloutItem* record = doc->CreateShapeRecord(static_cast<int>(doc->m_pShapeKindIds->GetSize()) - 2, 0, 0,
                                                     100, 100);
        LayerDesc background;
        background.kind = 1;
        background.name = "Background";
        background.data = record;
        doc->AddLayer(background);
        delete record;
        return 1;
    }
};

class ToolsTest : public ::testing::Test {
protected:
    testfiles::TextCheckScope textCheck;
    void SetUp() override
    {
        // The data files must be in place before LoadSkinImages and before the pages are created,
        // because the program folder is pointed at this temporary copy.
        fs::copy_file(fs::path(VM_PROGRAM_DIR) / "toolsinit.dat", folder.Path() / "toolsinit.dat");
        for (const char* file : {"DataManFunc.dat", "metal_back_01.dat", "metal_back_02.dat", "dropdown.dat"})
            fs::copy_file(fs::path(VM_PROGRAM_DIR) / file, folder.Path() / file);
        fs::create_directories(folder.Path() / "Datas" / "Tips");
        for (const char* tips : {"clptips.dat", "pgctrltips.dat"})
            fs::copy_file(fs::path(VM_PROGRAM_DIR) / "Datas" / "Tips" / tips, folder.Path() / "Datas" / "Tips" / tips);
        app.m_strProgramFolder = folder.Folder();
        app.m_strTempFolder = folder.Folder() + "\\Temp";
        app.LoadSkinImages();
        // Ids and paths are parallel lists: entry n of one belongs to entry n of the other. The
        // path is a triangle that covers half of its box.
        for (const char* id : {"rect-0000", "ellipse-0000", "star-0000"}) {
            app.m_projManager.m_shapeIds.Add(id);
            app.m_projManager.m_shapePaths.Add("M0 0 L10 0 L10 10 Z");
        }
        ASSERT_TRUE(main.CreateEx(0, "#32770", "main", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
        app.m_projManager.AddView(main.GetSafeHwnd());
        ASSERT_TRUE(host.Create(IDD_PICKCOLOR, nullptr));
        host.MoveWindow(40, 30, 240, 600);
        host.ShowWindow(SW_SHOW);
        ASSERT_TRUE(apptests::ShowTaskPages(container, host, manager, pending, folder.Folder(), "\\Proj\\p.clx",
                                            CRect(0, 0, 200, 560)));
        // Page 2 is the tools page. The messages are pumped before the picker is checked, as the
        // tests use its window and cells at once.
        container.ShowPage(2, FALSE);
        driver.Pump();
        ASSERT_TRUE(tools().m_picker.GetSafeHwnd());
    }
    // Windows go before the documents, so none is left that could still reach a deleted document.
    // GoogleTest also runs this when an ASSERT in SetUp failed.
    void TearDown() override
    {
        container.DestroyWindow();
        host.DestroyWindow();
        main.DestroyWindow();
        // The cast gives back the real type, which delete needs to run the right destructor.
        for (INT_PTR i = 0; i < g_arrVidmeldProjMans.GetSize(); ++i)
            delete static_cast<CVidmeldProjMan*>(g_arrVidmeldProjMans[i]);
        g_arrVidmeldProjMans.RemoveAll();
        // Globals outlive the fixture; without this reset the next test would start with a
        // dangling current document instead of none.
        g_pCurVidmeldProjMan = nullptr;
        delete[] pending.text;
    }

    CVidmeld_Tools& tools() { return container.m_dlgTools; }
    // The centre of the picker's cell of an item on the first page.
    POINT Cell(int item)
    {
        const CRect cell = WholeCell(item);
        return {cell.CenterPoint().x, cell.CenterPoint().y};
    }
    CRect WholeCell(int item)
    {
        // The right and bottom edges are summed as floats before they are cut to whole numbers.
        // With X 10.6 and Width 20.6 the right edge is 31; cutting each part first would give 30.
        const Gdiplus::RectF& c = tools().m_picker.m_arrCells[item];
        return CRect(int(c.X), int(c.Y), int(c.X + c.Width), int(c.Y + c.Height));
    }

    TempFolder folder;
    WindowTestDriver driver{1024, 768};
    CQorEditorApp app;
    CQorProjManager manager;
    PendingFileRecord pending;
    SpyMainWnd main;
    HostDlg host;
    CDataManDlg container{nullptr};
};

TEST_F(ToolsTest, NamesFileLeavesOutEmptyAndCommentLines)
{
    // The shipped file: six tools, the fifth "Text", the sixth "Shape".
    ASSERT_EQ(tools().m_arrToolNames.GetSize(), 6);
    EXPECT_EQ(tools().m_arrToolNames[4], "Text");
    EXPECT_EQ(tools().m_arrToolNames[5], "Shape");
    EXPECT_EQ(tools().m_picker.m_nCount, 6) << "the picker counts from its name list";
    // Columns times rows equals the item count, so the grid has no unused cell.
    EXPECT_EQ(tools().m_picker.m_nCols * tools().m_picker.m_nRows, 6);
    // Each tile has its picture (the text check finds a tile that paints none).
    ASSERT_NE(tools().m_picker.m_pImages, nullptr);
    ASSERT_EQ(tools().m_picker.m_pImages->GetSize(), 6);
    for (void* picture : *tools().m_picker.m_pImages)
        EXPECT_NE(picture, nullptr);

    const fs::path plain = folder.Path() / "names.txt", data = folder.Path() / "names.dat";
    // Seven lines, of which three are kept. The indented comment and the line with only a tab show
    // that white space is ignored when a line is judged, and "Last" shows that the final line
    // needs no line end. The temporary stream closes at the end of the statement, so the whole
    // text is on disk before it is enciphered.
    std::ofstream(plain, std::ios::binary) << "Pointer\r\n\r\n  // one\r\n//two\r\n  Hand \r\n\t\r\nLast";
    ASSERT_TRUE(EncryptFileData(CString(plain.string()), CString(data.string()), GetDataFileKey(), 0, 0, 0));
    tools().LoadToolNames(CString(data.string()));
    // A count of 3, not 9, shows that a load replaces the six names read earlier.
    ASSERT_EQ(tools().m_arrToolNames.GetSize(), 3);
    EXPECT_EQ(tools().m_arrToolNames[0], "Pointer");
    EXPECT_EQ(tools().m_arrToolNames[1], "  Hand ") << "kept lines keep their text as read";
    EXPECT_EQ(tools().m_arrToolNames[2], "Last");

    // A file that can't be read also empties the list; the three names above don't survive.
    tools().LoadToolNames(folder.Folder() + "\\missing.dat");
    EXPECT_EQ(tools().m_arrToolNames.GetSize(), 0);
}

TEST_F(ToolsTest, TextToolWithoutDocumentAsksTheMainWindowThenAddsText)
{
    driver.Click(tools().m_picker.GetSafeHwnd(), Cell(2));
    EXPECT_EQ(g_nCurrentTool, 0) << "without a document a click changes nothing";

    driver.DoubleClick(tools().m_picker.GetSafeHwnd(), Cell(CVidmeld_Tools::kTextTool));
    // Lets messages that are still queued run before the results are checked.
    driver.Pump();
    EXPECT_EQ(main.m_nRequests, 1);
    CVidmeldProjMan* doc = g_pCurVidmeldProjMan;
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->LayerCount(), 2);
    const ImageLayer* text = doc->GetLayer(0);
    EXPECT_STREQ(text->pszName, "Text");
    EXPECT_EQ(text->nKind, 2);
    EXPECT_EQ(text->nToolId, 4);
    // The place uses the scale on which 0, 0, 100, 100 covers the whole canvas. Copying the four
    // floats to a vector compares them in one check.
    EXPECT_EQ(std::vector<float>(text->rcPos, text->rcPos + 4), (std::vector<float>{2, 2, 10, 10}));
    ASSERT_NE(text->pData, nullptr);
    EXPECT_EQ(static_cast<TextEffectItem*>(text->pData)->text, "Text");
    EXPECT_STREQ(doc->GetLayer(1)->pszName, "Background");
    EXPECT_EQ(doc->m_nCurLayer, 0);

    // With the document a click makes the tool current, and a second
    // double click asks for no new document.
    driver.Click(tools().m_picker.GetSafeHwnd(), Cell(3));
    EXPECT_EQ(g_nCurrentTool, 3);
    driver.DoubleClick(tools().m_picker.GetSafeHwnd(), Cell(CVidmeld_Tools::kTextTool));
    EXPECT_EQ(main.m_nRequests, 1);
    // Two layers from before plus a second text layer; the tool adds a new layer each time rather
    // than reusing the first.
    EXPECT_EQ(doc->LayerCount(), 3);
    driver.SavePng(container.GetSafeHwnd(), OutputPng("tools-page.png"));

    // A page switch puts the current tool back to 0.
    container.ShowPage(0, FALSE);
    EXPECT_EQ(g_nCurrentTool, 0);
}

TEST_F(ToolsTest, ANewShapeIsWhiteWithItsTextDarkOnIt)
{
    // Replaces the path of "rect-0000". The triangle from SetUp would leave about half of the
    // sampled area unpainted, too little for the white count below.
    app.m_projManager.m_shapePaths[0] = "path=\"M0 0;L100 0;L100 100;L0 100Z\""; // a square
    driver.DoubleClick(tools().m_picker.GetSafeHwnd(), Cell(0));
    CVidmeldProjMan* doc = g_pCurVidmeldProjMan;
    ASSERT_NE(doc, nullptr);
    DialogDriver dialogs(driver);
    // The answer has to be queued before AddShapeLayer, because the gallery opens and closes
    // inside that call.
    dialogs.AnswerDialog(IDD_CALLOUT_SELSHAPE).Do([](HWND window) {
        // FromHandlePermanent finds the C++ object already tied to the window, and the cast gives
        // null for any other dialog. ASSERT_NE leaves only this lambda, not the test.
        auto* gallery = dynamic_cast<CCallout_SelShapeDlg*>(CWnd::FromHandlePermanent(window));
        ASSERT_NE(gallery, nullptr);
        // The gallery chooses on button release, so a single WM_LBUTTONUP at the centre of the
        // first cell is enough. The point is packed into lParam.
        const CPoint first = gallery->m_cells.at(0).CenterPoint();
        ::SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(first.x, first.y));
    });
    ASSERT_EQ(tools().AddShapeLayer(), 1);
    ASSERT_EQ(doc->LayerCount(), 2);
    ImageLayer* layer = doc->GetLayer(0);
    ASSERT_EQ(layer->nKind, 1);
    auto* shape = static_cast<CalloutItem*>(layer->pData);
    EXPECT_EQ(shape->record.U32<156>(), CVidmeld_Tools::kNewShapeFill);
    EXPECT_EQ(shape->record.TextColour(), RGB(0, 0, 0));

    // Drawn with a text over the whole canvas: white around dark letters.
    shape->text = "Hello";
    // The record keeps the text length apart from the string, so both are set together; "Hello"
    // has 5 characters.
    shape->record.SetTextLength(5);
    const float whole[4] = {0, 0, 100, 100};
    std::copy(whole, whole + 4, layer->rcPos);
    Gdiplus::Bitmap picture(200, 150, PixelFormat32bppARGB);
    doc->DrawLayers(nullptr, &picture, 0, 0, 0, Gdiplus::RectF(0, 0, 200, 150), 0, 0);
    // Samples x 20 to 179 and y 20 to 129, which is 160 * 110 = 17600 pixels, and so keeps clear
    // of the shape's edges. More than 8800 must be white, and the dark ones must number from 21 to
    // 4399.
    int white = 0, dark = 0;
    for (int y = 20; y < 130; ++y)
        for (int x = 20; x < 180; ++x) {
            Gdiplus::Color c;
            picture.GetPixel(x, y, &c);
            white += c.GetR() == 255 && c.GetG() == 255 && c.GetB() == 255;
            // Alpha has to be checked here: a new ARGB bitmap starts as transparent black, so
            // pixels nobody painted would otherwise count as dark text.
            dark += c.GetA() == 255 && c.GetR() < 64 && c.GetG() < 64 && c.GetB() < 64;
        }
    EXPECT_GT(white, 110 * 160 / 2) << "the shape is white";
    EXPECT_GT(dark, 20) << "its text shows dark on it";
    EXPECT_LT(dark, 110 * 160 / 4) << "not black on black";
}

TEST_F(ToolsTest, CancelledGalleryAddsNoShape)
{
    driver.DoubleClick(tools().m_picker.GetSafeHwnd(), Cell(0));
    ASSERT_NE(g_pCurVidmeldProjMan, nullptr) << "any tool makes sure a document exists";
    EXPECT_EQ(g_pCurVidmeldProjMan->LayerCount(), 1);
    // A value the test can recognise: a cancelled gallery must leave the chosen shape as it was.
    g_nCurrentShape = 2;
    DialogDriver dialogs(driver);
    dialogs.AnswerDialog(IDD_CALLOUT_SELSHAPE).Press(IDCANCEL);
    driver.DoubleClick(tools().m_picker.GetSafeHwnd(), Cell(CVidmeld_Tools::kShapeTool));
    EXPECT_EQ(g_pCurVidmeldProjMan->LayerCount(), 1);
    EXPECT_EQ(g_nCurrentShape, 2);
    dialogs.AnswerDialog(IDD_CALLOUT_SELSHAPE).Press(IDCANCEL);
    EXPECT_EQ(tools().AddShapeLayer(), 0);
    // Both queued answers are used up, so the gallery really opened twice, once by the double
    // click and once by the direct call.
    EXPECT_EQ(dialogs.PendingAnswers(), 0u);
    // Only the current pointer is cleared. The document stays in the global array, where TearDown
    // still finds and deletes it.
    g_pCurVidmeldProjMan = nullptr;
    EXPECT_EQ(tools().AddTextLayer(), 0);
}

TEST_F(ToolsTest, EditShapeLayerAsksForTheTextOrPictureOfItsKindThenTheProperties)
{
    // One row is one run of EditShapeLayer. The expected result is true when either step ends with
    // OK, text and picked depend on the first step alone, and left becomes 5 only when the
    // properties are accepted.
    struct Case {
        const char* kind;
        int firstDialog; // 0 when the kind has no first step
        bool firstOk;
        bool propertiesOk;
        bool changed;
        const char* text;
        bool picked; // the chosen picture is the callout's
        float left;
    };
    // Cancelling the first step doesn't end the edit: in the fifth row the file dialog is
    // cancelled, yet the properties still open and move the shape from 2 to 5.
    const Case cases[] = {
        {kTextCalloutKind, IDD_CALLOUTTEXT, true, false, true, "Typed", false, 2},
        {kTextCalloutKind, IDD_CALLOUTTEXT, false, false, false, "", false, 2},
        {kPictureCalloutKind, FILEOPENORD, true, false, true, "", true, 2},
        {kPictureCalloutKind, FILEOPENORD, true, true, true, "", true, 5},
        {kPictureCalloutKind, FILEOPENORD, false, true, true, "", false, 5},
        {"rect-0000", 0, false, true, true, "", false, 5},
        {"rect-0000", 0, false, false, false, "", false, 2},
    };
    // A short path, so that the property dialog's picture field shows it whole.
    const fs::path file = fs::temp_directory_path() / ("vm" + std::to_string(::getpid()) + ".bmp");
    const CString picture(file.string().c_str());
    WriteBytes(picture, Bytes{'B', 'M'});
    // Deletes the file on every way out of the test, including an early return.
    struct Removal {
        fs::path path;
        ~Removal() { fs::remove(path); }
    } removal{file};
    DialogDriver dialogs(driver);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + (c.firstOk ? " first ok" : "") + (c.propertiesOk ? " properties ok" : ""));
        // Shape and layer are new for each row, so no text, picture or place carries over. The
        // layer only points at the shape, which lives on the stack.
        CalloutItem shape;
        shape.record.SetKindIdentifier(c.kind);
        shape.SetName("Shape");
        ImageLayer layer{};
        layer.nKind = 1;
        layer.pData = &shape;
        const float place[4] = {2, 2, 10, 10};
        std::copy(place, place + 4, layer.rcPos);
        // Answers are queued in the order the dialogs open: the text or file dialog first, the
        // properties last.
        if (c.firstDialog == IDD_CALLOUTTEXT)
            dialogs.AnswerDialog(IDD_CALLOUTTEXT).SetText(IDC_CLTTEXT_TEXT, "Typed").Press(c.firstOk ? IDOK : IDCANCEL);
        if (c.firstDialog == FILEOPENORD)
            dialogs.AnswerDialog(FILEOPENORD).SetText(edt1, picture.GetString()).Press(c.firstOk ? IDOK : IDCANCEL);
        auto& properties = dialogs.AnswerDialog(IDD_CALLOUTPROPERTY);
        if (c.propertiesOk)
            properties.SetText(IDC_CLTPROP_X, "5").Press(IDOK);
        else
            properties.Press(IDCANCEL);
        EXPECT_EQ(CVidmeld_Tools::EditShapeLayer(&layer, &host), c.changed);
        // An answer left over would mean that an expected dialog never opened.
        EXPECT_EQ(dialogs.PendingAnswers(), 0u);
        EXPECT_EQ(shape.text, c.text);
        EXPECT_EQ(shape.picturePath, c.picked ? picture : CString());
        EXPECT_EQ(layer.rcPos[0], c.left);
    }
}

} // namespace
