/*
 * Draws a picture onto a target through numbered transition effects, one step per call, and loads
 * pictures through GDI+. Each step builds a memory picture M; Dispatch then picks the routine for
 * the effect number, which copies part of M to the target under a clip. DrawNextStep drives this
 * for the DC and image given to SetImages, DrawNextWindowStep for the window given to SetWindow
 * and the picture Start loads. Both count steps from 1 to ten times the item's step value. The
 * drawing routines rely on m_memSize, set before Dispatch, and on m_hBaseClip, which lives only
 * during it.
 */
#include "ReUse/ImageSpecial/ImageSpecial.h"

#include "Platform/Kernel/WinFile.h"
#include "Platform/Resource/WinResource.h"
#include "Platform/Window/WinUser.h"
#include "ReUse/GdiDrawing/BitmapPixels.h"
#include "ReUse/ImageSpecial/AssertReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <vector>

#define IMAGESPECIAL_FAIL_REPORT() IMAGESPECIAL_ASSERT_FAILED("ImageSpecial")

namespace {

// k x A / n in unsigned 32-bit arithmetic.
inline int Share(UINT k, int a, UINT n) { return n ? int((k * UINT(a)) / n) : 0; }

// Gives the target DC back the clipping and stretch mode it had.
class TargetStateGuard {
public:
    explicit TargetStateGuard(HDC dc) : m_dc(dc)
    {
        // GetClipRgn copies into an existing region, so an empty one is made first. It returns 1
        // only when the DC has a clip region; for other results the destructor selects null, which
        // removes clipping altogether.
        m_saved = CreateRectRgn(0, 0, 0, 0);
        m_had = GetClipRgn(dc, m_saved);
        m_stretchMode = SetStretchBltMode(dc, COLORONCOLOR);
    }
    ~TargetStateGuard()
    {
        SelectClipRgn(m_dc, m_had == 1 ? m_saved : nullptr);
        DeleteObject(m_saved);
        // SetStretchBltMode returns 0 on failure, and then there is no earlier mode to put back.
        if (m_stretchMode)
            SetStretchBltMode(m_dc, m_stretchMode);
    }
    TargetStateGuard(const TargetStateGuard&) = delete;
    TargetStateGuard& operator=(const TargetStateGuard&) = delete;

private:
    HDC m_dc;
    HRGN m_saved;
    int m_had;
    int m_stretchMode;
};

// A small generator of the dissolve's order, fixed by its seed.
struct SplitMix {
    uint64_t state;
    uint64_t Next()
    {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
};

// Owns the palette made last. CreateSystemPalette deletes it when it makes the next one, so a
// handle returned earlier is no longer valid after that.
HPALETTE g_systemPalette = nullptr;

} // namespace

// ------------------------------------------------------------ OlePicture

OlePicture::OlePicture(std::unique_ptr<Gdiplus::Bitmap> bitmap) : m_bitmap(std::move(bitmap)) {}
OlePicture::~OlePicture() = default;

int OlePicture::PixelWidth() const { return m_bitmap ? int(m_bitmap->GetWidth()) : 0; }
int OlePicture::PixelHeight() const { return m_bitmap ? int(m_bitmap->GetHeight()) : 0; }
// HIMETRIC units are 1/2540 inch and the picture is taken as 96 dpi. Adding 48, half the divisor,
// rounds to nearest: 100 pixels give 254048 / 96 = 2646. The 64-bit product keeps large widths
// from overflowing.
LONG OlePicture::HimetricWidth() const { return LONG((int64_t(PixelWidth()) * 2540 + 48) / 96); }
LONG OlePicture::HimetricHeight() const { return LONG((int64_t(PixelHeight()) * 2540 + 48) / 96); }

// Takes the source rectangle in HIMETRIC and the destination in the DC's units. A negative source
// extent only moves the starting corner and does not mirror the picture: ySrc 2646 with cySrc
// -2646 selects 0 to 2646, which is how RenderPicture asks for the full height.
BOOL OlePicture::Render(HDC dc, int x, int y, int cx, int cy, LONG xSrc, LONG ySrc, LONG cxSrc, LONG cySrc) const
{
    if (!m_bitmap || !dc || cxSrc == 0 || cySrc == 0)
        return FALSE;
    // HIMETRIC to pixels; a negative extent runs from the origin backwards.
    auto toPixels = [](LONG v) { return Gdiplus::REAL(double(v) * 96.0 / 2540.0); };
    double left = std::min(xSrc, xSrc + cxSrc), top = std::min(ySrc, ySrc + cySrc);
    const Gdiplus::RectF source(toPixels(LONG(left)), toPixels(LONG(top)), toPixels(std::abs(cxSrc)),
                                toPixels(std::abs(cySrc)));
    Gdiplus::Graphics graphics(dc);
    return graphics.DrawImage(m_bitmap.get(), Gdiplus::RectF(Gdiplus::REAL(x), Gdiplus::REAL(y), Gdiplus::REAL(cx),
                                                             Gdiplus::REAL(cy)),
                              source.X, source.Y, source.Width, source.Height, Gdiplus::UnitPixel) == Gdiplus::Ok;
}

// ---------------------------------------------------------- construction

CImageSpecial::CImageSpecial() : m_Item(nullptr) {}

// Frees only the loaded picture. The image and DC passed to SetImages are borrowed and stay with
// the caller.
CImageSpecial::~CImageSpecial()
{
    FreePicture();
    m_hWnd = nullptr;
}

// Stores the DC handle's value, the image pointer and a copy of the rectangle. The DC and the
// image must therefore outlive the steps drawn with them. A null targetDC clears the handle, after
// which DrawStep reports a failure and draws nothing.
BOOL CImageSpecial::SetImages(HDC* targetDC, Gdiplus::Image* toImage, const RECT& rect)
{
    m_hTargetDC = targetDC ? *targetDC : nullptr;
    m_pToImage = toImage;
    m_rcTarget = rect;
    return TRUE;
}

// Rewinds both counters along with setting the effect, so a transition can start again on the same
// object. Returns the object so that calls can be chained.
CImageSpecial& CImageSpecial::Init(int fitMode, int effect, int steps)
{
    m_nStep = 0;
    m_nTick = 0;
    m_Item.SetFitMode(fitMode);
    m_Item.SetEffect(effect);
    m_Item.SetSteps(steps);
    return *this;
}

// The image from SetImages wins over the loaded picture. DrawPictureInto chooses in the same
// order, so size and pixels belong to the same picture; change both together.
SIZE CImageSpecial::PictureSize() const
{
    if (m_pToImage)
        return SIZE{LONG(m_pToImage->GetWidth()), LONG(m_pToImage->GetHeight())};
    if (m_pPicture)
        return SIZE{m_pPicture->PixelWidth(), m_pPicture->PixelHeight()};
    return SIZE{0, 0};
}

// --------------------------------------------------- the memory picture

HBITMAP CImageSpecial::CreateMemoryPicture(HDC target, int width, int height, uint32_t** bits)
{
    *bits = nullptr;
    // A 32-bit target gets a 32-bit top-down section, whose pixels the
    // picture is copied into directly; other depths a compatible bitmap.
    BITMAP shown{};
    HGDIOBJ current = GetCurrentObject(target, OBJ_BITMAP);
    const bool deep = current && GetObjectA(current, sizeof(shown), &shown) && shown.bmBitsPixel == 32;
    // *bits stays null here, which tells DrawStep to paint through GDI and BlendWithTarget to
    // decline.
    if (!deep)
        return CreateCompatibleBitmap(target, width, height);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height makes row 0 the top one. At 32 bits a row has no padding, so pixel (x, y)
    // is at bits[y * width + x], the indexing that CopyPictureInto and BlendWithTarget use.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* pixels = nullptr;
    HBITMAP bitmap = CreateDIBSection(target, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    *bits = static_cast<uint32_t*>(pixels);
    return bitmap;
}

// Fills M's pixels directly from the image, at its own size from the top left corner, and cuts off
// what exceeds M. False sends DrawStep to the slower DrawFitted route, as happens for a metafile
// or when the lock fails.
bool CImageSpecial::CopyPictureInto(uint32_t* bits, int width, int height)
{
    if (!m_pToImage || m_pToImage->GetType() != Gdiplus::ImageTypeBitmap)
        return false;
    auto* bitmap = static_cast<Gdiplus::Bitmap*>(m_pToImage);
    const int w = std::min<int>(int(bitmap->GetWidth()), width), h = std::min<int>(int(bitmap->GetHeight()), height);
    // Nothing to copy counts as success, so M keeps its initial contents.
    if (w <= 0 || h <= 0)
        return true;
    // The picture drawn over black: its premultiplied pixels. The 32-bit
    // formats are read in place, others converted by the lock.
    const Gdiplus::PixelFormat own = bitmap->GetPixelFormat();
    const bool inPlace = own == PixelFormat32bppARGB || own == PixelFormat32bppPARGB || own == PixelFormat32bppRGB;
    const Gdiplus::PixelFormat format = inPlace ? own : PixelFormat32bppPARGB;
    Gdiplus::BitmapData data{};
    Gdiplus::Rect part(0, 0, w, h);
    if (bitmap->LockBits(&part, Gdiplus::ImageLockModeRead, format, &data) != Gdiplus::Ok)
        return false;
    for (int y = 0; y < h; ++y) {
        const auto* from = reinterpret_cast<const uint32_t*>(static_cast<const BYTE*>(data.Scan0) + ptrdiff_t(y) * data.Stride);
        uint32_t* to = bits + size_t(y) * size_t(width);
        // Premultiplied pixels already equal the picture over black, and 32bppRGB leaves its top
        // byte undefined. Both need only that byte set to 255.
        if (format != PixelFormat32bppARGB) {
            for (int x = 0; x < w; ++x)
                to[x] = from[x] | 0xFF000000u;
            continue;
        }
        // Opaque rows (the usual case) are copied as they are.
        uint32_t rowAlphas = 0xFF000000u;
        // Copies and tests in one pass. The AND of the alphas stays 0xFF only if each pixel of the
        // row is opaque; a single alpha of 0x80 brings it to 0x80 and sends the row to the second
        // pass.
        for (int x = 0; x < w; ++x) {
            to[x] = from[x];
            rowAlphas &= from[x];
        }
        if ((rowAlphas & 0xFF000000u) == 0xFF000000u)
            continue;
        // Reads the source again and overwrites the raw values just copied. The scaling rounds to
        // nearest: a channel of 200 at alpha 128 gives (25600 + 127) / 255 = 100, and alpha 255
        // leaves a channel unchanged.
        for (int x = 0; x < w; ++x) {
            const uint32_t p = from[x], a = p >> 24;
            auto scale = [a](uint32_t c) { return (c * a + 127) / 255; };
            to[x] = 0xFF000000u | scale((p >> 16) & 255) << 16 | scale((p >> 8) & 255) << 8 | scale(p & 255);
        }
    }
    bitmap->UnlockBits(&data);
    return true;
}

// ------------------------------------------------------------- stepping

int CImageSpecial::DrawStep(UINT total, UINT step)
{
    // Builds M for one step and, for a step below total, hands it to the effect. The return value
    // tells whether the picture was drawn into M, not whether the target changed.
    if (!m_hTargetDC) {
        IMAGESPECIAL_FAIL_REPORT();
        return 0;
    }
    const int width = m_rcTarget.Width(), height = m_rcTarget.Height();
    // An empty target rectangle gets no DC, so it leaves through the failure path below with
    // m_hMemBitmap null.
    HDC mem = width > 0 && height > 0 ? CreateCompatibleDC(m_hTargetDC) : nullptr;
    uint32_t* bits = nullptr;
    HBITMAP bitmap = mem ? CreateMemoryPicture(m_hTargetDC, width, height, &bits) : nullptr;
    if (!mem || !bitmap) {
        if (mem)
            DeleteDC(mem);
        m_hMemBitmap = nullptr;
        return 0;
    }
    // The bitmap outlives this call in m_hMemBitmap, and the next DrawStep overwrites the handle
    // without deleting it. The caller has to delete it first, as DrawNextStep does after each
    // step.
    m_hMemBitmap = bitmap; // a new bitmap is opaque black
    HGDIOBJ old = SelectObject(mem, bitmap);
    SetBkMode(mem, TRANSPARENT);
    SetBkMode(m_hTargetDC, TRANSPARENT);

    // Every fit mode draws the picture at its own size at M's origin here.
    const SIZE picture = PictureSize();
    const CRect own(0, 0, picture.cx, picture.cy);
    const int mode = m_Item.FitMode();
    int result;
    // With a rectangle of exactly the picture's size the modes 0 to 3 all come down to one
    // unscaled copy, so the direct pixel copy can stand in for each of them. Another mode goes to
    // DrawFitted, which refuses it.
    if (mode >= 0 && mode <= 3 && bits && CopyPictureInto(bits, width, height))
        result = TRUE;
    else
        result = DrawFitted(mem, &own, mode);
    // Set only while the effect runs, so that BlendWithTarget can reach M's pixels. It is cleared
    // below because the bitmap may be deleted once this call returns.
    m_memBits = bits;
    // With step equal to total, or with 0 of 0, M is built but nothing is copied to the target.
    if (step < total) {
        m_memSize = SIZE{width, height};
        Dispatch(m_hTargetDC, mem, &m_rcTarget, m_Item.Effect(), total, step);
    }
    m_memBits = nullptr;
    // M's bitmap has to leave the DC here, since GDI does not delete a bitmap that is still
    // selected into one.
    SelectObject(mem, old);
    DeleteDC(mem);
    return result;
}

// Runs one effect with the target's clip prepared and afterwards restored. n is the number of
// steps and i the current one. Numbers outside 1 to 91 return before the DC is touched.
void CImageSpecial::Dispatch(HDC target, HDC mem, const RECT* rect, int effect, UINT n, UINT i)
{
    if (effect < 1 || effect > 91)
        return;
    TargetStateGuard guard(target);
    // The step's base clip: the caller's clip cut to the target rectangle.
    IntersectClipRect(target, rect->left, rect->top, rect->right, rect->bottom);
    m_hBaseClip = CreateRectRgn(0, 0, 0, 0);
    // Any result but 1 means there is no region to keep. Base clip null then makes SelectBaseClip
    // remove the clipping instead of selecting an empty region that would hide the drawing.
    if (GetClipRgn(target, m_hBaseClip) != 1) {
        DeleteObject(m_hBaseClip);
        m_hBaseClip = nullptr;
    }
    // The order of these tests matters, as the later ones check only an upper bound. Effect 12 has
    // to be caught here or it would pass as at most 26 and be drawn as a stretch.
    if (effect <= 4 || (effect >= 8 && effect <= 21))
        DrawWipe(target, mem, rect, effect, n, i);
    else if (effect <= 6)
        DrawBlinds(target, mem, rect, effect, n, i);
    else if (effect == 7)
        DrawDissolve(target, mem, rect, effect, n, i);
    else if (effect <= 26)
        DrawStretch(target, mem, rect, effect, n, i);
    else if (effect <= 32)
        DrawShapeWipe(target, mem, rect, effect, n, i);
    else if (effect <= 34)
        DrawIris(target, mem, rect, effect, n, i);
    else if (effect <= 42)
        DrawSlide(target, mem, rect, effect, n, i);
    else if (effect == 43)
        DrawCrossFade(target, mem, rect, effect, n, i);
    else
        DrawExtended(target, mem, rect, effect, n, i);
    if (m_hBaseClip)
        DeleteObject(m_hBaseClip);
    m_hBaseClip = nullptr;
}

// Advances by one step and returns TRUE until the steps are used up. An item with 3 steps gives 30
// calls that return TRUE, with step numbers 1 to 30, and FALSE from the 31st on. Effect 0 or a
// step value of 0 returns FALSE at once.
BOOL CImageSpecial::DrawNextStep()
{
    const int effect = m_Item.Effect();
    const UINT steps = UINT(m_Item.Steps());
    if (effect == 0 || steps == 0 || m_nStep >= steps * 10) {
        DrawStep(0, 0);
        if (m_hMemBitmap)
            DeleteObject(m_hMemBitmap);
        m_hMemBitmap = nullptr;
        return FALSE;
    }
    ++m_nStep;
    DrawStep(steps * 10, m_nStep);
    if (m_hMemBitmap)
        DeleteObject(m_hMemBitmap);
    m_hMemBitmap = nullptr;
    return TRUE;
}

// Counts the time the picture stays, separately from the transition's steps. A tick limit of 2
// gives 20 counted calls that return TRUE, then FALSE. While paused it returns TRUE without
// counting, so the remaining time is kept.
BOOL CImageSpecial::TimerStep()
{
    if (m_bPaused)
        return TRUE;
    if (m_nTick >= UINT(m_Item.TickLimit()) * 10)
        return FALSE;
    ++m_nTick;
    return TRUE;
}

// ------------------------------------------------------------ fitting

CRect CImageSpecial::FittedRect(int mode, SIZE picture, const RECT& rect) const
{
    // Modes 0 and 1 start from the full rectangle and move opposite edges by the same amount,
    // which keeps the picture centred.
    CRect d(rect);
    const LONG pw = picture.cx, ph = picture.cy;
    const LONG rw = rect.right - rect.left, rh = rect.bottom - rect.top;
    switch (mode) {
    case 0:
        // Mode 0 keeps the picture's own size, and a larger picture reaches beyond the rectangle:
        // 300 wide in 200 moves each edge out by 50. Halving drops an odd pixel, so 301 in 200
        // also gives 50 and a width of 300.
        if (pw > rw) {
            const LONG g = (pw - rw) / 2;
            d.left -= g, d.right += g;
        } else {
            const LONG g = (rw - pw) / 2;
            d.left += g, d.right -= g;
        }
        if (ph > rh) {
            const LONG g = (ph - rh) / 2;
            d.top -= g, d.bottom += g;
        } else {
            const LONG g = (rh - ph) / 2;
            d.top += g, d.bottom -= g;
        }
        break;
    case 1:
        // Mode 1 shows the whole picture in its own proportions. The cross products compare the
        // two aspect ratios without division, in 64 bits against overflow. A 400 x 200 picture in
        // 300 x 300 compares 60000 with 120000 and takes the second branch: height 200 * 300 / 400
        // = 150, so top and bottom each move in by 75.
        if (int64_t(ph) * rw > int64_t(pw) * rh) {
            const LONG fitted = ph ? LONG(int64_t(pw) * rh / ph) : 0;
            const LONG g = (rw - fitted) / 2;
            d.left += g, d.right -= g;
        } else {
            const LONG fitted = pw ? LONG(int64_t(ph) * rw / pw) : 0;
            const LONG g = (rh - fitted) / 2;
            d.top += g, d.bottom -= g;
        }
        break;
    case 3:
        if (pw <= rw)
            d.right = pw;
        if (ph <= rh)
            d.bottom = ph;
        break;
    // Mode 2 ends here with the rectangle unchanged, so the picture is stretched to fill it
    // without regard to its proportions.
    default: break;
    }
    return d;
}

BOOL CImageSpecial::DrawPictureInto(HDC dc, const RECT& d)
{
    if (m_pToImage) {
        DrawImageToDC(dc, m_pToImage, d.left, d.top, d.right - d.left, d.bottom - d.top);
        return TRUE;
    }
    if (m_pPicture)
        return RenderPicture(dc, &d);
    return FALSE;
}

// Draws the picture into the rectangle by one of the four fit modes. A missing DC, rectangle or
// picture is reported as a failure, while a mode outside 0 to 3 just returns FALSE.
BOOL CImageSpecial::DrawFitted(HDC dc, const RECT* rect, int mode)
{
    if (!dc || !rect || (!m_pToImage && !m_pPicture)) {
        IMAGESPECIAL_FAIL_REPORT();
        return FALSE;
    }
    if (mode < 0 || mode > 3)
        return FALSE;
    const SIZE picture = PictureSize();
    const CRect d = FittedRect(mode, picture, *rect);
    if (mode != 3)
        return DrawPictureInto(dc, d);
    const LONG rw = rect->right - rect->left, rh = rect->bottom - rect->top;
    // An empty picture would make the tile counts below divide by zero. It returns TRUE with
    // nothing drawn.
    if (picture.cx <= 0 || picture.cy <= 0)
        return TRUE;
    // Rounds up so that a partial tile fills the rest: a rectangle 250 wide and a picture 100 wide
    // give (250 + 99) / 100 = 3 columns.
    const LONG columns = (rw + picture.cx - 1) / picture.cx, rows = (rh + picture.cy - 1) / picture.cy;
    for (LONG c = 0; c < columns; ++c)
        for (LONG r = 0; r < rows; ++r) {
            const CRect tile(c * d.Width(), r * d.Height(), c * d.Width() + d.Width(), r * d.Height() + d.Height());
            DrawPictureInto(dc, tile);
        }
    return TRUE;
}

// -------------------------------------------------------------- helpers

void CImageSpecial::SelectBaseClip(HDC target) { SelectClipRgn(target, m_hBaseClip); }

// Goes back to the base clip before intersecting. Without that the region would be cut with
// whatever clip was selected before it. The DC keeps its own copy of the region, so the caller may
// delete it straight afterwards.
void CImageSpecial::SelectEffectRegion(HDC target, HRGN region)
{
    SelectBaseClip(target);
    ExtSelectClipRgn(target, region, RGN_AND);
}

// Copies from M to the target, scaling when the two sizes differ. It relies on the clip already
// selected.
void CImageSpecial::CopyFromMem(HDC target, int x, int y, int width, int height, HDC mem, int xSrc, int ySrc,
                                int srcWidth, int srcHeight)
{
    // Early steps often give a share of 0, which ends here. Negative sizes must not reach
    // StretchBlt, which would mirror the picture.
    if (width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0)
        return;
    if (xSrc < 0 || ySrc < 0 || xSrc + srcWidth > m_memSize.cx || ySrc + srcHeight > m_memSize.cy)
        PatBlt(target, x, y, width, height, BLACKNESS); // what lies outside M reads as black
    // At equal sizes the plain copy gives the same pixels without the scaler's work.
    if (width == srcWidth && height == srcHeight)
        BitBlt(target, x, y, width, height, mem, xSrc, ySrc, SRCCOPY);
    else
        StretchBlt(target, x, y, width, height, mem, xSrc, ySrc, srcWidth, srcHeight, SRCCOPY);
}

void CImageSpecial::CopyPolygonRegion(HDC target, HDC mem, const RECT& rc, const POINT* points, const INT* counts,
                                      int polygons, bool wholePicture)
{
    // In ALTERNATE mode an area covered by two polygons counts as outside, so polygons meant to
    // add up must not overlap.
    HRGN region = CreatePolyPolygonRgn(points, counts, polygons, ALTERNATE);
    if (!region)
        return;
    SelectEffectRegion(target, region);
    DeleteObject(region);
    const SIZE picture = PictureSize();
    const int W = rc.right - rc.left, H = rc.bottom - rc.top;
    // The first form scales the picture's own area of M to the rectangle. The second takes M pixel
    // for pixel.
    if (wholePicture)
        CopyFromMem(target, rc.left, rc.top, W, H, mem, 0, 0, picture.cx, picture.cy);
    else // M aligned to the rectangle, 1:1
        CopyFromMem(target, rc.left, rc.top, W, H, mem, 0, 0, W, H);
}

// ---------------------------------------------------------------- wipes

void CImageSpecial::DrawWipe(HDC target, HDC mem, const RECT* rect, int effect, UINT n, UINT i)
{
    // As i is unsigned, i >= n also rejects n = 0, so the divisions by n below are sound.
    if (!target || !rect || i >= n) {
        IMAGESPECIAL_FAIL_REPORT();
        return;
    }
    const RECT& rc = *rect;
    const int X0 = rc.left, Y0 = rc.top, X1 = rc.right, Y1 = rc.bottom, W = X1 - X0, H = Y1 - Y0;
    const SIZE picture = PictureSize();
    const int w = picture.cx, h = picture.cy;
    // Two centres for odd sizes, rounded in opposite directions: with X0 = 0 and X1 = 101, Cr.x is
    // 51 and Cl.x is 50. For even sizes they are the same point.
    const POINT Cr{X1 - W / 2, Y1 - H / 2}, Cl{X0 + W / 2, Y0 + H / 2};
    auto whole = [&](const std::vector<POINT>& pts) {
        const INT count = INT(pts.size());
        CopyPolygonRegion(target, mem, rc, pts.data(), &count, 1, true);
    };
    auto copy = [&](int x, int y, int cw, int ch, int sx, int sy, int sw, int sh) {
        SelectBaseClip(target);
        CopyFromMem(target, x, y, cw, ch, mem, sx, sy, sw, sh);
    };
    switch (effect) {
    case 1:
    case 2:
    case 3:
    case 4: {
        // a and c are shares of the rectangle, b and d the same shares of the picture, so the
        // scale stays the same from step to step and the picture seems to stand still. In effect 1
        // with H 200, h 400 and step 25 of 100, a is 50 and b is 100: the lowest 50 target rows
        // show the picture's lowest 100.
        const int a = Share(i, H, n), b = Share(i, h, n), c = Share(i, W, n), d = Share(i, w, n);
        if (effect == 1)
            copy(X0, Y1 - a, W, a, 0, h - b, w, b);
        else if (effect == 2)
            copy(X0, Y0, W, a, 0, 0, w, b);
        else if (effect == 3)
            copy(X1 - c, Y0, c, H, w - d, 0, d, h);
        else
            copy(X0, Y0, c, H, 0, 0, d, h);
        break;
    }
    case 8:
    case 9:
    case 10:
    case 11: {
        // Effects 8 to 11 open from one corner: top right, bottom right, top left, bottom left. In
        // the first half a triangle grows until its legs are as long as the sides; in the second a
        // five-cornered shape covers the rest.
        const UINT m = n / 2;
        if (effect != 9 && i >= m && m == 0) {
            // No second half to scale by: the whole picture.
            copy(X0, Y0, W, H, 0, 0, w, h);
            break;
        }
        if (effect == 9) {
            // Effect 9 works in floating point and rounds to nearest, whereas its three siblings
            // truncate.
            auto r = [](double x) { return int(x + 0.5); };
            if (i < m) {
                const double gx = double(W) * i * 2 / n, gy = double(H) * i * 2 / n;
                whole({{X0 + W - r(gx), Y1}, {X1, Y1}, {X1, Y0 + H - r(gy)}});
            } else {
                // Runs from 0 at the halfway step toward 1. Step 75 of 100 gives 0.5, so with W
                // 200 the slanted edge has moved 100 pixels along the top.
                const double f = 2.0 * i / n - 1;
                whole({{X0, Y0 + H - r(H * f)}, {X0, Y1}, {X1, Y1}, {X1, Y0}, {X0 + W - r(W * f), Y0}});
            }
            break;
        }
        if (i < m) {
            const int gx = int((UINT(W) * i * 2) / n), gy = int((UINT(H) * i * 2) / n);
            if (effect == 8)
                whole({{X1 - gx, Y0}, {X1, Y0}, {X1, Y0 + gy}});
            else if (effect == 10)
                whole({{X0, Y0 + gy}, {X0, Y0}, {X0 + gx, Y0}});
            else
                whole({{X0, Y1 - gy}, {X0, Y1}, {X0 + gx, Y1}});
        } else {
            // The second half counts from its own start. At j = 0 the polygon collapses to the
            // full triangle of the first half, so the two join without a jump.
            const UINT j = i - m;
            const int gx = int((UINT(W) * j) / m), gy = int((UINT(H) * j) / m);
            if (effect == 8)
                whole({{X1 - gx, Y1}, {X1, Y1}, {X1, Y0}, {X0, Y0}, {X0, Y0 + gy}});
            else if (effect == 10)
                whole({{X1, Y0 + gy}, {X1, Y0}, {X0, Y0}, {X0, Y1}, {X0 + gx, Y1}});
            else
                whole({{X0 + gx, Y0}, {X0, Y0}, {X0, Y1}, {X1, Y1}, {X1, Y1 - gy}});
        }
        break;
    }
    case 12:
    case 13:
    case 14:
    case 15: {
        // Two strips share the work and each covers half the rectangle at the end, hence the
        // doubled divisor: W 200 at step 50 of 100 gives a = 50 * 200 / 200 = 50. Effects 12 and
        // 13 grow from opposite edges inward, 14 and 15 from the middle outward. In 12 and 13 the
        // second strip reads M from p on, so its content shifts as it grows.
        const UINT n2 = n * 2;
        const int a = Share(i, W, n2), p = Share(i, w, n2), a2 = Share(i, H, n2), p2 = Share(i, h, n2);
        if (effect == 12) {
            copy(X0, Y0, a, H, 0, 0, p, h);
            copy(X1 - a, Y0, a, H, p, 0, p, h);
        } else if (effect == 13) {
            copy(X0, Y0, W, a2, 0, 0, w, p2);
            copy(X0, Y1 - a2, W, a2, 0, p2, w, p2);
        } else if (effect == 14) {
            copy(X1 - W / 2 - a, Y0, a, H, w / 2 - p, 0, p, h);
            copy(X1 - W / 2, Y0, a, H, w - w / 2, 0, p, h);
        } else {
            copy(X0, Y1 - H / 2 - a2, W, a2, 0, h - h / 2 - p2, w, p2);
            copy(X0, Y1 - H / 2, W, a2, 0, h - h / 2, w, p2);
        }
        break;
    }
    case 16:
    case 17: {
        // A hand turns about the centre from the top left corner, clockwise in 16 and
        // counterclockwise in 17, and spends a quarter of the steps on each side. The quarter
        // marks round down, so the unsigned differences below cannot wrap: with n = 30, q1 is 7
        // and the first later step gives 8 * 4 - 30 = 2.
        const UINT q1 = n / 4, q2 = n / 2, q3 = (n * 3) / 4;
        if (effect == 16) {
            if (i <= q1)
                whole({{X0, Y0}, Cr, {X0 + int((UINT(W) * i * 4) / n), Y0}});
            else if (i <= q2)
                whole({{X0, Y0}, {X1, Y0}, {X1, Y0 + Share(i * 4 - n, H, n)}, Cr});
            else if (i <= q3)
                whole({{X0, Y0}, {X1, Y0}, {X1, Y1}, {X1 - Share(i * 4 - 2 * n, W, n), Y1}, Cr});
            else
                whole({{X0, Y0}, {X1, Y0}, {X1, Y1}, {X0, Y1}, {X0, Y1 - Share(i * 4 - 3 * n, H, n)}, Cr});
        } else {
            if (i <= q1)
                whole({{X0, Y0}, {X0, Y0 + int((UINT(H) * i * 4) / n)}, Cr});
            else if (i <= q2)
                whole({{X0, Y0}, {X0, Y1}, {X0 + Share(i * 4 - n, W, n), Y1}, Cr});
            else if (i <= q3)
                whole({{X0, Y0}, {X0, Y1}, {X1, Y1}, {X1, Y1 - Share(i * 4 - 2 * n, H, n)}, Cr});
            else
                whole({{X0, Y0}, {X0, Y1}, {X1, Y1}, {X1, Y0}, {X1 - Share(i * 4 - 3 * n, W, n), Y0}, Cr});
        }
        break;
    }
    case 18:
    case 19: {
        // Two opposite hands, from the top left and bottom right corners, each sweep half a turn,
        // clockwise in 18 and counterclockwise in 19. Past the middle i * 2 exceeds n, so the
        // unsigned difference used there stays positive.
        const bool first = i <= n / 2;
        const int gx = int((UINT(W) * i * 2) / n), gy = int((UINT(H) * i * 2) / n);
        if (effect == 18) {
            if (first)
                whole({{X0, Y0}, {X0 + gx, Y0}, Cr, {X1 - gx, Y1}, {X1, Y1}});
            else {
                const int t = Share(i * 2 - n, H, n);
                whole({{X0, Y0}, {X1, Y0}, {X1, Y0 + t}, Cr, {X0, Y1 - t}, {X0, Y1}, {X1, Y1}});
            }
        } else {
            if (first)
                whole({{X0, Y0}, {X0, Y0 + gy}, Cr, {X1, Y1}, {X1, Y1 - gy}, Cr});
            else {
                const int t = Share(i * 2 - n, W, n);
                whole({{X0, Y0}, {X0, Y1}, {X0 + t, Y1}, Cr, {X1, Y1}, {X1, Y0}, {X1 - t, Y0}, Cr});
            }
        }
        break;
    }
    case 20: {
        // Four hands, one from each corner, turn clockwise here and counterclockwise in 21. The
        // single polygon returns to the centre between wedges, so that its connecting lines
        // enclose no extra area.
        const int gx = Share(i, W, n), gy = Share(i, H, n);
        whole({Cr, {X0, Y0}, {X0 + gx, Y0}, Cr, {X1, Y1}, {X1 - gx, Y1}, Cr, {X0, Y1}, {X0, Y1 - gy}, Cr,
               {X1, Y0 + gy}, {X1, Y0}, Cr});
        break;
    }
    case 21: {
        const int gx = Share(i, W, n), gy = Share(i, H, n);
        whole({Cl, {X0, Y0}, {X0, Y0 + gy}, Cl, {X1, Y1}, {X1, Y1 - gy}, Cl, {X0, Y1}, {X0 + gx, Y1}, Cl,
               {X1 - gx, Y0}, {X1, Y0}, Cl});
        break;
    }
    default: {
        // Numbers the dispatch never sends here: a rectangle in the DC's pen and brush.
        SelectBaseClip(target);
        Rectangle(target, X0, Y0, X1, Y1);
        break;
    }
    }
}

// --------------------------------------------------------------- blinds

void CImageSpecial::DrawBlinds(HDC target, HDC mem, const RECT* rect, int effect, UINT n, UINT i)
{
    if (!target || !rect || i >= n) {
        IMAGESPECIAL_FAIL_REPORT();
        return;
    }
    const RECT& rc = *rect;
    const int X0 = rc.left, Y0 = rc.top, W = rc.right - rc.left, H = rc.bottom - rc.top;
    const SIZE picture = PictureSize();
    const int w = picture.cx, h = picture.cy;
    SelectBaseClip(target); // the last strip stops at the rectangle's edge
    if (effect == 5) {
        // Strip widths are rounded up so that ten of them cover the rectangle: W 205 gives 21, or
        // 210 in total, and the clip cuts the excess 5.
        const int e = (W - 1) / 10 + 1, f = (w - 1) / 10 + 1;
        // u is the part of each strip still hidden, v the same part of the picture's strip. With e
        // = 21 at step 50 of 100, u is 10 and the right 11 columns of the strip show.
        const int u = Share(n - i, e, n), v = Share(n - i, f, n);
        for (int k = 0; k < 10; ++k)
            CopyFromMem(target, X0 + k * e + u, Y0, e - u, H, mem, k * f + v, 0, f - v, h);
    } else {
        const int e = (H - 1) / 10 + 1, f = (h - 1) / 10 + 1;
        const int u = Share(n - i, e, n), v = Share(n - i, f, n);
        for (int k = 0; k < 10; ++k)
            CopyFromMem(target, X0, Y0 + k * e + u, W, e - u, mem, 0, k * f + v, w, f - v);
    }
}

// ------------------------------------------------------------- dissolve

void CImageSpecial::DissolveOrder(const RECT& rect, UINT n, int cells, int count, int* order)
{
    // A partial Fisher-Yates shuffle of 0 .. cells - 1 from a seed made of
    // the transition's geometry: every step of one transition, in any
    // object or thread, reveals a prefix of the same order.
    std::vector<int> pool(static_cast<size_t>(cells));
    for (int c = 0; c < cells; ++c)
        pool[size_t(c)] = c;
    SplitMix random{(uint64_t(uint32_t(rect.left)) << 48) ^ (uint64_t(uint32_t(rect.top)) << 32) ^
                    (uint64_t(uint32_t(rect.right)) << 16) ^ uint64_t(uint32_t(rect.bottom)) ^
                    (uint64_t(n) * 0x100000001B3ull)};
    // Entry k depends only on the first k + 1 draws, so a larger count extends the order without
    // changing its start. That is why cells revealed at one step stay revealed at the next.
    for (int k = 0; k < count && k < cells; ++k) {
        const int remaining = cells - k;
        // Draws from the part of the pool not yet used, which keeps a cell from appearing twice.
        const int x = k + int(random.Next() % uint64_t(remaining));
        std::swap(pool[size_t(k)], pool[size_t(x)]);
        order[k] = pool[size_t(k)];
    }
}

void CImageSpecial::DrawDissolve(HDC target, HDC mem, const RECT* rect, int effect, UINT n, UINT i)
{
    if (!target || !rect || i >= n) {
        IMAGESPECIAL_FAIL_REPORT();
        return;
    }
    const RECT& rc = *rect;
    const int W = rc.right - rc.left, H = rc.bottom - rc.top;
    if (W <= 0 || H <= 0)
        return;
    // Cells are 10 x 10 pixels, and a remainder at the edge gets a cell of its own: 205 pixels
    // make 21 columns.
    const int rows = H / 10 + (H % 10 ? 1 : 0), columns = W / 10 + (W % 10 ? 1 : 0);
    const int cells = rows * columns;
    // Rounded up, so the cells run out before or at the last step, and the minimum below caps the
    // total. With 420 cells and 100 steps, 5 are added per step and the 84th fill, i = 83, shows
    // the last of them.
    const int perCall = int(cells / n) + (cells % n ? 1 : 0);
    const int revealed = int(std::min<int64_t>(cells, int64_t(i + 1) * perCall));
    std::vector<int> order(static_cast<size_t>(revealed));
    DissolveOrder(rc, n, cells, revealed, order.data());
    // Every revealed cell is drawn; neighbours in a row go in one copy.
    std::vector<uint8_t> shown(static_cast<size_t>(cells), 0);
    for (int v : order)
        shown[size_t(v)] = 1;
    SelectBaseClip(target);
    for (int row = 0; row < rows; ++row) {
        int column = 0;
        while (column < columns) {
            if (!shown[size_t(row * columns + column)]) {
                ++column;
                continue;
            }
            int end = column;
            while (end < columns && shown[size_t(row * columns + end)])
                ++end;
            // Cells at the right and bottom edges may reach beyond the rectangle. The base clip
            // cuts them.
            CopyFromMem(target, rc.left + column * 10, rc.top + row * 10, (end - column) * 10, 10, mem, column * 10,
                        row * 10, (end - column) * 10, 10);
            column = end;
        }
    }
}

// -------------------------------------------------------------- stretch

void CImageSpecial::DrawStretch(HDC target, HDC mem, const RECT* rect, int effect, UINT n, UINT i)
{
    // Unlike the wipes, this draws the picture again into a growing box in the item's fit mode,
    // rather than taking the copy in M. M is overwritten on the way, which is harmless as the next
    // step builds a new one.
    if (!target || !rect) {
        IMAGESPECIAL_FAIL_REPORT();
        return;
    }
    const SIZE picture = PictureSize();
    if (picture.cx == 0 || picture.cy == 0)
        return;
    const RECT& rc = *rect;
    const int X0 = rc.left, Y0 = rc.top, W = rc.right - rc.left, H = rc.bottom - rc.top;
    HDC scratch = CreateCompatibleDC(mem);
    HBITMAP bitmap = scratch ? CreateCompatibleBitmap(mem, W, H) : nullptr;
    if (!bitmap) {
        if (scratch)
            DeleteDC(scratch);
        IMAGESPECIAL_FAIL_REPORT();
        return;
    }
    HGDIOBJ old = SelectObject(scratch, bitmap); // a new bitmap is black
    // The box and the copy's place, relative to the rectangle's corner.
    const int gx = Share(i, W, n), gy = Share(i, H, n);
    CRect s;
    // The box grows from the top left, bottom left, top right or bottom right corner for 22 to 25,
    // and from the centre otherwise.
    switch (effect) {
    case 22: s.SetRect(0, 0, gx, gy); break;
    case 23: s.SetRect(0, H - gy, gx, H); break;
    case 24: s.SetRect(W - gx, 0, W, gy); break;
    case 25: s.SetRect(W - gx, H - gy, W, H); break;
    default: s.SetRect(W / 2 - gx / 2, H / 2 - gy / 2, W / 2 + gx / 2, H / 2 + gy / 2); break;
    }
    POINT part{0, 0};
    switch (effect) {
    case 22: part = {0, 0}; break;
    case 23: part = {0, H - s.Height()}; break;
    case 24: part = {W - s.Width(), 0}; break;
    case 25: part = {W - s.Width(), H - s.Height()}; break;
    default: part = {W - (s.Width() + W) / 2, H - (s.Height() + H) / 2}; break;
    }
    // A box that is still empty would give the fit modes nothing to work with, so the first steps
    // may show nothing.
    if (s.Width() > 0 && s.Height() > 0)
        DrawFitted(scratch, &s, m_Item.FitMode());
    // M becomes the box over the scratch's black; the target shows the box.
    BitBlt(mem, 0, 0, W, H, scratch, 0, 0, SRCCOPY);
    SelectBaseClip(target);
    CopyFromMem(target, X0 + part.x, Y0 + part.y, s.Width(), s.Height(), mem, part.x, part.y, s.Width(), s.Height());
    SelectObject(scratch, old);
    DeleteObject(bitmap);
    DeleteDC(scratch);
}

// --------------------------------------------------------------- slides

void CImageSpecial::DrawSlide(HDC target, HDC mem, const RECT* rect, int effect, UINT n, UINT i)
{
    if (!target || !rect) {
        IMAGESPECIAL_FAIL_REPORT();
        return;
    }
    const RECT& rc = *rect;
    const int X0 = rc.left, Y0 = rc.top, X1 = rc.right, Y1 = rc.bottom, W = X1 - X0, H = Y1 - Y0;
    const SIZE picture = PictureSize();
    const int w = picture.cx, h = picture.cy;
    // Target shares and picture shares again. Here, though, the strip takes the opposite end of
    // the picture from a wipe, so the picture moves: in effect 35 the target's lowest a rows show
    // the picture's top b rows, and it rises from below.
    const int a = Share(i, H, n), b = Share(i, h, n), c = Share(i, W, n), d = Share(i, w, n);
    SelectBaseClip(target);
    switch (effect) {
    case 35: CopyFromMem(target, X0, Y1 - a, W, a, mem, 0, 0, w, b); break;
    case 36: CopyFromMem(target, X0, Y0, W, a, mem, 0, h - b, w, b); break;
    case 37: CopyFromMem(target, X1 - c, Y0, c, H, mem, 0, 0, d, h); break;
    case 38: CopyFromMem(target, X0, Y0, c, H, mem, w - d, 0, d, h); break;
    case 39: CopyFromMem(target, X1 - c, Y1 - a, c, a, mem, w - d, h - b, d, b); break;
    case 40: CopyFromMem(target, X1 - c, Y0, c, a, mem, 0, h - b, d, b); break;
    case 41: CopyFromMem(target, X0, Y1 - a, c, a, mem, w - d, 0, d, b); break;
    case 42: CopyFromMem(target, X0, Y0, c, a, mem, w - d, h - b, d, b); break;
    default: break;
    }
}

// ----------------------------------------------------------- shape wipes

void CImageSpecial::DrawShapeWipe(HDC target, HDC mem, const RECT* rect, int effect, UINT n, UINT i)
{
    if (!target || !rect || i >= n) {
        IMAGESPECIAL_FAIL_REPORT();
        return;
    }
    const RECT& rc = *rect;
    const int X0 = rc.left, Y0 = rc.top, X1 = rc.right, Y1 = rc.bottom, W = X1 - X0, H = Y1 - Y0;
    const POINT Cr{X1 - W / 2, Y1 - H / 2}, Cl{X0 + W / 2, Y0 + H / 2};
    // Most shapes grow to both sides of a centre line or from two opposite edges, so each side
    // covers half the size and the divisor doubles.
    const UINT n2 = n * 2;
    const int a = Share(i, W, n2), a2 = Share(i, H, n2);
    // Takes M pixel for pixel. The counts must add up to the number of points, since
    // CreatePolyPolygonRgn reads exactly that many.
    auto through = [&](const std::vector<POINT>& pts, const std::vector<INT>& counts) {
        CopyPolygonRegion(target, mem, rc, pts.data(), counts.data(), int(counts.size()), false);
    };
    switch (effect) {
    case 27: {
        // A box grows from the centre. Source and target use the same offset from the rectangle's
        // corner, so the picture stands still as it is uncovered.
        const int x = X1 - W / 2 - a, y = Y1 - H / 2 - a2;
        const int bw = Share(i, W, n), bh = Share(i, H, n);
        SelectBaseClip(target);
        CopyFromMem(target, x, y, bw, bh, mem, x - X0, y - Y0, bw, bh);
        break;
    }
    case 28:
        // Four bars close in from the edges. The side bars stop short of the top and bottom ones,
        // because an overlap would drop out of an ALTERNATE region.
        through({{X0, Y0 + a2}, {X0 + a, Y0 + a2}, {X0 + a, Y1 - a2}, {X0, Y1 - a2},
                 {X1, Y0 + a2}, {X1 - a, Y0 + a2}, {X1 - a, Y1 - a2}, {X1, Y1 - a2},
                 {X0, Y0}, {X1, Y0}, {X1, Y0 + a2}, {X0, Y0 + a2},
                 {X0, Y1 - a2}, {X1, Y1 - a2}, {X1, Y1}, {X0, Y1}},
                {4, 4, 4, 4});
        break;
    case 29:
        // One twelve-cornered cross. Its arms reach the edges from the start and widen from the
        // middle.
        through({{X0, Cr.y - a2}, {Cr.x - a, Cr.y - a2}, {Cr.x - a, Y0}, {Cl.x + a, Y0}, {Cl.x + a, Cr.y - a2},
                 {X1, Cr.y - a2}, {X1, Cl.y + a2}, {Cl.x + a, Cl.y + a2}, {Cl.x + a, Y1}, {Cr.x - a, Y1},
                 {Cr.x - a, Cl.y + a2}, {X0, Cl.y + a2}},
                {12});
        break;
    case 30:
        // Four rectangles grow from the corners until they meet in the middle.
        through({{X0, Y0}, {X0 + a, Y0}, {X0 + a, Y0 + a2}, {X0, Y0 + a2},
                 {X1 - a, Y0}, {X1, Y0}, {X1, Y0 + a2}, {X1 - a, Y0 + a2},
                 {X1 - a, Y1 - a2}, {X1, Y1 - a2}, {X1, Y1}, {X1 - a, Y1},
                 {X0, Y1 - a2}, {X0 + a, Y1 - a2}, {X0 + a, Y1}, {X0, Y1}},
                {4, 4, 4, 4});
        break;
    case 31:
        if (i <= n / 2) {
            // A diamond whose tips reach the sides halfway through. The doubled size over the
            // doubled divisor is simply i * W / n, so W 200 at step 50 of 100 gives u = 100, half
            // the width.
            const int u = Share(i, W * 2, n2), v = Share(i, H * 2, n2);
            through({{Cr.x, Cr.y - v}, {Cl.x + u, Cr.y}, {Cr.x, Cl.y + v}, {Cr.x - u, Cr.y}}, {4});
        } else {
            // The tips now spread along the sides, making an octagon that grows into the corners.
            // With W 200 at step 75 of 100, dx is 50 * 200 / 200 = 50 of the 100 needed.
            const int dx = Share(i * 2 - n, W, n2), dy = Share(i * 2 - n, H, n2);
            through({{Cr.x - dx, Y0}, {Cl.x + dx, Y0}, {X1, Cr.y - dy}, {X1, Cl.y + dy}, {Cl.x + dx, Y1},
                     {Cr.x - dx, Y1}, {X0, Cl.y + dy}, {X0, Cr.y - dy}},
                    {8});
        }
        break;
    case 32:
        if (i <= n / 2) {
            // Four corner triangles, whose legs reach the middle of the sides at the halfway step
            // and leave a diamond uncovered.
            const int c = Share(i, W, n), c2 = Share(i, H, n);
            through({{X0, Y0}, {X0 + c, Y0}, {X0, Y0 + c2},
                     {X1 - c, Y0}, {X1, Y0}, {X1, Y0 + c2},
                     {X1, Y1 - c2}, {X1, Y1}, {X1 - c, Y1},
                     {X0 + c, Y1}, {X0, Y1}, {X0, Y1 - c2}},
                    {3, 3, 3, 3});
        } else {
            // The diamond that is left shrinks to the centre: each tip moves inward by dx or dy.
            // The four pieces meet along shared edges without overlapping.
            const int dx = Share(i * 2 - n, W, n2), dy = Share(i * 2 - n, H, n2);
            through({{X0, Y0}, {X0 + W / 2 + dx, Y0}, {X0, Y0 + H / 2 + dy},
                     {X0, Y0 + H / 2 + dy}, {X0, Y1}, {X1 - W / 2 - dx, Y1}, {X0 + W / 2, Y1 - dy}, {X0 + dx, Y0 + H / 2},
                     {X1 - W / 2 - dx, Y1}, {X1, Y1 - H / 2 - dy}, {X1, Y1},
                     {X0 + W / 2 + dx, Y0}, {X1, Y0}, {X1, Y1 - H / 2 - dy}, {X1 - dx, Y0 + H / 2}, {X0 + W / 2, Y0 + dy}},
                    {3, 5, 3, 5});
        }
        break;
    default:
        SelectBaseClip(target);
        Rectangle(target, X0, Y0, X1, Y1);
        break;
    }
}

// ----------------------------------------------------------------- iris

void CImageSpecial::DrawIris(HDC target, HDC mem, const RECT* rect, int effect, UINT n, UINT i)
{
    // Shows M through an ellipse: effect 33 reveals the inside of a growing one, effect 34 the
    // outside of a shrinking one.
    if (!target || !rect || i >= n) {
        IMAGESPECIAL_FAIL_REPORT();
        return;
    }
    const RECT& rc = *rect;
    const int X0 = rc.left, Y0 = rc.top, X1 = rc.right, Y1 = rc.bottom, W = X1 - X0, H = Y1 - Y0;
    const POINT Cr{X1 - W / 2, Y1 - H / 2}, Cl{X0 + W / 2, Y0 + H / 2};
    RECT box;
    if (effect == 33) {
        // The half axes grow to the full width and height, twice what reaches the sides, because
        // an ellipse that only touches the sides leaves the corners out. The corners are covered
        // from about 0.71 of the steps on.
        const int gx = Share(i, W, n), gy = Share(i, H, n);
        box = {Cr.x - gx, Cr.y - gy, Cl.x + gx, Cl.y + gy};
    } else {
        // The height is a divisor below.
        if (H <= 0)
            return;
        // The ellipse starts large enough to contain the rectangle, so nothing shows at first, and
        // keeps the rectangle's proportions as it shrinks. For 400 x 200 at step 50 of 100, e is
        // 320 and r is 2, so the half axes are 160 vertically and 320 horizontally.
        const float m = float(W > H ? W : H);
        const float e = 0.8f * m, r = float(W) / float(H);
        const UINT k = n - i;
        const float hv = float(k) * e / float(n), hh = r * float(k) * e / float(n);
        box = {int(float(Cl.x) - hh), int(float(Cl.y) - hv), int(float(Cl.x) + hh), int(float(Cl.y) + hv)};
    }
    SelectBaseClip(target);
    // Between BeginPath and EndPath the ellipse is recorded, not painted. SelectClipPath then
    // combines it with the base clip selected before.
    BeginPath(target);
    Ellipse(target, box.left, box.top, box.right, box.bottom);
    EndPath(target);
    // If the path cannot be used, 33 writes a line to stderr and goes on to copy under the base
    // clip alone, while 34 draws nothing.
    if (!SelectClipPath(target, effect == 33 ? RGN_AND : RGN_DIFF)) {
        if (effect == 33)
            std::fputs("erro\n", stderr);
        else
            return;
    }
    CopyFromMem(target, X0, Y0, W, H, mem, 0, 0, W, H);
}

// ---------------------------------------------------------------- fades

void CImageSpecial::DrawCrossFade(HDC target, HDC mem, const RECT* rect, int effect, UINT n, UINT i)
{
    if (!target || !rect || i >= n) {
        IMAGESPECIAL_FAIL_REPORT();
        return;
    }
    const RECT& rc = *rect;
    const int W = rc.right - rc.left, H = rc.bottom - rc.top;
    const SIZE picture = PictureSize();
    // The weight of what the target shows now, falling as the step rises: step 25 of 100 gives 255
    // - 63 = 192. The target is mixed into M, and M is then copied back.
    const BYTE alpha = BYTE(255 - (i * 255) / n);
    // False means that M is unchanged, so the GDI blend can do the same mix without being applied
    // twice.
    if (!BlendWithTarget(target, rc, alpha, false)) {
        BLENDFUNCTION blend{AC_SRC_OVER, 0, alpha, 0};
        AlphaBlend(mem, 0, 0, W, H, target, rc.left, rc.top, W, H, blend);
    }
    SelectBaseClip(target);
    CopyFromMem(target, rc.left, rc.top, W, H, mem, 0, 0, picture.cx, picture.cy);
}

// Mixes the target's pixels with M's in memory, with alpha weighing the target and 255 - alpha
// weighing M. The result goes into the target or into M. It returns false before writing anything
// if a condition fails, and the callers then draw by GDI or GDI+.
bool CImageSpecial::BlendWithTarget(HDC target, const RECT& rc, int alpha, bool intoTarget)
{
    if (!m_memBits)
        return false;
    // Only a target whose logical coordinates are its pixels' own.
    POINT viewport{}, window{};
    GetViewportOrgEx(target, &viewport);
    GetWindowOrgEx(target, &window);
    if (viewport.x || viewport.y || window.x || window.y || GetGraphicsMode(target) != GM_COMPATIBLE ||
        GetMapMode(target) != MM_TEXT)
        return false;
    HGDIOBJ shown = GetCurrentObject(target, OBJ_BITMAP);
    // GetObject fills a whole DIBSECTION only for a DIB section. For another bitmap it returns a
    // smaller size, and there would be no pixel address to use.
    DIBSECTION section{};
    if (!shown || GetObjectA(shown, sizeof(section), &section) != int(sizeof(section)) || !section.dsBm.bmBits ||
        section.dsBm.bmBitsPixel != 32)
        return false;
    const int width = rc.right - rc.left, height = rc.bottom - rc.top;
    const int surfaceHeight = std::abs(section.dsBmih.biHeight);
    // The loops below do no clipping, so the rectangle has to lie inside both the target's surface
    // and M.
    if (rc.left < 0 || rc.top < 0 || rc.right > section.dsBm.bmWidth || rc.bottom > surfaceHeight ||
        width > m_memSize.cx || height > m_memSize.cy)
        return false;
    // Writing the target's pixels passes by its clipping: only when the
    // step's clip is the whole rectangle.
    RECT box{};
    if (intoTarget && (!m_hBaseClip || GetRgnBox(m_hBaseClip, &box) != SIMPLEREGION || !EqualRect(&box, &rc)))
        return false;
    const bool topDown = section.dsBmih.biHeight < 0;
    auto* base = static_cast<BYTE*>(section.dsBm.bmBits);
    auto div255 = [](uint32_t v) { // round(v / 255) for v up to 255 x 255
        v += 128;
        return (v + (v >> 8)) >> 8;
    };
    const uint32_t a = uint32_t(alpha), b = 255 - a;
    for (int y = 0; y < height; ++y) {
        // A bottom-up surface stores its lowest row first: with height 100 and rc.top 10, the
        // first line is row 89.
        const int row = topDown ? rc.top + y : surfaceHeight - 1 - (rc.top + y);
        auto* from = reinterpret_cast<uint32_t*>(base + size_t(row) * size_t(section.dsBm.bmWidthBytes)) + rc.left;
        // M is top-down and m_memSize.cx pixels wide, as CreateMemoryPicture laid it out.
        uint32_t* mem = m_memBits + size_t(y) * size_t(m_memSize.cx);
        uint32_t* to = intoTarget ? from : mem;
        for (int x = 0; x < width; ++x) {
            // Both values are read before the write, since the output replaces one of them. The
            // weights add up to 255, which keeps each sum within the range div255 is exact for.
            // The fourth byte is mixed like the colours.
            const uint32_t s = from[x], d = mem[x];
            uint32_t out = 0;
            for (int shift = 0; shift < 32; shift += 8)
                out |= div255(((s >> shift) & 255) * a + ((d >> shift) & 255) * b) << shift;
            to[x] = out;
        }
    }
    return true;
}

void CImageSpecial::DrawExtended(HDC target, HDC mem, const RECT* rect, int effect, UINT n, UINT i)
{
    const int index = effect - 44;
    if (index == 0)
        DrawMatrixFade(target, mem, rect, effect, n, i);
    // 45 to 91: reserved numbers, each a plain cut that draws nothing.
}

// Fades in the image from SetImages. With only a loaded picture it draws nothing, because the GDI+
// route needs m_pToImage.
void CImageSpecial::DrawMatrixFade(HDC target, HDC mem, const RECT* rect, int effect, UINT n, UINT i)
{
    if (!target || !rect || !m_pToImage || n == 0)
        return;
    const RECT& rc = *rect;
    SelectBaseClip(target);
    // The to-picture comes in over the from-picture: its opacity rises from
    // 0 at the first step toward 1 at the last.
    const float alphaScale = float(double(i) / double(n));
    // At opacity 0 the target already looks right.
    if (alphaScale <= 0.0f)
        return;
    const SIZE picture = PictureSize();
    // At the rectangle's own size M holds the picture: the pixels are mixed
    // in place.
    if (picture.cx == rc.right - rc.left && picture.cy == rc.bottom - rc.top &&
        BlendWithTarget(target, rc, 255 - int((i * 255) / n), true))
        return;
    Gdiplus::Graphics graphics(target);
    Gdiplus::ImageAttributes attributes;
    // An identity matrix leaves the colours alone, and entry [3][3] scales the alpha: step 25 of
    // 100 draws the image at a quarter of its opacity.
    Gdiplus::ColorMatrix matrix{};
    for (int k = 0; k < 5; ++k)
        matrix.m[k][k] = 1.0f;
    matrix.m[3][3] = alphaScale;
    attributes.SetColorMatrix(&matrix);
    graphics.DrawImage(m_pToImage, Gdiplus::Rect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top), 0, 0,
                       INT(picture.cx), INT(picture.cy), Gdiplus::UnitPixel, &attributes);
    attributes.ClearColorMatrix();
}

// ------------------------------------------------------ window-bound mode

BOOL CImageSpecial::SetWindow(HWND window)
{
    if (!window) {
        IMAGESPECIAL_FAIL_REPORT();
        return FALSE;
    }
    m_hWnd = window;
    return TRUE;
}

// Begins a transition in the window: copies the item, loads the file its name gives and draws the
// first step. SetWindow has to come first, or that step only reports a failure. The item is
// copied, so the caller may free it afterwards.
BOOL CImageSpecial::Start(const CDataList* item, int margin, int secondValue)
{
    if (!item) {
        IMAGESPECIAL_FAIL_REPORT();
        return FALSE;
    }
    m_nMargin = margin;
    m_nStartParam = secondValue;
    m_nStep = 0;
    m_nTick = 0;
    if (!CDataList::Copy(item, &m_Item)) {
        IMAGESPECIAL_FAIL_REPORT();
        return FALSE;
    }
    if (!m_Item.Name() || !LoadFromFile(m_Item.Name()))
        return FALSE;
    BuildCellOrder(m_Item.Steps());
    DrawNextWindowStep();
    return TRUE;
}

// The flag holds back only TimerStep's count. The transition's own step counter still moves on.
void CImageSpecial::Pause()
{
    m_bPaused = TRUE;
    DrawNextWindowStep();
}

void CImageSpecial::Resume()
{
    m_bPaused = FALSE;
    DrawNextWindowStep();
}

// Redrawing means taking the next step, so during a transition each call moves it forward, as
// Pause and Resume also do. After the last step it paints the finished picture.
void CImageSpecial::Redraw() { DrawNextWindowStep(); }

BOOL CImageSpecial::DrawNextWindowStep()
{
    const UINT steps = UINT(m_Item.Steps());
    if (m_Item.Effect() != 0 && steps != 0 && m_nStep < steps * 10) {
        ++m_nStep;
        DrawWindowStep(steps * 10, m_nStep);
        return TRUE;
    }
    DrawWindowStep(0, 0);
    return FALSE;
}

BOOL CImageSpecial::DrawWindowStep(UINT total, UINT step)
{
    if (!m_hWnd) {
        IMAGESPECIAL_FAIL_REPORT();
        return FALSE;
    }
    RECT client{};
    GetClientRect(m_hWnd, &client);
    HDC window = GetDC(m_hWnd);
    if (!window)
        return FALSE;
    const int width = client.right - client.left, height = client.bottom - client.top;
    HDC mem = CreateCompatibleDC(window);
    HBITMAP bitmap = width > 0 && height > 0 && mem ? CreateCompatibleBitmap(window, width, height) : nullptr;
    // Each failure has to give back the window DC, and the memory DC if there is one, before
    // returning.
    if (!mem || !bitmap) {
        if (mem)
            DeleteDC(mem);
        ReleaseDC(m_hWnd, window);
        return FALSE;
    }
    HGDIOBJ old = SelectObject(mem, bitmap);
    SetBkMode(mem, TRANSPARENT);
    SetBkMode(window, TRANSPARENT);
    CRect shrunk(client);
    // M spans the whole client area, but the picture is fitted inside the margin.
    shrunk.DeflateRect(m_nMargin, m_nMargin);
    const BOOL result = DrawFittedWindow(mem, &shrunk, m_Item.FitMode());
    if (step < total) {
        int effect = m_Item.Effect();
        // In window mode 44 stands for a random choice, while DrawStep passes it on to the matrix
        // fade.
        if (effect == 44) {
            // A random effect, kept for the rest of the transition.
            std::srand(unsigned(std::time(nullptr)) + unsigned(std::rand()));
            // Gives 1 to 43. Storing the choice in the item makes the following steps continue
            // with the same effect instead of choosing again.
            effect = std::rand() % 43 + 1;
            m_Item.SetEffect(effect);
        }
        if (effect >= 1 && effect <= 43) {
            m_memSize = SIZE{width, height};
            Dispatch(window, mem, &shrunk, effect, total, step);
        }
    } else {
        // Reached at the last step, where step equals total, and for the 0 of 0 call after the
        // end. It shows the finished picture without any effect.
        BitBlt(window, shrunk.left, shrunk.top, shrunk.Width(), shrunk.Height(), mem, shrunk.left, shrunk.top,
               SRCCOPY);
    }
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
    ReleaseDC(m_hWnd, window);
    return result;
}

BOOL CImageSpecial::DrawFittedWindow(HDC dc, const RECT* rect, int mode)
{
    // Tests for an empty or absent picture first, so that drawing before a picture is loaded
    // returns quietly instead of raising DrawFitted's failure report.
    const SIZE picture = PictureSize();
    if (picture.cx <= 0 || picture.cy <= 0)
        return FALSE;
    return DrawFitted(dc, rect, mode);
}

CRect CImageSpecial::GetFittedRect(HDC dc, const RECT& rect)
{
    const int mode = m_Item.FitMode();
    if (mode < 0 || mode > 3) {
        IMAGESPECIAL_FAIL_REPORT();
        return CRect(rect);
    }
    return FittedRect(mode, PictureSize(), rect);
}

// Fills the table with the numbers 0 to 399 in random places, each once. A flag of 0 leaves the
// table as it was.
void CImageSpecial::BuildCellOrder(int flag)
{
    if (flag == 0)
        return;
    for (int& entry : m_anCellOrder)
        entry = -1;
    std::srand(unsigned(std::time(nullptr)));
    for (int k = 0; k < 400; ++k) {
        int c = std::rand() % 400;
        if (m_anCellOrder[c] != -1) {
            // The chosen place is taken: search upward for a free one, then from 0. If c is 398
            // and both 398 and 399 are taken, the lowest free place is used. One always exists, as
            // only k of the 400 are filled at this point.
            int free = -1;
            for (int up = c; up < 400 && free < 0; ++up)
                if (m_anCellOrder[up] == -1)
                    free = up;
            for (int low = 0; low < c && free < 0; ++low)
                if (m_anCellOrder[low] == -1)
                    free = low;
            c = free;
        }
        if (c >= 0)
            m_anCellOrder[c] = k;
    }
}

// -------------------------------------------------------------- loaders

BOOL CImageSpecial::LoadFromResource(UINT resourceId)
{
    HMODULE module = AfxGetResourceHandle();
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(resourceId), "IMAGE");
    if (!found)
        return FALSE;
    HGLOBAL loaded = LoadResource(module, found);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    const DWORD size = SizeofResource(module, found);
    if (!bytes || size == 0)
        return FALSE;
    // The stream needs a movable global block, which resource memory is not, so the bytes are
    // copied into one.
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!copy)
        return FALSE;
    std::memcpy(GlobalLock(copy), bytes, size);
    GlobalUnlock(copy);
    IStream* stream = nullptr;
    // TRUE makes the stream free the block at its last release. The block is therefore freed by
    // hand only where no stream was made.
    if (CreateStreamOnHGlobal(copy, TRUE, &stream) != S_OK || !stream) {
        GlobalFree(copy);
        return FALSE;
    }
    const BOOL ok = LoadFromStream(stream);
    stream->Release();
    return ok;
}

