// Picking, moving, resizing and turning canvas items, and their frames.
#include "Vidmeld/Views/GraphicDesignerBaseDlg.h"

#include "Platform/Kernel/HeldInt.h"
#include "ReUse/GdiDrawing/GdiPainters.h"
#include "Vidmeld/Effects/RegionManager.h"

#include <cmath>

namespace {

// Width or height not above this makes an item empty: it then spans the
// whole canvas from its own corner.
constexpr float kEmptyExtent = 1.1920929e-7f;
// Percent values come back from floats: a pixel edge may land a hair below
// its whole number, which must not truncate to the pixel before it.
constexpr double kPixelSlack = 1e-3;
// An angle computed as 44.99999999999 would truncate to 44; with this slack it gives 45.
constexpr double kDegreeSlack = 1e-7;

// Items come from files and may hold any float: held to an int.
int Truncate(double v, double slack) { return HeldInt32(v + (v >= 0 ? slack : -slack)); }
// The slack is added away from zero: 29.9995 becomes 30 and -29.9995 becomes -30, while 29.5 still
// gives 29.
int ToPixel(double v) { return Truncate(v, kPixelSlack); }

double Radians(int degrees) { return degrees * M_PI / 180; }

// The pen styles of the frames: dashed, one pixel.
constexpr COLORREF kItemColour = RGB(255, 0, 0);
constexpr COLORREF kSelectionColour = RGB(0, 0, 255);
// A turned item's outline (ARGB, opaque green) and the rotation marker.
constexpr Gdiplus::ARGB kOutlineColour = 0xFF008000;
constexpr COLORREF kMarkerColour = RGB(189, 186, 189);

// Turns the DC's world about the centre of a rectangle by `angle` degrees
// (clockwise on the screen) for the life of the object, in the advanced
// graphics mode; with `active` false it leaves the DC alone.
class TurnedWorld {
public:
    // GDI accepts a world transform just in the advanced mode, so the mode is set first. At angle
    // 0 the mode changes but no transform is set.
    TurnedWorld(CDC* dc, bool active, const CRect& rect, int angle) : m_dc(dc->GetSafeHdc()), m_active(active)
    {
        if (!m_active)
            return;
        m_oldMode = ::SetGraphicsMode(m_dc, GM_ADVANCED);
        if (angle == 0)
            return;
        // The offsets keep the centre in place. With centre (100, 50) and 90 degrees they are 150
        // and -50: the centre maps to itself, and (120, 50), right of it, goes to (100, 70), below
        // it.
        const double t = Radians(angle), c = std::cos(t), s = std::sin(t);
        const CPoint centre = rect.CenterPoint();
        const XFORM turn{FLOAT(c), FLOAT(s), FLOAT(-s), FLOAT(c), FLOAT(centre.x - c * centre.x + s * centre.y),
                         FLOAT(centre.y - c * centre.y - s * centre.x)};
        ::SetWorldTransform(m_dc, &turn);
    }
    // The transform goes back to identity before the mode is restored, because GDI refuses to
    // leave the advanced mode while another transform is set.
    ~TurnedWorld()
    {
        if (!m_active)
            return;
        ::ModifyWorldTransform(m_dc, nullptr, MWT_IDENTITY);
        ::SetGraphicsMode(m_dc, m_oldMode);
    }
    // A copy would restore the DC a second time, with the first object perhaps still in use.
    TurnedWorld(const TurnedWorld&) = delete;
    TurnedWorld& operator=(const TurnedWorld&) = delete;

private:
    HDC m_dc;
    bool m_active;
    int m_oldMode = GM_COMPATIBLE;
};

} // namespace

// ------------------------------------------------------------ items

std::optional<Gdiplus::RectF> CCanvasItemAt::GetRect() const
{
    // A copy is handed out, so PercentRect can replace an empty size without touching the owner's
    // rectangle.
    return m_rect ? std::optional<Gdiplus::RectF>(*m_rect) : std::nullopt;
}

