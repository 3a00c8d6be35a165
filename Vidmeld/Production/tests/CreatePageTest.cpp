// The output wizard's create page on a production put in the producer's
// place: the frames and the bar from the frame callback (called from a
// thread of its own, as the producer calls it), the merge at the tick after
// the end, Stop, Pause and Continue, the folder opened before the play
// question and "Ok" playing the file, failures told and nothing opened, and
// the disc's video named in the temporary folder, its DVD run after the
// merge.
#include "Platform/Window/DialogDriver.h"
#include "Platform/Window/TestDriver.h"
#include "ReUse/kvtFFMpeg/EngineStartup.h"
#include "Vidmeld/Players/PreviewMediaDlg.h"
#include "Vidmeld/Production/Output_CreateDlg.h"
#include "Vidmeld/Production/tests/ProductionTestSupport.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Shell/TipDlg.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/AppHost.h"
#include "tests/support/DialogTests.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

using namespace testfiles;
namespace fs = std::filesystem;

namespace {

using dialogtests::OutputPng;
using dialogtests::TextOf;

using productiontest::CreatePageProduction;

// What the page tells of a merge that Stop ended.
const char* const kMergeStoppedText = "The merge was stopped. The destination was left as it was.";

class CreatePageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.m_fnProgramFolder = [this] { return folder.Folder(); };
        app.m_strProgramFolder = folder.Folder();
        app.m_strTempFolder = folder.File("Temp");
        fs::create_directories(folder.Path() / "Temp");
        app.LoadSkinImages();
        production.program = folder.Folder();
        production.temp = folder.File("Temp");
        output = folder.File("lesson.png");
        InitFFmpegOnce(""); // the player reads the output through the media engine, as the program does
        fs::copy_file(fs::path(VM_PROGRAM_DIR) / "Datas/samples/bars.png", HostSpelling(output));
        CopySettingText(settings.outputPath, output);
        ASSERT_TRUE(host.Create(IDD_PICKCOLOR, nullptr));
        host.MoveWindow(0, 0, 660, 400);
        host.ShowWindow(SW_SHOW);
        page.m_pSettings = &settings;
        page.m_pRun = &production;
        page.m_openFolder = [this](const CString& f) { production.events.push_back("open " + std::string(f)); };
        ASSERT_TRUE(page.Create(IDD_OUTPUT_CREATE, &host));
        page.MoveWindow(0, 0, 640, 380);
        page.ShowWindow(SW_SHOW);
        driver.Pump();
    }
    void TearDown() override
    {
        page.DestroyWindow();
        host.DestroyWindow();
    }

    void Press(int id) { ::SendMessageA(page.m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    void Tick() { ::SendMessageA(page.m_hWnd, WM_TIMER, 1, 0); }
    // Ticks until the merge has been handled (the worker's flag seen).
    void TickUntilMerged()
    {
        for (int i = 0; i < 4000 && page.StatusText() != "Ready"; ++i) {
            Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // Answers the next box and keeps its line.
    void AnswerBox(int button, std::string* line)
    {
        dialogs.AnswerDialog(IDD_TIPDLG)
            .Do([this, line](HWND box) {
                auto* tip = dynamic_cast<CTipDlg*>(CWnd::FromHandlePermanent(box));
                *line = tip && tip->m_arrLines.GetSize() ? tip->m_arrLines[0].GetString() : "(no text)";
                production.events.push_back("box");
            })
            .Press(button);
    }

    TextCheckScope textCheck;
    TempFolder folder;
    WindowTestDriver driver{1280, 800};
    DialogDriver dialogs{driver};
    CQorEditorApp app;
    apptests::HostDlg host;
    CreatePageProduction production;
    OutputSettings settings;
    CString output;
    COutput_CreateDlg page;
};

} // namespace

TEST_F(CreatePageTest, FramesAndBarThenTheMergeAtTheNextTickThenFolderQuestionAndPlayer)
{
    EXPECT_EQ(TextOf(page.m_hWnd, IDC_CREATE_START), "Start");
    EXPECT_EQ(page.StatusText(), "Ready");
    EXPECT_FALSE(page.HasPreviewFrame());
    Press(IDC_CREATE_START);
    ASSERT_EQ(production.started, 1);
    EXPECT_EQ(TextOf(page.m_hWnd, IDC_CREATE_START), "Stop");
    EXPECT_EQ(page.StatusText(), "Creating audio and video");
    EXPECT_NE(page.m_nTimerId, -1);

    production.Frame(1000);
    driver.Pump();
    EXPECT_TRUE(page.HasPreviewFrame());
    EXPECT_EQ(std::string(page.BarText()), "50.0");
    driver.SavePng(page.m_hWnd, OutputPng("create-page.png"));
    for (const char* text : {"50.0", "Creating audio and video"})
        textCheck.ExpectShown(text);
    // The frame is painted stretched into the preview, the bar half green.
    const CPoint inFrame(page.m_rcPreview.left + page.m_rcPreview.Width() * 30 / 160,
                         page.m_rcPreview.top + page.m_rcPreview.Height() * 30 / 120);
    HDC dc = ::GetDC(page.m_hWnd);
    EXPECT_EQ(::GetPixel(dc, inFrame.x, inFrame.y), RGB(220, 40, 40));
    EXPECT_EQ(::GetPixel(dc, page.m_rcBar.left + 3, page.m_rcBar.top + 3), RGB(173, 255, 47));
    EXPECT_EQ(::GetPixel(dc, page.m_rcBar.right - 3, page.m_rcBar.top + 3), RGB(169, 169, 169));
    ::ReleaseDC(page.m_hWnd, dc);

    production.End();
    driver.Pump();
    EXPECT_EQ(std::string(page.BarText()), "100.0");
    EXPECT_EQ(production.merges.load(), 0);
    std::string question;
    AnswerBox(IDC_TIP_OK, &question);
    production.holdMerge = true; // the merge runs until the status is seen
    Tick();                      // the merge starts
    EXPECT_EQ(page.StatusText(), "Merging audio and video");
    production.holdMerge = false;
    TickUntilMerged();
    EXPECT_EQ(production.merges.load(), 1);
    const std::vector<std::string> expected = {"merge", "open " + std::string(folder.Folder()), "box"};
    EXPECT_EQ(production.events, expected);
    EXPECT_EQ(question, "The destination is created, do you want to play it with Orbisview ?");
    EXPECT_EQ(page.m_nTimerId, -1);
    EXPECT_EQ(TextOf(page.m_hWnd, IDC_CREATE_START), "Start");
    // "Ok" played the file in the in-process player.
    ASSERT_NE(page.m_pPlayer, nullptr);
    EXPECT_EQ(std::string(page.m_pPlayer->m_strMediaPath), std::string(output));
    EXPECT_TRUE(page.m_pPlayer->GetSafeHwnd() && page.m_pPlayer->IsWindowVisible());
}

TEST_F(CreatePageTest, StopCancelsAndPauseTogglesContinue)
{
    Press(IDC_CREATE_START);
    production.Frame(400);
    Press(IDC_CREATE_PAUSE);
    EXPECT_EQ(TextOf(page.m_hWnd, IDC_CREATE_PAUSE), "Continue");
    Press(IDC_CREATE_PAUSE);
    EXPECT_EQ(TextOf(page.m_hWnd, IDC_CREATE_PAUSE), "Pause");
    EXPECT_EQ(production.events, (std::vector<std::string>{"pause", "resume"}));

    Press(IDC_CREATE_START);
    EXPECT_EQ(production.cancelled, 1);
    EXPECT_EQ(TextOf(page.m_hWnd, IDC_CREATE_START), "Start");
    EXPECT_EQ(page.StatusText(), "Ready");
    EXPECT_EQ(page.m_nTimerId, -1);
    Tick();
    EXPECT_EQ(production.merges.load(), 0);
    EXPECT_EQ(dialogs.Unanswered(), 0);
}

TEST_F(CreatePageTest, FailuresAreToldAndOpenNothing)
{
    struct Case {
        const char* name;
        int startResult;
        int mergeResult;
        bool failShort; // the production fails before its end
        const char* told;
    };
    for (const Case& c : {Case{"start", 0, 0, false, "The video could not be created."},
                          Case{"production", 1, 0, true, "The video could not be created."},
                          Case{"merge", 1, -5, false, "The sound could not be merged into the video."}}) {
        SCOPED_TRACE(c.name);
        production.events.clear();
        production.startResult = c.startResult;
        production.mergeResult = c.mergeResult;
        production.result = 0;
        std::string told;
        AnswerBox(IDC_TIP_OK, &told);
        Press(IDC_CREATE_START);
        if (c.startResult && c.failShort) {
            production.Frame(500);
            production.producing = false;
            production.result = -1;
            Tick();
        } else if (c.startResult) {
            production.End();
            TickUntilMerged();
        }
        driver.Pump();
        EXPECT_EQ(told, c.told);
        EXPECT_EQ(page.StatusText(), "Ready");
        EXPECT_EQ(page.m_nTimerId, -1);
        EXPECT_EQ(TextOf(page.m_hWnd, IDC_CREATE_START), "Start");
        for (const std::string& event : production.events)
            EXPECT_NE(event.rfind("open", 0), 0u) << event;
        EXPECT_EQ(dialogs.PendingAnswers(), 0u);
    }
}

TEST_F(CreatePageTest, DiscVideoIsNamedInTheTemporaryFolderAndItsRunFollowsTheMerge)
{
    settings.target = 3;
    CopySettingText(settings.outputFolder, folder.File("DVD"));
    Press(IDC_CREATE_START);
    const std::string temp = std::string(folder.File("Temp"));
    const std::string named = std::string(production.output);
    EXPECT_TRUE(std::regex_match(named, std::regex(std::regex_replace(temp, std::regex(R"([\\.^$|()\[\]{}*+?])"),
                                                                      R"(\$&)") +
                                                   R"(\\[0-9]+\.vob)")))
        << named;
    EXPECT_EQ(std::string(settings.outputPath), named);
    EXPECT_EQ(page.StatusText(), "Creating audio and video");

    // The produced "video" is no video: the DVD run after the merge fails,
    // is told, deletes the video and opens nothing.
    std::ofstream(HostSpelling(production.output), std::ios::binary) << "not a video";
    production.End();
    std::string told;
    AnswerBox(IDC_TIP_OK, &told);
    Tick();
    for (int i = 0; i < 4000 && page.StatusText() != "Burning to disk"; ++i) {
        Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(page.StatusText(), "Burning to disk");
    // Start stays "Stop" for the DVD run; there is nothing to pause.
    EXPECT_EQ(TextOf(page.m_hWnd, IDC_CREATE_START), "Stop");
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(page.m_hWnd, IDC_CREATE_PAUSE)));
    TickUntilMerged();
    driver.Pump();
    EXPECT_EQ(told, "The DVD could not be made.");
    EXPECT_FALSE(fs::exists(HostSpelling(production.output)));
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(page.m_hWnd, IDC_CREATE_START)));
    for (const std::string& event : production.events)
        EXPECT_NE(event.rfind("open", 0), 0u) << event;
}

