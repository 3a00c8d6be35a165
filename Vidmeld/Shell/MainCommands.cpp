// The main window's command table: every command id the main window
// answers, with its action (none for the ids kept without one), and the
// task-page requests the table makes. Ids the table does not hold are the
// recent projects of the main menu.
#include "Vidmeld/Shell/ColorTestDlg.h"
#include "Vidmeld/Shell/LabDialg.h"
#include "Vidmeld/Shell/ProjectInfoDlg.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Shell/QorEditorDlg.h"
#include "Vidmeld/Shell/VideoDemensionSettingDlg.h"
#include "Vidmeld/res/resource.h"

#include <algorithm>
#include <iterator>

namespace {

using Action = void (*)(CQorEditorDlg&);

// OnCommand takes the first row with a matching id. A null action still counts as a match, which
// keeps the id from being treated as a recent project.
struct CommandRow {
    UINT id;
    Action action; // null: the id is known and does nothing
};

// The preview pane's transport commands.
enum Transport { kPlayPause = 0, kStop = 1, kBack40 = 2, kForward40 = 3 };

// The page name is appended to m_strThankUrl with nothing between them, so that text has to end in
// its own separator. With an empty address the command does nothing.
void OpenWebPage(const char* page)
{
    CQorEditorApp* app = QorApp();
    if (app && !app->m_strThankUrl.IsEmpty())
        app->OpenPage(app->m_strThankUrl + page);
}

// At time 0 it returns before CommitSelection, so a repeated command commits nothing.
void GoToStart(CQorEditorDlg& w)
{
    if (w.m_projManager.m_currentTime == 0)
        return;
    w.m_projManager.m_currentTime = 0;
    w.m_projManager.CommitSelection();
}

// The dialog opens even without a current timeline, but its result is then dropped. The sizes are
// written back only after a close other than Cancel.
void Dimension(CQorEditorDlg& w)
{
    // Opened on the current frame size, so OK without typing keeps it.
    TimelineItem* timeline = w.m_projManager.GetCurrentTimeline();
    CVideoDemensionSettingDlg dialog(&w);
    if (timeline) {
        dialog.m_nWidth = timeline->record.Width();
        dialog.m_nHeight = timeline->record.Height();
    }
    if (dialog.DoModal() == IDCANCEL || !timeline)
        return;
    timeline->record.SetWidth(dialog.m_nWidth);
    timeline->record.SetHeight(dialog.m_nHeight);
}

// The page of the container's current index, null when none is shown.
CDialog* CurrentPage(CQorEditorDlg& w)
{
    const CDataManDlg& pages = w.m_dlgDataMan;
    return pages.m_pPages && pages.m_nCurrent >= 0 && pages.m_nCurrent <= 3 ? pages.m_pPages[pages.m_nCurrent]
                                                                            : nullptr;
}

// The import goes to the media library when that page is in front, and to the clip bin in every
// other case. The clip bin is shown first unless it is already current, so the import starts on a
// visible page.
void ImportMedia(CQorEditorDlg& w)
{
    CDataManDlg& pages = w.m_dlgDataMan;
    CDialog* current = CurrentPage(w);
    if (current == &pages.m_dlgMediaLib) {
        pages.m_dlgMediaLib.OnImportMedia();
        return;
    }
    if (current != &pages.m_dlgClipBin)
        pages.ShowPage(0, TRUE);
    pages.m_dlgClipBin.OnImportMedia();
}

// Unlike the media library helper below, this does not bring its page forward: with another page
// in front the command is dropped, so clips the user cannot see are left alone.
void OnClipBin(CQorEditorDlg& w, void (CClipBinDlg::*member)())
{
    if (CurrentPage(w) == &w.m_dlgDataMan.m_dlgClipBin)
        (w.m_dlgDataMan.m_dlgClipBin.*member)();
}

// The member is a template argument rather than a parameter, so each use becomes a plain function
// of the Action type that a table row can hold. The page is requested before the member runs on
// it.
template <void (CMediaLib::*member)()> void OnMediaLib(CQorEditorDlg& w)
{
    w.ShowMediaLibraryPage();
    (w.m_dlgDataMan.m_dlgMediaLib.*member)();
}

// The member runs on m_dlgMarkers whichever page the request brings up; nothing is checked between
// the two calls.
template <void (CMarkersDlg::*member)()> void OnMarkers(CQorEditorDlg& w)
{
    w.RequestMarkersPage();
    (w.m_dlgDataMan.m_dlgMarkers.*member)();
}

// Same pattern as the markers helper, with the request ending in RequestTaskPage(5). The rows that
// call m_dlgZoomNPan directly leave the current page as it is.
template <void (CZoomNPanDlg::*member)()> void OnZoomPan(CQorEditorDlg& w)
{
    w.RequestZoomPanPage();
    (w.m_dlgDataMan.m_dlgZoomNPan.*member)();
}

// Rows hold plain function pointers, so a lambda here must not capture; whatever it needs has to
// come from the window argument or from QorApp(). The search is linear and stops at the first
// match, so a second row with the same id would never run.
const CommandRow kCommands[] = {
    // The caption's main menu.
    {ID_PROJECT_NEW, [](CQorEditorDlg& w) { w.OnNewProject(); }},
    {ID_PROJECT_OPEN, [](CQorEditorDlg& w) { w.OnOpenProject(); }},
    {ID_PROJECT_RECENT, nullptr}, // carries the recent-project submenu
    {ID_PROJECT_SAVE, [](CQorEditorDlg& w) { w.OnSaveProject(); }},
    {ID_PROJECT_SAVEAS, [](CQorEditorDlg& w) { w.OnSaveProjectAs(); }},
    {ID_PRODUCE_SHARE, [](CQorEditorDlg& w) { w.OnProduceAndShare(); }},
    {ID_HELP_FILE,
     [](CQorEditorDlg& w) {
         if (CQorEditorApp* app = QorApp())
             app->OpenHelpPage(&w);
     }},
    {32995, [](CQorEditorDlg&) { OpenWebPage("learning.html"); }},
    {32997, [](CQorEditorDlg&) { OpenWebPage("support.html"); }},
    {32998, [](CQorEditorDlg&) { OpenWebPage("update.html"); }},
    {32999, [](CQorEditorDlg&) { OpenWebPage("home.html"); }},
    {ID_APP_EXIT_MAIN, [](CQorEditorDlg& w) { w.ConfirmExit(); }},
    // Media, export and edit commands.
    {32782, ImportMedia},
    {32804, OnMediaLib<&CMediaLib::OnNewFolder>},
    {32805, OnMediaLib<&CMediaLib::OnExportLibrary>},
    {32806, OnMediaLib<&CMediaLib::OnImportLibrary>},
    {32807, OnMediaLib<&CMediaLib::OnGetOnlineMedia>},
    {32776, [](CQorEditorDlg& w) { w.OnExportCompressed(); }},
    {ID_EXPORT_AUDIO, [](CQorEditorDlg& w) { w.OnExportAudio(); }},
    {ID_EXPORT_FRAME, [](CQorEditorDlg& w) { w.OnExportFrame(); }},
    {32813, [](CQorEditorDlg& w) { w.m_projManager.Undo(); }},
    {32814, [](CQorEditorDlg& w) { w.m_projManager.Redo(); }},
    {32817, [](CQorEditorDlg& w) { w.m_projManager.PushUndoSnapshot(); }},
    {32818,
     [](CQorEditorDlg& w) {
         w.m_dlgTimeline.OnRemoveFromTimeline();
         // Pushed after the removal, as the split command below also does; swapping the two calls
         // would push the snapshot before the edit.
         w.m_projManager.PushUndoSnapshot();
     }},
    {32819, [](CQorEditorDlg& w) { OnClipBin(w, &CClipBinDlg::OnRemoveFromClipBin); }},
    {32820,
     [](CQorEditorDlg& w) {
         w.m_dlgTimeline.OnSplit(0);
         w.m_projManager.PushUndoSnapshot();
     }},
    {32821, [](CQorEditorDlg& w) { w.m_dlgTimeline.OnCrop(); }},
    {32822, [](CQorEditorDlg& w) { OnClipBin(w, &CClipBinDlg::OnAddToMediaLibrary); }},
    // Markers, zoom and the decoration pages.
    {32855, OnMarkers<&CMarkersDlg::OnAdd>},
    {32857, OnMarkers<&CMarkersDlg::OnDelAll>},
    {33072, OnMarkers<&CMarkersDlg::OnDel>},
    {33073, OnMarkers<&CMarkersDlg::OnProperties>},
    {32856, OnMarkers<&CMarkersDlg::OnSplitAll>},
    {33074, OnMarkers<&CMarkersDlg::GoToSelectedMarker>},
    {32858, OnZoomPan<&CZoomNPanDlg::OnApplySmartZoomToClip>},
    {32859, OnZoomPan<&CZoomNPanDlg::OnApplySmartZoomToTimeline>},
    {32829, OnZoomPan<&CZoomNPanDlg::RemoveAll>},
    {33022, [](CQorEditorDlg& w) { w.m_dlgDataMan.m_dlgZoomNPan.RemoveSelected(); }},
    {33023, [](CQorEditorDlg& w) { w.m_dlgDataMan.m_dlgZoomNPan.OnAdd(); }},
    {33024, [](CQorEditorDlg& w) { w.RequestTaskPage(5); }},
    {32951, [](CQorEditorDlg& w) { w.RequestTaskPage(5); }},
    {32929, [](CQorEditorDlg& w) { w.RequestTaskPage(6); }},
    {32952, [](CQorEditorDlg& w) { w.RequestTaskPage(7); }},
    {32954, [](CQorEditorDlg& w) { w.RequestTaskPage(8); }},
    {32956, [](CQorEditorDlg& w) { w.RequestTaskPage(9); }},
    {32870, [](CQorEditorDlg& w) { w.m_dlgDataMan.ShowPage(8, TRUE); }},
    {32872, [](CQorEditorDlg& w) { w.m_dlgDataMan.ShowPage(0, TRUE); }},
    {32873, [](CQorEditorDlg& w) { w.ShowMediaLibraryPage(); }},
    // Project settings.
    {32875,
     [](CQorEditorDlg&) {
         CProjectInfoDlg dialog(nullptr);
         dialog.DoModal();
     }},
    {32876, Dimension},
    // Transport and go-to.
    {32902,
     [](CQorEditorDlg& w) {
         // GoToStart makes the same test but returns without telling its caller. Testing here as
         // well keeps the play/pause command from being sent when the time is already 0.
         if (w.m_projManager.m_currentTime == 0)
             return;
         GoToStart(w);
         w.m_dlgPlayWin.OnPlayControl(kPlayPause);
     }},
    {32903, [](CQorEditorDlg& w) { w.m_dlgPlayWin.OnPlayControl(kPlayPause); }},
    {32904, [](CQorEditorDlg& w) { w.m_dlgPlayWin.OnPlayControl(kStop); }},
    {32905, [](CQorEditorDlg& w) { w.m_dlgPlayWin.OnPlayControl(kForward40); }}, // "Next"
    {32906, [](CQorEditorDlg& w) { w.m_dlgPlayWin.OnPlayControl(kBack40); }},    // "Prev"
    {32915, GoToStart},
    {32916,
     [](CQorEditorDlg& w) {
         TimelineItem* timeline = w.m_projManager.GetCurrentTimeline();
         // The counterpart of GoToStart: without a timeline, or when already at its cached length,
         // nothing is committed.
         if (!timeline || w.m_projManager.m_currentTime == timeline->record.CachedLength())
             return;
         w.m_projManager.m_currentTime = timeline->record.CachedLength();
         w.m_projManager.CommitSelection();
     }},
    // Developer windows.
    {33162,
     [](CQorEditorDlg&) {
         CColorTestDlg dialog(nullptr);
         dialog.DoModal();
     }},
    {33163,
     [](CQorEditorDlg&) {
         CLabDialg dialog(nullptr);
         dialog.DoModal();
     }},
};

// Ids of the full menu and of the context menus kept without an action.
constexpr UINT kQuietIds[] = {
    32779, 32783, 32785, 32815, 32816, 32823, 32824, 32825, 32826, 32830, 32871, 32874, 32879, 32880, 32881, 32882,
    32883, 32884, 32885, 32886, 32917, 32918, 32919, 32920, 32926, 32927, 32928, 32946, 32947, 32948, 32949, 32957,
    32961, 32966, 32967, 32968, 32969, 32973, 32974, 32975, 32976, 32977, 32993, 32994, 32996, 33000, 33001, 33008,
    33010, 33011, 33012, 33013, 33014, 33015, 33017, 33018, 33020, 33021, 33025, 33026, 33027, 33028, 33029, 33030,
    33031, 33032, 33033, 33034, 33036, 33037, 33038, 33040, 33041, 33043, 33044, 33045, 33046, 33047, 33049, 33050,
    33052, 33057, 33059, 33060, 33061, 33062, 33063, 33064, 33065, 33066, 33067, 33068};

} // namespace