const Gdiplus::RectF* CCanvasItemAt::SetRect(const Gdiplus::RectF& rect)
{
    if (!m_rect)
        return nullptr;
    *m_rect = rect;
    return m_rect;
}

// An item without an angle ignores the call.
void CCanvasItemAt::SetAngle(int degrees)
{
    if (m_angle)
        *m_angle = degrees;
}

// ------------------------------------------------------------ the base

BEGIN_MESSAGE_MAP(CGraphicDesignerBaseDlg, CDialog)
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CGraphicDesignerBaseDlg::CGraphicDesignerBaseDlg(UINT templateId, CWnd* parent) : CDialog(templateId, parent)
{
    ResetSelection();
}

CGraphicDesignerBaseDlg::~CGraphicDesignerBaseDlg() = default;

// This also empties the canvas, turns rotation off and drops the rotation picture, so these must
// be set again afterwards. The item list stays.
void CGraphicDesignerBaseDlg::ResetSelection()
{
    // Index 0 is selected from the start, so the first item gets handles without a click.
    m_nSelected = 0;
    m_nGrabbedEdges = 0;
    m_nCursorKind = 0;
    m_rcPrevious.SetRectEmpty();
    m_bDragging = FALSE;
    m_bEditEnabled = TRUE;
    m_bChanged = FALSE;
    m_pRotationImage = nullptr;
    m_bRotationEnabled = FALSE;
    m_rcRotationTrail.SetRectEmpty();
    m_rcRotationHandle.SetRectEmpty();
    m_rcCurrent.SetRectEmpty();
    m_rcCanvas.SetRectEmpty();
    m_nItemAngle = 0;
    m_nLiveAngle = 0;
    m_bRotating = FALSE;
}

// The item writes edits through these pointers, so the caller's rectangle and angle must outlive
// it.
void CGraphicDesignerBaseDlg::AddItem(Gdiplus::RectF* rect, int* angle)
{
    m_items.push_back(std::make_unique<CCanvasItemAt>(rect, angle));
}

void CGraphicDesignerBaseDlg::AddItem(std::unique_ptr<CCanvasItem> item) { m_items.push_back(std::move(item)); }

// Only the items go; m_nSelected keeps its value and may point past the list until new items are
// added.
void CGraphicDesignerBaseDlg::RemoveAllItems() { m_items.clear(); }

// An index out of range gives null, which the methods below rely on when the selection has
// outlived its item.
CCanvasItem* CGraphicDesignerBaseDlg::Item(int index) const
{
    return index >= 0 && index < GetItemCount() ? m_items[static_cast<size_t>(index)].get() : nullptr;
}

std::optional<Gdiplus::RectF> CGraphicDesignerBaseDlg::PercentRect(int index) const
{
    CCanvasItem* item = Item(index);
    std::optional<Gdiplus::RectF> rect = item ? item->GetRect() : std::nullopt;
    // The negated comparison also catches NaN. One empty side replaces both: width 0 with height
    // 30 becomes 100 by 100.
    if (rect && (!(rect->Width > kEmptyExtent) || !(rect->Height > kEmptyExtent)))
        rect->Width = rect->Height = 100;
    return rect;
}

// While rotation is off a stored angle is ignored, so the item is drawn and hit upright.
int CGraphicDesignerBaseDlg::AngleOf(int index) const
{
    CCanvasItem* item = Item(index);
    return m_bRotationEnabled && item ? item->GetAngle() : 0;
}

// The size is added to the already truncated corner, so the drawn width does not change by a pixel
// as the item moves. On a canvas 250 wide from 0, X 10.3 and width 20.2 give left 25 and right 75.
std::optional<CRect> CGraphicDesignerBaseDlg::ItemDisplayRect(int index) const
{
    const std::optional<Gdiplus::RectF> p = PercentRect(index);
    if (!p)
        return std::nullopt;
    const double cw = m_rcCanvas.Width(), ch = m_rcCanvas.Height();
    CRect r;
    r.left = ToPixel(cw * p->X / 100 + m_rcCanvas.left);
    r.right = ToPixel(cw * p->Width / 100 + r.left);
    r.top = ToPixel(ch * p->Y / 100 + m_rcCanvas.top);
    r.bottom = ToPixel(ch * p->Height / 100 + r.top);
    return r;
}

