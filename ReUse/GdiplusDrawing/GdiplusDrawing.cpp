/*
 * Loads, converts, resizes and saves pictures through GDI+, with ANSI paths and MIME texts turned
 * into UTF-16 on the way. Saving by MIME text first resolves an encoder class id, where an
 * all-zero id means that none was found. File conversion and GDI bitmaps then meet in one
 * crop-and-save helper, while SaveImageFile writes its image directly. Resizing first tries the
 * project's own bicubic filter on locked pixels and falls back to GDI+ drawing. No state is kept
 * between calls, and new images are handed out as raw pointers that the caller must delete.
 */
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"

#include "Platform/ImageKit/ImageKitFilters.h"
#include "ReUse/GdiplusDrawing/BicubicResample.h"

#include "Platform/Kernel/WinStream.h"
#include "Platform/Kernel/WinText.h"
#include "ReUse/FileDialogs.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace Gdiplus;

namespace {

// An ANSI text as UTF-16 with its terminator.
std::u16string ToWide(const char* text)
{
    if (!text)
        return std::u16string();
    // A length of -1 makes the count include the terminator, so "abc" gives 4 and the string ends
    // up 3 long after the resize below.
    int count = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (count <= 0)
        return std::u16string();
    std::u16string wide(static_cast<size_t>(count), u'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), count);
    wide.resize(count - 1);
    return wide;
}

// Changes only the ASCII letters A to Z, so the result does not depend on the locale; null is
// accepted.
void LowerInPlace(char* text)
{
    for (; text && *text; ++text)
        if (*text >= 'A' && *text <= 'Z')
            *text = static_cast<char>(*text - 'A' + 'a');
}

// The MIME type the encoders know for a lower-cased text.
const char* EncoderMimeType(const char* lowered) { return std::strcmp(lowered, "image/jpg") == 0 ? "image/jpeg" : lowered; }

bool SameClsid(const CLSID& a, const CLSID& b) { return std::memcmp(&a, &b, sizeof(CLSID)) == 0; }

// Saves the crop rule's part of a picture with an encoder.
BOOL SaveCropped(Bitmap& picture, const char* target, const CLSID& encoder, int cropWidth, int cropHeight)
{
    // A picture that failed to load is caught here, so callers can pass a freshly built Bitmap
    // without checking it.
    if (picture.GetLastStatus() != Ok || !target)
        return FALSE;
    int width = static_cast<int>(picture.GetWidth()), height = static_cast<int>(picture.GetHeight());
    // Only both sides below 1 select the whole picture; a single one goes on to Clone as it is.
    if (cropWidth < 1 && cropHeight < 1) {
        cropWidth = width;
        cropHeight = height;
    }
    // The whole picture needs no copy.
    if (cropWidth == width && cropHeight == height)
        return picture.Save(ToWide(target).c_str(), &encoder, nullptr) == Ok;
    // The offsets keep the bottom-right corner: a 30 x 20 crop of a 100 x 80 picture starts at
    // (70, 60).
    std::unique_ptr<Bitmap> part(
        picture.Clone(Rect(width - cropWidth, height - cropHeight, cropWidth, cropHeight), PixelFormatDontCare));
    if (!part)
        return FALSE;
    return part->Save(ToWide(target).c_str(), &encoder, nullptr) == Ok;
}

} // namespace

Image* LoadImageFile(CString path) { return Image::FromFile(ToWide(path).c_str(), FALSE); }

Image* LoadImageFromMemory(const void* data, size_t size)
{
    // The stream owns the block and frees it on its last release.
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, size);
    if (!block)
        return nullptr;
    if (size)
        std::memcpy(GlobalLock(block), data, size);
    IStream* stream = nullptr;
    // TRUE hands the block to the stream, but only on success; after a failure it is still owned
    // here and must be freed.
    if (FAILED(CreateStreamOnHGlobal(block, TRUE, &stream))) {
        GlobalFree(block);
        return nullptr;
    }
    Image* image = Image::FromStream(stream, FALSE);
    // Gives up this function's own reference; the stream lives on only through references the
    // image holds.
    stream->Release();
    return image;
}

