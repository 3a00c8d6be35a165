// The graphics device interface on memory: device contexts, bitmaps and
// device-independent bitmaps, pens, brushes, fonts, regions and paths, with
// the names, structures and pixel conventions of the Windows API. Integer
// figures exclude their right and bottom edges, and a line leaves out its
// last pixel, exactly as the original does.
//
// Device contexts draw on a pixel surface: a memory context on the bitmap
// selected into it, the screen context on the memory screen (a 32-bit
// surface standing in for the display). Coordinates follow MM_TEXT with
// window and viewport origins; clip regions are in device coordinates.
#pragma once

#include "Platform/Kernel/WinFont.h"
#include "Platform/Kernel/WinTypes.h"

// ---------------------------------------------------------------- structures

typedef USHORT COLOR16;
typedef void* PVOID;

// Blue lies first in memory, so the four bytes read as a little-endian DWORD give 0x00RRGGBB,
// while a COLORREF is 0x00BBGGRR. Pure red is the bytes 00 00 FF 00 here, but RGB(255, 0, 0) is
// 0x000000FF. Convert field by field, or red and blue change places.
typedef struct tagRGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
} RGBQUAD, *LPRGBQUAD;

typedef struct tagBITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    // The sign gives the row order: positive means the bottom row comes first in memory, negative
    // the top row. Take the absolute value before computing sizes. Each row is padded to four
    // bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 * 4 = 32 bytes.
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    // Zero does not mean an empty table: at 8 bits or fewer it stands for the full 1 << biBitCount
    // entries, so code that locates the pixels behind the table has to expand it first.
    DWORD biClrUsed;
    DWORD biClrImportant;
} BITMAPINFOHEADER, *LPBITMAPINFOHEADER, *PBITMAPINFOHEADER;

// The colour table runs on past its one declared entry, so sizeof covers only the first colour. An
// 8-bit bitmap with a full table needs 40 + 256 * 4 = 1064 bytes, not 44.
typedef struct tagBITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
} BITMAPINFO, *LPBITMAPINFO, *PBITMAPINFO;

#pragma pack(push, 2)
// The two-byte packing puts bfSize at offset 2 and bfOffBits at 10, as in a bitmap file. With
// natural alignment two bytes of padding would follow bfType, and a header read straight from a
// file would be shifted from there on.
typedef struct tagBITMAPFILEHEADER {
    WORD bfType;
    DWORD bfSize;
    WORD bfReserved1;
    WORD bfReserved2;
    DWORD bfOffBits;
} BITMAPFILEHEADER, *LPBITMAPFILEHEADER, *PBITMAPFILEHEADER;
#pragma pack(pop)

// These sizes hold only while LONG and DWORD are 32 bits wide; a LONG that followed a 64-bit long
// would stop the build here instead of misreading bitmaps at run time.
static_assert(sizeof(RGBQUAD) == 4, "RGBQUAD keeps the Windows layout");
static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER keeps the Windows layout");
static_assert(sizeof(BITMAPINFO) == 44, "BITMAPINFO keeps the Windows layout");
static_assert(sizeof(BITMAPFILEHEADER) == 14, "BITMAPFILEHEADER keeps the Windows layout");

// The pointer at the end makes the size depend on the platform, 24 bytes with 32-bit pointers and
// 32 with 64-bit ones, so pass sizeof(BITMAP) and never a fixed number.
typedef struct tagBITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
} BITMAP, *PBITMAP, *LPBITMAP;

// The BITMAP must stay the first member: a pointer to this structure can then also be read as a
// pointer to a plain BITMAP.
typedef struct tagDIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3];
    HANDLE dshSection;
    DWORD dsOffset;
} DIBSECTION, *LPDIBSECTION, *PDIBSECTION;

typedef struct tagLOGPEN {
    UINT lopnStyle;
    // A POINT, though a pen has a single width: x carries it and y is ignored.
    POINT lopnWidth;
    COLORREF lopnColor;
} LOGPEN, *PLOGPEN, *LPLOGPEN;

typedef struct tagLOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    // The meaning follows lbStyle: an HS_ number for BS_HATCHED, a bitmap handle for BS_PATTERN, a
    // pointer to a packed bitmap for BS_DIBPATTERNPT. The type is as wide as a pointer so that the
    // last two fit; narrowing it to a DWORD would cut them on 64-bit platforms.
    ULONG_PTR lbHatch;
} LOGBRUSH, *PLOGBRUSH, *LPLOGBRUSH;

