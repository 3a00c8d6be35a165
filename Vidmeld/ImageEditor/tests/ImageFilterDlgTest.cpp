// The image-filter page inside the task-page container, without a display:
// every command of its three menus chosen on the real menus (nothing with a
// shape layer current; a worker command gives the layer the engine's result
// on the working copy and one redraw broadcast; the rotation dialog;
// direct commands written back; alpha kept), the dialogs' numbers that
// the filter record cannot hold refused, every id of the command table
// with its route and effect (the commands without a menu: toggles, zoom,
// tool modes, frame steps, the clipboard copy), the selection and alpha
// commands on a working copy with a selection, commands refused while a
// held worker runs, commands sent faster than the worker ends while the
// page repaints, a filter on an 8192 x 8192 picture stopped mid-run, one
// broadcast for every run's end (finished, failed or stopped), a layer
// deleted mid-run, the buttons' layout and hover; on the running main
// window's page, Esc through the window system's keys stopping a filter on
// an 8000 x 8000 picture (and Enter and Esc doing nothing otherwise) with
// the wait cursor meanwhile, and the dialog commands once. The page is
// written to "filter-page.png" and the rotation dialog to
// "filter-rotate.png" in the build folder.
#include "Platform/ImageKit/KitStop.h"
#include "Platform/Kernel/WinSync.h"
#include "Platform/Window/DialogDriver.h"
#include "Platform/Window/TestDriver.h"
#include "ReUse/IniSettings.h"
#include "ReUse/kvtTimeline/ProjectMessages.h"
#include "Vidmeld/CxImageDlg/DlgCustomFilter.h"
#include "Vidmeld/ImageEditor/ImageFilterDlg.h"
#include "Vidmeld/ImageEditor/LayerWorkImage.h"
#include "Vidmeld/ImageEditor/VidmeldProjMan.h"
#include "Vidmeld/Shell/DataManDlg.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Shell/QorEditorDlg.h"
#include "Vidmeld/Shell/TipDlg.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/AppHost.h"
#include "tests/support/DialogTests.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace testfiles;
namespace fs = std::filesystem;

using apptests::HostDlg;
using dialogtests::OutputPng;
using dialogtests::TextOf;

// A view of the application's project manager counting redraw broadcasts.
class CountingView : public CWnd {
public:
    int m_nRedraws = 0;
    LPARAM m_nLastRedrawn = -1; // the layer index of the last broadcast

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == kMsgLayerRedraw) {
            ++m_nRedraws;
            m_nLastRedrawn = lParam;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// The pixels of a picture, ARGB, row by row.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;
    bool operator==(const Pixels&) const = default;
};

Pixels Read(Gdiplus::Bitmap* picture)
{
    Pixels out;
    out.width = static_cast<int>(picture->GetWidth());
    out.height = static_cast<int>(picture->GetHeight());
    Gdiplus::Rect all(0, 0, out.width, out.height);
    Gdiplus::BitmapData data{};
    EXPECT_EQ(picture->LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data), Gdiplus::Ok);
    for (int y = 0; y < out.height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const BYTE*>(data.Scan0) + y * data.Stride);
        out.argb.insert(out.argb.end(), row, row + out.width);
    }
    picture->UnlockBits(&data);
    return out;
}

// A 24 x 16 picture: a colour ramp, opaque but for a transparent pixel at
// (1, 1) and half-transparent ones along row 2.
std::unique_ptr<Gdiplus::Bitmap> RampPicture()
{
    auto picture = std::make_unique<Gdiplus::Bitmap>(24, 16, PixelFormat32bppARGB);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) {
            const BYTE alpha = (x == 1 && y == 1) ? 0 : y == 2 ? 128 : 255;
            picture->SetPixel(x, y, Gdiplus::Color(alpha, BYTE(x * 10), BYTE(y * 15), BYTE(200 - x * 5)));
        }
    return picture;
}

// A side x side opaque picture: a gradient with a fine pattern.
std::unique_ptr<Gdiplus::Bitmap> PatternPicture(int side)
{
    auto picture = std::make_unique<Gdiplus::Bitmap>(side, side, PixelFormat32bppARGB);
    Gdiplus::Rect all(0, 0, side, side);
    Gdiplus::BitmapData data{};
    EXPECT_EQ(picture->LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB, &data), Gdiplus::Ok);
    for (int y = 0; y < side; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<BYTE*>(data.Scan0) + size_t(y) * data.Stride);
        for (int x = 0; x < side; ++x)
            row[x] = 0xFF000000u | uint32_t(x & 255) << 16 | uint32_t(y & 255) << 8 | uint32_t((x ^ y) & 255);
    }
    picture->UnlockBits(&data);
    return picture;
}

// Every command id of a menu resource, submenus included.
void CollectIds(CMenu* menu, std::vector<UINT>& ids)
{
    for (UINT i = 0; i < menu->GetMenuItemCount(); ++i) {
        if (CMenu* sub = menu->GetSubMenu(i))
            CollectIds(sub, ids);
        else if (const UINT id = menu->GetMenuItemID(i); id != 0 && id != UINT(-1))
            ids.push_back(id);
    }
}

// Runs its action when the scope it is made in ends, whatever ends it (a
// failed assertion included).
class AtScopeEnd {
public:
    explicit AtScopeEnd(std::function<void()> action) : m_action(std::move(action)) {}
    ~AtScopeEnd() { m_action(); }
    AtScopeEnd(const AtScopeEnd&) = delete;
    AtScopeEnd& operator=(const AtScopeEnd&) = delete;

private:
    std::function<void()> m_action;
};

