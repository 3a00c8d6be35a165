// The dialog manager: dialogs from templates, dialog units and fonts, the
// keyboard interface, modal loops (nested, ended early, ended by a quit,
// serving other threads) and message boxes.
#include "DialogTestSupport.h"

#include <atomic>
#include <thread>

namespace {

// What the test dialog procedure saw, and what it is asked to do.
struct ProcScript {
    // The control ids of the clicks, in the order they arrived; other notifications are not
    // recorded.
    std::vector<int> commands;
    // The wParam of WM_INITDIALOG: the control that is to get the focus.
    HWND initFocusParam = nullptr;
    LPARAM initParam = 0;
    // Makes the procedure call EndDialog with 42 while the dialog is still being initialised.
    bool endInInit = false;
    bool endOnCommand = true; // OK and Cancel end the dialog with their id
    // Runs after the id is recorded and before OK or Cancel ends the dialog. It may open another
    // modal dialog, in which case it returns when that one has ended.
    std::function<void(HWND, int)> onCommand;
};
// A dialog procedure is a plain function without an object, so the fixture publishes its script
// here. Nested dialogs of one test share the same script.
ProcScript* g_script = nullptr;

// TRUE means the message was handled and FALSE leaves it to the dialog manager. The script must be
// set before a dialog is created, because WM_INITDIALOG already writes to it.
INT_PTR CALLBACK ScriptProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        g_script->initFocusParam = reinterpret_cast<HWND>(wParam);
        g_script->initParam = lParam;
        if (g_script->endInInit)
            EndDialog(dialog, 42);
        // TRUE lets the dialog manager set the focus to the control named in wParam.
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        // BN_CLICKED is 0, which is also the code sent when Enter or Escape is translated to a
        // button id, so keys pass this test just as clicks do.
        if (HIWORD(wParam) != BN_CLICKED)
            return FALSE;
        g_script->commands.push_back(id);
        if (g_script->onCommand)
            g_script->onCommand(dialog, id);
        if (g_script->endOnCommand && (id == IDOK || id == IDCANCEL))
            EndDialog(dialog, id);
        return TRUE;
    }
    // Two results are given here. The sender of the message gets 1234 through DWLP_MSGRESULT,
    // since the TRUE returned just says it was handled, and the modal call returns 77.
    case WM_USER + 5:
        SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 1234);
        EndDialog(dialog, 77);
        return TRUE;
    default: return FALSE;
    }
}

class DialogManagerTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        g_script = &script;
    }
    void TearDown() override
    {
        // The dialog is destroyed while the script pointer is still valid, as its procedure may
        // get messages until then. IsWindow is false for a null handle and for a dialog that is
        // already gone.
        if (IsWindow(modeless))
            DestroyWindow(modeless);
        DialogTest::TearDown();
        g_script = nullptr;
    }

    // A shown modeless dialog whose keys go through IsDialogMessage.
    HWND OpenModeless(HWND owner = nullptr)
    {
        DialogTemplate t = SettingsTemplate(WS_VISIBLE);
        modeless = CreateDialogIndirectParamA(nullptr, t, owner, ScriptProc, 99);
        // Keys reach the dialog's keyboard interface before normal dispatch; TRUE means the
        // message was used up. The lambda reads the member at each message, so it follows a later
        // change of the handle.
        driver.SetPreTranslate([this](MSG& m) { return IsDialogMessageA(modeless, &m) != FALSE; });
        driver.Pump();
        return modeless;
    }

    // Looks up a control of the modeless dialog. Inside the fixture this name hides the free Item
    // function that builds template entries, so that one has to be written ::Item.
    HWND Item(int id) const { return GetDlgItem(modeless, id); }

    ProcScript script;
    HWND modeless = nullptr;
};

} // namespace

