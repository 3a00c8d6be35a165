// Further bitmap utilities: a palette-based banded gradient, icon pictures
// as bitmaps and ".bmp" images, a comparison
// of two bitmaps through their ".bmp" files, and pixel effects (grey
// speckles along a box's border, colour noise, a grid with handles).
#pragma once

#include "Platform/Kernel/AfxTypes.h"
#include "Platform/Kernel/AfxString.h"
#include "Platform/Gdi/WinGdi.h"

class CDC;

// A 236-entry palette ramping from black to full intensity in the channels
// whose flag is set (bit 0 red, bit 1 green, bit 2 blue); null when no
// palette can be made.
HPALETTE CreateRampPalette(int colourFlags);

// Fills the box with n bands of stepped palette-relative colours: kinds 0
// and 1 stack horizontal bands from the top, kinds 2 and 3 place vertical
// bands from the left; kinds 1 and 3 run the levels backwards. Band 0 is
// only outlined as a rounded rectangle, the last band gets one before its
// fill. The palette form draws with CreateRampPalette(flags) realised on
// the context and returns whether that palette was deleted afterwards.
void FillBandedGradient(HDC dc, RECT* box, int bandCount, int kind, int colourFlags);
BOOL FillBandedGradientWithPalette(HDC dc, RECT* box, int bandCount, int kind, int colourFlags);

// An icon's or cursor's picture (its mask ANDed, then its colours XORed) on
// a new screen-compatible bitmap as wide and high as the mask is wide;
// null for no icon.
HBITMAP IconToBitmap(HICON icon);
// The ".bmp" file image of the icon's picture on white: at most *count
// bytes copied to the buffer, *count set to the number copied. FALSE for
// no icon.
BOOL IconToBmpBytes(HICON icon, int* count, BYTE* buffer);
// Writes that file image to "myarrow.bmp" in the temporary folder (a name
// unique to the process) and returns its path; empty for no icon.
CString DumpIconToFile(HICON icon, CString unused);

// Saves both bitmaps as ".bmp" files in the temporary folder (names unique
// to the process) and compares the files: TRUE when they differ in length
// or content, FALSE when they are equal or cannot be written or read. The
// files are left for inspection.
BOOL CompareBitmapsByFile(HBITMAP first, HBITMAP second, CString unused);

// Paints the pixels within 4 of the box's edges a random grey from 200 to 255.
void SpeckleRect(CDC* dc, RECT* box);

// Adds to every channel of every pixel in the box a random amount from
// -amount / 2 to amount / 2, clamped to 0 to 255.
void AddRectNoise(CDC* dc, RECT* box, int amount);

// Copies the area of the box's size at (x, y) back onto itself in square
// tiles of the given size, in a random order (a tiled reveal).
void CopyRectInTiles(CDC* dc, CRect* box, int x, int y, int tileSize);

// Divides the box into columns x rows cells: every grid line is drawn black
// with a white line one pixel after it (below a horizontal line, right of a
// vertical one), and every grid point gets a red circle of the handle size.
void DrawHandleGrid(CDC* dc, CRect* box, int handleSize, int columns, int rows);

// The 32-bit form of WriteBmpFile (ScreenCapture.h): a ".bmp" file of
// |height| rows of bytesPerRow bytes each, at 32 bits per pixel, the rows as
// the caller stored them (a negative height keeps top-down rows). FALSE when
// the file cannot be created, for a negative row length, missing pixels or
// an image beyond 2 GB.
BOOL WriteBmpFile(LPCSTR path, int width, int height, int bytesPerRow, const void* pixels);
