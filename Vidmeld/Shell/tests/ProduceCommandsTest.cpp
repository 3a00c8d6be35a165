// The main window's special productions: Export current frame writes the
// still frame of the open project as a ".bmp" file; Export audio runs the
// producer's audio export while the progress popup shows, and returns once
// the export has ended and the popup closed itself. A write that fails (the
// files limited in size) is told with the program's failure text, and the
// window goes on.
#include "Platform/Window/DialogDriver.h"
#include "Platform/Window/TestDriver.h"
#include "ReUse/kvtTimeline/GdiplusPictures.h"
#include "Vidmeld/Shell/ProgressDlg.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Shell/QorEditorDlg.h"
#include "Vidmeld/Shell/TipDlg.h"
#include "Vidmeld/Shell/tests/ShellTestSupport.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace testfiles;
namespace fs = std::filesystem;

namespace {

std::string Text(const CString& path)
{
    std::ifstream in(HostSpelling(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Audio tools that copy each clip's path into the cut file.
class PathTools : public ProducerAudioTools {
public:
    bool Trim(const CString&, const CString&, const CString& input, int64_t, int64_t, const CString& output) override
    {
        std::ofstream(HostSpelling(output), std::ios::binary) << input.GetString() << ";";
        return true;
    }
    int Append(const CString& source, const CString& destination) override
    {
        const std::string joined = Text(destination) + Text(source);
        std::ofstream(HostSpelling(destination), std::ios::binary) << joined;
        return 1;
    }
};

// Audio tools whose cut is a real sound file of about 100 kB, and whose
// append is the default (the track file grows by each cut).
class SizedTools : public ProducerAudioTools {
public:
    bool Trim(const CString&, const CString&, const CString&, int64_t, int64_t, const CString& output) override
    {
        std::ofstream file(HostSpelling(output), std::ios::binary);
        file << std::string(100000, 'm');
        return file.flush().good();
    }
    int Append(const CString& source, const CString& destination) override
    {
        const std::string joined = Text(destination) + Text(source);
        std::ofstream file(HostSpelling(destination), std::ios::binary);
        file << joined;
        return file.flush().good() ? 1 : 0;
    }
};

class ProduceCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.m_fnProgramFolder = [this] { return folder.Folder(); };
        app.m_strProgramFolder = folder.Folder();
        app.m_strTempFolder = folder.File("Temp");
        fs::create_directories(folder.Path() / "Temp");
    }

    // Answers the next message box and keeps its text.
    void ReadNextBox(std::string* text)
    {
        dialogs.AnswerDialog(IDD_TIPDLG)
            .Do([text](HWND box) {
                auto* tip = dynamic_cast<CTipDlg*>(CWnd::FromHandlePermanent(box));
                *text = tip && tip->m_arrLines.GetSize() ? tip->m_arrLines[0].GetString() : "(no text)";
            })
            .Press(IDC_TIP_OK);
    }
    void AddPictureClip(CQorEditorDlg& window, int w, int h)
    {
        TimelineItem& timeline = *window.m_projManager.GetCurrentTimeline();
        ClipItem clip;
        clip.record.SetMediaKind(kMediaImage);
        clip.record.SetDuration(3000);
        clip.record.SetSourceLength(3000);
        auto picture = std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat32bppARGB);
        {
            Gdiplus::Graphics g(picture.get());
            g.Clear(Gdiplus::Color(255, 0, 255, 0));
        }
        clip.picture = std::make_shared<GdiplusClipPicture>(std::unique_ptr<Gdiplus::Image>(picture.release()));
        clip.videoSettings.emplace();
        timeline.tracks[0].clips.push_back(std::move(clip));
        timeline.record.SetCachedLength(3000);
    }

    TempFolder folder;
    WindowTestDriver driver{1280, 800};
    DialogDriver dialogs{driver};
    CQorEditorApp app;
};

TEST_F(ProduceCommandsTest, ExportCurrentFrameWritesTheStillFrame)
{
    CQorEditorDlg window(nullptr);
    TimelineItem& timeline = *window.m_projManager.GetCurrentTimeline();
    ClipItem clip;
    clip.record.SetMediaKind(kMediaImage);
    clip.record.SetDuration(3000);
    clip.record.SetSourceLength(3000);
    auto picture = std::make_unique<Gdiplus::Bitmap>(32, 24, PixelFormat32bppARGB);
    {
        Gdiplus::Graphics g(picture.get());
        g.Clear(Gdiplus::Color(255, 0, 255, 0));
    }
    clip.picture = std::make_shared<GdiplusClipPicture>(std::unique_ptr<Gdiplus::Image>(picture.release()));
    clip.videoSettings.emplace();
    timeline.tracks[0].clips.push_back(std::move(clip));
    timeline.record.SetCachedLength(3000);

    const CString path = folder.File("frame.bmp");
    ASSERT_TRUE(window.ExportFrameTo(path));
    const Bytes bytes = ReadBytes(path);
    ASSERT_GT(bytes.size(), 54u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[28], 24);
    EXPECT_EQ(I32At(bytes, 18), timeline.record.Width());
    EXPECT_EQ(bytes[54 + 1], 255); // green, bottom-left pixel
}

TEST_F(ProduceCommandsTest, ExportAudioShowsTheProgressUntilTheExportHasEnded)
{
    CQorEditorDlg window(nullptr);
    PathTools tools;
    window.m_producer.SetAudioTools(&tools);
    CQorProjManager& project = window.m_projManager;
    const int track = project.FindLastTrackOfKind(kTrackAudio);
    ASSERT_GE(track, 0);
    ClipItem clip;
    clip.record.SetMediaKind(kMediaAudio);
    clip.record.SetMediaPath("voice.mp3");
    clip.record.SetDuration(2000);
    project.GetCurrentTimeline()->tracks[static_cast<size_t>(track)].clips.push_back(std::move(clip));

    // The popup is left to close itself; its status text is read once shown.
    std::string status = "(not shown)";
    dialogs.AnswerDialog(IDD_PROGRESS).Do([&](HWND popup) {
        char text[64] = {};
        ::GetDlgItemTextA(popup, IDC_PROGRESS_STATUS, text, sizeof(text));
        status = text;
    });
    driver.SetAutoAdvance(true); // the popup's one-second timer
    g_nProgress = 100;           // what the start-up leaves behind
    const CString path = folder.File("sound.mp3");
    window.ExportAudioTo(path);
    EXPECT_EQ(status, "Dealing audio...");
    EXPECT_EQ(dialogs.PendingAnswers(), 0u);
    EXPECT_EQ(g_nProgress.load(), 100);
    EXPECT_EQ(Text(path), "voice.mp3;");
    EXPECT_EQ(window.m_producer.m_strTempFolder, app.m_strTempFolder);
    EXPECT_TRUE(fs::is_directory(folder.Path() / "Temp" / "AVDC"));
    EXPECT_FALSE(driver.Stalled());
}

TEST_F(ProduceCommandsTest, AFailedWriteShowsTheFailureTextAndTheWindowGoesOn)
{
    CQorEditorDlg window(nullptr);
    AddPictureClip(window, 32, 24);
    const CString frame = folder.File("frame.bmp");
    const std::string old = "the frame saved before";
    std::ofstream(HostSpelling(frame), std::ios::binary) << old;

    std::string text = "(not shown)";
    ReadNextBox(&text);
    {
        FileSizeCap cap(20000); // the still frame is larger
        EXPECT_FALSE(window.ExportFrameTo(frame));
    }
    EXPECT_EQ(text, "It is failed.");
    EXPECT_EQ(Text(frame), old);

    // The sound of two clips: the track file outgrows the limit.
    SizedTools tools;
    window.m_producer.SetAudioTools(&tools);
    CQorProjManager& project = window.m_projManager;
    const int track = project.FindLastTrackOfKind(kTrackAudio);
    ASSERT_GE(track, 0);
    for (const char* name : {"a.mp3", "b.mp3"}) {
        ClipItem clip;
        clip.record.SetMediaKind(kMediaAudio);
        clip.record.SetMediaPath(name);
        clip.record.SetDuration(2000);
        project.GetCurrentTimeline()->tracks[static_cast<size_t>(track)].clips.push_back(std::move(clip));
    }
    dialogs.AnswerDialog(IDD_PROGRESS);
    text = "(not shown)";
    ReadNextBox(&text);
    driver.SetAutoAdvance(true);
    const CString sound = folder.File("sound.mp3");
    {
        FileSizeCap cap(150000);
        window.ExportAudioTo(sound);
    }
    EXPECT_EQ(text, "It is failed.");
    EXPECT_FALSE(fs::exists(HostSpelling(sound)));
    EXPECT_TRUE(fs::is_empty(folder.Path() / "Temp" / "AVDC")) << "no track or cut file is left";
    EXPECT_EQ(dialogs.PendingAnswers(), 0u);

    // Without the limit both commands go on as before.
    EXPECT_TRUE(window.ExportFrameTo(frame));
    EXPECT_EQ(ReadBytes(frame)[0], 'B');
    dialogs.AnswerDialog(IDD_PROGRESS);
    window.ExportAudioTo(sound);
    EXPECT_EQ(Text(sound).size(), 200000u);
    EXPECT_EQ(dialogs.PendingAnswers(), 0u);
    EXPECT_FALSE(driver.Stalled());
}

} // namespace
