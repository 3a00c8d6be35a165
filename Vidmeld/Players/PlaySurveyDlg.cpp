/*
 * Shows a survey one question at a time and keeps the answers in the question records. Answer
 * controls live as long as their question is on screen: moving on stores their state, destroys
 * them, changes the index and creates the next set from the stored state. Their final place is
 * known once the question text has been drawn, so painting also lays them out, with m_nY as the
 * running height. The previous, next and commit buttons are painted rectangles with their own hit
 * test and hover timer. An adapter at the end offers the dialog through the QuizWindow interface.
 */
#include "Vidmeld/Players/PlaySurveyDlg.h"

#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/res/resource.h"

#include "ReUse/GdiDrawing/LevelBars.h"
#include "ReUse/StringManager.h"
#include "ReUse/kvtTimeline/PlaybackFlags.h"

#include "Platform/Afx/AfxGdi.h"
#include "Platform/Gdi/TextCheck.h"
#include "Platform/GdiPlus/GdiPlus.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CPlaySurveyDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_TIMER()
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

namespace {

// Marks a single choice with nothing chosen. It shares the byte that otherwise holds the index of
// the chosen answer, where 0 means the first answer.
constexpr uint8_t kNoChoice = 255;
constexpr int kLineGap = 10;

TEXTMETRICA MetricsOf(CDC* dc)
{
    TEXTMETRICA metrics{};
    dc->GetTextMetrics(&metrics);
    if (metrics.tmHeight <= 0)
        metrics.tmHeight = 16;
    if (metrics.tmAveCharWidth <= 0)
        metrics.tmAveCharWidth = 7;
    return metrics;
}

BOOL CALLBACK EnableChild(HWND child, LPARAM enable)
{
    ::EnableWindow(child, static_cast<BOOL>(enable));
    // Goes on to the next child; FALSE would end the enumeration at the first.
    return TRUE;
}

} // namespace

CPlaySurveyDlg::CPlaySurveyDlg(CWnd* parent) : CDialog(IDD_PLAYSURVEY, parent) {}

CPlaySurveyDlg::~CPlaySurveyDlg() = default;

BOOL CPlaySurveyDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    GetClientRect(&m_rcContent);
    // With the margin of 20 this leaves 40 pixels on each side. The title is drawn in the strip
    // above the content and the buttons, 10 to 25 pixels below it, in the strip underneath.
    m_rcContent.DeflateRect(2 * m_nMargin, 2 * m_nMargin);
    m_buttonTexts.RemoveAll();
    for (UINT id : {IDS_PREV_QUESTION, IDS_NEXT_QUESTION, IDS_COMMIT_ANSWER}) {
        CString text;
        text.LoadString(id);
        m_buttonTexts.Add(text);
    }
    // The buttons are 60 pixels wide, 90 apart; where the dialog's font
    // needs more for the widest text, every button grows evenly about its
    // centre (at most to 86, so that they stay apart).
    CClientDC dc(this);
    dc.SelectObject(GetFont());
    int widest = 0;
    for (INT_PTR i = 0; i < m_buttonTexts.GetSize(); ++i)
        widest = std::max(widest, static_cast<int>(dc.GetTextExtent(m_buttonTexts[i]).cx));
    // Half of the missing width, rounded up, with 8 pixels of air around the text. A widest text
    // of 70 gives (70 + 8 - 60 + 1) / 2 = 9, so the buttons become 78 wide; up to 52 they stay at
    // 60. The limit of 13 leaves 4 pixels between neighbours.
    const int grow = std::clamp((widest + 8 - 60 + 1) / 2, 0, 13);
    for (int i = 0; i < m_nButtonCount; ++i) {
        int left = m_rcContent.left + 30 + i * 90;
        m_rcButtons[i].SetRect(left - grow, m_rcContent.bottom + 10, left + 60 + grow, m_rcContent.bottom + 25);
    }
    return TRUE;
}

