// The program's message box: lines of text (plain or headings) below the
// caption band, an optional "No tips" check box, and one or two buttons in
// the bottom band. The box grows to fit its text.
#pragma once

#include "Vidmeld/Shell/BaseSkinDlg.h"

class CTipDlg : public CBaseSkinDlg {
public:
    explicit CTipDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnPaint() override;
    void OnOK() override {}

    // Rows and characters per row for a text area of M characters, with
    // the average character width and the row height.
    void CalcWrap(int maxChars, int charWidth, int rowHeight);
    void LayoutButtons();
    // Draws the lines (or only counts their rows with a null DC); returns
    // the row count reached from `rows`.
    int DrawLines(CDC* dc, int rows);

    CxSkinButton_VideoEditor m_btnCancel;
    CxSkinButton_VideoEditor m_btnOk;
    int m_bNoTips = FALSE;
    int m_nCharsPerRow = 0;
    int m_nRows = 0;
    CRect m_rcText;
    CStringArray m_arrLines;
    CUIntArray m_arrLineKinds;
    BOOL m_bFixedWidth = FALSE;
    CString m_strBoxTitle;
    float m_fShapeRatio = 0.5f;
    int m_nLineGap = 10;
    int m_nMargin = 20;
    int m_nWidth = 0;
    BOOL m_bTwoButtons = FALSE;
    CString m_strOkText = "Ok";
    CString m_strCancelText = "Cancel";
    BOOL m_bShowCheck = FALSE;
    // Set when the second button (not Escape or "x") ended the box.
    BOOL m_bSecondButton = FALSE;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnOkButton();
    afx_msg void OnCancelButton();
    DECLARE_MESSAGE_MAP()

private:
    void FontMetrics(int* charWidth, int* charHeight);
    // A line in rows of at most m_nCharsPerRow characters that fit the text
    // area, broken at spaces; a word longer than a row is cut.
    int DrawWrappedText(CDC* dc, const CString& line, int row);
    int RowLength(CDC* measure, const CString& line, int at) const;
    int DrawHeading(CDC* dc, const CString& line, int row);
    int m_nCharWidth = 6;
    int m_nRowHeight = 23;
    int m_nTextTop = 36;
};
