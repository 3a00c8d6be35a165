// The filter page's parameter dialogs without a display: the resample
// dialog's typing rules and ratio, the decrease-bpp colour count, the
// dither and gamma radios for values out of range, the skew slopes and
// angles, the colourise colour, the canvas-size radios, the mix, FFT,
// repair, JPEG, shadow, opacity and combine dialogs, the image options'
// radios and the EXIF report, the palette editor, and each dialog written
// as a PNG to the build folder (text check on); the picture download from
// a server on the loopback address and its reply reader.
#include "Platform/ImageKit/tests/ExifFixture.h"
#include "Platform/Window/CommonDialogs.h"
#include "Platform/Window/DialogDriver.h"
#include "Platform/Window/HeadlessRender.h"
#include "Platform/Window/TestDriver.h"
#include "Vidmeld/CxImageDlg/DlgColorize.h"
#include "Vidmeld/CxImageDlg/DlgCombine.h"
#include "Vidmeld/CxImageDlg/DlgCapture.h"
#include "Vidmeld/CxImageDlg/DlgFFT.h"
#include "Vidmeld/CxImageDlg/DlgFloodFill.h"
#include "Vidmeld/CxImageDlg/DlgHisto.h"
#include "Vidmeld/CxImageDlg/DlgText.h"
#include "Vidmeld/CxImageDlg/DlgJpeg.h"
#include "Vidmeld/CxImageDlg/DlgMix.h"
#include "Vidmeld/CxImageDlg/DlgOpacity.h"
#include "Vidmeld/CxImageDlg/DlgOptions.h"
#include "Vidmeld/CxImageDlg/DlgPalette.h"
#include "Vidmeld/CxImageDlg/DlgRepair.h"
#include "Vidmeld/CxImageDlg/DlgShadow.h"
#include "Vidmeld/CxImageDlg/DlgURL.h"
#include "Vidmeld/CxImageDlg/PaletteFile.h"
#include "Vidmeld/CxImageDlg/DlgCustomFilter.h"
#include "Vidmeld/CxImageDlg/DlgDataExt.h"
#include "Vidmeld/CxImageDlg/DlgDecBpp.h"
#include "Vidmeld/CxImageDlg/DlgDither.h"
#include "Vidmeld/CxImageDlg/DlgExpand.h"
#include "Vidmeld/CxImageDlg/DlgGamma.h"
#include "Vidmeld/CxImageDlg/DlgIncBpp.h"
#include "Vidmeld/CxImageDlg/DlgResample.h"
#include "Vidmeld/CxImageDlg/DlgSkew.h"
#include "Vidmeld/CxImageDlg/DlgThreshold.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Shell/TipDlg.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/DialogTests.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <vector>
#include <string>

namespace {

using dialogtests::OutputPng;
using dialogtests::TextOf;

// A button in the third, indeterminate state counts as not checked here, because nothing but
// BST_CHECKED matches.
bool Checked(HWND dialog, int id) { return ::IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

// Shared setup for the dialog tests. A test first queues a script with dialogs.AnswerDialog,
// naming the template it expects, and then calls DoModal, which blocks while the steps run in
// order inside the open dialog. The script must therefore be complete before DoModal, and checks
// of what OK stored come after it. gtest builds a new fixture for each test, so neither queued
// answers nor allowed text faults carry over.
class FilterDialogsTest : public ::testing::Test {
protected:
    // Declared first, so it is built before the driver and the app and destroyed after them. Tests
    // that show greyed text on purpose register it here with Allow.
    testfiles::TextCheckScope textCheck;
    void SetUp() override { app.LoadSkinImages(); }
    // Saves the dialog's picture as it opens.
    std::function<void(HWND)> Save(const std::string& name)
    {
        // The name is captured by value because the step runs later, inside DoModal, when the
        // caller's temporary string is gone. The captured this ties the step to the life of the
        // fixture.
        return [this, name](HWND window) { driver.SavePng(window, OutputPng(name)); };
    }

    WindowTestDriver driver{1280, 800};
    // Built from driver, so it has to stay below it: members are initialised in the order of their
    // declaration.
    DialogDriver dialogs{driver};
    CQorEditorApp app;
};

// One open dialog is taken through a chain of edits, so each check depends on the typing before
// it. Typing a factor selects "by factor" and works out both sizes; typing a width selects "by
// pixel" and, with the ratio kept, works out the height.
TEST_F(FilterDialogsTest, ResampleFollowsTheFactorAndTheRatio)
{
    CDlgResample dialog;
    dialog.imageWidth = 640;
    dialog.imageHeight = 480;
    // 640 / 480 = 1.333. The height that follows a typed width is worked out from this ratio.
    dialog.aspectRatio = 640.0f / 480.0f;
    dialog.resampleWidth = 640;
    dialog.resampleHeight = 480;
    dialog.resampleFactor = 1.0f;
    dialogs.AnswerDialog(IDD_FILTER_RESAMPLE)
        .Do(Save("filter-resample.png"))
        .Do([&](HWND window) {
            EXPECT_TRUE(Checked(window, IDC_RESAMPLE_BYPIXEL));
            EXPECT_EQ(::SendDlgItemMessageA(window, IDC_RESAMPLE_METHOD, CB_GETCOUNT, 0, 0), 8);
        })
        .SetText(IDC_RESAMPLE_FACTOR, "0.")
        .Do([&](HWND window) {
            // An unfinished number must not touch the sizes, or they would jump while the user is
            // still typing. The radio changes all the same, since the edit itself shows which mode
            // is meant.
            EXPECT_EQ(TextOf(window, IDC_RESAMPLE_WIDTH), "640") << "\"0.\" is on its way to a number";
            EXPECT_TRUE(Checked(window, IDC_RESAMPLE_BYFACTOR));
        })
        .SetText(IDC_RESAMPLE_FACTOR, "2.0")
        .Do([&](HWND window) { EXPECT_EQ(TextOf(window, IDC_RESAMPLE_WIDTH), "640"); })
        .SetText(IDC_RESAMPLE_FACTOR, "0.5")
        .Do([&](HWND window) {
            // 640 x 0.5 = 320 and 480 x 0.5 = 240. The next factor, -0.25, gives 160 = 640 x 0.25,
            // so the sign is dropped and the base is the picture's own width; from the 320 shown
            // at that point it would have been 80.
            EXPECT_EQ(TextOf(window, IDC_RESAMPLE_WIDTH), "320");
            EXPECT_EQ(TextOf(window, IDC_RESAMPLE_HEIGHT), "240");
            EXPECT_TRUE(Checked(window, IDC_RESAMPLE_BYFACTOR));
        })
        .SetText(IDC_RESAMPLE_FACTOR, "-0.25")
        .Do([&](HWND window) { EXPECT_EQ(TextOf(window, IDC_RESAMPLE_WIDTH), "160"); })
        .SetCheck(IDC_RESAMPLE_KEEPRATIO, BST_CHECKED)
        .SetText(IDC_RESAMPLE_WIDTH, "400")
        .Do([&](HWND window) {
            // 400 / 1.333 = 300. Typing in the width box also takes the mode back from the factor
            // to the pixels.
            EXPECT_EQ(TextOf(window, IDC_RESAMPLE_HEIGHT), "300");
            EXPECT_TRUE(Checked(window, IDC_RESAMPLE_BYPIXEL));
            EXPECT_FALSE(Checked(window, IDC_RESAMPLE_BYFACTOR));
        })
        .SelectIndex(IDC_RESAMPLE_METHOD, 5)
        .Press(IDOK);
    // The queued steps run inside this call. It is an ASSERT because the stored values below mean
    // nothing unless the dialog closed with OK.
    ASSERT_EQ(dialog.DoModal(), IDOK);
    // Mode 0 belongs to the "by pixel" radio, which the last typed width selected, although a
    // factor had been typed earlier.
    EXPECT_EQ(dialog.resampleSizeMode, 0);
    EXPECT_EQ(dialog.resampleWidth, 400u);
    EXPECT_EQ(dialog.resampleHeight, 300u);
    EXPECT_EQ(dialog.resampleKeepRatio, 1);
    EXPECT_EQ(dialog.resampleMethod, 5);
}

// The typed colour count matters just when the limit box is checked, and then no further than the
// depth can hold. Without the limit the count is the full 2^bpp.
TEST_F(FilterDialogsTest, DecreaseBppLimitsTheColourCount)
{
    struct Case {
        int bppRadio;
        // The state given to the limit box, not a number of colours.
        UINT limit;
        const char* typed;
        uint8_t bpp;
        long colours;
    };
    // Row by row: 40 is cut to 2^4 = 16; 9 fits in 16 and stays; with the limit off, the typed 100
    // is ignored and 1 bit gives 2; likewise the typed 3 is ignored and 8 bits give 256.
    const Case cases[] = {
        {IDC_DECBPP_4, BST_CHECKED, "40", 4, 16},
        {IDC_DECBPP_4, BST_CHECKED, "9", 4, 9},
        {IDC_DECBPP_1, BST_UNCHECKED, "100", 1, 2},
        {IDC_DECBPP_8, BST_UNCHECKED, "3", 8, 256},
    };
    for (const Case& c : cases) {
        // A new dialog for each row, so a depth or count stored by one row can't become the start
        // value of the next.
        CDlgDecBpp dialog;
        dialogs.AnswerDialog(IDD_FILTER_DECBPP)
            .Do(Save("filter-decbpp.png"))
            .Click(c.bppRadio)
            .SetCheck(IDC_DECBPP_LIMIT, c.limit)
            .SetText(IDC_DECBPP_COLOURS, c.typed)
            .Press(IDOK);
        ASSERT_EQ(dialog.DoModal(), IDOK) << c.typed;
        EXPECT_EQ(dialog.decreaseBppTarget, c.bpp) << c.typed;
        EXPECT_EQ(dialog.decreaseBppColours, c.colours) << c.typed;
    }
}

// A stored value that matches no radio must still open with one selected, and OK must then store
// that radio's value instead of the bad one.
TEST_F(FilterDialogsTest, RadiosOpenOnTheirDefaultsForValuesOutOfRange)
{
    // 0 is the value of the Floyd radio itself and 12 belongs to no radio. Both open on the same
    // radio and both come back as 0.
    for (uint8_t method : {uint8_t(0), uint8_t(12)}) {
        CDlgDither dialog;
        dialog.ditherMethod = method;
        dialogs.AnswerDialog(IDD_FILTER_DITHER)
            .Do(Save("filter-dither.png"))
            .Do([&](HWND window) { EXPECT_TRUE(Checked(window, IDC_DITHER_FLOYD)) << int(method); })
            .Press(IDOK);
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.ditherMethod, 0);
    }
    // The opposite case: a radio that was really clicked stores its own value, 8, and is not
    // pulled back to the default.
    CDlgDither bayer;
    dialogs.AnswerDialog(IDD_FILTER_DITHER).Click(IDC_DITHER_BAYER8).Press(IDOK);
    ASSERT_EQ(bayer.DoModal(), IDOK);
    EXPECT_EQ(bayer.ditherMethod, 8);

    CDlgGamma gamma;
    // 2 matches neither state, so the linked radio is checked and OK turns the value into 0.
    gamma.gammaPerChannel = 2;
    dialogs.AnswerDialog(IDD_FILTER_GAMMA)
        .Do(Save("filter-gamma.png"))
        .Do([&](HWND window) { EXPECT_TRUE(Checked(window, IDC_GAMMA_LINKED)); })
        .Press(IDOK);
    ASSERT_EQ(gamma.DoModal(), IDOK);
    EXPECT_EQ(gamma.gammaPerChannel, 0);

    CDlgIncBpp increase;
    // 7 is no offered depth and opens on 24. The click on the 8-bit radio then replaces it, so 8
    // is stored and neither 7 nor 24.
    increase.increaseBppTarget = 7;
    dialogs.AnswerDialog(IDD_FILTER_INCBPP)
        .Do(Save("filter-incbpp.png"))
        .Do([&](HWND window) { EXPECT_TRUE(Checked(window, IDC_INCBPP_24)); })
        .Click(IDC_INCBPP_8)
        .Press(IDOK);
    ASSERT_EQ(increase.DoModal(), IDOK);
    EXPECT_EQ(increase.increaseBppTarget, 8);
}

// The offsets are typed in pixels. The dialog divides X by the picture's width and Y by its
// height: 20 / 200 = 0.1 and -10 / 100 = -0.1. The sides differ on purpose here, since swapped
// sides would give 0.2 and -0.05.
TEST_F(FilterDialogsTest, SkewShowsSlopesAndAngles)
{
    CDlgSkew dialog;
    dialog.imageWidth = 200;
    dialog.imageHeight = 100;
    dialogs.AnswerDialog(IDD_FILTER_SKEW)
        .Do(Save("filter-skew.png"))
        .SetText(IDC_SKEW_X, "20")
        .SetText(IDC_SKEW_Y, "-10")
        .Do([&](HWND window) {
            // The angle is the arc tangent of the slope in degrees: atan(0.1) = 5.71. atof reads
            // the leading number, so the comparison does not depend on how many decimals the box
            // shows.
            EXPECT_NEAR(std::atof(TextOf(window, IDC_SKEW_ANGLEX).c_str()), 5.71, 0.01);
            EXPECT_NEAR(std::atof(TextOf(window, IDC_SKEW_ANGLEY).c_str()), -5.71, 0.01);
        })
        .Press(IDOK);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_FLOAT_EQ(dialog.skewGainX, 0.1f);
    EXPECT_FLOAT_EQ(dialog.skewGainY, -0.1f);
    // The typed pixels are kept beside the slope worked out from them.
    EXPECT_FLOAT_EQ(dialog.skewX, 20.0f);
}

// Covers two things in turn: how a picked colour spreads over the shift, solarise and hue fields,
// and how the stored mode maps to the radios.
TEST_F(FilterDialogsTest, ColorizeTakesAChosenColour)
{
    CDlgColorize dialog;
    // Called before DoModal, while the dialog has no window, so the values have to land in the
    // fields; the controls show them once the dialog opens.
    dialog.TakeColour(RGB(255, 0, 0));
    EXPECT_EQ(dialog.shiftRed, 255);
    EXPECT_EQ(dialog.shiftGreen, 0);
    EXPECT_EQ(dialog.shiftBlue, 0);
    // Pure red has a brightness of 0.299 x 255 = 76.2, kept as 76. Hue 0 with saturation 255 is
    // the same red at full strength on a scale that ends at 255.
    EXPECT_EQ(dialog.solarizeLevel, 76);
    EXPECT_EQ(dialog.colorizeHue, 0);
    EXPECT_EQ(dialog.colorizeSaturation, 255);
    // Mode 2 opens on the solarise radio; clicking the HSL radio afterwards stores 1.
    dialog.colorizeMode = 2;
    dialogs.AnswerDialog(IDD_FILTER_COLORIZE)
        .Do(Save("filter-colorize.png"))
        .Do([&](HWND window) {
            EXPECT_TRUE(Checked(window, IDC_COLORIZE_SOLARIZE));
            // The same 76 that TakeColour worked out, now shown by the control. The blend of 50
            // below was not set here, so it is the dialog's own start value.
            EXPECT_EQ(TextOf(window, IDC_COLORIZE_LIGHTNESS), "76");
            EXPECT_EQ(TextOf(window, IDC_COLORIZE_BLEND), "50");
        })
        .Click(IDC_COLORIZE_HSL)
        .Press(IDOK);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.colorizeMode, 1);
}

