/*
 * Runs the page that collects media files, shows them as thumbnails or rows, and passes them on to
 * layers, the library or a property view. Paths, names, thumbnails, list rows and the project
 * manager's items are parallel lists with the newest item at index 0, so an insertion or removal
 * has to touch them together. Imports normally decode on worker threads, which queue results in a
 * shared channel and post a message; the page thread then empties the queue and alone changes the
 * lists. Captures and recordings end as files that enter by the same routes.
 */
#include "Vidmeld/Views/ClipBinDlg.h"
#include "Vidmeld/Shell/ResourceText.h"

#include "Platform/Kernel/WinClock.h"
#include "Platform/Kernel/WinSync.h"
#include "Platform/Window/Presentation.h"
#include "ReUse/Audio/DXAudioRecord/AudioCapDlg.h"
#include "ReUse/EncryptAppDataManager_VideoEditor.h"
#include "ReUse/FileDialogs.h"
#include "ReUse/FileManager.h"
#include "ReUse/FolderPaths.h"
#include "ReUse/GdiplusDrawing/ButtonPicture.h"
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"
#include "ReUse/GdiplusDrawing/ResourceImage.h"
#include "ReUse/Guid.h"
#include "ReUse/MediaManager.h"
#include "ReUse/StringManager.h"
#include "ReUse/kvtTimeline/DecorationFiles.h"
#include "Vidmeld/Capture/SelWebCapDlg.h"
#include "Vidmeld/ImageEditor/CatchScreenDlg.h"
#include "Vidmeld/ImageEditor/VidmeldProjMan.h"
#include "Vidmeld/Players/PreviewMediaDlg.h"
#include "Vidmeld/Shell/DataManDlg.h"
#include "Vidmeld/Shell/HoverSpots.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Shell/QorEditorDlg.h"
#include "Vidmeld/Views/AddToLayers.h"
#include "Vidmeld/res/resource.h"

#include <cassert>
#include <cstring>

namespace {

constexpr UINT_PTR kClipBinHoverTimer = 200;
constexpr int kThumbSize = 60;
// Pairs of label and patterns, each ended by a zero byte. The literal's own terminator supplies
// the second zero that closes the list.
constexpr char kImportFilter[] = "All Image Files\0*.bmp;*.png;*.jpg;*.gif\0";
constexpr char kVideoFilter[] = "All Video Files\0*.avi;*.mp4;*.flv;*.wmv;*.mpg;*.3gp;*.rm\0";

// How long the page's end waits for its import workers.
constexpr DWORD kImportStopWait = 1500;

} // namespace

BEGIN_MESSAGE_MAP(CClipBinDlg, CDialog)
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_RBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_TIMER()
    ON_WM_DRAWITEM()
    ON_WM_MEASUREITEM()
    ON_MESSAGE(WM_CLIPBIN_PREPARED, OnPrepared)
    ON_NOTIFY(NM_RCLICK, IDC_CLIP_LIST, OnListRightClick)
END_MESSAGE_MAP()

CClipBinDlg::CClipBinDlg(CWnd* parent) : CDialog(IDD_CLIPBIN, parent), m_viewThumbs(nullptr)
{
    // The thumbnail view gets its names through this list of lists, which holds the address of the
    // page's array and not a copy. Later edits to the names therefore reach the view.
    m_arrNameLists.Add(&m_arrNames);
    m_nPageThread = GetCurrentThreadId();
}

CClipBinDlg::~CClipBinDlg()
{
    // Imports are stopped first, so that no worker posts to this page while its members are being
    // taken down.
    StopImports(kImportStopWait);
    // Shared pictures may appear under several items, so the loop skips them and they are deleted
    // once below. They must still exist here, as SharedPicture compares against their pointers.
    for (INT_PTR i = 0; i < m_arrThumbnails.GetSize(); ++i)
        if (!SharedPicture(m_arrThumbnails[i]))
            delete static_cast<Gdiplus::Image*>(m_arrThumbnails[i]);
    delete m_imgAudio;
    for (Gdiplus::Image* image : m_imgStandIns)
        delete image;
    for (Gdiplus::Image* image : m_imgToolButtons)
        delete image;
}

void CClipBinDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_CLIP_WEBCAM, m_btnWebCapture);
    DDX_Control(dx, IDC_CLIP_RECORDVOICE, m_btnRecordVoice);
    DDX_Control(dx, IDC_CLIP_RECORDSCREEN, m_btnRecordScreen);
    DDX_Control(dx, IDC_CLIP_LIST, m_listItems);
}

