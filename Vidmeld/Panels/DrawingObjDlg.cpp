/*
 * Paints the current image document on a canvas window and turns mouse and menu input into changes
 * to its layers. Places and marks are kept in percent of the client area, with ToPercent and
 * ToPixels converting at the edges. Messages to the view rebuild the editable item or invalidate a
 * part, and DrawCanvas then puts ground, marks, layers, frames and handles in that order. The
 * editable item and the shape menu remember a document and a layer index, not the layer itself,
 * and look the layer up again, because the current document can change between messages.
 */
#include "Vidmeld/Panels/DrawingObjDlg.h"

#include "Platform/Kernel/HeldInt.h"
#include "ReUse/kvtTimeline/ProjectMessages.h"
#include "Vidmeld/ImageEditor/VidmeldProjMan.h"
#include "Vidmeld/ImageEditor/Vidmeld_Tools.h"
#include "Vidmeld/Panels/CalloutStyle.h"
#include "Vidmeld/Panels/Callout_SelShapeDlg.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/res/resource.h"

#include <cmath>
#include <cstring>

namespace {

// wParam the item mode: 2 edits the current layer, another value nothing.
constexpr UINT kMsgLayerItemMode = kViewMessageBase + 4002;
// The tools page's index among the task pages, and its mark tool.
constexpr int kToolsPage = 2;
constexpr int kMarkTool = 1;

// `origin` plus the whole pixels of `percent` of `extent`, measured in single
// precision as the canvas always has; the pixels and the sum are held to an
// int (NaN counts no pixels): a layer's place comes from its file and may
// hold any float.
LONG PercentPixels(LONG origin, LONG extent, float percent)
{
    // With origin 10, extent 640 and 25 percent this is 10 + 160 = 170. The sum is made in double,
    // so it cannot overflow an int before it is held.
    return HeldInt32(double(origin) + HeldInt32(static_cast<float>(extent) * percent / 100.0f));
}

// A layer of the current document as the canvas's item, found by index on
// every access: once the document or the layer is gone it reads as nothing.
class CLayerItem : public CCanvasItem {
public:
    // The index is fixed when the item is made: a later change of the current layer does not move
    // it, so the canvas must build a new item, as ShowLayerItem does.
    CLayerItem(CVidmeldProjMan* document, int index) : m_document(document), m_index(index) {}
    std::optional<Gdiplus::RectF> GetRect() const override
    {
        const ImageLayer* layer = Layer();
        if (!layer)
            return std::nullopt;
        return Gdiplus::RectF(layer->rcPos[0], layer->rcPos[1], layer->rcPos[2], layer->rcPos[3]);
    }
    const Gdiplus::RectF* SetRect(const Gdiplus::RectF& rect) override
    {
        ImageLayer* layer = Layer();
        if (!layer)
            return nullptr;
        layer->rcPos[0] = rect.X;
        layer->rcPos[1] = rect.Y;
        layer->rcPos[2] = rect.Width;
        layer->rcPos[3] = rect.Height;
        // The place is written straight into the layer, so the document has to be told afterwards;
        // SetAngle does the same.
        m_document->LayerChanged(layer);
        m_stored = rect;
        // Points into this item, so it holds only while the item lives and shows the rectangle
        // stored last. Null means that the layer was gone and nothing was written.
        return &m_stored;
    }
    int GetAngle() const override
    {
        const ImageLayer* layer = Layer();
        return layer ? layer->nAngle : 0;
    }
    void SetAngle(int degrees) override
    {
        if (ImageLayer* layer = Layer()) {
            layer->nAngle = degrees;
            m_document->LayerChanged(layer);
        }
    }

private:
    // The pointers are compared before the document is used: one that is no longer current is
    // never dereferenced. Items are made only with a document that is not null.
    ImageLayer* Layer() const { return m_document == g_pCurVidmeldProjMan ? m_document->GetLayer(m_index) : nullptr; }
    CVidmeldProjMan* m_document;
    int m_index;
    Gdiplus::RectF m_stored;
};

} // namespace

