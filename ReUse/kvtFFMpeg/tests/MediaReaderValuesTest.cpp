// The reader's 16-bit value pairs, picture drawing and saving, and its
// stored settings.
#include "EngineTestSupport.h"
#include "MediaFixtures.h"
#include "ReUse/kvtFFMpeg/MediaReader.h"

#include "Platform/Gdi/WinGdi.h"
#include "Platform/GdiPlus/GdiPlus.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace enginetest;

// Checks a CMediaReader against one small clip, a red 64x48 picture stream with an 8000 Hz sound
// stream, which is made on first use and then shared. Values returned as two 16-bit halves are put
// together again and compared with the full value. A grabbed picture is drawn into a memory bitmap
// and saved to disk, which works only after a grab. The settings test needs no clip and checks
// that texts are copied when they are set.
const std::string& Clip()
{
    static FixtureFolder folder{"readervalues"};
    static const std::string clip = [] {
        std::string path = folder / "red.avi";
        MakeCached({"-f", "lavfi", "-i", "color=red:s=64x48:r=25:d=1", "-f", "lavfi", "-i",
                    "sine=frequency=440:sample_rate=8000:duration=1", "-c:v", "mpeg4", "-q:v", "2", "-c:a",
                    "pcm_s16le", path});
        return path;
    }();
    return clip;
}

class MediaReaderValuesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Stops before the test body calls Clip, so no encoding is tried without the tool.
        if (!HaveFFmpegTool() || !LibrariesReady())
            GTEST_SKIP() << "needs Debian's ffmpeg tool and the FFmpeg libraries";
    }
};

