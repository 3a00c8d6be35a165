// The shape gallery (the callout shapes of a shape library, fifteen to a
// page). Until its own work lands it stands in by ending with IDCANCEL.
#pragma once

#include "Platform/Afx/AfxWin.h"
#include "Platform/Kernel/AfxColl.h"

class CCallout_SelShapeDlg {
public:
    explicit CCallout_SelShapeDlg(CWnd* parent = nullptr) : m_pParent(parent) {}
    INT_PTR DoModal() { return IDCANCEL; }

    CWnd* m_pParent = nullptr;
    // The shape library: three column lists (kind identifiers, names, SVG
    // path data).
    const CPtrArray* m_pShapeColumns = nullptr;
    // The chosen shape index after IDOK.
    int m_nSelShape = 0;
};
