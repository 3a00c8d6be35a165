// The main window's image project commands (new, open, save, save as,
// export compressed, produce and share), the recent projects of the main
// menu and the reload and save members of the project's decoration lists.
#include "Platform/Kernel/AfxColl.h"
#include "Vidmeld/Shell/ResourceText.h"
#include "ReUse/FileDialogs.h"
#include "ReUse/FileManager.h"
#include "ReUse/QorMan/SurveyList.h"
#include "ReUse/StringManager.h"
#include "ReUse/kvtTimeline/ProjectMessages.h"
#include "Vidmeld/ImageEditor/VidmeldProjMan.h"
#include "Vidmeld/ImageEditor/Vidmeld_OutputDlg.h"
#include "Vidmeld/Shell/BaseConfigsDlg.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Shell/QorEditorDlg.h"
#include "Vidmeld/res/resource.h"

#include <cstring>
#include <memory>

namespace {

constexpr const char kProjectFilter[] = "Vidmeld Project(*.vmx)\0*.vmx\0\0";

// The filters of the picture types of the output dialog, by type index.
constexpr const char* kPictureFilters[4] = {"Bmp(*.bmp)\0*.bmp\0\0", "Png(*.png)\0*.png\0\0",
                                            "Jpeg(*.jpg)\0*.jpg\0\0", "Gif(*.gif)\0*.gif\0\0"};

// A new document linked to the application's shape library.
std::unique_ptr<CVidmeldProjMan> NewDocument()
{
    auto document = std::make_unique<CVidmeldProjMan>();
    document->AttachShapeLibrary();
    return document;
}

// Appends the document to the run's list and makes it current.
void MakeCurrent(std::unique_ptr<CVidmeldProjMan> document)
{
    g_pCurVidmeldProjMan = document.get();
    g_arrVidmeldProjMans.Add(document.release());
}

void NotifyDocumentViews()
{
    if (CQorEditorApp* app = QorApp())
        app->m_projManager.NotifyViews(kMsgRepaintRect, 0, 0);
}

// The canvas background of a choice of the new-image dialog.
uint32_t BackgroundOf(int choice)
{
    if (choice == 1)
        return 0x00FFFFFF;
    if (choice == 2)
        if (CQorEditorApp* app = QorApp())
            return app->m_clrCustomBack.GetValue();
    return 0xFFFFFFFF;
}

char* HeapCopy(const CString& text)
{
    char* copy = new char[text.GetLength() + 1];
    std::memcpy(copy, text.GetString(), text.GetLength() + 1);
    return copy;
}

} // namespace

void CQorEditorDlg::OnNewProject()
{
    NewLayerProject();
}

void CQorEditorDlg::NewLayerProject()
{
    CBaseConfigsDlg dialog(nullptr);
    if (dialog.DoModal() != IDOK)
        return;
    std::unique_ptr<CVidmeldProjMan> document = NewDocument();
    CString name = dialog.m_strName;
    name.Trim();
    if (name.IsEmpty())
        name = LoadText(IDS_UNTITLED);
    name = CVidmeldProjMan::NewDocumentName(name);
    document->m_pszName = HeapCopy(name);
    document->m_nWidth = dialog.m_nWidth;
    document->m_nHeight = dialog.m_nHeight;
    document->m_crBackground = BackgroundOf(dialog.m_nBackground);
    // The background layer. Without its shape the canvas background alone
    // fills the picture.
    if (std::unique_ptr<CalloutItem> record{document->CreateBackgroundRecord(document->m_crBackground)}) {
        const CString layerName = LoadText(IDS_LAYER_BACKGROUND);
        LayerDesc desc;
        desc.kind = 1;
        desc.rectA = RECT{0, 0, 100, 100};
        desc.rectB = desc.rectA;
        desc.name = layerName;
        desc.data = record.get();
        desc.dataLength = 568;
        document->AddLayer(desc);
        if (ImageLayer* layer = document->GetLayer(0)) {
            layer->nDataSize = 568;
            delete[] layer->pValues;
            layer->pValues = new int32_t[1]{static_cast<int32_t>(document->m_crBackground)};
            layer->nValueCount = 1;
        }
    }
    MakeCurrent(std::move(document));
    if (m_dlgTimeline.GetSafeHwnd()) {
        delete[] m_pending.text;
        m_pending = PendingFileRecord{};
        m_pending.kind = 1;
        m_dlgTimeline.SendMessage(kMsgLayerAdded, 1, 0);
    }
    NotifyDocumentViews();
}

