/*
 * Turns the stored frame records of a recording into 24-bit pictures and prepares its sound for
 * playing. RenderQorFrames does the decoding for a run of frames, with or without an opened
 * decoder. A frame is either a key frame or a change against one key frame, so the pixels of the
 * last key frame used stay in a cache that the decoder keeps between calls. CQorDecoder must be
 * opened first for pictures. Seek then sets the current frame, and the DecodeFrame methods render
 * it, remember its cursor and marker and draw the overlays on top.
 */
#include "ReUse/QorMan/QorDecoder.h"

#include "Platform/Kernel/WinFile.h"
#include "ReUse/FileManager.h"
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"
#include "ReUse/Guid.h"
#include "ReUse/QorMan/QorOverlay.h"
#include "ReUse/QorMan/SurveyList.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

// Loads key frame `index` into the cache; false when it cannot be read or
// is not a key frame.
bool LoadKeyFrame(QorRenderRequest& request, int32_t index, QorFrameRecord& record, std::vector<uint8_t>& scratch)
{
    const std::vector<int32_t>& table = *request.table;
    const int32_t frameSize = request.video.FrameSize();
    QorKeyCache& cache = *request.cache;
    if (index < 0 || static_cast<size_t>(index) >= table.size())
        return false;
    // The record must itself be a key frame with picture data. A changed frame therefore depends
    // on one other frame at most, and there is no chain of references to follow.
    if (!ReadQorFrameRecord(*request.file, request.dataBase + table[index], request.video, record) ||
        record.reference != -1 || record.changed == 0)
        return false;
    cache.pixels.resize(frameSize);
    if (!DecodeQorFrameData(record, cache.pixels.data(), frameSize, scratch)) {
        // Decoding writes straight into the cached pixels, so after a failure they may be half
        // overwritten. Index -1 keeps a later frame from taking them for a valid key. The earlier
        // return leaves the cache untouched, and the key held there stays usable.
        cache.index = -1;
        return false;
    }
    cache.index = index;
    return true;
}

// Copies the pixels, so drawing on the returned picture never reaches the key cache or the working
// frame. The stride is derived from the frame size: 48 bytes over 4 rows give 12 bytes a row.
QorFramePicture MakePicture(const QorVideoHeader& video, const std::vector<uint8_t>& pixels)
{
    QorFramePicture picture;
    picture.width = video.Width();
    picture.height = video.Height();
    picture.stride = video.Height() > 0 ? video.FrameSize() / video.Height() : 0;
    picture.bits = pixels;
    return picture;
}

// The picture file's image composed over white into a 24-bit frame of its
// own size; empty when the bytes are not a picture.
QorFramePicture PictureFileToFrame(const std::vector<uint8_t>& bytes)
{
    QorFramePicture picture;
    if (bytes.empty())
        return picture;
    std::unique_ptr<Gdiplus::Image> image(LoadImageFromMemory(bytes.data(), bytes.size()));
    if (!image || image->GetLastStatus() != Gdiplus::Ok)
        return picture;
    const UINT width = image->GetWidth();
    const UINT height = image->GetHeight();
    if (width == 0 || height == 0 || width > 32768 || height > 32768)
        return picture;
    Gdiplus::Bitmap canvas(static_cast<INT>(width), static_cast<INT>(height), PixelFormat24bppRGB);
    {
        // The Graphics object must be gone before LockBits below, because GDI+ refuses to lock a
        // bitmap that is still being drawn on; hence the inner block.
        std::unique_ptr<Gdiplus::Graphics> graphics(Gdiplus::Graphics::FromImage(&canvas));
        if (!graphics)
            return picture;
        graphics->Clear(Gdiplus::Color(255, 255, 255));
        // Width and height are passed so that the image is drawn pixel for pixel. Without them
        // GDI+ would scale it by the resolution stored in the picture.
        graphics->DrawImage(image.get(), 0, 0, static_cast<INT>(width), static_cast<INT>(height));
    }
    Gdiplus::BitmapData data{};
    const Gdiplus::Rect all(0, 0, static_cast<INT>(width), static_cast<INT>(height));
    if (canvas.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat24bppRGB, &data) != Gdiplus::Ok)
        return picture;
    picture.width = static_cast<int32_t>(width);
    picture.height = static_cast<int32_t>(height);
    picture.stride = QorRowStride(picture.width);
    picture.bits.assign(static_cast<size_t>(picture.stride) * height, 0);
    // Copied row by row because the locked bitmap has its own stride, which GDI+ may even report
    // as negative for bottom-up rows; the signed row offset allows for that. Padding bytes keep
    // the zero from assign.
    for (UINT row = 0; row < height; ++row)
        std::memcpy(picture.bits.data() + static_cast<size_t>(row) * picture.stride,
                    static_cast<const BYTE*>(data.Scan0) + static_cast<ptrdiff_t>(row) * data.Stride,
                    static_cast<size_t>(width) * 3);
    canvas.UnlockBits(&data);
    return picture;
}

} // namespace

