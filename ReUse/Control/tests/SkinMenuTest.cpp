// CSkinMenu: owner-drawn conversion of a menu, item sizes, the painted
// item states and the hook that takes the frame off the menu windows.
#include "SkinMenuTestSupport.h"

#include "Platform/Window/HeadlessRender.h"
#include "Platform/Window/Menus.h"
#include "Platform/Window/TestDriver.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <string>

using namespace skinmenutest;

namespace {

constexpr UINT kMenuCopy = 101, kMenuPaste = 102, kAlpha = 201, kBeta = 202;

// Copy, grey Paste, a separator, More (Alpha, Beta).
HMENU MakeContextMenu()
{
    // The submenu comes first because MF_POPUP passes its handle where a command id would go.
    // Destroying the returned menu destroys the attached submenu too, so a caller frees one handle
    // only.
    HMENU more = CreatePopupMenu();
    AppendMenuA(more, MF_STRING, kAlpha, "&Alpha");
    AppendMenuA(more, MF_STRING, kBeta, "A rather long item text, 30 ch");
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, kMenuCopy, "&Copy\tCtrl+C");
    AppendMenuA(menu, MF_STRING | MF_GRAYED, kMenuPaste, "&Paste");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(more), "&More");
    return menu;
}

} // namespace

TEST(SkinMenu, MakeOwnerDrawKeepsIdsTextsAndStates)
{
    CSkinMenu skin;
    // Each pass converts a fresh menu with the same skin object. The flag shows only in the record
    // of the item that opens a submenu: -1 when it is FALSE, -2 when it is TRUE.
    for (BOOL topLevel : {FALSE, TRUE}) {
        HMENU menu = MakeContextMenu();
        EXPECT_EQ(skin.MakeOwnerDraw(menu, topLevel), 1);
        // RecordOf counts by position and returns null for an item that is not owner-drawn, so the
        // assertion below proves the conversion before a record is read. Position 2 is the
        // separator and 3 is More; Paste at 1 is checked by command id further down.
        const SkinMenuItem* copy = RecordOf(menu, 0);
        const SkinMenuItem* separator = RecordOf(menu, 2);
        const SkinMenuItem* more = RecordOf(menu, 3);
        const SkinMenuItem* beta = RecordOf(GetSubMenu(menu, 3), 1);
        ASSERT_TRUE(copy && separator && more && beta);
        EXPECT_EQ(copy->nId, static_cast<int>(kMenuCopy));
        EXPECT_STREQ(copy->strText, "&Copy\tCtrl+C");
        EXPECT_EQ(separator->nId, 0);
        EXPECT_EQ(more->nId, topLevel ? -2 : -1);
        EXPECT_STREQ(more->strText, "&More");
        EXPECT_EQ(beta->nId, static_cast<int>(kBeta)) << "submenus are converted too";
        EXPECT_EQ(GetMenuItemID(menu, 0), kMenuCopy);
        EXPECT_NE(GetSubMenu(menu, 3), nullptr) << "the item keeps its submenu";
        EXPECT_TRUE(GetMenuState(menu, kMenuPaste, MF_BYCOMMAND) & MF_GRAYED) << "grey stays grey";
        DestroyMenu(menu);
    }
    // A null menu is accepted and gives the same result as a converted one.
    EXPECT_EQ(skin.MakeOwnerDraw(nullptr, FALSE), 1);
}

TEST(SkinMenu, MeasureItemSizes)
{
    // The expected width depends on the average character width of the font in the screen DC, so
    // it is read at run time instead of being written as a number.
    HDC screen = GetDC(nullptr);
    TEXTMETRICA metrics{};
    GetTextMetricsA(screen, &metrics);
    ReleaseDC(nullptr, screen);
    ASSERT_GT(metrics.tmAveCharWidth, 0);

    struct Case {
        int id;
        const char* text;
        UINT width;
        UINT height;
    };
    // The text is 30 bytes long. With an average width of 7 it needs 210 pixels; with 6 or less,
    // 30 times 6 is 180 and the minimum applies.
    const UINT longWidth = std::max<UINT>(180u, 30u * static_cast<UINT>(metrics.tmAveCharWidth));
    const Case cases[] = {
        {0, "", 180, 2},                                        // separator
        {5, "Open", 180, 24},                                   // short text: the minimum
        {5, "A rather long item text, 30 ch", longWidth, 24},   // 30 bytes of average width
        {-1, "Sub", 180, 24},
    };
    CSkinMenu skin;
    for (const Case& c : cases) {
        // The record's address travels in itemData, as it does for a real menu item, so the record
        // has to outlive the MeasureItem call.
        SkinMenuItem record{c.id, c.text};
        MEASUREITEMSTRUCT item{};
        item.CtlType = ODT_MENU;
        item.itemData = reinterpret_cast<ULONG_PTR>(&record);
        skin.MeasureItem(&item);
        EXPECT_EQ(item.itemWidth, c.width) << c.text;
        EXPECT_EQ(item.itemHeight, c.height) << c.text;
    }
}

