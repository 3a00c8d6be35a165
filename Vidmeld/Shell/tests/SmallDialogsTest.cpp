// The small dialogs without a display: the duration entry's limits, the
// track dialog's proposals, the colour test's fills, the Lab window's halo
// text and sound trials on a scratch drive folder, the text sweep's
// segments and the list menu; every dialog is written to a PNG in the
// build folder.
#include "Platform/WinMM/MMSystem.h"
#include "Platform/Window/DialogDriver.h"
#include "Platform/Window/HeadlessRender.h"
#include "Platform/Window/TestDriver.h"
#include "ReUse/Audio/AudioManager.h"
#include "Vidmeld/Shell/AddAudioDlg.h"
#include "Vidmeld/Shell/AddBackMusicDlg.h"
#include "Vidmeld/Shell/ClipPropertyDlg.h"
#include "Vidmeld/Shell/ColorTestDlg.h"
#include "Vidmeld/Shell/DurationDlg.h"
#include "Vidmeld/Shell/EditFrameDlg.h"
#include "Vidmeld/Shell/ExportVideoSizeDlg.h"
#include "Vidmeld/Shell/LabDialg.h"
#include "Vidmeld/Shell/MenuDlg.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Shell/StartDlg.h"
#include "Vidmeld/Shell/SweepText.h"
#include "Vidmeld/Shell/TipDlg.h"
#include "Vidmeld/Shell/TrackManDlg.h"
#include "Vidmeld/Shell/TutorialDlg.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/DialogTests.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace testfiles;
namespace fs = std::filesystem;

namespace {

using dialogtests::OutputPng;

// A file that cannot be opened gives an empty string and no error, so callers check the size
// before they cut the header off.
std::string ReadAll(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), {});
}

// A 16-bit stereo WAV file of a tone.
void WriteTone(const fs::path& path, double frequency, int milliseconds, int amplitude)
{
    // 500 ms gives 44100 * 500 / 1000 = 22050 frames; at 4 bytes a frame that is 88200 bytes of
    // data.
    const int frames = 44100 * milliseconds / 1000;
    std::string data;
    for (int i = 0; i < frames; ++i) {
        const int16_t left = int16_t(amplitude * std::sin(2 * M_PI * frequency * i / 44100));
        // The right channel is the left one inverted at half height (6000 becomes -3000), so
        // swapped or merged channels would change the bytes.
        const int16_t right = int16_t(-left / 2);
        data.append(reinterpret_cast<const char*>(&left), 2).append(reinterpret_cast<const char*>(&right), 2);
    }
    // These copy a number's bytes as they lie in memory, which gives the little-endian fields WAV
    // needs only on a little-endian machine.
    auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
    std::ofstream file(path, std::ios::binary);
    // The RIFF size leaves out its own first 8 bytes, hence 36 and not 44 on top of the data. The
    // header is exactly 44 bytes, the offset at which the tests below split files.
    file << "RIFF" << u32(36 + uint32_t(data.size())) << "WAVEfmt " << u32(16) << u16(1) << u16(2) << u32(44100)
         << u32(44100 * 4) << u16(4) << u16(16) << "data" << u32(uint32_t(data.size())) << data;
}

class SmallDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.m_strWindowTitle = "Vidmeld";
        app.LoadSkinImages();
    }

    // The text of the program's next message box, answered with OK.
    std::shared_ptr<std::string> AnswerBox()
    {
        // The answer is registered now but runs later, when the box opens, so the text lives in a
        // shared string that both the callback and the caller hold. It stays empty until then;
        // call this before the command that raises the box.
        auto text = std::make_shared<std::string>();
        dialogs.AnswerDialog(IDD_TIPDLG)
            .Do([text](HWND box) {
                // FromHandlePermanent finds only windows that already belong to a C++ object, so a
                // window that is not a CTipDlg adds nothing to the text. Lines are joined without
                // a separator.
                if (auto* tip = dynamic_cast<CTipDlg*>(CWnd::FromHandlePermanent(box)))
                    for (INT_PTR i = 0; i < tip->m_arrLines.GetSize(); ++i)
                        *text += tip->m_arrLines[i].str();
            })
            .Press(IDC_TIP_OK);
        return text;
    }

    TextCheckScope textCheck; // every dialog shows its texts whole and readable
    WindowTestDriver driver{1280, 800};
    // Built from the driver above, so it must be declared after it; members are destroyed in
    // reverse order, which ends this one first.
    DialogDriver dialogs{driver};
    CQorEditorApp app;
};

