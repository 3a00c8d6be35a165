// The recording writer: one recording file per object. Frames are compared
// with the most recent key frame and stored as a whole frame, as patches
// over that key frame, or as "unchanged"; closing appends the frame-offset
// table and the cursor tables, completes the headers, inserts the sound as
// an MP3 stream and appends the player-window blocks.
//
// Every write is checked: after a frame that could not be written the
// writer takes no more frames, and Close reports the file as not whole (the
// caller removes it).
#pragma once

#include "ReUse/Audio/MP3/Encode/Mp3Manager.h"
#include "ReUse/QorMan/Common/QorFileDataManager.h"
#include "ReUse/QorMan/QorFrameCodec.h"
#include "ReUse/kvtTimeline/ProjectModel.h"

namespace Gdiplus {
class Bitmap;
}

#include <memory>
#include <vector>

class CQorEncoder {
public:
    CQorEncoder() = default;
    ~CQorEncoder();
    CQorEncoder(const CQorEncoder&) = delete;
    CQorEncoder& operator=(const CQorEncoder&) = delete;

    // Creates the file and writes its header; 0, or -1 when the file cannot
    // be created or the frame size is not usable.
    int Open(const QorRecordInfo& info);
    // The frame step on a GDI+ bitmap composed over opaque black
    // (transparent pixels become black); 0, or -1 when no bitmap is given
    // or the frame was refused or not written. With picture kind 3 the
    // bitmap is not converted: the pixels the last conversion left are
    // encoded again. Recording kinds other than 0 and 1 record nothing.
    int AddFrameFromBitmap(Gdiplus::Bitmap* bitmap);
    // The frame step on a GDI bitmap of the description's size; as above.
    int AddFrameFromHandle(HBITMAP* bitmap);
    // The frame step on 24-bit pixel rows, top row first, each padded to
    // four bytes (frameSize = row stride x height). 0, or -1 when the size
    // does not match, the frame would grow the file past 2 GiB or it could
    // not be written (then every later frame is refused too).
    int AddFramePixels(const BYTE* pixels, int frameSize);
    // The cursor record and marker byte written with the next frame when the
    // switches ask for them (otherwise 16 zero bytes and the byte 255).
    void SetNextFrameCursor(const QorFrameCursor& cursor, uint8_t marker);

    // Sound: sample rate, channel count, an unused value, bit rate in
    // kbit/s. 0, or -1 when the sound file or the encoder cannot be started.
    int OpenAudio(int sampleRate, int channels, int unused, int bitRate);
    // 16-bit PCM; 0, or -1 when the MP3 writer fails.
    int EncodeAudio(const BYTE* pcm, int count);
    // 1, or 0 when the end of the sound could not be written.
    int CloseAudio();
    // Finishes the file: 1, or 0 when a write of the file or its sound
    // failed at any time (the file is then not whole).
    int Close();
    // Nothing to prepare (Open allocates) and nothing to flush (frames go
    // to the file as they come): both return 0 (nothing calls them in the
    // program).
    int Prepare();
    int Flush();

    int FrameCount() const { return m_frameCount; }
    // The sound file OpenAudio started ("" before).
    const CString& AudioPath() const { return m_mp3Path; }
    // Kinds of the frames written, in order (for the callers' statistics).
    const std::vector<QorFrameKind>& FrameKinds() const { return m_kinds; }

    // Set by the caller before Open / OpenAudio / Close.
    CString m_programFolder;
    CString m_tempFolder;
    CString m_settingsPath;
    // PNG files of the cursor and marker image tables.
    QorPictureList m_cursorPictures;
    QorPictureList m_markerPictures;
    // Surveys and quizzes stored in place of the time-caption block; none
    // leaves the 84 zero bytes.
    std::vector<QuizItem> m_surveyList;

private:
    void FreeBuffers();
    bool Fits(int64_t bytes) const;
    // Picture kind 3: the frame step keeps the current slot's pixels.
    bool KeepsSlotPixels();

    QorRecordInfo m_info;
    QorFile m_file;
    int64_t m_fileEnd = 0;
    QorFileDirectory m_directory;
    QorVideoHeader m_video;
    QorAudioHeader m_audio;
    std::vector<int32_t> m_table;
    std::vector<QorFrameKind> m_kinds;
    int32_t m_frameCount = 0;
    int64_t m_dataLength = 0;
    int32_t m_frameSize = 0;
    std::vector<BYTE> m_slots[2];
    int m_currentSlot = 0;
    int m_keySlot = -1;
    int32_t m_lastKeyIndex = -1;
    CQorFrameCompressor m_compressor;
    std::vector<BYTE> m_record;
    QorFrameCursor m_nextCursor;
    uint8_t m_nextMarker = kQorNoMarker;
    bool m_open = false;
    bool m_writeFailed = false;

    std::unique_ptr<CMp3Manager> m_mp3;
    CString m_mp3Path;
    int m_audioRate = 0;
    int m_audioChannels = 0;
};