class FilterPageTest : public ::testing::Test {
protected:
    testfiles::TextCheckScope textCheck;
    void SetUp() override
    {
        for (const char* file : {"Imgftinit.dat", "toolsinit.dat", "DataManFunc.dat", "metal_back_01.dat",
                                 "metal_back_02.dat", "dropdown.dat"})
            fs::copy_file(fs::path(VM_PROGRAM_DIR) / file, folder.Path() / file);
        fs::create_directories(folder.Path() / "Datas" / "Tips");
        for (const char* tips : {"clptips.dat", "pgctrltips.dat"})
            fs::copy_file(fs::path(VM_PROGRAM_DIR) / "Datas" / "Tips" / tips, folder.Path() / "Datas" / "Tips" / tips);
        app.m_strProgramFolder = folder.Folder();
        app.m_strTempFolder = folder.Folder() + "\\Temp";
        app.LoadSkinImages();
        ASSERT_TRUE(view.CreateEx(0, "#32770", "view", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
        app.m_projManager.AddView(view.GetSafeHwnd());
        ASSERT_TRUE(host.Create(IDD_PICKCOLOR, nullptr));
        host.MoveWindow(40, 30, 240, 600);
        host.ShowWindow(SW_SHOW);
        ASSERT_TRUE(apptests::ShowTaskPages(container, host, manager, pending, folder.Folder(), "\\Proj\\p.clx",
                                            CRect(0, 0, 200, 560)));
        container.ShowPage(3, FALSE);
        driver.Pump();
        ASSERT_TRUE(page().GetSafeHwnd());

        doc = new CVidmeldProjMan();
        doc->m_nWidth = 24;
        doc->m_nHeight = 16;
        g_arrVidmeldProjMans.Add(doc);
        g_pCurVidmeldProjMan = doc;
        LayerDesc text;
        text.kind = 2;
        text.name = "Text";
        text.data = "Text";
        doc->AddLayer(text);
        const auto original = RampPicture();
        LayerDesc image;
        image.kind = 0;
        image.name = "Picture";
        image.data = original.get();
        doc->AddLayer(image);
        ASSERT_EQ(Layer()->nKind, 0);
    }
    void TearDown() override
    {
        EXPECT_TRUE(page().WaitForWorker(20000));
        container.DestroyWindow();
        host.DestroyWindow();
        view.DestroyWindow();
        for (INT_PTR i = 0; i < g_arrVidmeldProjMans.GetSize(); ++i)
            delete static_cast<CVidmeldProjMan*>(g_arrVidmeldProjMans[i]);
        g_arrVidmeldProjMans.RemoveAll();
        g_pCurVidmeldProjMan = nullptr;
        delete[] pending.text;
    }

    CImageFilterDlg& page() { return container.m_dlgImageFilter; }
    ImageLayer* Layer() { return doc->GetCurrentLayer(); }
    Pixels LayerPixels() { return Read(static_cast<Gdiplus::Bitmap*>(Layer()->pData)); }
    POINT ButtonCentre(int button) { return page().m_arrButtonRects[button].CenterPoint(); }
    // Chooses a command on the menu of its button and waits for the worker.
    void Choose(int button, UINT id)
    {
        driver.ChooseMenuItem(id);
        driver.Click(page().GetSafeHwnd(), ButtonCentre(button));
        ASSERT_TRUE(page().WaitForWorker(20000)) << id;
        driver.Pump();
    }
    // The engine's result for a command on the working copy of a picture.
    Pixels Expected(Gdiplus::Bitmap* picture, UINT id, const FilterParams& params)
    {
        ImageKit::KitImage work;
        EXPECT_TRUE(MakeLayerWorkImage(picture, work));
        CXImageManager engine;
        FilterParams copy = params;
        engine.m_pImage = &work;
        engine.m_pParams = &copy;
        engine.m_nCommand = static_cast<int>(id);
        engine.RunFilter();
        auto result = MakeLayerPicture(work);
        return Read(result.get());
    }
    // Answers the next message (the application's tip dialog) with OK,
    // keeping its text.
    void AnswerTip(std::string& told)
    {
        dialogs.AnswerDialog(IDD_TIPDLG)
            .Do([&told](HWND window) {
                if (auto* box = dynamic_cast<CTipDlg*>(CWnd::FromHandlePermanent(window)))
                    for (INT_PTR i = 0; i < box->m_arrLines.GetSize(); ++i)
                        told += box->m_arrLines[i].str();
            })
            .Press(IDC_TIP_OK);
    }
    std::vector<UINT> MenuIds(UINT menuId)
    {
        CMenu menu;
        EXPECT_TRUE(menu.LoadMenu(menuId));
        std::vector<UINT> ids;
        CollectIds(menu.GetSubMenu(0), ids);
        return ids;
    }

    TempFolder folder;
    WindowTestDriver driver{1024, 768};
    DialogDriver dialogs{driver};
    CQorEditorApp app;
    CQorProjManager manager;
    PendingFileRecord pending;
    CountingView view;
    HostDlg host;
    CDataManDlg container{nullptr};
    CVidmeldProjMan* doc = nullptr;
};

constexpr UINT kMenus[3] = {IDR_FILTER_COLORS, IDR_FILTER_FILTERS, IDR_FILTER_TOOLS};

TEST_F(FilterPageTest, EveryMenuCommandTravelsItsRoute)
{
    // Each id of the three menus has a route, and each id once.
    std::set<UINT> seen;
    for (int button = 0; button < 3; ++button)
        for (UINT id : MenuIds(kMenus[button])) {
            EXPECT_NE(CImageFilterDlg::RouteOf(id), CImageFilterDlg::Route::None) << id;
            EXPECT_TRUE(seen.insert(id).second) << id;
        }
    EXPECT_EQ(seen.size(), 90u);

    // With the text layer current nothing changes and no worker starts.
    doc->m_nCurLayer = 1;
    ASSERT_EQ(Layer()->nKind, 2);
    for (int button = 0; button < 3; ++button)
        for (UINT id : MenuIds(kMenus[button])) {
            driver.ChooseMenuItem(id);
            driver.Click(page().GetSafeHwnd(), ButtonCentre(button));
            EXPECT_FALSE(page().WorkerRunning()) << id;
        }
    EXPECT_EQ(driver.MenuMisses(), 0);
    EXPECT_EQ(dialogs.Unanswered(), 0);
    EXPECT_EQ(view.m_nRedraws, 0);
    EXPECT_EQ(page().m_pWorkImage, nullptr);

    // On the picture each worker command gives the engine's result on the
    // working copy and one broadcast.
    doc->m_nCurLayer = 0;
    const FilterParams zero{};
    for (int button = 0; button < 3; ++button)
        for (UINT id : MenuIds(kMenus[button])) {
            if (CImageFilterDlg::RouteOf(id) != CImageFilterDlg::Route::Worker)
                continue;
            auto* before = static_cast<Gdiplus::Bitmap*>(Layer()->pData);
            srand(7);
            const Pixels expected = Expected(before, id, zero);
            const int redraws = view.m_nRedraws;
            srand(7);
            Choose(button, id);
            EXPECT_EQ(view.m_nRedraws, redraws + 1) << id;
            // Add Noise and Jitter draw random numbers of their own.
            if (id != 32865 && id != 32901) {
                EXPECT_EQ(LayerPixels(), expected) << id;
            }
            EXPECT_EQ(page().m_pWorkImage, nullptr) << "the copy is released once back: " << id;
        }
    EXPECT_EQ(driver.MenuMisses(), 0);
}

TEST_F(FilterPageTest, TheFilteredLayersRowIsTheOneRedrawn)
{
    // Another layer on top: the picture is layer 1, not 0.
    LayerDesc top;
    top.kind = 2;
    top.name = "Top";
    top.data = "Top";
    doc->AddLayer(top);
    doc->m_nCurLayer = 1;
    ASSERT_EQ(Layer()->nKind, 0);
    for (auto [button, id] : {std::pair{2, 32774u}, std::pair{0, 32809u}}) { // Mirror (worker), Lighten (direct)
        const int redraws = view.m_nRedraws;
        Choose(button, id);
        EXPECT_EQ(view.m_nRedraws, redraws + 1) << id;
        EXPECT_EQ(view.m_nLastRedrawn, 1) << "the filtered layer's index: " << id;
    }
}

TEST_F(FilterPageTest, WorkerCommandsKeepTransparency)
{
    const Pixels before = LayerPixels();
    // Mirror twice gives the picture back: alpha 0, 128 and 255 as they
    // were, and the colours where they show.
    Choose(2, 32774);
    Choose(2, 32774);
    const Pixels after = LayerPixels();
    ASSERT_EQ(after.argb.size(), before.argb.size());
    for (size_t i = 0; i < before.argb.size(); ++i) {
        EXPECT_EQ(after.argb[i] >> 24, before.argb[i] >> 24) << i;
        if (before.argb[i] >> 24 == 0)
            continue;
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(int((after.argb[i] >> shift) & 255), int((before.argb[i] >> shift) & 255), 2) << i;
    }
    // Lighten leaves the transparent pixel transparent.
    Choose(0, 32809);
    const Pixels lighter = LayerPixels();
    EXPECT_EQ(lighter.argb[1 * 24 + 1] >> 24, 0u);
    EXPECT_EQ(lighter.argb[2 * 24 + 5] >> 24, 128u);
    EXPECT_EQ(lighter.argb[5 * 24 + 5] >> 24, 255u);
    EXPECT_NE(lighter, after);
}

TEST_F(FilterPageTest, RotateDialogCancelStartsNothingAndOkTurnsTheLayer)
{
    const Pixels before = LayerPixels();
    dialogs.AnswerDialog(IDD_FILTER_ROTATE).SetText(IDC_ROTATE_ANGLE, "90").Press(IDCANCEL);
    Choose(2, 32779);
    EXPECT_EQ(LayerPixels(), before);
    EXPECT_EQ(view.m_nRedraws, 0);
    EXPECT_EQ(page().m_pFilterParams->rotateAngle, 0.0f);

    dialogs.AnswerDialog(IDD_FILTER_ROTATE)
        .SetText(IDC_ROTATE_ANGLE, "90")
        .SelectIndex(IDC_ROTATE_METHOD, 1)
        .Do([&](HWND dialog) { driver.SavePng(dialog, OutputPng("filter-rotate.png")); })
        .Press(IDOK);
    Choose(2, 32779);
    EXPECT_EQ(page().m_pFilterParams->rotateAngle, 90.0f);
    EXPECT_EQ(page().m_pFilterParams->rotateMethod, 1);
    const Pixels turned = LayerPixels();
    EXPECT_EQ(turned.width, 16);
    EXPECT_EQ(turned.height, 24);
    EXPECT_EQ(view.m_nRedraws, 1);
    EXPECT_EQ(dialogs.PendingAnswers(), 0u);
}

TEST_F(FilterPageTest, CanvasSizeBelowThePictureIsRefused)
{
    const Pixels before = LayerPixels();
    std::string told;
    dialogs.AnswerDialog(IDD_FILTER_EXPAND)
        .Do([&](HWND window) { EXPECT_EQ(TextOf(window, IDC_EXPAND_WIDTH), "24") << "raised to the picture's"; })
        .SetText(IDC_EXPAND_WIDTH, "10")
        .Press(IDOK);
    AnswerTip(told);
    Choose(2, 32993);
    EXPECT_EQ(told, "New canvas size must be greater than the original");
    EXPECT_EQ(LayerPixels(), before);
    EXPECT_EQ(view.m_nRedraws, 0);

    // 30 wide, centred: three columns of fill on the left, three on the right.
    dialogs.AnswerDialog(IDD_FILTER_EXPAND)
        .SetText(IDC_EXPAND_WIDTH, "30")
        .SetCheck(IDC_EXPAND_CENTREH, BST_CHECKED)
        .Press(IDOK);
    Choose(2, 32993);
    const Pixels wider = LayerPixels();
    EXPECT_EQ(wider.width, 30);
    EXPECT_EQ(wider.height, 16);
    EXPECT_EQ(wider.argb[5 * 30 + 3 + 7], before.argb[5 * 24 + 7]);
    EXPECT_EQ(view.m_nRedraws, 1);
}

TEST_F(FilterPageTest, NumbersTheFilterRecordCannotHoldAreRefused)
{
    // Each field refuses a number past the 32-bit field (or range) it goes
    // to with the range message; the dialog stays open and, cancelled,
    // leaves the record as it was.
    const char* const int32 = "Please enter an integer between -2147483648 and 2147483647.";
    const char* const side = "Please enter an integer between 0 and 2147483647.";
    const struct {
        UINT command;
        UINT dialog;
        int control;
        const char* text;
        const char* message;
    } rows[] = {
        {32915, IDD_FILTER_SKEW, IDC_SKEW_PIVOTX, "2147483648", int32},
        {32915, IDD_FILTER_SKEW, IDC_SKEW_PIVOTY, "-2147483649", int32},
        {32993, IDD_FILTER_EXPAND, IDC_EXPAND_WIDTH, "4294967320", int32},
        {32993, IDD_FILTER_EXPAND, IDC_EXPAND_HEIGHT, "4294967312", int32},
        {32993, IDD_FILTER_EXPAND, IDC_EXPAND_LEFT, "-4294967296", int32},
        {32993, IDD_FILTER_EXPAND, IDC_EXPAND_RIGHT, "2147483648", int32},
        {32993, IDD_FILTER_EXPAND, IDC_EXPAND_TOP, "2147483648", int32},
        {32993, IDD_FILTER_EXPAND, IDC_EXPAND_BOTTOM, "2147483648", int32},
        {32808, IDD_FILTER_COLORIZE, IDC_COLORIZE_RED, "4294967306", int32},
        {32808, IDD_FILTER_COLORIZE, IDC_COLORIZE_GREEN, "-2147483649", int32},
        {32808, IDD_FILTER_COLORIZE, IDC_COLORIZE_BLUE, "2147483648", int32},
        {32948, IDD_FILTER_CUSTOM, CDlgCustomFilter::kCells[12], "4294967297", int32},
        {32948, IDD_FILTER_CUSTOM, IDC_KERNEL_BIAS, "2147483648", int32},
        {32948, IDD_FILTER_CUSTOM, IDC_KERNEL_DIVISOR, "4294967296", int32},
        {32795, IDD_FILTER_DECBPP, IDC_DECBPP_COLOURS, "4294967298", "Please enter an integer between 2 and 256."},
        {32794, IDD_FILTER_RESAMPLE, IDC_RESAMPLE_WIDTH, "2147483648", side},
        {32794, IDD_FILTER_RESAMPLE, IDC_RESAMPLE_HEIGHT, "4294967295", side},
        {33034, IDD_FILTER_SHADOW, IDC_SHADOW_OFFSETX, "2147483648", int32},
        {33034, IDD_FILTER_SHADOW, IDC_SHADOW_OFFSETY, "-2147483649", int32},
        {32797, IDD_FILTER_OPTIONS, IDC_OPTIONS_XDPI, "4294967396", "Please enter an integer between 0 and 10000."},
    };
    // The canvas dialog opens on at least the picture's size, the kernel
    // dialog on its 5 x 5 grid.
    page().m_pFilterParams->canvasWidth = 24;
    page().m_pFilterParams->canvasHeight = 16;
    page().m_pFilterParams->kernelSize = 5;
    const Pixels before = LayerPixels();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        SCOPED_TRACE(row.control);
        // The number is wider than its box on purpose.
        textCheck.AllowCut(row.text);
        const FilterParams record = *page().m_pFilterParams;
        std::string told;
        bool stayedOpen = false;
        dialogs.AnswerDialog(row.dialog)
            .SetText(row.control, row.text)
            .Do([&](HWND window) {
                AnswerTip(told);
                ::SendMessageA(window, WM_COMMAND, IDOK, 0);
                stayedOpen = ::IsWindow(window) != FALSE;
            })
            .Press(IDCANCEL);
        EXPECT_EQ(page().RunCommand(row.command), 0);
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(told, row.message);
        EXPECT_EQ(std::memcmp(&record, page().m_pFilterParams, sizeof record), 0) << "the record is unchanged";
        EXPECT_EQ(dialogs.PendingAnswers(), 0u);
    }
    EXPECT_EQ(LayerPixels(), before);
    EXPECT_EQ(view.m_nRedraws, 0);
}

TEST_F(FilterPageTest, ThresholdDialogShowsTheWorkingCopysStatistics)
{
    ImageKit::KitImage work;
    ASSERT_TRUE(MakeLayerWorkImage(static_cast<Gdiplus::Bitmap*>(Layer()->pData), work));
    ImageKit::KitImage grey(work);
    grey.GrayScale();
    dialogs.AnswerDialog(IDD_FILTER_THRESHOLD)
        .Do([&](HWND window) {
            EXPECT_EQ(TextOf(window, IDC_THRESHOLD_MEAN), std::to_string(int(work.MeanLightness())));
            EXPECT_EQ(TextOf(window, IDC_THRESHOLD_OPTIMAL), std::to_string(grey.OptimalThreshold()));
            EXPECT_FALSE(TextOf(window, IDC_THRESHOLD_MASKED).empty());
            driver.SavePng(window, OutputPng("filter-threshold-page.png"));
        })
        .SetText(IDC_THRESHOLD_LEVEL, "128")
        .Press(IDOK);
    Choose(0, 32799);
    EXPECT_EQ(page().m_pFilterParams->thresholdLevel, 128);
    EXPECT_EQ(view.m_nRedraws, 1);
}

TEST_F(FilterPageTest, DirectCommandsWriteBack)
{
    // Pseudo Colors makes the picture grey.
    Choose(0, 32803);
    Pixels grey = LayerPixels();
    const uint32_t opaque = grey.argb[5 * 24 + 7];
    EXPECT_EQ((opaque >> 16) & 255, (opaque >> 8) & 255);
    EXPECT_EQ((opaque >> 8) & 255, opaque & 255);
    EXPECT_EQ(view.m_nRedraws, 1);

    // Removing the alpha channel leaves the transparent pixel white.
    Choose(2, 32850);
    const Pixels flat = LayerPixels();
    EXPECT_EQ(flat.argb[1 * 24 + 1], 0xFFFFFFFFu);
    EXPECT_EQ(view.m_nRedraws, 2);

    // Count Colors tells and changes nothing.
    std::string told;
    AnswerTip(told);
    Choose(0, 32940);
    std::set<uint32_t> colours;
    for (uint32_t pixel : flat.argb)
        colours.insert(pixel & 0xFFFFFF);
    EXPECT_EQ(told, "The number of colors in the active image is: " + std::to_string(colours.size()));
    EXPECT_EQ(LayerPixels(), flat);
    EXPECT_EQ(view.m_nRedraws, 2);
}

TEST_F(FilterPageTest, DialogDirectCommandsWriteBackAsDecided)
{
    const Pixels original = LayerPixels();
    // The page's JPEG picture holds no EXIF: "Exif" is greyed.
    textCheck.Allow(textcheck::Fault::LowContrast, "Exif");
    // Mix, FFT and Options change nothing of the layer; a cancelled
    // Repair neither.
    dialogs.AnswerDialog(IDD_FILTER_MIX).Press(IDOK);
    Choose(1, 32903);
    dialogs.AnswerDialog(IDD_FILTER_FFT).Press(IDOK);
    Choose(1, 32880);
    dialogs.AnswerDialog(IDD_FILTER_OPTIONS).SetText(IDC_OPTIONS_XDPI, "300").Press(IDOK);
    Choose(2, 32797);
    ASSERT_NE(page().m_pWorkImage, nullptr);
    EXPECT_EQ(page().m_pWorkImage->XDpi(), 300) << "the working copy takes the options";
    dialogs.AnswerDialog(IDD_FILTER_REPAIR).Press(IDCANCEL);
    Choose(1, 32883);
    // The palette editor over the true-colour copy shows no swatches.
    dialogs.AnswerDialog(IDD_FILTER_PALETTE).Press(IDOK);
    EXPECT_EQ(page().RunCommand(32877), 1);
    EXPECT_EQ(LayerPixels(), original);
    EXPECT_EQ(view.m_nRedraws, 0);
    EXPECT_EQ(dialogs.Unanswered(), 0);

    // Opacity 128 halves the alpha the layer shows; the transparent pixel
    // stays transparent.
    dialogs.AnswerDialog(IDD_FILTER_OPACITY)
        .Do([&](HWND window) { EXPECT_EQ(TextOf(window, IDC_OPACITY_LEVEL), "255"); })
        .SetText(IDC_OPACITY_LEVEL, "128")
        .Press(IDOK);
    Choose(2, 32851);
    const Pixels faded = LayerPixels();
    EXPECT_EQ(faded.argb[5 * 24 + 5] >> 24, 128u);
    EXPECT_EQ(faded.argb[1 * 24 + 1] >> 24, 0u);
    EXPECT_EQ(view.m_nRedraws, 1);

    // Combine with red and blue swapped.
    dialogs.AnswerDialog(IDD_FILTER_COMBINE).SelectIndex(IDC_COMBINE_REDCH, 3).SelectIndex(IDC_COMBINE_BLUECH, 1)
        .Press(IDOK);
    Choose(1, 32879);
    const Pixels swapped = LayerPixels();
    const uint32_t before = faded.argb[7 * 24 + 9], after = swapped.argb[7 * 24 + 9];
    EXPECT_NEAR(int((after >> 16) & 255), int(before & 255), 2);
    EXPECT_NEAR(int(after & 255), int((before >> 16) & 255), 2);
    EXPECT_EQ(after >> 24, before >> 24) << "alpha kept";
    EXPECT_EQ(view.m_nRedraws, 2);

    // Repair, the JPEG trial and the shadow copy reach the layer.
    dialogs.AnswerDialog(IDD_FILTER_REPAIR)
        .Do([&](HWND window) { EXPECT_EQ(TextOf(window, IDC_REPAIR_RADIUS), "0.25"); })
        .Press(IDOK);
    Choose(1, 32883);
    EXPECT_EQ(view.m_nRedraws, 3);
    EXPECT_NE(LayerPixels(), swapped);
    dialogs.AnswerDialog(IDD_FILTER_JPEG)
        .Do([&](HWND window) { EXPECT_EQ(TextOf(window, IDC_JPEG_QUALITY), "50"); })
        .Press(IDOK);
    Choose(1, 32918);
    EXPECT_EQ(view.m_nRedraws, 4);
    EXPECT_EQ(LayerPixels().argb[1 * 24 + 1] >> 24, 0u) << "the transparent pixel stays";
    dialogs.AnswerDialog(IDD_FILTER_SHADOW).SetText(IDC_SHADOW_INTENSITY, "255").Press(IDOK);
    Choose(1, 33034);
    EXPECT_EQ(view.m_nRedraws, 5);
    const Pixels shadowed = LayerPixels();
    EXPECT_EQ(shadowed.argb[1 * 24 + 1] >> 24, 255u) << "the shadow copy is opaque";
    EXPECT_EQ(shadowed.argb[5 * 24 + 5] & 0xFFFFFF, 0u) << "a black shadow over black";
    EXPECT_EQ(page().m_pFilterParams->shadowIntensity, 255);
    EXPECT_EQ(dialogs.Unanswered(), 0);
}

TEST_F(FilterPageTest, CommandsWhileAWorkerRunsAreRefused)
{
    // 200 commands as fast as they can be sent while the page and the
    // container repaint: a command that finds a worker running is refused
    // and changes nothing; every one that ran broadcast once.
    int ran = 0;
    for (int i = 0; i < 200; ++i) {
        const UINT id = i % 3 == 0 ? 32777 : i % 3 == 1 ? 32774 : 32813;
        ran += page().RunCommand(id);
        container.Invalidate(TRUE);
        container.UpdateWindow();
        driver.Pump();
    }
    ASSERT_TRUE(page().WaitForWorker(20000));
    driver.Pump();
    EXPECT_GE(ran, 1);
    EXPECT_EQ(view.m_nRedraws, ran);
    EXPECT_EQ(LayerPixels().width, 24);

    // A command refused while one runs leaves the working copy alone: the
    // worker waits for the test before its filter, so it is running.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    page().m_onWorkerStart = [released] { released.wait_for(std::chrono::seconds(20)); };
    ASSERT_EQ(page().RunCommand(32813), 1);
    page().m_onWorkerStart = nullptr;
    ImageKit::KitImage* copy = page().m_pWorkImage;
    ASSERT_TRUE(page().WorkerRunning());
    const int redraws = view.m_nRedraws;
    for (UINT id : {32777u, 32793u, 32771u}) {
        EXPECT_EQ(page().RunCommand(id), 0) << id;
        EXPECT_EQ(page().m_pWorkImage, copy) << id;
    }
    EXPECT_EQ(page().m_arrToggles[0], false);
    page().SendMessage(WM_COMMAND, CImageFilterDlg::kCmdCopy, 0);
    EXPECT_EQ(page().m_pWorkImage, copy);
    release.set_value();
    ASSERT_TRUE(page().WaitForWorker(20000));
    EXPECT_EQ(view.m_nRedraws, redraws + 1) << "the held worker's result only";
    EXPECT_FALSE(page().LastRunStopped());
}

// Expects the pictures alike: the same size and alpha, and the colours
// within 2 levels where they show (the working copy goes over white and
// back).
void ExpectAlike(const Pixels& got, const Pixels& want, const char* what)
{
    ASSERT_EQ(got.width, want.width) << what;
    ASSERT_EQ(got.height, want.height) << what;
    for (size_t i = 0; i < want.argb.size(); ++i) {
        EXPECT_EQ(got.argb[i] >> 24, want.argb[i] >> 24) << what << " " << i;
        if (want.argb[i] >> 24 == 0)
            continue;
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(int((got.argb[i] >> shift) & 255), int((want.argb[i] >> shift) & 255), 2) << what << " " << i;
    }
}

TEST_F(FilterPageTest, SelectionAndAlphaCommandsOnAWorkingCopyWithASelection)
{
    const Pixels ramp = LayerPixels();
    // Columns 3 to 10 and rows 2 to 8 from the top are selected.
    const RECT selected{3, 2, 11, 9};
    auto select = [&] {
        ASSERT_EQ(page().PrepareWorkImage(), 0);
        ASSERT_TRUE(page().m_pWorkImage->SelectionAddRect(selected));
    };
    auto restore = [&] {
        delete static_cast<Gdiplus::Bitmap*>(Layer()->pData);
        Layer()->pData = RampPicture().release();
    };

    // Crop keeps just the selection's box.
    select();
    EXPECT_EQ(page().RunHandler(32848), 1);
    Pixels box;
    box.width = 8, box.height = 7;
    for (int y = 2; y < 9; ++y)
        for (int x = 3; x < 11; ++x)
            box.argb.push_back(ramp.argb[size_t(y) * 24 + x]);
    ExpectAlike(LayerPixels(), box, "crop");
    EXPECT_EQ(view.m_nRedraws, 1);
    restore();

    // Remove Selection: the copy has none after, the layer stays.
    select();
    EXPECT_EQ(page().RunHandler(32997), 1);
    EXPECT_FALSE(page().m_pWorkImage->SelectionIsValid());
    ExpectAlike(LayerPixels(), ramp, "remove selection");
    EXPECT_EQ(view.m_nRedraws, 2);

    // Blur Selection Border: the engine's result on the copy with its
    // selection; pixels far from the border stay.
    select();
    ImageKit::KitImage expected;
    ASSERT_TRUE(MakeLayerWorkImage(static_cast<Gdiplus::Bitmap*>(Layer()->pData), expected));
    expected.SelectionAddRect(selected);
    CXImageManager engine;
    engine.m_pImage = &expected;
    engine.m_nCommand = 32935;
    ASSERT_NE(engine.RunFilter(), 0);
    EXPECT_EQ(page().RunHandler(32935), 1);
    ASSERT_TRUE(page().WaitForWorker(20000));
    const Pixels bordered = LayerPixels();
    EXPECT_EQ(bordered, Read(MakeLayerPicture(expected).get()));
    EXPECT_EQ(bordered.argb[15 * 24 + 22], ramp.argb[15 * 24 + 22]) << "far from the border";
    EXPECT_EQ(view.m_nRedraws, 3);
    restore();

    // Alpha Invert: the transparent pixel shows, the opaque ones vanish,
    // half stays about half.
    select();
    EXPECT_EQ(page().RunHandler(32852), 1);
    Pixels inverted = LayerPixels();
    EXPECT_EQ(inverted.argb[1 * 24 + 1] >> 24, 255u);
    EXPECT_EQ(inverted.argb[5 * 24 + 5] >> 24, 0u);
    EXPECT_NEAR(int(inverted.argb[2 * 24 + 5] >> 24), 127, 1);
    restore();

    // Toggle Alpha Palette turns the copy's flag and no pixel.
    select();
    const bool enabled = page().m_pWorkImage->AlphaPaletteIsEnabled();
    EXPECT_EQ(page().RunHandler(32853), 1);
    EXPECT_NE(page().m_pWorkImage->AlphaPaletteIsEnabled(), enabled);
    ExpectAlike(LayerPixels(), ramp, "toggle alpha palette");

    // Strip: every pixel opaque; the transparent one white, the half ones
    // halfway to white.
    select();
    EXPECT_EQ(page().RunHandler(32854), 1);
    const Pixels stripped = LayerPixels();
    for (uint32_t pixel : stripped.argb)
        EXPECT_EQ(pixel >> 24, 255u);
    EXPECT_EQ(stripped.argb[1 * 24 + 1], 0xFFFFFFFFu);
    EXPECT_GT(int(stripped.argb[2 * 24 + 4] >> 16 & 255), int(ramp.argb[2 * 24 + 4] >> 16 & 255))
        << "a half-clear pixel goes towards white";
    restore();

    // Create from lightness: dark pixels become opaque, light ones clear.
    select();
    EXPECT_EQ(page().RunHandler(32888), 1);
    const Pixels lit = LayerPixels();
    for (int i : {5 * 24 + 5, 10 * 24 + 20}) {
        const uint32_t c = ramp.argb[size_t(i)];
        const int grey = (30 * int(c >> 16 & 255) + 59 * int(c >> 8 & 255) + 11 * int(c & 255)) / 100;
        EXPECT_NEAR(int(lit.argb[size_t(i)] >> 24), 255 - grey, 2) << i;
    }
    restore();

    // Remove Transparency: no transparent index to drop in true colour.
    select();
    EXPECT_EQ(page().RunHandler(32793), 1);
    EXPECT_EQ(page().m_pWorkImage->TransIndex(), -1);
    ExpectAlike(LayerPixels(), ramp, "remove transparency");
    EXPECT_EQ(page().m_pWorkImage->SelectionIsValid(), true) << "the selection stays";
}

TEST_F(FilterPageTest, EveryIdOfTheCommandTableTakesItsRoute)
{
    using R = CImageFilterDlg::Route;
    // Dialogs opened over a zero-filled record show greyed fields: the
    // options' "Exif" and the custom kernel's outer ring.
    textCheck.Allow(textcheck::Fault::LowContrast, "Exif");
    textCheck.Allow(textcheck::Fault::LowContrast, "0");
    // What a command does to the layer: a worker's result (one broadcast),
    // a write-back (one broadcast), or nothing (cancelled dialogs, copies
    // nothing keeps, the page's own state).
    enum class Effect { Worker, WriteBack, Nothing };
    struct Row {
        UINT id;
        R route;
        Effect effect;
    };
    constexpr R W = R::Worker, D = R::DialogWorker, X = R::Direct, O = R::Off;
    constexpr Effect kW = Effect::Worker, kB = Effect::WriteBack, kN = Effect::Nothing;
    const Row table[] = {
        {32771, O, kN}, {32772, O, kB}, {32774, W, kW}, {32775, W, kW}, {32776, R::None, kN}, {32777, W, kW},
        {32778, W, kW}, {32779, D, kN}, {32786, O, kN}, {32787, O, kN}, {32788, O, kN}, {32792, X, kN},
        {32793, X, kB}, {32794, D, kN}, {32795, D, kN}, {32796, D, kN}, {32797, X, kN}, {32798, D, kN},
        {32799, D, kN}, {32800, X, kN}, {32801, X, kN}, {32802, X, kN}, {32803, X, kB}, {32808, D, kN},
        {32809, W, kW}, {32810, W, kW}, {32811, W, kW}, {32812, W, kW}, {32813, W, kW}, {32814, W, kW},
        {32815, W, kW}, {32816, W, kW}, {32817, W, kW}, {32818, W, kW}, {32848, X, kN}, {32850, X, kB},
        {32851, X, kN}, {32852, X, kB}, {32853, X, kB}, {32854, X, kB}, {32855, W, kW}, {32856, W, kW},
        {32863, D, kN}, {32864, W, kW}, {32865, W, kW}, {32869, O, kN}, {32871, O, kN}, {32874, O, kN},
        {32877, O, kN}, {32879, X, kN}, {32880, X, kN}, {32881, X, kN}, {32882, X, kN}, {32883, X, kN},
        {32885, X, kN}, {32886, O, kN}, {32887, X, kN}, {32888, X, kB}, {32889, W, kW}, {32890, W, kW},
        {32891, W, kW}, {32894, W, kW}, {32895, W, kW}, {32896, W, kW}, {32897, W, kW}, {32898, W, kW},
        {32900, W, kW}, {32901, W, kW}, {32903, X, kN}, {32904, W, kW}, {32905, W, kW}, {32906, W, kW},
        {32907, W, kW}, {32909, W, kW}, {32911, W, kW}, {32912, W, kW}, {32914, W, kW}, {32915, D, kN},
        {32916, O, kN}, {32918, X, kN}, {32919, O, kN}, {32920, X, kN}, {32932, W, kW}, {32933, W, kW},
        {32934, W, kW}, {32935, W, kW}, {32936, W, kW}, {32937, X, kN}, {32940, X, kN}, {32948, D, kN},
        {32993, D, kN}, {32996, O, kN}, {32997, X, kB}, {32999, W, kW}, {33000, W, kW}, {33001, W, kW},
        {33009, W, kW}, {33010, W, kW}, {33020, W, kW}, {33021, W, kW}, {33022, W, kW}, {33026, W, kW},
        {33029, O, kN}, {33030, O, kN}, {33033, O, kN}, {33034, X, kN}, {33035, W, kW},
        // The framework's copy, undo and redo: the message map's, not
        // RunCommand's.
        {57634, R::None, kN}, {57643, R::None, kN}, {57644, R::None, kN},
    };
    // The page's own state that the commands without a menu change.
    const std::map<UINT, std::function<void()>> state = {
        {32771, [&] { EXPECT_TRUE(page().m_arrToggles[0]); }},
        {32919, [&] { EXPECT_TRUE(page().m_arrToggles[1]); }},
        {33033, [&] { EXPECT_TRUE(page().m_arrToggles[2]); }},
        {32786, [&] { EXPECT_EQ(page().m_fZoom, 1.5f); }},
        {32787, [&] { EXPECT_EQ(page().m_fZoom, 0.75f); }},
        {32788, [&] { EXPECT_EQ(page().m_fZoom, 1.0f); }},
        {32869, [&] { EXPECT_EQ(page().m_nToolMode, 0); }},
        {32871, [&] { EXPECT_EQ(page().m_nToolMode, 1); }},
        {32874, [&] { EXPECT_EQ(page().m_nToolMode, 2); }},
        {32916, [&] { EXPECT_EQ(page().m_nToolMode, 4); }},
        {32996, [&] { EXPECT_EQ(page().m_nToolMode, CImageFilterDlg::kToolFloodFill); }},
        {57634, [&] {
             ASSERT_TRUE(::OpenClipboard(nullptr));
             const auto* header = static_cast<const BITMAPINFOHEADER*>(::GetClipboardData(CF_DIB));
             ASSERT_NE(header, nullptr);
             EXPECT_EQ(header->biWidth, 24);
             EXPECT_EQ(header->biHeight, 16);
             ::CloseClipboard();
         }},
    };
    const std::set<UINT> withDialog = {32779, 32794, 32795, 32796, 32797, 32798, 32799, 32808, 32851, 32863, 32877,
                                       32879, 32880, 32883, 32886, 32903, 32915, 32918, 32920, 32948, 32993, 32996,
                                       33034};
    const HCURSOR arrow = ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
    for (const Row& row : table) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(CImageFilterDlg::RouteOf(row.id), row.route);
        // Each command meets the ramp afresh, with the zoom at 1 and a
        // working copy for the copy command.
        delete static_cast<Gdiplus::Bitmap*>(Layer()->pData);
        Layer()->pData = RampPicture().release();
        page().m_fZoom = 1.0f;
        if (row.id == 57634) {
            ASSERT_EQ(page().PrepareWorkImage(), 0);
        }
        if (withDialog.count(row.id))
            dialogs.AnswerAnyDialog().Press(IDCANCEL);
        if (row.id == 32940)
            dialogs.AnswerDialog(IDD_TIPDLG).Press(IDC_TIP_OK);
        const Pixels before = LayerPixels();
        const int redraws = view.m_nRedraws;
        page().SendMessage(WM_COMMAND, row.id, 0);
        ASSERT_TRUE(page().WaitForWorker(20000));
        driver.Pump();
        EXPECT_EQ(dialogs.PendingAnswers(), 0u);
        EXPECT_EQ(view.m_nRedraws, redraws + (row.effect == Effect::Nothing ? 0 : 1));
        if (row.effect == Effect::Nothing) {
            EXPECT_EQ(LayerPixels(), before);
        }
        if (row.id == 32772) {
            EXPECT_NE(LayerPixels(), before) << "the corners leave the circle";
        }
        if (const auto check = state.find(row.id); check != state.end())
            check->second();
        if ((row.route == X || row.route == O) && !withDialog.count(row.id) && row.id != 32940) {
            EXPECT_EQ(::GetCursor(), ::LoadCursorA(nullptr, IDC_ARROW)) << "the wait cursor is gone";
        }
    }
    EXPECT_GT(page().m_dDirectMilliseconds, 0.0);
    EXPECT_EQ(dialogs.Unanswered(), 0);
    ::SetCursor(arrow);
}

