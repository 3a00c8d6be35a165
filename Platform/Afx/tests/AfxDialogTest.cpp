// The class library's dialogs: CDialog run modally and modeless, data
// exchange in both directions and validation that keeps the dialog open
// (numbers past their member's type or range included).
#include "Platform/Window/tests/DialogTestSupport.h"

#include "Platform/Afx/AfxWin.h"

#include <cstdlib>
#include <string>

namespace {

// Ties one member to each kind of exchange. The starting values are what the controls must show
// after loading, and the values after OK are what was entered.
class CSettingsDlg : public CDialog {
public:
    // Only hands over the template and the parent. The window comes later, from DoModal or
    // CreateIndirect, so a test can still change members in between.
    CSettingsDlg(const DialogTemplate* tmpl, CWnd* parent) { InitModalIndirect(tmpl, parent); }

    CString m_name = "abc";
    int m_count = 5;
    // Position within the radio group counted from 0, so 1 stands for kRadioB.
    int m_choice = 1;
    int m_check = 1;
    // This index and m_comboText are both exchanged with kCombo, so they must name the same entry:
    // 2 in red, green, blue is "blue".
    int m_comboIndex = 2;
    CString m_comboText = "blue";
    int m_listIndex = 1;
    double m_ratio = 0.5;
    CWnd m_nameEdit;
    // When not 0, OnInitDialog ends the dialog with this value as its result.
    int m_endInInit = 0;

protected:
    BOOL OnInitDialog() override
    {
        // The lists are filled before the base call, because that call loads the members and an
        // index or text can only select an entry that is already there.
        for (const char* entry : {"red", "green", "blue"}) {
            SendDlgItemMessage(kCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
            SendDlgItemMessage(kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
        }
        CDialog::OnInitDialog();
        if (m_endInInit)
            EndDialog(m_endInInit);
        // TRUE leaves the first focus to the dialog itself, which is how the modeless test finds
        // it on kNameEdit.
        return TRUE;
    }

    // Serves loading and saving alike. Each DDV line must directly follow the DDX line of its own
    // control, because a failed check puts the focus on the control exchanged last.
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Control(dx, kNameEdit, m_nameEdit);
        DDX_Text(dx, kNameEdit, m_name);
        // The limit is inclusive: " spaced " with its two blanks is exactly 8 characters and
        // passes.
        DDV_MaxChars(dx, m_name, 8);
        DDX_Text(dx, kCountEdit, m_count);
        DDV_MinMaxInt(dx, m_count, 1, 10);
        // Names the first button of the group; the member gets the position of the checked one, so
        // kRadioA gives 0 and kRadioC gives 2.
        DDX_Radio(dx, kRadioA, m_choice);
        DDX_Check(dx, kCheck, m_check);
        DDX_CBIndex(dx, kCombo, m_comboIndex);
        DDX_CBString(dx, kCombo, m_comboText);
        DDX_LBIndex(dx, kList, m_listIndex);
    }
};

// Numbers into a float, a double and a 64-bit whole number with its range.
class CNumbersDlg : public CDialog {
public:
    CNumbersDlg(const DialogTemplate* tmpl, CWnd* parent) { InitModalIndirect(tmpl, parent); }

    float m_float = 1.5f;
    double m_double = 2.5;
    // Needs a 64-bit long, since the upper bound 5000000000 checked below does not fit in 32 bits.
    long m_whole = 7;

protected:
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Text(dx, kNameEdit, m_float);
        // kCountEdit is exchanged twice, so its text must pass as a double before it is read as a
        // whole number. "1e309" is already refused here, while "-6" passes and fails only at the
        // range check.
        DDX_Text(dx, kCountEdit, m_double);
        DDX_Text(dx, kCountEdit, m_whole);
        // Both bounds belong to the range: -5 is taken and -6 refused.
        DDV_MinMaxLongLong(dx, m_whole, -5, 5000000000LL);
    }
};

using AfxDialogTest = DialogTest;

} // namespace

