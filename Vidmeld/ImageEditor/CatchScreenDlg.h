// The screenshot dialog (frozen full-screen picture, area selection). Until
// it lands it stands in by returning the whole screen as its result.
#pragma once

#include "Platform/Afx/AfxWin.h"
#include "Platform/GdiPlus/GdiPlus.h"
#include "ReUse/GdiDrawing/ScreenCapture.h"

class CCatchScreenDlg {
public:
    explicit CCatchScreenDlg(CWnd* parent = nullptr) : m_pParent(parent) {}
    ~CCatchScreenDlg() { delete m_pResult; }

    INT_PTR DoModal()
    {
        RECT whole{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
        HBITMAP screen = CaptureScreen(&whole, FALSE);
        if (!screen)
            return IDCANCEL;
        m_pResult = Gdiplus::Bitmap::FromHBITMAP(screen, nullptr);
        ::DeleteObject(screen);
        return m_pResult ? IDOK : IDCANCEL;
    }

    CWnd* m_pParent = nullptr;
    // The selected area on IDOK; the caller takes it and clears the pointer.
    Gdiplus::Bitmap* m_pResult = nullptr;
};