TEST_F(CreatePageTest, StopDuringTheMergeIsToldAndANewRunStartsOnceItEnded)
{
    production.holdMerge = true;
    Press(IDC_CREATE_START);
    production.End();
    Tick();
    EXPECT_EQ(page.StatusText(), "Merging audio and video");
    Press(IDC_CREATE_START); // Stop
    EXPECT_EQ(page.StatusText(), "Ready");
    EXPECT_EQ(TextOf(page.m_hWnd, IDC_CREATE_START), "Start");
    std::string told;
    dialogs.AnswerDialog(IDD_TIPDLG)
        .Do([&](HWND box) {
            auto* tip = dynamic_cast<CTipDlg*>(CWnd::FromHandlePermanent(box));
            told = tip && tip->m_arrLines.GetSize() ? tip->m_arrLines[0].GetString() : "(no text)";
            production.events.push_back("box");
            driver.SavePng(box, OutputPng("create-page-merge-stopped.png"));
        })
        .Press(IDC_TIP_OK);
    production.holdMerge = false;
    for (int i = 0; i < 4000 && production.started < 2; ++i) {
        Press(IDC_CREATE_START);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(production.started, 2);
    EXPECT_EQ(production.merges.load(), 1);
    EXPECT_EQ(told, kMergeStoppedText);
    EXPECT_EQ(production.events, (std::vector<std::string>{"merge", "box"})) << "no folder, no play question";
    EXPECT_EQ(dialogs.Unanswered(), 0);
}

// A merge that ends stopped or failed, whenever the stop came (during the
// merge, at the production's end before the merge's tick, or from the
// production itself), is told, opens nothing and asks nothing more; Start
// is offered again.
TEST_F(CreatePageTest, AStoppedOrFailedMergeIsToldAndOpensNothing)
{
    enum How { kStopDuringTheMerge, kStopAtTheEnd, kStoppedByTheProduction, kFailed };
    struct Case {
        const char* name;
        How how;
        const char* told;
    };
    for (const Case& c : {Case{"stop during the merge", kStopDuringTheMerge, kMergeStoppedText},
                          Case{"stop at the production's end", kStopAtTheEnd, kMergeStoppedText},
                          Case{"stopped by the production", kStoppedByTheProduction, kMergeStoppedText},
                          Case{"failed", kFailed, "The sound could not be merged into the video."}}) {
        SCOPED_TRACE(c.name);
        production.events.clear();
        production.mergeStops = 0;
        production.cancelled = 0;
        production.mergeResult = c.how == kFailed                  ? -5
                                 : c.how == kStoppedByTheProduction ? CProductionRun::kMergeStopped
                                                                    : 0;
        production.holdMerge = c.how == kStopDuringTheMerge;
        std::string told;
        AnswerBox(IDC_TIP_OK, &told);
        Press(IDC_CREATE_START);
        production.End();
        if (c.how == kStopAtTheEnd) {
            Press(IDC_CREATE_START); // Stop before the tick starts the merge
            EXPECT_EQ(production.cancelled, 1);
        } else {
            Tick();
        }
        if (c.how == kStopDuringTheMerge) {
            EXPECT_EQ(page.StatusText(), "Merging audio and video");
            Press(IDC_CREATE_START); // Stop
            production.holdMerge = false;
        }
        for (int i = 0; i < 4000 && page.IsBusy(); ++i) {
            driver.Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        driver.Pump();
        EXPECT_FALSE(page.IsBusy());
        EXPECT_GT(production.merges.load(), 0);
        EXPECT_EQ(told, c.told);
        EXPECT_EQ(page.StatusText(), "Ready");
        EXPECT_EQ(page.m_nTimerId, -1);
        EXPECT_EQ(TextOf(page.m_hWnd, IDC_CREATE_START), "Start");
        EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(page.m_hWnd, IDC_CREATE_START)));
        EXPECT_EQ(production.events, (std::vector<std::string>{"merge", "box"})) << "no folder, no play question";
        EXPECT_EQ(dialogs.PendingAnswers(), 0u);
        production.merges = 0;
    }
    EXPECT_EQ(dialogs.Unanswered(), 0);
}

