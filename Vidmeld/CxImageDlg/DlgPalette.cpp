/*
 * Shows a palette as a grid of cells and edits it. EntryRect and EntryAt convert between entry
 * numbers and window positions from the same grid measures, so painting and mouse handling agree.
 * A double click picks a colour that TakeColour writes, and a palette file can replace the
 * entries; both raise paletteChanged and repaint. With editAlpha on, cells show and take the
 * reserved byte as a grey instead of the colour. OK only adds the chosen radio, since edits are in
 * the palette already.
 */
#include "Vidmeld/CxImageDlg/DlgPalette.h"

#include "Platform/Afx/AfxCommonDialogs.h"
#include "ReUse/kvtTimeline/ProjectFileIO.h"
#include "Vidmeld/CxImageDlg/PaletteFile.h"
#include "Vidmeld/res/resource.h"

#include <algorithm>

namespace {

// An empty result means that no file was chosen, which both callers take as nothing to do.
CString AskPalettePath(CWnd* owner, bool open)
{
    // Opening needs an existing file; saving needs only an existing folder and asks before
    // overwriting.
    const DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | (open ? OFN_FILEMUSTEXIST : OFN_PATHMUSTEXIST);
    CFileDialog prompt(open, "pal", nullptr, flags, "*.pal|*.pal|*.*|*.*||", owner);
    prompt.m_ofn.lpstrTitle = open ? "Open file" : "Save file";
    return prompt.DoModal() == IDOK ? prompt.GetPathName() : CString();
}

} // namespace

BEGIN_MESSAGE_MAP(CDlgPalette, CBaseSkinDlg)
    ON_WM_PAINT()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDBLCLK()
    ON_BN_CLICKED(IDC_PALETTE_EDITALPHA, OnEditAlpha)
    ON_BN_CLICKED(IDC_PALETTE_LOAD, OnLoad)
    ON_BN_CLICKED(IDC_PALETTE_SAVE, OnSave)
END_MESSAGE_MAP()

CDlgPalette::CDlgPalette(CWnd* parent) : CBaseSkinDlg(IDD_FILTER_PALETTE, parent)
{
    m_strTitle.LoadString(IDS_FILTERDLG_PALETTE);
}

void CDlgPalette::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_btnOk);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
    DDX_Control(dx, IDC_PALETTE_LOAD, m_btnLoad);
    DDX_Control(dx, IDC_PALETTE_SAVE, m_btnSave);
    DDX_Check(dx, IDC_PALETTE_EDITALPHA, editAlpha);
}

BOOL CDlgPalette::OnInitDialog()
{
    CBaseSkinDlg::OnInitDialog();
    m_btnOk.SetIcon(IDI_FILTER_GREEN, CxTargetButton::kIconLeft);
    m_btnCancel.SetIcon(IDI_FILTER_RED, CxTargetButton::kIconLeft);
    m_btnLoad.SetIcon(IDI_FILTER_BLUE, CxTargetButton::kIconLeft);
    m_btnSave.SetIcon(IDI_FILTER_BLUE, CxTargetButton::kIconLeft);
    CheckRadioButton(IDC_PALETTE_MAINTAIN, IDC_PALETTE_DIFFUSION, IDC_PALETTE_MAINTAIN);
    // Keeps the count within the 16 x 16 grid set up below, whatever the caller stored.
    entryCount = std::clamp(entryCount, 0, 256);
    cellGap = 1;
    cellWidth = cellHeight = 11;
    gridColumns = gridRows = 16;
    // The grid starts 14 pixels in from the left and below the caption band.
    gridLeft = 14;
    gridTop = m_rcCaption.bottom + 8;
    paletteChanged = 0;
    selectedEntry = -1;
    return TRUE;
}

// Cells step by width plus gap, 12 pixels: entry 17 is column 1 of row 1, so its left edge is 14 +
// 12 = 26.
CRect CDlgPalette::EntryRect(int entry) const
{
    const int left = gridLeft + (entry % gridColumns) * (cellWidth + cellGap);
    const int top = gridTop + (entry / gridColumns) * (cellHeight + cellGap);
    return CRect(left, top, left + cellWidth, top + cellHeight);
}

// The reverse of EntryRect, with -1 for no entry. A gap belongs to the cell before it: 11 pixels
// in is still column 0.
int CDlgPalette::EntryAt(CPoint point) const
{
    const int dx = point.x - gridLeft, dy = point.y - gridTop;
    // Tested before dividing, since integer division rounds toward zero and would put -5 in column
    // 0.
    if (dx < 0 || dy < 0)
        return -1;
    const int column = dx / (cellWidth + cellGap);
    const int entry = column + gridColumns * (dy / (cellHeight + cellGap));
    // Without the column test a point right of the grid would land in the next row: column 16 of
    // row 0 would count as entry 16.
    return column < gridColumns && entry < entryCount ? entry : -1;
}

