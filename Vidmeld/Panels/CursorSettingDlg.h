// The cursor settings dialog: the cursor picture (from the program's
// cursor folder or an imported file) and its size, the decoration shape
// drawn with the cursor and the shapes of left and right clicks with their
// colours and sizes, and a transparency, with a live preview. The
// cursor-decoration page fills it from the selected record and writes its
// values back after OK.
#pragma once

#include "Vidmeld/Shell/BaseSkinDlg.h"

#include "ReUse/Control/ColorSelectButton/XBColorPicker.h"
#include "ReUse/kvtTimeline/ProjectModel.h"

struct CursorSettings {
    int showCursor = 0;
    int cursorSize = 16;
    int decorationShape = 0; // 0 none, k: shape k - 1
    COLORREF decorationColour = RGB(255, 255, 0);
    int decorationSize = 16;
    int transparency = 1; // 0 opaque, 1 half, 2 full
    int leftShape = 0;
    COLORREF leftColour = RGB(255, 0, 0);
    int leftSize = 16;
    int rightShape = 0;
    COLORREF rightColour = RGB(0, 0, 255);
    int rightSize = 16;
};

class CCursorSettingDlg : public CBaseSkinDlg {
public:
    explicit CCursorSettingDlg(CWnd* parent = nullptr);
    ~CCursorSettingDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    // The values of a record and back; the record's picture is the drawn
    // part of the previewed cursor's first frame or icon, or the picture
    // (none without one).
    void LoadFrom(const CursorEffectItem& item);
    void StoreInto(CursorEffectItem& item) const;
    // Previews the file: ".cur" and ".ani" (any case) as a cursor, ".ico"
    // as an icon, anything else as a picture on white.
    void LoadPreviewCursor(const CString& path);

    CxSkinButton_VideoEditor m_btnOk;
    CxSkinButton_VideoEditor m_btnCancel;
    CXBColorPicker m_btnDecorationColour;
    CXBColorPicker m_btnLeftColour;
    CXBColorPicker m_btnRightColour;
    CursorSettings m_values;
    int m_nCursorIndex = -1;
    CStringArray m_cursorFiles;
    CString m_strCursorPath;
    CString m_strImportedPath;
    HCURSOR m_hCursor = nullptr;
    HICON m_hIcon = nullptr;
    // The previewed cursor's or icon's canvas, and the side of the square
    // from its top left corner that holds its drawn pixels: the cursor size
    // is the size of that part, as a user sees the cursor.
    CSize m_szCursorCanvas{0, 0};
    int m_nCursorDrawnSide = 0;
    // The previewed picture, drawn on white.
    BitmapPtr m_picture;
    CRect m_rcCursorArea{300, 40, 480, 170};

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnPaint() override;
    void ReleasePreview();
    CString CursorFolder() const;
    void TakeValues();
    CRect ShapeSquare(int comboId) const;

    void RepaintShape(int comboId, int size);

    // "Show mouse cursor." ticked disables every other control; cleared
    // enables them again.
    afx_msg void OnShowCursorToggled();
    // "Selected cursor" previews the list's cursor; "Imported cursor" the
    // last imported file.
    afx_msg void OnCursorSource();
    // Takes the values and previews the cursor chosen in the list (an
    // accepted choice: the list's CBN_SELENDOK).
    afx_msg void SelectListCursor();
    afx_msg void OnImportCursor();
    // Take the values (the colour only while its shape is drawn) and
    // repaint the decoration, left-click or right-click square.
    afx_msg void UpdateDecoration();
    afx_msg void UpdateLeftClick();
    afx_msg void UpdateRightClick();
    afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    afx_msg LRESULT OnColourChosen(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};
