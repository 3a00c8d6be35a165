/*
 * Keeps an image document as a stack of layers and paints its picture layers. A new or duplicated
 * layer gets its own heap copies of name, values and content, then goes in at index 0, the top,
 * and the views are told. The layer's kind says what type its untyped content pointer really has,
 * so creating, copying, drawing and freeing must agree on it. Painting runs from the last index
 * down to 0, which leaves the top layer drawn last.
 */
#include "Vidmeld/VidmeldProjMan.h"

#include "ReUse/kvtTimeline/ProjectMessages.h"
#include "Vidmeld/QorEditor.h"

#include <cstring>
#include <memory>

// The document that new layers go to, or null when there is none. It points at an object that the
// array below also lists, so neither pointer alone stands for ownership.
CVidmeldProjMan* g_pCurVidmeldProjMan = nullptr;
CPtrArray g_arrVidmeldProjMans;

namespace {

// The result comes from new[] and must be released with delete[], as FreeLayer does. The extra
// byte holds the terminator: "abc" takes 4 bytes.
char* HeapCopy(const char* text)
{
    if (!text)
        return nullptr;
    const size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

// A new bitmap of the image's own size with its pixels.
Gdiplus::Bitmap* CopyBitmap(Gdiplus::Image* image)
{
    if (!image)
        return nullptr;
    auto* copy = new Gdiplus::Bitmap(image->GetWidth(), image->GetHeight(), PixelFormat32bppARGB);
    Gdiplus::Graphics graphics(copy);
    // Width and height are passed because GDI+ would otherwise scale by the image's resolution,
    // and the copy could be cropped or leave a margin.
    graphics.DrawImage(image, 0, 0, image->GetWidth(), image->GetHeight());
    return copy;
}

// Overwrites the target's pointer without freeing it, since the target has just been
// copy-constructed and may still hold the source's pointer. The count stays as the caller copied
// it.
void CopyValues(ImageLayer* to, const ImageLayer& from)
{
    to->pValues = nullptr;
    if (from.nValueCount > 0 && from.pValues) {
        to->pValues = new int32_t[from.nValueCount];
        std::memcpy(to->pValues, from.pValues, sizeof(int32_t) * from.nValueCount);
    }
}

} // namespace

CVidmeldProjMan::CVidmeldProjMan() : m_pLayerTemplates(new ImageLayer[3]) {}

CVidmeldProjMan::~CVidmeldProjMan()
{
    // FreeLayer releases what a layer points to but not the layer object, so both steps are needed
    // here and in DeleteLayer.
    for (INT_PTR i = 0; i < m_arrLayers.GetSize(); ++i) {
        auto* layer = static_cast<ImageLayer*>(m_arrLayers[i]);
        FreeLayer(layer);
        delete layer;
    }
    delete[] m_pLayerTemplates;
    delete[] m_pszName;
}

// Tries numbers from 1 up until no listed document has the name, ignoring case. With "Untitled-1"
// and "untitled-2" open, the result is "Untitled-3".
CString CVidmeldProjMan::NewDocumentName(const CString& name)
{
    const CString base = name.IsEmpty() ? CString("Untitled") : name;
    for (int n = 1;; ++n) {
        CString candidate;
        candidate.Format("%s-%d", static_cast<LPCSTR>(base), n);
        bool used = false;
        for (INT_PTR i = 0; i < g_arrVidmeldProjMans.GetSize() && !used; ++i) {
            auto* doc = static_cast<CVidmeldProjMan*>(g_arrVidmeldProjMans[i]);
            used = doc && doc->m_pszName && candidate.CompareNoCase(doc->m_pszName) == 0;
        }
        if (!used)
            return candidate;
    }
}

// Takes over the layer. Existing layers move up by one index, so the new one is made current
// before the views are told and read the selection.
void CVidmeldProjMan::InsertOnTop(ImageLayer* layer)
{
    m_arrLayers.InsertAt(0, layer);
    m_nCurLayer = 0;
    if (CQorEditorApp* app = QorApp())
        app->m_projManager.NotifyViews(kMsgLayerSelected, 0, 0);
}

// Copies a template and then gives the layer its own content. The content pointer in the
// description is read by kind: an image for 0, a CalloutItem for 1, a C string for 2. The caller
// keeps its data and may free it afterwards.
int CVidmeldProjMan::AddLayer(LayerDesc desc)
{
    // Only the choice of template falls back to 0. The layer keeps the kind it was given, and an
    // unknown kind ends up with no content.
    const int kind = desc.kind >= 0 && desc.kind <= 2 ? desc.kind : 0;
    auto* layer = new ImageLayer(m_pLayerTemplates[kind]);
    layer->pszName = HeapCopy(desc.name);
    layer->nKind = desc.kind;
    layer->nToolId = desc.toolId;
    // Left, top, width and height in percent of the frame. The first layer fills it; a later one
    // on an 800 by 600 frame starts at 16, 12 and measures 80 by 60.
    const float whole[4] = {0, 0, 100, 100}, small[4] = {2, 2, 10, 10};
    std::memcpy(layer->rcPos, m_arrLayers.GetSize() == 0 ? whole : small, sizeof layer->rcPos);
    layer->bVisible = 1;
    CopyValues(layer, m_pLayerTemplates[kind]);
    layer->pData = nullptr;
    if (desc.data) {
        if (desc.kind == 0) {
            layer->pData = CopyBitmap(static_cast<Gdiplus::Image*>(const_cast<void*>(desc.data)));
        } else if (desc.kind == 1) {
            layer->pData = new CalloutItem(*static_cast<const CalloutItem*>(desc.data));
        } else if (desc.kind == 2) {
            auto* text = new TextEffectItem();
            text->text = static_cast<const char*>(desc.data);
            layer->pData = text;
        }
    }
    InsertOnTop(layer);
    return 0;
}

// The duplicate keeps the source's position and plain fields. Its pointer members are replaced one
// by one, because FreeLayer releases them for each layer and a shared block would be freed twice.
int CVidmeldProjMan::DuplicateLayer(const ImageLayer* source)
{
    if (!source)
        return 0;
    auto* layer = new ImageLayer(*source);
    CString name = source->pszName ? source->pszName : "";
    name += "-01";
    layer->pszName = HeapCopy(name);
    CopyValues(layer, *source);
    layer->pStyle = nullptr; // each layer frees its own style block
    layer->pData = nullptr;
    if (source->pData) {
        if (source->nKind == 0)
            layer->pData = CopyBitmap(static_cast<Gdiplus::Bitmap*>(source->pData));
        else if (source->nKind == 1)
            layer->pData = new CalloutItem(*static_cast<const CalloutItem*>(source->pData));
        else if (source->nKind == 2)
            layer->pData = new TextEffectItem(*static_cast<const TextEffectItem*>(source->pData));
    }
    InsertOnTop(layer);
    return 0;
}

// Returns a new item that the caller owns, or null without a kind list or with an index outside
// it. The path list may be shorter or absent; the item is then made without a path.
CalloutItem* CVidmeldProjMan::CreateShapeRecord(int index, float x, float y, float width, float height)
{
    if (!m_pShapeKindIds || index < 0 || index >= m_pShapeKindIds->GetSize())
        return nullptr;
    auto* item = new CalloutItem();
    item->record.SetKindIdentifier(m_pShapeKindIds->GetAt(index).Left(36));
    if (m_pShapePaths && index < m_pShapePaths->GetSize())
        item->SetSvgPath(m_pShapePaths->GetAt(index));
    item->record.SetRect({x, y, width, height});
    return item;
}

ImageLayer* CVidmeldProjMan::GetLayer(int index) const
{
    if (index < 0 || index >= m_arrLayers.GetSize())
        return nullptr;
    return static_cast<ImageLayer*>(m_arrLayers[index]);
}

int CVidmeldProjMan::DeleteLayer(int index)
{
    ImageLayer* layer = GetLayer(index);
    if (!layer)
        return 0;
    FreeLayer(layer);
    delete layer;
    m_arrLayers.RemoveAt(index);
    return 0;
}

// Each pointer is cleared after its release, so calling this twice on one layer does no harm. The
// content has to be deleted through its real type, which is why the kind must not change while a
// layer holds content.
void CVidmeldProjMan::FreeLayer(ImageLayer* layer)
{
    if (!layer)
        return;
    delete[] layer->pValues;
    layer->pValues = nullptr;
    layer->nValueCount = 0;
    delete[] layer->pszName;
    layer->pszName = nullptr;
    if (layer->pStyle) {
        for (int i = 0; i < layer->pStyle->count; ++i)
            delete[] static_cast<uint8_t*>(layer->pStyle->entries[i]);
        delete[] layer->pStyle->entries;
        delete layer->pStyle;
        layer->pStyle = nullptr;
    }
    if (layer->nKind == 0)
        delete static_cast<Gdiplus::Bitmap*>(layer->pData);
    else if (layer->nKind == 1)
        delete static_cast<CalloutItem*>(layer->pData);
    else if (layer->nKind == 2)
        delete static_cast<TextEffectItem*>(layer->pData);
    layer->pData = nullptr;
}

void CVidmeldProjMan::DrawImageLayer(ImageLayer* layer, Gdiplus::Image* target, const Gdiplus::RectF& rect)
{
    if (!layer->pData || !target)
        return;
    Gdiplus::Graphics graphics(target);
    graphics.DrawImage(static_cast<Gdiplus::Bitmap*>(layer->pData), rect);
}

// Draws one layer when an index is given, or the whole stack for -1.
int CVidmeldProjMan::DrawLayers(CDC*, Gdiplus::Image* target, int, float offsetX, float offsetY, Gdiplus::RectF frame,
                                int layerIndex, INT_PTR fill)
{
    const int count = LayerCount();
    for (int i = count - 1; i >= 0; --i) {
        ImageLayer* layer = GetLayer(layerIndex == -1 ? i : layerIndex);
        if (!layer || !layer->bVisible) {
            // With a fixed index, going on would fetch the same hidden or missing layer again on
            // each pass.
            if (layerIndex != -1)
                break;
            continue;
        }
        // Turns the percentages into frame units: in a frame 800 wide at X 100, a left of 2 and a
        // width of 10 give 116 and 80, before the offset is added.
        Gdiplus::RectF rect(frame.X + frame.Width * layer->rcPos[0] / 100 + offsetX,
                            frame.Y + frame.Height * layer->rcPos[1] / 100 + offsetY,
                            frame.Width * layer->rcPos[2] / 100, frame.Height * layer->rcPos[3] / 100);
        // A non-zero fill drops both the layer's own position and the offsets.
        if (fill)
            rect = frame;
        // Shape and text layers are drawn by the object canvas's drawers.
        if (layer->nKind == 0)
            DrawImageLayer(layer, target, rect);
        if (layerIndex != -1)
            break;
    }
    return 0;
}
