// Bitmap pixels: GetPixel/SetPixel and LockBits round trips, conversions
// between formats, clones, rotations, thumbnails and GDI bitmaps.
#include "Platform/GdiPlus/tests/TestSupport.h"

using namespace Gdiplus;
using namespace gdiplus_test;

namespace {

// Column a holds the pixel whose alpha is a, so the 256 columns cover each alpha value. Storage
// that multiplied colour by alpha would fail here, since the colour at alpha 0 could not be read
// back.
TEST(Pixels, SetThenGetIsExactForEveryAlphaInStraightFormats)
{
    Bitmap bitmap(256, 3, PixelFormat32bppARGB);
    for (int a = 0; a < 256; ++a)
        for (int y = 0; y < 3; ++y)
            ASSERT_EQ(Ok, bitmap.SetPixel(a, y, Color(BYTE(a), BYTE(y * 100 + 7), BYTE(255 - a), BYTE(a ^ 0x5A))));
    for (int a = 0; a < 256; ++a)
        for (int y = 0; y < 3; ++y)
            EXPECT_EQ(Color::MakeARGB(BYTE(a), BYTE(y * 100 + 7), BYTE(255 - a), BYTE(a ^ 0x5A)), PixelAt(bitmap, a, y));
    // The same pixels locked in the stored format are the stored bytes.
    BitmapData data;
    ASSERT_EQ(Ok, bitmap.LockBits(nullptr, ImageLockModeRead, PixelFormat32bppARGB, &data));
    // Steps over two rows and then 200 pixels of four bytes, to pixel (200, 2). Its bytes lie
    // blue, green, red, alpha: red is 2 * 100 + 7 = 207 and green is 255 - 200 = 55.
    const BYTE* p = static_cast<const BYTE*>(data.Scan0) + data.Stride * 2 + 4 * 200;
    EXPECT_EQ(200, p[3]);
    EXPECT_EQ(207, p[2]);
    EXPECT_EQ(55, p[1]);
    EXPECT_EQ(200 ^ 0x5A, p[0]);
    bitmap.UnlockBits(&data);
}

TEST(Pixels, OutOfRangeAndIndexedWritesAreRefused)
{
    Bitmap bitmap(4, 4, PixelFormat32bppARGB);
    Color c;
    // Valid columns of a bitmap four wide are 0 to 3, so 4 is the first one past the right edge.
    EXPECT_EQ(InvalidParameter, bitmap.GetPixel(4, 0, &c));
    EXPECT_EQ(InvalidParameter, bitmap.SetPixel(-1, 0, Color::Red));
    Bitmap indexed(4, 4, PixelFormat8bppIndexed);
    // An indexed pixel holds a palette index and not a colour, so a colour cannot be stored
    // directly. Reading still works, because the index is looked up in the palette.
    EXPECT_EQ(InvalidParameter, indexed.SetPixel(0, 0, Color::Red));
    EXPECT_EQ(Ok, indexed.GetPixel(0, 0, &c));
    EXPECT_EQ(0xFF000000u, c.GetValue()); // index 0 of the default palette
}

// One pair to test: the format the bitmap is kept in, and the format LockBits is asked to hand
// out. Where they differ, the pixels are converted once on the way out and once on the way back.
struct LockCase {
    PixelFormat stored;
    PixelFormat locked;
};

class LockRoundTrip : public ::testing::TestWithParam<LockCase> {};

// Writing what was read leaves the bitmap exactly as it was, for every pair
// of stored and locked formats whose values convert without loss.
TEST_P(LockRoundTrip, ReadThenWriteBackChangesNothing)
{
    auto picture = TestPicture(23, 11, GetParam().stored, IsAlphaPixelFormat(GetParam().stored) != FALSE);
    // Taken before the lock, since the write back changes the picture in place.
    // PixelFormatDontCare keeps the stored format, so the later comparison involves no conversion
    // of its own.
    auto before = std::unique_ptr<Bitmap>(picture->Clone(Rect(0, 0, 23, 11), PixelFormatDontCare));
    // Covers columns 3 to 17 and rows 2 to 8 of a 23 x 11 picture. Pixels remain on all four
    // sides, so a write back at the wrong offset disturbs something the comparison sees.
    Rect part(3, 2, 15, 7);
    BitmapData data;
    ASSERT_EQ(Ok, picture->LockBits(&part, ImageLockModeRead | ImageLockModeWrite, GetParam().locked, &data));
    EXPECT_EQ(15u, data.Width);
    EXPECT_EQ(7u, data.Height);
    EXPECT_EQ(GetParam().locked, data.PixelFormat);
    // Only a lower bound, because rows may be padded: 15 pixels need 45 bytes at 24 bits and 60
    // bytes at 32 bits.
    EXPECT_GE(data.Stride, INT(15 * GetPixelFormatSize(GetParam().locked) / 8));
    ASSERT_EQ(Ok, picture->UnlockBits(&data));
    EXPECT_EQ("", FirstDifference(*before, *picture));
}

// A pair belongs here only if the locked format can hold all that the stored one does. The ARGB
// picture is therefore locked only as ARGB, since an opaque format would lose its alpha on the way
// back.
INSTANTIATE_TEST_SUITE_P(Formats, LockRoundTrip,
                         ::testing::Values(LockCase{PixelFormat32bppARGB, PixelFormat32bppARGB},
                                           LockCase{PixelFormat24bppRGB, PixelFormat32bppARGB},
                                           LockCase{PixelFormat24bppRGB, PixelFormat24bppRGB},
                                           LockCase{PixelFormat24bppRGB, PixelFormat32bppRGB},
                                           LockCase{PixelFormat32bppRGB, PixelFormat24bppRGB},
                                           LockCase{PixelFormat32bppARGB, PixelFormat32bppARGB}));

TEST(LockBits, ConvertedWritesLandInTheStoredFormat)
{
    Bitmap bitmap(5, 4, PixelFormat24bppRGB);
    Rect row(1, 2, 3, 1);
    BitmapData data;
    // A lock for writing alone does not promise the old pixels in the buffer, so all three pixels
    // of the area must be filled before UnlockBits converts them to 24 bits.
    ASSERT_EQ(Ok, bitmap.LockBits(&row, ImageLockModeWrite, PixelFormat32bppARGB, &data));
    auto* pixels = static_cast<ARGB*>(data.Scan0);
    pixels[0] = 0xFF112233, pixels[1] = 0x80445566, pixels[2] = 0x00778899;
    ASSERT_EQ(Ok, bitmap.UnlockBits(&data));
    // An opaque format keeps the colours and drops the alpha.
    EXPECT_EQ(0xFF112233u, PixelAt(bitmap, 1, 2));
    EXPECT_EQ(0xFF445566u, PixelAt(bitmap, 2, 2));
    EXPECT_EQ(0xFF778899u, PixelAt(bitmap, 3, 2));
    // Pixel (0, 2) lies just left of the locked area and must keep the black of a new bitmap.
    EXPECT_EQ(0xFF000000u, PixelAt(bitmap, 0, 2));
}

TEST(LockBits, UserBufferGetsRowsAtItsOwnStride)
{
    // CopyBitmapBits' way: read-only into the caller's buffer.
    auto picture = TestPicture(3, 2, PixelFormat32bppARGB, false);
    // Two rows of 12 bytes each. Three 24-bit pixels fill 9 bytes of a row, and the filler value
    // shows whether the 3 bytes after them were touched.
    std::vector<BYTE> buffer(24, 0xEE);
    BitmapData data{};
    // With ImageLockModeUserInputBuf the stride and the buffer address are inputs, so both must be
    // set before the call.
    data.Stride = 12;
    data.Scan0 = buffer.data();
    ASSERT_EQ(Ok, picture->LockBits(nullptr, ImageLockModeRead | ImageLockModeUserInputBuf, PixelFormat24bppRGB, &data));
    EXPECT_EQ(buffer.data(), data.Scan0);
    EXPECT_EQ(12, data.Stride);
    ASSERT_EQ(Ok, picture->UnlockBits(&data));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            ARGB c = PixelAt(*picture, x, y);
            const BYTE* p = &buffer[y * 12 + x * 3];
            // The buffer holds blue, green, red in that order. The mask removes the alpha of the
            // expected value, as a 24-bit pixel has none.
            EXPECT_EQ(c & 0xFFFFFF, ARGB(p[0] | (p[1] << 8) | (p[2] << 16)));
        }
    EXPECT_EQ(0xEE, buffer[9]); // the padding is left alone
}

