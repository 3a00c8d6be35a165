/*
 * Shows a message box that sizes itself to its lines. OnInitDialog estimates a text block from
 * average character widths, then counts the real rows with DrawLines and no context, enlarges the
 * window if they reach the bottom band, places the buttons and centres the result. OnPaint runs
 * the same DrawLines with a context, so counting and drawing share one row-cutting path and must
 * stay in step. Row numbers start at 0 and are passed from line to line, each drawing method
 * returning the next free row.
 */
#include "Vidmeld/Shell/TipDlg.h"

#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/res/resource.h"

#include <algorithm>
#include <cmath>

namespace {

// Room the "No tips" box takes between the text and the bottom band, and
// the band's margin above the box.
constexpr int kCheckRoom = 25;
constexpr int kCheckBandMargin = 5;

} // namespace

BEGIN_MESSAGE_MAP(CTipDlg, CBaseSkinDlg)
    ON_BN_CLICKED(IDC_TIP_OK, OnOkButton)
    ON_BN_CLICKED(IDC_TIP_CANCEL, OnCancelButton)
END_MESSAGE_MAP()

CTipDlg::CTipDlg(CWnd* parent) : CBaseSkinDlg(IDD_TIPDLG, parent) {}

void CTipDlg::DoDataExchange(CDataExchange* dx)
{
    CBaseSkinDlg::DoDataExchange(dx);
    DDX_Control(dx, IDC_TIP_CANCEL, m_btnCancel);
    DDX_Control(dx, IDC_TIP_OK, m_btnOk);
    DDX_Check(dx, IDC_TIP_NOTIPS, m_bNoTips);
}

void CTipDlg::OnOkButton()
{
    // Stores the check box in m_bNoTips while the controls still exist. The cancel path skips
    // this, so a tick made before cancelling is not taken over.
    UpdateData(TRUE);
    EndDialog(IDOK);
}

void CTipDlg::OnCancelButton()
{
    m_bSecondButton = TRUE;
    EndDialog(IDCANCEL);
}

// Both results are at least 1, because the layout divides by the character width.
void CTipDlg::FontMetrics(int* charWidth, int* charHeight)
{
    CClientDC dc(this);
    TEXTMETRICA tm{};
    dc.GetTextMetrics(&tm);
    *charWidth = std::max<int>(1, tm.tmAveCharWidth);
    *charHeight = std::max<int>(1, tm.tmHeight);
}

// Lengths are in bytes, not characters, so multi-byte text counts as longer than it looks.
static int LongestLine(const CStringArray& lines)
{
    int longest = 0;
    for (INT_PTR i = 0; i < lines.GetSize(); ++i)
        longest = std::max(longest, lines[i].GetLength());
    return longest;
}

