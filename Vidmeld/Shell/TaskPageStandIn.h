// A task page whose own window has not landed yet: a child dialog of the
// page's template filled with the panel background, holding the links the
// task-page container hands its pages. The page classes below derive from
// it until their own issues replace them.
#pragma once

#include "Platform/Afx/AfxDialog.h"

class CQorProjManager;
class CPreviewMediaDlg;
struct PendingFileRecord;

class CTaskPageStandIn : public CDialog {
public:
    CTaskPageStandIn(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}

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