// Here each edge is worked out from the canvas by itself. The same X 10.3 and width 20.2 on 250
// pixels put the right edge at 30.5 percent, pixel 76, one beyond the drawn one.
std::optional<CRect> CGraphicDesignerBaseDlg::ItemHitRect(int index) const
{
    const std::optional<Gdiplus::RectF> p = PercentRect(index);
    if (!p)
        return std::nullopt;
    const double cw = m_rcCanvas.Width(), ch = m_rcCanvas.Height();
    return CRect(ToPixel(cw * p->X / 100 + m_rcCanvas.left), ToPixel(ch * p->Y / 100 + m_rcCanvas.top),
                 ToPixel(cw * (double(p->X) + p->Width) / 100 + m_rcCanvas.left),
                 ToPixel(ch * (double(p->Y) + p->Height) / 100 + m_rcCanvas.top));
}

// ------------------------------------------------------------ geometry

void CGraphicDesignerBaseDlg::ComputeHandleRects(const CRect& rect, CRect* handles)
{
    // The order is top row 0 to 2, middle 3 and 4, bottom row 5 to 7; HitTestHandles and
    // CursorKindAt depend on it. For (100, 50)-(200, 150) handle 4 is anchored at (200, 100) and
    // covers (197, 97)-(205, 105).
    const int midX = rect.left + rect.Width() / 2, midY = rect.top + rect.Height() / 2;
    const CPoint anchors[8] = {{rect.left, rect.top},  {midX, rect.top},       {rect.right, rect.top},
                               {rect.left, midY},      {rect.right, midY},     {rect.left, rect.bottom},
                               {midX, rect.bottom},    {rect.right, rect.bottom}};
    for (int i = 0; i < 8; ++i)
        handles[i].SetRect(anchors[i].x - 3, anchors[i].y - 3, anchors[i].x + 5, anchors[i].y + 5);
}

// Besides its result this sets m_nGrabbedEdges, which OnMouseMove reads to choose between resizing
// and moving. Where handles of a small frame overlap, the lowest index wins.
int CGraphicDesignerBaseDlg::HitTestHandles(CPoint point)
{
    for (int i = 0; i < 8; ++i) {
        if (!m_rcHandles[i].PtInRect(point))
            continue;
        // The bits are 0x10 top, 0x1 left, 0x100 right and 0x1000 bottom. Handle 5, the bottom
        // left, gives 0x1001.
        int edges = 0;
        if (i <= 2)
            edges |= 0x10;
        if (i == 0 || i == 3 || i == 5)
            edges |= 0x1;
        if (i == 2 || i == 4 || i == 7)
            edges |= 0x100;
        if (i >= 5)
            edges |= 0x1000;
        m_nGrabbedEdges = edges;
        return edges;
    }
    // No grabbed edge means that a drag begun now moves the whole frame.
    m_nGrabbedEdges = 0;
    return -1;
}

// Gives the direction in whole degrees from 0 to 359, clockwise on the screen from the positive x
// axis, because y grows downwards. The zero vector gives 0.
int CGraphicDesignerBaseDlg::PolarAngle(int dx, int dy)
{
    if (dx == 0 && dy == 0)
        return 0;
    const int a0 = dx == 0 ? (dy > 0 ? 90 : -90) : Truncate(std::atan(double(dy) / dx) * 180 / M_PI, kDegreeSlack);
    int a = a0;
    // The arctangent alone cannot tell opposite directions apart, so the signs pick the quadrant:
    // (-10, 10) has slope angle -45 and becomes 135, (-10, -10) has 45 and becomes 225, and (10,
    // -10) becomes 315.
    if (dx <= 0 && dy > 0)
        a = 180 - std::abs(a0);
    else if (dx <= 0 && dy < 0)
        a = 180 + std::abs(a0);
    else if (dx > 0 && dy <= 0)
        a = 360 - std::abs(a0);
    else if (dx < 0 && dy == 0)
        a = 180;
    // A direction along the positive x axis, or less than a degree above it, comes out as 360 and
    // is folded to 0.
    return a == 360 ? 0 : a;
}