void CQorEditorDlg::OnOpenProject()
{
    char path[MAX_PATH] = {};
    if (!ShowOpenFileDialog(m_hWnd, kProjectFilter, path, MAX_PATH, FALSE))
        return;
    OpenImageProject(path);
}

BOOL CQorEditorDlg::OpenImageProject(const CString& path)
{
    std::unique_ptr<CVidmeldProjMan> document = NewDocument();
    document->m_strFilePath = path;
    // A file the document refuses leaves the document open before current.
    if (document->LoadProject(path) != 0) {
        AfxMessageBox(LoadText(IDS_PROJECT_UNREADABLE), MB_OK);
        return FALSE;
    }
    MakeCurrent(std::move(document));
    NotifyDocumentViews();
    RememberRecentProject(path);
    return TRUE;
}

void CQorEditorDlg::RememberRecentProject(const CString& path)
{
    constexpr INT_PTR kRecentLimit = 10;
    LoadRecentProjects();
    CStringArray listed;
    listed.Copy(m_arrRecent);
    for (INT_PTR i = m_arrRecent.GetSize() - 1; i >= 0; --i)
        if (m_arrRecent[i].CompareNoCase(path) == 0)
            m_arrRecent.RemoveAt(i);
    m_arrRecent.InsertAt(0, path);
    if (m_arrRecent.GetSize() > kRecentLimit)
        m_arrRecent.SetSize(kRecentLimit);
    // A project that already heads the list (opened again) changes nothing
    // to write.
    bool same = listed.GetSize() == m_arrRecent.GetSize();
    for (INT_PTR i = 0; same && i < listed.GetSize(); ++i)
        same = listed[i] == m_arrRecent[i];
    if (same)
        return;
    CString text;
    for (INT_PTR i = 0; i < m_arrRecent.GetSize(); ++i)
        text += m_arrRecent[i] + "\r\n";
    // A list that cannot be written stays as it was: only the menu misses
    // the project.
    RewriteFileSafely(m_strProgramFolder + "\\Proj\\lstprj.dat", FALSE, [&](LPCSTR temporary) {
        return WriteStringToFile(temporary, text) == static_cast<DWORD>(text.GetLength());
    });
}

BOOL CQorEditorDlg::AskProjectSavePath(CString* path)
{
    char chosen[MAX_PATH] = {};
    if (!ShowSaveFileDialog(m_hWnd, kProjectFilter, chosen, MAX_PATH))
        return FALSE;
    // The document's save writes beside the file and renames it over the
    // old one: an existing file is only replaced once the new one is whole.
    if (FileExists(chosen) && AfxMessageBox(LoadText(IDS_OVERWRITE_FILE), MB_YESNO) == IDNO)
        return FALSE;
    *path = chosen;
    return TRUE;
}

void CQorEditorDlg::SaveDocumentTo(const CString& path, BOOL tellSuccess)
{
    CVidmeldProjMan* document = g_pCurVidmeldProjMan;
    // A failed save keeps the document's own file: the next Save goes
    // there, not to the place that could not be written.
    if (document->SaveProject(path) != 0) {
        ReportWriteFailure();
        return;
    }
    document->m_strFilePath = path;
    RememberRecentProject(path);
    if (tellSuccess)
        AfxMessageBox(LoadText(IDS_SAVED_OK), MB_OK);
}

void CQorEditorDlg::OnSaveProject()
{
    if (!g_pCurVidmeldProjMan)
        return;
    CString path = g_pCurVidmeldProjMan->m_strFilePath;
    if (path.IsEmpty() && !AskProjectSavePath(&path))
        return;
    SaveDocumentTo(path, TRUE);
}

void CQorEditorDlg::OnSaveProjectAs()
{
    CString path;
    if (!g_pCurVidmeldProjMan || !AskProjectSavePath(&path))
        return;
    SaveDocumentTo(path, FALSE);
}

void CQorEditorDlg::OnExportCompressed()
{
    char path[MAX_PATH] = {};
    ShowOpenFileDialog(m_hWnd, "zpp(*.zpp)\0*.zpp\0\0", path, MAX_PATH, FALSE);
}