BOOL CClipBinDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Taken again because the dialog may be created on another thread than the one that
    // constructed it. Later thread checks compare against this value.
    m_nPageThread = GetCurrentThreadId();
    // From here on workers have a window to post to. Items queued earlier wait in the channel
    // until a message arrives.
    m_channel->page = GetSafeHwnd();
    m_listItems.InitSkinScrollbars();
    m_listItems.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    m_listItems.InsertColumn(0, LoadText(IDS_COLUMN_NAME), LVCFMT_LEFT, 350);
    m_listItems.InsertColumn(1, LoadText(IDS_COLUMN_TYPE), LVCFMT_LEFT, 200);
    m_menuClip.LoadMenu(IDR_CLIP_MENU);
    m_listItems.SetRedraw(TRUE);

    m_viewThumbs.m_nRows = 6;
    m_viewThumbs.m_nCols = 1;
    m_viewThumbs.m_nGap = 1;
    m_viewThumbs.m_nMode = 0;
    // The view calls a plain function pointer, so the page is handed along as user data and
    // OnThumbDblClick casts it back.
    m_viewThumbs.m_pfnDblClick = &CClipBinDlg::OnThumbDblClick;
    m_viewThumbs.m_pUserData = this;
    if (CQorEditorApp* app = QorApp()) {
        m_viewThumbs.m_clrBack1 = app->m_clrLightGrey;
        m_viewThumbs.m_clrBack2 = app->m_clrMidGrey;
    }
    m_viewThumbs.m_clrCell = Gdiplus::Color(255, 64, 64, 64);
    // The view borrows these arrays, so they have to outlive it, and its item count must be set
    // again after each change to them.
    m_viewThumbs.m_pNameLists = &m_arrNameLists;
    m_viewThumbs.m_pImages = &m_arrThumbnails;
    m_viewThumbs.Create(IDD_SELECT, this);
    if (m_nViewMode == 0) {
        m_viewThumbs.ShowWindow(SW_SHOW);
        m_listItems.HideAll();
        m_listItems.EnableAll(FALSE);
    }
    // The bin file's items are shown like added ones, so the view, the
    // duplicate check and the manager's list agree.
    LoadClipBinFile();

    const UINT pictures[3] = {IDP_CLIP_IMPORT, IDP_CLIP_ADDTOLAYERS, IDP_CLIP_REMOVE};
    for (int i = 0; i < 3; ++i) {
        // Deleting first keeps a second initialisation from leaking the earlier pictures; on the
        // first run the pointers are expected to be null.
        delete m_imgToolButtons[i];
        m_imgToolButtons[i] = nullptr;
        LoadResourceImage(pictures[i], "png", &m_imgToolButtons[i]);
    }
    m_arrTips.RemoveAll();
    ReadEncryptedTextLines(m_strProgramFolder + "\\Datas\\Tips\\clptips.dat", "\r\n", m_arrTips);
    CRect client;
    GetClientRect(&client);
    if (client.Width() > 0)
        LayoutPage();
    return TRUE;
}

CString CClipBinDlg::KindText(const CString& path)
{
    switch (CQorProjManager::GetMediaType(path)) {
    case 0: return LoadText(IDS_KIND_VIDEO);
    case 1: return LoadText(IDS_KIND_AUDIO);
    case 2: return LoadText(IDS_KIND_IMAGE);
    default: return "Unknown";
    }
}

// Returns a picture the caller owns, or null for a sound, an unknown type or a file that can't be
// decoded. It touches no page member, so a worker can call it as well as the page.
Gdiplus::Image* CClipBinDlg::MakeThumbnailOf(const CString& path, int kind)
{
    if (kind == 0)
        return CMediaManager::MakeThumbnail(path, 0, 0);
    if (kind != 2)
        return nullptr;
    Gdiplus::Image* picture = LoadImageFile(path);
    if (!picture)
        return nullptr;
    Gdiplus::Image* thumbnail = nullptr;
    // The image is squeezed into a square whatever its shape: 1920 by 1080 also becomes 60 by 60.
    if (picture->GetLastStatus() == Gdiplus::Ok && picture->GetWidth() > 0)
        thumbnail = picture->GetThumbnailImage(kThumbSize, kThumbSize, nullptr, nullptr);
    delete picture;
    return thumbnail;
}

// Loaded at the first request and then shared by the sound items. The page owns it, so callers
// must not delete it.
Gdiplus::Image* CClipBinDlg::AudioPicture()
{
    if (!m_imgAudio)
        LoadResourceImage(IDP_CLIP_AUDIO, "png", &m_imgAudio);
    return m_imgAudio;
}

Gdiplus::Image* CClipBinDlg::StandInPicture(int kind)
{
    // A reference to the member slot, so the picture loaded below stays cached for the next item.
    // Slot 0 serves videos and slot 1 any other kind.
    Gdiplus::Image*& picture = m_imgStandIns[kind == 0 ? 0 : 1];
    if (!picture)
        LoadResourceImage(kind == 0 ? IDP_CLIP_VIDEO : IDP_CLIP_FILE, "png", &picture);
    return picture;
}

// Tells whether a thumbnail is one of the page's cached pictures, which must not be deleted along
// with an item. Null counts as not shared, and deleting null does nothing.
bool CClipBinDlg::SharedPicture(const void* thumbnail) const
{
    return thumbnail && (thumbnail == m_imgAudio || thumbnail == m_imgStandIns[0] || thumbnail == m_imgStandIns[1]);
}

// Each call makes a fresh identifier, so two items made for the same path still differ.
ClipBinItem CClipBinDlg::MakeClipBinItem(const CString& path)
{
    ClipBinItem item;
    CString id = NewGuidString();
    id.Replace("-", "");
    item.SetIdentifier(id);
    item.SetPath(path);
    return item;
}

