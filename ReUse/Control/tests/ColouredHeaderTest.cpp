// The coloured header on a report list: gradient rows, heading alignment by
// code, font choice and the scaled header height.
#include "ReUse/Control/SkinListEx/HeaderCtrlCl.h"

#include "Platform/Gdi/TextCheck.h"

#include "Platform/Window/tests/WindowTestSupport.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

namespace {

// Works on a real report list with two 120-pixel columns: header takes over the list's header
// window, a test sets its public fields, Render repaints, and At reads pixels in header
// coordinates. The columns end at x 240, so a point such as x 300 lies in the strip after the last
// heading.
class ColouredHeaderTest : public WindowTest {
protected:
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
    void SetUp() override
    {
        WindowTest::SetUp();
        top = Top(40, 40, 420, 200);
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 400, 180), CWnd::FromHandle(top), 7));
        list.InsertColumn(0, "Name", LVCFMT_LEFT, 120);
        list.InsertColumn(1, "Size", LVCFMT_LEFT, 120);
        list.InsertItem(0, "row");
        // The header window belongs to the list and is only attached to here, so the list has to
        // exist in report style first.
        ASSERT_TRUE(header.SubclassWindow(list.GetHeaderCtrl()->GetSafeHwnd()));
        header.m_strHeadings.Add("Name");
        header.m_strHeadings.Add("Size");
        // One alignment code per column, by position; "0" places a heading at the left.
        header.m_strFormat = "00";
        driver.Pump();
    }

    WindowPicture Render()
    {
        // Setting a plain field repaints nothing, so the header is invalidated before each
        // picture; without this a changed colour or format could go unseen.
        header.Invalidate();
        WindowPicture picture;
        EXPECT_TRUE(RenderWindow(top, &picture));
        return picture;
    }

    // A header point as a picture colour.
    COLORREF At(const WindowPicture& picture, int x, int y) const
    {
        // x and y count from the header's client corner, while the picture is read by screen
        // position.
        POINT p{x, y};
        ::ClientToScreen(header.GetSafeHwnd(), &p);
        return picture.PixelAtScreen(p);
    }

    // First and last x of dark (text) pixels inside a header column range.
    std::pair<int, int> TextSpan(const WindowPicture& picture, int from, int to) const
    {
        CRect client;
        header.GetClientRect(&client);
        // Both stay -1 when the range holds no dark pixel. Only the red channel is tested, so the
        // ground must keep red at 128 or more: the default gradient fails that from row 6 on,
        // where 171 - 6 * 8 = 123. Tests that look for text call UseWhiteFlat first.
        int first = -1;
        int last = -1;
        for (int x = from; x < to; ++x)
            for (int y = 0; y < client.bottom; ++y)
                if (GetRValue(At(picture, x, y)) < 128) {
                    if (first < 0)
                        first = x;
                    last = x;
                    break;
                }
        return {first, last};
    }

    // Rows of the header holding dark pixels.
    int TextHeight(const WindowPicture& picture) const
    {
        CRect client;
        header.GetClientRect(&client);
        // Counts from the first to the last dark row, both included, over the two columns; light
        // rows in between count too. Dark rows 4 and 13 give 10.
        int firstRow = -1;
        int lastRow = -1;
        for (int y = 0; y < client.bottom; ++y)
            for (int x = 0; x < 240; ++x)
                if (GetRValue(At(picture, x, y)) < 128) {
                    if (firstRow < 0)
                        firstRow = y;
                    lastRow = y;
                    break;
                }
        return firstRow < 0 ? 0 : lastRow - firstRow + 1;
    }

    void UseWhiteFlat()
    {
        // With step 0 each row keeps red at 255, so that TextSpan and TextHeight find text and not
        // the gradient.
        header.m_R = header.m_G = header.m_B = 255;
        header.m_nGradientStep = 0;
    }

    HWND top = nullptr;
    CListCtrl list;
    CHeaderCtrlCl header;
};

TEST_F(ColouredHeaderTest, DefaultsMatchTheSkin)
{
    // Not attached to a window, so these values come from construction alone.
    CHeaderCtrlCl fresh;
    EXPECT_EQ(fresh.m_strHeadings.GetSize(), 0);
    EXPECT_TRUE(fresh.m_strFormat.IsEmpty());
    EXPECT_EQ(fresh.m_R, 171);
    EXPECT_EQ(fresh.m_G, 199);
    EXPECT_EQ(fresh.m_B, 235);
    EXPECT_EQ(fresh.m_nGradientStep, 8);
    EXPECT_FLOAT_EQ(fresh.m_fHeightScale, 1.0f);
    EXPECT_EQ(fresh.m_pFont, nullptr);
    EXPECT_EQ(fresh.m_crText, RGB(0, 0, 0));
}