void CQorEditorDlg::OnProduceAndShare()
{
    CVidmeldProjMan* document = g_pCurVidmeldProjMan;
    if (!document)
        return;
    CVidmeld_OutputDlg dialog(nullptr);
    dialog.m_nWidth = document->m_nWidth;
    dialog.m_nHeight = document->m_nHeight;
    if (dialog.DoModal() != IDOK)
        return;
    const int type = dialog.m_nImageType >= 0 && dialog.m_nImageType < 4 ? dialog.m_nImageType : 0;
    char path[MAX_PATH] = {};
    if (!ShowSaveFileDialog(m_hWnd, kPictureFilters[type], path, MAX_PATH))
        return;
    if (document->ExportImage(path, type, dialog.m_nWidth, dialog.m_nHeight) != 0)
        ReportWriteFailure();
}

void CQorEditorDlg::RecentProjectCommand(UINT id)
{
    if (m_arrRecentIds.GetSize() == 0 || id < m_arrRecentIds[0] || id > m_arrRecentIds[m_arrRecentIds.GetSize() - 1])
        return;
    const INT_PTR index = IndexOfValue(m_arrRecentIds, id);
    if (index < 0 || index >= m_arrRecent.GetSize())
        return;
    const CString path = m_arrRecent[index];
    // An image project opens as the current picture; others are timelines.
    if (path.Right(4).CompareNoCase(".vmx") == 0) {
        OpenImageProject(path);
        return;
    }
    m_strProjectFile = path;
    m_projManager.m_timelinePath = path;
    m_projManager.LoadTimeline(path);
    InvalidateRect(&m_rcTitle, TRUE);
}

void CQorEditorDlg::ReloadCallouts()
{
    m_projManager.m_callouts.clear();
    m_projManager.LoadCallouts(m_projManager.m_calloutPath, m_projManager.m_callouts);
}

void CQorEditorDlg::ReloadCaptions()
{
    m_projManager.m_captions.clear();
    m_projManager.LoadCaptions(m_projManager.m_captionPath, m_projManager.m_captions);
}

void CQorEditorDlg::ReloadZoomPan()
{
    m_projManager.m_zoomPans.clear();
    m_projManager.LoadZoomPan(m_projManager.m_zoomPanPath, m_projManager.m_zoomPans);
}

void CQorEditorDlg::ReloadCursorEffects()
{
    m_projManager.m_cursorEffects.clear();
    if (!m_projManager.m_cursorEffectPath.IsEmpty())
        m_projManager.LoadCursorEffects(m_projManager.m_cursorEffectPath, m_strTempFolder, m_projManager.m_cursorEffects);
}

void CQorEditorDlg::SaveZoomPan()
{
    if (!m_projManager.m_zoomPanPath.IsEmpty())
        m_projManager.SaveZoomPan(m_projManager.m_zoomPanPath, m_projManager.m_zoomPans);
}

void CQorEditorDlg::ReloadQuizzes()
{
    FreeSurveyList(m_projManager.m_quizzes);
    if (!m_projManager.m_quizPath.IsEmpty())
        LoadSurveyList(m_projManager.m_quizPath, m_projManager.m_quizzes, 0);
}

void CQorEditorDlg::SaveQuizzes()
{
    if (!m_projManager.m_quizPath.IsEmpty())
        SaveSurveyList(m_projManager.m_quizPath, m_projManager.m_quizzes);
}

void CQorEditorDlg::ReloadMarkers()
{
    m_projManager.m_markers.clear();
    if (!m_projManager.m_markerPath.IsEmpty())
        m_projManager.LoadMarkers(m_projManager.m_markerPath, m_projManager.m_markers);
}

void CQorEditorDlg::SaveMarkers()
{
    if (!m_projManager.m_markerPath.IsEmpty())
        m_projManager.SaveMarkers(m_projManager.m_markerPath, m_projManager.m_markers);
}

void CQorEditorDlg::ReloadTransitions()
{
    m_projManager.m_transitions.clear();
    if (!m_projManager.m_transitionPath.IsEmpty())
        m_projManager.LoadTransitions(m_projManager.m_transitionPath, m_projManager.m_transitions);
}

void CQorEditorDlg::SaveTransitions()
{
    if (!m_projManager.m_transitionPath.IsEmpty())
        m_projManager.SaveTransitions(m_projManager.m_transitionPath, m_projManager.m_transitions);
}
