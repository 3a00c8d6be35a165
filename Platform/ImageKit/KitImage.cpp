// The kit image's life, queries, pixel access, transparency, frames and
// device-independent bitmaps.
#include "Platform/ImageKit/KitImage.h"

#include "Platform/Gdi/Surface.h"
#include "Platform/GdiPlus/ImageData.h"
#include "Platform/ImageKit/KitCodecs.h"
#include "Platform/ImageKit/KitHistograms.h"
#include "Platform/ImageKit/KitPalette.h"
#include "Platform/ImageKit/KitSampling.h"
#include "Platform/ImageKit/KitStop.h"
#include "Platform/Kernel/WinStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ImageKit {

namespace {

// Compares colour only; rgbReserved is left out, so a palette entry's alpha can't stop a match
// with the transparent colour in ShownAlpha.
bool SameColour(const RGBQUAD& a, const RGBQUAD& b)
{
    return a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue;
}

// One palette row's indices packed at 1, 4 or 8 bits, high bits first.
void PackIndices(const BYTE* indices, int width, int bpp, BYTE* out)
{
    if (bpp == 8) {
        std::memcpy(out, indices, size_t(width));
        return;
    }
    // At 4 bits a byte holds two pixels, at 1 bit eight. Indices 1, 2, 3 at 4 bits become 0x12 and
    // 0x30: the first pixel goes in the high bits, and the places past the row's end are filled
    // with 0.
    const int perByte = 8 / bpp;
    for (int x = 0; x < width; x += perByte) {
        BYTE packed = 0;
        for (int k = 0; k < perByte; ++k)
            packed = BYTE(packed << bpp | (x + k < width ? indices[x + k] : 0));
        out[x / perByte] = packed;
    }
}

// An inch is 254 tenths of a millimetre and a metre 10000 of them, so 96 dpi gives 3779.53,
// rounded to 3780.
long DpiToPelsPerMeter(long dpi) { return long(std::lround(double(dpi) * 10000.0 / 254.0)); }

} // namespace

KitImage::KitImage(const KitImage& other) { CopyFrom(other, true, true, true); }

KitImage& KitImage::operator=(const KitImage& other)
{
    if (this != &other)
        CopyFrom(other, true, true, true);
    return *this;
}

// Always returns false, so a caller can record the message and leave in one statement. It is const
// so that const queries can report too.
bool KitImage::Fail(const char* message) const
{
    m_lastError = message;
    return false;
}

// The message is written only when the image is empty; a valid image leaves the last error as it
// was.
bool KitImage::Changeable() const { return IsValid() || Fail("the image is empty"); }

bool KitImage::Create(int width, int height, int bpp)
{
    if (!Gdiplus::Internal::ValidImageSize(width, height))
        return Fail("invalid image size");
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24)
        return Fail("invalid bit depth");
    // The new picture is built in a local object and moved in at the end, so a refused size or
    // depth leaves the present image untouched.
    KitImage made;
    made.m_width = width;
    made.m_height = height;
    made.m_bpp = bpp;
    // A 24-bit image is held at four bytes a pixel: blue, green, red and a fourth byte kept at
    // 255. Transparency lives apart, in m_alpha.
    if (bpp == 24) {
        made.m_colour = Image32(width, height);
        for (int y = 0; y < height; ++y) {
            BYTE* p = made.m_colour.Row(y);
            for (int x = 0; x < width; ++x)
                p[4 * x + 3] = 255;
        }
    } else {
        made.m_index.assign(size_t(width) * size_t(height), 0);
        made.m_palette = Surface::DefaultPalette(bpp);
        // Gives the palette exactly 2, 16 or 256 entries, so each index that fits the depth finds
        // one. StoredColour looks indices up without a range check.
        made.m_palette.resize(size_t(1) << bpp, RGBQUAD{0, 0, 0, 0});
    }
    TakePixels(std::move(made));
    // TakePixels moves only the picture and its planes, so the transparency settings, frames and
    // Exif data of the former picture are reset here. Resolution, background and codec options
    // stay.
    m_alphaMax = 255;
    m_alphaPalette = false;
    m_transIndex = -1;
    m_frames.clear();
    m_exif = ExifInfo{};
    return true;
}

// Moves size, depth, pixels, palette, alpha and selection. Everything else keeps its value, and
// Create and Decode reset what must not outlive the old picture.
void KitImage::TakePixels(KitImage&& from)
{
    m_width = from.m_width;
    m_height = from.m_height;
    m_bpp = from.m_bpp;
    m_colour = std::move(from.m_colour);
    m_index = std::move(from.m_index);
    m_palette = std::move(from.m_palette);
    m_alpha = std::move(from.m_alpha);
    m_selection = std::move(from.m_selection);
}