TEST_F(DialogManagerTest, TemplateBecomesDialogInDialogUnits)
{
    HWND owner = Top(100, 100, 400, 300);
    HWND dialog = OpenModeless(owner);
    ASSERT_TRUE(dialog);
    char cls[32];
    GetClassNameA(dialog, cls, sizeof cls);
    EXPECT_STREQ(cls, "#32770");
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), owner);

    // 8-point base units are 6 x 13: 200 x 120 units are 300 x 195 pixels.
    RECT client;
    // Horizontal units are quarters of the base width and vertical ones eighths of the base
    // height: 200 * 6 / 4 = 300 and 120 * 13 / 8 = 195.
    GetClientRect(dialog, &client);
    EXPECT_EQ(client.right, 300);
    EXPECT_EQ(client.bottom, 195);
    // Results are rounded to the nearest pixel: 5 * 13 / 8 = 8.125 gives 8, and 17 * 13 / 8 =
    // 27.625 gives 28. Across, 50 * 6 / 4 is exactly 75.
    RECT units{50, 5, 150, 17};
    ASSERT_TRUE(MapDialogRect(dialog, &units));
    EXPECT_EQ(units.left, 75);
    EXPECT_EQ(units.top, 8);
    EXPECT_EQ(units.bottom, 28);
    RECT edit;
    GetWindowRect(Item(kNameEdit), &edit);
    // GetWindowRect gives screen coordinates, so the dialog's client origin has to be subtracted
    // before comparing with the mapped units.
    POINT origin{0, 0};
    ClientToScreen(dialog, &origin);
    EXPECT_EQ(edit.left - origin.x, units.left);
    EXPECT_EQ(edit.right - edit.left, units.right - units.left);
    // This call reports the units of the system font, 8 x 16, and not the 6 x 13 of this dialog's
    // own font. MapDialogRect is the one to use for a given dialog.
    EXPECT_EQ(GetDialogBaseUnits(), MAKELONG(8, 16));
    // The template's position is relative to the owner's client area.
    RECT frame;
    GetWindowRect(dialog, &frame);
    POINT ownerOrigin{0, 0};
    ClientToScreen(owner, &ownerOrigin);
    // The offsets of 15 and 16 pixels are what 10 units come to across and down: 10 * 6 / 4 = 15,
    // and 10 * 13 / 8 = 16.25, rounded to 16.
    EXPECT_EQ(frame.left, ownerOrigin.x + 15);
    EXPECT_EQ(frame.top, ownerOrigin.y + 16);

    HFONT font = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
    ASSERT_TRUE(font);
    // The controls must report the very font handle of the dialog, so one font is shared among
    // them.
    for (int id : {kNameLabel, kNameEdit, kRadioB, IDOK})
        EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(Item(id), WM_GETFONT, 0, 0)), font) << id;

    EXPECT_EQ(script.initFocusParam, Item(kNameEdit)) << "WM_INITDIALOG names the first tab stop";
    EXPECT_EQ(script.initParam, 99);
    EXPECT_EQ(GetFocus(), Item(kNameEdit));
    // The low word holds the id of the default button and the high word DC_HASDEFID, which tells
    // that there is one.
    EXPECT_EQ(SendMessageA(dialog, DM_GETDEFID, 0, 0), MAKELRESULT(IDOK, DC_HASDEFID));
}

TEST_F(DialogManagerTest, CentredDialogSitsOverItsOwner)
{
    HWND owner = Top(100, 100, 500, 400);
    DialogTemplate t = SettingsTemplate(DS_CENTER);
    HWND dialog = CreateDialogIndirectParamA(nullptr, t, owner, ScriptProc, 0);
    ASSERT_TRUE(dialog);
    RECT frame;
    GetWindowRect(dialog, &frame);
    // The owner's centre is 100 + 500 / 2 = 350 across and 100 + 400 / 2 = 300 down. One pixel of
    // tolerance covers the halving of odd sizes.
    EXPECT_NEAR((frame.left + frame.right) / 2, 350, 1);
    EXPECT_NEAR((frame.top + frame.bottom) / 2, 300, 1);
    EXPECT_FALSE(IsWindowVisible(dialog)) << "without WS_VISIBLE a modeless dialog stays hidden";
    // This dialog is held in a local and not in the fixture's member, so TearDown would not
    // destroy it.
    DestroyWindow(dialog);
}