// Red comes first here and blue first in RGBQUAD, so a palette cannot be copied into a bitmap's
// colour table as raw bytes.
typedef struct tagPALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
} PALETTEENTRY, *PPALETTEENTRY, *LPPALETTEENTRY;

// Like BITMAPINFO, this is allocated by entry count: 256 entries take 4 + 256 * 4 = 1028 bytes,
// although sizeof is 8.
typedef struct tagLOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
} LOGPALETTE, *PLOGPALETTE, *LPLOGPALETTE;

typedef struct _BLENDFUNCTION {
    BYTE BlendOp;
    BYTE BlendFlags;
    BYTE SourceConstantAlpha;
    BYTE AlphaFormat;
} BLENDFUNCTION, *PBLENDFUNCTION;

// Colour channels have 16 bits with the usual 8-bit value in the high byte: 0x80 becomes 0x8000.
// Left unshifted, 0x80 is almost black.
typedef struct _TRIVERTEX {
    LONG x;
    LONG y;
    COLOR16 Red;
    COLOR16 Green;
    COLOR16 Blue;
    COLOR16 Alpha;
} TRIVERTEX, *PTRIVERTEX;

// The members are indices into the vertex array handed to GradientFill, not coordinates, and must
// stay below its vertexCount.
typedef struct _GRADIENT_RECT {
    ULONG UpperLeft;
    ULONG LowerRight;
} GRADIENT_RECT, *PGRADIENT_RECT;

typedef struct _GRADIENT_TRIANGLE {
    ULONG Vertex1;
    ULONG Vertex2;
    ULONG Vertex3;
} GRADIENT_TRIANGLE, *PGRADIENT_TRIANGLE;

// tmHeight is tmAscent + tmDescent and already contains the internal leading; the external leading
// lies outside it. With ascent 13, descent 3 and external leading 1 a cell is 16 high, and the
// next line of text starts 17 further down.
typedef struct tagTEXTMETRICA {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
} TEXTMETRICA, *LPTEXTMETRICA;
typedef TEXTMETRICA TEXTMETRIC;
typedef LPTEXTMETRICA LPTEXTMETRIC;

// The first index is the input axis: eM11 and eM12 are where the unit x vector goes. With eM12 =
// 1, eM21 = -1 and eM11 = eM22 = 0 the point (10, 0) maps to (0, 10), a quarter turn clockwise on
// the screen because y grows down. eDx and eDy move points but leave lengths alone, which is why
// DeviceLength in TurnedFigures.cpp omits them.
typedef struct tagXFORM {
    FLOAT eM11;
    FLOAT eM12;
    FLOAT eM21;
    FLOAT eM22;
    FLOAT eDx;
    FLOAT eDy;
} XFORM, *PXFORM, *LPXFORM;

typedef struct _RGNDATAHEADER {
    DWORD dwSize;
    DWORD iType;
    DWORD nCount;
    DWORD nRgnSize;
    RECT rcBound;
} RGNDATAHEADER, *PRGNDATAHEADER;

// The rectangles follow the header from Buffer on, so the size depends on their number: three need
// 32 + 3 * 16 = 80 bytes.
typedef struct _RGNDATA {
    RGNDATAHEADER rdh;
    char Buffer[1];
} RGNDATA, *PRGNDATA, *LPRGNDATA;

// ----------------------------------------------------------------- constants

#define CLR_INVALID 0xFFFFFFFFu
#define GDI_ERROR 0xFFFFFFFFu
// This failure value is not null, so a plain null test lets it through. The cast by way of
// intptr_t extends the sign to the full width of a pointer.
#define HGDI_ERROR (reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(-1)))
// The top byte 0x01 marks an index instead of a colour. The cast to WORD keeps a large index out
// of that byte: 0x10005 becomes 0x01000005. GetRValue on such a value would return the low byte of
// the index, not a red level.
#define PALETTEINDEX(i) ((COLORREF)(0x01000000 | (DWORD)(WORD)(i)))
#define PALETTERGB(r, g, b) (0x02000000 | RGB(r, g, b))

