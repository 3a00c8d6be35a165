// The text check of tests (Platform/Gdi/TextCheck.h) on real windows: what
// it records for texts cut by their room, for low contrast (by the text's
// size), for owner-drawn menu items painted without text, for a text drawn
// again over itself, for an edit's line off the middle of its box and for
// tiles without their picture, and what it leaves alone (texts that fit,
// partial repaints, drawing outside any window's paint).
#include "Platform/Gdi/TextCheck.h"
#include "Platform/GdiPlus/GdiPlus.h"
#include "Platform/Window/WinUser.h"
#include "WindowTestSupport.h"
#include "tests/support/TextCheck.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace {

using textcheck::Fault;

// Copies the findings of one kind out of the list the text check fills while windows paint. The
// copy outlives a later Reset. Most tests here follow one pattern: paint a window with a known
// text or picture, ask for the findings of the fault they expect, then reset and paint a variant
// that must leave the list empty.
std::vector<textcheck::Finding> FindingsOf(Fault fault)
{
    std::vector<textcheck::Finding> out;
    for (const textcheck::Finding& f : textcheck::Findings())
        if (f.fault == fault)
            out.push_back(f);
    return out;
}

// The check keeps its state outside the fixture, so each test starts with it emptied and switched
// on, and leaves it off and empty for the tests that follow. The helpers paint at once, so
// findings can be read as soon as they return.
class TextCheckTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        textcheck::Reset();
        textcheck::SetEnabled(true);
    }
    void TearDown() override
    {
        // The base tears down first, so whatever the check records meanwhile is dropped by the
        // Reset below.
        WindowTest::TearDown();
        textcheck::SetEnabled(false);
        textcheck::Reset();
    }

    // Gives `w` a paint that runs `paint` on its context and client
    // rectangle between BeginPaint and EndPaint, and paints it now.
    static void PaintWith(HWND w, std::function<void(HDC, const RECT&)> paint)
    {
        // The paint function is moved into the handler and runs again on each later WM_PAINT. A
        // function that captures a test's locals by reference therefore sees their new values in
        // the next Repaint, and must not run after they are gone.
        Handlers()[{w, WM_PAINT}] = [paint = std::move(paint)](HWND window, UINT, WPARAM, LPARAM) {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window, &ps);
            RECT client;
            GetClientRect(window, &client);
            paint(dc, client);
            EndPaint(window, &ps);
            return LRESULT(0);
        };
        Repaint(w);
    }
    // Marks the whole client area invalid and has WM_PAINT delivered before UpdateWindow returns,
    // without a pump.
    static void Repaint(HWND w)
    {
        InvalidateRect(w, nullptr, TRUE);
        UpdateWindow(w);
    }
    // Leaves the background mode transparent, so that the text drawn next stands on `ground` and
    // not on a box of its own.
    static void Fill(HDC dc, const RECT& client, COLORREF ground)
    {
        HBRUSH brush = CreateSolidBrush(ground);
        FillRect(dc, &client, brush);
        DeleteObject(brush);
        SetBkMode(dc, TRANSPARENT);
    }

    // A window whose paint fills its client in `ground` and draws `text`
    // with DrawText into `room` in `colour`.
    HWND Painting(const std::string& text, RECT room, COLORREF colour, COLORREF ground, UINT format = DT_SINGLELINE)
    {
        HWND w = Top(10, 10, 200, 60);
        // Captured by value, because the handler outlives this call. The room is copied once more
        // inside, since DrawTextA takes a rectangle it may write to.
        PaintWith(w, [=](HDC dc, const RECT& client) {
            Fill(dc, client, ground);
            SetTextColor(dc, colour);
            RECT r = room;
            DrawTextA(dc, text.c_str(), -1, &r, format);
        });
        return w;
    }
};

} // namespace