TEST_F(SmallDialogsTest, DurationTakesFromATenThousandthOfASecondToWhatTheRecordsHold)
{
    struct Case {
        const char* text;
        const char* message; // null when accepted
        float value;         // after the entry
        int64_t ms;          // of an accepted entry
    };
    const char* const range = "Please enter a number between 0.0001 and 1000000000000.";
    // Text that gives no finite float (1e39 is beyond the float range) leaves the value at the
    // default 4, while a number outside the limits is stored before it is refused. The lower bound
    // itself is refused. An accepted entry can still be 0 ms: 0.00011 s is 0.11 ms.
    const std::vector<Case> cases = {
        {"2.5", nullptr, 2.5f, 2500},
        {"2.3", nullptr, 2.3f, 2300},
        {"1.0005", nullptr, 1.0005f, 1000},
        {"0.00011", nullptr, 0.00011f, 0},
        {"1e9", nullptr, 1e9f, 1000000000000},
        {"1e12", nullptr, 1e12f, 999999995904000}, // the float nearest to the bound
        {"0", "Invalid duration.", 0.0f, 0},
        {"-1", "Invalid duration.", -1.0f, 0},
        {"0.0001", "Invalid duration.", 0.0001f, 0},
        {"abc", "Please enter a number.", 4.0f, 0},
        {"inf", "Please enter a number.", 4.0f, 0},
        {"nan", "Please enter a number.", 4.0f, 0},
        {"1e39", "Please enter a number.", 4.0f, 0},
        {"2e12", range, 2e12f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CDurationDlg dialog;
        std::shared_ptr<std::string> message;
        auto& answer = dialogs.AnswerDialog(IDD_DURATION);
        answer.SetText(IDC_DURATION_VALUE, c.text).Do([&](HWND window) {
            // The box opens and is answered inside the SendMessage below, so its answer has to be
            // registered first; the text is read as soon as that call returns.
            if (c.message)
                message = AnswerBox();
            ::SendMessageA(window, WM_COMMAND, IDOK, 0);
            // A refused entry keeps the dialog running, so it is cancelled here or DoModal would
            // not return. For an accepted one IDOK has already ended it, and the values are
            // checked after DoModal.
            if (c.message) {
                EXPECT_TRUE(::IsWindowVisible(window)) << "the dialog stays open";
                EXPECT_EQ(*message, c.message);
                EXPECT_EQ(dialog.m_fDuration, c.value);
                ::SendMessageA(window, WM_COMMAND, IDCANCEL, 0);
            }
        });
        EXPECT_EQ(dialog.DoModal(), c.message ? IDCANCEL : IDOK);
        if (!c.message) {
            EXPECT_EQ(dialog.m_fDuration, c.value);
            EXPECT_EQ(dialog.Milliseconds(), c.ms);
        }
    }
    // With no entry made, the default of 4.0 must show as plain "4", without decimals.
    CDurationDlg shown;
    EXPECT_EQ(shown.m_fDuration, 4.0f);
    dialogs.AnswerDialog(IDD_DURATION)
        .Do([&](HWND window) {
            char text[32] = {};
            ::GetDlgItemTextA(window, IDC_DURATION_VALUE, text, sizeof text);
            EXPECT_STREQ(text, "4");
            driver.SavePng(window, OutputPng("duration.png"));
        })
        .Press(IDCANCEL);
    EXPECT_EQ(shown.DoModal(), IDCANCEL);
}

TEST_F(SmallDialogsTest, TrackManagerProposesAPlaceAfterTheLastTrackOfTheKind)
{
    // The kinds are 2, 3, 2. Type 1 goes after the kind 3 track at index 1, so its position is 2;
    // names count from one, which makes it "Track3". Types 0 and 2 both land at the end, position
    // 3 and "Track4".
    std::vector<TrackRecord> tracks(3);
    tracks[0].SetKind(2);
    tracks[1].SetKind(3);
    tracks[2].SetKind(2);
    struct Case {
        int type;
        int position;
        const char* name;
    };
    for (const Case& c : {Case{0, 3, "Track4"}, Case{1, 2, "Track3"}, Case{2, 3, "Track4"}}) {
        CTrackManDlg dialog;
        // The dialog gets a bare pointer and a count, so the vector must outlive DoModal and must
        // not grow while it runs.
        dialog.m_pTracks = tracks.data();
        dialog.m_nTrackCount = int(tracks.size());
        dialogs.AnswerDialog(IDD_TRACKMAN)
            .SelectIndex(IDC_TRACKMAN_TYPE, c.type)
            .Do([&](HWND window) {
                // The list reports the choice as it closes.
                ::SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDC_TRACKMAN_TYPE, CBN_SELENDOK),
                               reinterpret_cast<LPARAM>(::GetDlgItem(window, IDC_TRACKMAN_TYPE)));
                char name[32] = {};
                ::GetDlgItemTextA(window, IDC_TRACKMAN_NAME, name, sizeof name);
                EXPECT_STREQ(name, c.name) << c.type;
                if (c.type == 1)
                    driver.SavePng(window, OutputPng("track-manager.png"));
            })
            .Press(IDOK);
        EXPECT_EQ(dialog.DoModal(), IDOK);
        // The results are read from the C++ object, which outlives the window that DoModal has
        // closed by now.
        EXPECT_EQ(dialog.m_nInsertPosition, c.position) << c.type;
        EXPECT_EQ(dialog.m_strTrackName, c.name);
        EXPECT_EQ(dialog.m_nTrackType, c.type);
    }
    // The two buttons on one row, centred, 10 pixels above the bottom.
    CTrackManDlg dialog;
    dialogs.AnswerDialog(IDD_TRACKMAN)
        .Do([&](HWND window) {
            CRect client, ok, cancel;
            ::GetClientRect(window, &client);
            // Window rectangles come in screen coordinates and must be converted before they can
            // be compared with the client area.
            dialog.m_btnOk.GetWindowRect(&ok);
            dialog.m_btnCancel.GetWindowRect(&cancel);
            dialog.ScreenToClient(&ok);
            dialog.ScreenToClient(&cancel);
            EXPECT_EQ(ok.bottom, client.bottom - 10);
            EXPECT_EQ(cancel.left, ok.right + 20);
            // The pair is centred as one block with its gap of 20: in a client 300 wide with
            // buttons of 80 it would start at (300 - 20 - 160) / 2 = 60. This relies on both
            // buttons having the same width.
            EXPECT_EQ(ok.left, (client.Width() - 20 - 2 * ok.Width()) / 2);
            char name[32] = {};
            ::GetDlgItemTextA(window, IDC_TRACKMAN_NAME, name, sizeof name);
            EXPECT_STREQ(name, "Track1") << "no tracks: the first";
        })
        .Press(IDCANCEL);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST_F(SmallDialogsTest, ColorTestPaintsRedAndBlueAtItsRectangles)
{
    // The values are COLORREF numbers with red in the lowest byte and blue in the third, so 255 is
    // pure red and 255 * 65536 = 16711680 is pure blue.
    CColorTestDlg dialog;
    dialogs.AnswerDialog(IDD_COLORTEST)
        .SetText(IDC_COLORTEST_VALUE1, "255")
        .SetText(IDC_COLORTEST_VALUE2, std::to_string(255 * 65536))
        .Click(IDC_COLORTEST_TEST)
        .Do([&](HWND window) {
            driver.Pump();
            CRect client;
            ::GetClientRect(window, &client);
            WindowPicture picture;
            ASSERT_TRUE(RenderWindowAlone(window, &picture));
            // The client's top-left within the picture (below the caption).
            CPoint origin(0, 0);
            ::ClientToScreen(window, &origin);
            CRect frame;
            ::GetWindowRect(window, &frame);
            // The picture covers the whole window with its frame and caption, so client points are
            // shifted by the distance from the window's corner to the client's.
            const int dx = origin.x - frame.left, dy = origin.y - frame.top;
            // The probes sit just inside and just outside the edges: 81 is filled and 79 is not,
            // the colour changes between rows 118 and 121, and the fill ends 10 pixels before the
            // right edge.
            EXPECT_EQ(picture.Pixel(dx + 81, dy + 81), RGB(255, 0, 0));
            EXPECT_EQ(picture.Pixel(dx + 81, dy + 118), RGB(255, 0, 0));
            EXPECT_EQ(picture.Pixel(dx + 81, dy + 121), RGB(0, 0, 255));
            EXPECT_EQ(picture.Pixel(dx + client.right - 11, dy + client.bottom - 1), RGB(0, 0, 255));
            EXPECT_NE(picture.Pixel(dx + 79, dy + 100), RGB(255, 0, 0));
            EXPECT_NE(picture.Pixel(dx + client.right - 9, dy + 100), RGB(255, 0, 0));
            driver.SavePng(window, OutputPng("color-test.png"));
            // OK does nothing.
            ::SendMessageA(window, WM_COMMAND, IDOK, 0);
            EXPECT_TRUE(::IsWindowVisible(window));
        })
        .Press(IDCANCEL);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.m_nColor1, 255u);
}

