// Pins what drawing on bitmaps produces, case by case, through the layer's
// faster ways (drawing in place into opaque frames, borrowing an opaque
// picture's rows as the source, row-wise alpha conversions, tiled turns
// and flips, reused pixel memory): every
// case of the table is drawn once with them and once with the general way
// (a converted copy of the box whose changed pixels are written back), and
// the two results must be equal byte for byte. The table covers the stored
// formats, odd sizes, opaque and translucent pixels, clips, compositing
// modes and world transforms (identity, translation, scaling, turns), on
// bitmaps and on device contexts.
#include "Platform/Gdi/WinGdi.h"
#include "Platform/GdiPlus/GdiPlus.h"
#include "Platform/GdiPlus/ImageData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Gdiplus;

namespace {

enum class Fill { Opaque, Translucent, Mixed, Holes };

// A picture of a size and format whose pixels are coded by place, opaque,
// translucent, opaque with a few translucent and clear pixels, or opaque
// with holes of clear black (as a new picture has them).
std::unique_ptr<Bitmap> Picture(int w, int h, PixelFormat format, Fill fill, int seed)
{
    auto bitmap = std::make_unique<Bitmap>(w, h, format);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            BYTE a = 255;
            if (fill == Fill::Translucent)
                a = BYTE((x * 7 + y * 13 + seed) % 256);
            else if (fill == Fill::Mixed && (x * 31 + y * 17 + seed) % 23 == 0)
                a = BYTE((x + y) % 3 == 0 ? 0 : (x * 5 + y) % 255);
            if (fill == Fill::Holes && (x < 9 || (x * 3 + y * 5 + seed) % 7 == 0)) {
                bitmap->SetPixel(x, y, Color(0, 0, 0, 0));
                continue;
            }
            bitmap->SetPixel(x, y, Color(a, BYTE(x * 9 + seed), BYTE(y * 11 + seed * 3), BYTE((x ^ y) * 5)));
        }
    return bitmap;
}

std::vector<BYTE> PixelsOf(Bitmap& bitmap)
{
    Internal::ImageData* data = Internal::ImageDataOf(&bitmap);
    std::vector<BYTE> bytes;
    size_t row = size_t(Internal::StrideFor(data->width, data->format));
    for (UINT y = 0; y < data->height; ++y)
        bytes.insert(bytes.end(), data->Row(y), data->Row(y) + row);
    return bytes;
}

using Drawing = std::function<void(Graphics&, Bitmap& source)>;

// The bitmap the graphics of the case draws on, for cases that change its
// pixels between drawings.
Bitmap* g_target = nullptr;

struct Operation {
    const char* name;
    Drawing draw;
};

// Shapes one after the other, each with its own pen, brush, fill mode and
// smoothing, some reaching past the edges: a drawing must not take over
// anything the one before it set.
void PinStrokes(Graphics& g)
{
    Pen wide(Color(255, 200, 30, 40), 7);
    wide.SetLineCap(LineCapSquare, LineCapRound, DashCapFlat);
    wide.SetMiterLimit(1);
    const PointF zigzag[] = {PointF(2, 3), PointF(16, 14), PointF(27, 2), PointF(34, 19)};
    g.DrawLines(&wide, zigzag, 4);
    // Square caps turned 45 degrees reach further than joins cut at the limit.
    Pen broad(Color(255, 30, 30, 140), 24);
    broad.SetLineCap(LineCapSquare, LineCapSquare, DashCapFlat);
    broad.SetMiterLimit(1);
    const PointF vee[] = {PointF(20, 17), PointF(26, 23), PointF(32, 17)};
    g.DrawLines(&broad, vee, 3);
    Pen dashed(Color(160, 20, 220, 90), 2);
    dashed.SetDashStyle(DashStyleDashDot);
    g.DrawRectangle(&dashed, 3, 2, 26, 15);
    g.SetSmoothingMode(SmoothingModeAntiAlias);
    Pen round(Color(255, 0, 0, 250), 3.5f);
    round.SetLineJoin(LineJoinRound);
    g.DrawEllipse(&round, -6.5f, 8.25f, 22.0f, 19.0f);
    const PointF star[] = {PointF(20, 1), PointF(25, 20), PointF(9, 7), PointF(31, 7), PointF(15, 20)};
    SolidBrush fill(Color(140, 90, 10, 200));
    g.FillPolygon(&fill, star, 5, FillModeAlternate);
    g.SetSmoothingMode(SmoothingModeNone);
    g.FillPolygon(&fill, star, 5, FillModeWinding);
    Pen thin(Color(255, 250, 250, 0), 0);
    for (int i = 0; i < 9; ++i)
        g.DrawLine(&thin, REAL(-3 + i * 5), REAL(30 - i * 4), REAL(40 - i * 2), REAL(i * 3 - 2));
    Pen bevel(Color(255, 90, 60, 30), 4);
    bevel.SetLineJoin(LineJoinBevel);
    bevel.SetStartCap(LineCapTriangle);
    g.DrawBezier(&bevel, PointF(1, 22), PointF(12, -8), PointF(24, 30), PointF(38, 4));
}

