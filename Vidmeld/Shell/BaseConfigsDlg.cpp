/*
 * Runs the form that collects a new image's name, size and background. Opening it fills the lists
 * and reads the presets; choosing a preset writes its size into the two edits; OK copies the
 * controls back into the members and checks them. The preset array and the preset list are filled
 * together, so one index serves both.
 */
#include "Vidmeld/Shell/BaseConfigsDlg.h"

#include "ReUse/EncryptAppDataManager_VideoEditor.h"
#include "ReUse/FolderPaths.h"
#include "ReUse/StringManager.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/res/resource.h"

#include <cstdlib>

BEGIN_MESSAGE_MAP(CBaseConfigsDlg, CBaseSkinDlg)
    ON_CONTROL(CBN_SELENDOK, IDC_BASECFG_COMMON, OnSelEndOkCommon)
END_MESSAGE_MAP()

CBaseConfigsDlg::CBaseConfigsDlg(CWnd* parent) : CBaseSkinDlg(IDD_BASECONFIGS, parent) {}

void CBaseConfigsDlg::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_btnOk);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
    DDX_Control(dx, IDC_BASECFG_UNIT, m_cbUnit);
    DDX_Control(dx, IDC_BASECFG_RESOLUTION, m_cbResolution);
    DDX_Control(dx, IDC_BASECFG_COMMON, m_cbCommon);
    DDX_Control(dx, IDC_BASECFG_BACKGROUND, m_cbBackground);
    DDX_Text(dx, IDC_BASECFG_NAME, m_strName);
    DDX_CBIndex(dx, IDC_BASECFG_BACKGROUND, m_nBackground);
    DDX_CBIndex(dx, IDC_BASECFG_COMMON, m_nCommon);
    DDX_CBIndex(dx, IDC_BASECFG_RESOLUTION, m_nResolution);
    DDX_CBIndex(dx, IDC_BASECFG_UNIT, m_nUnit);
    DDX_Text(dx, IDC_BASECFG_HEIGHT, m_nHeight);
    // Each range check directly follows the exchange of its own field, so a failure is reported
    // against that field.
    DDV_MinMaxInt(dx, m_nHeight, 1, kMaxSide);
    DDX_Text(dx, IDC_BASECFG_WIDTH, m_nWidth);
    DDV_MinMaxInt(dx, m_nWidth, 1, kMaxSide);
}

BOOL CBaseConfigsDlg::OnInitDialog()
{
    m_strTitle.LoadString(IDS_NEW_IMAGE);
    // The base call binds the combo boxes, so it must come before the AddString calls.
    CBaseSkinDlg::OnInitDialog();
    for (const char* unit : {"Pixels", "Inches", "cm", "mm"})
        m_cbUnit.AddString(unit);
    for (const char* background : {"White", "Transparent", "Background Color"})
        m_cbBackground.AddString(background);
    // The first line of the preset file names its columns; a line without
    // a name, a width and a height is no preset.
    CStringArray lines;
    const CQorEditorApp* app = QorApp();
    const CString folder = app && !app->m_strProgramFolder.IsEmpty() ? app->m_strProgramFolder : GetProgramFolder();
    ReadEncryptedTextLines(folder + "\\prjconfpreset.dat", "\r\n", lines);
    m_arrPresets.RemoveAll();
    for (INT_PTR i = 1; i < lines.GetSize(); ++i) {
        CStringArray fields;
        SplitString(lines[i], "//", fields);
        if (fields.GetSize() < 3)
            continue;
        // Skipped lines enter neither container. The shared index also relies on the combo box
        // keeping insertion order.
        m_arrPresets.Add(lines[i]);
        m_cbCommon.AddString(fields[0]);
    }
    m_nCommon = 0;
    m_strName.LoadString(IDS_UNTITLED);
    // Repeats the exchange now that the lists have entries to select.
    UpdateData(FALSE);
    return TRUE;
}

void CBaseConfigsDlg::OnSelEndOkCommon()
{
    m_nCommon = m_cbCommon.GetCurSel();
    GetDlgItemText(IDC_BASECFG_NAME, m_strName);
    if (m_nCommon < 0 || m_nCommon >= m_arrPresets.GetSize())
        return;
    CStringArray fields;
    SplitString(m_arrPresets[m_nCommon], "//", fields);
    // For "Small//320//240" this gives 320 and 240. Text that is no number gives 0, which the
    // range check refuses at OK.
    m_nWidth = std::atoi(fields[1]);
    m_nHeight = std::atoi(fields[2]);
    SetDlgItemInt(IDC_BASECFG_WIDTH, static_cast<UINT>(m_nWidth));
    SetDlgItemInt(IDC_BASECFG_HEIGHT, static_cast<UINT>(m_nHeight));
}

void CBaseConfigsDlg::OnOK()
{
    // A failed conversion or range check keeps the dialog open.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}
