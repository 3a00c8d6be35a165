// CEditLstCtrl: an edit box that edits one cell of a report list in place.
// BeginEdit places it over the cell with the column's alignment and the
// cell's text; EndEdit hides it and writes the text back into the cell.
// One object serves any number of edits one after the other.
#pragma once

#include "Platform/Afx/AfxBasicControls.h"
#include "Platform/Afx/AfxCommonControls.h"
#include "Platform/Kernel/AfxString.h"

class CEditLstCtrl : public CEdit {
public:
    // The editor's control id among the list's children.
    static constexpr UINT kEditorId = 0xFFE0;

    CEditLstCtrl() = default;
    ~CEditLstCtrl() override = default;

    // Starts editing a cell; any non-zero `digitsOnly` accepts digits only.
    void BeginEdit(CListCtrl* list, int item, int subItem, UINT digitsOnly);
    // Ends the edit and stores the text: upper-cased when `upperCase` is
    // non-zero; with `lettersOnly` non-zero a text with anything but A to Z
    // (after upper-casing) is rejected and the cell keeps its old text.
    void EndEdit(UINT upperCase, UINT lettersOnly);
    CString GetText() const;

    int m_nItem = 0;
    int m_nSubItem = 0;
    CListCtrl* m_pListCtrl = nullptr;

protected:
    afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
    DECLARE_MESSAGE_MAP()
};