// Object types (GetObjectType).
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
// A memory context has a type of its own, so a test for "is this a device context" has to accept
// both OBJ_DC and OBJ_MEMDC.
#define OBJ_MEMDC 10

// Stock objects.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
// The numbers skip 9, so a table indexed by stock object has a hole there.
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17
#define DC_BRUSH 18
#define DC_PEN 19

// Bitmap compression and colour usage.
#define BI_RGB 0L
#define BI_RLE8 1L
#define BI_RLE4 2L
// Three DWORD masks for red, green and blue stand behind the 40-byte header, ahead of any colour
// table, which moves the pixels 12 bytes further on.
#define BI_BITFIELDS 3L
#define DIB_RGB_COLORS 0
// The table then holds 16-bit palette indices instead of RGBQUADs: 256 entries take 512 bytes, not
// 1024, and the pixels of a packed bitmap start earlier to match.
#define DIB_PAL_COLORS 1
#define CBM_INIT 0x04L

// Ternary raster operations.
#define SRCCOPY 0x00CC0020u
// Bits 16 to 23 are the truth table of the operation, found by applying it to pattern 0xF0, source
// 0xCC and destination 0xAA. Here 0xCC | 0xAA = 0xEE; SRCAND gives 0xCC & 0xAA = 0x88 and
// SRCINVERT 0xCC ^ 0xAA = 0x66.
#define SRCPAINT 0x00EE0086u
#define SRCAND 0x008800C6u
#define SRCINVERT 0x00660046u
#define SRCERASE 0x00440328u
#define NOTSRCCOPY 0x00330008u
#define NOTSRCERASE 0x001100A6u
#define MERGECOPY 0x00C000CAu
#define MERGEPAINT 0x00BB0226u
// An operation needs no source when its table byte r gives ((r >> 2) ^ r) & 0x33 == 0. For 0xF0
// that is (0x3C ^ 0xF0) & 0x33 = 0xCC & 0x33 = 0; for SRCCOPY's 0xCC it is 0x33, so a source is
// read.
#define PATCOPY 0x00F00021u
#define PATPAINT 0x00FB0A09u
#define PATINVERT 0x005A0049u
#define DSTINVERT 0x00550009u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u
// This and CAPTUREBLT are flags above the operation's 24 bits. Mask them off before comparing:
// SRCCOPY | CAPTUREBLT is 0x40CC0020 and equals no named operation.
#define NOMIRRORBITMAP 0x80000000u
#define CAPTUREBLT 0x40000000u

// Binary raster operations (SetROP2).
#define R2_BLACK 1
// A code minus one is the truth table of pen 1100 and destination 1010 in binary. R2_XORPEN is 7:
// 1100 ^ 1010 = 0110 = 6, plus one. R2_COPYPEN is 13: 1100 = 12, plus one.
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16

// Background modes, fill modes, stretch modes, arc directions, map modes.
#define TRANSPARENT 1
// The modes of this group all start at 1, which leaves 0 free as the failure result of setters
// that return the previous mode.
#define OPAQUE 2
#define ALTERNATE 1
// The two rules differ where an outline overlaps itself. The middle of a five-pointed star drawn
// in one stroke is circled twice in the same direction: a winding number of 2 is not zero, so
// WINDING fills it, while ALTERNATE counts an even number of crossings and leaves a hole.
#define WINDING 2
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4
#define STRETCH_ANDSCANS BLACKONWHITE
#define STRETCH_ORSCANS WHITEONBLACK
#define STRETCH_DELETESCANS COLORONCOLOR
#define STRETCH_HALFTONE HALFTONE
#define AD_COUNTERCLOCKWISE 1
// Turned::Arc always sweeps counter-clockwise and honours this value by exchanging the start and
// end points first.
#define AD_CLOCKWISE 2
#define MM_TEXT 1
#define GM_COMPATIBLE 1
#define GM_ADVANCED 2
#define MWT_IDENTITY 1
#define MWT_LEFTMULTIPLY 2
#define MWT_RIGHTMULTIPLY 3

