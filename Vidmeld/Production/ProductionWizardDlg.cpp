/*
 * Runs four page dialogs that are created together as children and shown one at a time. OnNext and
 * OnPrev move m_nCurrentPage and set the buttons to match; with a built-in preset they jump
 * between the first and the last page. The pages hand their values over through the production
 * settings file: SavePages writes it, and StorePreset reads it back to build a preset record, so
 * it must run after SavePages.
 */
#include "Vidmeld/Production/ProductionWizardDlg.h"

#include "ReUse/ControlHelper.h"
#include "ReUse/IniSettings.h"
#include "ReUse/TextFiles.h"
#include "Vidmeld/Production/ProductionFiles.h"
#include "Vidmeld/Production/ProductionPresets.h"
#include "Vidmeld/res/resource.h"

BEGIN_MESSAGE_MAP(CProductionWizardDlg, CDialog)
    ON_BN_CLICKED(IDC_PROD_NEXT, OnNext)
    ON_BN_CLICKED(IDC_PROD_PREV, OnPrev)
    ON_BN_CLICKED(IDC_PROD_COMPLETE, OnComplete)
    ON_BN_CLICKED(IDC_PROD_SAVE, OnSave)
END_MESSAGE_MAP()

CProductionWizardDlg::CProductionWizardDlg(CWnd* parent)
    : CDialog(IDD_PRODUCTION_WIZARD, parent), m_dlgUsage(this), m_dlgSaveas(this), m_dlgOthers(this),
      m_dlgEditConfig(this)
{
}

BOOL CProductionWizardDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_dlgUsage.Create(IDD_PRODUCTION_USAGE, this);
    m_dlgEditConfig.Create(IDD_PRODUCTION_EDITCONFIG, this);
    m_dlgOthers.Create(IDD_PRODUCTION_OTHERS, this);
    m_dlgSaveas.Create(IDD_PRODUCTION_SAVEAS, this);
    // The slot decides the step, whatever the order of creation. The slots must be filled before
    // ShowPage, which skips empty ones.
    m_pages[0] = &m_dlgUsage;
    m_pages[1] = &m_dlgEditConfig;
    m_pages[2] = &m_dlgOthers;
    m_pages[3] = &m_dlgSaveas;
    ShowPage(m_nCurrentPage);
    ShowButton(IDC_PROD_COMPLETE, FALSE);
    GetDlgItem(IDC_PROD_PREV)->EnableWindow(FALSE);
    return TRUE;
}

void CProductionWizardDlg::ShowButton(int id, BOOL show)
{
    CWnd* button = GetDlgItem(id);
    button->ShowWindow(show ? SW_SHOW : SW_HIDE);
    // Disabled as well as hidden, because a hidden button that is enabled can still be pressed by
    // its access key.
    button->EnableWindow(show);
}

void CProductionWizardDlg::ShowPage(int page)
{
    CRect area;
    GetClientRect(&area);
    area.bottom -= 50;
    for (int i = 0; i < m_nPageCount; ++i) {
        CDialog* dialog = m_pages[i];
        if (!dialog || !dialog->GetSafeHwnd())
            continue;
        if (i == page) {
            dialog->MoveWindow(&area);
            dialog->EnableWindow(TRUE);
            dialog->ShowWindow(SW_SHOW);
        } else {
            dialog->ShowWindow(SW_HIDE);
            dialog->EnableWindow(FALSE);
        }
    }
}

void CProductionWizardDlg::OnNext()
{
    GetDlgItem(IDC_PROD_PREV)->EnableWindow(TRUE);
    ShowButton(IDC_PROD_SAVE, FALSE);
    const BOOL builtIn = IsBuiltInPreset();
    // A built-in preset goes from page 0 to 3, any other choice through 0, 1, 2, 3.
    m_nCurrentPage = builtIn ? m_nPageCount - 1 : m_nCurrentPage + 1;
    if (m_nCurrentPage >= m_nPageCount - 1) {
        m_nCurrentPage = m_nPageCount - 1;
        ShowButton(IDC_PROD_NEXT, FALSE);
        ShowButton(IDC_PROD_COMPLETE, TRUE);
        // Only settings that can be edited are offered for saving as a preset.
        ShowButton(IDC_PROD_SAVE, !builtIn);
    } else {
        ShowButton(IDC_PROD_NEXT, TRUE);
        ShowButton(IDC_PROD_COMPLETE, FALSE);
    }
    ShowPage(m_nCurrentPage);
}