TEST_F(DialogManagerTest, MissingControlClassFailsUnlessAllowed)
{
    DialogTemplate t = SettingsTemplate();
    t.items.push_back(::Item("NoSuchClass", "", 90, 0, 0, 0, 10, 10));
    // One control that cannot be created makes the whole dialog fail. With DS_NOFAILCREATE, set
    // next, just that control is left out.
    EXPECT_EQ(CreateDialogIndirectParamA(nullptr, t, nullptr, ScriptProc, 0), nullptr);
    t.style |= DS_NOFAILCREATE;
    HWND dialog = CreateDialogIndirectParamA(nullptr, t, nullptr, ScriptProc, 0);
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(GetDlgItem(dialog, 90));
    EXPECT_TRUE(GetDlgItem(dialog, IDOK));
    DestroyWindow(dialog);
    EXPECT_EQ(CreateDialogParamA(nullptr, "NoSuchTemplate", nullptr, ScriptProc, 0), nullptr);
}

TEST_F(DialogManagerTest, TabVisitsTabStopsAndArrowsMoveInsideAGroup)
{
    OpenModeless();
    ASSERT_EQ(GetFocus(), Item(kNameEdit));
    // The group of radio buttons is a single stop, so kRadioB and kRadioC are missing here. The
    // last step wraps from IDCANCEL round to the first stop.
    const int forward[] = {kCountEdit, kRadioA, kCheck, kCombo, kList, IDOK, IDCANCEL, kNameEdit};
    for (int id : forward) {
        driver.Press(VK_TAB);
        EXPECT_EQ(GetFocus(), Item(id)) << "tab to " << id;
    }
    driver.Press(VK_TAB, MOD_SHIFT);
    EXPECT_EQ(GetFocus(), Item(IDCANCEL)) << "Shift+Tab goes back round";

    EnableWindow(Item(kCheck), FALSE);
    EXPECT_EQ(GetNextDlgTabItem(modeless, Item(kRadioA), FALSE), Item(kCombo)) << "disabled controls are skipped";
    // The check box is enabled again because the group check at the end expects to find it.
    EnableWindow(Item(kCheck), TRUE);

    // A last parameter of TRUE says that wParam is the control to focus; with FALSE it would be a
    // direction.
    SendMessageA(modeless, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(kRadioA)), TRUE);
    ASSERT_EQ(GetFocus(), Item(kRadioA));
    // The keys walk in a circle: A to B, B to C, past the end back to A, and Up from A to C. Left
    // and right are not told apart from up and down.
    const std::pair<UINT, int> arrows[] = {{VK_DOWN, kRadioB}, {VK_RIGHT, kRadioC}, {VK_DOWN, kRadioA}, {VK_UP, kRadioC}};
    for (auto [key, id] : arrows) {
        driver.Press(key);
        EXPECT_EQ(GetFocus(), Item(id)) << "arrow to " << id;
        EXPECT_EQ(IsDlgButtonChecked(modeless, id), static_cast<UINT>(BST_CHECKED)) << "the radio button follows";
    }
    EXPECT_EQ(IsDlgButtonChecked(modeless, kRadioA), static_cast<UINT>(BST_UNCHECKED));
    EXPECT_EQ(GetNextDlgGroupItem(modeless, Item(kRadioC), FALSE), Item(kRadioA));
    EXPECT_EQ(GetNextDlgGroupItem(modeless, Item(kRadioA), TRUE), Item(kRadioC));
    // The list is the last control of the group that starts with the check box, so the next one is
    // the check box and not the OK button.
    EXPECT_EQ(GetNextDlgGroupItem(modeless, Item(kList), FALSE), Item(kCheck)) << "the next WS_GROUP ends a group";
}