const std::vector<Operation>& Operations()
{
    static const std::vector<Operation> table = {
        {"clear opaque", [](Graphics& g, Bitmap&) { g.Clear(Color(255, 10, 200, 30)); }},
        {"clear translucent", [](Graphics& g, Bitmap&) { g.Clear(Color(90, 10, 200, 30)); }},
        {"clear transparent", [](Graphics& g, Bitmap&) { g.Clear(Color(0, 0, 0, 0)); }},
        {"fill opaque", [](Graphics& g, Bitmap&) {
             SolidBrush b(Color(255, 250, 20, 90));
             g.FillRectangle(&b, 3, 2, 20, 11);
         }},
        {"fill translucent", [](Graphics& g, Bitmap&) {
             SolidBrush b(Color(100, 250, 20, 90));
             g.FillRectangle(&b, -4, 5, 30, 40);
         }},
        {"fill copy translucent", [](Graphics& g, Bitmap&) {
             g.SetCompositingMode(CompositingModeSourceCopy);
             SolidBrush b(Color(77, 1, 120, 240));
             g.FillEllipse(&b, 2, 1, 25, 17);
         }},
        {"smooth ellipse", [](Graphics& g, Bitmap&) {
             g.SetSmoothingMode(SmoothingModeAntiAlias);
             SolidBrush b(Color(200, 40, 90, 250));
             g.FillEllipse(&b, 1.5f, 2.25f, 27.0f, 15.5f);
         }},
        {"wide pen", [](Graphics& g, Bitmap&) {
             Pen p(Color(180, 255, 255, 0), 5);
             g.DrawRectangle(&p, 4, 3, 20, 14);
             Pen thin(Color(255, 0, 0, 255), 1);
             g.DrawLine(&thin, 0, 0, 36, 22);
         }},
        {"strokes in a row", [](Graphics& g, Bitmap&) { PinStrokes(g); }},
        {"strokes moved, turned and scaled", [](Graphics& g, Bitmap&) {
             g.TranslateTransform(3.5f, -2);
             g.RotateTransform(17);
             g.ScaleTransform(1.3f, 0.8f);
             PinStrokes(g);
             g.ResetTransform();
             g.SetPixelOffsetMode(PixelOffsetModeHalf);
             PinStrokes(g);
         }},
        {"strokes in copy mode", [](Graphics& g, Bitmap&) {
             g.SetCompositingMode(CompositingModeSourceCopy);
             PinStrokes(g);
         }},
        {"strokes between clips and clears", [](Graphics& g, Bitmap& s) {
             g.Clear(Color(255, 40, 50, 60));
             PinStrokes(g);
             g.SetClip(Rect(4, 3, 15, 12));
             PinStrokes(g);
             g.ResetClip();
             g.DrawImage(&s, 2, 1);
             Pen pen(Color(255, 9, 200, 9), 3);
             g.DrawLine(&pen, 1, 20, 30, 2);
             // A translucent part: the picture is no longer all opaque.
             g.SetCompositingMode(CompositingModeSourceCopy);
             SolidBrush glass(Color(120, 40, 50, 60));
             g.FillRectangle(&glass, 20, 0, 17, 12);
             g.SetCompositingMode(CompositingModeSourceOver);
             PinStrokes(g);
         }},
        {"gradient", [](Graphics& g, Bitmap&) {
             LinearGradientBrush b(PointF(0, 0), PointF(30, 20), Color(255, 255, 0, 0), Color(60, 0, 0, 255));
             g.FillRectangle(&b, 0, 0, 40, 30);
         }},
        {"gdi through context", [](Graphics& g, Bitmap&) {
             HDC dc = g.GetHDC();
             ASSERT_NE(dc, nullptr);
             HBRUSH brush = CreateSolidBrush(RGB(200, 30, 70));
             RECT box{2, 3, 17, 12};
             FillRect(dc, &box, brush);
             DeleteObject(brush);
             SetPixel(dc, 30, 6, RGB(1, 2, 3));
             // The colour a pixel already has: it keeps its alpha.
             SetPixel(dc, 20, 15, GetPixel(dc, 20, 15));
             // Black over clear and opaque pixels alike, a patterned
             // stroke and a translucent GDI+ fill on the context.
             SetPixel(dc, 4, 20, RGB(0, 0, 0));
             SetPixel(dc, 25, 20, RGB(0, 0, 0));
             PatBlt(dc, 0, 17, 36, 2, BLACKNESS);
             PatBlt(dc, 6, 0, 3, 22, DSTINVERT);
             {
                 Graphics onContext(dc);
                 SolidBrush b(Color(120, 10, 250, 40));
                 onContext.FillEllipse(&b, 3, 1, 22, 14);
                 // The picture itself is busy while its context is out.
                 EXPECT_EQ(onContext.DrawImage(g_target, 4, 3), WrongState);
             }
             g.ReleaseHDC(dc);
         }},
        {"gdi through a clipped context", [](Graphics& g, Bitmap&) {
             // Only inside the clip's bounds: a pixel outside stays.
             Color outside, after;
             g_target->GetPixel(1, 1, &outside);
             g.SetClip(Rect(5, 4, 14, 10));
             HDC dc = g.GetHDC();
             ASSERT_NE(dc, nullptr);
             HBRUSH brush = CreateSolidBrush(RGB(20, 230, 70));
             RECT box{0, 0, 30, 9};
             FillRect(dc, &box, brush);
             DeleteObject(brush);
             SetPixel(dc, 1, 1, RGB(1, 2, 3));
             PatBlt(dc, 9, 0, 3, 22, DSTINVERT);
             {
                 Graphics onContext(dc);
                 SolidBrush b(Color(120, 10, 40, 250));
                 onContext.FillEllipse(&b, 0, 2, 30, 16);
             }
             g.ReleaseHDC(dc);
             g_target->GetPixel(1, 1, &after);
             EXPECT_EQ(after.GetValue(), outside.GetValue());
         }},
        {"image at place", [](Graphics& g, Bitmap& s) { g.DrawImage(&s, 0, 0); }},
        {"image shifted", [](Graphics& g, Bitmap& s) { g.DrawImage(&s, 3, -2); }},
        {"image half shifted", [](Graphics& g, Bitmap& s) { g.DrawImage(&s, 2.5f, 1.25f); }},
        {"image scaled up", [](Graphics& g, Bitmap& s) { g.DrawImage(&s, Rect(-3, 1, 61, 40)); }},
        {"image scaled down", [](Graphics& g, Bitmap& s) { g.DrawImage(&s, Rect(4, 3, 17, 9)); }},
        {"image part", [](Graphics& g, Bitmap& s) {
             g.DrawImage(&s, Rect(1, 1, 30, 20), 5, 3, 11, 9, UnitPixel);
         }},
        {"image nearest", [](Graphics& g, Bitmap& s) {
             g.SetInterpolationMode(InterpolationModeNearestNeighbor);
             g.DrawImage(&s, Rect(2, 2, 50, 31));
         }},
        {"image best", [](Graphics& g, Bitmap& s) {
             g.SetInterpolationMode(InterpolationModeHighQualityBicubic);
             g.DrawImage(&s, Rect(0, 0, 24, 13));
         }},
        {"image turned", [](Graphics& g, Bitmap& s) {
             PointF corners[3] = {PointF(10, 0), PointF(36, 9), PointF(2, 20)};
             g.DrawImage(&s, corners, 3);
         }},
        {"image flipped", [](Graphics& g, Bitmap& s) {
             PointF corners[3] = {PointF(30, 20), PointF(0, 20), PointF(30, 0)};
             g.DrawImage(&s, corners, 3);
         }},
        {"image world turn", [](Graphics& g, Bitmap& s) {
             g.TranslateTransform(15, 10);
             g.RotateTransform(30);
             g.DrawImage(&s, -10, -8);
         }},
        {"image clipped", [](Graphics& g, Bitmap& s) {
             g.Clear(Color(255, 0, 0, 0));
             g.SetClip(Rect(3, 2, 19, 13));
             g.DrawImage(&s, Rect(-5, -5, 50, 40));
         }},
        {"image clip region", [](Graphics& g, Bitmap& s) {
             Region r(Rect(0, 0, 20, 15));
             Region hole(Rect(5, 5, 6, 4));
             r.Exclude(&hole);
             GraphicsPath ellipse;
             ellipse.AddEllipse(10, 4, 25, 18);
             Region e(&ellipse);
             r.Xor(&e);
             g.SetClip(&r);
             g.DrawImage(&s, 1, 1);
         }},
        {"translucent copy then over", [](Graphics& g, Bitmap& s) {
             g.Clear(Color(255, 9, 8, 7));
             g.SetCompositingMode(CompositingModeSourceCopy);
             SolidBrush b(Color(60, 200, 100, 50));
             g.FillRectangle(&b, 5, 4, 9, 7);
             g.SetCompositingMode(CompositingModeSourceOver);
             g.DrawImage(&s, Rect(1, 2, 30, 19));
         }},
        {"pixels changed between drawings", [](Graphics& g, Bitmap& s) {
             g.Clear(Color(255, 90, 80, 70));
             g_target->SetPixel(3, 4, Color(100, 250, 0, 0));
             g.DrawImage(&s, 0, 0);
             BitmapData data;
             Rect part(6, 5, 8, 6);
             if (g_target->LockBits(&part, ImageLockModeRead | ImageLockModeWrite, PixelFormat32bppARGB, &data) == Ok) {
                 for (int y = 0; y < 6; ++y)
                     static_cast<BYTE*>(data.Scan0)[y * data.Stride + 3] = BYTE(40 * y);
                 g_target->UnlockBits(&data);
             }
             SolidBrush b(Color(130, 0, 0, 255));
             g.FillRectangle(&b, 2, 2, 20, 12);
         }},
        {"clones drawn", [](Graphics& g, Bitmap& s) {
             std::unique_ptr<Bitmap> whole(s.Clone(0, 0, int(s.GetWidth()), int(s.GetHeight()), PixelFormat32bppARGB));
             std::unique_ptr<Bitmap> part(s.Clone(2, 1, 9, 7, PixelFormatDontCare));
             std::unique_ptr<Image> copy(s.Clone());
             g.DrawImage(whole.get(), 1, 2);
             g.DrawImage(part.get(), Rect(3, 3, 20, 11));
             g.DrawImage(copy.get(), Rect(-4, 6, 22, 30));
             std::unique_ptr<Image> frame(g_target->Clone());
             g.DrawImage(frame.get(), 5, 5);
         }},
        {"clear in clip region", [](Graphics& g, Bitmap& s) {
             GraphicsPath ellipse;
             ellipse.AddEllipse(3, 2, 25, 15);
             Region r(&ellipse);
             Region box(Rect(10, 0, 8, 30));
             r.Xor(&box);
             g.SetClip(&r);
             g.Clear(Color(255, 30, 60, 90));
             g.DrawImage(&s, 2, 2);
             g.Clear(Color(70, 30, 60, 90));
         }},
        {"image copy mode", [](Graphics& g, Bitmap& s) {
             g.SetCompositingMode(CompositingModeSourceCopy);
             g.DrawImage(&s, Rect(2, 3, 25, 16));
         }},
        {"image at place, best filter, copy mode", [](Graphics& g, Bitmap& s) {
             g.SetInterpolationMode(InterpolationModeHighQualityBicubic);
             g.SetSmoothingMode(SmoothingModeAntiAlias);
             g.SetCompositingMode(CompositingModeSourceCopy);
             g.DrawImage(&s, Rect(1, 2, int(s.GetWidth()), int(s.GetHeight())));
         }},
        {"image moved by the world", [](Graphics& g, Bitmap& s) {
             g.TranslateTransform(-3, 4);
             g.DrawImage(&s, 1, 0);
             g.ResetTransform();
             g.TranslateTransform(0.5f, 0);
             g.DrawImage(&s, 6, 6);
         }},
    };
    return table;
}