// Drive letters lead into a scratch folder, so "c:\media" is the folder c/media below it, and
// sound is written to a file there instead of a device. Both are set through the environment,
// which has to be in place before the first sound is opened.
class LabTest : public SmallDialogsTest {
protected:
    void SetUp() override
    {
        SmallDialogsTest::SetUp();
        setenv("VIDMELD_DRIVES", drives.Path().c_str(), 1);
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", (drives.Path() / "speaker.raw").c_str(), 1);
        // The sound output an earlier test opened on the host's driver
        // starts again on the file driver.
        WinMMShutdown();
        fs::create_directories(media);
    }
    void TearDown() override
    {
        // The output is shut down while the folder with its file still exists, and before the
        // variables go, so that a later test opens its sound afresh.
        WinMMShutdown();
        unsetenv("VIDMELD_DRIVES");
        unsetenv("SDL_AUDIODRIVER");
    }

    TempFolder drives;
    // Initialized from drives, so it must stay declared after it.
    fs::path media = drives.Path() / "c" / "media";
};

TEST_F(LabTest, HaloTextAndMixingAsSoxMixesOnTheScratchDrive)
{
    // The lengths differ, so the mix has to pad the shorter tone, and the peaks add up to at most
    // 11000, well within 16 bits, so no sample is clipped.
    WriteTone(media / "1_14s.wav", 440, 500, 6000);
    WriteTone(media / "soundTest03_14.wav", 660, 300, 5000);
    CLabDialg dialog;
    std::shared_ptr<std::string> first, second;
    dialogs.AnswerDialog(IDD_LAB)
        .Do([&](HWND window) {
            ::MoveWindow(window, 100, 100, 600, 420, TRUE);
            ::SendMessageA(window, WM_COMMAND, IDC_LAB_HALOTEXT, 0);
            driver.Pump();
            EXPECT_EQ(dialog.m_nTextEffect, 0);
            CRect client;
            ::GetClientRect(window, &client);
            EXPECT_EQ(dialog.m_rcDraw, CRect(20, 80, client.right - 20, client.bottom - 20));
            driver.SavePng(window, OutputPng("lab-halo-text.png"));
            // Each mix gets its own answer, registered just before its command, so the two texts
            // cannot run together in one string.
            first = AnswerBox();
            ::SendMessageA(window, WM_COMMAND, IDC_LAB_MIXAUDIO, 0);
            second = AnswerBox();
            ::SendMessageA(window, WM_COMMAND, IDC_LAB_MIXAUDIO, 0);
        })
        .Press(IDCANCEL);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(*first, "Ok");
    EXPECT_EQ(*second, "Ok");

    // sox with each input at full volume: the sum, the shorter padded.
    const fs::path reference = drives.Path() / "reference.wav";
    // -D turns dithering off; its random noise would make a comparison byte by byte impossible.
    ASSERT_EQ(RunTool({"sox", "-D", "-m", "-v", "1", (media / "1_14s.wav").string(), "-v", "1",
                       (media / "soundTest03_14.wav").string(), reference.string()}),
              0);
    const std::string mixed = ReadAll(media / "mixTest.wav"), expected = ReadAll(reference);
    // substr throws when its start lies past the end, so a reference shorter than its header has
    // to stop the test here.
    ASSERT_GT(expected.size(), 44u);
    // Two mixes appended after one header: the data twice.
    const std::string data = expected.substr(44);
    EXPECT_EQ(mixed.substr(0, 4), "RIFF");
    // The longer tone sets the length: 22050 frames are 88200 bytes, so the mixed file must have
    // 44 + 2 * 88200 = 176444 bytes.
    ASSERT_EQ(mixed.size(), 44 + 2 * data.size());
    EXPECT_EQ(mixed.substr(44, data.size()), data);
    EXPECT_EQ(mixed.substr(44 + data.size()), data);
}

