// The owner-drawn header: gradient rows, placement of the heading text and
// the column image by alignment, the pressed offset, owner drawing switched
// on by a column image, and proportional column fitting.
#include "ReUse/Control/TreeList/NewHeaderCtrl.h"

#include "Platform/Gdi/tests/Canvas.h"
#include "Platform/Window/tests/WindowTestSupport.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// Checks a header control that paints its own headings, mostly by calling DrawItem on an
// off-screen canvas and measuring coloured pixels. The fixture builds three headings and a
// one-picture image list in pure red, so that image, text ink and background can be told apart by
// colour alone. Placement tests first switch to black on flat white, set a column image, draw one
// heading and compare the bounding boxes found. One test goes through real window painting
// instead, and the last checks column widths without drawing.
constexpr int kImageSize = 8;
constexpr int kHeaderHeight = 24;

// A grey canvas a heading is drawn on, in the header's GUI font.
struct HeadingCanvas : Canvas {
    HeadingCanvas(int width, int height) : Canvas(width, height, RGB(128, 128, 128))
    {
        oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    }
    // Runs before the base class destructor, so the canvas's DC still exists when the old font
    // goes back in.
    ~HeadingCanvas() { SelectObject(dc, oldFont); }
    int TextWidth(const char* text) const
    {
        SIZE size{};
        GetTextExtentPoint32A(dc, text, static_cast<int>(strlen(text)), &size);
        return size.cx;
    }
    // Bounding box of the pixels of `rect` that `match` accepts; empty when none.
    template <class Match> CRect Box(const CRect& rect, Match match) const
    {
        // Starts inside out, so the first match sets all four edges. Right and bottom are stored
        // one past the pixel, as CRect expects: a single match at (5, 7) gives (5, 7, 6, 8).
        CRect box(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x)
                if (match(At(x, y))) {
                    box.left = std::min<int>(box.left, x);
                    box.top = std::min<int>(box.top, y);
                    box.right = std::max<int>(box.right, x + 1);
                    box.bottom = std::max<int>(box.bottom, y + 1);
                }
        return box.left == INT_MAX ? CRect() : box;
    }
    CRect RedBox(const CRect& rect) const
    {
        return Box(rect, [](COLORREF c) { return c == kRed; });
    }
    // Text ink: dark pixels (black text on white).
    CRect InkBox(const CRect& rect) const
    {
        // The red image fails on its red channel and the untouched grey canvas sits exactly at
        // 128, so neither counts as ink.
        return Box(rect, [](COLORREF c) { return GetRValue(c) < 128 && GetGValue(c) < 128; });
    }

    HGDIOBJ oldFont = nullptr;
};

class NewHeaderTest : public WindowTest {
protected:
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(parentWnd.CreateEx(0, AfxRegisterWndClass(0, nullptr, ::GetSysColorBrush(COLOR_WINDOW)), "parent",
                                       WS_POPUP | WS_VISIBLE, 0, 0, 400, 100, nullptr, nullptr));
        ASSERT_TRUE(header.Create(WS_CHILD | WS_VISIBLE | HDS_HORZ | HDS_BUTTONS, CRect(0, 0, 400, kHeaderHeight),
                                  &parentWnd, 5));
        header.SetFont(CFont::FromHandle(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT))));
        // The headings cover x 0 to 150, 150 to 300 and 300 to 400; the pixel positions and
        // rectangles in the tests rely on these edges.
        SetColumns({{"Alpha", HDF_LEFT, 150}, {"Beta", HDF_RIGHT, 150}, {"Gamma", HDF_CENTER, 100}});

        // 32-bit bitmap pixels hold red in bits 16 to 23, the reverse of a COLORREF, where red is
        // the lowest byte.
        std::vector<DWORD> red(kImageSize * kImageSize, 0x00FF0000);
        CBitmap picture;
        ASSERT_TRUE(picture.CreateBitmap(kImageSize, kImageSize, 1, 32, red.data()));
        ASSERT_TRUE(images.Create(kImageSize, kImageSize, ILC_COLOR32, 1, 1));
        // The picture must land at index 0, the index the tests pass to SetSortImage.
        ASSERT_EQ(images.Add(&picture, static_cast<CBitmap*>(nullptr)), 0);
    }
    void TearDown() override
    {
        parentWnd.DestroyWindow();
        WindowTest::TearDown();
    }

    struct Column {
        const char* text;
        int format;
        int width;
    };
    // Replaces all headings. Deleting index 0 until none is left avoids tracking shifting indexes,
    // and inserting at the current count keeps the order given. New headings start without
    // HDF_OWNERDRAW, so a test that needs a column image sets it after this call.
    void SetColumns(const std::vector<Column>& columns)
    {
        while (header.GetItemCount() > 0)
            header.DeleteItem(0);
        for (const Column& c : columns) {
            HDITEM item{};
            item.mask = HDI_TEXT | HDI_FORMAT | HDI_WIDTH;
            item.pszText = const_cast<char*>(c.text);
            item.fmt = c.format | HDF_STRING;
            item.cxy = c.width;
            header.InsertItem(header.GetItemCount(), &item);
        }
    }
    int WidthOf(int column) const
    {
        HDITEM item{};
        item.mask = HDI_WIDTH;
        header.GetItem(column, &item);
        return item.cxy;
    }
    int FormatOf(int column) const
    {
        HDITEM item{};
        item.mask = HDI_FORMAT;
        header.GetItem(column, &item);
        return item.fmt;
    }

    // Black text on flat white, the look the placement tests read best.
    void UseWhiteFlat()
    {
        // With a step of 0 no row gets darker, so the whole background stays at 255.
        header.m_R = header.m_G = header.m_B = 255;
        header.m_nGradientStep = 0;
        header.m_crText = RGB(0, 0, 0);
    }

    // Draws one heading onto the canvas as the header's paint would.
    void DrawHeading(Canvas& canvas, int column, UINT state = 0)
    {
        // An ASSERT that fails here leaves only this helper; the calling test goes on.
        CRect rect;
        ASSERT_TRUE(header.GetItemRect(column, &rect));
        // Only the horizontal extent is taken from the control; the height is fixed, so that
        // expected rows count from 0.
        rect.top = 0;
        rect.bottom = kHeaderHeight;
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_HEADER;
        dis.CtlID = 5;
        dis.itemID = static_cast<UINT>(column);
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = state;
        dis.hwndItem = header.GetSafeHwnd();
        dis.hDC = canvas.dc;
        dis.rcItem = rect;
        header.DrawItem(&dis);
    }

    CWnd parentWnd;
    CNewHeaderCtrl header;
    CImageList images;
};

