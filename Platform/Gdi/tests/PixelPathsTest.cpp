// The whole-row paths of the DIB transfers, the stretching blits and the
// solid fills give the pixels of the general per-pixel paths, bit for bit.
// The references below are the per-pixel forms, written against the
// surface's raw accessors, over a table of formats, sizes and contents.
#include "Platform/Gdi/Surface.h"
#include "Platform/Gdi/WinGdi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// One pixel layout under test. The flag matters only together with 16 bits, where Describe turns
// it into the channel masks: false gives 5-5-5 and true gives 5-6-5.
struct Format {
    int bitCount;
    bool rgb565;
};

// The transfer test crosses this table with itself, so its 7 rows make 49 pairs. That test checks
// the number of cases it ran, so a row added here or in kSizes must also change the product at its
// end.
const Format kFormats[] = {{1, false}, {4, false}, {8, false}, {16, false}, {16, true}, {24, false}, {32, false}};
// Narrow and odd widths make rows end inside a byte and leave padding: 33 pixels at 1 bit need 5
// bytes of an 8-byte row. A width of 64 gives rows without padding.
const std::pair<int, int> kSizes[] = {{1, 1}, {3, 2}, {7, 5}, {33, 4}, {64, 3}};

// A BITMAPINFO with room for masks and a full colour table.
struct Info {
    // The header is followed by room for three masks and 256 colours. Describe writes masks or
    // colours at the same place, right behind the header, which works because no format has both.
    // The zero fill also leaves biClrUsed at 0, which stands for the full colour table of the bit
    // count.
    std::vector<BYTE> bytes = std::vector<BYTE>(sizeof(BITMAPINFOHEADER) + 12 + 256 * sizeof(RGBQUAD), 0);
    // The pointer leads into this object's own vector. After the Info is assigned anew, call get()
    // again instead of keeping the old pointer.
    BITMAPINFO* get() { return reinterpret_cast<BITMAPINFO*>(bytes.data()); }
};

// A description of a format; palette formats get a scrambled colour table
// so that mapping between tables is exercised.
Info Describe(const Format& f, int width, int height, bool topDown, std::mt19937& rng,
              std::vector<RGBQUAD>* palette = nullptr)
{
    // The generator advances only for 8-bit formats, through the shuffle. Two calls in a row
    // therefore describe the same 8-bit format with different colour orders.
    Info info;
    BITMAPINFOHEADER& h = info.get()->bmiHeader;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = width;
    // A negative height marks rows stored from the top down.
    h.biHeight = topDown ? -height : height;
    h.biPlanes = 1;
    h.biBitCount = WORD(f.bitCount);
    // With BI_RGB a 16-bit DIB is 5-5-5 by definition, so masks are the way to ask for 5-6-5. Both
    // 16-bit layouts go through them here.
    h.biCompression = f.bitCount == 16 ? BI_BITFIELDS : BI_RGB;
    if (f.bitCount == 16) {
        // Red, green and blue in the order BI_BITFIELDS expects. Green gains its sixth bit in
        // 5-6-5, which moves red up by one, while blue stays in the low five bits.
        const DWORD masks[3] = {f.rgb565 ? 0xF800u : 0x7C00u, f.rgb565 ? 0x07E0u : 0x03E0u, 0x001Fu};
        std::memcpy(info.bytes.data() + sizeof(BITMAPINFOHEADER), masks, sizeof(masks));
    }
    if (f.bitCount <= 8) {
        std::vector<RGBQUAD> table = Surface::DefaultPalette(f.bitCount);
        // Only the middle of the 8-bit table is shuffled: of 256 entries, indices 20 to 245 change
        // places, and the first 20 and last 10 stay. The 1-bit and 4-bit tables keep their default
        // order.
        if (f.bitCount == 8)
            std::shuffle(table.begin() + 20, table.end() - 10, rng);
        std::memcpy(info.bytes.data() + sizeof(BITMAPINFOHEADER), table.data(), table.size() * sizeof(RGBQUAD));
        // Above 8 bits the caller's vector is left as it was, so callers pass an empty one and get
        // an empty palette for those formats.
        if (palette)
            *palette = table;
    }
    return info;
}