TEST_F(FilterPageTest, ZoomStepsTheirWayUpAndDown)
{
    const float up[] = {0.75f, 1.0f, 1.5f, 2.0f, 4.0f, 8.0f, 16.0f, 16.0f};
    page().m_fZoom = 0.5f;
    for (float want : up) {
        ASSERT_EQ(page().RunCommand(32786), 1);
        EXPECT_EQ(page().m_fZoom, want);
    }
    const float down[] = {8.0f, 4.0f, 2.0f, 1.5f, 1.0f, 0.75f, 0.5f, 0.25f, 0.125f, 0.0625f, 0.0625f};
    for (float want : down) {
        ASSERT_EQ(page().RunCommand(32787), 1);
        EXPECT_EQ(page().m_fZoom, want);
    }
    ASSERT_EQ(page().RunCommand(32788), 1);
    EXPECT_EQ(page().m_fZoom, 1.0f);
    // A toggle turns back on the second time.
    ASSERT_EQ(page().RunCommand(32919), 1);
    ASSERT_EQ(page().RunCommand(32919), 1);
    EXPECT_FALSE(page().m_arrToggles[1]);
}

TEST_F(FilterPageTest, FrameStepsGoRoundTheFramesOfTheWorkingCopy)
{
    ASSERT_EQ(page().PrepareWorkImage(), 0);
    // Two frames of their own sizes and colours.
    for (auto [w, h, level] : {std::tuple{6, 4, 40}, std::tuple{5, 3, 200}}) {
        ImageKit::Image32 pixels(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                BYTE* p = pixels.Row(y) + 4 * x;
                p[0] = p[1] = p[2] = BYTE(level), p[3] = 255;
            }
        ImageKit::KitImage frame;
        ASSERT_TRUE(frame.CreateFromImage32(std::move(pixels)));
        page().m_pWorkImage->AddFrame(std::move(frame));
    }
    const std::tuple<UINT, int, uint32_t> steps[] = {
        {33030, 5, 0xFFC8C8C8u}, {33030, 6, 0xFF282828u}, {33029, 5, 0xFFC8C8C8u}, {33029, 6, 0xFF282828u}};
    for (auto [id, width, colour] : steps) {
        EXPECT_EQ(page().RunHandler(id), 1);
        const Pixels layer = LayerPixels();
        EXPECT_EQ(layer.width, width) << id;
        EXPECT_EQ(layer.argb[0], colour) << id;
        EXPECT_EQ(page().m_pWorkImage->FrameCount(), 2) << "the frames stay";
    }
    EXPECT_EQ(view.m_nRedraws, 4);
}