void CGraphicDesignerBaseDlg::TurnCorners(const CRect& rect, CPoint centre, int angle, POINT* corners)
{
    // The same turn as TurnedWorld, so computed corners match the drawn ones. For (0, 0)-(100, 50)
    // about (50, 25) at 90 degrees the top-left corner lands on (75, -25).
    const double t = Radians(angle), c = std::cos(t), s = std::sin(t);
    // The corners go round the rectangle, so the polygon made of them does not cross itself;
    // GetRotationHandlePoint takes index 1 as the top right.
    const CPoint from[4] = {{rect.left, rect.top}, {rect.right, rect.top}, {rect.right, rect.bottom},
                            {rect.left, rect.bottom}};
    for (int i = 0; i < 4; ++i) {
        const double dx = from[i].x - centre.x, dy = from[i].y - centre.y;
        corners[i].x = ToPixel(centre.x + dx * c - dy * s);
        corners[i].y = ToPixel(centre.y + dx * s + dy * c);
    }
}

BOOL CGraphicDesignerBaseDlg::HitTestRotatedRect(CPoint point, const CRect& rect, CPoint centre, int angle,
                                                 CPoint* corners)
{
    POINT turned[4];
    TurnCorners(rect, centre, angle, turned);
    if (corners)
        for (int i = 0; i < 4; ++i)
            corners[i] = CPoint(turned[i].x, turned[i].y);
    // Tests run on mouse moves, so the region is deleted each time to keep GDI handles from piling
    // up. If it cannot be made, the point counts as outside, though the corners are already filled
    // in.
    HRGN region = ::CreatePolygonRgn(turned, 4, ALTERNATE);
    const BOOL inside = region && ::PtInRegion(region, point.x, point.y);
    if (region)
        ::DeleteObject(region);
    return inside;
}

CPoint CGraphicDesignerBaseDlg::GetRotationHandlePoint(const CRect& rect, CPoint centre, int angle)
{
    if (angle == 0)
        return CPoint(rect.right + 10, rect.top);
    // Only the corners are wanted here; the hit result is dropped, so the centre serves as the
    // point.
    CPoint corners[4];
    HitTestRotatedRect(centre, rect, centre, angle, corners);
    const CPoint corner = corners[1]; // the turned top-right corner
    // The turned corner is pushed outwards on the sides where it is outermost. For (0, 0)-(100,
    // 50) at 90 degrees it lies at (75, 75), greatest in both x and y, which gives (85, 85).
    bool leastX = true, mostX = true, leastY = true, mostY = true;
    for (const CPoint& p : corners) {
        leastX = leastX && corner.x <= p.x;
        mostX = mostX && corner.x >= p.x;
        leastY = leastY && corner.y <= p.y;
        mostY = mostY && corner.y >= p.y;
    }
    CPoint point = corner;
    // The step is 30 to the left but 10 to the right because the 20-pixel picture is later drawn
    // to the right of this point.
    if (leastX)
        point.x = corner.x - 30;
    if (mostX)
        point.x = corner.x + 10;
    if (leastY)
        point.y = corner.y - 30;
    if (mostY)
        point.y = corner.y + 10;
    return point;
}