TEST_F(TextCheckTest, RecordsATextCutByItsRectangleWithTheWindow)
{
    HWND w = Painting("Reflected light", RECT{5, 5, 40, 30}, RGB(0, 0, 0), RGB(255, 255, 255));
    SetWindowTextA(w, "Narrow");
    // Painting has already painted once, before the window had its title. The reset drops that
    // finding, so the one from the repaint carries the title.
    textcheck::Reset();
    Repaint(w);
    const std::vector<textcheck::Finding> cut = FindingsOf(Fault::Cut);
    ASSERT_FALSE(cut.empty());
    EXPECT_EQ(cut.front().text, "Reflected light");
    EXPECT_NE(cut.front().window.find("\"Narrow\""), std::string::npos) << cut.front().window;
    EXPECT_EQ(cut.front().rect.right, 40);
    // A text that was cut does not count as shown, though part of it reached the window.
    EXPECT_FALSE(testfiles::TextCheckScope::WasShown("Reflected light"));

    textcheck::Reset();
    Painting("Reflected light", RECT{5, 5, 190, 30}, RGB(0, 0, 0), RGB(255, 255, 255));
    EXPECT_TRUE(textcheck::Findings().empty());
    EXPECT_TRUE(testfiles::TextCheckScope::WasShown("Reflected light"));
}

TEST_F(TextCheckTest, APartialRepaintOrAHiddenTextIsNotACut)
{
    HWND w = Painting("Reflected light", RECT{5, 5, 190, 30}, RGB(0, 0, 0), RGB(255, 255, 255));
    textcheck::Reset();
    // The update region limits drawing to x 20 to 30, which cuts the text in this pass, but the
    // rest of it is already on the window from the paint before.
    RECT part{20, 0, 30, 60}; // through the middle of the text
    InvalidateRect(w, &part, TRUE);
    UpdateWindow(w);
    EXPECT_TRUE(textcheck::Findings().empty());
    // Wholly outside its window: hidden, not cut.
    Painting("Reflected light", RECT{300, 5, 500, 30}, RGB(0, 0, 0), RGB(255, 255, 255), DT_SINGLELINE | DT_NOCLIP);
    EXPECT_TRUE(textcheck::Findings().empty());
    // Off the window's edge: cut.
    Painting("Reflected light", RECT{150, 5, 400, 30}, RGB(0, 0, 0), RGB(255, 255, 255), DT_SINGLELINE | DT_NOCLIP);
    // The room reaches to 400 and DT_NOCLIP ignores it anyway, so it is the 200-pixel window that
    // cuts the text starting at 150.
    EXPECT_EQ(FindingsOf(Fault::Cut).size(), 1u);
}

TEST_F(TextCheckTest, RecordsTextBelowItsContrastFloor)
{
    Painting("White on light grey", RECT{5, 5, 190, 30}, RGB(255, 255, 255), RGB(180, 180, 180));
    const std::vector<textcheck::Finding> low = FindingsOf(Fault::LowContrast);
    ASSERT_EQ(low.size(), 1u);
    EXPECT_EQ(low.front().text, "White on light grey");
    // The detail names the text's colour in hex.
    EXPECT_NE(low.front().detail.find("#FFFFFF"), std::string::npos) << low.front().detail;
    textcheck::Reset();
    Painting("White on dark grey", RECT{5, 5, 190, 30}, RGB(255, 255, 255), RGB(89, 89, 89));
    EXPECT_TRUE(textcheck::Findings().empty());
    EXPECT_NEAR(textcheck::ContrastRatio(RGB(255, 255, 255), RGB(0, 0, 0)), 21.0, 0.01);
    // 21:1 is the highest ratio there is. Grey 118 on white comes out just above the floor of
    // 4.5:1, so a small error in the formula would show here.
    EXPECT_NEAR(textcheck::ContrastRatio(RGB(118, 118, 118), RGB(255, 255, 255)), 4.54, 0.01);

    // The readable ground: the smallest step toward black for a light
    // text, toward white for a dark one; a ground that reads stays.
    EXPECT_EQ(textcheck::ReadableStep(RGB(180, 180, 180), RGB(255, 255, 255)), 7);
    // Seven steps take away 35 percent: 180 * 0.65 = 117, about 4.6:1 against white. Six steps
    // would give 126, only about 4.1:1.
    EXPECT_EQ(textcheck::ReadableGround(RGB(180, 180, 180), RGB(255, 255, 255)), RGB(117, 117, 117));
    // Black text needs a lighter ground, and steps toward white are negative.
    EXPECT_LT(textcheck::ReadableStep(RGB(40, 40, 40), RGB(0, 0, 0)), 0);
    EXPECT_GE(textcheck::ContrastRatio(textcheck::ReadableGround(RGB(40, 40, 40), RGB(0, 0, 0)), RGB(0, 0, 0)), 3.0);
    // White on grey 89 is about 7:1 already, so the ground comes back unchanged.
    EXPECT_EQ(textcheck::ReadableGround(RGB(89, 89, 89), RGB(255, 255, 255)), RGB(89, 89, 89));
    EXPECT_EQ(textcheck::Shade(RGB(100, 200, 0), -20), RGB(255, 255, 255));
    // Step 10 goes half way to black, so each channel is halved, while step -20 above goes all the
    // way to white.
    EXPECT_EQ(textcheck::Shade(RGB(100, 200, 0), 10), RGB(50, 100, 0));
}

