// The callout property and text dialogs over a callout: durations from the
// sliders, the rectangle's one decimal, the name check, the text with its
// font, the hotspot's answers, and pictures of the dialogs.
#include "Platform/Window/CommonDialogs.h"
#include "Platform/Window/DialogDriver.h"
#include "Platform/Window/TestDriver.h"
#include "ReUse/kvtTimeline/DecorationFiles.h"
#include "Vidmeld/Panels/CalloutFields.h"
#include "Vidmeld/Panels/CalloutProperty.h"
#include "Vidmeld/Panels/CalloutText.h"
#include "Vidmeld/Panels/Callout_FlashHotspotDlg.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Views/tests/PaneTestSupport.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/DialogTests.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

namespace {

using dialogtests::OutputPng;

// Each test starts from a callout with known name, text, font and times, so it can tell what a
// dialog changed from what it left alone.
class CalloutDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.m_strWindowTitle = "Vidmeld";
        app.m_strProgramFolder = VM_PROGRAM_DIR;
        // Called once the program folder is set, so that the folder is known when the images are
        // loaded.
        app.LoadSkinImages();
        callout.SetName("Bubble1");
        callout.SetText("Hello");
        LOGFONTA font{};
        // A negative height asks for a character height of 20 units, where a positive one would
        // mean the whole cell.
        font.lfHeight = -20;
        std::strcpy(font.lfFaceName, "DejaVu Sans");
        SetCalloutFont(callout.record, font);
        callout.record.SetShowSeconds(3);
        callout.record.SetFadeOutSeconds(2);
    }
    // Runs the property dialog over the callout as the callouts page does.
    INT_PTR RunProperty(PercentRect& rect)
    {
        CCalloutProperty dialog;
        // The dialog works on its own copies: PrimeFrom fills them before the controls appear, and
        // StoreInto writes them back after OK alone, so Cancel leaves callout and rect as they
        // were.
        dialog.PrimeFrom(callout, rect);
        const INT_PTR result = dialog.DoModal();
        if (result == IDOK)
            dialog.StoreInto(callout, rect);
        return result;
    }
    static void Slide(HWND window, int id, int position)
    {
        // FromHandlePermanent finds the C++ object already attached to the handle. The cast holds
        // only while the window is the property dialog, so call this just from that dialog's
        // steps.
        auto* dialog = static_cast<CCalloutProperty*>(CWnd::FromHandlePermanent(window));
        CBitSlider& slider = id == IDC_CLTPROP_SHOW ? dialog->m_sliderShow : dialog->m_sliderFade;
        // Moves the slider and tells the dialog, as a user's drag would, so the seconds text and
        // the stored duration follow.
        slider.SetPosAndNotify(position);
    }

    // The order of these members matters: dialogs is built on driver and, being destroyed first,
    // never outlives it.
    WindowTestDriver driver{1024, 768};
    DialogDriver dialogs{driver};
    CQorEditorApp app;
    CalloutItem callout;
};

TEST_F(CalloutDialogsTest, PropertySlidersRectangleAndText)
{
    testfiles::TextCheckScope textCheck;
    // The x field shows one decimal, so 33.33 comes back from OK as 33.3.
    PercentRect rect{33.33f, 12.0f, 20.0f, 10.0f};
    callout.SetPicturePath("C:\\pictures\\kept.bmp");
    std::string shown;
    dialogs.AnswerDialog(IDD_CALLOUTPROPERTY)
        .Do([&](HWND window) {
            Slide(window, IDC_CLTPROP_SHOW, 10);
            char text[16] = {};
            ::GetDlgItemTextA(window, IDC_CLTPROP_SHOWTEXT, text, sizeof text);
            // Copied out while the dialog is open, because its controls are gone once DoModal
            // returns.
            shown = text;
            driver.SavePng(window, OutputPng("callout-property.png"));
            for (const char* label : {"Name:", "Show duration:", "Fading out duration:", "10 s", "Font"})
                textCheck.ExpectShown(label);
        })
        .Press(IDOK);
    ASSERT_EQ(RunProperty(rect), IDOK);
    EXPECT_EQ(shown, "10 s");
    // The 10 seconds shown times 1000; the 2 seconds of fading are not added, which would give
    // 12000.
    EXPECT_EQ(callout.record.Duration(), 10000);
    EXPECT_EQ(callout.record.ShowSeconds(), 10.0f);
    EXPECT_EQ(callout.record.FadeOutSeconds(), 2.0f);
    EXPECT_FLOAT_EQ(rect.x, 33.3f);
    EXPECT_EQ(callout.name, "Bubble1");
    EXPECT_EQ(callout.picturePath, "C:\\pictures\\kept.bmp") << "OK keeps the picture it showed";

    // Clearing the text clears it and keeps the font.
    dialogs.AnswerDialog(IDD_CALLOUTPROPERTY).SetText(IDC_CLTPROP_TEXT, "").Press(IDOK);
    ASSERT_EQ(RunProperty(rect), IDOK);
    EXPECT_TRUE(callout.text.IsEmpty());
    // The record keeps a text length of its own, which has to follow the text down to 0.
    EXPECT_EQ(callout.record.TextLength(), 0);
    EXPECT_STREQ(CalloutFont(callout.record).lfFaceName, "DejaVu Sans");
    EXPECT_EQ(CalloutFont(callout.record).lfHeight, -20);
}