TEST_F(AfxDialogTest, DoModalLoadsTheControlsAndSavesThemOnOK)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "parent", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
    DialogTemplate tmpl = SettingsTemplate();
    CSettingsDlg dlg(&tmpl, &parent);
    std::vector<std::string> shown;
    bool parentDisabled = false, attached = false;
    // The script has to be queued before DoModal, which returns only when the dialog has ended.
    // Its steps run in order, so the first one sees the loaded values before the later ones change
    // them.
    dialogs.AnswerDialog(kSettingsId)
        .Do([&](HWND dialog) {
            parentDisabled = !parent.IsWindowEnabled();
            // Checks the link both ways: the member holds the control's handle, and the permanent
            // map leads from that handle back to the member.
            attached = dlg.m_nameEdit.m_hWnd == GetDlgItem(dialog, kNameEdit) &&
                       CWnd::FromHandlePermanent(GetDlgItem(dialog, kNameEdit)) == &dlg.m_nameEdit;
            shown = {TextOfItem(dialog, kNameEdit), TextOfItem(dialog, kCountEdit),
                     std::to_string(IsDlgButtonChecked(dialog, kRadioB)), std::to_string(IsDlgButtonChecked(dialog, kCheck)),
                     std::to_string(SendDlgItemMessageA(dialog, kCombo, CB_GETCURSEL, 0, 0)),
                     std::to_string(SendDlgItemMessageA(dialog, kList, LB_GETCURSEL, 0, 0))};
        })
        .SetText(kNameEdit, " spaced ")
        .SetText(kCountEdit, " 7 ")
        .Click(kRadioC)
        .SetCheck(kCheck, BST_UNCHECKED)
        .SelectIndex(kCombo, 0)
        .SelectIndex(kList, 2)
        .Press(IDOK);
    EXPECT_EQ(dlg.DoModal(), IDOK) << testing::PrintToString(dialogs.MessageBoxTexts());
    EXPECT_TRUE(parentDisabled);
    EXPECT_TRUE(attached) << "DDX_Control subclasses the control into the member";
    EXPECT_EQ(shown, (std::vector<std::string>{"abc", "5", "1", "1", "2", "1"}));
    EXPECT_EQ(dlg.m_name, " spaced ");
    // Blanks around a number are ignored, while the text member above keeps its own.
    EXPECT_EQ(dlg.m_count, 7);
    EXPECT_EQ(dlg.m_choice, 2);
    EXPECT_EQ(dlg.m_check, 0);
    EXPECT_EQ(dlg.m_comboIndex, 0);
    // Follows from the index chosen in the script: entry 0 is "red", so both combo members change
    // together.
    EXPECT_EQ(dlg.m_comboText, "red");
    EXPECT_EQ(dlg.m_listIndex, 2);
    EXPECT_TRUE(parent.IsWindowEnabled());
    EXPECT_FALSE(dlg.m_hWnd) << "the window is gone";
    EXPECT_EQ(dialogs.Unanswered(), 0);
    parent.DestroyWindow();
}

TEST_F(AfxDialogTest, CancelLeavesTheMembersAlone)
{
    DialogTemplate tmpl = SettingsTemplate();
    CSettingsDlg dlg(&tmpl, nullptr);
    // "9" would pass the range check, so it is the cancelling alone that keeps m_count at 5.
    dialogs.AnswerDialog(kSettingsId).SetText(kCountEdit, "9").Press(IDCANCEL);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.m_count, 5);
}