TEST_F(MediaReaderValuesTest, PairsSplitTheFullValuesAndGiveTheirDefaultsOutside)
{
    CMediaReader reader;
    ASSERT_EQ(reader.Open(Clip().c_str()), 1);
    const int64_t duration = reader.GetStreamDurationMs(0);
    // A duration of 1000 ms gives 1000 low and 0 high; 70000 ms would give 4464 and 1.
    EXPECT_EQ(reader.GetStreamScaledDurationLow(0), duration & 0xFFFF);
    EXPECT_EQ(reader.GetStreamScaledDurationHigh(0), (duration >> 16) & 0xFFFF);
    const int64_t frameTime = reader.GetStreamFrameTimeMs(1);
    // Stream 1 is the sound, whose frame time can be worked out from its sample rate.
    EXPECT_EQ(reader.GetStreamFrameTimeLow(1) | (reader.GetStreamFrameTimeHigh(1) << 16), frameTime);
    EXPECT_EQ(reader.GetStreamScaledFrameTimeLow(1), reader.GetStreamFrameTimeLow(1));
    EXPECT_EQ(reader.GetStreamFrameTimeMs(0), 0); // a picture stream has no sample rate
    // Inside, the recorded start is 0; outside each gives its own value.
    struct Case {
        const char* name;
        // A pointer to the getter lets one loop run all the cases; name only labels a failure.
        int (CMediaReader::*get)(int);
        int outside;
    } cases[] = {
        {"FrameTimeLow", &CMediaReader::GetStreamFrameTimeLow, 0},
        {"FrameTimeHigh", &CMediaReader::GetStreamFrameTimeHigh, 0},
        {"ScaledFrameTimeHigh", &CMediaReader::GetStreamScaledFrameTimeHigh, 0},
        {"ScaledDurationLow", &CMediaReader::GetStreamScaledDurationLow, 0},
        {"ScaledStartLow", &CMediaReader::GetStreamScaledStartLow, -1},
        {"ScaledStartHigh", &CMediaReader::GetStreamScaledStartHigh, -1},
        {"StartUnitsHigh", &CMediaReader::GetStreamStartUnitsHigh, 0},
        {"ScaledStartUnitsLow", &CMediaReader::GetStreamScaledStartUnitsLow, -1},
        {"ScaledStartUnitsHigh", &CMediaReader::GetStreamScaledStartUnitsHigh, 0},
        {"ScaledStartUnits", &CMediaReader::GetStreamScaledStartUnits, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The clip has streams 0 and 1, so both indexes are just outside. The defaults differ
        // between getters, so code that tests for -1 cannot treat them all alike.
        for (int outside : {-1, 2})
            EXPECT_EQ((reader.*c.get)(outside), c.outside);
    }
    EXPECT_EQ(reader.GetStreamScaledStartLow(0), 0);
    EXPECT_EQ(reader.GetStreamScaledStartUnitsLow(0), 0);
    EXPECT_EQ(reader.GetStreamScaledStartUnitsF(0), 0.0);
    EXPECT_EQ(reader.GetStreamScaledStartUnitsF(5), 0.0);
}

TEST_F(MediaReaderValuesTest, GrabbedPictureIsDrawnSavedAndDescribed)
{
    // The outputs go next to the clip in a folder that may remain from an earlier run;
    // create_directories accepts one that exists.
    const std::string folder = Clip() + ".out";
    std::filesystem::create_directories(folder);
    CMediaReader reader;
    EXPECT_EQ(reader.DrawPicture(nullptr, 0, 0, 8, 8), 0); // nothing grabbed yet
    EXPECT_EQ(reader.SavePictureBmp((folder + "/none.bmp").c_str()), 0);
    ASSERT_EQ(reader.Open(Clip().c_str()), 1);
    // Moves away from the start, where the time stamps could be 0 and the checks on them below
    // would prove little.
    ASSERT_EQ(reader.Seek(400), 1);
    ASSERT_EQ(reader.GrabCurrentPicture(0), 1);
    EXPECT_GE(reader.GetPictureType(), 1); // a decoded picture has a type (I, P, B ...)
    const int64_t pts = reader.GetPicturePts();
    EXPECT_EQ(reader.GetPicturePtsLow() | (reader.GetPicturePtsHigh() << 16), pts & 0xFFFFFFFF);
    EXPECT_EQ(reader.GetPicturePacketPtsLow(), reader.GetPicturePtsLow());
    // Headers come before the first packet, so a real file position is above 0.
    EXPECT_GE(reader.GetPicturePacketPosLow() | (reader.GetPicturePacketPosHigh() << 16), 1);
    EXPECT_GT(reader.GetPicturePacketDtsLow() | (reader.GetPicturePacketDtsHigh() << 16), 0);

    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP target = CreateBitmap(32, 32, 1, 32, nullptr); // colour, not the monochrome default
    HGDIOBJ old = SelectObject(dc, target);
    // The picture fills columns and rows 8 to 23. Pixel (16, 16) lies inside and must be red,
    // while (2, 2) lies outside and must not be painted.
    EXPECT_EQ(reader.DrawPicture(dc, 8, 8, 16, 16), 1);
    const COLORREF inside = GetPixel(dc, 16, 16), outside = GetPixel(dc, 2, 2);
    EXPECT_GT(GetRValue(inside), 200);
    EXPECT_LT(GetGValue(inside), 40);
    EXPECT_EQ(GetRValue(outside), 0);
    // The old bitmap goes back first, because GDI does not delete a bitmap that is still selected
    // into a device context.
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);

    // Saving replaces a file that is there.
    HBITMAP picture = nullptr;
    reader.GrabFrameHBitmap(0, &picture);
    ASSERT_NE(picture, nullptr);
    for (const char* name : {"/a.bmp", "/a.jpg"}) {
        const std::string path = folder + name;
        // The unnamed stream is closed at the end of this line, so the save meets a finished file
        // and not one held open.
        std::ofstream(path) << "old contents";
        const int saved = std::string(name).ends_with("bmp") ? reader.SaveHBitmapBmp(picture, path.c_str())
                                                             : reader.SaveHBitmapJpeg(picture, path.c_str());
        EXPECT_EQ(saved, 1);
        std::ifstream in(path, std::ios::binary);
        // Starts as zeros, so an empty file fails the check as well. A BMP begins with the letters
        // BM, a JPEG with the byte 0xFF.
        char head[2] = {};
        in.read(head, 2);
        if (std::string(name).ends_with("bmp"))
            EXPECT_EQ(std::string(head, 2), "BM");
        else
            EXPECT_EQ(static_cast<unsigned char>(head[0]), 0xFF);
    }
}

// Uses no fixture, since the settings need neither a file nor the tool.
TEST(MediaReaderSettings, StoredSettingsKeepCopiesAndDefaults)
{
    CMediaReader reader;
    EXPECT_EQ(reader.GetProperty1(), 0);
    EXPECT_EQ(reader.GetProperty2(), 0);
    EXPECT_EQ(reader.GetProperty3(), 20000);
    reader.SetProperty3(5);
    EXPECT_EQ(reader.GetProperty3(), 5);
    char text[] = "first";
    reader.SetOptionTexts(text, "second");
    // Changes the caller's array after the call. If the reader had kept the pointer, the text
    // would now read "Xirst".
    text[0] = 'X';
    EXPECT_STREQ(reader.GetOptionText(0), "first");
    reader.SetOptionTexts("again", nullptr); // replaces both
    EXPECT_STREQ(reader.GetOptionText(0), "again");
    // A null text clears its slot, so "second" must not survive.
    EXPECT_EQ(reader.GetOptionText(1), nullptr);
    reader.SetOptionText3("third");
    EXPECT_STREQ(reader.GetOptionText(2), "third");
    // Slots 0 and 1 come from SetOptionTexts and slot 2 from SetOptionText3; index 3 gives null.
    EXPECT_EQ(reader.GetOptionText(3), nullptr);
    // No picture record: the pairs are 0.
    EXPECT_EQ(reader.GetPicturePacketPosLow(), 0);
}

} // namespace
