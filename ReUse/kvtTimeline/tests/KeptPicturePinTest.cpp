// A picture clip composed from its picture with the picture's kept 32-bit
// ARGB form lays the same bytes on the canvas as the same clip composed from
// the picture alone (converted afresh, the general way): picture formats,
// sizes, alpha values, placements, crops, turns and picture-in-picture; an
// opaque picture's kept scaled form is made once and drawn by the plain
// picture-in-picture overlay, and only for a placement inside the canvas
// that keeps its size from frame to frame.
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

// The bytes of a bitmap's rows read in the 32-bit format.
std::vector<BYTE> PinRows(Bitmap& bitmap, PixelFormat format)
{
    const INT w = static_cast<INT>(bitmap.GetWidth()), h = static_cast<INT>(bitmap.GetHeight());
    std::vector<BYTE> bytes(size_t(w) * h * 4);
    BitmapData data{};
    Rect all(0, 0, w, h);
    EXPECT_EQ(bitmap.LockBits(&all, ImageLockModeRead, format, &data), Ok);
    for (INT y = 0; y < h; ++y)
        std::memcpy(&bytes[size_t(y) * w * 4], static_cast<BYTE*>(data.Scan0) + ptrdiff_t(y) * data.Stride,
                    size_t(w) * 4);
    bitmap.UnlockBits(&data);
    return bytes;
}

// The canvas's raw premultiplied bytes after composing the clip from frame
// (and the kept forms of its holder) over a translucent ground.
std::vector<BYTE> PinCompose(CQorProjManager& manager, int track, ClipItem& clip, Image* frame,
                             const GdiplusClipPicture* kept)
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
        ComposeClipFrame(context, track, clip, frame, 0, kept);
    }
    return PinRows(canvas, PixelFormat32bppPARGB);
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
                    const GdiplusClipPicture* kept = KeptPictureOf(clip.picture);
                    ASSERT_NE(kept, nullptr);
                    ASSERT_NE(kept->Argb(), nullptr);
                    ASSERT_EQ(PinCompose(manager, setup.track, clip, own, kept), general);
                    // Neither the picture nor its kept forms changed.
                    ASSERT_EQ(PinCompose(manager, setup.track, clip, own, nullptr), general);
                    ASSERT_EQ(PinCompose(manager, setup.track, clip, own, kept), general);
                }
    }
    Gdiplus::GdiplusShutdown(token);
}

} // namespace

// An opaque picture's scaled form is made once for a size and mode asked
// for twice in a row, holds the pixels of the picture drawn scaled, and is
// what the plain picture-in-picture overlay draws from then on; a picture
// with pixels that are not opaque has none.
TEST(KeptPicturePinTest, AnOpaquePicturesScaledFormIsMadeOnceAndDrawnByThePlainOverlay)
{
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    {
        CQorProjManager manager;
        manager.CreateDefaultTimeline();
        manager.InsertTrack(1, kTrackVideo, manager.GetCurrentTimeline());
        ClipItem clip;
        clip.record.SetMediaKind(kMediaImage);
        clip.record.SetDuration(1000);
        clip.pip.emplace();
        clip.picture = picturetest::Picture(PinPicture(kPinW, kPinH, PixelFormat24bppRGB, false, false));
        const GdiplusClipPicture* kept = KeptPictureOf(clip.picture);
        ASSERT_NE(kept, nullptr);
        Bitmap probe(1, 1, PixelFormat32bppARGB);
        const InterpolationMode mode = Graphics(&probe).GetInterpolationMode();

        // Without a placement the overlay takes 30 % of each side from 30 %.
        const int w = kPinW * 3 / 10, h = kPinH * 3 / 10;
        EXPECT_EQ(kept->ArgbScaled(w, h, mode), nullptr) << "a size asked for once is drawn scaled directly";
        Bitmap* scaled = kept->ArgbScaled(w, h, mode);
        ASSERT_NE(scaled, nullptr);
        EXPECT_EQ(scaled->GetWidth(), UINT(w));
        EXPECT_EQ(scaled->GetHeight(), UINT(h));
        Bitmap drawn(w, h, PixelFormat32bppARGB);
        {
            Graphics graphics(&drawn);
            graphics.SetInterpolationMode(mode);
            graphics.DrawImage(kept->Argb(), Rect(0, 0, w, h));
        }
        EXPECT_EQ(PinRows(*scaled, PixelFormat32bppARGB), PinRows(drawn, PixelFormat32bppARGB));
        EXPECT_EQ(kept->ArgbScaled(w, h, mode), scaled);
        EXPECT_EQ(kept->ArgbScaled(kPinW, kPinH, mode), kept->Argb());

        // A mark on the scaled form shows where the overlay draws its corner.
        const auto cornerOf = [&](const std::vector<BYTE>& canvas) {
            const BYTE* p = &canvas[(size_t(h) * kPinW + size_t(w)) * 4];
            return std::vector<BYTE>(p, p + 4);
        };
        ASSERT_EQ(scaled->SetPixel(0, 0, Color(255, 1, 2, 3)), Ok);
        EXPECT_EQ(cornerOf(PinCompose(manager, 1, clip, GdiplusImageOf(clip.picture), kept)),
                  (std::vector<BYTE>{3, 2, 1, 255}));
        EXPECT_NE(cornerOf(PinCompose(manager, 1, clip, GdiplusImageOf(clip.picture), nullptr)),
                  (std::vector<BYTE>{3, 2, 1, 255}));

        // Another size makes another form, asked for twice in turn.
        EXPECT_EQ(kept->ArgbScaled(w + 1, h, mode), nullptr);
        Bitmap* wider = kept->ArgbScaled(w + 1, h, mode);
        ASSERT_NE(wider, nullptr);
        EXPECT_EQ(wider->GetWidth(), UINT(w + 1));

        const PicturePtr translucent =
            picturetest::Picture(PinPicture(kPinW, kPinH, PixelFormat32bppARGB, true, false));
        EXPECT_EQ(KeptPictureOf(translucent)->ArgbScaled(w, h, mode), nullptr);
        EXPECT_EQ(KeptPictureOf(translucent)->ArgbScaled(w, h, mode), nullptr);
        EXPECT_EQ(KeptPictureOf(clip.picture)->ArgbScaled(0, h, mode), nullptr);
    }
    Gdiplus::GdiplusShutdown(token);
}

