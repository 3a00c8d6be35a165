// The screenshot tool: a topmost dialog over the whole screen showing the
// screen as it was when the tool was made (the frozen screen). The user
// drags a rectangle, adjusts it with the tracker or the arrow keys and
// double clicks inside it; the dialog then ends with IDOK and m_pResult
// holds that part of the frozen screen. Beside the cursor an information
// box gives the selection's corner, size and the cursor position while the
// button is down; the hint box gives the colour under the cursor and what
// to do next. A right click or Escape clears the selection, or without one
// ends the dialog with IDCANCEL.
#pragma once

#include "Platform/Afx/AfxDialog.h"
#include "Platform/Afx/AfxGdi.h"
#include "Platform/GdiPlus/GdiPlus.h"
#include "Vidmeld/ImageEditor/Edit_CatchScreen.h"
#include "Vidmeld/ImageEditor/RectTracker_CatchScreen.h"

class CCatchScreenDlg : public CDialog {
public:
    explicit CCatchScreenDlg(CWnd* parent = nullptr);
    ~CCatchScreenDlg() override;

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnOK() override {}
    void OnCancel() override;

    // The part of the screen inside rect (clamped to the screen) as a new
    // bitmap, null for an empty part: from the live screen, or with
    // fromFrozen from the frozen screen, which then also goes onto the
    // clipboard (the clipboard owns that bitmap).
    HBITMAP CopyScreenRect(LPRECT rect, BOOL fromFrozen);
    // The hint text for the cursor at a client point.
    CString HintText(CPoint point);
    // Invalidates the dialog except the hint box.
    void InvalidateOutsideHint();
    // The selection normalised and clamped to the screen.
    CRect SelectionOnScreen() const;

    int m_nScreenWidth = 0;
    int m_nScreenHeight = 0;
    CBitmap m_bmpFrozen;
    int m_bButtonDown = 0;
    int m_bDrawing = 0;
    int m_bSelected = 0;
    CPoint m_ptStart;
    CPoint m_ptCursor;
    CRectTracker_CatchScreen m_tracker;
    CEdit_CatchScreen m_editHint;
    HCURSOR m_hCursor = nullptr;
    HICON m_hIcon = nullptr;
    CRgn m_rgnUpdate;
    // The selected area after IDOK; the caller takes it over and clears it.
    Gdiplus::Bitmap* m_pResult = nullptr;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void DrawInfoBox(CDC* dc, const CRect& selection);
    void ClearSelection();
    void SetHint(CPoint point);

    afx_msg void OnPaint();
    afx_msg HCURSOR OnQueryDragIcon() { return m_hIcon; }
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message);
    DECLARE_MESSAGE_MAP()
};
