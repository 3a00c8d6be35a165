// Picks a colour: from the picture of the window that opened it (hover to
// preview, click to take), or through the system colour dialog when that
// window has no picture.
#pragma once

#include "Platform/GdiPlus/GdiPlus.h"
#include "Vidmeld/Shell/BaseSkinDlg.h"

// Sent to the host window at initialisation: lParam is the address of the
// picture pointer for the host to fill; the host returns 1.
constexpr UINT kMsgAskPicture = WM_USER + 3010;

class CSelectColorDlg : public CBaseSkinDlg {
public:
  explicit CSelectColorDlg(CWnd *parent = nullptr);
  ~CSelectColorDlg() override;

  BOOL OnInitDialog() override;
  void DrawSkin(CDC *dc) override;

  CxSkinButton_VideoEditor m_btnSel;
  CRect m_rcPicture;
  CRect m_rcSwatch;
  HCURSOR m_hPickCursor = nullptr;
  HCURSOR m_hPrevCursor = nullptr;
  CString m_strCursorFile;
  HWND m_hHostWnd = nullptr;
  COLORREF m_clrResult = 0;
  Gdiplus::Image *m_pPicture = nullptr; // the host's, not owned

protected:
  void DoDataExchange(CDataExchange *dx) override;
  void ReleasePickCursor();
  afx_msg void OnSel();
  afx_msg void OnPick() {}
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  DECLARE_MESSAGE_MAP()
};