// The radio follows the box typed in last: a margin selects "enlarge", a width selects "new size".
// No radio is clicked here, so the stored mode comes from the edits alone.
TEST_F(FilterDialogsTest, CanvasSizeRadiosFollowTheEdits)
{
    CDlgExpand dialog;
    dialog.canvasWidth = 40;
    dialog.canvasHeight = 30;
    dialog.aspectRatio = 4.0f / 3.0f;
    dialog.canvasColour = RGB(0, 128, 255);
    dialogs.AnswerDialog(IDD_FILTER_EXPAND)
        .Do(Save("filter-canvas.png"))
        .Do([&](HWND window) { EXPECT_TRUE(Checked(window, IDC_EXPAND_NEWDIM)); })
        .SetText(IDC_EXPAND_LEFT, "5")
        .Do([&](HWND window) { EXPECT_TRUE(Checked(window, IDC_EXPAND_ENLARGE)); })
        .SetCheck(IDC_EXPAND_KEEPRATIO, BST_CHECKED)
        .SetText(IDC_EXPAND_WIDTH, "80")
        .Do([&](HWND window) {
            // 80 / (4 / 3) = 60. The ratio box had to be checked before the width was typed for
            // the height to follow.
            EXPECT_EQ(TextOf(window, IDC_EXPAND_HEIGHT), "60");
            EXPECT_TRUE(Checked(window, IDC_EXPAND_NEWDIM));
        })
        .Press(IDOK);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.canvasMode, 0);
    EXPECT_EQ(dialog.canvasWidth, 80);
    EXPECT_EQ(dialog.canvasHeight, 60);
    // The margin typed earlier is stored too, although mode 0 was selected in the end. The mode,
    // not an empty margin, says which values count.
    EXPECT_EQ(dialog.canvasLeft, 5);
    EXPECT_EQ(dialog.canvasKeepRatio, 1);
}

// Three statistics handed in by the caller are shown as text, and the level is checked when OK is
// pressed. 300 is refused, after which the same dialog accepts 200.
TEST_F(FilterDialogsTest, ThresholdShowsItsStatistics)
{
    CDlgThreshold dialog;
    dialog.meanLightness = 120;
    dialog.optimalThreshold = 97;
    dialog.optimalThresholdMasked = 101;
    dialogs.AnswerDialog(IDD_FILTER_THRESHOLD)
        .Do(Save("filter-threshold.png"))
        .Do([&](HWND window) {
            EXPECT_EQ(TextOf(window, IDC_THRESHOLD_MEAN), "120");
            EXPECT_EQ(TextOf(window, IDC_THRESHOLD_OPTIMAL), "97");
            EXPECT_EQ(TextOf(window, IDC_THRESHOLD_MASKED), "101");
        })
        .SetText(IDC_THRESHOLD_LEVEL, "300")
        .Do([&](HWND window) {
            // 300 is refused with the range prompt; the dialog stays open.
            ::SendMessageA(window, WM_COMMAND, IDOK, 0);
            // SendMessage returns after the OK has been handled, prompt included, so a dialog that
            // had accepted 300 would be gone by now.
            EXPECT_TRUE(::IsWindow(window));
            // The answer for the prompt is queued further down but before DoModal. A count of 0
            // means it has been used, so the prompt did appear.
            EXPECT_EQ(dialogs.PendingAnswers(), 0u);
        })
        .SetText(IDC_THRESHOLD_LEVEL, "200")
        .Press(IDOK);
    // Queued behind the threshold script and ahead of DoModal, so it is waiting when the refused
    // OK opens the prompt inside the running dialog.
    dialogs.AnswerDialog(IDD_TIPDLG).Press(IDC_TIP_OK);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.thresholdLevel, 200);
}

