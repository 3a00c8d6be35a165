// The "Edit" class: single-line and multi-line text editing with the
// caret, selection by mouse and keys, the clipboard, one level of undo,
// a length limit and the character filters of the ES_ styles.
//
// Texts are UTF-8. Positions are byte offsets that always sit on a
// character boundary; a line break is "\r\n" (a lone "\n" also breaks a
// line) and moves and deletes as one character.
#include "Platform/Window/BasicControls.h"
#include "Platform/Window/WindowStyle.h"
#include "Platform/Window/ControlSupport.h"
#include "Platform/Window/ListControls.h"
#include "Platform/Kernel/WinStream.h"
#include "Platform/Gdi/TextCheck.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace {

using namespace winsys;

// Counted in bytes, like every limit here, because ReplaceSelection compares it with the size of
// the UTF-8 text.
constexpr size_t kDefaultLimit = 30000;
constexpr size_t kLargestLimit = 0x7FFFFFFE;
constexpr LRESULT kBulletCodePoint = 0x25CF; // what EM_GETPASSWORDCHAR gives for the bullet

// One laid-out line as byte offsets, with start <= end <= next. The bytes from end to next are not
// drawn: they are the line break, or the spaces at which a long line was wrapped. Without
// wrapping, "ab\r\ncd" gives {0, 2, 4} and {4, 6, 6}.
struct Line {
    size_t start = 0;
    size_t end = 0;  // the end of its text (before a break)
    size_t next = 0; // where the next line starts
};

// The state of one edit window, attached at WM_NCCREATE and detached at WM_NCDESTROY. No layout is
// stored: an EditView computes the lines when they are needed. Code that changes the text must
// also set anchor and caret to offsets valid in the new text before anything is measured or drawn.
struct EditState {
    std::string text;
    size_t anchor = 0; // the fixed end of the selection
    size_t caret = 0;  // the moving end, where the caret is
    // Enforced when text is inserted through ReplaceSelection. SetText and the text given at
    // creation are stored whole, so the text can be longer than this.
    size_t limit = kDefaultLimit;
    bool modified = false;

    // One level of undo: what the text was before the last change. Typing
    // at the caret keeps extending the same change.
    std::string undoText;
    // The undo text and these two offsets belong together and mean something only while canUndo is
    // set.
    size_t undoAnchor = 0, undoCaret = 0;
    bool canUndo = false;
    // Set after a typed insertion and cleared by a selection change, another kind of edit or an
    // undo. While it is set, the next typed character joins the current undo step instead of
    // starting a new one.
    bool typingRun = false;

    // What a password edit shows for each character: a bullet (U+25CF)
    // until EM_SETPASSWORDCHAR gives a character of its own.
    std::string passwordMark = "\xE2\x97\x8F";
    HFONT font = nullptr;
    int leftMargin = 1, rightMargin = 1;
    int xOffset = 0;      // horizontal scroll in pixels
    size_t firstLine = 0; // first visible line of a multi-line edit
    bool focused = false;
    bool mouseSelecting = false;
    std::string pendingBytes; // the first bytes of a character typed byte by byte
};

// ------------------------------------------------------- UTF-8 positions

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Tells from the first byte how many bytes a character has: 0xE2 & 0xF0 is 0xE0, so 3. A
// continuation byte or an invalid lead counts as 1, which keeps the loop in FitBytes moving
// forward over malformed text.
size_t SequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 1;
}

// The boundary at or before a position.
size_t Snap(const std::string& t, size_t pos)
{
    // A position beyond the text becomes its end, so a caller can pass an unchecked number, as
    // EM_SETSEL does. The end itself counts as a boundary.
    pos = std::min(pos, t.size());
    while (pos > 0 && pos < t.size() && IsContinuation(static_cast<unsigned char>(t[pos])))
        --pos;
    return pos;
}

// The boundary after a position, or the end of the text when already there. A "\r\n" is stepped
// over as a whole. With "a" followed by a 3-byte character, position 1 leads to 4.
size_t NextPos(const std::string& t, size_t pos)
{
    if (pos >= t.size())
        return t.size();
    if (t[pos] == '\r' && pos + 1 < t.size() && t[pos + 1] == '\n')
        return pos + 2;
    ++pos;
    while (pos < t.size() && IsContinuation(static_cast<unsigned char>(t[pos])))
        ++pos;
    return pos;
}

// The mirror of NextPos: it stays at 0, steps back over "\r\n" as a whole, and otherwise goes back
// to the byte that starts the previous character.
size_t PrevPos(const std::string& t, size_t pos)
{
    if (pos == 0)
        return 0;
    if (pos >= 2 && t[pos - 1] == '\n' && t[pos - 2] == '\r')
        return pos - 2;
    --pos;
    while (pos > 0 && IsContinuation(static_cast<unsigned char>(t[pos])))
        --pos;
    return pos;
}

// Longest prefix of `s` not above `bytes` that ends on a boundary.
size_t FitBytes(const std::string& s, size_t bytes)
{
    if (bytes >= s.size())
        return s.size();
    size_t pos = 0;
    while (pos < s.size()) {
        // A character is taken whole or not at all. For a 1-byte, a 3-byte and a 1-byte character
        // with room for 3 bytes, the second would end at 4, so the result is 1. The min keeps a
        // sequence broken off at the end of the string from reaching past it.
        const size_t next = std::min(s.size(), pos + SequenceLength(static_cast<unsigned char>(s[pos])));
        if (next > bytes)
            break;
        pos = next;
    }
    return pos;
}

// Bytes from 0x80 up count as word characters, so words with accented or non-Latin letters are not
// split. Non-ASCII punctuation therefore belongs to a word as well.
bool IsWordChar(const std::string& t, size_t pos)
{
    const unsigned char c = static_cast<unsigned char>(t[pos]);
    return c >= 0x80 || std::isalnum(c) || c == '_';
}

// Skips back over separators, line breaks included, and then over the word before them. In "foo
// bar" position 8 gives 5, and 5 gives 0.
size_t WordLeft(const std::string& t, size_t pos)
{
    while (pos > 0 && !IsWordChar(t, PrevPos(t, pos)))
        pos = PrevPos(t, pos);
    while (pos > 0 && IsWordChar(t, PrevPos(t, pos)))
        pos = PrevPos(t, pos);
    return pos;
}

// Goes past the rest of the word and the separators after it, to the start of the next word: in
// "foo  bar" position 0 gives 5. The second loop does not step over a line break.
size_t WordRight(const std::string& t, size_t pos)
{
    while (pos < t.size() && IsWordChar(t, pos))
        pos = NextPos(t, pos);
    while (pos < t.size() && !IsWordChar(t, pos) && t[pos] != '\r' && t[pos] != '\n')
        pos = NextPos(t, pos);
    return pos;
}

// ------------------------------------------------------------- layout

// A memory context with the edit's font, for measuring.
class Measure {
public:
    explicit Measure(HFONT font) : m_dc(CreateCompatibleDC(nullptr))
    {
        // The previous font is kept so that the destructor can select it again before DeleteDC;
        // the edit's font must not stay selected in a context that goes away.
        m_old = SelectObject(m_dc, FontOrDefault(font));
        TEXTMETRICA tm{};
        GetTextMetricsA(m_dc, &tm);
        // At least 1, because VisibleLines and PosAt divide by the line height.
        lineHeight = std::max<int>(1, tm.tmHeight);
        aveCharWidth = std::max<int>(1, tm.tmAveCharWidth);
    }
    ~Measure()
    {
        SelectObject(m_dc, m_old);
        DeleteDC(m_dc);
    }
    Measure(const Measure&) = delete;
    Measure& operator=(const Measure&) = delete;

