// The DVD menu composer: draws a root menu (Play-all and Menu buttons) or a
// title page (title thumbnails in decorative frames, Return, Previous and
// Next buttons) from a menu template, a folder of pictures with an INI file
// placing them on a 768 x 576 reference page, scaled to the page drawn.
//
// - Template pictures are named by file name only: a name holding ".." or
//   a folder draws nothing, as does a position of fewer than four numbers.
// - Thumbnails pass through JPEG in memory before the frame mask.
// - A colour is a decimal number: lowest byte red, then green, then blue.
// - At most 36 frames and 36 texts are read; font sizes are held to 576
//   points and positions to what ScaleRectFromText holds them to.
#pragma once

#include "Platform/GdiPlus/GdiPlus.h"
#include "Platform/Kernel/AfxString.h"
#include "Platform/Kernel/AfxTypes.h"

#include <vector>

// One title of a DVD: its picture (owned by the caller) and its video.
struct DvdTitleItem {
    Gdiplus::Image* picture = nullptr;
    CString path;
};

class CDVDMenuDrawing {
public:
    CDVDMenuDrawing(const CString& name, const CString& workFolder, const CString& templateFolder);
    virtual ~CDVDMenuDrawing();

    // Appends the frame pictures ("Frames" subfolder) and their rectangles
    // mapped into the page, one per frame of section "Frame"; a picture that
    // does not load stays as an empty entry. Returns 1.
    int LoadFrames(const CString& templateFile, CRect page, std::vector<Gdiplus::Image*>& pictures,
                   std::vector<CRect>& rectangles);
    // Deletes the pictures, empties both lists and sets count to 0.
    void FreeFrames(std::vector<Gdiplus::Image*>& pictures, std::vector<CRect>& rectangles, int& count);

    // The background (or dark grey), then for a count above 0 the title
    // page (page kind non-zero: thumbnails of the title page index, Return,
    // Previous, Next) or the root menu (Play-all and Menu with captions).
    // The drawn buttons' rectangles go to the out-rectangles.
    void DrawMenuPage(Gdiplus::Graphics& graphics, CRect page, Gdiplus::Image* background, int count,
                      const CString& templateFile, int pageKind, CRect* returnButton, CRect* previousButton,
                      CRect* nextButton, CRect* playAllButton, CRect* menuButton,
                      const std::vector<Gdiplus::Image*>& frames, const std::vector<CRect>& frameRectangles,
                      int titlePage, const std::vector<DvdTitleItem>& titles);
    // Draws the picture of the section's path key (in the subfolder)
    // stretched to its position; TRUE when drawn, the rectangle in *placed.
    BOOL DrawTemplatePicture(Gdiplus::Graphics& graphics, const CString& templateFile, CRect page, CRect* placed,
                             LPCSTR section, LPCSTR pathKey, LPCSTR subfolder, LPCSTR positionKey, int referenceWidth,
                             int referenceHeight);
    // The caption of a root-menu button, centred in its rectangle both
    // ways (10 pixels narrower at the right for alignment 2).
    void DrawButtonCaption(Gdiplus::Graphics& graphics, const CString& templateFile, CRect page, CRect button,
                           LPCSTR section, LPCSTR name);
    // The thumbnails of one title page inside their frames; the number drawn.
    int DrawThumbnails(Gdiplus::Graphics& graphics, const std::vector<Gdiplus::Image*>& frames,
                       const std::vector<CRect>& frameRectangles, int titlePage,
                       const std::vector<DvdTitleItem>& titles);
    // The section's free texts, left-aligned (the given text, trimmed, in
    // place of each stored one when it is not empty).
    void DrawTexts(Gdiplus::Graphics& graphics, const CString& templateFile, const CString& text, CRect page,
                   LPCSTR section, int referenceWidth, int referenceHeight);

private:
    CString m_name;
    CString m_workFolder;
    CString m_templateFolder;
};
