// The labelled-slider parameter panel: rows, ids and places, the values each
// kind writes (only its own bytes), the owner's messages, "Defaut", and a
// picture of a filled panel.
#include "Platform/Window/CommonDialogs.h"
#include "Platform/Window/DialogDriver.h"
#include "Platform/Window/TestDriver.h"
#include "Vidmeld/Panels/ImageEffectConfigDlg.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/DialogTests.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using dialogtests::OutputPng;

// The panel's owner: keeps the messages the panel sends it.
class PanelOwner : public CDialog {
public:
    PanelOwner() : CDialog(IDD_PICKCOLOR) {}
    // Kept in order of arrival, so a test can check which row spoke first.
    std::vector<std::pair<WPARAM, LPARAM>> changes;
    int colourChanges = 0;
    int returns = 0;

protected:
    afx_msg LRESULT OnChanged(WPARAM w, LPARAM l)
    {
        changes.emplace_back(w, l);
        return 1;
    }
    afx_msg LRESULT OnColour(WPARAM, LPARAM)
    {
        ++colourChanges;
        return 1;
    }
    afx_msg LRESULT OnReturn(WPARAM, LPARAM)
    {
        ++returns;
        return 1;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PanelOwner, CDialog)
    ON_MESSAGE(kMsgPanelChanged, OnChanged)
    ON_MESSAGE(kMsgPanelColourChanged, OnColour)
    ON_MESSAGE(kMsgPanelReturn, OnReturn)
END_MESSAGE_MAP()

class ParameterPanelTest : public ::testing::Test {
protected:
    // As the first member it is built before the driver and the windows, and destroyed after them.
    testfiles::TextCheckScope textCheck;
    void SetUp() override
    {
        app.LoadSkinImages();
        ASSERT_TRUE(owner.Create(IDD_PICKCOLOR, nullptr));
        owner.MoveWindow(0, 0, 520, 560);
        owner.ShowWindow(SW_SHOW);
    }
    void TearDown() override
    {
        // A test that fails before its panel window exists has no handle to destroy here.
        if (panel.GetSafeHwnd())
            panel.DestroyWindow();
        owner.DestroyWindow();
    }
    void MakePanel(int showButtons = 0)
    {
        // Set before Create, because the dialog initialises inside that call and the flag has to
        // be in place by then.
        panel.m_bShowButtons = showButtons;
        ASSERT_TRUE(panel.Create(IDD_IMAGEEFFECTCONFIG, &owner));
        panel.MoveWindow(0, 0, 500, 540);
        panel.ShowWindow(SW_SHOW);
    }
    HWND Control(int id) { return ::GetDlgItem(panel.GetSafeHwnd(), id); }
    CRect RowRect(int id)
    {
        // Turns the screen rectangle into panel coordinates, so the expected tops hold wherever
        // the panel stands.
        CRect rect;
        ::GetWindowRect(Control(id), &rect);
        panel.ScreenToClient(&rect);
        return rect;
    }
    void ClickRow(int id)
    {
        driver.Click(Control(id));
        driver.Pump();
    }
    CString Caption(int id)
    {
        char text[128] = {};
        ::GetWindowTextA(Control(id), text, sizeof text);
        return text;
    }

