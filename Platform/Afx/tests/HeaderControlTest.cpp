// The header control on its own: layout, hit testing, item changes with
// their notifications, display order, owner and custom drawn headings.
#include "Platform/Afx/AfxCommonControls.h"
#include "Platform/Window/tests/CommonControlTestSupport.h"

namespace {

// Drives a header window with HDM messages and simulated mouse input, then checks geometry,
// replies, notifications and painted pixels. MakeHeader builds two headings under the fixture's
// parent and ItemRect reads their positions back in header coordinates. Tests answer notifications
// through onNotify and read the recorded ones with Codes, clearing notes before an action that is
// counted on its own. The drawing tests install their handler or format first and then sample
// pixels, because the colour of a heading shows who drew it.
class HeaderControlTest : public CommonControlTest {
protected:
    // Heading 0 covers x 0 to 100 and heading 1 covers 100 to 180, so the rest of the 300 pixels
    // belongs to no item. The fixed mouse and pixel positions in the tests rely on these widths.
    HWND MakeHeader(DWORD style = HDS_BUTTONS)
    {
        HWND header = CreateWindowExA(0, WC_HEADERA, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 300, 20, parent,
                                      reinterpret_cast<HMENU>(4), nullptr, nullptr);
        Insert(header, 0, "Name", 100);
        Insert(header, 1, "Start", 80, HDF_RIGHT);
        return header;
    }
    static void Insert(HWND header, int index, const char* text, int width, int format = HDF_LEFT)
    {
        HDITEMA item{};
        item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
        item.pszText = const_cast<char*>(text);
        item.cxy = width;
        item.fmt = HDF_STRING | format;
        SendMessageA(header, HDM_INSERTITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    }
    static RECT ItemRect(HWND header, int index)
    {
        RECT r{};
        SendMessageA(header, HDM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
        return r;
    }
};

TEST_F(HeaderControlTest, LayoutHitTestAndOrder)
{
    HWND header = MakeHeader();
    RECT area{0, 0, 300, 200};
    WINDOWPOS pos{};
    // The structure holds only pointers, so the control writes its answer straight into area and
    // pos.
    HDLAYOUT layout{&area, &pos};
    ASSERT_TRUE(SendMessageA(header, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout)));
    EXPECT_GT(pos.cy, 10);
    EXPECT_EQ(area.top, pos.cy) << "the rest of the area starts below the header";
    EXPECT_EQ(pos.cx, 300);

    EXPECT_EQ(ItemRect(header, 1).left, 100);
    HDHITTESTINFO hit{};
    hit.pt = POINT{50, 10};
    EXPECT_EQ(SendMessageA(header, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 0);
    EXPECT_EQ(hit.flags, static_cast<UINT>(HHT_ONHEADER));
    // The divider's grab zone reaches past the edge at 100, so a point one pixel inside heading 1
    // still counts for item 0.
    hit.pt = POINT{101, 10};
    EXPECT_EQ(SendMessageA(header, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 0);
    EXPECT_EQ(hit.flags, static_cast<UINT>(HHT_ONDIVIDER)) << "the divider belongs to the item on its left";
    hit.pt = POINT{250, 10};
    EXPECT_EQ(SendMessageA(header, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), -1);
    EXPECT_EQ(hit.flags, static_cast<UINT>(HHT_NOWHERE));

    // The array lists item indexes from left to right. With {1, 0} the 80 wide item 1 starts at 0
    // and item 0 follows at 80; the indexes themselves don't change.
    int order[2] = {1, 0};
    ASSERT_TRUE(SendMessageA(header, HDM_SETORDERARRAY, 2, reinterpret_cast<LPARAM>(order)));
    EXPECT_EQ(ItemRect(header, 1).left, 0);
    EXPECT_EQ(ItemRect(header, 0).left, 80);
    EXPECT_EQ(SendMessageA(header, HDM_ORDERTOINDEX, 0, 0), 1);
    // Naming item 0 twice leaves item 1 without a place, so the array is no valid order and is
    // refused.
    int bad[2] = {0, 0};
    EXPECT_FALSE(SendMessageA(header, HDM_SETORDERARRAY, 2, reinterpret_cast<LPARAM>(bad)));
}

TEST_F(HeaderControlTest, ItemChangesNotifyAndCanBeRefused)
{
    HWND header = MakeHeader();
    HDITEMA change{};
    change.mask = HDI_WIDTH;
    change.cxy = 150;
    EXPECT_TRUE(SendMessageA(header, HDM_SETITEMA, 0, reinterpret_cast<LPARAM>(&change)));
    EXPECT_EQ(Codes(), (std::vector<UINT>{HDN_ITEMCHANGINGA, HDN_ITEMCHANGEDA}));
    // Answering TRUE to the "changing" notification vetoes the change, so the width read back
    // below is still 150 and not 10.
    onNotify = [](NMHDR* h) -> LRESULT { return h->code == HDN_ITEMCHANGINGA ? TRUE : 0; };
    change.cxy = 10;
    EXPECT_FALSE(SendMessageA(header, HDM_SETITEMA, 0, reinterpret_cast<LPARAM>(&change)));
    HDITEMA read{};
    char text[16] = "";
    read.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT;
    read.pszText = text;
    read.cchTextMax = sizeof text;
    ASSERT_TRUE(SendMessageA(header, HDM_GETITEMA, 0, reinterpret_cast<LPARAM>(&read)));
    EXPECT_EQ(read.cxy, 150);
    EXPECT_STREQ(text, "Name");
    // Without the refusing handler, the mouse input below meets a parent that lets changes
    // through.
    onNotify = nullptr;

    // A double click on a divider and a click on a heading.
    notes.clear();
    // The divider of item 0 sits at 150, the width set by the one accepted change.
    driver.DoubleClick(header, POINT{150, 10});
    EXPECT_EQ(Codes({HDN_DIVIDERDBLCLICKA}).size(), 1u);
    notes.clear();
    driver.Click(header, POINT{60, 10});
    EXPECT_EQ(Codes({HDN_ITEMCLICKA}).size(), 1u);
    notes.clear();
    driver.Drag(header, POINT{60, 10}, POINT{60, 60});
    EXPECT_TRUE(Codes({HDN_ITEMCLICKA}).empty()) << "a press released off the heading is no click";
}

// A header class that draws its owner-drawn headings itself.
class PaintedHeader : public CHeaderCtrl {
public:
    void DrawItem(LPDRAWITEMSTRUCT dis) override
    {
        items.push_back(dis->itemID);
        CDC::FromHandle(dis->hDC)->FillSolidRect(&dis->rcItem, RGB(0, 128, 0));
    }
    std::vector<UINT> items;
};

TEST_F(HeaderControlTest, OwnerDrawGoesToTheParentOrTheReflectingClass)
{
    HWND header = MakeHeader();
    std::vector<UINT> drawn;
    // The lambda fills drawn by reference, so drawn has to stay alive for as long as a draw
    // message can reach the parent.
    Handlers()[{parent, WM_DRAWITEM}] = [&](HWND, UINT, WPARAM, LPARAM lParam) -> LRESULT {
        auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        EXPECT_EQ(dis->CtlType, static_cast<UINT>(ODT_HEADER));
        drawn.push_back(dis->itemID);
        HBRUSH brush = CreateSolidBrush(RGB(200, 0, 0));
        FillRect(dis->hDC, &dis->rcItem, brush);
        DeleteObject(brush);
        return TRUE;
    };
    HDITEMA format{};
    // The mask names the format alone, so the width of 80 stays while the whole format value is
    // replaced.
    format.mask = HDI_FORMAT;
    format.fmt = HDF_OWNERDRAW;
    SendMessageA(header, HDM_SETITEMA, 1, reinterpret_cast<LPARAM>(&format));
    EXPECT_EQ(PixelAt(header, 120, 10), RGB(200, 0, 0));
    EXPECT_EQ(PixelAt(header, 50, 10), GetSysColor(COLOR_BTNFACE));
    // A single entry after two pixel reads means heading 0 was never handed to the parent and
    // heading 1 was drawn just once.
    EXPECT_EQ(drawn, (std::vector<UINT>{1}));

    // The host is a CWnd, so its message dispatch can pass WM_DRAWITEM back to the child's C++
    // object and its DrawItem override.
    CWnd host;
    ASSERT_TRUE(
        host.CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP | WS_VISIBLE, 0, 0, 300, 100, nullptr, nullptr));
    PaintedHeader painted;
    ASSERT_TRUE(painted.Create(WS_CHILD | WS_VISIBLE | HDS_BUTTONS, CRect(0, 0, 300, 20), &host, 8));
    HDITEM item{};
    item.mask = HDI_WIDTH | HDI_FORMAT;
    item.cxy = 90;
    item.fmt = HDF_OWNERDRAW;
    painted.InsertItem(0, &item);
    EXPECT_EQ(PixelAt(painted, 40, 10), RGB(0, 128, 0));
    EXPECT_EQ(painted.items, (std::vector<UINT>{0}));
    // Destroying the host takes the child window with it while both C++ objects still exist.
    host.DestroyWindow();
}

TEST_F(HeaderControlTest, CustomDrawCanSkipAHeading)
{
    HWND header = MakeHeader();
    onNotify = [](NMHDR* h) -> LRESULT {
        if (h->code != NM_CUSTOMDRAW)
            return 0;
        auto* cd = reinterpret_cast<NMCUSTOMDRAW*>(h);
        // The item stage is sent only if this first stage asks for it.
        if (cd->dwDrawStage == CDDS_PREPAINT)
            return CDRF_NOTIFYITEMDRAW;
        if (cd->dwDrawStage == CDDS_ITEMPREPAINT && cd->dwItemSpec == 0) {
            HBRUSH brush = CreateSolidBrush(RGB(0, 0, 160));
            FillRect(cd->hdc, &cd->rc, brush);
            DeleteObject(brush);
            // Skipping the default drawing keeps the control from painting its own heading over
            // the blue fill.
            return CDRF_SKIPDEFAULT;
        }
        return CDRF_DODEFAULT;
    };
    InvalidateRect(header, nullptr, TRUE);
    EXPECT_EQ(PixelAt(header, 50, 10), RGB(0, 0, 160));
    EXPECT_EQ(PixelAt(header, 170, 10), GetSysColor(COLOR_BTNFACE));
}

} // namespace
