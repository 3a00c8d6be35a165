// The canvas dialog base: a list of items (rectangles kept in percent of a
// canvas rectangle, each with an angle) shown as frames; a click selects
// one, and the selected item is moved or resized with the mouse through
// eight handles and, where the subclass allows it, turned about its centre
// with the rotation picture. The edited values go back into the items on
// release, and the parent hears of it (WM_USER+6001). The subclass paints
// its background, sets the canvas rectangle and fills the item list.
#pragma once

#include "Platform/Afx/AfxDialog.h"
#include "Platform/Afx/AfxGdi.h"
#include "Platform/GdiPlus/GdiPlus.h"

#include <memory>
#include <optional>
#include <vector>

// Sent to the parent when a release has stored an item's rectangle: wParam
// the item's index, lParam the Gdiplus::RectF that holds the new values.
constexpr UINT kMsgCanvasItemChanged = WM_USER + 6001;

// Where the canvas finds one item; the owner keeps the storage. Every
// access goes through the entry, so an item gone since the list was filled
// reads as nothing and is left alone.
class CCanvasItem {
public:
    virtual ~CCanvasItem() = default;
    // The rectangle in percent of the canvas, or nothing once the item is gone.
    virtual std::optional<Gdiplus::RectF> GetRect() const = 0;
    // Stores a rectangle; returns the place that now holds it, or null when
    // the item is gone.
    virtual const Gdiplus::RectF* SetRect(const Gdiplus::RectF& rect) = 0;
    // The angle in whole degrees (clockwise on the screen); 0 without one.
    virtual int GetAngle() const = 0;
    virtual void SetAngle(int degrees) = 0;
};

// An item kept by its owner at fixed addresses: a rectangle and, for an
// item that turns, an angle (null: none).
class CCanvasItemAt : public CCanvasItem {
public:
    explicit CCanvasItemAt(Gdiplus::RectF* rect, int* angle = nullptr) : m_rect(rect), m_angle(angle) {}
    std::optional<Gdiplus::RectF> GetRect() const override;
    const Gdiplus::RectF* SetRect(const Gdiplus::RectF& rect) override;
    int GetAngle() const override { return m_angle ? *m_angle : 0; }
    void SetAngle(int degrees) override;

private:
    Gdiplus::RectF* m_rect;
    int* m_angle;
};

class CGraphicDesignerBaseDlg : public CDialog {
public:
    CGraphicDesignerBaseDlg(UINT templateId, CWnd* parent);
    ~CGraphicDesignerBaseDlg() override;

    // The mouse, routed here by the base's message map; an override calls
    // the base body.
    virtual void OnMouseMove(UINT flags, CPoint point);
    virtual void OnLButtonDown(UINT flags, CPoint point);
    virtual void OnLButtonUp(UINT flags, CPoint point);
    // First item selected, no drag, editing on, rotation off, rectangles
    // and angles emptied.
    virtual void ResetSelection();

    // The items, in list order (later items lie on top).
    void AddItem(Gdiplus::RectF* rect, int* angle = nullptr);
    void AddItem(std::unique_ptr<CCanvasItem> item);
    void RemoveAllItems();
    int GetItemCount() const { return static_cast<int>(m_items.size()); }

    // Every item's frame (dashed red), for the subclass's painting.
    void DrawItemFrames(CDC* dc);
    // The selected item's frame with its handles (dashed blue) and, with
    // rotation, the rotation picture; right after DrawItemFrames.
    void DrawSelectionHandles(CDC* dc);

    // A rectangle's frame and its eight handle squares, turned by `angle`
    // about its centre when rotation is enabled; the squares are written
    // to `handles`.
    void DrawRectWithHandles(const CRect& rect, CRect* handles, int angle, CDC* dc);
    // The eight 8 x 8 handle squares of a rectangle: top-left, top-middle,
    // top-right, middle-left, middle-right, bottom-left, bottom-middle,
    // bottom-right.
    static void ComputeHandleRects(const CRect& rect, CRect* handles);
    // The edges (0x10 top, 0x1 left, 0x100 right, 0x1000 bottom) of the
    // first handle under the point, stored as the grabbed edges; -1 (and
    // none grabbed) when no handle is under it.
    int HitTestHandles(CPoint point);
    // Whether a point lies inside the rectangle turned by `angle` about
    // `centre`; the turned corners go to `corners` when given.
    static BOOL HitTestRotatedRect(CPoint point, const CRect& rect, CPoint centre, int angle, CPoint* corners = nullptr);
    // Where the rotation picture goes for a rectangle turned about `centre`.
    static CPoint GetRotationHandlePoint(const CRect& rect, CPoint centre, int angle);
    // The angle of a vector in window coordinates: whole degrees 0 to 359,
    // clockwise from the positive x axis; 0 for the zero vector.
    static int PolarAngle(int dx, int dy);
    // The cursor kind a point calls for while no drag runs: 3 handles 0 and
    // 7, 2 handles 1 and 6, 1 handles 2 and 5, 4 handles 3 and 4, 5 the
    // frame, 0 elsewhere.
    int CursorKindAt(CPoint point) const;

    // An item's pixel rectangle as frames are drawn (display form) and as
    // items are picked (hit form); nothing for an index outside the list or
    // an item that is gone.
    std::optional<CRect> ItemDisplayRect(int index) const;
    std::optional<CRect> ItemHitRect(int index) const;

    CRect m_rcCurrent;  // the selected item's frame as last drawn or dragged
    CRect m_rcPrevious; // the frame drawn inverted during a drag; null when none shows
    int m_nItemAngle = 0;
    int m_nLiveAngle = 0; // the frame's angle during a rotation drag
    CRect m_rcHandles[8];
    int m_nCursorKind = 0;
    BOOL m_bDragging = FALSE;
    int m_nGrabbedEdges = 0;
    CPoint m_ptLast;
    int m_nSelected = 0; // negative: nothing selected
    BOOL m_bEditEnabled = TRUE;
    Gdiplus::Image* m_pRotationImage = nullptr; // not owned; null shows no rotation handle
    BOOL m_bRotationEnabled = FALSE;
    BOOL m_bRotating = FALSE;
    BOOL m_bChanged = FALSE; // a drag ended: the subclass repaints and clears it
    CRect m_rcRotationHandle;
    CRect m_rcRotationTrail;
    CRect m_rcCanvas; // the area 0 to 100 percent spans

protected:
    DECLARE_MESSAGE_MAP()

private:
    // The item of an index, or null outside the list.
    CCanvasItem* Item(int index) const;
    // An item's rectangle with an empty one taken as 100 x 100 percent.
    std::optional<Gdiplus::RectF> PercentRect(int index) const;
    int AngleOf(int index) const;
    void SwapSelectionFrame(int oldIndex, int newIndex);
    void StoreCurrentFrame();
    void EndRotation(CPoint point);

    std::vector<std::unique_ptr<CCanvasItem>> m_items;
};
