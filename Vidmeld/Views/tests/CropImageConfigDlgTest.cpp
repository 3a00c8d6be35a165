// The crop canvas as its owner uses it, without a display: the title, the
// grey ground, the picture and the frames as a user sees them (written to
// crop-dialog.png), an empty crop rectangle shown as the whole picture
// until the first drag, and the crop frame keeping its place in percent
// when the canvas changes size.
#include "Platform/Window/HeadlessRender.h"
#include "Platform/Window/TestDriver.h"
#include "Platform/Window/WinUserDefs.h"
#include "Vidmeld/Views/CropImageConfigDlg.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr COLORREF kCropBlue = RGB(0, 0, 255);
constexpr COLORREF kCropRed = RGB(255, 0, 0);
constexpr COLORREF kPicture = RGB(40, 140, 90);

// The owner: it keeps the clip's crop rectangle and picture, and counts
// the canvas's change messages.
class OwnerDlg : public CDialog {
public:
    OwnerDlg() : CDialog(IDD_PICKCOLOR) {}
    Gdiplus::RectF crop;
    const Gdiplus::RectF* reported = nullptr;
    int changes = 0;

protected:
    afx_msg LRESULT OnCropChanged(WPARAM wParam, LPARAM lParam)
    {
        EXPECT_EQ(wParam, 0u);
        reported = reinterpret_cast<const Gdiplus::RectF*>(lParam);
        ++changes;
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(OwnerDlg, CDialog)
    ON_MESSAGE(kMsgCanvasItemChanged, OnCropChanged)
END_MESSAGE_MAP()

class CropCanvasTest : public ::testing::Test {
protected:
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
    void SetUp() override
    {
        Gdiplus::Graphics(&picture).Clear(
            Gdiplus::Color(255, GetRValue(kPicture), GetGValue(kPicture), GetBValue(kPicture)));
        ASSERT_TRUE(owner.Create(IDD_PICKCOLOR, nullptr));
        owner.MoveWindow(0, 0, 460, 360);
    }
    // As the owner does it: the rectangle and picture first, then the
    // window, shown, moved to its place and raised.
    void Open(Gdiplus::RectF rect, int width, int height)
    {
        owner.crop = rect;
        crop.AddItem(&owner.crop);
        crop.m_pImage = &picture;
        ASSERT_TRUE(crop.Create(IDD_CROPIMAGECONFIG, &owner));
        crop.ShowWindow(SW_SHOW);
        crop.MoveWindow(10, 10, width, height);
        ::SetWindowPos(crop.m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        owner.ShowWindow(SW_SHOW);
        crop.UpdateWindow();
        driver.Pump();
    }
    void TearDown() override
    {
        if (crop.GetSafeHwnd())
            crop.DestroyWindow();
        owner.DestroyWindow();
    }
    WindowPicture Render()
    {
        crop.Invalidate();
        WindowPicture shot;
        EXPECT_TRUE(RenderWindow(owner.m_hWnd, &shot));
        return shot;
    }
    // A client point of the crop canvas in the owner's picture.
    static COLORREF At(const WindowPicture& shot, CWnd& window, int x, int y)
    {
        CPoint p(x, y);
        window.ClientToScreen(&p);
        return shot.PixelAtScreen(p);
    }

    WindowTestDriver driver{1024, 768};
    Gdiplus::Bitmap picture{64, 48, PixelFormat32bppARGB};
    OwnerDlg owner;
    CCropImageConfigDlg crop{nullptr};
};

TEST_F(CropCanvasTest, TitleGroundPictureAndFramesAsShown)
{
    Open(Gdiplus::RectF(20, 20, 60, 60), 400, 300);
    EXPECT_EQ(crop.m_strTitle, CString("Crop:"));
    // The canvas: 10 .. 390 across, 40 .. 290 down; the crop frame at
    // 20 % to 80 % of it.
    EXPECT_EQ(crop.m_rcTitle, CRect(0, 10, 100, 40));
    EXPECT_EQ(crop.m_rcCanvas, CRect(10, 40, 390, 290));
    const CRect frame = *crop.ItemDisplayRect(0);
    EXPECT_EQ(frame, CRect(86, 90, 314, 240));

    WindowPicture shot = Render();
    ASSERT_TRUE(SavePicturePng(shot, (std::string(VM_TEST_OUTPUT_DIR) + "/crop-dialog.png").c_str()));
    EXPECT_EQ(At(shot, crop, 3, 3), RGB(114, 114, 114)) << "the grey ground";
    EXPECT_EQ(At(shot, crop, 200, 150), kPicture) << "the picture inside the frame";
    EXPECT_EQ(At(shot, crop, 30, 270), kPicture) << "the picture outside the frame";
    int light = 0;
    for (int y = 10; y < 40; ++y)
        for (int x = 0; x < 100; ++x)
            light += GetRValue(At(shot, crop, x, y)) > 180;
    EXPECT_GT(light, 20) << "the title in light grey";
    // The selected frame: blue dashes with gaps, and the eight handles.
    int blue = 0, other = 0;
    for (int x = frame.left + 8; x < frame.right - 8; ++x)
        (At(shot, crop, x, frame.top) == kCropBlue ? blue : other)++;
    EXPECT_GT(blue, 100);
    EXPECT_GT(other, 20) << "dashed";
    for (const CRect& handle : crop.m_rcHandles) {
        EXPECT_EQ(At(shot, crop, handle.left, handle.top), kCropBlue);
        EXPECT_EQ(At(shot, crop, handle.right, handle.bottom - 2), kCropBlue);
    }

    // Not selected, the frame shows in red, without handles.
    crop.m_nSelected = -1;
    shot = Render();
    ASSERT_TRUE(SavePicturePng(shot, (std::string(VM_TEST_OUTPUT_DIR) + "/crop-dialog-unselected.png").c_str()));
    EXPECT_EQ(At(shot, crop, frame.left, frame.top), kCropRed);
    EXPECT_EQ(At(shot, crop, frame.right, frame.bottom - 12), kPicture) << "no handle";
}

TEST_F(CropCanvasTest, EmptyCropIsTheWholePictureUntilTheFirstDrag)
{
    Open(Gdiplus::RectF(0, 0, 0, 0), 400, 300);
    EXPECT_EQ(*crop.ItemDisplayRect(0), crop.m_rcCanvas);
    EXPECT_EQ(owner.crop.Width, 0);
    // Handle 7 from the canvas's corner 76 across and 50 up: 80 % of it.
    driver.Drag(crop.m_hWnd, CPoint(390, 290), CPoint(314, 240));
    driver.Pump();
    EXPECT_FLOAT_EQ(owner.crop.X, 0);
    EXPECT_FLOAT_EQ(owner.crop.Y, 0);
    EXPECT_FLOAT_EQ(owner.crop.Width, 80);
    EXPECT_FLOAT_EQ(owner.crop.Height, 80);
    EXPECT_EQ(owner.changes, 1);
    EXPECT_EQ(owner.reported, &owner.crop) << "the owner's own rectangle";
}

TEST_F(CropCanvasTest, FrameKeepsItsPercentPlaceWhenResized)
{
    Open(Gdiplus::RectF(25, 20, 50, 40), 400, 300);
    for (const CSize size : {CSize(400, 300), CSize(600, 450), CSize(250, 200)}) {
        crop.MoveWindow(10, 10, size.cx, size.cy);
        driver.Pump();
        const CRect canvas = crop.m_rcCanvas, frame = *crop.ItemDisplayRect(0);
        EXPECT_NEAR(frame.left - canvas.left, canvas.Width() * 0.25, 1) << size.cx;
        EXPECT_NEAR(frame.top - canvas.top, canvas.Height() * 0.2, 1) << size.cx;
        EXPECT_NEAR(frame.Width(), canvas.Width() * 0.5, 1) << size.cx;
        EXPECT_NEAR(frame.Height(), canvas.Height() * 0.4, 1) << size.cx;
    }
    EXPECT_EQ(owner.changes, 0);
}

TEST_F(CropCanvasTest, EnterAndEscapeLeaveTheChildAlone)
{
    Open(Gdiplus::RectF(25, 20, 50, 40), 400, 300);
    crop.SendMessage(WM_COMMAND, IDOK, 0);
    crop.SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(::IsWindow(crop.m_hWnd));
}

} // namespace
