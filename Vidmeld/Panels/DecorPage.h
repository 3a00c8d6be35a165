// The base of the decoration task pages: the list-menu icon at the page's
// top-left corner (light while the cursor is over it, a hint on entering,
// hover tracked by timer 200, a click opening the page's skin menu), the
// page's registration as a view of its project manager, and the rows
// rebuilt from the records when the page is shown and on the manager's
// selection and decoration notices.
#pragma once

#include "Vidmeld/Shell/TaskPageBase.h"

struct ListMenuIcon;

class CDecorPage : public CTaskPageBase {
public:
    CDecorPage(UINT templateId, UINT menuId, UINT hintId, CWnd* parent);

    BOOL OnInitDialog() override;
    // The rows anew, one per record in order.
    virtual void RebuildRows() = 0;

    CRect m_rcMenuIcon;
    CPoint m_ptLastMouse{-1, -1};
    int m_nHoverTimer = -1;

protected:
    // "Please select an item." when row is negative; whether it is not.
    static bool RequireRow(int row);
    static CString LoadText(UINT id);
    ListMenuIcon MenuIcon();

    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnShowWindow(BOOL show, UINT status);
    afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT item);
    afx_msg void OnMeasureItem(int id, LPMEASUREITEMSTRUCT item);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnRecordsChanged(WPARAM wParam, LPARAM lParam);
    // Painted after the ground and the icon (a list's header corner).
    virtual void PaintExtra(CDC*) {}
    DECLARE_MESSAGE_MAP()

private:
    UINT m_menuId;
    UINT m_hintId;
};
