// The player binding: without a player it answers as a library that is not
// loaded; with one installed it starts with the argument vectors the helpers
// build, forwards operations with the instance handle last, and saves the
// player's current picture.
#include "EngineTestSupport.h"

#include "ReUse/kvtFFMpeg/FFPlayLib.h"

#include <cstring>
#include <filesystem>
#include <map>

namespace {

using namespace enginetest;
using V = std::vector<std::string>;

struct FakePlayer : IMediaPlayerBackend {
    bool IsLoaded() override { return true; }
    int FindIdleHandle() override { return 3; }
    int StartPlay(const std::vector<std::string>& arguments, HWND, int, int handle, int, int, int) override
    {
        started = arguments;
        startHandle = handle;
        return 5;
    }
    bool Call(const char* name, const std::vector<int64_t>& arguments, int handle, int* result) override
    {
        calls.push_back({name, arguments, handle});
        // Plays an operation the player does not offer; the binding turns this false into -1.
        if (std::string(name) == "Missing")
            return false;
        *result = std::string(name) == "GetPaused" ? 0x100 : 42; // a flag reads the low byte only
        return true;
    }
    AVFrame* CurrentFrame(int) override { return frame; }

    struct CallRecord {
        std::string name;
        std::vector<int64_t> arguments;
        int handle;
    };
    std::vector<CallRecord> calls;
    V started;
    int startHandle = -2;
    AVFrame* frame = nullptr;
};

// The backend is global and points at a player local to the test. The destructor takes it out even
// when an ASSERT leaves the test early.
struct Installed {
    explicit Installed(IMediaPlayerBackend* player) { SetMediaPlayerBackend(player); }
    ~Installed() { SetMediaPlayerBackend(nullptr); }
};

TEST(FFPlayLib, WithoutAPlayerEverythingAnswersNotLoaded)
{
    CFFPlayLib binding;
    // The two start calls answer 0 here, while the handle and the forwarded operations answer -1.
    EXPECT_EQ(binding.StartPlayFile("clip.mp4", nullptr), 0);
    EXPECT_EQ(binding.StartPlayArgs({"cc", "clip.mp4"}, nullptr), 0);
    EXPECT_EQ(binding.Handle(), -1);
    EXPECT_EQ(binding.Pause(), -1);
    EXPECT_EQ(binding.GetPaused(), FALSE);
    EXPECT_EQ(binding.LocateAt(1, 2), -1);
    EXPECT_EQ(binding.Quit(), -1);
    binding.Stop(true);
    EXPECT_EQ(binding.SaveCurrentFrameBmp("/tmp/never.bmp"), 0);
    EXPECT_FALSE(std::filesystem::exists("/tmp/never.bmp"));
    EXPECT_STREQ(binding.GetVersion(), "6.4.0.1");
    EXPECT_EQ(binding.DrawBitmapToDC(nullptr, nullptr, 0, 0, 10, 10, 1), 0);
    EXPECT_EQ(binding.Unload(), 0);
}

TEST(FFPlayLib, StartVectors)
{
    // The size comes from the edges: 330 - 10 = 320 wide and 260 - 20 = 240 high.
    RECT rect{10, 20, 330, 260};
    EXPECT_EQ(CFFPlayLib::RectArguments("a b.mp4", {"-an"}, rect),
              (V{"cc.exe", "-an", "-x", "320", "-y", "240", "a b.mp4"}));
    // Runs of spaces separate options and give no empty arguments. The file name is not split, as
    // "a b.mp4" above shows.
    EXPECT_EQ(CFFPlayLib::OptionArguments("f.avi", "  -fs   -an ", rect),
              (V{"cc.exe", "-fs", "-an", "-x", "320", "-y", "240", "f.avi"}));
    EXPECT_EQ(CFFPlayLib::OptionArguments("f.avi", "", rect), (V{"cc.exe", "-x", "320", "-y", "240", "f.avi"}));
}

TEST(FFPlayLib, APlayerIsStartedAndReceivesTheHandleLast)
{
    FakePlayer player;
    // Declared after the player, so it is destroyed first and the backend never points at a dead
    // player.
    Installed installed(&player);
    CFFPlayLib binding;
    EXPECT_EQ(binding.StartPlayFile("clip.mp4", nullptr), 5);
    EXPECT_EQ(player.started, (V{"cc", "clip.mp4"}));
    // The 5 above is the player's answer to the start; the handle is the 3 that FindIdleHandle
    // gave.
    EXPECT_EQ(binding.Handle(), 3);
    EXPECT_EQ(StartPlayWithRect("c.mp4", nullptr, {}, 0, 0, 64, 48, binding), 0);
    EXPECT_EQ(player.started, (V{"cc.exe", "-x", "64", "-y", "48", "c.mp4"}));

    // The flag travels as the number 1 among the arguments, and the handle is passed apart from
    // them.
    EXPECT_EQ(binding.Seek(1, 2, 3, true), 42);
    EXPECT_EQ(binding.SetAudioVolume(-5), 42);
    EXPECT_EQ(binding.GetPaused(), FALSE); // 0x100: the low byte is 0
    EXPECT_EQ(binding.Forward("Missing"), -1);
    // Stops the test before the indexing below if fewer calls were recorded.
    ASSERT_GE(player.calls.size(), 3u);
    EXPECT_EQ(player.calls[0].name, "Seek");
    EXPECT_EQ(player.calls[0].arguments, (std::vector<int64_t>{1, 2, 3, 1}));
    EXPECT_EQ(player.calls[0].handle, 3);
    EXPECT_EQ(player.calls[1].arguments, (std::vector<int64_t>{-5}));
}

TEST(FFPlayLib, SavesThePlayersCurrentPicture)
{
    if (!LibrariesReady())
        GTEST_SKIP() << "needs the FFmpeg libraries";
    const FFApi* api = GetFFApi();
    FakePlayer player;
    Installed installed(&player);
    AVFrame* frame = api->av_frame_alloc();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = 32;
    frame->height = 24;
    ASSERT_GE(api->av_frame_get_buffer(frame, 0), 0);
    for (int p = 0; p < 3; ++p)
        std::memset(frame->data[p], p ? 128 : 200, static_cast<size_t>(frame->linesize[p]) * (p ? 12 : 24));
    player.frame = frame;
    TempFolder folder("playlib");
    CFFPlayLib binding;
    binding.StartPlayFile("x.mp4", nullptr);
    EXPECT_EQ(binding.SaveCurrentFrameBmp((folder / "f.bmp").c_str()), 1);
    EXPECT_EQ(binding.SaveCurrentFrameJpg((folder / "f.jpg").c_str()), 1);
    // The pixels alone take 32 * 24 * 3 = 2304 bytes at three bytes each, and the headers come on
    // top.
    EXPECT_GT(std::filesystem::file_size(folder / "f.bmp"), 32u * 24u * 3u);
    EXPECT_TRUE(std::filesystem::exists(folder / "f.jpg"));
    api->av_frame_free(&frame);
}

} // namespace
