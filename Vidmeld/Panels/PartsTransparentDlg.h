// The "Part-Transparent" page of the picture-in-picture settings: a key
// colour and its tolerance above a preview that lays the overlay picture
// over the main picture with the key made transparent.
#pragma once

#include "Vidmeld/Panels/ImageEffectConfigDlg.h"

#include "Platform/GdiPlus/GdiPlus.h"

#include <memory>

class CPartsTransparentDlg : public CDialog {
public:
    explicit CPartsTransparentDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

    // Draws the preview into the rectangle of a device context.
    void DrawPreview(Gdiplus::Graphics& graphics, const CRect& preview);

    CImageEffectConfigDlg m_panel;
    // Set by the owner: the key colour, the level (0..100), the overlay
    // rectangle (x, y, width, height in percent) and the two pictures (the
    // owner's).
    const void* m_pKeyColour = nullptr; // a COLORREF
    const void* m_pLevel = nullptr;     // an int32
    const float* m_pRect = nullptr;
    Gdiplus::Image* m_pPictureA = nullptr;
    Gdiplus::Image* m_pPictureB = nullptr;
    CRect m_rcPreview;
    CRect m_rcClient;

protected:
    // The overlay with every pixel whose red, green and blue lie within the
    // key's range made clear; kept while the picture and the range stay the
    // same (the owner's pictures do not change while the page shows them),
    // so that a repaint does not key the picture again. Null for a picture
    // that is not a bitmap.
    Gdiplus::Bitmap* KeyedOverlay(Gdiplus::ARGB low, Gdiplus::ARGB high);
    void Layout();
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg LRESULT OnPanelChanged(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnAskPicture(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    std::unique_ptr<Gdiplus::Bitmap> m_keyed;
    const Gdiplus::Image* m_pKeyedFrom = nullptr;
    Gdiplus::ARGB m_keyedLow = 0, m_keyedHigh = 0;
};
