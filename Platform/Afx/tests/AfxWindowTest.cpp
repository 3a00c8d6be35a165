// The class library's window classes: message maps and their routing,
// reflection, subclassing, the end of a window's life, modal loops, the
// application object and the device-context classes.
#include "Platform/Window/tests/WindowTestSupport.h"

#include "Platform/Afx/AfxWin.h"
#include "Platform/Window/DialogDriver.h"
#include "tests/support/TextCheck.h"

using AfxWindowTest = WindowTest;

namespace {

// Checks the window classes by letting small recording windows receive messages and then comparing
// what they recorded. Handlers append short texts to a list or raise a counter, and the tests
// either send messages straight to a window or let the fixture's driver produce clicks, keys,
// timer time and painting. Answers travel back as return values or through a result pointer, so
// different numbers show which handler replied. Calls that block, such as modal loops and message
// boxes, need their input or answer queued beforehand.
class CPanel : public CWnd {
public:
    // Kept in order of arrival. Tests read the front and second entries for creation, the back for
    // the latest message, and counts where other messages may come in between.
    std::vector<std::string> seen;
    CPoint lastClick;
    UINT lastRangeId = 0;
    // Added to wParam by OnPrivate, so a test can choose the answer: 40 with wParam 2 gives 42.
    // Left at 0, the window answers with wParam itself.
    LRESULT customAnswer = 0;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs)
    {
        // The window name may be null, and building a std::string from null is undefined, so null
        // is recorded as empty text.
        seen.push_back(std::string("create:") + (cs->lpszName ? cs->lpszName : ""));
        return CWnd::OnCreate(cs);
    }
    afx_msg void OnPaint()
    {
        // The constructor calls BeginPaint, which validates the update region. Without it WM_PAINT
        // would keep coming back and the test's count of one paint would not hold.
        CPaintDC dc(this);
        CRect r;
        GetClientRect(&r);
        dc.FillSolidRect(&r, RGB(0, 128, 0));
        seen.push_back("paint");
    }
    afx_msg void OnLButtonDown(UINT flags, CPoint point)
    {
        lastClick = point;
        // A press that arrives without MK_LBUTTON is recorded under another text, so it fails the
        // count of "down" instead of passing unnoticed.
        seen.push_back(flags & MK_LBUTTON ? "down" : "down?");
    }
    afx_msg void OnSize(UINT type, int cx, int cy) { seen.push_back("size:" + std::to_string(cx) + "x" + std::to_string(cy)); }
    afx_msg void OnTimer(UINT_PTR id) { seen.push_back("timer:" + std::to_string(id)); }
    afx_msg BOOL OnSetCursor(CWnd* window, UINT hit, UINT message)
    {
        seen.push_back("cursor");
        // The base class must still be called: its default handling sets the class cursor, which
        // the test reads back with GetCursor.
        return CWnd::OnSetCursor(window, hit, message);
    }
    afx_msg void OnSave() { seen.push_back("save"); }
    afx_msg void OnRecent(UINT id) { lastRangeId = id; }
    afx_msg void OnChildClicked() { seen.push_back("child clicked"); }
    afx_msg void OnItemChanged(NMHDR* header, LRESULT* result)
    {
        seen.push_back("notify:" + std::to_string(header->idFrom));
        *result = 5;
    }
    afx_msg LRESULT OnPrivate(WPARAM wParam, LPARAM lParam) { return customAnswer + static_cast<LRESULT>(wParam); }

    DECLARE_MESSAGE_MAP()
};