// The request is both input and result: firstIndex and count are replaced by the resolved first
// frame and the number of frames delivered. Frames are appended to output, and the run stops at
// the first one that cannot be read, keeping those before it. A frame whose picture cannot be
// built still counts and is delivered with an empty picture, so callers must check the picture as
// well as the count.
int RenderQorFrames(QorRenderRequest& request)
{
    QorFile ownFile;
    if (!request.file)
        request.file = &ownFile;
    if (!request.file->IsOpen() && !request.file->OpenRead(request.path)) {
        request.count = 0;
        return 0;
    }
    QorKeyCache ownCache;
    if (!request.cache)
        request.cache = &ownCache;
    // Frame numbers from times are held to what an int32 index can say; a
    // time that gives no number gives no frame.
    const double fps = request.video.FramesPerSecond();
    int64_t first = request.firstIndex;
    int64_t last = 0;
    if (first < 0 && !QorWholeNumber(fps * request.startSeconds, -1, INT32_MAX, first))
        first = -1;
    // A negative count means the range ends at endSeconds, with that frame included. At 5 frames
    // per second, 2 s to 4 s gives first 10, last 20 and count 11. An end before the start gives a
    // negative difference, which is clamped to 0.
    if (request.count < 0) {
        if (!QorWholeNumber(fps * request.endSeconds, -1, INT32_MAX, last))
            last = -1;
        request.count = static_cast<int32_t>(std::clamp<int64_t>(last - first + 1, 0, INT32_MAX));
    }
    request.firstIndex = static_cast<int32_t>(first);
    const int32_t frameSize = request.video.FrameSize();
    int decoded = 0;
    if (request.output && request.table && frameSize > 0 && request.video.Height() > 0) {
        const std::vector<int32_t>& table = *request.table;
        QorKeyCache& cache = *request.cache;
        std::vector<uint8_t> frame(frameSize);
        std::vector<uint8_t> scratch;
        QorFrameRecord record;
        QorFrameRecord keyRecord;
        // The loop runs in 64 bits because firstIndex plus count can pass the int32 range. An
        // unresolved start of -1 ends it at once.
        for (int64_t i = request.firstIndex; i < static_cast<int64_t>(request.firstIndex) + request.count; ++i) {
            if (i < 0 || static_cast<size_t>(i) >= table.size() || table[i] < 0)
                break;
            if (!ReadQorFrameRecord(*request.file, request.dataBase + table[i], request.video, record))
                break;
            QorRenderedFrame out;
            out.captureTime = record.captureTime;
            out.cursor = record.cursor;
            out.marker = record.marker;
            const bool isKey = record.reference == -1;
            bool haveKey = true;
            // The key is read from the file only when the cache holds another one, so a run of
            // frames sharing one key decodes it once.
            if (!isKey && record.reference >= 0 && cache.index != record.reference)
                haveKey = LoadKeyFrame(request, record.reference, keyRecord, scratch);
            if (record.changed) {
                bool ok;
                if (isKey) {
                    ok = DecodeQorFrameData(record, frame.data(), frameSize, scratch);
                } else {
                    ok = haveKey && record.reference >= 0;
                    if (ok) {
                        // Changes are relative to the key frame, not to the frame before, so the
                        // working frame is first set back to the key's pixels. If the record has
                        // no data, the picture is simply the key's.
                        std::memcpy(frame.data(), cache.pixels.data(), frameSize);
                        ok = record.data.empty() || DecodeQorFrameData(record, frame.data(), frameSize, scratch);
                    }
                }
                if (ok) {
                    out.picture = MakePicture(request.video, frame);
                    if (isKey) {
                        // The frames after a key usually refer to it, so it is kept here and
                        // LoadKeyFrame need not read it again.
                        cache.pixels = frame;
                        cache.index = static_cast<int32_t>(i);
                    }
                }
            } else if (record.reference >= 0 && haveKey) {
                // An unchanged frame shows its key frame's picture as it stands.
                out.picture = MakePicture(request.video, cache.pixels);
            }
            // Drawn on the copy in out, after the cache was filled; otherwise the caption of one
            // frame would show through in the frames built on that key.
            DrawQorCaptureTime(out.picture, out.captureTime, request.caption);
            request.output->push_back(std::move(out));
            ++decoded;
        }
    }
    request.count = decoded;
    return decoded;
}