TEST_F(TextCheckTest, GdiPlusTextCutByItsLayoutRectangle)
{
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    // GDI+ has to be started before its first object is made. The graphics, font and brush live
    // inside the paint function, so they are gone by the time of the shutdown at the end.
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    HWND w = Top(10, 10, 200, 130);
    // Captured by reference, so changing it and repainting switches the same window to the wide
    // layout.
    bool narrow = true;
    PaintWith(w, [&](HDC dc, const RECT&) {
        Gdiplus::Graphics g(dc);
        g.Clear(Gdiplus::Color(255, 255, 255, 255));
        Gdiplus::Font font(u"Arial", 12, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
        Gdiplus::SolidBrush black(Gdiplus::Color(255, 0, 0, 0));
        Gdiplus::StringFormat format;
        // Without this flag the text would wrap at the 30-pixel edge instead of being cut by it.
        format.SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap);
        const Gdiplus::RectF room(5, 5, narrow ? 30.0f : 190.0f, 20);
        g.DrawString(u"Wrapped words stay whole", -1, &font, room, &format, &black);
        // Wrapped into a narrow column: breaks between words only.
        g.DrawString(u"we strongly recommend you to read the guide", -1, &font, Gdiplus::RectF(5, 28, 95, 95),
                     nullptr, &black);
    });
    const std::vector<textcheck::Finding> cut = FindingsOf(Fault::Cut);
    // Exactly one finding also shows that the wrapped column, drawn in the same paint, was not
    // taken for a cut.
    ASSERT_EQ(cut.size(), 1u) << cut.back().text;
    EXPECT_EQ(cut.front().text, "Wrapped words stay whole");
    EXPECT_TRUE(FindingsOf(Fault::BrokenWord).empty());
    textcheck::Reset();
    narrow = false;
    Repaint(w);
    EXPECT_TRUE(textcheck::Findings().empty());
    EXPECT_TRUE(testfiles::TextCheckScope::WasShown("Wrapped words stay whole"));
    Gdiplus::GdiplusShutdown(token);
}

TEST_F(TextCheckTest, DrawingIntoAPictureOutsideAPaintIsNotChecked)
{
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 20, 20);
    HGDIOBJ old = SelectObject(memory, bitmap);
    // No BeginPaint is active here, so the text belongs to no window's paint and is neither
    // checked nor listed as shown.
    TextOutA(memory, 0, 0, "a caption over a frame", 22);
    // A bitmap cannot be deleted while it is selected into a context, so the old one goes back
    // first.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    EXPECT_TRUE(textcheck::Findings().empty());
    EXPECT_TRUE(textcheck::Shown().empty());
}

