// Callouts and captions over a composed frame.
#include "ProjPlayer.h"

#include "ProjectTime.h"

#include "ReUse/GdiDrawing/BitmapPixels.h"
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"

#include "Platform/Afx/AfxGdi.h"
#include "Platform/Gdi/WinGdi.h"
#include "Platform/Kernel/WinFile.h"
#include "Platform/Kernel/WinText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// A float coordinate held to the same range.
float ClampCoordinate(double value)
{
    // std::clamp would pass NaN straight through, because every comparison with it is false, so
    // NaN becomes 0 here first.
    if (std::isnan(value))
        return 0;
    constexpr double kLimit = 1 << 28;
    return static_cast<float>(std::clamp(value, -kLimit, kLimit));
}

// The largest font size in points a callout text is drawn with.
constexpr float kLargestCalloutFont = 1000.0f;

// Byte offset in the callout record of the signed 32-bit height whose magnitude becomes the font
// size; the 32-bit value 4 bytes further on is reset along with it.
constexpr size_t kLogFontHeight = 72;

// Converts from the system's ANSI code page, so the same bytes above 127 can give other characters
// on a machine with another code page.
std::u16string Utf16Of(const CString& text)
{
    // The first call only measures. As the byte length is passed explicitly, the count includes no
    // terminator, and empty text or a failed conversion ends as an empty string.
    int length = MultiByteToWideChar(CP_ACP, 0, text.GetString(), text.GetLength(), nullptr, 0);
    std::u16string wide(static_cast<size_t>(std::max(length, 0)), u'\0');
    if (length > 0)
        MultiByteToWideChar(CP_ACP, 0, text.GetString(), text.GetLength(), wide.data(), length);
    return wide;
}