TEST(SkinMenu, DrawnItemStates)
{
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
    constexpr int kW = 200, kH = 24;
    CSkinMenu skin;
    const SkinMenuItem command{static_cast<int>(kMenuCopy), "Copy"};
    struct Case {
        const char* name;
        SkinMenuItem record;
        UINT state;
        // Black is also the colour an ItemCanvas starts with. It is expected here where the
        // selection is drawn smaller than the item.
        COLORREF corner;      // (0, 0): outside the deflated selection
        COLORREF iconColumn;  // (5, 12)
        COLORREF rest;        // (kW - 5, 12)
    };
    // A grey command paints the same selected or not. Id -1 fills the selection right into the
    // corner, while id -2 leaves the corner black as a command does.
    const Case cases[] = {
        {"plain", command, 0, kIconColumn, kIconColumn, kItemBack},
        {"selected", command, ODS_SELECTED, RGB(0, 0, 0), kSelectionGreen, kSelectionGreen},
        {"grey selected", command, ODS_SELECTED | ODS_GRAYED, kIconColumn, kIconColumn, kItemBack},
        {"submenu selected", {-1, "More"}, ODS_SELECTED, kSelectionGreen, kSelectionGreen, kSelectionGreen},
        {"submenu", {-1, "More"}, 0, kIconColumn, kIconColumn, kItemBack},
        {"top selected", {-2, "More"}, ODS_SELECTED, RGB(0, 0, 0), kSelectionGreen, kSelectionGreen},
    };
    for (const Case& c : cases) {
        // A new canvas for each case keeps the pixels of the previous state out of the samples.
        ItemCanvas canvas(kW, kH);
        DrawRecord(skin, canvas, c.record, c.state, kW, kH);
        EXPECT_EQ(canvas.At(0, 0), c.corner) << c.name;
        EXPECT_EQ(canvas.At(5, 12), c.iconColumn) << c.name;
        EXPECT_EQ(canvas.At(kW - 5, 12), c.rest) << c.name;
        // The three sampled points could miss a partial selection, so a grey item has its whole
        // middle row searched for the green.
        for (int x = 0; x < kW; ++x)
            if (c.state & ODS_GRAYED) {
                ASSERT_NE(canvas.At(x, 12), kSelectionGreen) << "a grey command shows no selection, x " << x;
            }
    }

    // The separator line runs 22 pixels in on the second row.
    ItemCanvas line(kW, 2);
    DrawRecord(skin, line, SkinMenuItem{0, ""}, 0, kW, 2);
    EXPECT_EQ(line.At(10, 1), kIconColumn);
    EXPECT_EQ(line.At(30, 1), kSeparator);
    EXPECT_EQ(line.At(kW - 1, 1), kItemBack);
    EXPECT_EQ(line.At(30, 0), kItemBack);

    // A checked command shows its mark where the plain one is indented by
    // seven spaces; the text of both starts 28 pixels in.
    SIZE indent{};
    ItemCanvas checked(kW, kH), plain(kW, kH);
    // The indent is measured on the canvas's own DC because seven spaces have no fixed width. If
    // they take 21 pixels, the mark is sought in columns 28 to 48 and the plain text from 49 on.
    GetTextExtentPoint32A(plain.Dc(), "       ", 7, &indent);
    ASSERT_GT(indent.cx, 2);
    DrawRecord(skin, checked, command, ODS_CHECKED, kW, kH);
    DrawRecord(skin, plain, command, 0, kW, kH);
    EXPECT_TRUE(checked.TextBetween(28, 28 + indent.cx, kH));
    EXPECT_FALSE(plain.TextBetween(20, 28 + indent.cx, kH));
    EXPECT_TRUE(plain.TextBetween(28 + indent.cx, kW, kH));
    EXPECT_FALSE(checked.TextBetween(0, 28, kH));

    // An item that opens a submenu (a tab and three spaces before its name)
    // starts its name where the commands beside it start theirs.
    auto firstTextColumn = [&](const ItemCanvas& canvas) {
        // The scan tests one column at a time from the left. It gives -1 for a picture without
        // text, and the assertion below keeps two blank pictures from passing as equal.
        for (int x = 0; x < kW; ++x)
            if (canvas.TextBetween(x, x + 1, kH))
                return x;
        return -1;
    };
    ItemCanvas submenu(kW, kH);
    DrawRecord(skin, submenu, SkinMenuItem{-1, "Copy"}, 0, kW, kH);
    ASSERT_GT(firstTextColumn(plain), 0);
    EXPECT_EQ(firstTextColumn(submenu), firstTextColumn(plain));

    EXPECT_EQ(skin.FindImageIndex(kMenuCopy), -1) << "no images loaded";
    // The result is the position in m_arrImageIds, not the id: 7 takes position 0, so kMenuCopy is
    // found at 1.
    skin.m_arrImageIds.Add(7);
    skin.m_arrImageIds.Add(kMenuCopy);
    EXPECT_EQ(skin.FindImageIndex(kMenuCopy), 1);
}

