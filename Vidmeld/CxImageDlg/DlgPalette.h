// The palette editor: the colour table of a palette picture as a grid of
// swatches; a double click changes an entry's colour (or its alpha), and
// whole tables load from RIFF or JASC palette files and save as RIFF. On
// OK the load option says how the caller applies a changed table.
#pragma once

#include "Vidmeld/CxImageDlg/xTargetButton.h"
#include "Vidmeld/Shell/BaseSkinDlg.h"

class CDlgPalette : public CBaseSkinDlg {
public:
    explicit CDlgPalette(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnPaint() override;

    // The entry under a client point, -1 for none.
    int EntryAt(CPoint point) const;
    // The swatch of an entry.
    CRect EntryRect(int entry) const;
    // Loads or saves a palette file as "Load" and "Save" do after their
    // prompt, with the same messages.
    void LoadPalette(const CString& path);
    bool SavePalette(const CString& path);
    // Sets an entry's colour, or its alpha from the colour's red with
    // editAlpha, as a double click does once a colour is chosen.
    void TakeColour(int entry, COLORREF colour);

    int selectedEntry = -1;
    int loadOption = 1; // 1 maintain indexes, 2 nearest colour, 3 error diffusion
    int paletteChanged = 0;
    int cellGap = 1;
    int cellHeight = 11;
    int cellWidth = 11;
    int gridTop = 14;
    int gridLeft = 14;
    int gridColumns = 16;
    int gridRows = 16;
    int entryCount = 0;
    RGBQUAD palette[256] = {};
    int editAlpha = 0;

    CxTargetButton m_btnLoad;
    CxTargetButton m_btnSave;
    CxTargetButton m_btnOk;
    CxTargetButton m_btnCancel;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    void OnEditAlpha();
    void OnLoad();
    void OnSave();
    DECLARE_MESSAGE_MAP()
};
