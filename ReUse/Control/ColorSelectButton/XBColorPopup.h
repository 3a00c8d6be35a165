// The palette popup of the colour button: 40 named colours in 10 columns,
// an automatic row above them and a custom row below that opens the colour
// dialog. It lives on the heap, holds the mouse capture while open and
// deletes itself once its window is gone.
#pragma once

#include "Platform/Afx/AfxCommonControls.h"
#include "Platform/Afx/AfxGdi.h"
#include "Platform/Afx/AfxWin.h"
#include "Platform/Kernel/AfxString.h"

#include <memory>

class CXBColorPicker;

class CXBColorPopup : public CWnd {
public:
    static constexpr int kAutoCell = -3;
    static constexpr int kMoreCell = -2;
    static constexpr int kNoCell = -1;

    // Creates the window at once when given an owner; the owner must be a
    // live colour button (a dead one creates nothing).
    CXBColorPopup(CPoint point, COLORREF colour, CXBColorPicker* owner, LPCSTR autoText = nullptr,
                  LPCSTR moreText = nullptr);
    ~CXBColorPopup() override;

    BOOL Create(CPoint point, COLORREF colour, CXBColorPicker* owner, LPCSTR autoText, LPCSTR moreText);
    BOOL PreTranslateMessage(MSG* msg) override;

    static COLORREF PaletteColour(int cell);
    static LPCSTR PaletteName(int cell);
    // The cell that shows a colour (see the rows' presence).
    int CellOfColour(COLORREF colour) const;
    void CellRect(int cell, RECT* out) const;

    int m_nColourCount = 40;
    int m_nColumns = 10;
    int m_nRows = 4;
    int m_nCellSize = 18;
    int m_nEdge;
    int m_nHotCell = kNoCell;
    int m_nStartCell = kNoCell;
    CString m_strAutoText = "Automatic";
    CString m_strMoreText = "Custmize...";
    CRect m_rcMore;
    CRect m_rcAuto;
    CRect m_rcPopup;
    CFont m_font;
    HPALETTE m_palette = nullptr;
    COLORREF m_crStart = 0;
    COLORREF m_crPicked = 0;
    CToolTipCtrl m_tooltip;
    CXBColorPicker* m_pOwnerPicker = nullptr;

protected:
    afx_msg void OnPaint();
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnKillFocus(CWnd* newFocus);
    afx_msg LRESULT OnActivateApp(WPARAM active, LPARAM);
    afx_msg LRESULT OnQueryNewPalette(WPARAM, LPARAM);
    afx_msg LRESULT OnPaletteChanged(WPARAM changer, LPARAM);
    void PostNcDestroy() override;
    DECLARE_MESSAGE_MAP()

    void LayoutPopup();
    void MoveHot(int cell);
    void FinishPick(UINT message);

private:
    bool HasAuto() const { return !m_strAutoText.IsEmpty(); }
    bool HasMore() const { return !m_strMoreText.IsEmpty(); }
    int LastCell() const { return m_nColourCount - 1; }
    // Where the keys go past the last palette cell or before the first.
    int AfterLast() const;
    int BeforeFirst() const;
    int CellForKey(UINT key) const;
    void CreateToolTips();
    void DrawCell(CDC* dc, int cell);
    void DrawCellFrame(CDC* dc, const CRect& rect, int cell, bool isRow);
    bool m_bFinishing = false;
    // False once the popup is gone: a pick waiting on the colour dialog
    // must not touch it afterwards.
    std::shared_ptr<bool> m_pAlive = std::make_shared<bool>(true);
};
