/*
 * Draws a recording's side data over its pictures, and converts pictures between file bytes, GDI+
 * bitmaps and GDI bitmaps. The window and cursor drawing work on a device context and a target
 * rectangle, scaling stored positions from thousandths of that rectangle, while the capture time
 * is painted straight into a frame's own pixels with a percentage rectangle. Stored pictures are
 * decoded anew for each drawing, and one that is absent or cannot be decoded is left out without
 * an error. No state is kept between calls, so the result depends on the arguments and on the
 * order of drawing, later items covering earlier ones.
 */
#include "ReUse/QorMan/QorOverlay.h"

#include "Platform/Kernel/WinFile.h"
#include "ReUse/FileManager.h"
#include "ReUse/GdiDrawing/ShapePainter.h"
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"
#include "ReUse/QorMan/QorDecoder.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

namespace {

// Null stands for empty bytes, undecodable bytes and a zero-sized picture alike, so callers need
// only test the pointer.
std::unique_ptr<Gdiplus::Image> LoadPicture(const QorPictureBytes& bytes)
{
    if (bytes.empty())
        return nullptr;
    std::unique_ptr<Gdiplus::Image> image(LoadImageFromMemory(bytes.data(), bytes.size()));
    if (!image || image->GetLastStatus() != Gdiplus::Ok || image->GetWidth() == 0 || image->GetHeight() == 0)
        return nullptr;
    return image;
}

// Draws a picture with its top-left corner at (x, y); width and height 0
// take its own size. Black pixels are left out when blackTransparent is set.
void DrawPicture(HDC dc, const QorPictureBytes& bytes, int x, int y, int width, int height, bool blackTransparent)
{
    std::unique_ptr<Gdiplus::Image> image = LoadPicture(bytes);
    if (!image)
        return;
    const INT w = static_cast<INT>(image->GetWidth());
    const INT h = static_cast<INT>(image->GetHeight());
    // One missing dimension discards both: a request for 40 x 0 draws the picture at its own size,
    // not 40 wide.
    if (width <= 0 || height <= 0) {
        width = w;
        height = h;
    }
    std::unique_ptr<Gdiplus::Graphics> graphics(Gdiplus::Graphics::FromHDC(dc));
    if (!graphics)
        return;
    Gdiplus::ImageAttributes attributes;
    // The lower and upper key colours are equal, so only exact black drops out; a pixel of (1, 0,
    // 0) is still painted.
    if (blackTransparent)
        attributes.SetColorKey(Gdiplus::Color(0, 0, 0), Gdiplus::Color(0, 0, 0));
    graphics->DrawImage(image.get(), Gdiplus::Rect(x, y, width, height), 0, 0, w, h, Gdiplus::UnitPixel,
                        blackTransparent ? &attributes : nullptr);
}

// A cursor decoration shape of the shape table in one colour (pen and
// fill) into the cursor's rectangle.
void DrawCursorShape(HDC dc, int shape, COLORREF color, const CRect& rect)
{
    // DrawShape takes a pointer to the rectangle, so it gets a copy; the caller may use the same
    // rectangle for a second shape.
    CRect box = rect;
    DrawShape(CDC::FromHandle(dc), color, color, shape, &box);
}

// Positions and sizes from a recording are kept to a range that no sum of
// two of them can overflow.
int Bounded(int64_t value)
{
    // The limit is 1048576 either way, so a left edge plus a width stays within 2097152, well
    // inside an int.
    constexpr int64_t kLimit = 1 << 20;
    return static_cast<int>(std::clamp<int64_t>(value, -kLimit, kLimit));
}

// Null for a negative index or one past the end. The pointer refers into the list and holds only
// while the list is unchanged.
const QorPictureBytes* Entry(const QorPictureList& list, int index)
{
    return index >= 0 && static_cast<size_t>(index) < list.size() ? &list[index] : nullptr;
}

} // namespace