struct Target {
    PixelFormat format;
    Fill fill;
    int w, h;
    bool rewritten = false; // its pixels written back whole through LockBits before the drawing
};

struct Source {
    PixelFormat format;
    Fill fill;
};

std::string Name(PixelFormat f)
{
    switch (f) {
    case PixelFormat32bppARGB: return "ARGB";
    case PixelFormat32bppPARGB: return "PARGB";
    case PixelFormat32bppRGB: return "RGB32";
    case PixelFormat24bppRGB: return "RGB24";
    case PixelFormat16bppRGB565: return "RGB565";
    default: return "other";
    }
}

// The bytes of the target after the operation.
std::vector<BYTE> Draw(const Target& t, const Source& s, const Operation& op, int seed)
{
    auto target = Picture(t.w, t.h, t.format, t.fill, seed);
    auto source = Picture(t.w - 4, t.h - 3, s.format, s.fill, seed + 5);
    if (t.rewritten) {
        BitmapData data;
        Rect all(0, 0, t.w, t.h);
        EXPECT_EQ(target->LockBits(&all, ImageLockModeRead | ImageLockModeWrite, t.format, &data), Ok);
        target->UnlockBits(&data);
    }
    {
        Graphics g(target.get());
        g_target = target.get();
        op.draw(g, *source);
        g_target = nullptr;
    }
    return PixelsOf(*target);
}