void CPlaySurveyDlg::OnOK()
{
    CDialog::OnOK();
}

void CPlaySurveyDlg::OnCancel()
{
    CDialog::OnCancel();
}

// Null without a survey or with an index outside its questions, which is the state before the
// first ShowSurvey and for a survey without questions. Callers test for it instead of checking the
// index themselves.
QuizQuestionItem* CPlaySurveyDlg::CurrentQuestion()
{
    if (!m_pSurvey || m_nQuestion < 0 || static_cast<size_t>(m_nQuestion) >= m_pSurvey->questions.size())
        return nullptr;
    return &m_pSurvey->questions[static_cast<size_t>(m_nQuestion)];
}

// Creates the states the first time a question is met and leaves existing ones alone, so answers
// survive paging back and forth. How they are read depends on the kind: a single choice keeps the
// chosen index in entry 0, check boxes keep 1 or 0 in the entry of each answer, and a text goes
// into entry 0.
void CPlaySurveyDlg::EnsureAnswerStates(QuizQuestionItem& question)
{
    if (question.answerStates.empty() && !question.answers.empty()) {
        question.answerStates.resize(question.answers.size());
        question.record.SetAnswerStateCount(static_cast<int32_t>(question.answers.size()));
        // A single choice starts with none chosen (a zeroed entry would
        // pre-select the first answer).
        if (question.record.Kind() == kRadio)
            question.answerStates[0].choice = kNoChoice;
    }
}

// Keeps a pointer to the survey, which must stay alive while it is shown; null clears the page.
// The old controls go before the pointer changes. A question index that also fits the new survey
// is kept, otherwise the first question is shown.
BOOL CPlaySurveyDlg::ShowSurvey(QuizItem* survey)
{
    DestroyAnswerControls();
    m_pSurvey = survey;
    int count = survey ? static_cast<int>(survey->questions.size()) : 0;
    if ((m_nQuestion < 0 || m_nQuestion >= count) && count > 0)
        m_nQuestion = 0;
    CreateAnswerControls();
    if (GetSafeHwnd())
        Invalidate();
    return TRUE;
}

void CPlaySurveyDlg::EnableChildWindows(BOOL enable)
{
    if (GetSafeHwnd())
        ::EnumChildWindows(GetSafeHwnd(), EnableChild, enable ? TRUE : FALSE);
}

void CPlaySurveyDlg::DestroyAnswerControls()
{
    for (AnswerControl& entry : m_answerControls)
        if (entry.control && entry.control->GetSafeHwnd())
            entry.control->DestroyWindow();
    m_answerControls.clear();
}

// Expects that the previous controls are already destroyed, as it appends to the list. Entry i
// belongs to answer i, and OnCommand and StoreAnswers rely on that order.
void CPlaySurveyDlg::CreateAnswerControls()
{
    QuizQuestionItem* question = CurrentQuestion();
    if (!question || !GetSafeHwnd())
        return;
    CClientDC dc(this);
    dc.SelectObject(GetFont());
    TEXTMETRICA metrics = MetricsOf(&dc);
    int h = metrics.tmHeight;
    // A provisional height: the next paint computes m_nY afresh and PlaceAnswerControls moves the
    // controls to their real rows.
    m_nY += 2 * h + 2;
    EnsureAnswerStates(*question);
    int kind = question->record.Kind();
    if (kind < 0 || kind > kText)
        return;
    // One below the first id because the loop counts up before use: the first answer gets 15001,
    // the second 15002.
    UINT id = kFirstControlId - 1;
    for (size_t i = 0; i < question->answers.size(); ++i) {
        ++id;
        // A small square for now; the full width comes with the first placement.
        CRect rect(m_rcContent.left, m_rcContent.top + m_nY, m_rcContent.left + h, m_rcContent.top + m_nY + h);
        AnswerControl entry;
        entry.question = m_nQuestion;
        entry.kind = kind;
        entry.id = id;
        entry.rect = rect;
        const CString& label = question->answers[i].text;
        if (kind == kText) {
            auto edit = std::make_unique<CEdit>();
            edit->Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE, rect, this, id);
            edit->SetWindowText(label);
            entry.control = std::move(edit);
        } else {
            auto button = std::make_unique<CButton>();
            DWORD style = WS_CHILD | WS_VISIBLE | (kind == kRadio ? BS_AUTORADIOBUTTON : BS_AUTOCHECKBOX);
            button->Create(label, style, rect, this, id);
            const std::vector<QuizAnswerState>& states = question->answerStates;
            // With kNoChoice in entry 0 no index matches, so all radio buttons start unchecked.
            bool checked = kind == kRadio ? (!states.empty() && states[0].choice == i)
                                          : (i < states.size() && states[i].choice == 1);
            button->SetCheck(checked ? BST_CHECKED : BST_UNCHECKED);
            entry.control = std::move(button);
        }
        m_answerControls.push_back(std::move(entry));
    }
}

