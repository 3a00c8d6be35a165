// The class library's list-control wrappers: owner drawing reflected to
// CListBox and CComboBox, the calls of CSliderCtrl, CProgressCtrl and
// CScrollBar, slider custom draw through ON_NOTIFY_REFLECT, and the scroll
// members of CWnd.
#include "Platform/Window/tests/WindowTestSupport.h"

#include "Platform/Afx/AfxListControls.h"
#include "Platform/Window/CommCtrl.h"

#include <cstring>

namespace {

// Counts the draw and measure requests that the parent's own map handles; both counts must stay 0
// while the child controls serve themselves.
class CListParentWnd : public CWnd {
public:
    int parentDraws = 0;
    int parentMeasures = 0;

protected:
    afx_msg void OnDrawItem(int, LPDRAWITEMSTRUCT) { ++parentDraws; }
    afx_msg void OnMeasureItem(int, LPMEASUREITEMSTRUCT) { ++parentMeasures; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CListParentWnd, CWnd)
ON_WM_DRAWITEM()
ON_WM_MEASUREITEM()
END_MESSAGE_MAP()

// Items are numbers kept as item data, sorted by value, 12 pixels high.
class CNumberList : public CListBox {
public:
    // Both hold item data rather than positions, so the expected lists read as the numbers
    // themselves.
    std::vector<DWORD_PTR> drawn, deleted;
    int measured = 0;
    void MeasureItem(LPMEASUREITEMSTRUCT item) override
    {
        ++measured;
        item->itemHeight = 12;
    }
    // Compares instead of subtracting, because the data is unsigned: 10 minus 30 would wrap to a
    // huge value. For 30 against 10 the result is 1, which sorts 30 later.
    int CompareItem(LPCOMPAREITEMSTRUCT item) override
    {
        return item->itemData1 < item->itemData2 ? -1 : item->itemData1 > item->itemData2 ? 1 : 0;
    }
    void DrawItem(LPDRAWITEMSTRUCT item) override { drawn.push_back(item->itemData); }
    void DeleteItem(LPDELETEITEMSTRUCT item) override { deleted.push_back(item->itemData); }
};

class CColourCombo : public CComboBox {
public:
    // Positions of the drawn items; the last one tells what the closed combo box shows.
    std::vector<UINT> drawnIds;
    void MeasureItem(LPMEASUREITEMSTRUCT item) override { item->itemHeight = 18; }
    void DrawItem(LPDRAWITEMSTRUCT item) override { drawnIds.push_back(item->itemID); }
};

class CPaintedSlider : public CSliderCtrl {
public:
    std::vector<DWORD> stages;

protected:
    // The answer at the first stage decides what follows: asking for item notifications there
    // brings one more call for each part, and without it the whole would be reported once.
    afx_msg void OnCustomDraw(NMHDR* header, LRESULT* result)
    {
        // Valid because NMCUSTOMDRAW begins with the NMHDR that the notification passes.
        auto* cd = reinterpret_cast<NMCUSTOMDRAW*>(header);
        stages.push_back(cd->dwDrawStage);
        *result = cd->dwDrawStage == CDDS_PREPAINT ? CDRF_NOTIFYITEMDRAW : CDRF_DODEFAULT;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPaintedSlider, CSliderCtrl)
ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
END_MESSAGE_MAP()

class AfxListControlsTest : public WindowTest {
protected:
    void SetUp() override
    {
        // Runs first, as the parent below is created on what the base fixture sets up.
        WindowTest::SetUp();
        ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "parent", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300,
                                    nullptr, nullptr));
    }
    void TearDown() override
    {
        parent.DestroyWindow();
        WindowTest::TearDown();
    }
    CListParentWnd parent;
};

} // namespace

TEST_F(AfxListControlsTest, OwnerDrawnListBoxItemsGoToTheControlNotTheParent)
{
    CNumberList list;
    ASSERT_TRUE(list.Create(WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_SORT, CRect(10, 10, 150, 200), &parent, 7));
    // With a fixed item height the list asks once, during creation, before it has an item.
    EXPECT_EQ(list.measured, 1);
    // An owner-drawn list without LBS_HASSTRINGS keeps the message's parameter itself as item
    // data, so plain numbers can be sent. LBS_SORT has CompareItem place each one, which turns 30,
    // 10, 20 into 10, 20, 30.
    for (DWORD_PTR v : {30u, 10u, 20u})
        ::SendMessageA(list, LB_ADDSTRING, 0, static_cast<LPARAM>(v));
    EXPECT_EQ(list.GetItemData(0), 10u);
    EXPECT_EQ(list.GetItemData(2), 30u);
    EXPECT_EQ(list.GetItemHeight(0), 12);
    list.Invalidate();
    list.UpdateWindow();
    // No paint ran earlier, so the list holds exactly one pass from top to bottom.
    EXPECT_EQ(list.drawn, (std::vector<DWORD_PTR>{10, 20, 30}));
    EXPECT_EQ(parent.parentDraws, 0);
    EXPECT_EQ(parent.parentMeasures, 0);
    // Position 1 after sorting is the value 20, and that data is what DeleteItem receives.
    list.DeleteString(1);
    EXPECT_EQ(list.deleted, (std::vector<DWORD_PTR>{20}));
    list.DestroyWindow();
}

