// The create page on the real producer, with a file already at the output
// (the producer's callbacks fed a second of frames and a tone as the play
// clock feeds them, so that the run does not hang on the tests' virtual
// time): the merged movie replaces the old file and the folder is opened;
// a merge that fails (the merge's own file cannot be written) or that Stop
// ends once the picture is done is told, opens nothing, and leaves the old
// file's bytes as they were with nothing of the run beside it.
#include "Platform/Window/DialogDriver.h"
#include "Platform/Window/TestDriver.h"
#include "ReUse/MediaManager.h"
#include "ReUse/kvtFFMpeg/tests/ProbeSupport.h"
#include "ReUse/kvtTimeline/AVProducer.h"
#include "ReUse/kvtTimeline/PlaybackFlags.h"
#include "ReUse/kvtTimeline/QorProjManager.h"
#include "Vidmeld/Production/Output_CreateDlg.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Shell/TipDlg.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/AppHost.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr int kFrames = 10;
const std::string kOldBytes = "the movie that was there before";

// The files of a folder, by name.
std::set<std::string> FilesOf(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The real producer behind the page, its run fed through its callbacks at
// the start: the picture is done when Start returns.
class FedProducerRun : public CAVProducerRun {
public:
    explicit FedProducerRun(CAVProducer& producer) : CAVProducerRun(producer), m_fed(producer) {}
    int Start(const OutputSettings* settings) override
    {
        if (m_fed.PrepareProduce(settings) != 1)
            return 0;
        std::vector<uint8_t> pcm(44100 * 4);
        for (size_t i = 0; i < pcm.size() / 4; ++i) {
            const auto v = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440.0 * static_cast<double>(i) / 44100));
            for (size_t c = 0; c < 2; ++c)
                std::memcpy(&pcm[(i * 2 + c) * 2], &v, 2);
        }
        CAVProducer::ProduceSoundCallback(0, &m_fed.m_player, &m_fed, static_cast<int32_t>(pcm.size()), pcm.data(), 1,
                                          0);
        for (int i = 0; i < kFrames; ++i) {
            Gdiplus::Bitmap frame(160, 120, PixelFormat32bppARGB);
            Gdiplus::Graphics(&frame).Clear(Gdiplus::Color(255, 40, static_cast<BYTE>(16 * i), 90));
            CAVProducer::ProduceFrameCallback(i * 1000 / kFrames, &m_fed.m_player, &m_fed, &frame);
        }
        CAVProducer::ProduceFrameCallback(1000, &m_fed.m_player, &m_fed, nullptr);
        return 1;
    }

private:
    CAVProducer& m_fed;
};

class CreatePageMergeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!enginetest::EncodingReady())
            GTEST_SKIP() << "needs Debian's ffmpeg tool and the FFmpeg libraries";
        fs::create_directories(folder.Path() / "Temp");
        fs::create_directories(out);
        fs::copy_file(fs::path(VM_PROGRAM_DIR) / "sample.mp4", folder.Path() / "sample.mp4");
        app.m_fnProgramFolder = [this] { return folder.Folder(); };
        app.m_strProgramFolder = folder.Folder();
        app.m_strTempFolder = folder.File("Temp");
        app.LoadSkinImages();
        PlaybackStopFlag = 0;
        manager.SetMediaServices(&MediaEngineServices());
        manager.CreateDefaultTimeline();
        manager.GetCurrentTimeline()->record.SetCachedLength(1000);
        producer.m_project = &manager;
        producer.m_strProgramFolder = folder.Folder();
        producer.m_strTempFolder = folder.File("Temp");
        settings.framesPerSecond = kFrames;
        settings.width = 160;
        settings.height = 120;
        settings.videoBitRate = 400;
        settings.sampleRate = 44100;
        settings.channels = 2;
        settings.audioBitRate = 128;
        CopySettingText(settings.outputPath, Target());
        testfiles::WriteBytes(Target(), testfiles::Bytes(kOldBytes.begin(), kOldBytes.end()));
        ASSERT_TRUE(host.Create(IDD_PICKCOLOR, nullptr));
        host.MoveWindow(0, 0, 660, 400);
        host.ShowWindow(SW_SHOW);
        page.m_pSettings = &settings;
        page.m_pRun = &run;
        page.m_openFolder = [this](const CString& f) { opened.push_back(std::string(f)); };
        ASSERT_TRUE(page.Create(IDD_OUTPUT_CREATE, &host));
        page.MoveWindow(0, 0, 640, 380);
        page.ShowWindow(SW_SHOW);
        driver.Pump();
    }
    void TearDown() override
    {
        if (page.GetSafeHwnd())
            page.DestroyWindow();
        if (host.GetSafeHwnd())
            host.DestroyWindow();
        PlaybackStopFlag = 0;
    }

    CString Target() const { return CString((out / "lesson.mp4").string()); }
    void Press(int id) { ::SendMessageA(page.m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    void Tick() { ::SendMessageA(page.m_hWnd, WM_TIMER, 1, 0); }

    // Starts the run: the picture is done, its movie waits for the sound.
    bool StartAndFinishThePicture()
    {
        Press(IDC_CREATE_START);
        return producer.LastResult() == 1 && !producer.MoviePath().IsEmpty();
    }
    // Serves the page until its run and merge have ended.
    void ServeUntilIdle()
    {
        for (int i = 0; i < 30000 && page.IsBusy(); ++i) {
            driver.Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        driver.Pump();
    }
    // Answers the next box with the button and keeps its line.
    void AnswerBox(int button, std::string* line)
    {
        dialogs.AnswerDialog(IDD_TIPDLG)
            .Do([line](HWND box) {
                auto* tip = dynamic_cast<CTipDlg*>(CWnd::FromHandlePermanent(box));
                *line = tip && tip->m_arrLines.GetSize() ? tip->m_arrLines[0].GetString() : "(no text)";
            })
            .Press(button);
    }
    // The old file is whole, alone in its folder, and the sound is gone.
    void ExpectTheOldFileAlone()
    {
        const testfiles::Bytes kept = testfiles::ReadBytes(Target());
        EXPECT_EQ(std::string(kept.begin(), kept.end()), kOldBytes);
        EXPECT_EQ(FilesOf(out), std::set<std::string>{"lesson.mp4"});
        EXPECT_EQ(producer.SoundPath(), "");
        EXPECT_EQ(producer.MoviePath(), "");
        // The temporary folder keeps the template runs only.
        for (const std::string& name : FilesOf(folder.Path() / "Temp"))
            EXPECT_EQ(name.rfind("template_", 0), 0u) << name;
        EXPECT_TRUE(opened.empty());
    }

    testfiles::TempFolder folder;
    fs::path out = folder.Path() / "out";
    WindowTestDriver driver{1280, 800};
    DialogDriver dialogs{driver};
    CQorEditorApp app;
    CQorProjManager manager;
    CAVProducer producer;
    FedProducerRun run{producer};
    apptests::HostDlg host;
    OutputSettings settings;
    std::vector<std::string> opened;
    COutput_CreateDlg page;
};

} // namespace

TEST_F(CreatePageMergeTest, TheMergedMovieReplacesTheOldFile)
{
    ASSERT_TRUE(StartAndFinishThePicture());
    const testfiles::Bytes before = testfiles::ReadBytes(Target());
    EXPECT_EQ(std::string(before.begin(), before.end()), kOldBytes) << "the movie waits for its sound";
    std::string question;
    AnswerBox(IDC_TIP_CANCEL, &question);
    Tick();
    ServeUntilIdle();
    EXPECT_EQ(question, "The destination is created, do you want to play it with Orbisview ?");
    EXPECT_EQ(opened, std::vector<std::string>{out.string()});
    const enginetest::Probed probed = enginetest::Probe(testfiles::HostSpelling(Target()));
    ASSERT_TRUE(probed.ok);
    EXPECT_NE(probed.Of("video"), nullptr);
    EXPECT_NE(probed.Of("audio"), nullptr);
    EXPECT_EQ(FilesOf(out), std::set<std::string>{"lesson.mp4"});
    EXPECT_EQ(dialogs.Unanswered(), 0);
}

TEST_F(CreatePageMergeTest, AFailedMergeIsToldAndKeepsTheOldFile)
{
    // The merge's own file cannot be written: a folder has its name.
    const fs::path blocked = out / "lesson_temp.mp4";
    fs::create_directories(blocked);
    ASSERT_TRUE(StartAndFinishThePicture());
    std::string told;
    AnswerBox(IDC_TIP_OK, &told);
    Tick();
    ServeUntilIdle();
    EXPECT_EQ(told, "The sound could not be merged into the video.");
    fs::remove(blocked);
    ExpectTheOldFileAlone();
    EXPECT_EQ(page.StatusText(), "Ready");
    EXPECT_EQ(dialogs.Unanswered(), 0);
}

TEST_F(CreatePageMergeTest, StopOnceThePictureIsDoneIsToldAndKeepsTheOldFile)
{
    ASSERT_TRUE(StartAndFinishThePicture());
    std::string told;
    AnswerBox(IDC_TIP_OK, &told);
    Press(IDC_CREATE_START); // Stop
    EXPECT_EQ(page.StatusText(), "Ready");
    ServeUntilIdle();
    EXPECT_EQ(told, "The merge was stopped. The destination was left as it was.");
    ExpectTheOldFileAlone();
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(page.m_hWnd, IDC_CREATE_START)));
    EXPECT_EQ(dialogs.Unanswered(), 0);
}
