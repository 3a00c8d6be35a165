/*
 * Holds cursors and icons as straight-alpha pictures in the window system's shared state, and
 * makes GDI bitmaps from them only while drawing or answering a query. The creation functions
 * decode or check their input, then end in Register, which stores the picture under a new handle.
 * A system cursor or icon may start with just its id; GetCursorPicture draws the picture at first
 * use and keeps it. Drawing and querying both begin there. Pictures are shared between handles
 * through pointers to const, so a stored picture must not be changed in place.
 */
#include "Platform/Window/Cursors.h"

#include "Platform/Gdi/DibSection.h"
#include "Platform/Gdi/WinGdi.h"
#include "Platform/GdiPlus/Codecs.h"
#include "Platform/Kernel/KernelHandle.h"
#include "Platform/Window/WindowState.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace winsys;

namespace {

constexpr DWORD kBlack = 0xFF000000, kWhite = 0xFFFFFFFF, kClear = 0;

// ------------------------------------------------------------ system pictures

// Rows of art: 'X' black, 'o' white, anything else clear.
CursorPicture FromArt(std::initializer_list<const char*> rows, POINT hotspot)
{
    CursorPicture p;
    p.height = static_cast<int>(rows.size());
    // The longest row sets the width. Shorter rows stop at their terminator below, and the rest of
    // such a row keeps the clear fill.
    for (const char* row : rows)
        p.width = std::max(p.width, static_cast<int>(std::strlen(row)));
    p.argb.assign(static_cast<size_t>(p.width) * p.height, kClear);
    int y = 0;
    for (const char* row : rows) {
        for (int x = 0; row[x]; ++x)
            p.argb[static_cast<size_t>(y) * p.width + x] = row[x] == 'X' ? kBlack : row[x] == 'o' ? kWhite : kClear;
        ++y;
    }
    p.hotspot = hotspot;
    return p;
}

// A blank square canvas for the drawn pictures.
CursorPicture Canvas(int size, POINT hotspot)
{
    CursorPicture p;
    p.width = p.height = size;
    p.hotspot = hotspot;
    p.argb.assign(static_cast<size_t>(size) * size, kClear);
    return p;
}

// Clips to the canvas, which the drawing helpers rely on: an outline along x = 0 also asks for x =
// -1, and that pixel is simply dropped.
void Put(CursorPicture& p, int x, int y, DWORD color)
{
    if (x >= 0 && y >= 0 && x < p.width && y < p.height)
        p.argb[static_cast<size_t>(y) * p.width + x] = color;
}

// A line of the given half width, as filled squares along it.
void Line(CursorPicture& p, int x0, int y0, int x1, int y1, int half, DWORD color)
{
    // The longer axis sets the number of steps, so neighbouring squares are at most one pixel
    // apart and leave no gaps. From (8, 1) to (3, 6) takes 5 steps. When both ends are the same,
    // steps is 0 and the checks below avoid dividing by it, leaving one square.
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= steps; ++i) {
        const int x = steps ? x0 + (x1 - x0) * i / steps : x0, y = steps ? y0 + (y1 - y0) * i / steps : y0;
        for (int dy = -half; dy <= half; ++dy)
            for (int dx = -half; dx <= half; ++dx)
                Put(p, x + dx, y + dy, color);
    }
}

// A black line with a white outline.
void OutlinedLine(CursorPicture& p, int x0, int y0, int x1, int y1)
{
    // White goes first at three pixels wide, then black at one pixel down the middle; the other
    // order would cover the black.
    Line(p, x0, y0, x1, y1, 1, kWhite);
    Line(p, x0, y0, x1, y1, 0, kBlack);
}