BEGIN_MESSAGE_MAP(CDrawingObjDlg, CGraphicDesignerBaseDlg)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_RBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_DRAWITEM()
    ON_WM_MEASUREITEM()
    ON_MESSAGE(kMsgDecorChanged, OnDecorChanged)
    ON_MESSAGE(kMsgRepaintRect, OnRepaintRect)
    ON_MESSAGE(kMsgLayerSelected, OnLayerSelected)
    ON_MESSAGE(kMsgLayerItemMode, OnItemMode)
    ON_MESSAGE(kMsgLayerRedraw, OnLayerRedraw)
END_MESSAGE_MAP()

CDrawingObjDlg::CDrawingObjDlg(CWnd* parent) : CGraphicDesignerBaseDlg(IDD_DRAWINGOBJ, parent) {}

BOOL CDrawingObjDlg::OnInitDialog()
{
    CGraphicDesignerBaseDlg::OnInitDialog();
    // Registers the canvas for the manager's view notices, which the ON_MESSAGE entries above
    // take.
    if (CQorEditorApp* app = QorApp())
        app->m_projManager.AddView(m_hWnd);
    GetClientRect(&m_rcCanvas);
    return TRUE;
}

bool CDrawingObjDlg::PolylineMode()
{
    CQorEditorApp* app = QorApp();
    return app && app->m_nCurrentPage == kToolsPage && g_nCurrentTool == kMarkTool;
}

Gdiplus::PointF CDrawingObjDlg::ToPercent(CPoint point) const
{
    CRect client;
    GetClientRect(&client);
    // An empty client area would divide by zero below; every point then counts as the top left
    // corner.
    if (client.Width() <= 0 || client.Height() <= 0)
        return Gdiplus::PointF(0, 0);
    // In a client area 640 wide, x = 320 gives 50. A point outside the area gives less than 0 or
    // more than 100; nothing is clamped here.
    return Gdiplus::PointF(100.0f * static_cast<float>(point.x) / static_cast<float>(client.Width()),
                           100.0f * static_cast<float>(point.y) / static_cast<float>(client.Height()));
}

CPoint CDrawingObjDlg::ToPixels(const Gdiplus::PointF& percent) const
{
    CRect client;
    GetClientRect(&client);
    return ToPixels(percent, client);
}

// Takes the rectangle from the caller, so painting can map marks into an area that does not start
// at 0, 0: its left and top are added to the result.
CPoint CDrawingObjDlg::ToPixels(const Gdiplus::PointF& percent, const CRect& client)
{
    return CPoint(PercentPixels(client.left, client.Width(), percent.X),
                  PercentPixels(client.top, client.Height(), percent.Y));
}

// ---- Painting ----

void CDrawingObjDlg::DrawCanvas(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    DrawCanvas(dc, client);
}

void CDrawingObjDlg::DrawCanvas(CDC* dc, const CRect& client)
{
    // Only the damaged part (the paint's clip box) is drawn, at every step,
    // as a drawing of the whole canvas draws it.
    CRect damage;
    // If the clip box cannot be had, the whole client rectangle is drawn rather than nothing.
    if (::GetClipBox(dc->GetSafeHdc(), &damage) == ERROR)
        damage = client;
    damage.IntersectRect(&damage, &client);
    if (damage.IsRectEmpty())
        return;
    // The damage in the picture's pixels.
    CRect inPicture = damage;
    // The layers' picture starts at 0, 0 wherever the client rectangle lies: with client.left =
    // 20, damage from x = 50 becomes x = 30 in the picture.
    inPicture.OffsetRect(-client.left, -client.top);
    const bool whole = inPicture == CRect(0, 0, client.Width(), client.Height());
    const RECT* layerDamage = whole ? nullptr : static_cast<const RECT*>(&inPicture);
    // An opaque picture over the whole canvas hides the ground and the
    // marks: it and the pictures over it, drawn straight onto the context,
    // put the pixels the way through the layers' picture would.
    CVidmeldProjMan* document = g_pCurVidmeldProjMan;
    // False means that nothing hid the ground, or that the straight way was not taken, and the
    // layers go through the kept picture instead.
    if (!document || !document->DrawLayersStraight(dc->GetSafeHdc(), client.TopLeft(), client.Width(),
                                                  client.Height(), layerDamage)) {
        DrawGroundAndLayers(dc, client, damage, inPicture, layerDamage);
    }
    // Frames and handles come last on both ways, so that no layer covers them.
    DrawItemFrames(dc);
    DrawSelectionHandles(dc);
}

