// The "Button" class: clicks by mouse and keyboard, check states and radio
// groups, owner drawing and what buttons tell the dialog manager.
#include "WindowTestSupport.h"

#include "Platform/Window/BasicControls.h"

namespace {

// Drives "Button" windows with injected mouse and keyboard input or direct messages, then checks
// the notification codes that reach the parent, the state the buttons report, and the focus and
// capture they hold. SetUp makes the shared parent, the tests place buttons in it by control id,
// and Codes reads the results back from the message log. That log keeps growing during a test, so
// a later check on the same id also sees the codes from earlier steps.
class ButtonTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        parent = Top(50, 50, 400, 300);
    }

    // For a child window the menu parameter carries the control id. The id returns in the low word
    // of WM_COMMAND's wParam, which is how Codes tells buttons apart.
    HWND Button(int id, DWORD style, int x = 10, int y = 10, int cx = 100, int cy = 24, const char* text = "Button")
    {
        return CreateWindowExA(0, "Button", text, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, parent,
                               reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
    }

    // The notification codes the parent got from a control, in order.
    std::vector<UINT> Codes(int id) const
    {
        std::vector<UINT> codes;
        // WM_COMMAND packs the id in the low word and the code in the high word, so a click on
        // button 7 (BN_CLICKED is 0) arrives as wParam 7.
        for (const Received& r : Log())
            if (r.window == parent && r.message == WM_COMMAND && LOWORD(r.wParam) == id)
                codes.push_back(HIWORD(r.wParam));
        return codes;
    }

    // The mouse helpers take screen points, so this uses the window rectangle and not the client
    // one. For the default 100 by 24 button the result lies 50 right of and 12 below its corner.
    POINT ScreenCentre(HWND w) const
    {
        RECT r;
        GetWindowRect(w, &r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    void MouseDown(POINT screen)
    {
        // Injecting and pumping go together in these helpers, so the button has handled the input
        // by the time a test checks its state.
        InjectMouseButton(MouseButton::Left, true, screen);
        driver.Pump();
    }
    void MouseUp(POINT screen)
    {
        InjectMouseButton(MouseButton::Left, false, screen);
        driver.Pump();
    }
    void MouseTo(POINT screen)
    {
        InjectMouseMove(screen);
        driver.Pump();
    }

    HWND parent = nullptr;
};

// BM_GETSTATE returns the check state, the focus and the pressed look as bits of one value, so the
// pressed bit has to be masked out.
bool Pushed(HWND button) { return (SendMessageA(button, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0; }

} // namespace

TEST_F(ButtonTest, AClickIsAPressAndAReleaseInside)
{
    HWND button = Button(7, BS_PUSHBUTTON);
    driver.Click(button);
    EXPECT_EQ(Codes(7), std::vector<UINT>{BN_CLICKED});
    const Received* command = LastOf(parent, WM_COMMAND);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(reinterpret_cast<HWND>(command->lParam), button);
    EXPECT_EQ(GetFocus(), button) << "a press takes the focus";
    EXPECT_FALSE(Pushed(button));
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ButtonTest, ThePressedLookFollowsTheMouseAndAReleaseOutsideDoesNotClick)
{
    HWND button = Button(7, BS_PUSHBUTTON);
    const POINT inside = ScreenCentre(button);
    // The button reaches only 50 pixels from its centre, so 200 to the right is well outside it.
    // The button still hears of these moves because it holds the capture from the press.
    const POINT outside{inside.x + 200, inside.y};

    MouseDown(inside);
    EXPECT_TRUE(Pushed(button));
    EXPECT_EQ(GetCapture(), button);
    MouseTo(outside);
    EXPECT_FALSE(Pushed(button)) << "the look follows the pointer";
    MouseTo(inside);
    EXPECT_TRUE(Pushed(button));
    MouseTo(outside);
    MouseUp(outside);
    EXPECT_TRUE(Codes(7).empty()) << "released outside: no click";
    EXPECT_EQ(GetCapture(), nullptr);

    MouseDown(inside);
    // The pointer stays inside this time, so only the lost capture can explain why the release
    // gives no click.
    ReleaseCapture(); // someone takes the capture away
    driver.Pump();
    EXPECT_FALSE(Pushed(button));
    MouseUp(inside);
    EXPECT_TRUE(Codes(7).empty()) << "a lost capture cancels the press";
}

TEST_F(ButtonTest, ClicksStepTheCheckStateOfEachKind)
{
    struct Case {
        DWORD style;
        std::vector<LRESULT> statesAfterClicks;
    };
    // The auto kinds step their own state, while BS_CHECKBOX only reports the click and leaves the
    // state to its parent, hence three unchecked results with three notifications.
    const Case cases[] = {
        {BS_AUTOCHECKBOX, {BST_CHECKED, BST_UNCHECKED, BST_CHECKED}},
        {BS_AUTO3STATE, {BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED}},
        {BS_CHECKBOX, {BST_UNCHECKED, BST_UNCHECKED, BST_UNCHECKED}},
        {BS_AUTOCHECKBOX | BS_PUSHLIKE, {BST_CHECKED, BST_UNCHECKED, BST_CHECKED}},
    };
    // Each case gets a fresh id, 101 to 104, because the log still holds the codes of the buttons
    // destroyed before it.
    int id = 100;
    for (const Case& c : cases) {
        HWND button = Button(++id, c.style);
        for (size_t i = 0; i < c.statesAfterClicks.size(); ++i) {
            driver.Click(button);
            EXPECT_EQ(SendMessageA(button, BM_GETCHECK, 0, 0), c.statesAfterClicks[i])
                << "style " << c.style << " click " << i;
        }
        EXPECT_EQ(Codes(id).size(), c.statesAfterClicks.size()) << "every click is reported";
        DestroyWindow(button);
    }
}

TEST_F(ButtonTest, BmSetCheckKeepsToTheKindsThatHaveAState)
{
    HWND twoState = Button(1, BS_AUTOCHECKBOX);
    // A two-state box has no third state, so BST_INDETERMINATE (2) is stored as BST_CHECKED (1).
    SendMessageA(twoState, BM_SETCHECK, BST_INDETERMINATE, 0);
    EXPECT_EQ(SendMessageA(twoState, BM_GETCHECK, 0, 0), BST_CHECKED);
    HWND push = Button(2, BS_PUSHBUTTON, 10, 40);
    SendMessageA(push, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(SendMessageA(push, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_TRUE(Codes(1).empty()) << "setting the state is not a click";
}

TEST_F(ButtonTest, AnAutoRadioButtonUnchecksTheOthersOfItsGroupOnly)
{
    // WS_GROUP starts a group that runs in creation order up to the next control with the style:
    // the first three buttons form one group and the fourth begins another.
    HWND a = Button(1, BS_AUTORADIOBUTTON | WS_GROUP, 10, 10);
    HWND b = Button(2, BS_AUTORADIOBUTTON, 10, 40);
    HWND c = Button(3, BS_AUTORADIOBUTTON, 10, 70);
    HWND other = Button(4, BS_AUTORADIOBUTTON | WS_GROUP, 10, 100);
    // Checks are set on both sides of the middle button, so its click has to clear an earlier and
    // a later member of the group.
    SendMessageA(a, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageA(c, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageA(other, BM_SETCHECK, BST_CHECKED, 0);

    driver.Click(b);
    EXPECT_EQ(SendMessageA(a, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageA(c, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageA(other, BM_GETCHECK, 0, 0), BST_CHECKED) << "another group";
    EXPECT_EQ(Codes(2), std::vector<UINT>{BN_CLICKED});
    EXPECT_TRUE(GetWindowLongPtrA(b, GWL_STYLE) & WS_TABSTOP) << "the checked radio is the group's tab stop";
    EXPECT_FALSE(GetWindowLongPtrA(a, GWL_STYLE) & WS_TABSTOP);

    driver.Click(other);
    EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), BST_CHECKED) << "a click in the other group changes nothing here";
}

TEST_F(ButtonTest, TheSpaceKeyPressesAndClicksOnRelease)
{
    HWND button = Button(5, BS_AUTOCHECKBOX);
    SetFocus(button);
    driver.Press(VK_SPACE);
    EXPECT_EQ(Codes(5), std::vector<UINT>{BN_CLICKED});
    EXPECT_EQ(SendMessageA(button, BM_GETCHECK, 0, 0), BST_CHECKED);

    // The key is held here, unlike the full press above, so that the focus can leave in between.
    // The later key-up then finds no press to finish, and the count stays at the one click from
    // before.
    driver.KeyDown(VK_SPACE);
    EXPECT_TRUE(Pushed(button));
    SetFocus(parent); // losing the focus cancels the press
    driver.Pump();
    EXPECT_FALSE(Pushed(button));
    SetFocus(button);
    driver.KeyUp(VK_SPACE);
    EXPECT_EQ(Codes(5).size(), 1u);
}

TEST_F(ButtonTest, DoubleClicksAreReportedWithBsNotifyOrActAsPresses)
{
    HWND notifying = Button(1, BS_PUSHBUTTON | BS_NOTIFY);
    HWND plain = Button(2, BS_PUSHBUTTON, 10, 50);
    // With BS_NOTIFY the second press of the pair is reported as BN_DOUBLECLICKED. Without it the
    // same input counts as two ordinary clicks, and focus changes are not reported.
    driver.DoubleClick(notifying, POINT{5, 5});
    EXPECT_EQ(Codes(1), (std::vector<UINT>{BN_SETFOCUS, BN_CLICKED, BN_DOUBLECLICKED}));
    driver.DoubleClick(plain, POINT{5, 5});
    EXPECT_EQ(Codes(2), (std::vector<UINT>{BN_CLICKED, BN_CLICKED}));
    // This has to come after the other button was clicked, since that click is what takes the
    // focus away and adds the code.
    EXPECT_EQ(Codes(1).back(), static_cast<UINT>(BN_KILLFOCUS)) << "BS_NOTIFY reports the focus leaving";
}

TEST_F(ButtonTest, OwnerDrawnButtonsDrawThroughTheParentWithStateFlags)
{
    std::vector<DRAWITEMSTRUCT> draws;
    // Each structure is copied, because the pointer in lParam is only good while the message is
    // being handled.
    Handlers()[{parent, WM_DRAWITEM}] = [&](HWND, UINT, WPARAM, LPARAM lParam) -> LRESULT {
        draws.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    };
    HWND button = Button(9, BS_OWNERDRAW, 10, 10, 80, 30);
    driver.Pump();
    ASSERT_FALSE(draws.empty());
    EXPECT_EQ(draws.back().CtlType, static_cast<UINT>(ODT_BUTTON));
    EXPECT_EQ(draws.back().CtlID, 9u);
    EXPECT_EQ(draws.back().itemAction, static_cast<UINT>(ODA_DRAWENTIRE));
    EXPECT_EQ(draws.back().hwndItem, button);
    EXPECT_EQ(draws.back().rcItem.right, 80);
    EXPECT_EQ(draws.back().rcItem.bottom, 30);

    draws.clear();
    const POINT inside = ScreenCentre(button);
    MouseDown(inside);
    // The press also brings the focus, which may cause a draw of its own, so the selecting draw is
    // searched for and not assumed to be the last one.
    auto pressed = std::find_if(draws.begin(), draws.end(), [](const DRAWITEMSTRUCT& d) {
        return d.itemAction == ODA_SELECT && (d.itemState & ODS_SELECTED);
    });
    ASSERT_NE(pressed, draws.end()) << "the press is drawn at once";
    EXPECT_TRUE(pressed->itemState & ODS_FOCUS);
    draws.clear();
    MouseUp(inside);
    ASSERT_FALSE(draws.empty());
    EXPECT_EQ(draws.front().itemAction, static_cast<UINT>(ODA_SELECT));
    EXPECT_FALSE(draws.front().itemState & ODS_SELECTED);
    EXPECT_EQ(Codes(9), std::vector<UINT>{BN_CLICKED});

    // The focus is moved off before disabling, so the last draw must carry the disabled flag
    // without the focus flag.
    draws.clear();
    SetFocus(parent);
    EnableWindow(button, FALSE);
    driver.Pump();
    ASSERT_FALSE(draws.empty());
    EXPECT_TRUE(draws.back().itemState & ODS_DISABLED);
    EXPECT_FALSE(draws.back().itemState & ODS_FOCUS);
}

TEST_F(ButtonTest, DialogCodesSayWhatKindOfButtonItIs)
{
    // The dialog manager uses these codes to move the default mark between push buttons and to
    // treat radio buttons as such. A group box answers as a static because it takes no input.
    const std::pair<DWORD, LRESULT> cases[] = {
        {BS_PUSHBUTTON, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
        {BS_DEFPUSHBUTTON, DLGC_BUTTON | DLGC_DEFPUSHBUTTON},
        {BS_AUTORADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON},
        {BS_RADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON},
        {BS_AUTOCHECKBOX, DLGC_BUTTON},
        {BS_GROUPBOX, DLGC_STATIC},
    };
    for (const auto& [style, code] : cases) {
        HWND button = Button(1, style);
        EXPECT_EQ(SendMessageA(button, WM_GETDLGCODE, 0, 0), code) << "style " << style;
        DestroyWindow(button);
    }
}

TEST_F(ButtonTest, BmSetStyleChangesTheKindOnlyAndBmClickClicks)
{
    // The kind sits in the low bits covered by BS_TYPEMASK. It goes from 0 to 1 here, while the
    // two flags above those bits must survive.
    HWND button = Button(3, BS_PUSHBUTTON | BS_NOTIFY | BS_MULTILINE);
    SendMessageA(button, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrA(button, GWL_STYLE));
    EXPECT_EQ(style & BS_TYPEMASK, static_cast<DWORD>(BS_DEFPUSHBUTTON));
    EXPECT_TRUE(style & BS_NOTIFY);
    EXPECT_TRUE(style & BS_MULTILINE);

    SendMessageA(button, BM_CLICK, 0, 0);
    // BS_NOTIFY can add focus codes to the list, so only the clicks are counted.
    const std::vector<UINT> codes = Codes(3);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), static_cast<UINT>(BN_CLICKED)), 1);
    EnableWindow(button, FALSE);
    SendMessageA(button, BM_CLICK, 0, 0);
    const std::vector<UINT> after = Codes(3);
    EXPECT_EQ(std::count(after.begin(), after.end(), static_cast<UINT>(BN_CLICKED)), 1)
        << "a disabled button does not click";
}

TEST_F(ButtonTest, AGroupBoxLetsTheMouseThroughToItsParent)
{
    HWND group = Button(1, BS_GROUPBOX, 10, 10, 200, 150);
    const POINT inside = ScreenCentre(group);
    // The box covers this point, yet the mouse must find the parent; otherwise controls placed
    // inside a group box could be blocked by it.
    EXPECT_EQ(driver.MoveMouseToScreen(inside), parent);
    MouseDown(inside);
    MouseUp(inside);
    EXPECT_TRUE(Codes(1).empty());
}

TEST_F(ButtonTest, FontsAndImagesAreKept)
{
    HWND button = Button(1, BS_PUSHBUTTON | BS_BITMAP);
    HFONT font = CreateFontA(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Sans");
    SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(button, WM_GETFONT, 0, 0)), font);
    HBITMAP bitmap = CreateBitmap(8, 8, 1, 32, nullptr);
    // BM_SETIMAGE returns the image it replaces, which is null for the first one.
    EXPECT_EQ(SendMessageA(button, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)), 0);
    EXPECT_EQ(reinterpret_cast<HBITMAP>(SendMessageA(button, BM_GETIMAGE, IMAGE_BITMAP, 0)), bitmap);
    driver.Pump(); // paints with both
    // The button uses the font and bitmap without owning them, so it goes first and the test then
    // deletes both.
    DestroyWindow(button);
    DeleteObject(bitmap);
    DeleteObject(font);
}
