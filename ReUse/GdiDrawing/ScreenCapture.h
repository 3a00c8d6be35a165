// Bitmap plumbing of the drawing toolkit: grabbing the screen or a device
// context into new bitmaps, device-independent bitmaps (DIBs) in global
// memory with their file header, ".bmp" files and cropping. Free functions
// without state.
//
// Operations that choose a depth by themselves ask the display: 1 bit for
// a display of 1 bit, 4 for 2 to 4, 8 for 5 to 8 and 24 above. Depths of 8
// bits or less carry a colour table of 4 * 2^bits bytes; rows are padded
// to 4 bytes. Bitmaps handed back belong to the caller (DeleteObject).
#pragma once

#include "Platform/Gdi/WinGdi.h"
#include "Platform/Kernel/AfxColl.h"
#include "Platform/Kernel/AfxString.h"
#include "Platform/Kernel/WinStream.h"

// The depth of the bitmaps written for the current display.
WORD DisplayBitmapBits();

// The part of the primary screen inside rect (cut at the screen's edges)
// as a new bitmap; null for an empty or missing rectangle. With drawCursor
// the cursor's picture is drawn with its top-left corner at the pointer.
HBITMAP CaptureScreen(RECT* rect, BOOL drawCursor);
// Like CaptureScreen without the cursor, except that with toClipboard the
// pixels come from the source bitmap (at the rectangle's clamped corner;
// undefined without a source) and the new bitmap goes onto the clipboard
// as CF_BITMAP, which then owns it. Returned in every case.
HBITMAP CaptureRectToClipboard(class CBitmap* source, RECT* rect, BOOL toClipboard);
// Puts the bitmap on the clipboard as CF_BITMAP; FALSE when the clipboard
// cannot be opened.
BOOL SetClipboardBitmap(HBITMAP bitmap);
// The area of a device context (its coordinates) as a new bitmap: a 24-bit
// bottom-up DIB section with dib set, else a bitmap compatible with source.
HBITMAP CopyDCToBitmap(HDC source, RECT* area, BOOL dib);
// The bitmap as a top-down DIB at the display's depth: the 40-byte info
// header, the colour table and the pixel rows in one movable global block,
// and the matching file header. With *block null a block is made (*block
// locked, *handle its handle); a block handed back in is reused when
// *handle says it is large enough, else it is freed and replaced. FALSE
// for a bitmap that cannot be read or a block that cannot be made.
BOOL GetBitmapDib(HBITMAP bitmap, BITMAPFILEHEADER* fileHeader, void** block, HGLOBAL* handle);
// Writes the bitmap as a ".bmp" file (bottom-up rows) at the display's
// depth or the given one. FALSE when the bitmap cannot be read or the file
// cannot be created or written.
BOOL SaveBitmapFile(HBITMAP bitmap, LPCSTR path);
BOOL SaveBitmapFile(HBITMAP bitmap, LPCSTR path, unsigned bits);
// Appends one block to the file: an int32 counting the block with itself,
// then the bitmap's ".bmp" file. FALSE when nothing could be appended.
BOOL AppendBitmapToFile(CString path, HBITMAP* bitmap);
// The top-left width x height of the screen saved as a ".bmp" file.
BOOL SaveScreenToBitmapFile(int width, int height, LPCSTR path);
// A ".bmp" file of the caller's pixel bytes as they are (no colour table,
// no padding added; a negative height keeps top-down rows).
BOOL WriteBmpFile(LPCSTR path, int width, int height, int bits, const void* pixels, int count);
// The part (left, top cut at 0) of the bitmap as a new display-compatible
// bitmap; null for a null bitmap or an empty rectangle.
HBITMAP CropBitmap(HBITMAP bitmap, RECT* rect);
// Deletes every bitmap of the list; the list keeps its handles. Returns
// the element count.
int DeleteBitmapList(CArray<HBITMAP, HBITMAP>& bitmaps);
