// The captions page: its list, its commands and its file import and export.
#include "Vidmeld/Panels/CaptionsDlg.h"

#include "ReUse/ControlHelper.h"
#include "ReUse/DateTimeManager.h"
#include "ReUse/FileDialogs.h"
#include "ReUse/FolderPaths.h"
#include "ReUse/kvtTimeline/DecorationFiles.h"
#include "ReUse/kvtTimeline/ProjectFileIO.h"
#include "ReUse/kvtTimeline/ProjectMessages.h"
#include "ReUse/kvtTimeline/QorProjManager.h"
#include "Vidmeld/Panels/CaptionFont.h"
#include "Vidmeld/Panels/CaptionReaders.h"
#include "Vidmeld/Panels/CaptionWriters.h"
#include "Vidmeld/Panels/Captions_BatchSettingTime.h"
#include "Vidmeld/Panels/TextEffectDlg.h"
#include "Vidmeld/Panels/WriteNotice.h"
#include "Vidmeld/Shell/DurationDlg.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/res/resource.h"

#include <algorithm>
#include <cstring>

namespace {

// Edits the project's caption vector through a list control in which row i shows caption i. Menu
// items and buttons arrive in OnCommand, which calls one handler for each action. A handler
// changes the vector, sorts it if start times were set or captions imported, saves it with
// SaveList and then refreshes one row or all of them. Row numbers are used directly as vector
// indexes, so a change of order or count has to be followed by RebuildRows. Some handlers also
// tell the project manager to update its views.
constexpr int8_t kCaptionTrackKind = 5;
constexpr int64_t kNewCaptionDuration = 4000;
// Equal to the default duration, so new captions of that length added in order lie end to end.
constexpr int64_t kAddInOrderStep = 4000;

CString StartText(int64_t start)
{
    // A caption without a start time shows an empty cell, which sets it apart from one starting at
    // 0.
    return start < 0 ? CString() : FormatSeconds(static_cast<double>(start) / 1000.0);
}

// Pairs of label and pattern, each closed by a null; the literal's own terminator adds the second
// null that ends the list.
const char kImportFilter[] = "All Caption Type(*.txt,*.cap,*.srt,*.smi,*.sub)\0*.txt;*.cap;*.srt;*.smi;*.sub\0"
                             "Txt(*.txt)\0*.txt\0Cap(*.cap)\0*.cap\0Srt(*.srt)\0*.srt\0Sub(*.sub)\0*.sub\0"
                             "Smi(*.smi)\0*.smi\0";
const char kExportFilter[] = "Text File\0*.txt\0Captions File\0*.cap\0Srt File\0*.srt\0";

} // namespace

BEGIN_MESSAGE_MAP(CCaptionsDlg, CDecorPage)
    ON_WM_SIZE()
    ON_NOTIFY(NM_DBLCLK, IDC_CAPTIONS_LIST, OnListDblClick)
    ON_NOTIFY(NM_RCLICK, IDC_CAPTIONS_LIST, OnListRightClick)
END_MESSAGE_MAP()

CCaptionsDlg::CCaptionsDlg(CWnd* parent) : CDecorPage(IDD_CAPTIONS, IDR_CAPTIONS_MENU, IDS_CAPTIONS_MENU, parent) {}

BOOL CCaptionsDlg::OnInitDialog()
{
    CDecorPage::OnInitDialog();
    // The list must be attached before the calls below, and its columns must exist before
    // RebuildRows fills them.
    m_list.SubclassDlgItem(IDC_CAPTIONS_LIST, this);
    m_list.InitSkinScrollbars();
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    m_list.InsertColumn(0, LoadText(IDS_CAPTIONS_START), LVCFMT_LEFT, 120);
    m_list.InsertColumn(1, LoadText(IDS_DURATION), LVCFMT_LEFT, 120);
    m_list.InsertColumn(2, LoadText(IDS_CAPTIONS_TEXT), LVCFMT_LEFT, 500);
    m_list.SetRedraw(TRUE);
    RebuildRows();
    return TRUE;
}

// ---- The list ----

std::vector<CaptionItem>* CCaptionsDlg::Captions() const
{
    // Null without a project manager, which is why the handlers test it before touching the list.
    return m_pProjManager ? &m_pProjManager->m_captions : nullptr;
}

CString CCaptionsDlg::CaptionFile() const
{
    // A path set on this page wins over the project's caption path; without a project manager the
    // result may be empty.
    if (!m_strCaptionFile.IsEmpty() || !m_pProjManager)
        return m_strCaptionFile;
    return m_pProjManager->m_captionPath;
}