TEST_F(FilterPageTest, CopyPutsTheWorkingCopyOrItsSelectionOnTheClipboard)
{
    // Nothing without a working copy.
    ASSERT_TRUE(::OpenClipboard(nullptr));
    ::EmptyClipboard();
    ::CloseClipboard();
    page().SendMessage(WM_COMMAND, CImageFilterDlg::kCmdCopy, 0);
    EXPECT_FALSE(::IsClipboardFormatAvailable(CF_DIB));

    // The selection's box when there is one.
    ASSERT_EQ(page().PrepareWorkImage(), 0);
    ASSERT_TRUE(page().m_pWorkImage->SelectionAddRect(RECT{2, 3, 9, 8}));
    page().SendMessage(WM_COMMAND, CImageFilterDlg::kCmdCopy, 0);
    ASSERT_TRUE(::OpenClipboard(nullptr));
    const auto* header = static_cast<const BITMAPINFOHEADER*>(::GetClipboardData(CF_DIB));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->biWidth, 7);
    EXPECT_EQ(header->biHeight, 5);
    ::CloseClipboard();

    // Another window holding the clipboard: the failure is told.
    std::string told;
    AnswerTip(told);
    std::promise<void> opened, release;
    std::shared_future<void> released = release.get_future().share();
    std::thread holder([&opened, released] {
        const BOOL open = ::OpenClipboard(nullptr);
        opened.set_value();
        released.wait_for(std::chrono::seconds(20));
        if (open)
            ::CloseClipboard();
    });
    opened.get_future().wait_for(std::chrono::seconds(20));
    page().SendMessage(WM_COMMAND, CImageFilterDlg::kCmdCopy, 0);
    release.set_value();
    holder.join();
    EXPECT_EQ(told, "Unable to set DIB clipboard data");
    EXPECT_EQ(dialogs.PendingAnswers(), 0u);
    EXPECT_EQ(view.m_nRedraws, 0);
}