void CDrawingObjDlg::DrawGroundAndLayers(CDC* dc, const CRect& client, const CRect& damage, const CRect& inPicture,
                                         const RECT* layerDamage)
{
    // The grey ground through GDI: the same pixels as an opaque fill of
    // the graphics, in one pass.
    HBRUSH grey = ::CreateSolidBrush(RGB(128, 128, 128));
    ::FillRect(dc->GetSafeHdc(), &damage, grey);
    ::DeleteObject(grey);
    Gdiplus::Graphics graphics(dc->GetSafeHdc());
    if (PolylineMode() && !m_marks.empty()) {
        Gdiplus::Pen blue(Gdiplus::Color(255, 0, 0, 255), 1.0f);
        blue.SetDashStyle(Gdiplus::DashStyleDash);
        // The first pass draws from the first mark to itself; each later one starts where the last
        // ended, so the marks form one connected line.
        CPoint from = ToPixels(m_marks.front(), client);
        for (const Gdiplus::PointF& mark : m_marks) {
            const CPoint to = ToPixels(mark, client);
            graphics.DrawLine(&blue, from.x, from.y, to.x, to.y);
            from = to;
        }
    }
    if (!g_pCurVidmeldProjMan)
        return;
    // Without memory for the picture the layers are left out of this paint, while the ground and
    // marks already drawn stay.
    if (Gdiplus::Bitmap* picture = ClearLayersPicture(client.Width(), client.Height(), inPicture)) {
        g_pCurVidmeldProjMan->DrawLayers(
            dc, picture, 0, 0, 0,
            Gdiplus::RectF(0, 0, static_cast<float>(client.Width()), static_cast<float>(client.Height())), -1, 0,
            layerDamage);
        // Source and target have the same size, so the pixels are copied unscaled, and only within
        // the damage. Where the picture is transparent, the ground and marks show through.
        graphics.DrawImage(picture, Gdiplus::Rect(damage.left, damage.top, damage.Width(), damage.Height()),
                           inPicture.left, inPicture.top, inPicture.Width(), inPicture.Height(), Gdiplus::UnitPixel);
    }
}

Gdiplus::Bitmap* CDrawingObjDlg::ClearLayersPicture(int width, int height, const CRect& part)
{
    // The kept picture serves again only at exactly the same size. Another size, or a lock that
    // fails, falls through to a new picture.
    Gdiplus::Bitmap* picture = m_pLayersPicture.get();
    if (picture && picture->GetWidth() == UINT(width) && picture->GetHeight() == UINT(height)) {
        // Transparent black again, as a new picture is.
        Gdiplus::BitmapData rows{};
        Gdiplus::Rect box(part.left, part.top, part.Width(), part.Height());
        if (picture->LockBits(&box, Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB, &rows) == Gdiplus::Ok) {
            // Rows are cleared one by one because Stride may be more than the box's width in
            // bytes: a box 10 pixels wide clears 40 bytes in each row and leaves the pixels beside
            // it alone.
            for (int y = 0; y < box.Height; ++y)
                std::memset(static_cast<BYTE*>(rows.Scan0) + static_cast<ptrdiff_t>(y) * rows.Stride, 0,
                            static_cast<size_t>(box.Width) * 4);
            picture->UnlockBits(&rows);
            return picture;
        }
    }
    // The old picture is freed before the new one is made, so the two never take memory together.
    m_pLayersPicture.reset();
    auto fresh = std::make_unique<Gdiplus::Bitmap>(width, height, PixelFormat32bppARGB);
    // GDI+ reports a failed construction through the status, not an exception. The member is set
    // only after this test, so after a failure it stays null and the next paint tries again.
    if (fresh->GetLastStatus() != Gdiplus::Ok || fresh->GetWidth() != UINT(width))
        return nullptr;
    m_pLayersPicture = std::move(fresh);
    return m_pLayersPicture.get();
}