TEST(LockBits, MisuseIsRefused)
{
    Bitmap bitmap(8, 8, PixelFormat32bppARGB);
    BitmapData data, second;
    // Starts inside the bitmap but ends at 4 + 5 = 9, one past the edge at 8. Such an area is
    // refused as a whole and not cut down to fit.
    Rect outside(4, 4, 5, 5);
    EXPECT_EQ(InvalidParameter, bitmap.LockBits(&outside, ImageLockModeRead, PixelFormat32bppARGB, &data));
    EXPECT_EQ(InvalidParameter, bitmap.LockBits(nullptr, ImageLockModeRead, PixelFormat8bppIndexed, &data));
    EXPECT_EQ(InvalidParameter, bitmap.LockBits(nullptr, ImageLockModeRead, PixelFormat64bppARGB, &data));
    ASSERT_EQ(Ok, bitmap.LockBits(nullptr, ImageLockModeRead, PixelFormat32bppARGB, &data));
    // A bitmap takes one lock at a time. The refused call gets its own BitmapData, so the record
    // of the first lock stays intact for UnlockBits.
    EXPECT_EQ(WrongState, bitmap.LockBits(nullptr, ImageLockModeRead, PixelFormat32bppARGB, &second));
    EXPECT_EQ(WrongState, bitmap.SetPixel(0, 0, Color::Red));
    EXPECT_EQ(Ok, bitmap.UnlockBits(&data));
    EXPECT_EQ(WrongState, bitmap.UnlockBits(&data));
}