TEST(SkinMenu, HookTakesTheFrameOffTrackedMenus)
{
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
    WindowTestDriver driver(800, 600);
    CSkinOwner owner;
    CSkinMenu skin;
    // The owner's draw and measure handlers use this pointer without a check, so it is set before
    // a menu can send them anything.
    owner.skin = &skin;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr, nullptr));
    testfiles::TempFolder folder;
    const std::string png = (folder.Path() / "skinmenu.png").string();

    struct Seen {
        RECT window{};
        DWORD style = 0;
        DWORD exStyle = 0;
        COLORREF selected = 0;
        bool saved = false;
    };
    // TrackPopupMenu does not return until the menu closes, so the key press, the snapshot and the
    // dismissal are all arranged before it is called. Down selects the first item, which gives the
    // picture a selection to sample.
    auto track = [&](HMENU menu, bool save) {
        Seen seen;
        driver.PressInMenu({VK_DOWN});
        driver.WhenIdle([&] {
            HWND window = FindWindowA(MENU_WINDOW_CLASS, nullptr);
            // Without a menu window the result keeps its zeros. The WS_BORDER check on the plain
            // run and the size, colour and saved checks on the skinned run then fail.
            if (!window)
                return;
            GetWindowRect(window, &seen.window);
            seen.style = static_cast<DWORD>(GetWindowLongPtrA(window, GWL_STYLE));
            seen.exStyle = static_cast<DWORD>(GetWindowLongPtrA(window, GWL_EXSTYLE));
            WindowPicture picture;
            RenderWindow(window, &picture);
            seen.selected = picture.Pixel(10, 12);
            if (save)
                seen.saved = driver.SavePng(window, png);
        });
        driver.DismissMenu();
        TrackPopupMenu(menu, TPM_RETURNCMD, 150, 150, 0, owner.GetSafeHwnd(), nullptr);
        return seen;
    };

    // The menu is converted once and shown twice, so its items are the same both times and the
    // hook accounts for the difference in window size.
    HMENU menu = MakeContextMenu();
    skin.MakeOwnerDraw(menu, FALSE);
    const Seen plain = track(menu, false);
    EXPECT_TRUE(plain.style & WS_BORDER);

    // The second RemoveHook must return FALSE, which shows that the first one really cleared the
    // hook.
    skin.InstallHook(nullptr, TRUE);
    EXPECT_TRUE(skin.m_bHookEnabled);
    const Seen skinned = track(menu, true);
    EXPECT_TRUE(skin.RemoveHook());
    EXPECT_FALSE(skin.RemoveHook()) << "already removed";
    DestroyMenu(menu);

    EXPECT_FALSE(skinned.style & WS_BORDER);
    EXPECT_FALSE(skinned.exStyle & (WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE));
    // Comparing two windows keeps item widths out of the check: a menu 200 pixels wide with its
    // frame must be 194 wide with the hook.
    EXPECT_EQ(skinned.window.right - skinned.window.left, plain.window.right - plain.window.left - 6);
    EXPECT_EQ(skinned.window.bottom - skinned.window.top, plain.window.bottom - plain.window.top - 6);
    EXPECT_EQ(skinned.selected, kSelectionGreen) << "the first item is selected in the skin's green";
    EXPECT_TRUE(skinned.saved);
    EXPECT_FALSE(driver.Stalled());
    owner.DestroyWindow();
}
