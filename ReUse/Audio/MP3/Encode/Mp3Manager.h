// The MP3 file writer: encodes blocks of interleaved 16-bit PCM as they come
// and writes the MP3 bytes to its output file at once.
#pragma once

#include "Platform/Kernel/AfxString.h"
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
    // 1 when the stream runs and a named file was made, else 0.
    int Open(const char* fileName, int bitRate, int sampleRate, int resampleRate, int channels = 2);
    // Encodes the bytes (16-bit samples) and writes what the encoder gives
    // out. Bytes of an incomplete sample frame wait for the next block, so
    // the channels stay aligned. 1 on success; 0 without a stream or when the
    // output could not be written (then, or after, every block is refused).
    int EncodeChunk(const BYTE* pcm, DWORD byteCount);
    // Drains the encoder into the file (so the end of the sound is kept) and
    // closes the file; 1, or 0 when any write of the file failed.
    int CloseFile();
    // Seconds of sound in the MP3 frames written so far.
    double EncodedSeconds() const { return m_lame.EncodedSeconds(); }

    // Encodes a raw PCM file (interleaved 16-bit samples from its first
    // byte; a WAV header counts as sound) with a stream of its own, in the
    // settings of this writer (those of the last Open, else 128 kbit/s,
    // 44100 Hz, stereo), read in blocks of 3 MiB. The MP3 bytes, the drained
    // end included, are appended to the destination. 1 on success; 0 when
    // the encoder library is missing, the source cannot be read or the
    // destination cannot be written (the destination is then as it was).
    int EncodeFile(const char* sourcePath, const char* destinationPath);

    // The MP3 decoder of the same library (its "hip" decoder), loaded from
    // folder (then the system). 1 when a decoder was started, else 0.
    int LoadLameDecoder(const char* folder);
    // Decodes every whole MP3 frame of the bytes (with what earlier calls
    // left over) into two new arrays of 16-bit samples per channel that the
    // caller frees with delete[] (a single-channel stream leaves the right
    // one zero); *samples receives the count per channel. A damaged frame
    // ends the decoding with the samples before it. 1, or 0 (arrays null,
    // count 0) without a decoder.
    int DecodeMp3(const BYTE* mp3, int length, short** left, short** right, int* samples);
    // Ends the decoder; 1. The library stays loaded.
    int UnloadLameDecoder();

    // Folder that holds the encoder library; set before Open.
    CString m_folder;

private:
    bool WriteOut(const BYTE* bytes, DWORD count);
    // EncodeFile's work on the destination's copy.
    BOOL AppendEncodedFile(const char* sourcePath, const char* destinationPath);

    CLameMp3 m_lame;
    void* m_decoder = nullptr;
    int m_decoderInit = 0;
    HANDLE m_file = nullptr;
    std::vector<BYTE> m_pending;
    std::vector<BYTE> m_output;
    bool m_flushed = false;
    bool m_fed = false;
    bool m_writeFailed = false;
};
