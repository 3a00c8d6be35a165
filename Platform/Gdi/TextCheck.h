// The text check of tests. While it is on, every text drawn for a window
// (TextOut, ExtTextOut, DrawText, GDI+ DrawString) is noted with the window,
// and what a user would see as wrong with it is recorded with the window,
// the text and the rectangle:
// - Cut: glyphs fall outside the room the text was given (its rectangle,
//   its clip, the window's edge): wider than the room, or its last line
//   below it. A text wholly outside is hidden, not cut.
// - BrokenWord: a wrapped layout ends a line inside a word where the line
//   could have broken at a space.
// - MenuItemWithoutText: an owner-drawn menu item painted with no text.
// - LowContrast: the text colour against the pixels behind its glyphs is
//   below its floor (4.5:1, 3:1 for large text; WCAG's contrast ratio and
//   its sizes); inactive texts (disabled controls) are exempt.
// - DrawnTwice: one paint of a window draws the same text again over the
//   place it drew it (a text printed twice, slightly apart, looks heavy and
//   smeared).
// - SubMenuWithoutArrow: a menu item that opens a submenu shows no arrow.
// - PictureMissing: a picture button or tile that has a picture painted
//   none (the controls report it through RecordPictureMissing).
// - EditNotCentred: a single-line edit field's text is not centred
//   vertically in its box.
// A text is drawn for a window when it goes to the window's device context,
// or to any other while that window paints; drawing into pictures and
// frames outside a paint is not checked.
//
// Tests turn it on with one line (tests/support/TextCheck.h):
//     testfiles::TextCheckScope textCheck;   // expects nothing recorded
//     textCheck.AllowCut("Item 15");          // a window that cuts on purpose
//     textCheck.ExpectShown("Item 0");        // a text drawn whole
#pragma once

#include "Platform/Gdi/WinGdi.h"

#include <functional>
#include <string>
#include <vector>

namespace textcheck {

enum class Fault {
    Cut,
    BrokenWord,
    MenuItemWithoutText,
    LowContrast,
    DrawnTwice,
    SubMenuWithoutArrow,
    PictureMissing,
    EditNotCentred
};
const char* FaultName(Fault fault);

struct Finding {
    Fault fault;
    std::string window; // class, text and id of the window
    std::string text;
    RECT rect;          // the text's room (or the menu item), device pixels
    std::string detail;
};

// A text drawn with at least part of it showing.
struct ShownText {
    std::string window;
    std::string text;
    RECT rect; // its glyphs' box, device pixels
    bool whole; // nothing of it was cut
};

void SetEnabled(bool on);
bool Enabled();
std::vector<Finding> Findings();
std::vector<ShownText> Shown();
// Forgets what was noted and recorded.
void Reset();

// The window system names windows in findings.
void SetWindowNamer(std::function<std::string(HWND)> namer);

// The window whose painting the calling thread runs, between BeginPaint
// and EndPaint: texts drawn on contexts that name no window count for it.
void BeginPainting(HWND window);
void EndPainting(HWND window);
HWND PaintingWindow();

// Drawing that decorates rather than tells (an embossed shadow under a
// grey text) is not checked while one of these lives on the thread.
class Decoration {
public:
    Decoration();
    ~Decoration();
    Decoration(const Decoration&) = delete;
    Decoration& operator=(const Decoration&) = delete;
};
bool InDecoration();

// The texts of inactive controls (disabled ones, an inactive caption) are
// meant to recede: they are checked for cuts but not for contrast (WCAG
// exempts inactive components) while one of these lives on the thread.
class Inactive {
public:
    explicit Inactive(bool on = true);
    ~Inactive();
    Inactive(const Inactive&) = delete;
    Inactive& operator=(const Inactive&) = delete;

private:
    bool m_on;
};

// For the text layers. The window a text counts for (null: not checked).
HWND WindowFor(HWND dcWindow);
// Notes a text that shows (some of its glyph pixels are drawn); `whole`
// false records it as cut, `room` being where it had to fit.
void NoteText(HWND window, const std::string& text, const RECT& glyphs, const RECT& room, bool whole);
void Record(Fault fault, HWND window, const std::string& text, const RECT& rect, const std::string& detail);
// Non-blank texts noted by the calling thread so far.
unsigned TextsNoted();

// WCAG 2 contrast ratio of two colours (1 to 21).
double ContrastRatio(COLORREF a, COLORREF b);
// The floors the check holds texts to, which a readable ground gives: 4.5:1
// for text, 3:1 for large text (18 points, or 14 points bold: 24 or 18.7
// pixels) and drawings.
constexpr double kTextContrast = 4.5;
constexpr double kLargeContrast = 3.0;
// Whether a font of this em height in pixels and weight is large text.
bool LargeText(double emPixels, int weight);
// A ground on which a text colour reads at 4.5:1: the ground itself when
// it does, else the nearest shade of it toward black (for a light text) or
// white (for a dark one). Controls keep their colours and change only where
// a text would not read.
COLORREF ReadableGround(COLORREF ground, COLORREF text);
// The same as a step: ReadableGround is Shade(ground, ReadableStep(...)).
// Shade takes a colour `step` twentieths of the way toward black (step > 0)
// or white (step < 0), so that a gradient can move as a whole.
int ReadableStep(COLORREF ground, COLORREF text);
// The step for a gradient from `a` to `b` under one text: the larger of the
// two ends' steps, so that the whole gradient moves together.
int ReadableGradientStep(COLORREF a, COLORREF b, COLORREF text);
COLORREF Shade(COLORREF colour, int step);
// Collects the colours behind a text's glyph pixels, then judges them: a
// median contrast below the floor for its size is recorded.
class ContrastProbe {
public:
    ContrastProbe(COLORREF text, bool large) : m_text(text), m_large(large) {}
    void Behind(COLORREF colour);
    void Judge(HWND window, const std::string& text, const RECT& glyphs) const;

private:
    COLORREF m_text;
    bool m_large;
    std::vector<double> m_ratios;
};

// For controls that paint a picture: one that has a picture to show but
// painted none.
void RecordPictureMissing(HWND window, const std::string& what, const RECT& rect);
// For edit fields: the box of a single-line field's text line against its
// client box.
void CheckEditLine(HWND window, const std::string& text, const RECT& client, int lineTop, int lineHeight);

} // namespace textcheck
