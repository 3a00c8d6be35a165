#include "Vidmeld/ImageEditor/VidmeldProjMan.h"

#include "Platform/Gdi/WinGdi.h"
#include "Platform/GdiPlus/ImageData.h"
#include "ReUse/kvtTimeline/ProjPlayer.h"
#include "ReUse/kvtTimeline/ProjectMessages.h"
#include "Vidmeld/Effects/FrameEffects.h"
#include "Vidmeld/Effects/TextEffectManager.h"
#include "Vidmeld/Shell/QorEditor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

CVidmeldProjMan* g_pCurVidmeldProjMan = nullptr;
CPtrArray g_arrVidmeldProjMans;

namespace {

char* HeapCopy(const char* text)
{
    if (!text)
        return nullptr;
    const size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

// A new 32-bit ARGB bitmap of the image's own size with its pixels, copied
// as they are (drawing them would round translucent colours and lose the
// colour of transparent pixels); an image without pixels gives an empty
// bitmap of its size.
Gdiplus::Bitmap* CopyBitmap(Gdiplus::Image* image)
{
    if (!image)
        return nullptr;
    const INT width = INT(image->GetWidth()), height = INT(image->GetHeight());
    if (image->GetType() == Gdiplus::ImageTypeBitmap)
        if (Gdiplus::Bitmap* copy =
                static_cast<Gdiplus::Bitmap*>(image)->Clone(0, 0, width, height, PixelFormat32bppARGB))
            return copy;
    return new Gdiplus::Bitmap(width, height, PixelFormat32bppARGB);
}

void CopyValues(ImageLayer* to, const ImageLayer& from)
{
    to->pValues = nullptr;
    if (from.nValueCount > 0 && from.pValues) {
        to->pValues = new int32_t[from.nValueCount];
        std::memcpy(to->pValues, from.pValues, sizeof(int32_t) * from.nValueCount);
    }
}

// A copy of a layer's style block with entries of its own.
LayerStyleBlock* CopyStyle(const LayerStyleBlock* from)
{
    if (!from)
        return nullptr;
    auto* to = new LayerStyleBlock(*from);
    to->entries = nullptr;
    to->count = 0;
    if (from->entries && from->count > 0) {
        to->entries = new LayerStyleEntry*[from->count];
        for (int i = 0; i < from->count; ++i) {
            if (LayerStyleEntrySize(LayerStyleEntryType(from->entries[i])) == 0)
                continue; // not an entry a layer can hold
            to->entries[to->count++] = new LayerStyleEntry(*from->entries[i]);
        }
    }
    return to;
}

// The text record of a new text layer: the stock system font, white, over
// the whole layer, without the back box (which the caption drawing paints
// for any transparency below 100).
void SetNewTextRecord(TextEffectRecord& record)
{
    LOGFONTA font{};
    GetObjectA(GetStockObject(SYSTEM_FONT), sizeof font, &font);
    record.SetFontHeight(font.lfHeight);
    record.SetI32<16>(font.lfWidth);
    record.SetI32<20>(font.lfEscapement);
    record.SetI32<24>(font.lfOrientation);
    record.SetFontWeight(font.lfWeight);
    record.SetFontItalic(font.lfItalic);
    record.SetFontUnderline(font.lfUnderline);
    record.SetFontStrikeOut(font.lfStrikeOut);
    record.SetU8<35>(font.lfCharSet);
    record.SetU8<36>(font.lfOutPrecision);
    record.SetU8<37>(font.lfClipPrecision);
    record.SetU8<38>(font.lfQuality);
    record.SetU8<39>(font.lfPitchAndFamily);
    record.SetFontFace(font.lfFaceName);
    record.SetFillColour(0xFFFFFF);
    record.SetRect({0, 0, 100, 100});
    record.SetBackgroundTransparency(100);
}

// Whether every pixel of a picture is opaque.
bool LayerPictureOpaque(Gdiplus::Bitmap* picture)
{
    const Gdiplus::Internal::ImageData* data = Gdiplus::Internal::ImageDataOf(picture);
    if (!data || data->locked)
        return false;
    if (data->format == PixelFormat24bppRGB || data->opaqueKnown)
        return true;
    if (data->format != PixelFormat32bppARGB && data->format != PixelFormat32bppPARGB)
        return false;
    for (UINT y = 0; y < data->height; ++y)
        if (!Gdiplus::Internal::RowOpaque(reinterpret_cast<const Gdiplus::ARGB*>(data->Row(y)), data->width))
            return false;
    // Noted with the picture as its drawing notes it, so that the next paint
    // need not look again.
    if (data->format == PixelFormat32bppARGB && data->OwnsRows())
        data->opaqueKnown = true;
    return true;
}

// Whether a layer placed at `rect` is an opaque picture over the whole of
// a width x height target, not turned: it leaves nothing under it to be
// seen, each of its pixels being put as it is.
bool CoversTarget(const ImageLayer* layer, const Gdiplus::RectF& rect, float width, float height)
{
    if (!layer || !layer->bVisible || layer->nKind != 0 || !layer->pData || layer->nAngle % 360 != 0)
        return false;
    return rect.X <= 0 && rect.Y <= 0 && rect.X + rect.Width >= width && rect.Y + rect.Height >= height &&
           LayerPictureOpaque(static_cast<Gdiplus::Bitmap*>(layer->pData));
}

// Where DrawLayers puts a layer: at its percent of the frame, moved by the
// offset, or over the whole frame with `fill`.
Gdiplus::RectF PlaceOfLayer(const ImageLayer* layer, const Gdiplus::RectF& frame, float offsetX, float offsetY,
                            INT_PTR fill)
{
    if (fill)
        return frame;
    return Gdiplus::RectF(frame.X + frame.Width * layer->rcPos[0] / 100 + offsetX,
                          frame.Y + frame.Height * layer->rcPos[1] / 100 + offsetY, frame.Width * layer->rcPos[2] / 100,
                          frame.Height * layer->rcPos[3] / 100);
}

// The highest layer (the lowest index) of a document that covers the whole
// target; the bottom layer's index when there is none.
template <class PlaceOf>
int TopCoveringLayer(const CVidmeldProjMan& document, float width, float height, const PlaceOf& placeOf)
{
    const int count = document.LayerCount();
    if (!Gdiplus::Internal::FastPaths())
        return count - 1;
    for (int i = 0; i < count; ++i) {
        const ImageLayer* layer = document.GetLayer(i);
        if (layer && CoversTarget(layer, placeOf(layer), width, height))
            return i;
    }
    return count - 1;
}

// Whether a picture drawn at `rect` has every one of its pixels drawn over
// by an opaque, unturned picture drawn at `cover`: an unturned picture puts
// exactly the pixels whose centres its rectangle holds, so a rectangle
// inside the cover's leaves nothing of its own to be seen.
bool InsideCover(const Gdiplus::RectF& rect, const Gdiplus::RectF& cover)
{
    constexpr float kLimit = 1 << 20; // coordinates the drawing places exactly
    return rect.Width > 0 && rect.Height > 0 && cover.Width > 0 && cover.Height > 0 && cover.X > -kLimit &&
           cover.Y > -kLimit && cover.X + cover.Width < kLimit && cover.Y + cover.Height < kLimit &&
           rect.X >= cover.X && rect.Y >= cover.Y && rect.X + rect.Width <= cover.X + cover.Width &&
           rect.Y + rect.Height <= cover.Y + cover.Height;
}

// For each layer from the top down to `bottom`, whether it is an unturned
// picture that an opaque, unturned picture above it hides, with only
// pictures between them (each puts its pixels over what is there alone).
// Such a picture is left out of the drawing: the pixels stay the same.
template <class PlaceOf>
std::vector<bool> HiddenPictures(const CVidmeldProjMan& document, int bottom, const PlaceOf& placeOf)
{
    std::vector<bool> hidden(static_cast<size_t>(std::max(bottom + 1, 0)), false);
    if (!Gdiplus::Internal::FastPaths())
        return hidden;
    // The opaque covers met so far from the top down, with their places.
    std::vector<Gdiplus::RectF> covers;
    for (int i = 0; i <= bottom; ++i) {
        const ImageLayer* layer = document.GetLayer(i);
        if (!layer || !layer->bVisible)
            continue;
        if (layer->nKind != 0)
            covers.clear(); // a shape or a text may look at what lies under it
        if (layer->nKind != 0 || !layer->pData || layer->nAngle % 360 != 0)
            continue;
        const Gdiplus::RectF rect = placeOf(layer);
        hidden[size_t(i)] = std::any_of(covers.begin(), covers.end(),
                                        [&](const Gdiplus::RectF& cover) { return InsideCover(rect, cover); });
        if (!hidden[size_t(i)] && LayerPictureOpaque(static_cast<Gdiplus::Bitmap*>(layer->pData)))
            covers.push_back(rect);
    }
    return hidden;
}

// A graphics on a layer's target drawing only inside the damage, if any.
void ClipToDamage(Gdiplus::Graphics& graphics, const RECT* damage)
{
    if (damage)
        graphics.SetClip(Gdiplus::Rect(damage->left, damage->top, damage->right - damage->left,
                                       damage->bottom - damage->top));
}

// The drawing services of the application's frame effects (the effects
// module's own when no application runs).
FrameEffectServices& DocumentEffects()
{
    if (CQorEditorApp* app = QorApp())
        return app->m_frameEffects;
    static CFrameEffects effects;
    return effects;
}

// Pictures drawn no larger than this (in each direction) are kept scaled.
constexpr int kMaxThumbnail = 256;
// Sizes kept per layer; the oldest goes first.
constexpr int kThumbnailSizesPerLayer = 4;
// Samples across and down the picture in a layer's signature.
constexpr UINT kSignatureSamples = 16;

void Mix(uint64_t& hash, const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 1099511628211ull;
    }
}

// What a kept thumbnail of an image layer was made from: the picture object,
// its size and format, the layer's placement, angle, style and values, and a
// grid of the picture's pixels (so that a picture redrawn in place as a whole
// is seen even without LayerChanged).
uint64_t LayerSignature(const ImageLayer& layer, Gdiplus::Bitmap* picture)
{
    uint64_t hash = 1469598103934665603ull;
    const void* pointers[2] = {layer.pData, layer.pStyle};
    Mix(hash, pointers, sizeof pointers);
    Mix(hash, &layer.nKind, sizeof layer.nKind);
    Mix(hash, layer.rcPos, sizeof layer.rcPos);
    Mix(hash, &layer.nAngle, sizeof layer.nAngle);
    Mix(hash, &layer.nValueCount, sizeof layer.nValueCount);
    if (layer.pValues && layer.nValueCount > 0)
        Mix(hash, layer.pValues, sizeof(int32_t) * static_cast<size_t>(layer.nValueCount));
    const UINT width = picture->GetWidth(), height = picture->GetHeight();
    const Gdiplus::PixelFormat format = picture->GetPixelFormat();
    Mix(hash, &width, sizeof width);
    Mix(hash, &height, sizeof height);
    Mix(hash, &format, sizeof format);
    if (width == 0 || height == 0)
        return hash;
    // The samples are read (as GetPixel reads them) before any is mixed, so
    // that the reads of a picture far out of the caches overlap.
    const Gdiplus::Internal::ImageData* data = Gdiplus::Internal::ImageDataOf(picture);
    if (!data)
        return hash;
    Gdiplus::ARGB samples[kSignatureSamples * kSignatureSamples];
    Gdiplus::ARGB* sample = samples;
    for (UINT gy = 0; gy < kSignatureSamples; ++gy) {
        const UINT y = static_cast<UINT>((2 * uint64_t(gy) + 1) * height / (2 * kSignatureSamples));
        const BYTE* row = data->Row(y);
        for (UINT gx = 0; gx < kSignatureSamples; ++gx, ++sample) {
            const UINT x = static_cast<UINT>((2 * uint64_t(gx) + 1) * width / (2 * kSignatureSamples));
            if (data->format == PixelFormat32bppARGB)
                std::memcpy(sample, row + size_t(x) * 4, sizeof *sample);
            else
                Gdiplus::Internal::RowToArgb(data->format, row, x, 1, data->palette, sample);
        }
    }
    Mix(hash, samples, sizeof samples);
    return hash;
}

// The whole number a coordinate stands for, if it is one.
bool WholePixels(float value, int* whole)
{
    if (!(std::fabs(value) < 1e6f))
        return false;
    const float rounded = std::round(value);
    if (std::fabs(value - rounded) > 1e-3f)
        return false;
    *whole = static_cast<int>(rounded);
    return true;
}

} // namespace