// Makes the manager's list match the page's paths in length and order. A match leaves the items
// and their identifiers alone; any difference rebuilds the whole list with new identifiers.
void CClipBinDlg::SyncManagerList()
{
    if (!m_pProjManager)
        return;
    std::vector<ClipBinItem>& list = m_pProjManager->m_clipBinItems;
    bool same = list.size() == static_cast<size_t>(m_arrPaths.GetSize());
    for (size_t i = 0; same && i < list.size(); ++i)
        same = list[i].Path() == m_arrPaths[static_cast<INT_PTR>(i)];
    if (same)
        return;
    list.clear();
    for (INT_PTR i = 0; i < m_arrPaths.GetSize(); ++i)
        list.push_back(MakeClipBinItem(m_arrPaths[i]));
}

void CClipBinDlg::AddMediaFile(const CString& path)
{
    assert(GetCurrentThreadId() == m_nPageThread);
    if (IndexOfString(m_arrPaths, path) >= 0)
        return;
    const int kind = CQorProjManager::GetMediaType(path);
    AddItem(path, MakeThumbnailOf(path, kind));
}

// Takes ownership of the thumbnail in each case: it is stored, or deleted when the path is already
// listed or the item is a sound.
void CClipBinDlg::AddItem(const CString& path, Gdiplus::Image* thumbnail)
{
    // Checked again here because prepared items skip AddMediaFile, and the same path may have been
    // queued twice.
    if (IndexOfString(m_arrPaths, path) >= 0) {
        delete thumbnail;
        return;
    }
    // Must run before the path is inserted. Afterwards the lists would differ by the new entry,
    // and the manager's items would be rebuilt with new identifiers.
    SyncManagerList();
    const int kind = CQorProjManager::GetMediaType(path);
    m_arrPaths.InsertAt(0, path);
    const CString name = GetFileNameOfPath(path);
    if (m_listItems.GetSafeHwnd()) {
        m_listItems.InsertItem(0, name);
        m_listItems.SetItemText(0, 1, KindText(path));
    }
    if (m_pProjManager) {
        auto& list = m_pProjManager->m_clipBinItems;
        list.insert(list.begin(), MakeClipBinItem(path));
    }
    m_arrNames.InsertAt(0, name);
    if (kind == 1) {
        delete thumbnail;
        thumbnail = AudioPicture();
    } else if (!thumbnail) {
        thumbnail = StandInPicture(kind);
    }
    m_arrThumbnails.InsertAt(0, thumbnail);
    // The count follows the array, so the view isn't told of an item before its picture is stored.
    m_viewThumbs.m_nCount = static_cast<int>(m_arrThumbnails.GetSize());
    if (m_nViewMode == 0 && m_viewThumbs.GetSafeHwnd())
        m_viewThumbs.InvalidateRect(nullptr, TRUE);
}

// Cancelling the file dialog leaves the bin as it was. The progress popup opens before the worker
// starts, so it is there when the first progress value comes in.
void CClipBinDlg::OnImportMedia()
{
    m_arrImport.RemoveAll();
    if (!ShowOpenFilesDialog(GetSafeHwnd(), kImportFilter, m_arrImport))
        return;
    if (CQorEditorApp* app = QorApp()) {
        app->m_dlgProgress.m_strStatus = "Loading ...";
        app->ShowProgressPopup(TRUE, TRUE, TRUE);
    }
    StartImportWorker();
}

