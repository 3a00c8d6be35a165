/*
 * Reads pictures, sound and stream facts out of media files through up to two engines. The first
 * serves the opened file: positions are moved on it, pictures are pulled from it, and the getters
 * read its demuxer and its last decoded frame. The second is created at the first sound run and
 * converts a file into a temporary WAV, from which PCM pieces are handed out. Stream getters pass
 * through one open check and one index check, so a closed reader answers with fixed fallback
 * values. A picture must be grabbed before the picture getters or the save and draw calls have
 * something to work on. Many values leave as two 16-bit halves that the caller joins.
 */
#include "MediaReader.h"

#include "EngineStartup.h"

#include "Platform/GdiPlus/GdiPlus.h"
#include "Platform/Kernel/WinFile.h"
#include "ReUse/GdiDrawing/ScreenCapture.h"
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Milliseconds as microseconds, truncated; NaN counts as 0 and times beyond
// the 64-bit range are held at its ends.
int64_t MillisecondsToMicros(double milliseconds)
{
    // 1500.7 ms becomes 1500700; 0.0004 ms is 0.4 and truncates to 0, which SeekEngine then treats
    // as no move.
    const double us = milliseconds * 1000.0;
    // Only NaN differs from itself. It would fail both range tests below and reach the cast, whose
    // result is undefined for it.
    if (!(us == us))
        return 0;
    // The bound lies a little under the 64-bit maximum of about 9.22e18, so the cast below stays
    // in range.
    if (us >= 9.0e18)
        return INT64_C(9000000000000000000);
    if (us <= -9.0e18)
        return -INT64_C(9000000000000000000);
    return static_cast<int64_t>(us);
}

// The order matters: the globals are looked at only once the library interface is there, and the
// first file only when the list has one.
bool HasInput(CFFMpeg& engine)
{
    return engine.HasApi() && !engine.Globals().inputFiles.empty() && engine.Globals().inputFiles[0]->context;
}

// Positions the input at target microseconds from its start (0 or more):
// the library seek to the time (plus the file's start), then decoding on to it.
int SeekEngineTo(CFFMpeg& engine, int64_t target)
{
    if (!HasInput(engine))
        return -1;
    AVFormatContext* ic = engine.Globals().inputFiles[0]->context;
    // Positions count from the start of the file, while the library counts from the file's own
    // first timestamp: with a start of 1400000, a target of 2000000 becomes 3400000. The last test
    // keeps the sum from overflowing when the target was held at its upper bound; the start is
    // then left out.
    if (ic->start_time != AV_NOPTS_VALUE && ic->start_time > 0 && target < INT64_MAX - ic->start_time)
        target += ic->start_time;
    // Stream -1 makes the library read the times as microseconds. The open limits on both sides
    // let it take whichever seek point it finds suitable, and the next step covers the rest of the
    // way.
    const int sought = engine.Api().avformat_seek_file(ic, -1, INT64_MIN, target, INT64_MAX, 0);
    // Runs even when the library seek failed, so a result of 0 does not promise that the input
    // stayed where it was.
    engine.ReadInputForSeek(target);
    return sought < 0 ? 0 : 1;
}

// A time of 0 or less leaves the input where it is.
int SeekEngine(CFFMpeg& engine, double milliseconds)
{
    if (!HasInput(engine))
        return -1;
    const int64_t target = MillisecondsToMicros(milliseconds);
    // Times under one microsecond also end here and count as success. Going back to the very start
    // needs SeekEngineTo with 0, as Rewind does.
    return target <= 0 ? 1 : SeekEngineTo(engine, target);
}

// Taking the array by reference keeps its size known: longer texts are cut to 259 characters plus
// the terminator, and null becomes an empty name.
void CopyName(char (&field)[260], const char* text)
{
    std::snprintf(field, sizeof(field), "%s", text ? text : "");
}

} // namespace

CMediaReader::CMediaReader()
{
    m_engine.SetFrameConverter(&m_converter);
}

CMediaReader::~CMediaReader()
{
    // m_hPictureCopy is only a second reference to this same handle, so deleting it as well would
    // free the bitmap twice.
    if (m_hPicture)
        DeleteObject(m_hPicture);
    if (m_szTempWav[0])
        DeleteTempWav();
}

