// The cursor settings dialog's preview of the shipped arrow cursor at the
// cursor sizes a user picks: pictures "cursor-preview-16.png" and
// "cursor-preview-48.png" in the build folder.
#include "Platform/Window/DialogDriver.h"
#include "Platform/Window/TestDriver.h"
#include "Vidmeld/Panels/CursorSettingDlg.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The box of the pixels in the preview's cursor area that are not white.
CRect DrawnCursorBox(const WindowPicture& picture, const CRect& area)
{
    CRect box(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (picture.Pixel(x, y) != RGB(255, 255, 255)) {
                box.left = std::min<int>(box.left, x);
                box.top = std::min<int>(box.top, y);
                box.right = std::max<int>(box.right, x + 1);
                box.bottom = std::max<int>(box.bottom, y + 1);
            }
    return box;
}

class CursorPreviewSizeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.m_strProgramFolder = VM_PROGRAM_DIR;
        app.LoadSkinImages();
    }
    // The arrow previewed at a cursor size: the box of its drawn pixels.
    CRect PreviewAt(int size)
    {
        CRect box;
        CCursorSettingDlg dialog;
        dialog.m_values.cursorSize = size;
        dialogs.AnswerDialog(IDD_CURSORSETTING)
            .Do([&](HWND window) {
                auto* shown = dynamic_cast<CCursorSettingDlg*>(CWnd::FromHandlePermanent(window));
                ASSERT_NE(shown, nullptr);
                EXPECT_EQ(shown->m_strCursorPath.Right(9), "arrow.cur");
                const std::string png =
                    std::string(VM_TEST_OUTPUT_DIR) + "/cursor-preview-" + std::to_string(size) + ".png";
                driver.SavePng(window, png);
                WindowPicture picture;
                ASSERT_TRUE(RenderWindow(window, &picture));
                box = DrawnCursorBox(picture, shown->m_rcCursorArea);
            })
            .Press(IDCANCEL);
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        return box;
    }

    testfiles::TextCheckScope textCheck; // the dialog shows its texts whole and readable
    WindowTestDriver driver{1280, 800};
    DialogDriver dialogs{driver};
    CQorEditorApp app;
};

} // namespace

TEST_F(CursorPreviewSizeTest, TheArrowShowsAtTheSizeAUserSeesIt)
{
    // The cursor size is the size of the pointer as drawn, whatever clear
    // margin its canvas has: a 16-pixel arrow at 16, from the hotspot
    // corner.
    for (int size : {16, 48}) {
        SCOPED_TRACE(size);
        const CRect box = PreviewAt(size);
        EXPECT_EQ(box.TopLeft(), CPoint(300, 40));
        EXPECT_GE(box.Height(), size - 1);
        EXPECT_LE(box.Height(), size);
        EXPECT_GE(box.Width(), size / 3) << "the arrow keeps its proportions";
        EXPECT_LE(box.Width(), size * 2 / 3);
    }

    // The decoration's picture is the drawn part of the cursor, square.
    CCursorSettingDlg dialog;
    dialog.LoadPreviewCursor(CString(VM_PROGRAM_DIR) + "/Datas/Cursors/Images/arrow.cur");
    ASSERT_NE(dialog.m_hCursor, nullptr);
    EXPECT_EQ(dialog.m_szCursorCanvas, CSize(32, 32));
    EXPECT_EQ(dialog.m_nCursorDrawnSide, 19);
    CursorEffectItem item;
    dialog.StoreInto(item);
    ASSERT_TRUE(item.picture && item.picture->bitmap);
    BITMAP info{};
    ::GetObject(item.picture->bitmap.get(), sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 19);
    EXPECT_EQ(info.bmHeight, 19);
}
