// The crop canvas on a real X display (a private Xvfb), in-process: xdotool
// drags the crop frame's bottom-right handle; the owner's rectangle grows
// and the screen shows the handle at its new place.
#include "Platform/Window/Presentation.h"
#include "Platform/Window/WinUserDefs.h"
#include "Vidmeld/Views/CropImageConfigDlg.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/ScreenPump.h"
#include "tests/support/TextCheck.h"
#include "tests/support/XvfbDriving.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using testwindows::PumpUntil;
using testwindows::ScreenPixel;

class DisplayCropOwner : public CDialog {
public:
    DisplayCropOwner() : CDialog(IDD_PICKCOLOR) {}
    Gdiplus::RectF crop{20, 20, 40, 40};
    int changes = 0;

protected:
    afx_msg LRESULT OnCropChanged(WPARAM, LPARAM)
    {
        ++changes;
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(DisplayCropOwner, CDialog)
    ON_MESSAGE(kMsgCanvasItemChanged, OnCropChanged)
END_MESSAGE_MAP()

} // namespace

TEST(CropImageConfigXvfbTest, HandleDraggedThroughXMovesTheFrame)
{
    testfiles::TextCheckScope textCheck;
    xvfbdriving::XvfbSession session(800, 600);
    ASSERT_TRUE(session.Ready()) << session.Failure();
    {
        Gdiplus::Bitmap picture(64, 48, PixelFormat32bppARGB);
        Gdiplus::Graphics(&picture).Clear(Gdiplus::Color(255, 200, 200, 200));
        DisplayCropOwner owner;
        ASSERT_TRUE(owner.Create(IDD_PICKCOLOR, nullptr));
        owner.MoveWindow(20, 20, 440, 340);
        CCropImageConfigDlg crop(nullptr);
        crop.AddItem(&owner.crop);
        crop.m_pImage = &picture;
        ASSERT_TRUE(crop.Create(IDD_CROPIMAGECONFIG, &owner));
        crop.ShowWindow(SW_SHOW);
        crop.MoveWindow(10, 10, 400, 300); // canvas 10 .. 390 by 40 .. 290
        owner.ShowWindow(SW_SHOW);
        EXPECT_TRUE(xvfbdriving::Settle());

        // Handle 7 at the frame's corner (238, 190), 76 across and 50 down.
        const CRect before = *crop.ItemDisplayRect(0);
        ASSERT_EQ(before, CRect(86, 90, 238, 190));
        CPoint from(238, 190), to(314, 240);
        crop.ClientToScreen(&from);
        crop.ClientToScreen(&to);
        ASSERT_TRUE(xvfbdriving::Drag(from, to));
        EXPECT_TRUE(PumpUntil([&] { return owner.changes > 0; }));
        EXPECT_FLOAT_EQ(owner.crop.Width, 60);
        EXPECT_FLOAT_EQ(owner.crop.Height, 60);

        // The repainted frame: handle 7's square at the new corner, not the old.
        EXPECT_TRUE(xvfbdriving::Settle());
        CPoint handle(314 - 3, 240 - 3), old(238 - 3, 190 - 3);
        crop.ClientToScreen(&handle);
        crop.ClientToScreen(&old);
        EXPECT_EQ(ScreenPixel(handle.x, handle.y), RGB(0, 0, 255));
        EXPECT_EQ(ScreenPixel(old.x, old.y), RGB(200, 200, 200));

        crop.DestroyWindow();
        owner.DestroyWindow();
    }
}