TEST_F(TextCheckTest, OwnerDrawnMenuItemPaintedWithoutText)
{
    HWND owner = Top(100, 100, 300, 200);
    SetForegroundWindow(owner);
    HMENU menu = CreatePopupMenu();
    // The items are added as strings and only then made owner-drawn. The finding still names the
    // second one "Copy", without the tab and the shortcut.
    AppendMenuA(menu, MF_STRING, 1, "Cut\tCtrl+X");
    AppendMenuA(menu, MF_STRING, 2, "Copy\tCtrl+C");
    // For an owner-drawn item the last argument is its own data, which the draw handler receives
    // as itemData and uses to tell the two apart.
    ModifyMenuA(menu, 0, MF_BYPOSITION | MF_OWNERDRAW, 1, reinterpret_cast<LPCSTR>(1));
    ModifyMenuA(menu, 1, MF_BYPOSITION | MF_OWNERDRAW, 2, reinterpret_cast<LPCSTR>(2));
    Handlers()[{owner, WM_MEASUREITEM}] = [](HWND, UINT, WPARAM, LPARAM l) {
        auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
        m->itemWidth = 120;
        m->itemHeight = 20;
        return LRESULT(TRUE);
    };
    // The first item gets its text, the second only a background.
    Handlers()[{owner, WM_DRAWITEM}] = [](HWND, UINT, WPARAM, LPARAM l) {
        auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(l);
        FillRect(d->hDC, &d->rcItem, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        SetBkMode(d->hDC, TRANSPARENT);
        // The second item does call DrawTextA, but with spaces only, which must count as no text.
        if (d->itemData == 1)
            DrawTextA(d->hDC, "Cut", -1, &d->rcItem, DT_SINGLELINE | DT_VCENTER);
        else
            DrawTextA(d->hDC, "       ", -1, &d->rcItem, DT_SINGLELINE | DT_VCENTER);
        return LRESULT(TRUE);
    };
    // Arranged beforehand, because TrackPopupMenu does not return until the menu closes.
    driver.DismissMenu();
    TrackPopupMenu(menu, TPM_RETURNCMD, 150, 150, 0, owner, nullptr);
    DestroyMenu(menu);
    const std::vector<textcheck::Finding> empty = FindingsOf(Fault::MenuItemWithoutText);
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty.front().text, "Copy");
    // #32768 is the window class of menus, so the finding points at the popup and not at its
    // owner.
    EXPECT_NE(empty.front().window.find("#32768"), std::string::npos) << empty.front().window;
    EXPECT_TRUE(testfiles::TextCheckScope::WasShown("Cut"));
}

