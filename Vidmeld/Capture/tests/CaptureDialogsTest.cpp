// The capture dialogs without a display, their devices lavfi sources
// behind the engine's device table: the camera snapshot dialog's rows,
// sizes, first preview at the chosen size and Catch; the camera recording
// dialog's settings and its files; and Record voice and Web camp driven
// from the main window's clip bin, also with no sound input at all. The
// dialogs are written to "select-web-capture.png" and "record-camera.png".
#include "Platform/Window/DialogDriver.h"
#include "Platform/Window/TestDriver.h"
#include "ReUse/Audio/DXAudioRecord/AudioCapDlg.h"
#include "ReUse/Audio/DXAudioRecord/tests/VoiceTestSupport.h"
#include "ReUse/FileManager.h"
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"
#include "ReUse/IniSettings.h"
#include "ReUse/kvtFFMpeg/EngineStartup.h"
#include "ReUse/kvtFFMpeg/FFApi.h"
#include "Vidmeld/Capture/RecordCameraDlg.h"
#include "Vidmeld/Capture/SelWebCapDlg.h"
#include "Vidmeld/ImageEditor/VidmeldProjMan.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Shell/QorEditorDlg.h"
#include "Vidmeld/Views/tests/PaneTestSupport.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/DialogTests.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextCheck.h"
#include "tests/support/Watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

using namespace testfiles;
namespace fs = std::filesystem;

namespace {

using voicetest::WaitFor;

using dialogtests::OutputPng;

// Width and height of a ".bmp" file's information header; 0, 0 without one.
std::pair<int, int> BmpSize(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    char header[26] = {};
    if (!file.read(header, sizeof header) || header[0] != 'B' || header[1] != 'M')
        return {0, 0};
    int32_t width = 0, height = 0;
    std::memcpy(&width, header + 18, 4);
    std::memcpy(&height, header + 22, 4);
    return {width, std::abs(height)};
}

std::pair<int, int> PictureSize(const CString& path)
{
    std::unique_ptr<Gdiplus::Image> picture(LoadImageFile(path));
    if (!picture || picture->GetLastStatus() != Gdiplus::Ok)
        return {0, 0};
    return {int(picture->GetWidth()), int(picture->GetHeight())};
}

class CaptureTest : public ::testing::Test {
protected:
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
    // A recording that never ends, or a thread that is never joined, fails
    // the program instead of holding the suite.
    testfiles::Watchdog watchdog{::testing::UnitTest::GetInstance()->current_test_info()->name(),
                                 std::chrono::seconds(240)};

    void SetUp() override
    {
        InitFFmpegOnce("");
        if (!GetFFApi())
            GTEST_SKIP() << "no FFmpeg libraries";
        // One camera that delivers 640 x 480 whatever it is asked.
        SetVideoDeviceLister([] {
            return std::vector<VideoDeviceEntry>{
                {"Test Camera", "Pattern", "/dev/video9", {{640, 480}, {320, 240}, {640, 480}}}};
        });
        app.m_strWindowTitle = "Vidmeld";
        app.m_strProgramFolder = folder.Folder();
        app.m_strTempFolder = folder.Folder() + "\\Temp";
        fs::create_directories(folder.Path() / "Temp");
        app.LoadSkinImages();
    }
    void TearDown() override { SetVideoDeviceLister(nullptr); }