void Randomise(BYTE* bytes, size_t size, std::mt19937& rng)
{
    // Each byte is the low 8 bits of one draw. Callers pass whole buffers, so row padding and the
    // unused byte of 32-bit pixels get random values too.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = BYTE(rng());
}

// The per-pixel row conversion the transfers are measured against.
void ReferenceConvertRow(const Surface& from, int fromY, Surface& to, int toY, int width)
{
    // Three cases, tried in order: identical layouts copy the raw value, 24 and 32 bits exchange
    // the low three bytes, and the rest goes through a colour.
    const int fb = from.BitCount(), tb = to.BitCount();
    // Above 8 bits there is no palette to compare. For indexed rows both the table size and every
    // byte of the entries must agree.
    const bool samePalette = fb > 8 || (from.Palette().size() == to.Palette().size() &&
                                        std::memcmp(from.Palette().data(), to.Palette().data(),
                                                    from.Palette().size() * sizeof(RGBQUAD)) == 0);
    // Copying the raw value is more than a shortcut. With a colour listed twice in a table, a trip
    // through the colour could come back with the other index, and the top byte of a 32-bit pixel
    // would not be kept.
    if (fb == tb && samePalette && from.Rgb565() == to.Rgb565()) {
        for (int x = 0; x < width; ++x)
            to.SetRaw(x, toY, from.GetRaw(x, fromY));
        return;
    }
    // Only 24 to 32 and 32 to 24 arrive here, since equal depths were handled above. The mask
    // clears the top byte, so 0xAB123456 becomes 0x00123456.
    if (fb >= 24 && tb >= 24) {
        for (int x = 0; x < width; ++x)
            to.SetRaw(x, toY, from.GetRaw(x, fromY) & 0x00FFFFFF);
        return;
    }
    // Everything left is decoded with the source's palette or masks and encoded with the target's.
    for (int x = 0; x < width; ++x)
        to.SetRaw(x, toY, to.ColorToRaw(from.RawToColor(from.GetRaw(x, fromY))));
}

// A DIB section with two ways to reach its pixels. The bits belong to the bitmap, so neither bits
// nor view may be read after DeleteObject on the handle, which is left to the test.
struct Section {
    HBITMAP handle = nullptr;
    BYTE* bits = nullptr;
    std::unique_ptr<Surface> view; // the reference's view on the same rows
};

// Builds the section and the reference's view from one description, so both decode the same bytes
// with the same palette, masks and row order.
Section MakeSection(const Format& f, int width, int height, bool topDown, std::mt19937& rng)
{
    std::vector<RGBQUAD> palette;
    Info info = Describe(f, width, height, topDown, rng, &palette);
    Section s;
    void* bits = nullptr;
    s.handle = CreateDIBSection(nullptr, info.get(), DIB_RGB_COLORS, &bits, nullptr, 0);
    s.bits = static_cast<BYTE*>(bits);
    s.view = std::make_unique<Surface>(width, height, f.bitCount, topDown, s.bits, palette);
    s.view->SetRgb565(f.rgb565);
    // Filled after creation, because a new section starts zeroed and would test little.
    Randomise(s.bits, s.view->ByteSize(), rng);
    return s;
}

