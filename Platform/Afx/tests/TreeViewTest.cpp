// The tree view: insertion and navigation, expansion and selection with
// their notifications, mouse and keyboard, hit testing, deletion and sorting.
#include "Platform/Afx/AfxCommonControls.h"
#include "Platform/Window/tests/CommonControlTestSupport.h"

namespace {

// The tests build a small tree in a 200 x 120 control and check its structure, notifications,
// input handling, scroll bars, label editing and painting. A notification handler in the fixture
// copies tree notifications into a list of these records and can veto one chosen code, so a test
// acts on the tree and then reads the list. Tests clear the list first when earlier steps would
// add entries. Some tests put their own handler in place of the recorder, and then neither the
// list nor the veto works. The tree starts fully collapsed, so tests expand the branches whose
// rows they need.
struct TreeNote {
    UINT code;
    UINT action;
    HTREEITEM oldItem;
    HTREEITEM newItem;
};

// Holds the tree Media (Clips (Clip 1, Clip 2), Music), Quiz: six items, of which only Media and
// Quiz have a row until Media is expanded.
class TreeViewTest : public CommonControlTest {
protected:
    void SetUp() override
    {
        CommonControlTest::SetUp();
        onNotify = [this](NMHDR* h) -> LRESULT {
            // Tree notification codes count down from TVN_FIRST, so the test accepts the first
            // codes of that range. The two codes left out carry other structures, which the cast
            // below would misread.
            if (h->code <= TVN_FIRST && h->code > TVN_FIRST - 20 && h->code != TVN_KEYDOWN
                && h->code != TVN_GETDISPINFOA) {
                auto* nm = reinterpret_cast<NMTREEVIEWA*>(h);
                // The fields are copied because the notification structure is valid only during
                // the call. Handles of deleted items remain in the list as plain values to
                // compare.
                treeNotes.push_back(TreeNote{h->code, nm->action, nm->itemOld.hItem, nm->itemNew.hItem});
                // The note is recorded before the veto, so a refused notification still appears in
                // the list. A refuse of 0 matches none of the codes let through above.
                if (refuse == h->code)
                    return TRUE;
            }
            return 0;
        };
        // Later checks depend on this size: the height 120 for scrolling, and points near the
        // right and bottom edges for empty space.
        ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT,
                                CRect(0, 0, 200, 120), CWnd::FromHandle(parent), 5));
        // Parents are inserted before their children because each child needs the handle of its
        // parent.
        media = tree.InsertItem("Media");
        clips = tree.InsertItem("Clips", media);
        clip1 = tree.InsertItem("Clip 1", clips);
        clip2 = tree.InsertItem("Clip 2", clips);
        music = tree.InsertItem("Music", media);
        quiz = tree.InsertItem("Quiz");
    }
    void TearDown() override
    {
        if (IsWindow(tree))
            tree.DestroyWindow();
        CommonControlTest::TearDown();
    }
    // The last position of a scroll bar of the tree.
    int ScrollMax(int bar)
    {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_ALL;
        GetScrollInfo(tree, bar, &info);
        return info.nMax;
    }
    std::vector<UINT> TreeCodes() const
    {
        std::vector<UINT> out;
        for (const TreeNote& n : treeNotes)
            out.push_back(n.code);
        return out;
    }
    // Measures the label alone, not the full row, so a click there hits the text. The item needs a
    // row: inside a collapsed branch the rectangle call fails.
    POINT LabelCentre(HTREEITEM item)
    {
        RECT r;
        EXPECT_TRUE(tree.GetItemRect(item, &r, TRUE));
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    CTreeCtrl tree;
    HTREEITEM media{}, clips{}, clip1{}, clip2{}, music{}, quiz{};
    std::vector<TreeNote> treeNotes;
    UINT refuse = 0;
};