TEST_F(AfxDialogTest, FailedValidationExplainsFocusesAndKeepsTheDialogOpen)
{
    // One row for each way to fail: 42 is outside 1 to 10, "4x" is no number, and "far too long"
    // has 12 characters where 8 are allowed.
    struct Case {
        int control;
        const char* bad;
        const char* message;
    } cases[] = {
        {kCountEdit, "42", "Please enter an integer between 1 and 10."},
        {kCountEdit, "4x", "Please enter an integer."},
        {kNameEdit, "far too long", "Please enter no more than 8 characters."},
    };
    for (const Case& c : cases) {
        DialogTemplate tmpl = SettingsTemplate();
        CSettingsDlg dlg(&tmpl, nullptr);
        bool stillOpen = false, focused = false;
        // The first OK fails and brings up the message box. The next step looks at the dialog
        // after that box is answered and enters a good value, so the second OK can close it.
        dialogs.AnswerDialog(kSettingsId)
            .SetText(c.control, c.bad)
            .Press(IDOK) // runs the message box, answered below
            .Do([&](HWND dialog) {
                stillOpen = IsWindowVisible(dialog) != FALSE;
                focused = GetFocus() == GetDlgItem(dialog, c.control);
                SetDlgItemTextA(dialog, c.control, c.control == kCountEdit ? "3" : "short");
            })
            .Press(IDOK);
        dialogs.AnswerMessageBox(IDOK);
        EXPECT_EQ(dlg.DoModal(), IDOK) << c.bad;
        EXPECT_EQ(dialogs.LastMessageBoxText(), c.message);
        EXPECT_TRUE(stillOpen) << c.bad;
        EXPECT_TRUE(focused) << c.bad;
    }
    // One box for each of the three cases, so the corrected entries raised none.
    EXPECT_EQ(dialogs.MessageBoxTexts().size(), 3u);
    EXPECT_FALSE(driver.Stalled());
}

TEST_F(AfxDialogTest, NumbersPastTheirMembersTypeOrRangeAreRefused)
{
    // The bad value stands in one column and the other holds a harmless one, so the message can
    // only come from the intended field. 3.4e38 is just inside a float's range and 1e39 outside
    // it; 1e309 is past a double.
    const struct {
        const char* floatText;
        const char* countText;
        const char* message; // null when taken
    } cases[] = {
        {"3.25", "3", nullptr},
        {"-3.4e38", "-5", nullptr},
        {"1e39", "3", "Please enter a number."},
        {"-1e39", "3", "Please enter a number."},
        {"inf", "3", "Please enter a number."},
        {"nan", "3", "Please enter a number."},
        {"1", "1e309", "Please enter a number."},
        {"1", "-inf", "Please enter a number."},
        {"1", "-6", "Please enter an integer between -5 and 5000000000."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.floatText) + " " + c.countText);
        DialogTemplate tmpl = SettingsTemplate();
        CNumbersDlg dlg(&tmpl, nullptr);
        // Kept as a reference, so that the presses added below go to this same script.
        auto& answer = dialogs.AnswerDialog(kSettingsId).SetText(kNameEdit, c.floatText).SetText(kCountEdit, c.countText);
        if (c.message) {
            // A refused dialog stays open, so it takes a Cancel to end it; DoModal therefore
            // returns IDCANCEL in these cases.
            answer.Press(IDOK).Press(IDCANCEL);
            dialogs.AnswerMessageBox(IDOK);
        } else {
            answer.Press(IDOK);
        }
        EXPECT_EQ(dlg.DoModal(), c.message ? IDCANCEL : IDOK);
        if (c.message) {
            EXPECT_EQ(dialogs.LastMessageBoxText(), c.message);
        } else {
            // -3.4e38 has no exact float, so the expected value comes from the same text rounded
            // the same way.
            EXPECT_EQ(dlg.m_float, std::strtof(c.floatText, nullptr));
            EXPECT_EQ(dlg.m_whole, std::strtol(c.countText, nullptr, 10));
        }
    }
}

TEST_F(AfxDialogTest, EndDialogInsideOnInitDialogReturnsAtOnce)
{
    DialogTemplate tmpl = SettingsTemplate(WS_VISIBLE);
    CSettingsDlg dlg(&tmpl, nullptr);
    // Set between construction and DoModal, so OnInitDialog finds it once the members are loaded.
    dlg.m_endInInit = 5;
    EXPECT_EQ(dlg.DoModal(), 5);
    EXPECT_EQ(dialogs.Unanswered(), 0) << "it never ran a loop";
    EXPECT_FALSE(driver.Stalled());
}