// Each case checks both directions on one bitmap: GetDIBits into a buffer first, then SetDIBits
// over the bitmap's random contents. Every comparison covers whole buffers, padding included.
TEST(PixelPathsTest, GetAndSetDIBitsMatchThePerPixelConversion)
{
    std::mt19937 rng(7);
    // The sections are not selected into this context, as GetDIBits and SetDIBits require of the
    // bitmap they are given.
    HDC dc = CreateCompatibleDC(nullptr);
    int cases = 0;
    for (const Format& bitmapFormat : kFormats)
        for (const Format& dibFormat : kFormats)
            for (auto [width, height] : kSizes)
                for (int order = 0; order < 4; ++order) {
                    // Bit 0 turns the bitmap's rows and bit 1 the buffer's, so orders 0 to 3 cover
                    // all four combinations.
                    const bool bitmapTopDown = order & 1, dibTopDown = order & 2;
                    SCOPED_TRACE(testing::Message() << bitmapFormat.bitCount << (bitmapFormat.rgb565 ? "/565" : "")
                                                    << " <-> " << dibFormat.bitCount
                                                    << (dibFormat.rgb565 ? "/565" : "") << " " << width << "x"
                                                    << height << " order " << order);
                    Section bitmap = MakeSection(bitmapFormat, width, height, bitmapTopDown, rng);
                    std::vector<RGBQUAD> table;
                    Info info = Describe(dibFormat, width, height, dibTopDown, rng, &table);
                    // The stride counts whole padded rows: 3 pixels at 24 bits are 9 bytes in a
                    // 12-byte row.
                    const size_t size = size_t(Surface::StrideFor(width, dibFormat.bitCount)) * height;

                    // Out of the bitmap: untouched bytes (row padding) keep their value.
                    std::vector<BYTE> got(size), want(size);
                    // Both buffers start from the same random bytes, so a stray write into the
                    // padding shows up as a difference.
                    Randomise(got.data(), size, rng);
                    want = got;
                    ASSERT_EQ(GetDIBits(dc, bitmap.handle, 0, UINT(height), got.data(), info.get(), DIB_RGB_COLORS),
                              height);
                    // For palette formats GetDIBits replaces the colour table in the description
                    // with the one its indices refer to. The reference must use that table and not
                    // the scrambled one passed in, so it is read back after the call.
                    std::vector<RGBQUAD> written(dibFormat.bitCount <= 8 ? size_t(1) << dibFormat.bitCount : 0);
                    if (!written.empty())
                        std::memcpy(written.data(), info.get()->bmiColors, written.size() * sizeof(RGBQUAD));
                    Surface wantView(width, height, dibFormat.bitCount, dibTopDown, want.data(), written);
                    wantView.SetRgb565(dibFormat.rgb565);
                    // Each view knows its own row order, so the same y names the same picture row
                    // on both sides.
                    for (int y = 0; y < height; ++y)
                        ReferenceConvertRow(*bitmap.view, y, wantView, y, width);
                    ASSERT_EQ(got, want);

                    // Into the bitmap, from rows in the description's table.
                    info = Describe(dibFormat, width, height, dibTopDown, rng, &table);
                    std::vector<BYTE> source(size);
                    Randomise(source.data(), size, rng);
                    // A copy of the bitmap taken before the call. The reference then converts into
                    // this copy, so by the time of the comparison it holds the wanted result, with
                    // the original padding.
                    std::vector<BYTE> before(bitmap.bits, bitmap.bits + bitmap.view->ByteSize());
                    // The bitmap keeps its own palette in SetDIBits, so incoming colours are
                    // matched against that one.
                    Surface expected(width, height, bitmapFormat.bitCount, bitmapTopDown, before.data(),
                                     bitmap.view->Palette());
                    expected.SetRgb565(bitmapFormat.rgb565);
                    Surface sourceView(width, height, dibFormat.bitCount, dibTopDown, source.data(), table);
                    sourceView.SetRgb565(dibFormat.rgb565);
                    for (int y = 0; y < height; ++y)
                        ReferenceConvertRow(sourceView, y, expected, y, width);
                    ASSERT_EQ(SetDIBits(dc, bitmap.handle, 0, UINT(height), source.data(), info.get(),
                                        DIB_RGB_COLORS),
                              height);
                    ASSERT_EQ(0, std::memcmp(bitmap.bits, before.data(), before.size()));
                    DeleteObject(bitmap.handle);
                    ++cases;
                }
    DeleteDC(dc);
    // Seven by seven formats, five sizes and four row orders make 980 cases. The check fails if a
    // table is changed without notice.
    EXPECT_EQ(cases, 7 * 7 * 5 * 4);
}

TEST(PixelPathsTest, NewSectionsAndBitmapsStartBlack)
{
    // Storage comes fresh from the allocator: it must still read as zero,
    // also after earlier bitmaps of the same size were freed dirty.
    for (int round = 0; round < 3; ++round) {
        std::mt19937 rng(round);
        Section s = MakeSection({32, false}, 700, 600, true, rng);
        // Freed while full of random bytes and just before a section of the same size is made, so
        // that reused storage would show its old contents.
        DeleteObject(s.handle);
        void* bits = nullptr;
        Info info = Describe({32, false}, 700, 600, true, rng);
        HBITMAP fresh = CreateDIBSection(nullptr, info.get(), DIB_RGB_COLORS, &bits, nullptr, 0);
        // Rows of 32-bit pixels have no padding, so 700 x 600 x 4 bytes are the whole section.
        const std::vector<BYTE> zero(700 * 600 * 4, 0);
        ASSERT_EQ(0, std::memcmp(bits, zero.data(), zero.size()));
        DeleteObject(fresh);
    }
}