// Loads presets and three kernel files into one open dialog. The weight boxes are addressed by
// control id: in the 5x5 grid the ids used here are 1004 plus the index, so index 8 is 1012, 12
// (the centre) is 1016, 16 is 1020 and 24 is 1028. Index 0 is the exception and sits at 1048.
TEST_F(FilterDialogsTest, CustomKernelSizesPresetsAndFiles)
{
    testfiles::TempFolder folder;
    CustomKernel four;
    // The dialog has no radio for size 4, so this file shows what a size between 3 and 5 turns
    // into: the 3x3 radio, with 3 stored on OK.
    four.size = 4;
    four.divisor = 3;
    four.weights[0] = 9;
    ASSERT_TRUE(SaveCustomKernelFile(folder.File("four.dat"), four));
    std::vector<uint8_t> alone(WriteCustomKernel(four));
    // Cut to its first 19 bytes, the file still raises no prompt when loaded, unlike the empty
    // one. Its divisor of 3 is not taken over either: the box reads 52 afterwards.
    alone.resize(19);
    FILE* file = std::fopen(folder.File("alone.dat").GetString(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(alone.data(), 1, alone.size(), file);
    std::fclose(file);
    // Opening for writing and closing at once leaves a file of zero bytes, the shortest possible
    // input for the loader.
    std::fclose(std::fopen(folder.File("junk.dat").GetString(), "wb"));

    CDlgCustomFilter dialog;
    dialog.kernelSize = 5;
    dialog.kernel5x5[24] = 4;
    dialogs.AnswerDialog(IDD_FILTER_CUSTOM)
        .Do(Save("filter-custom.png"))
        .Do([&](HWND window) {
            EXPECT_TRUE(Checked(window, IDC_KERNEL_SIZE5));
            // Index 24 is the last cell of the 5x5 grid: 1004 + 24 = 1028.
            EXPECT_EQ(TextOf(window, 1028), "4");
            EXPECT_EQ(::SendDlgItemMessageA(window, IDC_KERNEL_PRESETS, CB_GETCOUNT, 0, 0), 9);
        })
        .SelectIndex(IDC_KERNEL_PRESETS, 8)
        .Do([&](HWND window) {
            EXPECT_EQ(TextOf(window, IDC_KERNEL_DIVISOR), "-1");
            EXPECT_EQ(TextOf(window, IDC_KERNEL_BIAS), "127");
            // Rows and columns count from 0 in the 5x5 grid even for a 3x3 preset: row 1, column 3
            // is index 1 x 5 + 3 = 8, id 1012. Row 3, column 1 is index 16, id 1020. A 3x3 kernel
            // takes up rows and columns 1 to 3.
            EXPECT_EQ(TextOf(window, 1012), "-1") << "row 1 column 3";
            EXPECT_EQ(TextOf(window, 1020), "1") << "row 3 column 1";
            EXPECT_TRUE(Checked(window, IDC_KERNEL_SIZE3));
            // Index 0 is a corner outside the inner 3x3 square, so its box is disabled at this
            // size, while the centre at 1016 stays open for typing.
            EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(window, 1048)));
            EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(window, 1016)));
        })
        .SelectIndex(IDC_KERNEL_PRESETS, 4)
        .Do([&](HWND) {
            // A file without the signature: the grid stays.
            dialog.LoadKernel(folder.File("junk.dat"));
            // No second prompt may come from this load, since one answer is queued for the whole
            // script and it goes to the empty file.
            dialog.LoadKernel(folder.File("alone.dat"));
        })
        .Do([&](HWND window) {
            EXPECT_EQ(TextOf(window, IDC_KERNEL_DIVISOR), "52");
            EXPECT_EQ(TextOf(window, 1016), "8");
            dialog.LoadKernel(folder.File("four.dat"));
            EXPECT_TRUE(Checked(window, IDC_KERNEL_SIZE3));
            EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(window, 1048)));
            // The weight from the file is shown even though size 3 leaves its box disabled, and OK
            // stores it in kernel5x5[0]. Disabled cells keep their values and are not cleared.
            EXPECT_EQ(TextOf(window, 1048), "9");
            // -1 means no preset is selected: after a load the grid no longer stands for the
            // preset picked earlier.
            EXPECT_EQ(::SendDlgItemMessageA(window, IDC_KERNEL_PRESETS, CB_GETCURSEL, 0, 0), -1);
        })
        .Press(IDOK);
    dialogs.AnswerDialog(IDD_TIPDLG).Press(IDC_TIP_OK);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.kernelSize, 3);
    EXPECT_EQ(dialog.kernelDivisor, 3);
    EXPECT_EQ(dialog.kernel5x5[0], 9);
    EXPECT_EQ(dialogs.PendingAnswers(), 0u) << "\"Unknown contents!\" was shown once";
}

// Follows a picture with a known dark strip through the Process button to the clipboard text.
// Columns without a dark pixel give no row, so 100 columns lead to a single point.
TEST_F(FilterDialogsTest, GraphDataProcessPutsTheTableOnTheClipboard)
{
    ImageKit::KitImage picture;
    picture.Create(100, 50, 24);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            picture.SetPixelColor(x, y, RGBQUAD{255, 255, 255, 0});
    // Eleven black pixels in column 0, rows 10 to 20, on white. As percentages of the height of 50
    // they give the expected row: 10 / 50 = 20, 20 / 50 = 40 and a mean of 15 / 50 = 30.
    for (int y = 10; y <= 20; ++y)
        picture.SetPixelColor(0, y, RGBQUAD{0, 0, 0, 0});
    CDlgDataExt dialog;
    // The dialog is given a pointer, so the picture must stay alive until DoModal has returned.
    dialog.picture = &picture;
    std::string told;
    dialogs.AnswerDialog(IDD_FILTER_DATAEXT)
        .Do(Save("filter-dataext.png"))
        .Do([&](HWND window) {
            EXPECT_TRUE(Checked(window, IDC_DATAEXT_PREVIEW));
            EXPECT_TRUE(Checked(window, IDC_DATAEXT_GRAY));
            // Black has a gray of 0 and white 255, so the threshold of 200 parts the strip from
            // its background. Process is sent before the log box is checked, which keeps the table
            // in plain percentages.
            EXPECT_EQ(TextOf(window, IDC_DATAEXT_THRESHOLD), "200");
            ::SendMessageA(window, WM_COMMAND, IDC_DATAEXT_PROCESS, 0);
        })
        .SetCheck(IDC_DATAEXT_LOGY, BST_CHECKED)
        .Press(IDOK);
    dialogs.AnswerDialog(IDD_TIPDLG)
        .Do([&](HWND window) {
            // The window handle leads back to its C++ object, whose lines hold the message. The
            // cast gives null for another class of window, and told then stays empty and fails the
            // comparison below.
            if (auto* box = dynamic_cast<CTipDlg*>(CWnd::FromHandlePermanent(window)))
                for (INT_PTR i = 0; i < box->m_arrLines.GetSize(); ++i)
                    told += box->m_arrLines[i].str();
        })
        .Press(IDC_TIP_OK);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(told, "1 points saved to clipboard");
    EXPECT_EQ(dialog.settings.logY, 1) << "OK stores the boxes";
    // Read after the dialog has closed, so the text has to outlive it.
    ASSERT_TRUE(::OpenClipboard(nullptr));
    // The clipboard keeps ownership of this handle. It may be locked and read while the clipboard
    // is open, but must not be freed here.
    HANDLE text = ::GetClipboardData(CF_TEXT);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(static_cast<const char*>(::GlobalLock(text)),
                 "x\tymin\tymax\tyavg\r\n0.000000\t20.000000\t40.000000\t30.000000\r\n");
    ::GlobalUnlock(text);
    ::CloseClipboard();
}


