// The application's windows as the tests host them: the application object
// with its folders, a plain dialog holding the windows in the main
// window's place (or the main window itself), and the task-page container
// on it with its files in a test's program folder.
#pragma once

#include "Platform/Kernel/WinClock.h"
#include "Vidmeld/ImageEditor/VidmeldProjMan.h"
#include "Vidmeld/Shell/DataManDlg.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Shell/QorEditorDlg.h"
#include "Vidmeld/Views/TimelineDlg.h"
#include "Vidmeld/res/resource.h"

#include <filesystem>
#include <initializer_list>

namespace apptests {

// The application object as the tests on a display set it up: its title,
// its program folder with the Temp folder below it and its skin images.
// Its end closes the progress and hint popups and frees the image
// documents the test made.
class TestApp : public CQorEditorApp {
public:
    explicit TestApp(const CString& programFolder)
    {
        m_strWindowTitle = "Vidmeld";
        m_strProgramFolder = programFolder;
        m_strTempFolder = programFolder + "\\Temp";
        LoadSkinImages();
    }
    ~TestApp() override
    {
        m_pMainWnd = nullptr;
        if (m_dlgProgress.GetSafeHwnd())
            m_dlgProgress.DestroyWindow();
        if (m_dlgHelpTip.GetSafeHwnd())
            m_dlgHelpTip.DestroyWindow();
        for (INT_PTR i = 0; i < g_arrVidmeldProjMans.GetSize(); ++i)
            delete static_cast<CVidmeldProjMan*>(g_arrVidmeldProjMans[i]);
        g_arrVidmeldProjMans.RemoveAll();
        g_pCurVidmeldProjMan = nullptr;
    }
    bool CreateHelpTip() { return m_dlgHelpTip.Create(IDD_HELPTIP, nullptr) != FALSE; }
};

// Files of the build's program folder (paths below it) copied to the same
// places below folder.
inline void CopyBuiltFiles(const std::filesystem::path& folder, std::initializer_list<const char*> files)
{
    for (const char* file : files) {
        std::filesystem::create_directories((folder / file).parent_path());
        std::filesystem::copy_file(std::filesystem::path(VM_PROGRAM_DIR) / file, folder / file);
    }
}

// The main window created, its loader's pauses passing at once.
inline bool CreateMainWindow(CQorEditorDlg& main)
{
    VirtualClock quick;
    SetPlatformClock(&quick);
    const BOOL created = main.Create(IDD_QOREDITOR_DIALOG, nullptr);
    SetPlatformClock(nullptr);
    return created != FALSE;
}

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

// The task pages (200 wide, 700 high, their files in a folder) with the
// timeline's layer pane right of them on a host dialog, over a project with
// a default timeline; the host is left for the test to show. Its end
// closes them.
struct PagesBesideTimeline {
    bool Create(const CString& folder, const CRect& hostPlace)
    {
        manager.CreateDefaultTimeline();
        if (!host.Create(IDD_PICKCOLOR, nullptr))
            return false;
        host.MoveWindow(&hostPlace);
        pane.m_pProjManager = &manager;
        if (!pane.Create(IDD_TIMELINE, &host))
            return false;
        pane.MoveWindow(210, 0, 200, 700);
        pane.ShowWindow(SW_SHOW);
        container.m_pTimeline = &pane;
        return ShowTaskPages(container, host, manager, pending, folder, "\\p.clx", CRect(0, 0, 200, 700));
    }
    ~PagesBesideTimeline()
    {
        container.DestroyWindow();
        pane.DestroyWindow();
        host.DestroyWindow();
        delete[] pending.text;
    }

    CQorProjManager manager;
    PendingFileRecord pending;
    HostDlg host;
    CTimelineDlg pane;
    CDataManDlg container;
};

} // namespace apptests
