// The callout property dialog (name, rectangle, duration, text, font,
// picture and hotspot of one callout). Until its own work lands it stands
// in by ending with IDCANCEL.
#pragma once

#include "Platform/Afx/AfxWin.h"
#include "Platform/Kernel/AfxString.h"

class CCalloutProperty {
public:
    explicit CCalloutProperty(CWnd* parent = nullptr) : m_pParent(parent) {}
    INT_PTR DoModal() { return IDCANCEL; }

    CWnd* m_pParent = nullptr;
    CString m_strName;
    CString m_strLeft, m_strTop, m_strWidth, m_strHeight; // "%-.1f"
    double m_fDuration = 0;                               // seconds
    CString m_strText;
    CString m_strFont;
    CString m_strPicture;
};