// Presses OK on a value the dialog refuses: the prompt comes and the dialog
// stays open.
std::function<void(HWND)> RefusedOk(DialogDriver& dialogs)
{
    // The step holds a reference to the driver, so it must run while that driver is alive. It can
    // be put into the script of any dialog that prompts with the tip box.
    return [&dialogs](HWND window) {
        // Queued when the step runs and not up front, so it is there for just this prompt. Nothing
        // else may be pending at that moment, or the count below would not be 0.
        dialogs.AnswerDialog(IDD_TIPDLG).Press(IDC_TIP_OK);
        ::SendMessageA(window, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(::IsWindow(window));
        EXPECT_EQ(dialogs.PendingAnswers(), 0u) << "the prompt was shown";
    };
}

// Five dialogs one after another. Where a range applies, a value beyond it is refused first and an
// accepted one follows in the same open dialog, which shows that a refusal leaves the dialog
// usable.
TEST_F(FilterDialogsTest, SmallDialogsValidateAndStoreTheirChoices)
{
    CDlgRepair repair;
    // Not touched by the script, so the check after OK shows that 0.25 survives the way into the
    // dialog and back.
    repair.repairRadius = 0.25f;
    repair.repairIterations = 2;
    dialogs.AnswerDialog(IDD_FILTER_REPAIR)
        .Do(Save("filter-repair.png"))
        .Do([&](HWND window) {
            EXPECT_EQ(::SendDlgItemMessageA(window, IDC_REPAIR_SPACE, CB_GETCURSEL, 0, 0), 0);
            EXPECT_EQ(TextOf(window, IDC_REPAIR_ITERATIONS), "2");
        })
        .SetText(IDC_REPAIR_ITERATIONS, "60")
        .Do(RefusedOk(dialogs))
        .SetText(IDC_REPAIR_ITERATIONS, "50")
        .SelectIndex(IDC_REPAIR_SPACE, 3)
        .Press(IDOK);
    ASSERT_EQ(repair.DoModal(), IDOK);
    // 60 was refused and 50 is taken, so the upper limit lies between them or at 50 itself.
    EXPECT_EQ(repair.repairIterations, 50);
    EXPECT_EQ(repair.repairColourSpace, 3);
    EXPECT_FLOAT_EQ(repair.repairRadius, 0.25f);

    CDlgJpeg jpeg;
    jpeg.jpegQuality = 50;
    dialogs.AnswerDialog(IDD_FILTER_JPEG)
        .Do(Save("filter-jpeg.png"))
        .Do([&](HWND window) { EXPECT_TRUE(Checked(window, IDC_JPEG_STANDARD)); })
        .SetText(IDC_JPEG_QUALITY, "150")
        .Do(RefusedOk(dialogs))
        .SetText(IDC_JPEG_QUALITY, "75")
        .Click(IDC_JPEG_2000)
        .Press(IDOK);
    ASSERT_EQ(jpeg.DoModal(), IDOK);
    EXPECT_FLOAT_EQ(jpeg.jpegQuality, 75.0f);
    // 1 is stored for the JPEG 2000 radio. The dialog opened on the standard one because the
    // format was left at its start value.
    EXPECT_EQ(jpeg.jpegFormat, 1);

    CDlgOpacity opacity;
    opacity.opacityLevel = 255;
    dialogs.AnswerDialog(IDD_FILTER_OPACITY)
        .Do(Save("filter-opacity.png"))
        .Do([&](HWND window) { EXPECT_EQ(TextOf(window, IDC_OPACITY_LEVEL), "255"); })
        .SetText(IDC_OPACITY_LEVEL, "300")
        .Do(RefusedOk(dialogs))
        .SetText(IDC_OPACITY_LEVEL, "128")
        .Press(IDOK);
    ASSERT_EQ(opacity.DoModal(), IDOK);
    EXPECT_EQ(opacity.opacityLevel, 128);

    CDlgShadow shadow;
    shadow.shadowColour = RGB(0, 0, 0);
    shadow.shadowBackground = RGB(255, 255, 255);
    dialogs.AnswerDialog(IDD_FILTER_SHADOW)
        .Do(Save("filter-shadow.png"))
        .SetText(IDC_SHADOW_OFFSETX, "4")
        .SetText(IDC_SHADOW_OFFSETY, "-3")
        .SetText(IDC_SHADOW_RADIUS, "25")
        .Do(RefusedOk(dialogs))
        .SetText(IDC_SHADOW_RADIUS, "20")
        .SetText(IDC_SHADOW_INTENSITY, "200")
        .SetCheck(IDC_SHADOW_RELATIVE, BST_CHECKED)
        .Press(IDOK);
    ASSERT_EQ(shadow.DoModal(), IDOK);
    EXPECT_EQ(shadow.shadowOffsetX, 4);
    // A negative offset is valid and keeps its sign. The radius differs: 25 was refused, 20
    // accepted.
    EXPECT_EQ(shadow.shadowOffsetY, -3);
    EXPECT_EQ(shadow.shadowRadius, 20);
    EXPECT_EQ(shadow.shadowIntensity, 200);
    EXPECT_EQ(shadow.shadowRelative, 1);

    CDlgFFT fft;
    dialogs.AnswerDialog(IDD_FILTER_FFT)
        .Do(Save("filter-fft.png"))
        .Do([&](HWND window) {
            EXPECT_TRUE(Checked(window, IDC_FFT_FORCE));
            // No pictures were offered, so both source lists show "(None)" and the dialog can
            // still be closed with OK.
            EXPECT_EQ(TextOf(window, IDC_FFT_REAL), "(None)");
            EXPECT_EQ(TextOf(window, IDC_FFT_IMAGINARY), "(None)");
        })
        .SetCheck(IDC_FFT_INVERSE, BST_CHECKED)
        .SetCheck(IDC_FFT_MAGNITUDE, BST_CHECKED)
        .Press(IDOK);
    ASSERT_EQ(fft.DoModal(), IDOK);
    // The inverse radio stores the sign of the transform, -1, and not a 0 or 1 flag.
    EXPECT_EQ(fft.fftDirection, -1);
    EXPECT_EQ(fft.fftMagnitude, 1);
    EXPECT_EQ(fft.fftForce, 1);
}

// Opens Mix without and with pictures, then Combine. The fields and the preview are read after
// DoModal, so they belong to the dialog object and not to its window.
TEST_F(FilterDialogsTest, MixAndCombineOpenOnTheirDefaults)
{
    // Mix with empty picture lists: a blank preview, the twelve
    // operations with "OpAvg" first, and a normal close.
    CDlgMix mix;
    dialogs.AnswerDialog(IDD_FILTER_MIX)
        .Do(Save("filter-mix.png"))
        .Do([&](HWND window) {
            EXPECT_EQ(::SendDlgItemMessageA(window, IDC_MIX_OPERATION, CB_GETCOUNT, 0, 0), 12);
            EXPECT_EQ(TextOf(window, IDC_MIX_OPERATION), "OpAvg");
            EXPECT_EQ(::SendDlgItemMessageA(window, IDC_MIX_SRC, CB_GETCOUNT, 0, 0), 0);
            ::SendMessageA(window, WM_COMMAND, IDC_MIX_REFRESH, 0);
        })
        .SelectIndex(IDC_MIX_OPERATION, 1)
        .SetText(IDC_MIX_OFFSETX, "7")
        .Press(IDOK);
    ASSERT_EQ(mix.DoModal(), IDOK);
    // Without pictures there is nothing to mix, and Refresh and OK have to cope with a null
    // preview.
    EXPECT_EQ(mix.PreviewBitmap(), nullptr);
    // Row 1 of the list stands for MixOp::Add. Reordering the list or the enum alone would store
    // the wrong operation.
    EXPECT_EQ(mix.mixOperation, static_cast<int>(ImageKit::MixOp::Add));
    EXPECT_EQ(mix.mixOffsetX, 7);

    // Offered two pictures, the preview shows the destination mixed.
    ImageKit::KitImage white, black;
    white.Create(400, 100, 24);
    black.Create(40, 40, 24);
    CDlgMix offered;
    // Addresses of local pictures: both must outlive the dialog. Each name belongs to the picture
    // at the same index.
    offered.pictures = {&black, &white};
    offered.pictureNames = {"black", "white"};
    dialogs.AnswerDialog(IDD_FILTER_MIX).Press(IDOK);
    ASSERT_EQ(offered.DoModal(), IDOK);
    ASSERT_NE(offered.PreviewBitmap(), nullptr);
    BITMAP preview{};
    ::GetObjectA(offered.PreviewBitmap(), sizeof preview, &preview);
    // 400 x 100 is scaled by 200 / 400 = 0.5 to 200 x 50. That is the shape of the second picture;
    // the square first one could not give it, so the destination starts on the second.
    EXPECT_EQ(preview.bmWidth, 200) << "the destination's longer side scaled to 200";
    EXPECT_EQ(preview.bmHeight, 50);

    CDlgCombine combine;
    dialogs.AnswerDialog(IDD_FILTER_COMBINE)
        .Do(Save("filter-combine.png"))
        .Do([&](HWND window) {
            EXPECT_EQ(TextOf(window, IDC_COMBINE_REDCH), "red");
            EXPECT_EQ(TextOf(window, IDC_COMBINE_GREENCH), "green");
            EXPECT_EQ(TextOf(window, IDC_COMBINE_BLUECH), "blue");
            EXPECT_EQ(TextOf(window, IDC_COMBINE_ALPHACH), "gray");
            EXPECT_EQ(TextOf(window, IDC_COMBINE_ALPHA), "(None)");
            EXPECT_EQ(TextOf(window, IDC_COMBINE_SPACE), "RGB");
        })
        .SelectIndex(IDC_COMBINE_REDCH, 3)
        .SelectIndex(IDC_COMBINE_BLUECH, 1)
        .SelectIndex(IDC_COMBINE_SPACE, 2)
        .Press(IDOK);
    ASSERT_EQ(combine.DoModal(), IDOK);
    // The order is red, green, blue, alpha, and the list index is stored as it is. Red was set to
    // 3 and blue to 1; green and alpha were left alone and keep 2 and 0, the rows shown as "green"
    // and "gray".
    EXPECT_EQ(std::vector<int>(combine.combineSource, combine.combineSource + 4), (std::vector<int>{3, 2, 1, 0}));
    EXPECT_EQ(combine.combineColourSpace, 2);
}

// Opens the options with known, mixed and unknown values, checks which radios they select, and
// compares what OK writes back. A value no radio stands for exactly comes back as the value of the
// radio it selected.
TEST_F(FilterDialogsTest, OptionsRadiosRoundTrip)
{
    struct Case {
        // The values put in before the dialog opens; the three at the end are what OK must give
        // back.
        int tiff, png, jpeg;
        int tiffRadio;
        // Control ids that must be checked besides the TIFF radio.
        std::vector<int> checked;
        int tiffBack, pngBack, jpegBack;
    };
    // In the first row TIFF 3 selects the fax radio, which writes 4. JPEG 0x3018 has both 0x2000
    // and 0x1000 set; the 444 radio wins and 0x1000 is dropped, leaving 0x2018. In the second row
    // everything comes back unchanged. In the third, TIFF 99 is unknown, selects "auto" and
    // becomes 0, and a JPEG option without either bit selects 411.
    const Case cases[] = {
        {3, 9, 0x3018, IDC_OPTIONS_TIFF_FAX,
         {IDC_OPTIONS_PNG_INTERLACED, IDC_OPTIONS_PNG_DEFAULT, IDC_OPTIONS_JPEG_PROGRESSIVE, IDC_OPTIONS_JPEG_OPTIMIZE,
          IDC_OPTIONS_SUB_444},
         4, 9, 0x2018},
        {32773, 6, 0x1000, IDC_OPTIONS_TIFF_PACKBITS,
         {IDC_OPTIONS_PNG_PLAIN, IDC_OPTIONS_PNG_BEST, IDC_OPTIONS_JPEG_BASELINE, IDC_OPTIONS_SUB_422}, 32773, 6,
         0x1000},
        {99, 2, 0, IDC_OPTIONS_TIFF_AUTO, {IDC_OPTIONS_PNG_NONE, IDC_OPTIONS_SUB_411}, 0, 2, 0},
    };
    // Without a record "Exif" is disabled, its text greyed on purpose.
    textCheck.Allow(textcheck::Fault::LowContrast, "Exif");
    for (const Case& c : cases) {
        CDlgOptions dialog;
        dialog.tiffCompression = c.tiff;
        dialog.pngOption = c.png;
        dialog.jpegOption = c.jpeg;
        // 7 matches no GIF radio, so LZW is selected and 0 comes back. The raw interpolation of 3
        // does have a radio and is kept.
        dialog.gifOption = 7;
        dialog.rawInterpolation = 3;
        dialog.jpegQuality = 90;
        dialog.xDpi = 300;
        dialog.yDpi = 72;
        dialogs.AnswerDialog(IDD_FILTER_OPTIONS)
            .Do(Save("filter-options.png"))
            .Do([&](HWND window) {
                EXPECT_TRUE(Checked(window, c.tiffRadio)) << c.tiff;
                for (int id : c.checked)
                    EXPECT_TRUE(Checked(window, id)) << c.tiff << " " << id;
                EXPECT_TRUE(Checked(window, IDC_OPTIONS_GIF_LZW));
                EXPECT_TRUE(Checked(window, IDC_OPTIONS_RAW_AHD));
                EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(window, IDC_OPTIONS_EXIF))) << "no EXIF record";
                // Its greyed text is drawn once: no light copy a pixel apart
                // lies under it on the dark band.
                WindowPicture exifButton;
                // An ASSERT in a lambda leaves that step and not the whole test, so the script
                // still goes on to press OK.
                ASSERT_TRUE(RenderWindow(::GetDlgItem(window, IDC_OPTIONS_EXIF), &exifButton));
                // The green channel serves as the measure of brightness. The greyed text and the
                // dark band must both stay below 200, so one brighter pixel anywhere on the button
                // is enough to fail.
                int lightest = 0;
                for (int y = 0; y < exifButton.height; ++y)
                    for (int x = 0; x < exifButton.width; ++x)
                        lightest = std::max<int>(lightest, GetGValue(exifButton.Pixel(x, y)));
                EXPECT_LT(lightest, 200) << "a light copy of the text";
            })
            .Press(IDOK);
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.tiffCompression, c.tiffBack);
        EXPECT_EQ(dialog.pngOption, c.pngBack);
        EXPECT_EQ(dialog.jpegOption, c.jpegBack);
        EXPECT_EQ(dialog.gifOption, 0);
        EXPECT_EQ(dialog.rawInterpolation, 3);
        EXPECT_EQ(dialog.xDpi, 300);
    }

    // Resolutions beyond 10000 are refused; a record with EXIF enables
    // "Exif", whose report comes in a box titled "EXIF".
    ImageKit::ExifInfo exif;
    // The record is declared before the dialog, which keeps a pointer to it, so it is destroyed
    // after the dialog.
    exif.isExif = true;
    exif.width = 4;
    exif.height = 3;
    CDlgOptions dialog;
    dialog.exifInfo = &exif;
    dialogs.AnswerDialog(IDD_FILTER_OPTIONS)
        .Do([&](HWND window) { EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(window, IDC_OPTIONS_EXIF))); })
        .Do([&](HWND window) {
            // Queued just before the command, because the report's box opens inside the
            // SendMessage call and would otherwise find no answer.
            dialogs.AnswerMessageBox(IDOK);
            ::SendMessageA(window, WM_COMMAND, IDC_OPTIONS_EXIF, 0);
            EXPECT_NE(dialogs.LastMessageBoxText().find("Width x Height   : 4 x 3\n"), std::string::npos);
        })
        .SetText(IDC_OPTIONS_XDPI, "10001")
        .Do(RefusedOk(dialogs))
        .SetText(IDC_OPTIONS_XDPI, "10000")
        .Press(IDOK);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    // 10001 was refused and 10000 is stored, so the limit itself is a valid resolution.
    EXPECT_EQ(dialog.xDpi, 10000);
}

