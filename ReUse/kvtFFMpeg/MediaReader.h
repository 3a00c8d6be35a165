// The in-process reader of media files that are not the program's own
// recordings: opens and probes a file through an embedded engine, seeks by
// milliseconds, hands out the next picture of a stream as a new 32-bit
// bitmap, and turns the sound into PCM pieces through a temporary WAV file.
//
// One reader serves one file; readers on different threads work at once
// (all engine state is per reader). Choices kept deliberately:
// - A file that cannot be opened or probed makes Open return 0; the reader
//   then gives no pictures and no stream values. A second Open closes the
//   first file and opens the new one; Close also closes the demuxer.
// - Pictures keep their own pixel format through the conversion; a decoder
//   that holds pictures back (reordering) still delivers every picture.
// - Seek clears the end-of-file mark (a jump back gives pictures again) and
//   returns 0 when the library could not seek.
// - Sound pieces hold samples only, follow each other without gap or
//   overlap, and the temporary WAV name is unique per call; a file without
//   sound makes ExtractAudioToWav return 0. The temporary file is removed by
//   DeleteTempWav and, at the latest, by the destructor.
// - The size getters never create a file.
#pragma once

#include "FFMpeg.h"
#include "FrameConversion.h"

#include "Platform/Kernel/WinTypes.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace Gdiplus {
class Bitmap;
}

class CMediaReader {
public:
    CMediaReader();
    virtual ~CMediaReader();
    CMediaReader(const CMediaReader&) = delete;
    CMediaReader& operator=(const CMediaReader&) = delete;

    // One-time start of the media engine (the folder of the libraries may be
    // empty or null). 1.
    int InitFFmpeg(const char* folder);
    // 1 when the file is open with its decoders, 0 when it cannot be opened.
    int Open(const char* path, void* unused = nullptr);
    // -1 without an open file; 0 when the library could not seek; else 1.
    // A time of 0 or less does not move.
    int Seek(double milliseconds);
    // Back to the start of the file (what Seek at 0 leaves alone); the
    // values of Seek.
    int Rewind();
    // The next picture of the stream into *bitmap (a new bitmap the caller
    // deletes; only stored when a picture comes). skipBlack: all-black
    // pictures are passed over. 0 (also at the end), or a negative error.
    int GrabFrame(int streamIndex, Gdiplus::Bitmap** bitmap, int skipBlack);
    // Closes the decoders and the file. -1.
    int Close();

    // Sound (a reader used for sound is not opened with Open).
    // 1 when the conversion to a temporary WAV file of that rate and
    // channel count (0: the file's own) is set up, 0 on failure or when the
    // file has no sound.
    int ExtractAudioToWav(const char* path, void* unused, int sampleRate, int channels, int unused2 = 0);
    int ExtractAudioToWavDebug(const char* path);
    // The next piece of about amountUs microseconds: a new buffer (free with
    // delete[]), its byte count and milliseconds; no buffer when nothing
    // more comes. The last engine step (AVERROR_EOF at the end).
    int ReadAudio(int streamIndex, int unused, int64_t amountUs, int unused2, uint8_t** buffer, int* bytes,
                  int64_t* durationMs);
    // Deletes the temporary WAV file and closes the sound run. -1.
    int DeleteTempWav();
    // Converts up to the end time (ms) and finishes the WAV file, whose name
    // goes into name (260 bytes). 0.
    int ExtractAudioRange(int streamIndex, int unused, int64_t endMs, int unused2, char* name, int* bytes,
                          int64_t* durationMs);
    const char* GetTempWavName() const { return m_szTempWav; }

