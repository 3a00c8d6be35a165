// The transition of a clip in the composed frame. The effect runs on a
// memory picture of the target's size that shows the outgoing picture; the
// incoming picture is the canvas inside the target once the clip is drawn
// there. What the effect leaves on the memory picture replaces the canvas
// inside the target.
#include "ProjPlayerTransition.h"

#include "GdiplusPictures.h"
#include "Platform/Gdi/DibSection.h"
#include "Platform/Gdi/PixelBlocks.h"
#include "ProjectTime.h"

#include "Platform/Gdi/WinGdi.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int kLastEffect = 44; // 45 and above are plain cuts: the clip shows at once
constexpr UINT kSteps = 100;

// Set while the outgoing picture is composed: a previous clip never starts
// a transition of its own there.
thread_local bool t_composingOutgoing = false;

// The decoded pictures of previous clips, so that a transition decodes the
// outgoing picture once rather than once per frame (after its end the
// outgoing picture is the previous clip's last one). A picture is known by
// the manager, the track, the reader that gave it (or the media path when
// there is none), the stream and the source time.
struct DecodedPicture {
    const CQorProjManager* manager = nullptr;
    int track = 0;
    std::weak_ptr<ClipReader> reader;
    bool hadReader = false;
    std::string path;
    int stream = 0;
    int64_t sourceTime = 0;
    PicturePtr picture;
};
constexpr size_t kKeptPictures = 4;
thread_local std::vector<DecodedPicture> t_decoded;

// The track's clip that ends last among those starting before the clip;
// null when none does.
ClipItem* PreviousClip(CQorProjManager* manager, int trackIndex, const ClipItem& clip, int* index)
{
    TrackItem* track = manager ? manager->GetTrack(trackIndex) : nullptr;
    if (!track)
        return nullptr;
    ClipItem* found = nullptr;
    int64_t foundEnd = 0;
    for (size_t k = 0; k < track->clips.size(); ++k) {
        ClipItem& other = track->clips[k];
        if (&other == &clip || other.record.Start() >= clip.record.Start())
            continue;
        int64_t end = AddTimes(other.record.Start(), other.record.Duration());
        if (!found || end > foundEnd) {
            found = &other;
            foundEnd = end;
            *index = static_cast<int>(k);
        }
    }
    return found;
}

// The previous clip's picture at its own time (a source time past its media
// gives its last picture).
PicturePtr PreviousPicture(CQorProjManager& manager, int trackIndex, int clipIndex, ClipItem& previous, int64_t at)
{
    if (previous.record.MediaKind() == kMediaImage)
        return previous.picture;
    int64_t offset = 0;
    if (__builtin_sub_overflow(at, previous.record.Start(), &offset))
        return nullptr;
    int64_t sourceTime = AddTimes(previous.record.InPoint(), offset);
    // Every time past the media's end gives the same (last) picture.
    sourceTime = std::min(sourceTime, AddTimes(previous.record.InPoint(), previous.record.SourceLength()));
    const std::string path = previous.record.MediaPath().str();
    const int stream = previous.mediaInfo.StreamIndex();
    for (auto it = t_decoded.begin(); it != t_decoded.end(); ++it) {
        if (it->manager != &manager || it->track != trackIndex || it->path != path || it->stream != stream ||
            it->sourceTime != sourceTime || it->hadReader != (previous.reader != nullptr))
            continue;
        if (it->hadReader && it->reader.lock() != previous.reader)
            continue;
        PicturePtr picture = it->picture;
        DecodedPicture kept = std::move(*it);
        t_decoded.erase(it);
        t_decoded.push_back(std::move(kept));
        return picture;
    }
    PicturePtr picture = manager.GetClipFrame(trackIndex, manager.GetCurrentTimeline(), clipIndex, sourceTime);
    if (!picture)
        return nullptr;
    if (t_decoded.size() >= kKeptPictures)
        t_decoded.erase(t_decoded.begin());
    t_decoded.push_back(
        {&manager, trackIndex, previous.reader, previous.reader != nullptr, path, stream, sourceTime, picture});
    return picture;
}

// A 32-bit top-down memory picture selected into a memory device context.
class MemoryPicture {
public:
    MemoryPicture(int width, int height)
    {
        m_dc = ::CreateCompatibleDC(nullptr);
        const BITMAPINFO info = TopDownDibInfo32(width, height);
        void* bits = nullptr;
        m_bitmap = m_dc ? ::CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
        m_bits = static_cast<uint32_t*>(bits);
        if (m_bitmap)
            m_old = ::SelectObject(m_dc, m_bitmap);
    }
    ~MemoryPicture()
    {
        if (m_bitmap) {
            ::SelectObject(m_dc, m_old);
            ::DeleteObject(m_bitmap);
        }
        if (m_dc)
            ::DeleteDC(m_dc);
    }
    MemoryPicture(const MemoryPicture&) = delete;
    MemoryPicture& operator=(const MemoryPicture&) = delete;

    bool Valid() const { return m_bits != nullptr; }
    HDC Dc() const { return m_dc; }
    uint32_t* Bits() const { return m_bits; }

private:
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
    uint32_t* m_bits = nullptr;
};

// Premultiplied pixels over black are the same colours, opaque.
void MakeOpaque(uint32_t* pixels, size_t count)
{
    for (size_t k = 0; k < count; ++k)
        pixels[k] |= 0xFF000000u;
}