void CClipBinDlg::StartImportWorker()
{
    // The worker takes its own copy of the list, so a later command may
    // refill m_arrImport while it runs, and the channel, not the page.
    struct ImportJob {
        std::shared_ptr<ImportChannel> channel;
        CStringArray files;
    };
    // The job belongs to the thread function, which frees it on return, or to the fallback below
    // when no thread could be made.
    auto* job = new ImportJob{m_channel, {}};
    job->files.Copy(m_arrImport);
    auto proc = [](LPVOID parameter) -> UINT {
        std::unique_ptr<ImportJob> owned(static_cast<ImportJob*>(parameter));
        PrepareFiles(*owned->channel, owned->files);
        return 1;
    };
    // Started suspended so that automatic deletion can be switched off before the thread runs. A
    // quick worker could otherwise delete its own object while m_workers still points to it.
    CWinThread* worker = AfxBeginThread(proc, job, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (!worker) {
        // Without a worker the import runs here.
        std::unique_ptr<ImportJob> owned(job);
        ImportFiles(owned->files);
        return;
    }
    worker->m_bAutoDelete = FALSE;
    m_workers.push_back(worker);
    worker->ResumeThread();
}

// Works as a thread function and as a direct call. LoadSamples calls it on the page's thread,
// where ImportFiles adds the items at once instead of queuing them.
UINT CClipBinDlg::ImportThreadProc(LPVOID page)
{
    auto* self = static_cast<CClipBinDlg*>(page);
    CStringArray files;
    files.Copy(self->m_arrImport);
    self->ImportFiles(files);
    return 1;
}

// Hands an item to the page from any thread. The message is posted, not sent, so a worker doesn't
// wait for a page that may itself be waiting for the worker to end.
void CClipBinDlg::DeliverPrepared(ImportChannel& channel, std::unique_ptr<PreparedItem> item)
{
    HWND page = nullptr;
    {
        std::lock_guard<std::mutex> lock(channel.mutex);
        channel.prepared.push_back(std::move(item));
        // Read under the same lock that StopImports holds when it clears the handle, so the item
        // and the handle are seen in a consistent state.
        page = channel.page;
    }
    if (page)
        ::PostMessageA(page, WM_CLIPBIN_PREPARED, 0, 0);
}

namespace {

// Whether the import takes an entry: a name with an extension of three
// letters or more and more than three bytes.
bool Importable(const CString& entry)
{
    return GetFileExtension(entry).GetLength() >= 4 && GetFileLength(entry) > 3;
}

// Whether a file was read: a picture or video gives its thumbnail (a sound
// has none to give).
bool ClipBinFileRead(int kind, const Gdiplus::Image* thumbnail)
{
    return kind == kMediaAudio || thumbnail != nullptr;
}

} // namespace

// On the page's own thread files are added directly; on another thread they go through the
// channel, because the lists belong to the page.
void CClipBinDlg::ImportFiles(const CStringArray& list)
{
    if (GetCurrentThreadId() != m_nPageThread) {
        PrepareFiles(*m_channel, list);
        return;
    }
    const INT_PTR n = list.GetSize();
    for (INT_PTR i = 0; i < n; ++i) {
        if (!Importable(list[i]))
            continue;
        AddMediaFile(list[i]);
        // Files share the first 90 percent, rounded down: four files give 22, 45, 67 and 90. The
        // last step to 100 marks the end.
        SetProgress(static_cast<int>((i + 1) * 90 / n));
    }
    // The bin file is kept: it is read once at start and deleting it here
    // would lose its items.
    SetProgress(100);
}

// The worker's side of an import: it decodes each file, queues the good ones and counts the rest.
// It uses the channel and the list but no page, so it can outlive the page.
void CClipBinDlg::PrepareFiles(ImportChannel& channel, const CStringArray& list)
{
    const INT_PTR n = list.GetSize();
    int refused = 0;
    // The stop flag is looked at between files, so a file already being decoded is finished first.
    for (INT_PTR i = 0; i < n && !channel.stop; ++i) {
        const CString& entry = list[i];
        const int kind = CQorProjManager::GetMediaType(entry);
        Gdiplus::Image* thumbnail = Importable(entry) ? MakeThumbnailOf(entry, kind) : nullptr;
        // A chosen file that is empty, damaged or not media stays out of
        // the bin, and the page says so once the import ends.
        if (!Importable(entry) || !ClipBinFileRead(kind, thumbnail)) {
            // A refused file sends no item and so no progress. With the third of four files
            // refused, the page sees 22, 45, 90 and then 100 with a count of 1.
            ++refused;
            continue;
        }
        auto item = std::make_unique<PreparedItem>();
        item->path = entry;
        item->thumbnail = thumbnail;
        item->progress = static_cast<int>((i + 1) * 90 / n);
        DeliverPrepared(channel, std::move(item));
    }
    if (channel.stop)
        return;
    // The closing item has an empty path, which tells OnPrepared to add nothing and just take the
    // progress and the refused count.
    auto done = std::make_unique<PreparedItem>();
    done->progress = 100;
    done->refused = refused;
    DeliverPrepared(channel, std::move(done));
}

// Shows one message however many files were refused, and none when the count is zero.
void CClipBinDlg::TellRefused(int refused)
{
    if (refused <= 0)
        return;
    // The import's popup (on top, holding the mouse) ends first, so that
    // the message is seen and answered.
    if (CQorEditorApp* app = QorApp(); app && app->m_dlgProgress.GetSafeHwnd())
        app->m_dlgProgress.Close();
    AfxMessageBox(LoadText(IDS_CLIPBIN_UNREADABLE), MB_OK);
}

// Empties the whole queue for one message, so later messages may find nothing and return at once.
LRESULT CClipBinDlg::OnPrepared(WPARAM, LPARAM)
{
    for (;;) {
        std::unique_ptr<PreparedItem> item;
        {
            // The lock covers only taking out one item. Adding it can be slow, and the message box
            // in TellRefused handles messages, which could re-enter this method and lock the same
            // non-recursive mutex again.
            std::lock_guard<std::mutex> lock(m_channel->mutex);
            if (m_channel->prepared.empty())
                break;
            item = std::move(m_channel->prepared.front());
            m_channel->prepared.pop_front();
        }
        if (!item->path.IsEmpty()) {
            AddItem(item->path, item->thumbnail);
            // AddItem has taken or deleted the picture, so the item must let go of it before it is
            // destroyed.
            item->thumbnail = nullptr;
        }
        // A negative value means that the item carries no progress.
        if (item->progress >= 0)
            SetProgress(item->progress);
        TellRefused(item->refused);
    }
    return 0;
}

void CClipBinDlg::SetProgress(int value)
{
    g_nProgress = value;
    if (m_fnProgressSet)
        m_fnProgressSet(value);
}

// Waits without limit for the workers to finish their lists; it doesn't ask them to stop. While
// the window exists the queued items stay for OnPrepared, and without one they are dropped.
void CClipBinDlg::WaitForImports()
{
    for (CWinThread* worker : m_workers) {
        ::WaitForSingleObject(worker->m_hThread, INFINITE);
        delete worker;
    }
    m_workers.clear();
    std::lock_guard<std::mutex> lock(m_channel->mutex);
    if (GetSafeHwnd())
        return; // the queued items are added when the page reads its messages
    m_channel->prepared.clear();
}

// Asks the workers to stop and waits for them within one time limit shared by all, then cuts the
// channel off from the page.
void CClipBinDlg::StopImports(DWORD milliseconds)
{
    m_channel->stop = true;
    const DWORD start = GetTickCount();
    for (CWinThread* worker : m_workers) {
        // With a limit of 1500, a first worker that takes 1000 leaves 500 for the second, and once
        // the limit is used up the rest are only polled. The unsigned difference stays right when
        // the tick counter wraps.
        const DWORD spent = GetTickCount() - start;
        if (::WaitForSingleObject(worker->m_hThread, spent < milliseconds ? milliseconds - spent : 0) ==
            WAIT_OBJECT_0)
            delete worker;
        // A worker still busy with one file keeps its thread object: it
        // ends by itself and holds only the channel.
    }
    m_workers.clear();
    // Clearing the handle under the lock means that a worker still running finds no window and
    // posts nothing.
    std::lock_guard<std::mutex> lock(m_channel->mutex);
    m_channel->prepared.clear();
    m_channel->page = nullptr;
}

// Loads the sample files synchronously, taking the application's folder if there is an application
// object and the page's own otherwise.
void CClipBinDlg::LoadSamples()
{
    m_arrImport.RemoveAll();
    CString folder;
    if (CQorEditorApp* app = QorApp())
        folder = app->m_strProgramFolder;
    else
        folder = m_strProgramFolder;
    folder += "\\datas\\samples";
    CStringArray names;
    ListFiles(folder, "*.*", names);
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
        m_arrImport.Add(folder + "\\" + names[i]);
    ImportThreadProc(this);
}

// Empties the parallel lists together, the manager's included. Count and selection are reset
// before the redraw, so the view doesn't reach for items that are gone.
void CClipBinDlg::ClearItems()
{
    for (INT_PTR i = 0; i < m_arrThumbnails.GetSize(); ++i)
        if (!SharedPicture(m_arrThumbnails[i]))
            delete static_cast<Gdiplus::Image*>(m_arrThumbnails[i]);
    m_arrThumbnails.RemoveAll();
    m_arrPaths.RemoveAll();
    m_arrNames.RemoveAll();
    if (m_listItems.GetSafeHwnd())
        m_listItems.DeleteAllItems();
    if (m_pProjManager)
        m_pProjManager->m_clipBinItems.clear();
    m_viewThumbs.m_nCount = 0;
    m_viewThumbs.m_nSelected = -1;
    if (m_viewThumbs.GetSafeHwnd())
        m_viewThumbs.RedrawItems();
}

void CClipBinDlg::LoadClipBinFile() { ReloadClipBinFile(); }

// The bin is cleared before the file is read, so a missing or unreadable file leaves it empty.
// Records without a path are skipped, and repeated paths are dropped by AddMediaFile.
void CClipBinDlg::ReloadClipBinFile()
{
    ClearItems();
    DWORD size = 0;
    BYTE* buffer = nullptr;
    if (!ReadWholeFile(m_strClipBinFile, &size, &buffer) || !buffer)
        return;
    // The project model's reader of the list (whole records only).
    std::vector<ClipBinItem> records;
    ReadClipBinList(buffer, size, records);
    delete[] buffer;
    for (const ClipBinItem& record : records) {
        const CString path = record.Path();
        if (!path.IsEmpty())
            AddMediaFile(path);
    }
}

// Returns the selected index or -1. Without a selection the user is asked to select an item; an
// index beyond the arrays gives -1 without a message.
int CClipBinDlg::SelectedIndex()
{
    const int index = m_viewThumbs.m_nSelected;
    if (index < 0) {
        AfxMessageBox(LoadText(IDS_SELECT_ITEM), MB_OK);
        return -1;
    }
    if (index >= m_arrPaths.GetSize() || index >= m_arrThumbnails.GetSize())
        return -1;
    return index;
}

void CClipBinDlg::OnRemoveFromClipBin()
{
    const int index = SelectedIndex();
    if (index < 0)
        return;
    // Runs before the path is removed, so that the index means the same item in the manager's list
    // as on the page.
    SyncManagerList();
    if (m_pProjManager && index < static_cast<int>(m_pProjManager->m_clipBinItems.size()))
        m_pProjManager->m_clipBinItems.erase(m_pProjManager->m_clipBinItems.begin() + index);
    m_arrPaths.RemoveAt(index);
    m_arrNames.RemoveAt(index);
    if (m_listItems.GetSafeHwnd() && index < m_listItems.GetItemCount())
        m_listItems.DeleteItem(index);
    // The picture is freed while the array still holds it, unless it is a cached one that other
    // items may show.
    if (!SharedPicture(m_arrThumbnails[index]))
        delete static_cast<Gdiplus::Image*>(m_arrThumbnails[index]);
    m_arrThumbnails.RemoveAt(index);
    // The following items have moved down one place, so the old index would now select a different
    // file.
    m_viewThumbs.m_nSelected = -1;
    m_viewThumbs.m_nCount = std::max(0, m_viewThumbs.m_nCount - 1);
    if (m_viewThumbs.GetSafeHwnd())
        m_viewThumbs.RedrawItems();
}

void CClipBinDlg::OnProperties()
{
    const int index = SelectedIndex();
    if (index < 0)
        return;
    if (CQorEditorApp* app = QorApp())
        app->ShowMediaProperties(m_arrPaths[index]);
}

void CClipBinDlg::ShowItemMenu()
{
    CQorEditorApp* app = QorApp();
    if (!app || !m_viewThumbs.GetSafeHwnd())
        return;
    // The view stores its click point in its own client coordinates, while the popup needs screen
    // coordinates.
    CPoint at = m_viewThumbs.m_ptClick;
    m_viewThumbs.ClientToScreen(&at);
    app->TrackSkinPopupMenu(at.x, at.y, IDR_CLIP_MENU, this);
}

void CClipBinDlg::OnListRightClick(NMHDR*, LRESULT* result)
{
    // The report list's own menu: the first popup of menu 176, plain, at
    // the cursor, while a row is selected.
    *result = 0;
    if (m_listItems.GetSelectedCount() == 0 || !m_menuClip.GetSafeHmenu())
        return;
    if (CMenu* popup = m_menuClip.GetSubMenu(0)) {
        CPoint at;
        ::GetCursorPos(&at);
        popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, this);
    }
}

