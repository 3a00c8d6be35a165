/*
 * Carries MP3 bytes through the file system to reach CMediaReader: they are written under a fresh
 * temporary name, converted to a WAV, read back into a new buffer, cut to the requested amount,
 * and then the temporary files are removed. MakeQorMp3Decoder wraps the same path in a function
 * object that fills a vector and frees the buffer. The only state shared between calls is the
 * counter in the temporary names.
 */
#include "ReUse/Audio/MP3/Mp3ToPcm.h"

#include "ReUse/FileManager.h"
#include "ReUse/kvtFFMpeg/MediaReader.h"

#include "Platform/Kernel/WinClock.h"

#include <atomic>
#include <cstdio>
#include <limits>
#include <memory>
#include <unistd.h>

namespace {

// "<folder>\<tick count>_<process>_<counter>": no extension, as the
// conversion finds the format from the bytes.
bool MakeTempName(const char* folder, char (&name)[260])
{
    // Atomic, so two threads in the same tick still get different numbers.
    static std::atomic<unsigned> counter{0};
    const int written = std::snprintf(name, sizeof(name), "%s\\%u_%d_%u", folder, static_cast<unsigned>(GetTickCount()),
                                      static_cast<int>(::getpid()), ++counter);
    // snprintf returns the length it needed, so 260 or more means the name was truncated; it is
    // refused, as a shortened name might no longer be unique.
    return written > 0 && written < static_cast<int>(sizeof(name));
}

void DeleteIfThere(const char* name)
{
    if (FileExists(name))
        DeleteFileA(name);
}

} // namespace

int DecodeMp3BufferToPcm(const uint8_t* mp3, int length, const char* tempFolder, int sampleRate, int channels,
                         int unused, int amountMs, int unused2, uint8_t** pcm, int* pcmBytes, int64_t* durationMs)
{
    char name[260];
    if (!mp3 || length <= 0 || !tempFolder || !*tempFolder || !MakeTempName(tempFolder, name))
        return -1;
    DWORD written = 0;
    // A short write counts as a failure too, and the partial file is removed.
    if (WriteFileAt(name, mp3, 0, static_cast<DWORD>(length), &written) < 0 || written != static_cast<DWORD>(length)) {
        DeleteIfThere(name);
        return -1;
    }
    auto reader = std::make_unique<CMediaReader>();
    if (!reader->ExtractAudioToWav(name, nullptr, sampleRate, channels, unused)) {
        DeleteIfThere(name);
        return -1;
    }
    // The reader counts in microseconds; "all" is a limit the sound never reaches.
    const int64_t limitUs = amountMs > 0 ? static_cast<int64_t>(amountMs) * 1000 : std::numeric_limits<int64_t>::max() / 4;
    uint8_t* buffer = nullptr;
    int bytes = 0;
    int64_t ms = 0;
    reader->ReadAudio(0, 0, limitUs, unused2, &buffer, &bytes, &ms);
    // The conversion stops at the first packet that reaches the amount: cut
    // the piece back to the amount, in whole sample frames.
    if (amountMs > 0 && buffer && (sampleRate <= 0 || channels <= 0)) {
        // The WAV keeps the file's own rate or channel count: look them up.
        CMediaReader probe;
        // The probe reads the temporary MP3, so this has to come before its deletion. If it cannot
        // open the file, the unknown rate or channel count stays at 0 or less and the cut below is
        // skipped.
        if (probe.Open(name)) {
            const int stream = probe.GetFirstAudioStream();
            if (sampleRate <= 0)
                sampleRate = probe.GetStreamSampleRate(stream);
            if (channels <= 0)
                channels = probe.GetStreamChannels(stream);
        }
    }
    const int rate = sampleRate;
    const int frameBytes = channels > 0 ? 2 * channels : 0; // 16-bit samples
    if (amountMs > 0 && buffer && rate > 0 && frameBytes > 0) {
        // Dividing before multiplying by the frame size keeps whole frames: 1 ms at 44100 Hz
        // stereo is 44 frames, 176 bytes. The 64-bit product cannot overflow for long amounts.
        const int64_t wanted = static_cast<int64_t>(amountMs) * rate / 1000 * frameBytes;
        // Sound shorter than the amount keeps its own length and the reader's duration.
        if (wanted < bytes) {
            bytes = static_cast<int>(wanted);
            ms = amountMs;
        }
    }
    reader->DeleteTempWav();
    DeleteIfThere(name);
    // Ownership goes to the caller; without an out pointer the buffer is freed here.
    if (pcm)
        *pcm = buffer;
    else
        delete[] buffer;
    if (pcmBytes)
        *pcmBytes = bytes;
    if (durationMs)
        *durationMs = ms;
    return 0;
}

int DecodeMp3ByOutsideTool(const uint8_t*, int, const char*, const char*, int, int, int, uint8_t** pcm, int* pcmBytes)
{
    if (pcm)
        *pcm = nullptr;
    if (pcmBytes)
        *pcmBytes = 0;
    return 0;
}

QorMp3Decoder MakeQorMp3Decoder()
{
    return [](const uint8_t* mp3, size_t length, const CString& tempFolder, int sampleRate, int channels,
              std::vector<uint8_t>& pcm) -> int {
        pcm.clear();
        // The length is passed on as an int, so a larger one is refused before the cast could
        // change it.
        if (length > static_cast<size_t>(std::numeric_limits<int>::max()))
            return -1;
        uint8_t* buffer = nullptr;
        int bytes = 0;
        int64_t ms = 0;
        const int ret = DecodeMp3BufferToPcm(mp3, static_cast<int>(length), tempFolder, sampleRate, channels, 0, -1,
                                             1, &buffer, &bytes, &ms);
        // Takes the buffer before the result is checked, so it is freed on each return and also if
        // the assign throws.
        std::unique_ptr<uint8_t[]> owned(buffer);
        if (ret != 0)
            return -1;
        if (buffer && bytes > 0)
            pcm.assign(buffer, buffer + bytes);
        return 0;
    };
}
