/*
 * Works out from a frame picture's alpha channel which pixels to clear, then clears them in a
 * thumbnail. ApplyFrameMask copies the frame's alpha out first, runs its four sets of scans on
 * that copy and only collects marks, and writes the marks to the thumbnail in one locked pass at
 * the end. SetPixelAlpha stands apart and is not used by that path.
 */
#include "ImageFrameManager.h"

#include <algorithm>
#include <vector>

namespace {

// The alpha channel of a bitmap, row after row.
std::vector<BYTE> AlphaOf(Gdiplus::Bitmap* bitmap, int width, int height)
{
    // Starts as zeros, so when the lock fails the frame reads as fully transparent.
    std::vector<BYTE> alpha(size_t(width) * size_t(height), 0);
    Gdiplus::BitmapData data{};
    Gdiplus::Rect all(0, 0, width, height);
    if (bitmap->LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok)
        return alpha;
    for (int y = 0; y < height; ++y) {
        // Stride is negative for a bitmap stored bottom-up, so the row offset is computed in a
        // signed type. A 32bppARGB pixel lies in memory as B, G, R, A, which puts alpha at byte 3.
        const BYTE* row = static_cast<const BYTE*>(data.Scan0) + ptrdiff_t(y) * data.Stride;
        for (int x = 0; x < width; ++x)
            alpha[size_t(y) * width + x] = row[x * 4 + 3];
    }
    bitmap->UnlockBits(&data);
    return alpha;
}

} // namespace

void CImageFrameManager::SetPixelAlpha(Gdiplus::Bitmap* bitmap, int x, int y, BYTE alpha)
{
    Gdiplus::Color colour;
    if (!bitmap || bitmap->GetPixel(x, y, &colour) != Gdiplus::Ok)
        return;
    bitmap->SetPixel(x, y, Gdiplus::Color(alpha, colour.GetR(), colour.GetG(), colour.GetB()));
}

void CImageFrameManager::ApplyFrameMask(Gdiplus::Bitmap* thumbnail, Gdiplus::Bitmap* frame, CRect* window)
{
    if (!thumbnail || !frame)
        return;
    const int width = int(std::min(thumbnail->GetWidth(), frame->GetWidth()));
    const int height = int(std::min(thumbnail->GetHeight(), frame->GetHeight()));
    if (width <= 0 || height <= 0)
        return;
    const std::vector<BYTE> frameAlpha = AlphaOf(frame, width, height);
    std::vector<bool> cleared(size_t(width) * size_t(height), false);
    auto opaque = [&](int x, int y) { return frameAlpha[size_t(y) * width + x] >= 128; };
    int left = 0, top = 0, right = int(thumbnail->GetWidth()), bottom = int(thumbnail->GetHeight());
    // One scan from (x, y) in steps (dx, dy): the margin, then the border.
    // Returns the last position of the margin, or -1 when there is none.
    auto scan = [&](int x, int y, int dx, int dy) {
        // The result is a position along the scan's own axis. A column whose frame alpha is clear
        // at y 0 to 4, opaque at 5 to 9 and clear from 10 marks 0 to 9 and returns 4.
        int lastMargin = -1;
        while (x >= 0 && y >= 0 && x < width && y < height && !opaque(x, y)) {
            cleared[size_t(y) * width + x] = true;
            lastMargin = dx ? x : y;
            x += dx;
            y += dy;
        }
        while (x >= 0 && y >= 0 && x < width && y < height && opaque(x, y)) {
            cleared[size_t(y) * width + x] = true;
            x += dx;
            y += dy;
        }
        return lastMargin;
    };
    for (int x = 0; x < width; ++x) {
        top = std::max(top, scan(x, 0, 0, 1));
        const int fromBottom = scan(x, height - 1, 0, -1);
        // Without this test the -1 of a column that has no margin would win the minimum. The
        // maximum for top needs no test, since it starts at 0.
        if (fromBottom >= 0)
            bottom = std::min(bottom, fromBottom);
    }
    for (int y = 0; y < height; ++y) {
        left = std::max(left, scan(0, y, 1, 0));
        const int fromRight = scan(width - 1, y, -1, 0);
        if (fromRight >= 0)
            right = std::min(right, fromRight);
    }
    Gdiplus::BitmapData data{};
    Gdiplus::Rect all(0, 0, width, height);
    if (thumbnail->LockBits(&all, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB,
                            &data) == Gdiplus::Ok) {
        for (int y = 0; y < height; ++y) {
            BYTE* row = static_cast<BYTE*>(data.Scan0) + ptrdiff_t(y) * data.Stride;
            for (int x = 0; x < width; ++x) {
                if (cleared[size_t(y) * width + x])
                    row[x * 4 + 3] = 0;
            }
        }
        thumbnail->UnlockBits(&data);
    }
    if (window)
        window->SetRect(left, top, right, bottom);
}
