// The filter page's parameter dialogs without a display: the resample
// dialog's typing rules and ratio, the decrease-bpp colour count, the
// dither and gamma radios for values out of range, the skew slopes and
// angles, the colourise colour, the canvas-size radios, and each dialog
// written as a PNG to the build folder (text check on).
#include "Platform/Window/DialogDriver.h"
#include "Platform/Window/TestDriver.h"
#include "Vidmeld/CxImageDlg/DlgColorize.h"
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

#include <cstdio>
#include <cstdlib>
#include <vector>
#include <string>

namespace {

using dialogtests::OutputPng;
using dialogtests::TextOf;

bool Checked(HWND dialog, int id) { return ::IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

class FilterDialogsTest : public ::testing::Test {
protected:
    testfiles::TextCheckScope textCheck;
    void SetUp() override { app.LoadSkinImages(); }
    // Saves the dialog's picture as it opens.
    std::function<void(HWND)> Save(const std::string& name)
    {
        return [this, name](HWND window) { driver.SavePng(window, OutputPng(name)); };
    }

    WindowTestDriver driver{1280, 800};
    DialogDriver dialogs{driver};
    CQorEditorApp app;
};

TEST_F(FilterDialogsTest, ResampleFollowsTheFactorAndTheRatio)
{
    CDlgResample dialog;
    dialog.imageWidth = 640;
    dialog.imageHeight = 480;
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
            EXPECT_EQ(TextOf(window, IDC_RESAMPLE_WIDTH), "640") << "\"0.\" is on its way to a number";
            EXPECT_TRUE(Checked(window, IDC_RESAMPLE_BYFACTOR));
        })
        .SetText(IDC_RESAMPLE_FACTOR, "2.0")
        .Do([&](HWND window) { EXPECT_EQ(TextOf(window, IDC_RESAMPLE_WIDTH), "640"); })
        .SetText(IDC_RESAMPLE_FACTOR, "0.5")
        .Do([&](HWND window) {
            EXPECT_EQ(TextOf(window, IDC_RESAMPLE_WIDTH), "320");
            EXPECT_EQ(TextOf(window, IDC_RESAMPLE_HEIGHT), "240");
            EXPECT_TRUE(Checked(window, IDC_RESAMPLE_BYFACTOR));
        })
        .SetText(IDC_RESAMPLE_FACTOR, "-0.25")
        .Do([&](HWND window) { EXPECT_EQ(TextOf(window, IDC_RESAMPLE_WIDTH), "160"); })
        .SetCheck(IDC_RESAMPLE_KEEPRATIO, BST_CHECKED)
        .SetText(IDC_RESAMPLE_WIDTH, "400")
        .Do([&](HWND window) {
            EXPECT_EQ(TextOf(window, IDC_RESAMPLE_HEIGHT), "300");
            EXPECT_TRUE(Checked(window, IDC_RESAMPLE_BYPIXEL));
            EXPECT_FALSE(Checked(window, IDC_RESAMPLE_BYFACTOR));
        })
        .SelectIndex(IDC_RESAMPLE_METHOD, 5)
        .Press(IDOK);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.resampleSizeMode, 0);
    EXPECT_EQ(dialog.resampleWidth, 400u);
    EXPECT_EQ(dialog.resampleHeight, 300u);
    EXPECT_EQ(dialog.resampleKeepRatio, 1);
    EXPECT_EQ(dialog.resampleMethod, 5);
}