// Free leaves the second audio stream's file on disk, so it is removed here.
CQorDecoder::~CQorDecoder()
{
    Free();
    if (!m_secondStreamPath.IsEmpty() && FileExists(m_secondStreamPath))
        DeleteFileA(m_secondStreamPath);
}

// Keeps the path, the start offset, the header and the current index, which lets Open call it
// first. The key cache has to go with the table: its index could otherwise match a frame number of
// the next recording and supply the wrong pixels.
void CQorDecoder::Free()
{
    m_open = false;
    m_file.Close();
    m_table.clear();
    m_cache = QorKeyCache();
    m_settingsPicture.clear();
    m_userPicture.clear();
    m_cursorPictures.clear();
    m_markerPictures.clear();
    m_cursorStyles.clear();
    FreeSurveyList(m_surveyList);
}

// The second stream's file gets a fresh unique name in m_tempFolder as it is set at this moment,
// so the folder must be chosen before the call.
void CQorDecoder::Reset()
{
    Free();
    m_startOffset = 0;
    m_currentIndex = 0;
    m_header = QorHeaderBlocks();
    m_secondStreamPath.Format("%s\\%s.dat", m_tempFolder.GetString(), NewGuidString());
}

// Returns 1 on success and 0 on failure, unlike the methods below, which return 0 and -1. Header,
// soundness check and frame table are required in this order, as each needs the one before; if one
// fails, the decoder is left closed with an empty header.
int CQorDecoder::Open()
{
    Free();
    if (!m_file.OpenRead(m_path) || !ReadQorHeaderBlocks(m_file, m_startOffset, m_key, m_header) ||
        !QorVideoHeaderIsSound(m_header, m_file.Size() - m_startOffset) ||
        !ReadQorFrameTable(m_file, m_startOffset, m_header, m_table)) {
        Free();
        m_header = QorHeaderBlocks();
        return 0;
    }
    m_open = true;

    // Side data: each part is optional, a damaged one is left empty.
    int64_t position = m_header.PlayerSettingsPosition();
    // The blocks are read as a chain: when one fails, the ones after it are skipped, but the
    // recording still opens.
    if (ReadQorPlayerSettingsBlock(m_path, position, m_playerSettings, m_settingsPicture) &&
        ReadQorUserInfoBlock(m_path, position, m_userInfo, m_userPicture)) {
        if (m_header.directory.SurveySize() > 0)
            LoadSurveyList(m_path, m_surveyList, position);
        else
            ReadQorTailBlock(m_path, position, m_timeCaption);
    }
    // The extraction takes a path and no offset, so it is done only for a recording that begins at
    // the start of its file.
    if (m_startOffset == 0)
        ExtractQorCursors(m_path, m_cursorPictures, m_markerPictures, m_cursorStyles);

    if (m_header.directory.AudioStreamCount() > 1 && !m_secondStreamPath.IsEmpty()) {
        int64_t dataPos = 0;
        if (LocateQorAudioStream(m_path, 1, dataPos, m_secondAudioHeader)) {
            QorPictureBytes bytes(m_secondAudioHeader.DataLength());
            if (m_file.ReadAt(dataPos, bytes.data(), bytes.size())) {
                // The old file is deleted first, because writing at offset 0 over a longer one
                // would leave its tail behind. A failure here does not make Open fail.
                DeleteFileA(m_secondStreamPath);
                WriteFileAt(m_secondStreamPath, bytes.data(), 0, static_cast<DWORD>(bytes.size()), nullptr);
            }
        }
    }
    m_currentStyle.Clear();
    m_currentIndex = 0;
    return 1;
}

// The value is a frame index when byFrame is set, otherwise milliseconds: 1500 at 10 frames per
// second is frame 15. Nothing is decoded, and a position outside the recording returns -1 and
// leaves the current frame as it was.
int CQorDecoder::Seek(int64_t value, int byFrame)
{
    int64_t index;
    if (byFrame) {
        index = value;
    } else if (!QorWholeNumber(value / 1000.0 * m_header.video.FramesPerSecond(), -1, FrameCount(), index)) {
        return -1;
    }
    if (index < 0 || index >= FrameCount())
        return -1;
    m_currentIndex = static_cast<uint32_t>(index);
    return 0;
}

