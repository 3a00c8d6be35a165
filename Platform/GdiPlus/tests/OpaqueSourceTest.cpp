// Opaque pictures lent to the drawing as colour rows (no alpha) draw what
// their premultiplied copies draw, byte for byte: every case of a table of
// picture sizes (odd widths, a single pixel), fractional scales and places,
// turns, clips, filters and compositing modes is drawn with the fast ways
// and with the general way onto translucent bitmaps and device contexts,
// with pictures wholly opaque and opaque with clear holes. Pictures put at
// scale 1 on whole pixels land around every edge of the target, partly and
// wholly beside it, in each source format.
#include "Platform/Gdi/WinGdi.h"
#include "Platform/GdiPlus/GdiPlus.h"
#include "Platform/GdiPlus/ImageData.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Gdiplus;

namespace {

constexpr int kOpaqueTargetWidth = 47, kOpaqueTargetHeight = 35;

// Colours coded by place; with `holes` some pixels are clear black.
std::unique_ptr<Bitmap> OpaqueFrame(int w, int h, bool holes, PixelFormat format = PixelFormat32bppARGB)
{
    auto bitmap = std::make_unique<Bitmap>(w, h, format);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool hole = holes && (x * 5 + y * 3) % 11 == 0;
            bitmap->SetPixel(x, y, hole ? Color(0, 0, 0, 0)
                                        : Color(255, BYTE(x * 37 + y), BYTE(y * 23 + 7), BYTE((x ^ y) * 13)));
        }
    return bitmap;
}

struct OpaqueCase {
    int w, h;           // the picture's size
    RectF place;        // where it is drawn
    int turn;           // 0: none, 1: a quarter turn of its corners, 2: a world turn of 17 degrees
    int clip;           // 0: none, 1: a rectangle, 2: an elliptic region
    InterpolationMode filter;
    bool copy;
};

void DrawOpaqueCase(Graphics& g, Bitmap& picture, const OpaqueCase& c)
{
    g.SetInterpolationMode(c.filter);
    if (c.copy)
        g.SetCompositingMode(CompositingModeSourceCopy);
    if (c.clip == 1) {
        g.SetClip(RectF(5.5f, 3, 30, 21.25f));
    } else if (c.clip == 2) {
        GraphicsPath ellipse;
        ellipse.AddEllipse(2, 1, 40, 30);
        Region region(&ellipse);
        g.SetClip(&region);
    }
    const RectF& r = c.place;
    if (c.turn == 1) {
        const PointF corners[3] = {PointF(r.GetRight(), r.Y), PointF(r.GetRight(), r.GetBottom()), PointF(r.X, r.Y)};
        g.DrawImage(&picture, corners, 3);
        return;
    }
    if (c.turn == 2) {
        g.TranslateTransform(20, 15);
        g.RotateTransform(17);
        g.TranslateTransform(-20, -15);
    }
    g.DrawImage(&picture, r);
}

std::vector<OpaqueCase> OpaqueCases()
{
    const std::pair<int, int> sizes[] = {{1, 1}, {3, 2}, {17, 9}, {64, 33}, {129, 70}};
    const RectF places[] = {
        RectF(0, 0, kOpaqueTargetWidth, kOpaqueTargetHeight), // the canvas: stretched over the whole target
        RectF(3, 2, 17.39f, 12.95f),                           // shrunk by a fraction
        RectF(2.5f, -1.25f, 31.5f, 22.75f),                    // half and quarter pixels
        RectF(-7, 4, 71, 52),                                  // grown past the edges
        RectF(11, 6, 9, 5),                                    // a small thumbnail
    };
    const InterpolationMode filters[] = {InterpolationModeBilinear, InterpolationModeNearestNeighbor,
                                         InterpolationModeHighQualityBilinear, InterpolationModeHighQualityBicubic};
    std::vector<OpaqueCase> cases;
    int n = 0;
    for (auto [w, h] : sizes)
        for (const RectF& place : places)
            for (InterpolationMode filter : filters) {
                cases.push_back({w, h, place, n % 3, n / 3 % 3, filter, n / 9 % 2 == 1});
                ++n;
            }
    return cases;
}

std::vector<BYTE> OpaqueOnBitmap(const OpaqueCase& c, bool holes, PixelFormat format,
                                 PixelFormat pictureFormat = PixelFormat32bppARGB)
{
    Bitmap target(kOpaqueTargetWidth, kOpaqueTargetHeight, format);
    for (int y = 0; y < kOpaqueTargetHeight; ++y)
        for (int x = 0; x < kOpaqueTargetWidth; ++x)
            target.SetPixel(x, y, Color(BYTE(x * 11 + y * 3), BYTE(x * 7), BYTE(y * 9), BYTE(x + y)));
    auto picture = OpaqueFrame(c.w, c.h, holes, pictureFormat);
    {
        Graphics g(&target);
        DrawOpaqueCase(g, *picture, c);
    }
    Internal::ImageData* data = Internal::ImageDataOf(&target);
    const size_t row = size_t(Internal::StrideFor(data->width, data->format));
    std::vector<BYTE> bytes;
    for (UINT y = 0; y < data->height; ++y)
        bytes.insert(bytes.end(), data->Row(y), data->Row(y) + row);
    return bytes;
}

