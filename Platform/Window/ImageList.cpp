// Image lists: equal-sized images kept as 32-bit pixels with a mask, drawn
// normally, transparently, blended for selection, or as their mask.
#include "Platform/Window/CommonControlSupport.h"
#include "Platform/Gdi/DibSection.h"
#include "Platform/Window/Cursors.h"
#include "Platform/Window/ResourceLoaders.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <vector>

// Backs the ImageList calls with heap objects whose handles are looked up in a locked set before
// use. Bitmaps come in through ReadPixels as 32-bit rows, AddImages cuts them into cells of pixels
// and mask bytes, and ImageList_DrawEx turns one cell into a premultiplied DIB section that
// AlphaBlend puts on the target. Icons are converted in both directions through CursorPicture. A
// drag keeps its own one-image list in a single process-wide record, set up by ImageList_BeginDrag
// and freed by ImageList_EndDrag; the calls between them update that record and draw nothing.
struct _IMAGELIST {
    int cx = 0, cy = 0;
    UINT flags = 0;
    // CLR_NONE means masked pixels leave the target untouched; another colour is painted behind
    // them unless the draw style asks for transparency.
    COLORREF background = CLR_NONE;
    struct Image {
        std::vector<DWORD> pixels; // 0xAARRGGBB, top-down rows
        std::vector<BYTE> mask; // 1 = transparent
    };
    // Both vectors of an image hold cx * cy entries, so cx and cy must not change while images are
    // present.
    std::vector<Image> images;
};

namespace {

// Guards the set of live handles, not the images inside a list.
std::mutex& ListsLock()
{
    static std::mutex lock;
    return lock;
}

std::set<HIMAGELIST>& Lists()
{
    static std::set<HIMAGELIST> lists;
    return lists;
}

// Looks the pointer up without dereferencing it, so a handle that was already destroyed can be
// tested and is reported as not live.
bool Live(HIMAGELIST list)
{
    std::lock_guard<std::mutex> guard(ListsLock());
    return list && Lists().count(list) != 0;
}

// The pixels of a bitmap as top-down 0xAARRGGBB rows; empty on failure.
std::vector<DWORD> ReadPixels(HBITMAP bitmap, int* width, int* height)
{
    BITMAP info{};
    if (!bitmap || GetObjectA(bitmap, sizeof info, &info) != sizeof info || info.bmWidth <= 0 || info.bmHeight <= 0)
        return {};
    *width = info.bmWidth;
    *height = info.bmHeight;
    // Asking for a top-down 32-bit layout spares the callers any row flipping or padding: pixel
    // (x, y) is at y * width + x whatever the bitmap's own format.
    BITMAPINFO bmi = TopDownDibInfo32(info.bmWidth, info.bmHeight);
    std::vector<DWORD> pixels(static_cast<size_t>(info.bmWidth) * static_cast<size_t>(info.bmHeight));
    HDC dc = CreateCompatibleDC(nullptr);
    const int lines = GetDIBits(dc, bitmap, 0, static_cast<UINT>(info.bmHeight), pixels.data(), &bmi, DIB_RGB_COLORS);
    DeleteDC(dc);
    if (lines <= 0)
        return {};
    return pixels;
}

// Swaps the byte order and drops alpha: 0xFF112233 becomes 0x00332211. Comparisons with a mask
// colour therefore ignore the alpha byte.
COLORREF ToColorRef(DWORD pixel) { return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF); }

// Adds the images cut from the pixels; `transparent` tells which pixels are
// masked. Returns the first new index.
template <class Masked>
int AddImages(HIMAGELIST list, const std::vector<DWORD>& pixels, int width, int height, Masked transparent, int at = -1)
{
    if (list->cx <= 0 || width < list->cx)
        return -1;
    // Columns left over after the last full cell are dropped: a width of 50 with cx 16 gives 3
    // images and ignores 2 columns.
    const int count = width / list->cx;
    // A non-negative `at` overwrites images from that index on; the default of -1 appends after
    // the present ones.
    const int first = at >= 0 ? at : static_cast<int>(list->images.size());
    for (int n = 0; n < count; ++n) {
        _IMAGELIST::Image image;
        // The cell starts out black and fully masked, so rows that a bitmap lower than cy doesn't
        // reach stay transparent in a list with ILC_MASK.
        image.pixels.assign(static_cast<size_t>(list->cx) * static_cast<size_t>(list->cy), 0);
        image.mask.assign(image.pixels.size(), 1);
        for (int y = 0; y < std::min(height, list->cy); ++y)
            for (int x = 0; x < list->cx; ++x) {
                // The source index steps by the whole strip's width, the target index by one cell.
                // With width 48 and cx 16, pixel (3, 2) of image 1 is read from 2 * 48 + 19 = 115
                // and stored at 2 * 16 + 3 = 35.
                const size_t from =
                    static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(n * list->cx + x);
                const size_t to = static_cast<size_t>(y) * static_cast<size_t>(list->cx) + static_cast<size_t>(x);
                // Without ILC_MASK the predicate isn't asked and the pixel counts as opaque,
                // whatever mask or mask colour the caller passed.
                const bool clear = (list->flags & ILC_MASK) && transparent(from);
                image.mask[to] = clear ? 1 : 0;
                image.pixels[to] = clear ? 0 : pixels[from];
            }
        if (at >= 0 && first + n < static_cast<int>(list->images.size()))
            list->images[static_cast<size_t>(first + n)] = std::move(image);
        else
            list->images.push_back(std::move(image));
    }
    return first;
}