// Paints from back to front: text, window picture, cursor, marker. Each has its own switch, and
// the text and picture switches count only when exactly 1.
void DrawUserInfoText(HDC dc, const CRect& target, const QorUserInfo& info, const QorPictureBytes& overlayPicture,
                      const QorVideoHeader& video, const QorPictureList& cursorPictures,
                      const QorCursorStyle& style, const QorPictureBytes* stylePicture, const QorFrameCursor& cursor,
                      const QorPictureList& markerPictures, uint8_t marker)
{
    if (!dc)
        return;
    // The sizes are 64-bit so that multiplying by a stored value cannot overflow before the
    // division. With a left edge of 10 and a width of 800, 250 thousandths gives 10 + 200 = 210.
    const int64_t w = target.Width();
    const int64_t h = target.Height();
    auto across = [&](int32_t thousandths) { return Bounded(target.left + w * thousandths / 1000); };
    auto down = [&](int32_t thousandths) { return Bounded(target.top + h * thousandths / 1000); };

    if (info.ShowText() == 1) {
        const LOGFONT logFont = info.Font();
        HFONT font = CreateFontIndirect(&logFont);
        HGDIOBJ oldFont = SelectObject(dc, font);
        RECT rect;
        rect.left = across(info.TextLeft());
        rect.top = down(info.TextTop());
        // The size is bounded apart from the position, which keeps the sum in range.
        rect.right = rect.left + Bounded(w * info.TextWidth() / 1000);
        rect.bottom = rect.top + Bounded(h * info.TextHeight() / 1000);
        SetTextColor(dc, info.TextColor());
        SetBkColor(dc, info.TextBackColor());
        const CString text = info.Text();
        // Format 0 aligns the text to the top left, breaks lines only where the text does, and
        // clips to the rectangle.
        DrawText(dc, text.GetString(), text.GetLength(), &rect, 0);
        // The font has to leave the device context before it can be deleted.
        SelectObject(dc, oldFont);
        DeleteObject(font);
    }
    if (info.ShowPicture() == 1 && !overlayPicture.empty())
        DrawPicture(dc, overlayPicture, across(info.PictureLeft()), down(info.PictureTop()), 0, 0, false);

    if (video.CursorDataFlag())
        DrawQorCursor(dc, target, cursorPictures, style, stylePicture, cursor);
    // Values from 128 up have the top bit set and draw nothing, which covers the no-marker byte
    // 255. Lower values index the list, and the picture's top-left corner, not its middle, goes to
    // the centre of the target.
    if (video.MarkerFlag() && (marker & 0x80) == 0) {
        if (const QorPictureBytes* picture = Entry(markerPictures, marker))
            DrawPicture(dc, *picture, static_cast<int>(target.left + w / 2), static_cast<int>(target.top + h / 2), 0,
                        0, true);
    }
}

// Has two modes: a style with a negative key draws just the frame's listed cursor picture at its
// own size; otherwise the style sets the size, may replace the picture and adds shapes.
void DrawQorCursor(HDC dc, const CRect& target, const QorPictureList& cursorPictures, const QorCursorStyle& style,
                   const QorPictureBytes* stylePicture, const QorFrameCursor& cursor)
{
    if (!dc)
        return;
    const int64_t w = target.Width();
    const int64_t h = target.Height();
    const int x = Bounded(target.left + w * cursor.X() / 1000);
    const int y = Bounded(target.top + h * cursor.Y() / 1000);
    const QorPictureBytes* listed = Entry(cursorPictures, cursor.PictureIndex());
    if (style.Key() < 0) {
        if (listed)
            DrawPicture(dc, *listed, x, y, 0, 0, true);
        return;
    }
    const int width = Bounded(style.Width());
    const int height = Bounded(style.Height());
    const CRect rect(x, y, x + width, y + height);
    // The style's own picture wins; the frame's listed one is used when that is null or empty.
    const QorPictureBytes* picture = stylePicture && !stylePicture->empty() ? stylePicture : listed;
    if (picture)
        DrawPicture(dc, *picture, x, y, width, height, true);
    // Shapes follow the picture and so lie over it. The highlight does not depend on clicks, and
    // at most one click shape joins it, since the state is either 1 or 2.
    if (style.HighlightShape() > 0)
        DrawCursorShape(dc, style.HighlightShape(), style.HighlightColor(), rect);
    if (cursor.ClickState() == 1 && style.LeftClickShape() > 0)
        DrawCursorShape(dc, style.LeftClickShape(), style.LeftClickColor(), rect);
    if (cursor.ClickState() == 2 && style.RightClickShape() > 0)
        DrawCursorShape(dc, style.RightClickShape(), style.RightClickColor(), rect);
}