int CMediaReader::InitFFmpeg(const char* folder)
{
    InitFFmpegOnce(folder ? folder : "");
    m_bInitialised = 1;
    return 1;
}

int CMediaReader::Open(const char* path, void*)
{
    // The name is stored before the attempt, so the file name and size getters answer for this
    // path even when opening fails.
    CopyName(m_szFileName, path);
    // Cleared first so that every failing return below leaves the reader closed.
    m_bOpened = 0;
    if (!path || !*path || m_engine.OpenInputSession(path) < 0 || !HasInput(m_engine))
        return 0;
    if (m_nDiscontinuity < 0) {
        const AVInputFormat* format = m_engine.Globals().inputFiles[0]->context->iformat;
        m_nDiscontinuity = format && (format->flags & AVFMT_TS_DISCONT) ? 1 : 0;
    }
    m_bOpened = 1;
    return 1;
}

bool CMediaReader::IsOpen()
{
    // The flag alone is not enough: callers go on to use the first input's context without testing
    // it again.
    return m_bOpened && HasInput(m_engine);
}

int CMediaReader::Seek(double milliseconds)
{
    // The opened file has precedence; a sound run is moved only when no file is open. SeekAudio
    // chooses the other way round.
    if (IsOpen())
        return SeekEngine(m_engine, milliseconds);
    if (m_soundEngine)
        return SeekEngine(*m_soundEngine, milliseconds);
    return -1;
}

int CMediaReader::Rewind() { return IsOpen() ? SeekEngineTo(m_engine, 0) : -1; }

int CMediaReader::GrabFrame(int streamIndex, Gdiplus::Bitmap** bitmap, int skipBlack)
{
    // Remembered before any check, so a failed grab changes the current stream too.
    m_nCurrentStream = streamIndex;
    if (!IsOpen())
        return AVERROR(EINVAL);
    if (IsAudioStream(streamIndex)) {
        // Sound has no picture: one packet is decoded (to the end with the skip).
        int ret;
        // The samples are thrown away; only the progress through the file counts. Without the skip
        // the body runs once, with it until a pass brings no block or an error.
        do {
            uint8_t* block = nullptr;
            int size = 0;
            ret = m_engine.ReadAudioSamples(streamIndex, &block, &size);
            delete[] block;
            if (!block)
                break;
        } while (skipBlack && ret >= 0);
        // The end of the sound is not an error for the caller, so it is turned into 0.
        return ret < 0 && ret != AVERROR_EOF ? ret : 0;
    }
    const int skip = 1;
    Gdiplus::Bitmap* picture = nullptr;
    // The skip is switched on by the pointer being non-null.
    const int ret = m_engine.GrabNextPicture(&picture, streamIndex, skipBlack ? &skip : nullptr);
    // The new bitmap belongs to the caller, or is deleted here when there is nowhere to store it.
    // Without a picture *bitmap is not written, so a caller that sets it to null beforehand can
    // tell the two cases apart.
    if (picture) {
        if (bitmap)
            *bitmap = picture;
        else
            delete picture;
    }
    return ret;
}

int CMediaReader::Close()
{
    // The decoders go before the run that holds their input. The sound run and the last grabbed
    // handle are not touched; the handle stays usable until the next handle grab or the
    // destructor.
    m_engine.CloseInputDecoders();
    m_engine.CleanupRun();
    m_bOpened = 0;
    return -1;
}

bool CMediaReader::MakeTempWavName()
{
    // Shared by the readers of the process and atomic, so two threads cannot draw the same number;
    // the process id keeps processes apart. The first name in process 4711 is vmsound_4711_1.wav.
    static std::atomic<unsigned> counter{0};
    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error)
        folder = "/tmp";
    const std::string name = "vmsound_" + std::to_string(::getpid()) + "_" + std::to_string(++counter) + ".wav";
    const std::string path = (folder / name).string();
    // CopyName would cut a longer path, and the cut name would stand for a different file.
    if (path.size() >= sizeof(m_szTempWav))
        return false;
    CopyName(m_szTempWav, path.c_str());
    // A file of this name can remain from an ended process that had the same id.
    std::remove(m_szTempWav);
    return true;
}

