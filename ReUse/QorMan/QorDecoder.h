// The recording reader: opens one recording and delivers its frames as
// pictures, with the side data (player-window blocks, cursor and marker
// tables) that a player draws over them. RenderQorFrames decodes a run of
// frames with a key-frame cache that its caller may keep between runs.
#pragma once

#include "ReUse/QorMan/Common/QorFileDataManager.h"
#include "ReUse/QorMan/QorFrameCodec.h"
#include "ReUse/kvtTimeline/ProjectModel.h"

#include <cstdint>
#include <vector>

namespace Gdiplus {
class Bitmap;
}

// A decoded frame: 24-bit rows, top row first, blue-green-red, each padded
// to the stride.
struct QorFramePicture {
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;
    std::vector<uint8_t> bits;

    bool IsEmpty() const { return bits.empty(); }
};

// The most recent key frame decoded, by its index.
struct QorKeyCache {
    int32_t index = -1;
    std::vector<uint8_t> pixels;
};

struct QorRenderedFrame {
    QorFramePicture picture;
    int32_t captureTime = 0;
    QorFrameCursor cursor;
    uint8_t marker = kQorNoMarker;
};

// A run of frames to decode.
struct QorRenderRequest {
    CString path;
    // Kept open between runs; opened from path when it is not.
    QorFile* file = nullptr;
    QorVideoHeader video;
    QorTimeCaption caption;
    double startSeconds = 0;
    double endSeconds = 0;
    const std::vector<int32_t>* table = nullptr;
    int64_t dataBase = kQorFrameDataPosition;
    // Negative: derived from the start time.
    int32_t firstIndex = -1;
    // Negative: derived from the end time. On return, the frames decoded.
    int32_t count = -1;
    QorKeyCache* cache = nullptr;
    std::vector<QorRenderedFrame>* output = nullptr;
};

// Decodes the run into request.output, drawing each frame's capture time
// (when it has one) as the time-caption block asks, stopping at the first record that
// cannot be read; a frame whose key frame cannot be read is output without
// a picture. Returns the number of frames decoded (also in request.count).
int RenderQorFrames(QorRenderRequest& request);

class CQorDecoder {
public:
    CQorDecoder() = default;
    ~CQorDecoder();
    CQorDecoder(const CQorDecoder&) = delete;
    CQorDecoder& operator=(const CQorDecoder&) = delete;

    // Frees what the reader holds and names its side file in the
    // temporary folder.
    void Reset();
    // Reads the header, the frame-offset table and the side data, and copies
    // a second audio stream out to the side file. 1, or 0 when the file is
    // not a readable recording.
    int Open();
    // byFrame set: value is the frame index; otherwise a time in ms. 0, or
    // -1 when the frame lies past the last one.
    int Seek(int64_t value, int byFrame);
    // Decodes the current frame with the overlays its side data ask for;
    // 0, or -1 past the last frame or when the frame cannot be read.
    int DecodeFrame(QorFramePicture& picture);
    // The same as a new 24-bit GDI+ bitmap that the caller owns; null on -1.
    int DecodeFrame(Gdiplus::Bitmap*& picture);
    // The same as a new 24-bit GDI bitmap on a white background that the
    // caller deletes; null on -1.
    int DecodeFrameToBitmap(HBITMAP& bitmap);
    // The current frame when its record holds a whole picture file (PNG,
    // JPEG, BMP...) in place of zlib data: the picture at its own size over
    // white, with the capture time and overlays DecodeFrame draws. 0, or -1
    // past the last frame or when the bytes are not a picture.
    int DecodePictureFileFrame(QorFramePicture& picture);
    // The key frame whose length field lies at lengthPosition; 0, or -1 when
    // it cannot be read or does not inflate to whole frame pixels.
    int LoadKeyFrameAt(int64_t lengthPosition, QorFramePicture& picture);
    // The first sound stream's time range as PCM in the stream's format,
    // through m_mp3Decoder; 0, or -1 when there is no sound there or no
    // decoder.
    int DecodeAudio(int64_t startMs, int64_t lengthMs, std::vector<uint8_t>& pcm, QorAudioHeader& format);
    int Close();

    bool IsOpen() const { return m_open; }
    int32_t FrameCount() const { return m_open ? m_header.video.FrameCount() : 0; }
    uint32_t CurrentIndex() const { return m_currentIndex; }
    const QorHeaderBlocks& Header() const { return m_header; }
    const std::vector<int32_t>& FrameTable() const { return m_table; }
    // Extras of the frame decoded last.
    const QorFrameCursor& CurrentCursor() const { return m_currentCursor; }
    uint8_t CurrentMarker() const { return m_currentMarker; }
    const QorCursorStyle& CurrentCursorStyle() const { return m_currentStyle; }

    // Set by the caller before Reset and Open.
    CString m_path;
    CString m_tempFolder;
    CString m_key;
    int32_t m_startOffset = 0;
    // Turns the recorded MP3 sound into PCM for DecodeAudio.
    QorMp3Decoder m_mp3Decoder;

    // Side data read by Open.
    QorPlayerSettings m_playerSettings;
    QorPictureBytes m_settingsPicture;
    QorUserInfo m_userInfo;
    QorPictureBytes m_userPicture;
    QorTimeCaption m_timeCaption;
    // Read instead of the time-caption block when the directory announces it.
    std::vector<QuizItem> m_surveyList;
    QorPictureList m_cursorPictures;
    QorPictureList m_markerPictures;
    std::vector<QorCursorStyleEntry> m_cursorStyles;
    QorAudioHeader m_secondAudioHeader;
    CString m_secondStreamPath;

private:
    void ChooseCursorStyle();
    void DrawOverlays(QorFramePicture& picture) const;
    void Free();

    bool m_open = false;
    QorFile m_file;
    QorHeaderBlocks m_header;
    std::vector<int32_t> m_table;
    uint32_t m_currentIndex = 0;
    QorKeyCache m_cache;
    QorFrameCursor m_currentCursor;
    uint8_t m_currentMarker = kQorNoMarker;
    QorCursorStyle m_currentStyle;
};