bool FileExists(const CString& path)
{
    // A directory with the given name does not count as a file.
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

SvgShapeStyle CalloutShapeStyleOf(CalloutRecord& record)
{
    // Must run before the style is filled: borderWidth is read from this same byte, so a stored 0
    // reaches the drawing as 1.
    if (record.U8<145>() == 0)
        record.SetU8<145>(1);
    SvgShapeStyle style;
    style.borderOff = record.U8<144>();
    style.borderWidth = record.I8<145>();
    style.borderColour = record.U32<148>();
    style.fillOff = record.U8<152>();
    style.fillColour1 = record.U32<156>();
    style.gradientDirection = record.I32<160>();
    style.fillColour2 = record.U32<164>();
    style.fillKind = record.I32<168>();
    style.rotation = record.I32<172>();
    style.carried1 = record.I32<192>();
    style.carried2 = record.U8<196>();
    style.transparency = record.I8<197>();
    style.carried3 = record.I32<200>();
    style.carried4 = record.I32<204>();
    return style;
}

CString TrimShapePathData(const CString& entry)
{
    CString data = entry;
    data.Trim();
    // The argument is a set of characters, not a prefix: stripping stops at the first character
    // outside it, so path="M0 0" becomes M0 0 once the closing quote is gone too. The blanks have
    // to be trimmed before this, since a leading one would stop it at once.
    data.TrimLeft("path=\"");
    data.TrimRight('"');
    return data;
}

void DrawCallout(CalloutItem* callout, CRect frame, const CStringArray* shapeIds, const CStringArray* shapePaths,
                 HDC dc, int flag, FrameEffectServices& effects, CalloutPictureServices& pictures)
{
    if (!callout || !dc)
        return;
    // A reference, so the drawn rectangle and the style byte written further down stay in the
    // caller's callout.
    CalloutRecord& record = callout->record;
    const double W = frame.Width();
    const double H = frame.Height();
    PercentRect r = record.Rect();
    CString kind = record.KindIdentifier();

    if (kind == kCalloutKindTextBox || kind == kCalloutKindPicture) {
        // The right and bottom edges are computed from the sums, not from truncated sizes, so
        // neighbouring boxes meet exactly. With W = 100, x = 12.5 and width = 12.5 the edges are
        // 12 and 25, where adding a truncated width would give 24.
        CRect pixels(TruncPixels(W * r.x / 100.0), TruncPixels(H * r.y / 100.0),
                     TruncPixels(W * ((double)r.x + r.width) / 100.0), TruncPixels(H * ((double)r.y + r.height) / 100.0));
        if (kind == kCalloutKindTextBox) {
            // The record's length is held to the text really present; a negative one draws
            // nothing.
            int length = std::clamp(record.TextLength(), 0, callout->text.GetLength());
            CString text = callout->text.Left(length);
            ::DrawTextA(dc, text.GetString(), text.GetLength(), &pixels, 0);
            return;
        }
        if (callout->picturePath.IsEmpty() || !FileExists(callout->picturePath))
            return;
        std::unique_ptr<Gdiplus::Image> picture = pictures.LoadEncryptedImage(callout->picturePath);
        if (picture)
            DrawImageToDC(dc, picture.get(), pixels.left, pixels.top, pixels.Width(), pixels.Height());
        return;
    }

    // A shape of the shape set; a kind the set does not hold draws nothing.
    int index = -1;
    // The first matching identifier wins if the set holds duplicates, and its index also selects
    // the path data.
    if (shapeIds)
        for (INT_PTR i = 0; i < shapeIds->GetSize(); ++i)
            if (shapeIds->GetAt(i) == kind) {
                index = static_cast<int>(i);
                break;
            }
    if (index < 0 || !shapePaths || index >= shapePaths->GetSize())
        return;
    // True when the product is zero or NaN, so a shape with no width or no height takes the size
    // of the whole frame while keeping its x and y. Negative products pass through unchanged. Only
    // the local copy r changes.
    if (!(r.width * r.height > 0) && !(r.width * r.height < 0)) {
        r.width = 100;
        r.height = 100;
    }
    float x = ClampCoordinate(frame.left + W * r.x / 100.0);
    float y = ClampCoordinate(frame.top + H * r.y / 100.0);
    float w = ClampCoordinate(W * r.width / 100.0);
    float h = ClampCoordinate(H * r.height / 100.0);
    // Stored as left, top, right and bottom edges, in the same coordinates the shape is drawn at.
    record.SetDrawnRect({TruncPixels(x), TruncPixels(y), TruncPixels((double)x + w), TruncPixels((double)y + h)});
    CString pathData = TrimShapePathData(shapePaths->GetAt(index));
    SvgShapeStyle style = CalloutShapeStyleOf(record);
    std::vector<POINT> outline;
    Gdiplus::RectF inner;
    CDC* cdc = CDC::FromHandle(dc);
    // The shape is drawn first and its outline collected, because the picture and text that follow
    // are clipped to that outline and lie on top of the shape.
    effects.DrawSvgShape(cdc, Gdiplus::RectF(x, y, w, h), &inner, 0, pathData, style, &outline, nullptr);
    DrawCalloutText(cdc, x, y, w, h, callout, &style, outline.data(), static_cast<int>(outline.size()));
}

void DrawCalloutText(CDC* dc, float x, float y, float width, float height, CalloutItem* callout,
                     const SvgShapeStyle* style, const POINT* outline, int outlineCount)
{
    if (!dc || !dc->GetSafeHdc() || !callout || !style)
        return;
    Gdiplus::Graphics g(dc->GetSafeHdc());
    std::vector<Gdiplus::PointF> points;
    for (int i = 0; outline && i < outlineCount; ++i)
        points.emplace_back(static_cast<float>(outline[i].x), static_cast<float>(outline[i].y));
    Gdiplus::GraphicsPath path(Gdiplus::FillModeAlternate);
    if (!points.empty())
        path.AddPolygon(points.data(), static_cast<INT>(points.size()));
    Gdiplus::Region region(&path);
    // GDI+ fixes the clip under the transform in force now. Set before the turn below, it stays on
    // the outline's own coordinates while the picture and text rotate inside it.
    g.SetClip(&region, Gdiplus::CombineModeReplace);
    bool turned = false;
    if (style->rotation > 0) {
        float cx = x + width / 2, cy = y + height / 2;
        // Transforms are prepended, so a point is first moved by minus the centre, then turned,
        // then moved back, which leaves the centre in place. A rotation of 450 turns by 90
        // degrees.
        g.TranslateTransform(cx, cy);
        g.RotateTransform(static_cast<float>(style->rotation % 360));
        g.TranslateTransform(-cx, -cy);
        turned = true;
    }
    if (!callout->picturePath.IsEmpty()) {
        std::unique_ptr<Gdiplus::Image> picture(LoadImageFile(callout->picturePath));
        if (picture && picture->GetLastStatus() == Gdiplus::Ok && picture->GetWidth() > 0 && picture->GetHeight() > 0) {
            // The flips change only the loaded picture in memory; both together amount to a half
            // turn.
            if (style->carried3 != 0)
                picture->RotateFlip(Gdiplus::RotateNoneFlipX);
            if (style->carried4 != 0)
                picture->RotateFlip(Gdiplus::RotateNoneFlipY);
            // Transparency is in percent: 30 gives an alpha factor of 0.7, and zero or less leaves
            // the picture as it is.
            float alpha = style->transparency > 0 ? 1.0f - style->transparency / 100.0f : 1.0f;
            Gdiplus::ColorMatrix matrix = {};
            for (int i = 0; i < 5; ++i)
                matrix.m[i][i] = 1.0f;
            // In the otherwise identity matrix this entry scales alpha alone, so the colours keep
            // their values.
            matrix.m[3][3] = alpha;
            Gdiplus::ImageAttributes attributes;
            attributes.SetColorMatrix(&matrix);
            g.DrawImage(picture.get(), Gdiplus::RectF(x, y, width, height), 0, 0,
                        static_cast<Gdiplus::REAL>(picture->GetWidth()), static_cast<Gdiplus::REAL>(picture->GetHeight()),
                        Gdiplus::UnitPixel, &attributes);
        }
    }
    CString text = callout->text;
    if (!text.IsEmpty()) {
        std::u16string wide = Utf16Of(text);
        CalloutRecord& record = callout->record;
        CString face = record.FontFace();
        // GDI+ cannot draw with the bitmap font System, so another face is substituted. The size
        // of 16 is written into the record and must be set before the height is read below.
        if (face.IsEmpty() || face == "System") {
            face = "Times New Roman";
            record.SetI32<kLogFontHeight>(16);
            record.SetI32<kLogFontHeight + 4>(16);
        }
        // A height may be negative, as in a LOGFONT, so -24 gives 24 points. Widening to long long
        // first keeps the absolute value of the smallest 32-bit integer defined.
        float size = std::min(static_cast<float>(std::llabs(static_cast<long long>(record.I32<kLogFontHeight>()))),
                              kLargestCalloutFont);
        std::u16string wideFace = Utf16Of(face);
        Gdiplus::Font font(wideFace.c_str(), size, Gdiplus::FontStyleRegular, Gdiplus::UnitPoint);
        Gdiplus::StringFormat format;
        format.SetAlignment(Gdiplus::StringAlignmentCenter);
        format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
        COLORREF colour = record.TextColour();
        // COLORREF holds red in its lowest byte, unlike a GDI+ colour, so the channels are passed
        // one by one. The text is opaque whatever the style's transparency.
        Gdiplus::SolidBrush brush(Gdiplus::Color(255, GetRValue(colour), GetGValue(colour), GetBValue(colour)));
        g.DrawString(wide.c_str(), static_cast<INT>(wide.size()), &font, Gdiplus::RectF(x, y, width, height), &format,
                     &brush);
    }
    if (turned)
        g.ResetTransform();
    g.ResetClip();
}

void CProjPlayer::DrawCalloutsAt(CDC* dc, int firstIndex, int64_t time)
{
    if (!m_project || !dc)
        return;
    m_project->m_firstActiveCallout = -1;
    HDC hdc = dc->GetSafeHdc();
    std::vector<CalloutItem>& callouts = m_project->m_callouts;
    for (size_t i = static_cast<size_t>(std::max(firstIndex, 0)); i < callouts.size(); ++i) {
        const CalloutRecord& record = callouts[i].record;
        // The end is exclusive: a callout with start 1000 and duration 500 is drawn at 1499 but
        // not at 1500, and one of zero duration is not drawn at all. Ended callouts are skipped,
        // not a reason to stop, since a later one may still be running.
        if (AddTimes(record.Start(), record.Duration()) <= time)
            continue;
        // Stopping here relies on the list being sorted by start time.
        if (record.Start() > time)
            break;
        if (m_project->m_firstActiveCallout < 0)
            m_project->m_firstActiveCallout = static_cast<int>(i);
        m_project->m_lastActiveCallout = static_cast<int>(i);
        DrawCalloutByIndex(&hdc, static_cast<int>(i));
    }
}

void CProjPlayer::DrawCalloutByIndex(HDC* dc, int index)
{
    // Recorded before the checks, so even an index that draws nothing is kept.
    m_currentCallout = index;
    if (!m_project || !dc || index < 0 || static_cast<size_t>(index) >= m_project->m_callouts.size())
        return;
    CalloutPictureServices& pictures = m_calloutPictures ? *m_calloutPictures : DefaultCalloutPictureServices();
    // The callout is placed by m_targetRect, which must be set for this output before the call.
    DrawCallout(&m_project->m_callouts[static_cast<size_t>(index)], m_targetRect, &m_project->m_shapeIds,
                &m_project->m_shapePaths, *dc, 0, m_project->GetFrameEffects(), pictures);
}

void CProjPlayer::DrawCaptionsAt(int64_t time, CDC* dc, const CRect* rect)
{
    if (!m_project)
        return;
    m_project->m_firstActiveCaption = -1;
    m_project->m_lastActiveCaption = -1;
    std::vector<CaptionItem>& captions = m_project->m_captions;
    for (size_t i = 0; i < captions.size(); ++i) {
        const CaptionRecord& record = captions[i].record;
        // Captions too must be sorted by start time; those after the first future one are not
        // looked at.
        if (record.Start() > time)
            break;
        if (time < AddTimes(record.Start(), record.Duration())) {
            if (m_project->m_firstActiveCaption < 0)
                m_project->m_firstActiveCaption = static_cast<int>(i);
            // First and last only bracket the active captions: if 0 and 2 are active and 1 has
            // ended, they read 0 and 2.
            m_project->m_lastActiveCaption = static_cast<int>(i);
            DrawCaption(static_cast<int>(i), dc, rect);
        }
    }
}

void CProjPlayer::DrawCaption(int index, CDC* dc, const CRect* rect)
{
    if (!m_project || !rect || index < 0 || static_cast<size_t>(index) >= m_project->m_captions.size())
        return;
    CaptionItem& caption = m_project->m_captions[static_cast<size_t>(index)];
    if (caption.motion) {
        int64_t duration = caption.record.Duration();
        // Progress comes from the manager's current time, not from the time given to
        // DrawCaptionsAt, so the two must agree. Start 2000, duration 4000 and current time 3000
        // give 0.25. The value is not clamped, so a caption drawn outside its span gets one below
        // 0 or from 1 up; a duration of zero or less gives 0.
        caption.motion->progress =
            duration > 0 ? static_cast<float>((static_cast<double>(m_project->m_currentTime) -
                                               static_cast<double>(caption.record.Start())) /
                                              static_cast<double>(duration))
                         : 0.0f;
    }
    TextEffectItem item = caption.TextItem();
    m_project->GetFrameEffects().DrawTextEffect(dc, *rect, nullptr, item);
    // The item's record is copied back after drawing, so what the text effect changed in it
    // carries over to the next draw.
    caption.record.SetTextEffect(item.record);
}
