// The flood-fill settings: fill colour, tolerance, opacity and whether the
// fill makes a selection. With a parent it runs as a modeless tool window.
#pragma once

#include "Vidmeld/Shell/BaseSkinDlg.h"

#include <cstdint>

class CDlgFloodFill : public CBaseSkinDlg {
public:
    explicit CDlgFloodFill(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    // Opens the modeless tool window under the parent given at construction.
    BOOL CreateTool();
    // Takes a chosen fill colour and shows it on the colour button.
    void TakeColour(COLORREF colour);

    COLORREF fillColour = 0;
    uint8_t fillTolerance = 0; // 0 to 255
    uint8_t fillOpacity = 0;
    int fillSelect = 0;

    CxSkinButton_VideoEditor m_btnOk;
    CxSkinButton_VideoEditor m_btnCancel;
    CxSkinButton_VideoEditor m_btnColour;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnColour();
    DECLARE_MESSAGE_MAP()

private:
    CWnd* m_pOwner;
};