void CDrawingObjDlg::OnPaint()
{
    CPaintDC dc(this);
    DrawCanvas(&dc);
}

// The paint puts every pixel of the damage (the ground or an opaque
// picture over the canvas): an erase first would only be painted over.
BOOL CDrawingObjDlg::OnEraseBkgnd(CDC*) { return TRUE; }

// Draws at once instead of waiting for WM_PAINT. The clip box of a client context is the visible
// client area, not the invalid part, so all that can be seen of the canvas is drawn.
void CDrawingObjDlg::RepaintNow()
{
    if (!GetSafeHwnd())
        return;
    CClientDC dc(this);
    DrawCanvas(&dc);
}

void CDrawingObjDlg::OnSize(UINT, int, int)
{
    GetClientRect(&m_rcCanvas);
}

// ---- The editable item ----

void CDrawingObjDlg::ShowLayerItem(int index)
{
    m_nLayerSelection = index;
    // The old item goes first, so when one of the tests below fails the canvas is left without an
    // item. With 3 layers, indexes 0 and 1 can pass and 2, the bottom one, cannot.
    RemoveAllItems();
    CVidmeldProjMan* document = g_pCurVidmeldProjMan;
    // The bottom layer (the last) never becomes an item.
    if (document && index < document->LayerCount() - 1) {
        const ImageLayer* layer = document->GetCurrentLayer();
        if (layer && layer->bVisible && m_bEditEnabled) {
            // The layer turns by the handle beside its frame.
            if (CQorEditorApp* app = QorApp()) {
                m_bRotationEnabled = TRUE;
                m_pRotationImage = app->m_pImgCanvas;
            }
            // The item wraps the document's current layer, while `index` only serves the test
            // above: the document must have made that layer current before this is called.
            AddItem(std::make_unique<CLayerItem>(document, document->m_nCurLayer));
        }
    }
    RepaintNow();
}

LRESULT CDrawingObjDlg::OnLayerSelected(WPARAM, LPARAM lParam)
{
    ShowLayerItem(static_cast<int>(lParam));
    return 0;
}

LRESULT CDrawingObjDlg::OnDecorChanged(WPARAM, LPARAM)
{
    m_bRotationEnabled = TRUE;
    if (CQorEditorApp* app = QorApp())
        m_pRotationImage = app->m_pImgCanvas;
    // Built from m_nSelected here, not from the message's parameters; when no layer has that
    // index, the canvas stays without an item.
    RemoveAllItems();
    if (g_pCurVidmeldProjMan && g_pCurVidmeldProjMan->GetLayer(m_nSelected))
        AddItem(std::make_unique<CLayerItem>(g_pCurVidmeldProjMan, m_nSelected));
    RepaintNow();
    return 0;
}

LRESULT CDrawingObjDlg::OnItemMode(WPARAM wParam, LPARAM)
{
    m_nItemMode = static_cast<int>(wParam);
    // The flag must be set before ShowLayerItem runs, since that adds an item only while editing
    // is enabled.
    m_bEditEnabled = m_nItemMode == 2;
    if (m_bEditEnabled && g_pCurVidmeldProjMan)
        ShowLayerItem(g_pCurVidmeldProjMan->m_nCurLayer);
    return 0;
}

