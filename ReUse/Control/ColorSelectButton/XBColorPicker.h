// A colour button: an owner-drawn button that shows its colour as a swatch
// and opens a palette popup (CXBColorPopup) when clicked. It reports the
// popup's hover, pick and cancel to its parent (wParam the colour, lParam
// its control id).
#pragma once

#include "Platform/Afx/AfxBasicControls.h"
#include "Platform/Afx/AfxDialog.h"
#include "Platform/Kernel/AfxString.h"

// From the popup to the button and from the button to its parent.
#define WM_COLOURPICKER_HOVER (WM_USER + 1001)
#define WM_COLOURPICKER_OPENED (WM_USER + 1002)
#define WM_COLOURPICKER_CLOSED (WM_USER + 1003)
#define WM_COLOURPICKER_PICKED (WM_USER + 1004)
#define WM_COLOURPICKER_CANCELLED (WM_USER + 1005)

class CXBColorPicker : public CButton {
public:
    CXBColorPicker();
    ~CXBColorPicker() override = default;

    // The text colour when m_nColorTarget is 1, else the background colour.
    COLORREF GetColor() const;
    void SetColor(COLORREF colour);
    void SetBkColor(COLORREF colour);
    void SetTextColor(COLORREF colour);
    void SetAutoText(LPCSTR text);
    void SetMoreText(LPCSTR text);

    void PreSubclassWindow() override;
    void DrawItem(LPDRAWITEMSTRUCT item) override;

    int m_bPopupOpen = 0;
    int m_bLiveTrack = 0;
    COLORREF m_crBack = RGB(0, 0, 0);
    COLORREF m_crFore;
    int m_nColorTarget = 2;
    CString m_strAutoText = "Automatic";
    CString m_strMoreText = "Custmize...";

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnClicked();
    afx_msg LRESULT OnPopupHover(WPARAM colour, LPARAM);
    afx_msg LRESULT OnPopupPicked(WPARAM colour, LPARAM);
    afx_msg LRESULT OnPopupCancelled(WPARAM colour, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void AdjustSize();
    void RedrawNow();
    void NotifyParent(UINT message, COLORREF colour);
};

// Dialog data exchange of a colour button's colour.
void DDX_XBColorPicker(CDataExchange* dx, int id, COLORREF& colour);