int CGraphicDesignerBaseDlg::CursorKindAt(CPoint point) const
{
    // The rectangles in m_rcHandles are kept unturned, so a turned item's handles are tested about
    // the frame's centre, as they were drawn.
    const bool turned = m_bRotationEnabled && m_nItemAngle > 0;
    const CPoint centre = m_rcCurrent.CenterPoint();
    auto hit = [&](const CRect& r) {
        return turned ? HitTestRotatedRect(point, r, centre, m_nItemAngle) : r.PtInRect(point);
    };
    // Kinds by handle index: opposite corners share a diagonal, 3 for top left and bottom right, 1
    // for the other two; 2 is vertical and 4 horizontal.
    static const int kKinds[8] = {3, 2, 1, 4, 4, 1, 2, 3};
    // Tested by kind in the order 3, 2, 1, 4: the first hit wins.
    for (int kind : {3, 2, 1, 4})
        for (int i = 0; i < 8; ++i)
            if (kKinds[i] == kind && hit(m_rcHandles[i]))
                return kind;
    // The inside is tried last, otherwise it would hide the parts of the handles that lie within
    // the frame.
    return hit(m_rcCurrent) ? 5 : 0;
}

// ------------------------------------------------------------ drawing

void CGraphicDesignerBaseDlg::DrawRectWithHandles(const CRect& rect, CRect* handles, int angle, CDC* dc)
{
    // The world transform does the turning, so `handles` receives unturned rectangles. With
    // rotation on, the advanced mode is used even at angle 0.
    TurnedWorld world(dc, m_bRotationEnabled, rect, angle);
    CPen dashed(PS_DASH, 1, kSelectionColour), solid(PS_SOLID, 1, kSelectionColour);
    CPen* old = dc->SelectObject(&dashed);
    CRect frame = rect;
    DrawRectFrame(dc, &frame);
    ComputeHandleRects(rect, handles);
    dc->SelectObject(&solid);
    for (int i = 0; i < 8; ++i)
        DrawRectFrame(dc, &handles[i]);
    // The old pen goes back before the two local pens are destroyed, since a selected pen cannot
    // be deleted.
    dc->SelectObject(old);
}

void CGraphicDesignerBaseDlg::DrawItemFrames(CDC* dc)
{
    CPen dashed(PS_DASH, 1, kItemColour);
    CPen* old = dc->SelectObject(&dashed);
    for (int i = 0; i < GetItemCount(); ++i) {
        std::optional<CRect> rect = ItemDisplayRect(i);
        if (!rect)
            continue;
        const int angle = AngleOf(i);
        // Made anew for each item, so one item's turn is undone before the next is drawn.
        TurnedWorld world(dc, m_bRotationEnabled && angle != 0, *rect, angle);
        DrawRectFrame(dc, &*rect);
    }
    dc->SelectObject(old);
}

// Besides drawing, this refreshes the handles, m_rcCurrent, m_nItemAngle and the rotation handle
// that the mouse methods test against, so it has to run again after items or canvas change.
void CGraphicDesignerBaseDlg::DrawSelectionHandles(CDC* dc)
{
    // Emptied first, so that a press cannot hit an old rotation handle when the method returns
    // early.
    m_rcRotationHandle.SetRectEmpty();
    const std::optional<CRect> rect = ItemDisplayRect(m_nSelected);
    if (!rect)
        return;
    m_nItemAngle = AngleOf(m_nSelected);
    DrawRectWithHandles(*rect, m_rcHandles, m_nItemAngle, dc);
    m_rcCurrent = *rect;
    if (!m_bRotationEnabled || !m_pRotationImage)
        return;
    const CPoint p = GetRotationHandlePoint(*rect, rect->CenterPoint(), m_nItemAngle);
    m_rcRotationHandle.SetRect(p.x + 5, p.y - 5, p.x + 25, p.y + 15);
    Gdiplus::Graphics graphics(dc->GetSafeHdc());
    graphics.DrawImage(m_pRotationImage, m_rcRotationHandle.left, m_rcRotationHandle.top, 20, 20);
}