bool HasAlpha(const std::vector<DWORD>& pixels)
{
    // One non-zero alpha byte is enough. Pixels that carry no alpha have 0 there throughout, and
    // taking that as real alpha would make the whole image invisible.
    return std::any_of(pixels.begin(), pixels.end(), [](DWORD p) { return (p >> 24) != 0; });
}

// The pixel with `percent` of the colour mixed in.
DWORD Blend(DWORD pixel, COLORREF with, DWORD percent)
{
    // Integer mix that rounds down: a channel of 200 mixed with 0 at 25 percent gives 200 * 75 /
    // 100 = 150. The pixel's own alpha byte is kept.
    auto mix = [&](DWORD own, DWORD other) { return (own * (100 - percent) + other * percent) / 100; };
    const DWORD r = mix((pixel >> 16) & 0xFF, GetRValue(with));
    const DWORD g = mix((pixel >> 8) & 0xFF, GetGValue(with));
    const DWORD b = mix(pixel & 0xFF, GetBValue(with));
    return (pixel & 0xFF000000u) | r << 16 | g << 8 | b;
}

} // namespace

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int)
{
    if (cx <= 0 || cy <= 0)
        return nullptr;
    auto* list = new _IMAGELIST;
    list->cx = cx;
    list->cy = cy;
    list->flags = flags;
    // `initial` reserves capacity and adds no images, so a new list counts 0. A negative value is
    // raised to 0 because the cast to size_t would turn it into a huge request.
    list->images.reserve(static_cast<size_t>(std::max(0, initial)));
    std::lock_guard<std::mutex> guard(ListsLock());
    Lists().insert(list);
    return list;
}

HIMAGELIST ImageList_LoadImageA(HINSTANCE instance, LPCSTR name, int cx, int grow, COLORREF mask, UINT type,
                                UINT flags)
{
    if (type != IMAGE_BITMAP || cx <= 0)
        return nullptr;
    auto* bitmap = static_cast<HBITMAP>(LoadImageA(instance, name, IMAGE_BITMAP, 0, 0, flags));
    if (!bitmap)
        return nullptr;
    int width = 0, height = 0;
    const std::vector<DWORD> pixels = ReadPixels(bitmap, &width, &height);
    DeleteObject(bitmap);
    if (pixels.empty())
        return nullptr;
    // The bitmap's height becomes the image height, and the list gets a mask only if a mask colour
    // was given. Width 64 with cx 16 reserves room for 4 images.
    HIMAGELIST list = ImageList_Create(cx, height, ILC_COLOR32 | (mask == CLR_NONE ? 0 : ILC_MASK), width / cx, grow);
    if (!list)
        return nullptr;
    const bool masked = mask != CLR_NONE;
    AddImages(list, pixels, width, height, [&](size_t i) { return masked && ToColorRef(pixels[i]) == mask; });
    return list;
}

BOOL ImageList_Destroy(HIMAGELIST list)
{
    {
        std::lock_guard<std::mutex> guard(ListsLock());
        // Erasing under the lock decides who owns the deletion: a second call for the same handle
        // finds nothing to erase and returns FALSE instead of deleting twice.
        if (!list || !Lists().erase(list))
            return FALSE;
    }
    delete list;
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST list) { return Live(list) ? static_cast<int>(list->images.size()) : 0; }