// No scaled form is made for an overlay whose size changes from frame to
// frame (a zoom asks for another size each time), nor for one reaching far
// out of the canvas: those are drawn scaled directly, and only the still
// overlay inside the canvas keeps its form.
TEST(KeptPicturePinTest, AScaledFormIsKeptOnlyForAStillPlacementInsideTheCanvas)
{
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    {
        CQorProjManager manager;
        manager.CreateDefaultTimeline();
        manager.InsertTrack(1, kTrackVideo, manager.GetCurrentTimeline());
        ClipItem clip;
        clip.record.SetMediaKind(kMediaImage);
        clip.record.SetDuration(1000);
        clip.pip.emplace();
        clip.picture = picturetest::Picture(PinPicture(kPinW, kPinH, PixelFormat24bppRGB, false, false));
        const GdiplusClipPicture* kept = KeptPictureOf(clip.picture);
        ASSERT_NE(kept, nullptr);
        Bitmap probe(1, 1, PixelFormat32bppARGB);
        const InterpolationMode mode = Graphics(&probe).GetInterpolationMode();

        // A zoom: every frame another size, and never a form.
        for (int step = 0; step < 6; ++step) {
            const int w = 12 + 5 * step, h = 9 + 4 * step;
            EXPECT_EQ(kept->ArgbScaled(w, h, mode), nullptr) << "frame " << step << ", " << w << "x" << h;
        }
        // Another mode is another request too.
        ASSERT_EQ(kept->ArgbScaled(20, 15, mode), nullptr);
        ASSERT_NE(kept->ArgbScaled(20, 15, mode), nullptr);
        const InterpolationMode other =
            mode == InterpolationModeNearestNeighbor ? InterpolationModeBilinear : InterpolationModeNearestNeighbor;
        EXPECT_EQ(kept->ArgbScaled(20, 15, other), nullptr);
        // The size of a form ended by a later request is a new request again.
        EXPECT_EQ(kept->ArgbScaled(20, 15, mode), nullptr);

        // An overlay ten times the canvas, composed frame after frame at one
        // size, asks for no form of its size.
        const int bigW = kPinW * 10, bigH = kPinH * 10;
        clip.videoSettings.emplace().SetDestinationRect({-450, -450, 1000, 1000});
        for (int frame = 0; frame < 3; ++frame)
            PinCompose(manager, 1, clip, GdiplusImageOf(clip.picture), kept);
        EXPECT_EQ(kept->ArgbScaled(bigW, bigH, mode), nullptr) << "the composing kept a form larger than the canvas";

        // The same overlay composed at a size other than the frame before's
        // (a zoom through the placement) keeps none of the size drawn before.
        clip.videoSettings->SetDestinationRect({10, 10, 50, 50});
        PinCompose(manager, 1, clip, GdiplusImageOf(clip.picture), kept);
        clip.videoSettings->SetDestinationRect({10, 10, 60, 60});
        PinCompose(manager, 1, clip, GdiplusImageOf(clip.picture), kept);
        EXPECT_EQ(kept->ArgbScaled(kPinW / 2, kPinH / 2, mode), nullptr)
            << "the form of the size drawn before is kept";
    }
    Gdiplus::GdiplusShutdown(token);
}