HRGN CGraphicDesignerBaseDlg::DrawRotatedOutline(const CRect& rect, CPoint centre, int angle)
{
    POINT turned[4];
    TurnCorners(rect, centre, angle, turned);
    CClientDC dc(this);
    Gdiplus::Graphics graphics(dc.GetSafeHdc());
    Gdiplus::Pen pen(Gdiplus::Color(kOutlineColour), 1);
    Gdiplus::Point points[4];
    for (int i = 0; i < 4; ++i)
        points[i] = Gdiplus::Point(turned[i].x, turned[i].y);
    graphics.DrawPolygon(&pen, points, 4);
    // The region belongs to the caller, who must delete it; it is null if GDI could not create it.
    return ::CreatePolygonRgn(turned, 4, ALTERNATE);
}

void CGraphicDesignerBaseDlg::DrawRotationMarker(CDC* dc, int left, int top, int right, int bottom, int angle)
{
    // The marker stands off the corner's circle at the item's angle,
    // counter-clockwise from the positive x axis.
    const CRect rect(left, top, right, bottom);
    const CPoint centre = rect.CenterPoint();
    // The radius runs from the centre to the top-right corner. For (0, 0)-(80, 60) it is 50, and
    // at 90 degrees the point is (40, -20), with the square at (45, -25)-(65, -5).
    const double r = std::hypot(double(right - centre.x), double(top - centre.y)), t = Radians(angle);
    const CPoint p(ToPixel(centre.x + r * std::cos(t)), ToPixel(centre.y - r * std::sin(t)));
    CRect square(p.x + 5, p.y - 5, p.x + 25, p.y + 15);
    CPen dotted(PS_DOT, 1, kMarkerColour);
    CPen* old = dc->SelectObject(&dotted);
    DrawRectFrame(dc, &square);
    dc->SelectObject(old);
}

void CGraphicDesignerBaseDlg::SwapSelectionFrame(int oldIndex, int newIndex)
{
    CClientDC dc(this);
    // Inverting the same pixels twice restores them, so the old frame is removed by drawing it
    // once more.
    const int mode = dc.SetROP2(R2_NOT);
    // A scratch array for the frame being erased, so that m_rcHandles takes just the new frame's
    // handles.
    CRect handles[8];
    const std::optional<CRect> was = ItemHitRect(oldIndex);
    if (was && !m_rcPrevious.IsRectNull()) {
        // Inverted again at the angle it was drawn with.
        DrawRectWithHandles(*was, handles, m_nItemAngle, &dc);
        m_rcPrevious.SetRectEmpty();
    }
    if (const std::optional<CRect> now = ItemHitRect(newIndex)) {
        m_nItemAngle = AngleOf(newIndex);
        DrawRectWithHandles(*now, m_rcHandles, m_nItemAngle, &dc);
        m_rcCurrent = m_rcPrevious = *now;
    }
    dc.SetROP2(mode);
}

// ------------------------------------------------------------ the mouse

void CGraphicDesignerBaseDlg::OnLButtonDown(UINT, CPoint point)
{
    if (!m_bEditEnabled)
        return;
    m_bDragging = FALSE;
    m_ptLast = point;
    // The rotation picture lies over the frames: a press on it turns the
    // selected item and picks nothing.
    if (m_bRotationEnabled && !m_rcRotationHandle.IsRectEmpty() && m_rcRotationHandle.PtInRect(point) &&
        PercentRect(m_nSelected)) {
        // The turn follows in OnMouseMove and is stored on release; the capture makes sure that a
        // release outside the window still arrives.
        m_bRotating = TRUE;
        SetCapture();
        return;
    }
    // Handles come before items, so a handle lying over another item still resizes the selected
    // one. A miss also clears the grabbed edges, which turns the drag below into a move.
    if (HitTestHandles(point) != -1) {
        SetCapture();
        m_bDragging = TRUE;
        return;
    }
    // The innermost of nested items under the point wins, and of items that
    // merely overlap the later one.
    CRect best = m_rcCanvas;
    // Starts from the present selection, so a press on empty canvas does not deselect.
    int candidate = m_nSelected;
    for (int i = 0; i < GetItemCount(); ++i) {
        const std::optional<CRect> rect = ItemHitRect(i);
        if (!rect || !rect->PtInRect(point))
            continue;
        // After an item at (50, 50)-(100, 100), a later one at (0, 0)-(200, 200) is passed over
        // because the best so far lies inside it; one that only partly overlaps replaces it.
        if (IsRectInsideRect(&*rect, &best) || !IsRectInsideRect(&best, &*rect)) {
            best = *rect;
            candidate = i;
            SetCapture();
            m_bDragging = TRUE;
        }
    }
    if (candidate != m_nSelected)
        SwapSelectionFrame(m_nSelected, candidate);
    m_nSelected = candidate;
}

