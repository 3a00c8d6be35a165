// An owner-drawn column header: every owner-drawn heading is painted over a
// vertical colour gradient, with an optional image per column (a sort mark)
// and the heading text in a chosen colour. The columns can be fitted to the
// parent's width in proportion to their current widths.
#pragma once

#include "Platform/Afx/AfxCommonControls.h"

#include <map>

class CNewHeaderCtrl : public CHeaderCtrl {
public:
    CNewHeaderCtrl() = default;
    ~CNewHeaderCtrl() override = default;

    // Stores the image list the column images come from (not owned);
    // returns the previous one.
    CImageList* SetImageList(CImageList* list);
    // Shows image `image` (-1: none) in the column's heading and makes the
    // heading owner-drawn.
    void SetSortImage(int column, int image);
    // The column's image, -1 when it has none.
    int GetSortImage(int column) const;
    // With auto-fit on, spreads the parent's client width (less `width`
    // when `excluded` is a column) over the other columns in proportion to
    // their widths; a header whose other columns are all 0 wide is left alone.
    void FitColumns(int excluded, int width);

    void DrawItem(LPDRAWITEMSTRUCT item) override;

    BOOL m_bAutoFit = FALSE; // enables FitColumns
    int m_R = 171;           // colour of the top pixel row of every heading
    int m_G = 199;
    int m_B = 235;
    int m_nGradientStep = 8; // subtracted from each channel per pixel row
    COLORREF m_crText = 0;   // heading text colour

protected:
    afx_msg void OnPaint();

    DECLARE_MESSAGE_MAP()

private:
    CImageList* m_pImageList = nullptr;
    std::map<int, int> m_columnImages;
};
