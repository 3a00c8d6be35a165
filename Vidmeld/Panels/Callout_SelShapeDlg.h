// The shape gallery: the callout shapes of a shape library drawn fifteen to
// a page (3 x 5 cells); a click on a shape ends it with the shape's index.
#pragma once

#include "Platform/Kernel/AfxColl.h"
#include "Vidmeld/Shell/BaseSkinDlg.h"

#include <vector>

class CCallout_SelShapeDlg : public CBaseSkinDlg {
public:
    static constexpr int kCellWidth = 60, kCellHeight = 45, kGap = 10, kColumns = 3, kRows = 5;
    static constexpr int kPageSize = kColumns * kRows;

    explicit CCallout_SelShapeDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnPaint() override;

    // The path data of a library entry as the drawing takes it: each TAB
    // piece trimmed of blanks, of leading "path=\"" characters and of
    // trailing quotes.
    static CStringArray PathPieces(const CString& entry);
    int ShapeCount() const;
    // Goes to page 0 (b 0), the previous (1), the next (2) or the last (3).
    void GoPage(int button);

    // The shape library: column lists of kind identifiers, names and SVG
    // path data.
    const CPtrArray* m_pShapeColumns = nullptr;
    std::vector<CRect> m_cells;
    CRect m_rcGrid;
    CRect m_rcNavigation;
    CRect m_rcButtons[4];
    int m_nPage = 0;
    int m_nFirst = 0;
    // The chosen shape index after IDOK.
    int m_nSelShape = 0;

protected:
    const CStringArray* Column(int index) const;
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()
};
