/*
 * Lets the user pick which channel feeds each of the three colour channels and alpha, plus a
 * colour space. The rows share one index across the id tables, the control arrays and
 * combineSource, with alpha at 3. OnInitDialog fills the boxes and OnOK stores their selected
 * positions as the result.
 */
#include "Vidmeld/CxImageDlg/DlgCombine.h"

#include "Vidmeld/res/resource.h"

namespace {

constexpr int kSourceIds[4] = {IDC_COMBINE_RED, IDC_COMBINE_GREEN, IDC_COMBINE_BLUE, IDC_COMBINE_ALPHA};
constexpr int kChannelIds[4] = {IDC_COMBINE_REDCH, IDC_COMBINE_GREENCH, IDC_COMBINE_BLUECH, IDC_COMBINE_ALPHACH};

} // namespace

BEGIN_MESSAGE_MAP(CDlgCombine, CBaseSkinDlg)
END_MESSAGE_MAP()

CDlgCombine::CDlgCombine(CWnd* parent) : CBaseSkinDlg(IDD_FILTER_COMBINE, parent)
{
    m_strTitle.LoadString(IDS_FILTERDLG_COMBINE);
}

void CDlgCombine::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_btnOk);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
    for (int row = 0; row < 4; ++row) {
        DDX_Control(dx, kSourceIds[row], m_cmbSources[row]);
        DDX_Control(dx, kChannelIds[row], m_cmbChannels[row]);
    }
    DDX_Control(dx, IDC_COMBINE_SPACE, m_cmbSpace);
}

BOOL CDlgCombine::OnInitDialog()
{
    CBaseSkinDlg::OnInitDialog();
    m_btnOk.SetIcon(IDI_FILTER_GREEN, CxTargetButton::kIconLeft);
    m_btnCancel.SetIcon(IDI_FILTER_RED, CxTargetButton::kIconLeft);
    // No pictures are offered as sources; the alpha row offers none.
    CComboBox& alpha = m_cmbSources[3];
    alpha.SetItemData(alpha.AddString("(None)"), 0);
    alpha.SetCurSel(0);
    // Positions in the channel list below: red, green and blue for the colour rows, gray for
    // alpha.
    constexpr int kOpening[4] = {1, 2, 3, 0};
    for (int row = 0; row < 4; ++row) {
        // OnOK stores the list position as the channel code, so this order gives 0 to 3 their
        // meaning and the boxes must not sort.
        for (const char* channel : {"gray", "red", "green", "blue"})
            m_cmbChannels[row].AddString(channel);
        m_cmbChannels[row].SetCurSel(kOpening[row]);
    }
    for (const char* space : {"RGB", "HSL", "YUV", "YIQ", "XYZ"})
        m_cmbSpace.AddString(space);
    m_cmbSpace.SetCurSel(0);
    return TRUE;
}

void CDlgCombine::OnOK()
{
    for (int row = 0; row < 4; ++row)
        combineSource[row] = m_cmbChannels[row].GetCurSel();
    combineColourSpace = m_cmbSpace.GetCurSel();
    CBaseSkinDlg::OnOK();
}