void DrawQorCaptureTime(QorFramePicture& picture, int32_t captureTime, const QorTimeCaption& caption)
{
    // A time of zero or below means the frame has none, and its pixels stay untouched.
    if (captureTime <= 0 || picture.IsEmpty())
        return;
    const time_t seconds = captureTime;
    // The time is shown in the time zone of the machine doing the drawing.
    struct tm local {};
    if (!localtime_r(&seconds, &local))
        return;
    char text[32];
    const size_t length = strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local);
    // The format yields only ASCII digits and punctuation, so widening char by char is a correct
    // conversion.
    const std::u16string wide(text, text + length);

    // This bitmap wraps the frame's buffer without copying, so drawing changes the frame itself.
    // The buffer must not be resized while the bitmap exists, and the graphics object, declared
    // later, is destroyed first.
    Gdiplus::Bitmap bitmap(picture.width, picture.height, picture.stride, PixelFormat24bppRGB, picture.bits.data());
    std::unique_ptr<Gdiplus::Graphics> graphics(Gdiplus::Graphics::FromImage(&bitmap));
    if (!graphics)
        return;
    std::unique_ptr<Gdiplus::Font> font(new Gdiplus::Font(u"System", 32, Gdiplus::FontStyleRegular));
    // GDI+ cannot build a font from every installed face, so the generic sans serif family stands
    // in when the first choice fails.
    if (font->GetLastStatus() != Gdiplus::Ok)
        font.reset(new Gdiplus::Font(Gdiplus::FontFamily::GenericSansSerif(), 32, Gdiplus::FontStyleRegular));
    const COLORREF color = caption.Color();
    Gdiplus::SolidBrush brush(Gdiplus::Color(255, GetRValue(color), GetGValue(color), GetBValue(color)));
    Gdiplus::StringFormat format;
    format.SetAlignment(Gdiplus::StringAlignmentCenter);
    format.SetLineAlignment(Gdiplus::StringAlignmentNear);
    // The rectangle is in per cent of the frame, as the file gives it: held
    // to the frame; one that starts past the frame's edge shows nothing.
    if (caption.Left() >= 100 || caption.Top() >= 100)
        return;
    const int64_t w = picture.width;
    const int64_t h = picture.height;
    const int64_t left = std::clamp<int64_t>(caption.Left(), 0, 100);
    const int64_t top = std::clamp<int64_t>(caption.Top(), 0, 100);
    // Width is cut to what remains right of the left edge. On a 640-pixel frame, left 80 and width
    // 50 become 80 and 20: the layout starts at 512 and is 128 wide.
    const int64_t width = std::clamp<int64_t>(caption.Width(), 0, 100 - left);
    const int64_t height = std::clamp<int64_t>(caption.Height(), 0, 100 - top);
    const Gdiplus::RectF layout(static_cast<Gdiplus::REAL>(w * left / 100), static_cast<Gdiplus::REAL>(h * top / 100),
                                static_cast<Gdiplus::REAL>(w * width / 100),
                                static_cast<Gdiplus::REAL>(h * height / 100));
    graphics->DrawString(wide.c_str(), static_cast<INT>(wide.size()), font.get(), layout, &format, &brush);
}

// Returns an independent copy that the caller must delete, or null for an empty picture or a
// failed lock.
Gdiplus::Bitmap* QorPictureToBitmap(const QorFramePicture& picture)
{
    if (picture.IsEmpty() || picture.width <= 0 || picture.height <= 0)
        return nullptr;
    auto* bitmap = new Gdiplus::Bitmap(picture.width, picture.height, PixelFormat24bppRGB);
    Gdiplus::BitmapData data{};
    const Gdiplus::Rect all(0, 0, picture.width, picture.height);
    if (bitmap->LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat24bppRGB, &data) != Gdiplus::Ok) {
        delete bitmap;
        return nullptr;
    }
    // Copies row by row because the two strides may differ; only the width x 3 pixel bytes are
    // taken, not the padding.
    for (int32_t row = 0; row < picture.height; ++row)
        std::memcpy(static_cast<BYTE*>(data.Scan0) + static_cast<ptrdiff_t>(row) * data.Stride,
                    picture.bits.data() + static_cast<size_t>(row) * picture.stride,
                    static_cast<size_t>(picture.width) * 3);
    bitmap->UnlockBits(&data);
    return bitmap;
}

// Gets the PNG bytes by saving to a temporary file and reading it back; any failure gives an empty
// result.
QorPictureBytes QorPictureFromHBitmap(HBITMAP bitmap, const CString& tempFolder)
{
    QorPictureBytes bytes;
    if (!bitmap)
        return bytes;
    std::unique_ptr<Gdiplus::Bitmap> picture(Gdiplus::Bitmap::FromHBITMAP(bitmap, nullptr));
    if (!picture || picture->GetLastStatus() != Gdiplus::Ok)
        return bytes;
    CString sideFile;
    // The name is fixed, so calls sharing a folder must not overlap. A leftover file is removed
    // before saving.
    sideFile.Format("%s\\TempCur2.dat", tempFolder.GetString());
    if (FileExists(sideFile))
        DeleteFileA(sideFile);
    if (SaveImageFile(picture.get(), "image/png", sideFile)) {
        bytes.resize(GetFileLength(sideFile));
        DWORD read = 0;
        // A short read counts as failure, so a truncated PNG is never returned.
        if (bytes.empty() || !ReadFileAt(sideFile, bytes.data(), 0, static_cast<DWORD>(bytes.size()), &read) ||
            read != bytes.size())
            bytes.clear();
        DeleteFileA(sideFile);
    }
    return bytes;
}

// The caller owns the returned handle and frees it with DeleteObject; null means the bytes gave no
// picture.
HBITMAP QorPictureToHBitmap(const QorPictureBytes& picture)
{
    std::unique_ptr<Gdiplus::Image> image = LoadPicture(picture);
    if (!image)
        return nullptr;
    HBITMAP result = nullptr;
    // A GDI bitmap made this way has its transparent parts blended onto the given white
    // background.
    if (static_cast<Gdiplus::Bitmap*>(image.get())->GetHBITMAP(Gdiplus::Color(255, 255, 255), &result) !=
        Gdiplus::Ok)
        return nullptr;
    return result;
}
