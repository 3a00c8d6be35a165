/*
 * Moves the picture type, path, width and height between the dialog's controls and its members
 * through one data exchange, which fills the controls at the start and reads them back on OK.
 */
#include "Vidmeld/ImageEditor/Vidmeld_OutputDlg.h"

#include "ReUse/FileDialogs.h"
#include "Vidmeld/res/resource.h"

BEGIN_MESSAGE_MAP(CVidmeld_OutputDlg, CBaseSkinDlg)
    ON_BN_CLICKED(IDC_OUTPUT_BROWSE, OnBrowse)
END_MESSAGE_MAP()

CVidmeld_OutputDlg::CVidmeld_OutputDlg(CWnd* parent) : CBaseSkinDlg(IDD_VIDMELD_OUTPUT, parent) {}

void CVidmeld_OutputDlg::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_btnCreate);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
    DDX_Control(dx, IDC_OUTPUT_BROWSE, m_btnBrowse);
    DDX_Control(dx, IDC_OUTPUT_TYPE, m_cbImageType);
    DDX_CBIndex(dx, IDC_OUTPUT_TYPE, m_nImageType);
    DDX_Text(dx, IDC_OUTPUT_PATH, m_strFilePath);
    DDX_Text(dx, IDC_OUTPUT_HEIGHT, m_nHeight);
    DDV_MinMaxInt(dx, m_nHeight, 1, kMaxSide);
    DDX_Text(dx, IDC_OUTPUT_WIDTH, m_nWidth);
    DDV_MinMaxInt(dx, m_nWidth, 1, kMaxSide);
}

BOOL CVidmeld_OutputDlg::OnInitDialog()
{
    m_strTitle.LoadString(IDS_OUTPUT_TITLE);
    // The base OnInitDialog runs the data exchange, whose DDX_CBIndex selects entry m_nImageType,
    // so the entries must be in the list first: with 2 it picks jpg. m_cbImageType is not attached
    // until then, hence the message by control id.
    for (const char* type : {"bmp", "png", "jpg", "gif"})
        SendDlgItemMessage(IDC_OUTPUT_TYPE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(type));
    return CBaseSkinDlg::OnInitDialog();
}

void CVidmeld_OutputDlg::OnBrowse()
{
    char path[MAX_PATH] = {};
    if (ShowSaveFileDialog(GetSafeHwnd(), "Bmp(*.bmp)\0*.bmp\0", path, sizeof path)) {
        m_strFilePath = path;
        SetDlgItemText(IDC_OUTPUT_PATH, m_strFilePath);
    }
}