    WindowTestDriver driver{1280, 800};
    DialogDriver dialogs{driver};
    CQorEditorApp app;
    PanelOwner owner;
    CImageEffectConfigDlg panel;
};

TEST_F(ParameterPanelTest, AddingRowsWritesAndSendsNothingAndIdsNeverRepeat)
{
    MakePanel();
    // 250 lies beyond the row's range of 0 to 100, which shows that adding a row does not clamp
    // the variable.
    int32_t a = 250, b = -7;
    const int first = panel.AddSliderRow("Level", 0, 100, &a, kRowInteger, nullptr);
    const int second = panel.AddSliderRow("Tilt", -20, 20, &b, kRowInteger, nullptr);
    driver.Pump();
    EXPECT_EQ(first, CImageEffectConfigDlg::kFirstId);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(a, 250);
    EXPECT_EQ(b, -7);
    EXPECT_TRUE(owner.changes.empty());
    // Rows start at 40, are 20 high and lie 40 apart, so the second begins at 40 + 40 = 80.
    EXPECT_EQ(RowRect(first).top, 40);
    EXPECT_EQ(RowRect(first).bottom, 60);
    EXPECT_EQ(RowRect(second).top, 80);
    // Out of range: the slider sits at its end, the number is the value's.
    EXPECT_EQ(static_cast<int>(::SendMessageA(Control(first), TBM_GETPOS, 0, 0)), 100);
    ::UpdateWindow(panel.GetSafeHwnd());
    textCheck.ExpectShown("250");
    textCheck.ExpectShown("Level:");

    // Clearing destroys the controls and starts the places again at 40, but ids carry on upwards,
    // so an old id cannot reach a new row.
    panel.ClearRows();
    EXPECT_EQ(Control(first), nullptr);
    int32_t c = 3;
    const int third = panel.AddButtonRow("Flip", &c, kRowYesNo);
    EXPECT_GT(third, second);
    EXPECT_EQ(RowRect(third).top, 40);
}

TEST_F(ParameterPanelTest, SliderWritesItsOwnBytesAndTellsTheOwner)
{
    MakePanel();
    std::array<uint8_t, 12> block;
    // The fill value shows up stray writes: a four-byte write at block[5] would also change bytes
    // 6 to 8.
    block.fill(0xAB);
    float zoom = 2.0f;
    const int shade = panel.AddSliderRow("Blur", 0, 10, &block[5], kRowInteger, nullptr, kValueUInt8);
    const int zoomRow = panel.AddSliderRow("Zoom", 0, 10, &zoom, kRowFloat, nullptr);
    // A float row's slider counts in hundredths: 2.0 stands at 200 and the upper limit 10 at 1000.
    EXPECT_EQ(static_cast<int>(::SendMessageA(Control(zoomRow), TBM_GETPOS, 0, 0)), 200);
    EXPECT_EQ(static_cast<int>(::SendMessageA(Control(zoomRow), TBM_GETRANGEMAX, 0, 0)), 1000);
    // The message carries the row's id first and the slider position second, so position 1000 on
    // the zoom row becomes 10.0.
    panel.SendMessage(WM_BITSLIDER_MOVED, shade, 7);
    panel.SendMessage(WM_BITSLIDER_MOVED, zoomRow, 1000);
    // An unknown id returns 0 and must not reach the owner; the count of two messages below
    // confirms it.
    EXPECT_EQ(panel.SendMessage(WM_BITSLIDER_MOVED, 12345, 1), 0) << "no such row";
    for (size_t i = 0; i < block.size(); ++i)
        EXPECT_EQ(block[i], i == 5 ? 7 : 0xAB) << "byte " << i;
    EXPECT_FLOAT_EQ(zoom, 10.0f);
    ASSERT_EQ(owner.changes.size(), 2u);
    EXPECT_EQ(owner.changes[0], std::make_pair(WPARAM(kPanelSliderNotice), LPARAM(shade)));
    EXPECT_EQ(owner.changes[1].second, zoomRow);
    ::UpdateWindow(panel.GetSafeHwnd());
    textCheck.ExpectShown("10.00");
}

TEST_F(ParameterPanelTest, RotationRowsStepByQuarterTurns)
{
    MakePanel();
    // Three starting values: 0 for each direction, and 300, which is no multiple of 90.
    int32_t angle = 0, late = 300, back = 0;
    const int cw = panel.AddButtonRow("Rotate Clockwise", &angle, kRowRotateClockwise);
    const int late300 = panel.AddButtonRow("Late", &late, kRowRotateClockwise);
    const int ccw = panel.AddButtonRow("Rotate Anticlockwise", &back, kRowRotateAnticlockwise);
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) {
        // The fourth click would give 270 + 90 = 360, which is written as 0.
        ClickRow(cw);
        seen.push_back(angle);
    }
    EXPECT_EQ(seen, (std::vector<int>{90, 180, 270, 0}));
    EXPECT_EQ(Caption(cw), "0");
    // 300 + 90 = 390 passes the full turn and becomes 0, not the remainder 30.
    ClickRow(late300);
    EXPECT_EQ(late, 0);
    seen.clear();
    // This direction counts down through negative angles, and -270 - 90 = -360 becomes 0 as well.
    for (int i = 0; i < 4; ++i) {
        ClickRow(ccw);
        seen.push_back(back);
    }
    EXPECT_EQ(seen, (std::vector<int>{-90, -180, -270, 0}));
    EXPECT_TRUE(owner.changes.empty()) << "button rows send nothing";
}

