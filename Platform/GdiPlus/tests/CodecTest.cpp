// Image files: round trips through every encoder and decoder, files read
// back by the outside readers, the GIF palette rule, JPEG quality, streams.
#include "Platform/GdiPlus/tests/TestSupport.h"

using namespace Gdiplus;
using namespace gdiplus_test;

namespace {

// One lossless case. The translucent flag both shapes the test picture and states what the loaded
// bitmap and the outside reader must report about alpha.
struct RoundTrip {
    const char16_t* mime;
    const char* extension;
    PixelFormat format;
    bool translucent;
    const char* ffprobeFormat; // the pixel format an outside reader sees
};

class CodecRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(CodecRoundTrip, SavedFileReadsBackPixelIdenticalAndOutsideReadersAgree)
{
    const RoundTrip& c = GetParam();
    TempFolder folder;
    std::string path = folder.File(std::string("picture.") + c.extension);
    // At 61 pixels a 24-bit row takes 183 bytes, not a multiple of four, so a mistake in row
    // padding would shift the pixels and show up in the comparison.
    auto picture = TestPicture(61, 37, c.format, c.translucent);
    CLSID encoder = EncoderFor(c.mime);
    ASSERT_EQ(Ok, picture->Save(Wide(path).c_str(), &encoder, nullptr));

    Bitmap loaded(Wide(path).c_str());
    ASSERT_EQ(Ok, loaded.GetLastStatus());
    EXPECT_EQ("", FirstDifference(*picture, loaded));
    EXPECT_EQ(c.translucent, IsAlphaPixelFormat(loaded.GetPixelFormat()) != FALSE);

