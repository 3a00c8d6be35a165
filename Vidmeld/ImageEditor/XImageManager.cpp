#include "Vidmeld/ImageEditor/XImageManager.h"

#include "Platform/Gdi/DibSection.h"
#include "Platform/ImageKit/ImageKitFilters.h"

#include <cstring>
#include <memory>

CXImageManager::~CXImageManager()
{
    m_pParams = nullptr;
    m_pImage = nullptr;
    m_nCommand = 0;
    m_nPointCount = 0;
    m_pPoints = nullptr;
}

int CXImageManager::LoadFromHBITMAP(HBITMAP* bitmap)
{
    delete m_pImage;
    m_pImage = nullptr;
    if (!bitmap || !*bitmap)
        return 0;
    BITMAP description{};
    if (GetObject(*bitmap, sizeof(description), &description) == 0 || description.bmWidth <= 0 ||
        description.bmHeight <= 0)
        return 0;
    auto image = std::make_unique<ImageKit::Image32>(description.bmWidth, description.bmHeight);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = description.bmWidth;
    info.bmiHeader.biHeight = -description.bmHeight; // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC dc = CreateCompatibleDC(nullptr);
    const int lines = GetDIBits(dc, *bitmap, 0, UINT(description.bmHeight), image->Row(0), &info, DIB_RGB_COLORS);
    DeleteDC(dc);
    if (lines != description.bmHeight)
        return 0;
    // No transparency: every pixel is opaque.
    for (int y = 0; y < image->Height(); ++y) {
        BYTE* p = image->Row(y);
        for (int x = 0; x < image->Width(); ++x)
            p[4 * x + 3] = 255;
    }
    m_pImage = image.release();
    return 1;
}

HBITMAP CXImageManager::MakeBitmap(HDC, int) const
{
    if (!m_pImage || m_pImage->IsEmpty())
        return nullptr;
    const BITMAPINFO info = TopDownDibInfo32(m_pImage->Width(), m_pImage->Height());
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) {
        if (bitmap)
            DeleteObject(bitmap);
        return nullptr;
    }
    const size_t rowBytes = static_cast<size_t>(m_pImage->Width()) * 4;
    for (int y = 0; y < m_pImage->Height(); ++y)
        std::memcpy(static_cast<BYTE*>(bits) + rowBytes * size_t(y), m_pImage->Row(y), rowBytes);
    return bitmap;
}

int CXImageManager::RunFilter(int)
{
    if (!m_pImage)
        return 0;
    switch (m_nCommand) {
    case kTwirlCommand:
        ImageKit::CircleTransform(*m_pImage, 2, 0, 100);
        return 1;
    default:
        return 0;
    }
}
