// Fonts and text output: TextOut, ExtTextOut, DrawText and the text
// measurements, on the text engine.
#include "Platform/Gdi/Paint.h"
#include "Platform/Gdi/TextCheck.h"
#include "Platform/Gdi/TextEngine.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

const LOGFONTA& FontOf(const DeviceContext& dc) { return dc.state.font->font; }

std::string_view TextOf(LPCSTR text, int length)
{
    if (!text)
        return {};
    return length < 0 ? std::string_view(text) : std::string_view(text, size_t(length));
}

// Fills a device box with the background colour.
void FillBackground(DeviceContext& dc, const Region& area)
{
    Surface* s = dc.Target();
    if (s)
        PaintPixels(dc, Region::Combine(area, dc.Visible(), Region::And),
                    Paint::Solid(s->ColorToRaw(dc.Resolve(dc.state.bkColor))), R2_COPYPEN);
}

// The text check (TextCheck.h) of a run about to be drawn with its cell's
// top-left at device (x, y): which glyph pixels show, which are cut by the
// room (the context's extent, its clip and the call's rectangle `box`) and
// the colours behind them. Pixels outside the part being painted now are
// neither shown nor cut.
void CheckRun(DeviceContext& dc, std::string_view text, int x, int y, const RECT* box, COLORREF colour)
{
    HWND window = textcheck::WindowFor(dc.OwnerWindow());
    Surface* target = dc.Target();
    if (!window || !target)
        return;
    const RunInk ink = InkOfRun(FontOf(dc), text, dc.state.charExtra);
    const RECT extent = dc.Extent();
    const RECT bounds = dc.Bounds();
    Region paintable = Region::FromRect(bounds.left, bounds.top, bounds.right, bounds.bottom);
    if (dc.system)
        paintable = Region::Combine(paintable, *dc.system, Region::And);
    Region room = Region::FromRect(extent.left, extent.top, extent.right, extent.bottom);
    if (dc.state.clip)
        room = Region::Combine(room, *dc.state.clip, Region::And);
    if (box)
        room = Region::Combine(room, Region::FromRect(box->left, box->top, box->right, box->bottom), Region::And);
    const LOGFONTA& font = FontOf(dc);
    textcheck::ContrastProbe contrast(colour, textcheck::LargeText(std::abs(font.lfHeight), font.lfWeight));
    bool shows = false, cut = false;
    RECT glyphs{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (int gy = ink.top; gy < ink.bottom; ++gy) {
        for (int gx = ink.left; gx < ink.right; ++gx) {
            if (ink.At(gx, gy) < 128)
                continue;
            const int px = x + gx, py = y + gy;
            glyphs = RECT{std::min<LONG>(glyphs.left, px), std::min<LONG>(glyphs.top, py),
                          std::max<LONG>(glyphs.right, px + 1), std::max<LONG>(glyphs.bottom, py + 1)};
            const bool inExtent = px >= extent.left && px < extent.right && py >= extent.top && py < extent.bottom;
            if (!paintable.Contains(px, py)) {
                cut = cut || !inExtent;
                continue;
            }
            if (!room.Contains(px, py)) {
                cut = true;
                continue;
            }
            shows = true;
            if (target->Contains(px, py))
                contrast.Behind(target->RawToColor(target->GetRaw(px, py)));
        }
    }
    if (!shows)
        return;
    const std::string whole(text);
    textcheck::NoteText(window, whole, glyphs, room.Empty() ? RECT{0, 0, 0, 0} : room.Box(), !cut);
    contrast.Judge(window, whole, glyphs);
}

// Draws a run with its cell's top-left at device (x, y): the background
// first when the mode is opaque, then the glyphs in the text colour. `box`
// is the rectangle the call clips to (device), if any.
void DrawRun(DeviceContext& dc, std::string_view text, int x, int y, const Region& area, const RECT* box)
{
    const LOGFONTA& font = FontOf(dc);
    const FontMetrics metrics = MeasureFont(font);
    if (dc.state.bkMode == OPAQUE) {
        const int width = TextWidth(font, text, dc.state.charExtra);
        FillBackground(dc, Region::Combine(area, Region::FromRect(x, y, x + width, y + metrics.height), Region::And));
    }
    const COLORREF colour = dc.Resolve(dc.state.textColor);
    if (textcheck::Enabled())
        CheckRun(dc, text, x, y, box, colour);
    DrawTextRun(dc, font, text, x, y, colour, area, dc.state.charExtra);
}

// The device position of a run's cell from a reference point and the text
// alignment.
POINT AlignRun(const DeviceContext& dc, POINT reference, int width)
{
    const FontMetrics metrics = MeasureFont(FontOf(dc));
    const UINT align = dc.state.textAlign;
    POINT p = reference;
    if ((align & TA_CENTER) == TA_CENTER)
        p.x -= width / 2;
    else if (align & TA_RIGHT)
        p.x -= width;
    if ((align & TA_BASELINE) == TA_BASELINE)
        p.y -= metrics.ascent;
    else if (align & TA_BOTTOM)
        p.y -= metrics.height;
    return p;
}

BOOL TextOutAt(HDC handle, int x, int y, const RECT* clip, UINT options, const RECT* opaque, std::string_view text)
{
    auto dc = LookupDC(handle);
    if (!dc || dc->Turned()) // text does not turn
        return FALSE;
    Region area = dc->Visible();
    std::optional<RECT> box;
    if (clip && (options & ETO_CLIPPED)) {
        box = dc->BoxToDevice(clip->left, clip->top, clip->right, clip->bottom);
        area = Region::Combine(area, Region::FromRect(box->left, box->top, box->right, box->bottom), Region::And);
    }
    if (opaque && (options & ETO_OPAQUE)) {
        RECT box = dc->BoxToDevice(opaque->left, opaque->top, opaque->right, opaque->bottom);
        FillBackground(*dc, Region::FromRect(box.left, box.top, box.right, box.bottom));
    }
    if (text.empty())
        return TRUE;
    const int width = TextWidth(FontOf(*dc), text, dc->state.charExtra);
    const bool updateCp = (dc->state.textAlign & TA_UPDATECP) != 0;
    const POINT logical = updateCp ? dc->state.position : POINT{x, y};
    const POINT cell = AlignRun(*dc, dc->ToDevice(logical.x, logical.y), width);
    // With a rectangle painted already, the run itself draws no background.
    const int mode = dc->state.bkMode;
    if (opaque && (options & ETO_OPAQUE))
        dc->state.bkMode = TRANSPARENT;
    DrawRun(*dc, text, cell.x, cell.y, area, box ? &*box : nullptr);
    dc->state.bkMode = mode;
    if (updateCp) {
        const UINT horizontal = dc->state.textAlign & TA_CENTER;
        if (horizontal == TA_LEFT)
            dc->state.position.x += width;
        else if (horizontal == TA_RIGHT)
            dc->state.position.x -= width;
    }
    return TRUE;
}

// ------------------------------------------------------------ DrawText layout

// One line of DrawText: its text and the byte at which an underlined
// prefix character starts (or npos).
struct TextLine {
    std::string text;
    size_t underline = std::string::npos;
};

// Length of the UTF-8 character that starts at text[i].
size_t CharLength(std::string_view text, size_t i)
{
    const unsigned char c = static_cast<unsigned char>(text[i]);
    size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    return std::min(n, text.size() - i);
}

// Removes prefix marks: "&x" underlines x, "&&" is one "&".
TextLine StripPrefix(std::string_view text, UINT format)
{
    TextLine line;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && !(format & DT_NOPREFIX) && i + 1 < text.size()) {
            ++i;
            if (text[i] != '&' && !(format & DT_HIDEPREFIX) && line.underline == std::string::npos)
                line.underline = line.text.size();
        }
        line.text += text[i];
    }
    return line;
}