TEST(Clone, PartsInsideAreCopiedAndPartsOutsideGiveNull)
{
    auto picture = TestPicture(20, 10, PixelFormat32bppARGB, true);
    // Ends exactly on the right and bottom edges, 15 + 5 = 20 and 6 + 4 = 10, and so is still
    // inside. One column further, as tried below, ends at 21 and gives null.
    std::unique_ptr<Bitmap> part(picture->Clone(Rect(15, 6, 5, 4), PixelFormatDontCare));
    ASSERT_NE(nullptr, part);
    EXPECT_EQ(PixelFormat32bppARGB, part->GetPixelFormat());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(PixelAt(*picture, 15 + x, 6 + y), PixelAt(*part, x, y));
    EXPECT_EQ(nullptr, picture->Clone(Rect(16, 6, 5, 4), PixelFormatDontCare));
    EXPECT_EQ(nullptr, picture->Clone(Rect(0, 0, 0, 4), PixelFormatDontCare));
    std::unique_ptr<Bitmap> opaque(picture->Clone(Rect(0, 0, 20, 10), PixelFormat24bppRGB));
    EXPECT_EQ(PixelAt(*picture, 9, 9) | 0xFF000000u, PixelAt(*opaque, 9, 9));
}

// Clones and copies are written into memory left by other pictures: the
// bytes past each row's pixels come out clear all the same.
TEST(Clone, CopiesInReusedMemoryHaveClearRowEnds)
{
    // A 24-bit row of 641 pixels takes 1923 bytes, which is not a multiple of four, so an aligned
    // row has spare bytes at its end. A width divisible by four could leave nothing to check.
    constexpr int w = 641, h = 90;
    const Rect all(0, 0, w, h);
    // Looks at the bytes between the last pixel and the stride in each row. It counts three bytes
    // per pixel, so it may only be given 24-bit pictures, and it locks them in their own format to
    // see the bytes without conversion.
    auto rowEndsClear = [&](Bitmap& picture) {
        BitmapData data;
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and would not
        // compile in a lambda that returns one.
        EXPECT_EQ(Ok, picture.LockBits(&all, ImageLockModeRead, picture.GetPixelFormat(), &data));
        bool clear = true;
        const int used = w * 3;
        for (int y = 0; y < h; ++y)
            for (int i = used; i < data.Stride; ++i)
                clear = clear && static_cast<const BYTE*>(data.Scan0)[y * data.Stride + i] == 0;
        picture.UnlockBits(&data);
        return clear;
    };
    auto argb = TestPicture(w, h, PixelFormat32bppARGB, true);
    auto rgb = TestPicture(w, h, PixelFormat24bppRGB, false);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Fills a bitmap of the same size and format with 0xAB, row ends included, and then
        // destroys it. The next bitmap of that size may get this memory back, so it has to be
        // called right before each copy.
        auto dirty = [&] {
            Bitmap used(w, h, PixelFormat24bppRGB);
            BitmapData data;
            ASSERT_EQ(Ok, used.LockBits(&all, ImageLockModeWrite, PixelFormat24bppRGB, &data));
            std::memset(data.Scan0, 0xAB, size_t(data.Stride) * h);
            used.UnlockBits(&data);
        };
        dirty();
        std::unique_ptr<Bitmap> converted(argb->Clone(all, PixelFormat24bppRGB));
        ASSERT_NE(nullptr, converted);
        EXPECT_TRUE(rowEndsClear(*converted));
        EXPECT_EQ(PixelAt(*argb, w - 1, h - 1) | 0xFF000000u, PixelAt(*converted, w - 1, h - 1));
        dirty();
        std::unique_ptr<Bitmap> same(rgb->Clone(all, PixelFormat24bppRGB));
        ASSERT_NE(nullptr, same);
        EXPECT_TRUE(rowEndsClear(*same));
        EXPECT_EQ(PixelAt(*rgb, w - 1, h - 1), PixelAt(*same, w - 1, h - 1));
        dirty();
        // The three copies take different routes: a conversion, a clone of an area in the same
        // format, and here a clone of the whole image. Clone without arguments returns an Image,
        // hence the casts.
        std::unique_ptr<Image> whole(rgb->Clone());
        ASSERT_NE(nullptr, whole);
        EXPECT_TRUE(rowEndsClear(*static_cast<Bitmap*>(whole.get())));
        EXPECT_EQ(PixelAt(*rgb, 0, 0), PixelAt(*static_cast<Bitmap*>(whole.get()), 0, 0));
    }
}