// Compares the report text for a full record, for one read back from a JPEG, and for a nearly
// empty one. The text is compared to the letter, so spacing and line ends are part of the rule.
TEST_F(FilterDialogsTest, ExifReportOfARecord)
{
    ImageKit::ExifInfo exif;
    exif.isExif = true;
    exif.cameraMake = "Maker";
    exif.cameraModel = "Model 7";
    exif.width = 640;
    exif.height = 480;
    // With a sensor 5.27 mm wide the 35mm equivalent is 7.0 x 36 / 5.27 = 47.8, shown as 48. The
    // exposure of 0.01 s also appears as its reciprocal, 1/100.
    exif.focalLength = 7.0f;
    exif.ccdWidth = 5.27f;
    exif.exposureTime = 0.01f;
    exif.flashUsed = 0;
    exif.whitebalance = 9;
    exif.meteringMode = 5;
    exif.process = 0xC2;
    exif.comments = "first\nsecond";
    // Each line of the comment gets its own label. Fields left unset give no line at all: there is
    // no ISO or version line here, while the decoded record further down has both.
    EXPECT_EQ(ExifReport(exif), "Camera make  : Maker\n"
                                "Camera model : Model 7\n"
                                "Width x Height   : 640 x 480\n"
                                "Flash used   : No\n"
                                "Focal length :  7.0mm  (35mm equivalent: 48mm)\n"
                                "CCD width    : 5.27mm\n"
                                "Exposure time: 0.010 s  (1/100)\n"
                                "Whitebalance : cloudy\n"
                                "Metering Mode: matrix\n"
                                "Encoding      : Progressive\n"
                                "Comment      : first\n"
                                "Comment      : second\n");
    // The record the kit reads from a camera's JPEG built by hand.
    ImageKit::KitImage picture;
    ASSERT_TRUE(picture.Create(16, 8, 24));
    std::vector<BYTE> jpeg;
    ASSERT_TRUE(picture.Encode(jpeg, ImageKit::kFormatJpeg));
    // The picture is encoded first and the EXIF block is then put into the finished JPEG, so
    // Decode has to find it as it would in a file from a camera.
    const std::vector<uint8_t> camera = exiffix::WithExif(jpeg, exiffix::Camera{}, "two\nwords");
    ImageKit::KitImage decoded;
    ASSERT_TRUE(decoded.Decode(camera.data(), camera.size(), ImageKit::kFormatJpeg));
    const std::string report = ExifReport(decoded.Exif());
    for (const char* part : {"Camera make  : Lumen\nCamera model : Pocket 7\n", "Exif version : 0220\n",
                             "Exposure time: 0.010 s  (1/100)\n", "(35mm equivalent: 48mm)\n",
                             "ISO equiv.   : 200\n", "Encoding      : Baseline\n",
                             "Comment      : two\nComment      : words\n"})
        EXPECT_NE(report.find(part), std::string::npos) << part << " in\n" << report;

    // The least record: the size, the encoding and the closing line; a
    // final line feed of the comment stays one.
    ImageKit::ExifInfo least;
    // isExif is left unset, yet the report still has its size and encoding lines. The process code
    // 0xC4 has no name in the report, and a distance of -1 prints as "Infinite".
    least.process = 0xC4;
    least.comments = "note\n";
    least.distance = -1;
    EXPECT_EQ(ExifReport(least), "Width x Height   : 0 x 0\n"
                                 "Focus dist.  : Infinite\n"
                                 "Encoding      : Unknown\n"
                                 "Comment      : note\n\n");
}