TEST_F(DialogManagerTest, EnterEscapeAndMnemonicsReachTheirButtons)
{
    // The dialog must outlast OK and Cancel, because several keys are tried on it in turn.
    script.endOnCommand = false;
    OpenModeless();
    // The focus is in an edit control here, so Enter goes to the default button, OK, and Escape
    // sends IDCANCEL.
    driver.Press(VK_RETURN);
    driver.Press(VK_ESCAPE);
    EXPECT_EQ(script.commands, (std::vector<int>{IDOK, IDCANCEL}));

    SendMessageA(modeless, DM_SETDEFID, IDCANCEL, 0);
    EXPECT_EQ(SendMessageA(modeless, DM_GETDEFID, 0, 0), MAKELRESULT(IDCANCEL, DC_HASDEFID));
    EXPECT_TRUE(SendMessageA(Item(IDCANCEL), WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) << "the look moves too";
    EXPECT_FALSE(SendMessageA(Item(IDOK), WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON);
    script.commands.clear();
    // The focus is still in the edit, so this Enter takes the new default, Cancel. The next one is
    // pressed with the focus on OK and goes there.
    driver.Press(VK_RETURN);
    SendMessageA(modeless, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(IDOK)), TRUE);
    driver.Press(VK_RETURN);
    EXPECT_EQ(script.commands, (std::vector<int>{IDCANCEL, IDOK})) << "a focused push button takes Enter";

    EnableWindow(Item(IDCANCEL), FALSE);
    script.commands.clear();
    driver.Press(VK_ESCAPE);
    EXPECT_TRUE(script.commands.empty()) << "a disabled Cancel button stops Escape";
    // Enabled again so that the keys below meet the dialog in its usual state.
    EnableWindow(Item(IDCANCEL), TRUE);

    driver.Press('B', MOD_ALT);
    EXPECT_EQ(GetFocus(), Item(kRadioB));
    EXPECT_EQ(IsDlgButtonChecked(modeless, kRadioB), static_cast<UINT>(BST_CHECKED));
    driver.Press('N', MOD_ALT);
    EXPECT_EQ(GetFocus(), Item(kNameEdit)) << "a label's mnemonic focuses the control after it";
    // Without Alt the letter b would also be the mnemonic of the radio button, but an edit control
    // asks for characters and so keeps it as text.
    driver.Type("hb");
    EXPECT_EQ(TextOfItem(modeless, kNameEdit), "hb") << "an edit control keeps its letters";
    EXPECT_EQ(GetFocus(), Item(kNameEdit));
}

TEST_F(DialogManagerTest, ControlsThatAskForKeysGetThem)
{
    OpenModeless();
    HWND custom = Child(modeless, 60, 0, 0, 20, 20, WS_CHILD | WS_VISIBLE | WS_TABSTOP);
    // The keyboard interface asks the focused control for its wishes before it acts on a key. This
    // answer claims Tab and the arrows, so both arrive as WM_KEYDOWN and the focus stays.
    Handlers()[{custom, WM_GETDLGCODE}] = [](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
        return DLGC_WANTTAB | DLGC_WANTARROWS;
    };
    SetFocus(custom);
    driver.Press(VK_TAB);
    driver.Press(VK_DOWN);
    EXPECT_EQ(GetFocus(), custom);
    EXPECT_EQ(CountOf(custom, WM_KEYDOWN), 2);
    // Escape is not among the claimed keys, so the dialog still turns it into IDCANCEL.
    driver.Press(VK_ESCAPE);
    EXPECT_EQ(script.commands, (std::vector<int>{IDCANCEL})) << "keys it does not ask for stay the dialog's";
}

TEST_F(DialogManagerTest, DialogHelpersSetAndReadControls)
{
    OpenModeless();
    // The first two ids give the range to clear and the third the button to check, so exactly one
    // button of the range ends up checked.
    CheckRadioButton(modeless, kRadioA, kRadioC, kRadioC);
    EXPECT_EQ(IsDlgButtonChecked(modeless, kRadioC), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(modeless, kRadioA), static_cast<UINT>(BST_UNCHECKED));
    CheckDlgButton(modeless, kCheck, BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(modeless, kCheck), static_cast<UINT>(BST_CHECKED));

    // The value is passed unsigned; the last argument makes it be written as signed, so -15 does
    // not appear as 4294967281.
    SetDlgItemInt(modeless, kCountEdit, static_cast<UINT>(-15), TRUE);
    EXPECT_EQ(TextOfItem(modeless, kCountEdit), "-15");
    // Blanks around a number are accepted, but trailing letters and empty text are not. A minus
    // sign needs the signed form. The limits differ: 4294967295 is the largest unsigned value,
    // while 2147483648 is one more than a signed result can hold. A failed read gives 0.
    struct Case {
        const char* text;
        BOOL isSigned;
        BOOL ok;
        UINT value;
    } cases[] = {
        {" 42 ", FALSE, TRUE, 42}, {"-7", TRUE, TRUE, static_cast<UINT>(-7)}, {"-7", FALSE, FALSE, 0},
        {"12a", TRUE, FALSE, 0},   {"", TRUE, FALSE, 0},                      {"4294967295", FALSE, TRUE, 4294967295u},
        {"2147483648", TRUE, FALSE, 0},
    };
    for (const Case& c : cases) {
        SetDlgItemTextA(modeless, kCountEdit, c.text);
        // The start value is neither TRUE nor FALSE, so the check also shows that the call wrote
        // the flag.
        BOOL ok = -1;
        EXPECT_EQ(GetDlgItemInt(modeless, kCountEdit, &ok, c.isSigned), c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
}

TEST_F(DialogManagerTest, ModalDialogDisablesItsOwnerUntilItEnds)
{
    HWND owner = Top(50, 50, 400, 300);
    SetActiveWindow(owner);
    bool ownerDisabled = false;
    std::string typed;
    // The steps must be queued before the dialog opens, since the modal call does not return until
    // the dialog has ended. The text is copied in a step because the control no longer exists
    // afterwards.
    dialogs.AnswerDialog(kSettingsId)
        .Do([&](HWND dialog) { ownerDisabled = !IsWindowEnabled(owner) && GetActiveWindow() == dialog; })
        .SetText(kNameEdit, "hello")
        .Do([&](HWND dialog) { typed = TextOfItem(dialog, kNameEdit); })
        .Press(IDOK);
    DialogTemplate t = SettingsTemplate();
    // The press of OK reaches ScriptProc as a click, and the id it passes to EndDialog is the
    // result here.
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, t, owner, ScriptProc, 0), IDOK);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_EQ(typed, "hello");
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(GetActiveWindow(), owner);
    // The queued answer was used up, so the dialog that ran is the one it was meant for.
    EXPECT_EQ(dialogs.PendingAnswers(), 0u);
    EXPECT_FALSE(driver.Stalled());
}

TEST_F(DialogManagerTest, ModalDialogGoneWithItsOwnerEndsItsLoop)
{
    HWND owner = Top(50, 50, 400, 300);
    // An owned window is destroyed together with its owner, so the dialog vanishes without a call
    // to EndDialog. The modal loop has to notice that, and returns -1.
    dialogs.AnswerDialog(kSettingsId).Do([&](HWND) { DestroyWindow(owner); });
    DialogTemplate t = SettingsTemplate();
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, t, owner, ScriptProc, 0), -1);
    EXPECT_FALSE(IsWindow(owner));
    EXPECT_FALSE(driver.Stalled());
}

