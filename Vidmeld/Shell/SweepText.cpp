// The text sweep (see SweepText.h). The outline is a GDI+ path of the
// renderer's font, clipped once to the filled part and once to the rest.
#include "Vidmeld/Shell/SweepText.h"

#include "Platform/GdiPlus/GdiPlus.h"
#include "Platform/Kernel/WinText.h"

#include <string>

namespace {

// Converts text in the ANSI code page to UTF-16 for GDI+; a failed conversion gives an empty
// string.
std::u16string Wide(const CString& text)
{
    std::u16string wide;
    const int length = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (length > 0) {
        wide.resize(size_t(length));
        ::MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), length);
        // The length of -1 makes the count include the terminating null, which must not become
        // part of the path.
        wide.pop_back();
    }
    return wide;
}

} // namespace

CSweepText::CSweepText()
{
    // The negative height asks for a character height of 120 units, leaving out the internal
    // leading, as DrawOn does for its path.
    m_font.CreateFont(-120, 0, 0, 0, 900, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_STROKE_PRECIS, CLIP_CHARACTER_PRECIS,
                      DEFAULT_QUALITY, 50, "Arial");
}

CSweepText::~CSweepText() { ReleaseDC(); }

void CSweepText::ReleaseDC()
{
    // A context has to go back to the window it came from, so this must run while m_pWindow still
    // names that window and the window still exists.
    if (m_pDC && m_pWindow)
        m_pWindow->ReleaseDC(m_pDC);
    m_pDC = nullptr;
}

void CSweepText::SetWindow(CWnd* window)
{
    // Release comes before m_pWindow changes. A null window leaves m_pDC null, and the drawing
    // calls then return FALSE.
    ReleaseDC();
    m_pWindow = window;
    if (m_pWindow)
        m_pDC = m_pWindow->GetDC();
}

BOOL CSweepText::SetSegments(const char* const* texts, const int* durations, int start, int count)
{
    // A refused call leaves the earlier segments as they were.
    if (!m_pDC || !texts || !durations || count <= 0)
        return FALSE;
    m_arrTexts.RemoveAll();
    m_segments.assign(size_t(count), SweepSegment{});
    m_strText.Empty();
    m_nTotalWidth = 0;
    m_nStart = start;
    m_nCount = count;
    // The extents depend on the selected font, so the sweep's own font goes in before measuring
    // and the old one returns afterwards.
    CFont* old = m_pDC->SelectObject(&m_font);
    for (int i = 0; i < count; ++i) {
        SweepSegment& segment = m_segments[size_t(i)];
        // Segments join without gaps: with start 1000 and durations 200 and 300 they run 1000 to
        // 1200 and 1200 to 1500.
        segment.start = i == 0 ? start : m_segments[size_t(i) - 1].end;
        segment.duration = durations[i];
        segment.end = segment.start + segment.duration;
        // A null text becomes an empty one, so the segment keeps its time and the indexes still
        // match.
        const CString text = texts[i] ? texts[i] : "";
        const CSize size = m_pDC->GetTextExtent(text);
        segment.width = size.cx;
        segment.height = size.cy;
        m_arrTexts.Add(text);
        m_strText += text;
        m_nTotalWidth += segment.width;
    }
    m_pDC->SelectObject(old);
    return TRUE;
}

int CSweepText::FindSegment(int time, int* offset) const
{
    for (int i = 0; i < m_nCount; ++i) {
        const SweepSegment& segment = m_segments[size_t(i)];
        // The end is excluded, so a time on a boundary belongs to the later segment, and a segment
        // of duration 0 is never found.
        if (time >= segment.start && time < segment.end) {
            if (offset)
                *offset = time - segment.start;
            return i;
        }
    }
    return -1;
}