// Stop pressed as the picture is done, when the output was already complete
// (a movie without sound) so that the merge had nothing left to stop: a
// file ends as finished (the folder opened, the play question asked); a
// disc goes no further, its video deleted and the stop told.
TEST_F(CreatePageTest, AStopThatFindsTheOutputCompleteEndsAsFinishedShortOfADvd)
{
    production.mergeTakesStop = false;
    for (const bool disc : {false, true}) {
        SCOPED_TRACE(disc ? "disc" : "file");
        production.events.clear();
        if (disc) {
            settings.target = 3;
            CopySettingText(settings.outputFolder, folder.File("DVD"));
        }
        std::string told;
        AnswerBox(disc ? IDC_TIP_OK : IDC_TIP_CANCEL, &told);
        Press(IDC_CREATE_START);
        if (disc)
            std::ofstream(HostSpelling(production.output), std::ios::binary) << "a video";
        production.End();
        Press(IDC_CREATE_START); // Stop before the tick starts the merge
        for (int i = 0; i < 4000 && page.IsBusy(); ++i) {
            driver.Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        driver.Pump();
        EXPECT_FALSE(page.IsBusy());
        EXPECT_EQ(page.StatusText(), "Ready");
        EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(page.m_hWnd, IDC_CREATE_START)));
        if (disc) {
            EXPECT_EQ(told, kMergeStoppedText);
            EXPECT_EQ(production.events, (std::vector<std::string>{"merge", "box"}));
            EXPECT_FALSE(fs::exists(HostSpelling(production.output)));
        } else {
            EXPECT_EQ(told, "The destination is created, do you want to play it with Orbisview ?");
            EXPECT_EQ(production.events,
                      (std::vector<std::string>{"merge", "open " + std::string(folder.Folder()), "box"}));
        }
        EXPECT_EQ(dialogs.PendingAnswers(), 0u);
    }
    EXPECT_EQ(dialogs.Unanswered(), 0);
}

