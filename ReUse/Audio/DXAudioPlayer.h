// Plays the sound of one media file from its start: the file is decoded
// (through the media reader by default) to 44100 Hz stereo 16-bit PCM and
// fed to the wave output by a thread of the player, a few pieces ahead.
// Pause, run, stop and release control the playback; a second Open replaces
// the first file.
#pragma once

#include "Platform/Kernel/AfxString.h"
#include "Platform/Kernel/WinTypes.h"
#include "Platform/WinMM/MMSystem.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Decoded sound of a file: 44100 Hz, two channels, 16-bit samples.
class MediaSoundSource {
public:
    virtual ~MediaSoundSource() = default;
    // False when the file cannot be decoded or has no sound.
    virtual bool Open(const char* path) = 0;
    // The next piece (interleaved bytes): its size, 0 at the end.
    virtual size_t Read(std::vector<uint8_t>& pcm) = 0;
};

// The source a player makes for each file (the media reader's unless a
// test replaces it; an empty function restores it).
std::unique_ptr<MediaSoundSource> MakeMediaSoundSource();
void SetMediaSoundSourceFactory(std::function<std::unique_ptr<MediaSoundSource>()> factory);

class CDXAudioPlayer {
public:
    CDXAudioPlayer();
    virtual ~CDXAudioPlayer();
    CDXAudioPlayer(const CDXAudioPlayer&) = delete;
    CDXAudioPlayer& operator=(const CDXAudioPlayer&) = delete;

    HRESULT Init();
    // S_OK when the file plays; E_FAIL when it is missing or cannot be
    // played (the playing flag is then unchanged).
    HRESULT Open(CString path);
    int Pause();
    int Run();
    int Stop();
    void Release();
    int GetState();
    int PollState();

    int IsPlaying() const { return m_playing; }
    // Frames handed to the wave output for the current file.
    uint64_t FramesQueued() const { return m_framesQueued.load(); }
    // True once the current file's sound has been played to its end.
    bool IsFinished() const { return m_finished.load(); }

private:
    void Feed(std::unique_ptr<MediaSoundSource> source);
    void EndPlayback();

    int m_playing = 0;
    bool m_initialised = false;
    HWAVEOUT m_device = nullptr;
    HANDLE m_doneEvent = nullptr;
    std::thread m_feeder;
    std::atomic<bool> m_quit{false};
    std::atomic<bool> m_finished{false};
    std::atomic<uint64_t> m_framesQueued{0};
};
