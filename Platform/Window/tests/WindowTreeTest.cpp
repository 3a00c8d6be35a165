// Window classes, creation and destruction, the tree, z-order, showing,
// enabling, text and window longs.
#include "WindowTestSupport.h"

#include <cstring>

using WindowTreeTest = WindowTest;

// Follows one class from registration to removal: a second registration fails, removal is refused
// while a window exists, and the class outlives its last window until it is removed explicitly.
TEST_F(WindowTreeTest, ClassesRegisterOnceAndStayWhileTheyHaveWindows)
{
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = "TreeTestClass";
    wc.style = CS_HREDRAW;
    const ATOM atom = RegisterClassExA(&wc);
    ASSERT_NE(atom, 0);
    EXPECT_EQ(RegisterClassExA(&wc), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));

    // The class is named by its atom here instead of its string. This window is not created
    // through Top, so TearDown does not know it and the test destroys it itself.
    HWND w = CreateWindowExA(0, MAKEINTATOM(atom), "x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(w);
    char name[32];
    // The answer is the length without the terminating null: 13 characters.
    EXPECT_EQ(GetClassNameA(w, name, sizeof name), 13);
    EXPECT_STREQ(name, "TreeTestClass");
    // The lower-case spelling still finds the class: the error is about its windows, not about an
    // unknown name.
    EXPECT_FALSE(UnregisterClassA("treetestclass", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
    DestroyWindow(w);
    WNDCLASSEXA info{};
    EXPECT_TRUE(GetClassInfoExA(nullptr, "TreeTestClass", &info));
    EXPECT_EQ(info.style, static_cast<UINT>(CS_HREDRAW));
    // Registration outlasts the test, so without this a repeated run in the same process would
    // fail at the first RegisterClassExA.
    EXPECT_TRUE(UnregisterClassA("TreeTestClass", nullptr));

    EXPECT_FALSE(CreateWindowExA(0, "NoSuchClass", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
    // WS_CHILD without a parent is refused, and with a different error than an unknown class.
    EXPECT_FALSE(CreateWindowExA(0, kClass, "", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TLW_WITH_WSCHILD));
}

TEST_F(WindowTreeTest, CreationSendsItsMessagesInOrderWithTheCreateParameters)
{
    HWND parent = Top(0, 0, 200, 200);
    int param = 42;
    void* seen = nullptr;
    // Keyed by message only, because the child's handle is not known until CreateWindowExA
    // returns. It is set after the parent exists, so only the child's WM_CREATE fills in the
    // pointer.
    ClassHandlers()[WM_CREATE] = [&](HWND, UINT, WPARAM, LPARAM l) -> LRESULT {
        seen = reinterpret_cast<CREATESTRUCTA*>(l)->lpCreateParams;
        return 0;
    };
    Log().clear();
    HWND child = CreateWindowExA(0, kClass, "name", WS_CHILD | WS_VISIBLE, 5, 6, 50, 40, parent,
                                 reinterpret_cast<HMENU>(7), nullptr, &param);
    ASSERT_TRUE(child);
    EXPECT_EQ(seen, &param);
    // The full sequence is compared, so an extra or missing message fails too. The last three
    // entries come from WS_VISIBLE, after the size and move reports.
    EXPECT_EQ(MessagesOf(child), (std::vector<UINT>{WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE,
                                                    WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED}));
    // This points into the log's vector; another recorded message may reallocate it, so the
    // pointer is used up before further calls to the windows. The low word of wParam is the event
    // and the high word the child's id, 7.
    const Received* notify = LastOf(parent, WM_PARENTNOTIFY);
    ASSERT_TRUE(notify);
    EXPECT_EQ(notify->wParam, MAKEWPARAM(WM_CREATE, 7));
    EXPECT_EQ(reinterpret_cast<HWND>(notify->lParam), child);
    // Without a border the client area is the whole 50 by 40 window, and its origin is the
    // position 5, 6 in the parent.
    EXPECT_EQ(LastOf(child, WM_SIZE)->lParam, MAKELPARAM(50, 40));
    EXPECT_EQ(LastOf(child, WM_MOVE)->lParam, MAKELPARAM(5, 6));
    char text[16];
    EXPECT_EQ(GetWindowTextA(child, text, sizeof text), 4);
    EXPECT_STREQ(text, "name");
}

TEST_F(WindowTreeTest, AFailedCreationLeavesNoWindow)
{
    // Answering -1 to WM_CREATE aborts the creation, but the half-made window still goes through
    // WM_DESTROY and, last of all, WM_NCDESTROY.
    ClassHandlers()[WM_CREATE] = [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return -1; };
    HWND w = CreateWindowExA(0, kClass, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(w);
    ASSERT_FALSE(Log().empty());
    // The caller gets only null, so the handle is taken from the first logged message. That works
    // because SetUp emptied the log and no other window was created here.
    const HWND attempted = Log().front().window;
    EXPECT_FALSE(IsWindow(attempted));
    EXPECT_EQ(CountOf(attempted, WM_DESTROY), 1);
    EXPECT_EQ(MessagesOf(attempted).back(), static_cast<UINT>(WM_NCDESTROY));

    ClassHandlers().clear();
    // Refusal one stage earlier: FALSE from WM_NCCREATE also makes the creation fail. The
    // WM_CREATE handler is cleared first so it cannot be the cause.
    ClassHandlers()[WM_NCCREATE] = [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return FALSE; };
    EXPECT_FALSE(CreateWindowExA(0, kClass, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr));
}

TEST_F(WindowTreeTest, DestructionGoesThroughOwnedWindowsAndDescendants)
{
    HWND owner = Top(0, 0, 300, 300);
    HWND a = Child(owner, 1, 0, 0, 100, 100);
    HWND a1 = Child(a, 11, 0, 0, 50, 50);
    HWND b = Child(owner, 2, 100, 0, 100, 100);
    HWND popup = Top(10, 10, 50, 50, WS_POPUP | WS_VISIBLE, owner);
    // Left in the queue on purpose; the end of the test checks that it is never delivered.
    PostMessageA(a1, WM_USER + 1, 0, 0);
    Log().clear();
    ASSERT_TRUE(DestroyWindow(owner));

    std::vector<std::pair<HWND, UINT>> order;
    for (const Received& r : Log())
        if (r.message == WM_DESTROY || r.message == WM_NCDESTROY)
            order.emplace_back(r.window, r.message);
    // The owned popup goes first and completely. Then WM_DESTROY runs from the parent down (owner,
    // a, a1, b), while WM_NCDESTROY reaches children before their parent (a1, a, b, owner).
    const std::vector<std::pair<HWND, UINT>> expected = {
        {popup, WM_DESTROY}, {popup, WM_NCDESTROY}, {owner, WM_DESTROY}, {a, WM_DESTROY},
        {a1, WM_DESTROY},    {b, WM_DESTROY},       {a1, WM_NCDESTROY},  {a, WM_NCDESTROY},
        {b, WM_NCDESTROY},   {owner, WM_NCDESTROY}};
    EXPECT_EQ(order, expected);

    // Whatever comes later to the dead handles is harmless.
    for (HWND gone : {owner, a, a1, b, popup}) {
        EXPECT_FALSE(IsWindow(gone));
        // Resets the error so that a value left over from an earlier call cannot satisfy the check
        // below.
        SetLastError(0);
        EXPECT_EQ(SendMessageA(gone, WM_USER, 1, 2), 0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
        EXPECT_FALSE(PostMessageA(gone, WM_USER, 0, 0));
        EXPECT_FALSE(DestroyWindow(gone));
        EXPECT_FALSE(ShowWindow(gone, SW_SHOW));
        EXPECT_FALSE(SetWindowPos(gone, nullptr, 0, 0, 1, 1, 0));
        RECT r;
        EXPECT_FALSE(GetWindowRect(gone, &r));
    }
    // Removes the messages of the destruction itself, so anything logged after this comes from the
    // pump.
    Log().clear();
    driver.Pump();
    EXPECT_TRUE(Log().empty()) << "the message posted before the destruction was dropped";
}

TEST_F(WindowTreeTest, ParentsOwnersAndSiblingsAreWalkable)
{
    HWND top = Top(0, 0, 300, 300);
    HWND first = Child(top, 10, 0, 0, 10, 10);
    HWND second = Child(top, 20, 0, 0, 10, 10);
    HWND inner = Child(second, 30, 0, 0, 5, 5);
    // The owner passed is a nested child, yet the window ends up owned by that child's top-level
    // window.
    HWND popup = Top(0, 0, 10, 10, WS_POPUP, inner);
    // An overlapped window has an owner too, but GetParent answers null for it; only GW_OWNER
    // shows the relation.
    HWND overlapped = Top(0, 0, 10, 10, WS_OVERLAPPED, top);

    EXPECT_EQ(GetParent(first), top);
    EXPECT_EQ(GetParent(popup), top) << "an owned popup answers its owner, the top-level window";
    EXPECT_EQ(GetParent(overlapped), nullptr);
    EXPECT_EQ(GetWindow(overlapped, GW_OWNER), top);
    EXPECT_EQ(GetParent(top), nullptr);
    EXPECT_EQ(GetAncestor(inner, GA_ROOT), top);
    EXPECT_EQ(GetAncestor(top, GA_PARENT), GetDesktopWindow());

    EXPECT_EQ(GetWindow(top, GW_CHILD), first) << "children keep their creation order";
    EXPECT_EQ(GetWindow(first, GW_HWNDNEXT), second);
    EXPECT_EQ(GetWindow(second, GW_HWNDNEXT), nullptr);
    EXPECT_EQ(GetWindow(second, GW_HWNDPREV), first);
    EXPECT_EQ(GetDlgItem(top, 20), second);
    // The lookup covers direct children only: 30 belongs to a grandchild.
    EXPECT_EQ(GetDlgItem(top, 30), nullptr);
    EXPECT_EQ(GetDlgCtrlID(inner), 30);
    EXPECT_TRUE(IsChild(top, inner));
    EXPECT_FALSE(IsChild(inner, top));

    // SetParent answers the previous parent.
    EXPECT_EQ(SetParent(inner, first), second);
    EXPECT_EQ(GetParent(inner), first);
    // Allowing this would close the tree into a loop.
    EXPECT_FALSE(SetParent(top, inner)) << "a window cannot go under its own descendant";
}

TEST_F(WindowTreeTest, ZOrderKeepsTopmostAndOwnedWindowsAbove)
{
    HWND a = Top(0, 0, 10, 10);
    HWND b = Top(0, 0, 10, 10);
    EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), a) << "a new top-level window goes on top";
    HWND owned = Top(0, 0, 10, 10, WS_POPUP | WS_VISIBLE, a);
    HWND pinned = Top(0, 0, 10, 10, WS_POPUP | WS_VISIBLE, nullptr, WS_EX_TOPMOST);

    // Raising a takes its owned window along but does not pass the topmost one, giving pinned,
    // owned, a, b from top to bottom.
    ASSERT_TRUE(SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_EQ(GetTopWindow(nullptr), pinned);
    EXPECT_EQ(GetWindow(pinned, GW_HWNDNEXT), owned);
    EXPECT_EQ(GetWindow(owned, GW_HWNDNEXT), a) << "the owned window came along above its owner";
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);

    // Unpinned first, so that b is the only topmost window among these and must come out on top.
    SetWindowPos(pinned, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowPos(b, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(GetTopWindow(nullptr), b);
    EXPECT_TRUE(GetWindowLongPtrA(b, GWL_EXSTYLE) & WS_EX_TOPMOST);
    // Sending a topmost window to the bottom also takes away its WS_EX_TOPMOST style.
    SetWindowPos(b, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_FALSE(GetWindowLongPtrA(b, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), nullptr);

    HWND parent = Top(0, 0, 100, 100);
    HWND c1 = Child(parent, 1, 0, 0, 5, 5);
    HWND c2 = Child(parent, 2, 0, 0, 5, 5);
    SetWindowPos(c2, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(parent, GW_CHILD), c2);
    // The second argument names the window that will come directly before the moved one, so c2
    // lands behind c1.
    SetWindowPos(c2, c1, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(parent, GW_CHILD), c1);
}

TEST_F(WindowTreeTest, ShowingAndEnablingReportThePreviousState)
{
    HWND top = Top(0, 0, 100, 100, WS_POPUP);
    HWND child = Child(top, 1, 0, 0, 10, 10);
    // The child has WS_VISIBLE itself, but visibility also depends on its ancestors.
    EXPECT_FALSE(IsWindowVisible(child)) << "its top-level window is hidden";
    // ShowWindow answers whether the window was visible before, not whether the call worked: FALSE
    // on the first showing, TRUE on the next.
    EXPECT_FALSE(ShowWindow(top, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(child));
    EXPECT_TRUE(ShowWindow(top, SW_SHOWNA));
    EXPECT_TRUE(ShowWindow(child, SW_HIDE));
    EXPECT_FALSE(ShowWindow(child, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(child));
    ShowWindow(child, SW_SHOW);

    SetFocus(child);
    ASSERT_EQ(GetFocus(), child);
    Log().clear();
    // EnableWindow answers whether the window was disabled before, so disabling an enabled window
    // gives FALSE and enabling it again gives TRUE.
    EXPECT_FALSE(EnableWindow(child, FALSE));
    EXPECT_FALSE(IsWindowEnabled(child));
    EXPECT_EQ(GetFocus(), nullptr) << "a disabled window loses the focus";
    EXPECT_EQ(LastOf(child, WM_ENABLE)->wParam, static_cast<WPARAM>(FALSE));
    EXPECT_TRUE(EnableWindow(child, FALSE)) << "already disabled: no change, no message";
    EXPECT_EQ(CountOf(child, WM_ENABLE), 1);
    EXPECT_TRUE(EnableWindow(child, TRUE));
    EXPECT_TRUE(IsWindowEnabled(child));
}

TEST_F(WindowTreeTest, TextTravelsThroughTheTextMessagesAndIsCutToTheBuffer)
{
    HWND w = Top(0, 0, 10, 10);
    ASSERT_TRUE(SetWindowTextA(w, "Größe"));
    // Lengths count bytes, not characters: five letters, two of them taking two bytes in UTF-8,
    // make 7.
    EXPECT_EQ(GetWindowTextLengthA(w), static_cast<int>(strlen("Größe")));
    char small[4];
    EXPECT_EQ(GetWindowTextA(w, small, sizeof small), 3);
    // Four bytes hold three of text and the terminator, so the cut falls in the middle of the
    // two-byte ö and leaves its first byte.
    EXPECT_STREQ(small, "Gr\xC3");
    // GetWindowTextA is answered by the window procedure through WM_GETTEXT, where n is the buffer
    // size and the result the number of characters copied.
    Handlers()[{w, WM_GETTEXT}] = [](HWND, UINT, WPARAM n, LPARAM l) -> LRESULT {
        strncpy(reinterpret_cast<char*>(l), "custom", n);
        return 6;
    };
    char buffer[16];
    EXPECT_EQ(GetWindowTextA(w, buffer, sizeof buffer), 6);
    EXPECT_STREQ(buffer, "custom");
    EXPECT_TRUE(SetWindowTextA(w, nullptr));
}

namespace {

// Kept at file scope because a window procedure is a plain function pointer and cannot capture a
// local.
WNDPROC g_previousTreeProc = nullptr;
// Passes each message on to the replaced procedure and adds 1000 to one answer, so a result of
// 1001 proves that both ran: 1 from the handler plus 1000 from here.
LRESULT CALLBACK TreeSubclass(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_USER + 5)
        return 1000 + CallWindowProcA(g_previousTreeProc, w, m, wp, lp);
    return CallWindowProcA(g_previousTreeProc, w, m, wp, lp);
}

} // namespace

TEST_F(WindowTreeTest, WindowLongsSubclassStoreAndRestyle)
{
    HWND w = Top(0, 0, 10, 10, WS_POPUP | WS_BORDER);
    Handlers()[{w, WM_USER + 5}] = [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 1; };
    // The replaced procedure has to be stored before a message reaches TreeSubclass, which
    // forwards through it.
    g_previousTreeProc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TreeSubclass)));
    EXPECT_EQ(g_previousTreeProc, RecordingProc);
    EXPECT_EQ(SendMessageA(w, WM_USER + 5, 0, 0), 1001);
    SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_previousTreeProc));
    EXPECT_EQ(SendMessageA(w, WM_USER + 5, 0, 0), 1);

    EXPECT_EQ(SetWindowLongPtrA(w, GWLP_USERDATA, 77), 0);
    EXPECT_EQ(GetWindowLongPtrA(w, GWLP_USERDATA), 77);
    // Non-negative indexes are byte offsets into the class's extra memory. SetUp reserves two
    // pointer-sized slots, so the second begins at sizeof(LONG_PTR) and 2 * sizeof(LONG_PTR) is
    // already past the end.
    EXPECT_EQ(SetWindowLongPtrA(w, sizeof(LONG_PTR), 5), 0) << "second extra slot of the class";
    EXPECT_EQ(GetWindowLongPtrA(w, sizeof(LONG_PTR)), 5);
    // Zero is also a valid stored value, so only the last error tells a bad index apart; it is
    // cleared first.
    SetLastError(0);
    EXPECT_EQ(GetWindowLongPtrA(w, 2 * sizeof(LONG_PTR)), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));

    // The style change passes through WM_STYLECHANGING, which may adjust it.
    Handlers()[{w, WM_STYLECHANGING}] = [](HWND, UINT, WPARAM index, LPARAM l) -> LRESULT {
        if (index == static_cast<WPARAM>(GWL_STYLE))
            reinterpret_cast<STYLESTRUCT*>(l)->styleNew &= ~WS_BORDER;
        return 0;
    };
    // The answer is the old style, which had the border. The handler strikes WS_BORDER from the
    // requested value, so WS_POPUP and WS_CLIPCHILDREN are what gets stored.
    const LONG_PTR old = SetWindowLongPtrA(w, GWL_STYLE, WS_POPUP | WS_BORDER | WS_CLIPCHILDREN);
    EXPECT_TRUE(old & WS_BORDER);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrA(w, GWL_STYLE)), static_cast<DWORD>(WS_POPUP | WS_CLIPCHILDREN));
    EXPECT_EQ(CountOf(w, WM_STYLECHANGED), 1);
}

TEST_F(WindowTreeTest, PropertiesAreKeptByNameWithoutCase)
{
    HWND w = Top(0, 0, 10, 10);
    int a = 1, b = 2;
    EXPECT_TRUE(SetPropA(w, "Item", &a));
    // Same name in another case, so this replaces the first value instead of adding a second
    // entry. After one removal nothing is left, which confirms it.
    EXPECT_TRUE(SetPropA(w, "ITEM", &b));
    EXPECT_EQ(GetPropA(w, "item"), &b);
    EXPECT_EQ(RemovePropA(w, "Item"), &b);
    EXPECT_EQ(GetPropA(w, "Item"), nullptr);
}