// Command entries match on the id in the low word of wParam and the notification code in the high
// word. The range entry includes both 200 and 209. In the ON_NOTIFY entry -101 is the notification
// code and 400 the control id.
BEGIN_MESSAGE_MAP(CPanel, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_SIZE()
    ON_WM_TIMER()
    ON_WM_SETCURSOR()
    ON_COMMAND(100, OnSave)
    ON_COMMAND_RANGE(200, 209, OnRecent)
    ON_BN_CLICKED(300, OnChildClicked)
    ON_NOTIFY(-101, 400, OnItemChanged)
    ON_MESSAGE(WM_USER + 77, OnPrivate)
END_MESSAGE_MAP()

// A derived class takes over one handler and keeps the rest.
class CSpecialPanel : public CPanel {
protected:
    // Does not call the CPanel handler, so a click on this class adds "special down" and no
    // "down".
    afx_msg void OnLButtonDown(UINT flags, CPoint point) { seen.push_back("special down"); }
    DECLARE_MESSAGE_MAP()
};

// The second argument names the map to search next. It is what lets command 100 reach CPanel's
// OnSave although this map has no entry for it.
BEGIN_MESSAGE_MAP(CSpecialPanel, CPanel)
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

// A control that handles its own click notification.
class CSelfButton : public CWnd {
public:
    int clicks = 0;
    int notifies = 0;

protected:
    afx_msg void OnReflectedClick() { ++clicks; }
    // Answers 9 where CPanel answers 5 for the same notification, so the value returned by
    // SendMessage tells which of the two handled it.
    afx_msg void OnReflectedNotify(NMHDR*, LRESULT* result)
    {
        ++notifies;
        *result = 9;
    }
    DECLARE_MESSAGE_MAP()
};

// Reflected entries carry a notification code but no control id, since the control is handling its
// own message. Code 0 is BN_CLICKED.
BEGIN_MESSAGE_MAP(CSelfButton, CWnd)
    ON_CONTROL_REFLECT(0, OnReflectedClick)
    ON_NOTIFY_REFLECT(-101, OnReflectedNotify)
END_MESSAGE_MAP()

// A heap window that deletes itself after its last message.
class CPopup : public CWnd {
public:
    // The flag belongs to the caller and must outlive the window object, because the destructor
    // writes through this pointer.
    explicit CPopup(bool* deleted) : m_deleted(deleted) {}
    ~CPopup() override { *m_deleted = true; }

protected:
    // Works only for objects made with new. The object is gone when this returns, so no member may
    // be touched afterwards.
    void PostNcDestroy() override { delete this; }

private:
    bool* m_deleted;
};

} // namespace

TEST_F(AfxWindowTest, AMessageMapRoutesMessagesCommandsAndNotifications)
{
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
    CPanel panel;
    ASSERT_TRUE(panel.CreateEx(0, nullptr, "panel", WS_POPUP | WS_VISIBLE, 10, 10, 120, 80, nullptr, nullptr));
    EXPECT_EQ(CWnd::FromHandlePermanent(panel.m_hWnd), &panel);
    EXPECT_EQ(panel.seen.front(), "create:panel") << "attached before WM_CREATE";
    // A WS_POPUP window without border or caption has a client area as large as the window, so the
    // 120 by 80 passed to CreateEx comes back unchanged.
    EXPECT_EQ(panel.seen[1], "size:120x80");

    driver.Pump();
    EXPECT_EQ(std::count(panel.seen.begin(), panel.seen.end(), "paint"), 1);
    WindowPicture picture;
    RenderWindow(panel.m_hWnd, &picture);
    EXPECT_EQ(picture.Pixel(60, 40), RGB(0, 128, 0));

    driver.Click(panel.m_hWnd, POINT{7, 8});
    EXPECT_EQ(panel.lastClick, CPoint(7, 8));
    EXPECT_EQ(std::count(panel.seen.begin(), panel.seen.end(), "down"), 1);
    EXPECT_GT(std::count(panel.seen.begin(), panel.seen.end(), "cursor"), 0);
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_ARROW)) << "Default() ran the class cursor";

    panel.SetTimer(3, 50, nullptr);
    // A 50 ms timer run for 100 ms fires at 50 and at 100, hence two entries.
    driver.Advance(100);
    EXPECT_EQ(std::count(panel.seen.begin(), panel.seen.end(), "timer:3"), 2);
    panel.KillTimer(3);

    panel.SendMessage(WM_COMMAND, MAKEWPARAM(100, 0), 0);
    // The high word is 1 for an accelerator and 0 for a menu. The range entry has to accept both,
    // and 204 lies within 200 to 209.
    panel.SendMessage(WM_COMMAND, MAKEWPARAM(204, 1), 0); // an accelerator
    EXPECT_EQ(panel.lastRangeId, 204u);
    panel.customAnswer = 40;
    EXPECT_EQ(panel.SendMessage(WM_USER + 77, 2, 0), 42);
    // The sender handle is null, so there is no control to reflect to and the panel's own entry
    // answers. The code field is unsigned, hence the cast of -101.
    NMHDR header{nullptr, 400, static_cast<UINT>(-101)};
    EXPECT_EQ(panel.SendMessage(WM_NOTIFY, 400, reinterpret_cast<LPARAM>(&header)), 5);
    EXPECT_EQ(panel.seen.back(), "notify:400");
    // Searched for rather than read from the back, because the notification was recorded after the
    // command.
    EXPECT_NE(std::find(panel.seen.begin(), panel.seen.end(), "save"), panel.seen.end());
}

TEST_F(AfxWindowTest, DerivedMapsComeFirstAndFallBackToTheirBase)
{
    CSpecialPanel panel;
    ASSERT_TRUE(panel.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr));
    driver.Click(panel.m_hWnd);
    EXPECT_EQ(std::count(panel.seen.begin(), panel.seen.end(), "special down"), 1);
    EXPECT_EQ(std::count(panel.seen.begin(), panel.seen.end(), "down"), 0);
    panel.SendMessage(WM_COMMAND, 100, 0);
    EXPECT_EQ(panel.seen.back(), "save") << "the base class's entry still answers";
}