    TempFolder folder;
    // Sound inputs and cameras both come through the engine's device table.
    voicetest::HookedSoundInputs sound{{"Test Microphone"}};
    WindowTestDriver driver{1280, 800};
    DialogDriver dialogs{driver};
    CQorEditorApp app;
};

TEST_F(CaptureTest, CameraRowsSizesFirstPreviewAtTheChosenSizeAndCatch)
{
    CSelWebCapDlg dialog;
    dialog.m_fnNow = [] { return CTime(2026, 3, 4, 9, 8, 7); };
    const CString snapshot = folder.Folder() + "\\Temp\\2026-03-04_090807.png";
    std::pair<int, int> frameSize;
    std::string options;
    dialogs.AnswerDialog(IDD_SELWEBCAP)
        .Do([&](HWND window) {
            CSkinListCtrlEx_VideoEditor& list = dialog.m_listCameras;
            ASSERT_EQ(list.GetItemCount(), 1);
            EXPECT_EQ(list.GetItemText(0, 0), "1");
            EXPECT_EQ(list.GetItemText(0, 1), "Test Camera");
            EXPECT_EQ(list.GetItemText(0, 2), "Pattern");
            EXPECT_EQ(dialog.FramePath(), folder.Folder() + "\\Temp\\tmpwc.dat");

            // Catch before any frame: nothing, and the dialog stays.
            ::SendMessageA(window, WM_COMMAND, IDOK, 0);
            EXPECT_TRUE(::IsWindow(window));
            EXPECT_FALSE(fs::exists(HostSpelling(snapshot)));

            // However often the camera is clicked, its sizes are listed once.
            list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            for (int i = 0; i < 2; ++i) {
                NMHDR click{list.GetSafeHwnd(), UINT_PTR(IDC_WEBCAP_LIST), UINT(NM_CLICK)};
                ::SendMessageA(window, WM_NOTIFY, IDC_WEBCAP_LIST, reinterpret_cast<LPARAM>(&click));
            }
            ASSERT_EQ(dialog.m_comboResolution.GetCount(), 2);
            CString first, second;
            dialog.m_comboResolution.GetLBText(0, first);
            dialog.m_comboResolution.GetLBText(1, second);
            EXPECT_EQ(first, "320 * 240");
            EXPECT_EQ(second, "640 * 480");
            EXPECT_EQ(dialog.m_strNumber, "1");
            EXPECT_EQ(dialog.m_nQuality, 1);

            // The first Preview already runs at the chosen size.
            fs::remove(HostSpelling(dialog.FramePath()));
            ::SendMessageA(window, WM_COMMAND, IDC_WEBCAP_PREVIEW, 0);
            options = dialog.m_camera.InputOptions();
            EXPECT_TRUE(WaitFor(driver, [&] { return dialog.m_camera.FramesGrabbed() > 3; }));
            frameSize = BmpSize(HostSpelling(dialog.FramePath()));
            driver.SavePng(window, OutputPng("select-web-capture.png"));
        })
        .Press(IDOK);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_NE(options.find("video_size=320x240"), std::string::npos) << options;
    EXPECT_EQ(frameSize, std::make_pair(320, 240));
    EXPECT_EQ(PictureSize(snapshot), std::make_pair(320, 240));
    EXPECT_EQ(g_pszWebcamFramePath.load(), nullptr) << "the path buffer went with the dialog";
}

TEST_F(CaptureTest, CameraRecordingTakesTheSettingsAndDeletesItsFilesHoweverItEnds)
{
    CRecordCameraDlg dialog;
    EXPECT_EQ(dialog.m_info.width, 0);
    EXPECT_EQ(dialog.m_info.height, 0);
    std::vector<std::pair<CString, int>> prefilled;
    dialog.m_fnRunSettings = [&](CSelWebCapDlg& settings) {
        prefilled.emplace_back(settings.m_strResolution, settings.m_nQuality);
        settings.m_nCamera = 0;
        settings.m_strResolution = "640 * 480";
        settings.m_nQuality = 2;
        return INT_PTR(IDOK);
    };
    const CString owned = folder.File("recording.avi");
    dialog.m_strPath = owned;
    std::ofstream(HostSpelling(owned)) << "frames";
    std::ofstream(folder.Path() / "Temp" / "tmpwc.dat") << "frame";
    dialogs.AnswerDialog(IDD_RECORDCAMERA)
        .Do([&](HWND window) {
            ::SendMessageA(window, WM_COMMAND, IDC_RECCAM_CAMERA, 0);
            ::SendMessageA(window, WM_COMMAND, IDC_RECCAM_CAMERA, 0);
            char line[128] = {};
            ::GetDlgItemTextA(window, IDC_RECCAM_SETTINGS, line, sizeof line);
            EXPECT_STREQ(line, "Camera 1: 640 * 480, Low");
            driver.SavePng(window, OutputPng("record-camera.png"));
            // The caption's "x" ends it.
            ::SendMessageA(window, WM_COMMAND, kCaptionCloseId, 0);
        });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    ASSERT_EQ(prefilled.size(), 2u);
    EXPECT_EQ(prefilled[0], std::make_pair(CString(), -1)) << "no camera width yet: nothing filled in";
    EXPECT_EQ(prefilled[1], std::make_pair(CString("640 * 480"), 2));
    EXPECT_EQ(dialog.m_info.cameraWidth, 640);
    EXPECT_EQ(dialog.m_info.cameraHeight, 480);
    EXPECT_EQ(dialog.m_info.cameraQuality, 2);
    EXPECT_FALSE(fs::exists(HostSpelling(owned)));
    EXPECT_FALSE(fs::exists(folder.Path() / "Temp" / "tmpwc.dat"));
    int width = 0, height = 0;
    EXPECT_TRUE(ParseResolution("  800*600 ", &width, &height));
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(800, 600));
    EXPECT_FALSE(ParseResolution("640", &width, &height));
}