const Target kTargets[] = {
    {PixelFormat32bppARGB, Fill::Opaque, 37, 23},  {PixelFormat32bppARGB, Fill::Translucent, 37, 23},
    {PixelFormat32bppARGB, Fill::Mixed, 40, 27},   {PixelFormat32bppPARGB, Fill::Translucent, 33, 21},
    {PixelFormat32bppRGB, Fill::Opaque, 37, 23},   {PixelFormat24bppRGB, Fill::Opaque, 35, 22},
    {PixelFormat16bppRGB565, Fill::Opaque, 31, 19},
    {PixelFormat32bppARGB, Fill::Opaque, 38, 23, true}, {PixelFormat32bppARGB, Fill::Mixed, 40, 27, true},
    {PixelFormat32bppARGB, Fill::Holes, 39, 25},
};
const Source kSources[] = {
    {PixelFormat32bppARGB, Fill::Opaque}, {PixelFormat32bppARGB, Fill::Mixed}, {PixelFormat32bppPARGB, Fill::Translucent},
    {PixelFormat32bppPARGB, Fill::Opaque}, {PixelFormat24bppRGB, Fill::Opaque}, {PixelFormat32bppARGB, Fill::Holes},
};

// Drawings of pictures onto device contexts: the operations of the table
// that need no bitmap target.
const std::vector<Operation>& DcOperations()
{
    static const std::vector<Operation> table = [] {
        std::vector<Operation> out;
        for (const Operation& op : Operations()) {
            const std::string name = op.name;
            if (name.rfind("image", 0) == 0 || name.rfind("fill", 0) == 0)
                out.push_back(op);
        }
        return out;
    }();
    return table;
}