BOOL CImageSpecial::LoadFromFile(LPCSTR path)
{
    if (!path)
        return FALSE;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE || !file)
        return FALSE;
    const BOOL ok = LoadFromFileObject(file);
    CloseHandle(file);
    return ok;
}

// Reads the whole file into memory and decodes it there. The handle has to stand at the start of
// the file, because the size covers the whole file and a short read fails. The caller keeps the
// handle and closes it.
BOOL CImageSpecial::LoadFromFileObject(HANDLE file)
{
    LARGE_INTEGER size{};
    // Empty files and files over 1 GiB are refused, which also keeps the size within the DWORD
    // casts below.
    if (!file || !GetFileSizeEx(file, &size) || size.QuadPart <= 0 || size.QuadPart > (1ll << 30))
        return FALSE;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, SIZE_T(size.QuadPart));
    if (!block)
        return FALSE;
    BYTE* bytes = static_cast<BYTE*>(GlobalLock(block));
    DWORD got = 0, total = 0;
    // Read in 4096-byte pieces, as through a loading archive.
    while (total < DWORD(size.QuadPart)) {
        const DWORD want = std::min<DWORD>(4096, DWORD(size.QuadPart) - total);
        // A read of 0 bytes means the file ended early. Without this test the loop would not end.
        if (!ReadFile(file, bytes + total, want, &got, nullptr) || got == 0)
            break;
        total += got;
    }
    GlobalUnlock(block);
    if (total != DWORD(size.QuadPart)) {
        GlobalFree(block);
        return FALSE;
    }
    IStream* stream = nullptr;
    if (CreateStreamOnHGlobal(block, TRUE, &stream) != S_OK || !stream) {
        GlobalFree(block);
        return FALSE;
    }
    const BOOL ok = LoadFromStream(stream);
    stream->Release();
    return ok;
}