std::string ExpandTabs(std::string_view text, int tabWidth, const LOGFONTA& font, int extra)
{
    std::string out;
    for (char c : text) {
        if (c != '\t') {
            out += c;
            continue;
        }
        // Spaces up to the next tab stop.
        const int width = TextWidth(font, out, extra), space = std::max(1, TextWidth(font, " ", extra));
        const int next = (width / tabWidth + 1) * tabWidth;
        out.append(size_t(std::max(1, (next - width + space - 1) / space)), ' ');
    }
    return out;
}

// Cuts a line so that it and "..." fit in the width.
std::string WithEllipsis(const std::string& text, int width, const LOGFONTA& font, int extra)
{
    if (TextWidth(font, text, extra) <= width)
        return text;
    std::string kept = text;
    while (!kept.empty()) {
        size_t last = kept.size() - 1;
        while (last > 0 && (static_cast<unsigned char>(kept[last]) & 0xC0) == 0x80)
            --last;
        kept.erase(last);
        if (TextWidth(font, kept + "...", extra) <= width)
            break;
    }
    return kept + "...";
}

// The path form: "..." in the middle, keeping the part from the last
// backslash on and as much of the start as fits before it; a line without
// a backslash, or whose last part alone does not fit, ends in "..." instead.
std::string WithPathEllipsis(const std::string& text, int width, const LOGFONTA& font, int extra)
{
    const size_t slash = text.rfind('\\');
    if (TextWidth(font, text, extra) <= width || slash == std::string::npos || slash == 0)
        return WithEllipsis(text, width, font, extra);
    const std::string tail = "..." + text.substr(slash);
    if (TextWidth(font, tail, extra) > width)
        return WithEllipsis(text.substr(slash), width, font, extra);
    std::string head = text.substr(0, slash);
    while (!head.empty() && TextWidth(font, head + tail, extra) > width) {
        size_t last = head.size() - 1;
        while (last > 0 && (static_cast<unsigned char>(head[last]) & 0xC0) == 0x80)
            --last;
        head.erase(last);
    }
    return head + tail;
}