BOOL ImageList_SetImageCount(HIMAGELIST list, UINT count)
{
    if (!Live(list))
        return FALSE;
    // Added slots are copies of this blank. They are invisible in a list with ILC_MASK; without it
    // they draw as opaque black, since the mask is ignored and no pixel has alpha. A smaller count
    // drops images from the end.
    _IMAGELIST::Image blank;
    blank.pixels.assign(static_cast<size_t>(list->cx) * static_cast<size_t>(list->cy), 0);
    blank.mask.assign(blank.pixels.size(), 1);
    list->images.resize(count, blank);
    return TRUE;
}

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask)
{
    if (!Live(list))
        return -1;
    int width = 0, height = 0;
    const std::vector<DWORD> pixels = ReadPixels(image, &width, &height);
    if (pixels.empty())
        return -1;
    std::vector<DWORD> maskPixels;
    int mw = 0, mh = 0;
    if (mask)
        maskPixels = ReadPixels(mask, &mw, &mh);
    return AddImages(list, pixels, width, height, [&](size_t i) {
        // A mask of another width can't share the image's pixel index, so it is ignored and the
        // images are added as opaque.
        if (maskPixels.empty() || mw != width)
            return false;
        return (maskPixels[i] & 0xFFFFFF) != 0; // white (set) bits are transparent
    });
}

int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF maskColour)
{
    if (!Live(list))
        return -1;
    int width = 0, height = 0;
    const std::vector<DWORD> pixels = ReadPixels(image, &width, &height);
    if (pixels.empty())
        return -1;
    // The colour has an effect only in a list created with ILC_MASK; AddImages skips this test
    // otherwise.
    return AddImages(list, pixels, width, height, [&](size_t i) { return ToColorRef(pixels[i]) == maskColour; });
}

BOOL ImageList_Replace(HIMAGELIST list, int index, HBITMAP image, HBITMAP mask)
{
    if (!Live(list) || index < 0 || index >= static_cast<int>(list->images.size()))
        return FALSE;
    int width = 0, height = 0;
    const std::vector<DWORD> pixels = ReadPixels(image, &width, &height);
    if (pixels.empty())
        return FALSE;
    std::vector<DWORD> maskPixels;
    int mw = 0, mh = 0;
    if (mask)
        maskPixels = ReadPixels(mask, &mw, &mh);
    const int first = AddImages(
        list, pixels, std::min(width, list->cx), height,
        [&](size_t i) { return !maskPixels.empty() && mw == width && (maskPixels[i] & 0xFFFFFF) != 0; }, index);
    // A bitmap narrower than one cell makes AddImages return -1 before it touches the list, so the
    // old image stays.
    return first >= 0;
}

int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon)
{
    auto picture = GetCursorPicture(icon);
    if (!Live(list) || !picture)
        return -1;
    // The icon's picture at the list's size (nearest pixel); clear pixels masked.
    _IMAGELIST::Image image;
    image.pixels.resize(static_cast<size_t>(list->cx) * static_cast<size_t>(list->cy));
    image.mask.resize(image.pixels.size());
    for (int y = 0; y < list->cy; ++y)
        for (int x = 0; x < list->cx; ++x) {
            // Scales by integer division: for a 32-pixel icon in a 16-pixel list, column 5 takes
            // source column 5 * 32 / 16 = 10.
            const DWORD c = picture->argb[static_cast<size_t>(y * picture->height / list->cy) * picture->width +
                                         static_cast<size_t>(x * picture->width / list->cx)];
            const size_t at = static_cast<size_t>(y) * list->cx + x;
            image.pixels[at] = c;
            image.mask[at] = (c >> 24) == 0 ? 1 : 0;
        }
    // A negative index appends and returns the new position; an index past the end fails and
    // leaves the list unchanged.
    if (index < 0) {
        list->images.push_back(std::move(image));
        return static_cast<int>(list->images.size()) - 1;
    }
    if (index >= static_cast<int>(list->images.size()))
        return -1;
    list->images[static_cast<size_t>(index)] = std::move(image);
    return index;
}

