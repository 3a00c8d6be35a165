// The transition renderer: one intermediate picture of a scene transition
// between the picture a target device context shows (the "from" picture)
// and a GDI+ "to" picture, for step i of n of one of the numbered effects:
//
//   0          no effect
//   1-4        edge wipes                 5-6    ten blinds
//   7          10 x 10 cell dissolve      8-21   diagonal, split, clock and fan wipes
//   22-26      the picture shrunk into a growing box
//   27-32      box, frame, cross, corner and diamond wipes
//   33-34      ellipse iris out and in    35-42  slides
//   43         cross-fade                 44     colour-matrix fade
//   45-91      plain cuts                 other  no effect
//
// Every step builds the memory picture M (m_hMemBitmap, W x H, the caller
// deletes it): the to-picture at its own size at M's origin over opaque
// black. Effects draw on the target DC, whose rectangle then shows the step
// between the two pictures; the stretch effects (22-26) and the cross-fade
// (43) also write into M. The shape and iris effects (27-34) copy M aligned
// to the target rectangle; the colour-matrix fade (44) draws the to-picture
// over the from-picture at an opacity of i / n. An effect's clipping
// applies only while it draws: DrawStep gives the target DC its clipping
// back afterwards, and nothing is drawn outside the target rectangle.
// Pixels read from outside M are black.
//
// A window-bound mode plays a transition into a window's client area with a
// picture loaded from a file, a stream or a resource.
#pragma once

#include "Platform/Gdi/WinGdi.h"
#include "Platform/GdiPlus/GdiPlus.h"
#include "Platform/Kernel/AfxTypes.h"
#include "Platform/Kernel/WinStream.h"
#include "ReUse/ImageSpecial/DataList.h"

#include <cstdint>
#include <memory>

// A picture of the window-bound loaders: a decoded bitmap whose size is
// reported in HIMETRIC units (0.01 mm) at 96 dots per inch.
class OlePicture {
public:
    explicit OlePicture(std::unique_ptr<Gdiplus::Bitmap> bitmap);
    ~OlePicture();
    int PixelWidth() const;
    int PixelHeight() const;
    LONG HimetricWidth() const;
    LONG HimetricHeight() const;
    // Draws the source rectangle (HIMETRIC, a negative height counts upward
    // from its origin as pictures are addressed) into the device rectangle.
    BOOL Render(HDC dc, int x, int y, int cx, int cy, LONG xSrc, LONG ySrc, LONG cxSrc, LONG cySrc) const;
    Gdiplus::Bitmap* Bitmap() const { return m_bitmap.get(); }

private:
    std::unique_ptr<Gdiplus::Bitmap> m_bitmap;
};

class CImageSpecial {
public:
    CImageSpecial();
    ~CImageSpecial();
    CImageSpecial(const CImageSpecial&) = delete;
    CImageSpecial& operator=(const CImageSpecial&) = delete;

    // Stores the DC that `targetDC` points at, the to-picture and the rectangle.
    BOOL SetImages(HDC* targetDC, Gdiplus::Image* toImage, const RECT& rect);
    CImageSpecial& Init(int fitMode, int effect, int steps);
    // Draws step `step` of `total`; 1, or 0 when the to-picture was not drawn
    // into M (also when M cannot be made: then nothing is drawn at all).
    int DrawStep(UINT total, UINT step);
    BOOL DrawNextStep();
    BOOL TimerStep();
    BOOL DrawFitted(HDC dc, const RECT* rect, int mode);

    // ---- window-bound mode
    BOOL SetWindow(HWND window);
    BOOL Start(const CDataList* item, int margin, int secondValue);
    void Pause();
    void Resume();
    void Redraw();
    BOOL DrawNextWindowStep();
    BOOL DrawWindowStep(UINT total, UINT step);
    BOOL DrawFittedWindow(HDC dc, const RECT* rect, int mode);
    CRect GetFittedRect(HDC dc, const RECT& rect);
    void BuildCellOrder(int flag);

    // ---- picture loaders (each hands on to the next)
    BOOL LoadFromResource(UINT resourceId);
    BOOL LoadFromFile(LPCSTR path);
    BOOL LoadFromFileObject(HANDLE file);
    BOOL LoadFromStream(IStream* stream);
    BOOL FreePicture();
    BOOL GetPictureSizeHimetric(SIZE* size);
    BOOL GetPictureSizePixels(HDC dc, SIZE* size);
    BOOL RenderPicture(HDC dc, const RECT* rect);

