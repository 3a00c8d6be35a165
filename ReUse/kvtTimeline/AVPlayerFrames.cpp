// The play clock's pictures: the frame worker decodes every video clip
// ahead of the clock into its track's queue; each tick's frame is composed
// from the queues with the still-frame routine, the callouts, captions and
// a due quiz, and goes to the target and the owner's frame callback.
#include "AVPlayer.h"

#include "GdiplusPictures.h"
#include "Platform/Gdi/DibSection.h"
#include "PlaybackFlags.h"
#include "ProjPlayer.h"
#include "ProjectTime.h"

#include "Platform/Afx/AfxGdi.h"
#include "Platform/Gdi/WinGdi.h"
#include "Platform/Window/WinUser.h"
#include "ReUse/QorMan/QorOverlay.h"

#include <algorithm>
#include <cmath>

namespace {

// Whether every pixel of the picture is black (alpha aside).
bool IsEntirelyBlack(const PicturePtr& picture)
{
    // A null picture or one that is not a bitmap fails the cast and counts as not black. The
    // failing size check and the failing lock below answer the same way, so a frame that cannot be
    // examined is kept.
    auto* bitmap = dynamic_cast<Gdiplus::Bitmap*>(GdiplusImageOf(picture));
    if (!bitmap)
        return false;
    const int w = static_cast<int>(bitmap->GetWidth());
    const int h = static_cast<int>(bitmap->GetHeight());
    if (w < 1 || h < 1)
        return false;
    Gdiplus::Rect all(0, 0, w, h);
    Gdiplus::BitmapData data{};
    if (bitmap->LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok)
        return false;
    bool black = true;
    for (int y = 0; y < h && black; ++y) {
        // The row address is computed through Stride as a signed offset, because GDI+ may report a
        // negative stride for a bottom-up bitmap.
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(data.Scan0) +
                                                            static_cast<ptrdiff_t>(y) * data.Stride);
        for (int x = 0; x < w; ++x)
            if (row[x] & 0x00FFFFFFu) {
                black = false;
                break;
            }
    }
    bitmap->UnlockBits(&data);
    return black;
}

// The source frame rate's period in ms, or the output's when unknown.
int PeriodOf(float fps, int fallback)
{
    // Written as a negated comparison so that a NaN rate takes the fallback too, along with zero
    // and negative rates.
    if (!(fps >= 0.0001f) || fps > 100000.0f)
        return fallback;
    // Whole milliseconds, cut off: 30 fps gives 33, 25 fps gives 40. A rate above 1000 would give
    // 0, so the result is raised to 1; the recording decoder divides by this period.
    return std::max(1, static_cast<int>(1000.0f / fps));
}

// Where an item's frame lands in the frame (x, y, width, height in
// percent of rect; empty: the whole rectangle).
CRect PlacementOf(const PlayItem* item, const CRect& rect)
{
    if (!item->videoSettings)
        return rect;
    PercentRect dest = item->videoSettings->DestinationRect();
    const double W = rect.Width(), H = rect.Height();
    // The right and bottom edges come from the summed percentages, not from a separately rounded
    // width and height, so neighbouring placements that share an edge meet on the same pixel. With
    // W = 640, x = 25 and width = 50 the target runs from 160 to 480.
    CRect target(rect.left + TruncPixels(W * dest.x / 100.0), rect.top + TruncPixels(H * dest.y / 100.0),
                 rect.left + TruncPixels(W * (static_cast<double>(dest.x) + dest.width) / 100.0),
                 rect.top + TruncPixels(H * (static_cast<double>(dest.y) + dest.height) / 100.0));
    return target.IsRectEmpty() ? rect : target;
}

// The cursor style in force at a time: from the cursor on, the first whose
// key is not after the time and whose end is after it (or not set).
const QorCursorStyleEntry* FindCursorEffectAt(PlayItem* item, int64_t time)
{
    if (!item->cursorStyles)
        return nullptr;
    std::vector<QorCursorStyleEntry>& styles = *item->cursorStyles;
    // Times may go back only with a new playback: search from the start then.
    int from = std::clamp(item->cursorStyleCursor, 0, static_cast<int>(styles.size()));
    // The first pass goes from the remembered entry to the end. If it finds nothing and did not
    // begin at 0, the second pass searches the whole list again. With the cursor at 3 and a time
    // that belongs to entry 1, pass one fails and pass two finds it.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = static_cast<size_t>(from); i < styles.size(); ++i) {
            const QorCursorStyle& style = styles[i].style;
            int64_t until = style.I64<24>();
            if (style.Key() <= time && (until > time || until <= 0)) {
                // Remembered in the item so that the next lookup, usually for a slightly later
                // time, starts here instead of at the front.
                item->cursorStyleCursor = static_cast<int32_t>(i);
                return &styles[i];
            }
        }
        if (from == 0)
            break;
        from = 0;
    }
    return nullptr;
}

} // namespace