    int Width(const std::string& s) const
    {
        if (s.empty())
            return 0;
        SIZE size{0, 0};
        GetTextExtentPoint32A(m_dc, s.c_str(), static_cast<int>(s.size()), &size);
        return size.cx;
    }

    int lineHeight = 1;
    int aveCharWidth = 1;

private:
    HDC m_dc;
    HGDIOBJ m_old;
};

// The layout of an edit at one moment, and the mapping between text offsets and client points. The
// lines are computed once in the constructor, while the text, the margins and the scroll position
// are read from the state at each call. After a change of text, font, style or size the lines are
// stale and a new view is needed; a scroll alone leaves them good. Each construction lays out the
// whole text, so avoid making views in a loop.
class EditView {
public:
    EditView(HWND edit, EditState& s) : m_s(s), m_style(StyleOf(edit)), m_measure(s.font)
    {
        // The client size must be known before Layout, since wrapping depends on the width between
        // the margins.
        GetClientRect(edit, &m_client);
        Layout();
    }

    bool Multi() const { return (m_style & ES_MULTILINE) != 0; }
    // Wrapping and horizontal scrolling exclude each other: a multi-line edit wraps unless it has
    // ES_AUTOHSCROLL or WS_HSCROLL.
    bool Wraps() const { return Multi() && !(m_style & (ES_AUTOHSCROLL | WS_HSCROLL)); }
    int LineHeight() const { return m_measure.lineHeight; }
    int AveCharWidth() const { return m_measure.aveCharWidth; }
    const std::vector<Line>& Lines() const { return m_lines; }

    RECT FormatRect() const
    {
        RECT r = m_client;
        r.left += m_s.leftMargin;
        // Margins wider than the window give an empty rectangle rather than a negative width.
        r.right = std::max(r.left, r.right - m_s.rightMargin);
        return r;
    }
    int FormatWidth() const { return FormatRect().right - FormatRect().left; }
    size_t VisibleLines() const
    {
        // Counts whole lines only, but at least one: 50 pixels with lines of 16 give 3. A partly
        // visible line at the bottom is not included, so Paint adds one to it.
        return static_cast<size_t>(std::max(1, static_cast<int>((m_client.bottom - m_client.top) / LineHeight())));
    }

    // What is shown for a piece of the text: the password character for
    // each character of a password edit.
    std::string Shown(size_t from, size_t to) const
    {
        if (!(m_style & ES_PASSWORD) || Multi())
            return m_s.text.substr(from, to - from);
        // Counts characters, not bytes, so a 3-byte character shows as one mark. The result has
        // other byte offsets than the text; that is why callers pass text offsets in and measure
        // or draw the returned string, instead of indexing into it.
        size_t count = 0;
        for (size_t p = from; p < to; p = NextPos(m_s.text, p))
            ++count;
        std::string shown;
        shown.reserve(count * m_s.passwordMark.size());
        for (size_t i = 0; i < count; ++i)
            shown += m_s.passwordMark;
        return shown;
    }

    size_t LineOf(size_t pos) const
    {
        for (size_t i = 0; i + 1 < m_lines.size(); ++i)
            if (pos < m_lines[i + 1].start)
                return i;
        return m_lines.size() - 1;
    }

    // Where the text of a line starts, in client x, with alignment and
    // scrolling.
    int LineX(size_t line) const
    {
        const RECT f = FormatRect();
        const Line& l = m_lines[line];
        const int width = m_measure.Width(Shown(l.start, l.end));
        int x = f.left;
        const DWORD align = m_style & (ES_CENTER | ES_RIGHT);
        // The free space is never taken as negative, so text wider than the box starts at the left
        // margin. A width of 100 and a text of 40 put centred text 30 pixels in.
        if (align == ES_CENTER)
            x += std::max(0, (FormatWidth() - width) / 2);
        else if (align == ES_RIGHT)
            x += std::max(0, FormatWidth() - width);
        return x - m_s.xOffset;
    }

    // A single line sits in the middle of a box taller than it.
    int LineY(size_t line) const
    {
        // A client height of 24 and a line height of 16 leave 4 pixels above the text.
        if (!Multi())
            return m_client.top + std::max(0, static_cast<int>(m_client.bottom - m_client.top) - LineHeight()) / 2;
        return static_cast<int>(line) * LineHeight() - static_cast<int>(m_s.firstLine) * LineHeight();
    }

    POINT PointOf(size_t pos) const
    {
        const size_t line = LineOf(pos);
        const Line& l = m_lines[line];
        // A position inside the undrawn part of a line, such as the spaces dropped at a wrap, is
        // placed at the end of the visible text.
        return POINT{LineX(line) + m_measure.Width(Shown(l.start, std::min(pos, l.end))), LineY(line)};
    }

    // The nearest boundary to a client point.
    size_t PosAt(POINT p) const
    {
        int line = (p.y + static_cast<int>(m_s.firstLine) * LineHeight()) / LineHeight();
        if (p.y < 0)
            line = static_cast<int>(m_s.firstLine) - 1;
        line = std::clamp(line, 0, static_cast<int>(m_lines.size()) - 1);
        return PosInLineAt(static_cast<size_t>(line), p.x);
    }

    // Measures the text up to each boundary of the line and keeps the nearest to x. On a tie the
    // earlier boundary stays, as the comparison is strict. The search ends at l.end, so a click
    // never lands inside a line break.
    size_t PosInLineAt(size_t line, int x) const
    {
        const Line& l = m_lines[line];
        const int left = LineX(line);
        size_t best = l.start;
        int bestDistance = std::abs(x - left);
        for (size_t p = l.start; p < l.end;) {
            p = NextPos(m_s.text, p);
            const int distance = std::abs(x - (left + m_measure.Width(Shown(l.start, p))));
            if (distance < bestDistance) {
                best = p;
                bestDistance = distance;
            }
        }
        return best;
    }

    int TextWidth(size_t line) const { return TextWidthOf(m_lines[line].start, m_lines[line].end); }
    int TextWidthOf(size_t from, size_t to) const { return m_measure.Width(Shown(from, to)); }

private:
    void Layout()
    {
        const std::string& t = m_s.text;
        m_lines.clear();
        if (!Multi()) {
            m_lines.push_back(Line{0, t.size(), t.size()});
            return;
        }
        size_t start = 0;
        while (true) {
            size_t end = start;
            // A "\r" without a following "\n" does not end the line and remains ordinary text.
            while (end < t.size() && t[end] != '\n' && !(t[end] == '\r' && end + 1 < t.size() && t[end + 1] == '\n'))
                ++end;
            const size_t next = end >= t.size() ? t.size() : (t[end] == '\r' ? end + 2 : end + 1);
            if (Wraps())
                WrapParagraph(start, end);
            else
                m_lines.push_back(Line{start, end, next});
            // Tested after the line was added, so that empty text has one line and a text ending
            // in a break gets an empty last line for the caret: "ab\r\n" gives {0, 2, 4} and {4,
            // 4, 4}.
            if (end >= t.size())
                break;
            // WrapParagraph knows nothing of the break and ends its last line with next equal to
            // end. This moves next past the break, which LineOf and the selection band in Paint
            // depend on.
            m_lines.back().next = next;
            start = next;
        }
    }

