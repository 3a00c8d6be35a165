// The custom convolution kernel: a 3 x 3 or 5 x 5 grid of weights with a
// divisor and a bias, nine presets, and kernel files to load and save.
#pragma once

#include "Platform/Afx/AfxListControls.h"
#include "Vidmeld/CxImageDlg/CustomKernelFile.h"
#include "Vidmeld/Shell/BaseSkinDlg.h"

class CDlgCustomFilter : public CBaseSkinDlg {
public:
    // The grid's edits, row by row.
    static const int kCells[25];

    explicit CDlgCustomFilter(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    // Loads or saves a kernel file as "Load" and "Save" do after their
    // prompt; Load shows "Unknown contents!" for a file without the
    // signature.
    void LoadKernel(const CString& path);
    bool SaveKernel(const CString& path);
    // Sets a preset (0 to 8) as a selection of the presets box does.
    void ApplyPreset(int preset);

    long m_grid[25] = {};
    long kernelBias = 0;
    long kernelDivisor = 1;
    int kernelSize = 5;
    int kernel5x5[25] = {};

    CComboBox m_cmbPresets;
    CxSkinButton_VideoEditor m_btnLoad;
    CxSkinButton_VideoEditor m_btnSave;
    CxSkinButton_VideoEditor m_btnOk;
    CxSkinButton_VideoEditor m_btnCancel;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnSize3();
    void OnSize5();
    void OnLoad();
    void OnSave();
    void OnPresetChanged();
    // Checks the size's radio and enables the outer ring for 5 x 5 only.
    void ShowSize();
    DECLARE_MESSAGE_MAP()
};