TEST_F(NewHeaderTest, StartsWithTheBlueGradientAndNoImages)
{
    CNewHeaderCtrl fresh;
    EXPECT_EQ(fresh.m_R, 171);
    EXPECT_EQ(fresh.m_G, 199);
    EXPECT_EQ(fresh.m_B, 235);
    EXPECT_EQ(fresh.m_nGradientStep, 8);
    EXPECT_EQ(fresh.m_crText, RGB(0, 0, 0));
    EXPECT_FALSE(fresh.m_bAutoFit);
    EXPECT_EQ(fresh.GetSortImage(0), -1);

    EXPECT_EQ(header.SetImageList(&images), nullptr);
    CImageList other;
    EXPECT_EQ(header.SetImageList(&other), &images) << "the previous list comes back";
}

TEST_F(NewHeaderTest, SortImageMakesTheHeadingOwnerDrawnAndKeepsItsAlignment)
{
    // Column 1 is the right-aligned one. HDF_RIGHT is a non-zero value, so losing the alignment
    // while setting the owner-draw flag would show.
    header.SetSortImage(1, 0);
    EXPECT_EQ(header.GetSortImage(1), 0);
    EXPECT_EQ(header.GetSortImage(0), -1);
    EXPECT_TRUE(FormatOf(1) & HDF_OWNERDRAW);
    EXPECT_EQ(FormatOf(1) & HDF_JUSTIFYMASK, HDF_RIGHT);
    EXPECT_FALSE(FormatOf(0) & HDF_OWNERDRAW);

    header.SetSortImage(1, -1);
    EXPECT_EQ(header.GetSortImage(1), -1);
    EXPECT_TRUE(FormatOf(1) & HDF_OWNERDRAW) << "a heading without image stays owner-drawn";
}

