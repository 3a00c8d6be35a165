// The effect gallery of the zoom-and-pan page: the video effects as pages
// of 4 x 4 thumbnails with page buttons, a search button and hover tips; a
// double click adds the effect to the current track through the page.
#pragma once

#include "Vidmeld/Effects/VideoEffectManager.h"

#include "Platform/Afx/AfxDialog.h"

#include <vector>

class CZoomNPanDlg;

class CSelectEffectDlg : public CDialog {
public:
    explicit CSelectEffectDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

    void LayoutCells();
    // 0 first, 1 previous, 2 next, 3 last.
    void GoToPage(int move);
    int PageSize() const { return m_nCols * m_nRows; }
    // First and previous as upward triangles, next and last as downward
    // ones, first and last with a bar; a button under the last mouse point
    // is darker.
    void DrawPageButtons(CDC* dc) const;

    std::vector<Gdiplus::RectF> m_cells;
    CPoint m_ptLast{-1, -1};
    int m_nHoverTimer = -1;
    CStringArray m_tips;
    CRect m_rcSelection;
    CRect m_rcGrid;
    CRect m_rcSide;
    int m_nCellHeight = 80, m_nCellWidth = 100, m_nGap = 10;
    int m_nCols = 4, m_nRows = 4;
    int m_nCount = 0;
    int m_nTipPlacement = 2;
    CRect m_rcPageButtons[4];
    CRect m_rcSearch;
    int m_nPage = 0, m_nFirst = 0;
    CZoomNPanDlg* m_pOwner = nullptr;
    // The effects by id: display names, type identifiers and thumbnails
    // (set by the page; empty lists give an empty gallery).
    const CStringArray* m_pNames = nullptr;
    const CStringArray* m_pIdentifiers = nullptr;
    const EffectPictureList* m_pThumbnails = nullptr;
    int m_nSelected = 0;

protected:
    CRect CellRect(int i) const;
    void ShowTipAt(const CRect& button, const CString& tip);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()
};