LRESULT CDrawingObjDlg::OnRepaintRect(WPARAM, LPARAM lParam)
{
    // lParam carries a pointer, so the rectangle must live until this handler has run: the message
    // is to be sent, not posted. A null pointer invalidates the whole client area.
    InvalidateRect(reinterpret_cast<const RECT*>(lParam), FALSE);
    return 0;
}

LRESULT CDrawingObjDlg::OnLayerRedraw(WPARAM, LPARAM)
{
    const ImageLayer* layer = g_pCurVidmeldProjMan ? g_pCurVidmeldProjMan->GetCurrentLayer() : nullptr;
    if (!layer) {
        Invalidate(FALSE);
        return 0;
    }
    CRect client;
    GetClientRect(&client);
    const CPoint topLeft = ToPixels(Gdiplus::PointF(layer->rcPos[0], layer->rcPos[1]));
    // The far edges are measured from the near ones: a layer at 10 percent, 50 percent wide, in a
    // client area 640 wide runs from 64 to 64 + 320 = 384.
    const CRect pixels(topLeft.x, topLeft.y,
                       PercentPixels(topLeft.x, client.Width(), layer->rcPos[2]),
                       PercentPixels(topLeft.y, client.Height(), layer->rcPos[3]));
    InvalidateRect(&pixels, FALSE);
    return 0;
}

// ---- The mouse ----

CRect CDrawingObjDlg::CurrentLayerReach() const
{
    CRect client;
    GetClientRect(&client);
    const ImageLayer* layer = g_pCurVidmeldProjMan ? g_pCurVidmeldProjMan->GetCurrentLayer() : nullptr;
    if (!layer || layer->nKind != 0)
        return client;
    const float* pos = layer->rcPos;
    const CPoint a = ToPixels(Gdiplus::PointF(pos[0], pos[1]));
    const CPoint b = ToPixels(Gdiplus::PointF(pos[0] + pos[2], pos[1] + pos[3]));
    CRect rect(a.x, a.y, b.x, b.y);
    // A negative width or height would put right before left or bottom before top, and the
    // inflating below would then shrink the rectangle.
    rect.NormalizeRect();
    if (layer->nAngle % 360 != 0) {
        const CPoint centre = rect.CenterPoint();
        // Half the diagonal reaches the corners at any angle: 60 by 80 pixels has the diagonal
        // 100, so the radius is 50 + 1. The 1 makes up for the fraction that the cast drops.
        const int radius = static_cast<int>(std::hypot(double(rect.Width()), double(rect.Height())) / 2) + 1;
        rect.SetRect(centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius);
    }
    // The frame's handles and the turning handle beside it.
    constexpr int kHandlesReach = 48;
    rect.InflateRect(kHandlesReach, kHandlesReach);
    return rect;
}

void CDrawingObjDlg::DrawBand(const Gdiplus::PointF& from, const Gdiplus::PointF& to)
{
    CClientDC dc(this);
    CPen pen(PS_DASH, 1, RGB(0, 0, 255));
    CPen* old = dc.SelectObject(&pen);
    // With this mode, drawing the same line a second time brings back the pixels under it, so a
    // band is removed by drawing it again with the same ends and no repaint is needed.
    const int mode = dc.SetROP2(R2_NOTXORPEN);
    const CPoint a = ToPixels(from), b = ToPixels(to);
    dc.MoveTo(a);
    dc.LineTo(b);
    dc.SetROP2(mode);
    // The old pen must be back in the context before `pen` is destroyed, because GDI does not
    // delete a selected object.
    dc.SelectObject(old);
}

void CDrawingObjDlg::OnLButtonDown(UINT flags, CPoint point)
{
    // Kept in percent, so that the press and its mark hold their place in the picture when the
    // canvas changes size.
    m_ptPress = ToPercent(point);
    m_marks.push_back(m_ptPress);
    CGraphicDesignerBaseDlg::OnLButtonDown(flags, point);
}