TEST_F(LabTest, SetHeaderPutsTheHeaderBeforeTheDataAndMissingInputsFail)
{
    // The old file holds 4410 frames, 17640 bytes of data. The new one will hold 4000, so the size
    // check also shows that nothing of the old tone is left behind.
    WriteTone(media / "playaudioTest.wav", 440, 100, 6000);
    // Steps of 7 modulo 256 run through every byte value before they repeat, so lost, doubled or
    // shifted bytes show up in the comparison.
    std::string raw(4000, '\0');
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = char(i * 7);
    // The unnamed stream is closed at the end of this statement, so the data is on disk before the
    // dialog reads it.
    std::ofstream(media / "AudioResample_Exam_01.dat", std::ios::binary) << raw;
    CLabDialg dialog;
    std::shared_ptr<std::string> done, failed, silent;
    dialogs.AnswerDialog(IDD_LAB)
        .Do([&](HWND window) {
            done = AnswerBox();
            ::SendMessageA(window, WM_COMMAND, IDC_LAB_SETHEADER, 0);
            // With its data file gone the same command must fail, and the file written by the
            // first run must survive that.
            fs::remove(media / "AudioResample_Exam_01.dat");
            failed = AnswerBox();
            ::SendMessageA(window, WM_COMMAND, IDC_LAB_SETHEADER, 0);
            silent = AnswerBox();
            ::SendMessageA(window, WM_COMMAND, IDC_LAB_PLAYDATA, 0); // "c:\test00.wav" is missing
        })
        .Press(IDCANCEL);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(*done, "OK.");
    EXPECT_EQ(*failed, "It is failed.");
    EXPECT_EQ(*silent, "It is failed.");
    const std::string wav = ReadAll(media / "playaudioTest.wav");
    ASSERT_EQ(wav.size(), 44 + raw.size()) << "the second try kept the file";
    uint32_t dataSize = 0;
    // In a 44-byte header the data size is the last field, bytes 40 to 43.
    std::memcpy(&dataSize, wav.data() + 40, 4);
    EXPECT_EQ(dataSize, raw.size());
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(44), raw);
}