// Converting a float beyond the range of int is undefined in C++, so the report has to limit such
// numbers first. This goes through a decoded file and then through records filled in directly, as
// a file's rationals can't carry every case.
TEST_F(FilterDialogsTest, ExifReportHoldsACameraFilesNumbersToAnInt)
{
    // A camera's rationals may give an exposure of a four-billionth of a
    // second, or a focal length four billion times the sensor's width: the
    // whole numbers of the report are held to an int.
    ImageKit::KitImage picture;
    ASSERT_TRUE(picture.Create(16, 8, 24));
    std::vector<BYTE> jpeg;
    ASSERT_TRUE(picture.Encode(jpeg, ImageKit::kFormatJpeg));
    exiffix::Camera camera;
    // 4294967295 is 2^32 - 1, the largest value an unsigned 32-bit rational can hold. The
    // reciprocal of the exposure then passes 2147483647, the largest int, and is cut to it.
    camera.exposureDenominator = 4294967295u;
    camera.focalNumerator = 4294967295u;
    camera.planeNumerator = 4294967295u;
    camera.planeDenominator = 1;
    const std::vector<uint8_t> file = exiffix::WithExif(jpeg, camera, "");
    ImageKit::KitImage decoded;
    ASSERT_TRUE(decoded.Decode(file.data(), file.size(), ImageKit::kFormatJpeg));
    const std::string report = ExifReport(decoded.Exif());
    for (const char* part : {"(35mm equivalent: 2147483647mm)\n", "(1/2147483647)\n"})
        EXPECT_NE(report.find(part), std::string::npos) << part << " in\n" << report;

    // And from a record: NaN and infinities as well.
    struct Case {
        // Row 2: 3e38 / 1e-30 overflows and ends at the largest int, as does 1 / 1e-30. Row 3 is
        // its negative and ends at the smallest int. Row 4 uses a true infinity and the smallest
        // float, whose reciprocal overflows. Row 5: a NaN focal length gives 0.
        float focal, ccd, exposure;
        const char* equivalent;
        const char* fraction;
    } cases[] = {
        {7.0f, 5.27f, 0.01f, "(35mm equivalent: 48mm)", "(1/100)"},
        {3e38f, 1e-30f, 1e-30f, "(35mm equivalent: 2147483647mm)", "(1/2147483647)"},
        {-3e38f, 1e-30f, -1e-30f, "(35mm equivalent: -2147483648mm)", "(1/-2147483648)"},
        {std::numeric_limits<float>::infinity(), 1.0f, std::numeric_limits<float>::denorm_min(),
         "(35mm equivalent: 2147483647mm)", "(1/2147483647)"},
        {std::numeric_limits<float>::quiet_NaN(), 1.0f, std::numeric_limits<float>::quiet_NaN(),
         "(35mm equivalent: 0mm)", nullptr},
    };
    for (const Case& c : cases) {
        ImageKit::ExifInfo exif;
        exif.focalLength = c.focal;
        exif.ccdWidth = c.ccd;
        exif.exposureTime = c.exposure;
        const std::string text = ExifReport(exif);
        EXPECT_NE(text.find(c.equivalent), std::string::npos) << c.equivalent << " in\n" << text;
        // Null means that no fraction is checked, as for the NaN exposure.
        if (c.fraction)
            EXPECT_NE(text.find(c.fraction), std::string::npos) << c.fraction << " in\n" << text;
    }
}

// First edits a gray palette of 256 entries with the mouse and the alpha mode, then loads a file
// of 256 entries into a palette of 16 and saves that again.
TEST_F(FilterDialogsTest, PaletteEditorShowsEditsLoadsAndSaves)
{
    testfiles::TempFolder folder;
    RGBQUAD riff[256];
    // RGBQUAD lists blue first, so entry i has red i and blue 255 - i. Entry 15 is red 15 and blue
    // 240, the values expected after the load.
    for (int i = 0; i < 256; ++i)
        riff[i] = RGBQUAD{BYTE(255 - i), 0, BYTE(i), 0};
    const std::vector<uint8_t> big = WritePaletteFile(riff, 256);
    FILE* file = std::fopen(folder.File("big.pal").GetString(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(big.data(), 1, big.size(), file);
    std::fclose(file);

    CDlgPalette dialog;
    dialog.entryCount = 256;
    // A gray ramp: each entry holds its own index in every colour channel, so a status text or a
    // changed entry shows at once which one it is.
    for (int i = 0; i < 256; ++i)
        dialog.palette[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    dialogs.AnswerDialog(IDD_FILTER_PALETTE)
        .Do(Save("filter-palette.png"))
        .Do([&](HWND window) {
            EXPECT_TRUE(Checked(window, IDC_PALETTE_MAINTAIN));
            EXPECT_EQ(TextOf(window, IDC_PALETTE_STATUS), " I = 0, RGBA = (0,0,0,0)");
            const CRect swatch = dialog.EntryRect(17);
            EXPECT_EQ(dialog.EntryAt(swatch.CenterPoint()), 17);
            // right and bottom of a rectangle lie just outside it, so this point is on the gap
            // between swatches and still counts as entry 17. One pixel left of the grid gives -1
            // instead.
            EXPECT_EQ(dialog.EntryAt(CPoint(swatch.right, swatch.bottom)), 17) << "a gap pixel belongs up left";
            EXPECT_EQ(dialog.EntryAt(CPoint(dialog.gridLeft - 1, swatch.top)), -1);
            const CPoint over = swatch.CenterPoint();
            ::SendMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(over.x, over.y));
            EXPECT_EQ(TextOf(window, IDC_PALETTE_STATUS), " I : 17, RGBA : 17, 17, 17, 0");
        })
        .SetCheck(IDC_PALETTE_EDITALPHA, BST_CHECKED)
        .Do([&](HWND window) {
            ::SendMessageA(window, WM_COMMAND, IDC_PALETTE_EDITALPHA, 0);
            // The alpha box is checked and its command sent first, so this colour goes to the
            // alpha of entry 3: 200 lands in rgbReserved while red keeps its 3.
            dialog.TakeColour(3, RGB(200, 200, 200));
        })
        .Do(Save("filter-palette-alpha.png"))
        .Click(IDC_PALETTE_NEAREST)
        .Press(IDOK);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.palette[3].rgbReserved, 200);
    EXPECT_EQ(dialog.palette[3].rgbRed, 3) << "the colour stays";
    EXPECT_EQ(dialog.selectedEntry, 3);
    EXPECT_EQ(dialog.paletteChanged, 1);
    // 2 is the value of the "nearest" radio. It is stored on OK with the edited entries.
    EXPECT_EQ(dialog.loadOption, 2);

    // 256 RIFF entries into 16: the warning, entries 0 to 15 replaced.
    CDlgPalette sixteen;
    sixteen.entryCount = 16;
    dialogs.AnswerDialog(IDD_FILTER_PALETTE)
        .Do([&](HWND) {
            // Queued inside the step, right before the load that raises the warning, so the count
            // of 0 afterwards refers to this prompt.
            dialogs.AnswerDialog(IDD_TIPDLG).Press(IDC_TIP_OK);
            sixteen.LoadPalette(folder.File("big.pal"));
            EXPECT_EQ(dialogs.PendingAnswers(), 0u) << "the warning was shown";
            EXPECT_TRUE(sixteen.SavePalette(folder.File("sixteen.pal")));
        })
        .Press(IDOK);
    ASSERT_EQ(sixteen.DoModal(), IDOK);
    EXPECT_EQ(sixteen.palette[15].rgbRed, 15);
    EXPECT_EQ(sixteen.palette[15].rgbBlue, 240);
    // Entry 16 of the file has red 16. The 0 here shows that the load stopped at entryCount,
    // although the array has room for more.
    EXPECT_EQ(sixteen.palette[16].rgbRed, 0) << "past the count nothing is read";
    // 16 entries of 4 bytes make 64, and the remaining 28 bytes are the file's other fields. A
    // file with all 256 entries would be far larger, so the saved size follows entryCount.
    EXPECT_EQ(std::filesystem::file_size(folder.File("sixteen.pal").GetString()), 92u);
}


// A web server on the loopback address for one request at a time: each
// reply is a function of the connection's socket. Every wait is bounded.
class DownloadTestServer {
public:
    using Reply = std::function<void(int socket)>;
    // Once the constructor returns the socket is listening, so a client may connect before Serve's
    // thread has reached accept; the connection waits in the backlog.
    DownloadTestServer()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zeroed, so the port is 0 and the system picks a free one. Test runs side by side can't
        // collide on a fixed number.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 4);
        // getsockname takes the size in and fills in the address really bound. That is the way to
        // learn the chosen port, which arrives in network byte order.
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    // The join comes before the close because the thread still uses the listener. Destroying a
    // std::thread that is still joinable would end the program.
    ~DownloadTestServer()
    {
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listener);
    }
    int Port() const { return m_port; }
    std::string Url(const char* path = "/picture.png") const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    // Serves the next request with a reply, on a thread of its own.
    void Serve(Reply reply)
    {
        // Assigning to a joinable std::thread ends the program, so the previous request is
        // finished first. Serve may therefore block until the last reply is done.
        if (m_thread.joinable())
            m_thread.join();
        // The reply is copied into the thread, but whatever it captured by reference is not: those
        // variables must live until the next join.
        m_thread = std::thread([this, reply] {
            pollfd waiting{m_listener, POLLIN, 0};
            // With no client the thread ends after 10 seconds, so a join can't wait for ever when
            // a download never connects.
            if (::poll(&waiting, 1, 10000) != 1)
                return;
            const int connection = ::accept(m_listener, nullptr, nullptr);
            std::string request;
            char buffer[512];
            // A request may arrive in several pieces. The blank line marks the end of its header,
            // and a GET has no body to follow.
            while (request.find("\r\n\r\n") == std::string::npos) {
                pollfd readable{connection, POLLIN, 0};
                if (::poll(&readable, 1, 10000) != 1)
                    break;
                const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
                if (got <= 0)
                    break;
                request.append(buffer, size_t(got));
            }
            // Written by the server's thread without a lock. Request joins that thread before it
            // reads the string, which makes the order certain.
            m_request = request;
            // The socket is closed after the reply returns. For a reply without a length, that
            // close is what tells the client where the body ends.
            reply(connection);
            ::close(connection);
        });
    }
    // Waits for the current reply to finish and then gives the raw request. It also serves as a
    // plain way to join the thread.
    std::string Request()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_request;
    }
    // MSG_NOSIGNAL matters because the client may leave early, at its size cap or on a cancel.
    // Without it the write could raise SIGPIPE and end the whole test program.
    static void Send(int socket, const std::string& bytes) { ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

private:
    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
    std::string m_request;
};