void CDlgPalette::OnPaint()
{
    CPaintDC dc(this);
    DrawSkin(&dc);
    CPen selectedPen(PS_SOLID, 2, ::GetSysColor(COLOR_3DDKSHADOW));
    CPen plainPen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
    CPen* oldPen = dc.SelectObject(&plainPen);
    for (int entry = 0; entry < entryCount; ++entry) {
        const RGBQUAD& c = palette[entry];
        const COLORREF fill = editAlpha ? RGB(c.rgbReserved, c.rgbReserved, c.rgbReserved)
                                        : RGB(c.rgbRed, c.rgbGreen, c.rgbBlue);
        CBrush brush(fill);
        CBrush* oldBrush = dc.SelectObject(&brush);
        dc.SelectObject(entry == selectedEntry ? &selectedPen : &plainPen);
        dc.Rectangle(EntryRect(entry));
        // The brush must leave the DC before it is destroyed at the end of this pass, as must the
        // pens after the loop.
        dc.SelectObject(oldBrush);
    }
    dc.SelectObject(oldPen);
}

void CDlgPalette::OnMouseMove(UINT flags, CPoint point)
{
    const int entry = EntryAt(point);
    // Off the cells the status line keeps its last text.
    if (entry >= 0) {
        const RGBQUAD& c = palette[entry];
        CString status;
        status.Format(" I : %d, RGBA : %d, %d, %d, %d", entry, c.rgbRed, c.rgbGreen, c.rgbBlue, c.rgbReserved);
        SetDlgItemText(IDC_PALETTE_STATUS, status);
        if (CWnd* line = GetDlgItem(IDC_PALETTE_STATUS))
            line->Invalidate(TRUE);
    }
    CBaseSkinDlg::OnMouseMove(flags, point);
}

void CDlgPalette::TakeColour(int entry, COLORREF colour)
{
    if (entry < 0 || entry >= entryCount)
        return;
    RGBQUAD& c = palette[entry];
    if (editAlpha) {
        // Only the red part of the chosen colour counts here: picking (128, 0, 0) stores 128.
        c.rgbReserved = GetRValue(colour);
    } else {
        c.rgbRed = GetRValue(colour);
        c.rgbGreen = GetGValue(colour);
        c.rgbBlue = GetBValue(colour);
    }
    paletteChanged = 1;
    selectedEntry = entry;
    // No erase is requested, because OnPaint draws the skin before the cells.
    Invalidate(FALSE);
}

void CDlgPalette::OnLButtonDblClk(UINT flags, CPoint point)
{
    const int entry = EntryAt(point);
    if (entry >= 0) {
        const RGBQUAD& c = palette[entry];
        const COLORREF shown = editAlpha ? RGB(c.rgbReserved, c.rgbReserved, c.rgbReserved)
                                         : RGB(c.rgbRed, c.rgbGreen, c.rgbBlue);
        CColorDialog chooser(shown, CC_FULLOPEN | CC_ANYCOLOR, this);
        if (chooser.DoModal() == IDOK)
            TakeColour(entry, chooser.GetColor());
    }
    CBaseSkinDlg::OnLButtonDblClk(flags, point);
}

void CDlgPalette::OnEditAlpha()
{
    // Brings the check box into editAlpha first, since OnPaint chooses between colour and alpha by
    // that member.
    UpdateData(TRUE);
    Invalidate(FALSE);
}

void CDlgPalette::LoadPalette(const CString& path)
{
    // Only a result of Read gets past the switch; the others return without raising paletteChanged
    // or repainting.
    const PaletteLoad load = LoadPaletteFile(path, palette, entryCount);
    switch (load.result) {
    case PaletteLoad::Unreadable:
        return;
    case PaletteLoad::Unknown:
        AfxMessageBox("Unknown contents!", MB_OK);
        return;
    case PaletteLoad::TooManyColours:
        AfxMessageBox("Too much colors!", MB_OK);
        return;
    case PaletteLoad::Read:
        break;
    }
    // A wrong count is only a warning, and the load still counts as a change.
    if (load.countMismatch)
        AfxMessageBox("Warning: numcolors doesn't match", MB_OK);
    paletteChanged = 1;
    Invalidate(FALSE);
}

bool CDlgPalette::SavePalette(const CString& path)
{
    // The whole file content is built before ReplaceProjectFile is called; a failure shows a
    // message and returns false.
    if (ReplaceProjectFile(path, WritePaletteFile(palette, entryCount)))
        return true;
    CString text;
    text.LoadString(IDS_FILTER_CANNOT_WRITE);
    AfxMessageBox(text, MB_OK);
    return false;
}

void CDlgPalette::OnLoad()
{
    const CString path = AskPalettePath(this, true);
    if (!path.IsEmpty())
        LoadPalette(path);
}

void CDlgPalette::OnSave()
{
    const CString path = AskPalettePath(this, false);
    if (!path.IsEmpty())
        SavePalette(path);
}

void CDlgPalette::OnOK()
{
    // The radios map to 1, 2 and 3; with none checked, loadOption keeps its earlier value.
    if (IsDlgButtonChecked(IDC_PALETTE_MAINTAIN) == BST_CHECKED)
        loadOption = 1;
    if (IsDlgButtonChecked(IDC_PALETTE_NEAREST) == BST_CHECKED)
        loadOption = 2;
    if (IsDlgButtonChecked(IDC_PALETTE_DIFFUSION) == BST_CHECKED)
        loadOption = 3;
    CBaseSkinDlg::OnOK();
}