BOOL CTipDlg::OnInitDialog()
{
    CBaseSkinDlg::OnInitDialog();
    if (!m_strBoxTitle.IsEmpty())
        m_strTitle = m_strBoxTitle;
    // The window is named as its caption: a window manager lists it so.
    SetWindowText(m_strTitle);
    int aw = 0, th = 0;
    FontMetrics(&aw, &th);
    const int rh = th + m_nLineGap;
    m_nCharWidth = aw;
    m_nRowHeight = rh;
    m_nTextTop = m_rcCaption.bottom + 2;

    CRect c;
    GetClientRect(&c);
    // A width of 0 or less means the template's client width.
    if (m_nWidth <= 0)
        m_nWidth = c.Width();
    const int longest = LongestLine(m_arrLines);
    // Without any kinds, each line is treated as wrapped text.
    if (m_arrLineKinds.GetSize() == 0)
        for (INT_PTR i = 0; i < m_arrLines.GetSize(); ++i)
            m_arrLineKinds.Add(0);
    // A narrower preset width is replaced by one fitted to the longest line: 30 characters of 7
    // pixels with margins of 20 give 250.
    if (!m_bFixedWidth && m_nWidth < c.Width()) {
        m_nWidth = longest * aw + 2 * m_nMargin;
        c.right = c.left + m_nWidth;
        // The rectangle is in client coordinates, so this also shifts the window; the centring at
        // the end settles its position.
        MoveWindow(&c);
    }
    int m = (m_nWidth - 2 * m_nMargin) / aw;
    if (m % 2)
        --m;
    // Sets m_nCharsPerRow and m_nRows, from which the text rectangle below is built. This is an
    // estimate; the true row count comes from DrawLines later.
    CalcWrap(m, aw, rh);

    m_rcText.left = m_rcCaption.left + m_nMargin;
    m_rcText.top = m_nTextTop;
    // One spare pixel for each character: 40 characters of 7 pixels get a width of 320.
    m_rcText.right = m_rcText.left + (aw + 1) * m_nCharsPerRow;
    m_rcText.bottom = m_rcText.top + rh * m_nRows;

    CRect grown = c;
    // The window only grows here; it keeps its size if the text and margin already fit.
    grown.right = std::max<LONG>(c.right, m_rcText.right + m_nMargin);
    grown.bottom = std::max<LONG>(c.bottom, m_rcText.bottom + m_nMargin);
    MoveWindow(&grown);

    m_btnOk.SetWindowText(m_strOkText);

    // The text ends above the bottom band, and above the "No tips" box
    // when it shows (the box sits over the band's top edge).
    const int rows = DrawLines(nullptr, 0);
    const int checkRoom = m_bShowCheck ? kCheckRoom : 0;
    // Text top 30, 10 rows of 20 and 25 for the check box reach 255. If the band starts higher
    // than that, it moves to 255 plus the line gap and the window's bottom follows.
    if (m_nTextTop + rows * rh + checkRoom > m_rcBottomBand.top) {
        const int height = m_rcBottomBand.Height();
        m_rcBottomBand.top = m_nTextTop + rows * rh + m_nLineGap + checkRoom;
        m_rcBottomBand.bottom = m_rcBottomBand.top + height;
        CRect window;
        GetWindowRect(&window);
        window.bottom = window.top + m_rcBottomBand.bottom;
        MoveWindow(&window);
    }
    // Runs after the last change of size, because the buttons are placed from the client area's
    // bottom edge and the band is recomputed from them.
    LayoutButtons();

    CRect window;
    GetWindowRect(&window);
    CWnd* parent = m_pParentWnd;
    if (parent && parent->GetSafeHwnd()) {
        // Centred over its parent window.
        CRect over;
        parent->GetWindowRect(&over);
        MoveWindow(over.left + over.Width() / 2 - window.Width() / 2, over.top + over.Height() / 2 - window.Height() / 2,
                   window.Width(), window.Height());
    } else {
        MoveWindow(GetSystemMetrics(SM_CXSCREEN) / 2 - window.Width() / 2,
                   GetSystemMetrics(SM_CYSCREEN) / 2 - window.Height() / 2, window.Width(), window.Height());
    }
    return TRUE;
}

