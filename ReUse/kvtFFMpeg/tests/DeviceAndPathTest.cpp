// The capture-device table and the mapping of command-line file names.
#include "EngineTestSupport.h"

#include "ReUse/kvtFFMpeg/DeviceInput.h"
#include "ReUse/kvtFFMpeg/EngineInternal.h"

#include <cstdlib>
#include <fstream>

using namespace enginetest;

// Checks two translations of input names and one file read. MapDeviceInput rewrites a format and a
// name in place, and the table compares both afterwards. EngineFilePath returns a mapped copy, and
// the paths it must leave alone stand beside those it must change. The last test reads a file
// through the engine's command utilities and looks at the bytes, the error code and the log.
TEST(DeviceInputTest, WindowsCaptureInputsMapToLinuxDevices)
{
    ASSERT_TRUE(LibrariesReady());
    const FFApi& api = *GetFFApi();
    // The expected audio format depends on how the libraries were built: pulse if they have that
    // input, otherwise alsa.
    const std::string audioFormat = api.av_find_input_format("pulse") ? "pulse" : "alsa";
    struct Case {
        const char* format;
        const char* name;
        std::string mappedFormat;
        const char* mappedName;
    } cases[] = {
        {"dshow", "Microphone (USB)", audioFormat, "Microphone (USB)"},
        {"dshow", "audio=\"Line In\"", audioFormat, "Line In"},
        {"dshow", "audio=", audioFormat, "default"},
        {"dshow", "video=/dev/video2", "video4linux2", "/dev/video2"},
        {"vfwcap", "1", "video4linux2", "/dev/video1"},
        {"lavfi", "testsrc", "lavfi", "testsrc"},
        {"matroska", "a.mkv", "matroska", "a.mkv"},
    };
    for (const Case& c : cases) {
        std::string format = c.format, name = c.name, error;
        // Both strings go in and come out: "audio=\"Line In\"" must lose its prefix and quotes,
        // and an empty name after "audio=" becomes "default".
        ASSERT_TRUE(MapDeviceInput(api, format, name, error)) << c.name;
        EXPECT_EQ(format, c.mappedFormat) << c.name;
        EXPECT_EQ(name, c.mappedName) << c.name;
    }
    // One name that asks for picture and sound together would need two inputs, so it is refused.
    std::string format = "dshow", name = "video=Cam:audio=Mic", error;
    EXPECT_FALSE(MapDeviceInput(api, format, name, error));
    EXPECT_NE(error.find("two inputs"), std::string::npos);
    format = "vfwcap";
    // A vfwcap name is a device number, as "1" gave /dev/video1 above; "cam" has no number to use.
    name = "cam";
    EXPECT_FALSE(MapDeviceInput(api, format, name, error));
}

TEST(EngineFilePathTest, OnlyWindowsStylePathsAreMapped)
{
    TempFolder folder("paths");
    // The variable names the folder that holds one subfolder per drive letter, so "c:\" becomes
    // its subfolder "c". It is process-wide and is therefore unset at the end.
    setenv("VIDMELD_DRIVES", folder.path.c_str(), 1);
    EXPECT_EQ(EngineFilePath("/tmp/a.mkv"), "/tmp/a.mkv");
    EXPECT_EQ(EngineFilePath("pipe:"), "pipe:");
    EXPECT_EQ(EngineFilePath("http://host/a\\b"), "http://host/a\\b");
    EXPECT_EQ(EngineFilePath("testsrc=size=64x48"), "testsrc=size=64x48");
    EXPECT_EQ(EngineFilePath("c:\\ffmpeg\\debug.log"), (folder.path / "c" / "ffmpeg" / "debug.log").string());
    // The disk has "rec" while the path says "REC": the expected result takes the spelling found
    // on disk.
    fs::create_directories(folder.path / "rec");
    EXPECT_EQ(EngineFilePath((folder.path.string() + "\\REC\\voice.wav").c_str()),
              (folder.path / "rec" / "voice.wav").string());
    unsetenv("VIDMELD_DRIVES");
}

TEST(EngineFilePathTest, WholeFilesAreReadWithATerminatingZero)
{
    ASSERT_TRUE(LibrariesReady());
    TempFolder folder("whole");
    { std::ofstream(folder / "stats.log") << "pass data"; }
    CFFMpeg engine;
    LogCapture log(engine);
    ASSERT_TRUE(engine.LoadApi());
    std::vector<uint8_t> buffer;
    ASSERT_EQ(engine.CmdUtils().ReadWholeFileToBuffer((folder / "stats.log").c_str(), buffer), 0);
    // The length 10 takes in the literal's own zero after its nine characters, so the buffer must
    // hold ten bytes.
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), std::string("pass data", 10));
    EXPECT_EQ(engine.CmdUtils().ReadWholeFileToBuffer((folder / "none.log").c_str(), buffer), AVERROR(ENOENT));
    EXPECT_TRUE(log.Has("Cannot read file '" + (folder / "none.log") + "': No such file or directory\n"));
}
