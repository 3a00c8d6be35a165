// The output wizard's disc page: DVD label, TV standard, aspect, quality
// and disc type, the DVD folder, burning to a drive or making an image, and
// the estimate of the disc size against the disc's capacity and the
// folder's free space.
#pragma once

#include "Vidmeld/Shell/xSkinButton_VideoEditor.h"
#include "Vidmeld/Shell/BaseSkinDlg.h"

class COutput_DiskDlg : public CBaseSkinDlg {
public:
    explicit COutput_DiskDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnPaint() override;
    float EstimateSizeMB() const;
    void OnDiscTypeChanged();
    void OnQualityChanged();
    void OnRefreshFree();
    int SelectedIndex(int id) const;

    CxSkinButton_VideoEditor m_btnRefresh;
    int m_nBurnToDvd = 0;
    int m_nCreateImage = 0;
    CString m_strFolder;
    CString m_strLabel = "MyDVD";
    CString m_strSizeText;
    CString m_strSecondText;
    float m_fDuration = 0; // seconds
    float m_fEstimate = 0; // MB
    float m_fFreeSpace = 0; // MB
    CString m_strEstimate;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override {}
    void OnCancel() override {}
    void DrawLine(CDC& dc, int id, const CString& text, COLORREF colour);
    DECLARE_MESSAGE_MAP()
};