HICON ImageList_GetIcon(HIMAGELIST list, int index, UINT)
{
    if (!Live(list) || index < 0 || index >= static_cast<int>(list->images.size()))
        return nullptr;
    const _IMAGELIST::Image& image = list->images[static_cast<size_t>(index)];
    const bool masked = (list->flags & ILC_MASK) != 0;
    // Clearing bit 0, which is ILC_MASK, leaves the colour depth to compare. Stored alpha counts
    // only in a 32-bit list whose image really has some.
    const bool alpha = (list->flags & 0xFE) == ILC_COLOR32 && HasAlpha(image.pixels);
    CursorPicture picture;
    picture.width = list->cx;
    picture.height = list->cy;
    picture.argb.resize(image.pixels.size());
    // Masked pixels become fully clear, pixels with real alpha are kept as they are, and the rest
    // are forced opaque because their alpha byte carries no meaning.
    for (size_t i = 0; i < image.pixels.size(); ++i)
        picture.argb[i] = masked && image.mask[i] ? 0 : alpha ? image.pixels[i] : (image.pixels[i] | 0xFF000000u);
    return CreateCursorFromPicture(picture, true);
}

BOOL ImageList_Remove(HIMAGELIST list, int index)
{
    if (!Live(list))
        return FALSE;
    if (index == -1) {
        list->images.clear();
        return TRUE;
    }
    if (index < 0 || index >= static_cast<int>(list->images.size()))
        return FALSE;
    // Images after the removed one move down by one, so indexes kept by the caller must be
    // adjusted.
    list->images.erase(list->images.begin() + index);
    return TRUE;
}

