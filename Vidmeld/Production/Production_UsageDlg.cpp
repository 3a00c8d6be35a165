/*
 * Lists the presets and shows the details of the selected one. m_arrRecords holds the built-in
 * records first and the user records after them, in list order, so a row number is also a record
 * index; m_nBuiltInCount and m_nUserCount mark the borders. OnInitDialog fills the array, the list
 * and the format descriptions, and UpdateSelection looks a row up in them. OnDelete must keep
 * array, file, count and list in step.
 */
#include "Vidmeld/Production/Production_UsageDlg.h"

#include "ReUse/ControlHelper.h"
#include "ReUse/EncryptAppDataManager_VideoEditor.h"
#include "ReUse/StringManager.h"
#include "Vidmeld/Production/ProductionFiles.h"
#include "Vidmeld/Production/ProductionPresets.h"
#include "Vidmeld/res/resource.h"

BEGIN_MESSAGE_MAP(CProduction_UsageDlg, CDialog)
    ON_NOTIFY(NM_CLICK, IDC_USAGE_LIST, OnListClick)
    ON_BN_CLICKED(IDC_USAGE_DELETE, OnDelete)
END_MESSAGE_MAP()

CProduction_UsageDlg::CProduction_UsageDlg(CWnd* parent) : CDialog(IDD_PRODUCTION_USAGE, parent) {}

void CProduction_UsageDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_USAGE_LIST, m_listPresets);
    DDX_Text(dx, IDC_USAGE_SIZE, m_strSize);
    DDX_Text(dx, IDC_USAGE_FORMAT, m_strFormat);
    DDX_Text(dx, IDC_USAGE_DESCRIPTION, m_strDescription);
}

BOOL CProduction_UsageDlg::OnInitDialog()
{
    // The base call runs DoDataExchange, which attaches m_listPresets to its control; the list
    // can't be used before it.
    CDialog::OnInitDialog();
    m_listPresets.SetExtendedStyle(m_listPresets.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    CString column;
    column.LoadString(IDS_COLUMN_NAME);
    m_listPresets.InsertColumn(0, column, LVCFMT_LEFT, 200);

    m_arrRecords.RemoveAll();
    ReadBuiltInPresets(ProductionFile("\\produse.dat"), m_arrRecords);
    m_nBuiltInCount = static_cast<int>(m_arrRecords.GetSize());
    ReadUserPresets(ProductionFile("\\produse01.dat"), m_arrRecords);
    // With 12 built-in records and 15 in the array after both reads, the user count is 3.
    m_nUserCount = static_cast<int>(m_arrRecords.GetSize()) - m_nBuiltInCount;
    for (int i = 0; i < m_arrRecords.GetSize(); ++i) {
        CStringArray fields;
        SplitPresetFields(m_arrRecords[i], fields);
        // A record without fields still gets a row, with an empty name, so rows and records stay
        // aligned.
        m_listPresets.InsertItem(i, fields.GetSize() ? fields[ProductionPreset::kName] : CString());
    }
    CString customize;
    customize.LoadString(IDS_CUSTOMIZE);
    // The last row has no record behind it; its index equals the number of records.
    m_listPresets.InsertItem(static_cast<int>(m_arrRecords.GetSize()), customize);

    CStringArray lines;
    ReadEncryptedTextLines(ProductionFile("\\avfor.dat"), "\r\n", lines);
    m_arrFormatDescriptions.RemoveAll();
    for (int i = 0; i < lines.GetSize(); ++i) {
        CStringArray fields;
        SplitString(lines[i], "\t", fields);
        // A line without a second field adds an empty string, so the array index stays equal to
        // the line index that PresetFormatIndex is matched against.
        m_arrFormatDescriptions.Add(fields.GetSize() > 1 ? fields[1] : CString());
    }

    m_nSelected = 0;
    SelectListRow(0, &m_listPresets);
    UpdateSelection();
    return TRUE;
}

void CProduction_UsageDlg::OnListClick(NMHDR*, LRESULT* result)
{
    UpdateSelection();
    *result = 0;
}

void CProduction_UsageDlg::UpdateSelection()
{
    // No selected row gives -1, and the details already shown stay.
    const int row = m_listPresets.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0)
        return;
    m_nSelected = row;
    m_strSize.Empty();
    m_strFormat.Empty();
    m_strDescription.Empty();
    const int rows = m_listPresets.GetItemCount();
    // With 12 built-in and 3 user presets there are 16 rows: rows 12 to 14 can be deleted, row 15
    // is the customize row.
    GetDlgItem(IDC_USAGE_DELETE)->EnableWindow(row >= m_nBuiltInCount && row < rows - 1);
    if (row < m_nBuiltInCount + m_nUserCount && row < m_arrRecords.GetSize()) {
        CStringArray fields;
        SplitPresetFields(m_arrRecords[row], fields);
        // A record too short to reach the description shows empty details.
        if (fields.GetSize() > ProductionPreset::kDescription) {
            m_strSize = fields[ProductionPreset::kSize];
            const int format = PresetFormatIndex(fields[ProductionPreset::kFormat]);
            if (format >= 0 && format < m_arrFormatDescriptions.GetSize())
                m_strFormat = m_arrFormatDescriptions[format];
            m_strDescription = fields[ProductionPreset::kDescription];
            // Reducing line ends to "\n" first keeps an existing "\r\n" from becoming "\r\r\n" in
            // the next step.
            m_strDescription.Replace("\r\n", "\n");
            m_strDescription.Replace("\n", "\r\n");
        }
    }
    UpdateData(FALSE);
}

void CProduction_UsageDlg::OnDelete()
{
    const int row = m_listPresets.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0) {
        AfxMessageBox(IDS_SELECT_ITEM, MB_OK);
        return;
    }
    if (row < m_nBuiltInCount || row >= m_nBuiltInCount + m_nUserCount)
        return;
    // Kept for undoing the removal: SaveUserPresets writes from m_arrRecords, so the record must
    // leave the array first and return to its place if writing fails.
    const CString removed = m_arrRecords[row];
    m_arrRecords.RemoveAt(row);
    if (!SaveUserPresets()) {
        m_arrRecords.InsertAt(row, removed);
        return;
    }
    --m_nUserCount;
    m_listPresets.DeleteItem(row);
}

BOOL CProduction_UsageDlg::SaveUserPresets()
{
    const BOOL written = WriteUserPresets(ProductionFile("\\produse01.dat"), m_arrRecords, m_nBuiltInCount);
    AfxMessageBox(written ? IDS_LIB_DONE : IDS_IT_FAILED, MB_OK);
    return written;
}