TEST_F(LabTest, SetHeaderThatCannotBeWrittenWholeKeepsTheOldFile)
{
    WriteTone(media / "playaudioTest.wav", 440, 100, 6000);
    const std::string before = ReadAll(media / "playaudioTest.wav");
    std::ofstream(media / "AudioResample_Exam_01.dat", std::ios::binary) << std::string(200000, 'x');
    // The file size limit applies to a whole process and a lowered hard limit cannot normally be
    // raised again, so it is set in a child and the test process keeps its own.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal kills a process that writes past the limit. Ignored, it lets the
        // write fail with an error, which is the case to be tested.
        signal(SIGXFSZ, SIG_IGN);
        // 50000 bytes lie well below the 200000 of data, so the write starts normally and breaks
        // off partway.
        rlimit limit{50000, 50000};
        setrlimit(RLIMIT_FSIZE, &limit);
        // _exit leaves without running destructors or exit handlers, so the child neither tears
        // down the fixture nor goes on with the other tests. The result travels in the exit code:
        // 0 for success, 3 for a reported failure.
        _exit(CLabDialg::PutHeaderBeforeData("c:\\media\\playaudioTest.wav", "c:\\media\\AudioResample_Exam_01.dat")
                  ? 0
                  : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // An exit status means something only after a normal exit; a child killed by a signal stops
    // the test here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3) << "the failed write is reported";
    EXPECT_EQ(ReadAll(media / "playaudioTest.wav"), before);
    // A partly written temporary file must not stay behind in the folder either.
    for (const auto& entry : fs::directory_iterator(media))
        EXPECT_EQ(entry.path().extension() == ".tmp", false) << entry.path();
}

TEST(SweepText, SegmentsEndExclusiveAndTheSplitFollowsTheTime)
{
    TextCheckScope textCheck;
    WindowTestDriver driver(1280, 600);
    HWND window = ::CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 1000, 200, nullptr, nullptr,
                                    nullptr, nullptr);
    driver.Pump(); // the window's own painting comes first
    CWnd host;
    // The CWnd only borrows the window. It must be detached before host goes out of scope, because
    // the CWnd destructor destroys a window that is still attached; the handle is then destroyed
    // once, by hand.
    host.Attach(window);
    CSweepText sweep;
    const char* texts[] = {"Sing ", "along ", "now"};
    const int durations[] = {1000, 500, 2000};
    // The 100 is the start time and the 3 the number of segments. The same arguments succeed
    // further down once a window is set, so only the missing window makes this call fail.
    EXPECT_FALSE(sweep.SetSegments(texts, durations, 100, 3)) << "no window yet";
    EXPECT_FALSE(sweep.Draw(0));
    sweep.SetWindow(&host);
    EXPECT_FALSE(sweep.SetSegments(texts, durations, 100, 0));
    EXPECT_FALSE(sweep.SetSegments(nullptr, durations, 100, 3));
    ASSERT_TRUE(sweep.SetSegments(texts, durations, 100, 3));
    EXPECT_EQ(sweep.m_strText, "Sing along now");
    // The segments follow each other without gaps: 100 to 1100, 1100 to 1600 and 1600 to 3600.
    EXPECT_EQ(sweep.m_segments[1].start, 1100);
    EXPECT_EQ(sweep.m_segments[2].end, 3600);
    struct Case {
        int time;
        int index;
        int offset;
    };
    // The times sit on both sides of each boundary. An end belongs to the next segment, so 1100 is
    // index 1 with offset 0, and 3600 lies past the last one and gives -1.
    for (const Case& c : {Case{99, -1, 0}, Case{100, 0, 0}, Case{1099, 0, 999}, Case{1100, 1, 0}, Case{1600, 2, 0},
                          Case{3599, 2, 1999}, Case{3600, -1, 0}}) {
        int offset = 0;
        EXPECT_EQ(sweep.FindSegment(c.time, &offset), c.index) << c.time;
        if (c.index >= 0) {
            EXPECT_EQ(offset, c.offset) << c.time;
        }
    }
    const int first = sweep.m_segments[0].width, second = sweep.m_segments[1].width;
    EXPECT_GT(first, 0);
    EXPECT_LT(sweep.m_nTotalWidth, 1000) << "the whole line shows";
    EXPECT_EQ(sweep.m_nTotalWidth, first + second + sweep.m_segments[2].width);
    // 1350 is 250 ms into the 500 ms segment, so the split lies halfway through "along ". The
    // product has to come before the division, as 250 / 500 is 0 in integers.
    EXPECT_EQ(sweep.SplitPosition(1350), first + second * 250 / 500);
    EXPECT_EQ(sweep.SplitPosition(5000), sweep.m_nTotalWidth) << "outside every segment: all filled";
    // Outside the segments Draw reports false, although the split position for the same time is
    // the full width.
    EXPECT_FALSE(sweep.Draw(5000));
    EXPECT_TRUE(sweep.DrawBuffered(1350));
    WindowPicture picture;
    ASSERT_TRUE(RenderWindowAlone(window, &picture));
    // Blue inside the filled part, light grey outside the letters.
    EXPECT_EQ(picture.Pixel(690, 190), RGB(192, 192, 192));
    SavePicturePng(picture, OutputPng("sweep-text.png").c_str());
    host.Detach();
    ::DestroyWindow(window);
}