// The whole wParam is compared, high word included, so a row matches only when that word is 0, as
// it is for a menu choice. A quiet id is caught by the second search and gets no action. A value
// found in neither table goes to RecentProjectCommand, so a new menu id needs a row or a quiet
// entry to stay out of there.
BOOL CQorEditorDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const auto row = std::find_if(std::begin(kCommands), std::end(kCommands),
                                  [wParam](const CommandRow& r) { return r.id == wParam; });
    if (row != std::end(kCommands)) {
        if (row->action)
            row->action(*this);
    } else if (std::find(std::begin(kQuietIds), std::end(kQuietIds), wParam) == std::end(kQuietIds)) {
        RecentProjectCommand(static_cast<UINT>(wParam));
    }
    // The base class gets the message even after a row has run, so a message-map entry for the
    // same id would act a second time.
    return CDialog::OnCommand(wParam, lParam);
}

// ShowPage is skipped when the library is already in front, so commands given there do not switch
// the page again.
void CQorEditorDlg::ShowMediaLibraryPage()
{
    if (CurrentPage(*this) != &m_dlgDataMan.m_dlgMediaLib)
        m_dlgDataMan.ShowPage(1, TRUE);
}

void CQorEditorDlg::RequestMarkersPage()
{
    // The markers page never stands in the page table: the tools page shows.
    if (CurrentPage(*this) != static_cast<CDialog*>(&m_dlgDataMan.m_dlgMarkers))
        m_dlgDataMan.ShowPage(2, TRUE);
}

void CQorEditorDlg::RequestZoomPanPage() { RequestTaskPage(5); }

// The index goes to ShowPage unchecked; the callers here pass 5 to 9. There is no test for the
// requested page being current already, so repeating a request calls ShowPage again.
void CQorEditorDlg::RequestTaskPage(int index)
{
    if (CurrentPage(*this) != static_cast<CDialog*>(&m_dlgDataMan.m_dlgMarkers))
        m_dlgDataMan.ShowPage(index, TRUE);
}
