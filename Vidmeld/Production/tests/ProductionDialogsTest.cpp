// The production settings dialogs on a scratch program folder: the size
// list and the option dialog of each format from the format page, the
// Flash settings pages, the option dialogs' keys (written on Enter, never
// on Escape), the AVI dialog's encoders and formats, and the watermark and
// web-page settings. Each dialog leaves its picture in the build folder.
#include "Platform/Window/DialogDriver.h"
#include "Platform/Window/TestDriver.h"
#include "ReUse/IniSettings.h"
#include "ReUse/kvtFFMpeg/EngineStartup.h"
#include "ReUse/kvtFFMpeg/FFApi.h"
#include "Vidmeld/Production/EncodeOptions_AviDlg.h"
#include "Vidmeld/Production/EncodeOptions_GifDlg.h"
#include "Vidmeld/Production/EncodeOptions_M4vDlg.h"
#include "Vidmeld/Production/EncodeOptions_MovDlg.h"
#include "Vidmeld/Production/EncodeOptions_Mp3Dlg.h"
#include "Vidmeld/Production/EncodeOptions_WmvDlg.h"
#include "Vidmeld/Production/EndodeOptions_Mp4Dlg.h"
#include "Vidmeld/Production/EnodeOptions_RmDlg.h"
#include "Vidmeld/Production/FlashOptionsDlg.h"
#include "Vidmeld/Production/ProductionWizardDlg.h"
#include "Vidmeld/Production/Production_PresetConfigDlg.h"
#include "Vidmeld/Production/ShowInWebConfigDlg.h"
#include "Vidmeld/Production/UserInfoEditDlg.h"
#include "Vidmeld/Production/WaterMarkConfigDlg.h"
#include "Vidmeld/Production/tests/ProductionTestSupport.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/DialogTests.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

using namespace testfiles;
namespace fs = std::filesystem;

namespace {

using dialogtests::OutputPng;
using dialogtests::TextOf;
using productiontest::ReadAll;

// A 24-bit BMP of one colour.
void WriteBmp(const fs::path& path, int width, int height, uint8_t r, uint8_t g, uint8_t b)
{
    // BMP rows are padded to a multiple of four bytes. A width of 3 needs 9 bytes and takes (9 +
    // 3) & ~3 = 12, while a width of 40 needs 120 and stays at 120.
    const int row = (width * 3 + 3) & ~3;
    // The 54 bytes are the 14-byte file header and the 40-byte info header. A 40 by 30 picture
    // comes to 54 + 120 * 30 = 3654 bytes.
    const uint32_t size = 54 + static_cast<uint32_t>(row * height);
    // Starting from zeros takes care of the header fields that are not set below, such as
    // compression, where 0 means uncompressed, and of the row padding.
    std::string bytes(size, '\0');
    // Stores a value low byte first, as BMP headers require: 54 over four bytes becomes 36 00 00
    // 00 in hex.
    auto put = [&](size_t at, uint32_t value, int count) {
        for (int i = 0; i < count; ++i)
            bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    bytes[0] = 'B', bytes[1] = 'M';
    // In order: the file size, the offset of the pixels, the info header's size and the width.
    put(2, size, 4), put(10, 54, 4), put(14, 40, 4), put(18, static_cast<uint32_t>(width), 4);
    // Then the height, one plane and 24 bits per pixel. A positive height means the rows run
    // bottom-up, which makes no difference in a picture of one colour.
    put(22, static_cast<uint32_t>(height), 4), put(26, 1, 2), put(28, 24, 2);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Rows are stepped by the padded length, not by width * 3, or the lines would slant
            // whenever there is padding.
            const size_t at = 54 + static_cast<size_t>(y * row + x * 3);
            // BMP stores a pixel as blue, green, red, the reverse of the parameter order.
            bytes[at] = static_cast<char>(b), bytes[at + 1] = static_cast<char>(g), bytes[at + 2] = static_cast<char>(r);
        }
    // Binary mode keeps bytes that happen to equal a line feed unchanged. The temporary stream
    // closes at the end of the statement, so the file is complete when the function returns.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Gives the C++ dialog object behind a window handle, so a test can reach its members. The result
// is null when no permanent object is attached to the handle or when it is of another class.
template <class T> T* Object(HWND window) { return dynamic_cast<T*>(CWnd::FromHandlePermanent(window)); }

// googletest builds a new fixture for each test, so no settings file carries over from one test to
// the next. Members are built in the order they are declared and destroyed in reverse: dialogs
// takes driver and must follow it, and app goes first, while the folder it points to still exists.
class ProductionDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings files the tests look at are in this folder, so it has to be set before a
        // dialog opens. No prodconfig.dat is copied, which lets a test check that none was
        // created.
        app.m_strProgramFolder = folder.Folder();
        app.m_strWindowTitle = "Vidmeld";
        for (const char* name : {"produse.dat", "avfor.dat", "flstabs.dat"})
            fs::copy_file(fs::path(VM_PROGRAM_DIR) / name, folder.Path() / name);
    }

