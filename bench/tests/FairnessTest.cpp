// The benchmarks' fairness check: pictures within a PSNR bound, bytes,
// counts, settings read back from JPEG streams and x264 output, and what a
// pair shows over alike and unlike work.
#include "bench/Fairness.h"

#include <gtest/gtest.h>

#include <jpeglib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using paired::Likeness;

// Builds small inputs by hand (sample arrays, strings, JPEGs made in memory) and checks the
// verdict and the exact wording the comparison functions return for them. Helpers that compare
// give a Likeness, AllOf merges several of them, and Judge turns one into the label and the choice
// whether a ratio is shown. The tests share no state; only the JPEG test leans on a helper, which
// encodes its pictures.
TEST(FairnessPixelsTest, EqualNearAndFarPicturesAgainstTheirBound)
{
    std::vector<uint8_t> a(64 * 64 * 4);
    for (size_t i = 0; i < a.size(); ++i)
        a[i] = uint8_t(i * 7);
    std::vector<uint8_t> near = a, far = a;
    near[10] ^= 1; // one sample one step away: about 84 dB
    // Every second sample is inverted, so half the samples are off by up to 255 and the PSNR falls
    // just under 8 dB, far below the bound of 40.
    for (size_t i = 0; i < far.size(); i += 2)
        far[i] = uint8_t(255 - far[i]);

    const Likeness same = paired::SamePixels(a.data(), a.size(), a.data(), a.size(), 0);
    EXPECT_TRUE(same.alike);
    EXPECT_EQ(same.what, "pixels equal");
    // One step in 64 * 64 * 4 = 16384 samples is a mean square error of 1/16384, so the formula
    // gives about 90.3 dB.
    EXPECT_NEAR(paired::Psnr(a.data(), near.data(), a.size()), 10 * std::log10(255.0 * 255 * a.size()), 1e-9);
    EXPECT_TRUE(paired::SamePixels(a.data(), a.size(), near.data(), near.size(), 40).alike);
    // A bound of 0 asks for equal samples.
    EXPECT_FALSE(paired::SamePixels(a.data(), a.size(), near.data(), near.size(), 0).alike);
    const Likeness unlike = paired::SamePixels(a.data(), a.size(), far.data(), far.size(), 40, "frame");
    EXPECT_FALSE(unlike.alike);
    EXPECT_NE(unlike.what.find("frame "), std::string::npos) << unlike.what;
    EXPECT_NE(unlike.what.find("(bound 40.0)"), std::string::npos) << unlike.what;
    // Pictures of other sizes, or none, are never alike.
    EXPECT_FALSE(paired::SamePixels(a.data(), a.size(), a.data(), a.size() - 4, 10).alike);
    EXPECT_FALSE(paired::SamePixels(nullptr, 0, nullptr, 0, 10).alike);
}

TEST(FairnessItemsTest, BytesCountsSettingsAndMeasures)
{
    EXPECT_TRUE(paired::SameBytes("abc", "abc").alike);
    EXPECT_FALSE(paired::SameBytes("abc", "abd").alike);
    EXPECT_FALSE(paired::SameBytes("", "").alike) << "no output on either side is no evidence";
    EXPECT_TRUE(paired::SameCount(300, 300, "frames").alike);
    EXPECT_EQ(paired::SameCount(300, 300, "frames").what, "300 frames each");
    EXPECT_FALSE(paired::SameCount(300, 299, "frames").alike);
    EXPECT_FALSE(paired::SameCount(0, 0, "frames").alike);
    EXPECT_TRUE(paired::SameSettings("4:2:0 q90", "4:2:0 q90", "jpeg").alike);
    EXPECT_FALSE(paired::SameSettings("4:2:0 q90", "4:4:4 q90", "jpeg").alike);
    EXPECT_FALSE(paired::SameSettings("", "", "jpeg").alike);
    // A gap of 0.02 passes and one of 0.5 fails under 0.04, whether that is read as a difference
    // or as a share of 10.
    EXPECT_TRUE(paired::Near(10.0, 10.02, 0.04, "seconds").alike);
    EXPECT_FALSE(paired::Near(10.0, 10.5, 0.04, "seconds").alike);

    // The parts' texts are joined with a comma in the order given, and one unlike part makes the
    // whole unlike.
    const Likeness both = paired::AllOf({paired::SameCount(2, 2, "files"), paired::SameBytes("x", "x")});
    EXPECT_TRUE(both.alike);
    EXPECT_EQ(both.what, "2 files each, same bytes (1)");
    EXPECT_FALSE(paired::AllOf({paired::SameCount(2, 2, "files"), paired::SameBytes("x", "y")}).alike);
}

