// A device-independent bitmap in one heap block (a 40-byte BITMAPINFOHEADER,
// the colour table, the pixel rows), with a logical palette for its colour
// table, read from and written to ".bmp" files and drawn stretched into a
// device context. Supported depths: 1, 4, 8, 16, 24 and 32 bits per pixel;
// rows are whole 32-bit words.
//
// LoadBmp accepts only what the holder can address safely: a file holding
// both headers, a 40-byte information header, no compression, a supported
// depth, a positive size, and a colour table and rows that lie inside the
// file. Anything else is a "Read error"; errors go to the user through the
// reporter (a message box with an OK button unless a test replaces it).
#pragma once

#include "Platform/Gdi/WinGdi.h"

class CImgCenterDib {
public:
    CImgCenterDib() = default;
    // With null bits the holder is empty; otherwise as Create.
    CImgCenterDib(int width, int height, int bitCount, const RGBQUAD* colorTable, const BYTE* bits);
    ~CImgCenterDib();
    CImgCenterDib(const CImgCenterDib&) = delete;
    CImgCenterDib& operator=(const CImgCenterDib&) = delete;

    BOOL Create(int width, int height, int bitCount, const RGBQUAD* colorTable, const BYTE* bits);
    void Clear();
    BOOL LoadBmp(LPCSTR path);
    // 0 for an empty holder (nothing is written).
    BOOL SaveBmp(LPCSTR path);
    BOOL Draw(HDC dc, int x, int y, int width, int height);
    SIZE GetDimensions() const;
    static int GetColorEntryCount(int bitCount);
    void MakePalette();

    // The bytes of a row, padded to four, in 64 bits: no width overflows it.
    static int64_t RowBytes(int width, int bitCount) { return ((int64_t(width) * bitCount + 31) / 32) * 4; }

    BYTE* m_pBits = nullptr;
    RGBQUAD* m_pColorTable = nullptr;
    int m_nBitCount = 0;
    BYTE* m_pBlock = nullptr; // owned
    HPALETTE m_hPalette = nullptr;
    int m_nColorEntries = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    BITMAPINFOHEADER* m_pHeader = nullptr;

    // Shows "Read error" / "write error"; tests may replace it (null restores).
    using ErrorReporter = void (*)(const char* text);
    static void SetErrorReporter(ErrorReporter reporter);

private:
    static void ReportError(const char* text);
};