    CString Prod() const { return folder.File("prodconfig.dat"); }
    // The raw text of the file, for comparing it whole. Checks of single keys go through Prod and
    // GetIniString instead.
    std::string ProdText() const { return ReadAll(folder.Path() / "prodconfig.dat"); }

    TextCheckScope textCheck; // every dialog shows its texts whole and readable
    TempFolder folder;
    WindowTestDriver driver{1280, 800};
    DialogDriver dialogs{driver};
    CQorEditorApp app;
};

TEST_F(ProductionDialogsTest, SizeListSetsWidthAndHeightAndParametersOpensTheFormatsDialog)
{
    std::vector<std::string> opened;
    // DoModal blocks until the dialog closes, so the answer is queued beforehand and its steps run
    // while the dialog is open.
    dialogs.AnswerDialog(IDD_PRODUCTION_WIZARD).Do([&](HWND window) {
        auto* wizard = Object<CProductionWizardDlg>(window);
        CProduction_OthersDlg& others = wizard->m_dlgOthers;
        // A start index of -1 makes the search cover the list from its first entry, and the exact
        // form does not settle for an entry that merely begins with this text.
        const int item = static_cast<int>(others.SendDlgItemMessage(IDC_OTHERS_SIZES, CB_FINDSTRINGEXACT,
                                                                    static_cast<WPARAM>(-1),
                                                                    reinterpret_cast<LPARAM>("640 x 480")));
        others.SendDlgItemMessage(IDC_OTHERS_SIZES, CB_SETCURSEL, static_cast<WPARAM>(item));
        // CB_SETCURSEL sends no notification to the parent, so the one a user's choice would cause
        // is sent by hand. Without it the width and height would not follow.
        others.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_OTHERS_SIZES, CBN_SELENDOK));
        EXPECT_EQ(others.m_strWidth, "640");
        EXPECT_EQ(others.m_strHeight, "480");
        EXPECT_EQ(TextOf(others.m_hWnd, IDC_OTHERS_HEIGHT), "480");

        CProduction_EditConfigDlg& format = wizard->m_dlgEditConfig;
        // Index 1 leads to the MP4 dialog, index 3 to the Flash dialog and index 11 to none.
        for (int index : {1, 3, 11}) {
            format.SendDlgItemMessage(IDC_EDITCFG_FORMAT, CB_SETCURSEL, static_cast<WPARAM>(index));
            // Queued anew in every round, before the button is pressed, because the option dialog
            // opens inside the wizard's own modal run.
            dialogs.AnswerAnyDialog()
                .Do([&](HWND shown) {
                    char title[100] = {};
                    ::GetWindowTextA(shown, title, sizeof title);
                    opened.push_back(std::to_string(index) + " " + title);
                })
                .Press(IDCANCEL);
            // SendMessage returns only when the button's handler is done, so an option dialog
            // opened by it has been answered and closed before the next index is selected.
            format.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_EDITCFG_PARAMETERS, BN_CLICKED));
        }
        ::SendMessageA(window, WM_COMMAND, IDCANCEL, 0);
    });
    CProductionWizardDlg(nullptr).DoModal();
    EXPECT_EQ(opened, (std::vector<std::string>{"1 MP4 Encoding Settings", "3 Flash Settings"}));
    // Three answers were queued and two dialogs took one each, which leaves 3 - 2 = 1.
    EXPECT_EQ(dialogs.PendingAnswers(), 1u) << "index 11 opens nothing: its answer is left";
    // Every dialog here ended with Cancel, so looking around must not even create the file.
    EXPECT_FALSE(fs::exists(folder.Path() / "prodconfig.dat"));
}

