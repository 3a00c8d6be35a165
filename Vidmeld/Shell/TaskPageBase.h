// The base of every task page: a child dialog of the page's template that
// holds the links the task-page container hands its pages (the pending-file
// record, the project manager, the preview, the timeline and the folders)
// and paints itself with the panel background.
#pragma once

#include "Platform/Afx/AfxDialog.h"

class CQorProjManager;
class CPreviewMediaDlg;
struct PendingFileRecord;

class CTaskPageBase : public CDialog {
public:
    CTaskPageBase(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}

    void OnOK() override {}
    void OnCancel() override {}

    PendingFileRecord* m_pPending = nullptr;
    CQorProjManager* m_pProjManager = nullptr;
    CPreviewMediaDlg* m_pPreviewDlg = nullptr;
    HWND m_hTimelineWnd = nullptr;
    CString m_strLibraryFile;
    CString m_strProgramFolder;
    CString m_strTempFolder;

protected:
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()
};
