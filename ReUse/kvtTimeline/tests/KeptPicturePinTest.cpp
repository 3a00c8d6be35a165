// A picture clip composed from its picture with the picture's kept 32-bit
// ARGB form lays the same bytes on the canvas as the same clip composed from
// the picture alone (converted afresh, the general way): picture formats,
// sizes, alpha values, placements, crops, turns and picture-in-picture.
#include "PictureTestSupport.h"

#include "ReUse/kvtTimeline/GdiplusPictures.h"
#include "ReUse/kvtTimeline/ProjPlayer.h"

#include "Platform/GdiPlus/GdiPlus.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

using namespace Gdiplus;

namespace {

constexpr int kPinW = 40, kPinH = 30;

// Alpha values of the translucent pictures, in turn along the diagonals.
constexpr BYTE kPinAlphas[] = {255, 0, 1, 128, 254, 77};

// A picture of the format whose pixels vary in colour and, with alpha,
// across the table above; written as they are into premultiplied rows with
// `raw` (colours above their alpha included).
std::unique_ptr<Bitmap> PinPicture(int w, int h, PixelFormat format, bool translucent, bool raw)
{
    auto picture = std::make_unique<Bitmap>(w, h, format);
    BitmapData data{};
    Rect all(0, 0, w, h);
    EXPECT_EQ(picture->LockBits(&all, ImageLockModeWrite, raw ? format : PixelFormat32bppARGB, &data), Ok);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<ARGB*>(static_cast<BYTE*>(data.Scan0) + ptrdiff_t(y) * data.Stride);
        for (int x = 0; x < w; ++x) {
            const ARGB alpha = translucent ? kPinAlphas[(x + y) % 6] : 255;
            row[x] = alpha << 24 | ARGB((x * 37 + y * 11) & 255) << 16 | ARGB((x * 5 + y * 71) & 255) << 8 |
                     ARGB((x * y * 13 + 40) & 255);
        }
    }
    picture->UnlockBits(&data);
    return picture;
}

// The canvas's raw premultiplied bytes after composing the clip from frame
// (and its kept form argb) over a translucent ground.
std::vector<BYTE> PinCompose(CQorProjManager& manager, int track, ClipItem& clip, Image* frame, Bitmap* argb)
{
    Bitmap canvas(kPinW, kPinH, PixelFormat32bppPARGB);
    {
        Graphics ground(&canvas);
        SolidBrush left(Color(120, 10, 200, 30)), right(Color(255, 250, 240, 5));
        ground.FillRectangle(&left, 0, 0, kPinW / 2, kPinH);
        ground.FillRectangle(&right, kPinW / 2, 0, kPinW - kPinW / 2, kPinH);
    }
    {
        Graphics graphics(&canvas);
        ClipComposeContext context;
        context.manager = &manager;
        context.effects = &manager.GetFrameEffects();
        context.transitions = &DefaultTransitionServices();
        context.rect = CRect(0, 0, kPinW, kPinH);
        context.canvas = &canvas;
        context.graphics = &graphics;
        ComposeClipFrame(context, track, clip, frame, 0, argb);
    }
    std::vector<BYTE> bytes(size_t(kPinW) * kPinH * 4);
    BitmapData data{};
    Rect all(0, 0, kPinW, kPinH);
    EXPECT_EQ(canvas.LockBits(&all, ImageLockModeRead, PixelFormat32bppPARGB, &data), Ok);
    for (int y = 0; y < kPinH; ++y)
        std::memcpy(&bytes[size_t(y) * kPinW * 4], static_cast<BYTE*>(data.Scan0) + ptrdiff_t(y) * data.Stride,
                    size_t(kPinW) * 4);
    canvas.UnlockBits(&data);
    return bytes;
}

TEST(KeptPicturePinTest, APictureWithItsKeptFormComposesAsThePictureAloneDoes)
{
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    {
        CQorProjManager manager;
        manager.CreateDefaultTimeline();
        manager.InsertTrack(1, kTrackVideo, manager.GetCurrentTimeline());

        struct Format {
            PixelFormat format;
            bool translucent;
            bool raw = false;
        };
        const Format formats[] = {{PixelFormat24bppRGB, false},  {PixelFormat32bppRGB, false},
                                  {PixelFormat32bppARGB, false}, {PixelFormat32bppARGB, true},
                                  {PixelFormat32bppPARGB, true}, {PixelFormat32bppPARGB, true, true},
                                  {PixelFormat16bppRGB565, false}, {PixelFormat16bppARGB1555, true},
                                  {PixelFormat8bppIndexed, false}};
        const Size sizes[] = {{1, 1}, {7, 5}, {kPinW, kPinH}, {kPinW + 3, kPinH - 1}};
        struct Setup {
            const char* name;
            int track;
            std::function<void(ClipItem&)> apply;
        };
        const std::vector<Setup> setups = {
            {"whole frame", 0, [](ClipItem&) {}},
            {"placed", 0, [](ClipItem& c) { c.videoSettings.emplace().SetDestinationRect({10, 20, 50, 40}); }},
            {"at own size", 0, [](ClipItem& c) { c.videoSettings.emplace().SetDestinationRect({5, 10, 17.5f, 16.7f}); }},
            {"cropped", 0, [](ClipItem& c) { c.videoSettings.emplace().SetCropRect({25, 20, 50, 60}); }},
            {"turned and flipped", 0,
             [](ClipItem& c) {
                 ClipVideoSettings& s = c.videoSettings.emplace();
                 s.SetRotation(90);
                 s.SetFlip(1);
             }},
            {"picture in picture", 1, [](ClipItem& c) { c.pip.emplace(); }},
            {"picture in picture placed", 1,
             [](ClipItem& c) {
                 c.pip.emplace();
                 c.videoSettings.emplace().SetDestinationRect({30, 10, 45, 70});
             }},
            {"picture in picture cropped", 1,
             [](ClipItem& c) {
                 c.pip.emplace();
                 c.videoSettings.emplace().SetCropRect({10, 0, 80, 100});
             }},
        };
        for (const Format& f : formats)
            for (const Size& size : sizes)
                for (const Setup& setup : setups) {
                    SCOPED_TRACE(testing::Message() << "format " << std::hex << f.format << std::dec << " alpha "
                                                    << f.translucent << f.raw << " " << size.Width << "x" << size.Height
                                                    << " " << setup.name);
                    ClipItem clip;
                    clip.record.SetMediaKind(kMediaImage);
                    clip.record.SetDuration(1000);
                    setup.apply(clip);
                    clip.picture = picturetest::Picture(PinPicture(size.Width, size.Height, f.format, f.translucent, f.raw));
                    Image* own = GdiplusImageOf(clip.picture);
                    ASSERT_EQ(own->GetPixelFormat(), f.format);
                    const std::vector<BYTE> general = PinCompose(manager, setup.track, clip, own, nullptr);
                    Bitmap* argb = KeptArgbOf(clip.picture);
                    ASSERT_NE(argb, nullptr);
                    ASSERT_EQ(PinCompose(manager, setup.track, clip, own, argb), general);
                    // Neither the picture nor its kept form changed.
                    ASSERT_EQ(PinCompose(manager, setup.track, clip, own, nullptr), general);
                    ASSERT_EQ(PinCompose(manager, setup.track, clip, own, argb), general);
                }
    }
    Gdiplus::GdiplusShutdown(token);
}

} // namespace