TEST_F(ProductionDialogsTest, FlashPagesShowTheFileAndOkWritesThemCancelNothing)
{
    // An empty file: blanks and zeros, not the start values.
    std::ofstream(folder.Path() / "prodconfig.dat").close();
    dialogs.AnswerDialog(IDD_FLASHOPTIONS)
        .Do([&](HWND window) {
            auto* flash = Object<CFlashOptionsDlg>(window);
            EXPECT_EQ(flash->m_arrTabNames.GetSize(), 7);
            EXPECT_EQ(TextOf(flash->m_dlgVideo.m_hWnd, IDC_FLASH_VIDEO_KEYFRAME), "0");
            EXPECT_EQ(flash->m_dlgVideo.m_strFrameRate, "");
            EXPECT_EQ(flash->m_dlgAudio.m_strBitRate, "");
            EXPECT_EQ(TextOf(flash->m_dlgController.m_hWnd, IDC_FLASH_CTRL_LINK), "");
            // With no stored mode neither button is checked. The page does not fall back to one of
            // them.
            EXPECT_EQ(flash->m_dlgVideo.IsDlgButtonChecked(IDC_FLASH_VIDEO_QUALITYMODE), 0u);
            EXPECT_EQ(flash->m_dlgVideo.IsDlgButtonChecked(IDC_FLASH_VIDEO_BITRATEMODE), 0u);
            driver.SavePng(window, OutputPng("flash-options.png"));
            // The controller tab through a click on its tab.
            RECT tab{};
            // The tab control reports the rectangle of tab 2 in its own client coordinates, which
            // is also what the mouse message carries. Three pixels in from the corner is enough to
            // hit the tab.
            HWND tabs = ::GetDlgItem(window, IDC_FLASH_TABS);
            ::SendMessageA(tabs, TCM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&tab));
            ::SendMessageA(tabs, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(tab.left + 3, tab.top + 3));
            // Switching tabs must show the new page and hide the old one, since each page is a
            // window of its own.
            EXPECT_TRUE(::IsWindowVisible(flash->m_dlgController.m_hWnd));
            EXPECT_FALSE(::IsWindowVisible(flash->m_dlgVideo.m_hWnd));
            driver.SavePng(window, OutputPng("flash-options-controller.png"));
        })
        .Do([&](HWND window) {
            // The controls belong to the page windows, so the edits go to each page's handle and
            // not to the outer dialog. Pages that were not brought to the front are edited as
            // well, and OK has to save them too.
            auto* flash = Object<CFlashOptionsDlg>(window);
            flash->m_dlgVideo.CheckDlgButton(IDC_FLASH_VIDEO_QUALITYMODE, BST_CHECKED);
            ::SetDlgItemTextA(flash->m_dlgVideo.m_hWnd, IDC_FLASH_VIDEO_QUALITY, "75");
            ::SetDlgItemTextA(flash->m_dlgDimension.m_hWnd, IDC_FLASH_DIM_FRAMEW, "640");
            ::SetDlgItemTextA(flash->m_dlgSurvey.m_hWnd, IDC_FLASH_SURVEY_TRANSPARENCY, "30");
            ::SetDlgItemTextA(flash->m_dlgController.m_hWnd, IDC_FLASH_CTRL_THUMBFILE, "C:\\thumb.png");
            ::SetDlgItemTextA(flash->m_dlgController.m_hWnd, IDC_FLASH_CTRL_LINK, "http://example.org/a b");
        })
        .Press(IDOK);
    CFlashOptionsDlg(nullptr).DoModal();
    const CString file = Prod();
    // The two modes are stored as separate keys, and both are written: the checked one as 1, the
    // other as 0.
    EXPECT_EQ(GetIniString(file, "FlashOptions_Video", "adzhiliangyouxian"), "1");
    EXPECT_EQ(GetIniString(file, "FlashOptions_Video", "adbitelvyouxian"), "0");
    EXPECT_EQ(GetIniString(file, "FlashOptions_Dimension", "kuan1"), "640");
    EXPECT_EQ(GetIniString(file, "FlashOptions_Survey", "toumingdu"), "30");
    // The space inside the link must survive the trip to the file.
    EXPECT_EQ(GetIniString(file, "FlashOptions_Controller", "http"), "http://example.org/a b");

    // The next opening shows them; Cancel then writes nothing.
    const std::string before = ProdText();
    dialogs.AnswerDialog(IDD_FLASHOPTIONS)
        .Do([&](HWND window) {
            auto* flash = Object<CFlashOptionsDlg>(window);
            EXPECT_EQ(flash->m_dlgVideo.IsDlgButtonChecked(IDC_FLASH_VIDEO_QUALITYMODE), 1u);
            EXPECT_EQ(flash->m_dlgVideo.IsDlgButtonChecked(IDC_FLASH_VIDEO_BITRATEMODE), 0u);
            EXPECT_EQ(TextOf(flash->m_dlgVideo.m_hWnd, IDC_FLASH_VIDEO_QUALITY), "75");
            EXPECT_EQ(TextOf(flash->m_dlgController.m_hWnd, IDC_FLASH_CTRL_THUMBFILE), "C:\\thumb.png");
            ::SetDlgItemTextA(flash->m_dlgDimension.m_hWnd, IDC_FLASH_DIM_FRAMEW, "1");
        })
        .Press(IDCANCEL);
    CFlashOptionsDlg(nullptr).DoModal();
    // The frame width was changed to 1 before Cancel, so identical text shows that the edit was
    // dropped and that nothing else was rewritten.
    EXPECT_EQ(ProdText(), before);
}