TEST_F(FilterPageTest, AFilterOnAHugePictureStopsSoonAfterTheRequest)
{
    // An 8192 x 8192 picture layer, a gradient with a fine pattern.
    constexpr int kSide = 8192;
    {
        const auto huge = PatternPicture(kSide);
        LayerDesc desc;
        desc.kind = 0;
        desc.name = "Huge";
        desc.data = huge.get();
        doc->AddLayer(desc);
    }
    void* const picture = Layer()->pData;
    ASSERT_EQ(static_cast<Gdiplus::Bitmap*>(picture)->GetWidth(), UINT(kSide));
    const int redraws = view.m_nRedraws;

    // The filter is under way when the stop comes: its worker's third look
    // at the flag waits for it (the hook counts every look of the run).
    constexpr long long kLooksBeforeStop = 3;
    std::atomic<long long> looks{0};
    bool wasReached = false, ended = false;
    {
        std::promise<void> reached, raised;
        std::shared_future<void> stopRaised = raised.get_future().share();
        bool stopRaisedSet = false;
        ImageKit::SetLookHook([&] {
            if (++looks == kLooksBeforeStop) {
                reached.set_value();
                stopRaised.wait_for(std::chrono::seconds(60));
            }
        });
        // The hook uses the locals of this block: however the block ends
        // (a failed assertion included), the worker is let go and stopped,
        // then the hook is cleared.
        const AtScopeEnd clearHook([&] {
            if (!stopRaisedSet)
                raised.set_value();
            page().StopWorker();
            page().WaitForWorker(20000);
            ImageKit::SetLookHook(nullptr);
        });
        ASSERT_EQ(page().RunCommand(32897), 1);
        wasReached = reached.get_future().wait_for(std::chrono::seconds(60)) == std::future_status::ready;
        page().StopWorker();
        raised.set_value();
        stopRaisedSet = true;
        // The watchdog: far more than the stop needs, far less than the
        // whole filter would take.
        ended = page().WaitForWorker(20000);
    }
    ASSERT_TRUE(wasReached);
    ASSERT_TRUE(ended);
    driver.Pump();
    EXPECT_TRUE(page().LastRunStopped());
    // The whole blur looks at the flag once a band of rows in each of its
    // eight passes over the picture (the pixels' preparation, the planes'
    // copy, two passes a plane); the stopped one ends at its next look, and
    // each pass left looks once more at most.
    constexpr long long kWholeRunLooks = 8LL * kSide / ImageKit::kStopBand;
    RecordProperty("stop_looks", std::to_string(looks.load()));
    EXPECT_LE(looks.load(), kLooksBeforeStop + 8) << "the run went on after the request";
    EXPECT_LT(kLooksBeforeStop + 8, kWholeRunLooks);
    EXPECT_EQ(Layer()->pData, picture) << "the layer keeps its picture";
    EXPECT_EQ(view.m_nRedraws, redraws + 1) << "a stopped run broadcasts too";
    EXPECT_EQ(page().m_pWorkImage, nullptr);

    // The next command runs whole again.
    doc->m_nCurLayer = 1;
    ASSERT_EQ(page().RunCommand(32774), 1);
    ASSERT_TRUE(page().WaitForWorker(20000));
    EXPECT_FALSE(page().LastRunStopped());
    EXPECT_EQ(view.m_nRedraws, redraws + 2);
}