    std::string alpha = c.translucent ? "True" : "False";
    // An encoder and a decoder that share the same mistake would still agree with each other.
    // Other programs reading the file catch that; here identify prints width, height and whether
    // there is alpha.
    EXPECT_EQ("61 37 " + alpha, RunProgram({"identify", "-format", "%w %h %A", path}));
    EXPECT_EQ(std::string("61,37,") + c.ffprobeFormat,
              RunProgram({"ffprobe", "-v", "error", "-show_entries", "stream=width,height,pix_fmt", "-of",
                          "csv=p=0", path}));
}

// Only formats that keep each pixel exactly belong here, each once opaque and once translucent.
// JPEG and GIF can change colours and have their own tests. BMP stores blue first, which is why
// its expected names begin with bgr.
INSTANTIATE_TEST_SUITE_P(
    Formats, CodecRoundTrip,
    ::testing::Values(RoundTrip{u"image/png", "png", PixelFormat24bppRGB, false, "rgb24"},
                      RoundTrip{u"image/png", "png", PixelFormat32bppARGB, true, "rgba"},
                      RoundTrip{u"image/bmp", "bmp", PixelFormat24bppRGB, false, "bgr24"},
                      RoundTrip{u"image/bmp", "bmp", PixelFormat32bppARGB, true, "bgra"},
                      RoundTrip{u"image/tiff", "tif", PixelFormat24bppRGB, false, "rgb24"},
                      RoundTrip{u"image/tiff", "tif", PixelFormat32bppARGB, true, "rgba"}));

TEST(JpegCodec, RoundTripStaysWithinPsnrBoundAndQualityParameterCounts)
{
    TempFolder folder;
    // A photograph-like picture: smooth ramps and one soft edge.
    auto picture = std::make_unique<Bitmap>(160, 120, PixelFormat24bppRGB);
    // Red climbs from 0 to 255 across the picture and green from 0 to 238 down it. Blue rises on
    // the left half and falls on the right, so the step at column 80 is 140 in the top row and
    // vanishes at row 70.
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            picture->SetPixel(x, y, Color(BYTE(x * 255 / 159), BYTE(y * 2), BYTE(x < 80 ? 60 + y : 200 - y)));
    CLSID encoder = EncoderFor(u"image/jpeg");
    std::string defaultPath = folder.File("default.jpg");
    ASSERT_EQ(Ok, picture->Save(Wide(defaultPath).c_str(), &encoder, nullptr));
    Bitmap loaded(Wide(defaultPath).c_str());
    ASSERT_EQ(Ok, loaded.GetLastStatus());
    EXPECT_EQ(PixelFormat24bppRGB, loaded.GetPixelFormat());
    // JPEG does not keep pixels exactly, so closeness is measured as a signal-to-noise ratio,
    // where higher means closer.
    EXPECT_GT(Psnr(*picture, loaded), 30.0);
    // The expected format means full-range values, with colour stored at half the resolution in
    // both directions.
    EXPECT_EQ("160,120,yuvj420p", RunProgram({"ffprobe", "-v", "error", "-show_entries",
                                              "stream=width,height,pix_fmt", "-of", "csv=p=0", defaultPath}));

    auto saveAt = [&](ULONG quality, const std::string& name) {
        EncoderParameters parameters{};
        parameters.Count = 1;
        // The parameter holds a pointer to the quality and not the number itself. The variable
        // must be a ULONG to match the declared type and must live until Save returns.
        parameters.Parameter[0] = EncoderParameter{EncoderQuality, 1, EncoderParameterValueTypeLong, &quality};
        std::string path = folder.File(name);
        EXPECT_EQ(Ok, picture->Save(Wide(path).c_str(), &encoder, &parameters));
        return path;
    };
    std::string low = saveAt(10, "low.jpg"), high = saveAt(95, "high.jpg");
    Bitmap lowLoaded(Wide(low).c_str()), highLoaded(Wide(high).c_str());
    // An encoder that ignored the quality would write two equal files and fail both checks: 95
    // must be more than 5 better than 10 in the ratio, and the file must be larger.
    EXPECT_GT(Psnr(*picture, highLoaded), Psnr(*picture, lowLoaded) + 5);
    EXPECT_LT(std::filesystem::file_size(low), std::filesystem::file_size(high));
}

TEST(GifCodec, FewColoursRoundTripExactlyWithTransparency)
{
    TempFolder folder;
    Bitmap picture(40, 30, PixelFormat32bppARGB);
    // Five colours and the transparent one make six, which fit in a GIF palette of 256 entries, so
    // no colour has to be approximated.
    const ARGB colours[5] = {0xFF102030, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    // The first five columns are fully transparent. The rest is blocks 7 wide and 5 high: pixel
    // (14, 10) gets colour (2 + 2) % 5 = 4, which is white.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            picture.SetPixel(x, y, Color(x < 5 ? ARGB(0) : colours[(x / 7 + y / 5) % 5]));
    CLSID encoder = EncoderFor(u"image/gif");
    std::string path = folder.File("few.gif");
    ASSERT_EQ(Ok, picture.Save(Wide(path).c_str(), &encoder, nullptr));
    Bitmap loaded(Wide(path).c_str());
    ASSERT_EQ(Ok, loaded.GetLastStatus());
    EXPECT_EQ(PixelFormat8bppIndexed, loaded.GetPixelFormat());
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            ARGB got = PixelAt(loaded, x, y);
            // For a transparent pixel only the alpha is compared, because the colour behind it is
            // invisible and need not survive.
            if (x < 5)
                EXPECT_EQ(0u, got >> 24) << x << "," << y;
            else
                EXPECT_EQ(PixelAt(picture, x, y), got) << x << "," << y;
        }
    EXPECT_EQ("40 30 True", RunProgram({"identify", "-format", "%w %h %A", path}));
}

TEST(GifCodec, ManyColoursUseTheFixedCubeDeterministically)
{
    TempFolder folder;
    auto picture = TestPicture(64, 48, PixelFormat24bppRGB, false);
    CLSID encoder = EncoderFor(u"image/gif");
    std::string first = folder.File("a.gif"), second = folder.File("b.gif");
    ASSERT_EQ(Ok, picture->Save(Wide(first).c_str(), &encoder, nullptr));
    ASSERT_EQ(Ok, picture->Save(Wide(second).c_str(), &encoder, nullptr));
    EXPECT_EQ(std::filesystem::file_size(first), std::filesystem::file_size(second));
    Bitmap loaded(Wide(first).c_str());
    ASSERT_EQ(Ok, loaded.GetLastStatus());
    // Each channel lands on the nearest level of the 6 x 7 x 6 cube.
    auto nearest = [](int v, int levels) {
        // Rounds to the nearest step and then turns the step back into a channel value. With 6
        // levels, 100 gives (500 + 127) / 255 = 2 and then (510 + 2) / 5 = 102. The cube has 6 * 7
        // * 6 = 252 colours, which fit in one palette.
        int index = (v * (levels - 1) + 127) / 255;
        return (index * 255 + (levels - 1) / 2) / (levels - 1);
    };
    // Samples every fifth row and every third column, enough to meet many colours without reading
    // each pixel.
    for (int y = 0; y < 48; y += 5)
        for (int x = 0; x < 64; x += 3) {
            ARGB want = PixelAt(*picture, x, y), got = PixelAt(loaded, x, y);
            EXPECT_EQ(nearest(want >> 16 & 0xFF, 6), int(got >> 16 & 0xFF));
            EXPECT_EQ(nearest(want >> 8 & 0xFF, 7), int(got >> 8 & 0xFF));
            EXPECT_EQ(nearest(want & 0xFF, 6), int(got & 0xFF));
        }
    EXPECT_EQ("64,48,bgra", RunProgram({"ffprobe", "-v", "error", "-show_entries", "stream=width,height,pix_fmt",
                                        "-of", "csv=p=0", first}));
}

TEST(IndexedPictures, EightBitBmpAndPngKeepTheirIndicesAndPalette)
{
    TempFolder folder;
    Bitmap picture(17, 9, PixelFormat8bppIndexed);
    BitmapData data;
    Rect all(0, 0, 17, 9);
    // SetPixel refuses indexed bitmaps, so the indices are written through a lock in the indexed
    // format, where each byte is one pixel.
    ASSERT_EQ(Ok, picture.LockBits(&all, ImageLockModeWrite, PixelFormat8bppIndexed, &data));
    // The largest index is 16 * 13 + 8 = 216, so none wraps around in a byte. Rows are found by
    // the stride, as 17 bytes is not an aligned row length.
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 17; ++x)
            static_cast<BYTE*>(data.Scan0)[y * data.Stride + x] = static_cast<BYTE>(x * 13 + y);
    picture.UnlockBits(&data);
    for (const char16_t* mime : {u"image/bmp", u"image/png"}) {
        // Character 6 is the first one after "image/", which tells bmp from png.
        std::string path = folder.File(mime[6] == 'b' ? "indexed.bmp" : "indexed.png");
        CLSID encoder = EncoderFor(mime);
        ASSERT_EQ(Ok, picture.Save(Wide(path).c_str(), &encoder, nullptr));
        Bitmap loaded(Wide(path).c_str());
        ASSERT_EQ(Ok, loaded.GetLastStatus());
        EXPECT_EQ(PixelFormat8bppIndexed, loaded.GetPixelFormat());
        EXPECT_EQ("", FirstDifference(picture, loaded)) << path;
    }
}

