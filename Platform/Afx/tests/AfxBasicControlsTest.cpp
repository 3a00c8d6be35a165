// The class library's CButton, CStatic and CEdit: creation, their calls,
// and the reflection of owner drawing and control colours to the control.
#include "Platform/Window/tests/WindowTestSupport.h"

#include "Platform/Afx/AfxBasicControls.h"
#include "tests/support/TextCheck.h"

namespace {

// A parent window with a map of its own that sees what is not reflected.
class CParentWnd : public CWnd {
public:
    // Counts the WM_DRAWITEM messages that this window's own map handles. The owner-draw test
    // needs it to stay 0.
    int drawItems = 0;

protected:
    afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT item) { ++drawItems; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CParentWnd, CWnd)
ON_WM_DRAWITEM()
END_MESSAGE_MAP()

class COwnerButton : public CButton {
public:
    // One itemState for each draw, in order, so a test can clear the list and judge only the draws
    // that follow.
    std::vector<UINT> states;
    void DrawItem(LPDRAWITEMSTRUCT item) override { states.push_back(item->itemState); }
};

class CRedLabel : public CStatic {
public:
    // The brush is made once and lives as long as the label, because CtlColor gives out only its
    // handle and the painting uses that handle after the return.
    CRedLabel() { m_brush.CreateSolidBrush(RGB(255, 0, 0)); }
    bool coloured = true;
    // Reached through the reflect entry in the map below. A null return declines, and the colour
    // is then the parent's to choose.
    HBRUSH CtlColor(CDC* dc, UINT type)
    {
        lastType = type;
        return coloured ? HBRUSH(m_brush) : nullptr;
    }
    // Starts at a value other than CTLCOLOR_STATIC, so the test's check can pass only after a real
    // call.
    UINT lastType = 0;

private:
    CBrush m_brush;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CRedLabel, CStatic)
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

class AfxBasicControlsTest : public WindowTest {
protected:
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
    void SetUp() override
    {
        // The base fixture comes up before the first window is created and goes down after the
        // last one is destroyed.
        WindowTest::SetUp();
        ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "parent", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200,
                                    nullptr, nullptr));
    }
    void TearDown() override
    {
        parent.DestroyWindow();
        WindowTest::TearDown();
    }

    CParentWnd parent;
};

} // namespace

TEST_F(AfxBasicControlsTest, AnOwnerDrawnCButtonDrawsItselfInsteadOfItsParent)
{
    COwnerButton button;
    ASSERT_TRUE(button.Create("Owner", WS_VISIBLE | BS_OWNERDRAW, CRect(10, 10, 90, 40), &parent, 5));
    // Delivers the first paint, which is what fills states before the click.
    driver.Pump();
    ASSERT_FALSE(button.states.empty());
    EXPECT_EQ(parent.drawItems, 0) << "reflected to the control";

    button.states.clear();
    driver.Click(button.m_hWnd);
    // Both flags must sit in the same draw: the button is drawn pressed while it already has the
    // focus.
    EXPECT_TRUE(std::any_of(button.states.begin(), button.states.end(),
                            [](UINT s) { return (s & ODS_SELECTED) && (s & ODS_FOCUS); }));
    EXPECT_EQ(button.GetButtonStyle(), static_cast<UINT>(BS_OWNERDRAW));
    button.DestroyWindow();
}

TEST_F(AfxBasicControlsTest, CButtonCallsReachTheControl)
{
    CButton box;
    ASSERT_TRUE(box.Create("Box", WS_VISIBLE | BS_AUTO3STATE, CRect(10, 50, 120, 70), &parent, 6));
    box.SetCheck(BST_INDETERMINATE);
    EXPECT_EQ(box.GetCheck(), BST_INDETERMINATE);
    // The pushed bit is reported beside the check state, which is still indeterminate here, hence
    // the mask in the next check.
    box.SetState(TRUE);
    EXPECT_TRUE(box.GetState() & BST_PUSHED);
    // The type is replaced, not added to: BS_AUTO3STATE is 6 and BS_AUTOCHECKBOX is 3, so or-ing
    // them would read back as 7.
    box.SetButtonStyle(BS_AUTOCHECKBOX);
    EXPECT_EQ(box.GetButtonStyle(), static_cast<UINT>(BS_AUTOCHECKBOX));
    box.DestroyWindow();
}

TEST_F(AfxBasicControlsTest, AReflectedControlColourPaintsTheLabelAndANullOneLeavesItToTheParent)
{
    CRedLabel label;
    ASSERT_TRUE(label.Create("", WS_VISIBLE | SS_LEFT, CRect(10, 10, 110, 40), &parent, 7));
    WindowPicture picture;
    ASSERT_TRUE(RenderWindow(parent.m_hWnd, &picture));
    // The label covers 10 to 109 across and 10 to 39 down, so this point is well inside it, and
    // the empty text leaves only background there.
    EXPECT_EQ(picture.Pixel(50, 25), RGB(255, 0, 0));
    EXPECT_EQ(label.lastType, static_cast<UINT>(CTLCOLOR_STATIC));

    label.coloured = false;
    // Changing the flag repaints nothing by itself; the label has to be invalid for the next
    // picture to ask CtlColor again.
    label.Invalidate();
    ASSERT_TRUE(RenderWindow(parent.m_hWnd, &picture));
    EXPECT_EQ(picture.Pixel(50, 25), GetSysColor(COLOR_3DFACE)) << "the default colours";
    label.DestroyWindow();
}

TEST_F(AfxBasicControlsTest, CEditWrapsTheEditMessages)
{
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_VISIBLE | ES_MULTILINE | ES_AUTOHSCROLL, CRect(10, 10, 200, 100), &parent, 8));
    edit.SetWindowText("first\r\nsecond");
    EXPECT_EQ(edit.GetLineCount(), 2);
    // "first" is 5 characters and the line break 2, so the second line starts at 7.
    EXPECT_EQ(edit.LineIndex(1), 7);
    // Takes a character index, not a line number: 7 lies in "second", which is 6 long.
    EXPECT_EQ(edit.LineLength(7), 6);
    char line[10] = {};
    EXPECT_EQ(edit.GetLine(1, line, 3), 3) << "at most the room given";
    EXPECT_EQ(std::string(line, 3), "sec");

    edit.SetSel(0, 5);
    int start = -1, end = -1;
    edit.GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 5);
    // TRUE makes the replacement undoable, which the Undo below depends on.
    edit.ReplaceSel("1st", TRUE);
    EXPECT_TRUE(edit.CanUndo());
    EXPECT_TRUE(edit.GetModify());
    edit.Undo();
    CString text;
    edit.GetWindowText(text);
    EXPECT_EQ(std::string(text), "first\r\nsecond");

    edit.SetSel(0, 5);
    edit.Cut();
    edit.SetSel(-1, -1);
    // The cut took 5 of the 13 characters, so 8 is the end of what is left and "first" is pasted
    // after "second".
    edit.SetSel(13 - 5, 13 - 5);
    edit.Paste();
    edit.GetWindowText(text);
    EXPECT_EQ(std::string(text), "\r\nsecondfirst");
    edit.SetReadOnly();
    EXPECT_TRUE(edit.GetStyle() & ES_READONLY);
    edit.SetPasswordChar('#');
    EXPECT_EQ(edit.GetPasswordChar(), '#');
    edit.LimitText(3);
    EXPECT_EQ(edit.GetLimitText(), 3u);
    edit.DestroyWindow();
}