void CDrawingObjDlg::OnMouseMove(UINT flags, CPoint point)
{
    if (!PolylineMode()) {
        CGraphicDesignerBaseDlg::OnMouseMove(flags, point);
        return;
    }
    // A negative X means not set: the band's end starts at -1 and the press at -1000, so moves
    // before the first press draw nothing.
    if (m_ptBandEnd.X >= 0)
        DrawBand(m_ptPress, m_ptBandEnd);
    if (m_ptPress.X >= 0) {
        m_ptBandEnd = ToPercent(point);
        DrawBand(m_ptPress, m_ptBandEnd);
    }
}

void CDrawingObjDlg::OnLButtonUp(UINT flags, CPoint point)
{
    if (PolylineMode()) {
        m_ptBandEnd = ToPercent(point);
        // In polyline mode a press and its release each add a mark, so one drag gives both ends of
        // a line. The base class does not see this release.
        m_marks.push_back(m_ptBandEnd);
        return;
    }
    // Must be measured before the base class handles the release, which may give the layer its new
    // place; afterwards the old area could no longer be found.
    const CRect before = CurrentLayerReach();
    CGraphicDesignerBaseDlg::OnLButtonUp(flags, point);
    if (m_bChanged) {
        // The layer's old and new places are painted again, nothing more.
        InvalidateRect(&before, FALSE);
        const CRect after = CurrentLayerReach();
        InvalidateRect(&after, FALSE);
        // Both areas are invalid by now, so they are painted together in one pass. Clearing
        // m_bChanged then keeps a later release without a change from painting again.
        UpdateWindow();
        m_bChanged = FALSE;
    }
    m_bDragging = FALSE;
}

// A double click on the current shape layer opens its properties: its
// text is typed there.
void CDrawingObjDlg::OnLButtonDblClk(UINT, CPoint point)
{
    CVidmeldProjMan* document = g_pCurVidmeldProjMan;
    ImageLayer* layer = document ? document->GetCurrentLayer() : nullptr;
    if (PolylineMode() || !layer || layer->nKind != 1 || !layer->pData)
        return;
    const CPoint topLeft = ToPixels(Gdiplus::PointF(layer->rcPos[0], layer->rcPos[1]));
    const CPoint bottomRight =
        ToPixels(Gdiplus::PointF(layer->rcPos[0] + layer->rcPos[2], layer->rcPos[1] + layer->rcPos[3]));
    if (!CRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y).PtInRect(point))
        return;
    // The dialog runs its own message loop, in which the document or the current layer may change.
    // The document is compared first, so that it is used only if it is still the current one.
    if (CVidmeld_Tools::EditShapeLayer(layer, this) && document == g_pCurVidmeldProjMan &&
        document->GetCurrentLayer() == layer) {
        document->LayerChanged(layer);
        RepaintNow();
    }
}

// ---- The shape menu ----

CalloutItem* CDrawingObjDlg::ShapeUnderEdit() const
{
    // Tests the pointer saved by OnRButtonUp against the current document before using it, so a
    // document that is no longer current is not touched.
    if (!m_pShapeDocument || m_pShapeDocument != g_pCurVidmeldProjMan || !m_pShapeData)
        return nullptr;
    const ImageLayer* layer = m_pShapeDocument->GetLayer(m_nShapeLayer);
    // The same layer still: a shape holding the record it held.
    if (!layer || layer->nKind != 1 || layer->pData != m_pShapeData)
        return nullptr;
    return static_cast<CalloutItem*>(layer->pData);
}