bool CCaptionsDlg::SaveList()
{
    const CString path = CaptionFile();
    // Having nowhere to save counts as success, so an unsaved project can still be edited.
    if (!m_pProjManager || path.IsEmpty())
        return true;
    return NoticeWrite(m_pProjManager->SaveCaptions(path, m_pProjManager->m_captions));
}

void CCaptionsDlg::SortByStart()
{
    // The sort is stable, so captions with equal starts keep their order. Untimed captions have
    // start -1 and come first: 5000, -1, 2000 becomes -1, 2000, 5000.
    if (auto* captions = Captions())
        std::stable_sort(captions->begin(), captions->end(), [](const CaptionItem& a, const CaptionItem& b) {
            return a.record.Start() < b.record.Start();
        });
}

void CCaptionsDlg::SetRow(int row, bool insert)
{
    // The caller guarantees that the captions exist and that row is a valid index; neither is
    // checked here.
    const CaptionItem& caption = (*Captions())[static_cast<size_t>(row)];
    // InsertItem creates the row together with its first column; the other columns can be set only
    // once the row exists.
    if (insert)
        m_list.InsertItem(row, StartText(caption.record.Start()));
    else
        m_list.SetItemText(row, 0, StartText(caption.record.Start()));
    m_list.SetItemText(row, 1, FormatSeconds(static_cast<double>(caption.record.Duration()) / 1000.0));
    m_list.SetItemText(row, 2, caption.text);
}

void CCaptionsDlg::RebuildRows()
{
    if (!m_list.GetSafeHwnd() || !Captions())
        return;
    // Taken before DeleteAllItems, which clears the selection.
    const std::vector<int> selected = SelectedRows();
    m_list.DeleteAllItems();
    const int count = static_cast<int>(Captions()->size());
    for (int i = 0; i < count; ++i)
        SetRow(i, true);
    // Only the first selected row is restored, and by number: after row 2 of five is deleted, the
    // caption that moved up into row 2 is selected. If the last row was deleted, nothing is.
    if (!selected.empty() && selected.front() < count)
        SelectListRow(selected.front(), &m_list);
}

std::vector<int> CCaptionsDlg::SelectedRows() const
{
    std::vector<int> rows;
    if (!m_list.GetSafeHwnd())
        return rows;
    // Each search starts after the row found before, so the result is in ascending order and
    // front() is the topmost selected row.
    for (int row = m_list.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = m_list.GetNextItem(row, LVNI_SELECTED))
        rows.push_back(row);
    return rows;
}

int CCaptionsDlg::SelectedRow() const
{
    const std::vector<int> rows = SelectedRows();
    const int count = Captions() ? static_cast<int>(Captions()->size()) : 0;
    // Also -1 when the row lies beyond the vector, so a result of 0 or more can be used as an
    // index.
    return rows.empty() || rows.front() >= count ? -1 : rows.front();
}

int CCaptionsDlg::RowCount() const { return m_list.GetSafeHwnd() ? m_list.GetItemCount() : 0; }

CString CCaptionsDlg::RowText(int row, int column) const
{
    return m_list.GetSafeHwnd() ? m_list.GetItemText(row, column) : CString();
}

// ---- Commands ----

void CCaptionsDlg::OnAdd()
{
    auto* captions = Captions();
    if (!captions)
        return;
    // Without a track of the caption kind nothing is added, and the user is told why.
    if (m_pProjManager->FindTrackOfKind(kCaptionTrackKind) < 0) {
        AfxMessageBox(LoadText(IDS_CAPTIONS_NO_TRACK), MB_OK);
        return;
    }
    CaptionItem caption;
    // There is no earlier caption to copy from, so the first one gets white colours, the stock
    // device font and a default box and duration.
    if (captions->empty()) {
        TextEffectRecord text;
        text.SetFillColour(0xFFFFFF);
        text.SetOutlineColour(0xFFFFFF);
        LOGFONTA font{};
        ::GetObject(::GetStockObject(DEVICE_DEFAULT_FONT), sizeof font, &font);
        StoreLogFont(text, font);
        text.SetRect({10, 80, 80, 10});
        caption.record.SetTextEffect(text);
        caption.record.SetDuration(kNewCaptionDuration);
    } else {
        // The last caption's duration and style, with a motion state of its own.
        caption = captions->back();
        // Copying the caption copies only the pointer, so without a new MotionState a change to
        // one caption's motion would show in the other.
        if (caption.motion)
            caption.motion = std::make_shared<MotionState>(*caption.motion);
    }
    if (CQorEditorApp* app = QorApp())
        caption.text = app->m_strWindowTitle;
    // Read once, so that the caption's start and the time given to InsertCaption agree.
    const int64_t now = m_pProjManager->m_currentTime;
    caption.record.SetStart(now);
    m_pProjManager->InsertCaption(CaptionFile(), *captions, now, caption);
    SaveList();
    RebuildRows();
    m_pProjManager->NotifyViews(kMsgDecorChanged, 0, 0);
}