BOOL ImageList_DrawEx(HIMAGELIST list, int index, HDC dc, int x, int y, int dx, int dy, COLORREF background,
                      COLORREF foreground, UINT style)
{
    if (!Live(list) || index < 0 || index >= static_cast<int>(list->images.size()) || !dc)
        return FALSE;
    const _IMAGELIST::Image& image = list->images[static_cast<size_t>(index)];
    // Zero or negative extents mean the full image. Larger ones are cut to the image size; nothing
    // is stretched.
    const int width = dx > 0 ? std::min(dx, list->cx) : list->cx;
    const int height = dy > 0 ? std::min(dy, list->cy) : list->cy;
    if (background == CLR_DEFAULT)
        background = list->background;
    const bool transparent = (style & ILD_TRANSPARENT) || background == CLR_NONE;
    const bool masked = (list->flags & ILC_MASK) != 0;
    const bool alpha = (list->flags & 0xFE) == ILC_COLOR32 && HasAlpha(image.pixels);
    COLORREF blendWith = CLR_NONE;
    // The highlight colour stands in when no foreground is named, which gives the usual look of a
    // selected icon.
    if (style & (ILD_BLEND50 | ILD_BLEND25))
        blendWith = foreground == CLR_DEFAULT || foreground == CLR_NONE ? GetSysColor(COLOR_HIGHLIGHT) : foreground;

    // Premultiplied pixels with alpha 0 where nothing is drawn.
    std::vector<DWORD> out(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col) {
            const size_t from = static_cast<size_t>(row) * static_cast<size_t>(list->cx) + static_cast<size_t>(col);
            DWORD& to = out[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(col)];
            const bool clear = masked && image.mask[from];
            // Mask drawing ignores colours, blending and background: white where the image is
            // clear and black elsewhere, both opaque.
            if (style & ILD_MASK) {
                to = clear ? 0xFFFFFFFFu : 0xFF000000u;
                continue;
            }
            if (clear) {
                // COLORREF has red in the low byte and the DIB has blue there, so the channels are
                // put back one by one.
                to = transparent ? 0
                                 : 0xFF000000u | (GetRValue(background) << 16) | (GetGValue(background) << 8)
                        | GetBValue(background);
                continue;
            }
            DWORD pixel = image.pixels[from];
            // If both blend styles are set, the 50 percent one wins.
            if (blendWith != CLR_NONE)
                pixel = Blend(pixel, blendWith, (style & ILD_BLEND50) ? 50 : 25);
            const DWORD a = alpha ? pixel >> 24 : 0xFF;
            // AlphaBlend with AC_SRC_ALPHA expects colours already multiplied by alpha: red 200 at
            // alpha 128 becomes 200 * 128 / 255 = 100.
            const DWORD r = ((pixel >> 16) & 0xFF) * a / 255, g = ((pixel >> 8) & 0xFF) * a / 255,
                        b = (pixel & 0xFF) * a / 255;
            to = a << 24 | r << 16 | g << 8 | b;
        }
    const BITMAPINFO bmi = TopDownDibInfo32(width, height);
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dib || !bits) {
        if (dib)
            DeleteObject(dib);
        return FALSE;
    }
    // One straight copy is enough, as 32-bit rows have no padding and both sides run top-down.
    std::copy(out.begin(), out.end(), static_cast<DWORD*>(bits));
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, dib);
    // The constant alpha of 255 leaves the blending to each pixel's own alpha.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    const BOOL done = AlphaBlend(dc, x, y, width, height, source, 0, 0, width, height, blend);
    // The DIB must be out of the device context before it can be deleted.
    SelectObject(source, old);
    DeleteDC(source);
    DeleteObject(dib);
    return done;
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style)
{
    // Zero extents select the whole image, and the two CLR_DEFAULT values resolve to the list's
    // background and the highlight colour.
    return ImageList_DrawEx(list, index, dc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy)
{
    if (!Live(list) || !cx || !cy)
        return FALSE;
    *cx = list->cx;
    *cy = list->cy;
    return TRUE;
}

BOOL ImageList_SetIconSize(HIMAGELIST list, int cx, int cy)
{
    if (!Live(list) || cx <= 0 || cy <= 0)
        return FALSE;
    list->cx = cx;
    list->cy = cy;
    // The stored arrays were sized for the old cx * cy and would be indexed wrongly from now on,
    // so the list is emptied, even if the size given is the same as before.
    list->images.clear();
    return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF colour)
{
    // CLR_NONE is also a valid background, so this result alone doesn't tell a dead handle from a
    // list without a background.
    if (!Live(list))
        return CLR_NONE;
    const COLORREF old = list->background;
    list->background = colour;
    return old;
}

COLORREF ImageList_GetBkColor(HIMAGELIST list) { return Live(list) ? list->background : CLR_NONE; }

BOOL ImageList_GetImageInfo(HIMAGELIST list, int index, IMAGEINFO* info)
{
    if (!Live(list) || !info || index < 0 || index >= static_cast<int>(list->images.size()))
        return FALSE;
    *info = IMAGEINFO{};
    // Each image has its own storage, so the rectangle starts at 0, 0 for any index and the bitmap
    // handles stay null.
    info->rcImage = RECT{0, 0, list->cx, list->cy};
    return TRUE;
}

namespace {

struct DragState {
    HIMAGELIST image = nullptr; // a copy owned by the drag
    POINT hotspot{0, 0};
    POINT position{0, 0};
    HWND lock = nullptr;
    bool shown = false;
};

// One record serves the whole process, so a second drag replaces the first.
DragState& Drag()
{
    static DragState drag;
    return drag;
}

} // namespace

BOOL ImageList_BeginDrag(HIMAGELIST list, int index, int dxHotspot, int dyHotspot)
{
    if (!Live(list) || index < 0 || index >= static_cast<int>(list->images.size()))
        return FALSE;
    // Frees the copy of an earlier drag that was never ended, which would otherwise leak when the
    // record is overwritten.
    ImageList_EndDrag();
    HIMAGELIST copy = ImageList_Create(list->cx, list->cy, list->flags, 1, 1);
    // Copying the image lets the drag outlive changes to the source list or its destruction. The
    // source's background colour isn't carried over.
    copy->images.push_back(list->images[static_cast<size_t>(index)]);
    Drag().image = copy;
    Drag().hotspot = POINT{dxHotspot, dyHotspot};
    return TRUE;
}

BOOL ImageList_DragEnter(HWND lock, int x, int y)
{
    // ImageList_BeginDrag has to come first; without its image there is nothing to show.
    if (!Drag().image)
        return FALSE;
    Drag().lock = lock;
    Drag().position = POINT{x, y};
    Drag().shown = true;
    return TRUE;
}

BOOL ImageList_DragMove(int x, int y)
{
    if (!Drag().image)
        return FALSE;
    Drag().position = POINT{x, y};
    return TRUE;
}

BOOL ImageList_DragShowNolock(BOOL show)
{
    if (!Drag().image)
        return FALSE;
    Drag().shown = show != FALSE;
    return TRUE;
}

BOOL ImageList_DragLeave(HWND)
{
    // The image, hotspot and last position are kept, so a later ImageList_DragEnter can show the
    // same drag again.
    Drag().shown = false;
    Drag().lock = nullptr;
    return TRUE;
}

void ImageList_EndDrag()
{
    if (Drag().image)
        ImageList_Destroy(Drag().image);
    // Resetting the whole record also clears the freed handle, so a repeated call does nothing.
    Drag() = DragState{};
}

HIMAGELIST ImageList_GetDragImage(POINT* position, POINT* hotspot)
{
    if (position)
        *position = Drag().position;
    if (hotspot)
        *hotspot = Drag().hotspot;
    // The drag still owns this list: the caller must not destroy it, and it is gone after
    // ImageList_EndDrag. It is returned even while the image is hidden.
    return Drag().image;
}