// A memory context on a DIB section (32 or 24 bits, top-down or not) whose
// bytes, the fourth byte of 32-bit pixels too unless it is to be clear (as
// GDI leaves it), are coded by place; with a clip region and moved origins
// when asked.
struct DcCase {
    int bits;
    bool topDown;
    bool clipped;
    const char* name;
    bool clearFourth = false;
};

std::vector<BYTE> DrawOnDc(const DcCase& c, const Source& s, const Operation& op, int seed)
{
    constexpr int w = 39, h = 24;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = c.topDown ? -h : h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = WORD(c.bits);
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const size_t stride = (size_t(w) * c.bits / 8 + 3) & ~size_t(3);
    for (size_t i = 0; i < stride * h; ++i)
        static_cast<BYTE*>(bits)[i] = c.clearFourth && c.bits == 32 && i % 4 == 3 ? 0 : BYTE(i * 29 + seed);
    HGDIOBJ old = SelectObject(dc, dib);
    if (c.clipped) {
        HRGN ellipse = CreateEllipticRgn(3, 2, 33, 21);
        SelectClipRgn(dc, ellipse);
        DeleteObject(ellipse);
        SetViewportOrgEx(dc, 2, 1, nullptr);
    }
    auto source = Picture(w - 6, h - 5, s.format, s.fill, seed + 5);
    {
        Graphics g(dc);
        op.draw(g, *source);
    }
    std::vector<BYTE> bytes(static_cast<BYTE*>(bits), static_cast<BYTE*>(bits) + stride * h);
    SelectObject(dc, old);
    DeleteObject(dib);
    DeleteDC(dc);
    return bytes;
}
const DcCase kDcCases[] = {
    {32, true, false, "DIB32 top-down"},
    {32, false, true, "DIB32 bottom-up clipped"},
    {32, true, false, "DIB32 top-down, clear fourth bytes", true},
    {32, true, true, "DIB32 top-down clipped, clear fourth bytes", true},
    {32, false, false, "DIB32 bottom-up, clear fourth bytes", true},
    {24, true, true, "DIB24 clipped"},
};

