// The text check's record: findings, texts shown and the painting window
// of each thread.
#include "Platform/Gdi/TextCheck.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace textcheck {

namespace {

// Shared by all threads; every access to the other members is made with `lock` held.
struct Store {
    std::mutex lock;
    std::vector<Finding> findings;
    std::vector<ShownText> shown;
    std::function<std::string(HWND)> namer;
};

Store& TheStore()
{
    // Never deleted, so code that still runs while the process exits finds a live lock and lists.
    static auto* store = new Store;
    return *store;
}

std::atomic<bool> g_enabled{false};
// A stack of the paints open on this thread, innermost last, since one window's paint can run
// inside another's.
thread_local std::vector<HWND> t_painting;
// Counts rather than flags, so that an inner scope's end does not switch off an outer one.
thread_local int t_decoration = 0;
thread_local int t_inactive = 0;
thread_local unsigned t_noted = 0;

// The texts each open paint of the thread drew so far, to find a text
// drawn again over itself.
struct PaintedText {
    size_t depth; // the paint's place on the thread's stack of paints
    HWND window;
    std::string text;
    RECT glyphs;
};
thread_local std::vector<PaintedText> t_painted;

// Whether two glyph boxes lie over each other: they share more than half
// of the smaller one.
bool OverEachOther(const RECT& a, const RECT& b)
{
    // Two 10 x 10 boxes shifted by 2 pixels share 80 of 100 and count as over each other; shifted
    // by 5 they share exactly half, which is not enough.
    const long w = std::min(a.right, b.right) - std::max(a.left, b.left);
    const long h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    if (w <= 0 || h <= 0)
        return false;
    const long smaller = std::min((a.right - a.left) * (a.bottom - a.top), (b.right - b.left) * (b.bottom - b.top));
    return 2 * w * h > smaller;
}

// Named outside the store's lock: naming asks the window system.
std::string NameOf(Store& store, HWND window)
{
    // The namer is copied under the lock and called after its release, so it may itself use this
    // module without deadlock, and SetWindowNamer may replace it meanwhile.
    std::function<std::string(HWND)> namer;
    {
        std::lock_guard<std::mutex> guard(store.lock);
        namer = store.namer;
    }
    if (namer)
        return namer(window);
    char name[32];
    std::snprintf(name, sizeof name, "window %p", static_cast<void*>(window));
    return name;
}

bool Blank(const std::string& text)
{
    // An empty text is blank too, as all_of holds for an empty range. The cast matters because
    // isspace is undefined for negative char values.
    return std::all_of(text.begin(), text.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
}

// Undoes the sRGB gamma of a channel from 0 to 255. Channels up to 10 fall on the straight part of
// the curve.
double Linear(int channel)
{
    const double c = channel / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so black gives 0 and white 1.
double Luminance(COLORREF c)
{
    return 0.2126 * Linear(GetRValue(c)) + 0.7152 * Linear(GetGValue(c)) + 0.0722 * Linear(GetBValue(c));
}

std::string Describe(const RECT& r)
{
    char text[96];
    std::snprintf(text, sizeof text, "(%ld, %ld, %ld, %ld)", static_cast<long>(r.left), static_cast<long>(r.top),
                  static_cast<long>(r.right), static_cast<long>(r.bottom));
    return text;
}

} // namespace

const char* FaultName(Fault fault)
{
    switch (fault) {
    case Fault::Cut: return "cut";
    case Fault::BrokenWord: return "word broken";
    case Fault::MenuItemWithoutText: return "menu item without text";
    case Fault::LowContrast: return "contrast below its floor";
    case Fault::DrawnTwice: return "text drawn twice";
    case Fault::SubMenuWithoutArrow: return "submenu item without arrow";
    case Fault::PictureMissing: return "picture missing";
    case Fault::EditNotCentred: return "edit text not centred";
    }
    return "?";
}

// The flag is read by WindowFor, RecordPictureMissing and CheckEditLine. NoteText and Record do
// not look at it: they stop at the null window that WindowFor returns while the check is off.
void SetEnabled(bool on) { g_enabled = on; }
bool Enabled() { return g_enabled; }

std::vector<Finding> Findings()
{
    Store& store = TheStore();
    std::lock_guard<std::mutex> guard(store.lock);
    return store.findings;
}

std::vector<ShownText> Shown()
{
    Store& store = TheStore();
    std::lock_guard<std::mutex> guard(store.lock);
    return store.shown;
}

// The namer, the open paints and the threads' text counters are kept.
void Reset()
{
    Store& store = TheStore();
    std::lock_guard<std::mutex> guard(store.lock);
    store.findings.clear();
    store.shown.clear();
}

void SetWindowNamer(std::function<std::string(HWND)> namer)
{
    Store& store = TheStore();
    std::lock_guard<std::mutex> guard(store.lock);
    store.namer = std::move(namer);
}

void BeginPainting(HWND window) { t_painting.push_back(window); }

void EndPainting(HWND window)
{
    // Searches from the innermost paint outward, so a window painted twice in nesting loses its
    // latest entry. A window that is not on the stack removes nothing.
    auto last = std::find(t_painting.rbegin(), t_painting.rend(), window);
    // A reverse iterator's base() lies one element after the one it refers to; stepping on first
    // makes it point at the entry itself.
    if (last != t_painting.rend())
        t_painting.erase(std::next(last).base());
    const size_t depth = t_painting.size();
    t_painted.erase(std::remove_if(t_painted.begin(), t_painted.end(),
                                   [&](const PaintedText& p) { return p.depth >= depth; }),
                    t_painted.end());
}

HWND PaintingWindow() { return t_painting.empty() ? nullptr : t_painting.back(); }

Decoration::Decoration() { ++t_decoration; }
Decoration::~Decoration() { --t_decoration; }
bool InDecoration() { return t_decoration > 0; }

// m_on is kept so that the destructor takes back just what was added; Inactive(false) leaves the
// count alone.
Inactive::Inactive(bool on) : m_on(on)
{
    if (m_on)
        ++t_inactive;
}
Inactive::~Inactive()
{
    if (m_on)
        --t_inactive;
}

HWND WindowFor(HWND dcWindow)
{
    if (!g_enabled || t_decoration > 0)
        return nullptr;
    // The context's own window goes first. With neither that nor an open paint the result is null,
    // and the text is not checked.
    return dcWindow ? dcWindow : PaintingWindow();
}

void NoteText(HWND window, const std::string& text, const RECT& glyphs, const RECT& room, bool whole)
{
    if (!window || Blank(text))
        return;
    ++t_noted;
    bool twice = false;
    // Repeats are looked for only inside a paint; outside one, drawing the same text again is
    // ordinary redrawing.
    if (!t_painting.empty()) {
        const size_t depth = t_painting.size();
        twice = std::any_of(t_painted.begin(), t_painted.end(), [&](const PaintedText& p) {
            return p.depth == depth && p.window == window && p.text == text && OverEachOther(p.glyphs, glyphs);
        });
        // A repeat is not stored, so a third drawing is still compared with the first one's box.
        if (!twice)
            t_painted.push_back(PaintedText{depth, window, text, glyphs});
    }
    Store& store = TheStore();
    // Has to come before the guard: NameOf takes the same lock, and std::mutex cannot be locked
    // twice by one thread.
    const std::string name = NameOf(store, window);
    std::lock_guard<std::mutex> guard(store.lock);
    store.shown.push_back(ShownText{name, text, glyphs, whole});
    if (!whole)
        store.findings.push_back(
            Finding{Fault::Cut, name, text, room, "glyphs " + Describe(glyphs) + " outside the room " + Describe(room)});
    // Independent of the cut above, so one text can leave two findings.
    if (twice)
        store.findings.push_back(Finding{Fault::DrawnTwice, name, text, glyphs,
                                         "drawn again over itself at " + Describe(glyphs) + " in one paint"});
}

void Record(Fault fault, HWND window, const std::string& text, const RECT& rect, const std::string& detail)
{
    if (!window)
        return;
    Store& store = TheStore();
    const std::string name = NameOf(store, window);
    std::lock_guard<std::mutex> guard(store.lock);
    store.findings.push_back(Finding{fault, name, text, rect, detail});
}

// Reset does not clear this count, so compare two readings rather than rely on its value.
unsigned TextsNoted() { return t_noted; }

// The lighter colour is always the numerator, so the arguments may be swapped. Black and white
// give 1.05 / 0.05 = 21.
double ContrastRatio(COLORREF a, COLORREF b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool LargeText(double emPixels, int weight)
{
    // At 20 pixels a bold text is large and a regular one is not.
    return emPixels >= 24.0 || (weight >= FW_BOLD && emPixels >= 18.66);
}

// Steps beyond 20 either way are held at 20, which is pure black or white. A channel of 200
// becomes 150 at step 5 and 213 at step -5 (200 + 55 * 5 / 20, cut to a whole number).
COLORREF Shade(COLORREF colour, int step)
{
    const int target = step > 0 ? 0 : 255;
    const int amount = std::min(std::abs(step), 20);
    auto mix = [&](int channel) { return channel + (target - channel) * amount / 20; };
    return RGB(mix(GetRValue(colour)), mix(GetGValue(colour)), mix(GetBValue(colour)));
}

int ReadableStep(COLORREF ground, COLORREF text)
{
    // The smallest step toward black or toward white, a little past the
    // text's floor so that rounding keeps it there. Black or white reads on
    // every colour.
    for (int step = 0; step <= 20; ++step) {
        // At equal distance the darker shade is tried first.
        for (int signedStep : {step, -step}) {
            if (ContrastRatio(Shade(ground, signedStep), text) >= kTextContrast + 0.1)
                return signedStep;
        }
    }
    // Reached when neither black nor white gets to 4.6. At a text luminance near 0.179 both give
    // about 4.58, still above the 4.5 floor; the better of the two is taken.
    return Luminance(text) > 0.18 ? 20 : -20;
}

COLORREF ReadableGround(COLORREF ground, COLORREF text) { return Shade(ground, ReadableStep(ground, text)); }

int ReadableGradientStep(COLORREF a, COLORREF b, COLORREF text)
{
    const int stepA = ReadableStep(a, text), stepB = ReadableStep(b, text);
    // Sizes are compared without their sign: ends needing 2 and 6 give 6, and a tie keeps the step
    // of `a`.
    return std::abs(stepA) >= std::abs(stepB) ? stepA : stepB;
}

void ContrastProbe::Behind(COLORREF colour) { m_ratios.push_back(ContrastRatio(m_text, colour)); }

void ContrastProbe::Judge(HWND window, const std::string& text, const RECT& glyphs) const
{
    // A few pixels (a dot, a stroke's end) say nothing about the ground.
    if (!window || m_ratios.size() < 6 || Blank(text) || t_inactive > 0)
        return;
    // nth_element reorders its input and Judge is const, so it works on a copy.
    std::vector<double> ratios = m_ratios;
    // With an even count this is the upper of the two middle ratios: the fourth smallest of six. A
    // few odd pixels at an edge hardly move it.
    auto middle = ratios.begin() + static_cast<std::ptrdiff_t>(ratios.size() / 2);
    std::nth_element(ratios.begin(), middle, ratios.end());
    const double floor = m_large ? kLargeContrast : kTextContrast;
    if (*middle >= floor)
        return;
    char detail[128];
    std::snprintf(detail, sizeof detail, "text colour #%02X%02X%02X, median contrast %.2f:1 below %.1f:1",
                  GetRValue(m_text), GetGValue(m_text), GetBValue(m_text), *middle, floor);
    Record(Fault::LowContrast, window, text, glyphs, detail);
}

void RecordPictureMissing(HWND window, const std::string& what, const RECT& rect)
{
    // The window comes straight from the caller, not through WindowFor, so the flag is checked
    // here.
    if (!g_enabled)
        return;
    Record(Fault::PictureMissing, window, what, rect, "it has a picture but painted none");
}

void CheckEditLine(HWND window, const std::string& text, const RECT& client, int lineTop, int lineHeight)
{
    if (!g_enabled || Blank(text))
        return;
    const int room = client.bottom - client.top;
    if (room <= lineHeight)
        return; // no room to centre in
    const int above = lineTop - client.top, below = client.bottom - (lineTop + lineHeight);
    // One pixel of difference is allowed because an odd remainder cannot be halved: a 14-pixel
    // line in a 21-pixel box leaves 3 and 4. With 2 and 5 it is recorded.
    if (std::abs(above - below) <= 1)
        return;
    char detail[96];
    std::snprintf(detail, sizeof detail, "%d pixels above its line, %d below", above, below);
    Record(Fault::EditNotCentred, window, text, client, detail);
}

} // namespace textcheck
