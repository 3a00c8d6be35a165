// Pixels handed out without a copy: a kit image's rows taken as a 32-bit
// picture, written into someone's rows, and a picture's rows taken over by
// a new GDI+ bitmap, each giving what ToImage32 gives.
#include "Platform/ImageKit/tests/KitFixtures.h"

#include <cstring>
#include <vector>

using namespace kitfix;

namespace {

std::vector<BYTE> HandOverBytes(const ImageKit::Image32& picture)
{
    std::vector<BYTE> bytes;
    for (int y = 0; y < picture.Height(); ++y)
        bytes.insert(bytes.end(), picture.Row(y), picture.Row(y) + 4 * picture.Width());
    return bytes;
}

std::vector<BYTE> HandOverBytes(Gdiplus::Bitmap& bitmap)
{
    ImageKit::LockedBitmap locked(&bitmap, Gdiplus::ImageLockModeRead);
    return HandOverBytes(locked.Image());
}

// True colour opaque and with alpha planes (alpha maximum 255 and 180), a
// palette picture, a transparent index and a transparent colour.
std::vector<KitImage> HandOverStates()
{
    std::vector<KitImage> states = {Coded(19, 5, false, false), Coded(19, 5, true, false)};
    states.push_back(states[1]);
    states.back().AlphaSetMax(180);
    states.push_back(states[0]);
    states.back().DecreaseBpp(8, false);
    states.push_back(states.back());
    states.back().SetTransIndex(states.back().PixelIndex(2, 3));
    states.push_back(states[1]);
    states.back().SetTransIndex(0);
    states.back().SetTransColor(CodedColour(4, 1));
    return states;
}

TEST(KitHandOver, TakenAndCopiedPixelsAreToImage32s)
{
    const std::vector<KitImage> states = HandOverStates();
    for (size_t i = 0; i < states.size(); ++i) {
        const std::vector<BYTE> expected = HandOverBytes(states[i].ToImage32());
        // Written into a view over rows with a wider stride.
        std::vector<BYTE> rows(size_t(5) * 100, 0xEE);
        ImageKit::Image32 view(rows.data(), 19, 5, 100);
        ASSERT_TRUE(states[i].CopyToImage32(view)) << i;
        EXPECT_EQ(HandOverBytes(view), expected) << i;
        EXPECT_EQ(rows[99], 0xEE) << "past the row";
        // Taken: the same pixels, and the image is empty after.
        KitImage taken = states[i];
        EXPECT_EQ(HandOverBytes(taken.TakeImage32()), expected) << i;
        EXPECT_FALSE(taken.IsValid());
        EXPECT_TRUE(taken.TakeImage32().IsEmpty());
    }
    ImageKit::Image32 other(18, 5);
    EXPECT_FALSE(states[0].CopyToImage32(other));
    EXPECT_FALSE(KitImage().CopyToImage32(other));
}

TEST(KitHandOver, ABitmapTakesOwnRowsAndCopiesAView)
{
    ImageKit::Image32 own = Coded(23, 7, true, false).ToImage32();
    const std::vector<BYTE> expected = HandOverBytes(own);
    const BYTE* first = own.Row(0);
    auto bitmap = ImageKit::NewBitmapOf(std::move(own), false);
    ASSERT_TRUE(bitmap);
    EXPECT_TRUE(own.IsEmpty());
    EXPECT_EQ(bitmap->GetWidth(), 23u);
    EXPECT_EQ(bitmap->GetHeight(), 7u);
    EXPECT_EQ(bitmap->GetPixelFormat(), PixelFormat32bppARGB);
    EXPECT_EQ(HandOverBytes(*bitmap), expected);
    {
        ImageKit::LockedBitmap locked(bitmap.get(), Gdiplus::ImageLockModeRead);
        EXPECT_EQ(locked.Image().Row(0), first) << "the rows moved, not copied";
    }

    std::vector<BYTE> rows(size_t(7) * 96);
    for (int y = 0; y < 7; ++y)
        std::memcpy(&rows[size_t(y) * 96], &expected[size_t(y) * 92], 92);
    ImageKit::Image32 view(rows.data(), 23, 7, 96);
    auto copied = ImageKit::NewBitmapOf(std::move(view), false);
    ASSERT_TRUE(copied);
    EXPECT_EQ(HandOverBytes(*copied), expected);
    EXPECT_FALSE(ImageKit::NewBitmapOf(ImageKit::Image32(), true));
    // An opaque picture draws as its pixels.
    ImageKit::Image32 opaque = Coded(4, 3, false, false).ToImage32();
    const std::vector<BYTE> opaqueBytes = HandOverBytes(opaque);
    auto drawn = ImageKit::NewBitmapOf(std::move(opaque), true);
    Gdiplus::Bitmap target(4, 3, PixelFormat32bppARGB);
    Gdiplus::Graphics(&target).DrawImage(drawn.get(), 0, 0, 4, 3);
    EXPECT_EQ(HandOverBytes(target), opaqueBytes);
}

} // namespace