// A double-headed arrow from (x0, y0) to (x1, y1) with heads of length 4.
void Arrow(CursorPicture& p, int x0, int y0, int x1, int y1)
{
    // The unit vector along the shaft. The two ends must differ, or this divides by zero.
    const double len = std::hypot(x1 - x0, y1 - y0), ux = (x1 - x0) / len, uy = (y1 - y0) / len;
    struct Seg { int ax, ay, bx, by; };
    std::vector<Seg> segs{{x0, y0, x1, y1}};
    for (int end = 0; end < 2; ++end) {
        const int tx = end ? x1 : x0, ty = end ? y1 : y0;
        // At the far end the direction is reversed, so both heads open back along the shaft.
        const double dx = end ? -ux : ux, dy = end ? -uy : uy;
        for (double side : {-1.0, 1.0}) {
            // Each barb is the shaft direction turned 45 degrees to one side. For the shaft from
            // (1, 10) to (19, 10) the first tip gets barbs to (5, 6) and (5, 14); for a diagonal
            // from (2, 2) to (14, 14) they end at (8, 2) and (2, 8).
            const double hx = dx * 4 - dy * 4 * side, hy = dy * 4 + dx * 4 * side;
            segs.push_back({tx, ty, tx + static_cast<int>(std::lround(hx)), ty + static_cast<int>(std::lround(hy))});
        }
    }
    // All the white is laid down before any black, since the segments meet at the tips and a later
    // outline would otherwise cut into an earlier black line.
    for (const Seg& s : segs)
        Line(p, s.ax, s.ay, s.bx, s.by, 1, kWhite);
    for (const Seg& s : segs)
        Line(p, s.ax, s.ay, s.bx, s.by, 0, kBlack);
}

// Tests pixel centres against the radius and overwrites what is there, so smaller discs drawn
// afterwards turn a disc into rings, and kClear punches a hole.
void Disc(CursorPicture& p, double cx, double cy, double r, DWORD color)
{
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= r)
                Put(p, x, y, color);
}

// Art drawn at a scale onto a picture, centred; 'X' takes the colour given.
void Glyph(CursorPicture& p, std::initializer_list<const char*> rows, int scale, DWORD color)
{
    // The first row alone gives the width, so rows should be equally long and there must be at
    // least one. A 5 by 8 glyph at scale 2 is 10 by 16, and on a 32-pixel canvas starts at (11,
    // 8).
    const int h = static_cast<int>(rows.size()) * scale, w = static_cast<int>(std::strlen(*rows.begin())) * scale;
    const int left = (p.width - w) / 2, top = (p.height - h) / 2;
    int y = 0;
    for (const char* row : rows) {
        for (int x = 0; row[x]; ++x)
            if (row[x] == 'X')
                for (int sy = 0; sy < scale; ++sy)
                    for (int sx = 0; sx < scale; ++sx)
                        Put(p, left + x * scale + sx, top + y * scale + sy, color);
        ++y;
    }
}

