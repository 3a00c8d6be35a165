// Every effect id 0 to 64 on small and large frames with damaged blocks:
// nothing crashes and the frame keeps its size. Also writes the contact
// sheet of all 65 effects, video-effects.png, into the build folder.
#include "Vidmeld/Effects/LayoutEffects.h"
#include "Vidmeld/Effects/VideoEffects.h"
#include "Vidmeld/Effects/tests/EffectFixtures.h"

#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"

#include "Platform/Afx/AfxGdi.h"
#include "Platform/Gdi/WinGdi.h"
#include "Platform/GdiPlus/GdiPlus.h"
#include "Platform/Kernel/CRand.h"
#include "tests/support/DialogTests.h"
#include "tests/support/SanitizerSample.h"

#include <gtest/gtest.h>

#include <random>

using namespace effectfix;

namespace {

// Ids first to last on frames of 1 x 1, 2 x 3 and 1281 x 721 (in the
// sanitizer build 1281 x 43, SanitizerSample.h) with the default block,
// zeros, all 0x7F, random bytes and none.
void Sweep(int first, int last)
{
    CVideoEffectManager manager;
    std::mt19937 random(20261214u + unsigned(first));
    const std::pair<int, int> sizes[] = {
        {1, 1}, {2, 3}, {sanitizersample::kLargeWidth, sanitizersample::kLargeHeight}};
    for (int id = first; id <= last; ++id) {
        const Bytes standard = manager.DefaultEffectParams(id);
        const size_t size = std::max<size_t>(standard.size(), 32);
        Bytes randomBytes(size);
        for (uint8_t& b : randomBytes)
            b = uint8_t(random());
        // Falling int32 fields: reversed ranges (84's p12 above p16) and
        // types outside 0 to 7 (93).
        const Bytes falling = Ints({100, 50, 20, 10, 5, 2, 1, 0});
        const std::vector<std::pair<const char*, const Bytes*>> blocks = {
            {"default", &standard}, {"zeros", new Bytes(size, 0)}, {"7F", new Bytes(size, 0x7F)},
            {"random", new Bytes(randomBytes)}, {"falling", new Bytes(falling)}, {"absent", nullptr}};
        for (auto [w, h] : sizes)
            for (auto [name, block] : blocks)
                for (CRect rect : {CRect(0, 0, w, h), CRect(-5, -5, w / 2 + 1, h + 7), CRect(3, 3, 3, 3)}) {
                    if (w > 100 && rect.left == 3)
                        continue; // the empty rectangle on the small frames only
                    Gdiplus::Bitmap frame(w, h, PixelFormat32bppARGB);
                    Gdiplus::Bitmap* pointer = &frame;
                    manager.RenderEffect(id, nullptr, &rect, &pointer, block);
                    ASSERT_EQ(pointer, &frame);
                    // 93 with an odd type swaps the frame's width and height.
                    const bool swapped = id == 93 && frame.GetWidth() == UINT(h) && frame.GetHeight() == UINT(w);
                    EXPECT_TRUE(swapped || frame.GetWidth() == UINT(w)) << id << " " << name;
                    EXPECT_TRUE(swapped || frame.GetHeight() == UINT(h)) << id << " " << name;
                }
        for (auto& [name, block] : blocks)
            if (block != &standard)
                delete block;
    }
}

} // namespace

TEST(VideoEffectsSweep, Ids0To3SurviveAnyBlockOnAnyFrameSize) { Sweep(0, 3); }
// 4 takes the longest of all: alone, so that a whole run split in parts can
// place it apart from the others.
TEST(VideoEffectsSweep, Id4SurvivesAnyBlockOnAnyFrameSize) { Sweep(4, 4); }
TEST(VideoEffectsSweep, Ids5To7SurviveAnyBlockOnAnyFrameSize) { Sweep(5, 7); }
TEST(VideoEffectsSweep, Ids8To9SurviveAnyBlockOnAnyFrameSize) { Sweep(8, 9); }
TEST(VideoEffectsSweep, Ids10To15SurviveAnyBlockOnAnyFrameSize) { Sweep(10, 15); }
TEST(VideoEffectsSweep, Ids16To31SurviveAnyBlockOnAnyFrameSize) { Sweep(16, 31); }
TEST(VideoEffectsSweep, Ids32To47SurviveAnyBlockOnAnyFrameSize) { Sweep(32, 47); }
TEST(VideoEffectsSweep, Ids48To64SurviveAnyBlockOnAnyFrameSize) { Sweep(48, 64); }
TEST(VideoEffectsSweep, Ids65To72SurviveAnyBlockOnAnyFrameSize) { Sweep(65, 72); }
TEST(VideoEffectsSweep, Ids73To83SurviveAnyBlockOnAnyFrameSize) { Sweep(73, 83); }
TEST(VideoEffectsSweep, Ids84To86SurviveAnyBlockOnAnyFrameSize) { Sweep(84, 86); }
TEST(VideoEffectsSweep, Ids87To90SurviveAnyBlockOnAnyFrameSize) { Sweep(87, 90); }
TEST(VideoEffectsSweep, Ids91To98SurviveAnyBlockOnAnyFrameSize) { Sweep(91, 98); }
TEST(VideoEffectsSweep, Ids99To106SurviveAnyBlockOnAnyFrameSize) { Sweep(99, 106); }