// One round of the frame worker: each video track whose queue runs low gets at most one batch from
// DecodeItemFrames. Going round the tracks in small batches keeps one long clip from starving the
// others.
void CAVPlayer::DecodeRound()
{
    bool any = false;
    for (size_t i = 0; i < m_decodeList.size() && !Stopping(); ++i) {
        if (m_entryKinds[i] != kTrackVideo)
            continue; // the audio decoder's entries
        PlayItem* item = m_decodeList[i];
        if (!item || !item->queue)
            continue;
        // A batch adds up to six frames, so a queue entered with six ends at twelve at most. Seven
        // or more frames are left for the clock to use up first.
        if (item->queue->count > 6)
            continue;
        if (item->decodedToEnd && !item->next)
            continue;
        // The decoder moves on to the next clip of the chain while frames of the finished one may
        // still be queued. Both share the track's queue, which is why each node carries its owner
        // and RenderPlaybackFrame checks it.
        if (item->decodedToEnd) {
            item = item->next;
            m_decodeList[i] = item;
        }
        DecodeItemFrames(item);
        any = true;
    }
    // The horizon moves once per round, not once per track, by the six output frames of a batch:
    // 240 ms at 25 fps.
    if (any)
        m_decodeHorizon = m_decodeHorizon.load() + 6.0 * (1000.0 / FramesPerSecond());
}

// Starts an item's decoding: its times from its start (or from where the
// playback starts inside it).
static void BeginItemDecoding(PlayItem* item)
{
    // Runs once per item. Later batches must go on from the times already reached, which a second
    // run would set back.
    if (item->decodeStarted)
        return;
    item->decodeStarted = true;
    item->decodeBase = item->start;
    // The item's times count from its own start. With start 5000 and a playback position of 7000
    // decoding begins at 2000; a position before the start gives 0.
    int64_t skip = std::max<int64_t>(0, item->position.load() - item->start);
    item->decodedTime = static_cast<double>(skip);
    // Both clocks start at the same value, so their difference, which decides when the next source
    // frame is due, starts at zero.
    item->consumedSourceTime = static_cast<double>(skip);
}

// The source time of an item's output time.
static int64_t SourceTimeOf(const PlayItem* item, double outputTime)
{
    // Scales by the ratio of source length to output length, which is how a clip's speed takes
    // effect. With length 2000, source length 4000 and in-point 1000, output time 500 maps to 1000
    // + 1000 = 2000. When either length is not positive the time is used unscaled, which also
    // avoids dividing by zero.
    double scaled = item->length > 0 && item->sourceLength > 0
                        ? outputTime * static_cast<double>(item->sourceLength) / static_cast<double>(item->length)
                        : outputTime;
    return item->inPoint + static_cast<int64_t>(scaled);
}

// Hands one output frame to the item's queue. The queue holds the node from then on, and whoever
// takes it off the head must delete it. A false result means a stop was requested; the frame has
// been queued even so.
bool CAVPlayer::QueueSlot(PlayItem* item, int out, int src, PicturePtr frame,
                          std::unique_ptr<QorRenderedFrame> recorded, int64_t sourceTime, bool* counted)
{
    auto* node = new FrameNode();
    node->frame = std::move(frame);
    node->recorded = std::move(recorded);
    node->owner = item;
    node->sourceTime = sourceTime;
    // Read from the node because the parameter was moved from above. The decoders queue this
    // picture again when the source is slower than the output.
    item->lastQueued = node->frame;
    item->queue->Append(node);
    // Wakes WaitForFrames, which may be holding the render thread until this track has frames.
    SetEvent(m_framesQueued);
    *counted = true;
    return !Stopping();
}