int32_t LayerStyleEntryType(const void* entry)
{
    const auto* bytes = static_cast<const uint8_t*>(entry);
    return static_cast<int32_t>(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                                uint32_t(bytes[3]) << 24);
}

int LayerStyleEntrySize(int32_t type)
{
    if (type == 10)
        return 20;
    return type >= 0 && type <= 9 ? 12 : 0;
}

CVidmeldProjMan::CVidmeldProjMan() : m_pLayerTemplates(new ImageLayer[3]) {}

CVidmeldProjMan::~CVidmeldProjMan()
{
    for (INT_PTR i = 0; i < m_arrLayers.GetSize(); ++i) {
        auto* layer = static_cast<ImageLayer*>(m_arrLayers[i]);
        FreeLayer(layer);
        delete layer;
    }
    delete[] m_pLayerTemplates;
    delete[] m_pszName;
}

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

void CVidmeldProjMan::InsertOnTop(ImageLayer* layer)
{
    m_arrLayers.InsertAt(0, layer);
    m_nCurLayer = 0;
    if (CQorEditorApp* app = QorApp())
        app->m_projManager.NotifyViews(kMsgLayerSelected, 0, 0);
}

int CVidmeldProjMan::AddLayer(LayerDesc desc)
{
    const int kind = desc.kind >= 0 && desc.kind <= 2 ? desc.kind : 0;
    auto* layer = new ImageLayer(m_pLayerTemplates[kind]);
    layer->pszName = HeapCopy(desc.name);
    layer->nKind = desc.kind;
    layer->nToolId = desc.toolId;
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
            SetNewTextRecord(text->record);
            text->text = static_cast<const char*>(desc.data);
            layer->pData = text;
        }
    }
    InsertOnTop(layer);
    return 0;
}

