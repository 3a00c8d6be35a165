#include "Vidmeld/ImageEditor/XImageManager.h"

#include "Platform/ImageKit/ImageKitFilters.h"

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
    auto image = std::make_unique<ImageKit::KitImage>();
    if (!image->CreateFromHBITMAP(*bitmap))
        return 0;
    m_pImage = image.release();
    return 1;
}

HBITMAP CXImageManager::MakeBitmap(HDC dc, int transparent) const
{
    return m_pImage ? m_pImage->MakeBitmap(dc, transparent != 0) : nullptr;
}

int CXImageManager::RunFilter(int)
{
    if (!m_pImage)
        return 0;
    switch (m_nCommand) {
    case kTwirlCommand:
        return m_pImage->RunOnPixels([](ImageKit::Image32& pixels) { ImageKit::CircleTransform(pixels, 2, 0, 100); });
    default:
        return 0;
    }
}