TEST(RotateFlip, QuarterTurnsAndFlipsMoveEveryPixel)
{
    auto picture = TestPicture(5, 3, PixelFormat32bppARGB, true);
    // Expected positions are written out by hand for a 5 x 3 source. Under Rotate90FlipNone the
    // corner (0, 0) goes to (2, 0) and (4, 2) goes to (0, 4). Another picture size needs new
    // constants.
    struct Case {
        RotateFlipType type;
        int width;
        // Where source pixel (x, y) lands.
        int (*destX)(int x, int y);
        int (*destY)(int x, int y);
    } cases[] = {
        {Rotate90FlipNone, 3, [](int, int y) { return 2 - y; }, [](int x, int) { return x; }},
        {Rotate180FlipNone, 5, [](int x, int) { return 4 - x; }, [](int, int y) { return 2 - y; }},
        {Rotate270FlipNone, 3, [](int, int y) { return y; }, [](int x, int) { return 4 - x; }},
        {RotateNoneFlipX, 5, [](int x, int) { return 4 - x; }, [](int, int y) { return y; }},
        {RotateNoneFlipY, 5, [](int x, int) { return x; }, [](int, int y) { return 2 - y; }},
    };
    for (const Case& c : cases) {
        // RotateFlip works in place, so each case turns a fresh clone and the source stays
        // unchanged for the comparison.
        std::unique_ptr<Bitmap> turned(static_cast<Bitmap*>(picture->Clone()));
        ASSERT_EQ(Ok, turned->RotateFlip(c.type));
        ASSERT_EQ(UINT(c.width), turned->GetWidth()) << c.type;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(PixelAt(*picture, x, y), PixelAt(*turned, c.destX(x, y), c.destY(x, y))) << c.type;
    }
    // The defined turn and flip types run from 0 to 7, so 8 is the first value outside them.
    EXPECT_EQ(InvalidParameter, picture->RotateFlip(static_cast<RotateFlipType>(8)));
}