void CDrawingObjDlg::OnRButtonUp(UINT, CPoint point)
{
    if (PolylineMode())
        return;
    CVidmeldProjMan* document = g_pCurVidmeldProjMan;
    const ImageLayer* layer = document ? document->GetCurrentLayer() : nullptr;
    if (!layer || !layer->pData || layer->nKind != 1)
        return;
    // Document, index and record are saved together: ShapeUnderEdit needs all three to tell, when
    // the command arrives, whether the menu's layer is still the same.
    m_pShapeDocument = document;
    m_nShapeLayer = document->m_nCurLayer;
    m_pShapeData = layer->pData;
    CPoint screen = point;
    ClientToScreen(&screen);
    // The menu opens at a screen position, hence the conversion above. The function passed in
    // trims the popup before it is shown.
    TrackCalloutMenu(this, IDR_CALLOUT_SHAPE, screen.x, screen.y, [](CMenu* popup) {
        // Only "Effect" stays: the shape, border and filling come from the
        // tools page.
        for (int i = 0; i < 3; ++i)
            popup->RemoveMenu(0, MF_BYPOSITION);
        // Each removal moves the later entries up by one: after the three above, position 6 is the
        // entry that was at position 9 at first.
        popup->RemoveMenu(6, MF_BYPOSITION);
    });
}

bool CDrawingObjDlg::TakeShapeCommand(UINT id)
{
    // Ids up to 33000 and the add command are not the shape menu's; false lets OnCommand pass them
    // to the base class.
    if (id <= 33000 || id == ID_CALLOUT_ADD)
        return false;
    CalloutItem* shape = ShapeUnderEdit();
    if (!shape)
        return false;
    CQorEditorApp* app = QorApp();
    CVidmeldProjMan* document = m_pShapeDocument;
    bool layerSelected = false;
    if (id == ID_CALLOUT_SELSHAPE) {
        if (!app)
            return true;
        CCallout_SelShapeDlg gallery(this);
        gallery.m_pShapeColumns = &app->m_projManager.m_shapeColumns;
        const CStringArray& ids = app->m_projManager.m_shapeIds;
        const CStringArray& paths = app->m_projManager.m_shapePaths;
        // The shape is looked up again after the gallery closes, because its message loop may have
        // removed the layer and the old pointer would dangle. The chosen index must also lie
        // within the id list.
        if (gallery.DoModal() == IDOK && (shape = ShapeUnderEdit()) != nullptr && gallery.m_nSelShape < ids.GetSize()) {
            const int k = gallery.m_nSelShape;
            // The path list may be shorter than the id list; a shape without a path gets an empty
            // string instead of a read past the end.
            shape->SetSvgPath(k < paths.GetSize() ? paths[k] : CString());
            shape->record.SetKindIdentifier(ids[k].Left(36));
            layerSelected = true;
        }
    } else {
        // Only a changed gradient filling asks for the layer to be selected anew; every other
        // style command leaves it at the redraw notice below.
        layerSelected = ApplyCalloutStyle(id, *shape, this) == CalloutStyleResult::kChanged && id == ID_CALLOUT_GRADIENTFILL;
    }
    if (ImageLayer* layer = document->GetLayer(m_nShapeLayer))
        document->LayerChanged(layer);
    if (app) {
        // Sent before the redraw notice: this canvas answers it in OnLayerSelected by building its
        // item again, and the redraw then only invalidates the layer's rectangle.
        if (layerSelected)
            app->m_projManager.NotifyViews(kMsgLayerSelected, 0, document->m_nCurLayer);
        app->m_projManager.NotifyViews(kMsgLayerRedraw, 0, document->m_nCurLayer);
    }
    // Also true when the user cancelled or nothing changed: the command was the shape menu's, and
    // the base class must not handle it a second time.
    return true;
}

BOOL CDrawingObjDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The low word holds the command id; the high word, the notification code, plays no part in
    // the choice.
    if (TakeShapeCommand(LOWORD(wParam)))
        return TRUE;
    return CGraphicDesignerBaseDlg::OnCommand(wParam, lParam);
}

void CDrawingObjDlg::OnDrawItem(int id, LPDRAWITEMSTRUCT item)
{
    if (CQorEditorApp* app = QorApp())
        app->DrawMenuItem(id, item);
}

void CDrawingObjDlg::OnMeasureItem(int id, LPMEASUREITEMSTRUCT item)
{
    if (CQorEditorApp* app = QorApp())
        app->MeasureMenuItem(id, item);
}