TEST_F(DialogManagerTest, ModalDialogsNestAndTakeKeys)
{
    HWND owner = Top(50, 50, 400, 300);
    HWND outer = nullptr;
    bool outerDisabledDuringInner = false;
    INT_PTR inner = 0;
    // Both dialogs run this handler. The result is assigned when the inner call returns, so a
    // nonzero value keeps a later click from opening a second one.
    script.onCommand = [&](HWND dialog, int id) {
        if (id != kCheck || inner)
            return;
        outer = dialog;
        DialogTemplate t = SettingsTemplate();
        // The inner dialog gets an id of its own so that it differs from the outer one.
        t.id = 101;
        inner = DialogBoxIndirectParamA(nullptr, t, dialog, ScriptProc, 0);
    };
    // Keys go to the dialog whose loop is running: Tab to the check box,
    // Space clicks it (opening the inner dialog), Escape cancels the inner
    // one, then Enter ends the outer one.
    driver.WhenIdle([&] { driver.Press(VK_TAB); });
    // Three Tabs lead from the name edit over the count edit and the first radio button to the
    // check box. Each step waits for an idle loop, so a key is handled before the next one is
    // pressed.
    driver.WhenIdle([&] { driver.Press(VK_TAB); });
    driver.WhenIdle([&] { driver.Press(VK_TAB); });
    driver.WhenIdle([&] { driver.Press(VK_SPACE); });
    // Runs while the inner dialog is open: its owner, the outer dialog, is disabled, and the outer
    // dialog's owner still is.
    driver.WhenIdle([&] { outerDisabledDuringInner = outer && !IsWindowEnabled(outer) && !IsWindowEnabled(owner); });
    driver.WhenIdle([&] { driver.Press(VK_ESCAPE); });
    driver.WhenIdle([&] { driver.Press(VK_RETURN); });
    DialogTemplate t = SettingsTemplate();
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, t, owner, ScriptProc, 0), IDOK);
    EXPECT_EQ(inner, IDCANCEL);
    EXPECT_TRUE(outerDisabledDuringInner);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_FALSE(driver.Stalled());
}