// Chooses the characters per row and estimates the rows. If the longest line is below maxChars,
// each line gets one row; otherwise the block is shaped by m_fShapeRatio and widened to use the
// available width.
void CTipDlg::CalcWrap(int maxChars, int aw, int rh)
{
    const int longest = LongestLine(m_arrLines);
    m_nRows = 0;
    if (longest < maxChars) {
        m_nCharsPerRow = maxChars;
        m_nRows = static_cast<int>(m_arrLines.GetSize());
    } else {
        // A block about twice as wide as it is tall.
        int n = static_cast<int>(std::sqrt(aw * longest * m_fShapeRatio / rh));
        n = std::max(n, 1);
        m_nCharsPerRow = longest / n;
        if (m_nCharsPerRow % 2)
            --m_nCharsPerRow;
        const int available = m_nWidth - 2 * m_nMargin;
        // A block narrower than the window is widened: 460 available pixels at 7 each give 65
        // characters, made even as 64.
        if (m_nCharsPerRow * aw < available) {
            m_nCharsPerRow = available / aw;
            if (m_nCharsPerRow % 2)
                --m_nCharsPerRow;
        }
        // Rounding down to even can reach 0, which would be a division by zero in the loop.
        m_nCharsPerRow = std::max(m_nCharsPerRow, 2);
        for (INT_PTR i = 0; i < m_arrLines.GetSize(); ++i) {
            int length = m_arrLines[i].GetLength();
            if (length % 2)
                ++length;
            // Rounds up: 130 characters at 64 to a row take 3 rows.
            m_nRows += length / m_nCharsPerRow + (length % m_nCharsPerRow ? 1 : 0);
        }
    }
    m_nCharsPerRow = std::max(m_nCharsPerRow, 2);
    m_nRows = std::max(m_nRows, 1);
}

// Places the buttons up from the client's bottom edge and derives the bottom band from them,
// replacing the band set before.
void CTipDlg::LayoutButtons()
{
    CRect c;
    GetClientRect(&c);
    CRect button;
    m_btnOk.GetWindowRect(&button);
    const int bw = button.Width(), bh = button.Height();
    const int bottom = c.bottom - m_nMargin / 2;
    const int top = bottom - bh;
    int lastLeft;
    if (m_bTwoButtons) {
        // The pair is centred with one margin between: a client width of 400, margin 20 and
        // buttons of 80 put them at 110 and 210.
        const int left = (c.Width() - m_nMargin - 2 * bw) / 2;
        m_btnOk.MoveWindow(left, top, bw, bh);
        m_btnCancel.MoveWindow(left + bw + m_nMargin, top, bw, bh);
        m_btnCancel.SetWindowText(m_strCancelText);
        m_btnCancel.ShowWindow(SW_SHOW);
        m_btnCancel.EnableWindow(TRUE);
        lastLeft = left + bw + m_nMargin;
    } else {
        m_btnCancel.ShowWindow(SW_HIDE);
        m_btnCancel.EnableWindow(FALSE);
        lastLeft = c.left + c.Width() / 2 - bw / 2;
        m_btnOk.MoveWindow(lastLeft, top, bw, bh);
    }
    m_rcBottomBand = c;
    m_rcBottomBand.top = top - m_nMargin / 2;
    if (m_bShowCheck) {
        if (CWnd* check = GetDlgItem(IDC_TIP_NOTIPS)) {
            check->ShowWindow(SW_SHOW);
            check->EnableWindow(TRUE);
            // The box is 15 high and starts 25 above the buttons, leaving 10 pixels between. Its
            // right edge lies 100 pixels past the left edge of the rightmost visible button.
            check->MoveWindow(10, top - 25, lastLeft + 100 - 10, 15);
            // Its white label reads on the band's dark grey, which reaches
            // up behind it.
            m_rcBottomBand.top = top - 25 - kCheckBandMargin;
        }
    }
}

void CTipDlg::OnPaint()
{
    CPaintDC dc(this);
    // The skin goes first, as the text is drawn over it.
    DrawSkin(&dc);
    // The lines in the default text colour, whatever the caption left.
    dc.SetTextColor(RGB(0, 0, 0));
    DrawLines(&dc, 0);
}

// Without a context it draws nothing and only counts, returning the row after the last line.
int CTipDlg::DrawLines(CDC* dc, int rows)
{
    if (dc)
        dc->SetBkMode(TRANSPARENT);
    for (INT_PTR i = 0; i < m_arrLines.GetSize(); ++i) {
        // A line beyond the end of the kinds counts as wrapped text. A kind other than 0 or 1 is
        // not drawn and takes no row.
        const UINT kind = i < m_arrLineKinds.GetSize() ? m_arrLineKinds[i] : 0;
        if (kind == 0)
            rows = DrawWrappedText(dc, m_arrLines[i], rows);
        else if (kind == 1)
            rows = DrawHeading(dc, m_arrLines[i], rows);
    }
    return rows;
}