    // ---- effect operations: (target DC, memory DC, target rectangle, effect, total, step)
    void DrawWipe(HDC target, HDC mem, const RECT* rect, int effect, UINT n, UINT i);
    void DrawBlinds(HDC target, HDC mem, const RECT* rect, int effect, UINT n, UINT i);
    void DrawDissolve(HDC target, HDC mem, const RECT* rect, int effect, UINT n, UINT i);
    void DrawStretch(HDC target, HDC mem, const RECT* rect, int effect, UINT n, UINT i);
    void DrawShapeWipe(HDC target, HDC mem, const RECT* rect, int effect, UINT n, UINT i);
    void DrawIris(HDC target, HDC mem, const RECT* rect, int effect, UINT n, UINT i);
    void DrawSlide(HDC target, HDC mem, const RECT* rect, int effect, UINT n, UINT i);
    void DrawCrossFade(HDC target, HDC mem, const RECT* rect, int effect, UINT n, UINT i);
    void DrawExtended(HDC target, HDC mem, const RECT* rect, int effect, UINT n, UINT i);
    void DrawMatrixFade(HDC target, HDC mem, const RECT* rect, int effect, UINT n, UINT i);

    // The dissolve's reveal order: a permutation of the `cells` cells drawn
    // from a seed fixed by the rectangle and n; step i shows its first
    // min(cells, (i + 1) k) entries.
    static void DissolveOrder(const RECT& rect, UINT n, int cells, int count, int* order);

    HBITMAP m_hMemBitmap = nullptr; // handed over: the caller deletes it
    HWND m_hWnd = nullptr;
    OlePicture* m_pPicture = nullptr; // owned
    CDataList m_Item;
    int m_nMargin = 0;
    int m_nStartParam = 0;
    int m_anCellOrder[400] = {};
    UINT m_nStep = 0;
    UINT m_nTick = 0;
    BOOL m_bPaused = FALSE;
    HDC m_hTargetDC = nullptr; // borrowed
    CRect m_rcTarget;
    Gdiplus::Image* m_pToImage = nullptr; // borrowed

private:
    static HBITMAP CreateMemoryPicture(HDC target, int width, int height, uint32_t** bits);
    // The to-picture copied at its own size into M's pixels; false when it
    // cannot be read that way (it is drawn instead).
    bool CopyPictureInto(uint32_t* bits, int width, int height);
    void Dispatch(HDC target, HDC mem, const RECT* rect, int effect, UINT n, UINT i);
    // Size of the to-picture (w x h) the effects map from.
    SIZE PictureSize() const;
    CRect FittedRect(int mode, SIZE picture, const RECT& rect) const;
    BOOL DrawPictureInto(HDC dc, const RECT& rect);
    // Selects `region` (device coordinates) ANDed with the step's base clip.
    void SelectEffectRegion(HDC target, HRGN region);
    void SelectBaseClip(HDC target);
    // A copy from M onto the target (stretched when the sizes differ);
    // the part whose source lies outside M becomes black.
    void CopyFromMem(HDC target, int x, int y, int width, int height, HDC mem, int xSrc, int ySrc, int srcWidth,
                     int srcHeight);
    void CopyPolygonRegion(HDC target, HDC mem, const RECT& rc, const POINT* points, const INT* counts, int polygons,
                           bool wholePicture);

    // The target's rectangle at a constant alpha over M, mixed on the pixels
    // themselves, into M or (intoTarget) into the target's rectangle; false
    // when either picture cannot be reached that way.
    bool BlendWithTarget(HDC target, const RECT& rect, int alpha, bool intoTarget);

    HRGN m_hBaseClip = nullptr; // the step's clip: the caller's clip cut to the target rectangle
    SIZE m_memSize{0, 0};       // M's size during a step
    uint32_t* m_memBits = nullptr; // M's pixels (top-down) when M is a section, during a step
};

// A logical palette of the screen's colours (at most 256 entries), kept in a
// process-wide handle that a new call replaces (the old palette is freed).
HPALETTE CreateSystemPalette();