// Pens.
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
// An extended pen style packs several fields into one DWORD: PS_GEOMETRIC | PS_ENDCAP_FLAT |
// PS_DASH is 0x00010201. Mask a field and compare it; PS_SOLID, PS_ENDCAP_ROUND and PS_COSMETIC
// are zero and cannot be found with a bit test.
#define PS_STYLE_MASK 0x0000000F
#define PS_ENDCAP_ROUND 0x00000000
#define PS_ENDCAP_SQUARE 0x00000100
#define PS_ENDCAP_FLAT 0x00000200
#define PS_ENDCAP_MASK 0x00000F00
#define PS_JOIN_ROUND 0x00000000
#define PS_JOIN_BEVEL 0x00001000
#define PS_JOIN_MITER 0x00002000
#define PS_COSMETIC 0x00000000
#define PS_GEOMETRIC 0x00010000

// Brushes.
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define BS_PATTERN 3
#define BS_DIBPATTERNPT 6
#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5

// Region results and combination modes.
#define ERROR 0
// An empty result is a success and not zero, so testing a region call for truth tells only that it
// worked, not that anything is left to draw.
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_ERROR ERROR
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5
#define RDH_RECTANGLES 1

// Flood fill.
#define FLOODFILLBORDER 0
#define FLOODFILLSURFACE 1

// Alpha blending and gradients.
#define AC_SRC_OVER 0x00
// The source's colours must already be multiplied by their alpha: red at alpha 128 is stored as
// 128, 0, 0. Stored as 255 it would come out too bright once the remaining part of the destination
// is added.
#define AC_SRC_ALPHA 0x01
#define GRADIENT_FILL_RECT_H 0x00000000
#define GRADIENT_FILL_RECT_V 0x00000001
#define GRADIENT_FILL_TRIANGLE 0x00000002

// Device capabilities.
#define DRIVERVERSION 0
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMBRUSHES 16
#define NUMPENS 18
#define NUMFONTS 22
#define NUMCOLORS 24
#define RASTERCAPS 38
#define ASPECTX 40
#define ASPECTY 42
#define ASPECTXY 44
// Turns point sizes into font heights: 10 points at 96 pixels per inch are 10 * 96 / 72 = 13.3, so
// a height of -13, negative because it names the em size and not the cell.
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define NUMRESERVED 106
#define COLORRES 108
#define VREFRESH 116
#define DESKTOPVERTRES 117
#define DESKTOPHORZRES 118
#define SHADEBLENDCAPS 120
#define DT_RASDISPLAY 1
#define RC_BITBLT 1
#define RC_BITMAP64 8
#define RC_DI_BITMAP 0x0080
#define RC_PALETTE 0x0100
#define RC_DIBTODEV 0x0200
#define RC_STRETCHBLT 0x0800
#define RC_FLOODFILL 0x1000
#define RC_STRETCHDIB 0x2000
#define SB_CONST_ALPHA 0x00000001
#define SB_PIXEL_ALPHA 0x00000002
#define SB_GRAD_RECT 0x00000010
#define SB_GRAD_TRI 0x00000020

// Text alignment, text output and DrawText formats.
#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
// Contains the bit of TA_RIGHT, just as TA_BASELINE (24) contains TA_BOTTOM (8). Mask with
// TA_CENTER or TA_BASELINE and compare the result; a test of the single bit takes centred text for
// right-aligned.
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
// With this flag bits 8 to 15 of the format carry the tab width, the same bits as the flags from
// DT_NOCLIP to DT_END_ELLIPSIS. A width of 4 is 0x400, which is also DT_CALCRECT, so those flags
// must not be read from such a format.
#define DT_TABSTOP 0x00000080
#define DT_NOCLIP 0x00000100
#define DT_EXTERNALLEADING 0x00000200
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_INTERNAL 0x00001000
#define DT_EDITCONTROL 0x00002000
#define DT_PATH_ELLIPSIS 0x00004000
#define DT_END_ELLIPSIS 0x00008000
#define DT_MODIFYSTRING 0x00010000
#define DT_WORD_ELLIPSIS 0x00040000
#define DT_HIDEPREFIX 0x00100000
#define DT_PREFIXONLY 0x00200000

