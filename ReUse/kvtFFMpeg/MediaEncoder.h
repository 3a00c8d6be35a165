// Turns pictures into media files, in two ways:
// - the encode run (OpenSession, WriteFrame, FinishSession): an engine run
//   whose input is a template file made beforehand with the output's size,
//   rate, sound format and container, so that every stream, codec and
//   container setting comes from the template; the pictures of the caller
//   replace the template's;
// - the raw video stream (OpenVideoCodec, EncodeBitmapFrame,
//   CloseVideoCodec): one encoder whose packets go back to back into a file
//   closed by the MPEG sequence end code.
//
// Choices kept deliberately:
// - No failure ends the process: the encode run passes the engine's
//   negative code on (an output that exists already is refused, never
//   overwritten), the raw stream gives its negative results. Every write
//   is checked: a file that could not be written whole is reported.
// - Codec identifiers are those of the engine's published command-line
//   tool (1 MPEG-1, 2 MPEG-2, 28 H.264...); H.264 gets preset "slow".
// - Rates of the 1000/1001 family (23.976, 29.97, 59.94) keep their exact
//   fractions; other rates are truncated to whole frames per second.
// - A picture whose size is not the output stream's is scaled to it; one
//   scaler and one picture buffer serve a whole run, the buffer handed to
//   the encoder by reference, not copied (a new one only while the encoder
//   still holds it); a picture equal to the last one keeps its conversion.
#pragma once

#include "EncoderSettings.h"
#include "FFMpeg.h"

#include "Platform/Gdi/PixelBlocks.h"
#include "Platform/Kernel/WinTypes.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

struct AVCodec;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct AVFormatContext;
struct AVOutputFormat;
struct AVStream;
struct SwsContext;
namespace Gdiplus {
class Bitmap;
}

// The picture argument of WriteFrame.
struct EncoderPicture {
    uint8_t* pixels;  // BGRA rows, top-down (mode 1: sound bytes)
    int32_t width;
    int32_t height;
    int32_t lineSize; // bytes per row (mode 1: the byte count)
    int32_t stream;   // output stream index
    int32_t mode;     // 0 picture, 1 sound
    // 1: the caller vouches that the pixels equal those of the picture
    // written before (then they are not compared again).
    int32_t repeatsLast = 0;
};

// BGRA rows into frames of an encoder's format and size through one
// scaler kept while the shapes stay. The scaler works in slices on as many
// threads as the process has processors (the same pixels as one thread);
// the rows are read in place.
class CBgraScaler {
public:
    ~CBgraScaler();
    // Converts into target (its format, width and height set; planes
    // allocated here on first use and kept). 0, or -2.
    int Convert(const uint8_t* pixels, int width, int height, int lineSize, AVFrame* target);
    void Release();

private:
    // A scaler for these shapes (the kept one when they are its own).
    bool Prepare(int width, int height, int targetWidth, int targetHeight, int targetFormat);

    SwsContext* m_scaler = nullptr;
    int m_shape[5] = {};
    AVFrame* m_source = nullptr; // the caller's rows, lent for one call
};

class CMediaEncoder {
public:
    CMediaEncoder();
    virtual ~CMediaEncoder();
    CMediaEncoder(const CMediaEncoder&) = delete;
    CMediaEncoder& operator=(const CMediaEncoder&) = delete;

    // One-time start of the media engine; 1.
    int InitFFmpeg(const char* folder);

    // Encode run. The template path is set before OpenSession.
    int OpenSession(const EncoderSettings* settings, const char* output);
    // 0; -2 when no picture buffer can be made; the engine's negative code
    // when the picture or sound could not be written (the session has then
    // ended, and the output is not whole).
    int WriteFrame(EncoderPicture picture);
    // 1; 0 when the file could not be finished or a write of the session
    // failed before.
    int FinishSession();

    // Raw video stream. A failed write makes EncodeBitmapFrame answer -3
    // and CloseVideoCodec 0.
    int OpenVideoCodec(int codecId, EncoderSettings settings, const char* output);
    int OpenVideoCodecByName(const char* name, EncoderSettings settings, const char* output);
    int EncodeBitmapFrame(const uint8_t* pixels, int lineSize);
    int CloseVideoCodec();

    int AddBitmap(Gdiplus::Bitmap* bitmap);
    int AddHBitmap(HBITMAP* bitmap);
    const char* GetVersion() const { return "6.4.0.1"; }
    int ReleaseNameTable();
    void SetInertProperty(int value) { m_nInert = value; }
    int GetInertProperty() const { return m_nInert; }