// A frame is there but its snapshot cannot be written (a folder stands at
// the snapshot's name): the program's failure text, not the silence of "no
// frame yet", and the dialog stays until it is closed.
TEST_F(CaptureTest, ASnapshotThatCannotBeWrittenSaysSoAndTheDialogStays)
{
    const CTime at(2026, 3, 4, 9, 8, 7);
    fs::create_directories(folder.Path() / "Temp" / "2026-03-04_090807.png");
    // A 2 x 2 24-bit BMP as the camera's last frame.
    auto writeFrame = [&] {
        const uint8_t bmp[] = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 2, 0,
                               0,   0,   1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                               0,   0,   0, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0};
        std::ofstream(folder.Path() / "Temp" / "tmpwc.dat", std::ios::binary)
            .write(reinterpret_cast<const char*>(bmp), sizeof bmp);
    };
    struct Row {
        const char* name;
        UINT templateId, take;
        std::function<INT_PTR()> run;
    };
    const Row rows[] = {
        {"camera snapshot", IDD_SELWEBCAP, IDOK,
         [&] {
             CSelWebCapDlg dialog;
             dialog.m_fnNow = [at] { return at; };
             return dialog.DoModal();
         }},
        {"catch while recording", IDD_RECORDCAMERA, IDC_RECCAM_CATCH,
         [&] {
             CRecordCameraDlg dialog;
             dialog.m_fnNow = [at] { return at; };
             return dialog.DoModal();
         }},
    };
    for (const Row& row : rows) {
        std::string said;
        dialogs.AnswerDialog(row.templateId)
            .Do([&](HWND window) {
                writeFrame();
                auto box = panetest::AnswerMessageBox(dialogs);
                ::SendMessageA(window, WM_COMMAND, row.take, 0);
                said = *box;
            })
            .Press(IDCANCEL);
        EXPECT_EQ(row.run(), IDCANCEL) << row.name;
        EXPECT_EQ(said, "It is failed.") << row.name;
        EXPECT_EQ(dialogs.PendingAnswers(), 0u) << row.name;
    }
}

