/*
 * Reads motion presets from text and works out where an animated item stands and how it is scaled,
 * turned and faded at a given progress. LoadPresetFile splits a file into lines for LoadPresets,
 * which parses path segments and keys and adds to four lists that share one index. The two static
 * evaluators keep no state of their own: the caller holds a cursor for each item, and the search
 * goes forward from it. DrawMotionFrame and StepMotionFrame instead walk a preset point by point,
 * using the counters in MotionState.
 */
#include "Vidmeld/Effects/MotionManager.h"

#include "ReUse/FolderPaths.h"
#include "ReUse/StringManager.h"
#include "ReUse/TextFiles.h"

#include "Platform/Afx/AfxGdi.h"
#include "Platform/GdiPlus/GdiPlus.h"
#include "Platform/Kernel/HeldInt.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

constexpr POINT kOutOfSight = {-10000, -10000};

// Copies a name into a fixed field, cut to the field's room without
// splitting a UTF-8 sequence.
template <size_t N>
void CopyName(char (&field)[N], const CString& name)
{
    size_t length = std::strlen(name);
    if (length > N - 1) {
        length = N - 1;
        // A continuation byte at the cut means the character before it would be split, so the cut
        // moves back to that character's first byte and the whole character is left out.
        while (length > 0 && (static_cast<unsigned char>(name[static_cast<int>(length)]) & 0xC0) == 0x80)
            --length;
    }
    // The zeros behind the copied bytes also end the string, which is why at most N - 1 bytes are
    // copied.
    std::memset(field, 0, N);
    std::memcpy(field, static_cast<LPCTSTR>(name), length);
}

// The parts of text at the delimiter, each trimmed.
CStringArray Split(const CString& text, const CString& delimiter)
{
    CStringArray parts;
    SplitString(text, delimiter, parts);
    for (INT_PTR i = 0; i < parts.GetSize(); ++i)
        parts[i].Trim();
    return parts;
}

// One path segment from its text "type,start,count;x,y;x,y..."; false when
// the first group has fewer than three numbers or a point group fewer than
// two. The points are as many as announced and present.
bool ParseSegment(const CString& text, MotionPathSegment& segment)
{
    segment = MotionPathSegment();
    CString piece = text;
    if (piece.Trim().IsEmpty())
        return true; // stays a zeroed segment
    CStringArray groups = Split(piece, ";");
    CStringArray head = Split(groups.GetSize() > 0 ? groups[0] : CString(), ",");
    if (head.GetSize() < 3)
        return false;
    segment.type = static_cast<uint8_t>(ReadListInt(head[0]));
    segment.start = ReadListFloat(head[1]);
    const int32_t announced = ReadListInt(head[2]);
    for (INT_PTR g = 1; g < groups.GetSize(); ++g) {
        if (groups[g].IsEmpty())
            continue;
        // The announced count is an upper limit: "1,0.5,2" followed by three point groups keeps
        // the first two, and a count of 0 or less keeps none. Fewer points than announced are
        // accepted.
        if (static_cast<int64_t>(segment.points.size()) >= announced)
            break;
        CStringArray xy = Split(groups[g], ",");
        if (xy.GetSize() < 2)
            return false;
        segment.points.emplace_back(ReadListFloat(xy[0]), ReadListFloat(xy[1]));
    }
    return true;
}

// The keys of "time,sx,sy,angle,opacity;..."; false when a key has fewer
// than five numbers.
bool ParseKeys(const CString& text, std::vector<MotionKey>& keys)
{
    CStringArray groups = Split(text, ";");
    for (INT_PTR g = 0; g < groups.GetSize(); ++g) {
        // An empty group, such as one after a closing semicolon, is passed over and does not make
        // the list bad.
        if (groups[g].IsEmpty())
            continue;
        CStringArray v = Split(groups[g], ",");
        if (v.GetSize() < 5)
            return false;
        keys.push_back({ReadListFloat(v[0]), ReadListFloat(v[1]), ReadListFloat(v[2]), ReadListInt(v[3]),
                        ReadListInt(v[4])});
    }
    return true;
}

} // namespace