    // Raw sound encoder. A failed write makes EncodeAudio answer -1 and
    // CloseAudioEncoder 0.
    int OpenAudioEncoder(int codecId, EncoderSettings settings);
    int OpenAudioEncoderByName(const char* name, EncoderSettings settings, const char* output);
    int EncodeAudio(const uint8_t* bytes, int count);
    int EncodeAudioChunk(const uint8_t* bytes, int count, void* unused, int* packetSize);
    int EncodeAudioBuffer(int codecId, const uint8_t* bytes, int count, uint8_t** packet, int* packetSize);
    int CloseAudioEncoder();

    // Container writer. The frame writers answer 0, or -2 when a packet
    // could not be written; CloseOutput -1, or -2 when the file could not
    // be finished.
    int OpenOutput(EncoderSettings settings, const char* output);
    int AddVideoStream();
    int AddAudioStream();
    int OpenOutputCodecs();
    int WriteVideoFrame(int stream, const uint8_t* pixels, int lineSize);
    int WriteBitmapFrame(int stream, Gdiplus::Bitmap* bitmap);
    int WriteHBitmapFrame(int stream, HBITMAP* bitmap);
    int WriteRawVideoFrame(int stream, uint8_t* planes[8], int lineSizes[8]);
    int WriteAudioData(int stream, const uint8_t* bytes, int count);
    int CloseOutput();
    static void FillTestPicture(AVFrame* picture, int i, int width, int height);

    // The encoder of an identifier of the published tool, null when none.
    static const AVCodec* FindEncoderById(int codecId);
    // The time base of a rate: 1001/30000 for 29.97, else 1/trunc(rate).
    static void RateToTimeBase(float rate, int& num, int& den);

    char m_szTemplatePath[260] = {};
    int m_nAudioFrameSize = 0;
    CFFMpeg m_engine;

private:
    void Reset();
    int OpenVideoEncoder(const AVCodec* codec, int codecId, const EncoderSettings& settings, const char* output);
    // Sends frame (null: drain) and appends every packet to the raw file.
    int EncodeToRawFile(AVFrame* frame, int* packets);
    void FreeRawStream();
    // Raw sound encoder: opens codec with the choices of sample format, rate and layout.
    AVCodecContext* OpenSoundContext(const AVCodec* codec, int bitRate);
    int SendSoundFrame(AVFrame* frame);
    void FreeSound();
    // Container writer.
    int AddStream(int codecId);
    int WriteContainerVideo(int stream, AVFrame* frame);
    int WriteContainerSound(int stream);
    void FreeContainer();

    int m_nInert = 0;
    int m_nCodecId = 0;
    EncoderSettings m_settings{};
    FILE* m_pRawFile = nullptr;
    char m_szOutputPath[260] = {};
    int m_nGotPacket = 0;
    int m_nFrameCounter = 0;
    const AVCodec* m_pCodec = nullptr;
    AVCodecContext* m_pContext = nullptr;
    AVPacket* m_pPacket = nullptr;
    AVFrame* m_pFrame = nullptr;
    // The encode run's picture buffer and scaler.
    AVFrame* m_pRunPicture = nullptr;
    CBgraScaler m_scaler;
    // The caller's last picture converted into the run picture (its BGRA
    // rows, in a block of the pixel pool, width and height): a picture equal
    // to it (a still clip's frames) is not converted again. Null when the
    // run picture holds no conversion.
    std::unique_ptr<PixelBlocks::Held> m_lastRunInput;
    int m_lastRunInputWidth = 0;
    int m_lastRunInputHeight = 0;
    bool RepeatsLastRunInput(const EncoderPicture& picture) const;
    void KeepRunInput(const EncoderPicture& picture);

    // Raw sound encoder.
    FILE* m_pSoundFile = nullptr;
    char m_szSoundPath[260] = {};
    int m_nSoundGotPacket = 0;
    int m_nSoundFrameBytes = 0;
    uint8_t* m_pSamples = nullptr;
    const AVCodec* m_pSoundCodec = nullptr;
    AVCodecContext* m_pSoundContext = nullptr;
    AVFrame* m_pSoundFrame = nullptr;
    AVPacket* m_pSoundPacket = nullptr;

    // Container writer.
    const AVOutputFormat* m_pContainerFormat = nullptr;
    AVFormatContext* m_pContainer = nullptr;
    AVStream* m_streams[10] = {};
    AVCodecContext* m_codecs[10] = {};
    int m_nStreamCount = 0;
    AVFrame* m_pTempPicture = nullptr;
    AVFrame* m_pDestPicture = nullptr;
    uint8_t* m_pContainerSamples = nullptr;
    int m_nContainerSampleBytes = 0;
    int64_t m_nSoundPts = 0;
};