// The text of the next message box, answered with OK.
std::shared_ptr<std::string> DownloadMessage(DialogDriver& dialogs)
{
    // Shared between the queued step and the caller: the step runs inside a later DoModal, after
    // this function has returned, and a local string would be gone by then. Read it once DoModal
    // is back.
    auto text = std::make_shared<std::string>();
    dialogs.AnswerDialog(IDD_TIPDLG)
        .Do([text](HWND window) {
            if (auto* box = dynamic_cast<CTipDlg*>(CWnd::FromHandlePermanent(window)))
                for (INT_PTR i = 0; i < box->m_arrLines.GetSize(); ++i)
                    *text += box->m_arrLines[i].str();
        })
        .Press(IDC_TIP_OK);
    return text;
}

// Runs the download dialog against the loopback server: a body with a length, one without, one
// over the cap, a cancel in mid-transfer, two refused addresses and an empty one. Each reply is
// set up with Serve before the dialog that asks for it.
TEST_F(FilterDialogsTest, DownloadFromALoopbackServer)
{
    // "Download" is greyed while a transfer runs.
    textCheck.Allow(textcheck::Fault::LowContrast, "Download");
    DownloadTestServer server;
    const std::string body(1024, 'p');
    // 1024 bytes with their length: one chunk, size 1024, closed with OK.
    server.Serve([&](int socket) {
        DownloadTestServer::Send(socket, "HTTP/1.1 200 OK\r\nContent-Length: 1024\r\nConnection: close\r\n\r\n" + body);
    });
    {
        CDlgURL dialog;
        dialogs.AnswerDialog(IDD_FILTER_URL)
            .Do(Save("filter-url.png"))
            .Do([&](HWND window) { EXPECT_EQ(TextOf(window, IDC_URL_ADDRESS), "http://"); })
            .SetText(IDC_URL_ADDRESS, server.Url())
            .Press(IDOK);
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.size, 1024);
        // 1024 bytes of body and one closing zero, which size does not count. The next check reads
        // data as a C string and relies on that zero.
        ASSERT_EQ(dialog.data.size(), 1025u);
        EXPECT_EQ(std::string(dialog.data.data()), body);
        // rfind with position 0 can match nowhere but at the start, so this tests the beginning of
        // the request. Request joins the server's thread first.
        EXPECT_EQ(server.Request().rfind("GET /picture.png HTTP/1.1\r\n", 0), 0u);
    }
    // No length and no scheme: HTTP, the body until the server closes.
    server.Serve([&](int socket) {
        DownloadTestServer::Send(socket, "HTTP/1.0 200 OK\r\n\r\n" + std::string(3000, 'q'));
    });
    {
        CDlgURL dialog;
        dialogs.AnswerDialog(IDD_FILTER_URL)
            .SetText(IDC_URL_ADDRESS, "127.0.0.1:" + std::to_string(server.Port()) + "/x")
            .Press(IDOK);
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.size, 3000);
    }
    // A body beyond the cap fails the download.
    server.Serve([&](int socket) {
        DownloadTestServer::Send(socket, "HTTP/1.1 200 OK\r\nContent-Length: 4096\r\n\r\n" + std::string(4096, 'r'));
    });
    {
        CDlgURL dialog;
        // The reply announces and sends 4096 bytes, twice this cap. The download must end with the
        // message and leave size at 0, not keep the first 2048 bytes.
        dialog.maxBytes = 2048;
        dialogs.AnswerDialog(IDD_FILTER_URL).SetText(IDC_URL_ADDRESS, server.Url()).Press(IDOK);
        const auto told = DownloadMessage(dialogs);
        ASSERT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_EQ(*told, "An error occurred while downloading the file");
        EXPECT_EQ(dialog.size, 0);
    }
    // A close request mid-transfer: Cancel, no message.
    std::atomic<HWND> shown{nullptr};
    // The handle is stored by the dialog's thread and read by the server's, hence the atomic. The
    // close is posted and not sent, so the server doesn't wait for the dialog to handle it.
    server.Serve([&](int socket) {
        // 1024 of the promised 100000 bytes, so the client is still waiting for more when the
        // close request arrives.
        DownloadTestServer::Send(socket, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + body);
        ::PostMessageA(shown.load(), WM_CLOSE, 0, 0);
        // Until the client goes, at most 10 seconds.
        pollfd gone{socket, POLLIN, 0};
        char buffer[64];
        // Keeps the connection open until the client drops it, when recv returns 0. Closing here
        // would end the transfer from the server's side and hide whether the cancel did it.
        while (::poll(&gone, 1, 10000) == 1 && ::recv(socket, buffer, sizeof buffer, 0) > 0) {
        }
    });
    {
        CDlgURL dialog;
        // The handle is stored before OK starts the transfer, so the server's reply can't find it
        // null.
        dialogs.AnswerDialog(IDD_FILTER_URL)
            .Do([&](HWND window) { shown = window; })
            .SetText(IDC_URL_ADDRESS, server.Url())
            .Press(IDOK);
        ASSERT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_EQ(dialog.abortRequested, 1);
        EXPECT_TRUE(dialog.errorText.IsEmpty());
        EXPECT_EQ(dialogs.PendingAnswers(), 0u);
    }
    // Joins the thread whose reply uses body and shown by reference. Both are declared after
    // server and so are destroyed before its destructor would join.
    server.Request();
    // A closed port, and a scheme other than HTTP's.
    int closedPort = 0;
    {
        // Takes a free port and gives it up again at the end of the block, leaving a number where
        // nothing is likely to be listening.
        DownloadTestServer gone;
        closedPort = gone.Port();
    }
    struct Refusal {
        std::string url;
        const char* message;
    };
    // The first address fails when connecting. The second names a port that does listen, so its
    // different message shows that the scheme was refused and not the connection.
    const Refusal refusals[] = {
        {"http://127.0.0.1:" + std::to_string(closedPort) + "/a.png", "cannot connect to remote server"},
        {"ftp://127.0.0.1:" + std::to_string(server.Port()) + "/a.png", "Failed in call to HttpOpenRequest"},
    };
    for (const Refusal& refusal : refusals) {
        CDlgURL dialog;
        dialogs.AnswerDialog(IDD_FILTER_URL).SetText(IDC_URL_ADDRESS, refusal.url).Press(IDOK);
        const auto told = DownloadMessage(dialogs);
        ASSERT_EQ(dialog.DoModal(), IDCANCEL) << refusal.url;
        EXPECT_EQ(*told, refusal.message);
    }
    // An empty URL keeps the dialog open; closing it while idle closes it.
    CDlgURL idle;
    // There is no Press at the end: the posted WM_CLOSE is handled after the step has returned and
    // closes the dialog, giving IDCANCEL.
    dialogs.AnswerDialog(IDD_FILTER_URL)
        .SetText(IDC_URL_ADDRESS, "")
        .Do([&](HWND window) {
            ::SendMessageA(window, WM_COMMAND, IDOK, 0);
            EXPECT_TRUE(::IsWindow(window));
            ::PostMessageA(window, WM_CLOSE, 0, 0);
        });
    EXPECT_EQ(idle.DoModal(), IDCANCEL);
}

// Uses one dialog object twice: Cancel has to leave text and font as they were, and the second
// run, closed with OK, takes over the text, the chosen font and its colour.
TEST_F(FilterDialogsTest, TextDialogKeepsTextFontAndColourUntilOk)
{
    LOGFONTA courier{};
    courier.lfHeight = -16;
    std::strcpy(courier.lfFaceName, "Courier New");
    CDlgText dialog;
    dialog.textToolFont = courier;
    dialog.textToolColour = RGB(0, 0, 255);
    dialog.textToolText = "Caption";
    dialogs.AnswerDialog(IDD_FILTER_TEXT)
        .Do(Save("filter-text.png"))
        .Do([&](HWND window) { EXPECT_EQ(TextOf(window, IDC_TEXT_TEXT), "Caption"); })
        .SetText(IDC_TEXT_TEXT, "Other")
        .Press(IDCANCEL);
    ASSERT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.textToolText, "Caption");
    EXPECT_STREQ(dialog.textToolFont.lfFaceName, "Courier New");

    // "Font" offers the current font and takes the chosen one with its colour.
    std::string offered;
    // Two scripts are queued, in the order the windows open. The click on "Font" opens the font
    // dialog inside the step, so OK on the text dialog is pressed after the font dialog has
    // closed.
    dialogs.AnswerDialog(IDD_FILTER_TEXT).SetText(IDC_TEXT_TEXT, "Two words").Click(IDC_TEXT_FONT).Press(IDOK);
    dialogs.AnswerDialog(FORMATDLGORD31)
        .Do([&](HWND font) {
            char face[LF_FACESIZE];
            ::GetDlgItemTextA(font, cmb1, face, sizeof face);
            // cmb1 is the list of faces in the common font dialog. Its text before any choice
            // shows which font the dialog was given.
            offered = face;
            // Starting at -1 searches from the first row, and the exact match avoids another face
            // that merely begins with the same name.
            const LRESULT times = ::SendDlgItemMessageA(font, cmb1, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                         reinterpret_cast<LPARAM>("Times New Roman"));
            ::SendDlgItemMessageA(font, cmb1, CB_SETCURSEL, static_cast<WPARAM>(times), 0);
        })
        .SelectIndex(cmb4, 9) // red
        .Press(IDOK);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(offered, "Courier New");
    EXPECT_EQ(dialog.textToolText, "Two words");
    EXPECT_STREQ(dialog.textToolFont.lfFaceName, "Times New Roman");
    // The dialog began with blue, so red can come from nowhere but the colour list of the font
    // dialog.
    EXPECT_EQ(dialog.textToolColour, RGB(255, 0, 0));
    EXPECT_EQ(dialogs.PendingAnswers(), 0u);
}