int CMediaReader::StartSoundRun(const char* path, const std::function<int(CFFMpeg&)>& open)
{
    CopyName(m_szFileName, path);
    // The previous run ends before its name is overwritten; otherwise its file could no longer be
    // found and removed. This happens even if the new path turns out empty.
    if (m_szTempWav[0])
        DeleteTempWav();
    if (!path || !*path || !MakeTempWavName())
        return 0;
    if (!m_soundEngine)
        m_soundEngine = std::make_unique<CFFMpeg>();
    // A run without output streams means there was no sound to convert and counts as a failure.
    // DeleteTempWav then closes the run, removes what was written and empties the name.
    if (open(*m_soundEngine) < 0 || m_soundEngine->Globals().outputStreams.empty()) {
        DeleteTempWav();
        return 0;
    }
    return 1;
}

int CMediaReader::ExtractAudioToWav(const char* path, void*, int sampleRate, int channels, int)
{
    // The lambda reads m_szTempWav when it is called, which is after StartSoundRun has filled in
    // the new name. Capturing by reference is sound because the call happens before this method
    // returns.
    return StartSoundRun(path, [&](CFFMpeg& engine) {
        return engine.OpenAudioExtraction(path, m_szTempWav, sampleRate, channels);
    });
}

int CMediaReader::ExtractAudioToWavDebug(const char* path)
{
    return StartSoundRun(path, [&](CFFMpeg& engine) { return engine.OpenDebugConversion(path, m_szTempWav); });
}

int CMediaReader::ReadAudio(int streamIndex, int, int64_t amountUs, int, uint8_t** buffer, int* bytes,
                            int64_t* durationMs)
{
    m_nCurrentStream = streamIndex;
    uint8_t* ignoredBuffer = nullptr;
    int ignoredBytes = 0;
    // Null result pointers are pointed at locals, so the code below can store without testing.
    if (!buffer)
        buffer = &ignoredBuffer;
    if (!bytes)
        bytes = &ignoredBytes;
    *buffer = nullptr;
    *bytes = 0;
    if (durationMs)
        *durationMs = 0;
    // The results are already cleared at this point, so the caller sees no buffer and 0 bytes
    // along with the error.
    if (!m_soundEngine || m_soundEngine->Globals().outputFiles.empty())
        return AVERROR(EINVAL);
    const int ret = m_soundEngine->ReadAudioSegment(streamIndex, amountUs, buffer, bytes, durationMs);
    // Holds a block only when the caller gave no place for one; otherwise it is null and the
    // delete does nothing.
    delete[] ignoredBuffer;
    return ret;
}

int CMediaReader::DeleteTempWav()
{
    // The run is closed before its file is removed. The engine object itself is kept for the next
    // sound run.
    if (m_soundEngine) {
        m_soundEngine->CloseInputDecoders();
        m_soundEngine->CleanupRun();
    }
    if (m_szTempWav[0])
        std::remove(m_szTempWav);
    // An empty name is the mark for no temporary file, which the destructor and StartSoundRun
    // test.
    m_szTempWav[0] = 0;
    return -1;
}

int CMediaReader::ExtractAudioRange(int streamIndex, int, int64_t endMs, int, char* name, int* bytes,
                                    int64_t* durationMs)
{
    m_nCurrentStream = streamIndex;
    // The result is 0 on this path as well, and nothing is written to the caller's variables, so
    // they should be set beforehand.
    if (!m_soundEngine || !name || !bytes || !durationMs)
        return 0;
    char field[260] = {};
    m_soundEngine->ExtractAudioDuration(endMs, field, bytes, durationMs);
    // Copies all 260 bytes whatever the length of the name, so the caller's buffer must be that
    // large. The field starts zeroed, so no stray bytes go along.
    std::memcpy(name, field, sizeof(field));
    return 0;
}

// The file and its streams.

int CMediaReader::GetFileSizeLow() const
{
    struct stat info {};
    if (!m_szFileName[0] || ::stat(m_szFileName, &info) != 0)
        return 0;
    // A file of 100000 bytes gives 34464 here and 1 from GetFileSizeHigh, as 1 x 65536 + 34464.
    // The two halves together carry the low 32 bits of the size.
    return static_cast<int>(info.st_size & 0xFFFF);
}