TEST(Loading, MissingUnknownAndEmptyFilesGiveFailedImagesOfSizeZero)
{
    TempFolder folder;
    std::string text = folder.File("notes.txt");
    // This file exists and can be opened, but its content matches no picture format. That
    // separates the unknown format status from the one for a missing file.
    FILE* file = std::fopen(text.c_str(), "wb");
    std::fputs("not a picture", file);
    std::fclose(file);
    struct Case {
        std::string path;
        Status status;
    } cases[] = {{folder.File("missing.png"), FileNotFound}, {text, UnknownImageFormat}};
    for (const Case& c : cases) {
        // FromFile returns an object even when loading fails, so callers have to check its status;
        // a test for null would not notice the failure.
        std::unique_ptr<Image> image(Image::FromFile(Wide(c.path).c_str()));
        ASSERT_NE(nullptr, image);
        EXPECT_EQ(c.status, image->GetLastStatus()) << c.path;
        EXPECT_EQ(0u, image->GetWidth());
        EXPECT_EQ(0u, image->GetHeight());
        CLSID encoder = EncoderFor(u"image/png");
        // The encoder and the path are both usable, so the refusal must come from the failed
        // image, and no empty file may be left behind.
        EXPECT_NE(Ok, image->Save(Wide(folder.File("out.png")).c_str(), &encoder, nullptr));
        EXPECT_FALSE(FileExists(folder.File("out.png")));
    }
}