// Cursor ids and icon ids overlap: 32513 is the I-beam here but the error sign in
// SystemIconPicture. The caller must therefore choose the function by the kind of handle.
CursorPicture SystemCursorPicture(WORD id)
{
    switch (id) {
    case 32513: { // I-beam
        CursorPicture p = Canvas(16, {7, 8});
        OutlinedLine(p, 7, 1, 7, 15);
        OutlinedLine(p, 5, 1, 9, 1);
        OutlinedLine(p, 5, 15, 9, 15);
        return p;
    }
    case 32514: // hourglass
    case 32650:
        return FromArt({"XXXXXXXXXXX", "XoooooooooX", ".XoooooooX.", "..XoXoXoX..", "...XoXoX...", "....XoX....",
                        "...XoooX...", "..XoooooX..", ".XoooXoooX.", "XooXXXXXooX", "XXXXXXXXXXX"},
                       {5, 5});
    case 32515: { // cross
        CursorPicture p = Canvas(17, {8, 8});
        OutlinedLine(p, 8, 0, 8, 16);
        OutlinedLine(p, 0, 8, 16, 8);
        return p;
    }
    case 32516: { // up arrow
        CursorPicture p = Canvas(17, {8, 0});
        OutlinedLine(p, 8, 1, 8, 16);
        OutlinedLine(p, 8, 1, 3, 6);
        OutlinedLine(p, 8, 1, 13, 6);
        return p;
    }
    case 32640: // size all
    case 32646: {
        CursorPicture p = Canvas(21, {10, 10});
        Arrow(p, 10, 1, 10, 19);
        Arrow(p, 1, 10, 19, 10);
        return p;
    }
    case 32642: { // north-west to south-east
        CursorPicture p = Canvas(17, {8, 8});
        Arrow(p, 2, 2, 14, 14);
        return p;
    }
    case 32643: {
        CursorPicture p = Canvas(17, {8, 8});
        Arrow(p, 14, 2, 2, 14);
        return p;
    }
    case 32644: {
        CursorPicture p = Canvas(21, {10, 10});
        Arrow(p, 1, 10, 19, 10);
        return p;
    }
    case 32645: {
        CursorPicture p = Canvas(21, {10, 10});
        Arrow(p, 10, 1, 10, 19);
        return p;
    }
    case 32648: { // no
        CursorPicture p = Canvas(20, {10, 10});
        Disc(p, 10, 10, 9.5, kBlack);
        Disc(p, 10, 10, 8, kWhite);
        Disc(p, 10, 10, 6, kClear);
        // The bar has to come last, because the clear disc before it would wipe out whatever was
        // drawn inside the ring.
        Line(p, 5, 5, 15, 15, 1, kWhite);
        return p;
    }
    case 32649: // hand
        return FromArt({".....XX.........", "....XooX........", "....XooX........", "....XooX........",
                        "....XooXXX......", "....XooXooXXX...", "....XooXooXooXX.", "XXX.XooXooXooXoX",
                        "XooXXooooooooXoX", "XoooXoooooooooXo", ".XooXoooooooooX.", "..XoooooooooooX.",
                        "..XooooooooooX..", "...XoooooooooX..", "....XoooooooX...", ".....XoooooooX...",
                        ".....XXXXXXXXX.."},
                       {5, 0});
    default: // 32512 arrow, 32651 help and anything else
        return FromArt({"X...........", "XX..........", "XoX.........", "XooX........", "XoooX.......",
                        "XooooX......", "XoooooX.....", "XooooooX....", "XoooooooX...", "XooooooooX..",
                        "XoooooooooX.", "XooooooXXXXX", "XoooXooX....", "XooX.XooX...", "XoX..XooX...",
                        "XX....XooX..", "X.....XooX..", ".......XooX.", ".......XX..."},
                       {0, 0});
    }
}

CursorPicture SystemIconPicture(WORD id)
{
    CursorPicture p = Canvas(32, {16, 16});
    switch (id) {
    case 32513: // error
        Disc(p, 16, 16, 15, 0xFFC42B1C);
        Line(p, 10, 10, 21, 21, 1, kWhite);
        Line(p, 21, 10, 10, 21, 1, kWhite);
        break;
    case 32514: // question
        Disc(p, 16, 16, 15, 0xFF1F5FBF);
        Glyph(p, {".XXX.", "X...X", "....X", "...X.", "..X..", "..X..", ".....", "..X.."}, 2, kWhite);
        break;
    case 32515: // warning
        for (int y = 2; y < 30; ++y) {
            // The triangle widens by one pixel on each side every two rows: at y = 2 half is 1 and
            // x runs from 15 to 16, at y = 29 half is 14 and x runs from 2 to 29.
            const int half = (y - 2) / 2 + 1;
            for (int x = 16 - half; x < 16 + half; ++x)
                Put(p, x, y, 0xFFF2C500);
        }
        Glyph(p, {"X", "X", "X", "X", "X", ".", "X"}, 3, kBlack);
        break;
    case 32516: // information
        Disc(p, 16, 16, 15, 0xFF1F5FBF);
        Glyph(p, {"X", ".", "X", "X", "X", "X"}, 3, kWhite);
        break;
    default: { // application window
        for (int y = 4; y < 28; ++y)
            for (int x = 2; x < 30; ++x)
                Put(p, x, y, y < 9 ? 0xFF1F5FBF : (x == 2 || x == 29 || y == 27) ? 0xFF404040 : kWhite);
        break;
    }
    }
    return p;
}

// -------------------------------------------------------------- conversion