int CMediaReader::GetFileSizeHigh() const
{
    struct stat info {};
    if (!m_szFileName[0] || ::stat(m_szFileName, &info) != 0)
        return 0;
    return static_cast<int>((info.st_size >> 16) & 0xFFFF);
}

AVFormatContext* CMediaReader::InputContext()
{
    // The context stays the engine's property; do not keep the pointer beyond Close or another
    // Open.
    return IsOpen() ? m_engine.Globals().inputFiles[0]->context : nullptr;
}

AVStream* CMediaReader::StreamAt(int streamIndex)
{
    AVFormatContext* ic = InputContext();
    if (!ic || streamIndex < 0 || streamIndex >= static_cast<int>(ic->nb_streams))
        return nullptr;
    return ic->streams[streamIndex];
}

int CMediaReader::StreamType(int streamIndex)
{
    // -1 equals none of the audio, video and subtitle types, so the type tests answer no on a
    // closed reader.
    return IsOpen() ? m_engine.GetStreamType(streamIndex) : -1;
}

const char* CMediaReader::GetFormatName()
{
    AVFormatContext* ic = InputContext();
    return ic && ic->iformat ? ic->iformat->name : nullptr;
}

const char* CMediaReader::GetFormatLongName()
{
    AVFormatContext* ic = InputContext();
    return ic && ic->iformat ? ic->iformat->long_name : nullptr;
}

int64_t CMediaReader::GetBitRate()
{
    AVFormatContext* ic = InputContext();
    return ic ? ic->bit_rate : 0;
}

int CMediaReader::GetStartTimeLow()
{
    AVFormatContext* ic = InputContext();
    if (!ic)
        return -1;
    // The library gives microseconds: a start of 70000000 is 70000 ms, of which the low half is
    // 4464 and the high half 1. An unknown start counts as 0, while -1 stands for a closed reader,
    // as a half is never negative.
    return Low16(ic->start_time == AV_NOPTS_VALUE ? 0 : ic->start_time / 1000);
}

int CMediaReader::GetStartTimeHigh()
{
    AVFormatContext* ic = InputContext();
    if (!ic)
        return -1;
    return High16(ic->start_time == AV_NOPTS_VALUE ? 0 : ic->start_time / 1000);
}

int CMediaReader::IsEndOfFile()
{
    // A closed reader reports the end, so a loop that grabs until the end stops.
    return IsOpen() ? m_engine.Globals().inputFiles[0]->eofReached : 1;
}

int CMediaReader::GetStreamCount()
{
    AVFormatContext* ic = InputContext();
    return ic ? static_cast<int>(ic->nb_streams) : 0;
}

int CMediaReader::CountStreams(int type)
{
    int count = 0;
    for (int i = 0; i < GetStreamCount(); ++i)
        count += StreamType(i) == type;
    return count;
}

int CMediaReader::FindFirstStream(int type)
{
    for (int i = 0; i < GetStreamCount(); ++i)
        if (StreamType(i) == type)
            return i;
    return -1;
}

char* CMediaReader::GetStreamCodecName(int streamIndex)
{
    AVStream* st = StreamAt(streamIndex);
    if (!st)
        return nullptr;
    // The index was checked against the demuxer's stream list; using it here relies on the
    // engine's records following the same order, with one record per stream.
    const InputStreamRecord& ist = *m_engine.Globals().inputStreams[streamIndex];
    const char* name = ist.decoder ? ist.decoder->name : nullptr;
    if (!name || !*name)
        return nullptr;
    char* copy = new char[std::strlen(name) + 1];
    std::strcpy(copy, name);
    return copy;
}

int64_t CMediaReader::GetStreamBitRate(int streamIndex)
{
    AVStream* st = StreamAt(streamIndex);
    return st ? st->codecpar->bit_rate : 0;
}

int CMediaReader::GetStreamWidth(int streamIndex)
{
    AVStream* st = StreamAt(streamIndex);
    return st ? st->codecpar->width : -1;
}

int CMediaReader::GetStreamHeight(int streamIndex)
{
    AVStream* st = StreamAt(streamIndex);
    return st ? st->codecpar->height : 0;
}

