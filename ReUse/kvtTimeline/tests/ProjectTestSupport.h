// Shared pieces of the project model tests: a temporary folder, file bytes,
// the fixtures, a generated tone, and stand-ins for pictures, media readers
// and view windows.
#pragma once

#include "ReUse/kvtTimeline/QorProjManager.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace projtest {

namespace fs = std::filesystem;
using testfiles::Bytes;

using testfiles::TempFolder;
using testfiles::HostSpelling;
using testfiles::ReadBytes;
using testfiles::WriteBytes;
using testfiles::I32At;

// 16-bit PCM of a 440 Hz tone: the given rate, channels and milliseconds.
inline std::vector<uint8_t> Tone(int rate, int channels, int ms)
{
    const int frames = rate * ms / 1000;
    std::vector<uint8_t> pcm(static_cast<size_t>(frames) * channels * 2);
    for (int i = 0; i < frames; ++i) {
        const auto v = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440.0 * i / rate));
        for (int c = 0; c < channels; ++c)
            std::memcpy(&pcm[(static_cast<size_t>(i) * channels + c) * 2], &v, 2);
    }
    return pcm;
}

inline CString FixturePath(const std::string& name)
{
    const char* root = std::getenv("VIDMELD_TEST_DATA");
    return CString((fs::path(root ? root : "tests/data") / "project" / name).string());
}

inline Bytes Fixture(const std::string& name)
{
    Bytes bytes = ReadBytes(FixturePath(name));
    EXPECT_FALSE(bytes.empty()) << "missing fixture " << name;
    return bytes;
}

// A picture that knows only its size.
class FakePicture : public ClipPicture {
public:
    FakePicture(int w, int h) : m_w(w), m_h(h) {}
    int Width() const override { return m_w; }
    int Height() const override { return m_h; }
    PicturePtr Resized(int w, int h) const override { return std::make_shared<FakePicture>(w, h); }

private:
    int m_w, m_h;
};

// A reader that records where it was positioned and gives 320 x 240 frames.
class FakeReader : public ClipReader {
public:
    FakeReader(CString path, bool own) : path(std::move(path)), own(own) {}
    bool IsOwnRecording() const override { return own; }
    void Close() override { closed = true; }
    void Seek(int64_t ms) override { seeks.push_back(ms); }
    PicturePtr NextFrame(int stream) override
    {
        frameStreams.push_back(stream);
        return std::make_shared<FakePicture>(320, 240);
    }

    CString path;
    bool own;
    bool closed = false;
    std::vector<int64_t> seeks;
    std::vector<int> frameStreams;
};

// Media services that open fake readers and answer probes from a table.
class FakeMedia : public MediaServices {
public:
    ReaderPtr OpenReader(const CString& path, bool ownRecording, const CString&) override
    {
        auto reader = std::make_shared<FakeReader>(path, ownRecording);
        opened.push_back(reader);
        return reader;
    }
    BOOL ReadRecordingStreams(const CString&, MediaProbe& out) override
    {
        out = probe;
        return probeResult;
    }
    BOOL GetVideoFileInfo(const CString&, MediaProbe& out) override
    {
        out = probe;
        return probeResult;
    }
    BOOL GetAudioFileInfo(const CString&, MediaProbe& out) override
    {
        out = probe;
        return probeResult;
    }
    PicturePtr GrabFrame(const CString& path, ClipReader* reader, int stream, int64_t ms) override
    {
        grabs.push_back({"grab", path, reader, stream, ms});
        return std::make_shared<FakePicture>(1, 1);
    }
    PicturePtr SeekAndGrab(ClipReader* reader, int stream, int64_t ms) override
    {
        grabs.push_back({"seek", CString(), reader, stream, ms});
        return std::make_shared<FakePicture>(1, 1);
    }

    struct Grab {
        std::string how;
        CString path;
        ClipReader* reader;
        int stream;
        int64_t ms;
    };
    std::vector<std::shared_ptr<FakeReader>> opened;
    std::vector<Grab> grabs;
    MediaProbe probe;
    BOOL probeResult = TRUE;
};

// Window handles made from numbers.
inline HWND Window(uintptr_t n)
{
    return reinterpret_cast<HWND>(n);
}

// Records every message delivered; handles listed as destroyed are not
// windows. A hook runs inside delivery, as a receiver's handler would.
class RecordingMessenger : public ViewMessenger {
public:
    struct Message {
        HWND window;
        UINT id;
        WPARAM wParam;
        LPARAM lParam;
        friend bool operator==(const Message&, const Message&) = default;
    };

    BOOL IsWindow(HWND window) override
    {
        for (HWND gone : destroyed)
            if (gone == window)
                return FALSE;
        return TRUE;
    }
    LRESULT Send(HWND window, UINT id, WPARAM wParam, LPARAM lParam) override
    {
        Message message{window, id, wParam, lParam};
        messages.push_back(message);
        if (onSend)
            onSend(message);
        return 0;
    }

    std::vector<Message> messages;
    std::vector<HWND> destroyed;
    std::function<void(const Message&)> onSend;
};

} // namespace projtest