// A 48 x 32 JPEG from libjpeg at a quality and with a chroma sampling.
std::string Jpeg(int quality, int h, int v)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The error handler must be in place before jpeg_create_compress, which already reports
    // through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    // A null buffer of size 0 makes jpeg_mem_dest allocate with malloc and grow as needed, which
    // is why the caller frees it.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = 48;
    info.image_height = 32;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so they come after it, and they reset the
    // sampling factors, so those are set afterwards. Chroma stays at 1 x 1: luma 2 x 1 then means
    // 4:2:2.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    info.comp_info[0].h_samp_factor = h;
    info.comp_info[0].v_samp_factor = v;
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(48 * 3);
    while (info.next_scanline < info.image_height) {
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = uint8_t(i + info.next_scanline * 5);
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    // Finishing flushes the last bytes and updates buffer and size, so the string is built only
    // after it.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<char*>(buffer), size);
    std::free(buffer);
    return bytes;
}

TEST(FairnessJpegTest, SamplingAndQualityReadBackFromTheStream)
{
    struct Case {
        int quality, h, v;
        const char* settings;
    };
    for (const Case& c : {Case{90, 2, 2, "4:2:0 q90"}, Case{90, 1, 1, "4:4:4 q90"}, Case{92, 1, 1, "4:4:4 q92"},
                          Case{75, 2, 1, "4:2:2 q75"}, Case{30, 2, 2, "4:2:0 q30"}})
        EXPECT_EQ(paired::JpegSettings(Jpeg(c.quality, c.h, c.v)), c.settings) << c.quality;
    // Not a JPEG, or one cut before its frame header: nothing to compare.
    EXPECT_EQ(paired::JpegSettings("not a picture"), "");
    // The first 30 bytes hold the start marker, the 18-byte JFIF segment and the beginning of a
    // quantisation table.
    EXPECT_EQ(paired::JpegSettings(Jpeg(90, 2, 2).substr(0, 30)), "");
}

TEST(FairnessX264Test, OptionLineFoundInTheStream)
{
    std::string stream = "x264 - core 164 - H.264/MPEG-4 AVC codec - options: cabac=1 ref=3";
    stream.insert(0, 2, '\0');
    // A zero byte ends the option text, so the "mdat" after it must not appear in the result.
    stream += '\0';
    stream += "mdat";
    EXPECT_EQ(paired::X264Options(stream), "cabac=1 ref=3");
    EXPECT_EQ(paired::X264Options("no encoder line"), "");
}

TEST(FairnessVerdictTest, UnlikeWorkShowsNoRatio)
{
    const paired::Verdict alike = paired::Judge({true, "pixels equal"}, paired::Startup::Both);
    EXPECT_TRUE(alike.showRatio);
    EXPECT_EQ(alike.label, "alike: pixels equal; start-up on both sides");
    const paired::Verdict unlike = paired::Judge({false, "jpeg \"4:2:0 q90\" and \"4:4:4 q90\""},
                                                 paired::Startup::Neither);
    EXPECT_FALSE(unlike.showRatio);
    // rfind from position 0 matches only at the very start, so this is a test of the prefix.
    EXPECT_EQ(unlike.label.rfind("unlike work: ", 0), 0u) << unlike.label;
    EXPECT_NE(paired::Judge({true, "x"}, paired::Startup::Subtracted).label.find("subtracted"), std::string::npos);
}

} // namespace