int CMediaReader::GetStreamPixelFormat(int streamIndex)
{
    AVStream* st = StreamAt(streamIndex);
    // The format field holds a pixel format or a sample format depending on the stream type, so
    // the type is tested before the number is given out.
    return st && st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO ? st->codecpar->format : -1;
}

int CMediaReader::GetStreamSampleFormat(int streamIndex)
{
    AVStream* st = StreamAt(streamIndex);
    // 0 is also the library's number for unsigned 8-bit samples; ask IsAudioStream first to tell
    // that from a stream without sound.
    return st && st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO ? st->codecpar->format : 0;
}

int CMediaReader::GetStreamSampleRate(int streamIndex)
{
    AVStream* st = StreamAt(streamIndex);
    return st ? st->codecpar->sample_rate : 0;
}

int CMediaReader::GetStreamChannels(int streamIndex)
{
    AVStream* st = StreamAt(streamIndex);
    return st ? st->codecpar->ch_layout.nb_channels : 0;
}

int CMediaReader::GetStreamRawBitRate(int streamIndex)
{
    return GetStreamSampleRate(streamIndex) * GetStreamChannels(streamIndex) * 8;
}

int64_t CMediaReader::GetStreamDurationMs(int streamIndex)
{
    AVStream* st = StreamAt(streamIndex);
    if (!st)
        return 0;
    double rate = st->avg_frame_rate.den > 0 ? av_q2d(st->avg_frame_rate) : st->avg_frame_rate.num;
    // A missing or zero average rate falls back to the library's base rate. The same small bound
    // guards the division below.
    if (rate < 0.000001)
        rate = st->r_frame_rate.den > 0 ? av_q2d(st->r_frame_rate) : 0;
    // 300 frames at 30000/1001 give 10010 ms. Containers that do not state a frame count leave it
    // at 0, which makes this time 0 and leads on to the file's duration.
    const double frameTime = rate >= 0.000001 ? static_cast<double>(st->nb_frames) * 1000.0 / rate : 0;
    // The start the engine records for a stream is that of reading at the
    // native rate, 0 after an open.
    const double start = 0;
    if (start < frameTime && frameTime < 9.0e18)
        return static_cast<int64_t>(frameTime - start);
    AVFormatContext* ic = InputContext();
    // The context cannot be null here, since StreamAt found a stream in it. The duration is that
    // of the whole file, in microseconds.
    return ic->duration == AV_NOPTS_VALUE ? 0 : ic->duration / 1000;
}

int64_t CMediaReader::GetStreamStartMs(int streamIndex)
{
    return StreamAt(streamIndex) ? 0 : -1;
}

int CMediaReader::GetStreamStartLow(int streamIndex)
{
    // The index is tested here and not left to GetStreamStartMs, because its -1 would pass through
    // Low16 as 65535.
    return StreamAt(streamIndex) ? Low16(GetStreamStartMs(streamIndex)) : -1;
}

int CMediaReader::GetStreamStartHigh(int streamIndex)
{
    return StreamAt(streamIndex) ? High16(GetStreamStartMs(streamIndex)) : -1;
}

int64_t CMediaReader::GetStreamFrameTimeMs(int streamIndex)
{
    AVStream* st = StreamAt(streamIndex);
    // Streams without a sample rate, such as video, stop here, which also keeps the division from
    // a zero. 441 frames at 44100 give 10 ms.
    if (!st || !st->codecpar || st->codecpar->sample_rate <= 0)
        return 0;
    return st->nb_frames * 1000 / st->codecpar->sample_rate;
}

int CMediaReader::GetStreamScaledStartLow(int streamIndex)
{
    return StreamAt(streamIndex) ? Low16(Scaled(GetStreamStartMs(streamIndex))) : -1;
}

int CMediaReader::GetStreamScaledStartHigh(int streamIndex)
{
    return StreamAt(streamIndex) ? High16(Scaled(GetStreamStartMs(streamIndex))) : -1;
}

// The start the engine records for a stream in microseconds is 0 after an
// open (see GetStreamDurationMs).
int CMediaReader::GetStreamStartUnitsHigh(int streamIndex)
{
    return StreamAt(streamIndex) ? High16(GetStreamStartMs(streamIndex) * 1000) : 0;
}

