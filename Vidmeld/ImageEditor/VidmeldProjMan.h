// The layered image document: a canvas (name, size, background) and an
// ordered list of image, shape and text layers, index 0 on top. One
// document is current at a time; every document made in a run stays in
// the global list.
#pragma once

#include "Platform/Afx/AfxGdi.h"
#include "Platform/GdiPlus/GdiPlus.h"
#include "Platform/Kernel/AfxColl.h"
#include "Platform/Kernel/AfxString.h"
#include "ReUse/kvtTimeline/ProjectModel.h"

#include <cstdint>
#include <memory>
#include <vector>

// One style entry as its bytes: its int32 type 0 to 10 first; an entry of
// types 0 to 9 is its first 12 bytes, one of type 10 all 20.
struct LayerStyleEntry {
    uint8_t bytes[20] = {};
};

// The style entries a project file may give a layer; kept and freed with it.
struct LayerStyleBlock {
    int32_t reserved = 0;
    LayerStyleEntry** entries = nullptr;
    int32_t count = 0;
};

// The leading type of a style entry, and the bytes of an entry of a type:
// 20 for type 10, 12 for types 0 to 9, 0 for any other type.
int32_t LayerStyleEntryType(const void* entry);
int LayerStyleEntrySize(int32_t type);

// One layer. Kind data: 0 a 32bppARGB Gdiplus::Bitmap, 1 a CalloutItem (its
// record, texts and point list), 2 a TextEffectItem; all owned by the layer.
struct ImageLayer {
    int32_t nKind = 0;   // 0 image, 1 shape, 2 text
    int32_t nToolId = 0; // 4 text tool, 5 shape tool, -1 a media item, 0 the background
    char* pszName = nullptr;
    void* pData = nullptr;
    int32_t nDataSize = 0;
    float rcPos[4] = {}; // x, y, width, height in percent of the canvas
    int32_t reserved = 0;
    int32_t* pValues = nullptr;
    int32_t nValueCount = 0;
    int32_t nAngle = 0;
    int32_t bVisible = 0;
    LayerStyleBlock* pStyle = nullptr;
};

// What AddLayer is given.
struct LayerDesc {
    int32_t kind = 0;
    int32_t toolId = 0;
    RECT rectA{};
    RECT rectB{};
    const char* name = nullptr;
    int32_t reserved[2] = {};
    const void* data = nullptr; // kind 0 a Gdiplus::Image, 1 a CalloutItem, 2 the text
    int32_t dataLength = 0;
};

class CVidmeldProjMan {
public:
    CVidmeldProjMan();
    virtual ~CVidmeldProjMan();
    CVidmeldProjMan(const CVidmeldProjMan&) = delete;
    CVidmeldProjMan& operator=(const CVidmeldProjMan&) = delete;

    int AddLayer(LayerDesc desc);
    int DuplicateLayer(const ImageLayer* layer);
    CalloutItem* CreateShapeRecord(int index, float x, float y, float width, float height);
    // The record of a new canvas's background layer: the next-to-last shape
    // of the library over the whole canvas, filled with `colour`, without a
    // border (whose left and top edges would show as a line); null without
    // such a shape.
    CalloutItem* CreateBackgroundRecord(uint32_t colour);
    ImageLayer* GetLayer(int index) const;
    ImageLayer* GetCurrentLayer() const { return GetLayer(m_nCurLayer); }
    int DeleteLayer(int index);
    static void FreeLayer(ImageLayer* layer);
    // Draws the visible layers from the bottom up into target (layerIndex
    // -1), or the one layer of that index; positions are in percent of the
    // frame, or each drawn layer covers the frame when fill is not 0. With
    // `damage` (pixels of the target) only the pixels inside it are sure to
    // be drawn, as a drawing of the whole target draws them; outside it the
    // target may be left as it was or drawn on.
    int DrawLayers(CDC* dc, Gdiplus::Image* target, int unused, float offsetX, float offsetY, Gdiplus::RectF frame,
                   int layerIndex, INT_PTR fill, const RECT* damage = nullptr);
    // The visible layers straight onto a context, when one of them is an
    // opaque picture over the whole of a width x height target (positions
    // in percent of it) with only pictures over it: the pixels that drawing
    // them into a picture of that size (DrawLayers, layerIndex -1, fill 0)
    // and putting it at `origin` gives. `damage` in pixels of the target,
    // as DrawLayers takes it. False, drawing nothing, when the layers need
    // the picture.
    bool DrawLayersStraight(HDC dc, POINT origin, int width, int height, const RECT* damage = nullptr);
    // A new 32bppARGB bitmap of the part of the image inside the polygon
    // (points in percent of the image), transparent outside it; null without
    // an image, with fewer than three points or for an empty part.
    static Gdiplus::Bitmap* CropToPolygon(Gdiplus::Image* image, const Gdiplus::PointF* points, int count);