int CVidmeldProjMan::DuplicateLayer(const ImageLayer* source)
{
    if (!source)
        return 0;
    auto* layer = new ImageLayer(*source);
    CString name = source->pszName ? source->pszName : "";
    name += "-01";
    layer->pszName = HeapCopy(name);
    CopyValues(layer, *source);
    layer->pStyle = CopyStyle(source->pStyle); // each layer frees its own style block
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

CalloutItem* CVidmeldProjMan::CreateBackgroundRecord(uint32_t colour)
{
    const int shape = m_pShapeKindIds ? static_cast<int>(m_pShapeKindIds->GetSize()) - 2 : -1;
    CalloutItem* item = CreateShapeRecord(shape, 0, 0, 100, 100);
    if (item) {
        item->record.SetU32<156>(colour); // the first fill colour
        item->record.SetU8<144>(1);       // no border
    }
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
    LayerChanged(layer);
    ForgetPictureChanges(layer);
    FreeLayer(layer);
    delete layer;
    m_arrLayers.RemoveAt(index);
    return 0;
}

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
            delete layer->pStyle->entries[i];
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

void CVidmeldProjMan::LayerChanged(const ImageLayer* layer)
{
    std::erase_if(m_thumbnails, [layer](const Thumbnail& kept) { return kept.layer == layer; });
}

Gdiplus::Bitmap* CVidmeldProjMan::CachedThumbnail(ImageLayer* layer, int width, int height)
{
    auto* picture = static_cast<Gdiplus::Bitmap*>(layer->pData);
    const uint64_t signature = LayerSignature(*layer, picture);
    auto kept = std::find_if(m_thumbnails.begin(), m_thumbnails.end(), [&](const Thumbnail& t) {
        return t.layer == layer && t.width == width && t.height == height;
    });
    if (kept != m_thumbnails.end() && kept->signature == signature)
        return kept->picture.get();

    auto scaled = std::make_unique<Gdiplus::Bitmap>(width, height, PixelFormat32bppARGB);
    if (scaled->GetLastStatus() != Gdiplus::Ok || scaled->GetWidth() != UINT(width))
        return nullptr;
    Gdiplus::Graphics(scaled.get()).DrawImage(picture, Gdiplus::RectF(0, 0, float(width), float(height)));
    if (kept != m_thumbnails.end()) {
        kept->signature = signature;
        kept->picture = std::move(scaled);
        return kept->picture.get();
    }

    // Forget the thumbnails of layers that left the document, and all but
    // the latest sizes of this one.
    std::erase_if(m_thumbnails, [this](const Thumbnail& t) {
        for (INT_PTR i = 0; i < m_arrLayers.GetSize(); ++i)
            if (m_arrLayers[i] == t.layer)
                return false;
        return true;
    });
    if (std::count_if(m_thumbnails.begin(), m_thumbnails.end(), [layer](const Thumbnail& t) {
            return t.layer == layer;
        }) >= kThumbnailSizesPerLayer)
        m_thumbnails.erase(std::find_if(m_thumbnails.begin(), m_thumbnails.end(),
                                        [layer](const Thumbnail& t) { return t.layer == layer; }));
    Thumbnail made;
    made.layer = layer;
    made.width = width;
    made.height = height;
    made.signature = signature;
    made.picture = std::move(scaled);
    m_thumbnails.push_back(std::move(made));
    return m_thumbnails.back().picture.get();
}

void CVidmeldProjMan::DrawImageLayer(ImageLayer* layer, Gdiplus::Image* target, const Gdiplus::RectF& rect,
                                     const RECT* damage)
{
    if (!layer->pData || !target)
        return;
    Gdiplus::Graphics graphics(target);
    ClipToDamage(graphics, damage);
    DrawImageLayerWith(graphics, layer, rect);
}

void CVidmeldProjMan::DrawImageLayerWith(Gdiplus::Graphics& graphics, ImageLayer* layer, const Gdiplus::RectF& rect)
{
    auto* picture = static_cast<Gdiplus::Bitmap*>(layer->pData);
    // A turned layer turns about its rectangle's centre, clockwise as the
    // canvas's handle turned it.
    if (layer->nAngle % 360 != 0) {
        const float cx = rect.X + rect.Width / 2, cy = rect.Y + rect.Height / 2;
        graphics.TranslateTransform(cx, cy);
        graphics.RotateTransform(static_cast<Gdiplus::REAL>(layer->nAngle));
        graphics.TranslateTransform(-cx, -cy);
        graphics.DrawImage(picture, rect);
        return;
    }
    // A small picture at whole pixels (a thumbnail) comes from the kept
    // scaled copy: drawn unscaled at whole coordinates, it gives the pixels
    // scaling the picture there would.
    int x = 0, y = 0, width = 0, height = 0;
    if (WholePixels(rect.X, &x) && WholePixels(rect.Y, &y) && WholePixels(rect.Width, &width) &&
        WholePixels(rect.Height, &height) && width > 0 && height > 0 && width <= kMaxThumbnail &&
        height <= kMaxThumbnail &&
        uint64_t(width) * uint64_t(height) < uint64_t(picture->GetWidth()) * picture->GetHeight()) {
        if (Gdiplus::Bitmap* thumbnail = CachedThumbnail(layer, width, height)) {
            graphics.DrawImage(thumbnail, x, y, width, height);
            return;
        }
    }
    graphics.DrawImage(picture, rect);
}

void CVidmeldProjMan::DrawShapeLayer(ImageLayer* layer, CDC* dc, Gdiplus::Image* target, const CRect& rect,
                                     const RECT* damage)
{
    auto* shape = static_cast<CalloutItem*>(layer->pData);
    if (!shape)
        return;
    // The callout drawn into the layer's rectangle moved to the context's
    // origin, the origin moved onto the rectangle: a text box or a picture
    // lands inside the layer as a shape does.
    // The drawing notes in the record where and how it drew (its drawn
    // rectangle, a default border): it draws a copy, so that a view's paint
    // never changes the document or its file.
    CalloutItem drawn(*shape);
    auto draw = [&](HDC into) {
        POINT origin{};
        SetViewportOrgEx(into, rect.left, rect.top, &origin);
        DrawCallout(&drawn, CRect(0, 0, rect.Width(), rect.Height()), m_pShapeKindIds, m_pShapePaths, into, 0,
                    DocumentEffects(), DefaultCalloutPictureServices());
        SetViewportOrgEx(into, origin.x, origin.y, nullptr);
    };
    if (!target) {
        if (dc && dc->GetSafeHdc())
            draw(dc->GetSafeHdc());
        return;
    }
    // A context on the target itself, so that what the callout draws
    // through GDI (a text box's text) lands in the picture too; clipped
    // to the damage with the graphics.
    Gdiplus::Graphics graphics(target);
    ClipToDamage(graphics, damage);
    if (HDC onTarget = graphics.GetHDC()) {
        draw(onTarget);
        graphics.ReleaseHDC(onTarget);
    }
}

void CVidmeldProjMan::DrawTextLayer(ImageLayer* layer, CDC* dc, Gdiplus::Image* target, const CRect& rect)
{
    auto* text = static_cast<TextEffectItem*>(layer->pData);
    if (!text)
        return;
    Gdiplus::Image* picture = target;
    DrawTextEffect(dc, rect, &picture, *text);
}

bool CVidmeldProjMan::DrawTurnedLayer(ImageLayer* layer, CDC* dc, Gdiplus::Image* target, const CRect& rect,
                                      const RECT* damage)
{
    // Drawn unturned into a transparent picture of the layer's size, which
    // is then drawn turned about the rectangle's centre, clockwise as the
    // canvas's handle turned it (as an image layer is).
    constexpr int kLargestTurnedSide = 8192;
    const int width = rect.Width(), height = rect.Height();
    if (!target || width <= 0 || height <= 0 || width > kLargestTurnedSide || height > kLargestTurnedSide)
        return false;
    Gdiplus::Bitmap alone(width, height, PixelFormat32bppARGB);
    if (alone.GetLastStatus() != Gdiplus::Ok)
        return false;
    const CRect inside(0, 0, width, height);
    if (layer->nKind == 1)
        DrawShapeLayer(layer, dc, &alone, inside);
    else
        DrawTextLayer(layer, dc, &alone, inside);
    Gdiplus::Graphics graphics(target);
    ClipToDamage(graphics, damage);
    const float cx = rect.left + width / 2.0f, cy = rect.top + height / 2.0f;
    graphics.TranslateTransform(cx, cy);
    graphics.RotateTransform(static_cast<Gdiplus::REAL>(layer->nAngle % 360));
    graphics.TranslateTransform(-cx, -cy);
    graphics.DrawImage(&alone, Gdiplus::RectF(static_cast<float>(rect.left), static_cast<float>(rect.top),
                                              static_cast<float>(width), static_cast<float>(height)));
    return true;
}

Gdiplus::Bitmap* CVidmeldProjMan::CropToPolygon(Gdiplus::Image* image, const Gdiplus::PointF* points, int count)
{
    if (!image || !points || count < 3)
        return nullptr;
    const float imageWidth = static_cast<float>(image->GetWidth());
    const float imageHeight = static_cast<float>(image->GetHeight());
    // The points in pixels of the image; the part kept runs from the
    // image's corner to the largest x and y among them.
    std::vector<Gdiplus::PointF> polygon;
    float right = 0, bottom = 0;
    for (int i = 0; i < count; ++i) {
        const float x = points[i].X * imageWidth / 100, y = points[i].Y * imageHeight / 100;
        if (!std::isfinite(x) || !std::isfinite(y))
            return nullptr;
        polygon.emplace_back(x, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
    }
    const int width = static_cast<int>(std::min(right, imageWidth));
    const int height = static_cast<int>(std::min(bottom, imageHeight));
    if (width < 1 || height < 1)
        return nullptr;
    std::unique_ptr<Gdiplus::Bitmap> part(
        static_cast<Gdiplus::Bitmap*>(image)->Clone(0, 0, width, height, PixelFormatDontCare));
    if (!part)
        return nullptr;
    auto* cropped = new Gdiplus::Bitmap(width, height, PixelFormat32bppARGB);
    Gdiplus::Graphics graphics(cropped);
    Gdiplus::GraphicsPath outline(Gdiplus::FillModeAlternate);
    outline.AddPolygon(polygon.data(), static_cast<INT>(polygon.size()));
    graphics.SetClip(&outline, Gdiplus::CombineModeReplace);
    graphics.DrawImage(part.get(), 0, 0, width, height);
    return cropped;
}

void CVidmeldProjMan::AttachShapeLibrary()
{
    CQorEditorApp* app = QorApp();
    if (m_pShapeKindIds || !app)
        return;
    m_pShapeKindIds = &app->m_projManager.m_shapeIds;
    m_pShapePaths = &app->m_projManager.m_shapePaths;
}

int CVidmeldProjMan::DrawLayers(CDC* dc, Gdiplus::Image* target, int, float offsetX, float offsetY,
                                Gdiplus::RectF frame, int layerIndex, INT_PTR fill, const RECT* damage)
{
    const int count = LayerCount();
    auto placeOf = [&](const ImageLayer* layer) { return PlaceOfLayer(layer, frame, offsetX, offsetY, fill); };
    int bottom = count - 1;
    if (layerIndex == -1 && target)
        bottom = TopCoveringLayer(*this, static_cast<float>(target->GetWidth()), static_cast<float>(target->GetHeight()),
                                  placeOf);
    const std::vector<bool> hidden = layerIndex == -1 ? HiddenPictures(*this, bottom, placeOf) : std::vector<bool>();
    for (int i = bottom; i >= 0; --i) {
        if (layerIndex == -1 && hidden[size_t(i)])
            continue;
        ImageLayer* layer = GetLayer(layerIndex == -1 ? i : layerIndex);
        if (!layer || !layer->bVisible) {
            if (layerIndex != -1)
                break;
            continue;
        }
        const Gdiplus::RectF rect = placeOf(layer);
        const CRect pixels(TruncPixels(rect.X), TruncPixels(rect.Y), TruncPixels(rect.X + rect.Width),
                           TruncPixels(rect.Y + rect.Height));
        // A turned shape or text goes through a picture of its own.
        const bool turned = layer->nAngle % 360 != 0 && (layer->nKind == 1 || layer->nKind == 2) &&
                            DrawTurnedLayer(layer, dc, target, pixels, damage);
        if (layer->nKind == 0)
            DrawImageLayer(layer, target, rect, damage);
        else if (layer->nKind == 1 && !turned)
            DrawShapeLayer(layer, dc, target, pixels, damage);
        else if (layer->nKind == 2 && !turned)
            DrawTextLayer(layer, dc, target, pixels);
        if (layerIndex != -1)
            break;
    }
    return 0;
}

bool CVidmeldProjMan::DrawLayersStraight(HDC dc, POINT origin, int width, int height, const RECT* damage)
{
    if (!dc || width <= 0 || height <= 0 || !Gdiplus::Internal::FastPaths())
        return false;
    const Gdiplus::RectF frame(0, 0, static_cast<float>(width), static_cast<float>(height));
    auto placeOf = [&](const ImageLayer* layer) { return PlaceOfLayer(layer, frame, 0, 0, 0); };
    const int covering = TopCoveringLayer(*this, frame.Width, frame.Height, placeOf);
    const ImageLayer* bottom = GetLayer(covering);
    if (!bottom || !CoversTarget(bottom, placeOf(bottom), frame.Width, frame.Height))
        return false;
    // Over it only pictures, which land on its opaque pixels as they land
    // on the same pixels of the layers' picture.
    for (int i = 0; i < covering; ++i)
        if (const ImageLayer* layer = GetLayer(i); layer && layer->bVisible && layer->nKind != 0)
            return false;
    // Placed at the target's origin on the context, inside the target; a
    // context whose own clip lies inside needs no clip of the graphics.
    const RECT inside = damage ? *damage : RECT{0, 0, width, height};
    const RECT onContext{inside.left + origin.x, inside.top + origin.y, inside.right + origin.x,
                         inside.bottom + origin.y};
    RECT clipBox{};
    const bool clipped = ::GetClipBox(dc, &clipBox) != ERROR && clipBox.left >= onContext.left &&
                         clipBox.top >= onContext.top && clipBox.right <= onContext.right &&
                         clipBox.bottom <= onContext.bottom;
    const std::vector<bool> hidden = HiddenPictures(*this, covering, placeOf);
    for (int i = covering; i >= 0; --i) {
        ImageLayer* layer = GetLayer(i);
        if (!layer || !layer->bVisible || !layer->pData || hidden[size_t(i)])
            continue;
        const Gdiplus::RectF rect = placeOf(layer);
        Gdiplus::Graphics graphics(dc);
        if (!clipped)
            ClipToDamage(graphics, &onContext);
        DrawImageLayerWith(graphics, layer,
                           Gdiplus::RectF(rect.X + static_cast<float>(origin.x), rect.Y + static_cast<float>(origin.y),
                                          rect.Width, rect.Height));
    }
    return true;
}

namespace {

// The bytes of a kept picture's pixels.
uint64_t KeptPictureBytes(const std::unique_ptr<Gdiplus::Bitmap>& picture)
{
    if (!picture)
        return 0;
    const uint64_t bits = std::max<UINT>(Gdiplus::GetPixelFormatSize(picture->GetPixelFormat()), 1);
    return (uint64_t(picture->GetWidth()) * bits + 7) / 8 * picture->GetHeight();
}

} // namespace

void CVidmeldProjMan::KeepReplacedPicture(ImageLayer* layer, std::unique_ptr<Gdiplus::Bitmap> replaced)
{
    if (!layer || !replaced)
        return;
    m_redoPictures.clear();
    m_undoPictures.push_back({layer, std::move(replaced)});
    // The oldest changes go first once there are too many or they hold too
    // many pixels; the newest one always stays.
    uint64_t kept = 0;
    for (const PictureChange& change : m_undoPictures)
        kept += KeptPictureBytes(change.picture);
    size_t dropped = 0;
    while (m_undoPictures.size() - dropped > 1 &&
           (m_undoPictures.size() - dropped > m_nMaxPictureChanges || kept > m_nMaxPictureChangeBytes)) {
        kept -= KeptPictureBytes(m_undoPictures[dropped].picture);
        ++dropped;
    }
    m_undoPictures.erase(m_undoPictures.begin(), m_undoPictures.begin() + static_cast<std::ptrdiff_t>(dropped));
}

bool CVidmeldProjMan::SwapPictureChange(std::vector<PictureChange>& from, std::vector<PictureChange>& to,
                                        int* layerIndex)
{
    while (!from.empty()) {
        PictureChange change = std::move(from.back());
        from.pop_back();
        int index = -1;
        for (int i = 0; i < LayerCount() && index < 0; ++i)
            if (GetLayer(i) == change.layer)
                index = i;
        if (index < 0 || change.layer->nKind != 0)
            continue;
        if (layerIndex)
            *layerIndex = index;
        Gdiplus::Bitmap* current = static_cast<Gdiplus::Bitmap*>(change.layer->pData);
        change.layer->pData = change.picture.release();
        change.picture.reset(current);
        LayerChanged(change.layer);
        to.push_back(std::move(change));
        return true;
    }
    return false;
}

bool CVidmeldProjMan::UndoPictureChange(int* layerIndex)
{
    return SwapPictureChange(m_undoPictures, m_redoPictures, layerIndex);
}

bool CVidmeldProjMan::RedoPictureChange(int* layerIndex)
{
    return SwapPictureChange(m_redoPictures, m_undoPictures, layerIndex);
}

void CVidmeldProjMan::ForgetPictureChanges(const ImageLayer* layer)
{
    for (auto* changes : {&m_undoPictures, &m_redoPictures})
        std::erase_if(*changes, [layer](const PictureChange& change) { return change.layer == layer; });
}
