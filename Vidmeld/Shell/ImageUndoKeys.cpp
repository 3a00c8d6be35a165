// The main window's keys for the current picture: Ctrl+Z takes the newest
// filter change of a layer back, Ctrl+Y makes it again, and Esc stops a
// running filter of the image-filter page.
#include "ReUse/kvtTimeline/ProjectMessages.h"
#include "Vidmeld/ImageEditor/VidmeldProjMan.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Shell/QorEditorDlg.h"

BOOL CQorEditorDlg::PreTranslateMessage(MSG* msg)
{
    CVidmeldProjMan* document = g_pCurVidmeldProjMan;
    // Without a focus window the keys come as system keys to the window.
    const bool keyDown = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
    // The focus is here, not on the page; without a running filter Esc
    // goes on to do nothing, as Enter does.
    CImageFilterDlg& filters = m_dlgDataMan.m_dlgImageFilter;
    if (keyDown && msg->wParam == VK_ESCAPE && filters.WorkerRunning()) {
        filters.StopWorker();
        return TRUE;
    }
    if (keyDown && document && (::GetKeyState(VK_CONTROL) & 0x8000) && !(::GetKeyState(VK_MENU) & 0x8000) &&
        (msg->wParam == 'Z' || msg->wParam == 'Y')) {
        int changedLayer = -1;
        const bool changed = msg->wParam == 'Z' ? document->UndoPictureChange(&changedLayer)
                                                : document->RedoPictureChange(&changedLayer);
        // The canvas draws the picture again, the layer's row its thumbnail.
        if (changed)
            if (CQorEditorApp* app = QorApp()) {
                app->m_projManager.NotifyViews(kMsgLayerSelected, 0, document->m_nCurLayer);
                app->m_projManager.NotifyViews(kMsgLayerRedraw, 0, changedLayer);
            }
        return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}
