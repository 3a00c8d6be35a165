#include "ReUse/QorMan/QorEncoder.h"

#include "Platform/Gdi/PixelRows.h"
#include "Platform/Gdi/WinGdi.h"
#include "Platform/GdiPlus/GdiPlus.h"
#include "Platform/Kernel/WinClock.h"
#include "ReUse/FileManager.h"
#include "ReUse/QorMan/SurveyList.h"

#include <algorithm>
#include <cstring>

CQorEncoder::~CQorEncoder()
{
    FreeBuffers();
    if (!m_mp3Path.IsEmpty() && FileExists(m_mp3Path)) {
        m_mp3.reset();
        DeleteFileA(m_mp3Path);
    }
}

int CQorEncoder::Open(const QorRecordInfo& info)
{
    m_info = info;
    m_directory.Clear();
    m_video.Clear();
    m_audio.Clear();
    if (!info.title.IsEmpty())
        m_directory.SetTitle(info.title);
    m_directory.SetVideoStreamCount(1);
    m_directory.SetAudioStreamCount(0);

    m_frameSize = 0;
    if (info.width > 0 && info.height > 0) {
        const int64_t size = static_cast<int64_t>(QorRowStride(info.width)) * info.height;
        if (size <= kQorMaxFileSize / 6)
            m_frameSize = static_cast<int32_t>(size);
    }
    if (m_frameSize == 0 || !m_file.OpenWrite(info.outputPath, true))
        return -1;

    m_video.SetFormatWord1(info.videoFormat[0]);
    m_video.SetWidth(info.width);
    m_video.SetHeight(info.height);
    m_video.SetFramesPerSecond(info.framesPerSecond);
    m_video.SetFormatWord2(info.videoFormat[1]);
    m_video.SetStartMs(0);
    m_video.SetCursorSwitch(info.cursorSwitch);
    // The flags announce exactly what the frame records and tables carry.
    m_video.SetCursorDataFlag(info.cursorSwitch ? 1 : 0);
    m_video.SetMarkerFlag(info.markerSwitch ? 1 : 0);
    m_audio.SetSampleRate(info.audioFormat[0]);
    m_audio.SetBitsPerSample(info.audioFormat[1]);
    m_audio.SetChannels(info.audioFormat[2]);
    m_audio.SetFormatWord4(info.audioFormat[3]);

    bool ok = m_file.WriteI32(0, kQorPlainMode) && m_file.WriteRecord(kQorDirectoryPosition, m_directory) &&
              m_file.WriteRecord(kQorVideoHeaderPosition, m_video) &&
              m_file.WriteRecord(kQorAudioHeaderPosition, m_audio);
    if (!ok) {
        m_file.Close();
        return -1;
    }
    m_fileEnd = kQorFrameDataPosition;
    m_table.clear();
    m_kinds.clear();
    m_frameCount = 0;
    m_dataLength = 0;
    m_currentSlot = 0;
    m_keySlot = -1;
    m_lastKeyIndex = -1;
    m_writeFailed = false;
    m_open = true;
    return 0;
}

bool CQorEncoder::Fits(int64_t bytes) const
{
    // Room for the bytes and the table entries of every frame so far.
    return m_file.Size() + bytes + 4 * (static_cast<int64_t>(m_frameCount) + 1) <= kQorMaxFileSize;
}

namespace {

int64_t TableBytes(const QorPictureList& pictures)
{
    int64_t bytes = 4;
    for (const QorPictureBytes& picture : pictures)
        bytes += 4 + static_cast<int64_t>(picture.size());
    return bytes;
}

// Clears what a conversion of `width` x `height` pixels left untouched in
// a frame of rows of `stride` bytes: the end of each row and the rows below.
void ClearUncovered(BYTE* frame, int stride, int rows, int width, int height)
{
    for (int y = 0; y < height; ++y)
        std::memset(frame + static_cast<size_t>(y) * stride + static_cast<size_t>(width) * 3, 0,
                    static_cast<size_t>(stride) - static_cast<size_t>(width) * 3);
    std::memset(frame + static_cast<size_t>(height) * stride, 0, static_cast<size_t>(rows - height) * stride);
}

} // namespace

