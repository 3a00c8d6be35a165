// The main window's special productions: Export current frame writes the
// still frame of the open project as a ".bmp" file; Export audio runs the
// producer's audio export while the progress popup shows, and returns once
// the export has ended and the popup closed itself.
#include "Platform/Window/DialogDriver.h"
#include "Platform/Window/TestDriver.h"
#include "ReUse/kvtTimeline/GdiplusPictures.h"
#include "Vidmeld/Shell/ProgressDlg.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Shell/QorEditorDlg.h"
#include "Vidmeld/res/resource.h"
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

class ProduceCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.m_fnProgramFolder = [this] { return folder.Folder(); };
        app.m_strProgramFolder = folder.Folder();
        app.m_strTempFolder = folder.File("Temp");
        fs::create_directories(folder.Path() / "Temp");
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

} // namespace