TEST(VideoEffectsSweep, ThresholdWithoutAFrameWorksOnTheDeviceContext)
{
    CVideoEffectManager manager;
    // Effect 14 without a frame falls back to the device context.
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 4, 4);
    HGDIOBJ old = SelectObject(dc, bitmap);
    SetPixel(dc, 1, 1, RGB(200, 200, 200));
    SetPixel(dc, 2, 2, RGB(100, 100, 100));
    CDC target;
    target.Attach(dc);
    CRect rect(-100, -100, 100000, 100000);
    Gdiplus::Bitmap* none = nullptr;
    manager.RenderEffect(14, &target, &rect, &none, static_cast<const Bytes*>(nullptr));
    EXPECT_EQ(GetPixel(dc, 1, 1) & 0xFFFFFF, RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 2, 2) & 0xFFFFFF, RGB(0, 0, 0));
    target.Detach();
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

TEST(VideoEffectsSweep, ContactSheetOfEveryId)
{
    CVideoEffectManager manager;
    // A scene: sky gradient, a sun, a dark hill and some alpha at the bottom.
    kitref::Pic scene(160, 90);
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 160; ++x) {
            int r = 40 + y, g = 90 + y, b = 200 - y / 2;
            if ((x - 120) * (x - 120) + (y - 25) * (y - 25) < 225)
                r = 250, g = 220, b = 60;
            if (y > 60 + (x % 40 < 20 ? x % 20 : 20 - x % 20))
                r = 30, g = 90 + x / 4, b = 40;
            scene.at(x, y) = kitref::Argb(y > 84 ? 160 : 255, r, g, b);
        }
    const int columns = 9, cellW = 164, cellH = 104;
    Gdiplus::Bitmap sheet(columns * cellW, ((kVideoEffectCount + columns - 1) / columns) * cellH, PixelFormat32bppARGB);
    {
        Gdiplus::Graphics graphics(&sheet);
        graphics.Clear(Gdiplus::Color(0xFF303030));
        for (int id = 0; id < kVideoEffectCount; ++id) {
            auto frame = ToBitmap(scene);
            Gdiplus::Bitmap* pointer = frame.get();
            CRect rect(0, 0, 160, 90);
            const Bytes block = manager.DefaultEffectParams(id);
            srand(7);
            manager.RenderEffect(id, nullptr, &rect, &pointer, block.empty() ? nullptr : &block);
            const int x = id % columns * cellW + 2, y = id / columns * cellH + 2;
            graphics.DrawImage(frame.get(), Gdiplus::Rect(x, y, 160, 90)); // 93 turns the frame
            Gdiplus::Font font(u"DejaVu Sans", 8);
            Gdiplus::SolidBrush white(Gdiplus::Color(0xFFFFFFFF));
            const std::string digits = std::to_string(id);
            const std::u16string label(digits.begin(), digits.end());
            graphics.DrawString(label.c_str(), -1, &font, Gdiplus::PointF(Gdiplus::REAL(x), Gdiplus::REAL(y + 90)), &white);
        }
    }
    EXPECT_EQ(1, SaveImageFile(&sheet, "image/png", CString(dialogtests::OutputPng("video-effects.png").c_str())));
}

TEST(VideoEffectsSweep, SnowOnADeviceContextWhitensPixelsInsideItsRectangle)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 40, 30);
    HGDIOBJ old = SelectObject(dc, bitmap);
    CDC target;
    target.Attach(dc);
    RECT all{0, 0, 40, 30};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    const CRect rect(5, 5, 35, 25);
    srand(3);
    DrawSnowDC(&target, &rect, 0);
    DrawSnowDC(&target, &rect, 200);
    int white = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            if ((GetPixel(dc, x, y) & 0xFFFFFF) == RGB(255, 255, 255)) {
                ++white;
                EXPECT_TRUE(x >= 5 && x <= 37 && y >= 5 && y <= 27) << x << "," << y;
            }
    EXPECT_GT(white, 20);
    target.Detach();
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}
