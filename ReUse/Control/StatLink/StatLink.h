// CStaticLink: a static text that behaves as a hyperlink. It shows its text
// in the link colour, red while the mouse is over it, purple after a link
// opened, with the hand cursor; a click opens the link through the shell.
// The link itself is a CLinkTarget.
#pragma once

#include "Platform/Afx/AfxBasicControls.h"
#include "Platform/Afx/AfxGdi.h"
#include "Platform/Kernel/AfxString.h"

// A link: a URL, a file or anything the shell's "open" verb accepts.
class CLinkTarget {
public:
    CLinkTarget(LPCTSTR target = nullptr) : m_strTarget(target ? target : "") {}
    virtual ~CLinkTarget() = default;

    // Null for an empty link; otherwise the shell's answer (above 32 when
    // the link opened).
    virtual HINSTANCE Open() const;

    CLinkTarget& operator=(LPCTSTR target)
    {
        m_strTarget = target ? target : "";
        return *this;
    }
    operator LPCTSTR() const { return m_strTarget; }

    CString m_strTarget;
};

class CStaticLink : public CStatic {
public:
    static constexpr COLORREF kUnvisited = RGB(0, 0, 255);
    static constexpr COLORREF kVisited = RGB(128, 0, 128);
    static constexpr COLORREF kHover = RGB(255, 0, 0);
    static constexpr UINT kHoverPollMs = 100;

    explicit CStaticLink(LPCTSTR link = nullptr, BOOL autoDelete = FALSE);

    CLinkTarget m_target;
    COLORREF m_crCurrent = kUnvisited;
    CFont m_fontLink;
    int m_bAutoDelete;
    int m_bHot = 0;
    int m_nHoverTimer = 1;

protected:
    void PostNcDestroy() override;

    afx_msg LRESULT OnNcHitTest(CPoint point);
    afx_msg HBRUSH CtlColor(CDC* dc, UINT ctlType);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message);
    DECLARE_MESSAGE_MAP()

private:
    // Shows the text in a new colour.
    void Repaint();
};