// Returns how many bytes of the line, from at on, go in the next row. It starts from the estimated
// row length and shrinks until the text fits; at must lie inside the line.
int CTipDlg::RowLength(CDC* measure, const CString& line, int at) const
{
    const int length = line.GetLength();
    int n = std::min(std::max(m_nCharsPerRow, 2), length - at);
    auto continuation = [&](int i) { return i < length && (static_cast<unsigned char>(line[i]) & 0xC0) == 0x80; };
    // No wider than the text area, and not inside a character's bytes.
    while (n > 1 && (continuation(at + n) || measure->GetTextExtent(line.Mid(at, n)).cx > m_rcText.Width()))
        --n;
    // A row that would end inside a word ends at its last space instead.
    if (at + n < length && line[at + n] != ' ' && line[at + n - 1] != ' ') {
        // In "open the file" a cut after 11 bytes falls inside "file"; the last space is at 8, so
        // the row takes 9 bytes and the next starts at "file". A word that fills the row from its
        // start has no such space and is cut where it stands.
        const int space = line.Left(at + n).ReverseFind(' ');
        if (space > at)
            n = space - at + 1;
    }
    // At least one byte is taken, so the loop in DrawWrappedText always moves on.
    return std::max(n, 1);
}

int CTipDlg::DrawWrappedText(CDC* dc, const CString& line, int row)
{
    // Rows are cut as they are drawn: counted with the window's own font.
    CClientDC window(this);
    CDC* measure = dc ? dc : &window;
    int at = 0;
    // An empty line never enters the loop and so takes no row.
    while (at < line.GetLength()) {
        const int n = RowLength(measure, line, at);
        if (dc) {
            CRect r(m_rcText.left, m_nTextTop + row * m_nRowHeight, m_rcText.right,
                    m_nTextTop + (row + 1) * m_nRowHeight);
            CString piece = line.Mid(at, n);
            // The space on which RowLength ended the row is dropped from the drawn text.
            piece.TrimRight();
            dc->DrawText(piece, &r, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
        }
        at += n;
        // Further spaces at the break are skipped, so a continued row does not start indented.
        while (at < line.GetLength() && line[at] == ' ')
            ++at;
        ++row;
    }
    return row;
}

// Draws the line centred on a single row, never wrapped, with a rule on either side at mid-height.
int CTipDlg::DrawHeading(CDC* dc, const CString& line, int row)
{
    if (dc) {
        // The width is estimated from the average character; DT_NOCLIP keeps a wider heading from
        // being cut off. Ten characters of 7 pixels in a 320-pixel area start 125 pixels in.
        const int tw = line.GetLength() * m_nCharWidth;
        const int top = m_nTextTop + row * m_nRowHeight;
        const int left = m_rcText.left + (m_rcText.Width() - tw) / 2;
        CRect r(left, top, left + tw, top + m_nRowHeight);
        CString text = line;
        dc->DrawText(text, &r, DT_SINGLELINE | DT_VCENTER | DT_NOCLIP);
        Gdiplus::Graphics graphics(dc->GetSafeHdc());
        Gdiplus::Pen pen(Gdiplus::Color(255, 173, 216, 230), 1.0f);
        const int middle = top + m_nRowHeight / 2;
        // Each rule stops half a line gap short of the heading and of the text area's edge.
        graphics.DrawLine(&pen, m_rcText.left + m_nLineGap / 2, middle, left - m_nLineGap / 2, middle);
        graphics.DrawLine(&pen, left + tw + m_nLineGap / 2, middle, m_rcText.right - m_nLineGap / 2, middle);
    }
    return row + 1;
}