// Called at the end of drawing the page, when m_nY stands below the question text. Each control
// takes one text height plus the gap, so at a height of 16 the rows begin 26 pixels apart.
void CPlaySurveyDlg::PlaceAnswerControls()
{
    CClientDC dc(this);
    dc.SelectObject(GetFont());
    int h = MetricsOf(&dc).tmHeight;
    for (AnswerControl& entry : m_answerControls) {
        entry.rect.SetRect(m_rcContent.left, m_rcContent.top + m_nY, m_rcContent.right - h,
                           m_rcContent.top + m_nY + h);
        m_nY += h + kLineGap;
        if (entry.control && entry.control->GetSafeHwnd()) {
            entry.control->ShowWindow(SW_SHOW);
            entry.control->MoveWindow(&entry.rect);
        }
    }
}

// Estimates the number of pieces from the average character width instead of measuring. 100 bytes
// at 7 pixels in a width of 210 give k = 700 / 210 = 3 and a size of 33, so the pieces hold 33, 33
// and 34 bytes. An empty line gives no pieces, and a width of 0 or less gives one.
std::vector<CString> CPlaySurveyDlg::WrapLine(const CString& line, int averageCharWidth, int width)
{
    std::vector<CString> pieces;
    const int n = line.GetLength();
    if (n == 0)
        return pieces;
    int64_t k = width > 0 ? int64_t(n) * std::max(averageCharWidth, 0) / width : 1;
    // At most one piece per byte, so that the size below is at least 1 and the loop moves forward.
    k = std::clamp<int64_t>(k, 1, n);
    const int size = static_cast<int>(n / k);
    const char* bytes = line.GetString();
    // In UTF-8 the bytes after a character's lead byte have the form 10xxxxxx, which is what the
    // mask tests.
    auto continuation = [&](int at) { return at < n && (static_cast<unsigned char>(bytes[at]) & 0xC0) == 0x80; };
    int start = 0;
    for (int64_t i = 0; i + 1 < k && start < n; ++i) {
        int end = std::min(start + size, n);
        // Never cut inside a character: the cut moves back to its lead
        // byte (forward when the piece holds a single long character).
        int back = end;
        while (back > start && continuation(back))
            --back;
        // Moving back reached the start, so the piece would be empty and the loop would stand
        // still; the cut goes behind the character instead.
        if (back == start)
            while (end < n && continuation(end))
                ++end;
        else
            end = back;
        pieces.push_back(line.Mid(start, end - start));
        start = end;
    }
    if (start < n)
        pieces.push_back(line.Mid(start));
    return pieces;
}

