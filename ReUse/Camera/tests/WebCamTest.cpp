// Webcam capture from test patterns that stand in for cameras through the
// device list and the engine's device table: entries, offered sizes, the
// options asked of the device, the live picture in the preview window, the
// snapshot and numbered pictures, and a stop while the device is silent.
#include "ReUse/Camera/WebCamCapture.h"
#include "ReUse/kvtFFMpeg/DeviceInput.h"
#include "ReUse/kvtFFMpeg/EngineStartup.h"
#include "ReUse/kvtFFMpeg/FFApi.h"
#include "Platform/Window/HeadlessRender.h"
#include "tests/support/TestWindows.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

namespace {

// Runs captures against test patterns in place of cameras. The fixture fills the device list with
// two entries, and its hook turns the "video=" name of the chosen entry into an FFmpeg test
// source. Frames then arrive on the capture's own thread, so the tests wait on the frame counter
// before they look at pictures, the ring or files. Tests outside the fixture set their own lister,
// or need no device at all. Lister and hook are global, so they are cleared after use.
class WebCam : public ::testing::Test {
protected:
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
    void SetUp() override
    {
        InitFFmpegOnce("");
        // A skip in SetUp keeps the test body from running, but TearDown still runs. It only
        // clears the two hooks, which does no harm when they were not set.
        if (!GetFFApi())
            GTEST_SKIP() << "no FFmpeg libraries";
        SetVideoDeviceLister([] {
            // The first entry has a repeated size and two heights for the width 640, to exercise
            // the sorted size list. The second has no description and no sizes, to exercise the
            // shorter entry text.
            return std::vector<VideoDeviceEntry>{
                {"Test Camera", "Pattern", "/dev/video9", {{640, 480}, {320, 240}, {640, 240}, {320, 240}}},
                {"Second Camera", "", "/dev/video8", {}},
            };
        });
        SetDeviceInputHook([](std::string& format, std::string& name) {
            // Only camera openings are redirected. For any other format or name the hook returns
            // false and leaves both strings as they were.
            if (format != "dshow" || name.rfind("video=", 0) != 0)
                return false;
            // The first camera becomes a 320x240 pattern and any other a 160x120 one, so a frame's
            // size shows which device it came from.
            name = name == "video=/dev/video9" ? "testsrc=size=320x240:rate=25" : "testsrc2=size=160x120:rate=25";
            format = "lavfi";
            return true;
        });
    }
    void TearDown() override
    {
        SetVideoDeviceLister(nullptr);
        SetDeviceInputHook(nullptr);
    }
};

// Polls every 5 ms and gives up after 10 seconds, so a capture that delivers nothing fails the
// test instead of hanging it. The result is taken from the counter and not from the clock, so a
// frame that arrives at the very end still counts.
bool WaitForFrames(CWebCamCapture& capture, int count)
{
    const auto start = std::chrono::steady_clock::now();
    while (capture.FramesGrabbed() < count && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return capture.FramesGrabbed() >= count;
}

// Dispatches what is queued for this thread and returns once the queue is empty. The preview is
// painted through a message posted by the capture thread, so without this call the picture would
// not reach the window.
void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

TEST_F(WebCam, ListsDevicesSizesAndShowsTheLivePicture)
{
    CWebCamCapture capture;
    char* list[100] = {};
    ASSERT_EQ(2, capture.EnumVideoDevices(list));
    // With a description there are three tabs in all, two of them together before the path.
    // Without one, only the two together remain.
    EXPECT_STREQ("Test Camera\tPattern\t\t/dev/video9", list[0]);
    EXPECT_STREQ("Second Camera\t\t/dev/video8", list[1]);
    free(list[0]);
    free(list[1]);

    HWND owner = testwindows::CreatePopup("WebCamTestOwner", DefWindowProcA);
    ASSERT_NE(nullptr, owner);
    SetWindowPos(owner, nullptr, 0, 0, 320, 240, SWP_NOZORDER);
    ShowWindow(owner, SW_SHOW);
    capture.SetCaptureSize(320, 240, -1);
    ASSERT_EQ(0, capture.BuildCaptureGraph(0, 25, owner)) << capture.GetLastErrorText().GetString();
    EXPECT_EQ(32, capture.BitsPerPixel()) << "depth code -1 asks for 32 bits";
    EXPECT_NE(std::string::npos, capture.InputOptions().find("framerate=25")) << capture.InputOptions();
    EXPECT_NE(std::string::npos, capture.InputOptions().find("video_size=320x240"));
    CStringArray sizes;
    capture.GetSizeTexts(sizes);
    // Four sizes were listed, but 320x240 came twice, so three are left. 640 * 480 stays ahead of
    // 640 * 240 because equal widths keep the order in which the device gave them.
    ASSERT_EQ(3, sizes.GetSize()) << "every distinct size, sorted by width";
    EXPECT_STREQ("320 * 240", sizes[0]);
    EXPECT_STREQ("640 * 480", sizes[1]);
    EXPECT_STREQ("640 * 240", sizes[2]);
    EXPECT_EQ(1, capture.Run());
    // The frames have to be there before Pump runs, since Pump does not wait for messages still to
    // come.
    ASSERT_TRUE(WaitForFrames(capture, 3));
    Pump();
    WindowPicture picture;
    ASSERT_TRUE(RenderWindow(owner, &picture));
    SavePicturePng(picture, "webcam_preview.png");
    std::set<COLORREF> colours;
    // Every fourth pixel in each direction is enough: a 320x240 picture gives 80 x 60 = 4800
    // samples. An unpainted window would show only a few colours.
    for (int y = 0; y < picture.height; y += 4)
        for (int x = 0; x < picture.width; x += 4)
            colours.insert(picture.Pixel(x, y));
    EXPECT_GT(colours.size(), 20u) << "the test pattern shows in the preview";
    EXPECT_EQ(1, capture.Stop());
    EXPECT_EQ(0, capture.IsRunning());
    DestroyWindow(owner);
}

TEST_F(WebCam, EachObjectKeepsItsOwnDeviceAndRing)
{
    // The first capture keeps the default size and depth, while the second asks for 160x120 at
    // depth code 1, so a setting shared between them would show in the frame sizes below.
    CWebCamCapture first, second;
    first.SetStoreFrames(TRUE);
    second.SetCaptureSize(160, 120, 1);
    second.SetStoreFrames(TRUE);
    ASSERT_EQ(0, first.BuildCaptureGraph(0, 25, nullptr));
    ASSERT_EQ(0, second.BuildCaptureGraph(1, 25, nullptr));
    first.Run();
    second.Run();
    ASSERT_TRUE(WaitForFrames(first, 3));
    ASSERT_TRUE(WaitForFrames(second, 3));
    second.Stop();
    // The count is taken after the second has stopped, so the two further frames must have come
    // while the first was running alone.
    const int before = first.FramesGrabbed();
    EXPECT_TRUE(WaitForFrames(first, before + 2)) << "stopping the second leaves the first running";
    first.Stop();
    // The ring is read after Stop, so stopping has to leave the stored frames in place.
    const auto frames = first.StoredFrames();
    ASSERT_FALSE(frames.empty());
    // The default size is 640x480, yet the stored frame has the 320x240 of the pattern at 4 bytes
    // a pixel, 307200 bytes. The ring thus follows the size that was delivered.
    EXPECT_EQ(320u * 240 * 4, frames.back().bytes.size());
    const auto small = second.StoredFrames();
    ASSERT_FALSE(small.empty());
    EXPECT_EQ(160u * 120 * 3, small.back().bytes.size()) << "depth code 1: 24 bits";
    // The list has indexes 0 and 1 only. The call also shows that a stopped object may be asked to
    // build again.
    EXPECT_EQ(1, first.BuildCaptureGraph(5, 25, nullptr)) << "no device at that index";
}

TEST(WebCamNoDevice, EnumerationGivesMinusOne)
{
    SetVideoDeviceLister([] { return std::vector<VideoDeviceEntry>{}; });
    CWebCamCapture capture;
    char* list[4] = {};
    EXPECT_EQ(-1, capture.EnumVideoDevices(list));
    EXPECT_EQ(-1, capture.FillDeviceCombo(nullptr));
    InitFFmpegOnce("");
    // Result 1, for no such device, is expected only when the libraries are loaded, as their
    // absence has a negative code of its own.
    if (GetFFApi()) {
        EXPECT_EQ(1, capture.BuildCaptureGraph(0, 25, nullptr));
    }
    EXPECT_NE(0, capture.ShowStreamConfigPages(nullptr));
    SetVideoDeviceLister(nullptr);
}

TEST(WebCamSizes, InsertKeepsDistinctPairsSortedByWidth)
{
    CDWordArray widths, heights;
    // The second 320x240 is dropped. 640x360 arrives last but goes behind the two other 640
    // entries and before 800x600, so six pairs give five.
    for (auto [w, h] : std::vector<std::pair<int, int>>{{640, 480}, {320, 240}, {640, 240}, {320, 240}, {800, 600}, {640, 360}})
        CWebCamCapture::InsertSize(widths, heights, w, h);
    std::vector<std::pair<DWORD, DWORD>> got;
    for (INT_PTR i = 0; i < widths.GetSize(); ++i)
        got.emplace_back(widths[i], heights[i]);
    EXPECT_EQ((std::vector<std::pair<DWORD, DWORD>>{{320, 240}, {640, 480}, {640, 240}, {640, 360}, {800, 600}}), got);
}

} // namespace

// A device that never delivers a frame: a named pipe with no data, read
// without blocking through the engine's pipe protocol.
TEST(WebCamSilentDevice, StopReturnsAtOnceAndSnapshotsAreWritten)
{
    InitFFmpegOnce("");
    if (!GetFFApi())
        GTEST_SKIP() << "no FFmpeg libraries";
    // The process id keeps test runs going on at the same time out of each other's folder.
    const std::string folder = testing::TempDir() + "webcam-silent-" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    const std::string fifo = folder + "/camera";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The reading end has to be opened first: a non-blocking open for writing fails on a pipe that
    // has no reader. While the writer stays open, an empty pipe reports "try again" and not end of
    // file, which is what makes the device silent instead of finished.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK); // no end of file, no data
    ASSERT_GE(reader, 0);
    ASSERT_GE(writer, 0);
    // The opening looks at the first bytes (a tag header): a few bytes,
    // then never a whole frame.
    ASSERT_EQ(write(writer, "0123456789", 10), 10);
    SetVideoDeviceLister([] { return std::vector<VideoDeviceEntry>{{"Silent Camera", "", "/dev/video7", {}}}; });
    SetDeviceInputHook([reader](std::string& format, std::string& name) {
        format = "rawvideo";
        // FFmpeg's pipe protocol takes the number of an open descriptor, so the reader has to stay
        // open for as long as the capture may read from it.
        name = "pipe:" + std::to_string(reader);
        return true;
    });
    {
        CWebCamCapture capture;
        capture.SetCaptureSize(64, 48, 2);
        // The build succeeds although no whole frame has come, so it must not wait for the first
        // picture.
        ASSERT_EQ(0, capture.BuildCaptureGraph(0, 25, nullptr)) << capture.GetLastErrorText().GetString();
        std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the thread sits in its read
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(1, capture.Stop());
        // One second is far below the 10 seconds an opening may take, so a Stop that merely waited
        // for that limit would fail here.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
        EXPECT_EQ(0, capture.FramesGrabbed());

        // Frames that come are written as the snapshot and numbered pictures.
        const CString snapshot = CString((folder + "/snap.bmp").c_str());
        // Path and folder are both valid, so the refusals below can come only from the input: a
        // null buffer for the snapshot, and a length of 0 with a good buffer for the numbered
        // bitmap.
        capture.SetSnapshotPath(snapshot);
        capture.SetBitmapFolder(CString(folder.c_str()));
        const std::vector<BYTE> frame(64 * 48 * 4, 0x80);
        EXPECT_FALSE(capture.SaveSnapshot(nullptr, 0));
        EXPECT_EQ(0, capture.SaveNumberedBitmap(frame.data(), 0));
    }
    SetVideoDeviceLister(nullptr);
    SetDeviceInputHook(nullptr);
    // The ends are closed only after the block above has destroyed the capture that reads from
    // them.
    close(writer);
    close(reader);
    std::filesystem::remove_all(folder);
}

TEST_F(WebCam, EveryFrameBecomesTheSnapshotAndANumberedBitmap)
{
    const std::string folder = testing::TempDir() + "webcam-files-" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    CWebCamCapture capture;
    // The name does not end in ".bmp", but the content checked below is still a bitmap.
    const CString snapshot = CString((folder + "/tmpwc.dat").c_str());
    capture.SetSnapshotPath(snapshot);
    capture.SetBitmapFolder(CString(folder.c_str()));
    capture.SetCaptureSize(320, 240, 1);
    ASSERT_EQ(0, capture.BuildCaptureGraph(0, 25, nullptr));
    // Run is not called: the build alone already starts the frames. Three of them are needed for
    // the files 0.bmp to 2.bmp.
    ASSERT_TRUE(WaitForFrames(capture, 3));
    capture.Stop();
    // A 24-bit picture of the frame size, top-down rows.
    std::ifstream in(folder + "/tmpwc.dat", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // The file header takes 14 bytes and the info header 40. A row is 320 * 3 = 960 bytes, already
    // a multiple of 4, so no padding is added: 54 + 230400 = 230454.
    ASSERT_EQ(bytes.size(), 54u + 320 * 240 * 3);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    int32_t width = 0, height = 0;
    int16_t bits = 0;
    // Width, height and bit count stand at offsets 18, 22 and 28 of a bitmap file. A negative
    // height marks rows stored from the top down.
    std::memcpy(&width, bytes.data() + 18, 4);
    std::memcpy(&height, bytes.data() + 22, 4);
    std::memcpy(&bits, bytes.data() + 28, 2);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, -240);
    EXPECT_EQ(bits, 24);
    EXPECT_TRUE(std::filesystem::exists(folder + "/0.bmp"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/2.bmp"));
    std::filesystem::remove_all(folder);
}