// Decodes one batch of up to six output slots for the item. Two clocks drive it: decodedTime
// counts the output time filled so far, consumedSourceTime the source periods used up. Comparing
// them decides whether a slot takes a new source frame, repeats the last one, or a source frame is
// dropped. State is kept in the item, so the next call goes on where this one ended.
void CAVPlayer::DecodeItemFrames(PlayItem* item)
{
    if (!item || !item->queue || item->queue->count >= 11 || item->decodedToEnd)
        return;
    m_currentItem = item;
    // Must be read before BeginItemDecoding, which sets the flag.
    const bool starting = !item->decodeStarted;
    BeginItemDecoding(item);
    const int out = std::max(1, static_cast<int>(1000.0f / FramesPerSecond()));
    ClipItem* clip = item->clip;
    if (item->ownRecording) {
        DecodeRecordingFrames(item, out, PeriodOf(item->recordingVideoHeader.FramesPerSecond(), out));
        item->spareFlag = 0;
        return;
    }
    const bool picture = clip && clip->record.MediaKind() == kMediaImage;
    // A still picture has no rate of its own; giving it the output's period makes each slot one
    // frame.
    const int src = picture ? out : PeriodOf(clip ? clip->mediaInfo.FramesPerSecond() : 0.0f, out);
    const int stream = clip ? clip->mediaInfo.StreamIndex() : 0;
    // An empty lastQueued means that no slot of this item was filled yet, so the copy is made once
    // and later batches reuse it.
    if (picture && !item->lastQueued) {
        // One copy of the picture serves every frame of the clip.
        if (clip->picture)
            item->pictureCopy = clip->picture->Resized(clip->picture->Width(), clip->picture->Height());
        if (!item->pictureCopy) {
            item->decodedToEnd = 1;
            return;
        }
    }
    // The clip's reader stands wherever the last still frame left it (and
    // a seek to 0 ms does not move it), and the render thread grabs the
    // outgoing picture of a transition through it: the item reads its
    // frames through a reader of its own, from its own time.
    if (!picture && starting && !item->ownReader)
        item->reader.reset();
    if (!picture && !item->reader) {
        MediaServices& media = m_project ? m_project->GetMediaServices() : DefaultMediaServices();
        item->reader = media.OpenReader(CString(item->path), false, m_folders[1]);
        item->ownReader = true;
        if (!item->reader) {
            item->decodedToEnd = 1;
            return;
        }
        // The seek uses the scaled source time, so a playback starting inside the clip, or a clip
        // with changed speed, begins at the right frame.
        item->reader->Seek(SourceTimeOf(item, item->decodedTime));
    }
    const bool skipBlack = item->flags[2] == 1;
    int slots = 0;
    // Dropped frames do not count as slots: a bound keeps a reader that
    // never ends from holding the worker.
    for (int guard = 0; slots < 6 && guard < 64; ++guard) {
        if (Stopping()) {
            ReopenClipReader(item);
            return;
        }
        // t is the end of the slot to fill, so a slot is made only when it fits wholly into the
        // item. With length 1000 and a period of 33 the last slot ends at 990, and the next,
        // ending at 1023, ends the item.
        double t = item->decodedTime + out;
        if (t > static_cast<double>(item->length)) {
            item->decodedToEnd = 1;
            ReopenClipReader(item);
            break;
        }
        item->decodedTime = t;
        PicturePtr frame;
        if (picture) {
            // The same shared picture goes into each slot. RenderPlaybackFrame recognises a still
            // by comparing this pointer with pictureCopy, so a fresh copy per slot would defeat
            // its reuse of the composed frame.
            frame = item->pictureCopy;
        } else if (src <= out || !item->grabbedAny || item->decodedTime - item->consumedSourceTime >= src) {
            frame = item->reader->NextFrame(stream, skipBlack);
            // No frame means the source has ended, possibly before the item's length is filled;
            // the item then counts as decoded to its end.
            if (!frame) {
                item->decodedToEnd = 1;
                ReopenClipReader(item);
                break;
            }
            item->grabbedAny = true;
            if (IsEntirelyBlack(frame)) {
                item->decodedTime -= out;
                ++slots;
                continue;
            }
            // Drops surplus frames of a fast source. With out = 40 and src = 20 the first frame
            // leaves a gap of 40 - 20 = 20 and is kept. At 80 the next leaves 80 - 40 = 40, more
            // than 20, so the output time steps back and the frame is dropped; the one after
            // leaves 20 and is kept. Every second frame stays.
            item->consumedSourceTime += src;
            if (!(out <= src || item->decodedTime - item->consumedSourceTime <= src)) {
                item->decodedTime -= out;
                continue;
            }
        } else {
            frame = item->lastQueued;
            if (!frame) {
                item->decodedTime -= out;
                break;
            }
        }
        bool counted = false;
        // The source time stored is that of the slot's beginning, so decodedTime goes back by one
        // period: the first slot of an item played from its start carries the in-point.
        if (!QueueSlot(item, out, src, frame, nullptr, SourceTimeOf(item, item->decodedTime - out), &counted)) {
            ReopenClipReader(item);
            return;
        }
        ++slots;
    }
    item->spareFlag = 0;
}

