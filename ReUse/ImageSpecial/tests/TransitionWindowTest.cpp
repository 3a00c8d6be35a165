// The window-bound mode on a test window: a whole run driven by a 20 ms
// timer on the virtual clock, the random effect 44, the cell order and the
// picture loaders.
#include "Platform/Window/TestDriver.h"
#include "Platform/Window/WinUser.h"
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"
#include "ReUse/ImageSpecial/AssertReport.h"
#include "ReUse/ImageSpecial/ImageSpecial.h"
#include "ReUse/ImageSpecial/tests/TransitionFixture.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextCheck.h"
#include "tests/support/DialogTests.h"

#include <gtest/gtest.h>

#include <set>

using namespace transitiontest;

namespace {

// Registration and each CreateWindowExA call have to use the same name, so both take it from here.
constexpr const char* kClass = "TransitionTestWindow";

// Gives each test a fresh 200 by 150 window and an 80 by 60 PNG file. The members are built before
// SetUp runs, so the driver and the folder exist before the first window call. Picture and window
// differ in size, so a fitted picture has to be scaled.
class TransitionWindow : public ::testing::Test {
protected:
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
    void SetUp() override
    {
        // The static runs the lambda for the first test only. The class stays registered for the
        // whole process, and a second registration under the same name would fail.
        static bool registered = [] {
            WNDCLASSEXA wc{};
            wc.cbSize = sizeof(wc);
            wc.lpfnWndProc = DefWindowProcA;
            wc.lpszClassName = kClass;
            wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
            return RegisterClassExA(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        window = CreateWindowExA(0, kClass, "transition", WS_POPUP | WS_VISIBLE, 0, 0, 200, 150, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        driver.Pump();
        CodedPicture coded(80, 60);
        // The run takes its picture by path through CDataList, so the coded bitmap has to be on
        // disk first.
        path = (folder.Path() / "picture.png").string();
        ASSERT_TRUE(SaveImageFile(coded.Get(), "image/png", CString(path.c_str())));
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion in SetUp, when there may be no window yet.
        if (IsWindow(window))
            DestroyWindow(window);
        driver.Pump();
    }

    // Reads from the client-area DC, so the coordinates count from the client corner. The DC goes
    // back before the return.
    COLORREF ClientPixel(int x, int y)
    {
        HDC dc = GetDC(window);
        const COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(window, dc);
        return c;
    }

    WindowTestDriver driver{640, 480};
    testfiles::TempFolder folder{"transitions"};
    std::string path;
    HWND window = nullptr;
};

// A timer callback gets no object pointer, so the test hands its object over here. It must be set
// before SetTimer and stay valid until the timer is killed.
CImageSpecial* g_running = nullptr;
int g_ticks = 0;

// One tick either draws a step or, once no step is left, counts as a hold tick: the && calls
// TimerStep only after DrawNextWindowStep has returned false. When both return false the timer
// kills itself.
void CALLBACK PreviewTick(HWND window, UINT, UINT_PTR id, DWORD)
{
    ++g_ticks;
    if (!g_running->DrawNextWindowStep() && !g_running->TimerStep())
        KillTimer(window, id);
}

TEST_F(TransitionWindow, AWholeRunOnTheVirtualClock)
{
    CImageSpecial special;
    CDataList item(path.c_str());
    item.SetFitMode(2);
    item.SetEffect(4);
    item.SetSteps(10);
    ASSERT_TRUE(special.SetWindow(window));
    ASSERT_TRUE(special.Start(&item, 5, 7));
    // Start has already drawn step 1. SetSteps(10) makes a run of 100 steps, which leaves 99 for
    // the timer.
    EXPECT_EQ(special.m_nStep, 1u);
    EXPECT_EQ(special.m_nMargin, 5);
    EXPECT_EQ(special.m_nStartParam, 7);
    // The cell order is a permutation of 0 to 399.
    std::set<int> order(std::begin(special.m_anCellOrder), std::end(special.m_anCellOrder));
    // A set drops duplicates, so 400 members between 0 and 399 leave no number out.
    EXPECT_EQ(order.size(), 400u);
    EXPECT_EQ(*order.begin(), 0);
    EXPECT_EQ(*order.rbegin(), 399);

    g_running = &special;
    g_ticks = 0;
    SetTimer(window, 111, 20, PreviewTick);
    // 4000 ms leave room for 200 ticks of 20 ms; the run uses 130 of them.
    driver.Advance(20 * 200);
    // 99 further steps, then 30 held ticks and the tick that ends the run.
    EXPECT_EQ(special.m_nStep, 100u);
    EXPECT_EQ(special.m_nTick, 30u);
    EXPECT_EQ(g_ticks, 99 + 31);
    // Ten more periods without a tick show that the timer is gone.
    driver.Advance(200);
    EXPECT_EQ(g_ticks, 99 + 31);
    g_running = nullptr;

    // The window shows the picture stretched inside the margin.
    EXPECT_EQ(GetBValue(ClientPixel(100, 75)), kToTag);
    // With a margin of 5, (6, 6) lies just inside the picture and (2, 2) outside it.
    EXPECT_EQ(GetBValue(ClientPixel(6, 6)), kToTag);
    EXPECT_NE(GetBValue(ClientPixel(2, 2)), kToTag);
    EXPECT_TRUE(driver.SavePng(window, dialogtests::OutputPng("transition-window.png")));

    // Paused, the hold does not count.
    special.Pause();
    // The count stands at 30, where the unpaused call ended the run. Paused, TimerStep returns
    // true and leaves the count alone.
    const UINT tick = special.m_nTick;
    EXPECT_TRUE(special.TimerStep());
    EXPECT_EQ(special.m_nTick, tick);
    special.Resume();
    EXPECT_FALSE(special.m_bPaused);
}

TEST_F(TransitionWindow, EffectFortyFourPlaysOneRandomEffectForTheWholeRun)
{
    CImageSpecial special;
    CDataList item(path.c_str());
    item.SetEffect(44);
    item.SetSteps(2);
    ASSERT_TRUE(special.SetWindow(window));
    ASSERT_TRUE(special.Start(&item, 0, 0));
    // Start replaces 44 in its own m_Item by a number from 1 to 43. The loop below checks that no
    // later step draws a new one.
    const int chosen = special.m_Item.Effect();
    EXPECT_GE(chosen, 1);
    EXPECT_LE(chosen, 43);
    while (special.DrawNextWindowStep())
        EXPECT_EQ(special.m_Item.Effect(), chosen);
    EXPECT_EQ(special.m_nStep, 20u);
}

TEST_F(TransitionWindow, StartFailsWithoutAPictureAndWithoutAWindow)
{
    CImageSpecial special;
    EXPECT_FALSE(special.SetWindow(nullptr));
    CDataList unnamed;
    EXPECT_FALSE(special.Start(&unnamed, 0, 0));
    CDataList missing((folder.Path() / "missing.png").string().c_str());
    EXPECT_FALSE(special.Start(&missing, 0, 0));
    EXPECT_FALSE(special.Start(nullptr, 0, 0));
}

// One object is loaded, measured, rendered and then emptied by a failing load, so the checks
// depend on their order.
TEST_F(TransitionWindow, LoadersSizesAndUprightRendering)
{
    CImageSpecial special;
    // This system's resources hold no "IMAGE" resource.
    EXPECT_FALSE(special.LoadFromResource(4242));
    EXPECT_FALSE(special.LoadFromFile((folder.Path() / "missing.png").string().c_str()));

    ASSERT_TRUE(special.LoadFromFile(path.c_str()));
    SIZE himetric{}, pixels{};
    ASSERT_TRUE(special.GetPictureSizeHimetric(&himetric));
    // 80 * 2540 / 96 is 2116.67 and 60 * 2540 / 96 is 1587.5, both rounded to the nearest whole
    // number.
    EXPECT_EQ(himetric.cx, 2117); // 80 pixels at 96 dpi
    EXPECT_EQ(himetric.cy, 1588);
    ASSERT_TRUE(special.GetPictureSizePixels(nullptr, &pixels));
    EXPECT_EQ(pixels.cx, 80);
    EXPECT_EQ(pixels.cy, 60);

    TargetSurface target(80, 60);
    const RECT all{0, 0, 80, 60};
    ASSERT_TRUE(special.RenderPicture(target.Dc(), &all));
    // The target has the picture's size, so pixels map one to one. A picture drawn upside down
    // would fail at row 0 and at row 59.
    EXPECT_EQ(target.At(0, 0), Code(0, 0));
    EXPECT_EQ(target.At(3, 59), Code(3, 59));
    EXPECT_EQ(target.At(79, 10), Code(79, 10));

    // A stream that holds no picture leaves no picture.
    const unsigned long before = AssertionReportCount();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 16);
    std::memset(GlobalLock(block), 0x5A, 16);
    GlobalUnlock(block);
    IStream* stream = nullptr;
    // TRUE hands the memory block to the stream, so Release frees it and no GlobalFree follows.
    ASSERT_EQ(CreateStreamOnHGlobal(block, TRUE, &stream), S_OK);
    EXPECT_FALSE(special.LoadFromStream(stream));
    stream->Release();
    EXPECT_EQ(special.m_pPicture, nullptr);
    EXPECT_GT(AssertionReportCount(), before);
    SIZE none{};
    EXPECT_FALSE(special.GetPictureSizeHimetric(&none));
    EXPECT_TRUE(special.FreePicture());

    // The system palette: at most 256 entries; a second call frees the first.
    HPALETTE first = CreateSystemPalette();
    ASSERT_NE(first, nullptr);
    HPALETTE second = CreateSystemPalette();
    ASSERT_NE(second, nullptr);
    // GetObjectType gives 0 for a handle that is no longer a GDI object.
    EXPECT_EQ(GetObjectType(first), 0u);
    PALETTEENTRY entries[300];
    // Asking for 300 entries lets a palette of more than 256 show itself.
    EXPECT_LE(GetPaletteEntries(second, 0, 300, entries), 256u);
}

} // namespace