TEST_F(AfxListControlsTest, ComboBoxCallsAndReflectedDrawing)
{
    CColourCombo combo;
    // CBS_HASSTRINGS makes the box keep the texts although it is owner-drawn, which GetLBText
    // relies on.
    ASSERT_TRUE(combo.Create(WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                             CRect(10, 10, 160, 150), &parent, 8));
    // -1 asks for the selection field instead of a list item.
    EXPECT_EQ(combo.GetItemHeight(-1), 18);
    combo.AddString("one");
    combo.AddString("two");
    EXPECT_EQ(combo.SetCurSel(1), 1);
    CString text;
    combo.GetLBText(1, text);
    EXPECT_STREQ(text, "two");
    combo.UpdateWindow();
    ASSERT_FALSE(combo.drawnIds.empty());
    EXPECT_EQ(combo.drawnIds.back(), 1u);
    EXPECT_EQ(parent.parentDraws, 0);
    combo.ShowDropDown();
    EXPECT_TRUE(combo.GetDroppedState());
    combo.ShowDropDown(FALSE);
    combo.DestroyWindow();
}

TEST_F(AfxListControlsTest, SliderProgressAndScrollBarCalls)
{
    CPaintedSlider slider;
    ASSERT_TRUE(slider.Create(WS_VISIBLE | TBS_HORZ, CRect(10, 10, 210, 40), &parent, 9));
    slider.SetRange(-50, 50, TRUE);
    int lo = 0, hi = 0;
    slider.GetRange(lo, hi);
    EXPECT_EQ(lo, -50);
    EXPECT_EQ(hi, 50);
    // Past the upper end, so the position is held at 50.
    slider.SetPos(70);
    EXPECT_EQ(slider.GetPos(), 50);
    slider.Invalidate();
    slider.UpdateWindow();
    EXPECT_EQ(slider.stages.front(), static_cast<DWORD>(CDDS_PREPAINT));
    // One call for the slider as a whole, then one each for channel, ticks and thumb. The parts
    // answer CDRF_DODEFAULT, so no later stages are reported.
    EXPECT_EQ(slider.stages.size(), 4u) << "the whole and its three parts";

    CProgressCtrl progress;
    ASSERT_TRUE(progress.Create(WS_VISIBLE, CRect(10, 50, 210, 70), &parent, 10));
    progress.SetRange32(0, 1000);
    progress.SetStep(250);
    progress.StepIt();
    // Returns the position before the move: the step went from 0 to 250, and adding 10 gives the
    // 260 read next.
    EXPECT_EQ(progress.OffsetPos(10), 250);
    EXPECT_EQ(progress.GetPos(), 260);

    CScrollBar bar;
    ASSERT_TRUE(bar.Create(WS_VISIBLE | SBS_VERT, CRect(300, 10, 316, 200), &parent, 11));
    SCROLLINFO si{};
    si.fMask = SIF_ALL;
    si.nMax = 99;
    si.nPage = 10;
    si.nPos = 95;
    bar.SetScrollInfo(&si);
    // The furthest position is maximum minus page plus one: 99 - 10 + 1 = 90, so the requested 95
    // is pulled back.
    EXPECT_EQ(bar.GetScrollPos(), 90);
    EXPECT_EQ(bar.GetScrollLimit(), 90);
    slider.DestroyWindow();
    progress.DestroyWindow();
    bar.DestroyWindow();
}

TEST_F(AfxListControlsTest, WindowScrollMembersAndTheLimit)
{
    SCROLLINFO si{};
    si.fMask = SIF_RANGE | SIF_PAGE;
    si.nMax = 10;
    si.nPage = 1;
    parent.SetScrollInfo(SB_VERT, &si);
    EXPECT_EQ(parent.GetScrollLimit(SB_VERT), 10) << "a one-line page reaches the maximum";
    // The limit is 10 - 1 + 1 = 10, so 12 ends up as 10.
    parent.SetScrollPos(SB_VERT, 12);
    EXPECT_EQ(parent.GetScrollPos(SB_VERT), 10);
    // A larger page lowers the limit to 10 - 4 + 1 = 7. The mask carries no position, yet the old
    // 10 is pulled back to 7 as well.
    si.nPage = 4;
    parent.SetScrollInfo(SB_VERT, &si);
    EXPECT_EQ(parent.GetScrollLimit(SB_VERT), 7);
    SCROLLINFO got{};
    ASSERT_TRUE(parent.GetScrollInfo(SB_VERT, &got, SIF_POS));
    EXPECT_EQ(got.nPos, 7);
    EXPECT_TRUE(parent.GetStyle() & WS_VSCROLL);
    // Hiding the bar takes WS_VSCROLL off the window, the style that was present once the range
    // had been set.
    parent.ShowScrollBar(SB_VERT, FALSE);
    EXPECT_FALSE(parent.GetStyle() & WS_VSCROLL);
}