void CProductionWizardDlg::OnPrev()
{
    ShowButton(IDC_PROD_NEXT, TRUE);
    ShowButton(IDC_PROD_COMPLETE, FALSE);
    ShowButton(IDC_PROD_SAVE, FALSE);
    // From page 3 a built-in preset returns to 0, any other choice to 2.
    m_nCurrentPage = IsBuiltInPreset() || m_nCurrentPage <= 0 ? 0 : m_nCurrentPage - 1;
    GetDlgItem(IDC_PROD_PREV)->EnableWindow(m_nCurrentPage != 0);
    ShowPage(m_nCurrentPage);
}

void CProductionWizardDlg::OnComplete()
{
    SavePages();
    EndDialog(IDOK);
}

void CProductionWizardDlg::OnSave()
{
    SavePages();
    StorePreset();
}

void CProductionWizardDlg::SavePages()
{
    m_dlgEditConfig.SaveSettings();
    m_dlgOthers.SaveSettings();
    m_dlgSaveas.SaveSettings();
}

// Builds a record from the saved settings and adds it to the preset list, or replaces the record
// whose row has the same name. The fields must be added in the order of ProductionPreset::Field,
// for example the name, "640 x 480", "wg3", the description and the whole settings text.
void CProductionWizardDlg::StorePreset()
{
    const CString file = ProdConfigPath();
    const CString name = GetIniString(file, "Production_EditConfig", "peizhimingcheng");
    CStringArray fields;
    fields.Add(name);
    fields.Add(GetIniString(file, "Production_Others", "kuan") + " x " + GetIniString(file, "Production_Others", "gao"));
    CString format;
    format.Format("wg%d", GetIniInt(file, "Production_EditConfig", "wenjiangeshi"));
    fields.Add(format);
    // The file holds the description escaped; it is unescaped here because JoinPresetFields
    // escapes every field again.
    fields.Add(UnescapeSettingText(GetIniString(file, "Production_EditConfig", "miaoshu")));
    fields.Add(ReadTextFile(file));
    const CString record = JoinPresetFields(fields);

    CProduction_UsageDlg& usage = m_dlgUsage;
    CListCtrl& list = usage.m_listPresets;
    // The "Customize" row has no record: its name adds a new preset.
    const int row = FindListRow(&list, name, 1);
    const int records = usage.m_nBuiltInCount + usage.m_nUserCount;
    // Row and record share an index. With 5 built-in and 2 user presets, rows 0 to 6 have records
    // and row 7 is "Customize".
    if (row < 0 || row >= records) {
        usage.m_arrRecords.Add(record);
        // Inserted before the last row, so the new row's index equals that of the record just
        // appended.
        list.InsertItem(list.GetItemCount() - 1, name);
        ++usage.m_nUserCount;
        if (!usage.SaveUserPresets()) {
            // Undoes record, row and count together, or rows and records would no longer match.
            // The new row is now the last but one.
            usage.m_arrRecords.RemoveAt(usage.m_arrRecords.GetSize() - 1);
            list.DeleteItem(list.GetItemCount() - 2);
            --usage.m_nUserCount;
        }
        return;
    }
    // Kept so that the record can be put back when the file cannot be written.
    const CString previous = usage.m_arrRecords[row];
    usage.m_arrRecords[row] = record;
    list.SetItemText(row, 0, name);
    if (!usage.SaveUserPresets())
        usage.m_arrRecords[row] = previous;
}