TEST_F(DialogManagerTest, EndDialogDuringInitDialogNeverShowsIt)
{
    HWND owner = Top(50, 50, 200, 200);
    // The procedure ends the dialog before the modal loop starts. The call must still return 42
    // and leave the owner enabled, although the template asks for a visible window.
    script.endInInit = true;
    DialogTemplate t = SettingsTemplate(WS_VISIBLE);
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, t, owner, ScriptProc, 0), 42);
    EXPECT_EQ(dialogs.Unanswered(), 0) << "no loop ran";
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_FALSE(driver.Stalled());
}

TEST_F(DialogManagerTest, QuitEndsEveryNestedLoopAndIsPostedAgain)
{
    INT_PTR inner = 0;
    script.onCommand = [&](HWND dialog, int id) {
        if (id != kCheck)
            return;
        // Queued just before the inner dialog opens, so the quit arrives in the inner loop while
        // the outer one waits beneath it.
        driver.WhenIdle([] { PostQuitMessage(3); });
        DialogTemplate t = SettingsTemplate();
        inner = DialogBoxIndirectParamA(nullptr, t, dialog, ScriptProc, 0);
    };
    // The click on the check box is what starts the inner dialog; nothing here answers OK or
    // Cancel.
    dialogs.AnswerDialog(kSettingsId).Click(kCheck);
    DialogTemplate t = SettingsTemplate();
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, t, nullptr, ScriptProc, 0), -1);
    EXPECT_EQ(inner, -1);
    MSG msg;
    // A loop that is ended by a quit posts it again for the code around it, so it passes from the
    // inner loop to the outer one and then to the test, with its exit code 3. Taking it out also
    // keeps it from ending a later loop on this thread.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(DialogManagerTest, WorkerSendIsServedInsideTheModalLoop)
{
    // Written by the worker and read by the test thread, hence atomic.
    std::atomic<LRESULT> answer{0};
    std::thread worker;
    dialogs.AnswerDialog(kSettingsId).Do([&](HWND dialog) {
        // The send blocks the worker until the dialog's thread handles the message, which happens
        // inside the modal loop. The handle is captured by value because the parameter is gone
        // once the step returns, while the worker may still be running.
        worker = std::thread([&answer, dialog] { answer = SendMessageA(dialog, WM_USER + 5, 0, 0); });
    });
    DialogTemplate t = SettingsTemplate();
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, t, nullptr, ScriptProc, 0), 77);
    // The worker exists only if the step ran. It must be joined before the answer is read, and
    // before the locals it refers to go out of scope.
    if (worker.joinable())
        worker.join();
    EXPECT_EQ(answer.load(), 1234) << "the dialog procedure's DWLP_MSGRESULT";
    EXPECT_FALSE(driver.Stalled());
}

TEST_F(DialogManagerTest, UnansweredModalDialogDoesNotHang)
{
    DialogTemplate t = SettingsTemplate();
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, t, nullptr, ScriptProc, 0), -1);
    // With no answer queued the loop would wait for ever; the driver ends it instead and records
    // the stall, and the call returns -1.
    EXPECT_TRUE(driver.Stalled());
    EXPECT_EQ(dialogs.Unanswered(), 1);
    MSG msg;
    // Removes a WM_QUIT if one is left in the queue, since it would end the next message loop on
    // this thread. It makes no difference here whether one is found.
    PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

// ------------------------------------------------------------ message boxes

using MessageBoxTest = DialogTest;