int CMediaReader::GetStreamScaledStartUnitsLow(int streamIndex)
{
    return StreamAt(streamIndex) ? Low16(Scaled(GetStreamStartMs(streamIndex) * 1000)) : -1;
}

int CMediaReader::GetStreamScaledStartUnitsHigh(int streamIndex)
{
    return StreamAt(streamIndex) ? High16(Scaled(GetStreamStartMs(streamIndex) * 1000)) : 0;
}

int CMediaReader::GetStreamScaledStartUnits(int streamIndex)
{
    return StreamAt(streamIndex) ? GetStreamScaledStartUnitsLow(streamIndex) : 0;
}

double CMediaReader::GetStreamScaledStartUnitsF(int streamIndex)
{
    return StreamAt(streamIndex) ? static_cast<double>(GetStreamScaledStartUnitsLow(streamIndex)) : 0.0;
}

// The engine's picture record.

int CMediaReader::GetPictureType()
{
    return m_engine.m_grabFrame ? static_cast<int>(m_engine.m_grabFrame->pict_type) : 0;
}

int64_t CMediaReader::PictureValue(int which)
{
    const AVFrame* f = m_engine.m_grabFrame;
    if (!f)
        return 0;
    const int64_t v = which == 0 ? f->pts : which == 1 ? f->pkt_dts : f->pkt_pos;
    // Only the low 32 bits are kept, without sign. An unknown time (AV_NOPTS_VALUE) has just its
    // top bit set and so reads as 0; a position of -1 gives 65535 in both halves.
    return static_cast<int64_t>(static_cast<uint32_t>(v));
}

int CMediaReader::GetPictureWidth()
{
    return m_engine.m_grabFrame ? m_engine.m_grabFrame->width : 0;
}

int CMediaReader::GetPictureHeight()
{
    return m_engine.m_grabFrame ? m_engine.m_grabFrame->height : 0;
}

int CMediaReader::GetPictureFormat()
{
    return m_engine.m_grabFrame ? m_engine.m_grabFrame->format : -1;
}

int CMediaReader::IsKeyPicture()
{
    return m_engine.m_grabFrame ? m_engine.m_grabFrame->key_frame : 0;
}

int CMediaReader::HasPicture()
{
    // The frame record can exist without holding a picture; the first plane pointer shows whether
    // it does.
    return m_engine.m_grabFrame && m_engine.m_grabFrame->data[0] ? 1 : 0;
}

int64_t CMediaReader::GetPicturePts()
{
    return m_engine.m_grabFrame ? m_engine.m_grabFrame->pts : AV_NOPTS_VALUE;
}

// Picture handles.

int CMediaReader::GrabFrameHBitmap(int streamIndex, HBITMAP* bitmap)
{
    m_nCurrentStream = streamIndex;
    // The reader owns the handle it gives out: it dies at the next call, even one that fails, so
    // callers must neither delete it nor keep it.
    if (m_hPicture) {
        // The second reference is dropped before the bitmap is deleted, or drawing and saving
        // would use a dead handle.
        if (m_hPictureCopy == m_hPicture)
            m_hPictureCopy = nullptr;
        DeleteObject(m_hPicture);
        m_hPicture = nullptr;
    }
    int ret = IsOpen() && IsVideoStream(streamIndex) ? m_engine.GrabNextFrame(&m_hPicture, streamIndex)
                                                     : AVERROR(EINVAL);
    if (bitmap)
        *bitmap = m_hPicture;
    return ret;
}

int CMediaReader::GrabCurrentPicture(int streamIndex)
{
    HBITMAP handle = nullptr;
    const int ret = GrabFrameHBitmap(streamIndex, &handle);
    m_hPictureCopy = handle;
    // Reflects the return code of the grab alone; DrawPicture and SavePictureBmp test the handle
    // themselves.
    return ret == 0 ? 1 : 0;
}

int CMediaReader::SavePictureBmp(const char* path)
{
    if (!m_hPictureCopy || !path)
        return 0;
    SaveBitmapFile(m_hPictureCopy, path);
    return 1;
}