// A part of a bitmap, premultiplied, into or out of rows of 32-bit pixels.
bool ReadPart(Gdiplus::Bitmap& bitmap, const CRect& part, uint32_t* rows)
{
    Gdiplus::Rect area(part.left, part.top, part.Width(), part.Height());
    Gdiplus::BitmapData data{};
    data.Scan0 = rows;
    data.Stride = part.Width() * 4;
    if (bitmap.LockBits(&area, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf,
                        PixelFormat32bppPARGB, &data) != Gdiplus::Ok)
        return false;
    bitmap.UnlockBits(&data);
    return true;
}

bool WritePart(Gdiplus::Bitmap& bitmap, const CRect& part, uint32_t* rows)
{
    Gdiplus::Rect area(part.left, part.top, part.Width(), part.Height());
    Gdiplus::BitmapData data{};
    data.Scan0 = rows;
    data.Stride = part.Width() * 4;
    if (bitmap.LockBits(&area, Gdiplus::ImageLockModeWrite | Gdiplus::ImageLockModeUserInputBuf,
                        PixelFormat32bppPARGB, &data) != Gdiplus::Ok)
        return false;
    return bitmap.UnlockBits(&data) == Gdiplus::Ok;
}

} // namespace

ClipTransitionStep::ClipTransitionStep(const ClipComposeContext& context, int trackIndex, const ClipItem& clip,
                                       const CRect& target, int64_t time)
    : m_context(context)
{
    if (t_composingOutgoing || !clip.transition || !context.canvas || !context.graphics || !context.transitions)
        return;
    const TransitionRecord& transition = *clip.transition;
    const int64_t duration = transition.Duration();
    int64_t elapsed = 0;
    if (duration <= 0 || time < clip.record.Start() || __builtin_sub_overflow(time, clip.record.Start(), &elapsed) ||
        elapsed >= duration)
        return;
    // Effect 0 and the plain cuts show the clip at once.
    const int64_t effect = int64_t(transition.EffectIndex()) + 1;
    if (effect < 1 || effect > kLastEffect)
        return;
    const int W = static_cast<int>(context.canvas->GetWidth());
    const int H = static_cast<int>(context.canvas->GetHeight());
    CRect part;
    if (!part.IntersectRect(target, CRect(0, 0, W, H)))
        return;
    m_outgoing.reset(context.canvas->Clone(0, 0, W, H, PixelFormat32bppPARGB));
    if (!m_outgoing || m_outgoing->GetLastStatus() != Gdiplus::Ok) {
        m_outgoing.reset();
        return;
    }
    m_part = part;
    m_effect = static_cast<int>(effect);
    m_step = static_cast<unsigned>(
        std::clamp(static_cast<double>(elapsed) * kSteps / static_cast<double>(duration), 0.0, kSteps - 1.0));

    // What the track showed before the clip.
    int previousIndex = -1;
    ClipItem* previous = PreviousClip(context.manager, trackIndex, clip, &previousIndex);
    if (previous) {
        // Its picture at the time while it lasts, else its last one.
        const int64_t end = AddTimes(previous->record.Start(), previous->record.Duration());
        const int64_t at = time < end ? time : std::max(previous->record.Start(), AddTimes(end, -1));
        PicturePtr picture = PreviousPicture(*context.manager, trackIndex, previousIndex, *previous, at);
        if (Gdiplus::Image* image = GdiplusImageOf(picture)) {
            Gdiplus::Graphics graphics(m_outgoing.get());
            ClipComposeContext outgoing = context;
            outgoing.canvas = m_outgoing.get();
            outgoing.graphics = &graphics;
            struct Composing {
                Composing() { t_composingOutgoing = true; }
                ~Composing() { t_composingOutgoing = false; }
            } composing;
            ComposeClipFrame(outgoing, trackIndex, *previous, image, at,
                             picture == previous->picture ? KeptPictureOf(picture) : nullptr);
        }
    } else if (Gdiplus::Image* image = GdiplusImageOf(clip.transitionOutgoing)) {
        Gdiplus::Graphics graphics(m_outgoing.get());
        graphics.DrawImage(image, Gdiplus::Rect(target.left, target.top, target.Width(), target.Height()));
    }
}

ClipTransitionStep::~ClipTransitionStep() = default;

void ClipTransitionStep::DrawClipTransition()
{
    if (!m_outgoing)
        return;
    const int w = m_part.Width(), h = m_part.Height();
    const size_t count = size_t(w) * size_t(h);
    MemoryPicture shown(w, h);
    PixelBlocks::Held incomingBlock(count * sizeof(uint32_t)); // every pixel is read into it
    auto* incomingRows = static_cast<uint32_t*>(incomingBlock.Data());
    if (!shown.Valid() || !ReadPart(*m_outgoing, m_part, shown.Bits()) ||
        !ReadPart(*m_context.canvas, m_part, incomingRows))
        return;
    m_outgoing.reset();
    MakeOpaque(shown.Bits(), count);
    MakeOpaque(incomingRows, count);
    Gdiplus::Bitmap incoming(w, h, w * 4, PixelFormat32bppPARGB, reinterpret_cast<BYTE*>(incomingRows));
    std::unique_ptr<TransitionRenderer> renderer = m_context.transitions->CreateRenderer();
    if (!renderer)
        return;
    HDC dc = shown.Dc();
    renderer->SetImages(&dc, &incoming, RECT{0, 0, w, h});
    renderer->Init(2, m_effect, 10);
    if (HBITMAP made = renderer->DrawStep(kSteps, m_step))
        ::DeleteObject(made);
    MakeOpaque(shown.Bits(), count);
    WritePart(*m_context.canvas, m_part, shown.Bits());
}