TEST_F(CalloutDialogsTest, ListSecondsTheSlidersCannotHoldArePrimedHeldToAnInt)
{
    // A callout list file may hold any float in its seconds: read back from
    // the file, each primes its slider cut and held to an int.
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // Fractions are cut towards zero, so 7.9 gives 7 and -2.5 gives -2, not -3. Values past an int
    // stop at its ends and NaN gives 0, since a plain cast of these is undefined. 2147483520 is
    // the greatest float below 2^31 and has to pass unchanged.
    struct Case {
        float seconds;
        int held;
    } cases[] = {{7.9f, 7}, {-2.5f, -2}, {1e30f, INT32_MAX}, {-1e30f, INT32_MIN},
                 {kInf, INT32_MAX}, {-kInf, INT32_MIN}, {kNaN, 0}, {2147483520.0f, 2147483520}};
    for (const Case& c : cases) {
        callout.record.SetShowSeconds(c.seconds);
        callout.record.SetFadeOutSeconds(c.seconds);
        // Going through the writer and the reader shows that such floats do reach the dialog from
        // a list file.
        const ByteImage file = WriteCalloutList({callout});
        std::vector<CalloutItem> read;
        ASSERT_TRUE(ReadCalloutList(file.data(), file.size(), read));
        ASSERT_EQ(read.size(), 1u);
        CCalloutProperty property;
        // Priming alone is tested; the dialog is never opened.
        property.PrimeFrom(read[0], read[0].record.Rect());
        EXPECT_EQ(property.m_nShowDuration, c.held) << c.seconds;
        EXPECT_EQ(property.m_nFadeDuration, c.held) << c.seconds;
    }
}

TEST_F(CalloutDialogsTest, RefusedEntriesKeepThePropertyDialogOpen)
{
    // The limits are those of a float. 1e39 fits a double but not a float, so it is refused like
    // -inf and nan; a name of spaces counts as empty.
    const char* const floats = "Please enter a number between -3.40282346638529e+38 and 3.40282346638529e+38.";
    const struct {
        int control;
        const char* text;
        const char* message;
    } cases[] = {
        {IDC_CLTPROP_NAME, "   ", "Name must be filled."},
        {IDC_CLTPROP_X, "1e39", floats},
        {IDC_CLTPROP_HEIGHT, "-inf", floats},
        {IDC_CLTPROP_WIDTH, "nan", floats},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        PercentRect rect{10, 10, 10, 10};
        bool stayedOpen = false;
        auto box = panetest::AnswerMessageBox(dialogs);
        // The first OK brings up the message, the check then finds the dialog still visible, and
        // only Cancel ends it. That is why the result below is IDCANCEL.
        dialogs.AnswerDialog(IDD_CALLOUTPROPERTY)
            .SetText(c.control, c.text)
            .Press(IDOK)
            .Do([&](HWND window) { stayedOpen = ::IsWindowVisible(window) != FALSE; })
            .Press(IDCANCEL);
        EXPECT_EQ(RunProperty(rect), IDCANCEL);
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(*box, c.message);
        EXPECT_EQ(callout.name, "Bubble1");
        // A refused entry must not leak out: nothing is stored unless the dialog ends with OK.
        EXPECT_EQ(rect.x, 10.0f);
    }
}

TEST_F(CalloutDialogsTest, TextDialogReturnsTextAndChosenFont)
{
    testfiles::TextCheckScope textCheck;
    CCalloutText dialog;
    dialog.m_strText = callout.text;
    dialog.m_font = CalloutFont(callout.record);
    dialogs.AnswerDialog(IDD_CALLOUTTEXT)
        .SetText(IDC_CLTTEXT_TEXT, "Two\r\nlines")
        .Click(IDC_CLTTEXT_SELECT)
        .Do([&](HWND window) { driver.SavePng(window, OutputPng("callout-text.png")); })
        .Press(IDOK);
    // The font dialog opens from the Select click inside the text dialog, so its answer has to be
    // queued before DoModal starts.
    dialogs.AnswerDialog(FORMATDLGORD31).SetText(cmb3, "24").Press(IDOK);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_strText, "Two\r\nlines");
    EXPECT_NE(dialog.m_font.lfFaceName[0], 0);
    // Only a difference is checked, because the height for 24 points depends on the screen's
    // resolution.
    EXPECT_NE(dialog.m_font.lfHeight, -20) << "the size chosen in the font dialog";
}

TEST_F(CalloutDialogsTest, HotspotActionAndTarget)
{
    testfiles::TextCheckScope textCheck;
    CCallout_FlashHotspotDlg open;
    dialogs.AnswerDialog(IDD_CALLOUT_HOTSPOT)
        .Click(IDC_HOTSPOT_LINK_RADIO)
        .SetText(IDC_HOTSPOT_LINK, "https://example.org/")
        .Do([&](HWND window) {
            driver.SavePng(window, OutputPng("callout-hotspot.png"));
            for (const char* label : {"Pause Hot at the end of Callout", "Go to frame(Duration)", "Open link"})
                textCheck.ExpectShown(label);
        })
        .Press(IDOK);
    ASSERT_EQ(open.DoModal(), IDOK);
    // The link button gives action 3, and the target is then taken from the link field.
    EXPECT_EQ(open.m_nAction, 3);
    EXPECT_EQ(open.m_strTarget, "https://example.org/");

    CCallout_FlashHotspotDlg none;
    // A frame is typed but no action is chosen, so the action stays 0 and the typed 12 is dropped.
    dialogs.AnswerDialog(IDD_CALLOUT_HOTSPOT).SetText(IDC_HOTSPOT_FRAME, "12").Press(IDOK);
    ASSERT_EQ(none.DoModal(), IDOK);
    EXPECT_EQ(none.m_nAction, 0);
    EXPECT_TRUE(none.m_strTarget.IsEmpty());
}

} // namespace
