// The writer's three ways in (a GDI+ bitmap, a GDI bitmap, 24-bit rows)
// write the same file, byte for byte, as the reference route: the bitmap
// composed over opaque black in doubles, read back as 24-bit rows into a
// cleared frame, and those rows written as pixels.
#include "ReUse/QorMan/tests/QorTestSupport.h"

#include "Platform/Gdi/WinGdi.h"
#include "Platform/GdiPlus/GdiPlus.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace qortest;
using namespace Gdiplus;

// A straight colour over opaque black, as the reference composes it.
BYTE OverBlack(BYTE channel, BYTE alpha)
{
    const double a = alpha / 255.0;
    return BYTE(std::lround(std::clamp(channel * a + 0 * 1.0 * (1 - a), 0.0, 255.0)));
}

// The frame the reference route makes of a bitmap for a recording of
// width x height: the overlap composed, everything else zero.
Frame ReferenceFrame(Bitmap& bitmap, int width, int height)
{
    Frame frame(width, height);
    const int w = std::min<int>(width, bitmap.GetWidth()), h = std::min<int>(height, bitmap.GetHeight());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Color c;
            EXPECT_EQ(Ok, bitmap.GetPixel(x, y, &c)); // straight ARGB
            uint8_t* p = frame.Pixel(x, y);
            p[0] = OverBlack(c.GetB(), c.GetA());
            p[1] = OverBlack(c.GetG(), c.GetA());
            p[2] = OverBlack(c.GetR(), c.GetA());
        }
    return frame;
}

// Fills a bitmap's stored bytes: pixel (x, y) of a 32-bit format has the
// colour bytes x and the alpha y (every pair once on a 256 x 256 bitmap),
// shifted by the seed.
void FillStored(Bitmap& bitmap, int seed)
{
    const PixelFormat format = bitmap.GetPixelFormat();
    const int width = int(bitmap.GetWidth()), height = int(bitmap.GetHeight());
    BitmapData data{};
    Rect whole(0, 0, width, height);
    ASSERT_EQ(Ok, bitmap.LockBits(&whole, ImageLockModeWrite, format, &data));
    const int bits = int(GetPixelFormatSize(format));
    for (int y = 0; y < height; ++y) {
        BYTE* row = static_cast<BYTE*>(data.Scan0) + y * data.Stride;
        for (int i = 0; i < (width * bits + 7) / 8; ++i)
            row[i] = BYTE(i * 37 + y * 11 + seed);
        if (bits == 32)
            for (int x = 0; x < width; ++x) {
                row[4 * x] = BYTE(x + seed), row[4 * x + 1] = BYTE(x + 2 * seed), row[4 * x + 2] = BYTE(x + 3 * seed);
                row[4 * x + 3] = BYTE(y + seed);
            }
    }
    ASSERT_EQ(Ok, bitmap.UnlockBits(&data));
}

class FramePaths : public testing::Test {
protected:
    Bytes Write(int width, int height, const std::function<void(CQorEncoder&)>& frames)
    {
        const CString path = temp.File("paths" + std::to_string(++m_files) + ".trc");
        CQorEncoder encoder;
        encoder.m_tempFolder = temp.Folder();
        EXPECT_EQ(0, encoder.Open(MakeInfo(path, width, height, 10.0f)));
        frames(encoder);
        encoder.Close();
        return ReadBytes(path);
    }
    TempFolder temp;

private:
    int m_files = 0;
};