TEST_F(ProductionDialogsTest, OptionDialogsWriteTheirKeysOnEnterAndNothingOnEscape)
{
    // One row for each option dialog. The loop below takes every row through three openings:
    // edited and cancelled, edited and confirmed, then confirmed untouched.
    struct Case {
        WORD id;
        const char* png;
        // Builds a new dialog object on each call, so what a later opening shows comes from the
        // file and not from members left over.
        std::function<INT_PTR()> run;
        // Adds the row's changes to a queued answer. It is used for both the cancelled and the
        // confirmed opening, so Escape has real changes to discard.
        std::function<void(DialogDriver::Answer&)> edit;
        // Reads the keys back from the file. It runs after the edited OK and again after the
        // untouched one.
        std::function<void()> check;
    };
    const CString file = Prod();
    const Case cases[] = {
        {IDD_ENCODE_GIF, "encode-gif.png", [] { return CEncodeOptions_GifDlg(nullptr).DoModal(); },
         [](DialogDriver::Answer& a) { a.SetText(IDC_GIF_PLAYTIMES, "3").SetCheck(IDC_GIF_DITHER, BST_CHECKED); },
         [&] {
             EXPECT_EQ(GetIniString(file, "EncodeOptions_Gif", "bofangcishu"), "3");
             EXPECT_EQ(GetIniString(file, "EncodeOptions_Gif", "jianshaoyansedoudong"), "1");
             // A box left alone is written too, as 0, so the key is present and not missing.
             EXPECT_EQ(GetIniString(file, "EncodeOptions_Gif", "baokuoxitongyanse"), "0");
         }},
        {IDD_ENCODE_MOV, "encode-mov.png", [] { return CEncodeOptions_MovDlg(nullptr).DoModal(); },
         [](DialogDriver::Answer& a) { a.SetText(IDC_MOV_CURRENT, "H.264, 30 fps"); },
         [&] { EXPECT_EQ(GetIniString(file, "EncodeOptions_Mov", "dangqiangeshi"), "H.264, 30 fps"); }},
        {IDD_ENCODE_WMV, "encode-wmv.png", [] { return CEncodeOptions_WmvDlg(nullptr).DoModal(); },
         [](DialogDriver::Answer& a) { a.SetText(IDC_WMV_QUALITY, "85"); },
         [&] { EXPECT_EQ(GetIniString(file, "EncodeOptions_Wmv", "tuxiangzhiliang"), "85"); }},
        {IDD_ENCODE_RM, "encode-rm.png", [] { return CEnodeOptions_RmDlg(nullptr).DoModal(); },
         [](DialogDriver::Answer& a) { a.SetCheck(IDC_RM_TWOPASS, BST_CHECKED); },
         [&] { EXPECT_EQ(GetIniString(file, "EnodeOptions_Rm", "shiyongercibianma"), "1"); }},
        {IDD_ENCODE_AVI, "encode-avi.png", [] { return CEncodeOptions_AviDlg(nullptr).DoModal(); },
         [](DialogDriver::Answer& a) {
             a.SetCheck(IDC_AVI_ENCODING, BST_CHECKED).SetText(IDC_AVI_DETAILS, "two\r\nlines");
         },
         [&] {
             EXPECT_EQ(GetIniString(file, "EncodeOptions_Avi", "yinpinbianma"), "1");
             // The line break is stored as the four characters \r\n written out, which keeps the
             // value on a single line of the ini file.
             EXPECT_EQ(GetIniString(file, "EncodeOptions_Avi", "xiangxinxi"), "two\\r\\nlines");
         }},
    };
    for (const Case& c : cases) {
        // Escape: the file stays as it was, byte for byte.
        WriteIniString(file, "Other", "key", "value");
        // The key written just above makes sure the file exists and has content, so the comparison
        // is not between two empty texts in the first round.
        const std::string before = ProdText();
        // The reference is to the answer already in the queue, so edit and Press complete that
        // same entry before run opens the dialog.
        auto& escape = dialogs.AnswerDialog(c.id);
        c.edit(escape);
        escape.Press(IDCANCEL);
        EXPECT_EQ(c.run(), IDCANCEL) << c.png;
        EXPECT_EQ(ProdText(), before) << c.png;
        // Enter writes the keys, and the next opening shows them.
        auto& enter = dialogs.AnswerDialog(c.id);
        c.edit(enter);
        enter.Do([&](HWND window) { driver.SavePng(window, OutputPng(c.png)); }).Press(IDOK);
        EXPECT_EQ(c.run(), IDOK) << c.png;
        c.check();
        std::string shown;
        // This opening changes nothing and presses OK, so the dialog writes back what it loaded.
        // If loading lost or altered a value, the second check would find the damage in the file,
        // for instance a line break in the AVI details that was escaped twice.
        dialogs.AnswerDialog(c.id)
            .Do([&](HWND window) {
                // If no dialog object is attached to the window, shown stays empty and the
                // expectation after the run reports it.
                if (auto* dialog = Object<CDialog>(window)) {
                    dialog->UpdateData(TRUE);
                    shown = "opened";
                }
            })
            .Press(IDOK);
        c.run();
        c.check();
        EXPECT_EQ(shown, "opened") << c.png;
    }
    // The dialogs without keys render too.
    const std::pair<WORD, std::function<INT_PTR()>> plain[] = {
        {IDD_ENCODE_M4V, [] { return CEncodeOptions_M4vDlg(nullptr).DoModal(); }},
        {IDD_ENCODE_MP3, [] { return CEncodeOptions_Mp3Dlg(nullptr).DoModal(); }},
        {IDD_ENCODE_MP4, [] { return CEndodeOptions_Mp4Dlg(nullptr).DoModal(); }},
        {IDD_PRODUCTION_PRESETCONFIG, [] { return CProduction_PresetConfigDlg(nullptr).DoModal(); }},
    };
    // Matched to the rows of plain by position, so a dialog added there needs its picture name at
    // the same place here.
    const char* pngs[] = {"encode-m4v.png", "encode-mp3.png", "encode-mp4.png", "production-presetconfig.png"};
    int count = 0;
    for (const auto& [id, run] : plain) {
        // n is a copy of the index made when the answer is queued, so the picture's name does not
        // depend on count being raised later.
        dialogs.AnswerDialog(id).Do([&, n = count](HWND w) { driver.SavePng(w, OutputPng(pngs[n])); }).Press(IDCANCEL);
        EXPECT_EQ(run(), IDCANCEL);
        ++count;
    }
}