void CQorDecoder::ChooseCursorStyle()
{
    const double fps = m_header.video.FramesPerSecond();
    const int64_t timeMs = fps > 0 ? QorWholeOrZero(m_currentIndex * 1000.0 / fps, 0, INT64_MAX) : 0;
    if (m_currentStyle.Key() < timeMs)
        return;
    const int64_t index = m_currentIndex;
    for (size_t i = 0; i < m_cursorStyles.size(); ++i) {
        const int64_t key = m_cursorStyles[i].style.Key();
        const bool last = i + 1 == m_cursorStyles.size();
        if (key < index && (last || m_cursorStyles[i + 1].style.Key() >= index)) {
            m_currentStyle = m_cursorStyles[i].style;
            return;
        }
    }
}

// Renders the current frame without moving on, so a repeated call gives the same frame until Seek
// changes it.
int CQorDecoder::DecodeFrame(QorFramePicture& picture)
{
    picture = QorFramePicture();
    if (!m_open || m_currentIndex >= static_cast<uint32_t>(FrameCount()))
        return -1;
    ChooseCursorStyle();
    std::vector<QorRenderedFrame> frames;
    QorRenderRequest request;
    request.path = m_path;
    request.file = &m_file;
    request.video = m_header.video;
    request.caption = m_timeCaption;
    request.table = &m_table;
    // The table's offsets count from the start of the frame data, which itself lies behind the
    // recording's start offset in the file.
    request.dataBase = m_startOffset + kQorFrameDataPosition;
    request.firstIndex = static_cast<int32_t>(m_currentIndex);
    request.count = 1;
    request.cache = &m_cache;
    request.output = &frames;
    if (RenderQorFrames(request) != 1 || frames[0].picture.IsEmpty())
        return -1;
    // Set before DrawOverlays, which reads both members, and only once the frame has been
    // rendered, so a failed call keeps the previous cursor and marker.
    m_currentCursor = frames[0].cursor;
    m_currentMarker = frames[0].marker;
    picture = std::move(frames[0].picture);
    DrawOverlays(picture);
    return 0;
}

int CQorDecoder::DecodeFrame(Gdiplus::Bitmap*& picture)
{
    picture = nullptr;
    QorFramePicture frame;
    if (DecodeFrame(frame) != 0)
        return -1;
    picture = QorPictureToBitmap(frame);
    return picture ? 0 : -1;
}

// On success the caller owns the bitmap and must release it with DeleteObject; on failure it is
// null.
int CQorDecoder::DecodeFrameToBitmap(HBITMAP& bitmap)
{
    bitmap = nullptr;
    QorFramePicture frame;
    if (DecodeFrame(frame) != 0)
        return -1;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = frame.width;
    info.bmiHeader.biHeight = -frame.height; // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP canvas = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!canvas || !bits) {
        if (canvas)
            DeleteObject(canvas);
        return -1;
    }
    // DIB rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16.
    const size_t dibStride = (static_cast<size_t>(frame.width) * 3 + 3) & ~size_t(3);
    // The smaller of the two row lengths, so that a frame with short rows is not read past its row
    // end; the white fill below shows where nothing is copied.
    const size_t rowBytes = std::min<size_t>(static_cast<size_t>(frame.width) * 3, frame.stride);
    std::memset(bits, 0xFF, dibStride * frame.height);
    for (int32_t row = 0; row < frame.height; ++row)
        std::memcpy(static_cast<BYTE*>(bits) + row * dibStride, frame.bits.data() + row * frame.stride, rowBytes);
    bitmap = canvas;
    return 0;
}

// For records whose data is a whole picture file rather than compressed pixels. No key frame or
// cache is involved, an unchanged record gives -1, and the size comes from the image, not from the
// video header.
int CQorDecoder::DecodePictureFileFrame(QorFramePicture& picture)
{
    picture = QorFramePicture();
    if (!m_open || m_currentIndex >= m_table.size() || m_table[m_currentIndex] < 0)
        return -1;
    QorFrameRecord record;
    if (!ReadQorFrameRecord(m_file, m_startOffset + kQorFrameDataPosition + m_table[m_currentIndex],
                            m_header.video, record) ||
        !record.changed)
        return -1;
    picture = PictureFileToFrame(record.data);
    if (picture.IsEmpty())
        return -1;
    ChooseCursorStyle();
    m_currentCursor = record.cursor;
    m_currentMarker = record.marker;
    DrawQorCaptureTime(picture, record.captureTime, m_timeCaption);
    DrawOverlays(picture);
    return 0;
}