    // Breaks one paragraph into lines that fit the width, at spaces where
    // it can and inside a word only when the word alone is too wide.
    void WrapParagraph(size_t start, size_t end)
    {
        const std::string& t = m_s.text;
        const int width = std::max(1, FormatWidth());
        while (true) {
            if (m_measure.Width(t.substr(start, end - start)) <= width) {
                m_lines.push_back(Line{start, end, end});
                return;
            }
            size_t fit = start, lastSpace = std::string::npos;
            for (size_t p = start; p < end;) {
                const size_t next = NextPos(t, p);
                if (m_measure.Width(t.substr(start, next - start)) > width)
                    break;
                // The offset after the space is remembered, so the space stays with the line it
                // ends and the next line begins with the word.
                if (t[p] == ' ')
                    lastSpace = next;
                fit = next;
                p = next;
            }
            size_t breakAt = lastSpace != std::string::npos ? lastSpace : fit;
            // When not even the first character fits, it is taken all the same; otherwise start
            // would never advance and the loop would not end.
            if (breakAt == start)
                breakAt = NextPos(t, start); // at least one character per line
            // Trailing spaces are left out of the drawn part but stay covered by next. If 8
            // equally wide characters fit, "hello world" breaks at 6 and gives {0, 5, 6} and {6,
            // 11, 11}.
            size_t textEnd = breakAt;
            while (textEnd > start && t[textEnd - 1] == ' ')
                --textEnd;
            m_lines.push_back(Line{start, textEnd, breakAt});
            start = breakAt;
        }
    }

    EditState& m_s;
    DWORD m_style;
    Measure m_measure;
    RECT m_client{};
    std::vector<Line> m_lines;
};

// ------------------------------------------------------- state changes

size_t SelStart(const EditState& s) { return std::min(s.anchor, s.caret); }
size_t SelEnd(const EditState& s) { return std::max(s.anchor, s.caret); }

// Places the system caret at the state's caret. Without the focus it does nothing: the caret is
// shared by the windows of a thread, and moving it would disturb the one that has it.
void UpdateCaret(HWND edit, EditState& s)
{
    if (!s.focused)
        return;
    EditView view(edit, s);
    const POINT p = view.PointOf(s.caret);
    SetCaretPos(p.x, p.y);
}

// Scrolls so that the caret shows; reports the scrolling to the parent.
void ScrollToCaret(HWND edit, EditState& s)
{
    EditView view(edit, s);
    const DWORD style = StyleOf(edit);
    if (view.Multi()) {
        const size_t line = view.LineOf(s.caret);
        const size_t visible = view.VisibleLines();
        const size_t old = s.firstLine;
        if (line < s.firstLine)
            s.firstLine = line;
        else if (line >= s.firstLine + visible)
            s.firstLine = line - visible + 1;
        if (old != s.firstLine)
            NotifyParent(edit, EN_VSCROLL);
    }
    if (!view.Wraps() && (style & ES_AUTOHSCROLL)) {
        const RECT f = view.FormatRect();
        const int old = s.xOffset;
        const int x = view.PointOf(s.caret).x;
        // Scrolls further than needed, by a third of the width or four average characters, so that
        // typing at the edge does not scroll at each key. With margins at 1 and 99 and a step of
        // 32, a caret at x = 105 adds 7 + 32 = 39 to the offset and ends up at 66.
        const int step = std::max(view.AveCharWidth() * 4, (f.right - f.left) / 3);
        if (x < f.left)
            s.xOffset = std::max(0, s.xOffset - (f.left - x) - step);
        else if (x >= f.right)
            s.xOffset += x - f.right + 1 + step;
        if (old != s.xOffset)
            NotifyParent(edit, EN_HSCROLL);
    } else {
        s.xOffset = 0;
    }
}

// The window's own scroll bars (WS_VSCROLL, WS_HSCROLL) show the view: lines
// vertically, pixels horizontally. They stay shown, disabled when all fits.
void SyncScrollBars(HWND edit, EditState& s)
{
    const DWORD style = StyleOf(edit);
    if (!(style & (WS_VSCROLL | WS_HSCROLL)))
        return;
    EditView view(edit, s);
    if (style & WS_VSCROLL) {
        // The largest value is the last line's index and the page is the number of visible lines,
        // so the thumb stops at nMax - page + 1: with 20 lines and 5 visible that is 15, the same
        // last position ScrollLines allows.
        SCROLLINFO info{sizeof info, SIF_ALL | SIF_DISABLENOSCROLL, 0,
                        static_cast<int>(view.Lines().size()) - 1, static_cast<UINT>(view.VisibleLines()),
                        static_cast<int>(s.firstLine), 0};
        SetScrollInfo(edit, SB_VERT, &info, TRUE);
    }
    if (style & WS_HSCROLL) {
        int widest = 0;
        for (size_t i = 0; i < view.Lines().size(); ++i)
            widest = std::max(widest, view.TextWidth(i));
        SCROLLINFO info{sizeof info, SIF_ALL | SIF_DISABLENOSCROLL, 0, widest,
                        static_cast<UINT>(std::max(1, view.FormatWidth())), s.xOffset, 0};
        SetScrollInfo(edit, SB_HORZ, &info, TRUE);
    }
}

// Brings the view in line with the state after the selection moved. Scrolling comes first, because
// the scroll bars and the caret's place follow from firstLine and xOffset. Unlike Changed it does
// not mark the text as modified and sends no EN_UPDATE or EN_CHANGE.
void Refresh(HWND edit, EditState& s)
{
    ScrollToCaret(edit, s);
    SyncScrollBars(edit, s);
    InvalidateRect(edit, nullptr, FALSE);
    UpdateCaret(edit, s);
}

// Takes unchecked offsets and snaps them into the text. The anchor may lie after the caret, as
// when selecting leftwards. Ending the typing run here means that text typed after the caret was
// moved becomes an undo step of its own.
void SetSelection(HWND edit, EditState& s, size_t anchor, size_t caret)
{
    s.anchor = Snap(s.text, anchor);
    s.caret = Snap(s.text, caret);
    s.typingRun = false;
    Refresh(edit, s);
}

// Must run before the text and the selection are changed, as it saves both as they are now and
// overwrites the step saved earlier.
void RememberForUndo(EditState& s)
{
    s.undoText = s.text;
    s.undoAnchor = s.anchor;
    s.undoCaret = s.caret;
    s.canUndo = true;
}

// After a change by the user or a message: modified, shown, reported.
void Changed(HWND edit, EditState& s)
{
    // Set before the notices go out, so a parent that asks EM_GETMODIFY while handling EN_UPDATE
    // or EN_CHANGE already gets TRUE. EN_UPDATE precedes the repaint request and EN_CHANGE comes
    // last, when view and caret are up to date.
    s.modified = true;
    ScrollToCaret(edit, s);
    SyncScrollBars(edit, s);
    NotifyParent(edit, EN_UPDATE);
    InvalidateRect(edit, nullptr, FALSE);
    UpdateCaret(edit, s);
    NotifyParent(edit, EN_CHANGE);
}