TEST_F(ProductionDialogsTest, AviDialogListsEachEncoderOnceWithItsFormats)
{
    // The libraries are loaded first, because GetFFApi is what tells whether they are there.
    // Without them there are no encoders to list and the test is skipped, not failed.
    InitFFmpegOnce("");
    if (!GetFFApi())
        GTEST_SKIP() << "no FFmpeg libraries";
    // The bit rate comes in bits per second and is shown in thousands with three decimals: 16000
    // becomes 16.000. The spelling of the channel word is the one the dialog produces, and the
    // list is searched for the same text further down.
    EXPECT_EQ(CEncodeOptions_AviDlg::FormatText(44100, 2, 16000), "44100, Stero, 16.000 kb/s");
    EXPECT_EQ(CEncodeOptions_AviDlg::FormatText(8000, 1, 16000), "8000, Mono, 16.000 kb/s");
    // Only one and two channels have a word here, and six gives an empty text.
    EXPECT_EQ(CEncodeOptions_AviDlg::FormatText(8000, 6, 16000), "");
    // Opened twice in the same process, to show that the second opening does not add the encoders
    // to the list again.
    for (int opening = 0; opening < 2; ++opening) {
        // Stays at -1 if the handler never runs or stops early, which keeps that case apart from a
        // list without the encoder.
        int mp3Rows = -1;
        std::vector<std::string> properties;
        dialogs.AnswerDialog(IDD_ENCODE_AVI)
            .Do([&](HWND window) {
                HWND formats = ::GetDlgItem(window, IDC_AVI_FORMAT);
                const int mp3 = static_cast<int>(::SendMessageA(formats, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                                reinterpret_cast<LPARAM>("libmp3lame")));
                // A failed ASSERT leaves only this lambda, not the test. The dialog is still
                // cancelled, and the count left at -1 fails the expectation after DoModal.
                ASSERT_GE(mp3, 0);
                mp3Rows = 0;
                const int count = static_cast<int>(::SendMessageA(formats, CB_GETCOUNT, 0, 0));
                for (int i = 0; i < count; ++i) {
                    char text[64] = {};
                    ::SendMessageA(formats, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
                    // Adds 1 for each entry that matches exactly, since the search above stops at
                    // the first one and cannot reveal a duplicate.
                    mp3Rows += std::string(text) == "libmp3lame";
                }
                ::SendMessageA(formats, CB_SETCURSEL, static_cast<WPARAM>(mp3), 0);
                ::SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDC_AVI_FORMAT, CBN_SELENDOK),
                               reinterpret_cast<LPARAM>(formats));
                // Read only after the notification, because the second list holds the formats of
                // the encoder selected in the first.
                HWND list = ::GetDlgItem(window, IDC_AVI_PROPERTIES);
                const int rows = static_cast<int>(::SendMessageA(list, CB_GETCOUNT, 0, 0));
                for (int i = 0; i < rows; ++i) {
                    char text[64] = {};
                    ::SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
                    properties.push_back(text);
                }
            })
            .Press(IDCANCEL);
        CEncodeOptions_AviDlg(nullptr).DoModal();
        EXPECT_EQ(mp3Rows, 1) << "opening " << opening;
        EXPECT_NE(std::find(properties.begin(), properties.end(), "44100, Stero, 16.000 kb/s"), properties.end());
    }
    // Left(6) keeps just the sample rate and its comma, so the test does not depend on the
    // channels or bit rate that follow.
    EXPECT_EQ(CEncodeOptions_AviDlg::ChooseMp3Format().Left(6), "22050,");
}