TEST_F(MessageBoxTest, ButtonsDefaultsAndAnswersFollowTheType)
{
    // In four of the six rows the pressed button is not the default one, so the result shows that
    // the press was obeyed and not just the default taken.
    struct Case {
        UINT type;
        std::vector<int> buttons;
        int defaultButton;
        int press;
    } cases[] = {
        {MB_OK, {IDOK}, IDOK, IDOK},
        {MB_OKCANCEL | MB_ICONQUESTION, {IDOK, IDCANCEL}, IDOK, IDCANCEL},
        {MB_YESNO | MB_DEFBUTTON2, {IDYES, IDNO}, IDNO, IDYES},
        {MB_YESNOCANCEL | MB_DEFBUTTON3 | MB_ICONEXCLAMATION, {IDYES, IDNO, IDCANCEL}, IDCANCEL, IDNO},
        {MB_RETRYCANCEL | MB_ICONHAND, {IDRETRY, IDCANCEL}, IDRETRY, IDRETRY},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, {IDABORT, IDRETRY, IDIGNORE}, IDRETRY, IDIGNORE},
    };
    HWND owner = Top(100, 100, 300, 200);
    for (const Case& c : cases) {
        std::vector<int> present;
        LRESULT def = 0;
        int focus = 0;
        bool ownerDisabled = false;
        // Queued ahead of the answer, so it inspects the box while that is still open. The locals
        // it writes outlive it, because MessageBoxA returns within the same pass of the loop.
        driver.WhenIdle([&] {
            HWND box = GetActiveWindow();
            for (int id : {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO})
                if (GetDlgItem(box, id))
                    present.push_back(id);
            def = SendMessageA(box, DM_GETDEFID, 0, 0);
            focus = GetDlgCtrlID(GetFocus());
            ownerDisabled = !IsWindowEnabled(owner);
        });
        dialogs.AnswerMessageBox(c.press);
        EXPECT_EQ(MessageBoxA(owner, "Proceed?", "Question", c.type), c.press) << c.type;
        // The ids were collected in the order of the probing list, not of the buttons, so both
        // sides are sorted before they are compared.
        std::sort(present.begin(), present.end());
        std::vector<int> expected = c.buttons;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(present, expected) << c.type;
        EXPECT_EQ(def, MAKELRESULT(c.defaultButton, DC_HASDEFID)) << c.type;
        EXPECT_EQ(focus, c.defaultButton) << "the default button has the focus";
        EXPECT_TRUE(ownerDisabled);
        EXPECT_TRUE(IsWindowEnabled(owner));
    }
    EXPECT_EQ(dialogs.LastMessageBoxText(), "Proceed?");
    EXPECT_FALSE(driver.Stalled());
}

TEST_F(MessageBoxTest, EscapeAnswersOnlyWhereThereIsACancel)
{
    struct Case {
        // A box with just OK has no Cancel button, yet Escape answers it with IDOK. Yes/No is the
        // row where Escape has no effect.
        UINT type;
        int answer;
    } cases[] = {{MB_OKCANCEL, IDCANCEL}, {MB_YESNOCANCEL, IDCANCEL}, {MB_OK, IDOK}, {MB_YESNO, IDNO}};
    for (const Case& c : cases) {
        driver.WhenIdle([&] { driver.Press(VK_ESCAPE); });
        // Escape leaves a Yes/No box open; its mnemonic then answers No.
        if (c.type == MB_YESNO)
            driver.WhenIdle([&] { driver.Press('N', MOD_ALT); });
        EXPECT_EQ(MessageBoxA(nullptr, "Escape?", nullptr, c.type), c.answer) << c.type;
    }
    EXPECT_FALSE(driver.Stalled());
}

TEST_F(MessageBoxTest, LongTextWrapsAndTheBoxGrowsToHoldIt)
{
    // Sixty words of five characters give 300 characters, too long for one line within the screen
    // width.
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += "word ";
    RECT shortBox{}, longBox{}, textRect{};
    // Both boxes are measured while they are open, so each measuring step is queued before the
    // answer that closes its box.
    driver.WhenIdle([&] { GetWindowRect(GetActiveWindow(), &shortBox); });
    dialogs.AnswerMessageBox(IDOK);
    MessageBoxA(nullptr, "Short.", "Box", MB_OK);
    driver.WhenIdle([&] {
        GetWindowRect(GetActiveWindow(), &longBox);
        // 0xFFFF is the id of the text control in a message box. Its client rectangle starts at
        // zero, so bottom is the height of the wrapped text.
        GetClientRect(GetDlgItem(GetActiveWindow(), 0xFFFF), &textRect);
    });
    dialogs.AnswerMessageBox(IDOK);
    MessageBoxA(nullptr, text.c_str(), "Box", MB_OK | MB_ICONINFORMATION);
    EXPECT_GT(textRect.bottom, 30) << "several lines";
    EXPECT_GT(longBox.bottom - longBox.top, shortBox.bottom - shortBox.top);
    EXPECT_LE(longBox.right - longBox.left, 800) << "no wider than the screen";
    EXPECT_EQ(dialogs.MessageBoxTexts().size(), 2u);
}