// Replaces the selection with text, within the limit (EN_MAXTEXT when it
// had to cut). `typing` lets one undo step cover a run of typed text.
// Returns false when nothing could change.
bool ReplaceSelection(HWND edit, EditState& s, std::string insert, bool canUndo, bool typing = false)
{
    const DWORD style = StyleOf(edit);
    const size_t start = SelStart(s), end = SelEnd(s);
    // The room is counted as if the selection were already gone: with a limit of 10, a text of 10
    // bytes and 4 selected, 4 bytes may come in. A text already over the limit leaves no room; the
    // comparison keeps the unsigned subtraction from wrapping round.
    const size_t kept = s.text.size() - (end - start);
    const size_t room = s.limit > kept ? s.limit - kept : 0;
    bool cut = false;
    if (insert.size() > room) {
        insert.resize(FitBytes(insert, room));
        cut = true;
    }
    // Nothing to insert and nothing to delete. With a selection the work goes on even if the whole
    // insertion was cut away, and then the selection is simply deleted.
    if (insert.empty() && start == end) {
        if (cut)
            NotifyParent(edit, EN_MAXTEXT);
        return false;
    }
    std::string changed = s.text.substr(0, start) + insert + s.text.substr(end);
    // A single line that does not scroll takes only what fits.
    if (!(style & (ES_MULTILINE | ES_AUTOHSCROLL)) && !insert.empty()) {
        // The new text is tried out in a copy of the state, so a refusal leaves text, selection
        // and undo as they were. Deletions skip this test and work even when the present text is
        // already too wide.
        EditState probe = s;
        probe.text = changed;
        EditView view(edit, probe);
        if (view.TextWidth(0) > view.FormatWidth()) {
            NotifyParent(edit, EN_MAXTEXT);
            return false;
        }
    }
    // A typed character that continues a run keeps the saved text, so typing "abc" is undone in
    // one step. A change that may not be undone discards the saved step, because going back to it
    // would silently undo this change too.
    if (canUndo && !(typing && s.typingRun))
        RememberForUndo(s);
    else if (!canUndo)
        s.canUndo = false;
    s.text = std::move(changed);
    // Set before Changed, which lays out the new text and scrolls to the caret; the old offsets
    // could lie beyond a text that became shorter.
    s.anchor = s.caret = start + insert.size();
    s.typingRun = typing;
    Changed(edit, s);
    if (cut)
        NotifyParent(edit, EN_MAXTEXT);
    return true;
}

bool ReadOnly(HWND edit) { return (StyleOf(edit) & ES_READONLY) != 0; }

// -------------------------------------------------------- the clipboard

void Copy(HWND edit, EditState& s)
{
    // A password edit never hands out its text this way. An empty selection returns before the
    // clipboard is opened and leaves its contents alone.
    if (SelStart(s) == SelEnd(s) || (StyleOf(edit) & ES_PASSWORD))
        return;
    const std::string piece = s.text.substr(SelStart(s), SelEnd(s) - SelStart(s));
    if (!OpenClipboard(edit))
        return;
    EmptyClipboard();
    if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, piece.size() + 1)) {
        char* bytes = static_cast<char*>(GlobalLock(block));
        std::memcpy(bytes, piece.c_str(), piece.size() + 1);
        GlobalUnlock(block);
        // On success the clipboard owns the block and it must not be freed here; only a refused
        // block is still ours.
        if (!SetClipboardData(CF_TEXT, block))
            GlobalFree(block);
    }
    CloseClipboard();
}

// Inserts the clipboard's text as one undo step of its own, within the limits that
// ReplaceSelection sets. A read-only edit does not even open the clipboard.
void Paste(HWND edit, EditState& s)
{
    if (ReadOnly(edit) || !OpenClipboard(edit))
        return;
    std::string text;
    if (HANDLE block = GetClipboardData(CF_TEXT)) {
        const char* bytes = static_cast<const char*>(GlobalLock(block));
        // The length is bounded by the size of the block, so a text without a closing NUL is not
        // read past its end. It is copied because the block belongs to the clipboard.
        if (bytes)
            text.assign(bytes, strnlen(bytes, GlobalSize(block)));
        GlobalUnlock(block);
    }
    // Closed before the text changes, so the clipboard is not held open while the parent handles
    // the notices.
    CloseClipboard();
    const DWORD style = StyleOf(edit);
    if (!(style & ES_MULTILINE)) {
        // A single-line edit takes the first line only: "ab\r\ncd" pastes "ab". Text that begins
        // with a break pastes nothing and leaves the selection in place.
        const size_t lineEnd = text.find_first_of("\r\n");
        if (lineEnd != std::string::npos)
            text.resize(lineEnd);
    }
    if (style & ES_NUMBER) {
        // One character that is not a digit refuses the whole text: "12a" inserts nothing rather
        // than "12". The test follows the cut to one line, so a single-line edit still accepts
        // "12\r\nab" as "12".
        if (text.find_first_not_of("0123456789") != std::string::npos) {
            return;
        }
    }
    if (!text.empty())
        ReplaceSelection(edit, s, text, true);
}

void Clear(HWND edit, EditState& s)
{
    if (!ReadOnly(edit) && SelStart(s) != SelEnd(s))
        ReplaceSelection(edit, s, std::string(), true);
}

// Exchanges the text and selection with the saved ones, so a second undo brings the change back:
// after "c" is typed behind "ab", undo gives "ab" and the next one "abc". The edit counts as
// modified even when this restores the text it began with.
bool Undo(HWND edit, EditState& s)
{
    if (!s.canUndo || ReadOnly(edit))
        return false;
    std::swap(s.text, s.undoText);
    std::swap(s.anchor, s.undoAnchor);
    std::swap(s.caret, s.undoCaret);
    s.typingRun = false;
    Changed(edit, s);
    return true;
}

// ------------------------------------------------------------ the keys

void MoveCaret(HWND edit, EditState& s, size_t to, bool extend)
{
    // When extending, the anchor stays and the selection runs from it to the new place; otherwise
    // both ends meet there.
    SetSelection(edit, s, extend ? s.anchor : to, to);
}

void OnKeyDown(HWND edit, EditState& s, UINT key)
{
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool control = GetKeyState(VK_CONTROL) < 0;
    // Describes the text before the key acts. It is used to find the target, so it must not be
    // consulted after a case has changed the text.
    EditView view(edit, s);
    const std::string& t = s.text;
    const bool hasSelection = SelStart(s) != SelEnd(s);
    const size_t line = view.LineOf(s.caret);
    switch (key) {
    case VK_LEFT:
        // A plain arrow only drops the selection and goes to its edge: with 2 to 5 selected, Left
        // gives 2 and Right gives 5. With Ctrl or Shift the move starts from the caret.
        if (!shift && hasSelection && !control)
            MoveCaret(edit, s, SelStart(s), false);
        else
            MoveCaret(edit, s, control ? WordLeft(t, s.caret) : PrevPos(t, s.caret), shift);
        break;
    case VK_RIGHT:
        if (!shift && hasSelection && !control)
            MoveCaret(edit, s, SelEnd(s), false);
        else
            MoveCaret(edit, s, control ? WordRight(t, s.caret) : NextPos(t, s.caret), shift);
        break;
    // Home and End work on laid-out lines, so in a wrapped paragraph they go to the ends of the
    // visible row, not of the paragraph.
    case VK_HOME: MoveCaret(edit, s, control ? 0 : view.Lines()[line].start, shift); break;
    case VK_END: MoveCaret(edit, s, control ? t.size() : view.Lines()[line].end, shift); break;
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT: {
        // In a single line Up and Down act as Left and Right, and the page keys do nothing.
        if (!view.Multi()) {
            if (key == VK_UP || key == VK_DOWN)
                MoveCaret(edit, s, key == VK_UP ? PrevPos(t, s.caret) : NextPos(t, s.caret), shift);
            break;
        }
        const long step = (key == VK_UP || key == VK_DOWN) ? 1 : static_cast<long>(view.VisibleLines());
        const long target = std::clamp(static_cast<long>(line) + ((key == VK_UP || key == VK_PRIOR) ? -step : step),
                                       0L, static_cast<long>(view.Lines().size()) - 1);
        // Lands on the boundary nearest to the caret's present x, so the caret goes straight up or
        // down even with proportional fonts.
        MoveCaret(edit, s, view.PosInLineAt(static_cast<size_t>(target), view.PointOf(s.caret).x), shift);
        break;
    }
    case VK_DELETE:
        if (ReadOnly(edit))
            break;
        if (shift && hasSelection) {
            Copy(edit, s);
            Clear(edit, s);
        } else if (hasSelection) {
            Clear(edit, s);
        } else if (s.caret < t.size()) {
            // Selects what is to go, the next character or with Ctrl up to the next word, and
            // deletes it as a selection. As this happens before the state is saved, an undo brings
            // the text back selected.
            s.anchor = control ? WordRight(t, s.caret) : NextPos(t, s.caret);
            ReplaceSelection(edit, s, std::string(), true);
        }
        break;
    case VK_INSERT:
        if (control)
            Copy(edit, s);
        else if (shift)
            Paste(edit, s);
        break;
    default: break;
    }
}