TEST_F(TreeViewTest, NavigationFollowsTheHierarchyAndExpansion)
{
    EXPECT_EQ(tree.GetCount(), 6u);
    EXPECT_EQ(tree.GetRootItem(), media);
    EXPECT_EQ(tree.GetNextSiblingItem(media), quiz);
    EXPECT_EQ(tree.GetPrevSiblingItem(quiz), media);
    EXPECT_EQ(tree.GetChildItem(media), clips);
    // TVI_ROOT stands for the invisible root, whose first child is the first top-level item.
    EXPECT_EQ(tree.GetChildItem(TVI_ROOT), media);
    EXPECT_EQ(tree.GetParentItem(clip2), clips);
    EXPECT_EQ(tree.GetParentItem(media), nullptr);
    EXPECT_EQ(std::string(tree.GetItemText(clip2)), "Clip 2");
    EXPECT_TRUE(tree.ItemHasChildren(clips));
    EXPECT_FALSE(tree.ItemHasChildren(clip1));

    // Only the expanded part is visible.
    EXPECT_EQ(tree.GetNextVisibleItem(media), quiz);
    RECT r;
    EXPECT_FALSE(tree.GetItemRect(clip1, &r, TRUE)) << "a collapsed child has no row";
    EXPECT_TRUE(tree.Expand(media, TVE_EXPAND));
    EXPECT_EQ(tree.GetNextVisibleItem(media), clips);
    EXPECT_EQ(tree.GetNextVisibleItem(clips), music);
    EXPECT_EQ(tree.GetPrevVisibleItem(quiz), music);
    EXPECT_EQ(tree.GetLastVisibleItem(), quiz);
    EXPECT_EQ(tree.GetItemState(media, TVIS_EXPANDED), static_cast<UINT>(TVIS_EXPANDED));
    // The list was never cleared, so this also shows that the inserts and queries so far sent none
    // of the recorded notifications.
    EXPECT_EQ(TreeCodes(), (std::vector<UINT>{TVN_ITEMEXPANDINGA, TVN_ITEMEXPANDEDA}));
    EXPECT_EQ(treeNotes[0].action, static_cast<UINT>(TVE_EXPAND));
    EXPECT_EQ(treeNotes[0].newItem, media);
    EXPECT_FALSE(tree.Expand(clip1, TVE_EXPAND)) << "an item without children does not expand";

    // Insertion places: first, after an item, sorted.
    HTREEITEM first = tree.InsertItem("Aaa", media, TVI_FIRST);
    EXPECT_EQ(tree.GetChildItem(media), first);
    // The children are Aaa, Clips and Music at this point, so Bravo belongs between Aaa and Clips.
    HTREEITEM sorted = tree.InsertItem("Bravo", media, TVI_SORT);
    EXPECT_EQ(tree.GetNextSiblingItem(first), sorted);
    EXPECT_EQ(tree.GetNextSiblingItem(sorted), clips);
    HTREEITEM after = tree.InsertItem("After", media, clips);
    EXPECT_EQ(tree.GetNextSiblingItem(clips), after);
    // The made-up handle must be recognised as unknown by the tree and not followed as a pointer.
    EXPECT_EQ(tree.InsertItem("Orphan", reinterpret_cast<HTREEITEM>(0x1234)), nullptr) << "unknown parent";
}

TEST_F(TreeViewTest, SelectionNotifiesAndCanBeRefused)
{
    tree.Expand(media, TVE_EXPAND);
    // Drops the two expansion notes, so that index 1 below is the completed selection change.
    treeNotes.clear();
    EXPECT_TRUE(tree.SelectItem(music));
    EXPECT_EQ(tree.GetSelectedItem(), music);
    ASSERT_EQ(TreeCodes(), (std::vector<UINT>{TVN_SELCHANGINGA, TVN_SELCHANGEDA}));
    EXPECT_EQ(treeNotes[1].oldItem, nullptr);
    EXPECT_EQ(treeNotes[1].newItem, music);

    // TRUE from the changing notification vetoes the selection. The veto is lifted afterwards, or
    // the later selections in this test would fail too.
    refuse = TVN_SELCHANGINGA;
    EXPECT_FALSE(tree.SelectItem(quiz));
    EXPECT_EQ(tree.GetSelectedItem(), music);
    refuse = 0;

    // Selecting a hidden item expands its parents; collapsing a branch that
    // holds the selection hands it to the collapsed item.
    EXPECT_TRUE(tree.SelectItem(clip2));
    EXPECT_TRUE(tree.GetItemState(clips, TVIS_EXPANDED));
    EXPECT_TRUE(tree.GetItemState(clip2, TVIS_SELECTED));
    EXPECT_FALSE(tree.GetItemState(music, TVIS_SELECTED));
    // Clip 2 sits two levels below Media, so the selection must climb past Clips to the item that
    // is still shown.
    tree.Expand(media, TVE_COLLAPSE);
    EXPECT_EQ(tree.GetSelectedItem(), media);

    // Media was just collapsed, so the expansion would succeed without the veto.
    refuse = TVN_ITEMEXPANDINGA;
    EXPECT_FALSE(tree.Expand(media, TVE_EXPAND));
    EXPECT_FALSE(tree.GetItemState(media, TVIS_EXPANDED));
}