// Closes and releases the reader, and only one the item opened for itself; a reader from elsewhere
// stays untouched. An item not yet at its end gets a new reader in the next DecodeItemFrames,
// placed by decodedTime.
void CAVPlayer::ReopenClipReader(PlayItem* item)
{
    if (!item->ownReader || !item->reader)
        return;
    item->reader->Close();
    item->reader.reset();
}

// The counterpart of the reader loop for the program's own recordings: a batch of frames is
// rendered in one call and then spread over up to six output slots by the same two clocks. Each
// slot also carries the cursor and marker data that the render thread draws later.
bool CAVPlayer::DecodeRecordingFrames(PlayItem* item, int out, int src)
{
    if (item->frameTable.empty()) {
        // A recording that could not be read plays nothing.
        item->decodedToEnd = 1;
        return false;
    }
    const double fps = FramesPerSecond();
    QorRenderRequest request;
    request.path = CString(item->path);
    // The file object and the key cache belong to the item and last from batch to batch; the file
    // is released when the item ends or rendering fails.
    if (!item->recordingFile)
        item->recordingFile = std::make_unique<QorFile>();
    request.file = item->recordingFile.get();
    request.video = item->recordingVideoHeader;
    if (item->timeCaption)
        request.caption = *item->timeCaption;
    request.startSeconds = static_cast<double>(SourceTimeOf(item, item->decodedTime)) / 1000.0;
    request.endSeconds = request.startSeconds + 6.0 / fps;
    request.table = &item->frameTable;
    request.dataBase = item->frameDataPosition > 0 ? item->frameDataPosition : kQorFrameDataPosition;
    // A negative value means that no batch was rendered yet, and the request then goes by its
    // start time. Later batches name the frame to go on from, so that none is skipped or repeated
    // between batches.
    request.firstIndex = item->nextRecordingFrame < 0 ? -1 : static_cast<int32_t>(item->nextRecordingFrame);
    // A faster recording needs more frames than slots, as some are dropped: out = 40 and src = 20
    // ask for 6 * 40 / 20 = 12. Otherwise six are enough for six slots.
    request.count = src < out ? 6 * out / src : 6;
    request.cache = &item->keyCache;
    std::vector<QorRenderedFrame> frames;
    request.output = &frames;
    int decoded = RenderQorFrames(request);
    if (decoded <= 0 || frames.empty() || frames.front().picture.IsEmpty()) {
        item->decodedToEnd = 1;
        item->recordingFile.reset();
        return false;
    }
    // Taken from the request after the call, since it may have gone in as -1; the indices and
    // source times below build on it.
    const int64_t firstIndex = request.firstIndex;
    // The exact period, unlike the whole milliseconds in src, because it is multiplied by a frame
    // index. At 30 fps frame 90 lies at 3000 ms, while 33 ms per frame would give 2970 and the
    // cursor styles would be looked up too early.
    const double recordingPeriod = 1000.0 / std::max(0.0001f, item->recordingVideoHeader.FramesPerSecond());
    size_t next = 0;
    int slots = 0;
    std::unique_ptr<QorRenderedFrame> lastRecord;
    for (int guard = 0; slots < 6 && guard < 64; ++guard) {
        if (Stopping())
            return false;
        double t = item->decodedTime + out;
        if (t > static_cast<double>(item->length)) {
            item->decodedToEnd = 1;
            item->recordingFile.reset();
            break;
        }
        PicturePtr frame;
        std::unique_ptr<QorRenderedFrame> record;
        int64_t sourceTime = 0;
        // The same rule as for clips read through a reader, tested on t because decodedTime moves
        // on only once a frame is at hand. When the batch runs out first, the slot is left for the
        // next call.
        const bool take = src <= out || !item->grabbedAny || t - item->consumedSourceTime >= src;
        if (take) {
            if (next >= frames.size())
                break; // the next batch goes on from here
            item->decodedTime = t;
            QorRenderedFrame& source = frames[next];
            sourceTime = static_cast<int64_t>((firstIndex + static_cast<int64_t>(next)) * recordingPeriod);
            ++next;
            // Moves on for each frame looked at, including those dropped or empty below, so the
            // next batch does not fetch them again.
            item->nextRecordingFrame = firstIndex + static_cast<int64_t>(next);
            // An empty picture fills no output time but counts as a slot, which bounds the work of
            // a batch.
            if (source.picture.IsEmpty()) {
                item->decodedTime -= out;
                ++slots;
                continue;
            }
            item->grabbedAny = true;
            item->consumedSourceTime += src;
            if (!(out <= src || item->decodedTime - item->consumedSourceTime <= src)) {
                item->decodedTime -= out;
                continue;
            }
            Gdiplus::Bitmap* bitmap = QorPictureToBitmap(source.picture);
            if (!bitmap) {
                item->decodedTime -= out;
                ++slots;
                continue;
            }
            frame = std::make_shared<GdiplusClipPicture>(std::unique_ptr<Gdiplus::Image>(bitmap));
            // Only the capture time, cursor and marker are copied; the picture itself travels in
            // the node's frame.
            record = std::make_unique<QorRenderedFrame>();
            record->captureTime = source.captureTime;
            record->cursor = source.cursor;
            record->marker = source.marker;
            // Kept for slots that repeat this frame. They reuse its source time as well, so the
            // cursor style looked up for them stays the one of the frame shown.
            item->lastSourceTime = sourceTime;
            item->lastCursor = source.cursor;
            item->lastMarker = source.marker;
        } else {
            item->decodedTime = t;
            frame = item->lastQueued;
            if (!frame) {
                item->decodedTime -= out;
                break;
            }
            record = std::make_unique<QorRenderedFrame>();
            record->cursor = item->lastCursor;
            record->marker = item->lastMarker;
            sourceTime = item->lastSourceTime;
        }
        bool counted = false;
        if (!QueueSlot(item, out, src, frame, std::move(record), sourceTime, &counted))
            return false;
        ++slots;
    }
    return true;
}

