// The hint box of the screenshot tool: a lawn-green multi-line edit in a
// corner of the screen that jumps to the other top corner whenever the
// mouse comes over it.
#pragma once

#include "Platform/Afx/AfxBasicControls.h"

class CEdit_CatchScreen : public CEdit {
public:
    CEdit_CatchScreen() = default;

    // Which corner the next mouse move sends the box to: 1 the left one at
    // (10, 10), 0 the right one at (screen width - 180, 10).
    int m_bMoveLeft = 1;

protected:
    // The lawn green under the text.
    CBrush m_brGround;
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnSetFocus(CWnd* previous);
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg HBRUSH CtlColor(CDC* dc, UINT ctlType);
    DECLARE_MESSAGE_MAP()
};