// ------------------------------------------------------------ stretching

// The nearest-pixel and averaging maps of the stretching blits.
int Nearest(int i, int target, int source) { return int((int64_t(2 * i + 1) * source) / (2 * int64_t(target))); }
// Start of the source block for target pixel i, rounded down. The product is taken in 64 bits so
// that it cannot overflow.
int First(int i, int target, int source) { return int((int64_t(i) * source) / target); }
int Last(int i, int target, int source)
{
    // The end is exclusive. Shrinking 7 to 3 gives the blocks 0-1, 2-3 and 4-6, without gap or
    // overlap. The maximum keeps a block from being empty when the source is the smaller side.
    return std::max(int((int64_t(i + 1) * source) / target), First(i, target, source) + 1);
}

// The 32-bit copy of a source rectangle inside the source onto a whole
// target, pixel by pixel: nearest pixels, or averaged blocks when a
// halftone blit shrinks.
std::vector<DWORD> ReferenceStretch(const std::vector<DWORD>& src, int srcStride, int xSrc, int ySrc, int srcWidth,
                                    int srcHeight, int width, int height, bool halftone)
{
    std::vector<DWORD> out(size_t(width) * height);
    // Each axis is judged alone: 17 x 19 onto 40 x 3 repeats columns but averages rows in a
    // halftone blit.
    const bool shrinkX = srcWidth > width, shrinkY = srcHeight > height;
    const bool combine = halftone && (shrinkX || shrinkY);
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) {
            // Nearest takes the source pixel under the centre of the target pixel: for 2 onto 1 it
            // is (1 * 2) / 2 = 1, the second pixel. The raw value is copied, top byte included.
            if (!combine) {
                out[size_t(j) * width + i] =
                    src[size_t(ySrc + Nearest(j, height, srcHeight)) * srcStride + xSrc + Nearest(i, width, srcWidth)];
                continue;
            }
            // The block is half open on both axes. An axis that does not shrink contributes one
            // nearest row or column.
            const int i0 = xSrc + (shrinkX ? First(i, width, srcWidth) : Nearest(i, width, srcWidth));
            const int i1 = shrinkX ? xSrc + Last(i, width, srcWidth) : i0 + 1;
            const int j0 = ySrc + (shrinkY ? First(j, height, srcHeight) : Nearest(j, height, srcHeight));
            const int j1 = shrinkY ? ySrc + Last(j, height, srcHeight) : j0 + 1;
            // The sums fit easily: the largest block in these tests is 1000 x 3 pixels, at most
            // 765000 per channel.
            unsigned r = 0, g = 0, b = 0;
            for (int sy = j0; sy < j1; ++sy)
                for (int sx = i0; sx < i1; ++sx) {
                    const DWORD p = src[size_t(sy) * srcStride + sx];
                    b += p & 0xFF, g += (p >> 8) & 0xFF, r += (p >> 16) & 0xFF;
                }
            const unsigned count = unsigned((j1 - j0) * (i1 - i0));
            // Half the count is added before dividing, so averages round to nearest with halves
            // up: a sum of 5 over 2 pixels gives 3. The top byte of the result is 0, unlike in the
            // copied case.
            out[size_t(j) * width + i] =
                DWORD(((r + count / 2) / count) << 16 | ((g + count / 2) / count) << 8 | ((b + count / 2) / count));
        }
    return out;
}