TEST_F(ColouredHeaderTest, GradientRowsDarkenAndClampAtZero)
{
    struct Case {
        int r, g, b, step;
        int row;
        COLORREF expected;
    };
    // Each channel is its start value less step times row, clamped at 0 on its own: with step 100,
    // row 2 gives 171 - 200 and 199 - 200, both 0, while blue is still 235 - 200 = 35.
    const Case cases[] = {
        {171, 199, 235, 8, 0, RGB(171, 199, 235)},
        {171, 199, 235, 8, 1, RGB(163, 191, 227)},
        {171, 199, 235, 8, 10, RGB(91, 119, 155)},
        {180, 180, 180, 0, 0, RGB(180, 180, 180)},
        {180, 180, 180, 0, 12, RGB(180, 180, 180)},
        {171, 199, 235, 100, 1, RGB(71, 99, 135)},
        {171, 199, 235, 100, 2, RGB(0, 0, 35)},
        {171, 199, 235, 100, 4, RGB(0, 0, 0)},
    };
    CRect client;
    header.GetClientRect(&client);
    // Row 12 is the lowest one read below, so a lower header would make those reads miss it.
    ASSERT_GT(client.bottom, 12);
    header.m_strHeadings.RemoveAll(); // no text in the way of the pixels
    for (const Case& c : cases) {
        header.m_R = c.r;
        header.m_G = c.g;
        header.m_B = c.b;
        header.m_nGradientStep = c.step;
        const WindowPicture picture = Render();
        // Inside a heading and in the strip right of the last one.
        EXPECT_EQ(At(picture, 60, c.row), c.expected) << "heading, step " << c.step << " row " << c.row;
        EXPECT_EQ(At(picture, 300, c.row), c.expected) << "strip, step " << c.step << " row " << c.row;
    }
}

TEST_F(ColouredHeaderTest, HeadingsThatWouldNotReadMoveTheWholeGradient)
{
    // White headings on the flat light grey: every row and the strip after
    // the last heading take the same darker grey.
    header.m_R = header.m_G = header.m_B = 180;
    header.m_nGradientStep = 0;
    header.m_crText = RGB(255, 255, 255);
    WindowPicture picture = Render();
    // The expected colour comes from the shared helper and is also pinned to 117, so a change in
    // the helper's result shows up here and not only in the header.
    const COLORREF darker = textcheck::ReadableGround(RGB(180, 180, 180), RGB(255, 255, 255));
    EXPECT_EQ(darker, RGB(117, 117, 117));
    EXPECT_EQ(At(picture, 300, 1), darker);
    EXPECT_EQ(At(picture, 300, 12), darker);
    // Black headings read on the default blue gradient: it stays as set.
    header.m_R = 171;
    header.m_G = 199;
    header.m_B = 235;
    header.m_nGradientStep = 8;
    header.m_crText = RGB(0, 0, 0);
    picture = Render();
    EXPECT_EQ(At(picture, 300, 0), RGB(171, 199, 235));
    EXPECT_EQ(At(picture, 300, 1), RGB(163, 191, 227));
}

TEST_F(ColouredHeaderTest, DrawGradientFillsAnyDeviceContext)
{
    CClientDC dc(&header);
    header.m_R = 10;
    header.m_G = 20;
    header.m_B = 30;
    header.m_nGradientStep = 5;
    // The right edge is left out but the bottom edge is filled: rows 0 to 3 are painted for a
    // height of 3. Row 3 is 10 - 15, clamped to 0, then 20 - 15 = 5 and 30 - 15 = 15.
    header.DrawGradient(&dc, CRect(0, 0, 4, 3));
    EXPECT_EQ(dc.GetPixel(0, 0), RGB(10, 20, 30));
    EXPECT_EQ(dc.GetPixel(3, 2), RGB(0, 10, 20));
    EXPECT_EQ(dc.GetPixel(3, 3), RGB(0, 5, 15)) << "the row below the rectangle is filled too";
    EXPECT_NE(dc.GetPixel(4, 0), RGB(10, 20, 30)) << "nothing right of the rectangle";
}

TEST_F(ColouredHeaderTest, AlignmentCodesPlaceTheText)
{
    UseWhiteFlat();
    struct Case {
        const char* format;
        const char* name;
    };
    // An unknown code and a missing one both fall back to centred text.
    const Case cases[] = {{"0", "left"}, {"1", "centre"}, {"2", "right"}, {"x", "other"}, {"", "missing"}};
    for (const Case& c : cases) {
        header.m_strFormat = c.format;
        const WindowPicture picture = Render();
        const auto [first, last] = TextSpan(picture, 0, 120);
        ASSERT_GE(first, 0) << c.name;
        const std::string code = c.format;
        if (code == "0") {
            EXPECT_GE(first, 3) << c.name;
            EXPECT_LE(first, 5) << c.name;
        } else if (code == "2") {
            // Column 0 ends at x 119, so 114 to 116 leaves a gap of 3 to 5 pixels, the mirror of
            // the left-aligned case.
            EXPECT_LE(last, 116) << c.name;
            EXPECT_GE(last, 114) << c.name;
        } else {
            // Compares the gap on the left, first, with the gap on the right, 119 - last. Text
            // from 45 to 74 gives 45 on both sides; the tolerance of 2 covers rounding and the
            // letters' own side space.
            EXPECT_NEAR(first, 119 - last, 2) << c.name << " is centred";
        }
    }
}

