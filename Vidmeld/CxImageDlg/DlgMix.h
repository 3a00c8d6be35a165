// Mixing one picture into another: the destination and source pictures,
// the operation, the source's offset and whether alpha mixes too, with a
// preview of the result at most 200 pixels on its longer side. The
// caller lists the pictures it offers (this program offers none, so the
// preview stays blank).
#pragma once

#include "Platform/Afx/AfxListControls.h"
#include "Platform/ImageKit/KitImage.h"
#include "Vidmeld/Shell/BaseSkinDlg.h"

#include <vector>

class CDlgMix : public CBaseSkinDlg {
public:
    explicit CDlgMix(CWnd* parent = nullptr);
    ~CDlgMix() override;

    BOOL OnInitDialog() override;
    void OnOK() override;

    // The pictures offered, with their names; not owned.
    std::vector<const ImageKit::KitImage*> pictures;
    std::vector<CString> pictureNames;

    int mixOperation = 0;
    int mixOffsetX = 0;
    int mixOffsetY = 0;
    int mixAlpha = 0;

    CComboBox m_cmbDestination;
    CComboBox m_cmbSource;
    CComboBox m_cmbOperation;
    CxSkinButton_VideoEditor m_btnRefresh;
    CxSkinButton_VideoEditor m_btnOk;
    CxSkinButton_VideoEditor m_btnCancel;

    // The preview bitmap shown; null while nothing could be mixed.
    HBITMAP PreviewBitmap() const { return m_hPreview; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnRefresh();
    void OnSelectionChanged();
    void RefreshPreview();
    DECLARE_MESSAGE_MAP()

private:
    ImageKit::KitImage m_sourceThumb;
    ImageKit::KitImage m_destinationThumb;
    HBITMAP m_hPreview = nullptr;
};