TEST_F(TextCheckTest, TextBelowTheFloorOfItsSizeIsFound)
{
    // Paints one line in a window of its own and destroys the window; the findings stay in the
    // list afterwards.
    auto paintAt = [&](int height, int weight, COLORREF colour) {
        HWND w = Top(10, 10, 300, 80);
        PaintWith(w, [=](HDC dc, const RECT& client) {
            Fill(dc, client, RGB(255, 255, 255));
            LOGFONTA lf{};
            // A negative height asks for the size of the characters themselves, without the extra
            // leading of the line.
            lf.lfHeight = -height;
            lf.lfWeight = weight;
            std::strcpy(lf.lfFaceName, "Arial");
            HFONT font = CreateFontIndirectA(&lf);
            HGDIOBJ old = SelectObject(dc, font);
            SetTextColor(dc, colour);
            TextOutA(dc, 5, 5, "Grey words", 10);
            // The font must be out of the context before it is deleted.
            SelectObject(dc, old);
            DeleteObject(font);
        });
        DestroyWindow(w);
    };
    // Grey 100 on white: 5.9:1; grey 130: 3.9:1.
    paintAt(13, FW_NORMAL, RGB(100, 100, 100));
    EXPECT_TRUE(FindingsOf(Fault::LowContrast).empty()) << "normal text reads at the floor";
    paintAt(13, FW_NORMAL, RGB(130, 130, 130));
    ASSERT_EQ(FindingsOf(Fault::LowContrast).size(), 1u) << "normal text below its floor";
    EXPECT_NE(FindingsOf(Fault::LowContrast).front().detail.find("below 4.5:1"), std::string::npos);
    // The two large sizes below use the same grey 130 that has just failed, so the earlier finding
    // has to go first.
    textcheck::Reset();
    paintAt(26, FW_NORMAL, RGB(130, 130, 130));
    EXPECT_TRUE(FindingsOf(Fault::LowContrast).empty()) << "large text reads at 3:1";
    paintAt(20, FW_BOLD, RGB(130, 130, 130));
    EXPECT_TRUE(FindingsOf(Fault::LowContrast).empty()) << "large bold text reads at 3:1";
    EXPECT_TRUE(textcheck::LargeText(24, FW_NORMAL));
    // Bold counts as large from 14 points, about 18.7 pixels at 96 dpi, so 18 falls short while
    // the 20 above passes. Regular text needs 18 points, which is 24 pixels.
    EXPECT_FALSE(textcheck::LargeText(18, FW_BOLD));
}

TEST_F(TextCheckTest, ATextDrawnAgainOverItselfInOnePaint)
{
    // Twice a pixel apart (a fake bold, a second pass): recorded once.
    HWND w = Top(10, 10, 240, 80);
    // The paint function reads both by reference, so setting `passes` to 1 later changes the next
    // repaint.
    int passes = 2, shift = 1;
    PaintWith(w, [&](HDC dc, const RECT& client) {
        Fill(dc, client, RGB(255, 255, 255));
        for (int i = 0; i < passes; ++i)
            TextOutA(dc, 10 + i * shift, 10 + i * shift, "Heavy", 5);
        TextOutA(dc, 10, 40, "Heavy", 5); // the same word elsewhere is another text
    });
    const std::vector<textcheck::Finding> twice = FindingsOf(Fault::DrawnTwice);
    ASSERT_EQ(twice.size(), 1u);
    EXPECT_EQ(twice.front().text, "Heavy");

    // Once, and again in the next paint: nothing.
    textcheck::Reset();
    passes = 1;
    // Two paints in a row put the same word in the same place. Only repeats within one paint
    // count, so this must stay silent.
    Repaint(w);
    Repaint(w);
    EXPECT_TRUE(textcheck::Findings().empty());
    // A decoration under the text (an emboss's shadow) is no second text.
    textcheck::Reset();
    PaintWith(w, [&](HDC dc, const RECT& client) {
        Fill(dc, client, RGB(255, 255, 255));
        {
            // Marks the text drawn during its lifetime as decoration. The block ends before the
            // real text is drawn, so that one is checked as usual. The shadow is white on white
            // and would have no contrast either.
            textcheck::Decoration shadow;
            SetTextColor(dc, RGB(255, 255, 255));
            TextOutA(dc, 11, 11, "Heavy", 5);
        }
        SetTextColor(dc, RGB(0, 0, 0));
        TextOutA(dc, 10, 10, "Heavy", 5);
    });
    // Adds a failure for each finding instead of testing for an empty list, so the output says
    // what was recorded.
    for (const textcheck::Finding& f : textcheck::Findings())
        ADD_FAILURE() << textcheck::FaultName(f.fault) << ": " << f.text << " " << f.detail;
}