bool KitImage::CreateFromHBITMAP(HBITMAP bitmap)
{
    BITMAP description{};
    if (!bitmap || GetObject(bitmap, sizeof(description), &description) == 0)
        return Fail("not a bitmap");
    // The height is made positive because a bitmap's description may carry a sign for its row
    // order; the order wanted here is asked for through biHeight below.
    const int w = description.bmWidth, h = std::abs(description.bmHeight);
    if (!Gdiplus::Internal::ValidImageSize(w, h))
        return Fail("invalid image size");
    Image32 pixels(w, h, Image32::Uninitialised{});
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h; // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC dc = CreateCompatibleDC(nullptr);
    // GetDIBits converts any source depth to 32 bits and writes all h rows in one run from Row(0),
    // which relies on the rows lying back to back, 4 * w bytes each.
    const int lines = GetDIBits(dc, bitmap, 0, UINT(h), pixels.Row(0), &info, DIB_RGB_COLORS);
    DeleteDC(dc);
    if (lines != h)
        return Fail("the bitmap's pixels cannot be read");
    // In a BI_RGB bitmap of 32 bits the fourth byte carries no dependable alpha, so it is set to
    // the 255 that the 24-bit layout keeps.
    for (int y = 0; y < h; ++y) {
        BYTE* p = pixels.Row(y);
        for (int x = 0; x < w; ++x)
            p[4 * x + 3] = 255;
    }
    // The old picture goes only once the new one has been read, so each failure above leaves it in
    // place. Destroy doesn't touch the transparency settings, hence the resets below.
    Destroy();
    m_width = w;
    m_height = h;
    m_bpp = 24;
    m_colour = std::move(pixels);
    m_alphaMax = 255;
    m_alphaPalette = false;
    m_transIndex = -1;
    m_exif = ExifInfo{};
    return true;
}

bool KitImage::CreateFromImage32(Image32&& pixels, bool opaque)
{
    if (!Gdiplus::Internal::ValidImageSize(pixels.Width(), pixels.Height()))
        return Fail("invalid image size");
    const int w = pixels.Width(), h = pixels.Height();
    Image32 own;
    // Rows are taken over only if they are owned and packed at 4 * w bytes. A borrowed view or a
    // wider or negative stride is copied row by row. Either way this is done before Destroy, so
    // the source may be a view of this image's own pixels.
    if (pixels.OwnsRows() && pixels.Stride() == 4 * w) {
        own = std::move(pixels);
    } else {
        own = Image32(w, h);
        for (int y = 0; y < h; ++y)
            std::memcpy(own.Row(y), pixels.Row(y), size_t(w) * 4);
    }
    Destroy();
    m_width = w;
    m_height = h;
    m_bpp = 24;
    m_colour = std::move(own);
    m_alphaMax = 255;
    m_alphaPalette = false;
    m_transIndex = -1;
    m_exif = ExifInfo{};
    // With opaque set, the caller vouches that every fourth byte is already 255; they are not
    // checked, and CopyToImage32 would pass on other values as alpha. Otherwise the bytes move
    // into the alpha plane, which Destroy has just emptied.
    if (!opaque)
        AbsorbFourthBytes();
    return true;
}

// Returns a DIB section that the caller owns and must release with DeleteObject, or null for an
// empty image or a failed creation.
HBITMAP KitImage::MakeBitmap(HDC, bool transparency) const
{
    if (!IsValid())
        return nullptr;
    // Any of the three sources of transparency calls for 32 bits: an alpha plane, alpha in the
    // palette entries, or a transparent index or colour. Without one the bitmap keeps the image's
    // own depth.
    const bool withAlpha =
        transparency && (AlphaIsValid() || (m_alphaPalette && m_bpp <= 8) || m_transIndex >= 0);
    const int bits = withAlpha ? 32 : m_bpp;
    // The buffer has room for the header and the largest palette of 256 entries, since BITMAPINFO
    // itself declares just one.
    std::vector<BYTE> header(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
    auto* info = reinterpret_cast<BITMAPINFO*>(header.data());
    info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info->bmiHeader.biWidth = m_width;
    info->bmiHeader.biHeight = m_height; // bottom-up: memory row 0 is kit row 0
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biBitCount = WORD(bits);
    info->bmiHeader.biCompression = BI_RGB;
    if (bits <= 8) {
        info->bmiHeader.biClrUsed = DWORD(m_palette.size());
        std::memcpy(header.data() + sizeof(BITMAPINFOHEADER), m_palette.data(), m_palette.size() * sizeof(RGBQUAD));
    }
    void* memory = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &memory, nullptr, 0);
    if (!bitmap || !memory) {
        if (bitmap)
            DeleteObject(bitmap);
        return nullptr;
    }
    const size_t stride = size_t(Surface::StrideFor(m_width, bits));
    for (int y = 0; y < m_height; ++y) {
        BYTE* out = static_cast<BYTE*>(memory) + stride * size_t(y);
        const int row = StoreRow(y);
        if (bits == 32) {
            for (int x = 0; x < m_width; ++x) {
                const RGBQUAD c = StoredColour(x, row);
                // The colours are written as stored, not multiplied by alpha; a consumer that
                // expects premultiplied pixels has to convert them.
                out[4 * x] = c.rgbBlue, out[4 * x + 1] = c.rgbGreen, out[4 * x + 2] = c.rgbRed;
                out[4 * x + 3] = ShownAlpha(x, row);
            }
        } else {
            DibRow(y, bits, out);
        }
    }
    return bitmap;
}