// Holds the render thread until the item's queue has two frames, or no more are to come. False
// means only that playback is stopping; true does not promise a frame, so the caller still has to
// check the queue.
bool CAVPlayer::WaitForFrames(PlayItem* item)
{
    while (!Stopping()) {
        int count = item->queue->count;
        if (count >= 2 || item->decodedToEnd)
            return true;
        // The worker has ended: what is queued is all there is.
        if (m_framesDone.load())
            return true;
        // Messages are handled one at a time while waiting, so that windows of this thread keep
        // responding.
        PumpOneMessage();
        SetEvent(m_framesWanted);
        HANDLE wake[] = {m_stopEvent, m_framesQueued};
        // The 20 ms limit makes the loop look again even without a signal, so the end of the
        // worker or of the item is noticed too.
        WaitForMultipleObjects(2, wake, FALSE, 20);
    }
    return false;
}

// Looks at one quiz per tick, the one at the item's cursor. A due quiz blocks this thread, and
// with it the clock, until it is answered or playback stops.
void CAVPlayer::ShowDueQuiz(PlayItem* item, int64_t pos, const CRect& target)
{
    DecorationCopy* copy = item->queue ? item->queue->decoration.get() : nullptr;
    if (!copy || !copy->quizHolder.quizzes || copy->quizHolder.quizzes->empty())
        return;
    std::vector<QuizItem>& quizzes = *copy->quizHolder.quizzes;
    const int64_t unit = static_cast<int64_t>(1000.0f / FramesPerSecond());
    int& cursor = item->decorationCursor;
    if (cursor >= static_cast<int>(quizzes.size()))
        return; // every quiz has had its time
    cursor = std::max(cursor, 0);
    QuizItem& quiz = quizzes[static_cast<size_t>(cursor)];
    const int64_t time = quiz.record.Time();
    // The positions step by a fraction more than the whole unit: a quiz the
    // last tick stepped over is due as well.
    const int64_t before = item->lastRendered == INT64_MIN ? m_master->start - 1 : item->lastRendered;
    item->lastRendered = pos;
    // Due within one unit from its time, or when this tick crossed it. At 30 fps the unit is 33:
    // for a quiz at 1000, ticks at 999 and 1033 miss the window 1000 to 1032, but 999 < 1000 shows
    // that it was crossed.
    const bool due = time <= pos && (pos < AddTimes(time, unit) || before < time);
    if (!due) {
        if (pos >= AddTimes(time, unit))
            ++cursor;
        return;
    }
    if (!m_notify)
        return;
    // The quiz holds the clock until its window clears the pause flag.
    PlaybackPauseFlag = 1;
    // The window is created at the first due quiz and used again for later ones.
    if (!m_quizWindow)
        m_quizWindow = (m_quizServices ? *m_quizServices : DefaultQuizWindowServices()).CreateQuizWindow(m_quizParent);
    if (m_quizWindow) {
        m_quizWindow->Show(TRUE);
        m_quizWindow->EnableChildWindows(TRUE);
        m_quizWindow->MoveTo(target);
        m_quizWindow->ShowSurvey(&quiz);
    }
    // Messages must be handled here, as the quiz window gets its input through them; a stop
    // request ends the wait as well.
    while (PlaybackPauseFlag.load() && !Stopping()) {
        PumpOneMessage();
        SleepOrStop(50);
    }
    // Shown once: the next tick looks at the next quiz.
    ++cursor;
}