int GetEncoderClsid(const WCHAR* mimeType, CLSID* clsid)
{
    UINT count = 0, size = 0;
    GetImageEncodersSize(&count, &size);
    if (size == 0 || !mimeType)
        return -1;
    // The size is in bytes and exceeds count entries, because the texts the entries point to
    // follow them in the same buffer. The class id is therefore copied out before the buffer goes.
    std::vector<BYTE> buffer(size);
    auto* encoders = reinterpret_cast<ImageCodecInfo*>(buffer.data());
    if (GetImageEncoders(count, size, encoders) != Ok)
        return -1;
    std::u16string_view wanted(mimeType);
    for (UINT i = 0; i < count; ++i) {
        if (encoders[i].MimeType && wanted == encoders[i].MimeType) {
            if (clsid)
                *clsid = encoders[i].Clsid;
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The lookup leaves clsid untouched when it fails, so the zeroed value reaches the caller as "no
// encoder".
CLSID GetEncoderClsid(char* mimeType)
{
    CLSID clsid{};
    if (!mimeType)
        return clsid;
    LowerInPlace(mimeType);
    GetEncoderClsid(ToWide(EncoderMimeType(mimeType)).c_str(), &clsid);
    return clsid;
}

CLSID GetEncoderClsid(const char* mimeType)
{
    std::string copy = mimeType ? mimeType : "";
    // data() of a non-const string is a char*, which selects the mutable overload rather than this
    // one again.
    return GetEncoderClsid(copy.data());
}

BOOL SaveImageFile(Image* image, char* mimeType, CString path)
{
    // Runs before the image check, so the caller's text is lower-cased even when the image is
    // null.
    CLSID encoder = GetEncoderClsid(mimeType);
    if (!image || SameClsid(encoder, CLSID{}))
        return FALSE;
    return image->Save(ToWide(path).c_str(), &encoder, nullptr) == Ok;
}

BOOL SaveImageFile(Image* image, const char* mimeType, CString path)
{
    std::string copy = mimeType ? mimeType : "";
    return SaveImageFile(image, copy.data(), path);
}

BOOL ConvertImageFile(const char* source, const char* target, char* mimeType, int cropWidth, int cropHeight)
{
    if (!mimeType)
        return FALSE;
    LowerInPlace(mimeType);
    CLSID encoder{};
    // The encoder is looked up before the source is opened, so an unknown type costs no file
    // access.
    if (GetEncoderClsid(ToWide(EncoderMimeType(mimeType)).c_str(), &encoder) < 0)
        return FALSE;
    Bitmap picture(ToWide(source).c_str(), FALSE);
    return SaveCropped(picture, target, encoder, cropWidth, cropHeight);
}

BOOL ConvertImageFile(const char* source, const char* target, const char* mimeType, int cropWidth, int cropHeight)
{
    std::string copy = mimeType ? mimeType : "";
    return ConvertImageFile(source, target, copy.data(), cropWidth, cropHeight);
}

BOOL ConvertImageFileAs(CString source)
{
    // Pairs of label and pattern, each ended by a null; the literal's own terminator adds the
    // second null that closes the list.
    static const char kFilter[] = "BMP(*.bmp)\0*.BMP\0GIF(*.gif)\0*.GIF\0JPEG(*.jpg)\0*.JPG\0"
                                  "Exif(*.exif)\0*.Exif\0PNG(*.png)\0*.PNG\0TIFF(*.tiff)\0*.TIFF\0";
    char target[MAX_PATH] = {};
    if (!ShowSaveFileDialog(nullptr, kFilter, target, sizeof target))
        return TRUE;
    // The sizes of -1 ask for the whole picture. A target "a.JPG" gives "image/JPG", which the
    // const overload lower-cases in a copy and maps to "image/jpeg".
    ConvertImageFile(source.GetString(), target, MimeTypeOfFileName(target).GetString(), -1, -1);
    return TRUE;
}

BOOL SaveHBitmapAsImage(HBITMAP& bitmap, HPALETTE& palette, const char* target, char* mimeType, int cropWidth,
                        int cropHeight)
{
    CLSID encoder = GetEncoderClsid(mimeType);
    return SaveHBitmapAsImage(bitmap, palette, target, encoder, cropWidth, cropHeight);
}

BOOL SaveHBitmapAsImage(HBITMAP& bitmap, HPALETTE& palette, const char* target, const char* mimeType,
                        int cropWidth, int cropHeight)
{
    std::string copy = mimeType ? mimeType : "";
    return SaveHBitmapAsImage(bitmap, palette, target, copy.data(), cropWidth, cropHeight);
}

// The other two overloads end here, so the check for a null class id also covers MIME texts
// without an encoder.
BOOL SaveHBitmapAsImage(HBITMAP& bitmap, HPALETTE& palette, const char* target, CLSID encoder, int cropWidth,
                        int cropHeight)
{
    if (SameClsid(encoder, CLSID{}))
        return FALSE;
    Bitmap picture(bitmap, palette);
    return SaveCropped(picture, target, encoder, cropWidth, cropHeight);
}

CString MimeTypeOfFileName(const CString& fileName)
{
    int dot = fileName.ReverseFind('.');
    // "photo.old.PNG" gives "image/PNG"; the case is left for the encoder lookup to lower.
    return CString("image/") + (dot >= 0 ? fileName.Mid(dot + 1) : fileName);
}

namespace {

// The source drawn into width x height by ResampleBicubic, through its
// premultiplied pixels; null when the source cannot be read that way. An
// opaque picture's pixels are their own premultiplied ones, and so are
// those of the copy.
Image* ResampledCopy(Image* source, int width, int height)
{
    // Only bitmaps have pixels to lock; other kinds of image return null and take the drawing path
    // in ResizeImage.
    auto* bitmap = dynamic_cast<Bitmap*>(source);
    if (!bitmap || width < 1 || height < 1 || bitmap->GetWidth() == 0 || bitmap->GetHeight() == 0)
        return nullptr;
    auto resized = std::make_unique<Bitmap>(width, height, PixelFormat32bppARGB);
    if (resized->GetLastStatus() != Ok)
        return nullptr;
    Rect whole(0, 0, static_cast<INT>(bitmap->GetWidth()), static_cast<INT>(bitmap->GetHeight()));
    BitmapData in;
    PixelFormat format = PixelFormat32bppARGB;
    if (bitmap->LockBits(&whole, ImageLockModeRead, format, &in) != Ok)
        return nullptr;
    // The first lock reads plain ARGB to test for opacity. With transparency the source is locked
    // again as premultiplied, since filtering plain colours would let those of transparent pixels
    // bleed into their neighbours.
    if (!ImageKit::IsOpaque(ImageKit::Image32(static_cast<BYTE*>(in.Scan0), static_cast<int>(in.Width),
                                              static_cast<int>(in.Height), in.Stride))) {
        bitmap->UnlockBits(&in);
        format = PixelFormat32bppPARGB;
        if (bitmap->LockBits(&whole, ImageLockModeRead, format, &in) != Ok)
            return nullptr;
    }
    Rect all(0, 0, width, height);
    BitmapData out;
    // The target is locked in the format the source ended up with, so GDI+ converts premultiplied
    // results back to the bitmap's plain ARGB on unlocking.
    const bool locked = resized->LockBits(&all, ImageLockModeWrite, format, &out) == Ok;
    if (locked) {
        GdiplusDrawing::ResampleBicubic(static_cast<const BYTE*>(in.Scan0), whole.Width, whole.Height, in.Stride,
                                        static_cast<BYTE*>(out.Scan0), width, height, out.Stride);
        resized->UnlockBits(&out);
    }
    // Reached whether or not the target could be locked, so the source never stays locked.
    bitmap->UnlockBits(&in);
    return locked ? resized.release() : nullptr;
}

} // namespace

void ResizeImage(Image* source, int width, int height, Image** result)
{
    if (!source || !result)
        return;
    // An image that *result already points to is overwritten, not deleted; freeing it is up to the
    // caller.
    if (Image* resampled = ResampledCopy(source, width, height)) {
        *result = resampled;
        return;
    }
    // A blank picture of the size in the source's format, and a 32-bit copy
    // of it that can be drawn on.
    Bitmap blank(width, height, source->GetPixelFormat());
    std::unique_ptr<Image> resized(blank.GetThumbnailImage(width, height, nullptr, nullptr));
    if (!resized)
        return;
    // The picture stays owned by the unique_ptr until drawing is done, so an early return frees it
    // and leaves *result alone.
    Graphics graphics(resized.get());
    if (graphics.GetLastStatus() != Ok)
        return;
    // Must precede DrawImage, which scales with the mode set at that moment.
    graphics.SetInterpolationMode(InterpolationModeHighQualityBicubic);
    graphics.DrawImage(source, Rect(0, 0, width, height));
    *result = resized.release();
}