TEST_F(TreeViewTest, MouseAndKeysNavigate)
{
    // The key presses below name no window and go to whichever one has the focus.
    tree.SetFocus();
    // A click on the button expands, a click on the label selects.
    RECT label;
    tree.GetItemRect(media, &label, TRUE);
    const int indent = static_cast<int>(tree.GetIndent());
    UINT flags = 0;
    // The button is in the column just left of the label, half an indent away: with an indent of
    // 20 it is 10 pixels left of the text.
    const POINT button{label.left - indent / 2, (label.top + label.bottom) / 2};
    EXPECT_EQ(tree.HitTest(CPoint(button.x, button.y), &flags), media);
    EXPECT_EQ(flags, static_cast<UINT>(TVHT_ONITEMBUTTON));
    driver.Click(tree, button);
    EXPECT_TRUE(tree.GetItemState(media, TVIS_EXPANDED));
    EXPECT_EQ(tree.GetSelectedItem(), nullptr);
    driver.Click(tree, LabelCentre(clips));
    EXPECT_EQ(tree.GetSelectedItem(), clips);
    // The click on the button counts as well as the one on the label, though only the label click
    // selected anything.
    EXPECT_EQ(Codes({NM_CLICK}).size(), 2u);

    // x = 190 is right of the short label but inside the 200-pixel control, so the row is still
    // found.
    EXPECT_EQ(tree.HitTest(CPoint(190, LabelCentre(clips).y), &flags), clips);
    EXPECT_EQ(flags, static_cast<UINT>(TVHT_ONITEMRIGHT));
    // With Media open there are four rows, and y = 115 lies below the last of them.
    EXPECT_EQ(tree.HitTest(CPoint(20, 115), &flags), nullptr);
    EXPECT_EQ(flags, static_cast<UINT>(TVHT_NOWHERE));

    treeNotes.clear();
    driver.Press(VK_RIGHT);
    EXPECT_TRUE(tree.GetItemState(clips, TVIS_EXPANDED)) << "right expands";
    driver.Press(VK_RIGHT);
    EXPECT_EQ(tree.GetSelectedItem(), clip1) << "then goes to the first child";
    driver.Press(VK_DOWN);
    EXPECT_EQ(tree.GetSelectedItem(), clip2);
    driver.Press(VK_LEFT);
    EXPECT_EQ(tree.GetSelectedItem(), clips) << "left goes to the parent";
    driver.Press(VK_LEFT);
    EXPECT_FALSE(tree.GetItemState(clips, TVIS_EXPANDED)) << "then collapses";
    // End goes to the last row shown. Quiz is that row because it is the last top-level item and
    // has no children.
    driver.Press(VK_END);
    EXPECT_EQ(tree.GetSelectedItem(), quiz);
    bool byKeyboard = false;
    for (const TreeNote& n : treeNotes)
        byKeyboard = byKeyboard || (n.code == TVN_SELCHANGEDA && n.action == TVC_BYKEYBOARD);
    EXPECT_TRUE(byKeyboard);

    // A double click on a label toggles the item.
    treeNotes.clear();
    // Media is still expanded here, so toggling it means collapsing.
    driver.DoubleClick(tree, LabelCentre(media));
    EXPECT_FALSE(tree.GetItemState(media, TVIS_EXPANDED));
    EXPECT_EQ(Codes({NM_DBLCLK}).size(), 1u);
}

TEST_F(TreeViewTest, ScrollingKeepsTheSelectionInView)
{
    for (int i = 0; i < 30; ++i)
        tree.InsertItem("Question", quiz);
    tree.Expand(quiz, TVE_EXPAND);
    // This is the number of rows that fit in the control, not the number of expanded rows.
    const int page = static_cast<int>(tree.GetVisibleCount());
    ASSERT_GT(page, 2);
    HTREEITEM last = tree.GetLastVisibleItem();
    EXPECT_TRUE(tree.EnsureVisible(last));
    RECT r;
    ASSERT_TRUE(tree.GetItemRect(last, &r, FALSE));
    EXPECT_LE(r.bottom, 120);
    EXPECT_GE(r.top, 0);
    HTREEITEM top = tree.GetFirstVisibleItem();
    EXPECT_NE(top, media);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(tree, SB_VERT, &info));
    // There are 30 questions plus Media and Quiz, 32 rows counted from 0, so the last position is
    // 31.
    EXPECT_EQ(info.nMax, 31) << "one position per expanded row";
    // Showing the last row puts the first visible one a page before the end: with a page of 7
    // rows, position 32 - 7 = 25.
    EXPECT_EQ(info.nPos, 32 - page);
    SendMessageA(tree, WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(tree.GetFirstVisibleItem(), media);
    // Quiz can reach the top because its 30 children are more than enough to fill the page below
    // it.
    tree.SelectSetFirstVisible(quiz);
    EXPECT_EQ(tree.GetFirstVisibleItem(), quiz);
}