// Writes one DIB row for kit row y, counted from the bottom. bits must be the image's own depth,
// since it decides whether m_colour or m_index is read. Padding at the row's end isn't written, so
// the buffer should come zeroed.
void KitImage::DibRow(int y, int bits, BYTE* out) const
{
    const int row = StoreRow(y);
    if (bits == 24) {
        const BYTE* p = m_colour.Row(row);
        for (int x = 0; x < m_width; ++x, p += 4)
            out[3 * x] = p[0], out[3 * x + 1] = p[1], out[3 * x + 2] = p[2];
    } else {
        PackIndices(&m_index[size_t(row) * size_t(m_width)], m_width, bits, out);
    }
}

Image32 KitImage::ToImage32() const
{
    Image32 out(m_width, m_height, Image32::Uninitialised{});
    CopyToImage32(out);
    return out;
}

// Hands the pixels over and leaves this image empty in both cases.
Image32 KitImage::TakeImage32()
{
    Image32 out;
    // The buffer can be moved out only if its colours are already in final form: 24 bits, owned,
    // no transparent colour to test and no overall alpha to scale by. Then just the alpha plane
    // has to be written into the fourth bytes; other images go through a converted copy.
    if (m_bpp == 24 && m_transIndex < 0 && m_alphaMax == 255 && m_colour.OwnsRows()) {
        out = std::move(m_colour);
        const size_t w = size_t(m_width);
        for (int row = 0; row < m_height && !m_alpha.empty(); ++row) {
            BYTE* p = out.Row(row);
            const BYTE* alpha = &m_alpha[size_t(row) * w];
            for (size_t x = 0; x < w; ++x)
                p[4 * x + 3] = alpha[x];
        }
    } else {
        out = ToImage32();
    }
    Destroy();
    return out;
}

// Fills a caller's image of exactly the same size and returns false on a mismatch, without
// resizing. Rows come out in storage order, top row first, with the alpha that ShownAlpha would
// give.
bool KitImage::CopyToImage32(Image32& out) const
{
    if (!IsValid() || out.Width() != m_width || out.Height() != m_height)
        return false;
    const size_t w = size_t(m_width);
    const bool opaque = m_alpha.empty() && m_transIndex < 0 && !(m_alphaPalette && m_bpp <= 8);
    for (int row = 0; row < m_height; ++row) {
        BYTE* p = out.Row(row);
        if (m_bpp == 24 && m_transIndex < 0) {
            // Whole rows: the colours, then the alpha plane's values.
            std::memcpy(p, m_colour.Row(row), w * 4);
            if (opaque)
                continue;
            // Here the alpha plane can't be empty: the image is 24-bit without a transparent
            // colour, so the plane is the one remaining reason not to be opaque.
            const BYTE* alpha = &m_alpha[size_t(row) * w];
            if (m_alphaMax == 255) {
                for (size_t x = 0; x < w; ++x)
                    p[4 * x + 3] = alpha[x];
            } else {
                for (size_t x = 0; x < w; ++x)
                    p[4 * x + 3] = BYTE((alpha[x] * m_alphaMax + 127) / 255);
            }
        } else if (opaque) {
            // Only paletted images get here, as a 24-bit one without a transparent colour took the
            // first branch.
            const BYTE* index = &m_index[size_t(row) * w];
            for (size_t x = 0; x < w; ++x, p += 4) {
                const RGBQUAD& c = m_palette[index[x]];
                p[0] = c.rgbBlue, p[1] = c.rgbGreen, p[2] = c.rgbRed, p[3] = 255;
            }
        } else {
            for (int x = 0; x < m_width; ++x, p += 4) {
                const RGBQUAD c = StoredColour(x, row);
                p[0] = c.rgbBlue, p[1] = c.rgbGreen, p[2] = c.rgbRed, p[3] = ShownAlpha(x, row);
            }
        }
    }
    return true;
}