int32_t ReadListInt(const CString& text)
{
    errno = 0;
    // On overflow strtoll returns the nearest end of its own range, so digit strings too long even
    // for 64 bits are also caught by the two tests below. Text without a number gives 0.
    long long value = std::strtoll(text, nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

uint32_t ReadListBits(const CString& text)
{
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    // Unsigned forms above the signed range (ARGB values) keep their bits.
    unsigned long long value = *p == '-' ? static_cast<unsigned long long>(std::strtoll(p, nullptr, 10))
                                         : std::strtoull(p, nullptr, 10);
    // Both spellings meet here: "-1" and "4294967295" each give a value with all 32 bits set.
    return static_cast<uint32_t>(value);
}

float ReadListFloat(const CString& text)
{
    double value = std::strtod(text, nullptr);
    // strtod also accepts words such as "nan" and "inf". The first becomes 0 and the second the
    // largest float, so the result is finite.
    if (std::isnan(value))
        return 0;
    const double most = std::numeric_limits<float>::max();
    return static_cast<float>(value > most ? most : value < -most ? -most : value);
}

CMotionManager::CMotionManager()
{
    m_columns.Add(&m_displayNames);
    m_columns.Add(&m_pictureNames);
}

CMotionManager::~CMotionManager() = default;

const MotionPreset* CMotionManager::GetPreset(int index) const
{
    // Appending to a deque does not move the elements it already holds, so pointers handed out
    // here outlast later loads. A vector would break that.
    return index >= 0 && index < GetPresetCount() ? &m_presets[static_cast<size_t>(index)] : nullptr;
}

// The search never goes back, so a caller that returns to an earlier t has to reset the cursor
// first. The early return for missing keys or a cursor past the end leaves the cursor as it was.
MotionKey CMotionManager::InterpolateKeyframe(float t, int32_t* cursor, int count, const MotionKey* keys)
{
    MotionKey key{t, 0, 0, 0, -1};
    int32_t start = cursor ? *cursor : 0;
    if (start < 0)
        start = 0;
    if (!keys || start >= count)
        return key;
    int32_t i = start;
    for (; i + 1 < count; ++i) {
        const MotionKey& a = keys[i];
        const MotionKey& b = keys[i + 1];
        // This test can hold only if b.time is greater than a.time, so the division below is never
        // by zero, and two keys with the same time are passed over. With keys at 0.25 and 0.75 and
        // t 0.625, f is 0.75, and an opacity going from 100 to 201 gives 175.75, cut to 175.
        if (a.time <= t && t < b.time) {
            const float f = (t - a.time) / (b.time - a.time);
            key.scaleX = a.scaleX + (b.scaleX - a.scaleX) * f;
            key.scaleY = a.scaleY + (b.scaleY - a.scaleY) * f;
            const double opacity =
                std::trunc(a.opacity + double(int64_t(b.opacity) - int64_t(a.opacity)) * double(f));
            key.opacity = opacity < 0 ? 0 : opacity > 255 ? 255 : static_cast<int32_t>(opacity);
            // The difference is taken in 64 bits because two int32 angles can lie further apart
            // than an int32 holds.
            key.angle = HeldInt32(a.angle + double(int64_t(b.angle) - int64_t(a.angle)) * double(f));
            break;
        }
    }
    if (cursor)
        *cursor = i;
    return key;
}

POINT CMotionManager::GetMotionPosition(float t, int32_t* cursor, int count, const MotionPathSegment* segments,
                                        const RECT& rect, POINT defaultPoint)
{
    POINT result = kOutOfSight;
    int32_t i = cursor && *cursor > 0 ? *cursor : 0;
    if (!segments)
        count = 0;
    const MotionPathSegment* taken = nullptr;
    float span = 1.0f;
    for (; i < count; ++i) {
        // A segment lasts until the next one starts. The last has no successor and gets a span of
        // 1, so if it starts at 0.5 it is half way through its points at t 1.
        span = i + 1 < count ? segments[i + 1].start - segments[i].start : 1.0f;
        if (segments[i].start <= t && t < segments[i].start + span) {
            taken = &segments[i];
            break;
        }
    }
    if (cursor)
        *cursor = i;
    // At the very end an item whose path returns to its own place (point 1
    // with y -1) stands there, also when t has left the last segment.
    const bool atEnd = 1.0f - t < 1e-6f;
    const MotionPathSegment* endSegment = taken ? taken : (atEnd && count > 0 ? &segments[count - 1] : nullptr);
    if (atEnd && endSegment && endSegment->type == 1 && endSegment->points.size() >= 2 &&
        HeldInt32(endSegment->points[1].Y) == -1)
        return defaultPoint;
    if (!taken || taken->type != 1)
        return result;

    const double width = double(rect.right) - rect.left;
    const double height = double(rect.bottom) - rect.top;
    // Each axis is tested by itself, so a point can keep the default x while its y follows the
    // path. In a 1280 by 720 rectangle at the origin, (0.5, 0.25) becomes (640, 180).
    auto toPixels = [&](const Gdiplus::PointF& p) {
        POINT q;
        q.x = HeldInt32(p.X) == -1 ? defaultPoint.x : HeldInt32(rect.left + std::trunc(width * p.X));
        q.y = HeldInt32(p.Y) == -1 ? defaultPoint.y : HeldInt32(rect.top + std::trunc(height * p.Y));
        return q;
    };
    const size_t n = taken->points.size();
    if (n == 0)
        return defaultPoint;
    if (n == 1)
        return toPixels(taken->points[0]);
    // Equal parts of the span between consecutive points.
    double f = span > 0 ? (double(t) - taken->start) / span : 0;
    f = f < 0 ? 0 : f > 1 ? 1 : f;
    // With five points and f 0.625, u is 2.5: k is 2 and local 0.5, half way between the third and
    // fourth points.
    const double u = f * double(n - 1);
    size_t k = static_cast<size_t>(u);
    // At f 1 k would name the last point, which has no successor. Held at n - 2, it gives local 1
    // and so the last point exactly.
    if (k > n - 2)
        k = n - 2;
    const double local = u - double(k);
    const POINT a = toPixels(taken->points[k]);
    const POINT b = toPixels(taken->points[k + 1]);
    result.x = HeldInt32(a.x + (double(b.x) - a.x) * local);
    result.y = HeldInt32(a.y + (double(b.y) - a.y) * local);
    return result;
}

void CMotionManager::LoadPresetFile(const CString& path)
{
    CStringArray lines;
    if (!ReadTextFileLines(&lines, path, "\r\n"))
        return;
    LoadPresets(lines, GetFolderOfPath(path) + "\\Motion");
}

void CMotionManager::LoadPresets(const CStringArray& lines, const CString& folder)
{
    int kept = 0;
    for (INT_PTR l = 0; l < lines.GetSize(); ++l) {
        CString line = lines[l];
        line.Trim();
        // Two slashes anywhere in a line, not just at its start, drop the whole line, so no name
        // or column may contain them.
        if (line.IsEmpty() || line.Find("//") >= 0)
            continue;
        // Counted before the column test, so a first line that is too short still uses up index 0,
        // and the line after it is parsed in full.
        const int index = kept++;
        CStringArray columns;
        SplitString(line, "\t", columns);
        if (columns.GetSize() < 3)
            continue;
        CString displayName = columns[0];
        CString pictureName = columns[1];
        displayName.Trim();
        pictureName.Trim();

        MotionPreset preset;
        CopyName(preset.displayName, displayName);
        CopyName(preset.pictureName, pictureName);
        if (index > 0) {
            CStringArray pieces;
            SplitString(columns[2], " ", pieces);
            bool good = true;
            for (INT_PTR s = 0; s < pieces.GetSize() && good; ++s)
                good = ParseSegment(pieces[s], preset.segments.emplace_back());
            if (good && columns.GetSize() > 3)
                good = ParseKeys(columns[3], preset.keys);
            if (!good)
                continue;
        }
        // Reached only when the whole line parsed. The four lists must grow together here, since
        // one index names the same preset in each of them.
        m_displayNames.Add(displayName);
        m_pictureNames.Add(pictureName);
        m_previews.push_back(LoadDataPicture(folder + "\\" + pictureName + ".dat"));
        m_presets.push_back(std::move(preset));
    }
}

void DrawMotionFrame(CDC* dc, const CRect& rect, Gdiplus::Image** target, MotionState* state)
{
    if (!target || !*target || !state || !state->preset)
        return;
    const MotionPreset& preset = *state->preset;
    const int32_t s = state->pathCursor, p = state->thirdCounter, k = state->keyCursor;
    if (s < 0 || size_t(s) >= preset.segments.size() || p < 0 || size_t(p) >= preset.segments[s].points.size())
        return;
    // Pictures that are not bitmaps, such as metafiles, are left as they are.
    auto* picture = dynamic_cast<Gdiplus::Bitmap*>(*target);
    if (!picture || rect.Width() <= 0 || rect.Height() <= 0)
        return;
    // The part is copied out before the picture is painted black, because source and destination
    // are the same bitmap. If the copy fails, the picture stays unchanged.
    std::unique_ptr<Gdiplus::Bitmap> part(
        picture->Clone(rect.left, rect.top, rect.Width(), rect.Height(), picture->GetPixelFormat()));
    if (!part || part->GetLastStatus() != Gdiplus::Ok)
        return;
    const Gdiplus::PointF& point = preset.segments[s].points[p];
    const int x = HeldInt32(double(rect.Width()) * point.X);
    const int y = HeldInt32(double(rect.Height()) * point.Y);
    // Used when the key cursor names no key: the part is then neither turned nor scaled.
    MotionKey key{0, 1, 1, 0, 255};
    if (k >= 0 && size_t(k) < preset.keys.size())
        key = preset.keys[k];
    const INT width = INT(picture->GetWidth()), height = INT(picture->GetHeight());
    Gdiplus::Graphics graphics(picture);
    Gdiplus::SolidBrush black(Gdiplus::Color(255, 0, 0, 0));
    graphics.FillRectangle(&black, 0, 0, width, height);
    graphics.SetClip(Gdiplus::Rect(0, 0, width, height));
    // GDI+ puts each new transform in front of the earlier ones, so the drawing is scaled first,
    // then turned, then moved. With x 100 and scale 0.5 the corner lands at 100; scaling before
    // the move in this code would put it at 50.
    graphics.TranslateTransform(Gdiplus::REAL(x), Gdiplus::REAL(y));
    if (key.angle != 0)
        graphics.RotateTransform(Gdiplus::REAL(key.angle));
    graphics.ScaleTransform(key.scaleX, key.scaleY);
    graphics.DrawImage(part.get(), 0, 0, width, height);
    graphics.ResetTransform();
}

void StepMotionFrame(CDC* dc, const CRect& rect, Gdiplus::Image** target, MotionState* state)
{
    if (!state || !state->preset)
        return;
    const MotionPreset& preset = *state->preset;
    if (state->pathCursor < 0 || size_t(state->pathCursor) >= preset.segments.size())
        return;
    DrawMotionFrame(dc, rect, target, state);
    const int32_t keyCount = static_cast<int32_t>(preset.keys.size());
    // At most one key is passed per call, so after a jump in progress the cursor catches up over
    // several frames.
    if (state->keyCursor >= 0 && state->keyCursor < keyCount && state->progress > preset.keys[state->keyCursor].time)
        ++state->keyCursor;
    // Keeps the last key in force for the rest of the path; without keys the cursor rests at 0.
    if (state->keyCursor > keyCount - 1)
        state->keyCursor = keyCount > 0 ? keyCount - 1 : 0;
    ++state->thirdCounter;
    // A segment of three points is drawn at points 0, 1 and 2, then the next segment begins at its
    // point 0. After the last segment pathCursor equals the segment count, and further calls
    // return at the top without drawing.
    if (state->thirdCounter >= static_cast<int32_t>(preset.segments[state->pathCursor].points.size())) {
        state->thirdCounter = 0;
        ++state->pathCursor;
    }
}