TEST_F(NewHeaderTest, GradientRowsDarkenClampAtZeroAndStayInsideTheHeading)
{
    struct Case {
        int r, g, b, step;
        int row;
        COLORREF expected;
    };
    // Each channel is the start value minus step times row, held at zero on its own. With step 8,
    // row 23 takes off 184: 171 falls to 0, 199 to 15 and 235 to 51. With step 100, row 2 leaves
    // only blue, 235 - 200 = 35.
    const Case cases[] = {
        {171, 199, 235, 8, 0, RGB(171, 199, 235)},
        {171, 199, 235, 8, 1, RGB(163, 191, 227)},
        {171, 199, 235, 8, 23, RGB(0, 15, 51)},
        {222, 222, 222, 0, 17, RGB(222, 222, 222)},
        {171, 199, 235, 100, 1, RGB(71, 99, 135)},
        {171, 199, 235, 100, 2, RGB(0, 0, 35)},
        {171, 199, 235, 100, 3, RGB(0, 0, 0)},
    };
    for (const Case& c : cases) {
        header.m_R = c.r;
        header.m_G = c.g;
        header.m_B = c.b;
        header.m_nGradientStep = c.step;
        // A heading colour that reads at the middle row, so that the
        // gradient stays as set (black on the steep one's black would not).
        header.m_crText = c.step >= 8 ? RGB(255, 255, 255) : RGB(0, 0, 0);
        // Four rows taller than the heading, which leaves grey rows below it to show any painting
        // past the bottom edge.
        HeadingCanvas canvas(400, kHeaderHeight + 4);
        DrawHeading(canvas, 0);
        // Right of the short text "Alpha", inside the first heading.
        EXPECT_EQ(canvas.At(140, c.row), c.expected) << "step " << c.step << " row " << c.row;
        EXPECT_EQ(canvas.At(150, c.row), RGB(128, 128, 128)) << "the next heading is not touched";
        EXPECT_EQ(canvas.At(140, kHeaderHeight), RGB(128, 128, 128)) << "nothing below the heading";
    }
}

TEST_F(NewHeaderTest, RightAlignedHeadingShowsItsImageAtTheLeftAndTheTextAtTheRight)
{
    UseWhiteFlat();
    header.SetImageList(&images);
    header.SetSortImage(1, 0);
    HeadingCanvas canvas(400, kHeaderHeight);
    DrawHeading(canvas, 1);
    // The margin is two blanks wide, and a third of it is the image's top offset. With a blank of
    // 3 pixels the margin is 6 and the image covers x 156 to 164 and y 2 to 10.
    const int space = 2 * canvas.TextWidth(" ");
    ASSERT_GT(space, 0);

    const CRect heading(150, 0, 300, kHeaderHeight);
    const CRect image = canvas.RedBox(heading);
    EXPECT_EQ(image, CRect(150 + space, space / 3, 150 + space + kImageSize, space / 3 + kImageSize));

    const CRect text = canvas.InkBox(heading);
    ASSERT_FALSE(text.IsRectEmpty());
    EXPECT_LE(text.right, 300 - space);
    // A few pixels of tolerance, since the last glyph need not fill its cell to the edge.
    EXPECT_GE(text.right, 300 - space - 3) << "the text ends at the right";
    EXPECT_GT(text.left, image.right);
}

TEST_F(NewHeaderTest, LeftAlignedHeadingShowsItsImageNearTheRightEnd)
{
    UseWhiteFlat();
    header.SetImageList(&images);
    // The image sits two first-character widths left of the text's right
    // edge; a multi-byte first character counts whole.
    for (const char* first : {"A", "\xC3\x89"}) {
        SCOPED_TRACE(first);
        const std::string heading = std::string(first) + "lpha";
        SetColumns({{heading.c_str(), HDF_LEFT, 150}});
        header.SetSortImage(0, 0);
        HeadingCanvas canvas(400, kHeaderHeight);
        DrawHeading(canvas, 0);
        const int space = 2 * canvas.TextWidth(" ");

        const CRect column(0, 0, 150, kHeaderHeight);
        const CRect image = canvas.RedBox(column);
        // Worked example: with a blank of 3 pixels and a first character of 7, the image starts at
        // 150 - 6 - 14 = 130. Measuring the bytes of a multi-byte character separately would give
        // another width and move it.
        const int imageLeft = 150 - space - 2 * canvas.TextWidth(first);
        EXPECT_EQ(image, CRect(imageLeft, space / 3, imageLeft + kImageSize, space / 3 + kImageSize));

        const CRect text = canvas.InkBox(column);
        ASSERT_FALSE(text.IsRectEmpty());
        EXPECT_GE(text.left, space);
        EXPECT_LE(text.left, space + 2) << "the text starts at the left";
        EXPECT_LT(text.right, image.left);
    }
}

TEST_F(NewHeaderTest, HeadingsWithoutImageOrListShowNoImage)
{
    UseWhiteFlat();
    HeadingCanvas canvas(400, kHeaderHeight);
    // Two ways to have no image share one canvas. Heading 0 has an index but is drawn before the
    // list is set; heading 2 is drawn with the list present but has index -1. The order matters,
    // as heading 0 drawn later would have its picture.
    header.SetSortImage(0, 0);
    DrawHeading(canvas, 0); // an image index but no list yet
    header.SetImageList(&images);
    header.SetSortImage(2, -1);
    DrawHeading(canvas, 2);
    EXPECT_TRUE(canvas.RedBox(CRect(0, 0, 400, kHeaderHeight)).IsRectEmpty());

    // The centred text sits around the middle of its heading.
    const CRect text = canvas.InkBox(CRect(300, 0, 400, kHeaderHeight));
    ASSERT_FALSE(text.IsRectEmpty());
    EXPECT_NEAR((text.left + text.right) / 2, 350, 2);
}

