// The graph data extraction: the curve's detection (grey level or exact
// colour), the axis ranges and outputs, a preview of what is detected, and
// "Process", which puts the table on the clipboard.
#pragma once

#include "Vidmeld/CxImageDlg/GraphDataExtraction.h"
#include "Vidmeld/Shell/BaseSkinDlg.h"

class CDlgDataExt : public CBaseSkinDlg {
public:
    explicit CDlgDataExt(CWnd* parent = nullptr);
    ~CDlgDataExt() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override { EndDialog(IDCANCEL); }

    // The panel's working picture (not owned) and the settings.
    ImageKit::KitImage* picture = nullptr;
    GraphDataSettings settings;
    HBITMAP previewBitmap = nullptr;

    CxSkinButton_VideoEditor m_btnColour;
    CxSkinButton_VideoEditor m_btnProcess;
    CxSkinButton_VideoEditor m_btnOk;

    void Process();

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void ReadChecks();
    // Checks one of the two detection radios.
    void SetGrayMode(bool gray);
    void UpdatePreview();
    void OnColour();
    void OnThresholdChanged();
    void OnDetectionClicked();
    void OnPreviewClicked() { UpdatePreview(); }
    DECLARE_MESSAGE_MAP()

private:
    bool m_bOpening = false;
};