TEST_F(ProductionDialogsTest, WatermarkWritesWhenItEndsAndWebSettingsOnOk)
{
    const CString file = Prod();
    dialogs.AnswerDialog(IDD_WATERMARKCONFIG)
        .Do([&](HWND window) { driver.SavePng(window, OutputPng("watermark-config.png")); })
        .SetText(IDC_WMARK_FILE, "C:\\mark.bmp")
        .SetCheck(IDC_WMARK_ZOOM, BST_CHECKED)
        .SetText(IDC_WMARK_DEPTH, "4")
        .SetText(IDC_WMARK_TRANSPARENCY, "40")
        .Press(IDCANCEL);
    // The dialog is closed with Cancel, and the expectations below still find every value in the
    // file: this dialog saves when it ends, unlike the option dialogs.
    CWaterMarkConfigDlg(nullptr).DoModal();
    EXPECT_EQ(GetIniString(file, "WaterMarkConfig", "tupianwenjian"), "C:\\mark.bmp");
    EXPECT_EQ(GetIniString(file, "WaterMarkConfig", "suofangtupian"), "1");
    EXPECT_EQ(GetIniString(file, "WaterMarkConfig", "shiyongfudiaoxiaoguo"), "0");
    // The key names do not follow the controls: the depth of 4 is under IDC_ED, and shendu holds
    // the transparency of 40. Renaming a key would cut the dialog off from settings already saved.
    EXPECT_EQ(GetIniString(file, "WaterMarkConfig", "IDC_ED"), "4");
    EXPECT_EQ(GetIniString(file, "WaterMarkConfig", "shendu"), "40");
    std::string shown;
    dialogs.AnswerDialog(IDD_WATERMARKCONFIG)
        .Do([&](HWND window) { shown = TextOf(window, IDC_WMARK_FILE) + " " + TextOf(window, IDC_WMARK_TRANSPARENCY); })
        .Press(IDCANCEL);
    CWaterMarkConfigDlg(nullptr).DoModal();
    // The second opening reads both values back from the file, so loading uses the same keys as
    // saving.
    EXPECT_EQ(shown, "C:\\mark.bmp 40");

    // The web-page settings live in globalconfig.dat, apart from the prodconfig.dat that the
    // watermark uses.
    const CString global = folder.File("globalconfig.dat");
    dialogs.AnswerDialog(IDD_SHOWINWEBCONFIG)
        .Do([&](HWND window) { driver.SavePng(window, OutputPng("showinweb-config.png")); })
        .SetText(IDC_WEBCFG_TITLE, "My lesson")
        .Press(IDCANCEL);
    CShowInWebConfigDlg(nullptr).DoModal();
    // The title was typed before Cancel, so a missing file shows that this dialog, unlike the
    // watermark one, drops its input.
    EXPECT_FALSE(fs::exists(folder.Path() / "globalconfig.dat"));
    dialogs.AnswerDialog(IDD_SHOWINWEBCONFIG)
        .SetText(IDC_WEBCFG_TITLE, "My lesson")
        .SetCheck(IDC_WEBCFG_CONTROLS, BST_CHECKED)
        .Press(IDOK);
    CShowInWebConfigDlg(nullptr).DoModal();
    EXPECT_EQ(GetIniString(global, "ShowInWebConfig", "biaoti"), "My lesson");
    EXPECT_EQ(GetIniString(global, "ShowInWebConfig", "xianshibofangkongzhi"), "1");
}