TEST_F(TreeViewTest, ScrollBarsWaitWhileRedrawingIsOffAndFollowChangedTexts)
{
    tree.Expand(media, TVE_EXPAND);
    // Taken after the expansion, so the new children of Media will count as rows.
    const int rows = ScrollMax(SB_VERT);
    tree.SetRedraw(FALSE);
    for (int i = 0; i < 20; ++i)
        tree.InsertItem("Question", media);
    EXPECT_EQ(ScrollMax(SB_VERT), rows) << "laid out only when redrawing is on again";
    tree.SetRedraw(TRUE);
    EXPECT_EQ(ScrollMax(SB_VERT), rows + 20);

    // A longer text widens the content at once, a shorter one narrows it.
    const int width = ScrollMax(SB_HORZ);
    // Only the text changes here, with no insert or resize, so the text change itself has to
    // update the horizontal range.
    tree.SetItemText(quiz, std::string(80, 'w').c_str());
    const int wide = ScrollMax(SB_HORZ);
    EXPECT_GT(wide, width + 100);
    tree.SetItemText(quiz, "Quiz");
    EXPECT_EQ(ScrollMax(SB_HORZ), width);
}

// Single inserts add their row to the totals of the last count; the bars
// must equal a full count after each kind of insert.
TEST_F(TreeViewTest, SingleInsertsKeepTheBarsOfAFullCount)
{
    tree.Expand(media, TVE_EXPAND);
    // Setting the indent to its present value changes nothing on screen but forces a full count,
    // which gives the number the running totals must match.
    auto recounted = [&](int bar) {
        tree.SetIndent(tree.GetIndent()); // counts again in full
        return ScrollMax(bar);
    };
    // Shrinks the window by 7 and 5 pixels and puts it back, so the bars are worked out again at
    // the original size and can be compared directly.
    auto resized = [&](int bar) {
        CRect box;
        tree.GetWindowRect(&box);
        tree.SetWindowPos(nullptr, 0, 0, box.Width() - 7, box.Height() - 5, SWP_NOMOVE | SWP_NOZORDER);
        tree.SetWindowPos(nullptr, 0, 0, box.Width(), box.Height(), SWP_NOMOVE | SWP_NOZORDER);
        return ScrollMax(bar);
    };
    const int rows = ScrollMax(SB_VERT), width = ScrollMax(SB_HORZ);
    tree.SelectItem(music);
    tree.InsertItem("Shown", media);                         // a shown row
    tree.InsertItem("Hidden", clips);                        // under a collapsed branch
    tree.InsertItem(std::string(60, 'w').c_str(), TVI_ROOT); // a wider top-level row
    const int afterRows = ScrollMax(SB_VERT), afterWidth = ScrollMax(SB_HORZ);
    // Only two of the three new items have a row, as Hidden lies under the collapsed Clips.
    EXPECT_EQ(afterRows, rows + 2);
    EXPECT_GT(afterWidth, width + 100);
    EXPECT_EQ(resized(SB_VERT), afterRows) << "a new size keeps the totals";
    EXPECT_EQ(ScrollMax(SB_HORZ), afterWidth);
    EXPECT_EQ(recounted(SB_VERT), afterRows);
    // The line above has already forced the full count, so reading the horizontal bar is enough.
    EXPECT_EQ(ScrollMax(SB_HORZ), afterWidth);

    // After a deletion the totals are counted again, not carried on.
    tree.DeleteItem(tree.GetNextSiblingItem(quiz));
    tree.InsertItem("Narrow", TVI_ROOT);
    EXPECT_EQ(ScrollMax(SB_VERT), afterRows);
    const int narrowed = ScrollMax(SB_HORZ);
    EXPECT_LT(narrowed, afterWidth - 100);
    EXPECT_EQ(recounted(SB_HORZ), narrowed);
    EXPECT_EQ(resized(SB_HORZ), narrowed);
}