BOOL CImageSpecial::LoadFromStream(IStream* stream)
{
    // The old picture goes first, so a failed load leaves the object with no picture rather than
    // the previous one.
    FreePicture();
    if (!stream) {
        IMAGESPECIAL_FAIL_REPORT();
        return FALSE;
    }
    auto bitmap = std::make_unique<Gdiplus::Bitmap>(stream);
    // The GDI+ constructor reports failure only through its status, so bytes that are no picture
    // are caught here.
    if (bitmap->GetLastStatus() != Gdiplus::Ok || bitmap->GetWidth() == 0) {
        IMAGESPECIAL_FAIL_REPORT();
        return FALSE;
    }
    m_pPicture = new OlePicture(std::move(bitmap));
    return TRUE;
}

BOOL CImageSpecial::FreePicture()
{
    delete m_pPicture;
    m_pPicture = nullptr;
    return TRUE;
}

BOOL CImageSpecial::GetPictureSizeHimetric(SIZE* size)
{
    if (!m_pPicture || !size) {
        IMAGESPECIAL_FAIL_REPORT();
        return FALSE;
    }
    size->cx = m_pPicture->HimetricWidth();
    size->cy = m_pPicture->HimetricHeight();
    return TRUE;
}

// Gives the picture's size at the DC's resolution, or at the screen's when dc is null. It can
// differ from the stored pixel size: 100 pixels are 2646 HIMETRIC, which come to 125 pixels at 120
// dpi.
BOOL CImageSpecial::GetPictureSizePixels(HDC dc, SIZE* size)
{
    SIZE himetric{};
    if (!size || !GetPictureSizeHimetric(&himetric))
        return FALSE;
    HDC screen = dc ? nullptr : GetDC(nullptr);
    HDC use = dc ? dc : screen;
    const int dpiX = use ? GetDeviceCaps(use, LOGPIXELSX) : 96, dpiY = use ? GetDeviceCaps(use, LOGPIXELSY) : 96;
    if (screen)
        ReleaseDC(nullptr, screen);
    // Adding 1270, half of 2540, rounds to nearest. At 96 dpi 2646 becomes 255286 / 2540 = 100,
    // the original width.
    size->cx = LONG((int64_t(himetric.cx) * (dpiX ? dpiX : 96) + 1270) / 2540);
    size->cy = LONG((int64_t(himetric.cy) * (dpiY ? dpiY : 96) + 1270) / 2540);
    return TRUE;
}