// Buttons and menu entries have separate identifiers that lead to the same handlers. The base
// class still gets each command afterwards.
BOOL CClipBinDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case IDC_CLIP_RECORDSCREEN:
    case ID_CLIP_RECORDSCREEN: OnRecordScreen(); break;
    case IDC_CLIP_RECORDVOICE:
    case ID_CLIP_RECORDVOICE: OnRecordVoice(); break;
    case IDC_CLIP_WEBCAM:
    case ID_CLIP_WEBCAM: OnWebCamera(); break;
    case ID_CLIP_IMPORT: OnImportMedia(); break;
    case ID_CLIP_REMOVE: OnRemoveFromClipBin(); break;
    case ID_CLIP_ADDTOLAYERS: OnAddToLayers(); break;
    case ID_CLIP_CATCHFRAME: OnCatchVideoFrame(); break;
    case ID_CLIP_ADDTOLIBRARY: OnAddToMediaLibrary(); break;
    case ID_CLIP_PROPERTIES: OnProperties(); break;
    case ID_CLIP_CATCHSCREEN: OnCatchScreen(); break;
    default: break;
    }
    return CDialog::OnCommand(wParam, lParam);
}

// ---- Capture and transfer commands ----

CTime CClipBinDlg::Now() const { return m_fnNow ? m_fnNow() : CTime::GetCurrentTime(); }

