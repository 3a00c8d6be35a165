// The title-clip list: the ".tcl" files of the data folder's
// "\Datas\TitleClips" by name, each a caption list file holding one
// caption without start time (the clip's text, font, colours, alignment
// and rectangle), with New, Edit and Del. A name that is no plain file name
// is refused and nothing is written or deleted.
#pragma once

#include "Platform/Afx/AfxCommonControls.h"
#include "Platform/Afx/AfxDialog.h"

#include "ReUse/kvtTimeline/ProjectModel.h"

class CTitleClip_Edit;

class CTitleClipDlg : public CDialog {
public:
    explicit CTitleClipDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

    void OnNewClip();
    void OnEditClip();
    void OnDelClip();
    // The rows anew from the folder's ".tcl" files, by name.
    void ListClips();

    // Whether a clip name makes a file of the folder: not empty, no "\",
    // "/", ":", "..", and nothing the file system refuses.
    static bool IsClipName(const CString& name);
    // The clip's file; empty without a data folder.
    CString ClipPath(const CString& name) const;
    // The caption a clip file holds, made from the editor's values.
    static CaptionItem ClipCaption(const CTitleClip_Edit& editor);

    CListCtrl m_list;
    // The data folder; the program folder when empty.
    CString m_strDataFolder;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    CString DataFolder() const;
    CString ClipFolder() const;
    // "Please select an item." when no row is selected.
    int RequireSelectedRow();
    // Writes the caption as the clip's only caption; FALSE when the file
    // was not written (the old one stays).
    BOOL WriteClip(const CString& path, const std::vector<CaptionItem>& captions);

    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnListDblClick(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()
};