// A positive result puts b first, so larger data comes earlier: for 1 and 3 the result is 2 and
// the item with 3 leads. The cast to int suits the small values used here.
int CALLBACK TreeByDataDescending(LPARAM a, LPARAM b, LPARAM) { return static_cast<int>(b - a); }

TEST_F(TreeViewTest, DeletionNotifiesEveryItemAndSortingReorders)
{
    // Selects an item inside the branch to be deleted, so the deletion also has to move the
    // selection away.
    tree.SelectItem(clip1);
    treeNotes.clear();
    EXPECT_TRUE(tree.DeleteItem(clips));
    int deleted = 0;
    for (const TreeNote& n : treeNotes)
        deleted += n.code == TVN_DELETEITEMA ? 1 : 0;
    // Clips and its two children each get a notification, and 6 - 3 leaves the count of 3 checked
    // next.
    EXPECT_EQ(deleted, 3);
    EXPECT_EQ(tree.GetCount(), 3u);
    EXPECT_NE(tree.GetSelectedItem(), clip1);
    EXPECT_FALSE(tree.DeleteItem(clips)) << "a deleted handle is refused";
    // The child's handle became stale along with its parent and must give null, not an old
    // neighbour.
    EXPECT_EQ(tree.GetNextSiblingItem(clip1), nullptr);

    // The insertion order c, A, b matches neither result: by text the children become A, b, c, and
    // by descending data c, b, A.
    HTREEITEM c = tree.InsertItem("c", quiz), a = tree.InsertItem("A", quiz), b = tree.InsertItem("b", quiz);
    tree.SetItemData(c, 3);
    tree.SetItemData(a, 1);
    tree.SetItemData(b, 2);
    EXPECT_TRUE(tree.SortChildren(quiz));
    EXPECT_EQ(tree.GetChildItem(quiz), a) << "sorting by text ignores case";
    EXPECT_EQ(tree.GetNextSiblingItem(a), b);
    TVSORTCB sort{quiz, TreeByDataDescending, 0};
    EXPECT_TRUE(tree.SortChildrenCB(&sort));
    EXPECT_EQ(tree.GetChildItem(quiz), c);
    EXPECT_EQ(tree.GetItemData(tree.GetNextSiblingItem(c)), 2u);

    EXPECT_TRUE(tree.DeleteAllItems());
    EXPECT_EQ(tree.GetCount(), 0u);
    EXPECT_EQ(tree.GetRootItem(), nullptr);
}

TEST_F(TreeViewTest, LabelsAreEditedInPlace)
{
    // Takes the place of the fixture's recorder, so this handler alone decides whether an edited
    // label is kept.
    onNotify = [](NMHDR* h) -> LRESULT {
        if (h->code != TVN_ENDLABELEDITA)
            return 0;
        // The text is null when the edit was cancelled, so the pointer is tested before the first
        // character is read.
        const char* text = reinterpret_cast<NMTVDISPINFOA*>(h)->item.pszText;
        return text && *text ? TRUE : FALSE; // empty names are refused
    };
    CEdit* editor = tree.EditLabel(quiz);
    ASSERT_NE(editor, nullptr);
    // Window handles are compared because two CEdit objects may stand for the same window.
    EXPECT_EQ(tree.GetEditControl()->GetSafeHwnd(), editor->GetSafeHwnd());
    editor->SetWindowText("Survey");
    // FALSE keeps the typed text, subject to the parent's answer; TRUE, as at the end of this
    // test, cancels the edit.
    EXPECT_TRUE(tree.EndEditLabelNow(FALSE));
    EXPECT_EQ(std::string(tree.GetItemText(quiz)), "Survey");
    EXPECT_EQ(tree.GetEditControl(), nullptr);

    tree.EditLabel(quiz)->SetWindowText("");
    tree.EndEditLabelNow(FALSE);
    EXPECT_EQ(std::string(tree.GetItemText(quiz)), "Survey") << "the parent refused the empty text";
    // The edited item is deleted while its editor is open, so ending the edit afterwards must cope
    // with a handle that no longer exists.
    tree.EditLabel(media);
    tree.DeleteItem(media);
    EXPECT_TRUE(tree.EndEditLabelNow(TRUE)) << "an edit outlives a deleted item harmlessly";
}