TEST_F(FilterDialogsTest, DecreaseBppLimitsTheColourCount)
{
    struct Case {
        int bppRadio;
        UINT limit;
        const char* typed;
        uint8_t bpp;
        long colours;
    };
    const Case cases[] = {
        {IDC_DECBPP_4, BST_CHECKED, "40", 4, 16},
        {IDC_DECBPP_4, BST_CHECKED, "9", 4, 9},
        {IDC_DECBPP_1, BST_UNCHECKED, "100", 1, 2},
        {IDC_DECBPP_8, BST_UNCHECKED, "3", 8, 256},
    };
    for (const Case& c : cases) {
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

TEST_F(FilterDialogsTest, RadiosOpenOnTheirDefaultsForValuesOutOfRange)
{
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
    CDlgDither bayer;
    dialogs.AnswerDialog(IDD_FILTER_DITHER).Click(IDC_DITHER_BAYER8).Press(IDOK);
    ASSERT_EQ(bayer.DoModal(), IDOK);
    EXPECT_EQ(bayer.ditherMethod, 8);

    CDlgGamma gamma;
    gamma.gammaPerChannel = 2;
    dialogs.AnswerDialog(IDD_FILTER_GAMMA)
        .Do(Save("filter-gamma.png"))
        .Do([&](HWND window) { EXPECT_TRUE(Checked(window, IDC_GAMMA_LINKED)); })
        .Press(IDOK);
    ASSERT_EQ(gamma.DoModal(), IDOK);
    EXPECT_EQ(gamma.gammaPerChannel, 0);

    CDlgIncBpp increase;
    increase.increaseBppTarget = 7;
    dialogs.AnswerDialog(IDD_FILTER_INCBPP)
        .Do(Save("filter-incbpp.png"))
        .Do([&](HWND window) { EXPECT_TRUE(Checked(window, IDC_INCBPP_24)); })
        .Click(IDC_INCBPP_8)
        .Press(IDOK);
    ASSERT_EQ(increase.DoModal(), IDOK);
    EXPECT_EQ(increase.increaseBppTarget, 8);
}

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
            EXPECT_NEAR(std::atof(TextOf(window, IDC_SKEW_ANGLEX).c_str()), 5.71, 0.01);
            EXPECT_NEAR(std::atof(TextOf(window, IDC_SKEW_ANGLEY).c_str()), -5.71, 0.01);
        })
        .Press(IDOK);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_FLOAT_EQ(dialog.skewGainX, 0.1f);
    EXPECT_FLOAT_EQ(dialog.skewGainY, -0.1f);
    EXPECT_FLOAT_EQ(dialog.skewX, 20.0f);
}

TEST_F(FilterDialogsTest, ColorizeTakesAChosenColour)
{
    CDlgColorize dialog;
    dialog.TakeColour(RGB(255, 0, 0));
    EXPECT_EQ(dialog.shiftRed, 255);
    EXPECT_EQ(dialog.shiftGreen, 0);
    EXPECT_EQ(dialog.shiftBlue, 0);
    EXPECT_EQ(dialog.solarizeLevel, 76);
    EXPECT_EQ(dialog.colorizeHue, 0);
    EXPECT_EQ(dialog.colorizeSaturation, 255);
    dialog.colorizeMode = 2;
    dialogs.AnswerDialog(IDD_FILTER_COLORIZE)
        .Do(Save("filter-colorize.png"))
        .Do([&](HWND window) {
            EXPECT_TRUE(Checked(window, IDC_COLORIZE_SOLARIZE));
            EXPECT_EQ(TextOf(window, IDC_COLORIZE_LIGHTNESS), "76");
            EXPECT_EQ(TextOf(window, IDC_COLORIZE_BLEND), "50");
        })
        .Click(IDC_COLORIZE_HSL)
        .Press(IDOK);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.colorizeMode, 1);
}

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
            EXPECT_EQ(TextOf(window, IDC_EXPAND_HEIGHT), "60");
            EXPECT_TRUE(Checked(window, IDC_EXPAND_NEWDIM));
        })
        .Press(IDOK);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.canvasMode, 0);
    EXPECT_EQ(dialog.canvasWidth, 80);
    EXPECT_EQ(dialog.canvasHeight, 60);
    EXPECT_EQ(dialog.canvasLeft, 5);
    EXPECT_EQ(dialog.canvasKeepRatio, 1);
}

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
            EXPECT_TRUE(::IsWindow(window));
            EXPECT_EQ(dialogs.PendingAnswers(), 0u);
        })
        .SetText(IDC_THRESHOLD_LEVEL, "200")
        .Press(IDOK);
    dialogs.AnswerDialog(IDD_TIPDLG).Press(IDC_TIP_OK);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.thresholdLevel, 200);
}