BOOL CImageSpecial::RenderPicture(HDC dc, const RECT* rect)
{
    SIZE pixels{};
    if (!dc || !rect || !GetPictureSizePixels(dc, &pixels) || pixels.cx == 0 || pixels.cy == 0)
        return FALSE;
    const LONG hw = m_pPicture->HimetricWidth(), hh = m_pPicture->HimetricHeight();
    // The source starts at the bottom with a negative height, the OLE convention with the y axis
    // pointing up. Render turns this into the full upright picture.
    return m_pPicture->Render(dc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, 0, hh, hw,
                              -hh);
}

HPALETTE CreateSystemPalette()
{
    HDC screen = GetDC(nullptr);
    if (!screen)
        return nullptr;
    const int bits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
    ReleaseDC(nullptr, screen);
    // Displays of 8 bits or more get 256 entries, lower depths one per colour: 4 bits give 16.
    const int entries = bits >= 8 ? 256 : (1 << std::max(bits, 1));
    // Zero-filled, so the entries that the default palette does not supply stay black. LOGPALETTE
    // already contains one entry, which leaves a spare one at the end.
    std::vector<BYTE> block(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * size_t(entries), 0);
    auto* palette = reinterpret_cast<LOGPALETTE*>(block.data());
    palette->palVersion = 0x300;
    palette->palNumEntries = WORD(entries);
    // The system palette: the entries of our GDI's default palette, the rest black.
    HPALETTE system = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    GetPaletteEntries(system, 0, UINT(entries), palette->palPalEntry);
    HPALETTE made = CreatePalette(palette);
    // The palette stays owned by g_systemPalette, so the caller must not delete it. If
    // CreatePalette fails, the old one is still deleted and null is both stored and returned.
    if (g_systemPalette)
        DeleteObject(g_systemPalette);
    g_systemPalette = made;
    return made;
}