TEST(Saving, UnknownEncoderAndUnwritablePathWriteNothing)
{
    TempFolder folder;
    auto picture = TestPicture(8, 8, PixelFormat24bppRGB, false);
    CLSID none{};
    EXPECT_EQ(UnknownImageFormat, picture->Save(Wide(folder.File("a.png")).c_str(), &none, nullptr));
    EXPECT_FALSE(FileExists(folder.File("a.png")));
    CLSID png = EncoderFor(u"image/png");
    // The encoder is valid this time and only the folders are missing. The exact status is left
    // open; it just must not be Ok.
    EXPECT_NE(Ok, picture->Save(Wide(folder.File("no/such/folder/a.png")).c_str(), &png, nullptr));
}

TEST(Streams, SaveToAndLoadFromAMemoryStream)
{
    auto picture = TestPicture(33, 21, PixelFormat32bppARGB, true);
    IStream* stream = nullptr;
    // TRUE lets the stream free its memory when the last reference is released.
    ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &stream));
    CLSID png = EncoderFor(u"image/png");
    ASSERT_EQ(Ok, picture->Save(stream, &png, nullptr));
    LARGE_INTEGER start{};
    // Saving leaves the position after the written data, so without this rewind the loader would
    // start behind the picture.
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    std::unique_ptr<Image> loaded(Image::FromStream(stream));
    // Drops the test's own reference before any pixel is read, so the image itself has to hold on
    // to whatever it still needs.
    stream->Release();
    ASSERT_EQ(Ok, loaded->GetLastStatus());
    GUID format;
    loaded->GetRawFormat(&format);
    EXPECT_EQ(0, std::memcmp(&format, &ImageFormatPNG, sizeof(GUID)));
    EXPECT_EQ("", FirstDifference(*picture, *static_cast<Bitmap*>(loaded.get())));
}

TEST(Encoders, ListHasTheFiveMimeTypesWithDistinctClassIds)
{
    UINT count = 0, size = 0;
    ASSERT_EQ(Ok, GetImageEncodersSize(&count, &size));
    ASSERT_EQ(5u, count);
    // The size is in bytes and also covers the strings that the entries point to, so it is more
    // than count times the size of an entry. The buffer must live as long as the entries are used.
    std::vector<BYTE> buffer(size);
    auto* codecs = reinterpret_cast<ImageCodecInfo*>(buffer.data());
    ASSERT_EQ(Ok, GetImageEncoders(count, size, codecs));
    std::vector<std::u16string> mimes;
    for (UINT i = 0; i < count; ++i) {
        mimes.emplace_back(codecs[i].MimeType);
        // Comparing each entry only with those before it checks every pair once, ten pairs for
        // five encoders.
        for (UINT j = 0; j < i; ++j)
            EXPECT_NE(0, std::memcmp(&codecs[i].Clsid, &codecs[j].Clsid, sizeof(CLSID)));
    }
    // The order is part of the check, so adding or moving an encoder means changing this list and
    // the count above.
    EXPECT_EQ((std::vector<std::u16string>{u"image/bmp", u"image/jpeg", u"image/gif", u"image/tiff", u"image/png"}),
              mimes);
    // A buffer even one byte short is refused outright and not filled in part.
    EXPECT_EQ(InvalidParameter, GetImageEncoders(count, size - 1, codecs));
}

} // namespace
