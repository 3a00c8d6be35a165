// The MP3 file writer: encodes blocks of interleaved 16-bit PCM as they come
// and writes the MP3 bytes to its output file at once.
#pragma once

#include "Platform/AfxString.h"
#include "ReUse/Audio/MP3/Encode/LameMp3.h"

#include <vector>

class CMp3Manager {
public:
    CMp3Manager() = default;
    ~CMp3Manager();
    CMp3Manager(const CMp3Manager&) = delete;
    CMp3Manager& operator=(const CMp3Manager&) = delete;

    // Opens the output file (replacing it; none for a null or empty name),
    // loads the encoder library from m_folder and starts the stream.
    // 1 when the stream runs, else 0.
    int Open(const char* fileName, int bitRate, int sampleRate, int resampleRate, int channels = 2);
    // Encodes the bytes (16-bit samples) and writes what the encoder gives
    // out. Bytes of an incomplete sample frame wait for the next block, so
    // the channels stay aligned. 1 on success; 0 without a stream or when the
    // output could not be written.
    int EncodeChunk(const BYTE* pcm, DWORD byteCount);
    // Drains the encoder into the file (so the end of the sound is kept) and
    // closes the file; 1.
    int CloseFile();
    // Seconds of sound in the MP3 frames written so far.
    double EncodedSeconds() const { return m_lame.EncodedSeconds(); }

    // Folder that holds the encoder library; set before Open.
    CString m_folder;

private:
    bool WriteOut(const BYTE* bytes, DWORD count);

    CLameMp3 m_lame;
    HANDLE m_file = nullptr;
    std::vector<BYTE> m_pending;
    std::vector<BYTE> m_output;
    bool m_flushed = false;
    bool m_fed = false;
};
