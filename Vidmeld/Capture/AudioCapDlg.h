// The voice-recording dialog. Until it lands it stands in by ending with
// IDCANCEL.
#pragma once

#include "Platform/Afx/AfxWin.h"

class CAudioCapDlg {
public:
    explicit CAudioCapDlg(CWnd* parent = nullptr) : m_pParent(parent) {}
    INT_PTR DoModal() { return IDCANCEL; }

    CWnd* m_pParent = nullptr;
    CString m_strOutputPath;
    int m_bFilePathFlag = 0;
    int m_bGraphRecording = 0;
};