TEST(Thumbnail, SameSizeCopiesExactlyAndOtherSizesScale)
{
    auto picture = TestPicture(40, 20, PixelFormat24bppRGB, false);
    std::unique_ptr<Image> copy(picture->GetThumbnailImage(40, 20));
    ASSERT_NE(nullptr, copy);
    // The thumbnail comes back as 32-bit ARGB although the source has 24 bits, so the comparison
    // below is about colours and not about stored bytes.
    EXPECT_EQ(PixelFormat32bppARGB, copy->GetPixelFormat());
    EXPECT_EQ("", FirstDifference(*picture, *static_cast<Bitmap*>(copy.get())));
    std::unique_ptr<Image> small(picture->GetThumbnailImage(10, 5));
    ASSERT_NE(nullptr, small);
    EXPECT_EQ(10u, small->GetWidth());
    EXPECT_EQ(5u, small->GetHeight());
    // The flat top-left corner stays flat.
    EXPECT_EQ(0xFF282828u, PixelAt(*static_cast<Bitmap*>(small.get()), 0, 0));
}

TEST(GdiBitmaps, ToAndFromHbitmapKeepTheColours)
{
    auto picture = TestPicture(9, 7, PixelFormat32bppARGB, true);
    HBITMAP handle = nullptr;
    // The colour passed in is the background that translucent pixels are blended with, since the
    // resulting bitmap is read back without alpha.
    ASSERT_EQ(Ok, picture->GetHBITMAP(Color(255, 255, 255, 255), &handle));
    ASSERT_NE(nullptr, handle);
    Bitmap back(handle, nullptr);
    ASSERT_EQ(Ok, back.GetLastStatus());
    EXPECT_EQ(PixelFormat32bppRGB, back.GetPixelFormat());
    // Composed over opaque white.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) {
            ARGB c = PixelAt(*picture, x, y), got = PixelAt(back, x, y);
            double a = (c >> 24) / 255.0;
            for (int shift = 0; shift < 24; shift += 8) {
                // Source over white, worked out per channel. A channel of 100 at alpha 128 gives
                // 100 * 128 / 255 + 127, about 177.2, and the tolerance of 1 accepts 177 or 178,
                // so either way of rounding passes.
                double want = ((c >> shift) & 0xFF) * a + 255 * (1 - a);
                EXPECT_NEAR(want, double((got >> shift) & 0xFF), 1.0);
            }
        }
    // The handle from GetHBITMAP belongs to the caller, who has to delete it.
    DeleteObject(handle);
}

TEST(GdiBitmaps, FromBitmapInfoReadsBottomUpRowsUpright)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 2;
    // A positive height means the rows are stored bottom-up; a negative one would mean top-down.
    info.bmiHeader.biHeight = 2;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    // Bottom row first: blue, green; then the top row: red, white.
    uint32_t rows[4] = {0x000000FF, 0x0000FF00, 0x00FF0000, 0x00FFFFFF};
    std::unique_ptr<Bitmap> bitmap(Bitmap::FromBITMAPINFO(&info, rows));
    ASSERT_EQ(Ok, bitmap->GetLastStatus());
    EXPECT_EQ(PixelFormat32bppRGB, bitmap->GetPixelFormat());
    EXPECT_EQ(0xFFFF0000u, PixelAt(*bitmap, 0, 0));
    EXPECT_EQ(0xFFFFFFFFu, PixelAt(*bitmap, 1, 0));
    EXPECT_EQ(0xFF0000FFu, PixelAt(*bitmap, 0, 1));
}

TEST(ExternalRows, BitmapOverCallerRowsReadsAndWritesThem)
{
    // Two rows of 8 bytes: 6 for two 24-bit pixels and 2 of padding. The bitmap works directly on
    // this memory, so the vector must outlive it.
    std::vector<BYTE> rows(8 * 2, 0);
    rows[3] = 10, rows[4] = 20, rows[5] = 30; // pixel (1, 0), blue-green-red
    Bitmap bitmap(2, 2, 8, PixelFormat24bppRGB, rows.data());
    ASSERT_EQ(Ok, bitmap.GetLastStatus());
    EXPECT_EQ(0xFF1E140Au, PixelAt(bitmap, 1, 0));
    bitmap.SetPixel(0, 1, Color(1, 2, 3));
    // Row 1 starts at byte 8 with the blue channel, which is the third argument of Color(1, 2, 3).
    EXPECT_EQ(3, rows[8]);
    // Six bytes would hold the two pixels of a row, but a stride has to be a multiple of four.
    Bitmap badStride(2, 2, 6, PixelFormat24bppRGB, rows.data());
    EXPECT_EQ(InvalidParameter, badStride.GetLastStatus());
}

} // namespace
