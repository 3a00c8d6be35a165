/*
 * Builds an uncompressed, bottom-up bitmap in one heap block, either from the caller's arrays or
 * from a .bmp file, and saves, draws or measures it from there. Create and LoadBmp both empty the
 * holder, fill a new block and then point the header, colour table and pixel fields into it, so
 * those pointers live only as long as the block. Depths with a colour table also get a GDI
 * palette, which Draw selects around the stretch. On an empty holder, saving and drawing return
 * FALSE and the size is 0 x 0.
 */
#include "ReUse/ImageSpecial/ImgCenterDib.h"

#include "Platform/Afx/AfxWin.h"
#include "Platform/Kernel/WinFile.h"
#include "ReUse/ImageSpecial/AssertReport.h"

#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace {

// One reporter serves all holders in the process; null means the message box.
CImgCenterDib::ErrorReporter g_reporter = nullptr;

// Put together byte by byte, the little-endian fields of a file read the same at any alignment:
// the bytes 0x42, 0x4D give 0x4D42.
uint16_t Load16(const BYTE* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t LoadUnsigned32(const BYTE* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
void Store16(BYTE* p, uint16_t v)
{
    p[0] = BYTE(v);
    p[1] = BYTE(v >> 8);
}
void Store32(BYTE* p, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        p[k] = BYTE(v >> (8 * k));
}

// WriteFile takes a 32-bit count and may write less than asked, so the data goes out in pieces of
// at most 1 GiB and the pointer advances by what was really written. A call that succeeds but
// writes nothing counts as a failure; otherwise the loop would not end.
bool WriteAll(HANDLE file, const void* data, size_t bytes)
{
    const BYTE* p = static_cast<const BYTE*>(data);
    while (bytes > 0) {
        DWORD written = 0;
        const DWORD chunk = DWORD(std::min<size_t>(bytes, 1u << 30));
        if (!WriteFile(file, p, chunk, &written, nullptr) || written == 0)
            return false;
        p += written;
        bytes -= written;
    }
    return true;
}

} // namespace

void CImgCenterDib::SetErrorReporter(ErrorReporter reporter) { g_reporter = reporter; }

void CImgCenterDib::ReportError(const char* text)
{
    if (g_reporter)
        g_reporter(text);
    else
        AfxMessageBox(text, MB_OK);
}

CImgCenterDib::CImgCenterDib(int width, int height, int bitCount, const RGBQUAD* colorTable, const BYTE* bits)
{
    // A constructor returns no result, so a refused Create shows only as an empty holder.
    if (bits)
        Create(width, height, bitCount, colorTable, bits);
}

CImgCenterDib::~CImgCenterDib() { Clear(); }

// The result 0 covers both the depths without a table and the unsupported ones, so Create also
// tests the depth itself, and LoadBmp does so before it calls here.
int CImgCenterDib::GetColorEntryCount(int bitCount)
{
    switch (bitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    case 16:
    case 24:
    case 32: return 0;
    default: IMAGESPECIAL_ASSERT_FAILED("ImgCenterDib"); return 0;
    }
}

void CImgCenterDib::Clear()
{
    // Header, colour table and pixel pointers lie inside this block, so they are reset together
    // with it.
    delete[] m_pBlock;
    m_pBlock = nullptr;
    m_pBits = nullptr;
    m_pColorTable = nullptr;
    m_pHeader = nullptr;
    if (m_hPalette)
        DeleteObject(m_hPalette);
    m_hPalette = nullptr;
    m_nColorEntries = 0;
    m_nWidth = m_nHeight = m_nBitCount = 0;
}

BOOL CImgCenterDib::Create(int width, int height, int bitCount, const RGBQUAD* colorTable, const BYTE* bits)
{
    // The old block goes first: colorTable and bits must not point into this holder, and a refused
    // call leaves it empty.
    Clear();
    const int entries = GetColorEntryCount(bitCount);
    if (width <= 0 || height <= 0 || (entries == 0 && bitCount != 16 && bitCount != 24 && bitCount != 32) ||
        (entries > 0 && !colorTable) || !bits)
        return FALSE;
    // The block stays within 32 bits; the rows are counted against it by
    // division, so that no product of the sizes overflows.
    const int64_t rowBytes = RowBytes(width, bitCount);
    const int64_t headBytes = 40 + int64_t(entries) * 4;
    if (height > (std::numeric_limits<int32_t>::max() - headBytes) / rowBytes)
        return FALSE;
    // For 10 x 4 pixels at 24 bits, a row is (240 + 31) / 32 = 8 words or 32 bytes, so the pixels
    // take 128 bytes and the block 168.
    const int64_t pixelBytes = rowBytes * height;
    const int64_t blockBytes = headBytes + pixelBytes;
    m_pBlock = new (std::nothrow) BYTE[size_t(blockBytes)];
    if (!m_pBlock)
        return FALSE;
    m_nWidth = width;
    m_nHeight = height;
    m_nBitCount = bitCount;
    m_nColorEntries = entries;
    m_pHeader = reinterpret_cast<BITMAPINFOHEADER*>(m_pBlock);
    std::memset(m_pHeader, 0, sizeof(BITMAPINFOHEADER));
    m_pHeader->biSize = 40;
    m_pHeader->biWidth = width;
    m_pHeader->biHeight = height;
    m_pHeader->biPlanes = 1;
    m_pHeader->biBitCount = WORD(bitCount);
    m_pHeader->biCompression = BI_RGB;
    m_pHeader->biClrUsed = DWORD(entries);
    m_pHeader->biClrImportant = DWORD(entries);
    if (entries > 0) {
        m_pColorTable = reinterpret_cast<RGBQUAD*>(m_pBlock + 40);
        std::memcpy(m_pColorTable, colorTable, size_t(entries) * 4);
        MakePalette();
    }
    // With 8 bits the rows begin at 40 + 256 * 4 = 1064; without a table they follow the header at
    // 40.
    m_pBits = m_pBlock + 40 + entries * 4;
    std::memcpy(m_pBits, bits, size_t(pixelBytes));
    return TRUE;
}

// Reads m_pColorTable and m_nColorEntries, so both must be set before the call; without a table it
// returns and leaves the palette alone.
void CImgCenterDib::MakePalette()
{
    if (m_nColorEntries <= 0 || !m_pColorTable)
        return;
    if (m_nColorEntries > 256) {
        IMAGESPECIAL_ASSERT_FAILED("ImgCenterDib");
        return;
    }
    if (m_hPalette)
        DeleteObject(m_hPalette);
    m_hPalette = nullptr;
    std::vector<BYTE> block(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * size_t(m_nColorEntries), 0);
    auto* palette = reinterpret_cast<LOGPALETTE*>(block.data());
    palette->palVersion = 0x300;
    palette->palNumEntries = WORD(m_nColorEntries);
    for (int k = 0; k < m_nColorEntries; ++k) {
        palette->palPalEntry[k].peRed = m_pColorTable[k].rgbRed;
        palette->palPalEntry[k].peGreen = m_pColorTable[k].rgbGreen;
        palette->palPalEntry[k].peBlue = m_pColorTable[k].rgbBlue;
        palette->palPalEntry[k].peFlags = 0;
    }
    m_hPalette = CreatePalette(palette);
}

BOOL CImgCenterDib::LoadBmp(LPCSTR path)
{
    if (!path)
        return FALSE;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE || !file)
        return FALSE;
    // The old picture is dropped only once the file is open. A path that cannot be opened leaves
    // the holder as it was and is not reported; a later failure empties it.
    Clear();
    // For failures while the file is still open; the checks after CloseHandle clean up on their
    // own, so that the handle is not closed twice.
    auto readError = [&]() {
        CloseHandle(file);
        Clear();
        ReportError("Read error");
        return FALSE;
    };
    LARGE_INTEGER size{};
    // The lower limit is the two headers, 14 + 40 bytes; the upper one keeps the block's size and
    // the offsets into it within 32 bits.
    if (!GetFileSizeEx(file, &size) || size.QuadPart < 14 + 40 || size.QuadPart > std::numeric_limits<int32_t>::max())
        return readError();
    BYTE fileHeader[14];
    DWORD got = 0;
    if (!ReadFile(file, fileHeader, 14, &got, nullptr) || got != 14 || Load16(fileHeader) != 0x4D42)
        return readError();
    // The block leaves out the file header and so starts with the information header, the same
    // layout that Create builds.
    const size_t blockBytes = size_t(size.QuadPart) - 14;
    m_pBlock = new (std::nothrow) BYTE[blockBytes];
    if (!m_pBlock)
        return readError();
    // ReadFile may deliver less than asked, so reading goes on until the block is full; a file
    // that ends earlier is an error.
    size_t total = 0;
    while (total < blockBytes) {
        const DWORD want = DWORD(std::min<size_t>(blockBytes - total, 1u << 30));
        if (!ReadFile(file, m_pBlock + total, want, &got, nullptr) || got == 0)
            return readError();
        total += got;
    }
    CloseHandle(file);
    const BYTE* info = m_pBlock;
    const uint32_t headerSize = LoadUnsigned32(info);
    const int32_t width = int32_t(LoadUnsigned32(info + 4)), height = int32_t(LoadUnsigned32(info + 8));
    const int bitCount = Load16(info + 14);
    const uint32_t compression = LoadUnsigned32(info + 16);
    const bool depthOk = bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 ||
                         bitCount == 32;
    if (headerSize != 40 || compression != BI_RGB || !depthOk || width <= 0 || height <= 0) {
        Clear();
        ReportError("Read error");
        return FALSE;
    }
    const int entries = GetColorEntryCount(bitCount);
    // The rows must lie in what was read after the header and the colour
    // table. A row of a width below 2^31 takes less than 2^35 bytes; the
    // height is checked against the room by division, since the product of
    // the two claims may pass 64 bits.
    const int64_t room = int64_t(blockBytes) - 40 - int64_t(entries) * 4;
    const int64_t rowBytes = RowBytes(width, bitCount);
    // At 24 bits a width of 100 gives rows of 300 bytes; with 14960 bytes of room the quotient is
    // 49, so a height of 50 is refused. A file too short for its colour table makes the room
    // negative and the quotient zero or less, which refuses any positive height.
    if (height > room / rowBytes) {
        Clear();
        ReportError("Read error");
        return FALSE;
    }
    // The fields are set only after the last check, so a refused file leaves none of its sizes
    // behind.
    m_pHeader = reinterpret_cast<BITMAPINFOHEADER*>(m_pBlock);
    m_nWidth = width;
    m_nHeight = height;
    m_nBitCount = bitCount;
    m_nColorEntries = entries;
    if (entries > 0) {
        m_pColorTable = reinterpret_cast<RGBQUAD*>(m_pBlock + 40);
        MakePalette();
    }
    m_pBits = m_pBlock + 40 + entries * 4;
    return TRUE;
}