// The straight ARGB pixels of a decoded image.
CursorPicture FromImage(const Gdiplus::Internal::ImageData& image)
{
    CursorPicture p;
    p.width = static_cast<int>(image.width);
    p.height = static_cast<int>(image.height);
    p.argb.resize(static_cast<size_t>(p.width) * p.height);
    // Converts row by row, so the source may have its own format and row layout, while the result
    // is packed with no padding between rows.
    for (UINT y = 0; y < image.height; ++y)
        Gdiplus::Internal::RowToArgb(image.format, image.Row(y), 0, image.width, image.palette,
                                     reinterpret_cast<Gdiplus::ARGB*>(&p.argb[static_cast<size_t>(y) * p.width]));
    return p;
}

// Stores the shared picture under a fresh handle without copying its pixels. The handle is made
// and entered under one lock. Callers such as CopyIcon already hold that lock, so it must allow
// the same thread to take it again.
HICON Register(std::shared_ptr<const CursorPicture> picture, bool icon, WORD systemId = 0)
{
    UserLock user = LockUser();
    HICON handle = static_cast<HICON>(NewUserHandle());
    State().cursors[handle] = Cursor{systemId, icon, std::move(picture)};
    return handle;
}

// A 32-bit top-down DIB section of the picture's size; its pixels in *bits.
HBITMAP NewArgbSection(int width, int height, DWORD** bits)
{
    // The pixel memory belongs to the bitmap and lasts only until the bitmap is deleted. The
    // caller owns the bitmap.
    const BITMAPINFO info = TopDownDibInfo32(width, height);
    void* pixels = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    *bits = static_cast<DWORD*>(pixels);
    return bitmap;
}

// AlphaBlend with AC_SRC_ALPHA expects colours already multiplied by alpha. Adding 127 rounds the
// division: 0x80FF0000 gives (255 * 128 + 127) / 255 = 128, so 0x80800000. A channel never ends up
// above its alpha.
DWORD Premultiplied(DWORD c)
{
    const DWORD a = c >> 24;
    auto mul = [a](DWORD v) { return (v * a + 127) / 255; };
    return a << 24 | mul(c >> 16 & 0xFF) << 16 | mul(c >> 8 & 0xFF) << 8 | mul(c & 0xFF);
}

// Draws a top-down 32-bit pixel block at (x, y) scaled to width x height.
BOOL DrawPixels(HDC dc, int x, int y, int width, int height, const CursorPicture& p,
                DWORD (*convert)(DWORD), bool blend)
{
    DWORD* bits = nullptr;
    HBITMAP section = NewArgbSection(p.width, p.height, &bits);
    if (!section)
        return FALSE;
    // Converts into a temporary bitmap, leaving the shared picture untouched. It writes one pixel
    // per argb entry with no check, so argb must hold exactly width times height of them.
    std::transform(p.argb.begin(), p.argb.end(), bits, convert);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, section);
    BOOL ok;
    if (blend) {
        BLENDFUNCTION fn{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        ok = AlphaBlend(dc, x, y, width, height, memory, 0, 0, p.width, p.height, fn);
    } else {
        ok = StretchBlt(dc, x, y, width, height, memory, 0, 0, p.width, p.height, SRCCOPY);
    }
    // The bitmap has to be out of the memory context before it can be deleted, hence this order.
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(section);
    return ok;
}

} // namespace

// The version, wanted size and flags are ignored; the picture keeps the size stored in the data.
HICON CreateIconFromResourceEx(PBYTE bits, DWORD size, BOOL icon, DWORD, int, int, UINT)
{
    const DWORD hotspot = icon ? 0 : 4;
    using namespace Gdiplus::Internal;
    ImageData image;
    static const BYTE kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    bool decoded = false;
    // Requires room for a whole PNG signature after the hotspot words: 8 bytes for an icon, 12 for
    // a cursor. This also covers the reading of the four hotspot bytes further down.
    if (bits && size >= hotspot + sizeof(kPng)) {
        const BYTE* data = bits + hotspot;
        const DWORD length = size - hotspot;
        decoded = std::memcmp(data, kPng, sizeof(kPng)) == 0 ? DecodePng(data, length, image) == Gdiplus::Ok
                                                              : DecodeDib(data, length, 0, true, image) == Gdiplus::Ok;
    }
    if (!decoded) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto picture = std::make_shared<CursorPicture>(FromImage(image));
    // Two little-endian 16-bit words, x then y: the bytes 05 00 07 00 give the hotspot (5, 7).
    if (!icon)
        picture->hotspot = {bits[0] | bits[1] << 8, bits[2] | bits[3] << 8};
    return Register(std::move(picture), icon != FALSE);
}