TEST(PixelPathsTest, StretchBltOf32BitSectionsMatchesThePerPixelMaps)
{
    struct Case {
        int srcWidth, srcHeight, xSrc, ySrc, width, height;
    };
    // The table holds exact ratios such as 1920 x 1080 to its half, uneven ones, shrinking on one
    // axis only, growing on one axis while shrinking on the other, and source rectangles away from
    // the corner.
    const Case cases[] = {
        {1, 1, 0, 0, 1, 1},       {2, 2, 0, 0, 1, 1},     {1920, 1080, 0, 0, 960, 540}, {101, 37, 0, 0, 50, 18},
        {101, 37, 3, 2, 33, 13},  {7, 9, 0, 0, 3, 4},     {300, 5, 1, 0, 7, 5},          {5, 300, 0, 1, 5, 7},
        {17, 19, 2, 3, 40, 3},    {64, 64, 0, 0, 63, 65}, {1000, 3, 0, 0, 1, 1},         {33, 33, 0, 0, 33, 11},
        {640, 480, 17, 9, 211, 157}, {90, 60, 0, 0, 30, 20},    {48, 36, 4, 2, 3, 3},
    };
    std::mt19937 rng(11);
    for (const Case& c : cases)
        for (int mode : {COLORONCOLOR, HALFTONE}) {
            SCOPED_TRACE(testing::Message() << c.srcWidth << "x" << c.srcHeight << " -> " << c.width << "x"
                                            << c.height << " mode " << mode);
            // The source bitmap is larger than the rectangle by 3 columns and 2 rows of random
            // pixels, so reading past the edge changes the result. 101 x 37 at (3, 2) makes a
            // bitmap of 107 x 41.
            const int sw = c.xSrc + c.srcWidth + 3, sh = c.ySrc + c.srcHeight + 2;
            BITMAPINFO info{};
            // A top-down section without padding has its pixels in the order of the vector, so one
            // memcpy fills it and y * sw + x finds the same pixel in both.
            info.bmiHeader = {sizeof(BITMAPINFOHEADER), sw, -sh, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
            void* sourceBits = nullptr;
            HBITMAP source = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &sourceBits, nullptr, 0);
            std::vector<DWORD> pixels(size_t(sw) * sh);
            for (DWORD& p : pixels)
                p = DWORD(rng());
            std::memcpy(sourceBits, pixels.data(), pixels.size() * 4);
            info.bmiHeader.biWidth = c.width;
            info.bmiHeader.biHeight = -c.height;
            void* targetBits = nullptr;
            HBITMAP target = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &targetBits, nullptr, 0);
            HDC from = CreateCompatibleDC(nullptr), to = CreateCompatibleDC(nullptr);
            HGDIOBJ oldFrom = SelectObject(from, source), oldTo = SelectObject(to, target);
            // The mode is read from the target context.
            SetStretchBltMode(to, mode);
            ASSERT_TRUE(StretchBlt(to, 0, 0, c.width, c.height, from, c.xSrc, c.ySrc, c.srcWidth, c.srcHeight,
                                   SRCCOPY));
            const auto want = ReferenceStretch(pixels, sw, c.xSrc, c.ySrc, c.srcWidth, c.srcHeight, c.width,
                                               c.height, mode == HALFTONE);
            ASSERT_EQ(0, std::memcmp(targetBits, want.data(), want.size() * 4));
            // A bitmap cannot be deleted while it is selected into a context, so the old ones go
            // back first.
            SelectObject(from, oldFrom);
            SelectObject(to, oldTo);
            DeleteDC(from);
            DeleteDC(to);
            DeleteObject(source);
            DeleteObject(target);
        }
}

