/*
 * Turns a caption into a GDI+ vector path, paints it in layers, and reads the tab-separated list
 * of text styles such captions can use. A draw places the layout box from the record's
 * percentages, lets the motion preset move, scale and fade it, then builds the letters once as a
 * path. That one path serves the shadow, the fill and both outlines, so the layers match exactly.
 * The order of painting is the stacking order: picture, background, shadow, fill, the record's
 * outline, the style's outline. The style loader appends to parallel lists that share one index,
 * so a line is either added to all of them or to none.
 */
#include "Vidmeld/Effects/TextEffectManager.h"

#include "Vidmeld/Effects/MotionManager.h"

#include "ReUse/FolderPaths.h"
#include "ReUse/StringManager.h"
#include "ReUse/TextFiles.h"

#include "Platform/GdiPlus/GdiPlus.h"
#include "Platform/Kernel/HeldInt.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

using namespace Gdiplus;

namespace {

// Owns the array that AnsiToWide returns and frees it with delete[]. Copying is deleted because
// two owners would free the same array twice.
struct WideText {
    explicit WideText(LPCSTR text) : chars(AnsiToWide(text)) {}
    ~WideText() { delete[] chars; }
    WideText(const WideText&) = delete;
    WideText& operator=(const WideText&) = delete;
    WCHAR* chars;
};

} // namespace