HICON CopyIcon(HICON icon)
{
    // Fetching the picture first also draws a system picture that was not yet made, so the copy
    // shares it rather than drawing its own.
    auto picture = GetCursorPicture(icon);
    if (!picture)
        return nullptr;
    UserLock user = LockUser();
    const Cursor& original = State().cursors[icon];
    // The two fields are copied into Register's parameters before it inserts, so the reference
    // into the table is no longer used once the table changes.
    return Register(picture, original.isIcon, original.systemId);
}

HICON CreateCursorFromPicture(const CursorPicture& picture, bool icon)
{
    // DrawPixels and GetIconInfo copy argb into bitmaps of width by height without checking again,
    // so a mismatch must be stopped here. A 16 by 16 picture needs exactly 256 entries.
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.argb.size() != static_cast<size_t>(picture.width) * picture.height) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return Register(std::make_shared<CursorPicture>(picture), icon);
}

// Looks the handle up and fills in a missing system picture under the lock. The returned pointer
// keeps the picture alive after the lock is released, even if the table entry goes away. It sets
// no last error; DrawIconEx and GetIconInfo do that themselves.
std::shared_ptr<const CursorPicture> GetCursorPicture(HCURSOR cursor)
{
    UserLock user = LockUser();
    auto it = State().cursors.find(cursor);
    if (it == State().cursors.end())
        return nullptr;
    Cursor& c = it->second;
    if (!c.picture)
        c.picture = std::make_shared<CursorPicture>(c.isIcon ? SystemIconPicture(c.systemId)
                                                             : SystemCursorPicture(c.systemId));
    return c.picture;
}

BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT, HBRUSH, UINT flags)
{
    auto picture = GetCursorPicture(icon);
    if (!picture || !dc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Each zero dimension is filled in on its own. Without DI_DEFAULTSIZE, a 32 by 32 picture
    // asked for at width 0 and height 16 is drawn 32 by 16.
    if (width == 0)
        width = flags & DI_DEFAULTSIZE ? GetSystemMetrics(SM_CXICON) : picture->width;
    if (height == 0)
        height = flags & DI_DEFAULTSIZE ? GetSystemMetrics(SM_CYICON) : picture->height;
    // DI_NORMAL is the mask and image bits together. Flags with neither bit are treated the same
    // way, as a normal blended drawing.
    if ((flags & DI_NORMAL) == DI_NORMAL || (flags & DI_NORMAL) == 0)
        return DrawPixels(dc, x, y, width, height, *picture, Premultiplied, true);
    // Image alone ignores transparency: alpha is forced to full, so a clear pixel of value 0 comes
    // out black.
    if (flags & DI_IMAGE)
        return DrawPixels(dc, x, y, width, height, *picture, [](DWORD c) { return c | 0xFF000000; }, false);
    // Mask alone gives black wherever there is any alpha, however faint, and white where the pixel
    // is fully clear.
    return DrawPixels(dc, x, y, width, height, *picture,
                      [](DWORD c) { return c >> 24 ? 0xFF000000 : 0xFFFFFFFF; }, false);
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) { return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL); }