    // The file and its streams.
    const char* GetVersion() const { return "6.4.0.1"; }
    int IsInitialised() const { return m_bInitialised; }
    const char* GetFileName() const { return m_szFileName; }
    int GetFileSizeLow() const;
    int GetFileSizeHigh() const;
    const char* GetFormatName();
    const char* GetFormatLongName();
    int64_t GetBitRate();
    int GetStartTimeLow();
    int GetStartTimeHigh();
    int IsEndOfFile();
    int GetStreamCount();
    int IsAudioStream(int streamIndex) { return StreamType(streamIndex) == AVMEDIA_TYPE_AUDIO; }
    int IsVideoStream(int streamIndex) { return StreamType(streamIndex) == AVMEDIA_TYPE_VIDEO; }
    int IsSubtitleStream(int streamIndex) { return StreamType(streamIndex) == AVMEDIA_TYPE_SUBTITLE; }
    int CountStreams(int type);
    int CountAudioStreams() { return CountStreams(AVMEDIA_TYPE_AUDIO); }
    int CountVideoStreams() { return CountStreams(AVMEDIA_TYPE_VIDEO); }
    int CountSubtitleStreams() { return CountStreams(AVMEDIA_TYPE_SUBTITLE); }
    int FindFirstStream(int type);
    int GetFirstAudioStream() { return FindFirstStream(AVMEDIA_TYPE_AUDIO); }
    int GetFirstVideoStream() { return FindFirstStream(AVMEDIA_TYPE_VIDEO); }
    int GetFirstSubtitleStream() { return FindFirstStream(AVMEDIA_TYPE_SUBTITLE); }

    // Per-stream values; an index outside the streams gives the value after "or".
    char* GetStreamCodecName(int streamIndex); // new[] copy the caller frees, or null
    int64_t GetStreamBitRate(int streamIndex);   // or 0
    int GetStreamWidth(int streamIndex);         // or -1
    int GetStreamHeight(int streamIndex);        // or 0
    int GetStreamPixelFormat(int streamIndex);   // or -1
    int GetStreamSampleFormat(int streamIndex);  // or 0
    int GetStreamSampleRate(int streamIndex);    // or 0
    int GetStreamChannels(int streamIndex);      // or 0
    int GetStreamRawBitRate(int streamIndex);    // or 0
    int64_t GetStreamDurationMs(int streamIndex); // or 0
    int GetStreamDurationLow(int streamIndex) { return Low16(GetStreamDurationMs(streamIndex)); }
    int GetStreamDurationHigh(int streamIndex) { return High16(GetStreamDurationMs(streamIndex)); }
    int64_t GetStreamStartMs(int streamIndex);   // or -1
    int GetStreamStartLow(int streamIndex);
    int GetStreamStartHigh(int streamIndex);
    // Frame-count time: frames x 1000 / sample rate (ms), or 0.
    int64_t GetStreamFrameTimeMs(int streamIndex);
    int GetStreamFrameTimeLow(int streamIndex) { return Low16(GetStreamFrameTimeMs(streamIndex)); }
    int GetStreamFrameTimeHigh(int streamIndex) { return High16(GetStreamFrameTimeMs(streamIndex)); }
    // The "scaled" values are multiplied by the stream's timestamp scale,
    // which this reader keeps at 1.0, so they equal the plain ones.
    int GetStreamScaledFrameTimeLow(int streamIndex) { return Low16(Scaled(GetStreamFrameTimeMs(streamIndex))); }
    int GetStreamScaledFrameTimeHigh(int streamIndex) { return High16(Scaled(GetStreamFrameTimeMs(streamIndex))); }
    int GetStreamScaledDurationLow(int streamIndex) { return Low16(Scaled(GetStreamDurationMs(streamIndex))); }
    int GetStreamScaledDurationHigh(int streamIndex) { return High16(Scaled(GetStreamDurationMs(streamIndex))); }
    int GetStreamScaledStartLow(int streamIndex);   // or -1
    int GetStreamScaledStartHigh(int streamIndex);  // or -1
    // The recorded start in microseconds (0 after an open), or 0 / -1.
    int GetStreamStartUnitsHigh(int streamIndex);        // or 0
    int GetStreamScaledStartUnitsLow(int streamIndex);   // or -1
    int GetStreamScaledStartUnitsHigh(int streamIndex);  // or 0
    int GetStreamScaledStartUnits(int streamIndex);      // or 0
    double GetStreamScaledStartUnitsF(int streamIndex);  // or 0

