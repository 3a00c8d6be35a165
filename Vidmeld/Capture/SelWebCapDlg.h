// The camera snapshot dialog. Until it lands it stands in by ending with
// IDCANCEL.
#pragma once

#include "Platform/Afx/AfxWin.h"

class CClipBinDlg;

class CSelWebCapDlg {
public:
    explicit CSelWebCapDlg(CWnd* parent = nullptr) : m_pParent(parent) {}
    INT_PTR DoModal() { return IDCANCEL; }

    CWnd* m_pParent = nullptr;
    CClipBinDlg* m_pClipBin = nullptr; // receives the snapshots
};