TEST_F(TreeViewTest, CustomDrawColoursTheRowText)
{
    constexpr COLORREF kBand = RGB(250, 200, 0);
    onNotify = [](NMHDR* h) -> LRESULT {
        if (h->code != NM_CUSTOMDRAW)
            return 0;
        auto* cd = reinterpret_cast<NMTVCUSTOMDRAW*>(h);
        // The control asks about single rows only if this first stage returns CDRF_NOTIFYITEMDRAW;
        // otherwise the next branch would never run.
        if (cd->nmcd.dwDrawStage == CDDS_PREPAINT)
            return CDRF_NOTIFYITEMDRAW;
        // Level 0 means the top-level rows, and Quiz, whose pixel is read below, is one of them.
        if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT && cd->iLevel == 0)
            cd->clrTextBk = kBand;
        return CDRF_DODEFAULT;
    };
    InvalidateRect(tree, nullptr, TRUE);
    RECT label;
    tree.GetItemRect(quiz, &label, TRUE);
    // One pixel in from the corner of the label lies on its background, clear of the letters.
    EXPECT_EQ(PixelAt(tree, label.left + 1, label.top + 1), kBand);
}

TEST_F(TreeViewTest, RenderedTreeShowsButtonsAndTheSelection)
{
    tree.Expand(media, TVE_EXPAND);
    tree.SetFocus();
    tree.SelectItem(music);
    RECT label;
    tree.GetItemRect(music, &label, TRUE);
    EXPECT_EQ(PixelAt(tree, label.left + 2, label.top + 2), GetSysColor(COLOR_HIGHLIGHT));
    RECT mediaLabel;
    tree.GetItemRect(media, &mediaLabel, TRUE);
    const int buttonX = mediaLabel.left - static_cast<int>(tree.GetIndent()) / 2 - 1;
    const int buttonY = (mediaLabel.top + mediaLabel.bottom) / 2;
    EXPECT_EQ(PixelAt(tree, buttonX, buttonY), GetSysColor(COLOR_WINDOWTEXT)) << "the minus of an expanded item";
    // Two pixels above the centre a plus would have its vertical bar, so the window colour there
    // tells the minus from a plus.
    EXPECT_EQ(PixelAt(tree, buttonX, buttonY - 2), GetSysColor(COLOR_WINDOW)) << "no plus bar";
    // The picture is written only when the environment variable is set, so normal runs leave no
    // file behind.
    if (getenv("KEEP_PNG"))
        driver.SavePng(parent, "/tmp/treeview.png");
}

TEST_F(TreeViewTest, PaintsIntoAGivenContextAndMakesDragImages)
{
    // A class painting over the tree lets the tree paint into its own context first.
    tree.SetBkColor(RGB(1, 2, 3));
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen context because a new memory context holds a monochrome bitmap, and a
    // bitmap compatible with that would have no colours.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 200, 120);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // The context travels in wParam, so the tree must draw into it and not into its own window.
    SendMessageA(tree, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    // The point lies right of and below the two collapsed rows, where there is only background.
    EXPECT_EQ(GetPixel(dc, 190, 110), RGB(1, 2, 3));
    // The bitmap has to be out of the context before it is deleted, so the old one is selected
    // back first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);

    // The caller owns the returned image list and deletes it at the end, after the drag is over.
    CImageList* image = tree.CreateDragImage(quiz);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetImageCount(), 1);
    // The calls follow the order of a drag: begin, enter a window, move, leave, end. The negative
    // hotspot puts the image to the right of and below the cursor.
    EXPECT_TRUE(image->BeginDrag(0, CPoint(-10, -14)));
    EXPECT_TRUE(CImageList::DragEnter(CWnd::FromHandle(parent), CPoint(5, 6)));
    EXPECT_TRUE(CImageList::DragMove(CPoint(40, 50)));
    POINT at{}, hotspot{};
    // The position comes from the last DragMove, (40, 50), and the hotspot from BeginDrag.
    EXPECT_NE(ImageList_GetDragImage(&at, &hotspot), nullptr);
    EXPECT_EQ(at.x, 40);
    EXPECT_EQ(hotspot.y, -14);
    CImageList::DragLeave(CWnd::FromHandle(parent));
    CImageList::EndDrag();
    EXPECT_EQ(ImageList_GetDragImage(nullptr, nullptr), nullptr);
    delete image;
}

} // namespace
