// A line of text made of timed segments, drawn as outlined text whose part
// up to a given time is filled (a karaoke-style sweep). Nothing in the
// program makes one.
#pragma once

#include "Platform/Afx/AfxGdi.h"
#include "Platform/Afx/AfxWin.h"
#include "Platform/Kernel/AfxColl.h"

#include <vector>

class CSweepTextBase {
public:
    virtual ~CSweepTextBase() = default;
};

// Times in the caller's unit; end = start + duration; widths in pixels.
struct SweepSegment {
    int start = 0;
    int end = 0;
    int duration = 0;
    int width = 0;
    int height = 0;
};

class CSweepText : public CSweepTextBase {
public:
    CSweepText();
    ~CSweepText() override;
    CSweepText(const CSweepText&) = delete;
    CSweepText& operator=(const CSweepText&) = delete;

    // Draws on the window from now on (a new client context of it).
    void SetWindow(CWnd* window);
    // Segment i lasts durations[i] from the end of segment i - 1 (the start
    // time for the first). FALSE without a window, texts, durations or a
    // count above 0.
    BOOL SetSegments(const char* const* texts, const int* durations, int start, int count);
    // The segment holding the time (ends excluded) and the offset into it;
    // -1 when none does.
    int FindSegment(int time, int* offset) const;
    // The split between filled and outlined text at the time: the whole
    // width when no segment holds it.
    int SplitPosition(int time) const;
    // Draw the text for the time; TRUE while the time lies in a segment,
    // FALSE also without a window or segments.
    BOOL Draw(int time);
    // The same into a light-grey memory picture of the client size, then
    // onto the window at (0, 0).
    BOOL DrawBuffered(int time);

    CWnd* m_pWindow = nullptr;
    int m_nOriginX = 0;
    int m_nOriginY = 0;
    CDC* m_pDC = nullptr;
    CFont m_font;
    CString m_strText;
    CStringArray m_arrTexts;
    std::vector<SweepSegment> m_segments;
    int m_nCount = 0;
    int m_nStart = 0;
    int m_nTotalWidth = 0;

private:
    void DrawOn(CDC* dc, int split);
    void ReleaseDC();
};
