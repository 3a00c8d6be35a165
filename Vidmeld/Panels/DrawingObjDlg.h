// The object canvas over the picture, in the centre of the main window: it
// shows the current image document, lets the mouse move, resize and turn
// the current layer, styles shape layers from a right-click menu, and on
// the tools page with tool 1 collects a polyline of marks.
#pragma once

#include "Vidmeld/Views/GraphicDesignerBaseDlg.h"

#include <memory>
#include <vector>

class CVidmeldProjMan;
struct CalloutItem;
struct ImageLayer;

class CDrawingObjDlg : public CGraphicDesignerBaseDlg {
public:
    explicit CDrawingObjDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;

    // Draws the canvas: the grey ground, the marks in polyline mode, the
    // document's visible layers, and the item frames; only inside the
    // context's clip box.
    void DrawCanvas(CDC* dc);
    // The same over a given client rectangle.
    void DrawCanvas(CDC* dc, const CRect& client);
    // Shows layer `index` of the current document as the editable item.
    void ShowLayerItem(int index);
    // The shape layer the menu styles, while it is still one; null else.
    CalloutItem* ShapeUnderEdit() const;
    // A command of the shape menu; false when not taken.
    bool TakeShapeCommand(UINT id);
    // On the tools page with tool 1.
    static bool PolylineMode();
    Gdiplus::PointF ToPercent(CPoint point) const;
    CPoint ToPixels(const Gdiplus::PointF& percent) const;
    static CPoint ToPixels(const Gdiplus::PointF& percent, const CRect& client);

    Gdiplus::PointF m_ptPress{-1000.0f, 0.0f};
    Gdiplus::PointF m_ptBandEnd{-1.0f, 0.0f};
    std::vector<Gdiplus::PointF> m_marks;
    int m_nLayerSelection = -1;
    int m_nItemMode = 2;
    // The layer whose shape record the menu styles (-1: none) and the
    // document it belongs to.
    int m_nShapeLayer = -1;
    CVidmeldProjMan* m_pShapeDocument = nullptr;
    // The layer's record as it was then: only compared, never read.
    const void* m_pShapeData = nullptr;
    // The picture the layers are drawn into, kept from paint to paint.
    std::unique_ptr<Gdiplus::Bitmap> m_pLayersPicture;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void DrawBand(const Gdiplus::PointF& from, const Gdiplus::PointF& to);
    // The part of the canvas the current layer with its frame, handles and
    // turning handle covers: a picture layer's rectangle (turned, the
    // square around its centre through its corners) widened by the
    // handles; all of it for a shape or text layer, which may draw beyond
    // its rectangle.
    CRect CurrentLayerReach() const;
    void RepaintNow();
    // The grey ground, the marks and the layers through the kept picture,
    // inside `damage` (`inPicture` the same in the picture's pixels;
    // `layerDamage` null when it is the whole canvas).
    void DrawGroundAndLayers(CDC* dc, const CRect& client, const CRect& damage, const CRect& inPicture,
                             const RECT* layerDamage);
    // The kept picture for the layers at the given size, transparent black
    // in `part` (all of a new one); null when memory runs out.
    Gdiplus::Bitmap* ClearLayersPicture(int width, int height, const CRect& part);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnRButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT item);
    afx_msg void OnMeasureItem(int id, LPMEASUREITEMSTRUCT item);
    afx_msg LRESULT OnDecorChanged(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRepaintRect(WPARAM, LPARAM lParam);
    afx_msg LRESULT OnLayerSelected(WPARAM, LPARAM lParam);
    afx_msg LRESULT OnItemMode(WPARAM wParam, LPARAM);
    afx_msg LRESULT OnLayerRedraw(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()
};