// Takes the file position of a 4-byte length with the compressed data right behind it. It goes
// past the frame table, the cache and the current index, and adds no caption or overlays.
int CQorDecoder::LoadKeyFrameAt(int64_t lengthPosition, QorFramePicture& picture)
{
    picture = QorFramePicture();
    const int32_t frameSize = m_header.video.FrameSize();
    int32_t length = 0;
    // Holds is checked before the buffer is allocated, so a damaged length cannot ask for more
    // memory than the file has bytes.
    if (!m_open || frameSize <= 0 || m_header.video.Height() <= 0 || !m_file.ReadI32(lengthPosition, length) ||
        length <= 0 || !m_file.Holds(lengthPosition + 4, length))
        return -1;
    std::vector<uint8_t> data(length);
    std::vector<uint8_t> pixels(frameSize);
    if (!m_file.ReadAt(lengthPosition + 4, data.data(), data.size()) ||
        InflateQorData(data.data(), data.size(), pixels.data(), pixels.size()) != frameSize)
        return -1;
    picture = MakePicture(m_header.video, pixels);
    return 0;
}

// Loads the streams afresh from m_path on each call and uses neither m_file nor m_open, so it does
// not depend on Open. The stream number passed is the count of video streams: with one video
// stream it is 1.
int CQorDecoder::DecodeAudio(int64_t startMs, int64_t lengthMs, std::vector<uint8_t>& pcm, QorAudioHeader& format)
{
    pcm.clear();
    CQorFileData sound;
    sound.m_path = m_path;
    sound.m_tempFolder = m_tempFolder;
    sound.m_decoder = m_mp3Decoder;
    if (!sound.LoadStreams(m_path))
        return -1;
    return sound.DecodeAudioStream(sound.m_directory.VideoStreamCount(), startMs, lengthMs, pcm, format);
}

// GDI can draw only into a bitmap of its own, so the picture is copied into a DIB section, drawn
// on there and copied back. When there is nothing to draw, both copies are saved.
void CQorDecoder::DrawOverlays(QorFramePicture& picture) const
{
    const bool wanted = m_userInfo.ShowText() == 1 || m_userInfo.ShowPicture() == 1 ||
                        (m_currentCursor.PictureIndex() >= 0 && !m_cursorPictures.empty()) ||
                        !m_markerPictures.empty();
    if (!wanted || picture.IsEmpty())
        return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = picture.width;
    info.bmiHeader.biHeight = -picture.height; // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP canvas = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!canvas || !bits)
        return;
    const size_t dibStride = (static_cast<size_t>(picture.width) * 3 + 3) & ~size_t(3);
    const size_t rowBytes = static_cast<size_t>(picture.width) * 3;
    for (int32_t row = 0; row < picture.height; ++row)
        std::memcpy(static_cast<BYTE*>(bits) + row * dibStride, picture.bits.data() + row * picture.stride, rowBytes);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, canvas);
    const QorPictureBytes* stylePicture = nullptr;
    // If several entries share the current key, the last one with a picture wins. The pointer
    // refers into m_cursorStyles and stays null when none matches.
    for (const QorCursorStyleEntry& entry : m_cursorStyles)
        if (entry.style.Key() == m_currentStyle.Key() && !entry.picture.empty())
            stylePicture = &entry.picture;
    DrawUserInfoText(dc, CRect(0, 0, picture.width, picture.height), m_userInfo, m_userPicture, m_header.video,
                     m_cursorPictures, m_currentStyle, stylePicture, m_currentCursor, m_markerPictures,
                     m_currentMarker);
    for (int32_t row = 0; row < picture.height; ++row)
        std::memcpy(picture.bits.data() + row * picture.stride, static_cast<BYTE*>(bits) + row * dibStride, rowBytes);
    // The canvas must be selected out of the device context before it can be deleted, and the rows
    // must be copied back before that, since DeleteObject frees the memory behind bits.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(canvas);
}

int CQorDecoder::Close()
{
    Free();
    return 0;
}
