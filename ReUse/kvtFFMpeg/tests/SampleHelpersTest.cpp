// Sample block helpers of the pipeline, and the stand-in media component.
#include "EngineTestSupport.h"

using namespace enginetest;

namespace {

TEST(SampleHelpersTest, PlanesAndLineSizesFollowTheFormat)
{
    ASSERT_TRUE(LibrariesReady());
    const FFApi& api = *GetFFApi();
    // The line size is that of one plane: 1024 samples x 2 channels x 2 bytes = 4096 interleaved,
    // but 1000 x 4 bytes = 4000 for each planar channel. The alignment of 1 passed below adds no
    // padding.
    struct Case {
        AVSampleFormat format;
        int channels;
        int samples;
        int planes;
        int lineSize;
    } cases[] = {
        {AV_SAMPLE_FMT_S16, 2, 1024, 1, 4096},  // interleaved: one plane
        {AV_SAMPLE_FMT_FLTP, 6, 1000, 6, 4000}, // planar: one plane per channel
        {AV_SAMPLE_FMT_U8, 1, 7, 1, 7},
    };
    for (const Case& c : cases) {
        uint8_t* planes[8] = {};
        int lineSize = 0;
        ASSERT_EQ(AllocSampleBuffer(api, planes, &lineSize, c.channels, c.samples, c.format, 1), 0);
        EXPECT_EQ(lineSize, c.lineSize);
        // Entries beyond the format's planes must stay null.
        for (int p = 0; p < 8; ++p)
            EXPECT_EQ(planes[p] != nullptr, p < c.planes) << p;
        if (c.planes > 1) {
            // The planes lie back to back in one block, so freeing planes[0] below releases them
            // all.
            EXPECT_EQ(planes[1] - planes[0], c.lineSize);
        }
        // Silence: zero for signed formats, 0x80 for unsigned 8-bit.
        uint8_t silent = c.format == AV_SAMPLE_FMT_U8 ? 0x80 : 0;
        for (int p = 0; p < c.planes; ++p)
            for (int i = 0; i < c.lineSize; ++i)
                ASSERT_EQ(planes[p][i], silent);

        uint8_t* again[8] = {};
        int againSize = 0;
        // Lays pointers over the existing block without allocating. The value returned is one
        // plane's size: 4000 for the six-channel case, not 24000.
        EXPECT_EQ(FillSampleArrays(api, again, &againSize, planes[0], c.channels, c.samples, c.format, 1), c.lineSize);
        EXPECT_EQ(again[c.planes - 1], planes[c.planes - 1]);
        api.av_free(planes[0]);
    }
    uint8_t* planes[8] = {};
    int lineSize = 0;
    // Zero channels must fail and leave no pointer behind.
    EXPECT_LT(AllocSampleBuffer(api, planes, &lineSize, 0, 16, AV_SAMPLE_FMT_S16, 1), 0);
    EXPECT_EQ(planes[0], nullptr);
}

TEST(SampleHelpersTest, SmallHelpersAndStubClasses)
{
    EXPECT_STREQ(TextOrDefault(nullptr, "none"), "none");
    EXPECT_STREQ(TextOrDefault("x", "none"), "x");

    CMediaStub stub;
    stub.Initialize();
    stub.SetParameter3(7);
    // The stub drops the 7 and still answers 0.
    EXPECT_EQ(stub.GetParameter3(), 0);
    stub.Release();
    EXPECT_STREQ(stub.GetVersion(), "1.2.0.1");
}

} // namespace