// Cuts a word wider than the width into pieces that fit (at least one
// character each); all but the last go to `out`, the last is returned.
std::string BreakLongWord(const std::string& word, int width, const LOGFONTA& font, int extra,
                          std::vector<std::string>& out)
{
    std::string rest = word;
    while (TextWidth(font, rest, extra) > width) {
        size_t fit = CharLength(rest, 0);
        for (size_t next = fit; next < rest.size(); next += CharLength(rest, next)) {
            if (TextWidth(font, std::string_view(rest).substr(0, next + CharLength(rest, next)), extra) > width)
                break;
            fit = next + CharLength(rest, next);
        }
        if (fit >= rest.size())
            break;
        out.push_back(rest.substr(0, fit));
        rest.erase(0, fit);
    }
    return rest;
}

// Splits a paragraph into lines no wider than the width, at spaces. A word
// wider than the width stays whole on its own line, or with `breakWords`
// (DT_EDITCONTROL) is broken between characters.
void WrapParagraph(const std::string& text, int width, const LOGFONTA& font, int extra, bool breakWords,
                   std::vector<std::string>& out)
{
    std::string line;
    size_t i = 0;
    while (i < text.size()) {
        size_t end = text.find(' ', i);
        if (end == std::string::npos)
            end = text.size();
        std::string word = text.substr(i, end - i);
        std::string candidate = line.empty() ? word : line + " " + word;
        if (!line.empty() && TextWidth(font, candidate, extra) > width) {
            out.push_back(line);
            line = word;
        } else {
            line = candidate;
        }
        // Only a word alone on its line can be wider than the width.
        if (breakWords && TextWidth(font, line, extra) > width)
            line = BreakLongWord(line, width, font, extra, out);
        i = end + 1;
    }
    out.push_back(line);
}

} // namespace

// ------------------------------------------------------------ fonts