BOOL GetIconInfo(HICON icon, PICONINFO info)
{
    auto picture = GetCursorPicture(icon);
    if (!picture || !info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD* bits = nullptr;
    HBITMAP color = NewArgbSection(picture->width, picture->height, &bits);
    if (!color)
        return FALSE;
    // The colour bitmap gets straight alpha, not premultiplied. CreateIconIndirect reads it back
    // the same way, so a picture with some alpha survives the round trip.
    std::copy(picture->argb.begin(), picture->argb.end(), bits);
    // CreateBitmap takes one-bit rows padded to 16 bits: a width of 16 needs 2 bytes, a width of
    // 17 needs 4.
    const int stride = (picture->width + 15) / 16 * 2;
    std::vector<BYTE> maskBits(static_cast<size_t>(stride) * picture->height, 0);
    // A set mask bit means clear, with the leftmost pixel in the highest bit: x = 10 sets 0x20 in
    // the second byte of its row. Partly transparent pixels count as solid.
    for (int y = 0; y < picture->height; ++y)
        for (int x = 0; x < picture->width; ++x)
            if ((picture->argb[static_cast<size_t>(y) * picture->width + x] >> 24) == 0)
                maskBits[static_cast<size_t>(y) * stride + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
    HBITMAP mask = CreateBitmap(picture->width, picture->height, 1, 1, maskBits.data());
    UserLock user = LockUser();
    info->fIcon = State().cursors[icon].isIcon ? TRUE : FALSE;
    info->xHotspot = static_cast<DWORD>(picture->hotspot.x);
    info->yHotspot = static_cast<DWORD>(picture->hotspot.y);
    info->hbmColor = color;
    info->hbmMask = mask;
    return TRUE;
}

// Only reads the two bitmaps, which stay the caller's. A colour bitmap is required, so a
// description with a mask alone is refused.
HICON CreateIconIndirect(PICONINFO info)
{
    BITMAP bm{};
    if (!info || !info->hbmColor || !GetObjectA(info->hbmColor, sizeof(bm), &bm) || bm.bmWidth <= 0 ||
        bm.bmHeight <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    CursorPicture p;
    p.width = bm.bmWidth;
    p.height = bm.bmHeight;
    p.hotspot = {static_cast<LONG>(info->xHotspot), static_cast<LONG>(info->yHotspot)};
    p.argb.resize(static_cast<size_t>(p.width) * p.height);
    BITMAPINFO bi = TopDownDibInfo32(p.width, p.height);
    HDC screen = GetDC(nullptr);
    GetDIBits(screen, info->hbmColor, 0, static_cast<UINT>(p.height), p.argb.data(), &bi, DIB_RGB_COLORS);
    // Alpha counts only if the bitmap has 32 bits and at least one pixel with alpha set. Plain GDI
    // drawing leaves that byte zero, and such a bitmap would otherwise become wholly invisible.
    const bool hasAlpha = bm.bmBitsPixel == 32 &&
                          std::any_of(p.argb.begin(), p.argb.end(), [](DWORD c) { return (c >> 24) != 0; });
    if (!hasAlpha) {
        // Starts as all zero, so without a mask bitmap every pixel becomes solid. With one, a
        // white mask pixel clears the picture there and a black one keeps it: 0x00112233 becomes
        // 0xFF112233.
        std::vector<DWORD> mask(p.argb.size(), 0);
        if (info->hbmMask)
            GetDIBits(screen, info->hbmMask, 0, static_cast<UINT>(p.height), mask.data(), &bi, DIB_RGB_COLORS);
        for (size_t i = 0; i < p.argb.size(); ++i)
            p.argb[i] = (mask[i] & 0xFFFFFF) ? 0 : (p.argb[i] | 0xFF000000);
    }
    ReleaseDC(nullptr, screen);
    return CreateCursorFromPicture(p, info->fIcon != FALSE);
}

BOOL GetCursorInfo(PCURSORINFO info)
{
    if (!info || info->cbSize < 20) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    UserLock user = LockUser();
    const UserState& s = State();
    // Reported as showing only when the show count is not negative and a cursor is set. The handle
    // and position are filled in either way, so a hidden cursor can still be identified.
    info->flags = s.cursorShowCount >= 0 && s.cursor ? CURSOR_SHOWING : 0;
    info->hCursor = s.cursor;
    info->ptScreenPos = s.cursorPos;
    return TRUE;
}
