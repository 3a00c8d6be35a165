/*
 * Edits a convolution kernel in a 5 x 5 grid of number fields. m_grid is the working copy that the
 * data exchange, the presets and the kernel files read or write; kernel5x5 fills it on opening and
 * takes it back in OnOK. A preset or a loaded file changes the members first, then
 * UpdateData(FALSE) shows the numbers and ShowSize the radios and usable cells. Saving and OK go
 * the other way and take the size from the radios.
 */
#include "Vidmeld/CxImageDlg/DlgCustomFilter.h"

#include "Platform/Afx/AfxCommonDialogs.h"
#include "Vidmeld/Shell/NumberFields.h"
#include "Vidmeld/res/resource.h"

#include <algorithm>

namespace {

struct Preset {
    const char* name;
    int size;
    int divisor;
    int bias;
    int grid[25];
};

// A 3 x 3 kernel sits in the middle of the 25 cells, at 6 to 8, 11 to 13 and 16 to 18, with zeros
// around it. In the blur, soften, Gaussian and sharpen rows the divisor is the sum of the weights,
// such as 15 - 8 = 7 for sharpen, which keeps flat areas at their brightness; the edge and emboss
// weights add up to 0. A row's position is the index ApplyPreset takes.
const Preset kPresets[] = {
    {"Blur 5x5", 5, 25, 0, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {"Blur 3x3", 3, 9, 0, {0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 1, 1, 1, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0}},
    {"Soften 5x5", 5, 144, 0, {1, 1, 1, 1, 1, 1, 8, 8, 8, 1, 1, 8, 64, 8, 1, 1, 8, 8, 8, 1, 1, 1, 1, 1, 1}},
    {"Soften 3x3", 3, 16, 0, {0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 1, 8, 1, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0}},
    {"Gaussian 5x5", 5, 52, 0, {0, 1, 2, 1, 0, 1, 3, 4, 3, 1, 2, 4, 8, 4, 2, 1, 3, 4, 3, 1, 0, 1, 2, 1, 0}},
    {"Gaussian 3x3", 3, 16, 0, {0, 0, 0, 0, 0, 0, 1, 2, 1, 0, 0, 2, 4, 2, 0, 0, 1, 2, 1, 0, 0, 0, 0, 0, 0}},
    {"Sharpen 3x3", 3, 7, 0, {0, 0, 0, 0, 0, 0, -1, -1, -1, 0, 0, -1, 15, -1, 0, 0, -1, -1, -1, 0, 0, 0, 0, 0, 0}},
    {"Edge 3x3", 3, -1, 255, {0, 0, 0, 0, 0, 0, -1, -1, -1, 0, 0, -1, 8, -1, 0, 0, -1, -1, -1, 0, 0, 0, 0, 0, 0}},
    {"Emboss 3x3", 3, -1, 127, {0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
};

// The grid is five cells wide, so cell 9 (9 % 5 == 4) ends a row and is on the ring, while cell 6
// is the first one inside it.
bool OuterRing(int cell) { return cell < 5 || cell >= 20 || cell % 5 == 0 || cell % 5 == 4; }

// The kernel files' prompt.
CString AskPath(CWnd* owner, bool open)
{
    const DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | (open ? OFN_FILEMUSTEXIST : OFN_PATHMUSTEXIST);
    CFileDialog prompt(open, "dat", nullptr, flags, "*.dat|*.dat|*.*|*.*||", owner);
    prompt.m_ofn.lpstrTitle = open ? "Open file" : "Save file";
    // Cancelling gives an empty path, which OnLoad and OnSave take as nothing to do.
    return prompt.DoModal() == IDOK ? prompt.GetPathName() : CString();
}

} // namespace

// The first cell's id lies outside the run 1005 to 1028, so an id has to come from this table and
// can't be computed from the cell number.
const int CDlgCustomFilter::kCells[25] = {
    1048, 1005, 1006, 1007, 1008, 1009, 1010, 1011, 1012, 1013, 1014, 1015, 1016,
    1017,             1018, 1019, 1020, 1021, 1022, 1023, 1024, 1025, 1026, 1027, 1028};

BEGIN_MESSAGE_MAP(CDlgCustomFilter, CBaseSkinDlg)
    ON_BN_CLICKED(IDC_KERNEL_SIZE3, OnSize3)
    ON_BN_CLICKED(IDC_KERNEL_SIZE5, OnSize5)
    ON_BN_CLICKED(IDC_KERNEL_LOAD, OnLoad)
    ON_BN_CLICKED(IDC_KERNEL_SAVE, OnSave)
    ON_CONTROL(CBN_SELCHANGE, IDC_KERNEL_PRESETS, OnPresetChanged)
END_MESSAGE_MAP()

CDlgCustomFilter::CDlgCustomFilter(CWnd* parent) : CBaseSkinDlg(IDD_FILTER_CUSTOM, parent)
{
    m_strTitle.LoadString(IDS_FILTERDLG_CUSTOM);
}

void CDlgCustomFilter::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_btnOk);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
    DDX_Control(dx, IDC_KERNEL_LOAD, m_btnLoad);
    DDX_Control(dx, IDC_KERNEL_SAVE, m_btnSave);
    DDX_Control(dx, IDC_KERNEL_PRESETS, m_cmbPresets);
    for (int i = 0; i < 25; ++i)
        DDX_TextInt32(dx, kCells[i], m_grid[i]);
    DDX_TextInt32(dx, IDC_KERNEL_BIAS, kernelBias);
    DDX_TextInt32(dx, IDC_KERNEL_DIVISOR, kernelDivisor);
}

BOOL CDlgCustomFilter::OnInitDialog()
{
    // Must precede the base call, whose data exchange puts m_grid into the fields.
    std::copy(kernel5x5, kernel5x5 + 25, m_grid);
    CBaseSkinDlg::OnInitDialog();
    for (const Preset& preset : kPresets)
        m_cmbPresets.AddString(preset.name);
    ShowSize();
    return TRUE;
}

void CDlgCustomFilter::ShowSize()
{
    const bool five = kernelSize == 5;
    CheckRadioButton(IDC_KERNEL_SIZE3, IDC_KERNEL_SIZE5, five ? IDC_KERNEL_SIZE5 : IDC_KERNEL_SIZE3);
    // Disabled cells keep their numbers, so going from 3 x 3 back to 5 x 5 brings the outer
    // weights back into use.
    for (int i = 0; i < 25; ++i)
        if (OuterRing(i))
            if (CWnd* cell = GetDlgItem(kCells[i]))
                cell->EnableWindow(five);
}

void CDlgCustomFilter::OnSize3()
{
    if (IsDlgButtonChecked(IDC_KERNEL_SIZE3) != BST_CHECKED)
        return;
    kernelSize = 3;
    ShowSize();
}

void CDlgCustomFilter::OnSize5()
{
    kernelSize = 5;
    ShowSize();
}

void CDlgCustomFilter::ApplyPreset(int index)
{
    // With no selection the index is -1: the members stay as they are and are shown again.
    if (index >= 0 && index < static_cast<int>(std::size(kPresets))) {
        const Preset& preset = kPresets[index];
        kernelSize = preset.size;
        kernelDivisor = preset.divisor;
        kernelBias = preset.bias;
        std::copy(preset.grid, preset.grid + 25, m_grid);
    }
    UpdateData(FALSE);
    ShowSize();
}

void CDlgCustomFilter::OnPresetChanged() { ApplyPreset(m_cmbPresets.GetCurSel()); }

void CDlgCustomFilter::LoadKernel(const CString& path)
{
    CustomKernel kernel;
    kernel.size = kernelSize;
    kernel.bias = static_cast<int32_t>(kernelBias);
    kernel.divisor = static_cast<int32_t>(kernelDivisor);
    std::copy(m_grid, m_grid + 25, kernel.weights);
    switch (LoadCustomKernelFile(path, kernel)) {
    case KernelFileResult::Unreadable:
        return;
    case KernelFileResult::Unknown:
        AfxMessageBox("Unknown contents!", MB_OK);
        return;
    case KernelFileResult::Read:
        break;
    }
    // A size other than 5 counts as 3, since the radios offer just these two.
    kernelSize = kernel.size == 5 ? 5 : 3;
    kernelBias = kernel.bias;
    kernelDivisor = kernel.divisor;
    std::copy(kernel.weights, kernel.weights + 25, m_grid);
    UpdateData(FALSE);
    ShowSize();
    // The loaded numbers no longer stand for the selected preset. SetCurSel sends no
    // CBN_SELCHANGE, so this doesn't run OnPresetChanged over them.
    m_cmbPresets.SetCurSel(-1);
}

bool CDlgCustomFilter::SaveKernel(const CString& path)
{
    // Saves what is typed now; a field that fails the exchange ends the save before the file is
    // written.
    if (!UpdateData(TRUE))
        return false;
    kernelSize = IsDlgButtonChecked(IDC_KERNEL_SIZE5) == BST_CHECKED ? 5 : 3;
    CustomKernel kernel;
    kernel.size = kernelSize;
    kernel.bias = static_cast<int32_t>(kernelBias);
    kernel.divisor = static_cast<int32_t>(kernelDivisor);
    std::copy(m_grid, m_grid + 25, kernel.weights);
    if (SaveCustomKernelFile(path, kernel))
        return true;
    CString text;
    text.LoadString(IDS_FILTER_CANNOT_WRITE);
    AfxMessageBox(text, MB_OK);
    return false;
}

void CDlgCustomFilter::OnLoad()
{
    const CString path = AskPath(this, true);
    if (!path.IsEmpty())
        LoadKernel(path);
}

void CDlgCustomFilter::OnSave()
{
    const CString path = AskPath(this, false);
    if (!path.IsEmpty())
        SaveKernel(path);
}

void CDlgCustomFilter::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    kernelSize = IsDlgButtonChecked(IDC_KERNEL_SIZE5) == BST_CHECKED ? 5 : 3;
    for (int i = 0; i < 25; ++i)
        kernel5x5[i] = static_cast<int>(m_grid[i]);
    // The exchange has already run above, so the dialog ends here without the base OnOK.
    EndDialog(IDOK);
}
