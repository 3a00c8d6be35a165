// An owner-drawn list of commands in a popup (nothing opens it): the owner
// fills the texts, their command ids and the window that receives the
// chosen command; a release over an item sends it and closes the list, a
// press outside closes it.
#pragma once

#include "Platform/Afx/AfxDialog.h"
#include "Platform/GdiPlus/GdiPlus.h"
#include "Platform/Kernel/AfxColl.h"

#include <vector>

class CMenuDlg : public CDialog {
public:
    static constexpr int kItemHeight = 30;
    static constexpr int kItemGap = 10;

    explicit CMenuDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    // Enter does nothing; Escape cancels.
    void OnOK() override {}

    CStringArray m_arrTexts;
    CUIntArray m_arrIds;
    Gdiplus::Color m_clrItemTop{255, 185, 235, 235};
    Gdiplus::Color m_clrItemBottom{255, 105, 155, 155};
    Gdiplus::Color m_clrFrameTop{255, 114, 114, 114};
    Gdiplus::Color m_clrFrameBottom{255, 200, 200, 200};
    HWND m_hReceiver = nullptr;
    std::vector<CRect> m_rcItems;
    CRect m_rcFrame;
    CRect m_rcInner;

protected:
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()
};