TEST_F(ParameterPanelTest, DefautRestoresEverySliderThenTellsTheOwner)
{
    MakePanel(1);
    int32_t a = 10, b = 20, flag = 0;
    const int first = panel.AddSliderRow("A", 0, 100, &a, kRowInteger, nullptr);
    const int second = panel.AddSliderRow("B", 0, 100, &b, kRowInteger, nullptr);
    const int yes = panel.AddButtonRow("Yes", &flag, kRowYesNo);
    // Both sliders and the button leave their starting values first, so that the restore has
    // something to undo.
    panel.SendMessage(WM_BITSLIDER_MOVED, first, 55);
    panel.SendMessage(WM_BITSLIDER_MOVED, second, 66);
    ClickRow(yes);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(Caption(yes), "Yes");
    // Drops the messages of the two moves, so the count below covers the button's click alone.
    owner.changes.clear();
    ASSERT_TRUE(::IsWindowVisible(Control(IDC_PANEL_DEFAULT)));
    ClickRow(IDC_PANEL_DEFAULT);
    // The values return to what the variables held when their rows were added: 55 back to 10 and
    // 66 back to 20. The button row's flag is restored too.
    EXPECT_EQ(a, 10);
    EXPECT_EQ(b, 20);
    EXPECT_EQ(flag, 0);
    // One message for each slider in row order, then a last one with id 0. The button row is
    // restored without a message of its own.
    ASSERT_EQ(owner.changes.size(), 3u);
    EXPECT_EQ(owner.changes[0].second, first);
    EXPECT_EQ(owner.changes[1].second, second);
    EXPECT_EQ(owner.changes[2], std::make_pair(WPARAM(kPanelSliderNotice), LPARAM(0)));

    // Return sends its own message once, empties the slider list and hides the panel.
    ClickRow(IDC_PANEL_RETURN);
    EXPECT_EQ(owner.returns, 1);
    EXPECT_TRUE(panel.m_sliders.empty());
    EXPECT_FALSE(panel.IsWindowVisible());
}

TEST_F(ParameterPanelTest, ButtonsAreHiddenUnlessAsked)
{
    MakePanel(0);
    EXPECT_FALSE(::IsWindowVisible(Control(IDC_PANEL_DEFAULT)));
    EXPECT_FALSE(::IsWindowEnabled(Control(IDC_PANEL_RETURN)));
}