// For 24 bits this is a view of m_colour, made without copying: it must not be written to and is
// valid only while this image keeps its pixels. A paletted image yields an independent copy.
Image32 KitImage::Colours() const
{
    if (m_bpp == 24)
        return Image32(const_cast<BYTE*>(m_colour.Row(0)), m_width, m_height, m_colour.Stride());
    return ColourCopy();
}

Image32 KitImage::ColourCopy() const
{
    Image32 out(m_width, m_height, Image32::Uninitialised{});
    for (int row = 0; row < m_height; ++row) {
        if (m_bpp == 24) {
            std::memcpy(out.Row(row), m_colour.Row(row), size_t(m_width) * 4);
            continue;
        }
        BYTE* p = out.Row(row);
        const BYTE* index = &m_index[size_t(row) * size_t(m_width)];
        for (int x = 0; x < m_width; ++x, p += 4) {
            const RGBQUAD& c = m_palette[index[x]];
            p[0] = c.rgbBlue, p[1] = c.rgbGreen, p[2] = c.rgbRed, p[3] = 255;
        }
    }
    return out;
}

// A deep copy in which selection, alpha plane and frames can be left out. Leaving out the plane
// still copies the overall alpha and the transparent index and colour.
void KitImage::CopyFrom(const KitImage& from, bool selection, bool alpha, bool frames)
{
    // Without this check a self-copy would drop m_colour below and then try to read it.
    if (this == &from)
        return;
    m_width = from.m_width;
    m_height = from.m_height;
    m_bpp = from.m_bpp;
    m_colour = Image32();
    if (from.m_bpp == 24)
        m_colour = from.ColourCopy();
    m_index = from.m_index;
    m_palette = from.m_palette;
    m_alpha = alpha ? from.m_alpha : std::vector<BYTE>();
    m_selection = selection ? from.m_selection : std::vector<BYTE>();
    m_alphaMax = from.m_alphaMax;
    m_alphaPalette = from.m_alphaPalette;
    m_transIndex = from.m_transIndex;
    m_transColour = from.m_transColour;
    m_background = from.m_background;
    m_jpegQuality = from.m_jpegQuality;
    m_xDpi = from.m_xDpi;
    m_yDpi = from.m_yDpi;
    m_codecOptions = from.m_codecOptions;
    m_frames.clear();
    if (frames)
        for (const KitImage& frame : from.m_frames)
            m_frames.push_back(frame);
    m_exif = from.m_exif;
    // The error text belongs to the object rather than the picture, so it is cleared, not copied.
    m_lastError.clear();
}

// Drops the picture, its planes and its frames but keeps settings such as transparency, resolution
// and codec options. With width and height 0, the range checks in PixelColor and PixelIndex turn
// away every coordinate.
void KitImage::Destroy()
{
    m_width = m_height = m_bpp = 0;
    m_colour = Image32();
    m_index.clear();
    m_palette.clear();
    m_alpha.clear();
    m_selection.clear();
    m_frames.clear();
}

// ------------------------------------------------------------- queries

bool KitImage::IsGrayScale() const
{
    // Judges the palette alone: a 24-bit image is never reported as grey, even if its pixels are,
    // and one coloured entry that no pixel uses is enough for false.
    if (m_bpp > 8 || m_palette.empty())
        return false;
    return std::all_of(m_palette.begin(), m_palette.end(), [](const RGBQUAD& c) {
        return c.rgbRed == c.rgbGreen && c.rgbGreen == c.rgbBlue;
    });
}

RGBQUAD KitImage::PaletteColor(int index) const
{
    return index >= 0 && index < PaletteSize() ? m_palette[size_t(index)] : RGBQUAD{0, 0, 0, 0};
}

BYTE KitImage::NearestIndex(RGBQUAD colour) const
{
    if (m_palette.empty())
        return 0;
    return PaletteMatcher(m_palette.data(), PaletteSize()).Nearest(colour);
}

// Takes a storage row, counted from the top, not a kit y, and checks no range. The fourth value
// isn't the pixel's alpha: it is 255 for 24 bits and the palette entry's rgbReserved otherwise.
// ShownAlpha gives the alpha.
RGBQUAD KitImage::StoredColour(int x, int row) const
{
    if (m_bpp == 24) {
        const BYTE* p = m_colour.Row(row) + 4 * x;
        return RGBQUAD{p[0], p[1], p[2], 255};
    }
    return m_palette[m_index[size_t(row) * size_t(m_width) + size_t(x)]];
}