HFONT CreateFontIndirectA(const LOGFONTA* font)
{
    if (!font)
        return nullptr;
    return NewGdiHandle<HFONT>(std::make_shared<GdiFont>(*font));
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCSTR faceName)
{
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = BYTE(italic);
    lf.lfUnderline = BYTE(underline);
    lf.lfStrikeOut = BYTE(strikeOut);
    lf.lfCharSet = BYTE(charSet);
    lf.lfOutPrecision = BYTE(outPrecision);
    lf.lfClipPrecision = BYTE(clipPrecision);
    lf.lfQuality = BYTE(quality);
    lf.lfPitchAndFamily = BYTE(pitchAndFamily);
    if (faceName)
        std::strncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreateFontIndirectA(&lf);
}

BOOL GetTextMetricsA(HDC handle, LPTEXTMETRICA tm)
{
    auto dc = LookupDC(handle);
    if (!dc || !tm)
        return FALSE;
    const LOGFONTA& lf = FontOf(*dc);
    const FontMetrics m = MeasureFont(lf);
    *tm = TEXTMETRICA{};
    tm->tmHeight = m.height;
    tm->tmAscent = m.ascent;
    tm->tmDescent = m.descent;
    tm->tmInternalLeading = m.internalLeading;
    tm->tmExternalLeading = m.externalLeading;
    tm->tmAveCharWidth = m.aveCharWidth;
    tm->tmMaxCharWidth = m.maxCharWidth;
    tm->tmWeight = lf.lfWeight <= 0 ? FW_NORMAL : lf.lfWeight;
    tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = 96;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFF;
    tm->tmDefaultChar = 0x1F;
    tm->tmBreakChar = 0x20;
    tm->tmItalic = lf.lfItalic;
    tm->tmUnderlined = lf.lfUnderline;
    tm->tmStruckOut = lf.lfStrikeOut;
    // The pitch bit is set for variable-pitch fonts, as in the original.
    tm->tmPitchAndFamily = BYTE((lf.lfPitchAndFamily & 0xF0) | TMPF_VECTOR | TMPF_TRUETYPE |
                                ((lf.lfPitchAndFamily & 0x03) == FIXED_PITCH ? 0 : TMPF_FIXED_PITCH));
    tm->tmCharSet = lf.lfCharSet;
    return TRUE;
}

BOOL GetTextExtentPoint32A(HDC handle, LPCSTR text, int length, LPSIZE size)
{
    auto dc = LookupDC(handle);
    if (!dc || !size || length < 0 || (!text && length > 0))
        return FALSE;
    size->cx = TextWidth(FontOf(*dc), TextOf(text, length), dc->state.charExtra);
    size->cy = MeasureFont(FontOf(*dc)).height;
    return TRUE;
}

int GetTextFaceA(HDC handle, int size, LPSTR faceName)
{
    auto dc = LookupDC(handle);
    if (!dc)
        return 0;
    const LOGFONTA& lf = FontOf(*dc);
    const std::string face(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
    if (!faceName)
        return int(face.size()) + 1;
    if (size <= 0)
        return 0;
    const size_t n = std::min(face.size(), size_t(size - 1));
    std::memcpy(faceName, face.data(), n);
    faceName[n] = '\0';
    return int(n);
}

// ------------------------------------------------------------ output

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length)
{
    if (length < 0 || (!text && length > 0))
        return FALSE;
    return TextOutAt(dc, x, y, nullptr, 0, nullptr, TextOf(text, length));
}

BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length, const INT* dx)
{
    if (!text && length > 0)
        return FALSE;
    return TextOutAt(dc, x, y, rect, options, rect, TextOf(text, int(length)));
}