bool CQorEncoder::KeepsSlotPixels()
{
    if (m_info.pictureKind != 3)
        return false;
    // The slot is encoded as the previous conversion left it.
    m_slots[m_currentSlot].resize(m_frameSize);
    return true;
}

int CQorEncoder::AddFrameFromBitmap(Gdiplus::Bitmap* bitmap)
{
    if (!bitmap || !m_open)
        return -1;
    if (m_info.recordKind != 0 && m_info.recordKind != 1)
        return 0;
    if (KeepsSlotPixels())
        return AddFramePixels(m_slots[m_currentSlot].data(), m_frameSize);
    // The bitmap's rows go straight into the frame slot, composed over
    // opaque black. Formats other than the 24- and 32-bit ones are read as
    // straight ARGB.
    const Gdiplus::PixelFormat stored = bitmap->GetPixelFormat();
    const bool direct = stored == PixelFormat32bppARGB || stored == PixelFormat32bppPARGB ||
                        stored == PixelFormat32bppRGB || stored == PixelFormat24bppRGB;
    const Gdiplus::PixelFormat format = direct ? stored : PixelFormat32bppARGB;
    const int width = std::min<int64_t>(m_info.width, bitmap->GetWidth());
    const int height = std::min<int64_t>(m_info.height, bitmap->GetHeight());
    Gdiplus::BitmapData data{};
    const Gdiplus::Rect area(0, 0, width, height);
    if (width <= 0 || height <= 0 ||
        bitmap->LockBits(&area, Gdiplus::ImageLockModeRead, format, &data) != Gdiplus::Ok) {
        // A bitmap locked elsewhere still gives its pixels through a DIB section.
        HBITMAP handle = nullptr;
        if (bitmap->GetHBITMAP(Gdiplus::Color(255, 0, 0, 0), &handle) != Gdiplus::Ok || !handle)
            return -1;
        const int result = AddFrameFromHandle(&handle);
        DeleteObject(handle);
        return result;
    }
    std::vector<BYTE>& slot = m_slots[m_currentSlot];
    slot.resize(m_frameSize);
    const int stride = QorRowStride(m_info.width);
    for (int y = 0; y < height; ++y) {
        const BYTE* in = static_cast<const BYTE*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride;
        BYTE* out = slot.data() + static_cast<size_t>(y) * stride;
        if (format == PixelFormat24bppRGB)
            std::memcpy(out, in, static_cast<size_t>(width) * 3);
        else if (format == PixelFormat32bppRGB)
            PixelRows::Pack32To24(in, out, width);
        else
            PixelRows::OverBlack32To24(in, out, width, format == PixelFormat32bppPARGB);
    }
    bitmap->UnlockBits(&data);
    ClearUncovered(slot.data(), stride, m_info.height, width, height);
    return AddFramePixels(slot.data(), m_frameSize);
}

int CQorEncoder::AddFrameFromHandle(HBITMAP* bitmap)
{
    if (!bitmap || !*bitmap || !m_open)
        return -1;
    if (m_info.recordKind != 0 && m_info.recordKind != 1)
        return 0;
    if (KeepsSlotPixels())
        return AddFramePixels(m_slots[m_currentSlot].data(), m_frameSize);
    BITMAP bm{};
    if (GetObjectA(*bitmap, sizeof(bm), &bm) == 0)
        return -1;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = m_info.width;
    info.bmiHeader.biHeight = -m_info.height; // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    // The slot is converted into as it stands; only what the bitmap does not
    // cover is cleared afterwards.
    std::vector<BYTE>& slot = m_slots[m_currentSlot];
    slot.resize(m_frameSize);
    HDC dc = CreateCompatibleDC(nullptr);
    const int lines = GetDIBits(dc, *bitmap, 0, m_info.height, slot.data(), &info, DIB_RGB_COLORS);
    DeleteDC(dc);
    if (lines <= 0)
        return -1;
    ClearUncovered(slot.data(), QorRowStride(m_info.width), m_info.height,
                   std::min<int>(m_info.width, bm.bmWidth), lines);
    return AddFramePixels(slot.data(), m_frameSize);
}