// Composes and shows the frame of one tick. It takes at most one queued frame per video track,
// composes the clips into a kept memory bitmap, draws cursors, callouts and captions over them,
// lets a due quiz hold the clock, then copies the result to the target and calls the owner. A stop
// on the way leaves the target and the rendered position as they were.
void CAVPlayer::RenderPlaybackFrame()
{
    // Drawing uses coordinates from 0,0; the target's own offset comes in only with the final copy
    // and the quiz window.
    const CRect rect(0, 0, m_targetRect.Width(), m_targetRect.Height());
    const int W = rect.Width();
    const int H = rect.Height();
    if (W < 1 || H < 1 || W > 16384 || H > 16384)
        return;
    // Read once, so that all tracks are composed for the same time even if the position moves
    // meanwhile.
    const int64_t pos = m_renderPosition.load();
    FrameEffectServices& effects = m_project ? m_project->GetFrameEffects() : DefaultFrameEffectServices();

    // The frame: a 32-bit memory bitmap the size of the target rectangle,
    // kept from tick to tick; the tracks are composed on its rows as on a
    // premultiplied canvas over black.
    if (!m_frameSurface || m_frameSurface->width != W || m_frameSurface->height != H) {
        m_frameSurface.reset();
        auto surface = std::make_unique<FrameSurface>();
        surface->width = W;
        surface->height = H;
        surface->dc = CreateCompatibleDC(m_target);
        const BITMAPINFO info = TopDownDibInfo32(W, H);
        surface->bitmap = CreateDIBSection(surface->dc, &info, DIB_RGB_COLORS, &surface->bits, nullptr, 0);
        // The tracks are composed straight into the memory bitmap's rows.
        if (surface->bits)
            surface->canvas = std::make_unique<Gdiplus::Bitmap>(W, H, W * 4, PixelFormat32bppPARGB,
                                                                static_cast<BYTE*>(surface->bits));
        // On failure the local surface frees what it got, and m_frameSurface stays empty, so the
        // next tick tries again.
        if (!surface->dc || !surface->bitmap || !surface->bits || !surface->canvas ||
            surface->canvas->GetLastStatus() != Gdiplus::Ok)
            return;
        surface->previous = SelectObject(surface->dc, surface->bitmap);
        m_frameSurface = std::move(surface);
        // The new bitmap holds none of the earlier pixels, so the record of what was composed must
        // go with the old one.
        m_surfaceClips.reset();
    }
    HDC memory = m_frameSurface->dc;
    CDC memoryDC;
    memoryDC.Attach(memory);
    Gdiplus::Bitmap& canvas = *m_frameSurface->canvas;
    struct Overlay {
        PlayItem* item;
        QorRenderedFrame* record;
        int64_t sourceTime;
        CRect target;
    };
    // Owns the nodes taken from the queues. The overlays and the clips to compose point into them,
    // so they must live until the drawing is done.
    std::vector<std::unique_ptr<FrameNode>> shown;
    std::vector<Overlay> overlays;
    // The clips to compose, in order; stills: the same clips while each is
    // a still picture composed alike at every time.
    struct Drawn {
        PlayItem* item;
        Gdiplus::Image* image;
        const GdiplusClipPicture* kept;
    };
    std::vector<Drawn> drawn;
    // Starts as an empty list, not as nothing: a frame without clips can repeat too. A single clip
    // that is no steady still resets it, and it then stays unset for this tick.
    std::optional<std::vector<ComposedClip>> stills(std::in_place);
    bool stopped = false;
    bool repeats = false;
    {
        // This scope ends the GDI+ drawing before GDI draws on the same rows through the memory
        // DC.
        Gdiplus::Graphics graphics(&canvas);
        // The last tick's pixels go unless the first clip covers them.
        PendingCanvasClear pendingClear(&graphics);
        ClipComposeContext context;
        context.manager = m_project;
        context.effects = &effects;
        context.transitions = m_transitions ? m_transitions : &DefaultTransitionServices();
        context.rect = rect;
        context.canvas = &canvas;
        context.graphics = &graphics;
        context.dc = &memoryDC;
        context.pendingClear = &pendingClear;

        for (size_t i = 0; i < m_playlist.size(); ++i) {
            if (Stopping()) {
                stopped = true;
                break;
            }
            PlayItem* item = m_playlist[i];
            if (!item || item->kind != kTrackVideo || !item->queue)
                continue;
            if (pos < item->start)
                continue;
            if (pos >= AddTimes(item->start, item->length))
                item->finished = 1;
            if (item->finished) {
                item->comparison.clear();
                if (!item->next)
                    continue;
                item = item->next;
                // The track's entry itself moves on, so later ticks start at this clip and do not
                // walk the chain from its beginning.
                m_playlist[i] = item;
                if (pos < item->start)
                    continue;
            }
            if (item->length == 0)
                continue;
            if (item->queue->count < 2 && !item->decodedToEnd && !WaitForFrames(item)) {
                stopped = true;
                break;
            }
            // Frames of an earlier clip of the track that were never shown
            // go; a later clip's frames wait for their time.
            std::unique_ptr<FrameNode> node;
            for (;;) {
                PlayItem* owner = item->queue->HeadOwner();
                if (!owner)
                    break;
                if (owner != item) {
                    bool earlier = false;
                    // Walking back through the chain tells an earlier clip's leftovers from the
                    // frames of a later clip, which the worker may have queued already.
                    for (PlayItem* p = item->previous; p; p = p->previous)
                        if (p == owner)
                            earlier = true;
                    if (!earlier)
                        break;
                    delete item->queue->TakeHead();
                    continue;
                }
                node.reset(item->queue->TakeHead());
                break;
            }
            if (!node)
                continue;
            // That was the item's last frame: the next tick moves on to the following clip.
            if (item->queue->count == 0 && item->decodedToEnd && item->queue->HeadOwner() == nullptr)
                item->finished = 1;
            Gdiplus::Image* image = GdiplusImageOf(node->frame);
            if (!image || !item->clip)
                continue;
            Gdiplus::Bitmap* pointer = dynamic_cast<Gdiplus::Bitmap*>(image);
            if (m_effectsCallback)
                m_effectsCallback(pos, &pointer, item, m_effectsContext);
            // The item's copy of a picture serves every frame, kept in ARGB beside it.
            const bool still = node->frame == item->pictureCopy;
            drawn.push_back({item, image, still ? KeptPictureOf(node->frame) : nullptr});
            ClipItem& clip = *item->clip;
            if (stills && still && ComposesAlikeAtEveryTime(context, item->trackIndex, clip))
                stills->push_back({item, image, clip.videoSettings, clip.pip,
                                   clip.pipMask ? std::optional<PipMaskSettings>(*clip.pipMask) : std::nullopt});
            else
                stills.reset();
            if (item->ownRecording && node->recorded)
                overlays.push_back({item, node->recorded.get(), node->sourceTime, PlacementOf(item, rect)});
            shown.push_back(std::move(node));
        }
        // The surface keeps the last frame: the same still pictures composed
        // alike compose the same pixels again.
        repeats = !stopped && stills && stills == m_surfaceClips;
        if (!repeats && !stopped) {
            for (const Drawn& clip : drawn)
                ComposeClipFrame(context, clip.item->trackIndex, *clip.item->clip, clip.image, pos, clip.kept);
            pendingClear.Clear();
        }
    }
    // Anything drawn below lies over the composed clips.
    bool drawnOver = !overlays.empty();

    if (!stopped) {
        for (const Overlay& overlay : overlays) {
            PlayItem* item = overlay.item;
            // The style is looked up by the recording's own time, not by the play position, since
            // the two differ with the in-point and speed.
            const QorCursorStyleEntry* style = FindCursorEffectAt(item, overlay.sourceTime);
            static const QorUserInfo noInfo;
            static const QorPictureList noPictures;
            DrawUserInfoText(memory, overlay.target, item->userInfo ? *item->userInfo : noInfo, item->overlayPicture,
                             item->recordingVideoHeader, item->cursorPictures ? *item->cursorPictures : noPictures,
                             style ? style->style : QorCursorStyle(),
                             style && !style->picture.empty() ? &style->picture : nullptr, overlay.record->cursor,
                             item->markerPictures ? *item->markerPictures : noPictures, overlay.record->marker);
        }
        // Callouts and captions as the still frame draws them.
        CalloutPictureServices& pictures = m_calloutPictures ? *m_calloutPictures : DefaultCalloutPictureServices();
        for (PlayItem* item : m_playlist) {
            DecorationCopy* copy = item && item->queue ? item->queue->decoration.get() : nullptr;
            if (!copy)
                continue;
            if (item->kind == kTrackCallout) {
                int& cursor = item->decorationCursor;
                cursor = std::max(cursor, 0);
                for (size_t k = static_cast<size_t>(cursor); k < copy->callouts.size(); ++k) {
                    CalloutRecord& record = copy->callouts[k].record;
                    // The cursor passes only an unbroken run of ended callouts. If the first lasts
                    // from 0 to 10 s and the second from 1 to 2 s, then at 5 s the second is
                    // skipped but the cursor stays at 0; at 10 s it passes both.
                    if (AddTimes(record.Start(), record.Duration()) <= pos) {
                        if (static_cast<int>(k) == cursor)
                            ++cursor;
                        continue;
                    }
                    // Ending the search here relies on callouts sorted by start time; the caption
                    // loop below needs the same order.
                    if (record.Start() > pos)
                        break;
                    drawnOver = true;
                    DrawCallout(&copy->callouts[k], rect, m_project ? &m_project->m_shapeIds : nullptr,
                                m_project ? &m_project->m_shapePaths : nullptr, memory, 0, effects, pictures);
                }
            } else if (item->kind == kTrackCaption) {
                for (CaptionItem& caption : copy->captions) {
                    const CaptionRecord& record = caption.record;
                    if (record.Start() > pos)
                        break;
                    if (pos >= AddTimes(record.Start(), record.Duration()))
                        continue;
                    if (caption.motion) {
                        int64_t duration = record.Duration();
                        // The share of the caption's time that has passed: start 2000, duration
                        // 4000 and position 3000 give 0.25. A caption without duration stays at 0.
                        caption.motion->progress =
                            duration > 0 ? static_cast<float>(static_cast<double>(pos - record.Start()) /
                                                              static_cast<double>(duration))
                                         : 0.0f;
                    }
                    drawnOver = true;
                    TextEffectItem text = caption.TextItem();
                    effects.DrawTextEffect(&memoryDC, rect, nullptr, text);
                    // What the drawing changed in the text record goes back into the caption, so
                    // the next tick goes on from it.
                    caption.record.SetTextEffect(text.record);
                }
            }
        }
        // Quizzes come before the copy to the target, so the frame of this tick appears there only
        // after the quiz has closed. The stop check is repeated because playback may end while one
        // is open.
        for (PlayItem* item : m_playlist)
            if (item && item->kind == kTrackQuiz && !Stopping())
                ShowDueQuiz(item, pos, m_targetRect);
        if (m_target && !Stopping())
            BitBlt(m_target, m_targetRect.left, m_targetRect.top, W, H, memory, 0, 0, SRCCOPY);
    }
    // The DC belongs to m_frameSurface; without the detach memoryDC would delete it on leaving.
    memoryDC.Detach();
    // Overlays have changed the pixels, or a stop left the composing undone, so the surface no
    // longer matches the list and the next tick must compose afresh.
    if (stopped || drawnOver)
        stills.reset();
    m_surfaceClips = std::move(stills);
    m_frameRepeats = repeats && !drawnOver;
    if (!stopped)
        m_renderedPosition = pos;
    // The bitmap passed on lives only for the call and shares the surface's rows, so an owner that
    // needs the picture longer has to copy it.
    if (!stopped && m_frameCallback && !Stopping()) {
        // The frame over the memory bitmap's own rows: no copy.
        Gdiplus::Bitmap frame(W, H, W * 4, PixelFormat32bppRGB, static_cast<BYTE*>(m_frameSurface->bits));
        if (frame.GetLastStatus() == Gdiplus::Ok)
            m_frameCallback(pos, m_callbackContext, &frame);
    }
}

CAVPlayer::FrameSurface::~FrameSurface()
{
    // The earlier bitmap goes back first, since GDI does not delete a bitmap that is still
    // selected into a DC.
    if (dc && previous)
        SelectObject(dc, previous);
    if (bitmap)
        DeleteObject(bitmap);
    if (dc)
        DeleteDC(dc);
}

void CAVPlayer::DrawRecordedCursor(HDC dc, const CRect& target, PlayItem* item, const QorFrameCursor& cursor,
                                   int64_t sourceTime)
{
    if (!item)
        return;
    static const QorPictureList noPictures;
    // The lookup also moves the item's remembered style entry, which RenderPlaybackFrame shares.
    const QorCursorStyleEntry* style = FindCursorEffectAt(item, sourceTime);
    DrawQorCursor(dc, target, item->cursorPictures ? *item->cursorPictures : noPictures,
                  style ? style->style : QorCursorStyle(), style && !style->picture.empty() ? &style->picture : nullptr,
                  cursor);
}