TEST_F(ParameterPanelTest, ColourAlignmentAndFontRowsThroughTheirChoosers)
{
    MakePanel();
    COLORREF colour = RGB(1, 2, 3);
    // Value 2 sits in the first byte alone; the other three are markers that a write wider than
    // kValueUInt8 would overwrite.
    uint8_t mirror[4] = {2, 0xEE, 0xEE, 0xEE};
    LOGFONTA font{};
    std::strcpy(font.lfFaceName, "Arial");
    const int swatch = panel.AddButtonRow("Color", &colour, kRowColour);
    const int align = panel.AddButtonRow("Mirror Type", mirror, kRowAlignment, kValueUInt8);
    const int face = panel.AddButtonRow("Font", &font, kRowFont);
    EXPECT_EQ(Caption(align), "Right Top");
    EXPECT_EQ(Caption(face), "Arial");

    // A cancelled colour changes nothing and sends nothing.
    dialogs.AnswerDialog(COLORDLGORD).Press(IDCANCEL);
    ClickRow(swatch);
    EXPECT_EQ(colour, RGB(1, 2, 3));
    EXPECT_EQ(owner.colourChanges, 0);
    // The test asks only that the colour has changed, not which basic colour was picked.
    dialogs.AnswerDialog(COLORDLGORD).Click(COLOR_BASIC_FIRST + 8).Press(IDOK);
    ClickRow(swatch);
    EXPECT_NE(colour, RGB(1, 2, 3));
    EXPECT_EQ(owner.colourChanges, 1);

    dialogs.AnswerDialog(IDD_SELECTDIRECTION).Do([](HWND window) {
        ::SendMessageA(window, WM_COMMAND, IDCANCEL, 0);
    });
    ClickRow(align);
    EXPECT_EQ(mirror[0], 2);
    // No button is pressed here: the click on a cell is itself the choice and closes the chooser.
    dialogs.AnswerDialog(IDD_SELECTDIRECTION).Do([&](HWND window) {
        CRect client;
        ::GetClientRect(window, &client);
        // Three pixels in from the corner is still inside the window. Cells count along the rows
        // from 0, so value 2 is right top and this one, 8, is right bottom.
        driver.Click(window, CPoint(client.right - 3, client.bottom - 3)); // the last cell
    });
    ClickRow(align);
    EXPECT_EQ(mirror[0], 8);
    EXPECT_EQ(mirror[1], 0xEE) << "one byte only";
    EXPECT_EQ(Caption(align), "Right Bottom");

    // Accepts whichever dialog opens, so the font chooser needs no id here.
    dialogs.AnswerAnyDialog().Press(IDCANCEL);
    ClickRow(face);
    EXPECT_STREQ(font.lfFaceName, "Arial");
    // The colour went out through its own message, and neither the alignment nor the font row adds
    // to this list.
    EXPECT_EQ(owner.changes.size(), 0u);
}

TEST_F(ParameterPanelTest, ChoiceRowsAddNothingAndTheHundredFirstRowIsRefused)
{
    MakePanel();
    CStringArray choices;
    choices.Add("Rotate None");
    int32_t value = 1;
    // The 0 means that no row was made. It takes up no place either, as the loop below still fits
    // all kMaxRows sliders.
    EXPECT_EQ(panel.AddChoiceRow("Rotate Type", choices, &value, 0), 0);
    // Sized once and never grown, because the rows are given addresses of its elements and a
    // reallocation would leave them dangling.
    std::vector<int32_t> values(101, 5);
    for (int i = 0; i < CImageEffectConfigDlg::kMaxRows; ++i)
        EXPECT_NE(panel.AddSliderRow("R", 0, 10, &values[i], kRowInteger, nullptr), 0);
    // A refused row also returns 0, and the list stays at 100.
    EXPECT_EQ(panel.AddSliderRow("R", 0, 10, &values[100], kRowInteger, nullptr), 0);
    EXPECT_EQ(panel.m_sliders.size(), 100u);
}

TEST_F(ParameterPanelTest, RendersAFilledPanel)
{
    MakePanel(1);
    int32_t rotate = 90, flip = 1, contrast = -20, clockwise = 90, align = 4, yes = 1;
    COLORREF colour = RGB(200, 40, 40);
    float zoom = 2.5f;
    panel.AddSliderRow("Rotate", 0, 360, &rotate, kRowInteger, nullptr);
    panel.AddSliderRow("Flip", 0, 2, &flip, kRowInteger, nullptr);
    panel.AddSliderRow("Contrast", -100, 100, &contrast, kRowInteger, nullptr);
    panel.AddSliderRow("Zoom", 0, 10, &zoom, kRowFloat, nullptr);
    panel.AddButtonRow("Rotate Clockwise", &clockwise, kRowRotateClockwise);
    panel.AddButtonRow("Shadow Color", &colour, kRowColour);
    panel.AddButtonRow("Shadow Direction", &align, kRowAlignment);
    panel.AddButtonRow("Flip Horizontal", &yes, kRowYesNo);
    // Called after the last row and before the pump, so the picture is taken with everything in
    // its final place.
    panel.PlaceButtons();
    driver.Pump();
    ASSERT_TRUE(driver.SavePng(panel.GetSafeHwnd(), OutputPng("parameter-panel.png")));
    textCheck.ExpectShown("Shadow Direction:");
    // Float rows show two decimals, so 2.5f reads 2.50.
    textCheck.ExpectShown("2.50");
}

} // namespace