// The window procedure below must convert to a plain function pointer, so its lambda can capture
// nothing and records the commands here.
std::vector<WPARAM> g_menuCommands;

TEST_F(SmallDialogsTest, ListMenuOfThreeItemsIs180PixelsHighAndSendsItsIdOnRelease)
{
    WNDCLASSA receiverClass{};
    receiverClass.lpszClassName = "MenuCommandReceiver";
    receiverClass.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_COMMAND)
            g_menuCommands.push_back(wp);
        return ::DefWindowProcA(w, m, wp, lp);
    };
    ::RegisterClassA(&receiverClass);
    // The receiver is never shown; it exists to take the WM_COMMAND messages of both menus.
    HWND receiver = ::CreateWindowExA(0, "MenuCommandReceiver", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                      nullptr, nullptr);
    std::vector<WPARAM>& commands = g_menuCommands;
    CMenuDlg menu;
    for (const char* text : {"Open", "Save", "Close"})
        menu.m_arrTexts.Add(text);
    // Texts and ids are parallel arrays: the item at index 1 shows "Save" and sends 502, so both
    // must be filled in the same order and to the same length.
    for (UINT id : {501u, 502u, 503u})
        menu.m_arrIds.Add(id);
    menu.m_hReceiver = receiver;
    // No button press follows the callback, because the release of the mouse has to end the menu
    // by itself.
    dialogs.AnswerDialog(IDD_MENUDLG).Do([&](HWND window) {
        CRect frame;
        ::GetWindowRect(window, &frame);
        EXPECT_EQ(frame.Height(), 180);
        ASSERT_EQ(menu.m_rcItems.size(), 3u);
        EXPECT_EQ(menu.m_rcItems[1].top, 60);
        // Mouse messages outside the menu reach it only while it holds the capture, and closing on
        // an outside press depends on that.
        EXPECT_EQ(::GetCapture(), window);
        driver.SavePng(window, OutputPng("list-menu.png"));
        // Three items share 180 pixels, so the second spans 60 to 120 and its centre lies at y =
        // 90.
        const CPoint item = menu.m_rcItems[1].CenterPoint();
        ::SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(item.x, item.y));
    });
    EXPECT_EQ(menu.DoModal(), IDOK);
    EXPECT_EQ(commands, std::vector<WPARAM>{502});

    // A press outside cancels.
    CMenuDlg outside;
    outside.m_arrTexts.Add("Only");
    outside.m_arrIds.Add(601);
    outside.m_hReceiver = receiver;
    // The point is negative in both directions. MAKELPARAM keeps just the low 16 bits of each, so
    // the menu has to read them back as signed numbers to see a point outside.
    dialogs.AnswerDialog(IDD_MENUDLG).Do([&](HWND window) {
        ::SendMessageA(window, WM_LBUTTONDOWN, 0, MAKELPARAM(-5, -5));
    });
    EXPECT_EQ(outside.DoModal(), IDCANCEL);
    // Still the one command of the first menu: cancelling sent nothing, not even for a menu with a
    // single item.
    EXPECT_EQ(commands.size(), 1u);
    ::DestroyWindow(receiver);
}