TEST(PixelPathsTest, StretchBltClippedToARegionWritesOnlyInside)
{
    // Spans of a clipping region: the fast paths honour their ends.
    BITMAPINFO info{};
    // 90 x 60 onto 45 x 30 is exactly 2 to 1, so in halftone mode each target pixel averages a 2 x
    // 2 block.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 90, -60, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* sourceBits = nullptr;
    void* targetBits = nullptr;
    HBITMAP source = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &sourceBits, nullptr, 0);
    info.bmiHeader.biWidth = 45;
    info.bmiHeader.biHeight = -30;
    HBITMAP target = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &targetBits, nullptr, 0);
    std::mt19937 rng(5);
    std::vector<DWORD> pixels(90 * 60);
    for (DWORD& p : pixels)
        p = DWORD(rng());
    std::memcpy(sourceBits, pixels.data(), pixels.size() * 4);
    for (int mode : {COLORONCOLOR, HALFTONE}) {
        // Refilled for each mode, so pixels outside the region are checked against a known value
        // and not against the previous round.
        std::memset(targetBits, 0x5A, 45 * 30 * 4);
        HDC from = CreateCompatibleDC(nullptr), to = CreateCompatibleDC(nullptr);
        HGDIOBJ oldFrom = SelectObject(from, source), oldTo = SelectObject(to, target);
        SetStretchBltMode(to, mode);
        // An ellipse gives rows whose spans differ in start and length, and some rows with no span
        // at all.
        HRGN clip = CreateEllipticRgn(3, 2, 40, 27);
        // The context takes a copy of the region. The handle stays with the test, which needs it
        // for PtInRegion and deletes it afterwards.
        SelectClipRgn(to, clip);
        ASSERT_TRUE(StretchBlt(to, 0, 0, 45, 30, from, 0, 0, 90, 60, SRCCOPY));
        // The reference covers the whole target, because clipping selects which pixels are written
        // and must not shift the mapping from source to target.
        const auto all = ReferenceStretch(pixels, 90, 0, 0, 90, 60, 45, 30, mode == HALFTONE);
        const auto* got = static_cast<const DWORD*>(targetBits);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 45; ++x)
                ASSERT_EQ(got[y * 45 + x], PtInRegion(clip, x, y) ? all[size_t(y) * 45 + x] : 0x5A5A5A5Au)
                    << x << "," << y << " mode " << mode;
        DeleteObject(clip);
        SelectObject(from, oldFrom);
        SelectObject(to, oldTo);
        DeleteDC(from);
        DeleteDC(to);
    }
    DeleteObject(source);
    DeleteObject(target);
}

// ------------------------------------------------------------ solid fills

TEST(PixelPathsTest, SolidFillsStoreTheRawValueOnEveryPixelOfTheSpans)
{
    // At 24 bits a pixel is 3 bytes and straddles word boundaries, so short and odd widths
    // exercise both ends of a span.
    for (int bitCount : {24, 32})
        for (int width : {1, 2, 3, 5, 17, 64}) {
            SCOPED_TRACE(testing::Message() << bitCount << " bits, width " << width);
            BITMAPINFO info{};
            info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -9, 1, WORD(bitCount), BI_RGB, 0, 0, 0, 0, 0};
            void* bits = nullptr;
            HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
            const int stride = Surface::StrideFor(width, bitCount);
            // The pattern also covers the padding and rows 0 and 8, which neither box touches, so
            // a write outside the boxes is found.
            std::memset(bits, 0xC3, size_t(stride) * 9);
            std::vector<BYTE> want(static_cast<BYTE*>(bits), static_cast<BYTE*>(bits) + size_t(stride) * 9);
            HDC dc = CreateCompatibleDC(nullptr);
            HGDIOBJ old = SelectObject(dc, bitmap);
            // Three different channel values, so that swapped bytes do not pass.
            HBRUSH brush = CreateSolidBrush(RGB(0x12, 0x34, 0x56));
            // Two boxes whose union has spans of several lengths per row.
            RECT a{0, 1, (width + 1) / 2, 5}, b{width / 3, 3, width, 8};
            // FillRect leaves out the right and bottom edges. At width 17 the first box covers
            // columns 0 to 8 in rows 1 to 4 and the second columns 5 to 16 in rows 3 to 7, so rows
            // 3 and 4 are written twice where they overlap.
            FillRect(dc, &a, brush);
            FillRect(dc, &b, brush);
            for (const RECT& r : {a, b})
                for (int y = r.top; y < r.bottom; ++y)
                    for (int x = r.left; x < r.right; ++x) {
                        BYTE* p = want.data() + size_t(y) * stride + size_t(x) * (bitCount / 8);
                        // DIB pixels store blue, green, red in memory. At 32 bits the fourth byte
                        // must become 0 instead of keeping the pattern.
                        p[0] = 0x56, p[1] = 0x34, p[2] = 0x12;
                        if (bitCount == 32)
                            p[3] = 0;
                    }
            EXPECT_EQ(0, std::memcmp(bits, want.data(), want.size()));
            DeleteObject(brush);
            SelectObject(dc, old);
            DeleteDC(dc);
            DeleteObject(bitmap);
        }
}

