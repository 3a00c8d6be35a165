// The cursor-decoration page: the open project's cursor decorations (start
// and the media folder at that time) in a list, with Add at the current time, Edit,
// Del, Del all and Properties from its menu (and the template's hidden Add, Del and
// properties buttons). The rows stand for every record of the
// project's list, loaded ones included; every change rewrites the
// project's ".cse" list file.
#pragma once

#include "Vidmeld/Panels/DecorPage.h"
#include "Vidmeld/Shell/SkinListCtrlEx_VideoEditor.h"

class CCursorEffectDlg : public CDecorPage {
public:
    explicit CCursorEffectDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void RebuildRows() override;
    // One row per record of the project's list: the start in seconds and
    // the folder of the media under it; empty without a project.
    void RefreshList();

    void OnAdd();
    void OnDelete();
    void OnDeleteAll();
    // EditRecord on the selected row; "Please select an item." without one.
    void OnProperties();
    // The settings dialog from record `row`, its values written back and
    // the list file rewritten after OK.
    void EditRecord(int row);

    CSkinListCtrlEx_VideoEditor m_list;
    // The list file; the project's ".cse" when none is set.
    CString m_strListFile;

protected:
    afx_msg void OnListDblClick(NMHDR* header, LRESULT* result);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void PaintExtra(CDC* dc) override;
    CString ListFile() const;
    // Rewrites the page's list file; false, after the failure text, when
    // it could not be written (it keeps its earlier contents).
    bool SaveList();

    afx_msg void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()
};
