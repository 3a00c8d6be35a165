/*
 * Builds, moves and wraps 32-bit pictures, turns them into GDI+ bitmaps, and recolours their
 * pixels in place. A picture's pointer leads either into its own buffer or into rows kept
 * elsewhere, and moving a picture or making a bitmap of it turns on which of the two it is. A
 * locked bitmap lends its rows to a picture until it is unlocked. The colour operations go through
 * Row and the stride, so they work alike on both kinds.
 */
#include "Platform/ImageKit/ImageKit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

namespace ImageKit {

Image32::Image32(int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    // The factors are widened before they are multiplied: 30000 x 20000 x 4 is 2,400,000,000, more
    // than an int holds.
    m_own.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    m_pixels = m_own.data();
    m_width = width;
    m_height = height;
    m_stride = width * 4;
}

Image32::Image32(int width, int height, Uninitialised)
{
    if (width <= 0 || height <= 0)
        return;
    m_own.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    m_pixels = m_own.data();
    m_width = width;
    m_height = height;
    m_stride = width * 4;
}

Image32::Image32(BYTE* pixels, int width, int height, int stride)
{
    if (!pixels || width <= 0 || height <= 0)
        return;
    // Only the address is kept. m_own stays empty, so OwnsRows is false and destroying the picture
    // frees nothing of the caller's.
    m_pixels = pixels;
    m_width = width;
    m_height = height;
    m_stride = stride;
}

Image32::Image32(Image32&& other) noexcept { *this = std::move(other); }

Image32& Image32::operator=(Image32&& other) noexcept
{
    if (this != &other) {
        // Ownership has to be read before the buffer moves; afterwards the two addresses no longer
        // match and own rows would pass for a view.
        bool own = other.m_pixels && other.m_pixels == other.m_own.data();
        m_own = std::move(other.m_own);
        m_pixels = own ? m_own.data() : other.m_pixels;
        m_width = std::exchange(other.m_width, 0);
        m_height = std::exchange(other.m_height, 0);
        m_stride = std::exchange(other.m_stride, 0);
        // With its sizes already zero, the source is now an empty picture that holds no address of
        // rows it gave away.
        other.m_pixels = nullptr;
    }
    return *this;
}

std::unique_ptr<Gdiplus::Bitmap> NewBitmapOf(Image32&& pixels, bool opaque)
{
    if (pixels.IsEmpty())
        return nullptr;
    const int width = pixels.Width(), height = pixels.Height();
    auto data = std::make_unique<Gdiplus::Internal::ImageData>();
    // The bitmap's stride is set to width * 4 below, so only rows without padding can move; others
    // go through the copy.
    if (pixels.OwnsRows() && pixels.Stride() == width * 4) {
        // The picture's storage is the bitmap's kind of memory: it moves.
        data->storage = std::move(pixels.m_own);
        data->width = UINT(width);
        data->height = UINT(height);
        data->format = PixelFormat32bppARGB;
        data->stride = width * 4;
        data->scan0 = data->storage.data();
        // The storage now belongs to the bitmap, but the picture would still hold its address and
        // size. Assigning an empty picture clears them.
        pixels = Image32();
    } else {
        if (!data->Allocate(UINT(width), UINT(height), PixelFormat32bppARGB, false))
            return nullptr;
        for (int y = 0; y < height; ++y)
            std::memcpy(data->Row(UINT(y)), pixels.Row(y), size_t(width) * 4);
    }
    // The flag is the caller's word; no alpha byte is looked at here.
    data->opaqueKnown = opaque;
    return std::unique_ptr<Gdiplus::Bitmap>(Gdiplus::Internal::NewBitmap(std::move(data)));
}

LockedBitmap::LockedBitmap(Gdiplus::Bitmap* bitmap, UINT mode, Gdiplus::PixelFormat format) : m_bitmap(bitmap)
{
    if (!bitmap || bitmap->GetWidth() == 0 || bitmap->GetHeight() == 0 || Gdiplus::GetPixelFormatSize(format) != 32)
        return;
    Gdiplus::Rect whole(0, 0, static_cast<INT>(bitmap->GetWidth()), static_cast<INT>(bitmap->GetHeight()));
    if (bitmap->LockBits(&whole, mode, format, &m_data) != Gdiplus::Ok)
        return;
    // Set only after LockBits has succeeded, so the destructor unlocks just what was locked here.
    m_locked = true;
    m_image = Image32(static_cast<BYTE*>(m_data.Scan0), whole.Width, whole.Height, m_data.Stride);
}

// The bitmap must outlive this object, which holds a plain pointer to it. Views of its rows, moved
// out of Image() or not, end with the unlock.
LockedBitmap::~LockedBitmap()
{
    if (m_locked)
        m_bitmap->UnlockBits(&m_data);
}

namespace {

int ClampPercent(int value) { return std::clamp(value, -100, 100); }

// Floor division by a positive divisor.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// A level 0..1 to the nearest of 0..255 (values just outside clamp).
inline BYTE Level(float value)
{
    // Adding a half makes the cut to int round: 0.5 gives 127.5 + 0.5 = 128.
    const float v = value * 255.0f + 0.5f;
    return v <= 0.0f ? 0 : v >= 255.0f ? 255 : static_cast<BYTE>(static_cast<int>(v));
}

} // namespace

void BrightnessContrastTable(int brightness, int contrast, BYTE table[256])
{
    brightness = ClampPercent(brightness);
    contrast = ClampPercent(contrast);
    for (int v = 0; v < 256; ++v) {
        // ((v - 128) (contrast + 100) + (brightness + 128) 100) / 100, halves upward.
        int hundredths = (v - 128) * (contrast + 100) + (brightness + 128) * 100;
        // With brightness 10 and contrast 50, level 200 gives 72 x 150 + 138 x 100 = 24600
        // hundredths, so 246. Level 220 gives 27600, so 276, which is clamped to 255.
        table[v] = static_cast<BYTE>(std::clamp(FloorDiv(hundredths + 50, 100), 0, 255));
    }
}

void AdjustBrightnessContrast(Image32& image, int brightness, int contrast)
{
    BYTE table[256];
    BrightnessContrastTable(brightness, contrast, table);
    for (int y = 0; y < image.Height(); ++y) {
        BYTE* p = image.Row(y);
        for (int x = 0; x < image.Width(); ++x, p += 4) {
            p[0] = table[p[0]];
            p[1] = table[p[1]];
            p[2] = table[p[2]];
        }
    }
}

void AdjustHueSaturation(Image32& image, int hue, int saturation)
{
    // The turn in sixths of the circle, and the saturation factor.
    const float turn = static_cast<float>(ClampPercent(hue)) * 3.0f / 100.0f;
    const float factor = static_cast<float>(ClampPercent(saturation) + 100) / 100.0f;
    // 1 / n for the spans and the saturation denominators (1 to 255).
    static const std::array<float, 256> inverse = [] {
        std::array<float, 256> table{};
        for (int n = 1; n < 256; ++n)
            table[size_t(n)] = 1.0f / static_cast<float>(n);
        return table;
    }();
    for (int y = 0; y < image.Height(); ++y) {
        BYTE* p = image.Row(y);
        for (int x = 0; x < image.Width(); ++x, p += 4) {
            const int b = p[0], g = p[1], r = p[2];
            const int hi = std::max(r, std::max(g, b));
            const int lo = std::min(r, std::min(g, b));
            if (hi == lo)
                continue; // a grey: no hue, no saturation
            const int span = hi - lo;
            const int sum = hi + lo;
            const float lightness = static_cast<float>(sum) * (1.0f / 510.0f);
            // As hi and lo differ, sum lies in 1..509, so the index is 1..255 and the unused zero
            // at entry 0 is not read.
            float s = static_cast<float>(span) * inverse[size_t(sum <= 255 ? sum : 510 - sum)];
            const float perSpan = inverse[size_t(span)];
            float h; // sixths of the circle
            if (hi == r)
                h = static_cast<float>(g - b) * perSpan;
            else if (hi == g)
                h = static_cast<float>(b - r) * perSpan + 2.0f;
            else
                h = static_cast<float>(r - g) * perSpan + 4.0f;
            // The hue before the turn lies in -1..5 and the turn in -3..3, so one step of 6 either
            // way brings it back into the circle.
            h += turn; // -4 .. 8
            if (h < 0.0f)
                h += 6.0f;
            // This follows the step above because a tiny negative hue plus 6 can round to exactly
            // 6.
            if (h >= 6.0f)
                h -= 6.0f;
            if (h < 0.0f || h >= 6.0f)
                h = 0.0f;
            s = std::min(1.0f, s * factor);

            const float chroma = (1.0f - std::fabs(2.0f * lightness - 1.0f)) * s;
            const int sextant = static_cast<int>(h);
            const float rise = h - static_cast<float>(sextant);
            const float second = chroma * ((sextant & 1) ? 1.0f - rise : rise);
            const float base = lightness - chroma * 0.5f;
            float r1 = 0, g1 = 0, b1 = 0;
            // Red 200, green 100, blue 50 has h = 0.33 and s = 0.6. A hue of 100 turns h to 3.33,
            // case 3: chroma 0.588, second 0.392 and base 0.196 give red 50, green 150, blue 200.
            switch (sextant) {
            case 0: r1 = chroma, g1 = second; break;
            case 1: r1 = second, g1 = chroma; break;
            case 2: g1 = chroma, b1 = second; break;
            case 3: g1 = second, b1 = chroma; break;
            case 4: r1 = second, b1 = chroma; break;
            default: r1 = chroma, b1 = second; break;
            }
            p[0] = Level(b1 + base);
            p[1] = Level(g1 + base);
            p[2] = Level(r1 + base);
        }
    }
}

} // namespace ImageKit