// Moves y down before each row, so y is the top of the row last drawn, relative to the rectangle's
// top. With a height of 16, y = 46 and one row, the text is drawn at 72 and the result is 72 + 16
// + 10 = 98.
int CPlaySurveyDlg::DrawWrappedText(CDC* dc, const CString& text, int y, const CRect& rect)
{
    const int start = y;
    TEXTMETRICA metrics = MetricsOf(dc);
    int h = metrics.tmHeight;
    CStringArray lines;
    SplitString(text, "\n", lines);
    for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
        CString line = lines[i];
        // A line with no bytes takes no row, whereas one holding just a carriage return, a blank
        // line in text with Windows line ends, moves down by one.
        if (line.IsEmpty())
            continue;
        line.Remove('\r');
        if (line.IsEmpty()) {
            y += h + kLineGap;
            continue;
        }
        for (const CString& piece : WrapLine(line, metrics.tmAveCharWidth, rect.Width())) {
            y += h + kLineGap;
            CRect r(rect.left, rect.top + y, rect.right, rect.top + y + h);
            dc->DrawText(piece, &r, 0);
        }
    }
    // What follows starts one gap below the last line's bottom (y is that
    // line's top), not over it.
    return (y > start ? y + h : y) + kLineGap;
}

// Runs inside painting and sets m_nY from scratch, so repeated paints give the same layout. The
// order title, question, answers matters, since each part starts where the one before ended.
void CPlaySurveyDlg::DrawQuestionPage(CDC* dc)
{
    QuizQuestionItem* question = CurrentQuestion();
    if (!m_pSurvey || m_nQuestion < 0)
        return;
    TEXTMETRICA metrics = MetricsOf(dc);
    m_strText = m_pSurvey->name;
    // An estimate for centring: 10 bytes at 7 pixels count as 70, which in a content 400 wide puts
    // the title 165 pixels from its left edge.
    int width = m_strText.GetLength() * metrics.tmAveCharWidth;
    int left = m_rcContent.left + (m_rcContent.Width() - width) / 2;
    CRect title(left, m_nMargin, left + width, m_nMargin + metrics.tmHeight);
    dc->DrawText(m_strText, &title, 0);
    m_nY = title.bottom + kLineGap;
    if (question)
        m_nY = DrawWrappedText(dc, question->text, m_nY, m_rcContent);
    PlaceAnswerControls();
}