// Calls f(name, bytes) for every case of the table.
void ForEachCase(const std::function<void(const std::string&, const std::vector<BYTE>&)>& f)
{
    int seed = 0;
    for (const Target& t : kTargets)
        for (const Source& s : kSources)
            for (const Operation& op : Operations()) {
                std::string name = Name(t.format) + "/" + std::to_string(int(t.fill)) + (t.rewritten ? " rewritten" : "") +
                                   " <- " + Name(s.format) +
                                   "/" + std::to_string(int(s.fill)) + ": " + op.name;
                f(name, Draw(t, s, op, seed++ % 7));
            }
    for (const DcCase& c : kDcCases)
        for (const Source& s : kSources)
            for (const Operation& op : DcOperations())
                f(std::string(c.name) + " <- " + Name(s.format) + "/" + std::to_string(int(s.fill)) + ": " + op.name,
                  DrawOnDc(c, s, op, seed++ % 7));
    // Whole-picture operations on each source kind.
    for (const Source& s : kSources) {
        const std::string kind = Name(s.format) + "/" + std::to_string(int(s.fill));
        auto picture = Picture(29, 17, s.format, s.fill, 3);
        for (auto size : {std::pair<UINT, UINT>{13, 7}, {58, 40}, {29, 17}}) {
            std::unique_ptr<Image> thumb(picture->GetThumbnailImage(size.first, size.second));
            f(kind + ": thumbnail " + std::to_string(size.first), PixelsOf(*static_cast<Bitmap*>(thumb.get())));
        }
        for (int type = 0; type < 8; ++type) {
            auto turned = Picture(29, 17, s.format, s.fill, 4);
            turned->RotateFlip(RotateFlipType(type));
            f(kind + ": rotate flip " + std::to_string(type), PixelsOf(*turned));
        }
        std::unique_ptr<Bitmap> part(picture->Clone(3, 2, 20, 11, PixelFormat32bppARGB));
        f(kind + ": clone", PixelsOf(*part));
    }
    // Turns and flips of every size of pixel, across more than one tile.
    for (PixelFormat format : {PixelFormat32bppARGB, PixelFormat24bppRGB, PixelFormat16bppRGB565,
                               PixelFormat8bppIndexed, PixelFormat4bppIndexed, PixelFormat1bppIndexed}) {
        for (int type = 1; type < 8; ++type) {
            auto turned = std::make_unique<Bitmap>(67, 45, format);
            BitmapData data;
            Rect all(0, 0, 67, 45);
            ASSERT_EQ(turned->LockBits(&all, ImageLockModeWrite, format, &data), Ok);
            for (int y = 0; y < 45; ++y)
                for (int x = 0; x < data.Stride; ++x)
                    static_cast<BYTE*>(data.Scan0)[y * data.Stride + x] = BYTE(x * 7 + y * 13 + x * y);
            turned->UnlockBits(&data);
            turned->RotateFlip(RotateFlipType(type));
            f(Name(format) + std::to_string(GetPixelFormatSize(format)) + ": turn " + std::to_string(type),
              PixelsOf(*turned));
        }
    }
}