BYTE KitImage::ShownAlpha(int x, int row) const
{
    const size_t at = size_t(row) * size_t(m_width) + size_t(x);
    // The sources are tried in a fixed order: a transparent match gives 0 whatever the plane says,
    // then the plane scaled by m_alphaMax, then the palette's alpha, then opaque. For 24 bits
    // m_transIndex is merely a switch, and the colour is compared with m_transColour.
    if (m_transIndex >= 0) {
        if (m_bpp <= 8 ? m_index[at] == m_transIndex : SameColour(StoredColour(x, row), m_transColour))
            return 0;
    }
    if (!m_alpha.empty())
        return BYTE((m_alpha[at] * m_alphaMax + 127) / 255);
    if (m_alphaPalette && m_bpp <= 8)
        return m_palette[m_index[at]].rgbReserved;
    return 255;
}

RGBQUAD KitImage::PixelColor(int x, int y, bool withAlpha) const
{
    // Outside the image the background colour is returned with alpha 0, so neighbourhood code can
    // read past the edges.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) {
        RGBQUAD outside = m_background;
        outside.rgbReserved = 0;
        return outside;
    }
    RGBQUAD c = StoredColour(x, StoreRow(y));
    // Without withAlpha the fourth value is 0, not 255, so it must not be taken for opacity.
    c.rgbReserved = withAlpha ? ShownAlpha(x, StoreRow(y)) : 0;
    return c;
}