void CPlaySurveyDlg::OnPaint()
{
    CPaintDC dc(this);
    dc.SelectObject(GetFont());
    dc.SetTextColor(RGB(250, 250, 250));
    dc.SetBkMode(TRANSPARENT);
    CRect client;
    GetClientRect(&client);
    {
        // The block ends the Graphics object before GDI draws on the same context again; the two
        // must not be mixed while it lives.
        Gdiplus::Graphics g(dc.GetSafeHdc());
        // Where the light texts would not read on the gradient, the whole
        // gradient moves to a shade that does.
        const int step = textcheck::ReadableGradientStep(m_clrBack[0], m_clrBack[1], RGB(250, 250, 250));
        // One step for both ends shifts the gradient as a whole.
        const COLORREF first = textcheck::Shade(m_clrBack[0], step), last = textcheck::Shade(m_clrBack[1], step);
        Gdiplus::Color from(255, GetRValue(first), GetGValue(first), GetBValue(first));
        Gdiplus::Color to(255, GetRValue(last), GetGValue(last), GetBValue(last));
        Gdiplus::LinearGradientBrush brush(Gdiplus::Point(client.left, client.top),
                                           Gdiplus::Point(client.right, client.bottom), from, to);
        g.FillRectangle(&brush, client.left, client.top, client.Width(), client.Height());
    }
    DrawQuestionPage(&dc);
    for (int i = 0; i < m_nButtonCount; ++i) {
        bool hot = m_rcButtons[i].PtInRect(m_ptMouse) != FALSE;
        // Dark grey toward a lighter foot, on which the light text reads.
        FillRoundRectGradient(&dc, &m_rcButtons[i], hot ? Gdiplus::Color(255, 70, 70, 70) : Gdiplus::Color(255, 40, 40, 40),
                              hot ? Gdiplus::Color(255, 130, 130, 130) : Gdiplus::Color(255, 110, 110, 110));
        if (i < m_buttonTexts.GetSize()) {
            CRect r = m_rcButtons[i];
            dc.DrawText(m_buttonTexts[i], &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
    }
}

// Records a click on a radio button or check box at once, so the answer states are current before
// any navigation. Text fields are left to StoreAnswers.
BOOL CPlaySurveyDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    UINT id = LOWORD(wParam);
    QuizQuestionItem* question = CurrentQuestion();
    for (size_t i = 0; question && i < m_answerControls.size(); ++i) {
        AnswerControl& entry = m_answerControls[i];
        if (entry.id != id || entry.kind == kText)
            continue;
        EnsureAnswerStates(*question);
        auto* button = static_cast<CButton*>(entry.control.get());
        bool checked = button->GetCheck() == BST_CHECKED;
        // Only the button that became checked writes its index; an unchecked one must not erase
        // the choice.
        if (entry.kind == kRadio && checked && !question->answerStates.empty())
            question->answerStates[0].choice = static_cast<uint8_t>(i);
        if (entry.kind == kCheck && i < question->answerStates.size())
            question->answerStates[i].choice = checked ? 1 : 0;
        break;
    }
    return CDialog::OnCommand(wParam, lParam);
}

// Reads the answers back from the controls, so it has to run while they exist and m_nQuestion
// still names their question. The casts to CButton hold because the controls were created from the
// same question's kind.
void CPlaySurveyDlg::StoreAnswers()
{
    QuizQuestionItem* question = CurrentQuestion();
    if (!question)
        return;
    EnsureAnswerStates(*question);
    std::vector<QuizAnswerState>& states = question->answerStates;
    if (states.empty())
        return;
    int kind = question->record.Kind();
    if (kind == kRadio) {
        // Stays at no choice if the loop finds no checked button.
        states[0].choice = kNoChoice;
        for (size_t i = 0; i < m_answerControls.size(); ++i)
            if (static_cast<CButton*>(m_answerControls[i].control.get())->GetCheck() == BST_CHECKED) {
                states[0].choice = static_cast<uint8_t>(i);
                break;
            }
    } else if (kind == kCheck) {
        for (size_t i = 0; i < m_answerControls.size() && i < states.size(); ++i)
            states[i].choice =
                static_cast<CButton*>(m_answerControls[i].control.get())->GetCheck() == BST_CHECKED ? 1 : 0;
    } else if (kind == kText) {
        states[0].choice = kNoChoice;
        if (!m_answerControls.empty() && m_answerControls[0].control) {
            CString text;
            m_answerControls[0].control->GetWindowText(text);
            states[0].text = text;
            states[0].textLength = text.GetLength();
        }
    }
}

// Storing comes first because it needs both the controls and the old index. Commit hides the
// window, clears the pause flag and only then calls back, but the question remains current and its
// controls are made again.
void CPlaySurveyDlg::OnNavigate(int button)
{
    StoreAnswers();
    DestroyAnswerControls();
    if (button == 0) {
        --m_nQuestion;
    } else if (button == 1) {
        ++m_nQuestion;
    } else if (button == 2) {
        ShowWindow(SW_HIDE);
        PlaybackPauseFlag = 0;
        if (m_onCommit)
            m_onCommit();
    }
    int count = m_pSurvey ? static_cast<int>(m_pSurvey->questions.size()) : 0;
    // Previous on the first question and next on the last one stay where they are: with 3
    // questions, -1 becomes 0 and 3 becomes 2. Without questions the index is -1.
    m_nQuestion = count > 0 ? std::clamp(m_nQuestion, 0, count - 1) : -1;
    // This paint also gives the controls created next their final place.
    InvalidateRect(&m_rcContent);
    CreateAnswerControls();
}

int CPlaySurveyDlg::ButtonAt(CPoint point) const
{
    for (int i = 0; i < m_nButtonCount; ++i)
        if (m_rcButtons[i].PtInRect(point))
            return i;
    return -1;
}

void CPlaySurveyDlg::OnLButtonDown(UINT, CPoint)
{
    m_bMouseDown = TRUE;
}

void CPlaySurveyDlg::OnLButtonUp(UINT, CPoint point)
{
    m_bMouseDown = FALSE;
    int button = ButtonAt(point);
    if (button >= 0)
        OnNavigate(button);
}

void CPlaySurveyDlg::OnMouseMove(UINT, CPoint point)
{
    CPoint previous = m_ptMouse;
    m_ptMouse = point;
    for (int i = 0; i < m_nButtonCount; ++i) {
        BOOL now = m_rcButtons[i].PtInRect(point);
        // Started once and left running while the cursor is over a button. The timer is needed
        // because no mouse move arrives after the cursor has left the window, and the button would
        // stay lit.
        if (now && m_nHoverTimer < 0)
            m_nHoverTimer = static_cast<int>(SetTimer(kHoverTimer, 80, nullptr));
        if (now != m_rcButtons[i].PtInRect(previous))
            InvalidateRect(&m_rcButtons[i]);
    }
}

void CPlaySurveyDlg::OnTimer(UINT_PTR id)
{
    if (id != kHoverTimer) {
        CDialog::OnTimer(id);
        return;
    }
    CPoint cursor;
    ::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    CPoint previous = m_ptMouse;
    for (int i = 0; i < m_nButtonCount; ++i)
        if (m_rcButtons[i].PtInRect(cursor) != m_rcButtons[i].PtInRect(previous))
            InvalidateRect(&m_rcButtons[i]);
    m_ptMouse = cursor;
    // Tests the position before this tick, so the tick that sees the cursor leave still repaints
    // the button and a later one ends the timer.
    if (ButtonAt(previous) < 0) {
        KillTimer(kHoverTimer);
        m_nHoverTimer = -1;
    }
}

HBRUSH CPlaySurveyDlg::OnCtlColor(CDC* dc, CWnd* window, UINT kind)
{
    HBRUSH brush = CDialog::OnCtlColor(dc, window, kind);
    // In an application of another class the brush from CDialog stays.
    if (auto* app = dynamic_cast<CQorEditorApp*>(AfxGetApp()))
        brush = app->CtlColorStatic(&brush, dc, kind);
    return brush;
}

namespace {

// Owns the dialog and passes the interface's calls on to it. The handle is tested before window
// calls, as the creation in the constructor may have failed.
class PlaySurveyQuizWindow : public QuizWindow {
public:
    explicit PlaySurveyQuizWindow(HWND parent) { m_dialog.Create(IDD_PLAYSURVEY, parent ? CWnd::FromHandle(parent) : nullptr); }
    ~PlaySurveyQuizWindow() override
    {
        if (m_dialog.GetSafeHwnd())
            m_dialog.DestroyWindow();
    }
    void Show(BOOL show) override
    {
        if (m_dialog.GetSafeHwnd())
            m_dialog.ShowWindow(show ? SW_SHOW : SW_HIDE);
    }
    void MoveTo(const RECT& rect) override
    {
        if (m_dialog.GetSafeHwnd())
            m_dialog.MoveWindow(&rect);
    }
    BOOL ShowSurvey(QuizItem* quiz) override { return m_dialog.ShowSurvey(quiz); }
    void EnableChildWindows(BOOL enable) override { m_dialog.EnableChildWindows(enable); }

private:
    CPlaySurveyDlg m_dialog;
};

class PlaySurveyWindows : public QuizWindowServices {
public:
    std::unique_ptr<QuizWindow> CreateQuizWindow(HWND parent) override
    {
        return std::make_unique<PlaySurveyQuizWindow>(parent);
    }
};

} // namespace

// The object is made at the first call and lasts until the program ends, so the reference may be
// kept.
QuizWindowServices& PlaySurveyQuizWindows()
{
    static PlaySurveyWindows windows;
    return windows;
}
