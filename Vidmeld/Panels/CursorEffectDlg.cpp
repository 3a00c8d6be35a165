// The cursor-decoration page: its list and its commands.
#include "Vidmeld/Panels/CursorEffectDlg.h"

#include "ReUse/ControlHelper.h"
#include "ReUse/kvtTimeline/QorProjManager.h"
#include "Vidmeld/Panels/CursorSettingDlg.h"
#include "Vidmeld/Panels/WriteNotice.h"
#include "Vidmeld/res/resource.h"

namespace {

constexpr int32_t kNewCursorSize = 16;

// Two decimals are for display only: 1234 ms shows as "1.23", while the record keeps its
// milliseconds.
CString Seconds(int64_t ms)
{
    CString text;
    text.Format("%.2f", static_cast<double>(ms) / 1000.0);
    return text;
}

} // namespace

BEGIN_MESSAGE_MAP(CCursorEffectDlg, CDecorPage)
    ON_WM_SIZE()
    ON_NOTIFY(NM_DBLCLK, IDC_CURSOREFFECT_LIST, OnListDblClick)
    ON_BN_CLICKED(IDC_CURSOREFFECT_BTN_ADD, OnAdd)
    ON_BN_CLICKED(IDC_CURSOREFFECT_BTN_DEL, OnDelete)
    ON_BN_CLICKED(IDC_CURSOREFFECT_BTN_PROPERTIES, OnProperties)
END_MESSAGE_MAP()

CCursorEffectDlg::CCursorEffectDlg(CWnd* parent)
    : CDecorPage(IDD_CURSOREFFECT, IDR_CURSOREFFECT_MENU, IDS_CURSOREFFECT_MENU, parent)
{
}

BOOL CCursorEffectDlg::OnInitDialog()
{
    CDecorPage::OnInitDialog();
    // The list control must be attached before the calls below can reach it, and the columns must
    // exist before RefreshList sets text in column 1.
    m_list.SubclassDlgItem(IDC_CURSOREFFECT_LIST, this);
    m_list.InitSkinScrollbars();
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    m_list.InsertColumn(0, LoadText(IDS_CAPTIONS_START), LVCFMT_LEFT, 120);
    m_list.InsertColumn(1, LoadText(IDS_CURSOREFFECT_CLIP), LVCFMT_LEFT, 500);
    m_list.SetRedraw(TRUE);
    RefreshList();
    return TRUE;
}

CString CCursorEffectDlg::ListFile() const
{
    // A path set on the page wins over the project's. Without either the result is empty, which
    // SaveList takes as nothing to write.
    if (!m_strListFile.IsEmpty() || !m_pProjManager)
        return m_strListFile;
    return m_pProjManager->m_cursorEffectPath;
}

bool CCursorEffectDlg::SaveList()
{
    const CString path = ListFile();
    // Having no project or no path counts as success, so no failure text appears.
    if (!m_pProjManager || path.IsEmpty())
        return true;
    return NoticeWrite(m_pProjManager->SaveCursorEffects(path, CString(), m_pProjManager->m_cursorEffects));
}

void CCursorEffectDlg::RebuildRows() { RefreshList(); }

void CCursorEffectDlg::RefreshList()
{
    if (!m_list.GetSafeHwnd())
        return;
    // The selection is read before the rows are deleted and put back by row number, not by record.
    // After an insert above it, the same row number can therefore show another decoration; after
    // deleting the last row nothing is selected.
    const int selected = m_list.GetNextItem(-1, LVNI_SELECTED);
    m_list.DeleteAllItems();
    if (!m_pProjManager)
        return;
    const int count = static_cast<int>(m_pProjManager->m_cursorEffects.size());
    // Row i must stay record i, because OnDelete and EditRecord use the row number as an index
    // into the project's list.
    for (int i = 0; i < count; ++i) {
        const int64_t start = m_pProjManager->m_cursorEffects[static_cast<size_t>(i)].record.Start();
        m_list.InsertItem(i, Seconds(start));
        m_list.SetItemText(i, 1, m_pProjManager->GetMediaFolderAtTime(start));
    }
    if (selected >= 0 && selected < count)
        SelectListRow(selected, &m_list);
}