// Font creation values beside those of the logical font header.
#define FW_EXTRALIGHT 200
#define FW_REGULAR 400
#define FW_DEMIBOLD 600
#define FW_EXTRABOLD 800
#define FW_ULTRABOLD 800
#define FW_BLACK 900
#define OEM_CHARSET 255
#define OUT_DEFAULT_PRECIS 0
#define OUT_TT_PRECIS 4
#define OUT_TT_ONLY_PRECIS 7
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
// The one quality for which PangoState::Prepare turns smoothing off; the others,
// ANTIALIASED_QUALITY and CLEARTYPE_QUALITY included, share the grey-smoothed context.
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#define CLEARTYPE_QUALITY 5
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
// The family sits in the high four bits and the pitch in the low ones, so both fit into
// lfPitchAndFamily: FF_MODERN | FIXED_PITCH is 0x31.
#define FF_DONTCARE (0 << 4)
#define FF_ROMAN (1 << 4)
#define FF_SWISS (2 << 4)
#define FF_MODERN (3 << 4)
#define FF_SCRIPT (4 << 4)
#define FF_DECORATIVE (5 << 4)
// The name reads backwards: in tmPitchAndFamily a set bit means variable pitch, a clear one fixed
// pitch.
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_TRUETYPE 0x04

// ------------------------------------------------------------------- objects

HGDIOBJ GetStockObject(int object);
// Returns the object that was selected before. Keep it and select it back before deleting your
// own; for a region the result is a region code such as SIMPLEREGION, not a handle.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Deleting an object still selected into a context fails for a bitmap;
// a pen, brush or font stays in use by the context until replaced.
BOOL DeleteObject(HGDIOBJ object);
int GetObjectA(HGDIOBJ object, int size, LPVOID buffer);
// As a macro this renames every later use of the word, class members included, so a foreign header
// with a GetObject of its own has to be included before this one. The same goes for DrawText,
// TextOut and the other aliases below.
#define GetObject GetObjectA
DWORD GetObjectType(HGDIOBJ object);
HGDIOBJ GetCurrentObject(HDC dc, UINT type);

HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* pen);
HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styles);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
HBRUSH CreatePatternBrush(HBITMAP bitmap);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
// Header, colour table and pixels lie in one block without a pointer to the pixels, so their start
// follows from the header: byte 1064 for 8 bits with a full table of RGBQUADs.
HBRUSH CreateDIBPatternBrushPt(const void* packedDib, UINT usage);
COLORREF SetDCBrushColor(HDC dc, COLORREF color);
COLORREF SetDCPenColor(HDC dc, COLORREF color);
BOOL SetBrushOrgEx(HDC dc, int x, int y, LPPOINT previous);

HPALETTE CreatePalette(const LOGPALETTE* palette);
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
UINT RealizePalette(HDC dc);
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, LPPALETTEENTRY entries);
COLORREF GetNearestColor(HDC dc, COLORREF color);

// ----------------------------------------------------------- device contexts

HDC CreateCompatibleDC(HDC dc);
// "DISPLAY" (or a null driver) opens a context on the memory screen.
HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR output, const void* initData);
#define CreateDC CreateDCA
BOOL DeleteDC(HDC dc);
// The screen's context for a null window, a window's client-area context
// otherwise (from the window system's provider); released with ReleaseDC.
HDC GetDC(HWND window);
// Window contexts come from the window system, which installs this provider;
// without one a window has no context.
using WindowDCProvider = HDC (*)(HWND window);
void SetWindowDCProvider(WindowDCProvider provider);
int ReleaseDC(HWND window, HDC dc);
int GetDeviceCaps(HDC dc, int index);
// Returns the level saved, counted from 1. RestoreDC takes such a level or a negative count back
// from the top, -1 being the latest; going back to level 1 also discards the levels above it.
int SaveDC(HDC dc);
BOOL RestoreDC(HDC dc, int savedDc);

// The memory screen: the 32-bit surface behind the screen's context.
// Resizing it clears it.
void SetMemoryScreenSize(int width, int height);
SIZE GetMemoryScreenSize();
// Whoever shows the windows fills the memory screen before a screen
// context is handed out: the window system composes its windows, or grabs
// the real display. The rows are 32-bit, top-down.
using ScreenRefresher = void (*)(BYTE* bits, int width, int height, int stride);
// Rows are stride bytes apart, which need not be width * 4. DrawTextRun writes 32-bit pixels as
// blue, green, red and a zero byte.
void SetScreenRefresher(ScreenRefresher refresher);

COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
int SetROP2(HDC dc, int rop2);
int GetROP2(HDC dc);
int SetPolyFillMode(HDC dc, int mode);
int GetPolyFillMode(HDC dc);
int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);
int SetArcDirection(HDC dc, int direction);
int GetArcDirection(HDC dc);
// Failure is GDI_ERROR, because 0 is a valid previous value: TA_LEFT | TA_TOP | TA_NOUPDATECP.
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);
int SetMapMode(HDC dc, int mode);
int GetMapMode(HDC dc);
// Back to GM_COMPATIBLE only while the world transform is the identity.
int SetGraphicsMode(HDC dc, int mode);
int GetGraphicsMode(HDC dc);
// World transforms (GM_ADVANCED only): x' = x eM11 + y eM21 + eDx,
// y' = x eM12 + y eM22 + eDy; any invertible matrix. Under a turning
// matrix (rotation or shear) lines, polygons and paths map every point and
// the other figures draw their mapped outline as a polygon; text and blits
// fail rather than draw unturned.
BOOL SetWorldTransform(HDC dc, const XFORM* xform);
BOOL GetWorldTransform(HDC dc, LPXFORM xform);
// MWT_IDENTITY resets; MWT_LEFTMULTIPLY puts xform before the current
// transform, MWT_RIGHTMULTIPLY after it.
BOOL ModifyWorldTransform(HDC dc, const XFORM* xform, DWORD mode);
// result = first, then second.
BOOL CombineTransform(LPXFORM result, const XFORM* first, const XFORM* second);

// The window origin is subtracted and the viewport origin added: with viewport x 10 and window x
// 3, logical x 5 lands on device x 5 - 3 + 10 = 12.
BOOL SetViewportOrgEx(HDC dc, int x, int y, LPPOINT previous);
BOOL GetViewportOrgEx(HDC dc, LPPOINT origin);
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, LPPOINT previous);
BOOL SetWindowOrgEx(HDC dc, int x, int y, LPPOINT previous);
BOOL GetWindowOrgEx(HDC dc, LPPOINT origin);
BOOL OffsetWindowOrgEx(HDC dc, int dx, int dy, LPPOINT previous);
BOOL LPtoDP(HDC dc, LPPOINT points, int count);
BOOL DPtoLP(HDC dc, LPPOINT points, int count);

// ------------------------------------------------------------------ clipping

int SelectClipRgn(HDC dc, HRGN region);
int ExtSelectClipRgn(HDC dc, HRGN region, int mode);
// Takes logical coordinates, unlike SelectClipRgn and ExtSelectClipRgn, whose regions are in
// device coordinates; with a moved origin the same numbers clip different pixels.
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
int OffsetClipRgn(HDC dc, int dx, int dy);
int GetClipBox(HDC dc, LPRECT rect);
// 1 with a copy of the clip region, 0 when the context has none, -1 on error.
int GetClipRgn(HDC dc, HRGN region);
BOOL PtVisible(HDC dc, int x, int y);

// ------------------------------------------------------------------- regions

HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
HRGN CreateEllipticRgnIndirect(const RECT* rect);
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height);
HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode);
HRGN CreatePolyPolygonRgn(const POINT* points, const INT* counts, int polygons, int fillMode);
BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom);
// The destination must be an existing region, whose old contents are replaced; it may also be one
// of the sources. RGN_DIFF depends on the order, source1 without source2, and RGN_COPY uses
// source1 alone.
int CombineRgn(HRGN destination, HRGN source1, HRGN source2, int mode);
BOOL EqualRgn(HRGN a, HRGN b);
int OffsetRgn(HRGN region, int dx, int dy);
int GetRgnBox(HRGN region, LPRECT rect);
BOOL PtInRegion(HRGN region, int x, int y);
BOOL RectInRegion(HRGN region, const RECT* rect);
DWORD GetRegionData(HRGN region, DWORD size, LPRGNDATA data);
BOOL PaintRgn(HDC dc, HRGN region);
BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush);
BOOL FrameRgn(HDC dc, HRGN region, HBRUSH brush, int width, int height);
BOOL InvertRgn(HDC dc, HRGN region);

// --------------------------------------------------------------------- paths

BOOL BeginPath(HDC dc);
BOOL EndPath(HDC dc);
BOOL AbortPath(HDC dc);
BOOL CloseFigure(HDC dc);
HRGN PathToRegion(HDC dc);
BOOL FillPath(HDC dc);
BOOL StrokePath(HDC dc);
BOOL StrokeAndFillPath(HDC dc);
BOOL SelectClipPath(HDC dc, int mode);