BOOL CImgCenterDib::SaveBmp(LPCSTR path)
{
    if (!m_pBlock || !path)
        return FALSE;
    HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE || !file)
        return FALSE;
    BYTE fileHeader[14] = {};
    Store16(fileHeader, 0x4D42);
    Store32(fileHeader + 2, 0); // the file size field stays 0
    // Where the pixels start: 54 without a colour table, 54 + 1024 = 1078 with 256 entries.
    Store32(fileHeader + 10, uint32_t(54 + m_nColorEntries * 4));
    // Loading and creating took no more rows than the block holds.
    const size_t pixelBytes = size_t(RowBytes(m_nWidth, m_nBitCount)) * size_t(m_nHeight);
    // The first failed write skips the rest. Bytes that a loaded file held behind its rows are not
    // written back.
    const bool ok = WriteAll(file, fileHeader, 14) && WriteAll(file, m_pBlock, 40) &&
                    (m_nColorEntries == 0 || WriteAll(file, m_pColorTable, size_t(m_nColorEntries) * 4)) &&
                    WriteAll(file, m_pBits, pixelBytes);
    CloseHandle(file);
    if (!ok) {
        ReportError("write error");
        return FALSE;
    }
    return TRUE;
}

BOOL CImgCenterDib::Draw(HDC dc, int x, int y, int width, int height)
{
    if (!m_pBlock || !dc)
        return FALSE;
    HPALETTE old = m_hPalette ? SelectPalette(dc, m_hPalette, TRUE) : nullptr;
    SetStretchBltMode(dc, COLORONCOLOR);
    // The header and the colour table lie together at the block's start, as a BITMAPINFO.
    StretchDIBits(dc, x, y, width, height, 0, 0, m_nWidth, m_nHeight, m_pBits,
                  reinterpret_cast<const BITMAPINFO*>(m_pBlock), DIB_RGB_COLORS, SRCCOPY);
    // The DC gets its former palette back, because Clear will delete this one and a palette should
    // not be deleted while a DC has it selected.
    if (old)
        SelectPalette(dc, old, TRUE);
    return TRUE;
}

SIZE CImgCenterDib::GetDimensions() const
{
    if (!m_pBlock)
        return SIZE{0, 0};
    return SIZE{m_nWidth, m_nHeight};
}