BYTE KitImage::PixelIndex(int x, int y) const
{
    if (m_bpp > 8 || x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    return m_index[size_t(StoreRow(y)) * size_t(m_width) + size_t(x)];
}

BYTE KitImage::PixelGray(int x, int y) const { return BYTE(KitGrey(PixelColor(x, y, false))); }

RGBQUAD KitImage::Sample(float x, float y, Interpolation method, Overflow overflow, const RGBQUAD* colour) const
{
    // The enums are checked as integers because a value cast from outside their range would
    // otherwise reach the samplers.
    if (!IsValid() || !std::isfinite(x) || !std::isfinite(y) || int(method) < 0 || int(method) >= kInterpolations ||
        int(overflow) < 0 || int(overflow) >= kOverflows)
        return RGBQUAD{0, 0, 0, 0};
    const Image32 colours = Colours();
    const SampleSource source = SourceOf(*this, colours, m_alpha.empty() ? nullptr : m_alpha.data(), overflow, colour);
    BYTE out[4];
    // Kit y counts from the bottom and stored rows from the top, so y is mirrored: with a height
    // of 100, y = 2.5 samples row 96.5.
    SampleAt(source, method, KernelTable(method), x, double(m_height - 1) - y, out);
    return RGBQUAD{out[0], out[1], out[2], out[3]};
}

float KitImage::MeanLightness() const
{
    if (!IsValid())
        return 0;
    // Boxes are half open with top above bottom, so the whole image runs from bottom 0 to top
    // m_height. A selection narrows the mean to its box; within the box every pixel counts, with
    // no look at the selection plane.
    RECT box{0, m_height, m_width, 0};
    if (SelectionIsValid())
        SelectionGetBox(box);
    double sum = 0;
    long long count = 0;
    for (int y = box.bottom; y < box.top; ++y)
        for (int x = box.left; x < box.right; ++x, ++count)
            sum += KitGrey(StoredColour(x, StoreRow(y)));
    return count ? float(sum / double(count)) : 0.0f;
}

long KitImage::Histogram(long red[256], long green[256], long blue[256], long grey[256]) const
{
    long* tables[4] = {red, green, blue, grey};
    long long counts[4][256] = {};
    long long* wanted[4];
    // A null table means that channel isn't wanted: it is neither counted nor included in the
    // returned maximum. An empty image fills the wanted tables with zeros and returns 0.
    for (int t = 0; t < 4; ++t)
        wanted[t] = tables[t] ? counts[t] : nullptr;
    if (m_bpp == 24) {
        CountLevels(m_colour, wanted[0], wanted[1], wanted[2], wanted[3], GreyWeights::Kit);
    } else if (IsValid()) {
        // Paletted: count the indices, then give each count its entry's levels.
        long long indices[256] = {};
        for (BYTE index : m_index)
            ++indices[index];
        for (int i = 0; i < 256; ++i)
            if (indices[i]) {
                const RGBQUAD c = m_palette[size_t(i)];
                const int levels[4] = {c.rgbRed, c.rgbGreen, c.rgbBlue, KitGrey(c)};
                for (int t = 0; t < 4; ++t)
                    if (wanted[t])
                        wanted[t][levels[t]] += indices[i];
            }
    }
    long largest = 0;
    for (int t = 0; t < 4; ++t)
        if (tables[t]) {
            std::copy(counts[t], counts[t] + 256, tables[t]);
            largest = std::max(largest, *std::max_element(tables[t], tables[t] + 256));
        }
    return largest;
}

// Otsu's method: picks the grey level that best splits the pixels into those up to it and those
// above it. With a mask of equal size each pixel weighs as much as the mask's grey there, so black
// mask areas don't count. Returns -1 for an empty image or a mask of another size.
int KitImage::OptimalThreshold(const KitImage* contrastMask) const
{
    if (!IsValid() || (contrastMask && (contrastMask->m_width != m_width || contrastMask->m_height != m_height)))
        return -1;
    double histogram[256] = {};
    for (int row = 0; row < m_height; ++row)
        for (int x = 0; x < m_width; ++x)
            histogram[KitGrey(StoredColour(x, row))] +=
                contrastMask ? KitGrey(contrastMask->StoredColour(x, row)) : 1.0;
    double total = 0, totalSum = 0;
    for (int v = 0; v < 256; ++v)
        total += histogram[v], totalSum += v * histogram[v];
    int best = 0;
    double bestSpread = -1, w0 = 0, sum0 = 0;
    for (int t = 0; t < 255; ++t) {
        w0 += histogram[t];
        sum0 += t * histogram[t];
        const double w1 = total - w0;
        double spread = 0;
        // A split with an empty side has no mean for that side, so its spread stays 0 and no
        // division by zero occurs.
        if (w0 > 0 && w1 > 0) {
            const double d = sum0 / w0 - (totalSum - sum0) / w1;
            spread = w0 * w1 * d * d;
        }
        // The strict comparison keeps the lowest of equal levels. Ten pixels at 50 and ten at 200
        // give 10 * 10 * 150 * 150 = 2250000 for each t from 50 to 199, and 50 is returned. An
        // image of one grey level gives 0.
        if (spread > bestSpread) {
            bestSpread = spread;
            best = t;
        }
    }
    return best;
}

// -------------------------------------------------------------- pixels

Image32 KitImage::View()
{
    if (m_bpp != 24)
        return Image32();
    // The view shares memory with the image, so writes through it change the picture. It must not
    // be kept past a call that replaces m_colour.
    return Image32(m_colour.Row(0), m_width, m_height, m_colour.Stride());
}

// Lends the pixels to an operation as 32-bit colour with alpha: paletted images are first raised
// to 24 bits, the alpha plane is written into the fourth bytes, and afterwards those bytes go back
// into the plane. A stopped run also returns true, so callers that care must ask Stopped
// themselves.
bool KitImage::RunOnPixels(const std::function<void(Image32&)>& operation, FourthBytes fourth)
{
    if (!Changeable() || (m_bpp != 24 && !IncreaseBpp(24)))
        return false;
    const size_t w = size_t(m_width);
    for (int row = 0; row < m_height; ++row) {
        // A stopped run's picture is dropped: it need not be whole.
        if (row % kStopBand == 0 && Stopped())
            return true;
        BYTE* p = m_colour.Row(row);
        if (m_alpha.empty()) {
            // Rows already opaque are only read. Whole pixels at a time,
            // which the vectoriser takes up.
            if (Gdiplus::Internal::RowOpaque(reinterpret_cast<const Gdiplus::ARGB*>(p), UINT(w)))
                continue;
            for (size_t x = 0; x < w; ++x) {
                uint32_t pixel;
                std::memcpy(&pixel, p + 4 * x, 4);
                // On a little-endian machine the top byte of the word is the pixel's fourth byte,
                // so this sets alpha to 255 and leaves blue, green and red alone.
                pixel |= 0xFF000000u;
                std::memcpy(p + 4 * x, &pixel, 4);
            }
        } else {
            for (size_t x = 0; x < w; ++x)
                p[4 * x + 3] = m_alpha[size_t(row) * w + x];
        }
    }
    Image32 view = View();
    operation(view);
    // An existing plane must always be read back, as its values now sit in the fourth bytes and
    // have to return to 255 there. Without a plane this is needed only if the operation may have
    // written alpha.
    if ((fourth == FourthBytes::MayChange || !m_alpha.empty()) && !Stopped())
        AbsorbFourthBytes();
    return true;
}

void KitImage::AbsorbFourthBytes()
{
    const size_t w = size_t(m_width);
    // An existing plane is always refreshed, even if all bytes are now 255; otherwise the first
    // row that isn't opaque settles the matter and ends the scan.
    bool translucent = !m_alpha.empty();
    for (int row = 0; row < m_height && !translucent; ++row)
        translucent = !Gdiplus::Internal::RowOpaque(reinterpret_cast<const Gdiplus::ARGB*>(m_colour.Row(row)), UINT(w));
    // Without an alpha plane and with every fourth byte 255 nothing changes.
    if (!translucent)
        return;
    m_alpha.resize(w * size_t(m_height));
    for (int row = 0; row < m_height; ++row) {
        BYTE* p = m_colour.Row(row);
        BYTE* alpha = &m_alpha[size_t(row) * w];
        for (size_t x = 0; x < w; ++x)
            alpha[x] = p[4 * x + 3];
        // Once the plane holds the alpha, the fourth bytes go back to 255, the state that the
        // 24-bit layout keeps between operations.
        for (size_t x = 0; x < w; ++x)
            p[4 * x + 3] = 255;
    }
}

// Gives m_width unpacked indices, one byte a pixel, for kit row y. Null means a 24-bit image or a
// row out of range. Written indices must stay below the palette size, as nothing checks them
// later.
BYTE* KitImage::IndexRow(int y)
{
    if (m_bpp > 8 || y < 0 || y >= m_height)
        return nullptr;
    return &m_index[size_t(StoreRow(y)) * size_t(m_width)];
}

BYTE* KitImage::AlphaRow(int y)
{
    if (m_alpha.empty() || y < 0 || y >= m_height)
        return nullptr;
    return &m_alpha[size_t(StoreRow(y)) * size_t(m_width)];
}

BYTE* KitImage::SelectionRow(int y)
{
    if (m_selection.empty() || y < 0 || y >= m_height)
        return nullptr;
    return &m_selection[size_t(StoreRow(y)) * size_t(m_width)];
}

// The cast only reuses the lookup above, which changes no member; the result is const again.
const BYTE* KitImage::SelectionRow(int y) const { return const_cast<KitImage*>(this)->SelectionRow(y); }

bool KitImage::SetPixelColor(int x, int y, RGBQUAD colour, bool setAlpha)
{
    if (!IsValid() || x < 0 || y < 0 || x >= m_width || y >= m_height)
        return Fail("the pixel lies outside the image");
    const int row = StoreRow(y);
    if (m_bpp == 24) {
        BYTE* p = m_colour.Row(row) + 4 * x;
        p[0] = colour.rgbBlue, p[1] = colour.rgbGreen, p[2] = colour.rgbRed;
    } else {
        // A paletted image takes the closest existing entry, so the colour read back may differ
        // from the one set. The palette itself isn't changed.
        m_index[size_t(row) * size_t(m_width) + size_t(x)] = NearestIndex(colour);
    }
    if (setAlpha) {
        // The plane has to exist before the next line writes into it; until then the image may
        // have had none.
        AlphaCreate();
        m_alpha[size_t(row) * size_t(m_width) + size_t(x)] = colour.rgbReserved;
    }
    return true;
}

bool KitImage::SetPixelIndex(int x, int y, BYTE index)
{
    // Refusing indices past the palette protects the unchecked lookup in StoredColour.
    if (m_bpp > 8 || x < 0 || y < 0 || x >= m_width || y >= m_height || index >= PaletteSize())
        return Fail("no such pixel or index");
    m_index[size_t(StoreRow(y)) * size_t(m_width) + size_t(x)] = index;
    return true;
}

// -------------------------------------------------------- transparency

void KitImage::SetTransIndex(long index) { m_transIndex = index < 0 ? -1 : index; }

RGBQUAD KitImage::TransColor() const
{
    // A paletted image answers with the entry the index points to. A 24-bit image, or an index
    // outside the palette, falls back to the colour set by SetTransColor.
    if (m_bpp <= 8 && m_transIndex >= 0 && m_transIndex < PaletteSize())
        return m_palette[size_t(m_transIndex)];
    return m_transColour;
}

// Only stores the colour. ShownAlpha ignores it until SetTransIndex has set an index of 0 or more,
// and in paletted images it compares indices instead.
void KitImage::SetTransColor(RGBQUAD colour) { m_transColour = colour; }

// -------------------------------------------------------------- frames

const KitImage* KitImage::Frame(int index) const
{
    // The pointer refers into m_frames, so adding or clearing frames can make it invalid.
    return index >= 0 && index < FrameCount() ? &m_frames[size_t(index)] : nullptr;
}

void KitImage::AddFrame(KitImage frame)
{
    // Frames are kept one level deep: the added image's own frames are dropped, which also bounds
    // the recursive copying in CopyFrom.
    frame.m_frames.clear();
    m_frames.push_back(std::move(frame));
}

// ------------------------------------------------------- DIB and codecs

std::vector<BYTE> KitImage::PackedDib() const
{
    if (!IsValid())
        return {};
    const int bits = m_bpp;
    const size_t stride = size_t(Surface::StrideFor(m_width, bits));
    const size_t table = m_palette.size() * sizeof(RGBQUAD);
    // Header, palette and bottom-up rows lie in one block. A 24-bit image of 5 by 2 has rows of 15
    // bytes padded to 16, so 40 + 0 + 32 = 72 bytes. The zero fill supplies the padding that
    // DibRow leaves alone.
    std::vector<BYTE> dib(sizeof(BITMAPINFOHEADER) + table + stride * size_t(m_height), 0);
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = m_width;
    header.biHeight = m_height;
    header.biPlanes = 1;
    header.biBitCount = WORD(bits);
    header.biCompression = BI_RGB;
    header.biSizeImage = DWORD(stride * size_t(m_height));
    header.biXPelsPerMeter = DpiToPelsPerMeter(m_xDpi);
    header.biYPelsPerMeter = DpiToPelsPerMeter(m_yDpi);
    header.biClrUsed = DWORD(m_palette.size());
    std::memcpy(dib.data(), &header, sizeof(header));
    if (table)
        std::memcpy(dib.data() + sizeof(header), m_palette.data(), table);
    BYTE* rows = dib.data() + sizeof(header) + table;
    for (int y = 0; y < m_height; ++y)
        DibRow(y, bits, rows + stride * size_t(y));
    return dib;
}

HGLOBAL KitImage::CopyToHandle() const
{
    if (!IsValid())
        return nullptr;
    std::vector<BYTE> dib;
    RECT box;
    if (SelectionGetBox(box)) {
        KitImage part;
        // Selection, alpha plane and frames are left out of the copy, since a DIB of the image's
        // own depth stores none of them.
        part.CopyFrom(*this, false, false, false);
        // The selection box counts y from the bottom and Crop is given rows from the top: with a
        // height of 100, top 80 and bottom 30 become rows 20 to 70.
        const RECT screen{box.left, m_height - box.top, box.right, m_height - box.bottom};
        part.Crop(screen);
        dib = part.PackedDib();
    } else {
        dib = PackedDib();
    }
    // The memory is movable, as the clipboard requires. The caller owns the handle and frees it
    // unless ownership passes on, for instance to the clipboard.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, dib.size());
    if (!memory)
        return nullptr;
    std::memcpy(GlobalLock(memory), dib.data(), dib.size());
    GlobalUnlock(memory);
    return memory;
}

void KitImage::SetJpegQuality(float quality)
{
    // NaN and infinities leave the old quality in place; finite values are limited, so 150 becomes
    // 100.
    if (std::isfinite(quality))
        m_jpegQuality = std::clamp(quality, 0.0f, 100.0f);
}

DWORD KitImage::CodecOption(int format) const
{
    auto found = m_codecOptions.find(format);
    // A format without a stored option reads as 0, the same as one whose option was set to 0.
    // Using find keeps the query from adding an entry.
    return found == m_codecOptions.end() ? 0 : found->second;
}

bool KitImage::Encode(std::vector<BYTE>& out, int format)
{
    if (!IsValid())
        return Fail("the image is empty");
    std::string error;
    bool done = false;
    if (format == kFormatJpeg)
        done = EncodeKitJpeg(*this, out, error);
    else if (format == kFormatJpeg2000)
        done = EncodeKitJpeg2000(*this, out, error);
    else
        error = "the format cannot be encoded";
    return done || Fail(error.c_str());
}

bool KitImage::Decode(const BYTE* data, size_t size, int format)
{
    // Decoding goes into a local image, so on failure the present picture survives and only the
    // error text changes.
    KitImage decoded;
    ExifInfo exif;
    std::string error;
    bool done = false;
    if (!data || size == 0)
        error = "no data";
    else if (format == kFormatJpeg)
        done = DecodeKitJpeg(data, size, decoded, exif, error);
    else if (format == kFormatJpeg2000)
        done = DecodeKitJpeg2000(data, size, decoded, error);
    else
        error = "the format cannot be decoded";
    if (!done)
        return Fail(error.c_str());
    // Only the decoded picture and planes are taken, so this image's resolution, background and
    // codec options stay as they were. The transparency settings and frames described the old
    // picture and are reset.
    TakePixels(std::move(decoded));
    m_alphaMax = 255;
    m_alphaPalette = false;
    m_transIndex = -1;
    m_frames.clear();
    // Only the JPEG decoder is handed exif to fill; after JPEG 2000 this stores a blank record, so
    // the old picture's data doesn't linger.
    m_exif = exif;
    m_lastError.clear();
    return true;
}

} // namespace ImageKit
