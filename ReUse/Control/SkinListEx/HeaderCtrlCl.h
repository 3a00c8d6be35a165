// The coloured column header of the skinned report list and the tree list:
// every heading is painted over a vertical colour gradient, one pixel row at
// a time, with its text aligned by a per-column code. The owner fills the
// heading texts and codes (it only ever appends columns) and sets the look
// through the public members; changes show at the next paint.
#pragma once

#include "Platform/Afx/AfxCommonControls.h"
#include "Platform/Kernel/AfxColl.h"

class CHeaderCtrlCl : public CHeaderCtrl {
public:
    CHeaderCtrlCl() = default;
    ~CHeaderCtrlCl() override = default;

    // Fills `rect` with the heading gradient: row by row from (m_R, m_G,
    // m_B), each channel darker by m_nGradientStep per row, never below 0.
    void DrawGradient(CDC* dc, CRect rect);

    // The gradient's top colour and its darkening per pixel row.
    void SetGradient(int r, int g, int b, int step)
    {
        m_R = r;
        m_G = g;
        m_B = b;
        m_nGradientStep = step;
    }

    // Headings are never drawn through the owner-draw path.
    void DrawItem(LPDRAWITEMSTRUCT) override {}

    CStringArray m_strHeadings; // heading text per column
    CString m_strFormat;        // alignment code per column: '0' left, '1' centre, '2' right
    int m_R = 171;              // colour of the top pixel row
    int m_G = 199;
    int m_B = 235;
    int m_nGradientStep = 8;    // darkening per pixel row
    float m_fHeightScale = 1.0f; // factor on the system header height
    CFont* m_pFont = nullptr;   // heading font (not owned); null: the parent's font
    COLORREF m_crText = 0;      // heading text colour

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg LRESULT OnLayout(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

private:
    // DrawText format and rectangle of a heading from its alignment code.
    UINT HeadingFormat(int index, CRect& rect) const;
    // The gradient moved as a whole `shade` twentieths toward black (or
    // white, below 0).
    void DrawShadedGradient(CDC* dc, CRect rect, int shade);
};