TEST_F(TextCheckTest, ASingleLineEditCentresItsTextInATallBox)
{
    HWND w = Top(10, 10, 300, 120);
    HWND edit = CreateWindowExA(0, "EDIT", "640", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10, 120, 40, w, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    Repaint(edit);
    EXPECT_TRUE(FindingsOf(Fault::EditNotCentred).empty());
    EXPECT_TRUE(testfiles::TextCheckScope::WasShown("640"));
    // The text's glyphs (in the edit's own pixels) sit in the middle of the box.
    RECT glyphs{};
    // A later entry overwrites an earlier one, so the rectangle is that of the last time the text
    // was shown.
    for (const textcheck::ShownText& t : textcheck::Shown())
        if (t.text == "640")
            glyphs = t.rect;
    // The rectangle stays empty if the text was never shown, which would make the distances below
    // meaningless.
    ASSERT_GT(glyphs.bottom, glyphs.top);
    const int above = int(glyphs.top), below = 40 - int(glyphs.bottom);
    // Allows a few pixels of difference, since glyphs rarely fill their line evenly: 12 above and
    // 15 below would pass, 10 and 15 would not.
    EXPECT_LE(std::abs(above - below), 4) << above << " above, " << below << " below";

    // A line placed against the top of a tall box is recorded.
    textcheck::CheckEditLine(edit, "640", RECT{0, 0, 120, 40}, 0, 16);
    EXPECT_EQ(FindingsOf(Fault::EditNotCentred).size(), 1u);
}

TEST_F(TextCheckTest, PicturesThatArePaintedAndPicturesThatAreNot)
{
    HWND w = Top(10, 10, 100, 100);
    textcheck::RecordPictureMissing(w, "Select", RECT{0, 0, 40, 40});
    ASSERT_EQ(FindingsOf(Fault::PictureMissing).size(), 1u);
    EXPECT_EQ(FindingsOf(Fault::PictureMissing).front().text, "Select");
    textcheck::SetEnabled(false);
    textcheck::RecordPictureMissing(w, "Move", RECT{0, 0, 40, 40});
    // Switching the check off keeps what was already recorded, so the count stays at 1 and does
    // not drop to 0.
    EXPECT_EQ(FindingsOf(Fault::PictureMissing).size(), 1u) << "only while the check is on";
}

TEST_F(TextCheckTest, APictureButtonWithoutItsPictureIsFound)
{
    HWND w = Top(10, 10, 200, 100);
    HBITMAP bitmap = CreateBitmap(8, 8, 1, 32, nullptr);
    struct Case {
        const char* name;
        DWORD style;
        UINT imageType;
        HANDLE image;
        size_t found;
    };
    // The last two rows carry the picture style but get no image, and they alone must be found.
    // The first row has no image either, but its style does not ask for one.
    const Case cases[] = {
        {"plain push button", BS_PUSHBUTTON, 0, nullptr, 0},
        {"bitmap button with its bitmap", BS_PUSHBUTTON | BS_BITMAP, IMAGE_BITMAP, bitmap, 0},
        {"icon button with its icon", BS_PUSHBUTTON | BS_ICON, IMAGE_ICON, LoadIconA(nullptr, IDI_INFORMATION), 0},
        {"bitmap button without one", BS_PUSHBUTTON | BS_BITMAP, 0, nullptr, 1},
        {"icon button without one", BS_PUSHBUTTON | BS_ICON, 0, nullptr, 1},
    };
    for (const Case& c : cases) {
        // Clears the findings of the row before, so that the count belongs to this button.
        textcheck::Reset();
        HWND button = CreateWindowExA(0, "BUTTON", "", WS_CHILD | WS_VISIBLE | c.style, 10, 10, 60, 40, w, nullptr,
                                      nullptr, nullptr);
        ASSERT_NE(button, nullptr);
        // The picture is set before the forced repaint, so a button that has one is not painted
        // without it.
        if (c.image)
            SendMessageA(button, BM_SETIMAGE, c.imageType, reinterpret_cast<LPARAM>(c.image));
        Repaint(button);
        EXPECT_EQ(FindingsOf(Fault::PictureMissing).size(), c.found) << c.name;
        DestroyWindow(button);
    }
    // Each button was destroyed in its own round, so nothing on the window uses the bitmap any
    // more.
    DeleteObject(bitmap);
}
