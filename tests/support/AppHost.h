// The application's windows as the tests host them: a plain dialog
// standing in for the main window, and the task-page container on it with
// its files in a test's program folder.
#pragma once

#include "Vidmeld/Shell/DataManDlg.h"
#include "Vidmeld/res/resource.h"

namespace apptests {

// A plain dialog holding the windows a test puts on it.
class HostDlg : public CDialog {
public:
    HostDlg() : CDialog(IDD_PICKCOLOR) {}
};

// The task-page container created on host at place and shown, its files
// in folder (the clip bin's file clipBinFile below it) and its project in
// manager; false when it could not be created.
inline bool ShowTaskPages(CDataManDlg& container, CWnd& host, CQorProjManager& manager, PendingFileRecord& pending,
                          const CString& folder, const char* clipBinFile, const CRect& place)
{
    container.m_pProjManager = &manager;
    container.m_pPending = &pending;
    container.m_strProgramFolder = folder;
    container.m_strTempFolder = folder + "\\Temp";
    container.m_strClipBinFile = folder + clipBinFile;
    container.m_strLibraryFile = folder + "\\Medias.mlb";
    if (!container.Create(IDD_DATAMAN, &host))
        return false;
    container.MoveWindow(&place);
    container.ShowWindow(SW_SHOW);
    return true;
}

} // namespace apptests
