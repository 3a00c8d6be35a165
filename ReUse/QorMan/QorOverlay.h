// What a recording draws over its frames and how its pictures travel:
// the overlay text and picture of QorUserInfo, the recorded cursor with its
// style and click marks, the marker picture, and the capture-time caption;
// and the conversions between the PNG bytes of the image tables and the
// GDI and GDI+ pictures that writers and players hand around.
#pragma once

#include "Platform/GdiPlus/GdiPlus.h"
#include "ReUse/QorMan/Common/QorFileDataManager.h"

struct QorFramePicture;

// Draws the overlays on the device context inside target: the text when
// its flag is 1, the overlay picture, the cursor with its style, the
// marker. Pictures are PNG or any image file's bytes; black is
// transparent in cursor and marker pictures.
// stylePicture may be null (the style has no picture of its own).
void DrawUserInfoText(HDC dc, const CRect& target, const QorUserInfo& info, const QorPictureBytes& overlayPicture,
                      const QorVideoHeader& video, const QorPictureList& cursorPictures,
                      const QorCursorStyle& style, const QorPictureBytes* stylePicture, const QorFrameCursor& cursor,
                      const QorPictureList& markerPictures, uint8_t marker);

// Draws the recorded cursor at its per-mille position inside target: its
// picture at its own size for a style whose key is negative, else the
// style's picture (or the listed one) stretched to the style's size with
// the style's halo and the click state's mark.
void DrawQorCursor(HDC dc, const CRect& target, const QorPictureList& cursorPictures, const QorCursorStyle& style,
                   const QorPictureBytes* stylePicture, const QorFrameCursor& cursor);

// Draws the capture time (seconds since 1970, local time) onto the frame as
// the time-caption block places and colours it; nothing for a time <= 0.
void DrawQorCaptureTime(QorFramePicture& picture, int32_t captureTime, const QorTimeCaption& caption);

// A new 24-bit GDI+ bitmap holding the frame; null for an empty frame.
Gdiplus::Bitmap* QorPictureToBitmap(const QorFramePicture& picture);

// The PNG bytes of a GDI bitmap, made through a side file in tempFolder;
// empty when the bitmap cannot be saved.
QorPictureBytes QorPictureFromHBitmap(HBITMAP bitmap, const CString& tempFolder);
// A new GDI bitmap of an image table's picture on a white background; null
// when the bytes are not a picture.
HBITMAP QorPictureToHBitmap(const QorPictureBytes& picture);