TEST_F(AfxWindowTest, AControlMayTakeItsOwnNotificationsFirst)
{
    CPanel parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr));
    // Both children get id 300, so the parent can tell them apart only by the window handle in
    // lParam. They are declared after the parent and therefore destroyed before it.
    CSelfButton self;
    ASSERT_TRUE(self.Create(nullptr, "", WS_VISIBLE, CRect(0, 0, 20, 20), &parent, 300));
    CWnd plain;
    ASSERT_TRUE(plain.Create(nullptr, "", WS_VISIBLE, CRect(30, 0, 50, 20), &parent, 300));

    parent.SendMessage(WM_COMMAND, MAKEWPARAM(300, 0), reinterpret_cast<LPARAM>(self.m_hWnd));
    EXPECT_EQ(self.clicks, 1);
    EXPECT_EQ(std::count(parent.seen.begin(), parent.seen.end(), "child clicked"), 0);
    // The plain window has no reflecting entry, so the same command now falls through to the
    // parent's ON_BN_CLICKED entry.
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(300, 0), reinterpret_cast<LPARAM>(plain.m_hWnd));
    EXPECT_EQ(std::count(parent.seen.begin(), parent.seen.end(), "child clicked"), 1);

    NMHDR header{self.m_hWnd, 400, static_cast<UINT>(-101)};
    EXPECT_EQ(parent.SendMessage(WM_NOTIFY, 400, reinterpret_cast<LPARAM>(&header)), 9);
    EXPECT_EQ(self.notifies, 1);
    EXPECT_EQ(std::count(parent.seen.begin(), parent.seen.end(), "notify:400"), 0);
}

TEST_F(AfxWindowTest, TheEndOfAWindowDetachesItsObject)
{
    bool deleted = false;
    auto* popup = new CPopup(&deleted);
    ASSERT_TRUE(popup->CreateEx(0, nullptr, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    // Copied out because popup dangles once the window is destroyed; the check after that needs a
    // handle, not the object.
    HWND handle = popup->m_hWnd;
    ::DestroyWindow(handle);
    EXPECT_TRUE(deleted) << "PostNcDestroy deleted the heap object";
    EXPECT_EQ(CWnd::FromHandlePermanent(handle), nullptr);

    HWND outlives;
    {
        CWnd member;
        ASSERT_TRUE(member.CreateEx(0, nullptr, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
        outlives = member.m_hWnd;
    }
    EXPECT_FALSE(IsWindow(outlives)) << "an object going out of scope takes its window along";
}

TEST_F(AfxWindowTest, SubclassingPutsTheMapInFrontOfTheOriginalProcedure)
{
    // This window comes with RecordingProc as its procedure, which writes the log that CountOf
    // reads.
    HWND existing = Top(0, 0, 40, 40);
    CPanel panel;
    ASSERT_TRUE(panel.SubclassWindow(existing));
    Log().clear();
    // customAnswer is 0 here, so OnPrivate returns wParam, which is 1. A count of zero in the log
    // then shows that the message never reached RecordingProc.
    EXPECT_EQ(panel.SendMessage(WM_USER + 77, 1, 0), 1) << "the map answered";
    EXPECT_EQ(CountOf(existing, WM_USER + 77), 0);
    panel.SendMessage(WM_USER + 78, 0, 0);
    EXPECT_EQ(CountOf(existing, WM_USER + 78), 1) << "the rest goes to the original procedure";
    EXPECT_EQ(panel.UnsubclassWindow(), existing);
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(existing, GWLP_WNDPROC)), RecordingProc);
    SendMessageA(existing, WM_USER + 77, 1, 0);
    EXPECT_EQ(CountOf(existing, WM_USER + 77), 1);

    // No object is attached any more, so FromHandle supplies a temporary wrapper.
    // FromHandlePermanent looks just at attached objects and still finds none.
    CWnd* temporary = CWnd::FromHandle(existing);
    ASSERT_TRUE(temporary);
    EXPECT_EQ(temporary->m_hWnd, existing);
    EXPECT_EQ(CWnd::FromHandlePermanent(existing), nullptr);
}

namespace {

class CModal : public CWnd {
public:
    int escapes = 0;
    // TRUE means the message is used up and is not dispatched. Escape also ends the loop, and the
    // value given to EndModalLoop is what RunModalLoop returns.
    BOOL PreTranslateMessage(MSG* msg) override
    {
        if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
            ++escapes;
            EndModalLoop(IDCANCEL);
            return TRUE;
        }
        return FALSE;
    }
};

} // namespace

TEST_F(AfxWindowTest, ModalLoopsEndByRequestOrByQuit)
{
    CModal modal;
    ASSERT_TRUE(modal.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr));
    // Key presses go to the focus window, so without this the Escape would not arrive at the modal
    // window.
    modal.SetFocus();
    // Queued before the loop starts, since RunModalLoop does not return until something ends it.
    driver.WhenIdle([&] { driver.Press(VK_ESCAPE); });
    EXPECT_EQ(modal.RunModalLoop(), IDCANCEL);
    EXPECT_EQ(modal.escapes, 1) << "PreTranslateMessage took the key";

    // A quit inside a nested loop ends it and the one outside.
    CModal inner;
    ASSERT_TRUE(inner.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, nullptr, nullptr));
    int innerResult = 0;
    // The first idle callback runs the inner loop from within the outer one. The second comes due
    // while the inner loop is idle and posts the quit there, so both loops return -1.
    driver.WhenIdle([&] { innerResult = inner.RunModalLoop(); });
    driver.WhenIdle([&] { PostQuitMessage(2); });
    EXPECT_EQ(modal.RunModalLoop(), -1);
    EXPECT_EQ(innerResult, -1);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT)) << "passed on outward once more";
    EXPECT_EQ(msg.wParam, 2u);
    EXPECT_FALSE(driver.Stalled());
}