// Every case drawn the general way and the fast way gives the same bytes.
TEST(RenderPinTest, FastWaysDrawWhatTheGeneralWayDraws)
{
    std::vector<std::pair<std::string, std::vector<BYTE>>> general;
    Internal::SetFastPaths(false);
    ForEachCase([&](const std::string& name, const std::vector<BYTE>& bytes) { general.emplace_back(name, bytes); });
    Internal::SetFastPaths(true);
    size_t i = 0;
    ForEachCase([&](const std::string& name, const std::vector<BYTE>& bytes) {
        ASSERT_LT(i, general.size());
        EXPECT_EQ(general[i].first, name);
        EXPECT_TRUE(general[i].second == bytes) << name;
        ++i;
    });
    EXPECT_EQ(i, general.size());
}

// The row conversions equal the single-value ones for every alpha and
// channel value, at every place in a row (the vector part and the rest).
TEST(RenderPinTest, RowConversionsEqualSingleValues)
{
    std::vector<ARGB> values;
    for (UINT a = 0; a < 256; ++a)
        for (UINT v = 0; v < 256; ++v)
            values.push_back(a << 24 | v << 16 | ((v * 7 + a) & 0xFF) << 8 | (255 - v));
    for (UINT offset : {0u, 1u, 3u}) {
        const UINT count = UINT(values.size()) - offset - 2;
        std::vector<ARGB> pre(count), straight(count);
        Internal::PremultiplyRow(values.data() + offset, pre.data(), count);
        Internal::UnpremultiplyRow(values.data() + offset, straight.data(), count);
        for (UINT i = 0; i < count; ++i) {
            ASSERT_EQ(pre[i], Internal::Premultiply(values[offset + i])) << std::hex << values[offset + i];
            ASSERT_EQ(straight[i], Internal::Unpremultiply(values[offset + i])) << std::hex << values[offset + i];
        }
    }
    // In place too.
    std::vector<ARGB> row(values.begin(), values.begin() + 37);
    Internal::PremultiplyRow(row.data(), row.data(), UINT(row.size()));
    for (size_t i = 0; i < row.size(); ++i)
        EXPECT_EQ(row[i], Internal::Premultiply(values[i]));
}


// Colours put over a row: the changed ones with a clear fourth byte, the
// unchanged ones as they were, in the vector part and the rest alike.
TEST(RenderPinTest, PutColoursKeepTheFourthBytesOfUnchangedColours)
{
    for (UINT count : {1u, 4u, 5u, 17u}) {
        std::vector<ARGB> row(count), from(count), expected(count);
        for (UINT i = 0; i < count; ++i) {
            row[i] = (i % 3 == 0 ? 0x7F000000u : 0u) | (0x102030u + i);
            from[i] = (i % 2 ? 0xFF000000u | (0x102030u + i) : 0xFF405060u);
            expected[i] = i % 2 ? row[i] : 0x00405060u;
        }
        Internal::PutColoursRow(row.data(), from.data(), count);
        EXPECT_EQ(row, expected) << count;
    }
}

// Memory of a frame that went away serves the next frame of its size; the
// new frame is still transparent black, and so are the lock's buffers.
TEST(RenderPinTest, NewBitmapsAreClearWhateverMemoryTheyReuse)
{
    for (int round = 0; round < 3; ++round) {
        auto dirty = std::make_unique<Bitmap>(640, 360, PixelFormat32bppARGB);
        BitmapData data;
        Rect all(0, 0, 640, 360);
        ASSERT_EQ(dirty->LockBits(&all, ImageLockModeWrite, PixelFormat32bppARGB, &data), Ok);
        for (int y = 0; y < 360; ++y)
            std::memset(static_cast<BYTE*>(data.Scan0) + y * data.Stride, 0xAB, 640 * 4);
        dirty->UnlockBits(&data);
        dirty.reset();
        Bitmap fresh(640, 360, PixelFormat32bppARGB);
        std::vector<BYTE> bytes = PixelsOf(fresh);
        EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](BYTE b) { return b == 0; }));
        Graphics g(&fresh);
        g.Clear(Color(255, 1, 2, 3));
        Color c;
        fresh.GetPixel(639, 359, &c);
        EXPECT_EQ(c.GetValue(), 0xFF010203u);
    }
}

} // namespace