TEST_F(ProductionDialogsTest, UserInformationCornersFontTransparencyAndPickedColour)
{
    textCheck.AllowCut("logo.bmp"); // the scratch folder's long path runs past the field, which scrolls as edits do
    const CString global = folder.File("globalconfig.dat");
    // Three different channel values, so a mix-up of red and blue would show when the colour is
    // picked from the preview.
    WriteBmp(folder.Path() / "logo.bmp", 40, 30, 200, 30, 60);
    // Deliberately below the valid range. The field shows it as 0, the slider stands at 1, and 1
    // is what the file holds after closing.
    WriteIniString(global, "UserInfoEdit", "toumingdu", "-5");
    // A marker that must still be there at the end, because a font without a face name may not
    // overwrite it.
    WriteIniString(global, "UserInfoEdit", "ZiTi", "kept");
    WriteIniString(global, "UserInfoEdit", "tuxingwenjian", folder.File("logo.bmp"));
    dialogs.AnswerDialog(IDD_USERINFOEDIT)
        .Do([&](HWND window) {
            auto* info = Object<CUserInfoEditDlg>(window);
            EXPECT_EQ(TextOf(window, IDC_USERINFO_TRANSPARENCY), "0");
            EXPECT_EQ(info->SendDlgItemMessage(IDC_USERINFO_SLIDER, TBM_GETPOS), 1);
            // Lets waiting messages, paints among them, run before the picture is saved.
            driver.Pump();
            driver.SavePng(window, OutputPng("userinfo-edit.png"));
            // The upper-right corner: the screen's width and 0.
            info->SendDlgItemMessage(IDC_USERINFO_TEXTPOS, CB_SETCURSEL, 1);
            // Sent by hand, as selecting the entry from code does not notify the dialog, and the X
            // and Y fields are filled by that handler.
            info->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_USERINFO_TEXTPOS, CBN_SELENDOK));
            EXPECT_EQ(TextOf(window, IDC_USERINFO_TEXTX), std::to_string(::GetSystemMetrics(SM_CXSCREEN)));
            EXPECT_EQ(TextOf(window, IDC_USERINFO_TEXTY), "0");
            // A press and release on the preview takes that pixel's colour.
            EXPECT_LE(info->m_rcImage.Width(), 40) << "the preview is no larger than the picture";
            // The rectangle and the mouse messages both use the dialog's client coordinates, so
            // the point needs no conversion. Any pixel would do, since the picture has one colour.
            const CPoint at = info->m_rcImage.CenterPoint();
            info->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
            info->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
            EXPECT_EQ(info->m_crTransparent, RGB(200, 30, 60));
            // A font without a face name is not written.
            info->m_font.lfFaceName[0] = '\0';
        })
        .Press(IDC_USERINFO_CANCEL);
    // The dialog is left through its own cancel button, yet the corner, transparency and colour
    // are expected in the file.
    CUserInfoEditDlg(nullptr).DoModal();
    EXPECT_EQ(GetIniString(global, "UserInfoEdit", "Xzuobiao1"), std::to_string(::GetSystemMetrics(SM_CXSCREEN)));
    EXPECT_EQ(GetIniString(global, "UserInfoEdit", "toumingdu"), "1");
    EXPECT_EQ(GetIniString(global, "UserInfoEdit", "ZiTi"), "kept");
    // Stored as one number with red in the lowest byte: 200 + 30 * 256 + 60 * 65536 = 3940040.
    EXPECT_EQ(GetIniInt(global, "UserInfoEdit", "toumingse"), static_cast<int>(RGB(200, 30, 60)));
    // The test never sets this value, so the 1 comes from the dialog itself.
    EXPECT_EQ(GetIniString(global, "UserInfoEdit", "suijibianhuashijian"), "1");
}

} // namespace