// -------------------------------------------------------------------- shapes

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
BOOL SetPixelV(HDC dc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC dc, int x, int y);
BOOL MoveToEx(HDC dc, int x, int y, LPPOINT previous);
BOOL GetCurrentPositionEx(HDC dc, LPPOINT position);
// The current position moves to the end point although that pixel stays unpainted, so joined
// segments paint each corner once: (0, 0) to (3, 0) covers x 0, 1 and 2, and the next line begins
// by painting 3.
BOOL LineTo(HDC dc, int x, int y);
BOOL Polyline(HDC dc, const POINT* points, int count);
BOOL PolylineTo(HDC dc, const POINT* points, DWORD count);
BOOL PolyPolyline(HDC dc, const POINT* points, const DWORD* counts, DWORD polylines);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
BOOL Polygon(HDC dc, const POINT* points, int count);
BOOL PolyPolygon(HDC dc, const POINT* points, const INT* counts, int polygons);
// Start and end only give directions from the centre and need not lie on the ellipse. In the box
// 0, 0, 100, 100, start (100, 50) and end (50, 0) are the angles 0 and 90 degrees:
// counter-clockwise the upper right quarter is drawn, with AD_CLOCKWISE the other three.
BOOL Arc(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
BOOL Pie(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
BOOL Chord(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
BOOL FloodFill(HDC dc, int x, int y, COLORREF color);
BOOL ExtFloodFill(HDC dc, int x, int y, COLORREF color, UINT type);
// Rectangle fills of the window interface: FillRect and FrameRect paint
// with the brush as PATCOPY, InvertRect inverts; right and bottom excluded.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL InvertRect(HDC dc, const RECT* rect);
// Drawn by inverting, so a second call with the same rectangle removes the first; calls have to
// come in pairs.
BOOL DrawFocusRect(HDC dc, const RECT* rect);

// ------------------------------------------------------- bitmaps and blits

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits);
HBITMAP CreateBitmapIndirect(const BITMAP* bitmap);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// The pixel memory returned through bits belongs to the bitmap when no section is given, so the
// pointer must not be used after DeleteObject.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage);
LONG GetBitmapBits(HBITMAP bitmap, LONG size, LPVOID bits);
LONG SetBitmapBits(HBITMAP bitmap, DWORD size, const void* bits);
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info, UINT usage);
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);
int SetDIBitsToDevice(HDC dc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc, UINT start,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);
int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colors);
UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colors);

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop);
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                int srcHeight, DWORD rop);
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
BOOL AlphaBlend(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                int srcHeight, BLENDFUNCTION blend);
BOOL TransparentBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                    int srcHeight, UINT transparent);
// The mode alone tells how mesh is read: GRADIENT_RECT entries of 8 bytes for the two rectangle
// modes, GRADIENT_TRIANGLE entries of 12 for triangles. A mode that does not match the array takes
// its indices from the wrong places.
BOOL GradientFill(HDC dc, PTRIVERTEX vertices, ULONG vertexCount, PVOID mesh, ULONG meshCount, ULONG mode);

// ------------------------------------------------------------ fonts and text

HFONT CreateFontIndirectA(const LOGFONTA* font);
#define CreateFontIndirect CreateFontIndirectA
// The sign of height matters as in PangoState::Prepare: -16 asks for an em of 16 pixels, 16 for a
// cell whose ascent and descent add up to 16, which gives smaller letters in most fonts.
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCSTR faceName);
#define CreateFont CreateFontA
BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length);
#define TextOut TextOutA
BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length, const INT* dx);
#define ExtTextOut ExtTextOutA
int DrawTextA(HDC dc, LPCSTR text, int length, LPRECT rect, UINT format);
#define DrawText DrawTextA
BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, LPSIZE size);
#define GetTextExtentPoint32 GetTextExtentPoint32A
#define GetTextExtentPoint GetTextExtentPoint32A
BOOL GetTextMetricsA(HDC dc, LPTEXTMETRICA metrics);
#define GetTextMetrics GetTextMetricsA
int GetTextFaceA(HDC dc, int size, LPSTR faceName);
#define GetTextFace GetTextFaceA
int SetTextCharacterExtra(HDC dc, int extra);
int GetTextCharacterExtra(HDC dc);