// The dialogs that nothing opens, each shown once and ended by its buttons.
TEST_F(SmallDialogsTest, DialogsThatNothingOpensShowAndEnd)
{
    // The dialogs live outside the loop because the table keeps pointers to them and the fields of
    // size are read after its dialog has closed.
    CAddAudioDlg dub;
    CAddBackMusicDlg music;
    CClipPropertyDlg properties;
    CEditFrameDlg frame;
    CExportVideoSizeDlg size;
    CStartDlg start;
    CTutorialDlg tutorial;
    struct Case {
        CDialog* dialog;
        WORD id;
        const char* png;
        int button;
    };
    const std::vector<Case> cases = {
        {&dub, IDD_ADDAUDIO, "dub.png", IDOK},
        {&music, IDD_ADDBACKMUSIC, "background-music.png", IDCANCEL},
        {&properties, IDD_CLIPPROPERTY, "clip-properties.png", IDOK},
        {&frame, IDD_EDITFRAME, "edit-frame.png", IDCANCEL},
        {&size, IDD_EXPORTVIDEOSIZE, "output-video-size.png", IDOK},
        {&start, IDD_START, "start-dialog.png", IDOK},
        {&tutorial, IDD_TUTORIAL, "tutorial-dialog.png", IDCANCEL},
    };
    for (const Case& c : cases) {
        dialogs.AnswerDialog(c.id)
            .Do([&](HWND window) {
                // A bound button does nothing.
                if (c.id == IDD_ADDAUDIO)
                    ::SendMessageA(window, WM_COMMAND, IDC_ADDAUDIO_FIRST, 0);
                EXPECT_TRUE(::IsWindowVisible(window)) << c.png;
                driver.SavePng(window, OutputPng(c.png));
            })
            .Press(c.button);
        // DoModal returns the id of the button that ended the dialog, so the table's button serves
        // as both the action and the expected result.
        EXPECT_EQ(c.dialog->DoModal(), c.button) << c.png;
    }
    // Nothing was entered before OK, so the width and the aspect flag must come back as 0 and
    // FALSE.
    EXPECT_EQ(size.m_strTitle, "Output Video Size");
    EXPECT_EQ(size.m_nWidth, 0);
    EXPECT_EQ(size.m_bKeepAspect, FALSE);
}

} // namespace