// Record voice and Web camp of the main window's clip bin, and Record voice
// with no sound input, which leaves the main window as it was.
TEST_F(CaptureTest, MainWindowClipBinRecordsVoiceAndTakesASnapshot)
{
    const fs::path built = VM_PROGRAM_DIR;
    fs::create_directories(folder.Path() / "Datas" / "Tips");
    fs::copy_file(built / "Datas" / "Tips" / "maintips.dat", folder.Path() / "Datas" / "Tips" / "maintips.dat");
    fs::copy_file(built / "Datas" / "cltShapes.dat", folder.Path() / "Datas" / "cltShapes.dat");
    const CString settings = folder.File("LogConfig.dat");
    CQorEditorApp::WriteDefaultSettings(settings);
    WriteIniInt(settings, "LogConfig", "ShowLangSel", 0);
    app.m_fnProgramFolder = [this] { return folder.Folder(); };
    app.m_fnStartEngine = [](const CString&) {};
    driver.SetAutoAdvance(true);

    dialogs.AnswerDialog(IDD_QOREDITOR_DIALOG).Do([&](HWND window) {
        auto* main = dynamic_cast<CQorEditorDlg*>(CWnd::FromHandlePermanent(window));
        ASSERT_NE(main, nullptr);
        CClipBinDlg& bin = main->m_dlgDataMan.m_dlgClipBin;
        const INT_PTR before = bin.m_arrPaths.GetSize();

        // Record, Stop, OK: the recording comes into the bin.
        dialogs.AnswerDialog(IDD_AUDIOCAP).Do([&](HWND voice) {
            auto* dialog = dynamic_cast<CAudioCapDlg*>(CWnd::FromHandlePermanent(voice));
            ASSERT_NE(dialog, nullptr);
            EXPECT_FALSE(dialog->GetDlgItem(IDC_AUDIOCAP_FILEPATH)->IsWindowVisible());
            // Stopped after 0.2 s of sound, however long the run takes to begin.
            std::atomic<int64_t> recorded{0};
            dialog->m_engine.m_pOwner = &recorded;
            dialog->m_engine.m_pfnProgress = voicetest::NoteRecordedPosition;
            dialog->OnRecord();
            EXPECT_TRUE(WaitFor(driver, [&] { return dialog->m_nEngineRuns.load() == 1; }));
            EXPECT_TRUE(voicetest::WaitFor(driver, [&] { return recorded.load() >= 200000; }, 60));
            dialog->OnStop();
        }).Press(IDOK);
        bin.SendMessage(WM_COMMAND, IDC_CLIP_RECORDVOICE, 0);
        bin.WaitForImports();
        driver.Pump();
        ASSERT_EQ(bin.m_arrPaths.GetSize(), before + 1);
        const CString voice = bin.m_arrPaths[0];
        EXPECT_EQ(voice.Right(4), ".mp3");
        EXPECT_GT(voicetest::ProbeSeconds(HostSpelling(voice)), 0.0);

        // Web camp: the camera's row, Preview, Catch.
        dialogs.AnswerDialog(IDD_SELWEBCAP).Do([&](HWND camera) {
            auto* dialog = dynamic_cast<CSelWebCapDlg*>(CWnd::FromHandlePermanent(camera));
            ASSERT_NE(dialog, nullptr);
            dialog->m_listCameras.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
            LRESULT result = 0;
            dialog->OnClickCameraList(nullptr, &result);
            dialog->OnPreview();
            // Frames of this preview (its count starts again), not one the
            // camera wrote before it.
            EXPECT_TRUE(WaitFor(driver, [&] {
                return dialog->m_camera.FramesGrabbed() > 2 && fs::exists(HostSpelling(dialog->FramePath()));
            }));
        }).Press(IDOK);
        bin.SendMessage(WM_COMMAND, IDC_CLIP_WEBCAM, 0);
        ASSERT_EQ(bin.m_arrPaths.GetSize(), before + 2);
        EXPECT_EQ(bin.m_arrPaths[0].Right(4), ".png");
        EXPECT_EQ(PictureSize(bin.m_arrPaths[0]), std::make_pair(320, 240));

        // No sound input: the message, then the bin goes on unchanged.
        SetSoundInputLister([] { return std::vector<std::string>{}; });
        dialogs.AnswerMessageBox(IDOK);
        bin.SendMessage(WM_COMMAND, IDC_CLIP_RECORDVOICE, 0);
        bin.WaitForImports();
        driver.Pump();
        EXPECT_NE(dialogs.LastMessageBoxText().find("There were no audio capture devices detected"),
                  std::string::npos);
        EXPECT_EQ(bin.m_arrPaths.GetSize(), before + 2);
        EXPECT_TRUE(::IsWindowVisible(window));

        dialogs.AnswerDialog(IDD_TIPDLG).Press(IDC_TIP_OK);
        driver.Click(window, main->HitRect(0).CenterPoint());
    });
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(dialogs.Unanswered(), 0);
    EXPECT_EQ(dialogs.PendingAnswers(), 0u);
}

} // namespace