Color ColourWithAlpha(int alpha, COLORREF colour)
{
    // The alpha is held before it is narrowed: 300 becomes 255, where a bare cast to BYTE would
    // give 44, and -5 becomes 0 instead of 251.
    const BYTE a = static_cast<BYTE>(alpha < 0 ? 0 : alpha > 255 ? 255 : alpha);
    return Color(a, GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

void DrawTextEffect(CDC* dc, CRect rect, Image** target, TextEffectItem& item)
{
    if (item.text.IsEmpty())
        return;
    TextEffectRecord& record = item.record;

    // The layout rectangle in pixels and its centre.
    const double W = rect.Width(), H = rect.Height();
    // A damaged file may hold any float: the layout stays within a hundred
    // frames either way, and the record keeps what the file held.
    PercentRect layout = record.Rect();
    // The finite test comes first because clamp hands a NaN back unchanged. A NaN or an infinity
    // becomes 0, not the nearest limit. Only the local copy is altered.
    for (float* v : {&layout.x, &layout.y, &layout.width, &layout.height})
        *v = std::isfinite(*v) ? std::clamp(*v, -10000.0f, 10000.0f) : 0.0f;
    // Percentages are of the frame rect. In a frame 1280 wide starting at 0, x 10 and width 80
    // give left 128, width 1024 and a centre at 640.
    const double left = rect.left + W * (layout.x / 100.0);
    const double top = rect.top + H * (layout.y / 100.0);
    double width = W * (layout.width / 100.0);
    double height = H * (layout.height / 100.0);
    POINT centre = {HeldInt32(left + width / 2), HeldInt32(top + height / 2)};

    // The motion: the centre moved along the path, the key at the progress.
    MotionKey key{0, 0, 0, 0, -1};
    if (item.motion && item.motion->preset) {
        const MotionPreset& preset = *item.motion->preset;
        const float t = item.motion->progress;
        // A preset without segments leaves the centre where the layout put it; its keys can still
        // scale, turn and fade the text. Both cursors start at 0 on each draw, so nothing is
        // carried over from the frame before.
        if (!preset.segments.empty()) {
            int32_t cursor = 0;
            centre = CMotionManager::GetMotionPosition(t, &cursor, static_cast<int>(preset.segments.size()),
                                                       preset.segments.data(), rect, centre);
        }
        int32_t cursor = 0;
        key = CMotionManager::InterpolateKeyframe(t, &cursor, static_cast<int>(preset.keys.size()),
                                                  preset.keys.empty() ? nullptr : preset.keys.data());
    }
    // The key starts with opacity -1, which stands for "no key"; 0 is a real value, a fully faded
    // text.
    const bool keyApplies = key.opacity >= 0;
    // The starting key has scales of 0, which would collapse the box, so the size changes only
    // when both scales are really positive.
    if (key.scaleX > 1e-7f && key.scaleY > 1e-7f) {
        width *= key.scaleX;
        height *= key.scaleY;
    }
    const int32_t w = HeldInt32(width), h = HeldInt32(height);
    // The box is laid round the centre after scaling, so a text grows and shrinks in place: centre
    // 640 with width 1024 starts at 128, and at scale 0.5 with width 512 at 384. The subtraction
    // runs in 64 bits so that extreme centres cannot overflow.
    const RectF box(REAL(int64_t(centre.x) - w / 2), REAL(int64_t(centre.y) - h / 2), REAL(width), REAL(height));

    Image* picture = target ? *target : nullptr;
    std::unique_ptr<Graphics> graphics;
    // A target picture wins over the device context; with neither, nothing is drawn and the record
    // is left untouched.
    if (picture)
        graphics = std::make_unique<Graphics>(picture);
    else if (dc && dc->GetSafeHdc())
        graphics = std::make_unique<Graphics>(dc->GetSafeHdc());
    else
        return;
    // The clip holds for all that follows, so the item's picture and the background are cut to the
    // text box too, although both are placed relative to the whole frame.
    graphics->SetClip(box, CombineModeReplace);

    // The font: an empty face or "System" draws in Times New Roman at 16.
    CString face = record.FontFace();
    // Only the height is written to the caller's record; the substitute face stays local. The
    // height must be set before the em size is read from the record below.
    if (face.IsEmpty() || face == "System") {
        face = "Times New Roman";
        record.SetFontHeight(16);
    }
    INT style = FontStyleRegular;
    if (record.FontItalic())
        style |= FontStyleItalic;
    if (record.FontStrikeOut())
        style |= FontStyleStrikeout;
    // A LOGFONT height may be negative, so its size is taken without the sign, in 64 bits because
    // the lowest int32 has no positive counterpart. The horizontal scale alone sizes the letters,
    // which keeps their proportions when the two scales differ.
    REAL emSize = REAL(std::llabs(int64_t(record.FontHeight())));
    if (keyApplies)
        emSize *= key.scaleX;

    WideText text(item.text);
    WideText faceName(face);
    GraphicsPath path(FillModeAlternate);
    {
        FontFamily family(faceName.chars ? faceName.chars : u"");
        StringFormat format;
        format.SetAlignment(StringAlignmentNear);
        format.SetLineAlignment(StringAlignmentCenter);
        // With an unknown font family the path stays empty: the letters are missing, but the
        // picture and the background are still drawn. The length -1 tells GDI+ to read up to the
        // terminating zero.
        if (family.GetLastStatus() == Ok && text.chars)
            path.AddString(text.chars, -1, &family, style, emSize, box, &format);
    }

    // One opacity scale: a key's opacity (0..255) is the alpha of the fill
    // and of the outline alike.
    const int alpha = keyApplies ? key.opacity : 255;
    Pen outline(ColourWithAlpha(alpha, record.OutlineColour()),
                REAL(double(record.OutlineWidth()) * (keyApplies ? key.scaleX : 1.0)));

    // The picture's rectangle is in percent of the frame, not of the text box, and it is drawn
    // before the rotation, so the motion neither moves nor turns it. Edges 25 and 75 in a frame
    // 1280 wide give a width of 640. The edges are subtracted as doubles to avoid integer
    // overflow.
    if (item.picture) {
        const RECT p = record.PictureRect();
        graphics->DrawImage(item.picture.get(), HeldInt32(rect.left + std::trunc(W * (p.left / 100.0))),
                            HeldInt32(rect.top + std::trunc(H * (p.top / 100.0))),
                            HeldInt32(W * ((double(p.right) - p.left) / 100.0)),
                            HeldInt32(H * ((double(p.bottom) - p.top) / 100.0)));
    }

    // A texture comes before the style's gradient, and the gradient before the record's colour.
    // The key's opacity enters only the solid brush; the gradient takes its alpha from the style.
    std::unique_ptr<Brush> fill;
    const TextStyle* letters = item.style;
    if (item.texture)
        fill = std::make_unique<TextureBrush>(item.texture.get(), WrapModeTile);
    else if (letters)
        fill = std::make_unique<LinearGradientBrush>(box, ColourWithAlpha(BYTE(letters->fillAlpha), letters->fillTop),
                                                     ColourWithAlpha(BYTE(letters->fillAlpha), letters->fillBottom),
                                                     LinearGradientModeVertical);
    else
        fill = std::make_unique<SolidBrush>(ColourWithAlpha(alpha, record.FillColour()));

    const bool rotated = key.angle != 0;
    if (rotated)
        graphics->RotateTransform(REAL(key.angle), MatrixOrderPrepend);

    // Transparency 100 or a negative colour means no background. Transparency 20 gives alpha 204;
    // a negative transparency gives more than 255, which ColourWithAlpha holds to 255. The fill
    // covers the whole frame rect, and the clip leaves the part within the text box.
    const int32_t transparency = record.BackgroundTransparency();
    if (transparency < 100 && record.BackgroundColour() >= 0) {
        const int background = HeldInt32(255.0 - double(transparency) * 255.0 / 100.0);
        SolidBrush brush(ColourWithAlpha(background, COLORREF(record.BackgroundColour())));
        graphics->FillRectangle(&brush, rect.left, rect.top, rect.Width(), rect.Height());
    }

    // The letters' edges are smoothed, as text is.
    graphics->SetSmoothingMode(SmoothingModeAntiAlias);
    if (letters) {
        // The shadow goes first so that the letters cover it. The shift is undone by its opposite
        // and not by ResetTransform, which would also drop a rotation the letters still need.
        const REAL offset = REAL(letters->shadowOffset);
        SolidBrush shadow(ColourWithAlpha(BYTE(letters->shadowAlpha), letters->shadowColour));
        graphics->TranslateTransform(offset, offset);
        graphics->FillPath(&shadow, &path);
        graphics->TranslateTransform(-offset, -offset);
    }

    // A pen of width 0 draws a one-pixel line round every letter. In the
    // fill's own colour that line only makes the word heavy, as if printed
    // twice, so it is left out; in another colour it is the edge that lets
    // a word show on a ground of its fill's colour (a new text layer is
    // white on a white canvas).
    graphics->FillPath(fill.get(), &path);
    // The mask compares red, green and blue only, so colours that differ just in the top byte
    // count as the same.
    if (record.OutlineWidth() > 0 || (record.OutlineColour() & 0xFFFFFF) != (record.FillColour() & 0xFFFFFF))
        graphics->DrawPath(&outline, &path);

    // The style's outline lies over the record's, its gradient spanning the box and not each
    // letter. These two colours are passed as whole GDI+ colours with their alpha in the top byte,
    // while the fill and shadow colours are COLORREFs with a separate alpha.
    if (letters) {
        LinearGradientBrush gradient(box, Color(letters->outlineTop), Color(letters->outlineBottom),
                                     LinearGradientModeVertical);
        Pen pen(&gradient, REAL(letters->outlineWidth));
        graphics->DrawPath(&pen, &path);
    }
    if (rotated)
        graphics->ResetTransform();
}

void DrawTextEffectToPicture(CDC* dc, CRect rect, Image** target, TextEffectItem& item)
{
    DrawTextEffect(dc, rect, target, item);
}

CTextEffectManager::CTextEffectManager()
{
    // The columns hold the addresses of the two member lists, so they show later additions without
    // an update; a copied manager would point into the original's lists, which is why copying is
    // deleted.
    m_columns.Add(&m_names);
    m_columns.Add(&m_pictureNames);
}

CTextEffectManager::~CTextEffectManager() = default;

const TextStyle* CTextEffectManager::GetStyle(int index) const
{
    // The styles sit in a deque because appending to it does not move the elements already there,
    // so pointers handed out earlier outlive a further load.
    return index >= 0 && index < GetStyleCount() ? &m_styles[static_cast<size_t>(index)] : nullptr;
}

void CTextEffectManager::LoadStylesFromFile(const CString& path)
{
    // UTF-16 files with a byte-order mark are read converted.
    LoadStyles(ReadTextFileAuto(path, nullptr), path);
}

void CTextEffectManager::LoadStyles(const CString& text, const CString& path)
{
    CString whole = text;
    if (whole.Trim().IsEmpty())
        return;
    CStringArray lines;
    SplitString(whole, "\r\n", lines);
    const CString folder = GetFolderOfPath(path) + "\\Motion\\";
    int kept = 0;
    for (INT_PTR l = 0; l < lines.GetSize(); ++l) {
        CString line = lines[l];
        line.Trim();
        // The "//" may stand anywhere in the line, not just at its start, so no column of a style
        // can contain it.
        if (line.IsEmpty() || line.Find("//") >= 0)
            continue;
        // Counted before the columns are checked: a first line that is too short still uses up the
        // entry for no style, and the next line needs full numbers. The count starts again with
        // each call.
        const int index = kept++;
        CStringArray columns;
        SplitString(line, "\t", columns);
        if (columns.GetSize() < (index == 0 ? 2 : 3))
            continue;

        TextStyle style;
        std::shared_ptr<Image> picture;
        if (index > 0) {
            CStringArray groups;
            SplitString(columns[2], ";", groups);
            if (groups.GetSize() < 3)
                continue;
            CStringArray fill, shadow, outline;
            SplitString(groups[0], ",", fill);
            SplitString(groups[1], ",", shadow);
            SplitString(groups[2], ",", outline);
            // Numbers beyond these counts are ignored. Like the other skips, this one leaves
            // before any list has grown.
            if (fill.GetSize() < 3 || shadow.GetSize() < 4 || outline.GetSize() < 5)
                continue;
            style.fillAlpha = ReadListInt(fill[0]);
            style.fillTop = ReadListBits(fill[1]);
            style.fillBottom = ReadListBits(fill[2]);
            style.shadowOffset = ReadListInt(shadow[0]);
            style.shadowSecond = ReadListInt(shadow[1]);
            style.shadowAlpha = ReadListInt(shadow[2]);
            style.shadowColour = ReadListBits(shadow[3]);
            style.outlineWidth = ReadListInt(outline[0]);
            style.outlineSecond = ReadListInt(outline[1]);
            style.outlineThird = ReadListInt(outline[2]);
            style.outlineTop = ReadListBits(outline[3]);
            style.outlineBottom = ReadListBits(outline[4]);
            // A picture that cannot be loaded is null and the style is kept without it.
            picture = LoadDataPicture(folder + columns[1] + ".dat");
        }
        // One entry goes into each of the four lists, so an index found in the names also fits the
        // styles and the pictures.
        m_names.Add(columns[0]);
        m_pictureNames.Add(columns[1]);
        m_styles.push_back(style);
        m_pictures.push_back(std::move(picture));
    }
}