TEST_F(AfxDialogTest, ModelessDialogTakesItsKeysThroughPreTranslateMessage)
{
    DialogTemplate tmpl = SettingsTemplate(WS_VISIBLE);
    CSettingsDlg dlg(&tmpl, nullptr);
    ASSERT_TRUE(dlg.CreateIndirect(&tmpl));
    // A modeless dialog has no loop of its own. Unless the driver's loop offers it the messages
    // first, Tab and Escape would not work as dialog keys.
    driver.SetPreTranslate([](MSG& m) { return AfxPreTranslateMessage(&m) != FALSE; });
    driver.Pump();
    EXPECT_TRUE(dlg.IsWindowVisible());
    EXPECT_EQ(dlg.GetDlgItemInt(kCountEdit), 5u) << "OnInitDialog loaded the members";
    ASSERT_EQ(CWnd::GetFocus(), dlg.GetDlgItem(kNameEdit));
    driver.Press(VK_TAB);
    EXPECT_EQ(CWnd::GetFocus(), dlg.GetDlgItem(kCountEdit));
    dlg.NextDlgCtrl();
    EXPECT_EQ(CWnd::GetFocus(), dlg.GetDlgItem(kRadioB)) << "the checked radio button holds the group's tab stop";
    dlg.PrevDlgCtrl();
    EXPECT_EQ(CWnd::GetFocus(), dlg.GetDlgItem(kCountEdit));
    dlg.GotoDlgCtrl(dlg.GetDlgItem(kCheck));
    EXPECT_EQ(CWnd::GetFocus(), dlg.GetDlgItem(kCheck));
    dlg.SetDefID(IDCANCEL);
    // The answer packs two values: the id in the low word and the DC_HASDEFID mark in the high
    // word.
    EXPECT_EQ(dlg.GetDefID(), static_cast<DWORD>(MAKELONG(IDCANCEL, DC_HASDEFID)));
    // A horizontal unit is a quarter of the font's average character width and a vertical one an
    // eighth of its height, so 4 by 8 units give exactly one character cell, here 6 by 13 pixels.
    CRect units(0, 0, 4, 8);
    dlg.MapDialogRect(&units);
    EXPECT_EQ(units, CRect(0, 0, 6, 13));

    driver.Press(VK_ESCAPE);
    EXPECT_FALSE(dlg.IsWindowVisible()) << "OnCancel ends (hides) a modeless dialog";
    // The window still exists after being hidden, so it is destroyed explicitly.
    dlg.DestroyWindow();
}

TEST_F(AfxDialogTest, TheApplicationsMessageBoxIsModalOverItsMainWindow)
{
    // The name given here is the caption the message box is expected to carry.
    CWinApp app("Vidmeld test");
    CWnd main;
    ASSERT_TRUE(main.CreateEx(0, nullptr, "main", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
    app.m_pMainWnd = &main;
    std::string caption;
    bool mainDisabled = false;
    // Caption and disabled state can only be seen while the box is up, and AfxMessageBox returns
    // after it has gone, so they are captured from inside its loop.
    driver.WhenIdle([&] {
        char text[64];
        GetWindowTextA(GetActiveWindow(), text, sizeof text);
        caption = text;
        mainDisabled = !main.IsWindowEnabled();
    });
    dialogs.AnswerMessageBox(IDYES);
    EXPECT_EQ(AfxMessageBox("Save changes?", MB_YESNO | MB_ICONQUESTION), IDYES);
    EXPECT_EQ(caption, "Vidmeld test");
    EXPECT_TRUE(mainDisabled);
    EXPECT_TRUE(main.IsWindowEnabled());
    EXPECT_EQ(dialogs.LastMessageBoxText(), "Save changes?");
    // Cleared before the window goes, so that the application object does not keep a pointer to a
    // destroyed main window.
    app.m_pMainWnd = nullptr;
    main.DestroyWindow();
}