TEST_F(FilterPageTest, EveryRunThatEndsBroadcastsOnce)
{
    // Negative run to its end; run with a working copy emptied before the
    // filter, so that the kit makes no picture of the result; and stopped
    // before the filter. Each ends with one broadcast to the application's
    // views with the filtered layer's index; only the first changes the
    // layer, and the failed one leaves its working copy in place.
    enum class End { Finished, Failed, Stopped };
    for (const End end : {End::Finished, End::Failed, End::Stopped}) {
        SCOPED_TRACE(static_cast<int>(end));
        void* const picture = Layer()->pData;
        const Pixels before = LayerPixels();
        const int redraws = view.m_nRedraws;
        view.m_nLastRedrawn = -1;
        // The worker waits for the test before its filter.
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        page().m_onWorkerStart = [released] { released.wait_for(std::chrono::seconds(20)); };
        const int started = page().RunCommand(32777);
        page().m_onWorkerStart = nullptr;
        ImageKit::KitImage* copy = page().m_pWorkImage;
        if (end == End::Failed && copy)
            copy->Destroy();
        if (end == End::Stopped)
            page().StopWorker();
        release.set_value();
        ASSERT_EQ(started, 1);
        ASSERT_TRUE(page().WaitForWorker(20000));
        driver.Pump();
        EXPECT_EQ(view.m_nRedraws, redraws + 1);
        EXPECT_EQ(view.m_nLastRedrawn, 0);
        EXPECT_EQ(page().LastRunStopped(), end == End::Stopped);
        if (end == End::Finished) {
            EXPECT_NE(LayerPixels(), before);
            EXPECT_EQ(page().m_pWorkImage, nullptr);
        } else {
            EXPECT_EQ(Layer()->pData, picture);
            EXPECT_EQ(LayerPixels(), before);
            EXPECT_EQ(page().m_pWorkImage, end == End::Failed ? copy : nullptr);
        }
    }
}