    // The engine's picture record after the last grab.
    int GetPictureWidth();
    int GetPictureHeight();
    int GetPictureFormat();
    int IsKeyPicture();
    int HasPicture();
    int64_t GetPicturePts();
    int GetPictureType();
    // Low / high 16 bits of the low 32 bits of the picture's times and
    // packet position (the packet presentation time is the picture's own
    // since the library merged the two).
    int GetPicturePtsLow() { return Low16(PictureValue(0)); }
    int GetPicturePtsHigh() { return High16(PictureValue(0)); }
    int GetPicturePacketPtsLow() { return Low16(PictureValue(0)); }
    int GetPicturePacketPtsHigh() { return High16(PictureValue(0)); }
    int GetPicturePacketDtsLow() { return Low16(PictureValue(1)); }
    int GetPicturePacketDtsHigh() { return High16(PictureValue(1)); }
    int GetPicturePacketPosLow() { return Low16(PictureValue(2)); }
    int GetPicturePacketPosHigh() { return High16(PictureValue(2)); }

    // Picture handles.
    int GrabFrameHBitmap(int streamIndex, HBITMAP* bitmap);
    int GrabCurrentPicture(int streamIndex);
    int SavePictureBmp(const char* path);
    // Draws the grabbed picture (or a given handle) into the rectangle:
    // DrawPicture gives 0 without a picture, else 1; DrawHBitmap 1.
    int DrawPicture(HDC dc, int x, int y, int width, int height);
    int DrawHBitmap(HBITMAP bitmap, HDC dc, int x, int y, int width, int height);
    // Replace the file with the bitmap as ".bmp" / JPEG. 1.
    int SaveHBitmapBmp(HBITMAP bitmap, const char* path);
    int SaveHBitmapJpeg(HBITMAP bitmap, const char* path);
    int SaveFrameJpeg(const char* path);
    int SeekByHalves(int low, int high);
    int SeekAudio(double milliseconds);
    void SetCurrentStream(int streamIndex) { m_nCurrentStream = streamIndex; }
    int GetCurrentStream() const { return m_nCurrentStream; }

    // Stored settings no operation of the reader acts on.
    void SetEngineSetting(int value) { m_nEngineSetting = value; }
    void SetOptionValue(int value) { m_nOptionValue = value; }
    void SetOptionTexts(const char* first, const char* second);
    void SetOptionText3(const char* text);
    const char* GetOptionText(int which) const { return which >= 0 && which < 3 ? m_optionTexts[which].get() : nullptr; }
    int GetProperty1() const { return m_nProperty1; }
    void SetProperty1(int value) { m_nProperty1 = value; }
    int GetProperty2() const { return m_nProperty2; }
    void SetProperty2(int value) { m_nProperty2 = value; }
    int GetProperty3() const { return m_nProperty3; }
    void SetProperty3(int value) { m_nProperty3 = value; }

    // The engine of the open file (for the media operations' stream tables).
    CFFMpeg& Engine() { return m_engine; }
    bool IsOpen();

private:
    static int Low16(int64_t v) { return static_cast<int>(v & 0xFFFF); }
    static int High16(int64_t v) { return static_cast<int>((v >> 16) & 0xFFFF); }
    static int64_t Scaled(int64_t v) { return static_cast<int64_t>(static_cast<double>(v) * kTimestampScale); }
    static constexpr double kTimestampScale = 1.0;
    // 0: presentation time, 1: packet decoding time, 2: packet position
    // (0 without a picture record).
    int64_t PictureValue(int which);
    int StreamType(int streamIndex);
    AVStream* StreamAt(int streamIndex);
    AVFormatContext* InputContext();
    bool MakeTempWavName();
    // Starts a sound run through open (on the sound engine, into a new
    // temporary WAV name): 1, or 0 with the temporary file removed.
    int StartSoundRun(const char* path, const std::function<int(CFFMpeg&)>& open);

    int m_nDiscontinuity = -1;
    CFFMpeg m_engine;
    CFrameConverter m_converter;
    std::unique_ptr<CFFMpeg> m_soundEngine;
    char m_szFileName[260] = {};
    HBITMAP m_hPicture = nullptr;
    int m_bInitialised = 0;
    int m_bOpened = 0;
    char m_szTempWav[260] = {};
    HBITMAP m_hPictureCopy = nullptr;
    int m_nCurrentStream = -1;
    int m_nEngineSetting = 0;
    int m_nOptionValue = 0;
    std::unique_ptr<char[]> m_optionTexts[3];
    int m_nProperty1 = 0;
    int m_nProperty2 = 0;
    int m_nProperty3 = 20000;
};