void CCaptionsDlg::OnAddInOrder()
{
    if (!m_pProjManager)
        return;
    TimelineItem* timeline = m_pProjManager->GetCurrentTimeline();
    // Without a timeline the length is 0, so the test below reports the end and adds nothing.
    const int64_t length = timeline ? timeline->record.CachedLength() : 0;
    if (m_pProjManager->m_currentTime >= length) {
        AfxMessageBox(LoadText(IDS_CAPTIONS_END_REACHED), MB_OK);
        return;
    }
    // The time moves first because OnAdd takes the start from it. With length 10000 and time 8000
    // the step is cut to 10000, and the next call reports the end.
    m_pProjManager->m_currentTime = std::min(m_pProjManager->m_currentTime + kAddInOrderStep, length);
    OnAdd();
}

void CCaptionsDlg::OnEditStyle()
{
    const int row = SelectedRow();
    if (!Captions() || !RequireRow(row))
        return;
    CTextEffectDlg dialog;
    // The dialog works on the element inside the vector, so the vector must not grow or shrink
    // while the dialog is open.
    dialog.m_pCaption = &(*Captions())[static_cast<size_t>(row)];
    dialog.m_pMotions = m_pMotions;
    dialog.m_pTextStyles = m_pTextStyles;
    // Without IDOK nothing is saved and the row is not redrawn.
    if (dialog.DoModal() != IDOK)
        return;
    SaveList();
    m_pProjManager->NotifyViews(kMsgDecorChanged, 0, 0);
    SetRow(row, false);
}

void CCaptionsDlg::OnDel()
{
    const int row = SelectedRow();
    if (!Captions() || !RequireRow(row))
        return;
    // Removes the topmost selected caption only, even when several rows are selected.
    Captions()->erase(Captions()->begin() + row);
    SaveList();
    RebuildRows();
    // Both flags are set before CommitSelection, the same sequence as after a text change and
    // after deleting all captions.
    m_pProjManager->m_stillFrameFlags[0] = 0;
    m_pProjManager->m_stillFrameFlags[1] = 1;
    m_pProjManager->CommitSelection();
}

void CCaptionsDlg::OnTextBoxEnter()
{
    const int row = SelectedRow();
    // Tests the row itself instead of calling RequireRow, since Enter may be pressed in the text
    // box with no caption selected.
    if (!Captions() || row < 0 || row >= static_cast<int>(Captions()->size()))
        return;
    CString text;
    GetDlgItemText(IDC_CAPTIONS_TEXTBOX, text);
    (*Captions())[static_cast<size_t>(row)].text = text;
    SaveList();
    // The order is unchanged, so replacing one cell is enough and the selection stays as it is.
    m_list.SetItemText(row, 2, text);
    m_pProjManager->m_stillFrameFlags[0] = 0;
    m_pProjManager->m_stillFrameFlags[1] = 1;
    m_pProjManager->CommitSelection();
}

BOOL CCaptionsDlg::PreTranslateMessage(MSG* msg)
{
    // Acts on the release of Enter, and only when the text box is the target; keys for other
    // controls go on to the base class. Returning TRUE stops further handling of the message.
    if (msg->message == WM_KEYUP && msg->wParam == VK_RETURN && msg->hwnd == ::GetDlgItem(m_hWnd, IDC_CAPTIONS_TEXTBOX)) {
        OnTextBoxEnter();
        return TRUE;
    }
    return CDecorPage::PreTranslateMessage(msg);
}

void CCaptionsDlg::OnDelAll()
{
    if (!Captions())
        return;
    Captions()->clear();
    SaveList();
    RebuildRows();
    m_pProjManager->m_stillFrameFlags[0] = 0;
    m_pProjManager->m_stillFrameFlags[1] = 1;
    m_pProjManager->CommitSelection();
}