void CCursorEffectDlg::OnAdd()
{
    if (!m_pProjManager)
        return;
    // The start goes into the record as well as to the insert call. The list file is written and
    // the rows rebuilt only once the record is in the list.
    CursorEffectItem effect;
    effect.record.SetStart(m_pProjManager->m_currentTime);
    effect.record.SetCursorWidth(kNewCursorSize);
    effect.record.SetCursorHeight(kNewCursorSize);
    m_pProjManager->InsertCursorEffect(m_pProjManager->m_cursorEffects, m_pProjManager->m_currentTime, effect);
    SaveList();
    RefreshList();
    m_pProjManager->CommitSelection();
}

void CCursorEffectDlg::OnDelete()
{
    // Without a list window the row is -1, the same as having no selection. The size test guards
    // against a row that no longer has a record.
    const int row = m_list.GetSafeHwnd() ? m_list.GetNextItem(-1, LVNI_SELECTED) : -1;
    if (!m_pProjManager || !RequireRow(row) || row >= static_cast<int>(m_pProjManager->m_cursorEffects.size()))
        return;
    m_pProjManager->m_cursorEffects.erase(m_pProjManager->m_cursorEffects.begin() + row);
    SaveList();
    RefreshList();
    m_pProjManager->CommitSelection();
}

void CCursorEffectDlg::OnDeleteAll()
{
    if (!m_pProjManager)
        return;
    m_pProjManager->m_cursorEffects.clear();
    SaveList();
    RefreshList();
    m_pProjManager->CommitSelection();
}

void CCursorEffectDlg::OnProperties()
{
    const int row = m_list.GetSafeHwnd() ? m_list.GetNextItem(-1, LVNI_SELECTED) : -1;
    if (!m_pProjManager || !RequireRow(row))
        return;
    EditRecord(row);
}

void CCursorEffectDlg::EditRecord(int row)
{
    if (!m_pProjManager || row < 0 || row >= static_cast<int>(m_pProjManager->m_cursorEffects.size()))
        return;
    // The dialog edits its own values, and the record changes only after OK. The rows need no
    // refresh, since StoreInto leaves the start alone and both columns depend on nothing else in
    // the record.
    CursorEffectItem& item = m_pProjManager->m_cursorEffects[static_cast<size_t>(row)];
    CCursorSettingDlg dialog;
    dialog.LoadFrom(item);
    if (dialog.DoModal() != IDOK)
        return;
    dialog.StoreInto(item);
    SaveList();
}

void CCursorEffectDlg::OnListDblClick(NMHDR*, LRESULT* result)
{
    // A double click with no row selected is ignored without the notice that OnProperties gives.
    if (const int row = m_list.GetNextItem(-1, LVNI_SELECTED); row >= 0)
        EditRecord(row);
    *result = 0;
}

BOOL CCursorEffectDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Only the menu's ids are handled here. The base call below runs for every command, so the
    // template's buttons still reach their handlers through the message map.
    switch (LOWORD(wParam)) {
    case ID_CURSOREFFECT_ADD: OnAdd(); break;
    case ID_CURSOREFFECT_DEL: OnDelete(); break;
    case ID_CURSOREFFECT_DELALL: OnDeleteAll(); break;
    case ID_CURSOREFFECT_EDIT:
    case ID_CURSOREFFECT_PROPERTIES: OnProperties(); break;
    default: break;
    }
    return CDecorPage::OnCommand(wParam, lParam);
}

void CCursorEffectDlg::OnSize(UINT, int, int)
{
    Default();
    CRect client;
    GetClientRect(&client);
    m_rcMenuIcon.SetRect(client.left, client.top, client.left + 24, client.top + 24);
    // A size message can arrive before OnInitDialog has attached the list.
    if (!m_list.GetSafeHwnd())
        return;
    // The list keeps 20 free at the left, right and bottom and starts 10 below the icon. A client
    // area of 600 by 400 gives it position 20, 34 and size 560 by 346.
    m_list.MoveWindow(client.left + 20, m_rcMenuIcon.bottom + 10, client.Width() - 40,
                      client.bottom - 20 - (m_rcMenuIcon.bottom + 10), TRUE);
    m_list.PositionScrollbars(FALSE);
}

void CCursorEffectDlg::PaintExtra(CDC* dc)
{
    if (m_list.GetSafeHwnd())
        m_list.DrawHeaderCorner(dc, this);
}