void CGraphicDesignerBaseDlg::OnMouseMove(UINT, CPoint point)
{
    if (!m_bEditEnabled)
        return;
    if (m_bDragging) {
        // Movement is counted from the last point, so m_ptLast advances with each step. The item
        // itself is not written until the button is released.
        const int dx = point.x - m_ptLast.x, dy = point.y - m_ptLast.y;
        if (m_nGrabbedEdges == 0) {
            m_rcCurrent.OffsetRect(dx, dy);
        } else {
            // With 0x1001, the bottom-left handle, the left edge follows dx and the bottom edge
            // dy. Edges may cross here; StoreCurrentFrame puts them in order.
            if (m_nGrabbedEdges & 0x10)
                m_rcCurrent.top += dy;
            if (m_nGrabbedEdges & 0x1)
                m_rcCurrent.left += dx;
            if (m_nGrabbedEdges & 0x100)
                m_rcCurrent.right += dx;
            if (m_nGrabbedEdges & 0x1000)
                m_rcCurrent.bottom += dy;
        }
        CClientDC dc(this);
        // Drawing a frame twice in this mode restores the pixels, so no repaint is needed during
        // the drag.
        const int mode = dc.SetROP2(R2_NOTXORPEN);
        CRect handles[8];
        // The frame drawn last goes at the angle it was drawn with.
        if (!m_rcPrevious.IsRectNull())
            DrawRectWithHandles(m_rcPrevious, handles, m_nItemAngle, &dc);
        DrawRectWithHandles(m_rcCurrent, m_rcHandles, m_nItemAngle, &dc);
        dc.SetROP2(mode);
        // Kept as the frame to erase at the next move.
        m_rcPrevious = m_rcCurrent;
        m_ptLast = point;
        return;
    }
    if (m_bRotating) {
        CClientDC dc(this);
        const int mode = dc.SetROP2(R2_NOTXORPEN);
        CRect handles[8];
        if (!m_rcRotationTrail.IsRectEmpty())
            DrawRectWithHandles(m_rcCurrent, handles, m_nLiveAngle, &dc);
        // The preview turns with the pointer's slope seen from the centre.
        const CPoint centre = m_rcCurrent.CenterPoint();
        const int dx = point.x - centre.x, dy = point.y - centre.y;
        // The range -90 to 90 is enough for a preview, since a rectangle turned by a further 180
        // degrees has the same outline: (-10, 10) gives -45, which looks like 135. EndRotation
        // works out the stored angle separately.
        const int preview = dx == 0 ? (dy == 0 ? 0 : (dy > 0 ? 90 : -90))
                                    : Truncate(std::atan(double(dy) / dx) * 180 / M_PI, kDegreeSlack);
        DrawRectWithHandles(m_rcCurrent, handles, preview, &dc);
        dc.SetROP2(mode);
        m_nLiveAngle = preview;
        // A non-empty trail marks that a preview is on the screen and must be erased at the next
        // move.
        m_rcRotationTrail = m_rcRotationHandle;
        return;
    }
    // Indexed by the result of CursorKindAt, so the order must match its kinds; 0 is no hit and 5
    // the inside of the frame.
    static const LPCSTR kCursors[6] = {IDC_ARROW, IDC_SIZENESW, IDC_SIZENS, IDC_SIZENWSE, IDC_SIZEWE, IDC_SIZEALL};
    const int kind = CursorKindAt(point);
    if (kind != m_nCursorKind)
        ::SetCursor(::LoadCursor(nullptr, kCursors[kind]));
}