TEST_F(FilterPageTest, TextAndFloodFillCommandsSetTheTool)
{
    const Pixels before = LayerPixels();
    page().m_strTextToolText = "old";
    dialogs.AnswerDialog(IDD_FILTER_TEXT).SetText(IDC_TEXT_TEXT, "dropped").Press(IDCANCEL);
    EXPECT_EQ(page().RunCommand(32886), 0);
    EXPECT_EQ(page().m_strTextToolText, "old");
    EXPECT_EQ(page().m_nToolMode, 0);

    page().m_textToolColour = RGB(1, 2, 3);
    dialogs.AnswerDialog(IDD_FILTER_TEXT)
        .Do([&](HWND dialog) { EXPECT_EQ(TextOf(dialog, IDC_TEXT_TEXT), "old"); })
        .SetText(IDC_TEXT_TEXT, "Title")
        .Press(IDOK);
    EXPECT_EQ(page().RunCommand(32886), 1);
    EXPECT_EQ(page().m_strTextToolText, "Title");
    EXPECT_EQ(page().m_textToolColour, RGB(1, 2, 3));
    EXPECT_EQ(page().m_nToolMode, CImageFilterDlg::kToolText);

    // The flood fill shows the page's settings and keeps them whatever
    // the dialog answers.
    page().m_fill.tolerance = 7;
    dialogs.AnswerDialog(IDD_FILTER_FLOODFILL)
        .Do([&](HWND dialog) { EXPECT_EQ(TextOf(dialog, IDC_FILL_TOLERANCE), "7"); })
        .SetText(IDC_FILL_TOLERANCE, "90")
        .Press(IDOK);
    EXPECT_EQ(page().RunCommand(32996), 1);
    EXPECT_EQ(page().m_fill.tolerance, 7);
    EXPECT_EQ(page().m_nToolMode, CImageFilterDlg::kToolFloodFill);

    EXPECT_FALSE(page().WorkerRunning());
    EXPECT_EQ(LayerPixels(), before);
    EXPECT_EQ(view.m_nRedraws, 0);
    EXPECT_EQ(dialogs.PendingAnswers(), 0u);
}

TEST_F(FilterPageTest, UndoSlotsStayEmptyAndSwapOnlyAStoredSnapshot)
{
    ASSERT_EQ(page().RunCommand(32793), 1); // a direct command keeps its copy
    ImageKit::KitImage* copy = page().m_pWorkImage;
    ASSERT_NE(copy, nullptr);
    for (const auto& slot : page().m_arrUndo)
        EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(page().m_nUndoLevel, 0);
    // With nothing stored, undo and redo leave the working copy in place.
    for (UINT id : {CImageFilterDlg::kCmdUndo, CImageFilterDlg::kCmdRedo}) {
        page().SendMessage(WM_COMMAND, id, 0);
        EXPECT_EQ(page().m_pWorkImage, copy) << id;
        EXPECT_EQ(page().m_nUndoLevel, 0) << id;
    }

    // A stored snapshot swaps with the working copy each way.
    page().m_arrUndo[0] = std::make_unique<ImageKit::KitImage>(*copy);
    ImageKit::KitImage* snapshot = page().m_arrUndo[0].get();
    page().m_nUndoLevel = 1;
    page().SendMessage(WM_COMMAND, CImageFilterDlg::kCmdUndo, 0);
    EXPECT_EQ(page().m_pWorkImage, snapshot);
    EXPECT_EQ(page().m_arrUndo[0].get(), copy);
    EXPECT_EQ(page().m_nUndoLevel, 0);
    page().SendMessage(WM_COMMAND, CImageFilterDlg::kCmdUndo, 0);
    EXPECT_EQ(page().m_pWorkImage, snapshot) << "nothing below level 0";
    page().SendMessage(WM_COMMAND, CImageFilterDlg::kCmdRedo, 0);
    EXPECT_EQ(page().m_pWorkImage, copy);
    EXPECT_EQ(page().m_arrUndo[0].get(), snapshot);
    EXPECT_EQ(page().m_nUndoLevel, 1);
    page().SendMessage(WM_COMMAND, CImageFilterDlg::kCmdRedo, 0);
    EXPECT_EQ(page().m_pWorkImage, copy) << "slot 1 is empty";
}

TEST_F(FilterPageTest, ResultForADeletedLayerIsDropped)
{
    const int redraws = view.m_nRedraws;
    ASSERT_EQ(page().RunCommand(32777), 1);
    doc->DeleteLayer(0);
    ASSERT_TRUE(page().WaitForWorker(20000));
    driver.Pump();
    EXPECT_EQ(doc->LayerCount(), 1);
    EXPECT_EQ(doc->GetLayer(0)->nKind, 2);
    EXPECT_EQ(view.m_nRedraws, redraws + 1);
    EXPECT_EQ(page().m_pWorkImage, nullptr);
}

TEST_F(FilterPageTest, ButtonsLayOutAndLightUnderTheCursor)
{
    ASSERT_EQ(page().m_arrCaptions.GetSize(), 3);
    EXPECT_EQ(page().m_arrCaptions[0], "Colors");
    CRect client;
    page().GetClientRect(&client);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(page().m_arrButtonRects[i].top, 20 + 45 * i);
        EXPECT_EQ(page().m_arrButtonRects[i].Height(), 30);
        EXPECT_EQ(page().m_arrButtonRects[i].left, 10);
        EXPECT_EQ(page().m_arrButtonRects[i].right, client.right - 10);
    }
    driver.MoveMouseToScreen(CPoint(1000, 700));
    page().Invalidate(TRUE);
    WindowPicture plain;
    ASSERT_TRUE(RenderWindow(page().GetSafeHwnd(), &plain));
    const CRect first = page().m_arrButtonRects[0];
    EXPECT_EQ(plain.Pixel(first.left + 8, first.top + 4) & 0xFFFFFF, 0xC9C9C9u);

    driver.MoveMouse(page().GetSafeHwnd(), ButtonCentre(0));
    EXPECT_EQ(page().m_rcHover, first);
    WindowPicture hot;
    ASSERT_TRUE(RenderWindow(page().GetSafeHwnd(), &hot));
    EXPECT_EQ(hot.Pixel(first.left + 8, first.top + 4) & 0xFFFFFF, 0xDDDDDDu);
    // The caption under the cursor in 0xFF001A (a COLORREF).
    bool captionHot = false;
    for (int y = first.top; y < first.bottom && !captionHot; ++y)
        for (int x = first.left; x < first.right - 16 && !captionHot; ++x)
            captionHot = GetBValue(hot.Pixel(x, y)) > 200 && GetRValue(hot.Pixel(x, y)) < 60 && GetGValue(hot.Pixel(x, y)) < 30;
    EXPECT_TRUE(captionHot);
    driver.SavePng(container.GetSafeHwnd(), OutputPng("filter-page-hover.png"));

    driver.MoveMouse(page().GetSafeHwnd(), CPoint(first.left + 5, first.bottom + 5));
    EXPECT_TRUE(page().m_rcHover.IsRectEmpty());
    WindowPicture again;
    ASSERT_TRUE(RenderWindow(page().GetSafeHwnd(), &again));
    EXPECT_EQ(again.Pixel(first.left + 8, first.top + 4) & 0xFFFFFF, 0xC9C9C9u);
    driver.SavePng(container.GetSafeHwnd(), OutputPng("filter-page.png"));
}


// ---- On the running main window ----

// The program folder the main window starts from: its tips, the page's
// captions and settings that skip the language question.
void PrepareMainWindowFolder(const TempFolder& folder)
{
    const fs::path built = VM_PROGRAM_DIR;
    fs::create_directories(folder.Path() / "Datas" / "Tips");
    fs::copy_file(built / "Datas" / "Tips" / "maintips.dat", folder.Path() / "Datas" / "Tips" / "maintips.dat");
    fs::copy_file(built / "Imgftinit.dat", folder.Path() / "Imgftinit.dat");
    const CString settings = folder.File("LogConfig.dat");
    CQorEditorApp::WriteDefaultSettings(settings);
    WriteIniInt(settings, "LogConfig", "ShowLangSel", 0);
}

// A new image document, the current one, with one picture layer.
CVidmeldProjMan* NewPictureDocument(Gdiplus::Bitmap* picture)
{
    auto* doc = new CVidmeldProjMan();
    doc->m_nWidth = static_cast<int>(picture->GetWidth());
    doc->m_nHeight = static_cast<int>(picture->GetHeight());
    g_arrVidmeldProjMans.Add(doc);
    g_pCurVidmeldProjMan = doc;
    LayerDesc image;
    image.kind = 0;
    image.name = "Picture";
    image.data = picture;
    doc->AddLayer(image);
    return doc;
}

WORD CursorShown() { return SystemCursorId(::GetCursor()); }
const WORD kWaitCursor = LOWORD(reinterpret_cast<uintptr_t>(IDC_WAIT));