void CCaptionsDlg::OnRemoveStartTime()
{
    const int row = SelectedRow();
    if (!Captions() || !RequireRow(row))
        return;
    (*Captions())[static_cast<size_t>(row)].record.SetStart(-1);
    // There is no sort here, so the caption keeps its row and refreshing that row is enough. The
    // next sort will move it in front of the timed ones.
    SaveList();
    SetRow(row, false);
}

void CCaptionsDlg::OnRemoveAllStartTimes()
{
    if (!Captions())
        return;
    for (CaptionItem& caption : *Captions())
        caption.record.SetStart(-1);
    SaveList();
    RebuildRows();
}

void CCaptionsDlg::OnSetStartTime()
{
    const int row = SelectedRow();
    if (!Captions() || !RequireRow(row))
        return;
    (*Captions())[static_cast<size_t>(row)].record.SetStart(m_pProjManager->m_currentTime);
    // The new start can change the caption's place, so the vector is sorted before it is saved and
    // the rows are rebuilt from the new order.
    SortByStart();
    SaveList();
    RebuildRows();
}

void CCaptionsDlg::OnSetDuration()
{
    const int row = SelectedRow();
    if (!Captions() || !RequireRow(row))
        return;
    CDurationDlg dialog;
    // Milliseconds to seconds for the dialog: 2500 is shown as 2.5. With several rows selected,
    // the topmost one supplies the value.
    dialog.m_fDuration = static_cast<float>((*Captions())[static_cast<size_t>(row)].record.Duration() / 1000.0);
    if (dialog.DoModal() == IDCANCEL)
        return;
    const int64_t duration = dialog.Milliseconds();
    // The one duration goes to every selected row that has a caption. Start times do not change,
    // so no sort is needed.
    for (int selected : SelectedRows())
        if (selected < static_cast<int>(Captions()->size()))
            (*Captions())[static_cast<size_t>(selected)].record.SetDuration(duration);
    SaveList();
    RebuildRows();
}

void CCaptionsDlg::OnBatchTiming()
{
    if (!Captions())
        return;
    CCaptions_BatchSettingTime dialog;
    // Texts are added in row order, so their indexes match those of the captions.
    for (int row = 0; row < RowCount(); ++row)
        dialog.m_captionTexts.Add(RowText(row, 2));
    if (dialog.DoModal() != IDOK)
        return;
    int first = 0;
    // A startCaption of 1 begins at the selected row; any other value begins at the first caption.
    if (dialog.m_timing.startCaption == 1) {
        first = SelectedRow();
        if (!RequireRow(first))
            return;
    }
    // Timing runs before the sort because first is an index into the order the user saw; sorting
    // earlier could make it point to another caption.
    ApplyCaptionBatchTiming(*Captions(), first, dialog.m_timing, m_pProjManager->m_currentTime);
    SortByStart();
    SaveList();
    RebuildRows();
}

int CCaptionsDlg::ImportFile(const CString& path)
{
    if (!Captions())
        return 0;
    // Imported captions are added behind the existing ones, then the sort merges both by start.
    // Lines from a plain text file have start -1 and so end up in front of the timed captions.
    const int read = ReadCaptionFile(path, *Captions());
    SortByStart();
    SaveList();
    RebuildRows();
    return read;
}

void CCaptionsDlg::OnImport()
{
    char path[MAX_PATH] = "";
    if (ShowOpenFileDialog(GetSafeHwnd(), kImportFilter, path, sizeof path, FALSE))
        ImportFile(path);
}

BOOL CCaptionsDlg::ExportFile(const CString& path)
{
    if (!Captions())
        return FALSE;
    // The extension keeps its dot here and is lowered, so "A.SRT" matches ".srt".
    CString ext = GetFileExtension(path);
    ext.MakeLower();
    std::vector<uint8_t> bytes;
    // Copies exactly GetLength() bytes, so no terminator gets into the file.
    auto text = [&bytes](const CString& value) { bytes.assign(value.GetString(), value.GetString() + value.GetLength()); };
    if (ext == ".txt")
        text(WriteTextCaptions(*Captions()));
    else if (ext == ".srt")
        text(WriteSubRipCaptions(*Captions()));
    else if (ext == ".cap")
        bytes = WriteCaptionList(*Captions());
    else
        return FALSE;
    // Reached only with a known extension; any other one has already returned FALSE without
    // writing or showing a message. A failed write is reported here.
    if (ReplaceProjectFile(path, bytes))
        return TRUE;
    AfxMessageBox(LoadText(IDS_CAPTIONS_EXPORT_FAILED), MB_OK);
    return FALSE;
}