CString CClipBinDlg::CaptureName(const CString& folder, const CString& stamp, const CString& extension) const
{
    // Two captures in one second both survive: "_1", "_2"... before the
    // extension.
    CString path = folder + "\\" + stamp + extension;
    for (int n = 1; FileExists(path); ++n) {
        CString suffix;
        suffix.Format("_%d", n);
        path = folder + "\\" + stamp + suffix + extension;
    }
    return path;
}

// Hides the main window, takes the picture, saves it to the temporary folder and adds the saved
// file to the bin. The window is shown again whether the capture succeeded or was cancelled.
void CClipBinDlg::OnCatchScreen()
{
    CWnd* main = AfxGetMainWnd();
    if (main && main->GetSafeHwnd())
        main->ShowWindow(SW_HIDE);
    // The hidden windows leave the display now, and the programs behind
    // them have a moment to repaint before the screen is frozen.
    PresentNow();
    Sleep(200);
    Gdiplus::Bitmap* picture = nullptr;
    INT_PTR result = IDCANCEL;
    if (m_fnCatchScreen) {
        result = m_fnCatchScreen(&picture);
    } else {
        CCatchScreenDlg dialog(nullptr);
        result = dialog.DoModal();
        // Ownership of the picture moves from the dialog to this method, which deletes it below.
        picture = dialog.m_pResult;
        dialog.m_pResult = nullptr;
    }
    if (result == IDOK && picture) {
        if (!FileExists(m_strTempFolder))
            CreateDirectoryA(m_strTempFolder, nullptr);
        const CString path = CaptureName(m_strTempFolder, Now().Format("%Y-%m-%d_%H%M%S"), ".png");
        const BOOL saved = SaveImageFile(picture, "image/png", path);
        delete picture;
        // Cleared because the delete below also runs on this path; it is there for a picture that
        // came back without IDOK.
        picture = nullptr;
        if (saved)
            AddMediaFile(path);
    }
    delete picture;
    if (main && main->GetSafeHwnd())
        main->ShowWindow(SW_SHOW);
}