TEST(FilterPageMainWindowTest, EscInTheMainWindowStopsAFilterOnAHugePicture)
{
    // The user's keys go where they go in the program: into the window
    // system's key input, to the main window (as a system key while no
    // window has the focus, as on a display without one; as a key when
    // the main window has it, as on the display), through the main
    // window's own message loop. Enter and Esc do nothing while no filter
    // runs; Esc stops a filter under way on an 8000 x 8000 picture, which
    // shows the wait cursor over the page while it runs and puts the
    // cursor back when it ends.
    TempFolder folder;
    PrepareMainWindowFolder(folder);
    WindowTestDriver driver(1280, 800);
    DialogDriver dialogs(driver);
    CQorEditorApp app;
    app.m_fnProgramFolder = [&] { return folder.Folder(); };
    app.m_fnStartEngine = [](const CString&) {};
    driver.SetAutoAdvance(true);

    // One run for each way the key comes. The filter is under way when Esc
    // comes: its worker's third look at the stop flag waits until the key
    // has been handled.
    struct Run {
        const char* focus;
        bool mainFocused;
        std::atomic<long long> looks{0};
        std::promise<void> reached, escaped;
        bool escapedSet = false;
        void LetWorkerGo()
        {
            if (!escapedSet)
                escaped.set_value();
            escapedSet = true;
        }
    };
    Run runs[2];
    runs[0].focus = "no focus window", runs[0].mainFocused = false;
    runs[1].focus = "the main window focused", runs[1].mainFocused = true;
    size_t current = 0;
    constexpr long long kLooksBeforeEsc = 3;
    ImageKit::SetLookHook([&] {
        Run& run = runs[current];
        if (++run.looks == kLooksBeforeEsc) {
            run.reached.set_value();
            run.escaped.get_future().wait_for(std::chrono::seconds(60));
        }
    });
    // However the test ends, the worker is let go before the hook is
    // cleared (the page's end stops and waits for it).
    const AtScopeEnd clearHook([&] {
        for (Run& run : runs)
            run.LetWorkerGo();
        ImageKit::SetLookHook(nullptr);
    });

    CountingView view;
    CQorEditorDlg* main = nullptr;
    CImageFilterDlg* page = nullptr;
    CVidmeldProjMan* doc = nullptr;
    void* picture = nullptr;
    HCURSOR cursorBefore = nullptr;
    size_t checked = 0;
    std::chrono::steady_clock::time_point deadline;
    const auto closeMain = [&] {
        g_arrVidmeldProjMans.RemoveAll();
        g_pCurVidmeldProjMan = nullptr;
        delete doc;
        app.m_projManager.RemoveView(view.GetSafeHwnd());
        view.DestroyWindow();
        dialogs.AnswerDialog(IDD_TIPDLG).Press(IDC_TIP_OK);
        driver.Click(main->GetSafeHwnd(), main->HitRect(0).CenterPoint());
    };
    std::function<void()> startFilter;
    // After Esc: the worker ends at its next look at the flag; its end
    // comes to the page through the main window's loop.
    std::function<void()> afterEsc = [&] {
        Run& run = runs[current];
        SCOPED_TRACE(run.focus);
        if (page->WorkerRunning() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            driver.WhenIdle(afterEsc);
            return;
        }
        EXPECT_FALSE(page->WorkerRunning()) << "the filter did not end";
        EXPECT_TRUE(page->LastRunStopped());
        constexpr long long kWholeRunLooks = 8LL * 8000 / ImageKit::kStopBand;
        EXPECT_LE(run.looks.load(), kLooksBeforeEsc + 8) << "the run went on after Esc";
        EXPECT_LT(kLooksBeforeEsc + 8, kWholeRunLooks);
        EXPECT_EQ(doc->GetCurrentLayer()->pData, picture) << "the layer keeps its picture";
        EXPECT_EQ(view.m_nRedraws, 1);
        EXPECT_EQ(view.m_nLastRedrawn, 0);
        EXPECT_EQ(::GetCursor(), cursorBefore) << "the cursor is put back";
        ++checked;
        if (++current == std::size(runs)) {
            closeMain();
            return;
        }
        startFilter();
    };
    // Esc under way: the key was injected; the loop has handled it before
    // this idle, which lets the worker look at the flag again.
    const std::function<void()> escHandled = [&] {
        EXPECT_TRUE(page->WorkerRunning());
        runs[current].LetWorkerGo();
        deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        driver.WhenIdle(afterEsc);
    };
    // Enter and Esc with no filter running did nothing: the filter starts.
    startFilter = [&] {
        Run& run = runs[current];
        SCOPED_TRACE(run.focus);
        EXPECT_TRUE(::IsWindowVisible(main->GetSafeHwnd()));
        EXPECT_EQ(dialogs.Unanswered(), 0);
        EXPECT_EQ(doc->GetCurrentLayer()->pData, picture);
        view.m_nRedraws = 0;
        view.m_nLastRedrawn = -1;
        ::SetFocus(run.mainFocused ? main->GetSafeHwnd() : nullptr);
        cursorBefore = ::GetCursor();
        ::SendMessageA(page->GetSafeHwnd(), WM_COMMAND, 32897, 0); // Gaussian blur 5 x 5
        if (!page->WorkerRunning()) {
            ADD_FAILURE() << "no filter started";
            closeMain();
            return;
        }
        EXPECT_EQ(CursorShown(), kWaitCursor);
        // Over the page the wait cursor stays while the mouse moves.
        driver.MoveMouse(page->GetSafeHwnd(), CPoint(20, 200));
        EXPECT_EQ(CursorShown(), kWaitCursor);
        if (run.reached.get_future().wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            ADD_FAILURE() << "the filter did not get under way";
            closeMain();
            return;
        }
        EXPECT_EQ(driver.KeyDown(VK_ESCAPE), main->GetSafeHwnd()) << "the key goes to the main window";
        driver.KeyUp(VK_ESCAPE);
        driver.WhenIdle(escHandled);
    };
    dialogs.AnswerDialog(IDD_QOREDITOR_DIALOG).Do([&](HWND window) {
        main = dynamic_cast<CQorEditorDlg*>(CWnd::FromHandlePermanent(window));
        ASSERT_NE(main, nullptr);
        main->m_dlgDataMan.ShowPage(3, FALSE);
        page = &main->m_dlgDataMan.m_dlgImageFilter;
        ASSERT_NE(page->GetSafeHwnd(), nullptr);
        ASSERT_TRUE(view.CreateEx(0, "#32770", "view", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
        app.m_projManager.AddView(view.GetSafeHwnd());
        const auto huge = PatternPicture(8000);
        doc = NewPictureDocument(huge.get());
        picture = doc->GetCurrentLayer()->pData;
        for (const bool mainFocused : {false, true}) {
            ::SetFocus(mainFocused ? window : nullptr);
            for (const UINT key : {VK_RETURN, VK_ESCAPE})
                EXPECT_EQ(driver.Press(key), window) << key;
        }
        driver.WhenIdle(startFilter);
    });
    EXPECT_FALSE(app.InitInstance());
    app.ExitInstance();
    EXPECT_EQ(checked, std::size(runs));
    EXPECT_EQ(dialogs.Unanswered(), 0);
    EXPECT_FALSE(driver.Stalled());
}

TEST(FilterPageMainWindowTest, DialogCommandsOnTheMainWindowsPage)
{
    TempFolder folder;
    PrepareMainWindowFolder(folder);
    WindowTestDriver driver(1280, 800);
    DialogDriver dialogs(driver);
    CQorEditorApp app;
    app.m_fnProgramFolder = [&] { return folder.Folder(); };
    app.m_fnStartEngine = [](const CString&) {};
    driver.SetAutoAdvance(true);

    bool ran = false;
    dialogs.AnswerDialog(IDD_QOREDITOR_DIALOG)
        .Do([&](HWND window) {
            auto* main = dynamic_cast<CQorEditorDlg*>(CWnd::FromHandlePermanent(window));
            ASSERT_NE(main, nullptr);
            main->m_dlgDataMan.ShowPage(3, FALSE);
            CImageFilterDlg& page = main->m_dlgDataMan.m_dlgImageFilter;
            ASSERT_NE(page.GetSafeHwnd(), nullptr);
            const auto original = RampPicture();
            CVidmeldProjMan* doc = NewPictureDocument(original.get());
            auto layerPixels = [&] { return Read(static_cast<Gdiplus::Bitmap*>(doc->GetCurrentLayer()->pData)); };
            const Pixels before = layerPixels();
            // Each dialog command once through the page's command handler:
            // those that only show or set leave the layer; the others put
            // their result back.
            struct Step {
                UINT id;
                WORD dialog;
                bool changes;
            };
            const Step steps[] = {{32903, IDD_FILTER_MIX, false},     {32880, IDD_FILTER_FFT, false},
                                  {32797, IDD_FILTER_OPTIONS, false}, {32877, IDD_FILTER_PALETTE, false},
                                  {32851, IDD_FILTER_OPACITY, true},  {32879, IDD_FILTER_COMBINE, true},
                                  {32883, IDD_FILTER_REPAIR, true},   {32918, IDD_FILTER_JPEG, true},
                                  {33034, IDD_FILTER_SHADOW, true}};
            for (const Step& step : steps) {
                const Pixels earlier = layerPixels();
                dialogs.AnswerDialog(step.dialog).Press(IDOK);
                ::SendMessageA(page.GetSafeHwnd(), WM_COMMAND, step.id, 0);
                EXPECT_EQ(dialogs.PendingAnswers(), 0u) << step.id;
                if (step.changes) {
                    EXPECT_TRUE(step.id == 32879 || layerPixels() != earlier) << step.id;
                } else {
                    EXPECT_EQ(layerPixels(), before) << step.id;
                }
            }
            EXPECT_NE(layerPixels(), before);
            g_arrVidmeldProjMans.RemoveAll();
            g_pCurVidmeldProjMan = nullptr;
            delete doc;
            ran = true;
            dialogs.AnswerDialog(IDD_TIPDLG).Press(IDC_TIP_OK);
            driver.Click(window, main->HitRect(0).CenterPoint());
        });
    EXPECT_FALSE(app.InitInstance());
    EXPECT_TRUE(ran);
    app.ExitInstance();
    EXPECT_EQ(dialogs.Unanswered(), 0);
    EXPECT_FALSE(driver.Stalled());
}

} // namespace
