// The binding of the LAME encoder library and one encoder stream, and of
// the same library's MP3 decoder.
//
// The library is loaded at run time, once per process, from the folder that
// the caller names and, failing that, from the system's library path; its
// entry points are bound by name and it stays loaded until the process ends.
// The encoder is configured through a 331-byte configuration record in the
// layout of the library's published DLL interface (version 1): joint stereo
// (mono for one channel), constant bit rate, no resampling, private,
// copyright and original bits set, CRC off, bit reservoir off, no VBR header.
#pragma once

#include "Platform/Kernel/WinTypes.h"

#include <cstdint>
#include <cstring>
#include <functional>

// Loads and binds the encoder library from folder (then the system) unless
// it is bound already. The outcome shows in IsLameEncoderBound; a failed
// attempt leaves nothing loaded, so the next call tries again.
void LoadLameEncoder(const char* folder);
bool IsLameEncoderBound();
// The MP3 decoder of the same library (its "hip" entry points), bound once
// per process like the encoder: true when bound.
bool LoadLameDecoderLibrary(const char* folder);
// A new decoder that reports nothing on the standard streams; null when the
// decoder is not bound or cannot start.
void* StartLameDecoder();
void EndLameDecoder(void* decoder);
// Hands over length bytes (0: none) and decodes at most one frame into left
// and right (room for 1152 samples each): the samples per channel, 0 when
// no whole frame is ready, -1 for a damaged frame.
int DecodeLameFrame(void* decoder, unsigned char* mp3, size_t length, short* left, short* right);

// Loads the library from folder (then the system's library path) and hands
// it to bind; the first library that bind accepts stays loaded and is
// returned, null when none.
void* OpenLameLibrary(const char* folder, const std::function<bool(void*)>& bind);

// The configuration record, byte for byte.
class LameConfig {
public:
    static constexpr size_t kSize = 331;

    LameConfig() { std::memset(m_bytes, 0, kSize); }
    uint32_t U32(size_t offset) const;
    void SetU32(size_t offset, uint32_t value);
    const uint8_t* Bytes() const { return m_bytes; }

    enum : size_t {
        kKind = 0, kVersion = 4, kSize_ = 8, kSampleRate = 12, kResampleRate = 16, kMode = 20, kBitRate = 24,
        kMaxBitRate = 28, kPreset = 32, kMpegVersion = 36, kPsyModel = 40, kEmphasis = 44, kPrivate = 48,
        kCrc = 52, kCopyright = 56, kOriginal = 60, kWriteVbrHeader = 64, kEnableVbr = 68, kVbrQuality = 72,
        kAbrBitRate = 76, kVbrMethod = 80, kNoReservoir = 84, kStrictIso = 88, kQuality = 92
    };

private:
    uint8_t m_bytes[kSize];
};

class CLameMp3 {
public:
    CLameMp3();
    ~CLameMp3();
    CLameMp3(const CLameMp3&) = delete;
    CLameMp3& operator=(const CLameMp3&) = delete;

    // Starts the stream for interleaved 16-bit input of the channel count
    // (1 or 2). False when the library is not bound or refuses the settings.
    bool Init(DWORD bitRate, DWORD sampleRate, DWORD resampleRate, int channels = 2);
    // Encodes count 16-bit values (over all channels, whole sample frames)
    // into output; outputBytes receives the bytes produced (0 without a
    // stream). output needs OutputRoom(count) bytes.
    void EncodeChunk(const int16_t* samples, DWORD count, BYTE* output, DWORD& outputBytes);
    // Drains the samples the encoder still holds; the bytes produced.
    DWORD Flush(BYTE* output, DWORD capacity);
    static DWORD OutputRoom(DWORD count) { return count + count / 4 + 7200; }
    // Seconds of sound in the frames produced so far.
    double EncodedSeconds() const;
    bool HasStream() const { return m_stream != nullptr; }
    int Channels() const { return m_channels; }

    LameConfig m_config;

private:
    void* m_stream = nullptr;
    DWORD m_bufferSize = 0;
    DWORD m_chunkSamples = 0;
    int m_channels = 2;
};