void CClipBinDlg::OnCatchVideoFrame()
{
    char chosen[MAX_PATH] = {};
    if (!ShowOpenFileDialog(GetSafeHwnd(), kVideoFilter, chosen, sizeof chosen, FALSE))
        return;
    // An existing preview window is used if the page has one. Otherwise the page makes its own and
    // keeps it for later calls.
    if (!m_pPreviewDlg) {
        m_ownPreview = std::make_unique<CPreviewMediaDlg>(nullptr);
        m_pPreviewDlg = m_ownPreview.get();
    }
    // The folders, the file and the link back to this page are set before the window is created
    // and playback starts.
    m_pPreviewDlg->m_strProgramFolder = m_strProgramFolder;
    m_pPreviewDlg->m_strTempFolder = m_strTempFolder;
    m_pPreviewDlg->m_strMediaPath = chosen;
    m_pPreviewDlg->m_pClipBin = this;
    // The window is made once; later calls show it again, reset its state and play the new file.
    if (!m_pPreviewDlg->GetSafeHwnd())
        m_pPreviewDlg->Create(IDD_PREVIEWMEDIA, this);
    m_pPreviewDlg->ShowWindow(SW_SHOW);
    m_pPreviewDlg->ResetState();
    m_pPreviewDlg->PlayMedia();
}

void CClipBinDlg::OnWebCamera()
{
    if (m_fnWebCamera) {
        m_fnWebCamera();
        return;
    }
    CSelWebCapDlg dialog(nullptr);
    dialog.m_pClipBin = this;
    dialog.DoModal();
}

// Records into a time-stamped file. On IDOK the file goes through the import worker, and on any
// other result whatever was written so far is deleted.
void CClipBinDlg::OnRecordVoice()
{
    if (!FileExists(m_strTempFolder))
        CreateDirectoryA(m_strTempFolder, nullptr);
    const CString path = m_strTempFolder + "\\" + Now().Format("%Y%m%d_%H%M%S") + ".mp3";
    INT_PTR result = IDCANCEL;
    if (m_fnRecordVoice) {
        result = m_fnRecordVoice(path);
    } else {
        CAudioCapDlg dialog(nullptr);
        dialog.m_strOutputPath = path;
        dialog.m_bFilePathFlag = 0;
        dialog.m_bGraphRecording = 0;
        result = dialog.DoModal();
    }
    if (result == IDOK) {
        m_arrImport.RemoveAll();
        m_arrImport.Add(path);
        StartImportWorker();
    } else if (FileExists(path)) {
        DeleteFileA(path);
    }
}

void CClipBinDlg::OnAddToLayers()
{
    const int index = SelectedIndex();
    if (index < 0)
        return;
    AddFileToLayers(m_arrPaths[index], m_pPending, m_hTimelineWnd);
}

void CClipBinDlg::OnAddToMediaLibrary()
{
    const int index = SelectedIndex();
    if (index < 0)
        return;
    // Kind 0 marks a library request, where AddFileToLayers uses 1. The record has to be complete
    // before the manager gives notice.
    FillPendingRecord(m_pPending, 0, m_arrPaths[index]);
    if (m_pProjManager)
        m_pProjManager->NotifyClipBinChanged();
}

void CClipBinDlg::OnThumbDblClick(void* page) { static_cast<CClipBinDlg*>(page)->OnAddToLayers(); }

// ---- Layout, painting and the mouse ----

void CClipBinDlg::OnSize(UINT, int, int)
{
    Default();
    // A size message can arrive before the controls exist. OnInitDialog calls LayoutPage itself
    // for that reason.
    if (!m_listItems.GetSafeHwnd())
        return;
    LayoutPage();
}

void CClipBinDlg::LayoutPage()
{
    GetClientRect(&m_rcClient);
    m_rcMenuButton.SetRect(2, 0, 2 + m_nMenuButtonWidth, m_nMenuButtonHeight);
    for (int i = 0; i < m_nToolButtons && i < 20; ++i) {
        // Buttons are 32 wide with gaps of 20, after a first offset of 56, so their left edges lie
        // at 56, 108 and 160.
        const int left = 24 + 32 + i * (32 + 20);
        m_rcToolButtons[i].SetRect(left, 2, left + 32, 34);
    }
    // The view starts 10 below the menu button and takes the rest of the page. List and thumbnails
    // get the same rectangle, as they replace each other.
    m_rcView.SetRect(0, m_rcMenuButton.bottom + 10, m_rcClient.Width(), m_rcClient.Height());
    m_listItems.MoveWindow(&m_rcView, TRUE);
    if (m_viewThumbs.GetSafeHwnd())
        m_viewThumbs.MoveWindow(&m_rcView, TRUE);
    m_listItems.SetRedraw(TRUE);
    m_listItems.PositionScrollbars(FALSE);
    // Switching the redraw on shows the list again; the thumbnail view
    // keeps it hidden and disabled.
    if (m_nViewMode == 0)
        m_listItems.HideAll();
}