// Stop during the DVD run: the run goes on on its worker while the page
// answers (held in dvdauthor, a stand-in that marks its start and waits for
// good); "Stop" reaches it, the stand-in is killed and the run ends as
// stopped: nothing told, nothing opened, neither the produced video nor a
// DVD folder left, and Start offered again.
TEST_F(CreatePageTest, StopDuringTheDvdRunEndsItAndLeavesNothing)
{
    const fs::path author = folder.Path() / "author";
    fs::create_directories(author);
    fs::copy_file(fs::path(VM_PROGRAM_DIR) / "author/authortemp.dat", author / "authortemp.dat");
    const fs::path marker = folder.Path() / "authoring";
    std::ofstream(author / "dvdauthor") << "#!/bin/sh\n: > '" << marker.string() << "'\nexec sleep 600\n";
    fs::permissions(author / "dvdauthor", fs::perms::owner_all);
    settings.target = 3;
    CopySettingText(settings.outputFolder, folder.File("DVD"));
    fs::create_directories(folder.Path() / "DVD");

    Press(IDC_CREATE_START);
    const std::string video = HostSpelling(production.output);
    ASSERT_EQ(0, RunTool({"ffmpeg", "-nostdin", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=1",
                          "-c:v", "mpeg2video", "-f", "vob", video}));
    production.End();
    Tick(); // the merge
    for (int i = 0; i < 30000 && !fs::exists(marker); ++i) {
        driver.Pump();
        Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(fs::exists(marker)) << "the DVD run reached its authoring";
    EXPECT_EQ(page.StatusText(), "Burning to disk");
    EXPECT_TRUE(page.IsBusy());
    EXPECT_EQ(TextOf(page.m_hWnd, IDC_CREATE_START), "Stop");
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(page.m_hWnd, IDC_CREATE_START)));
    driver.SavePng(page.m_hWnd, OutputPng("create-page-dvd-run.png"));

    Press(IDC_CREATE_START); // Stop
    EXPECT_EQ(page.StatusText(), "Ready");
    for (int i = 0; i < 30000 && page.IsBusy(); ++i) {
        driver.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(page.IsBusy());
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(page.m_hWnd, IDC_CREATE_START)));
    EXPECT_EQ(TextOf(page.m_hWnd, IDC_CREATE_START), "Start");
    EXPECT_EQ(dialogs.Unanswered(), 0) << "a stop is no failure";
    EXPECT_FALSE(fs::exists(video));
    EXPECT_TRUE(fs::is_empty(folder.Path() / "DVD"));
    for (const std::string& event : production.events)
        EXPECT_NE(event.rfind("open", 0), 0u) << event;
}