namespace {

class CTestApp : public CWinApp {
public:
    int DoMessageBox(LPCTSTR prompt, UINT type, UINT) override
    {
        last = prompt;
        // The mask strips icon and button flags before comparing: MB_YESNO | MB_ICONQUESTION is
        // 0x24, and 0x24 & 0x0F leaves 0x04, which is MB_YESNO.
        return (type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
    }
    std::string last;
};

} // namespace

TEST_F(AfxWindowTest, TheApplicationAnswersMessageBoxes)
{
    DialogDriver boxes(driver);
    boxes.AnswerMessageBox(IDNO);
    EXPECT_EQ(AfxMessageBox("Are you sure?", MB_YESNO), IDNO) << "without an application the plain box asks";
    EXPECT_EQ(boxes.LastMessageBoxText(), "Are you sure?");
    // Constructing the object is enough to make it the current application. From here
    // AfxMessageBox goes to DoMessageBox, so no box answer is queued for the next call.
    CTestApp app;
    EXPECT_EQ(AfxGetApp(), &app);
    EXPECT_EQ(AfxMessageBox("Really?", MB_YESNO | MB_ICONQUESTION), IDYES);
    EXPECT_EQ(app.last, "Really?");
}

TEST_F(AfxWindowTest, DeviceContextClassesDrawWhereTheyShould)
{
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
    CWnd window;
    ASSERT_TRUE(window.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 60, 40, nullptr, nullptr));
    // Handles the pending paint first, so that a later background erase cannot wipe out what is
    // drawn directly below.
    driver.Pump();
    {
        CClientDC dc(&window);
        dc.FillSolidRect(0, 0, 60, 40, RGB(255, 255, 255));
        // Starting at 10,10 with size 20 by 10, the frame covers x 10 to 29 and y 10 to 19. The
        // pixels checked below are its corners and one point inside.
        dc.Draw3dRect(10, 10, 20, 10, RGB(255, 0, 0), RGB(0, 0, 255));
        CPen pen(PS_SOLID, 1, RGB(0, 200, 0));
        CPen* old = dc.SelectObject(&pen);
        dc.MoveTo(40, 5);
        dc.LineTo(50, 5);
        // The old pen must go back before pen is destroyed at the end of the block; a pen should
        // not be deleted while selected into a device context.
        dc.SelectObject(old);
        EXPECT_EQ(dc.GetWindow(), &window);
    }
    WindowPicture picture;
    RenderWindow(window.m_hWnd, &picture);
    EXPECT_EQ(picture.Pixel(10, 10), RGB(255, 0, 0));
    EXPECT_EQ(picture.Pixel(28, 10), RGB(255, 0, 0));
    EXPECT_EQ(picture.Pixel(29, 10), RGB(0, 0, 255)) << "the top-right corner belongs to the dark side";
    EXPECT_EQ(picture.Pixel(10, 19), RGB(0, 0, 255));
    EXPECT_EQ(picture.Pixel(15, 15), RGB(255, 255, 255));
    EXPECT_EQ(picture.Pixel(45, 5), RGB(0, 200, 0));
    EXPECT_EQ(picture.Pixel(50, 5), RGB(255, 255, 255)) << "a line leaves out its last pixel";

    CBrush shared;
    shared.CreateSysColorBrush(COLOR_BTNFACE);
    HBRUSH handle = shared;
    // System colour brushes belong to the system, so deleting through the wrapper must leave the
    // shared handle valid for other users.
    shared.DeleteObject();
    EXPECT_EQ(GetSysColorBrush(COLOR_BTNFACE), handle) << "a shared brush survives its wrapper";
}