void CCaptionsDlg::OnExport()
{
    char path[MAX_PATH] = "";
    if (ShowSaveFileDialog(nullptr, kExportFilter, path, sizeof path))
        ExportFile(path);
}

BOOL CCaptionsDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The menu's commands, and the template's hidden buttons.
    switch (LOWORD(wParam)) {
    // Menu item and button share a handler, so both ways of giving a command behave alike.
    case ID_CAPTIONS_ADD:
    case IDC_CAPTIONS_BTN_ADD: OnAdd(); break;
    case ID_CAPTIONS_ADDINORDER:
    case IDC_CAPTIONS_BTN_ADDINORDER: OnAddInOrder(); break;
    case ID_CAPTIONS_EDIT:
    case ID_CAPTIONS_DISPLAY:
    case IDC_CAPTIONS_BTN_EDIT:
    case IDC_CAPTIONS_BTN_SETTINGS: OnEditStyle(); break;
    case ID_CAPTIONS_DEL:
    case IDC_CAPTIONS_BTN_DEL: OnDel(); break;
    case ID_CAPTIONS_DELALL:
    case IDC_CAPTIONS_BTN_DELALL: OnDelAll(); break;
    case ID_CAPTIONS_REMOVESTART:
    case IDC_CAPTIONS_BTN_REMOVETIME: OnRemoveStartTime(); break;
    case ID_CAPTIONS_REMOVEALLSTART:
    case IDC_CAPTIONS_BTN_REMOVEALLTIME: OnRemoveAllStartTimes(); break;
    case ID_CAPTIONS_SETSTART:
    case IDC_CAPTIONS_BTN_SETTIME: OnSetStartTime(); break;
    case ID_CAPTIONS_SETDURATION: OnSetDuration(); break;
    case ID_CAPTIONS_BATCHTIME:
    case IDC_CAPTIONS_BTN_BATCHTIME: OnBatchTiming(); break;
    case ID_CAPTIONS_IMPORT:
    case IDC_CAPTIONS_BTN_IMPORT: OnImport(); break;
    case ID_CAPTIONS_EXPORT:
    case IDC_CAPTIONS_BTN_EXPORT: OnExport(); break;
    default: break;
    }
    // Commands handled above are passed on too, so the base class sees every command.
    return CDecorPage::OnCommand(wParam, lParam);
}

// ---- Layout and the list's mouse ----

void CCaptionsDlg::OnSize(UINT, int, int)
{
    Default();
    CRect client;
    GetClientRect(&client);
    m_rcMenuIcon.SetRect(client.left, client.top, client.left + 24, client.top + 24);
    // A size message can arrive before OnInitDialog has attached the list.
    if (!m_list.GetSafeHwnd())
        return;
    // A margin of 20 at the sides and bottom, and 10 below the icon. In a client area of 600 x 400
    // the list starts at (20, 34) and is 560 wide and 346 high, ending at 380.
    m_list.MoveWindow(client.left + 20, m_rcMenuIcon.bottom + 10, client.Width() - 40,
                      client.bottom - 20 - (m_rcMenuIcon.bottom + 10), TRUE);
    // Follows the move, since the scrollbars are placed around the list's new rectangle.
    m_list.PositionScrollbars(FALSE);
}

void CCaptionsDlg::PaintExtra(CDC* dc)
{
    if (m_list.GetSafeHwnd())
        m_list.DrawHeaderCorner(dc, this);
}

void CCaptionsDlg::OnListDblClick(NMHDR*, LRESULT* result)
{
    // A double click with no valid selection is ignored, whereas the menu command goes through
    // RequireRow.
    if (SelectedRow() >= 0)
        OnEditStyle();
    *result = 0;
}

void CCaptionsDlg::OnListRightClick(NMHDR*, LRESULT* result)
{
    // A plain popup of the page's menu at the cursor (the icon's menu is
    // the skinned one).
    CPoint at;
    ::GetCursorPos(&at);
    // Owns the loaded menu, including the popup taken from it, and frees it on return. The chosen
    // item comes back to this window as a WM_COMMAND and so reaches OnCommand.
    CMenu menu;
    if (menu.LoadMenu(IDR_CAPTIONS_MENU))
        if (CMenu* popup = menu.GetSubMenu(0))
            popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_LEFTBUTTON, at.x, at.y, this);
    *result = 0;
}