TEST_F(FramePaths, BitmapFramesWriteTheFileOfTheReferenceRoute)
{
    const PixelFormat formats[] = {PixelFormat32bppARGB, PixelFormat32bppPARGB, PixelFormat32bppRGB,
                                   PixelFormat24bppRGB,  PixelFormat16bppRGB565, PixelFormat8bppIndexed};
    struct Size {
        int bitmapWidth, bitmapHeight, width, height;
    };
    // Every colour with every alpha; odd sizes; bitmaps smaller and larger
    // than the recording.
    const Size sizes[] = {{256, 256, 256, 256}, {1, 1, 1, 1}, {7, 5, 9, 6}, {9, 6, 7, 5}, {13, 3, 13, 3}};
    for (PixelFormat format : formats)
        for (const Size& s : sizes) {
            SCOPED_TRACE(testing::Message() << std::hex << format << std::dec << " " << s.bitmapWidth << "x"
                                            << s.bitmapHeight << " in " << s.width << "x" << s.height);
            Bitmap first(s.bitmapWidth, s.bitmapHeight, format), second(s.bitmapWidth, s.bitmapHeight, format);
            FillStored(first, 0);
            FillStored(second, 1);
            const Frame a = ReferenceFrame(first, s.width, s.height), b = ReferenceFrame(second, s.width, s.height);
            const Bytes want = Write(s.width, s.height, [&](CQorEncoder& e) {
                for (const Frame* f : {&a, &a, &b, &a})
                    ASSERT_EQ(0, e.AddFramePixels(f->bits.data(), int(f->bits.size())));
            });
            const Bytes got = Write(s.width, s.height, [&](CQorEncoder& e) {
                for (Bitmap* bitmap : {&first, &first, &second, &first})
                    ASSERT_EQ(0, e.AddFrameFromBitmap(bitmap));
            });
            ASSERT_TRUE(got == want);
            // A bitmap locked elsewhere goes the way of a DIB section.
            BitmapData held{};
            Rect one(0, 0, 1, 1);
            ASSERT_EQ(Ok, first.LockBits(&one, ImageLockModeRead, format, &held));
            const Bytes locked = Write(s.width, s.height, [&](CQorEncoder& e) {
                for (Bitmap* bitmap : {&first, &first})
                    ASSERT_EQ(0, e.AddFrameFromBitmap(bitmap));
            });
            first.UnlockBits(&held);
            const Bytes lockedWant = Write(s.width, s.height, [&](CQorEncoder& e) {
                for (int i = 0; i < 2; ++i)
                    ASSERT_EQ(0, e.AddFramePixels(a.bits.data(), int(a.bits.size())));
            });
            ASSERT_TRUE(locked == lockedWant);
        }
}

TEST_F(FramePaths, GdiBitmapFramesWriteTheFileOfTheirRows)
{
    // A 32-bit DIB section and a device-dependent 32-bit bitmap, of the
    // recording's size, smaller and larger.
    for (auto [w, h] : {std::pair{31, 7}, std::pair{20, 5}, std::pair{40, 9}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        for (int i = 0; i < w * h; ++i)
            static_cast<DWORD*>(bits)[i] = DWORD(i * 2654435761u);
        Frame frame(31, 7);
        for (int y = 0; y < std::min(h, 7); ++y)
            for (int x = 0; x < std::min(w, 31); ++x)
                std::memcpy(frame.Pixel(x, y), static_cast<DWORD*>(bits) + y * w + x, 3);
        const Bytes want = Write(31, 7, [&](CQorEncoder& e) {
            for (int i = 0; i < 3; ++i)
                ASSERT_EQ(0, e.AddFramePixels(frame.bits.data(), int(frame.bits.size())));
        });
        const Bytes got = Write(31, 7, [&](CQorEncoder& e) {
            for (int i = 0; i < 3; ++i)
                ASSERT_EQ(0, e.AddFrameFromHandle(&section));
        });
        EXPECT_TRUE(got == want);
        DeleteObject(section);
    }
}

TEST_F(FramePaths, ACallersReusedBufferKeepsTheKeyFrameIntact)
{
    // The caller writes every frame into one buffer: only the key frame is
    // kept by the writer, and patches are taken against it, not against
    // whatever the buffer holds later.
    Frame base(160, 120), other(160, 120);
    base.FillScreen(4);
    other.FillNoise(5);
    std::vector<Frame> frames = {base, base, base, other, other, base};
    frames[1].FillRect(10, 10, 8, 8, 255, 0, 0);
    frames[2].FillRect(50, 70, 30, 4, 0, 0, 255);
    frames[4].FillRect(159, 119, 1, 1, 9, 9, 9);
    const CString separate = temp.File("separate.trc");
    const auto kinds = WriteRecording(separate, frames, 10.0f, temp.Folder());
    EXPECT_EQ(kinds, (std::vector<QorFrameKind>{kQorKeyFrame, kQorPatchFrame, kQorPatchFrame, kQorKeyFrame,
                                                 kQorPatchFrame, kQorKeyFrame}));
    Frame buffer(160, 120);
    const Bytes reused = Write(160, 120, [&](CQorEncoder& e) {
        for (const Frame& f : frames) {
            buffer.bits = f.bits;
            ASSERT_EQ(0, e.AddFramePixels(buffer.bits.data(), int(buffer.bits.size())));
            buffer.FillNoise(99); // the caller moves on
        }
    });
    EXPECT_TRUE(reused == ReadBytes(separate));
}

} // namespace
