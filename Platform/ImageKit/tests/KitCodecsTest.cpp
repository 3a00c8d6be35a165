// The kit's codecs in memory: JPEG with its options (checked by
// ImageMagick's identify), JPEG 2000 code streams, and the EXIF record of
// a camera's APP1 block.
#include "Platform/ImageKit/tests/ExifFixture.h"
#include "Platform/ImageKit/tests/KitFixtures.h"

#include "tests/support/ProcessRun.h"

#include <cmath>
#include <filesystem>
#include <fstream>

using namespace kitfix;

namespace {

// One channel rises across, one down and one along the diagonal, each reaching 255 exactly at its
// far end: for 64 x 48 the last pixel has (63 + 47) * 255 / 110 = 255. Width and height must be at
// least 2, or a divisor becomes 0.
KitImage Gradient(int w, int h)
{
    KitImage image;
    // EXPECT rather than ASSERT, since GoogleTest's ASSERT macros return without a value and
    // cannot be used in a function that returns one.
    EXPECT_TRUE(image.Create(w, h, 24));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.SetPixelColor(x, y, ImageKit::Quad(x * 255 / (w - 1), y * 255 / (h - 1), (x + y) * 255 / (w + h - 2)));
    return image;
}

// Peak signal-to-noise ratio in decibels over the three colour channels; higher is closer. An
// error of 1 in every channel gives an mse of 1 and about 48.1. Equal pictures would divide by 0,
// so they get 99 instead. The loops take their size from a, so b must be at least as large.
double Psnr(const KitImage& a, const KitImage& b)
{
    double sum = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) {
            const RGBQUAD p = a.PixelColor(x, y), q = b.PixelColor(x, y);
            const double d[3] = {double(p.rgbRed) - q.rgbRed, double(p.rgbGreen) - q.rgbGreen, double(p.rgbBlue) - q.rgbBlue};
            sum += d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        }
    const double mse = sum / (3.0 * a.Width() * a.Height());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// What identify says of encoded bytes written to a file.
std::string Identify(const std::vector<BYTE>& bytes, const std::string& extension, const std::vector<std::string>& options)
{
    // The process id keeps test programs that run side by side from overwriting each other's file.
    const auto path = std::filesystem::temp_directory_path() / ("kit-codec-" + std::to_string(getpid()) + extension);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // identify opens the file.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Run under timeout, a tool that hangs is ended after 60 seconds and shows up as a failed
    // status.
    std::vector<std::string> arguments = {"timeout", "60", "identify"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(path.string());
    const testfiles::ToolOutput out = testfiles::RunToolCapturing(arguments, STDOUT_FILENO);
    std::filesystem::remove(path);
    EXPECT_EQ(out.status, 0);
    return out.text;
}

} // namespace

TEST(KitJpeg, RoundTripKeepsTheGradientAndTheOptionsShow)
{
    KitImage image = Gradient(64, 48);
    image.SetJpegQuality(90);
    std::vector<BYTE> jpeg;
    ASSERT_TRUE(image.Encode(jpeg, ImageKit::kFormatJpeg));
    KitImage back;
    ASSERT_TRUE(back.Decode(jpeg.data(), jpeg.size(), ImageKit::kFormatJpeg));
    ASSERT_EQ(back.Width(), 64);
    ASSERT_EQ(back.Bpp(), 24);
    // 35 dB corresponds to a mean squared error of about 20.6, or some 4.5 levels per channel.
    EXPECT_GT(Psnr(image, back), 35.0);
    // The process is the marker of the JPEG frame: 0xC0 for a baseline picture, 0xC2 for a
    // progressive one as in the EXIF test below.
    EXPECT_EQ(back.Exif().process, 0xC0);
    EXPECT_FALSE(back.Exif().isExif);

    const struct {
        DWORD option;
        const char* interlace;
        const char* sampling;
    } rows[] = {{0, "None", "2x2,1x1,1x1"},
                {ImageKit::kJpegProgressive, "JPEG", "2x2,1x1,1x1"},
                {ImageKit::kJpegSubsampleNone | ImageKit::kJpegOptimise, "None", "1x1,1x1,1x1"},
                {ImageKit::kJpegSubsampleHorizontal | ImageKit::kJpegProgressive, "JPEG", "2x1,1x1,1x1"},
                {ImageKit::kJpegSubsampleNone | ImageKit::kJpegSubsampleHorizontal, "None", "1x1,1x1,1x1"}};
    // Each SetCodecOption has to replace the flags of the row before, or progressive would carry
    // over into the rows that expect no interlace. The last row sets both subsampling flags and
    // expects the one for none to win.
    for (const auto& row : rows) {
        image.SetCodecOption(row.option, ImageKit::kFormatJpeg);
        ASSERT_TRUE(image.Encode(jpeg, ImageKit::kFormatJpeg));
        const std::string verbose = Identify(jpeg, ".jpg", {"-verbose"});
        EXPECT_NE(verbose.find(std::string("Interlace: ") + row.interlace), std::string::npos) << row.option;
        EXPECT_NE(verbose.find(std::string("jpeg:sampling-factor: ") + row.sampling), std::string::npos) << row.option;
    }
    // The optimised tables make the same picture smaller.
    image.SetCodecOption(0, ImageKit::kFormatJpeg);
    std::vector<BYTE> plain, optimised;
    image.Encode(plain, ImageKit::kFormatJpeg);
    image.SetCodecOption(ImageKit::kJpegOptimise, ImageKit::kFormatJpeg);
    image.Encode(optimised, ImageKit::kFormatJpeg);
    EXPECT_LT(optimised.size(), plain.size());
}

TEST(KitJpeg, GreyPicturesAndBadData)
{
    KitImage grey = Gradient(16, 8);
    grey.GrayScale();
    std::vector<BYTE> jpeg;
    ASSERT_TRUE(grey.Encode(jpeg, ImageKit::kFormatJpeg));
    KitImage back;
    ASSERT_TRUE(back.Decode(jpeg.data(), jpeg.size(), ImageKit::kFormatJpeg));
    EXPECT_EQ(back.Bpp(), 8);
    EXPECT_TRUE(back.IsGrayScale());
    EXPECT_EQ(back.Exif().isColor, 0);

    // Damaged data leaves the picture as it was and says why.
    const std::vector<BYTE> cut(jpeg.begin(), jpeg.begin() + 20);
    EXPECT_FALSE(back.Decode(cut.data(), cut.size(), ImageKit::kFormatJpeg));
    EXPECT_FALSE(back.LastError().empty());
    EXPECT_EQ(back.Width(), 16);
    // The same bytes decoded correctly above, so it is the format asked for that counts, not what
    // the data looks like.
    EXPECT_FALSE(back.Decode(jpeg.data(), jpeg.size(), ImageKit::kFormatPng));
    std::vector<BYTE> none;
    EXPECT_FALSE(KitImage().Encode(none, ImageKit::kFormatJpeg));
}

TEST(KitJpeg2000, CodeStreamsGoRoundTripAndImageMagickReadsThem)
{
    KitImage image = Gradient(64, 48);
    image.SetJpegQuality(100);
    std::vector<BYTE> stream;
    ASSERT_TRUE(image.Encode(stream, ImageKit::kFormatJpeg2000));
    // An ASSERT, because the lines below index into the stream.
    ASSERT_GE(stream.size(), 4u);
    EXPECT_EQ(stream[0], 0xFF);
    EXPECT_EQ(stream[1], 0x4F); // start of code stream
    EXPECT_EQ(Identify(stream, ".j2k", {"-format", "%w %h"}), "64 48");
    KitImage back;
    ASSERT_TRUE(back.Decode(stream.data(), stream.size(), ImageKit::kFormatJpeg2000));
    // With 64 x 48 x 3 = 9216 channel values, a single difference of 1 would still give only about
    // 87.8 dB, so 99 cannot come from a near match. Quality 100 is therefore the lossless setting,
    // while the 50 below may lose detail.
    EXPECT_EQ(Psnr(image, back), 99); // lossless

    image.SetJpegQuality(50);
    ASSERT_TRUE(image.Encode(stream, ImageKit::kFormatJpeg2000));
    ASSERT_TRUE(back.Decode(stream.data(), stream.size(), ImageKit::kFormatJpeg2000));
    EXPECT_GT(Psnr(image, back), 30.0);

    KitImage grey = Gradient(5, 3);
    grey.GrayScale();
    ASSERT_TRUE(grey.Encode(stream, ImageKit::kFormatJpeg2000));
    ASSERT_TRUE(back.Decode(stream.data(), stream.size(), ImageKit::kFormatJpeg2000));
    EXPECT_TRUE(back.IsGrayScale());
    EXPECT_EQ(back.Width(), 5);

    const std::vector<BYTE> cut(stream.begin(), stream.begin() + stream.size() / 2);
    // The picture already holds the 5 x 3 decode, so the width checked next shows that a failed
    // decode leaves it in place.
    EXPECT_FALSE(back.Decode(cut.data(), cut.size(), ImageKit::kFormatJpeg2000));
    EXPECT_EQ(back.Width(), 5);

    // A JP2 file (ImageMagick's, from the code stream) reads through its boxes.
    const auto folder = std::filesystem::temp_directory_path();
    const auto j2k = folder / ("kit-box-" + std::to_string(getpid()) + ".j2k");
    const auto jp2 = folder / ("kit-box-" + std::to_string(getpid()) + ".jp2");
    std::ofstream(j2k, std::ios::binary).write(reinterpret_cast<const char*>(stream.data()), std::streamsize(stream.size()));
    ASSERT_EQ(testfiles::RunTool({"timeout", "60", "convert", j2k.string(), jp2.string()}), 0);
    std::ifstream file(jp2, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as the
    // declaration of a function.
    const std::vector<BYTE> boxes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::filesystem::remove(j2k);
    std::filesystem::remove(jp2);
    // The same format constant takes both the bare code stream and the JP2 file wrapped around it.
    ASSERT_TRUE(back.Decode(boxes.data(), boxes.size(), ImageKit::kFormatJpeg2000)) << back.LastError();
    EXPECT_EQ(back.Width(), 5);
    EXPECT_EQ(back.Height(), 3);
}

TEST(KitExif, TheCamerasRecordIsRead)
{
    KitImage image = Gradient(32, 24);
    image.SetCodecOption(ImageKit::kJpegProgressive, ImageKit::kFormatJpeg);
    std::vector<BYTE> jpeg;
    ASSERT_TRUE(image.Encode(jpeg, ImageKit::kFormatJpeg));
    const exiffix::Camera camera;
    const std::vector<BYTE> withExif = exiffix::WithExif(jpeg, camera, "first line\nsecond line");
    KitImage back;
    ASSERT_TRUE(back.Decode(withExif.data(), withExif.size(), ImageKit::kFormatJpeg));
    const ImageKit::ExifInfo& exif = back.Exif();
    EXPECT_TRUE(exif.isExif);
    EXPECT_EQ(exif.cameraMake, "Lumen");
    EXPECT_EQ(exif.cameraModel, "Pocket 7");
    EXPECT_EQ(exif.version, "0220");
    EXPECT_FLOAT_EQ(exif.exposureTime, 0.01f);
    EXPECT_FLOAT_EQ(exif.focalLength, 7.0f);
    // This width feeds the sum below: 7 / 5.27 x 36 is 47.8, and with 0.5 added the cast cuts it
    // to 48.
    EXPECT_NEAR(exif.ccdWidth, 5.27f, 0.001f);
    // The report's 35 mm equivalent: focal / CCD x 36 + 0.5.
    EXPECT_EQ(int(exif.focalLength / exif.ccdWidth * 36 + 0.5), 48);
    EXPECT_EQ(exif.isoEquivalent, 200);
    // This comes from the camera's record, as the encoded picture is only 32 wide.
    EXPECT_EQ(exif.width, 2048);
    EXPECT_EQ(exif.height, 24); // from the frame
    EXPECT_EQ(exif.comments, "first line\nsecond line");
    EXPECT_EQ(exif.process, 0xC2);
    EXPECT_EQ(exif.flashUsed, -1);

    // A long comment keeps 255 characters; a record cut short keeps what came before.
    const std::vector<BYTE> longComment = exiffix::WithExif(jpeg, camera, std::string(400, 'c'));
    ImageKit::ExifInfo info;
    ASSERT_TRUE(ImageKit::ReadJpegExif(longComment.data(), longComment.size(), info));
    EXPECT_EQ(info.comments.size(), 255u);
    const std::vector<BYTE> cut(withExif.begin(), withExif.begin() + 40);
    // Data cut off inside the record still counts as a JPEG, so the call succeeds and only isExif
    // tells that no full record was found. As info was filled by the call before, it must not keep
    // that call's true.
    ASSERT_TRUE(ImageKit::ReadJpegExif(cut.data(), cut.size(), info));
    EXPECT_FALSE(info.isExif);
    // One byte further on, the data no longer begins with the JPEG start marker, and that makes
    // the call itself fail.
    EXPECT_FALSE(ImageKit::ReadJpegExif(withExif.data() + 1, withExif.size() - 1, info));
}