int CQorEncoder::AddFramePixels(const BYTE* pixels, int frameSize)
{
    if (!m_open || m_writeFailed || !pixels || frameSize != m_frameSize)
        return -1;
    if (m_info.recordKind != 0 && m_info.recordKind != 1)
        return 0;
    if (m_frameCount >= kQorMaxFrames)
        return -1;
    m_video.SetFrameSize(frameSize);

    // Frames are compared where they stand; only a frame that becomes the
    // key frame is kept.
    const BYTE* key = m_keySlot >= 0 ? m_slots[m_keySlot].data() : nullptr;
    const QorFrameKind kind = m_compressor.Encode(key, pixels, frameSize);
    const std::vector<uint8_t>& data = m_compressor.Data();
    const size_t trailer = (m_info.cursorSwitch ? kQorFrameCursorSize : 0) + (m_info.markerSwitch ? 1 : 0);
    const size_t recordSize = kQorFrameRecordHeader + data.size() + trailer;
    if (!Fits(static_cast<int64_t>(recordSize)))
        return -1;

    m_record.resize(recordSize);
    PutI32(m_record.data(), 0);
    m_record[4] = kind == kQorUnchangedFrame ? 0 : 1;
    PutI32(m_record.data() + 5, kind == kQorKeyFrame ? -1 : m_lastKeyIndex);
    PutI32(m_record.data() + 9, static_cast<int32_t>(data.size()));
    if (!data.empty())
        std::memcpy(m_record.data() + kQorFrameRecordHeader, data.data(), data.size());
    size_t pos = kQorFrameRecordHeader + data.size();
    if (m_info.cursorSwitch) {
        m_nextCursor.StoreTo(m_record.data() + pos);
        pos += kQorFrameCursorSize;
    }
    if (m_info.markerSwitch)
        m_record[pos] = m_nextMarker;
    m_nextCursor.Clear();
    m_nextMarker = kQorNoMarker;

    if (!m_file.WriteAt(m_fileEnd, m_record.data(), m_record.size())) {
        m_writeFailed = true;
        return -1;
    }
    m_table.push_back(static_cast<int32_t>(m_dataLength));
    m_kinds.push_back(kind);
    ++m_frameCount;
    m_fileEnd += recordSize;
    m_dataLength += recordSize;

    if (kind == kQorKeyFrame) {
        // The key frame's pixels stay untouched while the next frames are
        // converted into the other slot.
        m_lastKeyIndex = m_frameCount - 1;
        std::vector<BYTE>& slot = m_slots[m_currentSlot];
        if (slot.data() == pixels) {
            m_keySlot = m_currentSlot;
            m_currentSlot = 1 - m_currentSlot;
        } else if (m_keySlot >= 0) {
            // The old key frame is needed no more: it becomes the new one
            // where the two differ. Last block first: the end of the frame
            // was read last by the compressor and may still be cached.
            BYTE* key = m_slots[m_keySlot].data();
            constexpr size_t kBlock = 16384;
            for (size_t end = size_t(frameSize); end > 0;) {
                const size_t n = std::min(kBlock, end), at = end - n;
                if (std::memcmp(key + at, pixels + at, n) != 0)
                    std::memcpy(key + at, pixels + at, n);
                end = at;
            }
        } else {
            slot.assign(pixels, pixels + frameSize);
            m_keySlot = m_currentSlot;
            m_currentSlot = 1 - m_currentSlot;
        }
    }
    return 0;
}

void CQorEncoder::SetNextFrameCursor(const QorFrameCursor& cursor, uint8_t marker)
{
    m_nextCursor = cursor;
    m_nextMarker = marker;
}

int CQorEncoder::OpenAudio(int sampleRate, int channels, int unused, int bitRate)
{
    m_mp3Path.Format("%s\\%u", m_tempFolder.GetString(), static_cast<unsigned>(GetTickCount()));
    m_mp3 = std::make_unique<CMp3Manager>();
    m_mp3->m_folder = m_programFolder;
    m_audioRate = sampleRate;
    m_audioChannels = channels == 1 ? 1 : 2;
    return m_mp3->Open(m_mp3Path, bitRate, sampleRate, 0, m_audioChannels) ? 0 : -1;
}

int CQorEncoder::EncodeAudio(const BYTE* pcm, int count)
{
    if (!m_mp3 || count < 0)
        return -1;
    return m_mp3->EncodeChunk(pcm, static_cast<DWORD>(count)) ? 0 : -1;
}