    // The image project file (".vmx") with the texts of its shape layers in a
    // file beside it (ShapeTextsPath), and the export: every visible layer
    // drawn at width x height (the canvas scaled, nothing under the layers)
    // and saved as picture type 0 bmp, 1 png, 2 jpg or 3 gif. Each returns 0,
    // or -1 on failure: a write that fails keeps the old files; a damaged
    // file keeps what was read before the damage; an export of a side below
    // 1 or beyond a picture's limits, or of another type, writes nothing.
    int LoadProject(LPCSTR path);
    int SaveProject(LPCSTR path);
    int ExportImage(LPCSTR path, int imageType, int width, int height);
    static CString ShapeTextsPath(const CString& projectPath);
    // Links the shape library of the application's project manager (its kind
    // identifiers and SVG path data) when the document has none.
    void AttachShapeLibrary();
    int LayerCount() const { return static_cast<int>(m_arrLayers.GetSize()); }
    // Drops the thumbnails kept for a layer. An image layer's picture drawn
    // into a small whole-pixel rectangle (the timeline's row thumbnails) is
    // scaled once per size and kept; replacing the picture or changing the
    // layer's position, angle, style or values drops it by itself, but whoever
    // draws into the picture in place calls this before the next paint.
    void LayerChanged(const ImageLayer* layer);
    int ThumbnailCount() const { return static_cast<int>(m_thumbnails.size()); }
    // The picture a filter replaced on an image layer, kept (owned) so that
    // the change can be taken back; a new change forgets what was redone.
    // At most kMaxPictureChanges changes holding at most
    // kMaxPictureChangeBytes of pixels are kept (limits a caller may
    // lower), the oldest dropped first.
    static constexpr size_t kMaxPictureChanges = 20;
    static constexpr uint64_t kMaxPictureChangeBytes = uint64_t(256) << 20;
    void SetPictureChangeLimits(size_t changes, uint64_t bytes)
    {
        m_nMaxPictureChanges = changes;
        m_nMaxPictureChangeBytes = bytes;
    }
    void KeepReplacedPicture(ImageLayer* layer, std::unique_ptr<Gdiplus::Bitmap> replaced);
    // Takes the newest picture change back, or makes the newest taken-back
    // change again: the layer gets the kept picture and the kept one becomes
    // its current picture. False when there is none for a layer still here;
    // the changed layer's index goes to layerIndex when given.
    bool UndoPictureChange(int* layerIndex = nullptr);
    bool RedoPictureChange(int* layerIndex = nullptr);
    int UndoablePictureChanges() const { return static_cast<int>(m_undoPictures.size()); }

    // "%s-%d" from the name ("Untitled" when empty) with the smallest number
    // from 1 that no document of the global list uses, ignoring case.
    static CString NewDocumentName(const CString& name);

    char* m_pszName = nullptr;
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    int32_t m_nReserved = 0;
    uint32_t m_crBackground = 0;
    CPtrArray m_arrLayers;
    ImageLayer* m_pLayerTemplates = nullptr;
    CString m_strFilePath;
    int32_t m_nCurLayer = -1;
    const CStringArray* m_pShapeKindIds = nullptr;
    const CStringArray* m_pShapePaths = nullptr;
    // 0 with the clip bin or the media library chosen, 1 with the tools
    // page; the tools page sets 2 or 1 for its tools 4 and 5.
    int32_t m_nToolMode = 0;

private:
    // One layer's picture scaled to width x height, with the signature of the
    // layer it was made from. The layer pointer is only compared, never read.
    struct Thumbnail {
        const ImageLayer* layer = nullptr;
        int width = 0;
        int height = 0;
        uint64_t signature = 0;
        std::unique_ptr<Gdiplus::Bitmap> picture;
    };

    void InsertOnTop(ImageLayer* layer);
    // The drawings of one layer; `damage` as DrawLayers takes it.
    void DrawImageLayer(ImageLayer* layer, Gdiplus::Image* target, const Gdiplus::RectF& rect,
                        const RECT* damage = nullptr);
    // The same with a graphics of the caller's, clipped as it needs.
    void DrawImageLayerWith(Gdiplus::Graphics& graphics, ImageLayer* layer, const Gdiplus::RectF& rect);
    void DrawShapeLayer(ImageLayer* layer, CDC* dc, Gdiplus::Image* target, const CRect& rect,
                        const RECT* damage = nullptr);
    void DrawTextLayer(ImageLayer* layer, CDC* dc, Gdiplus::Image* target, const CRect& rect);
    // A shape or text layer turned by its angle; false (nothing drawn) when
    // it has no target or no drawable size.
    bool DrawTurnedLayer(ImageLayer* layer, CDC* dc, Gdiplus::Image* target, const CRect& rect,
                         const RECT* damage = nullptr);

    Gdiplus::Bitmap* CachedThumbnail(ImageLayer* layer, int width, int height);

    // One kept picture and the layer it belongs to (only compared while
    // the layer is in the document).
    struct PictureChange {
        ImageLayer* layer = nullptr;
        std::unique_ptr<Gdiplus::Bitmap> picture;
    };
    bool SwapPictureChange(std::vector<PictureChange>& from, std::vector<PictureChange>& to, int* layerIndex);
    void ForgetPictureChanges(const ImageLayer* layer);

    std::vector<Thumbnail> m_thumbnails;
    std::vector<PictureChange> m_undoPictures, m_redoPictures;
    size_t m_nMaxPictureChanges = kMaxPictureChanges;
    uint64_t m_nMaxPictureChangeBytes = kMaxPictureChangeBytes;
};

// The current document, and every document made while the program runs.
extern CVidmeldProjMan* g_pCurVidmeldProjMan;
extern CPtrArray g_arrVidmeldProjMans;