// Adds the widths of the segments already passed to a share of the current one in proportion to
// its elapsed time. With widths 40 and 60, durations 100 and 200 and start 0, time 150 is 50 into
// the second segment: 40 + 60 * 50 / 200 = 55.
int CSweepText::SplitPosition(int time) const
{
    int offset = 0;
    const int index = FindSegment(time, &offset);
    if (index < 0)
        return m_nTotalWidth;
    int split = 0;
    for (int i = 0; i < index; ++i)
        split += m_segments[size_t(i)].width;
    const SweepSegment& segment = m_segments[size_t(index)];
    return split + (segment.duration ? segment.width * offset / segment.duration : 0);
}

// Draws the same outline twice under two clips that meet at the split, so a letter can be part
// filled and part hollow. The split counts pixels from m_nOriginX.
void CSweepText::DrawOn(CDC* dc, int split)
{
    using namespace Gdiplus;
    if (m_segments.empty())
        return;
    CFont* old = dc->SelectObject(&m_font);
    dc->SetBkMode(TRANSPARENT);
    LOGFONTA logfont{};
    m_font.GetLogFont(&logfont);
    Graphics graphics(dc->GetSafeHdc());
    graphics.SetSmoothingMode(SmoothingModeAntiAlias);
    Font font(dc->GetSafeHdc(), &logfont);
    FontFamily family;
    font.GetFamily(&family);
    // The path's em size in pixels: the cell height less the internal leading.
    TEXTMETRICA metrics{};
    // The metrics are those of m_font, which was selected into this context above.
    dc->GetTextMetrics(&metrics);
    const std::u16string text = Wide(m_strText);
    GraphicsPath outline(FillModeWinding);
    outline.AddString(text.c_str(), INT(text.size()), &family, font.GetStyle(),
                      REAL(metrics.tmHeight - metrics.tmInternalLeading), PointF(REAL(m_nOriginX), REAL(m_nOriginY)),
                      StringFormat::GenericTypographic());
    // The first segment's height serves for the whole line.
    const int height = m_segments.front().height;
    const Rect left(m_nOriginX, m_nOriginY, split, height);
    const Rect right(m_nOriginX + split, m_nOriginY, m_nTotalWidth - split, height);
    Pen white(Color(255, 255, 255, 255));
    Pen black(Color(255, 0, 0, 0));
    SolidBrush blue(Color(255, 0, 0, 255));
    graphics.SetClip(left);
    // The fill goes first so that the white outline stays visible on top of it.
    graphics.FillPath(&blue, &outline);
    graphics.DrawPath(&white, &outline);
    graphics.SetClip(right);
    graphics.DrawPath(&black, &outline);
    graphics.ResetClip();
    dc->SelectObject(old);
}

BOOL CSweepText::Draw(int time)
{
    if (!m_pDC || m_segments.empty())
        return FALSE;
    DrawOn(m_pDC, SplitPosition(time));
    // The text is drawn even when no segment holds the time; the result only tells the caller
    // whether the sweep is running.
    return FindSegment(time, nullptr) >= 0;
}

BOOL CSweepText::DrawBuffered(int time)
{
    if (!m_pDC || m_segments.empty())
        return FALSE;
    CRect client;
    m_pWindow->GetClientRect(&client);
    CDC memory;
    memory.CreateCompatibleDC(m_pDC);
    CBitmap picture;
    // The bitmap is made compatible with the window's context, because a fresh memory context
    // holds a monochrome bitmap and would give a monochrome picture.
    picture.CreateCompatibleBitmap(m_pDC, client.Width(), client.Height());
    CBitmap* old = memory.SelectObject(&picture);
    memory.FillRect(&client, CBrush::FromHandle(static_cast<HBRUSH>(::GetStockObject(LTGRAY_BRUSH))));
    DrawOn(&memory, SplitPosition(time));
    // The finished picture goes over in one copy, so the window never shows the cleared background
    // without text.
    m_pDC->BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
    // The bitmap must be out of the context before it is destroyed, and picture is destroyed
    // before memory.
    memory.SelectObject(old);
    return FindSegment(time, nullptr) >= 0;
}