int CQorEncoder::CloseAudio()
{
    return !m_mp3 || m_mp3->CloseFile() ? 1 : 0;
}

int CQorEncoder::Close()
{
    if (!m_open)
        return 1;
    m_open = false;
    bool ok = !m_writeFailed;
    // The frame-offset table; Fits kept room for it.
    m_video.SetTableOffset(static_cast<int32_t>(m_dataLength));
    std::vector<uint8_t> table(4 * m_table.size());
    for (size_t i = 0; i < m_table.size(); ++i)
        PutI32(table.data() + 4 * i, m_table[i]);
    ok = ok && m_file.WriteAt(m_fileEnd, table.data(), table.size());
    if (m_info.cursorSwitch && Fits(TableBytes(m_cursorPictures) + 4 + QorCursorStyle::kSize + 4)) {
        ok = ok && WriteQorImageTable(m_file, m_cursorPictures);
        // One all-zero style record and an empty style image table.
        uint8_t styles[4 + QorCursorStyle::kSize + 4] = {};
        PutI32(styles, 1);
        ok = ok && m_file.Append(styles, sizeof(styles));
    }
    if (m_info.markerSwitch && Fits(TableBytes(m_markerPictures)))
        ok = ok && WriteQorImageTable(m_file, m_markerPictures);

    const float fps = m_info.framesPerSecond;
    // The caller's rate is not checked at open: a tiny or absurd rate saturates.
    const int64_t duration = fps > 0 ? QorWholeOrZero(m_frameCount * 1000.0 / fps, 0, INT32_MAX) : 0;
    m_video.SetDurationMs(static_cast<int32_t>(duration));
    m_video.SetFrameCount(m_frameCount);
    m_directory.SetDurationMs(duration);
    const bool recorded = m_info.recordKind == 0 || m_info.recordKind == 1;
    const std::vector<uint8_t> survey =
        m_surveyList.empty() ? std::vector<uint8_t>() : SerializeSurveyList(m_surveyList);
    m_directory.SetSurveySize(static_cast<int32_t>(survey.size()));
    if (recorded)
        m_video.SetDataLength(static_cast<int32_t>(m_file.Size() - kQorFrameDataPosition));
    ok = ok && m_file.WriteRecord(kQorVideoHeaderPosition, m_video);
    ok = ok && m_file.WriteRecord(kQorDirectoryPosition, m_directory);
    m_file.Close();
    FreeBuffers();

    if (recorded && ok) {
        if (m_mp3) {
            // Drains the encoder when CloseAudio was not called.
            ok = m_mp3->CloseFile() != 0;
            if (ok && GetFileLength(m_mp3Path) > 0) {
                QorAudioHeader header = m_audio;
                // The header describes the sound as encoded, so that readers
                // can decode it and cut time ranges of it.
                header.SetSampleRate(m_audioRate);
                header.SetChannels(m_audioChannels);
                header.SetDurationSeconds(static_cast<float>(m_mp3->EncodedSeconds()));
                ok = InsertQorAudioStream(m_info.outputPath, m_mp3Path, 0, header) == 0;
            }
        }
        ok = ok && WriteQorPlayerBlocks(m_info.outputRect, m_info.outputPath, m_settingsPath, m_settingsPath) == 1;
        // The survey list, when there is one, stands where the time-caption
        // block would.
        std::vector<uint8_t> tail = survey;
        if (tail.empty())
            tail.assign(kQorTimeCaptionSize, 0);
        QorFile file;
        ok = ok && file.OpenWrite(m_info.outputPath, false) &&
             file.Size() + static_cast<int64_t>(tail.size()) <= kQorMaxFileSize && file.Append(tail.data(), tail.size());
    }
    if (m_mp3)
        m_mp3->CloseFile();
    if (!m_mp3Path.IsEmpty() && FileExists(m_mp3Path))
        DeleteFileA(m_mp3Path);
    return ok ? 1 : 0;
}

int CQorEncoder::Prepare()
{
    return 0;
}

int CQorEncoder::Flush()
{
    return 0;
}

void CQorEncoder::FreeBuffers()
{
    m_slots[0] = std::vector<BYTE>();
    m_slots[1] = std::vector<BYTE>();
    m_table = std::vector<int32_t>();
    m_record = std::vector<BYTE>();
    m_compressor = CQorFrameCompressor();
}
