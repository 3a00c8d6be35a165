/*
 * A dialog whose mouse and timer handlers pass straight to CDialog.
 */
#include "Vidmeld/Players/PlayCtrlDlg.h"

#include "Vidmeld/res/resource.h"

#include "Platform/Afx/AfxGdi.h"

BEGIN_MESSAGE_MAP(CPlayCtrlDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_TIMER()
END_MESSAGE_MAP()

CPlayCtrlDlg::CPlayCtrlDlg(CWnd* parent) : CDialog(IDD_PLAYCTRL, parent) {}

// Building the CPaintDC is enough to validate the window; without it Windows would send WM_PAINT
// again and again.
void CPlayCtrlDlg::OnPaint() { CPaintDC dc(this); }

void CPlayCtrlDlg::OnLButtonDown(UINT flags, CPoint point) { CDialog::OnLButtonDown(flags, point); }

void CPlayCtrlDlg::OnLButtonUp(UINT flags, CPoint point) { CDialog::OnLButtonUp(flags, point); }

void CPlayCtrlDlg::OnMouseMove(UINT flags, CPoint point) { CDialog::OnMouseMove(flags, point); }

void CPlayCtrlDlg::OnTimer(UINT_PTR id) { CDialog::OnTimer(id); }
