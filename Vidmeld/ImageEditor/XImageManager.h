// The image editor's command runner: holds one kit image and runs one
// image-editor command, chosen by its numeric id, on it. The video effects
// use it to turn a bitmap handle into a kit image and back.
#pragma once

#include "Platform/Gdi/WinGdi.h"
#include "Platform/ImageKit/KitImage.h"

// The values of the filter dialogs (filled by the image editor's panel).
struct FilterParams;

class CXImageManager {
public:
    // The twirl of the filter menu: circle transform type 2, radius 0,
    // coefficient 100; reads no parameters.
    static constexpr int kTwirlCommand = 32906;

    CXImageManager() = default;
    // Releases nothing: the held image belongs to whoever takes it from
    // m_pImage (the caller frees it).
    virtual ~CXImageManager();
    CXImageManager(const CXImageManager&) = delete;
    CXImageManager& operator=(const CXImageManager&) = delete;

    // Frees the image held before and holds a new true-colour kit image made
    // from the handle (which stays the caller's; no palette, no
    // transparency); 0 when the handle is null or not a bitmap (nothing is
    // held then).
    int LoadFromHBITMAP(HBITMAP* bitmap);
    // A new bitmap handle of the held image at its depth (the caller deletes
    // it); null without an image.
    HBITMAP MakeBitmap(HDC dc = nullptr, int transparent = 0) const;
    // Runs command m_nCommand on the held image; non-zero when it ran. An
    // id that is not handled leaves the image untouched and answers 0.
    int RunFilter(int reserved = 0);

    FilterParams* m_pParams = nullptr;
    ImageKit::KitImage* m_pImage = nullptr;
    int m_nCommand = 0;
    int m_nPointCount = 0;
    int* m_pPoints = nullptr;
};