// Changes the case of ASCII letters only. The bytes of a longer UTF-8 sequence are left as they
// are, because converting them one by one could break the character.
std::string Filtered(DWORD style, std::string typed)
{
    for (char& c : typed) {
        if (static_cast<unsigned char>(c) >= 0x80)
            continue;
        if (style & ES_UPPERCASE)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        else if (style & ES_LOWERCASE)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return typed;
}

// Handles one WM_CHAR in stages: the Ctrl commands, then the editing keys, then text, which is
// gathered into a whole UTF-8 character before it is filtered and inserted. Selecting all and
// copying come before the read-only test and so work in a read-only edit too.
void OnChar(HWND edit, EditState& s, WPARAM code)
{
    const DWORD style = StyleOf(edit);
    switch (code) {
    case 0x01: SetSelection(edit, s, 0, s.text.size()); return; // Ctrl+A
    case 0x03: Copy(edit, s); return;                           // Ctrl+C
    case 0x16: Paste(edit, s); return;                          // Ctrl+V
    case 0x18:                                                  // Ctrl+X
        if (!ReadOnly(edit)) {
            Copy(edit, s);
            Clear(edit, s);
        }
        return;
    case 0x1A: Undo(edit, s); return; // Ctrl+Z
    default: break;
    }
    if (ReadOnly(edit))
        return;
    if (code == '\b') {
        if (SelStart(s) == SelEnd(s)) {
            if (s.caret == 0)
                return;
            // Without a selection, Backspace selects the character before the caret and deletes
            // that; PrevPos makes it remove a "\r\n" in one stroke.
            s.anchor = PrevPos(s.text, s.caret);
        }
        ReplaceSelection(edit, s, std::string(), true);
        return;
    }
    if (code == '\r' || code == '\n') {
        // Enter is not passed as typing, so it is an undo step of its own and ends the run before
        // it.
        if (style & ES_MULTILINE)
            ReplaceSelection(edit, s, "\r\n", true);
        return;
    }
    if (code == '\t') {
        if (style & ES_MULTILINE)
            ReplaceSelection(edit, s, "\t", true, true);
        return;
    }
    if (code < 0x20 || code == 0x7F)
        return;

    // A character: whole, or byte by byte as the keyboard delivers UTF-8.
    std::string typed;
    // A code above 0xFF is a whole code point and is encoded here: 0x20AC becomes E2 82 AC. Codes
    // from 0x80 to 0xFF are taken as single UTF-8 bytes instead, never as characters.
    if (code > 0xFF) {
        const uint32_t cp = static_cast<uint32_t>(code);
        if (cp < 0x800) {
            typed = {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
        } else if (cp < 0x10000) {
            typed = {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                     static_cast<char>(0x80 | (cp & 0x3F))};
        } else {
            typed = {static_cast<char>(0xF0 | (cp >> 18)), static_cast<char>(0x80 | ((cp >> 12) & 0x3F)),
                     static_cast<char>(0x80 | ((cp >> 6) & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
        }
        s.pendingBytes.clear();
    } else {
        const unsigned char byte = static_cast<unsigned char>(code);
        if (byte >= 0x80 && IsContinuation(byte)) {
            if (s.pendingBytes.empty())
                return; // a stray continuation byte
            s.pendingBytes += static_cast<char>(byte);
        } else {
            // A byte that does not continue a sequence starts a new one, and an unfinished
            // character before it is dropped.
            s.pendingBytes.assign(1, static_cast<char>(byte));
        }
        // Waits until the sequence is complete: 0xC3 asks for 2 bytes and returns here, and a
        // following 0xA9 completes the character. ASCII passes at once.
        if (s.pendingBytes.size() < SequenceLength(static_cast<unsigned char>(s.pendingBytes[0])))
            return;
        // Also empties pendingBytes, since typed is still empty here.
        typed.swap(s.pendingBytes);
    }
    if ((style & ES_NUMBER) && !(typed.size() == 1 && typed[0] >= '0' && typed[0] <= '9'))
        return; // digits only
    ReplaceSelection(edit, s, Filtered(style, typed), true, true);
}

// ----------------------------------------------------------- painting

void Paint(HWND edit, EditState& s, HDC dc)
{
    const DWORD style = StyleOf(edit);
    const bool enabled = IsWindowEnabled(edit);
    // Font, colours and the clip region set below are undone by RestoreDC, which matters for
    // WM_PRINTCLIENT, where the context belongs to the caller.
    const int saved = SaveDC(dc);
    SelectObject(dc, FontOrDefault(s.font));
    HBRUSH background =
        ParentColours(edit, dc, (style & ES_READONLY) || !enabled ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
    RECT client;
    GetClientRect(edit, &client);
    // The whole client area is filled here, margins included, because WM_ERASEBKGND is answered
    // without painting.
    FillRect(dc, &client, background);
    // Read after ParentColours, which lets the parent choose the text colour in this context.
    const COLORREF textColour = enabled ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
    SetBkMode(dc, TRANSPARENT);
    textcheck::Inactive disabled(!enabled); // a disabled field's grey text recedes on purpose

    EditView view(edit, s);
    const RECT format = view.FormatRect();
    // Keeps horizontally scrolled text out of the margins.
    IntersectClipRect(dc, format.left, client.top, format.right, client.bottom);
    const bool showSelection = s.focused || (style & ES_NOHIDESEL);
    // A hidden selection is treated as 0 to 0. Clamped into a line, both cuts fall on its start,
    // so the whole line is drawn as the run after the selection.
    const size_t selStart = showSelection ? SelStart(s) : 0, selEnd = showSelection ? SelEnd(s) : 0;
    const auto& lines = view.Lines();
    // One line more than fits whole, so that a partly visible line at the bottom is drawn.
    const size_t last = std::min(lines.size(), s.firstLine + view.VisibleLines() + 1);
    HBRUSH highlight = GetSysColorBrush(COLOR_HIGHLIGHT);
    for (size_t i = view.Multi() ? s.firstLine : 0; i < last; ++i) {
        const Line& l = lines[i];
        const int y = view.LineY(i);
        const int x = view.LineX(i);
        // Three runs: before, inside and after the selection.
        const size_t cuts[4] = {l.start, std::clamp(selStart, l.start, l.end), std::clamp(selEnd, l.start, l.end),
                                l.end};
        // For a line from 0 to 10 and a selection from 3 to 6 the cuts are 0, 3, 6 and 10. A line
        // outside the selection has one non-empty run, and the empty ones are skipped.
        for (int run = 0; run < 3; ++run) {
            if (cuts[run] >= cuts[run + 1])
                continue;
            // Measured from the start of the line, as PointOf does, so that runs and caret agree
            // on where a character begins.
            const int left = x + view.TextWidthOf(l.start, cuts[run]);
            const std::string shown = view.Shown(cuts[run], cuts[run + 1]);
            if (run == 1) {
                RECT band{left, y, x + view.TextWidthOf(l.start, cuts[2]), y + view.LineHeight()};
                FillRect(dc, &band, highlight);
                SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            } else {
                SetTextColor(dc, textColour);
            }
            TextOutA(dc, left, y, shown.c_str(), static_cast<int>(shown.size()));
        }
        // A selected line break shows as a narrow band.
        if (selStart <= l.end && selEnd > l.end && l.next > l.end) {
            // Half an average character wide. This also marks the spaces dropped at a wrap, as
            // they too lie between end and next; a line broken inside a word has nothing there and
            // gets no band.
            const int left = x + view.TextWidthOf(l.start, l.end);
            RECT band{left, y, left + view.AveCharWidth() / 2 + 1, y + view.LineHeight()};
            FillRect(dc, &band, highlight);
        }
    }
    RestoreDC(dc, saved);
    if (!view.Multi() && !lines.empty())
        if (HWND checked = textcheck::WindowFor(edit))
            textcheck::CheckEditLine(checked, view.Shown(lines[0].start, lines[0].end), client, view.LineY(0),
                                     view.LineHeight());
}

// ----------------------------------------------------- line questions

LRESULT LineIndex(EditView& view, const EditState& s, WPARAM wParam)
{
    // The cast through int turns a 32-bit -1 into a negative number even where WPARAM is 64 bits
    // wide. A negative number asks for the line with the caret; a line beyond the last gives -1.
    const long line = static_cast<long>(static_cast<int>(wParam));
    const size_t index = line < 0 ? view.LineOf(s.caret) : static_cast<size_t>(line);
    if (index >= view.Lines().size())
        return -1;
    return static_cast<LRESULT>(view.Lines()[index].start);
}

// Takes a text position, not a line number, and returns the length in bytes of the line holding
// it, without its break.
LRESULT LineLength(EditView& view, const EditState& s, WPARAM wParam)
{
    const long at = static_cast<long>(static_cast<int>(wParam));
    if (at >= 0) {
        const Line& l = view.Lines()[view.LineOf(std::min(static_cast<size_t>(at), s.text.size()))];
        return static_cast<LRESULT>(l.end - l.start);
    }
    // -1: the unselected characters on the lines the selection touches.
    const Line& first = view.Lines()[view.LineOf(SelStart(s))];
    const Line& last = view.Lines()[view.LineOf(SelEnd(s))];
    // With "hello" and 1 to 3 selected this is 1 + 2 = 3. The comparison covers a selection that
    // ends in the undrawn part of the line, where the subtraction would wrap round.
    return static_cast<LRESULT>((SelStart(s) - first.start) + (last.end > SelEnd(s) ? last.end - SelEnd(s) : 0));
}

LRESULT GetLine(EditView& view, const EditState& s, WPARAM wParam, LPARAM lParam)
{
    char* buffer = reinterpret_cast<char*>(lParam);
    if (!buffer)
        return 0;
    WORD room = 0;
    // The caller puts the buffer's size in its first two bytes. It must be read before the text
    // overwrites it, and is copied bytewise since a char buffer need not be aligned for a WORD.
    std::memcpy(&room, buffer, sizeof room);
    const size_t line = view.Multi() ? static_cast<size_t>(wParam) : 0;
    if (line >= view.Lines().size())
        return 0;
    const Line& l = view.Lines()[line];
    const size_t count = FitBytes(s.text.substr(l.start, l.end - l.start), room);
    std::memcpy(buffer, s.text.data() + l.start, count);
    // A line that fills the buffer gets no closing NUL, so the caller has to go by the returned
    // count.
    if (count < room)
        buffer[count] = '\0';
    return static_cast<LRESULT>(count);
}

// Scrolls by lines and pixels, negative for up and left, without moving the caret in the text; the
// caret may thus leave the visible part until Refresh or Changed scrolls back to it. The offset is
// bounded at 0 on the left, but not on the right.
void ScrollLines(HWND edit, EditState& s, long lines, int pixels)
{
    EditView view(edit, s);
    // The last page stays full.
    const long last = static_cast<long>(view.Lines().size()) - static_cast<long>(view.VisibleLines());
    const size_t first =
        static_cast<size_t>(std::clamp(static_cast<long>(s.firstLine) + lines, 0L, std::max(0L, last)));
    const int x = std::max(0, s.xOffset + pixels);
    if (first != s.firstLine || x != s.xOffset) {
        if (first != s.firstLine)
            NotifyParent(edit, EN_VSCROLL);
        if (x != s.xOffset)
            NotifyParent(edit, EN_HSCROLL);
        s.firstLine = first;
        s.xOffset = view.Wraps() ? 0 : x;
        SyncScrollBars(edit, s);
        InvalidateRect(edit, nullptr, FALSE);
        UpdateCaret(edit, s);
    }
}

// A click or drag on one of the edit's own scroll bars.
void OnScroll(HWND edit, EditState& s, bool vertical, WORD code)
{
    EditView view(edit, s);
    const int bar = vertical ? SB_VERT : SB_HORZ;
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(edit, bar, &info);
    const long line = vertical ? 1 : view.AveCharWidth();
    const long page = vertical ? static_cast<long>(view.VisibleLines()) : std::max(1, view.FormatWidth());
    const long current = vertical ? static_cast<long>(s.firstLine) : s.xOffset;
    long target = current;
    switch (code) {
    case SB_LINEUP: target -= line; break;
    case SB_LINEDOWN: target += line; break;
    case SB_PAGEUP: target -= page; break;
    case SB_PAGEDOWN: target += page; break;
    case SB_THUMBTRACK:
    // Taken from the scroll information because it has 32 bits; the position in the message has
    // only 16.
    case SB_THUMBPOSITION: target = info.nTrackPos; break;
    case SB_TOP: target = 0; break;
    // Beyond the last full page on purpose of the clamps below: ScrollLines bounds the line, and
    // the horizontal branch bounds the pixels.
    case SB_BOTTOM: target = info.nMax; break;
    default: return;
    }
    if (vertical) {
        ScrollLines(edit, s, target - current, 0);
    } else {
        // The right end has to be bounded here, since ScrollLines does not do it. With a widest
        // line of 300 and a page of 100 the offset can reach 201.
        const int widest = info.nMax - static_cast<int>(info.nPage) + 1;
        const long x = std::clamp(target, 0L, static_cast<long>(std::max(0, widest)));
        ScrollLines(edit, s, 0, static_cast<int>(x) - s.xOffset);
    }
}

// Replaces the whole text for WM_SETTEXT; null counts as empty. The limit is not applied. Unlike
// an edit by the user, it leaves the text unmodified and nothing to undo, yet the parent still
// gets EN_UPDATE and EN_CHANGE.
void SetText(HWND edit, EditState& s, const char* text)
{
    s.text = text ? text : "";
    if (!(StyleOf(edit) & ES_MULTILINE)) {
        const size_t lineEnd = s.text.find_first_of("\r\n");
        if (lineEnd != std::string::npos)
            s.text.resize(lineEnd);
    }
    s.anchor = s.caret = 0;
    s.firstLine = 0;
    s.xOffset = 0;
    s.modified = false;
    s.canUndo = false;
    s.typingRun = false;
    SyncScrollBars(edit, s);
    NotifyParent(edit, EN_UPDATE);
    InvalidateRect(edit, nullptr, FALSE);
    UpdateCaret(edit, s);
    NotifyParent(edit, EN_CHANGE);
}

// Selects the word around a position, or just the one character when it is a separator. On a line
// break or at the end of the text the selection is empty and the caret goes there.
void SelectWordAt(HWND edit, EditState& s, size_t pos)
{
    const std::string& t = s.text;
    size_t start = pos, end = pos;
    if (pos < t.size() && IsWordChar(t, pos)) {
        while (start > 0 && IsWordChar(t, PrevPos(t, start)))
            start = PrevPos(t, start);
        while (end < t.size() && IsWordChar(t, end))
            end = NextPos(t, end);
    } else if (pos < t.size() && t[pos] != '\r' && t[pos] != '\n') {
        end = NextPos(t, pos);
    }
    SetSelection(edit, s, start, end);
}

// The state exists from WM_NCCREATE to WM_NCDESTROY; messages outside that span go to the default
// procedure. Most cases pass on to the functions above and build a fresh EditView where they need
// the layout.
LRESULT CALLBACK EditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        EditState* s = AttachControlState<EditState>(edit);
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        // The name may be a resource number in place of a pointer and must not be read then. The
        // text is stored directly rather than through SetText, so creation sends no notices.
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName))
            s->text = cs->lpszName;
        if (cs && !(cs->style & ES_MULTILINE)) {
            const size_t lineEnd = s->text.find_first_of("\r\n");
            if (lineEnd != std::string::npos)
                s->text.resize(lineEnd);
        }
        return DefWindowProcA(edit, message, wParam, lParam);
    }
    EditState* sp = ControlState<EditState>(edit);
    if (!sp)
        return DefWindowProcA(edit, message, wParam, lParam);
    EditState& s = *sp;

    switch (message) {
    case WM_NCDESTROY:
        if (s.focused)
            DestroyCaret();
        // The state is gone after this, and s must not be used any more.
        DetachControlState<EditState>(edit);
        return DefWindowProcA(edit, message, wParam, lParam);
    case WM_ERASEBKGND: return TRUE;
    case WM_PAINT: {
        // The caret must be off the screen while the text is drawn, or its next blink would leave
        // a mark. Hiding is counted, so each HideCaret needs its ShowCaret.
        HideCaret(edit);
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(edit, &ps);
        if (dc)
            Paint(edit, s, dc);
        EndPaint(edit, &ps);
        ShowCaret(edit);
        return 0;
    }
    case WM_PRINTCLIENT: Paint(edit, s, reinterpret_cast<HDC>(wParam)); return 0;
    case WM_SETFONT: {
        s.font = reinterpret_cast<HFONT>(wParam);
        if (s.focused) {
            EditView view(edit, s);
            // A caret keeps the height it was created with, so a new font needs a new caret.
            CreateCaret(edit, nullptr, 1, view.LineHeight());
            ShowCaret(edit);
        }
        if (LOWORD(lParam))
            InvalidateRect(edit, nullptr, TRUE);
        UpdateCaret(edit, s);
        return 0;
    }
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s.font);
    case WM_SETTEXT: SetText(edit, s, reinterpret_cast<const char*>(lParam)); return TRUE;
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(s.text.size());
    case WM_GETTEXT: {
        char* buffer = reinterpret_cast<char*>(lParam);
        if (!buffer || wParam == 0)
            return 0;
        // wParam counts the closing NUL: a buffer of 4 receives at most 3 bytes of text.
        const size_t count = std::min(s.text.size(), static_cast<size_t>(wParam) - 1);
        std::memcpy(buffer, s.text.data(), count);
        buffer[count] = '\0';
        return static_cast<LRESULT>(count);
    }
    case WM_SIZE:
        SyncScrollBars(edit, s);
        InvalidateRect(edit, nullptr, FALSE);
        UpdateCaret(edit, s);
        return 0;
    case WM_ENABLE:
    case WM_STYLECHANGED:
        InvalidateRect(edit, nullptr, FALSE);
        UpdateCaret(edit, s);
        return 0;
    case WM_VSCROLL:
    case WM_HSCROLL: OnScroll(edit, s, message == WM_VSCROLL, LOWORD(wParam)); return 0;
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        // Both styles are required, hence the comparison with the full mask; without them Enter is
        // left to the dialog's default button.
        if ((StyleOf(edit) & (ES_MULTILINE | ES_WANTRETURN)) == (ES_MULTILINE | ES_WANTRETURN))
            code |= DLGC_WANTALLKEYS;
        return code;
    }
    case WM_SETFOCUS: {
        // Set first, as UpdateCaret does nothing while it is false. The caret must then be created
        // before it can be placed and shown.
        s.focused = true;
        EditView view(edit, s);
        CreateCaret(edit, nullptr, 1, view.LineHeight());
        UpdateCaret(edit, s);
        ShowCaret(edit);
        InvalidateRect(edit, nullptr, FALSE);
        NotifyParent(edit, EN_SETFOCUS);
        return 0;
    }
    case WM_KILLFOCUS:
        s.focused = false;
        // A half-received character is dropped, so its bytes cannot join those typed after the
        // focus returns.
        s.pendingBytes.clear();
        DestroyCaret();
        InvalidateRect(edit, nullptr, FALSE);
        NotifyParent(edit, EN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN: {
        if (GetFocus() != edit)
            SetFocus(edit);
        SetCapture(edit);
        s.mouseSelecting = true;
        // Made after SetFocus, since the parent is notified there and may change the text. With
        // Shift the old anchor stays and the click extends the selection.
        EditView view(edit, s);
        const size_t pos = view.PosAt(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        SetSelection(edit, s, (wParam & MK_SHIFT) ? s.anchor : pos, pos);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s.mouseSelecting && GetCapture() == edit) {
            EditView view(edit, s);
            SetSelection(edit, s, s.anchor, view.PosAt(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}));
        }
        return 0;
    case WM_LBUTTONUP:
        if (s.mouseSelecting) {
            s.mouseSelecting = false;
            if (GetCapture() == edit)
                ReleaseCapture();
        }
        return 0;
    // Ends the drag when another window takes the mouse, as no button-up would arrive here.
    case WM_CAPTURECHANGED: s.mouseSelecting = false; return 0;
    case WM_LBUTTONDBLCLK: {
        EditView view(edit, s);
        SelectWordAt(edit, s, view.PosAt(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}));
        return 0;
    }
    case WM_MOUSEWHEEL:
        if (StyleOf(edit) & ES_MULTILINE) {
            // Three lines for each notch: a delta of 120 gives -3, towards the start of the text,
            // and -240 gives 6.
            ScrollLines(edit, s, -3L * GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA, 0);
            return 0;
        }
        return DefWindowProcA(edit, message, wParam, lParam);
    case WM_KEYDOWN: OnKeyDown(edit, s, static_cast<UINT>(wParam)); return 0;
    case WM_CHAR: OnChar(edit, s, wParam); return 0;

    case WM_CUT:
        if (!ReadOnly(edit)) {
            Copy(edit, s);
            Clear(edit, s);
        }
        return 0;
    case WM_COPY: Copy(edit, s); return 0;
    case WM_PASTE: Paste(edit, s); return 0;
    case WM_CLEAR: Clear(edit, s); return 0;
    case WM_UNDO:
    case EM_UNDO: return Undo(edit, s) ? TRUE : FALSE;
    case EM_CANUNDO: return s.canUndo ? TRUE : FALSE;
    case EM_EMPTYUNDOBUFFER:
        s.canUndo = false;
        // Needed as well: if the run went on, the next typed character would count as part of a
        // step that no longer exists and could not be undone.
        s.typingRun = false;
        return 0;

    case EM_GETSEL: {
        const DWORD start = static_cast<DWORD>(SelStart(s)), end = static_cast<DWORD>(SelEnd(s));
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = start;
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = end;
        // The packed result has 16 bits for each end and stops at 0xFFFF; the two pointers receive
        // the full values.
        return MAKELRESULT(std::min<DWORD>(start, 0xFFFF), std::min<DWORD>(end, 0xFFFF));
    }
    case EM_SETSEL: {
        const long start = static_cast<long>(static_cast<int>(wParam));
        const long end = static_cast<long>(static_cast<int>(lParam));
        // A negative start drops the selection at the caret, and a negative end means the end of
        // the text, so 0 and -1 select everything.
        if (start < 0) {
            SetSelection(edit, s, s.caret, s.caret);
            return 0;
        }
        const size_t to = end < 0 ? s.text.size() : static_cast<size_t>(end);
        SetSelection(edit, s, static_cast<size_t>(start), to);
        return 0;
    }
    case EM_REPLACESEL: {
        const char* text = reinterpret_cast<const char*>(lParam);
        std::string insert = text ? text : "";
        // Not stopped by ES_READONLY, which binds the user's input only. wParam says whether the
        // change can be undone.
        ReplaceSelection(edit, s, insert, wParam != 0);
        return 0;
    }
    case EM_LIMITTEXT:
        // 0 asks for the largest limit. A lower limit does not shorten text already there; it
        // stops further insertion.
        s.limit = wParam == 0 ? kLargestLimit : std::min<size_t>(wParam, kLargestLimit);
        return 0;
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(s.limit);
    case EM_GETMODIFY: return s.modified ? TRUE : FALSE;
    case EM_SETMODIFY: s.modified = wParam != 0; return 0;
    case EM_SETREADONLY: {
        const DWORD style = StyleOf(edit);
        // The style bit is the whole state: ReadOnly reads it anew at each use.
        SetWindowLongPtrA(edit, GWL_STYLE, static_cast<LONG_PTR>(wParam ? style | ES_READONLY : style & ~ES_READONLY));
        InvalidateRect(edit, nullptr, FALSE);
        return TRUE;
    }
    case EM_SETPASSWORDCHAR: {
        const DWORD style = StyleOf(edit);
        if (wParam)
            s.passwordMark.assign(1, static_cast<char>(wParam));
        // A character of 0 removes the style and shows the plain text. The stored mark is kept and
        // returns if the style is set again.
        SetWindowLongPtrA(edit, GWL_STYLE, static_cast<LONG_PTR>(wParam ? style | ES_PASSWORD : style & ~ES_PASSWORD));
        InvalidateRect(edit, nullptr, FALSE);
        UpdateCaret(edit, s);
        return 0;
    }
    case EM_GETPASSWORDCHAR:
        if (!(StyleOf(edit) & ES_PASSWORD))
            return 0;
        // The bullet takes 3 bytes in UTF-8, so a mark of one byte is one set by
        // EM_SETPASSWORDCHAR.
        return s.passwordMark.size() == 1 ? static_cast<unsigned char>(s.passwordMark[0]) : kBulletCodePoint;
    case EM_SETMARGINS: {
        EditView view(edit, s);
        const int fromFont = view.AveCharWidth() / 2;
        if (wParam & EC_LEFTMARGIN)
            s.leftMargin = LOWORD(lParam) == EC_USEFONTINFO ? fromFont : static_cast<int>(LOWORD(lParam));
        if (wParam & EC_RIGHTMARGIN)
            s.rightMargin = HIWORD(lParam) == EC_USEFONTINFO ? fromFont : static_cast<int>(HIWORD(lParam));
        InvalidateRect(edit, nullptr, FALSE);
        UpdateCaret(edit, s);
        return 0;
    }
    case EM_GETMARGINS: return MAKELRESULT(s.leftMargin, s.rightMargin);
    case EM_GETRECT:
        if (lParam) {
            EditView view(edit, s);
            *reinterpret_cast<RECT*>(lParam) = view.FormatRect();
        }
        return 0;
    case EM_SCROLLCARET:
        Refresh(edit, s);
        return TRUE;
    case EM_GETFIRSTVISIBLELINE: {
        EditView view(edit, s);
        if (view.Multi())
            return static_cast<LRESULT>(s.firstLine);
        // For a single line the answer is a text position instead of a line: the character nearest
        // to the left margin after scrolling.
        return static_cast<LRESULT>(view.PosInLineAt(0, view.FormatRect().left));
    }
    case EM_LINESCROLL:
        if (!(StyleOf(edit) & ES_MULTILINE))
            return FALSE;
        {
            EditView view(edit, s);
            // lParam counts lines and wParam characters, which become pixels by the average width.
            ScrollLines(edit, s, static_cast<long>(lParam), static_cast<int>(wParam) * view.AveCharWidth());
        }
        return TRUE;
    case EM_SCROLL: {
        if (!(StyleOf(edit) & ES_MULTILINE))
            return FALSE;
        EditView view(edit, s);
        const long page = static_cast<long>(view.VisibleLines());
        const long lines = wParam == 0 ? -1 : wParam == 1 ? 1 : wParam == 2 ? -page : wParam == 3 ? page : 0;
        const size_t before = s.firstLine;
        ScrollLines(edit, s, lines, 0);
        return MAKELRESULT(static_cast<WORD>(static_cast<long>(s.firstLine) - static_cast<long>(before)), TRUE);
    }
    case EM_GETLINECOUNT: {
        EditView view(edit, s);
        return static_cast<LRESULT>(view.Lines().size());
    }
    case EM_LINEINDEX: {
        EditView view(edit, s);
        return LineIndex(view, s, wParam);
    }
    case EM_LINELENGTH: {
        EditView view(edit, s);
        return LineLength(view, s, wParam);
    }
    case EM_LINEFROMCHAR: {
        EditView view(edit, s);
        const long at = static_cast<long>(static_cast<int>(wParam));
        const size_t pos = at < 0 ? SelStart(s) : std::min(static_cast<size_t>(at), s.text.size());
        return static_cast<LRESULT>(view.LineOf(pos));
    }
    case EM_GETLINE: {
        EditView view(edit, s);
        return GetLine(view, s, wParam, lParam);
    }
    case EM_POSFROMCHAR: {
        // The position just after the last character is accepted and gives the end of the text.
        if (wParam > s.text.size())
            return -1;
        EditView view(edit, s);
        const POINT p = view.PointOf(Snap(s.text, wParam));
        return MAKELRESULT(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
    }
    case EM_CHARFROMPOS: {
        EditView view(edit, s);
        const size_t pos = view.PosAt(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return MAKELRESULT(static_cast<WORD>(pos), static_cast<WORD>(view.LineOf(pos)));
    }
    default: return DefWindowProcA(edit, message, wParam, lParam);
    }
}

} // namespace

namespace winsys {

void RegisterEditClass()
{
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    // CS_DBLCLKS is what makes WM_LBUTTONDBLCLK arrive, and with it the selection of a word.
    // CS_GLOBALCLASS lets all modules of the process create the control.
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = EditProc;
    wc.cbWndExtra = sizeof(void*);
    wc.hCursor = LoadCursorA(nullptr, IDC_IBEAM);
    wc.lpszClassName = "Edit";
    RegisterClassExA(&wc);
}

} // namespace winsys