// ------------------------------------------------------------ text

// The pixels of a text drawn on a fresh 32-bit canvas.
std::vector<DWORD> DrawnText(HFONT font, const std::string& text, int x, int y, int charExtra = 0)
{
    // The 160 x 40 size and the 0xEE background are repeated in Moved and must change together
    // with it.
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 160, -40, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::memset(bits, 0xEE, 160 * 40 * 4);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap), oldFont = SelectObject(dc, font);
    // Transparent mode leaves the pixels between the strokes at the background value, which Moved
    // relies on to fill uncovered places.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(20, 40, 200));
    SetTextCharacterExtra(dc, charExtra);
    TextOutA(dc, x, y, text.c_str(), int(text.size()));
    // The pixels are copied out here because the bits go away with the bitmap.
    std::vector<DWORD> pixels(static_cast<DWORD*>(bits), static_cast<DWORD*>(bits) + 160 * 40);
    // The font belongs to the caller, who draws with it again and deletes it, so it must not stay
    // selected.
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteDC(dc);
    DeleteObject(bitmap);
    return pixels;
}

// The same pixels moved by (dx, dy), the rest of the background.
std::vector<DWORD> Moved(const std::vector<DWORD>& pixels, int dx, int dy)
{
    // Each target pixel looks back by (dx, dy): with dx = 3, column 10 takes column 7. Places
    // whose origin lies outside keep the background, so the comparison holds only while the text
    // fits the canvas at both positions.
    std::vector<DWORD> out(pixels.size(), 0xEEEEEEEEu);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 160; ++x)
            if (x - dx >= 0 && x - dx < 160 && y - dy >= 0 && y - dy < 40)
                out[size_t(y) * 160 + x] = pixels[size_t(y - dy) * 160 + (x - dx)];
    return out;
}

// The first drawing serves as the reference for repeated, moved and late drawings, and the first
// measurement for the late one.
TEST(PixelPathsTest, RepeatedTextsDrawAndMeasureAsTheFirstTime)
{
    // A negative height asks for the character height instead of the cell height. The three fonts
    // differ only in weight or underline.
    HFONT normal = CreateFontA(-15, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Sans");
    HFONT bold = CreateFontA(-15, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Sans");
    HFONT underlined = CreateFontA(-15, 0, 0, 0, FW_NORMAL, 0, TRUE, 0, 0, 0, 0, 0, 0, "Sans");
    const std::string text = "Save as... Wg";
    const auto first = DrawnText(normal, text, 5, 6);
    EXPECT_EQ(DrawnText(normal, text, 5, 6), first);
    // Anywhere else it is the same picture, moved.
    EXPECT_EQ(DrawnText(normal, text, 8, 9), Moved(first, 3, 3));
    // Font, letter spacing and text each make a run of their own.
    for (const auto& other : {DrawnText(bold, text, 5, 6), DrawnText(underlined, text, 5, 6),
                              DrawnText(normal, text, 5, 6, 2), DrawnText(normal, text + "!", 5, 6),
                              DrawnText(normal, text.substr(0, 4), 5, 6)})
        EXPECT_NE(other, first);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, normal);
    SIZE size{}, again{};
    GetTextExtentPoint32A(dc, text.c_str(), int(text.size()), &size);
    // Many other texts push the first out of the bounded cache; it comes back the same.
    for (int i = 0; i < 2100; ++i) {
        const std::string filler = "filler " + std::to_string(i);
        SIZE ignored;
        GetTextExtentPoint32A(dc, filler.c_str(), int(filler.size()), &ignored);
    }
    GetTextExtentPoint32A(dc, text.c_str(), int(text.size()), &again);
    EXPECT_EQ(again.cx, size.cx);
    // Guards the comparison above, which two empty measurements would also satisfy.
    EXPECT_GT(size.cx, 40);
    // Drawing is checked after the fillers as well as measuring.
    EXPECT_EQ(DrawnText(normal, text, 5, 6), first);
    // The font is taken out of the context before it is deleted below.
    SelectObject(dc, old);
    DeleteDC(dc);
    for (HFONT f : {normal, bold, underlined})
        DeleteObject(f);
}

} // namespace