void CGraphicDesignerBaseDlg::OnLButtonUp(UINT, CPoint point)
{
    ::ReleaseCapture();
    if (!m_bEditEnabled)
        return;
    // The frame is stored before the drag state is cleared. StoreCurrentFrame uses the selected
    // item unchecked, hence the test here. A click without movement stores its frame too.
    if ((HitTestHandles(point) != -1 || m_bDragging) && Item(m_nSelected))
        StoreCurrentFrame();
    // Left set for the derived canvas, which repaints and then clears it.
    if (m_bDragging)
        m_bChanged = TRUE;
    m_nGrabbedEdges = 0;
    m_bDragging = FALSE;
    // Otherwise the next drag would first try to erase a frame that is no longer on the screen.
    m_rcPrevious.SetRectEmpty();
    if (m_bRotationEnabled && m_bRotating)
        EndRotation(point);
}

void CGraphicDesignerBaseDlg::StoreCurrentFrame()
{
    // Without a canvas there is nothing to measure in percent.
    const double cw = m_rcCanvas.Width(), ch = m_rcCanvas.Height();
    // Also keeps the divisions below from dividing by zero.
    if (cw <= 0 || ch <= 0)
        return;
    // An edge dragged past its opposite makes the other side of the box.
    CRect frame = m_rcCurrent;
    frame.NormalizeRect();
    // With the canvas at (10, 40), 200 by 100, a frame (60, 60)-(110, 90) becomes X 25, Y 20,
    // width 25 and height 30.
    const Gdiplus::RectF percent(float((frame.left - m_rcCanvas.left) * 100.0 / cw),
                                 float((frame.top - m_rcCanvas.top) * 100.0 / ch), float(frame.Width() * 100.0 / cw),
                                 float(frame.Height() * 100.0 / ch));
    const Gdiplus::RectF* stored = Item(m_nSelected)->SetRect(percent);
    CWnd* parent = GetParent();
    // The message is sent, not posted, so the pointer is still valid while the parent handles it.
    // A null result, where nothing was written, is not announced.
    if (stored && parent)
        parent->SendMessage(kMsgCanvasItemChanged, static_cast<WPARAM>(m_nSelected), reinterpret_cast<LPARAM>(stored));
}

void CGraphicDesignerBaseDlg::EndRotation(CPoint point)
{
    const CPoint centre = m_rcCurrent.CenterPoint();
    int a = PolarAngle(point.x - centre.x, point.y - centre.y);
    const int b = PolarAngle(m_rcCurrent.Width(), m_rcCurrent.Height());
    // Adding a full turn keeps the difference from going negative: 0 against 45 gives 315. The
    // result lies in 0 to 359.
    if (a < b)
        a += 360;
    int angle = a - b;
    if (angle < 0)
        angle += 360;
    if (angle >= 360)
        angle -= 360;
    // Unlike a move or resize, a turn sends the parent no message.
    if (CCanvasItem* item = Item(m_nSelected))
        item->SetAngle(angle);
    m_rcRotationTrail.SetRectEmpty();
    m_bRotating = FALSE;
    const int halfW = m_rcCurrent.Width() / 2, halfH = m_rcCurrent.Height() / 2;
    // Half the diagonal covers the frame at whatever angle, and the extra 50 pixels take in the
    // handles and the rotation picture. An 80 by 60 frame gives 50 + 50 = 100 pixels each way.
    const int reach = static_cast<int>(std::sqrt(double(halfW) * halfW + double(halfH) * halfH)) + 50;
    const CRect around(centre.x - reach, centre.y - reach, centre.x + reach, centre.y + reach);
    // The repaint clears the last preview and draws the item at its new angle.
    InvalidateRect(&around, TRUE);
}