// Three runs: a cancelled one that must change nothing, a modal one that validates and picks a
// colour, and a window without a modal loop that stores its values when OK arrives as a message.
TEST_F(FilterDialogsTest, FloodFillValidatesAndRoundTrips)
{
    CDlgFloodFill dialog;
    dialog.fillColour = RGB(10, 20, 30);
    dialog.fillTolerance = 40;
    dialog.fillOpacity = 200;
    dialog.fillSelect = 1;
    dialogs.AnswerDialog(IDD_FILTER_FLOODFILL)
        .Do(Save("filter-floodfill.png"))
        .Do([&](HWND window) {
            EXPECT_EQ(TextOf(window, IDC_FILL_TOLERANCE), "40");
            EXPECT_EQ(TextOf(window, IDC_FILL_OPACITY), "200");
            EXPECT_TRUE(Checked(window, IDC_FILL_SELECT));
        })
        .SetText(IDC_FILL_TOLERANCE, "99")
        .Press(IDCANCEL);
    ASSERT_EQ(dialog.DoModal(), IDCANCEL);
    // 99 had been typed, but the boxes are read into the fields on OK, so Cancel keeps the 40.
    EXPECT_EQ(dialog.fillTolerance, 40);
    EXPECT_EQ(dialog.fillOpacity, 200);
    EXPECT_EQ(dialog.fillSelect, 1);

    // The colour dialog's answer is queued in a step after the refused OK, because RefusedOk
    // expects nothing else to be pending. Queued up front, it would break that count.
    dialogs.AnswerDialog(IDD_FILTER_FLOODFILL)
        .SetText(IDC_FILL_TOLERANCE, "300")
        .Do(RefusedOk(dialogs))
        .SetText(IDC_FILL_TOLERANCE, "120")
        .SetText(IDC_FILL_OPACITY, "64")
        .SetCheck(IDC_FILL_SELECT, BST_UNCHECKED)
        .Do([&](HWND) { dialogs.AnswerDialog(COLORDLGORD).Click(COLOR_BASIC_FIRST + 8).Press(IDOK); })
        .Click(IDC_FILL_COLOUR)
        .Press(IDOK);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.fillTolerance, 120);
    EXPECT_EQ(dialog.fillOpacity, 64);
    EXPECT_EQ(dialog.fillSelect, 0);
    EXPECT_NE(dialog.fillColour, RGB(10, 20, 30));
    EXPECT_EQ(dialogs.PendingAnswers(), 0u);

    // Given a parent it is a tool window: OK reads the controls and closes it.
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, "#32770", "owner", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
    CDlgFloodFill tool(&owner);
    ASSERT_TRUE(tool.CreateTool());
    // Saved now because the handle is needed after OK has closed the window, to check that it is
    // really gone.
    const HWND window = tool.GetSafeHwnd();
    ::SetDlgItemTextA(window, IDC_FILL_OPACITY, "33");
    tool.SendMessage(WM_COMMAND, IDOK, 0);
    EXPECT_FALSE(::IsWindow(window));
    // The object lives on the stack and outlasts its window, so the caller can still read what OK
    // stored.
    EXPECT_EQ(tool.fillOpacity, 33);
    owner.DestroyWindow();
}

// Opens the capture list three times over the same set of windows: once to look and cancel, once
// taking the preselected row, once picking a window by its row.
TEST_F(FilterDialogsTest, CaptureListsTheDesktopAndTitledVisibleWindows)
{
    CWnd shown, hidden, untitled;
    ASSERT_TRUE(shown.CreateEx(0, "#32770", "Capture me", WS_POPUP | WS_VISIBLE, CRect(700, 10, 800, 90), nullptr, 0));
    ASSERT_TRUE(hidden.CreateEx(0, "#32770", "Hidden one", WS_POPUP, CRect(700, 100, 800, 180), nullptr, 0));
    ASSERT_TRUE(untitled.CreateEx(0, "#32770", "", WS_POPUP | WS_VISIBLE, CRect(700, 200, 800, 280), nullptr, 0));
    // Gives the row of an exact title, or LB_ERR, which is -1, when it isn't listed. A row below 0
    // therefore means the window was left out.
    auto rowOf = [](HWND window, const char* text) {
        return static_cast<int>(::SendDlgItemMessageA(window, IDC_CAPTURE_LIST, LB_FINDSTRINGEXACT,
                                                      static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text)));
    };
    // Filled in during the first run and used when the third script is built. That works because
    // no window is opened or closed in between, so the list keeps its order.
    int shownRow = -1;
    CDlgCapture dialog;
    dialogs.AnswerDialog(IDD_FILTER_CAPTURE)
        .Do(Save("filter-capture.png"))
        .Do([&](HWND window) {
            EXPECT_EQ(rowOf(window, "Desktop"), 0);
            EXPECT_EQ(::SendDlgItemMessageA(window, IDC_CAPTURE_LIST, LB_GETCURSEL, 0, 0), 0);
            EXPECT_LT(rowOf(window, "Hidden one"), 0);
            shownRow = rowOf(window, "Capture me");
            EXPECT_GT(shownRow, 0);
        })
        .Press(IDCANCEL);
    ASSERT_EQ(dialog.DoModal(), IDCANCEL);
    // A cancelled dialog reports no window, although "Desktop" was selected in the list.
    EXPECT_EQ(dialog.captureWindow, nullptr);
    EXPECT_EQ(dialog.captureTitle, "");

    dialogs.AnswerDialog(IDD_FILTER_CAPTURE).Press(IDOK);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    // OK without any selection by the user takes row 0, the desktop.
    EXPECT_EQ(dialog.captureWindow, ::GetDesktopWindow());
    EXPECT_EQ(dialog.captureTitle, "Desktop");

    dialogs.AnswerDialog(IDD_FILTER_CAPTURE).SelectIndex(IDC_CAPTURE_LIST, shownRow).Press(IDOK);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.captureWindow, shown.GetSafeHwnd());
    EXPECT_EQ(dialog.captureTitle, "Capture me");
    shown.DestroyWindow();
    hidden.DestroyWindow();
    untitled.DestroyWindow();
}

// The bar is a child window of a host and not a modal dialog, so no script is queued: the window
// is driven directly and its state read at once.
TEST_F(FilterDialogsTest, HistogramBarFollowsItsChannelButtons)
{
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, "#32770", "bar", WS_POPUP | WS_VISIBLE, CRect(0, 0, 240, 80), nullptr, 0));
    CDlgHisto bar;
    ASSERT_TRUE(bar.Create(IDD_FILTER_HISTO, &host));
    bar.ShowWindow(SW_SHOW);
    // Lets the pending paint messages run, so the picture saved next shows a drawn bar.
    driver.Pump();
    driver.SavePng(host.GetSafeHwnd(), OutputPng("filter-histo.png"));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(bar.m_channelShown[i], 1) << i;
        EXPECT_EQ(bar.m_btnChannels[i].GetCheck(), BST_CHECKED) << i;
        EXPECT_EQ(bar.m_btnChannels[i].m_bTargetMarks, 0) << i;
    }
    CRect gray;
    bar.m_btnChannels[3].GetWindowRect(&gray);
    // GetWindowRect gives screen coordinates. Converted to those of the bar, the expected
    // rectangle no longer depends on where the host stands.
    bar.ScreenToClient(&gray);
    EXPECT_EQ(gray, CRect(160, 8, 209, 35));
    EXPECT_EQ(bar.m_logScale, 1);

    // A command reloads the flags from the buttons and the log box.
    bar.m_btnChannels[3].SetCheck(BST_UNCHECKED);
    // Setting the checks changes the buttons alone; the flags follow with the command sent next.
    // That command names the gray button, yet m_logScale changes too, so one command reloads the
    // log box as well as the channels.
    bar.CheckDlgButton(IDC_HISTO_LOG, BST_UNCHECKED);
    bar.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_HISTO_GRAY, BN_CLICKED),
                    reinterpret_cast<LPARAM>(bar.m_btnChannels[3].GetSafeHwnd()));
    EXPECT_EQ(bar.m_channelShown[3], 0);
    EXPECT_EQ(bar.m_channelShown[0], 1);
    EXPECT_EQ(bar.m_logScale, 0);
    bar.DestroyWindow();

    // A template without the log box: the log flag stays 0.
    CDlgHisto plain;
    // Another dialog's template stands in for one without IDC_HISTO_LOG. Creation must still
    // succeed, with the channels shown and the log flag at 0 where the real template gave 1.
    ASSERT_TRUE(plain.Create(MAKEINTRESOURCE(IDD_FILTER_FLOODFILL), &host));
    EXPECT_EQ(plain.m_logScale, 0);
    EXPECT_EQ(plain.m_channelShown[2], 1);
    // The bar is taken down before its host, as a parent destroys its child windows with it.
    plain.DestroyWindow();
    host.DestroyWindow();
}

} // namespace
