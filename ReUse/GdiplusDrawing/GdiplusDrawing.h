// Image files through GDI+: loading pictures from files and memory, saving
// an image or a GDI bitmap with the encoder of a MIME type, converting a
// picture file with an optional crop, and resized copies. Free functions
// without state; every image handed back belongs to the caller.
//
// MIME texts: "image/bmp", "image/png", "image/jpeg" (also "image/jpg"),
// "image/gif", "image/tiff", in any letter case. The forms that take a
// mutable `char*` lower-case the caller's buffer in place (a "image/jpg"
// buffer stays "image/jpg"); the `const char*` forms work on a copy.
//
// Crop rule of the conversions: a crop of w x h takes the bottom-right
// w x h part (W - w, H - h, w, h) of a W x H picture; when both w and h are
// below 1 the whole picture is taken.
#pragma once

#include "Platform/GdiPlus/GdiPlus.h"
#include "Platform/Kernel/AfxString.h"

// A new image from a picture file (path in the program's path form). It is
// returned also when the file cannot be read, then with a failure status
// and a size of 0 x 0; null only when memory runs out.
Gdiplus::Image* LoadImageFile(CString path);
// A new image from a picture held in memory (a resource, a deciphered
// file), read through a stream on a global block; null only when memory runs out.
Gdiplus::Image* LoadImageFromMemory(const void* data, size_t size);

// The encoder of a MIME type, compared exactly: its index in the encoder
// list with its class id in *clsid, or -1 (clsid untouched).
int GetEncoderClsid(const WCHAR* mimeType, CLSID* clsid);
// The encoder's class id for a MIME type after lower-casing and reading
// "image/jpg" as "image/jpeg"; the null class id (which no encoder has)
// when there is none.
CLSID GetEncoderClsid(char* mimeType);
CLSID GetEncoderClsid(const char* mimeType);

// Saves an image with the encoder of the MIME type. TRUE only when the
// file was written; a null image, an unknown type or an unwritable path
// give FALSE and leave no file.
BOOL SaveImageFile(Gdiplus::Image* image, char* mimeType, CString path);
BOOL SaveImageFile(Gdiplus::Image* image, const char* mimeType, CString path);

// Converts a picture file into another format with the crop rule. TRUE only
// when the target was written; an unreadable source, a crop that does not
// lie inside the picture or an unknown type give FALSE and write nothing.
BOOL ConvertImageFile(const char* source, const char* target, char* mimeType, int cropWidth, int cropHeight);
BOOL ConvertImageFile(const char* source, const char* target, const char* mimeType, int cropWidth, int cropHeight);

// Asks for a target with the Save As dialog (no owner; BMP, GIF, JPEG,
// Exif, PNG and TIFF patterns) and converts the whole source picture into
// it with the MIME type of the chosen name (MimeTypeOfFileName). Always
// TRUE: a cancelled dialog, an unreadable source or a name of no encoder
// (".Exif") write nothing.
BOOL ConvertImageFileAs(CString source);

// Saves a GDI bitmap (its pixels, with the palette handle for palette
// bitmaps) with the crop rule, by MIME type or by encoder class id; results
// as ConvertImageFile.
BOOL SaveHBitmapAsImage(HBITMAP& bitmap, HPALETTE& palette, const char* target, char* mimeType, int cropWidth,
                        int cropHeight);
BOOL SaveHBitmapAsImage(HBITMAP& bitmap, HPALETTE& palette, const char* target, const char* mimeType,
                        int cropWidth, int cropHeight);
BOOL SaveHBitmapAsImage(HBITMAP& bitmap, HPALETTE& palette, const char* target, CLSID encoder, int cropWidth,
                        int cropHeight);

// The MIME type that a file name asks for: "image/" followed by the text
// after its last "." (the whole name when it has none), as typed.
CString MimeTypeOfFileName(const CString& fileName);

// A new copy of the image drawn into width x height with high-quality
// bicubic filtering (ResampleBicubic in BicubicResample.h for bitmaps), a
// 32-bit picture with alpha stored in *result. A null source, or a size no
// image can have, leaves *result as it was.
void ResizeImage(Gdiplus::Image* source, int width, int height, Gdiplus::Image** result);