int DrawTextA(HDC handle, LPCSTR text, int length, LPRECT rect, UINT format)
{
    auto dc = LookupDC(handle);
    if (!dc || dc->Turned() || !rect || (!text && length > 0))
        return 0;
    // Nothing to draw (a count of 0, an empty or null text): 0, and the
    // rectangle stays as it was, also for DT_CALCRECT.
    if (length == 0 || !text || (length < 0 && !*text))
        return 0;
    const LOGFONTA& font = FontOf(*dc);
    const FontMetrics metrics = MeasureFont(font);
    const int extra = dc->state.charExtra;
    const int width = rect->right - rect->left;
    const int lineHeight = metrics.height + ((format & DT_EXTERNALLEADING) ? metrics.externalLeading : 0);
    const int tabWidth = metrics.aveCharWidth * ((format & DT_TABSTOP) ? std::max(1u, (format >> 8) & 0xFF) : 8);

    // Paragraphs: the whole text for a single line, else split at line breaks.
    std::vector<std::string> paragraphs;
    const std::string_view all = TextOf(text, length);
    if (format & DT_SINGLELINE) {
        std::string joined;
        for (char c : all)
            if (c != '\r' && c != '\n')
                joined += c;
        paragraphs.push_back(joined);
    } else {
        size_t start = 0;
        for (size_t i = 0; i <= all.size(); ++i) {
            if (i == all.size() || all[i] == '\n' || all[i] == '\r') {
                paragraphs.emplace_back(all.substr(start, i - start));
                if (i + 1 < all.size() && all[i] == '\r' && all[i + 1] == '\n')
                    ++i;
                start = i + 1;
            }
        }
    }
    std::vector<TextLine> lines;
    for (std::string& paragraph : paragraphs) {
        TextLine stripped = StripPrefix(paragraph, format);
        if (format & DT_EXPANDTABS)
            stripped.text = ExpandTabs(stripped.text, std::max(1, tabWidth), font, extra);
        std::vector<std::string> wrapped;
        if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE))
            WrapParagraph(stripped.text, width, font, extra, (format & DT_EDITCONTROL) != 0, wrapped);
        else
            wrapped.push_back(stripped.text);
        size_t offset = 0;
        for (std::string& piece : wrapped) {
            TextLine line;
            if (format & DT_PATH_ELLIPSIS)
                piece = WithPathEllipsis(piece, width, font, extra);
            else if (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS))
                piece = WithEllipsis(piece, width, font, extra);
            line.text = piece;
            if (stripped.underline >= offset && stripped.underline < offset + piece.size())
                line.underline = stripped.underline - offset;
            offset += piece.size() + 1;
            lines.push_back(line);
        }
    }

    int widest = 0;
    for (const TextLine& line : lines)
        widest = std::max(widest, TextWidth(font, line.text, extra));
    const int height = lineHeight * int(lines.size());
    if (format & DT_CALCRECT) {
        rect->right = rect->left + widest;
        rect->bottom = rect->top + height;
        return height;
    }

    int top = rect->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            top = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            top = rect->bottom - lineHeight;
    }
    Region area = dc->Visible();
    std::optional<RECT> box;
    if (!(format & DT_NOCLIP)) {
        box = dc->BoxToDevice(rect->left, rect->top, rect->right, rect->bottom);
        area = Region::Combine(area, Region::FromRect(box->left, box->top, box->right, box->bottom), Region::And);
    }
    Surface* s = dc->Target();
    for (size_t i = 0; i < lines.size(); ++i) {
        const TextLine& line = lines[i];
        const int lineWidth = TextWidth(font, line.text, extra);
        int x = rect->left;
        if (format & DT_CENTER)
            x = rect->left + (width - lineWidth) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - lineWidth;
        const POINT cell = dc->ToDevice(x, top + lineHeight * int(i));
        DrawRun(*dc, line.text, cell.x, cell.y, area, box ? &*box : nullptr);
        if (line.underline != std::string::npos && s) {
            // The prefix character's underline, one pixel under the baseline.
            const int from = TextWidth(font, std::string_view(line.text).substr(0, line.underline), extra);
            const int to = TextWidth(font, std::string_view(line.text).substr(0, line.underline + CharLength(line.text, line.underline)), extra);
            const int y = cell.y + metrics.ascent + 1;
            PaintPixels(*dc, Region::Combine(area, Region::FromRect(cell.x + from, y, cell.x + to, y + 1), Region::And),
                        Paint::Solid(s->ColorToRaw(dc->Resolve(dc->state.textColor))), R2_COPYPEN);
        }
    }
    if (format & (DT_VCENTER | DT_BOTTOM))
        return top - rect->top + height;
    return height;
}