TEST_F(NewHeaderTest, PressedHeadingMovesItsTextRightAndDown)
{
    UseWhiteFlat();
    HeadingCanvas normal(400, kHeaderHeight);
    HeadingCanvas pressed(400, kHeaderHeight);
    DrawHeading(normal, 0);
    DrawHeading(pressed, 0, ODS_SELECTED);
    const CRect heading(0, 0, 150, kHeaderHeight);
    const CRect up = normal.InkBox(heading);
    const CRect down = pressed.InkBox(heading);
    ASSERT_FALSE(up.IsRectEmpty());
    EXPECT_EQ(down.left, up.left + 1);
    // An equal width shows that the text was shifted as a whole and not cut at an edge.
    EXPECT_EQ(down.Width(), up.Width());
    EXPECT_GT(down.top, up.top);
}

TEST_F(NewHeaderTest, TooNarrowHeadingDrawsNoText)
{
    UseWhiteFlat();
    HeadingCanvas canvas(400, kHeaderHeight);
    const int space = 2 * canvas.TextWidth(" ");
    // The heading is as wide as its two margins together, which leaves no room for text between
    // them.
    SetColumns({{"Alpha", HDF_LEFT, 2 * space}});
    DrawHeading(canvas, 0);
    EXPECT_TRUE(canvas.InkBox(CRect(0, 0, 2 * space, kHeaderHeight)).IsRectEmpty());
    EXPECT_EQ(canvas.At(0, 0), kWhite) << "the gradient is still painted";
}

TEST_F(NewHeaderTest, PaintingDrawsOwnerDrawnHeadingsThroughDrawItem)
{
    // Index -1 adds no picture but still switches the heading to owner drawing, so the window's
    // own paint has to reach DrawItem. Heading 1 is left alone for comparison; x 290 lies inside
    // it.
    header.SetSortImage(0, -1);
    header.m_crText = RGB(255, 255, 255); // reads on the gradient's middle: it stays as set
    WindowPicture picture;
    ASSERT_TRUE(RenderWindow(parentWnd.GetSafeHwnd(), &picture));
    EXPECT_EQ(picture.Pixel(140, 0), RGB(171, 199, 235));
    EXPECT_EQ(picture.Pixel(140, 1), RGB(163, 191, 227));
    EXPECT_NE(picture.Pixel(290, 1), RGB(163, 191, 227)) << "a heading without image keeps the system look";
}

TEST_F(NewHeaderTest, FitColumnsScalesTheOtherColumnsToTheParentWidth)
{
    struct Case {
        const char* name;
        BOOL autoFit;
        std::vector<int> widths;
        int parentWidth;
        // -1 excludes no column. The width that follows is what FitColumns sets aside, whatever
        // the column itself measures.
        int excluded;
        int excludedWidth;
        std::vector<int> expected;
    };
    // The others share the parent width less the excluded width in proportion, rounded down: 450
    // over a sum of 400 turns 100 into 112 and 300 into 337, so a pixel can stay unused. A sum of
    // zero leaves the widths at zero. When 300 is set aside from 200, the remainder counts as zero
    // and the other column shrinks to 0, while the excluded one keeps its 100.
    const Case cases[] = {
        {"proportional", TRUE, {100, 300}, 200, -1, 0, {50, 150}},
        {"excluded column keeps its width", TRUE, {100, 300, 50}, 500, 2, 50, {112, 337, 50}},
        {"already fitting", TRUE, {120, 80}, 200, -1, 0, {120, 80}},
        {"all widths zero", TRUE, {0, 0}, 200, -1, 0, {0, 0}},
        {"excluded wider than the parent", TRUE, {100, 300}, 200, 0, 300, {100, 0}},
        {"auto-fit off", FALSE, {100, 300}, 200, -1, 0, {100, 300}},
    };
    for (const Case& c : cases) {
        std::vector<Column> columns;
        for (int w : c.widths)
            columns.push_back({"x", HDF_LEFT, w});
        SetColumns(columns);
        // A popup without a border has a client area as wide as its window, so this width is also
        // the one available to the columns.
        parentWnd.SetWindowPos(nullptr, 0, 0, c.parentWidth, 100, SWP_NOZORDER | SWP_NOMOVE);
        header.m_bAutoFit = c.autoFit;
        header.FitColumns(c.excluded, c.excludedWidth);
        std::vector<int> widths;
        for (int i = 0; i < header.GetItemCount(); ++i)
            widths.push_back(WidthOf(i));
        EXPECT_EQ(widths, c.expected) << c.name;
    }
}

} // namespace