// On a 32-bit top-down section, its fourth bytes clear (as GDI leaves
// them) or not.
std::vector<BYTE> OpaqueOnContext(const OpaqueCase& c, bool holes, bool clearFourth,
                                  PixelFormat pictureFormat = PixelFormat32bppARGB)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = kOpaqueTargetWidth;
    info.bmiHeader.biHeight = -kOpaqueTargetHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const size_t size = size_t(kOpaqueTargetWidth) * kOpaqueTargetHeight * 4;
    for (size_t i = 0; i < size; ++i)
        static_cast<BYTE*>(bits)[i] = clearFourth && i % 4 == 3 ? 0 : BYTE(i * 29 + 3);
    HGDIOBJ old = SelectObject(dc, dib);
    auto picture = OpaqueFrame(c.w, c.h, holes, pictureFormat);
    {
        Graphics g(dc);
        DrawOpaqueCase(g, *picture, c);
    }
    std::vector<BYTE> bytes(static_cast<BYTE*>(bits), static_cast<BYTE*>(bits) + size);
    SelectObject(dc, old);
    DeleteObject(dib);
    DeleteDC(dc);
    return bytes;
}

// Every drawing of the table and a few thumbnails, named.
std::vector<std::pair<std::string, std::vector<BYTE>>> OpaqueDrawings()
{
    std::vector<std::pair<std::string, std::vector<BYTE>>> out;
    int n = 0;
    for (const OpaqueCase& c : OpaqueCases()) {
        const std::string name = "case " + std::to_string(n++) + " (" + std::to_string(c.w) + "x" +
                                 std::to_string(c.h) + ", turn " + std::to_string(c.turn) + ", clip " +
                                 std::to_string(c.clip) + ", filter " + std::to_string(int(c.filter)) +
                                 (c.copy ? ", copy" : "") + ")";
        for (bool holes : {false, true}) {
            const std::string picture = holes ? " with holes" : "";
            out.emplace_back(name + picture + " on ARGB", OpaqueOnBitmap(c, holes, PixelFormat32bppARGB));
            out.emplace_back(name + picture + " on PARGB", OpaqueOnBitmap(c, holes, PixelFormat32bppPARGB));
            out.emplace_back(name + picture + " on a context", OpaqueOnContext(c, holes, true));
            out.emplace_back(name + picture + " on a context, fourth bytes set", OpaqueOnContext(c, holes, false));
        }
    }
    for (bool holes : {false, true})
        for (auto [w, h] : {std::pair<UINT, UINT>{7, 5}, {33, 17}, {200, 90}}) {
            auto picture = OpaqueFrame(97, 51, holes);
            std::unique_ptr<Image> thumb(picture->GetThumbnailImage(w, h));
            Internal::ImageData* data = Internal::ImageDataOf(thumb.get());
            std::vector<BYTE> bytes;
            for (UINT y = 0; y < data->height; ++y)
                bytes.insert(bytes.end(), data->Row(y), data->Row(y) + size_t(data->width) * 4);
            out.emplace_back("thumbnail " + std::to_string(w) + (holes ? " with holes" : ""), bytes);
        }
    return out;
}

// The drawings made the general way and with the fast ways, byte for byte.
void ExpectFastWaysDrawAsTheGeneral(std::vector<std::pair<std::string, std::vector<BYTE>>> (*drawings)())
{
    Internal::SetFastPaths(false);
    const auto general = drawings();
    Internal::SetFastPaths(true);
    const auto fast = drawings();
    ASSERT_EQ(general.size(), fast.size());
    for (size_t i = 0; i < fast.size(); ++i) {
        ASSERT_EQ(general[i].second.size(), fast[i].second.size()) << fast[i].first;
        size_t at = 0;
        while (at < fast[i].second.size() && fast[i].second[at] == general[i].second[at])
            ++at;
        EXPECT_EQ(at, fast[i].second.size()) << fast[i].first << ": first different byte " << at;
    }
}

TEST(OpaqueSource, ColourRowsDrawWhatPremultipliedCopiesDraw)
{
    ExpectFastWaysDrawAsTheGeneral(OpaqueDrawings);
}

// A 3 x 2 picture at scale 1 put on whole pixels around every edge of the
// target: inside, touching an edge from inside and outside, partly over it,
// beside it, far beside it, above and below, and at the corners.
std::vector<std::pair<std::string, std::vector<BYTE>>> EdgeDrawings()
{
    constexpr int w = 3, h = 2, W = kOpaqueTargetWidth, H = kOpaqueTargetHeight;
    const int xs[] = {-1000000, -9, -w, -w + 1, 0, 5, W - w, W - 1, W, W + 4, 1000000};
    const int ys[] = {-1000000, -7, -h, -h + 1, 0, 4, H - h, H - 1, H, H + 6, 1000000};
    const PixelFormat formats[] = {PixelFormat32bppARGB, PixelFormat32bppPARGB, PixelFormat32bppRGB,
                                   PixelFormat24bppRGB, PixelFormat16bppRGB565};
    std::vector<std::pair<std::string, std::vector<BYTE>>> out;
    for (PixelFormat format : formats)
        for (int x : xs)
            for (int y : ys) {
                const OpaqueCase c{w, h, RectF(REAL(x), REAL(y), w, h), 0, 0, InterpolationModeBilinear, false};
                const std::string name = "format " + std::to_string(format) + " at (" + std::to_string(x) + ", " +
                                         std::to_string(y) + ")";
                out.emplace_back(name + " on ARGB", OpaqueOnBitmap(c, false, PixelFormat32bppARGB, format));
                out.emplace_back(name + " on PARGB", OpaqueOnBitmap(c, false, PixelFormat32bppPARGB, format));
                out.emplace_back(name + " on RGB", OpaqueOnBitmap(c, false, PixelFormat32bppRGB, format));
                out.emplace_back(name + " on a context", OpaqueOnContext(c, false, true, format));
                out.emplace_back(name + " on a context, fourth bytes set", OpaqueOnContext(c, false, false, format));
            }
    return out;
}

TEST(OpaqueSource, PicturesPutAroundEveryEdgeDrawWhatTheGeneralWayDraws)
{
    ExpectFastWaysDrawAsTheGeneral(EdgeDrawings);
}

} // namespace