void CClipBinDlg::OnPaint()
{
    CPaintDC dc(this);
    CQorEditorApp* app = QorApp();
    if (app) {
        app->FillPanelBackground(this, &dc);
        if (m_rcMenuButton.PtInRect(m_ptLastMouse))
            app->DrawListIconHot(&dc, m_rcMenuButton);
        else
            app->DrawListIcon(&dc, m_rcMenuButton);
    }
    Gdiplus::Graphics g(dc.GetSafeHdc());
    // Three is the number of loaded pictures, so a larger button count doesn't read past the
    // array.
    for (int i = 0; i < m_nToolButtons && i < 3; ++i) {
        const CRect& r = m_rcToolButtons[i];
        Gdiplus::GraphicsPath clip;
        AddRoundedRectPath(clip, CRect(r.left, r.top + 1, r.right, r.bottom), 6);
        // Keeps the square hover gradient inside the rounded corners.
        g.SetClip(&clip);
        if (r.PtInRect(m_ptLastMouse)) {
            Gdiplus::LinearGradientBrush hot(Gdiplus::Point(0, r.top), Gdiplus::Point(0, r.bottom),
                                             Gdiplus::Color(255, 120, 120, 120), Gdiplus::Color(255, 200, 200, 200));
            g.FillRectangle(&hot, r.left, r.top, r.Width(), r.Height());
        }
        // An inset of 4 on each side leaves 24 by 24 of a 32 by 32 button for the picture.
        DrawButtonPicture(g, m_imgToolButtons[i], Gdiplus::Rect(r.left + 4, r.top + 4, r.Width() - 8, r.Height() - 8),
                          GetSafeHwnd(), "tool button " + std::to_string(i));
        g.ResetClip();
    }
}

void CClipBinDlg::OnLButtonDown(UINT, CPoint point)
{
    if (m_rcMenuButton.PtInRect(point)) {
        CQorEditorApp* app = QorApp();
        if (app) {
            app->m_dlgHelpTip.HideTip();
            CPoint at(m_rcMenuButton.right, m_rcMenuButton.bottom);
            ClientToScreen(&at);
            app->TrackSkinPopupMenu(at.x, at.y, IDR_CLIP_MENU, this);
        }
        return;
    }
    Default();
}

void CClipBinDlg::OnLButtonUp(UINT, CPoint point)
{
    // The tool buttons act on release, and their order must match the pictures loaded in
    // OnInitDialog: import, add to layers, remove.
    for (int i = 0; i < m_nToolButtons && i < 3; ++i) {
        if (!m_rcToolButtons[i].PtInRect(point))
            continue;
        if (CQorEditorApp* app = QorApp())
            app->m_dlgHelpTip.HideTip();
        if (i == 0)
            OnImportMedia();
        else if (i == 1)
            OnAddToLayers();
        else
            OnRemoveFromClipBin();
        return;
    }
    Default();
}

void CClipBinDlg::OnRButtonUp(UINT, CPoint) { Default(); }

void CClipBinDlg::OnMouseMove(UINT, CPoint point)
{
    std::vector<HoverSpot> spots{{&m_rcMenuButton, IDS_CLIPBOX_MENU}};
    // Static, so the pointer stored in a hover spot stays valid when fewer tips were read than
    // there are buttons.
    static const CString kNoHint;
    for (int i = 0; i < m_nToolButtons && i < 3; ++i)
        spots.push_back({&m_rcToolButtons[i], 0, i < m_arrTips.GetSize() ? &m_arrTips[i] : &kNoHint});
    TrackHoverSpots(this, point, m_ptLastMouse, m_nHoverTimer, kClipBinHoverTimer, spots);
    Default();
}

void CClipBinDlg::OnTimer(UINT_PTR id)
{
    if (id != kClipBinHoverTimer) {
        Default();
        return;
    }
    // These have to be the same rectangles that OnMouseMove tracks; a spot missing here would
    // count as left while the cursor is still on it.
    std::vector<const CRect*> spots{&m_rcMenuButton};
    for (int i = 0; i < m_nToolButtons && i < 3; ++i)
        spots.push_back(&m_rcToolButtons[i]);
    // The timer goes one tick after the cursor has left.
    if (CQorEditorApp* app = QorApp())
        app->TrackHover(this, spots, &m_ptLastMouse, &m_nHoverTimer);
}

void CClipBinDlg::OnDrawItem(int id, LPDRAWITEMSTRUCT item)
{
    // The application draws the entries of its skinned popup menus, whose owner-draw messages
    // arrive at this page because it is passed as the menu's owner.
    if (CQorEditorApp* app = QorApp())
        app->DrawMenuItem(id, item);
    CDialog::OnDrawItem(id, item);
}

void CClipBinDlg::OnMeasureItem(int id, LPMEASUREITEMSTRUCT item)
{
    if (CQorEditorApp* app = QorApp())
        app->MeasureMenuItem(id, item);
    CDialog::OnMeasureItem(id, item);
}