TEST_F(ColouredHeaderTest, FontFollowsTheParentUnlessOneIsSet)
{
    UseWhiteFlat();
    // W reaches up and y goes below the line, so the dark rows follow the font's size closely.
    header.m_strHeadings.SetAt(0, "Wy");
    header.m_strHeadings.SetAt(1, "Wy");
    CFont big;
    ASSERT_TRUE(big.CreateFont(24, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Sans"));
    CFont small;
    ASSERT_TRUE(small.CreateFont(10, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Sans"));
    // Twice the height leaves room for the 24-pixel font, which would otherwise be cut and measure
    // too low.
    header.m_fHeightScale = 2.0f;
    list.SetFont(&big); // the header's parent; lays the header out anew
    driver.Pump();

    const int parentFontHeight = TextHeight(Render());
    // Only the font used for painting changes here; Render repaints, so no new layout is needed.
    header.m_pFont = &small;
    const int ownFontHeight = TextHeight(Render());
    // More than 14 rows cannot come from the 10-pixel font, so the parent's font was used.
    EXPECT_GT(parentFontHeight, 14);
    EXPECT_GT(ownFontHeight, 0);
    EXPECT_LT(ownFontHeight, parentFontHeight);
}

TEST_F(ColouredHeaderTest, HeightScaleMovesTheFirstRow)
{
    // Half the system height is too low for the headings.
    textCheck.AllowCut("Name");
    textCheck.AllowCut("Size");
    auto relayout = [this] {
        // The scale takes effect when the list lays out its header, and this message makes the
        // list do so.
        list.SendMessage(WM_WINDOWPOSCHANGED);
        driver.Pump();
    };
    relayout();
    CRect system;
    header.GetWindowRect(&system);
    // Taken while the scale is still 1, as the base for both expected heights.
    const int systemHeight = system.Height();
    ASSERT_GT(systemHeight, 0);

    // Both heights are worked out from the system height, so 0.5 after 1.5 also shows that scales
    // do not build up on each other.
    for (float scale : {1.5f, 0.5f}) {
        header.m_fHeightScale = scale;
        relayout();
        CRect scaled;
        header.GetWindowRect(&scaled);
        // The product is cut, not rounded: a system height of 17 would give 25 at 1.5 and 8 at
        // 0.5.
        const int expected = static_cast<int>(systemHeight * scale);
        EXPECT_EQ(scaled.Height(), expected) << scale;
        CRect row;
        ASSERT_TRUE(list.GetItemRect(0, &row, LVIR_BOUNDS));
        EXPECT_EQ(row.top, expected) << "first row right below the header, scale " << scale;
    }
}

TEST_F(ColouredHeaderTest, LayoutReportsTheScaledArea)
{
    header.m_fHeightScale = 1.5f;
    RECT area{0, 0, 300, 200};
    WINDOWPOS pos{};
    HDLAYOUT layout{&area, &pos};
    header.m_fHeightScale = 1.0f;
    ASSERT_TRUE(header.Layout(&layout));
    const int systemHeight = pos.cy;
    // Layout moves the top of the area below the header, so the area is reset before the second
    // call.
    area = RECT{0, 0, 300, 200};
    header.m_fHeightScale = 1.5f;
    ASSERT_TRUE(header.Layout(&layout));
    EXPECT_EQ(pos.cy, static_cast<int>(systemHeight * 1.5f));
    EXPECT_EQ(area.top, pos.cy);
    EXPECT_EQ(pos.cx, 300);
}

TEST_F(ColouredHeaderTest, MissingHeadingTextPaintsOnlyTheGradient)
{
    UseWhiteFlat();
    // The list still has two columns; only the heading text and the code for column 1 are gone.
    header.m_strHeadings.RemoveAt(1);
    header.m_strFormat = "0";
    const WindowPicture picture = Render();
    EXPECT_GE(TextSpan(picture, 0, 120).first, 0);
    // Starts at 121 and stops before 239 to keep clear of the column's edges; -1 means no dark
    // pixel was found.
    EXPECT_EQ(TextSpan(picture, 121, 239).first, -1);
    EXPECT_EQ(At(picture, 180, 3), RGB(255, 255, 255));
}

} // namespace