TEST_F(FilterDialogsTest, CustomKernelSizesPresetsAndFiles)
{
    testfiles::TempFolder folder;
    CustomKernel four;
    four.size = 4;
    four.divisor = 3;
    four.weights[0] = 9;
    ASSERT_TRUE(SaveCustomKernelFile(folder.File("four.dat"), four));
    std::vector<uint8_t> alone(WriteCustomKernel(four));
    alone.resize(19);
    FILE* file = std::fopen(folder.File("alone.dat").GetString(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(alone.data(), 1, alone.size(), file);
    std::fclose(file);
    std::fclose(std::fopen(folder.File("junk.dat").GetString(), "wb"));

    CDlgCustomFilter dialog;
    dialog.kernelSize = 5;
    dialog.kernel5x5[24] = 4;
    dialogs.AnswerDialog(IDD_FILTER_CUSTOM)
        .Do(Save("filter-custom.png"))
        .Do([&](HWND window) {
            EXPECT_TRUE(Checked(window, IDC_KERNEL_SIZE5));
            EXPECT_EQ(TextOf(window, 1028), "4");
            EXPECT_EQ(::SendDlgItemMessageA(window, IDC_KERNEL_PRESETS, CB_GETCOUNT, 0, 0), 9);
        })
        .SelectIndex(IDC_KERNEL_PRESETS, 8)
        .Do([&](HWND window) {
            EXPECT_EQ(TextOf(window, IDC_KERNEL_DIVISOR), "-1");
            EXPECT_EQ(TextOf(window, IDC_KERNEL_BIAS), "127");
            EXPECT_EQ(TextOf(window, 1012), "-1") << "row 1 column 3";
            EXPECT_EQ(TextOf(window, 1020), "1") << "row 3 column 1";
            EXPECT_TRUE(Checked(window, IDC_KERNEL_SIZE3));
            EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(window, 1048)));
            EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(window, 1016)));
        })
        .SelectIndex(IDC_KERNEL_PRESETS, 4)
        .Do([&](HWND) {
            // A file without the signature: the grid stays.
            dialog.LoadKernel(folder.File("junk.dat"));
            dialog.LoadKernel(folder.File("alone.dat"));
        })
        .Do([&](HWND window) {
            EXPECT_EQ(TextOf(window, IDC_KERNEL_DIVISOR), "52");
            EXPECT_EQ(TextOf(window, 1016), "8");
            dialog.LoadKernel(folder.File("four.dat"));
            EXPECT_TRUE(Checked(window, IDC_KERNEL_SIZE3));
            EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(window, 1048)));
            EXPECT_EQ(TextOf(window, 1048), "9");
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

TEST_F(FilterDialogsTest, GraphDataProcessPutsTheTableOnTheClipboard)
{
    ImageKit::KitImage picture;
    picture.Create(100, 50, 24);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            picture.SetPixelColor(x, y, RGBQUAD{255, 255, 255, 0});
    for (int y = 10; y <= 20; ++y)
        picture.SetPixelColor(0, y, RGBQUAD{0, 0, 0, 0});
    CDlgDataExt dialog;
    dialog.picture = &picture;
    std::string told;
    dialogs.AnswerDialog(IDD_FILTER_DATAEXT)
        .Do(Save("filter-dataext.png"))
        .Do([&](HWND window) {
            EXPECT_TRUE(Checked(window, IDC_DATAEXT_PREVIEW));
            EXPECT_TRUE(Checked(window, IDC_DATAEXT_GRAY));
            EXPECT_EQ(TextOf(window, IDC_DATAEXT_THRESHOLD), "200");
            ::SendMessageA(window, WM_COMMAND, IDC_DATAEXT_PROCESS, 0);
        })
        .SetCheck(IDC_DATAEXT_LOGY, BST_CHECKED)
        .Press(IDOK);
    dialogs.AnswerDialog(IDD_TIPDLG)
        .Do([&](HWND window) {
            if (auto* box = dynamic_cast<CTipDlg*>(CWnd::FromHandlePermanent(window)))
                for (INT_PTR i = 0; i < box->m_arrLines.GetSize(); ++i)
                    told += box->m_arrLines[i].str();
        })
        .Press(IDC_TIP_OK);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(told, "1 points saved to clipboard");
    EXPECT_EQ(dialog.settings.logY, 1) << "OK stores the boxes";
    ASSERT_TRUE(::OpenClipboard(nullptr));
    HANDLE text = ::GetClipboardData(CF_TEXT);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(static_cast<const char*>(::GlobalLock(text)),
                 "x\tymin\tymax\tyavg\r\n0.000000\t20.000000\t40.000000\t30.000000\r\n");
    ::GlobalUnlock(text);
    ::CloseClipboard();
}

} // namespace