int CMediaReader::DrawHBitmap(HBITMAP bitmap, HDC dc, int x, int y, int width, int height)
{
    if (!bitmap || !dc)
        return 1;
    std::unique_ptr<Gdiplus::Bitmap> picture(Gdiplus::Bitmap::FromHBITMAP(bitmap, nullptr));
    if (picture) {
        Gdiplus::Graphics graphics(dc);
        graphics.DrawImage(picture.get(), x, y, width, height);
    }
    return 1;
}

int CMediaReader::DrawPicture(HDC dc, int x, int y, int width, int height)
{
    if (!m_hPictureCopy)
        return 0;
    DrawHBitmap(m_hPictureCopy, dc, x, y, width, height);
    return 1;
}

int CMediaReader::SaveHBitmapBmp(HBITMAP bitmap, const char* path)
{
    if (!path)
        return 1;
    // The old file goes first, so a null bitmap leaves no file at that path.
    DeleteFileA(path);
    if (bitmap)
        SaveBitmapFile(bitmap, path);
    return 1;
}

int CMediaReader::SaveHBitmapJpeg(HBITMAP bitmap, const char* path)
{
    if (!path)
        return 1;
    DeleteFileA(path);
    if (bitmap) {
        std::unique_ptr<Gdiplus::Bitmap> picture(Gdiplus::Bitmap::FromHBITMAP(bitmap, nullptr));
        if (picture)
            SaveImageFile(picture.get(), "image/jpeg", CString(path));
    }
    return 1;
}

namespace {
// Null stays null, so passing null to a setter clears its text. Setting a text frees the earlier
// copy, and with it the pointer GetOptionText gave out.
std::unique_ptr<char[]> CopyText(const char* text)
{
    if (!text)
        return nullptr;
    const size_t n = std::strlen(text);
    std::unique_ptr<char[]> copy(new char[n + 1]);
    std::memcpy(copy.get(), text, n + 1);
    return copy;
}
} // namespace

void CMediaReader::SetOptionTexts(const char* first, const char* second)
{
    m_optionTexts[0] = CopyText(first);
    m_optionTexts[1] = CopyText(second);
}

void CMediaReader::SetOptionText3(const char* text)
{
    m_optionTexts[2] = CopyText(text);
}

int CMediaReader::SaveFrameJpeg(const char* path)
{
    if (!HasPicture() || !path)
        return 0;
    Gdiplus::Bitmap* picture = nullptr;
    // Works from the engine's last decoded frame, so no bitmap handle is needed. A failed
    // conversion leaves an existing file at the path alone.
    if (m_converter.FrameToBitmap(m_engine.m_grabFrame, &picture) < 0 || !picture)
        return 0;
    std::unique_ptr<Gdiplus::Bitmap> owned(picture);
    SaveImageFile(picture, "image/jpeg", CString(path));
    return 1;
}

int CMediaReader::SeekByHalves(int low, int high)
{
    // High 1 and low 34464 join to 100000 ms. The mask keeps a negative low value from spilling
    // its sign bits into the high half. The outcome of the seek is not passed on.
    Seek(static_cast<double>((static_cast<int64_t>(high) << 16) | (low & 0xFFFF)));
    return 0;
}

int CMediaReader::SeekAudio(double milliseconds)
{
    // The sound engine is preferred as soon as one has been created, even while a file is open for
    // pictures.
    CFFMpeg& engine = m_soundEngine ? *m_soundEngine : m_engine;
    const int64_t t = MillisecondsToMicros(milliseconds);
    // The value stored is in microseconds, and it is set even when no input is there to move.
    engine.m_nExtractedMs = t;
    // 1 is returned only for a time of 0, where the input is not moved; the other paths return 0
    // whether or not the seek succeeded.
    if (t == 0)
        return 1;
    if (!HasInput(engine))
        return 0;
    AVFormatContext* ic = engine.Globals().inputFiles[0]->context;
    const int64_t start = ic->start_time != AV_NOPTS_VALUE && ic->start_time > 0 ? ic->start_time : 0;
    engine.Api().avformat_seek_file(ic, 0, INT64_MIN, t + start, INT64_MAX, 0);
    return 0;
}
